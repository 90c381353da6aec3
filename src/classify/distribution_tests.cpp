/*
 * Builds histograms of about equally likely buckets, counts one dimension of a cluster's samples
 * in them and compares the counts with the expected ones. A caller takes a histogram from
 * GetBuckets, fills it with FillBuckets and then asks FitsDistribution; the order matters because
 * GetBuckets clears the counts and sets the expected counts and the threshold that the test reads.
 * Histograms stay in the clusterer's cache and are adjusted in place, so a later request for the
 * same slot overwrites the earlier result. Solved thresholds are shared by the whole process.
 */
#include "distribution_tests.h"

#include <cfloat>
#include <cmath>

#include "cluster.h"
#include "oldlist.h"

namespace zorvangel {

namespace {

constexpr int kBucketCentre = kBucketTableSize / 2;
// The scale spans six standard deviations: position 0 lies three below the mean and position 1024
// three above it.
constexpr double kNormalStdDev = kBucketTableSize / 6.0;
constexpr double kNormalVariance = kNormalStdDev * kNormalStdDev;
constexpr double kNormalMagnitude = 1.0 / (2.506628275 * kNormalStdDev);
constexpr float kNormalScale = static_cast<float>(kBucketTableSize / 6.0);

constexpr int kLookupPoints = 8;
constexpr uint32_t kCountTable[kLookupPoints] = {25, 200, 400, 600, 800, 1000, 1500, 2000};
constexpr uint16_t kBucketsTable[kLookupPoints] = {5, 16, 20, 24, 27, 30, 35, 39};
constexpr uint16_t kDegreeOffsets[kDistributionCount] = {3, 3, 1};

constexpr double kChiAccuracy = 0.01;
constexpr double kMinAlpha = 1e-200;
constexpr double kMaxAlpha = 1.0;
constexpr double kFirstStep = 0.1;
constexpr double kStepRatio = 0.1;

// Process-wide: one list of solved thresholds per degrees of freedom.
constexpr int kMaxDegreesOfFreedom = 40;
list_rec *chi_cache[kMaxDegreesOfFreedom] = {};
int chi_cache_size = 0;

using Density = double (*)(int);

// The upper tail of chi-squared with an even number of degrees of freedom.
double ChiSquaredTail(double x, uint16_t degrees) {
  // Sums (x/2)^i / i! for i below degrees / 2, keeping power and denominator as running products.
  // With 2 degrees only the first term remains, so the tail is exp(-x/2).
  double sum = 1.0;
  double power = 1.0;
  double denominator = 1.0;
  for (int i = 1; i <= degrees / 2 - 1; ++i) {
    power *= x;
    denominator *= 2.0 * i;
    sum += power / denominator;
  }
  return std::exp(-x / 2.0) * sum;
}

// Newton's method from x = degrees, with the slope taken as a forward difference over step. The
// variables above and below hold the last x on either side of the root, named for the sign of f,
// and the walk ends when they are within kChiAccuracy. For 2 degrees and alpha 0.05 the root is
// near 5.99.
double SolveChiSquared(uint16_t degrees, double alpha) {
  double x = degrees;
  double step = kFirstStep;
  double above = FLT_MAX;
  double below = -FLT_MAX;
  double f = ChiSquaredTail(x, degrees) - alpha;
  // The bound on the steps only guards against an endless walk; every
  // threshold the clusterer asks for is found in a few dozen.
  for (int i = 0; i < 10000 && std::fabs(above - below) > kChiAccuracy; ++i) {
    if (f < 0) {
      below = x;
    } else {
      above = x;
    }
    double slope = (ChiSquaredTail(x + step, degrees) - alpha - f) / step;
    double move = f / slope;
    x -= move;
    step = std::fmin(step, std::fabs(move) * kStepRatio);
    f = ChiSquaredTail(x, degrees) - alpha;
  }
  return x;
}

BUCKETS *NewBuckets(DISTRIBUTION distribution, uint32_t sample_count, double confidence) {
  const Density densities[kDistributionCount] = {NormalDensity, UniformDensity, UniformDensity};
  auto *buckets = new BUCKETS;
  uint16_t n = BucketsFor(sample_count);
  buckets->distribution = distribution;
  buckets->sample_count = sample_count;
  buckets->confidence = confidence;
  buckets->num_buckets = n;
  buckets->counts.assign(n, 0);
  buckets->expected.assign(n, 0.0f);
  buckets->chi_squared = ComputeChiSquared(DegreesOfFreedom(distribution, n), confidence);
  Density density = densities[distribution];

  // The upper half of the scale, from the centre out; the lower half is its
  // mirror image.
  double bucket_probability = 1.0 / n;
  // With an odd n the middle bucket straddles the centre, so the upper half holds only half of it.
  // For n = 5 the walk starts in bucket 2 and the boundaries are 0.1, 0.3 and 0.5.
  int current = n / 2;
  double next_boundary = (n % 2 == 1) ? bucket_probability / 2 : bucket_probability;
  double probability = 0.0;
  double last_density = density(kBucketCentre);
  for (int i = kBucketCentre; i < kBucketTableSize; ++i) {
    double this_density = density(i + 1);
    double delta = (last_density + this_density) / 2.0;
    probability += delta;
    if (probability > next_boundary) {
      if (current < n - 1) {
        ++current;
      }
      next_boundary += bucket_probability;
    }
    buckets->bucket_map[i] = static_cast<uint16_t>(current);
    buckets->expected[current] += static_cast<float>(delta * sample_count);
    last_density = this_density;
  }
  // What the scale does not reach, such as the normal tail beyond three deviations, is added to
  // the outermost bucket, where FillBuckets also puts samples that far out.
  buckets->expected[current] += static_cast<float>((0.5 - probability) * sample_count);
  for (int i = 0; i < kBucketCentre; ++i) {
    buckets->bucket_map[i] =
        static_cast<uint16_t>(n - 1 - buckets->bucket_map[kBucketTableSize - 1 - i]);
  }
  // Only the upper buckets have been filled so far. Adding bucket j to bucket i copies each to its
  // mirror image and doubles the middle bucket of an odd n, which held just its upper half.
  for (int i = 0, j = n - 1; i <= j; ++i, --j) {
    buckets->expected[i] += buckets->expected[j];
  }
  return buckets;
}

} // namespace

// Interpolates linearly between the table's points and truncates: 300 samples lie halfway between
// 200 and 400, giving 16 + 0.02 * 100 = 18 buckets. Counts up to 25 give 5 and counts above 2000
// give 39, so the result stays within the cache's range.
uint16_t BucketsFor(uint32_t SampleCount) {
  if (SampleCount < kCountTable[0]) {
    return kBucketsTable[0];
  }
  for (int next = 0; next < kLookupPoints; ++next) {
    if (SampleCount <= kCountTable[next]) {
      if (next == 0) {
        return kBucketsTable[0];
      }
      int last = next - 1;
      float slope = static_cast<float>(kBucketsTable[next] - kBucketsTable[last]) /
                    static_cast<float>(kCountTable[next] - kCountTable[last]);
      float buckets =
          kBucketsTable[last] + slope * static_cast<float>(SampleCount - kCountTable[last]);
      return static_cast<uint16_t>(buckets);
    }
  }
  return kBucketsTable[kLookupPoints - 1];
}

BUCKETS *GetBuckets(CLUSTERER *clusterer, DISTRIBUTION Distribution, uint32_t SampleCount,
                    double Confidence) {
  uint16_t n = BucketsFor(SampleCount);
  // The slot depends on the bucket count, not the sample count: 210 and 240 samples both give 16
  // buckets and share one. The bucket boundaries do not depend on the sample count, so rescaling
  // the expected counts, here by 240 / 210, is enough.
  BUCKETS *&slot = clusterer->BucketCache[Distribution][n - kMinBuckets];
  if (slot == nullptr) {
    slot = NewBuckets(Distribution, SampleCount, Confidence);
    return slot;
  }
  BUCKETS *buckets = slot;
  if (SampleCount != buckets->sample_count) {
    double ratio = static_cast<double>(SampleCount) / buckets->sample_count;
    for (float &expected : buckets->expected) {
      expected = static_cast<float>(expected * ratio);
    }
    buckets->sample_count = SampleCount;
  }
  if (Confidence != buckets->confidence) {
    buckets->confidence = Confidence;
    buckets->chi_squared = ComputeChiSquared(DegreesOfFreedom(Distribution, n), Confidence);
  }
  buckets->counts.assign(n, 0);
  return buckets;
}

void FillBuckets(BUCKETS *Buckets, CLUSTER *Cluster, uint16_t Dim, PARAM_DESC *ParamDesc,
                 float Mean, float StdDev) {
  Buckets->counts.assign(Buckets->num_buckets, 0);
  list_rec *state = push(nullptr, Cluster);
  CLUSTER *sample;
  if (StdDev == 0.0f) {
    // No spread: samples above or below the mean go to the outer buckets,
    // those on it are dealt round all of them.
    int turn = 0;
    while ((sample = NextSample(&state)) != nullptr) {
      float value = sample->mean[Dim];
      int bucket;
      if (value > Mean) {
        bucket = Buckets->num_buckets - 1;
      } else if (value < Mean) {
        bucket = 0;
      } else {
        bucket = turn;
      }
      ++Buckets->counts[bucket];
      if (++turn >= Buckets->num_buckets) {
        turn = 0;
      }
    }
    return;
  }
  while ((sample = NextSample(&state)) != nullptr) {
    float value = sample->mean[Dim];
    // Brings the value to the turn nearest the mean. With a range of 1 and a mean of 0.9, a value
    // of 0.1 becomes 1.1, a distance of 0.2 instead of 0.8.
    if (ParamDesc->Circular) {
      if (value - Mean > ParamDesc->HalfRange) {
        value -= ParamDesc->Range;
      } else if (value - Mean < -ParamDesc->HalfRange) {
        value += ParamDesc->Range;
      }
    }
    float position;
    // For the normal distribution a sample 1.5 deviations above the mean lands at 256 + 512 = 768.
    // For the others StdDev acts as a half-width: the mean minus StdDev maps to 0 and the mean
    // plus StdDev to 1024.
    if (Buckets->distribution == kNormal) {
      position = (value - Mean) / StdDev * kNormalScale + kBucketCentre;
    } else {
      position = (value - Mean) / (2 * StdDev) * kBucketTableSize + kBucketCentre;
    }
    int index;
    if (!(position >= 0.0f)) { // NaN too
      index = 0;
    } else if (position > kBucketTableSize - 1) {
      index = kBucketTableSize - 1;
    } else {
      index = static_cast<int>(std::floor(position));
    }
    ++Buckets->counts[Buckets->bucket_map[index]];
  }
}

bool FitsDistribution(const BUCKETS &Buckets) {
  float total = 0.0f;
  for (int i = 0; i < Buckets.num_buckets; ++i) {
    float difference = Buckets.counts[i] - Buckets.expected[i];
    total += difference * difference / Buckets.expected[i];
  }
  return total <= Buckets.chi_squared;
}

// Subtracts the distribution's offset and rounds odd results up, since ChiSquaredTail holds only
// for even degrees: 16 buckets under the normal distribution give 13, then 14.
uint16_t DegreesOfFreedom(DISTRIBUTION Distribution, uint16_t HistogramBuckets) {
  int degrees = HistogramBuckets - kDegreeOffsets[Distribution];
  if (degrees % 2 != 0) {
    ++degrees;
  }
  return static_cast<uint16_t>(degrees < 0 ? 0 : degrees);
}

// Compares exactly and ignores the degrees, because each cache list holds records of a single
// degree count.
int AlphaMatch(void *record1, void *record2) {
  return static_cast<ChiSquaredRecord *>(record1)->alpha ==
         static_cast<ChiSquaredRecord *>(record2)->alpha;
}

double ComputeChiSquared(uint16_t DegreesOfFreedom, double Alpha) {
  // Clamping comes before the key is built, so the search and the stored record use the same
  // alpha.
  if (Alpha < kMinAlpha) {
    Alpha = kMinAlpha;
  }
  if (Alpha > kMaxAlpha) {
    Alpha = kMaxAlpha;
  }
  // Degrees beyond the cache (no histogram has them) are solved each time.
  if (DegreesOfFreedom >= kMaxDegreesOfFreedom) {
    return SolveChiSquared(DegreesOfFreedom, Alpha);
  }
  ChiSquaredRecord key{DegreesOfFreedom, Alpha, 0.0};
  list_rec *found = search(chi_cache[DegreesOfFreedom], &key, AlphaMatch);
  if (found != nullptr) {
    return static_cast<ChiSquaredRecord *>(found->node)->chi_squared;
  }
  auto *record =
      new ChiSquaredRecord{DegreesOfFreedom, Alpha, SolveChiSquared(DegreesOfFreedom, Alpha)};
  chi_cache[DegreesOfFreedom] = push(chi_cache[DegreesOfFreedom], record);
  ++chi_cache_size;
  return record->chi_squared;
}

int ChiSquaredCacheSize() {
  return chi_cache_size;
}

double NormalDensity(int x) {
  double distance = x - kBucketCentre;
  return kNormalMagnitude * std::exp(-0.5 * distance * distance / kNormalVariance);
}

// The upper end is inclusive because NewBuckets evaluates the density at i + 1, which reaches
// kBucketTableSize; the upper half then sums to exactly 0.5.
double UniformDensity(int x) {
  if (x >= 0 && x <= kBucketTableSize) {
    return 1.0 / kBucketTableSize;
  }
  return 0.0;
}

} // namespace zorvangel
