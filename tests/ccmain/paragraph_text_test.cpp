// List marks, starts and ends of ideas, from word texts and recognised words.
#include <gtest/gtest.h>

#include <memory>

#include "choices.h"
#include "paragraph_test_util.h"
#include "unicharset.h"

namespace zorvangel {
namespace {

// Digits with the digit property, letters alphabetic (capitals also upper
// case), brackets, stops, commas, quotes and colons punctuation, and the
// bullet with no property at all.
class TextEvidenceTest : public testing::Test {
 protected:
  // The set has to be filled before Word() spells a text with it, so the case tables below can
  // draw on these characters and no others. The star goes in with the punctuation.
  void SetUp() override {
    for (char c = '0'; c <= '9'; ++c) {
      Add(std::string(1, c), false, false, true, false);
    }
    for (char c = 'a'; c <= 'z'; ++c) {
      Add(std::string(1, c), true, false, false, false);
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
      Add(std::string(1, c), true, true, false, false);
    }
    for (const char *p : {"(", ")", "[", "]", ".", ",", "\"", ":", "*"}) {
      Add(p, false, false, false, true);
    }
    // One unichar of three UTF-8 bytes. With all four properties false, its true answer in the
    // Unicode column of the list cases can't come from a property set here.
    Add("\xE2\x80\xA2", false, false, false, false);
  }

  void Add(const std::string &text, bool alpha, bool upper, bool digit, bool punct) {
    set.unichar_insert(text.c_str());
    UNICHAR_ID id = set.unichar_to_id(text.c_str());
    set.set_isalpha(id, alpha);
    set.set_isupper(id, upper);
    set.set_isdigit(id, digit);
    set.set_ispunctuation(id, punct);
  }

  // Reading the text back checks the fixture itself: a text the set can't spell fails here instead
  // of surfacing as a puzzling answer from the function under test.
  std::unique_ptr<WERD_CHOICE> Word(const std::string &text) {
    auto word = std::make_unique<WERD_CHOICE>(text.c_str(), set);
    EXPECT_EQ(word->text_string(), text);
    return word;
  }

  UNICHARSET set;
};

// The rows where the two flags differ show where the forms part: "O1." passes only with recognised
// characters, where O may stand for a digit, and "((1))." only as plain text. "mid" passes because
// m, i and d are all Roman numerals, while "ab" is neither a numeral nor a single letter. Three
// numbered parts pass, four do not.
TEST_F(TextEvidenceTest, ListItemsInBothForms) {
  struct Case {
    const char *text;
    bool ascii;
    bool unicode;
  } cases[] = {
      {"6.", true, true},
      {"(6)", true, true},
      {"*", true, true},
      {"**", false, false},
      {"a", true, true},
      {"ab", false, false},
      {"mid", true, true},
      {"iv)", true, true},
      {"B.2.", true, true},
      {"1.2.3", true, true},
      {"1.2.3.4", false, false},
      {"a.b.c", true, true},
      {"ab.c", false, false},
      {"((1)).", true, false},
      {"(((1)", false, false},
      {"O1.", false, true},
      {"\xE2\x80\xA2", false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AsciiLikelyListItem(c.text), c.ascii);
    auto word = Word(c.text);
    EXPECT_EQ(UniLikelyListItem(&set, word.get()), c.unicode);
  }
}

// Positions in the word: ( is 0, iv 1 to 2, 12Ol 3 to 6, the stop 7 and ab 8 to 9, so the length
// is 10. A skip returns the first position after the run.
TEST_F(TextEvidenceTest, SpanSkipping) {
  auto word = Word("(iv12Ol.ab");
  UnicodeSpanSkipper skipper(&set, word.get());
  EXPECT_EQ(skipper.SkipPunc(0), 1u);
  EXPECT_EQ(skipper.SkipRomans(1), 3u);
  EXPECT_EQ(skipper.SkipDigits(3), 7u); // 1, 2 and the look-alikes O and l
  EXPECT_EQ(skipper.SkipAlpha(8), 10u);
  // With no run to skip the start comes back unchanged, whether it is the length (10), past it
  // (99) or on a character of another kind (0).
  EXPECT_EQ(skipper.SkipAlpha(10), 10u);
  EXPECT_EQ(skipper.SkipPunc(99), 99u);
  EXPECT_EQ(skipper.SkipRomans(0), 0u);
}

struct AttributeCase {
  const char *text;
  bool is_list, starts, ends;
};

void ExpectAttributes(const AttributeCase &c, bool is_list, bool starts, bool ends) {
  EXPECT_EQ(is_list, c.is_list) << c.text;
  EXPECT_EQ(starts, c.starts) << c.text;
  EXPECT_EQ(ends, c.ends) << c.text;
}

// A null set and word select the plain-text path. The flags start out true, so a false that is
// expected must really have been written. "3." and "(see" end an idea only on the recognised path.
TEST_F(TextEvidenceTest, LeftWordOnBothPaths) {
  const AttributeCase ascii[] = {
      {"", false, false, true},     {"The", false, true, false}, {"\"quoted", false, true, true},
      {"the", false, false, false}, {"3.", true, true, false},   {"(see", false, true, false},
      {".x", false, false, true},
  };
  for (const auto &c : ascii) {
    bool is_list = true, starts = true, ends = true;
    LeftWordAttributes(nullptr, nullptr, c.text, &is_list, &starts, &ends);
    ExpectAttributes(c, is_list, starts, ends);
  }
  const AttributeCase recognised[] = {
      {"3.", true, true, true},
      {"The", false, true, false},
      {"the", false, false, false},
      {"(see", false, true, true},
  };
  for (const auto &c : recognised) {
    auto word = Word(c.text);
    bool is_list = true, starts = true, ends = true;
    LeftWordAttributes(&set, word.get(), c.text, &is_list, &starts, &ends);
    ExpectAttributes(c, is_list, starts, ends);
  }
  // A recognised word without unichars ends an idea, whatever its text.
  WERD_CHOICE empty(&set);
  // Here ends starts false, since true is the expected answer.
  bool is_list = true, starts = true, ends = false;
  LeftWordAttributes(&set, &empty, "x", &is_list, &starts, &ends);
  ExpectAttributes({"(empty word)", false, false, true}, is_list, starts, ends);
}

TEST_F(TextEvidenceTest, RightWordOnBothPaths) {
  const AttributeCase ascii[] = {
      {"end.", false, false, true},  {"plain", false, false, false}, {"3.", true, true, true},
      {"open(", false, false, true}, {"", false, false, true},
  };
  for (const auto &c : ascii) {
    bool is_list = true, starts = true, ends = true;
    RightWordAttributes(nullptr, nullptr, c.text, &is_list, &starts, &ends);
    ExpectAttributes(c, is_list, starts, ends);
  }
  const AttributeCase recognised[] = {
      {"a", true, true, false},
      {"end.", false, false, true},
      {"plain", false, false, false},
      {"3.", true, true, true},
  };
  for (const auto &c : recognised) {
    auto word = Word(c.text);
    bool is_list = true, starts = true, ends = true;
    RightWordAttributes(&set, word.get(), c.text, &is_list, &starts, &ends);
    ExpectAttributes(c, is_list, starts, ends);
  }
}

TEST(RtlEmbedTest, WrapsOnlyWhenAsked) {
  EXPECT_EQ(RtlEmbed("abc", false), "abc");
  EXPECT_EQ(RtlEmbed("", true), "\xE2\x80\xAA\xE2\x80\xAC");
  // Two marks of three bytes each, U+202A in front and U+202C behind.
  EXPECT_EQ(RtlEmbed("", true).size(), 6u);
  // The literal is split because a hex escape takes in the hex digits that follow it: "\xAAab"
  // would be read as one escape.
  EXPECT_EQ(RtlEmbed("ab", true),
            "\xE2\x80\xAA"
            "ab"
            "\xE2\x80\xAC");
}

} // namespace
} // namespace zorvangel
