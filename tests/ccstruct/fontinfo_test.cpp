/*
 * Pins down the byte layout of stored font records and the rules of the table that holds the
 * fonts. Fonts are built by hand, a writer's output is caught in memory and compared with literal
 * bytes, and a TFile over the same bytes feeds the matching reader. Names and spacing entries are
 * raw heap memory: a test either frees its font with FontInfoDeleteCallback or hands it to a
 * table, not both. Damaged records must make the readers return false.
 */
#include "fontinfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "serialis.h"

namespace zorvangel {
namespace {

// What the writer puts on a stream, as bytes.
std::string Written(const std::function<bool(FILE *)> &writer) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  EXPECT_TRUE(writer(out));
  // The buffer pointer and size are only dependable after a flush or close, so the stream is
  // closed before they are read. The memory belongs to the caller and is released with free.
  fclose(out);
  std::string bytes(buffer, size);
  free(buffer);
  return bytes;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) {
    bytes += static_cast<char>(v);
  }
  return bytes;
}

char *NewName(const char *text) {
  char *name = new char[strlen(text) + 1];
  strcpy(name, text);
  return name;
}

FontInfo Font(const char *name, uint32_t properties) {
  FontInfo font;
  font.name = NewName(name);
  font.properties = properties;
  return font;
}

TEST(FontInfoTest, NameRecordRoundTrip) {
  FontInfo font = Font("Serif", 3);
  std::string bytes = Written([&font](FILE *f) { return write_info(f, font); });
  // A record is the name length in four bytes, low byte first, the letters without a terminator,
  // and the properties in four bytes. The reader has to add the terminator itself.
  EXPECT_EQ(Bytes({5, 0, 0, 0}) + "Serif" + Bytes({3, 0, 0, 0}), bytes);
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  FontInfo read;
  ASSERT_TRUE(read_info(&fp, &read));
  EXPECT_STREQ("Serif", read.name);
  EXPECT_EQ(3u, read.properties);
  EXPECT_TRUE(read.is_italic());
  EXPECT_TRUE(read.is_bold());
  EXPECT_FALSE(read.is_serif());
  FontInfoDeleteCallback(font);
  FontInfoDeleteCallback(read);
}

TEST(FontInfoTest, SpacingRecords) {
  FontInfo none = Font("A", 0);
  std::string empty = Written([&none](FILE *f) { return write_spacing_info(f, none); });
  EXPECT_EQ(Bytes({0, 0, 0, 0}), empty);
  TFile fp;
  fp.Open(empty.data(), empty.size());
  // A count of 0 stands for a font without spacing, and reading it leaves spacing_vec null instead
  // of making an empty vector.
  ASSERT_TRUE(read_spacing_info(&fp, &none));
  EXPECT_EQ(nullptr, none.spacing_vec);
  FontInfoDeleteCallback(none);

  FontInfo font = Font("B", 0);
  font.reserve_spacing(3);
  auto *plain = new SpacingEntry;
  plain->gap_before = 1;
  plain->gap_after = 2;
  font.set_spacing(1, plain);
  auto *kerned = new SpacingEntry;
  kerned->gap_before = 4;
  kerned->gap_after = 5;
  kerned->kerned_ids = {7, 9};
  kerned->kerned_gaps = {-3, 1};
  font.set_spacing(2, kerned);
  std::string bytes = Written([&font](FILE *f) { return write_spacing_info(f, font); });
  // After the count come, for each entry, gap_before and gap_after in two bytes each and a kerning
  // count in four. Entry 0 was never set and has -1 in all three fields. Entry 2 goes on with its
  // ids and its gaps, and each vector repeats its own count, so the 2 appears three times; the gap
  // -3 is fd ff.
  EXPECT_EQ(Bytes({3, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, // missing
                   1, 0, 2, 0, 0,    0,    0,    0,                            // no kerning
                   4, 0, 5, 0, 2,    0,    0,    0,    2,    0,    0,    0,    7, 0,
                   0, 0, 9, 0, 0,    0,    2,    0,    0,    0,    0xfd, 0xff, 1, 0}),
            bytes);
  TFile in;
  in.Open(bytes.data(), bytes.size());
  FontInfo read = Font("B", 0);
  ASSERT_TRUE(read_spacing_info(&in, &read));
  // An unset entry, an index just past the end and a negative index all give null, so callers need
  // no range check of their own.
  EXPECT_EQ(nullptr, read.spacing_for(0));
  EXPECT_EQ(nullptr, read.spacing_for(3));
  EXPECT_EQ(nullptr, read.spacing_for(-1));
  int spacing = 0;
  // Entry 2 has kerning for 7 and 9 but not for 1, so the plain sum applies: its gap_after of 5
  // plus the gap_before of 1.
  EXPECT_TRUE(read.spacing_between(2, 1, &spacing));
  EXPECT_EQ(5 + 1, spacing);
  ASSERT_NE(nullptr, read.spacing_for(2));
  EXPECT_EQ((std::vector<int32_t>{7, 9}), read.spacing_for(2)->kerned_ids);
  EXPECT_FALSE(read.spacing_between(0, 1, &spacing));
  FontInfoDeleteCallback(font);
  FontInfoDeleteCallback(read);
}

TEST(FontInfoTest, KernedSpacing) {
  FontInfo font = Font("K", 0);
  font.reserve_spacing(12);
  auto *a = new SpacingEntry;
  a->gap_after = 4;
  a->kerned_ids = {11};
  a->kerned_gaps = {-3};
  font.set_spacing(10, a);
  auto *b = new SpacingEntry;
  b->gap_before = 2;
  font.set_spacing(11, b);
  int spacing = 0;
  // The kerned gap replaces the plain sum of 4 + 2 rather than being added to it. Kerning belongs
  // to the ordered pair: from 11 to 10 there is none, and the two unset gaps add up to 0.
  EXPECT_TRUE(font.spacing_between(10, 11, &spacing));
  EXPECT_EQ(-3, spacing);
  EXPECT_TRUE(font.spacing_between(11, 10, &spacing));
  EXPECT_EQ(0, spacing);
  FontInfoDeleteCallback(font);
}

TEST(FontInfoTest, DamagedRecordsFail) {
  // The spacing flag chooses the reader. Lengths and counts come straight from the data, so they
  // have to be checked against what is left: 0, 0, 0, 1 claims 16777216 entries with four bytes
  // remaining, and four bytes of ff read as -1. The cut entry has one whole entry of eight bytes
  // and two bytes of the next.
  struct Case {
    const char *what;
    std::string bytes;
    bool spacing;
  } cases[] = {
      {"name longer than the data", Bytes({50, 0, 0, 0}) + "abc", false},
      {"huge name length", Bytes({0xff, 0xff, 0xff, 0x7f}), false},
      {"cut before the properties", Bytes({1, 0, 0, 0}) + "a", false},
      {"negative spacing count", Bytes({0xff, 0xff, 0xff, 0xff}), true},
      {"spacing count beyond the data", Bytes({0, 0, 0, 1, 1, 0, 2, 0}), true},
      {"huge kerned vector", Bytes({1, 0, 0, 0, 1, 0, 2, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f}),
       true},
      {"cut entry", Bytes({2, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 1, 0}), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TFile fp;
    fp.Open(c.bytes.data(), c.bytes.size());
    FontInfo font;
    testing::internal::CaptureStderr();
    bool ok = c.spacing ? read_spacing_info(&fp, &font) : read_info(&fp, &font);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    // The callback also runs on a font whose read failed, so a reader that gives up must leave
    // only pointers that are null or can be freed.
    FontInfoDeleteCallback(font);
  }
}

TEST(FontInfoTest, WriteSet) {
  EXPECT_EQ(Bytes({0, 0, 0, 0}), Written([](FILE *f) { return write_set(f, {}); }));
  // A count of 2, then each value in four bytes, low byte first: 257 is 256 + 1, hence 1, 1, 0, 0.
  EXPECT_EQ(Bytes({2, 0, 0, 0, 5, 0, 0, 0, 1, 1, 0, 0}), Written([](FILE *f) {
              return write_set(f, {5, 257});
            }));
}

TEST(FontInfoTableTest, PropertySets) {
  FontInfoTable table;
  table.push_back(Font("a", 1));
  table.push_back(Font("b", 1));
  table.push_back(Font("c", 3));
  // The first number of each pair is an index into the table. Fonts 0 and 1 share properties 1 and
  // font 2 has 3, so only a set that mixes font 2 with another holds several properties; one font
  // or an empty set does not.
  EXPECT_TRUE(table.SetContainsMultipleFontProperties({{0, 1}, {1, 1}, {2, 1}}));
  EXPECT_FALSE(table.SetContainsMultipleFontProperties({{0, 1}, {1, 1}}));
  EXPECT_FALSE(table.SetContainsMultipleFontProperties({{2, 1}}));
  EXPECT_FALSE(table.SetContainsMultipleFontProperties({}));
  // Font 0 is not in the set itself; font 1 matches because its properties are equal.
  EXPECT_TRUE(table.SetContainsFontProperties(0, {{2, 1}, {1, 1}}));
  EXPECT_FALSE(table.SetContainsFontProperties(2, {{0, 1}, {1, 1}}));
  EXPECT_FALSE(table.SetContainsFontProperties(0, {}));
}

TEST(FontInfoTableTest, RoundTripAndMoves) {
  FontInfoTable table;
  table.push_back(Font("A", 1));
  FontInfo with_spacing = Font("B", 2);
  with_spacing.reserve_spacing(1);
  with_spacing.set_spacing(0, new SpacingEntry);
  table.push_back(with_spacing);
  std::string bytes = Written([&table](FILE *f) { return table.Serialize(f); });
  FontInfoTable read;
  read.push_back(Font("old", 0)); // freed, not leaked, by the read
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  ASSERT_TRUE(read.DeSerialize(&fp));
  ASSERT_EQ(2, read.size());
  EXPECT_STREQ("B", read[1].name);
  ASSERT_NE(nullptr, read[1].spacing_for(0));

  // Spacing moves into the font of the same name; a font without spacing
  // stays where it is.
  FontInfoTable here;
  here.push_back(Font("B", 2));
  FontInfoTable other;
  FontInfo b = Font("B", 2);
  // Reserving is enough to make spacing_vec non-null, so this counts as a font with spacing
  // although neither entry is set.
  b.reserve_spacing(2);
  other.push_back(b);
  other.push_back(Font("C", 0));
  here.MoveSpacingInfoFrom(&other);
  ASSERT_EQ(1, here.size());
  EXPECT_NE(nullptr, here[0].spacing_vec);
  EXPECT_EQ(nullptr, other[0].spacing_vec);
  EXPECT_STREQ("C", other[1].name);

  UnicityTable<FontInfo> target;
  target.set_clear_callback(FontInfoDeleteCallback);
  target.push_back(Font("gone", 0)); // freed when MoveTo clears the target
  read.push_back(Font("A", 9));      // a second "A": not added, its data freed
  // The target now owns the moved names, so the source's pointers are cleared to keep them from
  // being freed twice. The first font of a name wins: "A" keeps properties 1, not 9.
  read.MoveTo(&target);
  ASSERT_EQ(2, target.size());
  EXPECT_STREQ("A", target[0].name);
  EXPECT_EQ(1u, target[0].properties);
  EXPECT_EQ(nullptr, read[0].name);
  // A font of a name the table holds is not added again.
  char b_name[] = "B";
  // This name is an array on the stack and must never reach the clear callback. The push is
  // refused as a duplicate and returns 1, the index of the "B" already there.
  FontInfo probe;
  probe.name = b_name;
  EXPECT_EQ(1, target.push_back(probe));
  EXPECT_EQ(2, target.size());
}

} // namespace
} // namespace zorvangel
