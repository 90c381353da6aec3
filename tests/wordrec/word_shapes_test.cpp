// The legacy word route on the words a page can hand it and on settings a
// user can give with -c: a single blob, hundreds of blobs, outlines of very
// few points, and size limits at zero or below. Each must end with a
// consistent word, never a crash or an endless search.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../common/scoped_setting.h"
#include "pageres.h"
#include "scripted_wordrec.h"

namespace zorvangel {
namespace {

class WordShapesTest : public ScriptedWordrecTest {
 protected:
  // The word came back whole: a best choice whose pieces add up to the
  // matrix, one matrix column per chopped piece, one seam between each two.
  static void ExpectConsistent(WERD_RES &word) {
    ASSERT_NE(nullptr, word.best_choice);
    ASSERT_NE(nullptr, word.ratings);
    EXPECT_TRUE(word.StatesAllValid());
    int pieces = word.chopped_word->NumBlobs();
    EXPECT_EQ(pieces, word.ratings->dimension());
    EXPECT_EQ(static_cast<size_t>(pieces - 1), word.seam_array.size());
    int state_sum = 0;
    for (int count : word.best_state) {
      state_sum += count;
    }
    EXPECT_EQ(pieces, state_sum);
  }

  // Touching letters, a broken one, a sliver and a tiny triangle.
  std::unique_ptr<WERD_RES> MixedWord() {
    auto v = [](int x, int y) { return TPOINT(static_cast<int16_t>(x), static_cast<int16_t>(y)); };
    return MakeWord({PolyBlob({Dumbbell(0, 60, 8, 10)}), PolyBlob({Rect(140, 0, 168, 60)}),
                     PolyBlob({Rect(171, 0, 200, 60)}), PolyBlob({Rect(210, 0, 212, 60)}),
                     PolyBlob({{v(220, 0), v(226, 0), v(223, 5)}})});
  }
};

struct WordShape {
  const char *name;
  std::function<std::vector<TBLOB *>()> blobs;
};

TEST_F(WordShapesTest, EveryWordShapeEndsConsistent) {
  auto v = [](int x, int y) { return TPOINT(static_cast<int16_t>(x), static_cast<int16_t>(y)); };
  const std::vector<WordShape> shapes = {
      {"one square", [] { return std::vector<TBLOB *>{PolyBlob({Rect(0, 0, 40, 60)})}; }},
      {"one touching pair",
       [] { return std::vector<TBLOB *>{PolyBlob({Dumbbell(0, 60, 8, 10)})}; }},
      {"one triangle of three points",
       [&] {
         return std::vector<TBLOB *>{PolyBlob({{v(0, 0), v(50, 0), v(25, 70)}})};
       }},
      {"a flat sliver of two points",
       [&] {
         return std::vector<TBLOB *>{PolyBlob({{v(0, 0), v(40, 0)}})};
       }},
      {"two outlines in one blob",
       [] {
         return std::vector<TBLOB *>{PolyBlob({Rect(0, 0, 30, 60), Rect(40, 0, 70, 60)})};
       }},
      {"three hundred narrow blobs",
       [] {
         std::vector<TBLOB *> blobs;
         for (int b = 0; b < 300; ++b) {
           blobs.push_back(PolyBlob({Rect(b * 12, 0, b * 12 + 9, 60)}));
         }
         return blobs;
       }},
      {"eighty touching pairs",
       [] {
         std::vector<TBLOB *> blobs;
         for (int b = 0; b < 80; ++b) {
           blobs.push_back(PolyBlob({Dumbbell(b * 140, 60, 8, 10)}));
         }
         return blobs;
       }},
  };
  for (const WordShape &shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::vector<TBLOB *> blobs = shape.blobs();
    const int blob_count = static_cast<int>(blobs.size());
    std::unique_ptr<WERD_RES> word = MakeWord(blobs);
    wordrec_.cc_recog(word.get());
    ExpectConsistent(*word);
    // The chopper stops at 64 pieces, past which a longer word gets one cut.
    EXPECT_LE(word->chopped_word->NumBlobs(), std::max(64, blob_count + 1));
  }
}

// The seam pile's size and the closeness distance at zero and below, as -c
// can set them.
struct LimitCase {
  const char *name;
  IntParam Wordrec::*param;
  int value;
};

TEST_F(WordShapesTest, LimitsAtZeroOrBelowStillGiveAWord) {
  const std::vector<LimitCase> cases = {
      {"chop_seam_pile_size 0", &Wordrec::chop_seam_pile_size, 0},
      {"chop_seam_pile_size -1", &Wordrec::chop_seam_pile_size, -1},
      {"chop_same_distance 0", &Wordrec::chop_same_distance, 0},
      {"chop_same_distance -3", &Wordrec::chop_same_distance, -3},
  };
  for (const LimitCase &limit : cases) {
    SCOPED_TRACE(limit.name);
    ScopedSetting<IntParam> setting(wordrec_.*limit.param, limit.value);
    std::unique_ptr<WERD_RES> word = MixedWord();
    wordrec_.cc_recog(word.get());
    ExpectConsistent(*word);
  }
}

} // namespace
} // namespace zorvangel
