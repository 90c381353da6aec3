// The column finder's state and the steps of its pipeline that stand on
// their own: construction, orientation, mirroring, skew and releasing blobs.
#include <algorithm>
#include <vector>

#include <allheaders.h>
#include <gtest/gtest.h>

#include "../../ccstruct/outline_builder.h"
#include "colfind_fixture.h"
#include "normalis.h"
#include "ocrblock.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace {

using testing_colfind::LayoutStore;
using testing_colfind::MakeFinder;

// A page block of 400 x 300 with one blob in each of its four size lists.
class PageBlock {
 public:
  // The sizes are placed in the lists by hand, so the lists hold these boxes before any filter has
  // looked at them. The block's corners, 0,0 to 400,300, match the finders the tests make.
  PageBlock() : block_("", true, 0, 0, 0, 0, 400, 300), to_block_(&block_) {
    Add(&to_block_.blobs, 10, 20, 30, 40);
    Add(&to_block_.small_blobs, 50, 60, 52, 62);
    Add(&to_block_.noise_blobs, 70, 80, 71, 81);
    Add(&to_block_.large_blobs, 100, 100, 300, 250);
  }
  TO_BLOCK *to_block() { return &to_block_; }
  BLOCK *block() { return &block_; }
  // The first box of each list, in the order blobs, small, noise, large.
  std::vector<TBOX> FirstBoxes() {
    std::vector<TBOX> boxes;
    for (BLOBNBOX_LIST *list : Lists()) {
      // An empty list still adds a default box, so the indexes stay fixed: 0 is blobs and 3 is
      // large_blobs even when a list between them has nothing.
      boxes.push_back(list->empty() ? TBOX() : BLOBNBOX_IT(list).data()->bounding_box());
    }
    return boxes;
  }
  // Every box of the four lists, in left-bottom order.
  std::vector<TBOX> AllBoxes() {
    std::vector<TBOX> boxes;
    for (BLOBNBOX_LIST *list : Lists()) {
      BLOBNBOX_IT it(list);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        boxes.push_back(it.data()->bounding_box());
      }
    }
    SortBoxes(&boxes);
    return boxes;
  }
  static void SortBoxes(std::vector<TBOX> *boxes) {
    // Boxes that share both left and bottom compare as equal, and std::sort leaves their order
    // open. The four boxes made here have different lefts, before and after a quarter turn.
    std::sort(boxes->begin(), boxes->end(), [](const TBOX &a, const TBOX &b) {
      return a.left() != b.left() ? a.left() < b.left() : a.bottom() < b.bottom();
    });
  }

 private:
  std::vector<BLOBNBOX_LIST *> Lists() {
    return {&to_block_.blobs, &to_block_.small_blobs, &to_block_.noise_blobs,
            &to_block_.large_blobs};
  }
  static void Add(BLOBNBOX_LIST *list, int left, int bottom, int right, int top) {
    auto *blob = new BLOBNBOX(MakeRectBlob(left, bottom, right, top));
    // The blob takes its outline with it when it is deleted; without this flag the outline from
    // MakeRectBlob would have no owner.
    blob->set_owns_cblob(true);
    BLOBNBOX_IT(list).add_to_end(blob);
  }

  // Must stay declared before to_block_: members are built in this order, and to_block_ is given
  // the address of block_.
  BLOCK block_;
  TO_BLOCK to_block_;
};

TEST(ColumnFinderState, StartsUprightWithTheParametersItWasGiven) {
  TabVector_LIST vlines;
  TabVector_LIST hlines;
  auto *rule = new TabVector;
  rule->set_start(ICOORD(0, 50));
  rule->set_end(ICOORD(300, 50));
  TabVector_IT(&hlines).add_to_end(rule);
  ColumnFinder finder(25, ICOORD(0, 0), ICOORD(400, 300), 300, true, 0.6, &vlines, &hlines, 0, 1);
  // The constructor takes the rules out of the caller's list, so the rule now belongs to the
  // finder and the test must not delete it.
  EXPECT_TRUE(hlines.empty());
  EXPECT_EQ(finder.hline_vectors()->length(), 1);
  EXPECT_TRUE(finder.cjk_text());
  EXPECT_DOUBLE_EQ(finder.aligned_gap_fraction(), 0.6);
  // Half of the grid size 25, with the fraction dropped: 12.5 gives 12.
  EXPECT_EQ(finder.min_gutter(), 12);
  // Until gaps are measured the mean gap equals the page width, 400 - 0.
  EXPECT_EQ(finder.mean_gap(), 400);
  EXPECT_EQ(finder.deskew(), FCOORD(0.0f, 0.0f));
  EXPECT_EQ(finder.reskew(), FCOORD(1.0f, 0.0f));
  EXPECT_EQ(finder.rotation(), FCOORD(1.0f, 0.0f));
  EXPECT_EQ(finder.text_rotation(), FCOORD(0.0f, 0.0f));
  EXPECT_EQ(finder.part_grid()->gridheight(), finder.gridheight());
  EXPECT_EQ(finder.best_columns(), nullptr);
  // The stored deskew is still (0, 0) here, which is no rotation at all. The getter gives reskew
  // with its y negated instead, so callers get the usable (1, 0).
  FCOORD deskew, reskew;
  finder.GetDeskewVectors(&deskew, &reskew);
  EXPECT_EQ(reskew, FCOORD(1.0f, 0.0f));
  EXPECT_EQ(deskew, FCOORD(1.0f, 0.0f));
}

// Rotations are unit vectors (cos, sin), so (0, 1) is a quarter turn anticlockwise. Each row fits
// one rule: turn once per orientation step, and if the lines are vertical at an even orientation,
// or not vertical at an odd one, turn once more and set text_rotation to (0, -1). Orientation 1
// without vertical lines gives (0, 1) turned again, which is (-1, 0), with text_rotation (0, -1).
TEST(ColumnFinderOrientation, QuarterTurnsAndVerticalTextSetTheRotations) {
  struct Case {
    int orientation;
    bool vertical;
    FCOORD rotation;
    FCOORD text_rotation;
  };
  const std::vector<Case> cases = {
      {0, false, FCOORD(1, 0), FCOORD(1, 0)},   {0, true, FCOORD(0, 1), FCOORD(0, -1)},
      {1, false, FCOORD(-1, 0), FCOORD(0, -1)}, {1, true, FCOORD(0, 1), FCOORD(1, 0)},
      {2, false, FCOORD(-1, 0), FCOORD(1, 0)},  {3, false, FCOORD(1, 0), FCOORD(0, -1)},
      {3, true, FCOORD(0, -1), FCOORD(1, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "orientation " << c.orientation << " vertical " << c.vertical);
    PageBlock page;
    std::unique_ptr<ColumnFinder> finder = MakeFinder(400, 300);
    Image mask(pixCreate(400, 300, 1));
    finder->SetupAndFilterNoise(static_cast<PageSegMode>(3), mask, page.to_block());
    // Taken after the noise filter, so the comparison below sees only what CorrectOrientation
    // changes.
    const std::vector<TBOX> before = page.AllBoxes();
    finder->CorrectOrientation(page.to_block(), c.vertical, c.orientation);
    EXPECT_EQ(finder->rotation().x(), c.rotation.x());
    EXPECT_EQ(finder->rotation().y(), c.rotation.y());
    EXPECT_EQ(finder->text_rotation().x(), c.text_rotation.x());
    EXPECT_EQ(finder->text_rotation().y(), c.text_rotation.y());
    // Negating y gives the inverse of a unit rotation, so rerotation undoes rotation.
    EXPECT_EQ(finder->rerotation(), FCOORD(c.rotation.x(), -c.rotation.y()));
    ASSERT_NE(finder->denorm(), nullptr);
    EXPECT_EQ(finder->denorm()->predecessor(), nullptr);
    // Every blob of every list turns with the page.
    std::vector<TBOX> turned;
    // A copy, because rotate changes the box in place.
    for (TBOX box : before) {
      box.rotate(finder->rotation());
      turned.push_back(box);
    }
    // Turning changes the left-bottom order, so the expected boxes are sorted again. Under (0, 1)
    // a point (x, y) goes to (-y, x): the box 10,20,30,40 becomes -40,10,-20,30 and moves from
    // first to last.
    PageBlock::SortBoxes(&turned);
    EXPECT_EQ(page.AllBoxes(), turned);
    mask.destroy();
  }
}

TEST(ColumnFinderOrientation, ASecondOrientationIsABrokenInvariant) {
  // The threadsafe style runs the test again from its start in a child process, so the first
  // CorrectOrientation is repeated there before the second one dies.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::unique_ptr<ColumnFinder> finder = MakeFinder(400, 300);
  TO_BLOCK empty;
  // Even an empty block gets its denorm level, which is what the second call trips over.
  finder->CorrectOrientation(&empty, false, 0);
  EXPECT_DEATH(finder->CorrectOrientation(&empty, false, 0), "denorm_ == nullptr");
}

// Tab finding refuses to deskew a page leaning more than 30 degrees, yet
// still reports the lean. The finder must then keep the page upright: no
// deskew level, and (1, 0) for recognition, as when tabs are not searched.
TEST(ColumnFinderSkew, ALeanTooSteepToDeskewLeavesThePageUpright) {
  struct Case {
    int vertical_x, vertical_y;
    bool deskewed;
  };
  // The leans from upright are 45 degrees, about 34 degrees to the other side, and about 3
  // degrees; only the last is within the limit.
  const std::vector<Case> cases = {{1, 1, false}, {-2, 3, false}, {1, 20, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.vertical_x << "," << c.vertical_y);
    TabVector_LIST vlines;
    TabVector_LIST hlines;
    ColumnFinder finder(10, ICOORD(0, 0), ICOORD(400, 300), 300, false, 0.75, &vlines, &hlines,
                        c.vertical_x, c.vertical_y);
    TO_BLOCK empty;
    // This makes the first denorm level, the one a deskew level is chained to.
    finder.CorrectOrientation(&empty, false, 0);
    const DENORM *before = finder.denorm();
    FCOORD deskew, reskew;
    const bool deskewed = finder.Deskew(&hlines, nullptr, &empty, &deskew, &reskew);
    ASSERT_EQ(deskewed, c.deskewed);
    // The refused lean is reported all the same.
    EXPECT_NE(reskew, FCOORD(1.0f, 0.0f));
    // The flag has to be passed along, since the vectors alone look like a real deskew even when
    // it was refused.
    finder.RecordDeskew(deskewed, deskew, reskew);
    FCOORD got_deskew, got_reskew;
    finder.GetDeskewVectors(&got_deskew, &got_reskew);
    if (c.deskewed) {
      EXPECT_EQ(got_reskew, reskew);
      EXPECT_EQ(got_deskew, FCOORD(reskew.x(), -reskew.y()));
      ASSERT_NE(finder.denorm(), before);
      EXPECT_EQ(finder.denorm()->predecessor(), before);
    } else {
      EXPECT_EQ(got_reskew, FCOORD(1.0f, 0.0f));
      EXPECT_EQ(got_deskew, FCOORD(1.0f, 0.0f));
      // The same pointer means that no level was added.
      EXPECT_EQ(finder.denorm(), before);
    }
  }
}

TEST(ColumnFinderRtl, MirroringTurnsEveryListAndAddsAMirrorLevel) {
  PageBlock page;
  std::unique_ptr<ColumnFinder> finder = MakeFinder(400, 300);
  // With orientation 0 and no vertical lines the boxes stay where they are, so the boxes checked
  // below show the mirroring alone.
  finder->CorrectOrientation(page.to_block(), false, 0);
  const DENORM *rotation_level = finder->denorm();
  BLOBNBOX_LIST image_blobs;
  auto *image = new BLOBNBOX(MakeRectBlob(200, 10, 260, 40));
  image->set_owns_cblob(true);
  BLOBNBOX_IT(&image_blobs).add_to_end(image);
  finder->ReflectForRtl(page.to_block(), &image_blobs);
  // Mirroring negates x, so the edges swap roles: the old right edge 260 becomes the new left edge
  // -260. Heights are unchanged.
  EXPECT_EQ(image->bounding_box(), TBOX(-260, 10, -200, 40));
  const std::vector<TBOX> boxes = page.FirstBoxes();
  EXPECT_EQ(boxes[0], TBOX(-30, 20, -10, 40));
  EXPECT_EQ(boxes[3], TBOX(-300, 100, -100, 250));
  ASSERT_NE(finder->denorm(), rotation_level);
  EXPECT_EQ(finder->denorm()->predecessor(), rotation_level);
  FCOORD mirrored;
  // The local transform applies this level alone, without the rotation level before it, so only
  // the sign of x changes.
  finder->denorm()->LocalNormTransform(FCOORD(25.0f, 7.0f), &mirrored);
  EXPECT_EQ(mirrored, FCOORD(-25.0f, 7.0f));
}

TEST(ColumnFinderRelease, BlobsOfPartitionsStayAndTheRestAreDeleted) {
  LayoutStore store;
  ColPartition *part = store.Part({TBOX(0, 0, 10, 10)});
  BLOBNBOX_LIST blobs;
  BLOBNBOX_IT it(&blobs);
  auto *claimed = new BLOBNBOX(MakeRectBlob(20, 0, 30, 10));
  claimed->set_owns_cblob(true);
  // The owner is what decides the blob's fate in the release; the two blobs are otherwise set up
  // alike.
  claimed->set_owner(part);
  auto *loose = new BLOBNBOX(MakeRectBlob(40, 0, 50, 10));
  loose->set_owns_cblob(true);
  it.add_to_end(claimed);
  it.add_to_end(loose);
  // The loose blob and its outline go (the sanitizer run sees a leak or a
  // double free); the claimed one stays for its partition.
  ReleaseAllBlobsAndDeleteUnused(&blobs);
  // Both blobs leave the list, the kept one included, so the list will not delete it later.
  EXPECT_TRUE(blobs.empty());
  EXPECT_EQ(claimed->bounding_box(), TBOX(20, 0, 30, 10));
  EXPECT_EQ(claimed->owner(), part);
  // No list holds the claimed blob any more, so the test deletes it, and its outline goes with it.
  delete claimed;
  delete part;
}

} // namespace
} // namespace zorvangel
