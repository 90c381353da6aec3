// Block polygons: winding numbers, containment, transforms, scanline runs.
#include "polyblk.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zorvangel {

// Stores a polygon as a ring of vertices with a cached bounding box, and answers containment,
// overlap and scanline queries on it. The constructors and the transforms finish with compute_bb,
// because contains and overlap reject on the box before they look at vertices. Both then rest on
// winding_number. PB_LINE_IT::get_line works separately, by sorting edge crossings into runs. The
// list constructor takes over the elements of the list, so a caller who still needs them passes a
// copy.
POLY_BLOCK::POLY_BLOCK(ICOORDELT_LIST *points, PolyBlockType type) : type_(type) {
  ICOORDELT_IT it(&vertices_);
  it.add_list_after(points);
  compute_bb();
}

POLY_BLOCK::POLY_BLOCK(const TBOX &tbox, PolyBlockType type) : type_(type) {
  ICOORDELT_IT it(&vertices_);
  it.add_to_end(new ICOORDELT(tbox.left(), tbox.top()));
  it.add_to_end(new ICOORDELT(tbox.left(), tbox.bottom()));
  it.add_to_end(new ICOORDELT(tbox.right(), tbox.bottom()));
  it.add_to_end(new ICOORDELT(tbox.right(), tbox.top()));
  compute_bb();
}

void POLY_BLOCK::compute_bb() {
  // An empty polygon keeps the empty box.
  if (vertices_.empty()) {
    box_ = TBOX();
    return;
  }
  ICOORDELT_IT it(&vertices_);
  // Starts from a real vertex, not from zero, so the origin does not stretch the box.
  ICOORD botleft = *it.data();
  ICOORD topright = botleft;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    const ICOORD &pos = *it.data();
    botleft.set_x(std::min(botleft.x(), pos.x()));
    botleft.set_y(std::min(botleft.y(), pos.y()));
    topright.set_x(std::max(topright.x(), pos.x()));
    topright.set_y(std::max(topright.y(), pos.y()));
  }
  box_ = TBOX(botleft, topright);
}

// Counts the edges that cross a ray from the point towards +x: +1 going up, -1 going down. For a
// box 0..10 listed counterclockwise and the point (5,5), the right edge has vec (5,-5) and edge
// (0,10); the cross product is 50, so the count is 1.
int16_t POLY_BLOCK::winding_number(const ICOORD &point) const {
  if (vertices_.empty()) {
    return 0;
  }
  int16_t count = 0;
  // The iterator does not change the list.
  ICOORDELT_IT it(const_cast<ICOORDELT_LIST *>(&vertices_));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    const ICOORD &pt = *it.data();
    // At the last vertex this wraps to the first, which closes the polygon.
    const ICOORD &next = *it.data_relative(1);
    // Differences are int16 as the coordinates; their products int32.
    ICOORD vec = pt - point;
    ICOORD edge = next - pt;
    // An edge includes its lower end but not its upper one, so a vertex shared by two rising edges
    // is not counted twice.
    if (pt.y() <= point.y()) {
      if (next.y() > point.y()) {
        int32_t cross = vec * edge;
        if (cross > 0) {
          // The edge spans the point's height here, so a zero cross product puts the point on the
          // edge itself.
          ++count;
        } else if (cross == 0) {
          return kPolyBoundary;
        }
      } else if (pt.y() == point.y() && pt.x() == point.x()) {
        return kPolyBoundary;
      }
    } else if (next.y() <= point.y()) {
      int32_t cross = vec * edge;
      if (cross < 0) {
        --count;
      } else if (cross == 0) {
        return kPolyBoundary;
      }
    }
  }
  return count;
}

namespace {

// The box overlap test of the polygons: touching boxes overlap.
bool BoxesOverlap(const TBOX &a, const TBOX &b) {
  return !(a.right() < b.left() || b.right() < a.left() || a.top() < b.bottom() ||
           b.top() < a.bottom());
}

// Whether some vertex of inner lies strictly inside outer.
bool AnyVertexStrictlyInside(const ICOORDELT_LIST *inner, const POLY_BLOCK &outer) {
  ICOORDELT_IT it(const_cast<ICOORDELT_LIST *>(inner));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    int16_t count = outer.winding_number(*it.data());
    // Either sign means inside, so the direction in which the vertices are listed does not matter.
    if (count != 0 && count != POLY_BLOCK::kPolyBoundary) {
      return true;
    }
  }
  return false;
}

} // namespace

// Testing only the other's vertices would accept a box bridging the notch of a U: its corners lie
// in the two arms. The first vertex test rejects it, as the notch's corners lie strictly inside
// the box.
bool POLY_BLOCK::contains(const POLY_BLOCK *other) const {
  if (!BoxesOverlap(box_, *other->bounding_box())) {
    return false;
  }
  // No vertex of this polygon may lie strictly inside the other.
  if (AnyVertexStrictlyInside(&vertices_, *other)) {
    return false;
  }
  // Every vertex of the other must lie inside or on this polygon.
  ICOORDELT_IT it(const_cast<ICOORDELT_LIST *>(other->points()));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (winding_number(*it.data()) == 0) {
      return false;
    }
  }
  return true;
}

bool POLY_BLOCK::overlap(const POLY_BLOCK *other) const {
  if (!BoxesOverlap(box_, *other->bounding_box())) {
    return false;
  }
  // Both directions are needed: when a small polygon lies within a large one, only the small one
  // has vertices inside the other.
  return AnyVertexStrictlyInside(&vertices_, *other) ||
         AnyVertexStrictlyInside(other->points(), *this);
}

void POLY_BLOCK::rotate(FCOORD rotation) {
  ICOORDELT_IT it(&vertices_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ICOORDELT *pt = it.data();
    // Both coordinates are read before either is overwritten, as each result needs both.
    float x = pt->x();
    float y = pt->y();
    float u = x * rotation.x() - y * rotation.y();
    float w = x * rotation.y() + y * rotation.x();
    // floor(u + 0.5) rounds to the nearest integer for negative values too, where a bare cast
    // would cut towards zero: -2.6 gives -3, not -2.
    pt->set_x(static_cast<int16_t>(std::floor(u + 0.5)));
    pt->set_y(static_cast<int16_t>(std::floor(w + 0.5)));
  }
  compute_bb();
}

void POLY_BLOCK::reflect_in_y_axis() {
  ICOORDELT_IT it(&vertices_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ICOORDELT *pt = it.data();
    // Mirroring reverses the vertex direction, so winding counts change sign.
    pt->set_x(static_cast<int16_t>(-pt->x()));
  }
  compute_bb();
}

void POLY_BLOCK::move(ICOORD shift) {
  ICOORDELT_IT it(&vertices_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    *static_cast<ICOORD *>(it.data()) += shift;
  }
  compute_bb();
}

// Returns a new list that the caller deletes, even when it is empty. Each element holds a run's
// start in x and its length in y.
ICOORDELT_LIST *PB_LINE_IT::get_line(int16_t y) {
  auto *result = new ICOORDELT_LIST;
  ICOORDELT_LIST *vertices = block_->points();
  if (vertices->empty()) {
    return result;
  }
  // The scanline runs through the middle of the pixel row.
  float fy = y + 0.5f;
  std::vector<int16_t> crossings;
  ICOORDELT_IT v_it(vertices);
  ICOORD prev = *v_it.data_relative(-1);
  for (v_it.mark_cycle_pt(); !v_it.cycled_list(); v_it.forward()) {
    const ICOORD &cur = *v_it.data();
    // Vertices have integer heights, so none lies on the half-row line. Horizontal edges fail this
    // test, which keeps the divisor below nonzero.
    if ((prev.y() > y) != (cur.y() > y)) {
      // For the edge (10,0) to (13,4) and y=1, the crossing is at 11.125; adding 0.5 and
      // truncating gives 11.
      float x = (cur.x() - prev.x()) * (fy - prev.y()) / (cur.y() - prev.y()) + (prev.x() + 0.5f);
      crossings.push_back(static_cast<int16_t>(x));
    }
    prev = cur;
  }
  std::sort(crossings.begin(), crossings.end());
  // A closed polygon gives an even number of crossings.
  ICOORDELT_IT result_it(result);
  // Sorted crossings pair up as start and end: 2, 5, 9, 12 give the runs (2,3) and (9,3).
  for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
    result_it.add_to_end(
        new ICOORDELT(crossings[i], static_cast<int16_t>(crossings[i + 1] - crossings[i])));
  }
  return result;
}

} // namespace zorvangel
