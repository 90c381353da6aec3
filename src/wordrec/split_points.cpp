// Wordrec members (wordrec.h): split points of a blob.
// Where a blob can be cut: how sharply its outline bends at each point, the
// points worth cutting at, and the partner of a point straight above or
// below it on the outline.
#include <algorithm>
#include <cmath>

#include "blobs.h"
#include "seam.h"
#include "wordrec.h"

namespace zorvangel {

namespace {

// The most points one blob offers the seam search.
constexpr int kMaxPointsPerBlob = 48;

// The root is left out because distances are only compared with each other. Limits passed along,
// such as best_dist, are therefore squares too.
int squared_distance(const TPOINT &p1, const TPOINT &p2) {
  int dx = p1.x - p2.x;
  int dy = p1.y - p2.y;
  return dx * dx + dy * dy;
}

// +1 moving right, -1 moving left, 0 where x turns back or stays.
int x_direction(const EDGEPT *point) {
  int px = point->prev->pos.x;
  int x = point->pos.x;
  int nx = point->next->pos.x;
  // One of the two steps may stand still in x, but not both. The x values 5, 5, 3 give -1, while
  // 5, 5, 5 and 3, 5, 3 fall through to 0.
  if ((px >= x && x > nx) || (px > x && x >= nx)) {
    return -1;
  }
  if ((px <= x && x < nx) || (px < x && x <= nx)) {
    return 1;
  }
  return 0;
}

} // namespace

// Compares each axis by itself and strictly: with the default of 2, points one unit apart on both
// axes are close, and points two apart on one axis are not.
bool Wordrec::points_close(const TPOINT &p1, const TPOINT &p2) const {
  // Below 1 (from -c) no two points would ever be close, not even equal
  // ones, and the cut search would insert points on top of points.
  int same_distance = std::max(1, static_cast<int>(chop_same_distance));
  return std::abs(p1.x - p2.x) < same_distance && std::abs(p1.y - p2.y) < same_distance;
}

// Gives the signed turn at point2 in degrees, from -179 to 180. The arcsine alone cannot tell a
// slight bend from a turn back, so the dot product settles it. If f is 0.707 and the dot product
// negative, 45 becomes 135; if f is -0.707, -45 becomes 225 and is wrapped to -135.
int Wordrec::angle_change(EDGEPT *point1, EDGEPT *point2, EDGEPT *point3) {
  TPOINT vector1(static_cast<int16_t>(point2->pos.x - point1->pos.x),
                 static_cast<int16_t>(point2->pos.y - point1->pos.y));
  TPOINT vector2(static_cast<int16_t>(point3->pos.x - point2->pos.x),
                 static_cast<int16_t>(point3->pos.y - point2->pos.y));
  float length = std::sqrt(static_cast<float>(vector1.dot(vector1)) *
                           static_cast<float>(vector2.dot(vector2)));
  // Two points in the same place leave an edge without direction. That counts as no bend, and the
  // division below is avoided.
  if (static_cast<int>(length) == 0) {
    return 0;
  }
  float f = static_cast<float>(vector1.cross(vector2)) / length;
  int angle;
  // Rounding can carry f slightly past 1 or -1, where the arcsine has no value, so right angles
  // are settled here.
  if (f <= -1.0f) {
    angle = -90;
  } else if (f >= 1.0f) {
    angle = 90;
  } else {
    angle = static_cast<int>(std::floor(std::asin(f) / M_PI * 180.0 + 0.5));
    if (vector1.dot(vector2) < 0) {
      angle = 180 - angle;
    }
    if (angle > 180) {
      angle -= 360;
    } else if (angle < -179) {
      angle += 360;
    }
  }
  return angle;
}

float Wordrec::point_priority(EDGEPT *point) {
  return static_cast<float>(angle_change(point->prev, point, point->next));
}

// Inside bends are negative and the test is strict: with the default of -50, a bend of -60 passes
// and one of -50 does not.
bool Wordrec::is_inside_angle(EDGEPT *pt) {
  return angle_change(pt->prev, pt, pt->next) < chop_inside_angle;
}

void Wordrec::add_point_to_list(PointHeap *point_heap, EDGEPT *point) {
  // A full heap keeps the first points offered, whatever their priority.
  if (point_heap->size() < kMaxPointsPerBlob) {
    PointPair pair(point_priority(point), point);
    point_heap->Push(&pair);
  }
}

// The direction of x decides whether a bottom is worth cutting at: one passed leftwards is
// offered, one passed rightwards is not. Where x gives no direction, as at a spike, only a
// negative bend counts.
void Wordrec::new_min_point(EDGEPT *local_min, PointHeap *points) {
  int dir = x_direction(local_min);
  if (dir < 0 || (dir == 0 && point_priority(local_min) < 0)) {
    add_point_to_list(points, local_min);
  }
}

// The mirror image of new_min_point: a top is offered if it is passed rightwards.
void Wordrec::new_max_point(EDGEPT *local_max, PointHeap *points) {
  int dir = x_direction(local_max);
  if (dir > 0 || (dir == 0 && point_priority(local_max) < 0)) {
    add_point_to_list(points, local_max);
  }
}

// Goes round the outline once. Both candidates start at the loop point because the direction
// before it is not yet known. After the first edge exactly one of them is set, which is why the
// flat case may use local_min without a test when local_max is null.
void Wordrec::prioritize_points(ZORVLINE *outline, PointHeap *points) {
  EDGEPT *this_point = outline->loop;
  EDGEPT *local_min = this_point;
  EDGEPT *local_max = this_point;
  do {
    if (this_point->vec.y < 0) {
      // Going down: the top just passed is a candidate.
      if (local_max != nullptr) {
        new_max_point(local_max, points);
      } else if (is_inside_angle(this_point)) {
        add_point_to_list(points, this_point);
      }
      local_max = nullptr;
      // Moves along with each downward step, so it rests on the lowest point when the outline
      // turns up. For heights 9, 6, 4, 7 it ends at the 4 and is offered on the edge from 4 to 7.
      local_min = this_point->next;
    } else if (this_point->vec.y > 0) {
      if (local_min != nullptr) {
        new_min_point(local_min, points);
      } else if (is_inside_angle(this_point)) {
        add_point_to_list(points, this_point);
      }
      local_min = nullptr;
      local_max = this_point->next;
    } else {
      // Flat: a flat top or bottom is offered at both of its ends.
      if (local_max != nullptr) {
        // Only the first point of a flat run is offered here; points in its middle follow a flat
        // edge and are skipped. local_max then moves to the far end, which is offered if the
        // outline goes down from there.
        if (local_max->prev->vec.y != 0) {
          new_max_point(local_max, points);
        }
        local_max = this_point->next;
        local_min = nullptr;
      } else {
        if (local_min->prev->vec.y != 0) {
          new_min_point(local_min, points);
        }
        local_min = this_point->next;
        local_max = nullptr;
      }
    }
    this_point = this_point->next;
  } while (this_point != outline->loop);
}

// True makes pick_close_point refuse the candidate. Besides being too near a neighbour of the
// point, a candidate fails if the bend towards it is more than 20 degrees below the outline's own:
// -30 against -60 differs by 30 and fails, -30 against -45 differs by 15 and passes.
bool Wordrec::split_leaves_outline(EDGEPT *point, EDGEPT *candidate) {
  return points_close(point->prev->pos, candidate->pos) ||
         points_close(point->next->pos, candidate->pos) ||
         angle_change(point->prev, point, point->next) -
                 angle_change(point->prev, point, candidate) >
             20;
}

// best_dist is both the limit and the result. If the point is refused, it stays as it was and null
// is returned. Without chop_vertical_creep only the given point is tried; with it, the walk goes
// on for as long as each next point is accepted.
EDGEPT *Wordrec::pick_close_point(EDGEPT *critical_point, EDGEPT *vertical_point, int *best_dist) {
  EDGEPT *best_point = nullptr;
  EDGEPT *first_point = vertical_point;
  int this_distance;
  bool found_better;
  do {
    found_better = false;
    this_distance = squared_distance(critical_point->pos, vertical_point->pos);
    if (this_distance <= *best_dist) {
      if (!(points_close(critical_point->pos, vertical_point->pos) ||
            points_close(critical_point->pos, vertical_point->next->pos) ||
            (best_point != nullptr && points_close(best_point->pos, vertical_point->pos)) ||
            split_leaves_outline(critical_point, vertical_point))) {
        *best_dist = this_distance;
        best_point = vertical_point;
        if (chop_vertical_creep) {
          found_better = true;
        }
      }
    }
    vertical_point = vertical_point->next;
    // Points all equally near would creep round the ring for ever: one lap.
  } while (found_better && vertical_point != first_point);
  return best_point;
}

// Drops a perpendicular from the point onto the edge. True means that a new point was put into the
// outline; false means that near_pt is the nearer of the edge's existing ends.
bool Wordrec::near_point(EDGEPT *point, EDGEPT *line_pt_0, EDGEPT *line_pt_1, EDGEPT **near_pt) {
  TPOINT p;
  if (line_pt_0->pos.x == line_pt_1->pos.x) {
    p.x = line_pt_0->pos.x;
    p.y = point->pos.y;
  } else {
    float slope = static_cast<float>(line_pt_0->pos.y - line_pt_1->pos.y) /
                  static_cast<float>(line_pt_0->pos.x - line_pt_1->pos.x);
    float intercept = line_pt_1->pos.y - line_pt_1->pos.x * slope;
    // For the edge from (0,0) to (10,10) and the point (10,0), slope is 1 and intercept 0, so x is
    // 10 / 2 = 5 and y is 5. A vertical edge has no slope and is handled above.
    p.x = static_cast<int16_t>((point->pos.x + (point->pos.y - intercept) * slope) /
                               (slope * slope + 1));
    p.y = static_cast<int16_t>(slope * p.x + intercept);
  }
  const TPOINT &a = line_pt_0->pos;
  const TPOINT &b = line_pt_1->pos;
  // The foot lies on the endless line, so it may miss the edge. It must fall between the ends, and
  // not close to either, to become a point of its own.
  bool within = ((a.x <= p.x && p.x <= b.x) || (b.x <= p.x && p.x <= a.x)) &&
                ((a.y <= p.y && p.y <= b.y) || (b.y <= p.y && p.y <= a.y));
  if (within && !points_close(p, a) && !points_close(p, b)) {
    *near_pt = make_edgept(p.x, p.y, line_pt_1, line_pt_0);
    return true;
  }
  *near_pt =
      squared_distance(point->pos, a) < squared_distance(point->pos, b) ? line_pt_0 : line_pt_1;
  return false;
}

// Goes round the target outline and tries the edges that pass straight above or below split_point.
// best_point is read as well as written, so a point found earlier stays unless a nearer or equally
// near one turns up.
void Wordrec::vertical_projection_point(EDGEPT *split_point, EDGEPT *target_point,
                                        EDGEPT **best_point, EDGEPT_CLIST *new_points) {
  EDGEPT *p = target_point;
  int x = split_point->pos.x;
  int best_dist =
      *best_point == nullptr ? 100000 : squared_distance(split_point->pos, (*best_point)->pos);
  EDGEPT_C_IT new_point_it(new_points);
  do {
    EDGEPT *q = p->next;
    bool spans = (p->pos.x <= x && x <= q->pos.x) || (q->pos.x <= x && x <= p->pos.x);
    if (spans && !points_close(split_point->pos, p->pos) &&
        !points_close(split_point->pos, q->pos) && p->chop_mark == 0 &&
        (*best_point == nullptr || !points_close((*best_point)->pos, p->pos))) {
      EDGEPT *this_edgept;
      if (near_point(split_point, p, q, &this_edgept)) {
        // Inserted points are listed whether or not they are picked below, so the caller can tell
        // them from the outline's own.
        new_point_it.add_to_end(this_edgept);
      }
      // With no best point yet, the candidate's own distance becomes the limit, and the <= in
      // pick_close_point lets it through however far away it is. The starting value of 100000 is
      // replaced here before it is used.
      if (*best_point == nullptr) {
        best_dist = squared_distance(split_point->pos, this_edgept->pos);
      }
      EDGEPT *close = pick_close_point(split_point, this_edgept, &best_dist);
      if (close != nullptr) {
        *best_point = close;
      }
    }
    // Read again after near_point, so a point just inserted is visited in its turn before q.
    p = p->next;
  } while (p != target_point);
}

} // namespace zorvangel
