// ColPartition members (colpartition.h): line spacing. The spacing of a
// partition to its neighbours above and below, its smoothing over runs of
// lines, and the grouping of lines of one spacing into the working sets of
// the columns.
#include "colpartition.h"

#include "aligned_runs.h"
#include "errcode.h"
#include "statistc.h"
#include "tprintf.h"
#include "working_sets.h"

namespace zorvangel {

// Holds when both the bottom and the top spacing lie within this partition's own margins of
// spacing.
bool ColPartition::SpacingEqual(int spacing, int resolution) const {
  int bottom_error = BottomSpacingMargin(resolution);
  int top_error = TopSpacingMargin(resolution);
  return NearlyEqual(bottom_spacing_, spacing, bottom_error) &&
         NearlyEqual(top_spacing_, spacing, top_error);
}

// The larger margin of the two partitions applies, which makes the bottom test the same from
// either side.
bool ColPartition::SpacingsEqual(const ColPartition &other, int resolution) const {
  int bottom_error =
      std::max(BottomSpacingMargin(resolution), other.BottomSpacingMargin(resolution));
  int top_error = std::max(TopSpacingMargin(resolution), other.TopSpacingMargin(resolution));
  // Bottoms must agree, but differing tops may balance out, as when one line has an unusual top.
  // Bottoms of 40 with tops of 30 and 50 pass, since 30 + 50 = 2 * 40.
  return NearlyEqual(bottom_spacing_, other.bottom_spacing_, bottom_error) &&
         (NearlyEqual(top_spacing_, other.top_spacing_, top_error) ||
          NearlyEqual(top_spacing_ + other.top_spacing_, bottom_spacing_ * 2, bottom_error));
}

// Accepts two spacings that are odd singly but right together. With a spacing of 40, 35 and 45
// pass as two lines (80 = 2 * 40), and 15 and 25 pass as one line broken in two (40). Tops and
// bottoms must fit the same one of the two cases.
bool ColPartition::SummedSpacingOK(const ColPartition &other, int spacing, int resolution) const {
  int bottom_error =
      std::max(BottomSpacingMargin(resolution), other.BottomSpacingMargin(resolution));
  int top_error = std::max(TopSpacingMargin(resolution), other.TopSpacingMargin(resolution));
  int bottom_total = bottom_spacing_ + other.bottom_spacing_;
  int top_total = top_spacing_ + other.top_spacing_;
  return (NearlyEqual(spacing, bottom_total, bottom_error) &&
          NearlyEqual(spacing, top_total, top_error)) ||
         (NearlyEqual(spacing * 2, bottom_total, bottom_error) &&
          NearlyEqual(spacing * 2, top_total, top_error));
}

// The iterator comes by value, so the caller's position stays as it was. Top and bottom spacing of
// each line count equally.
int ColPartition::MedianSpacing(int page_height, ColPartition_IT it) {
  STATS stats(0, page_height - 1);
  // From the iterator's position to the end of the list, never round again.
  if (!it.empty()) {
    for (;;) {
      ColPartition *part = it.data();
      stats.add(part->bottom_spacing(), 1);
      stats.add(part->top_spacing(), 1);
      if (it.at_last()) {
        break;
      }
      it.forward();
    }
  }
  // Adding 0.5 before the cast rounds to the nearest whole spacing.
  return static_cast<int>(stats.median() + 0.5);
}

// A blip is a pair of lines whose spacings are off but add up well. It is accepted if a line just
// before or after the pair has the median spacing, which shows that the pair sits in regular text.
bool ColPartition::OKSpacingBlip(int resolution, int median_spacing, ColPartition **parts,
                                 int offset) {
  // parts[2 + offset] plays upper, parts[3 + offset] lower.
  ColPartition **window = parts + offset;
  return window[2]->SummedSpacingOK(*window[3], median_spacing, resolution) &&
         ((window[1] != nullptr && window[1]->SpacingEqual(median_spacing, resolution)) ||
          (window[4] != nullptr && window[4]->SpacingEqual(median_spacing, resolution)));
}

// Slides a window of six lines down the list, finds runs of nearly equal spacing and replaces the
// spacings in a run by their mean. LineSpacingBlocks relies on this to cut blocks at real changes
// rather than at small jitter.
void ColPartition::SmoothSpacings(int resolution, int page_height, ColPartition_LIST *parts) {
  // The window: above2, above1, upper, lower, below1, below2.
  const int kWindow = 6;
  ColPartition *window[kWindow] = {};
  ColPartition_IT it(parts);
  it.mark_cycle_pt();
  ColPartition_IT start_it(it);
  // The first line goes into the slot of upper, so the two slots above it start out null and the
  // tests of window[1] have to allow for that.
  for (int i = 2; i < kWindow && !it.cycled_list(); ++i) {
    window[i] = it.data();
    it.forward();
  }
  int median_space = MedianSpacing(page_height, start_it);
  ColPartition_IT run_start(start_it);
  while (window[2] != nullptr) {
    ColPartition *upper = window[2];
    ColPartition *lower = window[3];
    // upper and lower stay together if their spacings agree, if they form a blip themselves, or if
    // one of them belongs to a blip with its outer neighbour while the other has the median
    // spacing.
    bool same_run = lower != nullptr &&
                    (upper->SpacingsEqual(*lower, resolution) ||
                     OKSpacingBlip(resolution, median_space, window, 0) ||
                     (window[1] != nullptr && OKSpacingBlip(resolution, median_space, window, -1) &&
                      lower->SpacingEqual(median_space, resolution)) ||
                     (window[4] != nullptr && OKSpacingBlip(resolution, median_space, window, 1) &&
                      upper->SpacingEqual(median_space, resolution)));
    if (!same_run) {
      // The run ends with upper, whose own spacing is the one that differs.
      double total_bottom = 0.0;
      double total_top = 0.0;
      int total_count = 0;
      // Stops before upper. If three lines spaced 40, 43 and 44 are cut off from the next, the
      // first two get (40 + 43) / 2 = 41.5, rounded to 42, and the third keeps 44. A run of one
      // line changes nothing.
      for (ColPartition_IT sum_it(run_start); sum_it.data() != upper; sum_it.forward()) {
        total_bottom += sum_it.data()->bottom_spacing();
        total_top += sum_it.data()->top_spacing();
        ++total_count;
      }
      if (total_count > 0) {
        int top_mean = static_cast<int>(total_top / total_count + 0.5);
        int bottom_mean = static_cast<int>(total_bottom / total_count + 0.5);
        if (textord_debug_tabfind) {
          tprintf("Spacing run ended. Cause:");
          if (lower == nullptr) {
            tprintf("No more lines\n");
          } else {
            tprintf("Spacing change. Spacings:\n");
            for (int i = 0; i < kWindow; ++i) {
              if (window[i] == nullptr) {
                tprintf("NULL");
                if (i > 0 && window[i - 1] != nullptr) {
                  ColPartition *partner = window[i - 1]->SingletonPartner(false);
                  if (partner != nullptr) {
                    tprintf(" Lower partner:");
                    partner->Print();
                  } else {
                    tprintf(" nullptr lower partner:\n");
                  }
                } else {
                  tprintf("\n");
                }
              } else {
                tprintf("Top = %d, bottom = %d\n", window[i]->top_spacing(),
                        window[i]->bottom_spacing());
              }
            }
          }
          tprintf("Mean spacing = %d/%d\n", top_mean, bottom_mean);
        }
        for (ColPartition_IT sum_it(run_start); sum_it.data() != upper; sum_it.forward()) {
          ColPartition *part = sum_it.data();
          part->set_top_spacing(top_mean);
          part->set_bottom_spacing(bottom_mean);
          if (textord_debug_tabfind) {
            tprintf("Setting mean on:");
            part->Print();
          }
        }
      }
      // The next run starts at lower.
      run_start = ColPartition_IT(parts);
      while (run_start.data() != upper) {
        run_start.forward();
      }
      run_start.forward();
      // The median is taken over the remaining lines, so that the text above does not influence
      // the blip tests below. After the last line run_start has wrapped round to the head, and no
      // new median is needed.
      if (lower != nullptr) {
        median_space = MedianSpacing(page_height, run_start);
      }
    }
    for (int i = 0; i + 1 < kWindow; ++i) {
      window[i] = window[i + 1];
    }
    // Null entries move in once the lines run out, until upper itself is null and the loop ends.
    if (it.cycled_list()) {
      window[kWindow - 1] = nullptr;
    } else {
      window[kWindow - 1] = it.data();
      it.forward();
    }
  }
}

// Files this partition in the working set of a column, at most once. The order of calls matters: a
// partition above has to be filed before the one that follows it, since its set is looked up here.
void ColPartition::AddToWorkingSet(const ICOORD &bleft, const ICOORD &tright, int resolution,
                                   ColPartition_LIST *used_parts,
                                   WorkingPartSet_LIST *working_sets) {
  if (block_owned_) {
    return;
  }
  block_owned_ = true;
  // Needs a single partner above. With none or several, or if the partner has no set yet, the
  // column search below decides.
  ColPartition *partner = SingletonPartner(true);
  if (partner != nullptr) {
    if (partner->working_set_ != nullptr) {
      // Follow the line above into its set.
      working_set_ = partner->working_set_;
      working_set_->AddPartition(this);
      return;
    }
    if (textord_debug_bugs) {
      tprintf("Partition with partner has no working set!:");
      Print();
      partner->Print();
    }
  }
  // The sets are ordered by column index, odd ones being real columns and even ones the spaces
  // between them.
  WorkingPartSet_IT it(working_sets);
  int col_index = 0;
  for (it.mark_cycle_pt(); !it.cycled_list() && col_index != first_column_;
       it.forward(), ++col_index) {
  }
  if (textord_debug_tabfind >= 2) {
    tprintf("Match is %s for:", (col_index & 1) ? "Real" : "Between");
    Print();
  }
  if (it.cycled_list() && textord_debug_bugs) {
    tprintf("Target column=%d, only had %d\n", first_column_, col_index);
  }
  // Running off the end of the sets means that first_column_ does not fit them, and there is no
  // set to fall back on.
  ASSERT_HOST(!it.cycled_list());
  WorkingPartSet *work_set = it.data();
  if (last_column_ != first_column_ && !IsPulloutType()) {
    // A spanning partition closes the columns it covers.
    BLOCK_LIST completed_blocks;
    TO_BLOCK_LIST to_blocks;
    // Goes on from the first column, so that set gives up its blocks too. work_set then receives
    // the blocks of the columns covered, ahead of this partition. Pullouts skip this and leave the
    // columns open.
    for (; !it.cycled_list() && col_index <= last_column_; it.forward(), ++col_index) {
      it.data()->ExtractCompletedBlocks(bleft, tright, resolution, used_parts, &completed_blocks,
                                        &to_blocks);
    }
    work_set->InsertCompletedBlocks(&completed_blocks, &to_blocks);
  }
  working_set_ = work_set;
  work_set->AddPartition(this);
}

// Turns the lines of one working set into blocks. Measures the spacings, smooths them, then moves
// lines from block_parts into a block until the spacing changes; block_parts ends up empty.
void ColPartition::LineSpacingBlocks(const ICOORD &bleft, const ICOORD &tright, int resolution,
                                     ColPartition_LIST *block_parts, ColPartition_LIST *used_parts,
                                     BLOCK_LIST *completed_blocks, TO_BLOCK_LIST *to_blocks) {
  const int page_height = tright.y() - bleft.y();
  ColPartition_IT it(block_parts);
  int part_count = 0;
  int max_line_height = 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *part = it.data();
    ASSERT_HOST(!part->boxes()->empty());
    const TBOX &part_box = part->bounding_box();
    max_line_height = std::max<int>(max_line_height, part_box.height());
    STATS side_steps(0, part_box.height() - 1);
    BLOBNBOX_C_IT blob_it(part->boxes());
    int prev_bottom = blob_it.data()->bounding_box().bottom();
    // Collects the jumps between the bottoms of neighbouring blobs. Their median gives the side
    // step of the line, so a few descenders have little effect.
    for (blob_it.forward(); !blob_it.at_first(); blob_it.forward()) {
      int bottom = blob_it.data()->bounding_box().bottom();
      side_steps.add(std::abs(bottom - prev_bottom), 1);
      prev_bottom = bottom;
    }
    part->set_side_step(static_cast<int>(side_steps.median() + 0.5));
    if (!it.at_last()) {
      ColPartition *next_part = it.data_relative(1);
      // Spacing is measured down to the next line, so the lines must be in order from top to
      // bottom. Median bottoms at 500 and 460 give 40.
      part->set_bottom_spacing(part->median_bottom() - next_part->median_bottom());
      part->set_top_spacing(part->median_top() - next_part->median_top());
    } else {
      // The last line has no line below it; the page height stands in as a spacing too large for
      // normal text.
      part->set_bottom_spacing(page_height);
      part->set_top_spacing(page_height);
    }
    if (textord_debug_tabfind) {
      part->Print();
      tprintf("side step = %.2f, top spacing = %d, bottom spacing=%d\n", side_steps.median(),
              part->top_spacing(), part->bottom_spacing());
    }
    ++part_count;
  }
  if (part_count == 0) {
    return;
  }
  // Needs the spacings of all lines in place, so it cannot move into the loop above.
  SmoothSpacings(resolution, page_height, block_parts);

  BLOCK_IT block_it(completed_blocks);
  TO_BLOCK_IT to_block_it(to_blocks);
  ColPartition_LIST spacing_parts;
  ColPartition_IT sp_block_it(&spacing_parts);
  // The tallest line sets the limit for the whole list: with a height of 30, a gap above 90
  // separates blocks whatever the spacings say.
  const int same_block_threshold = max_line_height * 3;
  it.set_to_list(block_parts);
  while (!it.empty()) {
    ColPartition *part = it.extract();
    it.forward();
    sp_block_it.add_to_end(part);
    // it has already moved on to the next line. The empty test must come first, as it.data() needs
    // an entry.
    if (it.empty() || part->bottom_spacing() > same_block_threshold ||
        !part->SpacingsEqual(*it.data(), resolution)) {
      // A spacing boundary: the next line may still belong to this block.
      if (!it.empty() && part->bottom_spacing() <= same_block_threshold) {
        ColPartition *next_part = it.data();
        ColPartition *third_part = it.at_last() ? nullptr : it.data_relative(1);
        if (textord_debug_tabfind) {
          tprintf("Spacings unequal: upper:%d/%d, lower:%d/%d, sizes %d %d %d\n",
                  part->top_spacing(), part->bottom_spacing(), next_part->top_spacing(),
                  next_part->bottom_spacing(), part->median_height(), next_part->median_height(),
                  third_part != nullptr ? third_part->median_height() : 0);
        }
        // The next line may join only if it has a similar size and both spacings of part stay
        // under three times the median height; otherwise it starts a new block.
        if (part->SizesSimilar(*next_part) &&
            next_part->median_height() * 3 > part->bottom_spacing() &&
            part->median_height() * 3 > part->top_spacing()) {
          // The next line is left for the following block if it fits the third line just as well
          // and lies no further from it. With 40 down to the next line and 30 from there to the
          // third, it goes with the third.
          bool belongs_with_third = third_part != nullptr && next_part->SizesSimilar(*third_part) &&
                                    third_part->median_height() * 3 > next_part->bottom_spacing() &&
                                    next_part->median_height() * 3 > next_part->top_spacing() &&
                                    next_part->bottom_spacing() <= part->bottom_spacing();
          if (!belongs_with_third) {
            // This can take the last line; the loop then ends after the block has been made.
            sp_block_it.add_to_end(it.extract());
            it.forward();
            if (textord_debug_tabfind) {
              tprintf("Added line to current block.\n");
            }
          }
        }
      }
      TO_BLOCK *to_block = MakeBlock(bleft, tright, &spacing_parts, used_parts);
      // MakeBlock may return null, in which case neither list grows. Otherwise both lists gain one
      // entry, so they stay in step.
      if (to_block != nullptr) {
        to_block_it.add_to_end(to_block);
        block_it.add_to_end(to_block->block);
      }
      // MakeBlock was given the list itself, so the iterator is attached again before the next
      // line is added.
      sp_block_it.set_to_list(&spacing_parts);
    } else if (textord_debug_tabfind) {
      ColPartition *next_part = it.data();
      tprintf("Spacings equal: upper:%d/%d, lower:%d/%d, median:%d/%d\n", part->top_spacing(),
              part->bottom_spacing(), next_part->top_spacing(), next_part->bottom_spacing(),
              part->median_height(), next_part->median_height());
    }
  }
}

} // namespace zorvangel
