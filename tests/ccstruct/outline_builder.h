// Test helpers: chain-code outlines drawn from axis-aligned polygons.
#ifndef ZORVANGEL_TESTS_CCSTRUCT_OUTLINE_BUILDER_H_
#define ZORVANGEL_TESTS_CCSTRUCT_OUTLINE_BUILDER_H_

#include <cstdlib>
#include <vector>

#include "blobs.h"
#include "coutln.h"
#include "points.h"
#include "stepblob.h"

namespace zorvangel {

// The step-style direction of a unit step: code times 32, with codes
// 0 = (-1, 0), 1 = (0, -1), 2 = (1, 0), 3 = (0, 1).
inline DIR128 StepDir(int dx, int dy) {
  int code = dx < 0 ? 0 : (dy < 0 ? 1 : (dx > 0 ? 2 : 3));
  return DIR128(static_cast<int16_t>(code * 32));
}

// The unit steps that walk the closed axis-aligned polygon through the
// vertices in order (and back to the first).
inline std::vector<DIR128> PolygonSteps(const std::vector<ICOORD> &vertices) {
  std::vector<DIR128> steps;
  for (size_t i = 0; i < vertices.size(); ++i) {
    ICOORD from = vertices[i];
    ICOORD to = vertices[(i + 1) % vertices.size()];
    int dx = to.x() - from.x();
    int dy = to.y() - from.y();
    int count = std::abs(dx) + std::abs(dy);
    for (int k = 0; k < count; ++k) {
      steps.push_back(StepDir(dx > 0 ? 1 : (dx < 0 ? -1 : 0), dy > 0 ? 1 : (dy < 0 ? -1 : 0)));
    }
  }
  return steps;
}

// A new outline along the polygon, starting at its first vertex.
inline C_OUTLINE *MakeOutline(const std::vector<ICOORD> &vertices) {
  std::vector<DIR128> steps = PolygonSteps(vertices);
  return new C_OUTLINE(vertices[0], steps.data(), static_cast<int16_t>(steps.size()));
}

// A new rectangle outline starting at its bottom-left corner, running
// counter-clockwise (y up) unless clockwise is set.
inline C_OUTLINE *MakeRect(int left, int bottom, int right, int top, bool clockwise = false) {
  auto l = static_cast<int16_t>(left);
  auto b = static_cast<int16_t>(bottom);
  auto r = static_cast<int16_t>(right);
  auto t = static_cast<int16_t>(top);
  if (clockwise) {
    return MakeOutline({ICOORD(l, b), ICOORD(l, t), ICOORD(r, t), ICOORD(r, b)});
  }
  return MakeOutline({ICOORD(l, b), ICOORD(r, b), ICOORD(r, t), ICOORD(l, t)});
}

// A new blob of one rectangle outline, taken as it is.
inline C_BLOB *MakeRectBlob(int left, int bottom, int right, int top) {
  return new C_BLOB(MakeRect(left, bottom, right, top));
}

// A closed polygonal ring of new points with their vectors set; the points
// in ring order (the caller owns them, usually through an outline).
inline std::vector<EDGEPT *> MakeRing(const std::vector<TPOINT> &positions) {
  std::vector<EDGEPT *> points;
  for (const TPOINT &pos : positions) {
    auto *pt = new EDGEPT;
    pt->pos = pos;
    points.push_back(pt);
  }
  for (size_t i = 0; i < points.size(); ++i) {
    points[i]->next = points[(i + 1) % points.size()];
    points[i]->prev = points[(i + points.size() - 1) % points.size()];
  }
  for (EDGEPT *pt : points) {
    pt->vec = pt->next->pos - pt->pos;
  }
  return points;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CCSTRUCT_OUTLINE_BUILDER_H_
