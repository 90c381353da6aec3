#include "polyaprx.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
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

// The run points as first written: every step decoded as a direction and
// a vector, twice where a diagonal is tested.
std::vector<EDGEPT> PlainRuns(C_OUTLINE *c_outline) {
  auto direction_code = [](DIR128 dir) {
    int v = -(dir.get_dir() + 64);
    while (v < -64) {
      v += 128;
    }
    while (v > 63) {
      v -= 128;
    }
    return static_cast<int8_t>(((v + 128) / 16) & 7);
  };
  std::vector<EDGEPT> points;
  int length = c_outline->pathlength();
  ICOORD pos = c_outline->start_pos();
  int run_count = 0;
  DIR128 run_dir;
  ICOORD run_vec;
  int run_start_step = 0;
  int run_steps = 0;
  auto emit_run = [&]() {
    EDGEPT pt;
    pt.pos = TPOINT(pos);
    ICOORD vec = run_vec * static_cast<int16_t>(run_count);
    pt.vec = TPOINT(vec);
    pt.run_length = static_cast<uint8_t>(run_count);
    pt.dir = direction_code(run_dir);
    pt.source_outline = c_outline;
    pt.start_step = run_start_step;
    pt.step_count = run_steps;
    points.push_back(pt);
    pos += vec;
  };
  int stepindex = 0;
  while (stepindex < length) {
    DIR128 dir = c_outline->step_dir(stepindex);
    ICOORD vec = c_outline->step(stepindex);
    int stepinc = 1;
    if (stepindex < length - 1 && c_outline->step_dir(stepindex + 1) - dir == -32) {
      dir += DIR128(128 - 16);
      vec += c_outline->step(stepindex + 1);
      stepinc = 2;
    }
    if (run_count > 0 && dir != run_dir) {
      emit_run();
      run_count = 0;
    }
    if (run_count == 0) {
      run_dir = dir;
      run_vec = vec;
      run_start_step = stepindex;
      run_steps = 0;
    }
    ++run_count;
    run_steps += stepinc;
    stepindex += stepinc;
  }
  emit_run();
  return points;
}

// The steps left of a closed walk once the outline has taken out its
// reversals (the constructor refuses fewer than four).
size_t StepsAfterReversals(const std::vector<int> &codes) {
  std::vector<int> kept;
  for (int code : codes) {
    if (!kept.empty() && (kept.back() ^ 2) == code) {
      kept.pop_back();
    } else {
      kept.push_back(code);
    }
  }
  size_t front = 0;
  while (kept.size() - front > 1 && (kept[front] ^ 2) == kept.back()) {
    ++front;
    kept.pop_back();
  }
  return kept.size() - front;
}

// A random closed outline: a walk that mostly goes on or turns (so runs,
// staircases and diagonals all appear), closed by straight runs back to
// its start. Null when too little of it would be left.
std::unique_ptr<C_OUTLINE> RandomOutline(std::mt19937 *random, int walk_steps) {
  static const int kDx[4] = {-1, 0, 1, 0};
  static const int kDy[4] = {0, -1, 0, 1};
  std::vector<int> codes;
  int code = static_cast<int>((*random)() % 4);
  int keep_percent = static_cast<int>((*random)() % 100);
  int x = 0;
  int y = 0;
  for (int i = 0; i < walk_steps; ++i) {
    int roll = static_cast<int>((*random)() % 100);
    if (roll >= keep_percent) {
      code = (code + (roll % 2 == 0 ? 1 : 3)) % 4;
    }
    codes.push_back(code);
    x += kDx[code];
    y += kDy[code];
  }
  for (; x != 0; x += x < 0 ? 1 : -1) {
    codes.push_back(x < 0 ? 2 : 0);
  }
  for (; y != 0; y += y < 0 ? 1 : -1) {
    codes.push_back(y < 0 ? 3 : 1);
  }
  if (StepsAfterReversals(codes) < 4 || codes.size() > 30000) {
    return nullptr;
  }
  std::vector<DIR128> steps;
  for (int c : codes) {
    steps.push_back(DIR128(static_cast<int16_t>(c * 32)));
  }
  return std::make_unique<C_OUTLINE>(ICOORD(100, 200), steps.data(),
                                     static_cast<int16_t>(steps.size()));
}

TEST_F(PolyApproxTest, RunPointsMatchThePlainDecodingOnRandomOutlines) {
  std::mt19937 random(69);
  int tested = 0;
  int heap_sized = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::unique_ptr<C_OUTLINE> outline =
        RandomOutline(&random, 1 + static_cast<int>(random() % (trial % 4 == 0 ? 900 : 120)));
    if (outline == nullptr) {
      continue;
    }
    ++tested;
    std::vector<EDGEPT> want = PlainRuns(outline.get());
    std::vector<unsigned char> room(outline->pathlength() * sizeof(EDGEPT), 0xa5);
    auto *got = reinterpret_cast<EDGEPT *>(room.data());
    int count = MakeRunPoints(outline.get(), got);
    ASSERT_EQ(count, static_cast<int>(want.size())) << "trial " << trial;
    for (int i = 0; i < count; ++i) {
      const EDGEPT &g = got[i];
      const EDGEPT &w = want[i];
      ASSERT_TRUE(g.pos == w.pos && g.vec == w.vec && g.run_length == w.run_length &&
                  g.dir == w.dir && g.start_step == w.start_step && g.step_count == w.step_count &&
                  g.source_outline == w.source_outline && !g.fixed && !g.hidden &&
                  g.keep_mark == 0 && g.chop_mark == 0)
          << "trial " << trial << " point " << i;
      ASSERT_EQ(g.next, &got[(i + 1) % count]);
      ASSERT_EQ(g.prev, &got[(i + count - 1) % count]);
    }
    // The polygon's vertices are run points, in ring order.
    if (outline->pathlength() > 256) {
      ++heap_sized;
    }
    std::unique_ptr<ZORVLINE> line(ApproximateOutline(true, outline.get()));
    int at = 0;
    while (at < count && want[at].start_step != line->loop->start_step) {
      ++at;
    }
    ASSERT_LT(at, count) << "trial " << trial;
    int walked = 0;
    EDGEPT *pt = line->loop;
    do {
      while (walked < count && want[at].start_step != pt->start_step) {
        at = (at + 1) % count;
        ++walked;
      }
      ASSERT_LT(walked, count) << "trial " << trial;
      ASSERT_EQ(pt->pos, want[at].pos) << "trial " << trial;
      pt = pt->next;
    } while (pt != line->loop);
  }
  EXPECT_GT(tested, 2000);
  EXPECT_GT(heap_sized, 100);
}

} // namespace
} // namespace zorvangel
