#include "numeric.h"

#include "conversion.h"
#include "primitives.h"

nb::object number_value(const QPDFObjectHandle &handle, bool want_float) {
  QPDFObjectHandle h = handle;
  if (h.isInteger()) {
    PyObject *r = PyLong_FromLongLong(h.getIntValue());
    if (!r)
      throw nb::python_error();
    return nb::steal(r);
  }
  if (h.isReal()) {
    std::optional<double> value = parse_real_strict(h);
    if (!value)
      throw nb::type_error(
          ("Real object '" + h.getRealValue() + "' is not a valid number").c_str());
    if (want_float)
      return nb::float_(*value);
    return decimal_from_object(h);
  }
  throw nb::type_error("Object is not numeric");
}
