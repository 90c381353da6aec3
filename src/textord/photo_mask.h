// The photo mask of a binary page, and geometric helpers that look at the
// page image inside boxes.
#ifndef ZORVANGEL_TEXTORD_PHOTO_MASK_H_
#define ZORVANGEL_TEXTORD_PHOTO_MASK_H_

#include "debugpixa.h"
#include "image.h"
#include "points.h"
#include "rect.h"

namespace zorvangel {

class ImageFind {
 public:
  // A new mask of the page's size, owned by the caller, with the halftone
  // and photo areas set; empty (never null) when there are none.
  static Image FindImages(Image pix, DebugPixa *pixa_debug);

  // Shrinks the rectangle [x_start, x_end) x [y_start, y_end) of pix to the
  // bounds of its set pixels; false, with the rectangle unchanged, when it
  // holds none.
  static bool BoundsWithinRect(Image pix, int *x_start, int *y_start, int *x_end, int *y_end);

  // The set pixels of pix inside box, where pix covers im_box after rotation.
  static int CountPixelsInRotatedBox(TBOX box, const TBOX &im_box, const FCOORD &rotation,
                                     Image pix);
  // Whether no set pixel lies in the gap between the two boxes.
  static bool BlankImageInBetween(const TBOX &box1, const TBOX &box2, const TBOX &im_box,
                                  const FCOORD &rotation, Image pix);

  // The squared distance in RGB of colour point from the line through
  // colour1 and colour2.
  static double ColorDistanceFromLine(const unsigned char *colour1, const unsigned char *colour2,
                                      const unsigned char *point);
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_PHOTO_MASK_H_
