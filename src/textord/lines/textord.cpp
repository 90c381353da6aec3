/*
 * Sets up the settings that the layout code reads and reduces a result to its best row where the
 * page mode does not look for rows. The constructor registers each setting, with its default, in
 * the parameter set of the CCStruct it is given, and the spacing statistics later read them as
 * plain members. The cleanup works on finished recognition results: one pass over the words scores
 * the rows, and a second pass deletes the words of all rows but the winner. It therefore has to
 * run after the words have received their choices.
 */
#include "textord.h"

#include "pageres.h"

namespace zorvangel {

// The ccstruct must not be null, since its params() is called for each setting, and those
// parameters must outlive this object, whose members unregister themselves on destruction. Members
// are initialised in the order of their declaration in the class, whatever the order here. Some
// defaults work as switches: the spacing code tests the two threshold biases and the fuzzy
// fractions for being above 0, so a bias of 0.0 selects the midpoint between kern and space.
// tosp_fuzzy_space_factor1 is meant to stay below tosp_fuzzy_space_factor2, because the smaller
// gap has to pass an extra test for narrow blobs.
Textord::Textord(CCStruct *ccstruct)
    : ccstruct_(ccstruct),
      page_top_right_(0, 0),
      cjk_fixed_pitch_(false),
      BOOL_MEMBER(textord_single_height_mode, false, "Script has no xheight, so use a single mode",
                  ccstruct->params()),
      BOOL_MEMBER(tosp_old_to_method, false, "Space stats use prechopping?", ccstruct->params()),
      BOOL_MEMBER(tosp_old_to_constrain_sp_kn, false,
                  "Constrain relative values of inter and intra-word gaps for old_to_method.",
                  ccstruct->params()),
      BOOL_MEMBER(tosp_only_use_prop_rows, true, "Block stats to use fixed pitch rows?",
                  ccstruct->params()),
      BOOL_MEMBER(tosp_force_wordbreak_on_punct, false,
                  "Force word breaks on punct to break long lines in non-space delimited langs",
                  ccstruct->params()),
      BOOL_MEMBER(tosp_use_pre_chopping, false, "Space stats use prechopping?", ccstruct->params()),
      BOOL_MEMBER(tosp_old_to_bug_fix, false, "Fix suspected bug in old code", ccstruct->params()),
      BOOL_MEMBER(tosp_block_use_cert_spaces, true, "Only stat OBVIOUS spaces", ccstruct->params()),
      BOOL_MEMBER(tosp_row_use_cert_spaces, true, "Only stat OBVIOUS spaces", ccstruct->params()),
      BOOL_MEMBER(tosp_narrow_blobs_not_cert, true, "Only stat OBVIOUS spaces", ccstruct->params()),
      BOOL_MEMBER(tosp_row_use_cert_spaces1, true, "Only stat OBVIOUS spaces", ccstruct->params()),
      BOOL_MEMBER(tosp_recovery_isolated_row_stats, true,
                  "Use row alone when inadequate cert spaces", ccstruct->params()),
      BOOL_MEMBER(tosp_only_small_gaps_for_kern, false, "Better guess", ccstruct->params()),
      BOOL_MEMBER(tosp_all_flips_fuzzy, false, "Pass ANY flip to context?", ccstruct->params()),
      BOOL_MEMBER(tosp_fuzzy_limit_all, true, "Don't restrict kn->sp fuzzy limit to tables",
                  ccstruct->params()),
      BOOL_MEMBER(tosp_stats_use_xht_gaps, true, "Use within xht gap for wd breaks",
                  ccstruct->params()),
      BOOL_MEMBER(tosp_use_xht_gaps, true, "Use within xht gap for wd breaks", ccstruct->params()),
      BOOL_MEMBER(tosp_only_use_xht_gaps, false, "Only use within xht gap for wd breaks",
                  ccstruct->params()),
      BOOL_MEMBER(tosp_rule_9_test_punct, false, "Don't chng kn to space next to punct",
                  ccstruct->params()),
      BOOL_MEMBER(tosp_flip_fuzz_kn_to_sp, true, "Default flip", ccstruct->params()),
      BOOL_MEMBER(tosp_flip_fuzz_sp_to_kn, true, "Default flip", ccstruct->params()),
      BOOL_MEMBER(tosp_improve_thresh, false, "Enable improvement heuristic", ccstruct->params()),
      INT_MEMBER(tosp_debug_level, 0, "Debug data", ccstruct->params()),
      INT_MEMBER(tosp_enough_space_samples_for_median, 3, "or should we use mean",
                 ccstruct->params()),
      INT_MEMBER(tosp_redo_kern_limit, 10, "No.samples reqd to reestimate for row",
                 ccstruct->params()),
      INT_MEMBER(tosp_few_samples, 40, "No.gaps reqd with 1 large gap to treat as a table",
                 ccstruct->params()),
      INT_MEMBER(tosp_short_row, 20, "No.gaps reqd with few cert spaces to use certs",
                 ccstruct->params()),
      INT_MEMBER(tosp_sanity_method, 1, "How to avoid being silly", ccstruct->params()),
      DOUBLE_MEMBER(tosp_old_sp_kn_th_factor, 2.0,
                    "Factor for defining space threshold in terms of space and kern sizes",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_threshold_bias1, 0.0, "how far between kern and space?",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_threshold_bias2, 0.0, "how far between kern and space?",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_narrow_fraction, 0.3, "Fract of xheight for narrow", ccstruct->params()),
      DOUBLE_MEMBER(tosp_narrow_aspect_ratio, 0.48, "narrow if w/h less than this",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_wide_fraction, 0.52, "Fract of xheight for wide", ccstruct->params()),
      DOUBLE_MEMBER(tosp_wide_aspect_ratio, 0.0, "wide if w/h less than this", ccstruct->params()),
      DOUBLE_MEMBER(tosp_fuzzy_space_factor, 0.6, "Fract of xheight for fuzz sp",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_fuzzy_space_factor1, 0.5, "Fract of xheight for fuzz sp",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_fuzzy_space_factor2, 0.72, "Fract of xheight for fuzz sp",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_gap_factor, 0.83, "gap ratio to flip sp->kern", ccstruct->params()),
      DOUBLE_MEMBER(tosp_kern_gap_factor1, 2.0, "gap ratio to flip kern->sp", ccstruct->params()),
      DOUBLE_MEMBER(tosp_kern_gap_factor2, 1.3, "gap ratio to flip kern->sp", ccstruct->params()),
      DOUBLE_MEMBER(tosp_kern_gap_factor3, 2.5, "gap ratio to flip kern->sp", ccstruct->params()),
      DOUBLE_MEMBER(tosp_ignore_big_gaps, -1.0, "xht multiplier", ccstruct->params()),
      DOUBLE_MEMBER(tosp_ignore_very_big_gaps, 3.5, "xht multiplier", ccstruct->params()),
      DOUBLE_MEMBER(tosp_rep_space, 1.6, "rep gap multiplier for space", ccstruct->params()),
      DOUBLE_MEMBER(tosp_enough_small_gaps, 0.65, "Fract of kerns reqd for isolated row stats",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_table_kn_sp_ratio, 2.25, "Min difference of kn & sp in table",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_table_xht_sp_ratio, 0.33, "Expect spaces bigger than this",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_table_fuzzy_kn_sp_ratio, 3.0, "Fuzzy if less than this",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_fuzzy_kn_fraction, 0.5, "New fuzzy kn alg", ccstruct->params()),
      DOUBLE_MEMBER(tosp_fuzzy_sp_fraction, 0.5, "New fuzzy sp alg", ccstruct->params()),
      DOUBLE_MEMBER(tosp_min_sane_kn_sp, 1.5, "Don't trust spaces less than this time kn",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_init_guess_kn_mult, 2.2, "Thresh guess - mult kn by this",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_init_guess_xht_mult, 0.28, "Thresh guess - mult xht by this",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_max_sane_kn_thresh, 5.0, "Multiplier on kn to limit thresh",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_flip_caution, 0.0, "Don't autoflip kn to sp when large separation",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_large_kerning, 0.19, "Limit use of xht gap with large kns",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_dont_fool_with_small_kerns, -1.0,
                    "Limit use of xht gap with odd small kns", ccstruct->params()),
      DOUBLE_MEMBER(tosp_near_lh_edge, 0.0, "Don't reduce box if the top left is non blank",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_silly_kn_sp_gap, 0.2, "Don't let sp minus kn get too small",
                    ccstruct->params()),
      DOUBLE_MEMBER(tosp_pass_wide_fuzz_sp_to_context, 0.75, "How wide fuzzies need context",
                    ccstruct->params()),
      BOOL_MEMBER(textord_no_rejects, false, "Don't remove noise blobs", ccstruct->params()),
      BOOL_MEMBER(textord_show_blobs, false, "Display unsorted blobs", ccstruct->params()),
      BOOL_MEMBER(textord_show_boxes, false, "Display unsorted blobs", ccstruct->params()),
      INT_MEMBER(textord_max_noise_size, 7, "Pixel size of noise", ccstruct->params()),
      INT_MEMBER(textord_baseline_debug, 0, "Baseline debug level", ccstruct->params()),
      DOUBLE_MEMBER(textord_noise_area_ratio, 0.7, "Fraction of bounding box for noise",
                    ccstruct->params()),
      DOUBLE_MEMBER(textord_initialx_ile, 0.75, "Ile of sizes for xheight guess",
                    ccstruct->params()),
      DOUBLE_MEMBER(textord_initialasc_ile, 0.9, "Ile of sizes for xheight guess",
                    ccstruct->params()),
      INT_MEMBER(textord_noise_sizefraction, 10, "Fraction of size for maxima", ccstruct->params()),
      DOUBLE_MEMBER(textord_noise_sizelimit, 0.5, "Fraction of x for big t count",
                    ccstruct->params()),
      INT_MEMBER(textord_noise_translimit, 16, "Transitions for normal blob", ccstruct->params()),
      DOUBLE_MEMBER(textord_noise_normratio, 2.0, "Dot to norm ratio for deletion",
                    ccstruct->params()),
      BOOL_MEMBER(textord_noise_rejwords, true, "Reject noise-like words", ccstruct->params()),
      BOOL_MEMBER(textord_noise_rejrows, true, "Reject noise-like rows", ccstruct->params()),
      DOUBLE_MEMBER(textord_noise_syfract, 0.2, "xh fract height error for norm blobs",
                    ccstruct->params()),
      DOUBLE_MEMBER(textord_noise_sxfract, 0.4, "xh fract width error for norm blobs",
                    ccstruct->params()),
      DOUBLE_MEMBER(textord_noise_hfract, 0.015625,
                    "Height fraction to discard outlines as speckle noise", ccstruct->params()),
      INT_MEMBER(textord_noise_sncount, 1, "super norm blobs to save row", ccstruct->params()),
      DOUBLE_MEMBER(textord_noise_rowratio, 6.0, "Dot to norm ratio for deletion",
                    ccstruct->params()),
      BOOL_MEMBER(textord_noise_debug, false, "Debug row garbage detector", ccstruct->params()),
      DOUBLE_MEMBER(textord_blshift_maxshift, 0.0, "Max baseline shift", ccstruct->params()),
      DOUBLE_MEMBER(textord_blshift_xfraction, 9.99, "Min size of baseline shift",
                    ccstruct->params()) {}

// The modes that find rows keep every row.
static bool FindsRows(int mode) {
  // True for 1 to 6, 11 and 12. Any other value, such as 0, 7 or 13, returns false and lets the
  // cleanup go ahead, so a mode added to the enum is reduced to one row unless its number is
  // entered here.
  return (mode >= 1 && mode <= 6) || mode == 11 || mode == 12;
}

// Scores each row by the mean certainty of its words and keeps the highest. The mean, unlike a
// sum, does not favour or punish a row for its number of words. Rows are told apart by their
// pointers, so the result must not be rebuilt between the two passes. On a page without words both
// loops end at once and nothing is changed.
void Textord::CleanupSingleRowResult(PageSegMode pageseg_mode, PAGE_RES *page_res) {
  if (FindsRows(static_cast<int>(pageseg_mode))) {
    return;
  }
  PAGE_RES_IT it(page_res);
  const ROW_RES *best_row = nullptr;
  float best_conf = 0.0f;
  float row_total_conf = 0.0f;
  int row_word_count = 0;
  // Relies on the words of a row following one another, because the running sum and count are
  // closed at each change of row.
  for (it.restart_page(); it.word() != nullptr; it.forward()) {
    const WERD_CHOICE *choice = it.word()->best_choice;
    // A word without a choice adds nothing to its row's certainty.
    row_total_conf += choice != nullptr ? choice->certainty() : 0.0f;
    // Counts words without a choice too, so they take part in the mean with a value of 0: one word
    // at -2 and one without a choice give -1.
    ++row_word_count;
    // True at the last word of a row. It must hold at the last word of the page as well, where no
    // next row exists, or the final row would not be scored.
    if (it.next_row() != it.row()) {
      row_total_conf /= row_word_count;
      // The first row is accepted whatever its score, because certainties can be negative and
      // would lose against the initial 0. With rows at -3 and -1.5 the first is taken and then
      // gives way to the second, as -1.5 is greater. On a tie the earlier row stays.
      if (best_row == nullptr || row_total_conf > best_conf) {
        best_row = it.row();
        best_conf = row_total_conf;
      }
      // Both totals start afresh for the next row; a leftover count would distort its mean.
      row_total_conf = 0.0f;
      row_word_count = 0;
    }
  }
  // A second pass is needed because the best row is known only after the last one has been scored.
  for (it.restart_page(); it.word() != nullptr; it.forward()) {
    if (it.row() != best_row) {
      // The loop still calls forward() after a deletion, so it depends on DeleteCurrentWord()
      // leaving the iterator in a state from which it can go on to the next word.
      it.DeleteCurrentWord();
    }
  }
}

} // namespace zorvangel
