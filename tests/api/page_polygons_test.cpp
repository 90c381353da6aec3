// The point-list operations behind PAGE XML polygons and baselines, on
// small hand-made lists.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <string>
#include <utility>
#include <vector>

#include "page_polygons.h"
#include "page_xml.h"

namespace zorvangel {
namespace {

using Points = std::vector<std::pair<int, int>>;

// The caller owns the returned list. An empty input still gives a valid list, just one without
// points.
Pta *MakePta(const Points &points) {
  Pta *pta = ptaCreate(0);
  for (const auto &p : points) {
    ptaAddPt(pta, p.first, p.second);
  }
  return pta;
}

// The points of a list (read as integers) and the list destroyed.
Points Take(Pta *pta) {
  Points points;
  for (int i = 0; i < ptaGetCount(pta); ++i) {
    int x;
    int y;
    // A Pta holds floats and ptaGetIPt rounds them to the nearest integer, so a 44.5 left in a
    // list would be read as 45.
    ptaGetIPt(pta, i, &x, &y);
    points.emplace_back(x, y);
  }
  ptaDestroy(&pta);
  return points;
}

// The input is read in pairs, each the two ends of a horizontal segment with both columns
// included. A segment from 0 to 4 is therefore closed at column 5, even when the next one starts
// only at 7.
TEST(RecalcPolygonline, SegmentsBecomeOneStepLine) {
  struct Case {
    const char *name;
    Points in;
    // Where segments overlap, true keeps the smaller y and false the larger, as y grows downwards.
    // With 0 to 6 at y 10 and 3 to 9 at y 8, true steps at column 3 and false at column 7, the
    // first one past the lower segment.
    bool upper;
    Points out;
  } cases[] = {
      {"one box stays exact", {{3, 7}, {40, 7}}, true, {{3, 7}, {40, 7}}},
      {"step at the new height's first column",
       {{0, 10}, {4, 10}, {5, 12}, {9, 12}},
       true,
       {{0, 10}, {5, 10}, {5, 12}, {9, 12}}},
      {"no point inside a gap",
       {{0, 10}, {4, 10}, {7, 12}, {9, 12}},
       true,
       {{0, 10}, {5, 10}, {7, 12}, {9, 12}}},
      {"overlap keeps the higher",
       {{0, 10}, {6, 10}, {3, 8}, {9, 8}},
       true,
       {{0, 10}, {3, 10}, {3, 8}, {9, 8}}},
      {"overlap keeps the lower",
       {{0, 10}, {6, 10}, {3, 8}, {9, 8}},
       false,
       {{0, 10}, {7, 10}, {7, 8}, {9, 8}}},
      {"an odd last point is ignored", {{0, 10}, {4, 10}, {2, 3}}, true, {{0, 10}, {4, 10}}},
      {"a single column gives its first point", {{5, 10}, {5, 10}, {5, 8}, {5, 8}}, true, {{5, 8}}},
      {"nothing gives nothing", {}, true, {}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Take(RecalcPolygonline(MakePta(c.in), c.upper)), c.out) << c.name;
  }
}

TEST(SortBaseline, SortsAndKeepsTheSmallestYPerX) {
  EXPECT_EQ(Take(SortBaseline(MakePta({{5, 20}, {0, 10}, {5, 18}}), DIR_LTR)),
            (Points{{0, 10}, {5, 18}}));
  // The order is by x for this direction too: (1,5) moves to the front and the three points at x 9
  // become one with y 1.
  EXPECT_EQ(Take(SortBaseline(MakePta({{9, 1}, {9, 3}, {9, 2}, {1, 5}}), DIR_TTB)),
            (Points{{1, 5}, {9, 1}}));
  EXPECT_EQ(Take(SortBaseline(MakePta({}), DIR_LTR)), Points{});
}

// The baseline is cut to the x range of the bottom edge, with y interpolated at the cut. From
// (0,40) to (100,45) the heights at x 10 and 90 are 40.5 and 44.5, which must come back as 40 and
// 44. A baseline that ends inside the range, as at x 80, is not stretched to the edge.
TEST(ClipAndSimplifyBaseline, FitsTheBaselineToTheBottomEdge) {
  struct Case {
    const char *name;
    Points bottom;
    Points baseline;
    Points out;
  } cases[] = {
      {"cut at both ends, truncated",
       {{10, 50}, {90, 50}},
       {{0, 40}, {100, 45}},
       {{10, 40}, {90, 44}}},
      {"inside stays", {{10, 50}, {90, 52}}, {{20, 48}, {80, 49}}, {{20, 48}, {80, 49}}},
      {"wholly left falls back to the edge",
       {{10, 50}, {90, 60}},
       {{0, 40}, {5, 41}},
       {{10, 50}, {90, 50}}},
      {"one point falls back", {{10, 50}, {90, 60}}, {{30, 40}}, {{10, 50}, {90, 50}}},
      {"points left of the start are dropped",
       {{10, 50}, {90, 50}},
       {{0, 40}, {4, 40}, {20, 40}, {80, 40}},
       {{10, 40}, {80, 40}}},
  };
  for (const Case &c : cases) {
    Pta *bottom = MakePta(c.bottom);
    Pta *baseline = MakePta(c.baseline);
    EXPECT_EQ(Take(ClipAndSimplifyBaseline(bottom, baseline, DIR_LTR)), c.out) << c.name;
    // Neither input is consumed.
    EXPECT_EQ(Take(bottom), c.bottom) << c.name;
    EXPECT_EQ(Take(baseline), c.baseline) << c.name;
  }
}

TEST(SimplifyLinePolygon, ThinsEdgesAndKeepsTheirEnds) {
  struct Case {
    const char *name;
    Points in;
    // A detail has to be narrow enough to go: the step from (0,10) to (2,8) is 2 columns wide,
    // within 5, so the edge simply starts at (0,8).
    int tolerance;
    // Tells which way is outwards. For an upper edge (5,11) between two points at y 10 lies inside
    // and is dropped, while (5,9) sticks out and stays, because losing it would shrink the
    // outline.
    bool upper;
    Points out;
  } cases[] = {
      {"two points stay", {{0, 0}, {50, 30}}, 5, true, {{0, 0}, {50, 30}}},
      {"a dip under an upper edge goes",
       {{2, 10}, {4, 14}, {6, 14}, {8, 10}},
       5,
       true,
       {{2, 10}, {8, 10}}},
      {"the same dip below a lower edge stays",
       {{2, 10}, {4, 14}, {6, 14}, {8, 10}},
       5,
       false,
       {{2, 10}, {4, 14}, {6, 14}, {8, 10}}},
      {"a dip wider than the reach stays",
       {{0, 10}, {4, 14}, {8, 14}, {12, 10}},
       3,
       true,
       {{0, 10}, {4, 14}, {8, 14}, {12, 10}}},
      {"a small inner bump goes", {{0, 10}, {5, 11}, {10, 10}}, 5, true, {{0, 10}, {10, 10}}},
      {"a small outer bump stays",
       {{0, 10}, {5, 9}, {10, 10}},
       5,
       true,
       {{0, 10}, {5, 9}, {10, 10}}},
      {"a short step merges into the outer height",
       {{0, 10}, {2, 8}, {30, 8}},
       5,
       true,
       {{0, 8}, {30, 8}}},
      {"a vertical chord satisfies no test",
       {{5, 10}, {5, 12}, {5, 10}},
       5,
       true,
       {{5, 10}, {5, 12}, {5, 10}}},
  };
  for (const Case &c : cases) {
    Pta *pts = MakePta(c.in);
    SimplifyLinePolygon(pts, c.tolerance, c.upper);
    EXPECT_EQ(Take(pts), c.out) << c.name;
  }
}

// Right-to-left words wait in pending, each put in front of those already there, until a
// left-to-right word moves them into the line ahead of itself. Here b waits, c goes before it and
// d releases both, giving a, c, b, d. Points inside a word keep their order.
TEST(AppendLinePolygon, RightToLeftRunsJoinTheLineInReadingOrder) {
  const Points a = {{0, 1}, {1, 1}};
  const Points b = {{20, 2}, {21, 2}};
  const Points c = {{10, 3}, {11, 3}};
  const Points d = {{30, 4}, {31, 4}};
  Pta *line = ptaCreate(0);
  Pta *pending = ptaCreate(0);
  for (const auto &word : std::vector<std::pair<Points, WritingDirection>>{
           {a, DIR_LTR}, {b, DIR_RTL}, {c, DIR_RTL}, {d, DIR_LTR}}) {
    Pta *pts = MakePta(word.first);
    AppendLinePolygon(line, pending, pts, word.second);
    EXPECT_EQ(Take(pts), word.first); // the word's list is left alone
  }
  EXPECT_EQ(Take(line),
            (Points{{0, 1}, {1, 1}, {10, 3}, {11, 3}, {20, 2}, {21, 2}, {30, 4}, {31, 4}}));
  EXPECT_EQ(Take(pending), Points{});

  // A line that ends with right-to-left words leaves them pending.
  line = ptaCreate(0);
  pending = ptaCreate(0);
  for (const Points &word : {a, b}) {
    Pta *pts = MakePta(word);
    AppendLinePolygon(line, pending, pts, word == a ? DIR_LTR : DIR_RTL);
    ptaDestroy(&pts);
  }
  // No left-to-right word came after b, so the line lacks it until the caller adds what is left in
  // pending.
  EXPECT_EQ(Take(line), a);
  EXPECT_EQ(Take(pending), b);
}

TEST(PolygonHelpers, BoxTransposeAndReverse) {
  // The extremes, x 1 to 7 and y 3 to 9, become four corners clockwise from the top left.
  EXPECT_EQ(Take(PolygonToBoxCoords(MakePta({{5, 9}, {1, 3}, {7, 4}}))),
            (Points{{1, 3}, {7, 3}, {7, 9}, {1, 9}}));
  EXPECT_EQ(Take(TransposePolygonline(MakePta({{1, 2}, {3, 4}}))), (Points{{2, 1}, {4, 3}}));
  EXPECT_EQ(Take(ReversePolygonline(MakePta({{1, 2}, {3, 4}, {5, 6}}), L_COPY)),
            (Points{{5, 6}, {3, 4}, {1, 2}}));
  EXPECT_EQ(Take(DestroyAndCreatePta(MakePta({{1, 2}}))), Points{});
  EXPECT_STREQ(WritingDirectionToStr(0), "left-to-right");
  EXPECT_STREQ(WritingDirectionToStr(1), "right-to-left");
  EXPECT_STREQ(WritingDirectionToStr(2), "top-to-bottom");
  EXPECT_STREQ(WritingDirectionToStr(7), "bottom-to-top");
}

} // namespace
} // namespace zorvangel
