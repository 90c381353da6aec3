// The text escaping of the XML outputs: hOCR, ALTO and PAGE XML.
#ifndef ZORVANGEL_API_XML_ESCAPE_H_
#define ZORVANGEL_API_XML_ESCAPE_H_

#include <string>

namespace zorvangel {

// Escapes the five XML special characters; every other byte is kept.
std::string HOcrEscape(const char *text);

} // namespace zorvangel

#endif // ZORVANGEL_API_XML_ESCAPE_H_
