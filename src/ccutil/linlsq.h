// Least-squares accumulator for a straight-line fit.
#ifndef ZORVANGEL_CCUTIL_LINLSQ_H_
#define ZORVANGEL_CCUTIL_LINLSQ_H_

#include "errcode.h"
#include "points.h"

namespace zorvangel {

constexpr ERRCODE EMPTY_LLSQ("Can't delete from an empty LLSQ");

// Weighted sums of points from which the least-squares line, its errors, the
// correlation and the principal direction follow. Queries never change the
// sums, and degenerate data gives the documented fallback, never a division
// by zero.
class LLSQ {
 public:
  LLSQ() = default;

  void clear();

  // Inline: feature extraction adds every outline point.
  void add(double x, double y) {
    total_weight++;
    sigx += x;
    sigy += y;
    sigxx += x * x;
    sigxy += x * y;
    sigyy += y * y;
  }
  void add(double x, double y, double weight) {
    total_weight += weight;
    sigx += x * weight;
    sigy += y * weight;
    sigxx += x * x * weight;
    sigxy += x * y * weight;
    sigyy += y * y * weight;
  }
  void add(const LLSQ &other);
  // Takes one point of weight 1 out of the sums; aborts on an empty
  // accumulator.
  void remove(double x, double y);

  // The total weight of the points.
  double count() const { return total_weight; }

  // Slope of y on x; 0 without points or without x variance.
  double m() const;
  // Intercept of the line of slope m through the mean point.
  double c(double m) const;
  // Root-mean-square vertical distance of the points from y = m x + c.
  double rms(double m, double c) const;
  // Pearson correlation coefficient.
  double pearson() const;
  FCOORD mean_point() const;
  // Root-mean-square distance of the points from the line along dir through
  // the mean point.
  double rms_orth(const FCOORD &dir) const;
  // Unit vector along the principal axis of the points.
  FCOORD vector_fit() const;

  // Variances and covariance of the points (0 without points).
  double covariance() const;
  double x_variance() const;
  double y_variance() const;

 private:
  double total_weight = 0.0;
  double sigx = 0.0;
  double sigy = 0.0;
  double sigxx = 0.0;
  double sigxy = 0.0;
  double sigyy = 0.0;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_LINLSQ_H_
