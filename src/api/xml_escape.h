// The text escaping of the XML outputs: hOCR, ALTO and PAGE XML.
#ifndef ZORVANGEL_API_XML_ESCAPE_H_
#define ZORVANGEL_API_XML_ESCAPE_H_

#include <string>

namespace zorvangel {

// The text as XML character data or attribute value: the five XML special
// characters become references, and every byte sequence that is not
// well-formed UTF-8 and every character XML does not allow (the C0 controls
// but tab, line feed and carriage return, U+FFFE and U+FFFF) becomes U+FFFD,
// one per byte, so that names and titles from outside cannot break the
// document. Any other text is kept byte for byte.
std::string HOcrEscape(const char *text);

} // namespace zorvangel

#endif // ZORVANGEL_API_XML_ESCAPE_H_
