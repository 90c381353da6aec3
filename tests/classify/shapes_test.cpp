// Shapes: building, comparing, sorting and their stored record.
#include "shapes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shape_fixtures.h"

namespace zorvangel {
namespace {

// Tests Shape by itself, along with the small types for entries and answers. MakeShape goes
// through AddToShape, while Record and ReadShape give states that AddToShape cannot make, such as
// an entry without fonts or one id in two entries. PairsOf shows entries in stored order but not
// the sorted flag or the destination index, which are therefore checked separately. The flag tells
// whether sorting has been done, not whether the ids happen to be in order.
Shape MakeShape(const Pairs &pairs) {
  Shape shape;
  for (const auto &[id, fonts] : pairs) {
    for (int font : fonts) {
      shape.AddToShape(id, font);
    }
  }
  return shape;
}

// A stored shape record made by hand, for what the writer never produces.
std::string Record(uint8_t sorted, const Pairs &entries) {
  std::string out(1, static_cast<char>(sorted));
  auto word = [&out](uint32_t v) { out.append(reinterpret_cast<const char *>(&v), 4); };
  // For {5, {2, 3}} the sorted byte is at 0, the entry count at 1, the id at 5, the font count at
  // 9 and the fonts at 13 and 17, 21 bytes in all. The damaged records below are made at offsets 1
  // and 9.
  word(static_cast<uint32_t>(entries.size()));
  for (const auto &[id, fonts] : entries) {
    word(static_cast<uint32_t>(id));
    word(static_cast<uint32_t>(fonts.size()));
    for (int f : fonts) {
      word(static_cast<uint32_t>(f));
    }
  }
  return out;
}

// The bytes must already be in the order that swap announces; nothing is reversed here.
bool ReadShape(const std::string &bytes, Shape *shape, bool swap = false) {
  TFile file;
  OpenBytes(bytes, swap, &file);
  return shape->DeSerialize(&file);
}

TEST(ShapeTest, AddToShapeKeepsEachPairOnce) {
  Shape shape;
  EXPECT_FALSE(shape.unichars_sorted());
  EXPECT_EQ(shape.destination_index(), -1);
  shape.AddToShape(5, 2);
  shape.AddToShape(5, 2);
  EXPECT_EQ(PairsOf(shape), (Pairs{{5, {2}}}));
  // A single entry counts as sorted, while a shape with no entries does not.
  EXPECT_TRUE(shape.unichars_sorted());
  shape.AddToShape(5, 3);
  EXPECT_EQ(PairsOf(shape), (Pairs{{5, {2, 3}}}));
  shape.AddToShape(4, 2);
  EXPECT_EQ(PairsOf(shape), (Pairs{{5, {2, 3}}, {4, {2}}}));
  EXPECT_FALSE(shape.unichars_sorted());
  shape.SortUnichars();
  EXPECT_EQ(PairsOf(shape), (Pairs{{4, {2}}, {5, {2, 3}}}));
  EXPECT_TRUE(shape.unichars_sorted());
  // A new font for an existing id leaves the flag alone.
  shape.AddToShape(5, 9);
  EXPECT_TRUE(shape.unichars_sorted());
}

TEST(ShapeTest, AddShapeAddsEveryPairButNoFontlessEntry) {
  Shape read;
  ASSERT_TRUE(ReadShape(Record(1, {{7, {1}}, {8, {}}, {3, {4, 1}}}), &read));
  Shape shape = MakeShape({{3, {1}}});
  shape.AddShape(read);
  // Id 3 gains only font 4, as it already has font 1. Id 7 is appended, and id 8 has no font and
  // so no pair to add.
  EXPECT_EQ(PairsOf(shape), (Pairs{{3, {1, 4}}, {7, {1}}}));
  EXPECT_FALSE(shape.unichars_sorted());
  // Adding nothing still resets the flag from the count.
  Shape one = MakeShape({{9, {0}}});
  one.SortUnichars();
  one.AddShape(Shape());
  EXPECT_TRUE(one.unichars_sorted());
  shape.SortUnichars();
  shape.AddShape(Shape());
  // The shape was just sorted, but with two entries the flag becomes false even though no pair was
  // added.
  EXPECT_FALSE(shape.unichars_sorted());
}

TEST(ShapeTest, SortKeepsEachEntrysFonts) {
  Shape shape = MakeShape({{7, {1, 2}}, {3, {5}}, {5, {0, 8, 6}}});
  shape.SortUnichars();
  // Fonts move along with their id and keep their own order, as 0, 8, 6 shows.
  EXPECT_EQ(PairsOf(shape), (Pairs{{3, {5}}, {5, {0, 8, 6}}, {7, {1, 2}}}));
}

TEST(ShapeTest, EqualityAndSubsetsCompareThePairSets) {
  Shape a = MakeShape({{1, {0}}, {2, {1}}});
  Shape b = MakeShape({{2, {1}}, {1, {0}}});
  // Gives the two shapes different destinations, which equality must ignore, as it must the order
  // of entries.
  b.set_destination_index(4);
  EXPECT_TRUE(a == b);
  Shape c = MakeShape({{1, {0}}, {2, {1, 3}}});
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(a.IsSubsetOf(c));
  EXPECT_FALSE(c.IsSubsetOf(a));
  Shape fontless;
  ASSERT_TRUE(ReadShape(Record(0, {{6, {}}}), &fontless));
  // Only (id, font) pairs are compared, and an entry without fonts has none, so it equals the
  // empty shape.
  EXPECT_TRUE(fontless == Shape());
  EXPECT_TRUE(fontless.IsSubsetOf(a));
  EXPECT_TRUE(Shape().IsSubsetOf(a));
  EXPECT_FALSE(a.IsSubsetOf(fontless));
}

TEST(ShapeTest, IsEqualUnicharsSortsOnlyWhenTheCountsAgree) {
  Shape two = MakeShape({{3, {0}}, {1, {0}}});
  Shape three = MakeShape({{9, {0}}, {1, {0}}, {3, {0}}});
  // With 2 entries against 3 the answer is known at once, and neither shape is reordered.
  EXPECT_FALSE(two.IsEqualUnichars(&three));
  EXPECT_FALSE(two.unichars_sorted());
  EXPECT_FALSE(three.unichars_sorted());
  Shape other = MakeShape({{1, {5}}, {3, {6}}});
  // Ids 1 and 3 went in ascending order and still the flag is false, since adding a second entry
  // clears it without comparing.
  EXPECT_FALSE(other.unichars_sorted());
  // The comparison sorts both shapes, the argument included, so a caller cannot rely on their
  // entry order afterwards.
  EXPECT_TRUE(two.IsEqualUnichars(&other));
  EXPECT_TRUE(two.unichars_sorted());
  EXPECT_TRUE(other.unichars_sorted());
  Shape different = MakeShape({{1, {5}}, {4, {6}}});
  EXPECT_FALSE(two.IsEqualUnichars(&different));
}

TEST(ShapeTest, ContainmentLooksAtTheFirstEntryOfAnId) {
  Shape shape;
  ASSERT_TRUE(ReadShape(Record(0, {{9, {1}}, {9, {2}}}), &shape));
  EXPECT_TRUE(shape.ContainsUnicharAndFont(9, 1));
  // The search stops at the first entry for 9, which has font 1 only. ContainsFont goes through
  // all entries and so finds font 2.
  EXPECT_FALSE(shape.ContainsUnicharAndFont(9, 2));
  EXPECT_TRUE(shape.ContainsFont(2));
  EXPECT_TRUE(shape.ContainsUnichar(9));
  EXPECT_FALSE(shape.ContainsUnichar(1));
  EXPECT_FALSE(shape.ContainsFont(3));
}

TEST(ShapeTest, FontProperties) {
  FontInfoTable fonts;
  // Fonts 0 and 1 get the same properties and font 2 gets different ones.
  for (uint32_t properties : {1u, 1u, 2u}) {
    FontInfo info;
    info.properties = properties;
    fonts.push_back(info);
  }
  Shape same = MakeShape({{4, {0}}, {5, {1}}});
  Shape mixed = MakeShape({{4, {1}}, {5, {0, 2}}});
  EXPECT_FALSE(same.ContainsMultipleFontProperties(fonts));
  // The difference lies between fonts 1 and 0 on one side and font 2 on the other.
  EXPECT_TRUE(mixed.ContainsMultipleFontProperties(fonts));
  EXPECT_FALSE(Shape().ContainsMultipleFontProperties(fonts));
  EXPECT_TRUE(mixed.ContainsFontProperties(fonts, 2));
  EXPECT_FALSE(same.ContainsFontProperties(fonts, 2));
  EXPECT_TRUE(same.ContainsFontProperties(fonts, 1));
  // A font id the table lacks (only a damaged file names one) is passed over.
  Shape stray = MakeShape({{4, {7}}, {5, {0}}});
  EXPECT_FALSE(stray.ContainsMultipleFontProperties(fonts));
  // Font 7 is past the table's three fonts. Asking for 0 makes sure that a missing font is not
  // taken for one whose properties are 0.
  EXPECT_FALSE(stray.ContainsFontProperties(fonts, 0));
}

TEST(ShapeTest, RecordRoundTripsNativeAndSwapped) {
  // 70000 needs more than two bytes and -3 has its high bits set, so a mistake in width, sign or
  // byte order changes a value.
  Shape shape = MakeShape({{5, {2, 3}}, {4, {70000}}, {-3, {0}}});
  std::string bytes = WrittenBytes([&shape](FILE *fp) { return shape.Serialize(fp); });
  EXPECT_EQ(bytes, Record(0, {{5, {2, 3}}, {4, {70000}}, {-3, {0}}}));
  for (bool swap : {false, true}) {
    std::string stored = bytes;
    if (swap) {
      size_t at = 0;
      SwapShapeRecord(&stored, &at);
      // Ending exactly at the last byte shows that the swap walked the whole record.
      ASSERT_EQ(at, stored.size());
      ASSERT_NE(stored, bytes);
    }
    Shape back;
    ASSERT_TRUE(ReadShape(stored, &back, swap)) << swap;
    EXPECT_EQ(PairsOf(back), PairsOf(shape)) << swap;
    EXPECT_FALSE(back.unichars_sorted());
    EXPECT_EQ(back.destination_index(), -1);
  }
}

TEST(ShapeTest, SortedByteOfAnyNonZeroValueIsTrueAndWrittenAsOne) {
  Shape shape;
  ASSERT_TRUE(ReadShape(Record(2, {{1, {0}}}), &shape));
  EXPECT_TRUE(shape.unichars_sorted());
  EXPECT_EQ(WrittenBytes([&shape](FILE *fp) { return shape.Serialize(fp); }),
            Record(1, {{1, {0}}}));
}

TEST(ShapeTest, DamagedRecordsFailTheRead) {
  std::string good = Record(0, {{5, {2, 3}}});
  // Every truncation fails.
  for (size_t len = 0; len < good.size(); ++len) {
    Shape shape;
    EXPECT_FALSE(ReadShape(good.substr(0, len), &shape)) << len;
  }
  struct Case {
    const char *what;
    std::string bytes;
    bool ok;
  };
  auto with_word = [](std::string bytes, size_t at, uint32_t v) {
    memcpy(&bytes[at], &v, 4);
    return bytes;
  };
  // The good record has two fonts, so a font count of 3 asks for just one word more than is there.
  const Case cases[] = {
      {"no entries", Record(0, {}), true},
      {"an entry without fonts", Record(0, {{5, {}}}), true},
      {"entry count above the limit", with_word(Record(0, {}), 1, 50000001u), false},
      // Below the limit but far beyond the bytes there: no vector is sized.
      {"entry count beyond the data", with_word(good, 1, 40000000u), false},
      {"font count above the limit", with_word(good, 9, 50000001u), false},
      {"font count beyond the data", with_word(good, 9, 3u), false},
      {"font count of all ones", with_word(good, 9, 0xffffffffu), false},
  };
  for (const Case &c : cases) {
    Shape shape;
    EXPECT_EQ(ReadShape(c.bytes, &shape), c.ok) << c.what;
  }
  Shape shape;
  ASSERT_TRUE(ReadShape(Record(0, {{5, {}}}), &shape));
  // The entry is kept although it has no fonts, which a comparison with == would not show.
  EXPECT_EQ(PairsOf(shape), (Pairs{{5, {}}}));
}

TEST(UnicharAndFontsTest, Comparators) {
  UnicharAndFonts a(3, 1);
  UnicharAndFonts b(7, 0);
  EXPECT_LT(UnicharAndFonts::SortByUnicharId(&a, &b), 0);
  // The result is the difference of the ids, 7 - 3, and not just a sign.
  EXPECT_EQ(UnicharAndFonts::SortByUnicharId(&b, &a), 4);
  EXPECT_EQ(UnicharAndFonts::SortByUnicharId(&a, &a), 0);
  EXPECT_TRUE(UnicharAndFonts::StdSortByUnicharId(a, b));
  EXPECT_FALSE(UnicharAndFonts::StdSortByUnicharId(b, a));
  // An element must not sort before its equal, as std::sort requires a strict ordering.
  EXPECT_FALSE(UnicharAndFonts::StdSortByUnicharId(a, a));
  UnicharAndFonts empty;
  EXPECT_EQ(empty.unichar_id, 0);
  EXPECT_TRUE(empty.font_ids.empty());
}

TEST(UnicharRatingTest, FirstResultWithUnichar) {
  EXPECT_EQ(UnicharRating::FirstResultWithUnichar({}, 3), -1);
  std::vector<UnicharRating> results = {{4, 0.5f}, {3, 0.25f}, {3, 0.75f}};
  // The first match in list order wins, at position 1, although the later one has a higher rating.
  EXPECT_EQ(UnicharRating::FirstResultWithUnichar(results, 3), 1);
  EXPECT_EQ(UnicharRating::FirstResultWithUnichar(results, 9), -1);
  const UnicharRating &r = results[0];
  EXPECT_FALSE(r.adapted);
  EXPECT_EQ(r.config, 0);
  EXPECT_EQ(r.feature_misses, 0);
  EXPECT_TRUE(r.fonts.empty());
}

} // namespace
} // namespace zorvangel
