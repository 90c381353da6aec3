<<<<<<< HEAD
// The underline test and the restoration of characters that touch an
// underline.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "row_fixture.h"
=======
#include <memory>

#include <gtest/gtest.h>

#include "ocrblock.h"
#include "textord_fixture.h"
>>>>>>> main
#include "underlines.h"

namespace zorvangel {
namespace {

<<<<<<< HEAD
C_BLOB *BlobOfRects(const std::vector<std::vector<int>> &rects) {
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT out_it(&outlines);
  for (const auto &r : rects) {
    out_it.add_to_end(MakeRect(r[0], r[1], r[2], r[3]));
  }
  return new C_BLOB(&outlines);
}

TEST(TestUnderline, InkBelowOrBesideTheBand) {
  std::unique_ptr<C_BLOB> below(BlobOfRects({{0, -5, 40, -2}}));
  EXPECT_TRUE(test_underline(false, below.get(), 0, 10));
  // As much ink in the band as below it: a character, not an underline.
  std::unique_ptr<C_BLOB> even(BlobOfRects({{0, -4, 40, -2}, {0, 2, 40, 4}}));
  EXPECT_FALSE(test_underline(false, even.get(), 0, 10));
  // A letter standing in the band.
  std::unique_ptr<C_BLOB> letter(BlobOfRects({{0, 0, 8, 10}}));
  EXPECT_FALSE(test_underline(false, letter.get(), 0, 10));
  // A bar above the band.
  std::unique_ptr<C_BLOB> above(BlobOfRects({{0, 14, 40, 16}}));
  EXPECT_TRUE(test_underline(false, above.get(), 0, 10));
}

// A block of one row (baseline 0, x-height 20) and one underline blob.
struct UnderlinedBlock {
  explicit UnderlinedBlock(C_BLOB *underline) {
    TO_ROW *row = NewRow(20.0f, 0);
    AddRectBlob(row, 200, 0, 210, 20);
    TO_ROW_IT(&block.row_list).add_to_end(row);
    BLOBNBOX_IT(&block.underlines).add_to_end(OwningBox(underline));
    this->row = row;
  }
  std::vector<int> RowLefts() {
    std::vector<int> lefts;
    BLOBNBOX_IT it(row->blob_list());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      lefts.push_back(it.data()->bounding_box().left());
    }
    return lefts;
  }
  TO_BLOCK block;
  TO_ROW *row;
};

TEST(RestoreUnderlines, TwoCharactersGiveTwoRowBlobsAndThreeResiduals) {
  UnderlinedBlock page(BlobOfRects({{0, -4, 100, -1}, {10, -1, 20, 20}, {50, -1, 60, 20}}));
  restore_underlined_blobs(&page.block);
  EXPECT_EQ(page.RowLefts(), (std::vector<int>{10, 50, 200}));
  ASSERT_EQ(page.block.underlines.length(), 3);
  BLOBNBOX_IT it(&page.block.underlines);
  std::vector<int> lefts;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    lefts.push_back(it.data()->bounding_box().left());
    EXPECT_LT(it.data()->bounding_box().top(), 2);
  }
  EXPECT_EQ(lefts, (std::vector<int>{0, 20, 60}));
  BLOBNBOX_IT row_it(page.row->blob_list());
  const TBOX restored = row_it.data()->bounding_box();
  EXPECT_EQ(restored.left(), 10);
  EXPECT_EQ(restored.right(), 20);
  EXPECT_EQ(restored.top(), 20);
}

TEST(RestoreUnderlines, UntouchedOrBarelyTouchedUnderlineIsDropped) {
  // No character at all, and a character only 3 columns wide.
  std::vector<std::vector<std::vector<int>>> shapes = {
      {{0, -4, 100, -1}},
      {{0, -4, 100, -1}, {40, -1, 43, 20}},
  };
  for (const auto &shape : shapes) {
    UnderlinedBlock page(BlobOfRects(shape));
    restore_underlined_blobs(&page.block);
    EXPECT_EQ(page.RowLefts(), (std::vector<int>{200}));
    EXPECT_TRUE(page.block.underlines.empty());
  }
}

TEST(RestoreUnderlines, InkJustAboveTheBaselineMakesNoCell) {
  // Rising less than a tenth of the x-height above the baseline.
  UnderlinedBlock page(BlobOfRects({{0, -4, 100, -1}, {10, -1, 30, 1}}));
  restore_underlined_blobs(&page.block);
  EXPECT_EQ(page.RowLefts(), (std::vector<int>{200}));
}

TEST(MostOverlappingRow, BlobAboveEveryRowStillGetsOne) {
  TO_ROW_LIST rows;
  TO_ROW_IT row_it(&rows);
  for (int base : {100, 50, 0}) {
    TO_ROW *row = NewRow(20.0f, base);
    row->ascrise = 8.0f;
    row->descdrop = -6.0f;
    row_it.add_to_end(row);
  }
  std::unique_ptr<BLOBNBOX> high(OwningBox(MakeRectBlob(0, 300, 10, 320)));
  EXPECT_NE(most_overlapping_row(&rows, high.get()), nullptr);
  std::unique_ptr<BLOBNBOX> middle(OwningBox(MakeRectBlob(0, 50, 10, 70)));
  TO_ROW *found = most_overlapping_row(&rows, middle.get());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->baseline.y(0), 50.0);
  TO_ROW_LIST none;
  EXPECT_EQ(most_overlapping_row(&none, middle.get()), nullptr);
=======
using testing_textord::RectBox;

TO_ROW *RowOf(std::initializer_list<TBOX> boxes) {
  TO_ROW *row = nullptr;
  for (const TBOX &box : boxes) {
    BLOBNBOX *blob = RectBox(box.left(), box.bottom(), box.right(), box.top());
    if (row == nullptr) {
      row = new TO_ROW(blob, box.top(), box.bottom(), 30);
    } else {
      row->add_blob(blob, box.top(), box.bottom(), 30);
    }
  }
  row->set_line(0.0f, 0.0f, 0.0f);
  return row;
}

TEST(DotOfI, TallThinStemKeepsItsDot) {
  std::unique_ptr<TO_ROW> row(RowOf({TBOX(10, 0, 14, 20)}));
  BLOBNBOX stem(MakeRectBlob(10, 0, 14, 20));
  stem.set_owns_cblob(true);
  BLOBNBOX dot(MakeRectBlob(10, 24, 14, 28));
  dot.set_owns_cblob(true);
  EXPECT_TRUE(dot_of_i(&dot, &stem, row.get()));
  BLOBNBOX far_dot(MakeRectBlob(40, 24, 44, 28));
  far_dot.set_owns_cblob(true);
  EXPECT_FALSE(dot_of_i(&far_dot, &stem, row.get()));
  // An arch below the dot: its legs rise on both sides of the dot's centre.
  BLOBNBOX arch(new C_BLOB(MakeOutline({ICOORD(6, 0), ICOORD(8, 0), ICOORD(8, 8), ICOORD(16, 8),
                                        ICOORD(16, 0), ICOORD(18, 0), ICOORD(18, 12),
                                        ICOORD(6, 12)})));
  arch.set_owns_cblob(true);
  BLOBNBOX small_dot(MakeRectBlob(10, 14, 14, 17));
  small_dot.set_owns_cblob(true);
  EXPECT_TRUE(dot_of_i(&small_dot, &arch, row.get()));
  // A solid square of the same size has no strokes inside the strips.
  BLOBNBOX square(MakeRectBlob(4, 0, 20, 12));
  square.set_owns_cblob(true);
  EXPECT_FALSE(dot_of_i(&small_dot, &square, row.get()));
}

TEST(VigorousNoiseRemoval, SpecksGoUnlessTheyDotAnI) {
  BLOCK block("", true, 0, 0, 0, 0, 500, 100);
  TO_BLOCK to_block(&block);
  TO_ROW *row = RowOf({TBOX(0, 0, 12, 20), TBOX(20, 0, 24, 20), TBOX(20, 24, 24, 28),
                       TBOX(40, 0, 52, 20), TBOX(60, 5, 63, 8)});
  TO_ROW_IT(&to_block.row_list).add_to_end(row);
  vigorous_noise_removal(&to_block);
  // The dot over the stem stays; the speck at the end goes.
  EXPECT_EQ(row->blob_list()->length(), 4);
  // A row of nothing taller than 7 pixels keeps everything.
  TO_ROW *low = RowOf({TBOX(0, 0, 5, 5), TBOX(10, 0, 12, 2)});
  TO_ROW_IT(&to_block.row_list).add_to_end(low);
  vigorous_noise_removal(&to_block);
  EXPECT_EQ(low->blob_list()->length(), 2);
}

TEST(PreAssociateBlobs, OverlappingPiecesAreJoined) {
  BLOCK block("", true, 0, 0, 0, 0, 500, 100);
  TO_BLOCK to_block(&block);
  to_block.line_size = 30;
  TO_ROW *row = RowOf({TBOX(0, 0, 10, 20), TBOX(2, 22, 8, 26), TBOX(20, 0, 30, 20)});
  TO_ROW_IT(&to_block.row_list).add_to_end(row);
  pre_associate_blobs(ICOORD(500, 100), &to_block, FCOORD(1, 0), false);
  BLOBNBOX_IT it(row->blob_list());
  EXPECT_EQ(it.data()->bounding_box(), TBOX(0, 0, 10, 26));
  EXPECT_FALSE(it.data()->joined());
  EXPECT_TRUE(it.data_relative(1)->joined());
  EXPECT_FALSE(it.data_relative(2)->joined());
}

TEST(CountOverlaps, HalfOverlapInBothDirections) {
  BLOBNBOX_LIST blobs;
  BLOBNBOX_IT it(&blobs);
  for (int i = 0; i < 5; ++i) it.add_to_end(RectBox(i * 20, 0, i * 20 + 10, 20));
  EXPECT_EQ(CountOverlaps(TBOX(0, 0, 100, 20), 15, &blobs), 5);
  EXPECT_EQ(CountOverlaps(TBOX(0, 0, 100, 20), 25, &blobs), 0);
  EXPECT_EQ(CountOverlaps(TBOX(0, 15, 100, 40), 15, &blobs), 0);
>>>>>>> main
}

} // namespace
} // namespace zorvangel
