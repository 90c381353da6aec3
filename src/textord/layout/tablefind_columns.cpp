// TableFinder members (tablefind.h): column and row structure. The page's
// columns become column blocks, typed by their table partitions and merged
// in the grid; the table columns found in them are gathered into table
// regions.
#include "tablefind.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "colpartitionset.h"
#include "tablefind_internal.h"

namespace zorvangel {

// Column histograms: fewer rows than this are no table; the threshold
// fractions of the peak; gaps wider than this many x-heights count.
const int kMinRowsInTable = 3;
// Only a peak above this takes the larger fraction: a peak of 5 gives 0.35 * 5 = 1.75, so counts
// from 2 up stay, while a peak of 6 gives 0.45 * 6 = 2.7 and needs 3.
const int kLargePeak = 5;
const double kLargePeakThreshold = 0.45;
const double kSmallPeakThreshold = 0.35;
const double kMaxXProjectionGapFactor = 2.0;
// Column blocks join while their edges stay this close, rows this close.
const int kMaxColumnEdgeShift = 20;
const int kMaxRowGap = 4;

// Rewrites the histogram in place as ones and zeros, unless the length or the peak is too small
// and the answer is false at once. A caller that still needs the counts has to keep a copy.
bool TableFinder::GapInXProjection(int *xprojection, int length) {
  if (length <= 0) {
    return false;
  }
  int peak_value = 0;
  for (int i = 0; i < length; ++i) {
    peak_value = std::max(peak_value, xprojection[i]);
  }
  if (peak_value < kMinRowsInTable) {
    return false;
  }
  double threshold =
      (peak_value > kLargePeak ? kLargePeakThreshold : kSmallPeakThreshold) * peak_value;
  for (int i = 0; i < length; ++i) {
    xprojection[i] = xprojection[i] >= threshold ? 1 : 0;
  }
  int largest_gap = 0;
  int run_start = -1;
  for (int i = 1; i < length; ++i) {
    // A gap opens where the ones end and is measured only when ones come back, so low counts
    // before the first column or after the last are not taken for a gap.
    if (xprojection[i - 1] == 1 && xprojection[i] == 0) {
      run_start = i;
    }
    if (run_start != -1 && xprojection[i - 1] == 0 && xprojection[i] == 1) {
      largest_gap = std::max(largest_gap, i - run_start);
      run_start = -1;
    }
  }
  // With a median x-height of 20, a gap of 40 is still too narrow and 41 is enough.
  return largest_gap > kMaxXProjectionGapFactor * global_median_xheight_;
}

// all_columns needs an entry for each grid row, null where a row has no columns. Neighbouring rows
// give strips that touch, so GroupColumnBlocks can stack them; across a null row they join only if
// a grid cell is no higher than kMaxRowGap.
void TableFinder::GetColumnBlocks(ColPartitionSet **all_columns, ColSegment_LIST *column_blocks) {
  for (int i = 0; i < gridheight(); ++i) {
    ColPartitionSet *columns = all_columns[i];
    if (columns == nullptr) {
      continue;
    }
    ColSegment_LIST new_blocks;
    columns->GetColumnBoxes(i * gridsize(), (i + 1) * gridsize(), &new_blocks);
    GroupColumnBlocks(&new_blocks, column_blocks);
  }
}

// Empties new_blocks: a segment either moves into column_blocks or, when a block there takes in
// its box, is deleted.
void TableFinder::GroupColumnBlocks(ColSegment_LIST *new_blocks, ColSegment_LIST *column_blocks) {
  ColSegment_IT src_it(new_blocks);
  ColSegment_IT dest_it(column_blocks);
  while (!src_it.empty()) {
    src_it.move_to_first();
    ColSegment *src_seg = src_it.extract();
    const TBOX &src_box = src_seg->bounding_box();
    bool match_found = false;
    // From the block matched or added last, once round the list.
    if (!dest_it.empty()) {
      if (dest_it.current_extracted()) {
        dest_it.move_to_first();
      }
      dest_it.mark_cycle_pt();
      for (; !dest_it.cycled_list(); dest_it.forward()) {
        ColSegment *dest_seg = dest_it.data();
        if (ConsecutiveBoxes(src_box, dest_seg->bounding_box())) {
          dest_seg->InsertBox(src_box);
          match_found = true;
          break;
        }
      }
    }
    if (match_found) {
      delete src_seg;
    } else if (dest_it.empty()) {
      dest_it.add_to_end(src_seg);
      dest_it.move_to_first();
    } else {
      dest_it.add_after_then_move(src_seg);
    }
  }
}

// Left and right edges 19 pixels apart still match, 20 do not. Vertically the top of one box must
// lie within 4 pixels of the bottom of the other, in either order, so boxes that overlap deeply
// are not consecutive.
bool TableFinder::ConsecutiveBoxes(const TBOX &b1, const TBOX &b2) {
  return std::abs(b1.left() - b2.left()) < kMaxColumnEdgeShift &&
         std::abs(b1.right() - b2.right()) < kMaxColumnEdgeShift &&
         (std::abs(b1.top() - b2.bottom()) <= kMaxRowGap ||
          std::abs(b2.top() - b1.bottom()) <= kMaxRowGap);
}

// The counts come from the partition types, so the table marks have to be set before this runs.
void TableFinder::SetColumnsType(ColSegment_LIST *column_blocks) {
  ColSegment_IT it(column_blocks);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColSegment *seg = it.data();
    int num_table_cells = 0;
    int num_text_cells = 0;
    ColPartitionGridSearch rsearch(&clean_part_grid_);
    // A partition can be listed in several grid cells; without this it would be counted once for
    // each cell searched.
    rsearch.SetUniqueReturns(true);
    rsearch.StartRectSearch(seg->bounding_box());
    ColPartition *part = nullptr;
    while ((part = rsearch.NextRectSearch()) != nullptr) {
      if (part->type() == PBT_TABLE) {
        ++num_table_cells;
      } else if (part->type() == PBT_FLOWING_TEXT) {
        ++num_text_cells;
      }
    }
    // A block with neither kind, such as one holding only images, leaves the list and is deleted,
    // so the blocks that remain have at least one counted partition.
    if (num_table_cells == 0 && num_text_cells == 0) {
      delete it.extract();
    } else {
      seg->set_num_table_cells(num_table_cells);
      seg->set_num_text_cells(num_text_cells);
      seg->set_type();
    }
  }
}

// The grid receives the segments themselves and the list ends up empty. Extracting leaves the
// cursor without an element, hence the move to the front in each round.
void TableFinder::MoveColSegmentsToGrid(ColSegment_LIST *segments, ColSegmentGrid *col_seg_grid) {
  ColSegment_IT it(segments);
  while (!it.empty()) {
    it.move_to_first();
    col_seg_grid->InsertBBox(true, true, it.extract());
  }
}

// Text blocks grow over what lies just above and below them. With a grid size of 20, a block from
// y 100 to 300 looks from 80 to 320, cut off at the edges of the grid. Anything at least
// kMinOverlapFraction inside that box is absorbed, whatever its type; a table block reaching out
// of it joins if the two share enough width, and the search then starts again from the grown box.
void TableFinder::GridMergeColumnBlocks() {
  const int margin = gridsize();
  const int grid_bottom = bleft().y();
  const int grid_top = tright().y();
  MergeSegments(
      &col_seg_grid_, [](const ColSegment *seg) { return seg->type() == SEG_TEXT; },
      [&](TBOX box) {
        box.set_top(std::min(box.top() + margin, grid_top));
        box.set_bottom(std::max(box.bottom() - margin, grid_bottom));
        return box;
      },
      [](const TBOX &search_box, const TBOX &) { return search_box; },
      [](const TBOX &, const TBOX &search_box, const ColSegment &neighbor) {
        const TBOX &neighbor_box = neighbor.bounding_box();
        return neighbor.type() == SEG_TABLE && MajorHorizontalOverlap(neighbor_box, search_box) &&
               !search_box.contains(neighbor_box);
      },
      [this] { return Stopped(); });
}

// Stacks table partitions that follow one another into columns. The inside_table_column mark keeps
// a partition from entering two columns, and is set on the starting partition first so that its
// own search passes over it.
void TableFinder::GetTableColumns(ColSegment_LIST *table_columns) {
  ColSegment_IT it(table_columns);
  ForEachPartition(&clean_part_grid_, [&](ColPartition *part) {
    if (part->inside_table_column() || part->type() != PBT_TABLE) {
      return;
    }
    const TBOX &box = part->bounding_box();
    auto column = std::make_unique<ColSegment>();
    column->InsertBox(box);
    part->set_inside_table_column(true);
    int added = 0;
    ColPartitionGridSearch vsearch(&clean_part_grid_);
    vsearch.StartUpDownSearch(box.left(), box.right(), box.bottom());
    ColPartition *neighbor = nullptr;
    while ((neighbor = vsearch.NextUpDownSearch(true)) != nullptr) {
      if (neighbor->inside_table_column()) {
        continue;
      }
      // A rule between two rows keeps the column going.
      bool horizontal_rule = neighbor->IsLineType() && (neighbor->blob_type() == BRT_HLINE ||
                                                        neighbor->blob_type() == BRT_TEXT);
      if (horizontal_rule) {
        continue;
      }
      if (neighbor->type() != PBT_TABLE) {
        break;
      }
      column->InsertBox(neighbor->bounding_box());
      neighbor->set_inside_table_column(true);
      ++added;
    }
    if (added > 0) {
      it.add_to_end(column.release());
    } else {
      // A lone partition makes no column. Its mark is taken back so that a search starting from
      // another partition can still pick it up.
      part->set_inside_table_column(false);
    }
  });
}

// Projects the table columns onto the y axis within each block and turns every closed run of
// covered rows into a region as wide as the block. When stopped, table_regions holds just the
// blocks handled so far.
void TableFinder::GetTableRegions(ColSegment_LIST *table_columns, ColSegment_LIST *table_regions) {
  ColSegment_IT column_it(table_columns);
  ColSegment_IT region_it(table_regions);
  const int page_height = tright().y() - bleft().y();
  ASSERT_HOST(page_height > 0);
  std::vector<bool> covered(page_height);
  ColSegmentGridSearch gsearch(&col_seg_grid_);
  gsearch.StartFullSearch();
  ColSegment *block = nullptr;
  while (!Stopped() && (block = gsearch.NextFullSearch()) != nullptr) {
    const TBOX &block_box = block->bounding_box();
    // The rows are shared by all blocks, so marks of the previous block must go first.
    std::fill(covered.begin(), covered.end(), false);
    for (column_it.mark_cycle_pt(); !column_it.cycled_list(); column_it.forward()) {
      TBOX common = column_it.data()->bounding_box().intersection(block_box);
      for (int y = common.bottom(); y < common.top(); ++y) {
        int index = y - bleft().y();
        if (index >= 0 && index < page_height) {
          covered[index] = true;
        }
      }
    }
    TBOX region;
    region.set_left(block_box.left());
    region.set_right(block_box.right());
    for (int i = 1; i < page_height; ++i) {
      // Bottom is the first covered row and top the first uncovered one after it: with the grid
      // starting at 0, a column from 100 to 300 covers rows 100 to 299 and gives back 100 and 300.
      if (!covered[i - 1] && covered[i]) {
        region.set_bottom(i + bleft().y());
      }
      if (covered[i - 1] && !covered[i]) {
        region.set_top(i + bleft().y());
        if (!region.null_box()) {
          auto *segment = new ColSegment();
          segment->InsertBox(region);
          region_it.add_to_end(segment);
        }
      }
    }
  }
}

} // namespace zorvangel
