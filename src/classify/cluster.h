// The clusterer: feature samples of N dimensions are joined bottom-up into a
// cluster tree (closest pair first, neighbours from a KD tree), and the tree
// is cut into prototypes: a cluster becomes one when its samples pass the
// repeated-character, sample-count and independence tests, Hotelling's test
// between its halves (elliptical style) and a chi-squared fit of every
// essential dimension; otherwise its two halves are tried in turn.
#ifndef ZORVANGEL_CLASSIFY_CLUSTER_H_
#define ZORVANGEL_CLASSIFY_CLUSTER_H_

#include <cstdint>
#include <vector>

#include "feature_sets.h"
#include "genericheap.h"
#include "kdpair.h"
#include "kdtree.h"
#include "oldlist.h"
#include "prototype_records.h"

namespace zorvangel {

struct BUCKETS;

// Buckets per histogram run from 5 to 39.
constexpr int kMinBuckets = 5;
constexpr int kMaxBuckets = 39;
constexpr int kBucketSizes = kMaxBuckets - kMinBuckets + 1;

struct CLUSTERER {
  int16_t SampleSize;    // N, the number of dimensions
  PARAM_DESC *ParamDesc; // owned array of N
  int32_t NumSamples;
  KDTREE *Tree;         // owned; null once the cluster tree is built
  CLUSTER *Root;        // owns the cluster tree; null until it is built
  list_rec *Prototypes; // of PROTOTYPE*, the last result
  uint32_t NumChars;    // one more than the largest char id seen
  BUCKETS *BucketCache[kDistributionCount][kBucketSizes]; // owned
};

// What the caller asks of ClusterSamples.
struct CLUSTERCONFIG {
  int32_t proto_style; // a PrototypeStyle
  float min_samples;   // fewest samples per prototype, a fraction of NumChars
  float max_illegal;   // largest fraction of samples repeating a character
  float independence;  // largest dependence of two essential dimensions
  double confidence;   // tail probability of the chi-squared tests
  int magic_samples;   // the ideal samples per cluster; 0 or less for none
};

// What a cluster's samples say about it: offsets from the cluster mean.
struct STATISTICS {
  explicit STATISTICS(int n) : covariance(n * n, 0.0f), min(n, 0.0f), max(n, 0.0f) {}

  float avg_variance = 1.0f;
  std::vector<float> covariance; // N x N, row by row
  std::vector<float> min;
  std::vector<float> max;
};

// A cluster and its nearest neighbour, waiting on the heap.
struct CandidatePair {
  CLUSTER *cluster;
  CLUSTER *neighbor;
};

using ClusterHeap = GenericHeap<KDPairInc<float, CandidatePair *>>;

// The state of building the cluster tree.
struct ClusteringContext {
  ClusterHeap *heap;
  CandidatePair *candidates; // one slot per sample
  KDTREE *tree;
  int32_t next; // slots in use
};

// The smallest variance a dimension is given.
constexpr float kMinVariance = 0.0004f;

CLUSTERER *MakeClusterer(int16_t SampleSize, const PARAM_DESC ParamDesc[]);
// Adds one sample (a copy of Feature); only before the first clustering.
CLUSTER *MakeSample(CLUSTERER *Clusterer, const float *Feature, uint32_t CharID);
// The prototypes under Config; the clusterer keeps the list and frees it
// on the next call, the caller frees the last one with FreeProtoList.
// Refuses (a message and the empty list) a style outside the four codes or
// a sample space without an essential dimension.
list_rec *ClusterSamples(CLUSTERER *Clusterer, CLUSTERCONFIG *Config);
void FreeClusterer(CLUSTERER *Clusterer);
// Writes the mean of two joined clusters; returns their joined count.
int MergeClusters(int16_t N, PARAM_DESC ParamDesc[], int32_t n1, int32_t n2, float m[], float m1[],
                  float m2[]);

// The steps, for tests and for the trainer's diagnostics.
void CreateClusterTree(CLUSTERER *Clusterer);
void MakePotentialClusters(ClusteringContext *context, CLUSTER *Cluster, int32_t Level);
// The nearest other entry of the tree to cluster's mean, null only when the
// tree holds no other; its distance may be infinite.
CLUSTER *NearestNeighbour(KDTREE *Tree, CLUSTER *Cluster, float *Distance);
// True when more than max_illegal of the cluster's samples repeat a
// character already seen in it.
bool MultipleCharSamples(CLUSTERER *Clusterer, CLUSTER *Cluster, float MaxIllegal);
STATISTICS ClusterStatistics(int16_t N, PARAM_DESC ParamDesc[], CLUSTER *Cluster);
// Hotelling's T-squared test between the cluster's two halves.
bool HotellingAccepts(CLUSTERER *Clusterer, CLUSTERCONFIG *Config, CLUSTER *Cluster,
                      const STATISTICS &Statistics);
PROTOTYPE *NewSimpleProto(int16_t N, CLUSTER *Cluster);
PROTOTYPE *NewSphericalPrototype(int16_t N, CLUSTER *Cluster, const STATISTICS &Statistics);
PROTOTYPE *NewEllipticalProto(int16_t N, CLUSTER *Cluster, const STATISTICS &Statistics);
PROTOTYPE *NewMixedPrototype(int16_t N, CLUSTER *Cluster, const STATISTICS &Statistics);
PROTOTYPE *MakeSphericalProto(CLUSTERER *Clusterer, CLUSTER *Cluster, const STATISTICS &Statistics,
                              BUCKETS *Buckets);
PROTOTYPE *MakeEllipticalProto(CLUSTERER *Clusterer, CLUSTER *Cluster, const STATISTICS &Statistics,
                               BUCKETS *Buckets);
PROTOTYPE *MakeMixedProto(CLUSTERER *Clusterer, CLUSTER *Cluster, const STATISTICS &Statistics,
                          BUCKETS *NormalBuckets, double Confidence);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_CLUSTER_H_
