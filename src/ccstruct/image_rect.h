// Counting and bounding the set pixels of a rectangle of a 1-bit image,
// read in place from the packed words instead of from a cut-out copy.
#ifndef ZORVANGEL_CCSTRUCT_IMAGE_RECT_H_
#define ZORVANGEL_CCSTRUCT_IMAGE_RECT_H_

#include "image.h"

namespace zorvangel {

// The set pixels of the 1-bit image in columns x .. x + width - 1 and rows
// y .. y + height - 1 (Leptonica's coordinates), the part of the rectangle
// off the image counting none. 0 for a null image or another depth.
int CountPixelsInRect(Image pix, int x, int y, int width, int height);

// Whether CountPixelsInRect would be above 0, without counting: a blank
// rectangle costs an OR per word, one with ink stops at its first inked row.
bool AnyPixelInRect(Image pix, int x, int y, int width, int height);

// The smallest rectangle holding every set pixel of the 1-bit image inside
// the given one: exactly Leptonica's pixClipBoxToForeground for the box
// boxCreate(x, y, width, height), which it still answers for rectangles
// not wholly on the image. False, with the outputs untouched, when there is
// no such pixel (or no such box, or no 1-bit image).
bool ForegroundInRect(Image pix, int x, int y, int width, int height, int *found_x, int *found_y,
                      int *found_width, int *found_height);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_IMAGE_RECT_H_
