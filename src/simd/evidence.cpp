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

} // namespace

const EvidenceKernels kEvidenceGeneric = {"generic", FeatureEvidenceGeneric, ProtoEvidenceGeneric};

// Constant-initialised, so a match before detection runs the generic kernels.
const EvidenceKernels *evidence_kernels = &kEvidenceGeneric;

} // namespace zorvangel
