// The integer matcher's innermost steps as kernels: the evidence of one
// feature for each of its candidate prototypes, the best evidence per
// configuration, each prototype's list of best evidences, and the sums of
// those lists into the configurations. All integer arithmetic: every
// kernel gives the same numbers as the generic one, which is the
// reference.
#ifndef ZORVANGEL_SIMD_EVIDENCE_H_
#define ZORVANGEL_SIMD_EVIDENCE_H_

#include <algorithm>
#include <cstdint>

namespace zorvangel {

// The evidence curve's constants.
constexpr uint32_t kEvidenceLookupLimit = 511;
constexpr uint32_t kEvidenceProductShift = 0;
constexpr uint32_t kEvidenceLookupShift = 18;
constexpr uint32_t kEvidenceClipLimit = 16383;
// The vector kernels square the clipped terms as 16-bit values.
static_assert(kEvidenceClipLimit <= 32767, "clipped terms must fit 16 bits");

// Evidences kept per prototype, and configurations that take evidence.
constexpr int kEvidenceSlots = 24;
constexpr int kEvidenceConfigs = 32;

// One prototype's best evidences, descending, 0 for empty. Only the first
// kEvidenceSlots bytes count; the rest pad the row to one vector and hold
// whatever the kernels leave there.
struct alignas(32) EvidenceRow {
  uint8_t slots[32];
};

// A prototype's line and direction packed into one word:
// A | B << 8 | C << 16 | Angle << 24 (A and C signed bytes).
inline uint32_t PackProtoParams(int8_t a, uint8_t b, int8_t c, uint8_t angle) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(b) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(angle) << 24;
}

// The index into the evidence lookup of the feature (x, y, theta) and the
// prototype params; beyond kEvidenceLookupLimit the evidence is 0.
inline uint32_t EvidenceIndex(uint32_t params, int x, int y, int theta) {
  const int a_param = static_cast<int8_t>(params & 0xff);
  const int b_param = static_cast<int>((params >> 8) & 0xff);
  const int c_param = static_cast<int8_t>((params >> 16) & 0xff);
  const int angle = static_cast<int>(params >> 24);
  int32_t d = 2 * a_param * (x - 128) - b_param * (y - 128) + 512 * c_param;
  int32_t a = 256 * static_cast<int8_t>(static_cast<uint8_t>(theta - angle));
  if (d < 0) {
    d = ~d;
  }
  if (a < 0) {
    a = ~a;
  }
  uint32_t dist = std::min(static_cast<uint32_t>(d) >> kEvidenceProductShift, kEvidenceClipLimit);
  uint32_t turn = std::min(static_cast<uint32_t>(a) >> kEvidenceProductShift, kEvidenceClipLimit);
  return (dist * dist + turn * turn) >> kEvidenceLookupShift;
}

// The evidence 0..255 that the feature gives the prototype; lookup has
// kEvidenceLookupLimit + 1 entries.
inline int ProtoEvidence(uint32_t params, int x, int y, int theta, const uint8_t *lookup) {
  uint32_t index = EvidenceIndex(params, x, y, theta);
  return index > kEvidenceLookupLimit ? 0 : lookup[index];
}

// A candidate prototype in one word: its packed params low, the
// configurations it may raise (bit c for configuration c, already narrowed
// to the match's) high.
inline uint64_t PackCandidate(uint32_t params, uint32_t configs) {
  return static_cast<uint64_t>(params) | static_cast<uint64_t>(configs) << 32;
}

// One feature's candidate prototypes, count of each: the candidate (see
// PackCandidate) and the row that keeps its evidences.
struct FeatureCandidates {
  int count = 0;
  const uint64_t *protos = nullptr;
  const uint16_t *rows = nullptr;
};

// Compares the feature (x, y, theta) with every candidate. Writes into
// config_evidence[0..31] each configuration's best evidence, inserts every
// non-zero evidence into its row (a full row drops its smallest), adds
// config_evidence into config_totals[0..31] and returns the sum of
// config_evidence.
using FeatureEvidenceKernel = int (*)(int x, int y, int theta, const uint8_t *lookup,
                                      const FeatureCandidates &candidates, EvidenceRow *rows,
                                      uint8_t *config_evidence, int32_t *config_totals);
// For each i < count: total = the sum of the first
// min(lengths[i], kEvidenceSlots) slots of rows[ids[i]]; adds total to
// config_totals[c] for every bit c of configs[i].
using ProtoEvidenceKernel = void (*)(int count, const uint16_t *ids, const uint8_t *lengths,
                                     const uint32_t *configs, const EvidenceRow *rows,
                                     int32_t *config_totals);

// One prototype set as the match pass reads it: its pruner, three tables
// (x, y, direction) of kPassBuckets buckets of two words, bit k of the pair
// for prototype k; and its 64 prototypes, stride bytes apart, whose first
// eight bytes are each one's candidate word (see PackCandidate) before the
// narrowing.
constexpr int kPassBuckets = 64;
// The most sets a pass takes: more would be dropped, so a caller's sets
// must never exceed it.
constexpr int kPassSets = 8;
struct PassSet {
  const uint32_t *pruner = nullptr;
  const uint8_t *protos = nullptr;
  // The prototypes the match may compare, and those that keep evidence in
  // their own row (the others share the spare row).
  uint64_t allowed = 0;
  uint64_t inside = 0;
};

// Every feature of one match against every set. A feature is four bytes
// (x, y, theta, unused); its bucket in each table is its value / 4.
// Candidate k of set s keeps its evidences in rows[64 s + k] when inside,
// else in rows[spare_row]; a row inside is cleared when a feature first
// reaches it, and touched[s] gets its bit. Each feature's configuration
// evidences are added into config_totals[0..31].
struct MatchPass {
  const uint8_t *features = nullptr;
  int num_features = 0;
  const PassSet *sets = nullptr;
  int num_sets = 0;
  int proto_stride = 0;
  // Anded with every candidate word: the match's configurations.
  uint64_t narrow = 0;
  const uint8_t *lookup = nullptr;
  EvidenceRow *rows = nullptr;
  int spare_row = 0;
  uint64_t *touched = nullptr;
  int32_t *config_totals = nullptr;
};
// Returns the number of features that gave no configuration any evidence.
using MatchEvidenceKernel = int (*)(const MatchPass &pass);
// The pass one feature at a time through feature, for kernels that have no
// pass of their own.
int RunMatchPass(const MatchPass &pass, FeatureEvidenceKernel feature);

// The prototype step over every row a match pass reached: for each bit k
// of touched[s] whose candidate word's configurations (its high half) meet
// config_word, the sum of the first min(lengths[64 s + k], kEvidenceSlots)
// slots of rows[64 s + k] is added to config_totals[c] for every bit c they
// share.
struct ProtoPass {
  const PassSet *sets = nullptr;
  int num_sets = 0;
  int proto_stride = 0;
  const uint64_t *touched = nullptr;
  const uint8_t *lengths = nullptr;
  uint32_t config_word = 0;
  const EvidenceRow *rows = nullptr;
  int32_t *config_totals = nullptr;
};
using ProtoPassKernel = void (*)(const ProtoPass &pass);
// The step through protos, for kernels that have no pass of their own.
void RunProtoPass(const ProtoPass &pass, ProtoEvidenceKernel protos);

struct EvidenceKernels {
  const char *name;
  FeatureEvidenceKernel feature;
  ProtoEvidenceKernel protos;
  MatchEvidenceKernel match;
  ProtoPassKernel proto_pass;
};

extern const EvidenceKernels kEvidenceGeneric;
// These need the processor features their names say; each is compiled in
// its own file with the matching instruction-set flags.
extern const EvidenceKernels kEvidenceSSE;
extern const EvidenceKernels kEvidenceAVX2;

// The kernels selected for this process (see SIMDDetect).
extern const EvidenceKernels *evidence_kernels;

} // namespace zorvangel

#endif // ZORVANGEL_SIMD_EVIDENCE_H_
