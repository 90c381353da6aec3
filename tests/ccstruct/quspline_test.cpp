// Baseline splines: segment lookup, evaluation, jumps, shifts, overlap,
// straight ends, fitting and debug drawing.
#include "quspline.h"

#include <gtest/gtest.h>

#include <allheaders.h>

#include <vector>

namespace zorvangel {
namespace {

// Segments with constant values, one per segment.
QSPLINE StepSpline(std::vector<int32_t> xstarts, const std::vector<double> &levels) {
  // The coefficients are one flat array of a, b, c triples. With a and b zero, a segment has the
  // value c throughout. xstarts needs one entry more than levels, because the last entry closes
  // the final segment.
  std::vector<double> coeffs;
  for (double level : levels) {
    coeffs.insert(coeffs.end(), {0.0, 0.0, level});
  }
  return QSPLINE(static_cast<int32_t>(levels.size()), xstarts.data(), coeffs.data());
}

TEST(QsplineTest, SplineIndexFindsSegmentAndExtendsEnds) {
  QSPLINE spline = StepSpline({0, 100, 200}, {1.0, 2.0});
  struct Case {
    double x;
    int expected;
  };
  // A boundary belongs to the segment that starts there, so 100 gives 1 and 99.9 gives 0.
  // Positions beyond either end use the nearest segment, and the closing boundary 200 gives 1, not
  // a segment past the end.
  const Case cases[] = {{100, 1}, {-50, 0}, {500, 1}, {99.9, 0}, {0, 0}, {200, 1}};
  for (const Case &c : cases) {
    EXPECT_EQ(spline.spline_index(c.x), c.expected) << c.x;
  }
  EXPECT_EQ(spline.y(-1000), 1.0);
  EXPECT_EQ(spline.y(150), 2.0);
  EXPECT_EQ(spline.y(1000), 2.0);
}

TEST(QsplineTest, CoefficientsAreRoundedAndEvaluatedAsStored) {
  int32_t xstarts[] = {0, 10};
  double coeffs[] = {0.5, 0.1, 1.0 / 3.0};
  QSPLINE spline(1, xstarts, coeffs);
  const QUADRATIC &q = spline.quadratics()[0];
  EXPECT_EQ(q.a, 0.5);
  // The linear and constant terms are stored as floats, so the expected values are rounded to
  // float as well; comparing with the double 0.1 would fail.
  EXPECT_EQ(q.b, 0.1f);
  EXPECT_EQ(q.c, static_cast<float>(1.0 / 3.0));
  float x = 2.5f;
  // This repeats the evaluation step by step: (a * x + b) * x + c in double, from the stored
  // floats, then rounded to float. The comparison is exact, so another order or an unrounded 1/3
  // could differ in the last digits.
  double expected = static_cast<float>((0.5 * x + static_cast<double>(0.1f)) * x +
                                       static_cast<double>(static_cast<float>(1.0 / 3.0)));
  EXPECT_EQ(spline.y(2.5), expected);
}

TEST(QsplineTest, StepSumsForwardJumpsOnly) {
  QSPLINE spline = StepSpline({0, 100, 200, 300}, {1.0, 4.0, 2.0});
  // Positions within one segment have no jump between them, and going backwards gives 0 as well,
  // whatever lies between.
  EXPECT_EQ(spline.step(10, 90), 0.0);
  EXPECT_EQ(spline.step(150, 50), 0.0);
  EXPECT_EQ(spline.step(50, 150), 3.0);
  // Jumps add up with their signs: from 1 to 4 is +3 and from 4 to 2 is -2, so crossing both
  // boundaries gives 1.
  EXPECT_EQ(spline.step(50, 250), 1.0);
  EXPECT_EQ(spline.step(150, 250), -2.0);
}

TEST(QsplineTest, MoveShiftsTheFunction) {
  int32_t xstarts[] = {0, 100};
  double coeffs[] = {1.0, 0.0, 0.0};
  QSPLINE spline(1, xstarts, coeffs);
  spline.move(ICOORD(10, 5));
  EXPECT_EQ(spline.xcoords(), (std::vector<int32_t>{10, 110}));
  const QUADRATIC &q = spline.quadratics()[0];
  EXPECT_EQ(q.a, 1.0);
  // Moving y = x^2 by (10, 5) gives (x - 10)^2 + 5 = x^2 - 20x + 105, so b and c change while a
  // stays the same.
  EXPECT_EQ(q.b, -20.0f);
  EXPECT_EQ(q.c, 105.0f);
  EXPECT_EQ(spline.y(10), 5.0);
  EXPECT_EQ(spline.y(20), 105.0);
}

TEST(QsplineTest, OverlapNeedsThreeSegmentsAndReach) {
  QSPLINE mine = StepSpline({0, 100, 200, 300}, {0, 0, 0});
  QSPLINE two = StepSpline({0, 50, 400}, {0, 0});
  EXPECT_FALSE(mine.overlap(&two, 0.0));
  // Even a huge fraction does not help a spline of two segments; the segment count decides before
  // the reach is looked at.
  EXPECT_FALSE(mine.overlap(&two, 100.0));
  // Inner width 100; fraction 0.1 allows 10 either way.
  QSPLINE near = StepSpline({-100, 110, 150, 190, 500}, {0, 0, 0, 0});
  // The first and last segments are left out, so mine spans 100 to 200 and near spans 110 to 190.
  // Both ends fall short by exactly 10, which fraction 0.1 allows and 0.05, worth 5, does not.
  EXPECT_TRUE(mine.overlap(&near, 0.1));
  EXPECT_FALSE(mine.overlap(&near, 0.05));
  // The left end matches, but 189 is 11 short of 200, one more than the fraction allows, so a
  // single short end is enough to fail.
  QSPLINE short_right = StepSpline({0, 100, 150, 189, 300}, {0, 0, 0, 0});
  EXPECT_FALSE(mine.overlap(&short_right, 0.1));
}

TEST(QsplineTest, ExtrapolateAddsStraightEnds) {
  int32_t xstarts[] = {0, 100, 200};
  double coeffs[] = {0.0, 1.0, 10.0, 0.0, 0.0, 110.0};
  QSPLINE spline(2, xstarts, coeffs);
  QSPLINE unchanged = spline;
  // The range lies within the spline already, so no segments are added.
  unchanged.extrapolate(0.5, 0, 200);
  EXPECT_EQ(unchanged.segments(), 2);
  EXPECT_EQ(unchanged.xcoords(), (std::vector<int32_t>{0, 100, 200}));

  spline.extrapolate(0.5, -10, 250);
  EXPECT_EQ(spline.segments(), 4);
  // The right end is stored as 251, one past the requested 250, so that 250 itself falls inside
  // the new segment.
  EXPECT_EQ(spline.xcoords(), (std::vector<int32_t>{-10, 0, 100, 200, 251}));
  // The ends meet the old spline at its old ends.
  EXPECT_EQ(spline.y(0), 10.0);
  // The left line leaves (0, 10) with slope 0.5 and reaches 5 at x -10. The right one leaves (200,
  // 110), so its constant is 110 - 0.5 * 200 = 10 and it reaches 135 at x 250.
  EXPECT_EQ(spline.y(-10), 5.0);
  EXPECT_EQ(spline.y(250), 135.0);
  EXPECT_EQ(spline.quadratics()[0].b, 0.5f);
  EXPECT_EQ(spline.quadratics()[3].c, 10.0f);

  QSPLINE empty;
  // A spline without segments has no ends to extend, so it stays empty.
  empty.extrapolate(1.0, -10, 10);
  EXPECT_EQ(empty.segments(), 0);
}

TEST(QsplineTest, CopiesAreDeep) {
  QSPLINE original = StepSpline({0, 100}, {7.0});
  QSPLINE copy(original);
  // One side is changed after each kind of copy: the copy after construction, the original after
  // assignment. Shared storage would show up in the other side's values.
  copy.move(ICOORD(0, 3));
  EXPECT_EQ(original.y(50), 7.0);
  EXPECT_EQ(copy.y(50), 10.0);
  QSPLINE assigned;
  assigned = original;
  original.move(ICOORD(5, 0));
  EXPECT_EQ(assigned.xcoords()[0], 0);
}

TEST(QsplineTest, FitRecoversLineAcrossSegments) {
  int xstarts[] = {0, 10, 20, 30};
  std::vector<int> xs, ys;
  for (int x = 1; x < 30; x += 3) {
    xs.push_back(x);
    ys.push_back(2 * x + 1);
  }
  // The last argument is the degree. A curve is allowed here, but the points all lie on y = 2x +
  // 1, so the quadratic term has to come out as zero in every segment.
  QSPLINE spline(xstarts, 3, xs.data(), ys.data(), static_cast<int>(xs.size()), 2);
  for (int k = 0; k < 3; ++k) {
    const QUADRATIC &q = spline.quadratics()[k];
    EXPECT_EQ(q.a, 0.0) << k;
    EXPECT_NEAR(q.b, 2.0f, 1e-4) << k;
    EXPECT_NEAR(q.c, 1.0f, 1e-3) << k;
  }
  EXPECT_NEAR(spline.y(15), 31.0, 1e-3);
}

TEST(QsplineTest, FitUsesInterpolatedBoundaryPoints) {
  // Segment 1 holds only the point (15, 15); the interpolated points at its
  // boundaries, (10, 10) and (20, 20), make it a line of slope 1.
  int xstarts[] = {0, 10, 20, 30};
  int xs[] = {5, 15, 25};
  int ys[] = {5, 15, 25};
  QSPLINE spline(xstarts, 3, xs, ys, 3, 1);
  // A single point cannot determine a slope, so a slope near 1 shows that the boundary points took
  // part. (10, 10) lies halfway between the data points (5, 5) and (15, 15).
  const QUADRATIC &middle = spline.quadratics()[1];
  EXPECT_NEAR(middle.b, 1.0f, 1e-5);
  EXPECT_NEAR(middle.c, 0.0f, 1e-4);
}

TEST(QsplineTest, FitLeavesSegmentsWithoutDataAtZero) {
  int xstarts[] = {0, 100, 200, 300};
  int xs[] = {110, 150, 190};
  int ys[] = {7, 7, 7};
  QSPLINE spline(xstarts, 3, xs, ys, 3, 2);
  // The outer segments contain no points and have none beyond them to interpolate from. They do
  // not take over the level 7 of the middle segment, so the spline evaluates to 0 there.
  for (int k : {0, 2}) {
    const QUADRATIC &q = spline.quadratics()[k];
    EXPECT_EQ(q.a, 0.0);
    EXPECT_EQ(q.b, 0.0f);
    EXPECT_EQ(q.c, 0.0f);
  }
  EXPECT_NEAR(spline.quadratics()[1].c, 7.0f, 1e-5);
}

TEST(QsplineTest, PlotDrawsByDepth) {
  QSPLINE spline = StepSpline({0, 40}, {20.0});
  spline.plot(Image()); // No image: nothing to do.

  Image binary = pixCreate(50, 50, 1);
  spline.plot(binary);
  l_int32 count = 0;
  pixCountPixels(binary, &count, nullptr);
  EXPECT_GT(count, 0);
  l_uint32 value = 0;
  // y = 20 lies at image row 50 - 20 = 30.
  pixGetPixel(binary, 20, 30, &value);
  EXPECT_EQ(value, 1u);
  binary.destroy();

  Image grey = pixCreate(50, 50, 8);
  // A light background makes the line visible, since it is drawn as 0 at this depth. The second
  // pixel, well away from the line, must keep its 200.
  pixSetAllArbitrary(grey, 200);
  spline.plot(grey);
  pixGetPixel(grey, 20, 30, &value);
  EXPECT_EQ(value, 0u);
  pixGetPixel(grey, 20, 5, &value);
  EXPECT_EQ(value, 200u);
  grey.destroy();

  // A new image starts with all channels at zero, so the red value of 255 can only come from the
  // plotted line.
  Image colour = pixCreate(50, 50, 32);
  spline.plot(colour);
  l_int32 r = 0, g = 0, b = 0;
  pixGetRGBPixel(colour, 20, 30, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  colour.destroy();
}

} // namespace
} // namespace zorvangel
