// ParamsModel: trained weights of the path features, one vector per
// recognition pass, that turn a segmentation path's features into its cost.
#ifndef ZORVANGEL_WORDREC_PARAMS_MODEL_H_
#define ZORVANGEL_WORDREC_PARAMS_MODEL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "blamer.h"

namespace zorvangel {

class TFile;

// The path features, in the order of feature vectors, weight vectors and
// the weights text.
enum kParamsTrainingFeatureType {
  PTRAIN_DIGITS_SHORT,
  PTRAIN_DIGITS_MED,
  PTRAIN_DIGITS_LONG,
  PTRAIN_NUM_SHORT,
  PTRAIN_NUM_MED,
  PTRAIN_NUM_LONG,
  PTRAIN_DOC_SHORT,
  PTRAIN_DOC_MED,
  PTRAIN_DOC_LONG,
  PTRAIN_DICT_SHORT,
  PTRAIN_DICT_MED,
  PTRAIN_DICT_LONG,
  PTRAIN_FREQ_SHORT,
  PTRAIN_FREQ_MED,
  PTRAIN_FREQ_LONG,
  PTRAIN_SHAPE_COST_PER_CHAR,
  PTRAIN_NGRAM_COST_PER_CHAR,
  PTRAIN_NUM_BAD_PUNC,
  PTRAIN_NUM_BAD_CASE,
  PTRAIN_XHEIGHT_CONSISTENCY,
  PTRAIN_NUM_BAD_CHAR_TYPE,
  PTRAIN_NUM_BAD_SPACING,
  PTRAIN_NUM_BAD_FONT,
  PTRAIN_RATING_PER_CHAR,
  PTRAIN_NUM_FEATURE_TYPES
};
static_assert(PTRAIN_NUM_FEATURE_TYPES == kParamsTrainingFeatureCount,
              "the error-attribution record keeps one value per path feature");

// Feature names, indexed by feature.
extern const char *const kParamsTrainingFeatureTypeName[PTRAIN_NUM_FEATURE_TYPES];

// The index of the feature of that exact name; -1 for null or an unknown
// name.
int ParamsTrainingFeatureByName(const char *name);

class ParamsModel {
 public:
  enum PassEnum { PTRAIN_PASS1, PTRAIN_PASS2, PTRAIN_NUM_PASSES };

  ParamsModel() = default;

  // Reads the weights text into the current pass. True when all features
  // were given; otherwise the pass is left unloaded and the language empty.
  bool LoadFromFp(const char *lang, TFile *fp);
  // Writes the current pass's weights; false for an unloaded pass or a
  // write failure.
  bool SaveToFile(const char *full_name) const;
  // The clipped cost of a path with these features (current pass; must be
  // loaded).
  float ComputeCost(const float features[]) const;
  // Takes both passes' weights; the language and the pass stay.
  void Copy(const ParamsModel &other_model);
  // Both passes hold the same number of weights, each within 0.0001.
  bool Equivalent(const ParamsModel &that) const;
  void Print();
  void Clear() {
    for (auto &weights : weights_vec_) {
      weights.clear();
    }
  }

  bool Initialized() const {
    return weights_vec_[pass_].size() == static_cast<size_t>(PTRAIN_NUM_FEATURE_TYPES);
  }
  void SetPass(PassEnum pass) { pass_ = pass; }
  // The pass by index: 0 for pass 1, 1 for pass 2.
  void SelectPass(int pass) { pass_ = static_cast<PassEnum>(pass); }
  int current_pass() const { return pass_; }
  const std::string &language() const { return lang_; }
  const std::vector<float> &weights(int pass) const { return weights_vec_[pass]; }
  std::vector<float> &weights_for_pass(int pass) { return weights_vec_[pass]; }

 private:
  std::string lang_;
  PassEnum pass_ = PTRAIN_PASS1;
  std::vector<float> weights_vec_[PTRAIN_NUM_PASSES];
};

} // namespace zorvangel

#endif // ZORVANGEL_WORDREC_PARAMS_MODEL_H_
