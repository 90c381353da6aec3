/*
 * Compares the pixel count, any-ink and ink-bounds queries on rectangles of 1-bit images with
 * Leptonica's own answers. The random test draws rectangles that may be empty or hang off the
 * image, the next moves one pixel across word borders, and the last passes null and 8-bit images.
 * Images have to be destroyed by hand in every test.
 */
#include "image_rect.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <random>

#include "quiet_stderr.h"
#include "random_pix.h"

namespace zorvangel {
namespace {

// Leptonica's count: the rectangle cut out by a raster copy, off-image parts
// left clear.
int CutOutCount(Image pix, int x, int y, int width, int height) {
  // pixCreate gives null for a zero width or height, which the random sides do produce, so an
  // empty rectangle counts 0 pixels.
  Image rect = pixCreate(width, height, 1);
  if (rect == nullptr) {
    return 0;
  }
  pixRasterop(rect, 0, 0, width, height, PIX_SRC, pix, x, y);
  l_int32 count = 0;
  pixCountPixels(rect, &count, nullptr);
  rect.destroy();
  return count;
}

TEST(ImageRectTest, CountsAndBoundsMatchLeptonicaOnRandomRectangles) {
  // Leptonica complains of every rectangle off the image.
  QuietStderr quiet;
  std::mt19937 rng(3);
  struct Case {
    int width, height, per_mille;
  } cases[] = {{1, 1, 500}, {31, 7, 20}, {32, 40, 5}, {100, 77, 2}, {165, 50, 30}, {64, 64, 0}};
  for (const Case &c : cases) {
    Image pix = RandomPix(&rng, c.width, c.height, c.per_mille);
    // Set padding past the width must count for nothing.
    for (int row = 0; row < c.height; ++row) {
      // Pixels fill a word from its top bit, so shifting ~0u right by width % 32 leaves only the
      // padding set: for width 100 the remainder is 4 and the low 28 bits are set. Widths 32 and
      // 64 have no padding and need the 0.
      pixGetData(pix)[row * pixGetWpl(pix) + pixGetWpl(pix) - 1] |=
          c.width % 32 ? ~0u >> (c.width % 32) : 0;
    }
    std::uniform_int_distribution<int> x_at(-10, c.width + 5);
    std::uniform_int_distribution<int> y_at(-10, c.height + 5);
    std::uniform_int_distribution<int> side(0, 80);
    for (int i = 0; i < 400; ++i) {
      int x = x_at(rng);
      int y = y_at(rng);
      int w = side(rng);
      // Integer halving turns the draws 0 and 1 into height 0, so empty rectangles come up often.
      int h = side(rng) / 2;
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " rect " << x << "," << y
                                      << " " << w << "x" << h);
      int count = CutOutCount(pix, x, y, w, h);
      EXPECT_EQ(CountPixelsInRect(pix, x, y, w, h), count);
      EXPECT_EQ(AnyPixelInRect(pix, x, y, w, h), count > 0);
      // The values stay -1 when there is no ink. boxCreate cuts off what lies at negative
      // coordinates and returns null when nothing is left, hence the null checks.
      int ex = -1, ey = -1, ew = -1, eh = -1;
      Box *rect = boxCreate(x, y, w, h);
      Box *ink = nullptr;
      if (rect != nullptr) {
        pixClipBoxToForeground(pix, rect, nullptr, &ink);
        boxDestroy(&rect);
      }
      if (ink != nullptr) {
        boxGetGeometry(ink, &ex, &ey, &ew, &eh);
        boxDestroy(&ink);
      }
      int fx = -1, fy = -1, fw = -1, fh = -1;
      // True is expected exactly when Leptonica found ink. The four comparisons below run in both
      // cases, so on false the outputs must still hold their -1.
      EXPECT_EQ(ForegroundInRect(pix, x, y, w, h, &fx, &fy, &fw, &fh), ex >= 0);
      EXPECT_EQ(fx, ex);
      EXPECT_EQ(fy, ey);
      EXPECT_EQ(fw, ew);
      EXPECT_EQ(fh, eh);
    }
    pix.destroy();
  }
}

// One pixel at each place a rectangle's edge can cut a word: inside it is
// found, one column or row outside it is not.
TEST(ImageRectTest, AnyPixelSeesExactlyTheRectangle) {
  for (int px : {0, 1, 30, 31, 32, 33, 63, 64, 70}) {
    Image pix = pixCreate(72, 5, 1);
    pixSetPixel(pix, px, 2, 1);
    // For px = 32 the left edges are -1, 31, 32 and 33 and the right ends 32, 33, 34 and 72. Left
    // 33 with right 32 gives width -1, so zero and negative widths are covered too and must find
    // nothing.
    for (int left : {px - 33, px - 1, px, px + 1}) {
      for (int right : {px, px + 1, px + 2, px + 40}) { // one past
        SCOPED_TRACE(testing::Message() << "pixel " << px << " columns " << left << ".." << right);
        bool inside = left <= px && px < right;
        EXPECT_EQ(AnyPixelInRect(pix, left, 0, right - left, 5), inside);
        EXPECT_EQ(AnyPixelInRect(pix, left, 2, right - left, 1), inside);
        // The pixel is in row 2, so rows 3 to 4 and rows 0 to 1 miss it whatever the columns.
        EXPECT_FALSE(AnyPixelInRect(pix, left, 3, right - left, 2));
        EXPECT_FALSE(AnyPixelInRect(pix, left, 0, right - left, 2));
      }
    }
    pix.destroy();
  }
}

TEST(ImageRectTest, NoImageOrAnotherDepthHoldsNothing) {
  Image gray = pixCreate(10, 10, 8);
  // Every gray pixel is set, so a 0 or false below comes from the depth and not from a blank
  // image.
  pixSetAll(gray);
  int x = 7;
  EXPECT_EQ(CountPixelsInRect(nullptr, 0, 0, 5, 5), 0);
  EXPECT_EQ(CountPixelsInRect(gray, 0, 0, 5, 5), 0);
  EXPECT_FALSE(AnyPixelInRect(nullptr, 0, 0, 5, 5));
  EXPECT_FALSE(AnyPixelInRect(gray, 0, 0, 5, 5));
  EXPECT_FALSE(ForegroundInRect(gray, 0, 0, 5, 5, &x, &x, &x, &x));
  EXPECT_FALSE(ForegroundInRect(nullptr, 0, 0, 5, 5, &x, &x, &x, &x));
  // One variable served as all four outputs, so a write to any of them would show here.
  EXPECT_EQ(x, 7);
  gray.destroy();
}

} // namespace
} // namespace zorvangel
