/*
 * Checks a grid that indexes boxed elements by the cells they touch, the walks that read elements
 * back from it, and a sibling grid that holds one integer per cell. Elements go in through
 * InsertBBox, and a search object then walks the cells and hands back pointers; CountCellElements
 * turns the same lists into integers, so a test can see where the links landed. The early tests
 * use small layouts whose answers can be worked out by hand. The later ones fill grids from seeded
 * random numbers and compare each result with a slower reference computed in the test itself.
 */
#include <allheaders.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../blob_boxes.h"
#include "bbgrid.h"

namespace zorvangel {

// A plain element with a box.
class Boxed {
 public:
  explicit Boxed(const TBOX &box) : box_(box) {}
  const TBOX &bounding_box() const { return box_; }
  void set_box(const TBOX &box) { box_ = box; }

 private:
  TBOX box_;
};
// Declares Boxed_CLIST and Boxed_C_IT, the list and iterator types that the aliases below plug
// into the grid. Such a list holds pointers without owning the elements, so the tests keep them on
// the stack or in unique_ptr and must keep them alive while a walk can still reach them.
CLISTIZEH(Boxed)

namespace {

using Grid = BBGrid<Boxed, Boxed_CLIST, Boxed_C_IT>;
using Search = GridSearch<Boxed, Boxed_CLIST, Boxed_C_IT>;

// Sums the list lengths of all cells, so an element spread over six cells adds 6, not 1. The count
// grid is a fresh heap object that the caller has to free, hence the unique_ptr.
int CountLinks(Grid *grid) {
  std::unique_ptr<IntGrid> counts(grid->CountCellElements());
  int total = 0;
  for (int y = 0; y < counts->gridheight(); ++y)
    for (int x = 0; x < counts->gridwidth(); ++x)
      total += counts->CellValue(x, y);
  return total;
}

TEST(GridBase, GeometryAndClampedCoords) {
  GridBase grid(16, ICOORD(0, 0), ICOORD(100, 50));
  // Partial cells at the far edges count as whole ones: 100 / 16 = 6.25 gives 7 columns and 50 /
  // 16 = 3.125 gives 4 rows.
  EXPECT_EQ(grid.gridwidth(), 7);
  EXPECT_EQ(grid.gridheight(), 4);
  // A cell size of 0 is raised to 1, which also keeps the division by the cell size defined.
  GridBase unit(0, ICOORD(0, 0), ICOORD(100, 50));
  EXPECT_EQ(unit.gridsize(), 1);
  EXPECT_EQ(unit.gridwidth(), 100);
  int x, y;
  // Points off the grid are clamped to the nearest cell, here the first, and below the last one at
  // (7 - 1, 4 - 1).
  grid.GridCoords(-50, -3, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  grid.GridCoords(500, 500, &x, &y);
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 3);
}

TEST(BBGrid, SpreadElementIsListedInEveryCellAndFoundOnceByFullSearch) {
  Grid grid(10, ICOORD(0, 0), ICOORD(100, 100));
  Boxed element(TBOX(25, 5, 47, 18));
  // With 10-unit cells, x from 25 to 47 covers columns 2 to 4 and y from 5 to 18 covers rows 0 and
  // 1, so the element is linked in 3 * 2 = 6 cells.
  grid.InsertBBox(true, true, &element);
  grid.InsertBBox(true, true, &element); // again: still one link per cell
  std::unique_ptr<IntGrid> counts(grid.CountCellElements());
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(counts->CellValue(x, y), (x >= 2 && x <= 4 && y <= 1) ? 1 : 0) << x << "," << y;
  // The full walk yields the element once without any call to SetUniqueReturns, although six cells
  // list it.
  Search full(&grid);
  full.StartFullSearch();
  EXPECT_EQ(full.NextFullSearch(), &element);
  EXPECT_EQ(full.NextFullSearch(), nullptr);
  // A rectangle walk reports an element again from each cell that lists it unless unique returns
  // are on, hence 6 against 1.
  for (bool unique : {false, true}) {
    Search rect(&grid);
    rect.SetUniqueReturns(unique);
    rect.StartRectSearch(TBOX(0, 0, 100, 100));
    int found = 0;
    while (rect.NextRectSearch() != nullptr)
      ++found;
    EXPECT_EQ(found, unique ? 1 : 6);
  }
}

TEST(BBGrid, OutsideAndEmptyBoxes) {
  Grid grid(10, ICOORD(0, 0), ICOORD(100, 100));
  Boxed outside(TBOX(150, -40, 160, -30));
  grid.InsertBBox(true, true, &outside);
  std::unique_ptr<IntGrid> counts(grid.CountCellElements());
  // Both corners clamp to the same cell: x of 150 and 160 to column 9, y of -40 and -30 to row 0.
  // The box is therefore still linked, once, at the nearest border cell.
  EXPECT_EQ(counts->CellValue(9, 0), 1);
  Boxed empty{TBOX()};
  Grid grid2(10, ICOORD(0, 0), ICOORD(100, 100));
  // Spreading an empty box gives no cell range to fill, so nothing is linked. With spreading off,
  // as in the second insertion, one link is made regardless, and it lands in the last cell.
  grid2.InsertBBox(true, true, &empty);
  EXPECT_EQ(CountLinks(&grid2), 0);
  grid2.InsertBBox(false, false, &empty);
  std::unique_ptr<IntGrid> counts2(grid2.CountCellElements());
  EXPECT_EQ(counts2->CellValue(9, 9), 1);
}

TEST(BBGrid, EqualBoxesKeepInsertionOrderAndCellsSortByLeft) {
  Grid grid(50, ICOORD(0, 0), ICOORD(100, 100));
  // All three boxes fall in cell (0, 0) of the 50-unit grid, so the walk order is the order of one
  // list. c goes in last but has left 5 and comes out first; a and b tie at 10 and keep their
  // insertion order.
  Boxed a(TBOX(10, 10, 20, 20)), b(TBOX(10, 10, 20, 20)), c(TBOX(5, 10, 8, 20));
  grid.InsertBBox(false, false, &a);
  grid.InsertBBox(false, false, &b);
  grid.InsertBBox(false, false, &c);
  Search search(&grid);
  search.StartFullSearch();
  std::vector<Boxed *> order;
  for (Boxed *e; (e = search.NextFullSearch()) != nullptr;)
    order.push_back(e);
  EXPECT_EQ(order, (std::vector<Boxed *>{&c, &a, &b}));
}

TEST(GridSearch, RadiusRingsInOrderSkippingOutsideCells) {
  Grid grid(10, ICOORD(0, 0), ICOORD(30, 30));
  // One element per cell at its centre.
  std::vector<std::unique_ptr<Boxed>> cells;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      cells.push_back(
          std::make_unique<Boxed>(TBOX(x * 10 + 4, y * 10 + 4, x * 10 + 6, y * 10 + 6)));
      grid.InsertBBox(true, true, cells.back().get());
    }
  // Works because the loops above push row by row: cell (2, 1) is at index 1 * 3 + 2 = 5.
  auto at = [&](int x, int y) { return cells[y * 3 + x].get(); };
  Search search(&grid);
  // The point (15, 15) lies in cell (1, 1). Ring 1 is the four cells one step away, met in the
  // order left, below, right, above; the diagonal cells are two steps away and are not returned.
  search.StartRadiusSearch(15, 15, 1);
  std::vector<Boxed *> order;
  for (Boxed *e; (e = search.NextRadiusSearch()) != nullptr;)
    order.push_back(e);
  EXPECT_EQ(order, (std::vector<Boxed *>{at(1, 1), at(0, 1), at(1, 0), at(2, 1), at(1, 2)}));
  // Radius 0 visits the centre cell alone. Starting again on the same object also discards the
  // state of the finished walk.
  search.StartRadiusSearch(15, 15, 0);
  EXPECT_EQ(search.NextRadiusSearch(), at(1, 1));
  EXPECT_EQ(search.NextRadiusSearch(), nullptr);
  // From a corner, ring 1 has cells off the grid: they are skipped.
  search.StartRadiusSearch(0, 0, 1);
  order.clear();
  for (Boxed *e; (e = search.NextRadiusSearch()) != nullptr;)
    order.push_back(e);
  EXPECT_EQ(order, (std::vector<Boxed *>{at(0, 0), at(1, 0), at(0, 1)}));
}

TEST(GridSearch, SidewaysAndUpDownStrips) {
  Grid grid(10, ICOORD(0, 0), ICOORD(30, 30));
  // low sits in cell (2, 0) and left in cell (0, 2), so they share neither a row nor a column and
  // the direction of a walk decides which comes first.
  Boxed low(TBOX(24, 2, 26, 4)), left(TBOX(4, 22, 6, 24));
  grid.InsertBBox(true, true, &low);
  grid.InsertBBox(true, true, &left);
  Search search(&grid);
  // From the last column moving right: that column's strip only.
  search.StartLeftRightSearch(25, 5, 25);
  EXPECT_EQ(search.NextLeftRightSearch(false), &low);
  EXPECT_EQ(search.NextLeftRightSearch(false), nullptr);
  // Moving left from the same place reaches the other column strips.
  // The strip is 3 cells down from the row of ymax, then the next column.
  search.StartLeftRightSearch(25, 15, 25);
  EXPECT_EQ(search.NextLeftRightSearch(true), &low);
  EXPECT_EQ(search.NextLeftRightSearch(true), &left);
  // The row of y = 25 is row 2, where left lies in column 0. Going down, row 1 is empty and row 0
  // gives low in column 2, then the walk runs off the grid and ends.
  search.StartUpDownSearch(0, 25, 25);
  EXPECT_EQ(search.NextUpDownSearch(true), &left);
  EXPECT_EQ(search.NextUpDownSearch(true), &low);
  EXPECT_EQ(search.NextUpDownSearch(true), nullptr);
}

TEST(GridSearch, RemoveReturnedElementKeepsTheWalk) {
  // One cell covers the whole grid, so a, b and c share one list. That is the delicate case for
  // removal, since the search is standing in the very list it changes.
  Grid grid(100, ICOORD(0, 0), ICOORD(100, 100));
  Boxed a(TBOX(1, 1, 2, 2)), b(TBOX(3, 1, 4, 2)), c(TBOX(5, 1, 6, 2));
  for (Boxed *e : {&a, &b, &c})
    grid.InsertBBox(true, true, e);
  Search search(&grid);
  search.RemoveBBox(); // nothing returned yet: no change
  EXPECT_EQ(CountLinks(&grid), 3);
  search.StartRectSearch(TBOX(0, 0, 100, 100));
  EXPECT_EQ(search.NextRectSearch(), &a);
  EXPECT_EQ(search.NextRectSearch(), &b);
  // Removes b, the element returned last. The walk must go on to c, neither skipping it nor
  // returning a again, and the grid is left with two links.
  search.RemoveBBox();
  EXPECT_EQ(search.NextRectSearch(), &c);
  EXPECT_EQ(search.NextRectSearch(), nullptr);
  EXPECT_EQ(CountLinks(&grid), 2);
}

// The place a rectangle walk meets each element, read from the grid, gives
// the order of the walk itself, for elements spread over many cells, lying
// partly outside the rectangle, or sharing cells.
TEST(BBGrid, RectSearchPlacesOrderElementsAsTheWalkMeetsThem) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Returns a value from 0 to n - 1, so n must be above zero. The engine's sequence for a given
    // seed is fixed by the C++ standard, so a failing seed reported by the trace can be run again.
    auto below = [&random](int n) { return static_cast<int>(random() % n); };
    Grid grid(10, ICOORD(0, 0), ICOORD(200, 150));
    std::vector<std::unique_ptr<Boxed>> elements;
    for (int i = 0; i < 60; ++i) {
      const int left = below(200);
      const int bottom = below(150);
      // About one box in four gets a width of up to 79 and spans several cells; the rest stay
      // under 12. A box at left 199 can reach past the right edge at 200, which brings clamping
      // into play.
      const int width = below(4) == 0 ? below(80) : below(12);
      const int height = below(4) == 0 ? below(60) : below(12);
      elements.push_back(
          std::make_unique<Boxed>(TBOX(left, bottom, left + width, bottom + height)));
      grid.InsertBBox(true, true, elements.back().get());
    }
    for (int r = 0; r < 10; ++r) {
      const int left = below(150);
      const int bottom = below(100);
      const TBOX rect(left, bottom, left + 10 + below(90), bottom + 10 + below(60));
      Search search(&grid);
      // Needed because the map below has one entry per element: a repeated element would have the
      // same place and fail the insertion check.
      search.SetUniqueReturns(true);
      search.StartRectSearch(rect);
      std::vector<const Boxed *> walked;
      for (Boxed *e = search.NextRectSearch(); e != nullptr; e = search.NextRectSearch()) {
        walked.push_back(e);
      }
      // The key is the pair (rank, index), compared by rank first, so iterating over the map
      // replays the elements in the order their places claim.
      std::map<std::pair<int, int>, const Boxed *> by_place;
      for (const Boxed *e : walked) {
        int rank = -1;
        int index = -1;
        // A failure here ends the test at once, so the -1 placeholders never go into the map.
        ASSERT_TRUE(grid.RectSearchPlace(rect, e, &rank, &index));
        // The insertion reports false when the key is already there, so this also checks that no
        // two elements claim the same place.
        EXPECT_TRUE(by_place.emplace(std::make_pair(rank, index), e).second);
      }
      std::vector<const Boxed *> placed;
      for (const auto &entry : by_place) {
        placed.push_back(entry.second);
      }
      EXPECT_EQ(placed, walked);
    }
  }
}

// Every walk over a sparse grid, where most cells are empty, returns what a
// cell-by-cell reference returns in the walk's own order. The reference reads
// each cell's list through a search of that cell alone.
TEST(GridSearch, WalksOverSparseGridsMatchACellByCellReference) {
  constexpr int kSize = 10;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto below = [&random](int n) { return static_cast<int>(random() % n); };
    Grid grid(kSize, ICOORD(0, 0), ICOORD(300, 200));
    std::vector<std::unique_ptr<Boxed>> elements;
    // 25 mostly small boxes among 30 * 20 = 600 cells leave long empty stretches for the walks to
    // cross.
    for (int i = 0; i < 25; ++i) {
      const int left = below(290);
      const int bottom = below(190);
      const int width = below(5) == 0 ? below(60) : below(8);
      const int height = below(5) == 0 ? below(40) : below(8);
      elements.push_back(std::make_unique<Boxed>(
          TBOX(left, bottom, std::min(299, left + width), std::min(199, bottom + height))));
      grid.InsertBBox(true, true, elements.back().get());
    }
    auto cell_list = [&](int x, int y) {
      // The far sides are one short of the next cell: cell (2, 1) is searched as 20..29 by 10..19.
      // Ending at 30 and 20 would bring in the neighbouring cells.
      const TBOX cell(x * kSize, y * kSize, x * kSize + kSize - 1, y * kSize + kSize - 1);
      Search one(&grid);
      one.StartRectSearch(cell);
      std::vector<Boxed *> list;
      // The null test has to come first, and GridX and GridY are read after the call because they
      // tell which cell the element just returned came from.
      for (Boxed *e = one.NextRectSearch(); e != nullptr && one.GridX() == x && one.GridY() == y;
           e = one.NextRectSearch()) {
        list.push_back(e);
      }
      return list;
    };
    const int width = grid.gridwidth();
    const int height = grid.gridheight();
    auto in_grid = [&](int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; };
    // Full walk: each element once, in the cell of its bottom-left corner.
    {
      std::vector<Boxed *> expected;
      for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
          for (Boxed *e : cell_list(x, y)) {
            int ex = 0;
            int ey = 0;
            // A box over 25..47 by 5..18 is listed in six cells, but its corner (25, 5) is in cell
            // (2, 0), so the reference keeps it there and drops the other five listings.
            grid.GridCoords(e->bounding_box().left(), e->bounding_box().bottom(), &ex, &ey);
            if (ex == x && ey == y)
              expected.push_back(e);
          }
      Search search(&grid);
      search.StartFullSearch();
      std::vector<Boxed *> walked;
      for (Boxed *e; (e = search.NextFullSearch()) != nullptr;)
        walked.push_back(e);
      EXPECT_EQ(walked, expected);
    }
    for (int r = 0; r < 12; ++r) {
      const bool unique = below(2) == 0;
      const int x0 = below(300);
      const int y0 = below(200);
      const int x1 = std::min(299, x0 + below(200));
      const int y1 = std::min(199, y0 + below(150));
      SCOPED_TRACE("walk " + std::to_string(r));
      // Rectangle: rows from the top, cells from the left, boxes that
      // overlap the rectangle.
      {
        const TBOX rect(x0, y0, x1, y1);
        std::vector<Boxed *> expected;
        // Used in unique mode only: insertion succeeds the first time an element is met, so its
        // first cell in walk order decides its position.
        std::set<Boxed *> seen;
        // Plain division gives the cell because the grid starts at 0 and these coordinates are
        // never negative. Rows run downward to match the walk.
        for (int y = y1 / kSize; y >= y0 / kSize; --y)
          for (int x = x0 / kSize; x <= x1 / kSize; ++x)
            for (Boxed *e : cell_list(x, y))
              if (rect.overlap(e->bounding_box()) && (!unique || seen.insert(e).second))
                expected.push_back(e);
        Search search(&grid);
        search.SetUniqueReturns(unique);
        search.StartRectSearch(rect);
        std::vector<Boxed *> walked;
        for (Boxed *e; (e = search.NextRectSearch()) != nullptr;)
          walked.push_back(e);
        EXPECT_EQ(walked, expected);
      }
      // What the cells give in the order listed, each element once in
      // unique mode, and what a walk returns.
      auto listed = [&](const std::vector<std::pair<int, int>> &order) {
        std::vector<Boxed *> expected;
        std::set<Boxed *> seen;
        for (const auto &cell : order)
          if (in_grid(cell.first, cell.second))
            for (Boxed *e : cell_list(cell.first, cell.second))
              if (!unique || seen.insert(e).second)
                expected.push_back(e);
        return expected;
      };
      auto walk = [](const std::function<Boxed *()> &next) {
        std::vector<Boxed *> walked;
        for (Boxed *e; (e = next()) != nullptr;)
          walked.push_back(e);
        return walked;
      };
      // Up or down strips: a row of cells from xmin's cell, then the next
      // row, to the grid's edge.
      for (bool top_to_bottom : {false, true}) {
        // Rounds up, and the loop below includes its end, so a strip has cells + 1 columns. For x0
        // = 25 and x1 = 47 this is (22 + 9) / 10 = 3, giving columns 2 to 5, one beyond the column
        // of x1.
        const int cells = (x1 - x0 + kSize - 1) / kSize;
        std::vector<std::pair<int, int>> order;
        // Only the row is tested here, with column 0 standing in; columns past the right edge are
        // dropped later by listed.
        for (int y = y0 / kSize; in_grid(0, y); y += top_to_bottom ? -1 : 1)
          for (int x = x0 / kSize; x <= x0 / kSize + cells; ++x)
            order.emplace_back(x, y);
        Search search(&grid);
        search.SetUniqueReturns(unique);
        search.StartUpDownSearch(x0, x1, y0);
        EXPECT_EQ(walk([&] { return search.NextUpDownSearch(top_to_bottom); }), listed(order))
            << top_to_bottom;
      }
      // Sideways strips: a column of cells down from ymax's cell, twice the
      // height, then the next column, to the grid's edge.
      for (bool right_to_left : {false, true}) {
        // For y0 = 15 and y1 = 25 this is (20 + 9) / 10 = 2, so the strip takes rows 2, 1 and 0,
        // reaching below the row of y0.
        const int cells = ((y1 - y0) * 2 + kSize - 1) / kSize;
        std::vector<std::pair<int, int>> order;
        for (int x = x0 / kSize; in_grid(x, 0); x += right_to_left ? -1 : 1)
          for (int y = y1 / kSize; y >= y1 / kSize - cells; --y)
            order.emplace_back(x, y);
        Search search(&grid);
        search.SetUniqueReturns(unique);
        search.StartLeftRightSearch(x0, y0, y1);
        EXPECT_EQ(walk([&] { return search.NextLeftRightSearch(right_to_left); }), listed(order))
            << right_to_left;
      }
      // Radius rings: every listing of the cells within the radius, ring by
      // ring outward.
      {
        const int max_radius = below(8);
        const int cx = x0 / kSize;
        const int cy = y0 / kSize;
        // A multiset ignores the order inside a ring but still counts repeats: an element listed
        // in three cells within the radius must be returned three times. The order of the rings is
        // checked separately in the loop below.
        std::multiset<Boxed *> expected;
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            if (std::abs(x - cx) + std::abs(y - cy) <= max_radius)
              for (Boxed *e : cell_list(x, y))
                expected.insert(e);
        Search search(&grid);
        search.StartRadiusSearch(x0, y0, max_radius);
        std::multiset<Boxed *> walked;
        int last_ring = 0;
        for (Boxed *e; (e = search.NextRadiusSearch()) != nullptr;) {
          walked.insert(e);
          // The ring number is the count of sideways plus up or down steps from the centre cell,
          // the same measure that selects the expected cells. It may stay level between returns
          // but must not fall.
          const int ring = std::abs(search.GridX() - cx) + std::abs(search.GridY() - cy);
          EXPECT_GE(ring, last_ring);
          last_ring = ring;
        }
        EXPECT_EQ(walked, expected);
      }
    }
  }
}

// The side facing back against dir of a box, as NearestFacingEdge reads it.
static int FacingSide(const TBOX &box, BlobNeighbourDir dir) {
  // Going left, the first part of a box to be met is its right side; going down it is the top. The
  // default case serves BND_ABOVE, which meets the bottom.
  switch (dir) {
    case BND_LEFT:
      return box.right();
    case BND_BELOW:
      return box.top();
    case BND_RIGHT:
      return box.left();
    default:
      return box.bottom();
  }
}

// The nearest facing side found by looking at every element's box.
template <class Accept>
static bool NearestByEveryBox(const std::vector<std::unique_ptr<Boxed>> &elements, const TBOX &rect,
                              BlobNeighbourDir dir, Accept accept, int *best) {
  // Toward higher coordinates the nearest side is the smallest one, toward lower coordinates the
  // largest.
  const bool toward_high = dir == BND_RIGHT || dir == BND_ABOVE;
  bool found = false;
  for (const auto &e : elements) {
    const int side = FacingSide(e->bounding_box(), dir);
    // The first accepted side is taken whatever *best holds. Without the found test, a caller's
    // starting 0 would beat a side at 40 when looking right. When nothing qualifies, *best is left
    // alone.
    if (rect.overlap(e->bounding_box()) && accept(e.get()) &&
        (!found || (toward_high ? side < *best : side > *best))) {
      *best = side;
      found = true;
    }
  }
  return found;
}

// The nearest facing side in a strip, read a line of cells at a time and
// stopped early, is the one a whole rectangle walk of the strip finds and the
// one every element's box gives, for each direction, with a filter that
// depends on the side itself as the image finder's does.
TEST(BBGrid, NearestFacingEdgeMatchesTheWholeWalk) {
  const BlobNeighbourDir kDirs[] = {BND_LEFT, BND_BELOW, BND_RIGHT, BND_ABOVE};
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto below = [&random](int n) { return static_cast<int>(random() % n); };
    // The origin (5, 3) is not a multiple of the cell size, so x = 14 is still in column 0 and x =
    // 15 starts column 1. Code that divided by the cell size without subtracting the origin would
    // show up here.
    Grid grid(10, ICOORD(5, 3), ICOORD(305, 203));
    std::vector<std::unique_ptr<Boxed>> elements;
    std::set<const Boxed *> taken;
    const int count = 1 + below(60);
    for (int i = 0; i < count; ++i) {
      const int left = 5 + below(290);
      const int bottom = 3 + below(190);
      const int width = below(4) == 0 ? below(70) : below(10);
      const int height = below(4) == 0 ? below(50) : below(10);
      elements.push_back(std::make_unique<Boxed>(
          TBOX(left, bottom, std::min(305, left + width), std::min(203, bottom + height))));
      grid.InsertBBox(true, true, elements.back().get());
      // About two elements in three are taken. The others stay in the grid, so the search has to
      // pass over boxes that the filter refuses.
      if (below(3) != 0) {
        taken.insert(elements.back().get());
      }
    }
    for (int r = 0; r < 20; ++r) {
      const int x0 = 5 + below(300);
      const int y0 = 3 + below(200);
      const TBOX rect(x0, y0, std::min(305, x0 + below(300)), std::min(203, y0 + below(200)));
      for (BlobNeighbourDir dir : kDirs) {
        SCOPED_TRACE("walk " + std::to_string(r) + " dir " + std::to_string(dir));
        const bool horizontal = dir == BND_LEFT || dir == BND_RIGHT;
        const bool toward_high = dir == BND_RIGHT || dir == BND_ABOVE;
        auto facing = [&](const Boxed *e) {
          const TBOX &box = e->bounding_box();
          return horizontal ? (toward_high ? box.left() : box.right())
                            : (toward_high ? box.bottom() : box.top());
        };
        // Only sides strictly inside the strip, as for the room around an
        // image, and only the taken elements.
        const int low = horizontal ? rect.left() : rect.bottom();
        const int high = horizontal ? rect.right() : rect.top();
        // The comparisons are strict: in a strip from 50 to 120 looking right, a box with its left
        // side at 50 is refused and one at 51 is accepted. The nearest box may thus be refused
        // while a farther one counts.
        auto accept = [&](const Boxed *e) {
          return taken.count(e) != 0 && facing(e) > low && facing(e) < high;
        };
        auto nearer = [&](int a, int b) { return toward_high ? a < b : a > b; };
        bool walk_found = false;
        int walk_best = 0;
        Search search(&grid);
        // Unique returns are not switched on: seeing a box again cannot change a strict minimum or
        // maximum.
        search.StartRectSearch(rect);
        for (Boxed *e; (e = search.NextRectSearch()) != nullptr;) {
          if (accept(e) && (!walk_found || nearer(facing(e), walk_best))) {
            walk_best = facing(e);
            walk_found = true;
          }
        }
        int all_best = 0;
        const bool all_found = NearestByEveryBox(elements, rect, dir, accept, &all_best);
        int best = -1;
        const bool found = grid.NearestFacingEdge(rect, dir, accept, &best);
        // Three independent answers must agree: the strip search, the full rectangle walk and the
        // scan over all elements. The values are compared only on success, as the starting numbers
        // mean nothing otherwise.
        EXPECT_EQ(found, walk_found);
        EXPECT_EQ(found, all_found);
        if (found) {
          EXPECT_EQ(best, walk_best);
          EXPECT_EQ(best, all_best);
        }
      }
    }
  }
}

// Boxes and strips that reach past the grid's edges, boxes of no width or
// height, and sides that lie behind the strip's start (the filter takes
// them): the nearest side is still the one every element's box gives. An
// inverted strip finds nothing.
TEST(BBGrid, NearestFacingEdgePastTheGridAndBehindTheStart) {
  const BlobNeighbourDir kDirs[] = {BND_LEFT, BND_BELOW, BND_RIGHT, BND_ABOVE};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto below = [&random](int n) { return static_cast<int>(random() % n); };
    Grid grid(10, ICOORD(5, 3), ICOORD(305, 203));
    std::vector<std::unique_ptr<Boxed>> elements;
    std::set<const Boxed *> taken;
    const int count = 1 + below(50);
    for (int i = 0; i < count; ++i) {
      // Left sides run from -40 to 339 around a grid that spans 5 to 305, so some boxes lie wholly
      // outside and are linked in border cells through clamping.
      const int left = -40 + below(380);
      const int bottom = -30 + below(270);
      // About a third of the boxes have no width at all. Of the rest, a quarter are up to 119 wide
      // and the others under 10.
      const int width = below(3) == 0 ? 0 : below(4) == 0 ? below(120) : below(10);
      const int height = below(3) == 0 ? 0 : below(4) == 0 ? below(90) : below(10);
      elements.push_back(
          std::make_unique<Boxed>(TBOX(left, bottom, left + width, bottom + height)));
      grid.InsertBBox(true, true, elements.back().get());
      if (below(3) != 0) {
        taken.insert(elements.back().get());
      }
    }
    // With no test against the strip, a side behind its start counts too: looking right from x =
    // 60, a box over 30..80 overlaps and gives 30, which beats any side further on. A search that
    // stops early must allow for this.
    auto accept = [&](const Boxed *e) { return taken.count(e) != 0; };
    for (int r = 0; r < 20; ++r) {
      const int x0 = -40 + below(380);
      const int y0 = -30 + below(270);
      // The factor below(3) is 0 a third of the time, giving strips of no width or height;
      // otherwise they can extend up to 398 and 298, well past the grid. They are never inverted,
      // so that case is tested apart below.
      const TBOX rect(x0, y0, x0 + below(3) * below(200), y0 + below(3) * below(150));
      for (BlobNeighbourDir dir : kDirs) {
        SCOPED_TRACE("walk " + std::to_string(r) + " dir " + std::to_string(dir));
        int all_best = 0;
        const bool all_found = NearestByEveryBox(elements, rect, dir, accept, &all_best);
        int best = -1;
        EXPECT_EQ(grid.NearestFacingEdge(rect, dir, accept, &best), all_found);
        if (all_found) {
          EXPECT_EQ(best, all_best);
        }
      }
    }
  }
  Grid grid(10, ICOORD(0, 0), ICOORD(100, 100));
  // This box covers the whole grid and the filter accepts everything, so a false result can come
  // only from the strip being inverted, first in x and then in y.
  Boxed wide(TBOX(0, 0, 100, 100));
  grid.InsertBBox(true, true, &wide);
  int best = -1;
  for (BlobNeighbourDir dir : kDirs) {
    SCOPED_TRACE(dir);
    EXPECT_FALSE(grid.NearestFacingEdge(
        TBOX(60, 20, 40, 80), dir, [](const Boxed *) { return true; }, &best));
    EXPECT_FALSE(grid.NearestFacingEdge(
        TBOX(20, 60, 80, 40), dir, [](const Boxed *) { return true; }, &best));
  }
}

TEST(BBGrid, ClearGridDataVisitsEachElementOnce) {
  Grid empty;
  // A default-built grid has no elements to visit, so the callback, which fails the test when run,
  // must not be called.
  empty.ClearGridData([](Boxed *) { FAIL(); });
  Grid grid(10, ICOORD(0, 0), ICOORD(100, 100));
  // The box covers columns and rows 0 to 5, so 36 cells point to this one object. The callback
  // deletes it, so a second visit would free it twice.
  auto *spread = new Boxed(TBOX(5, 5, 55, 55));
  grid.InsertBBox(true, true, spread);
  // A static can be used by a lambda that captures nothing. It is set to 0 by a separate statement
  // because its initial value would not return if the test ran again in the same process.
  static int freed;
  freed = 0;
  grid.ClearGridData([](Boxed *e) {
    ++freed;
    delete e;
  });
  EXPECT_EQ(freed, 1);
  grid.Clear();
  EXPECT_EQ(CountLinks(&grid), 0);
}

TEST(IntGrid, NeighbourhoodSumAndThresholds) {
  IntGrid grid(10, ICOORD(0, 0), ICOORD(50, 50));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      grid.SetCellValue(x, y, 1);
  std::unique_ptr<IntGrid> ones(grid.NeighbourhoodSum());
  // A cell of 1 among ones gives 0, not the 9 its neighbourhood adds up to. Further down, a lone 2
  // gives 2 in its own cell, while the empty cell beside it stays 0.
  EXPECT_EQ(ones->CellValue(2, 2), 0);
  grid.Clear();
  grid.SetCellValue(2, 2, 2);
  std::unique_ptr<IntGrid> single(grid.NeighbourhoodSum());
  EXPECT_EQ(single->CellValue(2, 2), 2);
  EXPECT_EQ(single->CellValue(1, 2), 0);
  EXPECT_TRUE(grid.AnyZeroInRect(TBOX(0, 0, 50, 50)));
  // This box lies wholly in cell (2, 2), which holds 2, so the zeros around it do not count.
  EXPECT_FALSE(grid.AnyZeroInRect(TBOX(21, 21, 29, 29)));
  // Exactly half of the rectangle over the qualifying cell: false.
  EXPECT_FALSE(grid.RectMostlyOverThreshold(TBOX(20, 20, 40, 30), 1));
  // Cell (2, 2) covers 100 of the 150 units of area here, above half, while the box before had 100
  // of 200.
  EXPECT_TRUE(grid.RectMostlyOverThreshold(TBOX(20, 20, 35, 30), 1));
  EXPECT_FALSE(grid.RectMostlyOverThreshold(TBOX(), 1));
}

TEST(IntGrid, ThresholdToPixNeedsPositiveNeighbours) {
  IntGrid grid(10, ICOORD(0, 0), ICOORD(50, 50));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      grid.SetCellValue(x, y, 1);
  grid.SetCellValue(2, 2, 5);
  grid.SetCellValue(0, 0, 5);
  grid.SetCellValue(4, 4, 5);
  grid.SetCellValue(4, 3, 0);
  // A cell must exceed 2 and have neighbours above 0 to be drawn. Of the three cells of 5, the one
  // at (4, 4) fails because (4, 3) below it is 0.
  Image pix = grid.ThresholdToPix(2);
  l_uint32 value = 0;
  pixGetPixel(pix, 25, 25, &value); // cell (2, 2): rows run down from the top
  EXPECT_EQ(value, 1u);
  pixGetPixel(pix, 5, 45, &value); // cell (0, 0): border neighbours stand in
  EXPECT_EQ(value, 1u);
  pixGetPixel(pix, 45, 5, &value); // cell (4, 4): a zero neighbour below
  EXPECT_EQ(value, 0u);
  l_int32 count = 0;
  pixCountPixels(pix, &count, nullptr);
  // Two cells pass, each drawn as 10 * 10 pixels, so 200 also shows that nothing else was set.
  EXPECT_EQ(count, 200);
  pix.destroy();
}

TEST(IntGrid, QuarterTurnSwapsTheShape) {
  IntGrid grid(10, ICOORD(0, 0), ICOORD(30, 20));
  grid.SetCellValue(2, 1, 7);
  // The vector holds the cosine 0 and the sine 1, a quarter turn anticlockwise that sends (x, y)
  // to (-y, x). The 30 by 20 area becomes 20 by 30, from x = -20 to 0, so the cell at x = -10, y =
  // 20 is column (-10 + 20) / 10 = 1, row 2.
  grid.Rotate(FCOORD(0.0f, 1.0f));
  EXPECT_EQ(grid.gridwidth(), 2);
  EXPECT_EQ(grid.gridheight(), 3);
  // The corner (20, 10) of the old cell turns to (-10, 20): the top-right
  // cell of the new grid, the last old cell to land there.
  EXPECT_EQ(grid.CellValue(1, 2), 7);
}

TEST(IntGridDeathTest, RotationOffTheAxesAborts) {
  IntGrid grid(10, ICOORD(0, 0), ICOORD(30, 20));
  // (0.6, 0.8) has length 1, so it is a proper rotation and fails only for being off the axes. The
  // call runs in a child process, and the pattern is a regular expression, hence the escaped
  // brackets.
  EXPECT_DEATH(grid.Rotate(FCOORD(0.6f, 0.8f)), "rotation.x\\(\\) == 0.0f");
}

TEST(BlobGrid, InsertBlobListSkipsJoinedBlobs) {
  BLOBNBOX_LIST blobs;
  BLOBNBOX_IT it(&blobs);
  it.add_to_end(testing_textord::RectBox(10, 10, 20, 20));
  BLOBNBOX *joined = testing_textord::RectBox(30, 10, 40, 20);
  // The flag is set before the insertion, which is when it is looked at.
  joined->set_joined(true);
  it.add_to_end(joined);
  BlobGrid grid(10, ICOORD(0, 0), ICOORD(100, 100));
  grid.InsertBlobList(&blobs);
  // Inserting leaves the source list as it was, with the joined blob still in it; only the grid
  // passes that blob over.
  EXPECT_EQ(blobs.length(), 2);
  std::unique_ptr<IntGrid> counts(grid.CountCellElements());
  EXPECT_EQ(counts->CellValue(1, 1), 1);
  EXPECT_EQ(counts->CellValue(3, 1), 0);
}

} // namespace
} // namespace zorvangel
