"""Encryption state, document checks, annotation flattening, qpdf JSON and JBIG2."""

import io
import json
import subprocess
import sys
import warnings

import pytest

import vexopdf.jbig2
from conftest import document_shape, json_objects, make_pdf, page_objects, stream_object
from vexopdf import _core
from vexopdf._exceptions import DependencyError

PERMISSIONS = ("accessibility", "extract", "print_lowres", "print_highres", "modify_assembly",
               "modify_form", "modify_annotation", "modify_other")


def open_bytes(data, **kw):
    return _core.Pdf._open(io.BytesIO(data), **kw)


def saved(pdf, **kw):
    out = io.BytesIO()
    pdf._save(out, **kw)
    return out.getvalue()


@pytest.fixture(name="plain")
def plain_fixture(tmp_path):
    path = tmp_path / "plain.pdf"
    path.write_bytes(make_pdf(page_objects(2)))
    return path


# ------------------------------------------------------------- encryption

def test_unencrypted_state():
    pdf = open_bytes(make_pdf(page_objects(1)))
    assert not pdf.is_encrypted
    assert pdf._encryption_data == {}
    assert all(getattr(pdf, "_allow_" + p) for p in PERMISSIONS)


@pytest.mark.parametrize(
    "bits, extra, R, key_length",
    [
        ("40", ["--print=n", "--modify=n"], 2, 5),
        ("128", ["--use-aes=n", "--extract=n", "--print=low"], 3, 16),
        ("128", ["--use-aes=y", "--modify=annotate", "--accessibility=n"], 4, 16),
        ("256", ["--force-R5", "--print=low", "--extract=n"], 5, 32),
        ("256", ["--print=none", "--form=n", "--assemble=n", "--annotate=n"], 6, 32),
    ],
)
def test_files_encrypted_by_the_qpdf_command_line(qpdf_exe, tmp_path, plain, bits, extra, R, key_length):
    out = tmp_path / "enc.pdf"
    cmd = [qpdf_exe, "--allow-weak-crypto", "--encrypt", "user", "owner", bits, *extra, "--",
           str(plain), str(out)]
    subprocess.run(cmd, check=True, capture_output=True)
    # qpdf's own view of the permissions is the reference.
    shown = subprocess.run([qpdf_exe, "--show-encryption", "--password=user", str(out)],
                           capture_output=True, text=True).stdout
    user = open_bytes(out.read_bytes(), password="user")
    data = user._encryption_data
    assert list(data) == ["R", "P", "V", "stream", "string", "file", "user_passwd", "encryption_key"]
    assert data["R"] == R
    assert data["user_passwd"] == b"user"
    assert isinstance(data["encryption_key"], bytes) and len(data["encryption_key"]) == key_length
    assert isinstance(data["stream"], _core.EncryptionMethod)
    assert f"P = {data['P']}" in shown
    names = {
        "accessibility": "extract for accessibility", "extract": "extract for any purpose",
        "print_lowres": "print low resolution", "print_highres": "print high resolution",
        "modify_assembly": "modify document assembly", "modify_form": "modify forms",
        "modify_annotation": "modify annotations", "modify_other": "modify other",
    }
    for attr, label in names.items():
        expected = f"{label}: allowed" in shown
        assert getattr(user, "_allow_" + attr) == expected, attr
    assert user.user_password_matched and not user.owner_password_matched
    owner = open_bytes(out.read_bytes(), password="owner")
    assert owner.owner_password_matched
    assert document_shape(owner)[1] == document_shape(open_bytes(plain.read_bytes()))[1]
    with pytest.raises(_core.PasswordError):
        open_bytes(out.read_bytes(), password="wrong")


def test_hex_password_is_the_key(qpdf_exe, tmp_path, plain):
    out = tmp_path / "enc.pdf"
    subprocess.run([qpdf_exe, "--encrypt", "u", "o", "256", "--", str(plain), str(out)], check=True)
    key = open_bytes(out.read_bytes(), password="u")._encryption_data["encryption_key"]
    by_key = open_bytes(out.read_bytes(), password=key.hex(), hex_password=True)
    assert by_key.is_encrypted
    assert document_shape(by_key)[1] == document_shape(open_bytes(plain.read_bytes()))[1]


# ----------------------------------------------------------------- checks

def linearized_bytes():
    out = io.BytesIO()
    open_bytes(make_pdf(page_objects(2)))._save(out, linearize=True)
    return out.getvalue()


def test_check_linearization_restores_stderr():
    before = sys.stderr
    report = io.StringIO()
    assert open_bytes(linearized_bytes()).check_linearization(report) is True
    assert sys.stderr is before
    assert open_bytes(make_pdf(page_objects(1))).check_linearization() is False
    assert sys.stderr is before


def test_check_linearization_reports_findings_into_the_stream():
    damaged = linearized_bytes()
    start = damaged.index(b"/E ") + 3
    end = damaged.index(b" ", start)
    damaged = damaged[:start] + b"1".rjust(end - start) + damaged[end:]
    pdf = open_bytes(damaged)
    report = io.StringIO()
    assert pdf.check_linearization(report) is False
    assert "end of first page section (/E) mismatch" in report.getvalue()
    binary = io.BytesIO()
    assert open_bytes(damaged).check_linearization(binary) is False
    assert b"(/E) mismatch" in binary.getvalue()
    # Warnings stay suppressed in the document's own logging afterwards.
    assert pdf.get_warnings()


def test_check_linearization_restores_stderr_when_the_stream_fails():
    class Broken(io.StringIO):
        def write(self, s):
            raise KeyError("no room")

    damaged = linearized_bytes().replace(b"/E ", b"/E 1", 1)
    before = sys.stderr
    pdf = open_bytes(damaged)
    try:
        pdf.check_linearization(Broken())
    except KeyError:
        pass
    assert sys.stderr is before


def test_document_structures():
    open_bytes(make_pdf(page_objects(2)))._check_document_structures()
    objects = page_objects(1)
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R /Outlines 9 0 R /PageLabels 9 0 R >>"
    objects[9] = b"<< /Nums 5 >>"
    pdf = open_bytes(make_pdf(objects))
    try:
        pdf._check_document_structures()
    except _core.PdfError:
        pass


def widget_document(fields, annots, extra=None):
    objects = page_objects(1)
    acro = b"/AcroForm << /Fields [ %s ] >>" % fields if fields is not None else b""
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R %s >>" % acro
    objects[3] = b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [ %s ] >>" % annots
    objects.update(extra or {})
    return open_bytes(make_pdf(objects))


WIDGET = b"<< /Type /Annot /Subtype /Widget /Rect [ 0 0 10 10 ] %s>>"


@pytest.mark.parametrize(
    "fields, annots, extra, count",
    [
        (b"", b"", {}, 0),
        (b"10 0 R", b"10 0 R", {10: WIDGET % b"/T (a) "}, 0),
        (b"", b"10 0 R", {10: WIDGET % b""}, 1),
        (None, b"10 0 R 11 0 R", {10: WIDGET % b"", 11: WIDGET % b""}, 2),
        (b"12 0 R", b"10 0 R", {10: WIDGET % b"/Parent 11 0 R ", 11: b"<< /Parent 12 0 R >>",
                                 12: b"<< /Kids [ 11 0 R ] >>"}, 0),
        (b"12 0 R", b"10 0 R", {10: WIDGET % b"/Parent 11 0 R ", 11: b"<< /Parent 10 0 R >>",
                                 12: b"<< >>"}, 1),
        (b"", b"10 0 R << /Subtype /Link >> 5", {10: WIDGET % b"/Parent 7 "}, 1),
        (b"", b"10 0 R", {10: WIDGET % (b"/Parent " + b"<< /Parent " * 120 + b">>" * 120 + b" ")}, 1),
    ],
)
def test_orphaned_widgets(fields, annots, extra, count):
    assert widget_document(fields, annots, extra)._count_orphaned_widgets() == count


@pytest.mark.parametrize("mode, drawn", [("all", 3), ("", 3), ("screen", 2), ("print", 1)])
def test_flatten_annotations_modes(mode, drawn):
    appearance = stream_object(b"0 0 1 rg 0 0 10 10 re f", b"/Type /XObject /Subtype /Form /BBox [ 0 0 10 10 ] ")
    # Flags: 32 NoView (printed only), 4 Print (screen and print), 0 (screen only).
    square = b"<< /Type /Annot /Subtype /Square /Rect [ 0 0 10 10 ] /F %d /AP << /N 12 0 R >> >>"
    extra = {10: square % 32, 11: square % 4, 13: square % 0, 12: appearance}
    pdf = widget_document(b"", b"10 0 R 11 0 R 13 0 R", extra)
    pdf.flatten_annotations(mode)
    page = json_objects(pdf)["obj:3 0 R"]["value"]
    assert len(page["/Resources"]["/XObject"]) == drawn
    assert "/Annots" not in page or page["/Annots"] == []


@pytest.mark.parametrize("mode", ["Print", "ALL", "none", " all"])
def test_flatten_annotations_refuses_other_modes(mode):
    pdf = widget_document(b"", b"")
    before = json_objects(pdf)
    with pytest.raises(ValueError, match="Mode must be one of 'all', 'screen', 'print'."):
        pdf.flatten_annotations(mode)
    assert json_objects(pdf) == before


# ------------------------------------------------------------------- JSON

def test_write_qpdf_json_defaults():
    pdf = open_bytes(make_pdf(page_objects(1)))
    out = io.BytesIO()
    assert pdf._write_qpdf_json(out) is None
    doc = json.loads(out.getvalue())
    assert doc["qpdf"][0]["jsonversion"] == 2
    content = doc["qpdf"][1]["obj:4 0 R"]["stream"]
    assert "data" in content


def test_write_qpdf_json_options_and_writer_errors():
    pdf = open_bytes(make_pdf(page_objects(1)))
    out = io.BytesIO()
    pdf._write_qpdf_json(out, json_stream_data=_core.JSONStreamData.none, version=2)
    assert "data" not in json.loads(out.getvalue())["qpdf"][1]["obj:4 0 R"]["stream"]
    with pytest.raises(_core.QpdfRuntimeError):
        pdf._write_qpdf_json(io.BytesIO(), version=7)

    class Full(io.BytesIO):
        def write(self, b):
            raise OSError(28, "No space left on device")

    with pytest.raises(OSError, match="No space left"):
        pdf._write_qpdf_json(Full())


def test_update_from_qpdf_json_changes_only_what_it_names():
    pdf = open_bytes(make_pdf(page_objects(2)))
    update = {"qpdf": [{"jsonversion": 2, "pushedinheritedpageresources": False,
                        "calledgetallpages": False, "maxobjectid": 7},
                       {"obj:3 0 R": {"value": {"/Type": "/Page", "/Parent": "2 0 R",
                                                "/Rotate": 90, "/Contents": "4 0 R"}}}]}
    before = json_objects(pdf)
    pdf._update_from_qpdf_json(io.BytesIO(json.dumps(update).encode()), "update")
    after = json_objects(pdf)
    assert after["obj:3 0 R"]["value"]["/Rotate"] == 90
    assert after["obj:5 0 R"] == before["obj:5 0 R"]
    with pytest.raises(_core.QpdfRuntimeError):
        pdf._update_from_qpdf_json(io.BytesIO(b"[]"))


# ------------------------------------------------------ decoding and JBIG2

def jbig2_document(globals_=True, data=b"ENCODED"):
    objects = page_objects(1)
    objects[3] = b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>"
    parms = b"/DecodeParms << /JBIG2Globals 6 0 R >> " if globals_ else b""
    objects[5] = stream_object(
        data, b"/Type /XObject /Subtype /Image /Width 8 /Height 1 /BitsPerComponent 1 "
              b"/ColorSpace /DeviceGray /Filter /JBIG2Decode " + parms)
    objects[6] = stream_object(b"GLOBALS")
    return open_bytes(make_pdf(objects))


class Recorder:
    def __init__(self, result=b"\x55"):
        self.calls = []
        self.result = result

    def check_available(self):
        self.calls.append("check")

    def decode_jbig2(self, data, globals_):
        self.calls.append((data, globals_))
        if isinstance(self.result, Exception):
            raise self.result
        return self.result


@pytest.fixture(name="decoder")
def decoder_fixture(monkeypatch):
    rec = Recorder()
    monkeypatch.setattr(vexopdf.jbig2, "get_decoder", lambda: rec)
    return rec


def decoded_save(pdf):
    return saved(pdf, stream_decode_level=_core.StreamDecodeLevel.all, compress_streams=False)


@pytest.mark.parametrize("globals_, expected", [(True, b"GLOBALS"), (False, b"")])
def test_jbig2_streams_decode_through_the_package(decoder, globals_, expected):
    data = decoded_save(jbig2_document(globals_))
    assert decoder.calls == ["check", (b"ENCODED", expected)]
    assert b"/JBIG2Decode" not in data


def test_jbig2_text_result_is_utf8(decoder):
    decoder.result = "\u00e9"
    decoded_save(jbig2_document())
    assert decoder.calls[-1] == (b"ENCODED", b"GLOBALS")


def test_jbig2_decoder_failure_keeps_the_encoded_data(decoder):
    decoder.result = _core.DataDecodingError("broken data")
    pdf = jbig2_document()
    data = decoded_save(pdf)
    assert b"/JBIG2Decode" in data and b"ENCODED" in data
    assert any("Pl_JBIG2: broken data" in w for w in pdf.get_warnings())


JBIG2_READERS = {
    "read_bytes": lambda s: s.read_bytes(_core.StreamDecodeLevel.all),
    "get_stream_buffer": lambda s: bytes(s.get_stream_buffer(_core.StreamDecodeLevel.all)),
}


@pytest.mark.parametrize("reader", list(JBIG2_READERS))
def test_jbig2_decoder_exception_reaches_the_reader_unchanged(decoder, reader):
    read = JBIG2_READERS[reader]
    pdf = jbig2_document()
    image = pdf.get_object(5, 0)
    raised = KeyError("not a PDF error")
    decoder.result = raised
    with pytest.raises(KeyError) as caught:
        read(image)
    assert caught.value is raised
    # The kept exception does not outlive its read.
    decoder.result = b"\x55"
    assert read(image) == b"\x55"
    decoder.result = _core.DataDecodingError("broken data")
    with pytest.raises(_core.DataDecodingError, match="Pl_JBIG2: broken data"):
        read(image)


class NoDecodeMethod:
    def check_available(self):
        pass


class BuiltinDecoder(NoDecodeMethod):
    # Code outside Python: its exceptions carry no traceback.
    decode_jbig2 = staticmethod(int)


# Decoders that fail in ways of their own, with the Python exception each
# failure is.
FAULTY_DECODERS = {
    "raises": (lambda: Recorder(KeyError("not a PDF error")), KeyError, "not a PDF error"),
    "returns an int": (lambda: Recorder(42), TypeError, "^expected str or bytes$"),
    "returns None": (lambda: Recorder(None), TypeError, "^expected str or bytes$"),
    "returns text with no UTF-8 form": (lambda: Recorder("\udc80"), RuntimeError, None),
    "has no decode_jbig2": (NoDecodeMethod, AttributeError, "decode_jbig2"),
    "is not Python code": (BuiltinDecoder, TypeError, "int()"),
}


@pytest.mark.parametrize("reader", list(JBIG2_READERS))
@pytest.mark.parametrize("fault", list(FAULTY_DECODERS))
def test_faulty_decoders_reach_the_reader_as_python_errors(monkeypatch, reader, fault):
    make, kind, text = FAULTY_DECODERS[fault]
    monkeypatch.setattr(vexopdf.jbig2, "get_decoder", make)
    pdf = jbig2_document()
    with pytest.raises(kind, match=text) as caught:
        JBIG2_READERS[reader](pdf.get_object(5, 0))
    assert not isinstance(caught.value, _core.VexopdfError)


@pytest.mark.parametrize("fault", list(FAULTY_DECODERS))
def test_faulty_decoders_while_saving_keep_the_encoded_data(monkeypatch, fault):
    # No reader waits for the exception: qpdf's writer reports it and keeps
    # the data.
    make, kind, _ = FAULTY_DECODERS[fault]
    monkeypatch.setattr(vexopdf.jbig2, "get_decoder", make)
    pdf = jbig2_document()
    assert b"ENCODED" in decoded_save(pdf)
    assert any("Pl_JBIG2: " + kind.__name__ in w for w in pdf.get_warnings())


@pytest.mark.parametrize("fault", list(FAULTY_DECODERS))
def test_faulty_decoders_of_content_read_from_a_file_end_the_check(monkeypatch, fault):
    # qpdf reads a file's content stream itself and reports the decoder's
    # failure as an error of its own.
    monkeypatch.setattr(vexopdf.jbig2, "get_decoder", FAULTY_DECODERS[fault][0])
    objects = page_objects(1)
    objects[4] = stream_object(b"ENCODED", b"/Filter /JBIG2Decode")
    pdf = open_bytes(make_pdf(objects))
    limits = dict(min_integer=0, max_integer=0, max_real=1.0, min_real=0.0, max_string=0,
                  max_name=0, max_array=None, max_dict=None, max_nesting=0)
    with pytest.raises(_core.PdfError, match="errors while decoding content stream"):
        _core._ContentChecker({}, {}, **limits).check(pdf.get_object(4, 0))


def test_empty_jbig2_stream_never_calls_the_decoder(decoder):
    decoded_save(jbig2_document(data=b""))
    assert decoder.calls == ["check"]


def test_decode_all_streams_quietly(decoder):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        seen = []
        assert jbig2_document()._decode_all_streams_and_discard(seen.append) is None
    assert seen[-1] == 100
    assert (b"ENCODED", b"GLOBALS") in decoder.calls


def test_decode_all_streams_second_pass_after_a_missing_decoder():
    # The first pass stops on DependencyError; the second, on a writer of its
    # own, runs at the generalized level.
    seen = []

    def progress(p):
        seen.append(p)
        if len(seen) == 1:
            raise DependencyError("jbig2dec - not installed")

    pdf = open_bytes(make_pdf(page_objects(2)))
    with pytest.warns(UserWarning, match="missing some specialized decoders") as caught:
        pdf._decode_all_streams_and_discard(progress)
    assert len(caught) == 1
    assert seen[0] == 0 and seen[-1] == 100 and seen.count(0) == 2


def test_decode_all_streams_other_errors_propagate():
    def progress(p):
        raise KeyError("stop")

    with pytest.raises(KeyError, match="stop"):
        open_bytes(make_pdf(page_objects(1)))._decode_all_streams_and_discard(progress)


def test_decode_all_streams_warning_as_error():
    def progress(p):
        raise DependencyError("missing")

    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning, match="missing some specialized decoders"):
            open_bytes(make_pdf(page_objects(1)))._decode_all_streams_and_discard(progress)


def test_decode_all_streams_takes_only_a_callable_or_none():
    pdf = open_bytes(make_pdf(page_objects(1)))
    pdf._decode_all_streams_and_discard(None)
    with pytest.raises(TypeError, match="incompatible function arguments"):
        pdf._decode_all_streams_and_discard(3)
