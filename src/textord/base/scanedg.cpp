#include "scanedg.h"

#include <allheaders.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "edgloop.h"
#include "errcode.h"
#include "polyblk.h"
#include "tprintf.h"

namespace zorvangel {

// Colours of the row buffer.
constexpr uint8_t kInk = 0;
constexpr uint8_t kBackground = 1;

// Coordinates of the tracer are int16 lattice points.
constexpr int kMaxImageSize = 32767;

static CRACKEDGE *new_crack(CrackPos *pos) {
  CRACKEDGE *crack = *pos->free_cracks;
  if (crack != nullptr) {
    *pos->free_cracks = crack->next;
  } else if (pos->store != nullptr) {
    crack = pos->store->Make();
  } else {
    crack = new CRACKEDGE;
  }
  return crack;
}

// Links a new crack to join: a chain of its own without join, before join
// when it ends where join starts, after join otherwise.
static void link_crack(CRACKEDGE *crack, CRACKEDGE *join) {
  if (join == nullptr) {
    crack->next = crack;
    crack->prev = crack;
  } else if (crack->pos.x() + crack->stepx == join->pos.x() &&
             crack->pos.y() + crack->stepy == join->pos.y()) {
    crack->next = join;
    crack->prev = join->prev;
    join->prev->next = crack;
    join->prev = crack;
  } else {
    crack->prev = join;
    crack->next = join->next;
    join->next->prev = crack;
    join->next = crack;
  }
}

CRACKEDGE *v_edge(int sign, CRACKEDGE *join, CrackPos *pos) {
  CRACKEDGE *crack = new_crack(pos);
  crack->stepx = 0;
  if (sign > 0) {
    crack->pos = ICOORD(pos->x, pos->y);
    crack->stepy = 1;
    crack->stepdir = 3;
  } else {
    crack->pos = ICOORD(pos->x, pos->y + 1);
    crack->stepy = -1;
    crack->stepdir = 1;
  }
  link_crack(crack, join);
  return crack;
}

CRACKEDGE *h_edge(int sign, CRACKEDGE *join, CrackPos *pos) {
  CRACKEDGE *crack = new_crack(pos);
  crack->stepy = 0;
  if (sign > 0) {
    crack->pos = ICOORD(pos->x + 1, pos->y + 1);
    crack->stepx = -1;
    crack->stepdir = 0;
  } else {
    crack->pos = ICOORD(pos->x, pos->y + 1);
    crack->stepx = 1;
    crack->stepdir = 2;
  }
  link_crack(crack, join);
  return crack;
}

// Joins two open chain ends meeting at one point. When they are the two ends
// of one chain, the loop is complete: it becomes an outline and its records
// go back to the free list.
static void join_crack_chains(CRACKEDGE *edge1, CRACKEDGE *edge2, CRACKEDGE **free_cracks,
                              C_OUTLINE_IT *outline_it) {
  if (edge1->pos.x() + edge1->stepx != edge2->pos.x() ||
      edge1->pos.y() + edge1->stepy != edge2->pos.y()) {
    std::swap(edge1, edge2);
  }
  if (edge1->next == edge2) {
    complete_edge(edge1, outline_it);
    edge1->prev->next = *free_cracks;
    *free_cracks = edge1;
  } else {
    edge2->prev->next = edge1->next;
    edge1->next->prev = edge2->prev;
    edge1->next = edge2;
    edge2->prev = edge1;
  }
}

// Clears the bits of cells from .. to - 1 of a packed row.
static void clear_cells(uint32_t *bits, int from, int to) {
  for (int x = from; x < to;) {
    int bit = x & 31;
    int count = std::min(32 - bit, to - x);
    uint32_t span = count == 32 ? ~0u : ((1u << count) - 1) << (32 - bit - count);
    bits[x >> 5] &= ~span;
    x += count;
  }
}

// Clears in the packed row (cells left .. right - 1) every cell that lies
// outside the block on row y.
static void mask_row_outside_block(PDBLK *block, int y, int left, int right, uint32_t *bits) {
  if (block->poly_block() != nullptr) {
    PB_LINE_IT line_it(block->poly_block());
    std::unique_ptr<ICOORDELT_LIST> segments(line_it.get_line(static_cast<int16_t>(y)));
    int x = left;
    ICOORDELT_IT seg_it(segments.get());
    if (!segments->empty()) {
      for (seg_it.mark_cycle_pt(); !seg_it.cycled_list(); seg_it.forward()) {
        int start = std::clamp<int>(seg_it.data()->x(), left, right);
        int end = std::clamp<int>(seg_it.data()->x() + seg_it.data()->y(), left, right);
        if (x < start) {
          clear_cells(bits, x - left, start - left);
        }
        x = std::max(x, end);
      }
    }
    if (x < right) {
      clear_cells(bits, x - left, right - left);
    }
  } else {
    BLOCK_LINE_IT line_it(block);
    int16_t width = 0;
    int start = line_it.get_line(static_cast<int16_t>(y), width);
    int end = std::clamp(start + width, left, right);
    start = std::clamp(start, left, right);
    if (left < start) {
      clear_cells(bits, 0, start - left);
    }
    if (end < right) {
      clear_cells(bits, end - left, right - left);
    }
  }
}

// Packs image row line's pixels left .. right - 1 into bits, cell x - left
// at bit 31 - (x - left) % 32 of word (x - left) / 32, and nothing past
// right.
static void pack_row(const l_uint32 *line, int wpl, int left, int right, uint32_t *bits) {
  int cells = right - left;
  int words = (cells + 31) / 32;
  int shift = left & 31;
  for (int c = 0; c < words; ++c) {
    int w = (left >> 5) + c;
    uint32_t word = line[w] << shift;
    if (shift != 0 && w + 1 < wpl) {
      word |= line[w + 1] >> (32 - shift);
    }
    bits[c] = word;
  }
  int used = cells & 31;
  if (used != 0) {
    bits[words - 1] &= ~0u << (32 - used);
  }
}

// Scans one row of cells left .. right - 1 (packed, a set bit is ink)
// against the open chains of the row above (the column slots), then closes
// the row at the right edge. open tells for each 32 cells whether any
// column slot among them holds a chain.
static void scan_crack_row(const uint32_t *bits, int left, int right, CrackPos *pos,
                           CRACKEDGE **columns, uint8_t *open, C_OUTLINE_IT *outline_it) {
  CRACKEDGE *hedge = nullptr;
  uint8_t prevcolour = kBackground;
  uint8_t abovecolour = kBackground;
  int cells = right - left;
  for (int start = 0; start < cells; start += 32) {
    int c = start >> 5;
    int end = std::min(start + 32, cells);
    // Without an open horizontal crack the colour above equals the last
    // one; 32 cells of that colour under no chain change nothing.
    if (hedge == nullptr && open[c] == 0) {
      uint32_t all = end - start == 32 ? ~0u : ~0u << (32 - (end - start));
      uint32_t same = prevcolour == kInk ? all : 0;
      if (bits[c] == same) {
        continue;
      }
    }
    bool any_open = false;
    for (int i = start; i < end; ++i) {
      int x = left + i;
      pos->x = x;
      uint8_t colour = (bits[c] >> (31 - (i & 31))) & 1 ? kInk : kBackground;
      CRACKEDGE *&vedge = columns[i];
      if (vedge != nullptr) {
        abovecolour = kInk + kBackground - abovecolour;
        if (colour == prevcolour) {
          if (colour == abovecolour) {
            join_crack_chains(hedge, vedge, pos->free_cracks, outline_it);
            hedge = nullptr;
          } else {
            hedge = h_edge(abovecolour - colour, vedge, pos);
          }
          vedge = nullptr;
        } else if (colour == abovecolour) {
          vedge = v_edge(colour - prevcolour, vedge, pos);
        } else if (colour == kBackground) {
          join_crack_chains(hedge, vedge, pos->free_cracks, outline_it);
          hedge = h_edge(abovecolour - colour, nullptr, pos);
          vedge = v_edge(colour - prevcolour, hedge, pos);
        } else {
          CRACKEDGE *top = h_edge(abovecolour - colour, vedge, pos);
          vedge = v_edge(colour - prevcolour, hedge, pos);
          hedge = top;
        }
      } else {
        if (colour != prevcolour) {
          vedge = v_edge(colour - prevcolour, hedge, pos);
          hedge = vedge;
        }
        if (colour != abovecolour) {
          hedge = h_edge(abovecolour - colour, hedge, pos);
        } else {
          hedge = nullptr;
        }
      }
      any_open = any_open || vedge != nullptr;
      prevcolour = colour;
    }
    open[c] = any_open ? 1 : 0;
  }
  // The closing column at x = right, against the background outside.
  pos->x = right;
  CRACKEDGE *&vedge = columns[right - left];
  int sign = prevcolour == kInk ? 1 : -1;
  if (hedge != nullptr) {
    if (vedge != nullptr) {
      join_crack_chains(hedge, vedge, pos->free_cracks, outline_it);
      vedge = nullptr;
    } else {
      vedge = v_edge(sign, hedge, pos);
    }
  } else if (vedge != nullptr) {
    vedge = v_edge(sign, vedge, pos);
  }
}

void block_edges(Image t_pix, PDBLK *block, C_OUTLINE_IT *outline_it) {
  int width = pixGetWidth(t_pix);
  int height = pixGetHeight(t_pix);
  if (width > kMaxImageSize || height > kMaxImageSize) {
    tprintf("Input image too large! (%d, %d)\n", width, height);
    return;
  }
  int wpl = pixGetWpl(t_pix);
  const l_uint32 *data = pixGetData(t_pix);
  ICOORD bleft;
  ICOORD tright;
  block->bounding_box(bleft, tright);
  // A zone may reach past the image: only its part on the image is traced.
  int left = std::max<int>(bleft.x(), 0);
  int bottom = std::max<int>(bleft.y(), 0);
  int right = std::min<int>(tright.x(), width);
  int top = std::min<int>(tright.y(), height);
  if (right <= left || top <= bottom) {
    return;
  }
  ASSERT_HOST(right <= width);
  ASSERT_HOST(top <= height);

  int block_width = right - left;
  std::vector<CRACKEDGE *> columns(block_width + 1, nullptr);
  std::vector<uint32_t> bits((block_width + 31) / 32, 0);
  std::vector<uint8_t> open(bits.size(), 0);
  CrackStore store;
  CRACKEDGE *free_cracks = nullptr;
  CrackPos pos = {&free_cracks, 0, 0, &store};
  for (int y = top - 1; y >= bottom - 1; --y) {
    if (y >= bottom) {
      const l_uint32 *line = data + static_cast<size_t>(height - 1 - y) * wpl;
      pack_row(line, wpl, left, right, bits.data());
      mask_row_outside_block(block, y, left, right, bits.data());
    } else {
      std::fill(bits.begin(), bits.end(), 0);
    }
    pos.y = y;
    scan_crack_row(bits.data(), left, right, &pos, columns.data(), open.data(), outline_it);
  }
}

} // namespace zorvangel
