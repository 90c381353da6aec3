// The corners a word's box gives the PAGE XML edge lists, for horizontal
// and for top-to-bottom text.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <memory>
#include <utility>
#include <vector>

#include "page_builder.h"
#include "page_engine.h"
#include "page_polygons.h"
#include "results_reading_order.h"

namespace zorvangel {
namespace {

using Points = std::vector<std::pair<int, int>>;

// The points of pts, which it destroys.
Points Take(Pta *pts) {
  Points points;
  for (int i = 0; i < ptaGetCount(pts); ++i) {
    int x = 0;
    int y = 0;
    ptaGetIPt(pts, i, &x, &y);
    points.emplace_back(x, y);
  }
  ptaDestroy(&pts);
  return points;
}

TEST(AddPointToWordPolygon, CornersByDirection) {
  constexpr int kWidth = 1000;
  constexpr int kHeight = 500;
  std::unique_ptr<Zorvangel> engine = MakePageEngine(kWidth, kHeight);
  PageBuilder builder;
  ASSERT_TRUE(builder.loaded());
  BlockPlan &block = builder.AddBlock(TBOX(0, 0, 900, 400));
  RowPlan row;
  row.offset = 350;
  // Image box: left 10, top 130, right 60, bottom 150.
  row.words.push_back(PageBuilder::Word({"a", "b"}, TBOX(10, 350, 60, 370)));
  block.rows.push_back(row);
  PAGE_RES *page = builder.Build(engine.get());
  LTRResultIterator ltr(page, engine.get(), 1, 300, 0, 0, kWidth, kHeight);
  std::unique_ptr<ResultIterator> it(ResultIterator::StartOfParagraph(ltr));

  struct Case {
    WritingDirection direction;
    Points upper;
    Points lower;
  };
  const Case cases[] = {
      {DIR_LTR, {{10, 130}, {60, 130}}, {{10, 150}, {60, 150}}},
      {DIR_RTL, {{10, 130}, {60, 130}}, {{10, 150}, {60, 150}}},
      // Transposed: the right edge bounds from above, the left from below.
      {DIR_TTB, {{130, 60}, {150, 60}}, {{130, 10}, {150, 10}}},
  };
  for (const Case &c : cases) {
    Pta *upper = ptaCreate(0);
    Pta *lower = ptaCreate(0);
    // Points are appended to what the lists hold.
    ptaAddPt(upper, 1, 1);
    AddPointToWordPolygon(it.get(), RIL_WORD, upper, lower, c.direction);
    Points want_upper = {{1, 1}};
    want_upper.insert(want_upper.end(), c.upper.begin(), c.upper.end());
    EXPECT_EQ(Take(upper), want_upper) << c.direction;
    EXPECT_EQ(Take(lower), c.lower) << c.direction;
  }
}

} // namespace
} // namespace zorvangel
