// DetLineFit: a deterministic line fitter that tolerates outliers. It tries
// lines through pairs of points near the two ends of the sequence and keeps
// the one whose upper-quartile distance error is smallest, so that up to a
// quarter of the points may be wild. It also fits a line of a given
// direction from the median of the points' offsets across it.
#ifndef ZORVANGEL_CCSTRUCT_DETLINEFIT_H_
#define ZORVANGEL_CCSTRUCT_DETLINEFIT_H_

#include <cstdint>
#include <vector>

#include "kdpair.h"
#include "points.h"

namespace zorvangel {

class DetLineFit {
 public:
  DetLineFit() = default;
  ~DetLineFit() = default;

  // Empties the points and the distances of the last fit.
  void Clear();

  // A point, optionally with a half-width so that overlapping samples of a
  // thick line do not count twice.
  void Add(const ICOORD &pt);
  void Add(const ICOORD &pt, int halfwidth);

  // Fits through pairs of the first three points (after skip_first) and the
  // last three (before skip_last); writes the best pair and returns the root
  // of its error: 0 for a perfect fit (or at most two points), -1 when every
  // pair was of equal points.
  double Fit(int skip_first, int skip_last, ICOORD *pt1, ICOORD *pt2);
  double Fit(ICOORD *pt1, ICOORD *pt2) { return Fit(0, 0, pt1, pt2); }
  // The same as y = m x + c; m = c = 0 when the end points share an x.
  double Fit(float *m, float *c);

  // Fits a line along direction to the points whose signed perpendicular
  // distance from the origin lies in [min_dist, max_dist]: line_pt is the
  // point of median offset. Returns the root of the error.
  double ConstrainedFit(const FCOORD &direction, double min_dist, double max_dist, bool debug,
                        ICOORD *line_pt);
  // The same for gradient m with no limits, returned as the c of y = m x + c.
  double ConstrainedFit(double m, float *c);

  // True when the last fit measured enough points for the misfit count.
  bool SufficientPointsForIndependentFit() const;

  // The steps of a fit, callable on their own.
  // The squared perpendicular distance of the upper-quartile point.
  double ComputeUpperQuartileError();
  // The number of distances strictly beyond threshold.
  int NumberOfMisfittedPoints(double threshold) const;
  // The quartile error, or the misfit count when it is large on many points.
  double EvaluateLineFit();
  // Distances of all points from the line start-end (times its length),
  // skipping points that overlap their predecessor along the line.
  void ComputeDistances(const ICOORD &start, const ICOORD &end);
  // Perpendicular distances from the origin along direction, within limits.
  void ComputeConstrainedDistances(const FCOORD &direction, double min_dist, double max_dist);

 private:
  struct PointWidth {
    PointWidth() = default;
    PointWidth(const ICOORD &pt0, int halfwidth0) : pt(pt0), halfwidth(halfwidth0) {}
    ICOORD pt;
    int32_t halfwidth = 0;
  };
  using DistPointPair = KDPairInc<double, ICOORD>;

  std::vector<PointWidth> pts_;
  std::vector<DistPointPair> distances_;
  double square_length_ = 0.0;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_DETLINEFIT_H_
