// Feature outlines: conversion from polygons, normalisation, the eight
// directions and the marking of direction changes.
#include "feature_outlines.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "blob_fixtures.h"
#include "classify.h"
#include "normalis.h"
#include "scoped_setting.h"

namespace zorvangel {
namespace {

// Walks the ring once, starting at the given cell. The end is the start cell coming round again
// rather than a null, so the test sits at the bottom of the loop, and the outline must be a
// non-null closed ring.
std::vector<FPOINT> Points(list_rec *outline) {
  std::vector<FPOINT> points;
  list_rec *cell = outline;
  do {
    points.push_back(PointAt(cell)->Point);
    cell = cell->next;
  } while (cell != outline);
  return points;
}

// The outer list ends in null, unlike the rings held in its nodes, so an empty list simply gives
// an empty vector. The pointers still belong to the list and must not be used once FreeOutlines
// has run on it.
std::vector<list_rec *> Outlines(list_rec *list) {
  std::vector<list_rec *> outlines;
  for (; list != nullptr; list = list->next) {
    outlines.push_back(static_cast<list_rec *>(list->node));
  }
  return outlines;
}

// Compares in ring order from the cell passed in, so the expected points must begin with that
// cell's point. A size mismatch returns from this helper before the loop can index past the
// shorter list, but the calling test carries on.
void ExpectPoints(list_rec *outline, const std::vector<std::pair<float, float>> &expected) {
  std::vector<FPOINT> points = Points(outline);
  ASSERT_EQ(points.size(), expected.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_FLOAT_EQ(points[i].x, expected[i].first) << i;
    EXPECT_FLOAT_EQ(points[i].y, expected[i].second) << i;
  }
}

TEST(FeatureOutlineTest, ConversionReversesTheRingAndDropsRepeatedPoints) {
  // A, A, B: the first A repeats its successor.
  std::unique_ptr<ZORVLINE> line(MakeLine({{1, 2}, {1, 2}, {5, 7}}));
  list_rec *outline = ConvertOutline(line.get());
  ASSERT_NE(outline, nullptr);
  ExpectPoints(outline, {{5, 7}, {1, 2}});
  FreeMFOutline(outline);

  // The hidden flag travels with its point; in the reversed ring it marks
  // the edge ending there.
  std::unique_ptr<ZORVLINE> rect(MakeRect(0, 0, 10, 20, {1}));
  outline = ConvertOutline(rect.get());
  std::vector<bool> hidden;
  list_rec *cell = outline;
  do {
    hidden.push_back(PointAt(cell)->Hidden);
    // Conversion leaves the marks clear; setting them is the job of MarkDirectionChanges.
    EXPECT_FALSE(PointAt(cell)->ExtremityMark);
    cell = cell->next;
  } while (cell != outline);
  // Point 1 of the rectangle is (10, 0), which comes third in the reversed ring, hence the third
  // flag.
  EXPECT_EQ(hidden, (std::vector<bool>{false, false, true, false}));
  ExpectPoints(outline, {{0, 20}, {10, 20}, {10, 0}, {0, 0}});
  FreeMFOutline(outline);
}

TEST(FeatureOutlineTest, EmptyAndCoincidingOutlinesConvertToNothing) {
  EXPECT_EQ(ConvertOutline(nullptr), nullptr);
  ZORVLINE no_ring;
  EXPECT_EQ(ConvertOutline(&no_ring), nullptr);
  EXPECT_EQ(ConvertBlob(nullptr), nullptr);
  // Every point repeats its successor, so dropping repeats leaves nothing and the result is null
  // rather than an empty ring.
  std::unique_ptr<ZORVLINE> dot(MakeLine({{3, 3}, {3, 3}, {3, 3}}));
  EXPECT_EQ(ConvertOutline(dot.get()), nullptr);
  // A blob keeps its other outlines, last of the chain first.
  std::unique_ptr<TBLOB> blob(MakeBlob({MakeRect(0, 0, 1, 1), MakeLine({{3, 3}, {3, 3}}),
                                        MakeRect(10, 10, 12, 12), MakeRect(20, 0, 30, 5)}));
  list_rec *list = ConvertBlob(blob.get());
  std::vector<list_rec *> outlines = Outlines(list);
  ASSERT_EQ(outlines.size(), 3u);
  // A reversed rectangle starts at its top-left corner, so the first x is the rectangle's left
  // side: 20, 10, 0 for the three that survive, with the two-point outline gone.
  EXPECT_FLOAT_EQ(Points(outlines[0])[0].x, 20.0f);
  EXPECT_FLOAT_EQ(Points(outlines[1])[0].x, 10.0f);
  EXPECT_FLOAT_EQ(Points(outlines[2])[0].x, 0.0f);
  FreeOutlines(list);
}

TEST(FeatureOutlineTest, EdgesGetOneOfEightDirectionsBySlope) {
  const float kMin = 0.414213562f;
  const float kMax = 2.414213562f;
  struct Case {
    float dx, dy;
    DIRECTION direction;
  };
  // A slope whose size is at most kMin counts as flat and one of at least kMax as steep, with the
  // signs of dx and dy picking the side: (1, 3) has slope 3 and is north, (1, 0.3) is east. An
  // edge of no length falls under north.
  const Case cases[] = {
      {0, 1, north},
      {0, -1, south},
      {0, 0, north},
      {1, 0, east},
      {-1, 0, west},
      {1, 1, northeast},
      {-1, 1, northwest},
      {1, -1, southeast},
      {-1, -1, southwest},
      {1, 3, north},
      {1, -3, south},
      {-1, 3, north},
      {-1, -3, south},
      {1, 0.3f, east},
      {-1, 0.3f, west},
      {1, -0.3f, east},
      {-1, -0.3f, west},
      // Exactly on a limit: the flatter or steeper neighbour, not diagonal.
      {1, kMin, east},
      {-1, -kMin, west},
      {1, kMax, north},
      {-1, -kMax, south},
      {-1, kMin, west},
      {1, -kMax, south},
  };
  for (const Case &c : cases) {
    MFEDGEPT start{{0, 0}, 0, false, false, north, north};
    MFEDGEPT finish{{c.dx, c.dy}, 0, false, false, north, north};
    // One call fills both ends of the edge: the start gets the slope and the direction leaving it,
    // the finish gets the same direction as the one arriving.
    ComputeDirection(&start, &finish, kMin, kMax);
    EXPECT_EQ(start.Direction, c.direction) << c.dx << " " << c.dy;
    EXPECT_EQ(finish.PreviousDirection, c.direction);
    // A vertical edge has no quotient, so its slope is the largest float with the sign of dy; a
    // zero-length edge takes the positive one.
    if (c.dx == 0) {
      EXPECT_EQ(start.Slope, c.dy < 0 ? -FLT_MAX : FLT_MAX);
    } else {
      EXPECT_FLOAT_EQ(start.Slope, c.dy / c.dx);
    }
  }
}

TEST(FeatureOutlineTest, AnglesAreFractionsOfAFullTurn) {
  struct Case {
    float x, y, scale, expected;
  };
  const Case cases[] = {{1, 0, 1, 0.0f},     {0, 1, 1, 0.25f},   {-1, 0, 1, 0.5f},
                        {0, -1, 1, 0.75f},   {1, -1, 1, 0.875f}, {0, 1, 256, 64.0f},
                        {1, -1e-9f, 1, 0.0f}};
  for (const Case &c : cases) {
    FPOINT from{0, 0};
    FPOINT to{c.x, c.y};
    float angle = NormalizedAngleFrom(&from, &to, c.scale);
    EXPECT_NEAR(angle, c.expected, 1e-6) << c.x << " " << c.y;
    EXPECT_GE(angle, 0.0f);
    // The range excludes the scale itself. For (1, -1e-9) the angle is a hair below a full turn,
    // which rounds to 1.0 in a float, so it has to wrap to 0.
    EXPECT_LT(angle, c.scale);
  }
  EXPECT_FLOAT_EQ(DistanceBetween({1, 1}, {4, 5}), 5.0f);
  EXPECT_FLOAT_EQ(DistanceBetween({-2, 0}, {-2, 0}), 0.0f);
}

TEST(FeatureOutlineTest, EveryCornerOfARectangleIsMarked) {
  std::unique_ptr<ZORVLINE> rect(MakeRect(0, 0, 10, 20));
  list_rec *outline = ConvertOutline(rect.get());
  // Directions must be found before they are marked, since marking relies on the directions stored
  // in the points.
  FindDirectionChanges(outline, 0.414213562f, 2.414213562f);
  std::vector<DIRECTION> directions;
  std::vector<DIRECTION> previous;
  list_rec *cell = outline;
  do {
    directions.push_back(PointAt(cell)->Direction);
    previous.push_back(PointAt(cell)->PreviousDirection);
    cell = cell->next;
  } while (cell != outline);
  // The reversed ring runs clockwise from the top-left.
  EXPECT_EQ(directions, (std::vector<DIRECTION>{east, south, west, north}));
  // Each entry is the direction of the edge before it, and the first takes that of the last edge,
  // north, because the ring is closed.
  EXPECT_EQ(previous, (std::vector<DIRECTION>{north, east, south, west}));
  MarkDirectionChanges(outline);
  cell = outline;
  do {
    EXPECT_TRUE(PointAt(cell)->ExtremityMark);
    cell = cell->next;
  } while (cell != outline);
  EXPECT_EQ(NextExtremity(outline), outline->next);
  FreeMFOutline(outline);
}

TEST(FeatureOutlineTest, StraightRunsAreOneChangeAndHiddenEdgesEndARun) {
  // Bottom edge in three collinear pieces; then the same with its middle
  // piece hidden.
  const std::vector<std::pair<int, int>> points = {{0, 0},  {10, 0},  {20, 0},
                                                   {30, 0}, {30, 10}, {0, 10}};
  for (bool hide : {false, true}) {
    std::unique_ptr<ZORVLINE> line(hide ? MakeLine(points, {1}) : MakeLine(points));
    list_rec *outline = ConvertOutline(line.get());
    FindDirectionChanges(outline, 0.414213562f, 2.414213562f);
    MarkDirectionChanges(outline);
    std::vector<bool> marks;
    list_rec *cell = outline;
    do {
      marks.push_back(PointAt(cell)->ExtremityMark);
      cell = cell->next;
    } while (cell != outline);
    // Ring: (0,10) (30,10) (30,0) (20,0) (10,0) (0,0).
    if (hide) {
      // The hidden piece runs from (20,0) to (10,0): both its ends mark.
      EXPECT_EQ(marks, (std::vector<bool>{true, true, true, true, true, true}));
    } else {
      // At (20,0) and (10,0) the ring goes west both before and after, so neither is marked;
      // (30,0) turns from south to west and (0,0) from west to north.
      EXPECT_EQ(marks, (std::vector<bool>{true, true, true, false, false, true}));
    }
    FreeMFOutline(outline);
  }
}

TEST(FeatureOutlineTest, SlopeLimitsThatGiveOneDirectionStillEndTheMarking) {
  // With both limits hugely negative every edge of a flat ring is south;
  // the walk must stop once it is round.
  std::unique_ptr<ZORVLINE> line(MakeLine({{0, 0}, {10, 0}}));
  list_rec *outline = ConvertOutline(line.get());
  FindDirectionChanges(outline, -1e30f, -1e30f);
  EXPECT_EQ(PointAt(outline)->Direction, south);
  EXPECT_EQ(PointAt(outline->next)->Direction, south);
  MarkDirectionChanges(outline);
  // No point has differing directions before and after it, yet the starting point still gets a
  // mark.
  EXPECT_TRUE(PointAt(outline)->ExtremityMark);
  FreeMFOutline(outline);
}

TEST(FeatureOutlineTest, DegenerateOutlinesAreLeftAlone) {
  // The slope and direction are preset to values that would show any write by the two calls below.
  auto *point = new MFEDGEPT{{3, 4}, 0.5f, false, false, west, west};
  list_rec *outline = push(nullptr, point);
  // Pushing onto null gives a cell that ends the list; linking it to itself makes the one-point
  // ring the functions expect.
  outline->next = outline;
  FindDirectionChanges(outline, 0.4f, 2.4f);
  MarkDirectionChanges(outline);
  EXPECT_EQ(point->Direction, west);
  EXPECT_EQ(point->Slope, 0.5f);
  EXPECT_FALSE(point->ExtremityMark);
  // Normalising, unlike the direction steps, does apply to a single point.
  NormalizeOutline(outline, 0.0f);
  EXPECT_FLOAT_EQ(point->Point.x, 3.0f / 256);
  FreeMFOutline(outline);
  // Null outlines must be accepted; there is no result to compare, so returning at all is the
  // check.
  FindDirectionChanges(nullptr, 0.4f, 2.4f);
  MarkDirectionChanges(nullptr);
  CharNormalizeOutline(nullptr, DENORM());
}

TEST(FeatureOutlineTest, NormalisationMovesPointsIntoUnitSpaces) {
  std::unique_ptr<ZORVLINE> line(MakeLine({{256, 64}, {0, 0}, {128, 192}}));
  // Baseline space.
  list_rec *outline = ConvertOutline(line.get());
  NormalizeOutline(outline, 0.0f);
  // x is divided by 256, and y likewise before 0.25 is taken off: (128, 192) gives 0.5 and 0.75 -
  // 0.25 = 0.5.
  ExpectPoints(outline, {{0.5f, 0.5f}, {0.0f, -0.25f}, {1.0f, 0.0f}});
  FreeMFOutline(outline);
  // Normalising overwrites the points in place, so each variant starts from a fresh conversion of
  // the unchanged line.
  outline = ConvertOutline(line.get());
  NormalizeOutline(outline, 128.0f);
  // The origin comes off x before the division: (0 - 128) / 256 = -0.5. y is unaffected.
  ExpectPoints(outline, {{0.0f, 0.5f}, {-0.5f, -0.25f}, {0.5f, 0.0f}});
  FreeMFOutline(outline);
  // Character space through a level that doubles and shifts: (256, 64)
  // maps to (127, 127).
  DENORM denorm;
  denorm.SetupNormalization(nullptr, nullptr, nullptr, 256.0f, 64.0f, 2.0f, 2.0f, 127.0f, 127.0f);
  outline = ConvertOutline(line.get());
  CharNormalizeOutline(outline, denorm);
  // (128, 192) first maps to (-129, 383); taking off 127 and dividing by 256 then gives (-1, 1).
  ExpectPoints(outline, {{-1.0f, 1.0f}, {-2.0f, -0.5f}, {0.0f, 0.0f}});
  FreeMFOutline(outline);
}

TEST(FeatureOutlineTest, TheClassifierNormalisesByItsMethod) {
  Classify classify;
  std::unique_ptr<TBLOB> blob(MakeBlob({MakeRect(0, 64, 256, 320)}));
  for (int method : {0, 2}) {
    ScopedSetting<IntParam> norm(classify.classify_norm_method, method);
    list_rec *list = ConvertBlob(blob.get());
    list = push(list, nullptr); // a null element is skipped
    // No real scale is negative, so a value still at -1 afterwards shows that the call did not
    // write it.
    float x_scale = -1.0f;
    float y_scale = -1.0f;
    classify.NormalizeOutlines(list, &x_scale, &y_scale);
    // The null element was pushed on the front, so the real outline is in the second cell.
    list_rec *outline = static_cast<list_rec *>(list->next->node);
    if (method == 0) {
      EXPECT_EQ(x_scale, 1.0f / 256);
      EXPECT_EQ(y_scale, 1.0f / 256);
      // The rectangle spans y from 64 to 320, which becomes 0.25 - 0.25 = 0 and 1.25 - 0.25 = 1.
      ExpectPoints(outline, {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    } else {
      // Method 2 leaves both the scale and the points as they were.
      EXPECT_EQ(x_scale, -1.0f);
      ExpectPoints(outline, {{0, 320}, {256, 320}, {256, 64}, {0, 64}});
    }
    FreeOutlines(list);
  }
}

TEST(FeatureOutlineDeathTest, CharacterModeIsACallerError) {
  Classify classify;
  ScopedSetting<IntParam> norm(classify.classify_norm_method, 1);
  float x_scale;
  float y_scale;
  // The statement runs in a child process, so its abort does not end the test run, and the message
  // is matched against that child's stderr. An empty list is enough to trigger it.
  EXPECT_DEATH(classify.NormalizeOutlines(nullptr, &x_scale, &y_scale),
               "How did NormalizeOutlines get called in character mode");
}

} // namespace
} // namespace zorvangel
