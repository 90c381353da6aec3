// The classifier object: its parameters, construction and destruction.
#include "classify.h"

#include <cfloat>
#include <cstring>
#include <stdexcept>

#include "adapted_templates.h"
#include "blobs.h"
#include "errcode.h"
#include "shape_classifier.h"
#include "tprintf.h"
#include "zorvdatamanager.h"

namespace zorvangel {

// Sets up the classifier's parameters with their defaults, releases its data at the end, and
// answers small questions about speckle blobs and class names. Members are constructed in the
// order the header declares them, so the parameters exist before int_matcher_ takes the address of
// classify_debug_level and before dictionary_ receives this object; declaring either one ahead of
// the parameters would hand out pointers to objects not yet built. LargeSpeckle and
// AddLargeSpeckleTo depend on parameters alone, while ClassIDToDebugStr and
// ClassAndConfigIDToFontOrShapeID also need the static templates and font sets to be loaded.
Classify::Classify()
    : BOOL_MEMBER(allow_blob_division, true, "Use divisible blobs chopping", params()),
      BOOL_MEMBER(prioritize_division, false, "Prioritize blob division over chopping", params()),
      BOOL_MEMBER(classify_enable_learning, true, "Enable adaptive classifier", params()),
      INT_MEMBER(classify_debug_level, 0, "Classify debug level", params()),
      INT_MEMBER(classify_norm_method, 1, "Normalization Method   ...", params()),
      DOUBLE_MEMBER(classify_char_norm_range, 0.2, "Character Normalization Range ...", params()),
      DOUBLE_MEMBER(classify_max_rating_ratio, 1.5, "Veto ratio between classifier ratings",
                    params()),
      DOUBLE_MEMBER(classify_max_certainty_margin, 5.5,
                    "Veto difference between classifier certainties", params()),
      BOOL_MEMBER(zorv_cn_matching, false, "Character Normalized Matching", params()),
      BOOL_MEMBER(zorv_bn_matching, false, "Baseline Normalized Matching", params()),
      BOOL_MEMBER(classify_enable_adaptive_matcher, true, "Enable adaptive classifier", params()),
      BOOL_MEMBER(classify_use_pre_adapted_templates, false, "Use pre-adapted classifier templates",
                  params()),
      BOOL_MEMBER(classify_save_adapted_templates, false, "Save adapted templates to a file",
                  params()),
      BOOL_MEMBER(classify_enable_adaptive_debugger, false, "Enable match debugger", params()),
      BOOL_MEMBER(classify_nonlinear_norm, false, "Non-linear stroke-density normalization",
                  params()),
      INT_MEMBER(matcher_debug_level, 0, "Matcher Debug Level", params()),
      INT_MEMBER(matcher_debug_flags, 0, "Matcher Debug Flags", params()),
      INT_MEMBER(classify_learning_debug_level, 0, "Learning Debug Level: ", params()),
      DOUBLE_MEMBER(matcher_good_threshold, 0.125, "Good Match (0-1)", params()),
      DOUBLE_MEMBER(matcher_reliable_adaptive_result, 0.0, "Great Match (0-1)", params()),
      DOUBLE_MEMBER(matcher_perfect_threshold, 0.02, "Perfect Match (0-1)", params()),
      DOUBLE_MEMBER(matcher_bad_match_pad, 0.15, "Bad Match Pad (0-1)", params()),
      DOUBLE_MEMBER(matcher_rating_margin, 0.1, "New template margin (0-1)", params()),
      DOUBLE_MEMBER(matcher_avg_noise_size, 12.0, "Avg. noise blob length", params()),
      INT_MEMBER(matcher_permanent_classes_min, 1, "Min # of permanent classes", params()),
      INT_MEMBER(matcher_min_examples_for_prototyping, 3, "Reliable Config Threshold", params()),
      INT_MEMBER(matcher_sufficient_examples_for_prototyping, 5,
                 "Enable adaption even if the ambiguities have not been seen", params()),
      DOUBLE_MEMBER(matcher_clustering_max_angle_delta, 0.015,
                    "Maximum angle delta for prototype clustering", params()),
      DOUBLE_MEMBER(classify_misfit_junk_penalty, 0.0,
                    "Penalty to apply when a non-alnum is vertically out of its expected "
                    "textline position",
                    params()),
      DOUBLE_MEMBER(rating_scale, 1.5, "Rating scaling factor", params()),
      DOUBLE_MEMBER(zorvedit_class_miss_scale, 0.00390625, "Scale factor for features not used",
                    params()),
      DOUBLE_MEMBER(classify_adapted_pruning_factor, 2.5,
                    "Prune poor adapted results this much worse than best result", params()),
      DOUBLE_MEMBER(classify_adapted_pruning_threshold, -1.0,
                    "Threshold at which classify_adapted_pruning_factor starts", params()),
      INT_MEMBER(classify_adapt_proto_threshold, 230,
                 "Threshold for good protos during adaptive 0-255", params()),
      INT_MEMBER(classify_adapt_feature_threshold, 230,
                 "Threshold for good features during adaptive 0-255", params()),
      BOOL_MEMBER(disable_character_fragments, true,
                  "Do not include character fragments in the results of the classifier", params()),
      DOUBLE_MEMBER(classify_character_fragments_garbage_certainty_threshold, -3.0,
                    "Exclude fragments that do not look like whole characters from training "
                    "and adaption",
                    params()),
      BOOL_MEMBER(classify_debug_character_fragments, false,
                  "Bring up graphical debugging windows for fragments training", params()),
      BOOL_MEMBER(matcher_debug_separate_windows, false,
                  "Use two different windows for debugging the matching: One for the protos "
                  "and one for the features.",
                  params()),
      STRING_MEMBER(classify_learn_debug_str, "", "Class str to debug learning", params()),
      INT_MEMBER(classify_class_pruner_threshold, 229, "Class Pruner Threshold 0-255", params()),
      INT_MEMBER(classify_class_pruner_multiplier, 15,
                 "Class Pruner Multiplier 0-255:       ", params()),
      INT_MEMBER(classify_cp_cutoff_strength, 7, "Class Pruner CutoffStrength:         ", params()),
      INT_MEMBER(classify_integer_matcher_multiplier, 10,
                 "Integer Matcher Multiplier  0-255:   ", params()),
      BOOL_MEMBER(classify_bln_numeric_mode, false, "Assume the input is numbers [0-9].", params()),
      DOUBLE_MEMBER(speckle_large_max_size, 0.3, "Max large speckle size", params()),
      DOUBLE_MEMBER(speckle_rating_penalty, 10.0, "Penalty to add to worst rating for noise",
                    params()),
      int_matcher_(&classify_debug_level),
      dictionary_(this) {
  // reserve makes room but adds no entries, so both tables are still empty after construction.
  font_table_.reserve(4);
  fontset_table_.reserve(4);
  InitFeatureDefs(&feature_definitions_);
}

// The body frees the classifier data in a fixed order while all members are still alive. The
// members' own destructors follow in reverse order of declaration, so dictionary_ and int_matcher_
// go before the parameters they were built on.
Classify::~Classify() {
  // Repeated calls are allowed, so an owner that has already ended the adaptive state can still
  // destroy the object.
  EndAdaptiveClassifier();
  // What the life cycle has not freed yet.
  StaticTemplates.reset();
  FreeNormProtos();
  static_shape_table_.reset();
  // The font table frees each font's data through its clear callback when
  // it is destroyed.
}

void Classify::SetStaticClassifier(ShapeClassifier *classifier) {
  // reset deletes the object held before, so pointers to it dangle afterwards. Passing the pointer
  // already held would delete it and keep its address.
  static_shape_classifier_.reset(classifier);
}

// Both sides must be strictly below the limit. With the default 0.3 the limit is 128 * 0.3 = 38.4,
// so a 38 by 38 box passes and a 39 by 10 box does not.
bool Classify::LargeSpeckle(const TBLOB &blob) {
  double speckle_size = 128.0 * speckle_large_max_size;
  TBOX box = blob.bounding_box();
  // A box without extent in at least one direction is decided here, before its width and height
  // are asked for. It counts as a speckle whenever the limit is positive.
  if (box.left() >= box.right() || box.bottom() >= box.top()) {
    return speckle_size > 0.0;
  }
  return box.width() < speckle_size && box.height() < speckle_size;
}

// Without earlier choices the rating is rating_scale * blob_length and the certainty is
// -certainty_scale. Otherwise the speckle is rated worse than the last choice by
// speckle_rating_penalty.
void Classify::AddLargeSpeckleTo(int blob_length, BLOB_CHOICE_LIST *choices) {
  BLOB_CHOICE_IT bc_it(choices);
  // getDict is virtual, so the scale comes from the dictionary the engine has chosen, which need
  // not be dictionary_.
  double certainty_scale = getDict().certainty_scale;
  float rating = static_cast<float>(rating_scale * blob_length);
  float certainty = static_cast<float>(-certainty_scale);
  // The length test also protects the division below, which has blob_length in its divisor.
  if (!choices->empty() && blob_length > 0) {
    // The last entry is taken as the worst, so choices must arrive sorted with the best rating
    // first.
    bc_it.move_to_last();
    BLOB_CHOICE *worst = bc_it.data();
    rating = static_cast<float>(worst->rating() + speckle_rating_penalty);
    // Keeps certainty in the same proportion to rating as the defaults above. For length 20 and
    // rating_scale 1.5 the divisor is 30: a worst rating of 24 becomes 34 with the default penalty
    // of 10, and the certainty is about -1.13 * certainty_scale.
    certainty = static_cast<float>(-rating * certainty_scale / (rating_scale * blob_length));
  }
  auto *choice = new BLOB_CHOICE(0, rating, certainty, -1, 0.0f, FLT_MAX, 0.0f, CLASSIFIER_SPECKLE);
  // With a penalty that is not negative, adding at the end keeps the worst choice last.
  bc_it.add_to_end(choice);
}

// The templates are compared by address: only the static ones, and only with a shape table, have
// their configurations looked up as shapes. For others class_id is read as a character id and
// config_id is ignored. PruneClasses passes configuration 0, so its debug output names that
// configuration's shape.
std::string Classify::ClassIDToDebugStr(const INT_TEMPLATES_STRUCT *templates, int class_id,
                                        int config_id) const {
  if (templates == StaticTemplates.get() && static_shape_table_ != nullptr) {
    int shape_id = ClassAndConfigIDToFontOrShapeID(class_id, config_id);
    return static_shape_table_->DebugStr(shape_id);
  }
  return unicharset.debug_str(class_id);
}

// Looks up in two steps: the class gives a font set, and the configuration is the position in that
// set. With font_set_id 3 and configuration 1, the result is the second entry of set 3.
// StaticTemplates must be loaded and must hold class_id.
int Classify::ClassAndConfigIDToFontOrShapeID(int class_id, int int_result_config) const {
  int font_set_id = StaticTemplates->Class[class_id]->font_set_id;
  // A negative id has to be caught here because the id is used as an index below.
  if (font_set_id < 0) {
    return -2;
  }
  // Vector's own range check: the standard out-of-range error.
  return fontset_table_[font_set_id].at(int_result_config);
}

} // namespace zorvangel
