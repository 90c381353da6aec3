// STATS: integer histogram over an inclusive range of values.
#include "statistc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "errcode.h"
#include "tprintf.h"

namespace zorvangel {

// The object always ends up with at least one bucket. A reversed range becomes [0, 1] here, while
// set_range refuses it and keeps the old one. total_ starts at 0 through its member initializer.
STATS::STATS(int32_t min, int32_t max) {
  if (max < min) {
    min = 0;
    max = 1;
  }
  rangemin_ = min;
  rangemax_ = max;
  // Both ends belong to the range, hence the + 1: [3, 7] gets 5 buckets. The subtraction runs in
  // 64 bits because max - min can exceed an int32.
  buckets_.assign(static_cast<size_t>(static_cast<int64_t>(max) - min + 1), 0);
}

bool STATS::set_range(int32_t min, int32_t max) {
  if (max < min) {
    return false;
  }
  rangemin_ = min;
  rangemax_ = max;
  // assign keeps the array's storage whenever it is large enough.
  buckets_.assign(static_cast<size_t>(static_cast<int64_t>(max) - min + 1), 0);
  total_ = 0;
  return true;
}

void STATS::clear() {
  std::fill(buckets_.begin(), buckets_.end(), 0);
  total_ = 0;
}

// Clipping means no count is lost: with range [0, 9], add(12, 3) raises bucket 9 by 3. count may
// be negative, so other methods test the total for <= 0 rather than only for an empty histogram.
void STATS::add(int32_t value, int32_t count) {
  if (!has_buckets()) {
    return;
  }
  value = std::clamp(value, rangemin_, rangemax_);
  buckets_[value - rangemin_] += count;
  total_ += count;
}

int32_t STATS::mode() const {
  if (bucket_count() <= 1) {
    return rangemin_;
  }
  int32_t max = buckets_[0];
  int32_t maxindex = 0;
  // The strict comparison on a scan from the top gives the documented tie rule: counts {2, 5, 1,
  // 5} yield index 3, but {5, 2, 5} stay at index 0, the starting candidate.
  for (int32_t index = bucket_count() - 1; index > 0; --index) {
    if (buckets_[index] > max) {
      max = buckets_[index];
      maxindex = index;
    }
  }
  return maxindex + rangemin_;
}

double STATS::mean() const {
  if (!has_buckets() || total_ <= 0) {
    return rangemin_;
  }
  int64_t sum = 0;
  for (int32_t index = 0; index < bucket_count(); ++index) {
    sum += static_cast<int64_t>(index) * buckets_[index];
  }
  // The sum is over offsets from rangemin_, which is added back at the end. Range [10, 12] with
  // counts {1, 0, 3} gives 6 / 4 + 10 = 11.5. A value counts as itself here, not as the interval
  // [v, v + 1) that ile uses.
  return static_cast<double>(sum) / total_ + rangemin_;
}

double STATS::sd() const {
  if (!has_buckets() || total_ <= 0) {
    return 0.0;
  }
  int64_t sum = 0;
  double sqsum = 0.0;
  for (int32_t index = 0; index < bucket_count(); ++index) {
    sum += static_cast<int64_t>(index) * buckets_[index];
    sqsum += static_cast<double>(index) * index * buckets_[index];
  }
  // Offsets serve as well as values, since a shift does not change the spread. Counts {1, 0, 3}
  // give 12 / 4 - 1.5 * 1.5 = 0.75.
  double mean = static_cast<double>(sum) / total_;
  double variance = sqsum / total_ - mean * mean;
  // Rounding can leave a variance just below 0 when all counts share one value; the square root
  // must not see it.
  if (variance > 0.0) {
    return std::sqrt(variance);
  }
  return 0.0;
}

double STATS::ile(double frac) const {
  // A negative total can only come from negative counts; like an empty
  // histogram it has no fractile, and walking it would end before the first
  // bucket.
  if (!has_buckets() || total_ <= 0) {
    return rangemin_;
  }
  double target = frac * total_;
  // The lower bound of 1 makes the loop below enter at least one bucket, so index - 1 is valid;
  // the upper bound lets the sum reach the target within the table.
  target = std::clamp(target, 1.0, static_cast<double>(total_));
  int64_t sum = 0;
  int32_t index = 0;
  for (index = 0; index < bucket_count() && sum < target; sum += buckets_[index++]) {
  }
  ASSERT_HOST(buckets_[index - 1] > 0);
  // index is one past the bucket that reached the target, so this steps back from that bucket's
  // upper edge by the unused share of it. Range [0, 3], counts {2, 0, 4, 0}, frac 0.5: target 3,
  // sum 6, index 3, result 3 - 3 / 4 = 2.25.
  return rangemin_ + index - (sum - target) / buckets_[index - 1];
}

double STATS::median() const {
  if (!has_buckets()) {
    return rangemin_;
  }
  double median = ile(0.5);
  auto median_pile = static_cast<int32_t>(std::floor(median));
  // ile returns a bucket's upper edge when the target is used up exactly there, and that edge
  // belongs to the next, possibly empty, bucket. Two counts at 1 and two at 6 give ile 2.0; the
  // walks find 1 and 6, and the median becomes 3.5.
  if (total_ > 1 && pile_count(median_pile) == 0) {
    int32_t min_pile = median_pile;
    while (pile_count(min_pile) == 0 && min_pile > rangemin_) {
      --min_pile;
    }
    int32_t max_pile = median_pile;
    while (pile_count(max_pile) == 0 && max_pile < rangemax_) {
      ++max_pile;
    }
    median = (static_cast<double>(min_pile) + max_pile) / 2.0;
  }
  return median;
}

int32_t STATS::min_bucket() const {
  if (!has_buckets() || total_ == 0) {
    return rangemin_;
  }
  int32_t min = 0;
  while (min < bucket_count() - 1 && buckets_[min] == 0) {
    ++min;
  }
  return rangemin_ + min;
}

int32_t STATS::max_bucket() const {
  if (!has_buckets() || total_ == 0) {
    return rangemin_;
  }
  // The result is a value, not an index. The walk stops at bucket 0 without testing it, which
  // keeps the index in the table.
  int32_t max = bucket_count() - 1;
  while (max > 0 && buckets_[max] == 0) {
    --max;
  }
  return rangemin_ + max;
}

bool STATS::local_min(int32_t x) const {
  if (!has_buckets()) {
    return false;
  }
  // From here x is a bucket index, no longer a value.
  x = std::clamp(x, rangemin_, rangemax_) - rangemin_;
  if (buckets_[x] == 0) {
    return true;
  }
  int32_t index;
  for (index = x - 1; index >= 0 && buckets_[index] == buckets_[x]; --index) {
  }
  // Running off the table counts as having no smaller neighbour on that side. Counts {5, 3, 3, 4}
  // make index 1 a minimum, but not index 3, whose left neighbour is smaller.
  if (index >= 0 && buckets_[index] < buckets_[x]) {
    return false;
  }
  for (index = x + 1; index < bucket_count() && buckets_[index] == buckets_[x]; ++index) {
  }
  if (index < bucket_count() && buckets_[index] < buckets_[x]) {
    return false;
  }
  return true;
}

void STATS::smooth(int32_t factor) {
  if (!has_buckets() || factor < 2) {
    return;
  }
  // The triangle of weights factor - |offset| is a running sum of factor
  // buckets summed again over factor places, so every new count is three
  // looks into sums of sums: the time is the table's, whatever the factor.
  // The sums are taken modulo 2^64, which gives each count exactly as the
  // weighted sum of its neighbours would.
  const int64_t n = bucket_count();
  // prefix[x]: the first x buckets; sums[x]: the first x prefixes.
  std::vector<uint64_t> prefix(n + 1, 0);
  // One entry more than prefix, because prefix[n], the sum of all buckets, is summed too.
  std::vector<uint64_t> sums(n + 2, 0);
  for (int64_t x = 0; x < n; ++x) {
    prefix[x + 1] = prefix[x] + static_cast<uint64_t>(static_cast<int64_t>(buckets_[x]));
  }
  for (int64_t x = 0; x <= n; ++x) {
    sums[x + 1] = sums[x] + prefix[x];
  }
  // The sum of the prefixes of the first x buckets, the buckets beyond the
  // table being empty on both sides.
  auto sum_of_prefixes = [&](int64_t x) -> uint64_t {
    if (x <= 0) {
      return 0;
    }
    if (x <= n + 1) {
      return sums[x];
    }
    // Past the table every further prefix equals prefix[n], so the sum grows linearly.
    return sums[n + 1] + static_cast<uint64_t>(x - (n + 1)) * prefix[n];
  };
  std::vector<int32_t> smoothed(n);
  int64_t new_total = 0;
  for (int64_t entry = 0; entry < n; ++entry) {
    // With factor 2 this reduces to b[entry - 1] + 2 * b[entry] + b[entry + 1]: counts {0, 3, 0}
    // become {3, 6, 3}.
    const uint64_t count = sum_of_prefixes(entry + factor + 1) - 2 * sum_of_prefixes(entry + 1) +
                           sum_of_prefixes(entry - factor + 1);
    smoothed[entry] = static_cast<int32_t>(static_cast<int64_t>(count));
    new_total += smoothed[entry];
  }
  buckets_.swap(smoothed);
  // The total has to be recomputed, since the weights add up to factor * factor and part of them
  // falls outside the table near its ends: with factor 2, {0, 3, 0} totals 12 but {3, 0, 0} only
  // 9.
  total_ = static_cast<int32_t>(new_total);
}

void STATS::GrowCluster(int32_t centre, float centre_value, float lower, STATS *cluster,
                        STATS *all_clusters) const {
  // Downwards (step -1), then upwards (step +1).
  for (int32_t step = -1; step <= 1; step += 2) {
    // The slope is judged on the full counts, not on what is still unassigned. The range test is
    // needed because pile_count clips: beyond the end it would repeat the end bucket's count and
    // the walk would go on. The centre's own count is not added here; cluster() adds it for a new
    // cluster beforehand.
    for (int32_t entry = centre + step; step * (entry - centre_value) < lower &&
                                        (step < 0 ? entry >= rangemin_ : entry <= rangemax_) &&
                                        pile_count(entry) <= pile_count(entry - step);
         entry += step) {
      // Only the part not yet in the union is taken, so no count goes to two clusters.
      int32_t count = pile_count(entry) - all_clusters->pile_count(entry);
      if (count > 0) {
        cluster->add(entry, count);
        all_clusters->add(entry, count);
      }
    }
  }
}

int32_t STATS::cluster(float lower, float upper, float multiple, int32_t max_clusters,
                       STATS *clusters) {
  if (!has_buckets() || max_clusters < 1) {
    return 0;
  }
  std::vector<float> centres(max_clusters + 1);
  int32_t cluster_count = 0;
  // Grow the clusters the caller's array already holds.
  for (int32_t c = 1; c <= max_clusters && clusters[c].has_buckets() && clusters[c].total_ >= 1;
       ++c) {
    centres[c] = static_cast<float>(clusters[c].ile(0.5));
    GrowCluster(clusters[c].mode(), centres[c], lower, &clusters[c], &clusters[0]);
    cluster_count = c;
  }
  if (cluster_count == 0) {
    clusters[0].set_range(rangemin_, rangemax_);
  }
  bool new_cluster;
  // Each pass adds at most one cluster, around the largest unassigned count that qualifies. The
  // loop ends when none qualifies or the array is full.
  do {
    new_cluster = false;
    int32_t new_mode = 0;
    int32_t new_centre = 0;
    for (int32_t entry = 0; entry < bucket_count(); ++entry) {
      int32_t value = entry + rangemin_;
      int32_t count = buckets_[entry] - clusters[0].pile_count(value);
      if (count <= 0) {
        continue;
      }
      float min_dist = 2147483648.0f;
      int32_t min_cluster = 0;
      for (int32_t c = 1; c <= cluster_count; ++c) {
        float dist = std::fabs(value - centres[c]);
        if (dist < min_dist) {
          min_dist = dist;
          min_cluster = c;
        }
      }
      // A new centre must be far from the nearest one both in distance and in ratio. With upper 5,
      // multiple 1.5 and a centre at 20, the value 27 is far enough away but is refused, as it is
      // not above 30.
      if (min_dist > upper &&
          (min_cluster == 0 || value > centres[min_cluster] * multiple ||
           value < centres[min_cluster] / multiple) &&
          count > new_mode) {
        new_mode = count;
        new_centre = value;
      }
    }
    if (new_mode > 0 && cluster_count < max_clusters) {
      ++cluster_count;
      new_cluster = true;
      if (!clusters[cluster_count].set_range(rangemin_, rangemax_)) {
        return 0;
      }
      centres[cluster_count] = static_cast<float>(new_centre);
      clusters[cluster_count].add(new_centre, new_mode);
      clusters[0].add(new_centre, new_mode);
      GrowCluster(new_centre, centres[cluster_count], lower, &clusters[cluster_count],
                  &clusters[0]);
      // Growth measured distance from the peak; later passes measure it from the median of what
      // was gathered.
      centres[cluster_count] = static_cast<float>(clusters[cluster_count].ile(0.5));
    }
  } while (new_cluster && cluster_count < max_clusters);
  return cluster_count;
}

// Repeatedly takes the highest remaining peak with its slopes until no positive count is left.
// taken records this, so the histogram itself stays unchanged. Range [10, 14] with counts {1, 4,
// 2, 0, 3} gives (11.14, 7), then (14, 3).
int STATS::top_n_modes(int max_modes, std::vector<KDPairInc<float, int>> &modes) const {
  if (max_modes <= 0) {
    return 0;
  }
  modes.clear();
  if (!has_buckets()) {
    return 0;
  }
  const int src_count = bucket_count();
  // The part of each bucket that a peak has already gathered.
  std::vector<int> taken(src_count, 0);
  int least_count = 1;
  for (;;) {
    int max_count = 0;
    int max_index = 0;
    for (int i = 0; i < src_count; ++i) {
      int pile = buckets_[i] - taken[i];
      if (pile > max_count) {
        max_count = pile;
        max_index = i;
      }
    }
    if (max_count <= 0) {
      break;
    }
    // Claiming the peak in every pass is what guarantees that the outer loop ends.
    taken[max_index] = max_count;
    int total_count = max_count;
    double total_value = static_cast<double>(max_index) * max_count;
    // Gathers the falling slope above the peak, then below it: each pile no
    // larger than the one before it, starting from the peak's count.
    for (int step = 1; step >= -1; step -= 2) {
      int prev_pile = step > 0 ? max_count : buckets_[max_index];
      for (int index = max_index + step; index >= 0 && index < src_count; index += step) {
        int pile = buckets_[index] - taken[index];
        if (pile <= 0 || pile > prev_pile) {
          break;
        }
        total_count += pile;
        total_value += static_cast<double>(index) * pile;
        taken[index] = buckets_[index];
        prev_pile = pile;
      }
    }
    // least_count is the weakest mode kept. Once the list is full, a new peak must beat it and
    // replaces it.
    if (total_count > least_count || static_cast<int>(modes.size()) < max_modes) {
      if (static_cast<int>(modes.size()) == max_modes) {
        modes.pop_back();
      }
      size_t target = 0;
      // The >= puts a tie behind the peaks found earlier, keeping the list in descending order of
      // count.
      while (target < modes.size() && modes[target].data() >= total_count) {
        ++target;
      }
      auto peak_mean = static_cast<float>(total_value / total_count + rangemin_);
      modes.insert(modes.begin() + target, KDPairInc<float, int>(peak_mean, total_count));
      least_count = modes.back().data();
    }
  }
  return static_cast<int>(modes.size());
}

void STATS::print() const {
  if (!has_buckets()) {
    return;
  }
  int32_t min = min_bucket() - rangemin_;
  int32_t max = max_bucket() - rangemin_;
  int num_printed = 0;
  for (int32_t index = min; index <= max; ++index) {
    if (buckets_[index] != 0) {
      tprintf("%4d:%-3d ", rangemin_ + index, buckets_[index]);
      if (++num_printed % 8 == 0) {
        tprintf("\n");
      }
    }
  }
  tprintf("\n");
  print_summary();
}

void STATS::print_summary() const {
  if (!has_buckets()) {
    return;
  }
  int32_t min = min_bucket();
  int32_t max = max_bucket();
  tprintf("Total count=%d\n", total_);
  // The fractiles and the "Really" values differ by design of ile: four counts, all at 7, print
  // Min=7.25 and Max=8.00, both with Really=7.
  tprintf("Min=%.2f Really=%d\n", ile(0.0), min);
  tprintf("Lower quartile=%.2f\n", ile(0.25));
  tprintf("Median=%.2f, ile(0.5)=%.2f\n", median(), ile(0.5));
  tprintf("Upper quartile=%.2f\n", ile(0.75));
  tprintf("Max=%.2f Really=%d\n", ile(1.0), max);
  tprintf("Range=%d\n", max - min + 1);
  tprintf("Mean= %.2f\n", mean());
  tprintf("SD= %.2f\n", sd());
}

} // namespace zorvangel
