// Global parameters of the pitch code: the fixed-pitch decision, pitch
// estimation, pitch-synchronous segmentation and the word and pitch
// statistics that pitch estimation reads.
#ifndef ZORVANGEL_TEXTORD_PITCH_PARAMS_H_
#define ZORVANGEL_TEXTORD_PITCH_PARAMS_H_

#include "params.h"

namespace zorvangel {

// Fixed-pitch decision and pitch estimation.
BOOL_VAR_H(textord_all_prop);
BOOL_VAR_H(textord_debug_pitch_test);
BOOL_VAR_H(textord_disable_pitch_test);
BOOL_VAR_H(textord_fast_pitch_test);
BOOL_VAR_H(textord_debug_pitch_metric);
BOOL_VAR_H(textord_show_row_cuts);
BOOL_VAR_H(textord_show_page_cuts);
BOOL_VAR_H(textord_blockndoc_fixed);
DOUBLE_VAR_H(textord_projection_scale);
DOUBLE_VAR_H(textord_balance_factor);
// Pitch-synchronous segmentation.
INT_VAR_H(pitsync_linear_version);
DOUBLE_VAR_H(pitsync_joined_edge);
DOUBLE_VAR_H(pitsync_offset_freecut_fraction);
// Defined with the pitch code for other parts of text ordering.
BOOL_VAR_H(textord_space_size_is_variable);
INT_VAR_H(textord_fp_chop_error);

// Word and pitch statistics.
BOOL_VAR_H(textord_show_initial_words);
BOOL_VAR_H(textord_blocksall_fixed);
BOOL_VAR_H(textord_blocksall_prop);
INT_VAR_H(textord_dotmatrix_gap);
INT_VAR_H(textord_debug_block);
INT_VAR_H(textord_pitch_range);
DOUBLE_VAR_H(textord_wordstats_smooth_factor);
DOUBLE_VAR_H(textord_words_maxspace);
DOUBLE_VAR_H(textord_words_default_maxspace);
DOUBLE_VAR_H(textord_words_default_minspace);
DOUBLE_VAR_H(textord_words_min_minspace);
DOUBLE_VAR_H(textord_words_default_nonspace);
DOUBLE_VAR_H(textord_words_initial_lower);
DOUBLE_VAR_H(textord_words_initial_upper);
DOUBLE_VAR_H(textord_words_minlarge);
DOUBLE_VAR_H(textord_words_pitchsd_threshold);
DOUBLE_VAR_H(textord_words_def_fixed);
DOUBLE_VAR_H(textord_words_def_prop);
INT_VAR_H(textord_words_veto_power);
DOUBLE_VAR_H(textord_pitch_rowsimilarity);
BOOL_VAR_H(textord_pitch_scalebigwords);
DOUBLE_VAR_H(words_initial_lower);
DOUBLE_VAR_H(words_initial_upper);
DOUBLE_VAR_H(words_default_prop_nonspace);
DOUBLE_VAR_H(words_default_fixed_space);
DOUBLE_VAR_H(words_default_fixed_limit);
DOUBLE_VAR_H(textord_words_definite_spread);
DOUBLE_VAR_H(textord_spacesize_ratioprop);
DOUBLE_VAR_H(textord_fpiqr_ratio);
DOUBLE_VAR_H(textord_max_pitch_iqr);

// Row-finding parameters that the pitch code reads.
INT_VAR_H(textord_test_x);
INT_VAR_H(textord_test_y);
INT_VAR_H(textord_min_xheight);
BOOL_VAR_H(textord_test_landscape);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_PITCH_PARAMS_H_
