// Block regions: staircase rectangles, scanline extents, containment,
// copies, moves and masks.
#include "pdblock.h"

#include <gtest/gtest.h>

#include <allheaders.h>

#include <utility>
#include <vector>

namespace zorvangel {
namespace {

// Takes the edges as left, bottom, right, top, with y growing upwards; the same order is used for
// the rectangles expected below.
TBOX Box(int left, int bottom, int right, int top) {
  return TBOX(ICOORD(left, bottom), ICOORD(right, top));
}

// Appends the points in the order given, which for a block side must run from bottom to top. The
// nodes are allocated here and never deleted here, so they belong to the list they are added to.
void SetSide(ICOORDELT_LIST *side, std::initializer_list<std::pair<int, int>> points) {
  ICOORDELT_IT it(side);
  for (const auto &p : points) {
    it.add_to_end(new ICOORDELT(p.first, p.second));
  }
}

// A block whose left side steps in from x 10 to x 0 at y 20.
void MakeStaircase(PDBLK *block) {
  ICOORDELT_LIST left, right;
  // Each point gives the side's x from its own y up to the next point's y, and the last one only
  // closes the top. The left side is therefore at x 10 for rows 0 to 19 and at x 0 for rows 20 to
  // 39.
  SetSide(&left, {{10, 0}, {0, 20}, {0, 40}});
  SetSide(&right, {{90, 0}, {90, 40}});
  // The points move into the block and leave both lists empty, as the checks below confirm, so the
  // lists can go out of scope without touching the block.
  block->set_sides(&left, &right);
  // The box is set separately because set_sides does not have to agree with it; callers must keep
  // the two consistent themselves.
  block->set_bounding_box(Box(0, 0, 90, 40));
  EXPECT_TRUE(left.empty());
  EXPECT_TRUE(right.empty());
}

struct Rect {
  int left, bottom, right, top;
  bool operator==(const Rect &o) const {
    return left == o.left && bottom == o.bottom && right == o.right && top == o.top;
  }
};

std::vector<Rect> Rectangles(PDBLK *block) {
  std::vector<Rect> result;
  BLOCK_RECT_IT it(block);
  ICOORD bleft, tright;
  // start_block has to come first, since it places the iterator on the first rectangle;
  // bounding_box then fills in both corners for the current one.
  for (it.start_block(); !it.cycled_rects(); it.forward()) {
    it.bounding_box(bleft, tright);
    result.push_back({bleft.x(), bleft.y(), tright.x(), tright.y()});
  }
  return result;
}

TEST(PdblkTest, RectangleBlock) {
  PDBLK block(0, 0, 100, 50);
  EXPECT_EQ(block.bounding_box(), Box(0, 0, 100, 50));
  EXPECT_EQ(block.poly_block(), nullptr);
  EXPECT_EQ(block.index(), 0);
  std::vector<Rect> expected = {{0, 0, 100, 50}};
  EXPECT_EQ(Rectangles(&block), expected);
  // Edges count on all four sides.
  EXPECT_TRUE(block.contains(ICOORD(100, 50)));
  EXPECT_TRUE(block.contains(ICOORD(0, 0)));
  EXPECT_FALSE(block.contains(ICOORD(101, 50)));
  EXPECT_FALSE(block.contains(ICOORD(50, -1)));
  BLOCK_LINE_IT lines(&block);
  int16_t width = 0;
  // get_line returns the left x and writes the width through its second argument. A block 50 high
  // has rows 0 to 49, so y 50 counts as an edge for contains but is not a row.
  EXPECT_EQ(lines.get_line(49, width), 0);
  EXPECT_EQ(width, 100);
  EXPECT_EQ(lines.get_line(0, width), 0);
  EXPECT_EQ(width, 100);
}

TEST(PdblkDeathTest, LineOutsideBlockAborts) {
  PDBLK block(0, 0, 100, 50);
  BLOCK_LINE_IT lines(&block);
  int16_t width = 0;
  // The call runs in a child process, so the abort leaves this iterator usable for the second
  // check.
  EXPECT_DEATH(lines.get_line(50, width),
               "BLOCK_LINE_IT::get_line:Error:Y coordinate in block out of bounds:Y=50");
  EXPECT_DEATH(lines.get_line(-1, width), "Y coordinate in block out of bounds:Y=-1");
}

TEST(PdblkDeathTest, SidesShorterThanBoxAbort) {
  // The box says the block reaches y 60, the sides stop at 40.
  PDBLK block;
  ICOORDELT_LIST left, right;
  SetSide(&left, {{0, 0}, {0, 40}});
  SetSide(&right, {{10, 0}, {10, 40}});
  block.set_sides(&left, &right);
  block.set_bounding_box(Box(0, 0, 10, 60));
  BLOCK_LINE_IT lines(&block);
  int16_t width = 0;
  EXPECT_EQ(lines.get_line(39, width), 0);
  // Row 50 lies inside the box, so it gets past the bounds check and fails later, when no
  // rectangle covers it. That is why the message differs from the one for a row outside the box.
  EXPECT_DEATH(lines.get_line(50, width),
               "BLOCK_LINE_IT::get_line:Error:Can't find rectangle for line:Y=50");
}

TEST(PdblkTest, StaircaseRectanglesAndLines) {
  PDBLK block;
  MakeStaircase(&block);
  // A new rectangle starts at each height where a side has an inner point. Only the left side has
  // one, at y 20, so the right edge stays at 90 in both.
  std::vector<Rect> expected = {{10, 0, 90, 20}, {0, 20, 90, 40}};
  EXPECT_EQ(Rectangles(&block), expected);
  BLOCK_LINE_IT lines(&block);
  int16_t width = 0;
  // Asking for row 25 first puts the iterator on the upper rectangle, so the loop's first row, 0,
  // already needs a step back.
  EXPECT_EQ(lines.get_line(25, width), 0);
  EXPECT_EQ(width, 90);
  // A sweep up, then a jump back down: both find their rectangle.
  for (int y = 0; y < 40; ++y) {
    int16_t start = lines.get_line(y, width);
    // Row 20 belongs to the upper rectangle: the start changes from 10 to 0 there, and the width
    // from 90 - 10 = 80 to 90.
    EXPECT_EQ(start, y < 20 ? 10 : 0) << y;
    EXPECT_EQ(width, y < 20 ? 80 : 90) << y;
  }
  EXPECT_EQ(lines.get_line(5, width), 10);
  EXPECT_EQ(width, 80);
  // This point is within the bounding box but left of x 10 at that height, so containment has to
  // go by the rectangles and not by the box.
  EXPECT_FALSE(block.contains(ICOORD(5, 10)));
  EXPECT_TRUE(block.contains(ICOORD(5, 30)));
  // The rectangles share the height 20.
  EXPECT_TRUE(block.contains(ICOORD(5, 20)));
}

TEST(PdblkTest, StaircaseWithStepsOnBothSides) {
  PDBLK block;
  ICOORDELT_LIST left, right;
  SetSide(&left, {{0, 0}, {5, 10}, {5, 30}});
  SetSide(&right, {{50, 0}, {60, 20}, {60, 30}});
  block.set_sides(&left, &right);
  block.set_bounding_box(Box(0, 0, 60, 30));
  // The sides step at different heights, so there are two cuts: at y 10 the left moves from 0 to
  // 5, and at y 20 the right moves from 50 to 60. The middle rectangle combines the new left with
  // the old right.
  std::vector<Rect> expected = {{0, 0, 50, 10}, {5, 10, 50, 20}, {5, 20, 60, 30}};
  EXPECT_EQ(Rectangles(&block), expected);
}

TEST(PdblkTest, AssignmentCopiesSidesAndBoxOnly) {
  PDBLK source;
  MakeStaircase(&source);
  source.set_poly_block(new POLY_BLOCK(Box(0, 0, 90, 40), PBT_TABLE));
  source.set_index(7);
  PDBLK target(1, 2, 3, 4);
  target.set_index(3);
  // The sides and box of the target are replaced, while its polygon stays null and its index stays
  // 3. Code that needs those two has to copy them itself.
  target = source;
  EXPECT_EQ(target.bounding_box(), Box(0, 0, 90, 40));
  EXPECT_EQ(target.poly_block(), nullptr);
  EXPECT_EQ(target.index(), 3);
  std::vector<Rect> expected = {{10, 0, 90, 20}, {0, 20, 90, 40}};
  EXPECT_EQ(Rectangles(&target), expected);
  // The copy is independent of the source.
  source.move(ICOORD(100, 0));
  EXPECT_EQ(Rectangles(&target), expected);
}

TEST(PdblkTest, MoveShiftsSidesAndBoxNotPolygon) {
  PDBLK block(0, 0, 10, 10);
  block.set_poly_block(new POLY_BLOCK(Box(0, 0, 10, 10), PBT_FLOWING_TEXT));
  // Only the rectangle side of the block moves: x 0..10 becomes 5..15 and y 0..10 becomes -5..5. A
  // caller that wants the polygon to follow must move it as well.
  block.move(ICOORD(5, -5));
  EXPECT_EQ(block.bounding_box(), Box(5, -5, 15, 5));
  std::vector<Rect> expected = {{5, -5, 15, 5}};
  EXPECT_EQ(Rectangles(&block), expected);
  EXPECT_EQ(*block.poly_block()->bounding_box(), Box(0, 0, 10, 10));
}

TEST(PdblkTest, MaskWithoutPolygonIsFull) {
  PDBLK block(10, 20, 40, 60);
  TBOX mask_box;
  // The rotation is a (cosine, sine) pair, so (1, 0) means no turn. The box comes back in block
  // coordinates, while the image's own pixels start at 0.
  Image mask = block.render_mask(FCOORD(1.0f, 0.0f), &mask_box);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(pixGetWidth(mask), 30);
  EXPECT_EQ(pixGetHeight(mask), 40);
  EXPECT_EQ(pixGetDepth(mask), 1);
  EXPECT_EQ(mask_box, Box(10, 20, 40, 60));
  l_int32 count = 0;
  pixCountPixels(mask, &count, nullptr);
  EXPECT_EQ(count, 30 * 40);
  mask.destroy();
}

TEST(PdblkTest, MaskOfPolygonLeavesOutsideClear) {
  PDBLK block(0, 0, 20, 10);
  // A triangle over the left half of the box's bottom: (0,0), (10,0), (0,10).
  ICOORDELT_LIST vertices;
  SetSide(&vertices, {{0, 0}, {10, 0}, {0, 10}});
  block.set_poly_block(new POLY_BLOCK(&vertices, PBT_FLOWING_TEXT));
  // The box pointer may be null when only the image is wanted. The image size still comes from the
  // block's box, 20 x 10, and not from the smaller triangle.
  Image mask = block.render_mask(FCOORD(1.0f, 0.0f), nullptr);
  ASSERT_NE(mask, nullptr);
  ASSERT_EQ(pixGetWidth(mask), 20);
  ASSERT_EQ(pixGetHeight(mask), 10);
  // The expected pixels come from the polygon's scanline runs, so the mask and PB_LINE_IT must
  // agree on every pixel, edges included.
  PB_LINE_IT lines(block.poly_block());
  l_int32 expected_count = 0;
  for (int y = 0; y < 10; ++y) {
    ICOORDELT_LIST *runs = lines.get_line(y);
    ICOORDELT_IT it(runs);
    std::vector<bool> inside(20, false);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      // A run stores its start in x() and its length in y(), so the end is exclusive: (0, 10)
      // covers x 0 to 9.
      for (int x = it.data()->x(); x < it.data()->x() + it.data()->y(); ++x) {
        inside[x] = true;
      }
    }
    // The list returned by get_line belongs to the caller.
    delete runs;
    // Image row 0 is the top of the box.
    int row = 9 - y;
    for (int x = 0; x < 20; ++x) {
      l_uint32 value = 0;
      pixGetPixel(mask, x, row, &value);
      EXPECT_EQ(value, inside[x] ? 1u : 0u) << x << "," << y;
      expected_count += inside[x] ? 1 : 0;
    }
  }
  l_int32 count = 0;
  pixCountPixels(mask, &count, nullptr);
  EXPECT_EQ(count, expected_count);
  // Two counts of zero would also be equal, so this makes sure something was drawn.
  EXPECT_GT(count, 0);
  // The bottom row runs from x 0 to 9, the top row holds x 0 only.
  struct Probe {
    int x, row;
    l_uint32 expected;
  };
  // Fixed pixels catch a mistake that the runs and the mask might share. The slanted edge crosses
  // y 0.5 at x 9.5 and y 9.5 at x 0.5; adding 0.5 and truncating gives run ends of 10 and 1.
  const Probe probes[] = {{0, 9, 1}, {9, 9, 1}, {10, 9, 0}, {0, 0, 1}, {1, 0, 0}, {19, 0, 0}};
  for (const Probe &p : probes) {
    // No 1-bit pixel can hold 7, so a read that stored nothing would fail the comparison.
    l_uint32 value = 7;
    pixGetPixel(mask, p.x, p.row, &value);
    EXPECT_EQ(value, p.expected) << p.x << "," << p.row;
  }
  mask.destroy();
}

TEST(PdblkTest, MaskRotatedAQuarterTurn) {
  PDBLK block(0, 0, 30, 10);
  TBOX mask_box;
  Image mask = block.render_mask(FCOORD(0.0f, 1.0f), &mask_box);
  ASSERT_NE(mask, nullptr);
  // A quarter turn maps (x, y) to (-y, x), so the corner (30, 10) lands on (-10, 30), and the
  // mask's width and height swap.
  EXPECT_EQ(mask_box, Box(-10, 0, 0, 30));
  EXPECT_EQ(pixGetWidth(mask), 10);
  EXPECT_EQ(pixGetHeight(mask), 30);
  mask.destroy();
}

TEST(PdblkTest, MaskOfEmptyBlockIsNoImage) {
  // Left and right are both 5, so the block has height but no width. Callers of render_mask must
  // be ready for a null image.
  PDBLK block(5, 5, 5, 20);
  TBOX mask_box;
  Image mask = block.render_mask(FCOORD(1.0f, 0.0f), &mask_box);
  EXPECT_EQ(mask, nullptr);
  EXPECT_EQ(mask_box.width(), 0);
}

} // namespace
} // namespace zorvangel
