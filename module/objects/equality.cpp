/*
 * Compares two PDF objects by value, descending through arrays, dictionaries and streams. Both
 * entry points end in one recursive function and differ in who takes the owner guard. One set of
 * visited pairs serves the whole descent, and the first difference found ends it with false.
 */
#include "equality.h"

#include <set>
#include <stdexcept>
#include <utility>

#include "conversion.h"
#include "owner_guard.h"

namespace {

using VisitedPairs = std::set<std::pair<const QPDFObject *, const QPDFObject *>>;

bool is_numeric_code(qpdf_object_type_e t) {
  return t == ::ot_boolean || t == ::ot_integer || t == ::ot_real;
}

bool equal_inner(QPDFObjectHandle a, QPDFObjectHandle b, VisitedPairs &visited) {
  PythonRecursionCheck check(" objecthandle_equal");
  // This comes before the identity test, so an uninitialized handle is unequal even to itself.
  if (!a.isInitialized() || !b.isInitialized())
    return false;
  if (a.isSameObjectAs(b))
    return true;
  const qpdf_object_type_e ta = a.getTypeCode();
  const qpdf_object_type_e tb = b.getTypeCode();
  if (ta == ::ot_boolean && tb == ::ot_boolean)
    return a.getBoolValue() == b.getBoolValue();
  if (ta == ::ot_integer && tb == ::ot_integer)
    return a.getIntValue() == b.getIntValue();
  // Mixed numeric types meet as Decimals: Integer 1 equals Real 1.0 and also Boolean true.
  if (is_numeric_code(ta) && is_numeric_code(tb)) {
    nb::object da = decimal_from_object(a);
    nb::object db = decimal_from_object(b);
    nb::object r = da.attr("__eq__")(db);
    if (r.ptr() == Py_True)
      return true;
    if (r.ptr() == Py_False)
      return false;
    throw nb::type_error("Decimal comparison did not return a bool");
  }
  if (ta != tb)
    return false;
  switch (ta) {
    case ::ot_null:
      return true;
    case ::ot_string:
      if (a.getStringValue() == b.getStringValue())
        return true;
      // The same text may be stored in two encodings, such as PDFDocEncoding and UTF-16; the bytes
      // then differ but the UTF-8 values agree.
      return a.getUTF8Value() == b.getUTF8Value();
    case ::ot_name:
      return a.getName() == b.getName();
    case ::ot_operator:
      return a.getOperatorValue() == b.getOperatorValue();
    case ::ot_array: {
      if (a.getArrayNItems() != b.getArrayNItems())
        return false;
      // A pair met before counts as equal, which ends cycles and saves repeated work. This is
      // sound because any mismatch makes the whole comparison false: an earlier pair has either
      // matched or is still being compared further up.
      if (!visited.emplace(a.getObjectPtr(), b.getObjectPtr()).second)
        return true;
      auto ia = a.getArrayAsVector();
      auto ib = b.getArrayAsVector();
      for (size_t i = 0; i < ia.size(); ++i)
        if (!equal_inner(ia[i], ib[i], visited))
          return false;
      return true;
    }
    case ::ot_dictionary: {
      auto ka = a.getKeys();
      auto kb = b.getKeys();
      if (ka != kb)
        return false;
      if (!visited.emplace(a.getObjectPtr(), b.getObjectPtr()).second)
        return true;
      for (const auto &key : ka) {
        QPDFObjectHandle va = a.getKey(key);
        QPDFObjectHandle vb = b.getKey(key);
        if (vb.isNull())
          return false;
        if (!equal_inner(va, vb, visited))
          return false;
      }
      return true;
    }
    case ::ot_stream: {
      if (!equal_inner(a.getDict(), b.getDict(), visited))
        return false;
      // Raw data is compared, so equal content compressed differently is unequal.
      auto da = a.getRawStreamData();
      auto db = b.getRawStreamData();
      if (da.get() == db.get())
        return true;
      if (da->getSize() != db->getSize())
        return false;
      return std::equal(da->getBuffer(), da->getBuffer() + da->getSize(), db->getBuffer());
    }
    default:
      throw std::logic_error("invalid object type");
  }
}

} // namespace

bool objecthandle_equal(const QPDFObjectHandle &a, const QPDFObjectHandle &b) {
  VisitedPairs visited;
  return equal_inner(a, b, visited);
}

bool objecthandle_equal_locked(const QPDFObjectHandle &a, const QPDFObjectHandle &b) {
  HandleListGuard guard({a, b});
  return objecthandle_equal(a, b);
}
