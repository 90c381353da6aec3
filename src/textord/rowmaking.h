// Row making: grouping the blobs of each layout block into text rows and
// measuring the page skew.
#ifndef ZORVANGEL_TEXTORD_ROWMAKING_H_
#define ZORVANGEL_TEXTORD_ROWMAKING_H_

#include "blobbox.h"
#include "params.h"
#include "points.h"

namespace zorvangel {

// Global parameters of row making, baselines and x-heights.
BOOL_VAR_H(textord_heavy_nr);
// Each declaration needs a definition of the same name and kind in rowmaking.cpp; a parameter
// added to one must be added to the other. The defaults stand only there, so changing one does not
// touch this header.
BOOL_VAR_H(textord_show_initial_rows);
BOOL_VAR_H(textord_show_parallel_rows);
BOOL_VAR_H(textord_show_expanded_rows);
BOOL_VAR_H(textord_show_final_rows);
BOOL_VAR_H(textord_show_final_blobs);
// Used outside row making as well: make_words hands its opposite to compute_fixed_pitch.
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
// The two coordinates form one point and are to be set together, since row_words tests them as
// such against each box of a row.
INT_VAR_H(textord_test_x);
INT_VAR_H(textord_test_y);
INT_VAR_H(textord_min_blobs_in_row);
INT_VAR_H(textord_spline_minblobs);
INT_VAR_H(textord_spline_medianwin);
INT_VAR_H(textord_max_blob_overlaps);
INT_VAR_H(textord_min_xheight);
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
// Limits of two ratios to the x-height, as pairs of minimum and maximum; reading one without the
// other leaves the range open on one side.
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
