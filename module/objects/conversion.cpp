#include "conversion.h"
#include "ownership.h"

#include <cmath>

#include "errors.h"
#include "settings.h"

namespace {

[[noreturn]] void raise_python(PyObject *type, const char *text) {
  PyErr_SetString(type, text);
  throw nb::python_error();
}

[[noreturn]] void throw_if_python_error() {
  throw nb::python_error();
}

bool has_attr(nb::handle obj, const char *name) {
  return PyObject_HasAttrString(obj.ptr(), name) == 1;
}

const char kNotFinite[] = "Can't convert NaN or Infinity to PDF real number";

QPDFObjectHandle encode_decimal(nb::handle obj) {
  decimal_precision_scope scope(decimal_precision.load());
  nb::object rounded = nb::steal(PyNumber_Positive(obj.ptr()));
  if (!rounded.is_valid())
    throw_if_python_error();
  nb::object finite = rounded.attr("is_finite")();
  int truth = PyObject_IsTrue(finite.ptr());
  if (truth < 0)
    throw_if_python_error();
  if (!truth)
    throw nb::value_error(kNotFinite);
  nb::str text_obj = nb::str(rounded);
  std::string text = text_obj.c_str();
  if (text.find_first_of("Ee") == std::string::npos)
    return QPDFObjectHandle::newReal(text);
  nb::object as_float = rounded.attr("__float__")();
  double value = PyFloat_AsDouble(as_float.ptr());
  if (value == -1.0 && PyErr_Occurred())
    throw_if_python_error();
  // A finite Decimal beyond the double range would become the text inf.
  if (!std::isfinite(value))
    throw nb::value_error(kNotFinite);
  return QPDFObjectHandle::newReal(value, 0, true);
}

} // namespace

namespace {

thread_local int nesting_depth = 0;

} // namespace

PythonRecursionCheck::PythonRecursionCheck(const char *where) {
  if (nesting_depth >= Py_GetRecursionLimit() || native_stack_nearly_full()) {
    PyErr_Format(PyExc_RecursionError, "maximum recursion depth exceeded%s", where);
    throw nb::python_error();
  }
  if (Py_EnterRecursiveCall(where) != 0)
    throw nb::python_error();
  ++nesting_depth;
}

PythonRecursionCheck::~PythonRecursionCheck() {
  --nesting_depth;
  Py_LeaveRecursiveCall();
}

[[noreturn]] void raise_cast_error_text(const char *text) {
  PyErr_SetString(PyExc_RuntimeError, text);
  throw cast_failure();
}

decimal_precision_scope::decimal_precision_scope(uint32_t precision) {
  nb::module_ decimal = nb::module_::import_("decimal");
  context_ = decimal.attr("getcontext")();
  saved_ = context_.attr("prec");
  context_.attr("prec") = nb::int_(precision);
}

decimal_precision_scope::~decimal_precision_scope() {
  // A pending exception is put aside while the precision is restored; a
  // failure to restore is ignored.
  nb::error_scope pending;
  if (PyObject_SetAttrString(context_.ptr(), "prec", saved_.ptr()) != 0)
    PyErr_Clear();
}

std::string str_or_bytes_to_string(nb::handle obj) {
  if (PyBytes_Check(obj.ptr())) {
    char *data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(obj.ptr(), &data, &size) != 0)
      throw_if_python_error();
    return std::string(data, static_cast<size_t>(size));
  }
  if (PyUnicode_Check(obj.ptr())) {
    Py_ssize_t size = 0;
    const char *data = PyUnicode_AsUTF8AndSize(obj.ptr(), &size);
    if (!data) {
      PyErr_Clear();
      raise_cast_error_text("bad cast");
    }
    return std::string(data, static_cast<size_t>(size));
  }
  throw nb::type_error("expected str or bytes");
}

std::map<std::string, QPDFObjectHandle> dict_builder(nb::handle dict) {
  PythonRecursionCheck check(" dict_builder");
  std::map<std::string, QPDFObjectHandle> result;
  Py_ssize_t pos = 0;
  PyObject *key = nullptr;
  PyObject *value = nullptr;
  while (PyDict_Next(dict.ptr(), &pos, &key, &value)) {
    // Hold both: encoding runs Python code that may change the dictionary.
    nb::object k = nb::borrow(key);
    nb::object v = nb::borrow(value);
    QPDFObjectHandle encoded = objecthandle_encode(v);
    std::string text = str_or_bytes_to_string(k);
    result.emplace(std::move(text), std::move(encoded));
  }
  return result;
}

std::vector<QPDFObjectHandle> array_builder(nb::handle iterable) {
  PythonRecursionCheck check(" array_builder");
  std::vector<QPDFObjectHandle> result;
  if (PyList_Check(iterable.ptr()) || PyTuple_Check(iterable.ptr())) {
    Py_ssize_t n = PyObject_Length(iterable.ptr());
    if (n < 0)
      throw_if_python_error();
    result.reserve(static_cast<size_t>(n));
  }
  nb::object it = nb::steal(PyObject_GetIter(iterable.ptr()));
  if (!it.is_valid())
    throw_if_python_error();
  for (;;) {
    nb::object item = nb::steal(PyIter_Next(it.ptr()));
    if (!item.is_valid()) {
      if (PyErr_Occurred())
        throw_if_python_error();
      break;
    }
    result.push_back(objecthandle_encode(item));
  }
  return result;
}

QPDFObjectHandle objecthandle_encode(nb::handle obj) {
  PyObject *o = obj.ptr();
  if (o == Py_None)
    return QPDFObjectHandle::newNull();
  if (nb::isinstance<QPDFObjectHandle>(obj)) {
    // An instance that was never constructed holds no handle to copy.
    if (!nb::inst_ready(obj))
      raise_cast_error_text("bad cast");
    return *nb::inst_ptr<QPDFObjectHandle>(obj);
  }
  PyTypeObject *type = Py_TYPE(o);
  if (type == &PyUnicode_Type) {
    Py_ssize_t size = 0;
    const char *data = PyUnicode_AsUTF8AndSize(o, &size);
    if (!data)
      throw_if_python_error();
    return QPDFObjectHandle::newUnicodeString(std::string(data, static_cast<size_t>(size)));
  }
  if (type == &PyLong_Type) {
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow != 0)
      raise_python(PyExc_OverflowError, "value is out of range for a 64-bit PDF integer");
    if (value == -1 && PyErr_Occurred())
      throw_if_python_error();
    return QPDFObjectHandle::newInteger(value);
  }
  if (type == &PyBool_Type)
    return QPDFObjectHandle::newBool(o == Py_True);
  if (type == &PyFloat_Type) {
    double value = PyFloat_AsDouble(o);
    if (std::isnan(value) || std::isinf(value))
      throw nb::value_error(kNotFinite);
    return QPDFObjectHandle::newReal(value, 0, true);
  }
  if (type == &PyBytes_Type) {
    char *data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(o, &data, &size) != 0)
      throw_if_python_error();
    return QPDFObjectHandle::newString(std::string(data, static_cast<size_t>(size)));
  }
  if (nb::isinstance<QPDFObjectHelper>(obj))
    throw nb::type_error("Can't convert ObjectHelper implicitly. Use .obj");
  if (auto *rect = bound_value<QPDFObjectHandle::Rectangle>(obj))
    return QPDFObjectHandle::newFromRectangle(*rect);
  int is_decimal = PyObject_IsInstance(o, decimal_class().ptr());
  if (is_decimal < 0)
    throw_if_python_error();
  if (is_decimal)
    return encode_decimal(obj);
  if (has_attr(obj, "__iter__")) {
    if (has_attr(obj, "keys")) {
      if (!PyDict_Check(o)) {
        if (PyErr_Occurred())
          throw_if_python_error();
        raise_cast_error_text("bad cast");
      }
      return new_dictionary_checked(dict_builder(obj));
    }
    if (PySequence_Check(o))
      return new_array_checked(array_builder(obj));
  }
  nb::object text = nb::steal(PyObject_Repr(o));
  if (!text.is_valid())
    throw_if_python_error();
  Py_ssize_t size = 0;
  const char *data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
  if (!data)
    throw_if_python_error();
  throw std::runtime_error("don't know how to encode value " +
                           std::string(data, static_cast<size_t>(size)));
}

bool is_iterable(nb::handle obj) {
  return PyType_GetSlot(Py_TYPE(obj.ptr()), Py_tp_iter) != nullptr ||
         PySequence_Check(obj.ptr()) != 0;
}

bool try_encode(nb::handle obj, QPDFObjectHandle &out) {
  try {
    out = objecthandle_encode(obj);
    return true;
  } catch (nb::python_error &) {
    return false;
  } catch (std::exception &) {
    if (PyErr_Occurred())
      PyErr_Clear();
    return false;
  }
}

nb::object decimal_from_object(const QPDFObjectHandle &handle) {
  QPDFObjectHandle h = handle;
  nb::object arg;
  switch (h.getTypeCode()) {
    case ::ot_integer:
      arg = nb::steal(PyLong_FromLongLong(h.getIntValue()));
      break;
    case ::ot_real: {
      std::string text = h.getRealValue();
      arg = nb::str(text.data(), text.size());
      break;
    }
    case ::ot_boolean:
      arg = nb::bool_(h.getBoolValue());
      break;
    default:
      throw nb::type_error("object has no Decimal() representation");
  }
  if (!arg.is_valid())
    throw_if_python_error();
  return decimal_class()(arg);
}

void release_handle(QPDFObjectHandle &h) noexcept {
  // QPDFObjectHandle has no move operations: every handle taken over below is
  // reset by hand, so that the counts show who else holds a container.
  auto take = [](QPDFObjectHandle &from) {
    QPDFObjectHandle to = from;
    from = QPDFObjectHandle();
    return to;
  };
  auto unshared_container = [](QPDFObjectHandle &c) {
    return c.isInitialized() && !c.isIndirect() && (c.isArray() || c.isDictionary()) &&
           c.getObj().use_count() == 2; // c itself and the copy asked for
  };
  std::vector<QPDFObjectHandle> work;
  try {
    work.push_back(take(h));
    while (!work.empty()) {
      QPDFObjectHandle c = take(work.back());
      work.pop_back();
      if (!unshared_container(c))
        continue;
      std::vector<QPDFObjectHandle> children;
      if (c.isArray()) {
        children = c.getArrayAsVector();
        c.setArrayFromVector({});
      } else {
        for (const auto &key : c.getKeys()) {
          children.push_back(c.getKey(key));
          c.removeKey(key);
        }
      }
      for (auto &child : children)
        if (unshared_container(child))
          work.push_back(take(child));
    }
  } catch (...) {
    // What is left goes the ordinary way.
  }
}

nb::object handle_to_python(const QPDFObjectHandle &h) {
  PyObject *result = nb::detail::objecthandle_to_python(h, nullptr, nullptr);
  if (!result)
    throw nb::python_error();
  return nb::steal(result);
}

nb::list handles_to_list(const std::vector<QPDFObjectHandle> &handles) {
  nb::list out;
  for (const QPDFObjectHandle &h : handles)
    out.append(handle_to_python(h));
  return out;
}

namespace nanobind::detail {

template <>
void wrap_destruct<QPDFObjectHandle>(void *value) noexcept {
  auto *h = static_cast<QPDFObjectHandle *>(value);
  release_handle(*h);
  h->~QPDFObjectHandle();
}

PyObject *objecthandle_to_python(const QPDFObjectHandle &source, QPDFObjectHandle *movable,
                                 cleanup_list *cleanup) noexcept {
  try {
    QPDFObjectHandle h = source;
    SingleOwnerLock owner_lock;
    lock_owner_key(owner_lock, h.getOwningQPDF(), true);
    const bool explicit_mode = effective_explicit_mode(owner_lock.lock.get());
    const qpdf_object_type_e code = h.getTypeCode();
    if (code == ::ot_null)
      return none().release().ptr();
    if (!explicit_mode) {
      switch (code) {
        case ::ot_boolean:
          return PyBool_FromLong(h.getBoolValue() ? 1 : 0);
        case ::ot_integer: {
          PyObject *r = PyLong_FromLongLong(h.getIntValue());
          if (!r)
            throw python_error();
          return r;
        }
        case ::ot_real:
          return decimal_from_object(h).release().ptr();
        default:
          break;
      }
    }
    using Base = type_caster_base<QPDFObjectHandle>;
    handle result = movable ? Base::from_cpp(std::move(*movable), rv_policy::move, cleanup)
                            : Base::from_cpp(h, rv_policy::copy, cleanup);
    return result.ptr();
  } catch (...) {
    // qpdf may fail while it resolves the object; its errors reach Python
    // as they would from the call itself.
    set_error_from_exception(std::current_exception());
  }
  return nullptr;
}

} // namespace nanobind::detail
