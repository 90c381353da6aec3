// DetLineFit: pair search, constrained fit and their error measures.
#include "detlinefit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "tprintf.h"

namespace zorvangel {

namespace {

// End points tried at each end of the sequence.
constexpr int kNumEndPoints = 3;
// Retained distances needed before the misfit count replaces the quartile
// error.
constexpr int kMinPointsForErrorCount = 16;
// Distance beyond which a point counts as misfitted.
constexpr double kMaxRealDistance = 2.0;

// Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain cast
// would cut both towards zero.
int RoundToInt(double x) {
  return x >= 0.0 ? static_cast<int>(x + 0.5) : -static_cast<int>(-x + 0.5);
}

} // namespace

void DetLineFit::Clear() {
  pts_.clear();
  distances_.clear();
}

void DetLineFit::Add(const ICOORD &pt) {
  pts_.emplace_back(pt, 0);
}

// The half-width is in the units of the coordinates and matters only in ComputeDistances. Zero, as
// the other Add stores, never causes a point to be skipped there.
void DetLineFit::Add(const ICOORD &pt, int halfwidth) {
  pts_.emplace_back(pt, halfwidth);
}

double DetLineFit::Fit(int skip_first, int skip_last, ICOORD *pt1, ICOORD *pt2) {
  int pt_count = static_cast<int>(pts_.size());
  if (pt_count == 0) {
    *pt1 = ICOORD(0, 0);
    *pt2 = ICOORD(0, 0);
    return 0.0;
  }
  // The clamps leave at least one start and one end candidate, so starts[0] and ends[0] exist even
  // when the skips cover the whole sequence.
  skip_first = std::clamp(skip_first, 0, pt_count - 1);
  skip_last = std::clamp(skip_last, 0, pt_count - 1);
  const ICOORD *starts[kNumEndPoints];
  int start_count = 0;
  int end_i = std::min(skip_first + kNumEndPoints, pt_count);
  for (int i = skip_first; i < end_i; ++i) {
    starts[start_count++] = &pts_[i].pt;
  }
  const ICOORD *ends[kNumEndPoints];
  int end_count = 0;
  // The ends are gathered from the back: 10 points without skips give starts 0, 1, 2 and ends 9,
  // 8, 7. In a short sequence the two groups overlap.
  end_i = std::max(0, pt_count - kNumEndPoints - skip_last);
  for (int i = pt_count - 1 - skip_last; i >= end_i; --i) {
    ends[end_count++] = &pts_[i].pt;
  }
  *pt1 = *starts[0];
  *pt2 = pt_count > 1 ? *ends[0] : *pt1;
  if (pt_count <= 2) {
    return 0.0;
  }
  double best_uq = -1.0;
  for (int i = 0; i < start_count; ++i) {
    const ICOORD *start = starts[i];
    for (int j = 0; j < end_count; ++j) {
      const ICOORD *end = ends[j];
      // Equal points give no direction to measure against. They come from overlapping groups or
      // from repeated samples.
      if (*start == *end) {
        continue;
      }
      ComputeDistances(*start, *end);
      double dist = EvaluateLineFit();
      // Ties keep the earlier pair.
      if (best_uq < 0.0 || dist < best_uq) {
        best_uq = dist;
        *pt1 = *start;
        *pt2 = *end;
      }
    }
  }
  // Only a positive error has a root to take; 0 and the -1 of a search that measured no pair pass
  // through unchanged.
  return best_uq > 0.0 ? std::sqrt(best_uq) : best_uq;
}

// The error is that of the pair search even when the end points share an x, so m = c = 0 alone
// does not tell a vertical line from a flat one through the origin.
double DetLineFit::Fit(float *m, float *c) {
  ICOORD start;
  ICOORD end;
  double error = Fit(&start, &end);
  if (end.x() != start.x()) {
    *m = static_cast<float>(end.y() - start.y()) / (end.x() - start.x());
    *c = start.y() - *m * start.x();
  } else {
    *m = 0.0f;
    *c = 0.0f;
  }
  return error;
}

double DetLineFit::ConstrainedFit(const FCOORD &direction, double min_dist, double max_dist,
                                  bool debug, ICOORD *line_pt) {
  ComputeConstrainedDistances(direction, min_dist, max_dist);
  // An error of 0 also stands for no point within the limits, so it does not prove that a line was
  // found.
  if (pts_.empty() || distances_.empty()) {
    *line_pt = ICOORD(0, 0);
    return 0.0;
  }
  // nth_element places the median without a full sort. An even count takes the upper of the middle
  // two, index 2 of 4, so the line passes through a point that was added.
  auto median_index = distances_.size() / 2;
  std::nth_element(distances_.begin(), distances_.begin() + median_index, distances_.end());
  *line_pt = distances_[median_index].data();
  if (debug) {
    zorverr << "Constrained fit to dir " << direction.x() << ", " << direction.y() << " = "
            << line_pt->x() << ", " << line_pt->y() << " :" << distances_.size() << " distances:\n";
    for (size_t i = 0; i < distances_.size(); ++i) {
      zorverr << i << ": " << distances_[i].data().x() << ", " << distances_[i].data().y() << " -> "
              << distances_[i].key() << '\n';
    }
    zorverr << "Result = " << median_index << '\n';
  }
  // The keys become offsets from the fitted line.
  double dist_origin = direction * FCOORD(*line_pt);
  for (auto &distance : distances_) {
    distance.key() -= dist_origin;
  }
  return std::sqrt(EvaluateLineFit());
}

double DetLineFit::ConstrainedFit(double m, float *c) {
  if (pts_.empty()) {
    *c = 0.0f;
    return 0.0;
  }
  // Scales (1, m) to unit length, so the products are true distances: m = 0.75 gives cos = 0.8 and
  // the direction (0.8, 0.6).
  double cos = 1.0 / std::sqrt(1.0 + m * m);
  FCOORD direction(static_cast<float>(cos), static_cast<float>(m * cos));
  ICOORD line_pt;
  double error = ConstrainedFit(direction, -FLT_MAX, FLT_MAX, false, &line_pt);
  *c = static_cast<float>(line_pt.y() - line_pt.x() * m);
  return error;
}

// Counts the distances that the last fit kept, not the points added; skipped overlaps and the
// distance limits lower it.
bool DetLineFit::SufficientPointsForIndependentFit() const {
  return distances_.size() >= static_cast<size_t>(kMinPointsForErrorCount);
}

// Changes distances_ in place: signs are dropped and the order is lost. NumberOfMisfittedPoints
// compares without taking absolute values, so it must run after this.
double DetLineFit::ComputeUpperQuartileError() {
  int num_errors = static_cast<int>(distances_.size());
  if (num_errors == 0) {
    return 0.0;
  }
  for (auto &distance : distances_) {
    if (distance.key() < 0.0) {
      distance.key() = -distance.key();
    }
  }
  // With 8 distances this is index 6, so only the largest is ignored; with 4 it is index 3, the
  // largest itself.
  int index = 3 * num_errors / 4;
  std::nth_element(distances_.begin(), distances_.begin() + index, distances_.end());
  double dist = distances_[index].key();
  // The keys are distances times the line's length.
  return square_length_ > 0.0 ? dist * dist / square_length_ : 0.0;
}

int DetLineFit::NumberOfMisfittedPoints(double threshold) const {
  int num_misfits = 0;
  for (const auto &distance : distances_) {
    if (distance.key() > threshold) {
      ++num_misfits;
    }
  }
  return num_misfits;
}

double DetLineFit::EvaluateLineFit() {
  double dist = ComputeUpperQuartileError();
  // The two measures stay in order. A quartile error that is kept is at most 4, while a count
  // replaces it only when the quartile point and all beyond it are misfits, which is at least 4 of
  // 16 points.
  if (distances_.size() >= static_cast<size_t>(kMinPointsForErrorCount) &&
      dist > kMaxRealDistance * kMaxRealDistance) {
    // Too many wild points for the quartile: count the misfits instead.
    double threshold = kMaxRealDistance * std::sqrt(square_length_);
    dist = NumberOfMisfittedPoints(threshold);
  }
  return dist;
}

void DetLineFit::ComputeDistances(const ICOORD &start, const ICOORD &end) {
  distances_.clear();
  ICOORD line_vector = end;
  line_vector -= start;
  square_length_ = line_vector.sqlength();
  // Both products below carry the line's length as a factor, so half-widths are multiplied by it
  // before they are compared.
  int line_length = RoundToInt(std::sqrt(square_length_));
  int prev_abs_dist = 0;
  int prev_dot = 0;
  for (size_t i = 0; i < pts_.size(); ++i) {
    ICOORD pt_vector = pts_[i].pt;
    pt_vector -= start;
    int dot = line_vector % pt_vector;
    int dist = line_vector * pt_vector;
    int abs_dist = dist < 0 ? -dist : dist;
    // The comparison is with the last point kept. On a line of length 10, points 1 apart along it
    // have a separation of 10; a half-width of 2 gives 20, so the second is dropped if it lies
    // further off. A nearer one is kept as well.
    if (abs_dist > prev_abs_dist && i > 0) {
      // A point that overlaps its predecessor along the line and lies
      // further off it is part of the same thick sample.
      int separation = std::abs(dot - prev_dot);
      if (separation < line_length * pts_[i].halfwidth ||
          separation < line_length * pts_[i - 1].halfwidth) {
        continue;
      }
    }
    distances_.emplace_back(dist, pts_[i].pt);
    prev_abs_dist = abs_dist;
    prev_dot = dot;
  }
}

// Half-widths play no part here, and both limits are inclusive. The limits apply to the raw
// product, so they are true distances only for a unit direction.
void DetLineFit::ComputeConstrainedDistances(const FCOORD &direction, double min_dist,
                                             double max_dist) {
  distances_.clear();
  square_length_ = direction.sqlength();
  for (const auto &pt : pts_) {
    float dist = direction * FCOORD(pt.pt);
    if (min_dist <= dist && dist <= max_dist) {
      distances_.emplace_back(dist, pt.pt);
    }
  }
}

} // namespace zorvangel
