#include "f_distribution.h"

#include <cmath>

namespace zorvangel {

namespace {

// The continued fraction of the incomplete beta function, evaluated by the
// modified Lentz method; converges quickly for x < (a + 1) / (a + b + 2).
double BetaFraction(double a, double b, double x) {
  const double kTiny = 1e-300;
  const double kEpsilon = 1e-15;
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::fabs(d) < kTiny) {
    d = kTiny;
  }
  d = 1.0 / d;
  double result = d;
  // One term of the fraction; returns the factor it changed the result by.
  auto step = [&](double numerator) {
    d = 1.0 + numerator * d;
    c = 1.0 + numerator / c;
    if (std::fabs(d) < kTiny) {
      d = kTiny;
    }
    if (std::fabs(c) < kTiny) {
      c = kTiny;
    }
    d = 1.0 / d;
    result *= d * c;
    return d * c;
  };
  for (int m = 1; m <= 10000; ++m) {
    double m2 = 2.0 * m;
    step(m * (b - m) * x / ((a + m2 - 1.0) * (a + m2)));
    double change = step(-(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0)));
    if (std::fabs(change - 1.0) < kEpsilon) {
      break;
    }
  }
  return result;
}

// The regularised incomplete beta function I_x(a, b).
double RegularisedBeta(double a, double b, double x) {
  if (x <= 0.0) {
    return 0.0;
  }
  if (x >= 1.0) {
    return 1.0;
  }
  double log_front =
      std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
  double front = std::exp(log_front);
  if (x < (a + 1.0) / (a + b + 2.0)) {
    return front * BetaFraction(a, b, x) / a;
  }
  return 1.0 - front * BetaFraction(b, a, 1.0 - x) / b;
}

} // namespace

double FUpperTail(double x, int d1, int d2) {
  if (x <= 0.0) {
    return 1.0;
  }
  // P(F > x) = I_{d2 / (d2 + d1 x)}(d2 / 2, d1 / 2).
  double z = d2 / (d2 + d1 * x);
  return RegularisedBeta(d2 / 2.0, d1 / 2.0, z);
}

double FUpperPoint(double alpha, int d1, int d2) {
  // The tail falls from 1 to 0 as x grows: widen, then halve the bracket.
  double low = 0.0;
  double high = 1.0;
  while (FUpperTail(high, d1, d2) > alpha && high < 1e300) {
    low = high;
    high *= 2.0;
  }
  for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
    double middle = (low + high) / 2.0;
    if (FUpperTail(middle, d1, d2) > alpha) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return (low + high) / 2.0;
}

} // namespace zorvangel
