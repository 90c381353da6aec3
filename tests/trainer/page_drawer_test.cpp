// The page drawer: runs of several sizes on one baseline, glyph cells kept
// apart and tracked letters touching, the fixed-pitch layout, the turned
// page, speckles inside their area, and fonts or characters that cannot
// be drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <allheaders.h>

#include "legacy_trainer.h"
#include "page_drawer.h"

namespace zorvangel {
namespace {

std::string Font(const char *file) {
  return std::string(kDejaVuFolder) + file;
}

// The ink boxes of the page's 8-connected pieces, left to right.
std::vector<Box *> Pieces(Pix *page) {
  Boxa *boxes = pixConnComp(page, nullptr, 8);
  Boxa *sorted = boxaSort(boxes, L_SORT_BY_X, L_SORT_INCREASING, nullptr);
  std::vector<Box *> pieces;
  for (int i = 0; i < boxaGetCount(sorted); ++i) {
    pieces.push_back(boxaGetBox(sorted, i, L_COPY));
  }
  boxaDestroy(&sorted);
  boxaDestroy(&boxes);
  return pieces;
}

void Destroy(std::vector<Box *> *boxes) {
  for (Box *&box : *boxes) {
    boxDestroy(&box);
  }
}

// Letters without descenders in fonts and sizes side by side, drawn at
// the pen's advances and as cells: every piece ends on the row above the
// shared baseline, and measuring a line gives the column drawing it ends at.
TEST(PageDrawer, RunsOfEverySizeStandOnOneBaseline) {
  for (bool cells : {false, true}) {
    SCOPED_TRACE(cells ? "cells" : "advances");
    const TextLine line = {TextRun{Font("DejaVuSans.ttf"), 16, "x", 0, cells, 0},
                           TextRun{Font("DejaVuSerif.ttf"), 34, " x", 0, cells, 12},
                           TextRun{Font("DejaVuSansMono.ttf"), 24, " z", 0, cells, 12}};
    Image page(pixCreate(400, 120, 1));
    const int end = DrawTextLine(page, line, 10, 80);
    EXPECT_EQ(DrawTextLine(nullptr, line, 10, 80), end);
    std::vector<Box *> pieces = Pieces(page);
    ASSERT_EQ(pieces.size(), 3u);
    int previous_right = 0;
    for (Box *piece : pieces) {
      int x, y, w, h;
      boxGetGeometry(piece, &x, &y, &w, &h);
      EXPECT_EQ(y + h, 80);
      EXPECT_GE(x, previous_right);
      EXPECT_LE(x + w, end);
      previous_right = x + w;
    }
    Destroy(&pieces);
    page.destroy();
  }
}

// Cells stay apart by their gap; at the pen's advances a negative tracking
// makes the letters touch, as the crowded pages need.
TEST(PageDrawer, CellsKeepTheirGapAndTightTrackingJoinsLetters) {
  const std::string sans = Font("DejaVuSans.ttf");
  struct Case {
    TextRun run;
    size_t pieces;
    int least_gap;
  };
  const Case cases[] = {
      {TextRun{sans, 30, "wwww", 3, true, 0}, 4, 3},
      {TextRun{sans, 30, "wwww", 0, false, 0}, 4, 0},
      {TextRun{sans, 30, "wwww", -4, false, 0}, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "tracking " << c.run.tracking << (c.run.cells ? " cells" : ""));
    Image page = DrawTextPage({{c.run}}, 10);
    ASSERT_NE(static_cast<Pix *>(page), nullptr);
    std::vector<Box *> pieces = Pieces(page);
    EXPECT_EQ(pieces.size(), c.pieces);
    for (size_t i = 1; i < pieces.size(); ++i) {
      int x0, y0, w0, h0, x1, y1, w1, h1;
      boxGetGeometry(pieces[i - 1], &x0, &y0, &w0, &h0);
      boxGetGeometry(pieces[i], &x1, &y1, &w1, &h1);
      EXPECT_GE(x1 - (x0 + w0), c.least_gap) << i;
    }
    Destroy(&pieces);
    page.destroy();
  }
}

// A fixed pitch gives every line a band of its own: the page's size comes
// from the layout, each line's ink stays inside its band, with the
// baseline where the layout puts it, and the resolution is recorded.
TEST(PageDrawer, AFixedPitchPutsEachLineInItsBand) {
  const std::vector<TextLine> lines =
      LinesInFont({"abc", "xyz", "mno"}, Font("DejaVuSans.ttf"), 24);
  PageLayout layout;
  layout.margin = 20;
  layout.line_pitch = 50;
  layout.baseline_drop = 30;
  layout.text_width = 300;
  layout.resolution = 200;
  Image page = DrawTextPage(lines, layout);
  ASSERT_NE(static_cast<Pix *>(page), nullptr);
  EXPECT_EQ(pixGetWidth(page), 340);
  EXPECT_EQ(pixGetHeight(page), 190);
  EXPECT_EQ(pixGetXRes(page), 200);
  for (int l = 0; l < 3; ++l) {
    SCOPED_TRACE(l);
    Box *band = boxCreate(0, 20 + 50 * l, 340, 50);
    Box *ink_box = nullptr;
    Pix *ink = pixClipRectangle(page, band, nullptr);
    ASSERT_EQ(pixClipToForeground(ink, nullptr, &ink_box), 0);
    int x, y, w, h;
    boxGetGeometry(ink_box, &x, &y, &w, &h);
    EXPECT_GT(y, 0);
    EXPECT_GE(x, 20);
    EXPECT_LT(x, 24); // no more than the left bearing of "a", "x" or "m"
    if (l == 1) {     // "xyz" descends below the baseline, inside the band
      EXPECT_GT(y + h, 30);
      EXPECT_LT(y + h, 50);
    } else {
      EXPECT_EQ(y + h, 30);
    }
    boxDestroy(&ink_box);
    boxDestroy(&band);
    pixDestroy(&ink);
  }
  // Sized by the fonts instead: three lines of the font's height and a
  // quarter, no recorded resolution.
  Image fitted = DrawTextPage(lines, 20);
  ASSERT_NE(static_cast<Pix *>(fitted), nullptr);
  EXPECT_LT(pixGetWidth(fitted), 340);
  EXPECT_EQ(pixGetXRes(fitted), 0);
  Image blank = DrawTextPage({}, 20);
  EXPECT_EQ(pixGetHeight(blank), 140);
  blank.destroy();
  fitted.destroy();
  page.destroy();
}

// The turned page is the upright page turned clockwise, resolution kept.
TEST(PageDrawer, TurnedPagesAreTheUprightPageTurned) {
  Image upright = TurnedTextPage(0);
  ASSERT_NE(static_cast<Pix *>(upright), nullptr);
  EXPECT_EQ(pixGetXRes(upright), 300);
  for (int turns = 1; turns < 4; ++turns) {
    SCOPED_TRACE(turns);
    Image turned = TurnedTextPage(turns);
    Pix *expected = pixRotateOrth(upright, turns);
    int same = 0;
    pixEqual(turned, expected, &same);
    EXPECT_EQ(same, 1);
    EXPECT_EQ(pixGetXRes(turned), 300);
    pixDestroy(&expected);
    turned.destroy();
  }
  upright.destroy();
}

// Speckles fall inside their area (squares may reach max_size past its
// edge), the same for the same seed and elsewhere for another; over the
// whole page every square stays on the page.
TEST(PageDrawer, SpecklesStayInTheirAreaAndRepeatWithTheSeed) {
  auto speckled = [](const Speckles &speckles) {
    Image page(pixCreate(300, 200, 1));
    AddSpeckles(page, speckles);
    return page;
  };
  for (bool linear : {false, true}) {
    SCOPED_TRACE(linear ? "linear" : "twister");
    const Speckles patch = {40, 3, 6, 100, 50, 110, 26, 12345, linear};
    Image first = speckled(patch);
    Box *ink = nullptr;
    ASSERT_EQ(pixClipToForeground(first, nullptr, &ink), 0);
    int x, y, w, h;
    boxGetGeometry(ink, &x, &y, &w, &h);
    EXPECT_GE(x, 100);
    EXPECT_GE(y, 50);
    EXPECT_LE(x + w, 100 + 110 + 6);
    EXPECT_LE(y + h, 50 + 26 + 6);
    boxDestroy(&ink);
    Image again = speckled(patch);
    Speckles other_seed = patch;
    other_seed.seed = 7;
    Image other = speckled(other_seed);
    int same = 0;
    pixEqual(first, again, &same);
    EXPECT_EQ(same, 1);
    pixEqual(first, other, &same);
    EXPECT_EQ(same, 0);
    for (Image *pix : {&first, &again, &other}) {
      pix->destroy();
    }
  }

  // Over the whole page: specks of 2x2 at the edges are never cut.
  Image page = speckled(Speckles{3000});
  l_int32 on = 0;
  pixCountPixels(page, &on, nullptr);
  Boxa *pieces = pixConnComp(page, nullptr, 4);
  int x, y, w, h;
  for (int i = 0; i < boxaGetCount(pieces); ++i) {
    boxaGetBoxGeometry(pieces, i, &x, &y, &w, &h);
    EXPECT_TRUE(w >= 2 && h >= 2) << x << "," << y;
  }
  EXPECT_GT(on, 0);
  boxaDestroy(&pieces);
  page.destroy();
}

// A font that cannot be read, a character it has no glyph for or text that
// is not UTF-8 fails the drawing with a message, in both placements,
// instead of a page with a silent hole.
TEST(PageDrawer, UndrawableTextFailsWithAMessage) {
  const std::string sans = Font("DejaVuSans.ttf");
  struct Case {
    TextRun run;
    const char *message;
  };
  const Case cases[] = {
      {TextRun{"/nonexistent/font.ttf", 20, "abc"},
       "Cannot read the font file /nonexistent/font.ttf\n"},
      {TextRun{sans, 20, "a\x01", 0, false, 0}, "cannot draw the character 1\n"},
      {TextRun{sans, 20, "a\x01", 0, true, 8}, "cannot draw the character 1\n"},
      // Text that is not UTF-8: a stray continuation byte, a lead byte
      // whose next byte is no continuation, a sequence cut short inside the
      // text and at its end, and an overlong "/".
      {TextRun{sans, 20, "a\x80z"}, "is not UTF-8"},
      {TextRun{sans, 20, "a\xC3(b"}, "is not UTF-8"},
      {TextRun{sans, 20, "a\xE2\x80z"}, "is not UTF-8"},
      {TextRun{sans, 20, "ab\xE2\x80"}, "is not UTF-8"},
      {TextRun{sans, 20, "a\xC0\xAFz"}, "is not UTF-8"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    testing::internal::CaptureStderr();
    Image page = DrawTextPage({{c.run}}, 10);
    const int end = DrawTextLine(nullptr, {c.run}, 0, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(static_cast<Pix *>(page), nullptr);
    EXPECT_EQ(end, -1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

} // namespace
} // namespace zorvangel
