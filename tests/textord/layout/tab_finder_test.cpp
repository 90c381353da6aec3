/*
 * Runs TabFind against a small hand-built page and compares its answers with pixel sums that can
 * be done by hand. Make builds the finder from chosen vectors and has to come first in a test,
 * since Add and the queries work through finder_. Add puts single blobs into the finder's grid for
 * the gutter and neighbour searches, while the edge lookups need vectors only. The size
 * comparisons at the end need no page.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aligned_runs.h"
#include "layout_fixture.h"
#include "tab_finder.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace {

using testing_layout::BoxList;
using testing_layout::ScopedParam;

// A boxless vector from (x, bottom) to (x, top).
TabVector *Line(TabAlignment alignment, int x, int bottom, int top, int ext_min, int ext_max) {
  // With no boxes to fit a line to, the end points are set by hand. The constructor gets only the
  // extended range, which may reach beyond bottom and top.
  BLOBNBOX_CLIST none;
  auto *v = new TabVector(ext_min, ext_max, alignment, &none);
  v->set_start(ICOORD(x, bottom));
  v->set_end(ICOORD(x, top));
  return v;
}

// A tab finder over a 1000 x 1000 page with 10-pixel cells and the given
// rule lines.
class TabFindTest : public ::testing::Test {
 protected:
  void Make(std::vector<TabVector *> lines) {
    TabVector_LIST vlines;
    TabVector_IT it(&vlines);
    for (TabVector *v : lines) {
      it.add_to_end(v);
    }
    finder_ = std::make_unique<TabFind>(10, ICOORD(0, 0), ICOORD(1000, 1000), &vlines, 0, 1, 300);
    // The finder must take the vectors off the list. A test therefore does not delete lines it
    // passed to Make, but deletes those it kept back.
    EXPECT_TRUE(vlines.empty());
  }
  BLOBNBOX *Add(int left, int bottom, int right, int top) {
    BLOBNBOX *blob = boxes_.Add(left, bottom, right, top);
    // Goes straight into the grid, so the blob gets none of the rule edges that InsertBlobsToGrid
    // sets.
    finder_->InsertBBox(true, true, blob);
    return blob;
  }

  // Members are destroyed in reverse order, so finder_ and its grid go before the list that made
  // the blobs.
  BoxList boxes_;
  std::unique_ptr<TabFind> finder_;
};

// The tab lookups report a missing vector as null, while the edge lookups fall back to the page
// sides, 0 and 1000. The image origin is the page top less one: 1000 - 1 = 999.
TEST_F(TabFindTest, WithoutVectorsEdgesAreThePage) {
  Make({});
  TBOX box(100, 100, 200, 200);
  EXPECT_EQ(finder_->LeftTabForBox(box, false, true), nullptr);
  EXPECT_EQ(finder_->RightTabForBox(box, true, true), nullptr);
  EXPECT_EQ(finder_->LeftEdgeForBox(box, false, false), 0);
  EXPECT_EQ(finder_->RightEdgeForBox(box, false, false), 1000);
  EXPECT_EQ(finder_->vertical_skew(), ICOORD(0, 1));
  EXPECT_EQ(finder_->image_origin(), ICOORD(0, 999));
}

TEST_F(TabFindTest, InsertGivesRuleEdgesAndSkipsJoinedBlobs) {
  Make({Line(TA_SEPARATOR, 300, 0, 900, 0, 900), Line(TA_SEPARATOR, 600, 0, 900, 0, 900)});
  BoxList blobs;
  BLOBNBOX *inside = blobs.Add(350, 100, 450, 120);
  BLOBNBOX *joined = blobs.Add(460, 100, 470, 120);
  BLOBNBOX *across = blobs.Add(280, 200, 360, 220);
  joined->set_joined(true);
  ScopedParam<IntParam, int> debug(textord_debug_tabfind, 1);
  ::testing::internal::CaptureStderr();
  // The one rejected blob is the joined one. It still gets its rule edges, but the full search
  // below must not meet it.
  finder_->InsertBlobsToGrid(true, true, blobs.list(), finder_.get());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Inserted 2 blobs into grid, 1 rejected.\n"), std::string::npos) << err;
  EXPECT_EQ(inside->left_rule(), 300);
  EXPECT_EQ(inside->right_rule(), 600);
  EXPECT_EQ(joined->left_rule(), 300);
  EXPECT_EQ(joined->right_crossing_rule(), 600);
  // The blob across the line at 300: its edges see past the line, its
  // centre (320) does not.
  EXPECT_EQ(across->left_rule(), 0);
  EXPECT_EQ(across->right_rule(), 600);
  EXPECT_EQ(across->left_crossing_rule(), 300);
  EXPECT_EQ(across->right_crossing_rule(), 600);
  BlobGridSearch search(finder_.get());
  search.StartFullSearch();
  int count = 0;
  while (BLOBNBOX *blob = search.NextFullSearch()) {
    EXPECT_NE(blob, joined);
    ++count;
  }
  EXPECT_EQ(count, 2);
}

// The line really spans y 0 to 400 and its extended range -100 to 700. A box at 500 to 520 meets
// only the extended range, so the last argument decides whether the line is found.
TEST_F(TabFindTest, ExtendedRangeOnlyWhenAsked) {
  Make({Line(TA_SEPARATOR, 300, 0, 400, -100, 700)});
  TBOX above(400, 500, 450, 520);
  EXPECT_EQ(finder_->LeftTabForBox(above, false, false), nullptr);
  ASSERT_NE(finder_->LeftTabForBox(above, false, true), nullptr);
  TBOX beside(200, 100, 250, 120);
  EXPECT_EQ(finder_->RightEdgeForBox(beside, false, false), 300);
  EXPECT_EQ(finder_->LeftEdgeForBox(beside, false, false), 0);
}

TEST_F(TabFindTest, NearestVectorOnEachSide) {
  Make({Line(TA_SEPARATOR, 500, 0, 900, 0, 900), Line(TA_SEPARATOR, 100, 0, 900, 0, 900),
        Line(TA_SEPARATOR, 300, 0, 900, 0, 900), Line(TA_SEPARATOR, 700, 0, 900, 0, 900)});
  // Sorted by key at construction.
  std::vector<int> keys;
  TabVector_IT it(finder_->vectors());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    keys.push_back(it.data()->sort_key());
  }
  EXPECT_EQ(keys, (std::vector<int>{100, 300, 500, 700}));
  // The boxes jump back and forth across the page, so a lookup that only moved one way from its
  // last position would fail. The box from 300 to 500 touches both lines, and touching counts as
  // being beside them.
  struct Case {
    int left, right, expect_left, expect_right;
  } cases[] = {{350, 450, 300, 500},  {550, 650, 500, 700}, {20, 50, 0, 100},
               {720, 800, 700, 1000}, {300, 500, 300, 500}, {150, 250, 100, 300}};
  // Lookups in any order start from where the last one stopped.
  for (const Case &c : cases) {
    TBOX box(c.left, 100, c.right, 120);
    EXPECT_EQ(finder_->LeftEdgeForBox(box, false, false), c.expect_left) << c.left;
    EXPECT_EQ(finder_->RightEdgeForBox(box, false, false), c.expect_right) << c.left;
  }
}

// A left tab is dropped and the separator stays; the grid is emptied as well.
TEST_F(TabFindTest, ResetKeepsOnlyRuleLines) {
  Make({Line(TA_SEPARATOR, 500, 0, 900, 0, 900), Line(TA_LEFT_ALIGNED, 100, 0, 900, 0, 900)});
  Add(10, 10, 20, 20);
  finder_->Reset();
  ASSERT_EQ(finder_->vectors()->length(), 1);
  EXPECT_TRUE(TabVector_IT(finder_->vectors()).data()->IsSeparator());
  BlobGridSearch search(finder_.get());
  search.StartFullSearch();
  EXPECT_EQ(search.NextFullSearch(), nullptr);
}

TEST_F(TabFindTest, GutterWidthWithABlobAcrossTheTab) {
  Make({});
  TabVector *v = Line(TA_LEFT_ALIGNED, 500, 100, 200, 100, 200);
  Add(497, 140, 510, 160);
  Add(440, 120, 480, 180);
  int shift = 0;
  // The blob from 497 to 510 straddles the tab at 500, so the edge shifts by 497 - 500 = -3. The
  // gutter is then measured from 497 to the next blob's right side: 497 - 480 = 17.
  EXPECT_EQ(finder_->GutterWidth(100, 200, *v, false, 50, &shift), 17);
  EXPECT_EQ(shift, -3);
  // A right tab measures the other way; nothing to its right but the page.
  TabVector *r = Line(TA_RIGHT_ALIGNED, 600, 100, 200, 100, 200);
  // The page side is 400 away, so the result is capped at the maximum of 50. The shift left at -3
  // by the previous call must be overwritten with 0.
  EXPECT_EQ(finder_->GutterWidth(100, 200, *r, false, 50, &shift), 50);
  EXPECT_EQ(shift, 0);
  delete v;
  delete r;
}

TEST_F(TabFindTest, GutterWidthSkipsThinPiecesAndUnmergeables) {
  Make({});
  TabVector *v = Line(TA_LEFT_ALIGNED, 500, 100, 200, 100, 200);
  Add(470, 110, 472, 190);
  BLOBNBOX *image = Add(480, 120, 490, 180);
  image->set_region_type(BRT_RECTIMAGE);
  int shift = 0;
  // The image ends at 490, giving 500 - 490 = 10.
  EXPECT_EQ(finder_->GutterWidth(100, 200, *v, false, 50, &shift), 10);
  // With the image ignored, the piece 2 pixels wide would give 500 - 472 = 28; getting the full 50
  // shows that it is passed over too.
  EXPECT_EQ(finder_->GutterWidth(100, 200, *v, true, 50, &shift), 50);
  delete v;
}

TEST_F(TabFindTest, AdjacentBlobTakesTheNearestAndStopsAtGaps) {
  Make({});
  BLOBNBOX *me = Add(500, 100, 520, 120);
  BLOBNBOX *near = Add(530, 100, 540, 120);
  Add(545, 100, 555, 120);
  BLOBNBOX *far_left = Add(400, 100, 420, 120);
  EXPECT_EQ(finder_->AdjacentBlob(me, false, false, 0.0, 100, 120, 100), near);
  // The gap to the left is 500 - 420 = 80, inside a limit of 100 but beyond the limit of 50 in the
  // next call.
  EXPECT_EQ(finder_->AdjacentBlob(me, true, false, 0.0, 100, 120, 100), far_left);
  EXPECT_EQ(finder_->AdjacentBlob(me, true, false, 0.0, 50, 120, 100), nullptr);
  // A confirmed tab facing this blob across a gap stops the search.
  near->set_left_tab_type(TT_CONFIRMED);
  // The search ends with null here; it does not go on to the blob at 545.
  EXPECT_EQ(finder_->AdjacentBlob(me, false, false, 0.0, 100, 120, 100), nullptr);
  // With an overlap fraction, blobs of a very different height do not count.
  near->set_left_tab_type(TT_NONE);
  BLOBNBOX *tall = Add(505, 100, 515, 160);
  // The neighbours share 20 of this blob's 60 pixels of height, a third, which is under the
  // required half.
  EXPECT_EQ(finder_->AdjacentBlob(tall, false, false, 0.5, 100, 160, 100), nullptr);
  EXPECT_NE(finder_->AdjacentBlob(tall, false, false, 0.0, 100, 160, 100), nullptr);
}

// A factor of exactly two or five is still within the limit, and the order of the arguments does
// not matter.
TEST(TabFindSizes, DifferentAndVeryDifferent) {
  EXPECT_FALSE(TabFind::DifferentSizes(10, 20));
  EXPECT_TRUE(TabFind::DifferentSizes(10, 21));
  EXPECT_TRUE(TabFind::DifferentSizes(21, 10));
  EXPECT_FALSE(TabFind::VeryDifferentSizes(10, 50));
  EXPECT_TRUE(TabFind::VeryDifferentSizes(10, 51));
  EXPECT_TRUE(TabFind::VeryDifferentSizes(51, 10));
}

TEST_F(TabFindTest, TidyBlobsMovesOwnedLargeBlobs) {
  Make({});
  TO_BLOCK block;
  BLOBNBOX_IT large(&block.large_blobs);
  auto *owned = new BLOBNBOX;
  owned->set_bounding_box(TBOX(0, 0, 300, 300));
  // Only a non-null owner is needed here. The address is not a ColPartition, so nothing reached by
  // this test may follow it.
  owned->set_owner(reinterpret_cast<ColPartition *>(&block));
  auto *free_blob = new BLOBNBOX;
  free_blob->set_bounding_box(TBOX(400, 0, 700, 300));
  large.add_to_end(owned);
  large.add_to_end(free_blob);
  finder_->TidyBlobs(&block);
  EXPECT_EQ(block.large_blobs.length(), 1);
  ASSERT_EQ(block.blobs.length(), 1);
  EXPECT_EQ(BLOBNBOX_IT(&block.blobs).data(), owned);
  // Cleared before block is destroyed, so that its teardown cannot meet the false owner.
  owned->set_owner(nullptr);
}

} // namespace
} // namespace zorvangel
