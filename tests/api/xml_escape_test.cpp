// The text escaping of the XML outputs.
#include "xml_escape.h"

#include <gtest/gtest.h>

#include <string>

#include "well_formed_xml.h"

namespace zorvangel {
namespace {

// U+FFFD as its three UTF-8 bytes.
const std::string kReplacement = "\xef\xbf\xbd";

TEST(HOcrEscapeTest, ReplacesTheFiveSpecialCharacters) {
  struct Case {
    const char *text;
    const char *escaped;
  };
  // An ampersand is escaped even where it already starts an entity, so escaping a text twice
  // changes it twice: "&amp;" becomes "&amp;amp;".
  for (const Case &c : {Case{"plain", "plain"}, Case{"a<b>c", "a&lt;b&gt;c"},
                        Case{"&amp;", "&amp;amp;"}, Case{"\"q\" 'a'", "&quot;q&quot; &#39;a&#39;"},
                        Case{"\xc3\xa9<\xe2\x82\xac", "\xc3\xa9&lt;\xe2\x82\xac"}, Case{"", ""}}) {
    EXPECT_EQ(HOcrEscape(c.text), c.escaped) << c.text;
  }
}

TEST(HOcrEscapeTest, WhatXmlCannotHoldBecomesAReplacementCharacter) {
  const std::string r = kReplacement;
  struct Case {
    const char *name;
    std::string text;
    std::string escaped;
  };
  // A hex escape runs on over every hex digit that follows it, so the literals are split before
  // "b" and "a"; joined, "\xfe" and "b" would read as one number. Bytes that do not decode cost
  // one replacement each (a cut "\xe2\x82" gives two), a decoded but forbidden character one in
  // all (three bytes of U+FFFE give one).
  const Case cases[] = {
      {"bytes that are not UTF-8",
       "a\xff\xfe"
       "b.png",
       "a" + r + r + "b.png"},
      {"a control character",
       "a\x01"
       "b",
       "a" + r + "b"},
      {"escape and delete", "\x1b[0m\x7f", r + "[0m\x7f"},
      {"tab, line feed and carriage return stay", "a\tb\nc\r", "a\tb\nc\r"},
      {"a lone surrogate, byte by byte", "x\xed\xa0\x80y", "x" + r + r + r + "y"},
      {"the two non-characters", "\xef\xbf\xbe\xef\xbf\xbf", r + r},
      {"the replacement character itself stays", r, r},
      {"the last code point and one of four bytes stay", "\xf4\x8f\xbf\xbf\xf0\x9f\x98\x80",
       "\xf4\x8f\xbf\xbf\xf0\x9f\x98\x80"},
      {"a next-line control of Latin-1 stays", "\xc2\x85", "\xc2\x85"},
      {"an over-long slash", "\xc0\xaf", r + r},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r},
      {"a sequence cut short by the end", "ab\xe2\x82", "ab" + r + r},
      {"a sequence cut short by a special character", "\xe2\x82<", r + r + "&lt;"},
      {"a stray continuation byte",
       "\x80"
       "a",
       r + "a"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(HOcrEscape(c.text.c_str()), c.escaped) << c.name;
  }
}

// Every byte value and the sequences an odd file name can hold, in an
// attribute and in character data, passes a real XML parser.
TEST(HOcrEscapeTest, AnyTextMakesWellFormedXml) {
  // Starts at 1 because the text is handed over as a C string, which a zero byte would end.
  std::string every_byte;
  for (int byte = 1; byte < 256; ++byte) {
    every_byte += static_cast<char>(byte);
  }
  // The second text is a surrogate pair written as two three-byte sequences; the third holds
  // "]]>", which character data may not contain unescaped.
  for (const std::string &text :
       {every_byte, std::string("\xed\xa0\x80\xed\xbf\xbf"), std::string("\xef\xbf\xbe<&'\"]]>"),
        std::string("\xf8\x88\x80\x80\x80\xfc")}) {
    const std::string escaped = HOcrEscape(text.c_str());
    // One attribute in double quotes and one in single quotes, so that leaving either quote
    // unescaped would end a value early.
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a b=\"" + escaped +
                                 "\" c='" + escaped + "'>" + escaped + "</a>\n";
    std::string complaint;
    EXPECT_TRUE(WellFormedXml(document, &complaint)) << complaint;
  }
}

} // namespace
} // namespace zorvangel
