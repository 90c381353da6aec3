// Baseline splines: a row's straight fit becomes a spline of straight pieces
// where its blob bottoms wander from the line.
#ifndef ZORVANGEL_TEXTORD_SPLINES_H_
#define ZORVANGEL_TEXTORD_SPLINES_H_

#include <cstdint>

#include "blobbox.h"

namespace zorvangel {

void make_baseline_spline(TO_ROW *row, TO_BLOCK *block);
// Whether the row needs a curved baseline; segments and xstarts receive the
// cut (xstarts has room for the row's blob count + 1 entries).
bool segment_baseline(TO_ROW *row, TO_BLOCK *block, int32_t &segments, int32_t *xstarts);
// 3 x segments coefficients of straight pieces, owned by the caller.
double *linear_spline_baseline(TO_ROW *row, TO_BLOCK *block, int32_t &segments, int32_t *xstarts);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_SPLINES_H_
