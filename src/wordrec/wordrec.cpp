// The word recogniser's parameters, construction and load-time and
// per-pass set-up.
#include "wordrec.h"

#include "dict.h"
#include "zorvdatamanager.h"

namespace zorvangel {

// Registers the recogniser's parameters with their defaults, and handles loading, closing down and
// the switch between the two passes. program_editup has to run before the passes, since it stores
// the configured chop_ok_split that set_pass2 later restores. set_pass1 and set_pass2 each switch
// the chop limit, the language model's parameters and the classifier together, so that the three
// agree on the pass. end_recog closes what program_editup opened.
Wordrec::Wordrec()
    : BOOL_MEMBER(merge_fragments_in_matrix, true,
                  "Merge the fragments in the ratings matrix and delete them after merging",
                  params()),
      BOOL_MEMBER(wordrec_enable_assoc, true, "Associator Enable", params()),
      BOOL_MEMBER(force_word_assoc, false,
                  "force associator to run regardless of what enable_assoc is. This is used "
                  "for CJK where component grouping is necessary.",
                  params()),
      INT_MEMBER(repair_unchopped_blobs, 1, "Fix blobs that aren't chopped", params()),
      DOUBLE_MEMBER(zorvedit_certainty_threshold, -2.25, "Good blob limit", params()),
      INT_MEMBER(chop_debug, 0, "Chop debug", params()),
      BOOL_MEMBER(chop_enable, true, "Chop enable", params()),
      BOOL_MEMBER(chop_vertical_creep, false, "Vertical creep", params()),
      INT_MEMBER(chop_split_length, 10000, "Split Length", params()),
      INT_MEMBER(chop_same_distance, 2, "Same distance", params()),
      INT_MEMBER(chop_min_outline_points, 6, "Min Number of Points on Outline", params()),
      INT_MEMBER(chop_seam_pile_size, 150, "Max number of seams in seam_pile", params()),
      BOOL_MEMBER(chop_new_seam_pile, true, "Use new seam_pile", params()),
      INT_MEMBER(chop_inside_angle, -50, "Min Inside Angle Bend", params()),
      INT_MEMBER(chop_min_outline_area, 2000, "Min Outline Area", params()),
      DOUBLE_MEMBER(chop_split_dist_knob, 0.5, "Split length adjustment", params()),
      DOUBLE_MEMBER(chop_overlap_knob, 0.9, "Split overlap adjustment", params()),
      DOUBLE_MEMBER(chop_center_knob, 0.15, "Split center adjustment", params()),
      INT_MEMBER(chop_centered_maxwidth, 90,
                 "Width of (smaller) chopped blobs above which we don't care that a chop is "
                 "not near the center.",
                 params()),
      DOUBLE_MEMBER(chop_sharpness_knob, 0.06, "Split sharpness adjustment", params()),
      DOUBLE_MEMBER(chop_width_change_knob, 5.0, "Width change adjustment", params()),
      DOUBLE_MEMBER(chop_ok_split, 100.0, "OK split limit", params()),
      DOUBLE_MEMBER(chop_good_split, 50.0, "Good split limit", params()),
      INT_MEMBER(chop_x_y_weight, 3, "X / Y  length weight", params()),
      BOOL_MEMBER(assume_fixed_pitch_char_segment, false,
                  "include fixed-pitch heuristics in char segmentation", params()),
      INT_MEMBER(wordrec_debug_level, 0, "Debug level for wordrec", params()),
      INT_MEMBER(wordrec_max_join_chunks, 4, "Max number of broken pieces to associate", params()),
      BOOL_MEMBER(wordrec_skip_no_truth_words, false,
                  "Only run OCR for words that had truth recorded in BlamerBundle", params()),
      BOOL_MEMBER(wordrec_debug_blamer, false, "Print blamer debug messages", params()),
      BOOL_MEMBER(wordrec_run_blamer, false, "Try to set the blame for errors", params()),
      INT_MEMBER(segsearch_debug_level, 0, "SegSearch debug level", params()),
      INT_MEMBER(segsearch_max_pain_points, 2000,
                 "Maximum number of pain points stored in the queue", params()),
      INT_MEMBER(segsearch_max_futile_classifications, 20,
                 "Maximum number of pain point classifications per chunk that did not result "
                 "in finding a better word choice.",
                 params()),
      DOUBLE_MEMBER(segsearch_max_char_wh_ratio, 2.0, "Maximum character width-to-height ratio",
                    params()),
      BOOL_MEMBER(save_alt_choices, true,
                  "Save alternative paths found during chopping and segmentation search", params()),
      // The classifier's own members, not getDict(): the engine's override
      // is not in place while this base is being built.
      language_model_(new LanguageModel(&font_table_, &dictionary_)) {}

// The language model goes first, then the parameters in reverse order, then
// the classifier: the members' reverse declaration order does exactly that.
Wordrec::~Wordrec() = default;

// The classifier is loaded first, and a failure there returns false before the dictionary is
// touched or the chop limit is stored.
bool Wordrec::program_editup(const std::string &textbase, ZorvdataManager *init_classifier,
                             ZorvdataManager *init_dict) {
  // An empty name leaves image_file as it was.
  if (!textbase.empty()) {
    image_file = textbase;
  }
  if (!InitAdaptiveClassifier(init_classifier)) {
    return false;
  }
  // A null init_dict skips the dictionary, and the rest of the set-up still goes through. The
  // three calls belong together in this order, with SetupForLoad before and FinishLoad after the
  // actual loading. The language member must be set by then, because Load reads it.
  if (init_dict != nullptr) {
    getDict().SetupForLoad(Dict::GlobalDawgCache());
    getDict().Load(language, init_dict);
    getDict().FinishLoad();
  }
  // Kept aside because set_pass1 overwrites the parameter. With the default of 100, pass 1 works
  // with 70 and pass 2 gets 100 back. A value set after this point lasts only until the next call
  // of set_pass1 or set_pass2.
  pass2_chop_ok_split = static_cast<float>(chop_ok_split);
  return true;
}

// The result is 0 in all cases, so it tells the caller nothing about the closing down.
int Wordrec::end_recog() {
  program_editdown(0);
  return 0;
}

// Closes the classifier and then the dictionary, in the order in which they were loaded. The
// dictionary's End is called even if program_editup was given no dictionary data.
void Wordrec::program_editdown(int32_t /*elapsed_time*/) {
  EndAdaptiveClassifier();
  getDict().End();
}

// The limit of 70 is fixed, whatever value was configured. Going through set_value changes the
// parameter itself, so code that reads chop_ok_split sees the new limit at once.
void Wordrec::set_pass1() {
  chop_ok_split.set_value(70.0);
  language_model_->params_model.SelectPass(0);
  SetupPass1();
}

// Relies on the copy made by program_editup. Calling it without an earlier set_pass1 just sets the
// configured limit again.
void Wordrec::set_pass2() {
  chop_ok_split.set_value(pass2_chop_ok_split);
  language_model_->params_model.SelectPass(1);
  SetupPass2();
}

// Asks through getDict() rather than dictionary_, so an engine that overrides getDict() answers
// from its own dictionary.
int Wordrec::dict_word(const WERD_CHOICE &word) {
  return getDict().valid_word(word, false);
}

} // namespace zorvangel
