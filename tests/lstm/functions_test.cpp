/*
 * Checks Tanh and Logistic, which look up tables sampled in steps of 1/256, interpolate linearly
 * between entries and clip to the limit values once the argument leaves the table. Negative
 * arguments must obey the symmetry of both functions exactly.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "functions.h"

namespace zorvangel {
namespace {

TEST(FunctionsTest, TablesHoldTheNearestFloats) {
  EXPECT_EQ(TanhTable[0], 0.0f);
  EXPECT_EQ(LogisticTable[0], 0.5f);
  for (int i = 0; i < kTableEntries; i += 37) {
    EXPECT_EQ(TanhTable[i], static_cast<float>(std::tanh(i / 256.0))) << i;
    EXPECT_EQ(LogisticTable[i], static_cast<float>(1.0 / (1.0 + std::exp(-i / 256.0)))) << i;
  }
  // Entry 2307 stands for 2307/256, about 9.01, where tanh first rounds to 1 in float.
  EXPECT_LT(TanhTable[2306], 1.0f);
  EXPECT_EQ(TanhTable[2307], 1.0f);
  EXPECT_EQ(LogisticTable[4025], 1.0f - std::ldexp(1.0f, -23));
}

TEST(FunctionsTest, ExactTableArguments) {
  EXPECT_EQ(Tanh(0.0f), 0.0f);
  EXPECT_EQ(Logistic(0.0f), 0.5f);
  EXPECT_EQ(Tanh(1.0f), TanhTable[256]);
  EXPECT_NEAR(Tanh(1.0f), 0.76159418f, 1e-7);
  EXPECT_EQ(Logistic(0.5f), LogisticTable[128]);
  EXPECT_NEAR(Logistic(0.5f), 0.62245935f, 1e-7);
}

TEST(FunctionsTest, InterpolatesBetweenEntries) {
  // 0.001 becomes 0.256 of a step, between entries 0 and 1.
  float s = 0.001f * 256.0f;
  float want = (s - 0) * (TanhTable[1] - TanhTable[0]) + TanhTable[0];
  EXPECT_EQ(Tanh(0.001f), want);
  EXPECT_NEAR(Tanh(0.001f), 0.00099999f, 1e-7);
}

TEST(FunctionsTest, ClipsBeyondTheTable) {
  struct Case {
    float x;
    float tanh;
    float logistic;
  };
  const Case cases[] = {
      {15.99609375f, 1.0f, 1.0f}, {-16.0f, -1.0f, 0.0f},  {1e10f, 1.0f, 1.0f},
      {-1e10f, -1.0f, 0.0f},      {INFINITY, 1.0f, 1.0f}, {-INFINITY, -1.0f, 0.0f},
  };
  // The first case is 4095/256 and already clips: Logistic gives 1 there, but at 15.99 it still
  // gives 1 - 2^-23 from the table.
  for (const Case &c : cases) {
    EXPECT_EQ(Tanh(c.x), c.tanh) << c.x;
    EXPECT_EQ(Logistic(c.x), c.logistic) << c.x;
  }
  EXPECT_EQ(Tanh(15.99f), 1.0f);
  EXPECT_EQ(Logistic(15.99f), 1.0f - std::ldexp(1.0f, -23));
}

TEST(FunctionsTest, Symmetry) {
  for (float x = 0.0f; x < 20.0f; x += 0.0917f) {
    EXPECT_EQ(Tanh(-x), -Tanh(x)) << x;
    EXPECT_EQ(Logistic(-x), 1.0f - Logistic(x)) << x;
  }
}

} // namespace
} // namespace zorvangel
