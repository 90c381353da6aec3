// STATS: integer histogram over an inclusive range of values.
#ifndef ZORVANGEL_CCUTIL_STATISTC_H_
#define ZORVANGEL_CCUTIL_STATISTC_H_

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kdpair.h"

namespace zorvangel {

// One int32 count per value of [rangemin, rangemax]. Values outside the range
// count in (and are read from) the nearest end bucket. Every query has a
// defined answer on an empty histogram and on one without buckets.
class STATS {
 public:
  // A histogram without buckets: range 0..0, total 0.
  STATS() = default;
  // Range [min, max], all counts 0; [0, 1] when max < min.
  STATS(int32_t min, int32_t max);
  ~STATS() = default;

  // Re-ranges and empties the histogram; false, changing nothing, when
  // max < min. The bucket array is kept when its size stays the same.
  bool set_range(int32_t min, int32_t max);
  // All counts and the total become 0.
  void clear();

  // Adds count to the bucket of value (clipped to the range) and to the
  // total; ignored without buckets.
  void add(int32_t value, int32_t count);

  int32_t get_total() const { return total_; }
  int32_t get_rangemin() const { return rangemin_; }
  int32_t get_rangemax() const { return rangemax_; }
  // The count of value clipped to the range; 0 without buckets.
  // Inline: the pitch search asks in its innermost loop.
  int32_t pile_count(int32_t value) const {
    if (!has_buckets()) {
      return 0;
    }
    value = std::clamp(value, rangemin_, rangemax_);
    return buckets_[value - rangemin_];
  }

  // The value of the fullest bucket. The first bucket wins every tie it is
  // in; otherwise the highest of the tied values wins.
  int32_t mode() const;
  double mean() const;
  double sd() const;
  // The value below which the fraction frac of the counts lies, each value v
  // spread evenly over [v, v + 1).
  double ile(double frac) const;
  // ile(0.5), moved to the middle of the nearest used values around it when
  // it lands on an empty bucket.
  double median() const;
  int32_t min_bucket() const;
  int32_t max_bucket() const;
  // True when the bucket of x is empty, or the plateau of equal counts
  // around it has no smaller neighbour.
  bool local_min(int32_t x) const;

  // Triangular smoothing with weights 1, 2, ..., factor, ..., 2, 1 (not
  // normalised); nothing happens when factor < 2.
  void smooth(int32_t factor);
  // Groups the counts around their peaks. clusters holds max_clusters + 1
  // histograms: [0] the union of all assigned counts, [1..] one per cluster.
  // Clusters already present are grown and kept. Returns the cluster count.
  int32_t cluster(float lower, float upper, float multiple, int32_t max_clusters, STATS *clusters);
  // Up to max_modes modes, strongest first: (mean value of the peak, its
  // total count).
  int top_n_modes(int max_modes, std::vector<KDPairInc<float, int>> &modes) const;

  // Diagnostic listings; both print nothing without buckets.
  void print() const;
  void print_summary() const;

 private:
  bool has_buckets() const { return !buckets_.empty(); }
  int32_t bucket_count() const { return static_cast<int32_t>(buckets_.size()); }
  // Adds the counts of this histogram around centre that no cluster has taken
  // yet to cluster and to all_clusters, walking down and up while the counts
  // do not rise and the distance from centre_value stays below lower.
  void GrowCluster(int32_t centre, float centre_value, float lower, STATS *cluster,
                   STATS *all_clusters) const;

  int32_t rangemin_ = 0;
  int32_t rangemax_ = 0;
  int32_t total_ = 0;
  std::vector<int32_t> buckets_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_STATISTC_H_
