// Classify members (classify.h): learning a word's characters into the adapted templates.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adapted_templates.h"
#include "classification_results.h"
#include "classify.h"
#include "feature_extraction.h"
#include "float_features.h"
#include "pageres.h"
#include "seam.h"
#include "template_builder.h"
#include "tprintf.h"
#include "training_sample.h"

namespace zorvangel {

namespace {

// Added to the dictionary's case-ok penalty to give AdaptableWord's limit: a penalty of 1.1 would
// admit adjustment factors up to 1.15.
constexpr double kAdaptableScoreMargin = 0.05;
constexpr unsigned kMaxAdaptableWordLength = 40;
// Subtracted from y wherever a float prototype is built, in InitAdaptedClass and in
// MakeNewTempProtos. Both must use the same shift, or the prototypes of one class would lie in two
// different frames.
constexpr float kPrototypeYOffset = 0.25f;
constexpr int kMatcherDebugFlags = 25;

// The bit decides how a Configs entry is read: Perm when it is set, Temp when it is clear. Test it
// before touching either pointer.
bool ConfigIsPermanent(const ADAPT_CLASS_STRUCT *adapted_class, int config_id) {
  return BitIsSet(adapted_class->PermConfigBits, config_id);
}

// The words of text between runs of spaces.
std::vector<std::string> SplitAtSpaces(const std::string &text) {
  // Leading, trailing and repeated spaces yield no empty parts: "  a  b " gives "a" and "b". A
  // text of spaces alone gives an empty vector, which LearnWord has to check before it uses
  // parts[0].
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = text.find_first_not_of(' ', pos);
    if (start == std::string::npos) {
      break;
    }
    size_t end = text.find(' ', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    parts.push_back(text.substr(start, end - start));
    pos = end;
  }
  return parts;
}

// A list that holds nothing but its terminator. Readers walk an ambiguity list until the first
// negative entry, so "no ambiguities" is a one-element array rather than null. The caller owns it
// and must free it with delete[].
int32_t *EmptyAmbiguities() {
  auto *list = new int32_t[1];
  list[0] = -1;
  return list;
}

} // namespace

// Decides from the word alone, without changing it, whether its characters are certain enough to
// learn from. A word without a best choice, or with an empty one, is refused before its length is
// compared with anything.
bool Classify::AdaptableWord(WERD_RES *word) {
  if (word->best_choice == nullptr) {
    return false;
  }
  unsigned length = word->best_choice->length();
  if (length == 0) {
    return false;
  }
  float adaptable_score =
      static_cast<float>(getDict().segment_penalty_dict_case_ok + kAdaptableScoreMargin);
  // The rebuilt word must have exactly one blob per character of the best choice, or characters
  // and blobs could not be paired. The choice itself must score within the limit, while its
  // alternatives must be worse than that same limit, so that a close rival blocks learning.
  return word->rebuild_word != nullptr && length == word->rebuild_word->NumBlobs() &&
         length <= kMaxAdaptableWordLength &&
         word->best_choice->adjust_factor() <= adaptable_score &&
         word->AlternativeChoiceAdjustmentsWorseThan(adaptable_score);
}

// Works in two modes. With a font name it is training: thresholds stays empty and each character
// is learned at 0. Without one it adapts to the page, which needs LearningEnabled and a best
// choice. Both modes then walk best_state, handing each character's run of pieces to LearnPieces
// and, if the run has several pieces, each piece again as a fragment.
void Classify::LearnWord(const char *fontname, WERD_RES *word) {
  int word_len = static_cast<int>(word->correct_text.size());
  if (word_len == 0) {
    return;
  }
  std::vector<float> thresholds;
  if (fontname == nullptr) {
    if (!LearningEnabled || word->best_choice == nullptr) {
      return;
    }
    const UNICHARSET &charset = getDict().getUnicharset();
    if (classify_learning_debug_level > 0) {
      std::string text;
      for (unsigned i = 0; i < word->best_choice->length(); ++i) {
        text += charset.debug_str(word->best_choice->unichar_id(i));
      }
      tprintf("\n\nAdapting to word = %s\n", text.c_str());
    }
    // A correct text longer than the best choice (a caller's slip) learns
    // its extra characters at the good threshold.
    thresholds.assign(std::max<size_t>(word->best_choice->length(), word_len),
                      static_cast<float>(matcher_good_threshold));
    // Writes through a raw pointer, so the vector must already have its full size here. Entries
    // the call leaves alone keep the good threshold assigned above.
    word->ComputeAdaptionThresholds(static_cast<float>(getDict().certainty_scale),
                                    static_cast<float>(matcher_perfect_threshold),
                                    static_cast<float>(matcher_good_threshold),
                                    static_cast<float>(matcher_rating_margin), thresholds.data());
  }
  // A word without chopped pieces counts as having none, so the first character that claims a
  // piece ends the loop before the null chopped_word is used.
  int num_pieces =
      word->chopped_word != nullptr ? static_cast<int>(word->chopped_word->NumBlobs()) : 0;
  int start = 0;
  for (int ch = 0; ch < word_len; ++ch) {
    // The best state says how many pieces each character has; a word whose
    // state does not cover its text or its pieces learns what it covers.
    if (ch >= static_cast<int>(word->best_state.size())) {
      break;
    }
    int pieces = word->best_state[ch];
    // With 5 pieces, a character that starts at 4 and claims 2 would reach 6, so learning stops
    // there. Characters already learned stay learned.
    if (pieces < 0 || start + pieces > num_pieces) {
      break;
    }
    if (classify_debug_character_fragments) {
      tprintf("\nLearning %s\n", word->correct_text[ch].c_str());
    }
    // A character with no text or no pieces is not learned, but its pieces are still added to
    // start below, which keeps later characters aligned with their own blobs.
    if (!word->correct_text[ch].empty() && pieces > 0) {
      float threshold = thresholds.empty() ? 0.0f : thresholds[ch];
      LearnPieces(fontname, start, pieces, threshold, kWholeCharacter,
                  word->correct_text[ch].c_str(), word);
      // The whole character has been learned by now. What follows learns its pieces one at a time,
      // so that a broken character can later be recognised from its parts.
      if (pieces > 1 && !disable_character_fragments) {
        bool garbage = false;
        // The garbage test runs for a negative threshold alone. At zero or above, garbage stays
        // false and the fragments go on to the next test.
        if (classify_character_fragments_garbage_certainty_threshold < 0) {
          for (int frag = 0; frag < pieces; ++frag) {
            // Every piece is looked at, also after a garbage one.
            if (LooksLikeGarbage(word->chopped_word->blobs[start + frag])) {
              garbage = true;
            }
          }
        }
        if (!garbage) {
          // Tells whether the cuts between these pieces are natural ones. The answer is also
          // written into the fragment's name, so natural and chopped fragments are learned under
          // different names.
          bool natural = word->PiecesAllNatural(start, pieces);
          if (natural || !prioritize_division) {
            for (int frag = 0; frag < pieces; ++frag) {
              // Only the first word of the text is turned into a fragment name and the rest is put
              // back behind it. For "a b" in two pieces, the names are the fragment string of "a"
              // for piece 0 or 1, each followed by " b".
              std::vector<std::string> parts = SplitAtSpaces(word->correct_text[ch]);
              if (parts.empty()) {
                continue;
              }
              parts[0] = CHAR_FRAGMENT::to_string(parts[0].c_str(), frag, pieces, natural);
              std::string full_string = parts[0];
              for (size_t i = 1; i < parts.size(); ++i) {
                full_string += " " + parts[i];
              }
              LearnPieces(fontname, start + frag, 1, threshold, kCharacterFragment,
                          full_string.c_str(), word);
            }
          }
        }
      }
    }
    // Reached for skipped characters too. For a best_state of 2, 1, 3 the characters start at
    // pieces 0, 2 and 3.
    start += pieces;
  }
}

// Joins the pieces into one blob, normalises it, teaches it to the trainer or to the adapted
// templates, then splits it again. The word's blobs and seams are changed in between, so any new
// way out after the join must also pass through the clean-up at the end.
void Classify::LearnPieces(const char *fontname, int start, int length, float threshold,
                           CharSegmentationType segmentation, const char *correct_text,
                           WERD_RES *word) {
  // Whole characters pass, and fragments pass while fragments are enabled. Any other segmentation
  // type is ignored.
  if (segmentation != kWholeCharacter &&
      (segmentation != kCharacterFragment || disable_character_fragments)) {
    return;
  }
  if (length > 1) {
    // The range is inclusive: start 4 and length 3 join pieces 4 to 6, and the joined outline is
    // then found at blobs[4]. BreakPieces must be given the same range.
    SEAM::JoinPieces(word->seam_array, word->chopped_word->blobs, start, start + length - 1);
  }
  TBLOB *blob = word->chopped_word->blobs[start];
  // Null means that the blob can be used as it is. Otherwise the result is a new blob owned here;
  // blob then points to it, so it must live until the last learning call is done.
  TBLOB *rotated_blob = blob->ClassifyNormalizeIfNeeded();
  if (rotated_blob != nullptr) {
    blob = rotated_blob;
  }
  if (fontname != nullptr) {
    // Training uses fixed normalisation settings. They are global parameters and keep these values
    // after the call.
    classify_norm_method.set_value(1);
    zorv_bn_matching.set_value(false);
    zorv_cn_matching.set_value(false);
    DENORM bl_denorm;
    DENORM cn_denorm;
    INT_FX_RESULT_STRUCT fx_info;
    SetupBLCNDenorms(*blob, classify_nonlinear_norm, &bl_denorm, &cn_denorm, &fx_info);
    LearnBlob(fontname, blob, cn_denorm, fx_info, correct_text);
  } else if (unicharset.contains_unichar(correct_text)) {
    UNICHAR_ID class_id = unicharset.unichar_to_id(correct_text);
    // The font id is 0 for a word without font information, and -1 for a word whose font name is
    // not in the table. AdaptToChar compares ids for equality, so samples of unlisted fonts share
    // the configurations stored under -1.
    int font_id = 0;
    if (word->fontinfo != nullptr) {
      font_id = -1;
      for (int f = 0; f < font_table_.size(); ++f) {
        const char *name = font_table_[f].name;
        if (name != nullptr && word->fontinfo->name != nullptr &&
            strcmp(name, word->fontinfo->name) == 0) {
          font_id = f;
          break;
        }
      }
    }
    if (classify_learning_debug_level > 0) {
      tprintf("Adapting to char = %s, thr= %g font_id= %d\n", unicharset.id_to_unichar(class_id),
              threshold, font_id);
    }
    // Without an adaptive state there is nothing to adapt.
    if (AdaptedTemplates != nullptr) {
      AdaptToChar(blob, class_id, font_id, threshold, AdaptedTemplates.get());
    }
    // The backup templates learn the same sample on their own. Their classes may hold other
    // configurations, so one call can add to a configuration here and start a new one there.
    if (BackupTemplates != nullptr) {
      AdaptToChar(blob, class_id, font_id, threshold, BackupTemplates.get());
    }
  } else if (classify_debug_level > 0) {
    tprintf("Can't adapt to %s not in unicharset\n", correct_text);
  }
  // Deleting null does nothing, so this also serves the case where no rotated copy was made. The
  // word's own blob is never freed here.
  delete rotated_blob;
  if (length > 1) {
    SEAM::BreakPieces(word->seam_array, word->chopped_word->blobs, start, start + length - 1);
  }
}

// Compares the sample with the class's configurations for the same font. A good match raises the
// count of the matched configuration, a poor one starts a new temporary configuration. Either may
// then become permanent, which can in turn release configurations of classes confusable with this
// one.
void Classify::AdaptToChar(TBLOB *blob, int class_id, int font_id, float threshold,
                           ADAPT_TEMPLATES_STRUCT *adaptive_templates) {
  if (class_id < 0 || class_id >= MAX_NUM_CLASSES ||
      class_id >= static_cast<int>(adaptive_templates->IntTemplates->NumClasses)) {
    return;
  }
  INT_CLASS_STRUCT *int_class = adaptive_templates->IntTemplates->Class[class_id];
  ADAPT_CLASS_STRUCT *adapted_class = adaptive_templates->Classes[class_id];
  if (int_class == nullptr || adapted_class == nullptr) {
    return;
  }
  // The first sample of a class has nothing to be compared with, so it founds the class with
  // configuration 0.
  if (adapted_class->IsEmpty()) {
    InitAdaptedClass(blob, class_id, font_id, adapted_class, adaptive_templates);
    return;
  }
  classify_norm_method.set_value(0);
  std::unique_ptr<FEATURE_SET_STRUCT> float_features(ExtractPicoFeatures(blob));
  int num_features = float_features->NumFeatures;
  // int_features has a fixed size on the stack, so the count must be checked before
  // ComputeIntFeatures fills it. A blob outside the range is dropped and the class stays as it
  // was.
  if (num_features <= 0 || num_features > kMaxLearningFeatures) {
    return;
  }
  INT_FEATURE_STRUCT int_features[kMaxLearningFeatures];
  ComputeIntFeatures(float_features.get(), int_features);

  // One bit per configuration of the sample's font. With fonts 3, 5, 3 and a sample in font 3,
  // bits 0 and 2 are set and the first word is 5. Other fonts are masked out, so a sample never
  // strengthens a configuration of another font.
  uint32_t config_mask[kConfigMaskWords] = {0, 0};
  for (int c = 0; c < int_class->NumConfigs; ++c) {
    if (GetFontinfoId(adapted_class, static_cast<uint8_t>(c)) == font_id) {
      SetBitOn(config_mask, c);
    }
  }
  UnicharRating int_result;
  int_matcher_.Match(int_class, ProtoMaskAll.get(), config_mask, static_cast<int16_t>(num_features),
                     int_features, &int_result, classify_adapt_feature_threshold, 0,
                     matcher_debug_separate_windows);
  SetAdaptiveThreshold(threshold);
  bool debug = classify_learning_debug_level > 0;
  int config_id = int_result.config;
  // The rating is a similarity, the threshold a distance. At a threshold of 0.1, a rating of 0.93
  // is 0.07 away and counts as a match, while 0.85 is 0.15 away and leads to a new configuration.
  if (1.0f - int_result.rating <= threshold) {
    // A permanent configuration is settled and keeps no count, so a further good sample changes
    // nothing.
    if (ConfigIsPermanent(adapted_class, config_id)) {
      if (debug) {
        tprintf("Found good match to perm config %d = %4.1f%%.\n", config_id,
                int_result.rating * 100.0);
      }
      return;
    }
    TEMP_CONFIG_STRUCT *temp_config = adapted_class->Configs[config_id].Temp;
    if (temp_config == nullptr) {
      return;
    }
    // MaxTimesSeen follows the highest count among the class's configurations. TempConfigReliable
    // reads it when another class asks whether this one has been seen often enough.
    ++temp_config->NumTimesSeen;
    if (adapted_class->MaxTimesSeen < temp_config->NumTimesSeen) {
      adapted_class->MaxTimesSeen = temp_config->NumTimesSeen;
    }
    if (debug) {
      tprintf("Increasing reliability of temp config %d to %d.\n", config_id,
              temp_config->NumTimesSeen);
    }
    // MakePermanent frees temp_config, so it must not be used after this call. UpdateAmbigsGroup
    // comes second because it looks again at classes that were waiting for this one, and they must
    // find its permanent count already raised.
    if (TempConfigReliable(class_id, temp_config)) {
      MakePermanent(adaptive_templates, class_id, config_id, blob);
      UpdateAmbigsGroup(class_id, blob);
    }
  } else {
    if (debug) {
      tprintf("Found poor match to temp config %d = %4.1f%%.\n", config_id,
              int_result.rating * 100.0);
    }
    int new_config = MakeNewTemporaryConfig(adaptive_templates, class_id, font_id, num_features,
                                            int_features, float_features.get());
    // The id is -1 when the class had no room, which has to be ruled out before it indexes
    // Configs. The new configuration is tested at once because the example counts are parameters
    // and may be set low enough for a first sample.
    if (new_config >= 0 && TempConfigReliable(class_id, adapted_class->Configs[new_config].Temp)) {
      MakePermanent(adaptive_templates, class_id, new_config, blob);
      UpdateAmbigsGroup(class_id, blob);
    }
  }
}

// Founds an empty class from one blob: each outline feature becomes a temporary prototype, and all
// of them together form configuration 0. With too many features or none it returns before anything
// is allocated, so a later sample can still found the class.
void Classify::InitAdaptedClass(TBLOB *blob, int class_id, int font_id,
                                ADAPT_CLASS_STRUCT *adapted_class,
                                ADAPT_TEMPLATES_STRUCT *adaptive_templates) {
  classify_norm_method.set_value(0);
  std::unique_ptr<FEATURE_SET_STRUCT> features(ExtractOutlineFeatures(blob));
  int num_features = features->NumFeatures;
  if (num_features > kMaxLearningFeatures || num_features <= 0) {
    return;
  }
  // The first argument is the highest prototype id, not a count. The class has no prototypes yet,
  // so 12 features will get ids 0 to 11.
  auto *config = new TEMP_CONFIG_STRUCT(num_features - 1, font_id);
  adapted_class->Configs[0].Temp = config;
  // BaselineClassifier prunes with this table, which belongs to the templates in use. Founding a
  // class in the backup templates must therefore leave it alone.
  if (adaptive_templates == AdaptedTemplates.get()) {
    BaselineCutoffTable[class_id] = CharNormCutoffTable[class_id];
  }
  INT_CLASS_STRUCT *int_class = adaptive_templates->IntTemplates->Class[class_id];
  for (int f = 0; f < num_features; ++f) {
    int proto_id = AddIntProto(int_class);
    if (proto_id < 0) {
      break; // never with at most 200 features
    }
    const FEATURE_STRUCT *feature = features->Features[f];
    auto *temp_proto = new TEMP_PROTO_ENTRY;
    PROTO_STRUCT *proto = &temp_proto->Proto;
    proto->X = feature->Params[0];
    proto->Y = feature->Params[1] - kPrototypeYOffset;
    proto->Length = feature->Params[2];
    proto->Angle = feature->Params[3];
    // Takes nothing but the prototype, so position and angle have to be set before it, and the
    // conversions below come after it.
    FillABC(proto);
    // This index ties the float prototype to its slot in the integer class. MakeTempProtoPerm
    // later uses it to tell whether the prototype belongs to a configuration.
    temp_proto->ProtoIndex = static_cast<uint16_t>(proto_id);
    SetBitOn(config->ProtoBits, proto_id);
    ConvertProto(proto, proto_id, int_class);
    AddProtoToProtoPruner(proto, proto_id, int_class, classify_learning_debug_level >= 2);
    adapted_class->TempProtoList = push(adapted_class->TempProtoList, temp_proto);
  }
  // In a class without configurations the new one gets number 0, matching the Configs[0] filled
  // above and the 0 passed to ConvertConfig.
  AddIntConfig(int_class);
  ConvertConfig(ProtoMaskAll.get(), 0, int_class);
  if (classify_learning_debug_level > 0) {
    tprintf("Added new class '%s' with class id %d and %d protos.\n",
            unicharset.id_to_unichar(class_id), class_id, num_features);
  }
  ++adaptive_templates->NonEmptyClassCount;
}

// Builds a configuration from old and new parts. Existing prototypes that fit the sample are
// reused, features they don't explain become new prototypes, and one bit mask collects both.
// Returns the configuration's number, or -1 when configurations or prototypes have run out; either
// failure is counted.
int Classify::MakeNewTemporaryConfig(ADAPT_TEMPLATES_STRUCT *templates, int class_id, int font_id,
                                     int num_features, INT_FEATURE_STRUCT *features,
                                     FEATURE_SET_STRUCT *float_features) {
  int debug_level = classify_learning_debug_level >= 3 ? kMatcherDebugFlags : 0;
  bool debug = classify_learning_debug_level > 0;
  INT_CLASS_STRUCT *int_class = templates->IntTemplates->Class[class_id];
  ADAPT_CLASS_STRUCT *adapted_class = templates->Classes[class_id];
  if (int_class->NumConfigs >= MAX_NUM_CONFIGS) {
    ++NumAdaptationsFailed;
    if (debug) {
      tprintf("Cannot make new temporary config: maximum number exceeded.\n");
    }
    return -1;
  }
  int old_max_proto_id = int_class->NumProtos - 1;
  int16_t good_protos[MAX_NUM_PROTOS];
  int num_old_protos = int_matcher_.FindGoodProtos(
      int_class, ProtoMaskAll.get(), ConfigMaskNone.get(), static_cast<int16_t>(num_features),
      features, good_protos, classify_adapt_proto_threshold, debug_level);
  // The scratch mask is a member reused between calls, so bits of an earlier sample must be
  // cleared or they would become part of this configuration.
  std::fill(ProtoMaskScratch.get(), ProtoMaskScratch.get() + kProtoMaskWords, 0u);
  for (int i = 0; i < num_old_protos; ++i) {
    SetBitOn(ProtoMaskScratch.get(), good_protos[i]);
  }
  // Holds feature indices as bytes, so kMaxLearningFeatures must not grow beyond 256. The search
  // sees just the prototypes set in the scratch mask: a feature is bad if the good old prototypes
  // leave it unexplained.
  uint8_t bad_features[kMaxLearningFeatures];
  int num_bad_features = int_matcher_.FindBadFeatures(
      int_class, ProtoMaskScratch.get(), ConfigMaskAll.get(), static_cast<int16_t>(num_features),
      features, bad_features, classify_adapt_feature_threshold, debug_level);
  // Adds the new prototypes' bits to the same mask. Without bad features it adds none and returns
  // the highest existing id, so the configuration consists of old prototypes alone.
  int max_proto_id = MakeNewTempProtos(float_features, num_bad_features, bad_features, int_class,
                                       adapted_class, ProtoMaskScratch.get());
  if (max_proto_id < 0) {
    ++NumAdaptationsFailed;
    if (debug) {
      tprintf("Cannot make new temp protos: maximum number exceeded.\n");
    }
    return -1;
  }
  int config_id = AddIntConfig(int_class);
  ConvertConfig(ProtoMaskScratch.get(), config_id, int_class);
  auto *config = new TEMP_CONFIG_STRUCT(max_proto_id, font_id);
  adapted_class->Configs[config_id].Temp = config;
  // The configuration needs its own copy, as the scratch mask is overwritten by the next sample.
  // Its word count follows from max_proto_id, so only the words that can hold set bits are copied.
  std::copy(ProtoMaskScratch.get(), ProtoMaskScratch.get() + config->ProtoWordCount,
            config->ProtoBits);
  if (debug) {
    tprintf("Making new temp config %d fontinfo id %d using %d old and %d new protos.\n", config_id,
            config->FontInfoId, num_old_protos, max_proto_id - old_max_proto_id);
  }
  return config_id;
}

// Merges runs of neighbouring bad features into straight segments, one prototype each. Returns the
// highest prototype id of the class, or -1 once no prototype can be added.
int Classify::MakeNewTempProtos(FEATURE_SET_STRUCT *features, int num_bad_features,
                                uint8_t *bad_features, INT_CLASS_STRUCT *int_class,
                                ADAPT_CLASS_STRUCT *adapted_class, uint32_t *proto_mask) {
  // Pico features keep y, direction and x in that order.
  constexpr int kY = 0;
  constexpr int kDirection = 1;
  constexpr int kX = 2;
  uint8_t *last_bad = bad_features + num_bad_features;
  uint8_t *segment_end;
  // segment_end starts one past segment_start, so each pass uses up at least one feature and the
  // loop ends. With no bad features the body never runs.
  for (uint8_t *segment_start = bad_features; segment_start < last_bad;
       segment_start = segment_end) {
    const std::vector<float> &first = features->Features[*segment_start]->Params;
    float x1 = first[kX];
    float y1 = first[kY];
    float a1 = first[kDirection];
    float segment_length = PicoFeatureLength;
    // Each feature is compared with the first of its run, and the allowed distance grows with the
    // run. With a pico length of 0.05, the second feature may be 0.05 away in x and in y, the
    // third 0.10. The final length is the number of features times the pico length.
    for (segment_end = segment_start + 1; segment_end < last_bad;
         ++segment_end, segment_length += PicoFeatureLength) {
      const std::vector<float> &next = features->Features[*segment_end]->Params;
      // Angles are fractions of a full turn and wrap at 1. Directions 0.95 and 0.05 differ by 0.9
      // as numbers, which becomes 0.1 here.
      float angle_delta = std::fabs(a1 - next[kDirection]);
      if (angle_delta > 0.5f) {
        angle_delta = 1.0f - angle_delta;
      }
      if (angle_delta > matcher_clustering_max_angle_delta ||
          std::fabs(x1 - next[kX]) > segment_length || std::fabs(y1 - next[kY]) > segment_length) {
        break;
      }
    }
    const std::vector<float> &end = features->Features[*(segment_end - 1)]->Params;
    float x2 = end[kX];
    float y2 = end[kY];
    int proto_id = AddIntProto(int_class);
    if (proto_id < 0) {
      return -1;
    }
    auto *temp_proto = new TEMP_PROTO_ENTRY;
    PROTO_STRUCT *proto = &temp_proto->Proto;
    // The centre lies midway between the first and last feature: x of 0.1 and 0.3 gives 0.2, y of
    // 0.4 and 0.6 gives 0.5, less the shift 0.25. A run of one feature yields that feature's own
    // position. The angle is the first feature's, not an average.
    proto->X = (x1 + x2) / 2;
    proto->Y = (y1 + y2) / 2 - kPrototypeYOffset;
    proto->Length = segment_length;
    proto->Angle = a1;
    FillABC(proto);
    temp_proto->ProtoIndex = static_cast<uint16_t>(proto_id);
    SetBitOn(proto_mask, proto_id);
    ConvertProto(proto, proto_id, int_class);
    AddProtoToProtoPruner(proto, proto_id, int_class, classify_learning_debug_level >= 2);
    adapted_class->TempProtoList = push(adapted_class->TempProtoList, temp_proto);
  }
  return int_class->NumProtos - 1;
}

// Sorts a configuration by its count. At the sufficient count it is reliable outright, and below
// the minimum it is not. In between it is reliable unless a confusable class has been seen too
// rarely to tell the two apart. It changes nothing, so it can be asked repeatedly.
bool Classify::TempConfigReliable(int class_id, const TEMP_CONFIG_STRUCT *config) {
  bool debug = classify_learning_debug_level > 0;
  const UNICHARSET &charset = getDict().getUnicharset();
  if (debug) {
    tprintf("NumTimesSeen for config of %s is %d\n", charset.debug_str(class_id).c_str(),
            config->NumTimesSeen);
  }
  if (config->NumTimesSeen >= matcher_sufficient_examples_for_prototyping) {
    return true;
  }
  if (config->NumTimesSeen < matcher_min_examples_for_prototyping) {
    return false;
  }
  if (!use_ambigs_for_adaption) {
    return true;
  }
  const CCUtil *tables = getDict().getCCUtil();
  const UnicharIdVector *ambigs =
      tables != nullptr ? tables->unichar_ambigs.AmbigsForAdaption(class_id) : nullptr;
  // With no known confusions, or no adapted templates to look them up in, there is nothing to wait
  // for and the minimum count is enough.
  if (ambigs == nullptr || ambigs->empty() || AdaptedTemplates == nullptr) {
    return true;
  }
  for (UNICHAR_ID ambig : *ambigs) {
    if (ambig < 0 || ambig >= MAX_NUM_CLASSES || AdaptedTemplates->Classes[ambig] == nullptr) {
      continue;
    }
    const ADAPT_CLASS_STRUCT *ambig_class = AdaptedTemplates->Classes[ambig];
    // With a minimum of 3 and a sufficient count of 5, a configuration seen 4 times still waits if
    // a confusable class has no permanent configuration and was seen at most twice. The fifth
    // sample makes it reliable regardless.
    if (ambig_class->PermConfigCount == 0 &&
        ambig_class->MaxTimesSeen < matcher_min_examples_for_prototyping) {
      if (debug) {
        tprintf("Ambig %s has not been seen enough times, not making config for %s permanent\n",
                charset.debug_str(ambig).c_str(), charset.debug_str(class_id).c_str());
      }
      return false;
    }
  }
  return true;
}

// Callback for delete_d over a class's temporary prototypes. Returning 1 removes the entry from
// the list, and the prototype must be freed here first; returning 0 keeps it for the other
// temporary configurations.
int MakeTempProtoPerm(void *item, void *key) {
  auto *temp_proto = static_cast<TEMP_PROTO_ENTRY *>(item);
  auto *proto_key = static_cast<PermanentConfigKey *>(key);
  ADAPT_CLASS_STRUCT *adapted_class = proto_key->templates->Classes[proto_key->class_id];
  const TEMP_CONFIG_STRUCT *config = adapted_class->Configs[proto_key->config_id].Temp;
  // The configuration's bits reach only as far as its last prototype id. Prototypes added later
  // have higher ids, so this comparison must come first or the bit test would read past the array.
  if (temp_proto->ProtoIndex > config->LastProtoId ||
      !BitIsSet(config->ProtoBits, temp_proto->ProtoIndex)) {
    return 0;
  }
  SetBitOn(adapted_class->PermProtoBits, temp_proto->ProtoIndex);
  AddProtoToClassPruner(&temp_proto->Proto, proto_key->class_id,
                        proto_key->templates->IntTemplates);
  delete temp_proto;
  return 1;
}

// Turns a temporary configuration into a permanent one. The Temp entry must be non-null, and
// pointers to it are invalid afterwards.
void Classify::MakePermanent(ADAPT_TEMPLATES_STRUCT *templates, int class_id, int config_id,
                             TBLOB *blob) {
  ADAPT_CLASS_STRUCT *adapted_class = templates->Classes[class_id];
  TEMP_CONFIG_STRUCT *config = adapted_class->Configs[config_id].Temp;
  SetBitOn(adapted_class->PermConfigBits, config_id);
  // Tested before the count goes up, so a class is counted as permanent once, at its first
  // permanent configuration.
  if (adapted_class->PermConfigCount == 0) {
    templates->CountPermanentClass();
  }
  ++adapted_class->PermConfigCount;

  auto *perm = new PERM_CONFIG_STRUCT;
  perm->AmbigList = GetAmbiguities(blob, class_id);
  perm->FontInfoId = config->FontInfoId;

  PermanentConfigKey key{templates, class_id, config_id};
  // The callback reads the configuration through Configs[config_id].Temp, so the prototypes must
  // be handled before the configuration is deleted and Perm is stored.
  adapted_class->TempProtoList = delete_d(adapted_class->TempProtoList, &key, MakeTempProtoPerm);
  delete config;
  adapted_class->Configs[config_id].Perm = perm;

  if (classify_learning_debug_level > 0) {
    tprintf("Making config %d for %s (ClassId %d) permanent: fontinfo id %d, ambiguities '",
            config_id, getDict().getUnicharset().debug_str(class_id).c_str(), class_id,
            perm->FontInfoId);
    for (const int32_t *ambig = perm->AmbigList; *ambig >= 0; ++ambig) {
      tprintf("%s", unicharset.id_to_unichar(*ambig));
    }
    tprintf("'.\n");
  }
}

// Runs the static classifier on the blob and lists the classes it could be taken for, best first
// and ended by -1. The correct class stays in the list when others match too; when it is the sole
// match, the list is empty. The caller owns the array.
int32_t *Classify::GetAmbiguities(TBLOB *blob, int correct_class) {
  // Without static templates there is no classifier to confuse it with.
  if (StaticTemplates == nullptr) {
    return EmptyAmbiguities();
  }
  INT_FX_RESULT_STRUCT fx_info;
  std::vector<INT_FEATURE_STRUCT> bl_features;
  std::unique_ptr<TrainingSample> sample(
      BlobToTrainingSample(*blob, classify_nonlinear_norm, &fx_info, &bl_features));
  if (sample == nullptr) {
    return EmptyAmbiguities();
  }
  ADAPT_RESULTS results;
  CharNormClassifier(blob, *sample, &results);
  sample.reset();
  RemoveBadMatches(&results);
  std::sort(results.matches.begin(), results.matches.end(), SortDescendingRating);
  if (results.matches.empty() ||
      (results.matches.size() == 1 && results.matches[0].unichar_id == correct_class)) {
    return EmptyAmbiguities();
  }
  // One more element than there are matches, for the terminator: matches 17 and 4 give 17, 4, -1.
  auto *ambiguities = new int32_t[results.matches.size() + 1];
  for (size_t i = 0; i < results.matches.size(); ++i) {
    ambiguities[i] = results.matches[i].unichar_id;
  }
  ambiguities[results.matches.size()] = -1;
  return ambiguities;
}

// Looks at the classes that have class_id among their confusable ones. Some of their
// configurations may have been held back by TempConfigReliable until class_id was seen often
// enough, so they are tested again now.
void Classify::UpdateAmbigsGroup(int class_id, TBLOB *blob) {
  const CCUtil *tables = getDict().getCCUtil();
  const UnicharIdVector *ambigs =
      tables != nullptr ? tables->unichar_ambigs.ReverseAmbigsForAdaption(class_id) : nullptr;
  bool debug = classify_learning_debug_level > 0;
  if (debug) {
    tprintf("Running UpdateAmbigsGroup for %s class_id=%d\n",
            getDict().getUnicharset().debug_str(class_id).c_str(), class_id);
  }
  if (ambigs == nullptr || AdaptedTemplates == nullptr) {
    return;
  }
  for (UNICHAR_ID ambig : *ambigs) {
    if (ambig < 0 || ambig >= MAX_NUM_CLASSES || AdaptedTemplates->Classes[ambig] == nullptr) {
      continue;
    }
    ADAPT_CLASS_STRUCT *ambig_class = AdaptedTemplates->Classes[ambig];
    for (int config_id = 0; config_id < MAX_NUM_CONFIGS; ++config_id) {
      // A permanent entry has no Temp to read, so it must be skipped before the pointer is
      // fetched.
      if (ConfigIsPermanent(ambig_class, config_id)) {
        continue;
      }
      const TEMP_CONFIG_STRUCT *config = ambig_class->Configs[config_id].Temp;
      if (config != nullptr && TempConfigReliable(ambig, config)) {
        if (debug) {
          tprintf("Making config %d of %s permanent\n", config_id,
                  getDict().getUnicharset().debug_str(ambig).c_str());
        }
        // Does not call UpdateAmbigsGroup for the class it has just promoted, so one sample sets
        // off a single round of promotions and no recursion.
        MakePermanent(AdaptedTemplates.get(), ambig, config_id, blob);
      }
    }
  }
}

// Returns the number of features, or 0 for none or too many. int_features must have room for
// kMaxLearningFeatures entries. On success the caller owns *float_features; on 0 that pointer is
// left unwritten and must not be used.
int Classify::GetAdaptiveFeatures(TBLOB *blob, INT_FEATURE_STRUCT *int_features,
                                  FEATURE_SET_STRUCT **float_features) {
  classify_norm_method.set_value(0);
  FEATURE_SET_STRUCT *features = ExtractPicoFeatures(blob);
  int num_features = features->NumFeatures;
  if (num_features == 0 || num_features > kMaxLearningFeatures) {
    delete features;
    return 0;
  }
  ComputeIntFeatures(features, int_features);
  *float_features = features;
  return num_features;
}

} // namespace zorvangel
