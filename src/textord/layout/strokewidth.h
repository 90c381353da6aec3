// Stroke-width analysis of one page: which blobs continue the same text line
// and which way it runs, leaders and line residue, diacritics, and the first
// column partitions built from chains of neighbours.
#ifndef ZORVANGEL_TEXTORD_STROKEWIDTH_H_
#define ZORVANGEL_TEXTORD_STROKEWIDTH_H_

#include "bbgrid.h"
#include "blobbox.h"
#include "image.h"
#include "params.h"
#include "points.h"
#include "rect.h"
#include "stop_test.h"

namespace zorvangel {

class ColPartition;
class ColPartitionGrid;
class DENORM;
class TextlineProjection;
enum PageSegMode : int;

INT_VAR_H(textord_tabfind_show_strokewidths);
BOOL_VAR_H(textord_tabfind_only_strokewidths);

// Which end of a partition.
enum LeftOrRight { LR_LEFT, LR_RIGHT };

// Which way text may run through the blobs when the page segmentation mode
// is mode and the page is turned or not.
bool FindingHorizontalText(PageSegMode mode, bool page_turned);
bool FindingVerticalText(PageSegMode mode, bool page_turned);

// Whether nbox may join bbox as a piece of one broken character; the gaps
// between the boxes (negative for an overlap) come back in x_gap and y_gap.
bool AcceptableCJKMerge(const TBOX &bbox, const TBOX &nbox, bool debug, int max_size, int max_dist,
                        int *x_gap, int *y_gap);

// Counts the pure vertical and pure horizontal blobs of input_blobs and
// collects the near-square ones by flow. Adds to what is there.
void CollectHorizVertBlobs(BLOBNBOX_LIST *input_blobs, int *num_vertical_blobs,
                           int *num_horizontal_blobs, BLOBNBOX_CLIST *vertical_blobs,
                           BLOBNBOX_CLIST *horizontal_blobs, BLOBNBOX_CLIST *nondescript_blobs);

// The stroke-width analysis. The grid never owns its blobs; the non-text
// map, the projection and the normalisation are lent during grading only.
class StrokeWidth : public BlobGrid {
 public:
  StrokeWidth(int gridsize, const ICOORD &bleft, const ICOORD &tright);
  ~StrokeWidth() override;

  // Neighbours and text-line flow.
  void InsertBlobs(TO_BLOCK *block);
  // rerotation turns the analysed page back to the scanned one; part_grid
  // already has the rotated page's geometry. The grid is empty afterwards.
  void CorrectForRotation(const FCOORD &rerotation, ColPartitionGrid *part_grid);
  void SetNeighboursOnMediumBlobs(TO_BLOCK *block);
  void FindTextlineFlowDirection(PageSegMode pageseg_mode, bool activate_line_trap);
  void SetNeighbours(bool leaders, bool activate_line_trap, BLOBNBOX *blob);
  // Returns the number of line-trap hits in that direction.
  int FindGoodNeighbour(BlobNeighbourDir dir, bool leaders, BLOBNBOX *blob);
  void SimplifyObviousNeighbours(BLOBNBOX *blob);
  void SetNeighbourFlows(BLOBNBOX *blob);
  void SmoothNeighbourTypes(PageSegMode pageseg_mode, bool reset_all, BLOBNBOX *blob);
  // Prints the blob at (x, y) with its neighbours; changes nothing.
  void HandleClick(int x, int y) override;

  // Broken CJK characters and the vertical-text test.
  void FindTextlineDirectionAndFixBrokenCJK(PageSegMode pageseg_mode, bool cjk_merge,
                                            TO_BLOCK *input_block);
  // True when another pass is worth running.
  bool FixBrokenCJK(TO_BLOCK *block);
  void AccumulateOverlaps(const BLOBNBOX *not_this, bool debug, int max_size, int max_dist,
                          TBOX *bbox, BLOBNBOX_CLIST *blobs);
  // With osd_blobs given, the blobs orientation detection should use are
  // appended to it.
  bool TestVerticalTextDirection(double vertical_x, TO_BLOCK *block, BLOBNBOX_CLIST *osd_blobs);

  // Leaders and line residue.
  void FindLeaderPartitions(TO_BLOCK *block, ColPartitionGrid *part_grid);
  void FindLeadersAndMarkNoise(TO_BLOCK *block, ColPartition_LIST *leader_parts);
  void MarkLeaderNeighbours(const ColPartition *part, LeftOrRight side);
  void RemoveLineResidue(ColPartition_LIST *big_part_list);

  // Diacritics and noise.
  void TestDiacritics(ColPartitionGrid *part_grid, TO_BLOCK *block);
  bool DiacriticBlob(BlobGrid *small_grid, BLOBNBOX *small_blob);
  bool DiacriticXGapFilled(BlobGrid *grid, const TBOX &diacritic_box, const TBOX &base_box);
  bool NoNoiseInBetween(const TBOX &box1, const TBOX &box2) const;
  void MergeDiacritics(TO_BLOCK *block, ColPartitionGrid *part_grid);
  bool DetectAndRemoveNoise(int pre_overlap, const TBOX &grid_box, TO_BLOCK *block,
                            ColPartitionGrid *part_grid, BLOBNBOX_LIST *diacritic_blobs);

  // Initial partitions from chains of neighbours. stop_test is asked
  // between the steps; a stopped page's partitions are left half made, to
  // be dropped with the page.
  void GradeBlobsIntoPartitions(PageSegMode pageseg_mode, const FCOORD &rerotation, TO_BLOCK *block,
                                Image nontext_pix, const DENORM *denorm, bool cjk_script,
                                TextlineProjection *projection, BLOBNBOX_LIST *diacritic_blobs,
                                ColPartitionGrid *part_grid, ColPartition_LIST *big_parts,
                                const FCOORD &deskew = FCOORD(1.0f, 0.0f),
                                const StopTest &stop_test = StopTest());
  // Returns 0 when partitions were made, 2 when noise was found and the
  // diacritics taken out, so the caller should run again.
  int FindInitialPartitions(PageSegMode pageseg_mode, const FCOORD &rerotation, bool find_problems,
                            TO_BLOCK *block, BLOBNBOX_LIST *diacritic_blobs,
                            ColPartitionGrid *part_grid, ColPartition_LIST *big_parts,
                            FCOORD *skew_angle);
  void FindVerticalTextChains(ColPartitionGrid *part_grid);
  void FindHorizontalTextChains(ColPartitionGrid *part_grid);
  void CompletePartition(PageSegMode pageseg_mode, ColPartition *part, ColPartitionGrid *part_grid);
  void MakePartitionsFromCellList(PageSegMode pageseg_mode, bool single_blob,
                                  ColPartitionGrid *part_grid, BLOBNBOX_CLIST *cell_list);
  void PartitionRemainingBlobs(PageSegMode pageseg_mode, ColPartitionGrid *part_grid);
  void RemoveLargeUnusedBlobs(TO_BLOCK *block, ColPartitionGrid *part_grid,
                              ColPartition_LIST *big_parts);
  void EasyMerges(ColPartitionGrid *part_grid);
  bool OrientationSearchBox(ColPartition *part, TBOX *box);
  bool ConfirmEasyMerge(const ColPartition *p1, const ColPartition *p2);

  const TBOX &grid_box() const { return grid_box_; }
  const FCOORD &rotation() const { return rotation_; }

 private:
  // The page counts as turned when the rotation has any y component.
  bool PageTurned() const { return rotation_.y() != 0.0f; }
  bool FindingHorizontalText(PageSegMode mode) const {
    return zorvangel::FindingHorizontalText(mode, PageTurned());
  }
  bool FindingVerticalText(PageSegMode mode) const {
    return zorvangel::FindingVerticalText(mode, PageTurned());
  }
  // Chains of mutual neighbours above and below (vertical) or right and
  // left, each made a partition.
  void FindTextChains(bool vertical, ColPartitionGrid *part_grid);
  // Whether the blob lies on a chain of horizontal text beside it, as near
  // as noise that the column finder gives to a text line.
  bool OnTextLineBeside(const BLOBNBOX *blob, ColPartitionGrid *part_grid) const;
  // Whether lone marks at the starts of lines join their lines.
  bool LooksForLineMarks(PageSegMode pageseg_mode) const;
  // The line that a mark at its start belongs to, or null: a chain of
  // horizontal text to the blob's right, as near as noise that the column
  // finder gives to a line, kept out of it only by a tab stop at the
  // blob's right edge, as a list dash in a printout.
  ColPartition *LineOfMark(const BLOBNBOX *blob, ColPartitionGrid *part_grid) const;
  // Adds the mark to the line.
  void JoinLine(BLOBNBOX *mark, ColPartition *line, ColPartitionGrid *part_grid);
  // A column of list marks chains top to bottom as vertical text; a chain
  // of which every blob is the mark of a line beside it is dissolved into
  // those lines.
  void JoinMarkChainsToLines(PageSegMode pageseg_mode, ColPartitionGrid *part_grid);
  // Smooths the partition types from source_type until nothing changes or
  // the page is stopped.
  void SmoothToFixedPoint(ColPartitionGrid *part_grid, BlobTextFlowType source_type,
                          const TBOX &grid_box, const FCOORD &rerotation);

  // Whether the page is to stop; the grading's stop test is lent with the
  // others.
  bool Stopped() const { return stop_test_ != nullptr && ShouldStop(*stop_test_); }

  const StopTest *stop_test_ = nullptr;
  Image nontext_map_ = nullptr;
  TextlineProjection *projection_ = nullptr;
  const DENORM *denorm_ = nullptr;
  // Turns the page's lines level, as far as the tab search found them
  // turned; lent with the others.
  FCOORD deskew_{1.0f, 0.0f};
  TBOX grid_box_;
  FCOORD rotation_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_STROKEWIDTH_H_
