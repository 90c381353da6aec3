#include "morphology.h"

#include <allheaders.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace zorvangel {

namespace {

// Pixel x of a row is bit 31 - x % 32 of word x / 32. Outside the image
// every pixel counts as clear, for erosions as for dilations. Leptonica
// leaves the bits past the width set after an erosion and clear after a
// dilation; so do these passes, so that even the padding matches.

enum class Op { kErode, kDilate };

uint32_t Combine(Op op, uint32_t a, uint32_t b) {
  return op == Op::kErode ? a & b : a | b;
}

// Word i of the row read k pixels further on: pixel x of the result is
// pixel x + k of the row. The reads stay inside the buffer (the caller's
// margins see to it).
uint32_t ShiftedWord(const uint32_t *row, int i, int k) {
  int words = k >> 5; // floor, also for negative k
  int bits = k & 31;
  uint32_t high = row[i + words];
  if (bits == 0) {
    return high;
  }
  return (high << bits) | (row[i + words + 1] >> (32 - bits));
}

// The mask of the valid bits of a row's last word.
uint32_t LastWordMask(int width) {
  int used = width & 31;
  return used == 0 ? ~0u : ~0u << (32 - used);
}

void SetPadding(Op op, uint32_t *data, int wpl, int width, int height) {
  int words = (width + 31) / 32;
  uint32_t mask = LastWordMask(width);
  for (int y = 0; y < height; ++y) {
    uint32_t *line = data + static_cast<size_t>(y) * wpl;
    if (op == Op::kErode) {
      line[words - 1] |= ~mask;
      for (int i = words; i < wpl; ++i) {
        line[i] = ~0u;
      }
    } else {
      line[words - 1] &= mask;
      for (int i = words; i < wpl; ++i) {
        line[i] = 0;
      }
    }
  }
}

// Combines along each row the run of size pixels from x + origin - (size -
// 1) to x + origin (dilation) or from x - origin to x - origin + size - 1
// (erosion), by doubling: first runs of 1, 2, 4, ... pixels, then two
// overlapping runs of the largest power of two.
void RowPass(Op op, const uint32_t *src, uint32_t *dst, int wpl, int width, int height, int size) {
  int origin = size / 2;
  int lo = op == Op::kErode ? -origin : origin - size + 1; // always <= 0
  int left = (-lo + 31) / 32;
  int right = size / 32 + 2;
  int words = (width + 31) / 32;
  int span = left + words;
  uint32_t mask = LastWordMask(width);
  std::vector<uint32_t> first(left + words + right, 0);
  std::vector<uint32_t> second(first.size(), 0);
  for (int y = 0; y < height; ++y) {
    const uint32_t *in = src + static_cast<size_t>(y) * wpl;
    uint32_t *out = dst + static_cast<size_t>(y) * wpl;
    uint32_t any = 0;
    for (int i = 0; i < words - 1; ++i) {
      any |= in[i];
    }
    any |= in[words - 1] & mask;
    if (any == 0) {
      // Every run over an empty row holds its own clear pixel.
      std::memset(out, 0, sizeof(uint32_t) * words);
      continue;
    }
    uint32_t *cur = first.data();
    uint32_t *next = second.data();
    // The left margin holds the last row's runs: clear it.
    std::memset(cur, 0, sizeof(uint32_t) * left);
    std::memcpy(cur + left, in, sizeof(uint32_t) * words);
    cur[span - 1] &= mask;
    int run = 1;
    for (; 2 * run <= size; run *= 2) {
      for (int i = 0; i < span; ++i) {
        next[i] = Combine(op, cur[i], ShiftedWord(cur, i, run));
      }
      std::swap(cur, next);
    }
    int rest = size - run;
    if (rest == 0) {
      for (int i = 0; i < words; ++i) {
        out[i] = ShiftedWord(cur, left + i, lo);
      }
    } else {
      for (int i = 0; i < words; ++i) {
        out[i] = Combine(op, ShiftedWord(cur, left + i, lo), ShiftedWord(cur, left + i, lo + rest));
      }
    }
  }
}

// The same along each column, whole rows at a time.
void ColumnPass(Op op, const uint32_t *src, uint32_t *dst, int wpl, int height, int size) {
  int origin = size / 2;
  int lo = op == Op::kErode ? -origin : origin - size + 1;
  int above = -lo;
  int below = size;
  size_t row = static_cast<size_t>(wpl);
  // Rows -above .. height + below - 1; the ones outside the image stay clear.
  std::unique_ptr<uint32_t[]> buffer(new uint32_t[(above + height + below) * row]);
  uint32_t *base = buffer.get() + above * row;
  std::memset(buffer.get(), 0, sizeof(uint32_t) * above * row);
  std::memcpy(base, src, sizeof(uint32_t) * row * height);
  std::memset(base + height * row, 0, sizeof(uint32_t) * below * row);
  int first = -above;
  int run = 1;
  for (; 2 * run <= size; run *= 2) {
    // Row y + run is read before it is rewritten.
    for (int y = first; y < height; ++y) {
      uint32_t *line = base + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(row);
      const uint32_t *ahead = line + run * row;
      if (op == Op::kErode) {
        for (size_t i = 0; i < row; ++i) {
          line[i] &= ahead[i];
        }
      } else {
        for (size_t i = 0; i < row; ++i) {
          line[i] |= ahead[i];
        }
      }
    }
  }
  int rest = size - run;
  for (int y = 0; y < height; ++y) {
    const uint32_t *a = base + static_cast<ptrdiff_t>(y + lo) * static_cast<ptrdiff_t>(row);
    const uint32_t *b = a + rest * row;
    uint32_t *out = dst + y * row;
    if (op == Op::kErode) {
      for (size_t i = 0; i < row; ++i) {
        out[i] = a[i] & b[i];
      }
    } else {
      for (size_t i = 0; i < row; ++i) {
        out[i] = a[i] | b[i];
      }
    }
  }
}

bool Usable(Image pix, int width, int height) {
  return pix != nullptr && pixGetDepth(pix) == 1 && width >= 1 && height >= 1;
}

// One erosion or dilation by the rectangle, the rows first.
Image Apply(Op op, Image pix, int width, int height) {
  if (width == 1 && height == 1) {
    return pixCopy(nullptr, pix);
  }
  // Every word is written below.
  Image result = pixCreateTemplateNoInit(pix);
  if (result == nullptr) {
    return nullptr;
  }
  int w = pixGetWidth(pix);
  int h = pixGetHeight(pix);
  int wpl = pixGetWpl(pix);
  const uint32_t *src = pixGetData(pix);
  uint32_t *dst = pixGetData(result);
  if (width > 1 && height > 1) {
    RowPass(op, src, dst, wpl, w, h, width);
    // The column pass copies its input before it writes.
    ColumnPass(op, dst, dst, wpl, h, height);
  } else if (width > 1) {
    RowPass(op, src, dst, wpl, w, h, width);
  } else {
    ColumnPass(op, src, dst, wpl, h, height);
  }
  SetPadding(op, dst, wpl, w, h);
  return result;
}

} // namespace

Image ErodeRect(Image pix, int width, int height) {
  return Usable(pix, width, height) ? Apply(Op::kErode, pix, width, height) : nullptr;
}

Image DilateRect(Image pix, int width, int height) {
  return Usable(pix, width, height) ? Apply(Op::kDilate, pix, width, height) : nullptr;
}

// One operation after the other, as an opening or a closing.
static Image ApplyBoth(Op first, Op second, Image pix, int width, int height) {
  if (!Usable(pix, width, height)) {
    return nullptr;
  }
  if (width == 1 && height == 1) {
    return pixCopy(nullptr, pix);
  }
  Image middle = Apply(first, pix, width, height);
  if (middle == nullptr) {
    return nullptr;
  }
  Image result = Apply(second, middle, width, height);
  middle.destroy();
  return result;
}

Image OpenRect(Image pix, int width, int height) {
  return ApplyBoth(Op::kErode, Op::kDilate, pix, width, height);
}

Image CloseRect(Image pix, int width, int height) {
  return ApplyBoth(Op::kDilate, Op::kErode, pix, width, height);
}

} // namespace zorvangel
