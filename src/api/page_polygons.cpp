// Polygon helpers of the PAGE XML output.
#include "page_polygons.h"

#include <allheaders.h>

#include <algorithm>
#include <cstdlib>

#include "results_reading_order.h"

namespace zorvangel {

namespace {

// The value at x of the straight line through a and b, in single
// precision; false for a line whose ends share their x, which no test may
// accept.
bool Chord(int xa, int ya, int xb, int yb, int x, float *value) {
  if (xa == xb) {
    return false;
  }
  const float s = static_cast<float>(yb - ya) / static_cast<float>(xb - xa);
  *value = static_cast<float>(ya) - static_cast<float>(xa) * s + static_cast<float>(x) * s;
  return true;
}

} // namespace

void AddPointToWordPolygon(const ResultIterator *it, PageIteratorLevel level, Pta *top, Pta *bottom,
                           WritingDirection direction) {
  int left;
  int upper;
  int right;
  int lower;
  if (!it->BoundingBox(level, &left, &upper, &right, &lower)) {
    return;
  }
  if (direction != DIR_TTB) {
    ptaAddPt(top, left, upper);
    ptaAddPt(top, right, upper);
    ptaAddPt(bottom, left, lower);
    ptaAddPt(bottom, right, lower);
  } else {
    // Transposed: the right edge is the top list, the left edge the bottom.
    ptaAddPt(top, upper, right);
    ptaAddPt(top, lower, right);
    ptaAddPt(bottom, upper, left);
    ptaAddPt(bottom, lower, left);
  }
}

void JoinPoints(Pta *target, Pta *source) {
  if (target != nullptr && source != nullptr && ptaGetCount(source) > 0) {
    ptaJoin(target, source, 0, -1);
  }
}

void AppendLinePolygon(Pta *line_pts, Pta *&rtl_pts, Pta *word_pts, WritingDirection direction) {
  if (direction == DIR_RTL) {
    Pta *joined = ptaCopy(word_pts);
    JoinPoints(joined, rtl_pts);
    ptaDestroy(&rtl_pts);
    rtl_pts = joined;
    return;
  }
  if (ptaGetCount(rtl_pts) > 0) {
    JoinPoints(line_pts, rtl_pts);
    ptaDestroy(&rtl_pts);
    rtl_pts = ptaCreate(0);
  }
  JoinPoints(line_pts, word_pts);
}

void SimplifyLinePolygon(Pta *pts, int tolerance, bool upper) {
  if (pts == nullptr || ptaGetCount(pts) < 3) {
    return;
  }
  // How far apart the ends of the four-point test may lie.
  const int reach = tolerance == 3 ? 6 : 10;
  // Inward is below an upper edge and above a lower one.
  auto inward = [upper](int y, float chord) { return upper ? y > chord : y < chord; };
  auto inward_or_on = [upper](int y, float chord) { return upper ? y >= chord : y <= chord; };
  int i = 1;
  while (i < ptaGetCount(pts) - 1) {
    int x0;
    int y0;
    int x1;
    int y1;
    int x2;
    int y2;
    ptaGetIPt(pts, i - 1, &x0, &y0);
    ptaGetIPt(pts, i, &x1, &y1);
    ptaGetIPt(pts, i + 1, &x2, &y2);
    if (i + 2 < ptaGetCount(pts)) {
      int x3;
      int y3;
      ptaGetIPt(pts, i + 2, &x3, &y3);
      float chord1;
      float chord2;
      if (std::abs(x3 - x0) <= reach && Chord(x0, y0, x3, y3, x1, &chord1) &&
          Chord(x0, y0, x3, y3, x2, &chord2) && inward(y1, chord1) && inward(y2, chord2)) {
        ptaRemovePt(pts, i + 1);
        ptaRemovePt(pts, i);
        continue;
      }
    }
    float chord;
    if (std::abs(y0 - y1) <= tolerance && std::abs(y1 - y2) <= tolerance &&
        Chord(x0, y0, x2, y2, x1, &chord) && inward_or_on(y1, chord)) {
      ptaRemovePt(pts, i);
      continue;
    }
    if (x1 != x0 && std::abs(y1 - y0) <= 3 && std::abs(x1 - x0) <= tolerance) {
      // The step is merged into its outer height.
      const int outer = upper ? std::min(y0, y1) : std::max(y0, y1);
      if (Chord(x0, outer, x2, y2, x1, &chord) && inward_or_on(y1, chord)) {
        float x_first;
        float y_first;
        ptaGetPt(pts, i - 1, &x_first, &y_first);
        ptaSetPt(pts, i - 1, x_first, static_cast<float>(outer));
        ptaRemovePt(pts, i);
        continue;
      }
    }
    ++i;
  }
}

} // namespace zorvangel
