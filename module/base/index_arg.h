// The caster of every integer parameter of the module: a Python int, or in
// the binding library's converting pass an object with __index__, within the
// range of T. nanobind 2.5's own integer casters convert anything int()
// accepts in that pass, even "3" or Decimal("2.5").
#pragma once

#include <nanobind/nanobind.h>

template <class T>
struct IndexArg {
  T value{};
  operator T() const noexcept { return value; }
};

namespace nanobind::detail {

template <class T>
struct type_caster<IndexArg<T>> {
  NB_TYPE_CASTER(IndexArg<T>, const_name("int"))

  bool from_python(handle src, uint8_t flags, cleanup_list *cleanup) noexcept {
    make_caster<T> inner;
    if (PyLong_CheckExact(src.ptr())) {
      if (!inner.from_python(src, 0, cleanup))
        return false;
    } else if ((flags & (uint8_t)cast_flags::convert) && PyIndex_Check(src.ptr())) {
      PyObject *index = PyNumber_Index(src.ptr());
      if (!index) {
        PyErr_Clear();
        return false;
      }
      bool ok = inner.from_python(index, 0, cleanup);
      Py_DECREF(index);
      if (!ok)
        return false;
    } else {
      return false;
    }
    value.value = inner.operator cast_t<T>();
    return true;
  }

  static handle from_cpp(const IndexArg<T> &v, rv_policy policy, cleanup_list *cleanup) noexcept {
    return make_caster<T>::from_cpp(v.value, policy, cleanup);
  }
};

} // namespace nanobind::detail
