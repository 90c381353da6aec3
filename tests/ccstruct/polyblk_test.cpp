// Block polygons: winding numbers, containment and overlap, transforms and
// scanline runs.
#include "polyblk.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace zorvangel {
namespace {

TBOX Box(int left, int bottom, int right, int top) {
  return TBOX(ICOORD(left, bottom), ICOORD(right, top));
}

// Lists the vertices in stored order from the front of the list, so a comparison fixes the
// starting vertex and the direction as well as the shape.
std::vector<std::pair<int, int>> Vertices(POLY_BLOCK &poly) {
  std::vector<std::pair<int, int>> result;
  ICOORDELT_IT it(poly.points());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    result.emplace_back(it.data()->x(), it.data()->y());
  }
  return result;
}

std::unique_ptr<POLY_BLOCK> Polygon(std::initializer_list<std::pair<int, int>> points,
                                    PolyBlockType type = PBT_FLOWING_TEXT) {
  ICOORDELT_LIST vertices;
  ICOORDELT_IT it(&vertices);
  for (const auto &p : points) {
    it.add_to_end(new ICOORDELT(p.first, p.second));
  }
  // The constructor takes the points out of the list, which the next check confirms, so the local
  // list holds nothing when it goes out of scope.
  auto poly = std::make_unique<POLY_BLOCK>(&vertices, type);
  EXPECT_TRUE(vertices.empty());
  return poly;
}

// Each run as (start x, length).
std::vector<std::pair<int, int>> Runs(POLY_BLOCK *poly, int y) {
  PB_LINE_IT lines(poly);
  // The caller owns the returned list; the smart pointer frees it once the runs have been copied
  // into the result.
  std::unique_ptr<ICOORDELT_LIST> segments(lines.get_line(y));
  std::vector<std::pair<int, int>> result;
  ICOORDELT_IT it(segments.get());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    result.emplace_back(it.data()->x(), it.data()->y());
  }
  return result;
}

TEST(PolyBlockTest, BoxConstructorMakesCounterClockwiseRectangle) {
  POLY_BLOCK poly(Box(0, 0, 10, 10), PBT_TABLE);
  // The order starts at the top left and goes down the left side first. That is counter-clockwise,
  // which is why the winding number inside is +1.
  std::vector<std::pair<int, int>> expected = {{0, 10}, {0, 0}, {10, 0}, {10, 10}};
  EXPECT_EQ(Vertices(poly), expected);
  EXPECT_EQ(*poly.bounding_box(), Box(0, 0, 10, 10));
  EXPECT_EQ(poly.isA(), PBT_TABLE);
  EXPECT_TRUE(poly.IsText());
  EXPECT_EQ(poly.winding_number(ICOORD(5, 5)), 1);
}

TEST(PolyBlockTest, WindingNumberOfRectangle) {
  POLY_BLOCK poly(Box(0, 0, 10, 10), PBT_FLOWING_TEXT);
  struct Case {
    int x, y, expected;
  };
  // Boundary points do not all answer alike: vertices and points on a vertical edge give
  // kPolyBoundary, while a point within a horizontal edge counts as inside at the bottom and
  // outside at the top. A caller must compare with kPolyBoundary before reading the result as a
  // count.
  const Case cases[] = {
      {5, 5, 1},                           // inside
      {15, 5, 0},                          // outside
      {0, 5, POLY_BLOCK::kPolyBoundary},   // on a vertical edge
      {10, 10, POLY_BLOCK::kPolyBoundary}, // on a vertex
      {0, 0, POLY_BLOCK::kPolyBoundary},   // on another vertex
      {5, 0, 1},                           // bottom edge reads as inside
      {5, 10, 0},                          // top edge reads as outside
      {-1, 5, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(poly.winding_number(ICOORD(c.x, c.y)), c.expected) << c.x << "," << c.y;
  }
}

TEST(PolyBlockTest, ClockwisePolygonWindsNegatively) {
  auto poly = Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  // Listing the same kind of square up its left side first reverses the sign, so a test for being
  // inside should look for nonzero and not for a positive number.
  EXPECT_EQ(poly->winding_number(ICOORD(5, 5)), -1);
  EXPECT_EQ(poly->winding_number(ICOORD(20, 5)), 0);
}

TEST(PolyBlockTest, ConcavePolygonNotch) {
  // A U shape: the notch between x 4 and 6 above y 5 is outside.
  auto poly = Polygon({{0, 10}, {0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 5}, {4, 5}, {4, 10}});
  EXPECT_EQ(poly->winding_number(ICOORD(5, 8)), 0);
  EXPECT_EQ(poly->winding_number(ICOORD(5, 2)), 1);
  EXPECT_EQ(poly->winding_number(ICOORD(2, 8)), 1);
  // The pairs are start and length, not start and end: {6, 4} covers x 6 to 9. Row 7 lies above
  // the notch floor at y 5 and is split; row 2 lies below it and is whole.
  std::vector<std::pair<int, int>> two_runs = {{0, 4}, {6, 4}};
  EXPECT_EQ(Runs(poly.get(), 7), two_runs);
  std::vector<std::pair<int, int>> one_run = {{0, 10}};
  EXPECT_EQ(Runs(poly.get(), 2), one_run);
}

TEST(PolyBlockTest, ContainsAndOverlap) {
  POLY_BLOCK small(Box(0, 0, 10, 10), PBT_FLOWING_TEXT);
  POLY_BLOCK same(Box(0, 0, 10, 10), PBT_FLOWING_TEXT);
  POLY_BLOCK large(Box(-5, -5, 15, 15), PBT_FLOWING_TEXT);
  POLY_BLOCK far(Box(20, 20, 30, 30), PBT_FLOWING_TEXT);
  POLY_BLOCK neighbour(Box(10, 0, 20, 10), PBT_FLOWING_TEXT);
  POLY_BLOCK corner(Box(5, 5, 20, 20), PBT_FLOWING_TEXT);
  // Every vertex of each lies on the other.
  EXPECT_TRUE(small.contains(&same));
  // The receiver is the container and the argument is the one contained, so swapping the two
  // polygons on the next check changes the answer.
  EXPECT_FALSE(small.contains(&large));
  EXPECT_TRUE(large.contains(&small));
  EXPECT_FALSE(small.contains(&far));
  // Shared edges only: not an overlap.
  EXPECT_FALSE(small.overlap(&neighbour));
  // A corner strictly inside the other.
  EXPECT_TRUE(small.overlap(&corner));
  // Each polygon has a vertex inside the other, (5, 5) in the small one and (10, 10) in the corner
  // one, and the answer is the same from either side.
  EXPECT_TRUE(corner.overlap(&small));
  EXPECT_FALSE(small.overlap(&far));
  // Full containment counts as overlap too, since all vertices of the small square lie inside the
  // large one.
  EXPECT_TRUE(large.overlap(&small));
}

TEST(PolyBlockTest, CrossingEdgesWithoutInnerVertexDoNotOverlap) {
  // A plus sign: neither bar has a vertex strictly inside the other.
  POLY_BLOCK wide(Box(0, 4, 20, 6), PBT_FLOWING_TEXT);
  POLY_BLOCK tall(Box(9, -5, 11, 15), PBT_FLOWING_TEXT);
  // The bars share the area from x 9 to 11 and y 4 to 6, yet the result is false both ways. A
  // false result therefore does not prove that two polygons are disjoint.
  EXPECT_FALSE(wide.overlap(&tall));
  EXPECT_FALSE(tall.overlap(&wide));
}

TEST(PolyBlockTest, ScanlineRunsOfRectangle) {
  POLY_BLOCK poly(Box(0, 0, 10, 10), PBT_FLOWING_TEXT);
  std::vector<std::pair<int, int>> run = {{0, 10}};
  EXPECT_EQ(Runs(&poly, 5), run);
  EXPECT_EQ(Runs(&poly, 0), run);
  EXPECT_EQ(Runs(&poly, 9), run);
  // Row y stands for the strip from y to y + 1, so a box 10 high has rows 0 to 9, and y 10 is
  // already outside although it is the box's top.
  EXPECT_TRUE(Runs(&poly, 10).empty());
  EXPECT_TRUE(Runs(&poly, -1).empty());
}

TEST(PolyBlockTest, ScanlineRunsOfSlantedEdge) {
  // Triangle with its left edge rising from (0, 0) to (10, 10): the run on
  // row y starts where the edge crosses y + 0.5, plus 0.5, truncated.
  auto poly = Polygon({{0, 0}, {20, 0}, {20, 10}, {10, 10}});
  for (int y = 0; y < 10; ++y) {
    // On row 0 the crossing is 0.5 + 0.5 = 1, giving a run of 19 from x 1; on row 9 it is 9.5 +
    // 0.5 = 10, giving a run of 10 from x 10. The right edge is vertical at 20, so the length is
    // always 20 - start.
    float cross = 10.0f * (y + 0.5f) / 10.0f + 0.5f;
    int start = static_cast<int>(cross);
    std::vector<std::pair<int, int>> expected = {{start, 20 - start}};
    EXPECT_EQ(Runs(poly.get(), y), expected) << y;
  }
}

TEST(PolyBlockTest, RotateRoundsHalfUp) {
  POLY_BLOCK poly(Box(0, 0, 10, 20), PBT_FLOWING_TEXT);
  poly.rotate(FCOORD(0.0f, 1.0f));
  // A quarter turn maps (x, y) to (-y, x) and keeps the vertex order: the first vertex, (0, 20),
  // becomes (-20, 0). The bounding box is brought up to date as well.
  std::vector<std::pair<int, int>> expected = {{-20, 0}, {0, 0}, {0, 10}, {-20, 10}};
  EXPECT_EQ(Vertices(poly), expected);
  EXPECT_EQ(*poly.bounding_box(), Box(-20, 0, 0, 10));

  // (3, 1) by (0.5, 0.5): u = 1.0, w = 2.0; (1, 0) gives 0.5 both ways,
  // which rounds up to 1.
  auto small = Polygon({{3, 1}, {1, 0}, {0, 0}});
  // This vector is shorter than one, so it shrinks the polygon as well as turning it. All the
  // products are exact in floating point, which leaves the rounding of halves as the only thing
  // being tested.
  small->rotate(FCOORD(0.5f, 0.5f));
  std::vector<std::pair<int, int>> rotated = {{1, 2}, {1, 1}, {0, 0}};
  EXPECT_EQ(Vertices(*small), rotated);
}

TEST(PolyBlockTest, ReflectAndMove) {
  POLY_BLOCK poly(Box(0, 0, 10, 10), PBT_FLOWING_TEXT);
  poly.reflect_in_y_axis();
  EXPECT_EQ(*poly.bounding_box(), Box(-10, 0, 0, 10));
  // The vertex order stays, so the turning sense flips.
  EXPECT_EQ(poly.winding_number(ICOORD(-5, 5)), -1);
  // The mirrored square spans x -10 to 0, so adding (20, 5) gives x 10 to 20 and y 5 to 15. Moving
  // keeps the turning sense, so the winding number stays negative.
  poly.move(ICOORD(20, 5));
  EXPECT_EQ(*poly.bounding_box(), Box(10, 5, 20, 15));
  EXPECT_EQ(poly.winding_number(ICOORD(15, 10)), -1);
}

TEST(PolyBlockTest, EmptyPolygonIsHarmless) {
  // With no vertices there is no edge to cross, so the winding number is 0 and every row is empty.
  // A polygon built from an empty list behaves like the default one and has the default box.
  POLY_BLOCK empty;
  EXPECT_TRUE(empty.bounding_box()->null_box());
  EXPECT_EQ(empty.winding_number(ICOORD(0, 0)), 0);
  EXPECT_TRUE(Runs(&empty, 0).empty());
  ICOORDELT_LIST none;
  POLY_BLOCK from_nothing(&none, PBT_NOISE);
  EXPECT_EQ(*from_nothing.bounding_box(), TBOX());
}

TEST(PolyBlockTest, TextImageAndLineTypes) {
  for (int t = PBT_UNKNOWN; t < PBT_COUNT; ++t) {
    auto type = static_cast<PolyBlockType>(t);
    // The types are written as plain numbers so that reordering the enum makes this test fail.
    // Value 4 lies among the text types without being one, and values 0 and 4 belong to none of
    // the three groups.
    bool text = t == 1 || t == 2 || t == 3 || t == 5 || t == 6 || t == 7 || t == 8;
    EXPECT_EQ(PTIsTextType(type), text) << t;
    EXPECT_EQ(PTIsImageType(type), t >= 9 && t <= 11) << t;
    EXPECT_EQ(PTIsLineType(type), t == 12 || t == 13) << t;
  }
}

} // namespace
} // namespace zorvangel
