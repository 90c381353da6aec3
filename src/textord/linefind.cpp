/*
 * Finds long thin strokes in a 1-bit page by morphology, turns them into line vectors and erases
 * them from the page in place. MakeLineMasks derives a vertical and a horizontal mask and, for
 * each, the content that is not line. ExtractLines then cuts a mask into boxes, lets the alignment
 * search join them into vectors and wipes what was claimed. Vertical lines go first, because the
 * horizontals are tested again against the crossings that survive. Horizontal boxes are handled
 * with x and y swapped, so one vertical search serves both passes. A null mask stands for no line
 * of that kind.
 */
#include "linefind.h"

#include <allheaders.h>

#include <algorithm>

#include "alignedblob.h"
#include "coutln.h"
#include "crakedge.h"
#include "edgblob.h"
#include "ocrblock.h"
#include "tprintf.h"

namespace zorvangel {

// The widest line is 1/20 inch, the shortest 1/4 inch.
const int kThinLineFraction = 20;
const int kMinLineLengthFraction = 4;
// Below this resolution the closing brick would be empty.
const int kMinLineFindResolution = 60;
// Lines are cracked every this many pixels, so that a line of several
// pieces can be followed by the alignment search.
const int kCrackSpacing = 100;
// Cell size of the line-box grid.
const int kLineFindGridSize = 50;
// Residue of non-line content narrower than this is not kept beside lines.
const int kMaxLineResidue = 6;
// A component at least this wide and high but shorter than
// kThickLengthMultiple inches, and thicker than this, is no line.
const int kMinThickLineWidth = 12;
const double kThickLengthMultiple = 0.75;
// A line beside more non-line pixels than this share of its box is false.
const double kMaxNonLineDensity = 0.25;
// A bar crossed by at least this many lines may be a music staff.
const int kMinMusicLines = 5;
// A staff component must be mostly the seeded music.
const double kMinMusicPixelFraction = 0.75;
// Bricks that join intersections and residue to the lines.
const int kJoinBrickSize = 5;
// Reaches one pixel to each side, which is enough to bridge the one-pixel cracks cut by
// GetLineBoxes.
const int kResidueBrickSize = 3;

// Twice the largest distance from the background: the line's thickness.
static int MaxLineThickness(Image component) {
  // Pixels outside the component's image count as background, so a stroke that fills its own box
  // still has edges. A bar 5 pixels thick has distances 1, 2, 3, 2, 1 across it and yields 6, as
  // does one of 6 pixels.
  Image dist = pixDistanceFunction(component, 4, 8, L_BOUNDARY_BG);
  l_uint32 max_value = 0;
  pixGetMaxValueInRect(dist, nullptr, &max_value, nullptr, nullptr);
  dist.destroy();
  return static_cast<int>(max_value) * 2;
}

// The number of intersection components within the box.
static int CountIntersectionsInBox(Box *box, Image intersection_pix) {
  if (intersection_pix == nullptr) {
    return 0;
  }
  Image rect = pixClipRectangle(intersection_pix, box, nullptr);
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

static int CountIntersectionsInBox(int x, int y, int w, int h, Image intersection_pix) {
  Box *box = boxCreate(x, y, w, h);
  int count = CountIntersectionsInBox(box, intersection_pix);
  boxDestroy(&box);
  return count;
}

static int CountPixelsInBox(Image pix, Box *box) {
  Image rect = pixClipRectangle(pix, box, nullptr);
  l_int32 count = 0;
  if (rect != nullptr) {
    pixCountPixels(rect, &count, nullptr);
    rect.destroy();
  }
  return count;
}

// The components are cut out before the loop, so clearing one false line in the mask does not
// change how later ones are judged. Callers drop the whole mask when the result is 0.
int LineFinder::FilterFalsePositives(int resolution, Image nonline_pix, Image intersection_pix,
                                     Image line_pix) {
  int min_thick_length = static_cast<int>(resolution * kThickLengthMultiple);
  Pixa *pixa = nullptr;
  Boxa *boxa = pixConnComp(line_pix, &pixa, 8);
  if (boxa == nullptr) {
    pixaDestroy(&pixa);
    return 0;
  }
  int nboxes = boxaGetCount(boxa);
  int remaining = nboxes;
  int page_width = pixGetWidth(line_pix);
  int page_height = pixGetHeight(line_pix);
  for (int i = 0; i < nboxes; ++i) {
    Box *box = boxaGetBox(boxa, i, L_CLONE);
    l_int32 x, y, w, h;
    boxGetGeometry(box, &x, &y, &w, &h);
    Image component = pixaGetPix(pixa, i, L_CLONE);
    int thickness = MaxLineThickness(component);
    component.destroy();
    // At 300 dpi both sides must lie between 12 and 224 pixels: a solid 40 by 30 blob is rejected,
    // while a 400 by 30 bar passes however thick it is.
    bool bad_line = w >= kMinThickLineWidth && h >= kMinThickLineWidth && w < min_thick_length &&
                    h < min_thick_length && thickness > kMinThickLineWidth;
    // A line with two or more crossings is kept without the density test, so text packed close to
    // a table ruling does not condemn it.
    if (!bad_line && CountIntersectionsInBox(box, intersection_pix) < 2) {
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
      int nonline_count = nonline_pix != nullptr ? CountPixelsInBox(nonline_pix, search) : 0;
      boxDestroy(&search);
      // The pixels are counted in the widened box but measured against the line's own box. A line
      // of 200 by 4 has thickness 4, is searched over 200 by 12, and is false above 200 * 4 * 0.25
      // = 200 pixels.
      bad_line = nonline_count > w * h * kMaxNonLineDensity;
    }
    if (bad_line) {
      pixClearInRect(line_pix, box);
      --remaining;
    }
    boxDestroy(&box);
  }
  pixaDestroy(&pixa);
  boxaDestroy(&boxa);
  return remaining;
}

// One box-only outline per connected piece, grouped into blobs.
static void BoxesToLineBlobs(Image pix_lines, C_BLOB_LIST *line_cblobs) {
  Boxa *boxa = pixConnComp(pix_lines, nullptr, 8);
  if (boxa == nullptr) {
    return;
  }
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT ol_it(&outlines);
  int nboxes = boxaGetCount(boxa);
  for (int i = 0; i < nboxes; ++i) {
    l_int32 x, y, w, h;
    boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
    // The outline gets a start point, a box and a length of 0. Coordinates are still those of the
    // image, with y growing downwards, so the bottom of the box is the upper edge in the image.
    CRACKEDGE corner;
    corner.pos = ICOORD(x, y);
    ol_it.add_to_end(new C_OUTLINE(&corner, ICOORD(x, y), ICOORD(x + w, y + h), 0));
  }
  boxaDestroy(&boxa);
  ICOORD bleft(0, 0);
  ICOORD tright(pixGetWidth(pix_lines), pixGetHeight(pix_lines));
  BLOCK block("", true, 0, 0, 0, 0, tright.x(), tright.y());
  outlines_to_blobs(&block, bleft, tright, &outlines);
  C_BLOB_IT blob_it(line_cblobs);
  // The block is local and goes away on return, so its blobs are moved over to the caller's list.
  blob_it.add_list_after(block.blob_list());
}

// The cuts are made in the caller's mask and stay there. On a page 250 wide they fall at x = 100
// and 200, so a full-width line becomes pieces of 100, 99 and 49 pixels.
void LineFinder::GetLineBoxes(bool horizontal, Image pix_lines, Image pix_intersections,
                              C_BLOB_LIST *line_cblobs, BLOBNBOX_LIST *line_bblobs) {
  int width = pixGetWidth(pix_lines);
  int height = pixGetHeight(pix_lines);
  if (horizontal) {
    for (int x = kCrackSpacing; x < width; x += kCrackSpacing) {
      Box *crack = boxCreate(x, 0, 1, height);
      pixClearInRect(pix_lines, crack);
      boxDestroy(&crack);
    }
  } else {
    for (int y = kCrackSpacing; y < height; y += kCrackSpacing) {
      Box *crack = boxCreate(0, y, width, 1);
      pixClearInRect(pix_lines, crack);
      boxDestroy(&crack);
    }
  }
  BoxesToLineBlobs(pix_lines, line_cblobs);
  C_BLOB_IT blob_it(line_cblobs);
  BLOBNBOX_IT bbox_it(line_bblobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    auto *bblob = new BLOBNBOX(blob_it.data());
    bbox_it.add_to_end(bblob);
    // The blob's box is still in image coordinates here.
    const TBOX &box = bblob->bounding_box();
    bblob->set_line_crossings(CountIntersectionsInBox(box.left(), box.bottom(), box.width(),
                                                      box.height(), pix_intersections));
    // Horizontal pieces become upright: the new x is height - y and the new y is the old x. On a
    // page 1000 high, a piece at x 0 to 100 and y 300 to 304 becomes (696, 0) to (700, 100).
    // Crossings are counted before this, while box and intersection image still share coordinates.
    TBOX flipped = horizontal
                       ? TBOX(height - box.top(), box.left(), height - box.bottom(), box.right())
                       : TBOX(box.left(), height - box.top(), box.right(), height - box.bottom());
    bblob->set_bounding_box(flipped);
  }
}

// Boxes enter the grid as TT_ALIGNED, and a vector is started just from those that still carry
// this type when the search reaches them. RemoveUnusedLineSegments reads the same field later:
// boxes of type TT_VLINE belong to a line.
void LineFinder::FindLineVectors(const ICOORD &bleft, const ICOORD &tright,
                                 BLOBNBOX_LIST *line_bblobs, int *vertical_x, int *vertical_y,
                                 TabVector_LIST *vectors) {
  BLOBNBOX_IT bbox_it(line_bblobs);
  AlignedBlob blob_grid(kLineFindGridSize, bleft, tright);
  int b_count = 0;
  for (bbox_it.mark_cycle_pt(); !bbox_it.cycled_list(); bbox_it.forward()) {
    BLOBNBOX *bblob = bbox_it.data();
    bblob->set_left_tab_type(TT_ALIGNED);
    bblob->set_left_rule(bleft.x());
    bblob->set_right_rule(tright.x());
    bblob->set_left_crossing_rule(bleft.x());
    bblob->set_right_crossing_rule(tright.x());
    blob_grid.InsertBBox(false, true, bblob);
    ++b_count;
  }
  // Without boxes the caller's direction keeps its value. Otherwise it is reset to straight up,
  // (0, 1), before the search.
  if (b_count == 0) {
    return;
  }
  *vertical_x = 0;
  *vertical_y = 1;
  BlobGridSearch lsearch(&blob_grid);
  lsearch.StartFullSearch();
  TabVector_IT vector_it(vectors);
  BLOBNBOX *bbox;
  while ((bbox = lsearch.NextFullSearch()) != nullptr) {
    if (bbox->left_tab_type() != TT_ALIGNED) {
      continue;
    }
    const TBOX &box = bbox->bounding_box();
    if (AlignedBlob::WithinTestRegion(2, box.left(), box.bottom())) {
      tprintf("Finding line vector starting at bbox (%d,%d)\n", box.left(), box.bottom());
    }
    AlignedBlobParams align_params(*vertical_x, *vertical_y, box.width());
    TabVector *vector = blob_grid.FindVerticalAlignment(align_params, bbox, vertical_x, vertical_y);
    if (vector != nullptr) {
      // The boxes belong to line_bblobs, so the vector's list is emptied without deleting them;
      // RemoveUnusedLineSegments still has to read them.
      vector->boxes()->shallow_clear();
      vector_it.add_to_end(vector);
    }
  }
}

// Undoes the flip of GetLineBoxes to reach the mask again. With height 1000, the horizontal box
// (696, 0) to (700, 100) maps back to x 0, y 1000 - 700 = 300, width 100 and height 4.
void LineFinder::RemoveUnusedLineSegments(bool horizontal, BLOBNBOX_LIST *line_bblobs,
                                          Image line_pix) {
  int height = pixGetHeight(line_pix);
  BLOBNBOX_IT bbox_it(line_bblobs);
  for (bbox_it.mark_cycle_pt(); !bbox_it.cycled_list(); bbox_it.forward()) {
    BLOBNBOX *blob = bbox_it.data();
    if (blob->left_tab_type() == TT_VLINE) {
      continue;
    }
    const TBOX &box = blob->bounding_box();
    Box *pixbox = horizontal
                      ? boxCreate(box.bottom(), height - box.right(), box.height(), box.width())
                      : boxCreate(box.left(), height - box.top(), box.width(), box.height());
    pixClearInRect(line_pix, pixbox);
    boxDestroy(&pixbox);
  }
}

// Erases the lines from the page, then whatever of the page touches them
// and is not non-line content.
static void EraseLinesAndResidue(Image line_pix, Image nonline_pix, Image src_pix) {
  pixSubtract(src_pix, src_pix, line_pix);
  Image residue_pix =
      nonline_pix != nullptr ? Image(pixSubtract(nullptr, src_pix, nonline_pix)) : src_pix.copy();
  Image fat_line_pix = pixDilateBrick(nullptr, line_pix, kResidueBrickSize, kResidueBrickSize);
  // The fill spreads from the fattened lines through residue_pix alone. It takes whole fragments
  // that touch a line, including the page pixels under the cracks, and stops at the content in
  // nonline_pix.
  pixSeedfillBinary(fat_line_pix, fat_line_pix, residue_pix, 8);
  pixSubtract(src_pix, src_pix, fat_line_pix);
  fat_line_pix.destroy();
  residue_pix.destroy();
}

// Both passes: boxes from the mask, vectors from the boxes, and with any
// vector the lines erased and the vectors merged. Without a vector the mask
// is dropped.
static void ExtractLines(bool horizontal, Image pix_intersections, int *vertical_x, int *vertical_y,
                         Image *pix_line, Image pix_non_line, Image src_pix,
                         TabVector_LIST *vectors) {
  if (*pix_line == nullptr) {
    return;
  }
  C_BLOB_LIST line_cblobs;
  BLOBNBOX_LIST line_bblobs;
  LineFinder::GetLineBoxes(horizontal, *pix_line, pix_intersections, &line_cblobs, &line_bblobs);
  int width = pixGetWidth(src_pix);
  int height = pixGetHeight(src_pix);
  ICOORD bleft(0, 0);
  ICOORD tright = horizontal ? ICOORD(height, width) : ICOORD(width, height);
  // The caller's list may already hold vectors, so success is judged by growth.
  int old_count = vectors->length();
  LineFinder::FindLineVectors(bleft, tright, &line_bblobs, vertical_x, vertical_y, vectors);
  if (vectors->length() == old_count) {
    pix_line->destroy();
    return;
  }
  // Unclaimed pieces must leave the mask first, or the next step would erase them from the page
  // though no vector stands for them.
  LineFinder::RemoveUnusedLineSegments(horizontal, &line_bblobs, *pix_line);
  EraseLinesAndResidue(*pix_line, pix_non_line, src_pix);
  ICOORD vertical;
  vertical.set_with_shrink(*vertical_x, *vertical_y);
  TabVector::MergeSimilarTabVectors(vertical, vectors, nullptr);
  if (horizontal) {
    // Merging works on the upright vectors, so swapping back comes after it. A vector from (698,
    // 0) to (698, 100) becomes (0, 698) to (100, 698).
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
static Image MaskMusicStaves(int resolution, Image pix_closed, Image pix_vline, Image pix_hline,
                             bool *v_empty, bool *h_empty) {
  Image intersection_pix = pix_vline & pix_hline;
  Boxa *boxa = pixConnComp(pix_vline, nullptr, 8);
  Image music_mask = nullptr;
  int nboxes = boxa != nullptr ? boxaGetCount(boxa) : 0;
  for (int i = 0; i < nboxes; ++i) {
    Box *box = boxaGetBox(boxa, i, L_CLONE);
    l_int32 x, y, w, h;
    boxGetGeometry(box, &x, &y, &w, &h);
    int joins = CountIntersectionsInBox(box, intersection_pix);
    // Asks for at least four line gaps per inch of bar. At 300 dpi a bar with 5 crossings passes
    // up to a height of 300 pixels, since 4 * 300 >= 4 * h; a taller one needs more crossings.
    if (joins >= kMinMusicLines && (joins - 1) * resolution >= 4 * h) {
      if (music_mask == nullptr) {
        music_mask = pixCreate(pixGetWidth(pix_vline), pixGetHeight(pix_vline), 1);
      }
      pixSetInRect(music_mask, box);
    }
    boxDestroy(&box);
  }
  boxaDestroy(&boxa);
  intersection_pix.destroy();
  // The two flags are left as they were, which holds because the line masks are unchanged too.
  if (music_mask == nullptr) {
    return nullptr;
  }
  pixSeedfillBinary(music_mask, music_mask, pix_closed, 8);
  boxa = pixConnComp(music_mask, nullptr, 8);
  nboxes = boxa != nullptr ? boxaGetCount(boxa) : 0;
  for (int i = 0; i < nboxes; ++i) {
    Box *box = boxaGetBox(boxa, i, L_CLONE);
    int music_pixels = CountPixelsInBox(music_mask, box);
    int all_pixels = CountPixelsInBox(pix_closed, box);
    // The box may also cover text or drawings that are not joined to the staff. With 1000 closed
    // pixels in it, fewer than 750 of music clear it from the mask.
    if (music_pixels < kMinMusicPixelFraction * all_pixels) {
      pixClearInRect(music_mask, box);
    }
    boxDestroy(&box);
  }
  boxaDestroy(&boxa);
  if (music_mask.isZero()) {
    music_mask.destroy();
    return nullptr;
  }
  // Staff lines leave both masks so that they are not returned as rules. This can empty a mask,
  // hence the fresh flags.
  pixSubtract(pix_vline, pix_vline, music_mask);
  pixSubtract(pix_hline, pix_hline, music_mask);
  *v_empty = pix_vline.isZero();
  *h_empty = pix_hline.isZero();
  return music_mask;
}

// The copy keeps each stage as it was, since masks are changed in place afterwards.
static void AddDebugImage(Pixa *pixa, Image pix) {
  if (pixa != nullptr && pix != nullptr) {
    pixaAddPix(pixa, pix, L_COPY);
  }
}

// The line masks and their non-line complements; the masks that hold no
// line are dropped (null).
static void MakeLineMasks(int resolution, Image src_pix, Image *pix_vline, Image *pix_non_vline,
                          Image *pix_hline, Image *pix_non_hline, Image *pix_intersections,
                          Image *pix_music_mask, Pixa *pixa_display) {
  // At 300 dpi this gives width 15, length 75 and brick 5; at the minimum of 60 dpi, 3, 15 and 1.
  int max_line_width = resolution / kThinLineFraction;
  int min_line_length = resolution / kMinLineLengthFraction;
  int closing_brick = max_line_width / 3;
  Image pix_closed = pixCloseBrick(nullptr, src_pix, closing_brick, closing_brick);
  AddDebugImage(pixa_display, pix_closed);
  // Opening with a square of the largest line width keeps the parts too thick for a line, and
  // subtracting them leaves the thin strokes. The long one-pixel bricks then drop strokes shorter
  // than min_line_length.
  Image pix_solid = pixOpenBrick(nullptr, pix_closed, max_line_width, max_line_width);
  AddDebugImage(pixa_display, pix_solid);
  Image pix_hollow = pixSubtract(nullptr, pix_closed, pix_solid);
  pix_solid.destroy();
  AddDebugImage(pixa_display, pix_hollow);
  *pix_vline = pixOpenBrick(nullptr, pix_hollow, 1, min_line_length);
  *pix_hline = pixOpenBrick(nullptr, pix_hollow, min_line_length, 1);
  pix_hollow.destroy();
  bool v_empty = pix_vline->isZero();
  bool h_empty = pix_hline->isZero();
  // A staff needs strokes of both kinds. It is masked before the complements are built, so staves
  // taken out of the line masks count as non-line content below.
  if (pix_music_mask != nullptr) {
    *pix_music_mask = !v_empty && !h_empty ? MaskMusicStaves(resolution, pix_closed, *pix_vline,
                                                             *pix_hline, &v_empty, &h_empty)
                                           : nullptr;
  }
  pix_closed.destroy();
  Image pix_nonlines = nullptr;
  Image extra_non_hlines = nullptr;
  *pix_intersections = nullptr;
  *pix_non_vline = nullptr;
  *pix_non_hline = nullptr;
  if (!v_empty) {
    pix_nonlines = pixSubtract(nullptr, src_pix, *pix_vline);
    if (!h_empty) {
      pixSubtract(pix_nonlines, pix_nonlines, *pix_hline);
      *pix_intersections = *pix_vline & *pix_hline;
      // For a horizontal line, vertical strokes are foreign content except where they cross it.
      // The copy is taken here because the filter below may clear parts of pix_vline.
      extra_non_hlines = pixSubtract(nullptr, *pix_vline, *pix_intersections);
    }
    *pix_non_vline = pixErodeBrick(nullptr, pix_nonlines, kMaxLineResidue, 1);
    // The erosion leaves seeds just where content is at least kMaxLineResidue wide, and the fill
    // restores those components in full. A free sliver 3 pixels wide has no seed and is not held
    // against the line.
    pixSeedfillBinary(*pix_non_vline, *pix_non_vline, pix_nonlines, 8);
    if (!h_empty) {
      *pix_non_vline |= *pix_hline;
      pixSubtract(*pix_non_vline, *pix_non_vline, *pix_intersections);
    }
    if (LineFinder::FilterFalsePositives(resolution, *pix_non_vline, *pix_intersections,
                                         *pix_vline) == 0) {
      pix_vline->destroy();
    }
  } else {
    pix_vline->destroy();
    if (!h_empty) {
      pix_nonlines = pixSubtract(nullptr, src_pix, *pix_hline);
    }
  }
  if (h_empty) {
    pix_hline->destroy();
  } else {
    *pix_non_hline = pixErodeBrick(nullptr, pix_nonlines, 1, kMaxLineResidue);
    // The brick is turned by 90 degrees, as residue beside a horizontal line is thin in height.
    pixSeedfillBinary(*pix_non_hline, *pix_non_hline, pix_nonlines, 8);
    if (extra_non_hlines != nullptr) {
      *pix_non_hline |= extra_non_hlines;
    }
    if (LineFinder::FilterFalsePositives(resolution, *pix_non_hline, *pix_intersections,
                                         *pix_hline) == 0) {
      pix_hline->destroy();
    }
  }
  extra_non_hlines.destroy();
  if (pixa_display != nullptr) {
    AddDebugImage(pixa_display, *pix_vline);
    AddDebugImage(pixa_display, *pix_hline);
    AddDebugImage(pixa_display, pix_nonlines);
    AddDebugImage(pixa_display, *pix_non_vline);
    AddDebugImage(pixa_display, *pix_non_hline);
    AddDebugImage(pixa_display, *pix_intersections);
    if (pix_music_mask != nullptr) {
      AddDebugImage(pixa_display, *pix_music_mask);
    }
  }
  pix_nonlines.destroy();
}

void LineFinder::FindAndRemoveLines(int resolution, bool debug, Image pix, int *vertical_x,
                                    int *vertical_y, Image *pix_music_mask, TabVector_LIST *v_lines,
                                    TabVector_LIST *h_lines) {
  if (pix == nullptr || vertical_x == nullptr || vertical_y == nullptr) {
    tprintf("Error in parameters for LineFinder::FindAndRemoveLines\n");
    return;
  }
  // Set before the early return below, so the caller does not read a stale pointer.
  if (pix_music_mask != nullptr) {
    *pix_music_mask = nullptr;
  }
  // Too coarse to hold a line: the page stays as it is.
  if (resolution < kMinLineFindResolution) {
    return;
  }
  Pixa *pixa_display = debug ? pixaCreate(0) : nullptr;
  if (debug) {
    tprintf("Image resolution = %d, max line width = %d, min length=%d\n", resolution,
            resolution / kThinLineFraction, resolution / kMinLineLengthFraction);
  }
  Image pix_vline, pix_non_vline, pix_hline, pix_non_hline, pix_intersections;
  MakeLineMasks(resolution, pix, &pix_vline, &pix_non_vline, &pix_hline, &pix_non_hline,
                &pix_intersections, pix_music_mask, pixa_display);
  ExtractLines(false, pix_intersections, vertical_x, vertical_y, &pix_vline, pix_non_vline, pix,
               v_lines);
  pix_intersections.destroy();
  // The first filtering counted crossings with vertical strokes that may have been dropped since.
  // A horizontal that escaped the density test through two such crossings is judged again here.
  if (pix_hline != nullptr) {
    if (pix_vline != nullptr) {
      pix_intersections = pix_vline & pix_hline;
    }
    if (FilterFalsePositives(resolution, pix_non_hline, pix_intersections, pix_hline) == 0) {
      pix_hline.destroy();
    }
  }
  // The horizontal pass never changes the caller's direction.
  int horizontal_x = *vertical_x;
  int horizontal_y = *vertical_y;
  ExtractLines(true, pix_intersections, &horizontal_x, &horizontal_y, &pix_hline, pix_non_hline,
               pix, h_lines);
  if (pix_vline != nullptr && pix_hline != nullptr) {
    // Whatever joins the two kinds of line at their crossings goes too.
    pix_intersections.destroy();
    pix_intersections = pix_vline & pix_hline;
    Image pix_join_residue =
        pixDilateBrick(nullptr, pix_intersections, kJoinBrickSize, kJoinBrickSize);
    // The seeds sit on crossings already erased from the page; the fill takes the remnants that
    // touch them, however far these reach.
    pixSeedfillBinary(pix_join_residue, pix_join_residue, pix, 8);
    pixSubtract(pix, pix, pix_join_residue);
    pix_join_residue.destroy();
  }
  if (pix_music_mask != nullptr && *pix_music_mask != nullptr) {
    // The staves leave the page, but the mask itself stays with the caller, who has to free it.
    pixSubtract(pix, pix, *pix_music_mask);
  }
  if (pixa_display != nullptr) {
    AddDebugImage(pixa_display, pix_vline);
    AddDebugImage(pixa_display, pix_hline);
    if (pix_music_mask != nullptr) {
      AddDebugImage(pixa_display, *pix_music_mask);
    }
    AddDebugImage(pixa_display, pix);
    pixaConvertToPdf(pixa_display, resolution, 1.0f, 0, 0, "LineFinding", "vhlinefinding.pdf");
    pixaDestroy(&pixa_display);
  }
  pix_vline.destroy();
  pix_non_vline.destroy();
  pix_hline.destroy();
  pix_non_hline.destroy();
  pix_intersections.destroy();
}

} // namespace zorvangel
