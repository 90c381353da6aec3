// ColPartitionGrid members (colpartitiongrid.h): partners and figure
// captions. The partitions above and below each partition (left and right
// of vertical ones), their refinement, and the captions beside images.
#include "colpartitiongrid.h"

#include <algorithm>
#include <cstdint>

#include "aligned_runs.h"
#include "colpartitiongrid_internal.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Partners lie at most this many median heights (widths for vertical
// partitions) away.
const double kMaxPartnerDepth = 1.75;
// A caption has at most this many lines.
const int kMaxCaptionLines = 7;
// A caption ends at a gap greater than this fraction of the mean line
// height...
const double kMinCaptionGapHeightRatio = 0.5;
// ...and greater than this multiple of the smallest gap seen.
const double kMinCaptionGapRatio = 2.0;
// The smallest gap before any is measured.
const int kInitialSmallestGap = 32767;

} // namespace

void ColPartitionGrid::FindPartitionPartners() {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->IsVerticalType()) {
      FindVPartitionPartners(true, part);
      FindVPartitionPartners(false, part);
    } else {
      FindPartitionPartners(true, part);
      FindPartitionPartners(false, part);
    }
  }
}

void ColPartitionGrid::FindPartitionPartners(bool upper, ColPartition *part) {
  if (part->type() == PBT_NOISE) {
    return;
  }
  // Wide arithmetic: the medians of a partition without blobs are unset
  // extremes.
  const int64_t top = part->median_top();
  const int64_t bottom = part->median_bottom();
  const int64_t height = top - bottom;
  const int64_t mid_y = (bottom + top) / 2;
  const TBOX &box = part->bounding_box();
  ColPartitionGridSearch vsearch(this);
  vsearch.StartUpDownSearch(box.left(), box.right(), part->MidY());
  ColPartition *neighbour;
  ColPartition *best_neighbour = nullptr;
  int64_t best_dist = INT32_MAX;
  while ((neighbour = vsearch.NextUpDownSearch(!upper)) != nullptr) {
    if (neighbour == part || neighbour->type() == PBT_NOISE) {
      continue;
    }
    int64_t neighbour_y =
        (static_cast<int64_t>(neighbour->median_bottom()) + neighbour->median_top()) / 2;
    if (upper != (neighbour_y > mid_y)) {
      continue;
    }
    const TBOX &n_box = neighbour->bounding_box();
    bool x_overlap = n_box.left() <= box.right() && n_box.right() >= box.left();
    bool same_margins =
        n_box.left() >= part->left_margin() && box.left() >= neighbour->left_margin() &&
        box.right() <= neighbour->right_margin() && n_box.right() <= part->right_margin();
    if (!x_overlap && !same_margins) {
      continue;
    }
    if (!TypesMatch(*part, *neighbour)) {
      // Only a fallback: any acceptable neighbour replaces it.
      if (best_neighbour == nullptr) {
        best_neighbour = neighbour;
      }
      continue;
    }
    int64_t dist = upper ? neighbour->median_bottom() - top : bottom - neighbour->median_top();
    if (static_cast<double>(dist) > kMaxPartnerDepth * static_cast<double>(height)) {
      break;
    }
    if (dist < best_dist) {
      best_dist = dist;
      best_neighbour = neighbour;
    }
  }
  if (best_neighbour != nullptr) {
    part->AddPartner(upper, best_neighbour);
  }
}

void ColPartitionGrid::FindVPartitionPartners(bool to_the_left, ColPartition *part) {
  if (part->type() == PBT_NOISE) {
    return;
  }
  const int64_t left = part->median_left();
  const int64_t right = part->median_right();
  const int64_t width = right >= left ? right - left : -1;
  const int64_t mid_x = (left + right) / 2;
  const TBOX &box = part->bounding_box();
  ColPartitionGridSearch hsearch(this);
  hsearch.StartLeftRightSearch(static_cast<int>(mid_x), box.bottom(), box.top());
  ColPartition *neighbour;
  ColPartition *best_neighbour = nullptr;
  int64_t best_dist = INT32_MAX;
  while ((neighbour = hsearch.NextLeftRightSearch(to_the_left)) != nullptr) {
    if (neighbour == part || neighbour->type() == PBT_NOISE) {
      continue;
    }
    int64_t neighbour_x =
        (static_cast<int64_t>(neighbour->median_left()) + neighbour->median_right()) / 2;
    if (to_the_left != (neighbour_x < mid_x)) {
      continue;
    }
    const TBOX &n_box = neighbour->bounding_box();
    if (std::max(n_box.bottom(), box.bottom()) >= std::min(n_box.top(), box.top())) {
      continue;
    }
    if (!TypesMatch(*part, *neighbour)) {
      continue;
    }
    int64_t dist =
        to_the_left ? left - neighbour->median_right() : neighbour->median_left() - right;
    if (static_cast<double>(dist) > kMaxPartnerDepth * static_cast<double>(width)) {
      break;
    }
    if (best_neighbour == nullptr || dist < best_dist) {
      best_dist = dist;
      best_neighbour = neighbour;
    }
  }
  if (best_neighbour != nullptr) {
    part->AddPartner(to_the_left, best_neighbour);
  }
}

void ColPartitionGrid::RefinePartitionPartners(bool get_desperate) {
  ColPartitionGridSearch gsearch(this);
  // Type by type, the final pass last; refinement may merge partitions.
  for (int type = PBT_FLOWING_TEXT; type <= PBT_COUNT; ++type) {
    gsearch.StartFullSearch();
    ColPartition *part;
    while ((part = gsearch.NextFullSearch()) != nullptr) {
      part->RefinePartners(static_cast<PolyBlockType>(type), get_desperate, this);
      gsearch.RepositionIterator();
    }
  }
}

void ColPartitionGrid::FindFigureCaptions() {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (!part->IsImageType()) {
      continue;
    }
    const TBOX &part_box = part->bounding_box();
    bool debug = AlignedBlob::WithinTestRegion(kGridTestLevel, part_box.left(), part_box.bottom());
    ColPartition *best_caption = nullptr;
    int best_dist = 0;
    bool best_upper = false;
    // The nearest text partner within the image's width, below or above.
    for (int upper = 0; upper < 2; ++upper) {
      ColPartition_C_IT partner_it(upper ? part->upper_partners() : part->lower_partners());
      bool any_image = false;
      for (partner_it.mark_cycle_pt(); !partner_it.cycled_list(); partner_it.forward()) {
        if (partner_it.data()->IsImageType()) {
          any_image = true;
          break;
        }
      }
      if (any_image) {
        continue;
      }
      for (partner_it.mark_cycle_pt(); !partner_it.cycled_list(); partner_it.forward()) {
        ColPartition *partner = partner_it.data();
        if (!partner->IsTextType() || partner->type() == PBT_TABLE) {
          continue;
        }
        const TBOX &partner_box = partner->bounding_box();
        if (debug) {
          tprintf("Finding figure captions for image part:");
          part_box.print();
          tprintf("Considering partner:");
          partner_box.print();
        }
        if (partner_box.left() >= part_box.left() && partner_box.right() <= part_box.right()) {
          int dist = partner_box.y_gap(part_box);
          if (best_caption == nullptr || dist < best_dist) {
            best_dist = dist;
            best_caption = partner;
            best_upper = upper != 0;
          }
        }
      }
    }
    if (best_caption == nullptr) {
      continue;
    }
    if (debug) {
      tprintf("Best caption candidate:");
      best_caption->bounding_box().print();
    }
    // Measure the run of single partners from the candidate on: it ends at
    // a gap much bigger than the lines and the gaps before it.
    int line_count = 0;
    int biggest_gap = 0;
    int smallest_gap = kInitialSmallestGap;
    int total_height = 0;
    int mean_height = 0;
    ColPartition *end_partner = nullptr;
    ColPartition *next_partner = nullptr;
    for (ColPartition *partner = best_caption; partner != nullptr && line_count <= kMaxCaptionLines;
         partner = next_partner) {
      if (!partner->IsTextType()) {
        end_partner = partner;
        break;
      }
      ++line_count;
      total_height += partner->bounding_box().height();
      next_partner = partner->SingletonPartner(best_upper);
      if (next_partner != nullptr) {
        int gap = partner->bounding_box().y_gap(next_partner->bounding_box());
        if (gap > biggest_gap) {
          biggest_gap = gap;
          end_partner = next_partner;
          mean_height = total_height / line_count;
        } else if (gap < smallest_gap) {
          smallest_gap = gap;
        }
        if (biggest_gap > mean_height * kMinCaptionGapHeightRatio &&
            biggest_gap > smallest_gap * kMinCaptionGapRatio) {
          break;
        }
      }
    }
    if (debug) {
      tprintf("Line count=%d, biggest gap %d, smallest%d, mean height %d\n", line_count,
              biggest_gap, smallest_gap, mean_height);
      if (end_partner != nullptr) {
        tprintf("End partner:");
        end_partner->bounding_box().print();
      }
    }
    if (next_partner == nullptr && line_count <= kMaxCaptionLines) {
      end_partner = nullptr; // The chain ended within the caption limit.
    }
    if (line_count <= kMaxCaptionLines) {
      // The marked lines are those counted above, so a chain that loops
      // back on itself is marked once round.
      int marked = 0;
      for (ColPartition *partner = best_caption;
           partner != nullptr && partner != end_partner && marked < line_count;
           partner = partner->SingletonPartner(best_upper)) {
        partner->set_type(PBT_CAPTION_TEXT);
        partner->SetBlobTypes();
        ++marked;
        if (debug) {
          tprintf("Set caption type for partition:");
          partner->bounding_box().print();
        }
      }
    }
  }
}

} // namespace zorvangel
