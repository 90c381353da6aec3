// Features and feature sets of the classifier: a feature is one point of a
// kind's parameter space; a set holds a sample's features of one kind.
#ifndef ZORVANGEL_CLASSIFY_FEATURE_SETS_H_
#define ZORVANGEL_CLASSIFY_FEATURE_SETS_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zorvangel {

// One dimension of a feature kind.
struct PARAM_DESC {
  bool Circular;     // the dimension wraps around
  bool NonEssential; // may be ignored when matching and clustering
  float Min;
  float Max;
  float Range;     // Max - Min
  float HalfRange; // Range / 2
  float MidRange;  // (Max + Min) / 2
};

// One feature kind.
struct FEATURE_DESC_STRUCT {
  uint16_t NumParams;
  const char *ShortName;
  const PARAM_DESC *ParamDesc;
};

struct FEATURE_STRUCT {
  // All parameters zero.
  explicit FEATURE_STRUCT(const FEATURE_DESC_STRUCT *feature_desc)
      : Type(feature_desc), Params(feature_desc->NumParams) {}

  const FEATURE_DESC_STRUCT *Type;
  std::vector<float> Params;
};

// Owns its features. Features holds the NumFeatures stored so far and grows
// as they are added: most sets are made with room for far more than they
// get (a pico set has room for 1000 and a letter gives a few dozen), and
// clearing that room for every blob would cost more than filling it.
struct FEATURE_SET_STRUCT {
  explicit FEATURE_SET_STRUCT(int num_features)
      : NumFeatures(0), MaxNumFeatures(static_cast<uint16_t>(num_features)) {
    Features.reserve(MaxNumFeatures < kFirstRoom ? MaxNumFeatures : kFirstRoom);
  }
  ~FEATURE_SET_STRUCT() {
    for (FEATURE_STRUCT *feature : Features) {
      delete feature;
    }
  }
  FEATURE_SET_STRUCT(const FEATURE_SET_STRUCT &) = delete;
  FEATURE_SET_STRUCT &operator=(const FEATURE_SET_STRUCT &) = delete;

  uint16_t NumFeatures;
  uint16_t MaxNumFeatures;
  std::vector<FEATURE_STRUCT *> Features;

 private:
  // Room made at once; a set given more grows by doubling.
  static constexpr uint16_t kFirstRoom = 64;
};

// The most features a set can hold.
constexpr int kMaxFeaturesPerSet = UINT16_MAX;

// One whitespace-separated number of a feature text, refused (false) unless
// the whole token is a number (the scanner alone would take "x" as 0) that
// the value can hold: a float that would overflow to infinity is refused.
bool ReadTextInt(FILE *file, int *value);
bool ReadTextFloat(FILE *file, float *value);

// Stores feature (owned from now on) and returns true; a full set frees it
// and returns false.
bool AddFeature(FEATURE_SET_STRUCT *feature_set, FEATURE_STRUCT *feature);
// Appends the set's text to str; a null set writes nothing.
void WriteFeatureSet(const FEATURE_SET_STRUCT *feature_set, std::string &str);
// A new set of the given kind read from file, or null after a message when
// the text is malformed or a value lies outside its parameter's range
// (circular ones within it, ends included; linear ones within 2^20 ranges
// of it, which holds all the extractors write). The message names the line
// and source_name (what the text is, a file's name, when known).
FEATURE_SET_STRUCT *ReadFeatureSet(FILE *file, const FEATURE_DESC_STRUCT *feature_desc,
                                   const char *source_name = nullptr);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_FEATURE_SETS_H_
