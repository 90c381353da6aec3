#include "box_smooth.h"

#include <allheaders.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvangel {

bool BoxSmoothInPlace(Image pix, int half_width, int half_height) {
  if (pix == nullptr || pixGetDepth(pix) != 8 || pixGetColormap(pix) != nullptr) {
    return false;
  }
  const int width = pixGetWidth(pix);
  const int height = pixGetHeight(pix);
  int wc = half_width;
  int hc = half_height;
  if (wc <= 0 || hc <= 0) {
    return true;
  }
  // A kernel wider or taller than the image shrinks to fit, as Leptonica's.
  if (width < 2 * wc + 1 || height < 2 * hc + 1) {
    wc = std::min(wc, (width - 1) / 2);
    hc = std::min(hc, (height - 1) / 2);
  }
  if (wc == 0 || hc == 0) {
    return true;
  }
  uint32_t *data = pixGetData(pix);
  const size_t wpl = pixGetWpl(pix);
  const int full_width = 2 * wc + 1;
  const int full_height = 2 * hc + 1;
  const int right_edge = width - wc;
  const int bottom_edge = height - hc;
  // The same float arithmetic as Leptonica's, step by step, so that every
  // rounding falls the same way.
  const float norm = 1.0 / (static_cast<float>(full_width) * full_height);
  std::vector<float> column_norm(width, 1.0f);
  for (int x = 0; x < width; ++x) {
    if (x <= wc) {
      column_norm[x] = static_cast<float>(full_width) / static_cast<float>(std::max(1, wc + x));
    } else if (x >= right_edge) {
      column_norm[x] = static_cast<float>(full_width) / static_cast<float>(wc + width - x);
    }
  }

  // The mean of a full box is a function of its sum alone: for the usual
  // small kernels it is looked up. The largest sum is taken in 64 bits: in
  // 32 it wraps for a huge kernel and would pass for a small one.
  const uint64_t max_sum = 255ull * full_width * full_height;
  std::vector<uint8_t> mean_of;
  if (max_sum < (1u << 16)) {
    mean_of.resize(max_sum + 1);
    for (uint32_t sum = 0; sum <= max_sum; ++sum) {
      mean_of[sum] = static_cast<uint8_t>(norm * sum + 0.5);
    }
  }
  auto mean = [&](uint32_t sum) -> uint32_t {
    return mean_of.empty() ? static_cast<uint8_t>(norm * sum + 0.5) : mean_of[sum];
  };

  // The sums are those of Leptonica's accumulator: the box of row y holds
  // rows max(y - 1 - hc, 0) + 1 .. min(y + hc, height - 1), so row 0 (and
  // likewise column 0) never counts, which the border factors then make up.
  // column_sums holds each column's sum over the current row's box, in the
  // words' byte order so that whole rows add and subtract as plain bytes;
  // the original rows still needed for it after they are overwritten are
  // kept in a ring of hc + 1 rows.
  const size_t row_bytes = wpl * sizeof(uint32_t);
  std::vector<uint32_t> column_sums(row_bytes, 0);
  std::vector<uint32_t> prefix(width, 0);
  std::vector<uint8_t> kept(static_cast<size_t>(hc + 1) * row_bytes);
  // Pixel x of a row is byte x ^ 3 of a little-endian machine's words; the
  // macros say where it is on any machine.
  std::vector<int> byte_of(width);
  for (int x = 0; x < width; ++x) {
    uint32_t word = 0;
    SET_DATA_BYTE(&word, x & 3, 0xff);
    int in_word = 0;
    while ((reinterpret_cast<const uint8_t *>(&word))[in_word] != 0xff) {
      ++in_word;
    }
    byte_of[x] = (x & ~3) + in_word;
  }
  int low = 0; // rows (low, high] are in column_sums
  int high = 0;
  for (int y = 0; y < height; ++y) {
    uint32_t *line = data + y * wpl;
    auto *line_bytes = reinterpret_cast<uint8_t *>(line);
    const int new_low = std::max(y - 1 - hc, 0);
    const int new_high = std::min(y + hc, height - 1);
    for (int row = low + 1; row <= new_low; ++row) {
      const uint8_t *old = &kept[static_cast<size_t>(row % (hc + 1)) * row_bytes];
      for (size_t b = 0; b < row_bytes; ++b) {
        column_sums[b] -= old[b];
      }
    }
    for (int row = high + 1; row <= new_high; ++row) {
      const auto *next = reinterpret_cast<const uint8_t *>(data + row * wpl);
      for (size_t b = 0; b < row_bytes; ++b) {
        column_sums[b] += next[b];
      }
    }
    low = new_low;
    high = new_high;
    std::copy(line_bytes, line_bytes + row_bytes,
              kept.begin() + static_cast<size_t>(y % (hc + 1)) * row_bytes);
    uint32_t running = 0;
    for (int x = 0; x < width; ++x) {
      running += column_sums[byte_of[x]];
      prefix[x] = running;
    }
    const bool edge_row = y <= hc || y >= bottom_edge;
    float row_norm = 1.0f;
    if (y <= hc) {
      row_norm = static_cast<float>(full_height) / static_cast<float>(std::max(1, hc + y));
    } else if (y >= bottom_edge) {
      row_norm = static_cast<float>(full_height) / static_cast<float>(hc + height - y);
    }
    // Columns with a clipped box or a border factor, one at a time.
    auto edge_pixel = [&](int x) {
      const int left = std::max(x - 1 - wc, 0);
      const int right = std::min(x + wc, width - 1);
      uint32_t value = mean(prefix[right] - prefix[left]);
      const bool edge_column = x <= wc || x >= right_edge;
      if (edge_row && edge_column) {
        value = static_cast<uint8_t>(std::min(value * row_norm * column_norm[x], 255.0f));
      } else if (edge_row) {
        value = static_cast<uint8_t>(std::min(value * row_norm, 255.0f));
      } else if (edge_column) {
        value = static_cast<uint8_t>(std::min(value * column_norm[x], 255.0f));
      }
      line_bytes[byte_of[x]] = static_cast<uint8_t>(value);
    };
    const int inner_end = std::max(right_edge, wc + 1);
    for (int x = 0; x <= wc && x < width; ++x) {
      edge_pixel(x);
    }
    if (edge_row) {
      for (int x = wc + 1; x < inner_end; ++x) {
        edge_pixel(x);
      }
    } else {
      for (int x = wc + 1; x < inner_end; ++x) {
        line_bytes[byte_of[x]] = static_cast<uint8_t>(mean(prefix[x + wc] - prefix[x - 1 - wc]));
      }
    }
    for (int x = inner_end; x < width; ++x) {
      edge_pixel(x);
    }
  }
  return true;
}

} // namespace zorvangel
