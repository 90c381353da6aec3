// Least-squares accumulator for a straight-line fit.
#include "linlsq.h"

#include <cmath>

namespace zorvangel {

void LLSQ::clear() {
  total_weight = 0.0;
  sigx = 0.0;
  sigy = 0.0;
  sigxx = 0.0;
  sigxy = 0.0;
  sigyy = 0.0;
}

// Every sum is additive, so merging two accumulators matches adding the points of both to one, up
// to rounding.
void LLSQ::add(const LLSQ &other) {
  total_weight += other.total_weight;
  sigx += other.sigx;
  sigy += other.sigy;
  sigxx += other.sigxx;
  sigxy += other.sigxy;
  sigyy += other.sigyy;
}

// The point must have been added before with weight 1, since nothing here can check that the sums
// contain it.
void LLSQ::remove(double x, double y) {
  if (total_weight <= 0.0) {
    EMPTY_LLSQ.error("LLSQ::remove", LOG_ABORT);
  }
  total_weight--;
  sigx -= x;
  sigy -= y;
  sigxx -= x * x;
  sigxy -= x * y;
  sigyy -= y * y;
}

// Mean of the products less the product of the means: (0,0) and (2,4) give (8 - 2 * 4 / 2) / 2 =
// 2.
double LLSQ::covariance() const {
  if (total_weight <= 0.0) {
    return 0.0;
  }
  return (sigxy - sigx * sigy / total_weight) / total_weight;
}

double LLSQ::x_variance() const {
  if (total_weight <= 0.0) {
    return 0.0;
  }
  return (sigxx - sigx * sigx / total_weight) / total_weight;
}

double LLSQ::y_variance() const {
  if (total_weight <= 0.0) {
    return 0.0;
  }
  return (sigyy - sigy * sigy / total_weight) / total_weight;
}

double LLSQ::m() const {
  double covar = covariance();
  double x_var = x_variance();
  if (x_var != 0.0) {
    return covar / x_var;
  }
  return 0.0;
}

double LLSQ::c(double m) const {
  if (total_weight > 0.0) {
    return (sigy - m * sigx) / total_weight;
  }
  return 0.0;
}

double LLSQ::rms(double m, double c) const {
  if (total_weight <= 0.0) {
    return 0.0;
  }
  // The sum of (y - m x - c) squared, expanded so that the stored sums suffice without the points.
  double error =
      sigyy + m * (m * sigxx + 2 * (c * sigx - sigxy)) + c * (total_weight * c - 2 * sigy);
  // Rounding can leave a near-perfect fit slightly below zero, where sqrt would give NaN.
  if (error >= 0.0) {
    return std::sqrt(error / total_weight);
  }
  return 0.0;
}

double LLSQ::pearson() const {
  double covar = covariance();
  if (covar != 0.0) {
    double var_product = x_variance() * y_variance();
    if (var_product > 0.0) {
      return covar / std::sqrt(var_product);
    }
  }
  return 0.0;
}

FCOORD LLSQ::mean_point() const {
  if (total_weight > 0.0) {
    return FCOORD(static_cast<float>(sigx / total_weight), static_cast<float>(sigy / total_weight));
  }
  return FCOORD(0.0f, 0.0f);
}

double LLSQ::rms_orth(const FCOORD &dir) const {
  if (total_weight <= 0.0) {
    return 0.0;
  }
  FCOORD v = !dir;
  v.normalise();
  double vx = v.x();
  double vy = v.y();
  // Variance of the points projected onto v, the unit normal of dir; without normalising, the
  // length of dir would scale the result.
  return std::sqrt(x_variance() * vx * vx + 2 * covariance() * vx * vy + y_variance() * vy * vy);
}

FCOORD LLSQ::vector_fit() const {
  if (total_weight <= 0.0) {
    return FCOORD(1.0f, 0.0f);
  }
  // Half the atan2 angle is the direction of greatest variance: (0,0) and (2,2) give atan2(2, 0) /
  // 2, or 45 degrees. Coincident points give angle 0, the x axis.
  double theta = 0.5 * std::atan2(2.0 * covariance(), x_variance() - y_variance());
  return FCOORD(static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta)));
}

} // namespace zorvangel
