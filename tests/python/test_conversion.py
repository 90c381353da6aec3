"""Python values to PDF objects and back."""

import decimal
import enum
import sys
from decimal import Decimal

import pytest

from vexopdf import _core

from test_object import root


@pytest.fixture
def implicit():
    previous = _core._set_explicit_conversion_mode(False)
    yield
    _core._set_explicit_conversion_mode(previous)


def encoded(value):
    """The repr of value encoded as the only item of an array."""
    text = repr(_core._new_array([value]))
    prefix, suffix = "vexopdf.Array([ ", " ])"
    assert text.startswith(prefix) and text.endswith(suffix), text
    return text[len(prefix) : -len(suffix)]


class Str(str):
    pass


class Bytes(bytes):
    pass


class Int(int):
    pass


class Float(float):
    pass


class Colour(enum.IntEnum):
    RED = 1


@pytest.mark.parametrize(
    "value, text",
    [
        (None, "None"),
        (True, "vexopdf.Boolean(True)"),
        (1, "vexopdf.Integer(1)"),
        (-(2**63), "vexopdf.Integer(-9223372036854775808)"),
        (0.5, "vexopdf.Real('0.5')"),
        ("abc", '"abc"'),
        (b"abc", '"abc"'),
        (Decimal("1.50"), "vexopdf.Real('1.50')"),
        (Decimal("1E+3"), "vexopdf.Real('1000')"),
        # Subclasses of str and bytes are sequences, not text.
        (Str("ab"), '[ "a", "b" ]'),
        (Bytes(b"\x01\x02"), "[ vexopdf.Integer(1), vexopdf.Integer(2) ]"),
        (range(3), "[ vexopdf.Integer(0), vexopdf.Integer(1), vexopdf.Integer(2) ]"),
        ((1, [2]), "[ vexopdf.Integer(1), [ vexopdf.Integer(2) ] ]"),
    ],
)
def test_encoding_by_kind(explicit, value, text):
    assert encoded(value) == text


def test_object_encodes_as_the_same_object():
    pdf = _core.Pdf.new()
    catalog = root(pdf)
    arr = _core._new_array([catalog])
    assert arr == [catalog]
    assert _core._new_array([catalog, catalog]) == _core._new_array([root(pdf), root(pdf)])


@pytest.mark.parametrize(
    "value, error, text",
    [
        (2**63, OverflowError, "value is out of range for a 64-bit PDF integer"),
        (float("nan"), ValueError, "Can't convert NaN or Infinity to PDF real number"),
        (float("-inf"), ValueError, "Can't convert NaN or Infinity to PDF real number"),
        (Decimal("NaN"), ValueError, "Can't convert NaN or Infinity to PDF real number"),
        (Decimal("Infinity"), ValueError, "Can't convert NaN or Infinity to PDF real number"),
        # Finite, but beyond the range of the float it goes through.
        (Decimal("1E+400"), ValueError, "Can't convert NaN or Infinity to PDF real number"),
        (Decimal("-1E+400"), ValueError, "Can't convert NaN or Infinity to PDF real number"),
        ({1: 2}, TypeError, "expected str or bytes"),
        ({"\udcff": 1}, RuntimeError, "bad cast"),
    ],
)
def test_encoding_errors(value, error, text):
    with pytest.raises(error) as info:
        _core._new_array([value])
    assert str(info.value) == text


class FakeMapping:
    def __iter__(self):
        return iter(())

    def keys(self):
        return []


@pytest.mark.parametrize(
    "value",
    [Int(3), Float(1.5), Colour.RED, {1, 2}, (x for x in range(2)), object()],
    ids=["int-subclass", "float-subclass", "intenum", "set", "generator", "object"],
)
def test_values_of_no_supported_kind(value):
    with pytest.raises(RuntimeError) as info:
        _core._new_array([value])
    assert str(info.value) == "don't know how to encode value " + repr(value)


def test_iterable_with_keys_must_be_a_dict():
    with pytest.raises(RuntimeError, match="^bad cast$"):
        _core._new_array([FakeMapping()])


def test_unencodable_str_raises_python_error():
    with pytest.raises(UnicodeEncodeError):
        _core._new_array(["\udcff"])


def test_first_of_equal_keys_wins(explicit):
    d = _core._new_dictionary({"/A": 1, b"/A": 2})
    assert d == {"/A": 1}
    assert d != {"/A": 2}


def test_self_containing_containers_raise_recursion_error():
    lst = []
    lst.append(lst)
    with pytest.raises(RecursionError, match="array_builder$"):
        _core._new_array(lst)
    d = {}
    d["/Self"] = d
    with pytest.raises(RecursionError, match="dict_builder$"):
        _core._new_dictionary(d)


def test_nesting_is_bounded_by_the_recursion_limit():
    def nested(depth):
        x = []
        for _ in range(depth):
            x = [x]
        return x

    limit = sys.getrecursionlimit()
    _core._new_array(nested(min(limit - 10, 498)))
    with pytest.raises(RecursionError, match="^maximum recursion depth exceeded array_builder$"):
        _core._new_array(nested(limit + 10))


class TestDecimalPrecision:
    @pytest.fixture(autouse=True)
    def precision_15(self):
        previous = _core.set_decimal_precision(15)
        yield
        _core.set_decimal_precision(previous)

    def test_rounded_half_even_to_module_precision(self, explicit):
        # 19 significant digits become 15.
        assert encoded(Decimal("1.234567890123456789")) == "vexopdf.Real('1.23456789012346')"
        assert encoded(Decimal("0.1000000000000005")) == "vexopdf.Real('0.100000000000000')"

    def test_precision_change_applies(self, explicit):
        _core.set_decimal_precision(3)
        assert encoded(Decimal("3.14159")) == "vexopdf.Real('3.14')"

    def test_caller_context_is_restored(self):
        ctx = decimal.getcontext()
        ctx.prec = 7
        try:
            _core._new_array([Decimal("1.123456789")])
            assert decimal.getcontext().prec == 7
            with pytest.raises(ValueError):
                _core._new_array([Decimal("NaN")])
            assert decimal.getcontext().prec == 7
        finally:
            ctx.prec = 28


class TestResultConversion:
    def test_implicit_mode_gives_python_scalars(self, implicit):
        assert _core._new_boolean(True) is True
        assert type(_core._new_integer(5)) is int and _core._new_integer(5) == 5
        real = _core._new_real("1.250")
        assert type(real) is Decimal and str(real) == "1.250"
        assert _core._Null() is None
        assert isinstance(_core._new_name("/A"), _core.Object)
        assert isinstance(_core._new_array([]), _core.Object)

    def test_explicit_mode_gives_objects(self, explicit):
        for value in (_core._new_boolean(True), _core._new_integer(5), _core._new_real("1.5")):
            assert isinstance(value, _core.Object)
        assert _core._Null() is None

    def test_document_mode_overrides_default(self):
        previous = _core._set_explicit_conversion_mode(True)
        try:
            number = _core._new_integer(5)
            # Making the integer an indirect object of a document gives it
            # that document's mode.
            explicit_pdf = _core.Pdf.new(conversion_mode="explicit")
            implicit_pdf = _core.Pdf.new(conversion_mode="implicit")
            _core._set_explicit_conversion_mode(False)
            in_explicit = number.with_same_owner_as(root(explicit_pdf))
            assert isinstance(in_explicit, _core.Object)
            _core._set_explicit_conversion_mode(True)
            in_implicit = number.with_same_owner_as(root(implicit_pdf))
            assert type(in_implicit) is int and in_implicit == 5
        finally:
            _core._set_explicit_conversion_mode(previous)

    def test_each_conversion_makes_a_new_object(self):
        pdf = _core.Pdf.new()
        a, b = root(pdf), root(pdf)
        assert a is not b
        assert a == b and a.is_same_object_as(b)


class TestKeptConversionFailure:
    def test_eq_with_unencodable_value_falls_back(self):
        obj = _core._new_array([1])
        assert (obj == {1, 2}) is False
        assert (obj != object()) is True
        assert obj.__eq__({1}) is NotImplemented

    def test_eq_with_encodable_value_compares(self):
        assert _core._new_array([1, 2]) == [1, 2.0]
        assert _core._new_array([1, 2]) != [1, 3]



def test_object_instance_that_was_never_constructed():
    # Object.__new__ makes an instance whose handle was never set.
    bare = _core.Object.__new__(_core.Object)
    with pytest.raises(RuntimeError, match="^bad cast$"):
        _core._new_array([bare])
    assert _core._new_name("/A").is_same_object_as(bare) is False


# Structures nested far deeper than Python's limits or than a saved file can
# hold, built from Python values or wrapped one level at a time, in a thread
# with a small stack and with the recursion limit raised: each is refused
# (RecursionError or the nesting bound) or gives a result, never a crash.
DEEP_SCRIPT = r"""
import sys, threading
from vexopdf import _core
sys.setrecursionlimit(10**6)
threading.stack_size(512 * 1024)
out = []

def nested_list(n):
    x = []
    for _ in range(n):
        x = [x]
    return x

def wrapped(n):
    x = _core._new_array([])
    for _ in range(n):
        x = _core._new_array([x])
    return x

def attempt(call):
    try:
        return call()
    except (RecursionError, ValueError) as e:
        return "refused"

def run():
    out.append(attempt(lambda: _core._new_array(nested_list(20000))))
    out.append(attempt(lambda: _core._new_dictionary({"/A": nested_list(20000)})))
    out.append(attempt(lambda: wrapped(20000)))
    # Deep enough to use up a small stack in some builds: a result or a
    # RecursionError, never a crash.
    a, b = wrapped(498), wrapped(498)
    out.append(attempt(lambda: a == b) in (True, "refused"))
    out.append(attempt(lambda: repr(a).startswith("<vexopdf.Array([ [ ")) in (True, "refused"))

t = threading.Thread(target=run)
t.start()
t.join()
out.append(attempt(lambda: wrapped(200000)))
print(out)
"""


def test_deep_structures_never_overflow_the_stack(run_python):
    result = run_python(DEEP_SCRIPT)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == str(["refused"] * 3 + [True, True, "refused"])


def test_dropping_a_structure_keeps_the_levels_held_elsewhere():
    def build():
        inner = _core._new_array([_core._new_array([1, 2]), _core._new_dictionary({"/K": 3})])
        outer, levels = inner, []
        for _ in range(50):
            outer = _core._new_array([outer, _core._new_dictionary({"/Same": outer})])
            levels.append(outer)
        return inner, levels[25], outer

    inner, middle, outer = build()
    twin_inner, twin_middle, _ = build()
    del outer
    assert inner == twin_inner and repr(inner) == repr(twin_inner)
    assert middle == twin_middle
