// ColPartitionGrid members (colpartitiongrid.h): margins, tab stops and
// column-set candidates. The white margins beside each partition, the tab
// vectors at its sides, and the column sets made from the partitions.
#include "colpartitiongrid.h"

#include <algorithm>

#include "aligned_runs.h"
#include "colpartitiongrid_internal.h"
#include "colpartitionset.h"
#include "tab_finder.h"
#include "tab_vectors.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Margins: the column limits are widened by this many pixels each side,
const int kColumnWidthMargin = 20;
// and a partition limits a margin only when it overlaps the range by this
// fraction of the smaller height.
const double kMarginOverlapFraction = 0.25;

} // namespace

// Walks outward from x. Each qualifying edge pulls x_limit in towards x, so the result is the
// given limit when nothing qualifies, or otherwise an edge within it. not_this keeps a partition
// from limiting its own margin.
int ColPartitionGrid::FindMargin(int x, bool right_to_left, int x_limit, int y_bottom, int y_top,
                                 const ColPartition *not_this) {
  int height = y_top - y_bottom;
  ColPartitionGridSearch side_search(this);
  side_search.SetUniqueReturns(true);
  side_search.StartLeftRightSearch(x, y_bottom, y_top);
  ColPartition *part;
  while ((part = side_search.NextLeftRightSearch(right_to_left)) != nullptr) {
    if (part == not_this) {
      continue;
    }
    const TBOX &box = part->bounding_box();
    int min_overlap = std::min(height, static_cast<int>(box.height()));
    // Rounds to the nearest pixel: a smaller height of 10 gives 2.5 + 0.5, so 3 rows of overlap
    // are needed. A height of 1 gives 0, and then boxes that merely touch in y pass too. y_overlap
    // is negative for boxes with a gap between them, which fails either way.
    min_overlap = static_cast<int>(min_overlap * kMarginOverlapFraction + 0.5);
    int y_overlap = std::min(y_top, static_cast<int>(box.top())) -
                    std::max(y_bottom, static_cast<int>(box.bottom()));
    if (y_overlap < min_overlap) {
      continue;
    }
    // A leftward search measures to right edges, which must lie below x; a rightward search
    // measures to left edges at x or beyond. With x = 130 going left, a right edge at 129 counts
    // and one at 130 does not.
    int x_edge = right_to_left ? box.right() : box.left();
    if ((x_edge < x) != right_to_left) {
      continue; // On the wrong side.
    }
    if ((x_edge < x_limit) == right_to_left) {
      break; // Beyond the limit: nothing further out matters.
    }
    x_limit = x_edge;
  }
  return x_limit;
}

// Picks the outermost limits first, then lets FindMargin tighten them. The limits are the column
// edges at the partition's middle height. Each side falls back to the grid edge on its own when
// columns is null or no column contains that end of the box.
void ColPartitionGrid::FindPartitionMargins(ColPartitionSet *columns, ColPartition *part) {
  const TBOX &box = part->bounding_box();
  int y = part->MidY();
  int left = bleft().x();
  int right = tright().x();
  if (columns != nullptr) {
    ColPartition *column = columns->ColumnContaining(box.left(), y);
    if (column != nullptr) {
      left = column->LeftAtY(y);
    }
    column = columns->ColumnContaining(box.right(), y);
    if (column != nullptr) {
      right = column->RightAtY(y);
    }
  }
  left -= kColumnWidthMargin;
  right += kColumnWidthMargin;
  // Starting one height inside the box lets partitions that overlap its
  // edge limit the margin.
  int height = box.height();
  // For a box from 100 to 400 with height 30, the left search starts at 130 and the right one at
  // 370. A neighbour ending at 110 therefore sets the left margin to 110, inside the box.
  part->set_left_margin(FindMargin(box.left() + height, true, left, box.bottom(), box.top(), part));
  part->set_right_margin(
      FindMargin(box.right() - height, false, right, box.bottom(), box.top(), part));
}

void ColPartitionGrid::GridFindMargins(ColPartitionSet **best_columns) {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    // best_columns is indexed by grid row, so it needs an entry for each row the search can reach.
    // Entries may be null, which FindPartitionMargins takes as having no columns.
    ColPartitionSet *columns = best_columns != nullptr ? best_columns[gsearch.GridY()] : nullptr;
    FindPartitionMargins(columns, part);
    const TBOX &box = part->bounding_box();
    if (AlignedBlob::WithinTestRegion(kGridTestLevel, box.left(), box.bottom())) {
      tprintf("Computed margins for part:");
      part->Print();
    }
  }
}

void ColPartitionGrid::ListFindMargins(ColPartitionSet **best_columns, ColPartition_LIST *parts) {
  ColPartition_IT part_it(parts);
  for (part_it.mark_cycle_pt(); !part_it.cycled_list(); part_it.forward()) {
    ColPartition *part = part_it.data();
    ColPartitionSet *columns = nullptr;
    if (best_columns != nullptr) {
      const TBOX &part_box = part->bounding_box();
      int grid_x, grid_y;
      // A list gives no search position to read the row from, so the row comes from the
      // bottom-left corner of the box, as in MakeColPartSets.
      GridCoords(part_box.left(), part_box.bottom(), &grid_x, &grid_y);
      columns = best_columns[grid_y];
    }
    FindPartitionMargins(columns, part);
  }
}

void ColPartitionGrid::SetTabStops(TabFind *tabgrid) {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    const TBOX &part_box = part->bounding_box();
    TabVector *left_line = tabgrid->LeftTabForBox(part_box, true, false);
    // The second lookup, with the flag turned off, happens only when the first finds a line of the
    // wrong kind. If the first finds nothing, the partition keeps the left tab it had. The right
    // side below works the same way.
    if (left_line != nullptr && !left_line->IsLeftTab()) {
      left_line = tabgrid->LeftTabForBox(part_box, false, false);
    }
    if (left_line != nullptr && left_line->IsLeftTab()) {
      part->SetLeftTab(left_line);
    }
    TabVector *right_line = tabgrid->RightTabForBox(part_box, true, false);
    if (right_line != nullptr && !right_line->IsRightTab()) {
      right_line = tabgrid->RightTabForBox(part_box, false, false);
    }
    if (right_line != nullptr && right_line->IsRightTab()) {
      part->SetRightTab(right_line);
    }
    // Runs for each partition whether or not a tab was found, once both sides are settled.
    part->SetColumnGoodness(tabgrid->width_callback());
  }
}

// On success, appends one entry per grid row. Entry grid_y matches row grid_y only if the vector
// was empty on entry. When no partition qualifies, nothing is appended and the result is false.
// The caller takes over the new sets.
bool ColPartitionGrid::MakeColPartSets(std::vector<ColPartitionSet *> *part_sets) {
  std::vector<ColPartition_LIST> part_lists(gridheight());
  part_sets->reserve(part_sets->size() + gridheight());
  bool any_parts_found = false;
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    BlobRegionType blob_type = part->blob_type();
    // Noise is left out, and so are lone blobs of unknown type; an unknown partition that is not a
    // singleton still counts.
    if (blob_type != BRT_NOISE && (blob_type != BRT_UNKNOWN || !part->IsSingleton())) {
      int grid_x, grid_y;
      const TBOX &part_box = part->bounding_box();
      GridCoords(part_box.left(), part_box.bottom(), &grid_x, &grid_y);
      ColPartition_IT part_it(&part_lists[grid_y]);
      part_it.add_to_end(part);
      any_parts_found = true;
    }
  }
  if (any_parts_found) {
    for (int grid_y = 0; grid_y < gridheight(); ++grid_y) {
      ColPartitionSet *line_set = nullptr;
      if (!part_lists[grid_y].empty()) {
        line_set = new ColPartitionSet(&part_lists[grid_y]);
      }
      // Rows without partitions get a null entry, which keeps the index equal to the grid row.
      part_sets->push_back(line_set);
    }
  }
  return any_parts_found;
}

// Grows one partition to the outermost tabs of the images and the stronger text in the grid, and
// wraps it in a set the caller must take over. Returns null when there is no such partition.
ColPartitionSet *ColPartitionGrid::MakeSingleColumnSet(const WidthCallback &cb) {
  ColPartition *single_column_part = nullptr;
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    BlobRegionType blob_type = part->blob_type();
    BlobTextFlowType flow = part->flow();
    if (blob_type == BRT_RECTIMAGE || blob_type == BRT_POLYIMAGE ||
        (blob_type == BRT_TEXT && (flow == BTFT_CHAIN || flow == BTFT_STRONG_CHAIN ||
                                   flow == BTFT_TEXT_ON_IMAGE || flow == BTFT_LEADER))) {
      if (single_column_part == nullptr) {
        // Works on a copy, so the partition in the grid keeps its own tabs and type. The copy
        // becomes text even when the first match is an image.
        single_column_part = part->ShallowCopy();
        single_column_part->set_blob_type(BRT_TEXT);
        // Margins come from its own tabs.
        single_column_part->CopyLeftTab(*single_column_part, false);
        single_column_part->CopyRightTab(*single_column_part, false);
      } else {
        // The two sides are tested separately, since one partition may reach further out on both.
        if (part->left_key() < single_column_part->left_key()) {
          single_column_part->CopyLeftTab(*part, false);
        }
        if (part->right_key() > single_column_part->right_key()) {
          single_column_part->CopyRightTab(*part, false);
        }
      }
    }
  }
  if (single_column_part != nullptr) {
    // The goodness is set only now, when both tabs have their final places.
    single_column_part->SetColumnGoodness(cb);
    return new ColPartitionSet(single_column_part);
  }
  return nullptr;
}

} // namespace zorvangel
