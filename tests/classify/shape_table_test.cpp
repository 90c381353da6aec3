// The shape table: reading and writing "shapetable", building, merging and
// compacting, and expanding shape answers into character answers.
#include "shape_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "shape_fixtures.h"

namespace zorvangel {
namespace {

// Drives ShapeTable through its public calls and compares the outcome with literal pair lists.
// Tables come either from Fill, which adds shapes pair by pair, or from bytes put together with
// Word for states that adding cannot reach, such as an empty slot or one id in two entries. Stored
// and Read carry a table through memory. Contents flattens the slots to (id, fonts) pairs in
// stored order, so it shows slot, entry and font order but neither the sorted flag nor the
// destination index; tests that depend on those ask for them separately.
std::vector<Pairs> Contents(const ShapeTable &table) {
  std::vector<Pairs> out;
  for (int s = 0; s < table.NumShapes(); ++s) {
    out.push_back(PairsOf(table.GetShape(s)));
  }
  return out;
}

// Appends one shape per element, each built pair by pair.
void Fill(ShapeTable *table, const std::vector<Pairs> &shapes) {
  // Only the inner loop adds anything, so an element listed without fonts would leave no entry in
  // the shape.
  for (const Pairs &pairs : shapes) {
    Shape shape;
    for (const auto &[id, fonts] : pairs) {
      for (int font : fonts) {
        shape.AddToShape(id, font);
      }
    }
    // AddShape returns the index of an equal shape if the table holds one, so getting the old
    // count back proves that a new slot was made. Without this check a repeated fixture shape
    // would silently shift the slot numbers the tests rely on. A failure leaves Fill only, not the
    // calling test.
    int before = table->NumShapes();
    ASSERT_EQ(table->AddShape(shape), before) << "fixture shapes must differ";
  }
}

// A failed write comes back as the text "write failed", so it shows up as a mismatch in the byte
// comparisons.
std::string Stored(const ShapeTable &table) {
  return WrittenBytes([&table](FILE *fp) { return table.Serialize(fp); });
}

// The swap argument only sets the reader's flag and leaves the bytes as they are, so the caller
// must pass bytes already in the matching order.
bool Read(const std::string &bytes, ShapeTable *table, bool swap = false) {
  TFile file;
  OpenBytes(bytes, swap, &file);
  return table->DeSerialize(&file);
}

// Copies the value as the machine holds it, so records joined from these words are in native order
// and are read with swap false. A negative int is converted first: -1 becomes 0xffffffff.
std::string Word(uint32_t v) {
  return std::string(reinterpret_cast<const char *>(&v), 4);
}

// A character set of the three special entries and the letters a to l:
// ids 3 to 14.
class ShapeTableTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char *letter : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}) {
      set_.unichar_insert(letter);
    }
    // The letters follow the three special entries in order of insertion, giving a_ = 3, b_ = 4
    // and c_ = 5. Tests also write some ids as plain numbers.
    a_ = set_.unichar_to_id("a");
    b_ = set_.unichar_to_id("b");
    c_ = set_.unichar_to_id("c");
  }

  UNICHARSET set_;
  int a_ = 0;
  int b_ = 0;
  int c_ = 0;
};

TEST_F(ShapeTableTest, RoundTripNativeAndSwapped) {
  ShapeTable table(set_);
  // The literal ids lie in the set too: 5 is c, 6 is d and 14 is l, the last one. Fonts {12, 0}
  // and ids 14, 3, 6 are out of order on purpose of the comparison below, which would notice a
  // reader or writer that sorts.
  Fill(&table, {{{a_, {0, 3}}, {b_, {1}}}, {{5, {2}}}, {{14, {12, 0}}, {a_, {4}}, {6, {7}}}});
  const std::string bytes = Stored(table);
  const std::string swapped = SwappedShapeTable(bytes);
  // If both forms were the same, the swapped pass below would prove nothing.
  ASSERT_NE(swapped, bytes);
  for (bool swap : {false, true}) {
    ShapeTable back(set_);
    ASSERT_TRUE(Read(swap ? swapped : bytes, &back, swap)) << swap;
    EXPECT_EQ(Contents(back), Contents(table)) << swap;
    // Shape equality ignores entry order and destination index, so it adds to the Contents check
    // rather than replacing it, and the index has to be checked by itself.
    for (int s = 0; s < table.NumShapes(); ++s) {
      EXPECT_TRUE(back.GetShape(s) == table.GetShape(s));
      EXPECT_EQ(back.GetShape(s).destination_index(), -1);
    }
    // The writer uses native order even for a table that was read from swapped bytes.
    EXPECT_EQ(Stored(back), bytes) << swap;
    // NumFonts is the largest font id plus one, here 12 + 1, and not the number of different
    // fonts.
    EXPECT_EQ(back.NumFonts(), 13);
  }
}

TEST_F(ShapeTableTest, EmptySlotsAndPresentBytes) {
  // Three slots: empty, present as 7, present as 1.
  std::string record = std::string(1, '\0') + Word(1) + Word(a_) + Word(1) + Word(4);
  // The layout is a 4-byte slot count, then one presence byte per slot, followed by a shape record
  // only if that byte is not zero. The 7 checks that a value other than 1 also means present.
  std::string bytes = Word(3) + std::string(1, '\0') + std::string(1, '\7') + record +
                      std::string(1, '\1') + record;
  ShapeTable table(set_);
  ASSERT_TRUE(Read(bytes, &table));
  EXPECT_EQ(table.NumShapes(), 3);
  // Font 4 is the largest, so the count is 5.
  EXPECT_EQ(table.NumFonts(), 5);
  EXPECT_EQ(table.MaxNumUnichars(), 1);
  EXPECT_EQ(table.DebugStr(0), "Shape0");
  // The empty slot keeps its number, so the first match is slot 1 and not slot 0.
  EXPECT_EQ(table.FindShape(a_, 4), 1);
  // Everything else passes over the empty slot: it reads as an empty shape.
  EXPECT_EQ(table.GetShape(0).size(), 0);
  EXPECT_EQ(table.MasterDestinationIndex(0), 0);
  // The map has one element per character id and holds that character's position in results, or -1
  // if it has none yet.
  std::vector<int> map(set_.size(), -1);
  std::vector<UnicharRating> results;
  table.AddShapeToResults(ShapeRating(0, 0.5f), &map, &results);
  EXPECT_TRUE(results.empty());
  // Merging with an empty slot leaves slot 1 without a destination, and adding a pair to an empty
  // slot does not bring a shape into being.
  table.MergeShapes(1, 0);
  table.AddToShape(0, a_, 1);
  EXPECT_EQ(table.GetShape(0).size(), 0);
  EXPECT_EQ(table.GetShape(1).destination_index(), -1);
  // The summary counts 2 shapes while NumShapes counts 3 slots.
  EXPECT_EQ(table.SummaryStr(),
            "Number of shapes = 2 max unichars = 1 number with multiple unichars = 0");
  // The writer keeps the empty slot and writes present shapes as 1.
  std::string rewritten = bytes;
  // Bytes 0 to 3 are the count and byte 4 marks the empty slot, so byte 5 is the presence byte
  // that was 7.
  rewritten[5] = '\1';
  EXPECT_EQ(Stored(table), rewritten);
  // A zero count is an empty table, also when read over a full one.
  ASSERT_TRUE(Read(Word(0), &table));
  EXPECT_EQ(table.NumShapes(), 0);
  // The count was 5 before this read, so 0 shows that the cached value went away with the shapes.
  EXPECT_EQ(table.NumFonts(), 0);
}

TEST_F(ShapeTableTest, ReadingReplacesWhatTheTableHeld) {
  ShapeTable table(set_);
  // Two shapes are replaced by one, so a leftover would show as an extra slot in Contents.
  Fill(&table, {{{a_, {0}}}, {{b_, {1}}}});
  ShapeTable other(set_);
  Fill(&other, {{{c_, {9}}}});
  ASSERT_TRUE(Read(Stored(other), &table));
  EXPECT_EQ(Contents(table), Contents(other));
  // Font 9 of the new shape gives 10.
  EXPECT_EQ(table.NumFonts(), 10);
}

TEST_F(ShapeTableTest, DamagedTablesFailTheRead) {
  ShapeTable good(set_);
  Fill(&good, {{{a_, {0, 3}}, {b_, {1}}}, {{c_, {2}}}});
  const std::string bytes = Stored(good);
  // Runs through every proper prefix, from no bytes at all to one byte short, and none may be
  // taken for a complete table.
  for (size_t len = 0; len < bytes.size(); ++len) {
    ShapeTable table(set_);
    EXPECT_FALSE(Read(bytes.substr(0, len), &table)) << len;
  }
  auto with_word = [](std::string b, size_t at, uint32_t v) {
    // Copying bytes works at an offset that is not aligned for a uint32_t. The string comes in by
    // value, so the caller's good copy stays intact.
    memcpy(&b[at], &v, 4);
    return b;
  };
  struct Case {
    const char *what;
    std::string bytes;
  };
  // In the last case nothing tells the reader to swap, so the shape count of 2 is read as
  // 0x02000000, which is 33554432.
  const Case cases[] = {
      {"shape count above the limit", with_word(Word(0), 0, 50000001u)},
      {"shape count beyond the data", with_word(bytes, 0, 1000000u)},
      {"entry count beyond the data", with_word(bytes, 5, 20000000u)},
      {"font count above the limit", with_word(bytes, 13, 50000001u)},
      {"swapped bytes read as native", SwappedShapeTable(bytes)},
  };
  for (const Case &c : cases) {
    ShapeTable table(set_);
    EXPECT_FALSE(Read(c.bytes, &table)) << c.what;
  }
}

TEST_F(ShapeTableTest, ReadRefusesCharacterIdsOutsideItsSet) {
  // The set holds ids 0 to 14, so its size, 15, is the first id that must be refused. The others
  // cover a negative id and one far above the range.
  for (int id : {set_.size(), -1, 1 << 30}) {
    std::string bytes = Word(1) + std::string(1, '\1') + std::string(1, '\0') + Word(1) + Word(id) +
                        Word(1) + Word(0);
    ShapeTable table(set_);
    // The message is checked as well as the result, so a read that fails for another reason does
    // not pass for the id check.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Read(bytes, &table)) << id;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("outside its character set"), std::string::npos) << err;
    // A table made without a set has nothing to check against.
    ShapeTable unbound;
    // The same bytes succeed here, which shows that the record is well formed and that the set
    // alone caused the refusal.
    EXPECT_TRUE(Read(bytes, &unbound)) << id;
  }
  // The last id of the set is fine.
  std::string bytes = Word(1) + std::string(1, '\1') + std::string(1, '\0') + Word(1) +
                      Word(set_.size() - 1) + Word(1) + Word(0);
  ShapeTable table(set_);
  // Id 14 passes and 15 fails above, which fixes the limit exactly.
  EXPECT_TRUE(Read(bytes, &table));
}

TEST_F(ShapeTableTest, FontCountIsCachedUntilWholeShapesArrive) {
  ShapeTable table(set_);
  EXPECT_EQ(table.NumFonts(), 0);
  EXPECT_EQ(table.AddShape(a_, 2), 0);
  EXPECT_EQ(table.NumFonts(), 3);
  Shape same;
  same.AddToShape(a_, 2);
  // The whole-shape overload finds the equal shape and returns its index instead of adding a
  // second slot.
  EXPECT_EQ(table.AddShape(same), 0);
  EXPECT_EQ(table.NumShapes(), 1);
  EXPECT_EQ(table.NumFonts(), 3);
  EXPECT_EQ(table.AddShape(b_, 9), 1);
  // Adding a single pair raises the cached count when its font is higher: 3 becomes 9 + 1.
  EXPECT_EQ(table.NumFonts(), 10);
  // Deleting keeps the cached count; a whole-shape addition drops it.
  table.DeleteShape(1);
  // Font 9 went with the deleted shape and only font 2 is left, yet the answer is still 10.
  EXPECT_EQ(table.NumFonts(), 10);
  // Slot 0 already holds this pair, so the content does not change; the call matters because it
  // makes the next NumFonts count afresh, giving 2 + 1.
  table.AddShapeToShape(0, same);
  EXPECT_EQ(table.NumFonts(), 3);
  table.AddToShape(0, c_, 4);
  EXPECT_EQ(table.NumFonts(), 5);
  EXPECT_EQ(Contents(table), (std::vector<Pairs>{{{a_, {2}}, {c_, {4}}}}));
}

TEST_F(ShapeTableTest, TheLargestFontIdDoesNotOverflowTheCount) {
  // Found by the hostile sweep: font id 2147483647 made the count overflow.
  std::string bytes = Word(1) + std::string(1, '\1') + std::string(1, '\0') + Word(1) + Word(a_) +
                      Word(2) + Word(3) + Word(0x7fffffffu);
  ShapeTable table(set_);
  ASSERT_TRUE(Read(bytes, &table));
  // The count is the largest id plus one, which an int cannot hold for 2147483647, so it stops at
  // INT32_MAX. For this id alone the count is therefore not above the id.
  EXPECT_EQ(table.NumFonts(), INT32_MAX);
  // The count is cached by now, so this takes the path that raises it pair by pair. The table
  // built below reaches the same limit through AddShape.
  table.AddToShape(0, b_, INT32_MAX);
  EXPECT_EQ(table.NumFonts(), INT32_MAX);
  ShapeTable built(set_);
  built.AddShape(a_, INT32_MAX);
  EXPECT_EQ(built.NumFonts(), INT32_MAX);
}

TEST_F(ShapeTableTest, DeleteAndSwapRenumber) {
  ShapeTable table(set_);
  Fill(&table, {{{a_, {0}}}, {{b_, {0}}}, {{c_, {0}}}});
  table.DeleteShape(0);
  // The later shapes move down by one, so shape numbers kept from before a deletion no longer fit.
  EXPECT_EQ(Contents(table), (std::vector<Pairs>{{{b_, {0}}}, {{c_, {0}}}}));
  table.SwapShapes(0, 1);
  EXPECT_EQ(Contents(table), (std::vector<Pairs>{{{c_, {0}}}, {{b_, {0}}}}));
  // The map is indexed by old id and gives the new one, so it needs an element for every id in
  // use. Adding 100 keeps new ids apart from old ones, and the results, 105 and 104, show that the
  // new ids need not be in the set.
  std::vector<int> map(set_.size());
  for (int i = 0; i < set_.size(); ++i) {
    map[i] = i + 100;
  }
  table.ReMapClassIds(map);
  EXPECT_EQ(Contents(table), (std::vector<Pairs>{{{c_ + 100, {0}}}, {{b_ + 100, {0}}}}));
}

TEST_F(ShapeTableTest, MastersAndMerging) {
  ShapeTable table(set_);
  Fill(&table, {{{a_, {0}}}, {{b_, {1}}}, {{c_, {2}}}});
  table.MergeShapes(1, 2); // 2 -> 1
  table.MergeShapes(0, 1); // 1 -> 0
  // Each link keeps the slot it was merged into, so slot 2 still points at 1 and the way to the
  // master is 2, 1, 0.
  EXPECT_EQ(table.GetShape(1).destination_index(), 0);
  EXPECT_EQ(table.GetShape(2).destination_index(), 1);
  EXPECT_EQ(table.MasterDestinationIndex(2), 0);
  // Slots 1 and 2 count as merged because both lead to the same master, 0.
  EXPECT_TRUE(table.AlreadyMerged(1, 2));
  // Only slots with destination -1 count as masters; merged slots stay in the table.
  EXPECT_EQ(table.NumMasterShapes(), 1);
  EXPECT_EQ(Contents(table)[0], (Pairs{{a_, {0}}, {b_, {1}}, {c_, {2}}}));
  // Counts asked of a merged slot are those of its master: slot 2 holds one character itself but
  // answers 3.
  EXPECT_EQ(table.MasterUnicharCount(2), 3);
  EXPECT_EQ(table.MasterFontCount(1), 3);
  EXPECT_TRUE(table.AnyMultipleUnichars());
  EXPECT_EQ(table.SummaryStr(),
            "Number of shapes = 1 max unichars = 3 number with multiple unichars = 1");
}

TEST_F(ShapeTableTest, MergingGoesThroughTheMasters) {
  ShapeTable table(set_);
  Fill(&table, {{{a_, {0}}}, {{b_, {1}}}, {{c_, {2}}}, {{a_, {3}}}, {{b_, {4}}}});
  table.MergeShapes(1, 4); // 4 -> 1
  // Slot 4 already leads to 1, so it is 1, the master, that gets the new destination 3. The link
  // from 4 to 1 stays as it was.
  table.MergeShapes(3, 4); // 1 -> 3
  EXPECT_EQ(table.GetShape(1).destination_index(), 3);
  EXPECT_EQ(table.GetShape(4).destination_index(), 1);
  // Slot 1 had gathered fonts 1 and 4 for b in the first merge and hands both on.
  EXPECT_EQ(Contents(table)[3], (Pairs{{a_, {3}}, {b_, {1, 4}}}));
  // Slot 2 has c and the master of 4 has a and b, which makes 3 different characters.
  EXPECT_EQ(table.MergedUnicharCount(2, 4), 3);
  EXPECT_EQ(table.NumShapes(), 5);
  // Merging a master with itself points it at itself: still its own master
  // but no longer counted as one.
  EXPECT_EQ(table.NumMasterShapes(), 3);
  table.MergeShapes(2, 2);
  EXPECT_EQ(table.GetShape(2).destination_index(), 2);
  EXPECT_EQ(table.MasterDestinationIndex(2), 2);
  EXPECT_EQ(table.NumMasterShapes(), 2);
}

TEST_F(ShapeTableTest, ForceFontMergesJoinsFontsOfOneCharacter) {
  ShapeTable table(set_);
  Fill(&table, {{{a_, {1}}}, {{a_, {2}}}, {{b_, {1}}}});
  table.ForceFontMerges(0, table.NumShapes());
  // The merged slot is gone and b has moved from slot 2 to slot 1, so shape numbers change in this
  // call.
  EXPECT_EQ(Contents(table), (std::vector<Pairs>{{{a_, {1, 2}}}, {{b_, {1}}}}));
  EXPECT_EQ(table.NumFonts(), 3);
  EXPECT_EQ(table.NumMasterShapes(), 2);
  // Outside the range nothing merges; the compaction still runs.
  ShapeTable other(set_);
  Fill(&other, {{{a_, {1}}}, {{a_, {2}}}, {{a_, {3}}}});
  // The range includes its start and excludes its end: slots 1 and 2 are joined while slot 0 stays
  // apart, though it is the same character.
  other.ForceFontMerges(1, 3);
  EXPECT_EQ(Contents(other), (std::vector<Pairs>{{{a_, {1}}}, {{a_, {2, 3}}}}));
}

TEST_F(ShapeTableTest, AppendMasterShapesMapsOldIdsToNew) {
  ShapeTable table(set_);
  Fill(&table, {{{a_, {0}}}, {{b_, {1}}}, {{c_, {2}}}});
  table.MergeShapes(0, 1);
  ShapeTable target(set_);
  Fill(&target, {{{c_, {2}}}});
  // The map starts with the wrong length and with values that are no valid result, so the check
  // below fails unless it is resized and filled anew.
  std::vector<int> map = {7, 7, 7, 7, 7};
  target.AppendMasterShapes(table, &map);
  // Old slot 0 becomes 1, slot 1 was merged away and gives -1, and slot 2 equals the shape already
  // in the target, so it maps to 0.
  EXPECT_EQ(map, (std::vector<int>{1, -1, 0}));
  EXPECT_EQ(Contents(target), (std::vector<Pairs>{{{c_, {2}}}, {{a_, {0}}, {b_, {1}}}}));
}

TEST_F(ShapeTableTest, BuildFromShapeUsesMastersAndAddsTheRest) {
  ShapeTable masters(set_);
  Fill(&masters, {{{b_, {0}}}, {{b_, {1}}}, {{c_, {1}}}, {{c_, {2}}}, {{a_, {1}}, {c_, {5}}}});
  Shape shape;
  shape.AddToShape(a_, 1);
  shape.AddToShape(a_, 9);
  ShapeTable table(set_);
  EXPECT_EQ(table.BuildFromShape(shape, masters), 1);
  // The pair of a and font 1 is in the last master, which is taken whole and so brings c with font
  // 5 along. No master has a with font 9, so that pair gets its own shape, placed before the
  // master.
  EXPECT_EQ(Contents(table), (std::vector<Pairs>{{{a_, {9}}}, {{a_, {1}}, {c_, {5}}}}));
  // A pair already held is not added again.
  EXPECT_EQ(table.BuildFromShape(shape, masters), 1);
  EXPECT_EQ(table.NumShapes(), 2);
}

TEST_F(ShapeTableTest, FindShapeLooksAtEveryEntryOfTheId) {
  std::string bytes = Word(2) + std::string(1, '\1') + std::string(1, '\0') + Word(2) + Word(a_) +
                      Word(1) + Word(1) + Word(a_) + Word(1) + Word(2) + std::string(1, '\1') +
                      std::string(1, '\0') + Word(1) + Word(b_) + Word(1) + Word(3);
  ShapeTable table(set_);
  ASSERT_TRUE(Read(bytes, &table));
  // The first shape has two entries for a, with font 1 and then font 2, which AddToShape would
  // have joined. The search must go on past the first entry to find font 2.
  EXPECT_EQ(table.FindShape(a_, 2), 0);
  // Font -1 matches whatever fonts the character has.
  EXPECT_EQ(table.FindShape(a_, -1), 0);
  EXPECT_EQ(table.FindShape(b_, -1), 1);
  EXPECT_EQ(table.FindShape(b_, 2), -1);
  EXPECT_EQ(table.FindShape(c_, -1), -1);
  int id = -1, font = -1;
  table.GetFirstUnicharAndFont(1, &id, &font);
  EXPECT_EQ(id, b_);
  EXPECT_EQ(font, 3);
  // The count is of entries, so one character listed twice counts as 2.
  EXPECT_EQ(table.MaxNumUnichars(), 2);
}

TEST_F(ShapeTableTest, CharacterIdComparisons) {
  ShapeTable table(set_);
  int d = set_.unichar_to_id("d");
  // 0 {a}, 1 {a b}, 2 {b}, 3 {c}, 4 {a b c}, 5 {a b} in other fonts.
  Fill(&table, {{{a_, {0}}},
                {{a_, {1}}, {b_, {1}}},
                {{b_, {2}}},
                {{c_, {3}}},
                {{a_, {4}}, {b_, {4}}, {c_, {4}}},
                {{b_, {5}}, {a_, {6}}},
                {{d, {0}}}});
  // The relation holds if either shape's characters are within the other's, so the order of the
  // arguments does not matter.
  EXPECT_TRUE(table.SubsetUnichar(0, 1));
  EXPECT_TRUE(table.SubsetUnichar(1, 0));
  EXPECT_FALSE(table.SubsetUnichar(0, 2));
  // Neither the fonts nor the order of entries count here: shape 5 was built with b before a.
  EXPECT_TRUE(table.EqualUnichars(1, 5));
  EXPECT_FALSE(table.EqualUnichars(0, 1));
  EXPECT_TRUE(table.MergeSubsetUnichar(0, 2, 1));  // {a b} within {a} + {b}
  EXPECT_TRUE(table.MergeSubsetUnichar(0, 2, 4));  // {a} and {b} within {a b c}
  EXPECT_FALSE(table.MergeSubsetUnichar(0, 3, 5)); // b is in neither; c not in {a b}
  // The characters of the first two shapes together must be exactly those of the third: {a} and
  // {b} give {a b}. Below, {a b c} has one too many, and {a c} is a different set.
  EXPECT_TRUE(table.MergeEqualUnichars(0, 2, 1));
  EXPECT_FALSE(table.MergeEqualUnichars(0, 2, 4));
  EXPECT_FALSE(table.MergeEqualUnichars(0, 3, 1));
  EXPECT_TRUE(table.CommonUnichars(1, 2));
  EXPECT_FALSE(table.CommonUnichars(0, 3));
  // Shapes 0 and 6 share font 0 but no character.
  EXPECT_TRUE(table.CommonFont(0, 6));
  EXPECT_FALSE(table.CommonFont(1, 2));
  EXPECT_TRUE(table.AnyMultipleUnichars());
}

TEST_F(ShapeTableTest, ShapeAnswersExpandIntoCharacterAnswers) {
  ShapeTable table(set_);
  Fill(&table, {{{a_, {1, 2}}}, {{b_, {3}}, {a_, {4}}}});
  std::vector<int> map(set_.size(), -1);
  std::vector<UnicharRating> results;
  ShapeRating rating(0, 0.5f);
  // These flags add answers of their own, which come before the shape's characters.
  rating.joined = true;
  rating.broken = true;
  table.AddShapeToResults(rating, &map, &results);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].unichar_id, UNICHARSET::UNICHAR_JOINED);
  EXPECT_EQ(results[1].unichar_id, UNICHARSET::UNICHAR_BROKEN);
  EXPECT_EQ(results[2].unichar_id, a_);
  for (const UnicharRating &r : results) {
    EXPECT_EQ(r.rating, 0.5f);
  }
  ASSERT_EQ(results[2].fonts.size(), 2u);
  EXPECT_EQ(results[2].fonts[0].fontinfo_id, 1);
  // The score is the rating scaled to 32767: 0.5 gives 16383.5, stored as 16384, and 1.0 gives
  // 32767.
  EXPECT_EQ(results[2].fonts[0].score, 16384);
  EXPECT_EQ(results[2].fonts[1].fontinfo_id, 2);
  EXPECT_EQ(results[2].fonts[1].score, 16384);
  EXPECT_TRUE(results[0].fonts.empty());
  EXPECT_EQ(map[a_], 2);
  // A later answer naming a known character only adds its fonts.
  table.AddShapeToResults(ShapeRating(1, 1.0f), &map, &results);
  // Only b is new and goes to position 3. For a, the map leads back to position 2, where font 4 is
  // added with the later score while the first rating of 0.5 stays.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[3].unichar_id, b_);
  EXPECT_EQ(results[3].fonts[0].score, 32767);
  EXPECT_EQ(results[2].rating, 0.5f);
  ASSERT_EQ(results[2].fonts.size(), 3u);
  EXPECT_EQ(results[2].fonts[2].fontinfo_id, 4);
  EXPECT_EQ(results[2].fonts[2].score, 32767);
  // The result is a position in the list of ratings, not a shape number.
  EXPECT_EQ(ShapeRating::FirstResultWithUnichar({ShapeRating(0, 1), ShapeRating(1, 1)}, table, b_),
            1);
  EXPECT_EQ(ShapeRating::FirstResultWithUnichar({ShapeRating(1, 1)}, table, c_), -1);
  // An id outside the map is the standard out-of-range error.
  EXPECT_THROW(table.AddUnicharToResults(set_.size(), 0.1f, &map, &results), std::out_of_range);
  EXPECT_THROW(table.AddUnicharToResults(-1, 0.1f, &map, &results), std::out_of_range);
  // b is known from the second answer, so its existing position is returned.
  EXPECT_EQ(table.AddUnicharToResults(b_, 0.1f, &map, &results), 3);
}

TEST(ShapeTableTextTest, DebugStrForms) {
  UNICHARSET set;
  // Ids 3 to 44 are filled first so that a gets the two-digit id 45, which the next assertion
  // confirms.
  for (int i = 3; i < 45; ++i) {
    set.unichar_insert(("x" + std::to_string(i)).c_str());
  }
  set.unichar_insert("a");
  set.unichar_insert("o");
  ASSERT_EQ(set.unichar_to_id("a"), 45);
  ShapeTable table(set);
  // Twelve different shapes take numbers 0 to 11, so that the example becomes Shape12.
  for (int s = 0; s < 12; ++s) {
    table.AddShape(3 + s, 0);
  }
  Shape example;
  example.AddToShape(45, 3);
  example.AddToShape(45, 7);
  example.AddToShape(46, 3);
  ASSERT_EQ(table.AddShape(example), 12);
  EXPECT_EQ(table.DebugStr(12), "Shape12 c_id=45=a, 2 fonts = 3 7 c_id=46=o, 1 fonts = 3");
  // Nine entries, the first with eleven fonts: its first and last only.
  Shape nine;
  // Fonts 20 to 30 are added, of which only 20 and 30 may be printed.
  for (int f = 0; f < 11; ++f) {
    nine.AddToShape(3, 20 + f);
  }
  for (int e = 1; e < 9; ++e) {
    nine.AddToShape(3 + e, -e);
  }
  int nine_id = table.AddShape(nine);
  EXPECT_EQ(table.DebugStr(nine_id).substr(0, 37), "Shape13 c_id=3=x3, 11 fonts = 20 ... ");
  // A lone font is printed in full, also when its id is negative.
  EXPECT_NE(table.DebugStr(nine_id).find(" c_id=4=x4, 1 fonts = -1 c_id=5"), std::string::npos);
  // Ten entries: no fonts.
  Shape ten;
  for (int e = 0; e < 10; ++e) {
    ten.AddToShape(3 + e, 1);
  }
  int ten_id = table.AddShape(ten);
  // Nine entries above still showed fonts, so ten is where they are dropped.
  EXPECT_EQ(table.DebugStr(ten_id).find("fonts"), std::string::npos);
  EXPECT_EQ(table.DebugStr(ten_id).substr(0, 25), "Shape14 c_id=3=x3 c_id=4=");
  // The table has 15 shapes, so 99 is out of range. The cast of -1 gives 4294967295, which is
  // handled the same way.
  EXPECT_EQ(table.DebugStr(99), "INVALID_UNICHAR_ID");
  EXPECT_EQ(table.DebugStr(static_cast<uint32_t>(-1)), "INVALID_UNICHAR_ID");
  EXPECT_EQ(table.SummaryStr(),
            "Number of shapes = 15 max unichars = 10 number with multiple unichars = 3");
  // More than 100 entries: only the count. Shape ids without text are fine
  // here as no text is looked up.
  ShapeTable big;
  for (int s = 0; s < 7; ++s) {
    big.AddShape(s, 0);
  }
  Shape wide;
  // 101 is the smallest number of entries that gets the short form.
  for (int e = 0; e < 101; ++e) {
    wide.AddToShape(1000 + e, 0);
  }
  ASSERT_EQ(big.AddShape(wide), 7);
  EXPECT_EQ(big.DebugStr(7), "Shape7 Num unichars=101");
}

} // namespace
} // namespace zorvangel
