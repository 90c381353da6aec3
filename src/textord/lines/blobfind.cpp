// Textord members (textord.h): blob extraction and size filtering.
#include "blobfind.h"

#include <allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ccstruct.h"
#include "edgblob.h"
#include "polyblk.h"
#include "rowmaking.h"
#include "statistc.h"
#include "stepblob.h"
#include "textord.h"
#include "tprintf.h"

namespace zorvangel {

// Coordinates of the page model are int16.
constexpr int kMaxImageSize = 32767;
// The top bucket of the blob-height histograms of size filtering.
constexpr int kMaxHeightBucket = 599;

// A block without a polygon counts as text.
static bool IsTextBlock(const BLOCK *block) {
  const POLY_BLOCK *poly = block->pdblk.poly_block();
  return poly == nullptr || poly->IsText();
}

// Gives each set pixel its city-block distance to the nearest clear one, counting everything
// outside the clipped rectangle as clear. On false the outputs are untouched: no image, not one
// bit deep, or no overlap.
bool DistancesInRect(Image pix, int x, int y, int width, int height, int *clip_width,
                     int *clip_height, std::vector<uint8_t> *distances) {
  if (pix == nullptr || pixGetDepth(pix) != 1) {
    return false;
  }
  int left = std::max(x, 0);
  int top = std::max(y, 0);
  int right =
      static_cast<int>(std::min(static_cast<long>(x) + width, static_cast<long>(pixGetWidth(pix))));
  int bottom = static_cast<int>(
      std::min(static_cast<long>(y) + height, static_cast<long>(pixGetHeight(pix))));
  if (left >= right || top >= bottom) {
    return false;
  }
  // Entry 0 of the result stands for pixel (left, top), which differs from (x, y) when the
  // rectangle starts outside the image.
  int w = right - left;
  int h = bottom - top;
  *clip_width = w;
  *clip_height = h;
  // Both passes skip clear pixels, so this zero is their final value.
  distances->assign(static_cast<size_t>(w) * h, 0);
  uint8_t *d = distances->data();
  const l_uint32 *data = pixGetData(pix);
  int wpl = pixGetWpl(pix);
  // Forward: one more than the least of the pixel above and the one to the
  // left, held at 255.
  for (int row = 0; row < h; ++row) {
    const l_uint32 *line = data + static_cast<size_t>(top + row) * wpl;
    uint8_t *out = d + static_cast<size_t>(row) * w;
    const uint8_t *above = row > 0 ? out - w : nullptr;
    for (int col = 0; col < w; ++col) {
      if (GET_DATA_BIT(line, left + col) == 0) {
        continue;
      }
      int least = std::min(above != nullptr ? above[col] : 0, col > 0 ? out[col - 1] : 0);
      // Without the cap, 256 would wrap to 0 in a byte and pass for a clear pixel.
      out[col] = static_cast<uint8_t>(std::min(least + 1, 255));
    }
  }
  // Backward: no more than one past the pixel below or to the right.
  for (int row = h - 1; row >= 0; --row) {
    uint8_t *out = d + static_cast<size_t>(row) * w;
    const uint8_t *below = row + 1 < h ? out + w : nullptr;
    for (int col = w - 1; col >= 0; --col) {
      if (out[col] == 0) {
        continue;
      }
      int least = std::min(below != nullptr ? below[col] : 0, col + 1 < w ? out[col + 1] : 0);
      // This pass can only lower a value. Across a stroke five pixels wide, far from its ends, the
      // forward pass leaves 1 2 3 4 5 and this one makes it 1 2 3 2 1.
      out[col] = static_cast<uint8_t>(std::min<int>(out[col], least + 1));
    }
  }
  return true;
}

// Estimates stroke widths from the ridges of the distance map: the median over the ridge pixels
// found across rows and across columns. A width of 0 means that too few were found to tell.
void SetBlobStrokeWidth(Image pix, BLOBNBOX *blob) {
  const TBOX &box = blob->bounding_box();
  int width = box.width();
  int height = box.height();
  // Cleared before the early returns, so that no exit leaves an older measurement on the blob.
  blob->set_horz_stroke_width(0.0f);
  blob->set_vert_stroke_width(0.0f);
  if (width <= 0 || height <= 0) {
    return;
  }
  // Boxes count y upward and image rows count downward: on an image 100 rows high, a box top of 90
  // starts at row 10.
  int pix_height = pixGetHeight(pix);
  std::vector<uint8_t> distances;
  // The clip may be smaller than the box where the box passes the image.
  if (!DistancesInRect(pix, box.left(), pix_height - box.top(), width, height, &width, &height,
                       &distances)) {
    return;
  }
  const uint8_t *dist = distances.data();
  auto value = [&](int x, int y) -> int { return dist[static_cast<size_t>(y) * width + x]; };
  // Horizontal runs: a ridge pixel, or a ridge two pixels wide, that is
  // level with its neighbours across the run.
  STATS h_stats(0, width + 1);
  for (int y = 0; y < height; ++y) {
    // Starting from 0 treats the outside as clear, so a ridge may lie in the first column. The
    // pixel under test is at x - 1, which means the last column serves only as a neighbour.
    int prev = 0;
    int pixel = value(0, y);
    for (int x = 1; x < width; ++x) {
      int next = value(x, y);
      int x0 = x - 1;
      // Asking for the same distance above and below keeps stroke ends and corners out, where the
      // distance says little about the width.
      if (pixel > prev && (y == 0 || value(x0, y - 1) == pixel) &&
          (y == height - 1 || value(x0, y + 1) == pixel)) {
        if (pixel > next) {
          // A single peak belongs to an odd width and a double one to an even width: 1 2 3 2 1
          // gives 3 * 2 - 1 = 5, and 1 2 2 1 gives 2 * 2 = 4.
          h_stats.add(pixel * 2 - 1, 1);
        } else if (pixel == next && x + 1 < width && value(x + 1, y) < pixel) {
          h_stats.add(pixel * 2, 1);
        }
      }
      prev = pixel;
      pixel = next;
    }
  }
  // The same search with the axes swapped, for strokes measured from top to bottom.
  STATS v_stats(0, height + 1);
  for (int x = 0; x < width; ++x) {
    int prev = 0;
    int pixel = value(x, 0);
    for (int y = 1; y < height; ++y) {
      int next = value(x, y);
      int y0 = y - 1;
      if (pixel > prev && (x == 0 || value(x - 1, y0) == pixel) &&
          (x == width - 1 || value(x + 1, y0) == pixel)) {
        if (pixel > next) {
          v_stats.add(pixel * 2 - 1, 1);
        } else if (pixel == next && y + 1 < height && value(x, y + 1) < pixel) {
          v_stats.add(pixel * 2, 1);
        }
      }
      prev = pixel;
      pixel = next;
    }
  }
  // Taken from the full box, since width and height may have been clipped by now. A box of 20 by
  // 30 asks for 12 samples.
  int quorum = (box.width() + box.height()) / 4;
  if (h_stats.get_total() >= quorum) {
    blob->set_horz_stroke_width(static_cast<float>(h_stats.ile(0.5)));
    if (v_stats.get_total() >= quorum) {
      blob->set_vert_stroke_width(static_cast<float>(v_stats.ile(0.5)));
    }
  } else if (v_stats.get_total() >= quorum || v_stats.get_total() > h_stats.get_total()) {
    blob->set_vert_stroke_width(static_cast<float>(v_stats.ile(0.5)));
  } else if (h_stats.get_total() > 2) {
    blob->set_horz_stroke_width(static_cast<float>(h_stats.ile(0.5)));
  }
}

// Moves every blob of the list into boxes appended to box_list.
static void BoxBlobs(Image pix, C_BLOB_LIST *blobs, BLOBNBOX_LIST *box_list) {
  C_BLOB_IT blob_it(blobs);
  BLOBNBOX_IT box_it(box_list);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    // Extraction empties the source list as the loop runs, so a second call on the same blocks
    // would find no blobs.
    C_BLOB *blob = blob_it.extract();
    auto *newblob = new BLOBNBOX(blob);
    // The blob has just left the list that held it, so its box takes over the duty of freeing it.
    newblob->set_owns_cblob(true);
    SetBlobStrokeWidth(pix, newblob);
    box_it.add_to_end(newblob);
  }
}

void assign_blobs_to_blocks2(Image pix, BLOCK_LIST *blocks, TO_BLOCK_LIST *port_blocks) {
  BLOCK_IT block_it(blocks);
  TO_BLOCK_IT port_block_it(port_blocks);
  // Makes one TO_BLOCK for each block, in the same order, even for a block without blobs.
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    BLOCK *block = block_it.data();
    auto *port_block = new TO_BLOCK(block);
    BoxBlobs(pix, block->blob_list(), &port_block->blobs);
    BoxBlobs(pix, block->reject_blobs(), &port_block->noise_blobs);
    port_block_it.add_after_then_move(port_block);
  }
}

void Textord::find_components(Image pix, BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks) {
  int width = pixGetWidth(pix);
  int height = pixGetHeight(pix);
  // Checked before any work: on failure to_blocks stays as it was, and past this point both sizes
  // fit the int16 casts below.
  if (width > kMaxImageSize || height > kMaxImageSize) {
    tprintf("Input image too large! (%d, %d)\n", width, height);
    return;
  }
  BLOCK_IT block_it(blocks);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    BLOCK *block = block_it.data();
    // A block that is not text skips edge extraction but still gets its TO_BLOCK later, filled
    // from whatever its lists already hold.
    if (IsTextBlock(block)) {
      extract_edges(pix, block);
    }
  }
  // Has to follow the extraction loop, because it moves the blobs out of the blocks, and to
  // precede the filter, which works on the TO_BLOCK lists.
  assign_blobs_to_blocks2(pix, blocks, to_blocks);
  ICOORD page_tr(static_cast<int16_t>(width), static_cast<int16_t>(height));
  filter_blobs(page_tr, to_blocks, !textord_test_landscape);
}

void Textord::filter_blobs(ICOORD /*page_tr*/, TO_BLOCK_LIST *blocks, bool /*testing_on*/) {
  TO_BLOCK_IT block_it(blocks);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    TO_BLOCK *block = block_it.data();
    block->line_size = filter_noise_blobs(&block->blobs, &block->noise_blobs, &block->small_blobs,
                                          &block->large_blobs);
    // An empty block would otherwise carry a zero size into the spacing and the blob limit.
    if (block->line_size == 0) {
      block->line_size = 1;
    }
    // Uses the size as measured, so it must come before line_size is scaled by the setting;
    // max_blob_size below uses the scaled one.
    block->line_spacing = block->line_size *
                          (CCStruct::kDescenderFraction + CCStruct::kXHeightFraction +
                           2 * CCStruct::kAscenderFraction) /
                          CCStruct::kXHeightFraction;
    // The setting may be any number: the line size stays one a box can
    // hold, so that every later conversion to int is defined.
    block->line_size = static_cast<float>(
        std::fmax(-INT16_MAX, std::fmin(block->line_size * textord_min_linesize, INT16_MAX)));
    block->max_blob_size = block->line_size * textord_excess_blobsize;
  }
}

// Sorts blobs by size in two rounds. The first uses fixed limits and yields a typical height; the
// second uses limits derived from that height. What remains in src_list is taken as text, and the
// return value estimates its x-height.
float Textord::filter_noise_blobs(BLOBNBOX_LIST *src_list, BLOBNBOX_LIST *noise_list,
                                  BLOBNBOX_LIST *small_list, BLOBNBOX_LIST *large_list) {
  BLOBNBOX_IT src_it(src_list);
  BLOBNBOX_IT noise_it(noise_list);
  BLOBNBOX_IT small_it(small_list);
  BLOBNBOX_IT large_it(large_list);
  // Heights above the top bucket count in it.
  STATS size_stats(0, kMaxHeightBucket);
  if (!src_it.empty()) {
    src_it.move_to_first();
    for (src_it.mark_cycle_pt(); !src_it.cycled_list(); src_it.forward()) {
      const TBOX &box = src_it.data()->bounding_box();
      if (box.height() < textord_max_noise_size) {
        noise_it.add_after_then_move(src_it.extract());
      } else if (src_it.data()->area() >= box.height() * box.width() * textord_noise_area_ratio) {
        small_it.add_after_then_move(src_it.extract());
      }
    }
  }
  if (!src_it.empty()) {
    src_it.move_to_first();
    for (src_it.mark_cycle_pt(); !src_it.cycled_list(); src_it.forward()) {
      size_stats.add(src_it.data()->bounding_box().height(), 1);
    }
  }
  const double line_ratio = (CCStruct::kDescenderFraction + CCStruct::kXHeightFraction +
                             2 * CCStruct::kAscenderFraction) /
                            CCStruct::kXHeightFraction;
  float initial_x = static_cast<float>(size_stats.ile(textord_initialx_ile));
  double max_y = std::ceil(initial_x * line_ratio);
  // Half the typical height is the lower limit: 21 gives floor(10.5) = 10.
  double min_y = std::floor(initial_x / 2);
  double max_x = std::ceil(initial_x * textord_width_limit);
  // Gives the set-aside blobs a second chance now that a scale is known. Those shorter than min_y
  // stay small; those returned to src_list still face the width limit in the loop below.
  if (!small_it.empty()) {
    small_it.move_to_first();
    for (small_it.mark_cycle_pt(); !small_it.cycled_list(); small_it.forward()) {
      int height = small_it.data()->bounding_box().height();
      if (height > max_y) {
        large_it.add_after_then_move(small_it.extract());
      } else if (height >= min_y) {
        src_it.add_after_then_move(small_it.extract());
      }
    }
  }
  // The histogram is refilled with the heights that pass the final limits, so outliers no longer
  // count.
  size_stats.clear();
  if (!src_it.empty()) {
    src_it.move_to_first();
    for (src_it.mark_cycle_pt(); !src_it.cycled_list(); src_it.forward()) {
      const TBOX &box = src_it.data()->bounding_box();
      int height = box.height();
      if (height < min_y) {
        small_it.add_after_then_move(src_it.extract());
      } else if (height > max_y || box.width() > max_x) {
        large_it.add_after_then_move(src_it.extract());
      } else {
        size_stats.add(height, 1);
      }
    }
  }
  // Scales a high percentile, taken as the height of tall letters, down to an x-height. The larger
  // estimate wins: with a ratio of 0.7, a height of 30 gives 21 and beats an initial_x of 18.
  double max_height = size_stats.ile(textord_initialasc_ile) * CCStruct::kXHeightCapRatio;
  return static_cast<float>(std::max<double>(initial_x, max_height));
}

} // namespace zorvangel
