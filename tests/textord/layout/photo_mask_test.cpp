#include <allheaders.h>

#include <gtest/gtest.h>

#include <random>

#include "debugpixa.h"
#include "layout_fixture.h"
#include "layout_pages.h"
#include "params.h"
#include "photo_mask.h"
#include "random_pix.h"

namespace zorvangel {

extern IntParam textord_tabfind_show_images;

namespace {

using testing_layout::DrawDitheredPhoto;
using testing_layout::Page;
using testing_layout::ScopedParam;

const char *const kWords = "Lorem ipsum dolor sit amet consect";

TEST(ImageFindPhotos, DitheredPhotoIsMaskedAndTextIsNot) {
  Page page(2400, 3000);
  page.Text(150, 200, 45, 12, kWords);
  page.Text(150, 2300, 45, 12, kWords);
  DrawDitheredPhoto(&page, 600, 900, 1000, 800);
  Image mask = ImageFind::FindImages(page.pix(), nullptr);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(pixGetWidth(mask), 2400);
  EXPECT_EQ(pixGetHeight(mask), 3000);
  Page masked(mask);
  // Most of the photo is covered, and none of the text well away from it.
  EXPECT_GT(masked.CountIn(600, 900, 1000, 800), 1000 * 800 * 8 / 10);
  EXPECT_EQ(masked.CountIn(0, 0, 2400, 800), 0);
  EXPECT_EQ(masked.CountIn(0, 2250, 2400, 750), 0);
}

TEST(ImageFindPhotos, TextOnlyPageGivesAnEmptyPageSizedMask) {
  Page page(1700, 2200);
  page.Text(150, 200, 45, 30, kWords);
  Image mask = ImageFind::FindImages(page.pix(), nullptr);
  ASSERT_NE(mask, nullptr);
  Page masked(mask);
  EXPECT_EQ(masked.width(), 1700);
  EXPECT_EQ(masked.height(), 2200);
  EXPECT_EQ(masked.Count(), 0);
}

TEST(ImageFindPhotos, SmallPagesAreNotAnalysed) {
  struct Case {
    int w, h;
  } cases[] = {{199, 1000}, {1000, 199}, {200, 200}, {201, 203}};
  for (const Case &c : cases) {
    Page page(c.w, c.h);
    DrawDitheredPhoto(&page, 0, 0, c.w, c.h);
    Image mask = ImageFind::FindImages(page.pix(), nullptr);
    ASSERT_NE(mask, nullptr);
    Page masked(mask);
    EXPECT_EQ(masked.width(), c.w);
    EXPECT_EQ(masked.height(), c.h);
    if (c.w < 200 || c.h < 200) {
      EXPECT_EQ(masked.Count(), 0) << c.w << "x" << c.h;
    }
  }
}

TEST(ImageFindPhotos, DebugImagesOnlyWhenAsked) {
  Page page(800, 800);
  DrawDitheredPhoto(&page, 100, 100, 600, 600);
  DebugPixa pixa;
  ImageFind::FindImages(page.pix(), &pixa).destroy();
  EXPECT_EQ(pixa.size(), 0);
  ScopedParam<IntParam, int> show(textord_tabfind_show_images, 1);
  ImageFind::FindImages(page.pix(), &pixa).destroy();
  EXPECT_GE(pixa.size(), 6);
}

TEST(ImageFindGeometry, BoundsWithinRect) {
  Page page(100, 100);
  page.Fill(30, 40, 10, 5);
  int x0 = 20, y0 = 20, x1 = 80, y1 = 80;
  EXPECT_TRUE(ImageFind::BoundsWithinRect(page.pix(), &x0, &y0, &x1, &y1));
  EXPECT_EQ(x0, 30);
  EXPECT_EQ(y0, 40);
  EXPECT_EQ(x1, 40);
  EXPECT_EQ(y1, 45);
  int a = 50, b = 50, c = 90, d = 90;
  EXPECT_FALSE(ImageFind::BoundsWithinRect(page.pix(), &a, &b, &c, &d));
  EXPECT_EQ(a, 50);
  EXPECT_EQ(b, 50);
  EXPECT_EQ(c, 90);
  EXPECT_EQ(d, 90);
}

TEST(ImageFindGeometry, CountAndBlankBetweenBoxes) {
  // The image covers page box (0, 0)-(100, 100); a box's top maps to image
  // row 100 - top, so image rows 40..44 are the box rows 55..60.
  Page page(100, 100);
  page.Fill(30, 40, 10, 5);
  TBOX im_box(0, 0, 100, 100);
  FCOORD upright(1.0f, 0.0f);
  EXPECT_EQ(ImageFind::CountPixelsInRotatedBox(TBOX(0, 0, 100, 100), im_box, upright, page.pix()),
            50);
  EXPECT_EQ(ImageFind::CountPixelsInRotatedBox(TBOX(30, 55, 35, 60), im_box, upright, page.pix()),
            25);
  EXPECT_EQ(
      ImageFind::CountPixelsInRotatedBox(TBOX(200, 200, 300, 300), im_box, upright, page.pix()), 0);
  // Overlapping boxes never look; boxes apart in y look at the strip between.
  EXPECT_TRUE(ImageFind::BlankImageInBetween(TBOX(0, 0, 50, 50), TBOX(40, 40, 90, 90), im_box,
                                             upright, page.pix()));
  EXPECT_FALSE(ImageFind::BlankImageInBetween(TBOX(30, 10, 40, 50), TBOX(30, 70, 40, 90), im_box,
                                              upright, page.pix()));
  EXPECT_TRUE(ImageFind::BlankImageInBetween(TBOX(60, 10, 70, 50), TBOX(60, 70, 70, 90), im_box,
                                             upright, page.pix()));
  // Apart in x: the strip between them, as high as both together.
  EXPECT_FALSE(ImageFind::BlankImageInBetween(TBOX(0, 50, 20, 65), TBOX(50, 50, 70, 65), im_box,
                                              upright, page.pix()));
  EXPECT_TRUE(ImageFind::BlankImageInBetween(TBOX(0, 0, 20, 20), TBOX(50, 0, 70, 20), im_box,
                                             upright, page.pix()));
}

// The yes-or-no question the blank tests ask must have the count's answer
// for every box, rotation and cut of the box at the image's edge: a sparse
// image, so that most boxes hold no pixel or one near their edge.
TEST(ImageFindGeometry, AnyPixelInRotatedBoxAgreesWithTheCount) {
  std::mt19937 rng(7);
  Image pix = RandomPix(&rng, 90, 90, 4);
  TBOX im_box(0, 0, 90, 90);
  std::uniform_int_distribution<int> at(-15, 95);
  std::uniform_int_distribution<int> side(0, 25);
  int with_ink = 0;
  for (FCOORD rotation :
       {FCOORD(1.0f, 0.0f), FCOORD(0.0f, 1.0f), FCOORD(-1.0f, 0.0f), FCOORD(0.0f, -1.0f)}) {
    for (int i = 0; i < 400; ++i) {
      int left = at(rng);
      int bottom = at(rng);
      TBOX box(left, bottom, left + side(rng), bottom + side(rng));
      int count = ImageFind::CountPixelsInRotatedBox(box, im_box, rotation, pix);
      with_ink += count > 0;
      ASSERT_EQ(ImageFind::AnyPixelInRotatedBox(box, im_box, rotation, pix), count > 0)
          << "box " << left << "," << bottom << " " << box.width() << "x" << box.height()
          << " rotation " << rotation.x() << "," << rotation.y() << " count " << count;
    }
  }
  EXPECT_GT(with_ink, 100); // the image is not so sparse that every box is blank
  pix.destroy();
}

TEST(ImageFindGeometry, ColourDistanceFromLine) {
  const unsigned char black[4] = {0, 0, 0, 9};
  const unsigned char white[4] = {255, 255, 255, 0};
  const unsigned char red[3] = {255, 0, 0};
  const unsigned char grey[3] = {128, 128, 128};
  EXPECT_DOUBLE_EQ(ImageFind::ColorDistanceFromLine(black, white, grey), 0.0);
  EXPECT_DOUBLE_EQ(ImageFind::ColorDistanceFromLine(black, black, red), 0.0);
  // Red lies 255 * sqrt(2/3) from the grey axis.
  EXPECT_NEAR(ImageFind::ColorDistanceFromLine(black, white, red), 255.0 * 255.0 * 2 / 3, 1e-6);
  const unsigned char x1[3] = {0, 0, 0};
  const unsigned char x2[3] = {10, 0, 0};
  const unsigned char p[3] = {5, 3, 4};
  EXPECT_DOUBLE_EQ(ImageFind::ColorDistanceFromLine(x1, x2, p), 25.0);
}

} // namespace
} // namespace zorvangel
