// The integer matcher: evidences, configuration totals, the best
// configuration, bad features and good prototypes.
#include "integer_matcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scoped_setting.h"

namespace zorvangel {
namespace {

// A class built by hand: prototypes with chosen line and direction, each in
// the proto pruner everywhere unless narrowed, and configurations listing
// prototypes.
class MatcherTest : public testing::Test {
 protected:
  MatcherTest()
      : debug_(0, "classify_debug_level", "Classify debug level", false, &params_),
        matcher_(&debug_),
        class_(std::make_unique<INT_CLASS_STRUCT>(0, 0)) {
    std::fill(std::begin(proto_mask_), std::end(proto_mask_), ~0u);
    std::fill(std::begin(config_mask_), std::end(config_mask_), ~0u);
  }

  // A prototype on the line A x + B y + C = 0 (about the centre) at angle,
  // of the given length, reachable from every pruner bucket.
  int AddProto(int a, int b, int c, int angle, int length) {
    int p = AddIntProto(class_.get());
    INT_PROTO_STRUCT &proto = Proto(p);
    proto.A = static_cast<int8_t>(a);
    proto.B = static_cast<uint8_t>(b);
    proto.C = static_cast<int8_t>(c);
    proto.Angle = static_cast<uint8_t>(angle);
    class_->ProtoLengths[p] = static_cast<uint8_t>(length);
    PROTO_SET_STRUCT *set = class_->ProtoSets[p / 64];
    for (auto &param : set->ProtoPruner) {
      for (auto &bucket : param) {
        bucket[(p % 64) / 32] |= 1u << (p % 32);
      }
    }
    return p;
  }
  INT_PROTO_STRUCT &Proto(int p) { return class_->ProtoSets[p / 64]->Protos[p % 64]; }

  // A configuration of the given prototypes; its length is their sum.
  int AddConfig(const std::vector<int> &protos) {
    int c = AddIntConfig(class_.get());
    for (int p : protos) {
      Proto(p).Configs[c / 32] |= 1u << (c % 32);
      class_->ConfigLengths[c] += class_->ProtoLengths[p];
    }
    return c;
  }

  UnicharRating Match(const std::vector<INT_FEATURE_STRUCT> &features, int debug = 0) {
    UnicharRating result(7, 0.0f);
    result.fonts.emplace_back(99, 1);
    matcher_.Match(class_.get(), proto_mask_, config_mask_, static_cast<int16_t>(features.size()),
                   features.data(), &result, 0, debug, false);
    return result;
  }

  int GoodProtos(std::vector<INT_FEATURE_STRUCT> &features, int threshold, int16_t *good,
                 int debug = 0) {
    return matcher_.FindGoodProtos(class_.get(), proto_mask_, config_mask_,
                                   static_cast<int16_t>(features.size()), features.data(), good,
                                   threshold, debug);
  }
  int BadFeatures(std::vector<INT_FEATURE_STRUCT> &features, int threshold, uint8_t *bad,
                  int debug = 0) {
    return matcher_.FindBadFeatures(class_.get(), proto_mask_, config_mask_,
                                    static_cast<int16_t>(features.size()), features.data(), bad,
                                    threshold, debug);
  }

  // The evidence one feature gives one prototype of length 1 in a
  // configuration of its own: the rating is 2E * 256 / 2 / 65536.
  int EvidenceOf(int a, int b, int c, int angle, INT_FEATURE_STRUCT feature) {
    class_ = std::make_unique<INT_CLASS_STRUCT>(0, 0);
    AddConfig({AddProto(a, b, c, angle, 1)});
    return static_cast<int>(Match({feature}).rating * 256);
  }

  ParamsVectors params_;
  IntParam debug_;
  IntegerMatcher matcher_;
  std::unique_ptr<INT_CLASS_STRUCT> class_;
  uint32_t proto_mask_[16];
  uint32_t config_mask_[2];
};

const INT_FEATURE_STRUCT kCentre(128, 128, 64);

TEST_F(MatcherTest, EvidenceFollowsTheLookupTable) {
  // With A = B = 0 the line distance is 512 C and the direction term
  // 256 t: the lookup index is C^2 + t^2 / 4.
  struct Case {
    int c, t;
    int evidence;
  };
  const Case cases[] = {
      {0, 0, 255},
      {2, 0, 255},
      {2, 2, 255},
      {3, 2, 253},
      {7, 2, 219},
      {10, 0, 153},
      {11, 3, 127},
      {14, 4, 70},
      {20, 0, 22},
      {22, 0, 15},
      {23, 0, 0},
      {0, 45, 14},
      {0, 46, 0},
      // A negative distance is complemented: C = -10 gives index 99.
      {-10, 0, 155},
  };
  for (const Case &c : cases) {
    INT_FEATURE_STRUCT feature(128, 128, 64 + c.t);
    EXPECT_EQ(EvidenceOf(0, 0, c.c, 64, feature), c.evidence) << "C " << c.c << " t " << c.t;
  }
  // Directions wrap: 250 against 2 is 8 steps apart, as 2 against 250.
  EXPECT_EQ(EvidenceOf(0, 0, 0, 2, INT_FEATURE_STRUCT(128, 128, 250)),
            EvidenceOf(0, 0, 0, 250, INT_FEATURE_STRUCT(128, 128, 2)));
  // -8 steps: a = -2048, complemented 2047, index 15.
  EXPECT_EQ(EvidenceOf(0, 0, 0, 2, INT_FEATURE_STRUCT(128, 128, 250)), 251);
  // Half a turn apart: -32768 complemented to 32767 and clipped, no evidence.
  EXPECT_EQ(EvidenceOf(0, 0, 0, 0, INT_FEATURE_STRUCT(128, 128, 128)), 0);
  // A = 64, C = -5: d = 128 (X - 128) - 2560, on the line at X = 148.
  EXPECT_EQ(EvidenceOf(64, 0, -5, 64, INT_FEATURE_STRUCT(148, 40, 64)), 255);
  EXPECT_EQ(EvidenceOf(64, 0, -5, 64, INT_FEATURE_STRUCT(128, 40, 64)), 246); // index 24
  EXPECT_EQ(EvidenceOf(64, 0, -5, 64, INT_FEATURE_STRUCT(240, 40, 64)), 0);   // index 529
  // B counts y against x: d = -B (Y - 128).
  EXPECT_EQ(EvidenceOf(0, 4, 0, 64, INT_FEATURE_STRUCT(0, 138, 64)), 255);
  EXPECT_EQ(EvidenceOf(0, 255, 0, 64, INT_FEATURE_STRUCT(0, 178, 64)), 0);
  EXPECT_EQ(EvidenceOf(0, 255, 0, 64, INT_FEATURE_STRUCT(0, 78, 64)), 0);
}

TEST_F(MatcherTest, ConfigurationsSumFeatureAndPrototypeEvidence) {
  int on = AddProto(0, 0, 0, 64, 2);   // evidence 255 for kCentre
  int off = AddProto(0, 0, 10, 64, 3); // evidence 153 for kCentre
  int c0 = AddConfig({on});
  int c1 = AddConfig({on, off});
  int c2 = AddConfig({off});
  ASSERT_EQ(c2, 2);
  UnicharRating r = Match({kCentre, kCentre});
  // c0: features 2 x 255, slots 255 + 255; (1020 * 256) / (2 + 2).
  // c1: features 2 x 255, slots 510 + 306; (1326 * 256) / (2 + 5).
  // c2: features 2 x 153, slots 306;      (612 * 256) / (2 + 3).
  const int totals[] = {1020 * 256 / 4, 1326 * 256 / 7, 612 * 256 / 5};
  EXPECT_EQ(r.config, c0);
  EXPECT_FLOAT_EQ(r.rating, totals[0] / 65536.0f);
  EXPECT_EQ(r.unichar_id, 7);
  EXPECT_EQ(r.feature_misses, 0);
  ASSERT_EQ(r.fonts.size(), 3u);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(r.fonts[c].fontinfo_id, c);
    EXPECT_EQ(r.fonts[c].score, static_cast<int>(totals[c] / 65536.0 * 32767 + 0.5)) << c;
  }
  // Masking configuration 0 out leaves it no evidence; c1 wins.
  config_mask_[0] = ~1u;
  r = Match({kCentre, kCentre});
  EXPECT_EQ(r.config, c1);
  EXPECT_EQ(r.fonts[0].score, 0);
  // Masking the prototype out instead: only `off` counts, for c1 and c2.
  config_mask_[0] = ~0u;
  proto_mask_[0] = ~(1u << on);
  r = Match({kCentre, kCentre});
  EXPECT_EQ(r.config, c2);
  EXPECT_EQ(r.fonts[0].score, 0);
}

// The bound lets a caller leave out a class whose best match would not
// be good enough: it must hold for any features and any masks, also when
// a damaged file's configuration lengths undercount, and be no looser than
// a perfect match.
TEST_F(MatcherTest, RatingBoundHoldsForAnyFeaturesAndAPerfectMatchReachesIt) {
  int on = AddProto(0, 0, 0, 64, 2);
  AddConfig({on});
  EXPECT_EQ(Match({kCentre, kCentre}).rating, IntegerMatcher::RatingBound(class_.get(), 2));
  // Beyond 24 evidences a prototype adds no more.
  class_ = std::make_unique<INT_CLASS_STRUCT>(0, 0);
  AddConfig({AddProto(0, 0, 0, 64, 30)});
  std::vector<INT_FEATURE_STRUCT> many(30, kCentre);
  EXPECT_EQ(Match(many).rating, IntegerMatcher::RatingBound(class_.get(), 30));

  std::mt19937 rng(69);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    class_ = std::make_unique<INT_CLASS_STRUCT>(0, 0);
    int num_protos = static_cast<int>(rng() % 80 + 1);
    for (int p = 0; p < num_protos; ++p) {
      // Mostly near the centre, so that many features reach them.
      AddProto(static_cast<int>(rng() % 5) - 2, static_cast<int>(rng() % 5),
               static_cast<int>(rng() % 9) - 4, static_cast<int>(64 + rng() % 9 - 4),
               static_cast<int>(rng() % 40));
    }
    int num_configs = static_cast<int>(rng() % 32 + 1);
    for (int c = 0; c < num_configs; ++c) {
      std::vector<int> protos;
      for (int p = 0; p < num_protos; ++p) {
        if (rng() % 3 == 0) {
          protos.push_back(p);
        }
      }
      int config = AddConfig(protos);
      if (rng() % 4 == 0) {
        class_->ConfigLengths[config] = static_cast<uint16_t>(rng() % 8);
      }
    }
    std::vector<INT_FEATURE_STRUCT> features(rng() % 60);
    for (INT_FEATURE_STRUCT &f : features) {
      bool near = rng() % 4 != 0;
      f.X = static_cast<uint8_t>(near ? 128 + rng() % 5 - 2 : rng());
      f.Y = static_cast<uint8_t>(near ? 128 + rng() % 5 - 2 : rng());
      f.Theta = static_cast<uint8_t>(near ? 64 + rng() % 5 - 2 : rng());
    }
    proto_mask_[0] = rng() % 2 == 0 ? ~0u : static_cast<uint32_t>(rng());
    config_mask_[0] = rng() % 2 == 0 ? ~0u : static_cast<uint32_t>(rng());
    float bound = IntegerMatcher::RatingBound(class_.get(), static_cast<int16_t>(features.size()));
    EXPECT_LE(Match(features).rating, bound);
  }
}

TEST_F(MatcherTest, PrototypesKeepTheirBestTwentyFourEvidences) {
  int p = AddProto(0, 0, 0, 64, 30);
  AddConfig({p});
  std::vector<INT_FEATURE_STRUCT> features;
  for (int i = 0; i < 20; ++i) {
    features.emplace_back(128, 128, 64 + 10); // index 25: evidence
  }
  for (int i = 0; i < 10; ++i) {
    features.emplace_back(128, 128, 64); // 255, inserted before the lower ones
  }
  int e25 = EvidenceOf(0, 0, 0, 64, INT_FEATURE_STRUCT(128, 128, 74));
  ASSERT_LT(e25, 255);
  class_ = std::make_unique<INT_CLASS_STRUCT>(0, 0);
  p = AddProto(0, 0, 0, 64, 30);
  AddConfig({p});
  UnicharRating r = Match(features);
  // Features: 20 e25 + 10 x 255; slots: the best 24, 10 x 255 + 14 e25.
  int total = 20 * e25 + 10 * 255 + 10 * 255 + 14 * e25;
  EXPECT_FLOAT_EQ(r.rating, static_cast<float>(total * 256 / (30 + 30)) / 65536.0f);
  // Good prototypes divide the 24 best by the full length 30.
  int average = (10 * 255 + 14 * e25) / 30;
  int16_t good[1] = {-1};
  EXPECT_EQ(GoodProtos(features, average, good), 1);
  EXPECT_EQ(good[0], 0);
  EXPECT_EQ(GoodProtos(features, average + 1, good), 0);
}

TEST_F(MatcherTest, ConfigurationsAbove31GetNoEvidence) {
  int p = AddProto(0, 0, 0, 64, 1);
  for (int c = 0; c < 41; ++c) {
    AddIntConfig(class_.get());
  }
  Proto(p).Configs[1] = 1u << 8; // configuration 40 only
  class_->ConfigLengths[40] = 1;
  UnicharRating r = Match({kCentre});
  EXPECT_EQ(r.rating, 0.0f);
  EXPECT_EQ(r.config, 0);
  ASSERT_EQ(r.fonts.size(), 41u);
  EXPECT_EQ(r.fonts[40].score, 0);
  // The feature gave no configuration evidence: a miss.
  EXPECT_EQ(r.feature_misses, 1);
  // Configuration 31 is the last that takes part.
  Proto(p).Configs[0] = 1u << 31;
  class_->ConfigLengths[31] = 1;
  r = Match({kCentre});
  EXPECT_EQ(r.config, 31);
  EXPECT_EQ(r.feature_misses, 0);
}

TEST_F(MatcherTest, NoFeaturesAndEmptyConfigurations) {
  AddProto(0, 0, 0, 64, 1);
  AddIntConfig(class_.get()); // length 0: no features make a zero divisor
  AddConfig({0});
  UnicharRating r = Match({});
  EXPECT_EQ(r.rating, 0.0f);
  EXPECT_EQ(r.config, 0);
  EXPECT_EQ(r.feature_misses, 0);
  ASSERT_EQ(r.fonts.size(), 2u);
  EXPECT_EQ(r.fonts[0].fontinfo_id, 0);
  EXPECT_EQ(r.fonts[1].fontinfo_id, 1);
  // Prototypes of length 0 average to 0 instead of dividing by it.
  class_->ProtoLengths[0] = 0;
  int16_t good[1];
  std::vector<INT_FEATURE_STRUCT> none;
  EXPECT_EQ(GoodProtos(none, 1, good), 0);
}

TEST_F(MatcherTest, EqualTotalsReportTheLowerConfiguration) {
  int a = AddProto(0, 0, 0, 64, 1);
  int b = AddProto(0, 0, 0, 64, 1);
  AddConfig({a});
  AddConfig({b});
  UnicharRating r = Match({kCentre});
  EXPECT_EQ(r.fonts[0].score, r.fonts[1].score);
  EXPECT_GT(r.fonts[0].score, 0);
  EXPECT_EQ(r.config, 0);
}

TEST_F(MatcherTest, ProtoPrunerDecidesWhichPrototypesAreCompared) {
  int p = AddProto(0, 0, 0, 64, 1);
  AddConfig({p});
  // Only the x bucket of X = 128 (bucket 32) keeps the prototype.
  for (int bucket = 0; bucket < NUM_PP_BUCKETS; ++bucket) {
    if (bucket != 32) {
      class_->ProtoSets[0]->ProtoPruner[0][bucket][0] = 0;
    }
  }
  EXPECT_GT(Match({INT_FEATURE_STRUCT(131, 128, 64)}).rating, 0.0f);
  // Off the bucket the feature would match the line as well, but is pruned.
  UnicharRating r = Match({INT_FEATURE_STRUCT(132, 128, 64)});
  EXPECT_EQ(r.rating, 0.0f);
  EXPECT_EQ(r.feature_misses, 1);
  // Prototypes of a second proto set use its own pruner and mask words.
  for (int i = 1; i < 70; ++i) {
    AddProto(0, 0, 30, 0, 1);
  }
  int far = AddProto(0, 0, 0, 64, 1); // prototype 70: set 1, word 0, bit 6
  Proto(far).Configs[0] = 1;
  class_->ConfigLengths[0] += 1;
  r = Match({INT_FEATURE_STRUCT(132, 128, 64)});
  EXPECT_GT(r.rating, 0.0f);
  proto_mask_[2] = ~(1u << 6);
  EXPECT_EQ(Match({INT_FEATURE_STRUCT(132, 128, 64)}).rating, 0.0f);
}

TEST_F(MatcherTest, BadFeaturesAreThoseNoConfigurationExplains) {
  int p = AddProto(0, 0, 0, 64, 1);
  AddConfig({p});
  std::vector<INT_FEATURE_STRUCT> features = {kCentre, INT_FEATURE_STRUCT(128, 128, 192),
                                              INT_FEATURE_STRUCT(128, 128, 74), kCentre};
  uint8_t bad[4] = {};
  int e25 = EvidenceOf(0, 0, 0, 64, INT_FEATURE_STRUCT(128, 128, 74));
  class_ = std::make_unique<INT_CLASS_STRUCT>(0, 0);
  AddConfig({AddProto(0, 0, 0, 64, 1)});
  EXPECT_EQ(BadFeatures(features, e25, bad), 1);
  EXPECT_EQ(bad[0], 1);
  EXPECT_EQ(BadFeatures(features, e25 + 1, bad), 2);
  EXPECT_EQ(bad[1], 2);
}

TEST_F(MatcherTest, DebugOutput) {
  int p = AddProto(0, 0, 0, 64, 1);
  Proto(p).Configs[0] = 0b101;
  AddIntConfig(class_.get());
  AddIntConfig(class_.get());
  AddIntConfig(class_.get());
  testing::internal::CaptureStderr();
  Match({kCentre}, 8);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "Integer Matcher -------------------------------------------\n"
            "F =   0, P =   0, E = 255, Configs = 101\n"
            "F=  0, C= 255   0 255\n");
  {
    ScopedSetting<IntParam> verbose(debug_, 3);
    testing::internal::CaptureStderr();
    Match({});
    out = testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(out, "Config 0, rating=0\nConfig 1, rating=0\nConfig 2, rating=0\n");
  uint8_t bad[1];
  std::vector<INT_FEATURE_STRUCT> none;
  testing::internal::CaptureStderr();
  BadFeatures(none, 1, bad, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Find Bad Features -------------------------------------------\n"
            "Match Complete --------------------------------------------\n");
  int16_t good[1];
  testing::internal::CaptureStderr();
  GoodProtos(none, 300, good, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Find Good Protos -------------------------------------------\n"
            "Match Complete --------------------------------------------\n");
}

TEST_F(MatcherTest, CharacterNormalisationCorrection) {
  struct Case {
    float rating;
    int blob_length, factor, multiplier;
    float want;
  };
  const Case cases[] = {
      {0.2f, 10, 128, 5, 0.3f}, {0.0f, 0, 0, 0, 1.0f},    {0.5f, 0, 256, 4, 1.0f},
      {0.5f, 4, 0, 0, 0.5f},    {0.25f, 3, 10, -3, 1.0f}, // a zero divisor
  };
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(matcher_.ApplyCNCorrection(c.rating, c.blob_length, c.factor, c.multiplier),
                    c.want)
        << c.rating << " " << c.blob_length;
  }
}

} // namespace
} // namespace zorvangel
