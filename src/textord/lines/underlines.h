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
// Moves the wide blobs of the rows that are underlines to the block's
// underline list, and those that cover several characters to its large list.
void separate_underlines(TO_BLOCK *block, float gradient, FCOORD rotation, bool testing_on);
// Joins the blobs that overlap horizontally and chops over-wide ones.
void pre_associate_blobs(ICOORD page_tr, TO_BLOCK *block, FCOORD rotation, bool testing_on);
// Deletes the specks of every row that are not the dot of an i.
void vigorous_noise_removal(TO_BLOCK *block);
// Whether the dot sits as the dot of an i over the i.
bool dot_of_i(BLOBNBOX *dot, BLOBNBOX *i, TO_ROW *row);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_UNDERLINES_H_
