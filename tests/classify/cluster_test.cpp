// The clusterer: joining samples into a tree, cutting it into prototypes of
// each style, the repeated-character and sample-count rules, Hotelling's
// test, and the life cycle of the clusterer and its lists.
#include "cluster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "feature_kinds.h"
#include "sample_generator.h"

namespace zorvangel {
namespace {

PARAM_DESC Linear(float min, float max, bool essential = true) {
  return PARAM_DESC{false, !essential, min, max, 0, 0, 0};
}
PARAM_DESC Circular(float min, float max) {
  return PARAM_DESC{true, false, min, max, 0, 0, 0};
}

const float kCloudMeans[3][2] = {{0.2f, 0.2f}, {0.8f, 0.3f}, {0.5f, 0.8f}};

CLUSTERCONFIG Config(int32_t style, float min_samples = 0.0f) {
  return CLUSTERCONFIG{style, min_samples, 1.0f, 1.0f, 0.05, 0};
}

std::vector<PROTOTYPE *> Prototypes(list_rec *list) {
  std::vector<PROTOTYPE *> protos;
  for (; list != nullptr; list = list->next) {
    protos.push_back(static_cast<PROTOTYPE *>(list->node));
  }
  return protos;
}

// Owns a clusterer and the last list it gave.
class Clustering {
 public:
  explicit Clustering(const std::vector<PARAM_DESC> &desc)
      : clusterer_(MakeClusterer(static_cast<int16_t>(desc.size()), desc.data())) {}
  ~Clustering() {
    FreeProtoList(&last_);
    FreeClusterer(clusterer_);
  }
  void Add(const std::vector<float> &feature, uint32_t char_id) {
    MakeSample(clusterer_, feature.data(), char_id);
  }
  std::vector<PROTOTYPE *> Cluster(CLUSTERCONFIG config) {
    last_ = ClusterSamples(clusterer_, &config);
    return Prototypes(last_);
  }
  CLUSTERER *get() { return clusterer_; }

 private:
  CLUSTERER *clusterer_;
  list_rec *last_ = nullptr;
};

TEST(ClusterTest, MakingAClustererDerivesTheRanges) {
  Clustering c({Circular(0.0f, 1.0f), Linear(-0.25f, 0.75f, false)});
  const PARAM_DESC *desc = c.get()->ParamDesc;
  EXPECT_EQ(desc[0].Range, 1.0f);
  EXPECT_EQ(desc[0].HalfRange, 0.5f);
  EXPECT_EQ(desc[0].MidRange, 0.5f);
  EXPECT_EQ(desc[1].Range, 1.0f);
  EXPECT_EQ(desc[1].MidRange, 0.25f);
  EXPECT_TRUE(desc[1].NonEssential);
  EXPECT_EQ(c.get()->NumSamples, 0);
  EXPECT_EQ(c.get()->NumChars, 0u);
  c.Add({0.5f, 0.0f}, 7);
  c.Add({0.5f, 0.0f}, 2);
  EXPECT_EQ(c.get()->NumSamples, 2);
  EXPECT_EQ(c.get()->NumChars, 8u);
}

TEST(ClusterTest, JoinedMeansWrapInCircularDimensions) {
  PARAM_DESC desc[2] = {Circular(0.0f, 1.0f), Linear(0.0f, 10.0f)};
  for (PARAM_DESC &d : desc) {
    d.Range = d.Max - d.Min;
    d.HalfRange = d.Range / 2;
  }
  struct Case {
    int n1, n2;
    float a, b, expected;
  };
  const Case cases[] = {{1, 1, 0.9f, 0.05f, 0.975f},
                        {1, 1, 0.95f, 0.1f, 0.025f},
                        {1, 1, 0.05f, 0.9f, 0.975f},
                        {3, 1, 0.2f, 0.6f, 0.3f},
                        {1, 3, 0.9f, 0.2f, 0.125f}};
  for (const Case &c : cases) {
    float m1[2] = {c.a, 2.0f};
    float m2[2] = {c.b, 6.0f};
    float m[2];
    EXPECT_EQ(MergeClusters(2, desc, c.n1, c.n2, m, m1, m2), c.n1 + c.n2);
    EXPECT_NEAR(m[0], c.expected, 1e-6) << c.a << " " << c.b;
    EXPECT_FLOAT_EQ(m[1], (c.n1 * 2.0f + c.n2 * 6.0f) / (c.n1 + c.n2));
  }
}

// Three well-apart normal clouds in two dimensions, every sample a
// character of its own.
void AddThreeClouds(Clustering *c) {
  SampleGenerator random(2026);
  for (int i = 0; i < 300; ++i) {
    int cloud = i % 3;
    c->Add(
        {random.Normal(kCloudMeans[cloud][0], 0.03f), random.Normal(kCloudMeans[cloud][1], 0.03f)},
        static_cast<uint32_t>(i));
  }
}

// Spherical, mixed and automatic styles find one significant prototype per
// cloud, at its mean.
TEST(ClusterTest, SamplesFromKnownNormalsClusterAtTheirMeans) {
  for (int32_t style : {kSpherical, kMixed, kAutomatic}) {
    SCOPED_TRACE(style);
    Clustering c({Linear(0.0f, 1.0f), Linear(0.0f, 1.0f)});
    AddThreeClouds(&c);
    std::vector<PROTOTYPE *> protos = c.Cluster({style, 0.1f, 0.05f, 0.8f, 1e-3, 0});
    ASSERT_EQ(protos.size(), 3u);
    std::vector<bool> found(3, false);
    for (PROTOTYPE *p : protos) {
      EXPECT_EQ(p->cluster, nullptr);
      EXPECT_TRUE(p->significant);
      EXPECT_EQ(p->style, static_cast<unsigned>(style == kAutomatic ? kSpherical : style));
      EXPECT_EQ(p->sample_count, 100u);
      for (int cloud = 0; cloud < 3; ++cloud) {
        if (std::fabs(p->mean[0] - kCloudMeans[cloud][0]) < 0.01f &&
            std::fabs(p->mean[1] - kCloudMeans[cloud][1]) < 0.01f) {
          EXPECT_FALSE(found[cloud]);
          found[cloud] = true;
        }
      }
      if (style == kMixed) {
        EXPECT_EQ(p->distributions, (std::vector<DISTRIBUTION>{kNormal, kNormal}));
      }
    }
    EXPECT_EQ(found, (std::vector<bool>{true, true, true}));
  }
}

// Hotelling's statistic compares the halves' mean difference with the
// whole cluster's covariance, which holds that difference itself: the root
// of the three clouds passes, and the elliptical style takes them as one.
TEST(ClusterTest, TheEllipticalStyleTakesTheCloudsWhole) {
  Clustering c({Linear(0.0f, 1.0f), Linear(0.0f, 1.0f)});
  AddThreeClouds(&c);
  std::vector<PROTOTYPE *> protos = c.Cluster({kElliptical, 0.1f, 0.05f, 0.8f, 1e-3, 0});
  ASSERT_EQ(protos.size(), 1u);
  EXPECT_EQ(protos[0]->sample_count, 300u);
  EXPECT_EQ(protos[0]->style, static_cast<unsigned>(kElliptical));
  EXPECT_NEAR(protos[0]->mean[0], 0.5f, 0.01f);
  EXPECT_NEAR(protos[0]->mean[1], 0.433f, 0.01f);
}

TEST(ClusterTest, PrototypeValuesFollowTheStatistics) {
  // One tight cloud: elliptical variances near the squared deviations,
  // magnitudes and weights from them.
  Clustering c({Linear(0.0f, 1.0f), Linear(0.0f, 1.0f)});
  SampleGenerator random(7);
  for (int i = 0; i < 400; ++i) {
    c.Add({random.Normal(0.5f, 0.05f), random.Normal(0.4f, 0.1f)}, static_cast<uint32_t>(i));
  }
  std::vector<PROTOTYPE *> protos = c.Cluster({kElliptical, 0.5f, 0.05f, 0.8f, 1e-3, 0});
  ASSERT_EQ(protos.size(), 1u);
  PROTOTYPE *p = protos[0];
  EXPECT_TRUE(p->significant);
  EXPECT_FALSE(p->merged);
  EXPECT_EQ(p->sample_count, 400u);
  EXPECT_NEAR(p->variance.values[0], 0.0025f, 0.0005f);
  EXPECT_NEAR(p->variance.values[1], 0.01f, 0.002f);
  float total = 1.0f;
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(p->weight.values[i], 1.0f / p->variance.values[i]);
    EXPECT_FLOAT_EQ(p->magnitude.values[i],
                    static_cast<float>(1.0 / std::sqrt(2.0 * M_PI * p->variance.values[i])));
    total *= p->magnitude.values[i];
  }
  EXPECT_FLOAT_EQ(p->total_magnitude, total);
  EXPECT_FLOAT_EQ(p->log_magnitude, std::log(total));

  // The same samples as one sphere: the geometric mean of the variances.
  std::vector<PROTOTYPE *> spheres = c.Cluster({kSpherical, 0.5f, 0.05f, 0.8f, 1e-3, 0});
  ASSERT_GE(spheres.size(), 1u);
}

TEST(ClusterTest, ASphereAtTheSmallestVarianceHasItsMagnitude) {
  // Four samples on one point, one character each, min samples above
  // them: a degenerate spherical prototype at variance 0.0004.
  Clustering c({Linear(0.0f, 1.0f), Linear(0.0f, 1.0f), Linear(0.0f, 1.0f, false)});
  for (uint32_t i = 0; i < 4; ++i) {
    c.Add({0.5f, 0.5f, 0.15f}, i);
  }
  std::vector<PROTOTYPE *> protos = c.Cluster(Config(kSpherical, 2.0f));
  ASSERT_EQ(protos.size(), 1u);
  PROTOTYPE *p = protos[0];
  EXPECT_FALSE(p->significant);
  EXPECT_EQ(p->style, static_cast<unsigned>(kSpherical));
  EXPECT_EQ(p->variance.value, kMinVariance);
  EXPECT_FLOAT_EQ(p->magnitude.value, 19.947115f);
  EXPECT_FLOAT_EQ(p->total_magnitude, static_cast<float>(std::pow(19.947115, 3)));
  EXPECT_FLOAT_EQ(p->weight.value, 2500.0f);
  EXPECT_FLOAT_EQ(p->mean[2], 0.15f);
}

TEST(ClusterTest, TooFewSamplesGiveAnInsignificantPrototypeOfTheStyle) {
  // Min samples 0.5 of 10 characters: a cluster of 4 is too small.
  const std::pair<int32_t, unsigned> styles[] = {{kSpherical, kSpherical},
                                                 {kElliptical, kElliptical},
                                                 {kMixed, kMixed},
                                                 {kAutomatic, kElliptical}};
  for (auto [style, made] : styles) {
    Clustering c({Linear(0.0f, 1.0f), Linear(0.0f, 1.0f)});
    c.Add({0.1f, 0.1f}, 0);
    c.Add({0.12f, 0.1f}, 1);
    c.Add({0.1f, 0.13f}, 2);
    c.Add({0.11f, 0.11f}, 9);
    std::vector<PROTOTYPE *> protos = c.Cluster(Config(style, 0.5f));
    ASSERT_EQ(protos.size(), 1u) << style;
    EXPECT_FALSE(protos[0]->significant);
    EXPECT_EQ(protos[0]->style, made);
    EXPECT_EQ(protos[0]->sample_count, 4u);
    if (made == kMixed) {
      EXPECT_EQ(protos[0]->distributions, (std::vector<DISTRIBUTION>{kNormal, kNormal}));
    }
  }
}

TEST(ClusterTest, RepeatedCharactersSplitAClusterDownToItsSamples) {
  // With max illegal 0 two samples of one character never share a
  // prototype: each is tried alone.
  Clustering c({Linear(0.0f, 1.0f)});
  c.Add({0.5f}, 3);
  c.Add({0.51f}, 3);
  CLUSTERCONFIG config = Config(kSpherical, 0.0f);
  config.max_illegal = 0.0f;
  std::vector<PROTOTYPE *> protos = c.Cluster(config);
  ASSERT_EQ(protos.size(), 2u);
  for (PROTOTYPE *p : protos) {
    EXPECT_EQ(p->sample_count, 1u);
  }
  // Allowed (1 of 1 is not above 1), they make one.
  config.max_illegal = 1.0f;
  config.confidence = 1e-3;
  protos = c.Cluster(config);
  ASSERT_EQ(protos.size(), 1u);
  EXPECT_EQ(protos[0]->sample_count, 2u);
}

TEST(ClusterTest, ThreeSamplesOfOneCharacterCountOneIllegal) {
  Clustering c({Linear(0.0f, 1.0f)});
  c.Add({0.1f}, 0);
  c.Add({0.2f}, 0);
  c.Add({0.3f}, 0);
  c.Add({0.9f}, 1);
  c.Cluster(Config(kSpherical)); // builds the tree
  CLUSTER *root = c.get()->Root;
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->sample_count, 4u);
  CLUSTER *three = root->left->sample_count == 3 ? root->left : root->right;
  ASSERT_EQ(three->sample_count, 3u);
  // After the third: 1 illegal of 1 remaining.
  EXPECT_TRUE(MultipleCharSamples(c.get(), three, 0.99f));
  EXPECT_FALSE(MultipleCharSamples(c.get(), three, 1.0f));
  // With the fourth sample of another character: 1 of 2.
  EXPECT_FALSE(MultipleCharSamples(c.get(), root, 0.5f));
  EXPECT_TRUE(MultipleCharSamples(c.get(), root, 0.49f));
}

TEST(ClusterTest, TheTreeJoinsTheClosestPairsFirst) {
  Clustering c({Linear(0.0f, 10.0f)});
  for (float x : {0.0f, 1.0f, 5.0f, 5.5f, 9.0f}) {
    c.Add({x}, 0);
  }
  CreateClusterTree(c.get());
  EXPECT_EQ(c.get()->Tree, nullptr);
  CLUSTER *root = c.get()->Root;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->sample_count, 5u);
  EXPECT_EQ(root->char_id, -1);
  EXPECT_NEAR(root->mean[0], 4.1f, 1e-5);
  // Samples come out left to right along the tree; every inner node holds
  // the mean of its samples.
  std::vector<CLUSTER *> stack = {root};
  while (!stack.empty()) {
    CLUSTER *cluster = stack.back();
    stack.pop_back();
    if (cluster->left == nullptr) {
      EXPECT_EQ(cluster->sample_count, 1u);
      continue;
    }
    EXPECT_TRUE(cluster->left->clustered);
    EXPECT_TRUE(cluster->right->clustered);
    EXPECT_EQ(cluster->sample_count, cluster->left->sample_count + cluster->right->sample_count);
    list_rec *state = push(nullptr, cluster);
    float sum = 0;
    int count = 0;
    while (CLUSTER *sample = NextSample(&state)) {
      sum += sample->mean[0];
      ++count;
    }
    EXPECT_NEAR(cluster->mean[0], sum / count, 1e-5);
    stack.push_back(cluster->left);
    stack.push_back(cluster->right);
  }
  // 5 and 5.5 are the closest pair, so they are joined below the rest.
  CLUSTER *pair = nullptr;
  for (CLUSTER *side : {root->left, root->right}) {
    for (CLUSTER *inner : {side->left, side->right}) {
      if (inner != nullptr && inner->sample_count == 2 &&
          std::fabs(inner->mean[0] - 5.25f) < 1e-5) {
        pair = inner;
      }
    }
  }
  EXPECT_NE(pair, nullptr);
}

// Samples far apart, whose squared distances (or differences) are beyond
// float's range, still join into one tree whose root holds them all, every
// mean in it finite, and the prototypes cover every sample (the sanitiser
// build also sees that nothing leaks).
TEST(ClusterTest, SamplesTooFarApartForAFloatDistanceStillJoinIntoOneTree) {
  struct Case {
    const char *name;
    std::vector<PARAM_DESC> desc;
    std::vector<std::vector<float>> samples;
  };
  const std::vector<PARAM_DESC> norm(CharNormDesc.ParamDesc,
                                     CharNormDesc.ParamDesc + CharNormDesc.NumParams);
  const std::vector<Case> cases = {
      {"three character-normalisation features, one 6e30 away",
       norm,
       {{6e30f, 0, 6, 8}, {3, 0, 8, 0}, {6, 8, 3, 6}}},
      {"squares beyond float",
       {Linear(0.0f, 1.0f), Linear(0.0f, 1.0f)},
       {{1e20f, 0}, {-1e20f, 0}, {0, 1e20f}, {0, 0}, {0, 0.5f}}},
      {"differences and sums beyond float",
       {Linear(0.0f, 1.0f)},
       {{3e38f}, {-3e38f}, {3.4e38f}, {0}, {-3.4e38f}, {3.3e38f}}},
      {"a circular dimension beside a far linear one",
       {Circular(0.0f, 1.0f), Linear(0.0f, 1.0f)},
       {{0.5f, 1e30f}, {0.1f, -1e30f}, {0.9f, 0}, {0.95f, 0}}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    Clustering c(test.desc);
    for (size_t i = 0; i < test.samples.size(); ++i) {
      c.Add(test.samples[i], static_cast<uint32_t>(i));
    }
    const unsigned count = static_cast<unsigned>(test.samples.size());
    CreateClusterTree(c.get());
    CLUSTER *root = c.get()->Root;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->sample_count, count);
    unsigned samples = 0;
    std::vector<CLUSTER *> stack = {root};
    while (!stack.empty()) {
      CLUSTER *cluster = stack.back();
      stack.pop_back();
      for (float value : cluster->mean) {
        EXPECT_TRUE(std::isfinite(value));
      }
      if (cluster->left == nullptr) {
        ++samples;
        continue;
      }
      stack.push_back(cluster->left);
      stack.push_back(cluster->right);
    }
    EXPECT_EQ(samples, count);
    // Every character is one sample: only the root is tested, and what it
    // splits into is too small for a test and gets a prototype.
    unsigned covered = 0;
    for (const PROTOTYPE *proto : c.Cluster(Config(kElliptical, 1.0f))) {
      covered += proto->sample_count;
    }
    EXPECT_EQ(covered, count);
  }
}

// A cluster of two halves made by hand, in one dimension.
struct TwoHalves {
  TwoHalves(const std::vector<float> &left_values, const std::vector<float> &right_values) {
    left = Chain(left_values);
    right = Chain(right_values);
    root = Join(left, right);
  }
  ~TwoHalves() { delete root; }
  static CLUSTER *Sample(float v) {
    auto *sample = new CLUSTER;
    sample->sample_count = 1;
    sample->char_id = 0;
    sample->mean = {v};
    return sample;
  }
  static CLUSTER *Join(CLUSTER *a, CLUSTER *b) {
    auto *joined = new CLUSTER;
    joined->left = a;
    joined->right = b;
    joined->sample_count = a->sample_count + b->sample_count;
    joined->mean = {(a->mean[0] * a->sample_count + b->mean[0] * b->sample_count) /
                    joined->sample_count};
    return joined;
  }
  static CLUSTER *Chain(const std::vector<float> &values) {
    CLUSTER *cluster = Sample(values[0]);
    for (size_t i = 1; i < values.size(); ++i) {
      cluster = Join(cluster, Sample(values[i]));
    }
    return cluster;
  }
  CLUSTER *left;
  CLUSTER *right;
  CLUSTER *root;
};

// With one essential dimension F = T^2 = delta^2 / variance, against the
// table's row for T - 2 denominator degrees of freedom.
TEST(ClusterTest, HotellingComparesTheHalvesWithTheFTable) {
  Clustering c({Linear(0.0f, 10.0f)});
  const double threshold = 8.285; // F(1, 18) at 1 %
  for (float gap : {0.5f, 1.0f, 1.5f, 2.0f}) {
    std::vector<float> left_values;
    std::vector<float> right_values;
    for (int i = 0; i < 10; ++i) {
      left_values.push_back(5.0f + 0.1f * (i % 5) - gap / 2);
      right_values.push_back(5.0f + 0.1f * (i % 5) + gap / 2);
    }
    TwoHalves halves(left_values, right_values);
    STATISTICS statistics = ClusterStatistics(1, c.get()->ParamDesc, halves.root);
    double delta = halves.left->mean[0] - halves.right->mean[0];
    double f = delta * delta / statistics.covariance[0];
    CLUSTERCONFIG config{kElliptical, 0.0f, 1.0f, 1.0f, 0.05, 0};
    EXPECT_EQ(HotellingAccepts(c.get(), &config, halves.root, statistics), f < threshold)
        << gap << " " << f;
    // Near the ideal sample count the threshold grows by 2.
    for (int magic : {19, 20, 21, 30}) {
      config.magic_samples = magic;
      bool boosted = magic <= 21;
      EXPECT_EQ(HotellingAccepts(c.get(), &config, halves.root, statistics),
                f < threshold + (boosted ? 2.0 : 0.0))
          << gap << " " << magic;
    }
  }
}

TEST(ClusterTest, HotellingNeedsDenominatorDegreesOfFreedom) {
  // Three samples in two essential dimensions: T = E + 1, no row of the
  // table applies, and the test does not accept.
  Clustering c({Linear(0.0f, 1.0f), Linear(0.0f, 1.0f)});
  c.Add({0.5f, 0.5f}, 0);
  c.Add({0.51f, 0.5f}, 1);
  c.Add({0.5f, 0.52f}, 2);
  CreateClusterTree(c.get());
  CLUSTER *root = c.get()->Root;
  STATISTICS statistics = ClusterStatistics(2, c.get()->ParamDesc, root);
  CLUSTERCONFIG config{kElliptical, 0.0f, 1.0f, 1.0f, 0.05, 0};
  EXPECT_FALSE(HotellingAccepts(c.get(), &config, root, statistics));
  // A sample alone has no halves to compare.
  EXPECT_FALSE(HotellingAccepts(
      c.get(), &config, root->left->left != nullptr ? root->right : root->left, statistics));
}

TEST(ClusterTest, MixedPrototypesNameADistributionPerDimension) {
  // Dimension 0 normal, dimension 1 spread evenly over its whole range.
  Clustering c({Linear(0.0f, 1.0f), Linear(0.0f, 1.0f)});
  SampleGenerator random(5);
  for (int i = 0; i < 1000; ++i) {
    c.Add({random.Normal(0.5f, 0.02f), random.Uniform(0.0f, 1.0f)}, static_cast<uint32_t>(i));
  }
  std::vector<PROTOTYPE *> protos = c.Cluster({kMixed, 0.5f, 0.05f, 0.9f, 1e-3, 0});
  ASSERT_EQ(protos.size(), 1u);
  PROTOTYPE *p = protos[0];
  EXPECT_EQ(p->style, static_cast<unsigned>(kMixed));
  ASSERT_EQ(p->distributions.size(), 2u);
  EXPECT_EQ(p->distributions[0], kNormal);
  EXPECT_NE(p->distributions[1], kNormal);
  if (p->distributions[1] == kRandom) {
    // Random: centred on the range, its half range as spread, 1 / range.
    EXPECT_EQ(p->mean[1], 0.5f);
    EXPECT_EQ(p->variance.values[1], 0.5f);
    EXPECT_EQ(p->magnitude.values[1], 1.0f);
  } else {
    EXPECT_NEAR(p->mean[1], 0.5f, 0.01f);
    EXPECT_NEAR(p->variance.values[1], 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(p->magnitude.values[1], 1.0f / (2 * p->variance.values[1]));
  }
  EXPECT_NEAR(p->total_magnitude, p->magnitude.values[0] * p->magnitude.values[1],
              p->total_magnitude * 1e-5);
  // The spherical style finds no prototype for the whole cloud.
  std::vector<PROTOTYPE *> split = c.Cluster({kSpherical, 0.5f, 0.05f, 0.9f, 1e-3, 0});
  for (PROTOTYPE *q : split) {
    EXPECT_LT(q->sample_count, 1000u);
  }
}

TEST(ClusterTest, CircularDimensionsClusterAcrossTheSeam) {
  Clustering c({Circular(0.0f, 1.0f), Linear(0.0f, 1.0f)});
  SampleGenerator random(31);
  for (int i = 0; i < 300; ++i) {
    c.Add({random.Circular(0.0f, 0.02f), random.Normal(0.5f, 0.02f)}, static_cast<uint32_t>(i));
  }
  std::vector<PROTOTYPE *> protos = c.Cluster({kSpherical, 0.5f, 0.05f, 0.9f, 1e-3, 0});
  ASSERT_EQ(protos.size(), 1u);
  EXPECT_TRUE(protos[0]->significant);
  EXPECT_EQ(protos[0]->sample_count, 300u);
  float seam = std::min(protos[0]->mean[0], 1.0f - protos[0]->mean[0]);
  EXPECT_LT(seam, 0.01f);
}

TEST(ClusterTest, ManyEqualSamplesMakeOnePrototype) {
  // Rendered glyphs often give identical samples; the KD tree then chains.
  Clustering c({Linear(0.0f, 1.0f), Linear(0.0f, 1.0f)});
  for (uint32_t i = 0; i < 600; ++i) {
    c.Add({0.25f, 0.75f}, i);
  }
  std::vector<PROTOTYPE *> protos = c.Cluster({kElliptical, 0.1f, 0.05f, 0.9f, 1e-3, 0});
  ASSERT_EQ(protos.size(), 1u);
  EXPECT_EQ(protos[0]->sample_count, 600u);
  EXPECT_EQ(protos[0]->mean[0], 0.25f);
  EXPECT_EQ(protos[0]->variance.values[1], kMinVariance);
}

// Thousands of equal samples: each join deletes two entries from the top of
// the KD tree's chain and stores the chain below them again, which must not
// cost the chain's length per stored entry.
TEST(ClusterTest, FiveThousandEqualSamplesClusterWithoutRepeatedWalksOfTheChain) {
  Clustering c({Linear(0.0f, 1.0f), Linear(0.0f, 1.0f)});
  const uint32_t kSamples = 5000;
  for (uint32_t i = 0; i < kSamples; ++i) {
    c.Add({0.25f, 0.75f}, i);
  }
  std::vector<PROTOTYPE *> protos = c.Cluster({kElliptical, 0.1f, 0.05f, 0.9f, 1e-3, 0});
  ASSERT_EQ(protos.size(), 1u);
  EXPECT_EQ(protos[0]->sample_count, kSamples);
}

// A cluster tree as deep as a million samples is freed without recursion.
TEST(ClusterTest, AClusterTreeFarDeeperThanTheStackIsFreed) {
  auto *root = new CLUSTER;
  CLUSTER *node = root;
  for (int i = 0; i < 1000000; ++i) {
    node->left = new CLUSTER;
    node->right = new CLUSTER; // a sample
    node = node->left;
  }
  delete root;
}

TEST(ClusterTest, ClusteringAgainFreesThePreviousList) {
  Clustering c({Linear(0.0f, 1.0f)});
  SampleGenerator random(3);
  for (uint32_t i = 0; i < 50; ++i) {
    c.Add({random.Normal(0.5f, 0.05f)}, i);
  }
  CLUSTERCONFIG spherical = Config(kSpherical, 0.5f);
  list_rec *first = ClusterSamples(c.get(), &spherical);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(c.get()->Prototypes, first);
  // The second call frees the first list (the sanitiser build sees a leak
  // or a double free otherwise) and remembers the new one.
  std::vector<PROTOTYPE *> second = c.Cluster(Config(kElliptical, 0.5f));
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second[0]->style, static_cast<unsigned>(kElliptical));
  EXPECT_EQ(c.get()->Prototypes->node, second[0]);
}

TEST(ClusterTest, EmptyAndRefusedClusteringGiveTheEmptyList) {
  {
    Clustering empty({Linear(0.0f, 1.0f)});
    EXPECT_TRUE(empty.Cluster(Config(kSpherical)).empty());
    EXPECT_EQ(empty.get()->Root, nullptr);
  }
  for (int32_t style : {-1, 4, 1000}) {
    Clustering c({Linear(0.0f, 1.0f)});
    c.Add({0.5f}, 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(c.Cluster(Config(style)).empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("prototype style"), std::string::npos);
  }
  {
    Clustering c({Linear(0.0f, 1.0f, false), Linear(0.0f, 1.0f, false)});
    c.Add({0.5f, 0.5f}, 0);
    c.Add({0.6f, 0.5f}, 1);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(c.Cluster(Config(kSpherical)).empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no essential dimension"),
              std::string::npos);
    // Refused, then asked properly: the samples are still there.
    EXPECT_EQ(c.get()->NumSamples, 2);
  }
  // A clusterer freed before clustering frees its samples (the sanitiser
  // build checks); a null one is ignored.
  CLUSTERER *unclustered = MakeClusterer(1, std::vector<PARAM_DESC>{Linear(0.0f, 1.0f)}.data());
  float value = 0.5f;
  MakeSample(unclustered, &value, 0);
  MakeSample(unclustered, &value, 1);
  FreeClusterer(unclustered);
  FreeClusterer(nullptr);
}

TEST(ClusterDeathTest, NoSamplesAfterClustering) {
  Clustering c({Linear(0.0f, 1.0f)});
  c.Add({0.5f}, 0);
  c.Cluster(Config(kSpherical));
  EXPECT_DEATH(c.Add({0.5f}, 1), "Clusterer->Root == nullptr");
}

} // namespace
} // namespace zorvangel
