#include "seed_fill.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <cstring>
#include <random>
#include <string>

#include "random_pix.h"

namespace zorvangel {
namespace {

bool SameWords(Pix *a, Pix *b) {
  size_t bytes = sizeof(l_uint32) * pixGetWpl(a) * pixGetHeight(a);
  return pixGetWpl(a) == pixGetWpl(b) && pixGetHeight(a) == pixGetHeight(b) &&
         std::memcmp(pixGetData(a), pixGetData(b), bytes) == 0;
}

// Leptonica's fill and ours of the same seed and mask, each with a mask of
// its own, compared word for word, padding included: the fills and what
// they leave of the masks.
void ExpectSameFill(Image seed, Image mask, const std::string &what) {
  Image leptonica_mask = mask.copy();
  Image expected = pixSeedfillBinary(nullptr, seed, leptonica_mask, 8);
  ASSERT_NE(expected, nullptr) << what;
  Image our_mask = mask.copy();
  Image got = seed.copy();
  SeedFill8(got, our_mask);
  l_int32 same = 0;
  pixEqual(expected, got, &same);
  EXPECT_TRUE(same && SameWords(expected, got)) << what << " " << pixGetWidth(seed) << "x"
                                                << pixGetHeight(seed) << (same ? " (padding)" : "");
  EXPECT_TRUE(SameWords(leptonica_mask, our_mask)) << what << ": the mask";
  expected.destroy();
  got.destroy();
  leptonica_mask.destroy();
  our_mask.destroy();
}

TEST(SeedFillTest, RandomImagesMatchLeptonica) {
  std::mt19937 rng(69);
  struct Case {
    int width, height, seed_per_mille, mask_per_mille;
  } cases[] = {
      {1, 1, 500, 900},   {1, 40, 50, 800},      {40, 1, 50, 800},   {31, 17, 20, 450},
      {32, 32, 10, 550},  {33, 29, 30, 600},     {64, 64, 5, 500},   {65, 70, 5, 420},
      {95, 41, 2, 650},   {128, 96, 3, 380},     {200, 150, 1, 450}, {257, 99, 1, 520},
      {300, 200, 0, 600}, {150, 150, 1000, 300},
  };
  for (const Case &c : cases) {
    for (int round = 0; round < 4; ++round) {
      Image seed = RandomPix(&rng, c.width, c.height, c.seed_per_mille);
      Image mask = RandomPix(&rng, c.width, c.height, c.mask_per_mille);
      ExpectSameFill(
          seed, mask,
          "random " + std::to_string(c.seed_per_mille) + "/" + std::to_string(c.mask_per_mille));
      seed.destroy();
      mask.destroy();
    }
  }
}

// A corridor winding down, up and down again, left to right: the fill has to
// turn back at every bar, more often than one pair of passes can follow.
// Leptonica gives up after 40 pairs of passes; so does ours, with the same
// bits, so that a long corridor ends unfilled in both.
TEST(SeedFillTest, WindingCorridorIsFilledAsFarAsLeptonicaFillsIt) {
  struct Case {
    int width;
    bool reaches_end;
  } cases[] = {{61, true}, {64, true}, {97, true}, {201, true}, {401, false}, {801, false}};
  for (const Case &c : cases) {
    int width = c.width;
    Image mask = pixCreate(width, 40, 1);
    int end = width - 3; // bars stop short of the last three columns
    int last_bar = 1;
    for (int x = 1; x + 1 < end; x += 4) {
      last_bar = x;
      pixRasterop(mask, x, 1, 2, 38, PIX_SET, nullptr, 0, 0);
      int join_y = (x / 4) % 2 == 0 ? 37 : 1;
      if (x + 4 + 1 < end) {
        pixRasterop(mask, x, join_y, 6, 2, PIX_SET, nullptr, 0, 0);
      }
    }
    // A bar apart from the corridor stays out.
    pixRasterop(mask, width - 1, 10, 1, 20, PIX_SET, nullptr, 0, 0);
    Image seed = pixCreate(width, 40, 1);
    pixSetPixel(seed, 1, 1, 1);
    ExpectSameFill(seed, mask, "corridor");
    Image got = seed.copy();
    SeedFill8(got, mask);
    l_uint32 far_end = 0;
    l_uint32 apart = 0;
    pixGetPixel(got, last_bar, 20, &far_end);
    pixGetPixel(got, width - 1, 20, &apart);
    EXPECT_EQ(far_end, c.reaches_end ? 1u : 0u) << width;
    EXPECT_EQ(apart, 0u) << width;
    seed.destroy();
    mask.destroy();
    got.destroy();
  }
}

// Diagonal steps join (8-connectivity), across word boundaries too; bits past
// the width, in the mask or in the seed, join and seed nothing.
TEST(SeedFillTest, DiagonalsJoinAndPaddingDoesNot) {
  for (int width : {30, 32, 33, 64, 70}) {
    Image mask = pixCreate(width, 12, 1);
    for (int i = 0; i < 12; ++i) {
      pixSetPixel(mask, (width - 12) + i, i, 1);
      if (width > 32) {
        pixSetPixel(mask, 31 + (i % 2), i, 1); // zig-zag over the first word's edge
      }
    }
    Image seed = pixCreate(width, 12, 1);
    pixSetPixel(seed, width - 12, 0, 1);
    if (width > 32) {
      pixSetPixel(seed, 31, 0, 1);
    }
    ExpectSameFill(seed, mask, "diagonals");
    // Dirty padding: every bit set in the mask's and the seed's last words.
    int wpl = pixGetWpl(mask);
    for (int row = 0; row < 12; ++row) {
      pixGetData(mask)[row * wpl + wpl - 1] |=
          (width & 31) != 0 ? ~(~0u << (32 - (width & 31))) : 0;
    }
    pixGetData(seed)[5 * wpl + wpl - 1] |= 1u;
    ExpectSameFill(seed, mask, "dirty padding");
    seed.destroy();
    mask.destroy();
  }
}

TEST(SeedFillTest, EmptyFullAndMismatchedImages) {
  Image empty = pixCreate(45, 20, 1);
  Image full = pixCreate(45, 20, 1);
  pixSetAll(full);
  Image dot = pixCreate(45, 20, 1);
  pixSetPixel(dot, 44, 19, 1);
  ExpectSameFill(empty, full, "empty seed");
  ExpectSameFill(dot, empty, "empty mask");
  ExpectSameFill(dot, full, "full mask");
  // Sizes that differ go to Leptonica, which fills the common part.
  Image small = pixCreate(40, 20, 1);
  pixSetAll(small);
  Image seed = pixCreate(45, 20, 1);
  pixSetPixel(seed, 3, 3, 1);
  Image expected = pixSeedfillBinary(nullptr, seed, small, 8);
  SeedFill8(seed, small);
  l_int32 same = 0;
  pixEqual(expected, seed, &same);
  EXPECT_TRUE(same);
  expected.destroy();
  seed.destroy();
  small.destroy();
  empty.destroy();
  full.destroy();
  dot.destroy();
}

} // namespace
} // namespace zorvangel
