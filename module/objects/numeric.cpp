/*
 * Gives PDF Integer and Real objects the behaviour of Python numbers by turning them into Python
 * values and letting Python's own number protocol do the work. Conversion goes through
 * number_value, which yields an int for an Integer and a decimal or float for a Real; __index__
 * and __float__ read the object directly. Two tables pair special method names with the C API
 * operations, and init_numeric binds each row to binary_operation or rich_compare. An OwnerGuard
 * is taken before an object is read, and the two-operand paths release it before the Python
 * operation runs.
 */
#include "numeric.h"

#include <nanobind/stl/optional.h>

#include <cstdlib>
#include <optional>

#include "conversion.h"
#include "owner_guard.h"
#include "primitives.h"

// Takes no guard itself; the callers here hold one. want_float matters for a Real alone: an
// Integer becomes an int either way.
nb::object number_value(const QPDFObjectHandle &handle, bool want_float) {
  QPDFObjectHandle h = handle;
  if (h.isInteger()) {
    PyObject *r = PyLong_FromLongLong(h.getIntValue());
    if (!r)
      throw nb::python_error();
    return nb::steal(r);
  }
  if (h.isReal()) {
    // Parsed even when a decimal is wanted, so text without a strict value raises TypeError on
    // both routes.
    std::optional<double> value = parse_real_strict(h);
    if (!value)
      throw nb::type_error(
          ("Real object '" + h.getRealValue() + "' is not a valid number").c_str());
    if (want_float)
      return nb::float_(*value);
    return decimal_from_object(h);
  }
  throw nb::type_error("Object is not numeric");
}

namespace {

constexpr Nested own = Nested::own_owners_only;
constexpr Nested nested = Nested::with_nested_owners;

nb::object checked(PyObject *result) {
  // A null result means the C API has already set the Python error, which python_error picks up;
  // otherwise the new reference is taken over.
  if (!result)
    throw nb::python_error();
  return nb::steal(result);
}

// No value for anything but Integer and Real.
nb::object optional_number(const QPDFObjectHandle &handle) {
  // An invalid handle stands for "not a number", which lets rich_compare answer NotImplemented. A
  // Real whose text does not parse still raises from number_value.
  QPDFObjectHandle h = handle;
  if (!h.isInteger() && !h.isReal())
    return nb::object();
  return number_value(h, false);
}

bool is_float(nb::handle o) {
  return PyFloat_Check(o.ptr());
}

using NumberFunction = PyObject *(*)(PyObject *, PyObject *);

// PyNumber_Power takes a third argument, the modulus; None means there is none, and the wrapper
// fits NumberFunction.
PyObject *power(PyObject *a, PyObject *b) {
  return PyNumber_Power(a, b, Py_None);
}

// A self that is not numeric raises TypeError here, whereas rich_compare returns NotImplemented.
nb::object binary_operation(QPDFObjectHandle &self, nb::handle other, NumberFunction op,
                            bool reflected) {
  nb::object left, right;
  if (auto *o = bound_value<QPDFObjectHandle>(other)) {
    OwnerGuard guard(own, self, *o);
    left = number_value(self, false);
    right = number_value(*o, false);
  } else {
    OwnerGuard guard(own, self);
    // Python refuses arithmetic between Decimal and float, so a float operand makes a Real self a
    // float too: Real 1.5 plus 0.25 gives the float 1.75.
    left = number_value(self, is_float(other));
    // NotImplemented lets Python try the other operand's method before it raises TypeError.
    if (!PyNumber_Check(other.ptr()))
      return nb::borrow(Py_NotImplemented);
    right = nb::borrow(other);
  }
  // For 10 - Integer 3 Python calls __rsub__ on the Integer, so left is 3 and right is 10; the
  // swap makes op compute 10 - 3 = 7.
  if (reflected)
    std::swap(left, right);
  return checked(op(left.ptr(), right.ptr()));
}

nb::object rich_compare(QPDFObjectHandle &self, nb::handle other, int op) {
  nb::object left, right;
  if (auto *o = bound_value<QPDFObjectHandle>(other)) {
    OwnerGuard guard(own, self, *o);
    left = optional_number(self);
    if (!left.is_valid())
      return nb::borrow(Py_NotImplemented);
    right = optional_number(*o);
    if (!right.is_valid())
      return nb::borrow(Py_NotImplemented);
  } else {
    OwnerGuard guard(own, self);
    left = optional_number(self);
    if (!left.is_valid())
      return nb::borrow(Py_NotImplemented);
    // Unlike arithmetic, ordering works between Decimal and float, so self needs no float form
    // here.
    if (!PyNumber_Check(other.ptr()))
      return nb::borrow(Py_NotImplemented);
    right = nb::borrow(other);
  }
  return checked(PyObject_RichCompare(left.ptr(), right.ptr(), op));
}

// The guard ends on return, so __round__ calls into Python with the value alone.
nb::object guarded_number(QPDFObjectHandle &h) {
  OwnerGuard guard(own, h);
  return number_value(h, false);
}

struct BinaryRow {
  const char *name;
  const char *reflected_name;
  NumberFunction op;
};

const BinaryRow kBinaryRows[] = {
    {"__add__", "__radd__", PyNumber_Add},
    {"__sub__", "__rsub__", PyNumber_Subtract},
    {"__mul__", "__rmul__", PyNumber_Multiply},
    {"__truediv__", "__rtruediv__", PyNumber_TrueDivide},
    {"__floordiv__", "__rfloordiv__", PyNumber_FloorDivide},
    {"__mod__", "__rmod__", PyNumber_Remainder},
    {"__pow__", "__rpow__", power},
    {"__divmod__", "__rdivmod__", PyNumber_Divmod},
};

struct CompareRow {
  const char *name;
  int op;
};

const CompareRow kCompareRows[] = {
    {"__lt__", Py_LT},
    {"__le__", Py_LE},
    {"__gt__", Py_GT},
    {"__ge__", Py_GE},
};

} // namespace

void init_numeric(nb::class_<QPDFObjectHandle> &cls) {
  cls.def("__int__",
          [](QPDFObjectHandle &h) {
            OwnerGuard guard(nested, h);
            return checked(PyNumber_Long(number_value(h, false).ptr()));
          })
      .def("__index__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(nested, h);
             // A Real is refused even when whole, since Python uses __index__ where only a true
             // integer will do; __int__ accepts one and truncates.
             if (!h.isInteger())
               throw nb::type_error("Object is not an integer");
             return nb::steal<nb::int_>(checked(PyLong_FromLongLong(h.getIntValue())).release());
           })
      .def("__float__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(nested, h);
             // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.0.
             if (h.isInteger())
               return static_cast<double>(h.getIntValue());
             if (h.isReal()) {
               // The C library reads the longest numeric beginning, in the
               // classic locale the module never changes.
               std::string text = h.getRealValue();
               // Text with no numeric beginning gives 0.0, not an error.
               return std::strtod(text.c_str(), nullptr);
             }
             throw nb::type_error("Object is not numeric");
           })
      .def(
          "__round__",
          [](QPDFObjectHandle &h, nb::handle ndigits) {
            nb::object value = guarded_number(h);
            // Without ndigits the result is an int; with it, a decimal stays a decimal.
            if (ndigits.is_none())
              return value.attr("__round__")();
            return value.attr("__round__")(ndigits);
          },
          nb::arg("ndigits").none() = nb::none())
      .def("__trunc__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(nested, h);
             return number_value(h, false).attr("__trunc__")();
           })
      .def("__floor__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(nested, h);
             return number_value(h, false).attr("__floor__")();
           })
      .def("__ceil__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(nested, h);
             return number_value(h, false).attr("__ceil__")();
           })
      .def("__neg__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(nested, h);
             return checked(PyNumber_Negative(number_value(h, false).ptr()));
           })
      .def("__pos__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(nested, h);
             return checked(PyNumber_Positive(number_value(h, false).ptr()));
           })
      .def("__abs__", [](QPDFObjectHandle &h) {
        OwnerGuard guard(nested, h);
        return checked(PyNumber_Absolute(number_value(h, false).ptr()));
      });
  for (const CompareRow &row : kCompareRows) {
    // Copied so that the lambda, which outlives the loop, holds the operation by value.
    const int op = row.op;
    cls.def(
        row.name,
        [op](QPDFObjectHandle &h, nb::handle other) { return rich_compare(h, other, op); },
        nb::is_operator());
  }
  for (const BinaryRow &row : kBinaryRows) {
    NumberFunction op = row.op;
    cls.def(
        row.name,
        [op](QPDFObjectHandle &h, nb::handle other) {
          return binary_operation(h, other, op, false);
        },
        nb::is_operator());
    cls.def(
        row.reflected_name,
        [op](QPDFObjectHandle &h, nb::handle other) {
          return binary_operation(h, other, op, true);
        },
        nb::is_operator());
  }
}
