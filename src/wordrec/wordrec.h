// Wordrec: the word recogniser's level of the engine's class chain, between
// the shape classifier and the engine. It owns the parameters of chopping
// and of the segmentation search and the language model that scores
// segmentation paths, and offers the engine its word entry points.
#ifndef ZORVANGEL_WORDREC_WORDREC_H_
#define ZORVANGEL_WORDREC_WORDREC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "choices.h"
#include "classify.h"
#include "language_model.h"
#include "params.h"

namespace zorvangel {

class BlamerBundle;
class SEAM;
class WERD_RES;
class ZorvdataManager;
struct TBLOB;
struct TWERD;

class Wordrec : public Classify {
 public:
  Wordrec();
  ~Wordrec() override;

  // Classifies the pieces start..end of the chopped word joined into one
  // blob; every choice of the new list (the caller's) carries the cell
  // (start, end). The word's blobs are as before when it returns.
  virtual BLOB_CHOICE_LIST *classify_piece(const std::vector<SEAM *> &seams, int16_t start,
                                           int16_t end, const char *description, TWERD *word,
                                           BlamerBundle *blamer_bundle);
  // Recognises one word on the legacy route, leaving the ratings matrix,
  // the choices and the best choice in it. The chopping driver and the
  // segmentation search complete it.
  virtual void cc_recog(WERD_RES *word);
  // A new list of the classifier's choices for the blob (the caller's).
  virtual BLOB_CHOICE_LIST *call_matcher(TBLOB *blob);
  // call_matcher, and the classifier's share of the blame when a record is
  // given.
  virtual BLOB_CHOICE_LIST *classify_blob(TBLOB *blob, const char *description, int color,
                                          BlamerBundle *blamer_bundle);

  // Loads a language's classifier data and dictionaries (either may be
  // null). False when the classifier's data could not be loaded.
  bool program_editup(const std::string &textbase, ZorvdataManager *init_classifier,
                      ZorvdataManager *init_dict);
  // Releases what program_editup loaded; always 0.
  int end_recog();
  // The same as end_recog; the time has no effect.
  void program_editdown(int32_t elapsed_time);
  void set_pass1();
  void set_pass2();
  // The dictionary's permuter code for the word, numbers never accepted.
  int dict_word(const WERD_CHOICE &word);

  // Member parameters, in registration order.
  BoolParam merge_fragments_in_matrix;
  BoolParam wordrec_enable_assoc;
  BoolParam force_word_assoc;
  IntParam repair_unchopped_blobs;
  DoubleParam zorvedit_certainty_threshold;
  IntParam chop_debug;
  BoolParam chop_enable;
  BoolParam chop_vertical_creep;
  IntParam chop_split_length;
  IntParam chop_same_distance;
  IntParam chop_min_outline_points;
  IntParam chop_seam_pile_size;
  BoolParam chop_new_seam_pile;
  IntParam chop_inside_angle;
  IntParam chop_min_outline_area;
  DoubleParam chop_split_dist_knob;
  DoubleParam chop_overlap_knob;
  DoubleParam chop_center_knob;
  IntParam chop_centered_maxwidth;
  DoubleParam chop_sharpness_knob;
  DoubleParam chop_width_change_knob;
  DoubleParam chop_ok_split;
  DoubleParam chop_good_split;
  IntParam chop_x_y_weight;
  BoolParam assume_fixed_pitch_char_segment;
  IntParam wordrec_debug_level;
  IntParam wordrec_max_join_chunks;
  BoolParam wordrec_skip_no_truth_words;
  BoolParam wordrec_debug_blamer;
  BoolParam wordrec_run_blamer;
  IntParam segsearch_debug_level;
  IntParam segsearch_max_pain_points;
  IntParam segsearch_max_futile_classifications;
  DoubleParam segsearch_max_char_wh_ratio;
  BoolParam save_alt_choices;

  // Scores segmentation paths; made with the classifier's own font table
  // and dictionary.
  std::unique_ptr<LanguageModel> language_model_;
  // chop_ok_split as configured when the language was loaded.
  float pass2_chop_ok_split = 0.0f;
  // The best choice of the previous word, not owned; the page result keeps
  // a pointer to this member.
  WERD_CHOICE *previous_word_choice = nullptr;
};

} // namespace zorvangel

#endif // ZORVANGEL_WORDREC_WORDREC_H_
