#include <gtest/gtest.h>

#include "stridemap.h"

namespace zorvangel {
namespace {

StrideMap TwoImages() {
  StrideMap map;
  map.SetStride({{2, 3}, {1, 2}});
  return map;
}

TEST(StrideMapTest, ShapeAndIncrements) {
  StrideMap map = TwoImages();
  EXPECT_EQ(map.DimensionSize(FLEX_BATCH), 2);
  EXPECT_EQ(map.DimensionSize(FLEX_HEIGHT), 2);
  EXPECT_EQ(map.DimensionSize(FLEX_WIDTH), 3);
  EXPECT_EQ(map.TIncrement(FLEX_BATCH), 6);
  EXPECT_EQ(map.TIncrement(FLEX_HEIGHT), 3);
  EXPECT_EQ(map.TIncrement(FLEX_WIDTH), 1);
  EXPECT_EQ(map.TimestepCount(), 12);
}

TEST(StrideMapTest, IncrementVisitsValidPositionsOnly) {
  StrideMap map = TwoImages();
  StrideMap::Index index(map);
  std::vector<int> visited;
  do {
    visited.push_back(index.t());
  } while (index.Increment());
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(index.t(), 0);
}

TEST(StrideMapTest, DecrementMirrorsIncrement) {
  StrideMap map = TwoImages();
  StrideMap::Index first(map);
  EXPECT_FALSE(first.Decrement());
  StrideMap::Index second(map, 1, 0, 0);
  EXPECT_TRUE(second.Decrement());
  EXPECT_EQ(second.t(), 5);
  EXPECT_EQ(second.index(FLEX_BATCH), 0);
  EXPECT_EQ(second.index(FLEX_HEIGHT), 1);
  EXPECT_EQ(second.index(FLEX_WIDTH), 2);
  StrideMap::Index last(map);
  last.InitToLastOfBatch(last.MaxIndexOfDim(FLEX_BATCH));
  std::vector<int> visited;
  do {
    visited.push_back(last.t());
  } while (last.Decrement());
  EXPECT_EQ(visited, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST(StrideMapTest, PaddingIsInvalid) {
  StrideMap map = TwoImages();
  StrideMap::Index index(map, 1, 0, 0);
  EXPECT_FALSE(index.AddOffset(1, FLEX_HEIGHT));
  EXPECT_EQ(index.t(), 9);
  StrideMap::Index neg(map);
  EXPECT_FALSE(neg.AddOffset(-1, FLEX_WIDTH));
  StrideMap::Index far(map, 0, 0, 2);
  EXPECT_TRUE(far.IsLast(FLEX_WIDTH));
  EXPECT_FALSE(far.AddOffset(1, FLEX_WIDTH));
}

TEST(StrideMapTest, ScaleReduceAndTranspose) {
  StrideMap map;
  map.SetStride({{5, 7}});
  map.ScaleXY(2, 2);
  EXPECT_EQ(map.heights(), std::vector<int>{2});
  EXPECT_EQ(map.widths(), std::vector<int>{3});
  EXPECT_EQ(map.DimensionSize(FLEX_HEIGHT), 2);
  EXPECT_EQ(map.DimensionSize(FLEX_WIDTH), 3);
  StrideMap two = TwoImages();
  StrideMap copy = two;
  copy.TransposeXY();
  EXPECT_EQ(copy.DimensionSize(FLEX_HEIGHT), 3);
  EXPECT_EQ(copy.heights(), (std::vector<int>{3, 2}));
  copy.TransposeXY();
  EXPECT_EQ(copy.heights(), two.heights());
  EXPECT_EQ(copy.widths(), two.widths());
  EXPECT_EQ(copy.TimestepCount(), two.TimestepCount());
  two.ReduceWidthTo1();
  EXPECT_EQ(two.TIncrement(FLEX_BATCH), 2);
  EXPECT_EQ(two.TIncrement(FLEX_HEIGHT), 1);
  EXPECT_EQ(two.widths(), (std::vector<int>{1, 1}));
}

TEST(StrideMapTest, EmptyList) {
  StrideMap map;
  map.SetStride({});
  EXPECT_EQ(map.DimensionSize(FLEX_BATCH), 0);
  EXPECT_EQ(map.TimestepCount(), 0);
}

} // namespace
} // namespace zorvangel
