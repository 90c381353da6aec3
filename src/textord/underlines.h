<<<<<<< HEAD
// Underlines: the test that tells an underline from a character, and the
// restoration of characters that touch an underline back into their rows.
#ifndef ZORVANGEL_TEXTORD_UNDERLINES_H_
#define ZORVANGEL_TEXTORD_UNDERLINES_H_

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
                                    float baseline_offset, STATS *lower_proj,
                                    STATS *middle_proj, STATS *upper_proj);
// Whether the (rotated) blob is an underline for the baseline and x-height.
bool test_underline(bool testing_on, C_BLOB *blob, int16_t baseline, int16_t xheight);
// Adds the outline and its children to a row projection.
void horizontal_coutline_projection(C_OUTLINE *outline, STATS *stats);
=======
// Cleaning the rows of a block before its baselines are fitted: underlines
// and wide blobs set aside, touching pieces associated, specks removed.
#ifndef ZORVANGEL_TEXTORD_UNDERLINES_H_
#define ZORVANGEL_TEXTORD_UNDERLINES_H_

#include "blobbox.h"
#include "points.h"

namespace zorvangel {

// The number of blobs at least min_height high that overlap the box by at
// least half in both directions.
int CountOverlaps(const TBOX &box, int min_height, BLOBNBOX_LIST *blobs);
// Joins the blobs that overlap horizontally and chops over-wide ones.
void pre_associate_blobs(ICOORD page_tr, TO_BLOCK *block, FCOORD rotation, bool testing_on);
// Deletes the specks of every row that are not the dot of an i.
void vigorous_noise_removal(TO_BLOCK *block);
// Whether the dot sits as the dot of an i over the i.
bool dot_of_i(BLOBNBOX *dot, BLOBNBOX *i, TO_ROW *row);
>>>>>>> main

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_UNDERLINES_H_
