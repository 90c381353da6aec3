"""The Object class core: type, identity, ownership, hashing, equality,
length, truth, formatting, copying and the scalar constructors."""

import copy
import gc
from decimal import Decimal

import pytest

from vexopdf import _core

_roots = {}


def root(pdf):
    """An indirect dictionary of pdf, the same PDF object on every call and a
    new Python object each time (the document class has no catalog accessor
    yet, so the object is made through one of the document's streams)."""
    entry = _roots.get(id(pdf))
    if entry is None or entry[0] is not pdf:
        anchor = _core._new_stream(pdf, b"")
        previous = _core._set_explicit_conversion_mode(True)
        try:
            catalog = _core._new_dictionary({"/Type": _core._new_name("/Catalog")})
        finally:
            _core._set_explicit_conversion_mode(previous)
        entry = (pdf, catalog.with_same_owner_as(anchor))
        _roots[id(pdf)] = entry
    return entry[1].with_same_owner_as(entry[1])


STREAM_LEN = (
    "length not defined for object - use len(obj.keys()) for number of dictionary keys, or "
    "len(bytes(obj)) for length of stream data"
)


# Objects come back as objects, so scalars can be inspected.
pytestmark = pytest.mark.usefixtures("explicit")


def test_object_type_members():
    names = [m.name for m in _core.ObjectType]
    assert names == [
        "uninitialized", "reserved", "null", "boolean", "integer", "real", "string",
        "name_", "array", "dictionary", "stream", "operator", "inlineimage",
    ]
    assert [m.value for m in _core.ObjectType] == list(range(13))
    assert _core.ObjectType.name_.value == 7
    assert _core.ObjectType.name_ != 7


@pytest.mark.parametrize(
    "make, code, name",
    [
        (lambda: _core._new_boolean(False), "boolean", "boolean"),
        (lambda: _core._new_integer(-3), "integer", "integer"),
        (lambda: _core._new_real("1.5"), "real", "real"),
        (lambda: _core._new_string("s"), "string", "string"),
        (lambda: _core._new_name("/N"), "name_", "name"),
        (lambda: _core._new_array([]), "array", "array"),
        (lambda: _core._new_dictionary({}), "dictionary", "dictionary"),
        (lambda: _core._new_operator("Tj"), "operator", "operator"),
    ],
)
def test_type_queries(make, code, name):
    obj = make()
    assert obj._type_code is getattr(_core.ObjectType, code)
    assert obj._type_code_int == getattr(_core.ObjectType, code).value
    assert obj._type_name == name
    assert obj.is_indirect is False


class TestHash:
    def test_indirect_is_refused_before_mutable(self, pdf):
        with pytest.raises(TypeError, match="^Can't hash indirect object$"):
            hash(root(pdf))

    @pytest.mark.parametrize("make", [lambda: _core._new_array([]), lambda: _core._new_dictionary({})])
    def test_containers_are_unhashable(self, make):
        with pytest.raises(TypeError, match="^Can't hash mutable object$"):
            hash(make())

    def test_stream_is_unhashable_even_though_indirect_first(self, pdf):
        with pytest.raises(TypeError, match="^Can't hash indirect object$"):
            hash(_core._new_stream(pdf, b""))

    @pytest.mark.parametrize(
        "obj, value",
        [
            (lambda: _core._new_integer(1), 1),
            (lambda: _core._new_real("1.0"), 1),
            (lambda: _core._new_boolean(True), True),
            (lambda: _core._new_real("0.25"), Decimal("0.25")),
            (lambda: _core._new_string("abc"), "abc"),
            (lambda: _core._new_name("/Type"), "/Type"),
            (lambda: _core._new_operator("Tj"), b"Tj"),
        ],
    )
    def test_hash_matches_equal_python_value(self, obj, value):
        assert hash(obj()) == hash(value)

    def test_string_with_invalid_utf8(self):
        # A UTF-8 marker followed by bytes that are not UTF-8.
        s = _core._new_string(b"\xef\xbb\xbf\xff")
        with pytest.raises(RuntimeError, match=r"^nanobind::str\(\): conversion error!$"):
            hash(s)


class TestEquality:
    def test_numbers_compare_by_value_across_types(self):
        values = [
            _core._new_integer(1),
            _core._new_real("1.0"),
            _core._new_real("1.00"),
            _core._new_boolean(True),
        ]
        for a in values:
            for b in values:
                assert a == b
        assert _core._new_integer(0) == _core._new_boolean(False)
        assert _core._new_integer(3) == 3.0
        assert _core._new_real("1.5") == Decimal("1.50")

    def test_text_overload(self):
        s = _core._new_string("abc")
        assert s == "abc"
        assert s != b"abc"  # the bytes overload is always false
        n = _core._new_name("/Type")
        assert n == "/Type"
        assert n != "Type"
        assert n != _core._new_string("/Type")
        assert _core._new_integer(1) != _core._new_string("1")
        assert _core._new_integer(1) != "1"

    def test_none_and_unencodable_values_fall_back(self):
        obj = _core._new_integer(1)
        assert (obj == None) is False  # noqa: E711
        assert (obj == object()) is False
        assert (obj == {1}) is False

    def test_containers(self):
        assert _core._new_dictionary({"/A": 1, "/B": [2]}) == {"/B": [2], "/A": 1}
        assert _core._new_array([1, 2]) != [1, 2, 3]
        assert _core._new_array([1]) != {"/A": 1}

    def test_streams(self, pdf):
        a = _core._new_stream(pdf, b"data")
        b = _core._new_stream(pdf, b"data")
        assert a == b
        assert a != _core._new_stream(pdf, b"date")


class TestLengthAndTruth:
    def test_len(self, pdf):
        assert len(_core._new_array([1, 2, 3])) == 3
        assert len(_core._new_dictionary({"/A": 1, "/B": 2})) == 2
        with pytest.raises(TypeError) as info:
            len(_core._new_stream(pdf, b"x"))
        assert str(info.value) == STREAM_LEN
        with pytest.raises(TypeError) as info:
            len(_core._new_integer(1))
        assert str(info.value) == "length not defined for object"

    @pytest.mark.parametrize(
        "make, truth",
        [
            (lambda: _core._new_boolean(False), False),
            (lambda: _core._new_boolean(True), True),
            (lambda: _core._new_integer(0), False),
            (lambda: _core._new_integer(-1), True),
            (lambda: _core._new_real("0.000"), False),
            (lambda: _core._new_real("abc"), False),
            (lambda: _core._new_real(" +2.5 "), True),
            (lambda: _core._new_real("1e400"), False),
            (lambda: _core._new_string(b""), False),
            (lambda: _core._new_string(b"\0"), True),
            (lambda: _core._new_name("/"), False),
            (lambda: _core._new_name("/A"), True),
            (lambda: _core._new_operator(""), False),
            (lambda: _core._new_array([]), False),
            (lambda: _core._new_array([None]), True),
            (lambda: _core._new_dictionary({}), False),
        ],
    )
    def test_bool(self, make, truth):
        assert bool(make()) is truth

    def test_bool_of_stream_follows_its_length(self, pdf):
        assert bool(_core._new_stream(pdf, b"x")) is True
        assert bool(_core._new_stream(pdf, b"")) is False


class TestFormat:
    def test_numbers_format_as_python_numbers(self):
        assert format(_core._new_real("2.675"), ".2f") == "2.68"  # decimal, not binary
        assert format(_core._new_integer(255), "x") == "ff"
        assert format(_core._new_boolean(True), "") == "True"

    def test_other_objects(self):
        n = _core._new_name("/A")
        assert format(n, "") == str(n)
        with pytest.raises(TypeError, match="^unsupported format string passed to vexopdf.Object.__format__$"):
            format(n, "x")

    def test_malformed_real(self):
        with pytest.raises(TypeError, match="^Real object '1.2.3' is not a valid number$"):
            format(_core._new_real("1.2.3"), "")

    def test_get_real_value(self):
        assert _core._new_real("1.50")._get_real_value() == "1.50"
        with pytest.raises(TypeError, match="^Object is not a real number$"):
            _core._new_integer(1)._get_real_value()


class TestIdentityAndOwnership:
    def test_is_same_object_as(self, pdf):
        catalog = root(pdf)
        assert catalog.is_same_object_as(root(pdf))
        assert not catalog.is_same_object_as(None)
        assert not catalog.is_same_object_as(3)
        assert not _core._new_integer(3).is_same_object_as(_core._new_integer(3))

    def test_owners(self, pdf):
        other = _core.Pdf.new()
        free = _core._new_array([])
        assert root(pdf).is_owned_by(pdf)
        assert not root(pdf).is_owned_by(other)
        assert not free.is_owned_by(pdf)
        assert root(pdf).same_owner_as(root(pdf))
        assert not root(pdf).same_owner_as(root(other))
        assert free.same_owner_as(_core._new_integer(1))
        with pytest.raises(TypeError):
            root(pdf).is_owned_by(None)

    def test_with_same_owner_as_same_document_is_self(self, pdf):
        catalog = root(pdf)
        assert catalog.with_same_owner_as(root(pdf)).is_same_object_as(catalog)

    def test_with_same_owner_as_copies_indirect_objects_across(self, pdf):
        other = _core.Pdf.new()
        source = _core._new_dictionary({"/A": [1, "x"]}).with_same_owner_as(root(pdf))
        copied = source.with_same_owner_as(root(other))
        assert copied.is_owned_by(other)
        assert copied.is_indirect
        assert not copied.is_same_object_as(source)
        assert copied == source

    def test_with_same_owner_as_makes_direct_values_indirect(self, pdf):
        value = _core._new_dictionary({"/A": [1, "x"]})
        moved = value.with_same_owner_as(root(pdf))
        assert moved.is_indirect and moved.is_owned_by(pdf)
        assert moved == {"/A": [1, "x"]}

    def test_with_same_owner_as_needs_an_owner(self, pdf):
        with pytest.raises(ValueError, match="^with_same_owner_as\\(\\) called for object that has no owner$"):
            root(pdf).with_same_owner_as(_core._new_array([]))

    def test_direct_value_of_another_document_is_refused(self, pdf):
        other = _core.Pdf.new()
        owned = _core._new_dictionary({"/A": 1}).with_same_owner_as(root(pdf))
        # An indirect object of pdf held in a new container is foreign to other.
        holder = _core._new_dictionary({"/Res": {"/Font": [1, 2, owned]}})
        with pytest.raises(_core.ForeignObjectError) as info:
            holder.with_same_owner_as(root(other))
        assert str(info.value) == (
            "Attempting to add an object from a different vexopdf.Pdf (found at /Res/Font[2]). "
            "Use vexopdf.copy_foreign to add objects from another file, or construct a new object."
        )

    def test_objects_of_a_closed_document(self):
        doc = _core.Pdf.new()
        kept = _core._new_dictionary({"/A": 1}).with_same_owner_as(_core._new_stream(doc, b""))
        del doc
        gc.collect()
        assert repr(kept) == "<Object was inside a closed or deleted vexopdf.Pdf>"
        with pytest.raises(ValueError, match="is not a valid"):
            kept._type_code
        assert kept._type_name == "destroyed"


class TestCopy:
    def test_copy_of_container_is_a_new_direct_container(self, pdf):
        original = root(pdf)
        c = copy.copy(original)
        assert c == original
        assert not c.is_same_object_as(original)
        assert not c.is_indirect

    def test_copy_of_stream_copies_data(self, pdf):
        s = _core._new_stream(pdf, b"payload")
        c = copy.copy(s)
        assert c == s and not c.is_same_object_as(s)
        assert c.is_owned_by(pdf)


class TestConstructors:
    def test_scalars(self):
        assert repr(_core._new_boolean(True)) == "vexopdf.Boolean(True)"
        assert repr(_core._new_integer(5)) == "vexopdf.Integer(5)"
        assert repr(_core._new_real("abc")) == "vexopdf.Real('abc')"
        assert repr(_core._new_real(0.5)) == "vexopdf.Real('0.5')"
        assert repr(_core._new_real(2.5, 3)) == "vexopdf.Real('2.5')"
        assert repr(_core._new_real(value=2, places=0)) == "vexopdf.Real('2')"
        assert repr(_core._new_name("/Type")) == 'vexopdf.Name("/Type")'
        assert repr(_core._new_string(b"a\"b\\")) == 'vexopdf.String("a\\"b\\\\")'
        assert repr(_core._new_string_utf8("é")) == 'vexopdf.String("é")'
        assert repr(_core._new_operator(op=b"Tj")) == 'vexopdf.Operator("Tj")'
        assert _core._Null() is None

    def test_implicit_mode_results(self):
        _core._set_explicit_conversion_mode(False)
        assert _core._new_integer(5) == 5 and type(_core._new_integer(5)) is int
        assert _core._new_boolean(False) is False
        assert _core._new_real("0.5") == Decimal("0.5")

    @pytest.mark.parametrize("text", ["", "Type"])
    def test_name_must_begin_with_slash(self, text):
        with pytest.raises(ValueError, match="^Name objects must begin with '/'$"):
            _core._new_name(text)

    @pytest.mark.parametrize("fn", [_core._new_string, _core._new_operator])
    def test_string_and_operator_take_str_or_bytes(self, fn):
        with pytest.raises(TypeError, match="^expected str or bytes$"):
            fn(3)

    @pytest.mark.parametrize(
        "call",
        [
            lambda: _core._new_boolean(1),
            lambda: _core._new_integer(2**63),
            lambda: _core._new_integer(1.5),
            lambda: _core._new_array(3),
            lambda: _core._new_dictionary([("/A", 1)]),
            lambda: _core._new_string(None),
        ],
    )
    def test_arguments_that_match_no_overload(self, call):
        with pytest.raises(TypeError):
            call()

    def test_int_arguments_take_ints_and_index_objects_only(self):
        class Index:
            def __index__(self):
                return 7

        assert repr(_core._new_integer(Index())) == "vexopdf.Integer(7)"
        assert repr(_core._new_integer(-(2**63))) == "vexopdf.Integer(-9223372036854775808)"
        assert repr(_core._new_real(2.5, Index())) == "vexopdf.Real('2.5')"
        # What int() would accept is not enough.
        for bad in ("3", b"3", Decimal("3"), 3.0, 2**63, -(2**63) - 1):
            with pytest.raises(TypeError):
                _core._new_integer(bad)
        for bad in ("3", Decimal("3"), 2**31):
            with pytest.raises(TypeError):
                _core._new_real(2.5, bad)

    def test_stream_belongs_to_its_document(self, pdf):
        s = _core._new_stream(pdf, b"abc")
        assert s.is_owned_by(pdf) and s.is_indirect
        assert s._type_code is _core.ObjectType.stream


class TestRepr:
    def test_dictionary_with_type(self, pdf):
        _core._set_explicit_conversion_mode(False)
        d = _core._new_dictionary({"/Type": _core._new_name("/Page"), "/Rotate": 90})
        assert repr(d) == (
            'vexopdf.Dictionary(Type="/Page")({\n'
            '  "/Rotate": 90,\n'
            '  "/Type": "/Page"\n'
            "})"
        )

    def test_empty_containers_and_modes(self):
        assert repr(_core._new_dictionary({})) == "vexopdf.Dictionary({\n\n})"
        assert repr(_core._new_array([])) == "vexopdf.Array([  ])"
        assert repr(_core._new_array([None, _core._new_name("/N"), _core._new_real("0.5")])) == (
            "vexopdf.Array([ None, \"/N\", vexopdf.Real('0.5') ])"
        )
        _core._set_explicit_conversion_mode(False)
        assert repr(_core._new_array([_core._new_real("0.5")])) == "vexopdf.Array([ Decimal('0.5') ])"

    def test_stream_preview(self, pdf):
        s = _core._new_stream(pdf, b"0123456789abcdefghijKLMNO")
        assert repr(s) == (
            "<vexopdf.Stream(owner=<...>, data=b'0123456789abcdefghij'..., {\n"
            '  "/Length": vexopdf.Integer(25)\n'
            "})>"
        )

    def test_deep_objects_are_cut_off(self):
        wide = _core._new_array([[[i] for i in range(50)]])
        text = repr(wide)
        assert text.startswith("<vexopdf.Array([ [ ") and text.endswith("] ])>")
        assert "<...>" in text
