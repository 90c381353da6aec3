// One character sample as the newer classifier interfaces take it: class,
// font, the blob's character-normalised integer features, optional micro
// features, the character-normalisation feature and the blob's geometry.
#ifndef ZORVANGEL_CLASSIFY_TRAINING_SAMPLE_H_
#define ZORVANGEL_CLASSIFY_TRAINING_SAMPLE_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "image.h"
#include "integer_templates.h"
#include "intrusivelist.h"
#include "rect.h"

namespace zorvangel {

class IntFeatureSpace;
class UNICHARSET;
struct CHAR_DESC_STRUCT;
struct FEATURE_STRUCT;
struct INT_FX_RESULT_STRUCT;

// A micro feature: six floats.
using MicroFeature = std::array<float, 6>;

// The most features of either kind a stored sample may hold.
constexpr uint32_t kMaxSampleFeatures = 65535;

class TrainingSample : public ELIST_LINK {
 public:
  TrainingSample() = default;
  TrainingSample(const TrainingSample &) = delete;
  TrainingSample &operator=(const TrainingSample &) = delete;

  // A new sample of the features, with the summary's outline length,
  // character-normalisation feature and the box's geometry; class id and
  // box are left for the caller.
  static TrainingSample *CopyFromFeatures(const INT_FX_RESULT_STRUCT &fx_info,
                                          const TBOX &bounding_box,
                                          const INT_FEATURE_STRUCT *features, int num_features);
  // Class, font, weight, index, features and geometry; the rest as new.
  TrainingSample *Copy() const;
  // A Copy with the integer features scaled and shifted by variant index
  // (0..12); any other index, or no features, gives a plain Copy.
  TrainingSample *RandomizedCopy(int index) const;
  // A new "cn" feature of char_norm_feature_; the caller owns it.
  FEATURE_STRUCT *GetCNFeature() const;
  // Takes the features of the given kinds from a character description.
  // False, after a message and with the sample unchanged, when a "cn" or
  // "tb" set does not hold exactly one feature or a value is out of the
  // range of what it goes into.
  bool ExtractCharDesc(int int_feature_type, int micro_type, int cn_type, int geo_type,
                       CHAR_DESC_STRUCT *char_desc);
  void IndexFeatures(const IntFeatureSpace &feature_space);
  // A 256 x 256 one-bit picture of the features; the caller owns it.
  Image RenderToPix(const UNICHARSET *unicharset) const;
  // The part of the page under the padded box; null without a page.
  Image GetSamplePix(int padding, Image page_pix) const;

  bool Serialize(FILE *fp) const;
  // False on a short read, a feature count above kMaxSampleFeatures or a
  // character-normalisation value out of range (NaN, or beyond what any
  // extraction gives); the sample's old features are gone either way.
  bool DeSerialize(bool swap, FILE *fp);
  static TrainingSample *DeSerializeCreate(bool swap, FILE *fp);

  int class_id() const { return class_id_; }
  void set_class_id(int id) { class_id_ = id; }
  int font_id() const { return font_id_; }
  void set_font_id(int id) { font_id_ = id; }
  int page_num() const { return page_num_; }
  void set_page_num(int page) { page_num_ = page; }
  const TBOX &bounding_box() const { return bounding_box_; }
  void set_bounding_box(const TBOX &box) { bounding_box_ = box; }
  uint32_t num_features() const { return num_features_; }
  const INT_FEATURE_STRUCT *features() const { return features_.data(); }
  uint32_t num_micro_features() const { return num_micro_features_; }
  const std::vector<MicroFeature> &micro_features() const { return micro_features_; }
  int outline_length() const { return outline_length_; }
  float cn_feature(int index) const { return char_norm_feature_[index]; }
  int geo_feature(int index) const { return geometry_[index]; }
  double weight() const { return weight_; }
  void set_weight(double weight) { weight_ = weight; }
  double max_distance() const { return max_distance_; }
  int sample_index() const { return sample_index_; }
  void set_sample_index(int index) { sample_index_ = index; }
  const std::vector<int> &indexed_features() const { return feature_indices_; }
  bool is_indexed() const { return indexed_; }
  bool is_mapped() const { return mapped_; }
  bool is_error() const { return error_flag_; }

  // Indexes of geometry_.
  static constexpr int kGeoBottom = 0;
  static constexpr int kGeoTop = 1;
  static constexpr int kGeoWidth = 2;

 private:
  int32_t class_id_ = -1;
  int32_t font_id_ = 0;
  int32_t page_num_ = 0;
  TBOX bounding_box_;
  uint32_t num_features_ = 0;
  uint32_t num_micro_features_ = 0;
  int32_t outline_length_ = 0;
  std::vector<INT_FEATURE_STRUCT> features_;
  std::vector<MicroFeature> micro_features_;
  float char_norm_feature_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t geometry_[3] = {0, 0, 0};
  double weight_ = 1.0;
  double max_distance_ = 0.0;
  int32_t sample_index_ = 0;
  std::vector<int> feature_indices_;
  bool indexed_ = false;
  bool mapped_ = false;
  bool error_flag_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_TRAINING_SAMPLE_H_
