// The equation detector: special text, seeds, seed expansion, inline parts,
// satellites and merging by location.
#include "equationdetect.h"

#include <allheaders.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "blobs.h"
#include "choices.h"
#include "colpartition.h"
#include "colpartitiongrid.h"
#include "colpartitionset.h"
#include "errcode.h"
#include "file_gate.h"
#include "fontinfo.h"
#include "helpers.h"
#include "tprintf.h"
#include "unicharset.h"
#include "zorvdatamanager.h"

namespace zorvangel {

// These switches are off by default. Each adds one TIFF during FindEquationParts, and GateMayWrite
// decides whether and under which name it is written.
BOOL_VAR(equationdetect_save_bi_image, false, "Save input bi image");
BOOL_VAR(equationdetect_save_spt_image, false, "Save special character image");
BOOL_VAR(equationdetect_save_seed_image, false, "Save the seed image");
BOOL_VAR(equationdetect_save_merged_image, false, "Save the merged image");

namespace {

// Punctuation that stays ordinary text: quotes, commas, full stops and the
// CJK brackets.
const char *const kCharsToEx[] = {"'",  "`",  "\"", "\\", ",",  ".",
                                  "〈", "〉", "《", "》", "」", "「"};
// Characters of the main language that look like digits.
const char kDigitsChars[] = "|";

// Thresholds of special-text typing.
const float kUnclearCertainty = -5.0f;
// The equation engine must beat the language engine by more than this. With -1.0 against -2.5 the
// lead is 1.5 and the blob is not math on score alone; with -1.0 against -3.0 it is.
const float kMathCertaintyMargin = 1.8f;

// Equations are tested separately so that parts already typed as such still take part in merging
// and in the neighbour searches.
bool IsTextOrEquationType(PolyBlockType type) {
  return PTIsTextType(type) || type == PBT_EQUATION;
}

// A part indented on both sides counts as left indented too, so callers need not test for
// INDENT_BOTH themselves.
bool IsLeftIndented(EquationDetect::IndentType type) {
  return type == EquationDetect::INDENT_LEFT || type == EquationDetect::INDENT_BOTH;
}

bool IsRightIndented(EquationDetect::IndentType type) {
  return type == EquationDetect::INDENT_RIGHT || type == EquationDetect::INDENT_BOTH;
}

// Box relations: touching counts as overlap; a major overlap of a with b
// covers half of either box.
bool XOverlap(const TBOX &a, const TBOX &b) {
  // Both comparisons include equality, so boxes that meet at the same x overlap.
  return b.left() <= a.right() && b.right() >= a.left();
}

bool YOverlap(const TBOX &a, const TBOX &b) {
  return b.bottom() <= a.top() && b.top() >= a.bottom();
}

// Starts from b's width and takes off what sticks out of a on either side. For a = 0..100 and b =
// 80..120 this gives 40 - 20 = 20, half of b, so the overlap is major. Disjoint boxes give a
// negative value and fail.
bool MajorXOverlap(const TBOX &a, const TBOX &b) {
  int overlap = b.width();
  if (a.left() > b.left()) {
    overlap -= a.left() - b.left();
  }
  if (a.right() < b.right()) {
    overlap -= b.right() - a.right();
  }
  return overlap >= b.width() / 2 || overlap >= a.width() / 2;
}

// The vertical twin of MajorXOverlap. Since half of either height is enough, a small superscript
// beside a tall line can still count as being on that line.
bool MajorYOverlap(const TBOX &a, const TBOX &b) {
  int overlap = b.height();
  if (a.top() < b.top()) {
    overlap -= b.top() - a.top();
  }
  if (a.bottom() > b.bottom()) {
    overlap -= a.bottom() - b.bottom();
  }
  return overlap >= b.height() / 2 || overlap >= a.height() / 2;
}

// The share of a's width that b covers.
double XOverlapFraction(const TBOX &a, const TBOX &b) {
  int low = std::max(a.left(), b.left());
  int high = std::min(a.right(), b.right());
  int width = a.right() - a.left();
  // A box of no width would divide by zero. It counts as fully covered when its x lies within b,
  // and as uncovered otherwise.
  if (width == 0) {
    return b.left() <= a.left() && a.left() <= b.right() ? 1.0 : 0.0;
  }
  // Disjoint boxes give a negative span, which is clamped to 0. The result depends on the order:
  // 0..100 against 50..400 gives 0.5, the reverse about 0.14.
  return std::max(0.0, static_cast<double>(high - low) / width);
}

// The order of the arguments matters here too, so a caller that wants either box to qualify has to
// ask both ways, as ExpandSeedHorizontal does.
double YOverlapFraction(const TBOX &a, const TBOX &b) {
  return a.y_overlap_fraction(b);
}

// The first choice's certainty, or the most negative float without one.
float FirstCertainty(BLOB_CHOICE_LIST *choices) {
  if (choices->empty()) {
    return -FLT_MAX;
  }
  // The front entry is taken as the best answer; the rest of the list is not searched.
  BLOB_CHOICE_IT it(choices);
  return it.data()->certainty();
}

} // namespace

// y grows upwards in these boxes, so this puts the lowest part on the page first. The comparison
// is strict, as std::sort requires.
bool SortCPByBottom(const ColPartition *cp1, const ColPartition *cp2) {
  ASSERT_HOST(cp1 != nullptr && cp2 != nullptr);
  return cp1->bounding_box().bottom() < cp2->bounding_box().bottom();
}

// Puts the highest part on the page first, for the pass of IdentifyInlinePartsVertical that looks
// upwards.
bool SortCPByTopReverse(const ColPartition *cp1, const ColPartition *cp2) {
  ASSERT_HOST(cp1 != nullptr && cp2 != nullptr);
  return cp1->bounding_box().top() > cp2->bounding_box().top();
}

// Shortest first, which lets ProcessMathBlockSatelliteParts read the median height from the middle
// of the sorted list.
bool SortCPByHeight(const ColPartition *cp1, const ColPartition *cp2) {
  ASSERT_HOST(cp1 != nullptr && cp2 != nullptr);
  return cp1->bounding_box().height() < cp2->bounding_box().height();
}

// A failed load does not stop the program. It is recorded in equ_loaded_, and FindEquationParts
// then returns -1 before it touches the grid. A null name falls back to "equ", but a null path is
// a hard error.
EquationDetect::EquationDetect(const char *equ_datapath, const char *equ_name) {
  ASSERT_HOST(equ_datapath != nullptr);
  const char *language = equ_name == nullptr ? "equ" : equ_name;
  ZorvdataManager mgr;
  // Zero from init_zorvangel means success. The engine is loaded in legacy mode because blobs are
  // later classified one at a time through AdaptiveClassifier.
  equ_loaded_ = equ_engine_.init_zorvangel(equ_datapath, "", language, kOemLegacyOnly, nullptr, 0,
                                           nullptr, nullptr, false, &mgr) == 0;
  if (!equ_loaded_) {
    tprintf("Warning: equation region detection requested, but %s failed to load from %s\n",
            language, equ_datapath);
  }
}

EquationDetect::~EquationDetect() = default;

// Keeps the bare pointer without owning it, so the engine has to stay alive for as long as the
// detector is used. FindEquationParts refuses to run until this has been set.
void EquationDetect::SetLangZorvangel(Zorvangel *lang_zorvangel) {
  lang_zorvangel_ = lang_zorvangel;
}

// The engine's half of attaching lives here, beside the detector it
// attaches, so the engine class needs no more than a declaration of it.
void Zorvangel::SetEquationDetect(EquationDetect *detector) {
  // Links both directions in one call: the engine learns its detector and the detector its engine.
  // A null detector just clears the engine's side.
  equation_detect_ = detector;
  if (detector != nullptr) {
    detector->SetLangZorvangel(this);
  }
}

// The value holds until the next FindEquationParts that passes its checks, which replaces it with
// the engine's source resolution.
void EquationDetect::SetResolution(int resolution) {
  resolution_ = resolution;
}

// Resets the special type of the normal and large blobs to BSTT_NONE and classifies nothing. The
// real typing happens per partition in IdentifySpecialText, once the grid exists. Returns -1 for a
// null block and 0 otherwise.
int EquationDetect::LabelSpecialText(TO_BLOCK *to_block) {
  if (to_block == nullptr) {
    tprintf("Warning: input to_block is nullptr!\n");
    return -1;
  }
  for (BLOBNBOX_LIST *list : {&to_block->blobs, &to_block->large_blobs}) {
    BLOBNBOX_IT it(list);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      it.data()->set_spt_type(BSTT_NONE);
    }
  }
  return 0;
}

// Runs the whole detection on one page and returns 0, or -1 with the grid unchanged when a
// precondition fails. Blob types feed the seed choice, inline formulas are then taken out of the
// seeds, and the remaining seeds grow by absorbing their neighbours. Results are left in the grid
// as partition types.
int EquationDetect::FindEquationParts(ColPartitionGrid *part_grid, ColPartitionSet **best_columns) {
  if (lang_zorvangel_ == nullptr) {
    tprintf("Warning: lang_zorvangel_ is nullptr!\n");
    return -1;
  }
  if (part_grid == nullptr || best_columns == nullptr) {
    tprintf("part_grid/best_columns is nullptr!!\n");
    return -1;
  }
  // Without the equation language nothing can be classified: the page is
  // read as if detection were off. The constructor has said why.
  if (!equ_loaded_) {
    return -1;
  }
  // The seeds are bare pointers into a grid, so those of an earlier page must go before a new grid
  // is taken on.
  cp_seeds_.clear();
  part_grid_ = part_grid;
  best_columns_ = best_columns;
  // Every distance threshold from ResolutionFraction depends on this value, so it has to be set
  // before the steps below.
  resolution_ = lang_zorvangel_->source_resolution();
  // The count is raised before any debug name is built, so the first page handled after a count of
  // 0 is numbered 1.
  ++page_count_;
  std::string outfile;
  if (equationdetect_save_bi_image) {
    GetOutputTiffName("_bi", outfile);
    std::string name;
    if (GateMayWrite(outfile, "the equation debug images", &name)) {
      pixWrite(name.c_str(), lang_zorvangel_->pix_binary(), IFF_TIFF_G4);
    }
  }
  // Typing has to come before IdentifySeedParts, which counts typed blobs. Merging comes between
  // them so that seeds are judged on whole partitions, not on overlapping pieces.
  IdentifySpecialText();
  MergePartsByLocation();
  IdentifySeedParts();
  // The horizontal inline pass asserts that this box exists, and ExpandSeedVertical uses it as its
  // search width. It is taken after merging.
  ComputeCPsSuperBBox();
  IdentifyInlinePartsHorizontal();
  // May be -1 when the page has too few usable gaps; IsInline then falls back to a fixed fraction
  // of the resolution.
  const int textparts_linespacing = EstimateTextPartLineSpacing();
  IdentifyInlinePartsVertical(true, textparts_linespacing);
  IdentifyInlinePartsVertical(false, textparts_linespacing);
  if (equationdetect_save_seed_image) {
    GetOutputTiffName("_seed", outfile);
    PaintColParts(outfile);
  }
  // Seeds that absorbed something get another round, because a larger box can reach new
  // neighbours; the others drop out as finished. The loop ends because each success takes at least
  // one partition out of the grid.
  while (!cp_seeds_.empty()) {
    std::vector<ColPartition *> seeds_expanded;
    for (size_t i = 0; i < cp_seeds_.size(); ++i) {
      // ExpandSeed may clear later entries that it absorbs.
      ColPartition *seed = cp_seeds_[i];
      // A successful ExpandSeed leaves the seed outside the grid, so later seeds in the same round
      // cannot find and absorb it. A cleared entry is null and yields false.
      if (ExpandSeed(seed)) {
        seeds_expanded.push_back(seed);
      }
    }
    // Grown seeds go back only after the whole round, filed under their new boxes, and can then be
    // absorbed by one another in the next round.
    for (ColPartition *seed : seeds_expanded) {
      InsertPartAfterAbsorb(seed);
    }
    cp_seeds_ = seeds_expanded;
  }
  ProcessMathBlockSatelliteParts();
  if (equationdetect_save_merged_image) {
    GetOutputTiffName("_merged", outfile);
    PaintColParts(outfile);
  }
  return 0;
}

// Special text.

void EquationDetect::IdentifySpecialText() {
  equ_engine_.zorv_cn_matching = true;
  equ_engine_.zorv_bn_matching = false;
  // Both multipliers are set to zero while blobs are classified and put back after the loop. A
  // return added between these points would leave the language engine changed for later
  // recognition.
  const int classify_class_pruner = lang_zorvangel_->classify_class_pruner_multiplier;
  const int classify_integer_matcher = lang_zorvangel_->classify_integer_matcher_multiplier;
  lang_zorvangel_->classify_class_pruner_multiplier = 0;
  lang_zorvangel_->classify_integer_matcher_multiplier = 0;

  ColPartitionGridSearch gsearch(part_grid_);
  ColPartition *part = nullptr;
  gsearch.StartFullSearch();
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (!IsTextOrEquationType(part->type()) || part->boxes()->empty()) {
      continue;
    }
    // This has to run before the heights are gathered, so that the pieces it marks neither shift
    // the median nor get classified.
    IdentifyBlobsToSkip(part);
    BLOBNBOX_C_IT bbox_it(part->boxes());
    std::vector<int> heights;
    for (bbox_it.mark_cycle_pt(); !bbox_it.cycled_list(); bbox_it.forward()) {
      if (bbox_it.data()->spt_type() != BSTT_SKIP) {
        heights.push_back(bbox_it.data()->bounding_box().height());
      }
    }
    // With every blob skipped there is no median to read, and indexing the empty vector would be
    // out of bounds.
    if (heights.empty()) {
      continue;
    }
    std::sort(heights.begin(), heights.end());
    // Two thirds of the median height in integer steps: a median of 50 gives 50 / 3 = 16, times 2
    // = 32. Blobs lower than that, such as dots and commas, are left ordinary without being
    // classified.
    const int height_th = heights[heights.size() / 2] / 3 * 2;
    for (bbox_it.mark_cycle_pt(); !bbox_it.cycled_list(); bbox_it.forward()) {
      if (bbox_it.data()->spt_type() != BSTT_SKIP) {
        IdentifySpecialText(bbox_it.data(), height_th);
      }
    }
  }

  lang_zorvangel_->classify_class_pruner_multiplier = classify_class_pruner;
  lang_zorvangel_->classify_integer_matcher_multiplier = classify_integer_matcher;

  if (equationdetect_save_spt_image) {
    std::string outfile;
    GetOutputTiffName("_spt", outfile);
    PaintSpecialTexts(outfile);
  }
}

// Types one blob by asking both engines about the same normalised outline and handing their
// answers to TypeFromChoices. Blobs below height_th skip classification and get BSTT_NONE.
void EquationDetect::IdentifySpecialText(BLOBNBOX *blobnbox, const int height_th) {
  ASSERT_HOST(blobnbox != nullptr);
  const int height = blobnbox->bounding_box().height();
  // A blob of no height cannot be normalised; it stays ordinary.
  if (height < height_th || height <= 0 || blobnbox->cblob() == nullptr) {
    blobnbox->set_spt_type(BSTT_NONE);
    return;
  }
  // The polygonal copy belongs to this method, so the normalisation below does not alter the
  // page's own outline.
  std::unique_ptr<TBLOB> tblob(TBLOB::PolygonalCopy(false, blobnbox->cblob()));
  const TBOX box = tblob->bounding_box();
  // The approximated outline has its own box, which can be flat even if the blob's box is not.
  // Without this test the scaling would divide by zero.
  if (box.height() <= 0) {
    blobnbox->set_spt_type(BSTT_NONE);
    return;
  }
  TBLOB normed_blob(*tblob);
  // One factor serves both axes, so the shape keeps its proportions while its height becomes 128.
  // A box 32 high is scaled by 4, one 64 high by 2.
  const float scaling = 128.0f / box.height();
  // The horizontal centre of the blob moves to x = 0 and its bottom to y = 64, so with a height of
  // 128 the top lands at 192. Both engines see this same position and size.
  normed_blob.Normalize(nullptr, nullptr, nullptr, (box.left() + box.right()) * 0.5f, box.bottom(),
                        scaling, scaling, 0.0f, 64.0f, false, nullptr);
  // The lists start empty for each blob and stay so when an engine is not ready; TypeFromChoices
  // reads an empty list as no answer.
  BLOB_CHOICE_LIST ratings_equ;
  BLOB_CHOICE_LIST ratings_lang;
  // An engine without adaptive state gives no answer rather than stopping.
  if (equ_engine_.AdaptiveStateReady()) {
    equ_engine_.AdaptiveClassifier(&normed_blob, &ratings_equ);
  }
  if (lang_zorvangel_->AdaptiveStateReady()) {
    lang_zorvangel_->AdaptiveClassifier(&normed_blob, &ratings_lang);
  }

  blobnbox->set_spt_type(TypeFromChoices(&ratings_equ, &ratings_lang));
}

// The tests run from weakest evidence to strongest claim: no usable answer gives unclear, a clear
// lead of the equation engine gives math, and otherwise the language engine's character decides.
// Changing the order changes the result.
BlobSpecialTextType EquationDetect::TypeFromChoices(BLOB_CHOICE_LIST *equ_choices,
                                                    BLOB_CHOICE_LIST *lang_choices) const {
  const float lang_score = FirstCertainty(lang_choices);
  const float equ_score = FirstCertainty(equ_choices);
  if (equ_choices->empty() && lang_choices->empty()) {
    return BSTT_UNCLEAR;
  }
  // Certainties are negative and nearer to zero is better. Scores of -6 and -7 are both too weak,
  // while a single score of -5 or better is enough to go on.
  if (std::max(equ_score, lang_score) < kUnclearCertainty) {
    return BSTT_UNCLEAR;
  }
  // A missing language answer scores -FLT_MAX, so an equation answer that passed the test above
  // ends up here as math.
  if (std::fabs(lang_score - equ_score) > kMathCertaintyMargin && equ_score > lang_score) {
    return BSTT_MATH;
  }
  if (lang_choices->empty()) {
    return BSTT_NONE;
  }
  BLOB_CHOICE_IT it(lang_choices);
  const BLOB_CHOICE *choice = it.data();
  BlobSpecialTextType type =
      EstimateTypeForUnichar(lang_zorvangel_->unicharset, choice->unichar_id());
  // Italics refine only characters that would otherwise be ordinary; digits and math keep their
  // type. The range test is needed because the index goes straight into the font table.
  if (type == BSTT_NONE) {
    const FontInfoTable &fonts = lang_zorvangel_->get_fontinfo_table();
    const int font_id = choice->fontinfo_id();
    if (font_id >= 0 && font_id < fonts.size() && fonts[font_id].is_italic()) {
      type = BSTT_ITALIC;
    }
  }
  return type;
}

// Letters are ordinary, punctuation is math unless it is in kCharsToEx, and digits and their
// look-alikes are digits. Whatever is left counts as math, which includes an id without any
// properties.
BlobSpecialTextType EquationDetect::EstimateTypeForUnichar(const UNICHARSET &unicharset,
                                                           const UNICHAR_ID unichar_id) const {
  // An id the set does not hold has no properties, like the invalid id.
  const UNICHAR_ID id =
      unicharset.contains_unichar_id(unichar_id) ? unichar_id : INVALID_UNICHAR_ID;
  if (unicharset.get_isalpha(id)) {
    return BSTT_NONE;
  }
  if (unicharset.get_ispunctuation(id)) {
    // The excluded ids are those of the set asked, not of the first set
    // ever asked.
    for (const char *ch : kCharsToEx) {
      if (unicharset.unichar_to_id(ch) == id) {
        return BSTT_NONE;
      }
    }
    return BSTT_MATH;
  }
  if (unicharset.get_isdigit(id)) {
    return BSTT_DIGIT;
  }
  const std::string ch = unicharset.id_to_unichar(id);
  // The size test limits the look-alikes to one-byte characters, so a multi-byte UTF-8 character
  // cannot match by its first byte.
  if (ch.size() == 1 && std::string(kDigitsChars).find(ch[0]) != std::string::npos) {
    return BSTT_DIGIT;
  }
  return BSTT_MATH;
}

// Marks blobs that share most of their x range, meet vertically and are of similar size, such as
// the pieces of one character split into parts. Classified separately they would give misleading
// types. The early exit below relies on the boxes being in order of their left edge.
void EquationDetect::IdentifyBlobsToSkip(ColPartition *part) {
  ASSERT_HOST(part);
  BLOBNBOX_C_IT blob_it(part->boxes());
  if (blob_it.empty()) {
    return;
  }
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    ASSERT_HOST(!blob_it.data()->joined());
  }
  // Stops before the last blob, which has no successor to compare with. The comparisons are made
  // forwards only, so each pair is looked at from its left member.
  for (blob_it.mark_cycle_pt(); !blob_it.at_last(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    if (blob->joined() || blob->spt_type() == BSTT_SKIP) {
      continue;
    }
    // A copy, because it grows with every piece found while the blob's own box must stay as it is.
    TBOX blob_box = blob->bounding_box();
    bool found = false;
    // The inner iterator starts as a copy of the outer one. The list is circular, so coming back
    // to the first element marks the end of the scan.
    BLOBNBOX_C_IT blob_it2 = blob_it;
    blob_it2.forward();
    while (!blob_it2.at_first()) {
      BLOBNBOX *nextblob = blob_it2.data();
      const TBOX &nextblob_box = nextblob->bounding_box();
      // With the boxes sorted by left edge, nothing further on can overlap either. The test uses
      // the grown box, so a wide piece extends the scan.
      if (nextblob_box.left() >= blob_box.right()) {
        break;
      }
      const int w1 = blob_box.width();
      const int w2 = nextblob_box.width();
      const int h1 = blob_box.height();
      const int h2 = nextblob_box.height();
      // The narrower must be more than 0.4 of the wider: 9 against 20 passes with 0.45, 8 against
      // 20 does not. The first half of the test avoids dividing by zero.
      const bool widths_ok =
          std::max(w1, w2) > 0 && static_cast<float>(std::min(w1, w2)) / std::max(w1, w2) > 0.4f;
      const bool heights_ok =
          std::max(h1, h2) > 0 && static_cast<float>(std::min(h1, h2)) / std::max(h1, h2) > 0.3f;
      if (MajorXOverlap(blob_box, nextblob_box) && YOverlap(blob_box, nextblob_box) && widths_ok &&
          heights_ok) {
        nextblob->set_spt_type(BSTT_SKIP);
        blob_box += nextblob_box;
        found = true;
      }
      blob_it2.forward();
    }
    // The starting blob is marked last and only if a partner was found, so a blob standing alone
    // is still classified.
    if (found) {
      blob->set_spt_type(BSTT_SKIP);
    }
  }
}

// Returns the share of black pixels inside the box in the binary image, from 0 to 1. A box that
// cannot be clipped from the image counts as having no ink.
float EquationDetect::ComputeForegroundDensity(const TBOX &tbox) {
  Image pix_bi = lang_zorvangel_->pix_binary();
  const int pix_height = pixGetHeight(pix_bi);
  // TBOX measures y from the bottom of the page and the image from the top. In an image 1000 high,
  // a box with top 900 starts at row 100.
  Box *box = boxCreate(tbox.left(), pix_height - tbox.top(), tbox.width(), tbox.height());
  Image pix_sub = pixClipRectangle(pix_bi, box, nullptr);
  l_float32 fract = 0.0f;
  if (pix_sub != nullptr) {
    pixForegroundFraction(pix_sub, &fract);
    pix_sub.destroy();
  }
  boxDestroy(&box);
  return fract;
}

// Seeds.

void EquationDetect::IdentifySeedParts() {
  ColPartitionGridSearch gsearch(part_grid_);
  ColPartition *part = nullptr;
  gsearch.StartFullSearch();
  std::vector<ColPartition *> seeds1, seeds2;
  std::vector<int> indented_texts_left;
  std::vector<float> texts_foreground_density;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (!IsTextOrEquationType(part->type())) {
      continue;
    }
    // CheckSeedDensity reads stored densities, so they have to be brought up to date with the blob
    // types first.
    part->ComputeSpecialBlobsDensity();
    const bool blobs_check = CheckSeedBlobsCount(part);
    const int kTextBlobsTh = 20;
    if (CheckSeedDensity(0.25f, 0.1f, part) && blobs_check) {
      seeds1.push_back(part);
      continue;
    }
    const IndentType indent = IsIndented(part);
    // Left indentation, as displayed formulas often have, allows a lower density of 0.1 in place
    // of 0.25.
    if (IsLeftIndented(indent) && blobs_check && CheckSeedDensity(0.1f, 0.1f, part)) {
      seeds2.push_back(part);
      continue;
    }
    // Only parts with more than 20 blobs that are not right indented serve as samples, so that
    // short lines do not distort the thresholds.
    if (!IsRightIndented(indent) && part->boxes_count() > kTextBlobsTh) {
      if (IsLeftIndented(indent)) {
        indented_texts_left.push_back(part->bounding_box().left());
      }
      texts_foreground_density.push_back(ComputeForegroundDensity(part->bounding_box()));
    }
  }
  // CountAlignment does a binary search in the left edges, and the median below needs the
  // densities in order.
  std::sort(indented_texts_left.begin(), indented_texts_left.end());
  std::sort(texts_foreground_density.begin(), texts_foreground_density.end());
  float foreground_density_th = 0.15f;
  // The threshold is 0.8 of the median ink density: samples of 0.10, 0.20 and 0.25 give 0.16. The
  // fixed 0.15 stands in when the page offers no samples.
  if (!texts_foreground_density.empty()) {
    foreground_density_th =
        static_cast<float>(0.8 * texts_foreground_density[texts_foreground_density.size() / 2]);
  }
  for (ColPartition *seed : seeds1) {
    // A strong candidate must have thinner ink than normal text. It must also not be a
    // left-indented line whose left edge matches other indented text, which points to the first
    // line of a paragraph.
    if (CheckSeedFgDensity(foreground_density_th, seed) &&
        !(IsLeftIndented(IsIndented(seed)) &&
          CountAlignment(indented_texts_left, seed->bounding_box().left()) >= 1)) {
      seed->set_type(PBT_EQUATION);
      cp_seeds_.push_back(seed);
    } else {
      seed->set_type(PBT_INLINE_EQUATION);
    }
  }
  // These candidates got in on indentation and weaker density, so failing here says little about
  // them and their type is left alone.
  for (ColPartition *seed : seeds2) {
    if (CheckForSeed2(indented_texts_left, foreground_density_th, seed)) {
      seed->set_type(PBT_EQUATION);
      cp_seeds_.push_back(seed);
    }
  }
}

// Judges the ink piece by piece, since wide gaps would thin out the average over the whole box. At
// least 0.3 of the pieces must be below the threshold: 1 of 3 passes, 1 of 4 does not.
bool EquationDetect::CheckSeedFgDensity(const float density_th, ColPartition *part) {
  ASSERT_HOST(part);
  std::vector<TBOX> sub_boxes;
  SplitCPHorLite(part, &sub_boxes);
  // No pieces come back for a partition without boxes or with a median width of 0; rejecting it
  // here also avoids dividing by zero.
  if (sub_boxes.empty()) {
    return false;
  }
  float parts_passed = 0.0f;
  for (const TBOX &box : sub_boxes) {
    if (ComputeForegroundDensity(box) < density_th) {
      parts_passed++;
    }
  }
  const float kSeedPartRatioTh = 0.3f;
  return parts_passed / sub_boxes.size() >= kSeedPartRatioTh;
}

// Needs at least 10 blobs, 3 of them math and 6 of them math or digit. Twelve blobs with 3 math
// and 2 digits fail, because 5 is not more than 5. This keeps short parts from passing on density
// alone.
bool EquationDetect::CheckSeedBlobsCount(ColPartition *part) {
  if (part == nullptr) {
    return false;
  }
  const int kSeedMathBlobsCount = 2;
  const int kSeedMathDigitBlobsCount = 5;
  const int kSeedBlobsCountTh = 10;
  const int blobs = part->boxes_count();
  const int math_blobs = part->SpecialBlobsCount(BSTT_MATH);
  const int digit_blobs = part->SpecialBlobsCount(BSTT_DIGIT);
  return blobs >= kSeedBlobsCountTh && math_blobs > kSeedMathBlobsCount &&
         math_blobs + digit_blobs > kSeedMathDigitBlobsCount;
}

bool EquationDetect::CheckSeedDensity(const float math_density_high, const float math_density_low,
                                      const ColPartition *part) const {
  ASSERT_HOST(part);
  const float math_digit_density =
      part->SpecialBlobsDensity(BSTT_MATH) + part->SpecialBlobsDensity(BSTT_DIGIT);
  const float italic_density = part->SpecialBlobsDensity(BSTT_ITALIC);
  if (math_digit_density > math_density_high) {
    return true;
  }
  return math_digit_density + italic_density > 0.5f && math_digit_density > math_density_low;
}

// The weaker candidates are measured over their whole box, not by pieces, and one other indented
// text line with the same left edge is enough to reject them.
bool EquationDetect::CheckForSeed2(const std::vector<int> &indented_texts_left,
                                   const float foreground_density_th, ColPartition *part) {
  ASSERT_HOST(part);
  const TBOX &box = part->bounding_box();
  if (!indented_texts_left.empty() && CountAlignment(indented_texts_left, box.left()) >= 1) {
    return false;
  }
  return ComputeForegroundDensity(box) <= foreground_density_th;
}

// Counts the values closer to val than 0.03 of the resolution; the vector must be sorted. At a
// resolution of 300 the limit is 9: in {100, 105, 109, 150}, the value 106 matches 105 and 100 to
// the left and 109 to the right, so the result is 3.
int EquationDetect::CountAlignment(const std::vector<int> &sorted_vec, const int val) const {
  if (sorted_vec.empty()) {
    return 0;
  }
  const int kDistTh = ResolutionFraction(0.03);
  auto pos = std::upper_bound(sorted_vec.begin(), sorted_vec.end(), val);
  // Steps back to the last value not above val. If all are greater, the position stays at the
  // first one, which is why the leftward test uses the absolute distance.
  if (pos > sorted_vec.begin()) {
    --pos;
  }
  int count = 0;
  // Leftwards from the place found, then rightwards from the one after it.
  for (auto it = pos;; --it) {
    if (std::abs(val - *it) >= kDistTh) {
      break;
    }
    ++count;
    // The start has to be checked before the loop steps back, since moving an iterator before the
    // beginning is undefined.
    if (it == sorted_vec.begin()) {
      break;
    }
  }
  // Runs even if the leftward scan found nothing, because the next greater value may still be
  // close.
  for (auto it = pos + 1; it != sorted_vec.end() && *it - val < kDistTh; ++it) {
    ++count;
  }
  return count;
}

// Compares the part's edges with those of text or equations just above and below it. The flags add
// up over all neighbours, so the left indent may come from one and the right indent from another.
EquationDetect::IndentType EquationDetect::IsIndented(ColPartition *part) {
  ASSERT_HOST(part);
  ColPartitionGridSearch search(part_grid_);
  ColPartition *neighbor = nullptr;
  const TBOX &part_box = part->bounding_box();
  const int kXGapTh = ResolutionFraction(0.5);
  const int kRadiusTh = resolution_ * 3;
  const int kYGapTh = ResolutionFraction(0.5);
  bool left_indented = false;
  bool right_indented = false;
  search.SetUniqueReturns(true);
  search.StartRadiusSearch((part_box.left() + part_box.right()) / 2,
                           (part_box.bottom() + part_box.top()) / 2, kRadiusTh);
  while ((neighbor = search.NextRadiusSearch()) != nullptr && (!left_indented || !right_indented)) {
    if (neighbor == part) {
      continue;
    }
    const TBOX &neighbor_box = neighbor->bounding_box();
    // This ends the search at once and overrides any indentation already found, since the edge of
    // a line fragment says nothing about the indent of the line.
    if (MajorYOverlap(part_box, neighbor_box) && part_box.x_gap(neighbor_box) < kXGapTh) {
      // A piece of the same line: no indentation.
      return INDENT_NONE;
    }
    if (!IsTextOrEquationType(neighbor->type())) {
      continue;
    }
    // Leaves only neighbours that share some x range and lie fully above or below; the others give
    // no edge to compare with.
    if (!XOverlap(part_box, neighbor_box) || YOverlap(part_box, neighbor_box)) {
      continue;
    }
    if (part_box.y_gap(neighbor_box) < kYGapTh) {
      const int left_gap = part_box.left() - neighbor_box.left();
      const int right_gap = neighbor_box.right() - part_box.right();
      // At a resolution of 300 the limit is 150. A part starting at 400 under a neighbour starting
      // at 200 has a gap of 200 and is left indented.
      if (left_gap > kXGapTh) {
        left_indented = true;
      }
      if (right_gap > kXGapTh) {
        right_indented = true;
      }
    }
  }
  if (left_indented && right_indented) {
    return INDENT_BOTH;
  }
  if (left_indented) {
    return INDENT_LEFT;
  }
  if (right_indented) {
    return INDENT_RIGHT;
  }
  return INDENT_NONE;
}

// Splits the part at wide gaps but returns plain boxes and creates no partitions, so there is
// nothing for the caller to free. With a median width of 20, a gap of more than 60 starts a new
// box.
void EquationDetect::SplitCPHorLite(ColPartition *part, std::vector<TBOX> *splitted_boxes) {
  ASSERT_HOST(part && splitted_boxes);
  splitted_boxes->clear();
  if (part->median_width() == 0 || part->boxes()->empty()) {
    return;
  }
  const double kThreshold = part->median_width() * 3.0;
  TBOX union_box;
  int prev_right = 0;
  bool first = true;
  BLOBNBOX_C_IT blob_it(part->boxes());
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    const TBOX &box = blob_it.data()->bounding_box();
    if (first) {
      union_box = box;
      prev_right = box.right();
      first = false;
    } else if (box.left() - prev_right > kThreshold) {
      splitted_boxes->push_back(union_box);
      union_box = box;
      prev_right = box.right();
    } else {
      union_box += box;
      // Keeps the furthest right edge so far. A narrow blob lying under a wide one would otherwise
      // pull the edge back and create a gap that is not there.
      prev_right = std::max(prev_right, static_cast<int>(box.right()));
    }
  }
  // The last run has no gap after it to trigger the push inside the loop, so it is added here.
  splitted_boxes->push_back(union_box);
}

// Makes real partitions from the pieces, each with its densities computed. The caller owns them,
// and any still in the list from an earlier split are deleted first.
void EquationDetect::SplitCPHor(ColPartition *part, std::vector<ColPartition *> *parts_splitted) {
  ASSERT_HOST(part && parts_splitted);
  if (part->median_width() == 0 || part->boxes()->empty()) {
    return;
  }
  for (ColPartition *old : *parts_splitted) {
    delete old;
  }
  parts_splitted->clear();
  const double kThreshold = part->median_width() * 3.0;
  // The work is done on a copy that does not own its blobs, so the original part stays whole and
  // deleting the pieces leaves the blobs alive.
  ColPartition *right_part = part->CopyButDontOwnBlobs();
  bool found_split = true;
  while (found_split) {
    found_split = false;
    BLOBNBOX_C_IT box_it(right_part->boxes());
    int previous_right = INT32_MIN;
    for (box_it.mark_cycle_pt(); !box_it.cycled_list(); box_it.forward()) {
      const TBOX &box = box_it.data()->bounding_box();
      if (previous_right != INT32_MIN && box.left() - previous_right > kThreshold) {
        // Cuts in the middle of the gap, so neither neighbour is touched: a previous right edge of
        // 100 and a next left edge of 180 give 140.
        const int mid_x = (box.left() + previous_right) / 2;
        ColPartition *left_part = right_part;
        // The left piece keeps what lies before the cut and the rest comes back as a new
        // partition. The scan has to start again on that one, because the current iterator belongs
        // to the list just divided.
        right_part = left_part->SplitAt(mid_x);
        left_part->ComputeSpecialBlobsDensity();
        parts_splitted->push_back(left_part);
        found_split = right_part != nullptr;
        break;
      }
      previous_right = std::max(previous_right, static_cast<int>(box.right()));
    }
    if (right_part == nullptr) {
      return;
    }
  }
  right_part->ComputeSpecialBlobsDensity();
  parts_splitted->push_back(right_part);
}

// Covers partitions of every type, not just text, and starts from a fresh box so that nothing of
// an earlier page remains in it.
void EquationDetect::ComputeCPsSuperBBox() {
  ColPartitionGridSearch gsearch(part_grid_);
  ColPartition *part = nullptr;
  gsearch.StartFullSearch();
  cps_super_bbox_ = std::make_unique<TBOX>();
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    (*cps_super_bbox_) += part->bounding_box();
  }
}

// Averages the smaller half of the gaps between successive text parts, so large gaps do not raise
// the estimate. Gaps of 4, 5, 5, 6, 9, 12, 20 and 30 give (4 + 5 + 5 + 6) / 4 = 5. Fewer than 8
// gaps give -1.
int EquationDetect::EstimateTextPartLineSpacing() {
  ColPartitionGridSearch gsearch(part_grid_);
  ColPartition *current = nullptr;
  ColPartition *prev = nullptr;
  gsearch.StartFullSearch();
  std::vector<int> ygaps;
  while ((current = gsearch.NextFullSearch()) != nullptr) {
    if (!PTIsTextType(current->type())) {
      continue;
    }
    const TBOX &current_box = current->bounding_box();
    if (prev != nullptr) {
      const TBOX &prev_box = prev->bounding_box();
      if (MajorXOverlap(current_box, prev_box) && !YOverlap(current_box, prev_box)) {
        const int gap = current_box.y_gap(prev_box);
        // A gap as high as the lower of the two lines or higher is taken as a break between
        // blocks, not as line spacing.
        if (gap < std::min(current_box.height(), prev_box.height())) {
          ygaps.push_back(gap);
        }
      }
    }
    // Moves on even when the pair gave no gap, so the comparison is always between text parts that
    // follow each other in the search.
    prev = current;
  }
  const size_t kMinGapsCount = 8;
  if (ygaps.size() < kMinGapsCount) {
    return -1;
  }
  std::sort(ygaps.begin(), ygaps.end());
  const int spacing_count = static_cast<int>(ygaps.size() / 2);
  int spacing = 0;
  for (int i = 0; i < spacing_count; ++i) {
    spacing += ygaps[i];
  }
  return spacing / spacing_count;
}

// The part must not exceed the seed in height or width, so a seed takes in small companions but
// not whole lines of text. At a resolution of 300 it may lie up to 15 above or below, or 75 to the
// side.
bool EquationDetect::IsNearSmallNeighbor(const TBOX &seed_box, const TBOX &part_box) const {
  const int kXGapTh = ResolutionFraction(0.25);
  const int kYGapTh = ResolutionFraction(0.05);
  if (part_box.height() > seed_box.height() || part_box.width() > seed_box.width()) {
    return false;
  }
  if (MajorXOverlap(part_box, seed_box) && part_box.y_gap(seed_box) <= kYGapTh) {
    return true;
  }
  return MajorYOverlap(part_box, seed_box) && part_box.x_gap(seed_box) <= kXGapTh;
}

// With fewer than 10 blobs a density means little, so short parts such as limits or equation
// numbers are accepted untested. Longer ones need more than a quarter math and digits, or more
// than a quarter unclear.
bool EquationDetect::CheckSeedNeighborDensity(const ColPartition *part) const {
  ASSERT_HOST(part);
  const int kBlobsCountTh = 10;
  if (part->boxes_count() < kBlobsCountTh) {
    return true;
  }
  const float kDensityTh = 0.25f;
  const float math_digit_density =
      part->SpecialBlobsDensity(BSTT_MATH) + part->SpecialBlobsDensity(BSTT_DIGIT);
  return math_digit_density > kDensityTh || part->SpecialBlobsDensity(BSTT_UNCLEAR) > kDensityTh;
}

// Takes null because SearchNNVertical returns it when there is no neighbour. At a resolution of
// 300 the gap may be up to 30.
bool EquationDetect::IsNearMathNeighbor(const int y_gap, const ColPartition *neighbor) const {
  if (neighbor == nullptr) {
    return false;
  }
  return y_gap <= ResolutionFraction(0.1) && neighbor->type() == PBT_EQUATION;
}

// Expansion, inline parts, satellites and merging.

void EquationDetect::MergePartsByLocation() {
  while (true) {
    ColPartition *part = nullptr;
    std::vector<ColPartition *> parts_updated;
    ColPartitionGridSearch gsearch(part_grid_);
    gsearch.StartFullSearch();
    while ((part = gsearch.NextFullSearch()) != nullptr) {
      if (!IsTextOrEquationType(part->type())) {
        continue;
      }
      std::vector<ColPartition *> parts_to_merge;
      SearchByOverlap(part, &parts_to_merge);
      if (parts_to_merge.empty()) {
        continue;
      }
      // The grid files parts by their box, so a part has to leave it before Absorb changes that
      // box.
      part_grid_->RemoveBBox(part);
      for (ColPartition *other : parts_to_merge) {
        ASSERT_HOST(other != nullptr && other != part);
        part->Absorb(other, WidthCallback());
      }
      // Parts have been removed from the grid under the running search, which must find its place
      // again before it goes on.
      gsearch.RepositionIterator();
      parts_updated.push_back(part);
    }
    if (parts_updated.empty()) {
      break;
    }
    // Putting the merged parts back after the sweep keeps the sweep from meeting them a second
    // time under their new boxes.
    for (ColPartition *updated : parts_updated) {
      InsertPartAfterAbsorb(updated);
    }
  }
}

// Appends the parts that the seed should absorb and takes them out of the grid. The caller
// therefore has to absorb them all, or they are lost to the page.
void EquationDetect::SearchByOverlap(ColPartition *seed,
                                     std::vector<ColPartition *> *parts_overlap) {
  ASSERT_HOST(seed != nullptr && parts_overlap != nullptr);
  if (!IsTextOrEquationType(seed->type())) {
    return;
  }
  ColPartitionGridSearch search(part_grid_);
  const TBOX &seed_box(seed->bounding_box());
  const int kRadNeighborCells = 30;
  search.StartRadiusSearch((seed_box.left() + seed_box.right()) / 2,
                           (seed_box.top() + seed_box.bottom()) / 2, kRadNeighborCells);
  search.SetUniqueReturns(true);
  ColPartition *part;
  while ((part = search.NextRadiusSearch()) != nullptr) {
    if (part == seed || !IsTextOrEquationType(part->type())) {
      continue;
    }
    const TBOX &part_box(part->bounding_box());
    // Both fractions are measured on the found part, not on the seed. A small part inside a large
    // seed qualifies, while a large part around a small seed does not.
    const float x_overlap_fraction = static_cast<float>(XOverlapFraction(part_box, seed_box));
    const float y_overlap_fraction = static_cast<float>(YOverlapFraction(part_box, seed_box));
    bool merge = x_overlap_fraction >= 0.95f && y_overlap_fraction >= 0.95f;
    // An equation takes in parts on much weaker overlap: 0.5 in x with any overlap in y is enough,
    // and so is 0.1 in x with 0.6 in y.
    if (!merge && seed->type() == PBT_EQUATION) {
      merge = (x_overlap_fraction > 0.4f && y_overlap_fraction > 0.0f) ||
              (x_overlap_fraction > 0.0f && y_overlap_fraction > 0.5f);
    }
    if (merge) {
      search.RemoveBBox();
      parts_overlap->push_back(part);
    }
  }
}

// Puts a part back with its column span computed for its new box. It must be outside the grid at
// this point, or it would be listed twice.
void EquationDetect::InsertPartAfterAbsorb(ColPartition *part) {
  ASSERT_HOST(part);
  // Only the column span of the new type is wanted: the types go back.
  const PolyBlockType part_type = part->type();
  const BlobRegionType blob_type = part->blob_type();
  const BlobTextFlowType flow_type = part->flow();
  const TBOX &part_box(part->bounding_box());
  int grid_x, grid_y;
  // The column set is chosen by the grid row of the part's bottom edge, so this needs the box as
  // it is after absorbing.
  part_grid_->GridCoords(part_box.left(), part_box.bottom(), &grid_x, &grid_y);
  part->SetPartitionType(resolution_, best_columns_[grid_y]);
  part->set_type(part_type);
  part->set_blob_type(blob_type);
  part->set_flow(flow_type);
  // Comes after the three values are restored, so that the blobs receive the part's own types and
  // not those set by SetPartitionType.
  part->SetBlobTypes();
  part_grid_->InsertBBox(true, true, part);
}

// Runs the same steps in the same order as FindEquationParts does for inline parts; a change to
// one sequence belongs in the other as well.
void EquationDetect::IdentifyInlineParts() {
  ComputeCPsSuperBBox();
  IdentifyInlinePartsHorizontal();
  const int textparts_linespacing = EstimateTextPartLineSpacing();
  IdentifyInlinePartsVertical(true, textparts_linespacing);
  IdentifyInlinePartsVertical(false, textparts_linespacing);
}

// Checks seeds near a side of the page for a neighbour on the same line. A seed survives if that
// neighbour is an equation or no wider than itself; one without a neighbour, or beside wider text,
// becomes an inline equation.
void EquationDetect::IdentifyInlinePartsHorizontal() {
  ASSERT_HOST(cps_super_bbox_);
  std::vector<ColPartition *> new_seeds;
  const int kMarginDiffTh = IntCastRounded(0.5 * lang_zorvangel_->source_resolution());
  const int kGapTh = lang_zorvangel_->source_resolution();
  ColPartitionGridSearch search(part_grid_);
  search.SetUniqueReturns(true);
  const TBOX &super = *cps_super_bbox_;
  const int page_center = super.left() + super.width() / 2;
  for (ColPartition *part : cp_seeds_) {
    const TBOX &part_box(part->bounding_box());
    const int left_margin = part_box.left() - super.left();
    const int right_margin = super.right() - part_box.right();
    bool right_to_left;
    // A seed at the left edge with much free space to its right is searched to the right. At a
    // resolution of 300 the limit is 150: margins of 40 and 500 qualify, since 190 < 500 and 40 <
    // 150.
    if (left_margin + kMarginDiffTh < right_margin && left_margin < kMarginDiffTh) {
      search.StartLeftRightSearch(part_box.right(), part_box.top(), part_box.bottom());
      right_to_left = false;
    } else if (left_margin > page_center) {
      search.StartLeftRightSearch(part_box.left(), part_box.top(), part_box.bottom());
      right_to_left = true;
    } else {
      // Seeds that lie at neither side stay seeds without any look at their neighbours.
      new_seeds.push_back(part);
      continue;
    }
    ColPartition *neighbor = nullptr;
    bool side_neighbor_found = false;
    while ((neighbor = search.NextLeftRightSearch(right_to_left)) != nullptr) {
      const TBOX &neighbor_box(neighbor->bounding_box());
      // Accepts text or an equation within one resolution unit that shares the line. Parts with a
      // major overlap in x are excluded, as they lie over the seed and not beside it.
      if (!IsTextOrEquationType(neighbor->type()) || part_box.x_gap(neighbor_box) > kGapTh ||
          !MajorYOverlap(part_box, neighbor_box) || MajorXOverlap(part_box, neighbor_box)) {
        continue;
      }
      side_neighbor_found = true;
      break;
    }
    if (!side_neighbor_found) {
      part->set_type(PBT_INLINE_EQUATION);
    } else if (neighbor->bounding_box().width() > part_box.width() &&
               neighbor->type() != PBT_EQUATION) {
      // A formula inside a line of text.
      part->set_type(PBT_INLINE_EQUATION);
    } else {
      new_seeds.push_back(part);
    }
  }
  cp_seeds_ = new_seeds;
}

// Retypes seeds in page order along the search direction, so a seed found to be inline already
// carries that type when the next one is compared with it. Seeds that pass stay in cp_seeds_ in
// the sorted order.
void EquationDetect::IdentifyInlinePartsVertical(const bool top_to_bottom,
                                                 const int textparts_linespacing) {
  if (cp_seeds_.empty()) {
    return;
  }
  if (top_to_bottom) {
    std::sort(cp_seeds_.begin(), cp_seeds_.end(), &SortCPByTopReverse);
  } else {
    std::sort(cp_seeds_.begin(), cp_seeds_.end(), &SortCPByBottom);
  }
  std::vector<ColPartition *> new_seeds;
  for (ColPartition *part : cp_seeds_) {
    // Each seed looks up when sorted from the top, down otherwise.
    if (IsInline(!top_to_bottom, textparts_linespacing, part)) {
      part->set_type(PBT_INLINE_EQUATION);
    } else {
      new_seeds.push_back(part);
    }
  }
  cp_seeds_ = new_seeds;
}

// A seed is inline when a text line of similar height sits directly against it, as in a paragraph.
// Displayed formulas have more space around them and run into the gap test first.
bool EquationDetect::IsInline(const bool search_bottom, const int textparts_linespacing,
                              ColPartition *part) {
  ASSERT_HOST(part != nullptr);
  ColPartitionGridSearch search(part_grid_);
  ColPartition *neighbor = nullptr;
  const TBOX &part_box(part->bounding_box());
  const float kYGapRatioTh = 1.0f;
  search.SetUniqueReturns(true);
  search.StartUpDownSearch(part_box.left(), part_box.right(),
                           search_bottom ? part_box.bottom() : part_box.top());
  while ((neighbor = search.NextUpDownSearch(search_bottom)) != nullptr) {
    const TBOX &neighbor_box(neighbor->bounding_box());
    const int y_gap = part_box.y_gap(neighbor_box);
    const int min_height = std::min(part_box.height(), neighbor_box.height());
    // Ends the search once a gap exceeds the smaller height. With heights of 40 and 30, a gap of
    // 35 means that no close neighbour remains on this side.
    if (y_gap > kYGapRatioTh * static_cast<float>(min_height)) {
      return false;
    }
    if (!PTIsTextType(neighbor->type())) {
      continue;
    }
    // At a resolution of 300, a measured spacing of 8 allows 8 + 6 = 14, and without a measurement
    // the limit is 15.
    const int kYGapTh = textparts_linespacing > 0 ? textparts_linespacing + ResolutionFraction(0.02)
                                                  : ResolutionFraction(0.05);
    const int max_height = std::max(part_box.height(), neighbor_box.height());
    const float kHeightRatioTh = 0.5f;
    // Heights of 20 and 50 give a ratio of 0.4 and do not match, which keeps tall formulas from
    // counting as part of a text line. Testing max_height first avoids dividing by zero.
    if (XOverlap(part_box, neighbor_box) && y_gap <= kYGapTh && max_height > 0 &&
        static_cast<float>(min_height) / max_height > kHeightRatioTh) {
      return true;
    }
  }
  return false;
}

// Returns true only if the seed absorbed something. The seed is then outside the grid, and the
// caller has to put it back with InsertPartAfterAbsorb.
bool EquationDetect::ExpandSeed(ColPartition *seed) {
  if (seed == nullptr || seed->blob_type() == BRT_VLINE || seed->blob_type() == BRT_VERT_TEXT) {
    return false;
  }
  std::vector<ColPartition *> parts_to_merge;
  // All searches finish before anything is absorbed, so they work from the same seed box. Each
  // takes its finds out of the grid, which keeps a part from being collected twice.
  ExpandSeedHorizontal(true, seed, &parts_to_merge);
  ExpandSeedHorizontal(false, seed, &parts_to_merge);
  ExpandSeedVertical(true, seed, &parts_to_merge);
  ExpandSeedVertical(false, seed, &parts_to_merge);
  SearchByOverlap(seed, &parts_to_merge);
  if (parts_to_merge.empty()) {
    return false;
  }
  part_grid_->RemoveBBox(seed);
  for (ColPartition *part : parts_to_merge) {
    // Done before Absorb, while the pointer is still good for comparing. The entry is set to null,
    // not erased, because FindEquationParts is walking the same vector by index.
    if (part->type() == PBT_EQUATION) {
      // An absorbed seed is no seed of its own any more.
      auto it = std::find(cp_seeds_.begin(), cp_seeds_.end(), part);
      if (it != cp_seeds_.end()) {
        *it = nullptr;
      }
    }
    seed->Absorb(part, WidthCallback());
  }
  return true;
}

// Gathers neighbours on one side of the seed and takes them out of the grid. Equations need a
// shared line, while text and rules must also be small, near and short or rich in math.
void EquationDetect::ExpandSeedHorizontal(const bool search_left, ColPartition *seed,
                                          std::vector<ColPartition *> *parts_to_merge) {
  ASSERT_HOST(seed != nullptr && parts_to_merge != nullptr);
  // Either box may reach this share of the other's height. A part 30 high beside a seed 100 high
  // covers just 0.3 of it but lies fully within its height, so it joins.
  const float kYOverlapTh = 0.6f;
  const int kXGapTh = ResolutionFraction(0.2);
  ColPartitionGridSearch search(part_grid_);
  const TBOX &seed_box(seed->bounding_box());
  const int x = search_left ? seed_box.left() : seed_box.right();
  search.StartLeftRightSearch(x, seed_box.bottom(), seed_box.top());
  search.SetUniqueReturns(true);
  ColPartition *part = nullptr;
  while ((part = search.NextLeftRightSearch(search_left)) != nullptr) {
    if (part == seed) {
      continue;
    }
    const TBOX &part_box(part->bounding_box());
    if (part_box.x_gap(seed_box) > kXGapTh) {
      break;
    }
    // The part has to reach beyond the seed on the side being searched; what lies within its width
    // is left to SearchByOverlap.
    if ((search_left && part_box.left() >= seed_box.left()) ||
        (!search_left && part_box.right() <= seed_box.right())) {
      continue;
    }
    if (part->type() != PBT_EQUATION) {
      // Inline equations belong to a line of text, and absorbing one would tear it out of that
      // line.
      if (part->type() == PBT_INLINE_EQUATION) {
        continue;
      }
      // Text, or anything holding a horizontal rule.
      if (!PTIsTextType(part->type()) && part->blob_type() != BRT_HLINE) {
        continue;
      }
      if (!IsNearSmallNeighbor(seed_box, part_box) || !CheckSeedNeighborDensity(part)) {
        continue;
      }
    } else if (YOverlapFraction(part_box, seed_box) < kYOverlapTh &&
               YOverlapFraction(seed_box, part_box) < kYOverlapTh) {
      continue;
    }
    search.RemoveBBox();
    parts_to_merge->push_back(part);
  }
}

// Works in two stages, unlike the horizontal search: candidates are gathered first, then those
// lying behind a blocking part are dropped. Only the accepted ones leave the grid.
void EquationDetect::ExpandSeedVertical(const bool search_bottom, ColPartition *seed,
                                        std::vector<ColPartition *> *parts_to_merge) {
  ASSERT_HOST(seed != nullptr && parts_to_merge != nullptr && cps_super_bbox_ != nullptr);
  const float kXOverlapTh = 0.4f;
  const int kYGapTh = ResolutionFraction(0.2);
  ColPartitionGridSearch search(part_grid_);
  const TBOX &seed_box(seed->bounding_box());
  const int y = search_bottom ? seed_box.bottom() : seed_box.top();
  // Searches the full width covered by partitions and not just the seed's, so a text line beside
  // the seed's column can also block.
  search.StartUpDownSearch(cps_super_bbox_->left(), cps_super_bbox_->right(), y);
  search.SetUniqueReturns(true);
  // These starting values let every candidate through when nothing blocks: tops lie above -1 and
  // bottoms below INT32_MAX.
  int min_top = INT32_MAX;
  int max_bottom = -1;
  std::vector<ColPartition *> parts;
  ColPartition *part = nullptr;
  while ((part = search.NextUpDownSearch(search_bottom)) != nullptr) {
    if (part == seed) {
      continue;
    }
    const TBOX &part_box(part->bounding_box());
    if (part_box.y_gap(seed_box) > kYGapTh) {
      break;
    }
    if ((search_bottom && part_box.bottom() >= seed_box.bottom()) ||
        (!search_bottom && part_box.top() <= seed_box.top())) {
      continue;
    }
    bool skip_part = false;
    if (part->type() != PBT_EQUATION) {
      // Ordinary text, inline equations and other unsuitable parts are not just left out but
      // become blockers, so the seed cannot grow across a line of text.
      if ((!PTIsTextType(part->type()) && part->blob_type() != BRT_HLINE) ||
          part->type() == PBT_INLINE_EQUATION || !IsNearSmallNeighbor(seed_box, part_box) ||
          !CheckSeedNeighborDensity(part)) {
        skip_part = true;
      }
    } else if (XOverlapFraction(part_box, seed_box) < kXOverlapTh &&
               XOverlapFraction(seed_box, part_box) < kXOverlapTh) {
      // An equation beside the seed neither joins nor blocks.
      continue;
    }
    if (skip_part) {
      // It blocks whatever lies beyond it.
      if (search_bottom) {
        // Keeps the highest bottom edge among the blockers, the one nearest to the seed. With a
        // blocker at 500, a candidate with its top at 520 is kept and one at 480 is dropped.
        max_bottom = std::max(max_bottom, static_cast<int>(part_box.bottom()));
      } else {
        min_top = std::min(min_top, static_cast<int>(part_box.top()));
      }
      continue;
    }
    parts.push_back(part);
  }
  // Decided only after the search, because a blocker may turn up later than a candidate that lies
  // behind it.
  for (ColPartition *candidate : parts) {
    const TBOX &part_box(candidate->bounding_box());
    if ((search_bottom && part_box.top() > max_bottom) ||
        (!search_bottom && part_box.bottom() < min_top)) {
      parts_to_merge->push_back(candidate);
      part_grid_->RemoveBBox(candidate);
    }
  }
}

// Turns small text parts next to equations, such as a stray limit or numerator line, into part of
// the equation. Shorter parts go first, since the list is sorted by height.
void EquationDetect::ProcessMathBlockSatelliteParts() {
  std::vector<ColPartition *> text_parts;
  ColPartition *part = nullptr;
  ColPartitionGridSearch gsearch(part_grid_);
  gsearch.StartFullSearch();
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->type() == PBT_FLOWING_TEXT || part->type() == PBT_HEADING_TEXT) {
      text_parts.push_back(part);
    }
  }
  if (text_parts.empty()) {
    return;
  }
  std::sort(text_parts.begin(), text_parts.end(), &SortCPByHeight);
  const size_t count = text_parts.size();
  int med_height = text_parts[count / 2]->bounding_box().height();
  // With an even count the median is the mean of the two middle heights, so 20 and 30 give 25.
  if ((count & 1) == 0) {
    med_height = IntCastRounded(0.5f * (text_parts[count / 2 - 1]->bounding_box().height() +
                                        text_parts[count / 2]->bounding_box().height()));
  }
  for (ColPartition *text_part : text_parts) {
    // Parts taller than the median are taken as real text; those exactly at the median are still
    // tested.
    if (text_part->bounding_box().height() > med_height) {
      continue;
    }
    std::vector<ColPartition *> math_blocks;
    if (!IsMathBlockSatellite(text_part, &math_blocks)) {
      continue;
    }
    part_grid_->RemoveBBox(text_part);
    text_part->set_type(PBT_EQUATION);
    // The text part survives and absorbs the blocks. A block may itself be an earlier text part
    // that has become an equation; the loop is already past it, so its old pointer is not used
    // again.
    for (ColPartition *block : math_blocks) {
      part_grid_->RemoveBBox(block);
      text_part->Absorb(block, WidthCallback());
    }
    InsertPartAfterAbsorb(text_part);
  }
}

// A satellite lies within the combined width of its nearest neighbours above and below, and the
// nearer one must be a close equation. The farther one is added only if it passes the same test.
bool EquationDetect::IsMathBlockSatellite(ColPartition *part,
                                          std::vector<ColPartition *> *math_blocks) {
  ASSERT_HOST(part != nullptr && math_blocks != nullptr);
  math_blocks->clear();
  const TBOX &part_box(part->bounding_box());
  ColPartition *neighbors[2];
  int y_gaps[2] = {INT32_MAX, INT32_MAX};
  int neighbors_left = INT32_MAX;
  int neighbors_right = 0;
  for (int i = 0; i < 2; ++i) {
    // Index 0 is the neighbour above and index 1 the one below.
    neighbors[i] = SearchNNVertical(i != 0, part);
    if (neighbors[i] != nullptr) {
      const TBOX &neighbor_box = neighbors[i]->bounding_box();
      y_gaps[i] = neighbor_box.y_gap(part_box);
      neighbors_left = std::min(neighbors_left, static_cast<int>(neighbor_box.left()));
      neighbors_right = std::max(neighbors_right, static_cast<int>(neighbor_box.right()));
    }
  }
  // One part can be nearest in both directions, and listing it twice would absorb it twice. The
  // comparison also holds when both are null.
  if (neighbors[0] == neighbors[1]) {
    neighbors[1] = nullptr;
    y_gaps[1] = INT32_MAX;
  }
  // Without any neighbour the left limit is still INT32_MAX, so the part is rejected here as well.
  if (part_box.left() < neighbors_left || part_box.right() > neighbors_right) {
    return false;
  }
  // With equal gaps the neighbour below is chosen.
  const int index = y_gaps[0] < y_gaps[1] ? 0 : 1;
  if (!IsNearMathNeighbor(y_gaps[index], neighbors[index])) {
    return false;
  }
  math_blocks->push_back(neighbors[index]);
  if (IsNearMathNeighbor(y_gaps[1 - index], neighbors[1 - index])) {
    math_blocks->push_back(neighbors[1 - index]);
  }
  return true;
}

// Finds the closest text or equation above or below, up to half the resolution away, or returns
// null. The neighbour needs a major x overlap and must not end short of the part's own edge on the
// searched side.
ColPartition *EquationDetect::SearchNNVertical(const bool search_bottom, const ColPartition *part) {
  ASSERT_HOST(part);
  ColPartition *nearest_neighbor = nullptr;
  ColPartition *neighbor = nullptr;
  const int kYGapTh = ResolutionFraction(0.5);
  ColPartitionGridSearch search(part_grid_);
  search.SetUniqueReturns(true);
  const TBOX &part_box(part->bounding_box());
  const int y = search_bottom ? part_box.bottom() : part_box.top();
  search.StartUpDownSearch(part_box.left(), part_box.right(), y);
  int min_y_gap = INT32_MAX;
  while ((neighbor = search.NextUpDownSearch(search_bottom)) != nullptr) {
    if (neighbor == part || !IsTextOrEquationType(neighbor->type())) {
      continue;
    }
    const TBOX &neighbor_box(neighbor->bounding_box());
    const int y_gap = neighbor_box.y_gap(part_box);
    if (y_gap > kYGapTh) {
      break;
    }
    if (!MajorXOverlap(neighbor_box, part_box) ||
        (search_bottom && neighbor_box.bottom() > part_box.bottom()) ||
        (!search_bottom && neighbor_box.top() < part_box.top())) {
      continue;
    }
    // The search order is not relied on for the smallest gap, so all results within reach are
    // compared; on a tie the first one stays.
    if (y_gap < min_y_gap) {
      min_y_gap = y_gap;
      nearest_neighbor = neighbor;
    }
  }
  return nearest_neighbor;
}

// Debug output.

void EquationDetect::GetOutputTiffName(const char *name, std::string &image_name) const {
  ASSERT_HOST(name);
  char page[50];
  snprintf(page, sizeof(page), "%04d", page_count_);
  image_name = lang_zorvangel_->image_base_name + page + name + ".tif";
}

// The original is used only when its width equals that of the binary image, because the partition
// boxes are in the binary's coordinates. The result still belongs to the engine, so callers must
// not destroy it.
Image EquationDetect::BestPix() const {
  Image original = lang_zorvangel_->pix_original();
  Image binary = lang_zorvangel_->pix_binary();
  if (original != nullptr && binary != nullptr && pixGetWidth(original) == pixGetWidth(binary)) {
    return original;
  }
  Image grey = lang_zorvangel_->pix_grey();
  return grey != nullptr ? grey : binary;
}

// Draws on a 32-bit copy, which leaves the engine's binary image unchanged and allows colours. The
// copy is freed whether or not the gate lets it be written.
void EquationDetect::PaintSpecialTexts(const std::string &outfile) const {
  Image pix = pixConvertTo32(lang_zorvangel_->pix_binary());
  if (pix == nullptr) {
    return;
  }
  ColPartitionGridSearch gsearch(part_grid_);
  ColPartition *part = nullptr;
  gsearch.StartFullSearch();
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    BLOBNBOX_C_IT blob_it(part->boxes());
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      RenderSpecialText(pix, blob_it.data());
    }
  }
  std::string name;
  if (GateMayWrite(outfile, "the equation debug images", &name)) {
    pixWrite(name.c_str(), pix, IFF_TIFF_LZW);
  }
  pix.destroy();
}

void EquationDetect::PaintColParts(const std::string &outfile) const {
  Image pix = pixConvertTo32(BestPix());
  if (pix == nullptr) {
    return;
  }
  const int height = pixGetHeight(pix);
  ColPartitionGridSearch gsearch(part_grid_);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    const TBOX &tbox = part->bounding_box();
    // Flips y as in ComputeForegroundDensity, since image rows count from the top.
    Box *box = boxCreate(tbox.left(), height - tbox.top(), tbox.width(), tbox.height());
    if (part->type() == PBT_EQUATION) {
      pixRenderBoxArb(pix, box, 5, 255, 0, 0);
    } else if (part->type() == PBT_INLINE_EQUATION) {
      pixRenderBoxArb(pix, box, 5, 0, 255, 0);
    } else {
      pixRenderBoxArb(pix, box, 5, 0, 0, 255);
    }
    boxDestroy(&box);
  }
  std::string name;
  if (GateMayWrite(outfile, "the equation debug images", &name)) {
    pixWrite(name.c_str(), pix, IFF_TIFF_LZW);
  }
  pix.destroy();
}

// Prints t and b as rows counted from the top of the image, and the bounding box in page
// coordinates counted from the bottom. The densities shown are the stored ones, so they must have
// been computed before.
void EquationDetect::PrintSpecialBlobsDensity(const ColPartition *part) const {
  ASSERT_HOST(part);
  const TBOX &box(part->bounding_box());
  const int h = pixGetHeight(BestPix());
  tprintf("Printing special blobs density values for ColParition (t=%d,b=%d) ", h - box.top(),
          h - box.bottom());
  tprintf("Bounding box=(%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(), box.top());
  tprintf("blobs count = %d, density = ", part->boxes_count());
  for (int x = 0; x < BSTT_COUNT; ++x) {
    const auto type = static_cast<BlobSpecialTextType>(x);
    tprintf("%d:%f ", x, part->SpecialBlobsDensity(type));
  }
  tprintf("\n");
}

// Expresses distances as a share of the resolution, so thresholds keep their size on paper across
// scans. At 300, a factor of 0.05 gives 15 and 0.5 gives 150; resolution_ has to be set first.
int EquationDetect::ResolutionFraction(double factor) const {
  return IntCastRounded(static_cast<float>(factor) * resolution_);
}

} // namespace zorvangel
