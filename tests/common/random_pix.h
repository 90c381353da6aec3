// A 1-bit image of the given size with each pixel set by a fixed-seed roll,
// for the tests that compare image operations with Leptonica's own.
#ifndef ZORVANGEL_TESTS_COMMON_RANDOM_PIX_H_
#define ZORVANGEL_TESTS_COMMON_RANDOM_PIX_H_

#include <leptonica/allheaders.h>

#include <random>

namespace zorvangel {

// Each pixel is set with a chance of per_mille / 1000.
inline Pix *RandomPix(std::mt19937 *rng, int width, int height, int per_mille) {
  Pix *pix = pixCreate(width, height, 1);
  std::uniform_int_distribution<int> roll(0, 999);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (roll(*rng) < per_mille) {
        pixSetPixel(pix, x, y, 1);
      }
    }
  }
  return pix;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_RANDOM_PIX_H_
