#include "seed_fill.h"

#include <allheaders.h>

#include <cstddef>
#include <cstdint>

namespace zorvangel {

namespace {

// Spreads word's set bits sideways along the runs of mask within the word.
uint32_t SpreadInWord(uint32_t word, uint32_t mask) {
  uint32_t before;
  do {
    before = word;
    word = (word | (word << 1) | (word >> 1)) & mask;
  } while (word != before);
  return word;
}

// One pass over the rows in direction step (1: top down, left to right;
// -1: bottom up, right to left), each word taking what its already visited
// neighbours (the row before and the word before) reach. True when a word
// changed.
bool FillPass(int step, uint32_t *fill, const uint32_t *mask, int wpl, int height) {
  bool changed = false;
  int first_row = step > 0 ? 0 : height - 1;
  for (int row = first_row; row >= 0 && row < height; row += step) {
    uint32_t *line = fill + static_cast<size_t>(row) * wpl;
    const uint32_t *mask_line = mask + static_cast<size_t>(row) * wpl;
    bool has_before = step > 0 ? row > 0 : row + 1 < height;
    const uint32_t *before = line - static_cast<ptrdiff_t>(step) * wpl;
    for (int i = 0; i < wpl; ++i) {
      int w = step > 0 ? i : wpl - 1 - i;
      uint32_t m = mask_line[w];
      if (m == 0) {
        continue;
      }
      uint32_t word = line[w];
      if (has_before) {
        uint32_t above = before[w];
        word |= above | (above << 1) | (above >> 1);
        if (w > 0) {
          word |= before[w - 1] << 31;
        }
        if (w + 1 < wpl) {
          word |= before[w + 1] >> 31;
        }
      }
      if (step > 0 && w > 0) {
        word |= line[w - 1] << 31;
      } else if (step < 0 && w + 1 < wpl) {
        word |= line[w + 1] >> 31;
      }
      word &= m;
      if (word == line[w]) {
        continue;
      }
      line[w] = SpreadInWord(word, m);
      changed = true;
    }
  }
  return changed;
}

} // namespace

void SeedFill8(Image seed, Image mask) {
  if (seed == nullptr || mask == nullptr || pixGetDepth(seed) != 1 || pixGetDepth(mask) != 1 ||
      pixGetWidth(seed) != pixGetWidth(mask) || pixGetHeight(seed) != pixGetHeight(mask) ||
      pixGetWpl(seed) != pixGetWpl(mask)) {
    pixSeedfillBinary(seed, seed, mask, 8);
    return;
  }
  int height = pixGetHeight(seed);
  int wpl = pixGetWpl(seed);
  if (height <= 0 || wpl <= 0) {
    return;
  }
  // Leptonica clears the mask's padding bits, the caller's image: so do we,
  // and then the seed outside the mask, padding included, seeds nothing.
  // Every word is spread within itself from the start, so that a pass need
  // only spread a word that its neighbours added to.
  pixSetPadBits(mask, 0);
  uint32_t *fill = pixGetData(seed);
  const uint32_t *mask_data = pixGetData(mask);
  size_t words = static_cast<size_t>(wpl) * height;
  for (size_t i = 0; i < words; ++i) {
    uint32_t word = fill[i] & mask_data[i];
    fill[i] = word != 0 ? SpreadInWord(word, mask_data[i]) : 0;
  }
  // Each pair of passes carries the fill along every path that turns
  // back at most once; the fill is whole when a pair changes nothing.
  bool changed = true;
  while (changed) {
    changed = FillPass(1, fill, mask_data, wpl, height);
    changed = FillPass(-1, fill, mask_data, wpl, height) || changed;
  }
}

} // namespace zorvangel
