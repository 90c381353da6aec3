// Row making: grouping the blobs of each layout block into text rows and
// measuring the page skew.
#ifndef ZORVANGEL_TEXTORD_ROWMAKING_H_
#define ZORVANGEL_TEXTORD_ROWMAKING_H_

#include "blobbox.h"
#include "params.h"
#include "points.h"

namespace zorvangel {

// How a blob fits the rows it overlaps.
enum BLOB_ROW_FIT {
  FIT_ASSIGN,  // put it into the best row
  FIT_REJECT,  // it overlaps two rows too much: leave it unassigned
  FIT_NEW_ROW, // it sticks out of the best row too far
};

// Row making of a page; returns the page gradient.
float make_rows(ICOORD page_tr, TO_BLOCK_LIST *port_blocks);
// One row (two with a split lone blob) for the single-line modes; blocks is
// the page's block list, used for the skew.
float make_single_row(ICOORD page_tr, bool allow_sub_blobs, TO_BLOCK *block, TO_BLOCK_LIST *blocks);
void make_initial_textrows(ICOORD page_tr, TO_BLOCK *block, FCOORD rotation, bool testing_on);
void cleanup_rows_making(ICOORD page_tr, TO_BLOCK *block, float gradient, FCOORD rotation,
                         int32_t block_edge, bool testing_on);
// Moves the blobs of the main list into rows; gradient is null for none.
void assign_blobs_to_rows(TO_BLOCK *block, float *gradient, int pass, bool reject_misses,
                          bool make_new_rows, bool drawing_skew);
BLOB_ROW_FIT most_overlapping_row(TO_ROW_IT *row_it, TO_ROW *&best_row, float top, float bottom,
                                  float rowsize, bool testing_blob);
void fit_lms_line(TO_ROW *row);
void fit_parallel_rows(TO_BLOCK *block, float gradient, FCOORD rotation, int32_t block_edge,
                       bool testing_on);
void fit_parallel_lms(float gradient, TO_ROW *row);
void compute_page_skew(TO_BLOCK_LIST *blocks, float &page_m, float &page_err);
// Makes one row of the blobs after row_it; returns their mean height.
float MakeRowFromBlobs(float line_size, BLOBNBOX_IT *blob_it, TO_ROW_IT *row_it);

int row_y_order(const TO_ROW *row1, const TO_ROW *row2);
bool row_spacing_order(const TO_ROW *row1, const TO_ROW *row2);
int blob_x_order(const BLOBNBOX *blob1, const BLOBNBOX *blob2);

// Dropout pruning: keeps only the rows that sit on a rising edge of the
// block's line occupation; all blobs end in the main list.
void delete_non_dropout_rows(TO_BLOCK *block, float gradient, FCOORD rotation, int32_t block_edge,
                             bool testing_on);
TBOX deskew_block_coords(TO_BLOCK *block, float gradient);
void compute_line_occupation(TO_BLOCK *block, float gradient, int32_t min_y, int32_t max_y,
                             int32_t *occupation, int32_t *deltas);
void compute_occupation_threshold(int32_t low_window, int32_t high_window, int32_t line_count,
                                  int32_t *occupation, int32_t *thresholds);
void compute_dropout_distances(int32_t *occupation, int32_t *thresholds, int32_t line_count);
bool find_best_dropout_row(TO_ROW *row, int32_t distance, float dist_limit, int32_t line_index,
                           TO_ROW_IT *row_it, bool testing_on);

// Row expansion and the block's line statistics.
void expand_rows(ICOORD page_tr, TO_BLOCK *block, float gradient, FCOORD rotation,
                 int32_t block_edge, bool testing_on);
void adjust_row_limits(TO_BLOCK *block);
void compute_row_stats(TO_BLOCK *block, bool testing_on);

// Global parameters of row making, baselines and x-heights.
BOOL_VAR_H(textord_heavy_nr);
BOOL_VAR_H(textord_show_initial_rows);
BOOL_VAR_H(textord_show_parallel_rows);
BOOL_VAR_H(textord_show_expanded_rows);
BOOL_VAR_H(textord_show_final_rows);
BOOL_VAR_H(textord_show_final_blobs);
BOOL_VAR_H(textord_test_landscape);
BOOL_VAR_H(textord_parallel_baselines);
BOOL_VAR_H(textord_straight_baselines);
BOOL_VAR_H(textord_old_baselines);
BOOL_VAR_H(textord_old_xheight);
BOOL_VAR_H(textord_fix_xheight_bug);
BOOL_VAR_H(textord_fix_makerow_bug);
BOOL_VAR_H(textord_debug_xheights);
BOOL_VAR_H(textord_biased_skewcalc);
BOOL_VAR_H(textord_interpolating_skew);
INT_VAR_H(textord_skewsmooth_offset);
INT_VAR_H(textord_skewsmooth_offset2);
INT_VAR_H(textord_test_x);
INT_VAR_H(textord_test_y);
INT_VAR_H(textord_min_blobs_in_row);
INT_VAR_H(textord_spline_minblobs);
INT_VAR_H(textord_spline_medianwin);
INT_VAR_H(textord_max_blob_overlaps);
INT_VAR_H(textord_min_xheight);
// textord_min_xheight as a size to give a row or a pitch: at most a box's
// span, however large the setting, so that what is sized from it stays
// within the page's coordinates.
int32_t min_credible_xheight();
DOUBLE_VAR_H(textord_spline_shift_fraction);
DOUBLE_VAR_H(textord_skew_ile);
DOUBLE_VAR_H(textord_skew_lag);
DOUBLE_VAR_H(textord_linespace_iqrlimit);
DOUBLE_VAR_H(textord_width_limit);
DOUBLE_VAR_H(textord_chop_width);
DOUBLE_VAR_H(textord_expansion_factor);
DOUBLE_VAR_H(textord_overlap_x);
DOUBLE_VAR_H(textord_minxh);
DOUBLE_VAR_H(textord_min_linesize);
DOUBLE_VAR_H(textord_excess_blobsize);
DOUBLE_VAR_H(textord_occupancy_threshold);
DOUBLE_VAR_H(textord_underline_width);
DOUBLE_VAR_H(textord_min_blob_height_fraction);
DOUBLE_VAR_H(textord_xheight_mode_fraction);
DOUBLE_VAR_H(textord_ascheight_mode_fraction);
DOUBLE_VAR_H(textord_descheight_mode_fraction);
DOUBLE_VAR_H(textord_ascx_ratio_min);
DOUBLE_VAR_H(textord_ascx_ratio_max);
DOUBLE_VAR_H(textord_descx_ratio_min);
DOUBLE_VAR_H(textord_descx_ratio_max);
DOUBLE_VAR_H(textord_xheight_error_margin);
INT_VAR_H(textord_lms_line_trials);
BOOL_VAR_H(textord_new_initial_xheight);
BOOL_VAR_H(textord_debug_blob);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_ROWMAKING_H_
