#include <allheaders.h>

#include <map>
#include <memory>
#include <random>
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
CLISTIZEH(Boxed)

namespace {

using Grid = BBGrid<Boxed, Boxed_CLIST, Boxed_C_IT>;
using Search = GridSearch<Boxed, Boxed_CLIST, Boxed_C_IT>;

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
  EXPECT_EQ(grid.gridwidth(), 7);
  EXPECT_EQ(grid.gridheight(), 4);
  GridBase unit(0, ICOORD(0, 0), ICOORD(100, 50));
  EXPECT_EQ(unit.gridsize(), 1);
  EXPECT_EQ(unit.gridwidth(), 100);
  int x, y;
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
  grid.InsertBBox(true, true, &element);
  grid.InsertBBox(true, true, &element); // again: still one link per cell
  std::unique_ptr<IntGrid> counts(grid.CountCellElements());
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(counts->CellValue(x, y), (x >= 2 && x <= 4 && y <= 1) ? 1 : 0) << x << "," << y;
  Search full(&grid);
  full.StartFullSearch();
  EXPECT_EQ(full.NextFullSearch(), &element);
  EXPECT_EQ(full.NextFullSearch(), nullptr);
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
  EXPECT_EQ(counts->CellValue(9, 0), 1);
  Boxed empty{TBOX()};
  Grid grid2(10, ICOORD(0, 0), ICOORD(100, 100));
  grid2.InsertBBox(true, true, &empty);
  EXPECT_EQ(CountLinks(&grid2), 0);
  grid2.InsertBBox(false, false, &empty);
  std::unique_ptr<IntGrid> counts2(grid2.CountCellElements());
  EXPECT_EQ(counts2->CellValue(9, 9), 1);
}

TEST(BBGrid, EqualBoxesKeepInsertionOrderAndCellsSortByLeft) {
  Grid grid(50, ICOORD(0, 0), ICOORD(100, 100));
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
  auto at = [&](int x, int y) { return cells[y * 3 + x].get(); };
  Search search(&grid);
  search.StartRadiusSearch(15, 15, 1);
  std::vector<Boxed *> order;
  for (Boxed *e; (e = search.NextRadiusSearch()) != nullptr;)
    order.push_back(e);
  EXPECT_EQ(order, (std::vector<Boxed *>{at(1, 1), at(0, 1), at(1, 0), at(2, 1), at(1, 2)}));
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
  search.StartUpDownSearch(0, 25, 25);
  EXPECT_EQ(search.NextUpDownSearch(true), &left);
  EXPECT_EQ(search.NextUpDownSearch(true), &low);
  EXPECT_EQ(search.NextUpDownSearch(true), nullptr);
}

TEST(GridSearch, RemoveReturnedElementKeepsTheWalk) {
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
    auto below = [&random](int n) { return static_cast<int>(random() % n); };
    Grid grid(10, ICOORD(0, 0), ICOORD(200, 150));
    std::vector<std::unique_ptr<Boxed>> elements;
    for (int i = 0; i < 60; ++i) {
      const int left = below(200);
      const int bottom = below(150);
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
      search.SetUniqueReturns(true);
      search.StartRectSearch(rect);
      std::vector<const Boxed *> walked;
      for (Boxed *e = search.NextRectSearch(); e != nullptr; e = search.NextRectSearch()) {
        walked.push_back(e);
      }
      std::map<std::pair<int, int>, const Boxed *> by_place;
      for (const Boxed *e : walked) {
        int rank = -1;
        int index = -1;
        ASSERT_TRUE(grid.RectSearchPlace(rect, e, &rank, &index));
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

TEST(BBGrid, ClearGridDataVisitsEachElementOnce) {
  Grid empty;
  empty.ClearGridData([](Boxed *) { FAIL(); });
  Grid grid(10, ICOORD(0, 0), ICOORD(100, 100));
  auto *spread = new Boxed(TBOX(5, 5, 55, 55));
  grid.InsertBBox(true, true, spread);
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
  EXPECT_EQ(ones->CellValue(2, 2), 0);
  grid.Clear();
  grid.SetCellValue(2, 2, 2);
  std::unique_ptr<IntGrid> single(grid.NeighbourhoodSum());
  EXPECT_EQ(single->CellValue(2, 2), 2);
  EXPECT_EQ(single->CellValue(1, 2), 0);
  EXPECT_TRUE(grid.AnyZeroInRect(TBOX(0, 0, 50, 50)));
  EXPECT_FALSE(grid.AnyZeroInRect(TBOX(21, 21, 29, 29)));
  // Exactly half of the rectangle over the qualifying cell: false.
  EXPECT_FALSE(grid.RectMostlyOverThreshold(TBOX(20, 20, 40, 30), 1));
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
  EXPECT_EQ(count, 200);
  pix.destroy();
}

TEST(IntGrid, QuarterTurnSwapsTheShape) {
  IntGrid grid(10, ICOORD(0, 0), ICOORD(30, 20));
  grid.SetCellValue(2, 1, 7);
  grid.Rotate(FCOORD(0.0f, 1.0f));
  EXPECT_EQ(grid.gridwidth(), 2);
  EXPECT_EQ(grid.gridheight(), 3);
  // The corner (20, 10) of the old cell turns to (-10, 20): the top-right
  // cell of the new grid, the last old cell to land there.
  EXPECT_EQ(grid.CellValue(1, 2), 7);
}

TEST(IntGridDeathTest, RotationOffTheAxesAborts) {
  IntGrid grid(10, ICOORD(0, 0), ICOORD(30, 20));
  EXPECT_DEATH(grid.Rotate(FCOORD(0.6f, 0.8f)), "rotation.x\\(\\) == 0.0f");
}

TEST(BlobGrid, InsertBlobListSkipsJoinedBlobs) {
  BLOBNBOX_LIST blobs;
  BLOBNBOX_IT it(&blobs);
  it.add_to_end(testing_textord::RectBox(10, 10, 20, 20));
  BLOBNBOX *joined = testing_textord::RectBox(30, 10, 40, 20);
  joined->set_joined(true);
  it.add_to_end(joined);
  BlobGrid grid(10, ICOORD(0, 0), ICOORD(100, 100));
  grid.InsertBlobList(&blobs);
  EXPECT_EQ(blobs.length(), 2);
  std::unique_ptr<IntGrid> counts(grid.CountCellElements());
  EXPECT_EQ(counts->CellValue(1, 1), 1);
  EXPECT_EQ(counts->CellValue(3, 1), 0);
}

} // namespace
} // namespace zorvangel
