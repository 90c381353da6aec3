/*
 * Builds a 1-bit mask of the page areas where blobs look like clutter rather than text, and
 * deletes the blobs that fall in them. ComputeNonTextMask puts the small, noise and poor medium
 * blobs into this grid, turns their counts into a noise density and thresholds that into the first
 * mask. MarkAndDeleteNonTextBlobs then runs over one blob list at a time, adding each condemned
 * blob to the mask. It reads the density member, so the density has to be computed first. Its
 * overlap test sees whatever the grid holds at that moment, so the order of inserts, passes and
 * clears decides what each list is compared with.
 */
#include "ccnontextdetect.h"

#include <allheaders.h>

#include <algorithm>

#include "alignedblob.h"
#include "helpers.h"
#include "imagefind.h"
#include "stepblob.h"
#include "tprintf.h"

namespace zorvangel {

// Noise above this share of a cell's area makes it a noise cell.
const double kMaxNoiseFraction = 0.03125;
// Over a photo the density gains this share of the noise limit.
const double kPhotoOffsetFraction = 0.375;
// A cell with good text and at most 1/8 of the noise limit of its own is
// cleared.
const int kOriginalNoiseMultiple = 8;
// Blobs of less than this (perimeter / 4)^2 / area ratio look like noise.
const double kMinGoodTextPARatio = 1.5;
// Overlap limits of the three passes.
const int kMaxLargeOverlapsWithSmall = 3;
// The limits are inclusive: at 12, the thirteenth overlap is the one that condemns the blob.
const int kMaxMediumOverlapsWithSmall = 12;
const int kMaxLargeOverlapsWithMedium = 12;
// A small box grows by this much when its sides find no noise-free cell.
const int kNoisePadding = 4;

// The limit is cut to a whole number: a grid size of 20 gives 400 * 0.03125 = 12.5, stored as 12,
// and a size of 5 or less gives 0.
CCNonTextDetect::CCNonTextDetect(int gridsize, const ICOORD &bleft, const ICOORD &tright)
    : BlobGrid(gridsize, bleft, tright),
      max_noise_count_(static_cast<int>(kMaxNoiseFraction * gridsize * gridsize)) {}

CCNonTextDetect::~CCNonTextDetect() {
  // The density outlives ComputeNonTextMask as a member, so this object has to free it.
  delete noise_density_;
}

// Works from coarse evidence to fine: the thresholded density comes first, then five passes that
// can add ink to the mask but not take any away. The lists in blob_block come back shorter, and
// the caller takes over the returned mask.
Image CCNonTextDetect::ComputeNonTextMask(bool debug, Image photo_map, TO_BLOCK *blob_block) {
  InsertBlobList(&blob_block->small_blobs);
  InsertBlobList(&blob_block->noise_blobs);
  BlobGrid good_grid(gridsize(), bleft(), tright());
  BLOBNBOX_IT blob_it(&blob_block->blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    // A perimeter of 40 around an area of 100 gives 10 * 10 / 100 = 1.0, below the 1.5 limit; a
    // perimeter of 80 gives 4.0 and passes. A blob without an outline stays at 0 and so counts as
    // noise.
    double perimeter_area_ratio = 0.0;
    if (blob->cblob() != nullptr) {
      double quarter = blob->cblob()->perimeter() / 4.0;
      perimeter_area_ratio = quarter * (quarter / blob->cblob()->area());
    }
    if (blob->GoodTextBlob() == 0 || perimeter_area_ratio < kMinGoodTextPARatio) {
      InsertBBox(true, true, blob);
    } else {
      good_grid.InsertBBox(true, true, blob);
    }
  }
  // A repeated call would otherwise lose the density grid of the call before.
  delete noise_density_;
  noise_density_ = ComputeNoiseDensity(debug, photo_map, &good_grid);
  good_grid.Clear();
  Image pix = noise_density_->ThresholdToPix(max_noise_count_);
  if (debug) {
    pixWrite("junknoisemask.png", pix, IFF_PNG);
  }
  // Large and medium blobs are both tested against the small, noise and poor medium blobs put in
  // above. A poor medium blob is in the grid itself and counts as one of its own overlaps.
  MarkAndDeleteNonTextBlobs(&blob_block->large_blobs, kMaxLargeOverlapsWithSmall, nullptr, 0, pix);
  MarkAndDeleteNonTextBlobs(&blob_block->blobs, kMaxMediumOverlapsWithSmall, nullptr, 0, pix);
  // The pass over the medium blobs may have deleted some that the grid still refers to, so it is
  // emptied before the next search. It is then refilled with the survivors to test the large blobs
  // again.
  Clear();
  InsertBlobList(&blob_block->blobs);
  MarkAndDeleteNonTextBlobs(&blob_block->large_blobs, kMaxLargeOverlapsWithMedium, nullptr, 0, pix);
  Clear();
  // A limit of -1 turns the overlap test off, so in these last three passes the density alone
  // decides and the empty grid is not searched.
  MarkAndDeleteNonTextBlobs(&blob_block->noise_blobs, -1, nullptr, 0, pix);
  MarkAndDeleteNonTextBlobs(&blob_block->small_blobs, -1, nullptr, 0, pix);
  MarkAndDeleteNonTextBlobs(&blob_block->blobs, -1, nullptr, 0, pix);
  if (debug) {
    pixWrite("junkccphotomask.png", pix, IFF_PNG);
  }
  return pix;
}

// Returns a new grid, owned by the caller, of noise summed over each cell's neighbourhood and then
// corrected in two ways: raised over photos, and zeroed where good text merely sits beside noise.
IntGrid *CCNonTextDetect::ComputeNoiseDensity(bool debug, Image photo_map, BlobGrid *good_grid) {
  IntGrid *noise_counts = CountCellElements();
  IntGrid *noise_density = noise_counts->NeighbourhoodSum();
  IntGrid *good_counts = good_grid->CountCellElements();
  int height = photo_map != nullptr ? pixGetHeight(photo_map) : 0;
  int photo_offset = IntCastRounded(max_noise_count_ * kPhotoOffsetFraction);
  int size = gridsize();
  for (int y = 0; y < gridheight(); ++y) {
    for (int x = 0; x < gridwidth(); ++x) {
      int noise = noise_density->CellValue(x, y);
      // The photo is looked up just for cells that the offset can push over the limit. With a
      // limit of 8 the offset is 3, so these are the cells with noise 6, 7 or 8, which end at 9 to
      // 11.
      if (photo_map != nullptr && max_noise_count_ < noise + photo_offset &&
          noise <= max_noise_count_) {
        int left = x * size;
        int right = left + size;
        // Grid rows count up from the bottom and image rows down from the top: for a height of 100
        // and cells of 16, row 0 covers image rows 84 to 100.
        int bottom = height - y * size;
        int top = bottom - size;
        if (ImageFind::BoundsWithinRect(photo_map, &left, &top, &right, &bottom)) {
          noise_density->SetCellValue(x, y, noise + photo_offset);
        }
      }
      if (debug && noise > max_noise_count_ && good_counts->CellValue(x, y) > 0) {
        tprintf("At %d, %d, noise = %d, good=%d, orig=%d, thr=%d\n", x * size, y * size,
                noise_density->CellValue(x, y), good_counts->CellValue(x, y),
                noise_counts->CellValue(x, y), max_noise_count_);
      }
      // The variable noise still holds the value read before the photo offset, so a cell raised
      // over a photo is not cleared here. With a limit of 8, a cell may hold one noise element of
      // its own and still be cleared.
      if (noise > max_noise_count_ && good_counts->CellValue(x, y) > 0 &&
          noise_counts->CellValue(x, y) * kOriginalNoiseMultiple <= max_noise_count_) {
        noise_density->SetCellValue(x, y, 0);
      }
    }
  }
  delete noise_counts;
  delete good_counts;
  return noise_density;
}

// The first widening of a small box over which every cell is noisy; the box
// itself when there is none.
static TBOX ExpandBoxOverNoise(const TBOX &box, const IntGrid *noise_density, int pad) {
  // Order matters, as the first fit wins: right, left, up, down, and last a small growth on all
  // four sides.
  TBOX candidates[5] = {box, box, box, box, box};
  candidates[0].set_right(box.right() + pad);
  candidates[1].set_left(box.left() - pad);
  candidates[2].set_top(box.top() + pad);
  candidates[3].set_bottom(box.bottom() - pad);
  candidates[4].pad(kNoisePadding, kNoisePadding);
  for (const TBOX &candidate : candidates) {
    if (!noise_density->AnyZeroInRect(candidate)) {
      return candidate;
    }
  }
  return box;
}

// Either test is enough to condemn a blob: a box mostly over the noise limit, or too many overlaps
// with the blobs now in the grid. A negative max_overlaps leaves just the first.
void CCNonTextDetect::MarkAndDeleteNonTextBlobs(BLOBNBOX_LIST *blobs, int max_overlaps,
                                                ScrollView *, int, Image nontext_mask) {
  BLOBNBOX_IT blob_it(blobs);
  // Condemned blobs are parked here until the pass ends, because the overlap search for a later
  // blob can still meet them in the grid.
  BLOBNBOX_LIST dead_blobs;
  BLOBNBOX_IT dead_it(&dead_blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    TBOX box = blob->bounding_box();
    if (!noise_density_->RectMostlyOverThreshold(box, max_noise_count_) &&
        (max_overlaps < 0 || !BlobOverlapsTooMuch(blob, max_overlaps))) {
      blob->ClearNeighbours();
      continue;
    }
    // Mask positions count from the grid's corner, as the noise mask does.
    int column = box.left() - bleft().x();
    // Boxes measure y upwards and the mask downwards: with the grid's top at 1000, a box top at
    // 940 lands on row 60.
    int row = tright().y() - box.top();
    // A box that touches a noise-free cell may reach into good text, so just the blob's own shape
    // is painted. Where every cell is noisy the whole box is filled.
    if (noise_density_->AnyZeroInRect(box)) {
      Image blob_pix = blob->cblob() != nullptr ? blob->cblob()->render_outline() : nullptr;
      if (blob_pix != nullptr) {
        // PIX_SRC | PIX_DST is a bitwise OR, which keeps the ink already in the mask under the
        // box.
        pixRasterop(nontext_mask, column, row, box.width(), box.height(), PIX_SRC | PIX_DST,
                    blob_pix, 0, 0);
        blob_pix.destroy();
      }
    } else {
      // A box smaller than one cell is widened first, and its mask position has to be worked out
      // again because the left or top edge may have moved.
      if (box.area() < gridsize() * gridsize()) {
        box = ExpandBoxOverNoise(box, noise_density_, gridsize());
        column = box.left() - bleft().x();
        row = tright().y() - box.top();
      }
      pixRasterop(nontext_mask, column, row, box.width(), box.height(), PIX_SET, nullptr, 0, 0);
    }
    // The outline is detached and freed on its own; the blob record goes to the dead list.
    delete blob->remove_cblob();
    dead_it.add_to_end(blob_it.extract());
  }
}

// Counts neighbours that share at least half of the smaller width and half of the smaller height
// with the blob. For widths 40 and 10, a shared width of 5 is enough. Boxes that lie apart give a
// negative overlap and fail.
bool CCNonTextDetect::BlobOverlapsTooMuch(BLOBNBOX *blob, int max_overlaps) {
  BlobGridSearch rsearch(this);
  const TBOX &box = blob->bounding_box();
  rsearch.StartRectSearch(box);
  // A blob may lie in several grid cells; without unique returns it could be counted more than
  // once.
  rsearch.SetUniqueReturns(true);
  int overlap_count = 0;
  BLOBNBOX *neighbour;
  while ((neighbour = rsearch.NextRectSearch()) != nullptr) {
    const TBOX &nbox = neighbour->bounding_box();
    int x_overlap = std::min(nbox.right(), box.right()) - std::max(nbox.left(), box.left());
    int y_overlap = std::min(nbox.top(), box.top()) - std::max(nbox.bottom(), box.bottom());
    if (x_overlap * 2 >= std::min(nbox.width(), box.width()) &&
        y_overlap * 2 >= std::min(nbox.height(), box.height())) {
      ++overlap_count;
      if (overlap_count > max_overlaps) {
        return true;
      }
    }
  }
  return false;
}

} // namespace zorvangel
