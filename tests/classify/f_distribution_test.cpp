// The F distribution's upper tail and its inverse, and the clusterer's table
// of 1 % points made with them.
#include "f_distribution.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorvangel {
namespace {

TEST(FDistributionTest, TheUpperTailHasItsClosedForms) {
  // With 2 numerator degrees of freedom the tail is (1 + 2x / d2)^(-d2 / 2);
  // with 1 and 1 it is 1 - (2 / pi) atan(sqrt(x)).
  const double xs[] = {0.1, 1.0, 3.5, 40.0};
  for (double x : xs) {
    for (int d2 : {1, 4, 17, 100}) {
      EXPECT_NEAR(FUpperTail(x, 2, d2), std::pow(1.0 + 2.0 * x / d2, -d2 / 2.0), 1e-12);
    }
    EXPECT_NEAR(FUpperTail(x, 1, 1), 1.0 - 2.0 / std::acos(-1.0) * std::atan(std::sqrt(x)), 1e-12);
  }
  EXPECT_EQ(FUpperTail(0.0, 3, 5), 1.0);
  EXPECT_EQ(FUpperTail(-1.0, 3, 5), 1.0);
}

TEST(FDistributionTest, TheInverseReturnsToTheProbability) {
  for (int d1 : {1, 3, 10}) {
    for (int d2 : {1, 5, 60}) {
      for (double alpha : {0.5, 0.05, 0.01}) {
        EXPECT_NEAR(FUpperTail(FUpperPoint(alpha, d1, d2), d1, d2), alpha, 1e-10);
      }
    }
  }
}

// The published rows 2, 3 and 100 agree with the computation to their last
// decimal (they were rounded differently now and then); rows 4 to 99 are
// the computation itself, rounded to three decimals.
TEST(FDistributionTest, TheTableHoldsTheOnePercentPoints) {
  for (int row = 1; row <= kFTableRows; ++row) {
    for (int column = 1; column <= kFTableColumns; ++column) {
      double computed = FUpperPoint(0.01, column, row);
      double stored = FTable[row - 1][column - 1];
      if (row == 1) {
        EXPECT_NEAR(stored, computed, 0.05) << row << " " << column;
      } else if (row <= 3 || row == kFTableRows) {
        EXPECT_NEAR(stored, computed, 0.0011) << row << " " << column;
      } else {
        EXPECT_EQ(stored, std::round(computed * 1000.0) / 1000.0) << row << " " << column;
      }
    }
  }
  EXPECT_EQ(FTable[0][0], 4052.19);
  EXPECT_EQ(FTable[2][1], 30.816);
  EXPECT_EQ(FTable[99][9], 2.503);
}

} // namespace
} // namespace zorvangel
