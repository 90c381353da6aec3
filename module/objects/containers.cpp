#include <nanobind/stl/bind_map.h>
#include <nanobind/stl/bind_vector.h>
#include <nanobind/stl/string.h>

#include "containers.h"

#include <optional>

#include "conversion.h"
#include "equality.h"
#include "index_arg.h"
#include "repr.h"

void remove_generated_method(nb::handle cls, const char *name) {
  // The generated set depends on whether the handle type compares equal,
  // which differs between qpdf versions.
  nb::object own = cls.attr("__dict__");
  if (PyMapping_HasKeyString(own.ptr(), name))
    nb::delattr(cls, name);
}

namespace {

[[noreturn]] void raise_bare_index_error() {
  PyErr_SetNone(PyExc_IndexError);
  throw nb::python_error();
}

// The position of a possibly negative index; the end itself only where
// inserting.
long long list_position(const ObjectList &self, long long index, bool end_allowed) {
  const long long n = static_cast<long long>(self.size());
  if (index < 0)
    index += n;
  if (index < 0 || index > n || (index == n && !end_allowed))
    raise_bare_index_error();
  return index;
}

// Another list, or a list or tuple whose every item encodes.
std::optional<ObjectList> as_sequence(nb::handle other) {
  if (nb::isinstance<ObjectList>(other))
    return nb::cast<const ObjectList &>(other);
  if (!PyList_Check(other.ptr()) && !PyTuple_Check(other.ptr()))
    return std::nullopt;
  ObjectList out;
  for (nb::handle item : nb::borrow<nb::iterable>(other)) {
    QPDFObjectHandle h;
    if (!try_encode(item, h))
      return std::nullopt;
    out.push_back(h);
  }
  return out;
}

ObjectList encode_all(nb::iterable items) {
  ObjectList out;
  for (nb::handle item : items)
    out.push_back(objecthandle_encode(item));
  return out;
}

nb::object list_eq(const ObjectList &self, nb::handle other) {
  auto seq = as_sequence(other);
  if (!seq)
    return nb::borrow(Py_NotImplemented);
  ObjectList mine = self;
  if (mine.size() != seq->size())
    return nb::bool_(false);
  for (size_t i = 0; i < mine.size(); ++i)
    if (!objecthandle_equal_locked(mine[i], (*seq)[i]))
      return nb::bool_(false);
  return nb::bool_(true);
}

// != as the negation of ==, passing NotImplemented on.
template <class T, nb::object (*Equal)(const T &, nb::handle)>
nb::object not_equal(const T &self, nb::handle other) {
  nb::object r = Equal(self, other);
  if (r.is(Py_NotImplemented))
    return r;
  return nb::bool_(!nb::cast<bool>(r));
}

} // namespace

void init_object_list(nb::module_ &m) {
  auto cls = nb::bind_vector<ObjectList>(m, "_ObjectList");
  // The generated constructor from an iterable lets the C++ cast error of a
  // non-Object item through as "std::bad_cast"; the module's cast error reads
  // "bad cast" everywhere else.
  remove_generated_method(cls, "__init__");
  cls.def(nb::init<>())
      .def(nb::init<const ObjectList &>())
      .def("__init__", [](ObjectList *self, nb::iterable items) {
        ObjectList out;
        for (nb::handle item : items) {
          if (!nb::isinstance<QPDFObjectHandle>(item))
            raise_cast_error_text("bad cast");
          out.push_back(*nb::inst_ptr<QPDFObjectHandle>(item));
        }
        new (self) ObjectList(std::move(out));
      });
  remove_generated_method(cls, "__repr__");
  cls.def("__repr__", [](const ObjectList &self) {
    ObjectList items = self;
    std::string out = "vexopdf._core._ObjectList([";
    for (size_t i = 0; i < items.size(); ++i) {
      if (i)
        out += ", ";
      out += objecthandle_repr(items[i]);
    }
    return out + "])";
  });
  for (const char *name : {"__eq__", "__ne__", "__contains__", "count", "remove"})
    remove_generated_method(cls, name);
  cls.def("__eq__", &list_eq, nb::is_operator(), nb::arg().none())
      .def("__ne__", &not_equal<ObjectList, list_eq>, nb::is_operator(), nb::arg().none())
      .def(
          "__contains__",
          [](const ObjectList &self, nb::handle value) {
            QPDFObjectHandle h;
            if (!try_encode(value, h))
              return false;
            ObjectList items = self;
            for (auto &item : items)
              if (objecthandle_equal_locked(item, h))
                return true;
            return false;
          },
          nb::arg().none())
      .def(
          "count",
          [](const ObjectList &self, nb::handle value) {
            QPDFObjectHandle h;
            if (!try_encode(value, h))
              return size_t(0);
            ObjectList items = self;
            size_t n = 0;
            for (auto &item : items)
              if (objecthandle_equal_locked(item, h))
                ++n;
            return n;
          },
          nb::arg("value").none(), "Return number of occurrences of `value`.")
      .def(
          "remove",
          [](ObjectList &self, nb::handle value) {
            QPDFObjectHandle h;
            if (try_encode(value, h)) {
              ObjectList items = self;
              for (auto &item : items) {
                if (!objecthandle_equal_locked(item, h))
                  continue;
                for (auto it = self.begin(); it != self.end(); ++it) {
                  if (it->isSameObjectAs(item)) {
                    self.erase(it);
                    return;
                  }
                }
              }
            }
            throw nb::value_error("_ObjectList.remove(x): x not in list");
          },
          nb::arg("value").none(), "Remove first occurrence of `value`.")
      .def(
          "append",
          [](ObjectList &self, nb::handle value) { self.push_back(objecthandle_encode(value)); },
          nb::arg().none())
      .def(
          "insert",
          [](ObjectList &self, IndexArg<long long> index, nb::handle value) {
            QPDFObjectHandle h = objecthandle_encode(value);
            self.insert(self.begin() + list_position(self, index, true), h);
          },
          nb::arg(), nb::arg().none())
      .def("extend",
           [](ObjectList &self, nb::iterable items) {
             ObjectList added = encode_all(items);
             self.insert(self.end(), added.begin(), added.end());
           })
      .def(
          "__setitem__",
          [](ObjectList &self, IndexArg<long long> index, nb::handle value) {
            QPDFObjectHandle h = objecthandle_encode(value);
            self[static_cast<size_t>(list_position(self, index, false))] = h;
          },
          nb::arg(), nb::arg().none())
      .def("__setitem__", [](ObjectList &self, nb::slice slice, nb::iterable items) {
        ObjectList added = encode_all(items);
        auto [start, stop, step, length] = slice.compute(self.size());
        (void)stop;
        if (length != added.size())
          throw nb::index_error(
              "The left and right hand side of the slice assignment have mismatched sizes!");
        for (size_t i = 0; i < length; ++i) {
          self[start] = added[i];
          start += step;
        }
      });
}

namespace {

// The key text of a str or Name key.
std::optional<std::string> mapping_key(nb::handle key) {
  if (PyUnicode_Check(key.ptr()))
    return nb::cast<std::string>(key);
  if (auto *h = bound_value<QPDFObjectHandle>(key))
    if (h->isName())
      return h->getName();
  return std::nullopt;
}

std::string required_key(nb::handle key) {
  auto k = mapping_key(key);
  if (!k)
    throw nb::type_error("_ObjectMapping keys must be str or vexopdf.Name");
  return *k;
}

std::optional<ObjectMap> as_mapping(nb::handle other) {
  if (nb::isinstance<ObjectMap>(other))
    return nb::cast<const ObjectMap &>(other);
  if (!PyDict_Check(other.ptr()))
    return std::nullopt;
  ObjectMap out;
  for (auto [key, value] : nb::borrow<nb::dict>(other)) {
    std::optional<std::string> k;
    try {
      k = mapping_key(key);
    } catch (nb::python_error &) {
      return std::nullopt;
    } catch (nb::cast_error &) {
      return std::nullopt;
    }
    if (!k)
      return std::nullopt;
    QPDFObjectHandle h;
    if (!try_encode(value, h))
      return std::nullopt;
    out.emplace(*k, h);
  }
  return out;
}

nb::object mapping_eq(const ObjectMap &self, nb::handle other) {
  auto theirs = as_mapping(other);
  if (!theirs)
    return nb::borrow(Py_NotImplemented);
  if (self.size() != theirs->size())
    return nb::bool_(false);
  ObjectMap mine = self;
  for (auto &item : mine) {
    auto it = theirs->find(item.first);
    if (it == theirs->end() || !objecthandle_equal_locked(item.second, it->second))
      return nb::bool_(false);
  }
  return nb::bool_(true);
}

} // namespace

void init_object_mapping(nb::module_ &m) {
  auto cls = nb::bind_map<ObjectMap>(m, "_ObjectMapping");
  // The generated constructor from a dict casts each value to the Object
  // class itself, so any value that is not yet an Object ends in
  // "std::bad_cast": values go through the object converter instead.
  remove_generated_method(cls, "__init__");
  cls.def(nb::init<>())
      .def(nb::init<const ObjectMap &>())
      .def("__init__", [](ObjectMap *self, nb::dict items) {
        for (auto [key, value] : items) {
          (void)value;
          if (!PyUnicode_Check(key.ptr()))
            raise_cast_error_text("bad cast");
        }
        new (self) ObjectMap(dict_builder(items));
      });
  for (const char *name :
       {"__eq__", "__ne__", "__contains__", "__getitem__", "__setitem__", "__delitem__"})
    remove_generated_method(cls, name);
  cls.def("__eq__", &mapping_eq, nb::is_operator(), nb::arg().none())
      .def("__ne__", &not_equal<ObjectMap, mapping_eq>, nb::is_operator(), nb::arg().none())
      .def(
          "__contains__",
          [](const ObjectMap &self, nb::handle key) {
            auto k = mapping_key(key);
            return k && self.count(*k) != 0;
          },
          nb::arg().none())
      .def(
          "__getitem__",
          [](const ObjectMap &self, nb::handle key) {
            std::string k = required_key(key);
            auto it = self.find(k);
            if (it == self.end())
              throw nb::key_error(k.c_str());
            return it->second;
          },
          nb::arg().none())
      .def(
          "__setitem__",
          [](ObjectMap &self, nb::handle key, nb::handle value) {
            std::string k = required_key(key);
            self[k] = objecthandle_encode(value);
          },
          nb::arg().none(), nb::arg().none())
      .def(
          "__delitem__",
          [](ObjectMap &self, nb::handle key) {
            std::string k = required_key(key);
            auto it = self.find(k);
            if (it == self.end())
              throw nb::key_error(k.c_str());
            self.erase(it);
          },
          nb::arg().none())
      .def(
          "get",
          [](const ObjectMap &self, nb::handle key, nb::handle dflt) -> nb::object {
            std::string k = required_key(key);
            auto it = self.find(k);
            if (it == self.end())
              return nb::borrow(dflt);
            return handle_to_python(it->second);
          },
          nb::arg("key").none(), nb::arg("default").none() = nb::none())
      .def(
          "update",
          [](ObjectMap &self, nb::handle other) {
            auto theirs = as_mapping(other);
            if (!theirs)
              throw nb::type_error("update() expects a mapping of str to vexopdf.Object");
            for (auto &item : *theirs)
              self[item.first] = item.second;
          },
          nb::arg().none());
}
