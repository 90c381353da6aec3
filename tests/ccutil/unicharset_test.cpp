/*
 * Checks a character set on its own: inserting and cleaning texts, splitting strings into entries,
 * reading and setting properties, and the values derived for the set as a whole. The last tests
 * cover the text form of character fragments. Tests build a set with SetOf, adjust entries by id
 * and, where script or case summaries matter, call post_load_setup before reading them. A new set
 * already holds three special entries, so the literal ids in the tests count from 3 in order of
 * insertion.
 */
#include "unicharset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zorvangel {
namespace {

// A set holding the given texts after the special entries, inserted clean.
UNICHARSET SetOf(const std::vector<const char *> &texts) {
  // The first text gets id 3, the next 4, and so on, as long as each one is accepted. A text that
  // is refused or already present would shift the ids after it, and the literal ids in the tests
  // would be wrong.
  UNICHARSET set;
  for (const char *text : texts) {
    set.unichar_insert(text);
  }
  return set;
}

// Returns the ids even when encoding fails, so tests can look at the partial result. The success
// flag goes to result only if the caller asked for it; lengths and encoded are handed on as they
// are, null by default.
std::vector<UNICHAR_ID> Encode(const UNICHARSET &set, const char *text, bool give_up,
                               std::vector<char> *lengths = nullptr, unsigned *encoded = nullptr,
                               bool *result = nullptr) {
  std::vector<UNICHAR_ID> ids;
  const bool ok = set.encode_string(text, give_up, &ids, lengths, encoded);
  if (result != nullptr) {
    *result = ok;
  }
  return ids;
}

TEST(UnicharsetTest, NewSetHoldsTheSpecialEntries) {
  UNICHARSET set;
  ASSERT_EQ(set.size(), 3);
  EXPECT_STREQ(set.id_to_unichar(0), " ");
  EXPECT_STREQ(set.id_to_unichar(1), "Joined");
  EXPECT_STREQ(set.id_to_unichar(2), "|Broken|0|1");
  EXPECT_FALSE(set.get_isngram(0));
  EXPECT_TRUE(set.get_isngram(1));
  ASSERT_NE(set.get_fragment(2), nullptr);
  EXPECT_STREQ(set.get_fragment(2)->get_unichar(), "Broken");
  // The text of this entry reads as piece 0 of 1 of the character Broken, with a bar and not an n
  // before the total, so it is not natural.
  EXPECT_EQ(set.get_fragment(2)->get_pos(), 0);
  EXPECT_EQ(set.get_fragment(2)->get_total(), 1);
  EXPECT_FALSE(set.get_fragment(2)->is_natural());
  for (UNICHAR_ID id = 0; id < 3; ++id) {
    EXPECT_TRUE(set.get_enabled(id));
    // Entries without a script of their own have id 0, whose name is NULL.
    EXPECT_EQ(set.get_script(id), 0);
  }
  EXPECT_STREQ(set.get_script_from_script_id(0), "NULL");
  EXPECT_TRUE(set.has_special_codes());
  EXPECT_EQ(set.unichar_to_id(" "), 0);
  EXPECT_EQ(set.unichar_to_id("Joined"), 1);
}

TEST(UnicharsetTest, ClearRemovesEverything) {
  UNICHARSET set = SetOf({"a"});
  set.clear();
  // The special entries go as well, and so does the script table with its NULL script, so a
  // cleared set is emptier than a newly made one.
  EXPECT_EQ(set.size(), 0);
  EXPECT_FALSE(set.contains_unichar(" "));
  EXPECT_FALSE(set.has_special_codes());
  EXPECT_EQ(set.get_script_table_size(), 0);
  EXPECT_FALSE(set.AnyRepeatedUnicodes());
}

TEST(UnicharsetTest, EncodingTriesShortestEntriesFirst) {
  UNICHARSET set = SetOf({"a", "b"});
  // A clean insertion would refuse ab because a and b already cover it. The old style lets it in,
  // which gives the encoder two ways to split the string.
  set.unichar_insert("ab", OldUncleanUnichars::kTrue);
  const UNICHAR_ID a = set.unichar_to_id("a");
  const UNICHAR_ID b = set.unichar_to_id("b");
  ASSERT_NE(set.unichar_to_id("ab"), INVALID_UNICHAR_ID);
  EXPECT_EQ(Encode(set, "ab", true), (std::vector<UNICHAR_ID>{a, b}));
  // The step is the length in bytes of the first entry that encoding would take, here a and not
  // ab. It is 0 when there is nothing to take.
  EXPECT_EQ(set.step("ab"), 1);
  EXPECT_EQ(set.step(""), 0);
}

TEST(UnicharsetTest, EncodingBacktracksToCoverTheString) {
  // "abc" can only be covered as ab + c, though a is tried first.
  UNICHARSET set = SetOf({"a", "ab", "c"});
  set.unichar_insert("ab", OldUncleanUnichars::kTrue);
  std::vector<char> lengths;
  // Taking a first leaves bc, for which there is no entry, so the search goes back and takes ab,
  // then c. The lengths count bytes per id, 2 and 1.
  EXPECT_EQ(Encode(set, "abc", true, &lengths),
            (std::vector<UNICHAR_ID>{set.unichar_to_id("ab"), set.unichar_to_id("c")}));
  EXPECT_EQ(lengths, (std::vector<char>{2, 1}));
}

TEST(UnicharsetTest, EncodingOfAnUncoverableTail) {
  // abc is accepted although a is there, since no entry covers b and c.
  UNICHARSET set = SetOf({"a", "abc"});
  const UNICHAR_ID abc = set.unichar_to_id("abc");
  ASSERT_NE(abc, INVALID_UNICHAR_ID);
  std::vector<char> lengths;
  unsigned encoded = 0;
  bool ok = true;
  // Without giving up, the byte that fits no entry becomes an invalid id of length 1 and encoding
  // goes on, so all 4 bytes count as encoded while the result is still false. The split by a alone
  // would get stuck at b, so the longer cover by abc is kept.
  EXPECT_EQ(Encode(set, "abcd", false, &lengths, &encoded, &ok),
            (std::vector<UNICHAR_ID>{abc, INVALID_UNICHAR_ID}));
  EXPECT_EQ(lengths, (std::vector<char>{3, 1}));
  EXPECT_EQ(encoded, 4u);
  EXPECT_FALSE(ok);

  // When giving up, the ids stop at the last entry that fits and encoded is the number of bytes
  // covered, 3.
  EXPECT_EQ(Encode(set, "abcd", true, &lengths, &encoded, &ok), (std::vector<UNICHAR_ID>{abc}));
  EXPECT_EQ(lengths, (std::vector<char>{3}));
  EXPECT_EQ(encoded, 3u);
  EXPECT_FALSE(ok);

  unsigned first_bad = 0;
  EXPECT_FALSE(set.encodable_string("abcd", &first_bad));
  // The position is the offset of the first byte that cannot be covered. For a string that is
  // fully covered it is the length, as the 4 for aabc below shows.
  EXPECT_EQ(first_bad, 3u);
  EXPECT_TRUE(set.encodable_string("aabc", &first_bad));
  EXPECT_EQ(first_bad, 4u);
}

TEST(UnicharsetTest, EncodingEmptyAndIllegalInput) {
  UNICHARSET set = SetOf({"a"});
  std::vector<char> lengths;
  // Starts at a value the call has to overwrite, which shows that encoded is reset to 0 for an
  // empty string.
  unsigned encoded = 7;
  bool ok = false;
  EXPECT_TRUE(Encode(set, "", false, &lengths, &encoded, &ok).empty());
  EXPECT_TRUE(ok);
  EXPECT_EQ(encoded, 0u);

  // A lone continuation byte cannot begin a character, so it is skipped as one byte. The literal
  // is split because a is a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(Encode(set,
                   "\x80"
                   "a",
                   false, &lengths, &encoded, &ok),
            (std::vector<UNICHAR_ID>{INVALID_UNICHAR_ID, set.unichar_to_id("a")}));
  EXPECT_EQ(lengths, (std::vector<char>{1, 1}));
  EXPECT_FALSE(ok);

  // An unknown multi-byte character is skipped whole; one cut short by the
  // end of the string covers only what is left.
  EXPECT_EQ(Encode(set,
                   "\xE2\x82\xAC"
                   "a",
                   false, &lengths, &encoded, &ok)
                .size(),
            2u);
  EXPECT_EQ(lengths, (std::vector<char>{3, 1}));
  // The lead byte announces three bytes but only two are left, so the invalid id has length 2 and
  // the total is 1 + 2 = 3.
  EXPECT_EQ(Encode(set, "a\xE2\x82", false, &lengths, &encoded, &ok).size(), 2u);
  EXPECT_EQ(lengths, (std::vector<char>{1, 2}));
  EXPECT_EQ(encoded, 3u);
}

TEST(UnicharsetTest, EncodingHostileStringFinishesQuickly) {
  // Every split of a long run of a's is tried once at most: without that the
  // search would take exponential time before giving up on the final X.
  UNICHARSET set = SetOf({"a"});
  for (int n = 2; n <= 8; ++n) {
    // The old style is needed here: repeated a's already cover each of these texts, so a clean set
    // would refuse them all.
    set.unichar_insert(std::string(n, 'a').c_str(), OldUncleanUnichars::kTrue);
  }
  const std::string text = std::string(400, 'a') + "X";
  std::vector<char> lengths;
  unsigned encoded = 0;
  bool ok = true;
  const std::vector<UNICHAR_ID> ids = Encode(set, text.c_str(), false, &lengths, &encoded, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(encoded, text.size());
  // 400 ids for the single a's and one invalid id for the final X.
  ASSERT_EQ(ids.size(), 401u);
  EXPECT_EQ(ids.front(), set.unichar_to_id("a")); // Shortest first.
  EXPECT_EQ(ids.back(), INVALID_UNICHAR_ID);
}

TEST(UnicharsetTest, CleanSetRefusesNgramsItsLettersCover) {
  UNICHARSET set = SetOf({"f", "i"});
  // f and i cover the text, so it would add nothing a clean set cannot already spell, and the size
  // stays at 3 + 2 = 5.
  set.unichar_insert("fi", OldUncleanUnichars::kFalse);
  EXPECT_EQ(set.size(), 5);
  EXPECT_FALSE(set.old_style_included());
  // The same text goes in with the old style, and the set remembers that it now holds such
  // entries.
  set.unichar_insert("fi", OldUncleanUnichars::kTrue);
  EXPECT_EQ(set.size(), 6);
  EXPECT_TRUE(set.old_style_included());
  EXPECT_STREQ(set.id_to_unichar(5), "fi");
}

TEST(UnicharsetTest, LigaturesAreCleanedUnlessOldStyle) {
  const char *kFiLigature = "\xEF\xAC\x81";
  UNICHARSET clean;
  // The ligature is replaced by its two letters before it is stored. The set has neither f nor i
  // alone, so the cleaned text is not covered and becomes an entry.
  clean.unichar_insert(kFiLigature);
  ASSERT_EQ(clean.size(), 4);
  EXPECT_STREQ(clean.id_to_unichar(3), "fi");
  // Lookup cleans its argument in the same way, so the ligature and the plain letters lead to the
  // same entry.
  EXPECT_EQ(clean.unichar_to_id(kFiLigature), 3);
  EXPECT_EQ(clean.unichar_to_id("fi"), 3);

  UNICHARSET old_style;
  old_style.unichar_insert("x", OldUncleanUnichars::kTrue);
  // This call asks for no old style itself, yet the earlier one switched the whole set over, so
  // the ligature is stored uncleaned and the letters fi no longer find it.
  old_style.unichar_insert(kFiLigature);
  ASSERT_EQ(old_style.size(), 5);
  EXPECT_STREQ(old_style.id_to_unichar(4), kFiLigature);
  EXPECT_EQ(old_style.unichar_to_id(kFiLigature), 4);
  EXPECT_EQ(old_style.unichar_to_id("fi"), INVALID_UNICHAR_ID);
}

TEST(UnicharsetTest, InsertCompatibleTurnsOldStyleOnOnlyWhenNeeded) {
  UNICHARSET set = SetOf({"f", "i"});
  set.unichar_insert_compatible("x");
  EXPECT_FALSE(set.old_style_included());
  EXPECT_TRUE(set.contains_unichar("x"));
  // A clean insertion would leave this out as covered by f and i. To make it an entry of its own
  // the set turns to the old style, and the text gets the last id.
  set.unichar_insert_compatible("fi");
  EXPECT_TRUE(set.old_style_included());
  EXPECT_EQ(set.unichar_to_id("fi"), set.size() - 1);

  UNICHARSET tatweel;
  // Cleaning removes this character altogether, so nothing would be left to insert. Only the old
  // style can keep it.
  tatweel.unichar_insert_compatible("\xD9\x80");
  EXPECT_TRUE(tatweel.old_style_included());
  EXPECT_EQ(tatweel.unichar_to_id("\xD9\x80"), 3);
}

TEST(UnicharsetTest, CleanupString) {
  // The tatweel between the two letters is dropped and the letters stay as they are.
  EXPECT_EQ(UNICHARSET::CleanupString("\xD8\xA8\xD9\x80\xD8\xAA"), "\xD8\xA8\xD8\xAA");
  // The length counts bytes of the input, so 3 takes in just the ligature and leaves out the x.
  EXPECT_EQ(UNICHARSET::CleanupString("\xEF\xAC\x81x", 3), "fi");
  EXPECT_EQ(UNICHARSET::CleanupString("\xEF\xAC\x82"), "fl");
  // A key cut by the length is not replaced.
  EXPECT_EQ(UNICHARSET::CleanupString("\xEF\xAC\x81", 2), "\xEF\xAC");
  // A length beyond the end does no harm: cleaning stops at the end of the string.
  EXPECT_EQ(UNICHARSET::CleanupString("ab", 10), "ab");
  EXPECT_EQ(UNICHARSET::CleanupString(""), "");
}

TEST(UnicharsetTest, OverlongTextGetsAPlaceholderSlot) {
  UNICHARSET set = SetOf({"a"});
  // 31 bytes, one more than an entry can hold, and made of letters that the set cannot cover.
  const std::string unknown = "b" + std::string(30, 'c');
  testing::internal::CaptureStderr();
  set.unichar_insert(unknown.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Utf8 buffer too big, size>30 for " + unknown + "\n");
  ASSERT_EQ(set.size(), 5);
  // The slot is not reachable through the full text, holds its first 30 bytes and is disabled. It
  // exists so that later entries keep their place: z below gets id 5, not 4.
  EXPECT_EQ(set.unichar_to_id(unknown.c_str()), INVALID_UNICHAR_ID);
  EXPECT_EQ(std::string(set.id_to_unichar(4)), unknown.substr(0, 30));
  EXPECT_FALSE(set.get_enabled(4));
  set.unichar_insert("z");
  EXPECT_EQ(set.unichar_to_id("z"), 5);

  testing::internal::CaptureStderr();
  // This is as long, but the entry a covers it, so it is refused as redundant without a message
  // and takes no slot.
  set.unichar_insert(std::string(31, 'a').c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(set.size(), 6);
}

// An entry must be UTF-8: inserted anyway, it would decode to no
// character or to another entry's.
TEST(UnicharsetTest, TextThatIsNotUtf8IsRefused) {
  for (OldUncleanUnichars old_style : {OldUncleanUnichars::kFalse, OldUncleanUnichars::kTrue}) {
    // One text for each kind of error: a lead byte followed by a letter, an overlong form, a
    // surrogate, a value above the Unicode range, and a character cut off by the end of the text.
    // The first literal is split since A would be read as a hex digit.
    for (const char *text : {"\xC3"
                             "A",
                             "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "b\xE2\x82"}) {
      UNICHARSET set = SetOf({"a"});
      testing::internal::CaptureStderr();
      set.unichar_insert(text, old_style);
      const std::string out = testing::internal::GetCapturedStderr();
      EXPECT_EQ(set.size(), 4) << UNICHAR::BytesAsHex(text);
      EXPECT_FALSE(set.contains_unichar(text)) << UNICHAR::BytesAsHex(text);
      EXPECT_EQ(out, "Character set entry refused: the bytes " + UNICHAR::BytesAsHex(text) +
                         " are not UTF-8\n");
    }
  }
  // The compatible insertion refuses once and stays clean.
  UNICHARSET compatible = SetOf({"a"});
  testing::internal::CaptureStderr();
  // A refusal must not be mistaken for a case that needs the old style. A second attempt would
  // print the message twice and leave the set marked as old style.
  compatible.unichar_insert_compatible(
      "\xC3"
      "A");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Character set entry refused: the bytes c3 41 are not UTF-8\n");
  EXPECT_EQ(compatible.size(), 4);
  EXPECT_FALSE(compatible.old_style_included());
  // Over-long texts are checked whole, not only their first 30 bytes.
  UNICHARSET set = SetOf({"a"});
  testing::internal::CaptureStderr();
  // The bad byte comes after 40 good ones, where a check of the 30 bytes that fit would not see
  // it. The text is refused outright and gets no placeholder slot either.
  set.unichar_insert((std::string(40, 'b') + "\xC3").c_str());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("are not UTF-8"), std::string::npos);
  EXPECT_EQ(set.size(), 4);
  // A well-formed two-byte character is still accepted.
  set.unichar_insert("\xC3\xA9");
  EXPECT_EQ(set.size(), 5);
}

TEST(UnicharsetTest, InvalidIdGetters) {
  UNICHARSET set;
  // The invalid id is a legal argument for the getters and has fixed answers. Other ids outside
  // the set assert, as IdsOutsideTheSetAssert checks.
  const UNICHAR_ID bad = INVALID_UNICHAR_ID;
  EXPECT_STREQ(set.id_to_unichar(bad), "__INVALID_UNICHAR__");
  EXPECT_STREQ(set.id_to_unichar_ext(bad), "__INVALID_UNICHAR__");
  EXPECT_EQ(set.debug_str(bad), "__INVALID_UNICHAR__");
  int min_bottom, max_bottom, min_top, max_top;
  set.get_top_bottom(bad, &min_bottom, &max_bottom, &min_top, &max_top);
  EXPECT_EQ(min_bottom, 0);
  // The upper limits for the invalid id are 256, one above the 255 to which stored ranges are
  // clipped.
  EXPECT_EQ(max_bottom, 256);
  EXPECT_EQ(min_top, 0);
  EXPECT_EQ(max_top, 256);
  EXPECT_EQ(set.get_direction(bad), UNICHARSET::U_OTHER_NEUTRAL);
  EXPECT_FALSE(set.get_isalpha(bad));
  EXPECT_FALSE(set.get_islower(bad));
  EXPECT_FALSE(set.get_isupper(bad));
  EXPECT_FALSE(set.get_isdigit(bad));
  EXPECT_FALSE(set.get_ispunctuation(bad));
  EXPECT_FALSE(set.get_isngram(bad));
  EXPECT_FALSE(set.get_enabled(bad));
  EXPECT_FALSE(set.get_isprivate(bad));
  EXPECT_EQ(set.get_other_case(bad), INVALID_UNICHAR_ID);
  EXPECT_EQ(set.get_mirror(bad), INVALID_UNICHAR_ID);
  EXPECT_EQ(set.get_script(bad), set.null_sid());
  EXPECT_EQ(set.get_fragment(bad), nullptr);
  EXPECT_EQ(set.get_properties(bad), 0u);
  EXPECT_EQ(set.get_chartype(bad), 0);
  EXPECT_EQ(set.to_lower(bad), INVALID_UNICHAR_ID);
  // Both start at 1 so that the zeros below can only come from the call.
  float mean = 1, sd = 1;
  set.get_width_stats(bad, &mean, &sd);
  EXPECT_EQ(mean, 0.0f);
  EXPECT_EQ(sd, 0.0f);
  EXPECT_FALSE(set.contains_unichar_id(bad));
  // The set has the ids 0 to 2, so 3 is the first one beyond its end.
  EXPECT_FALSE(set.contains_unichar_id(3));
  EXPECT_TRUE(set.contains_unichar_id(2));
}

TEST(UnicharsetTest, EqIsFalseForTheInvalidId) {
  UNICHARSET set = SetOf({"a"});
  EXPECT_TRUE(set.eq(3, "a"));
  EXPECT_FALSE(set.eq(3, "b"));
  // The getter does return this text for the invalid id, so comparing texts alone would give true.
  // eq has to rule the id out first.
  EXPECT_FALSE(set.eq(INVALID_UNICHAR_ID, "__INVALID_UNICHAR__"));
  EXPECT_FALSE(set.eq(INVALID_UNICHAR_ID, "a"));
}

TEST(UnicharsetDeathTest, IdsOutsideTheSetAssert) {
  UNICHARSET set;
  // The pattern is a regular expression matched against the error output, so the parentheses are
  // escaped. It quotes the asserted condition word for word and must change along with it.
  EXPECT_DEATH(set.id_to_unichar(3), "static_cast<unsigned>\\(id\\) < this->size\\(\\)");
  // Converted to unsigned, -2 becomes a huge number, so the one comparison with the size also
  // catches negative ids.
  EXPECT_DEATH(set.eq(-2, "a"), "static_cast<unsigned>\\(id\\) < this->size\\(\\)");
  EXPECT_DEATH(set.get_isalpha(3), "contains_unichar_id\\(unichar_id\\)");
  EXPECT_DEATH(set.get_other_case(-5), "contains_unichar_id\\(unichar_id\\)");
  EXPECT_DEATH(set.debug_str(7), "contains_unichar_id\\(unichar_id\\)");
  EXPECT_DEATH(set.set_isalpha(3, true), "contains_unichar_id\\(unichar_id\\)");
}

TEST(UnicharsetTest, PrivateUseLigatures) {
  UNICHARSET set = SetOf({"\xEE\x80\x83", "\xEF\xA3\xBF", "\xEF\xA4\x80"});
  const UNICHAR_ID ct = set.unichar_to_id("\xEE\x80\x83"); // U+E003
  // Only the extended getter spells a private-use ligature out in letters. The plain one returns
  // the stored character.
  EXPECT_STREQ(set.id_to_unichar_ext(ct), "ct");
  EXPECT_STREQ(set.id_to_unichar(ct), "\xEE\x80\x83");
  EXPECT_TRUE(set.get_isprivate(ct));
  // U+F8FF is the last code of the private-use range and U+F900 the first after it, so the two
  // checks pin the upper end. A private character that is no known ligature comes back unchanged.
  const UNICHAR_ID last_private = set.unichar_to_id("\xEF\xA3\xBF"); // U+F8FF
  EXPECT_TRUE(set.get_isprivate(last_private));
  EXPECT_STREQ(set.id_to_unichar_ext(last_private), "\xEF\xA3\xBF");
  EXPECT_FALSE(set.get_isprivate(set.unichar_to_id("\xEF\xA4\x80"))); // U+F900

  UNICHARSET long_s = SetOf({"\xEE\x80\x86", "\xEE\x80\x89", "\xEE\x80\x8A"});
  EXPECT_STREQ(long_s.id_to_unichar_ext(3), "\xC5\xBFh");        // U+E006
  EXPECT_STREQ(long_s.id_to_unichar_ext(4), "\xC5\xBF\xC5\xBF"); // U+E009
  EXPECT_STREQ(long_s.id_to_unichar_ext(5), "\xEE\x80\x8A");     // No ligature.
}

TEST(UnicharsetTest, BlackAndWhiteLists) {
  UNICHARSET set = SetOf({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b"});
  // Builds one digit per id: three for the special entries, ten for 0 to 9, then one each for a
  // and b.
  auto enabled = [&set]() {
    std::string out;
    for (UNICHAR_ID id = 0; id < set.size(); ++id) {
      out += set.get_enabled(id) ? '1' : '0';
    }
    return out;
  };
  // A whitelist turns off every entry it does not name, the special ones included.
  set.set_black_and_whitelist(nullptr, "0123456789", nullptr);
  EXPECT_EQ(enabled(),
            "000"
            "1111111111"
            "00");
  // An empty whitelist counts as none, so all 3 + 12 entries are on again. This also shows that a
  // call starts afresh and keeps nothing from the last one.
  set.set_black_and_whitelist(nullptr, "", nullptr);
  EXPECT_EQ(enabled(), std::string(15, '1'));
  // The third list is applied last: a, b and 9 are turned off, then b is turned on again.
  set.set_black_and_whitelist("ab9", nullptr, "b");
  EXPECT_EQ(enabled(),
            "111"
            "1111111110"
            "01");
  // Characters the set lacks are ignored.
  set.set_black_and_whitelist("\xE2\x82\xAC", "a\xE2\x82\xAC", nullptr);
  EXPECT_EQ(enabled(),
            "000"
            "0000000000"
            "10");
}

TEST(UnicharsetTest, SetWideFieldsAfterPostLoadSetup) {
  // Letters without case whose tops all lie below the meanline threshold.
  UNICHARSET caseless = SetOf({"\xD8\xA8", "\xD8\xAA"});
  for (UNICHAR_ID id : {3, 4}) {
    caseless.set_isalpha(id, true);
    caseless.set_top_bottom(id, 0, 100, 150, 200);
  }
  caseless.post_load_setup();
  EXPECT_FALSE(caseless.script_has_upper_lower());
  EXPECT_FALSE(caseless.script_has_xheight());
  // Ranges were given to the letters, and that alone sets this flag. It stays false for the next
  // set, which has none.
  EXPECT_TRUE(caseless.top_bottom_set());

  // Case decides alone.
  UNICHARSET cased = SetOf({"a", "A"});
  cased.set_isalpha(3, true);
  cased.set_islower(3, true);
  cased.set_isalpha(4, true);
  cased.set_isupper(4, true);
  cased.post_load_setup();
  EXPECT_TRUE(cased.script_has_upper_lower());
  // No tops were set here, so the x-height follows from the presence of case.
  EXPECT_TRUE(cased.script_has_xheight());
  EXPECT_FALSE(cased.top_bottom_set());

  // Without case: an x-height needs enough letters on both sides.
  UNICHARSET mixed = SetOf({"x", "y", "z", "k"});
  for (UNICHAR_ID id = 3; id <= 6; ++id) {
    mixed.set_isalpha(id, true);
    // x, y and z have tops from 150 to 200 and k from 230 to 250, so three letters lie low and one
    // lies high.
    mixed.set_top_bottom(id, 0, 100, id == 6 ? 230 : 150, id == 6 ? 250 : 200);
  }
  mixed.post_load_setup();
  EXPECT_FALSE(mixed.script_has_upper_lower());
  EXPECT_TRUE(mixed.script_has_xheight());
}

TEST(UnicharsetTest, ScriptIdsAndDefaultScript) {
  UNICHARSET set = SetOf({"a", "b", "c", "1", "\xE4\xB8\x80"});
  // Script ids are given out in order of first use after NULL, which is 0: Common gets 1, Latin 2
  // and Han 3. The entry with id 6 is left out and stays with NULL.
  set.set_script(3, "Common");
  set.set_script(4, "Common");
  set.set_script(5, "Latin");
  set.set_script(7, "Han");
  for (UNICHAR_ID id : {3, 4, 5, 7}) {
    set.set_isalpha(id, true);
  }
  set.post_load_setup();
  EXPECT_EQ(set.null_sid(), 0);
  EXPECT_EQ(set.common_sid(), 1);
  EXPECT_EQ(set.latin_sid(), 2);
  EXPECT_EQ(set.han_sid(), 3);
  // A script that no entry uses has id 0, the same as NULL, so this value cannot tell the two
  // apart.
  EXPECT_EQ(set.thai_sid(), 0);
  EXPECT_EQ(set.get_script_table_size(), 4);
  // Common has the most letters but is never the default; Latin and Han tie
  // and the lower id wins.
  EXPECT_EQ(set.default_sid(), 2);
  EXPECT_STREQ(set.get_script_from_script_id(3), "Han");
  EXPECT_STREQ(set.get_script_from_script_id(4), "NULL");
  EXPECT_STREQ(set.get_script_from_script_id(-1), "NULL");
  // Looking a name up does not add it. Greek gets its id, 4, only from add_script, while adding a
  // known name returns the id it already has.
  EXPECT_EQ(set.get_script_id_from_name("Greek"), 0);
  EXPECT_EQ(set.add_script("Greek"), 4);
  EXPECT_EQ(set.add_script("Latin"), 2);

  UNICHARSET common_only = SetOf({"a"});
  common_only.set_script(3, "Common");
  common_only.set_isalpha(3, true);
  common_only.post_load_setup();
  // With nothing but Common the default falls back to NULL.
  EXPECT_EQ(common_only.default_sid(), 0);
}

TEST(UnicharsetTest, SpaceDelimitedTest) {
  UNICHARSET set = SetOf({"a", "\xE4\xB8\x80", "\xE0\xB8\x81", "1"});
  set.set_script(3, "Latin");
  set.set_script(4, "Han");
  set.set_script(5, "Thai");
  // Must follow the scripts, since it finds the ids of Han and Thai with which the entries are
  // compared below.
  set.post_load_setup();
  EXPECT_TRUE(set.IsSpaceDelimited(INVALID_UNICHAR_ID));
  EXPECT_TRUE(set.IsSpaceDelimited(3));
  EXPECT_FALSE(set.IsSpaceDelimited(4));
  EXPECT_FALSE(set.IsSpaceDelimited(5));
  // Script NULL, while Hiragana, Katakana and Hangul are absent (id 0).
  EXPECT_TRUE(set.IsSpaceDelimited(6));
  // The space has script NULL as well. Comparing only ids would take such entries for one of the
  // absent scripts, whose id is also 0.
  EXPECT_TRUE(set.IsSpaceDelimited(0));
}

TEST(UnicharsetTest, CharacterClassesAndCase) {
  UNICHARSET set = SetOf({"a", "A", "1", ".", "\xD8\xA8", "~"});
  set.set_isalpha(3, true);
  set.set_islower(3, true);
  set.set_other_case(3, 4);
  set.set_isalpha(4, true);
  set.set_isupper(4, true);
  set.set_other_case(4, 3);
  set.set_isdigit(5, true);
  set.set_ispunctuation(6, true);
  set.set_isalpha(7, true);
  // One letter sums up the flags: a for lower case, A for upper case, x for a letter without case,
  // 0 for a digit, p for punctuation, and 0 as a number for none of these.
  EXPECT_EQ(set.get_chartype(3), 'a');
  EXPECT_EQ(set.get_chartype(4), 'A');
  EXPECT_EQ(set.get_chartype(5), '0');
  EXPECT_EQ(set.get_chartype(6), 'p');
  EXPECT_EQ(set.get_chartype(7), 'x');
  EXPECT_EQ(set.get_chartype(8), 0);
  // The flags are bits: 1 for a letter, 2 for lower case, 4 for upper case and 16 for punctuation.
  // So a gives 1 + 2 = 3 and A gives 1 + 4 = 5.
  EXPECT_EQ(set.get_properties(3), 3u);
  EXPECT_EQ(set.get_properties(4), 5u);
  EXPECT_EQ(set.get_properties(6), 16u);
  EXPECT_EQ(set.to_lower(3), 3);
  // Lowering follows the stored other case, so A leads to a only because the ids were linked
  // above. A letter that is already lower case returns itself.
  EXPECT_EQ(set.to_lower(4), 3);
  EXPECT_EQ(set.debug_str(3), "a [61 ]a");
  EXPECT_EQ(set.debug_str(4), "A [41 ]A");
  EXPECT_EQ(set.debug_str(5), "1 [31 ]0");
  EXPECT_EQ(set.debug_str(6), ". [2e ]p");
  // The brackets hold code points in hex, not bytes: the two bytes d8 a8 show as 628. The type
  // letter follows after the bracket.
  EXPECT_EQ(set.debug_str(7), "\xD8\xA8 [628 ]x");
  // A fragment prints in its own text form. As piece 0 of 1 that is just the character, without
  // bars or code points.
  EXPECT_EQ(set.debug_str(2), "Broken");
}

TEST(UnicharsetTest, DebugUtf8Str) {
  EXPECT_EQ(UNICHARSET::debug_utf8_str("ab"), "ab [61 62 ]");
  // A byte that cannot start a character is shown alone, widened with its sign, so 80 appears as
  // ffffff80.
  EXPECT_EQ(UNICHARSET::debug_utf8_str("\x80"), "\x80 [ffffff80 ]");
  // The lead byte claims the next one too. The pair does not decode, so it is shown as a single 0
  // and the a gets no number of its own.
  EXPECT_EQ(UNICHARSET::debug_utf8_str("\xC3"
                                       "a"),
            "\xC3"
            "a [0 ]");
  EXPECT_EQ(UNICHARSET::debug_utf8_str("\xE2\x82"), "\xE2\x82 [0 ]");
  EXPECT_EQ(UNICHARSET::debug_utf8_str(""), " []");
}

TEST(UnicharsetTest, SizesDistinctComparesTopRanges) {
  UNICHARSET set = SetOf({"a", "b", "c"});
  set.set_top_bottom(3, 0, 0, 100, 150);
  set.set_top_bottom(4, 0, 0, 150, 200);
  set.set_top_bottom(5, 0, 0, 140, 210);
  EXPECT_TRUE(set.SizesDistinct(3, 4)); // They only touch.
  // The tops 100 to 150 and 140 to 210 share the stretch from 140 to 150, so the sizes are not
  // distinct. For the pair above the shared stretch has length 0.
  EXPECT_FALSE(set.SizesDistinct(3, 5));
  EXPECT_FALSE(set.SizesDistinct(4, 5));
}

TEST(UnicharsetTest, TopBottomIsClipped) {
  UNICHARSET set = SetOf({"a"});
  // Each value is clipped to 0 to 255 by itself and the order is not repaired: 256 and -1 become a
  // minimum of 255 above a maximum of 0.
  set.set_top_bottom(3, -4, 300, 256, -1);
  int min_bottom, max_bottom, min_top, max_top;
  set.get_top_bottom(3, &min_bottom, &max_bottom, &min_top, &max_top);
  EXPECT_EQ(min_bottom, 0);
  EXPECT_EQ(max_bottom, 255);
  EXPECT_EQ(min_top, 255);
  EXPECT_EQ(max_top, 0);
}

TEST(UnicharsetTest, DirectionCounts) {
  UNICHARSET set = SetOf({"a", "\xD8\xA8", "\xD9\xA1"});
  set.set_direction(4, UNICHARSET::U_RIGHT_TO_LEFT_ARABIC);
  // Arabic numbers count on the right-to-left side together with Arabic letters.
  set.set_direction(5, UNICHARSET::U_ARABIC_NUMBER);
  // Four left-to-right (the special entries and a) against two.
  EXPECT_FALSE(set.major_right_to_left());
  // Neutral entries count for neither side, so a is left alone against two.
  for (UNICHAR_ID id = 0; id < 3; ++id) {
    set.set_direction(id, UNICHARSET::U_OTHER_NEUTRAL);
  }
  EXPECT_TRUE(set.major_right_to_left());
}

TEST(UnicharsetTest, RepeatedUnicodesInNormedTexts) {
  UNICHARSET set = SetOf({"a", "b"});
  set.set_normed(3, "ab");
  EXPECT_FALSE(set.AnyRepeatedUnicodes());
  set.set_normed(4, "bb");
  EXPECT_TRUE(set.AnyRepeatedUnicodes());
  // The special entries are skipped while the set has them.
  UNICHARSET special;
  // Joined is a special entry, so its doubled o must not count. A set that is cleared and has no
  // special codes gets no such exemption.
  special.set_normed(1, "oo");
  EXPECT_FALSE(special.AnyRepeatedUnicodes());
}

TEST(UnicharsetTest, NormedIds) {
  UNICHARSET set = SetOf({"a", "b", "c"});
  set.set_normed(3, "ab");
  // Encodes the normed text with the entries of the set and stores the ids, here a and b.
  set.set_normed_ids(3);
  EXPECT_EQ(set.normed_ids(3), (std::vector<UNICHAR_ID>{3, 4}));
  set.set_normed(4, "q");
  set.set_normed_ids(4);
  // q is not an entry, so the text cannot be encoded and the entry stands for itself.
  EXPECT_EQ(set.normed_ids(4), (std::vector<UNICHAR_ID>{4}));
  set.set_normed_ids(5); // Empty normed text.
  EXPECT_TRUE(set.normed_ids(5).empty());
  set.set_normed_ids(0);
  // The space gets its own id, whereas c, whose normed text is empty, gets an empty list.
  EXPECT_EQ(set.normed_ids(0), (std::vector<UNICHAR_ID>{0}));
  EXPECT_EQ(set.get_normed_unichar(0), " ");
  set.set_normed(3, "c");
  // Setting a new normed text drops the ids stored for the old one. They stay empty until
  // set_normed_ids is called again, even though c could be encoded.
  EXPECT_TRUE(set.normed_ids(3).empty());
}

TEST(UnicharsetTest, FragmentEntriesTakeTheirCharacterScript) {
  UNICHARSET set = SetOf({"a"});
  // The script has to be set before the fragment is inserted, because the fragment takes it from
  // its character at that moment.
  set.set_script(3, "Latin");
  set.unichar_insert("|a|0|2");
  set.unichar_insert("|q|1n2");
  const UNICHAR_ID piece = set.unichar_to_id("|a|0|2");
  ASSERT_NE(set.get_fragment(piece), nullptr);
  EXPECT_EQ(set.get_script(piece), set.get_script(3));
  EXPECT_EQ(set.debug_str(piece), "|a|0|2");
  const UNICHAR_ID other = set.unichar_to_id("|q|1n2");
  // q is not in the set, so there is no script to take and the fragment stays with NULL.
  EXPECT_EQ(set.get_script(other), 0);
  EXPECT_TRUE(set.get_fragment(other)->is_natural());
}

TEST(UnicharsetTest, CopiesAreExactAndIndependent) {
  UNICHARSET set = SetOf({"a", "b"});
  set.unichar_insert("|a|1|3");
  set.set_script(3, "Latin");
  set.set_other_case(3, 4);
  set.set_normed(4, "bb");
  set.post_load_setup();
  UNICHARSET copy(set);
  UNICHARSET assigned;
  assigned = set;
  for (const UNICHARSET *c : {&copy, &assigned}) {
    ASSERT_EQ(c->size(), set.size());
    for (UNICHAR_ID id = 0; id < set.size(); ++id) {
      EXPECT_STREQ(c->id_to_unichar(id), set.id_to_unichar(id));
      EXPECT_EQ(c->unichar_to_id(set.id_to_unichar(id)), id);
      EXPECT_EQ(c->get_script(id), set.get_script(id));
      EXPECT_EQ(c->get_other_case(id), set.get_other_case(id));
      EXPECT_EQ(c->get_normed_unichar(id), set.get_normed_unichar(id));
      EXPECT_EQ(c->get_fragment(id) != nullptr, set.get_fragment(id) != nullptr);
    }
    // Each copy has its own fragment object, equal in content but at another address.
    EXPECT_NE(c->get_fragment(5), set.get_fragment(5));
    // Unlike CopyFrom, these copies bring the set-wide fields along, so they need no further
    // post_load_setup.
    EXPECT_EQ(c->latin_sid(), set.latin_sid());
  }
  // The fragments of the first set are gone after this, and the copy must still be able to read
  // its own.
  set.clear();
  EXPECT_STREQ(copy.get_fragment(5)->get_unichar(), "a");
}

TEST(CharFragmentTest, TextForm) {
  // A single piece is the whole character, so it is written without bars or numbers.
  EXPECT_EQ(CHAR_FRAGMENT::to_string("a", 0, 1, false), "a");
  // A natural piece has an n in place of the bar between position and total.
  EXPECT_EQ(CHAR_FRAGMENT::to_string("a", 2, 3, true), "|a|2n3");
  EXPECT_EQ(CHAR_FRAGMENT::to_string("\xC3\xA9", 0, 2, false), "|\xC3\xA9|0|2");
}

TEST(CharFragmentTest, Parsing) {
  // For texts that are not fragments the last four fields are fillers: the loop below reads them
  // only when parsing succeeds.
  struct Case {
    std::string text;
    bool is_fragment;
    std::string unichar;
    int pos;
    int total;
    bool natural;
  };
  // A fragment is a bar, the character, a bar, the position, a bar or n, and the total, with
  // nothing after it. The character must not be empty and may have 30 bytes at most, which the
  // rows with 30 and 31 z's test from both sides.
  const Case cases[] = {
      {"|Broken|0|1", true, "Broken", 0, 1, false},
      {"|a|1n3", true, "a", 1, 3, true},
      {"|\xC3\xA9|0|2", true, "\xC3\xA9", 0, 2, false},
      {"|a| 1|+3", true, "a", 1, 3, false}, // Blanks and signs as strtol.
      {"|a|1|3x", false, "", 0, 0, false},
      {"|ab|1", false, "", 0, 0, false},
      {"|a|1|", false, "", 0, 0, false},
      {"a|0|12", false, "", 0, 0, false},
      {"|a|1", false, "", 0, 0, false},
      {"||0|12", false, "", 0, 0, false},
      {"|a|1x3", false, "", 0, 0, false},
      {"|" + std::string(31, 'z') + "|0|2", false, "", 0, 0, false},
      {"|" + std::string(30, 'z') + "|0|2", true, std::string(30, 'z'), 0, 2, false},
      // Broken UTF-8 never stalls or runs past the end.
      {"|\x80\x80|0|2", true, "\x80\x80", 0, 2, false},
      {"|a|0|2\xE2", false, "", 0, 0, false},
      {"|abcd\xF0", false, "", 0, 0, false},
      {"|\xE2|0|2", false, "", 0, 0, false},
  };
  for (const Case &c : cases) {
    // The parser returns a new object that the caller owns, or null if the text is no fragment, so
    // the pointer is wrapped at once.
    std::unique_ptr<CHAR_FRAGMENT> fragment(CHAR_FRAGMENT::parse_from_string(c.text.c_str()));
    ASSERT_EQ(fragment != nullptr, c.is_fragment) << c.text;
    if (fragment) {
      EXPECT_EQ(fragment->get_unichar(), c.unichar) << c.text;
      EXPECT_EQ(fragment->get_pos(), c.pos) << c.text;
      EXPECT_EQ(fragment->get_total(), c.total) << c.text;
      EXPECT_EQ(fragment->is_natural(), c.natural) << c.text;
    }
  }
}

TEST(CharFragmentTest, Sequence) {
  std::unique_ptr<CHAR_FRAGMENT> first(CHAR_FRAGMENT::parse_from_string("|a|0|3"));
  std::unique_ptr<CHAR_FRAGMENT> second(CHAR_FRAGMENT::parse_from_string("|a|1n3"));
  std::unique_ptr<CHAR_FRAGMENT> last(CHAR_FRAGMENT::parse_from_string("|a|2|3"));
  std::unique_ptr<CHAR_FRAGMENT> other(CHAR_FRAGMENT::parse_from_string("|b|1|3"));
  EXPECT_TRUE(first->is_beginning());
  EXPECT_FALSE(first->is_ending());
  // The positions count from 0, so the last of 3 pieces is at 2.
  EXPECT_TRUE(last->is_ending());
  // A continuation has the same character and a position one higher. Being natural plays no part:
  // the natural second piece follows the plain first one.
  EXPECT_TRUE(second->is_continuation_of(first.get()));
  EXPECT_TRUE(last->is_continuation_of(second.get()));
  // From 0 to 2 a piece is skipped, so this is no continuation although character and total agree.
  EXPECT_FALSE(last->is_continuation_of(first.get()));
  EXPECT_FALSE(other->is_continuation_of(first.get()));
  // Writing the parsed piece out gives back the text it was parsed from, including the n.
  EXPECT_EQ(second->to_string(), "|a|1n3");
}

} // namespace
} // namespace zorvangel
