/*
 * Turns lists of boxes that share an edge into tab vectors, and then merges, scores and constrains
 * those vectors. Fit derives the two end points and the sort key from the boxes, and merging
 * compares the sort keys to decide which vectors are one tab. Evaluate measures the gutter at each
 * box through TabFind, drops boxes that fail, and refits and scores again after a drop; a rejected
 * vector is left with an empty box list and a zero score. Constraints are lists that partner
 * vectors come to share by pointer: SetupConstraints makes them, SetupPartnerConstraints merges
 * them, and ApplyConstraints settles the ends and frees them, in that order.
 */
#include "tab_vectors.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "aligned_runs.h"
#include "detlinefit.h"
#include "helpers.h"
#include "statistc.h"
#include "tab_finder.h"
#include "tprintf.h"

namespace zorvangel {

DOUBLE_VAR(textord_tabvector_vertical_gap_fraction, 0.5,
           "max fraction of mean blob width allowed for vertical gaps in vertical text");
DOUBLE_VAR(textord_tabvector_vertical_box_ratio, 0.5,
           "Fraction of box matches required to declare a line vertical");

// Print indexes this table with the alignment, so the order of the names must follow the values of
// TabAlignment.
const char *const kAlignmentNames[TA_COUNT] = {"Left Aligned",  "Left Ragged",  "Center",
                                               "Right Aligned", "Right Ragged", "Separator"};

// Sort-key distances, in units of the vertical's y, within which two vectors
// are the same tab: aligned and ragged.
const int kSameTabKeyUnits = 10;
// Counts only between two ragged vectors. MergeSimilarTabVectors also uses it as the lookup reach
// of a ragged vector, so it must not fall below kSameTabKeyUnits, or similar vectors would be
// missed.
const int kSameRaggedKeyUnits = 50;
// Gutter caps of evaluation as multiples of the mean box height.
const int kGutterCapHeights = 4;
// With a mean box height of 20, gutters are measured up to 60 for a ragged vector and up to 80 for
// an aligned one.
const int kRaggedGutterCapHeights = 3;
// A gap between good boxes up to this multiple of the smaller box's size
// still counts as covered.
const double kBridgedGapSizes = 11.0;
// A good box of the second pass has at least this share of the median gutter.
const double kGoodGutterShare = 0.5;
// Minimum gutter of a vector as a multiple of the mean height, plus
// kGutterHeightsShared box heights shared out over its boxes.
const double kAlignedGutterHeights = 0.25;
const double kRaggedGutterHeights = 1.5;
const double kGutterHeightsShared = 4.0;
// A neighbour closer than a third of the gutter keeps a box good.
const int kNeighbourGapFactor = 3;
// An aligned vector whose gutter is at most kBlankGutterHeights mean box
// heights may be a run of ordinary blanks down a paragraph (every blank of
// a fixed-pitch face is that wide): it is one when at least half its lines
// hold another blank of kBlankGutterShare of the gutter within
// kBlankReachHeights heights of the tab.
const double kBlankGutterHeights = 2.0;
const double kBlankGutterShare = 0.75;
const int kBlankReachHeights = 8;
// A merged vector that leans more than this across its length is reported.
const int kMaxMergeLean = 100;

// Holds the range of y in which one end of the vector may be put: from the present end outward to
// the extended limit. A vector from 100 to 300 with extended limits 80 and 350 gives [80,100] for
// its bottom and [300,350] for its top.
TabConstraint::TabConstraint(TabVector *vector, bool is_top) : vector_(vector), is_top_(is_top) {
  if (is_top) {
    y_min_ = vector->end().y();
    y_max_ = vector->extended_ymax();
  } else {
    y_min_ = vector->extended_ymin();
    y_max_ = vector->start().y();
  }
}

// Starts a list with one constraint and hangs it on the vector. The list is freed later, either by
// MergeConstraints when another list takes it over or by ApplyConstraints.
void TabConstraint::CreateConstraint(TabVector *vector, bool is_top) {
  auto *constraints = new TabConstraint_LIST;
  TabConstraint_IT it(constraints);
  it.add_to_end(new TabConstraint(vector, is_top));
  if (is_top) {
    vector->set_top_constraints(constraints);
  } else {
    vector->set_bottom_constraints(constraints);
  }
}

// Tells whether one y would satisfy both lists. A list is not compatible with itself: the two ends
// are already tied, and false keeps the callers from merging again. Ranges [80,100] and [90,120]
// leave [90,100] and pass; [80,100] and [101,130] leave nothing.
bool TabConstraint::CompatibleConstraints(TabConstraint_LIST *list1, TabConstraint_LIST *list2) {
  if (list1 == list2 || list1 == nullptr || list2 == nullptr) {
    return false;
  }
  int y_min = -INT_MAX;
  int y_max = INT_MAX;
  if (textord_debug_tabfind > 3) {
    tprintf("Testing constraint compatibility\n");
  }
  // The second call narrows what the first left, so the result is the intersection over both
  // lists.
  GetConstraints(list1, &y_min, &y_max);
  GetConstraints(list2, &y_min, &y_max);
  if (textord_debug_tabfind > 3) {
    tprintf("Resulting range = [%d,%d]\n", y_min, y_max);
  }
  return y_max >= y_min;
}

// Moves the constraints of list2 into list1 and frees list2, so the caller's list2 pointer is dead
// afterwards. The ranges are not checked here; callers ask CompatibleConstraints first.
void TabConstraint::MergeConstraints(TabConstraint_LIST *list1, TabConstraint_LIST *list2) {
  if (list1 == list2) {
    return;
  }
  TabConstraint_IT it(list2);
  if (textord_debug_tabfind > 3) {
    tprintf("Merging constraints\n");
  }
  // Every vector in list2 has to be pointed at list1 before list2 is deleted, or its pointer would
  // be left dangling. The flag is_top_ tells which of its two pointers refers to this list.
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabConstraint *constraint = it.data();
    if (textord_debug_tabfind > 3) {
      constraint->vector_->Print("Merge");
    }
    if (constraint->is_top_) {
      constraint->vector_->set_top_constraints(list1);
    } else {
      constraint->vector_->set_bottom_constraints(list1);
    }
  }
  // The elements are moved, not copied, so the delete below finds list2 empty and takes none of
  // them with it.
  it.set_to_list(list1);
  it.add_list_after(list2);
  delete list2;
}

// Puts every end in the list at one y, the middle of the common range, and frees the list. Bottom
// ranges [80,100] and [90,120] have [90,100] in common, so both vectors start at 95.
void TabConstraint::ApplyConstraints(TabConstraint_LIST *constraints) {
  int y_min = -INT_MAX;
  int y_max = INT_MAX;
  GetConstraints(constraints, &y_min, &y_max);
  // In 64 bits: the bounds may be the extremes of int.
  int y = static_cast<int>((static_cast<int64_t>(y_min) + y_max) / 2);
  TabConstraint_IT it(constraints);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabConstraint *constraint = it.data();
    TabVector *v = constraint->vector_;
    // The end slides along the vector's own line, so partners share y but keep their own x. The
    // pointer is cleared because the list is deleted below and TabVector::ApplyConstraints of
    // another sharer will test it.
    if (constraint->is_top_) {
      v->SetYEnd(y);
      v->set_top_constraints(nullptr);
    } else {
      v->SetYStart(y);
      v->set_bottom_constraints(nullptr);
    }
  }
  delete constraints;
}

// Narrows the range passed in rather than starting a new one, so the caller must set it first and
// may chain calls. When the constraints conflict, y_min comes out above y_max.
void TabConstraint::GetConstraints(TabConstraint_LIST *constraints, int *y_min, int *y_max) {
  TabConstraint_IT it(constraints);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabConstraint *constraint = it.data();
    if (textord_debug_tabfind > 3) {
      tprintf("Constraint is [%d,%d]", constraint->y_min_, constraint->y_max_);
      constraint->vector_->Print(" for");
    }
    *y_min = std::max(*y_min, constraint->y_min_);
    *y_max = std::min(*y_max, constraint->y_max_);
  }
}

// Takes the boxes over from box_list, which is left empty. Neither the ends nor the sort key are
// worked out here; that needs a call to Fit, which FitVector makes at once.
TabVector::TabVector(int extended_ymin, int extended_ymax, TabAlignment alignment,
                     BLOBNBOX_CLIST *box_list)
    : extended_ymin_(extended_ymin),
      extended_ymax_(extended_ymax),
      needs_refit_(true),
      needs_evaluation_(true),
      alignment_(alignment) {
  BLOBNBOX_C_IT it(&boxes_);
  it.add_list_after(box_list);
}

// Starts a vector from a single box, taking just the extended range from src. The line stands
// upright on the box's edge and the sort key is taken at mid height; the refit flag makes
// FitAndEvaluateIfNeeded lay it parallel to the vertical later.
TabVector::TabVector(const TabVector &src, TabAlignment alignment, const ICOORD &vertical_skew,
                     BLOBNBOX *bbox)
    : extended_ymin_(src.extended_ymin_),
      extended_ymax_(src.extended_ymax_),
      needs_refit_(true),
      needs_evaluation_(true),
      alignment_(alignment) {
  BLOBNBOX_C_IT it(&boxes_);
  it.add_to_end(bbox);
  const TBOX &box = bbox->bounding_box();
  int x = IsLeftTab() ? box.left() : box.right();
  start_ = ICOORD(x, box.bottom());
  end_ = ICOORD(x, box.top());
  sort_key_ = SortKey(vertical_skew, x, (box.bottom() + box.top()) / 2);
  if (textord_debug_tabfind > 3) {
    Print("Constructed a new tab vector:");
  }
}

// The vector owns neither its blobs nor its partners, so the links go and the objects stay.
// Partners that still list this vector are not told; Delete does that before it gets here.
TabVector::~TabVector() {
  boxes_.shallow_clear();
  partners_.shallow_clear();
}

// Copies the line and its limits but leaves out the boxes, the partners and the sort key. A forced
// Fit of such a boxless copy keeps the ends and works the key out from their midpoint.
TabVector *TabVector::ShallowCopy() const {
  auto *copy = new TabVector;
  copy->start_ = start_;
  copy->end_ = end_;
  copy->alignment_ = alignment_;
  copy->extended_ymax_ = extended_ymax_;
  copy->extended_ymin_ = extended_ymin_;
  copy->intersects_other_lines_ = intersects_other_lines_;
  return copy;
}

// Builds and fits a vector, and gives it to the caller to own. The boxes of good_points are moved
// out even when the fit fails and null is returned. The vertical passed as x and y is a running
// sum that a successful aligned fit adds its direction to; ragged vectors leave it alone.
TabVector *TabVector::FitVector(TabAlignment alignment, ICOORD vertical, int extended_start_y,
                                int extended_end_y, BLOBNBOX_CLIST *good_points, int *vertical_x,
                                int *vertical_y) {
  auto vector =
      std::make_unique<TabVector>(extended_start_y, extended_end_y, alignment, good_points);
  if (!vector->Fit(vertical, false)) {
    return nullptr;
  }
  if (!vector->IsRagged()) {
    ICOORD direction = vector->end_;
    direction -= vector->start_;
    // A vector counts by its number of boxes: a direction of (2,400) over 10 boxes adds (20,4000).
    // The count is 64 bits wide so that the products are too, before the range check below.
    const int64_t count = vector->BoxCount();
    int64_t sum_x = *vertical_x + direction.x() * count;
    int64_t sum_y = *vertical_y + direction.y() * count;
    // Only the sums' direction is used: a page of very many vectors halves
    // both rather than let them overflow.
    while (sum_x > INT_MAX || sum_x < -INT_MAX || sum_y > INT_MAX || sum_y < -INT_MAX) {
      sum_x /= 2;
      sum_y /= 2;
    }
    *vertical_x = static_cast<int>(sum_x);
    *vertical_y = static_cast<int>(sum_y);
  }
  return vector.release();
}

// The new x comes from the line as it stands, before start_ is replaced, so the vector grows or
// shrinks without turning, apart from rounding to whole pixels.
void TabVector::SetYStart(int start_y) {
  start_ = ICOORD(XAtY(start_y), start_y);
}

void TabVector::SetYEnd(int end_y) {
  end_ = ICOORD(XAtY(end_y), end_y);
}

// Mirrors the line, so left tabs become right tabs and the reverse, while other alignments stay.
// The boxes are not touched: a later Fit follows whatever positions they have by then.
void TabVector::ReflectInYAxis() {
  start_.set_x(-start_.x());
  end_.set_x(-end_.x());
  // Mirroring reverses the order from left to right, so the key changes sign to keep the vectors
  // sortable.
  sort_key_ = -sort_key_;
  switch (alignment_) {
    case TA_LEFT_ALIGNED:
      alignment_ = TA_RIGHT_ALIGNED;
      break;
    case TA_RIGHT_ALIGNED:
      alignment_ = TA_LEFT_ALIGNED;
      break;
    case TA_LEFT_RAGGED:
      alignment_ = TA_RIGHT_RAGGED;
      break;
    case TA_RIGHT_RAGGED:
      alignment_ = TA_LEFT_RAGGED;
      break;
    default:
      break;
  }
}

// Turns the line and restores the order of its ends: start below end when it is mainly vertical,
// start left of end when it is mainly horizontal. Half a turn takes (100,0)->(100,500) to
// (-100,0)->(-100,-500); dy is -500, so the ends are swapped. The sort key is not updated.
void TabVector::Rotate(const FCOORD &rotation) {
  start_.rotate(rotation);
  end_.rotate(rotation);
  int dx = end_.x() - start_.x();
  int dy = end_.y() - start_.y();
  if ((dy < 0 && std::abs(dy) > std::abs(dx)) || (dx < 0 && std::abs(dx) > std::abs(dy))) {
    std::swap(start_, end_);
  }
}

// Adds a blob in order of box top, unless the same blob is in the list already. The ends and the
// key stay as they are until the next Fit, which the refit flag asks for; a repeated blob returns
// before the flag is set and so costs no refit.
void TabVector::ExtendToBox(BLOBNBOX *new_blob) {
  BLOBNBOX_C_IT it(&boxes_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data() == new_blob) {
      return;
    }
  }
  needs_refit_ = true;
  if (it.empty()) {
    it.add_to_end(new_blob);
    return;
  }
  int new_top = new_blob->bounding_box().top();
  it.move_to_first();
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data()->bounding_box().top() > new_top) {
      it.add_before_stay_put(new_blob);
      return;
    }
  }
  // No box reaches higher than the new one. It goes last, except that on equal tops it is put just
  // before the last box.
  it.move_to_last();
  if (it.data()->bounding_box().top() == new_top) {
    it.add_before_stay_put(new_blob);
  } else {
    it.add_after_stay_put(new_blob);
  }
}

// Lays the line along the boxes and returns whether it has any length. With force_parallel, or for
// a ragged vector, the given vertical sets the direction; otherwise the boxes set it themselves.
// In both cases the position comes from the outermost box corner. Without boxes, a free fit fails
// and changes no end, while a forced one keeps the ends and renews the key.
bool TabVector::Fit(ICOORD vertical, bool force_parallel) {
  needs_refit_ = false;
  if (boxes_.empty()) {
    if (!force_parallel) {
      return false;
    }
    ICOORD midpt = start_;
    midpt += end_;
    midpt /= 2;
    sort_key_ = SortKey(vertical, midpt.x(), midpt.y());
    return start_.y() != end_.y();
  }
  BLOBNBOX_C_IT it(&boxes_);
  // The line fit supplies a direction and nothing more: the ends it writes are overwritten by the
  // pass over the corners below.
  if (!force_parallel && !IsRagged()) {
    DetLineFit line_fit;
    int x1 = 0;
    const TBOX *last_box = nullptr;
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      const TBOX &box = it.data()->bounding_box();
      x1 = IsRightTab() ? box.right() : box.left();
      line_fit.Add(ICOORD(x1, box.bottom()));
      last_box = &box;
    }
    // The bottom corners alone would give a single point for a vector of one box, and a line needs
    // two. The top of the last box adds the second and makes the fit span the full height.
    line_fit.Add(ICOORD(x1, last_box->top()));
    line_fit.Fit(0, 0, &start_, &end_);
    // A fit whose ends share one y has no usable direction, so the vertical passed in stays in
    // force.
    if (start_.y() != end_.y()) {
      vertical = end_;
      vertical -= start_;
    }
  }
  // The line parallel to vertical with every box on its inner side.
  sort_key_ = IsLeftTab() ? INT_MAX : -INT_MAX;
  int width_sum = 0;
  int width_count = 0;
  int start_y = 0;
  int end_y = 0;
  bool first = true;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    const TBOX &box = it.data()->bounding_box();
    int x1 = IsRightTab() ? box.right() : box.left();
    for (int y : {static_cast<int>(box.bottom()), static_cast<int>(box.top())}) {
      int key = SortKey(vertical, x1, y);
      if (IsLeftTab() ? key < sort_key_ : key >= sort_key_) {
        sort_key_ = key;
        start_ = ICOORD(x1, y);
      }
    }
    width_sum += box.width();
    ++width_count;
    // The extent is read from the bottom of the first box and the top of the last, so it relies on
    // the list running from the bottom of the page upward.
    if (first) {
      start_y = box.bottom();
      first = false;
    }
    end_y = box.top();
  }
  // The mean is rounded up: widths 10 and 11 give (21 + 2 - 1) / 2 = 11.
  mean_width_ = (width_sum + width_count - 1) / width_count;
  // A provisional end that gives the line its direction. It remains when the boxes span no height;
  // otherwise both ends are recomputed from the sort key below.
  end_ = start_;
  end_ += vertical;
  // The old score belonged to the old line. FitAndEvaluateIfNeeded sees this flag and evaluates
  // again.
  needs_evaluation_ = true;
  if (start_y != end_y) {
    start_ = ICOORD(XAtY(vertical, sort_key_, start_y), start_y);
    end_ = ICOORD(XAtY(vertical, sort_key_, end_y), end_y);
    return true;
  }
  return false;
}

// Scores a fitted vector by how much of its length good boxes cover, then tests the whole gutter.
// The first pass drops boxes that sit nearer the gutter than their own text and the second those
// with an unusually narrow gutter. Callers recognise a rejected vector by its empty box list, or
// by a box count too small to keep.
void TabVector::Evaluate(const ICOORD &vertical, TabFind *finder) {
  needs_evaluation_ = false;
  if (start_.y() == end_.y() || boxes_.empty()) {
    percent_score_ = 0;
    Print("Zero length in evaluate");
    return;
  }
  EvaluationTally tally;
  tally.mean_height = MeanBoxHeight();
  tally.max_gutter = (IsRagged() ? kRaggedGutterCapHeights : kGutterCapHeights) * tally.mean_height;
  // GutterWidthAndNeighbourGap caps the widths it returns at max_gutter, so the histogram needs no
  // room above that.
  STATS gutters(0, tally.max_gutter);
  KeepBoxesAtGutters(finder, &gutters, &tally);
  if (tally.debug) {
    Print("Evaluating:");
  }
  // Read after the first pass because that pass may have moved the start up to its first good box.
  int search_bottom = start_.y();
  int search_top = end_.y();
  int median_gutter = IntCastRounded(gutters.median());
  // No gutters were counted if the first pass kept no box. last_good is then null as well, and the
  // score becomes zero just below.
  if (gutters.get_total() > 0) {
    KeepBoxesNearMedianGutter(finder, median_gutter, &tally, &search_bottom, &search_top);
  }
  if (tally.last_good == nullptr) {
    percent_score_ = 0;
    if (tally.debug) {
      Print("Evaluation complete:");
    }
    return;
  }
  SetYEnd(tally.last_good->top());
  // A vector squeezed to no length covers nothing.
  int length = end_.y() - start_.y();
  // Boxes 20 high with bridged gaps of 30 between them, three in all, make 60 + 60 = 120 over a
  // length of 120, a score of 100. good_length still includes boxes dropped by the second pass,
  // but a drop leads to the new evaluation below, which replaces this score.
  percent_score_ = length != 0 ? 100 * tally.good_length / length : 0;
  // The line was fitted to boxes that are now gone. This calls back into Evaluate, and the
  // recursion ends because a further round happens only after at least one more box was dropped.
  if (tally.deleted_count > 0) {
    needs_refit_ = true;
    FitAndEvaluateIfNeeded(vertical, finder);
    // The nested evaluation may have rejected the vector. The gutter test below divides by the
    // number of boxes and must not be reached with none.
    if (boxes_.empty()) {
      return;
    }
  }
  // The second pass sets the range from the top of the lowest kept box to the bottom of the
  // highest. With one box from 100 to 120 that reads 120 to 100, so the full length of the vector
  // is searched instead.
  if (search_bottom > search_top) {
    search_bottom = start_.y();
    search_top = end_.y();
  }
  RejectUnlessGutterClear(finder, search_bottom, search_top, median_gutter, tally);
  if (tally.debug) {
    Print("Evaluation complete:");
  }
}

// Needs at least one box, which Evaluate checks first. The division drops the fraction: heights 20
// and 21 give 20.
int TabVector::MeanBoxHeight() {
  BLOBNBOX_C_IT it(&boxes_);
  int mean_height = 0;
  int height_count = 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    mean_height += it.data()->bounding_box().height();
    ++height_count;
  }
  return mean_height / height_count;
}

// First pass of Evaluate. It collects the gutter widths for the median, adds up the covered
// length, and moves the start of the vector to the first good box. The last box kept ends up in
// last_good, which stays null if none passes.
void TabVector::KeepBoxesAtGutters(TabFind *finder, STATS *gutters, EvaluationTally *tally) {
  BLOBNBOX_C_IT it(&boxes_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *bbox = it.data();
    const TBOX &box = bbox->bounding_box();
    if (!tally->debug && AlignedBlob::WithinTestRegion(2, XAtY(box.bottom()), box.bottom())) {
      tprintf("After already deleting %d boxes, ", tally->deleted_count);
      Print("Starting evaluation");
      tally->debug = true;
    }
    // The line may lean, so the tab's x is taken at the middle height of this box.
    int tab_x = XAtY((box.top() + box.bottom()) / 2);
    int gutter_width = 0;
    int neighbour_gap = 0;
    finder->GutterWidthAndNeighbourGap(tab_x, tally->mean_height, tally->max_gutter, IsLeftTab(),
                                       bbox, &gutter_width, &neighbour_gap);
    if (tally->debug) {
      tprintf("Box (%d,%d)->(%d,%d) has gutter %d, ndist %d\n", box.left(), box.bottom(),
              box.right(), box.top(), gutter_width, neighbour_gap);
    }
    // The box must clearly belong to the text on its inner side. A gutter of 30 keeps a box whose
    // neighbour is 10 away, as 10 * 3 <= 30, and drops one whose neighbour is 11 away.
    if (neighbour_gap * kNeighbourGapFactor <= gutter_width) {
      tally->good_length += box.top() - box.bottom();
      gutters->add(gutter_width, 1);
      const TBOX *previous_good = tally->last_good;
      if (previous_good != nullptr) {
        int gap = box.bottom() - previous_good->top();
        double size1 = std::sqrt(static_cast<double>(previous_good->area()));
        double size2 = std::sqrt(static_cast<double>(box.area()));
        double target = kBridgedGapSizes * std::min(size1, size2);
        // The gap is negative when two boxes overlap in height, and adding it keeps the overlap
        // from counting twice: boxes 100 to 120 and 115 to 135 cover 20 + 20 - 5 = 35.
        if (gap < target) {
          tally->good_length += gap;
        }
        if (tally->debug) {
          tprintf("Box and prev good, gap=%d, target %g, goodlength=%d\n", gap, target,
                  tally->good_length);
        }
      } else {
        SetYStart(box.bottom());
      }
      tally->last_good = &box;
      // One such box is enough to make the final gutter search run with ignore_unmergeables set.
      if (bbox->flow() == BTFT_TEXT_ON_IMAGE) {
        tally->text_on_image = true;
      }
    } else {
      if (tally->debug) {
        tprintf("Bad Box (%d,%d)->(%d,%d) with gutter %d, ndist %d\n", box.left(), box.bottom(),
                box.right(), box.top(), gutter_width, neighbour_gap);
      }
      // Takes the blob off this vector's list without deleting it. If that was the last one the
      // loop must end here, as there is nothing left to move on to.
      it.extract();
      ++tally->deleted_count;
      if (it.empty()) {
        break;
      }
    }
  }
}

// Second pass of Evaluate, which compares each gutter with the median of the first pass: with a
// median of 30, gutters of 15 and more stay. It also records the stretch between the lowest and
// the highest kept box for the gutter search.
void TabVector::KeepBoxesNearMedianGutter(TabFind *finder, int median_gutter,
                                          EvaluationTally *tally, int *search_bottom,
                                          int *search_top) {
  // Reset so that afterwards it tells whether this pass kept any box, whatever the first one
  // found.
  tally->last_good = nullptr;
  BLOBNBOX_C_IT it(&boxes_);
  it.move_to_first();
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *bbox = it.data();
    const TBOX &box = bbox->bounding_box();
    int tab_x = XAtY((box.top() + box.bottom()) / 2);
    int gutter_width = 0;
    int neighbour_gap = 0;
    finder->GutterWidthAndNeighbourGap(tab_x, tally->mean_height, tally->max_gutter, IsLeftTab(),
                                       bbox, &gutter_width, &neighbour_gap);
    if (gutter_width >= median_gutter * kGoodGutterShare) {
      if (tally->last_good == nullptr) {
        SetYStart(box.bottom());
        *search_bottom = box.top();
      }
      tally->last_good = &box;
      *search_top = box.bottom();
    } else {
      if (tally->debug) {
        tprintf("Bad Box (%d,%d)->(%d,%d) with gutter %d, mean gutter %d\n", box.left(),
                box.bottom(), box.right(), box.top(), gutter_width, median_gutter);
      }
      it.extract();
      ++tally->deleted_count;
      if (it.empty()) {
        break;
      }
    }
  }
}

// Last test of Evaluate: the gutter must be clear along the whole stretch and not just beside the
// boxes. A vector that fails loses its boxes and its score. The vector must still hold a box on
// entry.
void TabVector::RejectUnlessGutterClear(TabFind *finder, int search_bottom, int search_top,
                                        int median_gutter, const EvaluationTally &tally) {
  const int mean_height = tally.mean_height;
  // The more boxes agree, the narrower a gutter may be. With a mean height of 20, an aligned
  // vector needs 20 * (0.25 + 4/4) = 25 with four boxes but 20 * (0.25 + 4/16) = 10 with sixteen;
  // a ragged one with four needs 50.
  double min_gutter = mean_height * ((IsRagged() ? kRaggedGutterHeights : kAlignedGutterHeights) +
                                     kGutterHeightsShared / BoxCount());
  // GutterWidth returns no more than this limit, so it has to lie above the minimum, or even an
  // empty gutter would be rejected. With a minimum of 25 and a median of 18 the limit is 26.
  int gutter_limit = std::max(IntCastRounded(min_gutter) + 1, median_gutter);
  int required_shift = 0;
  // The width returned already has the required shift taken off, so blobs that cross the line
  // count against the vector as well as those that narrow its gutter.
  int gutter_width = finder->GutterWidth(search_bottom, search_top, *this, tally.text_on_image,
                                         gutter_limit, &required_shift);
  if (gutter_width < min_gutter) {
    if (tally.debug) {
      tprintf("Rejecting bad tab Vector with %d gutter vs %g min\n", gutter_width, min_gutter);
    }
    // An empty list is the mark of rejection: the Evaluate that called through a refit returns on
    // it, and TabFind::EvaluateTabs deletes a vector with too few boxes.
    boxes_.shallow_clear();
    percent_score_ = 0;
  } else if (!IsRagged() && gutter_width <= kBlankGutterHeights * mean_height &&
             BlanksLikeGutter(gutter_width, mean_height, finder)) {
    if (tally.debug) {
      tprintf("Rejecting tab Vector with %d gutter as wide as the blanks of its lines\n",
              gutter_width);
    }
    boxes_.shallow_clear();
    percent_score_ = 0;
  } else if (tally.debug) {
    tprintf("Final gutter %d, vs limit of %g, required shift = %d\n", gutter_width, min_gutter,
            required_shift);
  }
}

// Counts each box as one line and asks BlankNearTab whether its text has another wide blank close
// by. Half is enough: two of four boxes say yes, while five boxes need three.
bool TabVector::BlanksLikeGutter(int gutter_width, int mean_height, TabFind *finder) {
  // A gutter of 40 makes blanks of 30 and more count; with a mean height of 20 they are looked for
  // within 160 of the tab.
  int min_blank = IntCastRounded(gutter_width * kBlankGutterShare);
  int reach = kBlankReachHeights * mean_height;
  int lines = 0;
  int with_blank = 0;
  BLOBNBOX_C_IT it(&boxes_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *bbox = it.data();
    const TBOX &box = bbox->bounding_box();
    ++lines;
    if (finder->BlankNearTab(XAtY((box.top() + box.bottom()) / 2), IsLeftTab(), bbox, min_blank,
                             reach)) {
      ++with_blank;
    }
  }
  return lines > 0 && 2 * with_blank >= lines;
}

// The order matters: Fit sets the evaluation flag whenever there are boxes, so a refitted vector
// is evaluated in the same call. The refit is parallel to the given vertical. Evaluate calls this
// in turn after dropping boxes.
void TabVector::FitAndEvaluateIfNeeded(const ICOORD &vertical, TabFind *finder) {
  if (needs_refit_) {
    Fit(vertical, true);
  }
  if (needs_evaluation_) {
    Evaluate(vertical, finder);
  }
}

// Two vectors are one tab when they are on the same side, their extended ranges are not apart, and
// their keys are close. Centred vectors and separators match nothing. Key distances grow with the
// vertical's y: with y at 100, keys 1200 apart exceed the 1000 allowed to aligned vectors but fit
// the 5000 allowed when both are ragged.
bool TabVector::SimilarTo(const ICOORD &vertical, const TabVector &other, BlobGrid *) const {
  if (!((IsRightTab() && other.IsRightTab()) || (IsLeftTab() && other.IsLeftTab()))) {
    return false;
  }
  if (ExtendedOverlap(other) < 0) {
    return false;
  }
  int64_t scale = std::abs(static_cast<int>(vertical.y()));
  if (scale == 0) {
    scale = 1;
  }
  // Widened to 64 bits because a key plus or minus the scaled distance can leave the range of int.
  int64_t key = sort_key_;
  int64_t other_key = other.sort_key_;
  if (other_key >= key - kSameTabKeyUnits * scale && other_key <= key + kSameTabKeyUnits * scale) {
    return true;
  }
  if (!IsRagged() || !other.IsRagged()) {
    return false;
  }
  return other_key >= key - kSameRaggedKeyUnits * scale &&
         other_key <= key + kSameRaggedKeyUnits * scale;
}

// Absorbs other and deletes it, so the caller must drop its pointer. The extended range becomes
// the union of both, and one ragged vector makes the result ragged.
void TabVector::MergeWith(const ICOORD &vertical, TabVector *other) {
  extended_ymin_ = std::min(extended_ymin_, other->extended_ymin_);
  extended_ymax_ = std::max(extended_ymax_, other->extended_ymax_);
  if (other->IsRagged()) {
    alignment_ = other->alignment_;
  }
  BLOBNBOX_C_IT outer_it(&boxes_);
  BLOBNBOX_C_IT inner_it(&other->boxes_);
  // The whole list moves over in one step, which also empties the list behind inner_it, so the
  // loop below does not run.
  if (outer_it.empty()) {
    outer_it.add_list_after(&other->boxes_);
  }
  while (!inner_it.empty()) {
    BLOBNBOX *bbox = inner_it.extract();
    inner_it.forward();
    int bottom = bbox->bounding_box().bottom();
    // The outer position is not rewound between boxes. That works because both lists run in order
    // of bottom, so one walk places them all.
    while (!outer_it.at_last() && outer_it.data()->bounding_box().bottom() < bottom) {
      outer_it.forward();
    }
    // A blob held by both vectors is kept once when the walk meets it at this position.
    if (outer_it.data() == bbox) {
      continue;
    }
    if (outer_it.data()->bounding_box().bottom() < bottom) {
      outer_it.add_after_then_move(bbox);
    } else {
      outer_it.add_before_then_move(bbox);
    }
  }
  // The boxes are complete now, so the line and key can be renewed. Delete then hands the partners
  // of other over to this vector.
  Fit(vertical, true);
  other->Delete(this);
}

// The key index of MergeSimilarTabVectors: 0 for left tabs, 1 for right
// tabs, -1 for the vectors that are similar to none.
static int MergeSide(const TabVector *v) {
  return v->IsLeftTab() ? 0 : (v->IsRightTab() ? 1 : -1);
}

namespace {

// The boxes of a vector while MergeSimilarTabVectors merges others into it,
// as runs of the boxes of one bottom. On a page of specks one vector is
// handed on from vector to vector thousands of times, growing by a few boxes
// each time; MergeWith walks, moves and refits every box at each step. The
// runs give the same list at a cost of the smaller vector's boxes.
//
// Where both lists are in order of bottom and no blob comes twice in a row,
// the list walk of MergeWith gives, bottom by bottom: the earlier vector's
// run reversed (its first box dropped when it is the first box of the later
// vector's run), then the later vector's run. So the merged list is in order
// of bottom with no blob twice in a row again.
class BoxRuns {
 public:
  // Takes every box of the vector. Its key is Fit's forced key along
  // vertical.
  BoxRuns(const ICOORD &vertical, TabVector *v) {
    const bool right = v->IsRightTab();
    key_ = right ? -INT_MAX : INT_MAX;
    BLOBNBOX_C_IT it(v->boxes());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      BLOBNBOX *blob = it.data();
      const TBOX &box = blob->bounding_box();
      const int x = right ? box.right() : box.left();
      for (int y : {static_cast<int>(box.bottom()), static_cast<int>(box.top())}) {
        const int key = TabVector::SortKey(vertical, x, y);
        key_ = right ? std::max(key_, key) : std::min(key_, key);
      }
      // Boxes with the same bottom keep their order from the list, and the map keeps the bottoms
      // sorted.
      runs_[box.bottom()].push_back(blob);
      ++count_;
    }
    // From here until MoveTo the blobs are reachable through the runs alone, and the vector looks
    // empty.
    v->boxes()->shallow_clear();
    right_ = right;
  }

  // Whether MergeWith's walk over these boxes is what Merge does: a list in
  // order of bottom, not empty, with no blob twice in a row.
  static bool Mergeable(TabVector *v) {
    BLOBNBOX_C_IT it(v->boxes());
    if (it.empty()) {
      return false;
    }
    const BLOBNBOX *previous = nullptr;
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      const BLOBNBOX *blob = it.data();
      if (previous != nullptr &&
          (blob == previous || blob->bounding_box().bottom() < previous->bounding_box().bottom())) {
        return false;
      }
      previous = blob;
    }
    return true;
  }

  int key() const { return key_; }

  // The boxes of inner merged into outer's as MergeWith merges them; the
  // work goes over the smaller of the two.
  static std::unique_ptr<BoxRuns> Merge(std::unique_ptr<BoxRuns> outer,
                                        std::unique_ptr<BoxRuns> inner) {
    // Both keys are extremes along the same vertical, so the extreme of the two is the extreme
    // over all the boxes. No box has to be visited again: left keys 99 and 101 give 99.
    const int key =
        outer->right_ ? std::max(outer->key_, inner->key_) : std::min(outer->key_, inner->key_);
    if (inner->count_ <= outer->count_) {
      // Inner's runs, reversed, go before outer's runs.
      for (auto &[bottom, run] : inner->runs_) {
        Run &target = outer->runs_[bottom];
        // For one bottom, outer's run C, D and inner's run A, B become A, C, D and then B, A, C,
        // D.
        for (size_t n = 0; n < run.size(); ++n) {
          BLOBNBOX *blob = inner->At(run, n);
          // Only the first box needs this test. A later one cannot equal outer's front box here,
          // since no list holds a blob twice in a row.
          if (n == 0 && !target.empty() && blob == outer->Front(target)) {
            continue;
          }
          outer->PushFront(&target, blob);
          ++outer->count_;
        }
      }
      outer->key_ = key;
      return outer;
    }
    // Inner's runs read backwards from now on, with outer's runs after them:
    // read as they stand, outer's runs go before them reversed.
    for (auto &[bottom, run] : outer->runs_) {
      Run &target = inner->runs_[bottom];
      if (!target.empty() && inner->Front(target) == outer->Front(run)) {
        inner->PopFront(&target);
        --inner->count_;
      }
      for (size_t n = 0; n < run.size(); ++n) {
        inner->PushFront(&target, outer->At(run, n));
        ++inner->count_;
      }
    }
    // One flag turns the runs round together, including those at bottoms that outer does not have;
    // these must come out reversed too, just as the other branch pushes them.
    inner->reversed_ = !inner->reversed_;
    inner->key_ = key;
    return inner;
  }

  // Gives the boxes back to the vector's empty list, in order.
  void MoveTo(TabVector *v) {
    BLOBNBOX_C_IT it(v->boxes());
    for (auto &[bottom, run] : runs_) {
      for (size_t n = 0; n < run.size(); ++n) {
        it.add_after_then_move(At(run, n));
      }
    }
    runs_.clear();
    count_ = 0;
  }

 private:
  using Run = std::vector<BLOBNBOX *>;

  // A run is held in reverse when reversed_ is set.
  BLOBNBOX *At(const Run &run, size_t n) const {
    return reversed_ ? run[run.size() - 1 - n] : run[n];
  }
  BLOBNBOX *Front(const Run &run) const { return reversed_ ? run.back() : run.front(); }
  void PushFront(Run *run, BLOBNBOX *blob) const {
    if (reversed_) {
      run->push_back(blob);
    } else {
      // Costs a shift of this run, which holds the boxes of one bottom, and not of the whole
      // vector.
      run->insert(run->begin(), blob);
    }
  }
  void PopFront(Run *run) const {
    if (reversed_) {
      run->pop_back();
    } else {
      run->erase(run->begin());
    }
  }

  std::map<int, Run> runs_;
  // Number of blobs over all runs; Merge uses it to choose which side to walk.
  size_t count_ = 0;
  bool reversed_ = false;
  bool right_ = false;
  int key_ = 0;
};

} // namespace

// Takes the vectors in order and merges each into the earliest later one that is similar; that one
// has its own turn afterwards, so merges can chain. For overlapping aligned left tabs with keys
// 100, 105 and 112 at scale 1, 100 goes into 105 and the result has key 100, which is then too far
// from 112. Returns false when stopped, with the list still holding every remaining vector.
bool TabVector::MergeSimilarTabVectors(const ICOORD &vertical, TabVector_LIST *vectors,
                                       BlobGrid *grid, const StopTest &stop_test) {
  // Only vectors whose keys lie within the ragged distance can be similar,
  // so each vector looks up the later ones of its side in a key index, not
  // every later vector: on a page of specks there are thousands.
  std::vector<TabVector *> order;
  TabVector_IT it(vectors);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    order.push_back(it.extract());
  }
  // The place in order is part of the entry, so vectors with equal keys stay apart.
  std::set<std::pair<int, size_t>> keys[2];
  // The merges go by runs of boxes when every list allows it, and the
  // debug lines, which show each merged vector refitted, are off.
  bool by_runs = textord_debug_tabfind == 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const int side = MergeSide(order[i]);
    if (side >= 0) {
      keys[side].emplace(order[i]->sort_key_, i);
      by_runs = by_runs && BoxRuns::Mergeable(order[i]);
    }
  }
  // The boxes of the vectors merged into, by their place in order, until
  // the merging ends.
  std::vector<std::unique_ptr<BoxRuns>> runs(by_runs ? order.size() : 0);
  auto runs_of = [&](size_t n) {
    if (runs[n] == nullptr) {
      runs[n] = std::make_unique<BoxRuns>(vertical, order[n]);
    }
    // The runs are moved out and the slot is null again, so the runs of a vector that is merged
    // away are not given back at the end.
    return std::move(runs[n]);
  };
  int64_t scale = std::abs(static_cast<int>(vertical.y()));
  if (scale == 0) {
    scale = 1;
  }
  bool finished = true;
  for (size_t i = 0; i < order.size(); ++i) {
    // Leaves the loop instead of returning: the boxes held in runs and the vectors taken off the
    // list must still be put back below.
    if (ShouldStop(stop_test)) {
      finished = false;
      break;
    }
    TabVector *earlier = order[i];
    const int side = MergeSide(earlier);
    if (side < 0) {
      continue;
    }
    std::set<std::pair<int, size_t>> &index = keys[side];
    index.erase({earlier->sort_key_, i});
    // The earliest later vector that is similar; the index holds only later
    // ones.
    const int64_t reach = (earlier->IsRagged() ? kSameRaggedKeyUnits : kSameTabKeyUnits) * scale;
    // The set holds int keys, so the lower bound is clamped before it is cast. The upper one is
    // merely compared and can stay in 64 bits.
    const int64_t low = std::max<int64_t>(earlier->sort_key_ - reach, INT_MIN);
    const int64_t high = earlier->sort_key_ + reach;
    size_t found = order.size();
    for (auto key_it = index.lower_bound({static_cast<int>(low), 0});
         key_it != index.end() && key_it->first <= high; ++key_it) {
      // The reach is a first sieve, and SimilarTo decides. Comparing places first avoids that call
      // for vectors that could not become the earliest match.
      if (key_it->second < found && order[key_it->second]->SimilarTo(vertical, *earlier, grid)) {
        found = key_it->second;
      }
    }
    if (found == order.size()) {
      continue;
    }
    TabVector *later = order[found];
    if (textord_debug_tabfind) {
      later->Print("Merging");
      earlier->Print("by deleting");
    }
    // The key is about to change, and the set finds entries by key, so the old entry must go
    // first; the new one is added after the merge.
    index.erase({later->sort_key_, found});
    if (by_runs) {
      // MergeWith but for the boxes, which are merged by runs and refitted
      // once, when the merging ends.
      later->extended_ymin_ = std::min(later->extended_ymin_, earlier->extended_ymin_);
      later->extended_ymax_ = std::max(later->extended_ymax_, earlier->extended_ymax_);
      if (earlier->IsRagged()) {
        later->alignment_ = earlier->alignment_;
      }
      runs[found] = BoxRuns::Merge(runs_of(found), runs_of(i));
      // The key is needed at once for the index and for SimilarTo, while the ends can wait for the
      // final Fit.
      later->sort_key_ = runs[found]->key();
      earlier->Delete(later);
    } else {
      later->MergeWith(vertical, earlier);
    }
    // Marks the place of the deleted vector, so that nothing below uses the pointer.
    order[i] = nullptr;
    index.emplace(later->sort_key_, found);
    if (textord_debug_tabfind) {
      later->Print("Producing");
      if (std::abs(later->end_.x() - later->start_.x()) > kMaxMergeLean) {
        later->Print("Garbage result of merge?");
      }
    }
  }
  for (size_t n = 0; n < runs.size(); ++n) {
    if (runs[n] != nullptr && order[n] != nullptr) {
      // The boxes must be back in the vector before Fit, which would otherwise see an empty list
      // and keep the old ends.
      runs[n]->MoveTo(order[n]);
      order[n]->Fit(vertical, true);
    }
  }
  // Survivors return in their former order, with a merged vector in the place of the later one of
  // its pair.
  for (TabVector *v : order) {
    if (v != nullptr) {
      it.add_to_end(v);
    }
  }
  return finished;
}

// Adds the link in one direction; a caller that wants it both ways calls this on both vectors.
// Only the last partner is compared, so the same partner offered several times in a row is added
// once. Separators take no part.
void TabVector::AddPartner(TabVector *partner) {
  if (IsSeparator() || partner->IsSeparator()) {
    return;
  }
  TabVector_C_IT it(&partners_);
  if (!it.empty()) {
    it.move_to_last();
    if (it.data() == partner) {
      return;
    }
  }
  it.add_to_end(partner);
}

bool TabVector::IsAPartner(const TabVector *other) {
  TabVector_C_IT it(&partners_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data() == other) {
      return true;
    }
  }
  return false;
}

TabVector *TabVector::GetSinglePartner() {
  if (!partners_.singleton()) {
    return nullptr;
  }
  TabVector_C_IT it(&partners_);
  return it.data();
}

// Finds out whether this vector and its single partner are the two sides of one column of vertical
// text: the same text blobs must lie on both, stacked with small gaps. Returns the partner if so
// and null otherwise.
TabVector *TabVector::VerticalTextlinePartner() {
  if (!partners_.singleton() || boxes_.empty()) {
    return nullptr;
  }
  TabVector_C_IT partner_list_it(&partners_);
  TabVector *partner = partner_list_it.data();
  int width = std::abs(start_.x() - partner->start_.x());
  // Two vectors at one x leave no range for the gaps.
  if (width <= 0) {
    return nullptr;
  }
  STATS gaps(0, width * 2 - 1);
  BLOBNBOX_C_IT own_it(&boxes_);
  BLOBNBOX_C_IT partner_box_it(partner->boxes());
  // The partner's list is walked once alongside this one and not rewound, which relies on both
  // running from the bottom up.
  partner_box_it.mark_cycle_pt();
  BLOBNBOX *previous = nullptr;
  int matched = 0;
  int unmatched = 0;
  double total_width = 0.0;
  for (own_it.mark_cycle_pt(); !own_it.cycled_list(); own_it.forward()) {
    BLOBNBOX *bbox = own_it.data();
    const TBOX &box = bbox->bounding_box();
    if (previous != nullptr) {
      gaps.add(box.bottom() - previous->bounding_box().top(), 1);
    }
    while (!partner_box_it.cycled_list() && partner_box_it.data() != bbox &&
           partner_box_it.data()->bounding_box().bottom() < box.bottom()) {
      partner_box_it.forward();
    }
    // A match needs the same blob on both vectors, and both it and the box before it must be text.
    if (!partner_box_it.cycled_list() && partner_box_it.data() == bbox &&
        BLOBNBOX::IsTextType(bbox->region_type()) &&
        (previous == nullptr || BLOBNBOX::IsTextType(previous->region_type()))) {
      ++matched;
    } else {
      ++unmatched;
    }
    total_width += box.width();
    previous = bbox;
  }
  double avg_width = total_width / (matched + unmatched);
  double max_gap = textord_tabvector_vertical_gap_fraction * avg_width;
  // Seven boxes with a mean width of 20, at the default settings, need int(3.5) = 3 matches and a
  // median gap of at most 10.
  int min_matches = static_cast<int>((matched + unmatched) * textord_tabvector_vertical_box_ratio);
  double median_gap = gaps.get_total() > 0 ? gaps.median() : 0.0;
  // A single box has no gap to measure, so it does not count as vertical text.
  bool is_vertical = gaps.get_total() > 0 && matched >= min_matches && median_gap <= max_gap;
  if (textord_debug_tabfind > 1) {
    Print("Testing for vertical text");
    partner->Print("           partner");
    tprintf(
        "gaps=%d, matched=%d, unmatched=%d, min_match=%d median gap=%.2f, width=%.2f "
        "max_gap=%.2f Vertical=%s\n",
        gaps.get_total(), matched, unmatched, min_matches, median_gap, avg_width, max_gap,
        is_vertical ? "Yes" : "No");
  }
  return is_vertical ? partner : nullptr;
}

// Takes this vector out of its partners' lists and then frees it, so it must have been made with
// new and is gone on return. A replacement inherits the partners; null just removes the links.
void TabVector::Delete(TabVector *replacement) {
  TabVector_C_IT it(&partners_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabVector *partner = it.data();
    // A partner that already lists the replacement must not get it a second time. Otherwise the
    // replacement takes this vector's position, which keeps the order of the list that
    // SetupPartnerConstraints goes by.
    bool replace = replacement != nullptr && !partner->IsAPartner(replacement);
    // The partner's list rebuilt with this vector taken out or replaced.
    std::vector<TabVector *> kept;
    TabVector_C_IT p_it(partner->partners());
    for (p_it.mark_cycle_pt(); !p_it.cycled_list(); p_it.forward()) {
      if (p_it.data() != this) {
        kept.push_back(p_it.data());
      } else if (replace) {
        kept.push_back(replacement);
      }
    }
    partner->partners()->shallow_clear();
    for (TabVector *v : kept) {
      p_it.add_to_end(v);
    }
    // The link is completed in the other direction, so that both vectors know each other.
    if (replace) {
      replacement->AddPartner(partner);
    }
  }
  delete this;
}

// Has to be done for the partners too before SetupPartnerConstraints, which passes over a partner
// that lacks its lists.
void TabVector::SetupConstraints() {
  TabConstraint::CreateConstraint(this, false);
  TabConstraint::CreateConstraint(this, true);
}

// Ties the partners into a chain along this vector, reading them from the bottom up: own bottom
// with the first partner's bottom, each partner's top with the next one's bottom, and the last top
// with the own top. Links whose ranges share no y are left untied.
void TabVector::SetupPartnerConstraints() {
  TabVector_C_IT it(&partners_);
  TabVector *prev_partner = nullptr;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabVector *partner = it.data();
    if (partner->top_constraints_ == nullptr || partner->bottom_constraints_ == nullptr) {
      partner->Print("Impossible: has no constraints");
      Print("This vector has it as a partner");
      continue;
    }
    if (prev_partner == nullptr) {
      if (TabConstraint::CompatibleConstraints(bottom_constraints_, partner->bottom_constraints_)) {
        TabConstraint::MergeConstraints(bottom_constraints_, partner->bottom_constraints_);
      }
    } else if (TabConstraint::CompatibleConstraints(prev_partner->top_constraints_,
                                                    partner->bottom_constraints_)) {
      TabConstraint::MergeConstraints(prev_partner->top_constraints_, partner->bottom_constraints_);
    }
    prev_partner = partner;
    if (it.at_last() &&
        TabConstraint::CompatibleConstraints(top_constraints_, partner->top_constraints_)) {
      TabConstraint::MergeConstraints(top_constraints_, partner->top_constraints_);
    }
  }
}

// For a partner that runs alongside the full length: bottom is tied to bottom and top to top. Two
// vectors that already share a list are left alone, since CompatibleConstraints refuses them.
void TabVector::SetupPartnerConstraints(TabVector *partner) {
  if (TabConstraint::CompatibleConstraints(bottom_constraints_, partner->bottom_constraints_)) {
    TabConstraint::MergeConstraints(bottom_constraints_, partner->bottom_constraints_);
  }
  if (TabConstraint::CompatibleConstraints(top_constraints_, partner->top_constraints_)) {
    TabConstraint::MergeConstraints(top_constraints_, partner->top_constraints_);
  }
}

// A pointer may be null already because another vector applied the shared list, so calling this on
// every vector in turn applies each list once.
void TabVector::ApplyConstraints() {
  if (top_constraints_ != nullptr) {
    TabConstraint::ApplyConstraints(top_constraints_);
  }
  if (bottom_constraints_ != nullptr) {
    TabConstraint::ApplyConstraints(bottom_constraints_);
  }
}

void TabVector::Print(const char *prefix) {
  tprintf("%s %s (%d,%d)->(%d,%d) w=%d s=%d, sort key=%d, boxes=%d, partners=%d\n", prefix,
          kAlignmentNames[alignment_], start_.x(), start_.y(), end_.x(), end_.y(), mean_width_,
          percent_score_, sort_key_, boxes_.length(), partners_.length());
}

void TabVector::Debug(const char *prefix) {
  Print(prefix);
  BLOBNBOX_C_IT it(&boxes_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    const TBOX &box = it.data()->bounding_box();
    tprintf("Box at (%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(), box.top());
  }
}

} // namespace zorvangel
