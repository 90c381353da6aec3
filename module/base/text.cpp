// Text helpers for numbers written as text.

#include "text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

constexpr char kBlanks[] = " \t\n\r\f\v";

} // namespace

std::string trim_blanks(const std::string &text) {
  size_t begin = text.find_first_not_of(kBlanks);
  if (begin == std::string::npos)
    return std::string();
  size_t end = text.find_last_not_of(kBlanks) + 1;
  return text.substr(begin, end - begin);
}

std::optional<double> parse_finite_double(const std::string &text) {
  if (text.empty())
    return std::nullopt;
  // std::from_chars would also take words such as inf and nan, so their letters are refused first.
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    if (!ok)
      return std::nullopt;
  }
  // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over; a
  // lone plus gives none.
  size_t start = text[0] == '+' ? 1 : 0;
  if (start == text.size())
    return std::nullopt;
  double value = 0.0;
  const char *first = text.data() + start;
  const char *last = text.data() + text.size();
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  // Trailing characters leave ptr short of last, as in 1.5-3, and a value too large, such as
  // 1e999, sets ec.
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
    return std::nullopt;
  return value;
}
