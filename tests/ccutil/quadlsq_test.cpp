#include "quadlsq.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvangel {
namespace {

TEST(QlsqTest, FitOfALineIsTheLine) {
  QLSQ qlsq;
  qlsq.add(0, 1);
  qlsq.add(1, 3);
  qlsq.add(2, 5);
  for (int degree : {1, 2}) {
    qlsq.fit(degree);
    EXPECT_EQ(qlsq.get_a(), 0.0) << degree;
    EXPECT_DOUBLE_EQ(qlsq.get_b(), 2.0) << degree;
    EXPECT_DOUBLE_EQ(qlsq.get_c(), 1.0) << degree;
  }
}

TEST(QlsqTest, QuadraticPointsGiveTheStraightLineFit) {
  // y = x^2 for x = 0..4: the quadratic term comes out 0, and (b, c) is the
  // least-squares line of the points.
  QLSQ qlsq;
  for (int x = 0; x <= 4; ++x) {
    qlsq.add(x, x * x);
  }
  qlsq.fit(2);
  EXPECT_EQ(qlsq.get_a(), 0.0);
  EXPECT_DOUBLE_EQ(qlsq.get_b(), 4.0);
  EXPECT_DOUBLE_EQ(qlsq.get_c(), -2.0);
}

TEST(QlsqTest, LowDegreesAndCrowdedPointsGiveConstants) {
  QLSQ qlsq;
  qlsq.add(0, 1);
  qlsq.add(1, 3);
  qlsq.add(2, 8);
  qlsq.fit(0);
  EXPECT_EQ(qlsq.get_a(), 0.0);
  EXPECT_EQ(qlsq.get_b(), 0.0);
  EXPECT_DOUBLE_EQ(qlsq.get_c(), 4.0);
  qlsq.fit(-1);
  EXPECT_EQ(qlsq.get_c(), 0.0);

  // All x within a tiny spread: the mean of y.
  QLSQ crowded;
  crowded.add(5.0, 1.0);
  crowded.add(5.01, 2.0);
  crowded.add(5.0, 6.0);
  crowded.fit(2);
  EXPECT_EQ(crowded.get_b(), 0.0);
  EXPECT_DOUBLE_EQ(crowded.get_c(), 3.0);

  // One point.
  QLSQ single;
  single.add(2, 7);
  single.fit(2);
  EXPECT_EQ(single.get_b(), 0.0);
  EXPECT_DOUBLE_EQ(single.get_c(), 7.0);

  QLSQ empty;
  empty.fit(2);
  EXPECT_EQ(empty.get_c(), 0.0);
}

TEST(QlsqTest, RemoveUndoesAddAndRefusesWhenEmpty) {
  QLSQ qlsq;
  qlsq.add(0, 1);
  qlsq.add(1, 3);
  qlsq.add(2, 5);
  qlsq.add(7, -100);
  qlsq.remove(7, -100);
  qlsq.fit(1);
  EXPECT_DOUBLE_EQ(qlsq.get_b(), 2.0);
  EXPECT_DOUBLE_EQ(qlsq.get_c(), 1.0);

  QLSQ empty;
  testing::internal::CaptureStderr();
  empty.remove(1, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Can't remove an element from an empty QLSQ accumulator!\n");
  // Nothing changed: an added point is still the whole content.
  empty.add(3, 4);
  empty.fit(0);
  EXPECT_DOUBLE_EQ(empty.get_c(), 4.0);

  qlsq.clear();
  qlsq.fit(1);
  EXPECT_EQ(qlsq.get_c(), 0.0);
}

} // namespace
} // namespace zorvangel
