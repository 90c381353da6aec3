/*
 * Builds constant descriptors for six feature kinds, registers four of them and uses that registry
 * to write, read and check character descriptions. A kind's index in the registry is also the slot
 * of its set in a description, so InitFeatureDefs has to fill the registry before any description
 * is made or read. The text names each set by its kind's short name, so sets may be read in any
 * order. The "pf" and "of" kinds have descriptors but no slot, and their names are refused on
 * reading.
 */
#include "feature_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "scanutils.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The last three values are derived from the limits: the range, half the range and the midpoint.
// For -0.25 to 0.75 they are 1, 0.5 and 0.25.
constexpr PARAM_DESC Param(bool circular, bool non_essential, float min, float max) {
  return {circular, non_essential, min, max, max - min, (max - min) / 2, (max + min) / 2};
}

constexpr bool C = true;  // circular
constexpr bool N = true;  // non-essential
constexpr bool L = false; // linear, or essential

const PARAM_DESC kMicroFeatureParams[] = {Param(L, L, -0.5f, 0.5f), Param(L, L, -0.25f, 0.75f),
                                          Param(L, N, 0.0f, 1.0f),  Param(C, L, 0.0f, 1.0f),
                                          Param(L, N, -0.5f, 0.5f), Param(L, N, -0.5f, 0.5f)};
const PARAM_DESC kCharNormParams[] = {Param(L, L, -0.25f, 0.75f), Param(L, N, 0.0f, 1.0f),
                                      Param(L, L, 0.0f, 1.0f), Param(L, L, 0.0f, 1.0f)};
const PARAM_DESC kIntFeatParams[] = {Param(L, L, 0.0f, 255.0f), Param(L, L, 0.0f, 255.0f),
                                     Param(C, L, 0.0f, 255.0f)};
const PARAM_DESC kGeoFeatParams[] = {Param(L, L, 0.0f, 255.0f), Param(L, L, 0.0f, 255.0f),
                                     Param(L, L, 0.0f, 255.0f)};
const PARAM_DESC kPicoFeatParams[] = {Param(L, L, -0.25f, 0.75f), Param(C, L, 0.0f, 1.0f),
                                      Param(L, L, -0.5f, 0.5f)};
const PARAM_DESC kOutlineFeatParams[] = {Param(L, L, -0.5f, 0.5f), Param(L, L, -0.25f, 0.75f),
                                         Param(L, L, 0.0f, 1.0f), Param(C, L, 0.0f, 1.0f)};

// Deducing n from the array keeps the parameter count in step with the table. The descriptor
// refers to the table rather than owning it, so the table must outlive it.
template <size_t n>
constexpr FEATURE_DESC_STRUCT Kind(const char *short_name, const PARAM_DESC (&params)[n]) {
  return {static_cast<uint16_t>(n), short_name, params};
}

} // namespace

// These constants are visible to other files because the header declares them extern; a const at
// namespace scope would otherwise be local to this file.
const FEATURE_DESC_STRUCT MicroFeatureDesc = Kind("mf", kMicroFeatureParams);
const FEATURE_DESC_STRUCT CharNormDesc = Kind("cn", kCharNormParams);
const FEATURE_DESC_STRUCT IntFeatDesc = Kind("if", kIntFeatParams);
const FEATURE_DESC_STRUCT GeoFeatDesc = Kind("tb", kGeoFeatParams);
const FEATURE_DESC_STRUCT PicoFeatDesc = Kind("pf", kPicoFeatParams);
const FEATURE_DESC_STRUCT OutlineFeatDesc = Kind("of", kOutlineFeatParams);

// The count is copied once, so the registry must already be filled; every slot starts out null.
CHAR_DESC_STRUCT::CHAR_DESC_STRUCT(const FEATURE_DEFS_STRUCT &feature_defs)
    : NumFeatureSets(static_cast<uint32_t>(feature_defs.NumFeatureTypes)) {}

CHAR_DESC_STRUCT::~CHAR_DESC_STRUCT() {
  for (FEATURE_SET_STRUCT *feature_set : FeatureSets) {
    delete feature_set;
  }
}

void InitFeatureDefs(FEATURE_DEFS_STRUCT *feature_defs) {
  // Position decides the type number: "if" gets 2, and its set sits in FeatureSets[2]. Reordering
  // moves every set that is looked up by number.
  static const FEATURE_DESC_STRUCT *const kRegistered[NUM_FEATURE_TYPES] = {
      &MicroFeatureDesc, &CharNormDesc, &IntFeatDesc, &GeoFeatDesc};
  feature_defs->NumFeatureTypes = NUM_FEATURE_TYPES;
  for (int i = 0; i < NUM_FEATURE_TYPES; ++i) {
    feature_defs->FeatureDesc[i] = kRegistered[i];
  }
}

// The match is exact and case-sensitive. The second bound keeps the search inside the array if the
// count is larger than it.
int ShortNameToFeatureType(const FEATURE_DEFS_STRUCT &feature_defs, const char *short_name) {
  for (int i = 0; i < feature_defs.NumFeatureTypes && i < NUM_FEATURE_TYPES; ++i) {
    if (strcmp(feature_defs.FeatureDesc[i]->ShortName, short_name) == 0) {
      return i;
    }
  }
  return -1;
}

namespace {

int SetCount(const CHAR_DESC_STRUCT *char_desc) {
  return std::min<int>(char_desc->NumFeatureSets, NUM_FEATURE_TYPES);
}

} // namespace

void WriteCharDescription(const FEATURE_DEFS_STRUCT &feature_defs,
                          const CHAR_DESC_STRUCT *char_desc, std::string &str) {
  int present = 0;
  for (int i = 0; i < SetCount(char_desc); ++i) {
    if (char_desc->FeatureSets[i] != nullptr) {
      ++present;
    }
  }
  // The number of sets comes first because the reader loops on it. With only "cn" and "tb" present
  // the text starts with " 2", then each set follows its short name.
  str += " " + std::to_string(present) + "\n";
  for (int i = 0; i < SetCount(char_desc); ++i) {
    if (char_desc->FeatureSets[i] != nullptr) {
      str += feature_defs.FeatureDesc[i]->ShortName;
      str += " ";
      WriteFeatureSet(char_desc->FeatureSets[i], str);
    }
  }
}

CHAR_DESC_STRUCT *ReadCharDescription(const FEATURE_DEFS_STRUCT &feature_defs, FILE *file,
                                      const char *source_name) {
  int num_sets;
  if (!ReadTextInt(file, &num_sets) || num_sets < 0 || num_sets > feature_defs.NumFeatureTypes) {
    tprintf("Bad feature-set count in a character description\n");
    return nullptr;
  }
  // The smart pointer frees the sets read so far on each early return below.
  auto char_desc = std::make_unique<CHAR_DESC_STRUCT>(feature_defs);
  for (int s = 0; s < num_sets; ++s) {
    char short_name[80];
    // The width of 79 leaves room for the terminating null in the 80-byte buffer.
    if (tfscanf(file, "%79s", short_name) != 1) {
      tprintf("Missing feature kind in a character description\n");
      return nullptr;
    }
    int type = ShortNameToFeatureType(feature_defs, short_name);
    if (type < 0) {
      tprintf("Illegal short name for a feature: %s\n", short_name);
      return nullptr;
    }
    FEATURE_SET_STRUCT *feature_set =
        ReadFeatureSet(file, feature_defs.FeatureDesc[type], source_name);
    if (feature_set == nullptr) {
      return nullptr;
    }
    // A kind named twice keeps its later set.
    delete char_desc->FeatureSets[type];
    // The description now owns the set and its destructor deletes it.
    char_desc->FeatureSets[type] = feature_set;
  }
  return char_desc.release();
}

// Stricter than the reader: a description with one kind missing can be read but fails here. Empty
// sets pass the loop, yet if all are empty no parameter is seen and the result is false.
bool ValidCharDescription(const FEATURE_DEFS_STRUCT & /*feature_defs*/,
                          const CHAR_DESC_STRUCT *char_desc) {
  if (char_desc->NumFeatureSets == 0) {
    return false;
  }
  bool any_param = false;
  for (int i = 0; i < SetCount(char_desc); ++i) {
    const FEATURE_SET_STRUCT *feature_set = char_desc->FeatureSets[i];
    if (feature_set == nullptr) {
      return false;
    }
    for (int f = 0; f < feature_set->NumFeatures; ++f) {
      for (float value : feature_set->Features[f]->Params) {
        if (!std::isfinite(value)) {
          return false;
        }
        any_param = true;
      }
    }
  }
  return any_param;
}

} // namespace zorvangel
