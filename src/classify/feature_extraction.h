// Integer feature extraction: a baseline-normalised blob becomes short,
// evenly long pieces of its outline, each with a position and a direction,
// in two normalisations (baseline only, and scaled to a standard size), plus
// a summary of the blob's moments and extent.
#ifndef ZORVANGEL_CLASSIFY_FEATURE_EXTRACTION_H_
#define ZORVANGEL_CLASSIFY_FEATURE_EXTRACTION_H_

#include <cstdint>
#include <vector>

#include "feature_summary.h"
#include "integer_templates.h"
#include "points.h"

namespace zorvangel {

class TrainingSample;
struct TBLOB;

// The length of one feature in the normalised space.
constexpr double kStandardFeatureLength = 64.0 / 5;

// Fills the direction tables once per process; safe from several threads.
void InitIntegerFX();
// The unit vector of a feature direction (0 along -x, 64 along -y).
FCOORD FeatureDirection(uint8_t theta);
// Appends round(|end - start| / feature_length) features spread evenly
// over the segment, all with the segment's direction; returns their number.
int ComputeFeatures(const FCOORD &start_pt, const FCOORD &end_pt, double feature_length,
                    std::vector<INT_FEATURE_STRUCT> *features);
// A new sample of the blob's CN features with its box in image coordinates,
// or null when the blob has none; the BL features go to bl_features.
TrainingSample *BlobToTrainingSample(const TBLOB &blob, bool nonlinear_norm,
                                     INT_FX_RESULT_STRUCT *fx_info,
                                     std::vector<INT_FEATURE_STRUCT> *bl_features);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_FEATURE_EXTRACTION_H_
