// Object's array editing: assignment by index and slice, append, extend,
// insert, pop, remove, count, index, clear, reverse and wrap_in_array.

#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <algorithm>
#include <string>
#include <vector>

#include "equality.h"
#include "index_arg.h"
#include "method_groups.h"
#include "ownership.h"
#include "primitives.h"

namespace {

void set_index(Handle &self, int index, const Handle &value) {
  int p = normalize_array_index(self, index);
  Handle old = self.getArrayItem(p);
  check_no_direct_cycle(self, value);
  Handle stored = adopt_for_insert(registered_owner(self), self, value);
  self.setArrayItem(p, stored);
  if (!old.isSameObjectAs(stored))
    disown_removed(self, old);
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
    stored.push_back(adopt_for_insert(owner, self, h));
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

} // namespace

SliceSpan resolve_slice(nb::handle slice, Py_ssize_t n) {
  SliceSpan s{};
  if (PySlice_Unpack(slice.ptr(), &s.start, &s.stop, &s.step) < 0)
    throw nb::python_error();
  s.length = PySlice_AdjustIndices(n, &s.start, &s.stop, s.step);
  return s;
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
            // A non-array goes into a new array, one level deeper.
            if (!self.isArray())
              return new_array_checked({self});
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
            self.appendItem(adopt_for_insert(registered_owner(self), self, v));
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
               self.appendItem(adopt_for_insert(owner, self, h));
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
            self.insertItem(static_cast<int>(p), adopt_for_insert(registered_owner(self), self, v));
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
