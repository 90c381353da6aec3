#include "primitives.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

QPDFObjectHandle object_copy(const QPDFObjectHandle &handle) {
  QPDFObjectHandle h = handle;
  if (h.isStream())
    return h.copyStream();
  // The installed qpdf's shallowCopy also copies nested direct containers;
  // a copy that shares its children needs the unsafe form.
  if (h.isArray() || h.isDictionary())
    return h.unsafeShallowCopy();
  return h.shallowCopy();
}

std::optional<double> parse_real_strict(const QPDFObjectHandle &real) {
  std::string text = const_cast<QPDFObjectHandle &>(real).getRealValue();
  const char *space = " \t\n\r";
  size_t begin = text.find_first_not_of(space);
  if (begin == std::string::npos)
    return std::nullopt;
  size_t end = text.find_last_not_of(space) + 1;
  text = text.substr(begin, end - begin);
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    if (!ok)
      return std::nullopt;
  }
  size_t start = text[0] == '+' ? 1 : 0;
  if (start == text.size())
    return std::nullopt;
  double value = 0.0;
  const char *first = text.data() + start;
  const char *last = text.data() + text.size();
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
    return std::nullopt;
  return value;
}
