// Casters of the module's sequence arguments: lists of values and pairs.
//
// A conversion runs while the binding library tries overloads and must
// report a failure by returning false with no Python error left set: a
// pending error makes the library's own "incompatible function arguments"
// message throw where it cannot, which ends the interpreter. The binding
// library's sequence reader in the stable ABI leaves the error of a failing
// __getitem__ set, and sizes its buffer by an unchecked __len__; the casters
// here read sequences with sequence_items instead.
//
// owner_guard.h includes this header, so that every file that binds a call
// sees these casters before any vector caster is made.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/stl/vector.h>

#include <memory>
#include <vector>

// The items of a Python sequence given as an argument; str and bytes are not
// sequences here. With expected >= 0 the sequence must have that many items.
// Never raises: any failure (of __len__, __getitem__ or memory) clears the
// Python error and returns false.
bool sequence_items(nanobind::handle src, std::vector<nanobind::object> &items,
                    Py_ssize_t expected = -1) noexcept;

// Two values of type T given as any sequence of two items.
template <class T>
struct PairArg {
  T first{};
  T second{};
};

namespace nanobind::detail {

// Every std::vector argument (default allocator): the binding library's list
// caster with a reader that keeps to the rules above.
template <class T>
struct type_caster<std::vector<T, std::allocator<T>>> : list_caster<std::vector<T>, T> {
  bool from_python(handle src, uint8_t flags, cleanup_list *cleanup) noexcept {
    this->value.clear();
    std::vector<object> items;
    if (!sequence_items(src, items))
      return false;
    try {
      this->value.reserve(items.size());
      make_caster<T> caster;
      flags = flags_for_local_caster<T>(flags);
      for (const object &item : items) {
        if (!caster.from_python(item, flags, cleanup) || !caster.template can_cast<T>()) {
          this->value.clear();
          PyErr_Clear();
          return false;
        }
        this->value.push_back(caster.operator cast_t<T>());
      }
    } catch (...) {
      this->value.clear();
      PyErr_Clear();
      return false;
    }
    return true;
  }
};

template <class T>
struct type_caster<PairArg<T>> {
  NB_TYPE_CASTER(PairArg<T>, const_name(NB_TYPING_TUPLE "[") + make_caster<T>::Name +
                                 const_name(", ") + make_caster<T>::Name + const_name("]"))

  bool from_python(handle src, uint8_t flags, cleanup_list *cleanup) noexcept {
    std::vector<object> items;
    if (!sequence_items(src, items, 2))
      return false;
    make_caster<T> a;
    make_caster<T> b;
    flags = flags_for_local_caster<T>(flags);
    if (!a.from_python(items[0], flags, cleanup) || !b.from_python(items[1], flags, cleanup)) {
      PyErr_Clear();
      return false;
    }
    value.first = a.operator cast_t<T>();
    value.second = b.operator cast_t<T>();
    return true;
  }

  static handle from_cpp(const PairArg<T> &v, rv_policy policy, cleanup_list *cleanup) noexcept {
    object a = steal(make_caster<T>::from_cpp(v.first, policy, cleanup));
    object b = steal(make_caster<T>::from_cpp(v.second, policy, cleanup));
    if (!a.is_valid() || !b.is_valid())
      return handle();
    PyObject *t = PyTuple_New(2);
    if (!t)
      return handle();
    PyTuple_SetItem(t, 0, a.release().ptr());
    PyTuple_SetItem(t, 1, b.release().ptr());
    return t;
  }
};

} // namespace nanobind::detail
