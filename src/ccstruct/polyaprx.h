// The polygonal approximation of chain-code outlines: the polygon keeps the
// sharp corners and long straight runs and replaces staircases by straight
// segments, with a tolerance that grows with the size of the blob.
#ifndef ZORVANGEL_CCSTRUCT_POLYAPRX_H_
#define ZORVANGEL_CCSTRUCT_POLYAPRX_H_

#include "params.h"

namespace zorvangel {

class C_OUTLINE;
struct EDGEPT;
struct ZORVLINE;

BOOL_VAR_H(poly_debug);
BOOL_VAR_H(poly_wide_objects_better);

// Makes one edge point per run of equal (possibly diagonal) units of the
// outline, constructed in edgepts (room for pathlength points, at least one)
// and linked into a ring; returns the number of points.
int MakeRunPoints(C_OUTLINE *c_outline, EDGEPT *edgepts);

// The polygon of an outline with at least one step; the caller owns it.
// With allow_detailed_fx every vertex records its source outline and step.
ZORVLINE *ApproximateOutline(bool allow_detailed_fx, C_OUTLINE *c_outline);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_POLYAPRX_H_
