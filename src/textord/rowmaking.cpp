/*
 * Defines the parameters that row making, baselines, x-heights and their debug displays share,
 * each with its default and a help text. They are globals declared in rowmaking.h; the word making
 * in wordseg.cpp, for one, reads the test point and the landscape switch. There is no logic here,
 * so a changed default acts wherever the parameter is read.
 */
#include "rowmaking.h"

namespace zorvangel {

BOOL_VAR(textord_heavy_nr, false, "Vigorously remove noise");
BOOL_VAR(textord_show_initial_rows, false, "Display row accumulation");
BOOL_VAR(textord_show_parallel_rows, false, "Display page correlated rows");
BOOL_VAR(textord_show_expanded_rows, false, "Display rows after expanding");
BOOL_VAR(textord_show_final_rows, false, "Display rows after final fitting");
BOOL_VAR(textord_show_final_blobs, false, "Display blob bounds after pre-ass");
// Reaches compute_fixed_pitch negated, by way of make_words.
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
INT_VAR(textord_skewsmooth_offset, 4, "For smooth factor");
INT_VAR(textord_skewsmooth_offset2, 1, "For smooth factor");
// Read together with textord_test_y as one point: row_words turns on testing for a row with a box
// that contains it.
INT_VAR(textord_test_x, -2147483647, "coord of test pt");
INT_VAR(textord_test_y, -2147483647, "coord of test pt");
INT_VAR(textord_min_blobs_in_row, 4, "Min blobs before gradient counted");
INT_VAR(textord_spline_minblobs, 8, "Min blobs in each spline segment");
INT_VAR(textord_spline_medianwin, 6, "Size of window for spline segmentation");
INT_VAR(textord_max_blob_overlaps, 4, "Max number of blobs a big blob can overlap");
INT_VAR(textord_min_xheight, 10, "Min credible pixel xheight");
DOUBLE_VAR(textord_spline_shift_fraction, 0.02, "Fraction of line spacing for quad");
DOUBLE_VAR(textord_skew_ile, 0.5, "Ile of gradients for page skew");
DOUBLE_VAR(textord_skew_lag, 0.02, "Lag for skew on row accumulation");
// At 0.2 a median line spacing of 40 allows a quartile range of up to 8.
DOUBLE_VAR(textord_linespace_iqrlimit, 0.2, "Max iqr/median for linespace");
DOUBLE_VAR(textord_width_limit, 8.0, "Max width of blobs to make rows");
DOUBLE_VAR(textord_chop_width, 1.5, "Max width before chopping");
DOUBLE_VAR(textord_expansion_factor, 1.0, "Factor to expand rows by in expand_rows");
DOUBLE_VAR(textord_overlap_x, 0.375, "Fraction of linespace for good overlap");
DOUBLE_VAR(textord_minxh, 0.25, "fraction of linesize for min xheight");
DOUBLE_VAR(textord_min_linesize, 1.25, "* blob height for initial linesize");
DOUBLE_VAR(textord_excess_blobsize, 1.3, "New row made if blob makes row this big");
DOUBLE_VAR(textord_occupancy_threshold, 0.4, "Fraction of neighbourhood");
DOUBLE_VAR(textord_underline_width, 2.0, "Multiple of line_size for underline");
DOUBLE_VAR(textord_min_blob_height_fraction, 0.75, "Min blob height/top to include blob top into xheight stats");
DOUBLE_VAR(textord_xheight_mode_fraction, 0.4, "Min pile height to make xheight");
DOUBLE_VAR(textord_ascheight_mode_fraction, 0.08, "Min pile height to make ascheight");
DOUBLE_VAR(textord_descheight_mode_fraction, 0.08, "Min pile height to make descheight");
// The next four make two ranges, and each minimum must stay below its maximum. For an x-height of
// 20 the defaults give 25 to 36 for capitals and 5 to 12 for descenders.
DOUBLE_VAR(textord_ascx_ratio_min, 1.25, "Min cap/xheight");
DOUBLE_VAR(textord_ascx_ratio_max, 1.8, "Max cap/xheight");
DOUBLE_VAR(textord_descx_ratio_min, 0.25, "Min desc/xheight");
DOUBLE_VAR(textord_descx_ratio_max, 0.6, "Max desc/xheight");
DOUBLE_VAR(textord_xheight_error_margin, 0.1, "Accepted variation");
INT_VAR(textord_lms_line_trials, 12, "Number of linew fits to do");
BOOL_VAR(textord_new_initial_xheight, true, "Use test xheight mechanism");
BOOL_VAR(textord_debug_blob, false, "Print test blob information");

} // namespace zorvangel
