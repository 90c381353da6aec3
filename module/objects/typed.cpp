#include <nanobind/stl/string.h>

#include "typed.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "errors.h"
#include "owner_guard.h"
#include "ownership.h"
#include "primitives.h"
#include "text.h"

namespace {

constexpr char kIntRange[] = "value is out of range for a 64-bit PDF integer";

// Rounds toward zero; refuses what lies outside the signed 64-bit range.
int64_t truncate_checked(double value) {
  double t = std::trunc(value);
  if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
    raise_python(PyExc_OverflowError, kIntRange);
  return static_cast<int64_t>(t);
}

nb::object decimal_of_text(const std::string &text) {
  return nb::module_::import_("decimal").attr("Decimal")(nb::str(text.data(), text.size()));
}

} // namespace

std::optional<int64_t> parse_int64_text(const std::string &text) {
  size_t i = 0;
  if (text.empty())
    return std::nullopt;
  if (text[i] == '+') {
    ++i;
    if (i == text.size())
      return std::nullopt;
  }
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  const uint64_t limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  uint64_t magnitude = 0;
  bool overflow = false;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    if (overflow)
      continue;
    uint64_t d = static_cast<uint64_t>(text[i] - '0');
    if (magnitude > (limit - d) / 10)
      overflow = true;
    else
      magnitude = magnitude * 10 + d;
  }
  if (digits == 0)
    return std::nullopt;
  if (overflow)
    raise_python(PyExc_OverflowError, kIntRange);
  if (i != text.size())
    return std::nullopt;
  if (negative)
    return magnitude == 9223372036854775808ULL ? INT64_MIN : -static_cast<int64_t>(magnitude);
  return static_cast<int64_t>(magnitude);
}

std::optional<int64_t> object_to_int(QPDFObjectHandle &h, bool coerce) {
  switch (h.getTypeCode()) {
    case ::ot_integer:
      return h.getIntValue();
    case ::ot_real:
      if (coerce)
        if (auto v = parse_finite_double(trim_blanks(h.getRealValue())))
          return truncate_checked(*v);
      return std::nullopt;
    case ::ot_string:
      if (coerce) {
        std::string text = trim_blanks(h.getUTF8Value());
        if (auto i = parse_int64_text(text))
          return i;
        if (auto v = parse_finite_double(text))
          return truncate_checked(*v);
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<bool> object_to_bool(QPDFObjectHandle &h, bool coerce) {
  switch (h.getTypeCode()) {
    case ::ot_boolean:
      return h.getBoolValue();
    case ::ot_integer:
      if (coerce)
        return h.getIntValue() != 0;
      return std::nullopt;
    case ::ot_real:
      if (coerce)
        if (auto v = parse_finite_double(trim_blanks(h.getRealValue())))
          return *v != 0.0;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<double> object_to_double(QPDFObjectHandle &h, bool coerce) {
  switch (h.getTypeCode()) {
    case ::ot_integer:
      return static_cast<double>(h.getIntValue());
    case ::ot_real:
      return parse_finite_double(trim_blanks(h.getRealValue()));
    case ::ot_string:
      if (coerce)
        return parse_finite_double(trim_blanks(h.getUTF8Value()));
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

nb::object object_to_decimal(QPDFObjectHandle &h, bool coerce) {
  switch (h.getTypeCode()) {
    case ::ot_integer:
      if (coerce)
        return decimal_from_object(h);
      return nb::object();
    case ::ot_real:
      if (parse_finite_double(trim_blanks(h.getRealValue())))
        return decimal_from_object(h);
      return nb::object();
    case ::ot_string:
      if (coerce) {
        std::string text = trim_blanks(h.getUTF8Value());
        if (parse_finite_double(text))
          return decimal_of_text(text);
      }
      return nb::object();
    default:
      return nb::object();
  }
}

nb::object object_as_int(QPDFObjectHandle &h, nb::handle dflt, bool coerce) {
  std::optional<int64_t> v;
  try {
    v = object_to_int(h, coerce);
  } catch (nb::python_error &e) {
    if (!e.matches(PyExc_OverflowError))
      throw;
    return nb::borrow(dflt);
  }
  if (!v)
    return nb::borrow(dflt);
  return nb::int_(*v);
}

nb::object object_as_bool(QPDFObjectHandle &h, nb::handle dflt, bool coerce) {
  auto v = object_to_bool(h, coerce);
  return v ? nb::object(nb::bool_(*v)) : nb::borrow(dflt);
}

nb::object object_as_float(QPDFObjectHandle &h, nb::handle dflt, bool coerce) {
  auto v = object_to_double(h, coerce);
  return v ? nb::object(nb::float_(*v)) : nb::borrow(dflt);
}

nb::object object_as_decimal(QPDFObjectHandle &h, nb::handle dflt, bool coerce) {
  nb::object v = object_to_decimal(h, coerce);
  return v.is_valid() ? v : nb::borrow(dflt);
}

nb::object object_as_str(QPDFObjectHandle &h, nb::handle dflt) {
  if (!h.isString())
    return nb::borrow(dflt);
  std::string text = h.getUTF8Value();
  return nb::str(text.data(), text.size());
}

nb::object object_as_bytes(QPDFObjectHandle &h, nb::handle dflt) {
  if (!h.isString())
    return nb::borrow(dflt);
  std::string text = h.getStringValue();
  return to_bytes(text);
}

ObjectList list_copy(QPDFObjectHandle &array) {
  adopt_children_if_needed(array, array);
  return array.getArrayAsVector();
}

ObjectMap mapping_copy(QPDFObjectHandle &dict) {
  adopt_children_if_needed(dict, dict);
  return dict.getDictAsMap();
}

nb::object object_as_list(QPDFObjectHandle &h, nb::handle dflt) {
  if (!h.isArray())
    return nb::borrow(dflt);
  return nb::cast(list_copy(h));
}

nb::object object_as_dict(QPDFObjectHandle &h, nb::handle dflt) {
  if (!h.isDictionary())
    return nb::borrow(dflt);
  return nb::cast(mapping_copy(h));
}

[[noreturn]] void raise_expected_type(QPDFObjectHandle &h, const char *word) {
  throw nb::type_error((std::string("Expected ") + word + ", got " + h.getTypeName()).c_str());
}

nb::dict object_items_dict(QPDFObjectHandle &handle, const char *method) {
  QPDFObjectHandle h = handle.isStream() ? handle.getDict() : handle;
  if (!h.isDictionary())
    throw nb::type_error((std::string(method) + "() not available on this type").c_str());
  adopt_children_if_needed(handle, h);
  nb::dict out;
  for (auto &item : h.getDictAsMap())
    out[str_from_utf8_surrogateescape(item.first)] = handle_to_python(item.second);
  return out;
}

nb::object wrap_raw_object(const QPDFObjectHandle &h) {
  SingleOwnerLock lock;
  lock_owner_key(lock, const_cast<QPDFObjectHandle &>(h).getOwningQPDF(), true);
  QPDFObjectHandle copy = h;
  nb::handle result = nb::detail::type_caster_base<QPDFObjectHandle>::from_cpp(
      std::move(copy), nb::rv_policy::move, nullptr);
  if (!result.is_valid()) {
    if (PyErr_Occurred())
      throw nb::python_error();
    throw nb::cast_error();
  }
  return nb::steal(result);
}

bool is_module_error(const std::exception &e) {
  return dynamic_cast<const nb::builtin_exception *>(&e) != nullptr;
}

std::optional<QPDFObjectHandle> try_get_key(QPDFObjectHandle &h, const std::string &key) {
  try {
    return object_get_key(h, key);
  } catch (nb::builtin_exception &) {
    return std::nullopt;
  }
}

std::optional<QPDFObjectHandle> try_walk_name_path(QPDFObjectHandle &h, const NamePath &path) {
  if (path.empty())
    return h;
  try {
    return walk_name_path(h, path, false);
  } catch (nb::builtin_exception &) {
    return std::nullopt;
  }
}

QPDFObjectHandle walk_name_path(QPDFObjectHandle h, const NamePath &path, bool stop_before_last) {
  size_t steps = path.size();
  if (stop_before_last && steps > 0)
    --steps;
  QPDFObjectHandle current = h;
  for (size_t i = 0; i < steps; ++i) {
    const auto &c = path.components()[i];
    if (auto *index = std::get_if<int32_t>(&c)) {
      if (!current.isArray())
        throw nb::type_error(("Expected Array at " + NamePath::format_path(path, i) + ", got " +
                              current.getTypeName())
                                 .c_str());
      long long n = current.getArrayNItems();
      long long k = *index;
      if (k < 0)
        k += n;
      if (k < 0 || k >= n)
        throw nb::index_error(
            ("Index " + std::to_string(k) + " out of range at " + NamePath::format_path(path, i))
                .c_str());
      QPDFObjectHandle item = current.getArrayItem(static_cast<int>(k));
      current = adopt_array_item(current, static_cast<int>(k), item);
    } else {
      const std::string &name = std::get<std::string>(c);
      if (!current.isDictionary() && !current.isStream())
        throw nb::type_error(("Expected Dictionary or Stream at " + NamePath::format_path(path, i) +
                              ", got " + current.getTypeName())
                                 .c_str());
      QPDFObjectHandle dict = current.isStream() ? current.getDict() : current;
      if (!dict.hasKey(name))
        throw nb::key_error(
            ("Key " + name + " not found; traversed " + NamePath::format_path(path, i)).c_str());
      QPDFObjectHandle value = dict.getKey(name);
      current = adopt_dict_value(current, dict, name, value);
    }
  }
  return current;
}

PathParent name_path_parent(QPDFObjectHandle &h, const NamePath &path, const char *verb) {
  if (path.empty())
    throw nb::value_error((std::string("Cannot ") + verb + " empty NamePath").c_str());
  return PathParent{walk_name_path(h, path, true), path.components().back()};
}

void name_path_assign(QPDFObjectHandle &h, const NamePath &path, const QPDFObjectHandle &value) {
  PathParent pp = name_path_parent(h, path, "assign to");
  ValueOwnerLock lock(h, pp.parent);
  if (auto *index = std::get_if<int32_t>(&pp.last)) {
    if (!pp.parent.isArray())
      throw nb::type_error("Cannot use integer index on non-Array");
    long long n = pp.parent.getArrayNItems();
    long long k = *index;
    if (k < 0)
      k += n;
    if (k < 0 || k >= n)
      throw nb::index_error("Index out of range");
    QPDFObjectHandle old = pp.parent.getArrayItem(static_cast<int>(k));
    check_no_direct_cycle(pp.parent, value);
    QPDFObjectHandle stored = adopt_for_insert(registered_owner(pp.parent), pp.parent, value);
    pp.parent.setArrayItem(static_cast<int>(k), stored);
    if (!old.isSameObjectAs(stored))
      disown_removed(pp.parent, old);
  } else {
    object_set_key(pp.parent, std::get<std::string>(pp.last), value);
  }
}

namespace {

PyObject *decimal_type() {
  static PyObject *cls =
      nb::object(nb::module_::import_("decimal").attr("Decimal")).release().ptr();
  return cls;
}

bool is_exact_decimal(nb::handle v) {
  return Py_TYPE(v.ptr()) == reinterpret_cast<PyTypeObject *>(decimal_type());
}

std::optional<QPDFObjectHandle> scalar_to_object(nb::handle v) {
  PyObject *o = v.ptr();
  if (PyBool_Check(o))
    return QPDFObjectHandle::newBool(o == Py_True);
  if (PyLong_Check(o)) {
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow)
      return std::nullopt;
    if (value == -1 && PyErr_Occurred())
      throw nb::python_error();
    return QPDFObjectHandle::newInteger(value);
  }
  if (PyFloat_Check(o)) {
    nb::str text = nb::repr(v);
    return QPDFObjectHandle::newReal(std::string(text.c_str()));
  }
  if (PyUnicode_Check(o)) {
    Py_ssize_t size = 0;
    const char *data = PyUnicode_AsUTF8AndSize(o, &size);
    if (!data) {
      PyErr_Clear();
      return std::nullopt;
    }
    return QPDFObjectHandle::newUnicodeString(std::string(data, static_cast<size_t>(size)));
  }
  if (PyBytes_Check(o))
    return QPDFObjectHandle::newString(
        std::string(PyBytes_AsString(o), static_cast<size_t>(PyBytes_Size(o))));
  int is_decimal = PyObject_IsInstance(o, decimal_type());
  if (is_decimal < 0)
    throw nb::python_error();
  if (is_decimal)
    return QPDFObjectHandle::newReal(std::string(nb::str(v).c_str()));
  return std::nullopt;
}

using AsNumber = nb::object (*)(QPDFObjectHandle &, nb::handle, bool);

nb::object as_number(nb::handle value, nb::handle dflt, bool coerce, AsNumber convert) {
  auto h = scalar_to_object(value);
  if (!h)
    return nb::borrow(dflt);
  return convert(*h, dflt, coerce);
}

template <class F>
nb::object with_object(nb::handle value, F &&body) {
  QPDFObjectHandle &h = nb::cast<QPDFObjectHandle &>(value);
  OwnerGuard guard(Nested::with_nested_owners, h);
  return body(h);
}

} // namespace

void init_typed_access(nb::module_ &m) {
  m.def(
      "unbox",
      [](nb::handle value) -> nb::object {
        if (auto *h = bound_value<QPDFObjectHandle>(value)) {
          OwnerGuard guard(Nested::own_owners_only, *h);
          switch (h->getTypeCode()) {
            case ::ot_boolean:
              return nb::bool_(h->getBoolValue());
            case ::ot_integer:
              return nb::int_(h->getIntValue());
            case ::ot_real:
              return decimal_from_object(*h);
            default:
              break;
          }
        }
        return nb::borrow(value);
      },
      nb::arg("value").none());
  m.def(
      "as_int",
      [](nb::handle value, nb::handle dflt, bool coerce) -> nb::object {
        if (bound_value<QPDFObjectHandle>(value))
          return with_object(value,
                             [&](QPDFObjectHandle &h) { return object_as_int(h, dflt, coerce); });
        if (PyLong_CheckExact(value.ptr())) {
          int overflow = 0;
          PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
          return overflow ? nb::borrow(dflt) : nb::borrow(value);
        }
        if (is_exact_decimal(value) && !coerce)
          return nb::borrow(dflt);
        return call_guarded([&] { return as_number(value, dflt, coerce, object_as_int); });
      },
      nb::arg("value").none(), nb::arg("default").none() = nb::none(), nb::kw_only(),
      nb::arg("coerce") = false);
  m.def(
      "as_bool",
      [](nb::handle value, nb::handle dflt, bool coerce) -> nb::object {
        if (bound_value<QPDFObjectHandle>(value))
          return with_object(value,
                             [&](QPDFObjectHandle &h) { return object_as_bool(h, dflt, coerce); });
        if (is_exact_decimal(value) && !coerce)
          return nb::borrow(dflt);
        return call_guarded([&] { return as_number(value, dflt, coerce, object_as_bool); });
      },
      nb::arg("value").none(), nb::arg("default").none() = nb::none(), nb::kw_only(),
      nb::arg("coerce") = false);
  m.def(
      "as_float",
      [](nb::handle value, nb::handle dflt, bool coerce) -> nb::object {
        if (bound_value<QPDFObjectHandle>(value))
          return with_object(value,
                             [&](QPDFObjectHandle &h) { return object_as_float(h, dflt, coerce); });
        if (is_exact_decimal(value)) {
          auto v = parse_finite_double(trim_blanks(nb::str(value).c_str()));
          return v ? nb::object(nb::float_(*v)) : nb::borrow(dflt);
        }
        return call_guarded([&] { return as_number(value, dflt, coerce, object_as_float); });
      },
      nb::arg("value").none(), nb::arg("default").none() = nb::none(), nb::kw_only(),
      nb::arg("coerce") = false);
  m.def(
      "as_decimal",
      [](nb::handle value, nb::handle dflt, bool coerce) -> nb::object {
        if (bound_value<QPDFObjectHandle>(value))
          return with_object(
              value, [&](QPDFObjectHandle &h) { return object_as_decimal(h, dflt, coerce); });
        if (is_exact_decimal(value)) {
          auto v = parse_finite_double(trim_blanks(nb::str(value).c_str()));
          return v ? nb::borrow(value) : nb::borrow(dflt);
        }
        return call_guarded([&] { return as_number(value, dflt, coerce, object_as_decimal); });
      },
      nb::arg("value").none(), nb::arg("default").none() = nb::none(), nb::kw_only(),
      nb::arg("coerce") = false);
  m.def(
      "as_dict",
      [](nb::handle value, nb::handle dflt) -> nb::object {
        if (bound_value<QPDFObjectHandle>(value))
          return with_object(value, [&](QPDFObjectHandle &h) { return object_as_dict(h, dflt); });
        return nb::borrow(dflt);
      },
      nb::arg("value").none(), nb::arg("default").none() = nb::none());
  m.def(
      "as_list",
      [](nb::handle value, nb::handle dflt) -> nb::object {
        if (bound_value<QPDFObjectHandle>(value))
          return with_object(value, [&](QPDFObjectHandle &h) { return object_as_list(h, dflt); });
        return nb::borrow(dflt);
      },
      nb::arg("value").none(), nb::arg("default").none() = nb::none());
  m.def(
      "as_str",
      [](nb::handle value, nb::handle dflt) -> nb::object {
        if (bound_value<QPDFObjectHandle>(value))
          return with_object(value, [&](QPDFObjectHandle &h) { return object_as_str(h, dflt); });
        if (PyUnicode_Check(value.ptr()))
          return nb::borrow(value);
        return nb::borrow(dflt);
      },
      nb::arg("value").none(), nb::arg("default").none() = nb::none());
  m.def(
      "as_bytes",
      [](nb::handle value, nb::handle dflt) -> nb::object {
        if (bound_value<QPDFObjectHandle>(value))
          return with_object(value, [&](QPDFObjectHandle &h) { return object_as_bytes(h, dflt); });
        if (PyBytes_Check(value.ptr()))
          return nb::borrow(value);
        return nb::borrow(dflt);
      },
      nb::arg("value").none(), nb::arg("default").none() = nb::none());
}
