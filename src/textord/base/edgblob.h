// Outlines to blobs: nesting the traced outlines of a block into blobs and
// setting aside outlines whose insides are too busy to be a character.
#ifndef ZORVANGEL_TEXTORD_EDGBLOB_H_
#define ZORVANGEL_TEXTORD_EDGBLOB_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "coutln.h"
#include "image.h"
#include "ocrblock.h"
#include "params.h"
#include "points.h"

namespace zorvangel {

BOOL_VAR_H(edges_use_new_outline_complexity);
INT_VAR_H(edges_max_children_per_outline);
INT_VAR_H(edges_max_children_layers);
BOOL_VAR_H(edges_debug);
INT_VAR_H(edges_children_per_grandchild);
INT_VAR_H(edges_children_count_limit);
BOOL_VAR_H(edges_children_fix);
INT_VAR_H(edges_min_nonhole);
INT_VAR_H(edges_patharea_ratio);
DOUBLE_VAR_H(edges_childarea);
DOUBLE_VAR_H(edges_boxarea);

// A grid of 16 x 16 pixel buckets of outlines over one rectangle. An outline
// is filed in the bucket of its box's bottom-left corner, so an outline that
// contains another lies in the same bucket or one earlier in scan order.
class OL_BUCKETS {
 public:
  OL_BUCKETS(ICOORD bleft, ICOORD tright);
  OL_BUCKETS(const OL_BUCKETS &) = delete;
  OL_BUCKETS &operator=(const OL_BUCKETS &) = delete;

  // The bucket holding the point (x, y), which must lie in the rectangle.
  C_OUTLINE_LIST *operator()(int16_t x, int16_t y);
  // The first non-empty bucket, or null when every bucket is empty.
  C_OUTLINE_LIST *start_scan();
  // From the scan position on, that bucket included, the next non-empty
  // bucket, or null at the end.
  C_OUTLINE_LIST *scan_next();
  C_OUTLINE_LIST *scan_next(size_t position);

  // The weighted count of the outlines inside outline, or a value above
  // max_count when the outline must be rejected.
  int32_t count_children(C_OUTLINE *outline, int32_t max_count);
  // The alternative count, by nesting depth.
  int32_t outline_complexity(C_OUTLINE *outline, int32_t max_count, int16_t depth);
  // Moves every outline inside outline out of the buckets to after it.
  void extract_children(C_OUTLINE *outline, C_OUTLINE_IT *it);

 private:
  // The bucket range under the box, clamped to the grid.
  void bucket_range(const TBOX &box, int16_t *xmin, int16_t *ymin, int16_t *xmax,
                    int16_t *ymax) const;
  // Calls visit(child) on each outline inside outline, in the buckets under
  // its box row by row; the first count a visit returns ends the walk and is
  // returned.
  template <class Visit>
  std::optional<int32_t> visit_children(C_OUTLINE *outline, Visit visit);

  std::vector<C_OUTLINE_LIST> buckets_;
  int16_t bxdim_;
  int16_t bydim_;
  ICOORD bl_;
  ICOORD tr_;
  size_t index_ = 0;
};

// Empties outlines into blobs of the block: good blobs into its blob list,
// rejects into its reject-blob list. The rectangle must hold every outline.
void outlines_to_blobs(BLOCK *block, ICOORD bleft, ICOORD tright, C_OUTLINE_LIST *outlines);

// Traces the block in the binary image and makes its blobs.
void extract_edges(Image pix, BLOCK *block);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_EDGBLOB_H_
