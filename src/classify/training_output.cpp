// Classify members (classify.h): training output, the features of a labelled blob.
#include <cstdio>
#include <memory>
#include <vector>

#include "classify.h"
#include "feature_extraction.h"
#include "feature_kinds.h"
#include "file_gate.h"
#include "float_features.h"
#include "normalization_match.h"
#include "tprintf.h"
#include "training_sample.h"

namespace zorvangel {

namespace {

// The blob's sample with linear normalisation, or null.
std::unique_ptr<TrainingSample> SampleOf(const TBLOB &blob, const INT_FX_RESULT_STRUCT &fx_info) {
  // Works on a copy because fx_info is const here while the extraction takes a writable pointer.
  INT_FX_RESULT_STRUCT local_fx_info(fx_info);
  // Needed as an argument of the call, then dropped; just the sample leaves this function.
  std::vector<INT_FEATURE_STRUCT> bl_features;
  return std::unique_ptr<TrainingSample>(
      BlobToTrainingSample(blob, false, &local_fx_info, &bl_features));
}

} // namespace

// Returns a raw set that the caller takes over, or null when the blob gives no sample. The order
// X, Y, Theta is the one TrainingSample::ExtractCharDesc reads back; CP_misses is not carried
// along.
FEATURE_SET_STRUCT *Classify::ExtractIntCNFeatures(const TBLOB &blob,
                                                   const INT_FX_RESULT_STRUCT &fx_info) {
  std::unique_ptr<TrainingSample> sample = SampleOf(blob, fx_info);
  if (sample == nullptr) {
    return nullptr;
  }
  int num_features = static_cast<int>(sample->num_features());
  auto *feature_set = new FEATURE_SET_STRUCT(num_features);
  for (int f = 0; f < num_features; ++f) {
    const INT_FEATURE_STRUCT &source = sample->features()[f];
    auto *feature = new FEATURE_STRUCT(&IntFeatDesc);
    feature->Params[0] = source.X;
    feature->Params[1] = source.Y;
    feature->Params[2] = source.Theta;
    AddFeature(feature_set, feature);
  }
  return feature_set;
}

// Builds its own sample again and packs the geometry into a single feature, as ExtractCharDesc
// demands exactly one. Null when there is no sample.
FEATURE_SET_STRUCT *Classify::ExtractIntGeoFeatures(const TBLOB &blob,
                                                    const INT_FX_RESULT_STRUCT &fx_info) {
  std::unique_ptr<TrainingSample> sample = SampleOf(blob, fx_info);
  if (sample == nullptr) {
    return nullptr;
  }
  auto *feature_set = new FEATURE_SET_STRUCT(1);
  auto *feature = new FEATURE_STRUCT(&GeoFeatDesc);
  feature->Params[0] = sample->geo_feature(TrainingSample::kGeoBottom);
  feature->Params[1] = sample->geo_feature(TrainingSample::kGeoTop);
  feature->Params[2] = sample->geo_feature(TrainingSample::kGeoWidth);
  AddFeature(feature_set, feature);
  return feature_set;
}

void Classify::LearnBlob(const std::string &fontname, TBLOB *Blob, const DENORM &cn_denorm,
                         const INT_FX_RESULT_STRUCT &fx_info, const char *blob_text) {
  CHAR_DESC_STRUCT char_desc(feature_definitions_);
  // Slots 2 and 3 can end up null. The description is checked before anything goes into tr_text_,
  // so a refused blob leaves no stray heading there.
  char_desc.FeatureSets[0] = ExtractMicros(Blob, cn_denorm);
  char_desc.FeatureSets[1] = ExtractCharNormFeatures(fx_info);
  char_desc.FeatureSets[2] = ExtractIntCNFeatures(*Blob, fx_info);
  char_desc.FeatureSets[3] = ExtractIntGeoFeatures(*Blob, fx_info);
  if (ValidCharDescription(feature_definitions_, &char_desc)) {
    // With fontname "serif" and blob_text "a" this appends a newline, "serif a" and a newline; the
    // description follows.
    tr_text_ += "\n";
    tr_text_ += fontname;
    tr_text_ += " ";
    tr_text_ += blob_text;
    tr_text_ += "\n";
    WriteCharDescription(feature_definitions_, &char_desc, tr_text_);
  } else {
    tprintf("Blob learned was invalid!\n");
  }
}

bool Classify::WriteTRFile(const char *filename) {
  std::string name = std::string(filename) + ".tr";
  FILE *fp = GateOpen(name, "wb", "zorvedit_train_from_boxes");
  if (fp == nullptr) {
    // The text stays: nothing of it reached a file.
    return false;
  }
  bool complete = fwrite(tr_text_.data(), 1, tr_text_.size(), fp) == tr_text_.size();
  // Buffered bytes may fail to reach the disk only at closing, so this result counts too.
  if (fclose(fp) != 0) {
    complete = false;
  }
  // After a failed write the text stays for another attempt. Empty text counts as complete.
  if (complete) {
    tr_text_.clear();
  }
  return complete;
}

} // namespace zorvangel
