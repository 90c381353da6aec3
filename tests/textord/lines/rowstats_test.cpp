/*
 * Checks how x-height, ascender rise and descender drop are derived from blob heights, first for
 * one row and then for a whole block. Rows are built on a baseline at y = 0, so a blob's top is
 * its height and the expected values can be read from the input lists. The row tests cover the
 * choice of peaks in the height counts, and the block tests show how rows without a clear second
 * peak are settled afterwards.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../textord_fixture.h"
#include "ocrblock.h"
#include "rowstats.h"

namespace zorvangel {
namespace {

using testing_textord::RingBox;
using testing_textord::TestTextord;

// A row on a flat baseline at y = 0, with blobs of the given heights from
// the baseline, 20 apart.
TO_ROW *MakeRow(const std::vector<int> &tops) {
  TO_ROW *row = nullptr;
  int x = 0;
  for (int top : tops) {
    BLOBNBOX *blob = RingBox(x, 0, x + 12, top);
    // A TO_ROW is constructed from its first blob, so the list of heights must not be empty. The
    // caller owns the finished row.
    if (row == nullptr) {
      row = new TO_ROW(blob, top, 0, 40);
    } else {
      row->add_blob(blob, top, 0, 40);
    }
    x += 20;
  }
  // One segment with zero coefficients. The parallel line below is also set to zero, so both
  // references agree on y = 0.
  int32_t xstarts[2] = {-1000, 30000};
  double coeffs[3] = {0, 0, 0};
  row->baseline = QSPLINE(1, xstarts, coeffs);
  row->set_parallel_line(0.0f, 0.0f, 0.0f);
  return row;
}

std::vector<int> Repeat(int value, int count) {
  return std::vector<int>(count, value);
}

TEST(RowXHeight, AscenderPeakAboveTheXHeightPeak) {
  std::vector<int> tops = Repeat(20, 30);
  // Every fourth letter becomes an ascender, at indices 0, 4 and so on up to 36, giving 10 of
  // height 28 among 30 of height 20.
  for (int i = 0; i < 10; ++i)
    tops.insert(tops.begin() + i * 4, 28);
  std::unique_ptr<TO_ROW> row(MakeRow(tops));
  TestTextord().compute_row_xheight(row.get(), FCOORD(1, 0), 0.0f, 30);
  EXPECT_FLOAT_EQ(row->xheight, 20.0f);
  EXPECT_FLOAT_EQ(row->ascrise, 8.0f);
  // Only the 30 letters at the x-height count as evidence, not the 10 ascenders.
  EXPECT_EQ(row->xheight_evidence, 30);
}

TEST(RowXHeight, CapitalsOnlyTakeTheSingleMode) {
  std::unique_ptr<TO_ROW> row(MakeRow(Repeat(24, 15)));
  TestTextord().compute_row_xheight(row.get(), FCOORD(1, 0), 0.0f, 30);
  // One height alone cannot tell capitals from small letters, so the row takes it as x-height with
  // no rise; the block stage can reinterpret it.
  EXPECT_FLOAT_EQ(row->xheight, 24.0f);
  EXPECT_FLOAT_EQ(row->ascrise, 0.0f);
  EXPECT_EQ(row->xheight_evidence, 15);
}

TEST(RowXHeight, NeighbouringPeaksContinueThePile) {
  // 20 (count 20) and 21 (count 16) both pass; 28 sits above both.
  std::vector<int> tops = Repeat(20, 20);
  std::vector<int> more = Repeat(21, 16);
  tops.insert(tops.end(), more.begin(), more.end());
  std::vector<int> asc = Repeat(28, 6);
  tops.insert(tops.end(), asc.begin(), asc.end());
  std::unique_ptr<TO_ROW> row(MakeRow(tops));
  TestTextord().compute_row_xheight(row.get(), FCOORD(1, 0), 0.0f, 30);
  EXPECT_FLOAT_EQ(row->xheight, 21.0f);
  // Measured from the upper neighbour: 28 - 21 = 7, where starting from 20 would give 8.
  EXPECT_FLOAT_EQ(row->ascrise, 7.0f);
}

TEST(MarkRepeatedChars, RunsOfFiveOrMoreAreNumbered) {
  for (int run : {4, 5, 7}) {
    SCOPED_TRACE(run);
    // Three ordinary blobs stand on either side of the run.
    std::vector<int> tops = Repeat(20, 3 + run + 3);
    std::unique_ptr<TO_ROW> row(MakeRow(tops));
    BLOBNBOX_IT it(row->blob_list());
    int index = 0;
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward(), ++index) {
      if (index >= 3 && index < 3 + run)
        it.data()->set_flow(BTFT_LEADER);
    }
    // Must come before fill_heights, which relies on the numbering to skip the rest of a run.
    mark_repeated_chars(row.get());
    EXPECT_EQ(row->num_repeated_sets(), run >= 5 ? 1 : 0);
    STATS heights(10, 90), floating(10, 90);
    fill_heights(row.get(), 0.0f, 10, 90, &heights, &floating);
    // A numbered run counts once, through its first blob.
    EXPECT_EQ(heights.get_total(), run >= 5 ? 7 : 6 + run);
  }
}

TEST(HeightModes, KeepsTheMostFrequentInOrder) {
  STATS heights(0, 20);
  const int counts[] = {0, 3, 1, 5, 2, 4};
  for (int h = 0; h < 6; ++h)
    heights.add(h, counts[h]);
  int modes[3];
  int n = compute_height_modes(&heights, 0, 20, modes, 3);
  ASSERT_EQ(n, 3);
  // Heights 3, 5 and 1 have the top counts 5, 4 and 3, but the modes are returned by rising
  // height, not by count.
  EXPECT_EQ(std::vector<int>(modes, modes + 3), (std::vector<int>{1, 3, 5}));
}

TEST(BlockXHeight, CapitalsEverywhereGiveTwoThirdsOfTheTops) {
  BLOCK block("", true, 0, 0, 0, 0, 1000, 400);
  TO_BLOCK to_block(&block);
  to_block.line_size = 30;
  TO_ROW_IT(&to_block.row_list).add_to_end(MakeRow(Repeat(30, 10)));
  TO_ROW_IT(&to_block.row_list).add_to_end(MakeRow(Repeat(30, 10)));
  // Make the rows look measured but without evidence of either kind.
  TestTextord().compute_block_xheight(&to_block, 0.0f);
  // 30.5 is the middle of the height bucket from 30 to 31, so the result is about 20.33.
  EXPECT_NEAR(to_block.xheight, 30.5f * 2 / 3, 0.01f);
  TO_ROW *row = TO_ROW_IT(&to_block.row_list).data();
  EXPECT_TRUE(row->all_caps);
  EXPECT_NEAR(row->xheight, to_block.xheight, 0.01f);
}

TEST(BlockXHeight, NoRowsLeavesTheBlockAndTinyEstimatesUseTheMinimum) {
  BLOCK block("", true, 0, 0, 0, 0, 1000, 400);
  TO_BLOCK empty(&block);
  empty.xheight = 7;
  TestTextord().compute_block_xheight(&empty, 0.0f);
  // The minimum of 10 is not applied here: without rows the preset value is left alone.
  EXPECT_FLOAT_EQ(empty.xheight, 7.0f);
  TO_BLOCK tiny(&block);
  tiny.line_size = 4;
  TO_ROW_IT(&tiny.row_list).add_to_end(MakeRow(Repeat(3, 5)));
  TestTextord().compute_block_xheight(&tiny, 0.0f);
  // Letters 5 high would give less than the minimum, so the minimum of 10 is used.
  EXPECT_FLOAT_EQ(tiny.xheight, 10.0f);
}

TEST(CorrectRowXHeight, DescenderRowFarFromTheBlockScalesTheRise) {
  std::unique_ptr<TO_ROW> row(MakeRow(Repeat(20, 3)));
  row->xheight = 40; // near neither 20 nor the cap height 30
  row->ascrise = 0;
  // No rise but a drop below the baseline is what makes this a descender row.
  row->descdrop = -8;
  correct_row_xheight(row.get(), 20, 10, -10);
  EXPECT_FLOAT_EQ(row->xheight, 40.0f);
  // The block's rise to x-height ratio, 10 / 20, applied to the row's own 40 gives 20.
  EXPECT_FLOAT_EQ(row->ascrise, 20.0f);
  EXPECT_FALSE(row->all_caps);
  // An invalid row takes the block's values.
  row->xheight = 0;
  correct_row_xheight(row.get(), 20, 10, -10);
  EXPECT_FLOAT_EQ(row->xheight, 20.0f);
  EXPECT_FLOAT_EQ(row->descdrop, -10.0f);
}

} // namespace
} // namespace zorvangel
