// Smoothing an 8-bit image by the mean over a box around each pixel, written
// over the image a row at a time: the result holds Leptonica's block
// convolution to the bit without its 32-bit accumulator of the whole image,
// which on a very large page is four times the image itself.
#ifndef ZORVANGEL_CCSTRUCT_BOX_SMOOTH_H_
#define ZORVANGEL_CCSTRUCT_BOX_SMOOTH_H_

#include "image.h"

namespace zorvangel {

// Leaves in pix exactly what Leptonica's pixBlockconv(pix, half_width,
// half_height) returns for an 8-bit image without a colour map: the mean of
// the (2 * half_width + 1) x (2 * half_height + 1) box, with its border
// rows and columns and a kernel too large for the image treated as
// Leptonica treats them. False, with pix untouched, for a null image,
// another depth or a colour map; a half size of 0 or less leaves the image
// as it is.
bool BoxSmoothInPlace(Image pix, int half_width, int half_height);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_BOX_SMOOTH_H_
