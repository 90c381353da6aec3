#include "seed_fill.h"

#include <allheaders.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvangel {

namespace {

// Leptonica stops after this many pairs of passes, whole or not.
constexpr int kMostPassPairs = 40;

// Spreads word's set bits sideways along the runs of mask within the word.
uint32_t SpreadInWord(uint32_t word, uint32_t mask) {
  uint32_t before;
  do {
    before = word;
    word = (word | (word << 1) | (word >> 1)) & mask;
  } while (word != before);
  return word;
}

// The words of a row that hold any of the mask: first .. end - 1.
struct WordSpan {
  int first = 0;
  int end = 0;
};

// One pass over the rows in direction kStep (1: top down, left to right;
// -1: bottom up, right to left), each word taking what its already visited
// neighbours (the row before and the word before) reach. Only the words of
// each row's span are visited: elsewhere the mask, and so the fill, is
// clear. True when a word changed.
template <int kStep>
bool FillPass(uint32_t *fill, const uint32_t *mask, const std::vector<WordSpan> &spans, int wpl,
              int height) {
  bool changed = false;
  for (int r = 0; r < height; ++r) {
    int row = kStep > 0 ? r : height - 1 - r;
    const WordSpan &span = spans[row];
    if (span.first == span.end) {
      continue;
    }
    uint32_t *line = fill + static_cast<size_t>(row) * wpl;
    const uint32_t *mask_line = mask + static_cast<size_t>(row) * wpl;
    bool has_before = r > 0;
    const uint32_t *before = line - static_cast<ptrdiff_t>(kStep) * wpl;
    for (int i = span.first; i < span.end; ++i) {
      int w = kStep > 0 ? i : span.end - 1 - (i - span.first);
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
      if (kStep > 0 && w > 0) {
        word |= line[w - 1] << 31;
      } else if (kStep < 0 && w + 1 < wpl) {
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
  std::vector<WordSpan> spans(height);
  for (int row = 0; row < height; ++row) {
    uint32_t *line = fill + static_cast<size_t>(row) * wpl;
    const uint32_t *mask_line = mask_data + static_cast<size_t>(row) * wpl;
    WordSpan &span = spans[row];
    for (int w = 0; w < wpl; ++w) {
      uint32_t m = mask_line[w];
      if (m == 0) {
        line[w] = 0;
        continue;
      }
      if (span.first == span.end) {
        span.first = w;
      }
      span.end = w + 1;
      uint32_t word = line[w] & m;
      line[w] = word != 0 ? SpreadInWord(word, m) : 0;
    }
  }
  // Each pair of passes carries the fill along every path that turns
  // back at most once; the fill is whole when a pair changes nothing.
  bool changed = true;
  for (int pair = 0; changed && pair < kMostPassPairs; ++pair) {
    changed = FillPass<1>(fill, mask_data, spans, wpl, height);
    changed = FillPass<-1>(fill, mask_data, spans, wpl, height) || changed;
  }
}

} // namespace zorvangel
