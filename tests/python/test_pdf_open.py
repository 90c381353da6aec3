"""Opening documents: input sources, access modes, passwords and options."""

import gc
import io
import os
import warnings

import pytest

import vexopdf._io
from conftest import json_objects, make_pdf, page_objects, stream_object
from vexopdf import _core


@pytest.fixture(name="simple")
def simple_fixture():
    return make_pdf(page_objects(2))


def reference_objects(data):
    return json_objects(_core.Pdf._open(io.BytesIO(data)))


class NoFileno(io.BytesIO):
    """A stream that refuses to give a file number, and counts the requests."""

    asked = 0

    def fileno(self):
        NoFileno.asked += 1
        raise io.UnsupportedOperation("no file number here")


def test_open_from_bytes_stream(simple):
    pdf = _core.Pdf._open(io.BytesIO(simple), description="in memory")
    assert repr(pdf) == "<vexopdf.Pdf description='in memory'>"
    assert pdf.filename == "in memory"
    assert pdf.pdf_version == "1.7"
    objects = json_objects(pdf)
    assert objects["obj:2 0 R"]["value"]["/Count"] == 2


def test_arguments_after_stream_are_keyword_only(simple):
    with pytest.raises(TypeError):
        _core.Pdf._open(io.BytesIO(simple), "")
    with pytest.raises(TypeError):
        _core.Pdf._open(io.BytesIO(simple), hex_password=1)


@pytest.mark.parametrize("mode", list(_core.AccessMode.__members__.values()))
def test_every_access_mode_reads_a_real_file_alike(tmp_path, simple, mode):
    path = tmp_path / "doc.pdf"
    path.write_bytes(simple)
    with open(path, "rb") as f:
        pdf = _core.Pdf._open(f, access_mode=mode)
        assert json_objects(pdf) == reference_objects(simple)


@pytest.mark.parametrize("closing", [False, True])
def test_every_source_recovers_a_damaged_file_alike(tmp_path, closing):
    # Long CR LF lines cross the descriptor source's 16384-byte buffer and the
    # stream source's 4096-byte chunks while recovery scans for objects.
    objects = page_objects(3)
    objects[4] = stream_object(b"% " + b"x" * 20000 + b"\r\n\r\nBT ET")
    good = make_pdf(objects, eol=b"\r\n")
    damaged = good.replace(b"startxref\r\n", b"startxref\r\n9").replace(b"xref\r\n0", b"xref\r\nX")
    path = tmp_path / "damaged.pdf"
    path.write_bytes(damaged)
    wanted = {k: v for k, v in reference_objects(good).items() if k.startswith("obj:")}
    expected = None
    for mode in (_core.AccessMode.stream, _core.AccessMode.mmap_only):
        f = open(path, "rb")
        pdf = _core.Pdf._open(f, access_mode=mode, closing_stream=closing)
        got = json_objects(pdf)
        values = {k: v for k, v in got.items() if k.startswith("obj:")}
        assert all(values[k] == v for k, v in wanted.items())
        if expected is None:
            expected = values
        assert values == expected
        del pdf
        gc.collect()
        assert f.closed == closing
        f.close()


def test_recovery_can_be_switched_off(simple):
    damaged = simple.replace(b"startxref\n", b"startxref\n7")
    assert _core.Pdf._open(io.BytesIO(damaged)).pdf_version == "1.7"
    with pytest.raises(_core.PdfError):
        _core.Pdf._open(io.BytesIO(damaged), attempt_recovery=False)


def test_truncated_file_is_an_error_not_a_crash(simple):
    for cut in (10, len(simple) // 2):
        try:
            pdf = _core.Pdf._open(io.BytesIO(simple[:cut]))
            json_objects(pdf)
        except _core.PdfError:
            pass


def test_mmap_without_a_file_number_falls_back_to_the_stream(simple):
    NoFileno.asked = 0
    pdf = _core.Pdf._open(NoFileno(simple), access_mode=_core.AccessMode.mmap)
    # Asked by the map, then by the stream source, which watches a file.
    assert NoFileno.asked == 2
    assert json_objects(pdf) == reference_objects(simple)


def test_mmap_only_raises_the_streams_own_error(simple):
    with pytest.raises(io.UnsupportedOperation, match="no file number here"):
        _core.Pdf._open(NoFileno(simple), access_mode=_core.AccessMode.mmap_only)


def test_empty_file_in_mmap_mode_falls_back_and_fails_in_qpdf(tmp_path):
    path = tmp_path / "empty.pdf"
    path.write_bytes(b"")
    with open(path, "rb") as f, pytest.raises(_core.PdfError):
        _core.Pdf._open(f, access_mode=_core.AccessMode.mmap)


def test_default_access_follows_the_module_setting(simple):
    assert _core.get_access_default_mmap() is False
    # The stream source asks once (it watches a stream's file); a memory
    # map tried first asks once more.
    NoFileno.asked = 0
    _core.Pdf._open(NoFileno(simple))
    assert NoFileno.asked == 1
    try:
        _core.set_access_default_mmap(True)
        NoFileno.asked = 0
        _core.Pdf._open(NoFileno(simple))
        assert NoFileno.asked == 2  # a memory map was tried, then the stream
    finally:
        _core.set_access_default_mmap(False)


def test_file_truncated_while_mapped_raises(tmp_path, run_python):
    # In a child process: a bus fault would kill it rather than this test.
    path = tmp_path / "doc.pdf"
    objects = page_objects(40)
    path.write_bytes(make_pdf(objects))
    code = f"""
import io, os, sys
sys.path.insert(0, {os.path.dirname(__file__)!r})
from conftest import json_objects
from vexopdf import _core
f = open({str(path)!r}, "rb")
pdf = _core.Pdf._open(f, access_mode=_core.AccessMode.mmap_only)
os.truncate({str(path)!r}, 100)
try:
    json_objects(pdf)
except _core.PdfError as e:
    print("refused:", e)
"""
    result = run_python(code)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("refused:")


def test_closing_stream_false_never_asks_for_a_descriptor(monkeypatch, simple):
    def refuse(stream):
        raise AssertionError("input_fd called")

    monkeypatch.setattr(vexopdf._io, "input_fd", refuse)
    stream = io.BytesIO(simple)
    pdf = _core.Pdf._open(stream)
    del pdf
    gc.collect()
    assert not stream.closed


def test_closing_stream_without_descriptor_closes_after_use(monkeypatch, simple):
    asked = []
    monkeypatch.setattr(vexopdf._io, "input_fd", lambda s: asked.append(s))
    stream = io.BytesIO(simple)
    pdf = _core.Pdf._open(stream, closing_stream=True)
    assert asked == [stream]
    assert not stream.closed
    del pdf
    gc.collect()
    assert stream.closed


def test_descriptor_source_closes_its_stream(tmp_path, simple):
    path = tmp_path / "doc.pdf"
    path.write_bytes(simple)
    f = open(path, "rb")
    pdf = _core.Pdf._open(f, closing_stream=True)
    assert json_objects(pdf) == reference_objects(simple)
    del pdf
    gc.collect()
    assert f.closed


class Unreadable(io.BytesIO):
    def readable(self):
        return False


class Unseekable(io.BytesIO):
    def seekable(self):
        return False


class NonBlocking(io.BytesIO):
    def readinto(self, b):
        return None


class Boastful(io.BytesIO):
    def readinto(self, b):
        super().readinto(b)
        return len(b) + 1


@pytest.mark.parametrize(
    "cls, message",
    [
        (Unreadable, "not readable"),
        (Unseekable, "not seekable"),
        (NonBlocking, "Stream readinto\\(\\) returned None; non-blocking streams are not supported"),
        (Boastful, "Read more bytes than requested"),
    ],
)
def test_streams_that_cannot_serve_are_refused(simple, cls, message):
    with pytest.raises(ValueError, match=message):
        _core.Pdf._open(cls(simple))


def test_pipe_is_not_seekable(simple):
    r, w = os.pipe()
    os.write(w, simple)
    os.close(w)
    with os.fdopen(r, "rb") as f, pytest.raises(ValueError, match="not seekable"):
        _core.Pdf._open(f)


def test_reader_errors_reach_the_caller(simple):
    class Failing(io.BytesIO):
        def readinto(self, b):
            raise KeyError("from readinto")

    with pytest.raises(KeyError, match="from readinto"):
        _core.Pdf._open(Failing(simple))


def test_a_stream_closed_under_its_document_fails_reads_and_never_aborts(simple):
    # A closed file raises from code outside Python, with no traceback; the
    # read raises the stream's own error, not qpdf's report of it.
    f = io.BytesIO(simple)
    pdf = _core.Pdf._open(f, access_mode=_core.AccessMode.stream)
    f.close()
    with pytest.raises(ValueError, match="I/O operation on closed file"):
        pdf.get_object(6, 0).read_bytes()


@pytest.mark.parametrize("source", ["bytes", "file"])
def test_object_read_from_a_closed_stream_raises_the_streams_error(tmp_path, source):
    # qpdf would turn a failed read of an object (not of stream data) into a
    # warning and a null object; a stream that fails is no damage of the
    # file, and the read raises its error.
    objects = page_objects(1)
    objects[20] = b"<< /NotYetRead true >>"
    data = make_pdf(objects)
    if source == "bytes":
        stream = io.BytesIO(data)
    else:
        path = tmp_path / "doc.pdf"
        path.write_bytes(data)
        stream = open(path, "rb")
    pdf = _core.Pdf._open(stream, access_mode=_core.AccessMode.stream, inherit_page_attributes=False)
    stream.close()
    # The stream's own error ("I/O operation on closed file", "seek of
    # closed file"), each time the object is asked for.
    for _ in range(2):
        with pytest.raises(ValueError, match="closed file"):
            pdf.get_object(20, 0)
    assert not any("error reading object" in w for w in pdf.get_warnings())
    # Errors of the stream during opening still reach the caller as they are.
    with pytest.raises(ValueError, match="closed file"):
        _core.Pdf._open(stream)


@pytest.mark.parametrize(
    "password, error, message",
    [
        (b"a\x00b", ValueError, "Password may not contain a NUL character"),
        ("a\x00b", ValueError, "Password may not contain a NUL character"),
        (42, TypeError, "expected str or bytes"),
        (None, TypeError, "expected str or bytes"),
    ],
)
def test_bad_passwords(simple, password, error, message):
    with pytest.raises(error, match=message):
        _core.Pdf._open(io.BytesIO(simple), password=password)


def test_password_for_an_unencrypted_file_warns(simple):
    with pytest.warns(UserWarning, match="A password was provided, but no password was needed"):
        _core.Pdf._open(io.BytesIO(simple), password="secret")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        _core.Pdf._open(io.BytesIO(simple), password="")
        with pytest.raises(UserWarning):
            _core.Pdf._open(io.BytesIO(simple), password=b"secret")


@pytest.mark.parametrize("mode", ["Implicit", "", 1])
def test_bad_conversion_mode_creates_nothing(simple, mode):
    with pytest.raises(ValueError, match="conversion_mode must be 'implicit', 'explicit' or None"):
        _core.Pdf._open(io.BytesIO(simple), conversion_mode=mode)


def test_conversion_mode_is_kept(simple):
    pdf = _core.Pdf._open(io.BytesIO(simple), conversion_mode="explicit")
    assert pdf.conversion_mode == "explicit"


def test_inherited_attributes(simple):
    pushed = json_objects(_core.Pdf._open(io.BytesIO(simple)))
    kept = json_objects(_core.Pdf._open(io.BytesIO(simple), inherit_page_attributes=False))
    assert "/MediaBox" not in pushed["obj:2 0 R"]["value"]
    assert "/MediaBox" in pushed["obj:3 0 R"]["value"]
    assert kept["obj:2 0 R"]["value"]["/MediaBox"] == [0, 0, 200, 200]
    assert "/MediaBox" not in kept["obj:3 0 R"]["value"]


def test_suppress_warnings_false_logs_qpdf_warnings(simple, caplog):
    damaged = simple.replace(b"startxref\n", b"startxref\n7")
    with caplog.at_level("WARNING", logger="vexopdf._core"):
        pdf = _core.Pdf._open(io.BytesIO(damaged), suppress_warnings=False)
    assert pdf.get_warnings()
    assert any("xref" in r.getMessage() for r in caplog.records)


def test_qpdf_json_constructor_round_trip(simple):
    pdf = _core.Pdf._open(io.BytesIO(simple))
    out = io.BytesIO()
    pdf._write_qpdf_json(out)
    out.seek(0)
    again = _core.Pdf._from_qpdf_json(out, "from json", "implicit")
    assert again.conversion_mode == "implicit"
    assert again.filename == "from json"
    assert json_objects(again) == json_objects(pdf)


def test_qpdf_json_constructor_refuses_garbage():
    with pytest.raises(_core.QpdfRuntimeError, match="JSON: premature end of input"):
        _core.Pdf._from_qpdf_json(io.BytesIO(b'{"qpdf": [1, 2'))


def test_mmap_fallback_after_parsing_began_starts_on_a_fresh_document(tmp_path, simple):
    # A Python error raised while qpdf parses from the memory map (here by the
    # logging bridge) sends the open to the stream path: it must not re-parse
    # into the half-read document, nor lose the stream to the abandoned map.
    import logging

    damaged = simple.replace(b"startxref\n", b"startxref\n7")
    path = tmp_path / "damaged.pdf"
    path.write_bytes(damaged)
    logger = logging.getLogger("vexopdf._core")
    raised = []

    def warning(msg, *args, **kwargs):
        if not raised:
            raised.append(msg)
            raise LookupError("logging failed once")

    logger.warning = warning
    try:
        f = open(path, "rb")
        pdf = _core.Pdf._open(f, access_mode=_core.AccessMode.mmap, suppress_warnings=False,
                              closing_stream=True)
    finally:
        del logger.warning
    assert raised
    assert not f.closed
    assert json_objects(pdf) == json_objects(_core.Pdf._open(io.BytesIO(damaged)))
    del pdf
    gc.collect()
    assert f.closed
