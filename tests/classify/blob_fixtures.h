// Polygonal blobs for the feature tests: rings of vertices at given points,
// with chosen edges hidden, collected into blobs.
#ifndef ZORVANGEL_TESTS_CLASSIFY_BLOB_FIXTURES_H_
#define ZORVANGEL_TESTS_CLASSIFY_BLOB_FIXTURES_H_

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "blobs.h"

namespace zorvangel {

// A polygon through the points in order; the edge from point i to point
// i + 1 is hidden for every i in hidden.
inline ZORVLINE *MakeLine(const std::vector<std::pair<int, int>> &points,
                          const std::set<int> &hidden = {}) {
  EDGEPT *first = nullptr;
  EDGEPT *prev = nullptr;
  for (size_t i = 0; i < points.size(); ++i) {
    auto *pt = new EDGEPT;
    pt->pos = TPOINT(static_cast<int16_t>(points[i].first), static_cast<int16_t>(points[i].second));
    pt->hidden = hidden.count(static_cast<int>(i)) > 0;
    if (prev == nullptr) {
      first = pt;
    } else {
      prev->next = pt;
      pt->prev = prev;
    }
    prev = pt;
  }
  prev->next = first;
  first->prev = prev;
  return ZORVLINE::BuildFromOutlineList(first);
}

// Counter-clockwise from the bottom-left.
inline ZORVLINE *MakeRect(int left, int bottom, int right, int top,
                          const std::set<int> &hidden = {}) {
  return MakeLine({{left, bottom}, {right, bottom}, {right, top}, {left, top}}, hidden);
}

// A polygon of n vertices on a circle, counter-clockwise from the east.
inline ZORVLINE *MakePolygon(int n, int cx, int cy, int radius) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < n; ++i) {
    double a = 2.0 * std::acos(-1.0) * i / n;
    points.emplace_back(cx + static_cast<int>(std::lround(radius * std::cos(a))),
                        cy + static_cast<int>(std::lround(radius * std::sin(a))));
  }
  return MakeLine(points);
}

// A blob of the polygons in chain order (owned by the blob).
inline TBLOB *MakeBlob(const std::vector<ZORVLINE *> &lines) {
  auto *blob = new TBLOB;
  ZORVLINE **tail = &blob->outlines;
  for (ZORVLINE *line : lines) {
    *tail = line;
    tail = &line->next;
  }
  return blob;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CLASSIFY_BLOB_FIXTURES_H_
