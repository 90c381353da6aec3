// StrokeWidth members (strokewidth.h): the text-line direction. Broken CJK
// characters are joined first, then the flows are graded; the vertical-text
// test counts the blobs of each flow.
#include "strokewidth.h"

#include "aligned_runs.h"
#include "helpers.h"
#include "statistc.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Broken CJK repair.
const double kBrokenCJKIterationFraction = 0.125;
// The 75th percentile, not the median, since the heights of broken pieces pull the lower part of
// the distribution down.
const double kCJKSizePercentile = 0.75;
const double kCJKAspectRatio = 1.25;
const double kCJKMaxDistFraction = 0.25;
const double kCJKMaxSizeFraction = 1.25;
// Pieces besides the starting blob, so one repaired character is made of at most eight blobs.
const int kCJKMaxPieces = 7;
const double kCJKAspectRatioIncrease = 1.0625;
const double kCJKStrokeFraction = 0.25;
const double kCJKStrokeConstant = 2.0;
// In grid cells, around the centre of the starting blob.
const int kCJKRadius = 2;
// Blobs with a ratio of sides up to this are usable for orientation.
const double kMaxOsdAspectRatio = 2.0;

// True when the box is not null and its sides differ by more than the CJK
// aspect limit either way.
bool BadCJKAspect(const TBOX &box) {
  return box.width() > kCJKAspectRatio * box.height() ||
         box.height() > kCJKAspectRatio * box.width();
}

// The ratio of the longer side to the shorter, at least 1; a null box has
// none.
bool AspectRatio(const TBOX &box, double *ratio) {
  // *ratio is left unwritten here, so callers must test the result before they read it. The check
  // also keeps a zero height out of the division below.
  if (box.null_box()) {
    return false;
  }
  double r = static_cast<double>(box.width()) / box.height();
  *ratio = r < 1.0 ? 1.0 / r : r;
  return true;
}

} // namespace

// Uses the grid as scratch space: both blob lists go in, the flows are found from them, and the
// grid is emptied again at the end. What lasts is the merged blobs in the block and the flows set
// on the blobs.
void StrokeWidth::FindTextlineDirectionAndFixBrokenCJK(PageSegMode pageseg_mode, bool cjk_merge,
                                                       TO_BLOCK *input_block) {
  InsertBlobList(&input_block->blobs);
  InsertBlobList(&input_block->large_blobs);
  if (cjk_merge) {
    // One pass can make pieces large enough to join in the next. The loop ends because a pass
    // returns true only after at least one merge, and each merge uses up at least one blob.
    while (FixBrokenCJK(input_block)) {
    }
  }
  FindTextlineFlowDirection(pageseg_mode, false);
  Clear();
}

// One repair pass. Each blob of the main list in turn is a seed: AccumulateOverlaps proposes
// pieces around it, the group is tested as a whole, and only then are the blobs and the grid
// changed. The blobs must already be in the grid. Returns whether enough was fixed to make another
// pass worthwhile.
bool StrokeWidth::FixBrokenCJK(TO_BLOCK *block) {
  BLOBNBOX_LIST *blobs = &block->blobs;
  STATS size_stats(0, 5 * gridsize() - 1);
  BLOBNBOX_IT blob_it(blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    const TBOX &box = blob_it.data()->bounding_box();
    if (box.null_box()) {
      continue;
    }
    int width = box.width();
    int height = box.height();
    // Only nearly square blobs vote on the character size; strokes and other slivers would distort
    // it.
    if (width <= kCJKAspectRatio * height && height < kCJKAspectRatio * width) {
      size_stats.add(height, 1);
    }
  }
  // With no nearly square blob the size is 0, so both limits below are 0 and no merge is accepted.
  // With a size of 40, max_dist is 10 and max_size is 50.
  int char_size =
      size_stats.get_total() > 0 ? static_cast<int>(size_stats.ile(kCJKSizePercentile) + 0.5) : 0;
  int max_dist = static_cast<int>(char_size * kCJKMaxDistFraction);
  int max_size = static_cast<int>(char_size * kCJKMaxSizeFraction);
  auto has_outlines = [](const BLOBNBOX *blob) {
    return blob->cblob() != nullptr && !blob->cblob()->out_list()->empty();
  };
  int num_fixed = 0;
  BLOBNBOX_CLIST pieces;
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    // A piece merged into an earlier seed stays in the list until the end of the pass, but without
    // outlines, so it is passed over here.
    if (!has_outlines(blob)) {
      continue;
    }
    // A copy: it grows with the proposed pieces while the blob keeps its own box until the group
    // is accepted.
    TBOX bbox = blob->bounding_box();
    bool debug = AlignedBlob::WithinTestRegion(3, bbox.left(), bbox.bottom());
    if (debug) {
      tprintf("Checking for Broken CJK (max size=%d):", max_size);
      bbox.print();
    }
    AccumulateOverlaps(blob, debug, max_size, max_dist, &bbox, &pieces);
    if (pieces.empty()) {
      continue;
    }
    // Steps that each pass the merge test can still add up to a long box. 50 by 40 is accepted, 51
    // by 40 is not.
    if (BadCJKAspect(bbox)) {
      if (debug) {
        tprintf("Bad final aspectratio:");
        bbox.print();
      }
      // The list holds only links, the blobs belong to the block. It must be empty before the next
      // seed, or that seed would inherit these pieces.
      pieces.shallow_clear();
      continue;
    }
    if (pieces.length() > kCJKMaxPieces) {
      if (debug) {
        tprintf("Too many neighbours: %d\n", pieces.length());
      }
      pieces.shallow_clear();
      continue;
    }
    BLOBNBOX_C_IT n_it(&pieces);
    for (n_it.mark_cycle_pt(); !n_it.cycled_list(); n_it.forward()) {
      // Each piece is compared with the seed, and all of them before the first merge, so a
      // mismatch leaves nothing half joined.
      if (!blob->MatchingStrokeWidth(*n_it.data(), kCJKStrokeFraction, kCJKStrokeConstant)) {
        break;
      }
    }
    // The cycle is incomplete only if the loop above broke off at a mismatch.
    if (!n_it.cycled_list()) {
      if (debug) {
        tprintf("Bad stroke widths:");
        blob->bounding_box().print();
        tprintf("Stroke widths h=%g, v=%g\n", blob->horz_stroke_width(), blob->vert_stroke_width());
      }
      pieces.shallow_clear();
      continue;
    }
    // Seed and pieces leave the grid while their boxes are still those they were inserted with;
    // the merge changes the seed's box.
    RemoveBBox(blob);
    for (n_it.mark_cycle_pt(); !n_it.cycled_list(); n_it.forward()) {
      BLOBNBOX *piece = n_it.data();
      RemoveBBox(piece);
      piece->set_region_type(BRT_NOISE);
      blob->really_merge(piece);
      if (rotation_.x() != 1.0f || rotation_.y() != 0.0f) {
        blob->rotate_box(rotation_);
      }
    }
    InsertBBox(true, true, blob);
    ++num_fixed;
    if (debug) {
      tprintf("Done! Final box:");
      blob->bounding_box().print();
    }
    pieces.shallow_clear();
  }
  int num_remaining = 0;
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    if (has_outlines(blob_it.data())) {
      ++num_remaining;
    }
  }
  // The merged-away pieces have no outlines left: they go.
  block->DeleteUnownedNoise();
  // With 80 blobs remaining, 11 repairs ask for another pass and 10 do not.
  return num_fixed > num_remaining * kBrokenCJKIterationFraction;
}

// Both gaps are set even when the merge is refused, as AccumulateOverlaps uses them to file the
// refused blob by direction. A negative gap means the boxes overlap on that axis.
bool AcceptableCJKMerge(const TBOX &bbox, const TBOX &nbox, bool debug, int max_size, int max_dist,
                        int *x_gap, int *y_gap) {
  *x_gap = bbox.x_gap(nbox);
  *y_gap = bbox.y_gap(nbox);
  TBOX merged(nbox);
  merged += bbox;
  if (debug) {
    tprintf("gaps = %d, %d, merged_box:", *x_gap, *y_gap);
    merged.print();
  }
  if (*x_gap > max_dist || *y_gap > max_dist) {
    return false;
  }
  if (merged.width() > max_size || merged.height() > max_size) {
    return false;
  }
  double old_ratio;
  double new_ratio;
  if (!AspectRatio(bbox, &old_ratio) || !AspectRatio(merged, &new_ratio)) {
    return false;
  }
  // A merge may make the box squarer freely but longer only slightly: from 20 by 20, growing to 20
  // by 21 (1.05) passes and to 20 by 22 (1.1) fails.
  return new_ratio <= old_ratio * kCJKAspectRatioIncrease;
}

// Grows *bbox greedily from the seed and collects the blobs taken in. An empty list on return
// means no merge, and *bbox may then still be enlarged. The list must be empty on entry.
void StrokeWidth::AccumulateOverlaps(const BLOBNBOX *not_this, bool debug, int max_size,
                                     int max_dist, TBOX *bbox, BLOBNBOX_CLIST *blobs) {
  // The nearest blob in each direction that failed the merge test.
  BLOBNBOX *nearests[BND_COUNT] = {};
  // The centre is fixed before the box grows, so the search does not drift with it.
  int x = (bbox->left() + bbox->right()) / 2;
  int y = (bbox->bottom() + bbox->top()) / 2;
  BlobGridSearch radsearch(this);
  radsearch.StartRadiusSearch(x, y, kCJKRadius);
  auto all_set = [&nearests]() {
    for (BLOBNBOX *nearest : nearests) {
      if (nearest == nullptr) {
        return false;
      }
    }
    return true;
  };
  BLOBNBOX *neighbour;
  while ((neighbour = radsearch.NextRadiusSearch()) != nullptr) {
    if (neighbour != not_this) {
      const TBOX &nbox = neighbour->bounding_box();
      int x_gap, y_gap;
      if (AcceptableCJKMerge(*bbox, nbox, debug, max_size, max_dist, &x_gap, &y_gap)) {
        *bbox += nbox;
        // The true flag keeps a blob listed once even if it is offered again; listed twice, it
        // would be merged twice.
        blobs->add_sorted(SortByBoxLeft<BLOBNBOX>, true, neighbour);
        if (debug) {
          tprintf("Added:");
          nbox.print();
        }
        // A grown box may now take a blob that failed before.
        for (int dir = 0; dir < BND_COUNT; ++dir) {
          if (nearests[dir] == nullptr) {
            continue;
          }
          const TBOX &near_box = nearests[dir]->bounding_box();
          if (AcceptableCJKMerge(*bbox, near_box, debug, max_size, max_dist, &x_gap, &y_gap)) {
            *bbox += near_box;
            blobs->add_sorted(SortByBoxLeft<BLOBNBOX>, true, nearests[dir]);
            if (debug) {
              tprintf("Added:");
              near_box.print();
            }
            nearests[dir] = nullptr;
            // Restarts the scan at direction 0, since the larger box may now take a blob already
            // refused in this scan. Each restart empties a slot, so it ends.
            dir = -1;
          }
        }
      } else if (x_gap < 0 || y_gap < 0) {
        // Only blobs that overlap the box on one axis are kept as obstacles; a refused diagonal
        // one is forgotten.
        int dir;
        int dist;
        int nearest_dist = 0;
        // The larger gap gives the axis of separation: an x_gap of -8 and a y_gap of 12 put the
        // blob above or below, at distance 12.
        if (y_gap >= x_gap) {
          dir = nbox.top() > bbox->top() ? BND_ABOVE : BND_BELOW;
          dist = y_gap;
          // Measured afresh, because the box may have grown since that blob was stored.
          if (nearests[dir] != nullptr) {
            nearest_dist = nearests[dir]->bounding_box().y_gap(*bbox);
          }
        } else {
          dir = nbox.left() > bbox->left() ? BND_RIGHT : BND_LEFT;
          dist = x_gap;
          if (nearests[dir] != nullptr) {
            nearest_dist = nearests[dir]->bounding_box().x_gap(*bbox);
          }
        }
        if (nearests[dir] == nullptr || dist < nearest_dist) {
          nearests[dir] = neighbour;
        }
      }
    }
    // With a refused blob on all four sides the search stops early.
    if (all_set()) {
      break;
    }
  }
  // The grown character must not swallow part of a blob that did not fit.
  for (BLOBNBOX *nearest : nearests) {
    if (nearest == nullptr) {
      continue;
    }
    if (debug) {
      tprintf("Testing for overlap with:");
      nearest->bounding_box().print();
    }
    if (bbox->overlap(nearest->bounding_box())) {
      blobs->shallow_clear();
      if (debug) {
        tprintf("Final box overlaps nearest\n");
      }
      return;
    }
  }
}

// Adds to the counters and lists without resetting them, so one set can gather several blob lists.
// Every blob with a unique direction is counted, but only those of moderate shape are listed: a 30
// by 10 blob can vote yet is not offered for orientation.
void CollectHorizVertBlobs(BLOBNBOX_LIST *input_blobs, int *num_vertical_blobs,
                           int *num_horizontal_blobs, BLOBNBOX_CLIST *vertical_blobs,
                           BLOBNBOX_CLIST *horizontal_blobs, BLOBNBOX_CLIST *nondescript_blobs) {
  BLOBNBOX_C_IT v_it(vertical_blobs);
  BLOBNBOX_C_IT h_it(horizontal_blobs);
  BLOBNBOX_C_IT n_it(nondescript_blobs);
  BLOBNBOX_IT blob_it(input_blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    double ratio = 0.0;
    bool ok_shape = AspectRatio(blob->bounding_box(), &ratio) && ratio <= kMaxOsdAspectRatio;
    if (blob->UniquelyVertical()) {
      ++*num_vertical_blobs;
      if (ok_shape) {
        v_it.add_to_end(blob);
      }
    } else if (blob->UniquelyHorizontal()) {
      ++*num_horizontal_blobs;
      if (ok_shape) {
        h_it.add_to_end(blob);
      }
    } else if (ok_shape) {
      n_it.add_to_end(blob);
    }
  }
}

// vertical_x is the share of direction votes that must be vertical. With 30 horizontal, 10
// vertical and 0.5, the minimum is 20 and the text is not vertical.
bool StrokeWidth::TestVerticalTextDirection(double vertical_x, TO_BLOCK *block,
                                            BLOBNBOX_CLIST *osd_blobs) {
  int vertical_boxes = 0;
  int horizontal_boxes = 0;
  BLOBNBOX_CLIST vertical_blobs;
  BLOBNBOX_CLIST horizontal_blobs;
  BLOBNBOX_CLIST nondescript_blobs;
  CollectHorizVertBlobs(&block->blobs, &vertical_boxes, &horizontal_boxes, &vertical_blobs,
                        &horizontal_blobs, &nondescript_blobs);
  CollectHorizVertBlobs(&block->large_blobs, &vertical_boxes, &horizontal_boxes, &vertical_blobs,
                        &horizontal_blobs, &nondescript_blobs);
  if (textord_debug_tabfind) {
    tprintf("TextDir hbox=%d vs vbox=%d, %dH, %dV, %dN osd blobs\n", horizontal_boxes,
            vertical_boxes, horizontal_blobs.length(), vertical_blobs.length(),
            nondescript_blobs.length());
  }
  int min_vert_boxes = TruncToInt32((horizontal_boxes + vertical_boxes) * vertical_x);
  bool result;
  if (osd_blobs != nullptr) {
    BLOBNBOX_C_IT osd_it(osd_blobs);
    osd_it.move_to_last();
    // Tested first because the minimum is 0 when there are no votes, and the comparison below
    // would then choose vertical.
    if (vertical_boxes == 0 && horizontal_boxes == 0) {
      osd_it.add_list_after(&nondescript_blobs);
      result = false;
    } else if (vertical_boxes < min_vert_boxes) {
      osd_it.add_list_after(&horizontal_blobs);
      result = false;
    } else {
      osd_it.add_list_after(&vertical_blobs);
      result = true;
    }
  } else {
    result = vertical_boxes >= min_vert_boxes;
  }
  vertical_blobs.shallow_clear();
  horizontal_blobs.shallow_clear();
  nondescript_blobs.shallow_clear();
  return result;
}

} // namespace zorvangel
