// Working sets, line-spacing blocks and block polygons: partitions of a
// hand-made page become blocks in reading order.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "../../ccstruct/outline_builder.h"
#include "colpartition.h"
#include "colpartitionset.h"
#include "working_sets.h"

namespace zorvangel {
namespace {

const ICOORD kBleft(0, 0);
const ICOORD kTright(2200, 3000);

// A text line of count blobs 60 wide and height high from x = left, each
// blob a real rectangle outline owned by its box; the partition owns them.
ColPartition *TextLine(int left, int bottom, int count, int height = 30, int margin = 20) {
  auto *part = new ColPartition(BRT_TEXT, ICOORD(0, 1));
  for (int i = 0; i < count; ++i) {
    // Blobs start 100 apart and are 60 wide, leaving gaps of 40. Nine blobs from x = 100 end at
    // 100 + 800 + 60 = 960.
    auto *blob =
        new BLOBNBOX(MakeRectBlob(left + 100 * i, bottom, left + 100 * i + 60, bottom + height));
    blob->set_owns_cblob(true);
    part->AddBox(blob);
  }
  part->set_left_margin(left - margin);
  part->set_right_margin(left + 100 * (count - 1) + 60 + margin);
  // The limits are computed from the boxes, so this has to wait until the last blob is in.
  part->ComputeLimits();
  part->ClaimBoxes();
  part->SetBlobTypes();
  return part;
}

// A partition over the full page height that holds no blobs. It serves as a layout column, and
// also as a plain part where a test needs no blobs.
ColPartition *Column(int left, int right) {
  return ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), left, 0, right, 3000);
}

TEST(WorkingSet, PartnerChainsStayTogetherInReadingOrder) {
  WorkingPartSet set(nullptr);
  ColPartition *a = Column(0, 100);
  ColPartition *b = Column(0, 110);
  ColPartition *c = Column(500, 600);
  ColPartition *d = Column(0, 120);
  // Passing true links the argument as the upper partner, so the chain reads a, b, d from the top
  // down.
  b->AddPartner(true, a);
  d->AddPartner(true, b);
  set.AddPartition(a);
  set.AddPartition(b);
  set.AddPartition(c);
  set.AddPartition(d);
  // The latest part is the one added last, not the one at the end of the list, which is c.
  EXPECT_EQ(set.latest_part(), d);
  std::vector<ColPartition *> order;
  ColPartition_IT it(set.parts());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    order.push_back(it.data());
  }
  EXPECT_EQ(order, (std::vector<ColPartition *>{a, b, d, c}));
}

TEST(WorkingSet, WithoutALatestPartEvenAPartneredPartIsAppended) {
  WorkingPartSet set(nullptr);
  ColPartition *a = Column(0, 100);
  ColPartition *b = Column(0, 110);
  b->AddPartner(true, a);
  set.AddPartition(b);
  EXPECT_EQ(set.parts()->length(), 1);
  // The set never received a, so the test frees it; b is on the set's list.
  delete a;
}

TEST(WorkingSet, ChangeWorkColumnsAlternatesGapsAndColumns) {
  ColPartition_LIST parts;
  ColPartition_IT(&parts).add_to_end(Column(100, 1000));
  ColPartition_IT(&parts).add_to_end(Column(1200, 2100));
  ColPartitionSet columns(&parts);
  WorkingPartSet_LIST sets;
  ColPartition_LIST used;
  columns.ChangeWorkColumns(kBleft, kTright, 300, &used, &sets);
  // Two columns give five sets, as there is a gap set before, between and after them. Columns thus
  // sit at odd indices, 1 and 3, the same numbering that first_column and last_column use below.
  ASSERT_EQ(sets.length(), 5);
  WorkingPartSet_IT it(&sets);
  std::vector<ColPartition *> cols;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    cols.push_back(it.data()->column());
  }
  EXPECT_EQ(cols[0], nullptr);
  EXPECT_EQ(cols[1], columns.GetColumnByIndex(0));
  EXPECT_EQ(cols[2], nullptr);
  EXPECT_EQ(cols[3], columns.GetColumnByIndex(1));
  EXPECT_EQ(cols[4], nullptr);

  // Matching new columns keep the column sets; the gap sets are replaced.
  it.move_to_first();
  it.forward();
  WorkingPartSet *old_col1 = it.data();
  ColPartition_LIST new_parts;
  // The edges differ from the old columns by 5 pixels, close enough for the two pairs to be taken
  // as the same columns.
  ColPartition_IT(&new_parts).add_to_end(Column(105, 1005));
  ColPartition_IT(&new_parts).add_to_end(Column(1195, 2095));
  ColPartitionSet new_columns(&new_parts);
  columns.ChangeWorkColumns(kBleft, kTright, 300, &used, &sets);
  new_columns.ChangeWorkColumns(kBleft, kTright, 300, &used, &sets);
  ASSERT_EQ(sets.length(), 5);
  it.move_to_first();
  it.forward();
  // The set itself survives, so parts gathered in it would stay together, but its column pointer
  // now refers to the new partition.
  EXPECT_EQ(it.data(), old_col1);
  EXPECT_EQ(it.data()->column(), new_columns.GetColumnByIndex(0));
}

TEST(BlockMaking, TwoColumnPageWithHeadingComesOutInReadingOrder) {
  ColPartition_LIST column_parts;
  ColPartition_IT(&column_parts).add_to_end(Column(100, 1000));
  ColPartition_IT(&column_parts).add_to_end(Column(1200, 2100));
  ColPartitionSet columns(&column_parts);

  ColPartition_LIST grid; // Stands in for the grid that keeps partitions alive.
  ColPartition_IT grid_it(&grid);
  // This is the order in which parts are fed in, row by row with left and right alternating. The
  // blocks must come out regrouped: heading, whole left column, whole right column.
  std::vector<ColPartition *> reading_order;
  std::map<BLOBNBOX *, int> blobs_seen;
  // Twenty blobs reach from 100 to 2060, across both columns and the gap between them, which makes
  // this line a heading over columns 1 to 3.
  ColPartition *heading = TextLine(100, 2800, 20, 40, 50);
  heading->SetPartitionType(300, &columns);
  EXPECT_EQ(heading->type(), PBT_HEADING_TEXT);
  EXPECT_EQ(heading->first_column(), 1);
  EXPECT_EQ(heading->last_column(), 3);
  reading_order.push_back(heading);
  std::vector<ColPartition *> left_lines, right_lines;
  for (int i = 0; i < 5; ++i) {
    int bottom = 2700 - 40 * i;
    ColPartition *left = TextLine(100, bottom, 9);
    ColPartition *right = TextLine(1200, bottom, 9);
    left->SetPartitionType(300, &columns);
    right->SetPartitionType(300, &columns);
    EXPECT_EQ(left->type(), PBT_FLOWING_TEXT);
    EXPECT_EQ(left->first_column(), 1);
    EXPECT_EQ(right->first_column(), 3);
    // Lines are chained to the one above within their own column; the first line of a column has
    // no upper partner.
    if (i > 0) {
      left->AddPartner(true, left_lines.back());
      right->AddPartner(true, right_lines.back());
    }
    left_lines.push_back(left);
    right_lines.push_back(right);
    reading_order.push_back(left);
    reading_order.push_back(right);
  }
  for (ColPartition *part : reading_order) {
    BLOBNBOX_C_IT it(part->boxes());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      blobs_seen[it.data()] = 0;
    }
    grid_it.add_to_end(part);
  }
  // The grid's list owns them; the working sets must not, so take them out
  // as the column finder's grid would hold them.
  for (ColPartition *part : reading_order) {
    // A fresh iterator for each part keeps the search independent of the extraction before it.
    ColPartition_IT find(&grid);
    for (find.mark_cycle_pt(); !find.cycled_list(); find.forward()) {
      if (find.data() == part) {
        find.extract();
        break;
      }
    }
  }

  WorkingPartSet_LIST sets;
  ColPartition_LIST used;
  // The sets must exist before parts are added, because a part is placed by its column index among
  // them.
  columns.ChangeWorkColumns(kBleft, kTright, 300, &used, &sets);
  for (ColPartition *part : reading_order) {
    part->AddToWorkingSet(kBleft, kTright, 300, &used, &sets);
  }
  // Already taken: ignored.
  heading->AddToWorkingSet(kBleft, kTright, 300, &used, &sets);
  // The partner chain keeps the first and last line of a column in one working set.
  EXPECT_EQ(left_lines[4]->working_set(), left_lines[0]->working_set());

  BLOCK_LIST blocks;
  TO_BLOCK_LIST to_blocks;
  WorkingPartSet_IT set_it(&sets);
  // Visiting the sets from left to right puts the left column's block ahead of the right one's.
  for (set_it.mark_cycle_pt(); !set_it.cycled_list(); set_it.forward()) {
    set_it.data()->ExtractCompletedBlocks(kBleft, kTright, 300, &used, &blocks, &to_blocks);
  }
  // One heading and five lines in each of two columns make 11 used partitions.
  EXPECT_EQ(used.length(), 11);
  ASSERT_EQ(to_blocks.length(), 3);
  ASSERT_EQ(blocks.length(), 3);
  std::vector<std::vector<ColPartition *>> groups = {{heading}, left_lines, right_lines};
  TO_BLOCK_IT tb_it(&to_blocks);
  int index = 0;
  for (tb_it.mark_cycle_pt(); !tb_it.cycled_list(); tb_it.forward(), ++index) {
    TO_BLOCK *to_block = tb_it.data();
    POLY_BLOCK *poly = to_block->block->pdblk.poly_block();
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->isA(), index == 0 ? PBT_HEADING_TEXT : PBT_FLOWING_TEXT);
    // The polygon holds the middle of every blob of its lines.
    BLOBNBOX_IT blob_it(&to_block->blobs);
    int count = 0;
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward(), ++count) {
      BLOBNBOX *blob = blob_it.data();
      // The lookup comes before the increment because operator[] would quietly insert a blob that
      // belongs to none of the lines.
      ASSERT_EQ(blobs_seen.count(blob), 1u);
      ++blobs_seen[blob];
      const TBOX &box = blob->bounding_box();
      ICOORD middle((box.left() + box.right()) / 2, (box.bottom() + box.top()) / 2);
      // A winding number of zero means the point lies outside the polygon.
      EXPECT_NE(poly->winding_number(middle), 0) << "block " << index;
    }
    // The heading has 20 blobs; a column has 5 lines of 9, which is 45.
    EXPECT_EQ(count, index == 0 ? 20 : 45);
    const TBOX &block_box = to_block->block->pdblk.bounding_box();
    if (index == 1) {
      EXPECT_LT(block_box.right(), 1200);
    } else if (index == 2) {
      EXPECT_GT(block_box.left(), 1000);
    }
  }
  // A count of 0 would show a blob lost on the way, and 2 a blob placed in two blocks.
  for (const auto &entry : blobs_seen) {
    EXPECT_EQ(entry.second, 1);
  }
}

TEST(BlockMaking, LineSpacingSplitsAColumnAtAWideGap) {
  ColPartition_LIST lines;
  ColPartition_IT it(&lines);
  // Lines step down by 40 except for one step of 200 between 1920 and 1720, where the column must
  // split into three lines and three.
  const int bottoms[] = {2000, 1960, 1920, 1720, 1680, 1640};
  for (int bottom : bottoms) {
    ColPartition *line = TextLine(100, bottom, 5);
    // The type is set by hand because there are no columns here to derive it from.
    line->set_type(PBT_FLOWING_TEXT);
    it.add_to_end(line);
  }
  ColPartition_LIST used;
  BLOCK_LIST blocks;
  TO_BLOCK_LIST to_blocks;
  ColPartition::LineSpacingBlocks(kBleft, kTright, 300, &lines, &used, &blocks, &to_blocks);
  // The lines move from the input list to the used list, so they still have an owner afterwards.
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(used.length(), 6);
  ASSERT_EQ(to_blocks.length(), 2);
  TO_BLOCK_IT tb_it(&to_blocks);
  // The first block ends at the bottom of its third line and holds 3 x 5 = 15 blobs.
  EXPECT_EQ(tb_it.data()->block->pdblk.bounding_box().bottom(), 1920);
  EXPECT_EQ(tb_it.data()->blobs.length(), 15);
  EXPECT_FLOAT_EQ(tb_it.data()->line_spacing, 40.0f);
}

TEST(BlockMaking, VerticalTextMakesARectangle) {
  ColPartition_LIST parts;
  ColPartition_IT it(&parts);
  for (int i = 0; i < 2; ++i) {
    auto *part = new ColPartition(BRT_VERT_TEXT, ICOORD(0, 1));
    for (int j = 0; j < 4; ++j) {
      auto *blob =
          new BLOBNBOX(MakeRectBlob(500 + 50 * i, 1000 + 50 * j, 530 + 50 * i, 1040 + 50 * j));
      blob->set_owns_cblob(true);
      part->AddBox(blob);
    }
    part->ComputeLimits();
    part->ClaimBoxes();
    part->set_type(PBT_VERTICAL_TEXT);
    it.add_to_end(part);
  }
  ColPartition_LIST used;
  std::unique_ptr<TO_BLOCK> to_block(ColPartition::MakeBlock(kBleft, kTright, &parts, &used));
  ASSERT_NE(to_block, nullptr);
  // The block is held by its own pointer, as releasing the TO_BLOCK does not release the BLOCK it
  // refers to.
  std::unique_ptr<BLOCK> block(to_block->block);
  // The box closes tightly around two stacks of four blobs: right edge 550 + 30 = 580, top 1150 +
  // 40 = 1190.
  EXPECT_EQ(block->pdblk.bounding_box(), TBOX(500, 1000, 580, 1190));
  // For vertical text the spacing equals the blob width of 30, not the 50 between stacks, and the
  // largest blob size is the block width plus one, 80 + 1 = 81.
  EXPECT_FLOAT_EQ(to_block->line_spacing, 30.0f);
  EXPECT_FLOAT_EQ(to_block->max_blob_size, 81.0f);
  EXPECT_EQ(to_block->blobs.length(), 8);
  EXPECT_EQ(used.length(), 2);
}

TEST(BlockMaking, ATextGroupWithoutBlobsMakesNoBlock) {
  ColPartition_LIST parts;
  ColPartition *line = Column(100, 1000);
  line->set_type(PBT_FLOWING_TEXT);
  ColPartition_IT(&parts).add_to_end(line);
  ColPartition_LIST used;
  EXPECT_EQ(ColPartition::MakeBlock(kBleft, kTright, &parts, &used), nullptr);
  // Even when no block results, the partition is handed to the used list and is not lost.
  EXPECT_EQ(used.length(), 1);
}

// The outer lines let the left side run between margin 80 and edge 100, the middle one between 290
// and 300. No single x suits both ranges, so the polygon has to step in and out again.
TEST(BlockMaking, AnIndentedLineStepsTheLeftSide) {
  ColPartition_LIST parts;
  ColPartition_IT it(&parts);
  for (int i = 0; i < 3; ++i) {
    // The middle line starts 200 to the right and its margin leaves room.
    ColPartition *line = TextLine(i == 1 ? 300 : 100, 2000 - 40 * i, 5, 30, i == 1 ? 10 : 20);
    line->set_type(PBT_FLOWING_TEXT);
    it.add_to_end(line);
  }
  ColPartition_LIST used;
  std::unique_ptr<TO_BLOCK> to_block(ColPartition::MakeBlock(kBleft, kTright, &parts, &used));
  ASSERT_NE(to_block, nullptr);
  std::unique_ptr<BLOCK> block(to_block->block);
  POLY_BLOCK *poly = block->pdblk.poly_block();
  // Inside the indented line, outside it in the indent.
  EXPECT_NE(poly->winding_number(ICOORD(330, 1975)), 0);
  // The middle line covers y 1960 to 1990, so at y 1975 the indent at x 150 is outside, while x
  // 130 is inside at the heights of the lines above and below.
  EXPECT_EQ(poly->winding_number(ICOORD(150, 1975)), 0);
  EXPECT_NE(poly->winding_number(ICOORD(130, 2015)), 0);
  EXPECT_NE(poly->winding_number(ICOORD(130, 1935)), 0);
}

TEST(BlockMaking, SortByBBoxReadsLeftToRightThenDown) {
  std::unique_ptr<ColPartition> left(Column(0, 100));
  std::unique_ptr<ColPartition> right(Column(200, 300));
  // These two share the same vertical range, so the left edge decides.
  EXPECT_LT(ColPartition::SortByBBox(left.get(), right.get()), 0);
  std::unique_ptr<ColPartition> high(
      ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 500, 100, 600, 130));
  std::unique_ptr<ColPartition> low(
      ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 0, 10, 100, 40));
  // The higher part comes first although it lies further right, and swapping the arguments flips
  // the sign, as a sort comparison needs.
  EXPECT_LT(ColPartition::SortByBBox(high.get(), low.get()), 0);
  EXPECT_GT(ColPartition::SortByBBox(low.get(), high.get()), 0);
}

TEST(TextRows, RowsAndBaselines) {
  // Ten blobs: the eight in the middle cover half the width, just enough.
  std::unique_ptr<ColPartition> line(TextLine(100, 500, 10));
  EXPECT_TRUE(line->HasGoodBaseline());
  // Six blobs are 560 wide, and the four in the middle cover 240, less than half. With ten blobs
  // the middle eight cover 480 of 960.
  std::unique_ptr<ColPartition> sparse(TextLine(100, 500, 6));
  EXPECT_FALSE(sparse->HasGoodBaseline());
  // No list owns these boxes, so they are freed explicitly before the partition goes.
  sparse->DeleteBoxes();
  // With two blobs nothing is left between the first and the last to judge a baseline by.
  std::unique_ptr<ColPartition> pair(TextLine(100, 500, 2));
  EXPECT_FALSE(pair->HasGoodBaseline());
  pair->DeleteBoxes();
  // A staircase is no baseline.
  auto *stairs = new ColPartition(BRT_TEXT, ICOORD(0, 1));
  // The boxes of the staircase belong to this list, so deleting the partition is enough and
  // DeleteBoxes must not be called on it.
  BLOBNBOX_LIST owner;
  BLOBNBOX_IT owner_it(&owner);
  for (int i = 0; i < 6; ++i) {
    auto *blob = new BLOBNBOX(MakeRectBlob(100 * i, (i % 2) * 60, 100 * i + 60, (i % 2) * 60 + 30));
    blob->set_owns_cblob(true);
    owner_it.add_to_end(blob);
    stairs->AddBox(blob);
  }
  stairs->ComputeLimits();
  EXPECT_FALSE(stairs->HasGoodBaseline());
  delete stairs;

  // The partition gives up its claim first, since the boxes are about to move to the row.
  line->DisownBoxes();
  std::unique_ptr<TO_ROW> row(line->MakeToRow());
  ASSERT_NE(row, nullptr);
  // The boxes are moved, not copied: the partition ends up empty, and a second call has nothing to
  // build a row from and returns null.
  EXPECT_TRUE(line->IsEmpty());
  EXPECT_EQ(row->blob_list()->length(), 10);
  EXPECT_EQ(line->MakeToRow(), nullptr);
}

} // namespace
} // namespace zorvangel
