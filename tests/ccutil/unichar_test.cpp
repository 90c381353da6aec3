/*
 * Checks how UNICHAR turns text and code points into a short UTF-8 value and back, first for
 * single characters and then for whole strings. Strictness differs by entry point: utf8_step looks
 * at the lead byte alone, the text constructor keeps the well-formed characters in front, and
 * UTF8ToUTF32 and UTF32ToUTF8 return an empty result as soon as one element is bad. The iterator
 * carries on past a bad byte and reports it on standard error, so its test captures that stream
 * and compares the exact text. The tests share no state.
 */
#include "unichar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zorvangel {
namespace {

// Builds the string from pointer and length, so a NUL inside the text survives and a wrong
// utf8_len() shows up as a mismatch.
std::string Bytes(const UNICHAR &ch) {
  return std::string(ch.utf8(), ch.utf8_len());
}

TEST(UnicharTest, TextConstructorKeepsWholeLegalCharacters) {
  struct Case {
    const char *name;
    std::string input;
    // -1 means that the text runs up to its terminator.
    int len;
    std::string expected;
  };
  // At most 30 bytes are kept and a character is never split: 28 bytes plus the 3-byte euro sign
  // would make 31, so the euro sign is dropped whole and 28 remain.
  const Case cases[] = {
      {"ascii to NUL", "abc", -1, "abc"},
      {"empty", "", -1, ""},
      {"explicit length cuts", "abcdef", 2, "ab"},
      {"euro sign", "\xE2\x82\xAC", -1, "\xE2\x82\xAC"},
      {"cut 3-byte sequence", "\xE2\x82", -1, ""},
      {"bad continuation",
       "a\xE2"
       "bc",
       -1, "a"},
      {"continuation as lead",
       "\x80"
       "a",
       -1, ""},
      {"F8 cannot lead", "a\xF8", -1, "a"},
      // The bound is tested only where a character starts.
      {"character crossing len", "a\xE2\x82\xAC", 2, "a\xE2\x82\xAC"},
      {"31 bytes", std::string(31, 'x'), -1, std::string(30, 'x')},
      {"3-byte at 28", std::string(28, 'x') + "\xE2\x82\xAC", -1, std::string(28, 'x')},
  };
  for (const Case &c : cases) {
    UNICHAR ch(c.input.c_str(), c.len);
    EXPECT_EQ(Bytes(ch), c.expected) << c.name;
    EXPECT_EQ(ch.utf8_len(), static_cast<int>(c.expected.size())) << c.name;
    // For the 30-byte result this reads index 30, so the terminator needs room beyond the longest
    // text.
    EXPECT_EQ(ch.utf8()[ch.utf8_len()], '\0') << c.name;
  }
}

TEST(UnicharTest, NulInsideExplicitLengthIsAnOrdinaryCharacter) {
  // The array has no terminator, so the length 3 is the only bound, and the NUL in the middle must
  // not end the text.
  const char text[] = {'a', '\0', 'b'};
  UNICHAR ch(text, 3);
  EXPECT_EQ(ch.utf8_len(), 3);
  EXPECT_EQ(std::string(ch.utf8(), 3), std::string(text, 3));
}

TEST(UnicharTest, LongTextsKeepLengthAndTerminator) {
  // 29 and 30 bytes, the last byte a control character: the length must not
  // be confused with the text, and utf8() must stay a C string.
  for (int n : {29, 30}) {
    std::string text(n - 1, 'y');
    text += '\x05';
    UNICHAR ch(text.c_str(), -1);
    EXPECT_EQ(ch.utf8_len(), n);
    EXPECT_EQ(std::string(ch.utf8()), text);
    // utf8_str() hands out an array that the caller owns and must release with delete[].
    char *copy = ch.utf8_str();
    EXPECT_EQ(std::string(copy), text);
    delete[] copy;
  }
}

TEST(UnicharTest, CodePointConstructor) {
  struct Case {
    int unicode;
    std::string expected;
  };
  // Zero gives one NUL byte with length 1, not an empty value. Too large a value gives an empty
  // one, while -1 gives the single byte FF.
  const Case cases[] = {
      {0x41, "A"},
      {0xE9, "\xC3\xA9"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xD800, "\xED\xA0\x80"}, // Surrogates are encoded like any value.
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, ""},
      {-1, "\xFF"},
      {0, std::string(1, '\0')},
  };
  for (const Case &c : cases) {
    UNICHAR ch(c.unicode);
    EXPECT_EQ(Bytes(ch), c.expected) << std::hex << c.unicode;
  }
  // FF cannot lead a character, so a step of 0 tells the result of -1 apart from real text.
  EXPECT_EQ(UNICHAR::utf8_step(UNICHAR(-1).utf8()), 0);
}

TEST(UnicharTest, FirstUniDecodesTheFirstCharacter) {
  // Only the leading euro sign is decoded; the 'a' behind it has no influence.
  EXPECT_EQ(UNICHAR("\xE2\x82\xAC"
                    "a",
                    -1)
                .first_uni(),
            0x20AC);
  EXPECT_EQ(UNICHAR("\xF0\x9F\x98\x80", -1).first_uni(), 0x1F600);
  EXPECT_EQ(UNICHAR("\xF4\x8F\xBF\xBF", -1).first_uni(), 0x10FFFF);
  EXPECT_EQ(UNICHAR("z", -1).first_uni(), 'z');
  // An empty value decodes to 0, and so does a text whose only character was cut short, because
  // the constructor kept nothing of it.
  EXPECT_EQ(UNICHAR().first_uni(), 0);
  EXPECT_EQ(UNICHAR("\xE2\x82", -1).first_uni(), 0);
  // These values sit where the encoded length changes: 0x7F takes one byte, 0x80 and 0x7FF two,
  // 0x800 and 0xFFFF three, 0x10000 four.
  for (int cp : {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000}) {
    EXPECT_EQ(UNICHAR(cp).first_uni(), cp);
  }
}

TEST(UnicharTest, Utf8StepFollowsTheLeadByte) {
  struct Case {
    unsigned char byte;
    int step;
  };
  // The step comes from the bit pattern of the lead byte only. C0 therefore gives 2 and F7 gives
  // 4, although utf8_valid_step accepts no sequence starting with them.
  const Case cases[] = {{0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2},
                        {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 0}, {0xFF, 0}};
  for (const Case &c : cases) {
    const char text[2] = {static_cast<char>(c.byte), '\0'};
    EXPECT_EQ(UNICHAR::utf8_step(text), c.step) << static_cast<int>(c.byte);
  }
}

TEST(UnicharTest, IteratorWalksCodePoints) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC";
  std::vector<int> code_points;
  std::vector<int> lengths;
  // Both ends come from the same pointer and length. The steps 1 + 2 + 3 add up to the 6 bytes of
  // the text, so the walk lands exactly on the end.
  for (auto it = UNICHAR::begin(text.c_str(), text.size());
       it != UNICHAR::end(text.c_str(), text.size()); ++it) {
    code_points.push_back(*it);
    lengths.push_back(it.utf8_len());
    // get_utf8 is not told the buffer size, so the buffer must hold the longest sequence, four
    // bytes.
    char buf[4];
    const int n = it.get_utf8(buf);
    EXPECT_EQ(n, lengths.back());
    EXPECT_TRUE(it.is_legal());
  }
  EXPECT_EQ(code_points, (std::vector<int>{0x61, 0xE9, 0x20AC}));
  EXPECT_EQ(lengths, (std::vector<int>{1, 2, 3}));
}

TEST(UnicharTest, IteratorReportsIllegalBytes) {
  const char text[] =
      "a\x80"
      "b";
  auto it = UNICHAR::begin(text, 3);
  ++it;
  EXPECT_FALSE(it.is_legal());
  // Capturing starts before the three reads below, since each of them prints one warning. Another
  // read in this stretch would add a line to the expected output.
  testing::internal::CaptureStderr();
  EXPECT_EQ(*it, ' ');
  EXPECT_EQ(it.utf8_len(), 1);
  char buf[4] = {0, 0, 0, 0};
  EXPECT_EQ(it.get_utf8(buf), 1);
  EXPECT_EQ(buf[0], ' ');
  // Stepping over an illegal byte prints the error with a dump of the bytes from the current
  // position, then moves on by one byte.
  ++it;
  const std::string out = testing::internal::GetCapturedStderr();
  // The dump shows 0x80 as 0xffffff80 because the byte is widened as a signed char.
  EXPECT_EQ(out,
            "WARNING: Illegal UTF8 encountered\n"
            "WARNING: Illegal UTF8 encountered\n"
            "WARNING: Illegal UTF8 encountered\n"
            "ERROR: Illegal UTF8 encountered.\n"
            "Index 0 char = 0xffffff80\n"
            "Index 1 char = 0x62\n");
  EXPECT_EQ(*it, 'b');
}

TEST(UnicharTest, IteratorValueOfBrokenSequenceIsZero) {
  const char text[] =
      "\xE2"
      "ab";
  auto it = UNICHAR::begin(text, 3);
  // E2 announces three bytes but 'a' is no continuation byte. The value is then 0, unlike the
  // stray continuation byte above, which reads as a space.
  EXPECT_EQ(*it, 0);
}

TEST(UnicharDeathTest, NullIteratorAsserts) {
  auto it = UNICHAR::begin(nullptr, 0);
  // Making an iterator from a null pointer is accepted; the assertion fires on the increment. The
  // statement runs in a child process, whose error output must match the text.
  EXPECT_DEATH(++it, "it_ != nullptr");
}

TEST(UnicharTest, Utf8ToUtf32) {
  EXPECT_EQ(UNICHAR::UTF8ToUTF32("a\xC3\xA9\xF0\x9F\x98\x80"),
            (std::vector<int32_t>{0x61, 0xE9, 0x1F600}));
  // An empty text gives the same empty vector as a refused one, so the result alone does not tell
  // them apart.
  EXPECT_TRUE(UNICHAR::UTF8ToUTF32("").empty());
  // An illegal lead byte empties the result, silently.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(UNICHAR::UTF8ToUTF32("a\x80"
                                   "b")
                  .empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // A wrong continuation byte inside the string makes it no UTF-8.
  EXPECT_TRUE(UNICHAR::UTF8ToUTF32("\xC3"
                                   "ab")
                  .empty());
  // A last character cut short by the terminator is not read past it.
  EXPECT_TRUE(UNICHAR::UTF8ToUTF32("a\xE2\x82").empty());
  EXPECT_TRUE(UNICHAR::UTF8ToUTF32(nullptr).empty());
}

// Every sequence is checked whole: the bytes after the lead, over-long
// forms, surrogates and code points beyond 0x10FFFF. A text holding a
// sequence that is not well-formed is no UTF-8 at all, wherever it sits.
TEST(UnicharTest, MalformedSequencesAreRefusedEverywhere) {
  struct Case {
    const char *name;
    std::string bytes;
    int code_point; // -1: not UTF-8
  };
  const Case cases[] = {
      {"ascii", "A", 0x41},
      {"smallest 2-byte", "\xC2\x80", 0x80},
      {"largest 2-byte", "\xDF\xBF", 0x7FF},
      {"smallest 3-byte", "\xE0\xA0\x80", 0x800},
      {"below the surrogates", "\xED\x9F\xBF", 0xD7FF},
      {"above the surrogates", "\xEE\x80\x80", 0xE000},
      {"largest 3-byte", "\xEF\xBF\xBF", 0xFFFF},
      {"smallest 4-byte", "\xF0\x90\x80\x80", 0x10000},
      {"largest code point", "\xF4\x8F\xBF\xBF", 0x10FFFF},
      {"2-byte lead, ascii",
       "\xC3"
       "A",
       -1},
      {"3-byte lead, ascii second",
       "\xE2"
       "AA",
       -1},
      {"3-byte, ascii third",
       "\xE2\x82"
       "A",
       -1},
      {"4-byte, ascii fourth",
       "\xF0\x9F\x98"
       "A",
       -1},
      {"lead after lead", "\xE2\xC3\xA9", -1},
      {"stray continuation", "\x80", -1},
      {"stray last continuation", "\xBF", -1},
      {"overlong NUL", "\xC0\x80", -1},
      {"overlong 2-byte", "\xC1\xBF", -1},
      {"overlong 3-byte", "\xE0\x9F\xBF", -1},
      {"overlong 3-byte NUL", "\xE0\x80\x80", -1},
      {"overlong 4-byte", "\xF0\x8F\xBF\xBF", -1},
      {"first surrogate", "\xED\xA0\x80", -1},
      {"last surrogate", "\xED\xBF\xBF", -1},
      {"past 0x10FFFF", "\xF4\x90\x80\x80", -1},
      {"F5 lead", "\xF5\x80\x80\x80", -1},
      {"F7 lead", "\xF7\xBF\xBF\xBF", -1},
      {"F8 lead", "\xF8\x88\x80\x80\x80", -1},
      {"FF", "\xFF", -1},
  };
  for (const Case &c : cases) {
    // The 'x' in front would reveal a partly decoded result, and the 'y' behind keeps the sequence
    // from ending at the terminator.
    const std::string text = "x" + c.bytes + "y";
    const std::vector<int32_t> decoded = UNICHAR::UTF8ToUTF32(text.c_str());
    const std::vector<int32_t> cut = UNICHAR::UTF8ToUTF32(("x" + c.bytes).c_str());
    // The text constructor keeps only the well-formed characters in front.
    UNICHAR ch(text.c_str(), -1);
    if (c.code_point < 0) {
      EXPECT_TRUE(decoded.empty()) << c.name;
      EXPECT_TRUE(cut.empty()) << c.name;
      // Reading stops at the bad sequence, so the valid 'y' after it is not kept either.
      EXPECT_EQ(Bytes(ch), "x") << c.name;
      EXPECT_FALSE(UNICHAR::IsValidUTF8(text)) << c.name;
      EXPECT_EQ(UNICHAR(c.bytes.c_str(), -1).first_uni(), 0) << c.name;
    } else {
      EXPECT_EQ(decoded, (std::vector<int32_t>{'x', c.code_point, 'y'})) << c.name;
      EXPECT_EQ(Bytes(ch), text) << c.name;
      EXPECT_TRUE(UNICHAR::IsValidUTF8(text)) << c.name;
      // The limit 4 is the longest sequence; the answer is the real length, for example 2 for C2
      // 80.
      EXPECT_EQ(UNICHAR::utf8_valid_step(c.bytes.c_str(), 4), static_cast<int>(c.bytes.size()))
          << c.name;
      EXPECT_EQ(UNICHAR(c.bytes.c_str(), -1).first_uni(), c.code_point) << c.name;
    }
    // Cut short anywhere inside, every multi-byte sequence is refused.
    for (size_t keep = 1; c.code_point >= 0x80 && keep < c.bytes.size(); ++keep) {
      const std::string truncated = "x" + c.bytes.substr(0, keep);
      EXPECT_TRUE(UNICHAR::UTF8ToUTF32(truncated.c_str()).empty()) << c.name << keep;
      EXPECT_TRUE(UNICHAR::UTF8ToUTF32((truncated + "y").c_str()).empty()) << c.name << keep;
      // The remaining bytes are still in memory here, so only the limit says that the sequence is
      // incomplete.
      EXPECT_EQ(UNICHAR::utf8_valid_step(c.bytes.c_str(), static_cast<int>(keep)), 0)
          << c.name << keep;
    }
  }
  // A surrogate made from a code point decodes to nothing.
  EXPECT_EQ(UNICHAR(0xD800).first_uni(), 0);
  // Bytes print as two lowercase hex digits separated by a space, and the high byte C3 is not
  // sign-extended.
  EXPECT_EQ(UNICHAR::BytesAsHex("a\xC3"), "61 c3");
}

TEST(UnicharTest, Utf32ToUtf8) {
  EXPECT_EQ(UNICHAR::UTF32ToUTF8({0x61, 0x20AC, 0x1F600}), "a\xE2\x82\xAC\xF0\x9F\x98\x80");
  // One bad value discards the valid 'A' before it as well.
  EXPECT_EQ(UNICHAR::UTF32ToUTF8({0x41, 0x110000}), "");
  EXPECT_EQ(UNICHAR::UTF32ToUTF8({0x41, -1}), "");
  EXPECT_EQ(UNICHAR::UTF32ToUTF8({0x41, 0xD800}), "");
  // In 32 bits -0xBF is 0xFFFFFF41, so a conversion that looked only at the low byte would take it
  // for a letter.
  EXPECT_EQ(UNICHAR::UTF32ToUTF8({0x41, -0xBF}), ""); // low byte 'A'
  // The direct neighbours of the surrogate range must still be encoded.
  EXPECT_EQ(UNICHAR::UTF32ToUTF8({0xD7FF, 0xE000}), "\xED\x9F\xBF\xEE\x80\x80");
  EXPECT_EQ(UNICHAR::UTF32ToUTF8({}), "");
  // Zero is a real character here, so the expected string needs its explicit length 2 to include
  // the NUL.
  EXPECT_EQ(UNICHAR::UTF32ToUTF8({0x41, 0}), std::string("A\0", 2));
}

TEST(UnicharTest, RoundTripThroughCodePoints) {
  // The text mixes sequences of one, two, three and four bytes. Both conversions return nothing on
  // refusal, so equality also proves that neither refused it.
  const std::string text = "Zo\xC3\xAB \xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(UNICHAR::UTF32ToUTF8(UNICHAR::UTF8ToUTF32(text.c_str())), text);
}

} // namespace
} // namespace zorvangel
