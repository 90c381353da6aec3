// The text escaping of the XML outputs.
#include "xml_escape.h"

#include <gtest/gtest.h>

namespace zorvangel {
namespace {

TEST(HOcrEscapeTest, ReplacesTheFiveSpecialCharacters) {
  struct Case {
    const char *text;
    const char *escaped;
  };
  for (const Case &c : {Case{"plain", "plain"}, Case{"a<b>c", "a&lt;b&gt;c"},
                        Case{"&amp;", "&amp;amp;"}, Case{"\"q\" 'a'", "&quot;q&quot; &#39;a&#39;"},
                        Case{"\xc3\xa9<\xe2\x82\xac", "\xc3\xa9&lt;\xe2\x82\xac"}, Case{"", ""}}) {
    EXPECT_EQ(HOcrEscape(c.text), c.escaped) << c.text;
  }
}

} // namespace
} // namespace zorvangel
