// Functions of float_features.h: micro-features of a blob.
#include "blobs.h"
#include "feature_kinds.h"
#include "float_features.h"
#include "normalis.h"

namespace zorvangel {

// Turns a blob into a set of micro-features, one for each visible stretch between neighbouring
// extremities of its outlines. ExtractMicros gets the list from BlobMicroFeatures, which converts
// and normalises the outlines, runs the direction passes with the two slope settings below, and
// hands one growing list through ConvertToMicroFeatures for each outline in turn.
DOUBLE_VAR(classify_min_slope, 0.414213562, "Slope below which lines are called horizontal");
DOUBLE_VAR(classify_max_slope, 2.414213562, "Slope above which lines are called vertical");

FEATURE_SET_STRUCT *ExtractMicros(TBLOB *Blob, const DENORM &cn_denorm) {
  MicroFeatureList features = BlobMicroFeatures(Blob, cn_denorm);
  int count = 0;
  for (auto it = features.begin(); it != features.end(); ++it) {
    ++count;
  }
  // A null blob also ends here, since its list is empty, so callers must be ready for a null
  // result.
  if (count == 0) {
    return nullptr;
  }
  // A set counts its features in 16 bits; a blob never comes near that.
  if (count > kMaxFeaturesPerSet) {
    count = kMaxFeaturesPerSet;
  }
  auto *feature_set = new FEATURE_SET_STRUCT(count);
  for (const MicroFeature &micro : features) {
    auto *feature = new FEATURE_STRUCT(&MicroFeatureDesc);
    for (int i = 0; i < 4; ++i) {
      feature->Params[i] = micro[i];
    }
    feature->Params[4] = 0.0f;
    feature->Params[5] = 0.0f;
    AddFeature(feature_set, feature);
  }
  return feature_set;
}

MicroFeatureList BlobMicroFeatures(TBLOB *Blob, const DENORM &cn_denorm) {
  MicroFeatureList features;
  if (Blob == nullptr) {
    return features;
  }
  list_rec *outlines = ConvertBlob(Blob);
  for (list_rec *item = outlines; item != nullptr; item = item->next) {
    CharNormalizeOutline(static_cast<list_rec *>(item->node), cn_denorm);
  }
  for (list_rec *item = outlines; item != nullptr; item = item->next) {
    auto *outline = static_cast<list_rec *>(item->node);
    FindDirectionChanges(outline, static_cast<float>(classify_min_slope),
                         static_cast<float>(classify_max_slope));
    MarkDirectionChanges(outline);
    features = ConvertToMicroFeatures(outline, std::move(features));
  }
  // The list holds computed numbers, not pointers into the outlines, so these can be freed before
  // it is returned.
  FreeOutlines(outlines);
  return features;
}

// Each feature goes to the front, so the list runs backwards: later outlines, and later stretches
// of one outline, come first. A null or single-point outline leaves the list as it was.
MicroFeatureList ConvertToMicroFeatures(list_rec *Outline, MicroFeatureList MicroFeatures) {
  if (Outline == nullptr || Outline->next == Outline) {
    return MicroFeatures;
  }
  list_rec *first = NextExtremity(Outline);
  list_rec *last = first;
  // The test has to follow the step, because last equals first on entry.
  do {
    list_rec *current = NextExtremity(last);
    // The end point's flag alone decides whether a stretch is skipped.
    if (!PointAt(current)->Hidden) {
      MicroFeatures.push_front(ExtractMicroFeature(last, current));
    }
    last = current;
  } while (last != first);
  return MicroFeatures;
}

MicroFeature ExtractMicroFeature(list_rec *Start, list_rec *End) {
  FPOINT &p1 = PointAt(Start)->Point;
  FPOINT &p2 = PointAt(End)->Point;
  MicroFeature feature;
  // The first two values are the midpoint: ends (0, 0) and (4, 2) give (2, 1).
  feature[0] = (p1.x + p2.x) / 2.0f;
  feature[1] = (p1.y + p2.y) / 2.0f;
  feature[2] = DistanceBetween(p1, p2);
  feature[3] = NormalizedAngleFrom(&p1, &p2, 1.0f);
  feature[4] = 0.0f;
  feature[5] = 0.0f;
  return feature;
}

} // namespace zorvangel
