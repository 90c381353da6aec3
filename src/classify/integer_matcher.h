// IntegerMatcher: scores one blob's integer features against one class of
// integer templates. Every feature is compared with every prototype that
// passes the proto pruner; evidences are summed per configuration and per
// prototype, normalised, and the best configuration rates the class. The
// same tables answer which features no prototype explains (bad features)
// and which prototypes the features support (good prototypes).
#ifndef ZORVANGEL_CLASSIFY_INTEGER_MATCHER_H_
#define ZORVANGEL_CLASSIFY_INTEGER_MATCHER_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "evidence.h"
#include "integer_templates.h"
#include "params.h"
#include "shapes.h"

namespace zorvangel {

// Per-call tables of one match.
struct ScratchEvidence {
  uint8_t config_evidence[MAX_NUM_CONFIGS];
  int32_t config_totals[MAX_NUM_CONFIGS];
  // A row per prototype of the class, and one more that takes the
  // evidence of candidates beyond the class's prototypes (only a damaged
  // file has them): written, never read.
  EvidenceRow proto_slots[MAX_NUM_PROTOS + 1];
  // One feature's candidate prototypes, for the evidence kernel (see
  // PackCandidate); configs, rows and lengths also serve the sums.
  uint64_t candidate_protos[MAX_NUM_PROTOS];
  uint32_t candidate_configs[MAX_NUM_PROTOS];
  uint16_t candidate_rows[MAX_NUM_PROTOS];
  uint8_t candidate_lengths[MAX_NUM_PROTOS];
  // Per proto set, the prototypes some feature reached: only their rows
  // are cleared and read.
  uint64_t touched[MAX_NUM_PROTO_SETS];

  void Clear(const INT_CLASS_STRUCT *class_template);
  void UpdateSumOfProtoEvidences(const INT_CLASS_STRUCT *class_template,
                                 const uint32_t *config_mask);
  void NormalizeSums(const INT_CLASS_STRUCT *class_template, int16_t num_features);
};

class IntegerMatcher {
 public:
  // The centre of the evidence curve, as a similarity.
  static constexpr float kSimilarityCenter = 0.0075f;

  explicit IntegerMatcher(IntParam *classify_debug_level);

  // Writes the result's rating (0..1, higher is better), config,
  // feature_misses and one font per configuration (fontinfo_id = the
  // configuration index). adapt_feature_threshold and separate_windows are
  // not used.
  void Match(INT_CLASS_STRUCT *class_template, uint32_t *proto_mask, uint32_t *config_mask,
             int16_t num_features, const INT_FEATURE_STRUCT *features, UnicharRating *result,
             int adapt_feature_threshold, int debug, bool separate_windows);
  // The prototypes whose average evidence reaches adapt_proto_threshold;
  // returns their count. proto_array has room for NumProtos ids.
  int FindGoodProtos(INT_CLASS_STRUCT *class_template, uint32_t *proto_mask, uint32_t *config_mask,
                     int16_t num_features, INT_FEATURE_STRUCT *features, int16_t *proto_array,
                     int adapt_proto_threshold, int debug);
  // The features whose best configuration evidence is below
  // adapt_feature_threshold; returns their count. feature_array has room
  // for num_features indexes.
  int FindBadFeatures(INT_CLASS_STRUCT *class_template, uint32_t *proto_mask, uint32_t *config_mask,
                      int16_t num_features, INT_FEATURE_STRUCT *features, uint8_t *feature_array,
                      int adapt_feature_threshold, int debug);
  // The configurations a match rates, one font each in its result.
  static int RatedConfigs(const INT_CLASS_STRUCT *class_template);
  // At least the rating Match gives the class for any num_features
  // features: each feature adds at most 255 to a configuration and each
  // of its prototypes at most 255 per counted evidence.
  static float RatingBound(const INT_CLASS_STRUCT *class_template, int16_t num_features);
  // A distance blended with the character-normalisation factor.
  float ApplyCNCorrection(float rating, int blob_length, int normalization_factor,
                          int matcher_multiplier);

 private:
  // What every feature of one match reads of the class and the masks.
  struct ClassBounds {
    int num_protos;
    int num_proto_sets;
    uint32_t config_word;
  };
  static ClassBounds BoundsOf(const INT_CLASS_STRUCT *class_template, const uint32_t *config_mask);
  int UpdateTablesForFeature(INT_CLASS_STRUCT *class_template, const ClassBounds &bounds,
                             const uint32_t *proto_mask, int feature_num,
                             const INT_FEATURE_STRUCT *feature, ScratchEvidence *tables, int debug);
  // Clears tables and puts every feature's evidence in them;
  // after_feature, when given, sees each feature's number, the sum of its
  // configuration evidences and the tables right after it.
  void ScoreFeatures(INT_CLASS_STRUCT *class_template, uint32_t *proto_mask, uint32_t *config_mask,
                     int16_t num_features, const INT_FEATURE_STRUCT *features, int debug,
                     const std::function<void(int, int, const ScratchEvidence &)> &after_feature,
                     ScratchEvidence *tables);
  // Whether the kernels' match pass may take every feature at once.
  static bool CanPass(int debug);
  // Clears tables and puts every feature's evidence in them through the
  // match pass; returns the features that gave no configuration evidence.
  int PassFeatures(const INT_CLASS_STRUCT *class_template, const uint32_t *proto_mask,
                   const uint32_t *config_mask, int16_t num_features,
                   const INT_FEATURE_STRUCT *features, ScratchEvidence *tables);
  int FindBestMatch(INT_CLASS_STRUCT *class_template, const ScratchEvidence &tables,
                    UnicharRating *result);

  IntParam *debug_level;
  uint8_t evidence_lookup[512];
  // The evidence function's constants, as the matcher states them; the
  // kernels read the same values as compile-time constants.
  [[maybe_unused]] uint32_t lookup_limit;
  [[maybe_unused]] uint32_t product_shift;
  [[maybe_unused]] uint32_t lookup_shift;
  [[maybe_unused]] uint32_t clip_limit;
};

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_INTEGER_MATCHER_H_
