"""Arithmetic, typed conversions and getters, typed factories, the list and
mapping types, equality and repr of objects, and name paths."""

import io
import math
from decimal import Decimal

import pytest
from conftest import make_pdf

from vexopdf import _core
from vexopdf._core import Array, Dictionary, Integer, Name, NamePath, Real, String


pytestmark = pytest.mark.usefixtures("explicit")


class TestNumbers:
    def test_arithmetic(self):
        assert Real("2.50") + 1 == Decimal("3.50")
        assert Real("2.50") + 1.0 == 3.5 and type(Real("2.50") + 1.0) is float
        assert 10 - Integer(3) == 7
        assert Integer(7) / Integer(2) == Decimal("3.5")
        assert Integer(7) // 2 == 3 and divmod(Integer(7), 2) == (3, 1)
        assert not (Integer(1) < Real("1.0")) and not (Real("1.0") < Integer(1))

    def test_rounding_and_conversions(self):
        assert round(Real("2.675"), 2) == Decimal("2.68")
        assert round(Real("2.675")) == 3
        assert int(Real("-1.7")) == -1
        assert math.floor(Real("-1.7")) == -2 and math.ceil(Real("-1.7")) == -1
        assert [10, 20, 30][Integer(1)] == 20
        with pytest.raises(TypeError, match="Object is not an integer"):
            [1][Real("0")]

    def test_refusals(self):
        with pytest.raises(TypeError, match="Object is not numeric"):
            Name.A + 1
        with pytest.raises(TypeError):
            Name.A < 1
        with pytest.raises(TypeError, match="Real object '1.2.3' is not a valid number"):
            int(Real("1.2.3"))
        with pytest.raises(TypeError, match="Real object '1.2.3' is not a valid number"):
            Real("1.2.3") < 1


class TestTypedAccess:
    @pytest.mark.parametrize(
        "call, expected",
        [
            (lambda: _core.as_int(True, "d"), "d"),
            (lambda: _core.as_int(2**70, "d"), "d"),
            (lambda: _core.as_bool(1, "d"), "d"),
            (lambda: _core.as_bool(1, "d", coerce=True), True),
            (lambda: _core.as_int(Real("3.7"), "d"), "d"),
            (lambda: _core.as_int(Real("-3.7"), "d", coerce=True), -3),
            (lambda: _core.as_int(String(" 42 "), coerce=True), 42),
            (lambda: _core.as_int(String("1e3"), coerce=True), 1000),
            (lambda: _core.as_int(String("+-5"), coerce=True), -5),
            (lambda: _core.as_int(String("0x10"), "d", coerce=True), "d"),
            (lambda: _core.as_int(String("9223372036854775808"), "d", coerce=True), "d"),
            (lambda: _core.as_int(String("-9223372036854775808"), coerce=True), -(2**63)),
            (lambda: _core.as_float(Integer(2**53 + 1)), float(2**53 + 1)),
            (lambda: _core.as_float(float("inf"), "d"), "d"),
            (lambda: _core.as_decimal(Decimal("NaN"), "d"), "d"),
            (lambda: _core.as_decimal(Decimal("1E+400"), "d"), "d"),
            (lambda: _core.as_decimal(5, "d"), "d"),
            (lambda: _core.as_decimal(5, "d", coerce=True), Decimal(5)),
            (lambda: _core.as_bool(Real("0.0"), "d", coerce=True), False),
            (lambda: _core.as_bool(String("true"), "d", coerce=True), "d"),
            (lambda: _core.as_str(Name.A, "d"), "d"),
            (lambda: _core.as_list([1], "d"), "d"),
            (lambda: _core.unbox(Integer(3)), 3),
        ],
    )
    def test_module_functions(self, call, expected):
        result = call()
        assert result == expected and type(result) is type(expected)

    def test_identity_is_kept(self):
        five, text, dec = 5, "abc", Decimal("1.50")
        assert _core.as_int(five) is five
        assert _core.as_str(text) is text
        assert _core.as_decimal(dec) is dec
        null = _core._Null()
        assert _core.unbox(Name.A) == Name.A

    def test_overflow_passes_only_from_the_raising_form(self):
        s = String("9" * 30)
        with pytest.raises(OverflowError, match="out of range for a 64-bit PDF integer"):
            s.as_int(coerce=True)
        assert Dictionary(S=s).get_int("/S", 0, coerce=True) == 0

    def test_getters(self):
        d = Dictionary(Count=Integer(3), N=Name.X, R=Real("3.7"), S=String("hi"),
                       L=Array([1]), D=Dictionary(A=1))
        marker = "m"
        assert d.get_int("/Count") == 3
        assert d.get_int("Count", 0) == 0
        assert d.get_int("/N", marker) is marker
        assert d.get_int("/R", 0) == 0 and d.get_int("/R", 0, coerce=True) == 3
        assert d.get_int(Name.Count) == 3
        assert d.get_int(NamePath.Count) == 3
        assert d.get_str("/S") == "hi" and d.get_bytes("/S") == b"hi"
        assert d.get_str("/N") is None
        assert list(d.get_list("/L")) == [Integer(1)]
        assert "/A" in d.get_dict("/D")
        assert Array([]).get_int("/X", 9) == 9
        with pytest.raises(TypeError):
            d.get_int("/Count", coerce=1)

    def test_conversion_methods(self):
        with pytest.raises(TypeError, match="Expected integer, got name"):
            Name.A.as_int()
        with pytest.raises(TypeError, match="Expected string, got name"):
            Name.A.as_str()
        assert Name.A.as_int(0) == 0
        assert Name.A.as_int(True) is True
        assert Integer(1).objgen == Integer(1)._objgen == (0, 0)


class TestFactories:
    def test_instance_checks(self, tmp_path):
        pdf = _core.Pdf.new()
        assert isinstance(Name.A, Name) and not isinstance(Name.A, String)
        assert not isinstance(_core.Stream(pdf, b""), Dictionary)

        class Sub(Name):
            pass

        assert isinstance(Name.A, Sub)
        _core._set_explicit_conversion_mode(False)
        assert not isinstance(Integer(5), Integer)

    def test_name(self):
        assert Name.Type == Name("/Type")
        assert callable(Name.random)
        with pytest.raises(AttributeError):
            Name._private
        with pytest.raises(AttributeError, match="Attributes may not be set on vexopdf.Name"):
            Name.Foo = 1
        Name._allowed = 1
        with pytest.raises(TypeError, match=r"vexopdf.Name.Foo\nor\n    vexopdf.Name\('/Foo'\)"):
            Name["/Foo"]
        with pytest.raises(TypeError, match=r"vexopdf.Name.\nor"):
            Name[3]
        for bad in ("Foo", ""):
            with pytest.raises(ValueError, match="must begin with '/'"):
                Name(bad)
        with pytest.raises(TypeError, match="Name should be str"):
            Name(b"/A")
        n = Name.A
        assert Name(n) is n
        assert len(str(Name.random())) == 23
        r = str(Name.random(len_=4, prefix="/x"))
        assert r.startswith("//x") and len(r) == 9

    @pytest.mark.parametrize(
        "call, error, text",
        [
            (lambda: Array("abc"), TypeError, "arrays of chars"),
            (lambda: Array(5), TypeError, "iterable of objects"),
            (lambda: Dictionary({"/A": 1}, B=2), ValueError, "both a mapping"),
            (lambda: Dictionary({"A": 1}), KeyError, "must begin with '/'"),
            (lambda: Dictionary([("/A", 1)]), AttributeError, "no attribute 'keys'"),
            (lambda: Integer(2.0), TypeError, "Integer requires an integer value"),
            (lambda: Integer(2**63), OverflowError, "64-bit PDF integer"),
            (lambda: _core.Boolean(1), TypeError, "Boolean requires a boolean value"),
            (lambda: String(5), TypeError, "String should be a str or bytes"),
            (lambda: _core.Stream(5, b"x"), RuntimeError, "^bad cast$"),
            (lambda: Dictionary({1: 2}), RuntimeError, "^bad cast$"),
            (lambda: _core.Operator(5), TypeError, "expected str or bytes"),
        ],
    )
    def test_refusals(self, call, error, text):
        with pytest.raises(error, match=text):
            call()

    def test_unchecked_real_text_fails_only_where_it_is_read_as_a_number(self):
        bad = Real("abc")
        assert bad._get_real_value() == "abc"
        _core._set_explicit_conversion_mode(False)
        with pytest.raises(ArithmeticError):
            Real("abc")

    def test_values(self):
        pdf = _core.Pdf.new()
        assert bytes(String(b"\xff")) == b"\xff"
        assert bytes(String(bytearray(b"ab"))) == b"ab"
        assert len(Array()) == 0 and len(Array(None)) == 0
        inner = Dictionary()
        copy = Array(Array([inner]))
        copy[0].X = 1
        assert "/X" in inner
        assert len(Dictionary({})) == 0 and len(Dictionary([])) == 0
        assert int(Integer(True)) == 1
        assert Real(1.5)._get_real_value() == "1.5"
        assert Real(5)._get_real_value() == "5"
        assert Real(Decimal("1.10"))._get_real_value() == "1.10"
        r = Real("2.5")
        assert Real(r, places=1) is r
        with pytest.raises(TypeError, match="Must make Stream from binary data"):
            _core.Stream(pdf)
        s = _core.Stream(pdf, b"xyz", Type=Name.XObject)
        assert s.Type == Name.XObject and bytes(s) == b"xyz"


class TestObjectList:
    def test_repr_and_equality(self):
        assert repr(_core._ObjectList()) == "vexopdf._core._ObjectList([])"
        items = Array([1, Name.A]).as_list()
        assert repr(items) == 'vexopdf._core._ObjectList([vexopdf.Integer(1), vexopdf.Name("/A")])'
        pair = Array([1, 2]).as_list()
        assert pair == [1, 2] and pair == (1, 2) and _core._ObjectList() == []
        assert (pair == [{1}]) is False and (pair != [{1}]) is True
        assert (pair == (x for x in [1, 2])) is False

    def test_probes_and_edits(self):
        items = Array([1, 2, 2]).as_list()
        assert {1} not in items and items.count({1}) == 0
        with pytest.raises(ValueError, match=r"_ObjectList.remove\(x\): x not in list"):
            items.remove({1})
        items.remove(2)
        assert items == [1, 2]
        items.append(5)
        items.insert(-1, 4)
        items.insert(4, 6)
        assert items == [1, 2, 4, 5, 6]
        with pytest.raises(IndexError):
            items.insert(10, 0)
        with pytest.raises(IndexError, match="mismatched sizes"):
            items[0:3] = [7, 8]
        items[::2] = [0, 0, 0]
        assert items == [0, 2, 0, 5, 0]
        items[-1] = 9
        assert items == [0, 2, 0, 5, 9]
        for bad in (5, -6):
            with pytest.raises(IndexError):
                items[bad] = 1
        with pytest.raises(ValueError):
            items.extend([1, float("nan")])
        assert len(items) == 5
        with pytest.raises(RuntimeError, match="^bad cast$"):
            _core._ObjectList([Name.A, 2])
        assert _core._ObjectList([Name.A, Name.B]) == [Name.A, Name.B]
        assert _core._ObjectList(_core._ObjectList([Name.A])) == [Name.A]
        empty = _core._ObjectList()
        empty.extend([1, 2])
        assert empty == [1, 2]


class TestObjectMapping:
    def test_keys_and_values(self):
        m = Dictionary(Type=Name.Page).as_dict()
        assert m["/Type"] == m[Name.Type]
        assert "Type" not in m and 42 not in m
        with pytest.raises(TypeError, match="keys must be str or vexopdf.Name"):
            m[42]
        with pytest.raises(TypeError, match="keys must be str or vexopdf.Name"):
            m.get(42)
        assert m.get("/Missing") is None
        m["/B"] = 1
        assert list(m) == ["/B", "/Type"]
        del m["/B"]
        with pytest.raises(KeyError):
            del m["/B"]

    def test_equality_and_update(self):
        m = Dictionary(A=1).as_dict()
        assert m == {"/A": 1} and m != 5
        before = dict(m.items())
        with pytest.raises(TypeError, match="update\\(\\) expects a mapping"):
            m.update({"/Z": float("nan")})
        assert dict(m.items()) == before
        m.update({Name.C: 2})
        assert int(m["/C"]) == 2


class TestEqualityAndRepr:
    def test_numbers_across_types(self):
        values = [Integer(1), Real("1.0"), Real("1.00"), _core.Boolean(True)]
        assert all(a == b for a in values for b in values)
        assert Integer(0) == _core.Boolean(False)
        assert Integer(1) != String("1") and Name.A != String("/A")

    def test_containers(self):
        assert Dictionary({"/A": 1, "/B": 2}) == Dictionary({"/B": 2, "/A": 1})
        assert Array([1]) != Array([1, 2])

    def test_repr(self):
        d = Dictionary({"/Type": Name.Page, "/Rotate": 90})
        assert repr(d) == (
            'vexopdf.Dictionary(Type="/Page")({\n  "/Rotate": vexopdf.Integer(90),\n'
            '  "/Type": "/Page"\n})'
        )
        assert repr(Dictionary()) == "vexopdf.Dictionary({\n\n})"
        assert repr(String('a"b\\')) == 'vexopdf.String("a\\"b\\\\")'
        _core._set_explicit_conversion_mode(False)
        assert repr(Array([Real("0.5"), None, Name.A])) == (
            "vexopdf.Array([ Decimal('0.5'), None, \"/A\" ])")


class TestNamePath:
    def test_building(self):
        empty = NamePath()
        assert repr(empty) == "NamePath" and len(empty) == 0 and not empty and empty._is_empty()
        p = NamePath.Resources.XObject
        assert list(p) == ["/Resources", "/XObject"]
        assert repr(NamePath("/A", 1, Name.B)) == "NamePath.A[1].B"
        assert NamePath["A"] == NamePath.A and NamePath[2] == NamePath()[2]
        assert NamePath.A("B")(3) == NamePath("A", "B", 3)
        assert hash(NamePath.A[0]) == hash(NamePath("/A", 0))
        assert NamePath.A != NamePath[0] and (NamePath.A == "A") is False
        assert isinstance(NamePath.A, NamePath) and issubclass(NamePath, NamePath)

    def test_refusals(self):
        with pytest.raises(TypeError, match="NamePath components must be str, int, or Name"):
            NamePath(1.5)
        with pytest.raises(TypeError, match="NamePath argument must be str, int, or Name"):
            NamePath.A(1.5)
        with pytest.raises(TypeError, match="NamePath key must be str, int, or Name"):
            NamePath[1.5]
        with pytest.raises(AttributeError):
            NamePath._x
        with pytest.raises(AttributeError):
            NamePath.A._x


def python_repr_text(raw, escape_quotes):
    """Name bytes as Python shows them after the "surrogateescape" decoding
    the module gives keys: lone surrogates as \\udcXX escapes."""
    text = raw.decode("utf-8", "surrogateescape")
    if escape_quotes:
        text = text.replace("\\", "\\\\").replace('"', '\\"')
    return "".join(
        "\\u%04x" % ord(ch) if 0xDC80 <= ord(ch) <= 0xDCFF else ch for ch in text)


# Name bytes a file may hold (written with PDF's #xx escapes), and the bytes
# they stand for.
NAMES_FROM_FILES = {
    "Latin-1 letter": (b"/Caf#E9", b"/Caf\xe9"),
    "valid UTF-8": (b"/Caf#C3#A9", b"/Caf\xc3\xa9"),
    "cut-off sequence": (b"/T#E2#82", b"/T\xe2\x82"),
    "cut-off then valid": (b"/#E2#82#E2#82#AC", b"/\xe2\x82\xe2\x82\xac"),
    "stray continuation": (b"/#80#BFx", b"/\x80\xbfx"),
    "overlong slash": (b"/#C0#AF", b"/\xc0\xaf"),
    "encoded surrogate": (b"/#ED#A0#80", b"/\xed\xa0\x80"),
    "above U+10FFFF": (b"/#F4#90#80#80", b"/\xf4\x90\x80\x80"),
    "four-byte valid": (b"/#F0#9F#98#80", b"/\xf0\x9f\x98\x80"),
    "backslash and quote": (b"/a#5Cudce9#22", b"/a\\udce9\""),
}


@pytest.mark.parametrize("case", list(NAMES_FROM_FILES))
def test_repr_of_names_that_are_not_utf8(case):
    written, raw = NAMES_FROM_FILES[case]
    catalog = b"<< /Type /Catalog /Pages 2 0 R /V %s /D << /Type %s >> /K << %s 1 >> >>" % (
        written, written, written)
    pdf = _core.Pdf._open(io.BytesIO(make_pdf({
        1: catalog, 2: b"<< /Type /Pages /Kids [ ] /Count 0 >>"})))
    name = pdf.Root.V
    assert bytes(name) == raw
    quoted = '"%s"' % python_repr_text(raw, True)
    assert repr(name) == "vexopdf.Name(%s)" % quoted
    assert repr(pdf.Root.K) == "vexopdf.Dictionary({\n  %s: vexopdf.Integer(1)\n})" % quoted
    # The Type clause is not escaped for quotes, only for bytes.
    assert repr(pdf.Root.D) == 'vexopdf.Dictionary(Type="%s")({\n  "/Type": %s\n})' % (
        python_repr_text(raw, False), quoted)
    assert quoted in repr(Array([name]))


class TestReprOfDocuments:
    @pytest.fixture
    def pdf(self):
        _core._set_explicit_conversion_mode(False)
        return _core.Pdf.new()

    def test_back_references_and_pages(self, pdf):
        a = Array([1]).with_same_owner_as(pdf.Root)
        a.append(a)
        num, gen = a.objgen
        assert repr(a) == f"<vexopdf.Array([ 1, <.get_object({num},{gen})> ])>"
        page = Dictionary(Type=Name.Page).with_same_owner_as(pdf.Root)
        page.Parent = pdf.Root.Pages
        assert '"/Parent": <reference to /Pages>' in repr(page)
        num, gen = page.objgen
        assert repr(Dictionary(Kids=[page])) == (
            "vexopdf.Dictionary({\n  \"/Kids\": [ <Pdf.pages.from_objgen(%d,%d)> ]\n})" % (num, gen))

    def test_bounded_output(self, pdf):
        assert "data=<...>" in repr(_core.Stream(pdf, b"x" * 10001))
        assert "data=b'xxxxxxxxxxxxxxxxxxxx'..." in repr(_core.Stream(pdf, b"x" * 25))
        big = repr(Array([Array([i]) for i in range(45)]))
        assert big.startswith("<vexopdf.Array(") and big.endswith("[ <...> ] ])>")

    def test_closed_document(self):
        pdf = _core.Pdf.new()
        page = Dictionary(Type=Name.Page).with_same_owner_as(pdf.Root)
        pdf._close()
        del pdf
        assert repr(page) == "<Object was inside a closed or deleted vexopdf.Pdf>"

    def test_cyclic_structures_of_two_documents_compare_equal(self, pdf):
        other = _core.Pdf.new()
        first = Dictionary(A=1).with_same_owner_as(pdf.Root)
        first.Self = first
        second = Dictionary(A=1).with_same_owner_as(other.Root)
        second.Self = second
        assert first == second
        second.A = 2
        assert first != second

    def test_streams_compare_by_dictionary_and_raw_data(self, pdf):
        assert _core.Stream(pdf, b"abc") == _core.Stream(pdf, b"abc")
        assert _core.Stream(pdf, b"abc") != _core.Stream(pdf, b"abd")
        assert _core.Stream(pdf, b"abc", Type=Name.X) != _core.Stream(pdf, b"abc")
