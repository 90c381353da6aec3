"""Writing instructions back as content-stream bytes; tokens and token filters."""

import threading

import pytest

from vexopdf import PdfInlineImage, _core
from vexopdf._core import (
    ContentStreamInlineImage,
    ContentStreamInstruction,
    Name,
    Object,
    Operator,
    Stream,
    String,
    Token,
    TokenFilter,
    TokenType,
)

unparse = _core._unparse_content_stream

pytestmark = pytest.mark.usefixtures("explicit")


@pytest.mark.parametrize(
    "instructions, expected",
    [
        ([], b""),
        ([([], "q"), ([1, 0, 0, 1, 0, 0], "cm"), ([], "Q")], b"q\n1 0 0 1 0 0 cm\nQ"),
        ([([1, 2, 3], "m")], b"1 2 3 m"),
        ([([], b"BT"), ([], "BT")], b"BT\nBT"),
        ([([Name("/F1"), 12], "Tf")], b"/F1 12 Tf"),
        ([([], Operator("ET"))], b"ET"),
        ((([0.5], "w"),), b"0.5 w"),
    ],
)
def test_pairs_are_joined_by_line_feeds(instructions, expected):
    assert unparse(instructions) == expected


def test_any_iterable_is_accepted_and_its_lock_is_let_go(pdf):
    # Operands owned by a document: a generator may run code between items.
    array = pdf.make_indirect(_core.Array([1, 2]))
    pairs = [([array[0], array[1]], "m"), ([], "h")]
    assert unparse(x for x in pairs) == unparse(pairs) == b"1 2 m\nh"


@pytest.mark.parametrize("as_list", [True, False])
def test_document_lock_is_held_across_a_list_only(as_list):
    pdf = _core.Pdf.new()
    owned = pdf.make_indirect(_core.Dictionary())
    seen = []

    class Probe:
        # Runs while the next element is read: another thread tries the lock.
        def __len__(self):
            done = threading.Event()
            worker = threading.Thread(target=lambda: (repr(owned), done.set()), daemon=True)
            worker.start()
            seen.append(done.wait(0.3))
            self.worker = worker
            return 2

        def __getitem__(self, i):
            return ([], "h")[i]

    probe = Probe()
    pairs = [([owned], "m"), probe]
    out = unparse(pairs if as_list else iter(pairs))
    probe.worker.join(10)
    assert out.endswith(b" m\nh")
    assert seen == [not as_list]


def test_string_operands_use_pdf_string_syntax():
    out = unparse([([String("a(b"), String(b"\x00\xff")], "Tj")])
    assert out.endswith(b" Tj")
    assert out.startswith(b"(a\\(b)") and b"<00ff>" in out


def test_parsed_records_are_written_back(pdf):
    content = b"q 1 0 0 1 50 50 cm /F1 12 Tf BI /W 2 /H 1 /BPC 8 /CS /G ID \x00\x01 EI Q"
    records = Object._parse_stream_grouped(Stream(pdf, content), "")
    assert isinstance(records[3], ContentStreamInlineImage)
    out = unparse(records)
    lines = out.split(b"\n")
    assert lines[:3] == [b"q", b"1 0 0 1 50 50 cm", b"/F1 12 Tf"] and lines[-1] == b"Q"
    assert lines[3] == records[3].iimage.unparse()
    # The bytes written parse to the same instructions.
    again = Object._parse_stream_grouped(Stream(pdf, out), "")
    assert [str(r.operator) for r in again] == [str(r.operator) for r in records]
    assert unparse(x for x in records) == out


def test_inline_image_written_through_a_pair():
    image = PdfInlineImage(image_data=b"xy", image_object=[Name("/W"), 2])
    assert unparse([([image, 99], "INLINE IMAGE")]) == image.unparse()


@pytest.mark.parametrize(
    "instructions, error, message",
    [
        ([(1, 2, 3)], ValueError, "Wrong number of operands at content stream instruction 0; expected 2"),
        (
            [([], "q"), ([], "Q"), ([1],)],
            ValueError,
            "Wrong number of operands at content stream instruction 2; expected 2",
        ),
        (
            [ContentStreamInstruction([], Operator("q")), (1,)],
            ValueError,
            "Wrong number of operands at content stream instruction 0; expected 2",
        ),
        (
            [([], Name("/Q"))],
            TypeError,
            "At content stream instruction 0, the operator is not of type vexopdf.Operator, bytes or str",
        ),
        (
            [([], "q"), ([1], "INLINE IMAGE")],
            ValueError,
            "Expected PdfInlineImage as operand for instruction 1",
        ),
    ],
)
def test_bad_elements(instructions, error, message):
    with pytest.raises(error) as info:
        unparse(instructions)
    assert str(info.value) == message


def test_errors_from_elements_propagate():
    class NoLength:
        def __len__(self):
            raise KeyError("len")

    with pytest.raises(KeyError):
        unparse([NoLength()])
    with pytest.raises(Exception, match="don't know how to encode"):
        unparse([([object()], "m")])
    with pytest.raises(TypeError):
        unparse(42)

    class BadImage(PdfInlineImage):
        def unparse(self):
            return 5

    image = BadImage(image_data=b"", image_object=[])
    with pytest.raises(TypeError, match="^expected str or bytes$"):
        unparse([([image], "INLINE IMAGE")])


class TestToken:
    def test_properties_and_repr(self):
        t = Token(TokenType.integer, b"12")
        assert t.type_ is TokenType.integer
        assert t.value == "12" and t.raw_value == b"12" and t.error_msg == ""
        assert repr(t) == "vexopdf.Token({}, {})".format(TokenType.integer, b"12")

    @pytest.mark.parametrize(
        "a, b, equal",
        [
            ((TokenType.integer, b"12"), (TokenType.integer, b"12"), True),
            ((TokenType.bad, b"12"), (TokenType.bad, b"12"), False),
            ((TokenType.integer, b"12"), (TokenType.word, b"12"), False),
            ((TokenType.word, b"BT"), (TokenType.word, b"ET"), False),
        ],
    )
    def test_equality(self, a, b, equal):
        assert (Token(*a) == Token(*b)) is equal

    def test_compare_with_other_objects(self):
        t = Token(TokenType.integer, b"12")
        assert (t == 12) is False
        assert t != "12"

    def test_bad_utf8_value_raises_decoding_error(self):
        with pytest.raises(UnicodeDecodeError):
            Token(TokenType.word, b"\xff").value

    def test_arguments_are_checked(self):
        with pytest.raises(TypeError):
            Token(TokenType.word, "BT")
        with pytest.raises(TypeError):
            Token("word", b"BT")

    def test_token_type_values(self):
        names = [
            "bad", "array_close", "array_open", "brace_close", "brace_open", "dict_close",
            "dict_open", "integer", "name_", "real", "string", "null", "bool", "word", "eof",
            "space", "comment", "inline_image",
        ]
        assert [TokenType[n].value for n in names] == list(range(18))


class TestTokenFilter:
    def test_subclass_handle_token_is_called(self):
        class Upper(TokenFilter):
            def handle_token(self, token):
                return Token(token.type_, token.raw_value.upper())

        out = Upper().handle_token(Token(TokenType.word, b"bt"))
        assert out == Token(TokenType.word, b"BT")
        assert isinstance(Upper(), _core._QPDFTokenFilter)

    def test_missing_handle_token_is_an_error(self):
        class Empty(TokenFilter):
            pass

        with pytest.raises(Exception, match="handle_token"):
            Empty().handle_token(Token(TokenType.word, b"q"))

    @pytest.mark.parametrize(
        "handle_token, kind",
        [
            (lambda self, token: {}[token], KeyError),
            # Code outside Python: its exceptions carry no traceback.
            (staticmethod(int), TypeError),
        ],
    )
    def test_a_failing_filter_fails_the_save_and_never_aborts(self, handle_token, kind):
        import io

        from conftest import make_pdf, page_objects

        failing = type("Failing", (TokenFilter,), {"handle_token": handle_token})
        pdf = _core.Pdf._open(io.BytesIO(make_pdf(page_objects(1))))
        before = pdf.get_object(4, 0).read_raw_bytes()
        _core.Page(pdf.get_object(3, 0)).add_content_token_filter(failing())
        # qpdf would write the content unfiltered: the save reports the error.
        with pytest.raises(kind):
            pdf._save(io.BytesIO())
        # Where no caller waits for the error, it crosses qpdf, which reports it.
        pdf._decode_all_streams_and_discard()
        assert any(kind.__name__ in w for w in pdf.get_warnings())
        assert pdf.get_object(4, 0).read_raw_bytes() == before

    def test_a_linearized_save_raises_where_a_filters_runs_differ(self):
        # qpdf writes a linearized file in two passes, running each filter in
        # each, and lays out the last pass by what an earlier one wrote.
        import io

        from conftest import make_pdf, page_objects

        class Marking(TokenFilter):
            """Puts a comment before each Tj: the same one each run, or, if
            growing, a longer one each time."""

            def __init__(self, growing=False, fail_at=None):
                super().__init__()
                self.growing = growing
                self.fail_at = fail_at
                self.calls = 0
                self.marks = 0

            def handle_token(self, token):
                self.calls += 1
                if self.calls == self.fail_at:
                    raise LookupError("first run cut short")
                if token.type_ != TokenType.word or token.value != "Tj":
                    return token
                self.marks += 1
                mark = b"%" + b"x" * (self.marks if self.growing else 1) + b"\n"
                return [Token(TokenType.comment, mark), token]

        def reopened(out):
            again = _core.Pdf._open(io.BytesIO(out.getvalue()))
            return [page.Contents.read_bytes() for page in again.pages]

        pdf = _core.Pdf._open(io.BytesIO(make_pdf(page_objects(4))))
        plain = [page.Contents.read_bytes() for page in pdf.pages]
        _core.Page(pdf.pages[0]).add_content_token_filter(Marking(fail_at=3))
        with pytest.raises(LookupError, match="cut short"):
            pdf._save(io.BytesIO(), linearize=True)
        pdf.get_warnings()
        # A filter that writes the same each run saves; its run cut short in
        # the failed save is no run of this one.
        out = io.BytesIO()
        pdf._save(out, linearize=True)
        assert pdf.get_warnings() == []
        marked = reopened(out)
        assert marked[0] == plain[0].replace(b"Tj", b"%x\nTj")
        assert marked[1:] == plain[1:]

        _core.Page(pdf.pages[2]).add_content_token_filter(Marking(growing=True))
        with pytest.raises(_core.PdfError, match="linearized save"):
            pdf._save(io.BytesIO(), linearize=True)
        # A save in one pass runs each filter once, and holds together.
        out = io.BytesIO()
        pdf._save(out)
        assert len(reopened(out)) == 4
