#include "xml_escape.h"

namespace zorvangel {

std::string HOcrEscape(const char *text) {
  std::string escaped;
  for (const char *c = text; *c != '\0'; ++c) {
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
        escaped += *c;
    }
  }
  return escaped;
}

} // namespace zorvangel
