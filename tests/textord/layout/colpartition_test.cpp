// Column partitions: construction, partners, blob membership, limits,
// merging and splitting.
#include "colpartition.h"

#include <gtest/gtest.h>

#include <memory>

#include "partition_fixture.h"

namespace zorvangel {
namespace {

using testing_partition::BlobStore;

// The margins start at the largest 32-bit integer and its negative, so they limit nothing until
// they are set. A column of -1 stands for no column, since 0 is a valid index.
TEST(ColPartitionModel, NewPartitionStartsUnmeasured) {
  ColPartition part(BRT_TEXT, ICOORD(0, 1));
  EXPECT_TRUE(part.IsEmpty());
  EXPECT_EQ(part.left_margin(), -2147483647);
  EXPECT_EQ(part.right_margin(), 2147483647);
  EXPECT_EQ(part.median_bottom(), 2147483647);
  EXPECT_EQ(part.first_column(), -1);
  EXPECT_EQ(part.last_column(), -1);
  EXPECT_EQ(part.left_key(), 0);
  EXPECT_EQ(part.right_key(), 0);
  EXPECT_TRUE(part.owns_blobs());
  // Unmeasured medians give no overlap at all.
  ColPartition other(BRT_TEXT, ICOORD(0, 1));
  // The median bottom still holds its extreme start value, which must not enter a subtraction as
  // if it were a position, so the overlap is a plain 0.
  EXPECT_EQ(part.VCoreOverlap(other), 0);
  EXPECT_FALSE(part.VSignificantCoreOverlap(other));
}

// The partition has a box and medians but no blobs. The medians are the exact box sizes, 24 - 20 =
// 4 and 110 - 10 = 100, without the rounding up seen on partitions measured from blobs.
TEST(ColPartitionModel, LinePartitionTakesItsBoxAsMedians) {
  std::unique_ptr<ColPartition> line(
      ColPartition::MakeLinePartition(BRT_HLINE, ICOORD(0, 1), 10, 20, 110, 24));
  EXPECT_EQ(line->left_key(), 10);
  EXPECT_EQ(line->right_key(), 110);
  EXPECT_EQ(line->median_height(), 4);
  EXPECT_EQ(line->median_width(), 100);
  EXPECT_TRUE(line->IsEmpty());
  EXPECT_EQ(line->bounding_box(), TBOX(10, 20, 110, 24));
}

// Along this vertical, 10 * x - y stays constant: both (100, 0) and (110, 100) give 1000. Going
// back at y = 50 gives (1000 + 50) / 10 = 105, halfway between the two.
TEST(ColPartitionModel, SkewedKeysFollowTheVertical) {
  // Vertical (1, 10): a line leaning right by 1 in 10 keeps one key.
  std::unique_ptr<ColPartition> line(
      ColPartition::MakeLinePartition(BRT_VLINE, ICOORD(1, 10), 100, 0, 102, 100));
  int key = line->SortKey(100, 0);
  EXPECT_EQ(key, line->SortKey(110, 100));
  EXPECT_EQ(line->XAtY(key, 100), 110);
  EXPECT_EQ(line->XAtY(key, 50), 105);
  // A horizontal vertical leaves the key as it is.
  ColPartition flat(BRT_TEXT, ICOORD(1, 0));
  // This vertical has a y of 0, so no x can be worked out by dividing by it. The key 37 is
  // returned unchanged whatever y is asked for.
  EXPECT_EQ(flat.XAtY(37, 5), 37);
}

// One AddPartner call writes both sides of the link, and repeating it adds nothing. Each partition
// holds plain pointers to its partners, so the two lists have to be kept in step, also when one
// partition is destroyed.
TEST(ColPartitionModel, PartnersAreSymmetricUniqueAndUnlinkedOnDestruction) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> below(blobs.Part({TBOX(0, 0, 10, 10)}));
  // A raw pointer, because the test deletes this partition by hand to watch the link disappear.
  auto *above = blobs.Part({TBOX(0, 40, 10, 50)});
  below->AddPartner(true, above);
  below->AddPartner(true, above);
  EXPECT_EQ(below->upper_partners()->length(), 1);
  EXPECT_EQ(above->lower_partners()->length(), 1);
  EXPECT_EQ(below->SingletonPartner(true), above);
  EXPECT_EQ(above->SingletonPartner(false), below.get());
  // No partner was added below, so the lookup gives null rather than failing.
  EXPECT_EQ(below->SingletonPartner(false), nullptr);

  // The copy keeps the geometry but takes neither blobs nor partners. It also does not own blobs,
  // so it can exist beside the original without two owners for one blob.
  std::unique_ptr<ColPartition> copy(above->ShallowCopy());
  EXPECT_TRUE(copy->lower_partners()->empty());
  EXPECT_TRUE(copy->IsEmpty());
  EXPECT_FALSE(copy->owns_blobs());
  EXPECT_EQ(copy->left_key(), above->left_key());

  above->DisownBoxes();
  delete above;
  // Destroying a partition has to remove it from its partners' lists, or below would keep a
  // pointer to freed memory.
  EXPECT_TRUE(below->upper_partners()->empty());
}

// Partner lists are ordered by position, not by insertion: right is added first, yet left comes
// out first. When a partition's box changes, the lists of its partners that name it must be sorted
// again.
TEST(ColPartitionModel, PartnersStaySortedWhenBoxesMove) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> base(blobs.Part({TBOX(0, 0, 100, 10)}));
  std::unique_ptr<ColPartition> left(blobs.Part({TBOX(0, 40, 20, 50)}));
  std::unique_ptr<ColPartition> right(blobs.Part({TBOX(50, 40, 70, 50)}));
  base->AddPartner(true, right.get());
  base->AddPartner(true, left.get());
  EXPECT_EQ(base->upper_partners()->length(), 2);
  EXPECT_EQ(ColPartition_C_IT(base->upper_partners()).data(), left.get());
  // The left one grows past the right one: the order is remade.
  left->AddBox(blobs.Add(80, 40, 90, 50));
  // The box now runs from 0 to 90. It reaches past the other partition but still starts at 0, so
  // left stays first.
  left->ComputeLimits();
  EXPECT_EQ(ColPartition_C_IT(base->upper_partners()).data(), left.get());
  left->DisownBoxes();
  BLOBNBOX *first = BLOBNBOX_C_IT(left->boxes()).data();
  // With the blob at 0 gone, only the one at 80 remains. RemoveBox measures the box again by
  // itself, whereas the AddBox above was followed by a ComputeLimits call.
  left->RemoveBox(first);
  EXPECT_EQ(left->bounding_box().left(), 80);
  // The box now starts at 80, behind the other partition's 50, so the order turns round. The link
  // from right back to base must survive the sorting.
  EXPECT_EQ(ColPartition_C_IT(base->upper_partners()).data(), right.get());
  EXPECT_EQ(ColPartition_C_IT(right->lower_partners()).data(), base.get());
}

// Marking twice is the point: if the second mark saved the current type again, it would save
// PBT_TABLE and the flowing text type would be lost.
TEST(ColPartitionModel, TableMarksRestoreTheEarlierType) {
  ColPartition part(BRT_TEXT, ICOORD(0, 1));
  part.set_type(PBT_FLOWING_TEXT);
  part.MarkAsTable();
  part.MarkAsTable();
  EXPECT_EQ(part.type(), PBT_TABLE);
  part.UnmarkTable();
  EXPECT_EQ(part.type(), PBT_FLOWING_TEXT);
}

TEST(ColPartitionModel, TypePredicates) {
  struct Case {
    PolyBlockType type;
    bool text, image, line, pullout;
  };
  // Some rows are easy to get wrong: a table and an inline equation count as text, while a
  // separate equation is none of the four. Pullout overlaps with text or image instead of
  // replacing them.
  const Case cases[] = {
      {PBT_FLOWING_TEXT, true, false, false, false},
      {PBT_EQUATION, false, false, false, false},
      {PBT_INLINE_EQUATION, true, false, false, false},
      {PBT_TABLE, true, false, false, false},
      {PBT_PULLOUT_TEXT, true, false, false, true},
      {PBT_PULLOUT_IMAGE, false, true, false, true},
      {PBT_HEADING_IMAGE, false, true, false, false},
      {PBT_VERT_LINE, false, false, true, false},
      {PBT_NOISE, false, false, false, false},
  };
  for (const Case &c : cases) {
    // Every partition is built with BRT_TEXT, so the answers must come from the block type set
    // next and not from the blob type.
    ColPartition part(BRT_TEXT, ICOORD(0, 1));
    part.set_type(c.type);
    EXPECT_EQ(part.IsTextType(), c.text) << c.type;
    EXPECT_EQ(part.IsImageType(), c.image) << c.type;
    EXPECT_EQ(part.IsLineType(), c.line) << c.type;
    EXPECT_EQ(part.IsPulloutType(), c.pullout) << c.type;
  }
  // An inline equation is treated as similar to the flowing text around it. A heading is text too,
  // but being text is not enough to be similar.
  EXPECT_TRUE(ColPartition::TypesSimilar(PBT_INLINE_EQUATION, PBT_FLOWING_TEXT));
  EXPECT_FALSE(ColPartition::TypesSimilar(PBT_HEADING_TEXT, PBT_FLOWING_TEXT));
}

// The medians and margins are taken straight from the box: 100 to 150 gives a width of exactly 50,
// not 51 as a measured text partition would have.
TEST(ColPartitionBlobs, FakePartitionOwnsOneBlobCoveringTheBox) {
  std::unique_ptr<ColPartition> part(ColPartition::FakePartition(
      TBOX(100, 200, 150, 230), PBT_FLOWING_IMAGE, BRT_RECTIMAGE, BTFT_NONTEXT));
  ASSERT_EQ(part->boxes_count(), 1);
  BLOBNBOX *blob = BLOBNBOX_C_IT(part->boxes()).data();
  EXPECT_EQ(blob->owner(), part.get());
  EXPECT_EQ(blob->region_type(), BRT_RECTIMAGE);
  EXPECT_EQ(blob->flow(), BTFT_NONTEXT);
  EXPECT_EQ(part->left_margin(), 100);
  EXPECT_EQ(part->right_margin(), 150);
  EXPECT_EQ(part->median_left(), 100);
  EXPECT_EQ(part->median_bottom(), 200);
  EXPECT_EQ(part->median_right(), 150);
  EXPECT_EQ(part->median_top(), 230);
  EXPECT_EQ(part->median_width(), 50);
  EXPECT_EQ(part->median_height(), 30);
  // The single blob was created by FakePartition and is held by no store, so the partition has to
  // delete it before it goes away itself.
  part->DeleteBoxes();
  EXPECT_TRUE(part->IsEmpty());
}

TEST(ColPartitionBlobs, BigPartitionIsBlockOwnedAndListed) {
  BlobStore blobs;
  ColPartition_LIST big_parts;
  BLOBNBOX *blob = blobs.Add(0, 0, 500, 400);
  ColPartition dummy(BRT_TEXT, ICOORD(0, 1));
  // The blob starts with another owner to show that MakeBigPartition replaces it instead of
  // requiring a blob without one.
  blob->set_owner(&dummy);
  // The new partition is put on big_parts as it is made, so the test keeps a plain pointer and
  // does not delete it.
  ColPartition *big = ColPartition::MakeBigPartition(blob, &big_parts);
  EXPECT_EQ(big_parts.length(), 1);
  EXPECT_TRUE(big->block_owned());
  EXPECT_EQ(blob->owner(), big);
  EXPECT_EQ(blob->region_type(), BRT_UNKNOWN);
  big->DisownBoxes();
}

// A single sample of 10 fills the histogram bucket from 10 to 11, whose middle of 10.5 rounds up
// to 11. All four edges and both sizes gain one this way, so the width of 30 reads as 31.
TEST(ColPartitionLimits, OneTextBlobMediansRoundUpTheHistogramMiddle) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> part(blobs.Part({TBOX(10, 20, 40, 50)}));
  EXPECT_EQ(part->bounding_box(), TBOX(10, 20, 40, 50));
  EXPECT_EQ(part->median_left(), 11);
  EXPECT_EQ(part->median_bottom(), 21);
  EXPECT_EQ(part->median_right(), 41);
  EXPECT_EQ(part->median_top(), 51);
  EXPECT_EQ(part->median_width(), 31);
  EXPECT_EQ(part->median_height(), 31);
  part->DisownBoxes();
}

// Image blobs are not put through a histogram. The medians are the edges of the joined box, 10 to
// 70 and 0 to 90, so nothing is rounded up.
TEST(ColPartitionLimits, ImagePartitionMediansAreItsBox) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> part(
      blobs.Part({TBOX(10, 20, 40, 50), TBOX(60, 0, 70, 90)}, BRT_POLYIMAGE));
  EXPECT_EQ(part->median_left(), 10);
  EXPECT_EQ(part->median_right(), 70);
  EXPECT_EQ(part->median_bottom(), 0);
  EXPECT_EQ(part->median_top(), 90);
  EXPECT_EQ(part->median_height(), 90);
  part->DisownBoxes();
}

TEST(ColPartitionLimits, LeadersCountOnlyWhenNothingElseIs) {
  BlobStore blobs;
  ColPartition part(BRT_TEXT, ICOORD(0, 1));
  // Two blobs 30 high stand against ten leader dots 4 high. If the dots counted, they would
  // outnumber the text and pull the median height down to 5 instead of 31.
  part.AddBox(blobs.Add(0, 10, 20, 40));
  part.AddBox(blobs.Add(200, 10, 220, 40));
  for (int i = 0; i < 10; ++i) {
    part.AddBox(blobs.Add(30 + 10 * i, 10, 34 + 10 * i, 14, BTFT_LEADER));
  }
  part.ComputeLimits();
  EXPECT_EQ(part.median_height(), 31);
  EXPECT_EQ(part.median_bottom(), 11);

  ColPartition dots(BRT_TEXT, ICOORD(0, 1));
  for (int i = 0; i < 12; ++i) {
    dots.AddBox(blobs.Add(10 * i, 10, 10 * i + 4, 14, BTFT_LEADER));
  }
  dots.ComputeLimits();
  // With nothing but leaders left to measure, the dots are used after all: a size of 4 reads as 5
  // after rounding.
  EXPECT_EQ(dots.median_height(), 5);
  EXPECT_EQ(dots.median_width(), 5);
  // All blobs are leaders, so none is released. The call still changes the partition, whose flow
  // becomes leader.
  EXPECT_TRUE(dots.ReleaseNonLeaderBoxes());
  EXPECT_EQ(dots.boxes_count(), 12);
  EXPECT_EQ(dots.flow(), BTFT_LEADER);
}

// Removing the last blob leaves no box to measure, so the partition spans its margins, 5 to 60,
// with no height. The keys follow that new box, so it stays usable as a place between its
// neighbours.
TEST(ColPartitionLimits, EmptyPartitionSpansItsMargins) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> part(blobs.Part({TBOX(10, 20, 40, 50)}));
  part->set_left_margin(5);
  part->set_right_margin(60);
  BLOBNBOX *blob = BLOBNBOX_C_IT(part->boxes()).data();
  part->DisownBoxes();
  part->RemoveBox(blob);
  EXPECT_EQ(part->bounding_box(), TBOX(5, 0, 60, 0));
  EXPECT_EQ(part->left_key(), 5);
  EXPECT_EQ(part->right_key(), 60);
  EXPECT_EQ(part->median_left(), 11); // Medians are left alone.
  // With no leader left nothing is released.
  EXPECT_FALSE(part->ReleaseNonLeaderBoxes());
  EXPECT_TRUE(part->IsEmpty());
}

// The left margin may not lie right of the box and the right margin may not lie left of it: 15
// fails against an edge at 10, and 30 fails against an edge at 40.
TEST(ColPartitionLimits, LegalityChecksBoxMarginsAndKeys) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> part(blobs.Part({TBOX(10, 20, 40, 50)}));
  part->set_left_margin(0);
  part->set_right_margin(100);
  EXPECT_TRUE(part->IsLegal());
  part->set_left_margin(15);
  EXPECT_FALSE(part->IsLegal());
  // The left margin is made valid again first, so that the next failure comes from the right
  // margin alone.
  part->set_left_margin(0);
  part->set_right_margin(30);
  EXPECT_FALSE(part->IsLegal());
  part->DisownBoxes();
}

TEST(ColPartitionLimits, ReflectionMirrorsMarginsAndOrder) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> part(blobs.Part({TBOX(10, 0, 20, 10), TBOX(30, 0, 40, 10)}));
  part->set_left_margin(0);
  part->set_right_margin(50);
  BLOBNBOX_C_IT it(part->boxes());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    // The caller mirrors the blobs first. ReflectInYAxis then handles the partition's own data:
    // the margins change sign and swap, 0 and 50 becoming -50 and 0, and the blob list is
    // reversed.
    it.data()->reflect_box_in_y_axis();
  }
  part->ReflectInYAxis();
  EXPECT_EQ(part->left_margin(), -50);
  EXPECT_EQ(part->right_margin(), 0);
  EXPECT_EQ(part->bounding_box().left(), -40);
  // The iterator is sent back to the start because the list was reordered after the loop. The blob
  // from 30 to 40 is now at -40 and comes first.
  it.move_to_first();
  EXPECT_EQ(it.data()->bounding_box().left(), -40);
  part->DisownBoxes();
}

// Horizontal text is ordered by left edge, so the blob at 0 comes before the one at 50. After the
// change to vertical text the order is by bottom edge, 0, 50, 100, and this covers the blobs that
// were already listed.
TEST(ColPartitionBlobs, AddingKeepsOneCopyAndTheOrientationsOrder) {
  BlobStore blobs;
  ColPartition part(BRT_TEXT, ICOORD(0, 1));
  BLOBNBOX *low_right = blobs.Add(50, 0, 60, 10);
  BLOBNBOX *high_left = blobs.Add(0, 100, 10, 110);
  part.AddBox(low_right);
  part.AddBox(low_right);
  part.AddBox(high_left);
  EXPECT_EQ(part.boxes_count(), 2);
  EXPECT_EQ(BLOBNBOX_C_IT(part.boxes()).data(), high_left);
  part.set_blob_type(BRT_VERT_TEXT);
  BLOBNBOX *middle = blobs.Add(20, 50, 30, 60);
  part.AddBox(middle);
  BLOBNBOX_C_IT it(part.boxes());
  EXPECT_EQ(it.data(), low_right);
  EXPECT_EQ(it.forward(), middle);
  EXPECT_EQ(it.forward(), high_left);
  // The tallest blob wins horizontally, the widest vertically, first on ties.
  EXPECT_EQ(part.BiggestBox(), low_right);
  // What remains is 50 to 60 by 0 to 10 and 20 to 30 by 50 to 60, which join into the expected
  // box.
  EXPECT_EQ(part.BoundsWithoutBox(high_left), TBOX(20, 0, 60, 60));
}

// A split moves the given blob and all that follow it. Splitting at the first blob would leave the
// original partition empty, so the first is never offered, even when it overlaps.
TEST(ColPartitionBlobs, OverlapSplitBlobNeverGivesTheFirst) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> one(blobs.Part({TBOX(0, 0, 10, 10)}));
  EXPECT_EQ(one->OverlapSplitBlob(TBOX(0, 0, 100, 100)), nullptr);
  std::unique_ptr<ColPartition> three(
      blobs.Part({TBOX(0, 0, 10, 10), TBOX(20, 0, 30, 10), TBOX(40, 0, 50, 10)}));
  BLOBNBOX_C_IT it(three->boxes());
  BLOBNBOX *second = it.forward();
  BLOBNBOX *third = it.forward();
  EXPECT_EQ(three->OverlapSplitBlob(TBOX(45, 0, 60, 5)), third);
  // This box overlaps all three blobs. The first is passed over and the second is the earliest
  // usable place to split.
  EXPECT_EQ(three->OverlapSplitBlob(TBOX(0, 0, 60, 5)), second);
  EXPECT_EQ(three->OverlapSplitBlob(TBOX(70, 0, 80, 5)), nullptr);
  // The box only touches the first blob at 10 and the third at 40, and both are counted with the
  // second.
  EXPECT_EQ(three->CountOverlappingBoxes(TBOX(10, 0, 40, 5)), 3); // Edges count.

  // The second and third blobs move to the new partition, and their owner must change with them so
  // that no blob points back at a partition that no longer lists it.
  std::unique_ptr<ColPartition> tail(three->SplitAtBlob(second));
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(three->boxes_count(), 1);
  EXPECT_EQ(tail->boxes_count(), 2);
  EXPECT_EQ(second->owner(), tail.get());
  EXPECT_EQ(third->owner(), tail.get());
  // A blob of another partition moves nothing.
  BLOBNBOX *stranger = BLOBNBOX_C_IT(one->boxes()).data();
  // The stranger is not found in the list, so the result is null and the partition keeps its blob.
  EXPECT_EQ(three->SplitAtBlob(stranger), nullptr);
  EXPECT_EQ(three->boxes_count(), 1);
  one->DisownBoxes();
  three->DisownBoxes();
  tail->DisownBoxes();
}

// A cut has to fall inside the box. At 0 and 50 it lies on an edge, so the call returns null and
// leaves both blobs in place.
TEST(ColPartitionSplit, SplitAtMovesTheRightBlobsAndSetsBothMargins) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> part(blobs.Part({TBOX(0, 0, 10, 10), TBOX(40, 0, 50, 10)}));
  part->set_left_margin(-5);
  part->set_right_margin(60);
  EXPECT_EQ(part->SplitAt(0), nullptr);
  EXPECT_EQ(part->SplitAt(50), nullptr);
  EXPECT_EQ(part->boxes_count(), 2);
  // Every blob lies right of the cut: nothing changes.
  EXPECT_EQ(part->SplitAt(-1), nullptr);

  // The cut at 25 falls between the blobs. It becomes the right margin of one piece and the left
  // margin of the other, while the outer margin of 60 passes to the right piece.
  std::unique_ptr<ColPartition> right(part->SplitAt(25));
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(part->boxes_count(), 1);
  EXPECT_EQ(right->boxes_count(), 1);
  EXPECT_EQ(part->right_margin(), 25);
  EXPECT_EQ(right->left_margin(), 25);
  EXPECT_EQ(right->right_margin(), 60);
  EXPECT_EQ(part->bounding_box(), TBOX(0, 0, 10, 10));
  EXPECT_EQ(right->bounding_box(), TBOX(40, 0, 50, 10));
  // The new piece is measured from its own blob, so its key is 40, where the blob starts, and not
  // 25, where the cut was made.
  EXPECT_EQ(right->left_key(), 40);
  EXPECT_EQ(BLOBNBOX_C_IT(right->boxes()).data()->owner(), right.get());
  part->DisownBoxes();
  right->DisownBoxes();
}

TEST(ColPartitionMerge, AbsorbTakesBlobsMarginsKeysAndPartners) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> left(blobs.Part({TBOX(0, 0, 10, 10)}));
  // Absorb takes this partition over, so it is held by a raw pointer and is not touched after the
  // call.
  ColPartition *right = blobs.Part({TBOX(40, 0, 50, 10)});
  std::unique_ptr<ColPartition> third(blobs.Part({TBOX(300, 0, 310, 10)}));
  std::unique_ptr<ColPartition> above(blobs.Part({TBOX(0, 40, 50, 50)}));
  left->set_left_margin(-5);
  left->set_right_margin(30);
  right->set_left_margin(20);
  right->set_right_margin(70);
  // A blob listed by right but owned by a third partition is dropped.
  BLOBNBOX *foreign = BLOBNBOX_C_IT(third->boxes()).data();
  // This blob lies at 300 to 310. If it were taken along, the merged box would end at 310 instead
  // of 65.
  right->AddBox(foreign);
  BLOBNBOX *unowned = blobs.Add(60, 0, 65, 10);
  right->AddBox(unowned);
  right->AddPartner(true, above.get());
  // After the merge this link would join left to itself, so it has to disappear rather than be
  // carried over.
  right->AddPartner(false, left.get()); // Right sits on left: a self link.

  bool called = false;
  // The merged width is 65, which this callback calls good because it is above 50. That answer
  // ends up in good_width.
  left->Absorb(right, [&called](int width) {
    called = true;
    return width > 50;
  });
  EXPECT_TRUE(called);
  EXPECT_TRUE(left->good_width());
  // The three are left's own blob, right's own blob and the one without an owner. The margins are
  // the outermost of both partitions: -5 over 20 and 70 over 30.
  EXPECT_EQ(left->boxes_count(), 3);
  EXPECT_EQ(left->bounding_box(), TBOX(0, 0, 65, 10));
  EXPECT_EQ(left->left_margin(), -5);
  EXPECT_EQ(left->right_margin(), 70);
  EXPECT_EQ(left->right_key(), 65);
  // Absorbing a blob that had no owner does not give it one.
  EXPECT_EQ(unowned->owner(), nullptr);
  EXPECT_EQ(foreign->owner(), third.get());
  BLOBNBOX_C_IT it(left->boxes());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EXPECT_NE(it.data(), foreign);
    if (it.data() != unowned) {
      EXPECT_EQ(it.data()->owner(), left.get());
    }
  }
  EXPECT_EQ(left->SingletonPartner(true), above.get());
  // The partner's side of the link is rewritten as well, or above would still point at the
  // partition that was absorbed.
  EXPECT_EQ(above->SingletonPartner(false), left.get());
  EXPECT_TRUE(left->lower_partners()->empty());
  left->DisownBoxesNoAssert();
  third->DisownBoxes();
  above->DisownBoxes();
}

// The stronger flow wins whichever side has it, and a leader ranks below even neighbours. The blob
// type goes along with the winning flow instead of staying with the absorbing partition.
TEST(ColPartitionMerge, AbsorbKeepsTheStrongerFlow) {
  struct Case {
    BlobTextFlowType mine, theirs, result;
  };
  const Case cases[] = {
      {BTFT_CHAIN, BTFT_LEADER, BTFT_CHAIN},
      {BTFT_CHAIN, BTFT_STRONG_CHAIN, BTFT_STRONG_CHAIN},
      {BTFT_STRONG_CHAIN, BTFT_CHAIN, BTFT_STRONG_CHAIN},
      {BTFT_LEADER, BTFT_NEIGHBOURS, BTFT_NEIGHBOURS},
  };
  for (const Case &c : cases) {
    BlobStore blobs;
    std::unique_ptr<ColPartition> mine(blobs.Part({TBOX(0, 0, 10, 10)}, BRT_TEXT));
    // The other partition is vertical text only so that the blob type afterwards tells whose flow
    // won.
    ColPartition *theirs = blobs.Part({TBOX(20, 0, 30, 10)}, BRT_VERT_TEXT);
    mine->set_flow(c.mine);
    theirs->set_flow(c.theirs);
    mine->Absorb(theirs, WidthCallback());
    EXPECT_EQ(mine->flow(), c.result) << c.mine << " + " << c.theirs;
    // No row pairs two equal flows, so comparing the result with mine is enough to know the
    // winner.
    EXPECT_EQ(mine->blob_type(), c.result == c.mine ? BRT_TEXT : BRT_VERT_TEXT);
    EXPECT_FALSE(mine->good_width()); // No callback, no goodness.
    mine->DisownBoxes();
  }
}

TEST(ColPartitionMerge, AbsorbWeighsSpecialDensitiesByBlobCount) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> three(
      blobs.Part({TBOX(0, 0, 10, 10), TBOX(20, 0, 30, 10), TBOX(40, 0, 50, 10)}));
  ColPartition *one = blobs.Part({TBOX(60, 0, 70, 10)});
  BLOBNBOX_C_IT(three->boxes()).data()->set_spt_type(BSTT_MATH);
  BLOBNBOX_C_IT(one->boxes()).data()->set_spt_type(BSTT_MATH);
  // The densities are worked out before the merge, because Absorb combines the stored values,
  // weighted by the number of blobs.
  three->ComputeSpecialBlobsDensity();
  one->ComputeSpecialBlobsDensity();
  EXPECT_FLOAT_EQ(three->SpecialBlobsDensity(BSTT_MATH), 1.0f / 3);
  // Two blobs were given no special type, and they count under BSTT_SKIP.
  EXPECT_FLOAT_EQ(three->SpecialBlobsDensity(BSTT_SKIP), 2.0f / 3);
  EXPECT_FLOAT_EQ(one->SpecialBlobsDensity(BSTT_MATH), 1.0f);
  // Weighted by blobs this is (3 * 1/3 + 1 * 1) / 4 = 0.5. A plain average of 1/3 and 1 would give
  // 2/3.
  three->Absorb(one, WidthCallback());
  // Two of the four blobs are maths, two unexamined.
  EXPECT_FLOAT_EQ(three->SpecialBlobsDensity(BSTT_MATH), 0.5f);
  EXPECT_FLOAT_EQ(three->SpecialBlobsDensity(BSTT_SKIP), 0.5f);
  EXPECT_EQ(three->SpecialBlobsCount(BSTT_MATH), 2);

  // An empty partition takes the other's densities.
  std::unique_ptr<ColPartition> empty(new ColPartition(BRT_TEXT, ICOORD(0, 1)));
  ColPartition *math = blobs.Part({TBOX(100, 0, 110, 10)});
  BLOBNBOX_C_IT(math->boxes()).data()->set_spt_type(BSTT_MATH);
  math->ComputeSpecialBlobsDensity();
  // The empty partition has a weight of 0, so the other's density of 1 passes through unchanged.
  empty->Absorb(math, WidthCallback());
  EXPECT_FLOAT_EQ(empty->SpecialBlobsDensity(BSTT_MATH), 1.0f);
  three->DisownBoxes();
  empty->DisownBoxes();
}

using ColPartitionDeathTest = ::testing::Test;

TEST(ColPartitionDeathTest, BrokenInvariantsAbort) {
  // In this style the child process starts the test program again for each death check instead of
  // carrying on from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  BlobStore blobs;
  std::unique_ptr<ColPartition> part(blobs.Part({TBOX(0, 0, 10, 10)}));
  // A partition that still lists blobs may not change whether it owns them, because the blobs
  // already point to it as owner.
  EXPECT_DEATH(part->set_owns_blobs(false), "boxes_.empty\\(\\)");
  ColPartition empty1(BRT_TEXT, ICOORD(0, 1));
  ColPartition *empty2 = new ColPartition(BRT_TEXT, ICOORD(0, 1));
  // With no blobs on either side the weights add up to 0, and the weighted densities would be
  // divided by it, so the call aborts instead.
  EXPECT_DEATH(empty1.Absorb(empty2, WidthCallback()), "\\(w1 \\+ w2\\) > 0");
  // EXPECT_DEATH ran the merge in a child process. In this process empty2 was never absorbed and
  // must still be deleted here.
  delete empty2;
  part->DisownBoxes();
}

} // namespace
} // namespace zorvangel
