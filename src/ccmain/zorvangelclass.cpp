/*
 * Builds, resets and takes down the recognition engine and readies its images for layout and
 * reading. One engine can hold others in sub_langs_; the resets reach those too, and the outer
 * engine passes its character lists and images down to them. The binary image goes through
 * PrepareForPageseg, which may swap in a split version, and then through PrepareForZorvOCR, which
 * brings back the unsplit one and fits the segmentation to the split chosen for reading. splitter_
 * carries state from the first to the second, so Clear must not run between them.
 */
#include "zorvangelclass.h"

#include <leptonica/allheaders.h>

#include "dict.h"
#include "edgblob.h"
#include "errcode.h"
#include "lstmrecognizer.h"
#include "ocrblock.h"
#include "trie.h"

namespace zorvangel {

// One stream for the whole process and not one per engine, so pointing it elsewhere moves the
// output of all engines that print to it. The x-height report sends its reject maps here and the
// rest of its text through tprintf.
FILE *debug_fp = stderr;

namespace {

// Split strategies outside the known ones count as no split.
ShiroRekhaSplitter::SplitStrategy KnownStrategy(int value) {
  // The setting is a plain integer, so it is checked before the cast. Values such as 99 or -1 end
  // up as NO_SPLIT. The callers compare strategies with > to find the strongest, and an unchecked
  // large number would win over the real ones there.
  if (value == ShiroRekhaSplitter::MINIMAL_SPLIT || value == ShiroRekhaSplitter::MAXIMAL_SPLIT) {
    return static_cast<ShiroRekhaSplitter::SplitStrategy>(value);
  }
  return ShiroRekhaSplitter::NO_SPLIT;
}

} // namespace

// Each parameter is entered in params() with its default and help text, so each engine has its own
// values; that is why the split strategies of the sub-languages can differ from this engine's.
// Members are set up in the order the class declares them, whatever the order here, so a new
// parameter should stand at the same place in both. textord_ receives a pointer to an engine that
// is still being built. The two rotations start at (1, 0), the values that Clear restores, and the
// engine starts as its own most recently used language.
Zorvangel::Zorvangel()
    : BOOL_MEMBER(zorvedit_resegment_from_boxes, false,
                  "Take segmentation and labeling from box file", params()),
      BOOL_MEMBER(zorvedit_resegment_from_line_boxes, false,
                  "Conversion of word/line box file to char box file", params()),
      BOOL_MEMBER(zorvedit_train_from_boxes, false, "Generate training data from boxed chars",
                  params()),
      BOOL_MEMBER(zorvedit_make_boxes_from_boxes, false, "Generate more boxes from boxed chars",
                  params()),
      BOOL_MEMBER(zorvedit_train_line_recognizer, false,
                  "Break input into lines and remap boxes if present", params()),
      BOOL_MEMBER(zorvedit_dump_pageseg_images, false,
                  "Dump intermediate images made during page segmentation", params()),
      BOOL_MEMBER(zorvedit_do_invert, true,
                  "Try inverted line image if necessary (deprecated, will be removed in release 6, "
                  "use the 'invert_threshold' parameter instead)",
                  params()),
      BOOL_MEMBER(thresholding_debug, false, "Debug the thresholding process", params()),
      BOOL_MEMBER(zorvedit_ambigs_training, false, "Perform training for ambiguities", params()),
      BOOL_MEMBER(zorvedit_adaption_debug, false,
                  "Generate and print debug information for adaption", params()),
      BOOL_MEMBER(applybox_learn_chars_and_char_frags_mode, false,
                  "Learn both characters and their fragments when training from boxes", params()),
      BOOL_MEMBER(applybox_learn_ngrams_mode, false,
                  "Learn multi-character boxes as units when training from boxes", params()),
      BOOL_MEMBER(zorvedit_display_outwords, false, "Show the words as they are output", params()),
      BOOL_MEMBER(zorvedit_dump_choices, false, "Print the word choices of every word", params()),
      BOOL_MEMBER(zorvedit_timing_debug, false, "Print the time each recognition step takes",
                  params()),
      BOOL_MEMBER(zorvedit_fix_fuzzy_spaces, true, "Repair doubtful spaces between words",
                  params()),
      BOOL_MEMBER(zorvedit_unrej_any_wd, false, "Don't bother with word plausibility", params()),
      BOOL_MEMBER(zorvedit_fix_hyphens, true, "Join words split by a hyphen at a line end",
                  params()),
      BOOL_MEMBER(zorvedit_enable_doc_dict, true, "Add words to the document dictionary", params()),
      BOOL_MEMBER(zorvedit_debug_fonts, false, "Output font info per char", params()),
      BOOL_MEMBER(zorvedit_debug_block_rejection, false, "Block and Row stats", params()),
      BOOL_MEMBER(zorvedit_enable_bigram_correction, true,
                  "Enable correction based on the word bigram dictionary.", params()),
      BOOL_MEMBER(zorvedit_enable_dict_correction, false,
                  "Enable single word correction based on the dictionary.", params()),
      BOOL_MEMBER(enable_noise_removal, true,
                  "Remove and conditionally reassign small outlines when they confuse layout "
                  "analysis, determining diacritics vs noise",
                  params()),
      BOOL_MEMBER(zorvedit_minimal_rej_pass1, false,
                  "Reject as little as possible after the first pass", params()),
      BOOL_MEMBER(zorvedit_test_adaption, false, "Test adaption criteria", params()),
      BOOL_MEMBER(test_pt, false, "Test for point", params()),
      BOOL_MEMBER(paragraph_text_based, true,
                  "Run paragraph detection on the post-text-recognition (more accurate)", params()),
      BOOL_MEMBER(lstm_use_matrix, true, "Use ratings matrix/beam search with lstm", params()),
      BOOL_MEMBER(zorvedit_good_quality_unrej, true, "Reduce rejection on good docs", params()),
      BOOL_MEMBER(zorvedit_use_reject_spaces, true, "Reject spaces?", params()),
      BOOL_MEMBER(zorvedit_preserve_blk_rej_perfect_wds, true,
                  "Only rej partially rejected words in block rejection", params()),
      BOOL_MEMBER(zorvedit_preserve_row_rej_perfect_wds, true,
                  "Only rej partially rejected words in row rejection", params()),
      BOOL_MEMBER(zorvedit_dont_blkrej_good_wds, false, "Use word segmentation quality metric",
                  params()),
      BOOL_MEMBER(zorvedit_dont_rowrej_good_wds, false, "Use word segmentation quality metric",
                  params()),
      BOOL_MEMBER(zorvedit_row_rej_good_docs, true, "Apply row rejection to good docs", params()),
      BOOL_MEMBER(zorvedit_reject_bad_qual_wds, true, "Reject all bad quality wds", params()),
      BOOL_MEMBER(zorvedit_debug_doc_rejection, false, "Page stats", params()),
      BOOL_MEMBER(zorvedit_debug_quality_metrics, false, "Output data to debug file", params()),
      BOOL_MEMBER(bland_unrej, false, "unrej potential with no checks", params()),
      BOOL_MEMBER(unlv_tilde_crunching, false, "Mark v.bad words for tilde crunch", params()),
      BOOL_MEMBER(hocr_font_info, false, "Add font info to hocr output", params()),
      BOOL_MEMBER(hocr_char_boxes, false, "Add coordinates for each character to hocr output",
                  params()),
      BOOL_MEMBER(crunch_early_merge_zorv_fails, true, "Before word crunch?", params()),
      BOOL_MEMBER(crunch_early_convert_bad_unlv_chs, false, "Take out ~^ early?", params()),
      BOOL_MEMBER(crunch_terrible_garbage, true, "As it says", params()),
      BOOL_MEMBER(crunch_leave_ok_strings, true, "Don't touch sensible strings", params()),
      BOOL_MEMBER(crunch_accept_ok, true, "Use acceptability in okstring", params()),
      BOOL_MEMBER(crunch_leave_accept_strings, false, "Don't pot crunch sensible strings",
                  params()),
      BOOL_MEMBER(crunch_include_numerals, false, "Fiddle alpha figures", params()),
      BOOL_MEMBER(zorvedit_prefer_joined_punct, false, "Reward punctuation joins", params()),
      BOOL_MEMBER(zorvedit_write_block_separators, false, "Write a separator line between blocks",
                  params()),
      BOOL_MEMBER(zorvedit_write_rep_codes, false, "Write the codes of repeated characters",
                  params()),
      BOOL_MEMBER(zorvedit_write_unlv, false, "Write .unlv output file", params()),
      BOOL_MEMBER(zorvedit_create_txt, false, "Write .txt output file", params()),
      BOOL_MEMBER(zorvedit_create_hocr, false, "Write .html hOCR output file", params()),
      BOOL_MEMBER(zorvedit_create_alto, false, "Write .xml ALTO file", params()),
      BOOL_MEMBER(zorvedit_create_page_xml, false, "Write .page.xml PAGE file", params()),
      BOOL_MEMBER(page_xml_polygon, true,
                  "Create the PAGE file with polygons instead of box values", params()),
      BOOL_MEMBER(zorvedit_create_lstmbox, false, "Write .box file for LSTM training", params()),
      BOOL_MEMBER(zorvedit_create_tsv, false, "Write .tsv output file", params()),
      BOOL_MEMBER(zorvedit_create_wordstrbox, false, "Write WordStr format .box output file",
                  params()),
      BOOL_MEMBER(zorvedit_create_pdf, false, "Write .pdf output file", params()),
      BOOL_MEMBER(textonly_pdf, false, "Create PDF with only one invisible text layer", params()),
      BOOL_MEMBER(suspect_constrain_1Il, false, "Treat 1, I and l as suspect characters", params()),
      BOOL_MEMBER(zorvedit_minimal_rejection, false, "Only reject zorv failures", params()),
      BOOL_MEMBER(zorvedit_zero_rejection, false, "Don't reject ANYTHING", params()),
      BOOL_MEMBER(zorvedit_word_for_word, false, "Make output have exactly one word per WERD",
                  params()),
      BOOL_MEMBER(zorvedit_zero_kelvin_rejection, false, "Don't reject ANYTHING AT ALL", params()),
      BOOL_MEMBER(zorvedit_rejection_debug, false, "Adaption debug", params()),
      BOOL_MEMBER(zorvedit_flip_0O, true, "Contextual 0O O0 flips", params()),
      BOOL_MEMBER(rej_trust_doc_dawg, false, "Use DOC dawg in 11l conf. detector", params()),
      BOOL_MEMBER(rej_1Il_use_dict_word, false, "Use dictword test", params()),
      BOOL_MEMBER(rej_1Il_trust_permuter_type, true, "Don't double check", params()),
      BOOL_MEMBER(rej_use_zorv_accepted, true, "Individual rejection control", params()),
      BOOL_MEMBER(rej_use_zorv_blanks, true, "Individual rejection control", params()),
      BOOL_MEMBER(rej_use_good_perm, true, "Individual rejection control", params()),
      BOOL_MEMBER(rej_use_sensible_wd, false, "Extend permuter check", params()),
      BOOL_MEMBER(rej_alphas_in_number_perm, false, "Extend permuter check", params()),
      BOOL_MEMBER(zorvedit_create_boxfile, false, "Output text with boxes", params()),
      BOOL_MEMBER(zorvedit_write_images, false, "Capture the image from the IPE", params()),
      BOOL_MEMBER(interactive_display_mode, false, "Run interactively?", params()),
      BOOL_MEMBER(zorvedit_override_permuter, true, "According to dict_word", params()),
      BOOL_MEMBER(zorvedit_use_primary_params_model, false,
                  "In multilingual mode use params model of the primary language", params()),
      BOOL_MEMBER(textord_tabfind_show_vlines, false, "Debug line finding", params()),
      BOOL_MEMBER(textord_use_cjk_fp_model, false, "Use CJK fixed pitch model", params()),
      BOOL_MEMBER(poly_allow_detailed_fx, false,
                  "Allow feature extractors to see the original outline", params()),
      BOOL_INIT_MEMBER(zorvedit_init_config_only, false,
                       "Only initialize with the config file. Useful if the instance is not going "
                       "to be used for OCR but say only for layout analysis.",
                       params()),
      BOOL_MEMBER(textord_equation_detect, false, "Turn on equation detector", params()),
      BOOL_MEMBER(textord_tabfind_vertical_text, true, "Enable vertical detection", params()),
      BOOL_MEMBER(textord_tabfind_force_vertical_text, false, "Force using vertical text page mode",
                  params()),
      BOOL_MEMBER(preserve_interword_spaces, false, "Preserve multiple interword spaces", params()),
      BOOL_MEMBER(pageseg_apply_music_mask, false,
                  "Detect music staff and remove intersecting components", params()),
      INT_MEMBER(
          zorvedit_pageseg_mode, 6,
          "Page seg mode: 0=osd only, 1=auto+osd, 2=auto_only, 3=auto, 4=column, 5=block_vert, "
          "6=block, 7=line, 8=word, 9=word_circle, 10=char,11=sparse_text, 12=sparse_text+osd, "
          "13=raw_line (Values from PageSegMode enum in zorvangel/publictypes)",
          params()),
      INT_MEMBER(thresholding_method, 0,
                 "Thresholding method: 0 = Otsu, 1 = LeptonicaOtsu, 2 = Sauvola", params()),
      INT_INIT_MEMBER(zorvedit_ocr_engine_mode, 3,
                      "Which OCR engine(s) to run (Zorvangel, LSTM, both). Defaults to loading and "
                      "running the most accurate available.",
                      params()),
      INT_MEMBER(pageseg_devanagari_split_strategy, 0,
                 "Whether to use the top-line splitting process for Devanagari documents while "
                 "performing page-segmentation.",
                 params()),
      INT_MEMBER(ocr_devanagari_split_strategy, 0,
                 "Whether to use the top-line splitting process for Devanagari documents while "
                 "performing ocr.",
                 params()),
      INT_MEMBER(bidi_debug, 0, "Debug level for BiDi", params()),
      INT_MEMBER(applybox_debug, 1, "Debug level", params()),
      INT_MEMBER(applybox_page, 0, "Page number to apply boxes from", params()),
      INT_MEMBER(zorvedit_font_id, 0, "Font ID to use or zero", params()),
      INT_MEMBER(zorvedit_bigram_debug, 0, "Amount of debug output for bigram correction.",
                 params()),
      INT_MEMBER(debug_noise_removal, 0, "Debug reassignment of small outlines", params()),
      INT_MEMBER(noise_maxperblob, 8, "Max diacritics to apply to a blob", params()),
      INT_MEMBER(noise_maxperword, 16, "Max diacritics to apply to a word", params()),
      INT_MEMBER(debug_x_ht_level, 0, "Debug level of x-height repair", params()),
      INT_MEMBER(quality_min_initial_alphas_reqd, 2, "alphas in a good word", params()),
      INT_MEMBER(zorvedit_zorv_adaption_mode, 39, "Adaptation decision algorithm for zorv",
                 params()),
      INT_MEMBER(multilang_debug_level, 0, "Debug level of choosing between languages", params()),
      INT_MEMBER(paragraph_debug_level, 0, "Print paragraph debug info.", params()),
      INT_MEMBER(zorvedit_preserve_min_wd_len, 2, "Only preserve wds longer than this", params()),
      INT_MEMBER(crunch_rating_max, 10, "For adj length in rating per ch", params()),
      INT_MEMBER(crunch_pot_indicators, 1, "How many potential indicators needed", params()),
      INT_MEMBER(crunch_leave_lc_strings, 4, "Don't crunch words with long lower case strings",
                 params()),
      INT_MEMBER(crunch_leave_uc_strings, 4, "Don't crunch words with long lower case strings",
                 params()),
      INT_MEMBER(crunch_long_repetitions, 3, "Crunch words with long repetitions", params()),
      INT_MEMBER(crunch_debug, 0, "As it says", params()),
      INT_MEMBER(fixsp_non_noise_limit, 1, "How many non-noise blbs either side?", params()),
      INT_MEMBER(fixsp_done_mode, 1, "What constitutes done for spacing", params()),
      INT_MEMBER(debug_fix_space_level, 0, "Contextual fixspace debug", params()),
      INT_MEMBER(x_ht_acceptance_tolerance, 8,
                 "Largest x-height difference that is accepted, in pixels", params()),
      INT_MEMBER(x_ht_min_change, 8, "Smallest x-height change that is applied, in pixels",
                 params()),
      INT_MEMBER(superscript_debug, 0, "Debug level for sub & superscript fixer", params()),
      INT_MEMBER(page_xml_level, 0, "Create the PAGE file on 0=line or 1=word level.", params()),
      INT_MEMBER(jpg_quality, 85, "Set JPEG quality level", params()),
      INT_MEMBER(user_defined_dpi, 0, "Specify DPI for input image", params()),
      INT_MEMBER(min_characters_to_try, 50, "Specify minimum characters to try during OSD",
                 params()),
      INT_MEMBER(suspect_level, 99, "Suspect marker level", params()),
      INT_MEMBER(suspect_short_words, 2, "Words of at most this length are suspect", params()),
      INT_MEMBER(zorvedit_reject_mode, 0, "Rejection algorithm", params()),
      INT_MEMBER(zorvedit_image_border, 2, "Rej blbs near image edge limit", params()),
      INT_MEMBER(min_sane_x_ht_pixels, 8, "Reject any x-ht lt or eq than this", params()),
      INT_MEMBER(zorvedit_page_number, -1, "-1 -> All pages, else specific page to process",
                 params()),
      INT_MEMBER(zorvedit_parallelize, 0, "Run the recognition of lines in parallel", params()),
      INT_MEMBER(
          lstm_choice_mode, 0,
          "Allows to include alternative symbols choices in the hOCR output. Valid input values "
          "are 0, 1 and 2. 0 is the default value. With 1 the alternative symbol choices per "
          "timestep are included. With 2 alternative symbol choices are extracted from the CTC "
          "process instead of the lattice. The choices are mapped per character.",
          params()),
      INT_MEMBER(
          lstm_choice_iterations, 5,
          "Sets the number of cascading iterations for the Beamsearch in lstm_choice_mode. Note "
          "that lstm_choice_mode must be set to a value greater than 0 to produce results.",
          params()),
      DOUBLE_MEMBER(invert_threshold, 0.7,
                    "For lines with a mean confidence below this value, OCR is also tried with an "
                    "inverted image",
                    params()),
      DOUBLE_MEMBER(thresholding_window_size, 0.33,
                    "Window size for measuring local statistics (to be multiplied by image DPI). "
                    "This parameter is used by the Sauvola thresholding method",
                    params()),
      DOUBLE_MEMBER(thresholding_kfactor, 0.34,
                    "Factor for reducing threshold due to variance. This parameter is used by the "
                    "Sauvola thresholding method. Normal range: 0.2-0.5",
                    params()),
      DOUBLE_MEMBER(thresholding_tile_size, 0.33,
                    "Desired tile size (to be multiplied by image DPI). This parameter is used by "
                    "the LeptonicaOtsu thresholding method",
                    params()),
      DOUBLE_MEMBER(
          thresholding_smooth_kernel_size, 0,
          "Size of convolution kernel applied to threshold array (to be multiplied by image DPI). "
          "Use 0 for no smoothing. This parameter is used by the LeptonicaOtsu thresholding method",
          params()),
      DOUBLE_MEMBER(thresholding_score_fraction, 0.1,
                    "Fraction of the max Otsu score. This parameter is used by the LeptonicaOtsu "
                    "thresholding method. For standard Otsu use 0.0, otherwise 0.1 is recommended",
                    params()),
      DOUBLE_MEMBER(noise_cert_basechar, -8, "Hingepoint for base char certainty", params()),
      DOUBLE_MEMBER(noise_cert_disjoint, -1, "Hingepoint for disjoint certainty", params()),
      DOUBLE_MEMBER(noise_cert_punc, -3, "Threshold for new punc char certainty", params()),
      DOUBLE_MEMBER(noise_cert_factor, 0.375, "Scaling on certainty diff from Hingepoint",
                    params()),
      DOUBLE_MEMBER(quality_rej_pc, 0.08, "good_quality_doc lte rejection limit", params()),
      DOUBLE_MEMBER(quality_blob_pc, 0, "good_quality_doc gte good blobs limit", params()),
      DOUBLE_MEMBER(quality_outline_pc, 1, "good_quality_doc lte outline error limit", params()),
      DOUBLE_MEMBER(quality_char_pc, 0.95, "good_quality_doc gte good char limit", params()),
      DOUBLE_MEMBER(test_pt_x, 99999.99, "x of the test point", params()),
      DOUBLE_MEMBER(test_pt_y, 99999.99, "y of the test point", params()),
      DOUBLE_MEMBER(zorvedit_reject_doc_percent, 65, "%rej allowed before rej whole doc", params()),
      DOUBLE_MEMBER(zorvedit_reject_block_percent, 45, "%rej allowed before rej whole block",
                    params()),
      DOUBLE_MEMBER(zorvedit_reject_row_percent, 40, "%rej allowed before rej whole row", params()),
      DOUBLE_MEMBER(
          zorvedit_whole_wd_rej_row_percent, 70,
          "Number of row rejects in whole word rejects which prevents whole row rejection",
          params()),
      DOUBLE_MEMBER(zorvedit_good_doc_still_rowrej_wd, 1.1,
                    "rej good doc wd if more than this fraction rejected", params()),
      DOUBLE_MEMBER(quality_rowrej_pc, 1.1, "good_quality_doc gte good char limit", params()),
      DOUBLE_MEMBER(crunch_terrible_rating, 80, "crunch rating lt this", params()),
      DOUBLE_MEMBER(crunch_poor_garbage_cert, -9, "crunch garbage cert lt this", params()),
      DOUBLE_MEMBER(crunch_poor_garbage_rate, 60, "crunch garbage rating lt this", params()),
      DOUBLE_MEMBER(crunch_pot_poor_rate, 40, "POTENTIAL crunch rating lt this", params()),
      DOUBLE_MEMBER(crunch_pot_poor_cert, -8, "POTENTIAL crunch cert lt this", params()),
      DOUBLE_MEMBER(crunch_del_rating, 60, "POTENTIAL crunch rating lt this", params()),
      DOUBLE_MEMBER(crunch_del_cert, -10, "POTENTIAL crunch cert lt this", params()),
      DOUBLE_MEMBER(crunch_del_min_ht, 0.7, "Del if word ht lt xht x this", params()),
      DOUBLE_MEMBER(crunch_del_max_ht, 3, "Del if word ht gt xht x this", params()),
      DOUBLE_MEMBER(crunch_del_min_width, 3, "Del if word width lt xht x this", params()),
      DOUBLE_MEMBER(crunch_del_high_word, 1.5, "Del if word gt xht x this above bl", params()),
      DOUBLE_MEMBER(crunch_del_low_word, 0.5, "Del if word gt xht x this below bl", params()),
      DOUBLE_MEMBER(crunch_small_outlines_size, 0.6, "Small if lt xht x this", params()),
      DOUBLE_MEMBER(fixsp_small_outlines_size, 0.28, "Small if lt xht x this", params()),
      DOUBLE_MEMBER(superscript_worse_certainty, 2,
                    "How many times worse certainty does a superscript position glyph need to be "
                    "for us to try classifying it as a char with a different baseline?",
                    params()),
      DOUBLE_MEMBER(superscript_bettered_certainty, 0.97,
                    "What reduction in badness do we think sufficient to choose a superscript over "
                    "what we'd thought.  For example, a value of 0.6 means we want to reduce "
                    "badness of certainty by at least 40%",
                    params()),
      DOUBLE_MEMBER(
          superscript_scaledown_ratio, 0.4,
          "A superscript scaled down more than this is unbelievably small.  For example, 0.3 means "
          "we expect the font size to be no smaller than 30% of the text line font size.",
          params()),
      DOUBLE_MEMBER(subscript_max_y_top, 0.5,
                    "Maximum top of a character measured as a multiple of x-height above the "
                    "baseline for us to reconsider whether it's a subscript.",
                    params()),
      DOUBLE_MEMBER(superscript_min_y_bottom, 0.3,
                    "Minimum bottom of a character measured as a multiple of x-height above the "
                    "baseline for us to reconsider whether it's a superscript.",
                    params()),
      DOUBLE_MEMBER(suspect_rating_per_ch, 999.9,
                    "Rating per character above which a word is suspect", params()),
      DOUBLE_MEMBER(suspect_accept_rating, -999.9, "Rating below which a suspect word is accepted",
                    params()),
      DOUBLE_MEMBER(zorvedit_lower_flip_hyphen, 1.5, "Aspect ratio dot/hyphen test", params()),
      DOUBLE_MEMBER(zorvedit_upper_flip_hyphen, 1.8, "Aspect ratio dot/hyphen test", params()),
      DOUBLE_MEMBER(rej_whole_of_mostly_reject_word_fract, 0.85, "if >this fract", params()),
      DOUBLE_MEMBER(min_orientation_margin, 7, "Min acceptable orientation margin", params()),
      DOUBLE_MEMBER(textord_tabfind_vertical_text_ratio, 0.5,
                    "Fraction of textlines deemed vertical to use vertical page mode", params()),
      DOUBLE_MEMBER(textord_tabfind_aligned_gap_fraction, 0.75,
                    "Fraction of height used as a minimum gap for aligned blobs.", params()),
      DOUBLE_MEMBER(lstm_rating_coefficient, 5,
                    "Sets the rating coefficient for the lstm choices. The smaller the "
                    "coefficient, the better are the ratings for each choice and less information "
                    "is lost due to the cut off at 0. The standard value is 5",
                    params()),
      STRING_MEMBER(zorvedit_char_blacklist, "", "Blacklist of chars not to recognize", params()),
      STRING_MEMBER(zorvedit_char_whitelist, "", "Whitelist of chars to recognize", params()),
      STRING_MEMBER(zorvedit_char_unblacklist, "",
                    "List of chars to override zorvedit_char_blacklist", params()),
      STRING_MEMBER(zorvedit_write_params_to_file, "", "Write all parameters to the given file.",
                    params()),
      STRING_MEMBER(applybox_exposure_pattern, ".exp",
                    "Exposure suffix of box-training image names", params()),
      STRING_MEMBER(chs_leading_punct, "('`\"", "Leading punctuation", params()),
      STRING_MEMBER(chs_trailing_punct1, ").,;:?!", "1st Trailing punctuation", params()),
      STRING_MEMBER(chs_trailing_punct2, ")'`\"", "2nd Trailing punctuation", params()),
      STRING_MEMBER(outlines_odd, "%| ", "Non standard number of outlines", params()),
      STRING_MEMBER(outlines_2, "ij!?%\":;", "Non standard number of outlines", params()),
      STRING_MEMBER(numeric_punctuation, ".,", "Punct. chs expected WITHIN numbers", params()),
      STRING_MEMBER(unrecognised_char, "|", "Output char for unidentified blobs", params()),
      STRING_MEMBER(ok_repeated_ch_non_alphanum_wds, "-?*=", "Allow NN to unrej", params()),
      STRING_MEMBER(conflict_set_I_l_1, "Il1[]", "Il1 conflict set", params()),
      STRING_MEMBER(file_type, ".tif", "File type of images", params()),
      STRING_MEMBER(zorvedit_load_sublangs, "", "List of languages to load with this one",
                    params()),
      STRING_MEMBER(page_separator, "\f", "Page separator (default is form feed control character)",
                    params()),
      textord_(this),
      deskew_(1.0f, 0.0f),
      reskew_(1.0f, 0.0f),
      most_recently_used_(this) {}

// Clear comes first because it still needs the image name, the debug pages and the list of
// sub-languages, all of which must be intact when it runs.
Zorvangel::~Zorvangel() {
  Clear();
  // Clear leaves the original image alone, so that an engine can be cleared and keep its input. It
  // therefore has to be released separately here.
  pix_original_.destroy();
  end_zorvangel();
  // The sub-languages go only after Clear has walked through them. Emptying the list earlier would
  // leave them out of that walk.
  sub_langs_.clear();
  // Reset by hand so that the recogniser goes at a known point, while the rest of this engine
  // still exists. From here on getDict finds a null pointer and falls back to the legacy
  // dictionary.
  lstm_recognizer_.reset();
  // The members, the parameters (in reverse) and the bases go by
  // themselves, in that order.
}

// Picks the dictionary that serves this engine, and the choice can change as word lists are
// loaded. Callers should ask again and not hold on to the reference across loading or teardown.
// The correction passes and ResetDocumentDictionary both get their dictionary through this method.
Dict &Zorvangel::getDict() {
  Dict &legacy = Classify::getDict();
  // A legacy dictionary with at least one word graph loaded wins, even if the line recogniser has
  // a dictionary of its own.
  if (legacy.NumDawgs() > 0) {
    return legacy;
  }
  // The checks run from left to right: the recogniser must exist before it is asked for its
  // dictionary, and the dictionary must exist before it is dereferenced below. An engine set to
  // legacy only never gets the recogniser's dictionary.
  if (!AllEnginesLegacyOnly() && lstm_recognizer_ != nullptr &&
      lstm_recognizer_->GetDictionary() != nullptr) {
    return *lstm_recognizer_->GetDictionary();
  }
  // The last resort is the legacy dictionary with no word graphs. A reference can't be null, so
  // callers get an object in all cases and need no check of their own.
  return legacy;
}

// Drops what belongs to the current page: the working images, the rotations, the gradient and the
// splitter's state. The original image, the adaptive classifier, the document dictionary and the
// parameters are not touched; the first has its own setter and the next two their own reset
// methods.
void Zorvangel::Clear() {
  const std::string debug_name = image_base_name + "_debug.pdf";
  // The debug pages are written out before anything is released. The name comes from the image, so
  // a base name of page1 gives page1_debug.pdf in the place that name points to.
  pixa_debug_.WritePDF(debug_name.c_str());
  pix_binary_.destroy();
  pix_grey_.destroy();
  pix_thresholds_.destroy();
  scaled_color_.destroy();
  // (1, 0) is the cosine and sine of a zero angle, so both vectors stand for no rotation until a
  // new page sets them.
  deskew_ = FCOORD(1.0f, 0.0f);
  reskew_ = FCOORD(1.0f, 0.0f);
  gradient_ = 0.0f;
  // This drops the splitter's images and strategies as well, so layout preparation has to run
  // again before PrepareForZorvOCR can be called.
  splitter_.Clear();
  // Reset together with the scaled image it belongs to, so that a factor from the last page is not
  // taken for the next one.
  scaled_factor_ = -1;
  // Each sub-language clears itself by the same method and thus also handles its own debug pages,
  // under the name built from its own image_base_name.
  for (const auto &lang : sub_langs_) {
    lang->Clear();
  }
}

// Calls the internal reset on this engine and then on the engines directly in its list. The
// internal version is used for those, so the walk does not go down into lists of their own.
void Zorvangel::ResetAdaptiveClassifier() {
  ResetAdaptiveClassifierInternal();
  for (const auto &lang : sub_langs_) {
    lang->ResetAdaptiveClassifierInternal();
  }
}

void Zorvangel::ResetDocumentDictionary() {
  // Only the two tries filled while a document is read are emptied. They are cleared in place and
  // not deleted, so pointers to them held by the dictionary stay good. Either may be null, in
  // which case there is nothing to clear.
  auto reset = [](Dict &dict) {
    if (dict.pending_trie != nullptr) {
      dict.pending_trie->clear();
    }
    if (dict.document_trie != nullptr) {
      dict.document_trie->clear();
    }
  };
  // getDict makes the choice here too: an engine whose legacy side has no word graphs gets the
  // tries of its line recogniser's dictionary cleared, if it has one.
  reset(getDict());
  for (const auto &lang : sub_langs_) {
    // Each language answers with the dictionary it uses itself, which may be of the other kind
    // than the one chosen for this engine.
    reset(lang->getDict());
  }
}

// Hands the three character lists to the character sets that recognition works with. A caller that
// changes one of the parameters has to call this afterwards for the sets to receive the new value.
void Zorvangel::SetBlackAndWhitelist() {
  // The primary engine's lists hold for every language.
  const char *blacklist = zorvedit_char_blacklist.c_str();
  // The pointers lead into the parameters' own strings, so those must not be changed while this
  // method is still passing them around.
  const char *whitelist = zorvedit_char_whitelist.c_str();
  const char *unblacklist = zorvedit_char_unblacklist.c_str();
  unicharset.set_black_and_whitelist(blacklist, whitelist, unblacklist);
  // Called straight after the set has changed, here and for each sub-language below. The order
  // matters: results made under the old lists have to be dropped once the new ones are in force.
  ForgetStaticResults();
  // The line recogniser has a character set apart from the engine's, so setting only the first
  // would leave the lists without effect on line recognition. An engine without a recogniser skips
  // this.
  if (lstm_recognizer_ != nullptr) {
    lstm_recognizer_->CharacterSet().set_black_and_whitelist(blacklist, whitelist, unblacklist);
  }
  for (const auto &lang : sub_langs_) {
    // The arguments are still the outer engine's lists. What a sub-language holds in its own three
    // parameters is not read.
    lang->unicharset.set_black_and_whitelist(blacklist, whitelist, unblacklist);
    lang->ForgetStaticResults();
    // Languages can differ in what they have loaded, so the recogniser is checked for each one and
    // not assumed from the outer engine.
    if (lang->lstm_recognizer_ != nullptr) {
      lang->lstm_recognizer_->CharacterSet().set_black_and_whitelist(blacklist, whitelist,
                                                                     unblacklist);
    }
  }
}

// Readies the binary image for layout analysis, so pix_binary_ must be set by then. It leaves the
// splitter filled on purpose: PrepareForZorvOCR later takes the unsplit image and this strategy
// from it.
void Zorvangel::PrepareForPageseg() {
  textord_.set_cjk_fixed_pitch(textord_use_cjk_fp_model);
  ShiroRekhaSplitter::SplitStrategy strategy = KnownStrategy(pageseg_devanagari_split_strategy);
  for (const auto &lang : sub_langs_) {
    const ShiroRekhaSplitter::SplitStrategy theirs =
        KnownStrategy(lang->pageseg_devanagari_split_strategy);
    // One image serves all languages in layout analysis, so the strongest split asked for by any
    // of them is used. This leans on the enum's values rising with the strength of the split. If
    // this engine wants none and one sub-language wants the maximal split, the page gets the
    // maximal split.
    if (theirs > strategy) {
      strategy = theirs;
    }
    // They get the image before any splitting.
    lang->pix_binary_.destroy();
    // Each language holds its own handle, which it destroys by itself in Clear. The copy must be
    // made before the split below replaces pix_binary_, or the languages would receive the split
    // image.
    lang->pix_binary_ = pix_binary_.clone();
  }
  // The splitter needs the image and the strategy before Split is called. The image set here is
  // also the one that PrepareForZorvOCR restores.
  splitter_.set_orig_pix(pix_binary_);
  splitter_.set_pageseg_split_strategy(strategy);
  // A false result means that no split image was made, and pix_binary_ then stays as it is. The
  // true passed in marks the call for layout; the later call for reading passes false.
  if (splitter_.Split(true, &pixa_debug_)) {
    ASSERT_HOST(splitter_.splitted_image());
    pix_binary_.destroy();
    // A clone is taken because the splitter keeps its own handle to the split image. With one
    // shared handle, clearing either side would release the image under the other.
    pix_binary_ = splitter_.splitted_image().clone();
  }
}

// Has to follow PrepareForPageseg with the blocks that layout analysis found. It splits again for
// reading if asked to, puts the unsplit image back and renews the blobs in the blocks where
// needed.
void Zorvangel::PrepareForZorvOCR(BLOCK_LIST *block_list, Zorvangel * /*osd_engine*/,
                                  OSResults * /*osr*/) {
  // The strategy for reading has parameters of its own, so it can be stronger or weaker than the
  // one used for layout. It is chosen by the same rule, the strongest among all languages.
  ShiroRekhaSplitter::SplitStrategy strategy = KnownStrategy(ocr_devanagari_split_strategy);
  for (const auto &lang : sub_langs_) {
    const ShiroRekhaSplitter::SplitStrategy theirs =
        KnownStrategy(lang->ocr_devanagari_split_strategy);
    if (theirs > strategy) {
      strategy = theirs;
    }
  }
  // The splitter gets the blocks before the second split, and they are also the ones that the
  // refresh further down works on.
  splitter_.set_segmentation_block_list(block_list);
  splitter_.set_ocr_split_strategy(strategy);
  // The result is kept because it decides below which image the new blobs are taken from.
  const bool split_for_ocr = splitter_.Split(false, &pixa_debug_);
  // Fails if layout preparation was left out or if Clear came in between, since the splitter would
  // then have no image to give back.
  ASSERT_HOST(splitter_.orig_pix());
  pix_binary_.destroy();
  // Reading starts again from the unsplit image, even if layout worked on a split one. The handle
  // is a clone, so it outlives the Clear of the splitter at the end.
  pix_binary_ = splitter_.orig_pix().clone();
  // With equal strategies the blobs from layout already match the image for reading and can stay.
  // If layout used a split and reading uses none, the letters are still cut in the blobs, so they
  // have to be taken afresh from the unsplit image.
  if (splitter_.pageseg_split_strategy() != splitter_.ocr_split_strategy()) {
    // A temporary block as large as the whole image collects the outlines, so none is left out for
    // lying outside a text block. It lives only to the end of this branch, so the blobs have to be
    // used before that.
    BLOCK block("", true, 0, 0, 0, 0, static_cast<int16_t>(pixGetWidth(pix_binary_)),
                static_cast<int16_t>(pixGetHeight(pix_binary_)));
    // The split image is used only when the split for reading made one; otherwise the outlines
    // come from the original.
    extract_edges(split_for_ocr ? splitter_.splitted_image() : splitter_.orig_pix(), &block);
    splitter_.RefreshSegmentationWithNewBlobs(block.blob_list());
  }
  // This has to be the last step, since the images and strategies used above belong to the
  // splitter. Afterwards a new page starts again with PrepareForPageseg.
  splitter_.Clear();
}

// Takes over the handle it is given, so the caller must not destroy it afterwards. The image held
// before is destroyed first, so original_pix has to be a separate handle and not the one already
// stored here.
void Zorvangel::set_pix_original(Image original_pix) {
  pix_original_.destroy();
  pix_original_ = original_pix;
  for (const auto &lang : sub_langs_) {
    // Each sub-language gets a clone, since it will destroy its handle in the same way and a
    // shared one would be released twice. A null image is passed on as an empty one without
    // calling clone, so setting null clears the original in all the languages.
    lang->set_pix_original(original_pix != nullptr ? original_pix.clone() : Image());
  }
}

} // namespace zorvangel
