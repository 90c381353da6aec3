// Object's conversions of the object itself: as_int, as_bool, as_float,
// as_decimal, as_str and as_bytes with and without defaults; str(), bytes(),
// iteration, items and values.

#include <nanobind/stl/string.h>
#include <nanobind/stl/vector.h>

#include <string>

#include "method_groups.h"
#include "primitives.h"
#include "repr.h"
#include "typed.h"

namespace {

// Arrays hand out the iterator of a list made through list_copy; dictionaries and streams hand out
// one over a Python list of keys filled here. The caller's guard is gone by the time Python asks
// for the next key, so the walk over keys reads that list and not the object, and a loop may
// change the dictionary. A stream yields the keys of its dictionary, not its data.
nb::object iterate(Handle &self) {
  if (self.isArray()) {
    nb::object list = nb::cast(list_copy(self));
    return list.attr("__iter__")();
  }
  if (self.isDictionary() || self.isStream()) {
    nb::list keys;
    for (auto &k : keys_of(self))
      keys.append(str_from_utf8_surrogateescape(k));
    return nb::iter(keys);
  }
  throw nb::type_error("__iter__ not available on this type");
}

// Scalars give their bare value: a Name keeps its slash, a Boolean reads True or False as in
// Python, and a Real gives its stored digits, so 1.50 stays 1.50. Null, arrays, dictionaries and
// streams fall to the default case and show their repr.
nb::str object_str(Handle &h) {
  std::string text;
  switch (h.getTypeCode()) {
    case ::ot_name:
      text = h.getName();
      break;
    case ::ot_operator:
      text = h.getOperatorValue();
      break;
    case ::ot_string:
      text = h.getUTF8Value();
      break;
    case ::ot_integer:
      text = std::to_string(h.getIntValue());
      break;
    case ::ot_boolean:
      text = h.getBoolValue() ? "True" : "False";
      break;
    case ::ot_real:
      text = h.getRealValue();
      break;
    default:
      text = objecthandle_repr(h);
      break;
  }
  // The length is passed along so that text with a zero character inside is not cut short.
  return nb::str(text.data(), text.size());
}

nb::bytes object_bytes(Handle &h) {
  std::string data;
  if (h.isName()) {
    data = h.getName();
  } else if (h.isStream()) {
    // Generalized filters such as Flate are undone first, so these are decoded bytes, not the
    // bytes as stored.
    auto buffer = h.getStreamData(qpdf_dl_generalized);
    return to_bytes(*buffer);
  } else if (h.isOperator()) {
    data = h.getOperatorValue();
  } else {
    data = h.getStringValue();
  }
  return to_bytes(data);
}

// A conversion method with and without a default.
template <class Strict>
void def_conversion(nb::class_<Handle> &cls, const char *name, Strict strict,
                    ConvertWithDefault with_default) {
  cls.def(
      name,
      [strict](Handle &self, bool coerce) {
        OwnerGuard guard(nested, self);
        return strict(self, coerce);
      },
      nb::kw_only(), nb::arg("coerce") = false);
  // This overload is reached when a default is given: the one above takes no positional argument,
  // so as_int(0) cannot match it. none() lets None itself be the default.
  cls.def(
      name,
      [with_default](Handle &self, nb::handle dflt, bool coerce) {
        OwnerGuard guard(nested, self);
        return with_default(self, dflt, coerce);
      },
      nb::arg("default").none(), nb::kw_only(), nb::arg("coerce") = false);
}

template <class Strict>
void def_plain_conversion(nb::class_<Handle> &cls, const char *name, Strict strict,
                          ConvertWithDefault with_default) {
  cls.def(name, [strict](Handle &self) {
    OwnerGuard guard(nested, self);
    return strict(self);
  });
  cls.def(
      name,
      [with_default](Handle &self, nb::handle dflt) {
        OwnerGuard guard(nested, self);
        // coerce is fixed at false because the methods registered here offer no such keyword.
        return with_default(self, dflt, false);
      },
      nb::arg("default").none());
}

} // namespace

void init_conversion_methods(nb::class_<Handle> &cls) {
  // Typed conversions of the object itself.
  def_conversion(
      cls, "as_int",
      [](Handle &h, bool coerce) {
        // The test below asks whether there is a value, not what it is: an Integer 0 is returned
        // as 0. The same holds for a false in as_bool.
        auto v = object_to_int(h, coerce);
        if (!v)
          raise_expected_type(h, "integer");
        return nb::int_(*v);
      },
      object_as_int);
  def_conversion(
      cls, "as_bool",
      [](Handle &h, bool coerce) {
        auto v = object_to_bool(h, coerce);
        if (!v)
          raise_expected_type(h, "boolean");
        return *v;
      },
      object_as_bool);
  def_conversion(
      cls, "as_float",
      [](Handle &h, bool coerce) {
        auto v = object_to_double(h, coerce);
        if (!v)
          raise_expected_type(h, "numeric");
        return *v;
      },
      object_as_float);
  def_conversion(
      cls, "as_decimal",
      [](Handle &h, bool coerce) {
        // A failed conversion shows as an invalid nb::object, which is different from None.
        nb::object v = object_to_decimal(h, coerce);
        if (!v.is_valid())
          raise_expected_type(h, "real");
        return v;
      },
      object_as_decimal);
  def_plain_conversion(
      cls, "as_str",
      [](Handle &h) {
        if (!h.isString())
          raise_expected_type(h, "string");
        // None only fills the place of the default; values that are not strings were turned away
        // above.
        return object_as_str(h, nb::none());
      },
      as_str_any);
  def_plain_conversion(
      cls, "as_bytes",
      [](Handle &h) {
        if (!h.isString())
          raise_expected_type(h, "string");
        return object_as_bytes(h, nb::none());
      },
      as_bytes_any);

  cls.def("_ipython_key_completions_",
          [](nb::handle self_obj) -> nb::object {
            Handle &self = nb::cast<Handle &>(self_obj);
            {
              // The guard covers just the type check. Its block ends before converted(self) runs
              // and keys() is called on the result.
              OwnerGuard guard(nested, self);
              if (!self.isDictionary() && !self.isStream())
                return nb::none();
            }
            return converted(self).attr("keys")();
          })
      .def("__iter__",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             return iterate(self);
           })
      .def("items",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             return object_items_dict(self, "items").attr("items")();
           })
      .def("values",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             return object_items_dict(self, "values").attr("values")();
           })
      .def("__str__",
           [](Handle &self) {
             OwnerGuard guard(nested, self);
             return object_str(self);
           })
      .def("__bytes__", [](Handle &self) {
        OwnerGuard guard(nested, self);
        return object_bytes(self);
      });
}
