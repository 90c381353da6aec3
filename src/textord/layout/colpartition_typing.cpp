// ColPartition members (colpartition.h): typing. Leaders told by their even
// spacing, the region and flow types set from the blobs' projection value,
// the block type by column span, and the types handed down to the blobs.
#include "colpartition.h"

#include <cmath>
#include <vector>

#include "aligned_runs.h"
#include "colpartition_internal.h"
#include "colpartitionset.h"
#include "dppoint.h"
#include "errcode.h"
#include "statistc.h"
#include "tprintf.h"

namespace zorvangel {

// Settles how a partition is typed and leaves the verdict in its blob type, flow and block type.
// The leader test and the projection-value test each read the blob list and set the partition's
// type and flow; the second then stamps both on the blobs. The column-span methods combine the
// blob type with the span to choose a block type, so they depend on the blob type being settled
// first. The leader test is the one step here that can shorten the blob list.
bool ColPartition::MarkAsLeaderIfMonospaced() {
  ASSERT_HOST(!boxes_.empty());
  bool result = false;
  int part_width = bounding_box_.width();
  STATS gap_stats(0, part_width - 1);
  STATS width_stats(0, part_width - 1);
  BLOBNBOX_C_IT it(&boxes_);
  BLOBNBOX *prev_blob = it.data();
  // Every blob is put back to neighbour flow before the spacing is judged, so one that fails the
  // test or is dropped as an outlier keeps no leader mark from before.
  prev_blob->set_flow(BTFT_NEIGHBOURS);
  width_stats.add(prev_blob->bounding_box().width(), 1);
  int blob_count = 1;
  for (it.forward(); !it.at_first(); it.forward()) {
    BLOBNBOX *blob = it.data();
    int left = blob->bounding_box().left();
    int right = blob->bounding_box().right();
    gap_stats.add(left - prev_blob->bounding_box().right(), 1);
    width_stats.add(right - left, 1);
    blob->set_flow(BTFT_NEIGHBOURS);
    prev_blob = blob;
    ++blob_count;
  }
  double median_gap = gap_stats.median();
  double median_width = width_stats.median();
  double max_width = std::max(median_gap, median_width);
  double min_width = std::min(median_gap, median_width);
  double gap_iqr = gap_stats.ile(0.75) - gap_stats.ile(0.25);
  if (textord_debug_tabfind >= 4) {
    tprintf("gap iqr = %g, blob_count=%d, limits=%g,%g\n", gap_iqr, blob_count, max_width * 0.25,
            min_width * 0.5);
  }
  // Leaders need at least this many evenly placed blobs.
  const int kMinLeaderCount = 5;
  // The gap spread must stay below a quarter of the larger median and half of the smaller. With a
  // median gap of 12 and a median width of 4 the limits are 3 and 2, so a spread of 1 passes and a
  // spread of 2 fails.
  if (gap_iqr < max_width * 0.25 && gap_iqr < min_width * 0.5 && blob_count >= kMinLeaderCount) {
    // A step runs from one blob's left edge to the next. With gap 12, width 4 and spread 1, offset
    // is 2 and the steps allowed are 14 to 18. max_step has to be taken before the offset comes
    // off min_step.
    int offset = static_cast<int>(std::ceil(gap_iqr * 2));
    int min_step = static_cast<int>(median_gap + median_width + 0.5);
    int max_step = min_step + offset;
    min_step -= offset;
    // The projection starts half a step before the partition and is a whole step longer, so a path
    // can begin and end in the white outside the blobs.
    int part_left = bounding_box_.left() - min_step / 2;
    int projection_size = part_width + min_step;
    std::vector<DPPoint> projection(projection_size);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      const TBOX &box = it.data()->bounding_box();
      int index = box.left() - part_left;
      if (index >= 0 && index < projection_size) {
        // A blob's whole area is charged at its left edge, so a path stepping through the gaps
        // stays cheap and one landing on left edges does not.
        projection[index].AddLocalCost(box.height() * box.width());
      }
    }
    DPPoint *best_end = DPPoint::Solve(min_step, max_step, false, &DPPoint::CostWithVariance,
                                       projection_size, projection.data());
    if (best_end != nullptr && best_end->total_cost() < blob_count) {
      result = true;
      // Outliers at either end are left out of the leader; they keep their
      // owner and flow.
      std::vector<BLOBNBOX *> blobs = TakeAll(&boxes_);
      auto step_of = [](const BLOBNBOX *blob, int gap) {
        return blob->bounding_box().width() + gap;
      };
      size_t first = 0;
      // Blobs go from the left while their step exceeds max_step; from the right at most one goes.
      // With max_step 18, a first blob 10 wide before a gap of 20 steps 30 and is dropped. At
      // least one blob is left in the end.
      while (first + 1 < blobs.size() &&
             step_of(blobs[first], blobs[first + 1]->bounding_box().left() -
                                       blobs[first]->bounding_box().right()) > max_step) {
        ++first;
      }
      size_t end = blobs.size();
      if (end - first >= 2 &&
          step_of(blobs[end - 1], blobs[end - 1]->bounding_box().left() -
                                      blobs[end - 2]->bounding_box().right()) > max_step) {
        --end;
      }
      bool modified_blob_list = first > 0 || end < blobs.size();
      BLOBNBOX_C_IT keep_it(&boxes_);
      for (size_t i = first; i < end; ++i) {
        blobs[i]->set_region_type(BRT_TEXT);
        blobs[i]->set_flow(BTFT_LEADER);
        keep_it.add_to_end(blobs[i]);
      }
      if (modified_blob_list) {
        ComputeLimits();
      }
      blob_type_ = BRT_TEXT;
      flow_ = BTFT_LEADER;
    } else if (textord_debug_tabfind) {
      if (best_end == nullptr) {
        tprintf("No path\n");
      } else {
        tprintf("Total cost = %d vs allowed %d\n", best_end->total_cost(), blob_count);
      }
    }
  }
  return result;
}

// Rule-line blobs vote first, and a majority of one kind settles the type whatever the value is.
// On a tie the value decides: above 1 is horizontal text, below -1 vertical text, and anything
// between stays unknown.
void ColPartition::SetRegionAndFlowTypesFromProjectionValue(int value) {
  int blob_count = 0;
  int noisy_count = 0;
  int good_blob_score = 0;
  int hline_count = 0;
  int vline_count = 0;
  BLOBNBOX_C_IT it(&boxes_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    ++blob_count;
    noisy_count += blob->NoisyNeighbours();
    good_blob_score += blob->GoodTextBlob();
    if (blob->region_type() == BRT_HLINE) {
      ++hline_count;
    }
    if (blob->region_type() == BRT_VLINE) {
      ++vline_count;
    }
  }
  flow_ = BTFT_NEIGHBOURS;
  blob_type_ = BRT_UNKNOWN;
  if (hline_count > vline_count) {
    flow_ = BTFT_NONE;
    blob_type_ = BRT_HLINE;
  } else if (vline_count > hline_count) {
    flow_ = BTFT_NONE;
    blob_type_ = BRT_VLINE;
  } else if (value < -1 || 1 < value) {
    int long_side;
    int short_side;
    if (value > 0) {
      long_side = bounding_box_.width();
      short_side = bounding_box_.height();
      blob_type_ = BRT_TEXT;
    } else {
      long_side = bounding_box_.height();
      short_side = bounding_box_.width();
      blob_type_ = BRT_VERT_TEXT;
    }
    // Many blobs, a thick line and a long one each speak for a strong chain.
    int strong_score = (blob_count >= 8 ? 1 : 0) + (short_side > 10 ? 1 : 0) +
                       (short_side * 5 < long_side ? 1 : 0);
    int magnitude = value < 0 ? -value : value;
    // Value 4 with 9 blobs in a box 400 by 30 scores 3, so the chain is raised to strong. Value -7
    // with 4 blobs in a box 8 wide and 100 high scores 1, so the strong chain falls back to a
    // chain.
    if (magnitude >= 6) {
      flow_ = BTFT_STRONG_CHAIN;
    } else if (magnitude >= 3) {
      flow_ = BTFT_CHAIN;
    } else {
      flow_ = BTFT_NEIGHBOURS;
    }
    if (flow_ == BTFT_CHAIN && strong_score == 3) {
      flow_ = BTFT_STRONG_CHAIN;
    }
    if (flow_ == BTFT_STRONG_CHAIN && value < 0 && strong_score < 2) {
      flow_ = BTFT_CHAIN;
    }
  }
  // This also overrides the text type that a value of 2 or -2 has just set. An empty partition
  // with such a weak value ends here as noise, since 0 >= 0.
  if (flow_ == BTFT_NEIGHBOURS && noisy_count >= blob_count) {
    flow_ = BTFT_NONTEXT;
    blob_type_ = BRT_NOISE;
  }
  if (AlignedBlob::WithinTestRegion(kTestLevel, bounding_box_.left(), bounding_box_.bottom())) {
    tprintf("RegionFlowTypesFromProjectionValue count=%d, noisy=%d, score=%d,", blob_count,
            noisy_count, good_blob_score);
    tprintf(" Projection value=%d, flow=%d, blob_type=%d\n", value, flow_, blob_type_);
    Print();
  }
  SetBlobTypes();
}

PolyBlockType ColPartition::PartitionType(ColumnSpanningType flow) const {
  // The inner switches have no case for a noise span, so the types that survive it, rule lines,
  // rectangular images and vertical text, go on as if flowing.
  if (flow == CST_NOISE) {
    if (blob_type_ != BRT_HLINE && blob_type_ != BRT_VLINE && blob_type_ != BRT_RECTIMAGE &&
        blob_type_ != BRT_VERT_TEXT) {
      return PBT_NOISE;
    }
    flow = CST_FLOWING;
  }
  switch (blob_type_) {
    case BRT_NOISE:
      return PBT_NOISE;
    case BRT_HLINE:
      return PBT_HORZ_LINE;
    case BRT_VLINE:
      return PBT_VERT_LINE;
    case BRT_RECTIMAGE:
    case BRT_POLYIMAGE:
      switch (flow) {
        case CST_FLOWING:
          return PBT_FLOWING_IMAGE;
        case CST_HEADING:
          return PBT_HEADING_IMAGE;
        case CST_PULLOUT:
          return PBT_PULLOUT_IMAGE;
        default:
          ASSERT_HOST(!"Undefined flow type for image!");
      }
      break;
    case BRT_VERT_TEXT:
      return PBT_VERTICAL_TEXT;
    case BRT_TEXT:
    case BRT_UNKNOWN:
    default:
      switch (flow) {
        case CST_FLOWING:
          return PBT_FLOWING_TEXT;
        case CST_HEADING:
          return PBT_HEADING_TEXT;
        case CST_PULLOUT:
          return PBT_PULLOUT_TEXT;
        default:
          ASSERT_HOST(!"Undefined flow type for text!");
      }
  }
  ASSERT_HOST(!"Should never get here!");
  return PBT_NOISE;
}

void ColPartition::SetPartitionType(int resolution, ColPartitionSet *columns) {
  int first_spanned_col = -1;
  ColumnSpanningType span_type = columns->SpanningType(
      resolution, bounding_box_.left(), bounding_box_.right(),
      std::min(bounding_box_.height(), bounding_box_.width()), MidY(), left_margin_, right_margin_,
      &first_column_, &last_column_, &first_spanned_col);
  column_set_ = columns;
  // Without a spanned column, 2 to 5 becomes 2, 3 to 6 becomes 6, and 3 to 5, both odd, takes the
  // middle, 4.
  if (first_column_ < last_column_ && span_type == CST_PULLOUT && !IsLineType()) {
    // A pull-out belongs to one place: its spanned column, else a gap it touches.
    if (first_spanned_col >= 0) {
      first_column_ = first_spanned_col;
      last_column_ = first_spanned_col;
    } else if ((first_column_ & 1) == 0) {
      last_column_ = first_column_;
    } else if ((last_column_ & 1) == 0) {
      first_column_ = last_column_;
    } else {
      first_column_ = (first_column_ + last_column_) / 2;
      last_column_ = first_column_;
    }
  }
  type_ = PartitionType(span_type);
}

// Hands the column range to the caller, without narrowing a pull-out and without touching the
// partition's own columns. It does overwrite type_.
void ColPartition::ColumnRange(int resolution, ColPartitionSet *columns, int *first_col,
                               int *last_col) {
  int first_spanned_col = -1;
  ColumnSpanningType span_type =
      columns->SpanningType(resolution, bounding_box_.left(), bounding_box_.right(),
                            std::min(bounding_box_.height(), bounding_box_.width()), MidY(),
                            left_margin_, right_margin_, first_col, last_col, &first_spanned_col);
  type_ = PartitionType(span_type);
}

// Does nothing for a partition that does not own its blobs, so a copy cannot retype them. Leader
// blobs keep their flow but still take the region type.
void ColPartition::SetBlobTypes() {
  if (!owns_blobs_) {
    return;
  }
  BLOBNBOX_C_IT it(&boxes_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    if (blob->flow() != BTFT_LEADER) {
      blob->set_flow(flow_);
    }
    blob->set_region_type(blob_type_);
    ASSERT_HOST(blob->owner() == nullptr || blob->owner() == this);
  }
}

} // namespace zorvangel
