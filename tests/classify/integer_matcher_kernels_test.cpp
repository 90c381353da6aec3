// The integer matcher with every evidence kernel the processor runs, on
// random classes up to the largest counts: the same ratings, fonts, misses,
// good prototypes and bad features as a plain model of the algorithm, which
// keeps every prototype's slots whole and compares every feature with every
// candidate.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "evidence.h"
#include "helpers.h"
#include "integer_matcher.h"
#include "simddetect.h"

namespace zorvangel {
namespace {

// The plain algorithm: per feature the best evidence of each configuration,
// per prototype its 24 best evidences, then the sums and the normalisation.
struct Model {
  std::vector<int64_t> totals;
  std::vector<std::vector<int>> slots;
  std::vector<int> feature_best; // per feature, the best configuration evidence
  int misses = 0;

  Model(const INT_CLASS_STRUCT &c, const uint32_t *proto_mask, const uint32_t *config_mask,
        const std::vector<INT_FEATURE_STRUCT> &features, const uint8_t *lookup) {
    totals.assign(c.NumConfigs, 0);
    slots.assign(c.NumProtos, std::vector<int>(kEvidenceSlots, 0));
    for (const INT_FEATURE_STRUCT &f : features) {
      std::vector<int> best(MAX_NUM_CONFIGS, 0);
      for (int p = 0; p < c.NumProtoSets * PROTOS_PER_PROTO_SET; ++p) {
        const PROTO_SET_STRUCT &set = *c.ProtoSets[p / PROTOS_PER_PROTO_SET];
        int k = p % PROTOS_PER_PROTO_SET;
        int w = k / 32;
        uint32_t bit = 1u << (k % 32);
        if ((set.ProtoPruner[0][f.X / 4][w] & set.ProtoPruner[1][f.Y / 4][w] &
             set.ProtoPruner[2][f.Theta / 4][w] & proto_mask[p / 32] & bit) == 0) {
          continue;
        }
        const INT_PROTO_STRUCT &proto = set.Protos[k];
        int e = ProtoEvidence(PackProtoParams(proto.A, proto.B, proto.C, proto.Angle), f.X, f.Y,
                              f.Theta, lookup);
        for (int cfg = 0; cfg < 32; ++cfg) {
          if ((proto.Configs[0] & config_mask[0]) >> cfg & 1) {
            best[cfg] = std::max(best[cfg], e);
          }
        }
        if (p < c.NumProtos && e > 0) {
          std::vector<int> &row = slots[p];
          row.push_back(e);
          std::sort(row.rbegin(), row.rend());
          row.resize(kEvidenceSlots);
        }
      }
      int sum = 0;
      int top = 0;
      for (int cfg = 0; cfg < c.NumConfigs; ++cfg) {
        totals[cfg] += best[cfg];
        sum += best[cfg];
        top = std::max(top, best[cfg]);
      }
      misses += sum == 0;
      feature_best.push_back(top);
    }
  }

  int SlotSum(const INT_CLASS_STRUCT &c, int p) const {
    int n = std::min<int>(c.ProtoLengths[p], kEvidenceSlots);
    int sum = 0;
    for (int i = 0; i < n; ++i) {
      sum += slots[p][i];
    }
    return sum;
  }

  // The configurations' normalised totals.
  std::vector<int> Finish(const INT_CLASS_STRUCT &c, const uint32_t *config_mask,
                          int num_features) const {
    std::vector<int64_t> sums = totals;
    for (int p = 0; p < c.NumProtos; ++p) {
      const INT_PROTO_STRUCT &proto =
          c.ProtoSets[p / PROTOS_PER_PROTO_SET]->Protos[p % PROTOS_PER_PROTO_SET];
      for (int cfg = 0; cfg < std::min<int>(32, c.NumConfigs); ++cfg) {
        if ((proto.Configs[0] & config_mask[0]) >> cfg & 1) {
          sums[cfg] += SlotSum(c, p);
        }
      }
    }
    std::vector<int> normalised;
    for (int cfg = 0; cfg < c.NumConfigs; ++cfg) {
      int divisor = num_features + c.ConfigLengths[cfg];
      normalised.push_back(divisor == 0 ? 0 : static_cast<int>(sums[cfg] * 256 / divisor));
    }
    return normalised;
  }
};

// A class of num_protos prototypes with random lines, lengths 0..40, about
// a third of the pruner bits set, and configurations taking random
// prototypes (the second configuration word too, which matching ignores).
std::unique_ptr<INT_CLASS_STRUCT> RandomClass(std::mt19937 &rng, int num_protos, int num_configs) {
  auto c = std::make_unique<INT_CLASS_STRUCT>(num_protos, num_configs);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> small(-8, 8);
  std::uniform_int_distribution<uint32_t> word;
  for (int p = 0; p < num_protos; ++p) {
    AddIntProto(c.get());
    INT_PROTO_STRUCT &proto = c->ProtoSets[p / 64]->Protos[p % 64];
    bool near = p % 3 != 0;
    proto.A = static_cast<int8_t>(near ? small(rng) : byte(rng));
    proto.B = static_cast<uint8_t>(near ? small(rng) + 8 : byte(rng));
    proto.C = static_cast<int8_t>(near ? small(rng) / 2 : byte(rng));
    proto.Angle = static_cast<uint8_t>(byte(rng));
    proto.Configs[0] = word(rng) & word(rng);
    proto.Configs[1] = word(rng);
    c->ProtoLengths[p] = static_cast<uint8_t>(p % 7 == 0 ? 0 : byte(rng) % 41);
  }
  for (int s = 0; s < c->NumProtoSets; ++s) {
    for (auto &param : c->ProtoSets[s]->ProtoPruner) {
      for (auto &bucket : param) {
        for (int w = 0; w < kProtoPrunerWords; ++w) {
          // Only prototypes of the class are in the pruner.
          int first = s * PROTOS_PER_PROTO_SET + w * 32;
          int n = std::clamp(num_protos - first, 0, 32);
          uint32_t inside = n == 32 ? ~0u : (1u << n) - 1;
          bucket[w] = (word(rng) | word(rng)) & inside;
        }
      }
    }
  }
  for (int cfg = 0; cfg < num_configs; ++cfg) {
    AddIntConfig(c.get());
    c->ConfigLengths[cfg] = static_cast<uint16_t>(cfg == 1 ? 0 : byte(rng) * 3);
  }
  return c;
}

std::vector<INT_FEATURE_STRUCT> RandomFeatures(std::mt19937 &rng, int n) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> centre(100, 156);
  std::vector<INT_FEATURE_STRUCT> features;
  for (int i = 0; i < n; ++i) {
    // Most near the centre, where the random prototypes give evidence.
    bool near = i % 4 != 0;
    features.emplace_back(near ? centre(rng) : byte(rng), near ? centre(rng) : byte(rng),
                          byte(rng));
  }
  return features;
}

struct KernelCase {
  const EvidenceKernels *kernels;
  bool (*available)();
};

bool Always() {
  return true;
}

void PrintTo(const KernelCase &c, std::ostream *os) {
  *os << c.kernels->name;
}

const KernelCase kKernels[] = {
    {&kEvidenceGeneric, Always},
    {&kEvidenceSSE, SIMDDetect::sse_available},
    {&kEvidenceAVX2, SIMDDetect::avx2_available},
};

class MatcherKernelTest : public ::testing::TestWithParam<KernelCase> {
 protected:
  MatcherKernelTest()
      : debug_(0, "classify_debug_level", "Classify debug level", false, &params_),
        matcher_(&debug_) {
    // The matcher's table, as its constructor fills it.
    for (uint32_t i = 0; i <= kEvidenceLookupLimit; ++i) {
      double e = (i / 16384.0) / static_cast<double>(IntegerMatcher::kSimilarityCenter);
      lookup_[i] = static_cast<uint8_t>(255.0 / (e * e + 1.0) + 0.5);
    }
  }
  void SetUp() override {
    if (!GetParam().available()) {
      GTEST_SKIP() << GetParam().kernels->name << " is not supported by this processor";
    }
    saved_ = evidence_kernels;
    evidence_kernels = GetParam().kernels;
  }
  void TearDown() override {
    if (saved_ != nullptr) {
      evidence_kernels = saved_;
    }
  }

  // Match, good prototypes and bad features of one class against the model.
  void Check(INT_CLASS_STRUCT *c, uint32_t *proto_mask, uint32_t *config_mask,
             std::vector<INT_FEATURE_STRUCT> &features, const std::string &where) {
    const int n = static_cast<int>(features.size());
    Model model(*c, proto_mask, config_mask, features, lookup_);
    std::vector<int> totals = model.Finish(*c, config_mask, n);

    UnicharRating result;
    matcher_.Match(c, proto_mask, config_mask, static_cast<int16_t>(n), features.data(), &result, 0,
                   0, false);
    ASSERT_EQ(result.fonts.size(), totals.size()) << where;
    int best = 0;
    int best_config = 0;
    for (size_t cfg = 0; cfg < totals.size(); ++cfg) {
      int score = ClipToRange(IntCastRounded(totals[cfg] / 65536.0 * 32767.0), 0, 32767);
      EXPECT_EQ(result.fonts[cfg].fontinfo_id, static_cast<int>(cfg)) << where;
      EXPECT_EQ(result.fonts[cfg].score, score) << where << " config " << cfg;
      if (totals[cfg] > best) {
        best = totals[cfg];
        best_config = static_cast<int>(cfg);
      }
    }
    EXPECT_EQ(result.rating, best / 65536.0f) << where;
    EXPECT_EQ(result.config, best_config) << where;
    EXPECT_EQ(result.feature_misses, model.misses) << where;

    for (int threshold : {0, 40, 120}) {
      std::vector<int16_t> good(c->NumProtos + 1);
      int count = matcher_.FindGoodProtos(c, proto_mask, config_mask, static_cast<int16_t>(n),
                                          features.data(), good.data(), threshold, 0);
      std::vector<int16_t> want;
      for (int p = 0; p < c->NumProtos; ++p) {
        int length = c->ProtoLengths[p];
        if ((length == 0 ? 0 : model.SlotSum(*c, p) / length) >= threshold) {
          want.push_back(static_cast<int16_t>(p));
        }
      }
      good.resize(count);
      EXPECT_EQ(good, want) << where << " good prototypes at " << threshold;

      std::vector<uint8_t> bad(n + 1);
      count = matcher_.FindBadFeatures(c, proto_mask, config_mask, static_cast<int16_t>(n),
                                       features.data(), bad.data(), threshold, 0);
      std::vector<uint8_t> want_bad;
      for (int f = 0; f < n; ++f) {
        if (model.feature_best[f] < threshold) {
          want_bad.push_back(static_cast<uint8_t>(f));
        }
      }
      bad.resize(count);
      EXPECT_EQ(bad, want_bad) << where << " bad features at " << threshold;
    }
  }

  ParamsVectors params_;
  IntParam debug_;
  IntegerMatcher matcher_;
  uint8_t lookup_[kEvidenceLookupLimit + 1];
  const EvidenceKernels *saved_ = nullptr;
};

TEST_P(MatcherKernelTest, RandomClassesGiveTheModelsResults) {
  std::mt19937 rng(61);
  struct Case {
    int protos;
    int configs;
    int features;
  };
  // One prototype, partial and whole proto sets, the largest counts; no
  // features, one, and more than a byte lane of them.
  const Case cases[] = {{1, 1, 0},    {1, 1, 1},    {5, 3, 40},     {63, 32, 60},
                        {64, 33, 70}, {65, 64, 90}, {200, 29, 150}, {512, 64, 300}};
  for (const Case &k : cases) {
    auto c = RandomClass(rng, k.protos, k.configs);
    std::vector<INT_FEATURE_STRUCT> features = RandomFeatures(rng, k.features);
    uint32_t all_protos[16];
    uint32_t all_configs[2] = {~0u, ~0u};
    std::fill(std::begin(all_protos), std::end(all_protos), ~0u);
    std::string where = std::string(GetParam().kernels->name) + " " + std::to_string(k.protos) +
                        " protos, " + std::to_string(k.features) + " features";
    Check(c.get(), all_protos, all_configs, features, where);
    // Masked prototypes and configurations, as adapted classes have them.
    std::uniform_int_distribution<uint32_t> word;
    uint32_t some_protos[16];
    for (uint32_t &w : some_protos) {
      w = word(rng);
    }
    uint32_t some_configs[2] = {word(rng), word(rng)};
    Check(c.get(), some_protos, some_configs, features, where + " masked");
    if (HasFailure()) {
      return;
    }
  }
}

TEST_P(MatcherKernelTest, PrototypesBeyondTheCountTakeNoSlots) {
  // A damaged class: its proto set has 64 prototypes in the pruner but the
  // count says 10 and only 10 lengths are stored. The others raise
  // configurations, as the pruner lets them, but keep no evidence.
  std::mt19937 rng(5);
  auto c = RandomClass(rng, 64, 8);
  c->NumProtos = 10;
  c->ProtoLengths.resize(10);
  std::vector<INT_FEATURE_STRUCT> features = RandomFeatures(rng, 80);
  uint32_t all_protos[16];
  uint32_t all_configs[2] = {~0u, ~0u};
  std::fill(std::begin(all_protos), std::end(all_protos), ~0u);
  Check(c.get(), all_protos, all_configs, features, GetParam().kernels->name);
}

TEST_P(MatcherKernelTest, EveryEvidenceAtTheClampKeepsTheBestTwentyFour) {
  // 64 prototypes on the feature's own line and direction: every evidence
  // is 255, more than the 24 slots hold, and every configuration gets it.
  std::mt19937 rng(9);
  auto c = RandomClass(rng, 64, 32);
  for (int p = 0; p < 64; ++p) {
    INT_PROTO_STRUCT &proto = c->ProtoSets[0]->Protos[p];
    proto.A = 0;
    proto.B = 0;
    proto.C = 0;
    proto.Angle = 64;
    proto.Configs[0] = ~0u;
    c->ProtoLengths[p] = 255;
  }
  std::vector<INT_FEATURE_STRUCT> features(200, INT_FEATURE_STRUCT(128, 128, 64));
  uint32_t all_protos[16];
  uint32_t all_configs[2] = {~0u, ~0u};
  std::fill(std::begin(all_protos), std::end(all_protos), ~0u);
  Check(c.get(), all_protos, all_configs, features, GetParam().kernels->name);
}

INSTANTIATE_TEST_SUITE_P(Kernels, MatcherKernelTest, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<KernelCase> &info) {
                           return std::string(info.param.kernels->name);
                         });

} // namespace
} // namespace zorvangel
