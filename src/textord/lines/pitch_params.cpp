// The global parameters of the pitch code and of the word and pitch
// statistics.
#include "pitch_params.h"

namespace zorvangel {

// Defines the tunable globals of the pitch code, each with its default and a help text;
// pitch_params.h declares them for the other sources. The segmentation and deviation functions
// read them at the time of the call, so a changed value acts on the next row measured. Several are
// fractions that the reader multiplies by the pitch or the x-height, not pixel counts.
BOOL_VAR(textord_all_prop, false, "All doc is proportial text");
BOOL_VAR(textord_debug_pitch_test, false, "Debug on fixed pitch test");
BOOL_VAR(textord_disable_pitch_test, false, "Turn off dp fixed pitch algorithm");
BOOL_VAR(textord_fast_pitch_test, false, "Do even faster pitch algorithm");
BOOL_VAR(textord_debug_pitch_metric, false, "Write full metric stuff");
BOOL_VAR(textord_show_row_cuts, false, "Draw row-level cuts");
BOOL_VAR(textord_show_page_cuts, false, "Draw page-level cuts");
BOOL_VAR(textord_blockndoc_fixed, false, "Attempt whole doc/block fixed pitch");
// Multiplied by the row's x-height before it goes to check_pitch_sync2: an x-height of 30 gives 6.
DOUBLE_VAR(textord_projection_scale, 0.200, "Ding rate for mid-cuts");
DOUBLE_VAR(textord_balance_factor, 1.0, "Ding rate for unbalanced char cells");

// Read as bits. The default 6 has bit 2 set, so the row is measured whole. A value of 5 measures
// word by word with check_pitch_sync2, and 4 does so with check_pitch_sync.
INT_VAR(pitsync_linear_version, 6, "Use new fast algorithm");
// A fraction of the pitch. At a pitch of 20, a cut inside a box must lie more than 15 pixels from
// both sides to count as legal.
DOUBLE_VAR(pitsync_joined_edge, 0.75, "Dist inside big blob for chopping");
DOUBLE_VAR(pitsync_offset_freecut_fraction, 0.25, "Fraction of cut for free cuts");

BOOL_VAR(textord_space_size_is_variable, false,
         "If true, word delimiter spaces are assumed to have variable width, even though "
         "characters have fixed pitch.");
INT_VAR(textord_fp_chop_error, 2, "Max allowed bending of chop cells");

// The word and pitch statistics that the row-finding code does not define.
BOOL_VAR(textord_blocksall_fixed, false, "Moan about prop blocks");
BOOL_VAR(textord_blocksall_prop, false, "Moan about fixed pitch blocks");
INT_VAR(textord_dotmatrix_gap, 3, "Max pixel gap for broken pixed pitch");
INT_VAR(textord_debug_block, 0, "Block to do debug on");
INT_VAR(textord_pitch_range, 2, "Max range test on pitch");
DOUBLE_VAR(textord_words_maxspace, 4.0, "Multiple of xheight");
DOUBLE_VAR(textord_words_default_maxspace, 3.5, "Max believable third space");
DOUBLE_VAR(textord_words_default_minspace, 0.6, "Fraction of xheight");
DOUBLE_VAR(textord_words_default_nonspace, 0.2, "Fraction of xheight");
// Multiplied by the pitch to part F from P. The verdicts of print_pitch_sd need it to lie between
// textord_words_def_fixed and textord_words_def_prop.
DOUBLE_VAR(textord_words_pitchsd_threshold, 0.040, "Pitch sync threshold");
DOUBLE_VAR(textord_words_def_fixed, 0.016, "Threshold for definite fixed");
DOUBLE_VAR(textord_words_def_prop, 0.090, "Threshold for definite prop");
INT_VAR(textord_words_veto_power, 5, "Rows required to outvote a veto");
DOUBLE_VAR(textord_pitch_rowsimilarity, 0.08, "Fraction of xheight for sameness");
// While this is false, each word has weight 1 in the word-by-word deviation.
BOOL_VAR(textord_pitch_scalebigwords, false, "Scale scores on big words");
DOUBLE_VAR(words_default_prop_nonspace, 0.25, "Fraction of xheight");
DOUBLE_VAR(words_default_fixed_space, 0.75, "Fraction of xheight");
DOUBLE_VAR(words_default_fixed_limit, 0.6, "Allowed size variance");
DOUBLE_VAR(textord_fpiqr_ratio, 1.5, "Pitch IQR/Gap IQR threshold");
DOUBLE_VAR(textord_max_pitch_iqr, 0.20, "Xh fraction noise in pitch");

// Shared with word making, which reads none of them yet.
BOOL_VAR(textord_show_initial_words, false, "Display separate words");
DOUBLE_VAR(textord_words_definite_spread, 0.30, "Non-fuzzy spacing region");
DOUBLE_VAR(textord_wordstats_smooth_factor, 0.05, "Smoothing gap stats");
DOUBLE_VAR(textord_words_initial_lower, 0.25, "Max initial cluster size");
DOUBLE_VAR(textord_words_initial_upper, 0.15, "Min initial cluster spacing");
DOUBLE_VAR(textord_spacesize_ratioprop, 2.0, "Min ratio space/nonspace");
DOUBLE_VAR(textord_words_min_minspace, 0.3, "Fraction of xheight");
DOUBLE_VAR(textord_words_minlarge, 0.75, "Fraction of valid gaps needed");
DOUBLE_VAR(words_initial_lower, 0.5, "Max initial cluster size");
DOUBLE_VAR(words_initial_upper, 0.15, "Min initial cluster spacing");

} // namespace zorvangel
