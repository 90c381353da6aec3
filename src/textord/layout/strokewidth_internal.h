// Helpers shared by the stroke-width files (strokewidth*.cpp): boxes kept
// within the coordinate range, page segmentation modes by number, and the
// leader test.
#ifndef ZORVANGEL_TEXTORD_STROKEWIDTH_INTERNAL_H_
#define ZORVANGEL_TEXTORD_STROKEWIDTH_INTERNAL_H_

#include <cstdint>

#include "bbgrid.h"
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

// The distinct blobs among a blob's neighbours and theirs, in the order a
// sorted list of them would hold (SortByBoxLeft, a later equal after the
// earlier), kept in place: it is made for every blob of a page twice.
class NeighbourSet {
 public:
  // Four neighbours and four of each of theirs.
  static constexpr int kCapacity = BND_COUNT * (1 + BND_COUNT);

  explicit NeighbourSet(const BLOBNBOX *blob) {
    for (int dir = 0; dir < BND_COUNT; ++dir) {
      BLOBNBOX *neighbour = blob->neighbours(static_cast<BlobNeighbourDir>(dir));
      if (neighbour == nullptr) {
        continue;
      }
      Add(neighbour);
      for (int dir2 = 0; dir2 < BND_COUNT; ++dir2) {
        BLOBNBOX *second = neighbour->neighbours(static_cast<BlobNeighbourDir>(dir2));
        if (second != nullptr) {
          Add(second);
        }
      }
    }
  }

  int size() const { return size_; }
  BLOBNBOX *const *begin() const { return blobs_; }
  BLOBNBOX *const *end() const { return blobs_ + size_; }

 private:
  // After every member that does not sort after blob, unless blob is one.
  void Add(BLOBNBOX *blob) {
    int at = 0;
    while (at < size_ && SortByBoxLeft<BLOBNBOX>(blobs_[at], blob) <= 0) {
      if (blobs_[at] == blob) {
        return;
      }
      ++at;
    }
    for (int k = size_; k > at; --k) {
      blobs_[k] = blobs_[k - 1];
    }
    blobs_[at] = blob;
    ++size_;
  }

  BLOBNBOX *blobs_[kCapacity];
  int size_ = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_STROKEWIDTH_INTERNAL_H_
