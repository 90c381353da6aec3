// Feature outlines (feature_outlines.h), with the Classify member NormalizeOutlines.
#include "feature_outlines.h"

#include <cfloat>
#include <cmath>

#include "blobs.h"
#include "classify.h"
#include "errcode.h"
#include "normalis.h"

namespace zorvangel {

namespace {

constexpr float kCharNormScale = 0.00390625f; // 1 / 256
constexpr float kTwoPi = 6.2831855f;

// A one-cell ring links to itself and so has no edge to give a direction.
bool Degenerate(const list_rec *outline) {
  return outline == nullptr || outline->next == outline;
}

} // namespace

list_rec *ConvertBlob(TBLOB *blob) {
  if (blob == nullptr) {
    return nullptr;
  }
  return ConvertOutlines(blob->outlines, nullptr, outer_outline);
}

list_rec *ConvertOutlines(ZORVLINE *outline, list_rec *list, OUTLINETYPE /*type*/) {
  for (; outline != nullptr; outline = outline->next) {
    list_rec *converted = ConvertOutline(outline);
    if (converted != nullptr) {
      // Outlines that yield no ring are left out, so no null element is added to the list.
      list = push(list, converted);
    }
  }
  return list;
}

// Pushing each point onto the front reverses the order: A, B, C becomes C, B, A.
list_rec *ConvertOutline(ZORVLINE *outline) {
  if (outline == nullptr || outline->loop == nullptr) {
    return nullptr;
  }
  list_rec *ring = nullptr;
  EDGEPT *start = outline->loop;
  EDGEPT *point = start;
  do {
    EDGEPT *next = point->next;
    // Comparing with the successor keeps the last point of a run of equal ones.
    if (point->pos.x != next->pos.x || point->pos.y != next->pos.y) {
      auto *feature_point = new MFEDGEPT;
      feature_point->Point.x = point->pos.x;
      feature_point->Point.y = point->pos.y;
      feature_point->Slope = 0.0f;
      // Reversal turns the edge that left this point in the polygon into the one that arrives
      // here, so the flag now describes the edge ending at the point.
      feature_point->Hidden = point->IsHidden();
      feature_point->ExtremityMark = false;
      feature_point->Direction = north;
      feature_point->PreviousDirection = north;
      ring = push(ring, feature_point);
    }
    point = next;
  } while (point != start);
  if (ring != nullptr) {
    // Closes the ring only once all points are in, since finding the last cell needs a list that
    // ends.
    last(ring)->next = ring;
  }
  return ring;
}

void FreeMFOutline(void *arg) {
  auto *outline = static_cast<list_rec *>(arg);
  if (outline == nullptr) {
    return;
  }
  // Open the ring after the first cell, then free from the second cell on.
  list_rec *start = outline->next;
  // The given cell becomes the end of the chain and is freed last. This also works for a ring of
  // one cell, where start is that same cell.
  outline->next = nullptr;
  while (start != nullptr) {
    list_rec *next = start->next;
    delete PointAt(start);
    delete start;
    start = next;
  }
}

void FreeOutlines(list_rec *outlines) {
  destroy_nodes(outlines, FreeMFOutline);
}

// Changes the points in place, so a second call would transform them again. A transformed
// coordinate of 127 maps to 0 and 191 to 0.25.
void CharNormalizeOutline(list_rec *outline, const DENORM &cn_denorm) {
  if (outline == nullptr) {
    return;
  }
  list_rec *cell = outline;
  do {
    MFEDGEPT *point = PointAt(cell);
    FCOORD pos(point->Point.x, point->Point.y);
    cn_denorm.LocalNormTransform(pos, &pos);
    point->Point.x = (pos.x() - 127) * kCharNormScale;
    point->Point.y = (pos.y() - 127) * kCharNormScale;
    cell = cell->next;
  } while (cell != outline);
}

// Also works in place. A y of 64 becomes 0 and 128 becomes 0.25, while x is measured from XOrigin.
void NormalizeOutline(list_rec *outline, float XOrigin) {
  if (outline == nullptr) {
    return;
  }
  list_rec *cell = outline;
  do {
    MFEDGEPT *point = PointAt(cell);
    point->Point.x = (point->Point.x - XOrigin) * kCharNormScale;
    point->Point.y = (point->Point.y - 64) * kCharNormScale;
    cell = cell->next;
  } while (cell != outline);
}

void Classify::NormalizeOutlines(list_rec *outlines, float *XScale, float *YScale) {
  switch (classify_norm_method) {
    case 0:
      for (list_rec *item = outlines; item != nullptr; item = item->next) {
        auto *outline = static_cast<list_rec *>(item->node);
        if (outline != nullptr) {
          NormalizeOutline(outline, 0.0f);
        }
      }
      *XScale = *YScale = kCharNormScale;
      break;
    case 1:
      // The negated string literal is false, so reaching this case fails the assertion. Methods
      // other than 0 and 1 leave the outlines and both scales untouched.
      ASSERT_HOST(!"How did NormalizeOutlines get called in character mode?");
      break;
    default:
      break;
  }
}

// Each step sets the direction of one cell and the previous direction of the next, so a full turn
// fills both for the whole ring. It must run before MarkDirectionChanges, which compares these
// directions.
void FindDirectionChanges(list_rec *outline, float MinSlope, float MaxSlope) {
  if (Degenerate(outline)) {
    return;
  }
  list_rec *cell = outline;
  do {
    ComputeDirection(PointAt(cell), PointAt(cell->next), MinSlope, MaxSlope);
    cell = cell->next;
  } while (cell != outline);
}

// The signs of dx and dy choose the quadrant, and the slope limits split it into three. With
// limits 0.5 and 2, an edge of dx 4 is east for dy 1 (0.25), northeast for dy 3 (0.75) and north
// for dy 9 (2.25).
void ComputeDirection(MFEDGEPT *Start, MFEDGEPT *Finish, float MinSlope, float MaxSlope) {
  float dx = Finish->Point.x - Start->Point.x;
  float dy = Finish->Point.y - Start->Point.y;
  // Vertical edges are handled apart to avoid dividing by zero, with the largest finite float as
  // their slope. An edge of no length counts as north.
  if (dx == 0.0f) {
    if (dy < 0.0f) {
      Start->Slope = -FLT_MAX;
      Start->Direction = south;
    } else {
      Start->Slope = FLT_MAX;
      Start->Direction = north;
    }
  } else {
    float slope = dy / dx;
    Start->Slope = slope;
    if (dx > 0.0f) {
      if (dy > 0.0f) {
        if (slope > MinSlope) {
          Start->Direction = slope < MaxSlope ? northeast : north;
        } else {
          Start->Direction = east;
        }
      } else if (slope < -MinSlope) {
        // The slope is zero or negative here, so the limits are negated. Level edges running right
        // also take this path.
        Start->Direction = slope > -MaxSlope ? southeast : south;
      } else {
        Start->Direction = east;
      }
    } else if (dy > 0.0f) {
      if (slope < -MinSlope) {
        Start->Direction = slope > -MaxSlope ? northwest : north;
      } else {
        Start->Direction = west;
      }
    } else if (slope > MinSlope) {
      Start->Direction = slope < MaxSlope ? southwest : south;
    } else {
      Start->Direction = west;
    }
  }
  Finish->PreviousDirection = Start->Direction;
}

void MarkDirectionChanges(list_rec *outline) {
  if (Degenerate(outline)) {
    return;
  }
  // The outline may start in the middle of a run, so the walk first moves to a real change. That
  // cell is marked last, when the walk comes back to it.
  list_rec *first = NextDirectionChange(outline);
  list_rec *current = first;
  do {
    current = NextDirectionChange(current);
    PointAt(current)->ExtremityMark = true;
  } while (current != first);
}

// Returns the first later cell whose edge has another direction, or that lies at either end of a
// hidden edge: its own flag covers the edge arriving, the next cell's flag the edge leaving.
list_rec *NextDirectionChange(list_rec *EdgePoint) {
  DIRECTION initial = PointAt(EdgePoint)->Direction;
  list_rec *cell = EdgePoint;
  // Stopping back at the start keeps a ring of one direction throughout
  // (odd slope limits can make one) from turning for ever.
  do {
    cell = cell->next;
  } while (cell != EdgePoint && PointAt(cell)->Direction == initial && !PointAt(cell)->Hidden &&
           !PointAt(cell->next)->Hidden);
  return cell;
}

// The starting cell's own mark is not tested first, so a ring with no other marked cell returns
// the start after one turn.
list_rec *NextExtremity(list_rec *EdgePoint) {
  list_rec *cell = EdgePoint;
  do {
    cell = cell->next;
  } while (cell != EdgePoint && !PointAt(cell)->ExtremityMark);
  return cell;
}

// End is exclusive: its own edge keeps its direction and only the record of the edge arriving
// there changes. If Start equals End, no edge direction changes.
void ChangeDirection(list_rec *Start, list_rec *End, DIRECTION Direction) {
  for (list_rec *cell = Start; cell != End; cell = cell->next) {
    PointAt(cell)->Direction = Direction;
  }
  PointAt(End)->PreviousDirection = Direction;
}

float DistanceBetween(FPOINT A, FPOINT B) {
  double dx = B.x - A.x;
  double dy = B.y - A.y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// atan2 gives -pi to pi, so negative angles gain a full turn. Due south on a scale of 256 goes
// from -pi/2 to 3pi/2 and gives 192.
float NormalizedAngleFrom(FPOINT *Point1, FPOINT *Point2, float FullScale) {
  float dx = Point2->x - Point1->x;
  float dy = Point2->y - Point1->y;
  float angle = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  if (angle < 0.0f) {
    angle += kTwoPi;
  }
  angle *= FullScale / kTwoPi;
  // A tiny negative angle can round to a full turn after the addition; wrapping it to 0 keeps the
  // result below FullScale.
  if (angle < 0.0f || angle >= FullScale) {
    angle = 0.0f;
  }
  return angle;
}

} // namespace zorvangel
