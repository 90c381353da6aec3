#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <locale>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "serialis.h"
#include "unichar.h"
#include "unicharset.h"
#include "unicharset_summary.h"

namespace zorvangel {
namespace {

// Loads a set from text through a TFile, the way language data is read.
bool LoadText(const std::string &text, UNICHARSET *set, bool skip_fragments = false) {
  TFile file;
  if (!text.empty()) {
    EXPECT_TRUE(file.Open(text.data(), text.size()));
  }
  return set->load_from_file(&file, skip_fragments);
}

// Every getter must answer for every id of a set read from any text, and
// every stored id must name an entry or be -1.
void ExpectUsable(const UNICHARSET &set) {
  for (UNICHAR_ID id = 0; id < set.size(); ++id) {
    const UNICHAR_ID other_case = set.get_other_case(id);
    const UNICHAR_ID mirror = set.get_mirror(id);
    EXPECT_TRUE(other_case == INVALID_UNICHAR_ID || set.contains_unichar_id(other_case));
    EXPECT_TRUE(mirror == INVALID_UNICHAR_ID || set.contains_unichar_id(mirror));
    set.id_to_unichar(set.get_other_case(id));
    set.id_to_unichar(set.to_lower(id));
    set.get_script_from_script_id(set.get_script(id));
    for (UNICHAR_ID normed : set.normed_ids(id)) {
      EXPECT_TRUE(set.contains_unichar_id(normed));
    }
    set.debug_str(id);
  }
  std::string text;
  EXPECT_TRUE(set.save_to_string(text));
}

TEST(UnicharsetTextTest, NewSetWritesAndReadsBack) {
  UNICHARSET set;
  std::string text;
  ASSERT_TRUE(set.save_to_string(text));
  EXPECT_EQ(text,
            "3\n"
            "NULL 0 NULL 0\n"
            "Joined 0 0,255,0,255,0,0,0,0,0,0 NULL 0 0 0 Joined\t# Joined [4a 6f 69 6e 65 64 ]\n"
            "|Broken|0|1 0 0,255,0,255,0,0,0,0,0,0 NULL 0 0 0 |Broken|0|1\t# Broken\n");

  UNICHARSET loaded;
  ASSERT_TRUE(LoadText(text, &loaded));
  ASSERT_EQ(loaded.size(), 3);
  EXPECT_STREQ(loaded.id_to_unichar(0), " ");
  EXPECT_STREQ(loaded.id_to_unichar(1), "Joined");
  EXPECT_STREQ(loaded.id_to_unichar(2), "|Broken|0|1");
  // An entry without a normalised form is written with its own text, which
  // is what the reader takes for a missing one; the comment's hash sign
  // never becomes the form.
  EXPECT_EQ(loaded.get_normed_unichar(1), "Joined");
  EXPECT_EQ(loaded.get_normed_unichar(2), "|Broken|0|1");
  EXPECT_EQ(loaded.normed_ids(2), (std::vector<UNICHAR_ID>{2}));
  EXPECT_FALSE(loaded.get_isngram(1));
  EXPECT_TRUE(loaded.has_special_codes());
  EXPECT_EQ(loaded.get_other_case(1), 0);
  EXPECT_EQ(loaded.get_mirror(2), 0);
}

// A set with every kind of field filled in.
UNICHARSET RichSet() {
  UNICHARSET set;
  set.unichar_insert("a");
  set.unichar_insert("A");
  set.unichar_insert(".");
  set.unichar_insert("\xD8\xA8");
  set.set_isalpha(3, true);
  set.set_islower(3, true);
  set.set_other_case(3, 4);
  set.set_isalpha(4, true);
  set.set_isupper(4, true);
  set.set_other_case(4, 3);
  set.set_ispunctuation(5, true);
  set.set_isalpha(6, true);
  set.set_direction(6, UNICHARSET::U_RIGHT_TO_LEFT_ARABIC);
  set.set_mirror(5, 5);
  for (UNICHAR_ID id = 0; id < set.size(); ++id) {
    set.set_script(id, id == 6 ? "Arabic" : (id >= 3 ? "Latin" : "Common"));
    set.set_top_bottom(id, 10 + id, 100 + id, 150 + id, 250);
    set.set_width_stats(id, 12.345678f, 0.5f);
    set.set_bearing_stats(id, 1e-05f, 0.0f);
    set.set_advance_stats(id, 100.0f, 1234567.0f);
    set.set_normed(id, set.id_to_unichar(id));
  }
  set.set_normed(4, "a");
  set.post_load_setup();
  return set;
}

TEST(UnicharsetTextTest, FullLineFormat) {
  std::string text;
  RichSet().save_to_string(text);
  EXPECT_NE(text.find("\na 3 13,103,153,250,12.3457,0.5,1e-05,0,100,1.23457e+06 Latin 4 0 0 a\t# "
                      "a [61 ]a\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n. 10 15,105,155,250,"), std::string::npos) << text;
  EXPECT_NE(text.find("\nNULL 0 Common 0\n"), std::string::npos) << text;
}

TEST(UnicharsetTextTest, RoundTripKeepsEveryField) {
  const UNICHARSET set = RichSet();
  std::string text;
  set.save_to_string(text);
  UNICHARSET loaded;
  ASSERT_TRUE(LoadText(text, &loaded));
  ASSERT_EQ(loaded.size(), set.size());
  for (UNICHAR_ID id = 0; id < set.size(); ++id) {
    EXPECT_STREQ(loaded.id_to_unichar(id), set.id_to_unichar(id));
    EXPECT_EQ(loaded.get_properties(id), set.get_properties(id));
    EXPECT_STREQ(loaded.get_script_from_script_id(loaded.get_script(id)),
                 set.get_script_from_script_id(set.get_script(id)));
    EXPECT_EQ(loaded.get_other_case(id), set.get_other_case(id));
    EXPECT_EQ(loaded.get_direction(id), set.get_direction(id));
    EXPECT_EQ(loaded.get_normed_unichar(id), set.get_normed_unichar(id));
    EXPECT_EQ(loaded.normed_ids(id), set.normed_ids(id));
  }
  EXPECT_EQ(loaded.get_mirror(5), 5);
  EXPECT_EQ(loaded.latin_sid(), set.latin_sid());
  EXPECT_TRUE(loaded.top_bottom_set());
  std::string again;
  loaded.save_to_string(again);
  EXPECT_EQ(again, text);
}

// Numpunct of a locale that writes decimal commas and groups thousands.
struct CommaNumpunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(UnicharsetTextTest, NumbersIgnoreTheGlobalLocale) {
  const UNICHARSET set = RichSet();
  std::string expected;
  set.save_to_string(expected);
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
  std::string text;
  set.save_to_string(text);
  UNICHARSET loaded;
  const bool ok = LoadText(text, &loaded);
  std::locale::global(previous);
  EXPECT_EQ(text, expected);
  ASSERT_TRUE(ok);
  float width = 0, width_sd = 0;
  loaded.get_width_stats(3, &width, &width_sd);
  EXPECT_FLOAT_EQ(width, 12.3457f);
  EXPECT_FLOAT_EQ(width_sd, 0.5f);
}

TEST(UnicharsetTextTest, PunctuationBitsAreHexadecimal) {
  UNICHARSET set;
  set.unichar_insert(",");
  set.set_ispunctuation(3, true);
  std::string text;
  set.save_to_string(text);
  EXPECT_NE(text.find("\n, 10 "), std::string::npos);
  UNICHARSET loaded;
  ASSERT_TRUE(LoadText(text, &loaded));
  EXPECT_EQ(loaded.get_properties(3), 16u);
}

TEST(UnicharsetTextTest, OlderShorterForms) {
  const std::string header = "NULL 0 Common 0\nb 3 Latin 3\n";
  struct Case {
    const char *name;
    const char *line;
    int max_bottom;
    float advance;
    const char *script;
    int other_case;
    int direction;
    int mirror;
    const char *normed;
  };
  const Case cases[] = {
      {"form 2: no normed text", "a 3 1,2,3,4,5,6,7,8,9,10 Latin 1 1 2", 2, 9, "Latin", 1, 1, 2,
       "a"},
      {"form 3: ranges only", "a 3 1,2,3,4 Latin 1 1 2", 2, 0, "Latin", 1, 1, 2, "a"},
      {"form 4: ranges, script, case", "a 3 1,2,3,4 Latin 1", 2, 0, "Latin", 1, 0, 2, "a"},
      {"form 5: script and case", "a 3 Latin 1", 255, 0, "Latin", 1, 0, 2, "a"},
      {"form 6: script alone", "a 3 Latin", 255, 0, "Latin", 2, 0, 2, "a"},
      {"bits alone", "a 3", 255, 0, "NULL", 2, 0, 2, "a"},
      {"blanks around commas", "a 3 1 , 2 ,3, 4 Latin 1 0 1 n", 2, 0, "Latin", 1, 0, 1, "a"},
      // Rejected attempts leave nothing behind: no form with ranges fits, nor
      // the script and case, so the first field is the script alone and
      // every other field keeps its default.
      {"semicolons are no commas", "a 3 1;2;3;4 Latin 1", 255, 0, "1;2;3;4", 2, 0, 2, "a"},
      {"full form with a semicolon", "a 3 1,2,3,4,5,6,7,8,9;10 Latin 1 1 2 n", 255, 0,
       "1,2,3,4,5,6,7,8,9;10", 2, 0, 2, "a"},
      // The ranges end at a blank: ten numbers are no group of four.
      {"ten numbers where four are read", "a 3 1,2,3,4,5,6,7,8,9,10 Latin 1", 255, 0,
       "1,2,3,4,5,6,7,8,9,10", 2, 0, 2, "a"},
      {"script that begins like numbers", "a 3 5,0,0,0,0x 1", 255, 0, "5,0,0,0,0x", 1, 0, 2, "a"},
      // As a stream reads them: a number too small for a float is zero, one
      // too large rejects the form.
      {"statistic too small for a float", "a 3 1,2,3,4,5,6,7,8,1e-46,10 Latin 1 1 2 n", 2, 0,
       "Latin", 1, 1, 2, "n"},
      {"statistic far too small for a double", "a 3 1,2,3,4,5,6,7,8,-1e-999,10 Latin 1 1 2 n", 2, 0,
       "Latin", 1, 1, 2, "n"},
      {"statistic too large for a float", "a 3 1,2,3,4,5,6,7,8,1e39,10 Latin 1 1 2 n", 255, 0,
       "1,2,3,4,5,6,7,8,1e39,10", 2, 0, 2, "a"},
  };
  for (const Case &c : cases) {
    UNICHARSET set;
    ASSERT_TRUE(LoadText("3\n" + header + c.line + "\n", &set)) << c.name;
    ASSERT_EQ(set.size(), 3) << c.name;
    int min_bottom, max_bottom, min_top, max_top;
    set.get_top_bottom(2, &min_bottom, &max_bottom, &min_top, &max_top);
    EXPECT_EQ(max_bottom, c.max_bottom) << c.name;
    float advance, advance_sd;
    set.get_advance_stats(2, &advance, &advance_sd);
    EXPECT_EQ(advance, c.advance) << c.name;
    EXPECT_STREQ(set.get_script_from_script_id(set.get_script(2)), c.script) << c.name;
    EXPECT_EQ(set.get_other_case(2), c.other_case) << c.name;
    EXPECT_EQ(set.get_direction(2), c.direction) << c.name;
    EXPECT_EQ(set.get_mirror(2), c.mirror) << c.name;
    EXPECT_EQ(set.get_normed_unichar(2), c.normed) << c.name;
    EXPECT_TRUE(set.get_isalpha(2) && set.get_islower(2)) << c.name;
    EXPECT_TRUE(set.get_enabled(2)) << c.name;
  }
}

TEST(UnicharsetTextTest, NullLineStandsForTheSpace) {
  UNICHARSET set;
  ASSERT_TRUE(LoadText("1\nNULL 0 Common 0\n", &set));
  ASSERT_EQ(set.size(), 1);
  EXPECT_STREQ(set.id_to_unichar(0), " ");
  EXPECT_EQ(set.get_script(0), set.common_sid());
  EXPECT_EQ(set.get_other_case(0), 0);
  EXPECT_EQ(set.get_normed_unichar(0), " ");
  EXPECT_EQ(set.normed_ids(0), (std::vector<UNICHAR_ID>{0}));
  EXPECT_FALSE(set.has_special_codes());
}

TEST(UnicharsetTextTest, StoredIdsNamingNoEntryBecomeTheEntrysOwn) {
  std::string text = "100\n";
  for (int i = 0; i < 100; ++i) {
    const int other_case = i == 10 ? 999 : (i == 11 ? -1 : (i == 12 ? -7 : (i == 13 ? 99 : i)));
    const int mirror = i == 10 ? -2 : (i == 11 ? 1000000000 : i);
    text += "c" + std::to_string(i) + " 0 0,255,0,255,0,0,0,0,0,0 NULL " +
            std::to_string(other_case) + " 0 " + std::to_string(mirror) + " x\n";
  }
  UNICHARSET set;
  ASSERT_TRUE(LoadText(text, &set));
  ASSERT_EQ(set.size(), 100);
  EXPECT_EQ(set.get_other_case(10), 10);
  EXPECT_EQ(set.get_other_case(11), INVALID_UNICHAR_ID);
  EXPECT_EQ(set.get_other_case(12), 12);
  EXPECT_EQ(set.get_other_case(13), 99);
  EXPECT_EQ(set.get_mirror(10), 10);
  EXPECT_EQ(set.get_mirror(11), 11);
  ExpectUsable(set);
}

TEST(UnicharsetTextTest, RangesAreClipped) {
  UNICHARSET set;
  ASSERT_TRUE(LoadText("1\na 3 -4,300,0,255 Latin 0\n", &set));
  int min_bottom, max_bottom, min_top, max_top;
  set.get_top_bottom(0, &min_bottom, &max_bottom, &min_top, &max_top);
  EXPECT_EQ(min_bottom, 0);
  EXPECT_EQ(max_bottom, 255);
}

TEST(UnicharsetTextTest, CountLine) {
  UNICHARSET set;
  ASSERT_TRUE(LoadText("0\n", &set));
  EXPECT_EQ(set.size(), 0);
  ASSERT_TRUE(LoadText("  -3 junk\n", &set));
  EXPECT_EQ(set.size(), 0);
  ASSERT_TRUE(LoadText(" 1 entry follows\na 1\n", &set));
  EXPECT_EQ(set.size(), 1);
}

TEST(UnicharsetTextTest, DamagedTextsFailWithOneLine) {
  struct Case {
    const char *name;
    std::string text;
    std::string message; // Start of the diagnostic line.
  };
  const Case cases[] = {
      {"empty", "", "Error: character set text is empty\n"},
      {"no count", "abc\nNULL 0 NULL 0\n", "Error: character set has no entry count\n"},
      {"count above the limit", "50000001\nNULL 0 NULL 0\n",
       "Error: character set count is above the limit of 50000000 entries\n"},
      {"count beyond 64 bits", "123456789012345678901234567890\n",
       "Error: character set count is above the limit of 50000000 entries\n"},
      {"missing entries", "5\nNULL 0 NULL 0\na 3\nb 3\n",
       "Error: character set ends after 3 of its 5 entries\n"},
      {"large count, little data", "49999999\na 3\n",
       "Error: character set ends after 1 of its 49999999 entries\n"},
      {"bits not hexadecimal", "2\nNULL 0 NULL 0\na zz Latin 0\n", "failed\n"},
      {"blank entry line", "2\nNULL 0 NULL 0\n   \n", "failed\n"},
      // Text that is not UTF-8 would be encoded as no character, or as
      // another entry's.
      {"entry text not UTF-8",
       "3\nNULL 0 NULL 0\na 3 Latin 1\n\xC3"
       "A 3 Latin 2\n",
       "Error: character set entry 2 is not UTF-8 (the bytes c3 41)\n"},
      {"entry text over-long", "2\nNULL 0 NULL 0\n\xC0\xAF 10 Common 1\n",
       "Error: character set entry 1 is not UTF-8 (the bytes c0 af)\n"},
      {"entry text a surrogate", "2\nNULL 0 NULL 0\n\xED\xA0\x80 0 Common 1\n",
       "Error: character set entry 1 is not UTF-8 (the bytes ed a0 80)\n"},
      {"normed text cut short",
       "2\nNULL 0 NULL 0\na 3 13,103,153,250,0,0,0,0,0,0 Latin 1 0 1 a\xE2\x82\n",
       "Error: character set entry 1 is not UTF-8 (the bytes 61 e2 82)\n"},
  };
  for (const Case &c : cases) {
    UNICHARSET set;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadText(c.text, &set)) << c.name;
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.name << ": " << out;
    EXPECT_TRUE(out.size() >= c.message.size() &&
                out.compare(out.size() - c.message.size(), c.message.size(), c.message) == 0)
        << c.name << ": " << out;
    // What was read so far stays usable.
    ExpectUsable(set);
  }
}

TEST(UnicharsetTextTest, OverlongEntryTextsKeepTheIdsInStep) {
  // A text of more than 30 bytes gets a placeholder slot with a message, and
  // the lines after it still describe the ids they are meant for.
  const std::string long_text(31, 'q');
  UNICHARSET set;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(LoadText("3\nNULL 0 NULL 0\n" + long_text + " 1 Latin 2\nb 3 Latin 1\n", &set));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Utf8 buffer too big, size>30 for " + long_text + "\n");
  ASSERT_EQ(set.size(), 3);
  EXPECT_EQ(std::string(set.id_to_unichar(1)), std::string(30, 'q'));
  EXPECT_EQ(set.unichar_to_id(long_text.c_str()), INVALID_UNICHAR_ID);
  // The placeholder keeps what insertion gave it, not the line's fields:
  // it is not enabled, has no properties and carries the whole text.
  EXPECT_FALSE(set.get_enabled(1));
  EXPECT_FALSE(set.get_isalpha(1));
  EXPECT_EQ(set.get_script(1), set.null_sid());
  EXPECT_EQ(set.get_normed_unichar(1), long_text);
  EXPECT_STREQ(set.id_to_unichar(2), "b");
  EXPECT_EQ(set.unichar_to_id("b"), 2);
  EXPECT_EQ(set.get_other_case(2), 1);
  EXPECT_EQ(set.get_properties(2), 3u);
  ExpectUsable(set);

  // As the first entry the placeholder must not take script id 0 from the
  // null script.
  UNICHARSET first;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(LoadText("2\n" + long_text + " 1 Latin 0\nb 3 Greek 1\n", &first));
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(first.size(), 2);
  EXPECT_EQ(first.null_sid(), 0);
  EXPECT_STREQ(first.get_script_from_script_id(0), "NULL");
  EXPECT_STREQ(first.get_script_from_script_id(first.get_script(0)), "NULL");
  EXPECT_STREQ(first.get_script_from_script_id(first.get_script(1)), "Greek");
  EXPECT_EQ(first.default_sid(), first.greek_sid());
  ExpectUsable(first);
}

// Saves set, loads the text again and expects the same entries at the same
// ids.
void ExpectReadsBack(const UNICHARSET &set) {
  std::string text;
  ASSERT_TRUE(set.save_to_string(text));
  UNICHARSET loaded;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(LoadText(text, &loaded)) << text;
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(DescribeUnicharset(loaded), DescribeUnicharset(set)) << text;
}

TEST(UnicharsetTextTest, LoadedSetsReadBackAsTheyWere) {
  const std::string q31(31, 'q');
  const std::string q30(30, 'q');
  struct Case {
    const char *name;
    std::string text;
    int size;
  };
  const Case cases[] = {
      {"one 31-byte entry", "2\nNULL 0 NULL 0\n" + q31 + " 1 Latin 0\n", 2},
      // The placeholder's cut text is a later entry: written cut, it would
      // read back as that entry and the later line as a dropped repeat.
      {"cut text repeats a later entry",
       "3\nNULL 0 NULL 0\n" + q31 + " 1 Latin 0\n" + q30 + " 3 Latin 1\n", 3},
      {"placeholder first", "2\n" + q31 + " 1 Latin 0\nb 3 Greek 1\n", 2},
      {"longest text a line carries", "2\nNULL 0 NULL 0\n" + std::string(253, 'w') + " 1 Latin 0\n",
       2},
      {"text cut at the limit, bits right after",
       "2\nNULL 0 NULL 0\n" + std::string(253, 'w') + "ab Latin 0\n", 2},
      {"space line with a script like numbers", "1\nNULL 0 5,0,0,0,0,0,0 0\n", 1},
      {"space line with a script like ranges", "1\nNULL 0 5,0,0,0 0\n", 1},
      {"entry with a script like ranges", "2\nNULL 0 NULL 0\na 3 9,9,9,9 1\n", 2},
      // A repeated line adds nothing and must not switch the clean-up of
      // lookups off, which a reloaded set without the repeat would not do.
      {"repeated line", "3\nNULL 0 NULL 0\nfi 3 Latin 1\nfi 3 Latin 1\n", 2},
  };
  for (const Case &c : cases) {
    UNICHARSET set;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadText(c.text, &set)) << c.name;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(set.size(), c.size) << c.name;
    ExpectReadsBack(set);
  }
}

// A placeholder of multi-byte characters reads back from what the writer
// wrote: its normalised field, cut by the reader, is not the placeholder's,
// and a text longer than a line carries is written cut where a character
// starts.
TEST(UnicharsetTextTest, MultibytePlaceholdersReadBack) {
  const std::string euro = "\xE2\x82\xAC";
  std::string euros;
  for (size_t length : {24u, 90u}) {
    euros.clear();
    for (size_t i = 0; i < length; ++i) {
      euros += euro;
    }
    UNICHARSET set;
    testing::internal::CaptureStderr();
    set.unichar_insert(euros.c_str());
    set.unichar_insert("b");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(set.size(), 5) << length;
    std::string text;
    ASSERT_TRUE(set.save_to_string(text));
    UNICHARSET loaded;
    testing::internal::CaptureStderr();
    const bool read = LoadText(text, &loaded);
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(read) << length << ": " << out;
    EXPECT_EQ(out.find("not UTF-8"), std::string::npos) << length << ": " << out;
    ASSERT_EQ(loaded.size(), 5) << length;
    EXPECT_EQ(loaded.unichar_to_id("b"), 4) << length;
    const std::string normed = loaded.get_normed_unichar(3);
    EXPECT_TRUE(UNICHAR::IsValidUTF8(normed)) << length;
    EXPECT_EQ(normed, euros.substr(0, normed.size())) << length;
    ExpectReadsBack(loaded);
  }
}

TEST(UnicharsetTextTest, SpaceLineScriptReadsBackWhole) {
  UNICHARSET set;
  set.set_script(0, "5,0,0,0,0,0,0");
  std::string text;
  ASSERT_TRUE(set.save_to_string(text));
  UNICHARSET loaded;
  ASSERT_TRUE(LoadText(text, &loaded));
  EXPECT_STREQ(loaded.get_script_from_script_id(loaded.get_script(0)), "5,0,0,0,0,0,0");
  int min_bottom, max_bottom, min_top, max_top;
  loaded.get_top_bottom(0, &min_bottom, &max_bottom, &min_top, &max_top);
  EXPECT_EQ(min_bottom, 0);
  EXPECT_EQ(max_top, 255);
}

TEST(UnicharsetTextTest, RepeatedLineKeepsLookupsCleanedUp) {
  UNICHARSET set;
  ASSERT_TRUE(LoadText("3\nNULL 0 NULL 0\nfi 3 Latin 1\nfi 3 Latin 1\n", &set));
  EXPECT_FALSE(set.old_style_included());
  // The ligature U+FB01 is looked up as the letters it stands for.
  EXPECT_EQ(set.unichar_to_id("\xEF\xAC\x81"), set.unichar_to_id("fi"));
}

TEST(UnicharsetTextTest, NewSetWithHashSignReadsBack) {
  // A new set's entries have empty normalised forms; once the set holds the
  // hash sign, a misread form would name it.
  UNICHARSET set;
  set.unichar_insert("#");
  set.unichar_insert("a");
  std::string text;
  ASSERT_TRUE(set.save_to_string(text));
  UNICHARSET loaded;
  ASSERT_TRUE(LoadText(text, &loaded));
  const UNICHAR_ID hash = loaded.unichar_to_id("#");
  for (UNICHAR_ID id = 1; id < loaded.size(); ++id) {
    EXPECT_EQ(loaded.get_normed_unichar(id), loaded.id_to_unichar(id));
    EXPECT_EQ(loaded.normed_ids(id), (std::vector<UNICHAR_ID>{id}));
    if (id != hash) {
      EXPECT_NE(loaded.normed_ids(id), (std::vector<UNICHAR_ID>{hash}));
    }
  }
  ExpectReadsBack(loaded);
}

TEST(UnicharsetTextTest, OverlongLinesAreDiscardedWhole) {
  // A writer's line has no length limit; the comment of this one runs far
  // beyond the reader's buffer, and its tail must not become an entry.
  UNICHARSET set;
  set.unichar_insert("a");
  set.unichar_insert("b");
  std::string text;
  set.save_to_string(text);
  const std::string marker = "\t# ";
  const size_t a_line = text.find("\na ");
  const size_t comment = text.find(marker, a_line);
  text.insert(comment + marker.size(), std::string(600, 'z') + " 1 junk ");
  UNICHARSET loaded;
  ASSERT_TRUE(LoadText(text, &loaded));
  ASSERT_EQ(loaded.size(), 5);
  EXPECT_STREQ(loaded.id_to_unichar(3), "a");
  EXPECT_STREQ(loaded.id_to_unichar(4), "b");
  EXPECT_EQ(loaded.unichar_to_id("zzzzzzzzzz"), INVALID_UNICHAR_ID);

  // A line of exactly the buffer's length, newline included, is a line.
  const std::string exact = "a 3 Latin 0 " + std::string(255 - 13, 'y') + "\n";
  ASSERT_EQ(exact.size(), 255u);
  ASSERT_TRUE(LoadText("2\n" + exact + "b 3\n", &loaded));
  EXPECT_EQ(loaded.size(), 2);
  EXPECT_STREQ(loaded.id_to_unichar(1), "b");
}

TEST(UnicharsetTextTest, LongTokensAreCut) {
  // The script name is taken as at most 62 bytes and the rest read as the
  // next field.
  UNICHARSET set;
  ASSERT_TRUE(LoadText("1\na 3 " + std::string(62, 'S') + "7\n", &set));
  EXPECT_EQ(std::string(set.get_script_from_script_id(set.get_script(0))), std::string(62, 'S'));
  EXPECT_EQ(set.get_other_case(0), 0); // 7 is outside the set.
}

TEST(UnicharsetTextTest, LinesThatAddNoEntry) {
  // A repeated text and a second NULL line add nothing; the set stays
  // consistent and later entries keep their own properties.
  UNICHARSET set;
  ASSERT_TRUE(
      LoadText("5\nNULL 0 NULL 0\na 3 Latin 4\na 5 Greek 1\nNULL 0 NULL 0\nb 8 Latin 4\n", &set));
  ASSERT_EQ(set.size(), 3);
  EXPECT_STREQ(set.get_script_from_script_id(set.get_script(1)), "Latin");
  EXPECT_EQ(set.get_properties(1), 3u);
  EXPECT_EQ(set.get_properties(2), 8u);
  EXPECT_EQ(set.get_other_case(2), 2); // 4 names no entry of the set.
  ExpectUsable(set);
}

TEST(UnicharsetTextTest, SkippingFragments) {
  const std::string text =
      "5\nNULL 0 NULL 0\n|Broken|0|1 0 NULL 0\n|a|0|2 0 Latin 2\n|a|1|2 0 Latin 3\nb 3 Latin 4\n";
  UNICHARSET with;
  ASSERT_TRUE(LoadText(text, &with, false));
  EXPECT_EQ(with.size(), 5);
  UNICHARSET without;
  ASSERT_TRUE(LoadText(text, &without, true));
  ASSERT_EQ(without.size(), 3);
  EXPECT_STREQ(without.id_to_unichar(1), "|Broken|0|1");
  EXPECT_STREQ(without.id_to_unichar(2), "b");
  EXPECT_EQ(without.get_properties(2), 3u);
  ExpectUsable(without);
}

TEST(UnicharsetTextTest, OldStyleTextsAreKeptAsWritten) {
  UNICHARSET set;
  set.unichar_insert("f");
  set.unichar_insert("i");
  set.unichar_insert("fi", OldUncleanUnichars::kTrue);
  set.unichar_insert("\xEF\xAC\x81");
  std::string text;
  set.save_to_string(text);
  UNICHARSET loaded;
  ASSERT_TRUE(LoadText(text, &loaded));
  ASSERT_EQ(loaded.size(), set.size());
  EXPECT_TRUE(loaded.old_style_included());
  for (UNICHAR_ID id = 0; id < set.size(); ++id) {
    EXPECT_STREQ(loaded.id_to_unichar(id), set.id_to_unichar(id));
  }
}

TEST(UnicharsetTextTest, ReadsFromACStream) {
  std::string text;
  RichSet().save_to_string(text);
  FILE *fp = tmpfile();
  ASSERT_NE(fp, nullptr);
  fwrite(text.data(), 1, text.size(), fp);
  rewind(fp);
  UNICHARSET loaded;
  EXPECT_TRUE(loaded.load_from_file(fp, false));
  fclose(fp);
  EXPECT_EQ(loaded.size(), RichSet().size());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(loaded.load_from_file(static_cast<FILE *>(nullptr), false));
  testing::internal::GetCapturedStderr();
}

TEST(UnicharsetTextTest, ReadingStopsAfterTheLastEntry) {
  // The line recogniser's model stores more data right after the set.
  std::string text;
  UNICHARSET set;
  set.save_to_string(text);
  const std::string data = text + "trailing data\n";
  TFile file;
  ASSERT_TRUE(file.Open(data.data(), data.size()));
  UNICHARSET loaded;
  ASSERT_TRUE(loaded.load_from_file(&file, false));
  char buffer[64];
  ASSERT_NE(file.FGets(buffer, sizeof(buffer)), nullptr);
  EXPECT_STREQ(buffer, "trailing data\n");
}

TEST(UnicharsetTextTest, DamagedCopiesNeverBreakTheSet) {
  // Random damage to a valid text: every load either fails or gives a set
  // whose getters all answer; nothing aborts or reads out of bounds.
  std::string text;
  RichSet().save_to_string(text);
  std::mt19937 rng(12345);
  const char kBytes[] = "0123456789,.-+ \n\t|#xzNULLe\x80\xE2\xFF";
  for (int round = 0; round < 400; ++round) {
    std::string damaged = text;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      const size_t pos = rng() % damaged.size();
      switch (rng() % 3) {
        case 0:
          damaged[pos] = kBytes[rng() % (sizeof(kBytes) - 1)];
          break;
        case 1:
          damaged.erase(pos, 1 + rng() % 8);
          break;
        default:
          damaged.insert(pos, 1 + rng() % 3, kBytes[rng() % (sizeof(kBytes) - 1)]);
          break;
      }
      if (damaged.empty()) {
        damaged = "1";
      }
    }
    UNICHARSET set;
    testing::internal::CaptureStderr();
    LoadText(damaged, &set);
    testing::internal::GetCapturedStderr();
    ExpectUsable(set);
  }
}

// The UTF-8 text of one code point.
std::string Utf8(unsigned code) {
  const UNICHAR ch(static_cast<int>(code));
  return std::string(ch.utf8(), ch.utf8_len());
}

// A set text of a NULL line and one short-form line per text.
std::string SetText(const std::vector<std::string> &texts) {
  std::string text = std::to_string(texts.size() + 1) + "\nNULL 0 Common 0\n";
  for (const std::string &entry : texts) {
    text += entry + " 1 Common 0\n";
  }
  return text;
}

TEST(UnicharsetTextTest, LargeRealSetsLoadWhole) {
  // Every CJK ideograph of the main block, then thousands of Indic clusters
  // of 2 to 8 code points (consonants joined by viramas, with or without a
  // vowel sign) across nine scripts: far more than any real set holds.
  std::vector<std::string> texts;
  for (unsigned code = 0x4E00; code <= 0x9FFF; ++code) {
    texts.push_back(Utf8(code));
  }
  const unsigned kBlocks[] = {0x900, 0x980, 0xA00, 0xA80, 0xB00, 0xB80, 0xC00, 0xC80, 0xD00};
  std::mt19937 rng(2024);
  std::set<std::string> clusters;
  while (clusters.size() < 5000) {
    const unsigned block = kBlocks[rng() % std::size(kBlocks)];
    const int consonants = 1 + static_cast<int>(rng() % 4);
    std::string cluster;
    for (int c = 0; c < consonants; ++c) {
      if (c > 0) {
        cluster += Utf8(block + 0x4D);
      }
      cluster += Utf8(block + 0x15 + rng() % 0x25);
    }
    if (consonants == 1 || rng() % 2 == 0) {
      cluster += Utf8(block + 0x3E + rng() % 0x0F);
    }
    clusters.insert(cluster);
  }
  texts.insert(texts.end(), clusters.begin(), clusters.end());

  UNICHARSET set;
  ASSERT_TRUE(LoadText(SetText(texts), &set));
  ASSERT_EQ(set.size(), static_cast<int>(texts.size()) + 1);
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(set.unichar_to_id(texts[i].c_str()), static_cast<UNICHAR_ID>(i + 1)) << i;
  }
}

TEST(UnicharsetTextTest, ManyLongDistinctTextsFailBeforeTheMapGrowsHuge) {
  // Each random 30-letter text adds some 28 levels of 2 KB to the lookup
  // map: these 6,000 lines (190 KB) would make it take 512 MB. The load
  // stops, with a message, at its limit of 256 MB.
  std::mt19937 rng(77);
  std::vector<std::string> texts;
  for (int i = 0; i < 6000; ++i) {
    std::string text(kMaxUnicharLen, 'a');
    for (char &ch : text) {
      ch = static_cast<char>('a' + rng() % 26);
    }
    texts.push_back(text);
  }
  UNICHARSET set;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadText(SetText(texts), &set));
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find("Error: character set entry "), std::string::npos) << out;
  EXPECT_NE(out.find(" takes its lookup map past the limit of 256 MB\n"), std::string::npos) << out;
  // 2^17 levels hold about 4,700 such texts.
  EXPECT_GT(set.size(), 4000);
  EXPECT_LT(set.size(), 5000);
  // The map never passed its limit.
  EXPECT_TRUE(set.map_has_room(0));
  ExpectUsable(set);
}

} // namespace
} // namespace zorvangel
