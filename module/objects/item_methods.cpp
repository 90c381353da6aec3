// Object's item and attribute access: [] with indexes, keys, name paths
// and slices, item assignment and deletion, copy, _emplace and update, the
// attribute methods and stream_dict.

#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "method_groups.h"
#include "namepath.h"
#include "ownership.h"
#include "primitives.h"
#include "typed.h"

namespace {

// The key handle is read without conversion, so the text keeps the form getName returns, leading
// slash included, and can go straight to the object_*_key functions.
std::string name_text(Handle &key) {
  return key.getName();
}

// Resolves the index once and uses that position for both the read and the erase, so the element
// given to disown_removed is the one that left the array. The read has to come first: after the
// erase, position p holds the following item or lies past the end.
void delete_index(Handle &self, int index) {
  int p = normalize_array_index(self, index);
  Handle old = self.getArrayItem(p);
  self.eraseItem(p);
  disown_removed(self, old);
}

// Builds a new array from the positions start + i * step. With start 4, step -2 and length 3 it
// picks positions 4, 2 and 0, in that order. A slice of length 0 gives an empty array. Each
// element passes through adopt_array_item first, as in the single-index lookup.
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

// Collects the positions first and erases afterwards, because each erase shifts the items behind
// it. For the slice [1::2] over six items the positions are 1, 3 and 5, and they are erased as 5,
// 3, 1.
void delete_slice(Handle &self, nb::slice slice) {
  require_array(self, "delete slice");
  SliceSpan s = resolve_slice(slice, self.getArrayNItems());
  std::vector<int> positions;
  for (Py_ssize_t i = 0; i < s.length; ++i)
    positions.push_back(static_cast<int>(s.start + i * s.step));
  // Sorting over reverse iterators leaves the vector in descending order, whatever the sign of the
  // step. In ascending order, erasing position 1 would move the item at 3 to 2, and the next erase
  // would hit the wrong element.
  std::sort(positions.rbegin(), positions.rend());
  std::vector<Handle> removed;
  for (int p : positions) {
    removed.push_back(self.getArrayItem(p));
    self.eraseItem(p);
  }
  // Disowning waits until every erase is done, so an object that stood at two deleted positions is
  // gone from both before disown_removed first sees it.
  for (auto &r : removed)
    disown_removed(self, r);
}

// Makes self hold the entries of other, apart from the keys in retain, which are neither
// overwritten nor deleted. With self {/A, /B, /P}, other {/B, /C} and retain {/P}, it sets /B and
// /C, deletes /A and leaves /P alone. Retained names are compared as whole keys, so they need the
// leading slash.
void emplace(Handle &self, Handle &other, const std::vector<std::string> &retain) {
  // This test runs before any key is touched, so a refused call leaves self as it was.
  if (registered_owner(self) != registered_owner(other))
    throw nb::type_error("Objects must have the same owner for emplace()");
  std::set<std::string> r(retain.begin(), retain.end());
  std::set<std::string> s = keys_of(self);
  std::set<std::string> o = keys_of(other);
  for (auto &k : o)
    if (!r.count(k))
      object_set_key(self, k, object_get_key(other, k));
  // Walks the keys self had at the start, a copy taken before the first loop, so deleting entries
  // here cannot disturb the iteration.
  for (auto &k : s)
    if (!o.count(k) && !r.count(k))
      object_del_key(self, k);
}

// Turns an attribute name into a key, so obj.Foo reads /Foo. A missing key has to surface as
// AttributeError, because Python's hasattr and getattr with a default only handle that exception,
// not KeyError.
nb::object getattr_entry(Handle &self, const std::string &name) {
  try {
    return converted(object_get_key(self, "/" + name));
  } catch (nb::builtin_exception &e) {
    if (e.type() == nb::exception_type::key_error) {
      // Names starting with A to Z keep the lookup's own message; others report just the attribute
      // name, as an ordinary missing Python attribute would. An empty name counts as not upper
      // case.
      bool upper = !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
      PyErr_SetString(PyExc_AttributeError, upper ? e.what() : name.c_str());
      throw nb::python_error();
    }
    // Only a probe for __name__ has its value error turned into AttributeError. For other names a
    // value error reaches the caller unchanged through the bare throw below.
    if (e.type() == nb::exception_type::value_error && name == "__name__") {
      PyErr_SetString(PyExc_AttributeError, "__name__");
      throw nb::python_error();
    }
    throw;
  }
}

} // namespace

// Overloads are tried in the order they are added, so within __getitem__ and __delitem__ the
// versions for an index, a Name, a path and a slice come before the one taking nb::handle. That
// one accepts any Python object, None included, and would hide whatever followed it.
void init_item_methods(nb::class_<Handle> &cls) {
  // Item and attribute access.
  cls.def("__getitem__",
          [](Handle &self, int index) {
            // Declared outside the inner block so that it outlives the guard: the lookup runs
            // under the guard, and converted() runs once the guard is released. The other
            // __getitem__ overloads that return a single value follow the same pattern.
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
               // The guard covers key as well as self, since name_text reads the key handle too.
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
               // An empty path stands for the object itself, so no walk is made and self is
               // returned.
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
  // A value that is already a bound object matches this overload and is stored without encoding.
  // Other Python values, including None, fall to the EncodableHandle overload that follows.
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
               // Keys go through Python's str(), so the integer key 5 becomes the text "5" before
               // object_set_key sees it. Items are stored one at a time; if one raises, those
               // before it stay stored.
               std::string text = nb::cast<std::string>(nb::str(key));
               object_set_key(self, text, objecthandle_encode(value));
             }
           })
      .def("update", [](Handle &self, Handle &other) {
        OwnerGuard guard(nested, self, other);
        // Tested before the dictionary check because a stream is not a dictionary to isDictionary
        // and would otherwise get the general message without the hint about stream_dict.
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
            // Splits the path into the container that holds the last component and that component
            // itself. For .A.B[2] the parent is the object at .A.B and the last component is the
            // index 2, which goes to delete_index; a name goes to object_del_key.
            PathParent pp = name_path_parent(self, path, "delete");
            // The parent is known only after the walk, so it cannot be named in the guard above.
            // The lock is taken before the deletion and held until the lambda returns.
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
  // Python calls __getattr__ only after normal lookup has failed, so a method or property wins
  // over a key of the same name. An entry /copy must be read with obj["/copy"], since obj.copy is
  // the method.
  cls.def("__getattr__",
          [](Handle &self, const std::string &name) {
            OwnerGuard guard(own, self);
            return getattr_entry(self, name);
          })
      .def_prop_rw(
          "stream_dict",
          [](Handle &self) {
            OwnerGuard guard(nested, self);
            // getDict shares the stream's dictionary instead of copying it, so edits made through
            // the returned object change the stream.
            Handle dict = self.getDict();
            note_stream_dict(dict);
            return dict;
          },
          [](Handle &self, Handle &value) {
            OwnerGuard guard(nested, self, value);
            // The ownership and depth checks come before adopt_into and replaceDict, so a value
            // they reject leaves the stream with its old dictionary.
            QPDF *owner = registered_owner(self);
            check_not_foreign(owner, value);
            check_store_depth(owner, value);
            adopt_into(owner, value);
            self.replaceDict(value);
          })
      .def(
          "__setattr__",
          [](nb::handle self_obj, const std::string &name, nb::handle value) {
            Handle &self = nb::cast<Handle &>(self_obj);
            // Unlike __getattr__, __setattr__ runs for every assignment, so real properties have
            // to be let through by hand. On a stream, stream_dict goes to the property setter and
            // other names become keys; on a dictionary every name becomes a key, even stream_dict.
            if (self.isDictionary() || (self.isStream() && name != "stream_dict")) {
              // A value that is already a bound object joins self in the guard and is stored
              // directly; anything else is encoded first.
              if (auto *v = bound_value<Handle>(value)) {
                OwnerGuard guard(own, self, *v);
                object_set_key(self, "/" + name, *v);
              } else {
                OwnerGuard guard(own, self);
                object_set_key(self, "/" + name, objecthandle_encode(value));
              }
              return;
            }
            // Reached for a stream's stream_dict and for objects that are neither dictionary nor
            // stream. The base implementation finds property setters and raises AttributeError for
            // names it cannot set.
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
            // A key that is only a slash would give an empty attribute name, so it is left out.
            if (k.size() <= 1)
              continue;
            // Drops the leading slash, so /Foo is listed as Foo, the spelling that __getattr__
            // turns back into /Foo.
            out.append(nb::str(k.data() + 1, k.size() - 1));
          }
        }
        return out;
      });
}
