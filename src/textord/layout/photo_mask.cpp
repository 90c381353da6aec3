/*
 * Builds a mask of a page's photos and answers questions about pixels and colours in images.
 * FindImages takes a halftone mask at half scale, grows it over the page components it touches,
 * and filters it through two coarser scales before returning it at page size. The box queries
 * share RectInRotatedImage, which turns page coordinates, with y upwards, into a rectangle of the
 * rotated image, with y downwards; BlankImageInBetween builds on them. No state is kept between
 * calls, and intermediate images are freed along the way.
 */
#include "photo_mask.h"

#include <allheaders.h>

#include <algorithm>

#include "image_rect.h"
#include "params.h"

namespace zorvangel {

INT_VAR(textord_tabfind_show_images, 0, "Show image blobs");

// Pages smaller than this either way hold no photo.
const int kSmallestPhotoPage = 200;

// Does nothing without a collector or with the parameter at 0, so callers need no test of their
// own.
static void AddDebug(DebugPixa *pixa_debug, Image pix, const char *caption) {
  if (pixa_debug != nullptr && textord_tabfind_show_images != 0) {
    pixa_debug->AddPix(pix, caption);
  }
}

// pixCreate clears the pixels, so the mask starts with nothing set.
static Image EmptyMask(int width, int height) {
  return pixCreate(width, height, 1);
}

Image ImageFind::FindImages(Image pix, DebugPixa *pixa_debug) {
  int width = pixGetWidth(pix);
  int height = pixGetHeight(pix);
  if (width < kSmallestPhotoPage || height < kSmallestPhotoPage) {
    return EmptyMask(width, height);
  }
  bool debug = pixa_debug != nullptr && textord_tabfind_show_images != 0;
  // Rank 1 sets a reduced pixel if any of its four is set, and the first zero ends the cascade
  // after one halving. The mask is doubled again further down to match.
  Image half_pix = pixReduceRankBinaryCascade(pix, 1, 0, 0, 0);
  AddDebug(pixa_debug, half_pix, "CascadeReduced");
  l_int32 found = 0;
  Pixa *leptonica_steps = debug ? pixaCreate(0) : nullptr;
  Image halftone = pixGenerateHalftoneMask(half_pix, nullptr, &found, leptonica_steps);
  if (leptonica_steps != nullptr) {
    Image tiled = pixaDisplayTiledInColumns(leptonica_steps, 3, 1.0f, 20, 2);
    AddDebug(pixa_debug, tiled, "HalftoneMask");
    tiled.destroy();
    pixaDestroy(&leptonica_steps);
  }
  half_pix.destroy();
  // Finding no halftone gives a clear mask of the page's size, not a null one.
  if (found == 0 || halftone == nullptr) {
    halftone.destroy();
    return EmptyMask(width, height);
  }
  Image mask = pixExpandReplicate(halftone, 2);
  AddDebug(pixa_debug, mask, "HalftoneReplicated");
  halftone.destroy();
  // The mask takes in every page component that it touches.
  Image filled = pixSeedfillBinary(nullptr, mask, pix, 8);
  // The fill stays within the set pixels of pix, so it is added to the mask and does not replace
  // it; mask pixels over blank paper would be lost otherwise.
  mask |= filled;
  filled.destroy();
  // Four halvings bring this to 1/16 scale, where the 5 by 5 dilation adds 2 pixels, or 32 page
  // pixels, on each side.
  Image fine_mask = pixReduceRankBinaryCascade(mask, 1, 1, 3, 3);
  pixDilateBrick(fine_mask, fine_mask, 5, 5);
  AddDebug(pixa_debug, fine_mask, "FineMask");
  Image reduced16 = pixReduceRankBinaryCascade(mask, 1, 1, 1, 1);
  // Three more halvings, each needing 3 of 4 pixels, give 1/128 scale. An 8 by 8 block must have
  // at least 27 pixels set to survive, so small patches vanish here.
  Image reduced128 = pixReduceRankBinaryCascade(reduced16, 3, 3, 3, 0);
  reduced16.destroy();
  pixDilateBrick(reduced128, reduced128, 5, 5);
  Image coarse_mask = pixExpandReplicate(reduced128, 8);
  reduced128.destroy();
  AddDebug(pixa_debug, coarse_mask, "CoarseMask");
  // Both masks are at 1/16 scale now: a page 2560 wide gives 160 in the fine mask, and 20 * 8 =
  // 160 in this one. The coarse mask says which areas count, the fine one trims them to shape.
  coarse_mask &= fine_mask;
  fine_mask.destroy();
  pixDilateBrick(coarse_mask, coarse_mask, 3, 3);
  Image full_mask = pixExpandReplicate(coarse_mask, 16);
  coarse_mask.destroy();
  AddDebug(pixa_debug, full_mask, "MaskDilated");
  // The dilations only widen the area in which mask pixels survive; they add no pixels to the
  // result.
  mask &= full_mask;
  full_mask.destroy();
  AddDebug(pixa_debug, mask, "FinalMask");
  // Exactly the page's size, whatever the scalings left.
  Image result = EmptyMask(width, height);
  // Halving a width of 2501 gives 1250, and doubling that gives 2500, so the mask can be smaller
  // than the page.
  result |= mask;
  mask.destroy();
  return result;
}

bool ImageFind::BoundsWithinRect(Image pix, int *x_start, int *y_start, int *x_end, int *y_end) {
  int x, y, width, height;
  if (!ForegroundInRect(pix, *x_start, *y_start, *x_end - *x_start, *y_end - *y_start, &x, &y,
                        &width, &height)) {
    // The caller's bounds stay as they were when nothing is found; on success the ends are
    // exclusive.
    return false;
  }
  *x_start = x;
  *y_start = y;
  *x_end = x + width;
  *y_end = y + height;
  return true;
}

// The box's rectangle in pix, which covers im_box after rotation; false when
// the box misses im_box.
static bool RectInRotatedImage(TBOX box, const TBOX &im_box, const FCOORD &rotation, int *x, int *y,
                               int *width, int *height) {
  // The clip comes before the rotation because im_box is in unrotated coordinates.
  box &= im_box;
  if (box.null_box()) {
    return false;
  }
  // Both boxes are turned so that their corners can be compared. Without rotation, an im_box with
  // left 100 and top 700 puts a box with left 150 and top 650 at x 50, y 50.
  box.rotate(rotation);
  TBOX rotated_im_box(im_box);
  rotated_im_box.rotate(rotation);
  *x = box.left() - rotated_im_box.left();
  *y = rotated_im_box.top() - box.top();
  *width = box.width();
  *height = box.height();
  return true;
}

// A result of 0 can mean a blank area or a box that misses the image.
int ImageFind::CountPixelsInRotatedBox(TBOX box, const TBOX &im_box, const FCOORD &rotation,
                                       Image pix) {
  int x, y, width, height;
  if (!RectInRotatedImage(box, im_box, rotation, &x, &y, &width, &height)) {
    return 0;
  }
  return CountPixelsInRect(pix, x, y, width, height);
}

bool ImageFind::AnyPixelInRotatedBox(TBOX box, const TBOX &im_box, const FCOORD &rotation,
                                     Image pix) {
  int x, y, width, height;
  if (!RectInRotatedImage(box, im_box, rotation, &x, &y, &width, &height)) {
    return false;
  }
  return AnyPixelInRect(pix, x, y, width, height);
}

// Gaps are negative where the boxes overlap, and the wider gap picks the direction. Boxes at x 0
// to 10 and 30 to 40 have a gap of 20, so x 10 to 30 is searched over their joint height. Boxes
// that touch or overlap both ways count as blank without a look at the image, and so does a gap
// outside im_box.
bool ImageFind::BlankImageInBetween(const TBOX &box1, const TBOX &box2, const TBOX &im_box,
                                    const FCOORD &rotation, Image pix) {
  TBOX search_box(box1);
  search_box += box2;
  int x_gap = std::max(box1.left(), box2.left()) - std::min(box1.right(), box2.right());
  int y_gap = std::max(box1.bottom(), box2.bottom()) - std::min(box1.top(), box2.top());
  if (x_gap >= y_gap) {
    if (x_gap <= 0) {
      return true;
    }
    search_box.set_left(std::min(box1.right(), box2.right()));
    search_box.set_right(std::max(box1.left(), box2.left()));
  } else {
    if (y_gap <= 0) {
      return true;
    }
    search_box.set_top(std::max(box1.bottom(), box2.bottom()));
    search_box.set_bottom(std::min(box1.top(), box2.top()));
  }
  return !AnyPixelInRotatedBox(search_box, im_box, rotation, pix);
}

// Gives the squared distance to the endless line through both colours, not to the stretch between
// them. For the line from (0,0,0) to (100,0,0) and the point (50,30,40), it is 25000000 / 10000 =
// 2500, a distance of 50.
double ImageFind::ColorDistanceFromLine(const unsigned char *colour1, const unsigned char *colour2,
                                        const unsigned char *point) {
  int line[3];
  int offset[3];
  for (int i = 0; i < 3; ++i) {
    line[i] = static_cast<int>(colour2[i]) - colour1[i];
    offset[i] = static_cast<int>(point[i]) - colour1[i];
  }
  // The cross product's squared length over the line's squared length.
  double cross[3];
  // Doubles are used because the squares of these products can exceed an int.
  cross[0] = static_cast<double>(line[1]) * offset[2] - static_cast<double>(line[2]) * offset[1];
  cross[1] = static_cast<double>(line[2]) * offset[0] - static_cast<double>(line[0]) * offset[2];
  cross[2] = static_cast<double>(line[0]) * offset[1] - static_cast<double>(line[1]) * offset[0];
  double cross_sq = cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2];
  double line_sq = static_cast<double>(line[0]) * line[0] + static_cast<double>(line[1]) * line[1] +
                   static_cast<double>(line[2]) * line[2];
  // Two equal colours make no line, and the result is 0 whatever the point. The exact comparison
  // works because the sum is made of whole numbers.
  if (line_sq == 0.0) {
    return 0.0;
  }
  return cross_sq / line_sq;
}

} // namespace zorvangel
