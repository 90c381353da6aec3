// Baseline splines: fitting, evaluation, shifting, extension, drawing.
#include "quspline.h"

#include <allheaders.h>

#include "errcode.h"
#include "quadlsq.h"

namespace zorvangel {

QSPLINE::QSPLINE(int32_t count, int32_t *xstarts, double *coeffs)
    : segments_(count), xcoords_(xstarts, xstarts + count + 1) {
  quadratics_.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    quadratics_.emplace_back(coeffs[i * 3], static_cast<float>(coeffs[i * 3 + 1]),
                             static_cast<float>(coeffs[i * 3 + 2]));
  }
}

namespace {

// The y at x of the straight line through points (x0, y0) and (x1, y1),
// in integer arithmetic with truncating division. The points differ in x.
int Interpolate(int x, int x0, int y0, int x1, int y1) {
  return static_cast<int>(y0 + static_cast<int64_t>(x - x0) * (y1 - y0) / (x1 - x0));
}

} // namespace

QSPLINE::QSPLINE(int *xstarts, int segcount, int *xpts, int *ypts, int pointcount, int degree)
    : segments_(segcount), xcoords_(xstarts, xstarts + segcount + 1), quadratics_(segcount) {
  // ptcounts[s] counts the points that precede boundary s; segment k fits
  // the points with index in [ptcounts[k], ptcounts[k + 1]).
  std::vector<int> ptcounts(segcount + 1, 0);
  int segment = 0;
  for (int pointindex = 0; pointindex < pointcount; ++pointindex) {
    while (segment < segcount && xpts[pointindex] >= xstarts[segment]) {
      ++segment;
      ptcounts[segment] = ptcounts[segment - 1];
    }
    ++ptcounts[segment];
  }
  while (segment < segcount) {
    ++segment;
    ptcounts[segment] = ptcounts[segment - 1];
  }

  for (int k = 0; k < segcount; ++k) {
    QLSQ qlsq;
    // Where the segment starts between two points, the line between them
    // gives its start point.
    int p = ptcounts[k];
    if (p > 0 && p < pointcount && xpts[p] != xpts[p - 1] && xpts[p] != xstarts[k]) {
      qlsq.add(xstarts[k], Interpolate(xstarts[k], xpts[p - 1], ypts[p - 1], xpts[p], ypts[p]));
    }
    for (int j = ptcounts[k]; j < ptcounts[k + 1]; ++j) {
      qlsq.add(xpts[j], ypts[j]);
    }
    // The same for its end point. The counting puts points of equal x on
    // the same side of every boundary, so the two points differ in x.
    p = ptcounts[k + 1];
    if (p > 0 && p < pointcount && xpts[p] != xstarts[k + 1]) {
      qlsq.add(xstarts[k + 1],
               Interpolate(xstarts[k + 1], xpts[p - 1], ypts[p - 1], xpts[p], ypts[p]));
    }
    qlsq.fit(degree);
    quadratics_[k] =
        QUADRATIC(qlsq.get_a(), static_cast<float>(qlsq.get_b()), static_cast<float>(qlsq.get_c()));
  }
}

int32_t QSPLINE::spline_index(double x) const {
  int32_t bottom = 0;
  int32_t top = segments_;
  while (top - bottom > 1) {
    int32_t index = (top + bottom) / 2;
    if (x >= xcoords_[index]) {
      bottom = index;
    } else {
      top = index;
    }
  }
  return bottom;
}

double QSPLINE::y(double x) const {
  ASSERT_HOST(segments_ > 0);
  return quadratics_[spline_index(x)].y(static_cast<float>(x));
}

double QSPLINE::step(double x1, double x2) const {
  if (segments_ == 0) {
    return 0.0;
  }
  int32_t index1 = spline_index(x1);
  int32_t index2 = spline_index(x2);
  double total = 0.0;
  for (int32_t k = index1 + 1; k <= index2; ++k) {
    float boundary = static_cast<float>(xcoords_[k]);
    total += quadratics_[k].y(boundary) - quadratics_[k - 1].y(boundary);
  }
  return total;
}

void QSPLINE::move(ICOORD vec) {
  int16_t x_shift = vec.x();
  for (int32_t i = 0; i < segments_; ++i) {
    QUADRATIC &q = quadratics_[i];
    xcoords_[i] += x_shift;
    double b = q.b - 2.0 * q.a * x_shift;
    double c = q.c - q.b * static_cast<double>(x_shift) + q.a * x_shift * x_shift + vec.y();
    q.b = static_cast<float>(b);
    q.c = static_cast<float>(c);
  }
  if (!xcoords_.empty()) {
    xcoords_[segments_] += x_shift;
  }
}

bool QSPLINE::overlap(const QSPLINE *spline2, double fraction) const {
  if (spline2->segments_ < 3 || segments_ < 1) {
    return false;
  }
  int left = xcoords_[1];
  int right = xcoords_[segments_ - 1];
  double tolerance = fraction * (right - left);
  return spline2->xcoords_[1] <= left + tolerance &&
         spline2->xcoords_[spline2->segments_ - 1] >= right - tolerance;
}

void QSPLINE::extrapolate(double gradient, int xmin, int xmax) {
  // Without a segment there is no value to continue from.
  if (segments_ == 0) {
    return;
  }
  bool add_start = xmin < xcoords_[0];
  bool add_end = xcoords_[segments_] < xmax;
  if (!add_start && !add_end) {
    return;
  }
  float fgradient = static_cast<float>(gradient);
  std::vector<int32_t> xstarts;
  std::vector<QUADRATIC> quadratics;
  xstarts.reserve(segments_ + 3);
  quadratics.reserve(segments_ + 2);
  if (add_start) {
    // The line meets the spline at its old start.
    float y0 = static_cast<float>(y(xcoords_[0]));
    float c = y0 - xcoords_[0] * fgradient;
    xstarts.push_back(xmin);
    quadratics.emplace_back(0.0, fgradient, c);
  }
  for (int32_t i = 0; i < segments_; ++i) {
    xstarts.push_back(xcoords_[i]);
    quadratics.push_back(quadratics_[i]);
  }
  xstarts.push_back(xcoords_[segments_]);
  if (add_end) {
    float y1 = static_cast<float>(y(xcoords_[segments_]));
    float c = y1 - xcoords_[segments_] * fgradient;
    quadratics.emplace_back(0.0, fgradient, c);
    xstarts.push_back(xmax + 1);
  }
  segments_ = static_cast<int32_t>(quadratics.size());
  xcoords_ = std::move(xstarts);
  quadratics_ = std::move(quadratics);
}

void QSPLINE::plot(Image pix) const {
  if (pix == nullptr || segments_ == 0) {
    return;
  }
  const int kPointsPerSegment = 16;
  int height = pixGetHeight(pix);
  Pta *points = ptaCreate(kPointsPerSegment * segments_);
  for (int32_t i = 0; i < segments_; ++i) {
    double increment = static_cast<double>(xcoords_[i + 1] - xcoords_[i]) / kPointsPerSegment;
    double x = xcoords_[i];
    for (int j = 0; j <= kPointsPerSegment; ++j) {
      // Image rows grow downwards.
      ptaAddPt(points, static_cast<float>(x), static_cast<float>(height - y(x)));
      x += increment;
    }
  }
  switch (pixGetDepth(pix)) {
    case 1:
      pixRenderPolyline(pix, points, 5, L_SET_PIXELS, 1);
      break;
    case 32:
      pixRenderPolylineArb(pix, points, 5, 255, 0, 0, 1);
      break;
    default:
      pixRenderPolyline(pix, points, 5, L_CLEAR_PIXELS, 1);
      break;
  }
  ptaDestroy(&points);
}

} // namespace zorvangel
