// ColumnFinder members (colfind.h): block output.
// Block output: the partitions of the grid become blocks in reading order,
// and every block is turned back to page coordinates.
#include "colfind.h"

#include <algorithm>
#include <vector>

#include "errcode.h"
#include "polyblk.h"
#include "statistc.h"
#include "stepblob.h"
#include "tprintf.h"
#include "working_sets.h"

namespace zorvangel {

namespace {

using PartGridSearch = GridSearch<ColPartition, ColPartition_CLIST, ColPartition_C_IT>;

// A block this many of its tallest blobs high at most holds one line.
const int kLoneLineHeights = 2;

bool OneLineOfText(TO_BLOCK *to_block) {
  const POLY_BLOCK *poly = to_block->block->pdblk.poly_block();
  if (poly == nullptr || !poly->IsText()) {
    return false;
  }
  int tallest = 0;
  BLOBNBOX_IT it(&to_block->blobs);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    tallest = std::max(tallest, static_cast<int>(it.data()->bounding_box().height()));
  }
  return tallest > 0 &&
         to_block->block->pdblk.bounding_box().height() <= kLoneLineHeights * tallest;
}

// Whether the one-line block goes on a column above it rather than standing
// alone at the foot: the nearest text block above that it overlaps across
// holds it between its left and right edges, it starts at that block's left
// edge (or an indent of a few line heights) and the gap between them is
// within about a line. A page number or a running foot is further down, or
// is centred or set at a margin away from any column's left edge.
const int kIndentHeights = 3;
const int kGapPerHeight10 = 15; // the gap allowed, in tenths of the line's height

bool EndsAColumnAbove(const TO_BLOCK *line, const std::vector<TO_BLOCK *> &order) {
  const TBOX &box = line->block->pdblk.bounding_box();
  const int height = box.height();
  const TO_BLOCK *above = nullptr;
  for (const TO_BLOCK *other : order) {
    const TBOX &other_box = other->block->pdblk.bounding_box();
    if (other == line || other_box.bottom() < box.top() || other_box.x_gap(box) >= 0) {
      continue;
    }
    if (above == nullptr || other_box.bottom() < above->block->pdblk.bounding_box().bottom()) {
      above = other;
    }
  }
  if (above == nullptr) {
    return false;
  }
  const POLY_BLOCK *poly = above->block->pdblk.poly_block();
  const TBOX &column = above->block->pdblk.bounding_box();
  return poly != nullptr && poly->IsText() && box.left() >= column.left() - height &&
         box.left() <= column.left() + kIndentHeights * height &&
         box.right() <= column.right() + height &&
         (column.bottom() - box.top()) * 10 <= kGapPerHeight10 * height;
}

// Blocks come out as their columns end, so a line alone at the foot of a
// page of columns (a page number, a footer) is met when the first column
// ends and read before the next column; one at the head can come after the
// first column. A line of text wholly below every other block goes last,
// unless it is a column's own last line; one wholly above them goes first.
void PutLoneLinesAtTheEnds(BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks) {
  std::vector<TO_BLOCK *> order;
  TO_BLOCK_IT to_it(to_blocks);
  for (to_it.mark_cycle_pt(); !to_it.cycled_list(); to_it.forward()) {
    order.push_back(to_it.data());
  }
  std::vector<BLOCK *> block_order;
  BLOCK_IT block_it(blocks);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    block_order.push_back(block_it.data());
  }
  if (order.size() < 3 || block_order.size() != order.size()) {
    return;
  }
  for (const TO_BLOCK *to_block : order) {
    if (std::find(block_order.begin(), block_order.end(), to_block->block) == block_order.end()) {
      return;
    }
  }
  // Whether the block lies wholly below (or above) every other block.
  auto beyond_all = [&order](const TO_BLOCK *to_block, bool below) {
    const TBOX &box = to_block->block->pdblk.bounding_box();
    for (const TO_BLOCK *other : order) {
      const TBOX &other_box = other->block->pdblk.bounding_box();
      if (other != to_block &&
          (below ? box.top() >= other_box.bottom() : box.bottom() <= other_box.top())) {
        return false;
      }
    }
    return true;
  };
  std::vector<TO_BLOCK *> heads;
  std::vector<TO_BLOCK *> middle;
  std::vector<TO_BLOCK *> feet;
  for (TO_BLOCK *to_block : order) {
    if (OneLineOfText(to_block) && beyond_all(to_block, true) &&
        !EndsAColumnAbove(to_block, order)) {
      feet.push_back(to_block);
    } else if (OneLineOfText(to_block) && beyond_all(to_block, false)) {
      heads.push_back(to_block);
    } else {
      middle.push_back(to_block);
    }
  }
  if (heads.empty() && feet.empty()) {
    return;
  }
  // Both lists are rebuilt in the new order; each block goes with its
  // to_block.
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    block_it.extract();
  }
  for (to_it.mark_cycle_pt(); !to_it.cycled_list(); to_it.forward()) {
    to_it.extract();
  }
  for (const std::vector<TO_BLOCK *> *part : {&heads, &middle, &feet}) {
    for (TO_BLOCK *to_block : *part) {
      block_it.add_to_end(to_block->block);
      to_it.add_to_end(to_block);
    }
  }
}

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
  PutLoneLinesAtTheEnds(blocks, to_blocks);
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
