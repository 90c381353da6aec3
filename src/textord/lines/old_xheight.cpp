// Functions of old_baselines.h: the older x-height measures.
// The older x-height measures of a row: the tops of its blobs above the
// fitted baseline, as a low quantile or as the strongest pair of height
// modes. Both keep the sign of the row's success flag.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "old_baselines.h"
#include "rowmaking.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Height histogram and centre arrays of make_first_xheight.
constexpr int kHeightBuckets = 200;
// pick_x_height loops up to this constant and takes no count, so the modes array passed to it must
// hold at least this many entries, with 0 for an empty slot.
constexpr int kModes = 10;

// The baseline is sampled once, at the box's integer centre, so on a sloping row each blob is
// measured from its own stretch of the line.
float height_above(const TBOX &box, QSPLINE *baseline) {
  const int xc = (box.left() + box.right()) / 2;
  return static_cast<float>(box.top() - baseline->y(xc));
}

// Both bounds are exclusive: for an x-height of 20, an ascender of 30 passes at 1.5, while one of
// 24 or 36 is at the limit and fails.
bool ratio_ok(float ratio) {
  return ratio > 1.2f && ratio < 1.8f;
}

} // namespace

// Works in two passes: the first makes a rough guess from the lower quartile of the heights, the
// second averages the blobs near that guess and, separately, those above it.
void old_first_xheight(TO_ROW *row, TBOX boxes[], int height_estimate, int box_count,
                       QSPLINE *baseline, float jump_limit) {
  if (box_count < 1) {
    row->xheight = -1.0f;
    row->ascrise = 0.0f;
    return;
  }
  int guess;
  if (box_count > 1) {
    STATS heights(0, 299);
    for (int b = 0; b < box_count; ++b) {
      const auto height = static_cast<int>(height_above(boxes[b], baseline) + 0.5);
      if (height > height_estimate * oldbl_xhfract && height > textord_min_xheight) {
        heights.add(height, 1);
      }
    }
    // A quartile of three or fewer samples says little, so the caller's estimate stands in for it.
    if (heights.get_total() > 3) {
      guess = static_cast<int>(heights.ile(0.25));
      if (guess <= 0) {
        guess = static_cast<int>(heights.ile(0.5));
      }
    } else {
      guess = height_estimate;
    }
  } else {
    guess = static_cast<int>(height_above(boxes[0], baseline) + 0.5);
  }
  float x_sum = 0.0f;
  float asc_sum = 0.0f;
  int x_count = 0;
  int asc_count = 0;
  // This pass takes in every blob, including those the histogram left out. With a guess of 20 and
  // a jump limit of 3, heights above 17 and up to 23 count towards the x-height, higher ones
  // towards the ascenders, and the rest are ignored.
  for (int b = 0; b < box_count; ++b) {
    const float height = height_above(boxes[b], baseline);
    if (height > guess + jump_limit) {
      asc_sum += height;
      ++asc_count;
    } else if (height > guess - jump_limit) {
      x_sum += height;
      ++x_count;
    }
  }
  const float xheight = x_count > 0 ? x_sum / x_count : static_cast<float>(guess);
  // The incoming xheight acts as a signed factor, so it must be 1 or -1 for the product to be the
  // measured height with the flag's sign.
  row->xheight *= xheight;
  row->ascrise = asc_count > 0 ? asc_sum / asc_count - xheight : 0.0f;
  if (row->xheight == 0) {
    row->xheight = -1.0f;
  }
}

void make_first_xheight(TO_ROW *row, TBOX boxes[], int height_estimate, int reference_height,
                        int box_count, QSPLINE *baseline, float /*jump_limit*/) {
  // Read here because pick_x_height overwrites row->xheight; a value of 0 counts as negative.
  const int sign = row->xheight > 0 ? 1 : -1;
  STATS heights(0, kHeightBuckets - 1);
  int lefts[kHeightBuckets] = {};
  int rights[kHeightBuckets] = {};
  int modes[kModes];
  int weight_total = 0;
  for (int b = 0; b < box_count; ++b) {
    const int xc = (boxes[b].left() + boxes[b].right()) / 2;
    const auto base = static_cast<float>(baseline->y(xc));
    const int weight = textord_marvosk_mode && std::fabs(base - boxes[b].bottom()) <= 2 ? 8 : 1;
    if (boxes[b].height() <= reference_height * 0.25) {
      continue;
    }
    const auto height = static_cast<int>(boxes[b].top() - base + 0.5);
    if (height > height_estimate * oldbl_xhfract && height > textord_min_xheight) {
      heights.add(height, weight);
      // The centre arrays end at kHeightBuckets - 1, so taller blobs must not index them.
      if (height < kHeightBuckets) {
        if (xc > rights[height]) {
          rights[height] = xc;
        }
        // 0 marks an unset left end, which is why only centres above 0 are recorded.
        if (xc > 0 && (lefts[height] == 0 || xc < lefts[height])) {
          lefts[height] = xc;
        }
      }
    }
    // Blobs that failed the height test still count here, but those skipped as too small do not.
    weight_total += weight;
  }
  // The product is truncated: a total of 57 gives 5, so a mode needs a pile of at least 6 to pass.
  const int mode_threshold = oldbl_dot_error_size > 1 || oldbl_xhfix
                                 ? static_cast<int>(weight_total * 0.1)
                                 : static_cast<int>(box_count * 0.1);
  if (textord_oldbl_debug) {
    tprintf("blobcount=%d, mode_count=%d, mode_t=%d\n", box_count, weight_total, mode_threshold);
  }
  find_top_modes(&heights, kHeightBuckets, modes, kModes);
  if (textord_oldbl_debug) {
    for (int m = 0; m < kModes; ++m) {
      tprintf("mode[%d]=%d ", m, modes[m]);
    }
    tprintf("\n");
  }
  pick_x_height(row, modes, lefts, rights, &heights, mode_threshold);
  if (textord_oldbl_debug) {
    tprintf("Output xheight=%g\n", row->xheight);
    if (row->xheight < 0) {
      tprintf("warning: Row Line height < 0; %4.2f\n", row->xheight);
    }
  }
  if (sign < 0) {
    row->xheight = -row->xheight;
  }
}

// Each pass finds the largest pile not yet taken, so modes come out by falling count, and equal
// counts by rising height. Piles of 9 at 15, 9 at 20 and 4 at 30 give 15, 20, 30, then zeros. The
// result is in modes; the return value is always 0.
int find_top_modes(STATS *stats, int bucket_count, int modes[], int mode_count) {
  const int factor = textord_marvosk_mode ? 32 : 12;
  int last_mode = 0;
  int last_count = INT32_MAX;
  int total = 0;
  for (int m = 0; m < mode_count; ++m) {
    int mode = 0;
    for (int i = 0; i < bucket_count; ++i) {
      const int count = stats->pile_count(i);
      if (count > stats->pile_count(mode) &&
          (count < last_count || (count == last_count && i > last_mode))) {
        mode = i;
      }
    }
    last_mode = mode;
    last_count = stats->pile_count(mode);
    total += last_count;
    // The running total already includes this pile: at a total of 120 and a factor of 12, a pile
    // of 10 is dropped and one of 11 is kept.
    modes[m] = last_count > total / factor ? mode : 0;
  }
  return 0;
}

void pick_x_height(TO_ROW *row, int modes[], int lefts[], int rights[], STATS *heights,
                   int mode_threshold) {
  // Modes are tried strongest first and the first acceptable pair wins, so the order left by
  // find_top_modes decides the result. Only the x-height mode has to beat the threshold.
  for (int x = 0; x < kModes; ++x) {
    if (modes[x] == 0 || heights->pile_count(modes[x]) <= mode_threshold) {
      continue;
    }
    for (int y = 0; y < kModes; ++y) {
      if (modes[y] == 0) {
        continue;
      }
      // The two modes must overlap along the row: centres 100 to 500 and 450 to 900 do, 100 to 500
      // and 600 to 900 do not.
      if (textord_marvosk_mode && !(std::max(lefts[modes[x]], lefts[modes[y]]) <
                                    std::min(rights[modes[x]], rights[modes[y]]))) {
        continue;
      }
      if (!ratio_ok(static_cast<float>(modes[y]) / modes[x])) {
        continue;
      }
      int xheight = modes[x];
      const int x_count = heights->pile_count(xheight);
      // Climbs one unit at a time while the next height is also a mode with over half the first
      // mode's count. From 20 with 12 blobs, a mode at 21 with 7 moves it to 21.
      for (bool grew = true; grew;) {
        grew = false;
        for (int z = 0; z < kModes; ++z) {
          if (modes[z] == xheight + 1 && ratio_ok(static_cast<float>(modes[y]) / (xheight + 1)) &&
              heights->pile_count(modes[z]) > x_count * 0.5) {
            ++xheight;
            grew = true;
            break;
          }
        }
      }
      int ascender = modes[y];
      const int asc_count = heights->pile_count(ascender);
      // Unlike the x-height, the ascender may jump over gaps to any higher mode within the ratio;
      // it rises on every round, so the loop ends.
      for (bool grew = true; grew;) {
        grew = false;
        for (int z = 0; z < kModes; ++z) {
          if (modes[z] > ascender && ratio_ok(static_cast<float>(modes[z]) / xheight) &&
              heights->pile_count(modes[z]) > asc_count * 0.5) {
            ascender = modes[z];
            grew = true;
            break;
          }
        }
      }
      row->xheight = static_cast<float>(xheight);
      row->ascrise = static_cast<float>(ascender - xheight);
      return;
    }
  }
  // With no acceptable pair, the strongest mode is taken alone, without the threshold test.
  int xheight = modes[0];
  const int x_count = heights->pile_count(xheight);
  for (bool grew = true; grew;) {
    grew = false;
    for (int z = 1; z < kModes; ++z) {
      if (modes[z] == xheight + 1 && heights->pile_count(modes[z]) > x_count * 0.5) {
        ++xheight;
        grew = true;
        break;
      }
    }
  }
  row->ascrise = 0.0f;
  row->xheight = xheight == 0 ? -1.0f : static_cast<float>(xheight);
}

} // namespace zorvangel
