// Layout blob boxes, layout rows and blocks, the size filter and the
// vertical projection.
#include "blobbox.h"

#include <algorithm>
#include <cmath>

#include <allheaders.h>

#include "coutln.h"
#include "errcode.h"
#include "helpers.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// A diacritic's box may only be turned by a small angle.
constexpr double kCosSmallAngle = 0.866;
// A box more than this many times as wide as high (or high as wide) may
// decide its flow from its shape.
constexpr double kDefiniteAspectRatio = 2.0;
// An outline this many times longer than its box's perimeter is complex.
constexpr double kComplexShapePerimeterRatio = 1.5;
// The size filter's thresholds as fractions of the block's line size.
constexpr double kMinSizeFraction = 0.25;
constexpr double kMaxSizeFraction = 4.0;
// Projections reach this far beyond the row's blobs.
constexpr int kProjectionMargin = 10;
// The start values of the limit finders.
constexpr float kLimitStart = 2147483648.0f;

void UpdateRange(float value, float *lower, float *upper) {
  // Each end is tested on its own, without an else: the range starts inverted, so the first value
  // has to become both the minimum and the maximum.
  if (value < *lower) {
    *lower = value;
  }
  if (value > *upper) {
    *upper = value;
  }
}

// The range of one coordinate (y when vertical, else x) over the outline
// points whose other coordinate lies in [low, high].
void FindCblobLimits(C_BLOB *blob, bool vertical, float low, float high, float &min, float &max) {
  // The range starts inverted, with min above max, and stays so when no point falls within [low,
  // high]. Callers have to test for that before they use the limits as coordinates.
  min = kLimitStart;
  max = -kLimitStart;
  C_OUTLINE_IT out_it(blob->out_list());
  // Only the outlines at the top level of the blob are walked. Holes lie inside them and can't
  // widen the range.
  for (out_it.mark_cycle_pt(); !out_it.cycled_list(); out_it.forward()) {
    C_OUTLINE *outline = out_it.data();
    ICOORD pos = outline->start_pos();
    for (int16_t stepindex = 0; stepindex < outline->pathlength(); ++stepindex) {
      // Both limits are inclusive, so a point exactly on the border between two strips counts for
      // both.
      const int16_t across = vertical ? pos.x() : pos.y();
      if (across >= low && across <= high) {
        UpdateRange(vertical ? pos.y() : pos.x(), &min, &max);
      }
      pos += outline->step(stepindex);
    }
  }
}

// Whether x and y differ by at most tolerance either way.
template <typename T>
bool NearlyEqual(T x, T y, T tolerance) {
  T diff = x - y;
  return diff <= tolerance && -diff <= tolerance;
}

} // namespace

// The box has to be set before Reset, which copies it into the diacritic box and takes the
// baseline from its bottom. Blob and area are assigned after Reset, so the stroke width from area
// and perimeter is left to a later Reset, such as the one during size filtering.
BLOBNBOX::BLOBNBOX(C_BLOB *srcblob) {
  box_ = srcblob->bounding_box();
  Reset();
  cblob_ = srcblob;
  area_ = srcblob->area();
}

// The outlines die with the box only when it owns them. Code that wants them gone in either case
// takes them out with remove_cblob and deletes them itself, as DeleteNoiseBlobs does.
BLOBNBOX::~BLOBNBOX() {
  if (owns_cblob_) {
    delete cblob_;
  }
}

// Returns the box to its state before layout analysis: flow, region type, tab types, rules, owner
// and neighbours are forgotten. The box, the blob, its area and the measured horizontal and
// vertical stroke widths are kept.
void BLOBNBOX::Reset() {
  joined_ = false;
  reduced_ = false;
  repeated_set_ = 0;
  left_tab_type_ = TT_NONE;
  right_tab_type_ = TT_NONE;
  region_type_ = BRT_UNKNOWN;
  flow_ = BTFT_NONE;
  spt_type_ = BSTT_SKIP;
  left_rule_ = 0;
  right_rule_ = 0;
  left_crossing_rule_ = 0;
  right_crossing_rule_ = 0;
  // Computed once, as a value other than 0 is never replaced here. For a long stroke twice the
  // area over the perimeter comes close to its width: 4 by 100 pixels has area 400 and perimeter
  // 208, which gives about 3.8. A perimeter of 0 leaves the width at 0, which MatchingStrokeWidth
  // treats as no match in itself only through the other widths.
  if (area_stroke_width_ == 0.0f && area_ > 0 && cblob_ != nullptr) {
    int32_t perimeter = cblob_->perimeter();
    if (perimeter != 0) {
      area_stroke_width_ = 2.0f * area_ / perimeter;
    }
  }
  owner_ = nullptr;
  base_char_blob_ = nullptr;
  line_crossings_ = 0;
  set_diacritic_box(box_);
  baseline_y_ = box_.bottom();
  ClearNeighbours();
  horz_possible_ = false;
  vert_possible_ = false;
  leader_on_left_ = false;
  leader_on_right_ = false;
}

// Pointer and flag of a direction have to be cleared together, because GoodTextBlob counts the
// flags without looking at the pointers.
void BLOBNBOX::ClearNeighbours() {
  for (int n = 0; n < BND_COUNT; ++n) {
    neighbours_[n] = nullptr;
    good_stroke_neighbours_[n] = false;
  }
}

// Mirrors the box only; outlines and diacritic box stay as they are. The old left edge is saved
// first since set_left overwrites it: 10..30 becomes -30..-10.
void BLOBNBOX::reflect_box_in_y_axis() {
  int16_t left = box_.left();
  box_.set_left(static_cast<int16_t>(-box_.right()));
  box_.set_right(static_cast<int16_t>(-left));
}

void BLOBNBOX::rotate_box(FCOORD rotation) {
  // A diacritic carries the vertical extent of its base character, which has to turn along with
  // it. That extent has no x of its own, so the middle of the diacritic's box is used, and the box
  // itself is rotated last because its old position is needed for this.
  if (IsDiacritic()) {
    // rotation.x() is the cosine of the angle, so this admits turns of up to about 30 degrees.
    // After a larger turn the two rotated points would no longer describe a vertical extent.
    ASSERT_HOST(rotation.x() >= kCosSmallAngle);
    ICOORD top_pt(static_cast<int16_t>((box_.left() + box_.right()) / 2), base_char_top_);
    ICOORD bottom_pt(top_pt.x(), base_char_bottom_);
    top_pt.rotate(rotation);
    base_char_top_ = top_pt.y();
    bottom_pt.rotate(rotation);
    base_char_bottom_ = bottom_pt.y();
    box_.rotate(rotation);
  } else {
    box_.rotate(rotation);
    set_diacritic_box(box_);
  }
}

void BLOBNBOX::rotate(FCOORD rotation) {
  if (cblob_ == nullptr) {
    // A chopped piece has only its box.
    rotate_box(rotation);
    return;
  }
  cblob_->rotate(rotation);
  rotate_box(rotation);
  // The final box is measured on the turned outlines and replaces the one that rotate_box
  // produced.
  compute_bounding_box();
}

// Needs a blob, as the pointer is not tested here; callers check it first. The baseline goes back
// to the bottom of the box, so a position found by EstimateBaselinePosition is lost and has to be
// estimated again.
void BLOBNBOX::compute_bounding_box() {
  box_ = cblob_->bounding_box();
  set_diacritic_box(box_);
  baseline_y_ = box_.bottom();
}

// Joins the boxes only: the outlines of other stay where they are. The joined mark makes box_next
// pass over other, whose extent is already part of this box.
void BLOBNBOX::merge(BLOBNBOX *other) {
  box_ += other->box_;
  set_diacritic_box(box_);
  other->joined_ = true;
}

// Moves the outlines of other into this blob, then measures the box again. The other box stays in
// existence without its outlines and is not marked as joined, so its removal is up to the caller.
void BLOBNBOX::really_merge(BLOBNBOX *other) {
  ASSERT_HOST(cblob_ != nullptr);
  if (other->cblob_ != nullptr) {
    C_OUTLINE_IT ol_it(cblob_->out_list());
    ol_it.add_list_after(other->cblob_->out_list());
  }
  compute_bounding_box();
}

// Fills in the gap to the neighbour on each side, with INT16_MAX where there is none. Overlap
// gives a negative gap: for a box spanning 10..30, a neighbour at 36..50 is 36 - 30 = 6 away, and
// one at 25..50 gives 25 - 30 = -5.
void BLOBNBOX::NeighbourGaps(int gaps[BND_COUNT]) const {
  for (int dir = 0; dir < BND_COUNT; ++dir) {
    gaps[dir] = INT16_MAX;
    const BLOBNBOX *neighbour = neighbours_[dir];
    if (neighbour == nullptr) {
      continue;
    }
    const TBOX &n_box = neighbour->box_;
    if (DirHorizontal(static_cast<BlobNeighbourDir>(dir))) {
      gaps[dir] = std::max(n_box.left(), box_.left()) - std::min(n_box.right(), box_.right());
    } else {
      gaps[dir] = std::max(n_box.bottom(), box_.bottom()) - std::min(n_box.top(), box_.top());
    }
  }
}

void BLOBNBOX::MinMaxGapsClipped(int *h_min, int *h_max, int *v_min, int *v_max) const {
  // A gap larger than the box's longer side says little about its spacing. When one side is near
  // and the other that far, the near gap is used for both: with a 20 by 30 box, gaps of 5 and 80
  // give 5 and 5. When both are far, they stay as they are. A missing neighbour counts as far,
  // through its INT16_MAX.
  int max_dimension = std::max(box_.width(), box_.height());
  int gaps[BND_COUNT];
  NeighbourGaps(gaps);
  *h_min = std::min(gaps[BND_LEFT], gaps[BND_RIGHT]);
  *h_max = std::max(gaps[BND_LEFT], gaps[BND_RIGHT]);
  if (*h_max > max_dimension && *h_min < max_dimension) {
    *h_max = *h_min;
  }
  *v_min = std::min(gaps[BND_ABOVE], gaps[BND_BELOW]);
  *v_max = std::max(gaps[BND_ABOVE], gaps[BND_BELOW]);
  if (*v_max > max_dimension && *v_min < max_dimension) {
    *v_max = *v_min;
  }
}

// Drops the links to noise boxes that have no owner. The condition is the same as in
// DeleteNoiseBlobs, so that no pointer to a box deleted there remains.
void BLOBNBOX::CleanNeighbours() {
  for (int dir = 0; dir < BND_COUNT; ++dir) {
    BLOBNBOX *neighbour = neighbours_[dir];
    if (neighbour != nullptr && neighbour->owner_ == nullptr &&
        neighbour->region_type_ == BRT_NOISE) {
      neighbours_[dir] = nullptr;
      good_stroke_neighbours_[dir] = false;
    }
  }
}

void BLOBNBOX::CleanNeighbours(BLOBNBOX_LIST *boxes) {
  BLOBNBOX_IT it(boxes);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->CleanNeighbours();
  }
}

// The result runs from 0 to BND_COUNT, one point for each direction with a good stroke neighbour.
int BLOBNBOX::GoodTextBlob() const {
  int score = 0;
  for (bool good : good_stroke_neighbours_) {
    if (good) {
      ++score;
    }
  }
  return score;
}

// Counts noise neighbours whether or not they have an owner, unlike CleanNeighbours, which drops
// only the unowned ones.
int BLOBNBOX::NoisyNeighbours() const {
  int count = 0;
  for (const BLOBNBOX *neighbour : neighbours_) {
    if (neighbour != nullptr && neighbour->region_type_ == BRT_NOISE) {
      ++count;
    }
  }
  return count;
}

// Decides the text direction from this box alone, for long shapes with a complicated outline. On
// false the two possible-direction flags keep their earlier values; on true exactly one of them is
// set.
bool BLOBNBOX::DefiniteIndividualFlow() {
  if (cblob_ == nullptr) {
    return false;
  }
  int box_width = box_.width();
  int box_height = box_.height();
  if (box_width == 0 || box_height == 0) {
    return false;
  }
  int box_perimeter = 2 * (box_width + box_height);
  // The outline length left after the two ends of a plain stroke along the
  // long side (the stroke width across, or 4 area / perimeter when not
  // measured) and its two long sides: a wide joined word has far more left
  // than a dash.
  auto excess_perimeter = [this](float stroke_width, int extent) {
    int perimeter = cblob_->perimeter();
    // The second test keeps a perimeter of 0 out of the division below. For a plain dash of 4 by
    // 100 without a measured width, 4 * 400 / 208 is about 7, and 208 - 7 - 200 leaves an excess
    // of about 1.
    if (stroke_width > 0 || perimeter <= 0) {
      perimeter = static_cast<int>(perimeter - 2 * stroke_width);
    } else {
      perimeter -= 4 * cblob_->area() / perimeter;
    }
    return perimeter - 2 * extent;
  };
  // For a 100 by 20 box the perimeter is 240 and the excess has to be over 360. With a stroke
  // width of 5 the outline must therefore be longer than 360 + 200 + 10 = 570 pixels.
  if (box_width > box_height * kDefiniteAspectRatio &&
      excess_perimeter(vert_stroke_width_, box_width) >
          kComplexShapePerimeterRatio * box_perimeter) {
    vert_possible_ = false;
    horz_possible_ = true;
    return true;
  }
  if (box_height > box_width * kDefiniteAspectRatio &&
      excess_perimeter(horz_stroke_width_, box_height) >
          kComplexShapePerimeterRatio * box_perimeter) {
    vert_possible_ = true;
    horz_possible_ = false;
    return true;
  }
  return false;
}

// Of two boxes, the one that reaches further out must not pass the rule of the other on that side.
// With left edges at 10 and 50, a left rule of 30 on the second box is violated, as 10 lies beyond
// it, while a rule at 5 is not. The test is made in both directions and on both sides.
bool BLOBNBOX::ConfirmNoTabViolation(const BLOBNBOX &other) const {
  if (box_.left() < other.box_.left() && box_.left() < other.left_rule_) {
    return false;
  }
  if (other.box_.left() < box_.left() && other.box_.left() < left_rule_) {
    return false;
  }
  if (box_.right() > other.box_.right() && box_.right() > other.right_rule_) {
    return false;
  }
  if (other.box_.right() > box_.right() && other.box_.right() > right_rule_) {
    return false;
  }
  return true;
}

bool BLOBNBOX::MatchingStrokeWidth(const BLOBNBOX &other, double fractional_tolerance,
                                   double constant_tolerance) const {
  // The tolerances come from the widths of this box alone, so swapping the two boxes can change
  // the answer. With a fraction of 0.25 and a constant of 2, width 10 tolerates 4.5 and rejects
  // 15, but width 15 tolerates 5.75 and accepts 10.
  float h_tolerance =
      static_cast<float>(horz_stroke_width_ * fractional_tolerance + constant_tolerance);
  float v_tolerance =
      static_cast<float>(vert_stroke_width_ * fractional_tolerance + constant_tolerance);
  double p_tolerance = area_stroke_width_ * fractional_tolerance + constant_tolerance;
  // A width of 0 means not measured. Such a direction neither confirms nor prevents a match.
  bool h_zero = horz_stroke_width_ == 0.0f || other.horz_stroke_width_ == 0.0f;
  bool v_zero = vert_stroke_width_ == 0.0f || other.vert_stroke_width_ == 0.0f;
  bool h_ok = !h_zero && NearlyEqual(horz_stroke_width_, other.horz_stroke_width_, h_tolerance);
  bool v_ok = !v_zero && NearlyEqual(vert_stroke_width_, other.vert_stroke_width_, v_tolerance);
  bool p_ok = h_zero && v_zero &&
              NearlyEqual<double>(area_stroke_width_, other.area_stroke_width_, p_tolerance);
  // Every direction known on both sides must match; with neither known the
  // area width decides.
  return p_ok || ((v_ok || h_ok) && (h_ok || h_zero) && (v_ok || v_zero));
}

// Stores the position as well as returning it. A chopped piece has no outlines to estimate from
// and keeps the bottom of its box.
int16_t BLOBNBOX::EstimateBaselinePosition() {
  baseline_y_ = box_.bottom();
  if (cblob_ != nullptr) {
    baseline_y_ = cblob_->EstimateBaselinePosition();
  }
  return baseline_y_;
}

void BLOBNBOX::ComputeEdgeOffsets(Image thresholds, Image grey, BLOBNBOX_LIST *boxes) {
  int grey_height = 0;
  int thr_width = 0;
  int thr_height = 0;
  int scale_factor = 1;
  // Local thresholds need both images; with either missing, each blob gets the fixed threshold of
  // 128.
  bool use_thresholds = thresholds != nullptr && grey != nullptr;
  if (use_thresholds) {
    grey_height = pixGetHeight(grey);
    thr_width = pixGetWidth(thresholds);
    thr_height = pixGetHeight(thresholds);
    // The threshold image may be coarser than the grey one. With heights of 300 and 3000 the scale
    // is 10, and a blob centred on (605, 1495) reads column 60 and row 300 - 1 - 149 = 150.
    scale_factor = IntCastRounded(static_cast<double>(grey_height) / thr_height);
    // A grey image less than half as tall as the thresholds would round the
    // scale to 0; read the thresholds one to one then.
    if (scale_factor < 1) {
      scale_factor = 1;
    }
  }
  BLOBNBOX_IT it(boxes);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    // Chopped pieces have no outlines and so no edges to measure.
    if (blob->cblob() == nullptr) {
      continue;
    }
    int threshold = 128;
    if (use_thresholds) {
      TBOX box = blob->cblob()->bounding_box();
      int x = ((box.left() + box.right()) / 2) / scale_factor;
      // Blob y runs up, image rows down.
      int y = thr_height - 1 - ((box.bottom() + box.top()) / 2) / scale_factor;
      // Leptonica's getter reads 0 outside the image; answered here so
      // that it reports no error.
      l_uint32 value = 0;
      if (x >= 0 && x < thr_width && y >= 0 && y < thr_height) {
        pixGetPixel(thresholds, x, y, &value);
      }
      threshold = static_cast<int>(value);
    }
    blob->cblob()->ComputeEdgeOffsets(threshold, grey);
  }
}

// The part of the box between two x positions, with the vertical extent of the outline points
// found there.
TBOX BLOBNBOX::BoundsWithinLimits(int left, int right) {
  FCOORD no_rotation(1.0f, 0.0f);
  float top = box_.top();
  float bottom = box_.bottom();
  if (cblob_ != nullptr) {
    find_cblob_limits(cblob_, static_cast<float>(left), static_cast<float>(right), no_rotation,
                      bottom, top);
  }
  // An inverted range means that no outline point lies between the limits; the full height of the
  // box is used then. This is also the outcome for a blob when left is greater than right.
  if (top < bottom) {
    top = box_.top();
    bottom = box_.bottom();
  }
  // The union of the boxes of the points (left, bottom) and (right, top),
  // each running from the floor to the ceiling of its coordinates.
  int x_min = std::min(left, right);
  int x_max = std::max(left, right);
  auto y_min = static_cast<int16_t>(std::floor(bottom));
  auto y_max = static_cast<int16_t>(std::ceil(top));
  return TBOX(ICOORD(static_cast<int16_t>(x_min), y_min),
              ICOORD(static_cast<int16_t>(x_max), y_max));
}

// Cuts a wide box into strips of equal width, working from right to left. The leftmost strip
// becomes this box and the others become new boxes without a blob, which is how box_next
// recognises them. The height of each strip comes from the outlines of all boxes from start_it to
// end_it, which must be reachable from start_it by moving forward.
void BLOBNBOX::chop(BLOBNBOX_IT *start_it, BLOBNBOX_IT *end_it, FCOORD /*rotation*/,
                    float xheight) {
  // A chopping width below a pixel (a setting may make it 0) cuts the box
  // into pieces a pixel wide: no more pieces than columns.
  const auto blobcount = static_cast<int16_t>(
      ClipToRange<int32_t>(TruncToInt32(std::floor(box_.width() / xheight)), 0, box_.width() + 1));
  if (blobcount < 2 || cblob_ == nullptr) {
    return;
  }
  // An empty box has width 0, so the piece is at least 1 / blobcount wide.
  float blobwidth = static_cast<float>(box_.width() + 1) / blobcount;
  float rightx = box_.right();
  for (int16_t blobindex = blobcount - 1; blobindex >= 0; --blobindex) {
    float leftx = rightx - blobwidth;
    float ymin = kLimitStart;
    float ymax = -kLimitStart;
    // A fresh copy for each strip, since the scan starts again from the first box and the caller's
    // iterator must not move.
    BLOBNBOX_IT blob_it = *start_it;
    BLOBNBOX *blob;
    do {
      blob = blob_it.data();
      if (blob->cblob_ != nullptr) {
        float test_ymin;
        float test_ymax;
        find_cblob_vlimits(blob->cblob_, leftx, rightx, test_ymin, test_ymax);
        // A blob with no point in the strip reports an inverted range, which
        // must leave the range as it is.
        ymin = std::min(ymin, test_ymin);
        ymax = std::max(ymax, test_ymax);
      }
      blob_it.forward();
    } while (blob != end_it->data());
    // A strip without outline points, or with points at a single height only, produces no piece.
    if (ymin < ymax) {
      auto piece_left = static_cast<int16_t>(std::max<float>(std::floor(leftx), box_.left()));
      auto piece_bottom = static_cast<int16_t>(std::floor(ymin));
      auto piece_right = static_cast<int16_t>(std::ceil(rightx));
      auto piece_top = static_cast<int16_t>(std::ceil(ymax));
      TBOX piece(ICOORD(piece_left, piece_bottom), ICOORD(piece_right, piece_top));
      if (blobindex > 0) {
        auto *newblob = new BLOBNBOX;
        newblob->box_ = piece;
        newblob->base_char_top_ = piece_top;
        newblob->base_char_bottom_ = piece_bottom;
        // Each piece goes directly after end_it, in front of those added before it. As the strips
        // run from right to left, the list ends up ordered from left to right. end_it itself stays
        // put, so the scan above still stops at the same box and doesn't reach the new pieces.
        end_it->add_after_stay_put(newblob);
      } else {
        box_ = piece;
        break;
      }
    }
    rightx = leftx;
  }
}

// Removes noise boxes without an owner, along with their outlines. Neighbour pointers to them must
// have been cleared beforehand, in each list that may hold a link, as DeleteUnownedNoise does.
void BLOBNBOX::DeleteNoiseBlobs(BLOBNBOX_LIST *boxes) {
  BLOBNBOX_IT it(boxes);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    if (blob->owner_ == nullptr && blob->region_type_ == BRT_NOISE) {
      // The blob is taken out and deleted first because the box's destructor would delete it only
      // if the box owned it.
      delete blob->remove_cblob();
      delete it.extract();
    }
  }
}

// Finds the y range of the outline points between leftx and rightx, both given in rotated
// coordinates. The start point and the steps are rotated on the way, so the blob is not changed.
// Without a point in the strip ymin stays above ymax.
void find_cblob_limits(C_BLOB *blob, float leftx, float rightx, FCOORD rotation, float &ymin,
                       float &ymax) {
  ymin = kLimitStart;
  ymax = -kLimitStart;
  C_OUTLINE_IT out_it(blob->out_list());
  for (out_it.mark_cycle_pt(); !out_it.cycled_list(); out_it.forward()) {
    C_OUTLINE *outline = out_it.data();
    ICOORD pos = outline->start_pos();
    pos.rotate(rotation);
    for (int16_t stepindex = 0; stepindex < outline->pathlength(); ++stepindex) {
      if (pos.x() >= leftx && pos.x() <= rightx) {
        UpdateRange(pos.y(), &ymin, &ymax);
      }
      ICOORD vec = outline->step(stepindex);
      vec.rotate(rotation);
      pos += vec;
    }
  }
}

void find_cblob_vlimits(C_BLOB *blob, float leftx, float rightx, float &ymin, float &ymax) {
  FindCblobLimits(blob, true, leftx, rightx, ymin, ymax);
}

void find_cblob_hlimits(C_BLOB *blob, float bottomy, float topy, float &xmin, float &xmax) {
  FindCblobLimits(blob, false, bottomy, topy, xmin, xmax);
}

// Builds a new blob from rotated copies of the outlines; the source stays as it was and the caller
// owns the result.
C_BLOB *crotate_cblob(C_BLOB *blob, FCOORD rotation) {
  C_OUTLINE_LIST out_list;
  C_OUTLINE_IT in_it(blob->out_list());
  C_OUTLINE_IT out_it(&out_list);
  for (in_it.mark_cycle_pt(); !in_it.cycled_list(); in_it.forward()) {
    out_it.add_after_then_move(new C_OUTLINE(in_it.data(), rotation));
  }
  return new C_BLOB(&out_list);
}

// Returns the extent of the current box with its chopped pieces and leaves the iterator on the
// next box that has a blob and is not joined. From A in the list A, piece, joined box, B, it
// returns A plus the piece and stops at B. The list is circular, so a lone box leads back to
// itself, and at least one box must satisfy the stop condition or the loop never ends.
TBOX box_next(BLOBNBOX_IT *it) {
  BLOBNBOX *blob = it->data();
  TBOX result = blob->bounding_box();
  do {
    it->forward();
    blob = it->data();
    if (blob->cblob() == nullptr) {
      // A chopped piece belongs to the box before it.
      result += blob->bounding_box();
    }
  } while (blob->cblob() == nullptr || blob->joined());
  return result;
}

// For lists that have not been chopped yet: a box without a blob is not recognised as a piece
// here, and the iterator would stop on it.
TBOX box_next_pre_chopped(BLOBNBOX_IT *it) {
  BLOBNBOX *blob = it->data();
  TBOX result = blob->bounding_box();
  do {
    it->forward();
    blob = it->data();
  } while (blob->joined());
  return result;
}

namespace {

// Takes every box out of src, resets it and sorts it by size into the four
// lists, each after the element that was first in that list.
void SizeFilterBlobs(int min_height, int max_height, BLOBNBOX_LIST *src_list,
                     BLOBNBOX_LIST *noise_list, BLOBNBOX_LIST *small_list,
                     BLOBNBOX_LIST *medium_list, BLOBNBOX_LIST *large_list) {
  BLOBNBOX_IT noise_it(noise_list);
  BLOBNBOX_IT small_it(small_list);
  BLOBNBOX_IT medium_it(medium_list);
  BLOBNBOX_IT large_it(large_list);
  BLOBNBOX_IT src_it(src_list);
  while (!src_it.empty()) {
    // The list shrinks with each extraction, so the iterator is set to the new first element every
    // time.
    src_it.move_to_first();
    BLOBNBOX *blob = src_it.extract();
    // Reset clears owner and region type, so earlier layout decisions don't outlive the new
    // sorting.
    blob->Reset();
    int width = blob->bounding_box().width();
    int height = blob->bounding_box().height();
    if (height < min_height && (width < min_height || width > max_height)) {
      noise_it.add_after_then_move(blob);
    } else if (height > max_height) {
      large_it.add_after_then_move(blob);
    } else if (height < min_height) {
      small_it.add_after_then_move(blob);
    } else {
      medium_it.add_after_then_move(blob);
    }
  }
}

} // namespace

TO_ROW::TO_ROW(BLOBNBOX *blob, float top, float bottom, float row_size) {
  // Has to come first, as it zeroes the band limits set below.
  clear();
  y_min_ = bottom;
  y_max_ = top;
  // Keeps the bottom of the first box as given, before the band is adjusted to the row size.
  initial_y_min_ = bottom;
  BLOBNBOX_IT it(&blobs_);
  it.add_to_end(blob);
  float diff = top - bottom - row_size;
  if (diff > 0) {
    // A tall first box does not make the band taller than the row size.
    y_max_ -= diff / 2;
    // The excess is taken off equally at both ends: 0..60 with a row size of 40 becomes 10..50.
    y_min_ += diff / 2;
  } else if ((top - bottom) * 3 < row_size) {
    // A very low first box, such as a dash, gets a band of a third of the row size around the same
    // centre. With a height of 6 and a row size of 30, 2 is added at each end to reach 10.
    diff = row_size / 3 + bottom - top;
    y_max_ += diff / 2;
    y_min_ -= diff / 2;
  }
}

// Resets the measurements only; the row's boxes and the projection counts are not touched.
void TO_ROW::clear() {
  all_caps = false;
  used_dm_model = false;
  projection_left = 0;
  projection_right = 0;
  pitch_decision = 0;
  fixed_pitch = 0.0f;
  fp_space = 0.0f;
  fp_nonsp = 0.0f;
  pr_space = 0.0f;
  pr_nonsp = 0.0f;
  spacing = 0.0f;
  xheight = 0.0f;
  xheight_evidence = 0;
  ascrise = 0.0f;
  descdrop = 0.0f;
  body_size = 0.0f;
  min_space = 0;
  max_nonspace = 0;
  space_threshold = 0;
  kern_size = 0.0f;
  space_size = 0.0f;
  y_min_ = 0.0f;
  y_max_ = 0.0f;
  initial_y_min_ = 0.0f;
  m_ = 0.0f;
  c_ = 0.0f;
  error_ = 0.0f;
  para_c_ = 0.0f;
  para_error_ = 0.0f;
  y_origin_ = 0.0f;
  credibility_ = 0.0f;
  // Starts at -1, which can't be mistaken for a count of zero sets.
  num_repeated_sets_ = -1;
}

void TO_ROW::add_blob(BLOBNBOX *blob, float top, float bottom, float row_size) {
  BLOBNBOX_IT it(&blobs_);
  it.add_to_end(blob);
  // The height the band can still gain before it reaches the row size. At or above that size the
  // box is added without changing the band.
  float allowed = row_size + y_min_ - y_max_;
  if (allowed <= 0) {
    return;
  }
  float available = top > y_max_ ? top - y_max_ : 0;
  if (bottom < y_min_) {
    available += y_min_ - bottom;
  }
  if (available <= 0) {
    return;
  }
  // The band grows by at most half of what the box sticks out.
  available += available;
  // In total the band grows by the overhang or by half of allowed, whichever is smaller. With a
  // band of 0..20 and a row size of 30, allowed is 10. A box at -2..28 sticks out by 10, doubled
  // to 20, so each side moves by half its overhang, to -1..24. An overhang of 3 doubles to 6, is
  // raised to 10 here, and is taken over in full.
  if (available < allowed) {
    available = allowed;
  }
  if (bottom < y_min_) {
    y_min_ -= (y_min_ - bottom) * allowed / available;
  }
  if (top > y_max_) {
    y_max_ += (top - y_max_) * allowed / available;
  }
}

// Keeps the row ordered by left edge, provided it already was; a box with an equal left edge goes
// after those present. add_blob, by contrast, appends without looking at the position.
void TO_ROW::insert_blob(BLOBNBOX *blob) {
  BLOBNBOX_IT it(&blobs_);
  if (it.empty()) {
    it.add_before_then_move(blob);
    return;
  }
  it.mark_cycle_pt();
  while (!it.cycled_list() && it.data()->bounding_box().left() <= blob->bounding_box().left()) {
    it.forward();
  }
  // After a full cycle the iterator is back at the first box, so inserting before it would be
  // wrong for a box that belongs at the end.
  if (it.cycled_list()) {
    it.add_to_end(blob);
  } else {
    it.add_before_stay_put(blob);
  }
}

// Counts the ink in each pixel column of the row. An empty row keeps its previous projection and
// limits.
void TO_ROW::compute_vertical_projection() {
  if (blobs_.empty()) {
    return;
  }
  BLOBNBOX_IT it(&blobs_);
  TBOX row_box;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    row_box += it.data()->bounding_box();
  }
  // For boxes spanning 100..400 the range is set to 90..409, while projection_right becomes 410,
  // one past the last column.
  projection.set_range(row_box.left() - kProjectionMargin, row_box.right() + kProjectionMargin - 1);
  projection_left = static_cast<int16_t>(row_box.left() - kProjectionMargin);
  projection_right = static_cast<int16_t>(row_box.right() + kProjectionMargin);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    C_BLOB *blob = it.data()->cblob();
    // Chopped pieces widen the range but add no counts, as they have no outlines of their own.
    if (blob != nullptr) {
      vertical_cblob_projection(blob, &projection);
    }
  }
}

void TO_ROW::print() const {
  tprintf(
      "pitch=%d, fp=%g, fps=%g, fpns=%g, prs=%g, prns=%g, spacing=%g xh=%g y_origin=%g xev=%d,"
      " asc=%g, desc=%g, body=%g, minsp=%d maxnsp=%d, thr=%d kern=%g sp=%g\n",
      pitch_decision, fixed_pitch, fp_space, fp_nonsp, pr_space, pr_nonsp, spacing, xheight,
      y_origin_, xheight_evidence, ascrise, descdrop, body_size, min_space, max_nonspace,
      space_threshold, kern_size, space_size);
}

void vertical_cblob_projection(C_BLOB *blob, STATS *stats) {
  C_OUTLINE_IT out_it(blob->out_list());
  for (out_it.mark_cycle_pt(); !out_it.cycled_list(); out_it.forward()) {
    vertical_coutline_projection(out_it.data(), stats);
  }
}

// Adds up the ink height of each column by walking the outline. Steps to the right subtract their
// y and steps to the left add it, so a column with its lower edge at 2 and its upper edge at 10
// gets -2 + 10 = 8. Vertical steps contribute nothing.
void vertical_coutline_projection(C_OUTLINE *outline, STATS *stats) {
  ICOORD pos = outline->start_pos();
  for (int16_t stepindex = 0; stepindex < outline->pathlength(); ++stepindex) {
    ICOORD step = outline->step(stepindex);
    if (step.x() > 0) {
      stats->add(pos.x(), -pos.y());
    } else if (step.x() < 0) {
      // A step to the left from x crosses the column that starts at x - 1; a step to the right
      // crosses the one that starts at x.
      stats->add(pos.x() - 1, pos.y());
    }
    pos += step;
  }
  // Holes are nested as children. Traced in the direction opposite to their parent, they take
  // their own height off the column again.
  C_OUTLINE_IT out_it(outline->child());
  for (out_it.mark_cycle_pt(); !out_it.cycled_list(); out_it.forward()) {
    vertical_coutline_projection(out_it.data(), stats);
  }
}

TO_BLOCK::TO_BLOCK(BLOCK *src_block) {
  // clear sets block to null, so the source block is assigned after it.
  clear();
  block = src_block;
}

// Resets the measurements and pointers; the block's lists of boxes and rows are left alone.
void TO_BLOCK::clear() {
  block = nullptr;
  pitch_decision = 0;
  line_spacing = 0.0f;
  line_size = 0.0f;
  max_blob_size = 0.0f;
  baseline_offset = 0.0f;
  xheight = 0.0f;
  fixed_pitch = 0.0f;
  kern_size = 0.0f;
  space_size = 0.0f;
  min_space = 0;
  max_nonspace = 0;
  fp_space = 0.0f;
  fp_nonsp = 0.0f;
  pr_space = 0.0f;
  pr_nonsp = 0.0f;
  key_row = nullptr;
}

namespace {

// Deletes the blob of every box of the list, owned or not.
void DeleteBlobsOfList(BLOBNBOX_LIST *boxes) {
  BLOBNBOX_IT it(boxes);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    // Taken out of the box before deletion, so that the box's destructor finds nothing left to
    // delete.
    delete it.data()->remove_cblob();
  }
}

} // namespace

TO_BLOCK::~TO_BLOCK() {
  // Boxes still in the block's lists at this point own their blobs.
  DeleteBlobsOfList(&blobs);
  DeleteBlobsOfList(&underlines);
  DeleteBlobsOfList(&noise_blobs);
  DeleteBlobsOfList(&small_blobs);
  DeleteBlobsOfList(&large_blobs);
  row_list.clear();
}

// Covers the normal, small and noise boxes; large boxes and underlines get no edge offsets here.
void TO_BLOCK::ComputeEdgeOffsets(Image thresholds, Image grey) {
  BLOBNBOX::ComputeEdgeOffsets(thresholds, grey, &blobs);
  BLOBNBOX::ComputeEdgeOffsets(thresholds, grey, &small_blobs);
  BLOBNBOX::ComputeEdgeOffsets(thresholds, grey, &noise_blobs);
}

// Neighbour links can cross from one list to another, so all four lists are cleaned before the
// first box is deleted. Deleting list by list in between would leave CleanNeighbours reading boxes
// that no longer exist.
void TO_BLOCK::DeleteUnownedNoise() {
  BLOBNBOX::CleanNeighbours(&blobs);
  BLOBNBOX::CleanNeighbours(&small_blobs);
  BLOBNBOX::CleanNeighbours(&noise_blobs);
  BLOBNBOX::CleanNeighbours(&large_blobs);
  BLOBNBOX::DeleteNoiseBlobs(&blobs);
  BLOBNBOX::DeleteNoiseBlobs(&small_blobs);
  BLOBNBOX::DeleteNoiseBlobs(&noise_blobs);
  BLOBNBOX::DeleteNoiseBlobs(&large_blobs);
}

// Sorts the boxes anew after a change of line_size. A line size of 40 gives limits of 10 and 160.
// Underlines don't take part.
void TO_BLOCK::ReSetAndReFilterBlobs() {
  int min_height = IntCastRounded(line_size * kMinSizeFraction);
  int max_height = IntCastRounded(line_size * kMaxSizeFraction);
  // The results are gathered in separate lists, because a box put straight into one of the block's
  // lists would be met and sorted again when that list had its turn.
  BLOBNBOX_LIST noise_list;
  BLOBNBOX_LIST small_list;
  BLOBNBOX_LIST medium_list;
  BLOBNBOX_LIST large_list;
  SizeFilterBlobs(min_height, max_height, &blobs, &noise_list, &small_list, &medium_list,
                  &large_list);
  SizeFilterBlobs(min_height, max_height, &large_blobs, &noise_list, &small_list, &medium_list,
                  &large_list);
  SizeFilterBlobs(min_height, max_height, &small_blobs, &noise_list, &small_list, &medium_list,
                  &large_list);
  SizeFilterBlobs(min_height, max_height, &noise_blobs, &noise_list, &small_list, &medium_list,
                  &large_list);
  // By now the four source lists are empty, so each receives exactly the boxes of its new class.
  BLOBNBOX_IT blob_it(&blobs);
  blob_it.add_list_after(&medium_list);
  blob_it.set_to_list(&large_blobs);
  blob_it.add_list_after(&large_list);
  blob_it.set_to_list(&small_blobs);
  blob_it.add_list_after(&small_list);
  blob_it.set_to_list(&noise_blobs);
  blob_it.add_list_after(&noise_list);
}

} // namespace zorvangel
