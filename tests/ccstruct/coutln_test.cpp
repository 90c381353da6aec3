#include "coutln.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <leptonica/allheaders.h>

#include "crakedge.h"
#include "outline_builder.h"

namespace zorvangel {
namespace {

std::vector<int> Codes(const C_OUTLINE &outline) {
  std::vector<int> codes;
  for (int i = 0; i < outline.pathlength(); ++i) {
    codes.push_back(outline.chain_code(i));
  }
  return codes;
}

TEST(COutlineTest, UnitSquareClockwiseThenReversed) {
  // Up, right, down, left from the origin: clockwise with y up.
  DIR128 steps[] = {StepDir(0, 1), StepDir(1, 0), StepDir(0, -1), StepDir(-1, 0)};
  C_OUTLINE square(ICOORD(0, 0), steps, 4);
  EXPECT_EQ(square.pathlength(), 4);
  EXPECT_EQ(square.bounding_box(), TBOX(0, 0, 1, 1));
  EXPECT_EQ(square.turn_direction(), -128);
  EXPECT_EQ(square.area(), -1);
  EXPECT_EQ(square.outer_area(), -1);
  square.reverse();
  EXPECT_EQ(square.turn_direction(), 128);
  EXPECT_EQ(square.area(), 1);
  EXPECT_EQ(square.outer_area(), 1);
  EXPECT_EQ(square.start_pos(), ICOORD(0, 0));
  EXPECT_EQ(Codes(square), (std::vector<int>{2, 3, 0, 1}));
}

TEST(COutlineTest, StepsArePackedFourToAByteLowBitsFirst) {
  std::unique_ptr<C_OUTLINE> rect(MakeRect(0, 0, 3, 2));
  // Right x3, up x2, left x3, down x2.
  EXPECT_EQ(Codes(*rect), (std::vector<int>{2, 2, 2, 3, 3, 0, 0, 0, 1, 1}));
  EXPECT_EQ(rect->step(3), ICOORD(0, 1));
  EXPECT_EQ(rect->step_dir(5), DIR128(0));
  EXPECT_EQ(C_OUTLINE::chain_step(6), ICOORD(1, 0));
  EXPECT_EQ(rect->area(), 6);
}

TEST(COutlineTest, FakeOutlineStandsForItsBox) {
  C_OUTLINE_LIST list;
  C_OUTLINE::FakeOutline(TBOX(10, 20, 30, 40), &list);
  ASSERT_EQ(list.length(), 1);
  C_OUTLINE_IT it(&list);
  C_OUTLINE *fake = it.data();
  EXPECT_EQ(fake->pathlength(), 0);
  EXPECT_EQ(fake->start_pos(), ICOORD(10, 40));
  EXPECT_EQ(fake->outer_area(), 400);
  EXPECT_EQ(fake->area(), 0);
  EXPECT_EQ(fake->turn_direction(), 128);
  EXPECT_EQ(fake->winding_number(ICOORD(20, 30)), 0);
  EXPECT_EQ(fake->count_transitions(0), -2);
  EXPECT_EQ(fake->count_transitions(-1), 2);
  EXPECT_TRUE(fake->IsLegallyNested());
}

TEST(COutlineTest, BinaryOffsetsOfAFakeOutlineAreNone) {
  // A step-less outline has no steps to wrap around.
  C_OUTLINE_LIST list;
  C_OUTLINE::FakeOutline(TBOX(0, 0, 5, 5), &list);
  C_OUTLINE_IT it(&list);
  it.data()->ComputeBinaryOffsets();
  EXPECT_FALSE(it.data()->has_edge_offsets());
}

TEST(COutlineTest, DirectionsConstructorDropsASpurButKeepsItInTheBox) {
  // A 2 x 2 square with a right-left spur after the first step.
  std::vector<DIR128> steps = {StepDir(1, 0),  StepDir(1, 0), StepDir(-1, 0), StepDir(1, 0),
                               StepDir(0, 1),  StepDir(0, 1), StepDir(-1, 0), StepDir(-1, 0),
                               StepDir(0, -1), StepDir(0, -1)};
  C_OUTLINE outline(ICOORD(0, 0), steps.data(), static_cast<int16_t>(steps.size()));
  EXPECT_EQ(outline.pathlength(), 8);
  EXPECT_EQ(Codes(outline), (std::vector<int>{2, 2, 3, 3, 0, 0, 1, 1}));
  // The spur's far point (2, 0) lies within the square's box anyway; the
  // spur below reaches out of it.
  std::vector<DIR128> down_spur = {StepDir(1, 0),  StepDir(0, -1), StepDir(0, 1),  StepDir(1, 0),
                                   StepDir(0, 1),  StepDir(0, 1),  StepDir(-1, 0), StepDir(-1, 0),
                                   StepDir(0, -1), StepDir(0, -1)};
  C_OUTLINE spurred(ICOORD(0, 0), down_spur.data(), static_cast<int16_t>(down_spur.size()));
  EXPECT_EQ(spurred.pathlength(), 8);
  EXPECT_EQ(spurred.bounding_box(), TBOX(0, -1, 2, 2));
  EXPECT_EQ(spurred.area(), 4);
}

TEST(COutlineTest, ReversalAcrossTheStartMovesTheStart) {
  // From (0, 3): down onto the square (0, 0)-(2, 2), around it and back up.
  std::vector<DIR128> path = {StepDir(0, -1), StepDir(0, -1), StepDir(0, -1), StepDir(1, 0),
                              StepDir(1, 0),  StepDir(0, 1),  StepDir(0, 1),  StepDir(-1, 0),
                              StepDir(-1, 0), StepDir(0, 1)};
  C_OUTLINE outline(ICOORD(0, 3), path.data(), static_cast<int16_t>(path.size()));
  EXPECT_EQ(outline.start_pos(), ICOORD(0, 2));
  EXPECT_EQ(outline.pathlength(), 8);
  EXPECT_EQ(Codes(outline), (std::vector<int>{1, 1, 2, 2, 3, 3, 0, 0}));
  EXPECT_EQ(outline.area(), 4);
  // The dropped spur still counts for the box.
  EXPECT_EQ(outline.bounding_box(), TBOX(0, 0, 2, 3));
}

TEST(COutlineDeathTest, DirectionsMustCloseAndLeaveFourSteps) {
  std::vector<DIR128> open = {StepDir(1, 0), StepDir(0, 1), StepDir(-1, 0), StepDir(-1, 0)};
  EXPECT_DEATH({ C_OUTLINE outline(ICOORD(0, 0), open.data(), 4); },
               "pos.x\\(\\) == startpt.x\\(\\)");
  std::vector<DIR128> back = {StepDir(1, 0), StepDir(-1, 0)};
  EXPECT_DEATH({ C_OUTLINE outline(ICOORD(0, 0), back.data(), 2); }, "stepcount >= 4");
}

TEST(COutlineTest, WindingNumbers) {
  std::unique_ptr<C_OUTLINE> ccw(MakeRect(0, 0, 10, 10));
  std::unique_ptr<C_OUTLINE> cw(MakeRect(0, 0, 10, 10, true));
  EXPECT_EQ(ccw->winding_number(ICOORD(5, 5)), 1);
  EXPECT_EQ(cw->winding_number(ICOORD(5, 5)), -1);
  EXPECT_EQ(ccw->winding_number(ICOORD(15, 5)), 0);
  EXPECT_EQ(ccw->winding_number(ICOORD(0, 5)), INTERSECTING);
  EXPECT_EQ(ccw->winding_number(ICOORD(10, 5)), INTERSECTING);
}

// The winding number a step at a time, as defined: upward crossings of the
// point's row right of it count +1, downward ones -1, a step through the
// point makes it INTERSECTING.
int16_t PlainWindingNumber(const C_OUTLINE &outline, ICOORD point) {
  ICOORD vec = outline.start_pos();
  vec -= point;
  int16_t count = 0;
  for (int s = 0; s < outline.pathlength(); ++s) {
    ICOORD step = outline.step(s);
    if (vec.y() <= 0 && vec.y() + step.y() > 0) {
      int32_t cross = vec * step;
      if (cross == 0) {
        return INTERSECTING;
      }
      count += cross > 0 ? 1 : 0;
    } else if (vec.y() > 0 && vec.y() + step.y() <= 0) {
      int32_t cross = vec * step;
      if (cross == 0) {
        return INTERSECTING;
      }
      count -= cross < 0 ? 1 : 0;
    }
    vec += step;
  }
  return count;
}

// Steps far from the point's row are passed over four at a time; every
// point in and around outlines tall and short, of step counts that do and do
// not fill the last byte, either way round, gets the plain answer.
TEST(COutlineTest, WindingNumbersMatchTheStepByStepCount) {
  std::vector<std::unique_ptr<C_OUTLINE>> outlines;
  outlines.emplace_back(MakeOutline({ICOORD(0, 0), ICOORD(6, 0), ICOORD(6, 2), ICOORD(8, 2),
                                     ICOORD(8, 3), ICOORD(9, 3), ICOORD(9, 9), ICOORD(4, 9),
                                     ICOORD(4, 8), ICOORD(2, 8), ICOORD(2, 5), ICOORD(0, 5)}));
  // A comb: long teeth up and down, so whole bytes lie far above and below.
  outlines.emplace_back(MakeOutline({ICOORD(0, 0), ICOORD(13, 0), ICOORD(13, 30), ICOORD(11, 30),
                                     ICOORD(11, 4), ICOORD(9, 4), ICOORD(9, 27), ICOORD(6, 27),
                                     ICOORD(6, 4), ICOORD(3, 4), ICOORD(3, 25), ICOORD(0, 25)}));
  outlines.emplace_back(MakeRect(2, 1, 5, 2));
  outlines.emplace_back(MakeRect(0, 0, 1, 1, true));
  outlines.emplace_back(MakeRect(-3, -20, 4, 17, true));
  int inside = 0;
  for (size_t i = 0; i < outlines.size(); ++i) {
    const C_OUTLINE &outline = *outlines[i];
    const TBOX &box = outline.bounding_box();
    for (int y = box.bottom() - 6; y <= box.top() + 6; ++y) {
      for (int x = box.left() - 3; x <= box.right() + 3; ++x) {
        ICOORD point(static_cast<int16_t>(x), static_cast<int16_t>(y));
        const int16_t expected = PlainWindingNumber(outline, point);
        inside += expected != 0 && expected != INTERSECTING ? 1 : 0;
        ASSERT_EQ(outline.winding_number(point), expected)
            << "outline " << i << " at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(inside, 300);
}

TEST(COutlineTest, NestingTest) {
  std::unique_ptr<C_OUTLINE> outer(MakeRect(0, 0, 10, 10));
  std::unique_ptr<C_OUTLINE> inner(MakeRect(2, 2, 5, 5, true));
  std::unique_ptr<C_OUTLINE> apart(MakeRect(20, 0, 30, 10));
  EXPECT_TRUE(*inner < *outer);
  EXPECT_FALSE(*outer < *inner);
  EXPECT_FALSE(*apart < *outer);
  // Sharing an edge: the inner outline's first point off the other decides.
  std::unique_ptr<C_OUTLINE> corner(MakeRect(0, 0, 5, 5, true));
  EXPECT_TRUE(*corner < *outer);
  // Identical paths lie inside each other.
  std::unique_ptr<C_OUTLINE> twin(MakeRect(0, 0, 10, 10));
  EXPECT_TRUE(*twin < *outer);
  // A step-less outline is decided by the boxes alone.
  C_OUTLINE_LIST list;
  C_OUTLINE::FakeOutline(TBOX(3, 3, 4, 4), &list);
  C_OUTLINE_IT it(&list);
  EXPECT_TRUE(*it.data() < *outer);
}

TEST(COutlineTest, PerimeterCountsChildrenButNotGrandchildren) {
  C_OUTLINE *outer = MakeRect(0, 0, 20, 20);
  C_OUTLINE *hole = MakeRect(2, 2, 18, 18, true);
  C_OUTLINE *island = MakeRect(5, 5, 10, 10);
  C_OUTLINE_IT(hole->child()).add_to_end(island);
  C_OUTLINE_IT(outer->child()).add_to_end(hole);
  EXPECT_EQ(outer->perimeter(), 80 + 64);
  EXPECT_EQ(outer->area(), 400 - 256 + 25);
  EXPECT_TRUE(outer->IsLegallyNested());
  C_OUTLINE *same_way = MakeRect(12, 12, 15, 15, true);
  C_OUTLINE_IT(hole->child()).add_to_end(same_way);
  EXPECT_FALSE(outer->IsLegallyNested());
  outer->move(ICOORD(100, -5));
  EXPECT_EQ(outer->bounding_box(), TBOX(100, -5, 120, 15));
  C_OUTLINE_IT hole_it(outer->child());
  EXPECT_EQ(hole_it.data()->bounding_box(), TBOX(102, -3, 118, 13));
  C_OUTLINE_IT island_it(hole_it.data()->child());
  EXPECT_EQ(island_it.data()->start_pos(), ICOORD(105, 0));
  delete outer;
}

TEST(COutlineTest, DeepCopyCopiesPathAndTreeButNotFlags) {
  C_OUTLINE *outer = MakeRect(0, 0, 20, 20);
  C_OUTLINE_IT(outer->child()).add_to_end(MakeRect(2, 2, 5, 5, true));
  C_OUTLINE_IT(outer->child()).add_to_end(MakeRect(8, 8, 12, 12, true));
  outer->set_flag(COUT_INVERSE, true);
  outer->ComputeBinaryOffsets();
  std::unique_ptr<C_OUTLINE> copy(C_OUTLINE::deep_copy(outer));
  EXPECT_FALSE(copy->flag(COUT_INVERSE));
  EXPECT_EQ(Codes(*copy), Codes(*outer));
  EXPECT_EQ(copy->bounding_box(), outer->bounding_box());
  EXPECT_TRUE(copy->has_edge_offsets());
  ASSERT_EQ(copy->child()->length(), 2);
  C_OUTLINE_IT it(copy->child());
  EXPECT_EQ(it.data()->bounding_box(), TBOX(2, 2, 5, 5));
  it.forward();
  EXPECT_EQ(it.data()->bounding_box(), TBOX(8, 8, 12, 12));
  // Assignment keeps the target's own flags.
  C_OUTLINE target;
  target.set_flag(COUT_INVERSE, true);
  target = *outer;
  EXPECT_TRUE(target.flag(COUT_INVERSE));
  delete outer;
  EXPECT_EQ(copy->area(), 400 - 9 - 16);
}

TEST(COutlineTest, CountTransitionsOfARectangle) {
  std::unique_ptr<C_OUTLINE> rect(MakeRect(0, 0, 10, 4));
  EXPECT_EQ(rect->count_transitions(0), 4);
  EXPECT_EQ(rect->count_transitions(20), -2);
  // A U shape turns down and up once more in y.
  std::unique_ptr<C_OUTLINE> comb(
      MakeOutline({ICOORD(0, 0), ICOORD(10, 0), ICOORD(10, 10), ICOORD(8, 10), ICOORD(8, 5),
                   ICOORD(2, 5), ICOORD(2, 10), ICOORD(0, 10)}));
  EXPECT_EQ(comb->count_transitions(0), 6);
}

TEST(COutlineTest, CrackEdgeConstructorReadsTheChainCodes) {
  // A unit square of cracks starting at (3, 4): right, up, left, down.
  CRACKEDGE cracks[4];
  const int codes[4] = {2, 3, 0, 1};
  for (int i = 0; i < 4; ++i) {
    cracks[i].stepdir = static_cast<int8_t>(codes[i]);
    cracks[i].next = &cracks[(i + 1) % 4];
    cracks[i].prev = &cracks[(i + 3) % 4];
  }
  cracks[0].pos = ICOORD(3, 4);
  C_OUTLINE outline(&cracks[0], ICOORD(3, 4), ICOORD(4, 5), 4);
  EXPECT_EQ(outline.start_pos(), ICOORD(3, 4));
  EXPECT_EQ(outline.bounding_box(), TBOX(3, 4, 4, 5));
  EXPECT_EQ(Codes(outline), (std::vector<int>{2, 3, 0, 1}));
  EXPECT_EQ(outline.area(), 1);
  C_OUTLINE box_only(&cracks[0], ICOORD(0, 0), ICOORD(5, 6), 0);
  EXPECT_EQ(box_only.pathlength(), 0);
  EXPECT_EQ(box_only.bounding_box(), TBOX(0, 0, 5, 6));
}

TEST(COutlineTest, RotatedCopies) {
  std::unique_ptr<C_OUTLINE> rect(MakeRect(0, 0, 10, 4));
  C_OUTLINE quarter(rect.get(), FCOORD(0.0f, 1.0f));
  EXPECT_EQ(quarter.bounding_box(), TBOX(-4, 0, 0, 10));
  EXPECT_EQ(quarter.pathlength(), 28);
  EXPECT_EQ(quarter.area(), 40);
  EXPECT_EQ(quarter.turn_direction(), 128);
  // At 30 degrees the path is redrawn in unit steps; it stays closed and
  // keeps roughly its area.
  const float c = std::cos(M_PI / 6);
  const float s = std::sin(M_PI / 6);
  std::unique_ptr<C_OUTLINE> big(MakeRect(10, 10, 50, 30));
  C_OUTLINE tilted(big.get(), FCOORD(c, s));
  EXPECT_EQ(tilted.turn_direction(), 128);
  EXPECT_NEAR(tilted.area(), 800, 60);
  EXPECT_LE(tilted.pathlength(), 2 * big->pathlength());
  TBOX expected(10, 10, 50, 30);
  expected.rotate_large(FCOORD(c, s));
  EXPECT_TRUE(expected.almost_equal(tilted.bounding_box(), 1));
  // A step-less source gives its rotated box.
  C_OUTLINE_LIST list;
  C_OUTLINE::FakeOutline(TBOX(0, 0, 10, 20), &list);
  C_OUTLINE_IT it(&list);
  C_OUTLINE fake_rotated(it.data(), FCOORD(0.0f, 1.0f));
  EXPECT_EQ(fake_rotated.pathlength(), 0);
  EXPECT_EQ(fake_rotated.bounding_box(), TBOX(-20, 0, 0, 10));
  EXPECT_EQ(fake_rotated.start_pos(), ICOORD(0, 0));
}

TEST(COutlineTest, RotatedCopiesStayClosedAtEveryAngle) {
  // Rectangles of both orientations at angles all round the circle: each
  // copy is a closed path that turns the same way as its source.
  for (int width = 1; width <= 6; ++width) {
    for (int height = 1; height <= 4; ++height) {
      for (int degrees = 0; degrees < 360; degrees += 11) {
        bool clockwise = (width + height) % 2 == 1;
        std::unique_ptr<C_OUTLINE> rect(MakeRect(3, -2, 3 + width, -2 + height, clockwise));
        double angle = degrees * M_PI / 180.0;
        C_OUTLINE copy(rect.get(), FCOORD(std::cos(angle), std::sin(angle)));
        ASSERT_GE(copy.pathlength(), 4) << width << "x" << height << " at " << degrees;
        EXPECT_EQ(copy.turn_direction(), rect->turn_direction());
        EXPECT_LE(copy.pathlength(), 2 * rect->pathlength());
      }
    }
  }
}

TEST(COutlineTest, BinaryOffsetsOfARectangle) {
  std::unique_ptr<C_OUTLINE> rect(MakeRect(0, 0, 10, 4));
  rect->ComputeBinaryOffsets();
  ASSERT_TRUE(rect->has_edge_offsets());
  ICOORD pos = rect->start_pos();
  for (int s = 0; s < rect->pathlength(); ++s) {
    ICOORD step = rect->step(s);
    FCOORD mid(pos.x() + step.x() / 2.0f, pos.y() + step.y() / 2.0f);
    // Straight edges: no displacement anywhere.
    EXPECT_EQ(rect->sub_pixel_pos_at_index(pos, s), mid) << s;
    pos += step;
  }
  // Along the bottom: a full window in the middle, fewer near the corners.
  EXPECT_EQ(rect->edge_strength_at_index(5), 5);
  EXPECT_EQ(rect->edge_strength_at_index(1), 4);
  EXPECT_EQ(rect->edge_strength_at_index(0), 3);
  EXPECT_EQ(rect->edge_strength_at_index(9), 3);
  // The short side of 4 steps: the window of its middle steps holds 4.
  EXPECT_EQ(rect->edge_strength_at_index(11), 4);
  // The edge direction of the bottom runs along +x.
  EXPECT_EQ(rect->direction_at_index(5), 128);
}

// The edge records of outline against the five steps round each step, the
// window laid afresh with increment_step from the step's own position; the
// number of steps compared is added to compared.
void ExpectFreshWindows(C_OUTLINE *outline, const char *what, int *compared) {
  SCOPED_TRACE(what);
  const int n = outline->pathlength();
  outline->ComputeBinaryOffsets();
  ASSERT_TRUE(outline->has_edge_offsets());
  // Positions along the walk; an open walk's window runs on past its ends.
  std::vector<ICOORD> at(n);
  at[0] = outline->start_pos();
  for (int s = 1; s < n; ++s) {
    at[s] = at[s - 1] + outline->step(s - 1);
  }
  auto wrap = [n](int s) { return (s % n + n) % n; };
  for (int s = 0; s < n; ++s) {
    int counts[4] = {0, 0, 0, 0};
    int totals[4] = {0, 0, 0, 0};
    const ICOORD tail = at[s] - outline->step(wrap(s - 1)) - outline->step(wrap(s - 2));
    ICOORD head = tail;
    for (int k = -2; k <= 2; ++k) {
      outline->increment_step(s + k, 1, &head, counts, totals);
    }
    const int code = outline->chain_code(s);
    int strength = 0;
    int offset = 0;
    if (counts[code] >= 2 ||
        (counts[code] == 1 && counts[(code + 3) % 4] == 2 && counts[(code + 1) % 4] == 2)) {
      strength = counts[code];
      offset = totals[code] - strength * (outline->step(s).x() == 0 ? at[s].x() : at[s].y());
    }
    ASSERT_EQ(outline->edge_strength_at_index(s), strength) << "step " << s;
    if (strength == 0) {
      continue;
    }
    ++*compared;
    const ICOORD step = outline->step(s);
    FCOORD want(at[s].x() + step.x() / 2.0f, at[s].y() + step.y() / 2.0f);
    const float shift = static_cast<float>(offset) / strength;
    if (step.x() != 0) {
      want.set_y(want.y() + shift);
    } else {
      want.set_x(want.x() + shift);
    }
    ASSERT_EQ(outline->sub_pixel_pos_at_index(at[s], s), want) << "step " << s;
    ASSERT_EQ(outline->direction_at_index(s), FCOORD(head - tail).to_direction()) << "step " << s;
  }
}

// The sliding window's edge records against a fresh window at every step,
// on random closed walks (short ones that wrap the window round several
// times, long ones past any buffer).
TEST(COutlineTest, BinaryOffsetsMatchAFreshWindowAtEveryStep) {
  std::mt19937 rng(69);
  int compared = 0;
  for (int trial = 0; trial < 200; ++trial) {
    // The outline of columns of random heights standing on a line: straight
    // runs, steps up and down, spikes one column wide.
    const int width = trial % 4 == 0 ? 1500 : std::uniform_int_distribution<int>(1, 12)(rng);
    const int tallest = trial % 3 == 0 ? 2 : 9;
    std::vector<int> heights(width);
    for (int &height : heights) {
      height = std::uniform_int_distribution<int>(1, tallest)(rng);
    }
    std::vector<DIR128> steps;
    auto go = [&steps](int dx, int dy, int count) {
      for (int i = 0; i < count; ++i) {
        steps.push_back(StepDir(dx, dy));
      }
    };
    go(1, 0, width);
    go(0, 1, heights[width - 1]);
    for (int i = width - 1; i >= 0; --i) {
      go(-1, 0, 1);
      const int next = i > 0 ? heights[i - 1] : 0;
      go(0, next > heights[i] ? 1 : -1, std::abs(next - heights[i]));
    }
    const ICOORD start(static_cast<int16_t>(rng() % 20000), static_cast<int16_t>(rng() % 20000));
    C_OUTLINE outline(start, steps.data(), static_cast<int16_t>(steps.size()));
    const std::string what = "trial " + std::to_string(trial);
    ExpectFreshWindows(&outline, what.c_str(), &compared);
    if (testing::Test::HasFatalFailure()) {
      return;
    }
  }
  EXPECT_GT(compared, 10000);
}

// Rings of cracks give outlines of any length, open walks included: the
// window shorter than itself (1 to 4 steps) and either side of the 1024
// steps the unpacked codes keep on the stack.
TEST(COutlineTest, BinaryOffsetsMatchAFreshWindowAtAnyLength) {
  std::mt19937 rng(1024);
  int compared = 0;
  for (int length : {1, 2, 3, 4, 5, 1023, 1024, 1025, 1026, 3000}) {
    for (int trial = 0; trial < 4; ++trial) {
      std::vector<CRACKEDGE> cracks(length);
      for (int i = 0; i < length; ++i) {
        // Mostly straight on, so that steps have neighbours going their way.
        const int code = i > 0 && rng() % 3 != 0 ? cracks[i - 1].stepdir : rng() % 4;
        cracks[i].stepdir = static_cast<int8_t>(code);
        cracks[i].next = &cracks[(i + 1) % length];
      }
      const ICOORD start(static_cast<int16_t>(5000 + rng() % 20000),
                         static_cast<int16_t>(5000 + rng() % 20000));
      cracks[0].pos = start;
      C_OUTLINE outline(&cracks[0], start, start, static_cast<int16_t>(length));
      ASSERT_EQ(outline.pathlength(), length);
      const std::string what =
          "length " + std::to_string(length) + " trial " + std::to_string(trial);
      ExpectFreshWindows(&outline, what.c_str(), &compared);
      if (testing::Test::HasFatalFailure()) {
        return;
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

// Every usable step's direction is that of the chord over the five steps
// centred on it, wrapping round the start, on a staircase whose chords
// point every which way and on thin rectangles, whose chords wrap.
TEST(COutlineTest, BinaryOffsetDirectionsAreThoseOfTheFiveStepChords) {
  std::vector<std::unique_ptr<C_OUTLINE>> outlines;
  outlines.emplace_back(MakeOutline({ICOORD(0, 0), ICOORD(6, 0), ICOORD(6, 2), ICOORD(8, 2),
                                     ICOORD(8, 3), ICOORD(9, 3), ICOORD(9, 9), ICOORD(4, 9),
                                     ICOORD(4, 8), ICOORD(2, 8), ICOORD(2, 5), ICOORD(0, 5)}));
  outlines.emplace_back(MakeRect(3, 3, 5, 4));
  outlines.emplace_back(MakeRect(0, 0, 2, 7));
  int usable = 0;
  for (const auto &outline : outlines) {
    outline->ComputeBinaryOffsets();
    const int n = outline->pathlength();
    for (int s = 0; s < n; ++s) {
      if (outline->edge_strength_at_index(s) == 0) {
        continue;
      }
      ++usable;
      ICOORD chord(0, 0);
      for (int k = -2; k <= 2; ++k) {
        chord += outline->step(((s + k) % n + n) % n);
      }
      EXPECT_EQ(outline->direction_at_index(s), FCOORD(chord).to_direction()) << s << " of " << n;
    }
  }
  EXPECT_GT(usable, 20);
}

TEST(COutlineTest, BinaryOffsetsPlaceAJogAtTheMeanPosition) {
  // A bottom edge with a one-pixel jog: the steps next to it move by a
  // fraction towards the other level.
  std::unique_ptr<C_OUTLINE> jog(MakeOutline(
      {ICOORD(0, 0), ICOORD(5, 0), ICOORD(5, 1), ICOORD(10, 1), ICOORD(10, 6), ICOORD(0, 6)}));
  jog->ComputeBinaryOffsets();
  // Step 4 runs from (4, 0); its window holds four right steps, three at
  // y = 0 and one at y = 1: offset 1 / 4.
  ICOORD pos = jog->position_at_index(4);
  EXPECT_EQ(pos, ICOORD(4, 0));
  FCOORD refined = jog->sub_pixel_pos_at_index(pos, 4);
  EXPECT_FLOAT_EQ(refined.x(), 4.5f);
  EXPECT_FLOAT_EQ(refined.y(), 0.25f);
}

TEST(COutlineTest, GreyEdgeOffsets) {
  // White page, a black 6 x 4 rectangle at columns 2..7, rows 3..6 of an
  // image 10 high: its outline in page coordinates is (2, 3)-(8, 7).
  Image grey = pixCreate(12, 10, 8);
  pixSetAllArbitrary(grey, 255);
  for (int y = 3; y < 7; ++y) {
    for (int x = 2; x < 8; ++x) {
      pixSetPixel(grey, x, y, 0);
    }
  }
  std::unique_ptr<C_OUTLINE> rect(MakeRect(2, 3, 8, 7));
  Image binary = pixCreate(12, 10, 1);
  rect->ComputeEdgeOffsets(128, binary);
  EXPECT_FALSE(rect->has_edge_offsets());
  rect->ComputeEdgeOffsets(128, grey);
  ASSERT_TRUE(rect->has_edge_offsets());
  for (int s = 0; s < rect->pathlength(); ++s) {
    EXPECT_EQ(rect->edge_strength_at_index(s), 255) << s;
  }
  // A hard edge exactly on the step: (255 + 0) / 2 - 128 = -1 of 255.
  ICOORD pos = rect->position_at_index(2);
  FCOORD refined = rect->sub_pixel_pos_at_index(pos, 2);
  EXPECT_NEAR(refined.y(), 3.0f, 0.01f);
  grey.destroy();
  binary.destroy();
}

TEST(COutlineTest, GreyEdgeSearchWalksWhileTheDifferenceRises) {
  // A dark box (rows 3..6, columns 2..7) above a soft ramp: rows 7 and 8 of
  // 100 and 200, row 9 of 255.
  Image grey = pixCreate(10, 10, 8);
  pixSetAllArbitrary(grey, 255);
  for (int x = 0; x < 10; ++x) {
    pixSetPixel(grey, x, 7, 100);
    pixSetPixel(grey, x, 8, 200);
  }
  for (int y = 3; y < 7; ++y) {
    for (int x = 2; x < 8; ++x) {
      pixSetPixel(grey, x, y, 0);
    }
  }
  std::unique_ptr<C_OUTLINE> rect(MakeRect(2, 3, 8, 7));
  rect->ComputeEdgeOffsets(128, grey);
  // The first step runs right along the bottom at row 7. The differences
  // are 100 at row 7, 100 at row 8 and 55 at row 9 (the walk ends at the
  // image) and 0 at row 6: the first 100 wins, with the sum 0 + 100.
  // offset = (100 / 2 - 128) + 0 = -78, strength 100.
  ASSERT_TRUE(rect->has_edge_offsets());
  EXPECT_EQ(rect->edge_strength_at_index(0), 100);
  FCOORD refined = rect->sub_pixel_pos_at_index(rect->start_pos(), 0);
  EXPECT_FLOAT_EQ(refined.x(), 2.5f);
  EXPECT_FLOAT_EQ(refined.y(), 3.0f - 0.78f);
  grey.destroy();
}

TEST(COutlineTest, GreyEdgeOffsetsStayWithinTheImage) {
  // An outline reaching beyond a small image: the search for edges never
  // reads outside it.
  Image grey = pixCreate(4, 4, 8);
  pixSetAllArbitrary(grey, 200);
  std::unique_ptr<C_OUTLINE> rect(MakeRect(-3, -2, 6, 7));
  rect->ComputeEdgeOffsets(100, grey);
  ASSERT_TRUE(rect->has_edge_offsets());
  for (int s = 0; s < rect->pathlength(); ++s) {
    EXPECT_GE(rect->edge_strength_at_index(s), 0);
  }
  grey.destroy();
}

TEST(COutlineTest, RemoveSmallRecursive) {
  C_OUTLINE_LIST list;
  C_OUTLINE *outer = MakeRect(0, 0, 20, 20);
  C_OUTLINE *thin_hole = MakeRect(2, 2, 4, 7, true);
  C_OUTLINE *square_hole = MakeRect(10, 10, 13, 13, true);
  C_OUTLINE_IT(thin_hole->child()).add_to_end(MakeRect(3, 3, 4, 4));
  C_OUTLINE_IT children(outer->child());
  children.add_to_end(thin_hole);
  children.add_to_end(square_hole);
  C_OUTLINE_IT it(&list);
  it.add_to_end(outer);
  outer->RemoveSmallRecursive(3, &it);
  ASSERT_EQ(list.length(), 1);
  ASSERT_EQ(outer->child()->length(), 1);
  C_OUTLINE_IT kept(outer->child());
  EXPECT_EQ(kept.data(), square_hole);
  // The outline itself goes when it is too small.
  it.move_to_first();
  outer->RemoveSmallRecursive(21, &it);
  EXPECT_TRUE(list.empty());
}

TEST(COutlineTest, RenderFillsAndOutlines) {
  std::unique_ptr<C_OUTLINE> rect(MakeRect(0, 0, 4, 3));
  Image filled = pixCreate(4, 3, 1);
  rect->render(0, 3, filled);
  l_int32 count = 0;
  pixCountPixels(filled, &count, nullptr);
  EXPECT_EQ(count, 12);
  Image edge = pixCreate(6, 5, 1);
  rect->render_outline(-1, 4, edge);
  pixCountPixels(edge, &count, nullptr);
  // The ring just inside a 4 x 3 rectangle.
  EXPECT_EQ(count, 10);
  l_uint32 value = 1;
  pixGetPixel(edge, 2, 2, &value);
  EXPECT_EQ(value, 0u);
  pixGetPixel(edge, 1, 1, &value);
  EXPECT_EQ(value, 1u);
  filled.destroy();
  edge.destroy();
}

} // namespace
} // namespace zorvangel
