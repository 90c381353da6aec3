#include "sequence_args.h"

namespace nb = nanobind;

bool sequence_items(nb::handle src, std::vector<nb::object> &items, Py_ssize_t expected) noexcept {
  items.clear();
  PyObject *o = src.ptr();
  if (PyUnicode_Check(o) || PyBytes_Check(o) || !PySequence_Check(o))
    return false;
  Py_ssize_t size = PySequence_Size(o);
  if (size < 0 || (expected >= 0 && size != expected)) {
    PyErr_Clear();
    return false;
  }
  try {
    // The size comes from __len__, which may claim anything: the items are
    // collected one at a time, never into room reserved by that claim.
    for (Py_ssize_t i = 0; i < size; ++i) {
      nb::object item = nb::steal(PySequence_GetItem(o, i));
      if (!item.is_valid()) {
        PyErr_Clear();
        items.clear();
        return false;
      }
      items.push_back(std::move(item));
    }
  } catch (...) {
    PyErr_Clear();
    items.clear();
    return false;
  }
  return true;
}
