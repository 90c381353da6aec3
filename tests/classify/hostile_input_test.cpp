// Every loader of stored data in this library, fed truncated, mutated and
// random copies of a valid stored form: each call must return, and what a
// successful load produced must be walkable and no larger than its input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

} // namespace
} // namespace zorvangel
