// Blob extraction: the traced blobs of a page's blocks as layout blob boxes,
// sorted by size.
#ifndef ZORVANGEL_TEXTORD_BLOBFIND_H_
#define ZORVANGEL_TEXTORD_BLOBFIND_H_

#include <cstdint>
#include <vector>

#include "blobbox.h"
#include "image.h"
#include "ocrblock.h"

namespace zorvangel {

// One TO_BLOCK per BLOCK, holding the block's traced blobs (main list) and
// rejected ones (noise list); both blob lists of the BLOCK end empty.
void assign_blobs_to_blocks2(Image pix, BLOCK_LIST *blocks, TO_BLOCK_LIST *port_blocks);

// The part of the rectangle (Leptonica's coordinates) on the 1-bit image,
// and for each of its pixels, row by row, the 4-connected distance to the
// nearest clear pixel, everything outside that part counting as clear (ink
// of the page just past the rectangle too), held at 255:
// the values of Leptonica's pixDistanceFunction(clip, 4, 8, L_BOUNDARY_BG)
// of the clipped rectangle, without cutting out the clip. False, with
// nothing set, when the rectangle misses the image or there is no 1-bit
// image.
bool DistancesInRect(Image pix, int x, int y, int width, int height, int *clip_width,
                     int *clip_height, std::vector<uint8_t> *distances);

// Measures the horizontal and vertical stroke widths of the blob from the
// binary image by a distance transform of its box.
void SetBlobStrokeWidth(Image pix, BLOBNBOX *blob);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_BLOBFIND_H_
