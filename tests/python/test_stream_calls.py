"""The Python calls that a stream sees from the stream source and the stream
sink: which methods, in which order, with which arguments, and how often the
methods are looked up."""

import collections
import io
import os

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
