// Feature kinds and character descriptions: how a kind of feature is
// described (short name, and per parameter its range and whether it wraps
// or may be ignored), the registry of the four kinds a character
// description carries, and the text form of a description.
#ifndef ZORVANGEL_CLASSIFY_FEATURE_KINDS_H_
#define ZORVANGEL_CLASSIFY_FEATURE_KINDS_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "feature_sets.h"

namespace zorvangel {

// The kinds a character description carries.
constexpr int NUM_FEATURE_TYPES = 4;

extern const FEATURE_DESC_STRUCT MicroFeatureDesc;
extern const FEATURE_DESC_STRUCT CharNormDesc;
extern const FEATURE_DESC_STRUCT IntFeatDesc;
extern const FEATURE_DESC_STRUCT GeoFeatDesc;
extern const FEATURE_DESC_STRUCT PicoFeatDesc;
extern const FEATURE_DESC_STRUCT OutlineFeatDesc;

struct FEATURE_DEFS_STRUCT {
  int32_t NumFeatureTypes = 0;
  const FEATURE_DESC_STRUCT *FeatureDesc[NUM_FEATURE_TYPES] = {};
};

// One sample: a feature set per registered kind, each owned, null when the
// kind is absent.
struct CHAR_DESC_STRUCT {
  explicit CHAR_DESC_STRUCT(const FEATURE_DEFS_STRUCT &feature_defs);
  ~CHAR_DESC_STRUCT();
  CHAR_DESC_STRUCT(const CHAR_DESC_STRUCT &) = delete;
  CHAR_DESC_STRUCT &operator=(const CHAR_DESC_STRUCT &) = delete;

  uint32_t NumFeatureSets;
  FEATURE_SET_STRUCT *FeatureSets[NUM_FEATURE_TYPES] = {};
};

// Registers "mf", "cn", "if" and "tb", in that order.
void InitFeatureDefs(FEATURE_DEFS_STRUCT *feature_defs);
// The index of the registered kind of that short name, or -1 for none.
int ShortNameToFeatureType(const FEATURE_DEFS_STRUCT &feature_defs, const char *short_name);

// Appends the description's text to str.
void WriteCharDescription(const FEATURE_DEFS_STRUCT &feature_defs,
                          const CHAR_DESC_STRUCT *char_desc, std::string &str);
// A new description read from file, or null after a message when the text
// is malformed or a value lies outside its feature space (ReadFeatureSet);
// source_name (what the text is, a file's name, when known) goes into the
// message.
CHAR_DESC_STRUCT *ReadCharDescription(const FEATURE_DEFS_STRUCT &feature_defs, FILE *file,
                                      const char *source_name = nullptr);
// Every set present and every parameter finite, with at least one parameter.
bool ValidCharDescription(const FEATURE_DEFS_STRUCT &feature_defs,
                          const CHAR_DESC_STRUCT *char_desc);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_FEATURE_KINDS_H_
