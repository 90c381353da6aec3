// Conversion between Python values and PDF object handles.
//
// Python to PDF: objecthandle_encode makes a handle of a Python value. A
// parameter that accepts any Python value is declared as EncodableHandle; its
// caster encodes the value before the call and keeps a failure, which the
// body raises when it reads the argument (under the owner guard).
//
// PDF to Python: every handle returned to Python goes through the caster of
// QPDFObjectHandle, which locks the handle's document for the time it reads
// it and gives None, bool, int, Decimal or Object by the conversion mode.
//
// Every file that binds or returns QPDFObjectHandle must include this header,
// so that all of them use the same caster.
#pragma once

#include <nanobind/nanobind.h>

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/Buffer.hh>

#include "locks.h"

namespace nb = nanobind;

// Lists and mappings of objects cross into Python as the bound types
// _ObjectList and _ObjectMapping, never as copies into Python lists.
using ObjectList = std::vector<QPDFObjectHandle>;
using ObjectMap = std::map<std::string, QPDFObjectHandle>;
NB_MAKE_OPAQUE(ObjectList)
NB_MAKE_OPAQUE(ObjectMap)

// An argument that accepts any Python value, encoded before the call.
struct EncodableHandle {
  QPDFObjectHandle value;
  std::exception_ptr error;

  // The encoded handle; rethrows the kept failure.
  const QPDFObjectHandle &get() const {
    if (error)
      std::rethrow_exception(error);
    return value;
  }
  // The handle, or an empty one while a failure is kept (for lock keys).
  QPDFObjectHandle handle_or_empty() const { return error ? QPDFObjectHandle() : value; }
  bool failed() const { return static_cast<bool>(error); }
};

inline const void *lock_key(const EncodableHandle &v) {
  return v.error ? nullptr : lock_key(v.value);
}
inline void add_nested_owners(std::vector<const void *> &out, const EncodableHandle &v) {
  add_nested_owners(out, v.handle_or_empty());
}

// The C++ value inside an instance of the bound class T, or null when obj
// is none, or is one whose construction never ran (Object.__new__(Object)).
template <class T>
T *bound_value(nb::handle obj) {
  if (!nb::isinstance<T>(obj) || !nb::inst_ready(obj))
    return nullptr;
  return nb::inst_ptr<T>(obj);
}

QPDFObjectHandle objecthandle_encode(nb::handle obj);
// Encodes without raising: false when the value cannot be encoded.
bool try_encode(nb::handle obj, QPDFObjectHandle &out);
// The binding's iterable check: a type with an iterator slot, or a sequence.
// (The stable ABI's own check asks for an iterator and throws it away, which
// runs __iter__ an extra time and turns an error it raises into a cast error.)
bool is_iterable(nb::handle obj);
// A Python Decimal of an Integer, Real or Boolean.
nb::object decimal_from_object(const QPDFObjectHandle &h);
std::map<std::string, QPDFObjectHandle> dict_builder(nb::handle dict);
std::vector<QPDFObjectHandle> array_builder(nb::handle iterable);
// str as UTF-8, bytes as they are.
std::string str_or_bytes_to_string(nb::handle obj);
// The bytes of s (or of a qpdf buffer) as a Python bytes object.
inline nb::bytes to_bytes(const std::string &s) {
  return nb::bytes(s.data(), s.size());
}
inline nb::bytes to_bytes(const Buffer &b) {
  return nb::bytes(reinterpret_cast<const char *>(b.getBuffer()), b.getSize());
}

// Drops h. The direct containers that only h holds are taken apart level by
// level first: qpdf destroys nested containers recursively, and a structure
// wrapped one level at a time from Python can be deep enough to overflow the
// stack.
void release_handle(QPDFObjectHandle &h) noexcept;

// Converts a handle to a Python value as a bound call's result would be;
// raises the Python error when the conversion fails.
nb::object handle_to_python(const QPDFObjectHandle &h);
// A Python list of the objects, each converted as handle_to_python does.
nb::list handles_to_list(const std::vector<QPDFObjectHandle> &handles);

// Runs body (which takes the owner guard it needs) and converts the handle it
// returns once the guard is gone.
template <class F>
nb::object handle_result(F &&body) {
  QPDFObjectHandle h = std::forward<F>(body)();
  return handle_to_python(h);
}

// Sets the calling thread's decimal context precision and restores it.
class decimal_precision_scope {
 public:
  explicit decimal_precision_scope(uint32_t precision);
  decimal_precision_scope(const decimal_precision_scope &) = delete;
  decimal_precision_scope &operator=(const decimal_precision_scope &) = delete;
  ~decimal_precision_scope();

 private:
  nb::object context_;
  nb::object saved_;
};

// Python's recursion check, left again on every exit. Nesting is also
// bounded by Python's recursion limit itself (newer interpreters check C
// recursion against a much larger limit, which deep C++ frames can overflow)
// and by the room left on the thread's stack.
class PythonRecursionCheck {
 public:
  explicit PythonRecursionCheck(const char *where);
  PythonRecursionCheck(const PythonRecursionCheck &) = delete;
  PythonRecursionCheck &operator=(const PythonRecursionCheck &) = delete;
  ~PythonRecursionCheck();
};

// A failed cast as raise_cast_error_text raises it: the Python RuntimeError
// of the binding layer, which callers that name their own error for a failed
// cast can tell from other Python errors.
class cast_failure : public nb::python_error {
 public:
  using nb::python_error::python_error;
};

// Raises the Python RuntimeError that the binding layer gives for a failed
// cast, with the given text (as a cast_failure).
[[noreturn]] void raise_cast_error_text(const char *text);

namespace nanobind::detail {

// The result of converting a handle to Python (a new reference, or null with
// the Python error set). movable is the handle itself when it may be moved
// into a new Object.
PyObject *objecthandle_to_python(const QPDFObjectHandle &h, QPDFObjectHandle *movable,
                                 cleanup_list *cleanup) noexcept;

// Destroying an Object drops its handle through release_handle.
template <>
void wrap_destruct<QPDFObjectHandle>(void *value) noexcept;

template <>
struct type_caster<QPDFObjectHandle> : type_caster_base<QPDFObjectHandle> {
  // Arguments typed as the class take Object instances only (the base
  // caster); results are converted by the conversion mode.
  template <typename T>
  static handle from_cpp(T &&value, rv_policy, cleanup_list *cleanup) noexcept {
    using Plain = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_pointer_v<Plain>) {
      if (!value)
        return none().release();
      return objecthandle_to_python(*value, nullptr, cleanup);
    } else if constexpr (std::is_lvalue_reference_v<T> ||
                         std::is_const_v<std::remove_reference_t<T>>) {
      return objecthandle_to_python(value, nullptr, cleanup);
    } else {
      return objecthandle_to_python(value, &value, cleanup);
    }
  }
};

template <>
struct type_caster<EncodableHandle> {
  NB_TYPE_CASTER(EncodableHandle, const_name("object"))

  bool from_python(handle src, uint8_t, cleanup_list *) noexcept {
    try {
      value.value = objecthandle_encode(src);
      value.error = nullptr;
    } catch (...) {
      value.value = QPDFObjectHandle();
      // A Python error still set belongs with the failure.
      if (PyErr_Occurred())
        value.error = std::make_exception_ptr(python_error());
      else
        value.error = std::current_exception();
    }
    return true;
  }

  static handle from_cpp(const EncodableHandle &v, rv_policy, cleanup_list *cleanup) noexcept {
    return objecthandle_to_python(v.value, nullptr, cleanup);
  }
};

} // namespace nanobind::detail
