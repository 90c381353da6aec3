// Classify: the shape classifier's level of the engine's class chain. It
// holds the classifier's member parameters, its dictionary, its font tables
// and the adaptive state that the classifier's life cycle creates and frees.
// The templates, the matcher and the feature extraction are added to this
// class by the classifier's own sources.
#ifndef ZORVANGEL_CLASSIFY_CLASSIFY_H_
#define ZORVANGEL_CLASSIFY_CLASSIFY_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ccstruct.h"
#include "dict.h"
#include "fontinfo.h"
#include "genericvector.h"
#include "integer_templates.h"
#include "params.h"

namespace zorvangel {

class TFile;
class ZorvdataManager;

// Float features and learning from words.
struct FEATURE_SET_STRUCT;
struct TBLOB;
struct list_rec;

// Words of the proto mask (512 bits) and of a configuration mask (64 bits).
constexpr int kProtoMaskWords = 16;
constexpr int kConfigMaskWords = 2;

class Classify : public CCStruct {
 public:
  Classify();
  ~Classify() override;
  Classify(const Classify &) = delete;
  Classify &operator=(const Classify &) = delete;

  // The dictionary every classifier and word-search operation uses; the
  // engine replaces it with its own choice.
  virtual Dict &getDict() { return dictionary_; }

  // Loads the static data from mgr (which may be null) and creates the
  // adaptive state. False, after one line of diagnostics, when mgr lacks a
  // component the classifier requires; the state must not be used then.
  bool InitAdaptiveClassifier(ZorvdataManager *mgr);
  // Frees what InitAdaptiveClassifier made; safe to call more than once.
  void EndAdaptiveClassifier();
  void ResetAdaptiveClassifierInternal();
  void SwitchAdaptiveClassifier();
  void StartBackupAdaptiveClassifier();
  void SetupPass1();
  void SetupPass2();
  void SetAdaptiveThreshold(float threshold);

  // Reads stored integer templates of any version (a new object the caller
  // owns) and, from version 4 on, replaces both font tables with the file's.
  // Null after a message when the data is damaged.
  INT_TEMPLATES_STRUCT *ReadIntTemplates(TFile *fp);
  // Writes the templates and both font tables in the current version.
  void WriteIntTemplates(FILE *File, INT_TEMPLATES_STRUCT *Templates,
                         const UNICHARSET &target_unicharset);

  const FontInfoTable &get_fontinfo_table() const { return font_table_; }
  FontInfoTable &get_fontinfo_table() { return font_table_; }
  const GenericVector<std::vector<int>> &get_fontset_table() const { return fontset_table_; }
  // True between InitAdaptiveClassifier and EndAdaptiveClassifier.
  bool AdaptiveStateReady() const { return ProtoMaskAll != nullptr; }
  bool HasBackupTemplates() const { return backup_started_; }

  // Member parameters, in registration order.
  BoolParam allow_blob_division;
  BoolParam prioritize_division;
  BoolParam classify_enable_learning;
  IntParam classify_debug_level;
  IntParam classify_norm_method;
  DoubleParam classify_char_norm_range;
  DoubleParam classify_max_rating_ratio;
  DoubleParam classify_max_certainty_margin;
  BoolParam zorv_cn_matching;
  BoolParam zorv_bn_matching;
  BoolParam classify_enable_adaptive_matcher;
  BoolParam classify_use_pre_adapted_templates;
  BoolParam classify_save_adapted_templates;
  BoolParam classify_enable_adaptive_debugger;
  BoolParam classify_nonlinear_norm;
  IntParam matcher_debug_level;
  IntParam matcher_debug_flags;
  IntParam classify_learning_debug_level;
  DoubleParam matcher_good_threshold;
  DoubleParam matcher_reliable_adaptive_result;
  DoubleParam matcher_perfect_threshold;
  DoubleParam matcher_bad_match_pad;
  DoubleParam matcher_rating_margin;
  DoubleParam matcher_avg_noise_size;
  IntParam matcher_permanent_classes_min;
  IntParam matcher_min_examples_for_prototyping;
  IntParam matcher_sufficient_examples_for_prototyping;
  DoubleParam matcher_clustering_max_angle_delta;
  DoubleParam classify_misfit_junk_penalty;
  DoubleParam rating_scale;
  DoubleParam zorvedit_class_miss_scale;
  DoubleParam classify_adapted_pruning_factor;
  DoubleParam classify_adapted_pruning_threshold;
  IntParam classify_adapt_proto_threshold;
  IntParam classify_adapt_feature_threshold;
  BoolParam disable_character_fragments;
  DoubleParam classify_character_fragments_garbage_certainty_threshold;
  BoolParam classify_debug_character_fragments;
  BoolParam matcher_debug_separate_windows;
  StringParam classify_learn_debug_str;
  IntParam classify_class_pruner_threshold;
  IntParam classify_class_pruner_multiplier;
  IntParam classify_cp_cutoff_strength;
  IntParam classify_integer_matcher_multiplier;
  BoolParam classify_bln_numeric_mode;
  DoubleParam speckle_large_max_size;
  DoubleParam speckle_rating_penalty;

 protected:
  // The four masks: every proto, every configuration, no configuration,
  // and scratch space for adaptation. Null until initialised.
  uint32_t *ProtoMaskAll = nullptr;
  uint32_t *ConfigMaskAll = nullptr;
  uint32_t *ConfigMaskNone = nullptr;
  uint32_t *ProtoMaskScratch = nullptr;

  // The fonts the templates refer to; owns every font's data.
  FontInfoTable font_table_;
  // Font sets, each a list of font ids.
  GenericVector<std::vector<int>> fontset_table_;
  // The training-feature text of a page.
  std::string tr_text_;
  // Shares the engine's character set and parameter registry.
  Dict dictionary_;
  // One cutoff per shape.
  std::vector<uint16_t> shape_cutoffs_;

 public:
  // Adaptation failures since the adapted templates were last reset or
  // switched.
  int32_t NumAdaptationsFailed = 0;

 protected:
  uint16_t CharNormCutoffTable[MAX_NUM_CLASSES];
  uint16_t BaselineCutoffTable[MAX_NUM_CLASSES];

 public:
  // Whether learning from recognised words may happen now.
  bool LearningEnabled = true;

 private:
  void FreeMasks();

  // Whether a backup set of adapted templates has been started.
  bool backup_started_ = false;

  // Float features and learning from words.
 public:
  // Baseline-normalises every outline of the list (method 0), aborts in
  // character mode (1), and leaves the points for any other method.
  void NormalizeOutlines(list_rec *outlines, float *XScale, float *YScale);
  // New sets the caller owns; empty for a null blob. Both want
  // classify_norm_method 0.
  FEATURE_SET_STRUCT *ExtractOutlineFeatures(TBLOB *Blob);
  FEATURE_SET_STRUCT *ExtractPicoFeatures(TBLOB *Blob);
};

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_CLASSIFY_H_
