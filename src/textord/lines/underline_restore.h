// Underlines: the test that tells an underline from a character, and the
// restoration of characters that touch an underline back into their rows.
#ifndef ZORVANGEL_TEXTORD_UNDERLINE_RESTORE_H_
#define ZORVANGEL_TEXTORD_UNDERLINE_RESTORE_H_

#include <cstdint>

#include "blobbox.h"
#include "coutln.h"
#include "params.h"
#include "quspline.h"
#include "statistc.h"
#include "stepblob.h"

namespace zorvangel {

DOUBLE_VAR_H(textord_underline_offset);
BOOL_VAR_H(textord_restore_underlines);
DOUBLE_VAR_H(textord_underline_threshold);

// Cuts the block's underline blobs where characters rise from them and puts
// the character parts into the rows.
void restore_underlined_blobs(TO_BLOCK *block);
// The row that best overlaps the blob vertically; none for no rows.
TO_ROW *most_overlapping_row(TO_ROW_LIST *rows, BLOBNBOX *blob);
// The column ranges of the underline with ink in the x-height band.
void find_underlined_blobs(BLOBNBOX *u_line, QSPLINE *baseline, float xheight,
                           float baseline_offset, ICOORDELT_LIST *chop_cells);
// Adds the outline and its children to the three column projections.
void vertical_cunderline_projection(C_OUTLINE *outline, QSPLINE *baseline, float xheight,
                                    float baseline_offset, STATS *lower_proj, STATS *middle_proj,
                                    STATS *upper_proj);
// Whether the (rotated) blob is an underline for the baseline and x-height.
bool test_underline(bool testing_on, C_BLOB *blob, int16_t baseline, int16_t xheight);
// Adds the outline and its children to a row projection.
void horizontal_coutline_projection(C_OUTLINE *outline, STATS *stats);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_UNDERLINE_RESTORE_H_
