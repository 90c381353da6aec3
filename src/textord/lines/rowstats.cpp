// Textord members (textord.h): x-heights of rows and blocks.
#include "rowstats.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "ccstruct.h"
#include "helpers.h"
#include "ocrblock.h"
#include "rowmaking.h"
#include "textord.h"
#include "tprintf.h"

namespace zorvangel {

// Leader runs shorter than this count as ordinary blobs.
constexpr int kMinLeaderCount = 5;
// Height peaks looked at for the x-height.
constexpr int kMaxHeightModes = 12;

// A blob counts towards a leader run only if it has an outline object of its own and is not
// joined. The run scan applies this both to the blob that starts a run and to the one after each
// leader.
static bool IsGoodLeader(const BLOBNBOX *blob) {
  return !blob->joined() && blob->cblob() != nullptr;
}

// Walks the circular blob list once. From each leader blob that can start a run, a second iterator
// measures the run ahead, and a run of sufficient length gets the next set number, counting from
// 1. fill_heights later uses these numbers to count a run as a single blob.
void mark_repeated_chars(TO_ROW *row) {
  BLOBNBOX_IT box_it(row->blob_list());
  int num_repeated_sets = 0;
  if (!box_it.empty()) {
    do {
      BLOBNBOX *bblob = box_it.data();
      int repeat_length = 1;
      if (bblob->flow() == BTFT_LEADER && IsGoodLeader(bblob)) {
        BLOBNBOX_IT test_it(box_it);
        // The length starts at 1 for the starting blob and grows by one for each further leader.
        // Five leaders followed by an ordinary blob make four passes and give 5, which just
        // reaches kMinLeaderCount. The at_first test ends the scan when the run reaches the end of
        // the circular list.
        for (test_it.forward(); !test_it.at_first();) {
          bblob = test_it.data();
          if (bblob->flow() != BTFT_LEADER) {
            break;
          }
          test_it.forward();
          bblob = test_it.data();
          // The iterator has already moved on, so this looks at the blob after the leader just
          // found. If that one is joined or has no outline, the whole count drops to 0: six
          // leaders followed by a joined blob do not form a set from this start.
          if (!IsGoodLeader(bblob)) {
            repeat_length = 0;
            break;
          }
          ++repeat_length;
        }
      }
      if (repeat_length >= kMinLeaderCount) {
        ++num_repeated_sets;
        // This also moves box_it past the run, so no blob of it starts another one. When the run
        // reaches the end of the row, box_it is back at the first blob and the outer loop ends.
        for (; repeat_length > 0; box_it.forward(), --repeat_length) {
          box_it.data()->set_repeated_set(num_repeated_sets);
        }
      } else {
        // The blob the scan stopped at, which is the blob itself when no
        // scan ran.
        bblob->set_repeated_set(0);
        box_it.forward();
      }
    } while (!box_it.at_first());
  }
  // Stored even when it is 0 or the row is empty, because compute_row_xheight takes -1 to mean
  // that the row has not been marked yet.
  row->set_num_repeated_sets(num_repeated_sets);
}

// Measures each unjoined blob at its horizontal centre and counts its top in a one-unit bucket.
// Counts are added to whatever the tables already hold, which lets compute_block_xheight pool
// several rows in one pair of tables. The repeated sets must be marked beforehand for leader runs
// to be collapsed.
void fill_heights(TO_ROW *row, float gradient, int min_height, int max_height, STATS *heights,
                  STATS *floating_heights) {
  BLOBNBOX_IT blob_it(row->blob_list());
  if (blob_it.empty()) {
    return;
  }
  bool has_rep_chars = row->num_repeated_sets() > 0;
  do {
    BLOBNBOX *blob = blob_it.data();
    if (!blob->joined()) {
      const TBOX &box = blob->bounding_box();
      float xcentre = (box.left() + box.right()) * 0.5f;
      float top = box.top();
      float height = box.height();
      // The baseline is either the row's own fitted curve or the straight line with the page
      // gradient and the row's para_c offset.
      if (textord_fix_xheight_bug) {
        top -= row->baseline.y(xcentre);
      } else {
        top -= gradient * xcentre + row->para_c();
      }
      // Both limits are whole numbers, so a height that passes still lies within them after
      // rounding to the nearest bucket.
      if (top >= min_height && top <= max_height) {
        heights->add(static_cast<int32_t>(std::floor(top + 0.5)), 1);
        // A blob that fills only a small part of the distance from baseline to top hangs above the
        // line, as a quote mark does. With height 8 and top 32 the quotient is 0.25. Such a blob
        // is counted in both tables, so floating_heights holds a subset of heights and can be
        // subtracted from it.
        if (height / top < textord_min_blob_height_fraction) {
          floating_heights->add(static_cast<int32_t>(std::floor(top + 0.5)), 1);
        }
      }
    }
    // The first blob of a set has been counted above and the rest are stepped over, so a long dot
    // leader cannot outvote the letters of the row.
    if (has_rep_chars && blob->repeated_set() != 0) {
      int repeated_set = blob->repeated_set();
      blob_it.forward();
      while (!blob_it.at_first() && blob_it.data()->repeated_set() == repeated_set) {
        blob_it.forward();
        if (textord_debug_xheights) {
          tprintf("Skipping repeated char when computing xheight\n");
        }
      }
    } else {
      blob_it.forward();
    }
  } while (!blob_it.at_first());
}

// Scans the heights upwards and fills modes with the first non-empty ones. Once it is full, a new
// height can only replace the weakest one held. The result stays in increasing order, which
// compute_xheight_from_modes needs to find adjacent heights and to look for ascenders above an
// x-height.
int compute_height_modes(STATS *heights, int min_height, int max_height, int *modes, int maxmodes) {
  int mode_count = 0;
  for (int height = min_height; height <= max_height; ++height) {
    int pile_count = heights->pile_count(height);
    if (pile_count <= 0) {
      continue;
    }
    if (mode_count < maxmodes) {
      modes[mode_count++] = height;
      continue;
    }
    // The lowest held height with the smallest count.
    int least_index = 0;
    for (int i = 1; i < mode_count; ++i) {
      if (heights->pile_count(modes[i]) < heights->pile_count(modes[least_index])) {
        least_index = i;
      }
    }
    // Equal counts favour the greater height. With maxmodes 3 and counts 5, 2, 4, 2 at heights 20
    // to 23, height 23 ties with 21 and replaces it, leaving 20, 22, 23. Closing the gap before
    // appending keeps the order.
    if (pile_count >= heights->pile_count(modes[least_index])) {
      for (int i = least_index; i < mode_count - 1; ++i) {
        modes[i] = modes[i + 1];
      }
      modes[mode_count - 1] = height;
    }
  }
  return mode_count;
}

// Looks for a pair of peaks whose ratio fits an x-height and an ascender height. If no pair
// qualifies, it falls back on the most frequent height alone and sets the rise to 0, which callers
// read as no ascenders found. With empty tables it returns 0 and leaves both outputs untouched, so
// callers set them first.
int compute_xheight_from_modes(STATS *heights, STATS *floating_heights, bool cap_only,
                               int min_height, int max_height, float *xheight, float *ascrise) {
  int blob_index = heights->mode();
  int blob_count = heights->pile_count(blob_index);
  if (textord_debug_xheights) {
    tprintf("min_height=%d, max_height=%d, mode=%d, count=%d, total=%d\n", min_height, max_height,
            blob_index, blob_count, heights->get_total());
    heights->print();
    floating_heights->print();
  }
  if (blob_count == 0) {
    return 0;
  }
  int modes[kMaxHeightModes];
  int mode_count = compute_height_modes(heights, min_height, max_height, modes, kMaxHeightModes);
  bool single_mode = false;
  if (cap_only && mode_count > 1) {
    if (*xheight != 0) {
      return 0;
    }
    single_mode = true;
  }
  if (textord_debug_xheights) {
    tprintf("found %d modes: ", mode_count);
    for (int x = 0; x < mode_count; ++x) {
      tprintf("%d ", modes[x]);
    }
    tprintf("\n");
  }
  if (!single_mode) {
    bool found = false;
    bool in_best_pile = false;
    int prev_size = INT_MIN;
    int best_count = 0;
    for (int x = 0; x < mode_count - 1; ++x) {
      // A gap between heights ends the current pile. Within a pile, a directly following height
      // may take over with a smaller count, provided it also finds an ascender peak. If 20 has 30
      // blobs and 21 has 25, the x-height can move up to 21 while best_count stays 30.
      if (prev_size == INT_MIN || modes[x] != prev_size + 1) {
        in_best_pile = false;
      }
      // Floating blobs give no support to an x-height, though they remain in the counts used for
      // the ascender peak.
      int modes_x_count = heights->pile_count(modes[x]) - floating_heights->pile_count(modes[x]);
      if (modes_x_count >= blob_count * textord_xheight_mode_fraction) {
        if (in_best_pile || modes_x_count > best_count) {
          for (int asc = x + 1; asc < mode_count; ++asc) {
            float ratio = static_cast<float>(modes[asc]) / static_cast<float>(modes[x]);
            if (textord_ascx_ratio_min < ratio && ratio < textord_ascx_ratio_max &&
                heights->pile_count(modes[asc]) >= blob_count * textord_ascheight_mode_fraction) {
              if (modes_x_count > best_count) {
                in_best_pile = true;
                best_count = modes_x_count;
              }
              if (textord_debug_xheights) {
                tprintf("X=%d, asc=%d, count=%d, ratio=%g\n", modes[x], modes[asc] - modes[x],
                        modes_x_count, ratio);
              }
              // The loop goes on after a match, so the highest qualifying ascender peak decides
              // the rise. For x-height 20 with qualifying peaks at 27 and 29, the rise ends as 9.
              prev_size = modes[x];
              *xheight = static_cast<float>(modes[x]);
              *ascrise = static_cast<float>(modes[asc] - modes[x]);
              found = true;
            }
          }
        } else {
          in_best_pile = false;
        }
      }
    }
    if (found) {
      if (textord_debug_xheights) {
        tprintf("Multi-mode xheight set to %g, asc=%g\n", *xheight, *ascrise);
      }
      return best_count;
    }
  }
  // Floating blobs are taken out while the mode is found and then put back, because the caller's
  // table is used again: compute_row_xheight passes it on to compute_row_descdrop.
  if (floating_heights->get_total() > 0) {
    for (int h = min_height; h < max_height; ++h) {
      heights->add(h, -floating_heights->pile_count(h));
    }
    blob_index = heights->mode();
    for (int h = min_height; h < max_height; ++h) {
      heights->add(h, floating_heights->pile_count(h));
    }
  }
  *xheight = static_cast<float>(blob_index);
  *ascrise = 0.0f;
  blob_count = heights->pile_count(blob_index);
  if (textord_debug_xheights) {
    tprintf("Single mode xheight set to %g\n", *xheight);
  }
  return blob_count;
}

// Takes the most frequent depth of blob bottoms below the straight baseline, within the range of
// depths credible for this x-height, and returns it negated. The row's x-height must be positive,
// since the limits are found by dividing by it.
int32_t compute_row_descdrop(TO_ROW *row, float gradient, int xheight_blob_count,
                             STATS *asc_heights) {
  float xheight = row->xheight;
  int i_min = asc_heights->min_bucket();
  // The ratios may be set to anything: the limits are converted without
  // overflow, and a limit past the table leaves nothing to count.
  if (i_min / xheight < textord_ascx_ratio_min) {
    i_min = TruncToInt32(std::floor(xheight * textord_ascx_ratio_min + 0.5));
  }
  int i_max = asc_heights->max_bucket();
  if (i_max / xheight > textord_ascx_ratio_max) {
    i_max = TruncToInt32(std::floor(xheight * textord_ascx_ratio_max));
  }
  int num_potential_asc = 0;
  for (int i = i_min; i <= i_max; ++i) {
    num_potential_asc += asc_heights->pile_count(i);
  }
  // No blob is taller than a box's span: the table stays within it.
  const int32_t min_height = ClipToRange(
      TruncToInt32(std::floor(xheight * textord_descx_ratio_min + 0.5)), -kMaxBoxSpan, kMaxBoxSpan);
  const int32_t max_height = ClipToRange(
      TruncToInt32(std::floor(xheight * textord_descx_ratio_max)), -kMaxBoxSpan, kMaxBoxSpan);
  STATS heights(min_height, max_height);
  BLOBNBOX_IT blob_it(row->blob_list());
  if (!blob_it.empty()) {
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      BLOBNBOX *blob = blob_it.data();
      if (blob->joined()) {
        continue;
      }
      const TBOX &box = blob->bounding_box();
      // Positive when the bottom lies below the baseline, so the table holds depths and the sign
      // is turned only on return.
      float height = (box.left() + box.right()) * 0.5f * gradient + row->para_c() - box.bottom();
      if (height >= min_height && height <= max_height) {
        heights.add(static_cast<int32_t>(std::floor(height + 0.5)), 1);
      }
    }
  }
  int blob_index = heights.mode();
  int blob_count = heights.pile_count(blob_index);
  if (textord_debug_xheights) {
    tprintf("Descdrop: %d (potential ascenders %d, descenders %d)\n",
            blob_count > 0 ? -blob_index : 0, num_potential_asc, blob_count);
    heights.print();
  }
  // Ascenders and descenders are weighed together, so many ascenders can back up a few descenders.
  // If the two fractions add up to 0.25 and 40 blobs support the x-height, 10 are needed: 7
  // ascenders with 3 descenders pass, 6 with 3 give a drop of 0.
  if ((textord_ascheight_mode_fraction + textord_descheight_mode_fraction) * xheight_blob_count >
      num_potential_asc + blob_count) {
    return 0;
  }
  return blob_count > 0 ? -blob_index : 0;
}

static bool Near(float value, float target) {
  return (1 - textord_xheight_error_margin) * target <= value &&
         value <= (1 + textord_xheight_error_margin) * target;
}

// Sorts the row by the evidence it has and compares its x-height with the block's x-height and cap
// height. Rows with ascenders keep their own x-height and rise, while the others are replaced,
// completed or rescaled from the block's values. The block's x-height must not be 0, as it is a
// divisor.
void correct_row_xheight(TO_ROW *row, float xheight, float ascrise, float descdrop) {
  if (textord_debug_xheights) {
    tprintf("correcting row xheight: row->xheight %.4f, row->acrise %.4f row->descdrop %.4f\n",
            row->xheight, row->ascrise, row->descdrop);
  }
  // These four cases exclude one another and are fixed before the row is changed: no x-height,
  // ascenders found, only descenders found, or an x-height with neither.
  bool valid = row->xheight > 0;
  bool ascenders = valid && row->ascrise > 0;
  bool descenders = valid && !ascenders && row->descdrop != 0;
  bool no_evidence = valid && !ascenders && !descenders;
  float x = row->xheight;
  auto use_block = [&]() {
    row->xheight = xheight;
    row->ascrise = ascrise;
    row->descdrop = descdrop;
  };
  if (Near(x, xheight + ascrise)) {
    if (ascenders) {
      if (row->descdrop >= 0) {
        row->descdrop = descdrop / xheight * x;
      }
    } else if (descenders || !valid || Near(x, xheight)) {
      use_block();
      if (textord_debug_xheights) {
        tprintf("using average xheight\n");
      }
    } else {
      row->all_caps = true;
      use_block();
      if (textord_debug_xheights) {
        tprintf("all caps\n");
      }
    }
  } else if (ascenders) {
    if (row->descdrop >= 0) {
      row->descdrop = descdrop / xheight * x;
    }
  } else if (!valid || Near(x, xheight)) {
    use_block();
  } else if (descenders) {
    // The row's x-height differs from the block's but has descenders to support it, so it is kept
    // and only the missing rise is scaled from the block's proportions.
    row->ascrise = ascrise / xheight * x;
    if (textord_debug_xheights) {
      tprintf("lowercase, corrected ascrise\n");
    }
  } else if (no_evidence) {
    row->all_caps = true;
    // The measured height is taken as a cap height and split in the block's proportions. With
    // block values 20, 10 and -6, a row height of 24 gives ratio 1/3, hence x-height 16, rise 8
    // and drop -4.8.
    float ratio = ascrise / (xheight + ascrise);
    row->xheight = x - ratio * x;
    row->ascrise = ratio * x;
    row->descdrop = descdrop / xheight * (x - ratio * x);
    if (textord_debug_xheights) {
      tprintf(x > xheight && x < xheight + ascrise ? "small caps\n"
                                                   : "all caps with irregular xheight\n");
    }
  }
  if (textord_debug_xheights) {
    tprintf("corrected row->xheight = %.4f, row->acrise = %.4f, row->descdrop = %.4f\n",
            row->xheight, row->ascrise, row->descdrop);
  }
}

// The range of credible x-heights for a block line size. Settings may make
// the line size anything; no x-height is taller than a box can be, and the
// range stays within it.
static void MinMaxXHeight(int line_size, int *min_height, int *max_height) {
  const double lowest = std::floor(line_size * textord_minxh);
  *min_height = lowest > textord_min_xheight ? static_cast<int>(std::min<double>(lowest, INT16_MAX))
                                             : static_cast<int>(textord_min_xheight);
  *max_height = static_cast<int>(std::clamp<int64_t>(int64_t{line_size} * 3, INT_MIN, INT16_MAX));
}

void Textord::compute_row_xheight(TO_ROW *row, const FCOORD &rotation, float gradient,
                                  int block_line_size) {
  if (row->num_repeated_sets() == -1) {
    mark_repeated_chars(row);
  }
  int min_height, max_height;
  MinMaxXHeight(block_line_size, &min_height, &max_height);
  STATS heights(min_height, max_height);
  STATS floating_heights(min_height, max_height);
  fill_heights(row, gradient, min_height, max_height, &heights, &floating_heights);
  // Must be cleared before the call, which reads the x-height in single-height mode and may return
  // without setting either value.
  row->ascrise = 0.0f;
  row->xheight = 0.0f;
  row->xheight_evidence = compute_xheight_from_modes(
      &heights, &floating_heights, textord_single_height_mode && rotation.y() == 0.0f, min_height,
      max_height, &row->xheight, &row->ascrise);
  row->descdrop = 0.0f;
  if (row->xheight > 0) {
    row->descdrop =
        static_cast<float>(compute_row_descdrop(row, gradient, row->xheight_evidence, &heights));
  }
}

// Works in two passes: the first measures rows and pools them by kind of evidence, the second fits
// every row to the resulting block values. The best kind present decides alone: rows with
// ascenders, then rows with descenders, then rows with neither, and finally the line size. A block
// without rows is left unchanged.
void Textord::compute_block_xheight(TO_BLOCK *block, float gradient) {
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return;
  }
  const float asc_frac =
      static_cast<float>(CCStruct::kAscenderFraction / CCStruct::kXHeightFraction);
  const float desc_frac =
      static_cast<float>(CCStruct::kDescenderFraction / CCStruct::kXHeightFraction);
  auto line_size = static_cast<int>(std::floor(block->line_size));
  int min_height, max_height;
  MinMaxXHeight(line_size, &min_height, &max_height);
  STATS row_asc_xheights(min_height, max_height);
  STATS row_asc_ascrise(static_cast<int>(min_height * asc_frac),
                        static_cast<int>(max_height * asc_frac));
  int min_desc_height = static_cast<int>(min_height * desc_frac);
  int max_desc_height = static_cast<int>(max_height * desc_frac);
  STATS row_asc_descdrop(min_desc_height, max_desc_height);
  STATS row_desc_xheights(min_height, max_height);
  STATS row_desc_descdrop(min_desc_height, max_desc_height);
  STATS row_cap_xheights(min_height, max_height);
  STATS row_cap_floating_xheights(min_height, max_height);
  const FCOORD rotation = block->block->classify_rotation();
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    // An x-height already set is kept. A row that still has none after measuring adds nothing to
    // the pools, but receives the block's values in the last loop.
    if (row->xheight <= 0) {
      compute_row_xheight(row, rotation, gradient, line_size);
    }
    if (row->xheight <= 0) {
      continue;
    }
    if (row->ascrise > 0) {
      // Each row votes with the number of blobs behind its x-height, so a row with 40 supporting
      // blobs weighs four times as much in the median as one with 10.
      row_asc_xheights.add(static_cast<int32_t>(row->xheight), row->xheight_evidence);
      row_asc_ascrise.add(static_cast<int32_t>(row->ascrise), row->xheight_evidence);
      row_asc_descdrop.add(static_cast<int32_t>(-row->descdrop), row->xheight_evidence);
    } else if (row->descdrop != 0) {
      row_desc_xheights.add(static_cast<int32_t>(row->xheight), row->xheight_evidence);
      row_desc_descdrop.add(static_cast<int32_t>(-row->descdrop), row->xheight_evidence);
    } else {
      // Alone, such a row cannot tell x-height from cap height. Pooling the blob heights of all
      // these rows may show both peaks.
      fill_heights(row, gradient, min_height, max_height, &row_cap_xheights,
                   &row_cap_floating_xheights);
    }
  }
  float xheight = 0.0f;
  float ascrise = 0.0f;
  float descdrop = 0.0f;
  if (row_asc_xheights.get_total() > 0) {
    xheight = static_cast<float>(row_asc_xheights.median());
    ascrise = static_cast<float>(row_asc_ascrise.median());
    descdrop = -static_cast<float>(row_asc_descdrop.median());
    if (ascrise <= 0) {
      ascrise = asc_frac * xheight;
    }
    if (!(descdrop < 0)) {
      descdrop = -desc_frac * xheight;
    }
  } else if (row_desc_xheights.get_total() > 0) {
    xheight = static_cast<float>(row_desc_xheights.median());
    ascrise = asc_frac * xheight;
    descdrop = -static_cast<float>(row_desc_descdrop.median());
    if (!(descdrop < 0)) {
      descdrop = -desc_frac * xheight;
    }
  } else if (row_cap_xheights.get_total() > 0) {
    compute_xheight_from_modes(&row_cap_xheights, &row_cap_floating_xheights,
                               textord_single_height_mode && rotation.y() == 0.0f, min_height,
                               max_height, &xheight, &ascrise);
    // No second peak was found, so the pooled heights are taken as capitals and the x-height is
    // derived from their median.
    if (ascrise == 0) {
      xheight = static_cast<float>(row_cap_xheights.median() * CCStruct::kXHeightCapRatio);
      ascrise = asc_frac * xheight;
    } else if (ascrise <= 0) {
      ascrise = asc_frac * xheight;
    }
    descdrop = -desc_frac * xheight;
  } else {
    xheight = static_cast<float>(block->line_size * CCStruct::kXHeightFraction);
    ascrise = asc_frac * xheight;
    descdrop = -desc_frac * xheight;
  }
  // A raised x-height makes the measured rise and drop meaningless, so both are derived again from
  // the standard proportions.
  if (xheight < textord_min_xheight) {
    xheight = static_cast<float>(min_credible_xheight());
    ascrise = asc_frac * xheight;
    descdrop = -desc_frac * xheight;
  }
  block->xheight = xheight;
  if (textord_debug_xheights) {
    tprintf("Block average xheight=%.4f, ascrise=%.4f, descdrop=%.4f\n", xheight, ascrise,
            descdrop);
  }
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    correct_row_xheight(row_it.data(), xheight, ascrise, descdrop);
  }
}

} // namespace zorvangel
