// Classify members (classify.h): outline features of a blob.
#include "classify.h"
#include "feature_kinds.h"
#include "float_features.h"

namespace zorvangel {

// Shared body of the outline and pico extractors: convert turns one edge into features, and centre
// shifts their x afterwards. The caller owns the returned set. A null blob gives an empty set, not
// null.
FEATURE_SET_STRUCT *ExtractBaselineFeatures(Classify *classify, TBLOB *blob, int capacity,
                                            EdgeFeatures convert,
                                            void (*centre)(FEATURE_SET_STRUCT *)) {
  auto *feature_set = new FEATURE_SET_STRUCT(capacity);
  if (blob == nullptr) {
    return feature_set;
  }
  list_rec *outlines = ConvertBlob(blob);
  float x_scale;
  float y_scale;
  // Normalising has to come before the edges are read, because convert measures positions and
  // lengths from the points as they then stand. The two scales are only outputs the call requires.
  classify->NormalizeOutlines(outlines, &x_scale, &y_scale);
  for (list_rec *item = outlines; item != nullptr; item = item->next) {
    AddVisibleEdges(static_cast<list_rec *>(item->node), feature_set, convert);
  }
  // Under any other method x keeps the origin that NormalizeOutlines gave it.
  if (classify->classify_norm_method == 0) {
    centre(feature_set);
  }
  FreeOutlines(outlines);
  return feature_set;
}

// Walks the outline as a closed ring, so the edge from the last point back to the first is
// included. An outline of no points or a single point has no edge and adds nothing.
void AddVisibleEdges(list_rec *Outline, FEATURE_SET_STRUCT *FeatureSet, EdgeFeatures convert) {
  if (Outline == nullptr || Outline->next == Outline) {
    return;
  }
  list_rec *cell = Outline;
  do {
    MFEDGEPT *start = PointAt(cell);
    MFEDGEPT *end = PointAt(cell->next);
    // The flag on the end point decides for the edge leading to it. In a ring p, q, r with q
    // hidden, p-q is skipped while q-r and r-p are converted.
    if (!end->Hidden) {
      convert(&start->Point, &end->Point, FeatureSet);
    }
    cell = cell->next;
  } while (cell != Outline);
}

FEATURE_SET_STRUCT *Classify::ExtractOutlineFeatures(TBLOB *Blob) {
  return ExtractBaselineFeatures(this, Blob, kMaxOutlineFeatures, AddOutlineFeatureToSet,
                                 NormalizeOutlineX);
}

void ConvertToOutlineFeatures(list_rec *Outline, FEATURE_SET_STRUCT *FeatureSet) {
  AddVisibleEdges(Outline, FeatureSet, AddOutlineFeatureToSet);
}

// Stores the midpoint, length and direction of the edge: from (0, 0) to (0.3, 0.4) gives x 0.15, y
// 0.2 and length 0.5. NormalizeOutlineX relies on x being parameter 0 and length parameter 2.
void AddOutlineFeatureToSet(FPOINT *Start, FPOINT *End, FEATURE_SET_STRUCT *FeatureSet) {
  auto *feature = new FEATURE_STRUCT(&OutlineFeatDesc);
  feature->Params[0] = (Start->x + End->x) / 2.0f;
  feature->Params[1] = (Start->y + End->y) / 2.0f;
  feature->Params[2] = DistanceBetween(*Start, *End);
  feature->Params[3] = NormalizedAngleFrom(Start, End, 1.0f);
  AddFeature(FeatureSet, feature);
}

// Moves the length-weighted mean of x to 0 and leaves y alone. Edges at x 1 with length 3 and x 5
// with length 1 have their mean at 8 / 4 = 2, so they end at -1 and 3.
void NormalizeOutlineX(FEATURE_SET_STRUCT *FeatureSet) {
  if (FeatureSet->NumFeatures == 0) {
    return;
  }
  float total_x = 0.0f;
  float total_length = 0.0f;
  for (int i = 0; i < FeatureSet->NumFeatures; ++i) {
    const FEATURE_STRUCT *feature = FeatureSet->Features[i];
    total_x += feature->Params[0] * feature->Params[2];
    total_length += feature->Params[2];
  }
  // Edges of no length (only unnormalised points far from any blob give
  // them) have no weighted mean: leave x as it is rather than make NaN.
  if (total_length == 0.0f) {
    return;
  }
  float origin = total_x / total_length;
  for (int i = 0; i < FeatureSet->NumFeatures; ++i) {
    FeatureSet->Features[i]->Params[0] -= origin;
  }
}

} // namespace zorvangel
