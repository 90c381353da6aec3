/*
 * Draws a word of three letters joined by a head line and checks where the splitter cuts it, by
 * counting connected components before and after. The splitter needs an image and a strategy
 * before Split; the flag passed to Split selects the page segmentation strategy or the OCR one.
 * The static measuring functions are checked on the same drawing.
 */
#include <allheaders.h>

#include <gtest/gtest.h>

#include "../page_image.h"
#include "devanagari_processing.h"

namespace zorvangel {
namespace {

using testing_pages::PageImage;

// Three solid letters 6 wide, 12 apart, hanging from a head line 3 rows thick;
// with upside_down the line is at the bottom.
void DrawWord(PageImage *page, bool upside_down) {
  // Fill counts y upwards, so 37 puts the line on top of the letters and 10 puts it under them.
  // Either way the word spans y 10 to 40.
  int line_bottom = upside_down ? 10 : 37;
  page->Fill(10, line_bottom, 52, line_bottom + 3);
  for (int i = 0; i < 3; ++i) {
    int left = 10 + i * 18;
    if (upside_down) {
      page->Fill(left, 13, left + 6, 40);
    } else {
      page->Fill(left, 10, left + 6, 37);
    }
  }
}

int Components(Image pix) {
  // With 8-connectivity, parts that touch only at a corner count as one.
  Boxa *boxa = pixConnComp(pix, nullptr, 8);
  int n = boxaGetCount(boxa);
  boxaDestroy(&boxa);
  return n;
}

TEST(ShiroRekhaSplitter, HeadLineIsCutBetweenLetters) {
  for (auto strategy : {ShiroRekhaSplitter::MINIMAL_SPLIT, ShiroRekhaSplitter::MAXIMAL_SPLIT}) {
    SCOPED_TRACE(strategy);
    PageImage page(70, 50);
    DrawWord(&page, false);
    ShiroRekhaSplitter splitter;
    EXPECT_FALSE(splitter.Split(true, nullptr)); // no strategy yet
    splitter.set_orig_pix(page.image());
    splitter.set_pageseg_split_strategy(strategy);
    ASSERT_TRUE(splitter.Split(true, nullptr));
    // The page itself stays in one piece, so the cuts are made in a separate image, where each
    // letter is its own component.
    EXPECT_EQ(Components(page.image()), 1);
    EXPECT_EQ(Components(splitter.splitted_image()), 3);
    splitter.Clear();
    EXPECT_EQ(splitter.pageseg_split_strategy(), ShiroRekhaSplitter::NO_SPLIT);
  }
}

TEST(ShiroRekhaSplitter, LineInTheLowerHalfIsNotSplit) {
  PageImage page(70, 50);
  DrawWord(&page, true);
  ShiroRekhaSplitter splitter;
  splitter.set_orig_pix(page.image());
  splitter.set_ocr_split_strategy(ShiroRekhaSplitter::MAXIMAL_SPLIT);
  ASSERT_TRUE(splitter.Split(false, nullptr));
  EXPECT_EQ(Components(splitter.splitted_image()), 1);
}

TEST(ShiroRekhaSplitter, HeadLineExtents) {
  PageImage page(70, 50);
  DrawWord(&page, false);
  // Leptonica counts rows from the top, so the word's top at y = 40 is row 50 - 40 = 10. The clip
  // fits the word exactly, 42 by 30.
  Box *box = boxCreate(10, 50 - 40, 42, 30);
  Image clip = pixClipRectangle(page.image(), box, nullptr);
  boxDestroy(&box);
  int top = 0, bottom = 0, level = 0;
  ShiroRekhaSplitter::GetShiroRekhaYExtents(clip, &top, &bottom, &level);
  // Rows 0 to 2 of the clip hold the line; the count drops at row 3.
  EXPECT_EQ(level, 0);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 3);
  // The word is the page's only component, 30 high, so that height is the mode.
  EXPECT_EQ(ShiroRekhaSplitter::GetModeHeight(page.image()), 30);
  clip.destroy();
}

} // namespace
} // namespace zorvangel
