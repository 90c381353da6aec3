// Clipping and rounding, and the seeded generator and its text hash against
// reference values computed independently of this code.
#include "helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace zorvangel {
namespace {

TEST(ClipToRangeTest, LimitsToTheRange) {
  EXPECT_EQ(ClipToRange(-5, 0, 10), 0);
  EXPECT_EQ(ClipToRange(0, 0, 10), 0);
  EXPECT_EQ(ClipToRange(7, 0, 10), 7);
  EXPECT_EQ(ClipToRange(10, 0, 10), 10);
  EXPECT_EQ(ClipToRange(11, 0, 10), 10);
  // INT8_MAX takes part as an int, and the range is symmetric: -300 stops at -127, so -128 never
  // comes out.
  EXPECT_EQ(ClipToRange(300, -INT8_MAX, INT8_MAX), 127);
  EXPECT_EQ(ClipToRange(-300, -INT8_MAX, INT8_MAX), -127);
  EXPECT_DOUBLE_EQ(ClipToRange(2.5, 0.0, 1.0), 1.0);
  // An inverted range is no error: below the lower bound gives the lower
  // bound, anything else above the upper one the upper bound.
  EXPECT_EQ(ClipToRange(-1, 3, 0), 3);
  EXPECT_EQ(ClipToRange(5, 3, 0), 0);
}

TEST(IntCastRoundedTest, RoundsHalvesAwayFromZero) {
  struct Case {
    double x;
    int expected;
  };
  const Case cases[] = {
      {0.0, 0},   {0.4, 0},   {0.5, 1},   {1.49, 1},           {2.5, 3}, {-0.4, 0}, {-0.5, -1},
      {-1.5, -2}, {-2.5, -3}, {-2.6, -3}, {1e6 + 0.5, 1000001}};
  // Each case runs through both the double and the float overload. The inputs that end in a half,
  // up to 1000000.5, are exact in a float, so one expected value serves both.
  for (const Case &c : cases) {
    EXPECT_EQ(IntCastRounded(c.x), c.expected) << c.x;
    EXPECT_EQ(IntCastRounded(static_cast<float>(c.x)), c.expected) << c.x;
  }
}

TEST(IntCastRoundedTest, FloatsAreRoundedInSinglePrecision) {
  // The float just below 0.5: in single precision x + 0.5 rounds up to 1.
  const float below_half = 0.49999997f;
  // The exact sum 0.99999997 lies midway between two floats and the tie goes to 1. The double sum
  // on the next line keeps the difference and truncates to 0.
  EXPECT_EQ(IntCastRounded(below_half), 1);
  EXPECT_EQ(IntCastRounded(static_cast<double>(below_half)), 0);
  EXPECT_EQ(IntCastRounded(-below_half), -1);
  // Beyond 2^23 a float has no halves: adding 0.5 rounds to even.
  const float odd = 8388609.0f;
  // 8388609.5 is no float, and the tie goes to the even neighbour 8388610; a double holds the sum
  // and truncates it back to 8388609.
  EXPECT_EQ(IntCastRounded(odd), 8388610);
  EXPECT_EQ(IntCastRounded(static_cast<double>(odd)), 8388609);
}

TEST(TruncTest, TruncatesTowardZeroAndHoldsAtTheLimits) {
  // Values a setting can reach: beyond the range, infinities and NaN.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    int32_t to_int32;
    int16_t to_int16;
  };
  // Casting an out-of-range double to an integer is undefined in C++, so the limits must apply
  // before the cast: 32768.0 fits 32 bits but stops at 32767 in 16. NaN compares false with both
  // limits, and 0 is expected for it.
  const Case cases[] = {
      {1.9, 1, 1},
      {-1.9, -1, -1},
      {32767.9, 32767, 32767},
      {32768.0, 32768, 32767},
      {-32768.9, -32768, -32768},
      {-32769.0, -32769, -32768},
      {2147483647.5, INT32_MAX, 32767},
      {-2147483649.0, INT32_MIN, -32768},
      {1e308, INT32_MAX, 32767},
      {-inf, INT32_MIN, -32768},
      {inf, INT32_MAX, 32767},
      {std::nan(""), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(TruncToInt32(c.x), c.to_int32);
    EXPECT_EQ(TruncToInt16(c.x), c.to_int16);
  }
}

TEST(MurmurHash64ATest, ReferenceValues) {
  struct Case {
    const char *text;
    uint64_t seed;
    uint64_t hash;
  };
  // The hash consumes eight bytes at a time: "abcdefgh" is exactly one block, "abcdefghi" leaves a
  // one-byte tail, and "a" is all tail. With empty text the result depends on the seed alone.
  for (Case c : {Case{"", 0, 0}, Case{"", 0xc70f6907, 0x553e93901e462a6eULL},
                 Case{"a", 0xc70f6907, 0x454ddee488c1ed6bULL},
                 Case{"abcdefgh", 0xc70f6907, 0x783db3e38db898bbULL},
                 Case{"abcdefghi", 0xc70f6907, 0xb4ec9257851c8aafULL},
                 Case{"eng.training_files.txt", 0xc70f6907, 0x8bc7d41323c59957ULL},
                 Case{"Hello, world!", 0, 11600739918808951577ULL}}) {
    std::string text(c.text);
    EXPECT_EQ(c.hash, MurmurHash64A(text.data(), text.size(), c.seed)) << '"' << text << '"';
  }
}

TEST(MurmurHash64ATest, UnalignedInputHashesAsAligned) {
  char buffer[32] = "xabcdefghijklmnop";
  std::string aligned("abcdefghijklmnop");
  // Skipping the x leaves the same 16 bytes, two whole blocks, starting one byte further into the
  // buffer.
  EXPECT_EQ(MurmurHash64A(aligned.data(), aligned.size(), 7), MurmurHash64A(buffer + 1, 16, 7));
}

TEST(TRandTest, DrawsTheTopBitsOfTheLinearCongruentialState) {
  TRand rand;
  rand.set_seed(1);
  // Every draw advances the state, so the values must be compared in this order.
  for (int expected : {908834774, 1093944153, 1392341196, 822192870, 1708211034}) {
    EXPECT_EQ(expected, rand.IntRand());
  }
}

TEST(TRandTest, TextSeedsUseTheHashOfTheText) {
  TRand rand;
  rand.set_seed(std::string("abc"));
  EXPECT_EQ(0x32d82bf8ed3dba39ULL, rand.seed());
  for (int expected : {1724093974, 86069149, 1591191253}) {
    EXPECT_EQ(expected, rand.IntRand());
  }
  // A fresh generator must start again at the first value above, so the sequence depends on the
  // text, not on the instance.
  TRand again;
  again.set_seed(std::string("abc"));
  EXPECT_EQ(1724093974, again.IntRand()) << "the same text gives the same sequence";
}

TEST(TRandTest, SignedRandScalesTheDrawIntoTheRange) {
  TRand rand;
  // The numerator is the first draw for seed 1, as in the test of IntRand. The comparison is
  // exact, so even reordering the arithmetic could fail it.
  rand.set_seed(1);
  // 2 * 10 * 908834774 / 2147483647 - 10, in double.
  EXPECT_EQ(-1.5358165798409917, rand.SignedRand(10.0));
  for (int i = 0; i < 1000; ++i) {
    double value = rand.SignedRand(0.25);
    // Both ends are allowed: a draw of 0 maps to -0.25 and one of 2147483647 to 0.25.
    EXPECT_GE(value, -0.25);
    EXPECT_LE(value, 0.25);
  }
}

} // namespace
} // namespace zorvangel
