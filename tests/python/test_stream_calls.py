"""The Python calls that a stream sees from the stream source and the stream
sink: which methods, in which order, with which arguments, and how often the
methods are looked up."""

import collections
import gc
import io
import os
import pickle

import pytest

from vexopdf import _core
from vexopdf._core import Dictionary, Name


@pytest.fixture(name="document")
def document_fixture():
    """A document of a few pages and streams, saved without object streams."""
    pdf = _core.Pdf.new()
    pages = [
        pdf.make_indirect(Dictionary(Type=Name.Page, MediaBox=[0, 0, 612, 792]))
        for _ in range(5)
    ]
    pdf.Root.Pages.Kids = pages
    pdf.Root.Pages.Count = len(pages)
    for i, page in enumerate(pages):
        page.Contents = _core.Stream(pdf, b"q 1 0 0 1 %d 0 cm Q\n" % i)
    out = io.BytesIO()
    pdf._save(out, object_stream_mode=_core.ObjectStreamMode.disable)
    return out.getvalue()


class Recording(io.BytesIO):
    """A BytesIO that records every call of the methods qpdf's sources and
    sinks use, with a summary of each argument."""

    def __init__(self, data=b""):
        super().__init__(data)
        self.calls = []

    def tell(self):
        self.calls.append(("tell",))
        return super().tell()

    def seek(self, *args):
        self.calls.append(("seek",) + args)
        return super().seek(*args)

    def readinto(self, b):
        self.calls.append(("readinto", type(b), b.readonly, len(b)))
        return super().readinto(b)

    def write(self, b):
        self.calls.append(("write", type(b), b.readonly, len(b)))
        return super().write(b)

    def flush(self):
        self.calls.append(("flush",))


def test_a_read_asks_for_the_position_then_reads_into_a_writable_view(document):
    stream = Recording(document)
    pdf = _core.Pdf._open(stream)
    assert len(pdf.pages) == 5
    calls = stream.calls
    reads = [i for i, c in enumerate(calls) if c[0] == "readinto"]
    assert reads
    for i in reads:
        assert calls[i - 1] == ("tell",)
        _, kind, readonly, length = calls[i]
        assert kind is memoryview and readonly is False and length > 0


def test_seeks_take_plain_ints_and_an_unread_is_one_step_back(document):
    stream = Recording(document)
    _core.Pdf._open(stream)
    seeks = [c for c in stream.calls if c[0] == "seek"]
    assert seeks
    for _, offset, whence in seeks:
        assert type(offset) is int and type(whence) is int
        assert whence in (0, 1, 2)
    # qpdf's tokenizer gives back the character after each token.
    assert ("seek", -1, 1) in seeks


def test_reading_past_the_end_seeks_to_the_end_and_asks_where_that_is(document):
    class Marking(Recording):
        def readinto(self, b):
            n = super().readinto(b)
            if n == 0:
                self.calls.append(("end",))
            return n

    stream = Marking(document)
    _core.Pdf._open(stream)  # qpdf reads its first block from the end
    calls = stream.calls
    ends = [i for i, c in enumerate(calls) if c == ("end",)]
    assert ends
    for i in ends:
        assert calls[i + 1 : i + 3] == [("seek", 0, 2), ("tell",)]


def test_each_write_is_one_read_only_view_and_the_end_is_one_flush(document):
    pdf = _core.Pdf._open(io.BytesIO(document))
    sink = Recording()
    pdf._save(sink, static_id=True)
    writes = [c for c in sink.calls if c[0] == "write"]
    assert writes
    assert all(kind is memoryview and readonly is True and n > 0 for _, kind, readonly, n in writes)
    assert sum(n for *_, n in writes) == len(sink.getvalue())
    assert sink.calls[-1] == ("flush",)
    plain = io.BytesIO()
    pdf._save(plain, static_id=True)
    assert sink.getvalue() == plain.getvalue()


class CountingLookups(io.BytesIO):
    """Counts how often each stream method is looked up."""

    def __init__(self, data=b""):
        super().__init__(data)
        self.lookups = collections.Counter()

    def __getattribute__(self, name):
        if name in ("tell", "seek", "readinto", "write", "flush", "readable", "seekable"):
            object.__getattribute__(self, "lookups")[name] += 1
        return object.__getattribute__(self, name)


def test_a_source_looks_each_method_up_once(document):
    stream = CountingLookups(document)
    pdf = _core.Pdf._open(stream)
    for page in pdf.pages:  # reads that come after the open
        page.Contents.read_bytes()
    assert stream.lookups == {"readable": 1, "seekable": 1, "tell": 1, "seek": 1, "readinto": 1}


def test_a_sink_looks_each_method_up_once(document):
    pdf = _core.Pdf._open(io.BytesIO(document))
    sink = CountingLookups()
    pdf._save(sink)
    assert len(sink.getvalue()) > 1000
    # seekable: the package's descriptor check (vexopdf._io) asks for it.
    assert sink.lookups == {"seekable": 1, "write": 1, "flush": 1}


def test_a_missing_method_is_reported_when_it_is_called(document):
    class NoFlush:
        def __init__(self):
            self.out = io.BytesIO()

        def write(self, b):
            return self.out.write(b)

    pdf = _core.Pdf._open(io.BytesIO(document))
    sink = NoFlush()
    with pytest.raises(AttributeError, match="flush"):
        pdf._save(sink)
    # The writes before the first flush went out.
    assert sink.out.getvalue().startswith(b"%PDF-")

    class NoReadinto:
        def readable(self):
            return True

        def seekable(self):
            return True

        def tell(self):
            return 0

        def seek(self, offset, whence=0):
            return 0

    with pytest.raises(AttributeError, match="readinto"):
        _core.Pdf._open(NoReadinto())


def test_methods_that_are_not_bound_methods_are_called_alike(document):
    inner = io.BytesIO(document)

    class Plain:
        readable = staticmethod(lambda: True)
        seekable = staticmethod(lambda: True)

        def __init__(self):
            # Instance attributes: builtin methods of another object.
            self.tell = inner.tell
            self.seek = inner.seek
            self.readinto = inner.readinto

    pdf = _core.Pdf._open(Plain())
    assert len(pdf.pages) == 5

    out = io.BytesIO()

    class Sink:
        write = staticmethod(out.write)
        flush = staticmethod(out.flush)

    pdf._save(Sink())
    again = _core.Pdf._open(io.BytesIO(out.getvalue()))
    assert again.pages[4].Contents.read_bytes() == b"q 1 0 0 1 4 0 cm Q\n"


def test_results_of_int_subclasses_and_index_objects_are_taken(document):
    class Offset(int):
        pass

    class Index:
        def __init__(self, value):
            self.value = value

        def __index__(self):
            return self.value

    class Odd(io.BytesIO):
        def tell(self):
            return Offset(super().tell())

        def readinto(self, b):
            return Index(super().readinto(b))

    assert len(_core.Pdf._open(Odd(document)).pages) == 5


# qpdf's writer calls the sink's finish also while it pops a pipeline of its
# own, from a destructor: a failure there must reach the caller, not end the
# process. Run in a child so that an abort shows as a failed test.
FAILING_FINISH = r"""
import io
from vexopdf import _core
from vexopdf._core import Dictionary, Name
pdf = _core.Pdf.new()
pages = [pdf.make_indirect(Dictionary(Type=Name.Page)) for _ in range(3)]
pdf.Root.Pages.Kids = pages
pdf.Root.Pages.Count = len(pages)
for page in pages:
    page.Contents = _core.Stream(pdf, b"q Q")

class FailingFlush(io.BytesIO):
    def flush(self):
        raise KeyError("flush failed")

case = CASE
sink = open("/dev/full", "wb") if case == "full" else FailingFlush()
try:
    if case == "json":
        pdf._write_qpdf_json(sink)
    else:
        pdf._save(sink)
except Exception as e:
    print(type(e).__name__, getattr(e, "errno", ""), e)
else:
    print("no error")
"""


@pytest.mark.parametrize(
    "case, expected",
    [
        ("flush", "KeyError  'flush failed'"),
        ("json", "KeyError  'flush failed'"),
        ("full", "OSError 28 "),
    ],
)
def test_a_failing_finish_is_raised_and_never_aborts(run_python, case, expected):
    if case == "full" and not os.path.exists("/dev/full"):
        pytest.skip("no /dev/full")
    result = run_python(FAILING_FINISH.replace("CASE", repr(case)))
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith(expected), result.stdout


# A stream is told not to keep the view it is handed, but Python code that
# keeps a view made from it must still reach only live memory: the bytes
# stay those of the call, and reading or writing them later is harmless.
KEEPERS = [
    pytest.param(lambda b, n: b[0:n], id="slice"),
    pytest.param(lambda b, n: memoryview(b)[:n], id="memoryview"),
    # A buffer export of the view itself: the view cannot be released.
    pytest.param(lambda b, n: memoryview(pickle.PickleBuffer(b))[:n], id="export"),
    # The object behind the view.
    pytest.param(lambda b, n: memoryview(b.obj)[:n], id="owner"),
]


@pytest.fixture(name="large")
def large_fixture(document):
    """The document with a stream larger than any block a source keeps."""
    pdf = _core.Pdf._open(io.BytesIO(document))
    pdf.Root.Large = _core.Stream(pdf, os.urandom(150000))
    out = io.BytesIO()
    pdf._save(out, object_stream_mode=_core.ObjectStreamMode.disable, compress_streams=False)
    return out.getvalue()


@pytest.mark.parametrize("keep", KEEPERS)
def test_views_kept_from_a_read_stay_on_the_bytes_read(large, keep):
    kept = []

    class Keeping(io.BytesIO):
        def readinto(self, b):
            start = self.tell()
            n = super().readinto(b)
            kept.append((start, keep(b, n)))
            return n

    pdf = _core.Pdf._open(Keeping(large))
    contents = [page.Contents.read_bytes() for page in pdf.pages]
    assert contents == [b"q 1 0 0 1 %d 0 cm Q\n" % i for i in range(5)]
    assert len(pdf.Root.Large.read_raw_bytes()) == 150000
    pdf._close()
    del pdf
    gc.collect()
    assert len(kept) > 5
    assert max(len(view) for _, view in kept) > 65536
    for start, view in kept:
        assert bytes(view) == large[start : start + len(view)]
        view[:] = b"\xff" * len(view)
    # What the later writes reached was no document's memory.
    again = _core.Pdf._open(io.BytesIO(large))
    assert [page.Contents.read_bytes() for page in again.pages] == contents


@pytest.mark.parametrize("keep", KEEPERS)
def test_views_kept_from_a_write_stay_on_the_bytes_written(large, keep):
    kept = []

    class Keeping(io.BytesIO):
        def write(self, b):
            kept.append(keep(b, len(b)))
            return super().write(b)

    pdf = _core.Pdf._open(io.BytesIO(large))
    sink = Keeping()
    pdf._save(sink, static_id=True, compress_streams=False)
    plain = io.BytesIO()
    pdf._save(plain, static_id=True, compress_streams=False)
    pdf._close()
    del pdf
    gc.collect()
    assert sink.getvalue() == plain.getvalue()
    assert max(len(view) for view in kept) > 65536
    assert b"".join(bytes(view) for view in kept) == plain.getvalue()
    assert all(view.readonly for view in kept)


def test_a_stream_that_keeps_views_now_and_then_reads_and_writes_right(large):
    # Blocks are reused between the calls that keep nothing.
    kept = []

    class Sometimes(io.BytesIO):
        calls = 0

        def keep(self, b):
            self.calls += 1
            if self.calls % 7 == 0:
                kept.append((bytes(b), b[:]))

        def readinto(self, b):
            n = super().readinto(b)
            self.keep(b[:n])
            return n

        def write(self, b):
            self.keep(b)
            return super().write(b)

    pdf = _core.Pdf._open(Sometimes(large))
    sink = Sometimes()
    pdf._save(sink, static_id=True)
    plain = io.BytesIO()
    _core.Pdf._open(io.BytesIO(large))._save(plain, static_id=True)
    assert sink.getvalue() == plain.getvalue()
    del pdf
    gc.collect()
    assert kept
    assert all(bytes(view) == seen for seen, view in kept)


# A stream's readinto may itself read the same document (a stream of it that
# is already known), which reads from the same source while the outer call
# still holds its view. Run in a child so that a crash shows as a failed test.
NESTED_READ = r"""
import io
from vexopdf import _core
from vexopdf._core import Dictionary, Name
pdf = _core.Pdf.new()
pages = [pdf.make_indirect(Dictionary(Type=Name.Page)) for _ in range(3)]
pdf.Root.Pages.Kids = pages
pdf.Root.Pages.Count = len(pages)
for i, page in enumerate(pages):
    page.Contents = _core.Stream(pdf, b"page %d" % i * 50)
out = io.BytesIO()
pdf._save(out, object_stream_mode=_core.ObjectStreamMode.disable, compress_streams=False)

state = {"streams": None, "inner": [], "kept": [], "nested": False}

class Nesting(io.BytesIO):
    def readinto(self, b):
        n = super().readinto(b)
        if state["streams"] and not state["nested"]:
            state["nested"] = True
            position = self.tell()
            state["inner"].append(state["streams"][2].read_raw_bytes())
            self.seek(position)
            if CASE == "release":
                b.release()
            elif CASE == "keep":
                state["kept"].append(b[:n])
        return n

doc = _core.Pdf._open(Nesting(out.getvalue()))
streams = [page.Contents for page in doc.pages]
state["streams"] = streams
outer = streams[0].read_raw_bytes()
print(outer == b"page 0" * 50, state["inner"] == [b"page 2" * 50])
print([s.read_raw_bytes() for s in streams] == [b"page %d" % i * 50 for i in range(3)])
"""


@pytest.mark.parametrize("case", ["plain", "release", "keep"])
def test_a_read_made_from_within_readinto_has_its_own_memory(run_python, case):
    result = run_python(NESTED_READ.replace("CASE", repr(case)))
    assert result.returncode == 0, result.stderr
    assert result.stdout == "True True\nTrue\n"
