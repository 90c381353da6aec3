/*
 * Cuts words joined by a head line into smaller components by clearing short stretches of that
 * line where little or no ink hangs below it. Split finds the connected components of the page and
 * hands the pixels of each one that is large enough to SplitWordShiroRekha, which uses the row
 * counts of PixelHistogram to find the line and the column counts to find the gaps. The regions
 * are gathered in page coordinates and cleared from a copy at the end, so the source image stays
 * whole. The source image and a strategy other than NO_SPLIT must be set before Split can cut.
 */
#include "devanagari_processing.h"

#include <algorithm>

#include "errcode.h"
#include "ocrrow.h"
#include "statistc.h"
#include "tprintf.h"
#include "werd.h"

namespace zorvangel {

INT_VAR(devanagari_split_debuglevel, 0, "Debug level for split shiro-rekha process.");
BOOL_VAR(devanagari_split_debugimage, false,
         "Whether to create a debug image for split shiro-rekha process.");

// The boxes share at least half of the smaller extent in both directions.
static bool MajorOverlap(const TBOX &box1, const TBOX &box2) {
  // Disjoint boxes give a negative overlap and so fail the test. With widths 10 and 40, a shared
  // span of 5 columns is enough.
  int x_overlap = std::min(box1.right(), box2.right()) - std::max(box1.left(), box2.left());
  int y_overlap = std::min(box1.top(), box2.top()) - std::max(box1.bottom(), box2.bottom());
  return 2 * x_overlap >= std::min<int>(box1.width(), box2.width()) &&
         2 * y_overlap >= std::min<int>(box1.height(), box2.height());
}

ShiroRekhaSplitter::~ShiroRekhaSplitter() {
  Clear();
}

// Both strategies fall back to NO_SPLIT, so they must be set again before a later Split does any
// work. The block list pointer is dropped without deleting the blocks.
void ShiroRekhaSplitter::Clear() {
  orig_pix_.destroy();
  splitted_image_.destroy();
  pageseg_split_strategy_ = NO_SPLIT;
  ocr_split_strategy_ = NO_SPLIT;
  debug_image_.destroy();
  segmentation_block_list_ = nullptr;
  global_xheight_ = -1;
  perform_close_ = false;
}

void ShiroRekhaSplitter::set_orig_pix(Image pix) {
  orig_pix_.destroy();
  orig_pix_ = pix.clone();
}

// Returns true whenever a strategy is set, even if no component was cut; splitted_image_ is then a
// plain copy of the source.
bool ShiroRekhaSplitter::Split(bool split_for_pageseg, DebugPixa *pixa_debug) {
  SplitStrategy split_strategy = split_for_pageseg ? pageseg_split_strategy_ : ocr_split_strategy_;
  if (split_strategy == NO_SPLIT) {
    return false;
  }
  ASSERT_HOST(split_strategy == MINIMAL_SPLIT || split_strategy == MAXIMAL_SPLIT);
  ASSERT_HOST(orig_pix_);
  if (devanagari_split_debuglevel > 0) {
    tprintf("Splitting shiro-rekha ...\n");
    tprintf("Split strategy = %s\n", split_strategy == MINIMAL_SPLIT ? "Minimal" : "Maximal");
    tprintf("Initial pageseg available = %s\n", segmentation_block_list_ ? "yes" : "no");
  }
  splitted_image_.destroy();
  splitted_image_ = orig_pix_.copy();
  if (devanagari_split_debugimage) {
    debug_image_.destroy();
    debug_image_ = pixConvertTo32(orig_pix_);
  }
  // The clone shares its pixels with orig_pix_. The close works in place, so it needs a real copy,
  // or it would alter the source image.
  Image pix_for_ccs = orig_pix_.clone();
  if (perform_close_ && global_xheight_ != -1 && segmentation_block_list_ == nullptr) {
    if (devanagari_split_debuglevel > 0) {
      tprintf("Performing a global close operation..\n");
    }
    pix_for_ccs.destroy();
    pix_for_ccs = orig_pix_.copy();
    PerformClose(pix_for_ccs, global_xheight_);
  }
  Pixa *ccs = nullptr;
  Boxa *tmp_boxa = pixConnComp(pix_for_ccs, &ccs, 8);
  boxaDestroy(&tmp_boxa);
  pix_for_ccs.destroy();
  Boxa *regions_to_clear = boxaCreate(0);
  int num_ccs = ccs != nullptr ? pixaGetCount(ccs) : 0;
  for (int i = 0; i < num_ccs; ++i) {
    Box *box = pixaGetBox(ccs, i, L_CLONE);
    // The pixels come from the source and not from the closed copy, so strokes joined only by the
    // close still show their gaps here. Ink of a neighbour that reaches into the box is counted
    // too.
    Image word_pix = pixClipRectangle(orig_pix_, box, nullptr);
    ASSERT_HOST(word_pix);
    int xheight = GetXheightForCC(box);
    if (xheight == -1 && segmentation_block_list_ && debug_image_) {
      pixRenderBoxArb(debug_image_, box, 1, 255, 0, 0);
    }
    l_int32 x, y, w, h;
    boxGetGeometry(box, &x, &y, &w, &h);
    // Leaves out dots and marks too small to carry a head line: with an x-height of 30, a
    // component must be more than 10 wide and 15 high. With no known x-height, every component is
    // tried.
    if (xheight == -1 || (w > xheight / 3 && h > xheight / 2)) {
      SplitWordShiroRekha(split_strategy, word_pix, xheight, x, y, regions_to_clear);
    } else if (devanagari_split_debuglevel > 0) {
      tprintf("CC dropped from splitting: %d,%d (%d, %d)\n", x, y, w, h);
    }
    word_pix.destroy();
    boxDestroy(&box);
  }
  for (int i = 0; i < boxaGetCount(regions_to_clear); ++i) {
    Box *box = boxaGetBox(regions_to_clear, i, L_CLONE);
    pixClearInRect(splitted_image_, box);
    boxDestroy(&box);
  }
  boxaDestroy(&regions_to_clear);
  pixaDestroy(&ccs);
  if (devanagari_split_debugimage && pixa_debug != nullptr) {
    pixa_debug->AddPix(debug_image_, split_for_pageseg ? "pageseg_split" : "ocr_split");
  }
  return true;
}

// Without a block list, this gives the one global x-height, which may itself be -1. Otherwise the
// first row in list order that passes both overlap tests wins.
int ShiroRekhaSplitter::GetXheightForCC(Box *cc_bbox) {
  if (segmentation_block_list_ == nullptr) {
    return global_xheight_;
  }
  l_int32 x, y, w, h;
  boxGetGeometry(cc_bbox, &x, &y, &w, &h);
  int height = pixGetHeight(orig_pix_);
  // Leptonica counts y down from the top and the rows count it up from the bottom. On a page 1000
  // high, a box with y 100 and h 50 gets the bottom 849 and the top 899.
  TBOX bbox(static_cast<int16_t>(x), static_cast<int16_t>(height - y - h - 1),
            static_cast<int16_t>(x + w), static_cast<int16_t>(height - y - 1));
  BLOCK_IT block_it(segmentation_block_list_);
  if (block_it.empty()) {
    return -1;
  }
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    ROW_IT row_it(block_it.data()->row_list());
    if (row_it.empty()) {
      continue;
    }
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      ROW *row = row_it.data();
      if (!MajorOverlap(row->bounding_box(), bbox)) {
        continue;
      }
      float box_middle = 0.5f * (bbox.left() + bbox.right());
      int baseline = static_cast<int>(row->base_line(box_middle) + 0.5);
      float xheight = row->x_height();
      // A square with sides of one x-height, standing on the baseline at the middle of the
      // component. Overlap with the row box alone would also accept a mark lying wholly above or
      // below the x-height band.
      TBOX test_box(static_cast<int16_t>(box_middle - 0.5f * xheight),
                    static_cast<int16_t>(baseline),
                    static_cast<int16_t>(box_middle + 0.5f * xheight),
                    static_cast<int16_t>(baseline + xheight));
      if (MajorOverlap(test_box, bbox)) {
        return static_cast<int>(row->x_height());
      }
    }
  }
  return -1;
}

void ShiroRekhaSplitter::SplitWordShiroRekha(SplitStrategy split_strategy, Image pix, int xheight,
                                             int word_left, int word_top, Boxa *regions_to_clear) {
  if (split_strategy == NO_SPLIT) {
    return;
  }
  int width = pixGetWidth(pix);
  int height = pixGetHeight(pix);
  int shirorekha_top, shirorekha_bottom, shirorekha_ylevel;
  GetShiroRekhaYExtents(pix, &shirorekha_top, &shirorekha_bottom, &shirorekha_ylevel);
  int stroke_width = shirorekha_bottom - shirorekha_top + 1;
  // A fullest row in the lower half is taken for something other than a head line, such as a base
  // stroke, and the component is left uncut.
  if (shirorekha_ylevel > height / 2) {
    if (devanagari_split_debuglevel > 0) {
      tprintf("Skipping splitting CC at (%d, %d): shirorekha in lower half..\n", word_left,
              word_top);
    }
    return;
  }
  if (stroke_width > height / 3) {
    if (devanagari_split_debuglevel > 0) {
      tprintf("Skipping splitting CC at (%d, %d): stroke width too huge..\n", word_left, word_top);
    }
    return;
  }
  // The cleared band reaches a third of the stroke width above the line and about as much below
  // it. With the top at 3 and a stroke width of 6, it starts at row 1 and is 10 rows high. Without
  // this step the line itself would fill every gap in the column counts.
  Box *box_to_clear = boxCreate(0, shirorekha_top - stroke_width / 3, width, 5 * stroke_width / 3);
  Image word_in_xheight = pix.copy();
  pixClearInRect(word_in_xheight, box_to_clear);
  boxDestroy(&box_to_clear);
  // With a known x-height, what is kept ends about one x-height below the top of the line, so
  // marks under the letters can't hide a gap. Without one, three stroke widths below the line are
  // kept.
  int leeway_to_keep = stroke_width * 3;
  if (xheight != -1) {
    leeway_to_keep = xheight - stroke_width;
  }
  box_to_clear = boxCreate(0, shirorekha_bottom + leeway_to_keep, width, height);
  pixClearInRect(word_in_xheight, box_to_clear);
  boxDestroy(&box_to_clear);
  PixelHistogram vert_hist;
  vert_hist.ConstructVerticalCountHist(word_in_xheight);
  word_in_xheight.destroy();
  for (int i = 0; i < width; ++i) {
    // Turns the counts into ink flags. With a stroke width of 8, columns of up to 2 pixels count
    // as empty, so specks don't close a gap.
    vert_hist.hist()[i] = vert_hist.hist()[i] <= stroke_width / 4 ? 0 : 1;
  }
  // Counts the ink columns since the last cut. A gap that isn't cut does not reset it, so narrow
  // pieces add up until they are wide enough to split off.
  int cur_component_width = 0;
  int i = 0;
  while (i < width) {
    if (!vert_hist.hist()[i]) {
      int j = 0;
      while (i + j < width && !vert_hist.hist()[i + j]) {
        ++j;
      }
      // Both the gap and the ink before it must span half a stroke width. This also rules out a
      // gap at the left edge, where no ink has been counted yet.
      if (j >= stroke_width / 2 && cur_component_width >= stroke_width / 2) {
        int split_width = -1;
        int split_left = -1;
        if (split_strategy == MINIMAL_SPLIT) {
          // A gap that runs to the right edge has nothing after it to separate, so the minimal
          // split leaves it alone. For a gap of 6 columns from column 10, the minimal split clears
          // column 13 and the maximal split clears columns 10 to 15.
          if (i > 0 && i + j < width) {
            split_left = i + j / 2;
            split_width = 1;
          }
        } else {
          split_left = i;
          split_width = j;
        }
        if (split_width > 0) {
          Box *box = boxCreate(word_left + split_left, word_top + shirorekha_top - stroke_width / 3,
                               split_width, 5 * stroke_width / 3);
          if (devanagari_split_debugimage && debug_image_) {
            pixRenderBoxArb(debug_image_, box, 1, 128, 255, 128);
          }
          // L_INSERT hands the box over to the list, so it must not be destroyed here.
          boxaAddBox(regions_to_clear, box, L_INSERT);
          cur_component_width = 0;
        }
      }
      i += j;
    } else {
      ++cur_component_width;
      ++i;
    }
  }
}

// Grows a run up and down from the fullest row while the rows hold at least 70% of its count. With
// counts 20, 75, 100, 80, 30 in rows 3 to 7, the threshold is 70, the fullest row 5, the top 3 and
// the bottom 7. Both limits thus lie just outside the run, except that the top stops at row 0.
void ShiroRekhaSplitter::GetShiroRekhaYExtents(Image word_pix, int *shirorekha_top,
                                               int *shirorekha_bottom, int *shirorekha_ylevel) {
  PixelHistogram hist_horiz;
  hist_horiz.ConstructHorizontalCountHist(word_pix);
  int topline_onpixel_count = 0;
  int topline_ylevel = hist_horiz.GetHistogramMaximum(&topline_onpixel_count);
  int thresh = (topline_onpixel_count * 70) / 100;
  int ulimit = topline_ylevel;
  int llimit = topline_ylevel;
  while (ulimit > 0 && hist_horiz.hist()[ulimit] >= thresh) {
    --ulimit;
  }
  while (llimit < pixGetHeight(word_pix) && hist_horiz.hist()[llimit] >= thresh) {
    ++llimit;
  }
  if (shirorekha_top != nullptr) {
    *shirorekha_top = ulimit;
  }
  if (shirorekha_bottom != nullptr) {
    *shirorekha_bottom = llimit;
  }
  if (shirorekha_ylevel != nullptr) {
    *shirorekha_ylevel = topline_ylevel;
  }
}

int ShiroRekhaSplitter::GetModeHeight(Image pix) {
  Boxa *boxa = pixConnComp(pix, nullptr, 8);
  STATS heights(0, pixGetHeight(pix) - 1);
  heights.clear();
  for (int i = 0; i < boxaGetCount(boxa); ++i) {
    Box *box = boxaGetBox(boxa, i, L_CLONE);
    l_int32 x, y, w, h;
    boxGetGeometry(box, &x, &y, &w, &h);
    // Specks under 3 pixels in both directions are left out, or noise could outvote the letters.
    if (h >= 3 || w >= 3) {
      heights.add(h, 1);
    }
    boxDestroy(&box);
  }
  boxaDestroy(&boxa);
  return heights.mode();
}

void ShiroRekhaSplitter::PerformClose(Image pix, int xheight_estimate) {
  // The brick is higher than it is wide: an x-height of 24 gives 3 columns by 8 rows, which
  // bridges broken strokes vertically while joining little sideways.
  pixCloseBrick(pix, pix, xheight_estimate / 8, xheight_estimate / 3);
}

Box *ShiroRekhaSplitter::GetBoxForTBOX(const TBOX &tbox) const {
  // The reverse of the flip in GetXheightForCC: on a page 1000 high, a top of 899 becomes y 100.
  // It reads the height of orig_pix_, which must be set.
  int top = pixGetHeight(orig_pix_) - tbox.top() - 1;
  return boxCreate(tbox.left(), top, tbox.width(), tbox.height());
}

void ShiroRekhaSplitter::RefreshSegmentationWithNewBlobs(C_BLOB_LIST *new_blobs) {
  ASSERT_HOST(segmentation_block_list_);
  if (devanagari_split_debuglevel > 0) {
    tprintf("Before refreshing blobs:\n");
    PrintSegmentationStats(segmentation_block_list_);
    tprintf("New Blobs found: %d\n", new_blobs->length());
  }
  C_BLOB_LIST not_found_blobs;
  // The list of blobs without a word is asked for only when it will be drawn; otherwise a null
  // pointer is passed.
  RefreshWordBlobsFromNewBlobs(
      segmentation_block_list_, new_blobs,
      (devanagari_split_debugimage && debug_image_) ? &not_found_blobs : nullptr);
  if (devanagari_split_debuglevel > 0) {
    tprintf("After refreshing blobs:\n");
    PrintSegmentationStats(segmentation_block_list_);
  }
  if (devanagari_split_debugimage && debug_image_) {
    C_BLOB_IT not_found_it(&not_found_blobs);
    if (!not_found_it.empty()) {
      for (not_found_it.mark_cycle_pt(); !not_found_it.cycled_list(); not_found_it.forward()) {
        Box *box_to_plot = GetBoxForTBOX(not_found_it.data()->bounding_box());
        pixRenderBoxArb(debug_image_, box_to_plot, 1, 255, 0, 255);
        boxDestroy(&box_to_plot);
      }
    }
    C_BLOB_IT all_blobs_it(new_blobs);
    if (!all_blobs_it.empty()) {
      for (all_blobs_it.mark_cycle_pt(); !all_blobs_it.cycled_list(); all_blobs_it.forward()) {
        Box *box_to_plot = GetBoxForTBOX(all_blobs_it.data()->bounding_box());
        pixRenderBoxArb(debug_image_, box_to_plot, 3, 0, 127, 0);
        boxDestroy(&box_to_plot);
      }
    }
  }
}

void PixelHistogram::ConstructVerticalCountHist(Image pix) {
  Clear();
  int width = pixGetWidth(pix);
  int height = pixGetHeight(pix);
  hist_.assign(width, 0);
  int wpl = pixGetWpl(pix);
  const l_uint32 *data = pixGetData(pix);
  for (int i = 0; i < height; ++i) {
    // Rows are padded to whole 32-bit words, so the step is the words per line and not the width.
    // The bit test expects an image of 1 bit per pixel.
    const l_uint32 *line = data + static_cast<size_t>(i) * wpl;
    for (int j = 0; j < width; ++j) {
      if (GET_DATA_BIT(line, j)) {
        ++hist_[j];
      }
    }
  }
}

void PixelHistogram::ConstructHorizontalCountHist(Image pix) {
  Clear();
  Numa *counts = pixCountPixelsByRow(pix, nullptr);
  // If Leptonica returns no counts, the histogram is left empty, and GetHistogramMaximum then
  // reports index 0 with a count of 0.
  int n = counts != nullptr ? numaGetCount(counts) : 0;
  hist_.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    l_int32 val = 0;
    numaGetIValue(counts, i, &val);
    hist_[i] = val;
  }
  numaDestroy(&counts);
}

int PixelHistogram::GetHistogramMaximum(int *count) const {
  int best_value = 0;
  for (int i = 0; i < length(); ++i) {
    // The strict comparison keeps the first of equal counts, which for row counts is the topmost
    // row.
    if (hist_[i] > hist_[best_value]) {
      best_value = i;
    }
  }
  if (count != nullptr) {
    *count = hist_.empty() ? 0 : hist_[best_value];
  }
  return best_value;
}

} // namespace zorvangel
