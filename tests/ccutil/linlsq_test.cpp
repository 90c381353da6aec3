/*
 * Checks a running least-squares accumulator against results worked out by hand. Points go in with
 * add(), optionally weighted, and the fits are then asked for in steps: m() gives the slope, c()
 * the intercept for a given slope, and rms() the error of a given line. vector_fit() and
 * rms_orth() do the same for a direction, which also covers vertical lines. Empty, coincident and
 * vertical input must give fixed fallback values.
 */
#include "linlsq.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorvangel {
namespace {

TEST(LlsqTest, ExactLine) {
  LLSQ llsq;
  llsq.add(0, 1);
  llsq.add(1, 3);
  llsq.add(2, 5);
  EXPECT_DOUBLE_EQ(llsq.count(), 3.0);
  EXPECT_DOUBLE_EQ(llsq.m(), 2.0);
  // The mean point is (1, 3), so the intercept is 3 - 2 * 1 = 1.
  EXPECT_DOUBLE_EQ(llsq.c(2.0), 1.0);
  EXPECT_NEAR(llsq.rms(2.0, 1.0), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(llsq.pearson(), 1.0);
  FCOORD dir = llsq.vector_fit();
  EXPECT_NEAR(dir.x(), 1 / std::sqrt(5.0), 1e-6);
  EXPECT_NEAR(dir.y(), 2 / std::sqrt(5.0), 1e-6);
  FCOORD mean = llsq.mean_point();
  EXPECT_FLOAT_EQ(mean.x(), 1.0f);
  EXPECT_FLOAT_EQ(mean.y(), 3.0f);
  // The points lie on the line along the fitted direction.
  EXPECT_NEAR(llsq.rms_orth(dir), 0.0, 1e-6);
}

TEST(LlsqTest, ErrorsOfAnImperfectFit) {
  LLSQ llsq;
  llsq.add(0, 0);
  llsq.add(1, 2);
  llsq.add(2, 0);
  llsq.add(3, 2);
  // Slope 0.4 through the mean point (1.5, 1).
  EXPECT_NEAR(llsq.m(), 0.4, 1e-12);
  EXPECT_NEAR(llsq.c(0.4), 0.4, 1e-12);
  // Residuals -0.4, 1.2, -1.2, 0.4.
  EXPECT_NEAR(llsq.rms(0.4, 0.4), std::sqrt((0.16 + 1.44 + 1.44 + 0.16) / 4), 1e-12);
  // Horizontal line through the mean: rms distance is the y deviation.
  EXPECT_NEAR(llsq.rms_orth(FCOORD(1.0f, 0.0f)), 1.0, 1e-6);
  // Slope times the deviation of x over that of y: the variances are 1.25 and 1.
  EXPECT_NEAR(llsq.pearson(), 0.4 * std::sqrt(1.25) / 1.0, 1e-12);
}

TEST(LlsqTest, VerticalPointsGiveZeroSlopeAndVerticalDirection) {
  LLSQ llsq;
  llsq.add(4, 1);
  llsq.add(4, 7);
  llsq.add(4, 2);
  // x has no spread, so no slope exists and zero is returned. The direction fit still works, but
  // its sign is free, hence the fabs() below.
  EXPECT_EQ(llsq.m(), 0.0);
  EXPECT_EQ(llsq.pearson(), 0.0);
  FCOORD dir = llsq.vector_fit();
  EXPECT_NEAR(dir.x(), 0.0, 1e-6);
  EXPECT_NEAR(std::fabs(dir.y()), 1.0, 1e-6);
}

TEST(LlsqTest, CoincidentPointsFitAlongX) {
  LLSQ llsq;
  llsq.add(2, 3);
  llsq.add(2, 3);
  EXPECT_EQ(llsq.vector_fit(), FCOORD(1.0f, 0.0f));
  EXPECT_EQ(llsq.m(), 0.0);
  EXPECT_EQ(llsq.rms_orth(FCOORD(0.0f, 1.0f)), 0.0);
}

TEST(LlsqTest, EmptyAccumulatorFallbacks) {
  LLSQ llsq;
  EXPECT_EQ(llsq.m(), 0.0);
  EXPECT_EQ(llsq.c(3.0), 0.0);
  EXPECT_EQ(llsq.rms(1.0, 1.0), 0.0);
  EXPECT_EQ(llsq.pearson(), 0.0);
  EXPECT_EQ(llsq.mean_point(), FCOORD(0.0f, 0.0f));
  EXPECT_EQ(llsq.rms_orth(FCOORD(1.0f, 0.0f)), 0.0);
  EXPECT_EQ(llsq.vector_fit(), FCOORD(1.0f, 0.0f));
}

TEST(LlsqTest, WeightsMergeAndRemove) {
  LLSQ weighted;
  weighted.add(1, 1, 2.0);
  weighted.add(3, 5, 1.0);
  LLSQ repeated;
  repeated.add(1, 1);
  repeated.add(1, 1);
  repeated.add(3, 5);
  EXPECT_DOUBLE_EQ(weighted.count(), 3.0);
  EXPECT_DOUBLE_EQ(weighted.m(), repeated.m());
  EXPECT_DOUBLE_EQ(weighted.c(weighted.m()), repeated.c(repeated.m()));

  LLSQ merged;
  merged.add(weighted);
  merged.add(repeated);
  EXPECT_DOUBLE_EQ(merged.count(), 6.0);
  EXPECT_DOUBLE_EQ(merged.m(), repeated.m());

  repeated.add(10, -40);
  // The outlier's sums must cancel completely, or the slope would stay pulled towards it.
  repeated.remove(10, -40);
  EXPECT_DOUBLE_EQ(repeated.count(), 3.0);
  EXPECT_DOUBLE_EQ(repeated.m(), weighted.m());

  repeated.clear();
  EXPECT_EQ(repeated.count(), 0.0);
  EXPECT_EQ(repeated.m(), 0.0);
}

TEST(LlsqDeathTest, RemoveFromEmptyAborts) {
  LLSQ llsq;
  EXPECT_DEATH(llsq.remove(1, 2), "LLSQ::remove:Error:Can't delete from an empty LLSQ");
}

} // namespace
} // namespace zorvangel
