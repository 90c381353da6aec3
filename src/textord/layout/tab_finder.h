// The tab finder: the blob grid in which tab stops are found as tab vectors,
// together with the rule lines found before.
#ifndef ZORVANGEL_TEXTORD_TAB_FINDER_H_
#define ZORVANGEL_TEXTORD_TAB_FINDER_H_

#include <functional>
#include <vector>

#include "aligned_runs.h"
#include "blobbox.h"
#include "points.h"
#include "rect.h"
#include "statistc.h"
#include "stop_test.h"
#include "tab_vectors.h"

namespace zorvangel {

class ColPartition;
class ColPartitionGrid;
class DebugWindow;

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
  // Whether the text line of a box on a tab holds, on its text side and
  // starting within reach of the tab, a blank at least min_blank wide.
  bool BlankNearTab(int tab_x, bool left, BLOBNBOX *bbox, int min_blank, int reach);

  // Tab-stop candidates: sets both tab types of every blob in the grid and
  // rebuilds the left and right candidate lists.
  void FindTabBoxes(int min_gutter_width, double tabfind_aligned_gap_fraction);
  bool TestBoxForTabs(BLOBNBOX *bbox, int min_gutter_width, double tabfind_aligned_gap_fraction);
  // Whether nothing lies in the strip of min_gutter beside the blob.
  bool ConfirmRaggedLeft(BLOBNBOX *bbox, int min_gutter);
  bool ConfirmRaggedRight(BLOBNBOX *bbox, int min_gutter);
  // Whether no blob in search_box overlaps target_box vertically, other than
  // one with target_box itself.
  bool NothingYOverlapsInBox(const TBOX &search_box, const TBOX &target_box);

  // The first tab search of a page: candidates, vectors with the vertical
  // direction they show, merged, sorted and evaluated; uniquely vertical
  // blobs become vertical text. stop_test is asked between the steps and
  // along them; false when it stopped the search: a stopped page's vectors
  // are left half made, to be dropped with it.
  bool FindInitialTabVectors(BLOBNBOX_LIST *image_blobs, int min_gutter_width,
                             double tabfind_aligned_gap_fraction, TO_BLOCK *block,
                             const StopTest &stop_test = StopTest());
  // The page driver, once partitions exist: the tab search again, partner
  // vectors and column widths from the partitions, clean-up, deskew of the
  // page and of part_grid, and the vectors' end constraints. False when the
  // page leans too far to deskew (part_grid is then left as it was), and
  // false when stop_test stopped it on the way: the vectors, the grid and
  // the blobs are then half done, fit only to be dropped with the page.
  bool FindTabVectors(TabVector_LIST *hlines, BLOBNBOX_LIST *image_blobs, TO_BLOCK *block,
                      int min_gutter_width, double tabfind_aligned_gap_fraction,
                      ColPartitionGrid *part_grid, FCOORD *deskew, FCOORD *reskew,
                      const StopTest &stop_test = StopTest());
  // Learns partner vectors and the common column widths from the
  // partitions. The window is never given.
  void ComputeColumnWidths(DebugWindow *tab_win, ColPartitionGrid *part_grid);
  // With col_widths: links the vectors each partition meets on either side
  // and samples their distance. Without: tightens the lower limit of the
  // first matching column-width range to the partitions' own widths.
  void ApplyPartitionsToColumnWidths(ColPartitionGrid *part_grid, STATS *col_widths);
  // Inserts the blobs and reports no rotation.
  void DontFindTabVectors(BLOBNBOX_LIST *image_blobs, TO_BLOCK *block, FCOORD *deskew,
                          FCOORD *reskew);
  // Estimates the vertical direction, then finds every aligned and ragged
  // vector and makes them all parallel to it. stop_test is asked along the
  // searches; false when it stopped them, with no vector added.
  bool FindAllTabVectors(int min_gutter_width, const StopTest &stop_test = StopTest());
  // The vectors of one alignment starting from the candidates; returns the
  // number appended to vectors. A stop ends the searches where they are.
  int FindTabVectors(int search_size_multiple, TabAlignment alignment, int min_gutter_width,
                     TabVector_LIST *vectors, int *vertical_x, int *vertical_y,
                     const StopTest &stop_test = StopTest());
  TabVector *FindTabVector(int search_size_multiple, int min_gutter_width, TabAlignment alignment,
                           BLOBNBOX *bbox, int *vertical_x, int *vertical_y);
  // Refits every vector parallel to the new vertical and sorts them.
  void SetVerticalSkewAndParallelize(int vertical_x, int vertical_y);
  // Sorts the vectors by key and resets the vector iterator.
  void SortVectors();
  // Scores every tab vector and deletes those left with too few boxes.
  // stop_test is asked before each vector; false when it stopped the scoring.
  bool EvaluateTabs(const StopTest &stop_test = StopTest());
  void MarkVerticalText();
  // Moves separators and partnerless vectors to the dead list and refits
  // the rest where needed. stop_test is asked before each vector; false
  // when it stopped the clean-up.
  bool CleanupTabs(ColPartitionGrid *part_grid, const StopTest &stop_test = StopTest());
  struct TabSides {
    int left_lines = 0;
    int left_blobs = 0;
    int right_lines = 0;
    int right_blobs = 0;
    bool crossed = false;
    bool bracketed = false;
  };
  TabSides MeasureTabSides(const TabVector &v, int reach, ColPartitionGrid *part_grid);
  void KeepColumnEdges(ColPartitionGrid *part_grid, std::vector<TabVector *> *kept);
  // New left tabs, marked as dividing columns, for columns of too few lines
  // for an aligned run that start across a gutter from a column of prose.
  void AddShortColumnEdges(ColPartitionGrid *part_grid);
  // When the lines of chain start across a gutter from a column of prose:
  // a left tab at their start and, unless one runs there, a ragged right
  // tab at the end of the prose column's lines, appended to edges.
  bool ShortColumnEdges(const std::vector<ColPartition *> &chain, ColPartitionGrid *part_grid,
                        std::vector<TabVector *> *edges);
  // The tabs of ShortColumnEdges once the lines qualify: the left tab
  // through the chain's first blobs and the ragged right tab of the column
  // beside it, whose lines are sorted by bottom.
  bool AddShortColumnTabs(const std::vector<ColPartition *> &chain,
                          const std::vector<ColPartition *> &column, int column_right,
                          std::vector<TabVector *> *edges);
  // Ties the ends of partner vectors together.
  void ApplyTabConstraints();

  // Column widths in units of 20 pixels: peaks of the histogram become the
  // common widths.
  void MakeColumnWidths(int col_widths_size, STATS *col_widths);
  // Whether the width in pixels is one of the common column widths.
  bool CommonWidth(int width);
  // Links the vectors on either side of a text line as partners; a rule
  // line stands in for a tab only through a ragged vector or a real tab.
  void AddPartnerVector(BLOBNBOX *left_blob, BLOBNBOX *right_blob, TabVector *left,
                        TabVector *right);
  // The median gutter between partnered columns in pixels, or 0 with fewer
  // than 10 gaps.
  int FindMedianGutterWidth(TabVector_LIST *v_list);

  // The rotations that take the vertical skew onto the y axis and back.
  void ComputeDeskewVectors(FCOORD *deskew, FCOORD *reskew);
  // The deskew of the vertical skew found so far when Deskew would turn the
  // page by it, else (1, 0).
  FCOORD DeskewWithinLimit();
  // Deskews the blobs, lines and grid; false, with nothing rotated, when the
  // page leans more than 30 degrees. False too when stop_test stops it,
  // before or after the blobs are turned (the grid is then not refilled).
  bool Deskew(TabVector_LIST *hlines, BLOBNBOX_LIST *image_blobs, TO_BLOCK *block, FCOORD *deskew,
              FCOORD *reskew, const StopTest &stop_test = StopTest());
  static void RotateBlobList(const FCOORD &rotation, BLOBNBOX_LIST *blobs);
  // After a quarter turn of the blobs: the horizontal lines become the
  // vectors, the rule lines the horizontal lines, and the tab vectors go.
  void ResetForVerticalText(const FCOORD &rotate, const FCOORD &rerotate,
                            TabVector_LIST *horizontal_lines, int *min_gutter_width);
  // Mirrors the vectors and the grid about the y axis.
  void ReflectInYAxis();

  // Bound to CommonWidth.
  const std::function<bool(int)> &width_callback() const { return width_callback_; }
  const std::vector<BLOBNBOX *> &left_tab_boxes() const { return left_tab_boxes_; }
  const std::vector<BLOBNBOX *> &right_tab_boxes() const { return right_tab_boxes_; }
  ICOORDELT_LIST *column_widths() { return &column_widths_; }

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
  void ResetVectorIterator() { vector_it_.set_to_list(&vectors_); }

  TabVector_LIST vectors_;
  TabVector_IT vector_it_;
  TabVector_LIST dead_vectors_;
  ICOORDELT_LIST column_widths_;
  std::function<bool(int)> width_callback_;
  std::vector<BLOBNBOX *> left_tab_boxes_;
  std::vector<BLOBNBOX *> right_tab_boxes_;
  // The widest box ever inserted without spreading: a leftward gutter
  // search meets such a box in the cell of its left edge.
  int widest_unspread_box_ = 0;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_TAB_FINDER_H_
