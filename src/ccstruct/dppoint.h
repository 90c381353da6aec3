// DPPoint: one point of a dynamic-programming search for the cheapest
// sequence of steps along an array of points, each step spanning between a
// minimum and a maximum number of points.
#ifndef ZORVANGEL_CCSTRUCT_DPPOINT_H_
#define ZORVANGEL_CCSTRUCT_DPPOINT_H_

#include <cstdint>

namespace zorvangel {

class DPPoint {
 public:
  // The cost of reaching this point from prev (null: starting a path here).
  using CostFunc = int64_t (DPPoint::*)(const DPPoint *);

  DPPoint() = default;

  // Searches points[0 .. size - 1] and returns the end point of the best
  // path, followed back through best_prev(); null for an empty array or an
  // impossible step range. A min_step below 1 is taken as 1.
  static DPPoint *Solve(int min_step, int max_step, bool debug, CostFunc cost_func, int size,
                        DPPoint *points);

  // The built-in cost: the previous total plus the variance of the path's
  // step lengths, so that regular steps are cheapest.
  int64_t CostWithVariance(const DPPoint *prev);

  int32_t local_cost() const { return local_cost_; }
  void set_local_cost(int32_t cost) { local_cost_ = cost; }
  void AddLocalCost(int32_t new_cost) { local_cost_ += new_cost; }
  int32_t total_cost() const { return total_cost_; }
  int32_t total_steps() const { return total_steps_; }
  const DPPoint *best_prev() const { return best_prev_; }

 private:
  // Takes the path through prev when cost is below the best so far.
  void UpdateIfBetter(int64_t cost, int32_t steps, const DPPoint *prev, int32_t n, int32_t sig_x,
                      int64_t sig_xsq);

  int32_t local_cost_ = 0;
  int32_t total_cost_ = INT32_MAX;
  int32_t total_steps_ = 1;
  const DPPoint *best_prev_ = nullptr;
  // Step statistics of the best path, for the variance.
  int32_t n_ = 0;
  int32_t sig_x_ = 0;
  int64_t sig_xsq_ = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_DPPOINT_H_
