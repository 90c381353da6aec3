/*
 * Checks a dynamic programming search that picks a chain of points from an array, with the steps
 * between them held to a given range and kept as even as the local costs allow. Solve returns the
 * end of the cheapest chain, and best_prev leads from there back to the start. The results live in
 * the points themselves, so each search here gets a new array.
 */
#include "dppoint.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorvangel {
namespace {

TEST(DPPointTest, ImpossibleSearchesGiveNull) {
  std::vector<DPPoint> points(1);
  // Three ways to have no path: too few points for the smallest step, no points at all, and a
  // minimum step above the maximum.
  EXPECT_EQ(DPPoint::Solve(2, 3, false, &DPPoint::CostWithVariance, 1, points.data()), nullptr);
  EXPECT_EQ(DPPoint::Solve(1, 3, false, &DPPoint::CostWithVariance, 0, points.data()), nullptr);
  std::vector<DPPoint> more(5);
  EXPECT_EQ(DPPoint::Solve(3, 2, false, &DPPoint::CostWithVariance, 5, more.data()), nullptr);
}

TEST(DPPointTest, FreeStartsGiveZeroCostsAndTheLastEnd) {
  std::vector<DPPoint> points(7);
  DPPoint *end = DPPoint::Solve(2, 3, false, &DPPoint::CostWithVariance, 7, points.data());
  ASSERT_NE(end, nullptr);
  // Every cost is 0, so the candidate ends tie and the last point wins.
  EXPECT_EQ(end, &points[6]);
  for (const DPPoint &point : points) {
    EXPECT_EQ(point.total_cost(), 0);
  }
}

TEST(DPPointTest, VarianceCost) {
  // A path of steps 3, 3 at points 0, 3, 6, then a step of 3 or of 5.
  std::vector<DPPoint> points(12);
  // The calls must run from the start onwards, since each builds on the totals stored in its
  // predecessor. A null predecessor starts a path, and total_steps counts that start too, hence 3
  // at point 6 after two steps.
  points[0].CostWithVariance(nullptr);
  points[3].CostWithVariance(&points[0]);
  points[6].CostWithVariance(&points[3]);
  EXPECT_EQ(points[6].total_steps(), 3);
  EXPECT_EQ(points[9].CostWithVariance(&points[6]), 0);
  // Steps 3, 3 and 5 have the sum 11 and the square sum 43, a variance of about 0.89; the integer
  // arithmetic gives 1.
  EXPECT_EQ(points[11].CostWithVariance(&points[6]), 1);
  EXPECT_EQ(points[11].best_prev(), &points[6]);
  EXPECT_EQ(points[11].total_cost(), 1);
}

TEST(DPPointTest, LocalCostsSteerThePath) {
  // Points every 3 are free; the others are expensive, so the path keeps a
  // regular pitch of 3 and ends on a free point.
  const int size = 13;
  std::vector<DPPoint> points(size);
  for (int i = 0; i < size; ++i) {
    // With steps of 2 to 4, only a step of 3 leads from one free point to another.
    points[i].AddLocalCost(i % 3 == 0 ? 0 : 100);
  }
  DPPoint *end = DPPoint::Solve(2, 4, false, &DPPoint::CostWithVariance, size, points.data());
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end, &points[12]);
  EXPECT_EQ(end->total_cost(), 0);
  std::vector<int> path;
  for (const DPPoint *p = end; p != nullptr; p = p->best_prev()) {
    path.push_back(static_cast<int>(p - points.data()));
  }
  EXPECT_EQ(path, (std::vector<int>{12, 9, 6, 3, 0}));
}

TEST(DPPointTest, MinimumStepBelowOneIsRaised) {
  std::vector<DPPoint> points(6);
  testing::internal::CaptureStderr();
  DPPoint *end = DPPoint::Solve(-2, 2, true, &DPPoint::CostWithVariance, 6, points.data());
  std::string text = testing::internal::GetCapturedStderr();
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end, &points[5]);
  EXPECT_EQ(text.rfind("min = 1, max=2\n", 0), 0u);
  EXPECT_NE(text.find("At point 5, local cost=0, total_cost=0, steps=6\n"), std::string::npos);
  std::vector<DPPoint> tiny(3);
  // The minimum is raised to 1 here too, which puts it above the maximum of 0, so no search is
  // possible.
  EXPECT_EQ(DPPoint::Solve(-3, 0, false, &DPPoint::CostWithVariance, 3, tiny.data()), nullptr);
}

} // namespace
} // namespace zorvangel
