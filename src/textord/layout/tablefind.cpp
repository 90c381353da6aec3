// TableFinder members (tablefind.h): the search's road. The steps run in
// order from LocateTables; the tables found are checked by the recognizer
// when asked and become the page's table blocks. The finder's parameter is
// defined here. The steps are in tablefind_partitions.cpp (the finder's own
// partitions), tablefind_marking.cpp (candidates), tablefind_columns.cpp
// (column and row structure) and tablefind_boundaries.cpp (table edges).
#include "tablefind.h"

#include <memory>
#include <vector>

#include "colpartitionset.h"
#include "tablefind_internal.h"
#include "tablerecog.h"

namespace zorvangel {

BOOL_VAR(textord_tablefind_recognize_tables, false,
         "Enables the table recognizer for table layout and filtering.");

// The recognizer ignores text taller than this many x-heights and wants
// tables at least this many grid rows high.
const double kMaxTableTextHeight = 2.0;
const double kMinTableHeightInRows = 1.5;

static void DeletePartition(ColPartition *part) {
  delete part;
}
static void DeleteSegment(ColSegment *segment) {
  delete segment;
}

TableFinder::~TableFinder() {
  clean_part_grid_.ClearGridData(&DeletePartition);
  leader_and_ruling_grid_.ClearGridData(&DeletePartition);
  fragmented_text_grid_.ClearGridData(&DeletePartition);
  col_seg_grid_.ClearGridData(&DeleteSegment);
  table_grid_.ClearGridData(&DeleteSegment);
}

void TableFinder::Init(int grid_size, const ICOORD &bottom_left, const ICOORD &top_right) {
  clean_part_grid_.Init(grid_size, bottom_left, top_right);
  leader_and_ruling_grid_.Init(grid_size, bottom_left, top_right);
  fragmented_text_grid_.Init(grid_size, bottom_left, top_right);
  col_seg_grid_.Init(grid_size, bottom_left, top_right);
  table_grid_.Init(grid_size, bottom_left, top_right);
}

void TableFinder::LocateTables(ColPartitionGrid *grid, ColPartitionSet **all_columns,
                               WidthCallback width_cb, const FCOORD &) {
  InitializePartitions(all_columns);
  MarkTablePartitions();
  if (Stopped()) {
    return;
  }

  // A stopped search leaves the page without tables rather than with the
  // half-merged ones, and goes no further: on a dense table each step
  // costs long, even over half-merged regions.
  ColSegment_LIST column_blocks;
  GetColumnBlocks(all_columns, &column_blocks);
  SetColumnsType(&column_blocks);
  MoveColSegmentsToGrid(&column_blocks, &col_seg_grid_);
  GridMergeColumnBlocks();
  if (Stopped()) {
    return;
  }

  ColSegment_LIST table_columns;
  GetTableColumns(&table_columns);
  ColSegment_LIST table_regions;
  GetTableRegions(&table_columns, &table_regions);
  MoveColSegmentsToGrid(&table_regions, &table_grid_);

  GridMergeTableRegions();
  if (Stopped()) {
    return;
  }
  AdjustTableBoundaries();
  if (Stopped()) {
    return;
  }
  GridMergeTableRegions();
  if (Stopped()) {
    return;
  }

  DeleteSingleColumnTables();
  if (textord_tablefind_recognize_tables && !Stopped()) {
    RecognizeTables();
    GridMergeTableRegions();
    RecognizeTables();
  }
  if (Stopped()) {
    return;
  }
  MakeTableBlocks(grid, all_columns, width_cb);
}

bool TableFinder::Stopped() {
  if (!stopped_) {
    stopped_ = ShouldStop(stop_test_);
  }
  return stopped_;
}

void TableFinder::RecognizeTables() {
  TableRecognizer recognizer;
  recognizer.Init();
  recognizer.set_line_grid(&leader_and_ruling_grid_);
  recognizer.set_text_grid(&fragmented_text_grid_);
  recognizer.set_max_text_height(static_cast<int>(kMaxTableTextHeight * global_median_xheight_));
  recognizer.set_min_height(static_cast<int>(kMinTableHeightInRows * gridheight()));
  ColSegment_CLIST good_tables;
  ColSegment_C_IT good_it(&good_tables);
  ColSegmentGridSearch gsearch(&table_grid_);
  gsearch.StartFullSearch();
  ColSegment *found_table = nullptr;
  while ((found_table = gsearch.NextFullSearch()) != nullptr) {
    gsearch.RemoveBBox();
    const std::unique_ptr<StructuredTable> table(
        recognizer.RecognizeTable(found_table->bounding_box()));
    if (table == nullptr) {
      delete found_table;
      continue;
    }
    found_table->set_bounding_box(table->bounding_box());
    good_it.add_to_end(found_table);
  }
  table_grid_.Clear();
  ColSegment_C_IT insert_it(&good_tables);
  for (insert_it.mark_cycle_pt(); !insert_it.cycled_list(); insert_it.forward()) {
    table_grid_.InsertBBox(true, true, insert_it.data());
  }
}

// Takes the text partitions of grid that lie mostly inside table_box out of
// the grid, in search order, into parts; stops early when stop() says so.
template <class Stop>
static void TakeTableText(ColPartitionGrid *grid, const TBOX &table_box, Stop stop,
                          std::vector<ColPartition *> *parts) {
  ColPartitionGridSearch rectsearch(grid);
  rectsearch.StartRectSearch(table_box);
  ColPartition *part = nullptr;
  int visited = 0;
  while ((part = rectsearch.NextRectSearch()) != nullptr) {
    if (++visited % kNeighboursPerStopQuestion == 0 && stop()) {
      return;
    }
    if (!part->IsTextType()) {
      continue;
    }
    if (OverlapFraction(part->bounding_box(), table_box) <= kMinOverlapWithTable) {
      continue;
    }
    rectsearch.RemoveBBox();
    parts->push_back(part);
  }
}

void TableFinder::MakeTableBlocks(ColPartitionGrid *grid, ColPartitionSet **all_columns,
                                  const WidthCallback &width_cb) {
  // The page's own partitions never keep a table mark of their own.
  ForEachPartition(grid, [&](ColPartition *part) {
    if (part->type() == PBT_TABLE) {
      part->UnmarkTable();
    }
  });
  ColSegmentGridSearch table_search(&table_grid_);
  table_search.StartFullSearch();
  ColSegment *table = nullptr;
  // A stop ends the tables here; the partitions taken for the current one
  // still become its table partition, so that the grid holds them all when
  // the stopped page is dropped.
  while (!Stopped() && (table = table_search.NextFullSearch()) != nullptr) {
    std::vector<ColPartition *> parts;
    TakeTableText(
        grid, table->bounding_box(), [this] { return Stopped(); }, &parts);
    if (parts.empty()) {
      continue;
    }
    ColPartition *table_partition = parts.front();
    parts.erase(parts.begin());
    // One by one, each absorb would sort and measure the growing table's
    // blobs again.
    table_partition->AbsorbAll(parts, width_cb);
    const TBOX &box = table_partition->bounding_box();
    int grid_x = 0;
    int grid_y = 0;
    grid->GridCoords(box.left(), box.bottom(), &grid_x, &grid_y);
    // A row without a column layout leaves the partition's columns as
    // they were.
    if (all_columns[grid_y] != nullptr) {
      table_partition->SetPartitionType(resolution_, all_columns[grid_y]);
    }
    table_partition->MarkAsTable();
    table_partition->set_blob_type(BRT_TEXT);
    table_partition->set_flow(BTFT_CHAIN);
    table_partition->SetBlobTypes();
    grid->InsertBBox(true, true, table_partition);
  }
}

} // namespace zorvangel
