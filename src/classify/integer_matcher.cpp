#include "integer_matcher.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "helpers.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Calls visit(bit) for every set bit of word, lowest first.
template <typename Visit>
void ForEachBit(uint32_t word, Visit visit) {
  while (word != 0) {
    visit(__builtin_ctz(word));
    word &= word - 1;
  }
}

// Classes from a damaged file may claim more than the arrays hold.
int ConfigCount(const INT_CLASS_STRUCT *c) {
  return std::min<int>(c->NumConfigs, MAX_NUM_CONFIGS);
}
int ProtoSetCount(const INT_CLASS_STRUCT *c) {
  return std::min<int>(c->NumProtoSets, MAX_NUM_PROTO_SETS);
}
int ProtoCount(const INT_CLASS_STRUCT *c) {
  return std::min<int>({c->NumProtos, MAX_NUM_PROTOS, ProtoSetCount(c) * PROTOS_PER_PROTO_SET,
                        static_cast<int>(c->ProtoLengths.size())});
}
// How many of a prototype's slots count.
int SlotCount(const INT_CLASS_STRUCT *c, int p) {
  return std::min<int>(c->ProtoLengths[p], kMaxProtoSlots);
}
// Only the filled slots are read: the rest would add zeros.
int SlotSum(const ScratchEvidence &tables, const INT_CLASS_STRUCT *c, int p) {
  int sum = 0;
  int filled = std::min<int>(SlotCount(c, p), tables.slots_filled[p]);
  for (int i = 0; i < filled; ++i) {
    sum += tables.proto_slots[p][i];
  }
  return sum;
}

} // namespace

void ScratchEvidence::Clear(const INT_CLASS_STRUCT *class_template) {
  // Configurations beyond the count may be written (a damaged file), never
  // read; cleared whole so that nothing uninitialised is compared.
  memset(config_evidence, 0, sizeof(config_evidence));
  memset(config_totals, 0, sizeof(config_totals[0]) * ConfigCount(class_template));
  // A slot is read only once filled, so the counts are all that is cleared.
  memset(slots_filled, 0, sizeof(slots_filled[0]) * ProtoCount(class_template));
}

void ScratchEvidence::ClearFeatureEvidence(const INT_CLASS_STRUCT *class_template) {
  memset(config_evidence, 0, sizeof(config_evidence[0]) * ConfigCount(class_template));
}

void ScratchEvidence::UpdateSumOfProtoEvidences(const INT_CLASS_STRUCT *class_template,
                                                const uint32_t *config_mask) {
  int num_protos = ProtoCount(class_template);
  for (int p = 0; p < num_protos; ++p) {
    const INT_PROTO_STRUCT &proto =
        class_template->ProtoSets[ProtoSetIndex(p)]->Protos[ProtoIndexInSet(p)];
    int total = SlotSum(*this, class_template, p);
    if (total == 0) {
      continue;
    }
    ForEachBit(proto.Configs[0] & config_mask[0], [&](int c) { config_totals[c] += total; });
  }
}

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
      lookup_limit(511),
      product_shift(0),
      lookup_shift(18),
      clip_limit(16383) {
  for (int i = 0; i < 512; ++i) {
    double similarity = (static_cast<double>(i) * (1 << 18)) / 4294967296.0;
    double e = similarity / static_cast<double>(kSimilarityCenter);
    evidence_lookup[i] = static_cast<uint8_t>(255.0 / (e * e + 1.0) + 0.5);
  }
}

inline int IntegerMatcher::Evidence(const INT_PROTO_STRUCT &proto,
                                    const INT_FEATURE_STRUCT &feature) const {
  int32_t d = 2 * proto.A * (feature.X - 128) - proto.B * (feature.Y - 128) + 512 * proto.C;
  int32_t a = 256 * static_cast<int8_t>(static_cast<uint8_t>(feature.Theta - proto.Angle));
  if (d < 0) {
    d = ~d;
  }
  if (a < 0) {
    a = ~a;
  }
  uint32_t dist = std::min(static_cast<uint32_t>(d) >> product_shift, clip_limit);
  uint32_t angle = std::min(static_cast<uint32_t>(a) >> product_shift, clip_limit);
  uint32_t sum = (dist * dist + angle * angle) >> lookup_shift;
  return sum > lookup_limit ? 0 : evidence_lookup[sum];
}

int IntegerMatcher::UpdateTablesForFeature(INT_CLASS_STRUCT *class_template, uint32_t *proto_mask,
                                           uint32_t *config_mask, int feature_num,
                                           const INT_FEATURE_STRUCT *feature,
                                           ScratchEvidence *tables, int debug) {
  tables->ClearFeatureEvidence(class_template);
  int x = feature->X >> 2;
  int y = feature->Y >> 2;
  int theta = feature->Theta >> 2;
  int num_protos = ProtoCount(class_template);
  const uint8_t *lengths = class_template->ProtoLengths.data();
  const uint32_t config_word = config_mask[0];
  for (int s = 0; s < ProtoSetCount(class_template); ++s) {
    const PROTO_SET_STRUCT *proto_set = class_template->ProtoSets[s];
    for (int w = 0; w < kProtoPrunerWords; ++w) {
      uint32_t candidates = proto_set->ProtoPruner[0][x][w] & proto_set->ProtoPruner[1][y][w] &
                            proto_set->ProtoPruner[2][theta][w] &
                            proto_mask[s * kProtoPrunerWords + w];
      int first = s * PROTOS_PER_PROTO_SET + w * 32;
      for (; candidates != 0; candidates &= candidates - 1) {
        int k = __builtin_ctz(candidates);
        int p = first + k;
        const INT_PROTO_STRUCT &proto = proto_set->Protos[w * 32 + k];
        int evidence = Evidence(proto, *feature);
        if (debug & 8) {
          tprintf("F = %3d, P = %3d, E = %3d, Configs = ", feature_num, p, evidence);
          for (uint32_t bits = proto.Configs[0]; bits != 0; bits >>= 1) {
            tprintf("%c", (bits & 1) ? '1' : '0');
          }
          tprintf("\n");
        }
        // No evidence raises no configuration and fills no slot.
        if (evidence == 0) {
          continue;
        }
        const auto value = static_cast<uint8_t>(evidence);
        ForEachBit(proto.Configs[0] & config_word, [&](int c) {
          uint8_t &best = tables->config_evidence[c];
          best = std::max(best, value);
        });
        // A slot beyond the stored lengths holds no converted prototype.
        int slots = p < num_protos ? std::min<int>(lengths[p], kMaxProtoSlots) : 0;
        if (slots == 0) {
          continue;
        }
        // The slots stay descending with the zeros last: the evidence goes
        // after every slot at least as large, the smallest falls off a full
        // list.
        uint8_t *slot = tables->proto_slots[p];
        int i;
        if (tables->slots_filled[p] < slots) {
          i = tables->slots_filled[p]++;
        } else if (slot[slots - 1] < value) {
          i = slots - 1;
        } else {
          continue;
        }
        while (i > 0 && slot[i - 1] < value) {
          slot[i] = slot[i - 1];
          --i;
        }
        slot[i] = value;
      }
    }
  }
  if (debug & 8) {
    tprintf("F=%3d, C=", feature_num);
    for (int c = 0; c < ConfigCount(class_template); ++c) {
      tprintf("%4d", tables->config_evidence[c]);
    }
    tprintf("\n");
  }
  int sum = 0;
  for (int c = 0; c < ConfigCount(class_template); ++c) {
    tables->config_totals[c] += tables->config_evidence[c];
    sum += tables->config_evidence[c];
  }
  return sum;
}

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
    if (total > best) {
      best = total;
      result->config = static_cast<uint8_t>(c);
    }
    double rating = total / 65536.0;
    result->fonts.emplace_back(
        c, static_cast<uint16_t>(ClipToRange(IntCastRounded(rating * 32767.0), 0, 32767)));
  }
  result->rating = best / 65536.0f;
  return best;
}

void IntegerMatcher::ScoreFeatures(
    INT_CLASS_STRUCT *class_template, uint32_t *proto_mask, uint32_t *config_mask,
    int16_t num_features, const INT_FEATURE_STRUCT *features, int debug,
    const std::function<void(int, int, const ScratchEvidence &)> &after_feature,
    ScratchEvidence *tables) {
  tables->Clear(class_template);
  for (int f = 0; f < num_features; ++f) {
    int sum = UpdateTablesForFeature(class_template, proto_mask, config_mask, f, &features[f],
                                     tables, debug);
    if (after_feature) {
      after_feature(f, sum, *tables);
    }
  }
}

void IntegerMatcher::Match(INT_CLASS_STRUCT *class_template, uint32_t *proto_mask,
                           uint32_t *config_mask, int16_t num_features,
                           const INT_FEATURE_STRUCT *features, UnicharRating *result,
                           int /*adapt_feature_threshold*/, int debug, bool /*separate_windows*/) {
  if (debug) {
    tprintf("Integer Matcher -------------------------------------------\n");
  }
  result->feature_misses = 0;
  // A feature that gave no configuration any evidence is a miss.
  // Only the rows of the class are cleared and read: no zero-filled
  // allocation per call.
  ScratchEvidence tables;
  ScoreFeatures(
      class_template, proto_mask, config_mask, num_features, features, debug,
      [result](int, int sum, const ScratchEvidence &) {
        if (sum == 0) {
          result->feature_misses++;
        }
      },
      &tables);
  tables.UpdateSumOfProtoEvidences(class_template, config_mask);
  tables.NormalizeSums(class_template, num_features);
  FindBestMatch(class_template, tables, result);
}

int IntegerMatcher::FindGoodProtos(INT_CLASS_STRUCT *class_template, uint32_t *proto_mask,
                                   uint32_t *config_mask, int16_t num_features,
                                   INT_FEATURE_STRUCT *features, int16_t *proto_array,
                                   int adapt_proto_threshold, int debug) {
  if (debug) {
    tprintf("Find Good Protos -------------------------------------------\n");
  }
  ScratchEvidence tables;
  ScoreFeatures(class_template, proto_mask, config_mask, num_features, features, debug, nullptr,
                &tables);
  int count = 0;
  for (int p = 0; p < ProtoCount(class_template); ++p) {
    int length = class_template->ProtoLengths[p];
    // A zero length (only a damaged file has one) averages to 0.
    int average = length == 0 ? 0 : SlotSum(tables, class_template, p) / length;
    if (average >= adapt_proto_threshold) {
      proto_array[count++] = static_cast<int16_t>(p);
    }
  }
  if (debug) {
    tprintf("Match Complete --------------------------------------------\n");
  }
  return count;
}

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

float IntegerMatcher::ApplyCNCorrection(float rating, int blob_length, int normalization_factor,
                                        int matcher_multiplier) {
  int divisor = blob_length + matcher_multiplier;
  if (divisor == 0) {
    return 1.0f;
  }
  return (rating * blob_length +
          static_cast<float>(matcher_multiplier * normalization_factor) / 256.0f) /
         divisor;
}

} // namespace zorvangel
