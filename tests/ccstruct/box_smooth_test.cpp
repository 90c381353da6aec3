#include "box_smooth.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <random>
#include <string>

#include "quiet_stderr.h"

namespace zorvangel {
namespace {

// An 8-bit image of the given size; each pixel is 0 or 255 with a chance of
// saturated_per_mille / 1000 each (so that the border factors reach the
// ceiling), otherwise any value.
Image RandomGray(std::mt19937 *rng, int width, int height, int saturated_per_mille) {
  Image pix = pixCreate(width, height, 8);
  std::uniform_int_distribution<int> roll(0, 999);
  std::uniform_int_distribution<int> value(0, 255);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int r = roll(*rng);
      int v = r < saturated_per_mille ? 255 : r < 2 * saturated_per_mille ? 0 : value(*rng);
      pixSetPixel(pix, x, y, v);
    }
  }
  return pix;
}

// The first pixel where the two 8-bit images differ, as text, or "".
std::string FirstDifference(Image a, Image b) {
  if (pixGetWidth(a) != pixGetWidth(b) || pixGetHeight(a) != pixGetHeight(b)) {
    return "sizes differ";
  }
  for (int y = 0; y < pixGetHeight(a); ++y) {
    for (int x = 0; x < pixGetWidth(a); ++x) {
      l_uint32 va = 0, vb = 0;
      pixGetPixel(a, x, y, &va);
      pixGetPixel(b, x, y, &vb);
      if (va != vb) {
        return testing::PrintToString(x) + "," + testing::PrintToString(y) + ": " +
               testing::PrintToString(va) + " against " + testing::PrintToString(vb);
      }
    }
  }
  return "";
}

TEST(BoxSmoothTest, MatchesLeptonicaOnRandomImagesAndKernels) {
  // Leptonica warns of every kernel it shrinks.
  QuietStderr quiet;
  std::mt19937 rng(11);
  struct Case {
    int width, height, saturated_per_mille;
  } cases[] = {{1, 1, 0},     {2, 2, 100},  {3, 3, 0},     {1, 9, 50},   {9, 1, 50},
               {3, 7, 300},   {4, 5, 0},    {5, 4, 400},   {7, 3, 200},  {13, 11, 100},
               {33, 17, 250}, {64, 31, 30}, {97, 65, 500}, {200, 3, 80}, {3, 150, 80}};
  const int kernels[][2] = {{1, 1}, {2, 1}, {1, 3}, {4, 4}, {0, 2}, {2, 0}, {-1, 1}, {8, 20}};
  for (const Case &c : cases) {
    for (const auto &k : kernels) {
      SCOPED_TRACE(testing::Message()
                   << c.width << "x" << c.height << " kernel " << k[0] << "," << k[1]);
      Image pix = RandomGray(&rng, c.width, c.height, c.saturated_per_mille);
      Image expected = pixBlockconv(pix, k[0], k[1]);
      ASSERT_NE(expected, nullptr);
      ASSERT_TRUE(BoxSmoothInPlace(pix, k[0], k[1]));
      EXPECT_EQ(FirstDifference(pix, expected), "");
      expected.destroy();
      pix.destroy();
    }
  }
}

TEST(BoxSmoothTest, AHugeKernelWhoseLargestSumPassesThirtyTwoBitsStillMatches) {
  // 255 * 3979 * 4233 is 24989 past 2^32: a largest box sum taken in 32
  // bits looks small enough for a table of means, which the real sums then
  // index far beyond. Values of 0 to 3 keep every sum exact in 32 bits, so
  // that Leptonica's own result is sound to compare with.
  const int width = 3979;
  const int height = 4233;
  Image pix = pixCreate(width, height, 8);
  ASSERT_NE(pix, nullptr);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> value(0, 3);
  const int wpl = pixGetWpl(pix);
  for (int y = 0; y < height; ++y) {
    l_uint32 *line = pixGetData(pix) + y * wpl;
    for (int x = 0; x < width; ++x) {
      SET_DATA_BYTE(line, x, value(rng));
    }
  }
  const int half_width = (width - 1) / 2;
  const int half_height = (height - 1) / 2;
  Image expected = pixBlockconv(pix, half_width, half_height);
  ASSERT_NE(expected, nullptr);
  ASSERT_TRUE(BoxSmoothInPlace(pix, half_width, half_height));
  EXPECT_EQ(FirstDifference(pix, expected), "");
  expected.destroy();
  pix.destroy();
}

TEST(BoxSmoothTest, RefusesWhatItCannotSmooth) {
  EXPECT_FALSE(BoxSmoothInPlace(nullptr, 1, 1));
  Image binary = pixCreate(10, 10, 1);
  pixSetAll(binary);
  EXPECT_FALSE(BoxSmoothInPlace(binary, 1, 1));
  l_int32 count = 0; // untouched: still all set
  pixCountPixels(binary, &count, nullptr);
  EXPECT_EQ(count, 100);
  binary.destroy();
  Image mapped = pixCreate(10, 10, 8);
  PIXCMAP *map = pixcmapCreateLinear(8, 256);
  pixSetColormap(mapped, map);
  EXPECT_FALSE(BoxSmoothInPlace(mapped, 1, 1));
  mapped.destroy();
}

} // namespace
} // namespace zorvangel
