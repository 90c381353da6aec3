"""Values that the bound calls must let through to their bodies: None, dicts,
objects of another document and values the encoder cannot convert; and the
error each body then gives."""

import io
import types

import pytest

from conftest import make_pdf, stream_object
from vexopdf import _core
from vexopdf._core import (
    Array,
    Boolean,
    Dictionary,
    Integer,
    Name,
    NamePath,
    Operator,
    Real,
    Stream,
    String,
)

FACTORIES = [Name, Operator, String, Array, Dictionary, Stream, Integer, Boolean, Real]

# Values that are no Object: none of them is an instance of any factory class.
NOT_OBJECTS = [
    None,
    {},
    {"/Type": Name.Page},
    types.MappingProxyType({"/A": 1}),
    {1, 2},
    5,
    "/Name",
    b"bytes",
    object(),
]


@pytest.mark.parametrize("cls", FACTORIES, ids=lambda c: c.__name__)
@pytest.mark.parametrize("value", NOT_OBJECTS, ids=repr)
def test_a_value_that_is_no_object_is_no_instance(cls, value):
    assert isinstance(value, cls) is False


@pytest.mark.parametrize("cls", FACTORIES, ids=lambda c: c.__name__)
def test_objects_of_another_document_are_instances_by_type(cls):
    other = _core.Pdf.new()
    values = {
        Dictionary: other.make_indirect(Dictionary(A=1)),
        Array: other.make_indirect(Array([1])),
        Stream: Stream(other, b"data"),
    }
    for kind, value in values.items():
        assert isinstance(value, cls) is (kind is cls)


def test_subclass_of_a_factory_class_answers_none_too():
    class MyName(Name):
        pass

    assert isinstance(None, MyName) is False
    assert isinstance(Name.Foo, MyName) is True


UNENCODABLE = [
    (types.MappingProxyType({"/A": 1}), RuntimeError, "bad cast"),
    ({1, 2}, _core.QpdfRuntimeError, "don't know how to encode value"),
    (float("nan"), ValueError, "NaN or Infinity"),
]


@pytest.fixture(name="items")
def items_fixture(explicit):
    return _core._ObjectList([Name.A])


class TestObjectListValues:
    def test_none_is_stored_as_null_by_every_store(self, items):
        items.append(None)
        items.insert(0, None)
        items[1] = None
        assert [x for x in items] == [None, None, None]
        assert all(isinstance(x, type(None)) for x in items)

    def test_none_is_found_as_null(self, items):
        assert (None in items) is False
        assert items.count(None) == 0
        with pytest.raises(ValueError, match=r"_ObjectList.remove\(x\): x not in list"):
            items.remove(None)
        items.extend([None, Name.B, None])
        assert None in items
        assert items.count(None) == 2
        items.remove(None)
        assert list(items) == [Name.A, Name.B, None]

    def test_dict_values_become_dictionaries(self, items):
        items.append({"/Type": Name.Page})
        items.insert(0, {})
        items[1] = {"/A": 1}
        assert items[0] == Dictionary()
        assert items[1] == Dictionary(A=1)
        assert items[2] == Dictionary(Type=Name.Page)
        assert {"/A": 1} in items
        assert items.count({"/A": 1}) == 1

    def test_object_of_another_document_is_stored_as_it_is(self, items):
        other = _core.Pdf.new()
        foreign = other.make_indirect(Dictionary(A=1))
        items.append(foreign)
        assert items[1].is_same_object_as(foreign)
        assert foreign in items

    @pytest.mark.parametrize("value,error,text", UNENCODABLE)
    def test_unencodable_value_raises_and_changes_nothing(self, items, value, error, text):
        for store in (items.append, lambda v: items.insert(0, v), lambda v: items.__setitem__(0, v)):
            with pytest.raises(error, match=text):
                store(value)
        assert list(items) == [Name.A]
        assert (value in items) is False
        assert items.count(value) == 0


@pytest.fixture(name="mapping")
def mapping_fixture(explicit):
    return _core._ObjectMapping()


class TestObjectMappingValues:
    def test_setitem_none_stores_null(self, mapping):
        mapping["/X"] = None
        mapping[Name.Y] = None
        assert "/X" in mapping and "/Y" in mapping
        assert mapping["/X"] is None
        assert mapping.get("/Y", 5) is None

    def test_setitem_dict_stores_a_dictionary(self, mapping):
        mapping["/D"] = {"/A": 1}
        assert mapping["/D"] == Dictionary(A=1)

    @pytest.mark.parametrize("value,error,text", UNENCODABLE)
    def test_setitem_unencodable_leaves_the_mapping_unchanged(self, mapping, value, error, text):
        with pytest.raises(error, match=text):
            mapping["/X"] = value
        assert len(mapping) == 0

    def test_none_as_a_key(self, mapping):
        assert (None in mapping) is False
        message = "_ObjectMapping keys must be str or vexopdf.Name"
        for call in (
            lambda: mapping[None],
            lambda: mapping.__setitem__(None, 1),
            lambda: mapping.__delitem__(None),
            lambda: mapping.get(None),
        ):
            with pytest.raises(TypeError, match=message):
                call()

    def test_built_from_a_dict_of_any_encodable_values(self):
        other = _core.Pdf.new()
        foreign = other.make_indirect(Dictionary(A=1))
        m = _core._ObjectMapping(
            {"/I": 1, "/N": None, "/D": {"/A": 2}, "/L": [1, 2], "/O": Name.X, "/F": foreign}
        )
        assert list(m) == ["/D", "/F", "/I", "/L", "/N", "/O"]
        assert m["/N"] is None
        assert m["/I"] == 1
        assert m["/D"] == Dictionary(A=2)
        assert m["/L"] == Array([1, 2])
        assert m["/F"].is_same_object_as(foreign)

    def test_built_from_the_empty_dict_and_a_copy(self):
        assert len(_core._ObjectMapping({})) == 0
        m = _core._ObjectMapping({"/A": 1})
        copy = _core._ObjectMapping(m)
        copy["/B"] = 2
        assert list(m) == ["/A"] and list(copy) == ["/A", "/B"]

    def test_built_from_a_dict_with_a_key_that_is_no_str(self):
        with pytest.raises(RuntimeError, match="^bad cast$"):
            _core._ObjectMapping({1: 1})
        with pytest.raises(RuntimeError, match="^bad cast$"):
            _core._ObjectMapping({b"/A": 1})

    @pytest.mark.parametrize("value,error,text", UNENCODABLE)
    def test_built_from_a_dict_with_an_unencodable_value(self, value, error, text):
        with pytest.raises(error, match=text):
            _core._ObjectMapping({"/A": 1, "/B": value})


class TestArrayFactoryCastErrors:
    MESSAGE = "Array must be constructed from an iterable of objects"

    @pytest.mark.parametrize(
        "items",
        [
            [types.MappingProxyType({})],
            [1, [2, types.MappingProxyType({"/A": 1})]],
            [{"\ud800": 1}],  # a key that has no UTF-8 form
        ],
        ids=["mapping proxy", "nested mapping proxy", "surrogate key"],
    )
    def test_a_failed_cast_of_an_item_is_the_factory_type_error(self, items):
        with pytest.raises(TypeError, match=self.MESSAGE):
            Array(items)

    @pytest.mark.parametrize(
        "items,error,text",
        [
            ([float("nan")], ValueError, "NaN or Infinity"),
            ([2**63], OverflowError, "64-bit PDF integer"),
            ([{1: 2}], TypeError, "expected str or bytes"),
            ([{1, 2}], _core.QpdfRuntimeError, "don't know how to encode value"),
        ],
    )
    def test_other_encoding_errors_pass_on(self, items, error, text):
        with pytest.raises(error, match=text):
            Array(items)

    def test_a_runtime_error_of_the_iterable_itself_passes_on(self):
        def items():
            yield 1
            raise RuntimeError("bad cast")

        with pytest.raises(RuntimeError, match="bad cast") as info:
            Array(items())
        assert type(info.value) is RuntimeError


class TestObjectKeysThatAreNone:
    def test_subscript_and_delete_reach_the_key_check(self):
        d = Dictionary(A=1)
        for call in (lambda: d[None], lambda: d.__delitem__(None)):
            with pytest.raises(TypeError, match="^Key must be str or bytes$"):
                call()
        assert (None in d) is False


class TestModuleFunctionsGivenNone:
    @pytest.mark.parametrize("make", [_core._new_string, _core._new_operator])
    def test_str_or_bytes_constructors_name_their_error(self, make):
        with pytest.raises(TypeError, match="^expected str or bytes$"):
            make(None)

    def test_make_indirect_of_none_makes_an_indirect_null(self, pdf, explicit):
        before = len(pdf.objects)
        assert pdf.make_indirect(None) is None
        assert len(pdf.objects) == before + 1


class TestNamePathGivenNone:
    def test_none_gets_each_operations_own_answer(self):
        assert isinstance(None, NamePath) is False
        assert (NamePath.A == None) is False  # noqa: E711
        assert (NamePath.A != None) is True  # noqa: E711
        with pytest.raises(TypeError, match="^NamePath key must be str, int, or Name$"):
            NamePath[None]
        with pytest.raises(TypeError, match="^NamePath argument must be str, int, or Name$"):
            NamePath.A(None)


class TestUnparsePairOperator:
    @pytest.mark.parametrize("op", [5, None, Name.q, {"/A": 1}])
    def test_an_operator_that_encodes_to_another_type_is_refused(self, op):
        with pytest.raises(TypeError, match="At content stream instruction 0, the operator is not"):
            _core._unparse_content_stream([([], op)])

    def test_an_operator_that_cannot_be_encoded_raises_the_encoders_error(self):
        with pytest.raises(_core.QpdfRuntimeError, match="don't know how to encode"):
            _core._unparse_content_stream([([], {1, 2})])


# Data each decoder refuses, with the decoder's own message.
BROKEN_DATA = [
    ("/FlateDecode", b"this is not deflated", "stream inflate: inflate: data: incorrect header check"),
    ("/LZWDecode", b"\xff\xff\xff\xff\xff\xff", "Pl_LZWDecoder::handleCode: table overflow"),
    ("/ASCII85Decode", b"abc{{{~>", "character out of range during base 85 decode"),
    ("/ASCIIHexDecode", b"zzzz>", "character out of range during base Hex decode: Z"),
    ("/DCTDecode", b"not a jpeg", "Not a JPEG file: starts with 0x6e 0x6f"),
]


@pytest.mark.parametrize("filter_name,data,message", BROKEN_DATA, ids=[b[0] for b in BROKEN_DATA])
def test_a_decoder_failure_is_a_data_decoding_error_in_memory_and_in_file(
    filter_name, data, message, explicit
):
    pdf = _core.Pdf.new()
    in_memory = Stream(pdf, data)
    in_memory.Filter = Name(filter_name)
    extra = b"/Filter " + filter_name.encode() + b" "
    opened = _core.Pdf._open(
        io.BytesIO(
            make_pdf(
                {
                    1: b"<< /Type /Catalog /Pages 2 0 R >>",
                    2: b"<< /Type /Pages /Kids [] /Count 0 >>",
                    3: stream_object(data, extra),
                }
            )
        )
    )
    from_file = opened.get_object(3, 0)
    level = _core.StreamDecodeLevel.all
    for stream in (in_memory, from_file):
        for read in (stream.read_bytes, stream.get_stream_buffer):
            with pytest.raises(_core.DataDecodingError) as info:
                read(level)
            # In memory the decoder's message as it stands; from the file
            # the same after the object and offset.
            if stream is in_memory:
                assert str(info.value) == message
            else:
                assert str(info.value).endswith(": " + message)
        assert stream.read_raw_bytes() == data
