// Textord: the text-ordering stage of the engine. It turns the blobs of a
// page's blocks into rows with baselines and x-heights, and rows into words.
// Its operations are spread over several source files of this folder.
#ifndef ZORVANGEL_TEXTORD_TEXTORD_H_
#define ZORVANGEL_TEXTORD_TEXTORD_H_

#include <cstdint>

#include "blobbox.h"
#include "ccstruct.h"
#include "conslist.h"
#include "image.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "params.h"
#include "points.h"
#include "rect.h"
#include "statistc.h"
#include "stop_test.h"
#include "werd.h"

namespace zorvangel {

// The engine's page-segmentation mode, 0 to 13; defined with the engine's
// public types, which must keep int as its underlying type.
enum PageSegMode : int;

class PAGE_RES;
class GAPMAP;
class WordWithBox;
CLISTIZEH(WordWithBox)
template <class BBC, class BBC_CLIST, class BBC_C_IT>
class BBGrid;

class Textord {
 public:
  explicit Textord(CCStruct *ccstruct);
  ~Textord();

  // One page: blobs (traced here when to_blocks is empty), rows, baselines,
  // words, clean-up and diacritics, in the order the mode asks for.
  // stop_test is asked between the stages; a stopped page is left half
  // ordered, for the caller to drop.
  void TextordPage(PageSegMode pageseg_mode, const FCOORD &reskew, int width, int height,
                   Image binary_pix, Image thresholds_pix, Image grey_pix, bool use_box_bottoms,
                   BLOBNBOX_LIST *diacritic_blobs, BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks,
                   float *gradient, const StopTest &stop_test = StopTest());
  // In the modes that find no rows, keeps only the words of the row with the
  // best mean certainty.
  void CleanupSingleRowResult(PageSegMode pageseg_mode, PAGE_RES *page_res);

  bool cjk_fixed_pitch() const { return cjk_fixed_pitch_; }
  void set_cjk_fixed_pitch(bool flag) { cjk_fixed_pitch_ = flag; }
  const ICOORD &page_top_right() const { return page_top_right_; }

  // Blob extraction and size filtering.
  void find_components(Image pix, BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks);
  void filter_blobs(ICOORD page_tr, TO_BLOCK_LIST *blocks, bool testing_on);
  float filter_noise_blobs(BLOBNBOX_LIST *src_list, BLOBNBOX_LIST *noise_list,
                           BLOBNBOX_LIST *small_list, BLOBNBOX_LIST *large_list);

  // x-heights of rows and blocks, and spline baselines.
  void compute_row_xheight(TO_ROW *row, const FCOORD &rotation, float gradient,
                           int block_line_size);
  void compute_block_xheight(TO_BLOCK *block, float gradient);
  void make_spline_rows(TO_BLOCK *block, float gradient, bool testing_on);

  // Clean-up of blocks, rows and words after word making.
  void cleanup_blocks(bool clean_noise, BLOCK_LIST *blocks);
  void cleanup_nontext_block(BLOCK *block);
  void clean_small_noise_from_words(ROW *row);
  bool clean_noise_from_row(ROW *row);
  void clean_noise_from_words(ROW *row);

  // Diacritics set aside by layout analysis, given to nearby words.
  void TransferDiacriticsToBlockGroups(BLOBNBOX_LIST *diacritic_blobs, BLOCK_LIST *blocks);
  void TransferDiacriticsToWords(
      BLOBNBOX_LIST *diacritic_blobs, const FCOORD &rotation,
      BBGrid<WordWithBox, WordWithBox_CLIST, WordWithBox_C_IT> *word_grid);

  // Old-method baselines and x-heights.
  void make_old_baselines(TO_BLOCK *block, bool testing_on, float gradient);
  void find_textlines(TO_BLOCK *block, TO_ROW *row, int degree, QSPLINE *spline);
  void correlate_lines(TO_BLOCK *block, float gradient);
  void correlate_neighbours(TO_BLOCK *block, TO_ROW **rows, int rowcount);
  int correlate_with_stats(TO_ROW **rows, int rowcount, TO_BLOCK *block);

  // Word spacing.
  void to_spacing(ICOORD page_tr, TO_BLOCK_LIST *blocks);
  void block_spacing_stats(TO_BLOCK *block, GAPMAP *gapmap, bool &old_text_ord_proportional,
                           int16_t &block_space_gap_width, int16_t &block_non_space_gap_width);
  void row_spacing_stats(TO_ROW *row, GAPMAP *gapmap, int16_t block_idx, int16_t row_idx,
                         int16_t block_space_gap_width, int16_t block_non_space_gap_width);
  // Keeps a row's space size and threshold sane against its kern (by
  // tosp_sanity_method); suspected tables may have no spaces.
  void sanitise_row_spacing(TO_ROW *row, bool suspected_table, bool good_block_space,
                            int16_t space_width);
  // The limits of the row's doubtful gaps: max_nonspace and min_space.
  void set_doubtful_gap_limits(TO_ROW *row, STATS *all_gaps, bool suspected_table);
  void old_to_method(TO_ROW *row, STATS *all_gap_stats, STATS *space_gap_stats,
                     STATS *small_gap_stats, int16_t block_space_gap_width,
                     int16_t block_non_space_gap_width);
  bool isolated_row_stats(TO_ROW *row, GAPMAP *gapmap, STATS *all_gap_stats, bool suspected_table,
                          int16_t block_idx, int16_t row_idx);
  void improve_row_threshold(TO_ROW *row, STATS *all_gap_stats);
  int16_t stats_count_under(STATS *stats, int16_t threshold);
  bool ignore_big_gap(TO_ROW *row, int32_t row_length, GAPMAP *gapmap, int16_t left, int16_t right);

  // Proportional and per-blob words.
  ROW *make_prop_words(TO_ROW *row, FCOORD rotation);
  ROW *make_blob_words(TO_ROW *row, FCOORD rotation);
  bool make_a_word_break(TO_ROW *row, TBOX blob_box, int16_t prev_gap, TBOX prev_blob_box,
                         int16_t real_current_gap, int16_t within_xht_current_gap,
                         TBOX next_blob_box, int16_t next_gap, uint8_t &blanks, bool &fuzzy_sp,
                         bool &fuzzy_non, bool &prev_gap_was_a_space, bool &break_at_next_gap);
  void peek_at_next_gap(TO_ROW *row, BLOBNBOX_IT box_it, TBOX &next_blob_box, int16_t &next_gap,
                        int16_t &next_within_xht_gap);
  float find_mean_blob_spacing(WERD *word);

  // Blob shape tests and reduced boxes of word spacing.
  bool narrow_blob(TO_ROW *row, TBOX blob_box);
  bool wide_blob(TO_ROW *row, TBOX blob_box);
  bool suspected_punct_blob(TO_ROW *row, TBOX box);
  TBOX reduced_box_for_blob(BLOBNBOX *blob, TO_ROW *row, int16_t *left_above_xht);
  TBOX reduced_box_next(TO_ROW *row, BLOBNBOX_IT *it);

 private:
  // The engine's parameter holder; its registry holds the parameters below.
  CCStruct *ccstruct_;
  // Width and height of the page image.
  ICOORD page_top_right_;
  // Word making uses the fixed-pitch model for CJK text.
  bool cjk_fixed_pitch_;

 public:
  // Member parameters, in registration order.
  BoolParam textord_single_height_mode;
  BoolParam tosp_old_to_method;
  BoolParam tosp_old_to_constrain_sp_kn;
  BoolParam tosp_only_use_prop_rows;
  BoolParam tosp_force_wordbreak_on_punct;
  BoolParam tosp_use_pre_chopping;
  BoolParam tosp_old_to_bug_fix;
  BoolParam tosp_block_use_cert_spaces;
  BoolParam tosp_row_use_cert_spaces;
  BoolParam tosp_narrow_blobs_not_cert;
  BoolParam tosp_row_use_cert_spaces1;
  BoolParam tosp_recovery_isolated_row_stats;
  BoolParam tosp_only_small_gaps_for_kern;
  BoolParam tosp_all_flips_fuzzy;
  BoolParam tosp_fuzzy_limit_all;
  BoolParam tosp_stats_use_xht_gaps;
  BoolParam tosp_use_xht_gaps;
  BoolParam tosp_only_use_xht_gaps;
  BoolParam tosp_rule_9_test_punct;
  BoolParam tosp_flip_fuzz_kn_to_sp;
  BoolParam tosp_flip_fuzz_sp_to_kn;
  BoolParam tosp_improve_thresh;
  IntParam tosp_debug_level;
  IntParam tosp_enough_space_samples_for_median;
  IntParam tosp_redo_kern_limit;
  IntParam tosp_few_samples;
  IntParam tosp_short_row;
  IntParam tosp_sanity_method;
  DoubleParam tosp_old_sp_kn_th_factor;
  DoubleParam tosp_threshold_bias1;
  DoubleParam tosp_threshold_bias2;
  DoubleParam tosp_narrow_fraction;
  DoubleParam tosp_narrow_aspect_ratio;
  DoubleParam tosp_wide_fraction;
  DoubleParam tosp_wide_aspect_ratio;
  DoubleParam tosp_fuzzy_space_factor;
  DoubleParam tosp_fuzzy_space_factor1;
  DoubleParam tosp_fuzzy_space_factor2;
  DoubleParam tosp_gap_factor;
  DoubleParam tosp_kern_gap_factor1;
  DoubleParam tosp_kern_gap_factor2;
  DoubleParam tosp_kern_gap_factor3;
  DoubleParam tosp_ignore_big_gaps;
  DoubleParam tosp_ignore_very_big_gaps;
  DoubleParam tosp_rep_space;
  DoubleParam tosp_enough_small_gaps;
  DoubleParam tosp_table_kn_sp_ratio;
  DoubleParam tosp_table_xht_sp_ratio;
  DoubleParam tosp_table_fuzzy_kn_sp_ratio;
  DoubleParam tosp_fuzzy_kn_fraction;
  DoubleParam tosp_fuzzy_sp_fraction;
  DoubleParam tosp_min_sane_kn_sp;
  DoubleParam tosp_init_guess_kn_mult;
  DoubleParam tosp_init_guess_xht_mult;
  DoubleParam tosp_max_sane_kn_thresh;
  DoubleParam tosp_flip_caution;
  DoubleParam tosp_large_kerning;
  DoubleParam tosp_dont_fool_with_small_kerns;
  DoubleParam tosp_near_lh_edge;
  DoubleParam tosp_silly_kn_sp_gap;
  DoubleParam tosp_pass_wide_fuzz_sp_to_context;
  BoolParam textord_no_rejects;
  BoolParam textord_show_blobs;
  BoolParam textord_show_boxes;
  IntParam textord_max_noise_size;
  IntParam textord_baseline_debug;
  DoubleParam textord_noise_area_ratio;
  DoubleParam textord_initialx_ile;
  DoubleParam textord_initialasc_ile;
  IntParam textord_noise_sizefraction;
  DoubleParam textord_noise_sizelimit;
  IntParam textord_noise_translimit;
  DoubleParam textord_noise_normratio;
  BoolParam textord_noise_rejwords;
  BoolParam textord_noise_rejrows;
  DoubleParam textord_noise_syfract;
  DoubleParam textord_noise_sxfract;
  DoubleParam textord_noise_hfract;
  IntParam textord_noise_sncount;
  DoubleParam textord_noise_rowratio;
  BoolParam textord_noise_debug;
  DoubleParam textord_blshift_maxshift;
  DoubleParam textord_blshift_xfraction;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_TEXTORD_H_
