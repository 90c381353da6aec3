// The matcher's evidence kernels: every kernel the processor runs gives
// the generic kernel's numbers on random and edge-case candidates, and the
// generic kernel keeps each row the best evidences in descending order.
#include "evidence.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "simddetect.h"

namespace zorvangel {
namespace {

// The matcher's own curve: 255 at a perfect match, 14 at the last entry.
std::vector<uint8_t> Lookup() {
  std::vector<uint8_t> lookup(kEvidenceLookupLimit + 1);
  for (uint32_t i = 0; i <= kEvidenceLookupLimit; ++i) {
    double e = (i / 16384.0) / 0.0075;
    lookup[i] = static_cast<uint8_t>(255.0 / (e * e + 1.0) + 0.5);
  }
  return lookup;
}

constexpr int kRows = 40;

// Everything one call reads and writes.
struct Call {
  int x = 128;
  int y = 128;
  int theta = 0;
  std::vector<uint32_t> params;
  std::vector<uint32_t> configs;
  std::vector<uint16_t> rows;
  std::vector<EvidenceRow> slots = std::vector<EvidenceRow>(kRows);
  uint8_t config_evidence[kEvidenceConfigs] = {};
  int32_t config_totals[kEvidenceConfigs] = {};
  int sum = -1;
  // Where the candidates go, when not in a vector of their own.
  uint64_t *protos_at = nullptr;

  void Run(const EvidenceKernels &kernels, const std::vector<uint8_t> &lookup) {
    std::vector<uint64_t> protos(protos_at == nullptr ? params.size() : 0);
    uint64_t *where = protos_at == nullptr ? protos.data() : protos_at;
    for (size_t k = 0; k < params.size(); ++k) {
      where[k] = PackCandidate(params[k], configs[k]);
    }
    FeatureCandidates candidates;
    candidates.count = static_cast<int>(params.size());
    candidates.protos = where;
    candidates.rows = rows.data();
    sum = kernels.feature(x, y, theta, lookup.data(), candidates, slots.data(), config_evidence,
                          config_totals);
  }
};

// What every kernel must agree on: the pad bytes of a row are not part of
// the result.
void ExpectSameResult(const Call &got, const Call &want, const std::string &where) {
  EXPECT_EQ(got.sum, want.sum) << where;
  for (int c = 0; c < kEvidenceConfigs; ++c) {
    EXPECT_EQ(got.config_evidence[c], want.config_evidence[c]) << where << " config " << c;
    EXPECT_EQ(got.config_totals[c], want.config_totals[c]) << where << " config " << c;
  }
  for (int r = 0; r < kRows; ++r) {
    for (int i = 0; i < kEvidenceSlots; ++i) {
      ASSERT_EQ(got.slots[r].slots[i], want.slots[r].slots[i])
          << where << " row " << r << " slot " << i;
    }
  }
}

// A descending row of n evidences, random or all equal to value.
EvidenceRow FilledRow(std::mt19937 &rng, int n, int value) {
  EvidenceRow row{};
  std::uniform_int_distribution<int> any(1, 255);
  std::vector<int> values(n);
  for (int &v : values) {
    v = value > 0 ? value : any(rng);
  }
  std::sort(values.rbegin(), values.rend());
  for (int i = 0; i < n; ++i) {
    row.slots[i] = static_cast<uint8_t>(values[i]);
  }
  return row;
}

// Params with the given lookup index for the feature (128, 128, 0), found by
// search; every index up to the limit and beyond it is reachable.
uint32_t ParamsWithIndex(uint32_t wanted, int *x, int *y) {
  for (int a = -128; a < 128; ++a) {
    for (int fx = 0; fx < 256; ++fx) {
      for (int fy : {128, 0, 255}) {
        for (int b : {0, 1, 255}) {
          uint32_t params = PackProtoParams(static_cast<int8_t>(a), static_cast<uint8_t>(b), 0, 0);
          if (EvidenceIndex(params, fx, fy, 0) == wanted) {
            *x = fx;
            *y = fy;
            return params;
          }
        }
      }
    }
  }
  ADD_FAILURE() << "no params with index " << wanted;
  return 0;
}

// A random call of count candidates; rows repeat, as the spare row does.
Call RandomCall(std::mt19937 &rng, int count) {
  Call call;
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> row(0, kRows - 1);
  std::uniform_int_distribution<uint32_t> word;
  // Near the centre of the feature space the evidences are mostly non-zero.
  std::uniform_int_distribution<int> near(-6, 6);
  call.x = byte(rng);
  call.y = byte(rng);
  call.theta = byte(rng);
  for (int k = 0; k < count; ++k) {
    int kind = k % 4;
    uint32_t params =
        kind == 0 ? word(rng)
                  : PackProtoParams(static_cast<int8_t>(near(rng)), static_cast<uint8_t>(near(rng)),
                                    static_cast<int8_t>(near(rng) / 3),
                                    static_cast<uint8_t>(call.theta + near(rng)));
    call.params.push_back(params);
    uint32_t configs = kind == 1 ? ~0u : kind == 2 ? 0u : word(rng);
    call.configs.push_back(configs);
    call.rows.push_back(static_cast<uint16_t>(row(rng)));
  }
  for (int r = 0; r < kRows; ++r) {
    int filled = r % 3 == 0 ? 0 : r % 3 == 1 ? kEvidenceSlots : r % kEvidenceSlots;
    call.slots[r] = FilledRow(rng, filled, r % 5 == 0 ? 14 : 0);
  }
  for (int32_t &total : call.config_totals) {
    total = static_cast<int32_t>(word(rng) % 100000);
  }
  return call;
}

struct KernelCase {
  const EvidenceKernels *kernels;
  std::function<bool()> available;
};

void PrintTo(const KernelCase &c, std::ostream *os) {
  *os << c.kernels->name;
}

const KernelCase kKernels[] = {
    {&kEvidenceGeneric, [] { return true; }},
    {&kEvidenceSSE, [] { return SIMDDetect::sse_available(); }},
    {&kEvidenceAVX2, [] { return SIMDDetect::avx2_available(); }},
};

class EvidenceKernelTest : public ::testing::TestWithParam<KernelCase> {
 protected:
  void SetUp() override {
    if (!GetParam().available()) {
      GTEST_SKIP() << GetParam().kernels->name << " is not supported by this processor";
    }
  }
  const EvidenceKernels &Kernels() const { return *GetParam().kernels; }
  const std::vector<uint8_t> lookup_ = Lookup();
};

TEST_P(EvidenceKernelTest, FeatureStepMatchesGenericOnRandomCandidates) {
  std::mt19937 rng(61);
  // Counts around every vector width, and the most a class can have.
  for (int count : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 100, 512}) {
    for (int trial = 0; trial < 20; ++trial) {
      Call want = RandomCall(rng, count);
      Call got = want;
      want.Run(kEvidenceGeneric, lookup_);
      got.Run(Kernels(), lookup_);
      ExpectSameResult(got, want, std::string(Kernels().name) + " count " + std::to_string(count));
      if (HasFatalFailure()) {
        return;
      }
    }
  }
}

TEST_P(EvidenceKernelTest, EvidenceAtTheEndsOfTheCurve) {
  std::mt19937 rng(7);
  // Index 0 is 255, 511 the last entry, 512 and far beyond give nothing;
  // the largest terms are clipped before squaring.
  struct Case {
    uint32_t index;
    int evidence;
  };
  for (Case c : {Case{0, 255}, Case{kEvidenceLookupLimit, lookup_[kEvidenceLookupLimit]},
                 Case{kEvidenceLookupLimit + 1, 0}}) {
    Call want;
    uint32_t params = ParamsWithIndex(c.index, &want.x, &want.y);
    ASSERT_EQ(ProtoEvidence(params, want.x, want.y, 0, lookup_.data()), c.evidence);
    want.theta = 0;
    // The same prototype nine times: the lanes of every width and a tail.
    for (int k = 0; k < 9; ++k) {
      want.params.push_back(params);
      want.configs.push_back(1u << k | 1u << 31);
      want.rows.push_back(static_cast<uint16_t>(k % 3));
    }
    Call got = want;
    want.Run(kEvidenceGeneric, lookup_);
    got.Run(Kernels(), lookup_);
    ExpectSameResult(got, want, std::string(Kernels().name) + " index " + std::to_string(c.index));
    EXPECT_EQ(got.config_evidence[0], c.evidence);
    EXPECT_EQ(got.config_evidence[31], c.evidence);
    EXPECT_EQ(got.sum, 10 * c.evidence);
  }
  // Clipped terms: the farthest line and the opposite direction.
  Call want;
  want.x = 255;
  want.y = 0;
  want.theta = 128;
  want.params = {PackProtoParams(127, 0, 127, 0), PackProtoParams(-128, 255, -128, 0),
                 PackProtoParams(0, 0, 0, 0)};
  want.configs = {~0u, ~0u, ~0u};
  want.rows = {0, 1, 2};
  Call got = want;
  want.Run(kEvidenceGeneric, lookup_);
  got.Run(Kernels(), lookup_);
  ExpectSameResult(got, want, std::string(Kernels().name) + " clipped");
  EXPECT_EQ(got.sum, 0);
}

// Candidates that end where readable memory ends: no lane past the count
// is read.
TEST_P(EvidenceKernelTest, NothingPastTheLastCandidateIsRead) {
  const long page = sysconf(_SC_PAGESIZE);
  void *memory =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, memory);
  char *end = static_cast<char *>(memory) + page;
  ASSERT_EQ(0, mprotect(end, page, PROT_NONE));
  std::mt19937 rng(5);
  for (int count = 1; count <= 17; ++count) {
    Call want = RandomCall(rng, count);
    Call got = want;
    want.Run(kEvidenceGeneric, lookup_);
    got.protos_at = reinterpret_cast<uint64_t *>(end) - count;
    got.Run(Kernels(), lookup_);
    ExpectSameResult(got, want, std::string(Kernels().name) + " count " + std::to_string(count));
  }
  munmap(memory, 2 * page);
}

TEST_P(EvidenceKernelTest, ProtoStepMatchesGeneric) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> length(0, 255);
  std::uniform_int_distribution<int> row(0, kRows - 1);
  std::uniform_int_distribution<uint32_t> word;
  std::vector<EvidenceRow> rows(kRows);
  for (int r = 0; r < kRows; ++r) {
    // Empty, partly filled and full rows, some full at 255.
    rows[r] = FilledRow(rng, r % (kEvidenceSlots + 1), r % 4 == 0 ? 255 : 0);
    // Pad bytes hold what the kernels left there; they must not count.
    for (int i = kEvidenceSlots; i < 32; ++i) {
      rows[r].slots[i] = 200;
    }
  }
  for (int count : {0, 1, 2, 7, 8, 9, 24, 25, 100}) {
    std::vector<uint16_t> ids(count);
    std::vector<uint8_t> lengths(count);
    std::vector<uint32_t> configs(count);
    for (int i = 0; i < count; ++i) {
      ids[i] = static_cast<uint16_t>(row(rng));
      // Lengths below, at and above the slots kept.
      lengths[i] = static_cast<uint8_t>(i < kEvidenceSlots + 2 ? i : length(rng));
      configs[i] = i % 5 == 0 ? ~0u : i % 5 == 1 ? 0u : word(rng);
    }
    int32_t want[kEvidenceConfigs];
    int32_t got[kEvidenceConfigs];
    for (int c = 0; c < kEvidenceConfigs; ++c) {
      want[c] = got[c] = c * 1000;
    }
    kEvidenceGeneric.protos(count, ids.data(), lengths.data(), configs.data(), rows.data(), want);
    Kernels().protos(count, ids.data(), lengths.data(), configs.data(), rows.data(), got);
    for (int c = 0; c < kEvidenceConfigs; ++c) {
      EXPECT_EQ(got[c], want[c]) << Kernels().name << " count " << count << " config " << c;
    }
  }
}

// Everything one match pass reads and writes: sets of 64 prototypes of
// twelve bytes, as the matcher lays them out.
struct Pass {
  static constexpr int kStride = 12;
  static constexpr int kSpareRow = 8 * 64;
  // Bytes between prototypes in protos.
  int stride = kStride;
  std::vector<uint8_t> features;
  std::vector<std::vector<uint32_t>> pruners;
  std::vector<std::vector<uint8_t>> protos;
  std::vector<PassSet> sets;
  uint64_t narrow = ~0ull;
  std::vector<EvidenceRow> rows = std::vector<EvidenceRow>(kSpareRow + 1);
  uint64_t touched[8] = {};
  int32_t config_totals[kEvidenceConfigs] = {};
  int misses = -1;

  void Run(const EvidenceKernels &kernels, const std::vector<uint8_t> &lookup) {
    for (size_t s = 0; s < sets.size(); ++s) {
      sets[s].pruner = pruners[s].data();
      sets[s].protos = protos[s].data();
    }
    MatchPass pass;
    pass.features = features.data();
    pass.num_features = static_cast<int>(features.size() / 4);
    pass.sets = sets.data();
    pass.num_sets = static_cast<int>(sets.size());
    pass.proto_stride = stride;
    pass.narrow = narrow;
    pass.lookup = lookup.data();
    pass.rows = rows.data();
    pass.spare_row = kSpareRow;
    pass.touched = touched;
    pass.config_totals = config_totals;
    misses = kernels.match(pass);
  }
};

// num_sets sets whose pruner bits are set with the given chance in 8; the
// last set may be partly outside the class.
Pass RandomPass(std::mt19937 &rng, int num_sets, int num_features, int density) {
  Pass pass;
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> eighth(0, 7);
  std::uniform_int_distribution<int> near(-6, 6);
  std::uniform_int_distribution<uint32_t> word;
  for (int f = 0; f < num_features; ++f) {
    bool centre = f % 4 != 0;
    pass.features.push_back(static_cast<uint8_t>(centre ? 128 + near(rng) * 4 : byte(rng)));
    pass.features.push_back(static_cast<uint8_t>(centre ? 128 + near(rng) * 4 : byte(rng)));
    pass.features.push_back(static_cast<uint8_t>(byte(rng)));
    // The fourth byte is not part of the feature.
    pass.features.push_back(static_cast<uint8_t>(byte(rng)));
  }
  for (int s = 0; s < num_sets; ++s) {
    std::vector<uint32_t> pruner(3 * kPassBuckets * 2, 0);
    for (uint32_t &w : pruner) {
      for (int b = 0; b < 32; ++b) {
        w |= static_cast<uint32_t>(eighth(rng) < density) << b;
      }
    }
    pass.pruners.push_back(pruner);
    std::vector<uint8_t> protos(64 * Pass::kStride);
    for (int k = 0; k < 64; ++k) {
      uint8_t *p = &protos[k * Pass::kStride];
      for (int i = 0; i < Pass::kStride; ++i) {
        p[i] = static_cast<uint8_t>(byte(rng));
      }
      if (k % 3 != 0) {
        // Near the centre's lines, where evidences are mostly non-zero.
        p[0] = static_cast<uint8_t>(near(rng));
        p[1] = static_cast<uint8_t>(near(rng) + 8);
        p[2] = static_cast<uint8_t>(near(rng) / 3);
      }
    }
    pass.protos.push_back(protos);
    PassSet set;
    set.allowed = s % 3 == 1 ? (static_cast<uint64_t>(word(rng)) << 32 | word(rng)) : ~0ull;
    set.inside = s + 1 < num_sets ? ~0ull : (1ull << (1 + word(rng) % 63)) - 1;
    pass.sets.push_back(set);
  }
  pass.narrow = PackCandidate(~0u, word(rng) | word(rng));
  // Rows no feature reaches keep what they held.
  for (size_t r = 0; r < pass.rows.size(); ++r) {
    pass.rows[r] = FilledRow(rng, static_cast<int>(r % (kEvidenceSlots + 1)), 0);
  }
  for (int32_t &total : pass.config_totals) {
    total = static_cast<int32_t>(word(rng) % 100000);
  }
  return pass;
}

void ExpectSamePass(const Pass &got, const Pass &want, const std::string &where) {
  EXPECT_EQ(got.misses, want.misses) << where;
  for (int c = 0; c < kEvidenceConfigs; ++c) {
    EXPECT_EQ(got.config_totals[c], want.config_totals[c]) << where << " config " << c;
  }
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(got.touched[s], want.touched[s]) << where << " set " << s;
  }
  for (size_t r = 0; r < want.rows.size(); ++r) {
    for (int i = 0; i < kEvidenceSlots; ++i) {
      ASSERT_EQ(got.rows[r].slots[i], want.rows[r].slots[i])
          << where << " row " << r << " slot " << i;
    }
  }
}

TEST_P(EvidenceKernelTest, MatchPassMatchesGenericOnRandomSets) {
  std::mt19937 rng(29);
  struct Case {
    int sets;
    int features;
    int density;
  };
  // No sets, no features, sparse and dense pruners, every prototype of the
  // largest class a candidate of every feature.
  const Case cases[] = {{0, 10, 4},  {1, 0, 4},  {1, 1, 4},   {1, 90, 1}, {2, 60, 3},
                        {5, 120, 2}, {6, 40, 6}, {8, 200, 4}, {8, 30, 8}};
  for (const Case &k : cases) {
    for (int trial = 0; trial < 4; ++trial) {
      Pass want = RandomPass(rng, k.sets, k.features, k.density);
      Pass got = want;
      want.Run(kEvidenceGeneric, lookup_);
      got.Run(Kernels(), lookup_);
      ExpectSamePass(got, want,
                     std::string(Kernels().name) + " " + std::to_string(k.sets) + " sets, " +
                         std::to_string(k.features) + " features, density " +
                         std::to_string(k.density));
      if (HasFatalFailure()) {
        return;
      }
    }
  }
}

// A pass whose feature f reaches exactly the prototypes of reached[f]
// (64 s + k for prototype k of set s): feature f lies in x bucket f, whose
// pruner bits are those prototypes, and every y and direction bucket has
// them all. Prototypes for which far(p) holds lie so far from every
// feature that their evidence is 0; the others are near and give some.
Pass PassReaching(std::mt19937 &rng, int num_sets, const std::vector<std::vector<int>> &reached,
                  const std::function<bool(int)> &far) {
  Pass pass;
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> small(-2, 2);
  for (size_t f = 0; f < reached.size(); ++f) {
    pass.features.insert(pass.features.end(), {static_cast<uint8_t>(4 * f + 1), 128, 3, 0});
  }
  for (int s = 0; s < num_sets; ++s) {
    std::vector<uint32_t> pruner(3 * kPassBuckets * 2, ~0u);
    for (int w = 0; w < 2 * kPassBuckets; ++w) {
      pruner[w] = 0;
    }
    for (size_t f = 0; f < reached.size(); ++f) {
      for (int p : reached[f]) {
        if (p / 64 == s) {
          pruner[2 * f + (p % 64) / 32] |= 1u << (p % 32);
        }
      }
    }
    pass.pruners.push_back(pruner);
    std::vector<uint8_t> protos(64 * Pass::kStride);
    for (int k = 0; k < 64; ++k) {
      uint8_t *p = &protos[k * Pass::kStride];
      uint32_t params = far(64 * s + k)
                            ? PackProtoParams(static_cast<int8_t>(small(rng)), 0, 127, 0)
                            : PackProtoParams(static_cast<int8_t>(small(rng)),
                                              static_cast<uint8_t>(small(rng) + 2), 0,
                                              static_cast<uint8_t>(small(rng) + 3));
      uint32_t configs = k % 7 == 0 ? 0x80000001u | 1u << (k % 31) : 1u << (k % 32);
      memcpy(p, &params, sizeof(params));
      memcpy(p + 4, &configs, sizeof(configs));
      for (int i = 8; i < Pass::kStride; ++i) {
        p[i] = static_cast<uint8_t>(byte(rng));
      }
    }
    pass.protos.push_back(protos);
    PassSet set;
    set.allowed = ~0ull;
    // The last set is partly outside the class: its others share the
    // spare row.
    set.inside = s + 1 < num_sets ? ~0ull : 0x00ffffffffffff0full;
    pass.sets.push_back(set);
  }
  for (size_t r = 0; r < pass.rows.size(); ++r) {
    pass.rows[r] = FilledRow(rng, static_cast<int>(r % (kEvidenceSlots + 1)), 0);
  }
  return pass;
}

// Zero evidences raise nothing and change no row, wherever they fall: in
// whole batches, in every other lane, in the last lane of each batch, in
// the last lane of a feature; counts on either side of every batch of
// eight and across sets.
TEST_P(EvidenceKernelTest, MatchPassWithZeroEvidenceCandidates) {
  std::mt19937 rng(37);
  const std::vector<uint8_t> lookup = Lookup();
  struct Pattern {
    const char *name;
    std::function<bool(int position, int count)> far;
  };
  const Pattern patterns[] = {
      {"none", [](int, int) { return false; }},
      {"all", [](int, int) { return true; }},
      {"every other", [](int i, int) { return i % 2 == 1; }},
      {"last lane of each batch", [](int i, int) { return i % 8 == 7; }},
      {"last candidate", [](int i, int count) { return i == count - 1; }},
      {"first batch", [](int i, int) { return i < 8; }},
  };
  const int counts[] = {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 63, 64, 65, 100, 128, 200, 256};
  for (const Pattern &pattern : patterns) {
    for (int count : counts) {
      // The pass meets its candidates set by set, each in prototype
      // order: candidate i is prototype i. Three features reach them all,
      // so each row takes three evidences.
      std::vector<int> protos(count);
      for (int i = 0; i < count; ++i) {
        protos[i] = i;
      }
      Pass want = PassReaching(rng, 4, {protos, protos, protos},
                               [&](int p) { return pattern.far(p, count); });
      Pass got = want;
      want.Run(kEvidenceGeneric, lookup);
      got.Run(Kernels(), lookup);
      ExpectSamePass(got, want,
                     std::string(Kernels().name) + " zero in " + pattern.name + ", count " +
                         std::to_string(count));
      if (HasFatalFailure()) {
        return;
      }
      // Every feature misses when all are far, none when none is.
      if (std::string(pattern.name) == "all") {
        EXPECT_EQ(got.misses, 3) << Kernels().name << " count " << count;
      }
      if (std::string(pattern.name) == "none") {
        EXPECT_EQ(got.misses, 0) << Kernels().name << " count " << count;
      }
    }
  }
}

TEST_P(EvidenceKernelTest, ProtoPassMatchesGeneric) {
  std::mt19937 rng(31);
  std::uniform_int_distribution<uint32_t> word;
  std::uniform_int_distribution<int> length(0, 255);
  for (int num_sets : {0, 1, 3, 8}) {
    for (int trial = 0; trial < 5; ++trial) {
      Pass pass = RandomPass(rng, num_sets, 0, 4);
      for (size_t s = 0; s < pass.sets.size(); ++s) {
        pass.sets[s].protos = pass.protos[s].data();
        // Some prototypes of several configurations, most of one.
        for (int k = 0; k < 64; ++k) {
          uint32_t configs = k % 5 == 0 ? word(rng) : 1u << (word(rng) % 32);
          memcpy(&pass.protos[s][k * Pass::kStride + 4], &configs, sizeof(configs));
        }
        pass.touched[s] = trial == 0 ? ~0ull : static_cast<uint64_t>(word(rng)) << 32 | word(rng);
      }
      std::vector<uint8_t> lengths(8 * 64);
      for (size_t p = 0; p < lengths.size(); ++p) {
        // Lengths below, at and above the slots kept.
        lengths[p] = static_cast<uint8_t>(p < kEvidenceSlots + 2 ? p : length(rng));
      }
      for (EvidenceRow &row : pass.rows) {
        // Pad bytes hold what the kernels left there; they must not count.
        for (int i = kEvidenceSlots; i < 32; ++i) {
          row.slots[i] = 200;
        }
      }
      ProtoPass proto_pass;
      proto_pass.sets = pass.sets.data();
      proto_pass.num_sets = num_sets;
      proto_pass.proto_stride = Pass::kStride;
      proto_pass.touched = pass.touched;
      proto_pass.lengths = lengths.data();
      proto_pass.config_word = trial == 1 ? ~0u : word(rng);
      proto_pass.rows = pass.rows.data();
      int32_t want[kEvidenceConfigs];
      int32_t got[kEvidenceConfigs];
      for (int c = 0; c < kEvidenceConfigs; ++c) {
        want[c] = got[c] = c * 1000;
      }
      proto_pass.config_totals = want;
      kEvidenceGeneric.proto_pass(proto_pass);
      proto_pass.config_totals = got;
      Kernels().proto_pass(proto_pass);
      for (int c = 0; c < kEvidenceConfigs; ++c) {
        EXPECT_EQ(got[c], want[c]) << Kernels().name << " " << num_sets << " sets, config " << c;
      }
    }
  }
}

// The pass with its prototypes laid out stride bytes apart (at least
// eight), the bytes between them random.
Pass Restrided(std::mt19937 &rng, const Pass &pass, int stride) {
  std::uniform_int_distribution<int> byte(0, 255);
  Pass out = pass;
  out.stride = stride;
  for (size_t s = 0; s < pass.protos.size(); ++s) {
    std::vector<uint8_t> protos(64 * stride);
    for (uint8_t &b : protos) {
      b = static_cast<uint8_t>(byte(rng));
    }
    for (int k = 0; k < 64; ++k) {
      // The passes read a prototype's first eight bytes only.
      memcpy(&protos[k * stride], &pass.protos[s][k * pass.stride], 8);
    }
    out.protos[s] = protos;
  }
  return out;
}

// Prototypes of another size than the matcher's: both passes find each
// one at its own stride and give the numbers they give at twelve bytes.
TEST_P(EvidenceKernelTest, PassesAtOtherStrides) {
  std::mt19937 rng(41);
  std::uniform_int_distribution<uint32_t> word;
  for (int stride : {8, 16, 20, 36}) {
    const std::string where = std::string(Kernels().name) + " stride " + std::to_string(stride);
    Pass twelve = RandomPass(rng, 8, 120, 3);
    Pass want = twelve;
    Pass got = Restrided(rng, twelve, stride);
    want.Run(kEvidenceGeneric, lookup_);
    got.Run(Kernels(), lookup_);
    ExpectSamePass(got, want, where + ", match pass");
    if (HasFatalFailure()) {
      return;
    }
    // The prototype pass over the rows the match pass reached.
    std::vector<uint8_t> lengths(8 * 64);
    for (size_t p = 0; p < lengths.size(); ++p) {
      lengths[p] = static_cast<uint8_t>(p % (kEvidenceSlots + 3));
    }
    const uint32_t config_word = word(rng) | word(rng);
    int32_t totals[2][kEvidenceConfigs] = {};
    const Pass *passes[2] = {&want, &got};
    for (int i = 0; i < 2; ++i) {
      ProtoPass proto_pass;
      proto_pass.sets = passes[i]->sets.data();
      proto_pass.num_sets = static_cast<int>(passes[i]->sets.size());
      proto_pass.proto_stride = passes[i]->stride;
      proto_pass.touched = passes[i]->touched;
      proto_pass.lengths = lengths.data();
      proto_pass.config_word = config_word;
      proto_pass.rows = passes[i]->rows.data();
      proto_pass.config_totals = totals[i];
      (i == 0 ? kEvidenceGeneric : Kernels()).proto_pass(proto_pass);
    }
    for (int c = 0; c < kEvidenceConfigs; ++c) {
      EXPECT_EQ(totals[1][c], totals[0][c]) << where << ", prototype pass, config " << c;
    }
  }
}

// The generic pass is the feature step feature by feature.
TEST(EvidenceGenericTest, MatchPassIsTheFeatureStepPerFeature) {
  std::mt19937 rng(13);
  const std::vector<uint8_t> lookup = Lookup();
  Pass pass = RandomPass(rng, 3, 50, 3);
  Pass want = pass;
  int misses = 0;
  for (size_t f = 0; f < want.features.size() / 4; ++f) {
    const uint8_t *at = &want.features[4 * f];
    Call call;
    call.x = at[0];
    call.y = at[1];
    call.theta = at[2];
    for (size_t s = 0; s < want.sets.size(); ++s) {
      for (int k = 0; k < 64; ++k) {
        bool on = true;
        for (int param = 0; param < 3; ++param) {
          int bucket = at[param] / 4;
          uint32_t w = want.pruners[s][param * 2 * kPassBuckets + 2 * bucket + k / 32];
          on = on && ((w >> (k % 32)) & 1) != 0;
        }
        if (!on || ((want.sets[s].allowed >> k) & 1) == 0) {
          continue;
        }
        bool inside = ((want.sets[s].inside >> k) & 1) != 0;
        int row = inside ? static_cast<int>(64 * s) + k : Pass::kSpareRow;
        if (inside && ((want.touched[s] >> k) & 1) == 0) {
          want.touched[s] |= 1ull << k;
          want.rows[row] = EvidenceRow{};
        }
        uint64_t word;
        memcpy(&word, &want.protos[s][k * Pass::kStride], sizeof(word));
        word &= want.narrow;
        call.params.push_back(static_cast<uint32_t>(word));
        call.configs.push_back(static_cast<uint32_t>(word >> 32));
        call.rows.push_back(static_cast<uint16_t>(row));
      }
    }
    // The feature step on the pass's own rows and totals.
    FeatureCandidates candidates;
    std::vector<uint64_t> words;
    for (size_t i = 0; i < call.params.size(); ++i) {
      words.push_back(PackCandidate(call.params[i], call.configs[i]));
    }
    candidates.count = static_cast<int>(words.size());
    candidates.protos = words.data();
    candidates.rows = call.rows.data();
    uint8_t config_evidence[kEvidenceConfigs];
    misses += kEvidenceGeneric.feature(call.x, call.y, call.theta, lookup.data(), candidates,
                                       want.rows.data(), config_evidence, want.config_totals) == 0;
  }
  want.misses = misses;
  pass.Run(kEvidenceGeneric, lookup);
  ExpectSamePass(pass, want, "generic");
}

INSTANTIATE_TEST_SUITE_P(Kernels, EvidenceKernelTest, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<KernelCase> &info) {
                           return std::string(info.param.kernels->name);
                         });

// The reference itself: each row ends as the best kEvidenceSlots of what it
// held and what was inserted, descending.
TEST(EvidenceGenericTest, RowsKeepTheBestEvidencesDescending) {
  std::mt19937 rng(11);
  const std::vector<uint8_t> lookup = Lookup();
  for (int trial = 0; trial < 50; ++trial) {
    Call call = RandomCall(rng, 200);
    std::vector<std::vector<int>> expected(kRows);
    for (int r = 0; r < kRows; ++r) {
      for (int i = 0; i < kEvidenceSlots; ++i) {
        if (call.slots[r].slots[i] != 0) {
          expected[r].push_back(call.slots[r].slots[i]);
        }
      }
    }
    uint8_t best[kEvidenceConfigs] = {};
    for (size_t k = 0; k < call.params.size(); ++k) {
      int e = ProtoEvidence(call.params[k], call.x, call.y, call.theta, lookup.data());
      if (e != 0) {
        expected[call.rows[k]].push_back(e);
        for (int c = 0; c < kEvidenceConfigs; ++c) {
          if ((call.configs[k] >> c) & 1) {
            best[c] = std::max<uint8_t>(best[c], static_cast<uint8_t>(e));
          }
        }
      }
    }
    call.Run(kEvidenceGeneric, lookup);
    int sum = 0;
    for (int c = 0; c < kEvidenceConfigs; ++c) {
      ASSERT_EQ(call.config_evidence[c], best[c]);
      sum += best[c];
    }
    EXPECT_EQ(call.sum, sum);
    for (int r = 0; r < kRows; ++r) {
      std::vector<int> &values = expected[r];
      std::sort(values.rbegin(), values.rend());
      values.resize(kEvidenceSlots, 0);
      for (int i = 0; i < kEvidenceSlots; ++i) {
        ASSERT_EQ(call.slots[r].slots[i], values[i]) << "row " << r << " slot " << i;
      }
    }
  }
}

} // namespace
} // namespace zorvangel
