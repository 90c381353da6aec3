/*
 * Builds pages of synthetic letters whose positions are known by arithmetic, runs the row-making
 * code on them and compares rows, gradient and spacing with those numbers. The page constructor
 * lays out the blobs and passes them through filter_blobs; a test then calls make_rows or
 * make_single_row for the whole path, or one step of it on hand-made rows or arrays. Tests of
 * single steps often start from an empty page and set the block's measures after construction, so
 * that the filter does not touch them. Coordinates have y running upwards, so a higher row has the
 * larger baseline.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../textord_fixture.h"
#include "ocrblock.h"
#include "rowmaking.h"
#include "scoped_setting.h"

namespace zorvangel {
namespace {

using testing_textord::RectBox;
using testing_textord::RingBox;
using testing_textord::TestTextord;

// A page block and its layout block, filled with text lines of letter-sized
// rings: `lines` lines of `per_line` letters 20 high, 14 wide, 6 apart,
// baselines 40 apart from the top, each line rising by `slope` per pixel.
struct Page {
  // Declared before the lists so that it is destroyed after them, since to_block is built on its
  // raw pointer.
  std::unique_ptr<BLOCK> block;
  TO_BLOCK_LIST blocks;
  TO_BLOCK *to_block = nullptr;

  // `extra` adds ring blobs with these boxes to the letters.
  Page(int lines, int per_line, float slope = 0.0f, int height = 400,
       const std::vector<TBOX> &extra = {}) {
    block = std::make_unique<BLOCK>("", true, 0, 0, 0, 0, 1000, height);
    to_block = new TO_BLOCK(block.get());
    TO_BLOCK_IT(&blocks).add_to_end(to_block);
    BLOBNBOX_IT it(&to_block->blobs);
    for (int line = 0; line < lines; ++line) {
      // With height 400 the baselines are 340, 300, 260 and 220.
      int base = height - 60 - line * 40;
      for (int i = 0; i < per_line; ++i) {
        int left = 20 + i * 20;
        // The rise is rounded to whole pixels: at slope 0.03 the first letter (left 20) rises 0.6,
        // hence 1, and the twentieth (left 400) rises 12.
        int b = base + static_cast<int>(std::lround(slope * left));
        it.add_to_end(RingBox(left, b, left + 14, b + 20));
      }
    }
    for (const TBOX &box : extra)
      it.add_to_end(RingBox(box.left(), box.bottom(), box.right(), box.top()));
    // The filter runs once, after the extra blobs are in, so they are sorted by size together with
    // the letters. Blobs that a test adds later bypass it.
    TestTextord().filter_blobs(ICOORD(1000, static_cast<int16_t>(height)), &blocks, true);
  }

  std::vector<int> RowSizes() {
    std::vector<int> sizes;
    TO_ROW_IT it(&to_block->row_list);
    if (it.empty())
      return sizes;
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward())
      sizes.push_back(it.data()->blob_list()->length());
    return sizes;
  }
};

TEST(MakeRows, OneRowPerLineTopToBottom) {
  Page page(4, 12);
  float gradient = make_rows(ICOORD(1000, 400), &page.blocks);
  EXPECT_NEAR(gradient, 0.0f, 1e-4);
  EXPECT_EQ(page.RowSizes(), (std::vector<int>{12, 12, 12, 12}));
  EXPECT_TRUE(page.to_block->blobs.empty());
  TO_ROW_IT it(&page.to_block->row_list);
  // Starts above any possible offset so that the first row passes; from then on each row must lie
  // strictly below the one before it.
  float last = 1e9f;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EXPECT_LT(it.data()->para_c(), last);
    last = it.data()->para_c();
  }
  // 40 is the baseline step used by the page constructor.
  EXPECT_NEAR(page.to_block->line_spacing, 40.0f, 0.5f);
  EXPECT_NE(page.to_block->key_row, nullptr);
}

// The length of a list whose ring closes at its last element within `cap`
// steps from its first, else -1.
int ClosedLength(BLOBNBOX_LIST *list, int cap) {
  BLOBNBOX_IT it(list);
  if (it.empty())
    return 0;
  it.move_to_first();
  // The walk is bounded because a damaged ring might never reach its last element. A sound list of
  // 3 with cap 3 returns 3 on the third step; with cap 2 it would return -1.
  for (int n = 1; n <= cap; ++n) {
    if (it.at_last())
      return n;
    it.forward();
  }
  return -1;
}

TEST(MakeRows, BlobsOutsideEveryRowKeepTheListsWhole) {
  // A letter far below the lines stays out of every row in the first
  // assignment; the large blob joins the main list after it.
  const std::vector<TBOX> extra = {TBOX(600, 20, 614, 55), TBOX(500, 100, 700, 220)};
  Page page(3, 12, 0.0f, 400, extra);
  // 36 letters and 2 extras make 38. No single list can rightly hold more, so the total also
  // serves as the cap for each walk.
  const int total = 3 * 12 + static_cast<int>(extra.size());
  make_rows(ICOORD(1000, 400), &page.blocks);
  int found = 0;
  for (BLOBNBOX_LIST *list : {&page.to_block->blobs, &page.to_block->small_blobs,
                              &page.to_block->noise_blobs, &page.to_block->large_blobs}) {
    int n = ClosedLength(list, total);
    ASSERT_GE(n, 0);
    found += n;
  }
  TO_ROW_IT it(&page.to_block->row_list);
  ASSERT_FALSE(it.empty());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    int n = ClosedLength(it.data()->blob_list(), total);
    ASSERT_GE(n, 0);
    found += n;
  }
  // Blobs may end in any of the four block lists or in a row, so only the sum is fixed. A single
  // blob dropped, or left in two lists, would change it.
  EXPECT_EQ(found, total);
}

TEST(MakeRows, SkewedLinesGiveThePageGradient) {
  // Each line climbs from 1 to 12 pixels over its 20 letters, well under the 40 between lines, so
  // the rows stay distinct. The looser gradient tolerance below leaves room for the rounding of
  // letter positions.
  Page page(4, 20, 0.03f, 500);
  float gradient = make_rows(ICOORD(1000, 500), &page.blocks);
  EXPECT_NEAR(gradient, 0.03f, 0.005f);
  EXPECT_EQ(page.RowSizes(), (std::vector<int>{20, 20, 20, 20}));
}

TEST(MakeRows, EmptyBlockGivesNoRowsAndZeroGradient) {
  Page page(0, 0);
  EXPECT_EQ(make_rows(ICOORD(1000, 400), &page.blocks), 0.0f);
  EXPECT_TRUE(page.to_block->row_list.empty());
}

TEST(MakeRows, SkewIleOfOneOrMoreStaysInsideTheSamples) {
  // The values lie at the upper end of the 0 to 1 range, beyond it and below it. The lines are
  // level, so whichever valid sample is picked the gradient must be near zero.
  for (double ile : {1.0, 7.5, -3.0}) {
    ScopedSetting skew_ile(textord_skew_ile, ile);
    Page page(3, 10);
    float gradient = make_rows(ICOORD(1000, 400), &page.blocks);
    EXPECT_NEAR(gradient, 0.0f, 1e-3) << ile;
  }
}

TEST(MakeRows, ZeroOccupancyThresholdDoesNotDivideByZero) {
  ScopedSetting occupancy(textord_occupancy_threshold, 0.0);
  Page page(3, 10);
  make_rows(ICOORD(1000, 400), &page.blocks);
  // Only the survival of rows is checked, not their number, because the setting is an extreme one.
  EXPECT_FALSE(page.to_block->row_list.empty());
}

TEST(ComputePageSkew, BiasedSamplesFallBackToOnePerRow) {
  Page page(0, 0);
  auto *row = new TO_ROW(RectBox(0, 0, 10, 10), 10, 0, 10);
  row->add_blob(RectBox(20, 0, 30, 10), 10, 0, 10);
  row->add_blob(RectBox(40, 0, 50, 10), 10, 0, 10);
  row->set_line(0.25f, 0.0f, 2.0f); // 3 / 2 / 2 = 0 samples
  TO_ROW_IT(&page.to_block->row_list).add_to_end(row);
  // Both results start at -1, which is neither expected value, so the checks also show that they
  // were written. With a single row on the page, its own gradient and error must come back
  // unchanged.
  float m = -1, err = -1;
  compute_page_skew(&page.blocks, m, err);
  EXPECT_FLOAT_EQ(m, 0.25f);
  EXPECT_FLOAT_EQ(err, 2.0f);
}

TEST(MakeSingleRow, EmptyBlockGetsAFakeBlobRow) {
  Page page(0, 0);
  make_single_row(ICOORD(1000, 400), true, page.to_block, &page.blocks);
  ASSERT_EQ(page.RowSizes(), (std::vector<int>{1}));
  BLOBNBOX *blob = BLOBNBOX_IT(TO_ROW_IT(&page.to_block->row_list).data()->blob_list()).data();
  // The expected box equals both the page size passed in and the bounds of the page block.
  EXPECT_EQ(blob->bounding_box(), TBOX(0, 0, 1000, 400));
}

TEST(MakeSingleRow, LoneBlobIsSplitIntoTheOutlinesItEncloses) {
  Page page(0, 0);
  page.to_block->line_size = 10;
  // A frame enclosing three squares.
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT it(&outlines);
  it.add_to_end(MakeRect(0, 0, 100, 40));
  // The hole spans 2 to 38 in height, and the three squares, 10 to 30, lie wholly inside it. That
  // makes the nesting frame, hole, squares.
  it.add_to_end(MakeRect(2, 2, 98, 38, true));
  for (int i = 0; i < 3; ++i)
    it.add_to_end(MakeRect(10 + i * 30, 10, 30 + i * 30, 30));
  auto *box = new BLOBNBOX(new C_BLOB(&outlines));
  box->set_owns_cblob(true);
  BLOBNBOX_IT(&page.to_block->blobs).add_to_end(box);
  make_single_row(ICOORD(1000, 400), true, page.to_block, &page.blocks);
  // The frame's hole is its one direct child: it is copied with the squares
  // inside it into one blob.
  EXPECT_EQ(page.RowSizes(), (std::vector<int>{1, 1}));
  // 36 is the height of the hole (38 - 2), not the frame's 40; it replaces the 10 set above.
  EXPECT_FLOAT_EQ(page.to_block->line_size, 36.0f);
}

TEST(MakeSingleRow, LoneBlobWithoutChildrenKeepsTheLineSize) {
  Page page(0, 0);
  page.to_block->line_size = 10;
  BLOBNBOX_IT(&page.to_block->blobs).add_to_end(RectBox(0, 0, 50, 40));
  make_single_row(ICOORD(1000, 400), true, page.to_block, &page.blocks);
  EXPECT_EQ(page.RowSizes(), (std::vector<int>{1}));
  // The blob is 40 high, yet the line size stays at 10 because there was nothing to split.
  EXPECT_FLOAT_EQ(page.to_block->line_size, 10.0f);
}

TEST(MostOverlappingRow, BlobAcrossTwoFullRowsIsRejected) {
  TO_ROW_LIST rows;
  TO_ROW_IT it(&rows);
  it.add_to_end(new TO_ROW(RectBox(0, 50, 10, 70), 70, 50, 20));
  it.add_to_end(new TO_ROW(RectBox(0, 20, 10, 40), 40, 20, 20));
  it.move_to_first();
  TO_ROW *best = nullptr;
  // The span from 15 to 75 covers both rows, 50 to 70 and 20 to 40, by their full 20 each, so
  // neither is the better choice.
  EXPECT_EQ(most_overlapping_row(&it, best, 75, 15, 20, false), FIT_REJECT);
  // Set back to the upper row so that this query does not depend on where the last one left the
  // iterator.
  it.move_to_first();
  // Well inside the upper row.
  EXPECT_EQ(most_overlapping_row(&it, best, 68, 52, 20, false), FIT_ASSIGN);
  // After an assignment the iterator must stand on the chosen row, so a caller can work through
  // either.
  EXPECT_EQ(best, it.data());
}

TEST(MostOverlappingRow, RowsThatFitOneLineAreMerged) {
  TO_ROW_LIST rows;
  TO_ROW_IT it(&rows);
  it.add_to_end(new TO_ROW(RectBox(0, 60, 10, 70), 70, 60, 30));
  it.add_to_end(new TO_ROW(RectBox(20, 50, 30, 58), 58, 50, 30));
  it.move_to_first();
  TO_ROW *best = nullptr;
  // The probe from 52 to 66 overlaps each row by 6. Together the rows span 50 to 70, and that 20
  // fits within the row size of 30, so they become one.
  most_overlapping_row(&it, best, 66, 52, 30, false);
  ASSERT_EQ(rows.length(), 1);
  EXPECT_EQ(best->blob_list()->length(), 2);
}

TEST(OccupationThreshold, WholeRangeWhenTheWindowsCoverIt) {
  std::vector<int32_t> occupation = {0, 10, 20, 10};
  std::vector<int32_t> thresholds(4);
  // The 5 is the two windows, 2 + 3, which exceed the 4 lines; 40 is the sum of the occupation and
  // 0 its minimum. One threshold therefore serves every line.
  compute_occupation_threshold(2, 3, 4, occupation.data(), thresholds.data());
  // divisor = ceil(5 / 0.4) = 13; (40 - 0) / 13 + 0 = 3.
  EXPECT_EQ(thresholds, (std::vector<int32_t>{3, 3, 3, 3}));
}

TEST(DropoutDistances, SignedDistanceToTheNearestRisingEdge) {
  // One rising edge at line 3.
  std::vector<int32_t> occupation = {0, 0, 0, 9, 9, 9, 0, 0};
  std::vector<int32_t> thresholds(8, 5);
  compute_dropout_distances(occupation.data(), thresholds.data(), 8);
  EXPECT_EQ(thresholds, (std::vector<int32_t>{3, 2, 1, 0, -1, -2, -3, -4}));
  std::vector<int32_t> flat(4, 0);
  std::vector<int32_t> none(4, 5);
  compute_dropout_distances(flat.data(), none.data(), 4);
  // Without an edge the values start at -(4 + 1) and keep falling, so each is larger in size than
  // the line count and no line seems close to an edge.
  EXPECT_EQ(none, (std::vector<int32_t>{-5, -6, -7, -8}));
}

TEST(DropoutRow, LoneRowKeptNearAnEdgeAndDeletedFarFromIt) {
  TO_ROW_LIST rows;
  TO_ROW_IT it(&rows);
  it.add_to_end(new TO_ROW(RectBox(0, 0, 10, 10), 10, 0, 10));
  // The result is true when the row should go. A distance of 3 is within the limit of 5, while -6
  // exceeds it in size; the sign does not matter here.
  EXPECT_FALSE(find_best_dropout_row(it.data(), 3, 5.0f, 10, &it, false));
  EXPECT_TRUE(find_best_dropout_row(it.data(), -6, 5.0f, 10, &it, false));
}

TEST(ComputeRowStats, AgreeingSpacingsSetTheBlockMeasures) {
  Page page(0, 0);
  page.to_block->line_spacing = 35;
  page.to_block->line_size = 20;
  TO_ROW_IT it(&page.to_block->row_list);
  float origins[] = {200, 170, 139, 110};
  for (float origin : origins) {
    auto *row = new TO_ROW(RectBox(0, 0, 10, 10), 10, 0, 10);
    // The rows share one box and a zero gradient, so their spacing comes from the origins alone:
    // gaps of 30, 31 and 29, with median 30.
    row->set_parallel_line(0.0f, origin, 0.0f);
    it.add_to_end(row);
  }
  compute_row_stats(page.to_block, false);
  EXPECT_FLOAT_EQ(page.to_block->line_spacing, 30.0f);
  EXPECT_FLOAT_EQ(page.to_block->line_size, 30.0f);
  // 39 is 1.3 times the new line size of 30.
  EXPECT_FLOAT_EQ(page.to_block->max_blob_size, 39.0f);
}

TEST(ComputeRowStats, TwoRowsLeaveTheMeasures) {
  Page page(0, 0);
  page.to_block->line_spacing = 35;
  page.to_block->line_size = 20;
  TO_ROW_IT it(&page.to_block->row_list);
  for (float origin : {100.0f, 60.05f}) {
    auto *row = new TO_ROW(RectBox(0, 0, 10, 10), 10, 0, 10);
    row->set_parallel_line(0.0f, origin, 0.0f);
    it.add_to_end(row);
  }
  compute_row_stats(page.to_block, false);
  // Two rows give a single gap, 39.95, which is not taken as evidence, so the preset 35 stays.
  EXPECT_FLOAT_EQ(page.to_block->line_spacing, 35.0f);
  // n = 1: the key row is the lower row.
  EXPECT_EQ(page.to_block->key_row, it.move_to_last());
  // The offset is the key row's origin modulo the kept spacing: 60.05 - 35 = 25.05.
  EXPECT_NEAR(page.to_block->baseline_offset, std::fmod(60.05f, 35.0f), 1e-3);
}

} // namespace
} // namespace zorvangel
