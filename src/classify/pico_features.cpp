// Classify members (classify.h): pico features of a blob.
#include <cmath>

#include "classify.h"
#include "feature_kinds.h"
#include "float_features.h"

namespace zorvangel {

DOUBLE_VAR(classify_pico_feature_length, 0.05, "Pico Feature Length");

FEATURE_SET_STRUCT *Classify::ExtractPicoFeatures(TBLOB *Blob) {
  return ExtractBaselineFeatures(this, Blob, kMaxPicoFeatures, ConvertSegmentToPicoFeat,
                                 NormalizePicoX);
}

void ConvertToPicoFeatures2(list_rec *Outline, FEATURE_SET_STRUCT *FeatureSet) {
  AddVisibleEdges(Outline, FeatureSet, ConvertSegmentToPicoFeat);
}

void ConvertSegmentToPicoFeat(FPOINT *Start, FPOINT *End, FEATURE_SET_STRUCT *FeatureSet) {
  float angle = NormalizedAngleFrom(Start, End, 1.0f);
  float length = DistanceBetween(*Start, *End);
  // The count stays in double: a zero, negative or tiny piece length (a
  // parameter files can set) would overflow an integer, and NaN fails the
  // comparison and so counts as one piece.
  double count = std::floor(length / classify_pico_feature_length + 0.5);
  if (!(count >= 1.0)) {
    count = 1.0;
  }
  FPOINT delta;
  delta.x = (End->x - Start->x) / static_cast<float>(count);
  delta.y = (End->y - Start->y) / static_cast<float>(count);
  FPOINT center;
  center.x = static_cast<float>(Start->x + delta.x / 2.0);
  center.y = static_cast<float>(Start->y + delta.y / 2.0);
  // Pieces beyond what the set can still hold would be dropped anyway.
  double room = FeatureSet->MaxNumFeatures - FeatureSet->NumFeatures;
  int pieces = static_cast<int>(count < room ? count : room);
  for (int i = 0; i < pieces; ++i) {
    auto *feature = new FEATURE_STRUCT(&PicoFeatDesc);
    feature->Params[0] = center.y;
    feature->Params[1] = angle;
    feature->Params[2] = center.x;
    AddFeature(FeatureSet, feature);
    center.x += delta.x;
    center.y += delta.y;
  }
}

void NormalizePicoX(FEATURE_SET_STRUCT *FeatureSet) {
  if (FeatureSet->NumFeatures == 0) {
    return;
  }
  float origin = 0.0f;
  for (int i = 0; i < FeatureSet->NumFeatures; ++i) {
    origin += FeatureSet->Features[i]->Params[2];
  }
  origin /= FeatureSet->NumFeatures;
  for (int i = 0; i < FeatureSet->NumFeatures; ++i) {
    FeatureSet->Features[i]->Params[2] -= origin;
  }
}

} // namespace zorvangel
