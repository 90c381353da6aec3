// Rendered 300-dpi pages for the column finder's page tests, drawn with
// Leptonica's bitmap fonts in image coordinates (origin top left, y down),
// and the test-only road that takes one through layout analysis.
#ifndef ZORVANGEL_TESTS_TEXTORD_COLFIND_PAGES_H_
#define ZORVANGEL_TESTS_TEXTORD_COLFIND_PAGES_H_

#include <allheaders.h>

#include <cmath>
#include <memory>
#include <string>

#include "../textord_fixture.h"
#include "colfind.h"
#include "layout_pages.h"
#include "normalis.h"
#include "ocrblock.h"
#include "photo_mask.h"
#include "rule_lines.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace testing_colfind {

const int kPageWidth = 2400;
const int kPageHeight = 3000;

// The page's layout in image coordinates.
const int kHeadingY = 260;      // baseline of the heading
const int kRuleY = 330;         // horizontal rule under the heading
const int kColumnTop = 420;     // first baseline of the columns
const int kLeftColumnX = 150;   // the left column runs to about 1100
const int kRightColumnX = 1300; // the right column runs to about 2250
const int kLineStep = 55;
const int kColumnLines = 24;
const int kPhotoTop = 1900; // the photo, under the right column's text
const int kPhotoHeight = 600;
const int kCaptionY = 2600;

inline const char *Sentence(int i) {
  static const char *const kLines[] = {
      "Lorem ipsum dolor sit amet, consectetur", "adipiscing elit, sed do eiusmod tempor",
      "incididunt ut labore et dolore magna",    "aliqua. Ut enim ad minim veniam, quis",
      "nostrud exercitation ullamco laboris",    "nisi ut aliquip ex ea commodo consequat.",
      "Duis aute irure dolor in reprehenderit",  "in voluptate velit esse cillum dolore eu",
  };
  return kLines[i % 8];
}

inline void TextLine(testing_layout::Page *page, L_Bmf *bmf, int x, int y, const char *text) {
  l_int32 width = 0;
  l_int32 overflow = 0;
  pixSetTextline(page->pix(), bmf, text, 1, x, y, &width, &overflow);
}

// Two columns under a heading that spans them, a rule under the heading,
// and, when asked, a dithered photo with a caption under the right column's
// shorter text.
inline Image TwoColumnPage(bool with_photo) {
  testing_layout::Page page(kPageWidth, kPageHeight);
  L_Bmf *heading_font = bmfCreate(nullptr, 20);
  TextLine(&page, heading_font, 700, kHeadingY, "A HEADING THAT SPANS BOTH COLUMNS");
  bmfDestroy(&heading_font);
  page.Fill(kLeftColumnX, kRuleY, kPageWidth - 2 * kLeftColumnX, 5);
  L_Bmf *bmf = bmfCreate(nullptr, 10);
  const int right_lines = with_photo ? kColumnLines - 10 : kColumnLines;
  for (int i = 0; i < kColumnLines; ++i) {
    // Lines of one length per column, as justified text has them.
    TextLine(&page, bmf, kLeftColumnX, kColumnTop + kLineStep * i, Sentence(0));
    if (i < right_lines) {
      TextLine(&page, bmf, kRightColumnX, kColumnTop + kLineStep * i, Sentence(1));
    }
  }
  if (with_photo) {
    testing_layout::DrawDitheredPhoto(&page, kRightColumnX, kPhotoTop, 900, kPhotoHeight);
    TextLine(&page, bmf, kRightColumnX, kCaptionY, "Figure 1. A photograph of nothing.");
  }
  bmfDestroy(&bmf);
  return page.pix().copy();
}

// One column of text turned by degrees about the page centre.
inline Image RotatedColumnPage(double degrees) {
  testing_layout::Page page(kPageWidth, kPageHeight);
  L_Bmf *bmf = bmfCreate(nullptr, 10);
  for (int i = 0; i < 30; ++i) {
    TextLine(&page, bmf, 400, 500 + kLineStep * i, Sentence(i));
  }
  bmfDestroy(&bmf);
  return pixRotate(page.pix(), degrees * M_PI / 180.0, L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0);
}

// One column of text with dot leaders to page numbers, as a contents page.
inline Image ContentsPage() {
  testing_layout::Page page(kPageWidth, kPageHeight);
  L_Bmf *bmf = bmfCreate(nullptr, 10);
  for (int i = 0; i < 20; ++i) {
    TextLine(&page, bmf, 300, 500 + 80 * i, Sentence(i));
    // The leader: dots every 20 pixels from the text to the number.
    for (int x = 1200; x < 1900; x += 20) {
      page.Fill(x, 500 + 80 * i - 4, 4, 4);
    }
    TextLine(&page, bmf, 1950, 500 + 80 * i, "123");
  }
  bmfDestroy(&bmf);
  return page.pix().copy();
}

// A ruled table of 4 x 6 cells with a word in each, under a line of text.
inline Image RuledTablePage() {
  testing_layout::Page page(kPageWidth, kPageHeight);
  L_Bmf *bmf = bmfCreate(nullptr, 10);
  for (int i = 0; i < 6; ++i) {
    TextLine(&page, bmf, 300, 400 + kLineStep * i, Sentence(i));
  }
  const int left = 300, top = 900, cell_w = 400, cell_h = 120;
  for (int row = 0; row <= 6; ++row) {
    page.Fill(left, top + row * cell_h, 4 * cell_w, 4);
  }
  for (int col = 0; col <= 4; ++col) {
    page.Fill(left + col * cell_w, top, 4, 6 * cell_h + 4);
  }
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 4; ++col) {
      TextLine(&page, bmf, left + col * cell_w + 40, top + row * cell_h + 75, "cell text");
    }
  }
  bmfDestroy(&bmf);
  return page.pix().copy();
}

// The two-column page with specks scattered over its margins and gutter.
inline Image SpecklePage() {
  Image pix = TwoColumnPage(false);
  unsigned state = 12345;
  for (int i = 0; i < 400; ++i) {
    state = state * 1103515245u + 12345u;
    const int x = static_cast<int>((state >> 8) % (kPageWidth - 10));
    state = state * 1103515245u + 12345u;
    const int y = static_cast<int>((state >> 8) % (kPageHeight - 10));
    pixRasterop(pix, x, y, 2, 2, PIX_SET, nullptr, 0, 0);
  }
  return pix;
}

// The two-column page turned a quarter, so that its lines run upwards.
inline Image VerticalTextPage() {
  Image pix = TwoColumnPage(false);
  Image turned(pixRotateOrth(pix, 3));
  pix.destroy();
  return turned;
}

inline Image EmptyPage() {
  return Image(pixCreate(kPageWidth, kPageHeight, 1));
}

// A page through layout analysis as the engine drives it: rule lines and
// photos found and removed, blobs traced, the column finder's operations in
// their order, and, when asked, text ordering.
struct LayoutRun {
  BLOCK_LIST blocks;
  TO_BLOCK_LIST to_blocks;
  BLOBNBOX_LIST diacritics;
  FCOORD deskew;
  FCOORD reskew;
  int result = -1;
  // Whether a column finder was made (the text was big enough).
  bool analysed = false;
  // The length of the finder's chain of transforms before and after
  // FindBlocks.
  int denorm_levels_before = 0;
  int denorm_levels_after = 0;

  static int DenormLevels(const DENORM *denorm) {
    int levels = 0;
    for (; denorm != nullptr; denorm = denorm->predecessor()) {
      ++levels;
    }
    return levels;
  }

  // When lean is given, it replaces the page's vertical direction that
  // rule-line finding measured.
  LayoutRun(Image page, int mode, bool right_to_left = false, bool order_text = false,
            const ICOORD *lean = nullptr) {
    Image pix = page.copy();
    const int width = pixGetWidth(pix);
    const int height = pixGetHeight(pix);
    int vertical_x = 0;
    int vertical_y = 1;
    TabVector_LIST v_lines;
    TabVector_LIST h_lines;
    LineFinder::FindAndRemoveLines(300, false, pix, &vertical_x, &vertical_y, nullptr, &v_lines,
                                   &h_lines);
    Image photo_mask = ImageFind::FindImages(pix, nullptr);
    if (mode < 1 || mode > 3) {
      v_lines.clear();
    }
    if (lean != nullptr) {
      vertical_x = lean->x();
      vertical_y = lean->y();
    }
    auto *page_block = new BLOCK("", true, 0, 0, 0, 0, width, height);
    page_block->set_right_to_left(right_to_left);
    BLOCK_LIST page_blocks;
    BLOCK_IT(&page_blocks).add_to_end(page_block);
    TO_BLOCK_LIST page_to_blocks;
    testing_textord::TestTextord().find_components(pix, &page_blocks, &page_to_blocks);
    TO_BLOCK *to_block = TO_BLOCK_IT(&page_to_blocks).data();
    if (to_block->line_size >= 2.0f) {
      analysed = true;
      const TBOX &box = to_block->block->pdblk.bounding_box();
      auto finder = std::make_unique<ColumnFinder>(static_cast<int>(to_block->line_size),
                                                   box.botleft(), box.topright(), 300, false, 0.75,
                                                   &v_lines, &h_lines, vertical_x, vertical_y);
      const auto psm = static_cast<PageSegMode>(mode);
      finder->SetupAndFilterNoise(psm, photo_mask, to_block);
      BLOBNBOX_CLIST osd_blobs;
      bool vertical = false;
      if (mode <= 3 || mode == 12) {
        vertical = finder->IsVerticallyAlignedText(0.5, to_block, &osd_blobs);
      }
      osd_blobs.shallow_clear();
      finder->CorrectOrientation(to_block, vertical, 0);
      denorm_levels_before = DenormLevels(finder->denorm());
      result = finder->FindBlocks(psm, Image(), 0, to_block, photo_mask, Image(), Image(), nullptr,
                                  &blocks, &diacritics, &to_blocks);
      finder->GetDeskewVectors(&deskew, &reskew);
      denorm_levels_after = DenormLevels(finder->denorm());
    }
    v_lines.clear();
    h_lines.clear();
    photo_mask.destroy();
    if (order_text && !to_blocks.empty()) {
      float gradient = 0.0f;
      testing_textord::TestTextord().TextordPage(static_cast<PageSegMode>(mode), reskew, width,
                                                 height, pix, Image(), Image(), false, &diacritics,
                                                 &blocks, &to_blocks, &gradient);
    }
    pix.destroy();
  }
};

} // namespace testing_colfind
} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TEXTORD_COLFIND_PAGES_H_
