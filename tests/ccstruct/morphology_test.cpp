/*
 * Compares ErodeRect, DilateRect, OpenRect and CloseRect with Leptonica's brick operations, bit
 * for bit. Each comparing test makes 1-bit images and gives them to ExpectSameAsLeptonica, which
 * runs both sides for every operation and pair of brick sizes, then compares the pixels with
 * pixEqual and the raw words with SameWords. The last test covers input that must yield no image
 * at all.
 */
#include "morphology.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "random_pix.h"

namespace zorvangel {
namespace {

// The packed rows, padding included: the passes must leave even the bits
// past the width as Leptonica does.
bool SameWords(Pix *a, Pix *b) {
  // Equal sizes must be settled before memcmp, which would otherwise read past the smaller buffer.
  // Widths are not compared here: 30 and 32 both take one word per row, and pixEqual is what tells
  // them apart.
  if (pixGetWpl(a) != pixGetWpl(b) || pixGetHeight(a) != pixGetHeight(b)) {
    return false;
  }
  size_t bytes = sizeof(l_uint32) * pixGetWpl(a) * pixGetHeight(a);
  return std::memcmp(pixGetData(a), pixGetData(b), bytes) == 0;
}

enum class Kind { kErode, kDilate, kOpen, kClose };

const char *Name(Kind kind) {
  switch (kind) {
    case Kind::kErode:
      return "erode";
    case Kind::kDilate:
      return "dilate";
    case Kind::kOpen:
      return "open";
    case Kind::kClose:
      return "close";
  }
  return "";
}

// The null first argument makes Leptonica allocate the result, so the source stays as it is for
// the next operation and the caller has to destroy what it gets.
Image Leptonica(Kind kind, Image pix, int w, int h) {
  switch (kind) {
    case Kind::kErode:
      return pixErodeBrick(nullptr, pix, w, h);
    case Kind::kDilate:
      return pixDilateBrick(nullptr, pix, w, h);
    case Kind::kOpen:
      return pixOpenBrick(nullptr, pix, w, h);
    case Kind::kClose:
      return pixCloseBrick(nullptr, pix, w, h);
  }
  return nullptr;
}

// The cases must pair up with those in Leptonica(), since the two results for one kind are
// compared directly.
Image Ours(Kind kind, Image pix, int w, int h) {
  switch (kind) {
    case Kind::kErode:
      return ErodeRect(pix, w, h);
    case Kind::kDilate:
      return DilateRect(pix, w, h);
    case Kind::kOpen:
      return OpenRect(pix, w, h);
    case Kind::kClose:
      return CloseRect(pix, w, h);
  }
  return nullptr;
}

// A kind missing from this list is never tested, even if both switches handle it.
const Kind kKinds[] = {Kind::kErode, Kind::kDilate, Kind::kOpen, Kind::kClose};

// Every operation and every brick size against Leptonica's own on one image.
void ExpectSameAsLeptonica(Image pix, const std::vector<int> &sizes, const std::string &what) {
  // Ten sizes give 4 * 10 * 10 = 400 comparisons per image. A failed ASSERT leaves this function
  // but not the calling test, which goes on with its next image.
  for (Kind kind : kKinds) {
    for (int w : sizes) {
      for (int h : sizes) {
        Image expected = Leptonica(kind, pix, w, h);
        Image got = Ours(kind, pix, w, h);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(got, nullptr);
        l_int32 same = 0;
        pixEqual(expected, got, &same);
        // pixEqual ignores bits past the width, so "(padding)" in the message means that the
        // pixels agree and just those unused bits differ.
        EXPECT_TRUE(same && SameWords(expected, got))
            << what << ": " << Name(kind) << " " << w << "x" << h << " of " << pixGetWidth(pix)
            << "x" << pixGetHeight(pix) << (same ? " (padding)" : "");
        expected.destroy();
        got.destroy();
      }
    }
  }
}

TEST(MorphologyTest, RandomImagesMatchLeptonica) {
  // The fixed seed makes the generator give the same sequence on each run, so a failure can be
  // repeated.
  std::mt19937 rng(61);
  // The sizes lie on both sides of the 32-bit word: 32 spans exactly one word, 33 and 70 need
  // more, and 70 exceeds many of the images.
  const std::vector<int> sizes = {1, 2, 3, 4, 5, 8, 15, 32, 33, 70};
  struct Case {
    int width, height, percent;
  } cases[] = {
      {1, 1, 50},  {7, 5, 60},   {31, 9, 70},   {32, 32, 80}, {33, 17, 85},
      {64, 3, 90}, {65, 40, 75}, {100, 63, 95}, {97, 2, 97},  {3, 100, 90},
  };
  for (const Case &c : cases) {
    // Dense images, so that erosions and openings keep something.
    Image pix = RandomPix(&rng, c.width, c.height, c.percent * 10);
    ExpectSameAsLeptonica(pix, sizes, "random " + std::to_string(c.percent) + "%");
    pix.destroy();
  }
}

TEST(MorphologyTest, DrawnImagesMatchLeptonica) {
  // Rule lines, blocks and text-like strokes, some touching the edges.
  Image pix = pixCreate(203, 121, 1);
  pixRasterop(pix, 0, 10, 203, 3, PIX_SET, nullptr, 0, 0);
  pixRasterop(pix, 20, 0, 2, 121, PIX_SET, nullptr, 0, 0);
  pixRasterop(pix, 199, 30, 4, 91, PIX_SET, nullptr, 0, 0);
  pixRasterop(pix, 60, 40, 40, 30, PIX_SET, nullptr, 0, 0);
  pixRasterop(pix, 130, 80, 60, 1, PIX_SET, nullptr, 0, 0);
  // Strokes 3 wide with gaps of 4: a brick 3 wide fits inside a stroke and one 5 wide does not,
  // while closing with 5 bridges the gaps.
  for (int x = 110; x < 190; x += 7) {
    pixRasterop(pix, x, 95, 3, 11, PIX_SET, nullptr, 0, 0);
  }
  pixRasterop(pix, 0, 116, 50, 5, PIX_SET, nullptr, 0, 0);
  // 150 exceeds the height of 121, and 300 exceeds both sides of the image.
  ExpectSameAsLeptonica(pix, {1, 2, 3, 5, 6, 10, 31, 50, 150, 300}, "drawn");
  pix.destroy();
}

TEST(MorphologyTest, EmptyFullAndDirtyPaddingMatchLeptonica) {
  const std::vector<int> sizes = {1, 2, 3, 9, 40};
  // Width 32 fills its word, while 1, 30 and 45 leave 31, 2 and 19 unused bits at the end of each
  // row.
  for (int width : {1, 30, 32, 45}) {
    Image empty = pixCreate(width, 23, 1);
    ExpectSameAsLeptonica(empty, sizes, "empty");
    Image full = pixCreate(width, 23, 1);
    pixSetAll(full);
    ExpectSameAsLeptonica(full, sizes, "full");
    // Set bits past the width must not leak in.
    Image dirty = pixCreate(width, 23, 1);
    pixSetAll(dirty);
    pixRasterop(dirty, 0, 5, width, 4, PIX_CLR, nullptr, 0, 0);
    ExpectSameAsLeptonica(dirty, sizes, "dirty padding");
    empty.destroy();
    full.destroy();
    dirty.destroy();
  }
}

// A null image, a depth other than 1 bit and a brick side below 1 each give null, so there are no
// results to destroy here.
TEST(MorphologyTest, RefusesWhatLeptonicaRefuses) {
  Image pix = pixCreate(10, 10, 1);
  Image gray = pixCreate(10, 10, 8);
  EXPECT_EQ(ErodeRect(nullptr, 3, 3), nullptr);
  EXPECT_EQ(DilateRect(gray, 3, 3), nullptr);
  EXPECT_EQ(OpenRect(pix, 0, 3), nullptr);
  EXPECT_EQ(CloseRect(pix, 3, -1), nullptr);
  pix.destroy();
  gray.destroy();
}

} // namespace
} // namespace zorvangel
