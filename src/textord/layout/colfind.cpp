// The column finder: its state, and the layout pipeline that runs on it.
// Column assignment, the partition passes and block output are in the
// files colfind_columns.cpp, colfind_passes.cpp and colfind_blocks.cpp.
#include "colfind.h"

#include "equationdetectbase.h"
#include "errcode.h"
#include "noise_density.h"
#include "normalis.h"
#include "photo_mask.h"
#include "strokewidth.h"
#include "tablefind.h"
#include "tprintf.h"

namespace zorvangel {

BOOL_VAR(textord_tabfind_find_tables, true, "run table detection");

namespace {

// Fraction of the cell size that a column gutter must at least measure.
const double kMinGutterWidthGrid = 0.5;

// Page segmentation modes by number; the mode type is opaque down here.
const int kModeAutoOsd = 1;
const int kModeAuto = 3;
const int kModeSparseText = 11;
const int kModeSparseTextOsd = 12;

// auto_osd, auto_only and auto: the modes that find tab stops and skew.
bool IsAutoMode(PageSegMode mode) {
  const int m = static_cast<int>(mode);
  return m >= kModeAutoOsd && m <= kModeAuto;
}

// sparse_text and sparse_text_osd: one block per text partition.
bool IsSparseMode(PageSegMode mode) {
  const int m = static_cast<int>(mode);
  return m == kModeSparseText || m == kModeSparseTextOsd;
}

} // namespace

ColumnFinder::ColumnFinder(int gridsize, const ICOORD &bleft, const ICOORD &tright, int resolution,
                           bool cjk_script, double aligned_gap_fraction, TabVector_LIST *vlines,
                           TabVector_LIST *hlines, int vertical_x, int vertical_y)
    : TabFind(gridsize, bleft, tright, vlines, vertical_x, vertical_y, resolution),
      cjk_text_(cjk_script),
      min_gutter_(static_cast<int32_t>(gridsize * kMinGutterWidthGrid)),
      mean_gap_(tright.x() - bleft.x()),
      aligned_gap_fraction_(aligned_gap_fraction),
      deskew_(0.0f, 0.0f),
      reskew_(1.0f, 0.0f),
      rotation_(1.0f, 0.0f),
      rerotation_(1.0f, 0.0f),
      text_rotation_(0.0f, 0.0f),
      part_grid_(gridsize, bleft, tright),
      line_projection_(resolution) {
  TabVector_IT hline_it(&hline_vectors_);
  hline_it.add_list_after(hlines);
}

ColumnFinder::~ColumnFinder() {
  for (ColPartitionSet *set : column_candidates_) {
    delete set;
  }
  column_candidates_.clear();
  best_columns_.reset();
  stroke_analyser_.reset();
  nontext_mask_.destroy();
  while (denorm_ != nullptr) {
    DENORM *dead = denorm_;
    denorm_ = const_cast<DENORM *>(denorm_->predecessor());
    delete dead;
  }
  // Partitions kept after block making still hold blobs that nothing else
  // deletes.
  ColPartition_IT part_it(&noise_parts_);
  for (part_it.mark_cycle_pt(); !part_it.cycled_list(); part_it.forward()) {
    part_it.data()->DeleteBoxes();
  }
  part_it.set_to_list(&consumed_parts_);
  for (part_it.mark_cycle_pt(); !part_it.cycled_list(); part_it.forward()) {
    part_it.data()->DeleteBoxes();
  }
  hline_vectors_.clear();
  // Image blobs are fakes made for this page: each box owns its blob.
  BLOBNBOX_IT blob_it(&image_blobs_);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.extract();
    if (!blob->owns_cblob()) {
      delete blob->remove_cblob();
    }
    delete blob;
  }
  noise_parts_.clear();
  large_parts_.clear();
  consumed_parts_.clear();
}

void ColumnFinder::SetupAndFilterNoise(PageSegMode pageseg_mode, Image photo_mask_pix,
                                       TO_BLOCK *input_block) {
  part_grid_.Init(gridsize(), bleft(), tright());
  // The old grid goes before the new one is made: not two at once.
  stroke_analyser_.reset();
  stroke_analyser_ = std::make_unique<StrokeWidth>(gridsize(), bleft(), tright());
  min_gutter_ = static_cast<int32_t>(gridsize() * kMinGutterWidthGrid);
  input_block->ReSetAndReFilterBlobs();
  SetBlockRuleEdges(input_block);
  nontext_mask_.destroy();
  stroke_analyser_->SetNeighboursOnMediumBlobs(input_block);
  {
    CCNonTextDetect nontext_detect(gridsize(), bleft(), tright());
    nontext_mask_ =
        nontext_detect.ComputeNonTextMask(textord_debug_tabfind != 0, photo_mask_pix, input_block);
  }
  stroke_analyser_->FindTextlineDirectionAndFixBrokenCJK(pageseg_mode, cjk_text_, input_block);
  // The blobs stay in their lists; only the grid's cells are emptied.
  stroke_analyser_->Clear();
}

bool ColumnFinder::IsVerticallyAlignedText(double find_vertical_text_ratio, TO_BLOCK *block,
                                           BLOBNBOX_CLIST *osd_blobs) {
  return stroke_analyser_->TestVerticalTextDirection(find_vertical_text_ratio, block, osd_blobs);
}

void ColumnFinder::CorrectOrientation(TO_BLOCK *block, bool vertical_text_lines,
                                      int recognition_rotation) {
  const FCOORD upright(1.0f, 0.0f);
  text_rotation_ = upright;
  rotation_ = upright;
  if (recognition_rotation == 0) {
    // Already upright.
  } else if (recognition_rotation == 1) {
    rotation_.set_x(0.0f);
    rotation_.set_y(1.0f);
    vertical_text_lines = !vertical_text_lines;
  } else if (recognition_rotation == 2) {
    rotation_.set_x(-1.0f);
    rotation_.set_y(0.0f);
  } else if (recognition_rotation == 3) {
    rotation_.set_x(0.0f);
    rotation_.set_y(-1.0f);
    vertical_text_lines = !vertical_text_lines;
  } else if (recognition_rotation % 2 != 0) {
    vertical_text_lines = !vertical_text_lines;
  }
  if (vertical_text_lines) {
    // A further quarter turn makes vertical lines horizontal; characters
    // are then classified turned back.
    rotation_.rotate(FCOORD(0.0f, 1.0f));
    text_rotation_.rotate(FCOORD(0.0f, -1.0f));
  }
  rerotation_ = FCOORD(rotation_.x(), -rotation_.y());
  if (rotation_.x() != 1.0f || rotation_.y() != 0.0f) {
    RotateBlobList(rotation_, &block->large_blobs);
    RotateBlobList(rotation_, &block->blobs);
    RotateBlobList(rotation_, &block->small_blobs);
    RotateBlobList(rotation_, &block->noise_blobs);
    TabFind::ResetForVerticalText(rotation_, rerotation_, &hline_vectors_, &min_gutter_);
    part_grid_.Init(gridsize(), bleft(), tright());
    block->ReSetAndReFilterBlobs();
    SetBlockRuleEdges(block);
    stroke_analyser_->CorrectForRotation(rerotation_, &part_grid_);
  }
  if (textord_debug_tabfind) {
    tprintf("Vertical=%d, orientation=%d, final rotation=(%f, %f)+(%f,%f)\n", vertical_text_lines,
            recognition_rotation, rotation_.x(), rotation_.y(), text_rotation_.x(),
            text_rotation_.y());
  }
  ASSERT_HOST(denorm_ == nullptr);
  denorm_ = new DENORM;
  denorm_->SetupNormalization(nullptr, &rotation_, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
}

void ColumnFinder::PushDenorm(const FCOORD *rotation, float x_scale) {
  auto *new_denorm = new DENORM;
  new_denorm->SetupNormalization(nullptr, rotation, denorm_, 0.0f, 0.0f, x_scale, 1.0f, 0.0f, 0.0f);
  denorm_ = new_denorm;
}

// The first stretch of layout, before the column search: leaders and line
// residue, the first tab search, grading of the blobs into partitions and
// the image regions. It ends, stopped or not, with the image blobs handed
// over and the large partitions let go, as an empty page ends.
void ColumnFinder::GradeBlobsAndFindImages(PageSegMode pageseg_mode, TO_BLOCK *input_block,
                                           Image photo_mask_pix, DebugPixa *pixa_debug,
                                           BLOBNBOX_LIST *diacritic_blobs) {
  stroke_analyser_->FindLeaderPartitions(input_block, &part_grid_);
  stroke_analyser_->RemoveLineResidue(&large_parts_);
  // The tab search and the grading take seconds on a page of many specks:
  // they ask between their steps, and a stopped page skips what is left and
  // ends below as any stopped page does.
  const StopTest stop_test = [this] { return Stopped(); };
  if (!Stopped()) {
    FindInitialTabVectors(nullptr, min_gutter_, aligned_gap_fraction_, input_block, stop_test);
  }
  // Half-made vectors give no rule edges; a stopped page needs none.
  if (!Stopped()) {
    SetBlockRuleEdges(input_block);
  }
  if (!Stopped()) {
    // The lines of a turned page are rated along the skew just found.
    stroke_analyser_->GradeBlobsIntoPartitions(pageseg_mode, rerotation_, input_block,
                                               nontext_mask_, denorm_, cjk_text_, &line_projection_,
                                               diacritic_blobs, &part_grid_, &large_parts_,
                                               DeskewWithinLimit(), stop_test);
  }
  if (!IsSparseMode(pageseg_mode) && !Stopped()) {
    ImageFind::FindImagePartitions(photo_mask_pix, rotation_, rerotation_, input_block, this,
                                   pixa_debug, &part_grid_, &large_parts_, stop_test);
    if (!Stopped()) {
      ImageFind::TransferImagePartsToImageMask(rerotation_, &part_grid_, photo_mask_pix);
      ImageFind::FindImagePartitions(photo_mask_pix, rotation_, rerotation_, input_block, this,
                                     pixa_debug, &part_grid_, &large_parts_, stop_test);
    }
  }
  // Up to here a stopped page still hands its image blobs over and lets go
  // of the large partitions, so that it ends as an empty page does.
  part_grid_.ReTypeBlobs(&image_blobs_);
  TidyBlobs(input_block);
  Reset();
  // The large partitions served grading only; their blobs live on in the
  // block's lists.
  ColPartition_IT large_it(&large_parts_);
  for (large_it.mark_cycle_pt(); !large_it.cycled_list(); large_it.forward()) {
    large_it.data()->DisownBoxesNoAssert();
  }
  large_parts_.clear();
  stroke_analyser_.reset();
}

// The tab search of the partitions (or, in one column, the deskew alone),
// with the skew it finds recorded. A stopped search records nothing: its
// vectors, grid and blobs are half done, and the page ends at once.
void ColumnFinder::FindTabsAndDeskew(PageSegMode pageseg_mode, bool input_is_rtl,
                                     TO_BLOCK *input_block) {
  const StopTest stop_test = [this] { return Stopped(); };
  if (IsAutoMode(pageseg_mode)) {
    if (!input_is_rtl) {
      part_grid_.MergeHangingLabels(input_block, width_callback());
    }
    SetBlockRuleEdges(input_block);
    FCOORD deskew;
    FCOORD reskew;
    const bool deskewed =
        TabFind::FindTabVectors(&hline_vectors_, &image_blobs_, input_block, min_gutter_,
                                aligned_gap_fraction_, &part_grid_, &deskew, &reskew, stop_test);
    if (Stopped()) {
      return;
    }
    RecordDeskew(deskewed, deskew, reskew);
  } else {
    // One column finds no new tab stops, but a turned page is still laid
    // out level, by the skew the first tab search found.
    FCOORD deskew;
    FCOORD reskew;
    const bool deskewed =
        Deskew(&hline_vectors_, &image_blobs_, input_block, &deskew, &reskew, stop_test);
    if (Stopped()) {
      return;
    }
    if (deskewed) {
      part_grid_.Deskew(deskew);
    } else {
      DontFindTabVectors(&image_blobs_, input_block, &deskew, &reskew);
    }
    RecordDeskew(deskewed, deskew, reskew);
  }
}

int ColumnFinder::FindBlocks(PageSegMode pageseg_mode, Image scaled_color, int scaled_factor,
                             TO_BLOCK *input_block, Image photo_mask_pix, Image thresholds_pix,
                             Image grey_pix, DebugPixa *pixa_debug, BLOCK_LIST *blocks,
                             BLOBNBOX_LIST *diacritic_blobs, TO_BLOCK_LIST *to_blocks) {
  // The scaled colour image is not needed by this layout road.
  (void)scaled_color;
  (void)scaled_factor;
  photo_mask_pix |= nontext_mask_;
  GradeBlobsAndFindImages(pageseg_mode, input_block, photo_mask_pix, pixa_debug, diacritic_blobs);
  if (Stopped()) {
    return StopPage();
  }
  input_block->ComputeEdgeOffsets(thresholds_pix, grey_pix);

  const bool input_is_rtl = input_block->block->right_to_left();
  if (input_is_rtl) {
    // Right-to-left pages are analysed mirrored, so that columns read left
    // to right; blocks are mirrored back at the end.
    TabFind::ReflectInYAxis();
    ReflectForRtl(input_block, &image_blobs_);
    part_grid_.ReflectInYAxis();
    ReflectRuleLines();
  }

  if (IsSparseMode(pageseg_mode)) {
    ReleaseBlobsAndCleanupUnused(input_block);
    part_grid_.ExtractPartitionsAsBlocks(blocks, to_blocks);
  } else {
    FindTabsAndDeskew(pageseg_mode, input_is_rtl, input_block);
    if (Stopped()) {
      return StopPage();
    }
    SetBlockRuleEdges(input_block);
    part_grid_.SetTabStops(this);
    if (Stopped()) {
      return StopPage();
    }

    if (!MakeColumns(false)) {
      tprintf("Empty page!!\n");
      part_grid_.DeleteParts();
      return 0;
    }

    // The page's own blob grid serves the split test of the partition
    // passes.
    Clear();
    InsertBlobsToGrid(false, false, &image_blobs_, this);
    InsertBlobsToGrid(true, true, &input_block->blobs, this);

    part_grid_.GridFindMargins(best_columns_.get());
    GridSplitPartitions();
    part_grid_.GridFindMargins(best_columns_.get());
    GridMergePartitions();
    if (Stopped()) {
      return StopPage();
    }
    InsertRemainingNoise(input_block);
    GridInsertHLinePartitions();
    GridInsertVLinePartitions();
    part_grid_.GridFindMargins(best_columns_.get());
    SetPartitionTypes();
    if (Stopped()) {
      return StopPage();
    }
    if (equation_detector_ != nullptr) {
      equation_detector_->FindEquationParts(&part_grid_, best_columns_.get());
    }
    if (textord_tabfind_find_tables) {
      // Each table becomes one partition of the table type.
      TableFinder table_finder;
      table_finder.Init(part_grid_.gridsize(), part_grid_.bleft(), part_grid_.tright());
      table_finder.set_resolution(resolution_);
      table_finder.set_left_to_right_language(!input_block->block->right_to_left());
      table_finder.set_stop_test([this] { return Stopped(); });
      table_finder.InsertCleanPartitions(&part_grid_, input_block);
      table_finder.LocateTables(&part_grid_, best_columns_.get(), width_callback(), reskew_);
      if (Stopped()) {
        return StopPage();
      }
    }
    GridRemoveUnderlinePartitions();
    part_grid_.DeleteUnknownParts(input_block);
    part_grid_.FindPartitionPartners();
    part_grid_.FindFigureCaptions();
    part_grid_.RefinePartitionPartners(true);
    SmoothPartnerRuns();
    part_grid_.AssertNoDuplicates();
    ReleaseBlobsAndCleanupUnused(input_block);
    TransformToBlocks(blocks, to_blocks);
  }
  if (textord_debug_tabfind) {
    tprintf("Found %d blocks, %d to_blocks\n", blocks->length(), to_blocks->length());
  }
  RotateAndReskewBlocks(input_is_rtl, to_blocks);
  return 0;
}

bool ColumnFinder::Stopped() {
  if (!stopped_) {
    stopped_ = ShouldStop(stop_test_);
  }
  return stopped_;
}

int ColumnFinder::StopPage() {
  part_grid_.DeleteParts();
  return -1;
}

void ColumnFinder::RecordDeskew(bool deskewed, const FCOORD &deskew, const FCOORD &reskew) {
  if (deskewed) {
    deskew_ = deskew;
    reskew_ = reskew;
    PushDenorm(&deskew_, 1.0f);
  } else {
    // The page leans too far to be deskewed: nothing was rotated, so there
    // is no skew to undo later and none to hand to recognition.
    deskew_ = FCOORD(1.0f, 0.0f);
    reskew_ = FCOORD(1.0f, 0.0f);
  }
}

void ColumnFinder::GetDeskewVectors(FCOORD *deskew, FCOORD *reskew) {
  *reskew = reskew_;
  *deskew = reskew_;
  deskew->set_y(-deskew->y());
}

void ColumnFinder::ReflectForRtl(TO_BLOCK *input_block, BLOBNBOX_LIST *bblobs) {
  BLOBNBOX_LIST *lists[] = {bblobs, &input_block->blobs, &input_block->small_blobs,
                            &input_block->noise_blobs, &input_block->large_blobs};
  for (BLOBNBOX_LIST *list : lists) {
    BLOBNBOX_IT it(list);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      it.data()->reflect_box_in_y_axis();
    }
  }
  PushDenorm(nullptr, -1.0f);
}

void ColumnFinder::ReflectRuleLines() {
  // The horizontal lines keep their start on the left.
  TabVector_IT it(&hline_vectors_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabVector *line = it.data();
    const ICOORD start = line->start();
    const ICOORD end = line->end();
    line->set_start(ICOORD(-end.x(), end.y()));
    line->set_end(ICOORD(-start.x(), start.y()));
  }
  it.set_to_list(dead_vectors());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->ReflectInYAxis();
  }
}

void ReleaseAllBlobsAndDeleteUnused(BLOBNBOX_LIST *blobs) {
  while (!blobs->empty()) {
    BLOBNBOX_IT it(blobs);
    BLOBNBOX *blob = it.extract();
    if (blob->owner() == nullptr) {
      // The box's destructor deletes the C_BLOB when the box owns it.
      delete blob;
    }
  }
}

void ColumnFinder::ReleaseBlobsAndCleanupUnused(TO_BLOCK *block) {
  ReleaseAllBlobsAndDeleteUnused(&block->blobs);
  ReleaseAllBlobsAndDeleteUnused(&block->small_blobs);
  ReleaseAllBlobsAndDeleteUnused(&block->noise_blobs);
  ReleaseAllBlobsAndDeleteUnused(&block->large_blobs);
  ReleaseAllBlobsAndDeleteUnused(&image_blobs_);
}

} // namespace zorvangel
