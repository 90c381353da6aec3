// GAPMAP (gapmap.h), with the Textord member ignore_big_gap.
// The gap map of a block and the rule that leaves big gaps out of the
// spacing statistics.
#include "gapmap.h"

#include <algorithm>
#include <cmath>

#include "statistc.h"
#include "textord.h"
#include "tprintf.h"

namespace zorvangel {

BOOL_VAR(gapmap_debug, false, "Say which blocks have tables");
BOOL_VAR(gapmap_use_ends, false, "Use large space at start and end of rows");
BOOL_VAR(gapmap_no_isolated_quanta, false, "Ensure gaps not less than 2quanta wide");
DOUBLE_VAR(gapmap_big_gaps, 1.75, "xht multiplier");

void GAPMAP::make_empty() {
  row_count = 0;
  left_limit = 0;
  right_limit = 0;
  bucket_width = 0;
  last_bucket = 0;
  bucket_counts.clear();
  has_table_gaps = false;
}

// Bounds outside the map are clipped, so a stretch wholly beyond either end counts nothing;
// bucket_counts must already hold last_bucket + 1 entries.
void GAPMAP::add_crossing(int32_t first, int32_t last) {
  first = std::max(first, 0);
  last = std::min<int32_t>(last, last_bucket);
  for (int32_t bucket = first; bucket <= last; ++bucket) {
    ++bucket_counts[bucket];
  }
}

// The first pass over the rows finds the block's limits and median x-height, which fix the bucket
// size; the second counts the buckets that big gaps cross. Rows without blobs take part in
// neither, and a block with fewer than three other rows gets an empty map.
GAPMAP::GAPMAP(TO_BLOCK *block) {
  TO_ROW_IT row_it(&block->row_list);
  STATS xht_stats(0, 127);
  int32_t rows = 0;
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    BLOBNBOX_IT blob_it(row->blob_list());
    if (blob_it.empty()) {
      continue;
    }
    ++rows;
    xht_stats.add(static_cast<int32_t>(std::floor(row->xheight + 0.5)), 1);
    left_limit = std::min(left_limit, blob_it.data()->bounding_box().left());
    blob_it.move_to_last();
    right_limit = std::max(right_limit, blob_it.data()->bounding_box().right());
  }
  row_count = static_cast<int16_t>(std::min<int32_t>(rows, INT16_MAX));
  if (row_count < 3 || left_limit >= right_limit) {
    make_empty();
    return;
  }
  // Half the median x-height: a median of 21 gives buckets of 10 pixels.
  bucket_width =
      static_cast<int16_t>(static_cast<int32_t>(std::floor(xht_stats.median() + 0.5)) / 2);
  // Rows of a pixel or so in height give no bucket width to divide by.
  if (bucket_width <= 0) {
    make_empty();
    return;
  }
  last_bucket = static_cast<int16_t>((right_limit - left_limit) / bucket_width);
  bucket_counts.assign(last_bucket + 1, 0);

  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    BLOBNBOX_IT blob_it(row->blob_list());
    if (blob_it.empty()) {
      continue;
    }
    const double big = gapmap_big_gaps * row->xheight;
    // At the default multiplier an x-height of 20 makes a gap of 36 big but not one of 35; the
    // second test keeps tiny x-heights from making gaps of 1 or 2 pixels big.
    auto is_big = [big](int32_t gap) { return gap > big && gap > 2; };
    TBOX box = box_next(&blob_it);
    if (gapmap_use_ends) {
      int32_t gap = box.left() - left_limit;
      if (is_big(gap)) {
        add_crossing(0, (box.left() - left_limit) / bucket_width);
      }
    }
    // box_next moves the iterator on, so being back at the first blob means the row's last box is
    // in hand.
    while (!blob_it.at_first()) {
      int32_t prev_right = box.right();
      box = box_next(&blob_it);
      int32_t gap = box.left() - prev_right;
      if (is_big(gap)) {
        // Buckets the gap touches in part count too: with left_limit 100 and width 10, a gap from
        // 152 to 190 adds to buckets 5 to 9.
        add_crossing((prev_right - left_limit) / bucket_width,
                     (box.left() - left_limit) / bucket_width);
      }
    }
    if (gapmap_use_ends) {
      int32_t gap = right_limit - box.right();
      if (is_big(gap)) {
        add_crossing((box.right() - left_limit) / bucket_width, last_bucket);
      }
    }
  }

  // An isolated bucket is cleared in place without upsetting later tests, because its right
  // neighbour is then known not to be full.
  for (int32_t bucket = 0; bucket <= last_bucket; ++bucket) {
    if (!full(bucket)) {
      continue;
    }
    bool isolated;
    if (last_bucket == 0) {
      // A single bucket has no neighbour to make it a run.
      isolated = true;
    } else if (bucket == 0) {
      isolated = !full(1);
    } else if (bucket == last_bucket) {
      isolated = !full(last_bucket - 1);
    } else {
      isolated = !full(bucket - 1) && !full(bucket + 1);
    }
    if (gapmap_no_isolated_quanta && isolated) {
      bucket_counts[bucket] = 0;
    } else {
      has_table_gaps = true;
    }
  }
  if (gapmap_debug && has_table_gaps) {
    tprintf("Table found\n");
  }
}

bool GAPMAP::table_gap(int16_t left, int16_t right) const {
  if (!has_table_gaps || bucket_width <= 0) {
    return false;
  }
  int32_t first = (left - left_limit) / bucket_width;
  int32_t last = (right - left_limit) / bucket_width;
  first = std::max(first, 0);
  last = std::min<int32_t>(last, last_bucket);
  for (int32_t bucket = first; bucket <= last; ++bucket) {
    if (full(bucket)) {
      return true;
    }
  }
  return false;
}

// Decides whether a gap stays out of the spacing statistics. A setting above 999 turns the rule
// off, another positive one is the sole multiplier, and zero or less brings in the very-big limit
// first and then row length or the gap map.
bool Textord::ignore_big_gap(TO_ROW *row, int32_t row_length, GAPMAP *gapmap, int16_t left,
                             int16_t right) {
  const auto gap = static_cast<int16_t>(right - left + 1);
  const double width = gap;
  const float xheight = row->xheight;
  if (tosp_ignore_big_gaps > 999) {
    return false;
  }
  if (tosp_ignore_big_gaps > 0) {
    return width > tosp_ignore_big_gaps * xheight;
  }
  if (width > tosp_ignore_very_big_gaps * xheight) {
    return true;
  }
  if (tosp_ignore_big_gaps == 0) {
    // For an x-height of 20, a gap over 42 is ignored in a row longer than 400; one over 35 needs
    // a row longer than 700 or a table gap.
    if (width > 2.1 * xheight && row_length > 20 * xheight) {
      return true;
    }
    return width > 1.75 * xheight && (row_length > 35 * xheight || gapmap->table_gap(left, right));
  }
  return width > gapmap_big_gaps * xheight && gapmap->table_gap(left, right);
}

} // namespace zorvangel
