/*
 * Checks the tolerances AlignedBlobParams works out, the debug region gate, and the grid search
 * that joins blobs with matching edges into a TabVector. The search tests share a fixture: blobs
 * made through boxes_ go into grid_, and Find passes vx_ and vy_ both as the search direction and
 * as the sums a successful search adds to. A second search in one test therefore starts from the
 * direction the first one left behind. Results are read from the returned vector, which the test
 * deletes, and from the tab types written back to the blobs.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aligned_runs.h"
#include "layout_fixture.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace {

using testing_layout::BoxList;
using testing_layout::ScopedParam;

TEST(AlignedBlobParams, TabTolerancesFromResolution) {
  struct Case {
    TabAlignment alignment;
    int left_tol, right_tol, min_points;
    double ratio;
    bool right, ragged;
  } cases[] = {
      {TA_LEFT_ALIGNED, 9, 9, 4, 0.75, false, false},
      {TA_RIGHT_ALIGNED, 9, 9, 4, 0.75, true, false},
      {TA_LEFT_RAGGED, 9, 750, 5, 1.0, false, true},
      {TA_RIGHT_RAGGED, 750, 9, 5, 1.0, true, true},
  };
  for (const Case &c : cases) {
    AlignedBlobParams p(0, 1, 30, 12, 5, 300, c.alignment);
    EXPECT_EQ(p.left_tolerance, c.left_tol) << kAlignmentNames[c.alignment];
    EXPECT_EQ(p.right_tolerance, c.right_tol);
    EXPECT_EQ(p.min_point_count, c.min_points);
    EXPECT_EQ(p.gutter_ratio, c.ratio);
    EXPECT_EQ(p.right_side, c.right);
    EXPECT_EQ(p.is_ragged, c.ragged);
    EXPECT_EQ(p.alignment, c.alignment);
    EXPECT_EQ(p.mark_type, TT_CONFIRMED);
    // The vertical gap limit is the third argument times the fourth, 30 x 12 = 360.
    EXPECT_EQ(p.max_vertical_gap, 360);
    EXPECT_EQ(p.min_line_length, 0);
    // 30 x 0.75 + 0.5 = 23 for aligned, 30 for ragged; both above 5.
    EXPECT_EQ(p.min_gutter, c.ragged ? 30 : 23);
  }
  // The minimum gutter argument wins when larger.
  EXPECT_EQ(AlignedBlobParams(0, 1, 30, 12, 40, 300, TA_LEFT_ALIGNED).min_gutter, 40);
}

// The three-argument form takes a line width as its last argument. A width of 2 still gives a
// tolerance of 3, while 7 gives 7, so 3 is the floor.
TEST(AlignedBlobParams, RuleLineForm) {
  AlignedBlobParams p(0, 1, 2);
  EXPECT_EQ(p.gutter_ratio, 0.0);
  EXPECT_FALSE(p.right_side);
  EXPECT_FALSE(p.is_ragged);
  EXPECT_EQ(p.alignment, TA_SEPARATOR);
  EXPECT_EQ(p.mark_type, TT_VLINE);
  EXPECT_EQ(p.max_vertical_gap, 150);
  EXPECT_EQ(p.min_gutter, 1);
  EXPECT_EQ(p.left_tolerance, 3);
  EXPECT_EQ(p.right_tolerance, 3);
  EXPECT_EQ(p.min_point_count, 1);
  EXPECT_EQ(p.min_line_length, 300);
  EXPECT_EQ(AlignedBlobParams(0, 1, 7).left_tolerance, 7);
}

// A direction too long for 16 bits is divided by a whole number that makes it fit: 40000 needs 2,
// giving (50, 20000), and 100000 needs 4, giving (17500, 25000). The largest value that fits,
// 32767, is left as it is.
TEST(AlignedBlobParams, VerticalShrinksIntoInt16) {
  AlignedBlobParams p(100, 40000, 3);
  EXPECT_EQ(p.vertical_dir, ICOORD(50, 20000));
  p.set_vertical(-3, 32767);
  EXPECT_EQ(p.vertical_dir, ICOORD(-3, 32767));
  p.set_vertical(70000, 100000);
  EXPECT_EQ(p.vertical_dir, ICOORD(17500, 25000));
}

TEST(AlignedBlobTestRegion, LevelThenRectangle) {
  EXPECT_FALSE(AlignedBlob::WithinTestRegion(1, 0, 0));
  ScopedParam<IntParam, int> level(textord_debug_tabfind, 2);
  EXPECT_TRUE(AlignedBlob::WithinTestRegion(2, -1, 5000));
  EXPECT_FALSE(AlignedBlob::WithinTestRegion(3, 500, 500));
  IntParam *region_left =
      ParamUtils::FindParam<IntParam>("textord_testregion_left", GlobalParams()->int_params, {});
  ASSERT_NE(region_left, nullptr);
  ScopedParam<IntParam, int> left(*region_left, 100);
  // The left bound is inclusive: 99 is rejected and 100 accepted, at a level that passes.
  EXPECT_FALSE(AlignedBlob::WithinTestRegion(2, 99, 500));
  EXPECT_TRUE(AlignedBlob::WithinTestRegion(2, 100, 500));
}

// A grid of 10-pixel cells over a 1000 x 1000 page holding the test's blobs.
class AlignedBlobSearch : public ::testing::Test {
 protected:
  AlignedBlobSearch() : grid_(10, ICOORD(0, 0), ICOORD(1000, 1000)) {}

  BLOBNBOX *Add(int left, int bottom, int right, int top, TabType left_type = TT_ALIGNED) {
    BLOBNBOX *blob = boxes_.Add(left, bottom, right, top, left_type, TT_NONE);
    grid_.InsertBBox(true, true, blob);
    return blob;
  }
  // A column of blobs 20 high every 30 pixels with their left edges at left.
  std::vector<BLOBNBOX *> Column(int left, int count, int first_bottom = 100) {
    std::vector<BLOBNBOX *> blobs;
    for (int i = 0; i < count; ++i) {
      int bottom = first_bottom + 30 * i;
      // Odd blobs start one pixel further right, so the search has to tolerate a small jitter:
      // Column(100, 5) has left edges 100, 101, 100, 101, 100 and runs from y 100 to 240.
      blobs.push_back(Add(left + (i % 2), bottom, left + 60, bottom + 20));
    }
    return blobs;
  }
  TabVector *Find(BLOBNBOX *start, TabAlignment alignment = TA_LEFT_ALIGNED) {
    // A height of 20 and a multiple of 3 allow gaps of up to 60. The aligned form asks for a
    // gutter of 20 x 0.75 + 0.5, cut to 15, which beats the 10 passed here.
    AlignedBlobParams params(vx_, vy_, 20, 3, 10, 300, alignment);
    return grid_.FindVerticalAlignment(params, start, &vx_, &vy_);
  }

  BoxList boxes_;
  AlignedBlob grid_;
  int vx_ = 0;
  int vy_ = 1;
};

TEST_F(AlignedBlobSearch, AlignedColumnGivesOneVector) {
  std::vector<BLOBNBOX *> column = Column(100, 5);
  // Starting in the middle makes the search run both down and up to collect five blobs.
  TabVector *v = Find(column[2]);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->alignment(), TA_LEFT_ALIGNED);
  EXPECT_EQ(v->BoxCount(), 5);
  EXPECT_EQ(v->start().y(), 100);
  EXPECT_EQ(v->end().y(), 240);
  EXPECT_EQ(v->start().x(), 100);
  for (BLOBNBOX *blob : column) {
    EXPECT_EQ(blob->left_tab_type(), TT_CONFIRMED);
  }
  // The fitted direction went into the sums, weighted by the five boxes.
  EXPECT_GT(vy_, 5 * 100);
  EXPECT_FALSE(v->intersects_other_lines());
  // The extended range reaches a search step beyond the run.
  EXPECT_LT(v->extended_ymin(), 100);
  EXPECT_GT(v->extended_ymax(), 240);
  delete v;
}

TEST_F(AlignedBlobSearch, TooFewPointsUnlessCrossingLines) {
  std::vector<BLOBNBOX *> column = Column(100, 3);
  EXPECT_EQ(Find(column[0]), nullptr);
  // A refused run adds nothing to the direction sums.
  EXPECT_EQ(vy_, 1);
  // Three blobs are one short of the aligned minimum of four; crossings on two of them are enough
  // to keep the run.
  column[0]->set_line_crossings(1);
  column[2]->set_line_crossings(1);
  TabVector *v = Find(column[0]);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->intersects_other_lines());
  EXPECT_EQ(v->BoxCount(), 3);
  delete v;
}

TEST_F(AlignedBlobSearch, MaybeRaggedBlobIsFollowedButCountedOnlyWhenRagged) {
  std::vector<BLOBNBOX *> column = Column(100, 5);
  column[2]->set_left_tab_type(TT_RAGGED);
  TabVector *v = Find(column[0]);
  ASSERT_NE(v, nullptr);
  // The ragged blob is not counted, yet the run continues past it to the top of the fifth blob,
  // 220 + 20 = 240.
  EXPECT_EQ(v->BoxCount(), 4);
  EXPECT_EQ(v->end().y(), 240);
  EXPECT_EQ(column[2]->left_tab_type(), TT_RAGGED);
  delete v;
  // The first search left four blobs TT_CONFIRMED. They are reset because used points count
  // against a ragged run.
  for (BLOBNBOX *blob : column) {
    blob->set_left_tab_type(TT_RAGGED);
  }
  column[0]->set_left_tab_type(TT_ALIGNED);
  TabVector *ragged = Find(column[0], TA_LEFT_RAGGED);
  ASSERT_NE(ragged, nullptr);
  EXPECT_EQ(ragged->BoxCount(), 5);
  EXPECT_EQ(ragged->alignment(), TA_LEFT_RAGGED);
  delete ragged;
}

TEST_F(AlignedBlobSearch, RaggedRunOfUsedPointsIsRefused) {
  // Six blobs are more than the five a ragged run needs, so the refusal comes from the three
  // already confirmed.
  std::vector<BLOBNBOX *> column = Column(100, 6);
  for (int i = 0; i < 3; ++i) {
    column[i]->set_left_tab_type(TT_CONFIRMED);
  }
  EXPECT_EQ(Find(column[0], TA_LEFT_RAGGED), nullptr);
}

TEST_F(AlignedBlobSearch, GutterNeighbourStopsTheRun) {
  std::vector<BLOBNBOX *> column = Column(100, 6);
  // A wide blob reaching across the left edge beside the fifth line.
  Add(40, 222, 130, 248, TT_NONE);
  TabVector *v = Find(column[0]);
  ASSERT_NE(v, nullptr);
  // Four blobs just meet the minimum, so the shortened run is kept. The fourth ends at 100 + 3 x
  // 30 + 20 = 210.
  EXPECT_EQ(v->BoxCount(), 4);
  EXPECT_EQ(v->end().y(), 210);
  // The run ended at the intruder's near (bottom) edge.
  EXPECT_EQ(v->extended_ymax(), 222);
  EXPECT_EQ(column[4]->left_tab_type(), TT_ALIGNED);
  delete v;
  // The blob from which the blocked step started loses its aligned mark
  // when the run is too short to keep.
  std::vector<BLOBNBOX *> fresh = Column(500, 3);
  Add(440, 192, 530, 218, TT_NONE);
  EXPECT_EQ(Find(fresh[0]), nullptr);
  EXPECT_EQ(fresh[2]->left_tab_type(), TT_DELETED);
  EXPECT_EQ(fresh[1]->left_tab_type(), TT_ALIGNED);
}

TEST_F(AlignedBlobSearch, RuleCrossingLimitsHideNeighbours) {
  std::vector<BLOBNBOX *> column = Column(100, 5);
  // The fourth line lies beyond a rule that crosses its row: it is passed over.
  column[3]->set_right_crossing_rule(50);
  TabVector *v = Find(column[0]);
  ASSERT_NE(v, nullptr);
  // Passing over the fourth blob leaves a gap from 180 to 220, within the 60 allowed, so the run
  // still reaches the fifth.
  EXPECT_EQ(v->BoxCount(), 4);
  EXPECT_EQ(column[3]->left_tab_type(), TT_ALIGNED);
  EXPECT_EQ(column[4]->left_tab_type(), TT_CONFIRMED);
  delete v;
}

TEST_F(AlignedBlobSearch, RuleLineFormFindsAThinVerticalLine) {
  std::vector<BLOBNBOX *> pieces;
  // The pieces are 90 high with gaps of 10, well under the limit of 150, and together they span
  // 390, above the minimum length of 300.
  for (int i = 0; i < 4; ++i) {
    BLOBNBOX *piece = boxes_.Add(300, 100 + 100 * i, 303, 190 + 100 * i, TT_ALIGNED);
    grid_.InsertBBox(true, true, piece);
    pieces.push_back(piece);
  }
  AlignedBlobParams params(0, 1, 3);
  TabVector *v = grid_.FindVerticalAlignment(params, pieces[1], &vx_, &vy_);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->alignment(), TA_SEPARATOR);
  EXPECT_EQ(v->start(), ICOORD(300, 100));
  EXPECT_EQ(v->end(), ICOORD(300, 490));
  for (BLOBNBOX *piece : pieces) {
    // The rule form marks its blobs TT_VLINE where the tab forms use TT_CONFIRMED.
    EXPECT_EQ(piece->left_tab_type(), TT_VLINE);
  }
  delete v;
}

} // namespace
} // namespace zorvangel
