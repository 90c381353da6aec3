/*
 * Checks how a C_BLOB arranges a flat list of outlines into a tree, and what it then measures,
 * renders, moves and copies. The tests hand outlines made by MakeRect or MakeOutline to the blob
 * through a C_OUTLINE_LIST and compare boxes, areas, flags and nesting with values worked out by
 * hand. Building a blob empties the list, so every blob needs a freshly filled one. A true fifth
 * argument to MakeRect asks for a clockwise outline, and a legal hole must turn the opposite way
 * from its parent. ConstructBlobsFromOutlines is tested apart, because it spreads one list over
 * good and bad blobs.
 */
#include "stepblob.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <leptonica/allheaders.h>

#include "outline_builder.h"

namespace zorvangel {
namespace {

// Returns the boxes of one level of the tree in list order; children are not visited. The cycle
// mark must be set before the loop, since the list is circular and cycled_list() measures against
// that mark.
std::vector<TBOX> Boxes(C_OUTLINE_LIST *list) {
  std::vector<TBOX> boxes;
  C_OUTLINE_IT it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    boxes.push_back(it.data()->bounding_box());
  }
  return boxes;
}

std::vector<TBOX> BlobBoxes(C_BLOB_LIST *list) {
  std::vector<TBOX> boxes;
  C_BLOB_IT it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    boxes.push_back(it.data()->bounding_box());
  }
  return boxes;
}

// A new iterator stands on the first element, so this needs a list that is not empty. Callers
// either assert the length beforehand or rely on the outlines they have just put in.
C_OUTLINE *First(C_OUTLINE_LIST *list) {
  C_OUTLINE_IT it(list);
  return it.data();
}

// A clockwise ring (0, 0)-(10, 10) and a counter-clockwise hole (3, 3)-(7, 7),
// as a white-on-black ring traces.
void CheckInverseRing(C_BLOB *blob) {
  // A failed ASSERT leaves only this helper, and the calling test carries on. It still protects
  // the First() calls below from an empty list.
  ASSERT_EQ(blob->out_list()->length(), 1);
  C_OUTLINE *ring = First(blob->out_list());
  EXPECT_EQ(ring->bounding_box(), TBOX(0, 0, 10, 10));
  EXPECT_TRUE(ring->flag(COUT_INVERSE));
  EXPECT_EQ(ring->turn_direction(), 128);
  ASSERT_EQ(ring->child()->length(), 1);
  C_OUTLINE *hole = First(ring->child());
  EXPECT_EQ(hole->bounding_box(), TBOX(3, 3, 7, 7));
  EXPECT_TRUE(hole->flag(COUT_INVERSE));
  EXPECT_EQ(hole->turn_direction(), -128);
  // The area is positive even for an inverse ring: 100 for the 10 by 10 ring minus 16 for the 4 by
  // 4 hole.
  EXPECT_EQ(blob->area(), 100 - 16);
}

TEST(CBlobTest, InverseRingWithItsHole) {
  C_OUTLINE_LIST list;
  C_OUTLINE_IT it(&list);
  it.add_to_end(MakeRect(0, 0, 10, 10, true));
  it.add_to_end(MakeRect(3, 3, 7, 7));
  C_BLOB blob(&list);
  // The outlines have moved into the blob, so the list no longer holds them.
  EXPECT_TRUE(list.empty());
  CheckInverseRing(&blob);
}

TEST(CBlobTest, HoleGivenBeforeTheRingGivesTheSameTree) {
  C_OUTLINE_LIST list;
  C_OUTLINE_IT it(&list);
  it.add_to_end(MakeRect(3, 3, 7, 7));
  it.add_to_end(MakeRect(0, 0, 10, 10, true));
  C_BLOB blob(&list);
  CheckInverseRing(&blob);
}

TEST(CBlobTest, NestingAdoptsEveryLaterOutlineInsideTheNewOne) {
  // Two holes, an unrelated outline between them, then their ring.
  C_OUTLINE_LIST list;
  C_OUTLINE_IT it(&list);
  it.add_to_end(MakeRect(2, 2, 4, 4, true));
  it.add_to_end(MakeRect(40, 0, 50, 10));
  it.add_to_end(MakeRect(6, 6, 8, 8, true));
  it.add_to_end(MakeRect(0, 0, 10, 10));
  C_BLOB blob(&list);
  // The ring was added last but comes out ahead of the unrelated outline, while its two holes keep
  // their own order beneath it.
  EXPECT_EQ(Boxes(blob.out_list()), (std::vector<TBOX>{TBOX(0, 0, 10, 10), TBOX(40, 0, 50, 10)}));
  EXPECT_EQ(Boxes(First(blob.out_list())->child()),
            (std::vector<TBOX>{TBOX(2, 2, 4, 4), TBOX(6, 6, 8, 8)}));
  EXPECT_FALSE(First(blob.out_list())->flag(COUT_INVERSE));
  // Each hole covers 2 by 2, so both take 8 from the ring's 100, and the separate outline adds
  // 100. The perimeter below adds the holes (2 * 8) instead of subtracting them, and outer_area
  // leaves them out: 100 + 100.
  EXPECT_EQ(blob.area(), 100 - 8 + 100);
  EXPECT_EQ(blob.bounding_box(), TBOX(0, 0, 50, 10));
  EXPECT_EQ(blob.perimeter(), 40 + 16 + 40);
  EXPECT_EQ(blob.outer_area(), 200);
}

TEST(CBlobTest, DisjointOutlinesStayTopLevelInOrder) {
  C_OUTLINE_LIST list;
  C_OUTLINE_IT it(&list);
  it.add_to_end(MakeRect(20, 0, 30, 10));
  it.add_to_end(MakeRect(0, 0, 10, 10));
  C_BLOB blob(&list);
  // The order is that of the input, not from left to right.
  EXPECT_EQ(Boxes(blob.out_list()), (std::vector<TBOX>{TBOX(20, 0, 30, 10), TBOX(0, 0, 10, 10)}));
}

TEST(CBlobTest, IllegallyNestedOutlinesBecomeBadBlobs) {
  // Called once for each run, because ConstructBlobsFromOutlines takes the outlines out of the
  // list it is given.
  auto make_outlines = [](C_OUTLINE_LIST *list) {
    C_OUTLINE_IT it(list);
    it.add_to_end(MakeRect(0, 0, 10, 10));
    it.add_to_end(MakeRect(3, 3, 7, 7)); // turns the same way as its parent
    it.add_to_end(MakeRect(20, 0, 30, 10));
  };
  C_OUTLINE_LIST list;
  make_outlines(&list);
  C_BLOB_LIST good;
  C_BLOB_LIST bad;
  C_BLOB_IT good_it(&good);
  C_BLOB_IT bad_it(&bad);
  C_BLOB::ConstructBlobsFromOutlines(true, &list, &good_it, &bad_it);
  EXPECT_TRUE(list.empty());
  // Only the parent of the illegal nesting is bad. Its child has been taken out, which is why the
  // bad blob is left with one outline and no children.
  EXPECT_EQ(BlobBoxes(&bad), (std::vector<TBOX>{TBOX(0, 0, 10, 10)}));
  // The child came out right after its parent, as a blob of its own.
  EXPECT_EQ(BlobBoxes(&good), (std::vector<TBOX>{TBOX(3, 3, 7, 7), TBOX(20, 0, 30, 10)}));
  C_BLOB_IT bad_blob(&bad);
  EXPECT_TRUE(bad_blob.data()->out_list()->length() == 1);
  EXPECT_TRUE(First(bad_blob.data()->out_list())->child()->empty());

  // Without a bad list everything goes into the good one; with good_blob
  // false, all blobs count as bad.
  C_OUTLINE_LIST again;
  make_outlines(&again);
  C_BLOB_LIST all;
  C_BLOB_IT all_it(&all);
  C_BLOB::ConstructBlobsFromOutlines(true, &again, &all_it, nullptr);
  EXPECT_EQ(all.length(), 3);
  C_OUTLINE_LIST third;
  make_outlines(&third);
  C_BLOB_LIST good2;
  C_BLOB_LIST bad2;
  C_BLOB_IT good2_it(&good2);
  C_BLOB_IT bad2_it(&bad2);
  C_BLOB::ConstructBlobsFromOutlines(false, &third, &good2_it, &bad2_it);
  EXPECT_TRUE(good2.empty());
  EXPECT_EQ(bad2.length(), 3);
}

TEST(CBlobTest, LegallyNestedOutlinesMakeOneGoodBlob) {
  C_OUTLINE_LIST list;
  C_OUTLINE_IT it(&list);
  it.add_to_end(MakeRect(0, 0, 10, 10));
  it.add_to_end(MakeRect(3, 3, 7, 7, true));
  C_BLOB_LIST good;
  C_BLOB_LIST bad;
  C_BLOB_IT good_it(&good);
  C_BLOB_IT bad_it(&bad);
  C_BLOB::ConstructBlobsFromOutlines(true, &list, &good_it, &bad_it);
  ASSERT_EQ(good.length(), 1);
  EXPECT_TRUE(bad.empty());
  C_BLOB_IT blob_it(&good);
  EXPECT_EQ(blob_it.data()->area(), 84);
}

TEST(CBlobTest, FakeBlobAndEmptyBlob) {
  std::unique_ptr<C_BLOB> fake(C_BLOB::FakeBlob(TBOX(10, 20, 30, 40)));
  EXPECT_EQ(fake->bounding_box(), TBOX(10, 20, 30, 40));
  EXPECT_EQ(fake->area(), 0);
  // The fake blob has a 20 by 20 box, so outer_area is 400, yet area and perimeter are 0. Code
  // that divides by either must allow for this.
  EXPECT_EQ(fake->outer_area(), 400);
  EXPECT_EQ(fake->perimeter(), 0);
  fake->ComputeEdgeOffsets(0, nullptr);
  C_BLOB empty;
  EXPECT_EQ(empty.bounding_box(), TBOX());
  EXPECT_EQ(empty.area(), 0);
  // An empty blob yields 32767 here rather than 0, so the result is no usable height unless the
  // blob has outlines.
  EXPECT_EQ(empty.EstimateBaselinePosition(), 32767);
  EXPECT_EQ(empty.render(), nullptr);
  EXPECT_EQ(empty.render_outline(), nullptr);
}

TEST(CBlobTest, BaselineEstimate) {
  // A body 20 wide from y = 10 to 30 with a descender at columns 16..18
  // down to y = 0: the flat lower edge at 10 is the baseline.
  C_BLOB descender(MakeOutline({ICOORD(0, 10), ICOORD(16, 10), ICOORD(16, 0), ICOORD(18, 0),
                                ICOORD(18, 10), ICOORD(20, 10), ICOORD(20, 30), ICOORD(0, 30)}));
  // The limit is eight times the width, 8 * 20 = 160. This outline measures 100, so the estimate
  // looks for a flat edge instead of taking the bottom.
  EXPECT_LE(descender.perimeter(), 160);
  EXPECT_EQ(descender.bounding_box().bottom(), 0);
  EXPECT_EQ(descender.EstimateBaselinePosition(), 10);
  std::unique_ptr<C_BLOB> flat(MakeRectBlob(0, 5, 20, 30));
  EXPECT_EQ(flat->EstimateBaselinePosition(), 5);
  // Perimeter above eight times the width: the bottom.
  C_BLOB tall(MakeOutline(
      {ICOORD(0, 10), ICOORD(1, 10), ICOORD(1, 0), ICOORD(2, 0), ICOORD(2, 200), ICOORD(0, 200)}));
  // The width is 2, which makes the limit 16, and the perimeter is 404.
  EXPECT_EQ(tall.EstimateBaselinePosition(), 0);
}

TEST(CBlobTest, SortByXMiddle) {
  std::unique_ptr<C_BLOB> a(MakeRectBlob(0, 0, 3, 5));
  std::unique_ptr<C_BLOB> b(MakeRectBlob(1, 0, 2, 5));
  std::unique_ptr<C_BLOB> c(MakeRectBlob(10, 0, 20, 5));
  // Only the middles count: 0..3 and 1..2 are both centred on 1.5 and compare equal, although
  // their edges differ.
  EXPECT_EQ(C_BLOB::SortByXMiddle(a.get(), b.get()), 0);
  EXPECT_LT(C_BLOB::SortByXMiddle(a.get(), c.get()), 0);
  EXPECT_GT(C_BLOB::SortByXMiddle(c.get(), b.get()), 0);
}

TEST(CBlobTest, RenderLeavesHolesWhite) {
  C_OUTLINE_LIST list;
  C_OUTLINE_IT it(&list);
  it.add_to_end(MakeRect(10, 20, 20, 30));
  it.add_to_end(MakeRect(13, 23, 17, 27, true));
  C_BLOB blob(&list);
  Image filled = blob.render();
  ASSERT_NE(filled, nullptr);
  EXPECT_EQ(pixGetWidth(filled), 10);
  EXPECT_EQ(pixGetHeight(filled), 10);
  EXPECT_EQ(pixGetDepth(filled), 1);
  l_int32 count = 0;
  pixCountPixels(filled, &count, nullptr);
  EXPECT_EQ(count, 100 - 16);
  l_uint32 value = 1;
  // Pixels are counted from the corner of the blob's box, not of the page, so (5, 5) falls in the
  // hole and (0, 0) on the ring.
  pixGetPixel(filled, 5, 5, &value);
  EXPECT_EQ(value, 0u);
  pixGetPixel(filled, 0, 0, &value);
  EXPECT_EQ(value, 1u);
  // Only the top-level outline is drawn, as its boundary ring.
  Image outline = blob.render_outline();
  pixCountPixels(outline, &count, nullptr);
  // The border of a 10 by 10 square has 4 * 10 - 4 = 36 pixels; the hole's border would have added
  // more.
  EXPECT_EQ(count, 36);
  filled.destroy();
  outline.destroy();
}

TEST(CBlobTest, RotateKeepsTheTreeAndClearsOffsets) {
  C_OUTLINE_LIST list;
  C_OUTLINE_IT it(&list);
  it.add_to_end(MakeRect(0, 0, 10, 6));
  it.add_to_end(MakeRect(2, 2, 4, 4, true));
  C_BLOB blob(&list);
  blob.ComputeEdgeOffsets(0, nullptr);
  EXPECT_TRUE(First(blob.out_list())->has_edge_offsets());
  EXPECT_TRUE(First(First(blob.out_list())->child())->has_edge_offsets());
  // The vector (0, 1) is a quarter turn counter-clockwise, taking (x, y) to (-y, x). The 10 by 6
  // box thus becomes -6..0 by 0..10, and the hole 2..4 by 2..4 becomes -4..-2 by 2..4.
  blob.rotate(FCOORD(0.0f, 1.0f));
  EXPECT_EQ(blob.bounding_box(), TBOX(-6, 0, 0, 10));
  EXPECT_EQ(blob.area(), 60 - 4);
  C_OUTLINE *outer = First(blob.out_list());
  EXPECT_FALSE(outer->has_edge_offsets());
  ASSERT_EQ(outer->child()->length(), 1);
  EXPECT_EQ(First(outer->child())->bounding_box(), TBOX(-4, 2, -2, 4));
  blob.move(ICOORD(6, 1));
  EXPECT_EQ(blob.bounding_box(), TBOX(0, 1, 6, 11));
}

TEST(CBlobTest, CopiesAreDeepAndHaveClearFlags) {
  C_OUTLINE_LIST list;
  C_OUTLINE_IT it(&list);
  it.add_to_end(MakeRect(0, 0, 10, 10, true));
  it.add_to_end(MakeRect(3, 3, 7, 7));
  auto *blob = new C_BLOB(&list);
  ASSERT_TRUE(First(blob->out_list())->flag(COUT_INVERSE));
  std::unique_ptr<C_BLOB> copy(C_BLOB::deep_copy(blob));
  // Deleting the source first means that the checks below would read freed memory if the copy
  // shared any outline with it.
  delete blob;
  EXPECT_EQ(copy->area(), 84);
  // The shape is copied but the flag is not, so a copy no longer tells that its source was
  // inverse.
  EXPECT_FALSE(First(copy->out_list())->flag(COUT_INVERSE));
  EXPECT_EQ(First(copy->out_list())->child()->length(), 1);
  C_BLOB assigned;
  assigned = *copy;
  EXPECT_EQ(assigned.bounding_box(), TBOX(0, 0, 10, 10));
  EXPECT_EQ(copy->count_transitions(0), assigned.count_transitions(0));
}

} // namespace
} // namespace zorvangel
