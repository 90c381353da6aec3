/*
 * Checks how one character set takes over the entries and properties of another: by copying, by
 * appending and by widening ranges. Most tests start from SourceSet, act on a second set, then
 * read the result back through the getters. PropsOf gathers one entry into a record and
 * ExpectSameProperties compares two such records field by field. Ids, scripts, cases and mirrors
 * are numbers that have meaning only within their own set, so tests of sets that number things
 * differently compare texts or look the ids up again. Inserted entries start at id 3, after the
 * three special ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serialis.h"
#include "unicharset.h"
#include "unicharset_summary.h"

namespace zorvangel {
namespace {

using Props = UNICHARSET::UNICHAR_PROPERTIES;

// Sets metrics of one entry: bottom and top ranges, then mean and deviation
// of width, bearing and advance.
void SetMetrics(UNICHARSET *set, UNICHAR_ID id, std::vector<int> ranges, float width, float bearing,
                float advance, float sd = 0.5f) {
  // The caller must pass four ranges in the order min_bottom, max_bottom, min_top, max_top,
  // because they are indexed without a size check.
  set->set_top_bottom(id, ranges[0], ranges[1], ranges[2], ranges[3]);
  set->set_width_stats(id, width, sd);
  set->set_bearing_stats(id, bearing, sd);
  set->set_advance_stats(id, advance, sd);
}

// A small Latin set: a, b and the upper-case A, with cases, a mirror pair of
// brackets and some metrics.
UNICHARSET SourceSet() {
  // Ids follow the order of insertion: a is 3, b is 4, A is 5, the opening bracket is 6 and the
  // closing one is 7. The literal ids below and in the tests depend on this order.
  UNICHARSET set;
  for (const char *text : {"a", "b", "A", "(", ")"}) {
    set.unichar_insert(text);
  }
  set.set_isalpha(3, true);
  set.set_islower(3, true);
  set.set_other_case(3, 5);
  set.set_isalpha(4, true);
  set.set_islower(4, true);
  // b has no upper-case partner in the set, so its other case is b itself, while a and A point to
  // each other.
  set.set_other_case(4, 4);
  set.set_isalpha(5, true);
  set.set_isupper(5, true);
  set.set_other_case(5, 3);
  set.set_ispunctuation(6, true);
  set.set_mirror(6, 7);
  set.set_ispunctuation(7, true);
  set.set_mirror(7, 6);
  // The loop gives the special entries a script, a normed text and a mirror too. It leaves out the
  // mirrors of 6 and 7, which were paired above and would otherwise be overwritten with their own
  // ids.
  for (UNICHAR_ID id = 0; id < set.size(); ++id) {
    set.set_script(id, id >= 3 && id <= 5 ? "Latin" : "Common");
    set.set_normed(id, set.id_to_unichar(id));
    if (id != 6 && id != 7) {
      set.set_mirror(id, id);
    }
  }
  // The combining tests compute with these numbers: a has bearing 1 and advance 10, b has bearing
  // 2 and advance 12, and each deviation is 0.5.
  SetMetrics(&set, 3, {60, 64, 120, 130}, 8, 1, 10);
  SetMetrics(&set, 4, {62, 66, 180, 190}, 9, 2, 12);
  SetMetrics(&set, 5, {63, 65, 185, 195}, 11, 1, 13);
  set.set_direction(6, UNICHARSET::U_OTHER_NEUTRAL);
  // This comes after scripts and cases are in place, because the set-wide fields, such as the id
  // of the Latin script, are worked out from the entries.
  set.post_load_setup();
  return set;
}

// Compares everything but the fragment, which belongs to a particular set. Script, other case and
// mirror are compared as plain numbers, so the two records must come from sets that number their
// entries and scripts alike.
void ExpectSameProperties(const Props &a, const Props &b) {
  EXPECT_EQ(a.isalpha, b.isalpha);
  EXPECT_EQ(a.islower, b.islower);
  EXPECT_EQ(a.isupper, b.isupper);
  EXPECT_EQ(a.isdigit, b.isdigit);
  EXPECT_EQ(a.ispunctuation, b.ispunctuation);
  EXPECT_EQ(a.isngram, b.isngram);
  EXPECT_EQ(a.enabled, b.enabled);
  EXPECT_EQ(a.min_bottom, b.min_bottom);
  EXPECT_EQ(a.max_bottom, b.max_bottom);
  EXPECT_EQ(a.min_top, b.min_top);
  EXPECT_EQ(a.max_top, b.max_top);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.width_sd, b.width_sd);
  EXPECT_EQ(a.bearing, b.bearing);
  EXPECT_EQ(a.bearing_sd, b.bearing_sd);
  EXPECT_EQ(a.advance, b.advance);
  EXPECT_EQ(a.advance_sd, b.advance_sd);
  EXPECT_EQ(a.script_id, b.script_id);
  EXPECT_EQ(a.other_case, b.other_case);
  EXPECT_EQ(a.direction, b.direction);
  EXPECT_EQ(a.mirror, b.mirror);
  EXPECT_EQ(a.normed, b.normed);
}

// The properties of one entry as a record, read through the getters.
Props PropsOf(const UNICHARSET &set, UNICHAR_ID id) {
  // The fragment is not filled in here, so a record from this function says nothing about whether
  // the entry is one.
  Props props;
  props.isalpha = set.get_isalpha(id);
  props.islower = set.get_islower(id);
  props.isupper = set.get_isupper(id);
  props.isdigit = set.get_isdigit(id);
  props.ispunctuation = set.get_ispunctuation(id);
  props.isngram = set.get_isngram(id);
  props.enabled = set.get_enabled(id);
  // get_top_bottom writes through int pointers, so the ranges pass through locals before they
  // reach the fields of the record.
  int min_bottom, max_bottom, min_top, max_top;
  set.get_top_bottom(id, &min_bottom, &max_bottom, &min_top, &max_top);
  props.min_bottom = min_bottom;
  props.max_bottom = max_bottom;
  props.min_top = min_top;
  props.max_top = max_top;
  set.get_width_stats(id, &props.width, &props.width_sd);
  set.get_bearing_stats(id, &props.bearing, &props.bearing_sd);
  set.get_advance_stats(id, &props.advance, &props.advance_sd);
  props.script_id = set.get_script(id);
  props.other_case = set.get_other_case(id);
  props.direction = set.get_direction(id);
  props.mirror = set.get_mirror(id);
  props.normed = set.get_normed_unichar(id);
  return props;
}

TEST(UnicharPropertiesTest, RangeHelpers) {
  Props props;
  EXPECT_TRUE(props.AnyRangeEmpty());
  props.width = 3;
  // One size alone is not enough: with width 3 and advance still 0 the record counts as empty, and
  // only a width and an advance that are both set end that.
  EXPECT_TRUE(props.AnyRangeEmpty());
  props.advance = 4;
  EXPECT_FALSE(props.AnyRangeEmpty());

  Props src;
  src.min_bottom = 10;
  src.max_bottom = 20;
  src.min_top = 100;
  src.max_top = 120;
  src.width = 7;
  src.width_sd = 1;
  src.bearing = 2;
  src.bearing_sd = 0;
  Props empty;
  // Empty means inverted, with minimum 255 and maximum 0, so the first expansion takes over the
  // other record's values: the smaller of 255 and 10 is 10, the larger of 0 and 20 is 20.
  empty.SetRangesEmpty();
  empty.ExpandRangesFrom(src);
  EXPECT_EQ(empty.min_bottom, 10);
  EXPECT_EQ(empty.max_bottom, 20);
  EXPECT_EQ(empty.min_top, 100);
  EXPECT_EQ(empty.max_top, 120);
  EXPECT_EQ(empty.width, 7);   // src's deviation is larger.
  EXPECT_EQ(empty.bearing, 0); // Equal deviations keep this record's.

  // A fresh record is fully open, from 0 to 255, so widening it by 10 to 20 changes nothing. This
  // is why SetRangesEmpty has to come before ranges are collected.
  Props open;
  open.ExpandRangesFrom(src);
  EXPECT_EQ(open.min_bottom, 0);
  EXPECT_EQ(open.max_bottom, 255);
  EXPECT_EQ(open.min_top, 0);
  EXPECT_EQ(open.max_top, 255);
}

TEST(UnicharPropertiesTest, CopyFromKeepsTheFragment) {
  UNICHARSET set;
  set.unichar_insert("|a|0|2");
  Props props;
  props.isdigit = true;
  props.normed = "q";
  UNICHARSET::UNICHAR_PROPERTIES target;
  // The target only borrows the fragment from the set, which must stay alive while the pointer is
  // used. The cast is needed because the getter returns a const pointer and the field is not
  // const.
  target.fragment = const_cast<CHAR_FRAGMENT *>(set.get_fragment(3));
  target.CopyFrom(props);
  EXPECT_TRUE(target.isdigit);
  EXPECT_EQ(target.normed, "q");
  EXPECT_EQ(target.fragment, set.get_fragment(3));
}

TEST(UnicharsetMergeTest, StrPropertiesOfOneEntryAreItsOwn) {
  const UNICHARSET set = SourceSet();
  for (UNICHAR_ID id = 3; id < set.size(); ++id) {
    Props props;
    // Each of these texts is a single character that encodes to its own entry, so nothing is
    // combined. The assertion stops the test on failure, since the record would then hold nothing
    // worth comparing.
    ASSERT_TRUE(set.GetStrProperties(set.id_to_unichar(id), &props));
    ExpectSameProperties(props, PropsOf(set, id));
  }
}

TEST(UnicharsetMergeTest, StrPropertiesOfSeveralEntriesCombine) {
  const UNICHARSET set = SourceSet();
  Props props;
  ASSERT_TRUE(set.GetStrProperties("ab", &props));
  EXPECT_EQ(props.bearing, 1.0f); // 10 + 2 is not smaller.
  EXPECT_EQ(props.advance, 22.0f);
  // The width of a combination is the total advance less the bearing, 22 - 1 = 21, not the sum of
  // the widths 8 and 9. Its deviation is likewise 1.0 + 0.5 = 1.5.
  EXPECT_EQ(props.width, 21.0f);
  EXPECT_EQ(props.bearing_sd, 0.5f);
  EXPECT_EQ(props.advance_sd, 1.0f);
  EXPECT_EQ(props.width_sd, 1.5f);
  EXPECT_EQ(props.normed, "ab");
  // The ranges are the union of both entries: bottoms 60 to 64 and 62 to 66 give 60 to 66, tops
  // 120 to 130 and 180 to 190 give 120 to 190.
  EXPECT_EQ(props.min_bottom, 60);
  EXPECT_EQ(props.max_bottom, 66);
  EXPECT_EQ(props.min_top, 120);
  EXPECT_EQ(props.max_top, 190);
  EXPECT_TRUE(props.isalpha && props.islower && !props.isupper);
  EXPECT_EQ(props.other_case, 5); // The first entry's.

  // A later entry with a smaller bearing from the string's start wins.
  UNICHARSET shifted = SourceSet();
  // b starts after the advance of a, so its bearing from the start is 10 - 15 = -5, which is below
  // the 1 of a. The deviation is 0.5 + 0.25 = 0.75 and the width 22 + 5 = 27.
  shifted.set_bearing_stats(4, -15.0f, 0.25f);
  // The record still holds the previous result, so these values also show that a call starts
  // afresh and does not add to what it finds.
  ASSERT_TRUE(shifted.GetStrProperties("ab", &props));
  EXPECT_EQ(props.bearing, -5.0f);
  EXPECT_EQ(props.bearing_sd, 0.75f);
  EXPECT_EQ(props.width, 27.0f);
}

TEST(UnicharsetMergeTest, StrPropertiesFailWhenNotEncodable) {
  const UNICHARSET set = SourceSet();
  Props props;
  EXPECT_FALSE(set.GetStrProperties("", &props));
  // A partial match is a failure: a is an entry, but z is not, and the whole text must be covered.
  EXPECT_FALSE(set.GetStrProperties("az", &props));
  EXPECT_FALSE(set.GetStrProperties(nullptr, &props));
}

TEST(UnicharsetMergeTest, CopyFromReproducesEveryEntry) {
  const UNICHARSET src = SourceSet();
  UNICHARSET copy;
  // The copy gets an entry at id 3 that the source lacks. It has to vanish, or a and everything
  // after it would end up one id higher than in the source.
  copy.unichar_insert("junk");
  copy.CopyFrom(src);
  ASSERT_EQ(copy.size(), src.size());
  for (UNICHAR_ID id = 0; id < src.size(); ++id) {
    EXPECT_STREQ(copy.id_to_unichar(id), src.id_to_unichar(id));
    EXPECT_EQ(copy.unichar_to_id(src.id_to_unichar(id)), id);
    const Props got = PropsOf(copy, id);
    if (id == UNICHARSET::UNICHAR_JOINED) {
      continue; // Checked below.
    }
    EXPECT_EQ(got.isalpha, src.get_isalpha(id));
    EXPECT_EQ(got.isupper, src.get_isupper(id));
    EXPECT_EQ(got.normed, src.get_normed_unichar(id));
    // Ids stored inside properties name the same texts.
    EXPECT_STREQ(copy.id_to_unichar(got.other_case), src.id_to_unichar(src.get_other_case(id)));
    EXPECT_STREQ(copy.id_to_unichar(got.mirror), src.id_to_unichar(src.get_mirror(id)));
    // Script ids are numbers local to a set, so the names behind them are compared.
    EXPECT_STREQ(copy.get_script_from_script_id(got.script_id),
                 src.get_script_from_script_id(src.get_script(id)));
  }
  EXPECT_FALSE(copy.contains_unichar("junk"));
  // Fragments are parsed again from the texts.
  ASSERT_NE(copy.get_fragment(2), nullptr);
  // Each set has its own fragment object. Were the pointer shared, clearing one set could leave
  // the other with a dead one.
  EXPECT_NE(copy.get_fragment(2), src.get_fragment(2));
  EXPECT_STREQ(copy.get_fragment(2)->get_unichar(), "Broken");
  // Set-wide fields wait for post_load_setup.
  EXPECT_EQ(copy.latin_sid(), 0);
  copy.post_load_setup();
  EXPECT_STREQ(copy.get_script_from_script_id(copy.latin_sid()), "Latin");
  EXPECT_TRUE(copy.script_has_upper_lower());
}

TEST(UnicharsetMergeTest, CopiedEntryThatTheSourceSplitsGetsCombinedProperties) {
  // The source also holds the letters of "Joined", so its properties of that
  // text are the combination of the letters'.
  UNICHARSET src;
  for (const char *letter : {"J", "o", "i", "n", "e", "d"}) {
    src.unichar_insert(letter);
  }
  for (UNICHAR_ID id = 3; id < src.size(); ++id) {
    src.set_isalpha(id, true);
    src.set_advance_stats(id, 10.0f, 1.0f);
  }
  UNICHARSET copy;
  copy.CopyFrom(src);
  // Shortest entries first: the source spells Joined with its six letters.
  Props expected;
  ASSERT_TRUE(src.GetStrProperties("Joined", &expected));
  // Six letters with an advance of 10 each give 60.
  EXPECT_EQ(expected.advance, 60.0f);
  const Props got = PropsOf(copy, UNICHARSET::UNICHAR_JOINED);
  ExpectSameProperties(got, expected);
  EXPECT_TRUE(got.isalpha);
  // In a new set the entry Joined is marked as an ngram. Here its flags come from the letters,
  // none of which is one, so the mark is gone in the copy.
  EXPECT_FALSE(got.isngram);
}

TEST(UnicharsetMergeTest, CopyFromSelfIsHarmless) {
  UNICHARSET set = SourceSet();
  // CopyFrom throws away the old entries of its destination, so with source and destination being
  // the same set it must not empty the set before reading it.
  set.CopyFrom(set);
  EXPECT_EQ(set.size(), SourceSet().size());
  EXPECT_STREQ(set.id_to_unichar(5), "A");
}

TEST(UnicharsetMergeTest, AppendOntoItselfChangesNothing) {
  UNICHARSET set = SourceSet();
  const UNICHARSET before = SourceSet();
  // Every text is already there and the union of a range with itself is that range, so neither
  // entries nor metrics may change.
  set.AppendOtherUnicharset(set);
  ASSERT_EQ(set.size(), before.size());
  for (UNICHAR_ID id = 0; id < set.size(); ++id) {
    ExpectSameProperties(PropsOf(set, id), PropsOf(before, id));
  }
}

TEST(UnicharsetMergeTest, AppendAddsMissingEntriesAfterOwnOnes) {
  UNICHARSET dest;
  dest.unichar_insert("b");
  dest.unichar_insert("z");
  dest.set_script(3, "Cyrillic");
  // b is id 3 here and id 4 in the source, so entries have to be matched by text. Joining 70 to 71
  // with 62 to 66 gives 62 to 71, and 150 to 151 with 180 to 190 gives 150 to 190.
  dest.set_top_bottom(3, 70, 71, 150, 151);
  const UNICHARSET src = SourceSet();
  dest.AppendOtherUnicharset(src);
  // b and the special entries were there; a, A, ( and ) are new.
  ASSERT_EQ(dest.size(), 9);
  EXPECT_STREQ(dest.id_to_unichar(5), "a");
  EXPECT_STREQ(dest.id_to_unichar(6), "A");
  // Old entries keep their properties apart from the widened ranges.
  EXPECT_STREQ(dest.get_script_from_script_id(dest.get_script(3)), "Cyrillic");
  int min_bottom, max_bottom, min_top, max_top;
  dest.get_top_bottom(3, &min_bottom, &max_bottom, &min_top, &max_top);
  EXPECT_EQ(min_bottom, 62);
  EXPECT_EQ(max_bottom, 71);
  EXPECT_EQ(min_top, 150);
  EXPECT_EQ(max_top, 190);
  // New ones take the source's, translated into this set's ids and scripts.
  const UNICHAR_ID a = dest.unichar_to_id("a");
  const UNICHAR_ID upper_a = dest.unichar_to_id("A");
  EXPECT_TRUE(dest.get_islower(a));
  // In the source the other case of a is 5. In this set 5 is a itself and A is 6, so a number
  // copied untranslated would name the wrong entry.
  EXPECT_EQ(dest.get_other_case(a), upper_a);
  EXPECT_EQ(dest.get_other_case(upper_a), a);
  EXPECT_STREQ(dest.get_script_from_script_id(dest.get_script(a)), "Latin");
  EXPECT_EQ(dest.get_mirror(dest.unichar_to_id("(")), dest.unichar_to_id(")"));
  dest.get_top_bottom(a, &min_bottom, &max_bottom, &min_top, &max_top);
  EXPECT_EQ(min_bottom, 60);
  EXPECT_EQ(max_top, 130);
  EXPECT_EQ(dest.normed_ids(a), (std::vector<UNICHAR_ID>{a}));
}

TEST(UnicharsetMergeTest, ExpandRangesFromOther) {
  UNICHARSET dest;
  dest.unichar_insert("a");
  dest.unichar_insert("q");
  // Without this the fresh entries would keep their open ranges of 0 to 255, and widening them
  // could not show anything.
  dest.set_ranges_empty();
  dest.ExpandRangesFromOther(SourceSet());
  int min_bottom, max_bottom, min_top, max_top;
  dest.get_top_bottom(3, &min_bottom, &max_bottom, &min_top, &max_top);
  EXPECT_EQ(min_bottom, 60);
  EXPECT_EQ(max_bottom, 64);
  EXPECT_EQ(min_top, 120);
  EXPECT_EQ(max_top, 130);
  dest.get_top_bottom(4, &min_bottom, &max_bottom, &min_top, &max_top);
  EXPECT_EQ(min_bottom, 255); // q is not in the source: still empty.
  EXPECT_EQ(max_bottom, 0);
}

TEST(UnicharsetMergeTest, StoredIdsNamingNoSourceEntryMapToTheEntry) {
  UNICHARSET src;
  src.unichar_insert("a");
  // No entry has id 77, and asking a set for the text of an id beyond its end asserts. The copy
  // must therefore check the stored id before translating it, and it falls back to the entry's own
  // id.
  src.set_other_case(3, 77);
  src.set_mirror(3, INVALID_UNICHAR_ID);
  UNICHARSET copy;
  copy.CopyFrom(src);
  EXPECT_EQ(copy.get_other_case(3), 3);
  EXPECT_EQ(copy.get_mirror(3), 3);
}

// A loaded set with the placeholder of an over-long text copies to a set
// that is the same entry by entry and finds what the source finds: the
// placeholder's cut text is no entry of the copy, and a later entry that
// has that text stays findable in both.
TEST(UnicharsetMergeTest, CopyOfALoadedSetWithAnOverlongTextIsTheSame) {
  // An entry holds at most 30 bytes, so q31 is one byte too long and q30 is exactly what remains
  // of it after the cut.
  const std::string q31(31, 'q');
  const std::string q30(30, 'q');
  // A text begins with the number of entries, followed by one line each: the text, the property
  // bits, the script and the id of the other case. In the first case ids 1 and 2 name each other
  // as other case, so one translation leads to the placeholder, which cannot be found by its text.
  struct Case {
    const char *name;
    std::string text;
  } cases[] = {
      {"placeholder", "3\nNULL 0 NULL 0\n" + q31 + " 1 Latin 2\nb 3 Latin 1\n"},
      {"cut text is a later entry",
       "3\nNULL 0 NULL 0\n" + q31 + " 1 Latin 0\n" + q30 + " 3 Greek 1\n"},
      {"placeholder first", "2\n" + q31 + " 1 Latin 0\nb 3 Greek 1\n"},
      {"two placeholders", "3\nNULL 0 NULL 0\n" + q31 + " 1 Latin 0\n" + q31 + "r 1 Latin 0\n"},
  };
  for (const Case &c : cases) {
    UNICHARSET loaded;
    TFile fp;
    fp.Open(c.text.data(), c.text.size());
    // Over-long texts are reported on stderr, so the output is collected and shown only when the
    // descriptions differ.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loaded.load_from_file(&fp, false)) << c.name;
    UNICHARSET copy;
    copy.CopyFrom(loaded);
    // CopyFrom leaves the set-wide fields unset, so they are computed before the two descriptions
    // are compared.
    copy.post_load_setup();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(DescribeUnicharset(copy), DescribeUnicharset(loaded)) << c.name << log;
    // Looks up the over-long text, its cut form, an ordinary entry and the space. Some cases lack
    // some of these, and then both sets must agree on the invalid id.
    for (const std::string &text : {q31, q30, std::string("b"), std::string(" ")}) {
      EXPECT_EQ(copy.unichar_to_id(text.c_str()), loaded.unichar_to_id(text.c_str()))
          << c.name << " " << text;
    }
    std::string copied_text, loaded_text;
    // The saved forms are compared too, so the copy must also write the placeholder just as the
    // loaded set does.
    ASSERT_TRUE(copy.save_to_string(copied_text));
    ASSERT_TRUE(loaded.save_to_string(loaded_text));
    EXPECT_EQ(copied_text, loaded_text) << c.name;
  }
}

} // namespace
} // namespace zorvangel
