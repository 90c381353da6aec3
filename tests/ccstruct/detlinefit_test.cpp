/*
 * Checks a line fitter that takes points one by one and then finds a line robust to stray points.
 * A free fit picks two of the added points as line ends and scores the pair by the upper quartile
 * of the squared distances, while a constrained fit is given the direction and finds only the
 * offset. Some tests skip the search and call ComputeDistances with a chosen line first, because
 * the error and misfit queries work on the distances it leaves behind.
 */
#include "detlinefit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zorvangel {
namespace {

TEST(DetLineFitTest, StraightLineFitsExactly) {
  DetLineFit fit;
  fit.Add(ICOORD(0, 0));
  fit.Add(ICOORD(10, 0));
  fit.Add(ICOORD(20, 0));
  ICOORD pt1;
  ICOORD pt2;
  EXPECT_EQ(fit.Fit(&pt1, &pt2), 0.0);
  EXPECT_EQ(pt1, ICOORD(0, 0));
  EXPECT_EQ(pt2, ICOORD(20, 0));
}

TEST(DetLineFitTest, OneOrTwoPoints) {
  // The ends start as (9, 9) so that the zeros below prove that Fit writes both outputs even when
  // it has no points.
  ICOORD pt1(9, 9);
  ICOORD pt2(9, 9);
  DetLineFit none;
  EXPECT_EQ(none.Fit(&pt1, &pt2), 0.0);
  EXPECT_EQ(pt1, ICOORD(0, 0));
  EXPECT_EQ(pt2, ICOORD(0, 0));
  DetLineFit one;
  one.Add(ICOORD(0, 0));
  EXPECT_EQ(one.Fit(&pt1, &pt2), 0.0);
  EXPECT_EQ(pt1, ICOORD(0, 0));
  EXPECT_EQ(pt2, ICOORD(0, 0));
  DetLineFit two;
  two.Add(ICOORD(0, 0));
  two.Add(ICOORD(5, 5));
  EXPECT_EQ(two.Fit(&pt1, &pt2), 0.0);
  EXPECT_EQ(pt1, ICOORD(0, 0));
  EXPECT_EQ(pt2, ICOORD(5, 5));
}

TEST(DetLineFitTest, OneWildPointDoesNotMoveTheLine) {
  DetLineFit fit;
  for (int x = 0; x < 20; ++x) {
    // Against y = 0 the squared distances are nineteen zeros and one 2500, so the upper quartile
    // is still 0 and the stray point costs nothing.
    fit.Add(ICOORD(x, x == 10 ? 50 : 0));
  }
  ICOORD pt1;
  ICOORD pt2;
  EXPECT_EQ(fit.Fit(&pt1, &pt2), 0.0);
  EXPECT_EQ(pt1, ICOORD(0, 0));
  EXPECT_EQ(pt2, ICOORD(19, 0));
  EXPECT_TRUE(fit.SufficientPointsForIndependentFit());
}

TEST(DetLineFitTest, SkippingChoosesLaterStartCandidates) {
  // The first point is wild. Skipped, it is no end candidate, but it still
  // counts for the error: with four points the upper quartile is its
  // distance from the line y = x, sqrt(450).
  DetLineFit fit;
  fit.Add(ICOORD(0, 30));
  fit.Add(ICOORD(1, 1));
  fit.Add(ICOORD(2, 2));
  fit.Add(ICOORD(3, 3));
  ICOORD pt1;
  ICOORD pt2;
  EXPECT_DOUBLE_EQ(fit.Fit(1, 0, &pt1, &pt2), std::sqrt(450.0));
  EXPECT_EQ(pt1, ICOORD(1, 1));
  EXPECT_EQ(pt2, ICOORD(3, 3));
  fit.Fit(0, 0, &pt1, &pt2);
  EXPECT_NE(pt1, ICOORD(1, 1));
  // All candidate pairs equal: -1.
  DetLineFit same;
  for (int i = 0; i < 3; ++i) {
    same.Add(ICOORD(4, 4));
  }
  EXPECT_EQ(same.Fit(&pt1, &pt2), -1.0);
}

TEST(DetLineFitTest, GradientAndIntercept) {
  DetLineFit fit;
  fit.Add(ICOORD(0, 1));
  fit.Add(ICOORD(10, 21));
  fit.Add(ICOORD(20, 41));
  float m = 0.0f;
  float c = 0.0f;
  EXPECT_EQ(fit.Fit(&m, &c), 0.0);
  EXPECT_FLOAT_EQ(m, 2.0f);
  EXPECT_FLOAT_EQ(c, 1.0f);
  DetLineFit vertical;
  vertical.Add(ICOORD(5, 0));
  vertical.Add(ICOORD(5, 10));
  vertical.Add(ICOORD(5, 20));
  // A vertical line has no gradient, and m and c both come back as 0. That is also the answer for
  // y = 0, so a caller cannot tell the two apart from m and c alone.
  vertical.Fit(&m, &c);
  EXPECT_EQ(m, 0.0f);
  EXPECT_EQ(c, 0.0f);
}

TEST(DetLineFitTest, HalfWidthOverlapDropsAPoint) {
  DetLineFit fit;
  fit.Add(ICOORD(0, 0));
  // Along the line this point is 1 from its neighbour at the origin, which is less than its half
  // width of 3, so the two overlap and only the nearer one to the line keeps its distance. In
  // thin, without the width, all three distances stay and this point counts as a misfit.
  fit.Add(ICOORD(1, 2), 3); // one unit along the line, further off it
  fit.Add(ICOORD(10, 0));
  fit.ComputeDistances(ICOORD(0, 0), ICOORD(10, 0));
  // Only two distances remain: the quartile is the second, 0.
  EXPECT_EQ(fit.ComputeUpperQuartileError(), 0.0);
  EXPECT_EQ(fit.NumberOfMisfittedPoints(0.0), 0);
  DetLineFit thin;
  thin.Add(ICOORD(0, 0));
  thin.Add(ICOORD(1, 2));
  thin.Add(ICOORD(10, 0));
  thin.ComputeDistances(ICOORD(0, 0), ICOORD(10, 0));
  EXPECT_EQ(thin.NumberOfMisfittedPoints(0.0), 1);
}

TEST(DetLineFitTest, MisfitCountNeedsSixteenDistances) {
  // Half the points 3 units off: quartile error 9 > 4.
  DetLineFit fifteen;
  DetLineFit sixteen;
  for (int x = 0; x < 16; ++x) {
    ICOORD pt(x, x % 2 == 1 ? 3 : 0);
    if (x < 15) {
      fifteen.Add(pt);
    }
    sixteen.Add(pt);
  }
  fifteen.ComputeDistances(ICOORD(0, 0), ICOORD(14, 0));
  // Seven of the fifteen squared distances are 9, so the upper quartile is 9 and is returned as it
  // is. The sixteenth point changes the meaning of the result: it becomes the number of misfitted
  // points, here the eight with odd x.
  EXPECT_DOUBLE_EQ(fifteen.EvaluateLineFit(), 9.0);
  EXPECT_FALSE(fifteen.SufficientPointsForIndependentFit());
  sixteen.ComputeDistances(ICOORD(0, 0), ICOORD(14, 0));
  EXPECT_EQ(sixteen.EvaluateLineFit(), 8.0);
  EXPECT_TRUE(sixteen.SufficientPointsForIndependentFit());
}

TEST(DetLineFitTest, ConstrainedFitTakesTheMedianOffset) {
  DetLineFit fit;
  fit.Add(ICOORD(0, 3));
  fit.Add(ICOORD(1, 5));
  fit.Add(ICOORD(2, 4));
  fit.Add(ICOORD(3, 100));
  float c = 0.0f;
  fit.ConstrainedFit(0.0, &c);
  // With gradient 0 the offsets are the y values, sorted 3, 4, 5, 100. For an even count the upper
  // of the two middle values is taken, so the result is 5 and the size of the 100 has no
  // influence.
  EXPECT_EQ(c, 5.0f);
  DetLineFit empty;
  c = 7.0f;
  EXPECT_EQ(empty.ConstrainedFit(1.0, &c), 0.0);
  EXPECT_EQ(c, 0.0f);
}

TEST(DetLineFitTest, ConstrainedFitWithLimitsAndDebug) {
  DetLineFit fit;
  for (int y = 0; y < 10; ++y) {
    // Rows 0, 3, 6 and 9 lie at x = 21, the other six at x = 20. The median is therefore 20, and
    // the squared distances are six zeros and four ones, which puts the upper quartile at 1.
    fit.Add(ICOORD(y % 3 == 0 ? 21 : 20, y));
  }
  fit.Add(ICOORD(90, 5)); // outside the limits
  ICOORD line_pt;
  testing::internal::CaptureStderr();
  double error = fit.ConstrainedFit(FCOORD(0.0f, 1.0f), -30.0, -10.0, true, &line_pt);
  std::string text = testing::internal::GetCapturedStderr();
  // Along +y the cross product is -x: the vertical line x = 20.
  EXPECT_EQ(line_pt.x(), 20);
  EXPECT_EQ(error, 1.0);
  EXPECT_EQ(text.rfind("Constrained fit to dir 0, 1 = 20, ", 0), 0u) << text;
  EXPECT_NE(text.find(" :10 distances:\n"), std::string::npos);
  EXPECT_NE(text.find("Result = 5\n"), std::string::npos);
  ICOORD none;
  // No offset lies between 0 and 1, so there is nothing to fit: the error is 0 and the point is
  // the origin. An error of 0 alone does not prove that a line was found.
  EXPECT_EQ(fit.ConstrainedFit(FCOORD(0.0f, 1.0f), 0.0, 1.0, false, &none), 0.0);
  EXPECT_EQ(none, ICOORD(0, 0));
}

} // namespace
} // namespace zorvangel
