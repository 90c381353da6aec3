#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include "methods.h"

#include <algorithm>
#include <set>

#include "equality.h"
#include "index_arg.h"
#include "namepath.h"
#include "owner_guard.h"
#include "ownership.h"
#include "primitives.h"
#include "repr.h"
#include "stream_data.h"
#include "typed.h"

namespace {

constexpr Nested own = Nested::own_owners_only;
constexpr Nested nested = Nested::with_nested_owners;

using Handle = QPDFObjectHandle;

nb::object converted(const Handle &h) {
  return handle_to_python(h);
}

std::string name_text(Handle &key) {
  return key.getName();
}

void set_index(Handle &self, int index, const Handle &value) {
  int p = normalize_array_index(self, index);
  Handle old = self.getArrayItem(p);
  check_no_direct_cycle(self, value);
  Handle stored = adopt_for_insert(registered_owner(self), value);
  self.setArrayItem(p, stored);
  if (!old.isSameObjectAs(stored))
    disown_removed(self, old);
}

void delete_index(Handle &self, int index) {
  int p = normalize_array_index(self, index);
  Handle old = self.getArrayItem(p);
  self.eraseItem(p);
  disown_removed(self, old);
}

// Positions of a slice over n items.
struct SliceSpan {
  Py_ssize_t start, stop, step, length;
};

SliceSpan resolve_slice(nb::handle slice, Py_ssize_t n) {
  SliceSpan s{};
  if (PySlice_Unpack(slice.ptr(), &s.start, &s.stop, &s.step) < 0)
    throw nb::python_error();
  s.length = PySlice_AdjustIndices(n, &s.start, &s.stop, s.step);
  return s;
}

Handle get_slice(Handle &self, nb::slice slice) {
  require_array(self, "slice");
  SliceSpan s = resolve_slice(slice, self.getArrayNItems());
  std::vector<Handle> items;
  for (Py_ssize_t i = 0; i < s.length; ++i) {
    int p = static_cast<int>(s.start + i * s.step);
    items.push_back(adopt_array_item(self, p, self.getArrayItem(p)));
  }
  return QPDFObjectHandle::newArray(items);
}

void delete_slice(Handle &self, nb::slice slice) {
  require_array(self, "delete slice");
  SliceSpan s = resolve_slice(slice, self.getArrayNItems());
  std::vector<int> positions;
  for (Py_ssize_t i = 0; i < s.length; ++i)
    positions.push_back(static_cast<int>(s.start + i * s.step));
  std::sort(positions.rbegin(), positions.rend());
  std::vector<Handle> removed;
  for (int p : positions) {
    removed.push_back(self.getArrayItem(p));
    self.eraseItem(p);
  }
  for (auto &r : removed)
    disown_removed(self, r);
}

void set_slice(Handle &self, nb::handle slice, nb::handle value) {
  require_array(self, "set slice");
  nb::object iter = nb::steal(PyObject_GetIter(value.ptr()));
  if (!iter.is_valid()) {
    PyErr_Clear();
    throw nb::type_error("can only assign an iterable");
  }
  const Py_ssize_t n = self.getArrayNItems();
  SliceSpan s = resolve_slice(slice, n);
  // Every stored form is computed before the first item changes, so a
  // value that fails leaves the array as it was.
  std::vector<Handle> added;
  for (;;) {
    nb::object item = nb::steal(PyIter_Next(iter.ptr()));
    if (!item.is_valid())
      break;
    added.push_back(objecthandle_encode(item));
  }
  if (PyErr_Occurred())
    throw nb::python_error();
  QPDF *owner = registered_owner(self);
  for (auto &h : added) {
    check_not_foreign(owner, h);
    check_no_direct_cycle(self, h);
  }
  if (s.step != 1 && static_cast<Py_ssize_t>(added.size()) != s.length)
    throw nb::value_error(("attempt to assign sequence of size " + std::to_string(added.size()) +
                           " to extended slice of size " + std::to_string(s.length))
                              .c_str());
  std::vector<Handle> stored;
  for (auto &h : added)
    stored.push_back(adopt_for_insert(owner, h));
  std::vector<Handle> kept;
  if (s.step == 1) {
    for (Py_ssize_t i = 0; i < s.length; ++i) {
      kept.push_back(self.getArrayItem(static_cast<int>(s.start)));
      self.eraseItem(static_cast<int>(s.start));
    }
    for (size_t i = 0; i < stored.size(); ++i)
      self.insertItem(static_cast<int>(s.start + static_cast<Py_ssize_t>(i)), stored[i]);
  } else {
    Py_ssize_t p = s.start;
    for (auto &h : stored) {
      kept.push_back(self.getArrayItem(static_cast<int>(p)));
      self.setArrayItem(static_cast<int>(p), h);
      p += s.step;
    }
  }
  for (auto &k : kept) {
    bool still =
        std::any_of(added.begin(), added.end(), [&](Handle &h) { return h.isSameObjectAs(k); }) ||
        std::any_of(stored.begin(), stored.end(), [&](Handle &h) { return h.isSameObjectAs(k); });
    if (!still)
      disown_removed(self, k);
  }
}

std::set<std::string> keys_of(Handle &h) {
  return h.isStream() ? h.getDict().getKeys() : h.getKeys();
}

void emplace(Handle &self, Handle &other, const std::vector<std::string> &retain) {
  if (registered_owner(self) != registered_owner(other))
    throw nb::type_error("Objects must have the same owner for emplace()");
  std::set<std::string> r(retain.begin(), retain.end());
  std::set<std::string> s = keys_of(self);
  std::set<std::string> o = keys_of(other);
  for (auto &k : o)
    if (!r.count(k))
      object_set_key(self, k, object_get_key(other, k));
  for (auto &k : s)
    if (!o.count(k) && !r.count(k))
      object_del_key(self, k);
}

nb::object getattr_entry(Handle &self, const std::string &name) {
  try {
    return converted(object_get_key(self, "/" + name));
  } catch (nb::builtin_exception &e) {
    if (e.type() == nb::exception_type::key_error) {
      bool upper = !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
      PyErr_SetString(PyExc_AttributeError, upper ? e.what() : name.c_str());
      throw nb::python_error();
    }
    if (e.type() == nb::exception_type::value_error && name == "__name__") {
      PyErr_SetString(PyExc_AttributeError, "__name__");
      throw nb::python_error();
    }
    throw;
  }
}

bool contains_any(Handle &self, nb::handle key) {
  if (self.isArray()) {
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
    if (e.type() != nb::exception_type::type_error)
      throw;
    return false;
  }
  return object_has_key(self, text);
}

nb::object iterate(Handle &self) {
  if (self.isArray()) {
    nb::object list = nb::cast(list_copy(self));
    return list.attr("__iter__")();
  }
  if (self.isDictionary() || self.isStream()) {
    nb::list keys;
    for (auto &k : keys_of(self))
      keys.append(str_from_utf8_surrogateescape(k));
    return nb::iter(keys);
  }
  throw nb::type_error("__iter__ not available on this type");
}

nb::str object_str(Handle &h) {
  std::string text;
  switch (h.getTypeCode()) {
    case ::ot_name:
      text = h.getName();
      break;
    case ::ot_operator:
      text = h.getOperatorValue();
      break;
    case ::ot_string:
      text = h.getUTF8Value();
      break;
    case ::ot_integer:
      text = std::to_string(h.getIntValue());
      break;
    case ::ot_boolean:
      text = h.getBoolValue() ? "True" : "False";
      break;
    case ::ot_real:
      text = h.getRealValue();
      break;
    default:
      text = objecthandle_repr(h);
      break;
  }
  return nb::str(text.data(), text.size());
}

nb::bytes object_bytes(Handle &h) {
  std::string data;
  if (h.isName()) {
    data = h.getName();
  } else if (h.isStream()) {
    auto buffer = h.getStreamData(qpdf_dl_generalized);
    return to_bytes(*buffer);
  } else if (h.isOperator()) {
    data = h.getOperatorValue();
  } else {
    data = h.getStringValue();
  }
  return to_bytes(data);
}

// One getter family: the same lookup with a str key, a Name key and a path.
using ConvertWithDefault = nb::object (*)(Handle &, nb::handle, bool);

nb::object convert_found(Handle &self, std::optional<Handle> found, nb::handle dflt, bool coerce,
                         ConvertWithDefault convert) {
  if (!found)
    return nb::borrow(dflt);
  ValueOwnerLock lock(self, *found);
  return convert(*found, dflt, coerce);
}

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

nb::object as_str_any(Handle &h, nb::handle dflt, bool) {
  return object_as_str(h, dflt);
}
nb::object as_bytes_any(Handle &h, nb::handle dflt, bool) {
  return object_as_bytes(h, dflt);
}
nb::object as_list_any(Handle &h, nb::handle dflt, bool) {
  return object_as_list(h, dflt);
}
nb::object as_dict_any(Handle &h, nb::handle dflt, bool) {
  return object_as_dict(h, dflt);
}

// A conversion method with and without a default.
template <class Strict>
void def_conversion(nb::class_<Handle> &cls, const char *name, Strict strict,
                    ConvertWithDefault with_default) {
  cls.def(
      name,
      [strict](Handle &self, bool coerce) {
        OwnerGuard guard(nested, self);
        return strict(self, coerce);
      },
      nb::kw_only(), nb::arg("coerce") = false);
  cls.def(
      name,
      [with_default](Handle &self, nb::handle dflt, bool coerce) {
        OwnerGuard guard(nested, self);
        return with_default(self, dflt, coerce);
      },
      nb::arg("default").none(), nb::kw_only(), nb::arg("coerce") = false);
}

template <class Strict>
void def_plain_conversion(nb::class_<Handle> &cls, const char *name, Strict strict,
                          ConvertWithDefault with_default) {
  cls.def(name, [strict](Handle &self) {
    OwnerGuard guard(nested, self);
    return strict(self);
  });
  cls.def(
      name,
      [with_default](Handle &self, nb::handle dflt) {
        OwnerGuard guard(nested, self);
        return with_default(self, dflt, false);
      },
      nb::arg("default").none());
}

nb::tuple objgen(Handle &h) {
  OwnerGuard guard(own, h);
  QPDFObjGen og = h.getObjGen();
  return nb::make_tuple(og.getObj(), og.getGen());
}

void init_item_methods(nb::class_<Handle> &cls) {
  // Item and attribute access.
  cls.def("__getitem__",
          [](Handle &self, int index) {
            Handle item;
            {
              OwnerGuard guard(own, self);
              int p = normalize_array_index(self, index);
              item = adopt_array_item(self, p, self.getArrayItem(p));
            }
            return converted(item);
          })
      .def("__getitem__",
           [](Handle &self, Handle &key) {
             Handle value;
             {
               OwnerGuard guard(own, self, key);
               value = object_get_key(self, name_text(key));
             }
             return converted(value);
           })
      .def("__getitem__",
           [](Handle &self, const NamePath &path) {
             Handle value;
             {
               OwnerGuard guard(nested, self);
               value = path.empty() ? self : walk_name_path(self, path, false);
             }
             return converted(value);
           })
      .def("__getitem__",
           [](Handle &self, nb::slice slice) {
             OwnerGuard guard(nested, self);
             return get_slice(self, slice);
           })
      .def(
          "__getitem__",
          [](Handle &self, nb::handle key) {
            Handle value;
            {
              OwnerGuard guard(own, self);
              value = object_get_key(self, key_from_python(key));
            }
            return converted(value);
          },
          nb::arg().none());
  cls.def("__setitem__",
          [](Handle &self, Handle &key, Handle &value) {
            OwnerGuard guard(own, self, key, value);
            object_set_key(self, name_text(key), value);
          })
      .def(
          "__setitem__",
          [](Handle &self, Handle &key, const EncodableHandle &value) {
            OwnerGuard guard(own, self, key, value);
            const Handle &v = value.get();
            object_set_key(self, name_text(key), v);
          },
          nb::arg("name"), nb::arg("value").none());
  cls.def("copy",
          [](Handle &self) {
            OwnerGuard guard(nested, self);
            if (!self.isDictionary() && !self.isStream() && !self.isArray())
              throw nb::type_error((std::string("vexopdf.Object is not an Array, Dictionary or "
                                                "Stream: cannot copy an object of type ") +
                                    self.getTypeName())
                                       .c_str());
            return object_copy(self);
          })
      .def(
          "_emplace",
          [](Handle &self, Handle &other, const std::vector<std::string> &retain) {
            OwnerGuard guard(nested, self, other);
            emplace(self, other, retain);
          },
          nb::arg("other"), nb::arg("retain"))
      .def("update",
           [](Handle &self, nb::dict items) {
             OwnerGuard guard(nested, self);
             for (auto [key, value] : items) {
               std::string text = nb::cast<std::string>(nb::str(key));
               object_set_key(self, text, objecthandle_encode(value));
             }
           })
      .def("update", [](Handle &self, Handle &other) {
        OwnerGuard guard(nested, self, other);
        if (other.isStream())
          throw nb::type_error(
              "update(): cannot update from a Stream; use .update(other.stream_dict()) instead");
        if (!other.isDictionary())
          throw nb::type_error("update() argument must be a dictionary");
        for (auto item : other.ditems())
          object_set_key(self, item.first, item.second);
      });
  cls.def("__setitem__",
          [](Handle &self, const NamePath &path, Handle &value) {
            OwnerGuard guard(nested, self, value);
            name_path_assign(self, path, value);
          })
      .def(
          "__setitem__",
          [](Handle &self, const NamePath &path, const EncodableHandle &value) {
            OwnerGuard guard(nested, self, value);
            name_path_assign(self, path, value.get());
          },
          nb::arg("path"), nb::arg("value").none());
  cls.def("__delitem__",
          [](Handle &self, const NamePath &path) {
            OwnerGuard guard(nested, self);
            PathParent pp = name_path_parent(self, path, "delete");
            ValueOwnerLock lock(self, pp.parent);
            if (auto *index = std::get_if<int32_t>(&pp.last))
              delete_index(pp.parent, *index);
            else
              object_del_key(pp.parent, std::get<std::string>(pp.last));
          })
      .def("__delitem__",
           [](Handle &self, int index) {
             OwnerGuard guard(own, self);
             delete_index(self, index);
           })
      .def("__delitem__",
           [](Handle &self, Handle &key) {
             OwnerGuard guard(own, self, key);
             object_del_key(self, name_text(key));
           })
      .def("__delitem__",
           [](Handle &self, nb::slice slice) {
             OwnerGuard guard(nested, self);
             delete_slice(self, slice);
           })
      .def(
          "__delitem__",
          [](Handle &self, nb::handle key) {
            OwnerGuard guard(own, self);
            object_del_key(self, key_from_python(key));
          },
          nb::arg().none());
  cls.def("__getattr__",
          [](Handle &self, const std::string &name) {
            OwnerGuard guard(own, self);
            return getattr_entry(self, name);
          })
      .def_prop_rw(
          "stream_dict",
          [](Handle &self) {
            OwnerGuard guard(nested, self);
            return self.getDict();
          },
          [](Handle &self, Handle &value) {
            OwnerGuard guard(nested, self, value);
            QPDF *owner = registered_owner(self);
            check_not_foreign(owner, value);
            adopt_into(owner, value);
            self.replaceDict(value);
          })
      .def(
          "__setattr__",
          [](nb::handle self_obj, const std::string &name, nb::handle value) {
            Handle &self = nb::cast<Handle &>(self_obj);
            if (self.isDictionary() || (self.isStream() && name != "stream_dict")) {
              if (auto *v = bound_value<Handle>(value)) {
                OwnerGuard guard(own, self, *v);
                object_set_key(self, "/" + name, *v);
              } else {
                OwnerGuard guard(own, self);
                object_set_key(self, "/" + name, objecthandle_encode(value));
              }
              return;
            }
            nb::object base = nb::module_::import_("builtins").attr("object");
            base.attr("__setattr__")(converted(self), nb::str(name.c_str()), value);
          },
          nb::arg("name"), nb::arg("value").none())
      .def("__delattr__",
           [](Handle &self, const std::string &name) {
             OwnerGuard guard(own, self);
             object_del_key(self, "/" + name);
           })
      .def("__dir__", [](Handle &self) {
        OwnerGuard guard(nested, self);
        nb::list out;
        nb::object me = converted(self);
        nb::object names =
            nb::handle(reinterpret_cast<PyObject *>(Py_TYPE(me.ptr()))).attr("__dict__");
        for (nb::handle k : names)
          out.append(k);
        if (self.isDictionary() || self.isStream()) {
          for (auto &k : keys_of(self)) {
            if (k.size() <= 1)
              continue;
            out.append(nb::str(k.data() + 1, k.size() - 1));
          }
        }
        return out;
      });
}

void init_lookup_methods(nb::class_<Handle> &cls) {
  // Lookups, keys and iteration.
  cls.def(
         "get",
         [](Handle &self, const std::string &key, nb::handle dflt) -> nb::object {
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
            for (auto &k : keys_of(self))
              out.add(str_from_utf8_surrogateescape(k));
            return out;
          })
      .def("__contains__",
           [](Handle &self, const NamePath &path) {
             OwnerGuard guard(nested, self);
             if (path.empty())
               return true;
             try {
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

void init_conversion_methods(nb::class_<Handle> &cls) {
  // Typed conversions of the object itself.
  def_conversion(
      cls, "as_int",
      [](Handle &h, bool coerce) {
        auto v = object_to_int(h, coerce);
        if (!v)
          raise_expected_type(h, "integer");
        return nb::int_(*v);
      },
      object_as_int);
  def_conversion(
      cls, "as_bool",
      [](Handle &h, bool coerce) {
        auto v = object_to_bool(h, coerce);
        if (!v)
          raise_expected_type(h, "boolean");
        return *v;
      },
      object_as_bool);
  def_conversion(
      cls, "as_float",
      [](Handle &h, bool coerce) {
        auto v = object_to_double(h, coerce);
        if (!v)
          raise_expected_type(h, "numeric");
        return *v;
      },
      object_as_float);
  def_conversion(
      cls, "as_decimal",
      [](Handle &h, bool coerce) {
        nb::object v = object_to_decimal(h, coerce);
        if (!v.is_valid())
          raise_expected_type(h, "real");
        return v;
      },
      object_as_decimal);
  def_plain_conversion(
      cls, "as_str",
      [](Handle &h) {
        if (!h.isString())
          raise_expected_type(h, "string");
        return object_as_str(h, nb::none());
      },
      as_str_any);
  def_plain_conversion(
      cls, "as_bytes",
      [](Handle &h) {
        if (!h.isString())
          raise_expected_type(h, "string");
        return object_as_bytes(h, nb::none());
      },
      as_bytes_any);

  cls.def("_ipython_key_completions_",
          [](nb::handle self_obj) -> nb::object {
            Handle &self = nb::cast<Handle &>(self_obj);
            {
              OwnerGuard guard(nested, self);
              if (!self.isDictionary() && !self.isStream())
                return nb::none();
            }
            return converted(self).attr("keys")();
          })
      .def("__iter__",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             return iterate(self);
           })
      .def("items",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             return object_items_dict(self, "items").attr("items")();
           })
      .def("values",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             return object_items_dict(self, "values").attr("values")();
           })
      .def("__str__",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             return object_str(self);
           })
      .def("__bytes__", [](Handle &self) {
        OwnerGuard guard(nested, self);
        return object_bytes(self);
      });
}

void init_array_methods(nb::class_<Handle> &cls) {
  // Array editing.
  cls.def("__setitem__",
          [](Handle &self, int index, Handle &value) {
            OwnerGuard guard(nested, self, value);
            set_index(self, index, value);
          })
      .def(
          "__setitem__",
          [](Handle &self, int index, const EncodableHandle &value) {
            OwnerGuard guard(nested, self, value);
            int p = normalize_array_index(self, index);
            set_index(self, p, value.get());
          },
          nb::arg("index"), nb::arg("value").none())
      .def(
          "__setitem__",
          [](Handle &self, nb::slice slice, nb::handle value) {
            if (auto *v = bound_value<Handle>(value)) {
              OwnerGuard guard(nested, self, *v);
              set_slice(self, slice, value);
            } else {
              OwnerGuard guard(nested, self);
              set_slice(self, slice, value);
            }
          },
          nb::arg("slice"), nb::arg("value").none())
      .def(
          "__setitem__",
          [](Handle &self, nb::handle key, const EncodableHandle &value) {
            OwnerGuard guard(own, self, value);
            std::string text = key_from_python(key);
            object_set_key(self, text, value.get());
          },
          nb::arg("key").none(), nb::arg("value").none());
  cls.def("wrap_in_array",
          [](Handle &self) {
            OwnerGuard guard(nested, self);
            return self.wrapInArray();
          })
      .def(
          "append",
          [](Handle &self, const EncodableHandle &value) {
            OwnerGuard guard(nested, self, value);
            const Handle &v = value.get();
            // qpdf only warns when a document's non-array is appended to,
            // which would report success having stored nothing.
            require_array(self, "append to");
            check_no_direct_cycle(self, v);
            self.appendItem(adopt_for_insert(registered_owner(self), v));
          },
          nb::arg("pyitem").none())
      .def("extend",
           [](Handle &self, nb::iterable items) {
             OwnerGuard guard(nested, self);
             require_array(self, "extend");
             std::vector<Handle> added;
             for (nb::handle item : items)
               added.push_back(objecthandle_encode(item));
             QPDF *owner = registered_owner(self);
             for (auto &h : added) {
               check_not_foreign(owner, h);
               check_no_direct_cycle(self, h);
             }
             for (auto &h : added)
               self.appendItem(adopt_for_insert(owner, h));
           })
      .def("clear",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             require_array(self, "clear");
             std::vector<Handle> removed;
             for (int p = self.getArrayNItems() - 1; p >= 0; --p) {
               removed.push_back(self.getArrayItem(p));
               self.eraseItem(p);
             }
             for (auto &r : removed)
               disown_removed(self, r);
           })
      .def("reverse",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             require_array(self, "reverse");
             int n = self.getArrayNItems();
             for (int i = 0; i < n / 2; ++i) {
               Handle a = self.getArrayItem(i);
               Handle b = self.getArrayItem(n - 1 - i);
               self.setArrayItem(i, b);
               self.setArrayItem(n - 1 - i, a);
             }
           })
      .def(
          "insert",
          [](Handle &self, IndexArg<int> index, const EncodableHandle &value) {
            OwnerGuard guard(nested, self, value);
            require_array(self, "insert");
            long long n = self.getArrayNItems();
            const Handle &v = value.get();
            long long p = index.value;
            if (p < 0)
              p += n;
            p = std::min(std::max(p, 0LL), n);
            check_no_direct_cycle(self, v);
            self.insertItem(static_cast<int>(p), adopt_for_insert(registered_owner(self), v));
          },
          nb::arg("index"), nb::arg("value").none())
      .def(
          "pop",
          [](Handle &self, IndexArg<int> index) {
            Handle item;
            {
              OwnerGuard guard(own, self);
              require_array(self, "pop");
              int p = normalize_array_index(self, index);
              item = self.getArrayItem(p);
              self.eraseItem(p);
              disown_removed(self, item);
            }
            return converted(item);
          },
          nb::arg("index") = IndexArg<int>{-1})
      .def(
          "remove",
          [](Handle &self, const EncodableHandle &value) {
            OwnerGuard guard(nested, self, value);
            require_array(self, "remove");
            const Handle &v = value.get();
            int n = self.getArrayNItems();
            for (int p = 0; p < n; ++p) {
              Handle item = self.getArrayItem(p);
              if (objecthandle_equal(item, v)) {
                self.eraseItem(p);
                disown_removed(self, item);
                return;
              }
            }
            throw nb::value_error("item not in array");
          },
          nb::arg("value").none())
      .def(
          "index",
          [](Handle &self, const EncodableHandle &value) {
            OwnerGuard guard(nested, self, value);
            require_array(self, "index");
            const Handle &v = value.get();
            int n = self.getArrayNItems();
            for (int p = 0; p < n; ++p)
              if (objecthandle_equal(self.getArrayItem(p), v))
                return p;
            throw nb::value_error("item not in array");
          },
          nb::arg("value").none())
      .def(
          "count",
          [](Handle &self, const EncodableHandle &value) {
            OwnerGuard guard(nested, self, value);
            require_array(self, "count");
            const Handle &v = value.get();
            int count = 0;
            for (auto &item : self.getArrayAsVector())
              if (objecthandle_equal(item, v))
                ++count;
            return count;
          },
          nb::arg("value").none());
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

} // namespace

void init_object_methods(nb::class_<Handle> &cls) {
  // Overloads of one name (__getitem__, __setitem__) are tried in the order
  // they were added, so the groups keep this order.
  init_item_methods(cls);
  init_lookup_methods(cls);
  init_conversion_methods(cls);
  init_array_methods(cls);
  init_stream_methods(cls);
  cls.def_prop_ro("_objgen", &objgen).def_prop_ro("objgen", &objgen);
  init_parse_methods(cls);
  init_typed_getters(cls);
}
