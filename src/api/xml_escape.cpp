#include "xml_escape.h"

#include <cstring>

#include "unichar.h"

namespace zorvangel {

namespace {

const char kReplacement[] = "\xef\xbf\xbd"; // U+FFFD

// Whether XML allows the character of a well-formed UTF-8 sequence: below
// U+0020 only tab, line feed and carriage return; U+FFFE and U+FFFF
// (EF BF BE and EF BF BF) never. Surrogates are not well-formed UTF-8.
bool AllowedInXml(const char *sequence, int length) {
  const auto first = static_cast<unsigned char>(sequence[0]);
  if (length == 1) {
    return first >= 0x20 || first == '\t' || first == '\n' || first == '\r';
  }
  return !(length == 3 && first == 0xEF && static_cast<unsigned char>(sequence[1]) == 0xBF &&
           static_cast<unsigned char>(sequence[2]) >= 0xBE);
}

} // namespace

std::string HOcrEscape(const char *text) {
  std::string escaped;
  const size_t length = strlen(text);
  for (size_t offset = 0; offset < length;) {
    const size_t left = length - offset;
    const char *c = text + offset;
    const int step = UNICHAR::utf8_valid_step(c, left > 4 ? 4 : static_cast<int>(left));
    if (step == 0 || !AllowedInXml(c, step)) {
      escaped += kReplacement;
      offset += step == 0 ? 1 : step;
      continue;
    }
    switch (*c) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped.append(c, step);
    }
    offset += step;
  }
  return escaped;
}

} // namespace zorvangel
