// Spacing estimators of proportional rows: a row's space and kern sizes
// from its own gaps, or from its first guesses.
#include <allheaders.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pitch_params.h"
#include "row_fixture.h"
#include "wordseg.h"

namespace zorvangel {
namespace {

// A row of words drawn as 1-bit ink: letters letter_width wide and 20 high,
// letter_gap apart within a word, the words separated by word_gaps.
// x-height 20, baseline 0.
TO_ROW *DrawnRow(const std::vector<int> &word_gaps, int letters, int letter_width, int letter_gap) {
  int width = 10;
  for (size_t w = 0; w <= word_gaps.size(); ++w) {
    width += letters * letter_width + (letters - 1) * letter_gap;
    if (w < word_gaps.size())
      width += word_gaps[w];
  }
  PIX *pix = pixCreate(width + 10, 30, 1);
  int x = 10;
  for (size_t w = 0; w <= word_gaps.size(); ++w) {
    for (int l = 0; l < letters; ++l) {
      pixRasterop(pix, x, 5, letter_width, 20, PIX_SET, nullptr, 0, 0);
      x += letter_width + (l + 1 < letters ? letter_gap : 0);
    }
    if (w < word_gaps.size())
      x += word_gaps[w];
  }
  TO_ROW *row = NewRow(20.0f, 5);
  BLOBNBOX_IT box_it(row->blob_list());
  for (C_BLOB *blob : BlobsFromPix(pix))
    box_it.add_to_end(OwningBox(blob));
  pixDestroy(&pix);
  return row;
}

std::unique_ptr<TO_BLOCK> Block(float xheight) {
  auto block = std::make_unique<TO_BLOCK>();
  block->xheight = xheight;
  return block;
}

void ExpectUnknown(const TO_ROW &row) {
  EXPECT_EQ(row.min_space, 0);
  EXPECT_EQ(row.max_nonspace, 0);
}

TEST(SetRowSpaces, ProportionalRowsTakeTheirFirstGuessesAndFixedRowsStay) {
  auto block = Block(20.0f);
  TO_ROW_IT row_it(&block->row_list);
  TO_ROW *prop = NewRow(20.0f, 0);
  prop->pr_nonsp = 2.0f;
  prop->pr_space = 10.0f;
  TO_ROW *fixed = NewRow(20.0f, 40);
  fixed->fixed_pitch = 24.0f;
  fixed->pr_nonsp = 2.0f;
  fixed->pr_space = 10.0f;
  fixed->min_space = 17;
  fixed->max_nonspace = 3;
  row_it.add_to_end(prop);
  row_it.add_to_end(fixed);
  set_row_spaces(block.get(), FCOORD(1.0f, 0.0f), false);
  // A band of 0.3 of the way from 2 to 10 at either end.
  EXPECT_EQ(prop->min_space, 8);    // ceil(10 - 2.4)
  EXPECT_EQ(prop->max_nonspace, 4); // floor(2 + 2.4)
  EXPECT_EQ(prop->space_threshold, 6);
  EXPECT_FLOAT_EQ(prop->space_size, 10.0f);
  EXPECT_FLOAT_EQ(prop->kern_size, 2.0f);
  EXPECT_EQ(fixed->min_space, 17);
  EXPECT_EQ(fixed->max_nonspace, 3);
}

TEST(SetRowSpaces, HugeGuessesSaturateInsteadOfOverflowing) {
  auto block = Block(20.0f);
  TO_ROW *row = NewRow(20.0f, 0);
  row->pr_nonsp = 1e30f;
  row->pr_space = 3e30f;
  TO_ROW_IT(&block->row_list).add_to_end(row);
  set_row_spaces(block.get(), FCOORD(1.0f, 0.0f), false);
  EXPECT_EQ(row->min_space, INT32_MAX);
  EXPECT_EQ(row->max_nonspace, INT32_MAX);
  EXPECT_EQ(row->space_threshold, INT32_MAX);
}

TEST(RowWords, LetterAndWordGapsGiveKernAndSpace) {
  auto block = Block(20.0f);
  std::unique_ptr<TO_ROW> row(DrawnRow({12, 14, 12}, 5, 10, 2));
  ASSERT_EQ(row->blob_list()->length(), 20);
  const int32_t spaces = row_words(block.get(), row.get(), 100, FCOORD(1.0f, 0.0f), false);
  EXPECT_GT(spaces, 0);
  EXPECT_NEAR(row->kern_size, 2.0f, 1.0f);
  EXPECT_NEAR(row->space_size, 13.0f, 1.5f);
  EXPECT_GT(row->min_space, row->max_nonspace);
  EXPECT_GT(row->min_space, 2);
  EXPECT_LT(row->max_nonspace, 12);
  EXPECT_EQ(row->space_threshold, (row->min_space + row->max_nonspace) / 2);
}

TEST(RowWords, JoinedBoxesMakeNoGap) {
  auto block = Block(20.0f);
  std::unique_ptr<TO_ROW> row(DrawnRow({12, 12}, 4, 10, 2));
  std::unique_ptr<TO_ROW> joined(DrawnRow({12, 12}, 4, 10, 2));
  // Every word's second letter joined to its first: its gap of 2 is gone,
  // and the gap after it is measured from the first letter's right.
  BLOBNBOX_IT it(joined->blob_list());
  int index = 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward(), ++index) {
    if (index % 4 == 1)
      it.data()->set_joined(true);
  }
  row_words(block.get(), row.get(), 100, FCOORD(1.0f, 0.0f), false);
  row_words(block.get(), joined.get(), 100, FCOORD(1.0f, 0.0f), false);
  EXPECT_GT(row->min_space, 0);
  // The letter gaps after the joined letters are 14 wide, between kern and
  // space: the estimate must move.
  EXPECT_NE(joined->space_size, row->space_size);
}

TEST(RowWords, RowsWithoutTwoSizesOfGapHaveUnknownSpacing) {
  struct Case {
    const char *name;
    std::vector<int> word_gaps;
    int letters;
    int maxwidth;
  };
  const Case cases[] = {
      {"one letter", {}, 1, 100},        {"even gaps", {}, 12, 100},
      {"gaps all too wide", {30}, 4, 2}, {"no buckets", {12}, 4, 0},
      {"negative width", {12}, 4, -5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto block = Block(20.0f);
    std::unique_ptr<TO_ROW> row(DrawnRow(c.word_gaps, c.letters, 10, 2));
    row->min_space = 9;
    row->max_nonspace = 9;
    EXPECT_EQ(row_words(block.get(), row.get(), c.maxwidth, FCOORD(1.0f, 0.0f), false), 0);
    ExpectUnknown(*row);
  }
  auto block = Block(20.0f);
  TO_ROW empty;
  EXPECT_EQ(row_words(block.get(), &empty, 100, FCOORD(1.0f, 0.0f), false), 0);
  ExpectUnknown(empty);
}

TEST(RowWords, SpacesBelowTheMinimumFractionAreUnknown) {
  // Word gaps of 5 in a block of x-height 20 are under 0.3 of it.
  auto block = Block(20.0f);
  std::unique_ptr<TO_ROW> row(DrawnRow({5, 5, 5, 5}, 4, 10, 1));
  row->xheight = 8.0f;
  row_words(block.get(), row.get(), 100, FCOORD(1.0f, 0.0f), false);
  ExpectUnknown(*row);
}

class RowWords2 : public ::testing::Test {
 protected:
  void SetUp() override {
    block = Block(20.0f);
    block->pr_space = 8.0f; // boxes narrower than 8 are not valid
    block->pr_nonsp = 3.0f;
    block->max_nonspace = 5;
  }
  std::unique_ptr<TO_BLOCK> block;
};

TEST_F(RowWords2, ClustersSplitAtTheBlockThreshold) {
  std::unique_ptr<TO_ROW> row(DrawnRow({12, 14, 12}, 5, 10, 2));
  EXPECT_EQ(row_words2(block.get(), row.get(), 100, FCOORD(1.0f, 0.0f), false), 1);
  EXPECT_NEAR(row->kern_size, 2.0f, 1.0f);
  EXPECT_NEAR(row->space_size, 13.0f, 1.5f);
  EXPECT_GT(row->min_space, row->max_nonspace);
}

TEST_F(RowWords2, MissingClustersFallBackToTheBlockGuesses) {
  // Only letter gaps: no cluster above the block's threshold.
  std::unique_ptr<TO_ROW> tight(DrawnRow({}, 12, 10, 2));
  EXPECT_EQ(row_words2(block.get(), tight.get(), 100, FCOORD(1.0f, 0.0f), false), 1);
  EXPECT_FLOAT_EQ(tight->space_size, block->pr_space);
  EXPECT_NEAR(tight->kern_size, 2.0f, 1.0f);
  // Only wide gaps: no cluster at or below it.
  std::unique_ptr<TO_ROW> wide(DrawnRow({}, 12, 10, 15));
  EXPECT_EQ(row_words2(block.get(), wide.get(), 100, FCOORD(1.0f, 0.0f), false), 1);
  EXPECT_FLOAT_EQ(wide->kern_size, block->pr_nonsp);
  EXPECT_NEAR(wide->space_size, 15.0f, 1.0f);
}

TEST_F(RowWords2, NarrowBoxesStillCountWhenTooFewAreValid) {
  // Letters 4 wide are all under the minimum width: every gap is used.
  std::unique_ptr<TO_ROW> row(DrawnRow({12, 14, 12}, 5, 4, 2));
  EXPECT_EQ(row_words2(block.get(), row.get(), 100, FCOORD(1.0f, 0.0f), false), 1);
  EXPECT_NEAR(row->space_size, 13.0f, 1.5f);
  EXPECT_NEAR(row->kern_size, 2.0f, 1.0f);
}

TEST_F(RowWords2, NoGapsIsUnknown) {
  for (int maxwidth : {100, 0}) {
    SCOPED_TRACE(maxwidth);
    std::unique_ptr<TO_ROW> one(DrawnRow({}, 1, 10, 2));
    one->min_space = 4;
    EXPECT_EQ(row_words2(block.get(), one.get(), maxwidth, FCOORD(1.0f, 0.0f), false), 0);
    ExpectUnknown(*one);
  }
  TO_ROW empty;
  EXPECT_EQ(row_words2(block.get(), &empty, 100, FCOORD(1.0f, 0.0f), false), 0);
}

} // namespace
} // namespace zorvangel
