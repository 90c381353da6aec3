/*
 * Finds the places where small blobs crowd too thickly to be text and takes the blobs there out of
 * the block. ComputeNonTextMask fills the detector, itself a blob grid, with noise candidates and
 * a second grid with well-shaped blobs; ComputeNoiseDensity turns both into the density grid kept
 * in noise_density_. The thresholded density is the first mask. MarkAndDeleteNonTextBlobs then
 * goes over the block's lists, judging blobs by that density and by their overlaps with what the
 * grid holds at the time. So the density must exist before a pass, and the grid is emptied or
 * refilled between passes.
 */
#include "noise_density.h"

#include <allheaders.h>

#include <algorithm>

#include "aligned_runs.h"
#include "file_gate.h"
#include "helpers.h"
#include "photo_mask.h"
#include "stepblob.h"
#include "tprintf.h"

namespace zorvangel {

// Noise above this share of a cell's area makes it a noise cell.
const double kNoiseCellShare = 0.03125;
// Over a photo the density gains this share of the noise limit.
const double kPhotoBiasShare = 0.375;
// A cell with good text and at most 1/8 of the noise limit of its own is
// cleared.
const int kOwnNoiseFactor = 8;
// Blobs of less than this (perimeter / 4)^2 / area ratio look like noise.
const double kLeastTextShapeRatio = 1.5;
// Overlap limits of the three passes.
const int kLargeOnSmallOverlaps = 3;
const int kMainOnSmallOverlaps = 12;
const int kLargeOnMainOverlaps = 12;
// A small box grows by this much when its sides find no noise-free cell.
const int kSmallBoxPad = 4;

// The limit is cut down to a whole number: a grid size of 16 gives 256 * 0.03125 = 8.
CCNonTextDetect::CCNonTextDetect(int gridsize, const ICOORD &bleft, const ICOORD &tright)
    : BlobGrid(gridsize, bleft, tright),
      max_noise_count_(static_cast<int>(kNoiseCellShare * gridsize * gridsize)) {}

CCNonTextDetect::~CCNonTextDetect() = default;

Image CCNonTextDetect::ComputeNonTextMask(bool debug, Image photo_mask, TO_BLOCK *block) {
  InsertBlobList(&block->small_blobs);
  InsertBlobList(&block->noise_blobs);
  BlobGrid good_grid(gridsize(), bleft(), tright());
  BLOBNBOX_IT blob_it(&block->blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    double shape_ratio = 0.0;
    if (blob->cblob() != nullptr) {
      double quarter = blob->cblob()->perimeter() / 4.0;
      shape_ratio = quarter * (quarter / blob->cblob()->area());
    }
    // A 10 by 10 square has perimeter 40 and ratio 10 * 10 / 100 = 1, so it counts as noise; a 30
    // by 2 stroke has 16 * 16 / 60, about 4.3. A blob without an outline keeps ratio 0 and goes
    // with the noise.
    if (blob->GoodTextBlob() == 0 || shape_ratio < kLeastTextShapeRatio) {
      InsertBBox(true, true, blob);
    } else {
      good_grid.InsertBBox(true, true, blob);
    }
  }
  noise_density_.reset(ComputeNoiseDensity(debug, photo_mask, &good_grid));
  // This grid points at blobs of the main list, which the passes below may delete; only its counts
  // were needed.
  good_grid.Clear();
  Image pix = noise_density_->ThresholdToPix(max_noise_count_);
  if (debug) {
    std::string name;
    if (GateMayWrite("junknoisemask.png", "textord_debug_tabfind", &name)) {
      pixWrite(name.c_str(), pix, IFF_PNG);
    }
  }
  // The grid now holds the small, noise and poorly shaped main blobs. A poorly shaped main blob
  // finds itself there in the second pass and counts as one of its own overlaps.
  MarkAndDeleteNonTextBlobs(&block->large_blobs, kLargeOnSmallOverlaps, nullptr, 0, pix);
  MarkAndDeleteNonTextBlobs(&block->blobs, kMainOnSmallOverlaps, nullptr, 0, pix);
  // The pass before may have deleted blobs that the grid still points to, so it must be emptied
  // before the next search. Only the main blobs that survived go back in.
  Clear();
  InsertBlobList(&block->blobs);
  MarkAndDeleteNonTextBlobs(&block->large_blobs, kLargeOnMainOverlaps, nullptr, 0, pix);
  Clear();
  // These passes go by density alone and never search the grid, which was cleared first because
  // they may delete the main blobs it held.
  MarkAndDeleteNonTextBlobs(&block->noise_blobs, -1, nullptr, 0, pix);
  MarkAndDeleteNonTextBlobs(&block->small_blobs, -1, nullptr, 0, pix);
  MarkAndDeleteNonTextBlobs(&block->blobs, -1, nullptr, 0, pix);
  if (debug) {
    std::string name;
    if (GateMayWrite("junkccphotomask.png", "textord_debug_tabfind", &name)) {
      pixWrite(name.c_str(), pix, IFF_PNG);
    }
  }
  return pix;
}

IntGrid *CCNonTextDetect::ComputeNoiseDensity(bool debug, Image photo_mask, BlobGrid *good_grid) {
  // Both grids are needed: a cell can be over the limit through its neighbours while its own count
  // is small.
  const std::unique_ptr<IntGrid> counts(CountCellElements());
  IntGrid *noise_density = counts->NeighbourhoodSum();
  const std::unique_ptr<IntGrid> good_counts(good_grid->CountCellElements());
  int height = photo_mask != nullptr ? pixGetHeight(photo_mask) : 0;
  int photo_offset = IntCastRounded(max_noise_count_ * kPhotoBiasShare);
  int size = gridsize();
  for (int y = 0; y < gridheight(); ++y) {
    for (int x = 0; x < gridwidth(); ++x) {
      int noise = noise_density->CellValue(x, y);
      // With a limit of 8 the offset is 3, so noise of 6, 7 or 8 over a photo becomes 9, 10 or 11
      // and crosses the limit. Lower values could not cross it, so the mask is not looked at for
      // them.
      if (photo_mask != nullptr && max_noise_count_ < noise + photo_offset &&
          noise <= max_noise_count_) {
        int left = x * size;
        int right = left + size;
        // Grid rows count upwards and mask rows downwards: with a mask 1000 high and cells of 16,
        // grid row 0 covers mask rows 984 to 999.
        int bottom = height - y * size;
        int top = bottom - size;
        if (ImageFind::BoundsWithinRect(photo_mask, &left, &top, &right, &bottom)) {
          noise_density->SetCellValue(x, y, noise + photo_offset);
        }
      }
      if (debug && noise > max_noise_count_ && good_counts->CellValue(x, y) > 0) {
        tprintf("At %d, %d, noise = %d, good=%d, orig=%d, thr=%d\n", x * size, y * size,
                noise_density->CellValue(x, y), good_counts->CellValue(x, y),
                counts->CellValue(x, y), max_noise_count_);
      }
      // noise is still the value from before the photo bias, so a cell that only the bias lifted
      // over the limit is not cleared. The zero matters later: it stops MarkAndDeleteNonTextBlobs
      // from painting a solid box over this cell.
      if (noise > max_noise_count_ && good_counts->CellValue(x, y) > 0 &&
          counts->CellValue(x, y) * kOwnNoiseFactor <= max_noise_count_) {
        noise_density->SetCellValue(x, y, 0);
      }
    }
  }
  return noise_density;
}

// The first widening of a small box over which every cell is noisy; the box
// itself when there is none.
static TBOX ExpandBoxOverNoise(const TBOX &box, const IntGrid *noise_density, int pad) {
  // The order decides, as the first fit wins: right, left, up and down by pad, then all sides by
  // the small pad. A box from 10 to 20 with pad 16 is first tried as 10 to 36.
  TBOX candidates[5] = {box, box, box, box, box};
  candidates[0].set_right(box.right() + pad);
  candidates[1].set_left(box.left() - pad);
  candidates[2].set_top(box.top() + pad);
  candidates[3].set_bottom(box.bottom() - pad);
  candidates[4].pad(kSmallBoxPad, kSmallBoxPad);
  for (const TBOX &candidate : candidates) {
    // Noisy means no cell at zero here; the cells need not be over the noise limit.
    if (!noise_density->AnyZeroInRect(candidate)) {
      return candidate;
    }
  }
  return box;
}

// Needs noise_density_ to be set. The mask is only written to, so what one pass paints does not
// sway the next.
void CCNonTextDetect::MarkAndDeleteNonTextBlobs(BLOBNBOX_LIST *blobs, int max_overlaps,
                                                DebugWindow *, int, Image mask) {
  BLOBNBOX_IT blob_it(blobs);
  BLOBNBOX_LIST deleted;
  BLOBNBOX_IT deleted_it(&deleted);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    TBOX box = blob->bounding_box();
    // A blob stays only if it passes both tests; the costlier grid search is skipped when the
    // density already condemns it.
    if (!noise_density_->RectMostlyOverThreshold(box, max_noise_count_) &&
        (max_overlaps < 0 || !BlobOverlapsTooMuch(blob, max_overlaps))) {
      blob->ClearNeighbours();
      continue;
    }
    // Mask positions count from the grid's corner, as the noise mask does.
    int column = box.left() - bleft().x();
    int row = tright().y() - box.top();
    if (noise_density_->AnyZeroInRect(box)) {
      // A noise-free cell under the box may hold text, so only the blob's own shape is added.
      // Without an outline nothing is painted, but the blob is still removed.
      Image outline_pix = blob->cblob() != nullptr ? blob->cblob()->render_outline() : nullptr;
      if (outline_pix != nullptr) {
        pixRasterop(mask, column, row, box.width(), box.height(), PIX_SRC | PIX_DST, outline_pix, 0,
                    0);
        outline_pix.destroy();
      }
    } else {
      // box is a copy, so growing it changes what is painted and not the blob. The position is
      // worked out again because the box may have grown to the left or upwards.
      if (box.area() < gridsize() * gridsize()) {
        box = ExpandBoxOverNoise(box, noise_density_.get(), gridsize());
        column = box.left() - bleft().x();
        row = tright().y() - box.top();
      }
      pixRasterop(mask, column, row, box.width(), box.height(), PIX_SET, nullptr, 0, 0);
    }
    delete blob->remove_cblob();
    // The blob is moved to a local list and not deleted at once, since the grid may still return
    // it as a neighbour of a later blob in this pass.
    deleted_it.add_to_end(blob_it.extract());
  }
}

bool CCNonTextDetect::BlobOverlapsTooMuch(BLOBNBOX *blob, int max_overlaps) {
  BlobGridSearch box_search(this);
  const TBOX &box = blob->bounding_box();
  box_search.StartRectSearch(box);
  // A neighbour that spans several cells must count once only.
  box_search.SetUniqueReturns(true);
  int overlaps = 0;
  BLOBNBOX *neighbour;
  while ((neighbour = box_search.NextRectSearch()) != nullptr) {
    const TBOX &nbox = neighbour->bounding_box();
    int x_overlap = std::min(nbox.right(), box.right()) - std::max(nbox.left(), box.left());
    int y_overlap = std::min(nbox.top(), box.top()) - std::max(nbox.bottom(), box.bottom());
    // The smaller side sets the measure: a blob 10 wide and a neighbour 40 wide need just 5 in
    // common. Boxes that lie apart give a negative overlap and fail.
    if (x_overlap * 2 >= std::min(nbox.width(), box.width()) &&
        y_overlap * 2 >= std::min(nbox.height(), box.height())) {
      ++overlaps;
      if (overlaps > max_overlaps) {
        return true;
      }
    }
  }
  return false;
}

} // namespace zorvangel
