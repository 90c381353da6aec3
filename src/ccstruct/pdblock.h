// The region of a page block: an optional polygon plus a staircase of
// rectangles, with iterators over the rectangles and scanlines.
#ifndef ZORVANGEL_CCSTRUCT_PDBLOCK_H_
#define ZORVANGEL_CCSTRUCT_PDBLOCK_H_

#include <cstdint>

#include "errcode.h"
#include "image.h"
#include "points.h"
#include "polyblk.h"
#include "rect.h"

namespace zorvangel {

constexpr ERRCODE BADBLOCKLINE("Y coordinate in block out of bounds");
constexpr ERRCODE LOSTBLOCKLINE("Can't find rectangle for line");

class BLOCK_RECT_IT;

// A block's region. The sides are staircases of vertices in increasing y:
// a vertex (x, y) says that from height y up to the next vertex the block
// starts (left side) or ends (right side) at x. The sides and the box are
// independent of the polygon.
class PDBLK {
  friend class BLOCK_RECT_IT;

 public:
  // No polygon, no sides, the empty box.
  PDBLK() = default;
  // A rectangle from (xmin, ymin) to (xmax, ymax), no polygon.
  PDBLK(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax);
  PDBLK(const PDBLK &) = delete;
  // Copies the sides and the box; the polygon and the index stay.
  PDBLK &operator=(const PDBLK &source);
  // Deletes the polygon and the side vertices.
  ~PDBLK();

  // Replaces the sides by the vertices of left and right (both left empty);
  // the box is not changed.
  void set_sides(ICOORDELT_LIST *left, ICOORDELT_LIST *right);

  POLY_BLOCK *poly_block() const { return poly_; }
  // Does not delete the old polygon.
  void set_poly_block(POLY_BLOCK *blk) { poly_ = blk; }

  void bounding_box(ICOORD &bottom_left, ICOORD &top_right) const {
    bottom_left = box_.botleft();
    top_right = box_.topright();
  }
  const TBOX &bounding_box() const { return box_; }
  void set_bounding_box(const TBOX &box) { box_ = box; }

  // The staircase sides, vertices in increasing y.
  ICOORDELT_LIST *left_side() { return &left_side_; }
  ICOORDELT_LIST *right_side() { return &right_side_; }

  int32_t index() const { return index_; }
  void set_index(int32_t value) { index_ = value; }

  // Whether pt lies in one of the block's rectangles, edges included.
  bool contains(ICOORD pt);
  // Moves the sides and the box; the polygon stays.
  void move(const ICOORD vec);

  // The block's region rotated by rerotation as a new 1-bit image owned by
  // the caller; mask_box, when given, receives the rotated box. A block whose
  // rotated box is empty gives no image.
  Image render_mask(const FCOORD &rerotation, TBOX *mask_box);

 protected:
  POLY_BLOCK *poly_ = nullptr;
  ICOORDELT_LIST left_side_;
  ICOORDELT_LIST right_side_;
  TBOX box_;
  int32_t index_ = 0;
};

// Walks the rectangles of a staircase block from the bottom up.
class BLOCK_RECT_IT {
 public:
  explicit BLOCK_RECT_IT(PDBLK *blkptr);

  void set_to_block(PDBLK *blkptr);
  void start_block();
  void forward();
  // True once both sides have come round to their start.
  bool cycled_rects() const { return left_it_.cycled_list() && right_it_.cycled_list(); }
  // The current rectangle.
  void bounding_box(ICOORD &bleft, ICOORD &tright) {
    bleft = ICOORD(left_it_.data()->x(), ymin_);
    tright = ICOORD(right_it_.data()->x(), ymax_);
  }

 private:
  int16_t ymin_ = 0;
  int16_t ymax_ = 0;
  PDBLK *block_ = nullptr;
  ICOORDELT_IT left_it_;
  ICOORDELT_IT right_it_;
};

// The extent of a staircase block on one scanline.
class BLOCK_LINE_IT {
 public:
  explicit BLOCK_LINE_IT(PDBLK *blkptr) : block_(blkptr), rect_it_(blkptr) {}

  void set_to_block(PDBLK *blkptr) {
    block_ = blkptr;
    rect_it_.set_to_block(blkptr);
  }

  // The x where the block starts on scanline y, with its width there in
  // xext. y must lie in [box bottom, box top).
  int16_t get_line(int16_t y, int16_t &xext);

 private:
  PDBLK *block_;
  BLOCK_RECT_IT rect_it_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_PDBLOCK_H_
