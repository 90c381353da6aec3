/*
 * Checks the handling of small marks near letters: recognising the dot of an i, removing specks,
 * joining pieces that overlap in x and counting overlapping boxes. Rows are made directly from
 * boxes, and the checks look at which blobs stay in the row or are marked as joined.
 */
#include <memory>

#include <gtest/gtest.h>

#include "../textord_fixture.h"
#include "ocrblock.h"
#include "underlines.h"

namespace zorvangel {
namespace {

using testing_textord::RectBox;

// The list must not be empty, because the first box creates the row that set_line then uses.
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
  // Ownership lets the box free its blob when it goes out of scope; the same holds for the other
  // local boxes in this test.
  stem.set_owns_cblob(true);
  BLOBNBOX dot(MakeRectBlob(10, 24, 14, 28));
  dot.set_owns_cblob(true);
  EXPECT_TRUE(dot_of_i(&dot, &stem, row.get()));
  // The height matches the accepted dot, but x from 40 to 44 shares no column with the stem.
  BLOBNBOX far_dot(MakeRectBlob(40, 24, 44, 28));
  far_dot.set_owns_cblob(true);
  EXPECT_FALSE(dot_of_i(&far_dot, &stem, row.get()));
  // An arch below the dot: its legs rise on both sides of the dot's centre.
  BLOBNBOX arch(
      new C_BLOB(MakeOutline({ICOORD(6, 0), ICOORD(8, 0), ICOORD(8, 8), ICOORD(16, 8),
                              ICOORD(16, 0), ICOORD(18, 0), ICOORD(18, 12), ICOORD(6, 12)})));
  arch.set_owns_cblob(true);
  // The dot's centre is x = 12, midway between the legs at 6 to 8 and 16 to 18.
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
  // The box at 20 to 24 above the stem is its dot, while the 3 by 3 box at 60 has no stem below
  // it. Removing that one leaves four of the five.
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
  // The second box spans 2 to 8, inside the 0 to 10 of the first, with a gap of 2 pixels above it.
  // The third shares no column with them.
  TO_ROW *row = RowOf({TBOX(0, 0, 10, 20), TBOX(2, 22, 8, 26), TBOX(20, 0, 30, 20)});
  TO_ROW_IT(&to_block.row_list).add_to_end(row);
  pre_associate_blobs(ICOORD(500, 100), &to_block, FCOORD(1, 0), false);
  BLOBNBOX_IT it(row->blob_list());
  EXPECT_EQ(it.data()->bounding_box(), TBOX(0, 0, 10, 26));
  EXPECT_FALSE(it.data()->joined());
  // The absorbed piece stays in the list and is marked as joined, so code that walks the row must
  // skip it.
  EXPECT_TRUE(it.data_relative(1)->joined());
  EXPECT_FALSE(it.data_relative(2)->joined());
}

TEST(CountOverlaps, HalfOverlapInBothDirections) {
  BLOBNBOX_LIST blobs;
  BLOBNBOX_IT it(&blobs);
  for (int i = 0; i < 5; ++i)
    it.add_to_end(RectBox(i * 20, 0, i * 20 + 10, 20));
  // The blobs are 20 high: a minimum of 15 accepts the five of them and a minimum of 25 none. In
  // the last call the box starts at y = 15 and covers 5 of the 20 pixels, less than half.
  EXPECT_EQ(CountOverlaps(TBOX(0, 0, 100, 20), 15, &blobs), 5);
  EXPECT_EQ(CountOverlaps(TBOX(0, 0, 100, 20), 25, &blobs), 0);
  EXPECT_EQ(CountOverlaps(TBOX(0, 15, 100, 40), 15, &blobs), 0);
}

} // namespace
} // namespace zorvangel
