// The page-segmentation entry: the blocks of a page from its zone file, as
// one block over the whole page, or from layout analysis, then text
// ordering into rows and words.
#include <string>

#include <allheaders.h>

#include "blobbox.h"
#include "blread.h"
#include "errcode.h"
#include "ocrblock.h"
#include "pagepasses.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The modes that find blocks by layout analysis.
bool FindsLayout(int mode) {
  return (mode >= kPsmOsdOnly && mode <= kPsmSingleColumn) || mode == kPsmSparseText ||
         mode == kPsmSparseTextOsd;
}

// The modes that never read a zone file.
bool IgnoresZoneFile(int mode) {
  return mode == kPsmAutoOsd || mode == kPsmAutoOnly || mode == kPsmAuto;
}

} // namespace

int Zorvangel::SegmentPage(const char *input_file, BLOCK_LIST *blocks, Zorvangel *osd_zorv,
                           OSResults *osr) {
  ASSERT_HOST(pix_binary_ != nullptr);
  const int width = pixGetWidth(pix_binary_);
  const int height = pixGetHeight(pix_binary_);
  int pageseg_mode = zorvedit_pageseg_mode;
  if (!IgnoresZoneFile(pageseg_mode) && input_file != nullptr && input_file[0] != '\0') {
    std::string name = ZoneFileBase(input_file);
    read_unlv_file(name, width, height, blocks);
  }
  TO_BLOCK_LIST to_blocks;
  BLOBNBOX_LIST diacritic_blobs;
  int result = 0;
  if (!blocks->empty()) {
    // The zone file's blocks are each one block of text.
    pageseg_mode = kPsmSingleBlock;
    deskew_ = FCOORD(1.0f, 0.0f);
    reskew_ = FCOORD(1.0f, 0.0f);
  } else {
    auto *block =
        new BLOCK("", true, 0, 0, 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
    block->set_right_to_left(right_to_left_);
    BLOCK_IT(blocks).add_to_end(block);
    if (FindsLayout(pageseg_mode)) {
      // Layout analysis (the column finder) is not part of this build.
      (void)osd_zorv;
      (void)osr;
      tprintf("Page segmentation mode %d needs layout analysis, which is not available\n",
              pageseg_mode);
      return -1;
    }
    deskew_ = FCOORD(1.0f, 0.0f);
    reskew_ = FCOORD(1.0f, 0.0f);
    if (pageseg_mode == kPsmCircleWord) {
      Image cleaned = RemoveEnclosingCircle(pix_binary_);
      if (cleaned != nullptr) {
        pix_binary_.destroy();
        pix_binary_ = cleaned;
      }
    }
  }
  const bool use_box_bottoms = pageseg_devanagari_split_strategy != 0 || textord_use_cjk_fp_model;
  textord_.TextordPage(static_cast<PageSegMode>(pageseg_mode), reskew_, width, height, pix_binary_,
                       pix_thresholds_, pix_grey_, use_box_bottoms, &diacritic_blobs, blocks,
                       &to_blocks, &gradient_);
  return result;
}

} // namespace zorvangel
