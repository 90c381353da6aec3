/*
 * Fits a straight baseline to the rows of each text block, pulls the rows of a block towards a
 * common angle and line spacing, and writes the result into the TO_ROW and TO_BLOCK fields.
 * ComputeStraightBaselines has to run first: it fits rows alone, takes medians of their angles for
 * block and page, then refits in that direction. ComputeBaselineSplinesAndXheights works from the
 * stored lines. Rows are compared by perpendicular displacement, the cross product of a direction
 * with a point. The rows of a block mirror its TO_ROW list in number and order, and share its blob
 * lists.
 */
#include "baselinedetect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fixed_pitch.h"
#include "linlsq.h"
#include "ocrblock.h"
#include "polyblk.h"
#include "quspline.h"
#include "rowmaking.h"
#include "sorted_floats.h"
#include "statistc.h"
#include "textord.h"
#include "tprintf.h"
#include "underline_restore.h"
#include "underlines.h"

namespace zorvangel {

// Baselines that steer off the horizontal by more than this are not text
// lines.
constexpr double kMaxSkewDeviation = M_PI / 4;
// Fractions of the line spacing: the displacement quantum, the largest error
// of a good baseline, and the half-width of a constrained fit's band.
constexpr double kMaxBaselineError = 3.0 / 64;
// For a spacing of 64 pixels the band is 6 to either side, while the quantum and the error limit
// are 3.
constexpr double kFitHalfrangeFactor = 6.0 / 64;
// Angles differing by more than this make a constrained fit replace a line.
constexpr double kMinFittingAngle = 1.0 / 64;
// The blob size limit after a new line spacing, as a multiple of it.
constexpr double kMaxBlobSizeMultiple = 1.3;
// Share of the non-trivial row gaps that a spacing model must fit.
constexpr double kMinFittingLinespacings = 0.25;
// Points left out at either end of a robust refit.
constexpr int kNumEndPoints = 3;

// Rounds halves away from zero.
static int RoundAway(double value) {
  return static_cast<int>(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

// With a unit vector a, this is the signed distance of point b from the line through the origin
// along a: (1, 0) and (5, 7) give 7. With a longer a the result grows by its length.
static float Cross(const FCOORD &a, const FCOORD &b) {
  return a.x() * b.y() - a.y() * b.x();
}

// The blob list is shared with the TO_ROW, not copied, so the TO_ROW must outlive this row. The
// limits are scaled by the block's initial spacing and are not updated when ComputeLineSpacing
// finds another.
BaselineRow::BaselineRow(double line_spacing, TO_ROW *to_row)
    : blobs_(to_row->blob_list()),
      baseline_pt1_(0.0f, 0.0f),
      baseline_pt2_(0.0f, 0.0f),
      disp_quant_factor_(kMaxBaselineError * line_spacing),
      fit_halfrange_(kFitHalfrangeFactor * line_spacing),
      max_baseline_error_(kMaxBaselineError * line_spacing) {
  ComputeBoundingBox();
}

void BaselineRow::SetupOldLineParameters(TO_ROW *row) const {
  float gradient = static_cast<float>(std::tan(BaselineAngle()));
  float offset = static_cast<float>(StraightYAtX(0.0));
  row->set_line(gradient, offset, static_cast<float>(baseline_error_));
  row->set_parallel_line(gradient, offset, static_cast<float>(baseline_error_));
}

void BaselineRow::Print() const {
  tprintf("Baseline (%g,%g)->(%g,%g), angle=%g, intercept=%g\n", baseline_pt1_.x(),
          baseline_pt1_.y(), baseline_pt2_.x(), baseline_pt2_.y(), BaselineAngle(),
          StraightYAtX(0.0));
  tprintf("Quant factor=%g, error=%g, good=%d, box:", disp_quant_factor_, baseline_error_,
          good_baseline_);
  tprintf("Bounding box=(%d,%d)->(%d,%d)\n", bounding_box_.left(), bounding_box_.bottom(),
          bounding_box_.right(), bounding_box_.top());
}

double BaselineRow::BaselineAngle() const {
  FCOORD baseline_dir(baseline_pt2_ - baseline_pt1_);
  double angle = atan2f(baseline_dir.y(), baseline_dir.x());
  // A baseline has no forward sense, so angles are folded into a range of pi around 0. Points
  // given right to left, at angle pi, yield fmod(2.5 pi, pi) - 0.5 pi = 0.
  return std::fmod(angle + M_PI * 1.5, M_PI) - M_PI * 0.5;
}

// Measures at the middle of the horizontal overlap, or of the gap if the boxes do not overlap, and
// halfway between the lines. Adding both perpendicular distances gives a usable spacing even if
// the lines are not quite parallel.
double BaselineRow::SpaceBetween(const BaselineRow &other) const {
  float x = (std::max(bounding_box_.left(), other.bounding_box_.left()) +
             std::min(bounding_box_.right(), other.bounding_box_.right())) /
            2.0f;
  float y = static_cast<float>((StraightYAtX(x) + other.StraightYAtX(x)) / 2.0);
  FCOORD pt(x, y);
  return PerpDistanceFromBaseline(pt) + other.PerpDistanceFromBaseline(pt);
}

double BaselineRow::PerpDisp(const FCOORD &direction) const {
  float middle_x = (bounding_box_.left() + bounding_box_.right()) / 2.0f;
  FCOORD middle_pos(middle_x, static_cast<float>(StraightYAtX(middle_x)));
  return Cross(direction, middle_pos) / direction.length();
}

double BaselineRow::StraightYAtX(double x) const {
  double denominator = baseline_pt2_.x() - baseline_pt1_.x();
  if (denominator == 0.0) {
    return (baseline_pt1_.y() + baseline_pt2_.y()) / 2.0;
  }
  return baseline_pt1_.y() +
         (x - baseline_pt1_.x()) * (baseline_pt2_.y() - baseline_pt1_.y()) / denominator;
}

// Tries a fit to all points, for a poor result one without the outer points, and then one held to
// the found direction. The return value tells whether the final line counts as good;
// FitBaselinesAndFindSkew takes the angles of such rows into the block's median.
bool BaselineRow::FitBaseline(bool use_box_bottoms) {
  fitter_.Clear();
  LLSQ llsq;
  BLOBNBOX_IT blob_it(blobs_);
  if (!blob_it.empty()) {
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      BLOBNBOX *blob = blob_it.data();
      if (!use_box_bottoms) {
        blob->EstimateBaselinePosition();
      }
      const TBOX &box = blob->bounding_box();
      int x_middle = (box.left() + box.right()) / 2;
      ICOORD pt(static_cast<int16_t>(x_middle), blob->baseline_y());
      fitter_.Add(pt, box.width() / 2);
      llsq.add(x_middle, blob->baseline_y());
    }
  }
  ICOORD pt1, pt2;
  baseline_error_ = fitter_.Fit(&pt1, &pt2);
  baseline_pt1_ = FCOORD(pt1.x(), pt1.y());
  baseline_pt2_ = FCOORD(pt2.x(), pt2.y());
  // A poor fit with plenty of points may be due to a few strays at the ends. Leaving out 3 at
  // either end is accepted if it more than halves the error: from 8, it must fall below 4.
  if (baseline_error_ > max_baseline_error_ && fitter_.SufficientPointsForIndependentFit()) {
    double error = fitter_.Fit(kNumEndPoints, kNumEndPoints, &pt1, &pt2);
    if (error < baseline_error_ / 2.0) {
      baseline_error_ = error;
      baseline_pt1_ = FCOORD(pt1.x(), pt1.y());
      baseline_pt2_ = FCOORD(pt2.x(), pt2.y());
    }
  }
  FCOORD direction(pt2.x() - pt1.x(), pt2.y() - pt1.y());
  double target_offset = Cross(direction, FCOORD(pt1.x(), pt1.y()));
  good_baseline_ = false;
  // Here direction and target_offset are both scaled by the distance between the two points, and
  // FitConstrainedIfBetter scales its band to match. good_baseline_ is cleared first, as this call
  // is what can set it.
  FitConstrainedIfBetter(0, direction, 0.0, target_offset);
  double angle = BaselineAngle();
  // A short row with stacked blobs can give a steep line. The least squares line through the mean
  // point with slope m replaces it, but is not called good and so has no say in the skew.
  if (std::fabs(angle) > kMaxSkewDeviation) {
    double m = llsq.m();
    double c = llsq.c(m);
    baseline_error_ = llsq.rms(m, c);
    baseline_pt1_ = llsq.mean_point();
    baseline_pt2_ = baseline_pt1_ + FCOORD(1.0f, static_cast<float>(m));
    good_baseline_ = false;
  }
  return good_baseline_;
}

void BaselineRow::AdjustBaselineToParallel(int debug, const FCOORD &direction) {
  SetupBlobDisplacements(direction);
  if (displacement_modes_.empty()) {
    return;
  }
  // The modes stay behind for AdjustBaselineToGrid, which chooses among them, so this method has
  // to run first and with the same direction.
  FitConstrainedIfBetter(debug, direction, 0.0, displacement_modes_[0]);
}

double BaselineRow::AdjustBaselineToGrid(int debug, const FCOORD &direction, double line_spacing,
                                         double line_offset) {
  if (blobs_->empty()) {
    if (debug > 1) {
      tprintf("Row empty at:");
      tprintf("Bounding box=(%d,%d)->(%d,%d)\n", bounding_box_.left(), bounding_box_.bottom(),
              bounding_box_.right(), bounding_box_.top());
    }
    return line_offset;
  }
  double best_error = 0.0;
  int best_index = -1;
  for (size_t i = 0; i < displacement_modes_.size(); ++i) {
    double blob_y = displacement_modes_[i];
    double error = BaselineBlock::SpacingModelError(blob_y, line_spacing, line_offset);
    if (debug > 1) {
      tprintf("Mode at %g has error %g from model \n", blob_y, error);
    }
    if (best_index < 0 || error < best_error) {
      best_error = error;
      best_index = static_cast<int>(i);
    }
  }
  // With an error limit of 3, a mode 1 away from the grid leaves a margin of 2. The closer the
  // mode lies to the grid, the more error the new fit is forgiven.
  double model_margin = max_baseline_error_ - best_error;
  if (best_index >= 0 && model_margin > 0.0) {
    double perp_disp = PerpDisp(direction);
    double shift = displacement_modes_[best_index] - perp_disp;
    if (std::fabs(shift) > max_baseline_error_) {
      if (debug > 1) {
        tprintf("Attempting linespacing model fit with mode %g to row at:",
                displacement_modes_[best_index]);
        tprintf("Bounding box=(%d,%d)->(%d,%d)\n", bounding_box_.left(), bounding_box_.bottom(),
                bounding_box_.right(), bounding_box_.top());
      }
      FitConstrainedIfBetter(debug, direction, model_margin, displacement_modes_[best_index]);
    } else if (debug > 1) {
      tprintf("Linespacing model only moves current line by %g for row at:", shift);
      tprintf("Bounding box=(%d,%d)->(%d,%d)\n", bounding_box_.left(), bounding_box_.bottom(),
              bounding_box_.right(), bounding_box_.top());
    }
  } else if (debug > 1) {
    tprintf("Linespacing model not close enough to any mode for row at:");
    tprintf("Bounding box=(%d,%d)->(%d,%d)\n", bounding_box_.left(), bounding_box_.bottom(),
            bounding_box_.right(), bounding_box_.top());
  }
  // The offset comes from where the row ended up, so the grid can follow a slow drift in spacing
  // from row to row.
  return std::fmod(PerpDisp(direction), line_spacing);
}

void BaselineRow::SetupBlobDisplacements(const FCOORD &direction) {
  displacement_modes_.clear();
  std::vector<double> perp_blob_dists;
  double min_dist = 0.0;
  double max_dist = 0.0;
  BLOBNBOX_IT blob_it(blobs_);
  if (blob_it.empty()) {
    return;
  }
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    const TBOX &box = blob->bounding_box();
    FCOORD blob_pos((box.left() + box.right()) * 0.5f, blob->baseline_y());
    double offset = Cross(direction, blob_pos);
    if (perp_blob_dists.empty() || offset < min_dist) {
      min_dist = offset;
    }
    if (perp_blob_dists.empty() || offset > max_dist) {
      max_dist = offset;
    }
    perp_blob_dists.push_back(offset);
  }
  STATS dist_stats(RoundAway(min_dist / disp_quant_factor_),
                   RoundAway(max_dist / disp_quant_factor_));
  for (double dist : perp_blob_dists) {
    // Blobs of nearly equal height share a bucket: with a quantum of 3, displacements 98 and 100
    // both round to 33, which is read back as 99.
    dist_stats.add(RoundAway(dist / disp_quant_factor_), 1);
  }
  std::vector<KDPairInc<float, int>> scaled_modes;
  dist_stats.top_n_modes(kNumEndPoints, scaled_modes);
  for (const auto &mode : scaled_modes) {
    displacement_modes_.push_back(disp_quant_factor_ * mode.key());
  }
}

void BaselineRow::FitConstrainedIfBetter(int debug, const FCOORD &direction, double cheat_allowance,
                                         double target_offset) {
  // Offsets are cross products with direction, which need not be of unit length, so the band must
  // grow with it.
  double halfrange = fit_halfrange_ * direction.length();
  double min_dist = target_offset - halfrange;
  double max_dist = target_offset + halfrange;
  ICOORD line_pt;
  double new_error = fitter_.ConstrainedFit(direction, min_dist, max_dist, debug > 2, &line_pt);
  new_error -= cheat_allowance;
  double old_angle = BaselineAngle();
  double new_angle = direction.angle();
  if (debug > 1) {
    tprintf("Constrained error = %g, original = %g", new_error, baseline_error_);
    tprintf(" angles = %g, %g, delta=%g vs threshold %g\n", old_angle, new_angle,
            new_angle - old_angle, kMinFittingAngle);
  }
  bool new_good_baseline = new_error <= max_baseline_error_ &&
                           (cheat_allowance > 0.0 || fitter_.SufficientPointsForIndependentFit());
  // One of three reasons is enough: an error no larger, a good line in place of one that is not,
  // or an angle off by more than 1/64 radian, about 0.9 degrees. The last one wins even with a
  // larger error, so that rows come out parallel, and it may turn a good line into one that is
  // not.
  if (new_error <= baseline_error_ || (!good_baseline_ && new_good_baseline) ||
      std::fabs(new_angle - old_angle) > kMinFittingAngle) {
    baseline_error_ = new_error;
    baseline_pt1_ = FCOORD(line_pt.x(), line_pt.y());
    baseline_pt2_ = baseline_pt1_ + direction;
    good_baseline_ = new_good_baseline;
    if (debug > 1) {
      tprintf("Replacing with constrained baseline, good = %d\n", good_baseline_);
    }
  } else if (debug > 1) {
    tprintf("Keeping old baseline\n");
  }
}

float BaselineRow::PerpDistanceFromBaseline(const FCOORD &pt) const {
  FCOORD baseline_vector(baseline_pt2_ - baseline_pt1_);
  FCOORD offset_vector(pt - baseline_pt1_);
  float distance = Cross(offset_vector, baseline_vector);
  float sqlength = baseline_vector.sqlength();
  // Two equal points define no direction; returning 0 avoids the division by zero.
  if (sqlength == 0.0f) {
    tprintf("unexpected baseline vector (0,0)\n");
    return 0.0f;
  }
  return std::sqrt(distance * distance / sqlength);
}

void BaselineRow::ComputeBoundingBox() {
  BLOBNBOX_IT it(blobs_);
  TBOX box;
  if (!it.empty()) {
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      box += it.data()->bounding_box();
    }
  }
  bounding_box_ = box;
}

BaselineBlock::BaselineBlock(int debug_level, bool non_text, TO_BLOCK *block)
    : block_(block),
      debug_level_(debug_level),
      non_text_block_(non_text),
      line_spacing_(block->line_spacing) {
  TO_ROW_IT row_it(&block_->row_list);
  if (row_it.empty()) {
    return;
  }
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    // Blobs are put in order of x before any fitting, because leaving out the first and last
    // points means the outer blobs of the row just in that order.
    BLOBNBOX_IT(row->blob_list()).sort(blob_x_order);
    // One BaselineRow per TO_ROW, in list order; SetupBlockParameters pairs them by position. The
    // destructor of BaselineDetect deletes them.
    rows_.push_back(new BaselineRow(block->line_spacing, row));
  }
}

double BaselineBlock::SpacingModelError(double perp_disp, double line_spacing, double line_offset) {
  int multiple = RoundAway((perp_disp - line_offset) / line_spacing);
  double model_y = line_spacing * multiple + line_offset;
  return std::fabs(perp_disp - model_y);
}

bool BaselineBlock::FitBaselinesAndFindSkew(bool use_box_bottoms) {
  if (non_text_block_) {
    return false;
  }
  std::vector<double> angles;
  for (BaselineRow *row : rows_) {
    if (row->FitBaseline(use_box_bottoms)) {
      angles.push_back(row->BaselineAngle());
    }
    if (debug_level_ > 1) {
      row->Print();
    }
  }
  // Angles repeat after pi, so the median is circular: values just above -pi/2 and just below pi/2
  // are neighbours. Rows without a good line have no vote.
  if (!angles.empty()) {
    skew_angle_ = MedianOfCircularValues(M_PI, angles);
    good_skew_angle_ = true;
  } else {
    skew_angle_ = 0.0;
    good_skew_angle_ = false;
  }
  if (debug_level_ > 0) {
    tprintf("Initial block skew angle = %g, good = %d\n", skew_angle_, good_skew_angle_);
  }
  return good_skew_angle_;
}

void BaselineBlock::ParallelizeBaselines(double default_block_skew) {
  if (non_text_block_) {
    return;
  }
  if (!good_skew_angle_) {
    skew_angle_ = default_block_skew;
  }
  if (debug_level_ > 0) {
    tprintf("Adjusting block to skew angle %g\n", skew_angle_);
  }
  FCOORD direction(static_cast<float>(std::cos(skew_angle_)),
                   static_cast<float>(std::sin(skew_angle_)));
  for (BaselineRow *row : rows_) {
    row->AdjustBaselineToParallel(debug_level_, direction);
    if (debug_level_ > 1) {
      row->Print();
    }
  }
  // Two rows have a single gap, which cannot show a regular spacing. Such rows stay parallel but
  // are not drawn to a grid.
  if (rows_.size() < 3 || !ComputeLineSpacing()) {
    return;
  }
  // The row that fits the model best is the anchor and stays put. From there the offset is passed
  // outwards from row to row, first towards the end of the list, then towards its start.
  int best_row = 0;
  double best_error = SpacingModelError(rows_[0]->PerpDisp(direction), line_spacing_, line_offset_);
  for (size_t r = 1; r < rows_.size(); ++r) {
    double error = SpacingModelError(rows_[r]->PerpDisp(direction), line_spacing_, line_offset_);
    if (error < best_error) {
      best_error = error;
      best_row = static_cast<int>(r);
    }
  }
  double offset = line_offset_;
  for (size_t r = best_row + 1; r < rows_.size(); ++r) {
    offset = rows_[r]->AdjustBaselineToGrid(debug_level_, direction, line_spacing_, offset);
  }
  offset = line_offset_;
  for (int r = best_row - 1; r >= 0; --r) {
    offset = rows_[r]->AdjustBaselineToGrid(debug_level_, direction, line_spacing_, offset);
  }
}

void BaselineBlock::SetupBlockParameters() const {
  if (line_spacing_ > 0.0) {
    // The old spacing is read before it is overwritten below. line_size can shrink here but not
    // grow, and max_blob_size becomes 1.3 times the new spacing, 65 for 50.
    float min_spacing = std::min(block_->line_spacing, static_cast<float>(line_spacing_));
    if (min_spacing < block_->line_size) {
      block_->line_size = min_spacing;
    }
    block_->line_spacing = static_cast<float>(line_spacing_);
    block_->baseline_offset = static_cast<float>(line_offset_);
    block_->max_blob_size = static_cast<float>(line_spacing_ * kMaxBlobSizeMultiple);
  }
  TO_ROW_IT row_it(&block_->row_list);
  if (row_it.empty()) {
    return;
  }
  size_t r = 0;
  for (row_it.mark_cycle_pt(); !row_it.cycled_list() && r < rows_.size(); row_it.forward(), ++r) {
    rows_[r]->SetupOldLineParameters(row_it.data());
  }
}

void BaselineBlock::PrepareForSplineFitting(ICOORD page_tr, bool remove_noise) {
  if (non_text_block_) {
    return;
  }
  if (remove_noise) {
    vigorous_noise_removal(block_);
  }
  FCOORD rotation(1.0f, 0.0f);
  double gradient = std::tan(skew_angle_);
  separate_underlines(block_, static_cast<float>(gradient), rotation, true);
  pre_associate_blobs(page_tr, block_, rotation, true);
}

void BaselineBlock::FitBaselineSplines(bool enable_splines, bool show_final_rows,
                                       Textord *textord) {
  auto gradient = static_cast<float>(std::tan(skew_angle_));
  FCOORD rotation(1.0f, 0.0f);
  if (enable_splines) {
    textord->make_spline_rows(block_, gradient, show_final_rows);
  } else {
    const TBOX &block_box = block_->block->pdblk.bounding_box();
    TO_ROW_IT row_it(&block_->row_list);
    if (!row_it.empty()) {
      for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
        TO_ROW *row = row_it.data();
        int32_t xstarts[2] = {block_box.left(), block_box.right()};
        // One quadratic segment over the width of the block, with a zero square term, is the
        // straight line y = m * x + c that SetupOldLineParameters stored.
        double coeffs[3] = {0.0, row->m(), row->c()};
        row->baseline = QSPLINE(1, xstarts, coeffs);
        textord->compute_row_xheight(row, block_->block->classify_rotation(), row->m(),
                                     static_cast<int>(block_->line_size));
      }
    }
  }
  textord->compute_block_xheight(block_, gradient);
  block_->block->set_xheight(static_cast<int32_t>(block_->xheight));
  if (textord_restore_underlines) {
    restore_underlined_blobs(block_);
  }
}

void BaselineBlock::DrawPixSpline(Image pix_in) {
  if (non_text_block_) {
    return;
  }
  TO_ROW_IT row_it(&block_->row_list);
  if (row_it.empty()) {
    return;
  }
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    row_it.data()->baseline.plot(pix_in);
  }
}

// Tells whether the rows follow a regular spacing. line_spacing_ and line_offset_ may change even
// when it returns false, and SetupBlockParameters then passes them on.
bool BaselineBlock::ComputeLineSpacing() {
  FCOORD direction(static_cast<float>(std::cos(skew_angle_)),
                   static_cast<float>(std::sin(skew_angle_)));
  std::vector<double> row_positions;
  ComputeBaselinePositions(direction, &row_positions);
  if (row_positions.size() < 2) {
    return false;
  }
  EstimateLineSpacing();
  RefineLineSpacing(row_positions);
  int non_trivial_gaps = 0;
  int fitting_gaps = 0;
  double max_error = line_spacing_ * kMaxBaselineError;
  for (size_t i = 1; i < row_positions.size(); ++i) {
    double row_gap = std::fabs(row_positions[i - 1] - row_positions[i]);
    // With a spacing of 64 the tolerance is 3. Of the gaps 64, 66, 128 and 1, the last is trivial,
    // two of the other three fit, and 2 > 3 * 0.25 accepts the model. Without a non-trivial gap, 0
    // > 0 fails.
    if (row_gap > max_error) {
      ++non_trivial_gaps;
      if (std::fabs(row_gap - line_spacing_) <= max_error) {
        ++fitting_gaps;
      }
    }
  }
  if (debug_level_ > 0) {
    tprintf("Spacing %g, in %zu rows, %d gaps fitted out of %d non-trivial\n", line_spacing_,
            row_positions.size(), fitting_gaps, non_trivial_gaps);
  }
  return fitting_gaps > non_trivial_gaps * kMinFittingLinespacings;
}

void BaselineBlock::ComputeBaselinePositions(const FCOORD &direction,
                                             std::vector<double> *positions) {
  positions->clear();
  for (BaselineRow *row : rows_) {
    const TBOX &row_box = row->bounding_box();
    float x_middle = (row_box.left() + row_box.right()) / 2.0f;
    FCOORD row_pos(x_middle, static_cast<float>(row->StraightYAtX(x_middle)));
    positions->push_back(Cross(direction, row_pos));
  }
}

void BaselineBlock::EstimateLineSpacing() {
  std::vector<float> spacings;
  for (size_t r = 0; r < rows_.size(); ++r) {
    BaselineRow *row = rows_[r];
    if (std::fabs(row->BaselineAngle()) > kMaxSkewDeviation) {
      continue;
    }
    const TBOX &row_box = row->bounding_box();
    size_t r2 = r + 1;
    for (; r2 < rows_.size(); ++r2) {
      const TBOX &box2 = rows_[r2]->bounding_box();
      // The overlap is the second width less what sticks out on either side. For a row from 0 to
      // 100 and a second from 60 to 200 it is 140 - 100 = 40, under both halves, 70 and 50, so the
      // search goes on to the next row.
      int overlap = box2.width();
      if (row_box.left() > box2.left()) {
        overlap -= row_box.left() - box2.left();
      }
      if (box2.right() > row_box.right()) {
        overlap -= box2.right() - row_box.right();
      }
      if (overlap >= box2.width() / 2 || overlap >= row_box.width() / 2) {
        break;
      }
    }
    if (r2 < rows_.size()) {
      BaselineRow *row2 = rows_[r2];
      if (std::fabs(row2->BaselineAngle()) <= kMaxSkewDeviation) {
        spacings.push_back(static_cast<float>(row->SpaceBetween(*row2)));
      }
    }
  }
  if (!spacings.empty()) {
    // nth_element puts the median in place without a full sort, and a few double gaps do not sway
    // it as they would a mean. Without any pair the earlier spacing is kept.
    size_t middle = spacings.size() / 2;
    std::nth_element(spacings.begin(), spacings.begin() + middle, spacings.end());
    line_spacing_ = spacings[middle];
    if (debug_level_ > 1) {
      tprintf("Estimate of linespacing = %g\n", line_spacing_);
    }
  }
}

void BaselineBlock::RefineLineSpacing(const std::vector<double> &positions) {
  double spacings[3], offsets[3], errors[3];
  int index_range;
  errors[0] =
      FitLineSpacingModel(positions, line_spacing_, &spacings[0], &offsets[0], &index_range);
  // If the estimate is a little off, the number of steps between the outer rows may be wrong by
  // one. For spacing 50 over 10 steps, the same 500 pixels are tried as 11 steps of 45.5 and 9 of
  // 55.6. A range of 1 would divide by zero in spacing_minus.
  if (index_range > 1) {
    double spacing_plus = line_spacing_ / (1.0 + 1.0 / index_range);
    errors[1] = FitLineSpacingModel(positions, spacing_plus, &spacings[1], &offsets[1], nullptr);
    double spacing_minus = line_spacing_ / (1.0 - 1.0 / index_range);
    errors[2] = FitLineSpacingModel(positions, spacing_minus, &spacings[2], &offsets[2], nullptr);
    for (int i = 1; i <= 2; ++i) {
      if (errors[i] < errors[0]) {
        spacings[0] = spacings[i];
        offsets[0] = offsets[i];
        errors[0] = errors[i];
      }
    }
  }
  if (spacings[0] > 0.0) {
    line_spacing_ = spacings[0];
    line_offset_ = offsets[0];
    model_error_ = errors[0];
    if (debug_level_ > 0) {
      tprintf("Final linespacing model = %g + offset %g, error %g\n", line_spacing_, line_offset_,
              model_error_);
    }
  }
}

double BaselineBlock::FitLineSpacingModel(const std::vector<double> &positions, double m_in,
                                          double *m_out, double *c_out, int *index_delta) {
  // Too little to fit: the input spacing comes back with an index range of 0, so RefineLineSpacing
  // does not try the neighbouring counts.
  if (m_in == 0.0 || positions.size() < 2) {
    *m_out = m_in;
    *c_out = 0.0;
    if (index_delta != nullptr) {
      *index_delta = 0;
    }
    return 0.0;
  }
  std::vector<double> offsets;
  for (double position : positions) {
    offsets.push_back(std::fmod(position, m_in));
  }
  // Positions 107, 157 and 208 with spacing 50 have offsets 7, 7 and 8 and median 7. They get
  // indices 2, 3 and 4, and the least squares slope gives the refined spacing 50.5. The median is
  // circular because offsets 1 and 49 are just 2 apart.
  double median_offset = MedianOfCircularValues(m_in, offsets);
  LLSQ llsq;
  int min_index = INT32_MAX;
  int max_index = -INT32_MAX;
  for (double y_pos : positions) {
    int row_index = RoundAway((y_pos - median_offset) / m_in);
    min_index = std::min(min_index, row_index);
    max_index = std::max(max_index, row_index);
    llsq.add(row_index, y_pos);
  }
  *m_out = llsq.m();
  offsets.clear();
  if (*m_out != 0.0) {
    for (size_t i = 0; i < positions.size(); ++i) {
      offsets.push_back(std::fmod(positions[i], *m_out));
    }
    if (debug_level_ > 2) {
      for (size_t i = 0; i < offsets.size(); ++i) {
        tprintf("%u: %g\n", static_cast<unsigned>(i), offsets[i]);
      }
    }
    *c_out = MedianOfCircularValues(*m_out, offsets);
  } else {
    *c_out = 0.0;
  }
  if (debug_level_ > 1) {
    tprintf("Median offset = %g, compared to mean of %g.\n", *c_out, llsq.c(*m_out));
  }
  if (index_delta != nullptr) {
    *index_delta = max_index - min_index;
  }
  // Uses the least squares intercept, not the median in c_out, so each candidate spacing is
  // compared at its smallest error.
  double rms_error = llsq.rms(*m_out, llsq.c(*m_out));
  if (debug_level_ > 1) {
    tprintf("Linespacing of y=%g x + %g improved to %g x + %g, rms=%g\n", m_in, median_offset,
            *m_out, *c_out, rms_error);
  }
  return rms_error;
}

BaselineDetect::BaselineDetect(int debug_level, const FCOORD &page_skew, TO_BLOCK_LIST *blocks)
    : page_skew_(page_skew), debug_level_(debug_level) {
  TO_BLOCK_IT it(blocks);
  if (it.empty()) {
    return;
  }
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TO_BLOCK *to_block = it.data();
    blocks_.push_back(new BaselineBlock(debug_level_, !is_text_block(to_block), to_block));
  }
}

void BaselineDetect::ComputeStraightBaselines(bool use_box_bottoms) {
  std::vector<double> block_skew_angles;
  for (BaselineBlock *bl_block : blocks_) {
    if (debug_level_ > 0) {
      tprintf("Fitting initial baselines...\n");
    }
    if (bl_block->FitBaselinesAndFindSkew(use_box_bottoms)) {
      block_skew_angles.push_back(bl_block->skew_angle());
    }
  }
  // The blocks need two passes: the fallback angle for blocks without a good row is known only
  // after all of them have been fitted. The page skew given to the constructor serves if no block
  // gave an angle.
  double default_block_skew = page_skew_.angle();
  if (!block_skew_angles.empty()) {
    default_block_skew = MedianOfCircularValues(M_PI, block_skew_angles);
  }
  if (debug_level_ > 0) {
    tprintf("Page skew angle = %g\n", default_block_skew);
  }
  for (BaselineBlock *bl_block : blocks_) {
    bl_block->ParallelizeBaselines(default_block_skew);
    bl_block->SetupBlockParameters();
  }
}

void BaselineDetect::ComputeBaselineSplinesAndXheights(const ICOORD &page_tr, bool enable_splines,
                                                       bool remove_noise, bool show_final_rows,
                                                       Textord *textord) {
  for (BaselineBlock *bl_block : blocks_) {
    if (enable_splines && is_text_block(bl_block->block())) {
      bl_block->PrepareForSplineFitting(page_tr, remove_noise);
    }
    // Runs for non-text blocks too, so these also get their x-height.
    bl_block->FitBaselineSplines(enable_splines, show_final_rows, textord);
  }
}

} // namespace zorvangel
