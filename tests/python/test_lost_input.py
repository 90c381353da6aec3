"""A document whose input can no longer be read never saves as if whole.

qpdf reads objects lazily and turns a failed read into a warning and a null
object; a save after the input was closed, emptied or cut short would write
a shell of empty pages. Such a save raises instead, as does any other read."""

import gc
import io
import os
import re
import threading
import time
import zlib
import weakref

import pytest

from conftest import make_pdf, stream_object
from vexopdf import _core

PAGES = 16


def page_text(i):
    lines = b"".join(
        b"1 0 0 1 72 %d Tm (Page %d, line %d: the quick brown fox jumps over the lazy dog) Tj\n"
        % (720 - 12 * j, i + 1, j)
        for j in range(50)
    )
    return b"BT /F1 10 Tf\n" + lines + b"ET\n"


def document():
    """Sixteen pages of text with a font, about 70 KB: far larger than the
    buffer of a file object."""
    kids = b" ".join(b"%d 0 R" % (10 + 2 * i) for i in range(PAGES))
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [ %s ] /Count %d /MediaBox [ 0 0 612 792 ] >>" % (kids, PAGES),
        3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    }
    for i in range(PAGES):
        objects[10 + 2 * i] = (
            b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>"
            % (11 + 2 * i)
        )
        objects[11 + 2 * i] = stream_object(page_text(i))
    return make_pdf(objects)


DATA = document()


@pytest.fixture(name="path")
def path_fixture(tmp_path):
    path = tmp_path / "doc.pdf"
    path.write_bytes(DATA)
    return path


def open_as(path, access):
    """The document at path, read through the source that access names, and
    the file it reads ("job": qpdf reads the file itself, by its name)."""
    if access == "job":
        return _core.Job(["qpdf", str(path), str(path) + ".unused"]).create_pdf(), None
    f = open(path, "rb")
    if access == "stream":
        return _core.Pdf._open(f, description=str(path)), f
    if access == "descriptor":
        return _core.Pdf._open(f, description=str(path), closing_stream=True), f
    return _core.Pdf._open(f, description=str(path), access_mode=_core.AccessMode.mmap_only), f


def contents(pdf):
    return [page.Contents.read_bytes() for page in pdf.pages]


def test_the_document_is_larger_than_a_file_buffer():
    assert len(DATA) > 8 * io.DEFAULT_BUFFER_SIZE


@pytest.mark.parametrize("access", ["stream", "descriptor", "mmap"])
def test_a_document_of_a_file_saves_whole(path, access):
    pdf, _ = open_as(path, access)
    out = io.BytesIO()
    pdf._save(out, static_id=True)
    again = _core.Pdf._open(io.BytesIO(out.getvalue()))
    assert contents(again) == [page_text(i) for i in range(PAGES)]
    assert pdf.get_warnings() == []
    # Whatever the source, the same bytes.
    plain = io.BytesIO()
    _core.Pdf._open(io.BytesIO(DATA))._save(plain, static_id=True)
    assert out.getvalue() == plain.getvalue()


def close_input(path, f):
    f.close()


def save_into_input(path, f):
    # Opening for writing empties the file the document reads from.
    return open(path, "wb")


def save_into_input_unemptied(path, f):
    return open(path, "r+b")


# Past the time within which a stream's reads check its file only once (see
# rewrite below): the check, not the read, then finds the file shorter.
def empty_input(path, f):
    os.truncate(path, 0)
    time.sleep(0.01)


def cut_input_short(path, f):
    os.truncate(path, len(DATA) // 2)
    time.sleep(0.01)


SAME_FILE = "cannot save a document into the file it is read from"
NO_LONGER = r": the input can no longer be read: "
SHORTENED = NO_LONGER + r"it gives no bytes at offset \d+, and it held \d+ bytes or more"
TRUNCATED = NO_LONGER + "the file was truncated while the document was open"

LOSSES = [
    ("stream", close_input, ValueError, "closed file"),
    ("stream", save_into_input, ValueError, SAME_FILE),
    ("descriptor", save_into_input, ValueError, SAME_FILE),
    ("mmap", save_into_input, ValueError, SAME_FILE),
    ("stream", save_into_input_unemptied, ValueError, SAME_FILE),
    ("descriptor", save_into_input_unemptied, ValueError, SAME_FILE),
    ("mmap", save_into_input_unemptied, ValueError, SAME_FILE),
    ("job", save_into_input, ValueError, SAME_FILE),
    ("job", save_into_input_unemptied, ValueError, SAME_FILE),
    ("stream", empty_input, _core.PdfError, TRUNCATED),
    ("descriptor", empty_input, _core.PdfError, TRUNCATED),
    ("mmap", empty_input, _core.PdfError, TRUNCATED),
    ("stream", cut_input_short, _core.PdfError, TRUNCATED),
    ("descriptor", cut_input_short, _core.PdfError, TRUNCATED),
    ("mmap", cut_input_short, _core.PdfError, TRUNCATED),
]


@pytest.mark.parametrize("access", ["descriptor", "mmap"])
def test_a_closed_file_still_serves_a_source_with_a_descriptor_of_its_own(tmp_path, path, access):
    pdf, f = open_as(path, access)
    f.close()
    # The next file opened takes the closed file's descriptor number.
    with open(tmp_path / "other.pdf", "wb") as other:
        other.write(b"not the document")
        other.flush()
        out = io.BytesIO()
        pdf._save(out, static_id=True)
    assert contents(_core.Pdf._open(io.BytesIO(out.getvalue()))) == [page_text(i) for i in range(PAGES)]


@pytest.mark.parametrize(
    "access, lose, error, message",
    LOSSES,
    ids=[f"{access}-{lose.__name__}" for access, lose, *_ in LOSSES],
)
def test_a_lost_input_fails_the_save(tmp_path, path, access, lose, error, message):
    pdf, f = open_as(path, access)
    out = lose(path, f) or open(tmp_path / "out.pdf", "wb")
    with out:
        with pytest.raises(error, match=message) as raised:
            pdf._save(out)
    if error is _core.PdfError:
        assert str(raised.value).startswith(str(path) + ": ")
    if message == SAME_FILE and lose is save_into_input_unemptied:
        # Refused before a byte was written.
        assert path.read_bytes() == DATA
    # A read failure of the stream is no damage of the file.
    assert not any("error reading object" in w for w in pdf.get_warnings())
    # Other reads raise too, rather than give null objects.
    if message != SAME_FILE:
        with pytest.raises(error, match=message):
            contents(pdf)


class Failing(io.BytesIO):
    """Raises from readinto while failing is set."""

    failing = False

    def readinto(self, b):
        if self.failing:
            raise KeyError("the disk went away")
        return super().readinto(b)


def test_the_streams_own_error_fails_the_save():
    stream = Failing(DATA)
    pdf = _core.Pdf._open(stream)
    stream.failing = True
    with pytest.raises(KeyError, match="the disk went away"):
        pdf._save(io.BytesIO())
    # The stream that recovers serves again: the loss is not kept.
    stream.failing = False
    out = io.BytesIO()
    pdf._save(out)
    assert contents(_core.Pdf._open(io.BytesIO(out.getvalue()))) == [page_text(i) for i in range(PAGES)]


@pytest.mark.parametrize("action", ["save", "read"])
def test_the_streams_error_leaves_nothing_alive(action):
    # The error raised to the caller comes to hold the caller's frame, and
    # with it the document: a source that kept it would keep both alive.
    class Marker:
        pass

    def fail():
        marker = Marker()
        stream = Failing(DATA)
        pdf = _core.Pdf._open(stream)
        stream.failing = True
        with pytest.raises(KeyError):
            if action == "save":
                pdf._save(io.BytesIO())
            else:
                contents(pdf)
        return weakref.ref(marker), weakref.ref(stream)

    marker, stream = fail()
    gc.collect()
    assert marker() is None and stream() is None


def test_a_step_back_that_fails_fails_the_save():
    # qpdf steps back a byte after many reads; a stream that fails there is
    # as lost as one whose read fails, though it reads on.
    class Stumbling(io.BytesIO):
        failing = False

        def seek(self, offset, whence=0):
            if self.failing and whence == 1 and offset < 0:
                raise OSError("the disk stumbled")
            return super().seek(offset, whence)

    # As qpdf writes it, with object streams: qpdf steps back after the
    # keyword of each stream it reads.
    written = io.BytesIO()
    _core.Pdf._open(io.BytesIO(DATA))._save(
        written, static_id=True, object_stream_mode=_core.ObjectStreamMode.generate)
    data = written.getvalue()
    plain = io.BytesIO()
    _core.Pdf._open(io.BytesIO(data))._save(plain, static_id=True)

    stream = Stumbling(data)
    pdf = _core.Pdf._open(stream)
    stream.failing = True
    with pytest.raises(OSError, match="the disk stumbled"):
        pdf._save(io.BytesIO(), static_id=True)
    assert not any("error reading object" in w for w in pdf.get_warnings())
    # No object was taken for a null meanwhile.
    stream.failing = False
    out = io.BytesIO()
    pdf._save(out, static_id=True)
    assert out.getvalue() == plain.getvalue()


def test_saving_into_the_stream_read_from_is_refused():
    stream = io.BytesIO(DATA)
    pdf = _core.Pdf._open(stream)
    with pytest.raises(ValueError, match=SAME_FILE):
        pdf._save(stream)
    assert stream.getvalue() == DATA


class Piecemeal(io.BytesIO):
    """Delivers at most 1000 bytes per readinto, as a raw stream may."""

    def readinto(self, b):
        with memoryview(b) as view:
            return super().readinto(view[:1000])


def test_a_stream_that_reads_in_pieces_is_no_loss():
    pdf = _core.Pdf._open(Piecemeal(DATA))
    out = io.BytesIO()
    pdf._save(out, static_id=True)
    plain = io.BytesIO()
    _core.Pdf._open(io.BytesIO(DATA))._save(plain, static_id=True)
    assert out.getvalue() == plain.getvalue()
    assert pdf.get_warnings() == []


def test_a_damaged_file_still_opens_and_saves_with_warnings(tmp_path):
    # A cross-reference offset that points nowhere: qpdf rebuilds the table.
    damaged = DATA.replace(b"startxref\n", b"startxref\n9")
    path = tmp_path / "damaged.pdf"
    path.write_bytes(damaged)
    saves = set()
    for access in ("stream", "descriptor", "mmap"):
        pdf, _ = open_as(path, access)
        out = io.BytesIO()
        pdf._save(out, static_id=True)
        assert pdf.get_warnings()
        assert contents(_core.Pdf._open(io.BytesIO(out.getvalue()))) == [
            page_text(i) for i in range(PAGES)
        ]
        saves.add(out.getvalue())
    assert len(saves) == 1


# ---------------------------------------------------------------- closed input

CLOSED = r": the input can no longer be read: it was closed \(Pdf\._close"


def open_closable(path, access):
    """The document at path read through the source that access names,
    "bytes" being a BytesIO of the file's bytes, and its name."""
    if access == "bytes":
        return _core.Pdf._open(io.BytesIO(path.read_bytes()), description="in memory"), "in memory"
    return open_as(path, access)[0], str(path)


CLOSABLE = ["bytes", "stream", "descriptor", "mmap"]


@pytest.mark.parametrize("target", ["path", "stream"])
@pytest.mark.parametrize("access", CLOSABLE)
def test_a_save_after_close_fails_before_writing(tmp_path, path, access, target):
    pdf, name = open_closable(path, access)
    assert len(pdf.pages) == PAGES  # the page tree was read at the open
    pdf._close()
    # The file may go once closed: nothing reads it again.
    path.write_bytes(b"")
    out_path = tmp_path / "out.pdf"
    for _ in range(2):
        # A failed save took nothing for a null: the next one fails too.
        with open(out_path, "wb") as f:
            out = f if target == "path" else io.BytesIO()
            with pytest.raises(_core.PdfError, match=CLOSED) as raised:
                pdf._save(out, static_id=True)
            if target == "stream":
                assert out.getvalue() == b""
        assert out_path.read_bytes() == b""
        assert str(raised.value).startswith(name + ": ")
    assert repr(pdf) == f"<vexopdf.Pdf description='{name}'>"
    assert pdf.get_warnings() == []


@pytest.mark.parametrize("access", ["bytes", "descriptor", "mmap"])
def test_close_lets_go_of_the_stream_and_descriptors_the_document_owns(path, access):
    before = len(os.listdir("/proc/self/fd"))
    stream = io.BytesIO(DATA) if access == "bytes" else open(path, "rb")
    mode = _core.AccessMode.mmap_only if access == "mmap" else _core.AccessMode.stream
    pdf = _core.Pdf._open(stream, description="owned", access_mode=mode, closing_stream=True)
    assert len(pdf.pages) == PAGES
    pdf._close()
    # While the document lives on.
    assert stream.closed
    assert len(os.listdir("/proc/self/fd")) == before
    pdf._close()
    assert len(pdf.pages) == PAGES
    with pytest.raises(_core.PdfError, match=CLOSED):
        contents(pdf)


def copy_page(pdf):
    _core.Pdf.new().pages.append(pdf.pages[0])


@pytest.mark.parametrize(
    "read",
    [
        contents,
        lambda pdf: pdf.check_linearization(io.StringIO()),
        lambda pdf: pdf._decode_all_streams_and_discard(),
        lambda pdf: pdf._write_qpdf_json(io.BytesIO()),
        copy_page,
    ],
    ids=["stream-data", "linearization", "decode-all", "json", "page-copy"],
)
def test_other_reads_after_close_fail(path, read):
    pdf, _ = open_closable(path, "stream")
    pdf._close()
    with pytest.raises(_core.PdfError, match=CLOSED):
        read(pdf)
    assert pdf.get_warnings() == []


class Drop(_core.TokenFilter):
    def handle_token(self, token):
        return None


class Raises(_core.TokenFilter):
    def handle_token(self, token):
        raise LookupError("filter failed")


@pytest.mark.parametrize("access", CLOSABLE)
def test_a_save_after_close_filters_the_streams_in_memory(path, access):
    pdf, _ = open_closable(path, access)
    read_whole(pdf, but=pdf.Root)
    first, second, third = (pdf.pages[i] for i in range(3))
    _core.Page(first).add_content_token_filter(Drop())
    packed = zlib.compress(page_text(1))
    second.Contents._write(packed, _core.Name.FlateDecode, None)
    _core.Page(third).add_content_token_filter(Raises())
    pdf._close()
    # What checks that the save needs nothing of the input changes nothing
    # the save does: it neither runs the filters nor turns them off.
    for _ in range(2):
        with pytest.raises(LookupError, match="filter failed"):
            pdf._save(io.BytesIO())
    third.Contents = _core.Stream(pdf, page_text(2))
    out = io.BytesIO()
    pdf._save(out, compress_streams=False, stream_decode_level=_core.StreamDecodeLevel.generalized)
    again = _core.Pdf._open(io.BytesIO(out.getvalue()))
    assert again.pages[0].Contents.read_raw_bytes() == b""
    assert again.pages[1].Contents.read_raw_bytes() == page_text(1)
    assert "/Filter" not in again.pages[1].Contents


def test_a_job_does_not_write_a_document_after_close(tmp_path, path):
    pdf, _ = open_closable(path, "descriptor")
    pdf._close()
    out = tmp_path / "out.pdf"
    job = _core.Job(["qpdf", str(path), str(out)])
    with pytest.raises(_core.PdfError, match=CLOSED):
        job.write_pdf(pdf)
    assert not out.exists()


def test_a_job_document_after_close_fails_the_save(tmp_path, path):
    # Read by qpdf itself, whose closed source gives warnings and nulls.
    pdf = _core.Job(["qpdf", str(path), str(tmp_path / "unused.pdf")]).create_pdf()
    pdf._close()
    for _ in range(2):
        out = io.BytesIO()
        with pytest.raises(_core.PdfError, match=str(path) + CLOSED):
            pdf._save(out)
        assert out.getvalue() == b""


def info_document():
    """DATA with a document information dictionary, which only the trailer
    reaches."""
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [ 3 0 R 5 0 R ] /Count 2 /MediaBox [ 0 0 612 792 ] >>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
        4: stream_object(page_text(0)),
        5: b"<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        6: stream_object(page_text(1)),
        7: b"<< /Title (Kept in the file) >>",
    }
    return make_pdf(objects, trailer_extra=b"/Info 7 0 R")


@pytest.mark.parametrize(
    "read",
    [
        lambda pdf: pdf.trailer.get("/Info"),
        lambda pdf: pdf.trailer.Info.Title,
        lambda pdf: pdf.pages[1].Contents.read_bytes(),
        lambda pdf: pdf._decode_all_streams_and_discard(),
        lambda pdf: pdf._write_qpdf_json(io.BytesIO()),
    ],
    ids=["info", "info-title", "stream-data", "decode-all", "json"],
)
def test_a_read_of_a_job_document_after_close_fails_as_a_lost_input(tmp_path, read):
    # qpdf reads a job's document itself, and its closed source fails a
    # read as damage: a warning and a null for good. Every stream but the
    # last page's is in memory, so only the /Info dictionary and that stream
    # are still in the file.
    path = tmp_path / "info.pdf"
    path.write_bytes(info_document())
    pdf = _core.Job(["qpdf", str(path), str(tmp_path / "unused.pdf")]).create_pdf()
    first = pdf.pages[0].Contents
    first._write(first.read_raw_bytes(), None, None)
    pdf._close()
    for _ in range(2):
        # The read raises each time: nothing took a null for what was lost.
        with pytest.raises(_core.PdfError, match=re.escape(str(path)) + CLOSED):
            read(pdf)
    out = io.BytesIO()
    with pytest.raises(_core.PdfError, match=CLOSED):
        pdf._save(out)
    assert out.getvalue() == b""


def read_whole(pdf, but):
    """Resolves every object and puts each stream's data in memory, but for
    the stream but."""
    for obj in pdf.objects:
        if obj._type_code == _core.ObjectType.stream and obj.objgen != but.objgen:
            obj._write(obj.read_raw_bytes(), obj.get("/Filter"), obj.get("/DecodeParms"))


@pytest.mark.parametrize(
    "options",
    [{}, {"linearize": True}, {"object_stream_mode": _core.ObjectStreamMode.generate},
     {"normalize_content": True}, {"encryption": {"owner": "o"}}],
    ids=["plain", "linearized", "object-streams", "normalized", "encrypted"],
)
@pytest.mark.parametrize("access", CLOSABLE)
def test_a_save_after_close_writes_what_was_read_before(tmp_path, path, access, options):
    pdf, _ = open_closable(path, access)
    last = pdf.pages[-1].Contents
    read_whole(pdf, but=last)
    before = io.BytesIO()
    pdf._save(before, static_id=True, **options)
    pdf._close()
    path.write_bytes(b"")
    # The last page's contents are still in the closed input.
    out = io.BytesIO()
    with pytest.raises(_core.PdfError, match=CLOSED):
        pdf._save(out, static_id=True, **options)
    assert out.getvalue() == b""
    # Once they are in memory, nothing the save needs is in the input.
    last._write(page_text(PAGES - 1), None, None)
    out_path = tmp_path / "out.pdf"
    with open(out_path, "wb") as f:
        pdf._save(f, static_id=True, **options)
    if "encryption" in options:
        # Each encryption draws a new key.
        assert contents(_core.Pdf._open(io.BytesIO(out_path.read_bytes()), password="o")) == [
            page_text(i) for i in range(PAGES)]
    else:
        assert out_path.read_bytes() == before.getvalue()
    # What is made after the close saves too.
    pdf.Root.Note = pdf.make_indirect(_core.String("made after the close"))
    out = io.BytesIO()
    pdf._save(out, static_id=True)
    again = _core.Pdf._open(io.BytesIO(out.getvalue()))
    assert contents(again) == [page_text(i) for i in range(PAGES)]
    assert str(again.Root.Note) == "made after the close"
    assert pdf.get_warnings() == []


# ------------------------------------------------- a stream that closes its own document


class Closing(io.BytesIO):
    """Once armed, closes its document from inside the method named by
    `closer` and then answers as a stream would."""

    def __init__(self, data, closer, answer):
        super().__init__(data)
        self.closer, self.answer, self.pdf = closer, answer, None

    def _close_now(self, method):
        if self.pdf is not None and self.closer == method:
            pdf, self.pdf = self.pdf, None
            pdf._close()
            return True
        return False

    def readinto(self, b):
        if self._close_now("readinto"):
            if self.answer == "one byte":
                with memoryview(b) as view:
                    return super().readinto(view[:1])
            return 0
        return super().readinto(b)

    def tell(self):
        position = super().tell()
        self._close_now("tell")
        return position


@pytest.mark.parametrize(
    "closer, answer", [("readinto", "one byte"), ("readinto", "nothing"), ("tell", None)]
)
def test_a_stream_that_closes_its_document_ends_the_read_with_the_closed_error(closer, answer):
    stream = Closing(DATA, closer, answer)
    pdf = _core.Pdf._open(stream, description="in memory", closing_stream=True)
    stream.pdf = pdf
    with pytest.raises(_core.PdfError, match="in memory" + CLOSED):
        contents(pdf)
    # The close let go of the stream once the call was over.
    assert stream.closed
    with pytest.raises(_core.PdfError, match=CLOSED):
        pdf._save(io.BytesIO())
    with pytest.raises(_core.PdfError, match=CLOSED):
        contents(pdf)


# --------------------------------------------------- answers that are no count or offset


class Answering(io.BytesIO):
    """Once armed, answers `method` with `answer` instead of its result."""

    def __init__(self, data):
        super().__init__(data)
        self.method, self.answer, self.wrap = None, None, int

    def readinto(self, b):
        count = self.wrap(super().readinto(b))
        return self.answer if self.method == "readinto" else count

    def tell(self):
        position = self.wrap(super().tell())
        return self.answer if self.method == "tell" else position


class Index:
    """An integer of a type other than int."""

    def __init__(self, n):
        self.n = n

    def __index__(self):
        return self.n


BAD_ANSWERS = [
    ("readinto", -1, ValueError),
    ("readinto", 3.0, TypeError),
    ("readinto", 2**70, ValueError),
    ("readinto", b"abc", TypeError),
    ("tell", None, TypeError),
    ("tell", 1.5, TypeError),
    ("tell", -5, ValueError),
]


@pytest.mark.parametrize("method, answer, error", BAD_ANSWERS)
def test_an_answer_that_is_no_count_or_offset_loses_the_input(method, answer, error):
    stream = Answering(DATA)
    pdf = _core.Pdf._open(stream)
    stream.method, stream.answer = method, answer
    out = io.BytesIO()
    with pytest.raises(error, match=f"the stream's {method}\\(\\) returned"):
        pdf._save(out)
    # Nothing was taken for damage of the file.
    assert not any("error reading object" in w for w in pdf.get_warnings())
    with pytest.raises(error):
        contents(pdf)
    # A stream that answers well again serves again, an integer of
    # another type being a number too.
    stream.method, stream.answer = None, None
    assert contents(pdf) == [page_text(i) for i in range(PAGES)]
    stream.wrap = Index
    assert contents(pdf) == [page_text(i) for i in range(PAGES)]


# ------------------------------------------------------- a file rewritten while open

# Another valid PDF of the same size: every page's text differs.
OTHER = DATA.replace(b"quick brown", b"QUICK BROWN")
CHANGED = NO_LONGER + r"the file was changed while the document was open"


# A stream's reads check the file at most once per millisecond: the change
# is read past that time, so that the first read after it checks.
def rewrite(path, data):
    with open(path, "wb") as f:
        f.write(data)
    time.sleep(0.01)


def rewrite_in_place(path, data):
    with open(path, "r+b") as f:
        f.write(data)
    time.sleep(0.01)


def change_mode(path, data):
    os.chmod(path, 0o600 if os.stat(path).st_mode & 0o044 else 0o644)
    time.sleep(0.01)


REWRITES = [
    ("rewrite", rewrite, OTHER),
    ("in_place", rewrite_in_place, OTHER),
    ("grown", rewrite, DATA + b"%" * 100_000),
    # Not the bytes, but what may be read of them.
    ("chmod", change_mode, None),
]


@pytest.fixture(name="dated_path")
def dated_path_fixture(path):
    # The file dated in the past: a rewrite made within the file system's
    # clock tick of the first write would otherwise keep its times.
    os.utime(path, ns=(10**18, 10**18))
    return path


@pytest.mark.parametrize("how, change, data", REWRITES, ids=[r[0] for r in REWRITES])
@pytest.mark.parametrize("access", ["stream", "descriptor", "mmap"])
def test_a_file_rewritten_while_open_fails_the_read_and_the_save(dated_path, access, how, change, data):
    assert len(OTHER) == len(DATA) and OTHER != DATA
    pdf, f = open_as(dated_path, access)
    change(dated_path, data)
    with pytest.raises(_core.PdfError, match=CHANGED) as raised:
        contents(pdf)
    assert str(raised.value).startswith(str(dated_path) + ": ")
    with pytest.raises(_core.PdfError, match=CHANGED):
        pdf._save(io.BytesIO())
    f.close()


@pytest.mark.parametrize("access", ["stream", "descriptor", "mmap"])
def test_a_save_over_a_file_rewritten_after_every_read_fails(dated_path, access):
    pdf, f = open_as(dated_path, access)
    # Reading the file through another open file is no change.
    with open(dated_path, "rb") as reader:
        assert reader.read() == DATA
    assert contents(pdf) == [page_text(i) for i in range(PAGES)]
    pdf._save(io.BytesIO())
    rewrite_in_place(dated_path, OTHER)
    with pytest.raises(_core.PdfError, match=CHANGED):
        pdf._save(io.BytesIO())
    f.close()


class Undescribed(io.RawIOBase):
    """Writes into a file through a stream that tells no descriptor."""

    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


@pytest.mark.parametrize("access", ["stream", "descriptor", "mmap", "job"])
def test_a_save_over_the_file_through_another_stream_fails(dated_path, access):
    # The save cannot tell beforehand that this stream writes into the
    # document's file: the file is found changed at the end.
    pdf, _ = open_as(dated_path, access)
    with open(dated_path, "r+b") as f:
        with pytest.raises(_core.PdfError, match=CHANGED) as raised:
            pdf._save(Undescribed(f))
    assert str(raised.value).startswith(str(dated_path) + ": ")


def moved_away(path, tmp_path, monkeypatch):
    """The working folder changed, so that the job's name of the file leads
    to another one."""
    other = tmp_path / "elsewhere"
    other.mkdir()
    monkeypatch.chdir(other)
    return path


def renamed(path, tmp_path, monkeypatch):
    """The file renamed, and another put in its place."""
    moved = tmp_path / "renamed.pdf"
    os.rename(path, moved)
    return moved


@pytest.mark.parametrize("move", [moved_away, renamed])
@pytest.mark.parametrize("write", ["save", "job"])
def test_a_job_document_keeps_to_the_file_qpdf_opened(path, tmp_path, monkeypatch, move, write):
    # qpdf read the file by a relative name, which later leads elsewhere:
    # the file it reads is still refused, the one now under the name is not.
    monkeypatch.chdir(tmp_path)
    pdf = _core.Job(["qpdf", path.name, "unused.pdf"]).create_pdf()
    read = move(path, tmp_path, monkeypatch)
    named = tmp_path / "elsewhere" / path.name if move is moved_away else path
    named.write_bytes(b"not the document")

    def into(target):
        if write == "save":
            with open(target, "r+b") as f:
                pdf._save(f)
        else:
            _core.Job(["qpdf", "--empty", str(target)]).write_pdf(pdf)

    with pytest.raises(ValueError, match="into the file it is read from"):
        into(read)
    assert read.read_bytes() == DATA
    into(named)
    written = _core.Pdf._open(io.BytesIO(named.read_bytes()))
    assert len(written.pages) == len(_core.Pdf._open(io.BytesIO(DATA)).pages)


def replace_by_a_rename(path, tmp_path):
    # An atomic replace, as a save by a temporary file makes: the link count
    # of the open file drops.
    other = tmp_path / "other.pdf"
    other.write_bytes(OTHER)
    os.replace(other, path)


def move_away(path, tmp_path):
    os.rename(path, tmp_path / "moved.pdf")


def move_to_another_folder_and_back(path, tmp_path):
    (tmp_path / "folder").mkdir()
    os.rename(path, tmp_path / "folder" / "doc.pdf")
    os.rename(tmp_path / "folder" / "doc.pdf", path)


def link_and_unlink(path, tmp_path):
    os.link(path, tmp_path / "link.pdf")
    os.unlink(tmp_path / "link.pdf")


@pytest.mark.parametrize(
    "move", [replace_by_a_rename, move_away, move_to_another_folder_and_back, link_and_unlink])
@pytest.mark.parametrize("access", ["stream", "descriptor", "mmap"])
def test_a_file_replaced_moved_or_linked_is_read_on(dated_path, tmp_path, access, move):
    # The open file's bytes are intact: only its inode's change time moves.
    pdf, f = open_as(dated_path, access)
    move(dated_path, tmp_path)
    time.sleep(0.01)
    assert contents(pdf) == [page_text(i) for i in range(PAGES)]
    out = io.BytesIO()
    pdf._save(out, static_id=True)
    expected = io.BytesIO()
    _core.Pdf._open(io.BytesIO(DATA))._save(expected, static_id=True)
    assert out.getvalue() == expected.getvalue()
    f.close()


# --------------------------------------------------- a mapped file cut short under a read

# One stream of 18 MB, stored as it stands: each read of it is one long
# copy from the map, long enough for the file to be cut short under it.
BIG = make_pdf(
    {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /MediaBox [ 0 0 612 792 ] >>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
        4: stream_object(b"0 0 m 1 1 l S\n" * (18 * 1024 * 1024 // 14)),
    }
)


def test_a_mapped_file_cut_short_under_a_read_is_a_lost_input(tmp_path, run_python):
    # In a child process: a bus fault would kill it rather than this test.
    path = tmp_path / "big.pdf"
    path.write_bytes(BIG)
    code = f"""
import os, sys, time
from vexopdf import _core
path = {str(path)!r}
f = open(path, "rb")
pdf = _core.Pdf._open(f, description=path, access_mode=_core.AccessMode.mmap_only)
stream = pdf.pages[0].Contents
pid = os.fork()
if pid == 0:
    # Cuts the file short and gives it back its length, over and over.
    # Short only for a moment: a copy that runs meanwhile faults, while
    # a check of the file's size before it mostly finds it whole.
    # It stops when the reader is gone, however that went.
    parent, end = os.getppid(), time.monotonic() + 90
    while os.getppid() == parent and time.monotonic() < end:
        os.truncate(path, 4096)
        os.truncate(path, {len(BIG)})
        time.sleep(0.002)
    os._exit(0)
deadline = time.monotonic() + 60
try:
    while time.monotonic() < deadline:
        stream.read_raw_bytes()
    print("never lost")
except _core.PdfError as e:
    print("lost:", e)
finally:
    os.kill(pid, 9)
    os.waitpid(pid, 0)
try:
    pdf._save(open(os.devnull, "wb"))
    print("saved")
except _core.PdfError as e:
    print("save refused:", e)
"""
    result = run_python(code)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0].startswith(f"lost: {path}: the input can no longer be read: "), lines
    assert lines[1].startswith("save refused:"), lines


@pytest.mark.parametrize("faulthandler", ["none", "enabled_before", "enabled_after"])
def test_a_fault_under_a_guarded_copy_is_its_loss_whatever_faulthandler_does(
        tmp_path, run_python, faulthandler):
    # faulthandler enabled after the guard's handler (the first map) puts its
    # own above it, and passes a fault on by raising the signal again, with
    # no address: the copy still reports its fault, and the process lives.
    path = tmp_path / "cut"
    path.write_bytes(b"x" * 16 * 4096)
    code = f"""
import faulthandler, mmap, os
from vexopdf import _core
when = {faulthandler!r}
if when == "enabled_before":
    faulthandler.enable()
f = open({str(path)!r}, "rb")
m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
print(_core._test.guarded_copy(m, 0, 16 * 4096))
if when == "enabled_after":
    faulthandler.enable()
os.truncate({str(path)!r}, 4096)
# Past the cut, twice, then what the file still holds.
for offset in (5 * 4096, 4096, 100):
    print(_core._test.guarded_copy(m, offset, 10))
"""
    result = run_python(code)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["True", "False", "False", "True"]
    # A handler above the module's prints its report before it passes the
    # fault on.
    assert ("Bus error" in result.stderr) == (faulthandler == "enabled_after"), result.stderr


# ------------------------------------------------------- one file object, two documents


def test_a_descriptor_source_never_moves_the_files_offset(path):
    with open(path, "rb") as f:
        f.seek(123)
        pdf = _core.Pdf._open(f, closing_stream=True)
        assert contents(pdf) == [page_text(i) for i in range(PAGES)]
        assert os.lseek(f.fileno(), 0, os.SEEK_CUR) == 123
        del pdf


def test_threads_opening_one_file_object_at_once_read_it_whole(path):
    # Each thread opens its own document from the same file object; their
    # reads share the file offset of its descriptor.
    expected = io.BytesIO()
    _core.Pdf._open(io.BytesIO(DATA))._save(expected, static_id=True)
    rounds, failures, kept = 40, [], []

    def work(f):
        try:
            pdf = _core.Pdf._open(f, closing_stream=True)
            kept.append(pdf)  # closes f when it goes
            out = io.BytesIO()
            pdf._save(out, static_id=True)
            if out.getvalue() != expected.getvalue() or pdf.get_warnings():
                failures.append("changed")
        except Exception as e:  # pylint: disable=broad-except
            failures.append(repr(e))

    for _ in range(rounds):
        f = open(path, "rb")
        threads = [threading.Thread(target=work, args=(f,)) for _ in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        kept.clear()
        f.close()
    assert failures == []


@pytest.mark.parametrize("shown", [True, False], ids=["warns", "no-warn"])
def test_a_job_document_prints_each_warning_once_as_its_job_chose(tmp_path, caplog, shown):
    # The first page's compressed data ends early and junk follows: qpdf
    # warns on each decode of it. The second page's is still in the file
    # after the close.
    packed = zlib.compress(page_text(0))
    packed = packed[: len(packed) // 2] + b"junk"
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [ 3 0 R 5 0 R ] /Count 2 /MediaBox [ 0 0 612 792 ] >>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
        4: b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(packed)
        + packed
        + b"\nendstream",
        5: b"<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        6: stream_object(page_text(1)),
    }
    path = tmp_path / "short.pdf"
    path.write_bytes(make_pdf(objects))
    options = [] if shown else ["--no-warn"]
    pdf = _core.Job(["qpdf", *options, str(path), str(tmp_path / "unused.pdf")]).create_pdf()
    caplog.set_level("DEBUG", logger="vexopdf._core")
    first = pdf.pages[0].Contents
    first._write(first.read_raw_bytes(), _core.Name.FlateDecode, None)
    pdf.pages[1]
    pdf._close()
    # A warning after the close is shown, or not, as before it.
    first.read_bytes()
    with pytest.raises(_core.PdfError, match=CLOSED):
        pdf.pages[1].Contents.read_bytes()
    printed = caplog.text
    assert printed.count("input stream is complete") == (1 if shown else 0)
    assert "no input source" not in printed
