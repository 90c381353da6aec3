// The tab finder: the blob grid in which tab stops are found as tab vectors,
// together with the rule lines found before.
#ifndef ZORVANGEL_TEXTORD_TABFIND_H_
#define ZORVANGEL_TEXTORD_TABFIND_H_

#include <functional>
#include <vector>

#include "alignedblob.h"
#include "blobbox.h"
#include "points.h"
#include "rect.h"
#include "tabvector.h"

namespace zorvangel {

class TabFind : public AlignedBlob {
 public:
  // Takes over every vector of vlines, which ends empty.
  TabFind(int gridsize, const ICOORD &bleft, const ICOORD &tright, TabVector_LIST *vlines,
          int vertical_x, int vertical_y, int resolution);
  ~TabFind() override;

  // Inserts the blobs that are not joined to their predecessor, giving every
  // blob its rule edges.
  void InsertBlobsToGrid(bool h_spread, bool v_spread, BLOBNBOX_LIST *blobs,
                         BBGrid<BLOBNBOX, BLOBNBOX_CLIST, BLOBNBOX_C_IT> *grid);
  bool InsertBlob(bool h_spread, bool v_spread, BLOBNBOX *blob,
                  BBGrid<BLOBNBOX, BLOBNBOX_CLIST, BLOBNBOX_C_IT> *grid);
  void SetBlobRuleEdges(BLOBNBOX_LIST *blobs);
  void SetBlockRuleEdges(TO_BLOCK *block);

  // The nearest vector at or left (right) of the box, or null; with
  // crossing the box's centre counts, with extended the vectors' extended
  // ranges.
  TabVector *LeftTabForBox(const TBOX &box, bool crossing, bool extended);
  TabVector *RightTabForBox(const TBOX &box, bool crossing, bool extended);
  // The x of that vector at the box's middle, or the grid's edge.
  int LeftEdgeForBox(const TBOX &box, bool crossing, bool extended);
  int RightEdgeForBox(const TBOX &box, bool crossing, bool extended);

  // The range of sort keys of the vertical line through (x, y) over the page.
  void SetupTabSearch(int x, int y, int *min_key, int *max_key);

  // Deletes every vector but the rule lines and empties the grid.
  void Reset();
  // Moves owned large blobs to the normal list and deletes unowned noise.
  void TidyBlobs(TO_BLOCK *block);

  static bool DifferentSizes(int size1, int size2);
  static bool VeryDifferentSizes(int size1, int size2);

  // The nearest blob beside bbox on its text line, or null.
  BLOBNBOX *AdjacentBlob(const BLOBNBOX *bbox, bool look_left, bool ignore_images,
                         double min_overlap_fraction, int gap_limit, int top_y, int bottom_y);
  // The clear width on the outer side of v between the heights, less the
  // shift that would clear v of the blobs crossing it.
  int GutterWidth(int bottom_y, int top_y, const TabVector &v, bool ignore_unmergeables,
                  int max_gutter_width, int *required_shift);
  // For a blob on a tab line: the clear gutter width and the gap to the next
  // blob inwards.
  void GutterWidthAndNeighbourGap(int tab_x, int mean_height, int max_gutter, bool left,
                                  BLOBNBOX *bbox, int *gutter_width, int *neighbour_gap);

  // Refits every vector parallel to the new vertical and sorts them.
  void SetVerticalSkewAndParallelize(int vertical_x, int vertical_y);
  // Sorts the vectors by key and resets the vector iterator.
  void SortVectors();

  const ICOORD &vertical_skew() const { return vertical_skew_; }
  int resolution() const { return resolution_; }
  const ICOORD &image_origin() const { return image_origin_; }
  TabVector_LIST *vectors() { return &vectors_; }
  TabVector_LIST *dead_vectors() { return &dead_vectors_; }

 protected:
  ICOORD vertical_skew_;
  int resolution_;
  ICOORD image_origin_;

 private:
  // Sets the blob's four rule edges from the vectors.
  void SetRuleEdges(BLOBNBOX *blob);
  void ResetVectorIterator() { v_it_.set_to_list(&vectors_); }

  TabVector_LIST vectors_;
  TabVector_IT v_it_;
  TabVector_LIST dead_vectors_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_TABFIND_H_
