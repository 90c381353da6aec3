/*
 * Scalar evidence kernels, and the two drivers that build a whole pass from a per-feature or
 * per-prototype kernel. RunMatchPass intersects pruner buckets to find each feature's candidates;
 * the feature kernel then files their evidences in the rows. RunProtoPass sums the rows whose
 * touched bits are set, so it has to follow the match pass on the same rows and touched words.
 * Both add to config_totals without clearing it.
 */
#include "evidence.h"

#include <cstring>

namespace zorvangel {

namespace {

int FeatureEvidenceGeneric(int x, int y, int theta, const uint8_t *lookup,
                           const FeatureCandidates &candidates, EvidenceRow *rows,
                           uint8_t *config_evidence, int32_t *config_totals) {
  memset(config_evidence, 0, kEvidenceConfigs);
  for (int k = 0; k < candidates.count; ++k) {
    int evidence = ProtoEvidence(static_cast<uint32_t>(candidates.protos[k]), x, y, theta, lookup);
    // No evidence raises no configuration and fills no slot.
    if (evidence == 0) {
      continue;
    }
    const auto value = static_cast<uint8_t>(evidence);
    for (auto bits = static_cast<uint32_t>(candidates.protos[k] >> 32); bits != 0;
         bits &= bits - 1) {
      uint8_t &best = config_evidence[__builtin_ctz(bits)];
      // The maximum, not the sum: several prototypes of one configuration count once per feature,
      // with their best.
      best = std::max(best, value);
    }
    // The evidence goes after every slot at least as large; the smallest
    // falls off a full row.
    uint8_t *slot = rows[candidates.rows[k]].slots;
    int i = 0;
    while (i < kEvidenceSlots && slot[i] >= value) {
      ++i;
    }
    if (i < kEvidenceSlots) {
      // Slots 9, 7, 4 with value 7 give i = 2 and become 9, 7, 7, 4. At the last slot the length
      // is 0 and the old value is simply overwritten.
      memmove(slot + i + 1, slot + i, kEvidenceSlots - 1 - i);
      slot[i] = value;
    }
  }
  int sum = 0;
  for (int c = 0; c < kEvidenceConfigs; ++c) {
    config_totals[c] += config_evidence[c];
    sum += config_evidence[c];
  }
  return sum;
}

void ProtoEvidenceGeneric(int count, const uint16_t *ids, const uint8_t *lengths,
                          const uint32_t *configs, const EvidenceRow *rows,
                          int32_t *config_totals) {
  for (int i = 0; i < count; ++i) {
    int filled = std::min<int>(lengths[i], kEvidenceSlots);
    int total = 0;
    for (int k = 0; k < filled; ++k) {
      total += rows[ids[i]].slots[k];
    }
    for (uint32_t bits = configs[i]; bits != 0; bits &= bits - 1) {
      config_totals[__builtin_ctz(bits)] += total;
    }
  }
}

uint64_t LoadWord(const void *where) {
  uint64_t word;
  // Copied bytewise because a prototype stride such as 12 leaves some words off an 8-byte
  // boundary.
  memcpy(&word, where, sizeof(word));
  return word;
}

// Two pruner words as one: bit k for prototype k of the set.
uint64_t PairWord(const uint32_t *words) {
  return static_cast<uint64_t>(words[0]) | static_cast<uint64_t>(words[1]) << 32;
}

int MatchPassGeneric(const MatchPass &pass) {
  return RunMatchPass(pass, FeatureEvidenceGeneric);
}

void ProtoPassGeneric(const ProtoPass &pass) {
  RunProtoPass(pass, ProtoEvidenceGeneric);
}

} // namespace

void RunProtoPass(const ProtoPass &pass, ProtoEvidenceKernel protos) {
  uint16_t ids[64 * kPassSets];
  uint8_t lengths[64 * kPassSets];
  uint32_t configs[64 * kPassSets];
  int count = 0;
  const int num_sets = std::min(pass.num_sets, kPassSets);
  for (int s = 0; s < num_sets; ++s) {
    for (uint64_t bits = pass.touched[s]; bits != 0; bits &= bits - 1) {
      int k = __builtin_ctzll(bits);
      uint32_t word;
      // Offset 4 is the high half of the candidate word in little-endian order: the
      // configurations.
      memcpy(&word, pass.sets[s].protos + k * pass.proto_stride + 4, sizeof(word));
      word &= pass.config_word;
      if (word == 0) {
        continue;
      }
      ids[count] = static_cast<uint16_t>(64 * s + k);
      lengths[count] = pass.lengths[64 * s + k];
      configs[count] = word;
      ++count;
    }
  }
  protos(count, ids, lengths, configs, pass.rows, pass.config_totals);
}

int RunMatchPass(const MatchPass &pass, FeatureEvidenceKernel feature) {
  // Words per table, two to a bucket: x = 130 falls in bucket 32, words 64 and 65, and the y table
  // starts at word 128.
  constexpr int kPrunerTable = 2 * kPassBuckets;
  uint64_t words[64 * kPassSets];
  uint16_t rows[64 * kPassSets];
  uint8_t config_evidence[kEvidenceConfigs];
  const int num_sets = std::min(pass.num_sets, kPassSets);
  int misses = 0;
  for (int f = 0; f < pass.num_features; ++f) {
    const uint8_t *at = pass.features + 4 * f;
    const int x = at[0];
    const int y = at[1];
    const int theta = at[2];
    int count = 0;
    for (int s = 0; s < num_sets; ++s) {
      const PassSet &set = pass.sets[s];
      uint64_t candidates =
          PairWord(set.pruner + 2 * (x >> 2)) & PairWord(set.pruner + kPrunerTable + 2 * (y >> 2)) &
          PairWord(set.pruner + 2 * kPrunerTable + 2 * (theta >> 2)) & set.allowed;
      // Rows are cleared on first reach, not up front. A touched bit already set on entry keeps
      // its row's old evidences in play.
      uint64_t fresh = candidates & set.inside & ~pass.touched[s];
      pass.touched[s] |= fresh;
      for (; fresh != 0; fresh &= fresh - 1) {
        memset(&pass.rows[64 * s + __builtin_ctzll(fresh)], 0, sizeof(EvidenceRow));
      }
      for (; candidates != 0; candidates &= candidates - 1) {
        int k = __builtin_ctzll(candidates);
        // The mask covers the whole word, so its low half must be all ones or the packed line and
        // direction would change.
        words[count] = LoadWord(set.protos + k * pass.proto_stride) & pass.narrow;
        // The spare row gets no touched bit, so evidences filed there never reach RunProtoPass.
        rows[count] =
            static_cast<uint16_t>(((set.inside >> k) & 1) != 0 ? 64 * s + k : pass.spare_row);
        ++count;
      }
    }
    FeatureCandidates candidates;
    candidates.count = count;
    candidates.protos = words;
    candidates.rows = rows;
    // Also called with no candidates: it then returns 0 and the feature counts as a miss.
    if (feature(x, y, theta, pass.lookup, candidates, pass.rows, config_evidence,
                pass.config_totals) == 0) {
      ++misses;
    }
  }
  return misses;
}

const EvidenceKernels kEvidenceGeneric = {"generic", FeatureEvidenceGeneric, ProtoEvidenceGeneric,
                                          MatchPassGeneric, ProtoPassGeneric};

// Constant-initialised, so a match before detection runs the generic kernels.
const EvidenceKernels *evidence_kernels = &kEvidenceGeneric;

} // namespace zorvangel
