// TableFinder members (tablefind.h): the finder's own partitions. Clean
// copies of the page's partitions are filtered by size and type into the
// finder's grids, fragmented text is cut at wide gaps, and each partition
// gets the spacing to its neighbours and columns.
#include "tablefind.h"

#include <algorithm>
#include <cstdint>

#include "colpartitionset.h"
#include "statistc.h"
#include "tablefind_internal.h"

namespace zorvangel {

// Size filters, as fractions of the page's median x-height and blob width.
const double kAllowTextHeight = 0.5;
const double kAllowTextWidth = 0.6;
const double kAllowTextArea = 0.8;
const double kAllowBlobHeight = 0.3;
const double kAllowBlobWidth = 0.4;
const double kAllowBlobArea = 0.05;
// Fragmented text is cut at gaps wider than this many median blob widths.
const double kSplitPartitionSize = 2.0;
// Spacing histograms run up to this many pixels.
const int kMaxSpacing = 500;

// Works on copies, leaving the page's partitions in their own grid. The global medians come first
// because AllowBlob and AllowTextPartition measure against them.
void TableFinder::InsertCleanPartitions(ColPartitionGrid *grid, TO_BLOCK *) {
  SetGlobalSpacings(grid);
  ColPartitionGridSearch gsearch(grid);
  // Without unique returns a partition lying in several cells would be copied and inserted several
  // times.
  gsearch.SetUniqueReturns(true);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->blob_type() == BRT_NOISE || part->bounding_box().area() <= 0) {
      continue;
    }
    ColPartition *clean_part = part->ShallowCopy();
    if (part->IsLineType()) {
      InsertRulingPartition(clean_part);
      continue;
    }
    if (!part->IsTextType()) {
      InsertImagePartition(clean_part);
      continue;
    }
    // Leader blobs are taken out of the text into a partition of their own, made when the first
    // one turns up, so that dots do not bridge the gaps between table cells.
    ColPartition *leader_part = nullptr;
    BLOBNBOX_C_IT blob_it(part->boxes());
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      BLOBNBOX *blob = blob_it.data();
      if (!AllowBlob(*blob)) {
        continue;
      }
      if (blob->flow() == BTFT_LEADER) {
        if (leader_part == nullptr) {
          leader_part = part->ShallowCopy();
          leader_part->set_flow(BTFT_LEADER);
        }
        leader_part->AddBox(blob);
      } else if (blob->region_type() != BRT_NOISE) {
        clean_part->AddBox(blob);
      }
    }
    // The box and medians must follow from the blobs just added, since the filters below read
    // them.
    clean_part->ComputeLimits();
    // The copy has to be taken before the insertion, which deletes clean_part if it fails the
    // filter.
    ColPartition *fragmented = clean_part->CopyButDontOwnBlobs();
    InsertTextPartition(clean_part);
    SplitAndInsertFragmentedTextPartition(fragmented);
    if (leader_part != nullptr) {
      leader_part->ComputeLimits();
      InsertLeaderPartition(leader_part);
    }
  }
  // Partners are sought among everything in the grid, so this waits until all partitions are in.
  // FindNeighbors and SetPartitionSpacings rely on the result.
  clean_part_grid_.FindPartitionPartners();
  clean_part_grid_.RefinePartitionPartners(false);
}

// Stores part in grid when keep holds, else deletes it.
static void InsertOrDelete(ColPartitionGrid *grid, ColPartition *part, bool keep) {
  // Either way the caller gives part up and must not use it afterwards, as it may already be
  // deleted.
  ASSERT_HOST(part != nullptr);
  if (keep) {
    grid->InsertBBox(true, true, part);
  } else {
    delete part;
  }
}

void TableFinder::InsertTextPartition(ColPartition *part) {
  ASSERT_HOST(part != nullptr);
  InsertOrDelete(&clean_part_grid_, part, AllowTextPartition(*part));
}

void TableFinder::InsertFragmentedTextPartition(ColPartition *part) {
  ASSERT_HOST(part != nullptr);
  InsertOrDelete(&fragmented_text_grid_, part, AllowTextPartition(*part));
}

// Leaders skip the text size filter and need only blobs and a box with area.
void TableFinder::InsertLeaderPartition(ColPartition *part) {
  ASSERT_HOST(part != nullptr);
  InsertOrDelete(&leader_and_ruling_grid_, part,
                 !part->IsEmpty() && part->bounding_box().area() > 0);
}

// Rulings share this grid with the leaders, which is why HasLeaderAdjacent checks the flow of what
// it finds.
void TableFinder::InsertRulingPartition(ColPartition *part) {
  ASSERT_HOST(part != nullptr);
  leader_and_ruling_grid_.InsertBBox(true, true, part);
}

// Images go in beside the text, where SetPartitionSpacings finds them when it narrows the side
// gaps.
void TableFinder::InsertImagePartition(ColPartition *part) {
  ASSERT_HOST(part != nullptr);
  clean_part_grid_.InsertBBox(true, true, part);
}

// Cuts part from left to right and takes it over: the pieces go to the fragmented grid or are
// deleted. The blobs have to be in order of their left edges.
void TableFinder::SplitAndInsertFragmentedTextPartition(ColPartition *part) {
  ASSERT_HOST(part != nullptr);
  if (part->IsEmpty()) {
    delete part;
    return;
  }
  ASSERT_HOST(part->median_width() > 0);
  // With a median width of 12, a gap of 24 holds together and one of 25 is cut.
  const double split_gap = kSplitPartitionSize * part->median_width();
  ColPartition *right_part = part;
  bool found_split = true;
  while (found_split) {
    found_split = false;
    BLOBNBOX_C_IT blob_it(right_part->boxes());
    bool first = true;
    int largest_right = 0;
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      const TBOX &box = blob_it.data()->bounding_box();
      if (!first && box.left() - largest_right > split_gap) {
        // The cut falls in the middle of the gap: with text ending at 100 and the next blob
        // starting at 140, it is made at 120. The right part is then scanned afresh, since it may
        // hold further gaps.
        int mid_x = (box.left() + largest_right) / 2;
        ColPartition *left_part = right_part;
        right_part = left_part->SplitAt(mid_x);
        InsertFragmentedTextPartition(left_part);
        found_split = right_part != nullptr;
        break;
      }
      // The furthest right edge counts, not that of the last blob. After blobs 0 to 40 and 10 to
      // 20, one starting at 45 is 5 away, not 25.
      largest_right = first ? box.right() : std::max(largest_right, static_cast<int>(box.right()));
      first = false;
    }
  }
  // This is the piece after the last cut, or the whole partition if there was none; it is null
  // when SplitAt gave no right part.
  if (right_part != nullptr) {
    InsertFragmentedTextPartition(right_part);
  }
}

// The area asked for grows with the number of blobs. For an x-height of 20, a blob width of 10 and
// 5 blobs, the median height must exceed 10, the median width 6 and the box area 0.8 * 20 * 10 * 5
// = 800.
bool TableFinder::AllowTextPartition(const ColPartition &part) const {
  const double height_required = global_median_xheight_ * kAllowTextHeight;
  const double width_required = global_median_blob_width_ * kAllowTextWidth;
  const double area_required =
      kAllowTextArea * global_median_xheight_ * global_median_blob_width_ * part.boxes_count();
  return part.median_height() > height_required && part.median_width() > width_required &&
         part.bounding_box().area() > area_required;
}

// Looser than the partition filter: for the same x-height of 20 and blob width of 10, a blob must
// be higher than 6, wider than 4 and larger than 10 in area.
bool TableFinder::AllowBlob(const BLOBNBOX &blob) const {
  const TBOX &box = blob.bounding_box();
  return box.height() > kAllowBlobHeight * global_median_xheight_ &&
         box.width() > kAllowBlobWidth * global_median_blob_width_ &&
         box.area() > kAllowBlobArea * global_median_xheight_ * global_median_blob_width_;
}

// Heights and widths are counted per blob, so long lines weigh more than short ones, while line
// spacings are counted per partition. The spacings are read as they stand, so they must be set
// beforehand.
void TableFinder::SetGlobalSpacings(ColPartitionGrid *grid) {
  STATS xheight_stats(0, kMaxSpacing);
  STATS width_stats(0, kMaxSpacing);
  STATS ledding_stats(0, kMaxSpacing);
  ColPartitionGridSearch gsearch(grid);
  gsearch.SetUniqueReturns(true);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (!part->IsTextType()) {
      continue;
    }
    BLOBNBOX_C_IT blob_it(part->boxes());
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      const TBOX &box = blob_it.data()->bounding_box();
      xheight_stats.add(box.height(), 1);
      width_stats.add(box.width(), 1);
    }
    ledding_stats.add(part->space_above(), 1);
    ledding_stats.add(part->space_below(), 1);
  }
  // Adding 0.5 before the cast rounds to the nearest pixel: 17.6 becomes 18.
  set_global_median_xheight(static_cast<int>(xheight_stats.median() + 0.5));
  set_global_median_blob_width(static_cast<int>(width_stats.median() + 0.5));
  set_global_median_ledding(static_cast<int>(ledding_stats.median() + 0.5));
}

// A partition without a single partner on one side keeps the neighbour it had there; nothing is
// reset to null.
void TableFinder::FindNeighbors() {
  ForEachPartition(&clean_part_grid_, [&](ColPartition *part) {
    ColPartition *upper = part->SingletonPartner(true);
    if (upper != nullptr) {
      part->set_nearest_neighbor_above(upper);
    }
    ColPartition *lower = part->SingletonPartner(false);
    if (lower != nullptr) {
      part->set_nearest_neighbor_below(lower);
    }
  });
}

// all_columns is indexed by the grid row of the cell being searched, so it must cover all rows of
// grid, with null for rows without columns.
void TableFinder::SetPartitionSpacings(ColPartitionGrid *grid, ColPartitionSet **all_columns) {
  ColPartitionGridSearch gsearch(grid);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    ColPartitionSet *columns = all_columns[gsearch.GridY()];
    const TBOX &box = part->bounding_box();
    int y = part->MidY();
    if (columns != nullptr) {
      ColPartition *left_column = columns->ColumnContaining(box.left(), y);
      if (left_column != nullptr) {
        // Column edges may slant, so they are read at the partition's middle height. A partition
        // that sticks out of its column gets 0, not a negative gap.
        part->set_space_to_left(std::max(0, box.left() - left_column->LeftAtY(y)));
      }
      ColPartition *right_column = columns->ColumnContaining(box.right(), y);
      if (right_column != nullptr) {
        part->set_space_to_right(std::max(0, right_column->RightAtY(y) - box.right()));
      }
    }
    // Images beside the partition bring its side gaps closer.
    ColPartitionGridSearch hsearch(grid);
    hsearch.StartLeftRightSearch(box.left(), box.bottom(), box.top());
    ColPartition *neighbor = nullptr;
    while ((neighbor = hsearch.NextLeftRightSearch(true)) != nullptr) {
      // Only an image wholly to the left counts, and the minimum can only narrow the gap: with 80
      // to the column edge and an image ending 30 before the box, 30 is stored.
      if (neighbor->IsImageType() && neighbor->bounding_box().right() < box.left()) {
        part->set_space_to_left(
            std::min(part->space_to_left(), box.left() - neighbor->bounding_box().right()));
      }
    }
    hsearch.StartLeftRightSearch(box.left(), box.bottom(), box.top());
    while ((neighbor = hsearch.NextLeftRightSearch(false)) != nullptr) {
      if (neighbor->IsImageType() && neighbor->bounding_box().left() > box.right()) {
        part->set_space_to_right(
            std::min(part->space_to_right(), neighbor->bounding_box().left() - box.right()));
      }
    }
    ColPartition *upper = part->SingletonPartner(true);
    // Spacing runs from bottom edge to bottom edge, like leading: bottoms at 540 and 500 give 40.
    part->set_space_above(
        upper != nullptr ? std::max(0, upper->bounding_box().bottom() - box.bottom()) : INT32_MAX);
    ColPartition *lower = part->SingletonPartner(false);
    // With no single partner below, the largest value stands for open space, so in
    // FilterParagraphEndings the space above a paragraph's last line compares as the smaller one.
    part->set_space_below(
        lower != nullptr ? std::max(0, box.bottom() - lower->bounding_box().bottom()) : INT32_MAX);
  }
}

// Finds the nearest partitions above and below by position instead of by partner, within
// kMaxSpacing pixels and the bounds of the grid.
void TableFinder::SetVerticalSpacing(ColPartition *part) {
  const TBOX &part_box = part->bounding_box();
  TBOX search_box(
      part_box.left(), std::max(part_box.bottom() - kMaxSpacing, static_cast<int>(bleft().y())),
      part_box.right(), std::min(part_box.top() + kMaxSpacing, static_cast<int>(tright().y())));
  ColPartitionGridSearch rsearch(&clean_part_grid_);
  rsearch.StartRectSearch(search_box);
  ColPartition *neighbor = nullptr;
  // The start value is also the result when nothing is found, and a neighbour whose gap reaches it
  // is not recorded.
  int min_space_above = kMaxSpacing;
  int min_space_below = kMaxSpacing;
  ColPartition *above_neighbor = nullptr;
  ColPartition *below_neighbor = nullptr;
  while ((neighbor = rsearch.NextRectSearch()) != nullptr) {
    if (neighbor == part) {
      continue;
    }
    const TBOX &neighbor_box = neighbor->bounding_box();
    if (!MajorHorizontalOverlap(neighbor_box, part_box)) {
      continue;
    }
    // Median bottoms are compared, so a few descenders do not shift the distance as they would
    // shift the box.
    int gap = std::abs(part->median_bottom() - neighbor->median_bottom());
    // A neighbour whose box overlaps this one vertically is neither above nor below and is passed
    // over.
    if (neighbor_box.top() < part_box.bottom()) {
      if (gap < min_space_below) {
        min_space_below = gap;
        below_neighbor = neighbor;
      }
    } else if (part_box.top() < neighbor_box.bottom()) {
      if (gap < min_space_above) {
        min_space_above = gap;
        above_neighbor = neighbor;
      }
    }
  }
  part->set_space_above(min_space_above);
  part->set_space_below(min_space_below);
  // Unlike in FindNeighbors, a side without a neighbour is set to null here.
  part->set_nearest_neighbor_above(above_neighbor);
  part->set_nearest_neighbor_below(below_neighbor);
}

// Needs the partners found by InsertCleanPartitions. The global medians come last because their
// line spacing is taken from what SetPartitionSpacings has just stored.
void TableFinder::InitializePartitions(ColPartitionSet **all_columns) {
  FindNeighbors();
  SetPartitionSpacings(&clean_part_grid_, all_columns);
  SetGlobalSpacings(&clean_part_grid_);
}

} // namespace zorvangel
