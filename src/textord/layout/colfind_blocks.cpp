// ColumnFinder members (colfind.h): block output.
// Block output: the partitions of the grid become blocks in reading order,
// and every block is turned back to page coordinates.
#include "colfind.h"

#include "errcode.h"
#include "polyblk.h"
#include "statistc.h"
#include "stepblob.h"
#include "tprintf.h"
#include "working_sets.h"

namespace zorvangel {

namespace {

using PartGridSearch = GridSearch<ColPartition, ColPartition_CLIST, ColPartition_C_IT>;

} // namespace

void ColumnFinder::TransformToBlocks(BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks) {
  WorkingPartSet_LIST work_set;
  ColPartitionSet *column_set = nullptr;
  ColPartition_CLIST temp_part_list;
  PartGridSearch gsearch(&part_grid_);
  gsearch.StartFullSearch();
  int prev_grid_y = -1;
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    const int grid_y = gsearch.GridY();
    if (grid_y != prev_grid_y) {
      EmptyTempPartList(&temp_part_list, &work_set);
      prev_grid_y = grid_y;
    }
    if (best_columns_[grid_y] != column_set) {
      column_set = best_columns_[grid_y];
      ASSERT_HOST(column_set != nullptr);
      // Blocks of columns that end here are completed.
      column_set->ChangeWorkColumns(bleft_, tright_, resolution_, &consumed_parts_, &work_set);
      if (textord_debug_tabfind) {
        tprintf("Changed column groups at grid index %d, y=%d\n", gsearch.GridY(),
                gsearch.GridY() * gridsize());
      }
    }
    if (part->type() == PBT_NOISE) {
      ColPartition_IT noise_it(&noise_parts_);
      noise_it.add_to_end(part);
    } else {
      AddToTempPartList(part, &temp_part_list);
    }
  }
  EmptyTempPartList(&temp_part_list, &work_set);
  WorkingPartSet_IT work_it(&work_set);
  while (!work_it.empty()) {
    WorkingPartSet *working_set = work_it.extract();
    working_set->ExtractCompletedBlocks(bleft_, tright_, resolution_, &consumed_parts_, blocks,
                                        to_blocks);
    delete working_set;
    work_it.forward();
  }
}

void ColumnFinder::AddToTempPartList(ColPartition *part, ColPartition_CLIST *temp_list) {
  const int mid_y = part->MidY();
  ColPartition_C_IT it(temp_list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *test_part = it.data();
    if (part->type() == PBT_NOISE || test_part->type() == PBT_NOISE) {
      continue;
    }
    if (test_part == part->SingletonPartner(false)) {
      break;
    }
    const int neighbour_y = (test_part->median_bottom() + test_part->median_top()) / 2;
    if (neighbour_y < mid_y) {
      break;
    }
  }
  if (it.cycled_list()) {
    it.add_to_end(part);
  } else {
    it.add_before_stay_put(part);
  }
}

void ColumnFinder::EmptyTempPartList(ColPartition_CLIST *temp_list, WorkingPartSet_LIST *work_set) {
  ColPartition_C_IT it(temp_list);
  while (!it.empty()) {
    it.extract()->AddToWorkingSet(bleft_, tright_, resolution_, &consumed_parts_, work_set);
    it.forward();
  }
}

void ColumnFinder::RotateAndReskewBlocks(bool input_is_rtl, TO_BLOCK_LIST *blocks) {
  if (input_is_rtl) {
    // The page was analysed mirrored, so its skew is mirrored too.
    std::swap(deskew_, reskew_);
  }
  TO_BLOCK_IT it(blocks);
  int block_index = 1;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TO_BLOCK *to_block = it.data();
    BLOCK *block = to_block->block;
    if (input_is_rtl) {
      block->reflect_polygon_in_y_axis();
    }
    block->rotate(reskew_);
    block->set_right_to_left(input_is_rtl);
    block->set_skew(reskew_);
    block->pdblk.set_index(block_index++);
    const FCOORD blob_rotation = ComputeBlockAndClassifyRotation(block);
    const TBOX &block_box = block->pdblk.bounding_box();
    const int box_width = block_box.null_box() ? 0 : block_box.width();
    const int box_height = block_box.null_box() ? 0 : block_box.height();
    STATS widths(0, box_width - 1);
    STATS heights(0, box_height - 1);
    RotateAndExplodeBlobList(blob_rotation, &to_block->blobs, &widths, &heights);
    TO_ROW_IT row_it(&to_block->row_list);
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      RotateAndExplodeBlobList(blob_rotation, row_it.data()->blob_list(), &widths, &heights);
    }
    block->set_median_size(static_cast<int>(widths.median() + 0.5),
                           static_cast<int>(heights.median() + 0.5));
    if (textord_debug_tabfind >= 2) {
      tprintf("Block median size = (%d, %d)\n", block->median_size().x(), block->median_size().y());
    }
  }
}

FCOORD ColumnFinder::ComputeBlockAndClassifyRotation(BLOCK *block) {
  FCOORD classify_rotation(text_rotation_);
  FCOORD block_rotation(1.0f, 0.0f);
  const POLY_BLOCK *poly = block->pdblk.poly_block();
  const PolyBlockType type = poly != nullptr ? poly->isA() : PBT_UNKNOWN;
  if (type == PBT_VERTICAL_TEXT) {
    // Vertical text is turned to run horizontally and classified upright.
    if (rerotation_.x() == 0.0f) {
      block_rotation = rerotation_;
    } else {
      block_rotation = FCOORD(0.0f, -1.0f);
    }
    block->rotate(block_rotation);
    classify_rotation = FCOORD(1.0f, 0.0f);
  }
  block_rotation.rotate(rotation_);
  // block_rotation is now the product of the page turn and the block turn;
  // the block is turned back by its inverse.
  FCOORD blob_rotation(block_rotation);
  block_rotation.set_y(-block_rotation.y());
  block->set_re_rotation(block_rotation);
  block->set_classify_rotation(classify_rotation);
  if (textord_debug_tabfind) {
    tprintf("Blk %d, type %d rerotation(%.2f, %.2f), char(%.2f,%.2f), box:", block->pdblk.index(),
            type, block->re_rotation().x(), block->re_rotation().y(), classify_rotation.x(),
            classify_rotation.y());
    block->pdblk.bounding_box().print();
  }
  return blob_rotation;
}

void ColumnFinder::RotateAndExplodeBlobList(const FCOORD &blob_rotation, BLOBNBOX_LIST *bblobs,
                                            STATS *widths, STATS *heights) {
  BLOBNBOX_IT it(bblobs);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    C_BLOB *cblob = blob->cblob();
    if (cblob == nullptr) {
      // A box without a blob has nothing to turn; only its size counts.
      const TBOX &box = blob->bounding_box();
      widths->add(box.null_box() ? 0 : box.width(), 1);
      heights->add(box.null_box() ? 0 : box.height(), 1);
      continue;
    }
    C_OUTLINE_LIST *outlines = cblob->out_list();
    C_OUTLINE_IT ol_it(outlines);
    if (outlines->empty()) {
      delete it.extract();
      continue;
    }
    if (!outlines->singleton()) {
      // Each outer outline becomes a blob of its own, placed right after
      // this one, so the new boxes are visited next. A new box owns its
      // blob exactly when this one owned the original.
      const bool owns = blob->owns_cblob();
      for (; !ol_it.empty(); ol_it.forward()) {
        C_OUTLINE *outline = ol_it.extract();
        auto *new_blob = new BLOBNBOX(new C_BLOB(outline));
        new_blob->set_owns_cblob(owns);
        it.add_after_stay_put(new_blob);
      }
      // The emptied blob goes with the box when the box owns it.
      delete it.extract();
      continue;
    }
    if (blob_rotation.x() != 1.0f || blob_rotation.y() != 0.0f) {
      cblob->rotate(blob_rotation);
    }
    blob->compute_bounding_box();
    const TBOX &box = blob->bounding_box();
    widths->add(box.null_box() ? 0 : box.width(), 1);
    heights->add(box.null_box() ? 0 : box.height(), 1);
  }
}

} // namespace zorvangel
