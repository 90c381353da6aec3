// Column partitions: runs of blobs that form a piece of one text line, an
// image, a rule line, a table cell or noise, with the box, tab keys, margins
// and medians that layout analysis works with.
#ifndef ZORVANGEL_TEXTORD_COLPARTITION_H_
#define ZORVANGEL_TEXTORD_COLPARTITION_H_

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "blobbox.h"
#include "conslist.h"
#include "intrusivelist.h"
#include "ocrblock.h"
#include "points.h"
#include "polyblk.h"
#include "rect.h"

namespace zorvangel {

class ColPartitionGrid;
class ColPartitionSet;
class TabVector;
class WorkingPartSet;

// How a partition relates to the columns of a column layout.
enum ColumnSpanningType : int32_t {
  CST_NOISE,   // No usable column relation.
  CST_FLOWING, // Lies within one column.
  CST_HEADING, // Spans more than one column.
  CST_PULLOUT, // Lies across column edges or between columns.
  CST_COUNT
};

// Decides whether a width between two keys is a plausible column width.
using WidthCallback = std::function<bool(int)>;

class ColPartition : public ELIST2_LINK {
 public:
  ColPartition(BlobRegionType blob_type, const ICOORD &vertical);
  ColPartition(const ColPartition &) = delete;
  ColPartition &operator=(const ColPartition &) = delete;
  // Unlinks this partition from its partners; deletes no blob or partner.
  ~ColPartition();

  // A blobless partition for a rule line with the given box; caller owns it.
  static ColPartition *MakeLinePartition(BlobRegionType blob_type, const ICOORD &vertical, int left,
                                         int bottom, int right, int top);
  // A partition of one artificial blob covering box; caller owns it.
  static ColPartition *FakePartition(const TBOX &box, PolyBlockType block_type,
                                     BlobRegionType blob_type, BlobTextFlowType flow);
  // Wraps one oversized blob; appended to big_part_list when it is given.
  static ColPartition *MakeBigPartition(BLOBNBOX *box, ColPartition_LIST *big_part_list);

  // Same geometry and types, no blobs, no partners, owns nothing.
  ColPartition *ShallowCopy() const;
  // ShallowCopy listing the same blobs, whose owners are not touched.
  ColPartition *CopyButDontOwnBlobs();

  // Plain readers and writers.
  int left_margin() const { return left_margin_; }
  void set_left_margin(int margin) { left_margin_ = margin; }
  int right_margin() const { return right_margin_; }
  void set_right_margin(int margin) { right_margin_ = margin; }
  const TBOX &bounding_box() const { return bounding_box_; }
  int median_bottom() const { return median_bottom_; }
  int median_top() const { return median_top_; }
  int median_height() const { return median_height_; }
  void set_median_height(int height) { median_height_ = height; }
  int median_left() const { return median_left_; }
  int median_right() const { return median_right_; }
  int median_width() const { return median_width_; }
  void set_median_width(int width) { median_width_ = width; }
  BlobRegionType blob_type() const { return blob_type_; }
  void set_blob_type(BlobRegionType type) { blob_type_ = type; }
  BlobTextFlowType flow() const { return flow_; }
  void set_flow(BlobTextFlowType flow) { flow_ = flow; }
  bool good_width() const { return good_width_; }
  bool good_column() const { return good_column_; }
  bool left_key_tab() const { return left_key_tab_; }
  // Whether the partition starts on a left tab that divides columns of
  // prose: no column of a layout may hold it with a line left of the tab.
  bool left_gutter() const { return left_gutter_; }
  bool right_key_tab() const { return right_key_tab_; }
  int left_key() const { return left_key_; }
  int right_key() const { return right_key_; }
  PolyBlockType type() const { return type_; }
  void set_type(PolyBlockType type) { type_ = type; }
  const ICOORD &vertical() const { return vertical_; }
  void set_vertical(const ICOORD &vertical) { vertical_ = vertical; }
  BLOBNBOX_CLIST *boxes() { return &boxes_; }
  int boxes_count() const { return boxes_.length(); }
  ColPartition_CLIST *upper_partners() { return &upper_partners_; }
  ColPartition_CLIST *lower_partners() { return &lower_partners_; }
  WorkingPartSet *working_set() const { return working_set_; }
  void set_working_set(WorkingPartSet *working_set) { working_set_ = working_set; }
  ColPartitionSet *column_set() const { return column_set_; }
  void set_column_set(ColPartitionSet *column_set) { column_set_ = column_set; }
  bool block_owned() const { return block_owned_; }
  void set_block_owned(bool owned) { block_owned_ = owned; }
  bool desperately_merged() const { return desperately_merged_; }
  void set_desperately_merged(bool merged) { desperately_merged_ = merged; }
  bool owns_blobs() const { return owns_blobs_; }
  void set_owns_blobs(bool owns_blobs);
  int first_column() const { return first_column_; }
  void set_first_column(int column) { first_column_ = column; }
  int last_column() const { return last_column_; }
  void set_last_column(int column) { last_column_ = column; }
  int side_step() const { return side_step_; }
  void set_side_step(int step) { side_step_ = step; }
  int top_spacing() const { return top_spacing_; }
  void set_top_spacing(int spacing) { top_spacing_ = spacing; }
  int bottom_spacing() const { return bottom_spacing_; }
  void set_bottom_spacing(int spacing) { bottom_spacing_ = spacing; }
  ColPartition *nearest_neighbor_above() const { return nearest_neighbor_above_; }
  void set_nearest_neighbor_above(ColPartition *part) { nearest_neighbor_above_ = part; }
  ColPartition *nearest_neighbor_below() const { return nearest_neighbor_below_; }
  void set_nearest_neighbor_below(ColPartition *part) { nearest_neighbor_below_ = part; }
  int space_above() const { return space_above_; }
  void set_space_above(int space) { space_above_ = space; }
  int space_below() const { return space_below_; }
  void set_space_below(int space) { space_below_ = space; }
  int space_to_left() const { return space_to_left_; }
  void set_space_to_left(int space) { space_to_left_ = space; }
  int space_to_right() const { return space_to_right_; }
  void set_space_to_right(int space) { space_to_right_ = space; }
  uint8_t *color1() { return color1_; }
  uint8_t *color2() { return color2_; }
  PolyBlockType type_before_table() const { return type_before_table_; }
  bool inside_table_column() const { return inside_table_column_; }
  void set_inside_table_column(bool inside) { inside_table_column_ = inside; }

  // Geometry.
  int MidY() const { return (bounding_box_.bottom() + bounding_box_.top()) / 2; }
  int MidX() const { return (bounding_box_.left() + bounding_box_.right()) / 2; }
  int SortKey(int x, int y) const { return x * vertical_.y() - y * vertical_.x(); }
  int XAtY(int sort_key, int y) const {
    return vertical_.y() != 0 ? (sort_key + y * vertical_.x()) / vertical_.y() : sort_key;
  }
  int BoxLeftKey() const { return SortKey(bounding_box_.left(), MidY()); }
  int BoxRightKey() const { return SortKey(bounding_box_.right(), MidY()); }
  int LeftAtY(int y) const { return XAtY(left_key_, y); }
  int RightAtY(int y) const { return XAtY(right_key_, y); }
  int VCoreOverlap(const ColPartition &other) const;
  int HCoreOverlap(const ColPartition &other) const {
    return std::min(median_right_, other.median_right_) -
           std::max(median_left_, other.median_left_);
  }
  bool VSignificantCoreOverlap(const ColPartition &other) const;
  static bool NearlyEqual(int a, int b, int tolerance) {
    return a - b <= tolerance && b - a <= tolerance;
  }

  // Predicates.
  bool IsVerticalType() const { return blob_type_ == BRT_VERT_TEXT || blob_type_ == BRT_VLINE; }
  bool IsImageType() const { return PTIsImageType(type_); }
  bool IsLineType() const { return PTIsLineType(type_); }
  bool IsTextType() const { return PTIsTextType(type_); }
  bool IsPulloutType() const { return type_ == PBT_PULLOUT_TEXT || type_ == PBT_PULLOUT_IMAGE; }
  static bool TypesSimilar(PolyBlockType type1, PolyBlockType type2) {
    return type1 == type2 || (type1 == PBT_FLOWING_TEXT && type2 == PBT_INLINE_EQUATION) ||
           (type2 == PBT_FLOWING_TEXT && type1 == PBT_INLINE_EQUATION);
  }
  bool IsEmpty() const { return boxes_.empty(); }
  bool IsSingleton() const { return boxes_.singleton(); }

  // Table marks: the type before the mark is kept for UnmarkTable.
  void MarkAsTable() {
    if (type_ != PBT_TABLE) {
      type_before_table_ = type_;
      type_ = PBT_TABLE;
    }
  }
  void UnmarkTable() {
    if (type_ == PBT_TABLE) {
      type_ = type_before_table_;
    }
  }

  // Partner links.
  void AddPartner(bool upper, ColPartition *partner);
  void RemovePartner(bool upper, ColPartition *partner);
  ColPartition *SingletonPartner(bool upper);

  // Blob list.
  void AddBox(BLOBNBOX *box);
  void RemoveBox(BLOBNBOX *box);
  BLOBNBOX *BiggestBox();
  TBOX BoundsWithoutBox(BLOBNBOX *box);
  BLOBNBOX *OverlapSplitBlob(const TBOX &box);
  int CountOverlappingBoxes(const TBOX &box);
  void ClaimBoxes();
  void DisownBoxes();
  void DisownBoxesNoAssert();
  void DeleteBoxes();
  bool ReleaseNonLeaderBoxes();

  // Limits.
  void ComputeLimits();
  // The medians of the blobs' edges and sizes that ComputeLimits keeps.
  struct BlobMedians {
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
    int width = 0;
    int height = 0;
  };
  // The box and the medians ComputeLimits would find with every blob box
  // turned by rotation (a unit vector); the medians stay as given when the
  // partition has no blobs.
  void TurnedLimits(const FCOORD &rotation, TBOX *box, BlobMedians *medians) const;
  bool IsLegal();
  void ReflectInYAxis();

  // Special text.
  float SpecialBlobsDensity(BlobSpecialTextType type) const;
  int SpecialBlobsCount(BlobSpecialTextType type);
  void SetSpecialBlobsDensity(BlobSpecialTextType type, float density);
  void ComputeSpecialBlobsDensity();

  // Matching tests asked before merges.
  bool MatchingColumns(const ColPartition &other) const;
  bool MatchingSizes(const ColPartition &other) const;
  bool SizesSimilar(const ColPartition &other) const;
  bool MatchingStrokeWidth(const ColPartition &other, double fractional_tolerance,
                           double constant_tolerance) const;
  bool MatchingTextColor(const ColPartition &other) const;
  bool OKDiacriticMerge(const ColPartition &candidate, bool debug) const;
  // Whether, with both turned level by deskew, neither partition reaches
  // into the other's median band and box further than OKMergeOverlap
  // allows; false for vertical or empty partitions.
  bool OKLevelOverlap(const ColPartition &other, const FCOORD &deskew, int ok_box_overlap) const;
  bool OKMergeOverlap(const ColPartition &merge1, const ColPartition &merge2, int ok_box_overlap,
                      bool debug) const;
  bool ConfirmNoTabViolation(const ColPartition &other) const;

  // Tab keys; a tab that would cut into the box is ignored.
  void SetLeftTab(const TabVector *tab_vector);
  void SetRightTab(const TabVector *tab_vector);
  void CopyLeftTab(const ColPartition &src, bool take_box);
  void CopyRightTab(const ColPartition &src, bool take_box);

  // Rule limits stored on the end blobs; at least one blob is required.
  int LeftBlobRule() const;
  int RightBlobRule() const;

  // Line spacing: margins of error and equality tests.
  int BottomSpacingMargin(int resolution) const {
    return static_cast<int>(resolution / 72 + 0.5) + side_step_;
  }
  int TopSpacingMargin(int resolution) const {
    return static_cast<int>(0.25 * median_height_ + 0.5) + BottomSpacingMargin(resolution);
  }
  bool SpacingEqual(int spacing, int resolution) const;
  bool SpacingsEqual(const ColPartition &other, int resolution) const;
  bool SummedSpacingOK(const ColPartition &other, int spacing, int resolution) const;
  static int MedianSpacing(int page_height, ColPartition_IT it);
  static bool OKSpacingBlip(int resolution, int median_spacing, ColPartition **parts, int offset);
  // Gives each run of equally spaced lines of one column its mean spacing.
  static void SmoothSpacings(int resolution, int page_height, ColPartition_LIST *parts);
  // Marks a run of evenly spaced, evenly sized blobs as a leader.
  bool MarkAsLeaderIfMonospaced();

  // Text rows and blocks.
  TO_ROW *MakeToRow();
  bool HasGoodBaseline();
  void AddToWorkingSet(const ICOORD &bleft, const ICOORD &tright, int resolution,
                       ColPartition_LIST *used_parts, WorkingPartSet_LIST *working_sets);
  static void LineSpacingBlocks(const ICOORD &bleft, const ICOORD &tright, int resolution,
                                ColPartition_LIST *block_parts, ColPartition_LIST *used_parts,
                                BLOCK_LIST *completed_blocks, TO_BLOCK_LIST *to_blocks);
  static void LeftEdgeRun(ColPartition_IT *part_it, ICOORD *start, ICOORD *end);
  static void RightEdgeRun(ColPartition_IT *part_it, ICOORD *start, ICOORD *end);
  static TO_BLOCK *MakeBlock(const ICOORD &bleft, const ICOORD &tright,
                             ColPartition_LIST *block_parts, ColPartition_LIST *used_parts);
  static TO_BLOCK *MakeVerticalTextBlock(const ICOORD &bleft, const ICOORD &tright,
                                         ColPartition_LIST *block_parts,
                                         ColPartition_LIST *used_parts);
  // Reading order: side by side left to right, otherwise top to bottom.
  static int SortByBBox(const ColPartition *part1, const ColPartition *part2);

  // Types and column spans.
  void SetRegionAndFlowTypesFromProjectionValue(int value);
  void SetBlobTypes();
  PolyBlockType PartitionType(ColumnSpanningType flow) const;
  void SetPartitionType(int resolution, ColPartitionSet *columns);
  void ColumnRange(int resolution, ColPartitionSet *columns, int *first_col, int *last_col);
  void SetColumnGoodness(const WidthCallback &cb);
  bool IsInSameColumnAs(const ColPartition &part) const {
    return last_column_ >= part.first_column_ && first_column_ <= part.last_column_;
  }

  // Merging and splitting.
  void Absorb(ColPartition *other, const WidthCallback &cb);
  // Absorbs each of others in turn, as that many calls of Absorb would, but
  // sorts and measures the blobs once at the end (the same lists, boxes and
  // marks, since blob lists of distinct boxes sort the same either way).
  void AbsorbAll(const std::vector<ColPartition *> &others, const WidthCallback &cb);
  ColPartition *SplitAt(int split_x);
  ColPartition *SplitAtBlob(BLOBNBOX *split_blob);

  // Partner refinement: at most one partner per side is left for block
  // making. type PBT_COUNT is the final pass over every partition.
  void RefinePartners(PolyBlockType type, bool get_desperate, ColPartitionGrid *grid);
  // Whether this partition is a better home for bblob than other.
  bool ThisPartitionBetter(BLOBNBOX *bblob, const ColPartition &other);
  // Gives this partition and its chain of single lower partners the
  // greatest type among them.
  void SmoothPartnerRun(int working_set_count);

  // Diagnostics.
  void Print() const;
  void PrintColors() const;

 private:
  // ComputeLimits without reordering the partner lists; false when the
  // partition has no blobs (the medians then stay as they were).
  bool ComputeBlobLimits();
  // The keys that are not tabs follow the box.
  void SetKeysFromBox();
  // Reinserts the partners, as the lists are ordered by box.
  void ReorderPartners();
  // The parts of Absorb: other's densities, blobs (appended through add_it
  // and owned by this when they were other's; count is this partition's
  // blob count so far), margins, keys and flow; then other's partners,
  // which become this one's.
  int TakeBlobsAndMarks(ColPartition *other, int count, BLOBNBOX_C_IT *add_it);
  void TakePartners(ColPartition *other);
  void SortBlobs();

  // Moves the blobs before the cut to stay and the rest to a new part.
  ColPartition *SplitFrom(BLOBNBOX *split_blob, int split_x);

  // Partner refinement steps on this partition's upper or lower list.
  void RefinePartnersInternal(bool upper, bool get_desperate, ColPartitionGrid *grid);
  void RefinePartnersByType(bool upper, ColPartition_CLIST *partners);
  void RefinePartnerShortcuts(bool upper, ColPartition_CLIST *partners);
  void RefineTextPartnersByMerge(bool upper, bool desperate, ColPartition_CLIST *partners,
                                 ColPartitionGrid *grid);
  void RefinePartnersByOverlap(bool upper, ColPartition_CLIST *partners);

  int32_t left_margin_ = -INT32_MAX;
  int32_t right_margin_ = INT32_MAX;
  TBOX bounding_box_;
  int32_t median_bottom_ = INT32_MAX;
  int32_t median_top_ = -INT32_MAX;
  int32_t median_height_ = 0;
  int32_t median_left_ = INT32_MAX;
  int32_t median_right_ = -INT32_MAX;
  int32_t median_width_ = 0;
  BlobRegionType blob_type_;
  BlobTextFlowType flow_ = BTFT_NONE;
  bool good_width_ = false;
  bool good_column_ = false;
  bool left_key_tab_ = false;
  bool left_gutter_ = false;
  bool right_key_tab_ = false;
  int32_t left_key_ = 0;
  int32_t right_key_ = 0;
  PolyBlockType type_ = PBT_UNKNOWN;
  ICOORD vertical_;
  BLOBNBOX_CLIST boxes_;
  ColPartition_CLIST upper_partners_;
  ColPartition_CLIST lower_partners_;
  WorkingPartSet *working_set_ = nullptr;
  ColPartitionSet *column_set_ = nullptr;
  bool last_add_was_vertical_ = false;
  bool block_owned_ = false;
  bool desperately_merged_ = false;
  bool owns_blobs_ = true;
  int32_t first_column_ = -1;
  int32_t last_column_ = -1;
  int32_t side_step_ = 0;
  int32_t top_spacing_ = 0;
  int32_t bottom_spacing_ = 0;
  ColPartition *nearest_neighbor_above_ = nullptr;
  ColPartition *nearest_neighbor_below_ = nullptr;
  int32_t space_above_ = 0;
  int32_t space_below_ = 0;
  int32_t space_to_left_ = 0;
  int32_t space_to_right_ = 0;
  uint8_t color1_[4] = {};
  uint8_t color2_[4] = {};
  float special_blobs_densities_[BSTT_COUNT] = {};
  PolyBlockType type_before_table_ = PBT_UNKNOWN;
  bool inside_table_column_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_COLPARTITION_H_
