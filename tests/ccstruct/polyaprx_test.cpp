#include "polyaprx.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blobs.h"
#include "outline_builder.h"

namespace zorvangel {
namespace {

std::vector<TPOINT> Vertices(const ZORVLINE &line) {
  std::vector<TPOINT> points;
  EDGEPT *pt = line.loop;
  do {
    points.push_back(pt->pos);
    EXPECT_EQ(pt->next->prev, pt);
    pt = pt->next;
  } while (pt != line.loop);
  return points;
}

// A 40 x 9 blob with a bumpy top: runs too short to be fixed, so the chord
// splitting decides, and its area measure shows in the debug output.
std::unique_ptr<C_OUTLINE> BumpyWideOutline() {
  std::vector<ICOORD> v = {ICOORD(0, 0), ICOORD(40, 0), ICOORD(40, 8)};
  int x = 40;
  int y = 8;
  bool up = true;
  while (x > 0) {
    x = std::max(0, x - 4);
    v.push_back(ICOORD(static_cast<int16_t>(x), static_cast<int16_t>(y)));
    if (x == 0) {
      break;
    }
    y += up ? 1 : -1;
    up = !up;
    v.push_back(ICOORD(static_cast<int16_t>(x), static_cast<int16_t>(y)));
  }
  v.push_back(ICOORD(0, static_cast<int16_t>(y)));
  return std::unique_ptr<C_OUTLINE>(MakeOutline(v));
}

// Restores the approximation parameters after a test.
class PolyApproxTest : public testing::Test {
 protected:
  void TearDown() override {
    poly_debug = false;
    poly_wide_objects_better = true;
  }
};

TEST_F(PolyApproxTest, RectangleKeepsItsFourCorners) {
  std::unique_ptr<C_OUTLINE> rect(MakeRect(0, 0, 10, 4));
  std::unique_ptr<ZORVLINE> line(ApproximateOutline(false, rect.get()));
  EXPECT_EQ(Vertices(*line),
            (std::vector<TPOINT>{TPOINT(0, 0), TPOINT(10, 0), TPOINT(10, 4), TPOINT(0, 4)}));
  EXPECT_EQ(line->bounding_box(), TBOX(0, 0, 10, 4));
  EXPECT_EQ(line->loop->vec, TPOINT(10, 0));
  EXPECT_EQ(line->loop->source_outline, nullptr);
  EXPECT_FALSE(line->is_hole);
}

TEST_F(PolyApproxTest, DetailedFeaturesRecordTheSteps) {
  std::unique_ptr<C_OUTLINE> outline = BumpyWideOutline();
  std::unique_ptr<ZORVLINE> line(ApproximateOutline(true, outline.get()));
  int total_steps = 0;
  EDGEPT *pt = line->loop;
  do {
    EXPECT_EQ(pt->source_outline, outline.get());
    EXPECT_GT(pt->step_count, 0);
    // Each vertex lies on the outline at its start step.
    EXPECT_EQ(TPOINT(outline->position_at_index(pt->start_step)), pt->pos);
    total_steps += pt->step_count;
    pt = pt->next;
  } while (pt != line->loop);
  EXPECT_EQ(total_steps, outline->pathlength());
}

TEST_F(PolyApproxTest, LongOutlinesUseTheHeap) {
  // 300 steps: beyond the fixed working array.
  std::unique_ptr<C_OUTLINE> big(MakeRect(0, 0, 100, 50));
  ASSERT_EQ(big->pathlength(), 300);
  std::unique_ptr<ZORVLINE> line(ApproximateOutline(true, big.get()));
  EXPECT_EQ(Vertices(*line),
            (std::vector<TPOINT>{TPOINT(0, 0), TPOINT(100, 0), TPOINT(100, 50), TPOINT(0, 50)}));
}

TEST_F(PolyApproxTest, StaircaseBecomesAStraightEdge) {
  std::unique_ptr<C_OUTLINE> stairs(
      MakeOutline({ICOORD(0, 0), ICOORD(2, 0), ICOORD(2, 1), ICOORD(4, 1), ICOORD(4, 2),
                   ICOORD(6, 2), ICOORD(6, 3), ICOORD(8, 3), ICOORD(8, 10), ICOORD(0, 10)}));
  std::unique_ptr<ZORVLINE> line(ApproximateOutline(false, stairs.get()));
  EXPECT_EQ(Vertices(*line),
            (std::vector<TPOINT>{TPOINT(0, 0), TPOINT(8, 3), TPOINT(8, 10), TPOINT(0, 10)}));
}

TEST_F(PolyApproxTest, WideObjectsMeasureByHeightUnlessAskedOtherwise) {
  std::unique_ptr<C_OUTLINE> outline = BumpyWideOutline();
  poly_debug = true;
  testing::internal::CaptureStderr();
  std::unique_ptr<ZORVLINE> by_height(ApproximateOutline(false, outline.get()));
  std::string height_log = testing::internal::GetCapturedStderr();
  poly_wide_objects_better = false;
  testing::internal::CaptureStderr();
  std::unique_ptr<ZORVLINE> by_width(ApproximateOutline(false, outline.get()));
  std::string width_log = testing::internal::GetCapturedStderr();
  // 9 x 9 is below the floor of 1200; 40 x 40 is above it.
  EXPECT_NE(height_log.find("Cutline:A=1200, "), std::string::npos);
  EXPECT_EQ(height_log.find("Cutline:A=1600, "), std::string::npos);
  EXPECT_NE(width_log.find("Cutline:A=1600, "), std::string::npos);
  EXPECT_NE(width_log.find("Poly2:starting at (40,8)+4=(-3,0),4 to (36,9)\n"), std::string::npos);
  // The larger tolerance keeps fewer vertices.
  EXPECT_LT(Vertices(*by_width).size(), Vertices(*by_height).size());
}

TEST_F(PolyApproxTest, HoleOutlinesApproximateToo) {
  // A clockwise outline, as holes run.
  std::unique_ptr<C_OUTLINE> hole(MakeRect(2, 2, 12, 7, true));
  std::unique_ptr<ZORVLINE> line(ApproximateOutline(false, hole.get()));
  // Clockwise corners become diagonal units, so the polygon cuts them; a
  // blob this small has the coarse tolerance of the area floor.
  EXPECT_TRUE(hole->bounding_box().contains(line->bounding_box()));
  EXPECT_EQ(Vertices(*line),
            (std::vector<TPOINT>{TPOINT(2, 2), TPOINT(3, 7), TPOINT(11, 7), TPOINT(11, 2)}));
}

TEST_F(PolyApproxTest, SinglePixelOutlines) {
  // A one-pixel blob and a one-pixel hole (whose corners merge into two
  // diagonal units) still give closed polygons.
  std::unique_ptr<C_OUTLINE> dot(MakeRect(5, 5, 6, 6));
  std::unique_ptr<ZORVLINE> dot_line(ApproximateOutline(true, dot.get()));
  EXPECT_EQ(dot_line->bounding_box(), TBOX(5, 5, 6, 6));
  std::unique_ptr<C_OUTLINE> pinhole(MakeRect(5, 5, 6, 6, true));
  std::unique_ptr<ZORVLINE> hole_line(ApproximateOutline(true, pinhole.get()));
  EXPECT_GE(Vertices(*hole_line).size(), 2u);
  EXPECT_TRUE(pinhole->bounding_box().contains(hole_line->bounding_box()));
  std::unique_ptr<C_OUTLINE> bar(MakeRect(0, 0, 1, 3, true));
  std::unique_ptr<ZORVLINE> bar_line(ApproximateOutline(false, bar.get()));
  EXPECT_TRUE(bar->bounding_box().contains(bar_line->bounding_box()));
}

} // namespace
} // namespace zorvangel
