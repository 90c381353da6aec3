// Text blocks: construction, copies, row order and stacking, row margins and
// drop capitals, rotation, diagnostics and the block-list operations.
#include "ocrblock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "block_fixtures.h"

namespace zorvangel {
namespace {

using testing_blocks::MakeFlatRow;
using testing_blocks::MakeWord;

TBOX Box(int left, int bottom, int right, int top) {
  return TBOX(ICOORD(left, bottom), ICOORD(right, top));
}

// A row on a flat baseline at the box's bottom holding one word per box.
ROW *RowOfWords(float x_height, std::initializer_list<TBOX> word_boxes) {
  // The search for the lowest bottom starts at the largest 16-bit value, so the first box replaces
  // it. An empty list would leave the baseline up there; callers pass at least one box.
  int bottom = 32767;
  for (const TBOX &box : word_boxes) {
    bottom = std::min<int>(bottom, box.bottom());
  }
  ROW *row = MakeFlatRow(static_cast<float>(bottom), x_height);
  WERD_IT it(row->word_list());
  for (const TBOX &box : word_boxes) {
    it.add_to_end(MakeWord({box}));
  }
  // Must come after the words are in place, as the tests read the row's box and expect it to
  // enclose them.
  row->recalc_bounding_box();
  return row;
}

// The block's list takes the row over, so tests keep using the pointer afterwards but do not
// delete it.
void AddRow(BLOCK *block, ROW *row) {
  ROW_IT it(block->row_list());
  it.add_to_end(row);
}

std::vector<TBOX> RowBoxes(BLOCK *block) {
  std::vector<TBOX> boxes;
  ROW_IT it(block->row_list());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    boxes.push_back(it.data()->bounding_box());
  }
  return boxes;
}

// Copies the points out as plain pairs in list order, so a whole side can be compared at once. A
// box gives two points per side, the lower one first.
std::vector<std::pair<int, int>> Side(ICOORDELT_LIST *side) {
  std::vector<std::pair<int, int>> points;
  ICOORDELT_IT it(side);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    points.emplace_back(it.data()->x(), it.data()->y());
  }
  return points;
}

// The output goes to stderr and is caught there. Captures cannot be nested, so this must not be
// called while a test has one open.
std::string Printed(BLOCK *block, bool dump) {
  ::testing::internal::CaptureStderr();
  block->print(nullptr, dump);
  return ::testing::internal::GetCapturedStderr();
}

TEST(BlockTest, ConstructorSetsRegionAndDefaults) {
  BLOCK block("name", false, 3, 9, 10, 20, 110, 220);
  EXPECT_EQ(block.pdblk.bounding_box(), Box(10, 20, 110, 220));
  EXPECT_EQ(block.pdblk.poly_block(), nullptr);
  EXPECT_STREQ(block.name(), "name");
  EXPECT_FALSE(block.prop());
  EXPECT_FALSE(block.right_to_left());
  EXPECT_EQ(block.kern(), 3);
  EXPECT_EQ(block.space(), 9);
  EXPECT_EQ(block.fixed_pitch(), 0);
  // The pitch starts at 0 and becomes -1 through this call, so the order of the two checks around
  // it matters.
  block.check_pitch();
  EXPECT_EQ(block.fixed_pitch(), -1);
  EXPECT_EQ(block.font(), -1);
  EXPECT_EQ(block.x_height(), 0);
  EXPECT_EQ(block.cell_over_xheight(), 2.0f);
  EXPECT_EQ(block.median_size(), ICOORD(0, 0));
  // Rotations are kept as cosine and sine, so (1, 0) means no turn.
  EXPECT_EQ(block.re_rotation(), FCOORD(1.0f, 0.0f));
  EXPECT_EQ(block.classify_rotation(), FCOORD(1.0f, 0.0f));
  EXPECT_EQ(block.skew(), FCOORD(1.0f, 0.0f));
  EXPECT_TRUE(block.row_list()->empty());
  EXPECT_TRUE(block.para_list()->empty());
  EXPECT_TRUE(block.blob_list()->empty());
  EXPECT_TRUE(block.reject_blobs()->empty());
  // The fields that text ordering and layout analysis fill in.
  block.set_xheight(23);
  block.set_cell_over_xheight(1.75f);
  block.set_median_size(12, 30);
  block.set_font(4);
  EXPECT_EQ(block.x_height(), 23);
  EXPECT_EQ(block.cell_over_xheight(), 1.75f);
  EXPECT_EQ(block.median_size(), ICOORD(12, 30));
  EXPECT_EQ(block.font(), 4);
}

TEST(BlockDeathTest, NullNameAborts) {
  EXPECT_DEATH(BLOCK(nullptr, true, 0, 0, 0, 0, 1, 1), "name != nullptr");
}

TEST(BlockTest, KerningKeepsTheLowByte) {
  BLOCK block("k", true, 300, 0, 0, 0, 10, 10);
  // 300 = 256 + 44, and what is left in one byte is 44. Printing shows the stored value too, not
  // the argument.
  EXPECT_EQ(block.kern(), 44);
  EXPECT_NE(Printed(&block, false).find("Kerning= 44\n"), std::string::npos);
}

TEST(BlockTest, PrintListsFieldsAndSides) {
  BLOCK block("zones.uzn", true, 1, 2, 0, 0, 10, 20);
  std::string expected =
      "Bounding box=(0,0)->(10,20)\nProportional= TRUE\nKerning= 1\nSpacing= 2\n"
      "Fixed_pitch=0\nFilename= zones.uzn\n";
  EXPECT_EQ(Printed(&block, false), expected);
  EXPECT_EQ(Printed(&block, true), expected +
                                       "Left side coords are:\n(0,0) (0,20) \n"
                                       "Right side coords are:\n(10,0) (10,20) \n");
}

TEST(BlockTest, AssignmentCopiesPropertiesNotRows) {
  BLOCK source("src", false, 4, 6, 0, 0, 50, 60);
  source.set_re_rotation(FCOORD(0.0f, 1.0f));
  source.set_classify_rotation(FCOORD(0.0f, -1.0f));
  source.set_skew(FCOORD(0.6f, 0.8f));
  source.set_right_to_left(true);
  AddRow(&source, RowOfWords(10, {Box(0, 0, 10, 10)}));
  BLOCK target("dst", true, 0, 0, 100, 100, 200, 200);
  // The target gets a row of its own to show that assignment empties the list: it neither keeps
  // the old row nor takes a copy of the source's.
  AddRow(&target, RowOfWords(10, {Box(100, 100, 110, 110)}));
  target = source;
  EXPECT_TRUE(target.row_list()->empty());
  EXPECT_EQ(source.row_list()->length(), 1);
  EXPECT_STREQ(target.name(), "src");
  EXPECT_FALSE(target.prop());
  EXPECT_EQ(target.kern(), 4);
  EXPECT_EQ(target.space(), 6);
  EXPECT_EQ(target.pdblk.bounding_box(), Box(0, 0, 50, 60));
  EXPECT_EQ(target.re_rotation(), FCOORD(0.0f, 1.0f));
  EXPECT_EQ(target.classify_rotation(), FCOORD(0.0f, -1.0f));
  EXPECT_EQ(target.skew(), FCOORD(0.6f, 0.8f));
  // Left as they were.
  EXPECT_FALSE(target.right_to_left());
}

TEST(BlockTest, SortRowsPutsTopRowFirst) {
  BLOCK block("", true, 0, 0, 0, 0, 100, 100);
  AddRow(&block, RowOfWords(10, {Box(0, 10, 10, 20)}));
  AddRow(&block, RowOfWords(10, {Box(0, 70, 10, 80)}));
  AddRow(&block, RowOfWords(10, {Box(0, 40, 10, 50)}));
  // The rows were added with tops 20, 80 and 50, so neither the order of insertion nor its reverse
  // would pass for a sorted list.
  block.sort_rows();
  EXPECT_EQ(RowBoxes(&block),
            (std::vector<TBOX>{Box(0, 70, 10, 80), Box(0, 40, 10, 50), Box(0, 10, 10, 20)}));
  ROW_IT it(block.row_list());
  // A negative result puts the first argument ahead: top 80 comes before top 50. Equal tops give
  // 0.
  EXPECT_LT(decreasing_top_order(it.data(), it.data_relative(1)), 0);
  EXPECT_EQ(decreasing_top_order(it.data(), it.data()), 0);
}

TEST(BlockTest, CompressStacksRowsFromTopLeft) {
  BLOCK block("", true, 0, 0, 10, 100, 400, 500);
  AddRow(&block, RowOfWords(10, {Box(60, 300, 200, 330)}));
  AddRow(&block, RowOfWords(10, {Box(50, 400, 300, 420)}));
  // Rows are stacked by decreasing top, whatever order they were added in. The row with top 420 is
  // 250 wide and 20 high and goes to the corner (10, 500), ending at bottom 480. The next one
  // starts 5 lower at 475 and, being 30 high, ends at 445. The block's box then shrinks to the
  // stack.
  block.compress();
  EXPECT_EQ(RowBoxes(&block), (std::vector<TBOX>{Box(10, 480, 260, 500), Box(10, 445, 150, 475)}));
  EXPECT_EQ(block.pdblk.bounding_box(), Box(10, 445, 260, 500));
  // The sides are rebuilt from the new box, so they must not keep the old corners at 100 and 400.
  EXPECT_EQ(Side(block.pdblk.left_side()),
            (std::vector<std::pair<int, int>>{{10, 445}, {10, 500}}));
  EXPECT_EQ(Side(block.pdblk.right_side()),
            (std::vector<std::pair<int, int>>{{260, 445}, {260, 500}}));
  // The words moved with their rows.
  ROW_IT it(block.row_list());
  EXPECT_EQ(WERD_IT(it.data()->word_list()).data()->bounding_box(), Box(10, 480, 260, 500));
}

TEST(BlockTest, CompressWithoutRowsLeavesInvertedPointBox) {
  BLOCK block("", true, 0, 0, 10, 100, 400, 500);
  // The result fits a position that starts at the top, drops by each row's height plus 5, and gets
  // 5 added back for the bottom: 440 + 5 = 445 with the two rows above, 500 + 5 = 505 with none.
  // The bottom thus ends up over the top, and callers must not take such a box for a real area.
  block.compress();
  const TBOX &box = block.pdblk.bounding_box();
  EXPECT_EQ(box.left(), 10);
  EXPECT_EQ(box.bottom(), 505);
  EXPECT_EQ(box.right(), 10);
  EXPECT_EQ(box.top(), 500);
}

TEST(BlockTest, CompressWithShiftStartsAtMovedCorner) {
  BLOCK block("", true, 0, 0, 10, 100, 400, 500);
  AddRow(&block, RowOfWords(10, {Box(50, 400, 300, 420)}));
  // The shift moves the starting corner from (10, 500) to (0, 400). The row, 250 wide and 20 high,
  // hangs from there.
  block.compress(ICOORD(-10, -100));
  EXPECT_EQ(RowBoxes(&block), (std::vector<TBOX>{Box(0, 380, 250, 400)}));
  EXPECT_EQ(block.pdblk.bounding_box(), Box(0, 380, 250, 400));
}

TEST(BlockTest, RotateAndReflectFollowThePolygon) {
  BLOCK block("", true, 0, 0, 0, 0, 10, 20);
  // Without a polygon nothing changes.
  block.rotate(FCOORD(0.0f, 1.0f));
  block.reflect_polygon_in_y_axis();
  EXPECT_EQ(block.pdblk.bounding_box(), Box(0, 0, 10, 20));
  block.pdblk.set_poly_block(new POLY_BLOCK(Box(0, 0, 10, 20), PBT_FLOWING_TEXT));
  // A quarter turn to the left takes (x, y) to (-y, x), so the corner (10, 20) lands on (-20, 10).
  // The block's box is then taken from the turned polygon.
  block.rotate(FCOORD(0.0f, 1.0f));
  EXPECT_EQ(block.pdblk.bounding_box(), Box(-20, 0, 0, 10));
  // Mirroring negates x, so the range -20 to 0 becomes 0 to 20 while y stays.
  block.reflect_polygon_in_y_axis();
  EXPECT_EQ(block.pdblk.bounding_box(), Box(0, 0, 20, 10));
  // The sides stay as they were.
  EXPECT_EQ(Side(block.pdblk.left_side()), (std::vector<std::pair<int, int>>{{0, 0}, {0, 20}}));
}

TEST(BlockTest, RestrictedBoxUnitesRows) {
  BLOCK block("", true, 0, 0, 0, 0, 100, 100);
  // A block without rows gives the default box, not the block's own region.
  EXPECT_EQ(block.restricted_bounding_box(true, true), TBOX());
  AddRow(&block, RowOfWords(10, {Box(5, 50, 20, 60)}));
  AddRow(&block, RowOfWords(10, {Box(30, 10, 40, 20)}));
  EXPECT_EQ(block.restricted_bounding_box(false, false), Box(5, 10, 40, 60));
}

TEST(BlockTest, RowMarginsNeedTwoRows) {
  BLOCK block("", true, 0, 0, 0, 0, 100, 100);
  ROW *row = RowOfWords(10, {Box(20, 50, 80, 60)});
  // Measured margins would both be 20 here, so 7 and 8 surviving shows that a single row is left
  // alone.
  row->set_lmargin(7);
  row->set_rmargin(8);
  AddRow(&block, row);
  block.compute_row_margins();
  EXPECT_EQ(row->lmargin(), 7);
  EXPECT_EQ(row->rmargin(), 8);
  EXPECT_FALSE(row->has_drop_cap());
}

TEST(BlockTest, RowMarginsMeasureToTheBlockBox) {
  BLOCK block("", true, 0, 0, 0, 0, 100, 100);
  ROW *first = RowOfWords(10, {Box(20, 70, 40, 80), Box(50, 70, 90, 80)});
  ROW *second = RowOfWords(10, {Box(5, 40, 60, 50)});
  AddRow(&block, first);
  AddRow(&block, second);
  // Each margin is the gap between the row's words and the block's box on that side: 20 - 0 and
  // 100 - 90 for the first row, 5 - 0 and 100 - 60 for the second.
  block.compute_row_margins();
  EXPECT_FALSE(first->has_drop_cap());
  EXPECT_EQ(first->lmargin(), 20);
  EXPECT_EQ(first->rmargin(), 10);
  EXPECT_EQ(second->lmargin(), 5);
  EXPECT_EQ(second->rmargin(), 40);
}

TEST(BlockTest, RowMarginsMeasureToThePolygon) {
  BLOCK block("", true, 0, 0, 0, 0, 100, 100);
  // The polygon's left edge is at x 10 from y 0 to 60 and at x 30 above.
  ICOORDELT_LIST vertices;
  ICOORDELT_IT v_it(&vertices);
  for (auto p : std::vector<std::pair<int, int>>{
           {30, 100}, {30, 60}, {10, 60}, {10, 0}, {100, 0}, {100, 100}}) {
    v_it.add_to_end(new ICOORDELT(p.first, p.second));
  }
  // With a polygon set, its edges replace the box as the reference. Against the box both left
  // margins would be 40, so the differing values below can come from the polygon alone.
  block.pdblk.set_poly_block(new POLY_BLOCK(&vertices, PBT_FLOWING_TEXT));
  ROW *first = RowOfWords(10, {Box(40, 70, 90, 80)});
  ROW *second = RowOfWords(10, {Box(40, 40, 90, 50)});
  AddRow(&block, first);
  AddRow(&block, second);
  block.compute_row_margins();
  // Measured at baseline + x-height: y 80 and y 50.
  EXPECT_EQ(first->lmargin(), 10);
  EXPECT_EQ(second->lmargin(), 30);
  EXPECT_EQ(first->rmargin(), 10);
  EXPECT_EQ(second->rmargin(), 10);
}

TEST(BlockTest, DropCapShortensTheMarginsOfRowsBesideIt) {
  BLOCK block("", true, 0, 0, 0, 0, 200, 200);
  // The first row's first word is a tall capital reaching down past the
  // middle of the second row.
  ROW *first = MakeFlatRow(150, 20);
  // The words are added by hand because RowOfWords would put the baseline at the lowest bottom,
  // 100. Here it has to stay at 150, so that the capital hangs 50 units below it.
  WERD_IT w_it(first->word_list());
  w_it.add_to_end(MakeWord({Box(10, 100, 40, 170)}));
  w_it.add_to_end(MakeWord({Box(50, 150, 150, 170)}));
  first->recalc_bounding_box();
  ROW *second = RowOfWords(20, {Box(50, 110, 150, 130)});
  // The word space counts as part of the gap next to the capital and is subtracted from the
  // margin.
  second->set_space(5);
  ROW *third = RowOfWords(20, {Box(20, 50, 150, 70)});
  AddRow(&block, first);
  AddRow(&block, second);
  AddRow(&block, third);
  // The capital spans y 100 to 170. The second row, from 110 to 130, is beside it and is measured
  // from the capital's right edge at 40, not from the box, which would give 50. The third row ends
  // at 70, under the capital's bottom.
  block.compute_row_margins();
  EXPECT_TRUE(first->has_drop_cap());
  EXPECT_FALSE(second->has_drop_cap());
  // The second row lies beside the capital: 50 - 5 - 40 = 5 from it.
  EXPECT_EQ(second->lmargin(), 5);
  // The third row lies below the capital and keeps its distance to the box.
  EXPECT_EQ(third->lmargin(), 20);
  // The capital's own row starts left of the capital's right edge: 0.
  EXPECT_EQ(first->lmargin(), 0);
}

TEST(BlockListTest, SegmentationStats) {
  BLOCK_LIST blocks;
  ::testing::internal::CaptureStderr();
  PrintSegmentationStats(&blocks);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Block list stats:\nBlocks = 0\nRows = 0\nWords = 0\nBlobs = 0\n");
  BLOCK_IT b_it(&blocks);
  auto *block = new BLOCK("", true, 0, 0, 0, 0, 100, 100);
  b_it.add_to_end(block);
  b_it.add_to_end(new BLOCK("", true, 0, 0, 0, 0, 100, 100));
  ROW *row = RowOfWords(10, {Box(0, 0, 10, 10), Box(20, 0, 30, 10)});
  WERD *word = WERD_IT(row->word_list()).data();
  C_BLOB_IT(word->cblob_list()).add_to_end(MakeRectBlob(11, 0, 12, 5));
  // This rejected blob is not counted: the four blobs reported are the three that came with the
  // words and the good one added above.
  C_BLOB_IT(word->rej_cblob_list()).add_to_end(MakeRectBlob(11, 8, 12, 9));
  AddRow(block, row);
  AddRow(block, RowOfWords(10, {Box(0, 30, 10, 40)}));
  ::testing::internal::CaptureStderr();
  // The second block has no rows but still counts, hence two blocks for two rows.
  PrintSegmentationStats(&blocks);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Block list stats:\nBlocks = 2\nRows = 2\nWords = 3\nBlobs = 4\n");
}

TEST(BlockListTest, ExtractBlobsTakesGoodThenRejectedBlobsInOrder) {
  BLOCK_LIST blocks;
  auto *block = new BLOCK("", true, 0, 0, 0, 0, 100, 100);
  BLOCK_IT(&blocks).add_to_end(block);
  ROW *row = RowOfWords(10, {Box(0, 0, 10, 10), Box(20, 0, 30, 10)});
  WERD *first = WERD_IT(row->word_list()).data();
  C_BLOB_IT(first->rej_cblob_list()).add_to_end(MakeRectBlob(11, 8, 12, 9));
  AddRow(block, row);
  C_BLOB_LIST output;
  // A blob already in the output must stay at the front, as extraction appends.
  C_BLOB_IT(&output).add_to_end(MakeRectBlob(90, 90, 95, 95));
  // Goes word by word, first the good blobs and then the rejected ones, so (11, 8) comes between
  // the two words' good blobs. The blobs are moved, not copied: the words stay in the row with
  // empty lists.
  ExtractBlobsFromSegmentation(&blocks, &output);
  std::vector<TBOX> boxes;
  C_BLOB_IT it(&output);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    boxes.push_back(it.data()->bounding_box());
  }
  EXPECT_EQ(boxes, (std::vector<TBOX>{Box(90, 90, 95, 95), Box(0, 0, 10, 10), Box(11, 8, 12, 9),
                                      Box(20, 0, 30, 10)}));
  EXPECT_EQ(row->word_list()->length(), 2);
  EXPECT_TRUE(first->cblob_list()->empty());
  EXPECT_TRUE(first->rej_cblob_list()->empty());
}

TEST(BlockListTest, RefreshReplacesWordsOfTextBlocksOnly) {
  BLOCK_LIST blocks;
  BLOCK_IT b_it(&blocks);
  auto *text_block = new BLOCK("", true, 0, 0, 0, 0, 100, 100);
  auto *image_block = new BLOCK("", true, 0, 0, 0, 0, 100, 100);
  // The type of the polygon decides: this block is marked as an image and is skipped, while the
  // other has no polygon and is treated as text.
  image_block->pdblk.set_poly_block(new POLY_BLOCK(Box(0, 0, 100, 100), PBT_FLOWING_IMAGE));
  b_it.add_to_end(text_block);
  b_it.add_to_end(image_block);
  AddRow(text_block, RowOfWords(10, {Box(0, 0, 10, 10), Box(40, 0, 50, 10)}));
  AddRow(image_block, RowOfWords(10, {Box(0, 0, 10, 10)}));
  // A new segmentation: the first word's blob split in two; nothing for the
  // second word.
  C_BLOB_LIST new_blobs;
  C_BLOB_IT n_it(&new_blobs);
  n_it.add_to_end(MakeRectBlob(0, 0, 4, 10));
  n_it.add_to_end(MakeRectBlob(5, 0, 10, 10));
  C_BLOB_LIST not_found;
  // New blobs go to the word they lie in: x 0 to 4 and 5 to 10 both fall in the first word, 0 to
  // 10, and none reaches the second at 40 to 50. A word without a match stays in its row, so the
  // count of two holds.
  RefreshWordBlobsFromNewBlobs(&blocks, &new_blobs, &not_found);
  ROW *text_row = ROW_IT(text_block->row_list()).data();
  ASSERT_EQ(text_row->word_list()->length(), 2);
  WERD_IT w_it(text_row->word_list());
  EXPECT_EQ(w_it.data()->cblob_list()->length(), 2);
  EXPECT_EQ(w_it.data()->bounding_box(), Box(0, 0, 10, 10));
  // The second word found no new blob: its old blob went to not_found.
  EXPECT_TRUE(w_it.data_relative(1)->cblob_list()->empty());
  EXPECT_EQ(not_found.length(), 1);
  // Both new blobs moved into the first word, which leaves the input list empty.
  EXPECT_TRUE(new_blobs.empty());
  // The image block's word kept its blob.
  ROW *image_row = ROW_IT(image_block->row_list()).data();
  EXPECT_EQ(WERD_IT(image_row->word_list()).data()->cblob_list()->length(), 1);
}

} // namespace
} // namespace zorvangel
