// Candidate column layouts of a strip of the page: a left-to-right list of
// column partitions with scores of how well they cover the page.
#ifndef ZORVANGEL_TEXTORD_COLPARTITIONSET_H_
#define ZORVANGEL_TEXTORD_COLPARTITIONSET_H_

#include <vector>

#include "colpartition.h"
#include "column_segment.h"
#include "intrusivelist.h"
#include "rect.h"

namespace zorvangel {

class ColPartitionSet;
ELISTIZEH(ColPartitionSet)

class ColPartitionSet : public ELIST_LINK {
 public:
  // Takes over every partition of partitions, which is left empty.
  explicit ColPartitionSet(ColPartition_LIST *partitions);
  // A set of one partition.
  explicit ColPartitionSet(ColPartition *partition);
  ColPartitionSet(const ColPartitionSet &) = delete;
  ColPartitionSet &operator=(const ColPartitionSet &) = delete;
  ~ColPartitionSet() = default;

  const TBOX &bounding_box() const { return bounding_box_; }
  bool Empty() const { return parts_.empty(); }
  int ColumnCount() const { return parts_.length(); }
  int good_column_count() const { return good_column_count_; }
  int good_coverage() const { return good_coverage_; }
  int bad_coverage() const { return bad_coverage_; }

  // Shallow copies of the text parts (only the good ones with good_only).
  ColPartitionSet *Copy(bool good_only);
  // The number of parts of good width.
  int GoodColumnCount() const;
  ColPartition *GetColumnByIndex(int index);
  ColPartition *ColumnContaining(int x, int y);
  // Hands every part back to the caller without deleting it.
  void RelinquishParts();
  // Width of the other set's text blobs whose centres fall in no column.
  int UnmatchedWidth(ColPartitionSet *part_set);
  bool LegalColumnCandidate();
  void GetColumnBoxes(int y_bottom, int y_top, ColSegment_LIST *segments);
  ColumnSpanningType SpanningType(int resolution, int left, int right, int height, int y,
                                  int left_margin, int right_margin, int *first_col, int *last_col,
                                  int *first_spanned_col);
  void AccumulateColumnWidthsAndGaps(int *total_width, int *width_samples, int *total_gap,
                                     int *gap_samples);
  void Print();
  bool CompatibleColumns(bool debug, ColPartitionSet *other, const WidthCallback &cb);
  // Files this set into column_sets, best first, or deletes it.
  void AddToColumnSetsIfUnique(std::vector<ColPartitionSet *> *column_sets,
                               const WidthCallback &cb);
  void ImproveColumnCandidate(const WidthCallback &cb, std::vector<ColPartitionSet *> *src_sets);
  // Rebuilds working_set_list for these columns: gap, column, ..., gap.
  // Sets of columns that ended make their blocks.
  void ChangeWorkColumns(const ICOORD &bleft, const ICOORD &tright, int resolution,
                         ColPartition_LIST *used_parts, WorkingPartSet_LIST *working_set_list);

 private:
  // Whether a text part of other starts on a gutter inside one of these
  // columns, right of where that column starts.
  bool GutterInsideAColumn(ColPartitionSet *other);
  void AddPartition(ColPartition *new_part, ColPartition_IT *it);
  void ComputeCoverage();
  void AddPartitionCoverageAndBox(const ColPartition &part);

  ColPartition_LIST parts_;
  int good_column_count_ = 0;
  int good_coverage_ = 0;
  int bad_coverage_ = 0;
  TBOX bounding_box_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_COLPARTITIONSET_H_
