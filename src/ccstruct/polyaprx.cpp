// The polygonal approximation: runs of chain-code steps become edge points,
// corners are fixed, close fixed points thinned, and the stretches between
// fixed points re-approximated by recursive chord splitting.
#include "polyaprx.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "blobs.h"
#include "coutln.h"
#include "errcode.h"
#include "tprintf.h"

namespace zorvangel {

BOOL_VAR(poly_debug, false, "Debug old poly");
BOOL_VAR(poly_wide_objects_better, true, "More accurate approx on wide things");

namespace {

// Edge points that fit in the function's own storage.
constexpr int kFixedWorkingPoints = 256;
// Area floor and divisor of the gap limit of the thinning pass.
constexpr int kThinningAreaFloor = 450;
constexpr int kThinningDivisor = 110;
// Area floor of the re-approximation.
constexpr int kApproxAreaFloor = 1200;
// Longest stretch between two vertices, in run units and chord extent.
constexpr int kMaxSegmentLength = 126;
// A run at least this long always fixes its point.
constexpr int kFixedRunLength = 8;
// Cut factors of the maximum deviation and the mean square deviation.
constexpr int kMaxDeviationFactor = 20;
constexpr int kMeanSquareFactor = 30;

// The edge-point direction code, 0 = +x increasing clockwise, of a
// step-style direction.
int8_t DirectionCode(DIR128 dir) {
  int v = -(dir.get_dir() + 64);
  while (v < -64) {
    v += 128;
  }
  while (v > 63) {
    v -= 128;
  }
  return static_cast<int8_t>(((v + 128) / 16) & 7);
}

// Directions that differ by -1, 0 or +1 (modulo 8).
bool NearlySame(int dir1, int dir2) {
  return ((dir1 - dir2 + 1) & 7) < 3;
}

int64_t SquaredLength(const TPOINT &v) {
  return static_cast<int64_t>(v.x) * v.x + static_cast<int64_t>(v.y) * v.y;
}

int64_t SquaredDistance(const EDGEPT *a, const EDGEPT *b) {
  return SquaredLength(b->pos - a->pos);
}

} // namespace

int MakeRunPoints(C_OUTLINE *c_outline, EDGEPT *edgepts) {
  const int length = c_outline->pathlength();
  ICOORD pos = c_outline->start_pos();
  int epindex = 0;
  int run_count = 0;
  // Step-style directions, 0..127.
  int run_dir = 0;
  ICOORD run_vec;
  int run_start_step = 0;
  // The run ends before step end.
  auto emit_run = [&](int end) {
    EDGEPT *pt = new (&edgepts[epindex++]) EDGEPT;
    pt->pos = TPOINT(pos);
    ICOORD vec = run_vec * static_cast<int16_t>(run_count);
    pt->vec = TPOINT(vec);
    pt->run_length = static_cast<uint8_t>(run_count);
    pt->dir = DirectionCode(DIR128(static_cast<int16_t>(run_dir)));
    pt->source_outline = c_outline;
    pt->start_step = run_start_step;
    pt->step_count = end - run_start_step;
    pos += vec;
  };
  // Each chain code is decoded once and carried to the next unit; a unit's
  // vector is needed only where it starts a run.
  int stepindex = 0;
  int code = length > 0 ? c_outline->chain_code(0) : 0;
  while (stepindex < length) {
    const int unit_start = stepindex;
    const int first_code = code;
    int dir = code * 32;
    code = ++stepindex < length ? c_outline->chain_code(stepindex) : 0;
    // A step and a clockwise turn after it make one diagonal unit.
    const bool diagonal = stepindex < length && ((code - first_code) & 3) == 3;
    const int second_code = code;
    if (diagonal) {
      dir = (dir + 128 - 16) & 127;
      code = ++stepindex < length ? c_outline->chain_code(stepindex) : 0;
    }
    if (run_count > 0 && dir == run_dir) {
      ++run_count;
      continue;
    }
    if (run_count > 0) {
      emit_run(unit_start);
    }
    run_dir = dir;
    run_vec = C_OUTLINE::step_coords[first_code];
    if (diagonal) {
      run_vec += C_OUTLINE::step_coords[second_code];
    }
    run_start_step = unit_start;
    run_count = 1;
  }
  emit_run(stepindex);
  for (int i = 0; i + 1 < epindex; ++i) {
    edgepts[i].next = &edgepts[i + 1];
    edgepts[i + 1].prev = &edgepts[i];
  }
  edgepts[epindex - 1].next = &edgepts[0];
  edgepts[0].prev = &edgepts[epindex - 1];
  ASSERT_HOST(pos.x() == c_outline->start_pos().x() && pos.y() == c_outline->start_pos().y());
  return epindex;
}

namespace {

// The first pass: fixes the sharp corners and the ends of straight runs.
void FixCornersAndRunEnds(EDGEPT *start, int point_count, int area) {
  (void)area;
  // A start that lies on a bend; at most one lap round the ring.
  EDGEPT *edgept = start;
  for (int i = 0; i < point_count; ++i) {
    int dir1 = (edgept->prev->dir - edgept->next->dir) & 7;
    if (!NearlySame(edgept->dir, edgept->prev->dir) || dir1 == 2 || dir1 == 6) {
      break;
    }
    edgept = edgept->next;
  }
  EDGEPT *loopstart = edgept;
  loopstart->fixed = true;

  bool stopped = false;
  do {
    EDGEPT *linestart = edgept;
    int dir1 = edgept->dir;
    int sum1 = edgept->run_length;
    edgept = edgept->next;
    int dir2 = edgept->dir;
    int sum2 = edgept->run_length;
    if (NearlySame(dir1, dir2)) {
      // Follow a line made of runs alternating between two close directions.
      for (int guard = 0; guard < point_count && edgept->prev->dir == edgept->next->dir; ++guard) {
        edgept = edgept->next;
        if (edgept->dir == dir1) {
          sum1 += edgept->run_length;
        } else {
          sum2 += edgept->run_length;
        }
      }
      if (edgept == loopstart) {
        stopped = true;
      }
      if (sum2 + sum1 > 2 && linestart->prev->dir == dir2 &&
          (linestart->prev->run_length > linestart->run_length || sum2 > sum1)) {
        linestart = linestart->prev;
        linestart->fixed = true;
      }
      if (!NearlySame(edgept->next->dir, edgept->dir) || (edgept->dir == dir1 && sum1 >= sum2) ||
          ((edgept->prev->run_length < edgept->run_length ||
            (edgept->dir == dir2 && sum2 >= sum1)) &&
           linestart->next != edgept)) {
        edgept = edgept->next;
      }
    }
    edgept->fixed = true;
  } while (edgept != loopstart && !stopped);

  // Long runs keep both their ends.
  edgept = start;
  do {
    if (edgept->run_length >= kFixedRunLength) {
      edgept->fixed = true;
      edgept->next->fixed = true;
    }
    edgept = edgept->next;
  } while (edgept != start);

  // The two corners of a one-step jog in a straight line go again.
  edgept = start;
  do {
    if (edgept->fixed && edgept->run_length == 1 && edgept->next->fixed && !edgept->prev->fixed &&
        !edgept->next->next->fixed && edgept->prev->dir == edgept->next->dir &&
        edgept->prev->prev->dir == edgept->next->next->dir &&
        NearlySame(edgept->prev->dir, edgept->dir)) {
      edgept->fixed = false;
      edgept->next->fixed = false;
    }
    edgept = edgept->next;
  } while (edgept != start);
}

EDGEPT *NextFixed(EDGEPT *edgept) {
  do {
    edgept = edgept->next;
  } while (!edgept->fixed);
  return edgept;
}

// The second pass: unfixes one of each pair of fixed points that lie too
// close together, keeping at least three.
void ThinFixedPoints(EDGEPT *start, int area) {
  if (area < kThinningAreaFloor) {
    area = kThinningAreaFloor;
  }
  int64_t gapmin = area / kThinningDivisor;
  int fixed_count = 0;
  EDGEPT *edgept = start;
  do {
    if (edgept->fixed) {
      fixed_count++;
    }
    edgept = edgept->next;
  } while (edgept != start);
  if (fixed_count <= 3) {
    return;
  }
  while (!edgept->fixed) {
    edgept = edgept->next;
  }
  EDGEPT *edgept1 = NextFixed(edgept);
  EDGEPT *edgept2 = NextFixed(edgept1);
  EDGEPT *edgept3 = NextFixed(edgept2);
  EDGEPT *startfix = edgept2;
  bool stopped = false;
  do {
    if (fixed_count <= 3) {
      break;
    }
    if (SquaredDistance(edgept1, edgept2) <= gapmin) {
      if (SquaredDistance(edgept, edgept1) > SquaredDistance(edgept2, edgept3)) {
        edgept2->fixed = false;
      } else {
        edgept1->fixed = false;
        edgept1 = edgept2;
      }
      fixed_count--;
    } else {
      edgept = edgept1;
      edgept1 = edgept2;
    }
    edgept2 = edgept3;
    edgept3 = edgept2->next;
    while (!edgept3->fixed) {
      if (edgept3 == startfix) {
        stopped = true;
      }
      edgept3 = edgept3->next;
    }
  } while (edgept2 != startfix && !stopped);
}

// Fixes the farthest point between first and last when the chord between
// them deviates too much from the outline, and recurses on both halves.
void cutline(EDGEPT *first, EDGEPT *last, int area) {
  if (first->next == last) {
    return;
  }
  TPOINT vecsum = last->pos - first->pos;
  if (vecsum.x == 0 && vecsum.y == 0) {
    vecsum.x = static_cast<int16_t>(-first->prev->vec.x);
    vecsum.y = static_cast<int16_t>(-first->prev->vec.y);
  }
  int vlen = std::max(std::abs(vecsum.x), std::abs(vecsum.y));
  TPOINT vec = first->vec;
  int64_t maxperp = 0;
  int64_t squaresum = 0;
  int ptcount = 0;
  EDGEPT *edge = first->next;
  EDGEPT *maxpoint = edge;
  do {
    int64_t cross = static_cast<int64_t>(vec.x) * vecsum.y - static_cast<int64_t>(vec.y) * vecsum.x;
    int64_t perp = cross * cross;
    squaresum += perp;
    ptcount++;
    if (poly_debug) {
      tprintf("Cutline:Final perp=%d\n", static_cast<int>(perp));
    }
    if (perp > maxperp) {
      maxperp = perp;
      maxpoint = edge;
    }
    vec += edge->vec;
    edge = edge->next;
  } while (edge != last);
  int64_t perp = SquaredLength(vecsum);
  ASSERT_HOST(perp != 0);
  // In 1/256ths, dividing first where the product would grow too large.
  constexpr int64_t kScaleLimit = 256 * INT16_MAX;
  if (maxperp < kScaleLimit) {
    maxperp = (maxperp << 8) / perp;
  } else {
    maxperp = (maxperp / perp) << 8;
  }
  if (squaresum < kScaleLimit) {
    perp = (squaresum << 8) / (perp * ptcount);
  } else {
    perp = ((squaresum / perp) << 8) / ptcount;
  }
  if (poly_debug) {
    tprintf("Cutline:A=%d, max=%.2f(%.2f%%), msd=%.2f(%.2f%%)\n", area, maxperp / 256.0,
            maxperp * 200.0 / area, perp / 256.0, perp * 300.0 / area);
  }
  if (maxperp * kMaxDeviationFactor >= 10 * static_cast<int64_t>(area) ||
      perp * kMeanSquareFactor >= 10 * static_cast<int64_t>(area) || vlen >= kMaxSegmentLength) {
    maxpoint->fixed = true;
    cutline(first, maxpoint, area);
    cutline(maxpoint, last, area);
  }
}

// The re-approximation between fixed points; returns the first vertex of
// the relinked ring of fixed points.
EDGEPT *RefineBetweenFixedPoints(EDGEPT *startpt, int point_count, int area) {
  if (area < kApproxAreaFloor) {
    area = kApproxAreaFloor;
  }
  EDGEPT *loopstart = nullptr;
  EDGEPT *edgept = startpt;
  do {
    if (edgept->fixed && !edgept->next->fixed) {
      loopstart = edgept;
      break;
    }
    edgept = edgept->next;
  } while (edgept != startpt);
  if (loopstart == nullptr && !startpt->fixed) {
    loopstart = startpt;
    startpt->fixed = true;
  }
  if (loopstart == nullptr) {
    return startpt; // every run point is a vertex
  }
  int fixed_count = 0;
  do {
    edgept = loopstart;
    do {
      EDGEPT *linestart = edgept;
      int edgesum = 0;
      do {
        edgesum += edgept->run_length;
        edgept = edgept->next;
      } while (!edgept->fixed && edgept != loopstart && edgesum < kMaxSegmentLength);
      if (poly_debug) {
        tprintf("Poly2:starting at (%d,%d)+%d=(%d,%d),%d to (%d,%d)\n", linestart->pos.x,
                linestart->pos.y, linestart->dir, linestart->vec.x, linestart->vec.y, edgesum,
                edgept->pos.x, edgept->pos.y);
      }
      cutline(linestart, edgept, area);
      while (edgept->next->fixed && edgept != loopstart) {
        edgept = edgept->next;
      }
    } while (edgept != loopstart);
    fixed_count = 0;
    edgept = loopstart;
    do {
      if (edgept->fixed) {
        fixed_count++;
      }
      edgept = edgept->next;
    } while (edgept != loopstart);
    if (fixed_count < 3) {
      area /= 2;
    }
    // A ring of fewer than three points cannot give three vertices.
  } while (fixed_count < 3 && fixed_count < point_count);

  // Relink the fixed points into the polygon.
  edgept = loopstart;
  do {
    EDGEPT *linestart = edgept;
    do {
      edgept = edgept->next;
    } while (!edgept->fixed);
    linestart->next = edgept;
    edgept->prev = linestart;
    linestart->vec = edgept->pos - linestart->pos;
  } while (edgept != loopstart);
  return loopstart;
}

} // namespace

ZORVLINE *ApproximateOutline(bool allow_detailed_fx, C_OUTLINE *c_outline) {
  // Outlines of up to 256 steps work without a heap allocation. Only the
  // points the runs make (one even without steps) are constructed, as they
  // are made: an outline does not clear a point per step.
  static_assert(std::is_trivially_destructible_v<EDGEPT>);
  alignas(EDGEPT) unsigned char stack_room[kFixedWorkingPoints * sizeof(EDGEPT)];
  std::unique_ptr<unsigned char[]> heap_room;
  EDGEPT *edgepts = reinterpret_cast<EDGEPT *>(stack_room);
  if (c_outline->pathlength() > kFixedWorkingPoints) {
    // Plain storage: the points are constructed as the runs are found.
    heap_room.reset(new unsigned char[c_outline->pathlength() * sizeof(EDGEPT)]);
    edgepts = reinterpret_cast<EDGEPT *>(heap_room.get());
  }
  TBOX loop_box = c_outline->bounding_box();
  int area = loop_box.height();
  if (!poly_wide_objects_better && loop_box.width() > area) {
    area = loop_box.width();
  }
  area *= area;
  int point_count = MakeRunPoints(c_outline, edgepts);
  FixCornersAndRunEnds(edgepts, point_count, area);
  ThinFixedPoints(edgepts, area);
  EDGEPT *edgept = RefineBetweenFixedPoints(edgepts, point_count, area);
  // New, independently owned vertices for the polygon.
  EDGEPT *startpt = edgept;
  EDGEPT *result = nullptr;
  EDGEPT *prev_result = nullptr;
  do {
    auto *new_pt = new EDGEPT;
    new_pt->pos = edgept->pos;
    if (allow_detailed_fx) {
      new_pt->source_outline = edgept->source_outline;
      new_pt->start_step = edgept->start_step;
      new_pt->step_count = edgept->step_count;
    }
    if (prev_result == nullptr) {
      result = new_pt;
    } else {
      prev_result->next = new_pt;
      new_pt->prev = prev_result;
    }
    prev_result = new_pt;
    edgept = edgept->next;
  } while (edgept != startpt);
  prev_result->next = result;
  result->prev = prev_result;
  return ZORVLINE::BuildFromOutlineList(result);
}

} // namespace zorvangel
