// Row statistics: x-height, ascender rise and descender drop of rows and
// blocks from the heights of blob tops, and the leader runs of a row.
#ifndef ZORVANGEL_TEXTORD_ROWSTATS_H_
#define ZORVANGEL_TEXTORD_ROWSTATS_H_

#include "blobbox.h"
#include "statistc.h"

namespace zorvangel {

// Numbers the runs of five or more leader blobs of the row.
void mark_repeated_chars(TO_ROW *row);
// Adds the heights of the row's blob tops above its baseline.
void fill_heights(TO_ROW *row, float gradient, int min_height, int max_height, STATS *heights,
                  STATS *floating_heights);
// Up to maxmodes of the most frequent heights, in increasing order.
int compute_height_modes(STATS *heights, int min_height, int max_height, int *modes, int maxmodes);
// The x-height and ascender rise from the height peaks; returns the number
// of blobs supporting the x-height, 0 when there is none.
int compute_xheight_from_modes(STATS *heights, STATS *floating_heights, bool cap_only,
                               int min_height, int max_height, float *xheight, float *ascrise);
// The row's descender drop (0 or negative).
int32_t compute_row_descdrop(TO_ROW *row, float gradient, int xheight_blob_count,
                             STATS *asc_heights);
// Makes the row consistent with the block's x-height, rise and drop.
void correct_row_xheight(TO_ROW *row, float xheight, float ascrise, float descdrop);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_ROWSTATS_H_
