// Column partitions: line-spacing tests, spacing smoothing and leaders.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "colpartition.h"
#include "partition_fixture.h"

namespace zorvangel {
namespace {

using testing_partition::BlobStore;

// The caller owns the result and either wraps it or links it into a ColPartition_LIST. Top and
// bottom spacing start out equal; tests that need them to differ set one afterwards.
ColPartition *Line(int bottom, int height, int spacing) {
  ColPartition *part =
      ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 100, bottom, 900, bottom + height);
  part->set_top_spacing(spacing);
  part->set_bottom_spacing(spacing);
  return part;
}

// The side step adds straight to the bottom margin: 4 becomes 6 with a step of 2. The top margin
// is the bottom margin plus 8 for this line of height 30, so 14.
TEST(ColPartitionSpacing, MarginsAndEquality) {
  std::unique_ptr<ColPartition> a(Line(0, 30, 40));
  EXPECT_EQ(a->BottomSpacingMargin(300), 4);
  a->set_side_step(2);
  EXPECT_EQ(a->BottomSpacingMargin(300), 6);
  EXPECT_EQ(a->TopSpacingMargin(300), 8 + 6);
  // The margin is back at 4, so a spacing of 40 accepts 44 and refuses 45.
  a->set_side_step(0);
  EXPECT_TRUE(a->SpacingEqual(44, 300));
  EXPECT_FALSE(a->SpacingEqual(45, 300));

  std::unique_ptr<ColPartition> b(Line(0, 30, 40));
  b->set_top_spacing(10);
  a->set_top_spacing(70);
  // Tops far apart, but together they make two of a's bottom spacings.
  EXPECT_TRUE(a->SpacingsEqual(*b, 300));
  // The tops now sum to 70 + 20 = 90, which misses twice 40 by 10, more than the bottom margin of
  // 4.
  b->set_top_spacing(20);
  EXPECT_FALSE(a->SpacingsEqual(*b, 300));

  a->set_top_spacing(40);
  b->set_top_spacing(40);
  // A gap of 80 fits as the sum of both spacings, and a gap of 40 fits as one spacing alone. A gap
  // of 60 is near neither and is refused.
  EXPECT_TRUE(a->SummedSpacingOK(*b, 80, 300));
  EXPECT_TRUE(a->SummedSpacingOK(*b, 40, 300));
  EXPECT_FALSE(a->SummedSpacingOK(*b, 60, 300));
}

TEST(ColPartitionSpacing, RunsTakeTheirMeanAndAGapEndsThem) {
  const int before[] = {39, 41, 39, 41, 80, 41, 39, 41, 39, 41};
  const int after[] = {40, 40, 40, 41, 80, 40, 40, 40, 40, 41};
  ColPartition_LIST parts;
  ColPartition_IT it(&parts);
  std::vector<ColPartition *> lines;
  for (int i = 0; i < 10; ++i) {
    // Bottoms fall by 40 from 2000, so the list runs down the page. The plain pointers are kept
    // for checking the lines after smoothing, while the list holds them.
    lines.push_back(Line(2000 - 40 * i, 30, before[i]));
    it.add_to_end(lines.back());
  }
  ColPartition_IT median_it(&parts);
  median_it.move_to_first();
  // Sorted, the values are four of 39, five of 41 and one of 80, so the middle is 41 and the
  // single gap does not shift it.
  EXPECT_EQ(ColPartition::MedianSpacing(3000, median_it), 41);
  // From the seventh line on only: the walk stops at the end of the list
  // and never wraps round to the lines above.
  for (int i = 0; i < 6; ++i) {
    // Six steps reach the seventh line only if the call above left this iterator at the first
    // line.
    median_it.forward();
  }
  EXPECT_EQ(ColPartition::MedianSpacing(3000, median_it), 40);
  // Smoothing rewrites the spacings, so it has to come after the median checks that read the raw
  // values.
  ColPartition::SmoothSpacings(300, 3000, &parts);
  EXPECT_EQ(parts.length(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(lines[i]->top_spacing(), after[i]) << "line " << i;
    EXPECT_EQ(lines[i]->bottom_spacing(), after[i]) << "line " << i;
  }
}

TEST(ColPartitionSpacing, ASingleLineKeepsItsSpacing) {
  ColPartition_LIST parts;
  ColPartition_IT(&parts).add_to_end(Line(100, 30, 37));
  ColPartition::SmoothSpacings(300, 3000, &parts);
  EXPECT_EQ(ColPartition_IT(&parts).data()->bottom_spacing(), 37);
  ColPartition_LIST none;
  // An empty list has nothing to check afterwards; the test passes if the call returns.
  ColPartition::SmoothSpacings(300, 3000, &none);
}

// Dots 4 wide stand 10 apart, so each gap is 6. Success changes the partition and its blobs
// together: the unknown region type becomes text and the flow becomes leader on both.
TEST(ColPartitionLeader, EvenlySpacedDotsAreALeader) {
  BlobStore blobs;
  ColPartition dots(BRT_UNKNOWN, ICOORD(0, 1));
  for (int i = 0; i < 12; ++i) {
    dots.AddBox(blobs.Add(10 * i, 0, 10 * i + 4, 4));
  }
  dots.ComputeLimits();
  EXPECT_TRUE(dots.MarkAsLeaderIfMonospaced());
  EXPECT_EQ(dots.flow(), BTFT_LEADER);
  EXPECT_EQ(dots.blob_type(), BRT_TEXT);
  EXPECT_EQ(dots.boxes_count(), 12);
  BLOBNBOX_C_IT it(dots.boxes());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EXPECT_EQ(it.data()->flow(), BTFT_LEADER);
    EXPECT_EQ(it.data()->region_type(), BRT_TEXT);
  }
}

TEST(ColPartitionLeader, FarOutlierAtTheEndIsDropped) {
  BlobStore blobs;
  ColPartition dots(BRT_UNKNOWN, ICOORD(0, 1));
  for (int i = 0; i < 12; ++i) {
    dots.AddBox(blobs.Add(10 * i, 0, 10 * i + 4, 4));
  }
  // The last dot ends at 114, so this blob leaves a gap of 36 where the others leave 6.
  BLOBNBOX *word = blobs.Add(150, 0, 154, 4);
  dots.AddBox(word);
  dots.ComputeLimits();
  ASSERT_TRUE(dots.MarkAsLeaderIfMonospaced());
  EXPECT_EQ(dots.boxes_count(), 12);
  // The right edge falls back from 154 to 114 with no further ComputeLimits call here, so dropping
  // the blob includes measuring the box again.
  EXPECT_EQ(dots.bounding_box().right(), 114);
  EXPECT_EQ(word->flow(), BTFT_NEIGHBOURS);
}

// Four dots at the same even pitch as the leader above are too few. The blobs start as chain so
// that a failed attempt can be seen resetting them to neighbours.
TEST(ColPartitionLeader, FewOrUnevenBlobsAreNot) {
  BlobStore blobs;
  ColPartition four(BRT_TEXT, ICOORD(0, 1));
  for (int i = 0; i < 4; ++i) {
    four.AddBox(blobs.Add(10 * i, 0, 10 * i + 4, 4, BTFT_CHAIN));
  }
  four.ComputeLimits();
  EXPECT_FALSE(four.MarkAsLeaderIfMonospaced());
  EXPECT_EQ(four.flow(), BTFT_NONE);
  BLOBNBOX_C_IT it(four.boxes());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EXPECT_EQ(it.data()->flow(), BTFT_NEIGHBOURS);
  }
  // A word: uneven gaps and widths.
  ColPartition word(BRT_TEXT, ICOORD(0, 1));
  // With the widths below, the gaps are 2, 3, 2, 5, 2 and 6, and the widths themselves run from 2
  // to 20, so neither is steady.
  const int lefts[] = {0, 12, 30, 35, 60, 64, 90};
  const int widths[] = {10, 15, 3, 20, 2, 20, 8};
  for (int i = 0; i < 7; ++i) {
    word.AddBox(blobs.Add(lefts[i], 0, lefts[i] + widths[i], 20));
  }
  word.ComputeLimits();
  EXPECT_FALSE(word.MarkAsLeaderIfMonospaced());
}

} // namespace
} // namespace zorvangel
