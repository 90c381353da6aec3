// Statistics of joining pieces of a chopped word into one character.
#include "associate.h"

#include "errcode.h"
#include "pageres.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The priority of the seam between pieces index and index + 1; a word
// without that seam (never chopped there) has none to pay.
float SeamPriority(const WERD_RES &word, int index) {
  // The callers test for a priority above 0, so the 0 of a missing seam does not make a shape bad.
  if (index < 0 || static_cast<size_t>(index) >= word.seam_array.size() ||
      word.seam_array[index] == nullptr) {
    return 0.0f;
  }
  return word.seam_array[index]->priority();
}

} // namespace

const float AssociateUtils::kMinGap = 0.03f;
const float AssociateUtils::kMaxFixedPitchCharAspectRatio = 2.0f;

// For proportional text just the width test and gap_sum are filled in, and the cost and path
// fields keep the zeros from Clear. A bad shape does not end the work: for fixed pitch the cost is
// computed all the same.
void AssociateUtils::ComputeStats(int col, int row, const AssociateStats *parent_stats,
                                  int parent_path_len, bool fixed_pitch, float max_char_wh_ratio,
                                  WERD_RES *word_res, bool debug, AssociateStats *stats) {
  stats->Clear();
  ASSERT_HOST(word_res != nullptr);
  // Without widths there is nothing to measure, and the caller gets cleared statistics: no cost
  // and an acceptable shape.
  if (word_res->blob_widths.empty()) {
    return;
  }
  if (debug) {
    tprintf("AssociateUtils::ComputeStats() for col=%d, row=%d%s\n", col, row,
            fixed_pitch ? " (fixed pitch)" : "");
  }
  float normalizing_height = 128.0f; // the x-height of baseline-normalised blobs
  ROW *blob_row = word_res->blob_row;
  if (fixed_pitch && blob_row != nullptr) {
    if (blob_row->body_size() > 0.0f) {
      normalizing_height = blob_row->body_size();
    } else {
      normalizing_height = blob_row->x_height() + blob_row->ascenders();
    }
    // The row's sizes are brought to the scale of the normalised blobs, so that the widths and
    // gaps divided by this height are comparable.
    normalizing_height *= word_res->denorm.y_scale();
    if (debug) {
      tprintf("normalizing height = %g (scale %g xheight %g ascenders %g)\n", normalizing_height,
              word_res->denorm.y_scale(), blob_row->x_height(), blob_row->ascenders());
    }
  }
  float wh_ratio = word_res->GetBlobsWidth(col, row) / normalizing_height;
  if (wh_ratio > max_char_wh_ratio) {
    stats->bad_shape = true;
  }
  // Overlaps count only when the join has no positive gap at all.
  int negative_gap_sum = 0;
  // Just the gaps between pieces of the join count, so a single piece sums to 0. Gaps of 3 and -2
  // give 3, while gaps of -4 and -2 give -6.
  for (int c = col; c < row; ++c) {
    int gap = word_res->GetBlobsGap(c);
    if (gap > 0) {
      stats->gap_sum += gap;
    } else {
      negative_gap_sum += gap;
    }
  }
  if (stats->gap_sum == 0) {
    stats->gap_sum = negative_gap_sum;
  }
  if (debug) {
    tprintf("wh_ratio=%g (max_char_wh_ratio=%g) gap_sum=%d %s\n", wh_ratio, max_char_wh_ratio,
            stats->gap_sum, stats->bad_shape ? "bad_shape" : "");
  }
  if (!fixed_pitch) {
    return;
  }
  bool end_row = (row == word_res->ratings->dimension() - 1);

  if (col > 0) {
    float left_gap = word_res->GetBlobsGap(col - 1) / normalizing_height;
    float left_seam = SeamPriority(*word_res, col - 1);
    // The last character of the word is let off the narrow-gap test on its left, but a seam of
    // positive priority there still counts against it.
    if ((!end_row && left_gap < kMinGap) || left_seam > 0.0f) {
      stats->bad_shape = true;
    }
    if (debug) {
      tprintf("left_gap %g, left_seam %g %s\n", left_gap, left_seam,
              stats->bad_shape ? "bad_shape" : "");
    }
  }
  // Stays 0 at the end of the word, so the last character's full_wh_ratio is its width alone.
  float right_gap = 0.0f;
  if (!end_row) {
    right_gap = word_res->GetBlobsGap(row) / normalizing_height;
    float right_seam = SeamPriority(*word_res, row);
    if (right_gap < kMinGap) {
      stats->bad_shape = true;
      stats->right_gap_too_small = true;
    } else if (right_seam > 0.0f) {
      stats->bad_shape = true;
    }
    if (debug) {
      tprintf("right_gap %g right_seam %g %s\n", right_gap, right_seam,
              stats->bad_shape ? "bad_shape" : "");
    }
  }
  stats->full_wh_ratio = wh_ratio + right_gap;
  // parent_path_len must be the number of characters in the parent's total, since the mean divides
  // by one more. Earlier deviations are not recomputed against the new mean. A parent total of 1.0
  // over one character followed by a ratio of 2.0 gives a total of 3.0 and a mean of 1.5, and adds
  // 0.25.
  if (parent_stats != nullptr) {
    stats->full_wh_ratio_total = parent_stats->full_wh_ratio_total + stats->full_wh_ratio;
    float mean = stats->full_wh_ratio_total / static_cast<float>(parent_path_len + 1);
    stats->full_wh_ratio_var = parent_stats->full_wh_ratio_var +
                               (mean - stats->full_wh_ratio) * (mean - stats->full_wh_ratio);
  } else {
    stats->full_wh_ratio_total = stats->full_wh_ratio;
  }
  if (debug) {
    tprintf("full_wh_ratio %g full_wh_ratio_total %g full_wh_ratio_var %g\n", stats->full_wh_ratio,
            stats->full_wh_ratio_total, stats->full_wh_ratio_var);
  }
  stats->shape_cost = FixedPitchWidthCost(wh_ratio, right_gap, end_row, max_char_wh_ratio);
  // A whole word joined into one character that is too wide for one.
  if (col == 0 && end_row && wh_ratio > max_char_wh_ratio) {
    stats->shape_cost += 10.0f;
  }
  // The deviations are carried along the path, so one uneven character also raises the cost of the
  // joins after it.
  stats->shape_cost += stats->full_wh_ratio_var;
  if (debug) {
    tprintf("shape_cost %g\n", stats->shape_cost);
  }
}

// The penalties add up. With a limit of 1.5, a width of 2.5 costs 2.5 + 6.25 = 8.75. A width of
// 0.3 with a right gap of 0.1 costs 1 - 0.4 = 0.6, or nothing at the end of the word.
float AssociateUtils::FixedPitchWidthCost(float norm_width, float right_gap, bool end_pos,
                                          float max_char_wh_ratio) {
  float cost = 0.0f;
  if (norm_width > max_char_wh_ratio) {
    cost += norm_width;
  }
  if (norm_width > kMaxFixedPitchCharAspectRatio) {
    cost += norm_width * norm_width;
  }
  // A skinny join pays, except at the end of the word.
  if (norm_width + right_gap < 0.5f && !end_pos) {
    cost += 1.0f - (norm_width + right_gap);
  }
  return cost;
}

} // namespace zorvangel
