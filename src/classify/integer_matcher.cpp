/*
 * Rates a list of integer features against one class: each feature selects prototypes through the
 * pruner tables, and their evidence builds up in a ScratchEvidence. Match, FindGoodProtos and
 * FindBadFeatures share that first stage, reached through PassFeatures, which hands the whole list
 * to one kernel, or through ScoreFeatures, which goes feature by feature. Match then adds the
 * prototype evidence, normalises the totals and picks the best configuration, in that order,
 * because each step works on the config_totals left by the one before.
 */
#include "integer_matcher.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

#include "helpers.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Classes from a damaged file may claim more than the arrays hold.
int ConfigCount(const INT_CLASS_STRUCT *c) {
  return std::min<int>(c->NumConfigs, MAX_NUM_CONFIGS);
}
int ProtoSetCount(const INT_CLASS_STRUCT *c) {
  return std::min<int>(c->NumProtoSets, MAX_NUM_PROTO_SETS);
}
// Prototype numbers below this count index both the proto sets and ProtoLengths, so the result is
// the least of the claimed count, the array limit, the room in the sets and the lengths present.
int ProtoCount(const INT_CLASS_STRUCT *c) {
  return std::min<int>({c->NumProtos, MAX_NUM_PROTOS, ProtoSetCount(c) * PROTOS_PER_PROTO_SET,
                        static_cast<int>(c->ProtoLengths.size())});
}
// The row that takes candidates beyond the class's prototypes.
constexpr int kSpareRow = MAX_NUM_PROTOS;
// A prototype starts with its line and direction in PackProtoParams' order
// and its first configuration word: on a little-endian machine its first
// eight bytes are its candidate word (PackCandidate) before the narrowing.
constexpr bool kProtoIsCandidate =
    offsetof(INT_PROTO_STRUCT, A) == 0 && offsetof(INT_PROTO_STRUCT, B) == 1 &&
    offsetof(INT_PROTO_STRUCT, C) == 2 && offsetof(INT_PROTO_STRUCT, Angle) == 3 &&
    offsetof(INT_PROTO_STRUCT, Configs) == 4 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
// Configurations at or beyond the count are never read: their bits are
// dropped before the evidence is spread.
uint32_t ConfigWordMask(const INT_CLASS_STRUCT *c) {
  int count = ConfigCount(c);
  return count >= 32 ? ~0u : (1u << count) - 1;
}
// Two pruner words as one: bit k for prototype k of the set.
uint64_t Word64(const uint32_t *words) {
  return static_cast<uint64_t>(words[0]) | static_cast<uint64_t>(words[1]) << 32;
}
// The prototypes of set s below num_protos.
uint64_t ProtosInSet(int num_protos, int s) {
  int n = num_protos - s * PROTOS_PER_PROTO_SET;
  // With 70 prototypes, set 0 gets all 64 bits, set 1 has n = 6 and gets 0x3f, and set 2 has n =
  // -58 and gets none. A full set is a case of its own because shifting a 64-bit value by 64 is
  // undefined.
  return n >= PROTOS_PER_PROTO_SET ? ~0ull : n <= 0 ? 0 : (1ull << n) - 1;
}
// The match pass reads features as four bytes and pruners as its own
// tables.
static_assert(sizeof(INT_FEATURE_STRUCT) == 4 && offsetof(INT_FEATURE_STRUCT, X) == 0 &&
                  offsetof(INT_FEATURE_STRUCT, Y) == 1 && offsetof(INT_FEATURE_STRUCT, Theta) == 2,
              "features must be four bytes: x, y, theta");
static_assert(NUM_PP_BUCKETS == kPassBuckets && kProtoPrunerWords == 2 &&
                  PROTOS_PER_PROTO_SET == 64 && MAX_NUM_PROTO_SETS <= kPassSets &&
                  sizeof(PROTO_SET_STRUCT::ProtoPruner) ==
                      kProtoPrunerParams * NUM_PP_BUCKETS * kProtoPrunerWords * sizeof(uint32_t),
              "proto pruners must be the pass's tables");
// Adds up the evidence slots of prototype p. Its row is read only when the touched bit is set,
// since an unreached row holds whatever the memory held before.
int SlotSum(const ScratchEvidence &tables, const INT_CLASS_STRUCT *c, int p) {
  if (((tables.touched[ProtoSetIndex(p)] >> ProtoIndexInSet(p)) & 1) == 0) {
    return 0;
  }
  int filled = std::min<int>(c->ProtoLengths[p], kEvidenceSlots);
  int sum = 0;
  for (int i = 0; i < filled; ++i) {
    sum += tables.proto_slots[p].slots[i];
  }
  return sum;
}

} // namespace

void ScratchEvidence::Clear(const INT_CLASS_STRUCT * /*class_template*/) {
  // Whole: the kernels write all 32 configurations that take evidence.
  memset(config_evidence, 0, sizeof(config_evidence));
  memset(config_totals, 0, sizeof(config_totals));
  // A prototype's row is cleared when a feature first reaches it; rows no
  // feature reached are never read.
  memset(touched, 0, sizeof(touched));
  // No touched bit stands for the spare row, so it is not cleared on first use like the others and
  // has to be cleared here.
  memset(&proto_slots[kSpareRow], 0, sizeof(proto_slots[0]));
}

// Adds the evidence in each reached prototype's row to the configurations that the prototype
// belongs to and the mask allows. It relies on touched and proto_slots as the feature stage left
// them and adds to the feature evidence already in config_totals, so it runs once, after the last
// feature and before NormalizeSums.
void ScratchEvidence::UpdateSumOfProtoEvidences(const INT_CLASS_STRUCT *class_template,
                                                const uint32_t *config_mask) {
  const uint32_t config_word = config_mask[0] & ConfigWordMask(class_template);
  if (kProtoIsCandidate) {
    PassSet sets[MAX_NUM_PROTO_SETS];
    for (int s = 0; s < ProtoSetCount(class_template); ++s) {
      sets[s].protos = reinterpret_cast<const uint8_t *>(class_template->ProtoSets[s]->Protos);
    }
    ProtoPass pass;
    pass.sets = sets;
    pass.num_sets = ProtoSetCount(class_template);
    pass.proto_stride = sizeof(INT_PROTO_STRUCT);
    pass.touched = touched;
    pass.lengths = class_template->ProtoLengths.data();
    pass.config_word = config_word;
    pass.rows = proto_slots;
    pass.config_totals = config_totals;
    evidence_kernels->proto_pass(pass);
    return;
  }
  // Only the reached prototypes have evidence, and only those of some
  // configuration add it anywhere.
  int count = 0;
  for (int s = 0; s < ProtoSetCount(class_template); ++s) {
    const PROTO_SET_STRUCT *proto_set = class_template->ProtoSets[s];
    // bits & (bits - 1) drops the lowest set bit, so touched bits 1010 visit k = 1 and then k = 3.
    for (uint64_t bits = touched[s]; bits != 0; bits &= bits - 1) {
      int k = __builtin_ctzll(bits);
      uint32_t configs = proto_set->Protos[k].Configs[0] & config_word;
      if (configs == 0) {
        continue;
      }
      int p = s * PROTOS_PER_PROTO_SET + k;
      candidate_rows[count] = static_cast<uint16_t>(p);
      candidate_configs[count] = configs;
      candidate_lengths[count] = class_template->ProtoLengths[p];
      ++count;
    }
  }
  evidence_kernels->protos(count, candidate_rows, candidate_lengths, candidate_configs, proto_slots,
                           config_totals);
}

// Turns each total into a fixed-point average in which 65536 stands for 1. The divisor adds the
// number of features and the configuration's length, matching the two sources of evidence. With 50
// features, a length of 50 and a total of 12800, the result is 12800 * 256 / 100 = 32768, which
// FindBestMatch reports as 0.5.
void ScratchEvidence::NormalizeSums(const INT_CLASS_STRUCT *class_template, int16_t num_features) {
  for (int c = 0; c < ConfigCount(class_template); ++c) {
    int64_t divisor = num_features + class_template->ConfigLengths[c];
    // No features and an empty configuration: nothing to normalise.
    if (divisor == 0) {
      config_totals[c] = 0;
      continue;
    }
    int64_t scaled = static_cast<int64_t>(config_totals[c]) * 256 / divisor;
    config_totals[c] = static_cast<int32_t>(ClipToRange<int64_t>(scaled, INT32_MIN, INT32_MAX));
  }
}

IntegerMatcher::IntegerMatcher(IntParam *classify_debug_level)
    : debug_level(classify_debug_level),
      lookup_limit(kEvidenceLookupLimit),
      product_shift(kEvidenceProductShift),
      lookup_shift(kEvidenceLookupShift),
      clip_limit(kEvidenceClipLimit) {
  for (int i = 0; i < 512; ++i) {
    // Entry i stands for a distance of i / 16384, since 2^18 / 2^32 = 2^-14. The evidence falls as
    // the distance grows: entry 0 gives 255, and a distance equal to kSimilarityCenter gives 255 /
    // 2, rounded to 128.
    double similarity = (static_cast<double>(i) * (1 << 18)) / 4294967296.0;
    double e = similarity / static_cast<double>(kSimilarityCenter);
    evidence_lookup[i] = static_cast<uint8_t>(255.0 / (e * e + 1.0) + 0.5);
  }
}

IntegerMatcher::ClassBounds IntegerMatcher::BoundsOf(const INT_CLASS_STRUCT *class_template,
                                                     const uint32_t *config_mask) {
  return {ProtoCount(class_template), ProtoSetCount(class_template),
          config_mask[0] & ConfigWordMask(class_template)};
}

// Finds the prototypes that one feature may match, prepares their rows and has the feature kernel
// score them into the tables. Returns the kernel's sum, which Match takes as a miss when it is 0.
// Calls for one sample build on each other through touched, so Clear must come before the first.
int IntegerMatcher::UpdateTablesForFeature(INT_CLASS_STRUCT *class_template,
                                           const ClassBounds &bounds, const uint32_t *proto_mask,
                                           int feature_num, const INT_FEATURE_STRUCT *feature,
                                           ScratchEvidence *tables, int debug) {
  // Four neighbouring values share a pruner bucket: 200 to 203 all fall in bucket 50.
  int x = feature->X >> 2;
  int y = feature->Y >> 2;
  int theta = feature->Theta >> 2;
  const int num_protos = bounds.num_protos;
  const uint32_t config_word = bounds.config_word;
  int count = 0;
  uint64_t *protos_out = tables->candidate_protos;
  uint16_t *rows_out = tables->candidate_rows;
  // The first eight bytes of a prototype, read as one word, are its
  // candidate word before the narrowing.
  const uint64_t narrow = PackCandidate(~0u, config_word);
  for (int s = 0; s < bounds.num_proto_sets; ++s) {
    const PROTO_SET_STRUCT *proto_set = class_template->ProtoSets[s];
    // The set's 64 prototypes at once.
    uint64_t candidates =
        Word64(proto_set->ProtoPruner[0][x]) & Word64(proto_set->ProtoPruner[1][y]) &
        Word64(proto_set->ProtoPruner[2][theta]) & Word64(proto_mask + s * kProtoPrunerWords);
    if (candidates == 0) {
      continue;
    }
    const int first = s * PROTOS_PER_PROTO_SET;
    // Prototypes beyond the class's count (a damaged file) share the spare row.
    const uint64_t inside = ProtosInSet(num_protos, s);
    // Only rows reached for the first time since Clear are zeroed; clearing one again would lose
    // the evidence of earlier features.
    uint64_t fresh = candidates & inside & ~tables->touched[s];
    tables->touched[s] |= fresh;
    for (; fresh != 0; fresh &= fresh - 1) {
      memset(&tables->proto_slots[first + __builtin_ctzll(fresh)], 0, sizeof(EvidenceRow));
    }
    // The common case, every candidate a prototype of the class and no
    // debug output, without the tests of the others.
    auto gather = [&](auto checked) {
      for (; candidates != 0; candidates &= candidates - 1) {
        int k = __builtin_ctzll(candidates);
        const INT_PROTO_STRUCT &proto = proto_set->Protos[k];
        uint64_t word;
        if constexpr (kProtoIsCandidate) {
          memcpy(&word, &proto, sizeof(word));
          word &= narrow;
        } else {
          word = PackCandidate(PackProtoParams(proto.A, proto.B, proto.C, proto.Angle),
                               proto.Configs[0] & config_word);
        }
        int row = first + k;
        // The type of checked settles this at compile time, so the common loop carries neither of
        // the tests inside.
        if constexpr (decltype(checked)::value) {
          if (debug & 8) {
            int evidence = ProtoEvidence(static_cast<uint32_t>(word), feature->X, feature->Y,
                                         feature->Theta, evidence_lookup);
            tprintf("F = %3d, P = %3d, E = %3d, Configs = ", feature_num, first + k, evidence);
            for (uint32_t bits = proto.Configs[0]; bits != 0; bits >>= 1) {
              tprintf("%c", (bits & 1) ? '1' : '0');
            }
            tprintf("\n");
          }
          if (((inside >> k) & 1) == 0) {
            row = kSpareRow;
          }
        }
        protos_out[count] = word;
        rows_out[count] = static_cast<uint16_t>(row);
        ++count;
      }
    };
    if ((debug & 8) == 0 && (candidates & ~inside) == 0) {
      gather(std::false_type());
    } else {
      gather(std::true_type());
    }
  }
  FeatureCandidates candidates;
  candidates.count = count;
  candidates.protos = tables->candidate_protos;
  candidates.rows = tables->candidate_rows;
  // The kernel gets the full coordinates, not the buckets used for pruning, so the match is scored
  // at full resolution.
  int sum = evidence_kernels->feature(feature->X, feature->Y, feature->Theta, evidence_lookup,
                                      candidates, tables->proto_slots, tables->config_evidence,
                                      tables->config_totals);
  if (debug & 8) {
    tprintf("F=%3d, C=", feature_num);
    for (int c = 0; c < ConfigCount(class_template); ++c) {
      tprintf("%4d", tables->config_evidence[c]);
    }
    tprintf("\n");
  }
  return sum;
}

// Reports the normalised totals: fonts gets one entry per configuration, in order, including those
// that the mask left out, and the largest total becomes the rating. NormalizeSums must have run
// first, as the division by 65536 assumes its scale.
int IntegerMatcher::FindBestMatch(INT_CLASS_STRUCT *class_template, const ScratchEvidence &tables,
                                  UnicharRating *result) {
  result->fonts.clear();
  result->fonts.reserve(ConfigCount(class_template));
  int best = 0;
  result->config = 0;
  for (int c = 0; c < ConfigCount(class_template); ++c) {
    int total = tables.config_totals[c];
    if (*debug_level > 2) {
      tprintf("Config %d, rating=%d\n", c, total);
    }
    // Only a strictly larger total wins, so a tie goes to the lower configuration, and if none is
    // above 0 the result stays configuration 0 with rating 0.
    if (total > best) {
      best = total;
      result->config = static_cast<uint8_t>(c);
    }
    // A total of 65280 gives 65280 / 65536 * 32767, rounded to 32639. The clip keeps totals above
    // 65536 or below 0 from wrapping in the 16-bit score.
    double rating = total / 65536.0;
    result->fonts.emplace_back(
        c, static_cast<uint16_t>(ClipToRange(IntCastRounded(rating * 32767.0), 0, 32767)));
  }
  result->rating = best / 65536.0f;
  return best;
}

// Feeds the features one at a time and calls after_feature straight after each, while
// config_evidence still holds what that feature gave. An empty function is skipped, which lets
// FindGoodProtos pass nullptr.
void IntegerMatcher::ScoreFeatures(
    INT_CLASS_STRUCT *class_template, uint32_t *proto_mask, uint32_t *config_mask,
    int16_t num_features, const INT_FEATURE_STRUCT *features, int debug,
    const std::function<void(int, int, const ScratchEvidence &)> &after_feature,
    ScratchEvidence *tables) {
  tables->Clear(class_template);
  const ClassBounds bounds = BoundsOf(class_template, config_mask);
  for (int f = 0; f < num_features; ++f) {
    int sum =
        UpdateTablesForFeature(class_template, bounds, proto_mask, f, &features[f], tables, debug);
    if (after_feature) {
      after_feature(f, sum, *tables);
    }
  }
}

// PassFeatures may stand in for ScoreFeatures only if a prototype's bytes can be read as a
// candidate word, per-feature debug output is off and the kernels in use offer a match function.
bool IntegerMatcher::CanPass(int debug) {
  // Debug output is written feature by feature, by the plain path.
  return kProtoIsCandidate && (debug & 8) == 0 && evidence_kernels->match != nullptr;
}

// Describes the class and the features to the match kernel through raw pointers and lets it run
// the whole list. The kernel works on the rows, touched and config_totals of tables, where the
// later stages look for them. config_evidence is not handed over, so a caller that needs the
// evidence of single features cannot use this path. The return value is what Match stores as the
// number of misses.
int IntegerMatcher::PassFeatures(const INT_CLASS_STRUCT *class_template, const uint32_t *proto_mask,
                                 const uint32_t *config_mask, int16_t num_features,
                                 const INT_FEATURE_STRUCT *features, ScratchEvidence *tables) {
  tables->Clear(class_template);
  const ClassBounds bounds = BoundsOf(class_template, config_mask);
  PassSet sets[MAX_NUM_PROTO_SETS];
  for (int s = 0; s < bounds.num_proto_sets; ++s) {
    const PROTO_SET_STRUCT *proto_set = class_template->ProtoSets[s];
    sets[s].pruner = &proto_set->ProtoPruner[0][0][0];
    sets[s].protos = reinterpret_cast<const uint8_t *>(proto_set->Protos);
    sets[s].allowed = Word64(proto_mask + s * kProtoPrunerWords);
    sets[s].inside = ProtosInSet(bounds.num_protos, s);
  }
  MatchPass pass;
  pass.features = reinterpret_cast<const uint8_t *>(features);
  pass.num_features = num_features;
  pass.sets = sets;
  pass.num_sets = bounds.num_proto_sets;
  pass.proto_stride = sizeof(INT_PROTO_STRUCT);
  pass.narrow = PackCandidate(~0u, bounds.config_word);
  pass.lookup = evidence_lookup;
  pass.rows = tables->proto_slots;
  pass.spare_row = kSpareRow;
  pass.touched = tables->touched;
  pass.config_totals = tables->config_totals;
  return evidence_kernels->match(pass);
}

// Runs both stages for one class and leaves the rating, best configuration, font scores and miss
// count in result. Features count towards the totals first, then prototypes, and the normalising
// divisor covers both, so leaving out or swapping a step would skew the ratings.
void IntegerMatcher::Match(INT_CLASS_STRUCT *class_template, uint32_t *proto_mask,
                           uint32_t *config_mask, int16_t num_features,
                           const INT_FEATURE_STRUCT *features, UnicharRating *result,
                           int /*adapt_feature_threshold*/, int debug, bool /*separate_windows*/) {
  if (debug) {
    tprintf("Integer Matcher -------------------------------------------\n");
  }
  // The plain path below counts upwards in result, so the count has to start at 0 even if result
  // was used before.
  result->feature_misses = 0;
  // A feature that gave no configuration any evidence is a miss.
  // Only the rows of the class are cleared and read: no zero-filled
  // allocation per call.
  ScratchEvidence tables;
  if (CanPass(debug)) {
    result->feature_misses =
        PassFeatures(class_template, proto_mask, config_mask, num_features, features, &tables);
  } else {
    ScoreFeatures(
        class_template, proto_mask, config_mask, num_features, features, debug,
        [result](int, int sum, const ScratchEvidence &) {
          if (sum == 0) {
            result->feature_misses++;
          }
        },
        &tables);
  }
  tables.UpdateSumOfProtoEvidences(class_template, config_mask);
  tables.NormalizeSums(class_template, num_features);
  FindBestMatch(class_template, tables, result);
}

// Writes to proto_array, in ascending order, the prototypes whose average evidence reaches the
// threshold, and returns how many. The array needs room for every prototype of the class. The
// totals are not normalised here, because only the prototype rows are read.
int IntegerMatcher::FindGoodProtos(INT_CLASS_STRUCT *class_template, uint32_t *proto_mask,
                                   uint32_t *config_mask, int16_t num_features,
                                   INT_FEATURE_STRUCT *features, int16_t *proto_array,
                                   int adapt_proto_threshold, int debug) {
  if (debug) {
    tprintf("Find Good Protos -------------------------------------------\n");
  }
  ScratchEvidence tables;
  if (CanPass(debug)) {
    PassFeatures(class_template, proto_mask, config_mask, num_features, features, &tables);
  } else {
    ScoreFeatures(class_template, proto_mask, config_mask, num_features, features, debug, nullptr,
                  &tables);
  }
  int count = 0;
  for (int p = 0; p < ProtoCount(class_template); ++p) {
    int length = class_template->ProtoLengths[p];
    // A zero length (only a damaged file has one) averages to 0.
    int average = length == 0 ? 0 : SlotSum(tables, class_template, p) / length;
    // Slots that sum to 1000 over a length of 5 average 200, which passes a threshold of 200. A
    // threshold of 0 or less lets in even prototypes that no feature reached.
    if (average >= adapt_proto_threshold) {
      proto_array[count++] = static_cast<int16_t>(p);
    }
  }
  if (debug) {
    tprintf("Match Complete --------------------------------------------\n");
  }
  return count;
}

// Writes to feature_array, in order, the features whose best evidence in any one configuration
// stays below the threshold, and returns how many; the array needs room for num_features entries.
// It uses ScoreFeatures even where CanPass would hold, because it needs config_evidence after each
// feature.
int IntegerMatcher::FindBadFeatures(INT_CLASS_STRUCT *class_template, uint32_t *proto_mask,
                                    uint32_t *config_mask, int16_t num_features,
                                    INT_FEATURE_STRUCT *features, uint8_t *feature_array,
                                    int adapt_feature_threshold, int debug) {
  if (debug) {
    tprintf("Find Bad Features -------------------------------------------\n");
  }
  int count = 0;
  ScratchEvidence scratch;
  ScoreFeatures(
      class_template, proto_mask, config_mask, num_features, features, debug,
      [&](int f, int, const ScratchEvidence &tables) {
        int best = 0;
        for (int c = 0; c < ConfigCount(class_template); ++c) {
          best = std::max<int>(best, tables.config_evidence[c]);
        }
        if (best < adapt_feature_threshold) {
          feature_array[count++] = static_cast<uint8_t>(f);
        }
      },
      &scratch);
  if (debug) {
    tprintf("Match Complete --------------------------------------------\n");
  }
  return count;
}

// This is the clamped count that FindBestMatch loops over, so it equals the number of entries
// Match puts in fonts.
int IntegerMatcher::RatedConfigs(const INT_CLASS_STRUCT *class_template) {
  return ConfigCount(class_template);
}

// Works out the highest rating Match could give this class for so many features, without looking
// at them: each feature and each counted slot is taken to give the full 255. No configuration mask
// is applied, so the bound holds whatever the mask. With 50 features, a configuration length of 50
// and 40 counted slots, it is 255 * 90 * 256 / 100 = 58752, or about 0.896.
float IntegerMatcher::RatingBound(const INT_CLASS_STRUCT *class_template, int16_t num_features) {
  // Per configuration, the evidences its prototypes can add, as
  // UpdateSumOfProtoEvidences counts them.
  int64_t counted[MAX_NUM_CONFIGS] = {};
  const uint32_t config_word = ConfigWordMask(class_template);
  const int num_protos = ProtoCount(class_template);
  for (int p = 0; p < num_protos; ++p) {
    const INT_PROTO_STRUCT &proto =
        class_template->ProtoSets[ProtoSetIndex(p)]->Protos[ProtoIndexInSet(p)];
    // A row has kEvidenceSlots slots, so a longer prototype adds no more than that.
    int length = std::min<int>(class_template->ProtoLengths[p], kEvidenceSlots);
    for (uint32_t bits = proto.Configs[0] & config_word; bits != 0; bits &= bits - 1) {
      counted[__builtin_ctz(bits)] += length;
    }
  }
  // NormalizeSums and FindBestMatch on the largest totals: both only grow
  // with a total.
  int best = 0;
  for (int c = 0; c < ConfigCount(class_template); ++c) {
    // Totals are never negative: a divisor below 1 gives at most 0.
    int64_t divisor = num_features + class_template->ConfigLengths[c];
    if (divisor <= 0) {
      continue;
    }
    int64_t scaled = 255 * (std::max<int64_t>(num_features, 0) + counted[c]) * 256 / divisor;
    best = std::max(best, static_cast<int>(ClipToRange<int64_t>(scaled, INT32_MIN, INT32_MAX)));
  }
  return best / 65536.0f;
}

// Averages the rating, weighted by blob_length, with normalization_factor / 256, weighted by
// matcher_multiplier. A rating of 0.9, a length and a multiplier of 100 each and a factor of 64
// give (90 + 25) / 200 = 0.575. Weights that sum to 0 leave nothing to divide by, so the result is
// then 1.
float IntegerMatcher::ApplyCNCorrection(float rating, int blob_length, int normalization_factor,
                                        int matcher_multiplier) {
  // In 64 bits: the multiplier may be set to any int.
  const int64_t divisor = int64_t{blob_length} + matcher_multiplier;
  if (divisor == 0) {
    return 1.0f;
  }
  return (rating * blob_length +
          static_cast<float>(int64_t{matcher_multiplier} * normalization_factor) / 256.0f) /
         static_cast<float>(divisor);
}

} // namespace zorvangel
