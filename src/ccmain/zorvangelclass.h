// Zorvangel: the engine object, one per loaded language. It sits on top of
// the word search, the shape classifier and the character-set holder, and
// adds the engine's member parameters, the images of the page in work, the
// page statistics of the recognition passes, the headline splitter, the
// text orderer, the sub-language engines and the line recogniser.
#ifndef ZORVANGEL_CCMAIN_ZORVANGELCLASS_H_
#define ZORVANGEL_CCMAIN_ZORVANGELCLASS_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "choices.h"
#include "debugpixa.h"
#include "devanagari_processing.h"
#include "genericvector.h"
#include "image.h"
#include "pagemodes.h"
#include "params.h"
#include "pass_types.h"
#include "points.h"
#include "stop_test.h"
#include "textord.h"
#include "wordrec.h"

namespace zorvangel {

class Dict;
class ColumnFinder;
class EquationDetect;
class LSTMRecognizer;
class OSResults;
class ZorvdataManager;
class DocumentData;
class ETEXT_DESC;
class ImageData;

// Debug output of the recognition passes; standard error, never reassigned.
extern FILE *debug_fp;

// Document statistics of the recognition passes, kept across pages.
struct PageQualityStats {
  // Quality sums of the page, reset when each page's recognition starts;
  // 32 bits, so that a dense page does not wrap them.
  int32_t blob_quality_sum = 0;
  int32_t outline_error_sum = 0;
  int32_t char_quality_sum = 0;
  int32_t dict_accepted_chars = 0;
  int32_t dict_char_quality_sum = 0;
  // Words of the page, and those the dictionaries accepted.
  int32_t page_word_count = 0;
  int32_t dict_word_count = 0;
  // What the word dump of the space-fixing pass wrote last.
  std::string spacing_dump_text;
  // State of the output pass, carried from word to word.
  bool reject_mark_written = false;
  bool after_newline = true;
  bool after_reject_mark = false;
  bool empty_block_pending = true;
};

// Whether a word's text has a plausible shape; callers tell only the
// unacceptable verdict from the rest.
enum AcceptableWordType {
  WORD_UNACCEPTABLE,
  WORD_LOWER_CASE,
  WORD_UPPER_CASE,
  WORD_INITIAL_CAP,
  WORD_LC_ABBREV,
  WORD_UC_ABBREV
};

// The grade of a word's text for the tilde crunch.
enum GARBAGE_LEVEL { GARBAGE_NEVER_CRUNCH, GARBAGE_OK, GARBAGE_DODGY, GARBAGE_TERRIBLE };

// Reject rules that need no engine: spaces, and characters far less
// certain than the rest of the word (below the threshold of the widest
// certainty gap).
void reject_blanks(WERD_RES *word);
void reject_poor_matches(WERD_RES *word);
float compute_reject_threshold(WERD_CHOICE *word);

// Whether the permuter is one of the dictionaries: system, user or frequent
// words.
inline bool IsDictionaryPermuter(int permuter) {
  return permuter == PERM_SYSTEM_DICT || permuter == PERM_USER_DICT || permuter == PERM_FREQ_DICT;
}

// A new iterator (the caller's) at a new word made of the blobs of the first
// page word that touch the box, or null when no blob does.
PAGE_RES_IT *make_pseudo_word(PAGE_RES *page_res, const TBOX &selection_box);

class Zorvangel : public Wordrec {
 public:
  // zorvangelclass.cpp: construction, the page state, the character lists and
  // the headline splitting.
  Zorvangel();
  ~Zorvangel() override;
  Zorvangel(const Zorvangel &) = delete;
  Zorvangel &operator=(const Zorvangel &) = delete;
  // The dictionary word checks use: the legacy one while it has automata,
  // else the line recogniser's when some engine runs the LSTM.
  Dict &getDict() override;
  // Drops the per-page state here and in every sub-language engine, after
  // writing the collected debug images. The original image stays.
  void Clear();
  // Empties the adapted templates of this and every sub-language engine.
  void ResetAdaptiveClassifier();
  // Empties the document dictionaries of this and every sub-language engine.
  void ResetDocumentDictionary();
  // Applies this engine's character lists to every character set in use.
  void SetBlackAndWhitelist();
  // Headline splitting before layout analysis; the sub-language engines get
  // the unsplit binary image.
  void PrepareForPageseg();
  // Headline splitting before recognition; pix_binary_ is the unsplit image
  // again afterwards. The orientation arguments are not used.
  void PrepareForZorvOCR(BLOCK_LIST *block_list, Zorvangel *osd_engine, OSResults *osr);
  // Takes over the image's reference; every sub-language engine gets a
  // clone (or null).
  void set_pix_original(Image original_pix);

  // zorvangelclass.cpp: the member parameters. The constructor registers
  // them as they are constructed, in this order; keep it.
  // 93 bool parameters.
  BoolParam zorvedit_resegment_from_boxes;
  BoolParam zorvedit_resegment_from_line_boxes;
  BoolParam zorvedit_train_from_boxes;
  BoolParam zorvedit_make_boxes_from_boxes;
  BoolParam zorvedit_train_line_recognizer;
  BoolParam zorvedit_dump_pageseg_images;
  BoolParam zorvedit_do_invert;
  BoolParam thresholding_debug;
  BoolParam zorvedit_ambigs_training;
  BoolParam zorvedit_adaption_debug;
  BoolParam applybox_learn_chars_and_char_frags_mode;
  BoolParam applybox_learn_ngrams_mode;
  BoolParam zorvedit_display_outwords;
  BoolParam zorvedit_dump_choices;
  BoolParam zorvedit_timing_debug;
  BoolParam zorvedit_fix_fuzzy_spaces;
  BoolParam zorvedit_unrej_any_wd;
  BoolParam zorvedit_fix_hyphens;
  BoolParam zorvedit_enable_doc_dict;
  BoolParam zorvedit_debug_fonts;
  BoolParam zorvedit_debug_block_rejection;
  BoolParam zorvedit_enable_bigram_correction;
  BoolParam zorvedit_enable_dict_correction;
  BoolParam enable_noise_removal;
  BoolParam zorvedit_minimal_rej_pass1;
  BoolParam zorvedit_test_adaption;
  BoolParam test_pt;
  BoolParam paragraph_text_based;
  BoolParam lstm_use_matrix;
  BoolParam zorvedit_good_quality_unrej;
  BoolParam zorvedit_use_reject_spaces;
  BoolParam zorvedit_preserve_blk_rej_perfect_wds;
  BoolParam zorvedit_preserve_row_rej_perfect_wds;
  BoolParam zorvedit_dont_blkrej_good_wds;
  BoolParam zorvedit_dont_rowrej_good_wds;
  BoolParam zorvedit_row_rej_good_docs;
  BoolParam zorvedit_reject_bad_qual_wds;
  BoolParam zorvedit_debug_doc_rejection;
  BoolParam zorvedit_debug_quality_metrics;
  BoolParam bland_unrej;
  BoolParam unlv_tilde_crunching;
  BoolParam hocr_font_info;
  BoolParam hocr_char_boxes;
  BoolParam crunch_early_merge_zorv_fails;
  BoolParam crunch_early_convert_bad_unlv_chs;
  BoolParam crunch_terrible_garbage;
  BoolParam crunch_leave_ok_strings;
  BoolParam crunch_accept_ok;
  BoolParam crunch_leave_accept_strings;
  BoolParam crunch_include_numerals;
  BoolParam zorvedit_prefer_joined_punct;
  BoolParam zorvedit_write_block_separators;
  BoolParam zorvedit_write_rep_codes;
  BoolParam zorvedit_write_unlv;
  BoolParam zorvedit_create_txt;
  BoolParam zorvedit_create_hocr;
  BoolParam zorvedit_create_alto;
  BoolParam zorvedit_create_page_xml;
  BoolParam page_xml_polygon;
  BoolParam zorvedit_create_lstmbox;
  BoolParam zorvedit_create_tsv;
  BoolParam zorvedit_create_wordstrbox;
  BoolParam zorvedit_create_pdf;
  BoolParam textonly_pdf;
  BoolParam suspect_constrain_1Il;
  BoolParam zorvedit_minimal_rejection;
  BoolParam zorvedit_zero_rejection;
  BoolParam zorvedit_word_for_word;
  BoolParam zorvedit_zero_kelvin_rejection;
  BoolParam zorvedit_rejection_debug;
  BoolParam zorvedit_flip_0O;
  BoolParam rej_trust_doc_dawg;
  BoolParam rej_1Il_use_dict_word;
  BoolParam rej_1Il_trust_permuter_type;
  BoolParam rej_use_zorv_accepted;
  BoolParam rej_use_zorv_blanks;
  BoolParam rej_use_good_perm;
  BoolParam rej_use_sensible_wd;
  BoolParam rej_alphas_in_number_perm;
  BoolParam zorvedit_create_boxfile;
  BoolParam zorvedit_write_images;
  BoolParam interactive_display_mode;
  BoolParam zorvedit_override_permuter;
  BoolParam zorvedit_use_primary_params_model;
  BoolParam textord_tabfind_show_vlines;
  BoolParam textord_use_cjk_fp_model;
  BoolParam poly_allow_detailed_fx;
  BoolParam zorvedit_init_config_only;
  BoolParam textord_equation_detect;
  BoolParam textord_tabfind_vertical_text;
  BoolParam textord_tabfind_force_vertical_text;
  BoolParam preserve_interword_spaces;
  BoolParam pageseg_apply_music_mask;
  // 44 int parameters.
  IntParam zorvedit_pageseg_mode;
  IntParam thresholding_method;
  IntParam zorvedit_ocr_engine_mode;
  IntParam pageseg_devanagari_split_strategy;
  IntParam ocr_devanagari_split_strategy;
  IntParam bidi_debug;
  IntParam applybox_debug;
  IntParam applybox_page;
  IntParam zorvedit_font_id;
  IntParam zorvedit_bigram_debug;
  IntParam debug_noise_removal;
  IntParam noise_maxperblob;
  IntParam noise_maxperword;
  IntParam debug_x_ht_level;
  IntParam quality_min_initial_alphas_reqd;
  IntParam zorvedit_zorv_adaption_mode;
  IntParam multilang_debug_level;
  IntParam paragraph_debug_level;
  IntParam zorvedit_preserve_min_wd_len;
  IntParam crunch_rating_max;
  IntParam crunch_pot_indicators;
  IntParam crunch_leave_lc_strings;
  IntParam crunch_leave_uc_strings;
  IntParam crunch_long_repetitions;
  IntParam crunch_debug;
  IntParam fixsp_non_noise_limit;
  IntParam fixsp_done_mode;
  IntParam debug_fix_space_level;
  IntParam x_ht_acceptance_tolerance;
  IntParam x_ht_min_change;
  IntParam superscript_debug;
  IntParam page_xml_level;
  IntParam jpg_quality;
  IntParam user_defined_dpi;
  IntParam min_characters_to_try;
  IntParam suspect_level;
  IntParam suspect_short_words;
  IntParam zorvedit_reject_mode;
  IntParam zorvedit_image_border;
  IntParam min_sane_x_ht_pixels;
  IntParam zorvedit_page_number;
  IntParam zorvedit_parallelize;
  IntParam lstm_choice_mode;
  IntParam lstm_choice_iterations;
  // 50 double parameters.
  DoubleParam invert_threshold;
  DoubleParam thresholding_window_size;
  DoubleParam thresholding_kfactor;
  DoubleParam thresholding_tile_size;
  DoubleParam thresholding_smooth_kernel_size;
  DoubleParam thresholding_score_fraction;
  DoubleParam noise_cert_basechar;
  DoubleParam noise_cert_disjoint;
  DoubleParam noise_cert_punc;
  DoubleParam noise_cert_factor;
  DoubleParam quality_rej_pc;
  DoubleParam quality_blob_pc;
  DoubleParam quality_outline_pc;
  DoubleParam quality_char_pc;
  DoubleParam test_pt_x;
  DoubleParam test_pt_y;
  DoubleParam zorvedit_reject_doc_percent;
  DoubleParam zorvedit_reject_block_percent;
  DoubleParam zorvedit_reject_row_percent;
  DoubleParam zorvedit_whole_wd_rej_row_percent;
  DoubleParam zorvedit_good_doc_still_rowrej_wd;
  DoubleParam quality_rowrej_pc;
  DoubleParam crunch_terrible_rating;
  DoubleParam crunch_poor_garbage_cert;
  DoubleParam crunch_poor_garbage_rate;
  DoubleParam crunch_pot_poor_rate;
  DoubleParam crunch_pot_poor_cert;
  DoubleParam crunch_del_rating;
  DoubleParam crunch_del_cert;
  DoubleParam crunch_del_min_ht;
  DoubleParam crunch_del_max_ht;
  DoubleParam crunch_del_min_width;
  DoubleParam crunch_del_high_word;
  DoubleParam crunch_del_low_word;
  DoubleParam crunch_small_outlines_size;
  DoubleParam fixsp_small_outlines_size;
  DoubleParam superscript_worse_certainty;
  DoubleParam superscript_bettered_certainty;
  DoubleParam superscript_scaledown_ratio;
  DoubleParam subscript_max_y_top;
  DoubleParam superscript_min_y_bottom;
  DoubleParam suspect_rating_per_ch;
  DoubleParam suspect_accept_rating;
  DoubleParam zorvedit_lower_flip_hyphen;
  DoubleParam zorvedit_upper_flip_hyphen;
  DoubleParam rej_whole_of_mostly_reject_word_fract;
  DoubleParam min_orientation_margin;
  DoubleParam textord_tabfind_vertical_text_ratio;
  DoubleParam textord_tabfind_aligned_gap_fraction;
  DoubleParam lstm_rating_coefficient;
  // 17 string parameters.
  StringParam zorvedit_char_blacklist;
  StringParam zorvedit_char_whitelist;
  StringParam zorvedit_char_unblacklist;
  StringParam zorvedit_write_params_to_file;
  StringParam applybox_exposure_pattern;
  StringParam chs_leading_punct;
  StringParam chs_trailing_punct1;
  StringParam chs_trailing_punct2;
  StringParam outlines_odd;
  StringParam outlines_2;
  StringParam numeric_punctuation;
  StringParam unrecognised_char;
  StringParam ok_repeated_ch_non_alphanum_wds;
  StringParam conflict_set_I_l_1;
  StringParam file_type;
  StringParam zorvedit_load_sublangs;
  StringParam page_separator;

  // zorvangelclass.h: accessors, defined here.
  const char *backup_config_file() const { return backup_config_file_; }
  void set_backup_config_file(const char *name) { backup_config_file_ = name; }
  Image pix_binary() const { return pix_binary_; }
  // The API's thresholding fills the binary image through its address.
  Image *pix_binary_address() { return &pix_binary_; }
  Image pix_grey() const { return pix_grey_; }
  void set_pix_grey(Image grey_pix) {
    pix_grey_.destroy();
    pix_grey_ = grey_pix;
  }
  Image pix_original() const { return pix_original_; }
  Image pix_thresholds() const { return pix_thresholds_; }
  void set_pix_thresholds(Image thresholds) {
    pix_thresholds_.destroy();
    pix_thresholds_ = thresholds;
  }
  DebugPixa &pixa_debug() { return pixa_debug_; }
  int source_resolution() const { return source_resolution_; }
  void set_source_resolution(int ppi) { source_resolution_ = ppi; }
  ShiroRekhaSplitter &splitter() { return splitter_; }
  Textord &textord() { return textord_; }
  bool right_to_left() const { return right_to_left_; }
  Image scaled_color() const { return scaled_color_; }
  int scaled_factor() const { return scaled_factor_; }
  const FCOORD &deskew() const { return deskew_; }
  void set_deskew(const FCOORD &rotation) { deskew_ = rotation; }
  const FCOORD &reskew() const { return reskew_; }
  void set_reskew(const FCOORD &rotation) { reskew_ = rotation; }
  float gradient() const { return gradient_; }
  void set_gradient(float gradient) { gradient_ = gradient; }
  PageQualityStats &stats() { return stats_; }
  const PageQualityStats &stats() const { return stats_; }
  const std::vector<std::unique_ptr<Zorvangel>> &sub_langs() const { return sub_langs_; }
  Zorvangel *most_recently_used() const { return most_recently_used_; }
  void set_most_recently_used(Zorvangel *engine) { most_recently_used_ = engine; }
  int font_table_size() const { return font_table_size_; }
  EquationDetect *equation_detect() const { return equation_detect_; }
  LSTMRecognizer *lstm_recognizer() const { return lstm_recognizer_.get(); }

  // zorvedit.cpp: language loading.
  // Loads the languages of the language string (codes joined by '+', '~'
  // excluding one) into this engine and its sub-language engines. 0 on
  // success, -1 when no language of a non-empty list loaded.
  int init_zorvangel(const std::string &data_path, const std::string &output_base,
                     const std::string &language, OcrEngineMode engine_mode, char **config_files,
                     int config_file_count, const std::vector<std::string> *variable_names,
                     const std::vector<std::string> *variable_values, bool non_debug_only,
                     ZorvdataManager *mgr);
  // One language into this engine object alone, then the word-search setup.
  int init_zorvangel_internal(const std::string &data_path, const std::string &output_base,
                              const std::string &language, OcrEngineMode engine_mode,
                              char **config_files, int config_file_count,
                              const std::vector<std::string> *variable_names,
                              const std::vector<std::string> *variable_values, bool non_debug_only,
                              ZorvdataManager *mgr);
  // One language into this engine object: container, configuration, engine
  // mode, line recogniser, character set, ambiguities, word-search weights.
  bool init_zorvangel_lang_data(const std::string &data_path, const std::string &language,
                                OcrEngineMode engine_mode, char **config_files,
                                int config_file_count,
                                const std::vector<std::string> *variable_names,
                                const std::vector<std::string> *variable_values,
                                bool non_debug_only, ZorvdataManager *mgr);
  // Appends the codes to load and to exclude, each once.
  void ParseLanguageString(const std::string &language_string, std::vector<std::string> *load_list,
                           std::vector<std::string> *exclude_list);
  // Reads a parameter file found in configs/ or zorvconfigs/ of the data
  // directory, or at the name itself.
  void read_config_file(const char *filename, SetParamConstraint constraint);
  // The file read_config_file reads for that name.
  std::string config_file_path(const char *filename) const;
  // Writes the listing of the parameters to path (zorvedit_write_params_to_file);
  // while the run's gate is not open, when the gate opens.
  void WriteParamsListing(const std::string &path);
  // Releases the adaptive classifier and the dictionary.
  void end_zorvangel();
  // Gives every font of every loaded language one id shared by all.
  void SetupUniversalFontIds();

  // pagesegment.cpp: page segmentation and the orientation of the page.
  // Layout analysis asks stop_test in its long loops; when it says stop,
  // the result is -1 and the page has no text blocks.
  int SegmentPage(const char *input_file, BLOCK_LIST *blocks, Zorvangel *osd_zorv, OSResults *osr,
                  const StopTest &stop_test = StopTest());
  // Automatic layout analysis of the page block.
  int AutoPageSeg(PageSegMode pageseg_mode, BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks,
                  BLOBNBOX_LIST *diacritic_blobs, Zorvangel *osd_zorv, OSResults *osr,
                  const StopTest &stop_test = StopTest());
  // The set-up of layout: rule lines, images, blobs, noise and orientation.
  // A stop asked between the steps gives no finder.
  ColumnFinder *SetupPageSegAndDetectOrientation(PageSegMode pageseg_mode, BLOCK_LIST *blocks,
                                                 Zorvangel *osd_zorv, OSResults *osr,
                                                 TO_BLOCK_LIST *to_blocks, Image *photo_mask_pix,
                                                 Image *music_mask_pix,
                                                 const StopTest &stop_test = StopTest());
  // Detects the orientation of the page's detection blobs with the detection
  // engine and returns the quarter turns recognition should apply.
  int DetectPageOrientation(PageSegMode pageseg_mode, Zorvangel *osd_zorv, OSResults *osr,
                            BLOBNBOX_CLIST *osd_blobs, bool vertical_text, ColumnFinder *finder);

  // equationdetect.cpp: the equation detector an engine reads the page with.
  // Attaches the equation detector (not owned) and makes this engine the
  // one it reads the page with.
  void SetEquationDetect(EquationDetect *detector);

  // control.cpp: the recognition passes and word classification in every
  // language.
  bool recog_all_words(PAGE_RES *page_res, ETEXT_DESC *monitor, const TBOX *target_word_box,
                       const char *word_config, int dopasses);
  void SetupAllWordsPassN(int pass_n, const TBOX *target_word_box, const char *word_config,
                          PAGE_RES *page_res, std::vector<WordData> *words);
  void SetupWordPassN(int pass_n, WordData *word);
  bool RecogAllWordsPassN(int pass_n, ETEXT_DESC *monitor, PAGE_RES_IT *pr_it,
                          std::vector<WordData> *words);
  // Hands a question of the monitor's deadline to the word searches of this
  // engine and of its sub-languages for as long as it lives: only the
  // deadline, so that the cancel callback still hears once per word. A
  // passed deadline sets *stopped, and a set *stopped answers stop; without
  // a monitor nothing is asked.
  class WordStopScope {
   public:
    WordStopScope(Zorvangel *engine, ETEXT_DESC *monitor, bool *stopped);
    ~WordStopScope();
    WordStopScope(const WordStopScope &) = delete;
    WordStopScope &operator=(const WordStopScope &) = delete;

   private:
    void Set(const StopTest &test);
    Zorvangel *engine_;
  };
  bool check_debug_pt(WERD_RES *word, int location);
  bool ProcessTargetWord(const TBOX &word_box, const TBOX &target_word_box, const char *word_config,
                         int pass);
  void classify_word_and_language(int pass_n, PAGE_RES_IT *pr_it, WordData *word_data);
  int RetryWithLanguage(const WordData &word_data, WordRecognizer recognizer, bool debug,
                        WERD_RES **in_word, PointerVector<WERD_RES> *best_words);
  void classify_word_pass1(const WordData &word_data, WERD_RES **in_word,
                           PointerVector<WERD_RES> *out_words);
  // The page image that words are cut from: the original when it has the
  // binary image's size, else the grey image, else the binary image.
  Image BestPageImage() const;
  // Whether pass 2 has work: an engine, this or a sub-language one, that is
  // not neural-network only.
  bool AnyEngineNotLstmOnly() const;
  // Whether this engine and every sub-language engine hold the models
  // their engine mode reads words with: the line recogniser's network, or
  // the classifier's templates. An engine started with the configuration
  // only holds neither.
  bool HasModels() const;

  // legacy_passes.cpp: the legacy road of the passes: pass 2,
  // pre-classification, the blame summary and the post-passes.
  void classify_word_pass2(const WordData &word_data, WERD_RES **in_word,
                           PointerVector<WERD_RES> *out_words);
  void match_word_pass_n(int pass_n, WERD_RES *word, ROW *row, BLOCK *block);
  void PrerecAllWordsPar(const std::vector<WordData> &words);
  void blamer_pass(PAGE_RES *page_res);
  // Runs the post-passes of a page read by legacy engines alone; false
  // when the monitor stopped them.
  bool LegacyPostPasses(PAGE_RES *page_res, ETEXT_DESC *monitor, const TBOX *target_word_box,
                        const char *word_config);
  // Whether every engine, this and the sub-language ones, is legacy only.
  bool AllEnginesLegacyOnly() const;

  // lstmwords.cpp: the line recogniser's words and its training lines from a box
  // file.
  void LSTMRecognizeWord(const BLOCK &block, ROW *row, WERD_RES *word,
                         PointerVector<WERD_RES> *words);
  void SearchWords(PointerVector<WERD_RES> *words);
  // New image records the caller owns, or null.
  ImageData *GetRectImage(const TBOX &box, const BLOCK &block, int padding,
                          TBOX *revised_box) const;
  ImageData *GetLineData(const TBOX &line_box, const std::vector<TBOX> &boxes,
                         const std::vector<std::string> &texts, int start_box, int end_box,
                         const BLOCK &block);
  void TrainFromBoxes(const std::vector<TBOX> &boxes, const std::vector<std::string> &texts,
                      BLOCK_LIST *block_list, DocumentData *training_data);
  bool TrainLineRecognizer(const char *input_imagename, const std::string &output_basename,
                           BLOCK_LIST *block_list);

  // tfacepp.cpp: the legacy word recogniser's entry: one word per pass, checks
  // and marks on the result, long words split at their widest gap and joined.
  void zorv_segment_pass_n(int pass_n, WERD_RES *word);
  bool zorv_acceptable_word(WERD_RES *word);
  void zorv_add_doc_word(WERD_CHOICE *word_choice);
  void recog_word(WERD_RES *word);
  void recog_word_recursive(WERD_RES *word);
  void split_and_recog_word(WERD_RES *word);
  // Cuts the word after split_pt chopped blobs; gives the caller the second
  // piece and the copy of the truth record (null without one).
  void split_word(WERD_RES *word, unsigned split_pt, std::unique_ptr<WERD_RES> *right_piece,
                  std::unique_ptr<BlamerBundle> *orig_blamer_bundle) const;
  // Appends word2 to word, merging their results, and destroys word2;
  // orig_bb (may be null) becomes the joined word's truth record.
  void join_words(WERD_RES *word, std::unique_ptr<WERD_RES> word2,
                  std::unique_ptr<BlamerBundle> orig_bb) const;
  // The letters of a text given with the byte length of each character.
  int16_t alpha_count(const char *word, const char *word_lengths);
  // Whether the word may train the adaptive classifier, by the bits of mode
  // (zorvedit_zorv_adaption_mode).
  bool word_adaptable(WERD_RES *word, uint16_t mode);

  // xheight_retest.cpp: pass 2's x-height retest.
  bool TrainedXheightFix(WERD_RES *word, BLOCK *block, ROW *row);
  bool TestNewNormalization(int original_misfits, float baseline_shift, float new_x_ht,
                            WERD_RES *word, BLOCK *block, ROW *row);
  int CountMisfitTops(WERD_RES *word_res);
  float ComputeCompatibleXheight(WERD_RES *word_res, float *baseline_shift);
  void ReportXhtFixResult(bool accept_new_word, float new_x_ht, WERD_RES *word, WERD_RES *new_word);

  // superscript.cpp: superscript and subscript repair at the ends of a word.
  // True when the word took a reading with its ends split off.
  bool SubAndSuperscriptFix(WERD_RES *word_res);
  void GetSubAndSuperscriptCandidates(const WERD_RES *word, int *num_rebuilt_leading,
                                      ScriptPos *leading_pos, float *leading_certainty,
                                      int *num_rebuilt_trailing, ScriptPos *trailing_pos,
                                      float *trailing_certainty, float *avg_certainty,
                                      float *unlikely_threshold) const;
  // One attempt; a new result the caller owns, or null.
  WERD_RES *TrySuperscriptSplits(int num_chopped_leading, float leading_certainty,
                                 ScriptPos leading_pos, int num_chopped_trailing,
                                 float trailing_certainty, ScriptPos trailing_pos, WERD_RES *word,
                                 bool *is_good, int *retry_leading, int *retry_trailing);
  bool BelievableSuperscript(bool debug, const WERD_RES &word, float certainty_threshold,
                             int *left_ok, int *right_ok) const;

  // diacritics.cpp: small outlines that layout analysis set aside, given back to
  // the word when classification says they belong to it.
  bool ReassignDiacritics(int pass, PAGE_RES_IT *it, bool *fuzzy_next);
  void AssignDiacriticsToOverlappingBlobs(const std::vector<C_OUTLINE *> &noise, int pass,
                                          WERD *word, PAGE_RES_IT *it, std::vector<bool> *wanted,
                                          std::vector<bool> *overlapped,
                                          std::vector<C_BLOB *> *targets);
  void AssignDiacriticsToNewBlobs(const std::vector<C_OUTLINE *> &noise, int pass, WERD *word,
                                  PAGE_RES_IT *it, std::vector<bool> *wanted,
                                  std::vector<C_BLOB *> *targets);
  bool SelectGoodDiacriticOutlines(int pass, float threshold, PAGE_RES_IT *it, C_BLOB *blob,
                                   const std::vector<C_OUTLINE *> &noise, int count,
                                   std::vector<bool> *chosen);
  float ClassifyBlobPlusOutlines(const std::vector<bool> &chosen,
                                 const std::vector<C_OUTLINE *> &noise, int pass, PAGE_RES_IT *it,
                                 C_BLOB *blob, std::string *text);
  float ClassifyBlobAsWord(int pass, PAGE_RES_IT *it, C_BLOB *blob, std::string *text, float *c2);

  // word_correction.cpp: dictionary and bigram correction.
  void dictionary_correction_pass(PAGE_RES *page_res);
  void bigram_correction_pass(PAGE_RES *page_res);

  // wordfinish.cpp: finishing legacy words: fonts, script positions, repeated
  // characters.
  void set_word_fonts(WERD_RES *word);
  void font_recognition_pass(PAGE_RES *page_res);
  void script_pos_pass(PAGE_RES *page_res);
  void fix_rep_char(PAGE_RES_IT *page_res_it);

  // reject.cpp: word rejection: the reject map of a legacy word and its rules.
  void make_reject_map(WERD_RES *word, ROW *row, int16_t pass);
  void set_done(WERD_RES *word, int16_t pass);
  void flip_0O(WERD_RES *word);
  void flip_hyphens(WERD_RES *word);
  void reject_I_1_L(WERD_RES *word);
  void reject_edge_blobs(WERD_RES *word);
  // The word's 1/I/l characters are doubtful; with update_map they are
  // rejected.
  bool one_ell_conflict(WERD_RES *word_res, bool update_map);
  // The dictionary code of the best choice, 0 for the document dictionary.
  int16_t safe_dict_word(const WERD_RES *werd_res);
  int16_t first_alphanum_index(const char *word, const char *word_lengths);
  int16_t first_alphanum_offset(const char *word, const char *word_lengths);
  bool word_contains_non_1_digit(const char *word, const char *word_lengths);
  bool non_O_upper(const UNICHARSET &ch_set, UNICHAR_ID unichar_id);
  bool non_0_digit(const UNICHARSET &ch_set, UNICHAR_ID unichar_id);
  void dont_allow_1Il(WERD_RES *word);
  int16_t count_alphanums(WERD_RES *word);
  void reject_mostly_rejects(WERD_RES *word);
  AcceptableWordType acceptable_word_string(const UNICHARSET &char_set, const char *s,
                                            const char *lengths);
  // A word of one repeated character of the allowed set, every character
  // well matched and accepted.
  bool repeated_nonalphanum_wd(WERD_RES *word, ROW *row);

  // reject_passes.cpp: rejection and document quality over the page.
  void rejection_passes(PAGE_RES *page_res, ETEXT_DESC *monitor, const TBOX *target_word_box,
                        const char *word_config);
  void quality_based_rejection(PAGE_RES_IT &page_res_it, bool good_quality_doc);
  void unrej_good_quality_words(PAGE_RES_IT &page_res_it);
  void doc_and_block_rejection(PAGE_RES_IT &page_res_it, bool good_quality_doc);
  int16_t word_blob_quality(WERD_RES *word);
  void word_char_quality(WERD_RES *word, int16_t *match_count, int16_t *accepted_match_count);
  int16_t word_outline_errs(WERD_RES *word);
  int16_t count_outline_errs(char c, int16_t outline_count);
  void unrej_good_chs(WERD_RES *word);

  // space_repair.cpp: space repair after the passes: uncertain gaps between
  // words tried joined and apart.
  // Returns false when the monitor stopped it (a deadline or a cancel).
  bool fix_fuzzy_spaces(ETEXT_DESC *monitor, int32_t word_count, PAGE_RES *page_res);
  void fix_fuzzy_space_list(WERD_RES_LIST &best_perm, ROW *row, BLOCK *block);
  void match_current_words(WERD_RES_LIST &words, ROW *row, BLOCK *block);
  int16_t eval_word_spacing(WERD_RES_LIST &word_res_list);
  bool fixspace_thinks_word_done(WERD_RES *word);
  bool digit_or_numeric_punct(WERD_RES *word, int char_position);
  // mode: 1 the group as extracted, 2 an arrangement tried, 3 the result.
  void dump_words(WERD_RES_LIST &perm, int16_t score, int16_t mode, bool improved);
  // The search both repairs share: each arrangement of current_perm is read
  // and scored, the best kept in best_perm, and next_step makes the next
  // until none is left. Only a perfect score stops it early, or a stopped
  // page (the word searches' stop question), which keeps the best so far.
  void SearchSpacings(WERD_RES_LIST &best_perm, WERD_RES_LIST &current_perm, int16_t best_score,
                      ROW *row, BLOCK *block, int16_t (Zorvangel::*score)(WERD_RES_LIST &),
                      const std::function<void(WERD_RES_LIST &)> &next_step);

  // noise_space_repair.cpp: space repair inside fixed-pitch words split at a
  // rejected speck.
  void fix_sp_fp_word(WERD_RES_IT &word_res_it, ROW *row, BLOCK *block);
  void fix_noisy_space_list(WERD_RES_LIST &best_perm, ROW *row, BLOCK *block);
  int16_t fp_eval_word_spacing(WERD_RES_LIST &word_res_list);
  void break_noisiest_blob_word(WERD_RES_LIST &words);
  int16_t worst_noise_blob(WERD_RES *word_res, float *worst_noise_score);
  float blob_noise_score(TBLOB *blob);

  // tilde_crunch.cpp: tilde crunching of unreadable words for the UNLV text.
  void tilde_crunch(PAGE_RES_IT &it);
  void tilde_delete(PAGE_RES_IT &it);
  GARBAGE_LEVEL garbage_word(WERD_RES *word, bool in_dictionary);
  bool terrible_word_crunch(WERD_RES *word, GARBAGE_LEVEL level);
  bool potential_word_crunch(WERD_RES *word, GARBAGE_LEVEL level, bool in_dictionary);
  void convert_bad_unlv_chs(WERD_RES *word);
  CrunchMode word_deletable(WERD_RES *word, int16_t *code);
  bool noise_outlines(TWERD *word);
  int16_t failure_count(WERD_RES *word);

  // output_pass.cpp: the output pass: line ends, the UNLV output state and final
  // reject maps.
  void output_pass(PAGE_RES_IT &page_res_it, const TBOX *target_word_box);
  void write_results(PAGE_RES_IT &page_res_it, char newline_type, bool force_eol);
  void set_unlv_suspects(WERD_RES *word_res);
  bool acceptable_number_string(const char *s, const char *lengths);
  int16_t count_alphas(const WERD_CHOICE &word);
  int16_t count_alphanums(const WERD_CHOICE &word);
  UNICHAR_ID get_rep_char(WERD_RES *word);

  // selected_word.cpp: one selected word, read again on its own, and a temporary
  // word made of the blobs in a selection box.
  bool recog_interactive(PAGE_RES_IT *pr_it);
  void recog_pseudo_word(PAGE_RES *page_res, TBOX &selection_box);

  // box_application.cpp: box application: the page rebuilt to the characters,
  // words or lines of its box file.
  // A new page result (the caller's) whose kept words hold their truth;
  // null when no box was read. The blocks are changed in place.
  PAGE_RES *ApplyBoxes(const char *filename, bool find_segmentation, BLOCK_LIST *block_list);
  // A new page result (the caller's) over the blocks, every word chopped to
  // its smallest pieces with one unlabelled entry per piece.
  PAGE_RES *SetupApplyBoxes(const std::vector<TBOX> &boxes, BLOCK_LIST *block_list);
  // Rows whose x-height is far from the page median get the median.
  void PreenXHeights(BLOCK_LIST *block_list);
  void MaximallyChopWord(const std::vector<TBOX> &boxes, BLOCK *block, ROW *row,
                         WERD_RES *word_res);
  // Merges and labels the run of unclaimed pieces that the box covers.
  bool ResegmentCharBox(PAGE_RES *page_res, const TBOX *prev_box, const TBOX &box,
                        const TBOX *next_box, const char *correct_text);
  // Gathers the blobs the box covers into a new word with the text.
  bool ResegmentWordBox(BLOCK_LIST *block_list, const TBOX &box, const TBOX *next_box,
                        const char *correct_text);
  // Made-up choices and box words for the labelled words; the others go.
  void TidyUp(PAGE_RES *page_res);
  void ReportFailedBox(int boxfile_lineno, const TBOX &box, const char *box_ch,
                       const char *err_msg);

  // labelled_segmentation.cpp: the pieces of a labelled word grouped into the
  // characters of its text.
  // Groups the pieces of every labelled word into the characters of its
  // text by classification; words that cannot be grouped are deleted.
  void ReSegmentByClassification(PAGE_RES *page_res);
  bool ConvertStringToUnichars(const char *utf8, std::vector<UNICHAR_ID> *class_ids);
  bool FindSegmentation(const std::vector<UNICHAR_ID> &target_text, WERD_RES *word_res);
  // The lowest-rating grouping of pieces pos.. that spells target_text
  // from target_index on. choices[i][j - 1] holds the answers for pieces
  // i..i+j-1.
  void SearchForText(const std::vector<std::unique_ptr<BLOB_CHOICE_LIST>> *choices, int choices_pos,
                     unsigned choices_length, const std::vector<UNICHAR_ID> &target_text,
                     unsigned text_index, float rating, std::vector<int> *segmentation,
                     float *best_rating, std::vector<int> *best_segmentation);

  // applybox.cpp: box-driven training outputs of a page.
  void CorrectClassifyWords(PAGE_RES *page_res);
  // Teaches the classifier every labelled character of the page.
  void ApplyBoxTraining(const std::string &fontname, PAGE_RES *page_res);

  // ambiguity_training.cpp: ambiguity training: the readings of the words a box
  // file labels.
  // The text file the ambiguity training lines of the page image filename
  // are appended to.
  static std::string recog_training_file(const char *filename);
  // Opens the page's training text for appending; null, after a message,
  // when it cannot be opened.
  FILE *init_recog_training(const char *filename);
  // Appends every reading of the words that match the page's box file.
  void recog_training_segmented(const char *filename, PAGE_RES *page_res, ETEXT_DESC *monitor,
                                FILE *output_file);
  // Recognises the word in pass 1 and writes its readings with the label.
  void ambigs_classify_and_output(const char *label, PAGE_RES_IT *pr_it, FILE *output_file);

 protected:
  // For tests: false gives every pass-1 word its own normalised copy, to
  // compare with the short set-up of SetupWordPassN.
  void set_pass1_word_copy_only(bool copy_only) { pass1_word_copy_only_ = copy_only; }

 private:
  // Whether pass 1 may leave a word's own normalised copy unbuilt.
  bool pass1_word_copy_only_ = true;
  // zorvedit.cpp: the models of one language.
  // The line recogniser, character set, ambiguities and word-search weights
  // of one language, as the engine mode asks.
  bool LoadModels(const std::string &container_path, const std::string &language,
                  ZorvdataManager *mgr);
  // Forgets the line recogniser and the word-search weights of a language
  // that failed.
  void DropModels();

  // The engine's state, in initialisation order; the accessors above are
  // its interface.
  const char *backup_config_file_ = nullptr;
  Image pix_binary_;
  Image pix_grey_;
  Image pix_original_;
  Image pix_thresholds_;
  DebugPixa pixa_debug_;
  int source_resolution_ = 0;
  ShiroRekhaSplitter splitter_;
  Textord textord_;
  bool right_to_left_ = false;
  // Nothing fills the reduced colour image yet; it stays null.
  Image scaled_color_;
  int scaled_factor_ = -1;
  FCOORD deskew_;
  FCOORD reskew_;
  float gradient_ = 0.0f;
  PageQualityStats stats_;
  std::vector<std::unique_ptr<Zorvangel>> sub_langs_;
  Zorvangel *most_recently_used_;
  int font_table_size_ = 0;
  // Not owned.
  EquationDetect *equation_detect_ = nullptr;
  std::unique_ptr<LSTMRecognizer> lstm_recognizer_;

  // The file of the settings saved while a word configuration is in force;
  // empty when none could be saved. It goes with the engine.
  OwnedFile backup_config_path_;
};

// Every word of the page gets the page-reject flag, and the page is marked
// rejected.
void reject_whole_page(PAGE_RES_IT &page_res_it);

// The product of the shares of each box that the other does not cover: 0
// for equal boxes, 1 for disjoint ones. Both boxes need a non-zero area.
double BoxMissMetric(const TBOX &box1, const TBOX &box2);
// The line-end code after word: 0 none, 10 a wrapping end, 13 a hard end.
char determine_newline_type(WERD *word, BLOCK *block, WERD *next_word, BLOCK *next_block);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_ZORVANGELCLASS_H_
