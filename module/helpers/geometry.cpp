/*
 * Binds two qpdf value types to Python: a six-number transformation matrix and a rectangle given
 * by two corners. The helpers ahead of init_matrix hold the arithmetic and the tuple conversions,
 * and the bindings call them. Matrix operations work on a copy and return it, and its fields are
 * read-only, while a rectangle's four coordinates can be set from Python. Both types are built
 * from a PDF object only after its shape is checked, and both go back to PDF through as_array.
 */
#include <nanobind/stl/string.h>
#include <nanobind/stl/tuple.h>

#include "geometry.h"

#include <qpdf/QPDFMatrix.hh>

#include <cmath>
#include <stdexcept>
#include <tuple>

#include "conversion.h"
#include "owner_guard.h"

namespace {

using Rect = QPDFObjectHandle::Rectangle;

// Reads the same order that shorthand writes, a to f, so the pair carries a matrix through
// pickling unchanged. The length is checked before any item is read.
QPDFMatrix matrix_of_tuple(nb::handle t) {
  if (nb::len(t) != 6)
    throw nb::value_error("tuple must have 6 elements");
  double v[6];
  for (size_t i = 0; i < 6; ++i)
    v[i] = nb::cast<double>(t[i]);
  return QPDFMatrix(v[0], v[1], v[2], v[3], v[4], v[5]);
}

nb::tuple shorthand(const QPDFMatrix &m) {
  return nb::make_tuple(m.a, m.b, m.c, m.d, m.e, m.f);
}

// The rotation is concatenated onto m, so a point is turned first and then goes through m. With
// the identity and 90 degrees, c is about 0 and s is 1, which takes (1, 0) to about (0, 1):
// counterclockwise.
QPDFMatrix rotated(const QPDFMatrix &m, double angle) {
  const double pi = 3.141592653589793;
  double theta = angle * pi / 180;
  double c = std::cos(theta);
  double s = std::sin(theta);
  QPDFMatrix out = m;
  out.concat(QPDFMatrix(c, s, -s, c, 0, 0));
  return out;
}

// Divides the adjugate by the determinant. For (2, 0, 0, 4, 6, 8) det is 8 and the result is (0.5,
// 0, 0, 0.25, -3, -2), which takes (6, 8) back to (0, 0).
QPDFMatrix inverse(const QPDFMatrix &m) {
  double det = m.d * m.a - m.c * m.b;
  // Only an exact zero is refused; a determinant close to zero still divides and gives very large
  // values. nanobind turns domain_error into a Python ValueError.
  if (det == 0.0)
    throw std::domain_error("Matrix is not invertible");
  return QPDFMatrix(m.d / det, -m.b / det, -m.c / det, m.a / det, (m.f * m.c - m.e * m.d) / det,
                    (m.e * m.b - m.f * m.a) / det);
}

// Formatting is left to Python's str.format, so a literal brace in pattern must be doubled, as in
// the LaTeX text below. {:g} keeps six significant digits, so the text may be rounded.
nb::object format_matrix(const char *pattern, const QPDFMatrix &m) {
  return nb::str(pattern).attr("format")(m.a, m.b, m.c, m.d, m.e, m.f);
}

} // namespace

void init_matrix(nb::module_ &m) {
  nb::class_<QPDFMatrix> cls(m, "Matrix");
  cls.def(nb::init<>())
      .def_static("identity", [] { return QPDFMatrix(); })
      .def(nb::init<double, double, double, double, double, double>(), nb::arg("a"), nb::arg("b"),
           nb::arg("c"), nb::arg("d"), nb::arg("e"), nb::arg("f"))
      .def(nb::init<const QPDFMatrix &>(), nb::arg("other"))
      .def(
          "__init__",
          [](QPDFMatrix *self, QPDFObjectHandle &h) {
            OwnerGuard guard(Nested::with_nested_owners, h);
            // getArrayAsMatrix reports no error for an unsuitable object, so the check has to come
            // first. Throwing before the placement new also leaves self unconstructed.
            if (!h.isMatrix())
              throw nb::type_error("vexopdf.Object could not be converted to Matrix");
            new (self) QPDFMatrix(h.getArrayAsMatrix());
          },
          nb::arg("h"))
      .def("__init__",
           [](QPDFMatrix *self, const ObjectList &items) {
             if (items.size() != 6)
               throw nb::value_error("ObjectList must have 6 elements");
             // The numbers are gathered here first, so that a bad item in the middle of the list
             // throws before self is constructed.
             double v[6];
             for (size_t i = 0; i < 6; ++i) {
               OwnerGuard guard(Nested::own_owners_only, items[i]);
               if (!const_cast<QPDFObjectHandle &>(items[i]).getValueAsNumber(v[i]))
                 throw nb::type_error("Values must be numeric");
             }
             new (self) QPDFMatrix(v[0], v[1], v[2], v[3], v[4], v[5]);
           })
      .def(
          "__init__",
          [](QPDFMatrix *self, nb::tuple t) { new (self) QPDFMatrix(matrix_of_tuple(t)); },
          nb::arg("t"))
      .def_prop_ro("a", [](const QPDFMatrix &x) { return x.a; })
      .def_prop_ro("b", [](const QPDFMatrix &x) { return x.b; })
      .def_prop_ro("c", [](const QPDFMatrix &x) { return x.c; })
      .def_prop_ro("d", [](const QPDFMatrix &x) { return x.d; })
      .def_prop_ro("e", [](const QPDFMatrix &x) { return x.e; })
      .def_prop_ro("f", [](const QPDFMatrix &x) { return x.f; })
      .def_prop_ro("shorthand", &shorthand)
      .def("encode",
           [](const QPDFMatrix &x) {
             std::string text = x.unparse();
             return to_bytes(text);
           })
      .def("translated",
           [](const QPDFMatrix &x, double tx, double ty) {
             // The copy keeps x unchanged. translate concatenates, so the shift happens in x's own
             // coordinates: on a matrix that scales by 2, translated(5, 0) moves e by 10.
             QPDFMatrix out = x;
             out.translate(tx, ty);
             return out;
           })
      .def("scaled",
           [](const QPDFMatrix &x, double sx, double sy) {
             // Scaling applies before x's own translation, so e and f stay as they were.
             QPDFMatrix out = x;
             out.scale(sx, sy);
             return out;
           })
      .def("rotated", &rotated, nb::arg("angle_degrees_ccw"))
      .def(
          "__matmul__",
          [](const QPDFMatrix &x, const QPDFMatrix &other) {
            // The product sends a point through other first and then through x, so swapping the
            // operands generally changes the result.
            QPDFMatrix out = x;
            out.concat(other);
            return out;
          },
          nb::arg("other"), nb::is_operator())
      .def("inverse", &inverse)
      .def(
          "__array__",
          [](const QPDFMatrix &x, nb::handle dtype, nb::handle copy) {
            // None and True are both accepted, because a new array is built on every call; False
            // asks for no copy, which cannot be met.
            if (!copy.is_none()) {
              if (!nb::cast<bool>(copy))
                throw nb::value_error("copy=False is not supported");
            }
            // Imported at the call, so numpy is needed only by those who ask for an array.
            nb::module_ numpy = nb::module_::import_("numpy");
            // Laid out for row vectors: [x y 1] times this array gives the transformed point, with
            // the translation in the last row.
            nb::tuple rows =
                nb::make_tuple(nb::make_tuple(x.a, x.b, 0), nb::make_tuple(x.c, x.d, 0),
                               nb::make_tuple(x.e, x.f, 1));
            return numpy.attr("array")(rows, dtype);
          },
          nb::arg("dtype").none() = nb::none(), nb::arg("copy").none() = nb::none())
      .def("as_array",
           [](const QPDFMatrix &x) { return handle_to_python(QPDFObjectHandle::newArray(x)); })
      .def(
          "transform",
          [](const QPDFMatrix &x, PairArg<double> point) {
            // Computes xp = a*x + c*y + e and yp = b*x + d*y + f.
            double xp = 0, yp = 0;
            x.transform(point.first, point.second, xp, yp);
            return std::make_tuple(xp, yp);
          },
          nb::arg("point"))
      .def(
          "transform", [](const QPDFMatrix &x, const Rect &r) { return x.transformRectangle(r); },
          nb::arg("rect"))
      .def(
          "__eq__", [](const QPDFMatrix &x, const QPDFMatrix &other) { return x == other; },
          nb::is_operator())
      .def("__bool__",
           [](const QPDFMatrix &) -> bool {
             // Without this, Python would count every matrix as true, the identity and the
             // all-zero one alike.
             throw nb::value_error("Truth value of Matrix is ambiguous");
           })
      .def("__repr__",
           [](const QPDFMatrix &x) {
             return format_matrix("vexopdf.Matrix({:g}, {:g}, {:g}, {:g}, {:g}, {:g})", x);
           })
      .def("_repr_latex_",
           [](const QPDFMatrix &x) {
             return format_matrix(
                 "$$\n\\begin{{bmatrix}}\n{:g} & {:g} & 0 \\\\\n{:g} & {:g} & 0 "
                 "\\\\\n{:g} & {:g} & 1\n\\end{{bmatrix}}\n$$",
                 x);
           })
      .def("__getstate__", &shorthand)
      .def("__setstate__",
           [](QPDFMatrix *self, nb::tuple t) { new (self) QPDFMatrix(matrix_of_tuple(t)); });
}

namespace {

nb::tuple corner(double x, double y) {
  return nb::make_tuple(x, y);
}

} // namespace

// Corners are stored as given by the four-number constructor and the setters, so width and height
// are negative when the corners are reversed. to_bbox keeps the size and moves the lower left
// corner to the origin: (10, 20, 110, 70) becomes (0, 0, 100, 50).
void init_rectangle(nb::module_ &m) {
  nb::class_<Rect> cls(m, "Rectangle");
  cls.def(nb::init<double, double, double, double>())
      .def("__init__",
           [](Rect *self, QPDFObjectHandle &h) {
             OwnerGuard guard(Nested::with_nested_owners, h);
             // Tested apart from the next check so that a non-array and a malformed array get
             // different messages. Both must pass before getArrayAsRectangle, which reports no
             // error itself.
             if (!h.isArray())
               throw nb::type_error("Object is not an array; cannot convert to Rectangle");
             if (!h.isRectangle())
               throw nb::type_error(
                   "Array is not a valid Rectangle; need exactly 4 numeric elements");
             new (self) Rect(h.getArrayAsRectangle());
           })
      .def(nb::init<const Rect &>())
      .def(
          "__eq__",
          [](const Rect &a, const Rect &b) {
            return a.llx == b.llx && a.lly == b.lly && a.urx == b.urx && a.ury == b.ury;
          },
          nb::arg("other"), nb::is_operator())
      .def(
          "__le__",
          [](const Rect &a, const Rect &b) {
            // Means that a lies within b, shared edges included. This is a partial order: for two
            // rectangles that merely overlap, neither a <= b nor b <= a holds.
            return a.llx >= b.llx && a.lly >= b.lly && b.urx >= a.urx && b.ury >= a.ury;
          },
          nb::arg("other"), nb::is_operator())
      .def(
          "__and__",
          [](const Rect &a, const Rect &b) {
            // Takes the larger lower left and the smaller upper right coordinates. Disjoint inputs
            // give reversed corners rather than None: (0, 0, 1, 1) and (2, 2, 3, 3) give (2, 2, 1,
            // 1).
            Rect r = a;
            if (b.llx > r.llx)
              r.llx = b.llx;
            if (b.lly > r.lly)
              r.lly = b.lly;
            if (b.urx < r.urx)
              r.urx = b.urx;
            if (b.ury < r.ury)
              r.ury = b.ury;
            return r;
          },
          nb::arg("other"), nb::is_operator())
      .def_rw("llx", &Rect::llx)
      .def_rw("lly", &Rect::lly)
      .def_rw("urx", &Rect::urx)
      .def_rw("ury", &Rect::ury)
      .def_prop_ro("width", [](const Rect &r) { return r.urx - r.llx; })
      .def_prop_ro("height", [](const Rect &r) { return r.ury - r.lly; })
      .def_prop_ro("lower_left", [](const Rect &r) { return corner(r.llx, r.lly); })
      .def_prop_ro("lower_right", [](const Rect &r) { return corner(r.urx, r.lly); })
      .def_prop_ro("upper_right", [](const Rect &r) { return corner(r.urx, r.ury); })
      .def_prop_ro("upper_left", [](const Rect &r) { return corner(r.llx, r.ury); })
      .def("as_array",
           [](const Rect &r) { return handle_to_python(QPDFObjectHandle::newArray(r)); })
      .def("to_bbox", [](const Rect &r) { return Rect(0, 0, r.urx - r.llx, r.ury - r.lly); })
      .def("__repr__",
           [](const Rect &r) {
             return nb::str("vexopdf.Rectangle({}, {}, {}, {})")
                 .attr("format")(r.llx, r.lly, r.urx, r.ury);
           })
      .def("__hash__", [](const Rect &r) {
        // Hashes the same four coordinates that __eq__ compares, so equal rectangles hash alike.
        // Setting a coordinate changes the hash, so a rectangle must keep its values while it is a
        // dict key or set member.
        nb::tuple t = nb::make_tuple(r.llx, r.lly, r.urx, r.ury);
        Py_hash_t h = PyObject_Hash(t.ptr());
        if (h == -1 && PyErr_Occurred())
          throw nb::python_error();
        return static_cast<Py_ssize_t>(h);
      });
}
