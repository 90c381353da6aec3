// Small 1-bit page images for the text-ordering tests, drawn in page
// coordinates (y upwards, image row = height - 1 - y).
#ifndef ZORVANGEL_TESTS_TEXTORD_PAGE_IMAGE_H_
#define ZORVANGEL_TESTS_TEXTORD_PAGE_IMAGE_H_

#include <allheaders.h>

#include "image.h"

namespace zorvangel {
namespace testing_pages {

// Owns one Leptonica image.
class PageImage {
 public:
  PageImage(int width, int height) : pix_(pixCreate(width, height, 1)) {}
  ~PageImage() { pix_.destroy(); }
  PageImage(const PageImage &) = delete;
  PageImage &operator=(const PageImage &) = delete;

  Image image() const { return pix_; }
  int width() const { return pixGetWidth(pix_); }
  int height() const { return pixGetHeight(pix_); }

  void Ink(int x, int y) { pixSetPixel(pix_, x, height() - 1 - y, 1); }
  void Clear(int x, int y) { pixSetPixel(pix_, x, height() - 1 - y, 0); }
  // Ink over [left, right) x [bottom, top).
  void Fill(int left, int bottom, int right, int top) {
    for (int y = bottom; y < top; ++y) {
      for (int x = left; x < right; ++x) {
        Ink(x, y);
      }
    }
  }
  void Erase(int left, int bottom, int right, int top) {
    for (int y = bottom; y < top; ++y) {
      for (int x = left; x < right; ++x) {
        Clear(x, y);
      }
    }
  }
  // A frame of the given thickness round [left, right) x [bottom, top).
  void Frame(int left, int bottom, int right, int top, int thickness) {
    Fill(left, bottom, right, top);
    Erase(left + thickness, bottom + thickness, right - thickness, top - thickness);
  }

 private:
  Image pix_;
};

} // namespace testing_pages
} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TEXTORD_PAGE_IMAGE_H_
