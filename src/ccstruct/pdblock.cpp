// Block regions: staircase sides, rectangle and scanline walks, masks.
#include "pdblock.h"

#include <algorithm>

#include <allheaders.h>

namespace zorvangel {

// Keeps a block's region as two staircases of vertices plus a box, walks it as rectangles or
// scanlines, and paints it as a mask. BLOCK_RECT_IT pairs the two sides into rectangles, and both
// PDBLK::contains and BLOCK_LINE_IT::get_line answer by running that walk. render_mask ignores the
// sides: it draws the polygon, or fills the box when there is none. Sides, box and polygon are
// separate state, so changing one does not update the others. The walk expects at least two
// vertices per side, with both sides sharing their bottom and top heights.
PDBLK::PDBLK(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax)
    : box_(ICOORD(xmin, ymin), ICOORD(xmax, ymax)) {
  ICOORDELT_IT left_it(&left_side_);
  ICOORDELT_IT right_it(&right_side_);
  left_it.add_to_end(new ICOORDELT(xmin, ymin));
  left_it.add_to_end(new ICOORDELT(xmin, ymax));
  right_it.add_to_end(new ICOORDELT(xmax, ymin));
  right_it.add_to_end(new ICOORDELT(xmax, ymax));
}

PDBLK::~PDBLK() {
  delete poly_;
}

PDBLK &PDBLK::operator=(const PDBLK &source) {
  // Self-assignment would clear the very lists that are about to be copied.
  if (this != &source) {
    left_side_.clear();
    right_side_.clear();
    left_side_.deep_copy(&source.left_side_, &ICOORDELT::deep_copy);
    right_side_.deep_copy(&source.right_side_, &ICOORDELT::deep_copy);
    box_ = source.box_;
  }
  return *this;
}

// A caller that changes the extent must also set the box, since get_line checks y against the box
// but searches the rectangles made from the sides.
void PDBLK::set_sides(ICOORDELT_LIST *left, ICOORDELT_LIST *right) {
  left_side_.clear();
  right_side_.clear();
  ICOORDELT_IT left_it(&left_side_);
  left_it.add_list_after(left);
  ICOORDELT_IT right_it(&right_side_);
  right_it.add_list_after(right);
}

bool PDBLK::contains(ICOORD pt) {
  BLOCK_RECT_IT it(this);
  ICOORD bleft, tright;
  for (it.start_block(); !it.cycled_rects(); it.forward()) {
    it.bounding_box(bleft, tright);
    if (pt.x() >= bleft.x() && pt.x() <= tright.x() && pt.y() >= bleft.y() &&
        pt.y() <= tright.y()) {
      return true;
    }
  }
  return false;
}

void PDBLK::move(const ICOORD vec) {
  for (ICOORDELT_LIST *side : {&left_side_, &right_side_}) {
    ICOORDELT_IT it(side);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      *static_cast<ICOORD *>(it.data()) += vec;
    }
  }
  box_.move(vec);
}

Image PDBLK::render_mask(const FCOORD &rerotation, TBOX *mask_box) {
  TBOX rotated_box(box_);
  rotated_box.rotate(rerotation);
  if (mask_box != nullptr) {
    *mask_box = rotated_box;
  }
  int width = rotated_box.width();
  int height = rotated_box.height();
  // Leptonica refuses images of no size; there is nothing to mask then.
  if (width <= 0 || height <= 0) {
    return Image();
  }
  Image pix = pixCreate(width, height, 1);
  if (pix == nullptr) {
    return pix;
  }
  if (poly_ == nullptr) {
    pixRasterop(pix, 0, 0, width, height, PIX_SET, nullptr, 0, 0);
    return pix;
  }
  // Rotate a copy of the polygon into the mask's frame.
  ICOORDELT_LIST vertices;
  // The POLY_BLOCK constructor takes over the list it is given and rotate changes the vertices in
  // place, so poly_ needs a copy.
  vertices.deep_copy(poly_->points(), &ICOORDELT::deep_copy);
  POLY_BLOCK image_block(&vertices, poly_->isA());
  image_block.rotate(rerotation);
  PB_LINE_IT lines(&image_block);
  // Rows are half-open: with bottom 10 and top 14, y=10 paints row 3 and y=13 paints row 0.
  for (int y = rotated_box.bottom(); y < rotated_box.top(); ++y) {
    ICOORDELT_LIST *segments = lines.get_line(static_cast<int16_t>(y));
    ICOORDELT_IT s_it(segments);
    // Image row 0 is the top of the box.
    int row = height - 1 - (y - rotated_box.bottom());
    for (s_it.mark_cycle_pt(); !s_it.cycled_list(); s_it.forward()) {
      int xstart = s_it.data()->x();
      // In a run from PB_LINE_IT::get_line the y field holds the length, not a height.
      int xlen = s_it.data()->y();
      // pixRasterop clips the strip to the image.
      pixRasterop(pix, xstart - rotated_box.left(), row, xlen, 1, PIX_SET, nullptr, 0, 0);
    }
    delete segments;
  }
  return pix;
}

BLOCK_RECT_IT::BLOCK_RECT_IT(PDBLK *blkptr) {
  set_to_block(blkptr);
}

void BLOCK_RECT_IT::set_to_block(PDBLK *blkptr) {
  block_ = blkptr;
  left_it_.set_to_list(&blkptr->left_side_);
  right_it_.set_to_list(&blkptr->right_side_);
  if (!blkptr->left_side_.empty()) {
    start_block();
  }
}

void BLOCK_RECT_IT::start_block() {
  left_it_.move_to_first();
  right_it_.move_to_first();
  left_it_.mark_cycle_pt();
  right_it_.mark_cycle_pt();
  if (left_it_.empty() || right_it_.empty()) {
    return;
  }
  ymin_ = left_it_.data()->y();
  // A rectangle ends at the nearer next vertex of the two sides. The last vertex of a side
  // therefore only supplies the top height; its x is not used.
  ymax_ = std::min(left_it_.data_relative(1)->y(), right_it_.data_relative(1)->y());
}

// Advances whichever side has its next vertex at the current top, or both. With left (0,0),(0,10)
// and right (20,0),(15,4),(15,10), the first rectangle spans x 0..20, y 0..4. Then only the right
// side advances, giving x 0..15, y 4..10; the next call restarts at the bottom.
void BLOCK_RECT_IT::forward() {
  if (left_it_.empty() || right_it_.empty()) {
    return;
  }
  if (left_it_.data_relative(1)->y() == ymax_) {
    left_it_.forward();
  }
  if (right_it_.data_relative(1)->y() == ymax_) {
    right_it_.forward();
  }
  if (left_it_.at_last() || right_it_.at_last()) {
    // Round the top: the walk starts over at the bottom.
    left_it_.move_to_first();
    right_it_.move_to_first();
    ymin_ = left_it_.data()->y();
  } else {
    ymin_ = ymax_;
  }
  ymax_ = std::min(left_it_.data_relative(1)->y(), right_it_.data_relative(1)->y());
}

int16_t BLOCK_LINE_IT::get_line(int16_t y, int16_t &xext) {
  const TBOX &box = block_->bounding_box();
  if (y < box.bottom() || y >= box.top()) {
    BADBLOCKLINE.error("BLOCK_LINE_IT::get_line", LOG_ABORT, "Y=%d", y);
  }
  ICOORD bleft, tright;
  // Tries the rectangle of the previous call first, so neighbouring scanlines rarely need the full
  // walk below.
  if (!rect_it_.cycled_rects()) {
    rect_it_.bounding_box(bleft, tright);
    // The top is excluded, unlike in PDBLK::contains, so a scanline on a shared edge belongs to
    // the upper rectangle alone.
    if (y >= bleft.y() && y < tright.y()) {
      xext = static_cast<int16_t>(tright.x() - bleft.x());
      return bleft.x();
    }
  }
  for (rect_it_.start_block(); !rect_it_.cycled_rects(); rect_it_.forward()) {
    rect_it_.bounding_box(bleft, tright);
    if (y >= bleft.y() && y < tright.y()) {
      xext = static_cast<int16_t>(tright.x() - bleft.x());
      return bleft.x();
    }
  }
  LOSTBLOCKLINE.error("BLOCK_LINE_IT::get_line", LOG_ABORT, "Y=%d", y);
  return 0;
}

} // namespace zorvangel
