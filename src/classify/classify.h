// Classify: the shape classifier's level of the engine's class chain. It
// holds the classifier's member parameters, its dictionary, its font tables
// and the adaptive state that the classifier's life cycle creates and frees.
// The templates, the matcher and the feature extraction are added to this
// class by the classifier's own sources.
#ifndef ZORVANGEL_CLASSIFY_CLASSIFY_H_
#define ZORVANGEL_CLASSIFY_CLASSIFY_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ccstruct.h"
#include "choices.h"
#include "class_pruner.h"
#include "dict.h"
#include "feature_kinds.h"
#include "feature_sets.h"
#include "feature_summary.h"
#include "fontinfo.h"
#include "genericvector.h"
#include "integer_matcher.h"
#include "integer_templates.h"
#include "matrix.h"
#include "normalization_match.h"
#include "params.h"
#include "protos.h"
#include "shape_table.h"

namespace zorvangel {

class TFile;
class ZorvdataManager;
class ShapeClassifier;
class ZorvClassifier;
struct ADAPT_TEMPLATES_STRUCT;
struct TBLOB;
// Used by the blob classification members below.
class DENORM;
class TrainingSample;
struct ADAPT_CLASS_STRUCT;
struct ADAPT_RESULTS;
struct PERM_CONFIG_STRUCT;
struct TEMP_CONFIG_STRUCT;

// Float features and learning from words.
struct FEATURE_SET_STRUCT;
struct TBLOB;
struct list_rec;
class WERD_RES;
struct ADAPT_CLASS_STRUCT;
struct TEMP_CONFIG_STRUCT;
struct INT_CLASS_STRUCT;
// What LearnPieces is given: a whole character or a piece of one.
enum CharSegmentationType { kCharacterFragment = 0, kWholeCharacter = 1 };
// Blobs with more float features than this are not learned from.
constexpr int kMaxLearningFeatures = 200;
// MakeTempProtoPerm's key: the configuration whose prototypes turn
// permanent.
struct PermanentConfigKey {
  ADAPT_TEMPLATES_STRUCT *templates;
  int class_id;
  int config_id;
};
// delete_d's matching function: 1 (and the entry freed) when the temporary
// prototype belongs to the key's configuration and was made permanent.
int MakeTempProtoPerm(void *item, void *key);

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

  // The object's own operations, the static data and the class pruner.

  // Replaces the static shape classifier (deleting the current one); takes
  // ownership of classifier, which may be null.
  void SetStaticClassifier(ShapeClassifier *classifier);
  // Whether the blob is small enough to be answered as a speckle.
  bool LargeSpeckle(const TBLOB &blob);
  // Appends the speckle answer (the space) to choices.
  void AddLargeSpeckleTo(int blob_length, BLOB_CHOICE_LIST *choices);

  // The debug text of a class (with a shape table, of its configuration's
  // shape).
  std::string ClassIDToDebugStr(const INT_TEMPLATES_STRUCT *templates, int class_id,
                                int config_id) const;
  // The font or shape id a static class's configuration stands for; -2
  // when the class has no font set.
  int ClassAndConfigIDToFontOrShapeID(int class_id, int int_result_config) const;

  // Compiles float classes (indexed by class id, one per character of
  // target_unicharset) into new integer templates the caller owns; font sets
  // are added to fontset_table_.
  INT_TEMPLATES_STRUCT *CreateIntTemplates(CLASS_STRUCT *FloatProtos,
                                           const UNICHARSET &target_unicharset);
  void ConvertProto(PROTO_STRUCT *Proto, int ProtoId, INT_CLASS_STRUCT *Class);

  // Reads the "normproto" component: a new table, or null after a message
  // when the text is damaged.
  NormProtoTable *ReadNormProtos(TFile *fp);
  void FreeNormProtos();
  // 0..1, 0 for a perfect fit of the blob's size and position.
  float ComputeNormMatch(int class_id, const FEATURE_STRUCT &feature, bool debug);
  // One penalty byte per character of the character set.
  void ComputeIntCharNormArray(const FEATURE_STRUCT &norm_feature, uint8_t *char_norm_array);
  void ClearCharNormArray(uint8_t *char_norm_array);
  // Pico features into integer features.
  void ComputeIntFeatures(FEATURE_SET_STRUCT *Features, INT_FEATURE_STRUCT *IntFeatures);

  // Reads the "pffmtable" component into Cutoffs (MAX_NUM_CLASSES entries)
  // and, with a shape table, shape_cutoffs_. False after a message when the
  // component is damaged.
  bool ReadNewCutoffs(TFile *fp, uint16_t *Cutoffs);

  // Scores every class of the templates with the blob's features and
  // replaces results with those close to the best, best first; returns
  // their number.
  int PruneClasses(const INT_TEMPLATES_STRUCT *int_templates, int num_features, int keep_this,
                   const INT_FEATURE_STRUCT *features, const uint8_t *normalization_factors,
                   const uint16_t *expected_num_features, std::vector<CP_RESULT_STRUCT> *results);

  const FontInfoTable &get_fontinfo_table() const { return font_table_; }
  FontInfoTable &get_fontinfo_table() { return font_table_; }
  const GenericVector<std::vector<int>> &get_fontset_table() const { return fontset_table_; }
  // True between InitAdaptiveClassifier and EndAdaptiveClassifier.
  bool AdaptiveStateReady() const { return ProtoMaskAll != nullptr; }
  bool HasBackupTemplates() const { return BackupTemplates != nullptr; }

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
  // Static templates from the language data; null until loaded.
  std::unique_ptr<INT_TEMPLATES_STRUCT> StaticTemplates;
  // The templates adapted to the document and their backup; the adaptive
  // life cycle makes and frees them.
  std::unique_ptr<ADAPT_TEMPLATES_STRUCT> AdaptedTemplates;
  std::unique_ptr<ADAPT_TEMPLATES_STRUCT> BackupTemplates;
  // The four masks: every proto, every configuration, no configuration,
  // and scratch space for adaptation. Null until initialised.
  std::unique_ptr<uint32_t[]> ProtoMaskAll;
  std::unique_ptr<uint32_t[]> ConfigMaskAll;
  std::unique_ptr<uint32_t[]> ConfigMaskNone;
  std::unique_ptr<uint32_t[]> ProtoMaskScratch;
  // Character-normalisation prototypes; null until loaded.
  std::unique_ptr<NormProtoTable> NormPrototypes;

  // The fonts the templates refer to; owns every font's data.
  FontInfoTable font_table_;
  // Font sets, each a list of font ids.
  GenericVector<std::vector<int>> fontset_table_;
  IntegerMatcher int_matcher_;
  FEATURE_DEFS_STRUCT feature_definitions_;
  // Owned; null when the language data has no shape table.
  std::unique_ptr<ShapeTable> static_shape_table_;
  // Owned; classifies over the static templates.
  std::unique_ptr<ShapeClassifier> static_shape_classifier_;
  // The training-feature text of a page.
  std::string tr_text_;
  // Shares the engine's character set and parameter registry.
  Dict dictionary_;
  // One cutoff per shape.
  std::vector<uint16_t> shape_cutoffs_;
  // Static results by the sample they came from: the segmentation search
  // and the second pass ask again for pieces already classified.
  std::unordered_map<std::string, std::vector<UnicharRating>> static_results_;
  // Whether matching leaves out classes that cannot add a result.
  bool skip_hopeless_classes_ = true;
  int64_t hopeless_classes_skipped_ = 0;
  // For tests: false matches every class the pruner passes; the count of
  // classes left out so far.
  void set_skip_hopeless_classes(bool skip) { skip_hopeless_classes_ = skip; }
  int64_t hopeless_classes_skipped() const { return hopeless_classes_skipped_; }

 public:
  // Adaptation failures since the adapted templates were last reset or
  // switched.
  int32_t NumAdaptationsFailed = 0;

 protected:
  uint16_t CharNormCutoffTable[MAX_NUM_CLASSES] = {};
  uint16_t BaselineCutoffTable[MAX_NUM_CLASSES];

 public:
  // Whether learning from recognised words may happen now.
  bool LearningEnabled = true;

 public:
  // Blob features, adapted templates, matching and blob classification.
  // The static classifier's adapter reads the templates and shape table.
  friend class ZorvClassifier;

  // The baseline and character normalisations of a blob; fx_info, when
  // given, receives the blob's moments.
  static void SetupBLCNDenorms(const TBLOB &blob, bool nonlinear_norm, DENORM *bl_denorm,
                               DENORM *cn_denorm, INT_FX_RESULT_STRUCT *fx_info);
  // Appends the blob's baseline- and character-normalised integer features
  // to the two (empty) vectors and fills results; outline_cn_counts, when
  // given, receives the CN feature count after each outline.
  static void ExtractFeatures(const TBLOB &blob, bool nonlinear_norm,
                              std::vector<INT_FEATURE_STRUCT> *bl_features,
                              std::vector<INT_FEATURE_STRUCT> *cn_features,
                              INT_FX_RESULT_STRUCT *results, std::vector<int> *outline_cn_counts);

  // The font of a configuration of an adapted class, permanent or not.
  int GetFontinfoId(ADAPT_CLASS_STRUCT *Class, uint8_t ConfigId);
  // The summary of the adapted templates' non-empty classes.
  void PrintAdaptedTemplates(FILE *File, ADAPT_TEMPLATES_STRUCT *Templates);
  // Reads the adapted-templates file: new templates, or null after a message
  // when the data is damaged. The font tables are replaced only when the
  // whole file reads.
  ADAPT_TEMPLATES_STRUCT *ReadAdaptedTemplates(TFile *File);
  // One class record for the integer class it belongs to; null when damaged.
  ADAPT_CLASS_STRUCT *ReadAdaptedClass(TFile *File, const INT_CLASS_STRUCT &int_class);
  PERM_CONFIG_STRUCT *ReadPermConfig(TFile *File);
  TEMP_CONFIG_STRUCT *ReadTempConfig(TFile *File);
  void WriteAdaptedTemplates(FILE *File, ADAPT_TEMPLATES_STRUCT *Templates);
  void WriteAdaptedClass(FILE *File, ADAPT_CLASS_STRUCT *Class, int NumConfigs);
  void WritePermConfig(FILE *File, PERM_CONFIG_STRUCT *Config);
  void WriteTempConfig(FILE *File, TEMP_CONFIG_STRUCT *Config);
  // WriteIntTemplates' layout for adapted classes, which keep no font sets.
  void WriteAdaptedIntTemplates(FILE *File, INT_TEMPLATES_STRUCT *Templates);

  // Classifies one blob into rated choices appended to Choices.
  void AdaptiveClassifier(TBLOB *Blob, BLOB_CHOICE_LIST *Choices);
  void DoAdaptiveMatch(TBLOB *Blob, ADAPT_RESULTS *Results);
  // Whether the blob's best whole-character choice is too uncertain.
  bool LooksLikeGarbage(TBLOB *blob);
  void AddNewResult(const UnicharRating &new_result, ADAPT_RESULTS *results);
  void ClassifyAsNoise(ADAPT_RESULTS *Results);
  void RemoveBadMatches(ADAPT_RESULTS *Results);
  void RemoveExtraPuncs(ADAPT_RESULTS *Results);
  void ConvertMatchesToChoices(const DENORM &denorm, const TBOX &box, ADAPT_RESULTS *Results,
                               BLOB_CHOICE_LIST *Choices);
  void PrintAdaptiveMatchResults(const ADAPT_RESULTS &results);

  // Forgets the remembered static results; call whenever the character
  // set's enabled flags or a classifier parameter may have changed.
  void ForgetStaticResults() { static_results_.clear(); }
  // The parameters static matching reads and the inputs it takes from
  // sample, as bytes.
  std::string StaticMatchKey(const TrainingSample &sample);
  // Static matching of one blob's sample; returns its feature count.
  int CharNormClassifier(TBLOB *blob, const TrainingSample &sample, ADAPT_RESULTS *adapt_results);
  // Static matching of a sample into results, best first.
  int CharNormTrainingSample(bool pruner_only, int keep_this, const TrainingSample &sample,
                             std::vector<UnicharRating> *results);
  // Adapted matching; the ambiguity list of the best answer, or null.
  int32_t *BaselineClassifier(TBLOB *Blob, const std::vector<INT_FEATURE_STRUCT> &int_features,
                              const INT_FX_RESULT_STRUCT &fx_info,
                              ADAPT_TEMPLATES_STRUCT *Templates, ADAPT_RESULTS *Results);
  // Matches the static classes of the -1-terminated list.
  void AmbigClassifier(const std::vector<INT_FEATURE_STRUCT> &int_features,
                       const INT_FX_RESULT_STRUCT &fx_info, const TBLOB *blob,
                       INT_TEMPLATES_STRUCT *templates, ADAPT_CLASS_STRUCT **classes,
                       int32_t *ambiguities, ADAPT_RESULTS *results);
  void MasterMatcher(INT_TEMPLATES_STRUCT *templates, int16_t num_features,
                     const INT_FEATURE_STRUCT *features, const uint8_t *norm_factors,
                     ADAPT_CLASS_STRUCT **classes, int debug, int matcher_multiplier,
                     const TBOX &blob_box, const std::vector<CP_RESULT_STRUCT> &results,
                     ADAPT_RESULTS *final_results, const uint8_t *class_factors = nullptr);
  // Whether AddNewResult drops a result of this rating as too far below
  // the best whole character so far.
  bool BelowTopRating(float rating, const ADAPT_RESULTS &results) const;
  // Whether a match may be left out when it is proven useless: never with
  // output per class, a negative pad or scale, or a correction that need
  // not fall as the matcher's rating falls.
  bool MaySkipClasses(int debug, bool correction_debug, int blob_length,
                      int matcher_multiplier) const;
  // Whether every answer the class could give, at the best rating its
  // match could reach, would be dropped by AddNewResult as below the top
  // rating. class_factor, when not negative, is the least normalisation
  // factor of the class's characters (as the pruner takes it): it decides
  // most classes at once.
  bool ClassIsHopeless(ADAPT_CLASS_STRUCT **classes, int class_id,
                       const INT_CLASS_STRUCT *class_template, int16_t num_features, int bottom,
                       int top, float cp_rating, int blob_length, int matcher_multiplier,
                       const uint8_t *cn_factors, int class_factor, const ADAPT_RESULTS &results);
  // The same for a class whose match rates at most best_match.
  bool ClassIsHopelessAt(ADAPT_CLASS_STRUCT **classes, int class_id,
                         const INT_CLASS_STRUCT *class_template, double best_match, int bottom,
                         int top, float cp_rating, int blob_length, int matcher_multiplier,
                         const uint8_t *cn_factors, const ADAPT_RESULTS &results);
  void ExpandShapesAndApplyCorrections(ADAPT_CLASS_STRUCT **classes, bool debug, int class_id,
                                       int bottom, int top, float cp_rating, int blob_length,
                                       int matcher_multiplier, const uint8_t *cn_factors,
                                       UnicharRating *int_result, ADAPT_RESULTS *final_results);
  double ComputeCorrectedRating(bool debug, int unichar_id, double cp_rating, double im_rating,
                                int feature_misses, int bottom, int top, int blob_length,
                                int matcher_multiplier, const uint8_t *cn_factors);
  // Fills the arrays from the feature, then frees it.
  void ComputeCharNormArrays(FEATURE_STRUCT *norm_feature, INT_TEMPLATES_STRUCT *templates,
                             uint8_t *char_norm_array, uint8_t *pruner_array);
  // Returns the blob length in feature units.
  int GetCharNormFeature(const INT_FX_RESULT_STRUCT &fx_info, INT_TEMPLATES_STRUCT *templates,
                         uint8_t *pruner_norm_array, uint8_t *char_norm_array);
  // The first static class whose font set holds the shape, or -1.
  int ShapeIDToClassID(int shape_id) const;

 private:
  void FreeMasks();
  // Reads the static classifier data from the container and checks that
  // its parts agree; false after a message.
  bool LoadStaticData(ZorvdataManager *mgr);
  bool StaticDataConsistent();

  // Float features and learning from words.
 public:
  // Baseline-normalises every outline of the list (method 0), aborts in
  // character mode (1), and leaves the points for any other method.
  void NormalizeOutlines(list_rec *outlines, float *XScale, float *YScale);
  // New sets the caller owns; empty for a null blob. Both want
  // classify_norm_method 0.
  FEATURE_SET_STRUCT *ExtractOutlineFeatures(TBLOB *Blob);
  FEATURE_SET_STRUCT *ExtractPicoFeatures(TBLOB *Blob);
  // The blob's character-normalised integer features ("if") and its
  // geometry ("tb") as float sets; null when the blob gives no sample.
  FEATURE_SET_STRUCT *ExtractIntCNFeatures(const TBLOB &blob, const INT_FX_RESULT_STRUCT &fx_info);
  FEATURE_SET_STRUCT *ExtractIntGeoFeatures(const TBLOB &blob, const INT_FX_RESULT_STRUCT &fx_info);

  // Appends the blob's labelled character description to the training
  // text; an invalid description is reported and skipped.
  void LearnBlob(const std::string &fontname, TBLOB *Blob, const DENORM &cn_denorm,
                 const INT_FX_RESULT_STRUCT &fx_info, const char *blob_text);
  // Writes the training text to filename + ".tr" and empties it; false, the
  // text kept for another try, when the file cannot be written in full.
  bool WriteTRFile(const char *filename);
  const std::string &training_text() const { return tr_text_; }

  // Whether a recognised word is clear enough to learn from.
  bool AdaptableWord(WERD_RES *word);
  // Learns every character of the word: adaptation without a font name,
  // training features with one.
  void LearnWord(const char *fontname, WERD_RES *word);
  void LearnPieces(const char *fontname, int start, int length, float threshold,
                   CharSegmentationType segmentation, const char *correct_text, WERD_RES *word);
  void AdaptToChar(TBLOB *blob, int class_id, int font_id, float threshold,
                   ADAPT_TEMPLATES_STRUCT *adaptive_templates);
  void InitAdaptedClass(TBLOB *blob, int class_id, int font_id, ADAPT_CLASS_STRUCT *adapted_class,
                        ADAPT_TEMPLATES_STRUCT *adaptive_templates);
  // The new configuration's id, or -1 when the class can take none.
  int MakeNewTemporaryConfig(ADAPT_TEMPLATES_STRUCT *templates, int class_id, int font_id,
                             int num_features, INT_FEATURE_STRUCT *features,
                             FEATURE_SET_STRUCT *float_features);
  int MakeNewTempProtos(FEATURE_SET_STRUCT *features, int num_bad_features, uint8_t *bad_features,
                        INT_CLASS_STRUCT *int_class, ADAPT_CLASS_STRUCT *adapted_class,
                        uint32_t *proto_mask);
  bool TempConfigReliable(int class_id, const TEMP_CONFIG_STRUCT *config);
  void MakePermanent(ADAPT_TEMPLATES_STRUCT *templates, int class_id, int config_id, TBLOB *blob);
  // The classes the static classifier confuses the blob with, ending with
  // -1; the caller owns the array (delete[]).
  int32_t *GetAmbiguities(TBLOB *blob, int correct_class);
  void UpdateAmbigsGroup(int class_id, TBLOB *blob);
  int GetAdaptiveFeatures(TBLOB *blob, INT_FEATURE_STRUCT *int_features,
                          FEATURE_SET_STRUCT **float_features);
  ADAPT_TEMPLATES_STRUCT *adapted_templates() const { return AdaptedTemplates.get(); }
  ADAPT_TEMPLATES_STRUCT *backup_templates() const { return BackupTemplates.get(); }
};

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_CLASSIFY_H_
