// StrokeWidth members (strokewidth.h): diacritics and noise. Small blobs
// near a larger base are joined to it; when that makes the partitions
// overlap far more than before, the page is noisy: its partitions are
// dropped and the diacritics among the noise handed to the caller.
#include "strokewidth.h"

#include <algorithm>
#include <memory>

#include "aligned_runs.h"
#include "colpartition.h"
#include "colpartitiongrid.h"
#include "helpers.h"
#include "photo_mask.h"
#include "strokewidth_internal.h"
#include "textlineprojection.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// A diacritic's base is at least this many times as tall as the diacritic.
const double kMinDiacriticBaseRatio = 1.0625;
// Where a base is sought round a diacritic, in cells.
const double kDiacriticXMarginCells = 7.0;
// With cells of 20 pixels the search reaches 140 to either side but only 35 above and below.
const double kDiacriticYMarginCells = 1.75;
// Largest text-line distance from a diacritic to its base, in base heights.
const double kDiacriticDistanceRatio = 1.25;
// A page is noisy when merging diacritics grows the partition overlap this
// many times, and beyond this fraction of the page area.
const double kNoiseOverlapGrowthFactor = 4.0;
// A page of 2560 by 3200 must have an overlap of more than 16000.
const double kNoiseOverlapAreaFactor = 1.0 / 512;

} // namespace

// Looks for bases in this object's grid, while small_grid holds noise and medium blobs to bridge
// the gaps towards a base. Diacritics found among the medium blobs move to the end of the noise
// list, where MergeDiacritics picks them up. The noise blobs are tested first, so the ones moved
// there are not tested again.
void StrokeWidth::TestDiacritics(ColPartitionGrid *part_grid, TO_BLOCK *block) {
  BlobGrid small_grid(gridsize(), bleft(), tright());
  small_grid.InsertBlobList(&block->noise_blobs);
  small_grid.InsertBlobList(&block->blobs);
  int small_diacritics = 0;
  int medium_diacritics = 0;
  BLOBNBOX_IT small_it(&block->noise_blobs);
  for (small_it.mark_cycle_pt(); !small_it.cycled_list(); small_it.forward()) {
    BLOBNBOX *blob = small_it.data();
    if (blob->owner() == nullptr && !blob->IsDiacritic() && DiacriticBlob(&small_grid, blob)) {
      ++small_diacritics;
    }
  }
  BLOBNBOX_IT blob_it(&block->blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    // Also catches the partner of a blob whose two-blob partition was dissolved below: only the
    // current blob is moved then, and the other follows when the loop reaches it.
    if (blob->IsDiacritic()) {
      small_it.add_to_end(blob_it.extract());
      continue;
    }
    ColPartition *part = blob->owner();
    bool stays = true;
    bool report = true;
    if (part == nullptr) {
      if (DiacriticBlob(&small_grid, blob)) {
        ++medium_diacritics;
        // Out of this grid, the blob can no longer be offered as a base or neighbour to the blobs
        // tested after it. Its entry in small_grid stays valid, since the blob only changes lists.
        RemoveBBox(blob);
        small_it.add_to_end(blob_it.extract());
        stays = false;
      }
    } else if (!part->block_owned() && part->boxes_count() <= 2) {
      // A partition of one or two blobs that all qualify is dissolved.
      BLOBNBOX_C_IT box_it(part->boxes());
      for (box_it.mark_cycle_pt(); !box_it.cycled_list(); box_it.forward()) {
        if (!DiacriticBlob(&small_grid, box_it.data())) {
          break;
        }
      }
      // The cycle is complete only if no blob broke out of the loop, that is, all of them found a
      // base.
      if (box_it.cycled_list()) {
        for (box_it.mark_cycle_pt(); !box_it.cycled_list(); box_it.forward()) {
          BLOBNBOX *box = box_it.extract();
          // The blobs outlive the partition, so their owner is reset before it is deleted;
          // likewise the partition leaves part_grid first, which would otherwise keep a dangling
          // pointer.
          box->set_owner(nullptr);
          RemoveBBox(box);
          ++medium_diacritics;
        }
        small_it.add_to_end(blob_it.extract());
        part_grid->RemoveBBox(part);
        delete part;
        stays = false;
      } else {
        report = false;
      }
    }
    if (stays && report) {
      const TBOX &box = blob->bounding_box();
      if (AlignedBlob::WithinTestRegion(2, box.left(), box.bottom())) {
        tprintf("Blob not available to be a diacritic at:");
        box.print();
      }
    }
  }
  if (textord_tabfind_show_strokewidths) {
    tprintf("Found %d small diacritics, %d medium\n", small_diacritics, medium_diacritics);
  }
}

// Keeps two candidates, the nearest one above or below and the nearest one beside, and chooses
// between them after the search. Success has a side effect: the base and its vertical range are
// recorded on small_blob, which MergeDiacritics relies on.
bool StrokeWidth::DiacriticBlob(BlobGrid *small_grid, BLOBNBOX *small_blob) {
  BlobRegionType type = small_blob->region_type();
  if (BLOBNBOX::IsLineType(type) || BLOBNBOX::IsImageType(type) || type == BRT_VERT_TEXT) {
    return false;
  }
  TBOX small_box(small_blob->bounding_box());
  bool debug = AlignedBlob::WithinTestRegion(2, small_box.left(), small_box.bottom());
  if (debug) {
    tprintf("Testing blob for diacriticness at:");
    small_box.print();
  }
  // The product is truncated: a diacritic 16 high needs a base of 17, while below 16 the limit is
  // the diacritic's own height.
  int min_height = static_cast<int>(small_box.height() * kMinDiacriticBaseRatio);
  int x_margin = IntCastRounded(gridsize() * kDiacriticXMarginCells);
  int y_margin = IntCastRounded(gridsize() * kDiacriticYMarginCells);
  TBOX search_box = PaddedBox(small_box, x_margin, y_margin);
  BlobGridSearch rsearch(this);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(search_box);
  BLOBNBOX *best_x_blob = nullptr;
  int best_x_gap = 0;
  TBOX best_x_box;
  BLOBNBOX *best_y_blob = nullptr;
  int best_y_dist = 0;
  BLOBNBOX *neighbour;
  while ((neighbour = rsearch.NextRectSearch()) != nullptr) {
    BlobRegionType n_type = neighbour->region_type();
    // Comparing owners excludes blobs of the same partition, and for an unowned diacritic all
    // unowned blobs, since null equals null.
    if (BLOBNBOX::IsLineType(n_type) || BLOBNBOX::IsImageType(n_type) || neighbour == small_blob ||
        neighbour->owner() == small_blob->owner()) {
      continue;
    }
    const TBOX &nbox = neighbour->bounding_box();
    ColPartition *n_part = neighbour->owner();
    // A base must already be part of a chained, non-vertical text line; loose blobs would let
    // specks of noise vouch for each other.
    if (n_part == nullptr || n_part->IsVerticalType() ||
        (neighbour->flow() != BTFT_CHAIN && neighbour->flow() != BTFT_STRONG_CHAIN)) {
      if (debug) {
        tprintf("Neighbour not strong enough:");
        nbox.print();
      }
      continue;
    }
    if (nbox.height() < min_height) {
      if (debug) {
        tprintf("Neighbour not big enough:");
        nbox.print();
      }
      continue;
    }
    int x_gap = small_box.x_gap(nbox);
    // Without a projection the distance is 0, so the limit below rejects nothing and the first
    // acceptable neighbour beside the blob wins. With one, a line of median height 40 accepts
    // distances up to 50.
    int dist = projection_ != nullptr
                   ? projection_->DistanceOfBoxFromBox(small_box, nbox, true, denorm_, debug)
                   : 0;
    if (dist > kDiacriticDistanceRatio * n_part->median_height()) {
      if (debug) {
        tprintf("Neighbour with median size %d too far away:", n_part->median_height());
        nbox.print();
      }
      continue;
    }
    if (x_gap < 1) {
      // Above or below: the part of the neighbour within one diacritic
      // width either side is what it sits on.
      TBOX reduced = neighbour->BoundsWithinLimits(small_box.left() - small_box.width(),
                                                   small_box.right() + small_box.width());
      int y_gap = small_box.y_gap(reduced);
      // In this branch best_x_gap holds a vertical gap: the candidates overlap or touch in x, so
      // only their height difference tells them apart.
      if (best_x_blob == nullptr || y_gap < best_x_gap) {
        best_x_blob = neighbour;
        best_x_box = reduced;
        best_x_gap = y_gap;
      }
    } else if (!small_blob->ConfirmNoTabViolation(*neighbour)) {
      if (debug) {
        tprintf("Neighbour wrong side of a tab:");
        nbox.print();
      }
    } else if (best_y_blob == nullptr || dist < best_y_dist) {
      best_y_blob = neighbour;
      best_y_dist = dist;
    }
  }
  // The base's vertical range becomes the diacritic's base range.
  auto take_base = [&](BLOBNBOX *base, const TBOX &base_box, const char *how) {
    small_blob->set_base_char_range(base_box.top(), base_box.bottom());
    small_blob->set_base_char_blob(base);
    if (debug) {
      tprintf("DiacriticBlob OK! (%s:", how);
      small_box.print();
      base_box.print();
    }
  };
  if (best_x_blob != nullptr) {
    bool take_x = true;
    if (best_y_blob != nullptr) {
      const TBOX &y_box = best_y_blob->bounding_box();
      int overlap =
          std::min(y_box.top(), best_x_box.top()) - std::max(y_box.bottom(), best_x_box.bottom());
      // Two candidates that share less than half of either's height are probably on different
      // lines, and the one beside wins: ranges 0 to 30 and 20 to 50 share 10, less than 15. If it
      // then fails its own tests, the one above or below is not tried again.
      if (overlap < y_box.height() / 2 && overlap < best_x_box.height() / 2) {
        take_x = false;
      }
    }
    if (take_x) {
      take_base(best_x_blob, best_x_box, "x-overlap");
      return true;
    }
  }
  if (best_y_blob != nullptr) {
    const TBOX &y_box = best_y_blob->bounding_box();
    // A base beside the mark may be far off, so the way to it must be bridged by blobs and free of
    // non-text. The image test runs only when the bridge exists.
    bool filled = DiacriticXGapFilled(small_grid, small_box, y_box);
    bool blank = filled && NoNoiseInBetween(small_box, y_box);
    if (filled && blank) {
      take_base(best_y_blob, y_box, "y-overlap");
      return true;
    }
    if (debug) {
      tprintf("DiacriticBlob fails: x-gap %d, y-dist %d, gap filled %d, no noise %d:", best_x_gap,
              best_y_dist, filled, blank);
      small_box.print();
    }
    return false;
  }
  if (debug) {
    tprintf("DiacriticBlob fails: x-gap %d, no neighbour beside:", best_x_gap);
    small_box.print();
  }
  return false;
}

// Walks from the base towards the diacritic in hops of at most one base height, using whatever
// blobs the grid holds. Base 100 to 130, height 30, mark starting at 200: the gap is 70; a blob
// from 140 to 165 cuts it to 35, another from 170 to 190 to 10, and the walk succeeds.
bool StrokeWidth::DiacriticXGapFilled(BlobGrid *grid, const TBOX &diacritic_box,
                                      const TBOX &base_box) {
  int max_gap = base_box.height();
  int occupied_left = base_box.left();
  int occupied_right = base_box.right();
  auto gap_to_diacritic = [&diacritic_box](int left, int right) {
    return std::max(left, static_cast<int>(diacritic_box.left())) -
           std::min(right, static_cast<int>(diacritic_box.right()));
  };
  int x_gap = gap_to_diacritic(occupied_left, occupied_right);
  // Each step shrinks the gap, so the walk ends.
  while (x_gap > max_gap) {
    TBOX search_box;
    // The strip searched starts at the occupied edge that faces the diacritic and covers the
    // base's height, so the bridge has to run along the base's own line.
    if (occupied_right < diacritic_box.left()) {
      search_box =
          ClippedBox(occupied_right, base_box.bottom(), occupied_right + max_gap, base_box.top());
    } else {
      search_box =
          ClippedBox(occupied_left - max_gap, base_box.bottom(), occupied_left, base_box.top());
    }
    BlobGridSearch rsearch(grid);
    rsearch.StartRectSearch(search_box);
    BLOBNBOX *blob;
    int new_gap = x_gap;
    while ((blob = rsearch.NextRectSearch()) != nullptr) {
      const TBOX &box = blob->bounding_box();
      new_gap = gap_to_diacritic(box.left(), box.right());
      // Only a blob that brings the occupied range closer counts. Leaving the loop here keeps blob
      // non-null, which tells the test below that a step was made; running out of blobs means a
      // hole wider than the base's height.
      if (new_gap < x_gap) {
        occupied_left = std::min(occupied_left, static_cast<int>(box.left()));
        occupied_right = std::max(occupied_right, static_cast<int>(box.right()));
        break;
      }
    }
    if (blob == nullptr) {
      return false;
    }
    x_gap = gap_to_diacritic(occupied_left, occupied_right);
  }
  return true;
}

bool StrokeWidth::NoNoiseInBetween(const TBOX &box1, const TBOX &box2) const {
  // Outside grading there is no map, so nothing lies in between.
  if (nontext_map_ == nullptr) {
    return true;
  }
  return ImageFind::BlankImageInBetween(box1, box2, grid_box_, rotation_, nontext_map_);
}

// Needs the bases recorded by DiacriticBlob and consumes them. A blob joins only while it has no
// owner and its base still has a partition that is not block_owned.
void StrokeWidth::MergeDiacritics(TO_BLOCK *block, ColPartitionGrid *part_grid) {
  BLOBNBOX_IT small_it(&block->noise_blobs);
  for (small_it.mark_cycle_pt(); !small_it.cycled_list(); small_it.forward()) {
    BLOBNBOX *blob = small_it.data();
    BLOBNBOX *base = blob->base_char_blob();
    if (base == nullptr) {
      continue;
    }
    ColPartition *part = base->owner();
    if (part != nullptr && !part->block_owned() && blob->owner() == nullptr &&
        blob->IsDiacritic()) {
      // The partition's box may grow with the new blob, and the grid files partitions by their
      // box, so it is taken out before the change and inserted again afterwards.
      part_grid->RemoveBBox(part);
      part->AddBox(blob);
      blob->set_owner(part);
      blob->set_region_type(part->blob_type());
      blob->set_flow(part->flow());
      part_grid->InsertBBox(true, true, part);
    }
    // Cleared whether the blob was joined or not, so no pointer to a base is left behind should
    // that base be deleted later.
    blob->set_base_char_blob(nullptr);
  }
}

// Compares the overlap now with pre_overlap, measured by the caller beforehand. True means that
// the partitions other than leaders are gone and must be built again. If no overlap grid comes
// back, nothing is touched.
bool StrokeWidth::DetectAndRemoveNoise(int pre_overlap, const TBOX &grid_box, TO_BLOCK *block,
                                       ColPartitionGrid *part_grid,
                                       BLOBNBOX_LIST *diacritic_blobs) {
  ColPartitionGrid *overlaps = nullptr;
  int post_overlap = part_grid->ComputeTotalOverlap(&overlaps);
  // The grid of overlapping partitions is made for this test alone.
  const std::unique_ptr<ColPartitionGrid> noise_grid(overlaps);
  if (noise_grid == nullptr) {
    return false;
  }
  // An earlier overlap of 0 counts as 1, so that growth has a base; the area limit then keeps a
  // tiny overlap from condemning the page. With 5000 before, more than 20000 is needed now.
  int base_overlap = pre_overlap == 0 ? 1 : pre_overlap;
  bool noisy = post_overlap > kNoiseOverlapGrowthFactor * base_overlap &&
               post_overlap > grid_box.area() * kNoiseOverlapAreaFactor;
  if (noisy) {
    part_grid->DeleteNonLeaderParts();
    BLOBNBOX_IT blob_it(&block->noise_blobs);
    BLOBNBOX_IT diacritic_it(diacritic_blobs);
    // Appends after whatever the caller's list already holds.
    diacritic_it.move_to_last();
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      BLOBNBOX *blob = blob_it.data();
      blob->ClearNeighbours();
      // Blobs that are no diacritics or still have an owner stay in the noise list, with their
      // neighbours cleared.
      if (!blob->IsDiacritic() || blob->owner() != nullptr) {
        continue;
      }
      TBOX search_box = PaddedBox(blob->bounding_box(), gridsize(), gridsize());
      ColPartitionGridSearch rsearch(noise_grid.get());
      rsearch.StartRectSearch(search_box);
      // Only diacritics within one cell of an overlapping partition are taken out; those elsewhere
      // remain for the next run.
      if (rsearch.NextRectSearch() != nullptr) {
        // The diacritic leaves the page for the caller's list, which owns it
        // and its outlines from now on.
        blob->set_owns_cblob(true);
        blob->compute_bounding_box();
        diacritic_it.add_after_then_move(blob_it.extract());
      }
    }
  }
  // The partitions have to be deleted while their grid still exists, and after the last search in
  // it; the unique_ptr then frees the grid.
  noise_grid->DeleteParts();
  return noisy;
}

} // namespace zorvangel
