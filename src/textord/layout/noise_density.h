// Non-text areas of a page found by the density of small noisy blobs.
#ifndef ZORVANGEL_TEXTORD_NOISE_DENSITY_H_
#define ZORVANGEL_TEXTORD_NOISE_DENSITY_H_

#include <memory>

#include "bbgrid.h"
#include "blobbox.h"
#include "image.h"

namespace zorvangel {

class DebugWindow;

class CCNonTextDetect : public BlobGrid {
 public:
  CCNonTextDetect(int gridsize, const ICOORD &bleft, const ICOORD &tright);
  ~CCNonTextDetect() override;

  // The non-text mask of the page, owned by the caller; the blobs lying in
  // non-text areas are deleted from the block's lists.
  Image ComputeNonTextMask(bool debug, Image photo_mask, TO_BLOCK *block);

  // A new grid of noise densities of the detector's blobs, biased towards
  // noise over photos and cleared where good text blobs lie.
  IntGrid *ComputeNoiseDensity(bool debug, Image photo_mask, BlobGrid *good_grid);

  // Paints the non-text blobs of the list into the mask and deletes them;
  // max_overlaps -1 switches the overlap test off. No window is ever given.
  void MarkAndDeleteNonTextBlobs(BLOBNBOX_LIST *blobs, int max_overlaps, DebugWindow *win,
                                 int colour, Image mask);

  // Whether more than max_overlaps blobs of the grid overlap the blob by at
  // least half the smaller size both ways.
  bool BlobOverlapsTooMuch(BLOBNBOX *blob, int max_overlaps);

  int max_noise_count() const { return max_noise_count_; }
  const IntGrid *noise_density() const { return noise_density_.get(); }

 private:
  int max_noise_count_;
  std::unique_ptr<IntGrid> noise_density_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_NOISE_DENSITY_H_
