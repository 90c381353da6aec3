// Object's typed getters: get_int, get_bool, get_float, get_decimal,
// get_dict, get_list, get_str and get_bytes, each by str key, Name key or
// name path, with a default.

#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <optional>
#include <string>

#include "method_groups.h"
#include "namepath.h"
#include "primitives.h"
#include "typed.h"

namespace {

nb::object convert_found(Handle &self, std::optional<Handle> found, nb::handle dflt, bool coerce,
                         ConvertWithDefault convert) {
  if (!found)
    return nb::borrow(dflt);
  ValueOwnerLock lock(self, *found);
  return convert(*found, dflt, coerce);
}

// One getter family: the same lookup with a str key, a Name key and a path.
void def_getter_family(nb::class_<Handle> &cls, const char *name, ConvertWithDefault convert,
                       bool with_coerce) {
  if (with_coerce) {
    cls.def(
        name,
        [convert](Handle &self, const std::string &key, nb::handle dflt, bool coerce) {
          OwnerGuard guard(own, self);
          return convert_found(self, try_get_key(self, key), dflt, coerce, convert);
        },
        nb::arg("key"), nb::arg("default").none() = nb::none(), nb::kw_only(),
        nb::arg("coerce") = false);
    cls.def(
        name,
        [convert](Handle &self, Handle &key, nb::handle dflt, bool coerce) {
          OwnerGuard guard(own, self, key);
          std::string text = key.getName();
          return convert_found(self, try_get_key(self, text), dflt, coerce, convert);
        },
        nb::arg("key"), nb::arg("default").none() = nb::none(), nb::kw_only(),
        nb::arg("coerce") = false);
    cls.def(
        name,
        [convert](Handle &self, const NamePath &path, nb::handle dflt, bool coerce) {
          OwnerGuard guard(nested, self);
          return convert_found(self, try_walk_name_path(self, path), dflt, coerce, convert);
        },
        nb::arg("key"), nb::arg("default").none() = nb::none(), nb::kw_only(),
        nb::arg("coerce") = false);
  } else {
    cls.def(
        name,
        [convert](Handle &self, const std::string &key, nb::handle dflt) {
          OwnerGuard guard(own, self);
          return convert_found(self, try_get_key(self, key), dflt, false, convert);
        },
        nb::arg("key"), nb::arg("default").none() = nb::none());
    cls.def(
        name,
        [convert](Handle &self, Handle &key, nb::handle dflt) {
          OwnerGuard guard(own, self, key);
          std::string text = key.getName();
          return convert_found(self, try_get_key(self, text), dflt, false, convert);
        },
        nb::arg("key"), nb::arg("default").none() = nb::none());
    cls.def(
        name,
        [convert](Handle &self, const NamePath &path, nb::handle dflt) {
          OwnerGuard guard(nested, self);
          return convert_found(self, try_walk_name_path(self, path), dflt, false, convert);
        },
        nb::arg("key"), nb::arg("default").none() = nb::none());
  }
}

nb::object as_list_any(Handle &h, nb::handle dflt, bool) {
  return object_as_list(h, dflt);
}
nb::object as_dict_any(Handle &h, nb::handle dflt, bool) {
  return object_as_dict(h, dflt);
}

} // namespace

nb::object as_str_any(Handle &h, nb::handle dflt, bool) {
  return object_as_str(h, dflt);
}
nb::object as_bytes_any(Handle &h, nb::handle dflt, bool) {
  return object_as_bytes(h, dflt);
}

void init_typed_getters(nb::class_<Handle> &cls) {
  // The typed getters.
  def_getter_family(cls, "get_int", object_as_int, true);
  def_getter_family(cls, "get_bool", object_as_bool, true);
  def_getter_family(cls, "get_float", object_as_float, true);
  def_getter_family(cls, "get_decimal", object_as_decimal, true);
  def_getter_family(cls, "get_dict", as_dict_any, false);
  def_getter_family(cls, "get_list", as_list_any, false);
  def_getter_family(cls, "get_str", as_str_any, false);
  def_getter_family(cls, "get_bytes", as_bytes_any, false);
}
