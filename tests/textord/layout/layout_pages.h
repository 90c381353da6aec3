// Leptonica-drawn 1-bit pages for the layout tests, in image coordinates
// (origin top left, y downwards).
#ifndef ZORVANGEL_TESTS_TEXTORD_LAYOUT_PAGES_H_
#define ZORVANGEL_TESTS_TEXTORD_LAYOUT_PAGES_H_

#include <allheaders.h>

#include <string>

#include "image.h"

namespace zorvangel {
namespace testing_layout {

// Owns one 1-bit page.
class Page {
 public:
  Page(int width, int height) : pix_(pixCreate(width, height, 1)) {}
  explicit Page(Image pix) : pix_(pix) {}
  ~Page() { pix_.destroy(); }
  Page(const Page &) = delete;
  Page &operator=(const Page &) = delete;

  Image pix() const { return pix_; }
  int width() const { return pixGetWidth(pix_); }
  int height() const { return pixGetHeight(pix_); }

  void Fill(int x, int y, int w, int h) { pixRasterop(pix_, x, y, w, h, PIX_SET, nullptr, 0, 0); }
  // Lines of text in Leptonica's bitmap font, top to bottom from (x, y), with
  // their baselines line_height apart.
  void Text(int x, int y, int line_height, int lines, const std::string &text, int size = 10) {
    L_Bmf *bmf = bmfCreate(nullptr, size);
    for (int i = 0; i < lines; ++i) {
      l_int32 width = 0;
      l_int32 overflow = 0;
      pixSetTextline(pix_, bmf, text.c_str(), 1, x, y + i * line_height, &width, &overflow);
    }
    bmfDestroy(&bmf);
  }
  int Count() const { return CountIn(0, 0, width(), height()); }
  int CountIn(int x, int y, int w, int h) const {
    Box *box = boxCreate(x, y, w, h);
    Pix *clip = pixClipRectangle(pix_, box, nullptr);
    boxDestroy(&box);
    l_int32 count = 0;
    if (clip != nullptr) {
      pixCountPixels(clip, &count, nullptr);
      pixDestroy(&clip);
    }
    return count;
  }

 private:
  Image pix_;
};

// A dithered grey photo of w x h at (x, y): a smooth ramp with a darker disc.
inline void DrawDitheredPhoto(Page *page, int x, int y, int w, int h) {
  Pix *grey = pixCreate(w, h, 8);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      int dx = col - w / 2;
      int dy = row - h / 2;
      int value = 60 + 120 * col / w + 40 * row / h;
      if (dx * dx + dy * dy < (h / 3) * (h / 3)) {
        value -= 40;
      }
      pixSetPixel(grey, col, row, value);
    }
  }
  Pix *dithered = pixDitherToBinary(grey);
  pixRasterop(page->pix(), x, y, w, h, PIX_SRC, dithered, 0, 0);
  pixDestroy(&dithered);
  pixDestroy(&grey);
}

} // namespace testing_layout
} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TEXTORD_LAYOUT_PAGES_H_
