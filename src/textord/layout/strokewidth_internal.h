// Helpers shared by the stroke-width files (strokewidth*.cpp): boxes kept
// within the coordinate range, page segmentation modes by number, and the
// leader test.
#ifndef ZORVANGEL_TEXTORD_STROKEWIDTH_INTERNAL_H_
#define ZORVANGEL_TEXTORD_STROKEWIDTH_INTERNAL_H_

#include <cstdint>

#include "blobbox.h"
#include "helpers.h"
#include "rect.h"

namespace zorvangel {

// A box from int edges held within the coordinate range of a box.
const int kLimit = INT16_MAX;
inline TBOX ClippedBox(int left, int bottom, int right, int top) {
  auto clip = [](int value) { return static_cast<int16_t>(ClipToRange(value, -kLimit, kLimit)); };
  return TBOX(clip(left), clip(bottom), clip(right), clip(top));
}

// box grown by x_pad left and right and y_pad down and up, within range.
inline TBOX PaddedBox(const TBOX &box, int x_pad, int y_pad) {
  return ClippedBox(box.left() - x_pad, box.bottom() - y_pad, box.right() + x_pad,
                    box.top() + y_pad);
}

// Page segmentation modes by number; the mode type is opaque down here.
const int kModeAuto = 3;
const int kModeSingleColumn = 4;
const int kModeSingleBlockVertText = 5;
const int kModeSparseTextOsd = 12;

// Whether a dot leader ends next to the blob: it is then the end of a line
// of horizontal text.
inline bool BesideLeader(const BLOBNBOX *blob) {
  return blob->leader_on_left() || blob->leader_on_right();
}

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_STROKEWIDTH_INTERNAL_H_
