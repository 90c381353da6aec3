// The partition passes of the column finder on hand-made partition grids:
// splits across a column gap, merges within a column, rule-line partitions,
// underlines, partition types and the partner-run invariant.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colfind_fixture.h"
#include "colpartitiongrid.h"
#include "partition_grid_fixture.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace {

using testing_colfind::AssignTwoColumns;
using testing_colfind::LayoutStore;
using testing_colfind::MakeFinder;
using testing_grid::PartsOf;

// A 400 x 120 page whose every row has the layout of two columns, 0-180 and
// 220-400.
class PartitionPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    finder_ = MakeFinder(400, 120);
    AssignTwoColumns(finder_.get(), &store_);
    finder_->ComputeMeanColumnGap(true);
    ASSERT_EQ(finder_->mean_gap(), 40);
  }
  void TearDown() override {
    // The grid never owns its partitions.
    for (ColPartition *part : PartsOf(finder_->part_grid())) {
      finder_->part_grid()->RemoveBBox(part);
      delete part;
    }
  }
  ColPartition *Insert(ColPartition *part) {
    finder_->part_grid()->InsertBBox(true, true, part);
    return part;
  }

  LayoutStore store_;
  std::unique_ptr<ColumnFinder> finder_;
};

TEST_F(PartitionPasses, AHeadingAcrossTheGapSplitsInItsMiddleUnlessABlobLiesThere) {
  for (bool blob_in_gap : {false, true}) {
    SCOPED_TRACE(blob_in_gap ? "blob in the gap" : "clear gap");
    SetUp();
    Insert(store_.Part({TBOX(50, 60, 150, 80), TBOX(250, 60, 350, 80)}));
    if (blob_in_gap) {
      // The finder's own blob grid holds the page's blobs for this test.
      finder_->InsertBBox(true, true, store_.Blob(195, 62, 205, 78));
    }
    finder_->GridSplitPartitions();
    std::vector<ColPartition *> parts = PartsOf(finder_->part_grid());
    if (blob_in_gap) {
      ASSERT_EQ(parts.size(), 1u);
      EXPECT_EQ(parts[0]->bounding_box(), TBOX(50, 60, 350, 80));
    } else {
      ASSERT_EQ(parts.size(), 2u);
      EXPECT_EQ(parts[0]->bounding_box(), TBOX(50, 60, 150, 80));
      EXPECT_EQ(parts[1]->bounding_box(), TBOX(250, 60, 350, 80));
    }
    finder_->Clear();
    TearDown();
  }
}

TEST_F(PartitionPasses, PiecesOfALineInOneColumnMergeUnlessBothAreWideAndFarApart) {
  struct Case {
    int second_left; // the first piece runs 10-60
    int second_right;
    size_t parts_after;
  };
  const std::vector<Case> cases = {
      {75, 150, 1}, // gap 15 < half the mean gap
      {80, 150, 2}, // gap 20 and both pieces at least 40 wide
      {80, 110, 1}, // gap 20 but the second piece is narrow
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.second_left);
    SetUp();
    Insert(store_.Part({TBOX(10, 60, 30, 80), TBOX(40, 60, 60, 80)}));
    Insert(store_.Part({TBOX(c.second_left, 60, c.second_right, 80)}));
    finder_->GridMergePartitions();
    std::vector<ColPartition *> parts = PartsOf(finder_->part_grid());
    EXPECT_EQ(parts.size(), c.parts_after);
    if (c.parts_after == 1) {
      EXPECT_EQ(parts[0]->bounding_box(), TBOX(10, 60, c.second_right, 80));
      EXPECT_EQ(parts[0]->boxes_count(), 3);
    }
    TearDown();
  }
}

TEST_F(PartitionPasses, PartsInDifferentColumnsOrOfLineTypeNeverMerge) {
  Insert(store_.Part({TBOX(100, 60, 170, 80)}));
  Insert(store_.Part({TBOX(230, 60, 300, 80)}));
  ColPartition *line = ColPartition::MakeLinePartition(BRT_HLINE, ICOORD(0, 1), 10, 60, 90, 80);
  Insert(line);
  finder_->GridMergePartitions();
  EXPECT_EQ(PartsOf(finder_->part_grid()).size(), 3u);
}

TEST_F(PartitionPasses, RuleLinesBecomeLinePartitionsExceptOverImages) {
  // A horizontal rule of no width on y = 0, and one over an image.
  auto *flat = new TabVector;
  flat->set_start(ICOORD(20, 0));
  flat->set_end(ICOORD(380, 0));
  auto *over_image = new TabVector;
  over_image->set_start(ICOORD(20, 100));
  over_image->set_end(ICOORD(380, 100));
  TabVector_IT it(finder_->hline_vectors());
  it.add_to_end(flat);
  it.add_to_end(over_image);
  ColPartition *image = store_.Part({TBOX(100, 90, 300, 110)}, BRT_RECTIMAGE);
  image->set_type(PBT_FLOWING_IMAGE);
  Insert(image);
  finder_->GridInsertHLinePartitions();
  std::vector<ColPartition *> lines;
  for (ColPartition *part : PartsOf(finder_->part_grid())) {
    if (part->type() == PBT_HORZ_LINE) {
      lines.push_back(part);
    }
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->bounding_box(), TBOX(20, 0, 380, 1));
  EXPECT_EQ(lines[0]->blob_type(), BRT_HLINE);
}

TEST_F(PartitionPasses, AShortLinePieceUnderUnderlinedTextGoesUnlessATableOrACrossingIsThere) {
  struct Case {
    const char *name;
    bool crossing;
    bool table;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"underline", false, false, true},
      {"crossing line", true, false, false},
      {"table above", false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // The rule 20-180 from y 40 to 44; text sitting on it; a piece of the
    // rule inside its box, and the rule's own partition.
    auto *rule = new TabVector;
    rule->set_start(ICOORD(20, 40));
    rule->set_end(ICOORD(180, 43));
    rule->set_intersects_other_lines(c.crossing);
    TabVector_IT(finder_->hline_vectors()).add_to_end(rule);
    ColPartition *text = Insert(store_.Part({TBOX(30, 44, 60, 50), TBOX(70, 44, 100, 50)}));
    text->set_type(PBT_FLOWING_TEXT);
    finder_->GridInsertHLinePartitions();
    ColPartition *piece =
        Insert(ColPartition::MakeLinePartition(BRT_HLINE, ICOORD(0, 1), 60, 41, 120, 42));
    piece->set_type(PBT_HORZ_LINE);
    if (c.table) {
      Insert(store_.Part({TBOX(120, 45, 170, 46)}))->set_type(PBT_TABLE);
    }
    finder_->GridRemoveUnderlinePartitions();
    bool piece_left = false;
    bool rule_left = false;
    for (ColPartition *part : PartsOf(finder_->part_grid())) {
      piece_left |= part == piece;
      rule_left |= part->type() == PBT_HORZ_LINE && part->bounding_box() == TBOX(20, 40, 180, 43);
    }
    EXPECT_EQ(piece_left, !c.removed);
    EXPECT_TRUE(rule_left);
    TearDown();
  }
}

TEST_F(PartitionPasses, TypesFollowHowAPartitionSpansTheColumns) {
  ColPartition *heading = Insert(store_.Part({TBOX(50, 90, 150, 110), TBOX(250, 90, 350, 110)}));
  ColPartition *left = Insert(store_.Part({TBOX(10, 50, 90, 60), TBOX(100, 50, 170, 60)}));
  ColPartition *right = Insert(store_.Part({TBOX(230, 50, 300, 60), TBOX(310, 50, 390, 60)}));
  finder_->SetPartitionTypes();
  EXPECT_EQ(heading->type(), PBT_HEADING_TEXT);
  EXPECT_EQ(left->type(), PBT_FLOWING_TEXT);
  EXPECT_EQ(right->type(), PBT_FLOWING_TEXT);
}

TEST_F(PartitionPasses, AOneSidedSingletonPartnerIsABrokenInvariant) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ColPartition *top = Insert(store_.Part({TBOX(10, 80, 170, 90)}));
  ColPartition *below = Insert(store_.Part({TBOX(10, 20, 170, 30)}));
  // top's only upper partner has no lower partner at all.
  top->upper_partners()->add_sorted(SortByBoxLeft<ColPartition>, true, below);
  EXPECT_DEATH(finder_->SmoothPartnerRuns(), "partner->SingletonPartner\\(false\\) == part");
  top->upper_partners()->shallow_clear();
}

} // namespace
} // namespace zorvangel
