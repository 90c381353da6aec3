/*
 * Runs the straight-baseline step on synthetic blocks whose slope and spacing are known in
 * advance, so the fitted values can be checked against them. GridBlock supplies the rows, or none
 * at all for the page-skew fallback, and the spacing error is checked by itself with plain
 * numbers.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "../textord_fixture.h"
#include "baselinedetect.h"
#include "ocrblock.h"

namespace zorvangel {
namespace {

using testing_textord::RectBox;

// A block of rows of 20 boxes with baselines `spacing` apart, rising by
// slope per pixel.
struct GridBlock {
  // Declared before blocks because members are destroyed in reverse order: the list goes first,
  // then the BLOCK its TO_BLOCK was built on.
  std::unique_ptr<BLOCK> block;
  TO_BLOCK_LIST blocks;
  TO_BLOCK *to_block;
  GridBlock(int rows, int spacing, float slope) {
    block = std::make_unique<BLOCK>("", true, 0, 0, 0, 0, 1000, 1000);
    to_block = new TO_BLOCK(block.get());
    to_block->line_spacing = static_cast<float>(spacing);
    to_block->line_size = spacing * 0.6f;
    TO_BLOCK_IT(&blocks).add_to_end(to_block);
    for (int r = 0; r < rows; ++r) {
      TO_ROW *row = nullptr;
      int base = 800 - r * spacing;
      for (int i = 0; i < 20; ++i) {
        int left = 20 + i * 30;
        // Rounds to whole pixels: at slope 0.02 the rise is 0.4, so 0, at left 20 and 11.8, so 12,
        // at left 590. The slope is therefore checked within a tolerance.
        int b = base + static_cast<int>(std::lround(slope * left));
        BLOBNBOX *blob = RectBox(left, b, left + 20, b + 20);
        if (row == nullptr) {
          row = new TO_ROW(blob, b + 20, b, 30);
        } else {
          row->add_blob(blob, b + 20, b, 30);
        }
      }
      TO_ROW_IT(&to_block->row_list).add_to_end(row);
    }
  }
};

TEST(BaselineDetect, StraightBaselinesFollowTheRowsAndTheirSpacing) {
  GridBlock grid(4, 50, 0.02f);
  BaselineDetect detector(0, FCOORD(1.0f, 0.0f), &grid.blocks);
  detector.ComputeStraightBaselines(false);
  TO_ROW_IT it(&grid.to_block->row_list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EXPECT_NEAR(it.data()->m(), 0.02f, 0.002f);
  }
  EXPECT_NEAR(grid.to_block->line_spacing, 50.0f, 1.0f);
}

TEST(BaselineDetect, BlocksWithoutGoodRowsTakeThePageSkew) {
  GridBlock grid(0, 50, 0.0f);
  FCOORD page_skew(std::cos(0.05f), std::sin(0.05f));
  BaselineDetect detector(0, page_skew, &grid.blocks);
  detector.ComputeStraightBaselines(false);
  EXPECT_NEAR(detector.blocks()[0]->skew_angle(), 0.05, 1e-6);
}

TEST(BaselineBlock, SpacingModelErrorIsTheDistanceToTheNearestGridLine) {
  EXPECT_DOUBLE_EQ(BaselineBlock::SpacingModelError(105.0, 50.0, 0.0), 5.0);
  // Grid lines lie at 5 + 50k, so 130 is midway between 105 and 155 and gives the largest possible
  // error, half the spacing.
  EXPECT_DOUBLE_EQ(BaselineBlock::SpacingModelError(130.0, 50.0, 5.0), 25.0);
  EXPECT_DOUBLE_EQ(BaselineBlock::SpacingModelError(-24.0, 50.0, 0.0), 24.0);
}

} // namespace
} // namespace zorvangel
