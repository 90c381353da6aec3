// Classify members (classify.h): static and adapted matching.
// Static and adapted matching: the class pruner or a list of classes picks
// the candidates, the integer matcher scores each, configurations become
// fonts or shapes, shapes become characters, and the corrected ratings go
// into the blob's results.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "adapted_templates.h"
#include "blobs.h"
#include "classification_results.h"
#include "classify.h"
#include "errcode.h"
#include "feature_extraction.h"
#include "feature_kinds.h"
#include "helpers.h"
#include "normalis.h"
#include "shape_classifier.h"
#include "shape_table.h"
#include "tprintf.h"
#include "training_sample.h"

namespace zorvangel {

namespace {

// The matcher takes a 16-bit count. A plain cast would turn 40000 into -25536, whereas here it
// becomes 32767 and the features beyond that are ignored.
int16_t FeatureCount(size_t count) {
  return static_cast<int16_t>(std::min<size_t>(count, INT16_MAX));
}

// Compares values by their bytes, so T needs to be a plain type without unset padding. Values that
// are equal but stored differently, such as 0.0 and -0.0, give different keys, which costs a
// repeated match but no wrong answer.
template <typename T>
void AppendBytes(const T *values, size_t count, std::string *key) {
  key->append(reinterpret_cast<const char *>(values), count * sizeof(T));
}

// Bounds the memory the remembered results take on a long page.
constexpr size_t kMaxStaticResults = 20000;

} // namespace

// Matches a sample against the static templates and adds the answers to adapt_results, remembering
// them under a key of all the match depends on. Returns the sample's feature count, whether or not
// the answers came from the store.
int Classify::CharNormClassifier(TBLOB *blob, const TrainingSample &sample,
                                 ADAPT_RESULTS *adapt_results) {
  adapt_results->blob_length = IntCastRounded(sample.outline_length() / kStandardFeatureLength);
  std::vector<UnicharRating> unichar_results;
  // Debug output has to appear at every call, so it bypasses the store.
  bool quiet = matcher_debug_level == 0 && matcher_debug_flags == 0 && classify_debug_level == 0;
  std::string key;
  if (quiet) {
    key = StaticMatchKey(sample);
    auto found = static_results_.find(key);
    if (found != static_results_.end()) {
      // Stored answers go through AddNewResult just like fresh ones, so adapt_results keeps its
      // top match and its limits in the same way on both paths.
      for (const UnicharRating &result : found->second) {
        AddNewResult(result, adapt_results);
      }
      return static_cast<int>(sample.num_features());
    }
  }
  static_shape_classifier_->UnicharClassifySample(sample, blob->denorm().pix(), 0, -1,
                                                  &unichar_results);
  for (const UnicharRating &result : unichar_results) {
    AddNewResult(result, adapt_results);
  }
  // Remembered after use, so that the results move in rather than copy.
  if (quiet) {
    // The store is emptied as a whole rather than entry by entry. Doing so before the insertion
    // keeps it at 20000 entries or fewer.
    if (static_results_.size() >= kMaxStaticResults) {
      static_results_.clear();
    }
    static_results_.emplace(std::move(key), std::move(unichar_results));
  }
  return static_cast<int>(sample.num_features());
}

// Joins parameters, box, normalisation values and features as raw bytes. The parts before the
// features have fixed lengths, so no separators are needed, and a different number of features
// gives a key of different length. A new parameter that influences static matching must be added
// here, or results from before its change would be returned.
std::string Classify::StaticMatchKey(const TrainingSample &sample) {
  std::string key;
  // The parameters static matching reads: the equation detector changes
  // some of them for a while.
  const int32_t ints[] = {classify_integer_matcher_multiplier, classify_class_pruner_multiplier,
                          classify_class_pruner_threshold, classify_cp_cutoff_strength,
                          disable_character_fragments ? 1 : 0};
  const double doubles[] = {classify_misfit_junk_penalty, zorvedit_class_miss_scale,
                            classify_norm_adj_curl, classify_norm_adj_midpoint,
                            matcher_bad_match_pad};
  // Bottom and top are needed because the vertical-position penalty depends on them: two samples
  // with the same features at different heights can get different ratings.
  const int32_t geometry[] = {sample.geo_feature(TrainingSample::kGeoBottom),
                              sample.geo_feature(TrainingSample::kGeoTop)};
  // The four parameters of the sample's "cn" feature.
  const float norm_feature[] = {sample.cn_feature(0), sample.cn_feature(1), sample.cn_feature(2),
                                sample.cn_feature(3)};
  // The whole key at once: a blob's features would otherwise grow it a few
  // times over.
  key.reserve(sizeof(ints) + sizeof(doubles) + sizeof(geometry) + sizeof(norm_feature) +
              sample.num_features() * sizeof(INT_FEATURE_STRUCT));
  AppendBytes(ints, std::size(ints), &key);
  AppendBytes(doubles, std::size(doubles), &key);
  AppendBytes(geometry, std::size(geometry), &key);
  AppendBytes(norm_feature, std::size(norm_feature), &key);
  AppendBytes(sample.features(), sample.num_features(), &key);
  return key;
}

// The full static match for one sample: normalisation factors, class pruner, then the matcher
// unless pruner_only is set. A keep_this of 0 or more restricts the answer to that one class.
int Classify::CharNormTrainingSample(bool pruner_only, int keep_this, const TrainingSample &sample,
                                     std::vector<UnicharRating> *results) {
  // Cleared before the first way out, so that without static templates the caller sees an empty
  // list and not its old contents.
  results->clear();
  if (StaticTemplates == nullptr) {
    return static_cast<int>(sample.num_features());
  }
  auto adapt_results = std::make_unique<ADAPT_RESULTS>();
  // Only the box's bottom and top are read, by the vertical-position test.
  int bottom = sample.geo_feature(TrainingSample::kGeoBottom);
  int top = sample.geo_feature(TrainingSample::kGeoTop);
  // The arguments are left, bottom, right, top. Left and right merely repeat the vertical values
  // as filler.
  TBOX blob_box(static_cast<int16_t>(bottom), static_cast<int16_t>(bottom),
                static_cast<int16_t>(top), static_cast<int16_t>(top));
  // Owned here until ComputeCharNormArrays deletes it, so the outline length has to be read from
  // it before that call.
  FEATURE_STRUCT *norm_feature = sample.GetCNFeature();
  int num_chars = static_cast<int>(unicharset.size());
  std::vector<uint8_t> char_norm_array(num_chars, 0);
  // Without a shape table the array is filled per character, with one per class, so it must hold
  // the larger number. For 110 characters and 300 classes it gets 300 entries.
  int num_pruner_classes = std::max(num_chars, static_cast<int>(StaticTemplates->NumClasses));
  std::vector<uint8_t> pruner_norm_array(num_pruner_classes, 0);
  // Adding 0.5 before the cast rounds to the nearest integer: a length of 1.26 gives 25.2 and so
  // 25, while 1.28 gives 25.6 and so 26.
  adapt_results->blob_length = static_cast<int>(ActualOutlineLength(norm_feature) * 20 + 0.5);
  ComputeCharNormArrays(norm_feature, StaticTemplates.get(), char_norm_array.data(),
                        pruner_norm_array.data());
  PruneClasses(StaticTemplates.get(), static_cast<int>(sample.num_features()), keep_this,
               sample.features(), pruner_norm_array.data(),
               static_shape_table_ != nullptr ? shape_cutoffs_.data() : CharNormCutoffTable,
               &adapt_results->pruner_results);
  // The first entry is overwritten rather than searched for, so the kept class takes over the
  // rating of the pruner's best candidate. If the pruner found nothing, nothing is kept.
  if (keep_this >= 0 && !adapt_results->pruner_results.empty()) {
    adapt_results->pruner_results[0].class_id = keep_this;
    adapt_results->pruner_results.resize(1);
  }
  if (pruner_only) {
    // The pruner's rating is a distance while results carry a similarity, so 0.2 becomes 0.8. The
    // order is the pruner's own.
    for (const CP_RESULT_STRUCT &result : adapt_results->pruner_results) {
      results->push_back(UnicharRating(result.class_id, 1.0f - result.cp_rating));
    }
  } else {
    // Null for the adapted classes selects static matching: all prototypes and configurations take
    // part and the results are static ones.
    MasterMatcher(StaticTemplates.get(), FeatureCount(sample.num_features()), sample.features(),
                  char_norm_array.data(), nullptr, matcher_debug_flags,
                  classify_integer_matcher_multiplier, blob_box, adapt_results->pruner_results,
                  adapt_results.get(), pruner_norm_array.data());
    *results = std::move(adapt_results->matches);
    std::sort(results->begin(), results->end(), SortDescendingRating);
  }
  return static_cast<int>(sample.num_features());
}

// Matches a blob against adapted templates and returns the ambiguity list of the best match, for
// AmbigClassifier to check. The list still belongs to the permanent configuration and must not be
// freed by the caller. Null means there were no features, no match, or a best match without a
// permanent configuration.
int32_t *Classify::BaselineClassifier(TBLOB *Blob,
                                      const std::vector<INT_FEATURE_STRUCT> &int_features,
                                      const INT_FX_RESULT_STRUCT &fx_info,
                                      ADAPT_TEMPLATES_STRUCT *Templates, ADAPT_RESULTS *Results) {
  if (int_features.empty()) {
    return nullptr;
  }
  // Adapted matching applies no character-normalisation penalty.
  std::vector<uint8_t> char_norm_array(unicharset.size(), 0);
  Results->blob_length = IntCastRounded(fx_info.Length / kStandardFeatureLength);
  // The array of zeros serves both the pruner and the matcher. Together with the multiplier 0
  // passed below it removes the normalisation penalty, and a zero factor also switches off the
  // position penalty in ComputeCorrectedRating.
  PruneClasses(Templates->IntTemplates, static_cast<int>(int_features.size()), -1,
               int_features.data(), char_norm_array.data(), BaselineCutoffTable,
               &Results->pruner_results);
  if (matcher_debug_level >= 2 || classify_debug_level > 1) {
    tprintf("BL Matches =  ");
  }
  MasterMatcher(Templates->IntTemplates, FeatureCount(int_features.size()), int_features.data(),
                char_norm_array.data(), Templates->Classes, matcher_debug_flags, 0,
                Blob->bounding_box(), Results->pruner_results, Results, char_norm_array.data());
  if (Results->top_unichar_id == -1 || Results->top_match_index < 0) {
    return nullptr;
  }
  ADAPT_CLASS_STRUCT *adapted_class = Templates->Classes[Results->top_unichar_id];
  int config = Results->matches[Results->top_match_index].config;
  // The order matters: the number must be in range before its bit is tested, and Perm may be read
  // only once the bit says that the entry is permanent.
  if (adapted_class == nullptr || config >= MAX_NUM_CONFIGS ||
      !BitIsSet(adapted_class->PermConfigBits, config) ||
      adapted_class->Configs[config].Perm == nullptr) {
    return nullptr;
  }
  return adapted_class->Configs[config].Perm->AmbigList;
}

// Matches the blob against the static templates of the listed classes, without a pruner. The list
// must end with a negative entry. Results are added to those already present.
void Classify::AmbigClassifier(const std::vector<INT_FEATURE_STRUCT> &int_features,
                               const INT_FX_RESULT_STRUCT &fx_info, const TBLOB *blob,
                               INT_TEMPLATES_STRUCT *templates, ADAPT_CLASS_STRUCT ** /*classes*/,
                               int32_t *ambiguities, ADAPT_RESULTS *results) {
  if (int_features.empty()) {
    return;
  }
  std::vector<uint8_t> char_norm_array(unicharset.size(), 0);
  // Passing null for the pruner array skips the per-class factors, which would go unused here
  // because the classes come from the list.
  results->blob_length = GetCharNormFeature(fx_info, templates, nullptr, char_norm_array.data());
  bool debug = matcher_debug_level >= 2 || classify_debug_level > 1;
  if (debug) {
    tprintf("AM Matches =  ");
  }
  TBOX box = blob->bounding_box();
  bool may_skip =
      MaySkipClasses(0, debug, results->blob_length, classify_integer_matcher_multiplier);
  UnicharRating int_result;
  for (; *ambiguities >= 0; ++ambiguities) {
    int class_id = *ambiguities;
    // A list read from a file may name a class the static templates lack.
    if (static_cast<uint32_t>(class_id) >= templates->NumClasses ||
        templates->Class[class_id] == nullptr) {
      continue;
    }
    // There is no pruner, so its rating is given as 0. The class factor of -1 makes
    // ClassIsHopeless leave out its quick test and begin with the full one.
    if (may_skip && ClassIsHopeless(nullptr, class_id, templates->Class[class_id],
                                    FeatureCount(int_features.size()), box.bottom(), box.top(),
                                    0.0f, results->blob_length, classify_integer_matcher_multiplier,
                                    char_norm_array.data(), -1, *results)) {
      continue;
    }
    int_result.unichar_id = class_id;
    int_matcher_.Match(templates->Class[class_id], ProtoMaskAll.get(), ConfigMaskAll.get(),
                       FeatureCount(int_features.size()), int_features.data(), &int_result,
                       classify_adapt_feature_threshold, 0, matcher_debug_separate_windows);
    ExpandShapesAndApplyCorrections(nullptr, debug, class_id, box.bottom(), box.top(), 0.0f,
                                    results->blob_length, classify_integer_matcher_multiplier,
                                    char_norm_array.data(), &int_result, results);
  }
}

// Scores each candidate of the pruner and adds its corrected results to final_results. That
// object's blob_length must be set beforehand, as it enters every correction. With classes given
// the templates are adapted ones, otherwise static.
void Classify::MasterMatcher(INT_TEMPLATES_STRUCT *templates, int16_t num_features,
                             const INT_FEATURE_STRUCT *features, const uint8_t *norm_factors,
                             ADAPT_CLASS_STRUCT **classes, int debug, int matcher_multiplier,
                             const TBOX &blob_box, const std::vector<CP_RESULT_STRUCT> &results,
                             ADAPT_RESULTS *final_results, const uint8_t *class_factors) {
  int top = blob_box.top();
  int bottom = blob_box.bottom();
  bool correction_debug = matcher_debug_level >= 2 || classify_debug_level > 1;
  bool may_skip =
      MaySkipClasses(debug, correction_debug, final_results->blob_length, matcher_multiplier);
  UnicharRating int_result;
  for (const CP_RESULT_STRUCT &result : results) {
    int class_id = result.class_id;
    // Skipping depends on the results so far: the better the top rating already found, the more of
    // the later candidates fall out without a match.
    if (may_skip &&
        ClassIsHopeless(classes, class_id, templates->Class[class_id], num_features, bottom, top,
                        result.cp_rating, final_results->blob_length, matcher_multiplier,
                        norm_factors, class_factors != nullptr ? class_factors[class_id] : -1,
                        *final_results)) {
      continue;
    }
    int_result.unichar_id = class_id;
    // For adapted classes the masks admit permanent prototypes and configurations only. Temporary
    // ones can gather examples but yield no answers yet.
    uint32_t *protos = classes != nullptr ? classes[class_id]->PermProtoBits : ProtoMaskAll.get();
    uint32_t *configs =
        classes != nullptr ? classes[class_id]->PermConfigBits : ConfigMaskAll.get();
    int_matcher_.Match(templates->Class[class_id], protos, configs, num_features, features,
                       &int_result, classify_adapt_feature_threshold, debug,
                       matcher_debug_separate_windows);
    ExpandShapesAndApplyCorrections(classes, correction_debug, class_id, bottom, top,
                                    result.cp_rating, final_results->blob_length,
                                    matcher_multiplier, norm_factors, &int_result, final_results);
  }
}

// States when ClassIsHopeless can be relied on. A negative miss scale would let misses raise a
// rating, so a bound computed without misses would no longer be one. While debugging, a skipped
// class would be missing from the output, so nothing is skipped then.
bool Classify::MaySkipClasses(int debug, bool correction_debug, int blob_length,
                              int matcher_multiplier) const {
  return skip_hopeless_classes_ && debug == 0 && !correction_debug &&
         matcher_bad_match_pad >= 0.0 && zorvedit_class_miss_scale >= 0.0 && blob_length >= 0 &&
         matcher_multiplier >= 0;
}

// Tells whether a class cannot produce a result that would be kept. It tries cheap bounds before
// costly ones, and a false answer merely costs a match. A true answer must be right, since the
// class is then never scored.
bool Classify::ClassIsHopeless(ADAPT_CLASS_STRUCT **classes, int class_id,
                               const INT_CLASS_STRUCT *class_template, int16_t num_features,
                               int bottom, int top, float cp_rating, int blob_length,
                               int matcher_multiplier, const uint8_t *cn_factors, int class_factor,
                               const ADAPT_RESULTS &results) {
  // The top rating only rises and no corrected rating is below 0.
  if (class_template == nullptr || !BelowTopRating(0.0f, results)) {
    return false;
  }
  // A perfect match with the class's least factor and no position
  // penalty: the quick test that keeps most classes. Only those it finds
  // hopeless go on to the full test.
  if (class_factor >= 0) {
    // A distance of 0 stands for a perfect match. If the penalty alone comes to 0.3, the class can
    // reach at most 0.7, and that is what is compared with the top rating.
    double cn_corrected =
        int_matcher_.ApplyCNCorrection(0.0f, blob_length, class_factor, matcher_multiplier);
    if (!BelowTopRating(static_cast<float>(std::max(0.0, 1.0 - cn_corrected)), results)) {
      return false;
    }
  }
  // Then every character at a perfect match, and only for a class still
  // hopeless there at its own bound, which costs a pass over its
  // prototypes.
  if (!ClassIsHopelessAt(classes, class_id, class_template, 1.0, bottom, top, cp_rating,
                         blob_length, matcher_multiplier, cn_factors, results) ||
      !ClassIsHopelessAt(classes, class_id, class_template,
                         IntegerMatcher::RatingBound(class_template, num_features), bottom, top,
                         cp_rating, blob_length, matcher_multiplier, cn_factors, results)) {
    return false;
  }
  ++hopeless_classes_skipped_;
  return true;
}

// Runs the real rating formula on best_match, with zero misses, for each character the class could
// yield. True means that all of them would fall below the top rating.
bool Classify::ClassIsHopelessAt(ADAPT_CLASS_STRUCT **classes, int class_id,
                                 const INT_CLASS_STRUCT *class_template, double best_match,
                                 int bottom, int top, float cp_rating, int blob_length,
                                 int matcher_multiplier, const uint8_t *cn_factors,
                                 const ADAPT_RESULTS &results) {
  // ComputeCorrectedRating only rises with the matcher's rating and falls
  // with the misses (scale >= 0), every step rounding monotonely: the
  // formula at the bound, without misses, is at least every real rating.
  auto hopeless = [&](int unichar_id) {
    auto rating = static_cast<float>(ComputeCorrectedRating(false, unichar_id, cp_rating,
                                                            best_match, 0, bottom, top, blob_length,
                                                            matcher_multiplier, cn_factors));
    return BelowTopRating(rating, results);
  };
  if (classes != nullptr || static_shape_table_ == nullptr) {
    // Static fonts are looked up as the match's results would be, so a
    // font set too short fails here as it would there.
    if (classes == nullptr) {
      for (int c = 0; c < IntegerMatcher::RatedConfigs(class_template); ++c) {
        ClassAndConfigIDToFontOrShapeID(class_id, c);
      }
    }
    // A disabled character gets no result from ExpandShapesAndApplyCorrections, so its class can
    // be skipped without computing a rating.
    return !unicharset.get_enabled(class_id) || hopeless(class_id);
  }
  // Every character of every shape the configurations name, as
  // ExpandShapesAndApplyCorrections maps them.
  int last_shape = -1;
  for (int c = 0; c < IntegerMatcher::RatedConfigs(class_template); ++c) {
    int shape_id = ClassAndConfigIDToFontOrShapeID(class_id, c);
    // Neighbouring configurations often name the same shape, and comparing with the last one
    // avoids rating it twice. A shape that returns later is just tested again, with the same
    // outcome.
    if (shape_id < 0 || shape_id >= static_shape_table_->NumShapes() || shape_id == last_shape) {
      continue;
    }
    last_shape = shape_id;
    const Shape &shape = static_shape_table_->GetShape(shape_id);
    for (int i = 0; i < shape.size(); ++i) {
      int unichar_id = shape[i].unichar_id;
      // One enabled character that might still be kept is enough to require the match.
      if (unicharset.get_enabled(unichar_id) && !hopeless(unichar_id)) {
        return false;
      }
    }
  }
  // Also reached when the configurations name no valid shape or the characters are all disabled. A
  // match would add no result in that case either.
  return true;
}

// Turns one raw match into final results. On entry the fontinfo_id of each scored font is really a
// configuration number; it is replaced by a font id or, with a shape table, by a shape id that is
// expanded into characters. int_result is modified on the way.
void Classify::ExpandShapesAndApplyCorrections(ADAPT_CLASS_STRUCT **classes, bool debug,
                                               int class_id, int bottom, int top, float cp_rating,
                                               int blob_length, int matcher_multiplier,
                                               const uint8_t *cn_factors, UnicharRating *int_result,
                                               ADAPT_RESULTS *final_results) {
  if (classes != nullptr) {
    // Adapted configurations name their fonts themselves.
    int_result->adapted = true;
    for (ScoredFont &font : int_result->fonts) {
      font.fontinfo_id = GetFontinfoId(classes[class_id], static_cast<uint8_t>(font.fontinfo_id));
    }
  } else {
    int_result->adapted = false;
    for (ScoredFont &font : int_result->fonts) {
      font.fontinfo_id = ClassAndConfigIDToFontOrShapeID(class_id, font.fontinfo_id);
    }
    if (static_shape_table_ != nullptr) {
      // The configurations name shapes: one answer per character of them,
      // carrying the fonts of every shape that names it.
      std::vector<UnicharRating> mapped_results;
      for (const ScoredFont &font : int_result->fonts) {
        int shape_id = font.fontinfo_id;
        // A class without a font set names no shape and adds nothing.
        if (shape_id < 0 || shape_id >= static_shape_table_->NumShapes()) {
          continue;
        }
        const Shape &shape = static_shape_table_->GetShape(shape_id);
        for (int c = 0; c < shape.size(); ++c) {
          int unichar_id = shape[c].unichar_id;
          if (!unicharset.get_enabled(unichar_id)) {
            continue;
          }
          int r = UnicharRating::FirstResultWithUnichar(mapped_results, unichar_id);
          if (r < 0) {
            r = static_cast<int>(mapped_results.size());
            mapped_results.push_back(*int_result);
            mapped_results[r].unichar_id = unichar_id;
            // The copy brought along shape ids in its font list. They are removed, and the loop
            // below puts in the real font ids of this character.
            mapped_results[r].fonts.clear();
          }
          for (int font_id : shape[c].font_ids) {
            mapped_results[r].fonts.emplace_back(font_id, font.score);
          }
        }
      }
      // Corrected after all shapes are merged, so each character is corrected and added once.
      // Every correction starts from the raw rating in int_result; the characters differ in their
      // normalisation factor and position limits.
      for (UnicharRating &mapped : mapped_results) {
        mapped.rating = static_cast<float>(ComputeCorrectedRating(
            debug, mapped.unichar_id, cp_rating, int_result->rating, int_result->feature_misses,
            bottom, top, blob_length, matcher_multiplier, cn_factors));
        AddNewResult(mapped, final_results);
      }
      // With a shape table class_id is not a character, so it must not reach the lookup in the
      // character set below.
      return;
    }
  }
  if (unicharset.get_enabled(class_id)) {
    int_result->rating = static_cast<float>(ComputeCorrectedRating(
        debug, class_id, cp_rating, int_result->rating, int_result->feature_misses, bottom, top,
        blob_length, matcher_multiplier, cn_factors));
    AddNewResult(*int_result, final_results);
  }
}

// Starts from the distance 1 - im_rating, lets the normalisation correction change it, adds the
// penalties for misses and position, and turns the sum back into a similarity. A corrected
// distance of 0.12, misses worth 0.01 and no position penalty give 0.87. ClassIsHopelessAt relies
// on the result never falling as im_rating rises, so a new term must keep to that. cp_rating is
// used for the debug line alone.
double Classify::ComputeCorrectedRating(bool debug, int unichar_id, double cp_rating,
                                        double im_rating, int feature_misses, int bottom, int top,
                                        int blob_length, int matcher_multiplier,
                                        const uint8_t *cn_factors) {
  double cn_corrected = int_matcher_.ApplyCNCorrection(
      static_cast<float>(1.0 - im_rating), blob_length, cn_factors[unichar_id], matcher_multiplier);
  double miss_penalty = zorvedit_class_miss_scale * feature_misses;
  double vertical_penalty = 0.0;
  // The position test is for characters that are neither letters nor digits, such as punctuation
  // marks. A normalisation factor of 0 skips it, as in adapted matching.
  if (!unicharset.get_isalpha(unichar_id) && !unicharset.get_isdigit(unichar_id) &&
      cn_factors[unichar_id] != 0 && classify_misfit_junk_penalty > 0.0) {
    int min_bottom;
    int max_bottom;
    int min_top;
    int max_top;
    unicharset.get_top_bottom(unichar_id, &min_bottom, &max_bottom, &min_top, &max_top);
    if (debug) {
      tprintf("top=%d, vs [%d, %d], bottom=%d, vs [%d, %d]\n", top, min_top, max_top, bottom,
              min_bottom, max_bottom);
    }
    // The limits themselves are allowed. With a top range of 180 to 200, a top of 200 passes and
    // 201 is penalised. The penalty is added once, even if both top and bottom are out of range.
    if (top < min_top || top > max_top || bottom < min_bottom || bottom > max_bottom) {
      vertical_penalty = classify_misfit_junk_penalty;
    }
  }
  double result = 1.0 - (cn_corrected + miss_penalty + vertical_penalty);
  // Large penalties can push the sum above 1. ClassIsHopeless counts on no rating being below 0,
  // so this floor must stay.
  if (result < 0.0) {
    result = 0.0;
  }
  if (debug) {
    tprintf("%s: %2.1f%%(CP%2.1f, IM%2.1f + CN%.2f(%d) + MP%2.1f + VP%2.1f)\n",
            unicharset.id_to_unichar(unichar_id), result * 100.0, cp_rating * 100.0,
            (1.0 - im_rating) * 100.0, (cn_corrected - (1.0 - im_rating)) * 100.0,
            cn_factors[unichar_id], miss_penalty * 100.0, vertical_penalty * 100.0);
  }
  return result;
}

// Fills one factor per character and, if pruner_array is given, one per class. Takes ownership of
// norm_feature and deletes it, so callers must not use it afterwards.
void Classify::ComputeCharNormArrays(FEATURE_STRUCT *norm_feature, INT_TEMPLATES_STRUCT *templates,
                                     uint8_t *char_norm_array, uint8_t *pruner_array) {
  ComputeIntCharNormArray(*norm_feature, char_norm_array);
  if (pruner_array != nullptr) {
    if (static_shape_table_ == nullptr) {
      // The same feature gives the same array: copied, not made again.
      memcpy(pruner_array, char_norm_array, unicharset.size());
    } else {
      // Begins at the worst value, so that the minimum below works and a class without a valid
      // font set stays at 255.
      memset(pruner_array, UINT8_MAX, templates->NumClasses);
      // Each class takes the best fit of any character of its shapes.
      for (uint32_t id = 0; id < templates->NumClasses; ++id) {
        int font_set_id = templates->Class[id]->font_set_id;
        if (font_set_id < 0 || font_set_id >= fontset_table_.size()) {
          continue;
        }
        for (int shape_id : fontset_table_[font_set_id]) {
          if (shape_id < 0 || shape_id >= static_shape_table_->NumShapes()) {
            continue;
          }
          const Shape &shape = static_shape_table_->GetShape(shape_id);
          for (int c = 0; c < shape.size(); ++c) {
            int unichar_id = shape[c].unichar_id;
            // Characters with factors 40, 12 and 90 give their class 12. Being the least of them,
            // it also serves ClassIsHopeless as the lower limit of the class's penalty.
            if (pruner_array[id] > char_norm_array[unichar_id]) {
              pruner_array[id] = char_norm_array[unichar_id];
            }
          }
        }
      }
    }
  }
  delete norm_feature;
}

// Builds the normalisation feature from the extraction's totals and computes the factors from it.
// A Ymean of 128 gives 0.25, a Length of 2560 gives 1.0, an Rx of 64 gives 0.25. pruner_norm_array
// may be null, char_norm_array may not. Returns the outline length in standard features.
int Classify::GetCharNormFeature(const INT_FX_RESULT_STRUCT &fx_info,
                                 INT_TEMPLATES_STRUCT *templates, uint8_t *pruner_norm_array,
                                 uint8_t *char_norm_array) {
  auto *norm_feature = new FEATURE_STRUCT(&CharNormDesc);
  norm_feature->Params[0] = (fx_info.Ymean - 64.0f) / 256.0f;
  norm_feature->Params[1] = static_cast<float>(fx_info.Length) / 256.0f / 10.0f;
  norm_feature->Params[2] = static_cast<float>(fx_info.Rx) / 256.0f;
  norm_feature->Params[3] = static_cast<float>(fx_info.Ry) / 256.0f;
  // Deletes the feature allocated above, so there is nothing left to free here.
  ComputeCharNormArrays(norm_feature, templates, char_norm_array, pruner_norm_array);
  return IntCastRounded(fx_info.Length / kStandardFeatureLength);
}

// Searches the font sets of all static classes in order and returns the first class that names the
// shape, or -1 with a message. It needs static templates, and its cost grows with the number of
// classes and configurations.
int Classify::ShapeIDToClassID(int shape_id) const {
  for (uint32_t id = 0; id < StaticTemplates->NumClasses; ++id) {
    int font_set_id = StaticTemplates->Class[id]->font_set_id;
    // Checked before the id is used as an index. ComputeCharNormArrays passes over a class without
    // a font set, whereas here one is an error.
    ASSERT_HOST(font_set_id >= 0);
    for (int config_shape : fontset_table_[font_set_id]) {
      if (config_shape == shape_id) {
        return static_cast<int>(id);
      }
    }
  }
  tprintf("Shape %d not found\n", shape_id);
  return -1;
}

} // namespace zorvangel
