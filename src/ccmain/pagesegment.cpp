// Zorvangel members (zorvangelclass.h): page segmentation and the page's orientation.
// The page-segmentation entry: the blocks of a page from its zone file, as
// one block over the whole page, or from layout analysis, then text
// ordering into rows and words.
#include "pagesegment.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <allheaders.h>

#include "binarize.h"
#include "blobbox.h"
#include "blread.h"
#include "colfind.h"
#include "equationdetect.h"
#include "errcode.h"
#include "ocrblock.h"
#include "osdetect.h"
#include "photo_mask.h"
#include "rule_lines.h"
#include "tab_vectors.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The modes that find blocks by layout analysis.
bool FindsLayout(int mode) {
  // The range test counts on the enumerators from kPsmOsdOnly to kPsmSingleColumn being
  // consecutive, so a mode inserted between them becomes a layout mode without a change here.
  return (mode >= kPsmOsdOnly && mode <= kPsmSingleColumn) || mode == kPsmSparseText ||
         mode == kPsmSparseTextOsd;
}

// The modes that never read a zone file; only these hand the vertical rule
// lines to the column finder.
bool IgnoresZoneFile(int mode) {
  return mode == kPsmAutoOsd || mode == kPsmAutoOnly || mode == kPsmAuto;
}

// The modes that may test the page for vertical text lines.
bool TestsVerticalText(int mode) {
  return (mode >= kPsmOsdOnly && mode <= kPsmAuto) || mode == kPsmSparseTextOsd;
}

// The modes that detect the page's orientation before layout.
bool DetectsOrientation(int mode) {
  return mode == kPsmOsdOnly || mode == kPsmAutoOsd || mode == kPsmSparseTextOsd;
}

} // namespace

// Returns -1 when the page is stopped or layout fails, otherwise the layout's result, or 0 when no
// layout ran. Layout that leaves no blocks also gives 0, and the text ordering is then skipped.
// With a null osd_zorv or osr no orientation is detected.
int Zorvangel::SegmentPage(const char *input_file, BLOCK_LIST *blocks, Zorvangel *osd_zorv,
                           OSResults *osr, const StopTest &stop_test) {
  ASSERT_HOST(pix_binary_ != nullptr);
  const int width = pixGetWidth(pix_binary_);
  const int height = pixGetHeight(pix_binary_);
  int pageseg_mode = zorvedit_pageseg_mode;
  // Whether a zone file gave anything is read from blocks below, so a page without one simply goes
  // on to the whole-page block.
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
    // The unit vector (1, 0) means no rotation. Each path that skips layout has to set both
    // members, since TextordPage is given reskew_ and would otherwise get the angle of an earlier
    // page.
    deskew_ = FCOORD(1.0f, 0.0f);
    reskew_ = FCOORD(1.0f, 0.0f);
  } else {
    // Layout analysis takes this block as its input and later replaces it; the other modes keep it
    // as their result. The list owns it from here on.
    auto *block =
        new BLOCK("", true, 0, 0, 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
    block->set_right_to_left(right_to_left_);
    BLOCK_IT(blocks).add_to_end(block);
    if (FindsLayout(pageseg_mode)) {
      result =
          AutoPageSeg(static_cast<PageSegMode>(pageseg_mode), blocks, &to_blocks,
                      enable_noise_removal ? &diacritic_blobs : nullptr, osd_zorv, osr, stop_test);
      if (result < 0) {
        return -1;
      }
      // The list is empty after an orientation-only run, when the text was too small to analyse,
      // or when nothing was found. None of these is an error.
      if (blocks->empty()) {
        if (textord_debug_tabfind) {
          tprintf("Empty page\n");
        }
        return 0;
      }
    } else {
      deskew_ = FCOORD(1.0f, 0.0f);
      reskew_ = FCOORD(1.0f, 0.0f);
      if (pageseg_mode == kPsmCircleWord) {
        Image cleaned = RemoveEnclosingCircle(pix_binary_);
        // A null image means that no erosion separated anything, and the page then goes on with
        // its unchanged binary image.
        if (cleaned != nullptr) {
          pix_binary_.destroy();
          pix_binary_ = cleaned;
        }
      }
    }
  }
  const bool use_box_bottoms = pageseg_devanagari_split_strategy != 0 || textord_use_cjk_fp_model;
  // A page stopped in layout or in the text ordering fails as a whole.
  if (ShouldStop(stop_test)) {
    return -1;
  }
  textord_.TextordPage(static_cast<PageSegMode>(pageseg_mode), reskew_, width, height, pix_binary_,
                       pix_thresholds_, pix_grey_, use_box_bottoms, &diacritic_blobs, blocks,
                       &to_blocks, &gradient_, stop_test);
  if (ShouldStop(stop_test)) {
    return -1;
  }
  return result;
}

// Sets up a column finder, lets it find the blocks and puts them in place of the contents of
// blocks. On a negative result that exchange does not happen, and the skew vectors are not
// updated. Without a finder and without a stop the result is 0 and blocks ends empty.
int Zorvangel::AutoPageSeg(PageSegMode pageseg_mode, BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks,
                           BLOBNBOX_LIST *diacritic_blobs, Zorvangel *osd_zorv, OSResults *osr,
                           const StopTest &stop_test) {
  Image photo_mask_pix;
  Image music_mask_pix;
  BLOCK_LIST found_blocks;
  TO_BLOCK_LIST temp_blocks;
  int result = 0;
  std::unique_ptr<ColumnFinder> finder(SetupPageSegAndDetectOrientation(
      pageseg_mode, blocks, osd_zorv, osr, &temp_blocks, &photo_mask_pix,
      pageseg_apply_music_mask ? &music_mask_pix : nullptr, stop_test));
  // The set-up gives no finder on a page stopped in it, too.
  if (ShouldStop(stop_test)) {
    finder.reset();
    result = -1;
  }
  if (finder != nullptr) {
    finder->set_stop_test(stop_test);
    TO_BLOCK_IT to_block_it(&temp_blocks);
    TO_BLOCK *to_block = to_block_it.empty() ? nullptr : to_block_it.data();
    // FindBlocks takes a single mask, so the music regions have to join the photo mask before the
    // call.
    if (music_mask_pix != nullptr) {
      photo_mask_pix |= music_mask_pix;
    }
    if (equation_detect_ != nullptr) {
      finder->SetEquationDetect(equation_detect_);
    }
    result = finder->FindBlocks(pageseg_mode, scaled_color_, scaled_factor_, to_block,
                                photo_mask_pix, pix_thresholds_, pix_grey_, &pixa_debug_,
                                &found_blocks, diacritic_blobs, to_blocks);
    // The skew is read only after a successful search, and before the finder that holds it is
    // deleted.
    if (result >= 0) {
      finder->GetDeskewVectors(&deskew_, &reskew_);
    }
    finder.reset();
  }
  photo_mask_pix.destroy();
  music_mask_pix.destroy();
  if (result < 0) {
    return result;
  }
  // Clearing removes the whole-page block from SegmentPage; add_list_after then moves the found
  // blocks over and leaves found_blocks empty.
  blocks->clear();
  BLOCK_IT block_it(blocks);
  block_it.add_list_after(&found_blocks);
  return result;
}

// Works in a fixed order: rule lines, pictures, components, then the finder and its orientation.
// Returns null on a stop, on text too small to analyse and in the orientation-only mode. The photo
// mask may be set even then, so the caller has to free it in either case.
ColumnFinder *Zorvangel::SetupPageSegAndDetectOrientation(PageSegMode pageseg_mode,
                                                          BLOCK_LIST *blocks, Zorvangel *osd_zorv,
                                                          OSResults *osr, TO_BLOCK_LIST *to_blocks,
                                                          Image *photo_mask_pix,
                                                          Image *music_mask_pix,
                                                          const StopTest &stop_test) {
  ASSERT_HOST(pix_binary_ != nullptr);
  if (zorvedit_dump_pageseg_images) {
    pixa_debug_.AddPix(pix_binary_, "PageSegInput");
  }
  int vertical_x = 0;
  int vertical_y = 1;
  TabVector_LIST v_lines;
  TabVector_LIST h_lines;
  // The lines leave pix_binary_ first, so that neither the picture search nor find_components
  // meets them as shapes.
  LineFinder::FindAndRemoveLines(source_resolution_, textord_tabfind_show_vlines, pix_binary_,
                                 &vertical_x, &vertical_y, music_mask_pix, &v_lines, &h_lines);
  if (zorvedit_dump_pageseg_images) {
    pixa_debug_.AddPix(pix_binary_, "NoLines");
  }
  if (ShouldStop(stop_test)) {
    v_lines.clear();
    h_lines.clear();
    return nullptr;
  }
  *photo_mask_pix = ImageFind::FindImages(pix_binary_, &pixa_debug_);
  if (zorvedit_dump_pageseg_images) {
    Image pix_no_image;
    if (*photo_mask_pix != nullptr) {
      pix_no_image = pixSubtract(nullptr, pix_binary_, *photo_mask_pix);
    } else {
      // A clone shares the pixels and adds a reference, so the destroy below suits both branches
      // and leaves pix_binary_ alive.
      pix_no_image = pix_binary_.clone();
    }
    pixa_debug_.AddPix(pix_no_image, "NoImages");
    pix_no_image.destroy();
  }
  if (!IgnoresZoneFile(pageseg_mode)) {
    v_lines.clear();
  }
  if (ShouldStop(stop_test)) {
    v_lines.clear();
    h_lines.clear();
    return nullptr;
  }
  textord_.find_components(pix_binary_, blocks, to_blocks);
  TO_BLOCK_IT to_block_it(to_blocks);
  // Everything below works on one block. This holds because SegmentPage passes a list with only
  // the whole-page block.
  ASSERT_HOST(to_blocks->singleton());
  TO_BLOCK *to_block = to_block_it.data();
  const TBOX &blkbox = to_block->block->pdblk.bounding_box();
  int resolution = source_resolution_;
  if (resolution == kMinCredibleResolution) {
    // The image gave no resolution: the text size suggests one.
    const int estimate = static_cast<int>(std::lround(10.0 * to_block->line_size));
    if (estimate > kMinCredibleResolution && estimate < kMaxCredibleResolution) {
      tprintf("Estimating resolution as %d\n", estimate);
      resolution = estimate;
    }
  }
  if (to_block->line_size < 2.0f || ShouldStop(stop_test)) {
    // The text is too small to analyse, or the page is stopped.
    v_lines.clear();
    h_lines.clear();
    return nullptr;
  }
  // The line size is at least 2 here, so the truncated first argument is never 0.
  auto finder = std::make_unique<ColumnFinder>(
      static_cast<int>(to_block->line_size), blkbox.botleft(), blkbox.topright(), resolution,
      textord_use_cjk_fp_model, textord_tabfind_aligned_gap_fraction, &v_lines, &h_lines,
      vertical_x, vertical_y);
  finder->SetupAndFilterNoise(pageseg_mode, *photo_mask_pix, to_block);
  if (equation_detect_ != nullptr) {
    equation_detect_->LabelSpecialText(to_block);
  }
  BLOBNBOX_CLIST osd_blobs;
  bool vertical_text = false;
  // When vertical text is forced, osd_blobs stays empty, because only IsVerticallyAlignedText
  // fills it.
  if (textord_tabfind_force_vertical_text || pageseg_mode == kPsmSingleBlockVertText) {
    vertical_text = true;
  } else if (textord_tabfind_vertical_text && TestsVerticalText(pageseg_mode)) {
    vertical_text =
        finder->IsVerticallyAlignedText(textord_tabfind_vertical_text_ratio, to_block, &osd_blobs);
  }
  int recognition_rotation = 0;
  if (osd_zorv != nullptr && osr != nullptr && DetectsOrientation(pageseg_mode)) {
    recognition_rotation =
        DetectPageOrientation(pageseg_mode, osd_zorv, osr, &osd_blobs, vertical_text, finder.get());
    if (pageseg_mode == kPsmOsdOnly) {
      // Orientation only: no layout follows.
      finder.reset();
      osd_blobs.shallow_clear();
      v_lines.clear();
      h_lines.clear();
      return nullptr;
    }
  }
  // shallow_clear empties the list without deleting the blobs, which the list only points to.
  osd_blobs.shallow_clear();
  finder->CorrectOrientation(to_block, vertical_text, recognition_rotation);
  v_lines.clear();
  h_lines.clear();
  // The caller owns the finder.
  return finder.release();
}

// Returns one of the four orientation indices and leaves the scores in osr. The orientation-only
// mode gets 0 at once, since its caller wants nothing but osr.
int Zorvangel::DetectPageOrientation(PageSegMode pageseg_mode, Zorvangel *osd_zorv, OSResults *osr,
                                     BLOBNBOX_CLIST *osd_blobs, bool vertical_text,
                                     ColumnFinder *finder) {
  std::vector<int> allowed;
  if (osd_zorv != this) {
    // Only the scripts this engine and its sub-languages can read compete.
    AddAllScriptsConverted(unicharset, osd_zorv->unicharset, &allowed);
    for (const auto &sub : sub_langs_) {
      AddAllScriptsConverted(sub->unicharset, osd_zorv->unicharset, &allowed);
    }
  }
  os_detect_blobs(&allowed, osd_blobs, osr, osd_zorv);
  if (pageseg_mode == kPsmOsdOnly) {
    return 0;
  }
  int orientation = osr->verdict.orientation;
  const float score = osr->orientation_scores[orientation];
  // Ends as the winner's smallest lead over the other three, capped at twice the minimum. With a
  // minimum of 7, a winner at 20 and others at 15, 3 and 1, it falls from 14 to 5, which counts as
  // weak.
  double margin = 2.0 * min_orientation_margin;
  for (int i = 0; i < 4; ++i) {
    if (i != orientation && score - osr->orientation_scores[i] < margin) {
      margin = score - osr->orientation_scores[i];
    }
  }
  const UNICHARSET &osd_set = osd_zorv->unicharset;
  const int script = osr->verdict.script;
  const char *name = osd_set.get_script_from_script_id(script);
  const bool cjk = script == osd_set.get_script_id_from_name("Han") ||
                   script == osd_set.get_script_id_from_name("Hiragana") ||
                   script == osd_set.get_script_id_from_name("Katakana") ||
                   std::strcmp(name, "Japanese") == 0 || std::strcmp(name, "Korean") == 0 ||
                   std::strcmp(name, "Hangul") == 0;
  if (cjk) {
    finder->set_cjk_script(true);
  }
  if (margin < min_orientation_margin) {
    // Only a weak orientation 2 on horizontal text outside the CJK scripts is reset to 0; every
    // other weak result is still used.
    if (!cjk && !vertical_text && orientation == 2) {
      tprintf("OSD: Weak margin (%.2f), horiz textlines, not CJK: Don't rotate.\n", margin);
      orientation = 0;
    } else {
      tprintf("OSD: Weak margin (%.2f) for %d blob text block, but using orientation anyway: %d\n",
              margin, osd_blobs->length(), orientation);
    }
  }
  return orientation;
}

void AddAllScriptsConverted(const UNICHARSET &sid_set, const UNICHARSET &osd_set,
                            std::vector<int> *allowed_ids) {
  for (int i = 0; i < sid_set.get_script_table_size(); ++i) {
    if (i == sid_set.null_sid()) {
      continue;
    }
    const char *script = sid_set.get_script_from_script_id(i);
    // The two sets number their scripts independently, so a script is carried across by its name.
    allowed_ids->push_back(osd_set.get_script_id_from_name(script));
  }
}

// Counts the connected pieces inside a shrinking mask. The count can rise while the curve breaks
// up and fall once its remains vanish; the image at the last new low is returned. The caller owns
// the result, and binary is not changed.
Image RemoveEnclosingCircle(Image binary) {
  Image inverse = pixInvert(nullptr, binary);
  Image fill = pixCreateTemplate(binary);
  if (inverse == nullptr || fill == nullptr) {
    inverse.destroy();
    fill.destroy();
    return nullptr;
  }
  // Everything the border cannot reach through background: the shapes and
  // their enclosed insides.
  pixSetOrClearBorder(fill, 1, 1, 1, 1, PIX_SET);
  // The fill is 4-connected, so it cannot slip diagonally through a curve whose pixels touch only
  // at their corners.
  pixSeedfillBinary(fill, fill, inverse, 4);
  pixInvert(fill, fill);
  inverse.destroy();
  int max_count = 0;
  int min_count = INT_MAX;
  Image best = nullptr;
  Image candidate = nullptr;
  for (int i = 1; i < 8; ++i) {
    candidate.destroy();
    pixErodeBrick(fill, fill, 3, 3);
    // The mask is applied to the original image each time, so strokes well inside the mask keep
    // their full width.
    candidate = binary & fill;
    l_int32 count = 0;
    if (candidate == nullptr || pixCountConnComp(candidate, 8, &count) != 0) {
      break;
    }
    // Counts of 1, 6, 5, 5 put the peak at 6, save the image at the first 5 and stop at the
    // second. Counts of 4, 4 stop at once with best still null.
    if (i == 1 || count > max_count) {
      max_count = count;
      min_count = count;
    } else if (count < min_count) {
      best.destroy();
      best = candidate.copy();
      min_count = count;
    } else {
      break;
    }
  }
  candidate.destroy();
  fill.destroy();
  return best;
}

} // namespace zorvangel
