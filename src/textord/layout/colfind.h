// The column finder: turns the blobs of one page into text, image, rule,
// table and equation regions, and those into blocks in column order.
#ifndef ZORVANGEL_TEXTORD_COLFIND_H_
#define ZORVANGEL_TEXTORD_COLFIND_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "blobbox.h"
#include "colpartition.h"
#include "colpartitiongrid.h"
#include "colpartitionset.h"
#include "debugpixa.h"
#include "image.h"
#include "ocrblock.h"
#include "params.h"
#include "points.h"
#include "statistc.h"
#include "stop_test.h"
#include "tab_finder.h"
#include "tab_vectors.h"
#include "textlineprojection.h"

namespace zorvangel {

class DENORM;
class EquationDetectBase;
class StrokeWidth;
enum PageSegMode : int;

// Whether the table finder runs inside FindBlocks.
BOOL_VAR_H(textord_tabfind_find_tables);

class ColumnFinder : public TabFind {
 public:
  // Takes over every vector of vlines and of hlines, which end empty.
  ColumnFinder(int gridsize, const ICOORD &bleft, const ICOORD &tright, int resolution,
               bool cjk_script, double aligned_gap_fraction, TabVector_LIST *vlines,
               TabVector_LIST *hlines, int vertical_x, int vertical_y);
  ColumnFinder(const ColumnFinder &) = delete;
  ColumnFinder &operator=(const ColumnFinder &) = delete;
  ~ColumnFinder() override;

  // The pipeline, in the order the engine calls it.

  // Prepares the grids, grades blob neighbours and removes non-text noise.
  void SetupAndFilterNoise(PageSegMode pageseg_mode, Image photo_mask_pix, TO_BLOCK *input_block);
  // Whether most shaped blobs are vertical; osd_blobs receives the blobs of
  // the winning direction.
  bool IsVerticallyAlignedText(double find_vertical_text_ratio, TO_BLOCK *block,
                               BLOBNBOX_CLIST *osd_blobs);
  // Turns the page so that its text lines become horizontal; may be called
  // only once.
  void CorrectOrientation(TO_BLOCK *block, bool vertical_text_lines, int recognition_rotation);
  void SetEquationDetect(EquationDetectBase *detect) { equation_detector_ = detect; }
  // Asked between the pipeline's steps and in its long loops.
  void set_stop_test(StopTest test) { stop_test_ = std::move(test); }
  // The layout pipeline: 0, or -1 when the stop test stopped it; a stopped
  // page has no blocks and its partitions are gone.
  int FindBlocks(PageSegMode pageseg_mode, Image scaled_color, int scaled_factor,
                 TO_BLOCK *input_block, Image photo_mask_pix, Image thresholds_pix, Image grey_pix,
                 DebugPixa *pixa_debug, BLOCK_LIST *blocks, BLOBNBOX_LIST *diacritic_blobs,
                 TO_BLOCK_LIST *to_blocks);
  // Keeps what tab finding measured when it deskewed the page, and adds the
  // deskew to the chain of transforms; when it could not (the page leans
  // more than 30 degrees), the page counts as upright.
  void RecordDeskew(bool deskewed, const FCOORD &deskew, const FCOORD &reskew);
  // The page's skew for recognition: reskew, and deskew its inverse.
  void GetDeskewVectors(FCOORD *deskew, FCOORD *reskew);

  // Mirrors every blob of the block and of blobs about the y axis.
  void ReflectForRtl(TO_BLOCK *input_block, BLOBNBOX_LIST *bblobs);
  // Unlinks the blobs that partitions own and deletes the rest.
  void ReleaseBlobsAndCleanupUnused(TO_BLOCK *block);

  // Column assignment.

  // Builds the candidate column layouts and gives every grid row one;
  // false when there is no candidate (an empty page).
  bool MakeColumns(bool single_column);
  void ImproveColumnCandidates(std::vector<ColPartitionSet *> *src_sets,
                               std::vector<ColPartitionSet *> *column_sets);
  void PrintColumnCandidates(const char *title);
  // Fills best_columns_ from one column set per grid row; true when some
  // assigned layout has more than one good column.
  bool AssignColumns(const std::vector<ColPartitionSet *> &part_sets);
  bool BiggestUnassignedRange(int set_count, const bool *any_columns_possible, int *best_start,
                              int *best_end);
  int RangeModalColumnSet(int **column_set_costs, const int *assigned_costs, int start, int end);
  void ShrinkRangeToLongestRun(int **column_set_costs, const int *assigned_costs,
                               const bool *any_columns_possible, int column_set_id, int *best_start,
                               int *best_end);
  void ExtendRangePastSmallGaps(int **column_set_costs, const int *assigned_costs,
                                const bool *any_columns_possible, int column_set_id, int step,
                                int end, int *start);
  void AssignColumnToRange(int column_set_id, int start, int end, int **column_set_costs,
                           int *assigned_costs);
  void ComputeMeanColumnGap(bool any_multi_column);

  // Partition passes.
  void GridSplitPartitions();
  void GridMergePartitions();
  void InsertRemainingNoise(TO_BLOCK *block);
  void GridInsertHLinePartitions();
  void GridInsertVLinePartitions();
  void GridRemoveUnderlinePartitions();
  void SetPartitionTypes();
  bool LoneLine(const ColPartition &part);
  void SmoothPartnerRuns();

  // Block output.
  void TransformToBlocks(BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks);
  void AddToTempPartList(ColPartition *part, ColPartition_CLIST *temp_list);
  void EmptyTempPartList(ColPartition_CLIST *temp_list, WorkingPartSet_LIST *work_set);
  void RotateAndReskewBlocks(bool input_is_rtl, TO_BLOCK_LIST *to_blocks);
  FCOORD ComputeBlockAndClassifyRotation(BLOCK *block);
  static void RotateAndExplodeBlobList(const FCOORD &blob_rotation, BLOBNBOX_LIST *bblobs,
                                       STATS *widths, STATS *heights);

  // State, for the engine and the tests.
  bool cjk_text() const { return cjk_text_; }
  // Marks the page's script as Chinese, Japanese or Korean.
  void set_cjk_script(bool is_cjk) { cjk_text_ = is_cjk; }
  int min_gutter() const { return min_gutter_; }
  int mean_gap() const { return mean_gap_; }
  double aligned_gap_fraction() const { return aligned_gap_fraction_; }
  const FCOORD &deskew() const { return deskew_; }
  const FCOORD &reskew() const { return reskew_; }
  const FCOORD &rotation() const { return rotation_; }
  const FCOORD &rerotation() const { return rerotation_; }
  const FCOORD &text_rotation() const { return text_rotation_; }
  const DENORM *denorm() const { return denorm_; }
  ColPartitionGrid *part_grid() { return &part_grid_; }
  // One layout per grid row once columns are assigned, else null.
  ColPartitionSet **best_columns() { return best_columns_.get(); }
  std::vector<ColPartitionSet *> *column_candidates() { return &column_candidates_; }
  ColPartition_LIST *consumed_parts() { return &consumed_parts_; }
  ColPartition_LIST *noise_parts() { return &noise_parts_; }
  ColPartition_LIST *large_parts() { return &large_parts_; }
  BLOBNBOX_LIST *image_blobs() { return &image_blobs_; }
  TabVector_LIST *hline_vectors() { return &hline_vectors_; }
  StrokeWidth *stroke_analyser() { return stroke_analyser_.get(); }
  Image nontext_mask() const { return nontext_mask_; }
  TextlineProjection *line_projection() { return &line_projection_; }

 private:
  // Mirrors the rule lines that the tab finder's mirroring leaves alone:
  // the horizontal lines and the vertical ones set aside.
  void ReflectRuleLines();
  // Adds a level of transformation to the chain.
  void PushDenorm(const FCOORD *rotation, float x_scale);
  // FindBlocks' steps: the first stretch of layout, and the tab search of
  // the partitions with its deskew.
  void GradeBlobsAndFindImages(PageSegMode pageseg_mode, TO_BLOCK *input_block,
                               Image photo_mask_pix, DebugPixa *pixa_debug,
                               BLOBNBOX_LIST *diacritic_blobs);
  void FindTabsAndDeskew(PageSegMode pageseg_mode, bool input_is_rtl, TO_BLOCK *input_block);
  // Whether the stop test has said stop; it is not asked again after that.
  bool Stopped();
  // Ends a stopped page: deletes the partitions and returns -1.
  int StopPage();

  bool cjk_text_;
  int32_t min_gutter_;
  int32_t mean_gap_;
  double aligned_gap_fraction_;
  FCOORD deskew_;
  FCOORD reskew_;
  FCOORD rotation_;
  FCOORD rerotation_;
  FCOORD text_rotation_;
  std::vector<ColPartitionSet *> column_candidates_;
  std::unique_ptr<ColPartitionSet *[]> best_columns_;
  std::unique_ptr<StrokeWidth> stroke_analyser_;
  ColPartitionGrid part_grid_;
  ColPartition_LIST consumed_parts_;
  ColPartition_LIST large_parts_;
  ColPartition_LIST noise_parts_;
  BLOBNBOX_LIST image_blobs_;
  TabVector_LIST hline_vectors_;
  Image nontext_mask_;
  TextlineProjection line_projection_;
  DENORM *denorm_ = nullptr;
  EquationDetectBase *equation_detector_ = nullptr;
  StopTest stop_test_;
  bool stopped_ = false;
};

// Unlinks the blobs that a partition owns and deletes the others, with their
// C_BLOBs when the boxes own them; the list ends empty.
void ReleaseAllBlobsAndDeleteUnused(BLOBNBOX_LIST *blobs);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_COLFIND_H_
