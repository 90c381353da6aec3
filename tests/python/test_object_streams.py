"""Stream data and buffers, content-stream parsers, helpers, parsing and
serialisation of objects."""

import io
import json
import zlib

import pytest

from conftest import assert_waits_for_lock, make_pdf, page_objects, stream_object
from vexopdf import _core
from vexopdf._core import (
    Array,
    Buffer,
    Dictionary,
    Name,
    Object,
    ObjectHelper,
    Operator,
    Page,
    Stream,
    StreamDecodeLevel,
    StreamParser,
)


pytestmark = pytest.mark.usefixtures("explicit")


def open_objects(objects):
    return _core.Pdf._open(io.BytesIO(make_pdf(objects)), inherit_page_attributes=False)


class TestStreamData:
    def test_unfiltered_stream_reads_the_same_every_way(self, pdf):
        s = Stream(pdf, b"abc")
        assert s.read_bytes() == s.read_raw_bytes() == b"abc"
        assert bytes(s.get_stream_buffer()) == bytes(s.get_raw_stream_buffer()) == b"abc"

    def test_decoded_and_raw_data_of_a_filtered_file_stream(self):
        packed = zlib.compress(b"hello world")
        pdf = open_objects(
            {
                1: b"<< /Type /Catalog /Pages 2 0 R >>",
                2: b"<< /Type /Pages /Kids [] /Count 0 >>",
                3: stream_object(packed, b"/Filter /FlateDecode "),
            }
        )
        s = pdf.get_object(3, 0)
        assert s.read_bytes() == b"hello world"
        assert s.read_bytes(decode_level=StreamDecodeLevel.generalized) == b"hello world"
        assert bytes(s.get_stream_buffer()) == b"hello world"
        assert s.read_raw_bytes() == packed
        assert bytes(s.get_raw_stream_buffer()) == packed

    @pytest.mark.parametrize("in_file", [False, True])
    def test_decoding_failure_is_a_data_decoding_error(self, pdf, in_file):
        bad = b"this is not deflated"
        if in_file:
            pdf = open_objects(
                {
                    1: b"<< /Type /Catalog /Pages 2 0 R >>",
                    2: b"<< /Type /Pages /Kids [] /Count 0 >>",
                    3: stream_object(bad, b"/Filter /FlateDecode "),
                }
            )
            s = pdf.get_object(3, 0)
        else:
            s = Stream(pdf, bad, Filter=Name.FlateDecode)
        for read in (s.read_bytes, s.get_stream_buffer):
            with pytest.raises(_core.DataDecodingError):
                read()
        assert s.read_raw_bytes() == bad

    def test_reading_a_non_stream_is_qpdfs_error(self):
        with pytest.raises(_core.PdfError):
            Dictionary(A=1).read_bytes()
        with pytest.raises(_core.PdfError):
            Dictionary(A=1).read_raw_bytes()

    def test_write_replaces_data_filter_and_parameters(self, pdf):
        s = Stream(pdf, b"old")
        packed = zlib.compress(b"new data")
        s._write(packed, Name.FlateDecode, None)
        assert s.read_raw_bytes() == packed
        assert s.read_bytes() == b"new data"
        assert s.Filter == Name.FlateDecode
        assert s.stream_dict.Length == len(packed)

    def test_write_takes_a_bytes_subclass_and_refuses_other_data(self, pdf):
        class Raw(bytes):
            pass

        s = Stream(pdf, b"old")
        s._write(Raw(b"sub"), None, None)
        assert s.read_raw_bytes() == b"sub"
        for data in ("text", bytearray(b"x"), memoryview(b"x")):
            with pytest.raises(TypeError, match="incompatible function arguments"):
                s._write(data, None, None)
        assert s.read_raw_bytes() == b"sub"

    @pytest.mark.parametrize("field", ["filter", "decode_parms"])
    def test_write_with_an_unconvertible_value_leaves_the_stream(self, pdf, field):
        s = Stream(pdf, b"old")
        args = {"data": b"new", "filter": None, "decode_parms": None, field: object()}
        with pytest.raises(RuntimeError, match="don't know how to encode"):
            s._write(**args)
        assert s.read_raw_bytes() == b"old"

    def test_filter_error_is_raised_before_decode_parms_error(self, pdf):
        s = Stream(pdf, b"old")
        with pytest.raises(ValueError):
            s._write(b"new", float("nan"), object())
        assert s.read_raw_bytes() == b"old"

    def test_inline_image_raw_bytes(self):
        got = []

        class Collect(StreamParser):
            def handle_object(self, obj, offset, length):
                got.append(obj)

            def handle_eof(self):
                pass

        pdf = _core.Pdf.new()
        content = Stream(pdf, b"BI /W 1 /H 1 /BPC 8 /CS /G ID \x7f EI")
        Object._parse_stream(content, Collect())
        images = [o for o in got if o._type_code == _core.ObjectType.inlineimage]
        assert len(images) == 1
        assert images[0]._inline_image_raw_bytes().startswith(b"\x7f")

    def test_is_rectangle(self):
        assert Array([0, 0, 10, 20]).is_rectangle
        assert not Array([0, 0, 10]).is_rectangle
        assert not Dictionary(A=1).is_rectangle
        with pytest.raises(AttributeError):
            Array([0, 0, 1, 1]).is_rectangle = False


class TestBuffer:
    def test_memoryview_is_flat_read_only_bytes(self, pdf):
        buf = Stream(pdf, b"abcd").get_stream_buffer()
        assert isinstance(buf, Buffer)
        view = memoryview(buf)
        assert (view.readonly, view.ndim, view.format, view.shape, view.strides) == (
            True,
            1,
            "B",
            (4,),
            (1,),
        )
        assert view.nbytes == len(buf) == 4
        assert bytes(view) == bytes(buf) == b"abcd"
        with pytest.raises(TypeError):
            view[0] = 0

    def test_buffer_keeps_its_bytes_after_the_stream_changes(self, pdf):
        s = Stream(pdf, b"first data")
        buf = s.get_stream_buffer()
        raw = s.get_raw_stream_buffer()
        view = memoryview(buf)
        s._write(b"second", None, None)
        del s
        assert bytes(view) == b"first data"
        assert bytes(raw) == b"first data"
        assert bytes(buf) == b"first data"

    def test_empty_stream_gives_an_empty_buffer(self, pdf):
        buf = Stream(pdf, b"").get_stream_buffer()
        assert len(buf) == 0
        assert bytes(buf) == b""
        assert memoryview(buf).nbytes == 0

    def test_no_constructor(self):
        with pytest.raises(TypeError):
            Buffer()


class Recorder(StreamParser):
    def __init__(self):
        super().__init__()
        self.seen = []

    def handle_object(self, obj, offset, length):
        self.seen.append((obj, offset, length))

    def handle_eof(self):
        self.seen.append("eof")


def parse_stream(pdf, data, parser):
    Object._parse_stream(Stream(pdf, data), parser)


def parse_stream_array(pdf, data, parser):
    Object._parse_stream(Array([Stream(pdf, b""), Stream(pdf, data)]), parser)


def parse_page(pdf, data, parser):
    objects = page_objects(1)
    objects[4] = stream_object(data)
    document = _core.Pdf._open(io.BytesIO(make_pdf(objects)))
    Page(document.get_object(3, 0)).parse_contents(parser)


class TestStreamParser:
    def test_callbacks_receive_objects_offsets_and_the_end(self, pdf):
        content = Stream(pdf, b"q 2 0 0 2 0 0 cm Q")
        parser = Recorder()
        Object._parse_stream(content, parser)
        assert parser.seen[-1] == "eof"
        objects = parser.seen[:-1]
        assert [str(o[0]) if o[0]._type_code == _core.ObjectType.operator else int(o[0])
                for o in objects] == ["q", 2, 0, 0, 2, 0, 0, "cm", "Q"]
        assert [(off, n) for _, off, n in objects][:2] == [(0, 1), (2, 1)]
        assert objects[7][1:] == (14, 2)

    def test_an_array_of_streams_is_parsed_as_one(self, pdf):
        parser = Recorder()
        Object._parse_stream(Array([Stream(pdf, b"q"), Stream(pdf, b"Q")]), parser)
        assert [str(o) for o, *_ in parser.seen[:-1]] == ["q", "Q"]

    def test_super_handle_object_does_not_reach_the_override_again(self, pdf):
        calls = []

        class Chained(StreamParser):
            def handle_object(self, obj, offset, length):
                calls.append(offset)
                super().handle_object(obj, offset, length)

            def handle_eof(self):
                pass

        # The base handling is qpdf's, which wants an override of its own.
        with pytest.raises(RuntimeError, match="override one of the handleObject"):
            Object._parse_stream(Stream(pdf, b"q Q"), Chained())
        assert calls == [0]

    @pytest.mark.parametrize("parse", [parse_stream, parse_stream_array, parse_page])
    def test_only_handle_eof_gets_qpdfs_base_handling(self, pdf, parse):
        # qpdf's base handling of an object is an error of its own: it must
        # reach Python as an exception, and the end is never signalled.
        ends = []

        class EndOnly(StreamParser):
            def handle_eof(self):
                ends.append(1)

        with pytest.raises(_core.QpdfRuntimeError, match="override one of the handleObject"):
            parse(pdf, b"q 1 0 0 1 0 0 cm BI /W 1 ID x EI Q", EndOnly())
        assert ends == []
        parse(pdf, b" % nothing but a comment", EndOnly())
        assert ends == [1]

    def test_a_parser_without_overrides_fails_at_the_first_callback(self, pdf):
        class Bare(StreamParser):
            pass

        with pytest.raises(_core.QpdfRuntimeError, match="override one of the handleObject"):
            Object._parse_stream(Stream(pdf, b"q"), Bare())
        with pytest.raises(RuntimeError, match="pure virtual"):
            Object._parse_stream(Stream(pdf, b""), Bare())

    def test_super_handle_eof_reaches_the_missing_base(self, pdf):
        ends = []

        class Chained(StreamParser):
            def handle_object(self, obj, offset, length):
                pass

            def handle_eof(self):
                ends.append(1)
                super().handle_eof()

        with pytest.raises(RuntimeError, match="pure virtual"):
            Object._parse_stream(Stream(pdf, b"q"), Chained())
        assert ends == [1]

    def test_errors_of_overrides_pass_unchanged(self, pdf):
        class Fails(StreamParser):
            def handle_object(self, obj, offset, length):
                raise ZeroDivisionError("mine")

            def handle_eof(self):
                pass

        class FailsAtEnd(Recorder):
            def handle_eof(self):
                raise KeyError("end")

        with pytest.raises(ZeroDivisionError, match="mine"):
            Object._parse_stream(Stream(pdf, b"q Q"), Fails())
        with pytest.raises(KeyError, match="end"):
            Object._parse_stream(Stream(pdf, b"q Q"), FailsAtEnd())

    def test_missing_handle_eof_fails_at_the_end(self, pdf):
        seen = []

        class NoEnd(StreamParser):
            def handle_object(self, obj, offset, length):
                seen.append(obj)

        with pytest.raises(RuntimeError):
            Object._parse_stream(Stream(pdf, b"q Q"), NoEnd())
        assert len(seen) == 2

    def test_feeding_a_parser_by_hand(self):
        parser = Recorder()
        parser.handle_object(Name.A, 3, 2)
        parser.handle_eof()
        assert parser.seen == [(Name.A, 3, 2), "eof"]
        with pytest.raises(TypeError):
            StreamParser.handle_object(parser, Name.A, -1, 0)
        with pytest.raises(TypeError):
            StreamParser.handle_object(parser, "not an object", 0, 0)

    def test_parse_stream_arguments_are_positional(self, pdf):
        with pytest.raises(TypeError):
            Object._parse_stream(stream=Stream(pdf, b"q"), parser=Recorder())


CONTENT_PARSES = {
    "_parse_stream": lambda contents: Object._parse_stream(contents, Recorder()),
    "_parse_stream_grouped": lambda contents: Object._parse_stream_grouped(contents, ""),
    "_parse_page_contents_grouped": lambda contents: Object._parse_page_contents_grouped(
        Dictionary({"/Contents": contents}), ""),
}


@pytest.mark.parametrize("parse", list(CONTENT_PARSES))
@pytest.mark.parametrize("locked", [0, 1])
def test_parses_wait_for_the_documents_of_streams_in_a_direct_array(parse, locked):
    # The array belongs to no document, but qpdf reads the streams in it.
    docs = [_core.Pdf.new(), _core.Pdf.new()]
    contents = Array([docs[0].make_indirect(Stream(docs[0], b"1 0 0 1 0 0")),
                      docs[1].make_indirect(Stream(docs[1], b"cm"))])
    assert_waits_for_lock(docs[locked], lambda: CONTENT_PARSES[parse](contents))


class TestObjectHelper:
    def test_equality_by_content(self):
        helper = _core._test.object_helper
        first, second = helper(Dictionary(A=1)), helper(Dictionary(A=1))
        assert isinstance(first, ObjectHelper)
        assert first == second
        assert first != helper(Dictionary(A=2))
        assert first.obj == Dictionary(A=1)
        assert first.obj is not first.obj

    def test_comparison_with_a_non_helper_falls_back(self):
        helper = _core._test.object_helper(Dictionary(A=1))
        assert ObjectHelper.__eq__(helper, Dictionary(A=1)) is NotImplemented
        assert helper != Dictionary(A=1)
        assert helper == helper

    def test_obj_is_read_only(self):
        helper = _core._test.object_helper(Dictionary(A=1))
        with pytest.raises(AttributeError):
            helper.obj = Dictionary()


class TestEncodingFunctions:
    def test_encode(self):
        assert _core._encode(None) is None
        five = _core._encode(5)
        assert isinstance(five, Object) and int(five) == 5
        assert isinstance(_core._encode([1, 2]), Object)
        assert _core._encode([1, 2])._type_code == _core.ObjectType.array
        _core._set_explicit_conversion_mode(False)
        assert _core._encode(5) == 5 and type(_core._encode(5)) is int

    def test_encode_error(self):
        with pytest.raises(RuntimeError, match="don't know how to encode"):
            _core._encode(object())

    @pytest.mark.parametrize(
        "value, text",
        [(5, b"5"), (Name.Type, b"/Type"), ([1, Name.A], b"[ 1 /A ]"), (True, b"true")],
    )
    def test_unparse(self, value, text):
        assert _core.unparse(value) == text

    def test_unparse_refuses_none_and_unencodable_values(self):
        with pytest.raises(TypeError, match="incompatible"):
            _core.unparse(None)
        with pytest.raises(RuntimeError, match="don't know how to encode"):
            _core.unparse(object())


class TestParseAndSerialise:
    def test_parse_follows_the_conversion_mode(self):
        parsed = Object.parse(b"42")
        assert isinstance(parsed, Object) and int(parsed) == 42
        assert Object.parse(b"null") is None
        d = Object.parse(b"<< /A [ 1 2 ] >>", description="mine")
        assert d.A == Array([1, 2])
        assert not d.is_indirect
        _core._set_explicit_conversion_mode(False)
        assert Object.parse(b"42") == 42 and type(Object.parse(b"42")) is int

    def test_parse_errors_and_argument_types(self):
        with pytest.raises(_core.PdfError, match="mine"):
            Object.parse(b"<< /A", "mine")
        with pytest.raises(UnicodeEncodeError):
            Object.parse(b"42", "\udcff")
        for args in [("42",), (b"42", b"desc"), (bytearray(b"42"),)]:
            with pytest.raises(TypeError, match="incompatible"):
                Object.parse(*args)

    def test_unparse_writes_references_unless_resolved(self):
        pdf = open_objects(
            {
                1: b"<< /Type /Catalog /Pages 2 0 R >>",
                2: b"<< /Type /Pages /Kids [] /Count 0 >>",
            }
        )
        root = pdf.get_object(1, 0)
        assert root.unparse() == b"1 0 R"
        assert Dictionary(P=pdf.get_object(2, 0)).unparse() == b"<< /P 2 0 R >>"
        # Only the object itself is resolved; what it refers to stays a reference.
        assert root.unparse(resolved=True) == b"<< /Pages 2 0 R /Type /Catalog >>"
        with pytest.raises(TypeError, match="incompatible"):
            root.unparse(resolved=1)

    def test_to_json(self):
        pdf = open_objects(
            {
                1: b"<< /Type /Catalog /Pages 2 0 R >>",
                2: b"<< /Type /Pages /Kids [] /Count 0 >>",
            }
        )
        root = pdf.get_object(1, 0)
        assert json.loads(root.to_json()) == "1 0 R"
        assert json.loads(Dictionary(P=root).to_json()) == {"/P": "1 0 R"}
        deref = json.loads(root.to_json(dereference=True))
        assert deref == {"/Pages": "2 0 R", "/Type": "/Catalog"}
        assert json.loads(Dictionary(S=_core.String("x")).to_json(schema_version=1)) == {
            "/S": "x"
        }
        assert json.loads(Dictionary(S=_core.String("x")).to_json()) == {"/S": "u:x"}
        with pytest.raises(TypeError, match="incompatible"):
            root.to_json(dereference=0)

    def test_unique_resource_name(self):
        resources = Dictionary(XObject=Dictionary(Im0=1, Im1=2), Font=Dictionary(F3=1))
        name, suffix = resources._get_unique_resource_name("/Im")
        assert name == "/Im2" and suffix == 2
        name, suffix = resources._get_unique_resource_name("/Im", min_suffix=5)
        assert (name, suffix) == ("/Im5", 5)
        assert resources._get_unique_resource_name() == ("0", 0)

    def test_resource_names(self):
        resources = Dictionary(XObject=Dictionary(Im0=1), Font=Dictionary(F1=1, F2=2))
        assert resources._get_resource_names() == {"/Im0", "/F1", "/F2"}
        assert Dictionary()._get_resource_names() == set()


class TestMethodTable:
    def test_static_members_need_no_instance(self, pdf):
        assert int(Object.parse(b"7")) == 7
        assert Object._parse_stream_grouped(Stream(pdf, b"q"), "")[0].operator == Operator("q")
        with pytest.raises(TypeError):
            Dictionary(A=1).parse()

    def test_defaults_and_keywords(self, pdf):
        s = Stream(pdf, b"abc")
        assert s.read_bytes() == s.read_bytes(StreamDecodeLevel.generalized)
        assert bytes(s.get_stream_buffer(decode_level=StreamDecodeLevel.all)) == b"abc"
        assert s._write(data=b"x", filter=None, decode_parms=None) is None
        with pytest.raises(TypeError):
            s.read_raw_bytes(StreamDecodeLevel.none)
