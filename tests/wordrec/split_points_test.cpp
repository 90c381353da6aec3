// Where a blob may be cut: bend angles, candidate points and the partner
// of a point straight across the outline.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../common/scoped_setting.h"
#include "blobs.h"
#include "scripted_wordrec.h"

namespace zorvangel {
namespace {

class SplitPointsTest : public ScriptedWordrecTest {
 protected:
  // Three free points (not a ring) for the angle tests.
  int Angle(TPOINT a, TPOINT b, TPOINT c) {
    EDGEPT p1, p2, p3;
    p1.pos = a;
    p2.pos = b;
    p3.pos = c;
    return wordrec_.angle_change(&p1, &p2, &p3);
  }
  // The ring's points in order from the start.
  static std::vector<EDGEPT *> Points(EDGEPT *start) {
    std::vector<EDGEPT *> points;
    EDGEPT *pt = start;
    do {
      points.push_back(pt);
      pt = pt->next;
    } while (pt != start);
    return points;
  }
};

TEST_F(SplitPointsTest, AngleChangeIsTheSignedTurnInDegrees) {
  struct Case {
    TPOINT a, b, c;
    int expected;
  };
  const Case cases[] = {
      {TPOINT(0, 0), TPOINT(10, 0), TPOINT(20, 0), 0},     // straight on
      {TPOINT(0, 0), TPOINT(10, 0), TPOINT(0, 0), 180},    // straight back
      {TPOINT(0, 0), TPOINT(10, 0), TPOINT(10, 10), 90},   // left (counter-clockwise)
      {TPOINT(0, 0), TPOINT(10, 0), TPOINT(10, -10), -90}, // right
      {TPOINT(0, 0), TPOINT(10, 0), TPOINT(20, 10), 45},
      {TPOINT(0, 0), TPOINT(10, 0), TPOINT(0, -10), -135}, // sharp right, past a right angle
      {TPOINT(0, 0), TPOINT(0, 0), TPOINT(10, 10), 0},     // a zero-length vector
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, Angle(c.a, c.b, c.c)) << c.c.x << "," << c.c.y;
  }
}

TEST_F(SplitPointsTest, InsideAngleIsStrictlyBelowTheLimit) {
  EDGEPT *ring = MakeRing(Rect(0, 0, 10, 10))[0];
  std::unique_ptr<TBLOB> blob(PolyBlob({}));
  blob->outlines = new ZORVLINE;
  blob->outlines->loop = ring;
  // A rectangle walked counter-clockwise turns +90 at each corner; walked
  // the other way, -90.
  EDGEPT *corner = ring->next;
  EXPECT_EQ(90.0f, wordrec_.point_priority(corner));
  EXPECT_FALSE(wordrec_.is_inside_angle(corner));
  EDGEPT *cw = MakeRing({TPOINT(0, 0), TPOINT(0, 10), TPOINT(10, 10), TPOINT(10, 0)})[0];
  blob->outlines->next = new ZORVLINE;
  blob->outlines->next->loop = cw;
  ScopedSetting<IntParam> at(wordrec_.chop_inside_angle, -90);
  EXPECT_FALSE(wordrec_.is_inside_angle(cw->next));
  ScopedSetting<IntParam> above(wordrec_.chop_inside_angle, -89);
  EXPECT_TRUE(wordrec_.is_inside_angle(cw->next));
}

TEST_F(SplitPointsTest, PointHeapKeepsTheFirstFortyEight) {
  std::vector<TPOINT> positions;
  for (int i = 0; i < 60; ++i) {
    positions.push_back(TPOINT(static_cast<int16_t>(i), 0));
  }
  positions.push_back(TPOINT(30, 20));
  std::unique_ptr<TBLOB> blob(PolyBlob({positions}));
  std::vector<EDGEPT *> points = Points(blob->outlines->loop);
  PointHeap heap;
  for (int i = 1; i < 49; ++i) {
    wordrec_.add_point_to_list(&heap, points[i]); // straight on: priority 0
  }
  ASSERT_EQ(48, heap.size());
  // The sharpest point of all does not get in any more.
  wordrec_.add_point_to_list(&heap, points.back());
  EXPECT_EQ(48, heap.size());
  EXPECT_EQ(0.0f, heap.PeekTop().key());
}

TEST_F(SplitPointsTest, TurningPointWithoutXDirectionNeedsANegativeBend) {
  // Points whose neighbours share their x: x direction 0.
  std::unique_ptr<TBLOB> inward(
      PolyBlob({{TPOINT(-10, 20), TPOINT(0, 10), TPOINT(-10, 0), TPOINT(-20, 10)}}));
  std::unique_ptr<TBLOB> straight(
      PolyBlob({{TPOINT(0, 0), TPOINT(0, 10), TPOINT(0, 20), TPOINT(10, 30), TPOINT(10, -10)}}));
  PointHeap heap;
  EDGEPT *straight_pt = straight->outlines->loop->next; // bend 0
  wordrec_.new_min_point(straight_pt, &heap);
  wordrec_.new_max_point(straight_pt, &heap);
  EXPECT_TRUE(heap.empty());
  EDGEPT *turn = inward->outlines->loop->next; // (0,10): x turns back, bending right
  ASSERT_LT(wordrec_.point_priority(turn), 0.0f);
  wordrec_.new_min_point(turn, &heap);
  EXPECT_EQ(1, heap.size());
}

TEST_F(SplitPointsTest, NearPointInsertsTheFootOfThePerpendicular) {
  struct Case {
    TPOINT from, l0, l1, point;
    bool inserted;
    TPOINT expected;
  };
  const Case cases[] = {
      // A vertical segment: the foot has the point's own y.
      {TPOINT(), TPOINT(10, 0), TPOINT(10, 40), TPOINT(30, 17), true, TPOINT(10, 17)},
      // Sloped: the foot on the line, truncated.
      {TPOINT(), TPOINT(0, 0), TPOINT(40, 40), TPOINT(30, 10), true, TPOINT(20, 20)},
      // The foot next to an end: that end, no new point.
      {TPOINT(), TPOINT(10, 0), TPOINT(10, 40), TPOINT(30, 1), false, TPOINT(10, 0)},
      // Outside the segment: the nearer end (l1 on a tie).
      {TPOINT(), TPOINT(10, 0), TPOINT(10, 40), TPOINT(30, 60), false, TPOINT(10, 40)},
      {TPOINT(), TPOINT(0, 10), TPOINT(20, 10), TPOINT(10, 30), true, TPOINT(10, 10)},
  };
  for (const Case &c : cases) {
    std::unique_ptr<TBLOB> blob(PolyBlob({{c.l0, c.l1, TPOINT(-50, -50)}}));
    EDGEPT *l0 = blob->outlines->loop;
    EDGEPT *l1 = l0->next;
    EDGEPT target;
    target.pos = c.point;
    EDGEPT *result = nullptr;
    EXPECT_EQ(c.inserted, wordrec_.near_point(&target, l0, l1, &result)) << c.point.x;
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(c.expected, result->pos) << c.point.x << "," << c.point.y;
    if (c.inserted) {
      EXPECT_EQ(result, l0->next);
      EXPECT_EQ(l1, result->next);
      EXPECT_EQ(0, result->chop_mark);
    } else {
      EXPECT_EQ(l1, l0->next);
    }
  }
}

TEST_F(SplitPointsTest, VerticalProjectionFindsThePointStraightAcross) {
  // A square with a notch in its floor: the notch's top at (30,10) looks
  // straight up at the roof.
  std::unique_ptr<TBLOB> blob(PolyBlob({{TPOINT(0, 0), TPOINT(25, 0), TPOINT(30, 10), TPOINT(35, 0),
                                         TPOINT(60, 0), TPOINT(60, 60), TPOINT(0, 60)}}));
  EDGEPT *notch = blob->outlines->loop->next->next;
  ASSERT_EQ(TPOINT(30, 10), notch->pos);
  EDGEPT *partner = nullptr;
  EDGEPT_CLIST inserted;
  wordrec_.vertical_projection_point(notch, blob->outlines->loop, &partner, &inserted);
  ASSERT_NE(nullptr, partner);
  EXPECT_EQ(TPOINT(30, 60), partner->pos);
  EXPECT_EQ(1, inserted.length());
  EXPECT_EQ(8u, RingPositions(*blob->outlines).size());

  // The roof's start point carries the chop mark: the segment from it is
  // never used again.
  std::unique_ptr<TBLOB> marked(
      PolyBlob({{TPOINT(0, 0), TPOINT(25, 0), TPOINT(30, 10), TPOINT(35, 0), TPOINT(60, 0),
                 TPOINT(60, 60), TPOINT(0, 60)}}));
  EDGEPT *roof = marked->outlines->loop->prev->prev; // (60,60), the roof runs to (0,60)
  roof->chop_mark = 1;
  EDGEPT *none = nullptr;
  EDGEPT_CLIST nothing;
  wordrec_.vertical_projection_point(marked->outlines->loop->next->next, marked->outlines->loop,
                                     &none, &nothing);
  EXPECT_EQ(nullptr, none);
  EXPECT_TRUE(nothing.empty());
}

TEST_F(SplitPointsTest, CreepWalksOnWhileThePointsGetNearer) {
  // Above the flat stretch at (0,0) the outline runs down through (10,20),
  // (10,15) and (10,12), then away again.
  std::unique_ptr<TBLOB> blob(
      PolyBlob({{TPOINT(0, 0), TPOINT(20, 0), TPOINT(30, 40), TPOINT(10, 20), TPOINT(10, 15),
                 TPOINT(10, 12), TPOINT(-20, 40), TPOINT(-20, 0)}}));
  EDGEPT *critical = blob->outlines->loop;
  EDGEPT *start = critical->next->next->next;
  int best = 100000;
  EXPECT_EQ(start, wordrec_.pick_close_point(critical, start, &best));
  EXPECT_EQ(500, best);
  ScopedSetting<BoolParam> creep(wordrec_.chop_vertical_creep, true);
  best = 100000;
  EXPECT_EQ(TPOINT(10, 12), wordrec_.pick_close_point(critical, start, &best)->pos);
  EXPECT_EQ(244, best);
  // Nothing nearer than the best so far: none.
  best = 100;
  EXPECT_EQ(nullptr, wordrec_.pick_close_point(critical, start, &best));
}

} // namespace
} // namespace zorvangel
