#include "tablefind.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "colpartitionset.h"
#include "statistc.h"
#include "tablerecog.h"

namespace zorvangel {

BOOL_VAR(textord_tablefind_recognize_tables, false,
         "Enables the table recognizer for table layout and filtering.");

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
// Column histograms: fewer rows than this are no table; the threshold
// fractions of the peak; gaps wider than this many x-heights count.
const int kMinRowsInTable = 3;
const int kLargePeak = 5;
const double kLargePeakThreshold = 0.45;
const double kSmallPeakThreshold = 0.35;
const double kMaxXProjectionGapFactor = 2.0;
// Column blocks join while their edges stay this close, rows this close.
const int kMaxColumnEdgeShift = 20;
const int kMaxRowGap = 4;
// A segment this much inside another is absorbed by it.
const double kMinOverlapFraction = 0.9;
// A partition this much inside a table belongs to it.
const double kMinOverlapWithTable = 0.6;
// A rule line belongs to a table when most partitions beside it have more
// than this many median heights of space on one side.
const int kMaxHorizontalLineSpacingFactor = 10;
// Column headers lie within this many median heights above a table.
const int kMaxColumnHeaderDistance = 4;
// The recognizer ignores text taller than this many x-heights and wants
// tables at least this many grid rows high.
const double kMaxTableTextHeight = 2.0;
const double kMinTableHeightInRows = 1.5;

// The share of b's area that lies inside a; 0 for a box without area.
static double OverlapFraction(const TBOX &b, const TBOX &a) {
  int area = b.area();
  if (area <= 0) {
    return 0.0;
  }
  return static_cast<double>(b.intersection(a).area()) / area;
}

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

// Whether the common x range covers at least half of either box.
static bool MajorHorizontalOverlap(const TBOX &a, const TBOX &b) {
  int overlap = b.width();
  if (b.left() < a.left()) {
    overlap -= a.left() - b.left();
  }
  if (b.right() > a.right()) {
    overlap -= b.right() - a.right();
  }
  return overlap >= b.width() / 2 || overlap >= a.width() / 2;
}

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

void TableFinder::InsertCleanPartitions(ColPartitionGrid *grid, TO_BLOCK *) {
  SetGlobalSpacings(grid);
  ColPartitionGridSearch gsearch(grid);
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
    clean_part->ComputeLimits();
    ColPartition *fragmented = clean_part->CopyButDontOwnBlobs();
    InsertTextPartition(clean_part);
    SplitAndInsertFragmentedTextPartition(fragmented);
    if (leader_part != nullptr) {
      leader_part->ComputeLimits();
      InsertLeaderPartition(leader_part);
    }
  }
  clean_part_grid_.FindPartitionPartners();
  clean_part_grid_.RefinePartitionPartners(false);
}

// Stores part in grid when keep holds, else deletes it.
static void InsertOrDelete(ColPartitionGrid *grid, ColPartition *part, bool keep) {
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

void TableFinder::InsertLeaderPartition(ColPartition *part) {
  ASSERT_HOST(part != nullptr);
  InsertOrDelete(&leader_and_ruling_grid_, part,
                 !part->IsEmpty() && part->bounding_box().area() > 0);
}

void TableFinder::InsertRulingPartition(ColPartition *part) {
  ASSERT_HOST(part != nullptr);
  leader_and_ruling_grid_.InsertBBox(true, true, part);
}

void TableFinder::InsertImagePartition(ColPartition *part) {
  ASSERT_HOST(part != nullptr);
  clean_part_grid_.InsertBBox(true, true, part);
}

void TableFinder::SplitAndInsertFragmentedTextPartition(ColPartition *part) {
  ASSERT_HOST(part != nullptr);
  if (part->IsEmpty()) {
    delete part;
    return;
  }
  ASSERT_HOST(part->median_width() > 0);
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
        int mid_x = (box.left() + largest_right) / 2;
        ColPartition *left_part = right_part;
        right_part = left_part->SplitAt(mid_x);
        InsertFragmentedTextPartition(left_part);
        found_split = right_part != nullptr;
        break;
      }
      largest_right = first ? box.right() : std::max(largest_right, static_cast<int>(box.right()));
      first = false;
    }
  }
  if (right_part != nullptr) {
    InsertFragmentedTextPartition(right_part);
  }
}

bool TableFinder::AllowTextPartition(const ColPartition &part) const {
  const double height_required = global_median_xheight_ * kAllowTextHeight;
  const double width_required = global_median_blob_width_ * kAllowTextWidth;
  const double area_required =
      kAllowTextArea * global_median_xheight_ * global_median_blob_width_ * part.boxes_count();
  return part.median_height() > height_required && part.median_width() > width_required &&
         part.bounding_box().area() > area_required;
}

bool TableFinder::AllowBlob(const BLOBNBOX &blob) const {
  const TBOX &box = blob.bounding_box();
  return box.height() > kAllowBlobHeight * global_median_xheight_ &&
         box.width() > kAllowBlobWidth * global_median_blob_width_ &&
         box.area() > kAllowBlobArea * global_median_xheight_ * global_median_blob_width_;
}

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
  set_global_median_xheight(static_cast<int>(xheight_stats.median() + 0.5));
  set_global_median_blob_width(static_cast<int>(width_stats.median() + 0.5));
  set_global_median_ledding(static_cast<int>(ledding_stats.median() + 0.5));
}

void TableFinder::FindNeighbors() {
  ColPartitionGridSearch gsearch(&clean_part_grid_);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    ColPartition *upper = part->SingletonPartner(true);
    if (upper != nullptr) {
      part->set_nearest_neighbor_above(upper);
    }
    ColPartition *lower = part->SingletonPartner(false);
    if (lower != nullptr) {
      part->set_nearest_neighbor_below(lower);
    }
  }
}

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
    part->set_space_above(
        upper != nullptr ? std::max(0, upper->bounding_box().bottom() - box.bottom()) : INT32_MAX);
    ColPartition *lower = part->SingletonPartner(false);
    part->set_space_below(
        lower != nullptr ? std::max(0, box.bottom() - lower->bounding_box().bottom()) : INT32_MAX);
  }
}

void TableFinder::SetVerticalSpacing(ColPartition *part) {
  const TBOX &part_box = part->bounding_box();
  TBOX search_box(
      part_box.left(), std::max(part_box.bottom() - kMaxSpacing, static_cast<int>(bleft().y())),
      part_box.right(), std::min(part_box.top() + kMaxSpacing, static_cast<int>(tright().y())));
  ColPartitionGridSearch rsearch(&clean_part_grid_);
  rsearch.StartRectSearch(search_box);
  ColPartition *neighbor = nullptr;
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
    int gap = std::abs(part->median_bottom() - neighbor->median_bottom());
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
  part->set_nearest_neighbor_above(above_neighbor);
  part->set_nearest_neighbor_below(below_neighbor);
}

void TableFinder::InitializePartitions(ColPartitionSet **all_columns) {
  FindNeighbors();
  SetPartitionSpacings(&clean_part_grid_, all_columns);
  SetGlobalSpacings(&clean_part_grid_);
}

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
  ColPartitionGridSearch gsearch(&clean_part_grid_);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (!part->IsTextType()) {
      continue;
    }
    if (part->median_height() > kMaxTablePartitionHeight * global_median_xheight_) {
      continue;
    }
    if (HasWideOrNoInterWordGap(part) || HasLeaderAdjacent(*part)) {
      part->MarkAsTable();
    }
  }
}

void TableFinder::FilterParagraphEndings() {
  ColPartitionGridSearch gsearch(&clean_part_grid_);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->type() != PBT_TABLE) {
      continue;
    }
    ColPartition *upper = part->nearest_neighbor_above();
    if (upper == nullptr || upper->type() != PBT_FLOWING_TEXT) {
      continue;
    }
    const TBOX &box = part->bounding_box();
    const TBOX &upper_box = upper->bounding_box();
    if (upper_box.width() < kParagraphEndingWidthRatio * box.width()) {
      continue;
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
      continue;
    }
    if (!part->MatchingSizes(*upper) ||
        !part->MatchingStrokeWidth(*upper, kMatchingStrokeFraction, kMatchingStrokeConstant)) {
      continue;
    }
    if (part->space_to_left() > kMaxParagraphEndingLeftSpace * part->median_height()) {
      continue;
    }
    if (upper_box.width() < kMinParagraphEndingTextToWhitespaceRatio * upper->space_to_right()) {
      continue;
    }
    if (part->space_above() >= part->space_below() ||
        part->space_above() > kMaxParagraphEndingLeading * global_median_ledding_) {
      continue;
    }
    part->UnmarkTable();
  }
}

void TableFinder::FilterHeaderAndFooter() {
  ColPartition *header = nullptr;
  ColPartition *footer = nullptr;
  int max_top = 0;
  int min_bottom = 0;
  ColPartitionGridSearch gsearch(&clean_part_grid_);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (!part->IsTextType()) {
      continue;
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
  }
  if (header != nullptr && header->type() == PBT_TABLE) {
    header->UnmarkTable();
  }
  if (footer != nullptr && footer->type() == PBT_TABLE) {
    footer->UnmarkTable();
  }
}

void TableFinder::SmoothTablePartitionRuns() {
  ColPartitionGridSearch gsearch(&clean_part_grid_);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->type() == PBT_UNKNOWN || part->type() >= PBT_TABLE) {
      continue;
    }
    ColPartition *upper = part->nearest_neighbor_above();
    ColPartition *lower = part->nearest_neighbor_below();
    if (upper == nullptr || lower == nullptr) {
      continue;
    }
    if (upper->type() == PBT_TABLE && lower->type() == PBT_TABLE) {
      part->MarkAsTable();
    }
  }
  gsearch.StartFullSearch();
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->type() != PBT_TABLE) {
      continue;
    }
    ColPartition *upper = part->nearest_neighbor_above();
    ColPartition *lower = part->nearest_neighbor_below();
    if (upper != nullptr && upper->type() != PBT_TABLE && lower != nullptr &&
        lower->type() != PBT_TABLE) {
      part->UnmarkTable();
    }
  }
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
    if (xprojection[i - 1] == 1 && xprojection[i] == 0) {
      run_start = i;
    }
    if (run_start != -1 && xprojection[i - 1] == 0 && xprojection[i] == 1) {
      largest_gap = std::max(largest_gap, i - run_start);
      run_start = -1;
    }
  }
  return largest_gap > kMaxXProjectionGapFactor * global_median_xheight_;
}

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

bool TableFinder::ConsecutiveBoxes(const TBOX &b1, const TBOX &b2) {
  return std::abs(b1.left() - b2.left()) < kMaxColumnEdgeShift &&
         std::abs(b1.right() - b2.right()) < kMaxColumnEdgeShift &&
         (std::abs(b1.top() - b2.bottom()) <= kMaxRowGap ||
          std::abs(b2.top() - b1.bottom()) <= kMaxRowGap);
}

void TableFinder::SetColumnsType(ColSegment_LIST *column_blocks) {
  ColSegment_IT it(column_blocks);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColSegment *seg = it.data();
    int num_table_cells = 0;
    int num_text_cells = 0;
    ColPartitionGridSearch rsearch(&clean_part_grid_);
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
    if (num_table_cells == 0 && num_text_cells == 0) {
      delete it.extract();
    } else {
      seg->set_num_table_cells(num_table_cells);
      seg->set_num_text_cells(num_text_cells);
      seg->set_type();
    }
  }
}

void TableFinder::MoveColSegmentsToGrid(ColSegment_LIST *segments, ColSegmentGrid *col_seg_grid) {
  ColSegment_IT it(segments);
  while (!it.empty()) {
    it.move_to_first();
    col_seg_grid->InsertBBox(true, true, it.extract());
  }
}

// Grows every segment of the grid that wanted() accepts over its
// neighbours in the box that search_box() gives for its current box: a
// neighbour mostly inside absorb_box() is absorbed; one that joins() is
// absorbed too and the search starts again from the grown box. A grown
// segment is inserted again with its new box.
template <class Wanted, class SearchBox, class AbsorbBox, class Joins, class Stop>
static void MergeSegments(ColSegmentGrid *grid, Wanted wanted, SearchBox search_box,
                          AbsorbBox absorb_box, Joins joins, Stop stop) {
  ColSegmentGridSearch gsearch(grid);
  gsearch.StartFullSearch();
  ColSegment *seg = nullptr;
  while (!stop() && (seg = gsearch.NextFullSearch()) != nullptr) {
    if (!wanted(seg)) {
      continue;
    }
    bool modified = false;
    bool neighbor_found = false;
    do {
      neighbor_found = false;
      const TBOX box = search_box(seg->bounding_box());
      ColSegmentGridSearch rsearch(grid);
      rsearch.StartRectSearch(box);
      ColSegment *neighbor = nullptr;
      while ((neighbor = rsearch.NextRectSearch()) != nullptr) {
        if (neighbor == seg) {
          continue;
        }
        const TBOX neighbor_box = neighbor->bounding_box();
        if (OverlapFraction(neighbor_box, absorb_box(box, seg->bounding_box())) <
            kMinOverlapFraction) {
          if (!joins(seg->bounding_box(), box, *neighbor)) {
            continue;
          }
          neighbor_found = true;
        }
        seg->InsertBox(neighbor_box);
        modified = true;
        rsearch.RemoveBBox();
        gsearch.RepositionIterator();
        delete neighbor;
      }
    } while (neighbor_found);
    if (modified) {
      gsearch.RemoveBBox();
      grid->InsertBBox(true, true, seg);
      gsearch.RepositionIterator();
    }
  }
}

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

void TableFinder::GetTableColumns(ColSegment_LIST *table_columns) {
  ColSegment_IT it(table_columns);
  ColPartitionGridSearch gsearch(&clean_part_grid_);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->inside_table_column() || part->type() != PBT_TABLE) {
      continue;
    }
    const TBOX &box = part->bounding_box();
    auto *column = new ColSegment();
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
      it.add_to_end(column);
    } else {
      part->set_inside_table_column(false);
      delete column;
    }
  }
}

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
  while ((table = gsearch.NextFullSearch()) != nullptr) {
    const TBOX table_box = table->bounding_box();
    TBOX grown_box = table_box;
    // A stopped page's tables are dropped at the end: they need not grow.
    if (!Stopped()) {
      GrowTableBox(table_box, &grown_box);
    }
    if (!grown_box.null_box()) {
      auto *grown = new ColSegment();
      grown->InsertBox(grown_box);
      it.add_to_end(grown);
    }
    gsearch.RemoveBBox();
    delete table;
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
    StructuredTable *table = recognizer.RecognizeTable(found_table->bounding_box());
    if (table == nullptr) {
      delete found_table;
      continue;
    }
    found_table->set_bounding_box(table->bounding_box());
    delete table;
    good_it.add_to_end(found_table);
  }
  table_grid_.Clear();
  ColSegment_C_IT insert_it(&good_tables);
  for (insert_it.mark_cycle_pt(); !insert_it.cycled_list(); insert_it.forward()) {
    table_grid_.InsertBBox(true, true, insert_it.data());
  }
}

void TableFinder::MakeTableBlocks(ColPartitionGrid *grid, ColPartitionSet **all_columns,
                                  const WidthCallback &width_cb) {
  // The page's own partitions never keep a table mark of their own.
  ColPartitionGridSearch gsearch(grid);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->type() == PBT_TABLE) {
      part->UnmarkTable();
    }
  }
  ColSegmentGridSearch table_search(&table_grid_);
  table_search.StartFullSearch();
  ColSegment *table = nullptr;
  while ((table = table_search.NextFullSearch()) != nullptr) {
    const TBOX &table_box = table->bounding_box();
    ColPartition *table_partition = nullptr;
    ColPartitionGridSearch rectsearch(grid);
    rectsearch.StartRectSearch(table_box);
    while ((part = rectsearch.NextRectSearch()) != nullptr) {
      if (!part->IsTextType()) {
        continue;
      }
      if (OverlapFraction(part->bounding_box(), table_box) <= kMinOverlapWithTable) {
        continue;
      }
      rectsearch.RemoveBBox();
      if (table_partition == nullptr) {
        table_partition = part;
      } else {
        table_partition->Absorb(part, width_cb);
      }
    }
    if (table_partition == nullptr) {
      continue;
    }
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

bool TableFinder::Stopped() {
  if (!stopped_) {
    stopped_ = ShouldStop(stop_test_);
  }
  return stopped_;
}

void TableFinder::LocateTables(ColPartitionGrid *grid, ColPartitionSet **all_columns,
                               WidthCallback width_cb, const FCOORD &) {
  InitializePartitions(all_columns);
  MarkTablePartitions();
  if (Stopped()) {
    return;
  }

  ColSegment_LIST column_blocks;
  GetColumnBlocks(all_columns, &column_blocks);
  SetColumnsType(&column_blocks);
  MoveColSegmentsToGrid(&column_blocks, &col_seg_grid_);
  GridMergeColumnBlocks();

  ColSegment_LIST table_columns;
  GetTableColumns(&table_columns);
  ColSegment_LIST table_regions;
  GetTableRegions(&table_columns, &table_regions);
  MoveColSegmentsToGrid(&table_regions, &table_grid_);

  GridMergeTableRegions();
  AdjustTableBoundaries();
  GridMergeTableRegions();

  DeleteSingleColumnTables();
  if (textord_tablefind_recognize_tables && !Stopped()) {
    RecognizeTables();
    GridMergeTableRegions();
    RecognizeTables();
  }
  // A stopped search leaves the page without tables rather than with the
  // half-merged ones.
  if (Stopped()) {
    return;
  }
  MakeTableBlocks(grid, all_columns, width_cb);
}

} // namespace zorvangel
