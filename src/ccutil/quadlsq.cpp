// Least-squares accumulator for a fit of degree up to 2.
#include "quadlsq.h"

#include "tprintf.h"

namespace zorvangel {

namespace {

// Below this variance (relative to n squared) the x values count as one
// place and only a constant is fitted.
constexpr long double kMinVariance = 1.0L / 1024;

} // namespace

void QLSQ::clear() {
  n = 0;
  a = 0.0;
  b = 0.0;
  c = 0.0;
  sigx = 0.0;
  sigy = 0.0;
  sigxx = 0.0;
  sigxy = 0.0;
  sigyy = 0.0;
  sigxxx = 0.0L;
  sigxxy = 0.0L;
  sigxxxx = 0.0L;
}

// Records the point by its sums alone, so memory stays constant however many points come in; a, b
// and c keep their old values until fit() runs.
void QLSQ::add(double x, double y) {
  n++;
  sigx += x;
  sigy += y;
  sigxx += x * x;
  sigxy += x * y;
  sigyy += y * y;
  // The cast on the first factor makes the whole product long double; without it x * x * x would
  // be rounded to double before the sum sees it.
  sigxxx += static_cast<long double>(x) * x * x;
  sigxxy += static_cast<long double>(x) * x * y;
  sigxxxx += static_cast<long double>(x) * x * x * x;
}

// The point must be one that was added earlier, since the sums cannot tell. Rounding may leave a
// residue: after adding x = 1e16 and x = 1, removing 1e16 leaves sigx at 0, not 1.
void QLSQ::remove(double x, double y) {
  if (n <= 0) {
    tprintf("Can't remove an element from an empty QLSQ accumulator!\n");
    return;
  }
  n--;
  sigx -= x;
  sigy -= y;
  sigxx -= x * x;
  sigxy -= x * y;
  sigyy -= y * y;
  sigxxx -= static_cast<long double>(x) * x * x;
  sigxxy -= static_cast<long double>(x) * x * y;
  sigxxxx -= static_cast<long double>(x) * x * x * x;
}

// Every intermediate product is taken in extended precision.
void QLSQ::fit(int degree) {
  // Kept as long double because count to the fourth power, used below, would overflow a 32-bit
  // integer from n = 216 on.
  const long double count = n;
  long double x_variance =
      static_cast<long double>(sigxx) * n - static_cast<long double>(sigx) * sigx;

  // x_variance is n squared times the variance, hence the scaled threshold. For x = 0 and 0.05 it
  // is 0.0025, below 4/1024, so c becomes the mean of y.
  if (x_variance < kMinVariance * count * count || degree < 1 || n < 2) {
    a = b = 0.0;
    if (n >= 1 && degree >= 0) {
      c = sigy / n;
    } else {
      c = 0.0;
    }
    return;
  }
  long double top96 = 0.0L;
  long double bottom96 = 0.0L;
  long double cubevar = sigxxx * n - static_cast<long double>(sigxx) * sigx;
  long double covariance =
      static_cast<long double>(sigxy) * n - static_cast<long double>(sigx) * sigy;

  if (n >= 4 && degree >= 2) {
    top96 = cubevar * covariance;
    top96 += x_variance * (static_cast<long double>(sigxx) * sigy - sigxxy * n);

    bottom96 = cubevar * cubevar;
    bottom96 -= x_variance * (sigxxxx * n - static_cast<long double>(sigxx) * sigxx);
  }
  if (bottom96 >= kMinVariance * count * count * count * count) {
    a = static_cast<double>(top96 / bottom96);
    top96 = covariance - cubevar * a;
    b = static_cast<double>(top96 / x_variance);
  } else {
    a = 0.0;
    // For the points (0,1) and (1,3), covariance is 3 * 2 - 1 * 4 = 2 and x_variance is 1, so b =
    // 2 and c = (4 - 2 * 1) / 2 = 1.
    b = static_cast<double>(covariance / x_variance);
  }
  c = static_cast<double>(
      (sigy - static_cast<long double>(a) * sigxx - static_cast<long double>(b) * sigx) / count);
}

} // namespace zorvangel
