/*
 * Groups the blobs of each block into text rows and finds the skew of the page. Blobs are first
 * dealt out from left to right while a running vertical drift stands in for the unknown skew, and
 * lines fitted through the rows then give one page gradient. With it the rows are refitted in
 * parallel, rows without support in the ink profile are dropped, the others are widened, and the
 * blobs are dealt out again in several passes. Blobs move between lists rather than being copied,
 * and searches rely on the row list running from the top of the page down.
 */
#include "rowmaking.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ccstruct.h"
#include "detlinefit.h"
#include "errcode.h"
#include "fixed_pitch.h"
#include "ocrblock.h"
#include "polyblk.h"
#include "stepblob.h"
#include "tprintf.h"

namespace zorvangel {

BOOL_VAR(textord_heavy_nr, false, "Vigorously remove noise");
BOOL_VAR(textord_show_initial_rows, false, "Display row accumulation");
BOOL_VAR(textord_show_parallel_rows, false, "Display page correlated rows");
BOOL_VAR(textord_show_expanded_rows, false, "Display rows after expanding");
BOOL_VAR(textord_show_final_rows, false, "Display rows after final fitting");
BOOL_VAR(textord_show_final_blobs, false, "Display blob bounds after pre-ass");
BOOL_VAR(textord_test_landscape, false, "Tests refer to land/port");
BOOL_VAR(textord_parallel_baselines, true, "Force parallel baselines");
BOOL_VAR(textord_straight_baselines, false, "Force straight baselines");
BOOL_VAR(textord_old_baselines, true, "Use old baseline algorithm");
BOOL_VAR(textord_old_xheight, false, "Use old xheight algorithm");
BOOL_VAR(textord_fix_xheight_bug, true, "Use spline baseline");
BOOL_VAR(textord_fix_makerow_bug, true, "Prevent multiple baselines");
BOOL_VAR(textord_debug_xheights, false, "Test xheight algorithms");
BOOL_VAR(textord_biased_skewcalc, true, "Bias skew estimates with line length");
BOOL_VAR(textord_interpolating_skew, true, "Interpolate across gaps");
// Damps the drift estimate once the first row exists. The weight of a new measurement is 1 / (rows
// * lag + offset), so with 10 rows it is 1 / (10 * 0.02 + 4), about 0.24.
INT_VAR(textord_skewsmooth_offset, 4, "For smooth factor");
// Takes the place of the other offset for the first row of an empty list. The weight is then 1 /
// (0.02 + 1), about 0.98, so the first measurement almost replaces the starting drift of zero.
INT_VAR(textord_skewsmooth_offset2, 1, "For smooth factor");
INT_VAR(textord_test_x, -2147483647, "coord of test pt");
INT_VAR(textord_test_y, -2147483647, "coord of test pt");
// compute_page_skew reads this when textord_biased_skewcalc is off. A row with fewer blobs then
// gives no sample, unless no row at all qualifies.
INT_VAR(textord_min_blobs_in_row, 4, "Min blobs before gradient counted");
INT_VAR(textord_spline_minblobs, 8, "Min blobs in each spline segment");
INT_VAR(textord_spline_medianwin, 6, "Size of window for spline segmentation");
INT_VAR(textord_max_blob_overlaps, 4, "Max number of blobs a big blob can overlap");
INT_VAR(textord_min_xheight, 10, "Min credible pixel xheight");
DOUBLE_VAR(textord_spline_shift_fraction, 0.02, "Fraction of line spacing for quad");
DOUBLE_VAR(textord_skew_ile, 0.5, "Ile of gradients for page skew");
DOUBLE_VAR(textord_skew_lag, 0.02, "Lag for skew on row accumulation");
DOUBLE_VAR(textord_linespace_iqrlimit, 0.2, "Max iqr/median for linespace");
DOUBLE_VAR(textord_width_limit, 8.0, "Max width of blobs to make rows");
DOUBLE_VAR(textord_chop_width, 1.5, "Max width before chopping");
DOUBLE_VAR(textord_expansion_factor, 1.0, "Factor to expand rows by in expand_rows");
// Has two uses: scaled by the line size it decides whether a blob deserves its own row, and added
// to the ascender fraction it sets how far above a row a stray blob may lie. A change here moves
// both limits.
DOUBLE_VAR(textord_overlap_x, 0.375, "Fraction of linespace for good overlap");
DOUBLE_VAR(textord_minxh, 0.25, "fraction of linesize for min xheight");
DOUBLE_VAR(textord_min_linesize, 1.25, "* blob height for initial linesize");
DOUBLE_VAR(textord_excess_blobsize, 1.3, "New row made if blob makes row this big");
DOUBLE_VAR(textord_occupancy_threshold, 0.4, "Fraction of neighbourhood");
DOUBLE_VAR(textord_underline_width, 2.0, "Multiple of line_size for underline");
DOUBLE_VAR(textord_min_blob_height_fraction, 0.75,
           "Min blob height/top to include blob top into xheight stats");
DOUBLE_VAR(textord_xheight_mode_fraction, 0.4, "Min pile height to make xheight");
DOUBLE_VAR(textord_ascheight_mode_fraction, 0.08, "Min pile height to make ascheight");
DOUBLE_VAR(textord_descheight_mode_fraction, 0.08, "Min pile height to make descheight");
DOUBLE_VAR(textord_ascx_ratio_min, 1.25, "Min cap/xheight");
DOUBLE_VAR(textord_ascx_ratio_max, 1.8, "Max cap/xheight");
DOUBLE_VAR(textord_descx_ratio_min, 0.25, "Min desc/xheight");
DOUBLE_VAR(textord_descx_ratio_max, 0.6, "Max desc/xheight");
DOUBLE_VAR(textord_xheight_error_margin, 0.1, "Accepted variation");
INT_VAR(textord_lms_line_trials, 12, "Number of linew fits to do");
BOOL_VAR(textord_new_initial_xheight, true, "Use test xheight mechanism");
BOOL_VAR(textord_debug_blob, false, "Print test blob information");

// Lines of more scan lines than this come only from broken fits; such a
// block is not pruned.
constexpr int64_t kMaxOccupationLines = 1 << 24;

// Capped at the largest box span, so that a huge setting can't ask for an x-height that no box
// could have.
int32_t min_credible_xheight() {
  return std::min<int32_t>(textord_min_xheight, kMaxBoxSpan);
}

// The test point of the debug traces, as the int16 coordinates boxes have.
static ICOORD TestPoint() {
  return ICOORD(static_cast<int16_t>(textord_test_x), static_cast<int16_t>(textord_test_y));
}

// Moves every blob of every row into the block's main list.
static void ReturnRowBlobs(TO_BLOCK *block) {
  // The rows stay in the list with their limits and fitted lines but without blobs. They serve as
  // targets for the next assign_blobs_to_rows, which deletes those that are still empty at its
  // end.
  BLOBNBOX_IT blob_it(&block->blobs);
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return;
  }
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    blob_it.add_list_after(row_it.data()->blob_list());
  }
}

// Sorts a higher intercept first, which gives the top to bottom order. Comparing para_c is
// meaningful only once the rows share one gradient, as they do after fit_parallel_lms.
int row_y_order(const TO_ROW *row1, const TO_ROW *row2) {
  if (row1->para_c() > row2->para_c()) {
    return -1;
  }
  if (row1->para_c() < row2->para_c()) {
    return 1;
  }
  return 0;
}

// A strict less-than on the spacing, as std::nth_element needs. It orders plain pointers in a
// vector and leaves the row list alone.
bool row_spacing_order(const TO_ROW *row1, const TO_ROW *row2) {
  return row1->spacing < row2->spacing;
}

int blob_x_order(const BLOBNBOX *blob1, const BLOBNBOX *blob2) {
  if (blob1->bounding_box().left() < blob2->bounding_box().left()) {
    return -1;
  }
  if (blob1->bounding_box().left() > blob2->bounding_box().left()) {
    return 1;
  }
  return 0;
}

// Needs two sweeps over the blocks, because the gradient is taken from the rows of all text blocks
// and so must wait until each block has its first rows. The second sweep rebuilds the rows with
// that gradient. Returns the gradient, or 0 when there are no blocks.
float make_rows(ICOORD page_tr, TO_BLOCK_LIST *port_blocks) {
  float port_m;
  float port_err;
  TO_BLOCK_IT block_it(port_blocks);
  if (block_it.empty()) {
    return 0.0f;
  }
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    make_initial_textrows(page_tr, block_it.data(), FCOORD(1.0f, 0.0f), !textord_test_landscape);
  }
  compute_page_skew(port_blocks, port_m, port_err);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    TO_BLOCK *block = block_it.data();
    cleanup_rows_making(page_tr, block, port_m, FCOORD(1.0f, 0.0f),
                        block->block->pdblk.bounding_box().left(), !textord_test_landscape);
  }
  return port_m;
}

// Puts all the blobs into one new row, whatever their height or position, and returns their mean
// height. Blobs 20 and 30 high give 25. The blob list ends up empty, and row_it is left on the new
// row. An empty list makes no row and returns 0.
float MakeRowFromBlobs(float line_size, BLOBNBOX_IT *blob_it, TO_ROW_IT *row_it) {
  if (blob_it->empty()) {
    return 0.0f;
  }
  blob_it->sort(blob_x_order);
  blob_it->move_to_first();
  TO_ROW *row = nullptr;
  float total_size = 0.0f;
  int blob_count = 0;
  for (blob_it->mark_cycle_pt(); !blob_it->cycled_list(); blob_it->forward()) {
    // The first blob has to create the row, since the constructor takes a blob; the others are
    // added to it in x order.
    BLOBNBOX *blob = blob_it->extract();
    const TBOX &box = blob->bounding_box();
    float top = box.top();
    float bottom = box.bottom();
    if (row == nullptr) {
      row = new TO_ROW(blob, top, bottom, line_size);
      row_it->add_after_then_move(row);
    } else {
      row->add_blob(blob, top, bottom, line_size);
    }
    total_size += top - bottom;
    ++blob_count;
  }
  return blob_count > 0 ? total_size / blob_count : 0.0f;
}

// Treats the whole block as one line of text, so the small, noise and large blobs all join the
// main list first. The returned gradient is computed over all of the given blocks and not just
// this one.
float make_single_row(ICOORD /*page_tr*/, bool allow_sub_blobs, TO_BLOCK *block,
                      TO_BLOCK_LIST *blocks) {
  BLOBNBOX_IT blob_it(&block->blobs);
  TO_ROW_IT row_it(&block->row_list);
  blob_it.add_list_after(&block->small_blobs);
  blob_it.add_list_after(&block->noise_blobs);
  blob_it.add_list_after(&block->large_blobs);
  // A lone blob may be a frame around the real characters. The children of its first outline then
  // become blobs of a row of their own, and the outer blob still gets a second row below.
  if (block->blobs.singleton() && allow_sub_blobs) {
    blob_it.move_to_first();
    C_BLOB *cblob = blob_it.data()->cblob();
    if (cblob != nullptr && !cblob->out_list()->empty()) {
      C_OUTLINE_IT ol_it(cblob->out_list());
      C_OUTLINE_LIST *children = ol_it.data()->child();
      BLOBNBOX_IT small_it(&block->small_blobs);
      C_OUTLINE_IT child_it(children);
      if (!child_it.empty()) {
        for (child_it.mark_cycle_pt(); !child_it.cycled_list(); child_it.forward()) {
          // The child is copied because the new blob needs an outline of its own while the outer
          // blob keeps using the original one.
          auto *outline = new C_OUTLINE;
          *outline = *child_it.data();
          auto *blob = new C_BLOB(outline);
          blob->CheckInverseFlagAndDirection();
          auto *box = new BLOBNBOX(blob);
          box->set_owns_cblob(true);
          small_it.add_to_end(box);
        }
        // Done before the outer blob's row is made, so that a larger mean height of the children
        // raises the line size which that second row is built with. The line size is never lowered
        // here.
        float size = MakeRowFromBlobs(block->line_size, &small_it, &row_it);
        if (size > block->line_size) {
          block->line_size = size;
        }
      }
    }
  } else if (block->blobs.empty()) {
    // With no blobs at all, one fake blob the size of the block box is put in. From here on the
    // main list is never empty, so at least one row results and the loop that fits the rows needs
    // no test for an empty list.
    C_BLOB *blob = C_BLOB::FakeBlob(block->block->pdblk.bounding_box());
    auto *box = new BLOBNBOX(blob);
    box->set_owns_cblob(true);
    blob_it.add_after_then_move(box);
  }
  MakeRowFromBlobs(block->line_size, &blob_it, &row_it);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    fit_lms_line(row_it.data());
  }
  float gradient;
  float fit_error;
  compute_page_skew(blocks, gradient, fit_error);
  return gradient;
}

void make_initial_textrows(ICOORD /*page_tr*/, TO_BLOCK *block, FCOORD /*rotation*/,
                           bool /*testing_on*/) {
  // No gradient is known yet, so null is passed and the assignment tracks the drift by itself.
  // Misses are rejected and new rows allowed, which is how rows arise from an empty list.
  assign_blobs_to_rows(block, nullptr, 0, true, true, false);
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return;
  }
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    fit_lms_line(row_it.data());
  }
}

// Fits a free line through the middle of each blob's bottom edge, where the baseline should run.
// Both gradient and offset are open, and the fit error is stored with the row because
// compute_page_skew weighs the row by it.
void fit_lms_line(TO_ROW *row) {
  DetLineFit lms;
  BLOBNBOX_IT blob_it(row->blob_list());
  if (!blob_it.empty()) {
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      const TBOX &box = blob_it.data()->bounding_box();
      lms.Add(ICOORD(static_cast<int16_t>((box.left() + box.right()) / 2), box.bottom()));
    }
  }
  float m = 0.0f;
  float c = 0.0f;
  double error = lms.Fit(&m, &c);
  row->set_line(m, c, static_cast<float>(error));
}

// Takes the sample at the textord_skew_ile position among the row gradients of all text blocks,
// the median by default. The error is picked at the same position of its own ordering, so page_err
// need not belong to the row that supplied page_m. Without any rows both results are 0.
void compute_page_skew(TO_BLOCK_LIST *blocks, float &page_m, float &page_err) {
  int32_t row_count = 0;
  int32_t blob_count = 0;
  TO_BLOCK_IT block_it(blocks);
  if (!block_it.empty()) {
    for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
      if (!is_text_block(block_it.data())) {
        continue;
      }
      TO_ROW_IT row_it(&block_it.data()->row_list);
      if (row_it.empty()) {
        continue;
      }
      for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
        ++row_count;
        blob_count += row_it.data()->blob_list()->length();
      }
    }
  }
  // This return also covers an empty block list, which is why the loops below don't test for one.
  if (row_count == 0) {
    page_m = 0.0f;
    page_err = 0.0f;
    return;
  }
  std::vector<float> gradients;
  std::vector<float> errors;
  gradients.reserve(blob_count);
  errors.reserve(blob_count);
  // The second pass runs only if the first gave no samples, for instance when each row is short or
  // badly fitted. Every row then counts once, so at least one sample exists when the index is
  // computed.
  for (int pass = 0; pass < 2 && gradients.empty(); ++pass) {
    for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
      if (!is_text_block(block_it.data())) {
        continue;
      }
      TO_ROW_IT row_it(&block_it.data()->row_list);
      if (row_it.empty()) {
        continue;
      }
      for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
        TO_ROW *row = row_it.data();
        int32_t samples = 1;
        if (pass == 0) {
          int32_t n = row->blob_list()->length();
          if (textord_biased_skewcalc) {
            int32_t e = std::max(1, static_cast<int32_t>(std::ceil(row->error())));
            // Long rows with a good fit get more votes. The error is rounded up to at least 1 and
            // the blob count divided by it twice: 20 blobs with error 1.5 give e = 2 and 20 / 2 /
            // 2 = 5 samples, while 3 blobs with the same error give none.
            samples = n / e / e;
          } else {
            samples = n >= textord_min_blobs_in_row ? 1 : 0;
          }
        }
        for (int32_t s = 0; s < samples; ++s) {
          gradients.push_back(row->m());
          errors.push_back(row->error());
        }
      }
    }
  }
  // textord_skew_ile is a fraction; any value is kept inside the samples.
  auto count = static_cast<int64_t>(gradients.size());
  // With 5 samples and a fraction of 0.5 the index is floor(2.5) = 2, the middle one. A fraction
  // of 1.0 would give 5, one past the end, and is clamped to 4.
  double index = std::floor(textord_skew_ile * count);
  int64_t i = std::isnan(index) ? 0 : static_cast<int64_t>(std::clamp(index, 0.0, count - 1.0));
  std::nth_element(gradients.begin(), gradients.begin() + i, gradients.end());
  std::nth_element(errors.begin(), errors.begin() + i, errors.end());
  page_m = gradients[i];
  page_err = errors[i];
}

// Rebuilds the rows of one block in a fixed order. The parallel fit must come first because the
// pruning needs sorted rows and comparable origins. Pruning hands all blobs back to the main list,
// and expand_rows deals them out to the surviving rows. After that, ordinary, large and finally
// noise and small blobs are placed in separate passes, so that the doubtful ones meet rows already
// shaped by the better ones.
void cleanup_rows_making(ICOORD page_tr, TO_BLOCK *block, float gradient, FCOORD rotation,
                         int32_t block_edge, bool testing_on) {
  fit_parallel_rows(block, gradient, rotation, block_edge,
                    testing_on && textord_show_parallel_rows);
  delete_non_dropout_rows(block, gradient, rotation, block_edge,
                          testing_on && textord_show_parallel_rows);
  expand_rows(page_tr, block, gradient, rotation, block_edge, testing_on);
  ReturnRowBlobs(block);
  // Misses are not rejected here and no rows may be made, so a blob that overlaps a row poorly
  // still joins it instead of staying behind.
  assign_blobs_to_rows(block, &gradient, 1, false, false, false);
  // Each pass moves blobs out of the main list and sorts what stays, so an
  // iterator made before a pass may hold elements no longer in the list.
  BLOBNBOX_IT(&block->blobs).add_list_after(&block->large_blobs);
  // Large blobs may start rows of their own, provided they are lower than max_blob_size; the
  // others stay in the main list.
  assign_blobs_to_rows(block, &gradient, 2, true, true, false);
  BLOBNBOX_IT blob_it(&block->blobs);
  blob_it.add_list_after(&block->noise_blobs);
  blob_it.add_list_after(&block->small_blobs);
  assign_blobs_to_rows(block, &gradient, 3, false, false, false);
}

// Drops the empty rows, gives the others the common gradient and sorts them from top to bottom.
// Later neighbour tests depend on this sort, since refitting can change the order of the
// intercepts.
void fit_parallel_rows(TO_BLOCK *block, float gradient, FCOORD /*rotation*/, int32_t /*block_edge*/,
                       bool /*testing_on*/) {
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return;
  }
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    if (row_it.data()->blob_list()->empty()) {
      delete row_it.extract();
    } else {
      fit_parallel_lms(gradient, row_it.data());
    }
  }
  row_it.sort(row_y_order);
}

// Fixes the gradient and fits only the offset. Joined blobs are left out of the fit. The parallel
// line is stored in every case, while the row's own line copies it unless straight baselines are
// asked for and the row has more than textord_lms_line_trials blobs, enough for a free fit.
void fit_parallel_lms(float gradient, TO_ROW *row) {
  DetLineFit lms;
  int blobcount = 0;
  BLOBNBOX_IT blob_it(row->blob_list());
  if (!blob_it.empty()) {
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      if (!blob_it.data()->joined()) {
        const TBOX &box = blob_it.data()->bounding_box();
        lms.Add(ICOORD(static_cast<int16_t>((box.left() + box.right()) / 2), box.bottom()));
        ++blobcount;
      }
    }
  }
  float c = 0.0f;
  double error = lms.ConstrainedFit(gradient, &c);
  row->set_parallel_line(gradient, c, static_cast<float>(error));
  if (textord_straight_baselines && blobcount > textord_lms_line_trials) {
    float m = 0.0f;
    error = lms.Fit(&m, &c);
    row->set_line(m, c, static_cast<float>(error));
  } else {
    row->set_line(gradient, c, static_cast<float>(error));
  }
}

// True when the two boxes share at least half the width of either.
static bool major_x_overlap(const TBOX &box1, const TBOX &box2) {
  int overlap = std::min(box1.right(), box2.right()) - std::max(box1.left(), box2.left());
  return overlap >= box1.width() / 2 || overlap >= box2.width() / 2;
}

// Keeps the row list in decreasing y_min around the row under row_it.
static void ResortRow(TO_ROW_IT *row_it) {
  while (!row_it->at_first() && row_it->data()->y_min() > row_it->data_relative(-1)->y_min()) {
    TO_ROW *row = row_it->extract();
    row_it->backward();
    row_it->add_before_then_move(row);
  }
  while (!row_it->at_last() && row_it->data()->y_min() < row_it->data_relative(1)->y_min()) {
    TO_ROW *row = row_it->extract();
    row_it->forward();
    row_it->add_after_then_move(row);
  }
}

// Takes the blobs of the main list from left to right and moves each into the row it fits, into a
// new row, or leaves it in the list. With a gradient the skew is removed exactly; with null it is
// estimated from the blobs placed so far. reject_misses decides whether a poor overlap still
// counts as a fit, and make_new_rows whether a blob without a row may start one. Rows without
// blobs are deleted at the end.
void assign_blobs_to_rows(TO_BLOCK *block, float *gradient, int pass, bool reject_misses,
                          bool make_new_rows, bool /*drawing_skew*/) {
  float g_length = 1.0f;
  if (gradient != nullptr) {
    g_length = std::sqrt(1 + *gradient * *gradient);
  }
  auto row_count = static_cast<int16_t>(block->row_list.length());
  float ycoord = 0.0f;
  double smooth_factor = 1.0;
  TO_ROW_IT row_it(&block->row_list);
  BLOBNBOX_IT blob_it(&block->blobs);
  const ICOORD testpt = TestPoint();
  if (!blob_it.empty()) {
    blob_it.sort(blob_x_order);
    int16_t left_x = blob_it.data()->bounding_box().left();
    int16_t last_x = left_x;
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      BLOBNBOX *blob = blob_it.data();
      TBOX blob_box = blob->bounding_box();
      if (gradient != nullptr) {
        // Chosen so that bottom - ycoord equals (bottom - gradient * left) / g_length, the height
        // of the corner after turning the page level. With gradient 0.75, left 100 and bottom 200,
        // g_length is 1.25 and ycoord is 200 * 0.2 + 100 * 0.6 = 100, which leaves a bottom of
        // 100. The top shifts by the same amount, so the blob keeps its height.
        ycoord = (blob_box.bottom() * (1 - 1 / g_length) + blob_box.left() * *gradient / g_length);
      } else if (textord_interpolating_skew && blob_box.left() - last_x > block->line_size / 2 &&
                 last_x - left_x > block->line_size * 2) {
        // Across a wide gap the drift is assumed to go on growing linearly from the first blob. If
        // it was 4 after 200 pixels, a blob 300 pixels from the start gets 4 * 300 / 200 = 6. The
        // test on the distance covered so far avoids scaling by a ratio taken from a short start,
        // and also rules out a division by zero.
        ycoord *= static_cast<float>(blob_box.left() - left_x) / (last_x - left_x);
      }
      float top = blob_box.top() - ycoord;
      float bottom = blob_box.bottom() - ycoord;
      bool testing_blob = textord_debug_blob && blob_box.contains(testpt);
      TO_ROW *dest_row = nullptr;
      bool new_row = false;
      // With no rows to compare against, the blob either founds the first row or stays in the main
      // list, the latter if new rows are not allowed or it is too tall.
      if (row_it.empty()) {
        if (make_new_rows && top - bottom < block->max_blob_size) {
          dest_row = new TO_ROW(blob_it.extract(), top, bottom, block->line_size);
          ++row_count;
          row_it.add_after_then_move(dest_row);
          smooth_factor = 1.0 / (row_count * textord_skew_lag + textord_skewsmooth_offset2);
        }
      } else {
        row_it.move_to_first();
        // Rows run downwards by y_min, so this stops at the highest row whose bottom the blob's
        // top reaches, or at the last row if the blob lies below all of them.
        while (top < row_it.data()->y_min() && !row_it.at_last()) {
          row_it.forward();
        }
        TO_ROW *row = row_it.data();
        if (top >= row->y_min() && bottom <= row->y_max()) {
          // This call can merge and delete rows, so the row pointer read above must not be used
          // after it. It leaves row_it on the row returned in dest_row.
          BLOB_ROW_FIT fit =
              most_overlapping_row(&row_it, dest_row, top, bottom, block->line_size, testing_blob);
          // A poor fit cancels the row only when misses are rejected; otherwise dest_row stays set
          // and the blob joins it anyway. If misses are rejected but new rows are forbidden, the
          // blob stays in the main list.
          if (fit == FIT_NEW_ROW && reject_misses) {
            dest_row = nullptr;
            new_row = make_new_rows;
          } else if (fit == FIT_REJECT) {
            dest_row = nullptr;
          }
        } else if (make_new_rows) {
          new_row = true;
        } else {
          // The blob touches no row and may not start one, so it can only join a near neighbour.
          // The distance allowed is a fraction of the white space between lines, which is the
          // spacing less the line size.
          float limit = block->line_spacing - block->line_size;
          if (row->y_min() > bottom) {
            if (row->y_min() - bottom <= CCStruct::kDescenderFraction * limit) {
              dest_row = row;
            }
          } else {
            // The blob lies in the gap above this row. On the first row the relative step wraps
            // round to the last one, but that row's y_min is no higher than the blob's top, so the
            // first test below fails and the wrapped row is not chosen.
            TO_ROW *prev_row = row_it.data_relative(-1);
            if (prev_row->y_min() - top > 0 && bottom - row->y_max() > prev_row->y_min() - top) {
              if (prev_row->y_min() - bottom <= CCStruct::kDescenderFraction * limit) {
                row_it.backward();
                dest_row = prev_row;
              }
            } else if (top - row->y_max() <=
                       (CCStruct::kAscenderFraction + textord_overlap_x) * limit) {
              dest_row = row;
            }
          }
        }
        if (new_row) {
          if (top - bottom < block->max_blob_size) {
            dest_row = new TO_ROW(blob_it.extract(), top, bottom, block->line_size);
            ++row_count;
            // Picks the side of the current row on which the new one goes. This is only a first
            // guess by the bottom edge, and ResortRow settles the final place.
            if (bottom <= row_it.data()->y_min()) {
              row_it.add_after_then_move(dest_row);
            } else {
              row_it.add_before_then_move(dest_row);
            }
            smooth_factor = 1.0 / (row_count * textord_skew_lag + textord_skewsmooth_offset);
          }
        } else if (dest_row != nullptr) {
          dest_row->add_blob(blob_it.extract(), top, bottom, block->line_size);
        }
      }
      if (dest_row != nullptr) {
        ResortRow(&row_it);
        BLOBNBOX_IT row_blobs(dest_row->blob_list());
        row_blobs.move_to_last();
        // The blob just added is the last in its row, so the one before it is its left neighbour.
        // If they overlap widely in x, the height difference comes from stacking and the drift is
        // left as it was.
        if (dest_row->blob_list()->length() > 1 &&
            major_x_overlap(blob_box, row_blobs.data_relative(-1)->bounding_box())) {
          // An accent or a broken piece above the previous blob says
          // nothing about the skew.
        } else {
          // Moves the drift towards the offset of this blob from the row's initial bottom. It has
          // an effect only without a gradient, since otherwise ycoord is computed anew for the
          // next blob.
          ycoord =
              static_cast<float>((1 - smooth_factor) * ycoord +
                                 smooth_factor * (blob_box.bottom() - dest_row->initial_y_min()));
        }
      }
      if (testing_blob) {
        if (dest_row != nullptr) {
          tprintf("Test blob assigned to row at (%g,%g) on pass %d\n", dest_row->y_min(),
                  dest_row->y_max(), pass);
        } else {
          tprintf("Test blob assigned to no row on pass %d\n", pass);
        }
      }
      last_x = blob_box.left();
    }
  }
  if (!row_it.empty()) {
    // Rows whose blobs were taken back before this call and that got none in return vanish here.
    // Callers must therefore expect the row list to be shorter, or even empty, afterwards.
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      if (row_it.data()->blob_list()->empty()) {
        delete row_it.extract();
      }
    }
  }
}

// The blob's height inside the row's band.
static float BandOverlap(const TO_ROW *row, float top, float bottom) {
  return (top - bottom) - std::max(0.0f, top - row->y_max()) -
         std::max(0.0f, row->y_min() - bottom);
}

// Starts at the current row, which must already touch the blob, and walks down as long as further
// rows touch it too. On the way, rows that together fit into one line size are merged. The best
// row is returned in best_row and under row_it; the result says whether the overlap is good
// enough, asks for a new row, or rejects a blob that spans two full rows.
BLOB_ROW_FIT most_overlapping_row(TO_ROW_IT *row_it, TO_ROW *&best_row, float top, float bottom,
                                  float rowsize, bool testing_blob) {
  TO_ROW *row = row_it->data();
  float overlap = BandOverlap(row, top, bottom);
  best_row = row;
  float bestover = overlap;
  BLOB_ROW_FIT result = FIT_ASSIGN;
  if (testing_blob) {
    tprintf("Test blob y=(%g,%g), row=(%f,%f), size=%g, overlap=%f\n", bottom, top, row->y_min(),
            row->y_max(), rowsize, overlap);
  }
  while (!row_it->at_last()) {
    row_it->forward();
    TO_ROW *test_row = row_it->data();
    if (test_row->y_min() > top || test_row->y_max() < bottom) {
      row_it->backward();
      break;
    }
    // Two rows whose joint band is no taller than one line are taken as one split row. With a row
    // size of 30, bands 10 to 30 and 5 to 25 join to 5 to 30, which is 25 high, and are merged.
    float merge_top = std::max(best_row->y_max(), test_row->y_max());
    float merge_bottom = std::min(best_row->y_min(), test_row->y_min());
    if (merge_top - merge_bottom <= rowsize) {
      if (testing_blob) {
        tprintf("Merging rows at (%g,%g), (%g,%g)\n", best_row->y_min(), best_row->y_max(),
                test_row->y_min(), test_row->y_max());
      }
      test_row->set_limits(merge_bottom, merge_top);
      BLOBNBOX_IT blob_it(test_row->blob_list());
      // The blobs have to leave best_row before it is deleted. They are sorted again because two
      // x-ordered lists are simply joined.
      blob_it.add_list_after(best_row->blob_list());
      blob_it.sort(blob_x_order);
      // The best row may lie several rows above the current one, so a second iterator goes back to
      // find it while row_it stays on the surviving row.
      TO_ROW_IT best_it(*row_it);
      while (best_it.data() != best_row) {
        best_it.backward();
      }
      delete best_it.extract();
      // Forces the merged row to become the best one below, and the value -1 keeps the deleted
      // row's overlap from counting towards a reject.
      best_row = nullptr;
      bestover = -1.0f;
    }
    float testover = BandOverlap(test_row, top, bottom);
    // The blob covers almost a whole line size in two different rows, so it can't belong to either
    // alone. The margin of 1 allows for rounding. Once set, the reject stands even if later rows
    // overlap differently.
    if (bestover >= rowsize - 1 && testover >= rowsize - 1) {
      result = FIT_REJECT;
    }
    if (best_row == nullptr || testover > bestover) {
      best_row = test_row;
      bestover = testover;
    }
    if (testing_blob) {
      tprintf("Test blob y=(%g,%g), row=(%f,%f), size=%g, overlap=%f->%f\n", bottom, top,
              test_row->y_min(), test_row->y_max(), rowsize, overlap, bestover);
    }
  }
  while (row_it->data() != best_row) {
    row_it->backward();
  }
  // Asks for a new row if too much of the blob lies outside the best row and too little inside.
  // With a row size of 40 the limit is 15: a blob 30 high with 10 inside has 20 outside and gets a
  // new row, but one 40 high with 16 inside is kept. Without textord_fix_makerow_bug the part
  // inside is not looked at.
  if (top - bottom - bestover > rowsize * textord_overlap_x &&
      (!textord_fix_makerow_bug || bestover < rowsize * textord_overlap_x) &&
      result == FIT_ASSIGN) {
    result = FIT_NEW_ROW;
  }
  return result;
}

// The box of the blob turned by minus the skew.
static TBOX DeskewedBox(const TBOX &box, float gradient) {
  float length = std::sqrt(gradient * gradient + 1);
  auto turn = [&](int x, int y) {
    return ICOORD(static_cast<int16_t>(std::floor((x + gradient * y) / length + 0.5f)),
                  static_cast<int16_t>(std::floor((y - gradient * x) / length + 0.5f)));
  };
  return TBOX(turn(box.left(), box.bottom()), turn(box.right(), box.top()));
}

// Joins the turned boxes of all blobs in the rows. Blobs in the block's other lists don't count,
// and without any row blobs the default box is returned.
TBOX deskew_block_coords(TO_BLOCK *block, float gradient) {
  TBOX result;
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return result;
  }
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    BLOBNBOX_IT blob_it(row_it.data()->blob_list());
    if (blob_it.empty()) {
      continue;
    }
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      result += DeskewedBox(blob_it.data()->bounding_box(), gradient);
    }
  }
  return result;
}

void compute_line_occupation(TO_BLOCK *block, float gradient, int32_t min_y, int32_t max_y,
                             int32_t *occupation, int32_t *deltas) {
  int32_t line_count = max_y - min_y + 1;
  std::fill(deltas, deltas + line_count, 0);
  TO_ROW_IT row_it(&block->row_list);
  if (!row_it.empty()) {
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      BLOBNBOX_IT blob_it(row_it.data()->blob_list());
      if (blob_it.empty()) {
        continue;
      }
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        TBOX box = DeskewedBox(blob_it.data()->bounding_box(), gradient);
        int32_t width = box.right() - box.left();
        int32_t index = box.bottom() - min_y;
        // Holds as long as the caller took min_y and max_y from boxes turned with the same
        // gradient, as delete_non_dropout_rows does.
        ASSERT_HOST(index >= 0 && index < line_count);
        deltas[index] += width;
        index = box.top() - min_y;
        ASSERT_HOST(index >= 0 && index < line_count);
        deltas[index] -= width;
      }
    }
  }
  occupation[0] = deltas[0];
  for (int32_t i = 1; i < line_count; ++i) {
    occupation[i] = occupation[i - 1] + deltas[i];
  }
}

// Gives each scan line a threshold from the occupation around it, so that dense and sparse parts
// of a block are judged by their own level. It is the window's minimum plus its sum less that
// minimum, divided by the window size over the occupancy fraction. For 2 + 3 lines and 0.4 the
// divisor is ceil(12.5) = 13; occupations 0, 10, 20, 30, 5 give 65 / 13 + 0 = 5.
void compute_occupation_threshold(int32_t low_window, int32_t high_window, int32_t line_count,
                                  int32_t *occupation, int32_t *thresholds) {
  // A threshold fraction of 0 or below would divide by zero: the divisor is
  // kept at 1 or more.
  double ratio = (low_window + high_window) / std::max<double>(textord_occupancy_threshold, 1e-9);
  auto divisor = static_cast<int64_t>(std::clamp(std::ceil(ratio), 1.0, 2147483647.0));
  int64_t sum = 0;
  int32_t min_occ = occupation[0];
  int32_t min_index = 0;
  int32_t line_index = 0;
  if (low_window + high_window < line_count) {
    for (line_index = 0; line_index < low_window + high_window; ++line_index) {
      int32_t test_occ = occupation[line_index];
      sum += test_occ;
      // Equal values move the index to the later line, which stays in the sliding window longer
      // and so saves searches for a new minimum.
      if (test_occ <= min_occ) {
        min_occ = test_occ;
        min_index = line_index;
      }
    }
    // The first lines have no full window below them and all share the one at the start of the
    // block.
    for (line_index = 0; line_index < low_window; ++line_index) {
      thresholds[line_index] = static_cast<int32_t>((sum - min_occ) / divisor + min_occ);
    }
    // The window for a line runs from line_index - low_window + 1 to line_index + high_window.
    // Each step drops one line at the bottom and takes in one at the top, so the sum need not be
    // rebuilt.
    for (; line_index < line_count - high_window; ++line_index) {
      sum -= occupation[line_index - low_window];
      int32_t entering = occupation[line_index + high_window];
      sum += entering;
      if (entering <= min_occ) {
        min_occ = entering;
        min_index = line_index + high_window;
      }
      // The line that held the minimum has left the window, so the lines still inside are searched
      // again.
      if (min_index <= line_index - low_window) {
        min_index = line_index - low_window + 1;
        min_occ = occupation[min_index];
        for (int32_t test_index = min_index + 1; test_index <= line_index + high_window;
             ++test_index) {
          if (occupation[test_index] <= min_occ) {
            min_occ = occupation[test_index];
            min_index = test_index;
          }
        }
      }
      thresholds[line_index] = static_cast<int32_t>((sum - min_occ) / divisor + min_occ);
    }
  } else {
    // The block is no taller than the window, so one sum and one minimum serve every line.
    for (line_index = 0; line_index < line_count; ++line_index) {
      sum += occupation[line_index];
      min_occ = std::min(min_occ, occupation[line_index]);
    }
    line_index = 0;
  }
  // Fills the top high_window lines with the last window's value, or the whole array in the short
  // case, where line_index was set back to 0.
  for (; line_index < line_count; ++line_index) {
    thresholds[line_index] = static_cast<int32_t>((sum - min_occ) / divisor + min_occ);
  }
}

void compute_dropout_distances(int32_t *occupation, int32_t *thresholds, int32_t line_count) {
  int32_t prev_threshold = thresholds[0];
  int32_t prev_occ = occupation[0];
  // Farther than any real distance in the block, so that the first dropout found overwrites all
  // the lines below it.
  int32_t distance = -line_count - 1;
  thresholds[0] = distance;
  for (int32_t line_index = 1; line_index < line_count; ++line_index) {
    // The threshold must be read before this slot is overwritten with a distance. That is also why
    // the previous one is carried in a variable.
    int32_t next_threshold = thresholds[line_index];
    int32_t next_occ = occupation[line_index];
    if (next_occ >= next_threshold && prev_occ < prev_threshold) {
      int32_t back_index = line_index - 1;
      int32_t back_dist = 1;
      // Goes back down and replaces distances to the older dropout for as long as the new one is
      // strictly nearer. It ends at the midpoint between the two, or at the start of the array.
      while (back_index >= 0 && back_dist < -thresholds[back_index]) {
        thresholds[back_index] = back_dist;
        --back_index;
        ++back_dist;
      }
      distance = 0;
    } else {
      --distance;
    }
    thresholds[line_index] = distance;
    prev_threshold = next_threshold;
    prev_occ = next_occ;
  }
}

// Returns true when the row should be deleted: it is farther than dist_limit from its dropout, or
// another row has a better claim to the same dropout. Rows must be sorted from top to bottom,
// since the walk towards the dropout uses list order.
bool find_best_dropout_row(TO_ROW *row, int32_t distance, float dist_limit, int32_t line_index,
                           TO_ROW_IT *row_it, bool testing_on) {
  if (testing_on) {
    tprintf("Row at %g(%g), dropout dist=%d,", row->y_origin(), row->para_c(), distance);
  }
  bool downwards = distance < 0;
  int32_t abs_dist = downwards ? -distance : distance;
  if (abs_dist > dist_limit) {
    if (testing_on) {
      tprintf(" too far - deleting\n");
    }
    return true;
  }
  if ((downwards && !row_it->at_last()) || (!downwards && !row_it->at_first())) {
    int32_t far_index = line_index + distance + distance;
    int32_t others = row_it->length() - 1;
    TO_ROW_IT walk(*row_it);
    // The walk uses a copy of the iterator, as the caller still needs row_it on this row to
    // extract it. The step count stops the circular list from bringing the walk back to its start.
    for (int32_t step = 0; step < others; ++step) {
      if (downwards) {
        walk.forward();
      } else {
        walk.backward();
      }
      TO_ROW *next_row = walk.data();
      auto next_index = static_cast<int32_t>(std::floor(next_row->y_origin()));
      if ((downwards && next_index < line_index && next_index > far_index) ||
          (!downwards && next_index > line_index && next_index < far_index)) {
        if (testing_on) {
          tprintf(" nearer neighbour (%d) at %g\n", line_index + distance - next_index,
                  next_row->y_origin());
        }
        return true;
      }
      if (next_index == line_index || next_index == far_index) {
        // Both rows are equally far from the dropout, so credibility decides and a tie goes
        // against the row being tested. The caller removes it before testing the next, so two
        // equal rows don't delete each other. If this row wins, the next neighbour is still
        // checked.
        if (row->credibility() <= next_row->credibility()) {
          if (testing_on) {
            tprintf(" equal but more believable at %g (%g/%g)\n", next_row->y_origin(),
                    row->credibility(), next_row->credibility());
          }
          return true;
        }
      } else {
        break;
      }
    }
  }
  if (testing_on) {
    tprintf(" keeping\n");
  }
  return false;
}

// Keeps the rows that lie near a rise in the ink profile, at most one for each such rise within
// reach, and deletes the others. All blobs end up in the main list, those of the surviving rows
// too, so the caller has to assign them again.
void delete_non_dropout_rows(TO_BLOCK *block, float gradient, FCOORD /*rotation*/,
                             int32_t /*block_edge*/, bool testing_on) {
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return;
  }
  TBOX block_box = deskew_block_coords(block, gradient);
  int64_t min_y = block_box.bottom() - 1;
  int64_t max_y = block_box.top() + 1;
  // A row's line can lie outside its blobs' boxes, so the range is stretched until each origin has
  // a line on either side. Otherwise the lookup of its distance could fall outside the array.
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    double origin = std::floor(row_it.data()->y_origin());
    auto index = static_cast<int64_t>(std::clamp(origin, -1e9, 1e9));
    if (index <= min_y) {
      min_y = index - 1;
    }
    if (index >= max_y) {
      max_y = index + 1;
    }
  }
  int64_t line_count = max_y - min_y + 1;
  if (line_count > 0 && line_count <= kMaxOccupationLines) {
    std::vector<int32_t> occupation(line_count);
    std::vector<int32_t> deltas(line_count);
    compute_line_occupation(block, gradient, static_cast<int32_t>(min_y),
                            static_cast<int32_t>(max_y), occupation.data(), deltas.data());
    // The deltas array was only scratch space for the profile. It is reused here for the
    // thresholds, and the next call turns those into distances.
    compute_occupation_threshold(
        static_cast<int32_t>(std::ceil(
            block->line_spacing * (CCStruct::kDescenderFraction + CCStruct::kAscenderFraction))),
        static_cast<int32_t>(std::ceil(block->line_spacing *
                                       (CCStruct::kXHeightFraction + CCStruct::kAscenderFraction))),
        static_cast<int32_t>(line_count), occupation.data(), deltas.data());
    compute_dropout_distances(occupation.data(), deltas.data(), static_cast<int32_t>(line_count));
    BLOBNBOX_IT blob_it(&block->blobs);
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      TO_ROW *row = row_it.data();
      auto line_index = static_cast<int32_t>(std::floor(row->y_origin()));
      int32_t distance = deltas[line_index - min_y];
      if (find_best_dropout_row(row, distance, block->line_spacing / 2, line_index, &row_it,
                                testing_on)) {
        // The blobs are moved out before the row is deleted, so they stay available for another
        // row.
        blob_it.add_list_after(row->blob_list());
        delete row_it.extract();
      }
    }
  }
  ReturnRowBlobs(block);
}

// Moves each row's band so that it sits around the baseline in the usual proportions of descender,
// x-height and ascender. The total height stays the same: it is divided by the sum of the three
// fractions and then spread over them again.
void adjust_row_limits(TO_BLOCK *block) {
  TO_ROW_IT row_it(&block->row_list);
  if (textord_show_expanded_rows) {
    tprintf("Adjusting row limits for block(%d,%d)\n", block->block->pdblk.bounding_box().left(),
            block->block->pdblk.bounding_box().top());
  }
  if (row_it.empty()) {
    return;
  }
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    float size = row->y_max() - row->y_min();
    if (textord_show_expanded_rows) {
      tprintf("Row at %f has min %f, max %f, size %f\n", row->y_origin(), row->y_min(),
              row->y_max(), size);
    }
    size /= CCStruct::kXHeightFraction + CCStruct::kAscenderFraction + CCStruct::kDescenderFraction;
    float ymax = size * (CCStruct::kXHeightFraction + CCStruct::kAscenderFraction);
    float ymin = -size * CCStruct::kDescenderFraction;
    row->set_limits(row->y_origin() + ymin, row->y_origin() + ymax);
  }
}

// Measures the distance between neighbouring baselines and, if it is regular enough, replaces the
// block's line size, spacing and blob limit, which until then came from blob sizes. The row list
// must not be empty and must run from top to bottom, since a row's spacing is its distance to the
// row above. The first row gets none.
void compute_row_stats(TO_BLOCK *block, bool testing_on) {
  TO_ROW_IT row_it(&block->row_list);
  std::vector<TO_ROW *> rows;
  row_it.move_to_last();
  do {
    TO_ROW *row = row_it.data();
    if (!row_it.at_first()) {
      TO_ROW *prev_row = row_it.data_relative(-1);
      row->spacing = prev_row->y_origin() - row->y_origin();
      if (row->spacing < 0.1 && row->spacing > -0.1) {
        row->spacing = 0.0f;
      }
      rows.push_back(row);
      if (testing_on) {
        tprintf("Row at %g yields spacing of %g\n", row->y_origin(), row->spacing);
      }
    }
    // Stepping back from the first row wraps round to the last, which ends the loop. This way a
    // single row is also visited exactly once.
    row_it.backward();
  } while (!row_it.at_last());
  block->key_row = row_it.move_to_first();
  block->baseline_offset = std::fmod(block->key_row->para_c(), block->line_spacing);
  if (testing_on) {
    tprintf("Blob based spacing=(%g,%g), offset=%g", block->line_size, block->line_spacing,
            block->baseline_offset);
  }
  auto n = static_cast<int>(rows.size());
  if (n > 0) {
    // Each call reorders the vector, so a position is valid only until the next call. The row or
    // spacing is therefore read at once.
    auto select = [&rows](int position) {
      std::nth_element(rows.begin(), rows.begin() + position, rows.end(), row_spacing_order);
      return rows[position];
    };
    float upper = select(n * 3 / 4)->spacing;
    float lower = select(n / 4)->spacing;
    block->key_row = select(n / 2);
    float median = block->key_row->spacing;
    if (testing_on) {
      tprintf(" row based=%g(%g)", median, upper - lower);
    }
    // Trusts the rows only if there are at least three spacings and their middle half is narrow.
    // With a median of 50 and the limit of 0.2, the quartiles must lie less than 10 apart.
    // Otherwise the estimates from the blobs stay.
    if (n > 2 && upper - lower < textord_linespace_iqrlimit * median) {
      if (textord_new_initial_xheight) {
        // Takes the smaller of the old spacing and the median as line size. This has to happen
        // before line_spacing is overwritten below.
        if (block->line_spacing >= median) {
          block->line_size = median;
        } else {
          block->line_size = block->line_spacing;
        }
      } else if (block->line_spacing > median) {
        block->line_size = std::max(block->line_size, median);
      } else if (block->line_spacing < median) {
        block->line_size = block->line_spacing;
      }
      if (block->line_size < textord_min_xheight) {
        block->line_size = static_cast<float>(min_credible_xheight());
      }
      block->line_spacing = median;
      // A tall blob may start a row only below this height. For a median spacing of 50 it is 50 *
      // 1.3 = 65.
      block->max_blob_size = median * textord_excess_blobsize;
    }
    block->baseline_offset = std::fmod(block->key_row->y_origin(), block->line_spacing);
  }
  if (testing_on) {
    tprintf("\nEstimate line size=%g, spacing=%g, offset=%g\n", block->line_size,
            block->line_spacing, block->baseline_offset);
  }
}

// Widens each row to the band that a line of the estimated size would fill, absorbing narrow rows
// that fall inside it. The blobs must be in the main list on entry, as delete_non_dropout_rows
// leaves them. The switch textord_new_initial_xheight decides whether the line size is measured
// before the blobs are assigned, and so affects that assignment, or after it.
void expand_rows(ICOORD /*page_tr*/, TO_BLOCK *block, float gradient, FCOORD rotation,
                 int32_t block_edge, bool testing_on) {
  bool show = testing_on && textord_show_expanded_rows;
  adjust_row_limits(block);
  if (textord_new_initial_xheight) {
    if (block->row_list.empty()) {
      return;
    }
    compute_row_stats(block, show);
  }
  // Runs with misses rejected and no new rows, so a blob with a poor overlap waits in the main
  // list for the later passes. Rows that get no blob are deleted, hence the second test for an
  // empty list.
  assign_blobs_to_rows(block, &gradient, 4, true, false, false);
  if (block->row_list.empty()) {
    return;
  }
  fit_parallel_rows(block, gradient, rotation, block_edge, show);
  if (!textord_new_initial_xheight) {
    compute_row_stats(block, show);
  }
  TO_ROW_IT row_it(&block->row_list);
  row_it.move_to_last();
  // Goes from the bottom row up. Rows may be deleted on both sides of the current one during a
  // step, but never the current one itself, so row_it stays valid.
  do {
    TO_ROW *row = row_it.data();
    float y_max = row->y_max();
    float y_min = row->y_min();
    double size = block->line_size * textord_expansion_factor;
    double y_bottom = row->y_origin() - size * CCStruct::kDescenderFraction;
    double y_top =
        row->y_origin() + size * (CCStruct::kXHeightFraction + CCStruct::kAscenderFraction);
    BLOBNBOX_IT row_blobs(row->blob_list());
    if (y_bottom < row->y_min()) {
      if (show) {
        tprintf("Expanding bottom of row at %f from %f to %f\n", row->y_origin(), row->y_min(),
                y_bottom);
      }
      TO_ROW_IT test_it(row_it);
      while (!test_it.at_last()) {
        test_it.forward();
        TO_ROW *test_row = test_it.data();
        // Since the rows are sorted, the first one that lies fully below the new limit ends the
        // search.
        if (test_row->y_max() <= y_bottom) {
          break;
        }
        // The row below starts inside the new band, so its blobs move to this row and it is
        // deleted. The iterator steps back so that the next turn looks at the row that follows.
        if (test_row->y_min() > y_bottom) {
          if (show) {
            tprintf("Eating row below at %f\n", test_row->y_origin());
          }
          row_blobs.add_list_after(test_row->blob_list());
          delete test_it.extract();
          test_it.backward();
        } else {
          // The row below reaches past the new limit and can't be absorbed. The band then stops at
          // that row's top, or stays as it was if the two already touch.
          if (test_row->y_max() < row->y_min()) {
            y_bottom = test_row->y_max();
            if (show) {
              tprintf("Truncating limit to %f due to touching row at %f\n", y_bottom,
                      test_row->y_origin());
            }
          } else {
            y_bottom = row->y_min();
            if (show) {
              tprintf("Not expanding limit beyond %f due to touching row at %f\n", y_bottom,
                      test_row->y_origin());
            }
          }
          break;
        }
      }
      y_min = static_cast<float>(y_bottom);
    }
    if (y_top > row->y_max()) {
      if (show) {
        tprintf("Expanding top of row at %f from %f to %f\n", row->y_origin(), row->y_max(), y_top);
      }
      // Looks upwards in the same way with its own iterator, absorbing rows whose top lies below
      // the new limit.
      TO_ROW_IT test_it(row_it);
      while (!test_it.at_first()) {
        test_it.backward();
        TO_ROW *test_row = test_it.data();
        if (test_row->y_min() >= y_top) {
          break;
        }
        if (test_row->y_max() < y_top) {
          if (show) {
            tprintf("Eating row above at %f\n", test_row->y_origin());
          }
          row_blobs.add_list_after(test_row->blob_list());
          delete test_it.extract();
          test_it.forward();
        } else {
          if (test_row->y_min() < row->y_max()) {
            y_top = test_row->y_min();
            if (show) {
              tprintf("Truncating limit to %f due to touching row at %f\n", y_top,
                      test_row->y_origin());
            }
          } else {
            y_top = row->y_max();
            if (show) {
              tprintf("Not expanding limit beyond %f due to touching row at %f\n", y_top,
                      test_row->y_origin());
            }
          }
          break;
        }
      }
      y_max = static_cast<float>(y_top);
    }
    // A side that already reached far enough keeps its old limit, so this step never makes a row
    // narrower.
    row->set_limits(y_min, y_max);
    row_it.backward();
  } while (!row_it.at_last());
}

} // namespace zorvangel
