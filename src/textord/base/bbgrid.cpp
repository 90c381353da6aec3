/*
 * Maps page pixels to square cells and builds on that mapping: integer grids that can be turned,
 * summed and thresholded into masks, blob listing and ordering, and outlines drawn at one pixel
 * per cell. GridBase::Init fixes the corner, cell size and cell counts; IntGrid sizes its storage
 * from them and GridCoords clamps against them, so Init has to run before any cell is looked up.
 * The tracing functions use no grid object: they take the cell size and corner as arguments and
 * report which cell their image starts at.
 */
#include "bbgrid.h"

#include <allheaders.h>

#include <algorithm>
#include <cmath>

#include "ocrblock.h"
#include "polyblk.h"

namespace zorvangel {

GridBase::GridBase(int gridsize, const ICOORD &bleft, const ICOORD &tright) {
  Init(gridsize, bleft, tright);
}

GridBase::~GridBase() = default;

void GridBase::Init(int gridsize, const ICOORD &bleft, const ICOORD &tright) {
  gridsize_ = std::max(gridsize, 1);
  bleft_ = bleft;
  tright_ = tright;
  // Rounds up, so a partial last cell counts: 25 pixels at size 10 give (10 + 25 - 1) / 10 = 3
  // cells, and 20 pixels give 2.
  gridwidth_ = (gridsize_ + tright.x() - bleft.x() - 1) / gridsize_;
  gridheight_ = (gridsize_ + tright.y() - bleft.y() - 1) / gridsize_;
  // A page box without extent still gets one cell, so that every point has
  // a cell to land in.
  gridwidth_ = std::max(gridwidth_, 1);
  gridheight_ = std::max(gridheight_, 1);
  gridbuckets_ = gridwidth_ * gridheight_;
}

void GridBase::GridCoords(int x, int y, int *grid_x, int *grid_y) const {
  *grid_x = (x - bleft_.x()) / gridsize_;
  *grid_y = (y - bleft_.y()) / gridsize_;
  // Points off the page land in the nearest border cell: an offset of -25 at size 10 divides to -2
  // and becomes 0. A point on the far edge of a 20-pixel page goes from 2 to 1.
  ClipGridCoords(grid_x, grid_y);
}

void GridBase::ClipGridCoords(int *x, int *y) const {
  *x = std::clamp(*x, 0, gridwidth_ - 1);
  *y = std::clamp(*y, 0, gridheight_ - 1);
}

IntGrid::IntGrid(int gridsize, const ICOORD &bleft, const ICOORD &tright) {
  Init(gridsize, bleft, tright);
}

IntGrid::~IntGrid() = default;

void IntGrid::Init(int gridsize, const ICOORD &bleft, const ICOORD &tright) {
  GridBase::Init(gridsize, bleft, tright);
  // gridbuckets_ is valid only after the base Init. A repeated Init discards the earlier values.
  grid_.assign(static_cast<size_t>(gridbuckets_), 0);
}

void IntGrid::Clear() {
  std::fill(grid_.begin(), grid_.end(), 0);
}

// x' = rx x - ry y, y' = ry x + rx y, each rounded down from v + 0.5.
static ICOORD RotateRounded(const FCOORD &rotation, int x, int y) {
  float rx = rotation.x();
  float ry = rotation.y();
  // floor keeps the rounding the same on both sides of zero: -2.7 + 0.5 = -2.2 becomes -3, where a
  // bare cast would give -2.
  return ICOORD(static_cast<int16_t>(std::floor(rx * x - ry * y + 0.5f)),
                static_cast<int16_t>(std::floor(ry * x + rx * y + 0.5f)));
}

void IntGrid::Rotate(const FCOORD &rotation) {
  // With one component zero the page box stays parallel to the axes, so two opposite corners are
  // enough to describe it afterwards.
  ASSERT_HOST(rotation.x() == 0.0f || rotation.y() == 0.0f);
  ICOORD old_bleft(bleft());
  int old_width = gridwidth();
  int old_height = gridheight();
  TBOX box(RotateRounded(rotation, bleft().x(), bleft().y()),
           RotateRounded(rotation, tright().x(), tright().y()));
  // Init overwrites the corner, the counts and the cells, so the old corner and counts are copied
  // and the old values swapped out before it runs.
  std::vector<int> old_grid;
  old_grid.swap(grid_);
  Init(gridsize(), box.botleft(), box.topright());
  int oldi = 0;
  for (int y = 0; y < old_height; ++y) {
    for (int x = 0; x < old_width; ++x, ++oldi) {
      float px = old_bleft.x() + x * gridsize();
      float py = old_bleft.y() + y * gridsize();
      int new_x = static_cast<int>(rotation.x() * px - rotation.y() * py + 0.5f);
      int new_y = static_cast<int>(rotation.y() * px + rotation.x() * py + 0.5f);
      int grid_x, grid_y;
      GridCoords(new_x, new_y, &grid_x, &grid_y);
      grid_[static_cast<size_t>(grid_y) * gridwidth() + grid_x] = old_grid[oldi];
    }
  }
}

IntGrid *IntGrid::NeighbourhoodSum() const {
  auto *sumgrid = new IntGrid(gridsize(), bleft(), tright());
  for (int y = 0; y < gridheight(); ++y) {
    for (int x = 0; x < gridwidth(); ++x) {
      int cell_count = 0;
      if (CellValue(x, y) > 1) {
        for (int yoffset = -1; yoffset <= 1; ++yoffset) {
          for (int xoffset = -1; xoffset <= 1; ++xoffset) {
            // Neighbours past the border read the nearest border cell, so border values count more
            // than once: in a grid of at least 2 x 2 cells, a corner cell enters its own sum four
            // times.
            cell_count += CellValue(x + xoffset, y + yoffset);
          }
        }
      }
      sumgrid->SetCellValue(x, y, cell_count);
    }
  }
  return sumgrid;
}

bool IntGrid::RectMostlyOverThreshold(const TBOX &rect, int threshold) const {
  int min_x, min_y, max_x, max_y;
  GridCoords(rect.left(), rect.bottom(), &min_x, &min_y);
  GridCoords(rect.right(), rect.top(), &max_x, &max_y);
  int64_t total_area = 0;
  for (int y = min_y; y <= max_y; ++y) {
    for (int x = min_x; x <= max_x; ++x) {
      if (CellValue(x, y) > threshold) {
        // Cells count from the grid's own corner, which need not be the origin.
        int cell_left = bleft().x() + x * gridsize();
        int cell_bottom = bleft().y() + y * gridsize();
        int width = std::min<int>(rect.right(), cell_left + gridsize()) -
                    std::max<int>(rect.left(), cell_left);
        int height = std::min<int>(rect.top(), cell_bottom + gridsize()) -
                     std::max<int>(rect.bottom(), cell_bottom);
        // A rect reaching off the grid is clamped to border cells it may not touch, which makes an
        // extent negative. Without this test two negative extents would multiply into a positive
        // area.
        if (width > 0 && height > 0) {
          total_area += static_cast<int64_t>(width) * height;
        }
      }
    }
  }
  int64_t rect_area = static_cast<int64_t>(rect.width()) * rect.height();
  // Exactly half is not enough, and an empty rect gives false. For a 15 x 10 rect with only its
  // first 10 x 10 cell above threshold, 150 < 200 holds; with only the second cell, 150 < 100
  // fails.
  return rect.width() > 0 && rect.height() > 0 && rect_area < 2 * total_area;
}

// Works on whole cells: a zero cell counts even if rect only touches its edge, and a rect outside
// the grid is answered by the nearest border cells.
bool IntGrid::AnyZeroInRect(const TBOX &rect) const {
  int min_x, min_y, max_x, max_y;
  GridCoords(rect.left(), rect.bottom(), &min_x, &min_y);
  GridCoords(rect.right(), rect.top(), &max_x, &max_y);
  for (int y = min_y; y <= max_y; ++y) {
    for (int x = min_x; x <= max_x; ++x) {
      if (CellValue(x, y) == 0) {
        return true;
      }
    }
  }
  return false;
}

Image IntGrid::ThresholdToPix(int threshold) const {
  int width = tright().x() - bleft().x();
  int height = tright().y() - bleft().y();
  Image pix = pixCreate(std::max(width, 1), std::max(height, 1), 1);
  int cellsize = gridsize();
  for (int y = 0; y < gridheight(); ++y) {
    for (int x = 0; x < gridwidth(); ++x) {
      // At the border a missing neighbour reads as the cell itself, so the edge of the grid alone
      // does not rule a cell out when threshold is 0 or more.
      if (CellValue(x, y) > threshold && CellValue(x - 1, y) > 0 && CellValue(x + 1, y) > 0 &&
          CellValue(x, y - 1) > 0 && CellValue(x, y + 1) > 0) {
        // Rows count down from the grid's top, columns from its left.
        pixRasterop(pix, x * cellsize, height - (y + 1) * cellsize, cellsize, cellsize, PIX_SET,
                    nullptr, 0, 0);
      }
    }
  }
  return pix;
}

// Turns the three-way result into a strict "comes before"; equal boxes give false both ways, as
// std::sort requires.
bool StdSortByBoxLeft(const BLOBNBOX *a, const BLOBNBOX *b) {
  return SortByBoxLeft<BLOBNBOX>(a, b) < 0;
}

// Orders by right side and then left side, both descending, with bottom and top ascending as
// tie-breaks. Identical boxes compare false both ways.
bool StdSortRightToLeft(const BLOBNBOX *a, const BLOBNBOX *b) {
  const TBOX &box1 = a->bounding_box();
  const TBOX &box2 = b->bounding_box();
  if (box1.right() != box2.right()) {
    return box1.right() > box2.right();
  }
  if (box1.left() != box2.left()) {
    return box1.left() > box2.left();
  }
  if (box1.bottom() != box2.bottom()) {
    return box1.bottom() < box2.bottom();
  }
  return box1.top() < box2.top();
}

BlobGrid::BlobGrid(int gridsize, const ICOORD &bleft, const ICOORD &tright)
    : BBGrid<BLOBNBOX, BLOBNBOX_CLIST, BLOBNBOX_C_IT>(gridsize, bleft, tright) {}

BlobGrid::~BlobGrid() = default;

// The cells hold plain pointers, and RemoveBBox finds the cells from the element's current box. A
// listed blob must therefore stay alive, and be removed before its box changes.
void BlobGrid::InsertBlobList(BLOBNBOX_LIST *blobs) {
  BLOBNBOX_IT blob_it(blobs);
  if (blob_it.empty()) {
    return;
  }
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    if (!blob->joined()) {
      InsertBBox(true, true, blob);
    }
  }
}

// A new image sized for the box at grid resolution with one empty cell all
// round; left and bottom receive its first cell.
static Image GridReducedPix(const TBOX &box, int gridsize, ICOORD bleft, int *left, int *bottom) {
  *left = (box.left() - bleft.x()) / gridsize - 1;
  *bottom = (box.bottom() - bleft.y()) / gridsize - 1;
  int right = (box.right() - bleft.x()) / gridsize;
  int top = (box.top() - bleft.y()) / gridsize;
  // For a box over cells 3 to 5, left is 2 and the width is 5 - 2 + 2 = 5, giving columns for
  // cells 2 to 6.
  return pixCreate(right - *left + 2, top - *bottom + 2, 1);
}

static void SetReducedPixel(Image pix, ICOORD pos, int gridsize, ICOORD bleft, int left,
                            int bottom) {
  int grid_x = (pos.x() - bleft.x()) / gridsize - left;
  int grid_y = (pos.y() - bleft.y()) / gridsize - bottom;
  // Positions that fall outside the image are dropped.
  if (grid_x >= 0 && grid_y >= 0 && grid_x < static_cast<int>(pixGetWidth(pix)) &&
      grid_y < static_cast<int>(pixGetHeight(pix))) {
    pixSetPixel(pix, grid_x, grid_y, 1);
  }
}

Image TraceOutlineOnReducedPix(C_OUTLINE *outline, int gridsize, ICOORD bleft, int *left,
                               int *bottom) {
  gridsize = std::max(gridsize, 1);
  const TBOX &box = outline->bounding_box();
  Image pix = GridReducedPix(box, gridsize, bleft, left, bottom);
  int length = outline->pathlength();
  ICOORD pos = outline->start_pos();
  // Draws each position before stepping on, so the start is marked and the position after the last
  // step is not.
  for (int i = 0; i < length; ++i) {
    SetReducedPixel(pix, pos, gridsize, bleft, *left, *bottom);
    pos += outline->step(i);
  }
  return pix;
}

Image TraceBlockOnReducedPix(BLOCK *block, int gridsize, ICOORD bleft, int *left, int *bottom) {
  gridsize = std::max(gridsize, 1);
  const TBOX &box = block->pdblk.bounding_box();
  Image pix = GridReducedPix(box, gridsize, bleft, left, bottom);
  POLY_BLOCK *poly = block->pdblk.poly_block();
  // Without a polygon or points the caller still gets a blank image of the box's size, with left
  // and bottom set.
  if (poly == nullptr) {
    return pix;
  }
  ICOORDELT_IT it(poly->points());
  if (it.empty()) {
    return pix;
  }
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ICOORD pos = *it.data();
    // The list is circular, so the last point pairs with the first and closes the polygon.
    ICOORD next_pos = *it.data_relative(1);
    ICOORD line_vector = next_pos - pos;
    ICOORD major_step, minor_step;
    int major, minor;
    line_vector.setup_render(&major_step, &minor_step, &major, &minor);
    // Starting at half spreads the minor steps evenly and lands exactly on next_pos, which the
    // loop needs to end. For major 4 and minor 2 the accumulator starts at 2 and the minor step is
    // taken on the first and third passes.
    int accumulator = major / 2;
    while (pos != next_pos) {
      SetReducedPixel(pix, pos, gridsize, bleft, *left, *bottom);
      pos += major_step;
      accumulator += minor;
      if (accumulator >= major) {
        accumulator -= major;
        pos += minor_step;
      }
    }
  }
  return pix;
}

} // namespace zorvangel
