// Blob extraction: the traced blobs of a page's blocks as layout blob boxes,
// sorted by size.
#ifndef ZORVANGEL_TEXTORD_BLOBFIND_H_
#define ZORVANGEL_TEXTORD_BLOBFIND_H_

#include "blobbox.h"
#include "image.h"
#include "ocrblock.h"

namespace zorvangel {

// One TO_BLOCK per BLOCK, holding the block's traced blobs (main list) and
// rejected ones (noise list); both blob lists of the BLOCK end empty.
void assign_blobs_to_blocks2(Image pix, BLOCK_LIST *blocks, TO_BLOCK_LIST *port_blocks);

// Measures the horizontal and vertical stroke widths of the blob from the
// binary image by a distance transform of its box.
void SetBlobStrokeWidth(Image pix, BLOBNBOX *blob);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_BLOBFIND_H_
