#include <nanobind/stl/string.h>

#include "object_class.h"

#include <optional>
#include <string>

#include "containers.h"
#include "equality.h"
#include "errors.h"
#include "index_arg.h"
#include "methods.h"
#include "numeric.h"
#include "owner_guard.h"
#include "ownership.h"
#include "primitives.h"
#include "repr.h"
#include "stream_data.h"
#include "typed.h"

int object_traverse(PyObject *self, visitproc visit, void *arg) {
  Py_VISIT(Py_TYPE(self));
  return 0;
}
int object_clear(PyObject *) {
  return 0;
}

namespace {

PyType_Slot object_slots[] = {
    {Py_tp_traverse, reinterpret_cast<void *>(object_traverse)},
    {Py_tp_clear, reinterpret_cast<void *>(object_clear)},
    {0, nullptr},
};

[[noreturn]] void raise_python(PyObject *type, const char *text) {
  PyErr_SetString(type, text);
  throw nb::python_error();
}

Py_hash_t checked_hash(PyObject *o) {
  Py_hash_t h = PyObject_Hash(o);
  if (h == -1 && PyErr_Occurred())
    throw nb::python_error();
  return h;
}

Py_hash_t object_hash(QPDFObjectHandle &h) {
  if (h.isIndirect())
    throw nb::type_error("Can't hash indirect object");
  switch (h.getTypeCode()) {
    case ::ot_null:
      return checked_hash(Py_None);
    case ::ot_boolean:
      return checked_hash(h.getBoolValue() ? Py_True : Py_False);
    case ::ot_integer: {
      nb::object value = nb::steal(PyLong_FromLongLong(h.getIntValue()));
      if (!value.is_valid())
        throw nb::python_error();
      return checked_hash(value.ptr());
    }
    case ::ot_real:
      return checked_hash(decimal_from_object(h).ptr());
    case ::ot_string: {
      std::string text = h.getUTF8Value();
      nb::object s = nb::steal(
          PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict"));
      if (!s.is_valid()) {
        PyErr_Clear();
        raise_cast_error_text("nanobind::str(): conversion error!");
      }
      return checked_hash(s.ptr());
    }
    case ::ot_name: {
      std::string text = h.getName();
      nb::object s = nb::steal(
          PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict"));
      if (!s.is_valid()) {
        PyErr_Clear();
        s = to_bytes(text);
      }
      return checked_hash(s.ptr());
    }
    case ::ot_operator: {
      std::string text = h.getOperatorValue();
      nb::bytes b(text.data(), text.size());
      return checked_hash(b.ptr());
    }
    case ::ot_array:
    case ::ot_dictionary:
    case ::ot_stream:
    case ::ot_inlineimage:
      throw nb::type_error("Can't hash mutable object");
    default:
      throw std::runtime_error("don't know how to hash this");
  }
}

bool object_equals_str(QPDFObjectHandle &h, nb::handle other) {
  Py_ssize_t size = 0;
  const char *data = PyUnicode_AsUTF8AndSize(other.ptr(), &size);
  if (!data)
    throw nb::python_error();
  std::string text(data, static_cast<size_t>(size));
  if (h.isString())
    return h.getUTF8Value() == text;
  if (h.isName())
    return h.getName() == text;
  return false;
}

size_t object_len(QPDFObjectHandle &h) {
  if (h.isDictionary())
    return h.getDictAsMap().size();
  if (h.isArray()) {
    int n = h.getArrayNItems();
    if (n < 0)
      throw std::runtime_error("Array items < 0");
    return static_cast<size_t>(n);
  }
  if (h.isStream())
    throw nb::type_error(
        "length not defined for object - use len(obj.keys()) for number of dictionary keys, or "
        "len(bytes(obj)) for length of stream data");
  throw nb::type_error("length not defined for object");
}

bool object_bool(QPDFObjectHandle &h) {
  switch (h.getTypeCode()) {
    case ::ot_boolean:
      return h.getBoolValue();
    case ::ot_dictionary:
      return !h.getDictAsMap().empty();
    case ::ot_array: {
      int n = h.getArrayNItems();
      if (n < 0)
        throw std::runtime_error("Array items < 0");
      return n > 0;
    }
    case ::ot_stream: {
      QPDFObjectHandle length = h.getDict().getKey("/Length");
      return length.isInteger() && length.getIntValue() > 0;
    }
    case ::ot_string:
      return !h.getStringValue().empty();
    case ::ot_name:
      return h.getName().size() > 1;
    case ::ot_operator:
      return !h.getOperatorValue().empty();
    case ::ot_integer:
      return h.getIntValue() != 0;
    case ::ot_real: {
      std::optional<double> value = parse_real_strict(h);
      return value && *value != 0.0;
    }
    case ::ot_null:
      return false;
    default:
      raise_python(PyExc_NotImplementedError, "code is unreachable");
  }
}

nb::object object_format(nb::handle self, const std::string &spec) {
  QPDFObjectHandle &h = nb::cast<QPDFObjectHandle &>(self);
  nb::object value;
  {
    OwnerGuard guard(Nested::own_owners_only, h);
    if (h.isBool())
      value = nb::bool_(h.getBoolValue());
    else if (h.isInteger() || h.isReal())
      value = number_value(h, false);
  }
  if (value.is_valid()) {
    nb::object result = nb::steal(PyObject_Format(value.ptr(), nb::str(spec.c_str()).ptr()));
    if (!result.is_valid())
      throw nb::python_error();
    return result;
  }
  if (!spec.empty())
    throw nb::type_error("unsupported format string passed to vexopdf.Object.__format__");
  return nb::str(self);
}

QPDFObjectHandle with_same_owner_as(QPDFObjectHandle &self, QPDFObjectHandle &other) {
  QPDF *a = registered_owner(self);
  QPDF *b = registered_owner(other);
  if (a == b)
    return self;
  if (b == nullptr)
    throw nb::value_error("with_same_owner_as() called for object that has no owner");
  if (self.isIndirect()) {
    check_not_left_over(self);
    take_nesting_bound(b, self);
    QPDFObjectHandle copy = b->copyForeignObject(self);
    adopt_into(b, copy);
    return copy;
  }
  check_make_indirect(self, b);
  return make_indirect_checked(b, self);
}

void register_object_type(nb::module_ &m) {
  nb::enum_<qpdf_object_type_e>(m, "ObjectType")
      .value("uninitialized", ::ot_uninitialized)
      .value("reserved", ::ot_reserved)
      .value("null", ::ot_null)
      .value("boolean", ::ot_boolean)
      .value("integer", ::ot_integer)
      .value("real", ::ot_real)
      .value("string", ::ot_string)
      .value("name_", ::ot_name)
      .value("array", ::ot_array)
      .value("dictionary", ::ot_dictionary)
      .value("stream", ::ot_stream)
      .value("operator", ::ot_operator)
      .value("inlineimage", ::ot_inlineimage);
}

void register_object_members(nb::class_<QPDFObjectHandle> &cls) {
  constexpr Nested own = Nested::own_owners_only;
  constexpr Nested nested = Nested::with_nested_owners;
  cls.def_prop_ro("_type_code",
                  [](QPDFObjectHandle &h) {
                    OwnerGuard guard(own, h);
                    return h.getTypeCode();
                  })
      .def_prop_ro("_type_code_int",
                   [](QPDFObjectHandle &h) {
                     OwnerGuard guard(own, h);
                     return static_cast<int>(h.getTypeCode());
                   })
      .def_prop_ro("_type_name",
                   [](QPDFObjectHandle &h) -> nb::object {
                     OwnerGuard guard(own, h);
                     const char *name = h.getTypeName();
                     if (name == nullptr)
                       return nb::none();
                     return nb::str(name);
                   })
      .def(
          "is_owned_by",
          [](QPDFObjectHandle &h, QPDF &possible_owner) {
            OwnerGuard guard(own, h, possible_owner);
            return registered_owner(h) == &possible_owner;
          },
          nb::arg("possible_owner"))
      .def("same_owner_as",
           [](QPDFObjectHandle &h, QPDFObjectHandle &other) {
             OwnerGuard guard(own, h, other);
             return registered_owner(h) == registered_owner(other);
           })
      .def(
          "is_same_object_as",
          [](QPDFObjectHandle &h, nb::handle other) {
            if (auto *o = bound_value<QPDFObjectHandle>(other))
              return h.isSameObjectAs(*o);
            if (auto *helper = bound_value<QPDFObjectHelper>(other))
              return h.isSameObjectAs(helper->getObjectHandle());
            return false;
          },
          nb::arg("other").none())
      .def("with_same_owner_as",
           [](QPDFObjectHandle &h, QPDFObjectHandle &other) {
             OwnerGuard guard(nested, h, other);
             return with_same_owner_as(h, other);
           })
      .def_prop_ro("is_indirect",
                   [](QPDFObjectHandle &h) {
                     OwnerGuard guard(own, h);
                     return h.isIndirect();
                   })
      .def("__repr__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(nested, h);
             return objecthandle_repr(h);
           })
      .def("__hash__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(nested, h);
             return static_cast<Py_ssize_t>(object_hash(h));
           })
      .def(
          "__eq__",
          [](QPDFObjectHandle &h, QPDFObjectHandle &other) {
            OwnerGuard guard(nested, h, other);
            return objecthandle_equal(h, other);
          },
          nb::is_operator())
      .def(
          "__eq__",
          [](QPDFObjectHandle &h, nb::str other) {
            OwnerGuard guard(own, h);
            return object_equals_str(h, other);
          },
          nb::is_operator())
      .def(
          "__eq__", [](QPDFObjectHandle &, nb::bytes) { return false; }, nb::is_operator())
      .def(
          "__eq__",
          [](QPDFObjectHandle &h, const EncodableHandle &other) -> nb::object {
            if (other.failed())
              return nb::borrow(Py_NotImplemented);
            bool equal;
            {
              OwnerGuard guard(nested, h, other);
              equal = objecthandle_equal(h, other.get());
            }
            return nb::bool_(equal);
          },
          nb::is_operator())
      .def("__copy__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(nested, h);
             return object_copy(h);
           })
      .def("__len__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(own, h);
             return object_len(h);
           })
      .def("__bool__",
           [](QPDFObjectHandle &h) {
             OwnerGuard guard(own, h);
             return object_bool(h);
           })
      .def("__format__", &object_format)
      .def("_get_real_value", [](QPDFObjectHandle &h) {
        OwnerGuard guard(nested, h);
        if (!h.isReal())
          throw nb::type_error("Object is not a real number");
        return h.getRealValue();
      });
}

void register_constructors(nb::module_ &m) {
  m.def("_new_boolean",
        [](bool value) { return call_guarded([&] { return QPDFObjectHandle::newBool(value); }); });
  m.def("_new_integer", [](IndexArg<long long> value) {
    return call_guarded([&] { return QPDFObjectHandle::newInteger(value); });
  });
  m.def("_new_real", [](const std::string &value) {
    return call_guarded([&] { return QPDFObjectHandle::newReal(value); });
  });
  m.def(
      "_new_real",
      [](double value, IndexArg<int> places) {
        return call_guarded([&] { return QPDFObjectHandle::newReal(value, places, true); });
      },
      nb::arg("value"), nb::arg("places") = 0);
  m.def("_new_name", [](const std::string &name) {
    return call_guarded([&] {
      if (name.empty() || name[0] != '/')
        throw nb::value_error("Name objects must begin with '/'");
      return QPDFObjectHandle::newName(name);
    });
  });
  m.def(
      "_new_string",
      [](nb::handle value) {
        return call_guarded(
            [&] { return QPDFObjectHandle::newString(str_or_bytes_to_string(value)); });
      },
      nb::arg().none());
  m.def("_new_string_utf8", [](const std::string &text) {
    return call_guarded([&] { return QPDFObjectHandle::newUnicodeString(text); });
  });
  m.def("_new_array", [](nb::iterable items) {
    return call_guarded([&] { return new_array_checked(array_builder(items)); });
  });
  m.def("_new_dictionary", [](nb::dict items) {
    return call_guarded([&] { return new_dictionary_checked(dict_builder(items)); });
  });
  m.def("_new_stream", [](QPDF &owner, nb::bytes data) {
    OwnerGuard guard(Nested::with_nested_owners, owner);
    return QPDFObjectHandle::newStream(
        &owner, std::string(static_cast<const char *>(data.data()), data.size()));
  });
  m.def(
      "_new_operator",
      [](nb::handle op) {
        return call_guarded(
            [&] { return QPDFObjectHandle::newOperator(str_or_bytes_to_string(op)); });
      },
      nb::arg("op").none());
  m.def("_Null", [] { return call_guarded([] { return QPDFObjectHandle::newNull(); }); });
}

} // namespace

void init_object(nb::module_ &m) {
  register_object_type(m);
  init_buffer(m);
  init_object_list(m);
  init_object_mapping(m);
  nb::class_<QPDFObjectHandle> cls(m, "Object", nb::type_slots(object_slots));
  register_object_members(cls);
  init_numeric(cls);
  init_object_methods(cls);
  init_typed_access(m);
  register_constructors(m);
  init_stream_parser(m);
  init_object_helper(m);
  init_encoding_functions(m);
}
