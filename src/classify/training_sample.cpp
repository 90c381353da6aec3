// Training samples: construction from extracted features, copies, the
// stored form and the pictures the training tools draw.
#include "training_sample.h"

#include <allheaders.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "feature_kinds.h"
#include "feature_sets.h"
#include "feature_space.h"
#include "feature_summary.h"
#include "helpers.h"
#include "serialis.h"
#include "tprintf.h"
#include "unicharset.h"

namespace zorvangel {

namespace {

// Scale and shift of the randomised variants.
constexpr double kScaleValues[] = {1.0625, 0.9375, 1.0};
constexpr int kShiftValues[] = {6, 3, -3, -6, 0};
// Three scales times five shifts make 15 pairs. RandomizedCopy skips the first (1.0625 with 6) and
// the last (1.0 with 0, which would change nothing), leaving 13.
constexpr int kSampleVariants = 13;

template <typename T>
bool WriteItems(const T *data, size_t count, FILE *fp) {
  // A count of zero succeeds without touching data, since an empty vector may hand over a null
  // pointer.
  return count == 0 || fwrite(data, sizeof(T), count, fp) == count;
}

template <typename T>
bool ReadItems(T *data, size_t count, bool swap, FILE *fp) {
  if (count == 0) {
    return true;
  }
  if (fread(data, sizeof(T), count, fp) != count) {
    return false;
  }
  if (swap && sizeof(T) > 1) {
    ReverseItems(reinterpret_cast<char *>(data), sizeof(T), count);
  }
  return true;
}

// Round half up by truncation, as the variants are specified, then clip to
// the feature space.
uint8_t VariantCoordinate(double value) {
  // Clipping has to come before the narrowing cast: 260.4 becomes 260 and then 255, where the bare
  // cast would wrap it to 4. Likewise -3.2 becomes -2 and then 0.
  int rounded = static_cast<int>(value + 0.5);
  return static_cast<uint8_t>(ClipToRange(rounded, 0, UINT8_MAX));
}

// The largest magnitude a character-normalisation value can take: the
// outline length, an int32, over 2560. Stored values beyond it (or no
// number at all) would overflow the matcher's conversions to int.
constexpr double kMaxCharNormValue = INT32_MAX / 2560.0;

bool CharNormValueFits(float value) {
  return std::fabs(value) <= kMaxCharNormValue; // false for NaN
}

// Values truncated into an integer feature coordinate must land in 0..255.
bool ByteValueFits(float value) {
  // Truncation goes toward zero, so -0.9 still gives 0 and 255.9 gives 255. NaN fails both
  // comparisons.
  return value > -1.0f && value < 256.0f;
}

bool Int32ValueFits(float value) {
  // The upper bound is exclusive because INT32_MAX has no exact float and would round up to
  // 2147483648, one past the range.
  return value >= -2147483648.0f && value < 2147483648.0f;
}

// The set of a kind, or null when the kind is out of range or absent.
FEATURE_SET_STRUCT *SetOfType(CHAR_DESC_STRUCT *char_desc, int type) {
  if (type < 0 || type >= NUM_FEATURE_TYPES) {
    return nullptr;
  }
  return char_desc->FeatureSets[type];
}

// True when every one of the first `count` parameters of every feature of
// the set passes `fits`.
bool SetValuesFit(const FEATURE_SET_STRUCT *set, size_t count, bool (*fits)(float)) {
  for (int f = 0; f < set->NumFeatures; ++f) {
    const std::vector<float> &params = set->Features[f]->Params;
    // A parameter list shorter than count is no error; just the values present are tested.
    for (size_t d = 0; d < count && d < params.size(); ++d) {
      if (!fits(params[d])) {
        return false;
      }
    }
  }
  return true;
}

bool IsFinite(float value) {
  return std::isfinite(value);
}

} // namespace

TrainingSample *TrainingSample::CopyFromFeatures(const INT_FX_RESULT_STRUCT &fx_info,
                                                 const TBOX &bounding_box,
                                                 const INT_FEATURE_STRUCT *features,
                                                 int num_features) {
  auto *sample = new TrainingSample;
  // A negative count becomes 0, which keeps the pointer range in the next line from running
  // backwards.
  sample->num_features_ = num_features > 0 ? static_cast<uint32_t>(num_features) : 0;
  sample->features_.assign(features, features + sample->num_features_);
  sample->outline_length_ = fx_info.Length;
  sample->geometry_[kGeoBottom] = bounding_box.bottom();
  sample->geometry_[kGeoTop] = bounding_box.top();
  sample->geometry_[kGeoWidth] = bounding_box.null_box() ? 0 : bounding_box.width();
  // Ymean 128, Length 5120, Rx 64 and Ry 32 give 0.25, 2.0, 0.25 and 0.125. The divisor 2560 for
  // Length is also built into kMaxCharNormValue, so the two must change together.
  sample->char_norm_feature_[0] = (fx_info.Ymean - 64.0f) / 256.0f;
  sample->char_norm_feature_[1] = static_cast<float>(fx_info.Length) / 256.0f / 10.0f;
  sample->char_norm_feature_[2] = static_cast<float>(fx_info.Rx) / 256.0f;
  sample->char_norm_feature_[3] = static_cast<float>(fx_info.Ry) / 256.0f;
  return sample;
}

// Page number, bounding box, outline length and index state keep their defaults, so a copy has to
// be indexed afresh and given a box before GetSamplePix is of use.
TrainingSample *TrainingSample::Copy() const {
  auto *sample = new TrainingSample;
  sample->class_id_ = class_id_;
  sample->font_id_ = font_id_;
  sample->weight_ = weight_;
  sample->sample_index_ = sample_index_;
  sample->num_features_ = num_features_;
  sample->features_ = features_;
  sample->num_micro_features_ = num_micro_features_;
  sample->micro_features_ = micro_features_;
  std::copy(std::begin(char_norm_feature_), std::end(char_norm_feature_),
            sample->char_norm_feature_);
  std::copy(std::begin(geometry_), std::end(geometry_), sample->geometry_);
  return sample;
}

TrainingSample *TrainingSample::RandomizedCopy(int index) const {
  TrainingSample *sample = Copy();
  if (index < 0 || index >= kSampleVariants || num_features_ == 0) {
    return sample;
  }
  // Index 0 gives j = 1, hence scale 0.9375 and shift 6; index 12 gives j = 13, hence scale 0.9375
  // and shift 0.
  int j = index + 1;
  double scale = kScaleValues[j % 3];
  int shift = kShiftValues[j / 3];
  // Scaling is about the centre 128, and the shift applies to Y alone; Theta is kept. At index 0,
  // X = 200 comes to 195.5 and is stored as 196, while Y = 200 comes to 201.5 and is stored as
  // 202.
  for (INT_FEATURE_STRUCT &feature : sample->features_) {
    feature.X = VariantCoordinate((feature.X - 128.0) * scale + 128.0);
    feature.Y = VariantCoordinate((feature.Y - 128.0) * scale + 128.0 + shift);
  }
  return sample;
}

FEATURE_STRUCT *TrainingSample::GetCNFeature() const {
  auto *feature = new FEATURE_STRUCT(&CharNormDesc);
  for (int i = 0; i < 4 && i < static_cast<int>(feature->Params.size()); ++i) {
    feature->Params[i] = char_norm_feature_[i];
  }
  return feature;
}

// Runs all checks first and only then overwrites the sample. An absent set is reported but is not
// a failure: integer and micro features end up empty, while the character-normalisation values and
// geometry keep what the sample held before.
bool TrainingSample::ExtractCharDesc(int int_feature_type, int micro_type, int cn_type,
                                     int geo_type, CHAR_DESC_STRUCT *char_desc) {
  FEATURE_SET_STRUCT *int_set = SetOfType(char_desc, int_feature_type);
  FEATURE_SET_STRUCT *micro_set = SetOfType(char_desc, micro_type);
  FEATURE_SET_STRUCT *cn_set = SetOfType(char_desc, cn_type);
  FEATURE_SET_STRUCT *geo_set = SetOfType(char_desc, geo_type);
  // A damaged description is refused before anything is taken from it.
  if ((cn_set != nullptr && cn_set->NumFeatures != 1) ||
      (geo_set != nullptr && geo_set->NumFeatures != 1)) {
    tprintf("Error: a CN or Geo feature set does not hold exactly one feature\n");
    return false;
  }
  if ((int_set != nullptr && !SetValuesFit(int_set, 3, ByteValueFits)) ||
      (micro_set != nullptr &&
       !SetValuesFit(micro_set, std::tuple_size_v<MicroFeature>, IsFinite)) ||
      (cn_set != nullptr && !SetValuesFit(cn_set, 4, CharNormValueFits)) ||
      (geo_set != nullptr && !SetValuesFit(geo_set, 3, Int32ValueFits))) {
    tprintf("Error: a feature value of the character description is out of range\n");
    return false;
  }
  features_.clear();
  num_features_ = 0;
  if (int_set == nullptr) {
    tprintf("Error: no features to train on of type %s\n", "if");
  } else {
    for (int f = 0; f < int_set->NumFeatures; ++f) {
      const std::vector<float> &params = int_set->Features[f]->Params;
      INT_FEATURE_STRUCT feature;
      // Converting a float outside the range of int is undefined, so these casts depend on the
      // ByteValueFits check above. A missing parameter gives 0.
      feature.X = static_cast<uint8_t>(params.size() > 0 ? static_cast<int>(params[0]) : 0);
      feature.Y = static_cast<uint8_t>(params.size() > 1 ? static_cast<int>(params[1]) : 0);
      feature.Theta = static_cast<uint8_t>(params.size() > 2 ? static_cast<int>(params[2]) : 0);
      feature.CP_misses = 0;
      features_.push_back(feature);
    }
    num_features_ = static_cast<uint32_t>(features_.size());
  }
  micro_features_.clear();
  num_micro_features_ = 0;
  if (micro_set == nullptr) {
    tprintf("Error: no features to train on of type %s\n", "mf");
  } else {
    for (int f = 0; f < micro_set->NumFeatures; ++f) {
      const std::vector<float> &params = micro_set->Features[f]->Params;
      // The braces zero all six floats, so a short parameter list leaves zeros at the end instead
      // of indeterminate values.
      MicroFeature feature{};
      for (size_t d = 0; d < feature.size() && d < params.size(); ++d) {
        feature[d] = params[d];
      }
      micro_features_.push_back(feature);
    }
    num_micro_features_ = static_cast<uint32_t>(micro_features_.size());
  }
  if (cn_set != nullptr) {
    const std::vector<float> &params = cn_set->Features[0]->Params;
    for (size_t d = 0; d < 4 && d < params.size(); ++d) {
      char_norm_feature_[d] = params[d];
    }
  } else {
    tprintf("Error: no CN feature to train on.\n");
  }
  if (geo_set != nullptr) {
    const std::vector<float> &params = geo_set->Features[0]->Params;
    for (size_t d = 0; d < 3 && d < params.size(); ++d) {
      // The parameters arrive as bottom, top, width, the order ExtractIntGeoFeatures writes, so d
      // matches the kGeo indexes.
      geometry_[d] = static_cast<int32_t>(params[d]);
    }
  } else {
    tprintf("Error: no Geo feature to train on.\n");
  }
  // feature_indices_ still describes the replaced features, so IndexFeatures has to run again
  // before the indexes are used.
  indexed_ = false;
  mapped_ = false;
  return true;
}

void TrainingSample::IndexFeatures(const IntFeatureSpace &feature_space) {
  feature_space.IndexAndSortFeatures(features_.data(), static_cast<int>(num_features_),
                                     &feature_indices_);
  indexed_ = true;
  mapped_ = false;
}

Image TrainingSample::RenderToPix(const UNICHARSET *unicharset) const {
  constexpr int kSize = 256;
  Image pix = pixCreate(kSize, kSize, 1);
  for (const INT_FEATURE_STRUCT &feature : features_) {
    // Theta covers a full turn starting at -pi: 128 is angle 0, drawn to the right, and 192 is a
    // quarter turn, drawn upward.
    double angle = feature.Theta / 256.0 * 2.0 * M_PI - M_PI;
    double x0 = feature.X;
    // Feature Y counts upward and picture rows count downward, so Y is flipped here and the sine
    // subtracted below. Y = 0 starts on row 256, outside the picture, and the bounds test drops
    // that point.
    double y0 = kSize - feature.Y;
    for (int i = 0; i <= 5; ++i) {
      int x = static_cast<int>(x0 + cos(angle) * i);
      int y = static_cast<int>(y0 - sin(angle) * i);
      if (x >= 0 && x < kSize && y >= 0 && y < kSize) {
        pixSetPixel(pix, x, y, 1);
      }
    }
  }
  if (unicharset != nullptr && unicharset->contains_unichar_id(class_id_)) {
    pixSetText(pix, unicharset->id_to_unichar(class_id_));
  }
  return pix;
}

Image TrainingSample::GetSamplePix(int padding, Image page_pix) const {
  if (page_pix == nullptr) {
    return nullptr;
  }
  int page_width = pixGetWidth(page_pix);
  int page_height = pixGetHeight(page_pix);
  TBOX padded_box = bounding_box_;
  padded_box.pad(padding, padding);
  TBOX page_box(0, 0, page_width, page_height);
  // Cutting to the page keeps the padding of a box near an edge from reaching outside the picture.
  padded_box &= page_box;
  int width = padded_box.null_box() ? 0 : padded_box.width();
  int height = padded_box.null_box() ? 0 : padded_box.height();
  // TBOX measures from the bottom of the page and Leptonica from the top: with a page height of
  // 1000 and a padded top of 300, the clip starts at row 700.
  Box *box = boxCreate(padded_box.left(), page_height - padded_box.top(), width, height);
  Image sample_pix = pixClipRectangle(page_pix, box, nullptr);
  boxDestroy(&box);
  return sample_pix;
}

// The order and widths here are the stored format, and DeSerialize reads the same sequence, so
// both must change together. The counts precede the arrays because the reader sizes its vectors
// from them. Weight, sample index and index state are not stored.
bool TrainingSample::Serialize(FILE *fp) const {
  return WriteItems(&class_id_, 1, fp) && WriteItems(&font_id_, 1, fp) &&
         WriteItems(&page_num_, 1, fp) && bounding_box_.Serialize(fp) &&
         WriteItems(&num_features_, 1, fp) && WriteItems(&num_micro_features_, 1, fp) &&
         WriteItems(&outline_length_, 1, fp) && WriteItems(features_.data(), num_features_, fp) &&
         WriteItems(micro_features_.data(), num_micro_features_, fp) &&
         WriteItems(char_norm_feature_, 4, fp) && WriteItems(geometry_, 3, fp);
}

// Features are read into local vectors and taken over at the very end, so counts and vectors agree
// on every return. After a failure other fields, such as the class id, may already hold new
// values.
bool TrainingSample::DeSerialize(bool swap, FILE *fp) {
  features_.clear();
  micro_features_.clear();
  num_features_ = 0;
  num_micro_features_ = 0;
  uint32_t num_features = 0;
  uint32_t num_micro_features = 0;
  // Every multi-byte field follows the swap flag, not only the counts.
  if (!ReadItems(&class_id_, 1, swap, fp) || !ReadItems(&font_id_, 1, swap, fp) ||
      !ReadItems(&page_num_, 1, swap, fp) || !bounding_box_.DeSerialize(swap, fp) ||
      !ReadItems(&num_features, 1, swap, fp) || !ReadItems(&num_micro_features, 1, swap, fp) ||
      !ReadItems(&outline_length_, 1, swap, fp)) {
    return false;
  }
  // Tested before the vectors are sized, so a damaged count cannot demand a huge allocation; 65535
  // passes and 65536 is refused.
  if (num_features > kMaxSampleFeatures || num_micro_features > kMaxSampleFeatures) {
    return false;
  }
  std::vector<INT_FEATURE_STRUCT> features(num_features);
  std::vector<MicroFeature> micro_features(num_micro_features);
  // Features are single bytes; micro features are floats.
  if (!ReadItems(features.data(), num_features, false, fp)) {
    return false;
  }
  // Each float is an item of its own for the swap. Taking a whole MicroFeature as one item would
  // reverse all its bytes together and mix up the six values.
  for (MicroFeature &feature : micro_features) {
    if (!ReadItems(feature.data(), feature.size(), swap, fp)) {
      return false;
    }
  }
  if (!ReadItems(char_norm_feature_, 4, swap, fp) || !ReadItems(geometry_, 3, swap, fp)) {
    return false;
  }
  for (float value : char_norm_feature_) {
    if (!CharNormValueFits(value)) {
      tprintf("Stored training sample has a character-normalisation value out of range\n");
      return false;
    }
  }
  features_ = std::move(features);
  micro_features_ = std::move(micro_features);
  num_features_ = num_features;
  num_micro_features_ = num_micro_features;
  return true;
}

// A sample that fails to load is freed by the unique_ptr; a good one passes to the caller, who
// owns it.
TrainingSample *TrainingSample::DeSerializeCreate(bool swap, FILE *fp) {
  auto sample = std::make_unique<TrainingSample>();
  if (sample->DeSerialize(swap, fp)) {
    return sample.release();
  }
  return nullptr;
}

} // namespace zorvangel
