// TableFinder members (tablefind.h): table boundaries. Regions that belong to
// one table are merged; each table grows to take in the partitions it cuts,
// its rule lines and its column headers; tables of a single column are
// dropped.
#include "tablefind.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "tablefind_internal.h"

namespace zorvangel {

// A rule line belongs to a table when most partitions beside it have more
// than this many median heights of space on one side.
const int kMaxHorizontalLineSpacingFactor = 10;
// Column headers lie within this many median heights above a table.
const int kMaxColumnHeaderDistance = 4;

// Whether the common y range covers at least half of either box.
static bool MajorVerticalOverlap(const TBOX &a, const TBOX &b) {
  int overlap = b.height();
  if (b.bottom() < a.bottom()) {
    overlap -= a.bottom() - b.bottom();
  }
  if (b.top() > a.top()) {
    overlap -= b.top() - a.top();
  }
  return overlap >= b.height() / 2 || overlap >= a.height() / 2;
}

static bool IsHorizontalRuleLine(const ColPartition &part) {
  return part.IsLineType() && (part.blob_type() == BRT_HLINE || part.blob_type() == BRT_TEXT);
}

// The four edges of a box in one number, for looking a box up.
static uint64_t BoxKey(const TBOX &box) {
  return static_cast<uint64_t>(static_cast<uint16_t>(box.left())) << 48 |
         static_cast<uint64_t>(static_cast<uint16_t>(box.bottom())) << 32 |
         static_cast<uint64_t>(static_cast<uint16_t>(box.right())) << 16 |
         static_cast<uint64_t>(static_cast<uint16_t>(box.top()));
}

void TableFinder::GridMergeTableRegions() {
  const int grid_left = bleft().x();
  const int grid_right = tright().x();
  // Whether two boxes belong to one table depends on the boxes and the clean
  // partitions only, and those stay put while the regions merge. The merge
  // asks about one pair again and again (once per cell a neighbour covers,
  // and again after each restart of the search), so each pair is judged once.
  std::map<std::pair<uint64_t, uint64_t>, bool> judged;
  MergeSegments(
      &table_grid_, [](const ColSegment *) { return true; },
      [&](TBOX box) {
        box.set_left(grid_left);
        box.set_right(grid_right);
        return box;
      },
      [](const TBOX &, const TBOX &current_box) { return current_box; },
      [&](const TBOX &current_box, const TBOX &, const ColSegment &neighbor) {
        const TBOX &neighbor_box = neighbor.bounding_box();
        const auto key = std::make_pair(BoxKey(current_box), BoxKey(neighbor_box));
        auto found = judged.find(key);
        if (found == judged.end()) {
          found = judged.emplace(key, BelongToOneTable(current_box, neighbor_box)).first;
        }
        return found->second;
      },
      [this] { return Stopped(); });
}

// The box that every box overlapping both a and b overlaps too. Along an
// axis where a and b lie apart, such a box spans the gap between them, so it
// covers the gap's near edge; where they overlap, it meets their common
// stretch. The result is a line of grid cells at most, however far apart
// and large a and b are.
static TBOX CrossingBox(const TBOX &a, const TBOX &b) {
  auto span = [](int lo_a, int hi_a, int lo_b, int hi_b, int *lo, int *hi) {
    const int near = std::min(hi_a, hi_b);
    const int far = std::max(lo_a, lo_b);
    if (near <= far) {
      // Apart: the gap runs from near to far.
      *lo = near;
      *hi = near;
    } else {
      // The common stretch.
      *lo = far;
      *hi = near;
    }
  };
  int left = 0;
  int right = 0;
  int bottom = 0;
  int top = 0;
  span(a.left(), a.right(), b.left(), b.right(), &left, &right);
  span(a.bottom(), a.top(), b.bottom(), b.top(), &bottom, &top);
  return TBOX(static_cast<int16_t>(left), static_cast<int16_t>(bottom), static_cast<int16_t>(right),
              static_cast<int16_t>(top));
}

bool TableFinder::BelongToOneTable(const TBOX &box1, const TBOX &box2) {
  if (box1.overlap(box2)) {
    return true;
  }
  // Only a partition that overlaps both boxes counts, and every such
  // partition lies in the cells of the crossing box.
  ColPartitionGridSearch rsearch(&clean_part_grid_);
  rsearch.StartRectSearch(CrossingBox(box1, box2));
  ColPartition *part = nullptr;
  while ((part = rsearch.NextRectSearch()) != nullptr) {
    if (part->IsImageType()) {
      continue;
    }
    const TBOX &part_box = part->bounding_box();
    if (part_box.overlap(box1) && part_box.overlap(box2)) {
      return true;
    }
  }
  return false;
}

void TableFinder::AdjustTableBoundaries() {
  ColSegment_CLIST adjusted_tables;
  ColSegment_C_IT it(&adjusted_tables);
  ColSegmentGridSearch gsearch(&table_grid_);
  gsearch.StartFullSearch();
  ColSegment *table = nullptr;
  // A stopped page's tables are dropped: the search ends, the tables not
  // reached stay in the grid, which deletes them, and the grown ones are
  // deleted (taking each table out of the grid costs long on a dense
  // table).
  while (!Stopped() && (table = gsearch.NextFullSearch()) != nullptr) {
    const TBOX table_box = table->bounding_box();
    TBOX grown_box = table_box;
    GrowTableBox(table_box, &grown_box);
    if (!grown_box.null_box()) {
      auto *grown = new ColSegment();
      grown->InsertBox(grown_box);
      it.add_to_end(grown);
    }
    gsearch.RemoveBBox();
    delete table;
  }
  if (Stopped()) {
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      delete it.data();
    }
    return;
  }
  table_grid_.Clear();
  // Inserting thousands of overlapping tables takes long; once the page
  // is stopped the rest are deleted instead, as its tables go anyway.
  ColSegment_C_IT insert_it(&adjusted_tables);
  for (insert_it.mark_cycle_pt(); !insert_it.cycled_list(); insert_it.forward()) {
    if (Stopped()) {
      delete insert_it.data();
    } else {
      table_grid_.InsertBBox(true, true, insert_it.data());
    }
  }
}

void TableFinder::GrowTableBox(const TBOX &table_box, TBOX *result_box) {
  TBOX search_box = table_box;
  GrowTableToIncludePartials(table_box, search_box, result_box);
  GrowTableToIncludeLines(table_box, search_box, result_box);
  IncludeLeftOutColumnHeaders(result_box);
}

void TableFinder::GrowTableToIncludePartials(const TBOX &table_box, const TBOX &search_range,
                                             TBOX *result_box) {
  for (ColPartitionGrid *grid : {&fragmented_text_grid_, &leader_and_ruling_grid_}) {
    ColPartitionGridSearch rectsearch(grid);
    rectsearch.SetUniqueReturns(true);
    rectsearch.StartRectSearch(search_range);
    ColPartition *part = nullptr;
    while ((part = rectsearch.NextRectSearch()) != nullptr) {
      if (part->IsImageType()) {
        continue;
      }
      const TBOX &part_box = part->bounding_box();
      if (OverlapFraction(part_box, table_box) > kMinOverlapWithTable) {
        *result_box = result_box->bounding_union(part_box);
      }
    }
  }
}

void TableFinder::GrowTableToIncludeLines(const TBOX &table_box, const TBOX &search_range,
                                          TBOX *result_box) {
  ColPartitionGridSearch rectsearch(&leader_and_ruling_grid_);
  rectsearch.SetUniqueReturns(true);
  rectsearch.StartRectSearch(search_range);
  ColPartition *part = nullptr;
  while ((part = rectsearch.NextRectSearch()) != nullptr) {
    if (!part->IsLineType()) {
      continue;
    }
    const TBOX &part_box = part->bounding_box();
    if (result_box->contains(part_box)) {
      continue;
    }
    if (HLineBelongsToTable(*part, table_box)) {
      *result_box = result_box->bounding_union(part_box);
    }
  }
}

bool TableFinder::HLineBelongsToTable(const ColPartition &part, const TBOX &table_box) {
  if (!IsHorizontalRuleLine(part)) {
    return false;
  }
  const TBOX &part_box = part.bounding_box();
  if (!MajorHorizontalOverlap(part_box, table_box)) {
    return false;
  }
  // What lies beside the table under the line: a line across a table and a
  // neighbouring text column has text with narrow gaps beside it.
  const TBOX bbox = part_box.bounding_union(table_box);
  const int threshold = kMaxHorizontalLineSpacingFactor * part.median_height();
  int num_extra_partitions = 0;
  int extra_space_to_right = 0;
  int extra_space_to_left = 0;
  for (ColPartitionGrid *grid : {&clean_part_grid_, &leader_and_ruling_grid_}) {
    ColPartitionGridSearch rectsearch(grid);
    rectsearch.SetUniqueReturns(true);
    rectsearch.StartRectSearch(bbox);
    ColPartition *extra_part = nullptr;
    while ((extra_part = rectsearch.NextRectSearch()) != nullptr) {
      if (OverlapFraction(extra_part->bounding_box(), table_box) > kMinOverlapWithTable) {
        continue;
      }
      if (extra_part->IsImageType()) {
        continue;
      }
      ++num_extra_partitions;
      if (extra_part->type() == PBT_TABLE || extra_part->IsLineType()) {
        ++extra_space_to_right;
        ++extra_space_to_left;
        continue;
      }
      if (extra_part->space_to_right() > threshold) {
        ++extra_space_to_right;
      }
      if (extra_part->space_to_left() > threshold) {
        ++extra_space_to_left;
      }
    }
  }
  return extra_space_to_right > num_extra_partitions / 2 ||
         extra_space_to_left > num_extra_partitions / 2;
}

void TableFinder::IncludeLeftOutColumnHeaders(TBOX *table_box) {
  ColPartitionGridSearch vsearch(&clean_part_grid_);
  vsearch.SetUniqueReturns(true);
  vsearch.StartUpDownSearch(table_box->left(), table_box->right(), table_box->top());
  ColPartition *neighbor = nullptr;
  ColPartition *previous_text = nullptr;
  while ((neighbor = vsearch.NextUpDownSearch(false)) != nullptr) {
    const TBOX &box = neighbor->bounding_box();
    if (box.bottom() - table_box->top() > kMaxColumnHeaderDistance * neighbor->median_height()) {
      break;
    }
    if (neighbor->type() == PBT_TABLE || neighbor->IsLineType()) {
      table_box->set_top(box.top());
      previous_text = nullptr;
      continue;
    }
    if (previous_text == nullptr) {
      previous_text = neighbor;
    } else if (!MajorVerticalOverlap(previous_text->bounding_box(), box)) {
      // Two text lines stacked above the table: no header.
      break;
    }
  }
}

void TableFinder::DeleteSingleColumnTables() {
  const int page_width = tright().x() - bleft().x();
  ASSERT_HOST(page_width > 0);
  std::vector<int> table_xprojection(page_width);
  ColSegmentGridSearch table_search(&table_grid_);
  table_search.StartFullSearch();
  ColSegment *table = nullptr;
  while ((table = table_search.NextFullSearch()) != nullptr) {
    const TBOX &table_box = table->bounding_box();
    std::fill(table_xprojection.begin(), table_xprojection.end(), 0);
    ColPartitionGridSearch rectsearch(&clean_part_grid_);
    rectsearch.SetUniqueReturns(true);
    rectsearch.StartRectSearch(table_box);
    ColPartition *part = nullptr;
    while ((part = rectsearch.NextRectSearch()) != nullptr) {
      if (!part->IsTextType() || part->flow() == BTFT_LEADER) {
        continue;
      }
      if (OverlapFraction(part->bounding_box(), table_box) < kMinOverlapWithTable) {
        continue;
      }
      // Overlapping blobs of one partition count once; the walk starts at
      // the grid's left edge.
      BLOBNBOX_C_IT blob_it(part->boxes());
      int next_free_x = bleft().x();
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        const TBOX &blob_box = blob_it.data()->bounding_box();
        for (int x = std::max(static_cast<int>(blob_box.left()), next_free_x); x < blob_box.right();
             ++x) {
          int index = x - bleft().x();
          if (index >= 0 && index < page_width) {
            ++table_xprojection[index];
          }
        }
        next_free_x = blob_box.right();
      }
    }
    if (!GapInXProjection(table_xprojection.data(), page_width)) {
      table_search.RemoveBBox();
      delete table;
    }
  }
}

} // namespace zorvangel
