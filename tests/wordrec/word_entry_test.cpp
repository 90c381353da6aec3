// Classifying a run of joined pieces of a chopped word.
#include <gtest/gtest.h>

#include <vector>

#include "blobs.h"
#include "seam.h"
#include "wordrec.h"

namespace zorvangel {
namespace {

// Answers every blob with the number of outlines it was given (as many
// choices), so a test sees what was joined.
class CountingRecogniser : public Wordrec {
 public:
  BLOB_CHOICE_LIST *classify_blob(TBLOB *blob, const char * /*description*/, int /*color*/,
                                  BlamerBundle * /*blamer_bundle*/) override {
    auto *choices = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT it(choices);
    for (ZORVLINE *outline = blob->outlines; outline != nullptr; outline = outline->next) {
      it.add_to_end(new BLOB_CHOICE(1, 1.0f, -1.0f, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC));
    }
    return choices;
  }
};

class PieceTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      auto *blob = new TBLOB;
      blob->outlines = new ZORVLINE;
      word_.blobs.push_back(blob);
    }
    for (int i = 0; i < 3; ++i) {
      seams_.push_back(new SEAM(0.0f, TPOINT(static_cast<int16_t>(10 * i), 0)));
    }
  }
  void TearDown() override {
    for (SEAM *seam : seams_) {
      delete seam;
    }
  }
  // Outlines per blob, as the word holds them.
  std::vector<int> OutlineCounts() const {
    std::vector<int> counts;
    for (const TBLOB *blob : word_.blobs) {
      int n = 0;
      for (ZORVLINE *o = blob->outlines; o != nullptr; o = o->next) {
        ++n;
      }
      counts.push_back(n);
    }
    return counts;
  }

  CountingRecogniser recogniser_;
  TWERD word_;
  std::vector<SEAM *> seams_;
};

TEST_F(PieceTest, JoinsTheRunStampsTheCellAndBreaksItAgain) {
  BLOB_CHOICE_LIST *choices = recogniser_.classify_piece(seams_, 1, 3, "Chop1", &word_, nullptr);
  // Pieces 1..3 were one blob of three outlines while it was classified.
  EXPECT_EQ(choices->length(), 3);
  BLOB_CHOICE_IT it(choices);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EXPECT_EQ(it.data()->matrix_cell(), MATRIX_COORD(1, 3));
  }
  delete choices;
  EXPECT_EQ(OutlineCounts(), std::vector<int>({1, 1, 1, 1}));
}

TEST_F(PieceTest, OnePieceIsClassifiedAlone) {
  BLOB_CHOICE_LIST *choices = recogniser_.classify_piece(seams_, 2, 2, "Initial:", &word_, nullptr);
  EXPECT_EQ(choices->length(), 1);
  BLOB_CHOICE_IT it(choices);
  EXPECT_EQ(it.data()->matrix_cell(), MATRIX_COORD(2, 2));
  delete choices;
}

// Answers nothing, as a classifier with nothing to say would.
class SilentRecogniser : public Wordrec {
 public:
  BLOB_CHOICE_LIST *classify_blob(TBLOB * /*blob*/, const char * /*description*/, int /*color*/,
                                  BlamerBundle * /*blamer_bundle*/) override {
    return new BLOB_CHOICE_LIST;
  }
};

TEST_F(PieceTest, AnEmptyAnswerStaysEmpty) {
  SilentRecogniser silent;
  BLOB_CHOICE_LIST *choices = silent.classify_piece(seams_, 0, 1, "Chop1", &word_, nullptr);
  EXPECT_TRUE(choices->empty());
  delete choices;
  EXPECT_EQ(OutlineCounts(), std::vector<int>({1, 1, 1, 1}));
}

} // namespace
} // namespace zorvangel
