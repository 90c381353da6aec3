// Margins, tab stops and column candidates from the partition grid, and a
// hand-made two-column page with a heading, an image and its caption taken
// through partners, captions and extraction as blocks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "colpartitiongrid.h"
#include "colpartitionset.h"
#include "layout_fixture.h"
#include "ocrblock.h"
#include "partition_grid_fixture.h"
#include "tab_finder.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace {

using testing_grid::GridPage;
using testing_grid::PartsOf;
using testing_layout::BoxlessTab;

// FindMargin returns an x position, not a distance: the limit if no partition counts, otherwise
// the facing edge nearest to the start. With right edges at 350 and 420 and a start of 500, 420
// wins. A box over y 135..155 shares 5 pixels with 100..140 and counts; one over 136..156 shares 4
// and does not. A right edge at 520 is past the start, so the limit 300 stands.
TEST(ColPartitionGridMargins, FindMarginNarrowsTheLimitUntilAnEdgePassesIt) {
  struct Case {
    const char *name;
    std::vector<TBOX> others;
    int expected;
  };
  // Leftwards from x = 500 with the limit 300, over y 100..140 (height 40;
  // a partition 20 high must overlap by 5).
  const Case cases[] = {
      {"nothing beside", {}, 300},
      {"nearest right edge", {TBOX(330, 100, 350, 140), TBOX(400, 100, 420, 140)}, 420},
      {"overlap of exactly the quarter", {TBOX(400, 135, 420, 155)}, 420},
      {"one pixel less overlap", {TBOX(400, 136, 420, 156)}, 300},
      // Past the limit: the search ends, the partition further out unseen.
      {"edge beyond the limit", {TBOX(200, 100, 250, 140), TBOX(100, 100, 120, 140)}, 300},
      {"edges right of x are ignored", {TBOX(480, 100, 520, 140)}, 300},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GridPage page;
    for (const TBOX &box : c.others) {
      // One call per box, so that each box becomes a partition of its own instead of a blob in a
      // shared one.
      page.Boxes({box});
    }
    EXPECT_EQ(page.grid()->FindMargin(500, true, 300, 100, 140, nullptr), c.expected);
  }
  // Rightwards the same rules apply to left edges.
  GridPage page;
  page.Boxes({TBOX(600, 100, 650, 140)});
  ColPartition *self = page.Boxes({TBOX(520, 100, 560, 140)});
  // The last argument is the partition to skip. Its own left edge at 520 would otherwise be the
  // nearest, as the call with nullptr shows.
  EXPECT_EQ(page.grid()->FindMargin(500, false, 700, 100, 140, self), 600);
  EXPECT_EQ(page.grid()->FindMargin(500, false, 700, 100, 140, nullptr), 520);
}

TEST(ColPartitionGridMargins, PartitionMarginsComeFromNeighboursColumnsOrThePage) {
  {
    // Alone: the grid's edges widened by 20.
    GridPage page(10, ICOORD(50, 0), ICOORD(950, 1000));
    ColPartition *part = page.Line(100, 100, 300, 120);
    page.grid()->GridFindMargins(nullptr);
    EXPECT_EQ(part->left_margin(), 30);
    EXPECT_EQ(part->right_margin(), 970);
  }
  {
    // A neighbour reaching less than a height past the left edge still
    // limits the left margin.
    GridPage page;
    ColPartition *part = page.Line(100, 100, 300, 120);
    page.Line(50, 100, 110, 120, 2);
    page.Line(700, 90, 760, 130, 2);
    page.grid()->FindPartitionMargins(nullptr, part);
    // The margin may lie inside the partition itself: the neighbour ends at 110, 10 past the left
    // edge at 100, which is less than the height of 20.
    EXPECT_EQ(part->left_margin(), 110);
    EXPECT_EQ(part->right_margin(), 700);
  }
  {
    // Columns bound the search: the column's edges widened by 20.
    GridPage page;
    ColPartition *part = page.Line(100, 100, 300, 120);
    ColPartition_LIST columns;
    ColPartition_IT col_it(&columns);
    col_it.add_to_end(ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 90, 0, 480, 1000));
    ColPartitionSet column_set(&columns);
    // One entry per grid row, all pointing at the same set on the stack, which therefore has to
    // outlive the calls below.
    std::vector<ColPartitionSet *> best(page.grid()->gridheight(), &column_set);
    page.grid()->GridFindMargins(best.data());
    // 90 - 20 on the left and 480 + 20 on the right.
    EXPECT_EQ(part->left_margin(), 70);
    EXPECT_EQ(part->right_margin(), 500);
    // The list form looks the row up itself.
    part->set_left_margin(0);
    ColPartition_LIST list;
    ColPartition_IT list_it(&list);
    // The partition leaves the grid before it joins the list, so the margins are found for a
    // partition that the grid no longer holds.
    page.grid()->RemoveBBox(part);
    list_it.add_to_end(part);
    page.grid()->ListFindMargins(best.data(), &list);
    // The margin was reset to 0, so this 70 can only come from the list form.
    EXPECT_EQ(part->left_margin(), 70);
    list_it.move_to_first();
    // Nothing else holds the partition once it is out of the grid and the list, so the test frees
    // it.
    delete list_it.extract();
  }
}

TEST(ColPartitionGridColumns, ColumnSetsPerRowLeaveOutNoiseAndLoneUnknownBlobs) {
  GridPage page;
  page.Line(100, 100, 300, 120, 4, BRT_NOISE, BTFT_NONE, PBT_NOISE);
  page.Line(400, 300, 420, 320, 1, BRT_UNKNOWN, BTFT_NONE, PBT_UNKNOWN);
  std::vector<ColPartitionSet *> sets;
  // With nothing but noise and a single unknown blob there are no candidates: the call returns
  // false and leaves the vector empty.
  EXPECT_FALSE(page.grid()->MakeColPartSets(&sets));
  EXPECT_TRUE(sets.empty());

  // Three unknown blobs are enough to count. The set is filed by the bottom edge alone, 505 / 10 =
  // row 50, although the line reaches up to 520.
  page.Line(100, 505, 300, 520, 3, BRT_UNKNOWN, BTFT_NONE, PBT_UNKNOWN);
  ASSERT_TRUE(page.grid()->MakeColPartSets(&sets));
  ASSERT_EQ(sets.size(), static_cast<size_t>(page.grid()->gridheight()));
  for (size_t row = 0; row < sets.size(); ++row) {
    if (row == 50) {
      ASSERT_NE(sets[row], nullptr);
      EXPECT_EQ(sets[row]->ColumnCount(), 1);
    } else {
      EXPECT_EQ(sets[row], nullptr) << row;
    }
  }
  for (ColPartitionSet *set : sets) {
    if (set != nullptr) {
      // The set has to let go of its partitions before it is deleted, because the grid goes on
      // holding them.
      set->RelinquishParts();
      delete set;
    }
  }
  // The partitions are still in the grid.
  EXPECT_EQ(PartsOf(page.grid()).size(), 3u);
}

TEST(ColPartitionGridColumns, SingleColumnSpansChainedTextAndImagesOnly) {
  GridPage page;
  page.Line(50, 100, 950, 120, 4, BRT_TEXT, BTFT_NONE);
  page.Line(50, 200, 950, 220, 4, BRT_TEXT, BTFT_NONTEXT);
  page.Line(50, 300, 950, 320, 4, BRT_TEXT, BTFT_NEIGHBOURS);
  page.Line(50, 400, 950, 420, 4, BRT_UNKNOWN, BTFT_CHAIN);
  // The callback accepts any width, so the null result comes from the partitions: three have
  // unsuitable flows, and the fourth is chained but not text.
  EXPECT_EQ(page.grid()->MakeSingleColumnSet([](int) { return true; }), nullptr);

  page.Line(300, 500, 600, 520, 4, BRT_TEXT, BTFT_STRONG_CHAIN);
  page.Line(100, 600, 500, 620, 4, BRT_TEXT, BTFT_LEADER);
  page.Line(250, 700, 800, 900, 1, BRT_RECTIMAGE, BTFT_NONTEXT, PBT_FLOWING_IMAGE);
  int width_asked = -1;
  std::unique_ptr<ColPartitionSet> single(page.grid()->MakeSingleColumnSet([&](int width) {
    width_asked = width;
    return true;
  }));
  ASSERT_NE(single, nullptr);
  ASSERT_EQ(single->ColumnCount(), 1);
  ColPartition *column = single->GetColumnByIndex(0);
  EXPECT_EQ(column->blob_type(), BRT_TEXT);
  // The leader line gives the left end (100) and the image the right end (800). The four lines
  // from 50 to 950 are still in the grid and would have widened the span had they counted.
  EXPECT_EQ(column->left_key(), 100);
  EXPECT_EQ(column->right_key(), 800);
  EXPECT_EQ(width_asked, 700);
  // The flag holds the callback's answer for the width 800 - 100 = 700.
  EXPECT_TRUE(column->good_width());
  // The column is made for the span and holds none of the grid's blobs, so this set can be deleted
  // without RelinquishParts.
  EXPECT_TRUE(column->IsEmpty());
}

// Two columns (100..480 and 520..900) of lines 20 high, 10 apart, under a
// heading across both; the right column starts with an image and a
// two-line caption under it (lines 12 high, 6 apart), 22 above the body.
class TwoColumnPage {
 public:
  static const int kLines = 10;

  TwoColumnPage() {
    heading_ =
        page_.Line(100, 900, 900, 930, 8, BRT_TEXT, BTFT_STRONG_CHAIN, PBT_FLOWING_TEXT, true);
    // Tops run from 860 down to 590, so the lowest line ends at 570, where the tab stops below end
    // too.
    for (int i = 0; i < kLines; ++i) {
      int top = 860 - 30 * i;
      left_.push_back(page_.Line(100, top - 20, 480, top, 6, BRT_TEXT, BTFT_STRONG_CHAIN,
                                 PBT_FLOWING_TEXT, true));
      // The first six rows on the right belong to the image and caption, so right_[k] stands
      // beside left_[k + 6]. The tests rely on this offset.
      if (i >= 6) {
        right_.push_back(page_.Line(520, top - 20, 900, top, 6, BRT_TEXT, BTFT_STRONG_CHAIN,
                                    PBT_FLOWING_TEXT, true));
      }
    }
    image_ =
        page_.Line(520, 740, 900, 860, 1, BRT_RECTIMAGE, BTFT_NONTEXT, PBT_FLOWING_IMAGE, true);
    caption_.push_back(
        page_.Line(560, 720, 860, 732, 4, BRT_TEXT, BTFT_CHAIN, PBT_FLOWING_TEXT, true));
    caption_.push_back(
        page_.Line(560, 702, 860, 714, 4, BRT_TEXT, BTFT_CHAIN, PBT_FLOWING_TEXT, true));
    TabVector_LIST vlines;
    TabVector_IT it(&vlines);
    it.add_to_end(BoxlessTab(TA_LEFT_ALIGNED, 100, 570, 930));
    // The inner tab stops end at 860, below the heading at 900..930, so only the outer pair
    // reaches it and its keys stay 100 and 900.
    it.add_to_end(BoxlessTab(TA_RIGHT_ALIGNED, 480, 570, 860));
    it.add_to_end(BoxlessTab(TA_LEFT_ALIGNED, 520, 570, 860));
    it.add_to_end(BoxlessTab(TA_RIGHT_ALIGNED, 900, 570, 930));
    tabs_ = std::make_unique<TabFind>(10, ICOORD(0, 0), ICOORD(1000, 1000), &vlines, 0, 1, 300);
    tabs_->SortVectors();
  }

  GridPage page_;
  std::unique_ptr<TabFind> tabs_;
  // These point to partitions held by page_'s grid. ExtractPartitionsAsBlocks empties that grid,
  // and afterwards the test uses only the sizes of the vectors.
  ColPartition *heading_;
  ColPartition *image_;
  std::vector<ColPartition *> left_;
  std::vector<ColPartition *> right_;
  std::vector<ColPartition *> caption_;
};

// The steps run on one grid and build on each other: tab stops set the keys, the column sets only
// read the partitions, margins and partners are stored in them, and extraction comes last because
// it empties the grid.
TEST(ColPartitionGridPage, TwoColumnsWithAnImageAndItsCaption) {
  TwoColumnPage two;
  ColPartitionGrid *grid = two.page_.grid();

  grid->SetTabStops(two.tabs_.get());
  for (ColPartition *line : two.left_) {
    EXPECT_TRUE(line->left_key_tab());
    EXPECT_TRUE(line->right_key_tab());
    EXPECT_EQ(line->left_key(), 100);
    EXPECT_EQ(line->right_key(), 480);
  }
  EXPECT_EQ(two.heading_->left_key(), 100);
  EXPECT_EQ(two.heading_->right_key(), 900);

  // Candidate column sets: two columns in the rows where both columns have
  // a line, one in the rows of the heading and of the upper left lines.
  std::vector<ColPartitionSet *> sets;
  ASSERT_TRUE(grid->MakeColPartSets(&sets));
  ASSERT_EQ(sets.size(), static_cast<size_t>(grid->gridheight()));
  for (int i = 6; i < TwoColumnPage::kLines; ++i) {
    // Rows are looked up by the bottom edge: left_[6] has its bottom at 660 and so lies in row 66.
    ColPartitionSet *row_set = sets[two.left_[i]->bounding_box().bottom() / 10];
    ASSERT_NE(row_set, nullptr);
    ASSERT_EQ(row_set->ColumnCount(), 2);
    EXPECT_EQ(row_set->GetColumnByIndex(0), two.left_[i]);
    EXPECT_EQ(row_set->GetColumnByIndex(1), two.right_[i - 6]);
  }
  EXPECT_EQ(sets[90]->ColumnCount(), 1);
  for (ColPartitionSet *set : sets) {
    if (set != nullptr) {
      set->RelinquishParts();
      delete set;
    }
  }
  // The span from 100 to 900 is 800 wide and passes the test for more than 700.
  std::unique_ptr<ColPartitionSet> single(
      grid->MakeSingleColumnSet([](int width) { return width > 700; }));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->GetColumnByIndex(0)->left_key(), 100);
  EXPECT_EQ(single->GetColumnByIndex(0)->right_key(), 900);
  EXPECT_TRUE(single->GetColumnByIndex(0)->good_width());

  // Margins, partners and captions.
  grid->GridFindMargins(nullptr);
  // Each margin is the facing edge of the line beside it in the other column: right_[0] starts at
  // 520, and left_[7] ends at 480.
  EXPECT_EQ(two.left_[6]->right_margin(), 520);
  EXPECT_EQ(two.right_[1]->left_margin(), 480);
  grid->FindPartitionPartners();
  // Captions are found by following the image's partners, so this has to come after finding
  // partners and before refining them: refinement takes all partners from a rectangular image.
  grid->FindFigureCaptions();
  grid->RefinePartitionPartners(true);
  for (ColPartition *caption : two.caption_) {
    EXPECT_EQ(caption->type(), PBT_CAPTION_TEXT);
  }
  // The caption run stops at the wider gap: 22 down to the body against 6 between the caption
  // lines.
  EXPECT_EQ(two.right_[0]->type(), PBT_FLOWING_TEXT);
  for (int i = 0; i + 1 < TwoColumnPage::kLines; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(two.left_[i]->SingletonPartner(false), two.left_[i + 1]);
    EXPECT_EQ(two.left_[i + 1]->SingletonPartner(true), two.left_[i]);
  }
  for (size_t i = 0; i + 1 < two.right_.size(); ++i) {
    EXPECT_EQ(two.right_[i]->SingletonPartner(false), two.right_[i + 1]);
  }
  EXPECT_EQ(two.caption_[0]->SingletonPartner(false), two.caption_[1]);
  grid->AssertNoDuplicates();

  // Sparse text: one block per text partition, the image's blob deleted.
  int text_parts = 0;
  // Counted before extraction, which leaves no partitions to count.
  for (ColPartition *part : PartsOf(grid)) {
    text_parts += part->blob_type() == BRT_TEXT;
  }
  BLOCK_LIST blocks;
  TO_BLOCK_LIST to_blocks;
  grid->ExtractPartitionsAsBlocks(&blocks, &to_blocks);
  // 1 heading + 10 left lines + 4 right lines + 2 caption lines = 17; the image adds none.
  EXPECT_EQ(text_parts, static_cast<int>(1 + two.left_.size() + two.right_.size() + 2));
  EXPECT_EQ(blocks.length(), text_parts);
  EXPECT_EQ(to_blocks.length(), text_parts);
  EXPECT_TRUE(PartsOf(grid).empty());
  TO_BLOCK_IT to_it(&to_blocks);
  for (to_it.mark_cycle_pt(); !to_it.cycled_list(); to_it.forward()) {
    TO_BLOCK *to_block = to_it.data();
    EXPECT_EQ(to_block->row_list.length(), 1);
    // Heading and caption lines come out as flowing text too; the caption type set above does not
    // carry over to the block.
    EXPECT_EQ(to_block->block->pdblk.poly_block()->isA(), PBT_FLOWING_TEXT);
    // The caption lines, 12 high, are the lowest on the page and set this bound.
    EXPECT_GE(to_block->line_size, 12);
  }
}

} // namespace
} // namespace zorvangel
