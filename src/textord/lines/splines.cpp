// Textord members (textord.h): spline baselines.
#include "splines.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "detlinefit.h"
#include "old_baselines.h"
#include "quspline.h"
#include "rowmaking.h"
#include "sorted_floats.h"
#include "textord.h"
#include "tprintf.h"

namespace zorvangel {

void Textord::make_spline_rows(TO_BLOCK *block, float gradient, bool testing_on) {
  TO_ROW_IT row_it(&block->row_list);
  if (!row_it.empty()) {
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      if (row_it.data()->blob_list()->empty()) {
        // A row without blobs has to go, because make_baseline_spline() reads a first box from
        // each row it gets. The iterator still moves on past the extracted place.
        delete row_it.extract();
      } else {
        make_baseline_spline(row_it.data(), block);
      }
    }
  }
  if (textord_old_baselines) {
    make_old_baselines(block, testing_on, gradient);
  }
}

void make_baseline_spline(TO_ROW *row, TO_BLOCK *block) {
  int32_t segments;
  // One entry for the start plus one for the end of each segment, with no more segments than
  // blobs.
  std::vector<int32_t> xstarts(row->blob_list()->length() + 1);
  std::unique_ptr<double[]> coeffs;
  // The test order matters: segment_baseline() has to run even when a setting forbids curves,
  // since the straight case below reads the start and end it stores.
  if (segment_baseline(row, block, segments, xstarts.data()) && !textord_straight_baselines &&
      !textord_parallel_baselines) {
    coeffs.reset(linear_spline_baseline(row, block, segments, xstarts.data()));
  } else {
    // Joins all segments into one by moving the last end to entry 1; this must happen before
    // segments is reset. The coefficients then describe the row's own line, with no square term.
    xstarts[1] = xstarts[segments];
    segments = 1;
    coeffs.reset(new double[3]);
    coeffs[0] = 0;
    coeffs[1] = row->m();
    coeffs[2] = row->c();
  }
  row->baseline = QSPLINE(segments, xstarts.data(), coeffs.get());
}

// The blob's bottom above the row's straight fit at its centre.
static float Offset(const TO_ROW *row, const TBOX &box) {
  return box.bottom() - ((box.left() + box.right()) * 0.5f * row->m() + row->c());
}

// Slides a window of blobs along the row and compares the median offset from the straight fit with
// a limit. A row that needs a curve may still come back with a single segment, because cuts also
// depend on the run length.
bool segment_baseline(TO_ROW *row, TO_BLOCK *block, int32_t &segments, int32_t *xstarts) {
  bool needs_curve = false;
  int blobcount = row->blob_list()->length();
  int32_t window = std::max<int32_t>(textord_spline_medianwin, 1);
  int32_t half_window = window / 2;
  BLOBNBOX_IT blob_it(row->blob_list());
  BLOBNBOX_IT new_it = blob_it;
  SORTED_FLOATS yshifts;
  TBOX box = box_next_pre_chopped(&blob_it);
  xstarts[0] = box.left();
  segments = 1;
  if (textord_oldbl_debug) {
    tprintf("Segmenting baseline of %d blobs at (%d,%d)\n", blobcount, box.left(), box.bottom());
  }
  blob_it.move_to_last();
  int32_t last_right = blob_it.data()->bounding_box().right();
  blob_it.move_to_first();
  box_next_pre_chopped(&blob_it);
  TBOX new_box;
  if (blobcount <= window || blobcount < textord_spline_minblobs) {
    xstarts[1] = last_right;
    return false;
  }
  new_it.move_to_first();
  for (int32_t blobindex = 0; blobindex < window; ++blobindex) {
    new_box = box_next_pre_chopped(&new_it);
    yshifts.add(Offset(row, new_box), blobindex);
    // The box walk can come round before or just as the window fills; there is then nothing to
    // slide over, and the row stays straight.
    if (new_it.at_first()) {
      xstarts[1] = new_box.right();
      return false;
    }
  }
  // Moves box to the centre of the window: with a window of 5 it becomes the third box, while the
  // window holds the first five.
  for (int32_t blobindex = 0; blobindex < half_window; ++blobindex) {
    box = box_next_pre_chopped(&blob_it);
  }
  int32_t runlength = half_window;
  int32_t prev_shift = 0;
  int32_t blobindex = window;
  const float shift_limit = static_cast<float>(block->line_size * textord_spline_shift_fraction);
  // The bound on segments keeps every write to xstarts, including the final end, within its
  // blobcount + 1 entries.
  while (!new_it.at_first() && segments < blobcount) {
    new_box = box_next_pre_chopped(&new_it);
    // Read before the window slides, so the median belongs to the blobs around box, whose left
    // edge is the place of a cut.
    float median = yshifts[half_window];
    int32_t shift = median > shift_limit ? 1 : (median < -shift_limit ? -1 : 0);
    if (shift != 0) {
      needs_curve = true;
    }
    if (shift != prev_shift && runlength > textord_spline_minblobs) {
      xstarts[segments++] = box.left();
      runlength = 0;
    }
    // Keys are running blob numbers, so this drops the oldest value and the window keeps its size.
    yshifts.remove(blobindex - window);
    box = box_next_pre_chopped(&blob_it);
    yshifts.add(Offset(row, new_box), blobindex);
    ++runlength;
    prev_shift = shift;
    ++blobindex;
  }
  if (segments > 1 && runlength <= textord_spline_minblobs) {
    // A last segment that is too short is merged into the one before, whose end is then set to the
    // row's end.
    --segments;
  }
  xstarts[segments] = new_box.right();
  if (textord_oldbl_debug) {
    tprintf("Made %d segments on row at (%d,%d)\n", segments, box.right(), box.bottom());
  }
  return needs_curve;
}

// Recomputes segments and xstarts from the blob count; the cut that segment_baseline() made is not
// used. The row must have at least one blob.
double *linear_spline_baseline(TO_ROW *row, TO_BLOCK * /*block*/, int32_t &segments,
                               int32_t *xstarts) {
  // The pre-chopped blobs of the row, in order.
  std::vector<TBOX> boxes;
  BLOBNBOX_IT blob_it(row->blob_list());
  do {
    boxes.push_back(box_next_pre_chopped(&blob_it));
  } while (!blob_it.at_first());
  auto blobcount = static_cast<int32_t>(boxes.size());
  xstarts[0] = boxes[0].left();
  int32_t window = std::max<int32_t>(textord_spline_medianwin, 1);
  segments = std::max(1, blobcount / window);
  // 23 boxes and a window of 6 make 3 segments of 7, and the 2 boxes left over fall to the last
  // one.
  int32_t blobs_per_segment = blobcount / segments;
  int32_t half = blobs_per_segment / 2;
  if (textord_oldbl_debug) {
    tprintf("Linear splining baseline of %d blobs at (%d,%d), into %d segments of %d blobs\n",
            blobcount, boxes[0].left(), boxes[0].bottom(), segments, blobs_per_segment);
  }
  auto *coeffs = new double[segments * 3];
  DetLineFit lms;
  for (int32_t segment = 0; segment < segments; ++segment) {
    // From the middle of the previous segment to the middle of the next.
    int32_t first = segment == 0 ? 0 : (segment - 1) * blobs_per_segment + half;
    int32_t last =
        segment == segments - 1 ? blobcount - 1 : (segment + 1) * blobs_per_segment + half - 1;
    // In the example of 23 boxes the fits use boxes 0 to 9, 3 to 16 and 10 to 22. This overlap
    // makes neighbouring lines share blobs and so differ less.
    last = std::min(last, blobcount - 1);
    lms.Clear();
    for (int32_t index = first; index <= last; ++index) {
      const TBOX &box = boxes[index];
      lms.Add(ICOORD(static_cast<int16_t>((box.left() + box.right()) / 2), box.bottom()));
      int32_t taken = index + 1;
      if (taken == (segment + 1) * blobs_per_segment || taken == blobcount - 1) {
        xstarts[segment + 1] = box.left();
      }
    }
    float gradient = 0.0f;
    float intercept = 0.0f;
    lms.Fit(&gradient, &intercept);
    coeffs[segment * 3] = 0;
    coeffs[segment * 3 + 1] = gradient;
    coeffs[segment * 3 + 2] = intercept;
  }
  return coeffs;
}

} // namespace zorvangel
