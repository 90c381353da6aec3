// Goodness of fit for the clusterer: histograms whose buckets are equally
// likely under a normal, uniform or random distribution, filled with one
// dimension of a cluster's samples and tested with chi-squared.
#ifndef ZORVANGEL_CLASSIFY_DISTRIBUTION_TESTS_H_
#define ZORVANGEL_CLASSIFY_DISTRIBUTION_TESTS_H_

#include <cstdint>
#include <vector>

#include "feature_sets.h"
#include "prototype_records.h"

namespace zorvangel {

struct CLUSTERER;

// Positions of the scale a sample is mapped to before its bucket.
constexpr int kBucketTableSize = 1024;

struct BUCKETS {
  DISTRIBUTION distribution;
  uint32_t sample_count; // the count the expected counts are for
  double confidence;
  double chi_squared; // the test's threshold
  uint16_t num_buckets;
  uint16_t bucket_map[kBucketTableSize];
  std::vector<uint32_t> counts;
  std::vector<float> expected;
};

// The histogram for the distribution and sample count from the clusterer's
// cache, made or adjusted as needed, with every count 0.
BUCKETS *GetBuckets(CLUSTERER *clusterer, DISTRIBUTION Distribution, uint32_t SampleCount,
                    double Confidence);
// The number of buckets for a sample count.
uint16_t BucketsFor(uint32_t SampleCount);
// Counts the cluster's samples in dimension Dim.
void FillBuckets(BUCKETS *Buckets, CLUSTER *Cluster, uint16_t Dim, PARAM_DESC *ParamDesc,
                 float Mean, float StdDev);
// True when the filled histogram fits its expectation.
bool FitsDistribution(const BUCKETS &Buckets);
uint16_t DegreesOfFreedom(DISTRIBUTION Distribution, uint16_t HistogramBuckets);
// The value a chi-squared variable of (even) DegreesOfFreedom exceeds with
// probability Alpha; solved once per pair and cached for the process.
double ComputeChiSquared(uint16_t DegreesOfFreedom, double Alpha);
// The number of (degrees, alpha) pairs solved so far.
int ChiSquaredCacheSize();
// One solved threshold.
struct ChiSquaredRecord {
  uint16_t degrees_of_freedom;
  double alpha;
  double chi_squared;
};
// Non-zero when both records (ChiSquaredRecord*) have the same alpha.
int AlphaMatch(void *record1, void *record2);
double NormalDensity(int x);
double UniformDensity(int x);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_DISTRIBUTION_TESTS_H_
