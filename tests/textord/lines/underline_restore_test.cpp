// The underline test and the restoration of characters that touch an
// underline.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "row_fixture.h"
#include "underline_restore.h"

namespace zorvangel {
namespace {

// Each rectangle must list four values, which are indexed without a check: left, bottom, right and
// top. Several rectangles give one blob with several outlines, so touching parts can be described
// separately.
C_BLOB *BlobOfRects(const std::vector<std::vector<int>> &rects) {
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT out_it(&outlines);
  for (const auto &r : rects) {
    out_it.add_to_end(MakeRect(r[0], r[1], r[2], r[3]));
  }
  return new C_BLOB(&outlines);
}

// The last two arguments set the band from y = 0 to y = 10. The verdict comes from comparing the
// ink inside this band with the ink outside it.
TEST(TestUnderline, InkBelowOrBesideTheBand) {
  // The whole bar lies between -5 and -2, so nothing of it is in the band.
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
  // The row starts with a letter at 200 to 210, well clear of underlines that end at 100. It
  // should stay the last blob of the row, which makes 200 a marker in the results of RowLefts.
  explicit UnderlinedBlock(C_BLOB *underline) {
    TO_ROW *row = NewRow(20.0f, 0);
    AddRectBlob(row, 200, 0, 210, 20);
    // The block's list holds the row from here on; the plain pointer kept below is valid as long
    // as the block lives.
    TO_ROW_IT(&block.row_list).add_to_end(row);
    BLOBNBOX_IT(&block.underlines).add_to_end(OwningBox(underline));
    // The local variable hides the member of the same name, so the member has to be named through
    // this.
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
  // The bar covers 0 to 100, with letters standing on it at 10 to 20 and 50 to 60. Cutting the
  // letters out leaves pieces of the bar that start at 0, 20 and 60.
  UnderlinedBlock page(BlobOfRects({{0, -4, 100, -1}, {10, -1, 20, 20}, {50, -1, 60, 20}}));
  restore_underlined_blobs(&page.block);
  // The restored letters must be placed in order of x, before the letter that was already in the
  // row.
  EXPECT_EQ(page.RowLefts(), (std::vector<int>{10, 50, 200}));
  ASSERT_EQ(page.block.underlines.length(), 3);
  BLOBNBOX_IT it(&page.block.underlines);
  std::vector<int> lefts;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    lefts.push_back(it.data()->bounding_box().left());
    // The limit of 2 is a tenth of the x-height of 20, so no residual may keep part of a letter.
    EXPECT_LT(it.data()->bounding_box().top(), 2);
  }
  EXPECT_EQ(lefts, (std::vector<int>{0, 20, 60}));
  BLOBNBOX_IT row_it(page.row->blob_list());
  // The first blob in the row is the letter cut out at 10, which must keep its full width and its
  // top at 20.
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
    // The original blob must leave the underline list even when it gives nothing back to the row.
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
  // With an x-height of 20, a rise of 8 and a drop of 6, the rows reach from 94 to 128, 44 to 78
  // and -6 to 28. They do not overlap, so the blob at 50 to 70 has one clear owner.
  for (int base : {100, 50, 0}) {
    TO_ROW *row = NewRow(20.0f, base);
    row->ascrise = 8.0f;
    row->descdrop = -6.0f;
    row_it.add_to_end(row);
  }
  // This blob is far above the top row's reach of 128; the test asks for some row but does not fix
  // which.
  std::unique_ptr<BLOBNBOX> high(OwningBox(MakeRectBlob(0, 300, 10, 320)));
  EXPECT_NE(most_overlapping_row(&rows, high.get()), nullptr);
  std::unique_ptr<BLOBNBOX> middle(OwningBox(MakeRectBlob(0, 50, 10, 70)));
  TO_ROW *found = most_overlapping_row(&rows, middle.get());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->baseline.y(0), 50.0);
  // Null is the answer for an empty list, so callers must be ready for it.
  TO_ROW_LIST none;
  EXPECT_EQ(most_overlapping_row(&none, middle.get()), nullptr);
}

} // namespace
} // namespace zorvangel
