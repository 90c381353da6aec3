// Text blocks from UNLV zone files, their names, and the page-sized block.
#ifndef ZORVANGEL_CCSTRUCT_BLREAD_H_
#define ZORVANGEL_CCSTRUCT_BLREAD_H_

#include <cstdint>
#include <string>

#include "ocrblock.h"

namespace zorvangel {

// Appends ".uzn" to name (the caller's string changes) and appends one text
// block per zone of that file to the end of blocks. A zone file holds
// records of four integers and a word: x, y (from the top of the page),
// width, height and the zone's type. Zones are clipped to the page of
// xsize by ysize pixels; zones with nothing left on the page are skipped.
// Reading stops at the first record that is not four integers. False, with
// blocks unchanged and nothing printed, when the file cannot be opened.
bool read_unlv_file(std::string &name, int32_t xsize, int32_t ysize, BLOCK_LIST *blocks);

// The name of a page's zone file without ".uzn": the image name cut at the
// last '.' of its last path component.
std::string ZoneFileBase(const char *image_name);

// Appends a proportional block with an empty name covering (0, 0) to
// (width, height).
void FullPageBlock(int width, int height, BLOCK_LIST *blocks);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_BLREAD_H_
