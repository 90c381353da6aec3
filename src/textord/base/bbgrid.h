// Grids over the page: the shared geometry, a grid of one integer per cell,
// and the grid of boxed elements with its searches. Grids never own the
// elements they list.
#ifndef ZORVANGEL_TEXTORD_BBGRID_H_
#define ZORVANGEL_TEXTORD_BBGRID_H_

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "blobbox.h"
#include "conslist.h"
#include "coutln.h"
#include "errcode.h"
#include "image.h"
#include "points.h"
#include "rect.h"
#include "tprintf.h"

namespace zorvangel {

class BLOCK;

// The geometry every grid shares: square cells over the page box, stored
// row by row from the bottom.
class GridBase {
 public:
  GridBase() = default;
  GridBase(int gridsize, const ICOORD &bleft, const ICOORD &tright);
  virtual ~GridBase();

  // A cell size of 0 is taken as 1.
  void Init(int gridsize, const ICOORD &bleft, const ICOORD &tright);

  int gridsize() const { return gridsize_; }
  int gridwidth() const { return gridwidth_; }
  int gridheight() const { return gridheight_; }
  const ICOORD &bleft() const { return bleft_; }
  const ICOORD &tright() const { return tright_; }

  // The cell of the pixel (x, y), clamped into the grid.
  void GridCoords(int x, int y, int *grid_x, int *grid_y) const;
  // Clamps cell coordinates into the grid.
  void ClipGridCoords(int *x, int *y) const;

 protected:
  int gridsize_ = 0;
  int gridwidth_ = 0;
  int gridheight_ = 0;
  int gridbuckets_ = 0;
  ICOORD bleft_;
  ICOORD tright_;
};

// One int per cell.
class IntGrid : public GridBase {
 public:
  IntGrid() = default;
  IntGrid(int gridsize, const ICOORD &bleft, const ICOORD &tright);
  ~IntGrid() override;

  // Sets the geometry; every cell starts at 0.
  void Init(int gridsize, const ICOORD &bleft, const ICOORD &tright);
  void Clear();
  // Turns the grid by a multiple of a quarter turn.
  void Rotate(const FCOORD &rotation);

  // Reading outside the grid gives the nearest border cell.
  int CellValue(int grid_x, int grid_y) const {
    ClipGridCoords(&grid_x, &grid_y);
    return grid_[static_cast<size_t>(grid_y) * gridwidth_ + grid_x];
  }
  void SetCellValue(int grid_x, int grid_y, int value) {
    ASSERT_HOST(grid_x >= 0 && grid_x < gridwidth());
    ASSERT_HOST(grid_y >= 0 && grid_y < gridheight());
    grid_[static_cast<size_t>(grid_y) * gridwidth_ + grid_x] = value;
  }

  // A new grid, owned by the caller: each cell above 1 holds the sum of the
  // 3 x 3 cells round it, every other cell 0.
  IntGrid *NeighbourhoodSum() const;
  // Whether more than half of rect lies over cells above threshold.
  bool RectMostlyOverThreshold(const TBOX &rect, int threshold) const;
  bool AnyZeroInRect(const TBOX &rect) const;
  // A new 1-bit image of the page box, owned by the caller, with the square
  // of every cell above threshold whose four direct neighbours are positive.
  Image ThresholdToPix(int threshold) const;

 private:
  std::vector<int> grid_;
};

// Cell order of a grid: left, then right, bottom and top.
template <class BBC>
int SortByBoxLeft(const BBC *a, const BBC *b) {
  const TBOX &box1 = a->bounding_box();
  const TBOX &box2 = b->bounding_box();
  int result = box1.left() - box2.left();
  if (result != 0) {
    return result;
  }
  result = box1.right() - box2.right();
  if (result != 0) {
    return result;
  }
  result = box1.bottom() - box2.bottom();
  if (result != 0) {
    return result;
  }
  return box1.top() - box2.top();
}

bool StdSortByBoxLeft(const BLOBNBOX *a, const BLOBNBOX *b);
bool StdSortRightToLeft(const BLOBNBOX *a, const BLOBNBOX *b);

template <class BBC, class BBC_CLIST, class BBC_C_IT>
class GridSearch;

// Offers the side of box facing back against dir as the nearest so far:
// it becomes *best when *found is false or when it lies nearer, that is
// lower for BND_RIGHT and BND_ABOVE and higher for the others.
inline void OfferFacingEdge(const TBOX &box, BlobNeighbourDir dir, bool *found, int *best) {
  const bool horizontal = dir == BND_LEFT || dir == BND_RIGHT;
  const bool toward_high = dir == BND_RIGHT || dir == BND_ABOVE;
  const int value = horizontal ? (toward_high ? box.left() : box.right())
                               : (toward_high ? box.bottom() : box.top());
  if (!*found || (toward_high ? value < *best : value > *best)) {
    *best = value;
    *found = true;
  }
}

// A grid of element pointers: each element is listed in the cells its box
// covers, each cell in SortByBoxLeft order.
template <class BBC, class BBC_CLIST, class BBC_C_IT>
class BBGrid : public GridBase {
  friend class GridSearch<BBC, BBC_CLIST, BBC_C_IT>;

 public:
  BBGrid() = default;
  BBGrid(int gridsize, const ICOORD &bleft, const ICOORD &tright) { Init(gridsize, bleft, tright); }
  BBGrid(const BBGrid &) = delete;
  BBGrid &operator=(const BBGrid &) = delete;
  ~BBGrid() override = default;

  // Sets the geometry and replaces the cells with empty ones.
  void Init(int gridsize, const ICOORD &bleft, const ICOORD &tright) {
    GridBase::Init(gridsize, bleft, tright);
    grid_.reset(new BBC_CLIST[static_cast<size_t>(gridbuckets_)]);
  }
  // Empties every cell; the elements are untouched.
  void Clear() {
    for (int i = 0; i < gridbuckets_; ++i) {
      grid_[i].shallow_clear();
    }
  }
  // Calls free_method once on every element; the cells still list them.
  void ClearGridData(void (*free_method)(BBC *));

  // Lists the element in the cell of its bottom-left corner, and with the
  // spreads in every cell its box covers horizontally and vertically.
  void InsertBBox(bool h_spread, bool v_spread, BBC *bbox);
  // Unlinks the element from every cell its current box covers.
  void RemoveBBox(BBC *bbox);

  // A new grid of the same geometry with each cell's element count.
  IntGrid *CountCellElements();
  // Aborts when a cell lists an element twice.
  void AssertNoDuplicates();

  // Where a rectangle walk over rect that returns each element once
  // (GridSearch::StartRectSearch with unique returns) meets the element,
  // looking in the cells its box covers: the walk's rank of the first such
  // cell listing it and its place in that cell. Of two elements the one
  // with the smaller pair is met first. False when none of those cells of
  // the walk lists it.
  bool RectSearchPlace(const TBOX &rect, const BBC *bbox, int *cell_rank, int *list_index) const;

  // Of the elements whose boxes overlap rect and that accept takes, the
  // side facing back against dir that lies nearest to rect's side opposite
  // dir: the greatest top for BND_BELOW, the least left for BND_RIGHT and
  // so on. False when accept takes none. The cells are read a line at a
  // time from that side of rect, and the reading ends with the first line
  // that holds one accept takes, so a near answer in a long strip is cheap.
  // Every element must be listed in every cell its box covers. An inverted
  // rect (left past right or bottom past top) finds nothing.
  template <class Accept>
  bool NearestFacingEdge(const TBOX &rect, BlobNeighbourDir dir, Accept accept, int *edge) const;

  virtual void HandleClick(int x, int y) { tprintf("Click at (%d, %d)\n", x, y); }

 protected:
  std::unique_ptr<BBC_CLIST[]> grid_;
};

// The five walks over a BBGrid: full raster, rectangle, radius rings,
// sideways strips and up-or-down strips. A search stays valid when the
// element it returned last is removed through its own RemoveBBox.
template <class BBC, class BBC_CLIST, class BBC_C_IT>
class GridSearch {
 public:
  explicit GridSearch(BBGrid<BBC, BBC_CLIST, BBC_C_IT> *grid) : grid_(grid) {}

  int GridX() const { return x_; }
  int GridY() const { return y_; }

  void SetUniqueReturns(bool mode) { unique_mode_ = mode; }
  bool ReturnedSeedElement() const { return previous_return_ == next_return_; }

  void StartFullSearch();
  BBC *NextFullSearch();
  void StartRadiusSearch(int x, int y, int max_radius);
  BBC *NextRadiusSearch();
  void StartLeftRightSearch(int x, int ymin, int ymax);
  BBC *NextLeftRightSearch(bool right_to_left);
  void StartUpDownSearch(int xmin, int xmax, int y);
  BBC *NextUpDownSearch(bool top_to_bottom);
  void StartRectSearch(const TBOX &rect);
  BBC *NextRectSearch();

  // Removes the element returned last from the grid; the walk goes on with
  // what followed it.
  void RemoveBBox();
  // Finds the search position again after the grid changed.
  void RepositionIterator();

 private:
  void CommonStart(int x, int y);
  BBC *CommonNext();
  BBC *CommonEnd();
  // Sets up the iterator on the current cell.
  void SetIterator();
  // Moves the walk into the current cell. An empty cell is passed over
  // without setting up the iterator, which on sparse pages is most of the
  // cost of a walk; the iterator then stays on the last cell that listed
  // anything, whose walk is over, so it is never used before the next
  // listing cell resets it.
  void EnterCell() {
    if (!grid_->grid_[static_cast<size_t>(y_) * grid_->gridwidth_ + x_].empty()) {
      SetIterator();
    }
  }
  // Whether the current cell's walk is over.
  bool CellUsedUp() const { return next_return_ == nullptr; }
  // In unique mode, false for an element returned before; records it.
  bool UniqueCheck(BBC *element) { return !unique_mode_ || returns_.insert(element).second; }

  BBGrid<BBC, BBC_CLIST, BBC_C_IT> *grid_;
  int x_origin_ = 0;
  int y_origin_ = 0;
  int max_radius_ = 0;
  int radius_ = 0;
  int rad_index_ = 0;
  int rad_dir_ = 0;
  TBOX rect_;
  int x_ = 0;
  int y_ = 0;
  bool unique_mode_ = false;
  BBC *previous_return_ = nullptr;
  BBC *next_return_ = nullptr;
  BBC_C_IT it_;
  std::unordered_set<BBC *> returns_;
};

// The grid of blob boxes.
class BlobGrid : public BBGrid<BLOBNBOX, BLOBNBOX_CLIST, BLOBNBOX_C_IT> {
 public:
  BlobGrid(int gridsize, const ICOORD &bleft, const ICOORD &tright);
  ~BlobGrid() override;

  // Lists every blob of the list that is not joined to its predecessor in
  // every cell its box covers.
  void InsertBlobList(BLOBNBOX_LIST *blobs);
};

// The outline drawn at grid resolution on a new 1-bit image, owned by the
// caller, upside down (row 0 holds the lowest cells); left and bottom receive
// the cell of the image's first column and row.
Image TraceOutlineOnReducedPix(C_OUTLINE *outline, int gridsize, ICOORD bleft, int *left,
                               int *bottom);
// The same for the edges of a block's polygon.
Image TraceBlockOnReducedPix(BLOCK *block, int gridsize, ICOORD bleft, int *left, int *bottom);

// Template definitions.

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void BBGrid<BBC, BBC_CLIST, BBC_C_IT>::ClearGridData(void (*free_method)(BBC *)) {
  if (grid_ == nullptr) {
    return;
  }
  GridSearch<BBC, BBC_CLIST, BBC_C_IT> search(this);
  search.StartFullSearch();
  std::vector<BBC *> elements;
  BBC *bb;
  while ((bb = search.NextFullSearch()) != nullptr) {
    elements.push_back(bb);
  }
  for (BBC *element : elements) {
    free_method(element);
  }
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void BBGrid<BBC, BBC_CLIST, BBC_C_IT>::InsertBBox(bool h_spread, bool v_spread, BBC *bbox) {
  const TBOX &box = bbox->bounding_box();
  int start_x, start_y, end_x, end_y;
  GridCoords(box.left(), box.bottom(), &start_x, &start_y);
  GridCoords(box.right(), box.top(), &end_x, &end_y);
  if (!h_spread) {
    end_x = start_x;
  }
  if (!v_spread) {
    end_y = start_y;
  }
  for (int y = start_y; y <= end_y; ++y) {
    for (int x = start_x; x <= end_x; ++x) {
      grid_[static_cast<size_t>(y) * gridwidth_ + x].add_sorted(SortByBoxLeft<BBC>, true, bbox);
    }
  }
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void BBGrid<BBC, BBC_CLIST, BBC_C_IT>::RemoveBBox(BBC *bbox) {
  const TBOX &box = bbox->bounding_box();
  int start_x, start_y, end_x, end_y;
  GridCoords(box.left(), box.bottom(), &start_x, &start_y);
  GridCoords(box.right(), box.top(), &end_x, &end_y);
  for (int y = start_y; y <= end_y; ++y) {
    for (int x = start_x; x <= end_x; ++x) {
      BBC_CLIST *cell = &grid_[static_cast<size_t>(y) * gridwidth_ + x];
      if (cell->empty()) {
        continue;
      }
      BBC_C_IT it(cell);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        if (it.data() == bbox) {
          it.extract();
        }
      }
    }
  }
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
IntGrid *BBGrid<BBC, BBC_CLIST, BBC_C_IT>::CountCellElements() {
  auto *intgrid = new IntGrid(gridsize(), bleft(), tright());
  for (int y = 0; y < gridheight(); ++y) {
    for (int x = 0; x < gridwidth(); ++x) {
      int cell_count = grid_[static_cast<size_t>(y) * gridwidth() + x].length();
      intgrid->SetCellValue(x, y, cell_count);
    }
  }
  return intgrid;
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void BBGrid<BBC, BBC_CLIST, BBC_C_IT>::AssertNoDuplicates() {
  for (int i = gridbuckets_ - 1; i >= 0; --i) {
    BBC_C_IT it(&grid_[i]);
    if (it.empty()) {
      continue;
    }
    for (it.mark_cycle_pt(); !it.at_last(); it.forward()) {
      BBC *ptr = it.data();
      BBC_C_IT it2(it);
      for (it2.forward(); !it2.at_first(); it2.forward()) {
        ASSERT_HOST(it2.data() != ptr);
      }
    }
  }
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
bool BBGrid<BBC, BBC_CLIST, BBC_C_IT>::RectSearchPlace(const TBOX &rect, const BBC *bbox,
                                                       int *cell_rank, int *list_index) const {
  // The walk goes along each row of cells from the left, rows from the top.
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  GridCoords(rect.left(), rect.top(), &left, &top);
  GridCoords(rect.right(), rect.bottom(), &right, &bottom);
  const TBOX &box = bbox->bounding_box();
  int box_left = 0;
  int box_top = 0;
  int box_right = 0;
  int box_bottom = 0;
  GridCoords(box.left(), box.top(), &box_left, &box_top);
  GridCoords(box.right(), box.bottom(), &box_right, &box_bottom);
  for (int y = std::min(top, box_top); y >= std::max(bottom, box_bottom); --y) {
    for (int x = std::max(left, box_left); x <= std::min(right, box_right); ++x) {
      BBC_CLIST *cell = &grid_[static_cast<size_t>(y) * gridwidth() + x];
      if (cell->empty()) {
        continue;
      }
      BBC_C_IT it(cell);
      int index = 0;
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward(), ++index) {
        if (it.data() == bbox) {
          *cell_rank = (top - y) * (right - left + 1) + (x - left);
          *list_index = index;
          return true;
        }
      }
    }
  }
  return false;
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
template <class Accept>
bool BBGrid<BBC, BBC_CLIST, BBC_C_IT>::NearestFacingEdge(const TBOX &rect, BlobNeighbourDir dir,
                                                         Accept accept, int *edge) const {
  // The reading below runs from one side of rect to the other and would
  // pass the far one, and the grid's edge, were they in the wrong order.
  if (rect.left() > rect.right() || rect.bottom() > rect.top()) {
    return false;
  }
  int left = 0;
  int bottom = 0;
  int right = 0;
  int top = 0;
  GridCoords(rect.left(), rect.bottom(), &left, &bottom);
  GridCoords(rect.right(), rect.top(), &right, &top);
  const bool horizontal = dir == BND_LEFT || dir == BND_RIGHT;
  const bool toward_high = dir == BND_RIGHT || dir == BND_ABOVE;
  // Lines of cells across dir, from the near side of rect to the far one.
  const int first = horizontal ? (toward_high ? left : right) : (toward_high ? bottom : top);
  const int last = horizontal ? (toward_high ? right : left) : (toward_high ? top : bottom);
  const int step = toward_high ? 1 : -1;
  const int across_low = horizontal ? bottom : left;
  const int across_high = horizontal ? top : right;
  bool found = false;
  int best = 0;
  for (int line = first;; line += step) {
    for (int across = across_low; across <= across_high; ++across) {
      const int x = horizontal ? line : across;
      const int y = horizontal ? across : line;
      BBC_CLIST *cell = &grid_[static_cast<size_t>(y) * gridwidth_ + x];
      if (cell->empty()) {
        continue;
      }
      BBC_C_IT it(cell);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        BBC *element = it.data();
        const TBOX &box = element->bounding_box();
        if (rect.overlap(box) && accept(element)) {
          OfferFacingEdge(box, dir, &found, &best);
        }
      }
    }
    // An element met on this line has its facing side on it or behind it;
    // one not met yet overlaps rect only in lines further on, so its facing
    // side lies beyond this line, and none can be nearer.
    if (found) {
      break;
    }
    if (line == last) {
      break;
    }
  }
  *edge = best;
  return found;
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void GridSearch<BBC, BBC_CLIST, BBC_C_IT>::StartFullSearch() {
  CommonStart(grid_->bleft().x(), grid_->tright().y());
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
BBC *GridSearch<BBC, BBC_CLIST, BBC_C_IT>::NextFullSearch() {
  int x;
  int y;
  do {
    while (CellUsedUp()) {
      ++x_;
      if (x_ >= grid_->gridwidth_) {
        --y_;
        if (y_ < 0) {
          return CommonEnd();
        }
        x_ = 0;
      }
      EnterCell();
    }
    CommonNext();
    TBOX box = previous_return_->bounding_box();
    grid_->GridCoords(box.left(), box.bottom(), &x, &y);
  } while (x != x_ || y != y_);
  return previous_return_;
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void GridSearch<BBC, BBC_CLIST, BBC_C_IT>::StartRadiusSearch(int x, int y, int max_radius) {
  max_radius_ = max_radius;
  radius_ = 0;
  rad_index_ = 0;
  rad_dir_ = 3;
  CommonStart(x, y);
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
BBC *GridSearch<BBC, BBC_CLIST, BBC_C_IT>::NextRadiusSearch() {
  do {
    while (CellUsedUp()) {
      ++rad_index_;
      if (rad_index_ >= radius_) {
        ++rad_dir_;
        rad_index_ = 0;
        if (rad_dir_ >= 4) {
          ++radius_;
          if (radius_ > max_radius_) {
            return CommonEnd();
          }
          rad_dir_ = 0;
        }
      }
      ICOORD offset = C_OUTLINE::chain_step(rad_dir_);
      offset *= static_cast<int16_t>(radius_ - rad_index_);
      ICOORD side = C_OUTLINE::chain_step(rad_dir_ + 1);
      offset += side * static_cast<int16_t>(rad_index_);
      x_ = x_origin_ + offset.x();
      y_ = y_origin_ + offset.y();
      if (x_ >= 0 && x_ < grid_->gridwidth_ && y_ >= 0 && y_ < grid_->gridheight_) {
        EnterCell();
      }
    }
    CommonNext();
  } while (!UniqueCheck(previous_return_));
  return previous_return_;
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void GridSearch<BBC, BBC_CLIST, BBC_C_IT>::StartLeftRightSearch(int x, int ymin, int ymax) {
  radius_ = ((ymax - ymin) * 2 + grid_->gridsize_ - 1) / grid_->gridsize_;
  rad_index_ = 0;
  CommonStart(x, ymax);
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
BBC *GridSearch<BBC, BBC_CLIST, BBC_C_IT>::NextLeftRightSearch(bool right_to_left) {
  do {
    while (CellUsedUp()) {
      ++rad_index_;
      if (rad_index_ > radius_) {
        if (right_to_left) {
          --x_;
        } else {
          ++x_;
        }
        rad_index_ = 0;
        if (x_ < 0 || x_ >= grid_->gridwidth_) {
          return CommonEnd();
        }
      }
      y_ = y_origin_ - rad_index_;
      if (y_ >= 0 && y_ < grid_->gridheight_) {
        EnterCell();
      }
    }
    CommonNext();
  } while (!UniqueCheck(previous_return_));
  return previous_return_;
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void GridSearch<BBC, BBC_CLIST, BBC_C_IT>::StartUpDownSearch(int xmin, int xmax, int y) {
  radius_ = (xmax - xmin + grid_->gridsize_ - 1) / grid_->gridsize_;
  rad_index_ = 0;
  CommonStart(xmin, y);
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
BBC *GridSearch<BBC, BBC_CLIST, BBC_C_IT>::NextUpDownSearch(bool top_to_bottom) {
  do {
    while (CellUsedUp()) {
      ++rad_index_;
      if (rad_index_ > radius_) {
        if (top_to_bottom) {
          --y_;
        } else {
          ++y_;
        }
        rad_index_ = 0;
        if (y_ < 0 || y_ >= grid_->gridheight_) {
          return CommonEnd();
        }
      }
      x_ = x_origin_ + rad_index_;
      if (x_ >= 0 && x_ < grid_->gridwidth_) {
        EnterCell();
      }
    }
    CommonNext();
  } while (!UniqueCheck(previous_return_));
  return previous_return_;
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void GridSearch<BBC, BBC_CLIST, BBC_C_IT>::StartRectSearch(const TBOX &rect) {
  rect_ = rect;
  CommonStart(rect.left(), rect.top());
  grid_->GridCoords(rect.right(), rect.bottom(), &max_radius_, &y_origin_);
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
BBC *GridSearch<BBC, BBC_CLIST, BBC_C_IT>::NextRectSearch() {
  do {
    while (CellUsedUp()) {
      ++x_;
      if (x_ > max_radius_) {
        --y_;
        x_ = x_origin_;
        if (y_ < y_origin_) {
          return CommonEnd();
        }
      }
      EnterCell();
    }
    CommonNext();
  } while (!rect_.overlap(previous_return_->bounding_box()) || !UniqueCheck(previous_return_));
  return previous_return_;
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void GridSearch<BBC, BBC_CLIST, BBC_C_IT>::RemoveBBox() {
  if (previous_return_ == nullptr) {
    return;
  }
  BBC *prev_data = nullptr;
  BBC *new_previous_return = nullptr;
  it_.move_to_first();
  for (it_.mark_cycle_pt(); !it_.cycled_list();) {
    if (it_.data() == previous_return_) {
      new_previous_return = prev_data;
      it_.extract();
      it_.forward();
      next_return_ = it_.cycled_list() ? nullptr : it_.data();
    } else {
      prev_data = it_.data();
      it_.forward();
    }
  }
  grid_->RemoveBBox(previous_return_);
  previous_return_ = new_previous_return;
  RepositionIterator();
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void GridSearch<BBC, BBC_CLIST, BBC_C_IT>::RepositionIterator() {
  returns_.clear();
  it_.move_to_first();
  if (!it_.empty() && it_.data() == next_return_) {
    it_.mark_cycle_pt();
    return;
  }
  for (it_.mark_cycle_pt(); !it_.cycled_list(); it_.forward()) {
    if (it_.data() == previous_return_ || it_.data_relative(1) == next_return_) {
      CommonNext();
      return;
    }
  }
  previous_return_ = nullptr;
  next_return_ = nullptr;
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void GridSearch<BBC, BBC_CLIST, BBC_C_IT>::CommonStart(int x, int y) {
  grid_->GridCoords(x, y, &x_origin_, &y_origin_);
  x_ = x_origin_;
  y_ = y_origin_;
  SetIterator();
  previous_return_ = nullptr;
  next_return_ = it_.empty() ? nullptr : it_.data();
  returns_.clear();
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
BBC *GridSearch<BBC, BBC_CLIST, BBC_C_IT>::CommonNext() {
  previous_return_ = it_.data();
  it_.forward();
  next_return_ = it_.cycled_list() ? nullptr : it_.data();
  return previous_return_;
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
BBC *GridSearch<BBC, BBC_CLIST, BBC_C_IT>::CommonEnd() {
  previous_return_ = nullptr;
  next_return_ = nullptr;
  return nullptr;
}

template <class BBC, class BBC_CLIST, class BBC_C_IT>
void GridSearch<BBC, BBC_CLIST, BBC_C_IT>::SetIterator() {
  it_ = BBC_C_IT(&grid_->grid_[static_cast<size_t>(y_) * grid_->gridwidth_ + x_]);
  it_.mark_cycle_pt();
  next_return_ = it_.empty() ? nullptr : it_.data();
}

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_BBGRID_H_
