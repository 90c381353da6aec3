// The search for vertical runs of blobs whose left or right edges line up,
// shared by tab stops and vertical rule lines, and the debugging parameters
// of layout analysis.
#ifndef ZORVANGEL_TEXTORD_ALIGNED_RUNS_H_
#define ZORVANGEL_TEXTORD_ALIGNED_RUNS_H_

#include "bbgrid.h"
#include "blobbox.h"
#include "params.h"
#include "points.h"
#include "tab_vectors.h"

namespace zorvangel {

INT_VAR_H(textord_debug_tabfind);
INT_VAR_H(textord_debug_bugs);
BOOL_VAR_H(textord_debug_printable);

using BlobGridSearch = GridSearch<BLOBNBOX, BLOBNBOX_CLIST, BLOBNBOX_C_IT>;

// The tolerances of one kind of alignment search.
struct AlignedBlobParams {
  // Tab stops of the given alignment for blobs about height tall.
  AlignedBlobParams(int vertical_x, int vertical_y, int height, int v_gap_multiple,
                    int min_gutter_width, int resolution, TabAlignment tab_alignment);
  // Vertical rule lines about width wide.
  AlignedBlobParams(int vertical_x, int vertical_y, int width);

  // Stores the direction shrunk into the int16 range.
  void set_vertical(int vertical_x, int vertical_y);

  double gutter_ratio = 0.0;
  bool right_side = false;
  bool is_ragged = false;
  TabAlignment alignment = TA_LEFT_ALIGNED;
  TabType mark_type = TT_CONFIRMED;
  int32_t max_vertical_gap = 0;
  int32_t min_gutter = 0;
  int32_t left_tolerance = 0;
  int32_t right_tolerance = 0;
  int32_t min_point_count = 0;
  int32_t min_line_length = 0;
  ICOORD vertical_dir;
};

class AlignedBlob : public BlobGrid {
 public:
  AlignedBlob(int gridsize, const ICOORD &bleft, const ICOORD &tright);
  ~AlignedBlob() override;

  // Whether debug output of the given level is on at (x, y).
  static bool WithinTestRegion(int level, int x, int y);

  // A new vector through the run of aligned blobs through bbox, owned by
  // the caller, or null. The fit adds to the two direction sums.
  TabVector *FindVerticalAlignment(AlignedBlobParams params, BLOBNBOX *bbox, int *vertical_x,
                                   int *vertical_y);

 private:
  // Collects the run from bbox up or down into good_points; returns the
  // number of points added and sets *end_y to where the run ended.
  int AlignTabs(const AlignedBlobParams &params, bool top_to_bottom, BLOBNBOX *bbox,
                BLOBNBOX_CLIST *good_points, int *end_y);
  // The next aligned blob above or below bbox at line position x, or null.
  BLOBNBOX *FindAlignedBlob(const AlignedBlobParams &params, bool top_to_bottom, BLOBNBOX *bbox,
                            int x, int *end_y);
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_ALIGNED_RUNS_H_
