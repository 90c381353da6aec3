// Block output: partitions become blocks in reading order, rows are handed
// over top first, and blocks and blobs are turned back to the page.
#include <vector>

#include <gtest/gtest.h>

#include "../../ccstruct/outline_builder.h"
#include "colfind_fixture.h"
#include "colpartitiongrid.h"
#include "polyblk.h"
#include "statistc.h"
#include "stepblob.h"

namespace zorvangel {
namespace {

using testing_colfind::AssignTwoColumns;
using testing_colfind::LayoutStore;
using testing_colfind::MakeFinder;

// A text line of count blobs, 10 wide and 8 high every 20 pixels from
// left; the blobs are real outlines owned by their boxes, and the partition
// owns the boxes, as grading leaves them.
ColPartition *TextLine(int left, int bottom, int count) {
  auto *part = new ColPartition(BRT_TEXT, ICOORD(0, 1));
  for (int i = 0; i < count; ++i) {
    auto *blob = new BLOBNBOX(MakeRectBlob(left + 20 * i, bottom, left + 20 * i + 10, bottom + 8));
    blob->set_owns_cblob(true);
    part->AddBox(blob);
  }
  part->ComputeLimits();
  part->ClaimBoxes();
  part->SetBlobTypes();
  return part;
}

// A finder over 400 x 120 with two columns, 0-180 and 220-400, on every row,
// and its rotations set for an upright page.
class BlockOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    finder_ = MakeFinder(400, 120);
    AssignTwoColumns(finder_.get(), &store_);
    TO_BLOCK page;
    finder_->CorrectOrientation(&page, false, 0);
  }

  LayoutStore store_;
  std::unique_ptr<ColumnFinder> finder_;
};

TEST_F(BlockOutput, AHeadingThenTheLeftColumnThenTheRightOne) {
  ColPartitionGrid *grid = finder_->part_grid();
  ColPartition *heading = TextLine(50, 100, 15);
  grid->InsertBBox(true, true, heading);
  std::vector<ColPartition *> left, right;
  for (int i = 0; i < 4; ++i) {
    left.push_back(TextLine(10, 70 - 15 * i, 8));
    right.push_back(TextLine(230, 70 - 15 * i, 8));
    grid->InsertBBox(true, true, left.back());
    grid->InsertBBox(true, true, right.back());
    if (i > 0) {
      left[i]->AddPartner(true, left[i - 1]);
      right[i]->AddPartner(true, right[i - 1]);
    }
  }
  finder_->SetPartitionTypes();
  ASSERT_EQ(heading->type(), PBT_HEADING_TEXT);
  BLOCK_LIST blocks;
  TO_BLOCK_LIST to_blocks;
  finder_->TransformToBlocks(&blocks, &to_blocks);
  finder_->RotateAndReskewBlocks(false, &to_blocks);
  ASSERT_EQ(to_blocks.length(), 3);
  EXPECT_EQ(blocks.length(), 3);
  EXPECT_EQ(finder_->consumed_parts()->length(), 9);
  TO_BLOCK_IT it(&to_blocks);
  std::vector<int> blob_counts;
  int index = 1;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward(), ++index) {
    BLOCK *block = it.data()->block;
    EXPECT_EQ(block->pdblk.index(), index);
    EXPECT_EQ(block->skew(), FCOORD(1.0f, 0.0f));
    // The median of n equal values v is v + 0.5, rounded up; the heights of
    // the heading's one row are clipped to its block's height.
    EXPECT_EQ(block->median_size(), index == 1 ? ICOORD(11, 8) : ICOORD(11, 9));
    const TBOX &box = block->pdblk.bounding_box();
    if (index == 1) {
      EXPECT_EQ(block->pdblk.poly_block()->isA(), PBT_HEADING_TEXT);
      EXPECT_GT(box.bottom(), 90);
    } else if (index == 2) {
      EXPECT_LT(box.right(), 200);
    } else {
      EXPECT_GT(box.left(), 200);
    }
    int count = it.data()->blobs.length();
    TO_ROW_IT row_it(&it.data()->row_list);
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      count += row_it.data()->blob_list()->length();
    }
    blob_counts.push_back(count);
  }
  EXPECT_EQ(blob_counts, (std::vector<int>{15, 32, 32}));
}

TEST_F(BlockOutput, ARowIsHandedOverTopFirstWithASingleUpperPartnerBeforeItsPartner) {
  ColPartition *upper = TextLine(10, 60, 3);
  ColPartition *lower = TextLine(10, 50, 3);
  ColPartition *lowest = TextLine(10, 40, 3);
  lower->AddPartner(true, upper);
  ColPartition_CLIST temp;
  finder_->AddToTempPartList(lowest, &temp);
  finder_->AddToTempPartList(lower, &temp);
  finder_->AddToTempPartList(upper, &temp);
  std::vector<ColPartition *> order;
  ColPartition_C_IT it(&temp);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    order.push_back(it.data());
  }
  EXPECT_EQ(order, (std::vector<ColPartition *>{upper, lower, lowest}));
  temp.shallow_clear();
  for (ColPartition *part : order) {
    part->DeleteBoxes();
    delete part;
  }
}

TEST(BlobExplosion, SeveralOutlinesBecomeBoxesInPlaceEachCountedOnce) {
  for (bool owned : {true, false}) {
    SCOPED_TRACE(owned ? "owned" : "not owned");
    BLOBNBOX_LIST blobs;
    BLOBNBOX_IT it(&blobs);
    C_OUTLINE_LIST outlines;
    C_OUTLINE_IT ol_it(&outlines);
    ol_it.add_to_end(MakeRect(0, 0, 10, 20));
    ol_it.add_to_end(MakeRect(30, 0, 36, 12));
    auto *pair = new C_BLOB(&outlines);
    auto *pair_box = new BLOBNBOX(pair);
    pair_box->set_owns_cblob(owned);
    it.add_to_end(pair_box);
    auto *empty_blob = new C_BLOB(&outlines);
    auto *empty_box = new BLOBNBOX(empty_blob);
    empty_box->set_owns_cblob(true);
    it.add_to_end(empty_box);
    auto *single = new BLOBNBOX(MakeRectBlob(50, 0, 58, 16));
    single->set_owns_cblob(true);
    it.add_to_end(single);
    STATS widths(0, 99);
    STATS heights(0, 99);
    ColumnFinder::RotateAndExplodeBlobList(FCOORD(1.0f, 0.0f), &blobs, &widths, &heights);
    ASSERT_EQ(blobs.length(), 3);
    EXPECT_EQ(widths.get_total(), 3);
    EXPECT_EQ(heights.get_total(), 3);
    std::vector<TBOX> boxes;
    it.set_to_list(&blobs);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      boxes.push_back(it.data()->bounding_box());
      EXPECT_EQ(it.data()->cblob()->out_list()->length(), 1);
      if (it.data() != single) {
        EXPECT_EQ(it.data()->owns_cblob(), owned);
      }
    }
    // The new boxes stand where the old one stood, last outline first.
    EXPECT_EQ(boxes[0], TBOX(30, 0, 36, 12));
    EXPECT_EQ(boxes[1], TBOX(0, 0, 10, 20));
    EXPECT_EQ(boxes[2], TBOX(50, 0, 58, 16));
    EXPECT_EQ(widths.pile_count(10), 1);
    EXPECT_EQ(heights.pile_count(16), 1);
    if (!owned) {
      // Outlines taken from a blob nobody owned stay nobody's: free them.
      delete pair;
      it.set_to_list(&blobs);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        if (!it.data()->owns_cblob()) {
          delete it.data()->remove_cblob();
        }
      }
    }
  }
}

TEST(BlobExplosion, ASingleOutlineIsTurnedAndItsBoxFollows) {
  BLOBNBOX_LIST blobs;
  auto *blob = new BLOBNBOX(MakeRectBlob(10, 20, 30, 60));
  blob->set_owns_cblob(true);
  BLOBNBOX_IT(&blobs).add_to_end(blob);
  STATS widths(0, 99);
  STATS heights(0, 99);
  ColumnFinder::RotateAndExplodeBlobList(FCOORD(0.0f, 1.0f), &blobs, &widths, &heights);
  EXPECT_EQ(blob->bounding_box(), TBOX(-60, 10, -20, 30));
  EXPECT_EQ(widths.pile_count(40), 1);
  EXPECT_EQ(heights.pile_count(20), 1);
}

// Tab finding measured a lean; a right-to-left page was analysed mirrored,
// so its deskew and reskew change places, and its blocks come back mirrored.
TEST_F(BlockOutput, ARightToLeftPageTakesTheMirroredSkew) {
  const FCOORD deskew(0.99f, -0.14f);
  const FCOORD reskew(0.99f, 0.14f);
  for (bool right_to_left : {false, true}) {
    SCOPED_TRACE(right_to_left ? "right to left" : "left to right");
    SetUp();
    finder_->RecordDeskew(true, deskew, reskew);
    TO_BLOCK_LIST to_blocks;
    auto *block = new BLOCK("", true, 0, 0, -300, 0, -100, 40);
    block->pdblk.set_poly_block(new POLY_BLOCK(TBOX(-300, 0, -100, 40), PBT_FLOWING_TEXT));
    TO_BLOCK_IT(&to_blocks).add_to_end(new TO_BLOCK(block));
    finder_->RotateAndReskewBlocks(right_to_left, &to_blocks);
    const FCOORD turn = right_to_left ? deskew : reskew;
    EXPECT_EQ(block->skew(), turn);
    EXPECT_EQ(block->right_to_left(), right_to_left);
    // The block's box, mirrored back on a right-to-left page, then turned.
    TBOX expected = right_to_left ? TBOX(100, 0, 300, 40) : TBOX(-300, 0, -100, 40);
    expected.rotate_large(turn);
    const TBOX &box = block->pdblk.bounding_box();
    EXPECT_NEAR(box.left(), expected.left(), 1);
    EXPECT_NEAR(box.right(), expected.right(), 1);
    EXPECT_NEAR(box.bottom(), expected.bottom(), 1);
    EXPECT_NEAR(box.top(), expected.top(), 1);
    FCOORD got_deskew, got_reskew;
    finder_->GetDeskewVectors(&got_deskew, &got_reskew);
    EXPECT_EQ(got_reskew, turn);
    EXPECT_EQ(got_deskew, FCOORD(turn.x(), -turn.y()));
    delete block;
  }
}

TEST_F(BlockOutput, VerticalTextBlocksAreTurnedAndClassifiedUpright) {
  BLOCK vertical("", true, 0, 0, 100, 0, 120, 300);
  vertical.pdblk.set_poly_block(new POLY_BLOCK(TBOX(100, 0, 120, 300), PBT_VERTICAL_TEXT));
  BLOCK flowing("", true, 0, 0, 0, 0, 80, 20);
  flowing.pdblk.set_poly_block(new POLY_BLOCK(TBOX(0, 0, 80, 20), PBT_FLOWING_TEXT));
  const FCOORD vertical_turn = finder_->ComputeBlockAndClassifyRotation(&vertical);
  EXPECT_EQ(vertical_turn, FCOORD(0.0f, -1.0f));
  EXPECT_EQ(vertical.re_rotation(), FCOORD(0.0f, 1.0f));
  EXPECT_EQ(vertical.classify_rotation(), FCOORD(1.0f, 0.0f));
  // Turned by a quarter clockwise: the tall block lies flat.
  EXPECT_EQ(vertical.pdblk.bounding_box(), TBOX(0, -120, 300, -100));
  const FCOORD flowing_turn = finder_->ComputeBlockAndClassifyRotation(&flowing);
  EXPECT_EQ(flowing_turn, FCOORD(1.0f, 0.0f));
  EXPECT_EQ(flowing.re_rotation(), FCOORD(1.0f, 0.0f));
  EXPECT_EQ(flowing.classify_rotation(), finder_->text_rotation());
  EXPECT_EQ(flowing.pdblk.bounding_box(), TBOX(0, 0, 80, 20));
}

} // namespace
} // namespace zorvangel
