// Feature outlines: the polygons of a blob as rings of float points, the
// form the float feature extractors work on. Each ring is a circular list of
// cells whose elements are MFEDGEPTs; an outline list is a plain list of
// rings. The steps here normalise the points, give every edge one of eight
// compass directions and mark the points where the direction changes.
#ifndef ZORVANGEL_CLASSIFY_FEATURE_OUTLINES_H_
#define ZORVANGEL_CLASSIFY_FEATURE_OUTLINES_H_

#include <cstdint>

#include "oldlist.h"

namespace zorvangel {

class DENORM;
struct TBLOB;
struct ZORVLINE;

struct FPOINT {
  float x;
  float y;
};

// y grows upwards.
enum DIRECTION : uint8_t {
  north = 0,
  south = 1,
  east = 2,
  west = 3,
  northeast = 4,
  northwest = 5,
  southeast = 6,
  southwest = 7,
};

enum OUTLINETYPE { outer_outline, hole_outline };

// One point of a feature outline. Slope and both directions are set by the
// direction pass.
struct MFEDGEPT {
  FPOINT Point;
  float Slope; // of the edge starting here
  bool Hidden; // the source point's flag: the edge ending here is hidden
  bool ExtremityMark;
  DIRECTION Direction;         // of the edge starting here
  DIRECTION PreviousDirection; // of the edge ending here
};

inline MFEDGEPT *PointAt(list_rec *cell) {
  return static_cast<MFEDGEPT *>(cell->node);
}

// The outlines of a blob, in the reverse order of its chain; null for a
// null blob or one without usable outlines.
list_rec *ConvertBlob(TBLOB *blob);
// Pushes the conversion of every outline of the chain onto the front of
// list and returns the new head; the type is not used.
list_rec *ConvertOutlines(ZORVLINE *outline, list_rec *list, OUTLINETYPE type);
// One feature outline, running the opposite way to the polygon, with
// repeated points dropped; null when no point differs from its successor.
list_rec *ConvertOutline(ZORVLINE *outline);

void FreeMFOutline(void *arg);
void FreeOutlines(list_rec *outlines);

// Into character-normalised space through denorm's own level.
void CharNormalizeOutline(list_rec *outline, const DENORM &cn_denorm);
// Into baseline-normalised space.
void NormalizeOutline(list_rec *outline, float XOrigin);

void FindDirectionChanges(list_rec *outline, float MinSlope, float MaxSlope);
void ComputeDirection(MFEDGEPT *Start, MFEDGEPT *Finish, float MinSlope, float MaxSlope);
void MarkDirectionChanges(list_rec *outline);
list_rec *NextDirectionChange(list_rec *EdgePoint);
list_rec *NextExtremity(list_rec *EdgePoint);
void ChangeDirection(list_rec *Start, list_rec *End, DIRECTION Direction);

float DistanceBetween(FPOINT A, FPOINT B);
// The direction from Point1 to Point2 as a fraction of FullScale, in
// [0, FullScale): east 0, north a quarter.
float NormalizedAngleFrom(FPOINT *Point1, FPOINT *Point2, float FullScale);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_FEATURE_OUTLINES_H_
