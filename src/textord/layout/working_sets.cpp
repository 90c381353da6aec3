// Working sets (working_sets.h), with the ColPartitionSet member ChangeWorkColumns.
// Working sets and the change of working columns between grid rows.
#include "working_sets.h"

#include "colpartitionset.h"
#include "errcode.h"

namespace zorvangel {

namespace {

// Moves every element of src, in order, to the end of dest.
template <class List>
void AppendAll(List *src, List *dest) {
  // The elements are relinked, not copied, so src ends up empty and dest holds them after whatever
  // it had.
  typename List::Iterator src_it(src);
  typename List::Iterator dest_it(dest);
  for (src_it.mark_cycle_pt(); !src_it.cycled_list(); src_it.forward()) {
    dest_it.add_to_end(src_it.extract());
  }
}

// Block types that may share one run: equal non-line types, or flowing text
// next to an inline equation.
bool RunTypesSimilar(PolyBlockType type1, PolyBlockType type2) {
  if (type1 == type2) {
    // Two equal line types do not count as similar, so one ruling line does not join the next
    // through its type.
    return !PTIsLineType(type1);
  }
  return (type1 == PBT_FLOWING_TEXT && type2 == PBT_INLINE_EQUATION) ||
         (type2 == PBT_FLOWING_TEXT && type1 == PBT_INLINE_EQUATION);
}

} // namespace

// Keeps each part right after its partner. Between calls part_it_ stays on latest_part_, which
// lets the middle branch insert without a search.
void WorkingPartSet::AddPartition(ColPartition *part) {
  ColPartition *partner = part->SingletonPartner(true);
  if (partner != nullptr) {
    // The link must be mutual, since the test on latest_part_ below looks at it from the other
    // end.
    ASSERT_HOST(partner->SingletonPartner(false) == part);
  }
  if (latest_part_ == nullptr || partner == nullptr) {
    part_it_.add_to_end(part);
    part_it_.move_to_last();
  } else if (latest_part_->SingletonPartner(false) == part) {
    part_it_.add_after_then_move(part);
  } else {
    // The partner is further back, so search from the start. With A, B, C in the set and A as
    // partner, the result is A, part, B, C. If the partner is not found, the loop stops at the
    // last element and part goes to the end.
    for (part_it_.move_to_first(); !part_it_.at_last() && part_it_.data() != partner;
         part_it_.forward()) {
    }
    part_it_.add_after_then_move(part);
  }
  latest_part_ = part;
}

// Cuts the parts, in list order, into runs and turns each run into blocks, leaving part_set_
// empty.
void WorkingPartSet::MakeBlocks(const ICOORD &bleft, const ICOORD &tright, int resolution,
                                ColPartition_LIST *used_parts) {
  ColPartition_IT part_it(&part_set_);
  while (!part_it.empty()) {
    ColPartition_LIST block_parts;
    ColPartition_IT block_it(&block_parts);
    // One text part is enough to make the whole run text, wherever it comes in the run.
    bool text_block = false;
    for (;;) {
      ColPartition *part = part_it.extract();
      part_it.forward();
      if (part->blob_type() == BRT_UNKNOWN || (part->IsTextType() && part->type() != PBT_TABLE)) {
        text_block = true;
      }
      // The part is leaving this set, which ChangeWorkColumns may delete soon after.
      part->set_working_set(nullptr);
      block_it.add_to_end(part);
      if (part_it.empty()) {
        break;
      }
      ColPartition *next = part_it.data();
      // A mutual partner continues the run whatever its type or position.
      if (part->SingletonPartner(false) == next) {
        continue;
      }
      // A non-text run never takes a part lying wholly below its last one.
      const TBOX &box = part->bounding_box();
      const TBOX &next_box = next->bounding_box();
      // y grows upward. With box spanning 100 to 120, a next part with bottom 130 starts higher up
      // and ends the run; one with top 90 ends it only if no text has been seen.
      if (!RunTypesSimilar(part->type(), next->type()) || next_box.bottom() > box.top() ||
          (!text_block && box.bottom() > next_box.top())) {
        break;
      }
    }
    if (!text_block) {
      TO_BLOCK *to_block = ColPartition::MakeBlock(bleft, tright, &block_parts, used_parts);
      // Without a block neither list grows, so entries at the same position still belong together.
      if (to_block != nullptr) {
        TO_BLOCK_IT(&to_blocks_).add_to_end(to_block);
        BLOCK_IT(&completed_blocks_).add_to_end(to_block->block);
      }
    } else {
      ColPartition::LineSpacingBlocks(bleft, tright, resolution, &block_parts, used_parts,
                                      &completed_blocks_, &to_blocks_);
    }
    // Whatever the block makers left is deleted with block_parts.
  }
  // The parts were extracted through another iterator, so part_it_ must be set again before
  // AddPartition can use it.
  part_it_.set_to_list(&part_set_);
  latest_part_ = nullptr;
  ASSERT_HOST(completed_blocks_.length() == to_blocks_.length());
}

void WorkingPartSet::ExtractCompletedBlocks(const ICOORD &bleft, const ICOORD &tright,
                                            int resolution, ColPartition_LIST *used_parts,
                                            BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks) {
  MakeBlocks(bleft, tright, resolution, used_parts);
  AppendAll(&completed_blocks_, blocks);
  AppendAll(&to_blocks_, to_blocks);
}

// Puts the given blocks ahead of the set's own by passing its own through the arguments, which end
// up empty.
void WorkingPartSet::InsertCompletedBlocks(BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks) {
  AppendAll(&completed_blocks_, blocks);
  AppendAll(blocks, &completed_blocks_);
  AppendAll(&to_blocks_, to_blocks);
  AppendAll(to_blocks, &to_blocks_);
}

// Merges the old sets with the new columns, both running left to right. The list is rebuilt as
// gap, column, gap and so on, ending in a gap: two columns give five sets.
void ColPartitionSet::ChangeWorkColumns(const ICOORD &bleft, const ICOORD &tright, int resolution,
                                        ColPartition_LIST *used_parts,
                                        WorkingPartSet_LIST *working_set_list) {
  WorkingPartSet_LIST work_src;
  AppendAll(working_set_list, &work_src);
  WorkingPartSet_IT src_it(&work_src);
  WorkingPartSet_IT dest_it(working_set_list);
  BLOCK_LIST completed_blocks;
  TO_BLOCK_LIST to_blocks;
  WorkingPartSet *first_new_set = nullptr;
  ColPartition_IT col_it(&parts_);
  for (col_it.mark_cycle_pt(); !col_it.cycled_list(); col_it.forward()) {
    ColPartition *column = col_it.data();
    // Sets of gaps, and of columns ending left of this one, are finished.
    while (!src_it.empty() && (src_it.data()->column() == nullptr ||
                               src_it.data()->column()->right_key() <= column->left_key())) {
      const std::unique_ptr<WorkingPartSet> working_set(src_it.extract());
      src_it.forward();
      working_set->ExtractCompletedBlocks(bleft, tright, resolution, used_parts, &completed_blocks,
                                          &to_blocks);
    }
    auto *gap_set = new WorkingPartSet(nullptr);
    dest_it.add_to_end(gap_set);
    // Remembers the first gap since the last kept column; finished blocks go there, ahead of the
    // next kept set.
    if (first_new_set == nullptr) {
      first_new_set = gap_set;
    }
    // The loop above has removed leading gap sets, so column() is not null here. A matching set
    // moves over with its parts and goes on collecting.
    if (!src_it.empty() && src_it.data()->column()->MatchingColumns(*column)) {
      WorkingPartSet *working_set = src_it.extract();
      src_it.forward();
      working_set->set_column(column);
      dest_it.add_to_end(working_set);
      first_new_set->InsertCompletedBlocks(&completed_blocks, &to_blocks);
      first_new_set = nullptr;
    } else {
      dest_it.add_to_end(new WorkingPartSet(column));
    }
  }
  // Old sets that matched no column end here, such as one spanning 0 to 500 replaced by columns 0
  // to 200 and 210 to 500.
  while (!src_it.empty()) {
    const std::unique_ptr<WorkingPartSet> working_set(src_it.extract());
    src_it.forward();
    working_set->ExtractCompletedBlocks(bleft, tright, resolution, used_parts, &completed_blocks,
                                        &to_blocks);
  }
  // If the last column was kept, first_new_set is null and this gap takes the remaining blocks.
  auto *last_gap = new WorkingPartSet(nullptr);
  dest_it.add_to_end(last_gap);
  (first_new_set != nullptr ? first_new_set : last_gap)
      ->InsertCompletedBlocks(&completed_blocks, &to_blocks);
}

} // namespace zorvangel
