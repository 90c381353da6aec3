// Erosion, dilation, opening and closing of 1-bit images by a solid
// rectangle, computed on the packed words.
//
// Each gives exactly the image of Leptonica's brick operation of the same
// name and size (its default boundary condition: outside the image counts
// as clear, so an erosion clears the pixels near the edges; the rectangle's
// centre is at width / 2, height / 2), in a few passes per image instead of
// one full-image raster operation per rectangle pixel.
#ifndef ZORVANGEL_CCSTRUCT_MORPHOLOGY_H_
#define ZORVANGEL_CCSTRUCT_MORPHOLOGY_H_

#include "image.h"

namespace zorvangel {

// A new image; null when the image is null or not 1 bit deep, or when a
// size is below 1.
Image ErodeRect(Image pix, int width, int height);
Image DilateRect(Image pix, int width, int height);
Image OpenRect(Image pix, int width, int height);
Image CloseRect(Image pix, int width, int height);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_MORPHOLOGY_H_
