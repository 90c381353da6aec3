/*
 * Draws rules, text and staves into page bitmaps, runs LineFinder on them, and checks both the
 * lines that come back and the pixels left behind. The whole-page tests go through Lines::Find,
 * which hands over the page's own image, so the page itself changes and any reference image must
 * be made separately. Drawing uses image rows that run down, while returned lines use a y that
 * runs up, hence the "height minus row" in the expectations. The filter and box tests call those
 * stages directly on hand-made masks.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout_pages.h"
#include "rule_lines.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace {

using testing_layout::Page;

const char *const kWords = "Lorem ipsum dolor sit amet consect";

// Holds the outputs of one search. The direction starts upright at (0, 1), so a test can tell
// whether the search changed it. A music mask that comes back belongs to this struct and is freed
// with it.
struct Lines {
  TabVector_LIST vertical;
  TabVector_LIST horizontal;
  int vx = 0;
  int vy = 1;
  Image music = nullptr;
  ~Lines() { music.destroy(); }
  void Find(Page &page, int resolution = 300, bool with_music = true) {
    LineFinder::FindAndRemoveLines(resolution, false, page.pix(), &vx, &vy,
                                   with_music ? &music : nullptr, &vertical, &horizontal);
  }
  // The pointers still belong to the list, so they are valid just as long as the Lines object that
  // holds it.
  static std::vector<TabVector *> All(TabVector_LIST *list) {
    std::vector<TabVector *> out;
    TabVector_IT it(list);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      out.push_back(it.data());
    }
    return out;
  }
};

// Two text columns above a table of 3-pixel rules, 5 rows by 4 columns,
// with text in its cells.
void DrawTableText(Page *page) {
  // Kept apart from the rules so that the same text can also be drawn on a page without them, as
  // the reference for what must survive.
  page->Text(100, 120, 45, 10, kWords);
  page->Text(1300, 120, 45, 10, kWords);
  for (int row = 0; row < 4; ++row) {
    page->Text(260, 760 + 150 * row, 40, 2, "cell text");
    page->Text(800, 760 + 150 * row, 40, 2, "more cell text");
  }
}

void DrawRuledTablePage(Page *page) {
  DrawTableText(page);
  for (int i = 0; i < 5; ++i) {
    page->Fill(200, 700 + 150 * i, 1800, 3);
  }
  // The last horizontal rule covers rows 1300 to 1302, so a height of 603 from row 700 ends the
  // vertical rules flush with it.
  for (int i = 0; i < 4; ++i) {
    page->Fill(200 + 532 * i, 700, 3, 603);
  }
}

TEST(LineFinderPage, RuledTableLinesFoundErasedAndTextKept) {
  Page page(2200, 1500);
  DrawRuledTablePage(&page);
  Page text_only(2200, 1500);
  DrawTableText(&text_only);
  Lines lines;
  lines.Find(page);
  EXPECT_EQ(lines.music, nullptr);
  std::vector<TabVector *> v = Lines::All(&lines.vertical);
  std::vector<TabVector *> h = Lines::All(&lines.horizontal);
  ASSERT_EQ(v.size(), 4u);
  ASSERT_EQ(h.size(), 5u);
  for (TabVector *line : v) {
    EXPECT_TRUE(line->IsSeparator());
    EXPECT_EQ(line->BoxCount(), 0);
    EXPECT_LE(std::abs(line->start().x() - line->end().x()), 2);
    // Page coordinates: the table spans rows 700..1303 of a 1500-high image.
    EXPECT_NEAR(line->start().y(), 1500 - 1303, 3);
    // A vertical line starts at its lower end: here start is near y 197 and end near y 800.
    EXPECT_NEAR(line->end().y(), 1500 - 700, 3);
  }
  for (TabVector *line : h) {
    EXPECT_TRUE(line->IsSeparator());
    EXPECT_NEAR(line->start().x(), 200, 3);
    EXPECT_NEAR(line->end().x(), 2000, 3);
    EXPECT_LE(std::abs(line->start().y() - line->end().y()), 2);
  }
  // The direction sum learned from the vertical rules stays upright.
  EXPECT_EQ(lines.vx, 0);
  EXPECT_GT(lines.vy, 0);
  // No rule pixels remain; the text beside and inside the table stays.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(page.CountIn(200, 700 + 150 * i, 1800, 3), 0) << i;
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(page.CountIn(200 + 532 * i, 700, 3, 603), 0) << i;
  }
  // Subtraction leaves the pixels that are in the text-only page but not in the searched one,
  // which is text that was erased along with the rules.
  Image lost = pixSubtract(nullptr, text_only.pix(), page.pix());
  l_int32 lost_count = 0;
  pixCountPixels(lost, &lost_count, nullptr);
  lost.destroy();
  EXPECT_EQ(lost_count, 0);
  // With no text lost, equal counts also rule out leftover rule pixels anywhere, including places
  // the strips above do not cover.
  EXPECT_EQ(page.Count(), text_only.Count());
}

TEST(LineFinderPage, TextOnlyPageIsUntouched) {
  Page page(1200, 900);
  page.Text(100, 120, 45, 12, kWords);
  Image before = page.pix().copy();
  Lines lines;
  // An odd start value shows that the direction is left alone when there are no vertical lines,
  // not reset to 1.
  lines.vy = 7;
  lines.Find(page);
  EXPECT_TRUE(lines.vertical.empty());
  EXPECT_TRUE(lines.horizontal.empty());
  EXPECT_EQ(lines.music, nullptr);
  EXPECT_EQ(lines.vx, 0);
  EXPECT_EQ(lines.vy, 7);
  l_int32 same = 0;
  pixEqual(before, page.pix(), &same);
  EXPECT_TRUE(same);
  before.destroy();
}

TEST(LineFinderPage, OnlyHorizontalLinesComeBackUnswapped) {
  Page page(1500, 1000);
  page.Fill(100, 200, 1200, 3);
  page.Fill(300, 600, 900, 4);
  Lines lines;
  lines.Find(page);
  EXPECT_TRUE(lines.vertical.empty());
  EXPECT_EQ(lines.vx, 0);
  EXPECT_EQ(lines.vy, 1);
  std::vector<TabVector *> h = Lines::All(&lines.horizontal);
  ASSERT_EQ(h.size(), 2u);
  std::vector<int> ys;
  for (TabVector *line : h) {
    EXPECT_LT(line->start().x(), line->end().x());
    ys.push_back(line->start().y());
  }
  // Sorted so that the test does not depend on list order. The lower rule covers rows 600 to 603,
  // so its bottom edge is at y 396.
  std::sort(ys.begin(), ys.end());
  EXPECT_NEAR(ys[0], 1000 - 604, 3);
  EXPECT_NEAR(ys[1], 1000 - 203, 3);
  EXPECT_EQ(page.Count(), 0);
}

TEST(LineFinderPage, MusicStaffIsMaskedNotReturned) {
  struct Case {
    int lines, bar_height;
    bool music;
  } cases[] = {{5, 200, true}, {4, 200, false}, {5, 400, false}};
  for (const Case &c : cases) {
    Page page(1400, 1200);
    // Spreads the lines over the bar: 5 lines with a 200 bar give (200 - 4) / 4 = 49, so the last
    // starts at row 496 and ends inside the bar. The other cases give 65 and 99, and neither
    // counts as music.
    int spacing = (c.bar_height - 4) / (c.lines - 1);
    for (int i = 0; i < c.lines; ++i) {
      page.Fill(200, 300 + spacing * i, 800, 3);
    }
    page.Fill(600, 300, 3, c.bar_height);
    Lines lines;
    lines.Find(page);
    EXPECT_EQ(lines.music != nullptr, c.music) << c.lines << " lines, bar " << c.bar_height;
    if (c.music) {
      EXPECT_TRUE(lines.vertical.empty());
      EXPECT_TRUE(lines.horizontal.empty());
      EXPECT_EQ(page.Count(), 0);
    }
  }
}

// The same staff as the music case above, but with a null music argument its five lines come back
// as ordinary horizontal ones.
TEST(LineFinderPage, WithoutAMusicHolderStavesAreLines) {
  Page page(1400, 1200);
  for (int i = 0; i < 5; ++i) {
    page.Fill(200, 300 + 49 * i, 800, 3);
  }
  page.Fill(600, 300, 3, 200);
  Lines lines;
  lines.Find(page, 300, false);
  EXPECT_EQ(lines.horizontal.length(), 5);
}

TEST(LineFinderErrors, NullArgumentsChangeNothing) {
  Page page(200, 200);
  int vx = 0;
  TabVector_LIST v, h;
  ::testing::internal::CaptureStderr();
  // The first call lacks vy and the second the image; each must print its message once.
  LineFinder::FindAndRemoveLines(300, false, page.pix(), &vx, nullptr, nullptr, &v, &h);
  LineFinder::FindAndRemoveLines(300, false, nullptr, &vx, &vx, nullptr, &v, &h);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "Error in parameters for LineFinder::FindAndRemoveLines\n"
            "Error in parameters for LineFinder::FindAndRemoveLines\n");
}

TEST(LineFinderErrors, CoarseResolutionLeavesThePage) {
  Page page(600, 600);
  page.Fill(100, 100, 400, 2);
  page.Fill(100, 100, 2, 400);
  Lines lines;
  lines.music = pixCreate(1, 1, 1);
  // The search overwrites the holder with null without freeing the old image, so a second handle
  // is needed to destroy it.
  Image stale = lines.music;
  lines.Find(page, 59);
  stale.destroy();
  EXPECT_EQ(lines.music, nullptr);
  EXPECT_TRUE(lines.vertical.empty());
  EXPECT_TRUE(lines.horizontal.empty());
  // The two rules share a 2 x 2 corner, which is counted once.
  EXPECT_EQ(page.Count(), 400 * 2 + 400 * 2 - 4);
}

// Thickness is judged against length: at 100 high, 12 wide passes and 13 fails, yet 13 passes at
// 300 high. The return value is the number of blobs kept, and rejected ones are wiped from the
// mask.
TEST(LineFinderFilter, ThickBlobsAndDenseSurroundingsAreFalse) {
  struct Case {
    int w, h;
    int remaining;
  } cases[] = {{13, 100, 0}, {12, 100, 1}, {13, 300, 1}, {11, 100, 1}};
  for (const Case &c : cases) {
    Page lines(400, 400);
    lines.Fill(50, 50, c.w, c.h);
    Page nonline(400, 400);
    EXPECT_EQ(LineFinder::FilterFalsePositives(300, nonline.pix(), nullptr, lines.pix()),
              c.remaining)
        << c.w << "x" << c.h;
    EXPECT_EQ(lines.Count() > 0, c.remaining > 0);
  }
}

TEST(LineFinderFilter, TextBesideALineMakesItFalseUnlessItJoinsOthers) {
  Page lines(600, 400);
  lines.Fill(100, 50, 3, 200);
  Page nonline(600, 400);
  nonline.Fill(90, 50, 30, 200);
  EXPECT_EQ(LineFinder::FilterFalsePositives(300, nonline.pix(), nullptr, lines.pix()), 0);
  // The call above erased the rejected line, so it is drawn again before the crossings are tried.
  lines.Fill(100, 50, 3, 200);
  Page crossings(600, 400);
  crossings.Fill(100, 60, 3, 3);
  crossings.Fill(100, 200, 3, 3);
  EXPECT_EQ(LineFinder::FilterFalsePositives(300, nonline.pix(), crossings.pix(), lines.pix()), 1);
}

TEST(LineFinderBoxes, CracksAndFlipsToPageCoordinates) {
  Page mask(500, 450);
  mask.Fill(50, 20, 3, 300);
  C_BLOB_LIST blobs;
  BLOBNBOX_LIST boxes;
  LineFinder::GetLineBoxes(false, mask.pix(), nullptr, &blobs, &boxes);
  // Cracked at rows 100, 200 and 300: four pieces.
  ASSERT_EQ(boxes.length(), 4);
  EXPECT_EQ(mask.CountIn(50, 100, 3, 1), 0);
  BLOBNBOX_IT it(&boxes);
  // The first piece covers rows 20 to 99, which flips to y 350 up to 430.
  EXPECT_EQ(it.data()->bounding_box(), TBOX(50, 450 - 100, 53, 450 - 20));
  // Horizontal lines are swapped: x runs up the page.
  Page hmask(500, 450);
  hmask.Fill(20, 40, 150, 3);
  C_BLOB_LIST hblobs;
  BLOBNBOX_LIST hboxes;
  LineFinder::GetLineBoxes(true, hmask.pix(), nullptr, &hblobs, &hboxes);
  // Columns 20 to 169 are cracked at column 100, giving two pieces. Rows 40 to 42 become x 407 to
  // 410 in the swapped box.
  ASSERT_EQ(hboxes.length(), 2);
  BLOBNBOX_IT hit(&hboxes);
  EXPECT_EQ(hit.data()->bounding_box(), TBOX(450 - 43, 20, 450 - 40, 100));
  // Unused pieces are cleared from the mask, undoing the swap.
  LineFinder::RemoveUnusedLineSegments(true, &hboxes, hmask.pix());
  EXPECT_EQ(hmask.Count(), 0);
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

TEST(LineFinderPage, LinePiecesNoVectorTakesStayInThePage) {
  // A rule of 600 pixels is found; one of 200 (below the 300-pixel minimum
  // length) is in the mask but in no vector, so it is not erased.
  Page page(1200, 1000);
  page.Fill(300, 200, 3, 600);
  page.Fill(800, 300, 3, 200);
  Lines lines;
  lines.Find(page);
  ASSERT_EQ(lines.vertical.length(), 1);
  EXPECT_EQ(page.CountIn(300, 200, 3, 600), 0);
  // 600 is the full 3 x 200, so not one pixel of the short rule may be missing.
  EXPECT_EQ(page.CountIn(800, 300, 3, 200), 600);
}

} // namespace
} // namespace zorvangel
