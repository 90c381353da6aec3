/*
 * Turns a 1-bit page into masks of its vertical and horizontal rule lines, traces the masks into
 * line vectors, and erases the lines from the page. FindAndRemoveLines drives it: MakeLineMasks
 * builds and filters the masks, then ExtractLines runs on the vertical mask and, after a second
 * filtering, on the horizontal one. Both passes share one vertical alignment search, since
 * horizontal pieces go in with x and y swapped. The page and the masks are edited in place, so the
 * order of the steps matters. A null mask means that no line of that kind is left.
 */
#include "rule_lines.h"

#include <allheaders.h>

#include <algorithm>

#include "aligned_runs.h"
#include "coutln.h"
#include "crakedge.h"
#include "edgblob.h"
#include "file_gate.h"
#include "image_rect.h"
#include "morphology.h"
#include "ocrblock.h"
#include "seed_fill.h"
#include "tprintf.h"

namespace zorvangel {

// The widest line is 1/20 inch, the shortest 1/4 inch.
const int kWidestLinePerInch = 20;
const int kShortestLinePerInch = 4;
// Below this resolution the closing brick would be empty.
const int kLeastResolution = 60;
// Lines are cracked every this many pixels, so that a line of several
// pieces can be followed by the alignment search.
const int kCrackStep = 100;
// Cell size of the line-box grid.
const int kLineCellSize = 50;
// Residue of non-line content narrower than this is not kept beside lines.
const int kResidueWidth = 6;
// A component at least this wide and high but shorter than
// kThickLengthInches inches, and thicker than this, is no line.
const int kThickSide = 12;
const double kThickLengthInches = 0.75;
// A line beside more non-line pixels than this share of its box is false.
const double kNonLineShare = 0.25;
// A bar crossed by at least this many lines may be a music staff.
const int kStaffLines = 5;
// A staff component must be mostly the seeded music.
const double kStaffShare = 0.75;
// Bricks that join intersections and residue to the lines.
const int kJoinBrickSize = 5;
const int kResidueBrickSize = 3;

// Twice the largest distance from the background: the line's thickness.
static int MaxLineThickness(Image component) {
  // The component is clipped to its own box, so a solid bar has no background inside it;
  // L_BOUNDARY_BG makes the outside count as background. A bar 4 pixels thick has distances 1 2 2
  // 1 and gives 4, one 5 pixels thick has 1 2 3 2 1 and gives 6.
  Image dist = pixDistanceFunction(component, 4, 8, L_BOUNDARY_BG);
  l_uint32 max_value = 0;
  pixGetMaxValueInRect(dist, nullptr, &max_value, nullptr, nullptr);
  dist.destroy();
  return static_cast<int>(max_value) * 2;
}

// The number of intersection components within the box.
static int CountIntersectionsInBox(Box *box, Image crossings) {
  if (crossings == nullptr) {
    return 0;
  }
  Image rect = pixClipRectangle(crossings, box, nullptr);
  if (rect == nullptr) {
    return 0;
  }
  Boxa *boxa = pixConnComp(rect, nullptr, 8);
  rect.destroy();
  if (boxa == nullptr) {
    return 0;
  }
  int count = boxaGetCount(boxa);
  boxaDestroy(&boxa);
  return count;
}

// The same count for a box given by its numbers, which must be in image coordinates with y the top
// row.
static int CountIntersectionsInBox(int x, int y, int w, int h, Image crossings) {
  Box *box = boxCreate(x, y, w, h);
  int count = CountIntersectionsInBox(box, crossings);
  boxDestroy(&box);
  return count;
}

static int CountPixelsInBox(Image pix, Box *box) {
  l_int32 x, y, w, h;
  boxGetGeometry(box, &x, &y, &w, &h);
  return CountPixelsInRect(pix, x, y, w, h);
}

// Judges each 8-connected component by itself and clears the box of a false one in the caller's
// mask. Callers take a result of 0 as the sign to drop the mask.
int LineFinder::FilterFalsePositives(int resolution, Image nonline_mask, Image crossings,
                                     Image line_mask) {
  int min_thick_length = static_cast<int>(resolution * kThickLengthInches);
  Pixa *pixa = nullptr;
  Boxa *boxa = pixConnComp(line_mask, &pixa, 8);
  if (boxa == nullptr) {
    pixaDestroy(&pixa);
    return 0;
  }
  int nboxes = boxaGetCount(boxa);
  int remaining = nboxes;
  int page_width = pixGetWidth(line_mask);
  int page_height = pixGetHeight(line_mask);
  for (int i = 0; i < nboxes; ++i) {
    Box *box = boxaGetBox(boxa, i, L_CLONE);
    l_int32 x, y, w, h;
    boxGetGeometry(box, &x, &y, &w, &h);
    Image component = pixaGetPix(pixa, i, L_CLONE);
    int thickness = MaxLineThickness(component);
    component.destroy();
    // At 300 pixels per inch the length limit is 225, so a 40 by 40 blob of thickness 40 is false,
    // while a bar 300 long is not rejected here whatever its thickness.
    bool false_line = w >= kThickSide && h >= kThickSide && w < min_thick_length &&
                      h < min_thick_length && thickness > kThickSide;
    // A component with two or more crossings, such as a rule of a table, is spared the density
    // test, so text close around it does not remove it.
    if (!false_line && CountIntersectionsInBox(box, crossings) < 2) {
      // The box widened across the line by its thickness on both sides.
      Box *search;
      if (w > h) {
        int top = std::max(0, y - thickness);
        int bottom = std::min(page_height, y + h + thickness);
        search = boxCreate(x, top, w, bottom - top);
      } else {
        int left = std::max(0, x - thickness);
        int right = std::min(page_width, x + w + thickness);
        search = boxCreate(left, y, right - left, h);
      }
      int nonline_pixels = nonline_mask != nullptr ? CountPixelsInBox(nonline_mask, search) : 0;
      boxDestroy(&search);
      false_line = nonline_pixels > w * h * kNonLineShare;
    }
    if (false_line) {
      pixClearInRect(line_mask, box);
      --remaining;
    }
    boxDestroy(&box);
  }
  pixaDestroy(&pixa);
  boxaDestroy(&boxa);
  return remaining;
}

// One box-only outline per connected piece, grouped into blobs.
static void BoxesToLineBlobs(Image lines, C_BLOB_LIST *line_blobs) {
  Boxa *boxa = pixConnComp(lines, nullptr, 8);
  if (boxa == nullptr) {
    return;
  }
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT ol_it(&outlines);
  int nboxes = boxaGetCount(boxa);
  for (int i = 0; i < nboxes; ++i) {
    l_int32 x, y, w, h;
    boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
    CRACKEDGE corner;
    corner.pos = ICOORD(x, y);
    // The corners stay in image coordinates, y counting down, so the outline's bottom is the top
    // row of the piece. GetLineBoxes relies on this and flips the boxes later.
    ol_it.add_to_end(new C_OUTLINE(&corner, ICOORD(x, y), ICOORD(x + w, y + h), 0));
  }
  boxaDestroy(&boxa);
  ICOORD bleft(0, 0);
  ICOORD tright(pixGetWidth(lines), pixGetHeight(lines));
  // This block is a temporary holder covering the whole image; its blobs are handed on to
  // line_blobs before it goes out of scope.
  BLOCK block("", true, 0, 0, 0, 0, tright.x(), tright.y());
  outlines_to_blobs(&block, bleft, tright, &outlines);
  C_BLOB_IT blob_it(line_blobs);
  blob_it.add_list_after(block.blob_list());
}

void LineFinder::GetLineBoxes(bool horizontal, Image lines, Image crossings,
                              C_BLOB_LIST *line_blobs, BLOBNBOX_LIST *line_boxes) {
  int width = pixGetWidth(lines);
  int height = pixGetHeight(lines);
  if (horizontal) {
    // The cracks are cut into the mask itself and stay there, so that pieces can later be cleared
    // one by one. A line across a mask 250 wide falls into columns 0 to 99, 101 to 199 and 201 to
    // 249.
    for (int x = kCrackStep; x < width; x += kCrackStep) {
      Box *crack = boxCreate(x, 0, 1, height);
      pixClearInRect(lines, crack);
      boxDestroy(&crack);
    }
  } else {
    for (int y = kCrackStep; y < height; y += kCrackStep) {
      Box *crack = boxCreate(0, y, width, 1);
      pixClearInRect(lines, crack);
      boxDestroy(&crack);
    }
  }
  BoxesToLineBlobs(lines, line_blobs);
  C_BLOB_IT blob_it(line_blobs);
  BLOBNBOX_IT box_it(line_boxes);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    auto *line_box = new BLOBNBOX(blob_it.data());
    box_it.add_to_end(line_box);
    // The blob's box is still in image coordinates here.
    const TBOX &box = line_box->bounding_box();
    // The crossings are an image, so they must be counted before the box is flipped; bottom() is
    // still the top row here.
    line_box->set_line_crossings(
        CountIntersectionsInBox(box.left(), box.bottom(), box.width(), box.height(), crossings));
    // With a height of 1000, a horizontal piece at x 101, y 300, 99 wide and 4 high becomes left
    // 696, bottom 101, right 700, top 200: a tall thin box that the vertical search can follow.
    // RemoveUnusedLineSegments undoes exactly this mapping, so the two must change together.
    TBOX flipped = horizontal
                       ? TBOX(height - box.top(), box.left(), height - box.bottom(), box.right())
                       : TBOX(box.left(), height - box.top(), box.right(), height - box.bottom());
    line_box->set_bounding_box(flipped);
  }
}

// Marks the boxes as candidates and starts an alignment search from those still unclaimed. Without
// boxes the caller's direction is left as it came; otherwise it restarts from straight up, (0, 1).
void LineFinder::FindLineVectors(const ICOORD &bleft, const ICOORD &tright,
                                 BLOBNBOX_LIST *line_boxes, int *vertical_x, int *vertical_y,
                                 TabVector_LIST *vectors) {
  BLOBNBOX_IT box_it(line_boxes);
  AlignedBlob blob_grid(kLineCellSize, bleft, tright);
  int box_count = 0;
  for (box_it.mark_cycle_pt(); !box_it.cycled_list(); box_it.forward()) {
    BLOBNBOX *line_box = box_it.data();
    // The candidate mark is what the search below tests, and RemoveUnusedLineSegments later tells
    // used boxes from unused ones by the same field. The rules span the whole grid, as there are
    // no columns to bound a line.
    line_box->set_left_tab_type(TT_ALIGNED);
    line_box->set_left_rule(bleft.x());
    line_box->set_right_rule(tright.x());
    line_box->set_left_crossing_rule(bleft.x());
    line_box->set_right_crossing_rule(tright.x());
    blob_grid.InsertBBox(false, true, line_box);
    ++box_count;
  }
  if (box_count == 0) {
    return;
  }
  *vertical_x = 0;
  *vertical_y = 1;
  BlobGridSearch line_search(&blob_grid);
  line_search.StartFullSearch();
  TabVector_IT vector_it(vectors);
  BLOBNBOX *bbox;
  while ((bbox = line_search.NextFullSearch()) != nullptr) {
    // A box that an earlier vector took no longer has the candidate type, and must not start a
    // second vector for the same line.
    if (bbox->left_tab_type() != TT_ALIGNED) {
      continue;
    }
    const TBOX &box = bbox->bounding_box();
    if (AlignedBlob::WithinTestRegion(2, box.left(), box.bottom())) {
      tprintf("Finding line vector starting at bbox (%d,%d)\n", box.left(), box.bottom());
    }
    // The direction is the running one, so lines found earlier steer the later searches. The box
    // width is the line's thickness here, for horizontal lines too, because their boxes are
    // swapped.
    AlignedBlobParams align_params(*vertical_x, *vertical_y, box.width());
    TabVector *vector = blob_grid.FindVerticalAlignment(align_params, bbox, vertical_x, vertical_y);
    if (vector != nullptr) {
      // The boxes belong to line_boxes, which ends with the caller's pass while the vector lives
      // on. The vector therefore lets go of them without deleting them.
      vector->boxes()->shallow_clear();
      vector_it.add_to_end(vector);
    }
  }
}

void LineFinder::RemoveUnusedLineSegments(bool horizontal, BLOBNBOX_LIST *line_boxes,
                                          Image line_mask) {
  int height = pixGetHeight(line_mask);
  BLOBNBOX_IT box_it(line_boxes);
  for (box_it.mark_cycle_pt(); !box_it.cycled_list(); box_it.forward()) {
    BLOBNBOX *blob = box_it.data();
    if (blob->left_tab_type() == TT_VLINE) {
      continue;
    }
    const TBOX &box = blob->bounding_box();
    // The inverse of the flip in GetLineBoxes: with a height of 1000, the box 696, 101, 700, 200
    // of a horizontal piece goes back to x 101, y 300, width 99, height 4.
    Box *pixbox = horizontal
                      ? boxCreate(box.bottom(), height - box.right(), box.height(), box.width())
                      : boxCreate(box.left(), height - box.top(), box.width(), box.height());
    pixClearInRect(line_mask, pixbox);
    boxDestroy(&pixbox);
  }
}

// Erases the lines from the page, then whatever of the page touches them
// and is not non-line content.
static void EraseLinesAndResidue(Image line_mask, Image nonline_mask, Image page) {
  pixSubtract(page, page, line_mask);
  // Residue is what may be erased along with the lines. Without a non-line mask that is everything
  // left on the page.
  Image residue =
      nonline_mask != nullptr ? Image(pixSubtract(nullptr, page, nonline_mask)) : page.copy();
  // The dilated lines reach the pixels that touch them, and also bridge the one-pixel cracks that
  // GetLineBoxes cut, whose pixels are still on the page.
  Image fat_lines = DilateRect(line_mask, kResidueBrickSize, kResidueBrickSize);
  // After the fill, fat_lines holds no longer the lines but the residue connected to them, which
  // is then subtracted from the page.
  SeedFill8(fat_lines, residue);
  pixSubtract(page, page, fat_lines);
  fat_lines.destroy();
  residue.destroy();
}

// Both passes: boxes from the mask, vectors from the boxes, and with any
// vector the lines erased and the vectors merged. Without a vector the mask
// is dropped.
static void ExtractLines(bool horizontal, Image crossings, int *vertical_x, int *vertical_y,
                         Image *mask, Image non_line_mask, Image page, TabVector_LIST *vectors) {
  if (*mask == nullptr) {
    return;
  }
  // The blobs are declared before the boxes built on them, so that they are destroyed after them.
  C_BLOB_LIST line_blobs;
  BLOBNBOX_LIST line_boxes;
  LineFinder::GetLineBoxes(horizontal, *mask, crossings, &line_blobs, &line_boxes);
  int width = pixGetWidth(page);
  int height = pixGetHeight(page);
  ICOORD bleft(0, 0);
  // The grid of the horizontal pass is the page with its sides exchanged, to match the swapped
  // boxes.
  ICOORD tright = horizontal ? ICOORD(height, width) : ICOORD(width, height);
  int old_count = vectors->length();
  LineFinder::FindLineVectors(bleft, tright, &line_boxes, vertical_x, vertical_y, vectors);
  // The list may already hold vectors, so success is a growth in length. Dropping the mask through
  // the pointer tells the caller that the page was not touched for this kind of line.
  if (vectors->length() == old_count) {
    mask->destroy();
    return;
  }
  // The segments that no vector took leave the mask first, so that their pixels are not erased
  // from the page as line.
  LineFinder::RemoveUnusedLineSegments(horizontal, &line_boxes, *mask);
  EraseLinesAndResidue(*mask, non_line_mask, page);
  ICOORD vertical;
  vertical.set_with_shrink(*vertical_x, *vertical_y);
  TabVector::MergeSimilarTabVectors(vertical, vectors, nullptr);
  // The swap back to page coordinates comes after the merge, which needs the near-vertical form: a
  // start of (698, 101) becomes (101, 698).
  if (horizontal) {
    TabVector_IT it(vectors);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      TabVector *v = it.data();
      v->set_start(ICOORD(v->start().y(), v->start().x()));
      v->set_end(ICOORD(v->end().y(), v->end().x()));
    }
  }
}

// The music staves: vertical bars crossed by at least five lines, with all
// that is joined to them. Null without any.
static Image MaskMusicStaves(int resolution, Image closed, Image vline_mask, Image hline_mask,
                             bool *v_empty, bool *h_empty) {
  // The flags are written only when a staff is found; on a null return the caller's values still
  // hold, because the line masks are unchanged.
  Image crossings = vline_mask & hline_mask;
  Boxa *boxa = pixConnComp(vline_mask, nullptr, 8);
  Image music_mask = nullptr;
  int nboxes = boxa != nullptr ? boxaGetCount(boxa) : 0;
  for (int i = 0; i < nboxes; ++i) {
    Box *box = boxaGetBox(boxa, i, L_CLONE);
    l_int32 x, y, w, h;
    boxGetGeometry(box, &x, &y, &w, &h);
    int joins = CountIntersectionsInBox(box, crossings);
    // The second test bounds the mean gap between the crossing lines to a quarter inch. At 300
    // pixels per inch, five lines give 4 * 300 = 1200, so the bar may be at most 300 pixels high.
    if (joins >= kStaffLines && (joins - 1) * resolution >= 4 * h) {
      if (music_mask == nullptr) {
        music_mask = pixCreate(pixGetWidth(vline_mask), pixGetHeight(vline_mask), 1);
      }
      pixSetInRect(music_mask, box);
    }
    boxDestroy(&box);
  }
  boxaDestroy(&boxa);
  crossings.destroy();
  if (music_mask == nullptr) {
    return nullptr;
  }
  // Grows the bars over the closed page, taking in the staff lines, notes and whatever else is
  // connected to them.
  SeedFill8(music_mask, closed);
  boxa = pixConnComp(music_mask, nullptr, 8);
  nboxes = boxa != nullptr ? boxaGetCount(boxa) : 0;
  for (int i = 0; i < nboxes; ++i) {
    Box *box = boxaGetBox(boxa, i, L_CLONE);
    int music_pixels = CountPixelsInBox(music_mask, box);
    int all_pixels = CountPixelsInBox(closed, box);
    // If unconnected content makes up more than a quarter of the closed pixels in the box, the
    // region is not taken as music: 700 music pixels out of 1000 fail, 750 pass.
    if (music_pixels < kStaffShare * all_pixels) {
      pixClearInRect(music_mask, box);
    }
    boxDestroy(&box);
  }
  boxaDestroy(&boxa);
  if (music_mask.isZero()) {
    music_mask.destroy();
    return nullptr;
  }
  // The staves leave both line masks so that they are not traced as rules. That may empty a mask,
  // hence the new flags.
  pixSubtract(vline_mask, vline_mask, music_mask);
  pixSubtract(hline_mask, hline_mask, music_mask);
  *v_empty = vline_mask.isZero();
  *h_empty = hline_mask.isZero();
  return music_mask;
}

static void AddDebugImage(Pixa *pixa, Image pix) {
  if (pixa != nullptr && pix != nullptr) {
    // A copy is stored because the page and the masks go on changing in place, and the debug
    // picture must show this step.
    pixaAddPix(pixa, pix, L_COPY);
  }
}

// The line masks and their non-line complements; the masks that hold no
// line are dropped (null).
static void MakeLineMasks(int resolution, Image page, Image *vline_mask, Image *non_vline_mask,
                          Image *hline_mask, Image *non_hline_mask, Image *crossings,
                          Image *music_holder, Pixa *debug_images) {
  // At 300 pixels per inch the widest line is 15 pixels, the shortest 75 and the closing brick 5.
  int max_line_width = resolution / kWidestLinePerInch;
  int min_line_length = resolution / kShortestLinePerInch;
  int closing_brick = max_line_width / 3;
  Image closed = CloseRect(page, closing_brick, closing_brick);
  AddDebugImage(debug_images, closed);
  // Opening with a square of the widest line keeps the areas too thick to be lines. Taking them
  // from the closed page leaves thin strokes, from which the two long, one-pixel-wide openings
  // keep vertical and horizontal runs of at least the shortest length.
  Image solid = OpenRect(closed, max_line_width, max_line_width);
  AddDebugImage(debug_images, solid);
  Image hollow = pixSubtract(nullptr, closed, solid);
  solid.destroy();
  AddDebugImage(debug_images, hollow);
  *vline_mask = OpenRect(hollow, 1, min_line_length);
  *hline_mask = OpenRect(hollow, min_line_length, 1);
  hollow.destroy();
  bool v_empty = vline_mask->isZero();
  bool h_empty = hline_mask->isZero();
  if (music_holder != nullptr) {
    *music_holder = !v_empty && !h_empty ? MaskMusicStaves(resolution, closed, *vline_mask,
                                                           *hline_mask, &v_empty, &h_empty)
                                         : nullptr;
  }
  closed.destroy();
  Image nonlines = nullptr;
  Image vline_part = nullptr;
  *crossings = nullptr;
  *non_vline_mask = nullptr;
  *non_hline_mask = nullptr;
  if (!v_empty) {
    // Non-line content is taken from the page itself, not from the closed copy, so that filled
    // gaps do not count as ink.
    nonlines = pixSubtract(nullptr, page, *vline_mask);
    if (!h_empty) {
      pixSubtract(nonlines, nonlines, *hline_mask);
      *crossings = *vline_mask & *hline_mask;
      // Saved before the filter below can clear or drop the vertical mask, because the horizontal
      // complement still needs these pixels.
      vline_part = pixSubtract(nullptr, *vline_mask, *crossings);
    }
    *non_vline_mask = ErodeRect(nonlines, kResidueWidth, 1);
    // The erosion leaves seeds only where a run is at least 6 pixels wide, and the fill brings
    // back the whole piece around each seed. A sliver 5 pixels wide gets no seed and so stays
    // residue, to be erased with the line it touches.
    SeedFill8(*non_vline_mask, nonlines);
    if (!h_empty) {
      *non_vline_mask |= *hline_mask;
      // Horizontal lines count as content for the vertical pass, which must not erase them as
      // residue. Their crossings belong to the vertical lines too and are left out.
      pixSubtract(*non_vline_mask, *non_vline_mask, *crossings);
    }
    if (LineFinder::FilterFalsePositives(resolution, *non_vline_mask, *crossings, *vline_mask) ==
        0) {
      vline_mask->destroy();
    }
  } else {
    vline_mask->destroy();
    if (!h_empty) {
      nonlines = pixSubtract(nullptr, page, *hline_mask);
    }
  }
  if (h_empty) {
    hline_mask->destroy();
  } else {
    *non_hline_mask = ErodeRect(nonlines, 1, kResidueWidth);
    // The same reconstruction turned by a right angle: here a piece needs a column at least 6
    // pixels high to survive.
    SeedFill8(*non_hline_mask, nonlines);
    if (vline_part != nullptr) {
      *non_hline_mask |= vline_part;
    }
    if (LineFinder::FilterFalsePositives(resolution, *non_hline_mask, *crossings, *hline_mask) ==
        0) {
      hline_mask->destroy();
    }
  }
  vline_part.destroy();
  if (debug_images != nullptr) {
    AddDebugImage(debug_images, *vline_mask);
    AddDebugImage(debug_images, *hline_mask);
    AddDebugImage(debug_images, nonlines);
    AddDebugImage(debug_images, *non_vline_mask);
    AddDebugImage(debug_images, *non_hline_mask);
    AddDebugImage(debug_images, *crossings);
    if (music_holder != nullptr) {
      AddDebugImage(debug_images, *music_holder);
    }
  }
  nonlines.destroy();
}

void LineFinder::FindAndRemoveLines(int resolution, bool debug, Image page, int *vertical_x,
                                    int *vertical_y, Image *music_holder, TabVector_LIST *v_lines,
                                    TabVector_LIST *h_lines) {
  if (page == nullptr || vertical_x == nullptr || vertical_y == nullptr) {
    tprintf("Error in parameters for LineFinder::FindAndRemoveLines\n");
    return;
  }
  // Set before the early return below, so that the caller does not read a stale handle.
  if (music_holder != nullptr) {
    *music_holder = nullptr;
  }
  // Too coarse to hold a line: the page stays as it is.
  if (resolution < kLeastResolution) {
    return;
  }
  Pixa *debug_images = debug ? pixaCreate(0) : nullptr;
  if (debug) {
    tprintf("Image resolution = %d, max line width = %d, min length=%d\n", resolution,
            resolution / kWidestLinePerInch, resolution / kShortestLinePerInch);
  }
  Image vline_mask, non_vline_mask, hline_mask, non_hline_mask, crossings;
  MakeLineMasks(resolution, page, &vline_mask, &non_vline_mask, &hline_mask, &non_hline_mask,
                &crossings, music_holder, debug_images);
  ExtractLines(false, crossings, vertical_x, vertical_y, &vline_mask, non_vline_mask, page,
               v_lines);
  // These crossings are out of date: the vertical pass may have dropped its mask or cleared
  // segments from it.
  crossings.destroy();
  if (hline_mask != nullptr) {
    if (vline_mask != nullptr) {
      crossings = vline_mask & hline_mask;
    }
    // The second filtering is needed because a horizontal line spared for its two crossings may
    // have lost them with the vertical segments, and must now pass the density test.
    if (FilterFalsePositives(resolution, non_hline_mask, crossings, hline_mask) == 0) {
      hline_mask.destroy();
    }
  }
  // The horizontal pass never changes the caller's direction.
  int horizontal_x = *vertical_x;
  int horizontal_y = *vertical_y;
  ExtractLines(true, crossings, &horizontal_x, &horizontal_y, &hline_mask, non_hline_mask, page,
               h_lines);
  if (vline_mask != nullptr && hline_mask != nullptr) {
    // Whatever joins the two kinds of line at their crossings goes too.
    crossings.destroy();
    crossings = vline_mask & hline_mask;
    // Both kinds of line are already off the page, so the dilated crossings serve as seeds in what
    // remains, and each page component they touch is erased as a whole.
    Image joins = DilateRect(crossings, kJoinBrickSize, kJoinBrickSize);
    SeedFill8(joins, page);
    pixSubtract(page, page, joins);
    joins.destroy();
  }
  if (music_holder != nullptr && *music_holder != nullptr) {
    // The line passes did not erase the staves, since MaskMusicStaves took them out of the line
    // masks. The mask itself stays with the caller.
    pixSubtract(page, page, *music_holder);
  }
  if (debug_images != nullptr) {
    AddDebugImage(debug_images, vline_mask);
    AddDebugImage(debug_images, hline_mask);
    if (music_holder != nullptr) {
      AddDebugImage(debug_images, *music_holder);
    }
    AddDebugImage(debug_images, page);
    std::string name;
    // The pictures are written only when the gate allows it, but they are freed in either case.
    if (GateMayWrite("vhlinefinding.pdf", "textord_tabfind_show_vlines", &name)) {
      pixaConvertToPdf(debug_images, resolution, 1.0f, 0, 0, "LineFinding", name.c_str());
    }
    pixaDestroy(&debug_images);
  }
  vline_mask.destroy();
  non_vline_mask.destroy();
  hline_mask.destroy();
  non_hline_mask.destroy();
  crossings.destroy();
}

} // namespace zorvangel
