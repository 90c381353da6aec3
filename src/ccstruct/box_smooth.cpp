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

  // The sums are those of Leptonica's accumulator: the box of row y holds
  // rows max(y - 1 - hc, 0) + 1 .. min(y + hc, height - 1), so row 0 (and
  // likewise column 0) never counts, which the border factors then make up.
  // column_sums holds each column's sum over the current row's box; the
  // original rows still needed for it after they are overwritten are kept
  // in a ring of hc + 1 rows.
  std::vector<uint32_t> column_sums(width, 0);
  std::vector<uint32_t> prefix(width, 0);
  std::vector<uint8_t> kept(static_cast<size_t>(hc + 1) * width);
  int low = 0; // rows (low, high] are in column_sums
  int high = 0;
  for (int y = 0; y < height; ++y) {
    uint32_t *line = data + y * wpl;
    const int new_low = std::max(y - 1 - hc, 0);
    const int new_high = std::min(y + hc, height - 1);
    for (int row = low + 1; row <= new_low; ++row) {
      const uint8_t *old = &kept[static_cast<size_t>(row % (hc + 1)) * width];
      for (int x = 0; x < width; ++x) {
        column_sums[x] -= old[x];
      }
    }
    for (int row = high + 1; row <= new_high; ++row) {
      const uint32_t *next = data + row * wpl;
      for (int x = 0; x < width; ++x) {
        column_sums[x] += GET_DATA_BYTE(next, x);
      }
    }
    low = new_low;
    high = new_high;
    uint8_t *keep = &kept[static_cast<size_t>(y % (hc + 1)) * width];
    for (int x = 0; x < width; ++x) {
      keep[x] = GET_DATA_BYTE(line, x);
    }
    uint32_t running = 0;
    for (int x = 0; x < width; ++x) {
      running += column_sums[x];
      prefix[x] = running;
    }
    const bool edge_row = y <= hc || y >= bottom_edge;
    float row_norm = 1.0f;
    if (y <= hc) {
      row_norm = static_cast<float>(full_height) / static_cast<float>(std::max(1, hc + y));
    } else if (y >= bottom_edge) {
      row_norm = static_cast<float>(full_height) / static_cast<float>(hc + height - y);
    }
    for (int x = 0; x < width; ++x) {
      const int left = std::max(x - 1 - wc, 0);
      const int right = std::min(x + wc, width - 1);
      uint32_t sum = prefix[right] - prefix[left];
      uint32_t value = static_cast<uint8_t>(norm * sum + 0.5);
      const bool edge_column = x <= wc || x >= right_edge;
      if (edge_row && edge_column) {
        value = static_cast<uint8_t>(std::min(value * row_norm * column_norm[x], 255.0f));
      } else if (edge_row) {
        value = static_cast<uint8_t>(std::min(value * row_norm, 255.0f));
      } else if (edge_column) {
        value = static_cast<uint8_t>(std::min(value * column_norm[x], 255.0f));
      }
      SET_DATA_BYTE(line, x, value);
    }
  }
  return true;
}

} // namespace zorvangel
