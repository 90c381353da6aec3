// Clean-up of blocks, rows and words after word making.
#ifndef ZORVANGEL_TEXTORD_CLEANUP_H_
#define ZORVANGEL_TEXTORD_CLEANUP_H_

#include "ocrrow.h"

namespace zorvangel {

// Lets the row's baseline follow the bottoms of the blobs that sit within
// maxshift x-heights of it and are at least xfraction x-heights tall.
void tweak_row_baseline(ROW *row, double blshift_maxshift, double blshift_xfraction);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_CLEANUP_H_
