/*
 * Renders lines of text into a one-bit image, runs the whole page ordering on it and compares the
 * rows and words found with the text that was drawn. RenderPage makes the image, OrderPage wraps
 * it in one block and collects the counts and the gradient, and each test frees the image itself.
 * Covered are a straight page, a page turned by two degrees, the single-line, single-word and
 * single-character modes, and an image too wide to process.
 */
#include <allheaders.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../textord_fixture.h"
#include "ocrblock.h"

namespace zorvangel {

// The fixed int type lets OrderPage cast a plain mode number to this enum.
enum PageSegMode : int {};

namespace {

using testing_textord::TestTextord;

// A page of text lines in Leptonica's built-in bitmap font, optionally
// turned by angle degrees.
Pix *RenderPage(const std::vector<std::string> &lines, float angle_degrees) {
  // Text starts at y = 120 and moves down 110 a line, so three lines at 120, 230 and 340 fit in a
  // height of 490.
  Pix *pix = pixCreate(1400, 160 + 110 * static_cast<int>(lines.size()), 1);
  L_Bmf *bmf = bmfCreate(nullptr, 20);
  int y = 120;
  for (const std::string &line : lines) {
    l_int32 width = 0;
    l_int32 overflow = 0;
    pixSetTextline(pix, bmf, line.c_str(), 1, 60, y, &width, &overflow);
    y += 110;
  }
  bmfDestroy(&bmf);
  if (angle_degrees != 0.0f) {
    // pixRotate takes radians and returns a new image, so the unturned one must be destroyed. Zero
    // for the last two arguments rotates without enlarging the canvas.
    Pix *turned = pixRotate(pix, angle_degrees * 3.14159265f / 180.0f, L_ROTATE_SAMPLING,
                            L_BRING_IN_WHITE, 0, 0);
    pixDestroy(&pix);
    pix = turned;
  }
  return pix;
}

struct PageResult {
  int rows = 0;
  std::vector<int> words_per_row;
  float gradient = 0.0f;
};

PageResult OrderPage(Pix *pix, int mode) {
  BLOCK_LIST blocks;
  // The width is capped before the cast because block coordinates are 16 bits wide: 33000 would
  // otherwise wrap to -32536.
  BLOCK_IT(&blocks).add_to_end(new BLOCK("", true, 0, 0, 0, 0,
                                         static_cast<int16_t>(std::min(pixGetWidth(pix), 32000)),
                                         static_cast<int16_t>(pixGetHeight(pix))));
  TO_BLOCK_LIST to_blocks;
  BLOBNBOX_LIST diacritics;
  PageResult result;
  // The real width is passed here, not the capped one, so that the size check sees 33000. The
  // vector (1, 0) stands for no rotation.
  TestTextord().TextordPage(static_cast<PageSegMode>(mode), FCOORD(1.0f, 0.0f), pixGetWidth(pix),
                            pixGetHeight(pix), pix, nullptr, nullptr, false, &diacritics, &blocks,
                            &to_blocks, &result.gradient);
  BLOCK_IT b_it(&blocks);
  // With no block left, the result keeps its defaults of zero rows and zero gradient.
  if (b_it.empty()) {
    return result;
  }
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    ROW_IT r_it(b_it.data()->row_list());
    if (r_it.empty())
      continue;
    for (r_it.mark_cycle_pt(); !r_it.cycled_list(); r_it.forward()) {
      ++result.rows;
      // The word counts of the rows follow one another in list order, across blocks too.
      result.words_per_row.push_back(r_it.data()->word_list()->length());
      EXPECT_FALSE(r_it.data()->bounding_box().null_box());
    }
  }
  return result;
}

// The lines have 5, 6 and 5 words, the counts that the tests below expect.
const std::vector<std::string> kLines = {"THE QUICK BROWN FOX JUMPS", "over the lazy dog and runs",
                                         "far AWAY into the woods"};

TEST(TextordPage, StraightPageGivesARowPerLineAndAWordPerWord) {
  Pix *pix = RenderPage(kLines, 0.0f);
  PageResult result = OrderPage(pix, 3);
  pixDestroy(&pix);
  EXPECT_EQ(result.rows, 3);
  EXPECT_EQ(result.words_per_row, (std::vector<int>{5, 6, 5}));
  EXPECT_NEAR(result.gradient, 0.0f, 0.005f);
}

TEST(TextordPage, PageTurnedByTwoDegrees) {
  Pix *pix = RenderPage(kLines, 2.0f);
  PageResult result = OrderPage(pix, 3);
  pixDestroy(&pix);
  EXPECT_EQ(result.rows, 3);
  EXPECT_EQ(result.words_per_row, (std::vector<int>{5, 6, 5}));
  // The tangent of two degrees is about 0.035. The absolute value leaves the direction of the turn
  // open.
  EXPECT_NEAR(std::fabs(result.gradient), std::tan(2.0f * 3.14159265f / 180.0f), 0.01f);
}

TEST(TextordPage, SingleLineAndSingleCharModes) {
  Pix *pix = RenderPage({"ab cd"}, 0.0f);
  // One image serves all three calls, since OrderPage does not free it. Mode 7 separates the two
  // words, while modes 8 and 10 must keep the same ink as one word.
  PageResult line = OrderPage(pix, 7);
  EXPECT_EQ(line.rows, 1);
  EXPECT_EQ(line.words_per_row, (std::vector<int>{2}));
  PageResult word = OrderPage(pix, 8);
  EXPECT_EQ(word.words_per_row, (std::vector<int>{1}));
  PageResult one_char = OrderPage(pix, 10);
  EXPECT_EQ(one_char.words_per_row, (std::vector<int>{1}));
  pixDestroy(&pix);
}

TEST(TextordPage, ImageTooLargeOrdersNothing) {
  // A height of 8 keeps the image small in memory while its width goes over the limit.
  Pix *pix = pixCreate(33000, 8, 1);
  ::testing::internal::CaptureStderr();
  PageResult result = OrderPage(pix, 3);
  std::string err = ::testing::internal::GetCapturedStderr();
  pixDestroy(&pix);
  EXPECT_EQ(result.rows, 0);
  EXPECT_NE(err.find("Input image too large!"), std::string::npos);
}

} // namespace
} // namespace zorvangel
