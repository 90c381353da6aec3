/*
 * Builds paths of names and indexes, such as NamePath.Kids[0], and exposes them to Python as
 * values that can be compared and hashed. Extending a path copies it and adds one component, so
 * the path it started from stays unchanged. Python arguments of mixed kinds come in through
 * append_component, which sorts them into names and indexes. The binding has two layers: _NamePath
 * holds the value, and a Python class NamePath with its own metaclass lets a path start from the
 * bare class name.
 */
#include <nanobind/stl/string.h>

#include "namepath.h"

#include <cstring>

#include "conversion.h"
#include "owner_guard.h"

// Adds the leading slash only where it is missing: Kids becomes /Kids and /Kids stays as it is.
// Empty text stays empty and does not become a lone slash.
std::string NamePath::normalize(const std::string &text) {
  if (!text.empty() && text[0] != '/')
    return "/" + text;
  return text;
}

NamePath NamePath::with_name(const std::string &text) const {
  return with_raw_name(normalize(text));
}

// Stores the name exactly as given, for callers that already hold the slash form; with_name
// normalizes first.
NamePath NamePath::with_raw_name(const std::string &name) const {
  NamePath p = *this;
  p.components_.emplace_back(std::in_place_type<std::string>, name);
  return p;
}

NamePath NamePath::with_index(int32_t index) const {
  NamePath p = *this;
  p.components_.emplace_back(std::in_place_type<int32_t>, index);
  return p;
}

// Prints at most count components, so a caller can show just the start of a path. For the
// components /A and 2, a count of 1 gives NamePath.A and 2 gives NamePath.A[2]. A count beyond the
// end is cut to the path's length.
std::string NamePath::format_path(const NamePath &path, size_t count) {
  std::string out = "NamePath";
  size_t n = std::min(count, path.components_.size());
  for (size_t i = 0; i < n; ++i) {
    const Component &c = path.components_[i];
    if (auto *name = std::get_if<std::string>(&c)) {
      out += '.';
      if (!name->empty() && (*name)[0] == '/')
        out += name->substr(1);
      else
        out += *name;
    } else {
      out += "[" + std::to_string(std::get<int32_t>(c)) + "]";
    }
  }
  return out;
}

namespace {

// Each byte is mixed in before the multiplication, and the unsigned arithmetic wraps by design.
// Empty input returns the starting value.
uint64_t fnv1a(const unsigned char *data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 0x100000001b3ULL;
  }
  return h;
}

} // namespace

// Depends only on the components and their order, so equal paths hash alike, as Python requires of
// dict and set keys. Starting from the component count and shifting acc at each step makes /A then
// /B differ from /B then /A.
int64_t NamePath::hash() const {
  uint64_t acc = components_.size();
  for (const Component &c : components_) {
    uint64_t h;
    if (auto *name = std::get_if<std::string>(&c)) {
      h = fnv1a(reinterpret_cast<const unsigned char *>(name->data()), name->size());
    } else {
      // The index is split low byte first, so the hash does not depend on the machine's byte
      // order. A negative index wraps to unsigned first: -1 becomes four bytes of 0xFF.
      uint32_t v = static_cast<uint32_t>(std::get<int32_t>(c));
      unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
      // The extra XOR keeps an index apart from a four-byte name with the same bytes. The name
      // /ABC and the index 0x4342412F would otherwise hash the same.
      h = fnv1a(bytes, 4) ^ 0x9e3779b9ULL;
    }
    acc ^= h + 0x9e3779b97f4a7c15ULL + (acc << 6) + (acc >> 2);
  }
  return static_cast<int64_t>(acc);
}

namespace {

// An integer that does not fit in 32 bits makes the cast throw; it is not truncated.
int32_t index_of(nb::handle o) {
  return nb::cast<int32_t>(o);
}

// A component from a Python value; false for a value of no component kind.
bool append_component(NamePath &path, nb::handle o) {
  if (PyUnicode_Check(o.ptr())) {
    path = path.with_name(str_or_bytes_to_string(o));
    return true;
  }
  if (PyLong_Check(o.ptr())) {
    path = path.with_index(index_of(o));
    return true;
  }
  if (auto *h = bound_value<QPDFObjectHandle>(o)) {
    OwnerGuard guard(Nested::own_owners_only, *h);
    if (h->isName()) {
      // getName already returns the slash form, so the name is added without normalizing. A bound
      // object that is not a Name falls through to false, and the caller raises the error.
      path = path.with_raw_name(h->getName());
      return true;
    }
  }
  return false;
}

// Names keep their leading slash here, unlike in the printed form, so iterating over a path yields
// "/A" where repr shows .A.
nb::list components_list(const NamePath &p) {
  nb::list out;
  for (const auto &c : p.components()) {
    if (auto *name = std::get_if<std::string>(&c))
      out.append(nb::str(name->data(), name->size()));
    else
      out.append(nb::int_(std::get<int32_t>(c)));
  }
  return out;
}

[[noreturn]] void raise_attribute_error(const std::string &name) {
  PyErr_SetString(PyExc_AttributeError, name.c_str());
  throw nb::python_error();
}

} // namespace

void init_namepath(nb::module_ &m) {
  nb::class_<NamePath> cls(m, "_NamePath");
  cls.def(nb::init<>())
      .def("__init__",
           [](NamePath *self, nb::args args) {
             NamePath p;
             for (nb::handle a : args)
               if (!append_component(p, a))
                 throw nb::type_error("NamePath components must be str, int, or Name");
             // nanobind hands __init__ uninitialized memory. The path is completed in a local
             // first, so a bad argument throws before anything is constructed there.
             new (self) NamePath(std::move(p));
           })
      .def("_append_name",
           [](const NamePath &p, nb::str s) { return p.with_name(str_or_bytes_to_string(s)); })
      .def("_append_index", [](const NamePath &p, int32_t i) { return p.with_index(i); })
      .def("_format_path",
           [](const NamePath &p, size_t count) { return NamePath::format_path(p, count); })
      .def("__repr__", [](const NamePath &p) { return NamePath::format_path(p, p.size()); })
      .def("__len__", &NamePath::size)
      .def("__bool__", [](const NamePath &p) { return !p.empty(); })
      .def("_is_empty", &NamePath::empty)
      .def(
          "__call__",
          [](const NamePath &p, nb::handle o) {
            NamePath out = p;
            if (!append_component(out, o))
              throw nb::type_error("NamePath argument must be str, int, or Name");
            return out;
          },
          nb::arg().none())
      .def("__getitem__", [](const NamePath &p, int32_t i) { return p.with_index(i); })
      .def(
          "__eq__",
          [](const NamePath &p, nb::handle other) -> nb::object {
            // Returning NotImplemented lets Python try the other operand and then fall back to
            // identity, so comparing a path with 5 gives False instead of an error.
            if (!nb::isinstance<NamePath>(other))
              return nb::borrow(Py_NotImplemented);
            return nb::bool_(p == nb::cast<const NamePath &>(other));
          },
          nb::arg().none())
      .def("__hash__", &NamePath::hash)
      .def("__iter__", [](const NamePath &p) { return nb::iter(components_list(p)); })
      .def("__getattr__", [](const NamePath &p, const std::string &name) {
        // Names with a leading underscore raise, so Python's probes for optional hooks such as
        // __deepcopy__ are not answered with a path. A key like /_X can still be added by calling
        // the path with the text.
        if (name.empty() || name[0] == '_')
          raise_attribute_error(name);
        return p.with_name(name);
      });

  nb::object type = nb::module_::import_("builtins").attr("type");
  nb::object path_class = cls;
  nb::dict ns;
  // Python looks up a class's own attribute and item access on its metaclass, so NamePath.Kids and
  // NamePath[0] work only with these functions there. The is_method flag makes them bind, so the
  // class arrives as the first argument.
  ns["__getattr__"] = nb::cpp_function(
      [](nb::handle, const std::string &attr) {
        if (!attr.empty() && attr[0] == '_')
          raise_attribute_error(attr);
        return NamePath().with_name(attr);
      },
      nb::arg("attr"), nb::is_method());
  ns["__getitem__"] = nb::cpp_function(
      [](nb::handle, nb::handle item) {
        NamePath p;
        if (!append_component(p, item))
          throw nb::type_error("NamePath key must be str, int, or Name");
        return p;
      },
      nb::arg("item").none(), nb::is_method());
  // Paths are instances of _NamePath, not of the class built here, so without this hook
  // isinstance(p, NamePath) would be False.
  ns["__instancecheck__"] = nb::cpp_function(
      [](nb::handle, nb::handle instance) { return nb::isinstance<NamePath>(instance); },
      nb::arg("instance").none(), nb::is_method());
  ns["__subclasscheck__"] = nb::cpp_function(
      [path_class](nb::handle cls_, nb::handle sub) {
        // NamePath does not derive from _NamePath, so the class needs this identity test to count
        // as a subclass of itself.
        if (sub.is(cls_))
          return true;
        int r = PyObject_IsSubclass(sub.ptr(), path_class.ptr());
        if (r < 0)
          throw nb::python_error();
        return r == 1;
      },
      nb::arg("sub"), nb::is_method());
  // Calling the class builds a _NamePath, so NamePath("A", 0) returns the same kind of object as
  // NamePath.A[0].
  ns["__call__"] = nb::cpp_function(
      [path_class](nb::handle, nb::args args) { return path_class(*args); }, nb::is_method());
  nb::object meta = type("_NamePathMeta", nb::make_tuple(type), ns);
  nb::dict body;
  body["__module__"] = "vexopdf._core";
  body["__qualname__"] = "NamePath";
  nb::object named =
      meta("NamePath", nb::make_tuple(nb::module_::import_("builtins").attr("object")), body);
  m.attr("NamePath") = named;
}
