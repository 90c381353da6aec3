/*
 * Builds a binary tree of clusters bottom-up by joining near neighbours, then walks it top-down to
 * find the largest clusters whose samples pass as one prototype. Samples enter through MakeSample
 * into a KD tree; the first ClusterSamples call turns that into the cluster tree and drops the KD
 * tree, so samples must be added before then. PrototypeOf judges one cluster through a chain of
 * tests, and a null from it makes ClusterSamples try the two halves instead. Statistics are
 * computed afresh for each cluster judged, while bucket tables come from GetBuckets. The flag
 * vector char_flags is shared by the whole process, so calls that cluster must not overlap.
 */
#include "cluster.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "distribution_tests.h"
#include "errcode.h"
#include "f_distribution.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Two, because the cluster searched for is itself in the tree and normally takes one of the
// places.
constexpr int kNeighboursAsked = 2;
constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
constexpr double kMagicLow = 0.9375;
constexpr double kMagicHigh = 1.0625;
constexpr double kMagicBoost = 2.0;
constexpr double kHotellingErrorLimit = 1.0;

// Process-wide: per character, whether the cluster under test has shown it
// once (1) or more often (2).
std::vector<uint8_t> char_flags;

// ClusterSamples refuses to run when this is false: the bucket tests skip non-essential
// dimensions, so with no others the first cluster to reach them would pass untested.
bool AnyEssential(const CLUSTERER *clusterer) {
  for (int i = 0; i < clusterer->SampleSize; ++i) {
    if (!clusterer->ParamDesc[i].NonEssential) {
      return true;
    }
  }
  return false;
}

// Peak height of a normal density with this variance, 1 / sqrt(2 pi v): about 0.399 for a variance
// of 1. The variance must be above zero, which is why callers clamp it to kMinVariance first.
float Magnitude(float variance) {
  return static_cast<float>(1.0 / std::sqrt(kTwoPi * variance));
}

// The joined mean of one dimension of two clusters: a circular dimension
// joins across its wrap when the means lie more than half its range apart.
// In float, as clustering reckons; in double where float overflows.
template <typename T>
T JoinedMean(const PARAM_DESC &desc, int32_t n1, int32_t n2, T m1, T m2) {
  const int32_t total = n1 + n2;
  if (desc.Circular && m2 - m1 > desc.HalfRange) {
    // With a range of 0 to 1, n1 = 3 at 0.9 and n2 = 1 at 0.1 lie 0.8 apart, so the larger mean is
    // lowered to -0.1. The weighted mean is then (-0.3 + 0.1) / 4 = -0.05, which the last step
    // lifts to 0.95.
    m2 -= desc.Range;
  } else if (desc.Circular && m1 - m2 > desc.HalfRange) {
    m1 -= desc.Range;
  } else {
    return (n1 * m1 + n2 * m2) / total;
  }
  T mean = (n1 * m1 + n2 * m2) / total;
  // One mean was lowered by a whole range, so the result can fall below Min but not rise above
  // Max; one check is enough.
  if (mean < desc.Min) {
    mean += desc.Range;
  }
  return mean;
}

// Has the signature of a KDWalk callback; FreeClusterer uses it while no cluster tree exists.
void FreeSample(ClusteringContext * /*context*/, CLUSTER *sample, int32_t /*level*/) {
  delete sample;
}

// Inverts the n x n matrix in double precision by Gauss-Jordan elimination
// with partial pivoting; returns the sum of the off-diagonal entries of
// matrix x inverse, infinite when the matrix is singular.
double InvertInDouble(const std::vector<double> &matrix, int n, std::vector<double> *inverse) {
  // Elimination works on a copy, because the untouched matrix is needed at the end to measure the
  // error.
  std::vector<double> work(matrix);
  inverse->assign(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    (*inverse)[i * n + i] = 1.0;
  }
  for (int column = 0; column < n; ++column) {
    int pivot = column;
    for (int row = column + 1; row < n; ++row) {
      if (std::fabs(work[row * n + column]) > std::fabs(work[pivot * n + column])) {
        pivot = row;
      }
    }
    // The pivot is the largest entry left in the column, so a zero here means there is no usable
    // row. The inverse is then only half built and must not be used.
    if (work[pivot * n + column] == 0.0) {
      return INFINITY;
    }
    // Each row operation is applied to both matrices alike; that is what turns the identity into
    // the inverse.
    if (pivot != column) {
      for (int k = 0; k < n; ++k) {
        std::swap(work[pivot * n + k], work[column * n + k]);
        std::swap((*inverse)[pivot * n + k], (*inverse)[column * n + k]);
      }
    }
    double divisor = work[column * n + column];
    for (int k = 0; k < n; ++k) {
      work[column * n + k] /= divisor;
      (*inverse)[column * n + k] /= divisor;
    }
    // Rows above the pivot are cleared as well as those below, so no back substitution is needed.
    for (int row = 0; row < n; ++row) {
      if (row == column) {
        continue;
      }
      double factor = work[row * n + column];
      if (factor == 0.0) {
        continue;
      }
      for (int k = 0; k < n; ++k) {
        work[row * n + k] -= factor * work[column * n + k];
        (*inverse)[row * n + k] -= factor * (*inverse)[column * n + k];
      }
    }
  }
  double error = 0.0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (i == j) {
        continue;
      }
      double product = 0.0;
      for (int k = 0; k < n; ++k) {
        product += matrix[i * n + k] * (*inverse)[k * n + j];
      }
      error += std::fabs(product);
    }
  }
  return error;
}

bool DimensionsIndependent(const CLUSTERER *clusterer, const STATISTICS &statistics,
                           float independence) {
  int n = clusterer->SampleSize;
  for (int i = 0; i < n; ++i) {
    if (clusterer->ParamDesc[i].NonEssential) {
      continue;
    }
    for (int j = i + 1; j < n; ++j) {
      if (clusterer->ParamDesc[j].NonEssential) {
        continue;
      }
      float variance_i = statistics.covariance[i * n + i];
      float variance_j = statistics.covariance[j * n + j];
      float covariance = statistics.covariance[i * n + j];
      double dependence = 0.0;
      // A zero variance would divide by zero; such a pair counts as independent.
      if (variance_i != 0.0f && variance_j != 0.0f) {
        dependence = std::sqrt(std::sqrt(covariance * covariance / (variance_i * variance_j)));
      }
      if (dependence > independence) {
        return false;
      }
    }
  }
  return true;
}

// The prototype of a cluster too small to be tested.
PROTOTYPE *DegeneratePrototype(int16_t n, CLUSTER *cluster, const STATISTICS &statistics,
                               int32_t style) {
  PROTOTYPE *proto = nullptr;
  switch (style) {
    case kSpherical:
      proto = NewSphericalPrototype(n, cluster, statistics);
      break;
    case kElliptical:
    case kAutomatic:
      proto = NewEllipticalProto(n, cluster, statistics);
      break;
    case kMixed:
      proto = NewMixedPrototype(n, cluster, statistics);
      break;
    default:
      return nullptr;
  }
  // Marks the prototype as untested, since NewSimpleProto sets significant to true.
  proto->significant = false;
  return proto;
}

// Must be called after each change to total_magnitude, or the stored logarithm goes stale.
void SetLogMagnitude(PROTOTYPE *proto) {
  proto->log_magnitude = std::log(proto->total_magnitude);
}

// Turns one dimension into a flat distribution over the whole parameter range. The mean becomes
// the middle, and the variance field holds a half-width instead of a variance.
void MakeRandomDimension(PROTOTYPE *proto, const PARAM_DESC &desc, int i) {
  proto->distributions[i] = kRandom;
  proto->mean[i] = desc.MidRange;
  proto->variance.values[i] = desc.HalfRange;
  // The total is a product over the dimensions, so the old factor is divided out before it is
  // overwritten and the new one multiplied in. Swapping these steps would leave the old factor in
  // the product.
  proto->total_magnitude /= proto->magnitude.values[i];
  proto->magnitude.values[i] = 1.0f / desc.Range;
  proto->total_magnitude *= proto->magnitude.values[i];
  SetLogMagnitude(proto);
}

// Like MakeRandomDimension, but flat only over the extent of the samples. The statistics hold
// offsets from the cluster mean: with mean 0.5, min -0.1 and max 0.3 the centre is 0.6, the
// half-width 0.2 and the magnitude 1 / 0.4 = 2.5.
void MakeUniformDimension(PROTOTYPE *proto, CLUSTER *cluster, const STATISTICS &statistics, int i) {
  proto->distributions[i] = kUniform;
  proto->mean[i] = cluster->mean[i] + (statistics.min[i] + statistics.max[i]) / 2;
  // The floor keeps the half-width from shrinking to nothing when the samples all agree, as the
  // magnitude divides by it.
  proto->variance.values[i] = std::max((statistics.max[i] - statistics.min[i]) / 2, kMinVariance);
  proto->total_magnitude /= proto->magnitude.values[i];
  proto->magnitude.values[i] = 1.0f / (2 * proto->variance.values[i]);
  proto->total_magnitude *= proto->magnitude.values[i];
  SetLogMagnitude(proto);
}

// The prototype of one cluster, or null when its samples do not make one.
PROTOTYPE *PrototypeOf(CLUSTERER *clusterer, CLUSTERCONFIG *config, CLUSTER *cluster) {
  // Runs before the size test, so a cluster that repeats too many characters is split even when it
  // is small.
  if (MultipleCharSamples(clusterer, cluster, config->max_illegal)) {
    return nullptr;
  }
  int16_t n = clusterer->SampleSize;
  STATISTICS statistics = ClusterStatistics(n, clusterer->ParamDesc, cluster);
  // min_samples is a fraction of the number of characters, truncated but at least 1: 0.25 of 7
  // characters is 1.75, giving 1.
  int min_samples =
      std::max(1, static_cast<int>(config->min_samples * static_cast<float>(clusterer->NumChars)));
  // A cluster this small is not split further; it yields a prototype marked as not significant.
  if (static_cast<int>(cluster->sample_count) < min_samples) {
    return DegeneratePrototype(n, cluster, statistics, config->proto_style);
  }
  if (!DimensionsIndependent(clusterer, statistics, config->independence)) {
    return nullptr;
  }
  // A shortcut for the elliptical style alone: if the two halves do not differ significantly, the
  // bucket tests are skipped. A refusal is not final, as the bucket tests still follow.
  if (config->proto_style == kElliptical &&
      HotellingAccepts(clusterer, config, cluster, statistics)) {
    return NewEllipticalProto(n, cluster, statistics);
  }
  BUCKETS *buckets = GetBuckets(clusterer, kNormal, cluster->sample_count, config->confidence);
  PROTOTYPE *proto = nullptr;
  switch (config->proto_style) {
    case kSpherical:
      proto = MakeSphericalProto(clusterer, cluster, statistics, buckets);
      break;
    case kElliptical:
      proto = MakeEllipticalProto(clusterer, cluster, statistics, buckets);
      break;
    case kMixed:
      proto = MakeMixedProto(clusterer, cluster, statistics, buckets, config->confidence);
      break;
    // Goes from the simplest shape to the most flexible and keeps the first that fits.
    case kAutomatic:
      proto = MakeSphericalProto(clusterer, cluster, statistics, buckets);
      if (proto == nullptr) {
        proto = MakeEllipticalProto(clusterer, cluster, statistics, buckets);
      }
      if (proto == nullptr) {
        proto = MakeMixedProto(clusterer, cluster, statistics, buckets, config->confidence);
      }
      break;
    default:
      break;
  }
  return proto;
}

} // namespace

CLUSTERER *MakeClusterer(int16_t SampleSize, const PARAM_DESC ParamDesc[]) {
  // A sample space needs a dimension; one without an essential dimension
  // is refused when clustered.
  ASSERT_HOST(SampleSize >= 1);
  auto *clusterer = new CLUSTERER;
  clusterer->SampleSize = SampleSize;
  clusterer->NumSamples = 0;
  clusterer->NumChars = 0;
  clusterer->ParamDesc = new PARAM_DESC[SampleSize];
  for (int i = 0; i < SampleSize; ++i) {
    PARAM_DESC &desc = clusterer->ParamDesc[i];
    desc.Circular = ParamDesc[i].Circular;
    desc.NonEssential = ParamDesc[i].NonEssential;
    desc.Min = ParamDesc[i].Min;
    desc.Max = ParamDesc[i].Max;
    // The derived fields are computed from Min and Max, not taken from the caller's descriptors:
    // -1 and 3 give a range of 4, a half range of 2 and a middle of 1.
    desc.Range = desc.Max - desc.Min;
    desc.HalfRange = desc.Range / 2;
    desc.MidRange = (desc.Max + desc.Min) / 2;
  }
  clusterer->Tree = MakeKDTree(SampleSize, ParamDesc);
  clusterer->Root = nullptr;
  clusterer->Prototypes = nullptr;
  for (auto &row : clusterer->BucketCache) {
    for (BUCKETS *&slot : row) {
      slot = nullptr;
    }
  }
  return clusterer;
}

CLUSTER *MakeSample(CLUSTERER *Clusterer, const float *Feature, uint32_t CharID) {
  // Once the cluster tree exists the KD tree is gone, and there is nowhere to store a new sample.
  ASSERT_HOST(Clusterer->Root == nullptr);
  auto *sample = new CLUSTER;
  sample->clustered = false;
  sample->prototype = false;
  sample->sample_count = 1;
  sample->left = nullptr;
  sample->right = nullptr;
  sample->char_id = static_cast<int32_t>(CharID);
  sample->mean.assign(Feature, Feature + Clusterer->SampleSize);
  ++Clusterer->NumSamples;
  KDStore(Clusterer->Tree, sample->mean.data(), sample);
  // NumChars is the highest identifier plus one, not a count of distinct ones: identifiers 0 and 7
  // give 8. MultipleCharSamples relies on it to size its flags.
  if (CharID >= Clusterer->NumChars) {
    Clusterer->NumChars = CharID + 1;
  }
  return sample;
}

// Can be called again with another configuration: the cluster tree is reused, but the prototypes
// of the previous call are freed, so a list returned earlier becomes invalid. Returns null for a
// bad style, for no essential dimension and when there are no clusters.
list_rec *ClusterSamples(CLUSTERER *Clusterer, CLUSTERCONFIG *Config) {
  FreeProtoList(&Clusterer->Prototypes);
  Clusterer->Prototypes = nullptr;
  if (Config->proto_style < kSpherical || Config->proto_style > kAutomatic) {
    tprintf("Clustering error: prototype style %d is not one of the four styles\n",
            Config->proto_style);
    return nullptr;
  }
  if (!AnyEssential(Clusterer)) {
    tprintf("Clustering error: the samples have no essential dimension\n");
    return nullptr;
  }
  if (Clusterer->Root == nullptr) {
    CreateClusterTree(Clusterer);
  }
  if (Clusterer->Root == nullptr) {
    return nullptr;
  }
  // An explicit stack replaces recursion, so a deep, one-sided tree does not exhaust the call
  // stack. Descent stops at a cluster that yields a prototype, so no two prototypes share samples.
  list_rec *stack = push(nullptr, Clusterer->Root);
  while (stack != nullptr) {
    auto *cluster = static_cast<CLUSTER *>(stack->node);
    stack = pop(stack);
    PROTOTYPE *proto = PrototypeOf(Clusterer, Config, cluster);
    if (proto != nullptr) {
      Clusterer->Prototypes = push(Clusterer->Prototypes, proto);
    } else if (cluster->left != nullptr) {
      // The left half comes off the stack first. A sample that makes no
      // prototype has no halves and is dropped.
      stack = push(stack, cluster->right);
      stack = push(stack, cluster->left);
    }
  }
  for (list_rec *item = Clusterer->Prototypes; item != nullptr; item = item->next) {
    // Cuts the links into the cluster tree, so that the returned prototypes do not depend on its
    // lifetime.
    static_cast<PROTOTYPE *>(item->node)->cluster = nullptr;
  }
  return Clusterer->Prototypes;
}

void FreeClusterer(CLUSTERER *Clusterer) {
  if (Clusterer == nullptr) {
    return;
  }
  delete[] Clusterer->ParamDesc;
  if (Clusterer->Tree != nullptr) {
    // Before the cluster tree is built only the KD tree knows the samples.
    if (Clusterer->Root == nullptr) {
      // After CreateClusterTree the samples are reached through Root instead, which is why this
      // walk is tied to Root being null.
      KDWalk(Clusterer->Tree, FreeSample, nullptr);
    }
    delete Clusterer->Tree;
  }
  delete Clusterer->Root;
  for (auto &row : Clusterer->BucketCache) {
    for (BUCKETS *slot : row) {
      delete slot;
    }
  }
  delete Clusterer;
}

// Writes the sample-weighted mean of two clusters to m and returns their joint sample count, which
// the caller stores in the new cluster.
int MergeClusters(int16_t N, PARAM_DESC ParamDesc[], int32_t n1, int32_t n2, float m[], float m1[],
                  float m2[]) {
  int32_t total = n1 + n2;
  for (int i = 0; i < N; ++i) {
    const PARAM_DESC &desc = ParamDesc[i];
    m[i] = JoinedMean(desc, n1, n2, m1[i], m2[i]);
    // Weighted sums of means near float's limits overflow though their mean
    // does not: such a mean is taken again in double.
    if (!std::isfinite(m[i]) && std::isfinite(m1[i]) && std::isfinite(m2[i])) {
      m[i] = static_cast<float>(
          JoinedMean<double>(desc, n1, n2, static_cast<double>(m1[i]), static_cast<double>(m2[i])));
    }
  }
  return total;
}

// Returns the closest other entry in the tree, or null with a distance of FLT_MAX when the cluster
// is alone. The cluster itself is recognised by pointer, not by distance, so a different sample at
// the same point is still a valid neighbour.
CLUSTER *NearestNeighbour(KDTREE *Tree, CLUSTER *Cluster, float *Distance) {
  void *neighbours[kNeighboursAsked];
  float distances[kNeighboursAsked];
  int found = 0;
  KDNearestNeighborSearch(Tree, Cluster->mean.data(), kNeighboursAsked, FLT_MAX, &found, neighbours,
                          distances);
  CLUSTER *best = nullptr;
  *Distance = FLT_MAX;
  for (int i = 0; i < found; ++i) {
    // The first other entry is kept whatever its distance, even one too far
    // for a float (infinite) or not a number: every cluster must be joined
    // for the tree to reach one root.
    if (neighbours[i] != Cluster && (best == nullptr || distances[i] < *Distance)) {
      *Distance = distances[i];
      best = static_cast<CLUSTER *>(neighbours[i]);
    }
  }
  return best;
}

// KDWalk callback that gives each sample its first candidate pair. The slot is claimed only when a
// neighbour was found; otherwise the next call reuses it.
void MakePotentialClusters(ClusteringContext *context, CLUSTER *Cluster, int32_t /*Level*/) {
  CandidatePair *slot = &context->candidates[context->next];
  slot->cluster = Cluster;
  float distance;
  slot->neighbor = NearestNeighbour(context->tree, Cluster, &distance);
  if (slot->neighbor != nullptr) {
    KDPairInc<float, CandidatePair *> entry(distance, slot);
    context->heap->Push(&entry);
    ++context->next;
  }
}

// Joins pairs until one cluster is left. For samples at 0, 1 and 3, the first two join at 0.5; the
// pair still held by the other of them is dropped, the pair of 3 looks for a new neighbour and
// finds 0.5, and the root ends at (2 * 0.5 + 3) / 3 = 1.33.
void CreateClusterTree(CLUSTERER *Clusterer) {
  ClusterHeap heap(Clusterer->NumSamples);
  // The heap holds pointers into this vector, so it is sized up front and must not grow. One slot
  // per sample suffices, because a joined cluster takes over the slot of the pair it came from.
  std::vector<CandidatePair> candidates(Clusterer->NumSamples > 0 ? Clusterer->NumSamples : 1);
  ClusteringContext context{&heap, candidates.data(), Clusterer->Tree, 0};
  KDWalk(context.tree, MakePotentialClusters, &context);

  KDPairInc<float, CandidatePair *> entry;
  while (heap.Pop(&entry)) {
    CandidatePair *pair = entry.data();
    // Heap entries are not removed when a cluster is joined elsewhere; stale ones are recognised
    // here when they surface.
    if (pair->cluster->clustered) {
      continue;
    }
    float distance;
    // The cluster is still free but its partner is taken, so the pair goes back with a new partner
    // and distance instead of being joined at an outdated distance.
    if (pair->neighbor->clustered) {
      pair->neighbor = NearestNeighbour(context.tree, pair->cluster, &distance);
      if (pair->neighbor != nullptr) {
        KDPairInc<float, CandidatePair *> again(distance, pair);
        heap.Push(&again);
      }
      continue;
    }
    auto *joined = new CLUSTER;
    joined->clustered = false;
    joined->prototype = false;
    joined->left = pair->cluster;
    joined->right = pair->neighbor;
    joined->char_id = -1;
    joined->left->clustered = true;
    joined->right->clustered = true;
    // Both halves must leave the tree before the search for the new cluster's neighbour, or it
    // could be paired with its own parts.
    KDDelete(context.tree, joined->left->mean.data(), joined->left);
    KDDelete(context.tree, joined->right->mean.data(), joined->right);
    joined->mean.assign(Clusterer->SampleSize, 0.0f);
    joined->sample_count =
        MergeClusters(Clusterer->SampleSize, Clusterer->ParamDesc, joined->left->sample_count,
                      joined->right->sample_count, joined->mean.data(), joined->left->mean.data(),
                      joined->right->mean.data());
    KDStore(context.tree, joined->mean.data(), joined);
    pair->cluster = joined;
    pair->neighbor = NearestNeighbour(context.tree, joined, &distance);
    if (pair->neighbor != nullptr) {
      KDPairInc<float, CandidatePair *> next(distance, pair);
      heap.Push(&next);
    }
  }
  // With the joins done, the single remaining entry hangs to the left of the tree's built-in root
  // node. With no samples there is none, and Root stays null.
  KDNODE *root = Clusterer->Tree->Root.Left;
  Clusterer->Root = root != nullptr ? root->Data : nullptr;
  delete Clusterer->Tree;
  Clusterer->Tree = nullptr;
}

// Tells whether too many characters occur more than once in the cluster. The ratio is characters
// seen repeatedly over the sample count less the repeats met so far. With 10 samples in which one
// character occurs twice, it is 1 / 9 = 0.11.
bool MultipleCharSamples(CLUSTERER *Clusterer, CLUSTER *Cluster, float MaxIllegal) {
  if (char_flags.size() < Clusterer->NumChars) {
    char_flags.resize(Clusterer->NumChars);
  }
  // The vector is never shrunk and keeps marks from the last cluster, so it is cleared on each
  // call.
  std::fill(char_flags.begin(), char_flags.end(), 0);
  int32_t remaining = Cluster->sample_count;
  int32_t illegal = 0;
  list_rec *state = push(nullptr, Cluster);
  CLUSTER *sample;
  while ((sample = NextSample(&state)) != nullptr) {
    uint8_t &flag = char_flags[static_cast<uint32_t>(sample->char_id)];
    if (flag == 0) {
      flag = 1;
      continue;
    }
    // A character counts as illegal once, at its second sample; a third only lowers the remaining
    // count.
    if (flag == 1) {
      flag = 2;
      ++illegal;
    }
    --remaining;
    if (static_cast<float>(illegal) / static_cast<float>(remaining) > MaxIllegal) {
      // NextSample uses up the list as it goes, so leaving early means the rest must be freed
      // here.
      destroy(state);
      return true;
    }
  }
  return false;
}

// Gathers offset extremes and the covariance matrix of the samples about the cluster mean, in one
// pass over the leaves.
STATISTICS ClusterStatistics(int16_t N, PARAM_DESC ParamDesc[], CLUSTER *Cluster) {
  STATISTICS statistics(N);
  std::vector<float> distance(N);
  list_rec *state = push(nullptr, Cluster);
  CLUSTER *sample;
  while ((sample = NextSample(&state)) != nullptr) {
    for (int i = 0; i < N; ++i) {
      float d = sample->mean[i] - Cluster->mean[i];
      if (ParamDesc[i].Circular) {
        // Takes the short way round a circular dimension: with a range of 360 and a mean of 10, a
        // sample at 350 is 340 away and becomes -20.
        if (d > ParamDesc[i].HalfRange) {
          d -= ParamDesc[i].Range;
        }
        if (d < -ParamDesc[i].HalfRange) {
          d += ParamDesc[i].Range;
        }
      }
      statistics.min[i] = std::min(statistics.min[i], d);
      statistics.max[i] = std::max(statistics.max[i], d);
      distance[i] = d;
    }
    for (int i = 0; i < N; ++i) {
      for (int j = 0; j < N; ++j) {
        statistics.covariance[i * N + j] += distance[i] * distance[j];
      }
    }
  }
  // Divides by n - 1 as for a sample variance; a single sample uses 1 to avoid dividing by zero.
  float divisor = Cluster->sample_count > 1 ? static_cast<float>(Cluster->sample_count - 1) : 1.0f;
  float product = 1.0f;
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      float &entry = statistics.covariance[i * N + j];
      entry /= divisor;
      if (i == j) {
        if (entry < kMinVariance) {
          entry = kMinVariance;
        }
        product *= entry;
      }
    }
  }
  if (N > 0) {
    // The average is the geometric mean of the variances, non-essential dimensions included: 1 and
    // 4 give 2.
    statistics.avg_variance = static_cast<float>(std::pow(static_cast<double>(product), 1.0 / N));
  }
  return statistics;
}

// Tests with Hotelling's T-squared whether the two halves have means close enough to count as one
// cluster; true means keep it whole. With one essential dimension of variance 4, means 2 apart and
// 10 samples, T-squared is 2 * 0.25 * 2 = 1 and F is 1 * 8 / (8 * 1) = 1.
bool HotellingAccepts(CLUSTERER *Clusterer, CLUSTERCONFIG *Config, CLUSTER *Cluster,
                      const STATISTICS &Statistics) {
  CLUSTER *left = Cluster->left;
  CLUSTER *right = Cluster->right;
  if (left == nullptr || right == nullptr) {
    return false;
  }
  int n = Clusterer->SampleSize;
  int total = static_cast<int>(left->sample_count + right->sample_count);
  if (total < n + 1 || total < 2) {
    return false;
  }
  std::vector<double> matrix(n * n, 0.0);
  int essential = 0;
  for (int x = 0; x < n; ++x) {
    bool x_essential = !Clusterer->ParamDesc[x].NonEssential;
    essential += x_essential ? 1 : 0;
    for (int y = 0; y < n; ++y) {
      // A non-essential dimension gets an identity row, and its column stays zero in the essential
      // rows. The matrix thus remains invertible at full size, and the zero delta keeps that
      // dimension out of the sum.
      if (!x_essential) {
        matrix[x * n + y] = x == y ? 1.0 : 0.0;
      } else if (!Clusterer->ParamDesc[y].NonEssential) {
        matrix[x * n + y] = Statistics.covariance[x * n + y];
      }
    }
  }
  std::vector<double> inverse;
  double error = InvertInDouble(matrix, n, &inverse);
  // An inaccurate inverse is reported but still used; only a singular matrix ends the test.
  if (error > kHotellingErrorLimit) {
    tprintf("Clustering error: Matrix inverse failed with error %g\n", error);
    if (std::isinf(error)) {
      return false; // singular: there is no inverse to go on with
    }
  }
  std::vector<double> delta(n, 0.0);
  for (int x = 0; x < n; ++x) {
    if (!Clusterer->ParamDesc[x].NonEssential) {
      delta[x] = left->mean[x] - right->mean[x];
    }
  }
  double t_squared = 0.0;
  for (int x = 0; x < n; ++x) {
    double row = 0.0;
    for (int y = 0; y < n; ++y) {
      row += inverse[x * n + y] * delta[y];
    }
    t_squared += delta[x] * row;
  }
  int denominator_freedom = total - essential - 1;
  // No denominator degrees of freedom: the table has no row, and F is 0;
  // such a split is not accepted.
  if (denominator_freedom < 1 || essential < 1) {
    return false;
  }
  double f = t_squared * denominator_freedom / (static_cast<double>(total - 2) * essential);
  // Freedoms count from 1 and table indices from 0; values beyond the table use its last row or
  // column.
  double threshold = FTable[std::min(denominator_freedom, kFTableRows) - 1]
                           [std::min(essential, kFTableColumns) - 1];
  // Sample counts near magic_samples get a higher threshold and are accepted more readily: for 400
  // the window runs from 375 to 425. Zero turns this off.
  if (Config->magic_samples > 0 && total >= kMagicLow * Config->magic_samples &&
      total <= kMagicHigh * Config->magic_samples) {
    threshold += kMagicBoost;
  }
  return f < threshold;
}

// Sets the fields common to the styles and marks the cluster as a prototype. Variance, magnitude
// and weight are left to the caller, as is any style other than spherical.
PROTOTYPE *NewSimpleProto(int16_t N, CLUSTER *Cluster) {
  auto *proto = new PROTOTYPE;
  proto->mean.assign(Cluster->mean.begin(), Cluster->mean.begin() + N);
  proto->significant = true;
  proto->merged = false;
  proto->style = kSpherical;
  proto->sample_count = Cluster->sample_count;
  proto->cluster = Cluster;
  Cluster->prototype = true;
  return proto;
}

// Uses one variance for all dimensions, kept in the scalar fields; the other two styles use the
// per-dimension arrays. The total magnitude is therefore one factor raised to the power N.
PROTOTYPE *NewSphericalPrototype(int16_t N, CLUSTER *Cluster, const STATISTICS &Statistics) {
  PROTOTYPE *proto = NewSimpleProto(N, Cluster);
  proto->variance.value = std::max(Statistics.avg_variance, kMinVariance);
  proto->magnitude.value = Magnitude(proto->variance.value);
  proto->total_magnitude =
      static_cast<float>(std::pow(static_cast<double>(proto->magnitude.value), N));
  SetLogMagnitude(proto);
  proto->weight.value = 1.0f / proto->variance.value;
  return proto;
}

PROTOTYPE *NewEllipticalProto(int16_t N, CLUSTER *Cluster, const STATISTICS &Statistics) {
  PROTOTYPE *proto = NewSimpleProto(N, Cluster);
  proto->variance.values = new float[N];
  proto->magnitude.values = new float[N];
  proto->weight.values = new float[N];
  proto->total_magnitude = 1.0f;
  for (int i = 0; i < N; ++i) {
    float variance = std::max(Statistics.covariance[i * N + i], kMinVariance);
    proto->variance.values[i] = variance;
    proto->magnitude.values[i] = Magnitude(variance);
    proto->weight.values[i] = 1.0f / variance;
    proto->total_magnitude *= proto->magnitude.values[i];
  }
  SetLogMagnitude(proto);
  proto->style = kElliptical;
  return proto;
}

// Starts each dimension as normal; MakeMixedProto then replaces the ones that do not fit.
PROTOTYPE *NewMixedPrototype(int16_t N, CLUSTER *Cluster, const STATISTICS &Statistics) {
  PROTOTYPE *proto = NewEllipticalProto(N, Cluster, Statistics);
  proto->distributions.assign(N, kNormal);
  proto->style = kMixed;
  return proto;
}

// Tests each essential dimension against the same average spread and gives up at the first misfit.
// The prototype is built only after they have passed, so a failure leaves nothing to free.
PROTOTYPE *MakeSphericalProto(CLUSTERER *Clusterer, CLUSTER *Cluster, const STATISTICS &Statistics,
                              BUCKETS *Buckets) {
  float spread = std::sqrt(Statistics.avg_variance);
  for (int i = 0; i < Clusterer->SampleSize; ++i) {
    if (Clusterer->ParamDesc[i].NonEssential) {
      continue;
    }
    FillBuckets(Buckets, Cluster, i, &Clusterer->ParamDesc[i], Cluster->mean[i], spread);
    if (!FitsDistribution(*Buckets)) {
      return nullptr;
    }
  }
  return NewSphericalPrototype(Clusterer->SampleSize, Cluster, Statistics);
}

// Differs from the spherical test in giving each dimension its own standard deviation, the root of
// its diagonal covariance entry.
PROTOTYPE *MakeEllipticalProto(CLUSTERER *Clusterer, CLUSTER *Cluster, const STATISTICS &Statistics,
                               BUCKETS *Buckets) {
  int n = Clusterer->SampleSize;
  for (int i = 0; i < n; ++i) {
    if (Clusterer->ParamDesc[i].NonEssential) {
      continue;
    }
    FillBuckets(Buckets, Cluster, i, &Clusterer->ParamDesc[i], Cluster->mean[i],
                std::sqrt(Statistics.covariance[i * n + i]));
    if (!FitsDistribution(*Buckets)) {
      return nullptr;
    }
  }
  return NewEllipticalProto(n, Cluster, Statistics);
}

// Picks a distribution per essential dimension, trying normal, then flat over the whole range,
// then flat over the sample extent. One dimension that fits none of them rejects the cluster.
PROTOTYPE *MakeMixedProto(CLUSTERER *Clusterer, CLUSTER *Cluster, const STATISTICS &Statistics,
                          BUCKETS *NormalBuckets, double Confidence) {
  PROTOTYPE *proto = NewMixedPrototype(Clusterer->SampleSize, Cluster, Statistics);
  BUCKETS *random_buckets = nullptr;
  BUCKETS *uniform_buckets = nullptr;
  for (int i = 0; i < Clusterer->SampleSize; ++i) {
    PARAM_DESC *desc = &Clusterer->ParamDesc[i];
    if (desc->NonEssential) {
      continue;
    }
    FillBuckets(NormalBuckets, Cluster, i, desc, proto->mean[i],
                std::sqrt(proto->variance.values[i]));
    if (FitsDistribution(*NormalBuckets)) {
      continue;
    }
    // The extra bucket tables are fetched on first need and reused for later dimensions, with the
    // same sample count and confidence.
    if (random_buckets == nullptr) {
      random_buckets = GetBuckets(Clusterer, kRandom, Cluster->sample_count, Confidence);
    }
    // The prototype must be changed before the buckets are filled, as the mean and half-width to
    // test against are read back from it.
    MakeRandomDimension(proto, *desc, i);
    FillBuckets(random_buckets, Cluster, i, desc, proto->mean[i], proto->variance.values[i]);
    if (FitsDistribution(*random_buckets)) {
      continue;
    }
    if (uniform_buckets == nullptr) {
      uniform_buckets = GetBuckets(Clusterer, kUniform, Cluster->sample_count, Confidence);
    }
    MakeUniformDimension(proto, Cluster, Statistics, i);
    FillBuckets(uniform_buckets, Cluster, i, desc, proto->mean[i], proto->variance.values[i]);
    if (FitsDistribution(*uniform_buckets)) {
      continue;
    }
    // The prototype was built before the tests, unlike in the other two styles, so it has to be
    // freed on failure.
    FreePrototype(proto);
    return nullptr;
  }
  return proto;
}

} // namespace zorvangel
