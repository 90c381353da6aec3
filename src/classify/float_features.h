// The float feature sets of a blob besides its integer features: micro
// features (straight runs between direction changes of the character-
// normalised outline), outline features (one per edge) and pico features
// (edges cut into short pieces), both in baseline-normalised space.
#ifndef ZORVANGEL_CLASSIFY_FLOAT_FEATURES_H_
#define ZORVANGEL_CLASSIFY_FLOAT_FEATURES_H_

#include <array>
#include <forward_list>

#include "feature_outlines.h"
#include "feature_sets.h"
#include "params.h"
#include "training_sample.h"

namespace zorvangel {

class Classify;

DOUBLE_VAR_H(classify_min_slope);
DOUBLE_VAR_H(classify_max_slope);
DOUBLE_VAR_H(classify_pico_feature_length);

// The most features of each kind a blob gives.
constexpr int kMaxOutlineFeatures = 100;
constexpr int kMaxPicoFeatures = 1000;

// A MicroFeature holds x, y, length, direction, and two bulges that are
// always 0.
using MicroFeatureList = std::forward_list<MicroFeature>;

// The micro features of a blob, or null when it yields none.
FEATURE_SET_STRUCT *ExtractMicros(TBLOB *Blob, const DENORM &cn_denorm);
// The records behind ExtractMicros, in the order the set gets them.
MicroFeatureList BlobMicroFeatures(TBLOB *Blob, const DENORM &cn_denorm);
// Puts the features of one marked outline at the front of MicroFeatures.
MicroFeatureList ConvertToMicroFeatures(list_rec *Outline, MicroFeatureList MicroFeatures);
MicroFeature ExtractMicroFeature(list_rec *Start, list_rec *End);

// What one visible edge of an outline adds to a set.
using EdgeFeatures = void (*)(FPOINT *Start, FPOINT *End, FEATURE_SET_STRUCT *FeatureSet);
// Calls convert for every edge of the outline whose end point is not
// hidden, from the first point round to the first again.
void AddVisibleEdges(list_rec *Outline, FEATURE_SET_STRUCT *FeatureSet, EdgeFeatures convert);
// The outline and pico extractors' common path: a new set of capacity
// features from the blob's baseline-normalised outlines, x centred by
// centre under method 0; empty for a null blob.
FEATURE_SET_STRUCT *ExtractBaselineFeatures(Classify *classify, TBLOB *blob, int capacity,
                                            EdgeFeatures convert,
                                            void (*centre)(FEATURE_SET_STRUCT *));

void ConvertToOutlineFeatures(list_rec *Outline, FEATURE_SET_STRUCT *FeatureSet);
void AddOutlineFeatureToSet(FPOINT *Start, FPOINT *End, FEATURE_SET_STRUCT *FeatureSet);
// Moves x so that the length-weighted mean x is 0.
void NormalizeOutlineX(FEATURE_SET_STRUCT *FeatureSet);

void ConvertToPicoFeatures2(list_rec *Outline, FEATURE_SET_STRUCT *FeatureSet);
void ConvertSegmentToPicoFeat(FPOINT *Start, FPOINT *End, FEATURE_SET_STRUCT *FeatureSet);
// Moves x so that the mean x is 0.
void NormalizePicoX(FEATURE_SET_STRUCT *FeatureSet);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_FLOAT_FEATURES_H_
