#include "image_rect.h"

#include <allheaders.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvangel {

namespace {

// The bits of columns from .. to - 1 within word index word (pixel x at bit
// 31 - x % 32).
uint32_t ColumnMask(int word, int from, int to) {
  int first = std::max(from - word * 32, 0);
  int last = std::min(to - word * 32, 32); // one past
  uint32_t high = first == 0 ? ~0u : ~0u >> first;
  uint32_t low = last == 32 ? ~0u : ~(~0u >> last);
  return high & low;
}

// The set bits of a word, in plain arithmetic that the compiler can run on
// several words at once.
uint32_t Bits(uint32_t word) {
  word = word - ((word >> 1) & 0x55555555u);
  word = (word & 0x33333333u) + ((word >> 2) & 0x33333333u);
  word = (word + (word >> 4)) & 0x0f0f0f0fu;
  return (word * 0x01010101u) >> 24;
}

// The words of the part of a rectangle on a 1-bit image: rows top ..
// bottom - 1, words first_word .. last_word of each, the two end words cut
// to the rectangle's columns by their masks.
struct RectWords {
  const uint32_t *data;
  size_t wpl;
  int top, bottom;
  int first_word, last_word;
  uint32_t first_mask, last_mask;
};

// False when the part is empty or there is no 1-bit image.
bool WordsOfRect(Image pix, int x, int y, int width, int height, RectWords *rect) {
  if (pix == nullptr || pixGetDepth(pix) != 1) {
    return false;
  }
  int left = std::max(x, 0);
  int right = std::min(static_cast<long>(x) + width, static_cast<long>(pixGetWidth(pix)));
  rect->top = std::max(y, 0);
  rect->bottom = std::min(static_cast<long>(y) + height, static_cast<long>(pixGetHeight(pix)));
  if (left >= right || rect->top >= rect->bottom) {
    return false;
  }
  rect->data = pixGetData(pix);
  rect->wpl = pixGetWpl(pix);
  rect->first_word = left >> 5;
  rect->last_word = (right - 1) >> 5;
  rect->first_mask = ColumnMask(rect->first_word, left, right);
  rect->last_mask = ColumnMask(rect->last_word, left, right);
  return true;
}

} // namespace

int CountPixelsInRect(Image pix, int x, int y, int width, int height) {
  RectWords r;
  if (!WordsOfRect(pix, x, y, width, height, &r)) {
    return 0;
  }
  long count = 0;
  for (int row = r.top; row < r.bottom; ++row) {
    const uint32_t *line = r.data + row * r.wpl;
    if (r.first_word == r.last_word) {
      count += Bits(line[r.first_word] & r.first_mask & r.last_mask);
      continue;
    }
    uint32_t row_count =
        Bits(line[r.first_word] & r.first_mask) + Bits(line[r.last_word] & r.last_mask);
    for (int w = r.first_word + 1; w < r.last_word; ++w) {
      row_count += Bits(line[w]);
    }
    count += row_count;
  }
  return static_cast<int>(count);
}

bool AnyPixelInRect(Image pix, int x, int y, int width, int height) {
  RectWords r;
  if (!WordsOfRect(pix, x, y, width, height, &r)) {
    return false;
  }
  for (int row = r.top; row < r.bottom; ++row) {
    const uint32_t *line = r.data + row * r.wpl;
    // With one word the two masks are the same.
    uint32_t any = (line[r.first_word] & r.first_mask) | (line[r.last_word] & r.last_mask);
    for (int w = r.first_word + 1; w < r.last_word; ++w) {
      any |= line[w];
    }
    if (any != 0) {
      return true;
    }
  }
  return false;
}

// Leptonica's answer, for rectangles partly or wholly off the image.
static bool LeptonicaForeground(Image pix, int x, int y, int width, int height, int *found_x,
                                int *found_y, int *found_width, int *found_height) {
  Box *rect = boxCreate(x, y, width, height);
  if (rect == nullptr) {
    return false;
  }
  Box *ink = nullptr;
  pixClipBoxToForeground(pix, rect, nullptr, &ink);
  boxDestroy(&rect);
  if (ink == nullptr) {
    return false;
  }
  boxGetGeometry(ink, found_x, found_y, found_width, found_height);
  boxDestroy(&ink);
  return true;
}

bool ForegroundInRect(Image pix, int x, int y, int width, int height, int *found_x, int *found_y,
                      int *found_width, int *found_height) {
  if (pix == nullptr || pixGetDepth(pix) != 1) {
    return false;
  }
  if (x < 0 || y < 0 || width < 1 || height < 1 ||
      static_cast<long>(x) + width > pixGetWidth(pix) ||
      static_cast<long>(y) + height > pixGetHeight(pix)) {
    return LeptonicaForeground(pix, x, y, width, height, found_x, found_y, found_width,
                               found_height);
  }
  const uint32_t *data = pixGetData(pix);
  size_t wpl = pixGetWpl(pix);
  int right = x + width;
  int first_word = x >> 5;
  int last_word = (right - 1) >> 5;
  int words = last_word - first_word + 1;
  // The OR of the rows with ink, per word, gives the columns.
  std::vector<uint32_t> columns(words, 0);
  int top = -1;
  int bottom = -1;
  for (int row = y; row < y + height; ++row) {
    const uint32_t *line = data + row * wpl + first_word;
    uint32_t any = 0;
    for (int w = 0; w < words; ++w) {
      uint32_t word = line[w];
      if (w == 0 || w == words - 1) {
        word &= ColumnMask(first_word + w, x, right);
      }
      columns[w] |= word;
      any |= word;
    }
    if (any != 0) {
      if (top < 0) {
        top = row;
      }
      bottom = row;
    }
  }
  if (top < 0) {
    return false;
  }
  int first = 0;
  while (columns[first] == 0) {
    ++first;
  }
  int last = words - 1;
  while (columns[last] == 0) {
    --last;
  }
  int left_x = (first_word + first) * 32 + __builtin_clz(columns[first]);
  int right_x = (first_word + last) * 32 + 31 - __builtin_ctz(columns[last]);
  *found_x = left_x;
  *found_y = top;
  *found_width = right_x - left_x + 1;
  *found_height = bottom - top + 1;
  return true;
}

} // namespace zorvangel
