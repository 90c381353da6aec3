// Textord members (textord.h): TextordPage, the text-ordering driver of a page.
#include "textord.h"

#include "baselinedetect.h"
#include "blobfind.h"
#include "cleanup.h"
#include "errcode.h"
#include "ocrblock.h"
#include "polyblk.h"
#include "rowmaking.h"
#include "statistc.h"
#include "wordseg.h"

namespace zorvangel {

// Page-segmentation modes by number, as the engine's mode type holds them.
namespace {
// These numbers have to match the values of PageSegMode, because the mode is cast to int and
// compared with them directly.
constexpr int kModeOsdOnly = 0;
constexpr int kModeSingleBlockVertText = 5;
constexpr int kModeSingleChar = 10;
constexpr int kModeSparseText = 11;
constexpr int kModeSparseTextOsd = 12;
constexpr int kModeRawLine = 13;

bool IsSparse(int mode) {
  return mode == kModeSparseText || mode == kModeSparseTextOsd;
}

// The modes of the general word maker: 1 to 7, 11 and 12.
bool MakesWords(int mode) {
  return (mode > kModeOsdOnly && mode <= 7) || IsSparse(mode);
}

// Turns every blob of the list by rotation.
void RotateBlobList(const FCOORD &rotation, BLOBNBOX_LIST *blobs) {
  BLOBNBOX_IT it(blobs);
  if (it.empty()) {
    return;
  }
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->rotate(rotation);
  }
}
} // namespace

// A page takes one of three ways in. With no to_blocks the blobs are traced here, supplied blocks
// in a non-sparse mode are filtered, and supplied blocks in a sparse mode keep the rows they came
// with. All three then share the baseline, word and clean-up stages, each of which works on what
// the stage before it left in the blocks.
void Textord::TextordPage(PageSegMode pageseg_mode, const FCOORD &reskew, int width, int height,
                          Image binary_pix, Image thresholds_pix, Image grey_pix,
                          bool use_box_bottoms, BLOBNBOX_LIST *diacritic_blobs, BLOCK_LIST *blocks,
                          TO_BLOCK_LIST *to_blocks, float *gradient, const StopTest &stop_test) {
  const int mode = static_cast<int>(pageseg_mode);
  page_top_right_ = ICOORD(static_cast<int16_t>(width), static_cast<int16_t>(height));
  bool rows_from_layout = false;
  if (to_blocks->empty()) {
    find_components(binary_pix, blocks, to_blocks);
    if (to_blocks->empty()) {
      // The image was refused (too large) or had no blocks: nothing to order.
      *gradient = 0.0f;
      return;
    }
    TO_BLOCK_IT it(to_blocks);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      it.data()->ComputeEdgeOffsets(thresholds_pix, grey_pix);
    }
  } else if (!IsSparse(mode)) {
    filter_blobs(page_top_right_, to_blocks, true);
  } else {
    // Skips the whole row-making part below, including its gradient, so the gradient is set to
    // zero here.
    rows_from_layout = true;
    *gradient = 0.0f;
  }
  if (ShouldStop(stop_test)) {
    return;
  }
  if (!rows_from_layout) {
    // The single-row branch reads the first block without a check of its own, so an empty list
    // must not get past this point.
    ASSERT_HOST(!to_blocks->empty());
    if (mode == kModeSingleBlockVertText) {
      // Rotations are unit vectors of cosine and sine, so (0, 1) is a quarter turn that takes the
      // point (10, 2) to (-2, 10).
      const FCOORD anticlockwise90(0.0f, 1.0f);
      const FCOORD clockwise90(0.0f, -1.0f);
      TO_BLOCK_IT it(to_blocks);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        TO_BLOCK *to_block = it.data();
        BLOCK *block = to_block->block;
        // The polygon is built from the box before the turn and must be in place when
        // block->rotate runs, as the assert below checks.
        block->pdblk.set_poly_block(new POLY_BLOCK(block->pdblk.bounding_box(), PBT_VERTICAL_TEXT));
        // The five blob lists get the same turn as the block. A list left out would keep
        // coordinates that no longer fall inside the block.
        RotateBlobList(anticlockwise90, &to_block->blobs);
        RotateBlobList(anticlockwise90, &to_block->underlines);
        RotateBlobList(anticlockwise90, &to_block->noise_blobs);
        RotateBlobList(anticlockwise90, &to_block->small_blobs);
        RotateBlobList(anticlockwise90, &to_block->large_blobs);
        ASSERT_HOST(block->pdblk.poly_block() != nullptr);
        block->rotate(anticlockwise90);
        // Read after the turn, so the ranges of both histograms and the medians describe the block
        // as the row maker will see it.
        const TBOX &box = block->pdblk.bounding_box();
        STATS widths(0, box.width() - 1);
        STATS heights(0, box.height() - 1);
        BLOBNBOX_IT blob_it(&to_block->blobs);
        if (!blob_it.empty()) {
          for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
            widths.add(blob_it.data()->bounding_box().width(), 1);
            heights.add(blob_it.data()->bounding_box().height(), 1);
          }
        }
        // Adding 0.5 before the cast rounds to the nearest pixel, so a median of 12.6 gives 13.
        block->set_median_size(static_cast<int>(widths.median() + 0.5),
                               static_cast<int>(heights.median() + 0.5));
        // The opposite quarter turn takes (-2, 10) back to (10, 2), which undoes the rotation made
        // above.
        block->set_re_rotation(clockwise90);
        block->set_classify_rotation(clockwise90);
      }
    }
    // Modes 1 to 6 may have many rows. Mode 7 and the modes outside the general word maker fall to
    // the last branch, which hands over the first block for a single row.
    if (mode > kModeOsdOnly && mode <= 6) {
      *gradient = make_rows(page_top_right_, to_blocks);
    } else if (IsSparse(mode)) {
      *gradient = 0.0f;
    } else {
      TO_BLOCK_IT it(to_blocks);
      *gradient = make_single_row(page_top_right_, mode != kModeRawLine, it.data(), to_blocks);
    }
  }
  if (ShouldStop(stop_test)) {
    return;
  }
  BaselineDetect baseline_detector(textord_baseline_debug, reskew, to_blocks);
  // Straight baselines come first, then the splines and x-heights are computed by the same
  // detector.
  baseline_detector.ComputeStraightBaselines(use_box_bottoms);
  baseline_detector.ComputeBaselineSplinesAndXheights(
      page_top_right_, mode != kModeRawLine, textord_heavy_nr, textord_show_final_rows, this);
  if (ShouldStop(stop_test)) {
    return;
  }
  if (MakesWords(mode)) {
    make_words(this, page_top_right_, *gradient, blocks, to_blocks, stop_test);
  } else {
    // The rows of the first block alone are turned into a word here, and the result goes to the
    // row list of its BLOCK.
    TO_BLOCK_IT it(to_blocks);
    TO_BLOCK *to_block = it.data();
    make_single_word(mode == kModeSingleChar, &to_block->row_list, to_block->block->row_list());
  }
  if (ShouldStop(stop_test)) {
    return;
  }
  // Noise cleaning is asked for just in the modes of the general word maker. Diacritics are
  // transferred afterwards, so this clean-up does not see them, and the margins come last, when
  // the rows have their final words.
  cleanup_blocks(MakesWords(mode), blocks);
  TransferDiacriticsToBlockGroups(diacritic_blobs, blocks);
  BLOCK_IT b_it(blocks);
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    b_it.data()->compute_row_margins();
  }
}

} // namespace zorvangel
