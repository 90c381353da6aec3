// The table finder: copies of one page's partitions in grids of its own, in
// which partitions that look like table rows or cells are marked and then
// gathered into table regions.
#ifndef ZORVANGEL_TEXTORD_TABLEFIND_H_
#define ZORVANGEL_TEXTORD_TABLEFIND_H_

#include <utility>

#include "bbgrid.h"
#include "blobbox.h"
#include "colpartition.h"
#include "colpartitiongrid.h"
#include "column_segment.h"
#include "conslist.h"
#include "params.h"
#include "stop_test.h"

namespace zorvangel {

class ColPartitionSet;

BOOL_VAR_H(textord_tablefind_recognize_tables);

using ColSegmentGrid = BBGrid<ColSegment, ColSegment_CLIST, ColSegment_C_IT>;
using ColSegmentGridSearch = GridSearch<ColSegment, ColSegment_CLIST, ColSegment_C_IT>;

class TableFinder {
 public:
  TableFinder() = default;
  TableFinder(const TableFinder &) = delete;
  TableFinder &operator=(const TableFinder &) = delete;
  // Deletes every partition and segment the grids hold.
  ~TableFinder();

  // Gives all five grids the page's cells and corners.
  void Init(int grid_size, const ICOORD &bottom_left, const ICOORD &top_right);

  void set_resolution(int resolution) { resolution_ = resolution; }
  // Asked in the long loops of LocateTables; once it says stop, no more
  // tables are made, and the page's grid still holds every partition (those
  // taken for a table, in its table partition) for the stopped page to
  // drop.
  void set_stop_test(StopTest test) { stop_test_ = std::move(test); }
  void set_left_to_right_language(bool order) { left_to_right_language_ = order; }
  void set_global_median_xheight(int xheight) { global_median_xheight_ = xheight; }
  void set_global_median_blob_width(int width) { global_median_blob_width_ = width; }
  void set_global_median_ledding(int ledding) { global_median_ledding_ = ledding; }
  int global_median_xheight() const { return global_median_xheight_; }
  int global_median_blob_width() const { return global_median_blob_width_; }
  int global_median_ledding() const { return global_median_ledding_; }

  int gridsize() const { return clean_part_grid_.gridsize(); }
  int gridwidth() const { return clean_part_grid_.gridwidth(); }
  int gridheight() const { return clean_part_grid_.gridheight(); }
  const ICOORD &bleft() const { return clean_part_grid_.bleft(); }
  const ICOORD &tright() const { return clean_part_grid_.tright(); }

  ColPartitionGrid *clean_part_grid() { return &clean_part_grid_; }
  ColPartitionGrid *leader_and_ruling_grid() { return &leader_and_ruling_grid_; }
  ColPartitionGrid *fragmented_text_grid() { return &fragmented_text_grid_; }
  ColSegmentGrid *col_seg_grid() { return &col_seg_grid_; }
  ColSegmentGrid *table_grid() { return &table_grid_; }

  // Copies the page's partitions into the finder's grids: text without its
  // small and noise blobs, text cut at wide gaps, leaders, rule lines and
  // everything else; the block is not used.
  void InsertCleanPartitions(ColPartitionGrid *grid, TO_BLOCK *block);

  // Each takes the partition over: stored in its grid or deleted.
  void InsertTextPartition(ColPartition *part);
  void InsertFragmentedTextPartition(ColPartition *part);
  void InsertLeaderPartition(ColPartition *part);
  void InsertRulingPartition(ColPartition *part);
  void InsertImagePartition(ColPartition *part);
  void SplitAndInsertFragmentedTextPartition(ColPartition *part);

  // Size filters against the page's medians.
  bool AllowTextPartition(const ColPartition &part) const;
  bool AllowBlob(const BLOBNBOX &blob) const;

  // Spacing and neighbours. all_columns holds one column layout per grid
  // row (entries may be null).
  void SetGlobalSpacings(ColPartitionGrid *grid);
  void FindNeighbors();
  void SetPartitionSpacings(ColPartitionGrid *grid, ColPartitionSet **all_columns);
  void SetVerticalSpacing(ColPartition *part);
  void InitializePartitions(ColPartitionSet **all_columns);

  // Marking and filtering of table partitions.
  bool HasWideOrNoInterWordGap(ColPartition *part) const;
  bool HasLeaderAdjacent(const ColPartition &part);
  void MarkPartitionsUsingLocalInformation();
  void FilterParagraphEndings();
  void FilterHeaderAndFooter();
  void SmoothTablePartitionRuns();
  void FilterFalseAlarms();
  void MarkTablePartitions();
  // Whether the histogram of covered x positions has an empty stretch wider
  // than twice the median x-height; overwrites the histogram.
  bool GapInXProjection(int *xprojection, int length);

  // Column segments and table regions.
  void GetColumnBlocks(ColPartitionSet **all_columns, ColSegment_LIST *column_blocks);
  void GroupColumnBlocks(ColSegment_LIST *new_blocks, ColSegment_LIST *column_blocks);
  static bool ConsecutiveBoxes(const TBOX &b1, const TBOX &b2);
  void SetColumnsType(ColSegment_LIST *column_blocks);
  static void MoveColSegmentsToGrid(ColSegment_LIST *segments, ColSegmentGrid *col_seg_grid);
  void GridMergeColumnBlocks();
  void GetTableColumns(ColSegment_LIST *table_columns);
  void GetTableRegions(ColSegment_LIST *table_columns, ColSegment_LIST *table_regions);
  void GridMergeTableRegions();
  bool BelongToOneTable(const TBOX &box1, const TBOX &box2);

  // Table boundaries, verification and the table blocks.
  void AdjustTableBoundaries();
  void GrowTableBox(const TBOX &table_box, TBOX *result_box);
  void GrowTableToIncludePartials(const TBOX &table_box, const TBOX &search_range,
                                  TBOX *result_box);
  void GrowTableToIncludeLines(const TBOX &table_box, const TBOX &search_range, TBOX *result_box);
  bool HLineBelongsToTable(const ColPartition &part, const TBOX &table_box);
  void IncludeLeftOutColumnHeaders(TBOX *table_box);
  void DeleteSingleColumnTables();
  void RecognizeTables();
  // Replaces the text partitions of the page's grid that lie in each table
  // region by one table partition.
  void MakeTableBlocks(ColPartitionGrid *grid, ColPartitionSet **all_columns,
                       const WidthCallback &width_cb);

  // The whole detection on the partitions given by InsertCleanPartitions;
  // writes one table partition per table into grid. The reskew is unused.
  void LocateTables(ColPartitionGrid *grid, ColPartitionSet **all_columns, WidthCallback width_cb,
                    const FCOORD &reskew);

 private:
  // Whether the stop test has said stop; it is not asked again after that.
  bool Stopped();

  StopTest stop_test_;
  bool stopped_ = false;
  int resolution_ = 0;
  int global_median_xheight_ = 0;
  int global_median_blob_width_ = 0;
  int global_median_ledding_ = 0;
  ColPartitionGrid clean_part_grid_;
  ColPartitionGrid leader_and_ruling_grid_;
  ColPartitionGrid fragmented_text_grid_;
  ColSegmentGrid col_seg_grid_;
  ColSegmentGrid table_grid_;
  bool left_to_right_language_ = true;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_TABLEFIND_H_
