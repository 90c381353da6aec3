// Head-line splitting: cutting the components of head-line scripts joined by
// their head line.
#ifndef ZORVANGEL_TEXTORD_DEVANAGARI_PROCESSING_H_
#define ZORVANGEL_TEXTORD_DEVANAGARI_PROCESSING_H_

#include <allheaders.h>

#include <vector>

#include "debugpixa.h"
#include "image.h"
#include "ocrblock.h"
#include "params.h"
#include "rect.h"
#include "stepblob.h"

namespace zorvangel {

INT_VAR_H(devanagari_split_debuglevel);
BOOL_VAR_H(devanagari_split_debugimage);

// Counts of ink pixels per column or per row of an image.
class PixelHistogram {
 public:
  int *hist() const { return hist_.empty() ? nullptr : const_cast<int *>(hist_.data()); }
  int length() const { return static_cast<int>(hist_.size()); }
  void Clear() { hist_.clear(); }
  void ConstructVerticalCountHist(Image pix);
  void ConstructHorizontalCountHist(Image pix);
  // The index of the first largest count; count receives it when given.
  int GetHistogramMaximum(int *count) const;

 private:
  std::vector<int> hist_;
};

// Splits the components of head-line scripts along their head line.
class ShiroRekhaSplitter {
 public:
  enum SplitStrategy : int {
    NO_SPLIT = 0,      // nothing is cut
    MINIMAL_SPLIT = 1, // one column in the middle of each gap
    MAXIMAL_SPLIT = 2, // the whole width of each gap
  };

  ShiroRekhaSplitter() = default;
  virtual ~ShiroRekhaSplitter();
  ShiroRekhaSplitter(const ShiroRekhaSplitter &) = delete;
  ShiroRekhaSplitter &operator=(const ShiroRekhaSplitter &) = delete;

  // Frees the images and returns every field to its first value.
  void Clear();
  // Keeps a clone of the page image.
  void set_orig_pix(Image pix);
  Image orig_pix() const { return orig_pix_; }
  Image splitted_image() const { return splitted_image_; }
  void set_pageseg_split_strategy(SplitStrategy strategy) { pageseg_split_strategy_ = strategy; }
  void set_ocr_split_strategy(SplitStrategy strategy) { ocr_split_strategy_ = strategy; }
  SplitStrategy pageseg_split_strategy() const { return pageseg_split_strategy_; }
  SplitStrategy ocr_split_strategy() const { return ocr_split_strategy_; }
  void set_segmentation_block_list(BLOCK_LIST *block_list) {
    segmentation_block_list_ = block_list;
  }

  // Splits every component under the chosen strategy; false with NO_SPLIT.
  bool Split(bool split_for_pageseg, DebugPixa *pixa_debug);
  // Rebuilds the words of the segmentation blocks from the new blobs.
  void RefreshSegmentationWithNewBlobs(C_BLOB_LIST *new_blobs);
  // The x-height of the row holding the component, or -1.
  int GetXheightForCC(Box *cc_bbox);
  // Appends the head-line regions to clear for one component.
  void SplitWordShiroRekha(SplitStrategy split_strategy, Image pix, int xheight, int word_left,
                           int word_top, Boxa *regions_to_clear);
  // The rows of the head line: top, bottom (one past) and the fullest row.
  static void GetShiroRekhaYExtents(Image word_pix, int *shirorekha_top, int *shirorekha_bottom,
                                    int *shirorekha_ylevel);
  // The most common height of the image's components.
  static int GetModeHeight(Image pix);
  // Closes the image in place with a brick scaled to the x-height.
  static void PerformClose(Image pix, int xheight_estimate);
  // The page box as a Leptonica box of the source image; the caller
  // destroys it.
  Box *GetBoxForTBOX(const TBOX &tbox) const;

 private:
  Image orig_pix_ = nullptr;
  Image splitted_image_ = nullptr;
  SplitStrategy pageseg_split_strategy_ = NO_SPLIT;
  SplitStrategy ocr_split_strategy_ = NO_SPLIT;
  Image debug_image_ = nullptr;
  BLOCK_LIST *segmentation_block_list_ = nullptr;
  int global_xheight_ = -1;
  bool perform_close_ = false;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_DEVANAGARI_PROCESSING_H_
