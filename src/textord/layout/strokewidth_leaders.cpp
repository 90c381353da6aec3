// StrokeWidth members (strokewidth.h): leaders and line residue. Dot leaders
// become partitions of their own and mark the blobs at their ends; long thin
// blobs left over from rule lines are taken out of the text.
#include "strokewidth.h"

#include <algorithm>

#include "aligned_runs.h"
#include "colpartition.h"
#include "colpartitiongrid.h"
#include "strokewidth_internal.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// A blob longer than this many times its other side (and its stroke width
// allows) cannot have neighbours across its length.
const int kLineResidueAspectRatio = 8;
const int kLineResiduePadRatio = 3;
const double kLineResidueSizeRatio = 1.75;
// Gap limit between a leader and the blob at its end, in cells.
const int kLeaderReachCells = 2;

} // namespace

void StrokeWidth::FindLeadersAndMarkNoise(TO_BLOCK *block, ColPartition_LIST *leader_parts) {
  InsertBlobList(&block->small_blobs);
  InsertBlobList(&block->noise_blobs);
  BlobGridSearch gsearch(this);
  BLOBNBOX *bbox;
  gsearch.StartFullSearch();
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    SetNeighbours(true, false, bbox);
  }
  ColPartition_IT part_it(leader_parts);
  gsearch.StartFullSearch();
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    if (bbox->flow() != BTFT_NONE) {
      continue;
    }
    if (bbox->neighbours(BND_RIGHT) == nullptr && bbox->neighbours(BND_LEFT) == nullptr) {
      continue;
    }
    auto *part = new ColPartition(BRT_UNKNOWN, ICOORD(0, 1));
    // Right neighbours lie strictly further right and left ones strictly
    // further left, so both walks end.
    for (BLOBNBOX *blob = bbox; blob != nullptr && blob->flow() == BTFT_NONE;
         blob = blob->neighbours(BND_RIGHT)) {
      part->AddBox(blob);
    }
    for (BLOBNBOX *blob = bbox->neighbours(BND_LEFT); blob != nullptr && blob->flow() == BTFT_NONE;
         blob = blob->neighbours(BND_LEFT)) {
      part->AddBox(blob);
    }
    if (part->MarkAsLeaderIfMonospaced()) {
      part_it.add_after_then_move(part);
    } else {
      delete part;
    }
  }
  // Small blobs that are no leader join the main list.
  BLOBNBOX_IT main_it(&block->blobs);
  main_it.move_to_last();
  BLOBNBOX_IT small_it(&block->small_blobs);
  for (small_it.mark_cycle_pt(); !small_it.cycled_list(); small_it.forward()) {
    BLOBNBOX *blob = small_it.data();
    if (blob->flow() != BTFT_LEADER) {
      if (blob->flow() == BTFT_NEIGHBOURS) {
        blob->set_flow(BTFT_NONE);
      }
      blob->ClearNeighbours();
      main_it.add_after_then_move(small_it.extract());
    }
  }
  // Leader blobs among the noise go to the small list.
  small_it.move_to_last();
  BLOBNBOX_IT noise_it(&block->noise_blobs);
  for (noise_it.mark_cycle_pt(); !noise_it.cycled_list(); noise_it.forward()) {
    BLOBNBOX *blob = noise_it.data();
    if (blob->flow() == BTFT_LEADER || blob->joined()) {
      small_it.add_after_then_move(noise_it.extract());
    } else if (blob->flow() == BTFT_NEIGHBOURS) {
      blob->set_flow(BTFT_NONE);
      blob->ClearNeighbours();
    }
  }
  Clear();
}

void StrokeWidth::MarkLeaderNeighbours(const ColPartition *part, LeftOrRight side) {
  const TBOX &part_box = part->bounding_box();
  BlobGridSearch blobsearch(this);
  blobsearch.StartLeftRightSearch(side == LR_LEFT ? part_box.left() : part_box.right(),
                                  part_box.bottom(), part_box.top());
  BLOBNBOX *best_blob = nullptr;
  int best_gap = 0;
  int max_gap = kLeaderReachCells * gridsize();
  BLOBNBOX *blob;
  while ((blob = blobsearch.NextLeftRightSearch(side == LR_LEFT)) != nullptr) {
    const TBOX &blob_box = blob->bounding_box();
    if (!blob_box.y_overlap(part_box)) {
      continue;
    }
    int x_gap = blob_box.x_gap(part_box);
    if (x_gap > max_gap) {
      break;
    }
    if (best_blob == nullptr || x_gap < best_gap) {
      best_blob = blob;
      best_gap = x_gap;
    }
  }
  if (best_blob != nullptr) {
    if (side == LR_LEFT) {
      best_blob->set_leader_on_right(true);
    } else {
      best_blob->set_leader_on_left(true);
    }
  }
}

void StrokeWidth::RemoveLineResidue(ColPartition_LIST *big_part_list) {
  BlobGridSearch gsearch(this);
  BLOBNBOX *bbox;
  gsearch.StartFullSearch();
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    TBOX box = bbox->bounding_box();
    if (box.null_box() || box.height() < kLineResidueAspectRatio * box.width()) {
      continue;
    }
    int padding = box.height() * kLineResiduePadRatio;
    TBOX search_box = PaddedBox(box, padding, padding);
    int max_height = 0;
    BlobGridSearch rsearch(this);
    rsearch.StartRectSearch(search_box);
    BLOBNBOX *neighbour;
    while ((neighbour = rsearch.NextRectSearch()) != nullptr) {
      if (neighbour != bbox) {
        max_height = std::max(max_height, static_cast<int>(neighbour->bounding_box().height()));
      }
    }
    if (AlignedBlob::WithinTestRegion(2, box.left(), box.bottom())) {
      tprintf("Max neighbour size=%d for candidate line box at:", max_height);
      box.print();
    }
    if (box.height() > kLineResidueSizeRatio * max_height) {
      ColPartition::MakeBigPartition(bbox, big_part_list);
    }
  }
}

void StrokeWidth::FindLeaderPartitions(TO_BLOCK *block, ColPartitionGrid *part_grid) {
  Clear();
  ColPartition_LIST leader_parts;
  FindLeadersAndMarkNoise(block, &leader_parts);
  InsertBlobList(&block->blobs);
  ColPartition_IT part_it(&leader_parts);
  for (part_it.mark_cycle_pt(); !part_it.cycled_list(); part_it.forward()) {
    ColPartition *part = part_it.extract();
    part->ClaimBoxes();
    MarkLeaderNeighbours(part, LR_LEFT);
    MarkLeaderNeighbours(part, LR_RIGHT);
    part_grid->InsertBBox(true, true, part);
  }
}

} // namespace zorvangel
