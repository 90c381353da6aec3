// Piecewise quadratic baseline splines.
#ifndef ZORVANGEL_CCSTRUCT_QUSPLINE_H_
#define ZORVANGEL_CCSTRUCT_QUSPLINE_H_

#include <cstdint>
#include <vector>

#include "image.h"
#include "points.h"

namespace zorvangel {

// The coefficients of one segment: y = (a x + b) x + c.
struct QUADRATIC {
  QUADRATIC() = default;
  QUADRATIC(double xsq, float x, float constant) : a(xsq), b(x), c(constant) {}

  // Evaluated in double precision at a single-precision x; the value is
  // rounded to single precision.
  float y(float x) const { return static_cast<float>((a * x + b) * x + c); }

  double a = 0.0;
  float b = 0.0f;
  float c = 0.0f;
};

// A piecewise quadratic function y(x). Segment i covers
// xcoords[i] <= x < xcoords[i + 1]; the end segments extend to infinity on
// their outer sides. A default spline has no segments and must not be
// evaluated.
class QSPLINE {
 public:
  QSPLINE() = default;
  // count segments with count + 1 boundaries; segment i takes the
  // coefficients coeffs[3i], coeffs[3i + 1], coeffs[3i + 2].
  QSPLINE(int32_t count, int32_t *xstarts, double *coeffs);
  // Fits segcount segments over the segcount + 1 boundaries xstarts to the
  // pointcount points (xpts, ypts), which must be in increasing x order,
  // with a least-squares fit of the given degree per segment.
  QSPLINE(int *xstarts, int segcount, int *xpts, int *ypts, int pointcount, int degree);
  QSPLINE(const QSPLINE &src) = default;
  QSPLINE &operator=(const QSPLINE &source) = default;
  ~QSPLINE() = default;

  int32_t segments() const { return segments_; }
  // The segcount + 1 boundaries; empty for a default spline.
  const std::vector<int32_t> &xcoords() const { return xcoords_; }
  const std::vector<QUADRATIC> &quadratics() const { return quadratics_; }

  // The segment that holds x.
  int32_t spline_index(double x) const;
  // The value at x.
  double y(double x) const;
  // The sum of the jumps at the boundaries between x1 and x2; 0 unless x2
  // lies in a later segment than x1.
  double step(double x1, double x2) const;
  // Shifts the spline by vec: y'(x) = y(x - vec.x) + vec.y.
  void move(ICOORD vec);
  // Whether the inner boundaries of spline2 (which needs at least 3 segments)
  // reach as far out as this spline's, within fraction of its inner width.
  bool overlap(const QSPLINE *spline2, double fraction) const;
  // Extends the spline with straight segments of slope gradient so that it
  // covers xmin to xmax.
  void extrapolate(double gradient, int xmin, int xmax);
  // Draws the spline for debugging; nothing happens without an image.
  void plot(Image pix) const;

 private:
  int32_t segments_ = 0;
  std::vector<int32_t> xcoords_;
  std::vector<QUADRATIC> quadratics_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_QUSPLINE_H_
