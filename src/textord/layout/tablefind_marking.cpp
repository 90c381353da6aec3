// TableFinder members (tablefind.h): candidate marking. Partitions with wide
// gaps or leaders beside them are marked as table rows, then paragraph
// endings, headers and footers are unmarked and the runs smoothed.
#include "tablefind.h"

#include <algorithm>

#include "tablefind_internal.h"

namespace zorvangel {

// Leaders are looked for this many x-heights above and below a partition.
const int kAdjacentLeaderSearchPadding = 2;
// Gap test of a line, in median heights: short lines with few blobs are
// table-like at once; overlaps below the first count as touching; gaps
// above it are wide; long lines are prose; gaps below the last mean no gap.
const double kMaxTableLineWidth = 10.0;
const int kMaxTableLineBlobs = 10;
const double kMaxBlobOverlapFactor = 4.0;
const double kMaxGapInTextPartition = 4.0;
const double kMinProseLineWidth = 20.0;
const int kMinProseLineBlobs = 20;
const double kMinMaxGapInTextPartition = 0.5;
// Taller partitions than this many x-heights are not marked locally.
const double kMaxTablePartitionHeight = 2.0;
// Paragraph endings: the line above is this much wider, the line's middle
// this much nearer the margin, its left gap at most this many heights, and
// the line above at least this many times its own right gap.
const double kParagraphEndingWidthRatio = 2.0;
const double kParagraphEndingCentreRatio = 1.3;
const double kMaxParagraphEndingLeftSpace = 3.0;
const double kMinParagraphEndingTextToWhitespaceRatio = 3.0;
const double kMaxParagraphEndingLeading = 2.0;
const double kMatchingStrokeFraction = 0.25;
const double kMatchingStrokeConstant = 2.0;

bool TableFinder::HasWideOrNoInterWordGap(ColPartition *part) const {
  ASSERT_HOST(part->IsTextType());
  const double height = part->median_height();
  const int part_width = part->bounding_box().width();
  const int num_blobs = part->boxes_count();
  if (part_width < kMaxTableLineWidth * height && num_blobs < kMaxTableLineBlobs) {
    return true;
  }
  int previous_right = 0;
  bool first = true;
  int largest_gap = -1;
  BLOBNBOX_C_IT blob_it(part->boxes());
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    const TBOX &box = blob_it.data()->bounding_box();
    if (first) {
      previous_right = box.right();
      first = false;
      continue;
    }
    int gap = box.left() - previous_right;
    if (gap < 0 && -gap < kMaxBlobOverlapFactor * height) {
      // Touching pieces of one glyph or word: the edge moves on.
      previous_right = std::max(previous_right, static_cast<int>(box.right()));
      continue;
    }
    if (gap > kMaxGapInTextPartition * height) {
      return true;
    }
    largest_gap = std::max(largest_gap, gap);
    previous_right = box.right();
  }
  if (part_width > kMinProseLineWidth * height || num_blobs > kMinProseLineBlobs) {
    return false;
  }
  if (largest_gap == -1) {
    return true;
  }
  return largest_gap < kMinMaxGapInTextPartition * height;
}

bool TableFinder::HasLeaderAdjacent(const ColPartition &part) {
  if (part.flow() == BTFT_LEADER) {
    return true;
  }
  const int padding = kAdjacentLeaderSearchPadding * global_median_xheight_;
  const TBOX &box = part.bounding_box();
  const int top = box.top() + padding;
  const int bottom = box.bottom() - padding;
  ColPartitionGridSearch hsearch(&leader_and_ruling_grid_);
  for (bool right_to_left : {true, false}) {
    hsearch.StartLeftRightSearch(right_to_left ? box.right() : box.left(), bottom, top);
    ColPartition *leader = nullptr;
    while ((leader = hsearch.NextLeftRightSearch(right_to_left)) != nullptr) {
      if (leader->flow() != BTFT_LEADER) {
        continue;
      }
      ASSERT_HOST(&part != leader);
      if (!part.IsInSameColumnAs(*leader)) {
        break;
      }
      if (!leader->VSignificantCoreOverlap(part)) {
        continue;
      }
      return true;
    }
  }
  return false;
}

void TableFinder::MarkPartitionsUsingLocalInformation() {
  ForEachPartition(&clean_part_grid_, [&](ColPartition *part) {
    if (!part->IsTextType()) {
      return;
    }
    if (part->median_height() > kMaxTablePartitionHeight * global_median_xheight_) {
      return;
    }
    if (HasWideOrNoInterWordGap(part) || HasLeaderAdjacent(*part)) {
      part->MarkAsTable();
    }
  });
}

void TableFinder::FilterParagraphEndings() {
  ForEachPartition(&clean_part_grid_, [&](ColPartition *part) {
    if (part->type() != PBT_TABLE) {
      return;
    }
    ColPartition *upper = part->nearest_neighbor_above();
    if (upper == nullptr || upper->type() != PBT_FLOWING_TEXT) {
      return;
    }
    const TBOX &box = part->bounding_box();
    const TBOX &upper_box = upper->bounding_box();
    if (upper_box.width() < kParagraphEndingWidthRatio * box.width()) {
      return;
    }
    // The middle of a last line lies much nearer the starting margin than
    // the middle of the line above it.
    int mid = (box.left() + box.right()) / 2;
    int upper_mid = (upper_box.left() + upper_box.right()) / 2;
    int current_spacing = 0;
    int upper_spacing = 0;
    if (left_to_right_language_) {
      int margin = std::min(box.left(), upper_box.left());
      current_spacing = mid - margin;
      upper_spacing = upper_mid - margin;
    } else {
      int margin = std::max(box.right(), upper_box.right());
      current_spacing = margin - mid;
      upper_spacing = margin - upper_mid;
    }
    if (current_spacing * kParagraphEndingCentreRatio > upper_spacing) {
      return;
    }
    if (!part->MatchingSizes(*upper) ||
        !part->MatchingStrokeWidth(*upper, kMatchingStrokeFraction, kMatchingStrokeConstant)) {
      return;
    }
    if (part->space_to_left() > kMaxParagraphEndingLeftSpace * part->median_height()) {
      return;
    }
    if (upper_box.width() < kMinParagraphEndingTextToWhitespaceRatio * upper->space_to_right()) {
      return;
    }
    if (part->space_above() >= part->space_below() ||
        part->space_above() > kMaxParagraphEndingLeading * global_median_ledding_) {
      return;
    }
    part->UnmarkTable();
  });
}

void TableFinder::FilterHeaderAndFooter() {
  ColPartition *header = nullptr;
  ColPartition *footer = nullptr;
  int max_top = 0;
  int min_bottom = 0;
  ForEachPartition(&clean_part_grid_, [&](ColPartition *part) {
    if (!part->IsTextType()) {
      return;
    }
    const TBOX &box = part->bounding_box();
    if (header == nullptr || box.top() > max_top) {
      header = part;
      max_top = box.top();
    }
    if (footer == nullptr || box.bottom() < min_bottom) {
      footer = part;
      min_bottom = box.bottom();
    }
  });
  if (header != nullptr && header->type() == PBT_TABLE) {
    header->UnmarkTable();
  }
  if (footer != nullptr && footer->type() == PBT_TABLE) {
    footer->UnmarkTable();
  }
}

void TableFinder::SmoothTablePartitionRuns() {
  ForEachPartition(&clean_part_grid_, [&](ColPartition *part) {
    if (part->type() == PBT_UNKNOWN || part->type() >= PBT_TABLE) {
      return;
    }
    ColPartition *upper = part->nearest_neighbor_above();
    ColPartition *lower = part->nearest_neighbor_below();
    if (upper == nullptr || lower == nullptr) {
      return;
    }
    if (upper->type() == PBT_TABLE && lower->type() == PBT_TABLE) {
      part->MarkAsTable();
    }
  });
  ForEachPartition(&clean_part_grid_, [&](ColPartition *part) {
    if (part->type() != PBT_TABLE) {
      return;
    }
    ColPartition *upper = part->nearest_neighbor_above();
    ColPartition *lower = part->nearest_neighbor_below();
    if (upper != nullptr && upper->type() != PBT_TABLE && lower != nullptr &&
        lower->type() != PBT_TABLE) {
      part->UnmarkTable();
    }
  });
}

void TableFinder::FilterFalseAlarms() {
  FilterParagraphEndings();
  FilterHeaderAndFooter();
}

void TableFinder::MarkTablePartitions() {
  MarkPartitionsUsingLocalInformation();
  FilterFalseAlarms();
  SmoothTablePartitionRuns();
  FilterFalseAlarms();
}

} // namespace zorvangel
