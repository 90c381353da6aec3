// Every loader of stored data in this library, fed truncated, mutated and
// random copies of a valid stored form: each call must return, and what a
// successful load produced must be walkable and no larger than its input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feature_kinds.h"
#include "hostile_bytes.h"
#include "shape_fixtures.h"
#include "shape_table.h"

namespace zorvangel {
namespace {

constexpr int kMutations = 3000;
constexpr int kNoise = 300;

class HostileInputTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char *letter : {"a", "b", "c", "d", "e"}) {
      set_.unichar_insert(letter);
    }
    testing::internal::CaptureStderr();
  }
  void TearDown() override { testing::internal::GetCapturedStderr(); }

  UNICHARSET set_;
};

// Walks a loaded table the way recognition does, then saves it: the saved
// form loads again to the same bytes.
void Exercise(const ShapeTable &table, const UNICHARSET &set, size_t input_size) {
  size_t pairs = 0;
  std::vector<int> map(set.size(), -1);
  std::vector<UnicharRating> results;
  for (int s = 0; s < table.NumShapes(); ++s) {
    table.DebugStr(s);
    const Shape &shape = table.GetShape(s);
    for (int e = 0; e < shape.size(); ++e) {
      pairs += 1 + shape[e].font_ids.size();
    }
    ShapeRating rating(s, 0.5f);
    rating.joined = s % 2 == 0;
    table.AddShapeToResults(rating, &map, &results);
  }
  ASSERT_LE(pairs * 4, input_size);
  table.NumFonts();
  table.MaxNumUnichars();
  std::string saved = WrittenBytes([&table](FILE *fp) { return table.Serialize(fp); });
  ShapeTable again(set);
  TFile in;
  OpenBytes(saved, false, &in);
  ASSERT_TRUE(again.DeSerialize(&in));
  ASSERT_EQ(WrittenBytes([&again](FILE *fp) { return again.Serialize(fp); }), saved);
}

TEST_F(HostileInputTest, ShapeTables) {
  ShapeTable good(set_);
  good.AddShape(3, 0);
  good.AddToShape(0, 4, 2);
  good.AddToShape(0, 4, 5);
  good.AddShape(5, 1);
  good.AddShape(7, 3);
  good.AddToShape(2, 3, 3);
  const std::string valid = WrittenBytes([&good](FILE *fp) { return good.Serialize(fp); });
  for (bool swap : {false, true}) {
    HostileBytes hostile(swap ? 41 : 40);
    hostile.Sweep(swap ? SwappedShapeTable(valid) : valid, kMutations, kNoise,
                  [this, swap](const std::string &bytes) {
                    ShapeTable table(set_);
                    TFile file;
                    OpenBytes(bytes, swap, &file);
                    if (table.DeSerialize(&file)) {
                      Exercise(table, set_, bytes.size());
                    }
                  });
  }
}

// Character descriptions as text: what reads is valid text again and no
// bigger than its input allows.
TEST_F(HostileInputTest, CharacterDescriptions) {
  FEATURE_DEFS_STRUCT defs;
  InitFeatureDefs(&defs);
  const std::string valid =
      " 3\ncn 1\n 0.5 0.25 0.125 0.0625\nif 2\n 10 20 128\n 0 255 3\ntb 1\n 1e-05 -2.5 7\n";
  HostileBytes hostile(42);
  hostile.Sweep(valid, kMutations, kNoise, [&defs](const std::string &bytes) {
    FILE *fp = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
    if (fp == nullptr) {
      return; // glibc refuses an empty buffer
    }
    CHAR_DESC_STRUCT *desc = ReadCharDescription(defs, fp);
    fclose(fp);
    if (desc == nullptr) {
      return;
    }
    size_t features = 0;
    for (int i = 0; i < NUM_FEATURE_TYPES; ++i) {
      const FEATURE_SET_STRUCT *set = desc->FeatureSets[i];
      if (set != nullptr) {
        ASSERT_EQ(set->NumFeatures, set->MaxNumFeatures);
        features += set->NumFeatures;
      }
    }
    // Each feature takes at least three numbers and two separators.
    ASSERT_LE(features * 5, bytes.size());
    std::string text;
    WriteCharDescription(defs, desc, text);
    ValidCharDescription(defs, desc);
    delete desc;
    ASSERT_FALSE(text.empty());
  });
}

} // namespace
} // namespace zorvangel
