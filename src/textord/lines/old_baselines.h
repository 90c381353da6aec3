// The older way of fitting baselines and x-heights to rows: a spline through
// the bottoms of a row's main line of blobs, with descenders, raised blobs
// and noise sorted out by partitioning the blobs' offsets from a first
// approximation.
#ifndef ZORVANGEL_TEXTORD_OLD_BASELINES_H_
#define ZORVANGEL_TEXTORD_OLD_BASELINES_H_

#include <cstdint>

#include "blobbox.h"
#include "params.h"
#include "quspline.h"
#include "rect.h"
#include "statistc.h"

namespace zorvangel {

BOOL_VAR_H(textord_really_old_xheight);
BOOL_VAR_H(textord_oldbl_debug);
BOOL_VAR_H(textord_debug_baselines);
BOOL_VAR_H(textord_oldbl_paradef);
BOOL_VAR_H(textord_oldbl_split_splines);
BOOL_VAR_H(textord_oldbl_merge_parts);
BOOL_VAR_H(oldbl_corrfix);
BOOL_VAR_H(oldbl_xhfix);
BOOL_VAR_H(textord_marvosk_mode);
DOUBLE_VAR_H(oldbl_xhfract);
INT_VAR_H(oldbl_holed_losscount);
DOUBLE_VAR_H(oldbl_dot_error_size);
DOUBLE_VAR_H(textord_oldbl_jumplimit);

// Partitions of a row's blobs by their offset from the first approximation.
constexpr int kMaxPartitions = 6;
// Spline segments of a row.
constexpr int kMaxSplineSegments = 23;

// The kept boxes of the row into boxes (count into box_count) and the
// row's height estimate; holed is set when many small blobs were lost.
int get_blob_coords(TO_ROW *row, int32_t reference_height, TBOX *boxes, bool &holed,
                    int &box_count);
// The first approximation of the baseline.
void make_first_baseline(TBOX boxes[], int box_count, int xs[], int ys[], QSPLINE *neighbour,
                         QSPLINE *baseline, float jump_limit);
// The first approximation of a holed row: a line of the row's gradient.
void make_holed_baseline(TBOX boxes[], int box_count, QSPLINE *neighbour, QSPLINE *baseline,
                         float gradient);
// Partitions the blobs; returns the main partition.
int partition_line(TBOX boxes[], int box_count, int *partition_count, uint8_t ids[], int sizes[],
                   QSPLINE *spline, float jump_limit, float ydiffs[]);
// The offsets of the blobs from the spline; returns the steadiest blob.
int get_ydiffs(TBOX boxes[], int box_count, QSPLINE *spline, float ydiffs[]);
// The partition of one blob.
int choose_partition(float diff, float offsets[], int last_part, float jump_limit, float *drift,
                     float *last_delta, int *partition_count);
// Merges short runs that lie on the main partition's line back into it.
void merge_oldbl_parts(TBOX boxes[], int box_count, uint8_t ids[], int sizes[], int main_part,
                       float jump_limit);
// The samples of one partition; returns their number.
int partition_coords(TBOX boxes[], int box_count, uint8_t ids[], int part, int xs[], int ys[]);
// The segment boundaries of a spline through the samples; returns the
// number of segments.
int segment_spline(TBOX boxes[], int box_count, int xs[], int ys[], int degree, int sample_count,
                   int boundaries[]);
// Splits segments at steps of the spline; returns whether any was split.
// sample_count bounds the walks over xs.
bool split_stepped_spline(QSPLINE *baseline, float step_limit, int xs[], int sample_count,
                          int boundaries[], int &segments);
// Replaces boundary segment by two.
void insert_spline_point(int boundaries[], int segment, int first, int second, int &segments);
// Sets the failure flag and the descender drop of the row.
void find_lesser_parts(TO_ROW *row, TBOX boxes[], int box_count, uint8_t ids[], int sizes[],
                       int partition_count, int main_part);

// The older x-height measures.
void old_first_xheight(TO_ROW *row, TBOX boxes[], int height_estimate, int box_count,
                       QSPLINE *baseline, float jump_limit);
void make_first_xheight(TO_ROW *row, TBOX boxes[], int height_estimate, int reference_height,
                        int box_count, QSPLINE *baseline, float jump_limit);
int find_top_modes(STATS *stats, int bucket_count, int modes[], int mode_count);
void pick_x_height(TO_ROW *row, int modes[], int lefts[], int rights[], STATS *heights,
                   int mode_threshold);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_OLD_BASELINES_H_
