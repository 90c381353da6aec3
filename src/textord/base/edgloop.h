// Closing a traced loop of cracks into an outline.
#ifndef ZORVANGEL_TEXTORD_EDGLOOP_H_
#define ZORVANGEL_TEXTORD_EDGLOOP_H_

#include <cstdint>

#include "coutln.h"
#include "crakedge.h"
#include "points.h"

namespace zorvangel {

// What check_path_legal finds a loop to be. Only the first two make outlines.
enum LoopKind {
  LOOP_INK_INSIDE,  // anticlockwise: the outer boundary of ink
  LOOP_HOLE,        // clockwise: the boundary of a hole
  LOOP_NOT_CLOSED,  // longer than an outline may be
  LOOP_TOO_SHORT,   // fewer than 8 cracks
  LOOP_ILLEGAL_SUM, // the turns do not add up to one full turn
};

// The longest loop that is kept, in cracks.
constexpr int kMaxLoopLength = 16000;

// Checks the closed loop through start and, when it is legal, adds a new
// outline of it after outline_it, moving the iterator onto it.
void complete_edge(CRACKEDGE *start, C_OUTLINE_IT *outline_it);

// Classifies the loop through start by the sum of its turns.
LoopKind check_path_legal(CRACKEDGE *start);

// The number of cracks in the loop; botleft and topright receive the box of
// the crack start points, and start moves to the crack whose start point is
// the top-most, left-most one.
int32_t loop_bounding_box(CRACKEDGE *&start, ICOORD &botleft, ICOORD &topright);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_EDGLOOP_H_
