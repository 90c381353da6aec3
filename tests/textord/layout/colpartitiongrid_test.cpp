// The partition grid: walks, the click hook, merging by least added
// overlap, total overlap and the splitting of badly overlapping partitions.
#include "colpartitiongrid.h"

#include <cmath>

#include <gtest/gtest.h>

#include <string>

#include "aligned_runs.h"
#include "layout_fixture.h"
#include "partition_grid_fixture.h"

namespace zorvangel {
namespace {

using testing_grid::GridPage;
using testing_grid::PartsOf;

// Seeks merge candidates up to 20 pixels beside a partition.
bool WidenBox(ColPartition *, TBOX *box) {
  box->pad(20, 0);
  return true;
}

TEST(ColPartitionGridWalk, EachPartitionOnceAndTheClickFindsBoxesEdgesIncluded) {
  GridPage page;
  EXPECT_TRUE(PartsOf(page.grid()).empty());
  // One partition over many cells is walked once.
  ColPartition *wide = page.Line(5, 5, 305, 55, 6);
  ColPartition *other = page.Line(400, 5, 500, 25, 2);
  std::vector<ColPartition *> parts = PartsOf(page.grid());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], wide);
  EXPECT_EQ(parts[1], other);

  // A point on the box's edge lies inside; a point in empty space prints
  // only the click.
  ::testing::internal::CaptureStderr();
  page.grid()->HandleClick(305, 30);
  std::string on_edge = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(on_edge.find("Click at (305, 30)\n"), std::string::npos);
  EXPECT_NE(on_edge.find("Block box:Bounding box=(5,5)->(305,55)\n"), std::string::npos);
  ::testing::internal::CaptureStderr();
  page.grid()->HandleClick(350, 500);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Click at (350, 500)\n");
}

// Candidates found over a wide search box for the first partition.
int CandidateCount(GridPage *page, ColPartition *part) {
  ColPartition_CLIST candidates;
  page->grid()->FindMergeCandidates(part, TBOX(0, 0, 1000, 1000), false, &candidates);
  return candidates.length();
}

TEST(ColPartitionGridMerge, CandidatesNeedMatchingTypesAndCloseMedians) {
  struct Case {
    const char *name;
    TBOX second;
    BlobRegionType first_type;
    BlobRegionType second_type;
    int expected;
  };
  // First partition: one blob at (0,0)->(20,100) (vertical) or a line
  // piece at (0,0)->(100,20).
  const Case cases[] = {
      // Medians of one blob sit one above its edges: 21 and 31 are 10
      // apart, half of the width 20.
      {"vertical half a width apart", TBOX(30, 0, 50, 100), BRT_VERT_TEXT, BRT_VERT_TEXT, 0},
      {"vertical one pixel closer", TBOX(29, 0, 49, 100), BRT_VERT_TEXT, BRT_VERT_TEXT, 1},
      {"pieces of one line", TBOX(110, 0, 200, 20), BRT_TEXT, BRT_TEXT, 1},
      {"unknown joins text", TBOX(110, 0, 200, 20), BRT_TEXT, BRT_UNKNOWN, 1},
      {"image never merges", TBOX(110, 0, 200, 20), BRT_TEXT, BRT_POLYIMAGE, 0},
      {"rule line never merges", TBOX(110, 0, 200, 20), BRT_TEXT, BRT_HLINE, 0},
      {"line above is too far", TBOX(0, 30, 100, 50), BRT_TEXT, BRT_TEXT, 0},
      {"touching lines fail the core overlap", TBOX(0, 18, 100, 38), BRT_TEXT, BRT_TEXT, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GridPage page;
    TBOX first = c.first_type == BRT_VERT_TEXT ? TBOX(0, 0, 20, 100) : TBOX(0, 0, 100, 20);
    ColPartition *part = page.Boxes({first}, c.first_type);
    page.Boxes({c.second}, c.second_type);
    EXPECT_EQ(CandidateCount(&page, part), c.expected);
  }
}

TEST(ColPartitionGridMerge, CandidateIsDroppedWhenItsMergedBoxHitsAnIntolerantNeighbour) {
  GridPage page;
  ColPartition *part = page.Boxes({TBOX(0, 100, 100, 120)});
  page.Boxes({TBOX(200, 100, 300, 120)});
  EXPECT_EQ(CandidateCount(&page, part), 1);
  // A vertical partition in the gap touches neither piece, fails every
  // tolerance and stops the merge across it.
  page.Boxes({TBOX(140, 60, 160, 160)}, BRT_VERT_TEXT);
  EXPECT_EQ(CandidateCount(&page, part), 0);
}

TEST(ColPartitionGridMerge, EqualIncreasesChooseTheSmallerAddedAreaThenTheFirst) {
  struct Case {
    const char *name;
    int right_left;
    bool veto_left;
    int expected_left;
  };
  // The part spans 100..200; the left candidate 0..90 adds 110 x 20; the
  // right one adds (right_left - 100) x 20.
  const Case cases[] = {
      {"right adds less", 205, false, 205},
      {"equal areas keep the first listed", 210, false, 0},
      {"a vetoed candidate is passed over", 205, true, 205},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GridPage page;
    ColPartition *part = page.Boxes({TBOX(100, 0, 200, 20)});
    ColPartition *left = page.Boxes({TBOX(0, 0, 90, 20)});
    page.Boxes({TBOX(c.right_left, 0, c.right_left + 40, 20)});
    ColPartition_CLIST candidates;
    page.grid()->FindMergeCandidates(part, TBOX(0, 0, 1000, 1000), false, &candidates);
    ASSERT_EQ(candidates.length(), 2);
    PartConfirmCallback veto;
    if (c.veto_left) {
      veto = [left](const ColPartition *, const ColPartition *candidate) {
        return candidate != left;
      };
    }
    int increase = -1;
    ColPartition *best = page.grid()->BestMergeCandidate(part, &candidates, false, veto, &increase);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->bounding_box().left(), c.expected_left);
    EXPECT_EQ(increase, 0);
  }
  // Vetoing every candidate leaves none, with no increase.
  GridPage page;
  ColPartition *part = page.Boxes({TBOX(100, 0, 200, 20)});
  page.Boxes({TBOX(0, 0, 90, 20)});
  ColPartition_CLIST candidates;
  page.grid()->FindMergeCandidates(part, TBOX(0, 0, 1000, 1000), false, &candidates);
  EXPECT_EQ(page.grid()->BestMergeCandidate(
                part, &candidates, false,
                [](const ColPartition *, const ColPartition *) { return false; }, nullptr),
            nullptr);
}

TEST(ColPartitionGridMerge, MergePartMergesOnlyWithoutAddedOverlap) {
  struct Case {
    const char *name;
    TBOX stem;
    int increase;
    bool merged;
  };
  // A vertical stem reaches one pixel deep into the top of the left piece
  // (100..200 x 100..120); where it also reaches into the gap, the merged
  // box covers one pixel more of it.
  const Case cases[] = {
      {"one more pixel of overlap", TBOX(199, 119, 201, 150), 1, false},
      {"no more overlap", TBOX(199, 119, 200, 150), 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GridPage page;
    ColPartition *part = page.Boxes({TBOX(100, 100, 200, 120)});
    page.Boxes({TBOX(210, 100, 300, 120)});
    page.Boxes({c.stem}, BRT_VERT_TEXT);
    ColPartition_CLIST candidates;
    TBOX search_box = part->bounding_box();
    WidenBox(part, &search_box);
    page.grid()->FindMergeCandidates(part, search_box, false, &candidates);
    int increase = -1;
    ASSERT_NE(page.grid()->BestMergeCandidate(part, &candidates, false, nullptr, &increase),
              nullptr);
    EXPECT_EQ(increase, c.increase);
    EXPECT_EQ(page.grid()->MergePart(WidenBox, nullptr, part), c.merged);
    EXPECT_EQ(PartsOf(page.grid()).size(), c.merged ? 2u : 3u);
    EXPECT_EQ(part->bounding_box().right(), c.merged ? 300 : 200);
    EXPECT_EQ(part->boxes_count(), c.merged ? 2 : 1);
  }
}

TEST(ColPartitionGridMerge, MergesJoinsThePiecesOfALineAndTheBoxCallbackCanStopIt) {
  {
    GridPage page;
    page.Line(0, 100, 90, 120, 3);
    page.Line(100, 100, 190, 120, 3);
    page.Line(200, 100, 290, 120, 3);
    page.Line(0, 200, 290, 220, 8);
    page.grid()->Merges(WidenBox, nullptr);
    std::vector<ColPartition *> parts = PartsOf(page.grid());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1]->bounding_box(), TBOX(0, 100, 290, 120));
    EXPECT_EQ(parts[1]->boxes_count(), 9);
    // Every blob now belongs to the merged partition.
    BLOBNBOX_C_IT it(parts[1]->boxes());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      EXPECT_EQ(it.data()->owner(), parts[1]);
    }
    page.grid()->AssertNoDuplicates();
  }
  {
    GridPage page;
    page.Line(0, 100, 90, 120, 3);
    page.Line(100, 100, 190, 120, 3);
    page.grid()->Merges([](ColPartition *, TBOX *) { return false; }, nullptr);
    EXPECT_EQ(PartsOf(page.grid()).size(), 2u);
  }
}

TEST(ColPartitionGridOverlap, TotalOverlapCountsEachPairTwiceAndCopiesTheOverlappers) {
  GridPage page;
  page.Boxes({TBOX(0, 0, 10, 10)});
  page.Boxes({TBOX(7, 6, 20, 20)});   // Overlaps the first by 3 x 4.
  page.Boxes({TBOX(20, 30, 40, 40)}); // Touches nothing with area.
  page.Boxes({TBOX(40, 40, 50, 50)}); // Touches the third at a corner.
  EXPECT_EQ(page.grid()->ComputeTotalOverlap(nullptr), 24);
  ColPartitionGrid *overlap_grid = nullptr;
  EXPECT_EQ(page.grid()->ComputeTotalOverlap(&overlap_grid), 24);
  ASSERT_NE(overlap_grid, nullptr);
  EXPECT_EQ(overlap_grid->gridsize(), page.grid()->gridsize());
  std::vector<ColPartition *> copies = PartsOf(overlap_grid);
  // Each of the two finds the other first: a copy of it and of itself.
  EXPECT_EQ(copies.size(), 4u);
  for (ColPartition *copy : copies) {
    EXPECT_TRUE(copy->IsEmpty());
    EXPECT_TRUE(copy->bounding_box() == TBOX(0, 0, 10, 10) ||
                copy->bounding_box() == TBOX(7, 6, 20, 20));
  }
  overlap_grid->DeleteParts();
  delete overlap_grid;
  // Touching corners alone make no overlap grid.
  GridPage touching;
  touching.Boxes({TBOX(20, 30, 40, 40)});
  touching.Boxes({TBOX(40, 40, 50, 50)});
  overlap_grid = nullptr;
  EXPECT_EQ(touching.grid()->ComputeTotalOverlap(&overlap_grid), 0);
  EXPECT_EQ(overlap_grid, nullptr);
}

TEST(ColPartitionGridSplit, ALoneBlobOverMoreThanTwoLinesGoesToTheBigParts) {
  for (int inside : {2, 3}) {
    SCOPED_TRACE(inside);
    GridPage page;
    ColPartition *big = page.Boxes({TBOX(100, 100, 300, 300)});
    for (int i = 0; i < inside; ++i) {
      int y = 120 + 50 * i;
      page.Boxes({TBOX(120, y, 140, y + 15)});
    }
    ColPartition_LIST big_parts;
    page.grid()->SplitOverlappingPartitions(&big_parts);
    std::vector<ColPartition *> parts = PartsOf(page.grid());
    if (inside == 3) {
      ASSERT_EQ(big_parts.length(), 1);
      EXPECT_EQ(ColPartition_IT(&big_parts).data(), big);
      EXPECT_TRUE(big->block_owned());
      EXPECT_EQ(parts.size(), 3u);
    } else {
      EXPECT_TRUE(big_parts.empty());
      EXPECT_FALSE(big->block_owned());
      EXPECT_EQ(parts.size(), 3u);
    }
    // The big parts list owns what it holds; the blobs stay in the store.
    ColPartition_IT it(&big_parts);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      it.data()->DisownBoxes();
    }
  }
}

TEST(ColPartitionGridSplit, ATallBlobThatCausesTheOverlapIsTakenOut) {
  GridPage page;
  // A line with a tall blob hanging down into the line below.
  ColPartition *line = page.Boxes({TBOX(100, 100, 110, 110), TBOX(112, 100, 122, 110),
                                   TBOX(124, 100, 134, 110), TBOX(136, 60, 150, 110)});
  ColPartition *below = page.Line(136, 70, 200, 80, 4);
  ColPartition_LIST big_parts;
  page.grid()->SplitOverlappingPartitions(&big_parts);
  ASSERT_EQ(big_parts.length(), 1);
  ColPartition *big = ColPartition_IT(&big_parts).data();
  EXPECT_TRUE(big->block_owned());
  EXPECT_EQ(big->bounding_box(), TBOX(136, 60, 150, 110));
  EXPECT_EQ(line->bounding_box(), TBOX(100, 100, 134, 110));
  EXPECT_EQ(line->boxes_count(), 3);
  EXPECT_EQ(below->boxes_count(), 4);
  // The shrunken line is listed under its new box only.
  ColPartition_CLIST found;
  page.grid()->FindOverlappingPartitions(TBOX(140, 60, 150, 110), nullptr, &found);
  ASSERT_EQ(found.length(), 1);
  EXPECT_EQ(ColPartition_C_IT(&found).data(), below);
  page.grid()->AssertNoDuplicates();
  big->DisownBoxes();
}

// Two lines of thirty letters climbing at three degrees, 35 apart: their
// boxes reach into each other only because they are turned. Level, they
// are split; with the deskew that turns them level they stay whole, unless
// a tall letter really reaches into the line above.
TEST(ColPartitionGridSplit, LinesOverlappingOnlyBecauseTheyAreTurnedStayWhole) {
  const double angle = 3.0 * M_PI / 180.0;
  const FCOORD level(1.0f, 0.0f);
  const FCOORD deskew(static_cast<float>(std::cos(angle)), static_cast<float>(-std::sin(angle)));
  struct Case {
    FCOORD deskew;
    bool tall_letter;
    bool whole;
  };
  for (const Case &c :
       {Case{level, false, false}, Case{deskew, false, true}, Case{deskew, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.deskew.y() << (c.tall_letter ? " tall" : ""));
    GridPage page;
    for (int row = 0; row < 2; ++row) {
      std::vector<TBOX> boxes;
      for (int i = 0; i < 30; ++i) {
        const int x = 100 + 25 * i;
        const int y = 300 + 35 * row + static_cast<int>(std::lround(25 * i * std::tan(angle)));
        const bool tall = c.tall_letter && row == 0 && i == 15;
        boxes.push_back(TBOX(x, y, x + 20, y + (tall ? 45 : 20)));
      }
      page.Boxes(boxes);
    }
    ColPartition_LIST big_parts;
    page.grid()->SplitOverlappingPartitions(&big_parts, c.deskew);
    const size_t parts = PartsOf(page.grid()).size() + big_parts.length();
    if (c.whole) {
      EXPECT_EQ(parts, 2u);
    } else {
      EXPECT_GT(parts, 2u);
    }
    ColPartition_IT it(&big_parts);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      it.data()->DisownBoxes();
    }
  }
}

TEST(ColPartitionGridSplit, OverlappingLinesAreSplitAtTheOverlappingBlob) {
  GridPage page;
  // Two lines of 4 blobs each, where the last blob of the lower line
  // reaches up into the first blob of the upper line.
  ColPartition *lower = page.Boxes({TBOX(0, 100, 20, 120), TBOX(25, 100, 45, 120),
                                    TBOX(50, 100, 70, 120), TBOX(75, 100, 95, 135)});
  ColPartition *upper = page.Boxes({TBOX(80, 130, 100, 150), TBOX(105, 130, 125, 150),
                                    TBOX(130, 130, 150, 150), TBOX(155, 130, 175, 150)});
  ColPartition_LIST big_parts;
  page.grid()->SplitOverlappingPartitions(&big_parts);
  EXPECT_TRUE(big_parts.empty());
  // The lower line is cut before its tall blob; that blob, now alone,
  // still cuts into the upper line, which is cut after its first blob.
  std::vector<TBOX> boxes;
  int blob_total = 0;
  for (ColPartition *part : PartsOf(page.grid())) {
    boxes.push_back(part->bounding_box());
    blob_total += part->boxes_count();
    BLOBNBOX_C_IT it(part->boxes());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      EXPECT_EQ(it.data()->owner(), part);
    }
  }
  EXPECT_EQ(blob_total, 8);
  std::vector<TBOX> expected = {TBOX(80, 130, 100, 150), TBOX(105, 130, 175, 150),
                                TBOX(0, 100, 70, 120), TBOX(75, 100, 95, 135)};
  EXPECT_EQ(boxes, expected);
  EXPECT_EQ(lower->bounding_box(), TBOX(0, 100, 70, 120));
  EXPECT_EQ(upper->bounding_box(), TBOX(80, 130, 100, 150));
  page.grid()->AssertNoDuplicates();
}

} // namespace
} // namespace zorvangel
