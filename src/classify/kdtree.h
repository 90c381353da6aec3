// A k-dimensional search tree over the means of the clusterer's samples and
// clusters. Dimensions may wrap around (circular) and may be left out of
// branching and distances (non-essential). The tree owns its nodes, never
// the keys or the data. Every walk keeps its own stack: many equal keys make
// a chain as deep as their number.
#ifndef ZORVANGEL_CLASSIFY_KDTREE_H_
#define ZORVANGEL_CLASSIFY_KDTREE_H_

#include <cstdint>
#include <vector>

#include "feature_sets.h"

namespace zorvangel {

struct CLUSTER;
struct ClusteringContext;

struct KDNODE {
  KDNODE() = default;
  // Destroys both subtrees.
  ~KDNODE();
  KDNODE(const KDNODE &) = delete;
  KDNODE &operator=(const KDNODE &) = delete;

  float *Key = nullptr;    // not owned
  CLUSTER *Data = nullptr; // not owned
  float BranchPoint = 0.0f;
  float LeftBranch = 0.0f;  // never below any key of the left subtree
  float RightBranch = 0.0f; // never above any key of the right subtree
  KDNODE *Left = nullptr;
  KDNODE *Right = nullptr;
};

struct KDTREE {
  // Frees every node; keys and data stay.
  ~KDTREE() = default;

  int16_t KeySize = 0;
  KDNODE Root; // header: its left link is the real root
  std::vector<PARAM_DESC> KeyDesc;
};

// The results of one query: an unsorted buffer of at most k pairs.
class KDResults {
 public:
  explicit KDResults(int k);
  // Offers a pair; keeps it when it is among the k smallest so far.
  void Offer(float key, CLUSTER *value);
  // The largest squared distance that can still be admitted.
  float Limit() const;
  int Count() const { return count_; }
  bool Full() const { return count_ >= capacity_; }
  float Key(int i) const { return keys_[i]; }
  CLUSTER *Value(int i) const { return values_[i]; }

 private:
  int capacity_;
  int count_ = 0;
  int largest_ = 0;
  std::vector<float> keys_;
  std::vector<CLUSTER *> values_;
};

// One nearest-neighbour query.
class KDTreeSearch {
 public:
  KDTreeSearch(KDTREE *tree, float *query, int k);
  ~KDTreeSearch() = default;
  KDTreeSearch(const KDTreeSearch &) = delete;
  KDTreeSearch &operator=(const KDTreeSearch &) = delete;

  // Writes the number found, their distances and their data.
  void Search(int *count, float *distances, void **results);

 private:
  // Searches the subtree at node, split on dimension level.
  void SearchRec(int level, KDNODE *node);
  // False when the box lies outside the sphere of admissible distances.
  bool BoxIntersectsSearch(float *lower, float *upper);

  KDTREE *tree_;
  float *query_;
  std::vector<float> box_lower_;
  std::vector<float> box_upper_;
  KDResults results_;
};

using KDWalkAction = void (*)(ClusteringContext *context, CLUSTER *data, int32_t level);

KDTREE *MakeKDTree(int16_t KeySize, const PARAM_DESC KeyDesc[]);
void KDStore(KDTREE *tree, float *Key, CLUSTER *Data);
void KDDelete(KDTREE *tree, float *Key, void *Data);
void KDNearestNeighborSearch(KDTREE *tree, float *Query, int QuerySize, float MaxDistance,
                             int *NumberOfResults, void **NBuffer, float *DBuffer);
// Calls action on every entry in preorder with its node's split dimension.
void KDWalk(KDTREE *tree, KDWalkAction action, ClusteringContext *context);
// Stores every entry of the subtree at nodes again, in preorder.
void InsertNodes(KDTREE *tree, KDNODE *nodes);
float DistanceSquared(int k, PARAM_DESC *dim, float *p1, float *p2);
float ComputeDistance(int k, PARAM_DESC *dim, float *p1, float *p2);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_KDTREE_H_
