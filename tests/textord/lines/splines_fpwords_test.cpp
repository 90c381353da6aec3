/*
 * Builds text rows out of synthetic boxes and checks two stages on them: fitting a baseline as
 * straight segments, and cutting a fixed-pitch row into words. The baseline tests vary the bottoms
 * of the boxes, then look at the segment count, the segment starts and the coefficients. The word
 * tests fill chosen cells of a ruled row, so that empty cells should come back as blanks before
 * the next word. A row put in a block's list belongs to that block, while a row used alone is held
 * by a unique_ptr.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../textord_fixture.h"
#include "fpwords.h"
#include "ocrblock.h"
#include "rowmaking.h"
#include "scoped_setting.h"
#include "splines.h"

namespace zorvangel {
namespace {

using testing_textord::RectBox;
using testing_textord::TestTextord;

// A row of n boxes 10 wide every 20 pixels, bottoms given by bottom(i).
template <class F>
TO_ROW *RowOfBoxes(int n, F bottom) {
  // The first box creates the row and later ones join it, so n must be at least 1; with n = 0 the
  // set_line call below would go through a null pointer.
  TO_ROW *row = nullptr;
  for (int i = 0; i < n; ++i) {
    int b = bottom(i);
    BLOBNBOX *blob = RectBox(i * 20, b, i * 20 + 10, b + 20);
    if (row == nullptr) {
      row = new TO_ROW(blob, b + 20, b, 30);
    } else {
      row->add_blob(blob, b + 20, b, 30);
    }
  }
  row->set_line(0.0f, 0.0f, 0.0f);
  return row;
}

TEST(BaselineSplines, DefaultsGiveOneStraightSegment) {
  BLOCK block("", true, 0, 0, 0, 0, 1000, 100);
  TO_BLOCK to_block(&block);
  to_block.line_size = 30;
  // Bottoms alternate in runs of five boxes at 0 and five at 10, yet the expected result is a
  // single segment.
  TO_ROW *row = RowOfBoxes(30, [](int i) { return i % 10 < 5 ? 0 : 10; });
  TO_ROW_IT(&to_block.row_list).add_to_end(row);
  TO_ROW_IT(&to_block.row_list).add_to_end(new TO_ROW());
  {
    // The inner braces end the override, so the old value is back before the expectations run.
    ScopedSetting old_baselines(textord_old_baselines, false);
    TestTextord().make_spline_rows(&to_block, 0.0f, false);
  }
  EXPECT_EQ(to_block.row_list.length(), 1); // the empty row is gone
  EXPECT_EQ(row->baseline.segments(), 1);
  EXPECT_EQ(row->baseline.xcoords()[0], 0);
}

TEST(BaselineSplines, ShortRowsAreNotSegmented) {
  BLOCK block("", true, 0, 0, 0, 0, 1000, 100);
  TO_BLOCK to_block(&block);
  to_block.line_size = 30;
  // This row is not put in the block's list, so the test itself must free it.
  std::unique_ptr<TO_ROW> row(RowOfBoxes(6, [](int i) { return i * 5; }));
  int32_t segments = 0;
  std::vector<int32_t> xstarts(7);
  EXPECT_FALSE(segment_baseline(row.get(), &to_block, segments, xstarts.data()));
  EXPECT_EQ(segments, 1);
  // The single segment ends at the right edge of the last box: 5 * 20 + 10 = 110.
  EXPECT_EQ(xstarts[1], 110);
}

TEST(BaselineSplines, CurvedRowGetsPiecewiseLines) {
  BLOCK block("", true, 0, 0, 0, 0, 1000, 100);
  TO_BLOCK to_block(&block);
  to_block.line_size = 30;
  std::unique_ptr<TO_ROW> row(RowOfBoxes(30, [](int i) { return i < 15 ? 0 : 12; }));
  int32_t segments = 0;
  std::vector<int32_t> xstarts(31);
  // The caller owns the returned array, which holds three coefficients for a segment.
  std::unique_ptr<double[]> coeffs(
      linear_spline_baseline(row.get(), &to_block, segments, xstarts.data()));
  EXPECT_EQ(segments, 5);
  EXPECT_EQ(xstarts[0], 0);
  // Index 2 is the constant term of the first segment, which lies on the boxes whose bottoms are
  // 0.
  EXPECT_NEAR(coeffs[2], 0.0, 1e-6);
  // A window of zero or less must still give a usable segmentation, so just the lower bound on the
  // count is checked.
  for (int window : {0, -3}) {
    ScopedSetting medianwin(textord_spline_medianwin, window);
    segment_baseline(row.get(), &to_block, segments, xstarts.data());
    std::unique_ptr<double[]> more(
        linear_spline_baseline(row.get(), &to_block, segments, xstarts.data()));
    EXPECT_GE(segments, 1);
  }
}

// A fixed-pitch row of 10-wide blobs at the given cell indices, pitch 20,
// with cell boundaries every 20 pixels from 0 to 20 x cells.
TO_ROW *FixedRow(const std::vector<int> &filled, int cells) {
  TO_ROW *row = nullptr;
  for (int cell : filled) {
    // The box is centred in its cell: cell 3 spans 60 to 80 and its box 65 to 75.
    BLOBNBOX *blob = RectBox(cell * 20 + 5, 0, cell * 20 + 15, 20);
    if (row == nullptr) {
      row = new TO_ROW(blob, 20, 0, 30);
    } else {
      row->add_blob(blob, 20, 0, 30);
    }
  }
  row->fixed_pitch = 20;
  ICOORDELT_IT it(&row->char_cells);
  // The loop includes the end value because n cells have n + 1 boundaries; 6 cells give 0, 20, up
  // to 120.
  for (int i = 0; i <= cells; ++i)
    it.add_to_end(new ICOORDELT(static_cast<int16_t>(i * 20), 0));
  // One flat segment at y = 0, wide enough to cover the boxes and boundaries used in these tests.
  int32_t xstarts[2] = {-100, 30000};
  double coeffs[3] = {0, 0, 0};
  row->baseline = QSPLINE(1, xstarts, coeffs);
  return row;
}

std::vector<int> Blanks(ROW *row) {
  std::vector<int> blanks;
  WERD_IT it(row->word_list());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward())
    blanks.push_back(it.data()->blanks());
  return blanks;
}

TEST(FixedPitchWords, CellsMakeBlobsAndEmptyCellsSpaces) {
  // Cell 2 is empty, so cells 0 and 1 form a word of two blobs, and cells 3 to 5 form a second
  // word with one blank before it.
  std::unique_ptr<TO_ROW> row(FixedRow({0, 1, 3, 4, 5}, 6));
  std::unique_ptr<ROW> words(fixed_pitch_words(row.get(), FCOORD(1, 0)));
  ASSERT_NE(words, nullptr);
  ASSERT_EQ(words->word_list()->length(), 2);
  WERD_IT it(words->word_list());
  EXPECT_TRUE(it.data()->flag(W_BOL));
  EXPECT_TRUE(it.data()->flag(W_DONT_CHOP));
  EXPECT_EQ(it.data()->cblob_list()->length(), 2);
  EXPECT_EQ(Blanks(words.get()), (std::vector<int>{0, 1}));
  EXPECT_TRUE(it.data_relative(1)->flag(W_EOL));
}

TEST(FixedPitchWords, OneBoundaryIsNotEnough) {
  // Zero cells leave the single boundary at x = 0, which encloses nothing; the blob at 5 to 15 is
  // the one named in the message.
  std::unique_ptr<TO_ROW> row(FixedRow({0}, 0));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(fixed_pitch_words(row.get(), FCOORD(1, 0)), nullptr);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Row without enough char cells!"), std::string::npos);
  EXPECT_NE(err.find("Leftmost blob is at (5,0)"), std::string::npos);
}

TEST(FixedPitchWords, HugeGapsSaturateInsteadOfWrapping) {
  // 300 empty cells between two words: the blank count stays at 255.
  std::unique_ptr<TO_ROW> row(FixedRow({0, 302}, 303));
  std::unique_ptr<ROW> words(fixed_pitch_words(row.get(), FCOORD(1, 0)));
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(Blanks(words.get()), (std::vector<int>{0, 255}));
}

} // namespace
} // namespace zorvangel
