// Textord members (textord.h): word spacing statistics.
// Word-spacing statistics: from the gaps between the blob boxes of each
// proportional row, and of its block, the kern size, the space size, the
// space threshold and the limits of doubtful gaps.
#include <algorithm>
#include <cmath>

#include "fixed_pitch.h"
#include "gapmap.h"
#include "helpers.h"
#include "statistc.h"
#include "textord.h"
#include "tprintf.h"

namespace zorvangel {

// Member parameters unregister themselves as they are destroyed, in the
// reverse order of their registration.
Textord::~Textord() = default;

namespace {

// The right edge of the row's last blob box.
int32_t row_end(TO_ROW *row) {
  // The list must not be empty, because data() is read straight after the move.
  BLOBNBOX_IT it(row->blob_list());
  it.move_to_last();
  return it.data()->bounding_box().right();
}

// A gap size from a computation that settings can push anywhere, kept far
// enough inside the int32 range that adding a pixel cannot overflow.
int32_t gap_limit(double value) {
  // A value of 2000000000 comes back as 1073741824, so a later space_threshold + 1 still fits.
  return ClipToRange(TruncToInt32(value), -(1 << 30), 1 << 30);
}

// Calls visit(before, after, gap, row_length) for every gap between two
// consecutive statistics boxes of a row with blobs, and first with no box
// before for the row's first box.
template <typename Visit>
void walk_gaps(Textord *textord, TO_ROW *row, Visit visit) {
  // Each next_box() call returns a box and moves the iterator past it, so the walk ends once the
  // iterator is back at the first blob. A row with one box gets only the opening visit. Callers
  // must leave out empty rows, because the first box is read at once.
  BLOBNBOX_IT it(row->blob_list());
  auto next_box = [&]() {
    // Pre-chopping wins over the x-height gaps when both settings are on.
    if (textord->tosp_use_pre_chopping) {
      return box_next_pre_chopped(&it);
    }
    if (textord->tosp_stats_use_xht_gaps) {
      return textord->reduced_box_next(row, &it);
    }
    return box_next(&it);
  };
  TBOX box = next_box();
  const int32_t row_length = row_end(row) - box.left();
  // The visit without a box before lets a visitor note the row length and the first box's width
  // even when the row has no gap.
  visit(static_cast<const TBOX *>(nullptr), box, static_cast<int16_t>(0), row_length);
  while (!it.at_first()) {
    const TBOX prev_box = box;
    box = next_box();
    visit(&prev_box, box, static_cast<int16_t>(box.left() - prev_box.right()), row_length);
  }
}

int16_t floor16(double value) {
  return TruncToInt16(std::floor(value));
}

} // namespace

// A gap between two statistics boxes that is beyond doubt a word space.
static bool certain_space(Textord *textord, TO_ROW *row, const TBOX &before, const TBOX &after,
                          int32_t gap) {
  // With the default factors and an x-height of 20, a gap of 15 is above 14.4 and certain at once,
  // while a gap of 12 is above 10 and certain if neither neighbour counts as narrow. The last test
  // looks only at the two blobs and not at the gap, so callers first compare the gap with a
  // threshold of their own.
  if (gap > textord->tosp_fuzzy_space_factor2 * row->xheight) {
    return true;
  }
  if (gap > textord->tosp_fuzzy_space_factor1 * row->xheight &&
      (!textord->tosp_narrow_blobs_not_cert ||
       (!textord->narrow_blob(row, before) && !textord->narrow_blob(row, after)))) {
    return true;
  }
  return textord->wide_blob(row, before) && textord->wide_blob(row, after);
}

// The block is measured first because its space and kern widths serve each proportional row as
// starting point, bound and fallback. Rows with another pitch decision keep their spacing fields
// untouched here.
void Textord::to_spacing(ICOORD /*page_tr*/, TO_BLOCK_LIST *blocks) {
  TO_BLOCK_IT block_it(blocks);
  int16_t block_index = 1;
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    TO_BLOCK *block = block_it.data();
    GAPMAP gapmap(block);
    bool proportional;
    int16_t space_width;
    int16_t kern_width;
    block_spacing_stats(block, &gapmap, proportional, space_width, kern_width);
    // A kern wider than a third of the space is cut down: with a space of 12, a kern of 5 becomes
    // 4.
    if (tosp_old_to_method && tosp_old_to_constrain_sp_kn && space_width / 3 < kern_width) {
      kern_width = static_cast<int16_t>(space_width / 3);
    }
    TO_ROW_IT row_it(&block->row_list);
    int16_t row_index = 1;
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      TO_ROW *row = row_it.data();
      const bool prop = is_prop_decision(row->pitch_decision);
      if (prop) {
        row_spacing_stats(row, &gapmap, block_index, row_index, space_width, kern_width);
      }
      // The block's proportional flag is used for these messages alone; the choice of rows rests
      // on each row's own pitch decision.
      if (tosp_debug_level > 0) {
        if (prop && !proportional) {
          tprintf("Block %d Row %d: Now Proportional\n", block_index, row_index);
        } else if (!prop && proportional) {
          tprintf("Block %d Row %d: Now Fixed Pitch Decision:%d fp flag:%f\n", block_index,
                  row_index, row->pitch_decision, row->fixed_pitch);
        }
      }
      // Skipped rows count too, so the debug output numbers rows by their place in the block.
      ++row_index;
    }
    ++block_index;
  }
}

// Works in two passes over the same rows. The first takes the median of the gaps as the kern; the
// second uses that kern to pick out the larger gaps and takes their median as the space. A
// space_width of -1 reports too few samples, which row_spacing_stats() recognises by its test for
// a positive width.
void Textord::block_spacing_stats(TO_BLOCK *block, GAPMAP *gapmap, bool &looks_proportional,
                                  int16_t &space_width, int16_t &kern_width) {
  STATS centre_gaps(0, 127);
  STATS all_gaps(0, 127);
  STATS space_gaps(0, 127);
  int16_t min_width = 128;
  auto used = [this](TO_ROW *row) {
    return !row->blob_list()->empty() &&
           (!tosp_only_use_prop_rows || is_prop_decision(row->pitch_decision));
  };
  TO_ROW_IT row_it(&block->row_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    if (!used(row)) {
      continue;
    }
    walk_gaps(this, row, [&](const TBOX *before, const TBOX &box, int16_t gap, int32_t row_length) {
      min_width = std::min(min_width, box.width());
      if (before != nullptr &&
          !ignore_big_gap(row, row_length, gapmap, before->right(), box.left())) {
        all_gaps.add(gap, 1);
        // Distance between the box centres: boxes spanning 10 to 20 and 26 to 40 give (66 - 30) /
        // 2 = 18.
        centre_gaps.add((box.left() + box.right() - (before->left() + before->right())) / 2, 1);
      }
    });
  }
  // One gap or none shows no spread, so the narrowest box seen stands in for the kern, with 128 as
  // the upper bound and as the value when no box was visited.
  if (all_gaps.get_total() <= 1) {
    kern_width = min_width;
    space_width = -1;
    looks_proportional = true;
    return;
  }
  const float centre_iqr =
      static_cast<float>(centre_gaps.ile(0.75)) - static_cast<float>(centre_gaps.ile(0.25));
  const float gap_iqr =
      static_cast<float>(all_gaps.ile(0.75)) - static_cast<float>(all_gaps.ile(0.25));
  // Evenly spaced centres speak for fixed pitch. Centre quartiles of 18 and 22 against gap
  // quartiles of 3 and 9 give 2 * 4 > 6, so the block looks proportional.
  looks_proportional = 2 * centre_iqr > gap_iqr;
  kern_width = floor16(all_gaps.median());

  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    if (!used(row)) {
      continue;
    }
    // With the default multipliers, a kern of 3 and an x-height of 30 give 6.6 and 8.4; the larger
    // one wins, so gaps from 9 pixels up are candidates for spaces.
    const float threshold = std::max(static_cast<float>(tosp_init_guess_kn_mult * kern_width),
                                     static_cast<float>(tosp_init_guess_xht_mult * row->xheight));
    walk_gaps(this, row, [&](const TBOX *before, const TBOX &box, int16_t gap, int32_t row_length) {
      if (before != nullptr && gap > threshold &&
          !ignore_big_gap(row, row_length, gapmap, before->right(), box.left()) &&
          (!tosp_block_use_cert_spaces || certain_space(this, row, *before, box, gap))) {
        space_gaps.add(gap, 1);
      }
    });
  }
  if (space_gaps.get_total() <= 2) {
    space_width = -1;
  } else {
    // The space is held to at least three kerns: a median of 10 with a kern of 4 gives 12.
    space_width = std::max(floor16(space_gaps.median()), static_cast<int16_t>(3 * kern_width));
  }
}

namespace {

// The gaps of one row, sorted by the row's first threshold.
struct RowGaps {
  // Holds the gaps that are not too big. Each of them is also in either space or small, and
  // certain is a part of space.
  STATS all{0, 127};
  // Gaps at or above the threshold that are beyond doubt spaces.
  STATS certain{0, 127};
  // Gaps at or above the threshold.
  STATS space{0, 127};
  STATS small{0, 127};
  int16_t first_threshold = 0;
  // Stays 0 for a row without blobs; only the debug message reads it.
  int32_t row_length = 0;
  // Gaps too big for word spaces, as between table columns.
  int32_t big_gaps = 0;
};

// Sorts the gaps of a row with blobs into *gaps, the first threshold lying
// between the kern and the space width.
void collect_row_gaps(Textord *textord, TO_ROW *row, GAPMAP *gapmap, int16_t space_width,
                      int16_t kern_width, RowGaps *gaps) {
  // A positive bias sets how far from kern to space the threshold lies: a kern of 3, a space of 10
  // and a bias of 0.25 give 3 + floor(0.5 + 1.75) = 5. Without a bias it is the midpoint, 13 / 2 =
  // 6.
  if (textord->tosp_threshold_bias1 > 0) {
    gaps->first_threshold = static_cast<int16_t>(
        kern_width + floor16(0.5 + textord->tosp_threshold_bias1 * (space_width - kern_width)));
  } else {
    gaps->first_threshold = static_cast<int16_t>((space_width + kern_width) / 2);
  }
  walk_gaps(textord, row, [&](const TBOX *before, const TBOX &box, int16_t gap, int32_t length) {
    gaps->row_length = length;
    if (before == nullptr) {
      return;
    }
    // Big gaps are counted but kept out of the histograms, so that column gaps do not pull the
    // medians up.
    if (textord->ignore_big_gap(row, length, gapmap, before->right(), box.left())) {
      ++gaps->big_gaps;
      return;
    }
    gaps->all.add(gap, 1);
    if (gap >= gaps->first_threshold) {
      gaps->space.add(gap, 1);
      if (!textord->tosp_row_use_cert_spaces || certain_space(textord, row, *before, box, gap)) {
        gaps->certain.add(gap, 1);
      }
    } else {
      gaps->small.add(gap, 1);
    }
  });
}

} // namespace

// Gets the row's kern, space and threshold from its certain spaces if there are enough, else from
// the row taken alone, else with help from the block. The steps after that depend on their order:
// improve_row_threshold() may move the threshold, sanitise_row_spacing() then bounds it, and
// set_doubtful_gap_limits() derives its limits from the final figures.
void Textord::row_spacing_stats(TO_ROW *row, GAPMAP *gapmap, int16_t block_index, int16_t row_index,
                                int16_t space_width, int16_t kern_width) {
  // Remembered here because space_width is replaced by half the x-height just below, and later
  // steps must still know whether the block supplied a measured space.
  const bool good_block_space = space_width > 0;
  if (!good_block_space) {
    space_width = floor16(row->xheight / 2);
  }
  RowGaps gaps;
  if (!row->blob_list()->empty()) {
    collect_row_gaps(this, row, gapmap, space_width, kern_width, &gaps);
  }
  // Two big gaps mark a table by themselves. A single one does so only in a row with few other
  // gaps, by default at most 40.
  const bool suspected_table =
      gaps.big_gaps > 1 || (gaps.big_gaps > 0 && gaps.all.get_total() <= tosp_few_samples);

  // The kern and space sizes and the threshold between them.
  if (gaps.certain.get_total() >= tosp_enough_space_samples_for_median ||
      (gaps.certain.get_total() > 0 &&
       (suspected_table || gaps.all.get_total() <= tosp_short_row))) {
    // By default this takes three certain spaces, or just one in a suspected table or in a row of
    // at most 20 gaps.
    old_to_method(row, &gaps.all, &gaps.certain, &gaps.small, space_width, kern_width);
  } else if (!tosp_recovery_isolated_row_stats ||
             !isolated_row_stats(row, gapmap, &gaps.all, suspected_table, block_index, row_index)) {
    // The row alone gave no result here, and a failed isolated_row_stats() may have zeroed the
    // fields, so both ways on from here set kern, space and threshold anew.
    if (tosp_row_use_cert_spaces && tosp_debug_level > 5) {
      tprintf("B:%d R:%d -- Inadequate certain spaces.\n", block_index, row_index);
    }
    if (tosp_row_use_cert_spaces1 && good_block_space) {
      row->space_size = space_width;
      if (gaps.all.get_total() > tosp_redo_kern_limit) {
        row->kern_size = static_cast<float>(gaps.all.median());
      } else {
        row->kern_size = kern_width;
      }
      row->space_threshold =
          gap_limit(std::floor((row->space_size + row->kern_size) / tosp_old_sp_kn_th_factor));
    } else {
      // Too few certain spaces were found, so every gap from the first threshold up is taken as a
      // space sample.
      old_to_method(row, &gaps.all, &gaps.space, &gaps.small, space_width, kern_width);
    }
  }

  if (tosp_improve_thresh && !suspected_table) {
    improve_row_threshold(row, &gaps.all);
  }
  sanitise_row_spacing(row, suspected_table, good_block_space, space_width);
  set_doubtful_gap_limits(row, &gaps.all, suspected_table);

  if (tosp_debug_level > 5) {
    tprintf("B:%d R:%d L:%d-- Kn:%d Sp:%d Thr:%d -- Kn:%3.2f (%d) Thr:%d (%d) Sp:%3.2f\n",
            block_index, row_index, gaps.row_length, kern_width, space_width, gaps.first_threshold,
            row->kern_size, row->max_nonspace, row->space_threshold, row->min_space,
            row->space_size);
  }
  if (tosp_debug_level > 10) {
    tprintf("row->kern_size = %3.2f, row->space_size = %3.2f, row->space_threshold = %d\n",
            row->kern_size, row->space_size, row->space_threshold);
  }
}

void Textord::sanitise_row_spacing(TO_ROW *row, bool suspected_table, bool good_block_space,
                                   int16_t space_width) {
  if (tosp_sanity_method == 0) {
    // Method 0 changes suspected tables only. With the default ratio of 2.25 and a kern of 4, a
    // space below 9 leads to a threshold of 9 and a space of at least 10.
    if (suspected_table && row->space_size < tosp_table_kn_sp_ratio * row->kern_size) {
      row->space_threshold = gap_limit(tosp_table_kn_sp_ratio * row->kern_size);
      row->space_size = std::max(row->space_threshold + 1.0f, row->xheight);
    }
  } else if (tosp_sanity_method == 1) {
    // The floor of 2.5 keeps the multiples of the kern below meaningful when the measured kern is
    // close to zero or negative.
    const float kern = std::max(row->kern_size, 2.5f);
    // Space too close to kern.
    if (row->space_size < tosp_min_sane_kn_sp * kern ||
        row->space_size - row->kern_size < tosp_silly_kn_sp_gap * row->xheight) {
      float sane_space;
      // Take a kern of 1, a space of 4 and an x-height of 20 with the default settings. The space
      // passes 1.5 * 2.5 = 3.75, but 4 - 1 = 3 is below 0.2 * 20 = 4, so it is replaced. A block
      // space of 9 is adopted and the threshold becomes (9 + 1) / 2 = 5; without a block space the
      // result is max(3.75, 10) = 10.
      if (good_block_space && space_width >= tosp_min_sane_kn_sp * row->kern_size) {
        sane_space = space_width;
      } else {
        sane_space = std::max(static_cast<float>(tosp_min_sane_kn_sp * kern), row->xheight / 2);
      }
      row->space_size = sane_space;
      row->space_threshold =
          gap_limit(std::floor((row->space_size + row->kern_size) / tosp_old_sp_kn_th_factor));
    }
    // Threshold too far from kern.
    const auto sane_threshold = gap_limit(std::floor(tosp_max_sane_kn_thresh * kern));
    // A kern of 1 counts as 2.5, so the default factor of 5 allows a threshold of floor(12.5) =
    // 12. A space of 12 or less then moves to 13, which keeps it above the threshold.
    if (row->space_threshold > sane_threshold) {
      row->space_threshold = sane_threshold;
      if (row->space_size <= sane_threshold) {
        row->space_size = sane_threshold + 1.0f;
      }
    }
    // Tables may have no spaces.
    if (suspected_table) {
      const float sane_space = std::max(static_cast<float>(tosp_table_kn_sp_ratio * row->kern_size),
                                        static_cast<float>(tosp_table_xht_sp_ratio * row->xheight));
      const auto sane_threshold_table = gap_limit(std::floor((sane_space + row->kern_size) / 2));
      // With the default ratios, a kern of 4 and an x-height of 30 give a least space of max(9,
      // 9.9) = 9.9 and a least threshold of floor(13.9 / 2) = 6. A space of 8 falls short, so the
      // threshold becomes 9 and the space max(10, 30) = 30.
      if (row->space_size < sane_space || row->space_threshold < sane_threshold_table) {
        row->space_threshold = gap_limit(sane_space);
        row->space_size = std::max(row->space_threshold + 1.0f, row->xheight);
      }
    }
  }
}

// Sets the two ends of the doubtful range around the threshold. On return max_nonspace <=
// space_threshold < min_space holds: the steps below only raise min_space, and the last one caps
// max_nonspace.
void Textord::set_doubtful_gap_limits(TO_ROW *row, STATS *all_gaps, bool suspected_table) {
  // Adjacent limits leave no doubtful gap in between, but the fraction settings further down can
  // still widen the range.
  if (tosp_old_to_method) {
    row->max_nonspace = row->space_threshold;
    row->min_space = row->space_threshold + 1;
  } else {
    // An x-height of 20 and a space of 10 give min(12, 10) = 10 with the default factor of 0.6.
    row->min_space = std::min(gap_limit(std::ceil(tosp_fuzzy_space_factor * row->xheight)),
                              gap_limit(row->space_size));
    if (row->min_space <= row->space_threshold) {
      row->min_space = row->space_threshold + 1;
    }
    const auto upper = gap_limit((row->space_threshold + row->kern_size) / 2);
    row->max_nonspace = upper;
    // Looks for the first thin pile beyond the kern: once the highest pile so far holds 30 gaps, a
    // pile of 2 ends the search. With no gaps at all no count is below zero, so the upper bound
    // stands.
    int32_t max_count = 0;
    for (int32_t index = 0; index <= upper; ++index) {
      const int32_t count = all_gaps->pile_count(index);
      max_count = std::max(max_count, count);
      if (index > row->kern_size && count < 0.1 * max_count) {
        row->max_nonspace = index;
        break;
      }
    }
  }
  if (tosp_fuzzy_sp_fraction > 0 && row->space_size > row->space_threshold) {
    // A threshold of 6, a space of 10 and a fraction of 0.5 give 8; a min_space of 10 stays,
    // because max() can only raise it.
    row->min_space = std::max(
        row->min_space,
        gap_limit(std::ceil(row->space_threshold +
                            tosp_fuzzy_sp_fraction * (row->space_size - row->space_threshold))));
  }
  if (tosp_table_fuzzy_kn_sp_ratio > 0 && (suspected_table || tosp_fuzzy_limit_all)) {
    row->min_space = std::max(row->min_space,
                              gap_limit(std::ceil(tosp_table_fuzzy_kn_sp_ratio * row->kern_size)));
  }
  // This replaces the limit found in the histogram instead of combining with it. A kern of 3, a
  // threshold of 6 and a fraction of 0.5 give floor(3 + 0.5 + 1.5) = 5.
  if (tosp_fuzzy_kn_fraction > 0 && row->kern_size < row->space_threshold) {
    row->max_nonspace = gap_limit(std::floor(
        row->kern_size + 0.5 + tosp_fuzzy_kn_fraction * (row->space_threshold - row->kern_size)));
  }
  if (row->max_nonspace > row->space_threshold) {
    row->max_nonspace = row->space_threshold;
  }
}

// Judges the row without the block's figures. The median gap serves as a first kern, from which a
// crude threshold splits the gaps once more. Returns true only when kern < threshold < space
// holds; the caller must otherwise fill the row's figures itself.
bool Textord::isolated_row_stats(TO_ROW *row, GAPMAP *gapmap, STATS *all_gaps, bool suspected_table,
                                 int16_t block_index, int16_t row_index) {
  const float kern_guess = static_cast<float>(all_gaps->median());
  const float crude = std::max(static_cast<float>(tosp_init_guess_kn_mult * kern_guess),
                               static_cast<float>(tosp_init_guess_xht_mult * row->xheight));
  // Rounding up makes the count take in all whole gaps below the crude value: 8.4 becomes 9, which
  // counts piles 0 to 8.
  const int16_t small_count = stats_count_under(all_gaps, TruncToInt16(std::ceil(crude)));
  const int32_t total = all_gaps->get_total();
  // The test of the total comes first and, with its default limit of 10, also keeps a zero total
  // out of the division. Of 20 gaps, 14 small ones are enough by default, as 0.7 is not below
  // 0.65, but at least one larger gap must remain.
  if (total <= tosp_redo_kern_limit ||
      static_cast<float>(small_count) / total < tosp_enough_small_gaps || total - small_count < 1) {
    if (tosp_debug_level > 5) {
      tprintf("B:%d R:%d -- Can't do isolated row stats.\n", block_index, row_index);
    }
    return false;
  }
  STATS certain_gaps(0, 127);
  STATS space_gaps(0, 127);
  STATS small_gaps(0, 127);
  walk_gaps(this, row, [&](const TBOX *before, const TBOX &box, int16_t gap, int32_t row_length) {
    if (before == nullptr) {
      return;
    }
    if (gap > crude && !ignore_big_gap(row, row_length, gapmap, before->right(), box.left())) {
      space_gaps.add(gap, 1);
      if (certain_space(this, row, *before, box, gap)) {
        certain_gaps.add(gap, 1);
      }
    }
    if (gap < crude) {
      small_gaps.add(gap, 1);
    }
  });
  // Certain spaces come before merely large gaps, and a median before a mean, which is used where
  // samples are few.
  if (certain_gaps.get_total() >= tosp_enough_space_samples_for_median) {
    row->space_size = static_cast<float>(certain_gaps.median());
  } else if (suspected_table && certain_gaps.get_total() > 0) {
    row->space_size = static_cast<float>(certain_gaps.mean());
  } else if (space_gaps.get_total() >= tosp_enough_space_samples_for_median) {
    row->space_size = static_cast<float>(space_gaps.median());
  } else if (space_gaps.get_total() > 0) {
    row->space_size = static_cast<float>(space_gaps.mean());
  } else {
    // A zero space cannot pass the check below, so a row without usable spaces ends as a failure.
    row->space_size = 0.0f;
  }
  if (tosp_only_small_gaps_for_kern) {
    row->kern_size = static_cast<float>(small_gaps.median());
  } else {
    row->kern_size = static_cast<float>(all_gaps->median());
  }
  row->space_threshold = gap_limit(std::floor((row->space_size + row->kern_size) / 2));
  // Rounding down can close a narrow distance: a kern of 3 and a space of 4 give a threshold of 3,
  // which is not above the kern, so the row fails.
  if (row->kern_size >= row->space_threshold || row->space_threshold >= row->space_size ||
      row->space_threshold <= 0) {
    if (tosp_debug_level > 5) {
      tprintf("B:%d R:%d -- Isolated row stats SANITY FAILURE: %f %d %f\n", block_index, row_index,
              row->kern_size, row->space_threshold, row->space_size);
    }
    row->kern_size = 0.0f;
    row->space_threshold = 0;
    row->space_size = 0.0f;
    return false;
  }
  if (tosp_debug_level > 5) {
    tprintf("B:%d R:%d -- Isolated row stats: %f %d %f\n", block_index, row_index, row->kern_size,
            row->space_threshold, row->space_size);
  }
  return true;
}

int16_t Textord::stats_count_under(STATS *stats, int16_t threshold) {
  int32_t total = 0;
  for (int32_t index = 0; index < threshold; ++index) {
    total += stats->pile_count(index);
  }
  // The sum is kept in 32 bits and capped here, since a plain cast of a larger count could turn
  // negative.
  return static_cast<int16_t>(std::min<int32_t>(total, INT16_MAX));
}

// The caller chooses what space_gaps holds, either the certain spaces or every gap from the first
// threshold up. The block's widths bound the measured space and stand in where the row has too few
// samples.
void Textord::old_to_method(TO_ROW *row, STATS *all_gaps, STATS *space_gaps, STATS *small_gaps,
                            int16_t space_width, int16_t kern_width) {
  const int32_t spaces = space_gaps->get_total();
  if (spaces >= tosp_enough_space_samples_for_median) {
    row->space_size = static_cast<float>(space_gaps->median());
    // With a block space of 10, a median of 18 exceeds 15 and falls back to 10, or to 15 when
    // tosp_old_to_bug_fix is on.
    if (row->space_size > space_width * 1.5) {
      row->space_size = tosp_old_to_bug_fix ? static_cast<float>(space_width * 1.5) : space_width;
    }
    if (row->space_size < (kern_width * 2) + 1) {
      row->space_size = (kern_width * 2) + 1;
    }
  } else if (spaces >= 1) {
    row->space_size = static_cast<float>(space_gaps->mean());
    if (row->space_size > space_width * 1.5) {
      row->space_size = tosp_old_to_bug_fix ? static_cast<float>(space_width * 1.5) : space_width;
    }
    // A mean of so few samples must clear a higher floor than the median above: three kerns plus
    // one instead of two.
    if (row->space_size < (kern_width * 3) + 1) {
      row->space_size = (kern_width * 3) + 1;
    }
  } else {
    row->space_size = space_width;
  }
  if (tosp_only_small_gaps_for_kern && small_gaps->get_total() > tosp_redo_kern_limit) {
    row->kern_size = static_cast<float>(small_gaps->median());
  } else if (all_gaps->get_total() > tosp_redo_kern_limit) {
    row->kern_size = static_cast<float>(all_gaps->median());
  } else {
    row->kern_size = kern_width;
  }
  // A space of 12 and a kern of 3 give 7 at the midpoint, while a bias of 0.3 gives floor(3.5 +
  // 2.7) = 6.
  if (tosp_threshold_bias2 > 0) {
    row->space_threshold = gap_limit(std::floor(
        row->kern_size + 0.5 + tosp_threshold_bias2 * (row->space_size - row->kern_size)));
  } else {
    row->space_threshold = gap_limit(std::floor((row->space_size + row->kern_size) / 2));
  }
  if (tosp_old_to_constrain_sp_kn && tosp_sanity_method == 1 &&
      (row->space_size < tosp_min_sane_kn_sp * std::max(row->kern_size, 2.5f) ||
       row->space_size - row->kern_size < tosp_silly_kn_sp_gap * row->xheight)) {
    // With the default ratio of 1.5, a space of 10 and a kern of 8 are too close. The kern shrinks
    // to about 6.67 and the threshold becomes floor(16.67 / 2) = 8.
    if (row->kern_size > 2.5) {
      row->kern_size = static_cast<float>(row->space_size / tosp_min_sane_kn_sp);
    }
    row->space_threshold =
        gap_limit(std::floor((row->space_size + row->kern_size) / tosp_old_sp_kn_th_factor));
  }
}

// Moves the threshold into the first long enough stretch of empty piles between kern and space,
// where no gap of this row lies near it. Rows with few gaps, a small space or too few small gaps
// are left alone.
void Textord::improve_row_threshold(TO_ROW *row, STATS *all_gaps) {
  const float sp = row->space_size;
  const float kn = row->kern_size;
  const int32_t total = all_gaps->get_total();
  if (total <= 25 || sp <= 10 || sp <= 3 * kn ||
      stats_count_under(all_gaps, static_cast<int16_t>(std::ceil(kn + (sp - kn) / 3 + 0.5))) <
          0.75 * total) {
    return;
  }
  if (tosp_debug_level > 10) {
    tprintf("Improve row threshold 0");
  }
  // A kern of 2 and a space of 14 ask for floor(4.5) = 4 empty piles in a row; the minimum is 3.
  auto needed_run = static_cast<int16_t>(std::floor((sp - kn) / 3 + 0.5));
  if (needed_run < 3) {
    needed_run = 3;
  }
  int16_t run_length = 0;
  int16_t run_start = 0;
  int16_t index;
  for (index = static_cast<int16_t>(std::ceil(kn)); index < static_cast<int16_t>(std::floor(sp));
       ++index) {
    if (all_gaps->pile_count(index) == 0) {
      if (run_length == 0) {
        run_start = index;
      }
      ++run_length;
    } else {
      if (run_length >= needed_run) {
        break;
      }
      run_length = 0;
    }
  }
  // Steps back to the last pile of the run, both after a break on a filled pile and after the loop
  // ran out.
  --index;
  if (tosp_debug_level > 10) {
    tprintf(" reqd_z_width: %d found %d 0's, starting %d; thresh: %d\n", needed_run, run_length,
            run_start, row->space_threshold);
  }
  // If piles 5 to 11 are empty, a threshold of 8 stays as it is, 4 moves up to 5 and 13 moves down
  // to 11.
  if (run_length < needed_run ||
      (row->space_threshold >= run_start && row->space_threshold <= index)) {
    return;
  }
  if (tosp_debug_level > 10) {
    tprintf(" Improve row threshold 2");
  }
  if (row->space_threshold < run_start) {
    if (tosp_debug_level > 5) {
      tprintf("Improve row kn:%5.2f sp:%5.2f 0's: %d -> %d  thresh:%d -> %d\n", kn, sp, run_start,
              index, row->space_threshold, run_start);
    }
    row->space_threshold = run_start;
  }
  if (row->space_threshold > index) {
    if (tosp_debug_level > 5) {
      tprintf("Improve row kn:%5.2f sp:%5.2f 0's: %d -> %d  thresh:%d -> %d\n", kn, sp, run_start,
              index, row->space_threshold, index);
    }
    row->space_threshold = index;
  }
}

} // namespace zorvangel
