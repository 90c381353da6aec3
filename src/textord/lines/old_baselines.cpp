// Textord members (textord.h): old-method baselines and x-heights.
// The older baseline method: every row of a block refitted as a segmented
// quadratic spline through the bottoms of its main line of blobs, failed
// rows retried with their neighbours' splines, and the block's x-height.
#include "old_baselines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ccstruct.h"
#include "detlinefit.h"
#include "ocrblock.h"
#include "quadlsq.h"
#include "rowmaking.h"
#include "textord.h"
#include "tprintf.h"

namespace zorvangel {

BOOL_VAR(textord_really_old_xheight, false, "Use original brintal xheight");
BOOL_VAR(textord_oldbl_debug, false, "Debug old baseline generation");
BOOL_VAR(textord_debug_baselines, false, "Debug baseline generation");
BOOL_VAR(textord_oldbl_paradef, true, "Use para default mechanism");
BOOL_VAR(textord_oldbl_split_splines, true, "Split stepped splines");
BOOL_VAR(textord_oldbl_merge_parts, true, "Merge suspect partitions");
BOOL_VAR(oldbl_corrfix, true, "Improve correlation of heights");
BOOL_VAR(oldbl_xhfix, false, "Fix bug in modes threshold for xheights");
BOOL_VAR(textord_marvosk_mode, false, "Make baselines for marvosk");
DOUBLE_VAR(oldbl_xhfract, 0.4, "Fraction of est allowed in calc");
INT_VAR(oldbl_holed_losscount, 10, "Max lost before fallback line used");
DOUBLE_VAR(oldbl_dot_error_size, 1.26, "Max aspect ratio of a dot");
DOUBLE_VAR(textord_oldbl_jumplimit, 0.15, "X fraction for new partition");

namespace {

// Turning points kept by the first approximation and by segmentation.
constexpr int kMaxFirstTurns = 21;
// segment_spline makes at most one segment per turn and writes one boundary more, so the
// boundaries array of find_textlines has to hold 23 entries.
constexpr int kMaxSegmentTurns = 22;
// The least jump limit and descender step, in pixels.
constexpr float kMinJump = 2.0f;
// The longest run of blobs outside the main partition that is tolerated.
constexpr int kMaxOutsideRun = 2;
// How far a neighbour's spline may fall short of a row's ends.
constexpr double kOverlapMargin = 0.1;

// Whether a neighbour's spline reaches over the row from left to right.
bool usable_neighbour(const QSPLINE *spline, int left, int right) {
  if (spline == nullptr || spline->segments() <= 2) {
    return false;
  }
  const double margin = kOverlapMargin * (right - left);
  // The outer segments are left out of account: the inner ones must span the row, less a tenth of
  // its width at either end. For a row from 100 to 1100 the second boundary may lie as far right
  // as 200 and the last but one as far left as 1000.
  return spline->xcoords()[1] <= left + margin &&
         spline->xcoords()[spline->segments() - 1] >= right - margin;
}

} // namespace

// Fits each row on its own, and again from the spline of the row before it if that one succeeded
// and this one did not. Rows that still fail wait for correlate_lines, which can look further
// away.
void Textord::make_old_baselines(TO_BLOCK *block, bool /*testing_on*/, float gradient) {
  QSPLINE *prev_baseline = nullptr;
  TO_ROW_IT row_it(&block->row_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    find_textlines(block, row, 2, nullptr);
    if (row->xheight <= 0 && prev_baseline != nullptr) {
      find_textlines(block, row, 2, prev_baseline);
    }
    if (row->xheight > 0) {
      prev_baseline = &row->baseline;
    } else {
      prev_baseline = nullptr;
      if (textord_debug_baselines && !row->blob_list()->empty()) {
        const TBOX &box = BLOBNBOX_IT(row->blob_list()).data()->bounding_box();
        tprintf("Row baseline generation failed on row at (%d,%d)\n", box.left(), box.bottom());
      }
    }
  }
  correlate_lines(block, gradient);
  if (block->block != nullptr) {
    block->block->set_xheight(static_cast<int32_t>(block->xheight));
  }
}

// Takes a first guess at the baseline, sorts the blobs into partitions by their distance from it,
// and refits a spline through the largest partition. spline is a neighbour's curve to start from
// and may be null. row->baseline is read as well as written, since the first guess may leave it as
// it came.
void Textord::find_textlines(TO_BLOCK *block, TO_ROW *row, int degree, QSPLINE *spline) {
  const int blob_count = row->blob_list()->length();
  std::vector<TBOX> boxes(std::max(blob_count, 1));
  std::vector<uint8_t> ids(boxes.size(), 0);
  std::vector<int> xs(boxes.size());
  std::vector<int> ys(boxes.size());
  std::vector<float> ydiffs(boxes.size());
  int boundaries[kMaxSplineSegments + 1];
  int sizes[kMaxPartitions];
  bool holed = false;
  int box_count = 0;
  const auto line_size = static_cast<int32_t>(block->line_size);
  const int height = get_blob_coords(row, line_size, boxes.data(), holed, box_count);
  float jump_limit = height * textord_oldbl_jumplimit;
  // A height of 30 gives a limit of 4.5 at the default fraction; one of 10 would give 1.5 and is
  // raised to 2.
  if (jump_limit < kMinJump) {
    jump_limit = kMinJump;
  }
  if (textord_oldbl_debug) {
    tprintf("\nInput height=%g, Estimate x-height=%d pixels, jumplimit=%.2f\n", block->line_size,
            height, jump_limit);
  }
  if (holed) {
    make_holed_baseline(boxes.data(), box_count, spline, &row->baseline, row->m());
  } else {
    make_first_baseline(boxes.data(), box_count, xs.data(), ys.data(), spline, &row->baseline,
                        jump_limit);
  }
  if (box_count > 1) {
    int partition_count = 0;
    const int main_part = partition_line(boxes.data(), box_count, &partition_count, ids.data(),
                                         sizes, &row->baseline, jump_limit, ydiffs.data());
    const int samples =
        partition_coords(boxes.data(), box_count, ids.data(), main_part, xs.data(), ys.data());
    int segments =
        segment_spline(boxes.data(), box_count, xs.data(), ys.data(), degree, samples, boundaries);
    // A holed row keeps the line or neighbour's curve it was given, but is still partitioned
    // because find_lesser_parts needs the ids and sizes.
    if (!holed) {
      row->baseline = QSPLINE(boundaries, segments, xs.data(), ys.data(), samples, degree);
      // A successful split changes boundaries and segments, so the spline has to be fitted afresh
      // before its steps are tested again. The loop ends because a split adds a segment and is
      // refused once there are kMaxSplineSegments of them.
      while (textord_oldbl_split_splines &&
             split_stepped_spline(&row->baseline, jump_limit / 2, xs.data(), samples, boundaries,
                                  segments)) {
        row->baseline = QSPLINE(boundaries, segments, xs.data(), ys.data(), samples, degree);
      }
    }
    find_lesser_parts(row, boxes.data(), box_count, ids.data(), sizes, partition_count, main_part);
  } else {
    row->xheight = -1.0f;
    row->ascrise = 0.0f;
    row->descdrop = 0.0f;
  }
  if (block->block != nullptr && row->baseline.segments() > 0) {
    const TBOX &block_box = block->block->pdblk.bounding_box();
    row->baseline.extrapolate(row->m(), block_box.left(), block_box.right());
  }
  if (textord_really_old_xheight) {
    old_first_xheight(row, boxes.data(), height, box_count, &row->baseline, jump_limit);
  } else if (textord_old_xheight) {
    make_first_xheight(row, boxes.data(), height, line_size, box_count, &row->baseline, jump_limit);
  } else {
    compute_row_xheight(
        row, block->block != nullptr ? block->block->classify_rotation() : FCOORD(1.0f, 0.0f),
        row->m(), line_size);
  }
}

void Textord::correlate_lines(TO_BLOCK *block, float gradient) {
  const int row_count = block->row_list.length();
  if (row_count == 0) {
    block->xheight = block->line_size;
    return;
  }
  std::vector<TO_ROW *> rows;
  TO_ROW_IT row_it(&block->row_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    rows.push_back(row_it.data());
  }
  correlate_neighbours(block, rows.data(), row_count);
  if (textord_really_old_xheight || textord_old_xheight) {
    block->xheight = static_cast<float>(correlate_with_stats(rows.data(), row_count, block));
    if (block->xheight <= 0) {
      block->xheight = static_cast<float>(block->line_size * CCStruct::kXHeightFraction);
    }
    if (block->xheight < textord_min_xheight) {
      block->xheight = static_cast<float>(min_credible_xheight());
    }
  } else {
    compute_block_xheight(block, gradient);
  }
}

// A negative x-height marks a failed row. Rows repaired earlier in this loop can serve as
// neighbours for later ones, so the order of rows matters.
void Textord::correlate_neighbours(TO_BLOCK *block, TO_ROW **rows, int rowcount) {
  for (int index = 0; index < rowcount; ++index) {
    TO_ROW *row = rows[index];
    if (row->xheight >= 0) {
      continue;
    }
    auto usable = [&](int other) {
      return rows[other]->xheight >= 0 &&
             row->baseline.overlap(&rows[other]->baseline, kOverlapMargin);
    };
    // Starts two rows up because make_old_baselines has already offered the row directly above, if
    // that one succeeded.
    int above = index - 2;
    while (above >= 0 && !usable(above)) {
      --above;
    }
    int below = index + 1;
    while (below < rowcount && !usable(below)) {
      ++below;
    }
    QSPLINE *upper = above >= 0 ? &rows[above]->baseline : nullptr;
    QSPLINE *lower = below < rowcount ? &rows[below]->baseline : nullptr;
    if (upper != nullptr) {
      find_textlines(block, row, 2, upper);
    }
    if (row->xheight < 0 && lower != nullptr) {
      find_textlines(block, row, 2, lower);
    }
    // The last resort is degree 1, which makes segment_spline return a single segment; the
    // neighbour may be null here.
    if (row->xheight < 0) {
      find_textlines(block, row, 1, upper != nullptr ? upper : lower);
    }
  }
  // The sign has done its work as a failure mark; correlate_with_stats averages and divides by
  // these heights, so the size is kept.
  for (int index = 0; index < rowcount; ++index) {
    if (rows[index]->xheight < 0) {
      rows[index]->xheight = -rows[index]->xheight;
    }
  }
}

// Rows with an ascender rise give separate x-height and ascender averages; the others give one
// height that may be either. Rows that disagree with the averages are then pulled towards them.
// rowcount must be above zero.
int Textord::correlate_with_stats(TO_ROW **rows, int rowcount, TO_BLOCK *block) {
  float x_sum = 0.0f;
  float asc_sum = 0.0f;
  float full_sum = 0.0f;
  float desc_sum = 0.0f;
  int x_count = 0;
  int full_count = 0;
  int desc_count = 0;
  for (int index = 0; index < rowcount; ++index) {
    TO_ROW *row = rows[index];
    if (row->ascrise > 0) {
      x_sum += row->xheight;
      asc_sum += row->ascrise;
      ++x_count;
    } else {
      full_sum += row->xheight;
      ++full_count;
    }
    if (row->descdrop < 0) {
      desc_sum += row->descdrop;
      ++desc_count;
    }
  }
  float xheight;
  float full_height;
  // Taken when x_count is zero or smaller than full_count, so full_count is above zero here. A
  // mean height of 30 gives an x-height of 21.
  if (x_count == 0 || (oldbl_corrfix && x_count < full_count)) {
    full_height = full_sum / full_count;
    xheight = full_height * 0.7f;
  } else {
    xheight = x_sum / x_count;
    full_height = xheight + asc_sum / x_count;
    if (full_height < xheight * 1.2f) {
      full_height = xheight * 1.2f;
    }
  }
  float desc_height;
  if (desc_count == 0 || (oldbl_corrfix && desc_count < rowcount / 2)) {
    desc_height = -0.5f * xheight;
  } else {
    desc_height = desc_sum / desc_count;
  }
  if (xheight > 0 && block->block != nullptr) {
    block->block->set_cell_over_xheight((full_height - desc_height) / xheight);
  }
  auto near = [](float value, float target) {
    return value >= target * 0.85f && value <= target * 1.15f;
  };
  for (int index = 0; index < rowcount; ++index) {
    TO_ROW *row = rows[index];
    row->all_caps = false;
    // With x-height 20 and full height 28, a row measured at 21 is taken as lower case and becomes
    // 20 plus 8. One at 27 is taken as capitals and becomes 20 plus 7. One at 40 fits neither, so
    // it is split in the block's proportion, about 28.6 plus 11.4.
    if (row->ascrise / row->xheight < 0.2f) {
      if (near(row->xheight, xheight)) {
        row->xheight = xheight;
        row->ascrise = full_height - xheight;
      } else if (near(row->xheight, full_height)) {
        row->all_caps = true;
        row->ascrise = row->xheight - xheight;
        row->xheight = xheight;
      } else {
        row->all_caps = true;
        row->ascrise = (full_height - xheight) * row->xheight / full_height;
        row->xheight -= row->ascrise;
      }
      if (row->ascrise < 0.2f * xheight) {
        row->ascrise = static_cast<float>(row->xheight * 0.42857142857142866);
      }
    }
    // Depths are negative, so this catches rows with no descender or a shallow one.
    if (row->descdrop > -0.25f * xheight) {
      row->descdrop = near(row->xheight, xheight) ? desc_height : -0.5f * row->xheight;
    }
  }
  return static_cast<int>(xheight);
}

// Fills boxes with the row's boxes, leaving out small ones, and returns the lower quartile of the
// heights above a quarter of reference_height. boxes needs room for as many entries as the row has
// blobs, since a box is written before it is judged.
int get_blob_coords(TO_ROW *row, int32_t reference_height, TBOX *boxes, bool &holed,
                    int &box_count) {
  BLOBNBOX_IT blob_it(row->blob_list());
  if (blob_it.empty()) {
    return 0;
  }
  STATS heights(0, 299);
  const double least_height = reference_height * 0.25;
  int index = 0;
  int loss_run = 0;
  int longest_loss = 0;
  do {
    TBOX box = box_next_pre_chopped(&blob_it);
    // A rejected box is overwritten by the next one, as index has not moved.
    boxes[index] = box;
    const int height = box.height();
    const int width = box.width();
    // A box 12 wide and 10 high is a dot at the default ratio, since 12 is below 12.6.
    const bool dot = height < width * oldbl_dot_error_size && width < height * oldbl_dot_error_size;
    if (index == 0 || height > least_height || blob_it.at_first() || dot) {
      ++index;
      loss_run = 0;
    } else {
      ++loss_run;
      longest_loss = std::max(longest_loss, loss_run);
    }
    if (height > least_height) {
      heights.add(height, 1);
    }
  } while (!blob_it.at_first());
  holed = longest_loss > oldbl_holed_losscount;
  box_count = index;
  if (heights.get_total() > 1) {
    return static_cast<int>(heights.ile(0.25));
  }
  return boxes[0].height();
}

void make_first_baseline(TBOX boxes[], int box_count, int xs[], int ys[], QSPLINE *neighbour,
                         QSPLINE *baseline, float jump_limit) {
  if (box_count < 1) {
    return;
  }
  const int left = boxes[0].left();
  const int right = boxes[box_count - 1].right();
  if (usable_neighbour(neighbour, left, right)) {
    *baseline = *neighbour;
    const auto shift = static_cast<int16_t>(boxes[0].bottom() - neighbour->y(boxes[0].right()));
    baseline->move(ICOORD(0, shift));
    return;
  }
  if (textord_oldbl_paradef) {
    return;
  }
  int boundaries[kMaxFirstTurns + 3];
  boundaries[0] = left - 1;
  boundaries[1] = right + 1;
  for (int b = 0; b < box_count; ++b) {
    xs[b] = (boxes[b].left() + boxes[b].right()) / 2;
    ys[b] = boxes[b].bottom();
  }
  *baseline = QSPLINE(boundaries, 1, xs, ys, box_count, 1);
  if (box_count < 3) {
    return;
  }
  float turn_x[kMaxFirstTurns];
  float turn_y[kMaxFirstTurns];
  int turn_count = 0;
  float w1 = 0.0f;
  float w2 = 0.0f;
  float w3 = 0.0f;
  float least = 0.0f;
  float most = 0.0f;
  int smooth_count = 0;
  int turn_at = 0;
  for (int b = 2; b < box_count; ++b) {
    // These are residuals from the straight fit. A blob within the jump limit of both its
    // neighbours enters the window w1 to w3, so a lone descender is passed over. A turn is
    // recorded when w2 is a peak or a dip of the window.
    const auto r0 = static_cast<float>(ys[b - 2] - baseline->y(xs[b - 2]));
    const auto r1 = static_cast<float>(ys[b - 1] - baseline->y(xs[b - 1]));
    const auto r2 = static_cast<float>(ys[b] - baseline->y(xs[b]));
    if (std::fabs(r1 - r0) < jump_limit && std::fabs(r1 - r2) < jump_limit) {
      w1 = w2;
      w2 = w3;
      w3 = r1;
      ++smooth_count;
      if (smooth_count >= 3 && ((w1 < w2 && w2 >= w3) || (w1 > w2 && w2 <= w3)) &&
          turn_count < kMaxFirstTurns) {
        // turn_at still belongs to w2 here, because it is moved on to the current blob after this
        // test.
        turn_x[turn_count] = static_cast<float>(turn_at);
        turn_y[turn_count] = w2;
        ++turn_count;
      }
      if (smooth_count == 1) {
        least = most = w3;
      } else {
        least = std::min(least, w3);
        most = std::max(most, w3);
      }
      turn_at = boxes[b - 1].right();
    }
  }
  jump_limit *= 1.2f;
  if (smooth_count == 0 || most - least <= jump_limit) {
    return;
  }
  int segments = 1;
  float level = 0.0f;
  // Take least -3, most 3 and a limit of 2.4. A turn at 2.5 opens a segment; a following one at
  // 2.8 is too close to open another but more extreme, so it moves the boundary; and one at -2.5
  // opens the next.
  for (int t = 0; t < turn_count; ++t) {
    const float y = turn_y[t];
    if (y > least + jump_limit || y < most - jump_limit) {
      if (segments == 1 || y > level + jump_limit || y < level - jump_limit) {
        boundaries[segments++] = static_cast<int>(turn_x[t]);
        level = y;
      } else if ((level > least + jump_limit && y > level) ||
                 (level < most - jump_limit && y < level)) {
        boundaries[segments - 1] = static_cast<int>(turn_x[t]);
        level = y;
      }
    }
  }
  boundaries[segments] = right + 1;
  *baseline = QSPLINE(boundaries, segments, xs, ys, box_count, 1);
}

// The slope is fixed to the given gradient and the fitter finds just the height, as the gaps leave
// too little for a free fit. A usable neighbour replaces the line but is shifted to meet it at the
// middle of the row.
void make_holed_baseline(TBOX boxes[], int box_count, QSPLINE *neighbour, QSPLINE *baseline,
                         float gradient) {
  if (box_count < 1) {
    return;
  }
  const int left = boxes[0].left();
  const int right = boxes[box_count - 1].right();
  DetLineFit fitter;
  for (int b = 0; b < box_count; ++b) {
    fitter.Add(
        ICOORD(static_cast<int16_t>((boxes[b].left() + boxes[b].right()) / 2), boxes[b].bottom()));
  }
  float constant = 0.0f;
  fitter.ConstrainedFit(gradient, &constant);
  int32_t ends[2] = {left, right};
  double coeffs[3] = {0.0, gradient, constant};
  *baseline = QSPLINE(1, ends, coeffs);
  if (usable_neighbour(neighbour, left, right)) {
    *baseline = *neighbour;
    const float x = (left + right) * 0.5f;
    const auto shift = static_cast<int16_t>(gradient * x + constant - neighbour->y(x));
    baseline->move(ICOORD(0, shift));
  }
}

// Walks outwards from the steadiest spot in the row, first right and then left, giving each blob
// the partition whose offset it fits. sizes must have kMaxPartitions entries and ids box_count.
// The largest partition is returned as the main line, the later one winning a tie.
int partition_line(TBOX boxes[], int box_count, int *partition_count, uint8_t ids[], int sizes[],
                   QSPLINE *spline, float jump_limit, float ydiffs[]) {
  float offsets[kMaxPartitions];
  std::fill(sizes, sizes + kMaxPartitions, 0);
  const int start = get_ydiffs(boxes, box_count, spline, ydiffs);
  int count = 1;
  // One pass from the start blob towards an end, with a fresh state.
  auto pass = [&](int step) {
    int last_part = -1;
    float drift = 0.0f;
    float last_delta = 0.0f;
    for (int b = start; b >= 0 && b < box_count; b += step) {
      if (textord_oldbl_debug) {
        tprintf("%d(%d,%d), ", b, boxes[b].left(), boxes[b].bottom());
      }
      last_part =
          choose_partition(ydiffs[b], offsets, last_part, jump_limit, &drift, &last_delta, &count);
      ids[b] = static_cast<uint8_t>(last_part);
      ++sizes[last_part];
    }
  };
  // offsets and count carry over into the leftward pass, so it can rejoin partitions found on the
  // right, while drift starts again from zero.
  pass(1);
  // The start blob is visited by both passes.
  --sizes[0];
  pass(-1);
  int main_part = 0;
  for (int p = 1; p < count; ++p) {
    if (sizes[p] >= sizes[main_part]) {
      main_part = p;
    }
  }
  if (textord_oldbl_merge_parts) {
    merge_oldbl_parts(boxes, box_count, ids, sizes, main_part, jump_limit);
  }
  *partition_count = count;
  return main_part;
}

// Returns the middle of the three neighbouring blobs with the smallest summed distance from the
// curve, or 0 for fewer than three blobs; partition_line starts there so that its first offset
// comes from a steady stretch.
int get_ydiffs(TBOX boxes[], int box_count, QSPLINE *spline, float ydiffs[]) {
  float drift = 0.0f;
  int x0 = boxes[0].left();
  double best_sum = 2147483648.0;
  double sum = 0.0;
  int best_index = 0;
  for (int b = 0; b < box_count; ++b) {
    const int xc = (boxes[b].left() + boxes[b].right()) >> 1;
    // Adds back the jumps the spline makes between segments. Where it steps up by 5 the raw
    // distances fall by 5, and without this the blobs beyond would seem to change partition.
    drift += static_cast<float>(spline->step(x0, xc));
    x0 = xc;
    ydiffs[b] = static_cast<float>(boxes[b].bottom() - spline->y(xc)) + drift;
    sum += std::fabs(ydiffs[b]);
    if (b >= 3) {
      sum -= std::fabs(ydiffs[b - 3]);
    }
    if (b >= 2 && sum < best_sum) {
      best_sum = sum;
      best_index = b - 1;
    }
  }
  return best_index;
}

// last_part below zero starts a walk and resets the state. After that a blob stays in the last
// partition while it is within half the jump limit, moves to the nearest if farther, and founds a
// new one if even that is over the full limit.
int choose_partition(float diff, float offsets[], int last_part, float jump_limit, float *drift,
                     float *last_delta, int *partition_count) {
  if (last_part < 0) {
    offsets[0] = diff;
    last_part = 0;
    *drift = 0.0f;
    *last_delta = 0.0f;
  }
  float delta = diff - offsets[last_part] - *drift;
  if (textord_oldbl_debug) {
    tprintf("Diff=%.2f, Delta=%.3f, Drift=%.3f, ", diff, delta, *drift);
  }
  int part = last_part;
  if (std::fabs(delta) > jump_limit / 2) {
    int nearest = 0;
    float nearest_delta = diff - offsets[0] - *drift;
    for (int p = 1; p < *partition_count; ++p) {
      const float this_delta = diff - offsets[p] - *drift;
      if (std::fabs(this_delta) < std::fabs(nearest_delta)) {
        nearest = p;
        nearest_delta = this_delta;
      }
    }
    delta = nearest_delta;
    // With a limit of 4, a sole partition at offset 0 and drift 0.5, a diff of 7 leaves a delta of
    // 6.5 and founds a partition at 6.5. Once the table is full the nearest partition is taken
    // however far it is.
    if (std::fabs(delta) > jump_limit && *partition_count < kMaxPartitions) {
      part = (*partition_count)++;
      offsets[part] = diff - *drift;
      delta = 0.0f;
    } else {
      part = nearest;
    }
  }
  // A third of the delta goes into the drift, which lets a partition follow a slow slope. A change
  // of partition or a sudden jump leaves it alone, or one odd blob would bend the line for those
  // after it.
  if (part == last_part &&
      (std::fabs(delta - *last_delta) < jump_limit / 2 || std::fabs(delta) < jump_limit / 2)) {
    *drift = (3 * *drift + delta) / 3;
  }
  *last_delta = delta;
  if (textord_oldbl_debug) {
    tprintf("P=%d\n", part);
  }
  return part;
}

// Takes a run of three or more blobs outside the main partition back into it when a straight line
// through the run, carried on to the nearest main blob, passes within the jump limit of its
// bottom. ids is changed in place for partition_coords to read.
void merge_oldbl_parts(TBOX boxes[], int box_count, uint8_t ids[], int sizes[], int main_part,
                       float jump_limit) {
  int run_part = main_part;
  int run_start = 0;
  int run_length = 0;
  for (int b = 0; b < box_count; ++b) {
    if (ids[b] == run_part) {
      ++run_length;
      continue;
    }
    if (run_part != main_part && run_length > kMaxOutsideRun) {
      QLSQ line;
      for (int i = run_start; i < b; ++i) {
        line.add((boxes[i].left() + boxes[i].right()) / 2.0, boxes[i].bottom());
      }
      line.fit(1);
      const double m = line.get_b();
      const double c = line.get_c();
      if (textord_oldbl_debug) {
        tprintf("Fitted line y=%g x + %g\n", m, c);
      }
      bool close = false;
      auto test = [&](int index) {
        const double x = (boxes[index].left() + boxes[index].right()) / 2.0;
        const double diff = m * x + c - boxes[index].bottom();
        if (textord_oldbl_debug) {
          tprintf("Diff of common blob to suspect part=%g at (%g,%g)\n", diff, x,
                  static_cast<double>(boxes[index].bottom()));
        }
        if (std::fabs(diff) < jump_limit) {
          close = true;
        }
      };
      // Searches outwards one blob at a time on both sides and stops at the nearest distance with
      // a main blob; b + k - 1 starts at b, the first blob after the run.
      for (int k = 1; run_start - k >= 0 || b + k <= box_count; ++k) {
        bool found = false;
        if (run_start - k >= 0 && ids[run_start - k] == main_part) {
          test(run_start - k);
          found = true;
        }
        if (b + k <= box_count && ids[b + k - 1] == main_part) {
          test(b + k - 1);
          found = true;
        }
        if (found) {
          break;
        }
      }
      if (close) {
        sizes[run_part] -= run_length;
        for (int i = run_start; i < b; ++i) {
          ids[i] = static_cast<uint8_t>(main_part);
        }
        if (textord_oldbl_debug) {
          tprintf("Merged %d blobs back into part %d from %d starting at (%d,%d)\n", run_length,
                  main_part, run_part, boxes[run_start].left(), boxes[run_start].bottom());
        }
      }
    }
    run_part = ids[b];
    run_start = b;
    run_length = 1;
  }
}

int partition_coords(TBOX boxes[], int box_count, uint8_t ids[], int part, int xs[], int ys[]) {
  int count = 0;
  for (int b = 0; b < box_count; ++b) {
    if (ids[b] == part) {
      xs[count] = (boxes[b].left() + boxes[b].right()) >> 1;
      ys[count] = boxes[b].bottom();
      ++count;
    }
  }
  return count;
}

int segment_spline(TBOX /*boxes*/[], int /*box_count*/, int xs[], int ys[], int degree,
                   int sample_count, int boundaries[]) {
  boundaries[0] = xs[0] - 1;
  const int end_boundary = xs[sample_count - 1] + 1;
  if (degree < 2 || sample_count <= 3) {
    boundaries[1] = end_boundary;
    return 1;
  }
  int turns[kMaxSegmentTurns];
  int turn_count = 0;
  auto is_last = [&](int index) { return turn_count > 0 && turns[turn_count - 1] == index; };
  auto store = [&](int index) {
    if (turn_count < kMaxSegmentTurns) {
      turns[turn_count++] = index;
    }
  };
  // An extreme is held back until the samples move more than one pixel the other way, so
  // single-pixel wobble makes no turn. For ys of 10, 14, 9, 13 the dip to 9 is what stores the 14.
  int last_max = 0;
  int last_min = 0;
  int i;
  for (i = 1; i < sample_count - 1 && turn_count < kMaxSegmentTurns; ++i) {
    if (ys[i - 1] > ys[i] && ys[i] <= ys[i + 1]) {
      if (ys[i] < ys[last_max] - 1) {
        if (!is_last(last_max)) {
          store(last_max);
        }
        last_min = i;
      } else if (ys[i] < ys[last_min]) {
        last_min = i;
      }
    } else if (ys[i - 1] < ys[i] && ys[i] >= ys[i + 1]) {
      if (ys[i] > ys[last_min] + 1) {
        if (!is_last(last_min)) {
          store(last_min);
        }
        last_max = i;
      } else if (ys[i] > ys[last_max]) {
        last_max = i;
      }
    }
  }
  const int end = i;
  // Closes the list with the last sample reached. A pending extreme more than a pixel from it is
  // stored first; otherwise the list ends with whichever of the end and the opposite extreme lies
  // farther out.
  if (ys[end] < ys[last_max] - 1 && !is_last(last_max)) {
    store(last_max);
    store(end);
  } else if (ys[end] > ys[last_min] + 1 && !is_last(last_min)) {
    store(last_min);
    store(end);
  } else if (is_last(last_min) && turn_count < kMaxSegmentTurns) {
    store(ys[end] > ys[last_max] ? end : last_max);
  } else if (is_last(last_max) && turn_count < kMaxSegmentTurns) {
    store(ys[end] < ys[last_min] ? end : last_min);
  }
  if (textord_oldbl_debug && turn_count > 0) {
    tprintf("First turn is %d at (%d,%d)\n", turns[0], xs[turns[0]], ys[turns[0]]);
  }
  for (int s = 1; s < turn_count; ++s) {
    const int t0 = turns[s - 1];
    const int t1 = turns[s];
    // p stops where the next sample passes the mean of the two turn heights, and the boundary is
    // the rounded average of p, the sample before it and both turns: x of 140, 130, 100 and 180
    // give 138.
    const int mid = (ys[t0] + ys[t1]) / 2;
    int p = t0 + 1;
    if (ys[t0] < ys[t1]) {
      while (p < t1 && ys[p + 1] <= mid) {
        ++p;
      }
    } else {
      while (p < t1 && ys[p + 1] >= mid) {
        ++p;
      }
    }
    boundaries[s] = (xs[p - 1] + xs[p] + xs[t0] + xs[t1] + 2) / 4;
    if (textord_oldbl_debug) {
      tprintf("Turn %d is %d at (%d,%d), mid pt is %d@%d, final @%d\n", s, t1, xs[t1], ys[t1],
              p - 1, xs[p - 1], boundaries[s]);
    }
  }
  // With n turns there are n - 1 boundaries between them, so together with the two ends they bound
  // n segments.
  const int segments = turn_count >= 2 ? turn_count : 1;
  boundaries[segments] = end_boundary;
  return segments;
}

// Where the curve jumps by more than step_limit at an inner boundary, replaces that boundary by
// two if enough samples surround it. The spline itself is left as it was, so true tells the caller
// to refit. xs must be in ascending order.
bool split_stepped_spline(QSPLINE *baseline, float step_limit, int xs[], int sample_count,
                          int boundaries[], int &segments) {
  if (sample_count < 1) {
    return false;
  }
  bool split = false;
  const int last = sample_count - 1;
  int start = 0;
  for (int s = 1; s < segments - 1; ++s) {
    double step = baseline->step((boundaries[s - 1] + boundaries[s]) / 2.0,
                                 (boundaries[s] + boundaries[s + 1]) / 2.0);
    if (step < 0) {
      step = -step;
    }
    if (step <= step_limit) {
      continue;
    }
    // Every walk stops at the last sample.
    while (start < last && xs[start] < boundaries[s - 1]) {
      ++start;
    }
    int centre = start;
    while (centre < last && xs[centre] < boundaries[s]) {
      ++centre;
    }
    int end = centre;
    while (end < last && xs[end] < boundaries[s + 1]) {
      ++end;
    }
    const int window = std::max<int>(textord_spline_medianwin, 0);
    if (segments >= kMaxSplineSegments) {
      if (textord_debug_baselines) {
        tprintf("Too many segments to resegment spline!!\n");
      }
      continue;
    }
    if (end - start < window * 3) {
      if (textord_debug_baselines) {
        tprintf("Resegmenting spline failed - insufficient pts (%d,%d,%d,%d)\n", start, centre, end,
                window);
      }
      continue;
    }
    // The centre is moved until both sides have this many samples: with a window of 6, start 0,
    // centre 5 and end 20 it goes to 9.
    const int third = window * 3 / 2;
    while (centre - start < third && centre < last) {
      ++centre;
    }
    while (end - centre < third && centre > 0) {
      --centre;
    }
    // The new boundaries aim one third of the way from the outer ends towards the centre, by index
    // first and then by x, while the window limits how far they may shift. Start 0, centre 9 and
    // end 20 give indexes 3 and 16.
    int left_index = (2 * start + centre) / 3;
    int right_index = (centre + 2 * end) / 3;
    const float left_target = (2 * xs[start] + xs[centre]) / 3.0f;
    const float right_target = (xs[centre] + 2 * xs[end]) / 3.0f;
    while (left_index > 0 && xs[left_index] > left_target && left_index - start > window) {
      --left_index;
    }
    while (left_index < last && xs[left_index] < left_target && centre - left_index > window / 2) {
      ++left_index;
    }
    if (left_index > 0 && xs[left_index] - left_target > left_target - xs[left_index - 1]) {
      --left_index;
    }
    while (right_index > 0 && xs[right_index] > right_target && right_index - centre > window / 2) {
      --right_index;
    }
    while (right_index < last && xs[right_index] < right_target && end - right_index > window) {
      ++right_index;
    }
    if (right_index > 0 && xs[right_index] - right_target > right_target - xs[right_index - 1]) {
      --right_index;
    }
    const int first_new = (xs[std::max(left_index - 1, 0)] + xs[left_index]) / 2;
    const int second_new = (xs[std::max(right_index - 1, 0)] + xs[right_index]) / 2;
    if (textord_debug_baselines) {
      tprintf("Splitting spline at %d with step %g at (%d,%d)\n", boundaries[s], step, first_new,
              second_new);
    }
    insert_spline_point(boundaries, s, first_new, second_new, segments);
    split = true;
  }
  return split;
}

// Shifts from the top down so that no boundary is overwritten before it is copied. With 0, 50, 100
// and segment 1, values 30 and 70 give 0, 30, 70, 100. The array needs room for segments + 2
// entries.
void insert_spline_point(int boundaries[], int segment, int first, int second, int &segments) {
  for (int index = segments; index > segment; --index) {
    boundaries[index + 1] = boundaries[index];
  }
  boundaries[segment] = first;
  boundaries[segment + 1] = second;
  ++segments;
}

// Judges the fit and finds the descender line. A run of more than two blobs off the main partition
// sets the x-height to -1 as a failure mark; otherwise it is 1 until the height stage.
void find_lesser_parts(TO_ROW *row, TBOX boxes[], int box_count, uint8_t ids[], int sizes[],
                       int partition_count, int main_part) {
  float sums[kMaxPartitions] = {};
  int run = 0;
  int longest_run = 0;
  for (int b = 0; b < box_count; ++b) {
    if (ids[b] != main_part) {
      const int xc = (boxes[b].left() + boxes[b].right()) >> 1;
      sums[ids[b]] += static_cast<float>(boxes[b].bottom() - row->baseline.y(xc));
      ++run;
      longest_run = std::max(longest_run, run);
    } else {
      run = 0;
    }
  }
  row->xheight = longest_run > kMaxOutsideRun ? -1.0f : 1.0f;
  int descender = -1;
  float descender_mean = 0.0f;
  for (int p = 0; p < partition_count; ++p) {
    if (p == main_part) {
      continue;
    }
    const float mean = sizes[p] > 0 ? sums[p] / sizes[p] : 0.0f;
    // Of the partitions averaging 2 pixels or more below the baseline, the one with the most blobs
    // is the descender line.
    if (mean <= -kMinJump && (descender < 0 || sizes[p] > sizes[descender])) {
      descender = p;
      descender_mean = mean;
    }
  }
  row->descdrop = descender >= 0 ? descender_mean : 0.0f;
}

} // namespace zorvangel
