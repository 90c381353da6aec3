// Functions of fixed_pitch.h: one row's pitch.
// Estimation of one row's pitch: gap clusters, first guesses of space and
// non-space sizes, a first pitch and its tuning against the row's vertical
// projection.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "fixed_pitch.h"
#include "helpers.h"
#include "pitch_params.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Estimates the character pitch of one row in steps that hand their results on through the row's
// fields. row_pitch_stats clusters the gaps between boxes into first space and non-space sizes,
// and find_row_pitch starts from the fixed-pitch pair of these, so they must be set before it
// runs. It fills two shared histograms through count_pitch_stats, compares their interquartile
// ranges, and stores a decision, a pitch and the spacing limits. tune_row_pitch refines a pitch
// passed by reference against the vertical projection, scoring trial pitches with
// compute_pitch_sd, or leaves the work to tune_row_pitch2, which folds the projection and scores
// one winner.
double iqr(const STATS &stats) {
  return stats.ile(0.75) - stats.ile(0.25);
}

} // namespace

// Ascending order for qsort. The sign is returned instead of the difference, because a difference
// such as 0.4 would turn into 0 as an int and make unequal gaps look equal.
int sort_floats(const void *arg1, const void *arg2) {
  float diff = *static_cast<const float *>(arg1) - *static_cast<const float *>(arg2);
  if (diff > 0) {
    return 1;
  }
  if (diff < 0) {
    return -1;
  }
  return 0;
}

// Returns false, with the row's four size estimates untouched, when the row has no boxes, no gap
// below maxwidth or no cluster. On true all four are set, by fallbacks where no cluster fits.
bool row_pitch_stats(TO_ROW *row, int32_t maxwidth, bool testing_on) {
  // A user-set word width of zero or less leaves one bucket.
  maxwidth = std::max(maxwidth, 1);
  BLOBNBOX_LIST *blobs = row->blob_list();
  if (blobs->empty()) {
    return false;
  }
  const float xheight = row->xheight;
  STATS gap_stats(0, maxwidth - 1);
  BLOBNBOX_IT blob_it(blobs);
  int32_t prev_right = blob_it.data()->bounding_box().right();
  // The list is circular, so the walk ends on returning to the first box; a row of one box yields
  // no gap. A joined box is passed over without moving prev_right, so the next gap is still
  // measured from the last box that was not joined.
  for (blob_it.forward(); !blob_it.at_first(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    if (blob->joined()) {
      continue;
    }
    const TBOX &box = blob->bounding_box();
    int32_t gap = box.left() - prev_right;
    prev_right = box.right();
    // Wider gaps are left out instead of being counted in the last bucket, but prev_right has
    // already moved on, so the next gap starts from this box.
    if (gap < maxwidth) {
      gap_stats.add(gap, 1);
    }
  }
  if (gap_stats.get_total() == 0) {
    return false;
  }
  // Adding 1.5 before truncating rounds the product to the nearest whole number and adds one: 1.2
  // gives 2 and 1.6 gives 3.
  gap_stats.smooth(
      ClipToRange(TruncToInt32(xheight * textord_wordstats_smooth_factor + 1.5), 1, maxwidth));
  // Results are read from index 1 upwards, so ten clusters need eleven entries.
  STATS clusters[11];
  int32_t cluster_count = 0;
  int32_t prev_count;
  // Clustering is repeated while it still finds more clusters, and stops at the limit of ten or at
  // the first call that adds none.
  do {
    prev_count = cluster_count;
    cluster_count = gap_stats.cluster(xheight * words_initial_lower, xheight * words_initial_upper,
                                      textord_spacesize_ratioprop, 10, clusters);
  } while (cluster_count > prev_count && cluster_count < 10);
  if (cluster_count < 1) {
    return false;
  }
  std::vector<float> gaps(cluster_count);
  for (int32_t i = 0; i < cluster_count; ++i) {
    gaps[i] = static_cast<float>(clusters[i + 1].median());
  }
  // Printed before the sort, while gaps[i] still belongs to clusters[i + 1] and its total.
  if (testing_on) {
    tprintf("cluster_count=%d:", cluster_count);
    for (int32_t i = 0; i < cluster_count; ++i) {
      tprintf(" %g(%d)", gaps[i], clusters[i + 1].get_total());
    }
    tprintf("\n");
  }
  // The threshold searches below stop at the first gap that is too large, and take the
  // neighbouring entries as the next smaller and larger sizes, so they need ascending order.
  qsort(gaps.data(), gaps.size(), sizeof(float), sort_floats);

  // Proportional guesses.
  float lower = xheight * words_default_prop_nonspace;
  float upper = xheight * textord_words_min_minspace;
  int32_t index;
  // Gaps between the two thresholds count as neither size. With lower 4, upper 6 and gaps 2, 5 and
  // 9, the index stops at 1, the non-space size is 2, the 5 is skipped and the space is 9.
  for (index = 0; index < cluster_count && gaps[index] < lower; ++index) {
  }
  if (index == 0) {
    if (testing_on) {
      tprintf("No clusters below nonspace threshold!!\n");
    }
    if (cluster_count > 1) {
      row->pr_nonsp = gaps[0];
      row->pr_space = gaps[1];
    } else {
      row->pr_nonsp = lower;
      row->pr_space = gaps[0];
    }
  } else {
    row->pr_nonsp = gaps[index - 1];
    while (index < cluster_count && gaps[index] < upper) {
      ++index;
    }
    if (index == cluster_count) {
      if (testing_on) {
        tprintf("No clusters above nonspace threshold!!\n");
      }
      row->pr_space = lower * textord_spacesize_ratioprop;
    } else {
      row->pr_space = gaps[index];
    }
  }

  // Fixed-pitch guesses.
  upper = xheight * words_default_fixed_space;
  // Here one threshold splits the gaps: the last one below it is the non-space size and the first
  // one at or above it the space. If one side is empty, the threshold itself stands in for the
  // non-space size, or the x-height for the space.
  for (index = 0; index < cluster_count && gaps[index] < upper; ++index) {
  }
  if (index == 0) {
    if (testing_on) {
      tprintf("No clusters below space threshold!!\n");
    }
    row->fp_nonsp = upper;
    row->fp_space = gaps[0];
  } else if (index == cluster_count) {
    if (testing_on) {
      tprintf("No clusters above space threshold!!\n");
    }
    row->fp_nonsp = gaps[index - 1];
    row->fp_space = xheight;
  } else {
    row->fp_nonsp = gaps[index - 1];
    row->fp_space = gaps[index];
  }
  if (testing_on) {
    tprintf("Initial estimates:pr_nonsp=%g, pr_space=%g, fp_nonsp=%g, fp_space=%g\n", row->pr_nonsp,
            row->pr_space, row->fp_nonsp, row->fp_space);
  }
  return true;
}

// Merges boxes into character-sized pieces, then records the gap and the centre distance between
// neighbouring pieces. Both histograms are cleared first, so a caller must save what it needs from
// an earlier count. True means at least three gaps were recorded; on false the histograms may
// still hold one or two.
bool count_pitch_stats(TO_ROW *row, STATS *gap_stats, STATS *pitch_stats, float initial_pitch,
                       float min_space, bool ignore_outsize, bool split_outsize, int32_t dm_gap) {
  gap_stats->clear();
  pitch_stats->clear();
  BLOBNBOX_LIST *blobs = row->blob_list();
  if (blobs->empty()) {
    return false;
  }
  // A pitch of nothing would make every box infinitely many cells wide.
  if (!(initial_pitch >= 1.0f)) {
    // A NaN pitch ends up here too, since its comparison is false.
    initial_pitch = 1.0f;
  }
  const double limit = words_default_fixed_limit;
  BLOBNBOX_IT blob_it(blobs);
  TBOX pending = blob_it.data()->bounding_box();
  bool last_valid = false;
  int32_t prev_right = 0;
  int32_t prev_centre = 0;
  // The loop has no end test because the first box must be visited a second time: that visit
  // closes the last pending piece, and the break follows.
  for (blob_it.forward();; blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    const bool at_first = blob_it.at_first();
    if (!at_first && blob->joined()) {
      continue;
    }
    const TBOX &box = blob->bounding_box();
    // With dm_gap 0 only overlapping boxes merge; a larger dm_gap also joins pieces separated by
    // less than that distance. The first box is exempt on its second visit, or the last piece
    // would never be measured.
    if (!at_first && (box.left() - pending.right() < dm_gap || blob->cblob() == nullptr)) {
      pending += box;
      continue;
    }
    // The pending box closes; a valid box before it gives a gap and a pitch.
    const int32_t width = pending.width();
    auto measure = [&](int32_t centre) {
      if (last_valid) {
        gap_stats->add(pending.left() - prev_right, 1);
        pitch_stats->add(centre - prev_centre, 1);
      }
    };
    bool valid_width = true;
    if (split_outsize) {
      // A wide piece is treated as several cells, and its outer cell centres are used. At pitch 20
      // a width of 50 rounds to 3 cells: the first centre lies 5 past the left edge, the last,
      // kept for the next distance, 45 past it.
      auto cells = static_cast<int32_t>(std::floor(width / initial_pitch + 0.5));
      cells = std::max(cells, 1);
      auto centre =
          static_cast<int32_t>(pending.left() + (width - (cells - 1) * initial_pitch) / 2);
      measure(centre);
      prev_centre = static_cast<int32_t>((cells - 1) * initial_pitch + centre);
    } else {
      const double ratio = width / initial_pitch;
      valid_width = !ignore_outsize || (ratio > 1 - limit && ratio < 1 + limit);
      if (valid_width) {
        auto centre = static_cast<int32_t>(pending.left() + width / 2.0f);
        measure(centre);
        prev_centre = centre;
      } else {
        auto centre = static_cast<int32_t>(pending.left() + (width + initial_pitch) / 2);
        prev_centre = static_cast<int32_t>(centre - initial_pitch);
      }
    }
    prev_right = pending.right();
    // Decides whether the next piece may be measured against this one: the gap between them must
    // be below min_space. Under ignore_outsize a piece of unfit width is not measured itself and
    // also blocks its successor, so it breaks the chain on both sides.
    last_valid = min_space > box.left() - pending.right() && (!ignore_outsize || valid_width);
    if (at_first) {
      break;
    }
    pending = box;
  }
  return gap_stats->get_total() > 2;
}

bool find_row_pitch(TO_ROW *row, int32_t maxwidth, int32_t dm_gap, TO_BLOCK *block,
                    int32_t block_index, int32_t row_index, bool testing_on) {
  maxwidth = std::max(maxwidth, 1);
  STATS gap_stats(0, maxwidth - 1);
  STATS pitch_stats(0, maxwidth - 1);
  // Stays 0 if the row ends up undecided.
  row->fixed_pitch = 0.0f;
  float initial_pitch = row->fp_space;
  if (initial_pitch > row->xheight * (1 + words_default_fixed_limit)) {
    initial_pitch = row->xheight;
  }
  // The gap limit lies midway between the assumed pitch and the non-space size: 40 and 10 give 25.
  // Taking the minimum keeps it from exceeding the pitch.
  float min_space = std::min(initial_pitch, row->fp_nonsp);
  float space_guess = (initial_pitch + min_space) / 2;

  double dm_gap_iqr;
  double dm_pitch_iqr;
  double dm_pitch;
  // The dm figures must be copied out before the next count, which clears and refills the same two
  // histograms with merging of overlaps only.
  if (count_pitch_stats(row, &gap_stats, &pitch_stats, initial_pitch, space_guess, true, false,
                        dm_gap)) {
    dm_gap_iqr = iqr(gap_stats);
    dm_pitch_iqr = iqr(pitch_stats);
    dm_pitch = pitch_stats.median();
  } else {
    // A spread of twice maxwidth marks a failed count, since the histograms only span 0 to
    // maxwidth - 1. The tiny gap spread makes this measurement look poor in the comparison below.
    dm_pitch_iqr = 2.0 * maxwidth;
    dm_gap_iqr = 0.0001;
    dm_pitch = initial_pitch;
  }
  double gap_iqr;
  double pitch_iqr;
  double pitch = initial_pitch;
  if (count_pitch_stats(row, &gap_stats, &pitch_stats, initial_pitch, space_guess, true, false,
                        0)) {
    gap_iqr = iqr(gap_stats);
    pitch_iqr = iqr(pitch_stats);
    if (testing_on) {
      tprintf("First fp iteration:initial_pitch=%g, gap_iqr=%g, pitch_iqr=%g, pitch=%g\n",
              initial_pitch, gap_iqr, pitch_iqr, pitch_stats.median());
    }
    pitch = pitch_stats.median();
    // A median below the gap limit suggests the assumed pitch was too large, so the row is counted
    // again with the median as both pitch and gap limit. With a limit of 25 and a median of 18,
    // both become 18.
    if (pitch < space_guess) {
      auto revised = static_cast<float>(pitch);
      if (count_pitch_stats(row, &gap_stats, &pitch_stats, revised, revised, true, false, 0)) {
        gap_iqr = iqr(gap_stats);
        pitch_iqr = iqr(pitch_stats);
        if (testing_on) {
          tprintf("Revised fp iteration:initial_pitch=%g, gap_iqr=%g, pitch_iqr=%g, pitch=%g\n",
                  revised, gap_iqr, pitch_iqr, pitch_stats.median());
        }
      }
    }
  } else {
    pitch_iqr = 3.0 * maxwidth;
    gap_iqr = 0.0001;
  }
  if (textord_debug_pitch_metric) {
    char verdict;
    if (pitch_iqr > maxwidth && dm_pitch_iqr > maxwidth) {
      verdict = 'D';
    } else if (gap_iqr * dm_pitch_iqr < pitch_iqr * dm_gap_iqr) {
      verdict = 'M';
    } else {
      verdict = 'S';
    }
    tprintf("Blk=%d:Row=%d:%c:p_iqr=%g:g_iqr=%g:dm_p_iqr=%g:dm_g_iqr=%g:%c:", block_index,
            row_index, 'X', pitch_iqr, gap_iqr, dm_pitch_iqr, dm_gap_iqr, verdict);
  }
  // Both counts failed, so there is no pitch to judge.
  if (pitch_iqr > maxwidth && dm_pitch_iqr > maxwidth) {
    row->pitch_decision = PD_UNDECIDED;
    if (textord_debug_pitch_metric) {
      tprintf("\n");
    }
    return false;
  }
  double p_iqr;
  double g_iqr;
  // Compares pitch spread to gap spread by cross-multiplying, which avoids dividing by a zero gap
  // spread. Spreads of pitch 2 and gap 4 against dm spreads of 1 and 5 give 4 >= 10, which is
  // false, so the dm version wins with 0.2 against 0.5. A tie keeps the plain version.
  if (gap_iqr * dm_pitch_iqr >= pitch_iqr * dm_gap_iqr) {
    if (testing_on) {
      tprintf("Choosing non dm version:pitch_iqr=%g, gap_iqr=%g, dm_pitch_iqr=%g, dm_gap_iqr=%g\n",
              pitch_iqr, gap_iqr, dm_pitch_iqr, dm_gap_iqr);
    }
    g_iqr = iqr(gap_stats);
    p_iqr = iqr(pitch_stats);
    pitch = pitch_stats.median();
    row->used_dm_model = false;
  } else {
    if (testing_on) {
      tprintf("Choosing dm version:pitch_iqr=%g, gap_iqr=%g, dm_pitch_iqr=%g, dm_gap_iqr=%g\n",
              pitch_iqr, gap_iqr, dm_pitch_iqr, dm_gap_iqr);
    }
    g_iqr = dm_gap_iqr;
    p_iqr = dm_pitch_iqr;
    pitch = dm_pitch;
    row->used_dm_model = true;
  }
  const float block_xheight = block->xheight;
  // A row may be fixed only if its pitch varies clearly less than its gaps, varies little for the
  // block's x-height, and is not too wide for it.
  const bool fixed = p_iqr < g_iqr * textord_fpiqr_ratio &&
                     p_iqr < block_xheight * textord_max_pitch_iqr &&
                     pitch < block_xheight * textord_words_default_maxspace;
  if (textord_debug_pitch_metric) {
    tprintf("rev_p_iqr=%g:rev_g_iqr=%g:pitch=%g:", p_iqr, g_iqr, pitch);
    tprintf("p_iqr/g=%g:p_iqr/x=%g:iqr_res=%c:", p_iqr / g_iqr, p_iqr / block_xheight,
            fixed ? 'F' : 'P');
  }
  row->pitch_decision = fixed ? PD_MAYBE_FIXED : PD_MAYBE_PROP;
  row->fixed_pitch = static_cast<float>(pitch);
  row->kern_size = static_cast<float>(gap_stats.median());
  // The cast applies to the sum, which is then halved as an integer: 10.5 and 20 give 15. Since
  // min_space comes from the first guess, it can exceed the final pitch, hence the cap: 30 and 20
  // give 25, cut to 20.
  auto space = static_cast<int32_t>(min_space + row->fixed_pitch) / 2;
  if (space > row->fixed_pitch) {
    space = static_cast<int32_t>(row->fixed_pitch);
  }
  row->space_size = row->fixed_pitch;
  row->min_space = space;
  row->max_nonspace = space;
  row->space_threshold = space;
  return true;
}

float tune_row_pitch(TO_ROW *row, STATS *projection, int16_t projection_left,
                     int16_t projection_right, float space_size, float &initial_pitch,
                     float &second_best, int16_t &cuts_best, ICOORDELT_LIST *best_cells,
                     bool testing_on) {
  if (textord_fast_pitch_test) {
    return tune_row_pitch2(row, projection, projection_left, projection_right, space_size,
                           initial_pitch, second_best, cuts_best, best_cells, testing_on);
  }
  if (textord_disable_pitch_test) {
    second_best = initial_pitch;
    return initial_pitch;
  }
  float best_sd = compute_pitch_sd(row, projection, projection_left, projection_right, space_size,
                                   initial_pitch, second_best, cuts_best, best_cells, testing_on);
  if (testing_on) {
    tprintf("tune_row_pitch:start pitch=%g, sd=%g\n", initial_pitch, best_sd);
  }
  const float start_sd = best_sd;
  float best_pitch = initial_pitch;
  const int32_t range = std::max<int32_t>(textord_pitch_range, 0);
  // Each direction starts again from the initial pitch, but best_sd carries over, so a downward
  // trial must also beat the best upward one.
  for (int direction : {1, -1}) {
    for (int32_t delta = 1; delta <= range; ++delta) {
      float pitch = initial_pitch + direction * delta;
      if (pitch < 1.0f) {
        // A wide range setting cannot take the trial pitch to nothing.
        break;
      }
      float sp_sd;
      int16_t mid_cuts;
      ICOORDELT_LIST trial_cells;
      float sd = compute_pitch_sd(row, projection, projection_left, projection_right, space_size,
                                  pitch, sp_sd, mid_cuts, &trial_cells, testing_on);
      if (testing_on) {
        tprintf("testing pitch at %g, sd=%g\n", pitch, sd);
      }
      if (sd < best_sd) {
        best_sd = sd;
        cuts_best = mid_cuts;
        second_best = sp_sd;
        best_pitch = pitch;
        // The cells must stay in step with best_pitch and cuts_best, so the earlier winner's cells
        // are dropped before the trial's are taken over.
        best_cells->clear();
        ICOORDELT_IT cell_it(best_cells);
        cell_it.add_list_after(&trial_cells);
      }
      // The test is against the starting score, not the best one, so a small rise does not end the
      // search. From 5, scores of 4.5, 4.8, 4.2 and 6 lead past the 4.8 to the 4.2 and stop at the
      // 6.
      if (sd > start_sd) {
        break;
      }
    }
  }
  initial_pitch = best_pitch;
  if (textord_debug_pitch_metric) {
    print_pitch_sd(row, projection, projection_left, projection_right, space_size, best_pitch);
  }
  return best_sd;
}

// Folds the projection at each whole pitch within the range and picks the pitch and offset whose
// column holds the least ink, where regular cuts would cross the fewest strokes. Only that pitch
// is then scored in full.
float tune_row_pitch2(TO_ROW *row, STATS *projection, int16_t projection_left,
                      int16_t projection_right, float space_size, float &initial_pitch,
                      float &second_best, int16_t &cuts_best, ICOORDELT_LIST *best_cells,
                      bool testing_on) {
  second_best = initial_pitch;
  const int32_t range = std::max<int32_t>(textord_pitch_range, 0);
  const auto whole_pitch = static_cast<int32_t>(initial_pitch);
  // The smallest trial pitch is whole_pitch - range, which must be at least 1 to serve as a
  // divisor below.
  if (textord_disable_pitch_test || whole_pitch <= range) {
    return initial_pitch;
  }
  std::vector<STATS> folded_counts(2 * range + 1);
  for (int32_t delta = -range; delta <= range; ++delta) {
    folded_counts[delta + range].set_range(0, whole_pitch + delta);
  }
  for (int32_t x = projection_left; x <= projection_right; ++x) {
    const int32_t count = projection->pile_count(x);
    for (int32_t delta = -range; delta <= range; ++delta) {
      // Columns a whole number of pitches apart share a bucket. With the left edge at 100, column
      // 145 falls in bucket 7 at pitch 19, 5 at pitch 20 and 3 at pitch 21.
      folded_counts[delta + range].add((x - projection_left) % (whole_pitch + delta), count);
    }
  }
  int32_t best_count = folded_counts[range].pile_count(0);
  int32_t best_delta = 0;
  int32_t best_offset = 0;
  for (int32_t delta = -range; delta <= range; ++delta) {
    for (int32_t offset = 0; offset < whole_pitch + delta; ++offset) {
      int32_t count = folded_counts[delta + range].pile_count(offset);
      // The strict comparison keeps the unchanged pitch at offset 0 unless some other bucket holds
      // less ink.
      if (count < best_count) {
        best_count = count;
        best_delta = delta;
        best_offset = offset;
      }
    }
  }
  if (testing_on) {
    tprintf("tune_row_pitch:start pitch=%g, best_delta=%d, count=%d\n", initial_pitch, best_delta,
            best_count);
  }
  const int32_t pitch = whole_pitch + best_delta;
  initial_pitch = static_cast<float>(pitch);
  const STATS &folded = folded_counts[best_delta + range];
  // The added 2 leaves some tolerance even when the best bucket is empty: a best count of 0 allows
  // 2, and 3 allows 8.
  const int32_t limit = 2 * best_count + 2;
  int32_t start = best_offset - 2;
  while (start > best_offset - pitch && folded.pile_count(start % pitch) <= limit) {
    --start;
  }
  // The end may run past the pitch and wraps round through the remainder: at pitch 20 and best
  // offset 18 it starts at 20, which reads bucket 0. It never goes beyond one full pitch from the
  // best offset.
  int32_t end = best_offset + 2;
  while (end < best_offset + pitch && folded.pile_count(end % pitch) <= limit) {
    ++end;
  }
  float best_sd = compute_pitch_sd(row, projection, projection_left, projection_right, space_size,
                                   initial_pitch, second_best, cuts_best, best_cells, testing_on,
                                   static_cast<int16_t>(start), static_cast<int16_t>(end));
  if (testing_on) {
    tprintf("tune_row_pitch:output pitch=%g, sd=%g\n", initial_pitch, best_sd);
  }
  if (textord_debug_pitch_metric) {
    print_pitch_sd(row, projection, projection_left, projection_right, space_size, initial_pitch);
  }
  return best_sd;
}

} // namespace zorvangel
