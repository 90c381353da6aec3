// Tab vectors: nearly vertical segments along which text lines start or end,
// or rule lines, with the constraints that tie their ends to their partners'.
#ifndef ZORVANGEL_TEXTORD_TAB_VECTORS_H_
#define ZORVANGEL_TEXTORD_TAB_VECTORS_H_

#include <cstdint>

#include "bbgrid.h"
#include "blobbox.h"
#include "conslist.h"
#include "intrusivelist.h"
#include "params.h"
#include "points.h"
#include "rect.h"
#include "stop_test.h"

namespace zorvangel {

DOUBLE_VAR_H(textord_tabvector_vertical_gap_fraction);
DOUBLE_VAR_H(textord_tabvector_vertical_box_ratio);

class TabFind;
class TabVector;
class TabConstraint;
class STATS;

// How a tab vector lines up with the text beside it.
enum TabAlignment : int32_t {
  TA_LEFT_ALIGNED,
  TA_LEFT_RAGGED,
  TA_CENTER,
  TA_RIGHT_ALIGNED,
  TA_RIGHT_RAGGED,
  TA_SEPARATOR,
  TA_COUNT
};

// Display names of the alignments, indexed by TabAlignment.
extern const char *const kAlignmentNames[TA_COUNT];

ELISTIZEH(TabConstraint)
CLISTIZEH(TabVector)

// One end of one vector in a list of ends that must meet at one y.
class TabConstraint : public ELIST_LINK {
 public:
  TabConstraint() = default;
  TabConstraint(TabVector *vector, bool is_top);

  // A new single-record list for the vector's top or bottom end.
  static void CreateConstraint(TabVector *vector, bool is_top);
  // Whether the two lists may be merged: their ranges meet.
  static bool CompatibleConstraints(TabConstraint_LIST *list1, TabConstraint_LIST *list2);
  // Moves every record of list2 into list1 and deletes list2.
  static void MergeConstraints(TabConstraint_LIST *list1, TabConstraint_LIST *list2);
  // Moves every end of the list to the middle of the common range, then
  // frees the list.
  static void ApplyConstraints(TabConstraint_LIST *constraints);
  // Narrows [*y_min, *y_max] by every record of the list.
  static void GetConstraints(TabConstraint_LIST *constraints, int *y_min, int *y_max);

 private:
  TabVector *vector_ = nullptr;
  bool is_top_ = false;
  int y_min_ = 0;
  int y_max_ = 0;
};

class TabVector : public ELIST2_LINK {
 public:
  TabVector() = default;
  // Takes every entry of box_list, leaving it empty.
  TabVector(int extended_ymin, int extended_ymax, TabAlignment alignment, BLOBNBOX_CLIST *box_list);
  // A vector of the one blob, with src's extended range only.
  TabVector(const TabVector &src, TabAlignment alignment, const ICOORD &vertical_skew,
            BLOBNBOX *bbox);
  TabVector(const TabVector &) = delete;
  TabVector &operator=(const TabVector &) = delete;
  ~TabVector();

  // Ends, alignment, extended range and the intersects flag only.
  TabVector *ShallowCopy() const;

  // A new fitted vector made of the points, which are taken off good_points,
  // or null; a fitted aligned vector adds its direction, weighted by its box
  // count, to the running sums.
  static TabVector *FitVector(TabAlignment alignment, ICOORD vertical, int extended_start_y,
                              int extended_end_y, BLOBNBOX_CLIST *good_points, int *vertical_x,
                              int *vertical_y);

  // Sort key of a point for a vertical direction.
  static int SortKey(const ICOORD &vertical, int x, int y) {
    ICOORD pt(x, y);
    return pt * vertical;
  }
  // x at height y of a sort key.
  static int XAtY(const ICOORD &vertical, int sort_key, int y) {
    if (vertical.y() != 0) {
      return (vertical.x() * y + sort_key) / vertical.y();
    }
    return sort_key;
  }
  // Three-way order by sort key.
  static int SortVectorsByKey(const TabVector *a, const TabVector *b) {
    return (a->sort_key_ > b->sort_key_) - (a->sort_key_ < b->sort_key_);
  }

  const ICOORD &start() const { return start_; }
  const ICOORD &end() const { return end_; }
  int extended_ymax() const { return extended_ymax_; }
  int extended_ymin() const { return extended_ymin_; }
  int sort_key() const { return sort_key_; }
  int mean_width() const { return mean_width_; }
  int percent_score() const { return percent_score_; }
  bool needs_refit() const { return needs_refit_; }
  bool needs_evaluation() const { return needs_evaluation_; }
  bool intersects_other_lines() const { return intersects_other_lines_; }
  // A left tab that runs down a gutter between columns of prose.
  bool divides_columns() const { return divides_columns_; }
  void set_divides_columns(bool value) { divides_columns_ = value; }
  TabAlignment alignment() const { return alignment_; }
  BLOBNBOX_CLIST *boxes() { return &boxes_; }
  TabVector_CLIST *partners() { return &partners_; }
  TabConstraint_LIST *top_constraints() const { return top_constraints_; }
  TabConstraint_LIST *bottom_constraints() const { return bottom_constraints_; }

  void set_start(const ICOORD &start) { start_ = start; }
  void set_end(const ICOORD &end) { end_ = end; }
  void set_extended_ymin(int y) { extended_ymin_ = y; }
  void set_extended_ymax(int y) { extended_ymax_ = y; }
  void set_sort_key(int key) { sort_key_ = key; }
  void set_intersects_other_lines(bool value) { intersects_other_lines_ = value; }
  void set_top_constraints(TabConstraint_LIST *constraints) { top_constraints_ = constraints; }
  void set_bottom_constraints(TabConstraint_LIST *constraints) {
    bottom_constraints_ = constraints;
  }

  bool IsLeftTab() const { return alignment_ == TA_LEFT_ALIGNED || alignment_ == TA_LEFT_RAGGED; }
  bool IsRightTab() const {
    return alignment_ == TA_RIGHT_ALIGNED || alignment_ == TA_RIGHT_RAGGED;
  }
  bool IsSeparator() const { return alignment_ == TA_SEPARATOR; }
  bool IsCenterTab() const { return alignment_ == TA_CENTER; }
  bool IsRagged() const { return alignment_ == TA_LEFT_RAGGED || alignment_ == TA_RIGHT_RAGGED; }

  // x of the line at height y.
  int XAtY(int y) const {
    int height = end_.y() - start_.y();
    if (height != 0) {
      return (y - start_.y()) * (end_.x() - start_.x()) / height + start_.x();
    }
    return start_.x();
  }
  int VerticalOverlap(const TabVector &other) const {
    return std::min(other.end_.y(), end_.y()) - std::max(other.start_.y(), start_.y());
  }
  int VerticalOverlap(int top_y, int bottom_y) const {
    return std::min(top_y, static_cast<int>(end_.y())) -
           std::max(bottom_y, static_cast<int>(start_.y()));
  }
  int ExtendedOverlap(int top_y, int bottom_y) const {
    return std::min(top_y, extended_ymax_) - std::max(bottom_y, extended_ymin_);
  }
  int ExtendedOverlap(const TabVector &other) const {
    return std::min(other.extended_ymax_, extended_ymax_) -
           std::max(other.extended_ymin_, extended_ymin_);
  }
  int BoxCount() const { return boxes_.length(); }
  bool HasPartners() const { return !partners_.empty(); }

  // Moves one end along the line to height y.
  void SetYStart(int start_y);
  void SetYEnd(int end_y);
  // Negates the x positions and the key and swaps left and right.
  void ReflectInYAxis();
  // Rotates both ends; the vector keeps pointing up or right.
  void Rotate(const FCOORD &rotation);

  // Adds the blob in order of top unless it is listed already.
  void ExtendToBox(BLOBNBOX *bbox);

  // Fits the vector to its boxes; false when it has no length.
  bool Fit(ICOORD vertical, bool force_parallel);
  // Scores the vector and drops boxes that do not sit at a gutter.
  void Evaluate(const ICOORD &vertical, TabFind *finder);
  void FitAndEvaluateIfNeeded(const ICOORD &vertical, TabFind *finder);
  // Whether at least half the vector's lines hold, near the tab on their
  // text side, a blank nearly as wide as the gutter: the vector then runs
  // down the blanks between words, not beside a column.
  bool BlanksLikeGutter(int gutter_width, int mean_height, TabFind *finder);

  bool SimilarTo(const ICOORD &vertical, const TabVector &other, BlobGrid *grid) const;
  // Takes over other's range and boxes, refits, and deletes other.
  void MergeWith(const ICOORD &vertical, TabVector *other);
  // Merges every vector into the first later one similar to it, in list
  // order. stop_test is asked once per vector; false when it stopped the
  // merging, the list then holding every vector, merged or not.
  static bool MergeSimilarTabVectors(const ICOORD &vertical, TabVector_LIST *vectors,
                                     BlobGrid *grid, const StopTest &stop_test = StopTest());

  void AddPartner(TabVector *partner);
  bool IsAPartner(const TabVector *other);
  TabVector *GetSinglePartner();
  // The only partner when the two bound one vertical text line, else null.
  TabVector *VerticalTextlinePartner();
  // Unlinks the vector from its partners, putting replacement in its place,
  // and deletes it. The vector must be out of every list.
  void Delete(TabVector *replacement);

  void SetupConstraints();
  void SetupPartnerConstraints();
  void SetupPartnerConstraints(TabVector *partner);
  void ApplyConstraints();

  void Print(const char *prefix);
  void Debug(const char *prefix);

 private:
  // What the passes of Evaluate learn about the boxes they keep.
  struct EvaluationTally {
    int mean_height = 0;
    int max_gutter = 0;
    int deleted_count = 0;
    int good_length = 0;
    bool text_on_image = false;
    bool debug = false;
    const TBOX *last_good = nullptr;
  };
  // The steps of Evaluate, in the order it takes them.
  int MeanBoxHeight();
  // Drops the boxes whose neighbour is nearer than their gutter is wide.
  void KeepBoxesAtGutters(TabFind *finder, STATS *gutters, EvaluationTally *tally);
  // Drops the boxes whose gutter is well below the median, narrowing the
  // search range to the boxes kept.
  void KeepBoxesNearMedianGutter(TabFind *finder, int median_gutter, EvaluationTally *tally,
                                 int *search_bottom, int *search_top);
  // Empties the vector when the gutter over the range is too narrow or no
  // wider than the blanks of its lines.
  void RejectUnlessGutterClear(TabFind *finder, int search_bottom, int search_top,
                               int median_gutter, const EvaluationTally &tally);

  ICOORD start_;
  ICOORD end_;
  int extended_ymin_ = 0;
  int extended_ymax_ = 0;
  int sort_key_ = 0;
  int percent_score_ = 0;
  int mean_width_ = 0;
  bool needs_refit_ = false;
  bool needs_evaluation_ = false;
  bool intersects_other_lines_ = false;
  bool divides_columns_ = false;
  TabAlignment alignment_ = TA_LEFT_ALIGNED;
  BLOBNBOX_CLIST boxes_;
  TabVector_CLIST partners_;
  TabConstraint_LIST *top_constraints_ = nullptr;
  TabConstraint_LIST *bottom_constraints_ = nullptr;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_TAB_VECTORS_H_
