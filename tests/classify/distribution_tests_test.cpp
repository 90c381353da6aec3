// The clusterer's goodness-of-fit machinery: bucket counts, equal-
// probability histograms, their filling and the chi-squared thresholds.
#include "distribution_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>

#include "cluster.h"

namespace zorvangel {
namespace {

TEST(DistributionTest, BucketsGrowWithTheSampleCount) {
  const std::pair<uint32_t, uint16_t> cases[] = {
      {0, 5},    {1, 5},     {24, 5},    {25, 5},    {26, 5},    {100, 9},  {200, 16},
      {300, 18}, {1000, 30}, {1750, 37}, {2000, 39}, {2001, 39}, {5000, 39}};
  for (auto [count, buckets] : cases) {
    EXPECT_EQ(BucketsFor(count), buckets) << count;
  }
}

TEST(DistributionTest, DegreesOfFreedomAreEven) {
  EXPECT_EQ(DegreesOfFreedom(kNormal, 5), 2);
  EXPECT_EQ(DegreesOfFreedom(kUniform, 5), 2);
  EXPECT_EQ(DegreesOfFreedom(kRandom, 5), 4);
  EXPECT_EQ(DegreesOfFreedom(kNormal, 16), 14);
  EXPECT_EQ(DegreesOfFreedom(kRandom, 16), 16);
  EXPECT_EQ(DegreesOfFreedom(kNormal, 39), 36);
}

TEST(DistributionTest, ChiSquaredThresholdsAreSolvedOnceAndCached) {
  double two = ComputeChiSquared(2, 0.05);
  EXPECT_NEAR(two, -2.0 * std::log(0.05), 0.01);
  EXPECT_NEAR(two, 5.9915, 0.01);
  EXPECT_NEAR(ComputeChiSquared(4, 0.05), 9.4877, 0.01);
  EXPECT_NEAR(ComputeChiSquared(14, 0.01), 29.141, 0.01);
  // Every threshold the histograms use puts alpha in the upper tail.
  for (uint16_t degrees : {2, 4, 14, 22, 36}) {
    for (double alpha : {0.05, 0.001, 1e-5}) {
      double x = ComputeChiSquared(degrees, alpha);
      double term = 1.0;
      double sum = 1.0;
      for (int i = 1; i < degrees / 2; ++i) {
        term *= x / 2 / i;
        sum += term;
      }
      EXPECT_NEAR(std::exp(-x / 2) * sum / alpha, 1.0, 0.01) << degrees << " " << alpha;
    }
  }
  int cached = ChiSquaredCacheSize();
  EXPECT_EQ(ComputeChiSquared(2, 0.05), two);
  EXPECT_EQ(ChiSquaredCacheSize(), cached);
  // Alpha outside 1e-200..1 is clamped, so both ends give one record each.
  double tiny = ComputeChiSquared(2, 0.0);
  EXPECT_EQ(ComputeChiSquared(2, 1e-300), tiny);
  EXPECT_NEAR(tiny, -2.0 * std::log(1e-200), 0.05);
  EXPECT_EQ(ChiSquaredCacheSize(), cached + 1);
}

TEST(DistributionTest, DensitiesAreThoseOfTheBucketScale) {
  EXPECT_NEAR(NormalDensity(512), 1.0 / (2.506628275 * 1024 / 6), 1e-12);
  EXPECT_NEAR(NormalDensity(512 + 171),
              NormalDensity(512) * std::exp(-0.5 * std::pow(171 / (1024 / 6.0), 2)), 1e-12);
  EXPECT_EQ(NormalDensity(400), NormalDensity(624));
  EXPECT_EQ(UniformDensity(0), 1.0 / 1024);
  EXPECT_EQ(UniformDensity(1024), 1.0 / 1024);
  EXPECT_EQ(UniformDensity(1025), 0.0);
  EXPECT_EQ(UniformDensity(-1), 0.0);
}

// A clusterer only lends its bucket cache here.
class BucketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PARAM_DESC desc[1] = {{false, false, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f}};
    clusterer_ = MakeClusterer(1, desc);
  }
  void TearDown() override { FreeClusterer(clusterer_); }

  CLUSTERER *clusterer_ = nullptr;
};

TEST_F(BucketTest, HistogramsHaveEquallyLikelySymmetricBuckets) {
  for (DISTRIBUTION distribution : {kNormal, kUniform, kRandom}) {
    for (uint32_t count : {10u, 100u, 240u, 2000u}) {
      BUCKETS *buckets = GetBuckets(clusterer_, distribution, count, 0.05);
      int n = buckets->num_buckets;
      ASSERT_EQ(n, BucketsFor(count));
      EXPECT_EQ(buckets->bucket_map[512], n / 2) << n;
      EXPECT_EQ(buckets->bucket_map[0], 0);
      EXPECT_EQ(buckets->bucket_map[1023], n - 1);
      for (int i = 1; i < 1024; ++i) {
        ASSERT_GE(buckets->bucket_map[i], buckets->bucket_map[i - 1]);
        ASSERT_EQ(buckets->bucket_map[i], n - 1 - buckets->bucket_map[1023 - i]);
      }
      double total = 0;
      for (int i = 0; i < n; ++i) {
        EXPECT_FLOAT_EQ(buckets->expected[i], buckets->expected[n - 1 - i]);
        EXPECT_NEAR(buckets->expected[i], static_cast<double>(count) / n, count * 0.02) << i;
        EXPECT_EQ(buckets->counts[i], 0u);
        total += buckets->expected[i];
      }
      EXPECT_NEAR(total, count, count * 1e-4);
      EXPECT_EQ(buckets->chi_squared, ComputeChiSquared(DegreesOfFreedom(distribution, n), 0.05));
    }
  }
}

TEST_F(BucketTest, AFetchForAnotherCountScalesTheExpectation) {
  BUCKETS *first = GetBuckets(clusterer_, kNormal, 100, 0.05);
  std::vector<float> expected = first->expected;
  double threshold = first->chi_squared;
  first->counts[3] = 7;
  // 104 samples also give 9 buckets: the same histogram, rescaled.
  BUCKETS *again = GetBuckets(clusterer_, kNormal, 104, 0.01);
  ASSERT_EQ(again, first);
  EXPECT_EQ(again->sample_count, 104u);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(again->expected[i], static_cast<float>(expected[i] * (104.0 / 100.0)));
    EXPECT_EQ(again->counts[i], 0u);
  }
  EXPECT_EQ(again->confidence, 0.01);
  EXPECT_GT(again->chi_squared, threshold);
  // Another distribution has a slot of its own.
  EXPECT_NE(GetBuckets(clusterer_, kUniform, 100, 0.05), first);
}

// Samples made into one cluster by hand, left to right.
struct HandCluster {
  explicit HandCluster(const std::vector<float> &values) {
    for (float v : values) {
      auto *sample = new CLUSTER;
      sample->sample_count = 1;
      sample->char_id = 0;
      sample->mean = {v};
      if (root == nullptr) {
        root = sample;
      } else {
        auto *joined = new CLUSTER;
        joined->left = root;
        joined->right = sample;
        joined->sample_count = root->sample_count + 1;
        joined->mean = {0.0f};
        root = joined;
      }
    }
  }
  ~HandCluster() { delete root; }
  CLUSTER *root = nullptr;
};

TEST_F(BucketTest, SamplesOnTheMeanAreDealtRoundWithoutASpread) {
  BUCKETS *buckets = GetBuckets(clusterer_, kNormal, 12, 0.05);
  ASSERT_EQ(buckets->num_buckets, 5);
  // Seven on the mean, one above, one below: the turn advances after each.
  HandCluster cluster({0.5f, 0.5f, 0.9f, 0.5f, 0.1f, 0.5f, 0.5f, 0.5f, 0.5f});
  PARAM_DESC desc = {false, false, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f};
  FillBuckets(buckets, cluster.root, 0, &desc, 0.5f, 0.0f);
  // Turns: 0 1 (2: above) 3 (4: below) 0 1 2 3.
  EXPECT_EQ(buckets->counts, (std::vector<uint32_t>{3, 2, 1, 2, 1}));
}

TEST_F(BucketTest, FillingPlacesSamplesByTheirDeviations) {
  BUCKETS *normal = GetBuckets(clusterer_, kNormal, 12, 0.05);
  PARAM_DESC linear = {false, false, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f};
  // Far outside on both sides land in the outer buckets; the mean in the
  // middle one.
  HandCluster cluster({-5.0f, 0.5f, 7.0f});
  FillBuckets(normal, cluster.root, 0, &linear, 0.5f, 0.1f);
  EXPECT_EQ(normal->counts, (std::vector<uint32_t>{1, 0, 1, 0, 1}));
  // A circular dimension wraps a sample across the seam: 0.98 lies just
  // below a mean of 0.02.
  PARAM_DESC circular = {true, false, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f};
  HandCluster wrap({0.98f, 0.06f});
  FillBuckets(normal, wrap.root, 0, &circular, 0.02f, 0.08f);
  // Half a deviation below and above: buckets 1 and 3.
  EXPECT_EQ(normal->counts, (std::vector<uint32_t>{0, 1, 0, 1, 0}));
  FillBuckets(normal, wrap.root, 0, &linear, 0.02f, 0.08f);
  EXPECT_EQ(normal->counts, (std::vector<uint32_t>{0, 0, 0, 1, 1}));
  // Uniform buckets spread twice the deviation over the scale.
  BUCKETS *uniform = GetBuckets(clusterer_, kUniform, 12, 0.05);
  HandCluster flat({0.1f, 0.3f, 0.5f, 0.7f, 0.9f});
  FillBuckets(uniform, flat.root, 0, &linear, 0.5f, 0.5f);
  EXPECT_EQ(uniform->counts, (std::vector<uint32_t>{1, 1, 1, 1, 1}));
  EXPECT_TRUE(FitsDistribution(*uniform));
}

TEST_F(BucketTest, TheTestPassesUpToItsThreshold) {
  BUCKETS *buckets = GetBuckets(clusterer_, kNormal, 10, 0.05);
  // Expected 2 per bucket; all ten in one bucket is far off.
  buckets->counts = {10, 0, 0, 0, 0};
  EXPECT_FALSE(FitsDistribution(*buckets));
  buckets->counts = {2, 2, 2, 2, 2};
  EXPECT_TRUE(FitsDistribution(*buckets));
  // Exactly on the threshold still passes.
  buckets->counts = {4, 1, 1, 2, 2};
  float total = 0;
  for (int i = 0; i < 5; ++i) {
    float d = buckets->counts[i] - buckets->expected[i];
    total += d * d / buckets->expected[i];
  }
  buckets->chi_squared = total;
  EXPECT_TRUE(FitsDistribution(*buckets));
  buckets->chi_squared = std::nextafter(total, 0.0f);
  EXPECT_FALSE(FitsDistribution(*buckets));
}

} // namespace
} // namespace zorvangel
