/*
 * Runs the noise and baseline cleanup on small hand-built rows and blocks and checks what is left.
 * A typical test fills a flat row's word list with rectangle blobs, calls one cleanup function,
 * then reads the same lists again, since the cleanup works on its argument in place. A row that
 * stands alone is held by a unique_ptr, while a row added to a block belongs to the block's row
 * list. Box sizes are chosen against the row's x-height of 20.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../../ccstruct/block_fixtures.h"
#include "../textord_fixture.h"
#include "cleanup.h"
#include "ocrblock.h"
#include "polyblk.h"

namespace zorvangel {
namespace {

using testing_blocks::MakeFlatRow;
using testing_textord::TestTextord;

// A word of blobs, each a rectangle outline, or with has_hole a ring.
WERD *MakeWordOf(const std::vector<TBOX> &boxes, bool has_hole = false) {
  // The lists nest as the classes do: outlines go into a blob, blobs into the word. The word comes
  // back as a raw pointer, and the row list it is added to becomes its owner.
  C_BLOB_LIST blobs;
  C_BLOB_IT it(&blobs);
  for (const TBOX &box : boxes) {
    C_OUTLINE_LIST outlines;
    C_OUTLINE_IT ol(&outlines);
    ol.add_to_end(MakeRect(box.left(), box.bottom(), box.right(), box.top()));
    // The hole lies 2 inside each edge, so a box must be more than 4 wide and high to leave it any
    // area. TBOX(200, 0, 220, 20) gets a hole from 202 to 218.
    if (has_hole) {
      ol.add_to_end(
          MakeRect(box.left() + 2, box.bottom() + 2, box.right() - 2, box.top() - 2, true));
    }
    it.add_to_end(new C_BLOB(&outlines));
  }
  return new WERD(&blobs, 1, nullptr);
}

// Squares of 3 by 3 standing on y = 0, one every 10 columns: Specks(2) covers x 0..3 and 10..13.
std::vector<TBOX> Specks(int count) {
  std::vector<TBOX> boxes;
  for (int i = 0; i < count; ++i)
    boxes.emplace_back(i * 10, 0, i * 10 + 3, 3);
  return boxes;
}

TEST(CleanNoiseFromRow, SpecksAreGarbageUnlessACharacterSavesThem) {
  std::unique_ptr<ROW> row(MakeFlatRow(0, 20));
  WERD_IT(row->word_list()).add_to_end(MakeWordOf(Specks(12)));
  EXPECT_TRUE(TestTextord().clean_noise_from_row(row.get()));
  // One x-height sized outline with a hole is a super-normal item.
  WERD_IT(row->word_list()).add_to_end(MakeWordOf({TBOX(200, 0, 220, 20)}, true));
  EXPECT_FALSE(TestTextord().clean_noise_from_row(row.get()));
  // Two specks are too few to condemn a row, even with no character beside them.
  std::unique_ptr<ROW> two(MakeFlatRow(0, 20));
  WERD_IT(two->word_list()).add_to_end(MakeWordOf(Specks(2)));
  EXPECT_FALSE(TestTextord().clean_noise_from_row(two.get()));
}

TEST(CleanupBlocks, GarbageRowsAndEmptyTextBlocksGo) {
  BLOCK_LIST blocks;
  auto *block = new BLOCK("", true, 0, 0, 0, 0, 500, 100);
  // The list owns the block and, through it, the row and its words. The cleanup deletes them, so
  // neither pointer may be read after the call.
  BLOCK_IT(&blocks).add_to_end(block);
  ROW *row = MakeFlatRow(0, 20);
  WERD_IT(row->word_list()).add_to_end(MakeWordOf(Specks(12)));
  ROW_IT(block->row_list()).add_to_end(row);
  TestTextord().cleanup_blocks(true, &blocks);
  EXPECT_TRUE(blocks.empty());
}

TEST(CleanupBlocks, NonTextBlockGetsAFakeRowAndWord) {
  BLOCK_LIST blocks;
  auto *block = new BLOCK("", true, 0, 0, 10, 20, 110, 60);
  // The image type is what lets a block without rows survive; a text block left without rows is
  // removed.
  block->pdblk.set_poly_block(new POLY_BLOCK(TBOX(10, 20, 110, 60), PBT_FLOWING_IMAGE));
  BLOCK_IT(&blocks).add_to_end(block);
  TestTextord().cleanup_blocks(true, &blocks);
  ASSERT_EQ(blocks.length(), 1);
  ASSERT_EQ(block->row_list()->length(), 1);
  ROW *row = ROW_IT(block->row_list()).data();
  // The fake row is derived from the block's box: the baseline is its bottom, 20, and the x-height
  // half its height, (60 - 20) / 2 = 20.
  EXPECT_FLOAT_EQ(row->x_height(), 20.0f);
  EXPECT_FLOAT_EQ(row->base_line(50), 20.0f);
  ASSERT_EQ(row->word_list()->length(), 1);
  EXPECT_EQ(row->bounding_box(), TBOX(10, 20, 110, 60));
}

TEST(CleanSmallNoise, EmptiedWordGoesAndClearsTheNextFuzzyFlag) {
  std::unique_ptr<ROW> row(MakeFlatRow(0, 20));
  WERD_IT it(row->word_list());
  // Two specks 400 apart: the word is 402 high, min size 402/64 + 0.5 = 6.
  WERD *tiny = MakeWordOf({TBOX(0, 0, 2, 2), TBOX(0, 400, 2, 402)});
  it.add_to_end(tiny);
  WERD *next = MakeWordOf({TBOX(50, 0, 70, 20)});
  next->set_flag(W_FUZZY_NON, true);
  it.add_to_end(next);
  // A word keeps its big blob and loses its speck.
  WERD *last = MakeWordOf({TBOX(100, 0, 110, 300), TBOX(120, 0, 122, 2)});
  it.add_to_end(last);
  // Both blobs of tiny are below 6, so the word is emptied and leaves the list; tiny must not be
  // read afterwards. For last the least size is 300/64 + 0.5, cut to 5, which its speck of 2
  // misses.
  TestTextord().clean_small_noise_from_words(row.get());
  EXPECT_EQ(row->word_list()->length(), 2);
  EXPECT_FALSE(next->flag(W_FUZZY_NON));
  EXPECT_EQ(last->cblob_list()->length(), 1);
}

TEST(CleanNoiseFromWords, RepeatedCharWordsAreLeftAlone) {
  std::unique_ptr<ROW> row(MakeFlatRow(0, 20));
  WERD *rep = MakeWordOf(Specks(10));
  rep->set_flag(W_REP_CHAR, true);
  // The same specks as in rep, so only the flag can explain a different result.
  WERD *dud = MakeWordOf(Specks(10));
  WERD_IT it(row->word_list());
  it.add_to_end(rep);
  it.add_to_end(dud);
  TestTextord().clean_noise_from_words(row.get());
  EXPECT_EQ(rep->rej_cblob_list()->length(), 0);
  // Noise blobs are moved to the reject list, not deleted, so the 10 missing from one list turn up
  // in the other.
  EXPECT_EQ(dud->rej_cblob_list()->length(), 10);
  EXPECT_TRUE(dud->cblob_list()->empty());
}

TEST(TweakRowBaseline, DefaultShiftKeepsTheRowsOwnSegments) {
  std::unique_ptr<ROW> row(MakeFlatRow(5, 20));
  WERD_IT(row->word_list()).add_to_end(MakeWordOf({TBOX(0, 5, 20, 25), TBOX(30, 5, 50, 25)}));
  tweak_row_baseline(row.get(), 0.0, 9.99);
  EXPECT_FLOAT_EQ(row->base_line(10), 5.0f);
  EXPECT_FLOAT_EQ(row->base_line(40), 5.0f);
  // A positive shift lets the baseline follow blobs near it.
  std::unique_ptr<ROW> moved(MakeFlatRow(5, 20));
  WERD_IT(moved->word_list()).add_to_end(MakeWordOf({TBOX(0, 7, 20, 27)}));
  // The blob's bottom is at 7 and the row's baseline at 5, so the line rises by 2 at the blob's
  // centre, x = 10.
  tweak_row_baseline(moved.get(), 0.5, 0.5);
  EXPECT_FLOAT_EQ(moved->base_line(10), 7.0f);
}

} // namespace
} // namespace zorvangel
