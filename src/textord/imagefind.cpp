/*
 * Finds the photo areas of a 1-bit page and answers small questions about pixels and colours.
 * FindImages detects halftone at reduced scale, grows the result over the page's ink and trims it
 * with masks made at coarser scales. BlankImageInBetween works out the gap between two boxes and
 * leaves the pixel count to CountPixelsInRotatedBox. The functions share no state but the debug
 * parameter, and each intermediate image is destroyed by hand once it has been used.
 */
#include "imagefind.h"

#include <allheaders.h>

#include <algorithm>

#include "params.h"

namespace zorvangel {

INT_VAR(textord_tabfind_show_images, 0, "Show image blobs");

// Pages smaller than this either way hold no photo.
const int kMinImageFindSize = 200;

// Needs both a place to put the picture and a nonzero parameter. The callers go on using or
// destroying pix themselves.
static void AddDebug(DebugPixa *pixa_debug, Image pix, const char *caption) {
  if (pixa_debug != nullptr && textord_tabfind_show_images != 0) {
    pixa_debug->AddPix(pix, caption);
  }
}

// pixCreate clears its pixels, so the mask starts as all background.
static Image EmptyMask(int width, int height) {
  return pixCreate(width, height, 1);
}

// Each way out returns a 1-bit mask of the page's own size, empty when the page is too small or no
// halftone is found, so the caller can combine it with the page directly.
Image ImageFind::FindImages(Image pix, DebugPixa *pixa_debug) {
  int width = pixGetWidth(pix);
  int height = pixGetHeight(pix);
  if (width < kMinImageFindSize || height < kMinImageFindSize) {
    return EmptyMask(width, height);
  }
  bool debug = pixa_debug != nullptr && textord_tabfind_show_images != 0;
  // One halving: a reduced pixel is set if any of its four source pixels is. The zeros end the
  // cascade.
  Image pixr = pixReduceRankBinaryCascade(pix, 1, 0, 0, 0);
  AddDebug(pixa_debug, pixr, "CascadeReduced");
  l_int32 ht_found = 0;
  Pixa *pixadb = debug ? pixaCreate(0) : nullptr;
  Image pixht2 = pixGenerateHalftoneMask(pixr, nullptr, &ht_found, pixadb);
  if (pixadb != nullptr) {
    Image tiled = pixaDisplayTiledInColumns(pixadb, 3, 1.0f, 20, 2);
    AddDebug(pixa_debug, tiled, "HalftoneMask");
    tiled.destroy();
    pixaDestroy(&pixadb);
  }
  pixr.destroy();
  // A mask may exist even though no halftone was reported, so it is released before the empty one
  // is returned.
  if (ht_found == 0 || pixht2 == nullptr) {
    pixht2.destroy();
    return EmptyMask(width, height);
  }
  Image pixht = pixExpandReplicate(pixht2, 2);
  AddDebug(pixa_debug, pixht, "HalftoneReplicated");
  pixht2.destroy();
  // The mask takes in every page component that it touches.
  Image pixt = pixSeedfillBinary(nullptr, pixht, pix, 8);
  // The fill is held to the page's ink; the OR keeps the seed pixels that lie on background.
  pixht |= pixt;
  pixt.destroy();
  // Four halvings bring the mask to 1/16 scale. The last two want three of four pixels set, which
  // drops thin specks; the 5 by 5 dilation then adds two pixels, or 32 page pixels, on each side.
  Image pixfinemask = pixReduceRankBinaryCascade(pixht, 1, 1, 3, 3);
  pixDilateBrick(pixfinemask, pixfinemask, 5, 5);
  AddDebug(pixa_debug, pixfinemask, "FineMask");
  Image pixreduced = pixReduceRankBinaryCascade(pixht, 1, 1, 1, 1);
  // Three more halvings after the four above give 1/128 scale, so just broad areas survive.
  Image pixreduced2 = pixReduceRankBinaryCascade(pixreduced, 3, 3, 3, 0);
  pixreduced.destroy();
  pixDilateBrick(pixreduced2, pixreduced2, 5, 5);
  // Expanding by 8 returns from 1/128 to 1/16 scale, the scale of the fine mask, so that the two
  // can be combined.
  Image pixcoarsemask = pixExpandReplicate(pixreduced2, 8);
  pixreduced2.destroy();
  AddDebug(pixa_debug, pixcoarsemask, "CoarseMask");
  pixcoarsemask &= pixfinemask;
  pixfinemask.destroy();
  pixDilateBrick(pixcoarsemask, pixcoarsemask, 3, 3);
  Image pixmask = pixExpandReplicate(pixcoarsemask, 16);
  pixcoarsemask.destroy();
  AddDebug(pixa_debug, pixmask, "MaskDilated");
  // Cuts away what the fill picked up far from a broad halftone area, such as a long line touching
  // a photo.
  pixht &= pixmask;
  pixmask.destroy();
  AddDebug(pixa_debug, pixht, "FinalMask");
  // Exactly the page's size, whatever the scalings left.
  Image result = EmptyMask(width, height);
  // A width of 201 halves to 100 and doubles to 200, so pixht can be a column short; drawn into a
  // full-size mask, the missing column stays background.
  result |= pixht;
  pixht.destroy();
  return result;
}

// Shrinks the rectangle to the ink inside it, in image coordinates with y downwards. Ends are
// exclusive: ink in columns 12 to 19 gives 12 and 20. Without ink it returns false and leaves the
// four values alone.
bool ImageFind::BoundsWithinRect(Image pix, int *x_start, int *y_start, int *x_end, int *y_end) {
  Box *input_box = boxCreate(*x_start, *y_start, *x_end - *x_start, *y_end - *y_start);
  Box *output_box = nullptr;
  pixClipBoxToForeground(pix, input_box, nullptr, &output_box);
  bool result = output_box != nullptr;
  if (result) {
    l_int32 x, y, width, height;
    boxGetGeometry(output_box, &x, &y, &width, &height);
    *x_start = x;
    *y_start = y;
    *x_end = x + width;
    *y_end = y + height;
    boxDestroy(&output_box);
  }
  boxDestroy(&input_box);
  return result;
}

// The boxes come in unrotated and pix is rotated, so the box is clipped first and then turned with
// the image box. A box wholly off the image counts 0.
int ImageFind::CountPixelsInRotatedBox(TBOX box, const TBOX &im_box, const FCOORD &rotation,
                                       Image pix) {
  box &= im_box;
  if (box.null_box()) {
    return 0;
  }
  box.rotate(rotation);
  TBOX rotated_im_box(im_box);
  rotated_im_box.rotate(rotation);
  Image rect_pix = pixCreate(box.width(), box.height(), 1);
  // The source position is relative to the rotated image box, with y turned over: tops of 500 and
  // 450 give row 50.
  pixRasterop(rect_pix, 0, 0, box.width(), box.height(), PIX_SRC, pix,
              box.left() - rotated_im_box.left(), rotated_im_box.top() - box.top());
  l_int32 result = 0;
  pixCountPixels(rect_pix, &result, nullptr);
  rect_pix.destroy();
  return result;
}

// The axis with the larger gap decides where to look. Right edge 50 against left edge 80 gives a
// gap of 30, and the strip from 50 to 80 is searched over the joint height of both boxes. Boxes
// that touch or overlap have nothing between them and count as blank.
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
  return CountPixelsInRotatedBox(search_box, im_box, rotation, pix) == 0;
}

// Returns the squared distance from point to the endless line through the two colours. For colours
// (0,0,0) and (10,0,0) and point (5,3,4) the cross product is (0,-40,30), so 2500 / 100 = 25.
double ImageFind::ColorDistanceFromLine(const unsigned char *colour1, const unsigned char *colour2,
                                        const unsigned char *point) {
  int line_vector[3];
  int point_vector[3];
  for (int i = 0; i < 3; ++i) {
    line_vector[i] = static_cast<int>(colour2[i]) - colour1[i];
    point_vector[i] = static_cast<int>(point[i]) - colour1[i];
  }
  // The cross product's squared length over the line's squared length.
  double cross[3];
  // Doubles are needed: one component can reach 65025, whose square does not fit a 32-bit int.
  cross[0] = static_cast<double>(line_vector[1]) * point_vector[2] -
             static_cast<double>(line_vector[2]) * point_vector[1];
  cross[1] = static_cast<double>(line_vector[2]) * point_vector[0] -
             static_cast<double>(line_vector[0]) * point_vector[2];
  cross[2] = static_cast<double>(line_vector[0]) * point_vector[1] -
             static_cast<double>(line_vector[1]) * point_vector[0];
  double cross_sq = cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2];
  double line_sq = static_cast<double>(line_vector[0]) * line_vector[0] +
                   static_cast<double>(line_vector[1]) * line_vector[1] +
                   static_cast<double>(line_vector[2]) * line_vector[2];
  // Two equal colours span no line; the result is 0 for any point, and the division by zero is
  // avoided.
  if (line_sq == 0.0) {
    return 0.0;
  }
  return cross_sq / line_sq;
}

} // namespace zorvangel
