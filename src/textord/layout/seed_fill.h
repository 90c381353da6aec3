// The binary seed fill of the line finder: a seed grown, within a mask, over
// every mask component it touches.
#ifndef ZORVANGEL_TEXTORD_SEED_FILL_H_
#define ZORVANGEL_TEXTORD_SEED_FILL_H_

#include "image.h"

namespace zorvangel {

// Replaces seed by the pixels of mask 8-connected within mask to a pixel set
// in both: the image of Leptonica's pixSeedfillBinary(seed, seed, mask, 8),
// padding bits clear, and like it clears the mask's padding bits. The passes
// are Leptonica's, raster and anti-raster, and like it give up after 40
// pairs (a path that turns back that often ends unfilled), but they skip the
// empty words of the mask and stop when a pass changes nothing, instead of
// copying and comparing the whole image after every pair. Images of
// different sizes or depths go to Leptonica as they are.
void SeedFill8(Image seed, Image mask);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_SEED_FILL_H_
