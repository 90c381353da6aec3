// StrokeWidth members (strokewidth.h): the initial partitions. Chains of
// neighbours become partitions, their types are smoothed to a fixed point,
// the blobs left over get partitions of their own, and the easy merges run.
#include "strokewidth.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "aligned_runs.h"
#include "colpartition.h"
#include "colpartitiongrid.h"
#include "strokewidth_internal.h"
#include "textlineprojection.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// How many grid cells a lone mark may stand from the line beside it: in a
// monospaced face the blank after a list dash is a whole glyph cell, and a
// tab after a mark is a little wider.
const int kLineMarkReach = 2;

// A line a lone mark may belong to: horizontal text chained from more than
// one blob.
bool IsHorizontalTextLine(const ColPartition &line) {
  return line.blob_type() == BRT_TEXT && !line.IsSingleton() &&
         (line.flow() == BTFT_CHAIN || line.flow() == BTFT_STRONG_CHAIN);
}

} // namespace

void StrokeWidth::GradeBlobsIntoPartitions(PageSegMode pageseg_mode, const FCOORD &rerotation,
                                           TO_BLOCK *block, Image nontext_pix, const DENORM *denorm,
                                           bool cjk_script, TextlineProjection *projection,
                                           BLOBNBOX_LIST *diacritic_blobs,
                                           ColPartitionGrid *part_grid,
                                           ColPartition_LIST *big_parts, const FCOORD &deskew,
                                           const StopTest &stop_test) {
  stop_test_ = &stop_test;
  nontext_map_ = nontext_pix;
  projection_ = projection;
  denorm_ = denorm;
  deskew_ = deskew;
  Clear();
  InsertBlobs(block);
  if (cjk_script) {
    FixBrokenCJK(block);
  }
  FindTextlineFlowDirection(pageseg_mode, false);
  int result = 0;
  if (!Stopped()) {
    projection_->ConstructProjection(block, rerotation, nontext_map_);
    projection_->MoveNonTextlineBlobs(&block->blobs, &block->noise_blobs);
    projection_->MoveNonTextlineBlobs(&block->small_blobs, &block->noise_blobs);
    // The line trap is armed once the stray blobs are gone.
    Clear();
    InsertBlobs(block);
    FindTextlineFlowDirection(pageseg_mode, true);
    result = FindInitialPartitions(pageseg_mode, rerotation, true, block, diacritic_blobs,
                                   part_grid, big_parts, nullptr);
  }
  if (result == 2) {
    tprintf("Detected %d diacritics\n", diacritic_blobs->length());
    Clear();
    InsertBlobs(block);
    FindTextlineFlowDirection(pageseg_mode, true);
    FindInitialPartitions(pageseg_mode, rerotation, false, block, diacritic_blobs, part_grid,
                          big_parts, nullptr);
  }
  nontext_map_ = nullptr;
  projection_ = nullptr;
  denorm_ = nullptr;
  deskew_ = FCOORD(1.0f, 0.0f);
  stop_test_ = nullptr;
}

int StrokeWidth::FindInitialPartitions(PageSegMode pageseg_mode, const FCOORD &rerotation,
                                       bool find_problems, TO_BLOCK *block,
                                       BLOBNBOX_LIST *diacritic_blobs, ColPartitionGrid *part_grid,
                                       ColPartition_LIST *big_parts, FCOORD * /*skew_angle*/) {
  if (FindingVerticalText(pageseg_mode)) {
    FindVerticalTextChains(part_grid);
  }
  if (FindingHorizontalText(pageseg_mode)) {
    FindHorizontalTextChains(part_grid);
  }
  JoinMarkChainsToLines(pageseg_mode, part_grid);
  // A stopped page leaves the rest undone: its partitions are dropped.
  if (Stopped()) {
    return 0;
  }
  part_grid->SplitOverlappingPartitions(big_parts, deskew_);
  EasyMerges(part_grid);
  RemoveLargeUnusedBlobs(block, part_grid, big_parts);
  TBOX grid_box(bleft(), tright());
  SmoothToFixedPoint(part_grid, BTFT_CHAIN, grid_box, rerotation);
  SmoothToFixedPoint(part_grid, BTFT_NEIGHBOURS, grid_box, rerotation);
  if (Stopped()) {
    return 0;
  }
  int pre_overlap = part_grid->ComputeTotalOverlap(nullptr);
  TestDiacritics(part_grid, block);
  MergeDiacritics(block, part_grid);
  if (find_problems && diacritic_blobs != nullptr &&
      DetectAndRemoveNoise(pre_overlap, grid_box, block, part_grid, diacritic_blobs)) {
    return 2;
  }
  if (Stopped()) {
    return 0;
  }
  PartitionRemainingBlobs(pageseg_mode, part_grid);
  part_grid->SplitOverlappingPartitions(big_parts, deskew_);
  EasyMerges(part_grid);
  SmoothToFixedPoint(part_grid, BTFT_CHAIN, grid_box, rerotation);
  SmoothToFixedPoint(part_grid, BTFT_NEIGHBOURS, grid_box, rerotation);
  SmoothToFixedPoint(part_grid, BTFT_STRONG_CHAIN, grid_box, rerotation);
  return 0;
}

void StrokeWidth::SmoothToFixedPoint(ColPartitionGrid *part_grid, BlobTextFlowType source_type,
                                     const TBOX &grid_box, const FCOORD &rerotation) {
  const StopTest no_stop;
  const StopTest &stop_test = stop_test_ != nullptr ? *stop_test_ : no_stop;
  while (!Stopped() && part_grid->GridSmoothNeighbours(source_type, nontext_map_, grid_box,
                                                       rerotation, stop_test)) {
  }
}

void StrokeWidth::FindVerticalTextChains(ColPartitionGrid *part_grid) {
  FindTextChains(true, part_grid);
}

void StrokeWidth::FindHorizontalTextChains(ColPartitionGrid *part_grid) {
  FindTextChains(false, part_grid);
}

void StrokeWidth::FindTextChains(bool vertical, ColPartitionGrid *part_grid) {
  // A vertical chain on a page as scanned is vertical text (mode 5); on a
  // turned page it is ordinary text (mode 4), and the other way round for
  // horizontal chains.
  bool chain_vert_mode = vertical != PageTurned();
  auto chain_mode =
      static_cast<PageSegMode>(chain_vert_mode ? kModeSingleBlockVertText : kModeSingleColumn);
  BlobNeighbourDir forward_dir = vertical ? BND_ABOVE : BND_RIGHT;
  BlobNeighbourDir back_dir = DirOtherWay(forward_dir);
  auto may_join = [vertical](const BLOBNBOX *blob) {
    return blob->owner() == nullptr &&
           !(vertical ? blob->UniquelyHorizontal() : blob->UniquelyVertical());
  };
  BlobGridSearch gsearch(this);
  gsearch.StartFullSearch();
  BLOBNBOX *bbox;
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    if (bbox->owner() != nullptr ||
        !(vertical ? bbox->UniquelyVertical() : bbox->UniquelyHorizontal())) {
      continue;
    }
    BLOBNBOX *next = bbox->neighbours(forward_dir);
    if (next == nullptr || !may_join(next) || next->neighbours(back_dir) != bbox) {
      continue;
    }
    auto *part = new ColPartition(vertical ? BRT_VERT_TEXT : BRT_TEXT, ICOORD(0, 1));
    part->AddBox(bbox);
    // Neighbours in one direction lie strictly further that way, so both
    // walks end.
    for (BlobNeighbourDir dir : {forward_dir, back_dir}) {
      BlobNeighbourDir other_way = DirOtherWay(dir);
      BLOBNBOX *blob = bbox;
      while ((next = blob->neighbours(dir)) != nullptr && may_join(next) &&
             next->neighbours(other_way) == blob) {
        part->AddBox(next);
        blob = next;
      }
    }
    CompletePartition(chain_mode, part, part_grid);
  }
}

void StrokeWidth::CompletePartition(PageSegMode pageseg_mode, ColPartition *part,
                                    ColPartitionGrid *part_grid) {
  if (part->IsSingleton() && LooksForLineMarks(pageseg_mode)) {
    // A list mark that a tab stop keeps out of its line's chain would make
    // a partition of its own, and with others down the page a column of
    // marks, whose lone blobs the column finder drops: it joins its line.
    BLOBNBOX *blob = BLOBNBOX_C_IT(part->boxes()).data();
    ColPartition *line = LineOfMark(blob, part_grid);
    if (line != nullptr) {
      delete part;
      JoinLine(blob, line, part_grid);
      return;
    }
  }
  part->ComputeLimits();
  const TBOX &box = part->bounding_box();
  bool debug = AlignedBlob::WithinTestRegion(2, box.left(), box.bottom());
  // Rated along the lines, which on a turned page climb across a level box.
  int value = projection_ != nullptr
                  ? projection_->EvaluateTurnedColPartition(*part, denorm_, deskew_, debug)
                  : 0;
  if (value > 0 && !FindingHorizontalText(pageseg_mode)) {
    value = part->IsSingleton() ? 0 : -2;
  }
  if (value < 0 && !FindingVerticalText(pageseg_mode)) {
    value = part->IsSingleton() ? 0 : 2;
  }
  if (value >= -1 && value <= 1 && part->IsSingleton() && FindingHorizontalText(pageseg_mode) &&
      BesideLeader(BLOBNBOX_C_IT(part->boxes()).data())) {
    // A lone character at the end of a dot leader, such as a one-digit page
    // number, makes no chain and rates as undecided, yet it is text of the
    // leader's line.
    value = 2;
  }
  if (value < -1 && part->IsSingleton() && FindingHorizontalText(pageseg_mode) &&
      static_cast<int>(pageseg_mode) != kModeSparseTextOsd &&
      OnTextLineBeside(BLOBNBOX_C_IT(part->boxes()).data(), part_grid)) {
    // A lone mark at the start of a line, such as a list dash that a tab
    // stop keeps out of the line's chain, sits at the edge of the text and
    // so rates as vertical; beside a line of horizontal text it is left
    // undecided, as in the modes that find no vertical text, so that the
    // column finder merges it into that line. (The sparse mode merges
    // nothing: each partition becomes a block.)
    value = 0;
  }
  part->SetRegionAndFlowTypesFromProjectionValue(value);
  part->ClaimBoxes();
  part_grid->InsertBBox(true, true, part);
}

bool StrokeWidth::OnTextLineBeside(const BLOBNBOX *blob, ColPartitionGrid *part_grid) const {
  const TBOX &box = blob->bounding_box();
  const TBOX search_box = PaddedBox(box, kLineMarkReach * gridsize(), 0);
  ColPartitionGridSearch rsearch(part_grid);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(search_box);
  ColPartition *line;
  while ((line = rsearch.NextRectSearch()) != nullptr) {
    if (!IsHorizontalTextLine(*line)) {
      continue;
    }
    int distance = projection_->DistanceOfBoxFromPartition(box, *line, denorm_, false);
    if (distance < kMaxNeighbourDistFactor * line->median_height()) {
      return true;
    }
  }
  return false;
}

bool StrokeWidth::LooksForLineMarks(PageSegMode pageseg_mode) const {
  // The automatic layout modes; the sparse mode, which makes every
  // partition a block of its own, and the single-column and single-block
  // modes are left as they are.
  return FindingHorizontalText(pageseg_mode) && FindingVerticalText(pageseg_mode) &&
         static_cast<int>(pageseg_mode) != kModeSparseTextOsd;
}

ColPartition *StrokeWidth::LineOfMark(const BLOBNBOX *blob, ColPartitionGrid *part_grid) const {
  const TBOX &box = blob->bounding_box();
  const int rule = blob->right_rule();
  const int reach = kLineMarkReach * gridsize();
  // Only a tab stop at the mark's right keeps it out of its line's chain.
  if (rule < box.right() || rule > box.right() + reach) {
    return nullptr;
  }
  const TBOX search_box(box.left(), box.bottom(), box.right() + reach, box.top());
  ColPartitionGridSearch rsearch(part_grid);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(search_box);
  ColPartition *best_line = nullptr;
  int best_distance = 0;
  ColPartition *line;
  while ((line = rsearch.NextRectSearch()) != nullptr) {
    if (!IsHorizontalTextLine(*line)) {
      continue;
    }
    // The tab stop runs between the mark and the line, nearer the mark.
    const int line_left = line->bounding_box().left();
    if (rule >= line_left || rule - box.right() > line_left - rule) {
      continue;
    }
    const int distance = projection_->DistanceOfBoxFromPartition(box, *line, denorm_, false);
    if (distance < kMaxNeighbourDistFactor * line->median_height() &&
        (best_line == nullptr || distance < best_distance)) {
      best_line = line;
      best_distance = distance;
    }
  }
  return best_line;
}

void StrokeWidth::JoinLine(BLOBNBOX *mark, ColPartition *line, ColPartitionGrid *part_grid) {
  part_grid->RemoveBBox(line);
  line->AddBox(mark);
  mark->set_owner(line);
  line->ComputeLimits();
  line->SetBlobTypes();
  part_grid->InsertBBox(true, true, line);
}

void StrokeWidth::JoinMarkChainsToLines(PageSegMode pageseg_mode, ColPartitionGrid *part_grid) {
  if (!LooksForLineMarks(pageseg_mode)) {
    return;
  }
  ColPartitionGridSearch gsearch(part_grid);
  gsearch.StartFullSearch();
  ColPartition *chain;
  while ((chain = gsearch.NextFullSearch()) != nullptr) {
    if (chain->blob_type() != BRT_VERT_TEXT) {
      continue;
    }
    std::vector<std::pair<BLOBNBOX *, ColPartition *>> marks;
    BLOBNBOX_C_IT it(chain->boxes());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      ColPartition *line = LineOfMark(it.data(), part_grid);
      if (line == nullptr) {
        break;
      }
      marks.emplace_back(it.data(), line);
    }
    if (static_cast<int>(marks.size()) != chain->boxes_count()) {
      continue;
    }
    gsearch.RemoveBBox();
    chain->DisownBoxes();
    delete chain;
    for (auto &[mark, line] : marks) {
      JoinLine(mark, line, part_grid);
    }
    gsearch.RepositionIterator();
  }
}

void StrokeWidth::MakePartitionsFromCellList(PageSegMode pageseg_mode, bool single_blob,
                                             ColPartitionGrid *part_grid,
                                             BLOBNBOX_CLIST *cell_list) {
  if (cell_list->empty()) {
    return;
  }
  BLOBNBOX_C_IT cell_it(cell_list);
  if (single_blob) {
    for (cell_it.mark_cycle_pt(); !cell_it.cycled_list(); cell_it.forward()) {
      BLOBNBOX *bbox = cell_it.data();
      auto *part = new ColPartition(bbox->region_type(), ICOORD(0, 1));
      part->set_flow(bbox->flow());
      part->AddBox(bbox);
      CompletePartition(pageseg_mode, part, part_grid);
    }
  } else {
    BLOBNBOX *first = cell_it.data();
    auto *part = new ColPartition(first->region_type(), ICOORD(0, 1));
    part->set_flow(first->flow());
    for (cell_it.mark_cycle_pt(); !cell_it.cycled_list(); cell_it.forward()) {
      part->AddBox(cell_it.data());
    }
    CompletePartition(pageseg_mode, part, part_grid);
  }
  cell_list->shallow_clear();
}

void StrokeWidth::PartitionRemainingBlobs(PageSegMode pageseg_mode, ColPartitionGrid *part_grid) {
  BlobGridSearch gsearch(this);
  gsearch.StartFullSearch();
  BLOBNBOX_CLIST cell_list;
  BLOBNBOX_C_IT cell_it(&cell_list);
  int prev_grid_x = -1;
  int prev_grid_y = -1;
  bool all_nontext = true;
  BLOBNBOX *bbox;
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    int grid_x = gsearch.GridX();
    int grid_y = gsearch.GridY();
    if (grid_x != prev_grid_x || grid_y != prev_grid_y) {
      MakePartitionsFromCellList(pageseg_mode, all_nontext, part_grid, &cell_list);
      cell_it.set_to_list(&cell_list);
      prev_grid_x = grid_x;
      prev_grid_y = grid_y;
      all_nontext = true;
    }
    if (bbox->owner() == nullptr) {
      cell_it.add_to_end(bbox);
      if (bbox->flow() != BTFT_NONTEXT) {
        all_nontext = false;
      }
    }
  }
  MakePartitionsFromCellList(pageseg_mode, all_nontext, part_grid, &cell_list);
}

void StrokeWidth::RemoveLargeUnusedBlobs(TO_BLOCK *block, ColPartitionGrid * /*part_grid*/,
                                         ColPartition_LIST *big_parts) {
  BLOBNBOX_IT large_it(&block->large_blobs);
  for (large_it.mark_cycle_pt(); !large_it.cycled_list(); large_it.forward()) {
    BLOBNBOX *blob = large_it.data();
    if (blob->owner() == nullptr) {
      ColPartition::MakeBigPartition(blob, big_parts);
    }
  }
}

void StrokeWidth::EasyMerges(ColPartitionGrid *part_grid) {
  part_grid->Merges(
      [this](ColPartition *part, TBOX *box) { return OrientationSearchBox(part, box); },
      [this](const ColPartition *p1, const ColPartition *p2) { return ConfirmEasyMerge(p1, p2); });
}

bool StrokeWidth::OrientationSearchBox(ColPartition *part, TBOX *box) {
  if (box->null_box()) {
    return true;
  }
  if (part->IsVerticalType()) {
    int width = box->width();
    *box = ClippedBox(box->left(), box->bottom() - width, box->right(), box->top() + width);
  } else {
    int height = box->height();
    *box = ClippedBox(box->left() - height, box->bottom(), box->right() + height, box->top());
  }
  return true;
}

bool StrokeWidth::ConfirmEasyMerge(const ColPartition *p1, const ColPartition *p2) {
  ASSERT_HOST(p1 != nullptr && p2 != nullptr);
  ASSERT_HOST(!p1->IsEmpty() && !p2->IsEmpty());
  if ((p1->flow() == BTFT_NONTEXT && p2->flow() > BTFT_NEIGHBOURS) ||
      (p1->flow() >= BTFT_CHAIN && p2->flow() == BTFT_NONTEXT)) {
    return false;
  }
  const TBOX &box1 = p1->bounding_box();
  const TBOX &box2 = p2->bounding_box();
  int x_overlap = std::min(box1.right(), box2.right()) - std::max(box1.left(), box2.left());
  int y_overlap = std::min(box1.top(), box2.top()) - std::max(box1.bottom(), box2.bottom());
  int min_width = std::min(box1.width(), box2.width());
  int min_height = std::min(box1.height(), box2.height());
  bool mostly_overlapping = 2 * x_overlap >= min_width && 2 * y_overlap >= min_height;
  bool any_singleton = p1->IsSingleton() || p2->IsSingleton();
  if ((p1->IsVerticalType() || p2->IsVerticalType()) &&
      std::max(p1->median_left(), p2->median_left()) >=
          std::min(p1->median_right(), p2->median_right())) {
    // Side by side vertical lines do not merge unless one is a lone blob
    // lying mostly over the other.
    if (!any_singleton || !mostly_overlapping) {
      return false;
    }
  }
  auto horizontal_type = [](const ColPartition *part) {
    return part->blob_type() == BRT_TEXT || part->blob_type() == BRT_HLINE;
  };
  if ((horizontal_type(p1) || horizontal_type(p2)) &&
      (p1->median_bottom() == INT32_MAX || p2->median_bottom() == INT32_MAX ||
       std::max(p1->median_bottom(), p2->median_bottom()) >=
           std::min(p1->median_top(), p2->median_top()))) {
    // Lines one over the other merge only through a lone blob: a diacritic
    // or a piece lying mostly over the other.
    if (!any_singleton) {
      return false;
    }
    if (!mostly_overlapping && !p1->OKDiacriticMerge(*p2, false) &&
        !p2->OKDiacriticMerge(*p1, false)) {
      return false;
    }
  }
  if (!p1->ConfirmNoTabViolation(*p2)) {
    return false;
  }
  if (p1->flow() > BTFT_NONTEXT || p2->flow() > BTFT_NONTEXT) {
    return NoNoiseInBetween(box1, box2);
  }
  return true;
}

} // namespace zorvangel
