// Object's lookups: get and get_raw with defaults, membership, keys, and
// the object as a list or dict.

#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <set>
#include <string>

#include "method_groups.h"
#include "namepath.h"
#include "primitives.h"
#include "typed.h"

namespace {

// Answers membership for values that are neither a path nor a bound object. An array is searched
// for an equal element after encoding the value; anything else is treated as a holder of keys.
bool contains_any(Handle &self, nb::handle key) {
  if (self.isArray()) {
    // This test must stand before the encoding step, so text raises an error on an array instead
    // of being matched under one of its possible meanings.
    if (PyUnicode_Check(key.ptr()) || PyBytes_Check(key.ptr()))
      throw nb::type_error(
          "Testing `str in vexopdf.Array` is not supported due to ambiguity. Use "
          "`vexopdf.String('...') in vexopdf.Array`.");
    return array_contains(self, objecthandle_encode(key));
  }
  std::string text;
  try {
    text = key_from_python(key);
  } catch (nb::builtin_exception &e) {
    // A value whose type cannot serve as a key cannot be present, so a type error means False.
    // Other errors, such as one for a malformed key, still reach the caller.
    if (e.type() != nb::exception_type::type_error)
      throw;
    return false;
  }
  return object_has_key(self, text);
}

} // namespace

// Returns the keys by value and sorted, so a caller may add or delete entries while looping over
// the result, as emplace does. For a stream the keys come from its dictionary.
std::set<std::string> keys_of(Handle &h) {
  return h.isStream() ? h.getDict().getKeys() : h.getKeys();
}

void init_lookup_methods(nb::class_<Handle> &cls) {
  // Lookups, keys and iteration.
  cls.def(
         "get",
         [](Handle &self, const std::string &key, nb::handle dflt) -> nb::object {
           // An empty optional marks a missing entry. Only a found value is converted, after the
           // guard's block has ended; the default is returned as the very object passed in, with
           // no encoding or conversion.
           std::optional<Handle> found;
           {
             OwnerGuard guard(own, self);
             found = try_get_key(self, key);
           }
           return found ? converted(*found) : nb::borrow(dflt);
         },
         nb::arg("key"), nb::arg("default").none() = nb::none())
      .def(
          "get",
          [](Handle &self, Handle &key, nb::handle dflt) -> nb::object {
            std::optional<Handle> found;
            {
              OwnerGuard guard(own, self, key);
              found = try_get_key(self, key.getName());
            }
            return found ? converted(*found) : nb::borrow(dflt);
          },
          nb::arg("key"), nb::arg("default").none() = nb::none())
      .def(
          "get",
          [](Handle &self, const NamePath &path, nb::handle dflt) -> nb::object {
            std::optional<Handle> found;
            {
              OwnerGuard guard(nested, self);
              found = try_walk_name_path(self, path);
            }
            return found ? converted(*found) : nb::borrow(dflt);
          },
          nb::arg("path"), nb::arg("default").none() = nb::none());
  cls.def(
         "get_raw",
         [](Handle &self, const std::string &key, nb::handle dflt) -> nb::object {
           // Differs from get in the last step: the entry is wrapped by wrap_raw_object instead of
           // going through converted(), and the guard stays held while that happens. A missing
           // entry gives the default here too.
           OwnerGuard guard(own, self);
           auto found = try_get_key(self, key);
           return found ? wrap_raw_object(*found) : nb::borrow(dflt);
         },
         nb::arg("key"), nb::arg("default").none() = nb::none())
      .def(
          "get_raw",
          [](Handle &self, Handle &key, nb::handle dflt) -> nb::object {
            OwnerGuard guard(own, self, key);
            auto found = try_get_key(self, key.getName());
            return found ? wrap_raw_object(*found) : nb::borrow(dflt);
          },
          nb::arg("key"), nb::arg("default").none() = nb::none())
      .def(
          "get_raw",
          [](Handle &self, const NamePath &path, nb::handle dflt) -> nb::object {
            OwnerGuard guard(nested, self);
            auto found = try_walk_name_path(self, path);
            return found ? wrap_raw_object(*found) : nb::borrow(dflt);
          },
          nb::arg("path"), nb::arg("default").none() = nb::none());
  cls.def("keys",
          [](Handle &self) {
            OwnerGuard guard(own, self);
            nb::set out;
            // The result is a Python set, so the sorted order of keys_of is not kept. Decoding
            // with surrogateescape lets a key with bytes that are not UTF-8 come through: a stray
            // byte 0xE9 becomes the character U+DCE9.
            for (auto &k : keys_of(self))
              out.add(str_from_utf8_surrogateescape(k));
            return out;
          })
      .def("__contains__",
           [](Handle &self, const NamePath &path) {
             OwnerGuard guard(nested, self);
             // An empty path names the object itself, which is there by definition.
             if (path.empty())
               return true;
             try {
               // Membership is tested by making the walk and dropping its result. A missing key,
               // an index out of range and a step into an object of the wrong kind all mean the
               // path does not exist; other errors are passed on.
               walk_name_path(self, path, false);
               return true;
             } catch (nb::builtin_exception &e) {
               auto t = e.type();
               if (t == nb::exception_type::key_error || t == nb::exception_type::index_error ||
                   t == nb::exception_type::type_error)
                 return false;
               throw;
             }
           })
      .def("__contains__",
           [](Handle &self, Handle &key) {
             OwnerGuard guard(nested, self, key);
             // Arrays are handled before the Name check because an element may be of any kind. A
             // String object is a valid question for an array but raises for a dictionary.
             if (self.isArray())
               return array_contains(self, key);
             if (!key.isName())
               throw nb::type_error("Dictionaries can only contain Names");
             return object_has_key(self, key.getName());
           })
      .def(
          "__contains__",
          [](Handle &self, nb::handle key) {
            OwnerGuard guard(nested, self);
            return contains_any(self, key);
          },
          nb::arg("key").none());
  // The two forms differ by argument count. Calling as_list() raises when the object is not an
  // array, while as_list(None) passes None as an explicit default to object_as_list. The as_dict
  // pair works the same way.
  cls.def("as_list",
          [](Handle &self) {
            OwnerGuard guard(nested, self);
            if (!self.isArray())
              raise_expected_type(self, "array");
            return list_copy(self);
          })
      .def(
          "as_list",
          [](Handle &self, nb::handle dflt) {
            OwnerGuard guard(nested, self);
            return object_as_list(self, dflt);
          },
          nb::arg("default").none())
      .def("as_dict",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             // A stream does not pass this test, so as_dict() raises for it; its entries are
             // reached through stream_dict.
             if (!self.isDictionary())
               raise_expected_type(self, "dictionary");
             return mapping_copy(self);
           })
      .def(
          "as_dict",
          [](Handle &self, nb::handle dflt) {
            OwnerGuard guard(nested, self);
            return object_as_dict(self, dflt);
          },
          nb::arg("default").none());
}
