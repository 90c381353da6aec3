// ColPartitionGrid members (colpartitiongrid.h): the grid itself.
// Construction, claiming and collecting the partitions, blob retyping,
// disposal of partitions, reflection, deskew and rebuilds, and extraction
// as blocks. The other members are in colpartitiongrid_*.cpp.
#include "colpartitiongrid.h"

#include "errcode.h"
#include "ocrblock.h"
#include "polyblk.h"
#include "tprintf.h"

namespace zorvangel {

ColPartitionGrid::ColPartitionGrid(int gridsize, const ICOORD &bleft, const ICOORD &tright)
    : BBGrid<ColPartition, ColPartition_CLIST, ColPartition_C_IT>(gridsize, bleft, tright) {}

ColPartitionGrid::~ColPartitionGrid() = default;

void ColPartitionGrid::HandleClick(int x, int y) {
  BBGrid<ColPartition, ColPartition_CLIST, ColPartition_C_IT>::HandleClick(x, y);
  ColPartitionGridSearch radsearch(this);
  radsearch.SetUniqueReturns(true);
  radsearch.StartRadiusSearch(x, y, 1);
  ColPartition *neighbour;
  FCOORD click(static_cast<float>(x), static_cast<float>(y));
  while ((neighbour = radsearch.NextRadiusSearch()) != nullptr) {
    const TBOX &nbox = neighbour->bounding_box();
    if (nbox.left() <= click.x() && click.x() <= nbox.right() && nbox.bottom() <= click.y() &&
        click.y() <= nbox.top()) {
      tprintf("Block box:");
      nbox.print();
      neighbour->Print();
    }
  }
}

void ColPartitionGrid::ClaimBoxes() {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    part->ClaimBoxes();
  }
}

void ColPartitionGrid::CollectAllParts(ColPartition_LIST *parts) {
  ColPartition_IT part_it(parts);
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    part_it.add_to_end(part);
  }
  Clear();
}

void ColPartitionGrid::ReTypeBlobs(BLOBNBOX_LIST *im_blobs) {
  BLOBNBOX_IT im_blob_it(im_blobs);
  ColPartition_LIST dead_parts;
  ColPartition_IT dead_part_it(&dead_parts);
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    BlobRegionType blob_type = part->blob_type();
    BlobTextFlowType flow = part->flow();
    bool any_blobs_moved = false;
    if (blob_type == BRT_POLYIMAGE || blob_type == BRT_RECTIMAGE) {
      BLOBNBOX_C_IT blob_it(part->boxes());
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        im_blob_it.add_after_then_move(blob_it.data());
      }
    } else if (blob_type != BRT_NOISE) {
      // Noise blobs leave a partition that is not noise.
      BLOBNBOX_C_IT blob_it(part->boxes());
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        BLOBNBOX *blob = blob_it.data();
        if (blob->region_type() == BRT_NOISE) {
          ASSERT_HOST(blob->cblob()->area() != 0);
          blob->set_owner(nullptr);
          blob_it.extract();
          any_blobs_moved = true;
        } else {
          blob->set_region_type(blob_type);
          if (blob->flow() != BTFT_LEADER) {
            blob->set_flow(flow);
          }
        }
      }
    }
    if (blob_type == BRT_NOISE || part->boxes()->empty()) {
      BLOBNBOX_C_IT blob_it(part->boxes());
      part->DisownBoxes();
      dead_part_it.add_to_end(part);
      gsearch.RemoveBBox();
      // Fake blobs belong to no block list, so nothing else would free them.
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        BLOBNBOX *blob = blob_it.data();
        if (blob->cblob()->area() == 0) {
          blob_it.extract();
          delete blob->remove_cblob();
          delete blob;
        }
      }
    } else if (any_blobs_moved) {
      gsearch.RemoveBBox();
      part->ComputeLimits();
      InsertBBox(true, true, part);
      gsearch.RepositionIterator();
    }
  }
}

void ColPartitionGrid::DeleteUnknownParts(TO_BLOCK *block) {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->blob_type() == BRT_UNKNOWN) {
      gsearch.RemoveBBox();
      // The blobs become noise, to be deleted with the block's noise.
      part->set_flow(BTFT_NONTEXT);
      part->set_blob_type(BRT_NOISE);
      part->SetBlobTypes();
      part->DisownBoxes();
      delete part;
    }
  }
  block->DeleteUnownedNoise();
}

void ColPartitionGrid::DeleteNonLeaderParts() {
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->flow() != BTFT_LEADER) {
      gsearch.RemoveBBox();
      if (part->ReleaseNonLeaderBoxes()) {
        InsertBBox(true, true, part);
        gsearch.RepositionIterator();
      } else {
        delete part;
      }
    }
  }
}

void ColPartitionGrid::DeleteParts() {
  ColPartition_LIST dead_parts;
  ColPartition_IT dead_it(&dead_parts);
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    part->DisownBoxes();
    dead_it.add_to_end(part);
  }
  Clear();
  // dead_parts deletes the partitions as it goes out of scope.
}

void ColPartitionGrid::ReflectInYAxis() {
  ColPartition_LIST parts;
  CollectAllParts(&parts);
  ICOORD bot_left(-tright().x(), bleft().y());
  ICOORD top_right(-bleft().x(), tright().y());
  Init(gridsize(), bot_left, top_right);
  ColPartition_IT it(&parts);
  while (!it.empty()) {
    ColPartition *part = it.extract();
    it.forward();
    part->ReflectInYAxis();
    InsertBBox(true, true, part);
  }
}

void ColPartitionGrid::Deskew(const FCOORD &deskew) {
  ColPartition_LIST parts;
  CollectAllParts(&parts);
  TBOX grid_box(bleft(), tright());
  grid_box.rotate_large(deskew);
  Init(gridsize(), grid_box.botleft(), grid_box.topright());
  ColPartition_IT it(&parts);
  while (!it.empty()) {
    ColPartition *part = it.extract();
    it.forward();
    part->ComputeLimits();
    InsertBBox(true, true, part);
  }
}

void ColPartitionGrid::RecomputeBounds(int gridsize, const ICOORD &bleft, const ICOORD &tright,
                                       const ICOORD &vertical) {
  ColPartition_LIST parts;
  CollectAllParts(&parts);
  Init(gridsize, bleft, tright);
  ColPartition_IT it(&parts);
  while (!it.empty()) {
    ColPartition *part = it.extract();
    it.forward();
    part->set_vertical(vertical);
    part->ComputeLimits();
    InsertBBox(true, true, part);
  }
}

void ColPartitionGrid::ExtractPartitionsAsBlocks(BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks) {
  TO_BLOCK_IT to_block_it(to_blocks);
  BLOCK_IT block_it(blocks);
  ColPartition_LIST parts;
  ColPartition_IT part_it(&parts);
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    part_it.add_after_then_move(part);
    BlobRegionType blob_type = part->blob_type();
    if (blob_type != BRT_TEXT && blob_type != BRT_VERT_TEXT &&
        (blob_type != BRT_UNKNOWN || part->boxes_count() <= 1)) {
      part->DeleteBoxes();
      continue;
    }
    PolyBlockType type = blob_type == BRT_VERT_TEXT ? PBT_VERTICAL_TEXT : PBT_FLOWING_TEXT;
    TBOX box = part->bounding_box();
    TO_ROW *row = part->MakeToRow();
    if (row == nullptr) {
      part->DeleteBoxes();
      continue;
    }
    auto *block = new BLOCK("", true, 0, 0, box.left(), box.bottom(), box.right(), box.top());
    block->pdblk.set_poly_block(new POLY_BLOCK(box, type));
    auto *to_block = new TO_BLOCK(block);
    TO_ROW_IT row_it(&to_block->row_list);
    row_it.add_after_then_move(row);
    // Vertical text is measured across, since blocks are rotated later.
    if (blob_type == BRT_VERT_TEXT) {
      to_block->line_size = static_cast<float>(part->median_width());
      to_block->line_spacing = static_cast<float>(box.width());
      to_block->max_blob_size = static_cast<float>(box.width() + 1);
    } else {
      to_block->line_size = static_cast<float>(part->median_height());
      to_block->line_spacing = static_cast<float>(box.height());
      to_block->max_blob_size = static_cast<float>(box.height() + 1);
    }
    if (to_block->line_size == 0) {
      to_block->line_size = 1;
    }
    block_it.add_to_end(block);
    to_block_it.add_to_end(to_block);
  }
  Clear();
  // parts deletes the partitions as it goes out of scope.
}

} // namespace zorvangel
