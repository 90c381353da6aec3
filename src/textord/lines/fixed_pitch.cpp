// The fixed-pitch decision: first estimates per row, classification by the
// deviation from a tuned pitch grid, a vote per block and, for rows still in
// doubt, the votes of rows of similar size on the page.
#include "fixed_pitch.h"

#include <algorithm>
#include <cmath>

#include "errcode.h"
#include "helpers.h"
#include "pitch_params.h"
#include "polyblk.h"
#include "rowmaking.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Corrected decisions fall to the default and print as a dash.
const char *decision_code(int32_t decision) {
  switch (decision) {
    case PD_UNDECIDED:
      return "??";
    case PD_DEFINITE_FIXED:
      return "DF";
    case PD_MAYBE_FIXED:
      return "MF";
    case PD_DEFINITE_PROP:
      return "DP";
    case PD_MAYBE_PROP:
      return "MP";
    default:
      return "-";
  }
}

// A missing block or outline counts as text, so only an outline marked as something else rules a
// block out.
bool is_text_poly(const BLOCK *block) {
  return block == nullptr || block->pdblk.poly_block() == nullptr ||
         block->pdblk.poly_block()->IsText();
}

// The widest gap worth counting in a row, at least 1 column and at most a
// box's span, however far the setting or the row's x-height goes: the
// statistics over it are made that wide.
int32_t max_word_width(const TO_ROW *row) {
  // An x-height of 20 and a factor of 4 would give 80, so statistics over 0 to 79. The lower limit
  // of 1 keeps such a range from being empty.
  return ClipToRange(TruncToInt32(std::ceil(row->xheight * textord_words_maxspace)), 1,
                     kMaxBoxSpan);
}

// The rows of a block counted by decision.
struct VoteCounts {
  int32_t def_fixed = 0;
  int32_t def_prop = 0;
  int32_t maybe_fixed = 0;
  int32_t maybe_prop = 0;
  int32_t corr_fixed = 0;
  int32_t corr_prop = 0;
  int32_t dunno = 0;
};

// count_block_votes only adds to its counters, so they must start at zero, as the defaults of
// VoteCounts ensure.
VoteCounts tally_votes(TO_BLOCK *block) {
  VoteCounts counts;
  count_block_votes(block, counts.def_fixed, counts.def_prop, counts.maybe_fixed, counts.maybe_prop,
                    counts.corr_fixed, counts.corr_prop, counts.dunno);
  return counts;
}

} // namespace

bool is_text_block(const TO_BLOCK *block) {
  return is_text_poly(block->block);
}

// Runs the stages in an order they depend on: compute_block_pitch makes the projections and first
// pitches, try_rows_fixed classifies the rows, and fix_row_pitch lets the rows vote. The vote
// reads rows of all text blocks, so it can't start until every block has been classified. A stop
// request returns at once and leaves the remaining rows as the last completed stage left them.
void compute_fixed_pitch(ICOORD page_tr, TO_BLOCK_LIST *blocks, float gradient, FCOORD rotation,
                         bool testing_on, const StopTest &stop_test) {
  TO_BLOCK_IT block_it(blocks);
  int32_t block_index = 1;
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    if (ShouldStop(stop_test)) {
      return;
    }
    compute_block_pitch(block_it.data(), rotation, block_index, testing_on);
    ++block_index;
  }
  try_doc_fixed(page_tr, blocks, gradient);
  block_index = 1;
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    if (ShouldStop(stop_test)) {
      return;
    }
    try_rows_fixed(block_it.data(), block_index, testing_on);
    ++block_index;
  }
  block_index = 1;
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    TO_BLOCK *block = block_it.data();
    if (!is_text_block(block)) {
      continue;
    }
    TO_ROW_IT row_it(&block->row_list);
    int32_t row_index = 1;
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      // A row's test compares it with every other row of the page.
      if (ShouldStop(stop_test)) {
        return;
      }
      // Rows are settled one after another, and a row already corrected votes with its new
      // decision. An undecided row that becomes fixed thus adds a vote for the rows after it, so
      // the order of rows can matter.
      fix_row_pitch(row_it.data(), block, blocks, row_index, block_index);
      ++row_index;
    }
    ++block_index;
  }
}

void compute_block_pitch(TO_BLOCK *block, FCOORD /*rotation*/, int32_t block_index,
                         bool testing_on) {
  if (testing_on && textord_debug_pitch_test && block->block != nullptr) {
    const TBOX &box = block->block->pdblk.bounding_box();
    tprintf("Block %d at (%d,%d)->(%d,%d)\n", block_index, box.left(), box.bottom(), box.right(),
            box.top());
  }
  const float xheight = block->xheight;
  // The least space is rounded down and the greatest non-space up: an x-height of 25 with factors
  // of 0.5 and 0.3 gives 12 and 8.
  block->min_space = TruncToInt32(std::floor(xheight * textord_words_default_minspace));
  block->max_nonspace = TruncToInt32(std::ceil(xheight * textord_words_default_nonspace));
  block->fixed_pitch = 0.0f;
  block->space_size = static_cast<float>(block->min_space);
  block->kern_size = static_cast<float>(block->max_nonspace);
  block->pr_nonsp = static_cast<float>(xheight * words_default_prop_nonspace);
  block->pr_space = static_cast<float>(block->pr_nonsp * textord_spacesize_ratioprop);
  // The spacing defaults above are set even for a block without rows. The check of the x-height
  // comes after this return, so such a block may have an x-height of zero.
  if (block->row_list.empty()) {
    return;
  }
  ASSERT_HOST(block->xheight > 0);
  find_repeated_chars(block, testing_on && textord_show_initial_words);
  compute_rows_pitch(block, block_index, testing_on && textord_debug_pitch_test);
}

// Gives each row its first pitch estimate. The result is false in every case, so the outcome must
// be read from the rows.
bool compute_rows_pitch(TO_BLOCK *block, int32_t block_index, bool testing_on) {
  TO_ROW_IT row_it(&block->row_list);
  int32_t row_index = 1;
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    ASSERT_HOST(row->xheight > 0);
    // Later stages read this projection too: try_doc_fixed sums it over the page and the pitch
    // tuning works on it.
    row->compute_vertical_projection();
    const int32_t maxwidth = max_word_width(row);
    // The search for a pitch runs only if the row yielded statistics. The limit on the dot-matrix
    // gap keeps the addition of 1 from overflowing.
    if (row_pitch_stats(row, maxwidth, testing_on) &&
        find_row_pitch(row, maxwidth, std::min<int32_t>(textord_dotmatrix_gap, INT32_MAX - 1) + 1,
                       block, block_index, row_index, testing_on)) {
      // A pitch of zero marks the row as proportional, so its kern and space come from the
      // proportional estimates.
      if (row->fixed_pitch == 0) {
        row->kern_size = row->pr_nonsp;
        row->space_size = row->pr_space;
      }
    } else {
      // A pitch of zero makes try_rows_fixed pass over this row, so it stays undecided until
      // fix_row_pitch settles it by votes.
      row->pitch_decision = PD_UNDECIDED;
      row->fixed_pitch = 0.0f;
    }
    ++row_index;
  }
  return false;
}

// Adds the projections of all rows into one for the page and tunes a common pitch on it. The
// result goes only to the debug output: no row or block decision is set here, and false is
// returned on every path.
bool try_doc_fixed(ICOORD /*page_tr*/, TO_BLOCK_LIST *blocks, float gradient) {
  if (!textord_blockndoc_fixed || blocks->empty()) {
    return false;
  }
  TO_BLOCK_IT block_it(blocks);
  TO_BLOCK *first_block = block_it.data();
  if (first_block->row_list.empty()) {
    return false;
  }
  TO_ROW *master = TO_ROW_IT(&first_block->row_list).data();
  const int32_t master_x = master->projection_left;
  const double master_y = master->baseline.y(master_x);
  // Corrects for the slope of the page. With a gradient of 0.1 the factor is about 0.099, so a row
  // whose baseline lies 100 below the master's is moved about 9.9 columns to the left.
  const double factor = gradient / (gradient * gradient + 1);
  STATS pitches(0, 99);
  int32_t row_count = 0;
  int32_t page_left = INT32_MAX;
  int32_t page_right = INT32_MIN;
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    TO_ROW_IT row_it(&block_it.data()->row_list);
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      TO_ROW *row = row_it.data();
      ++row_count;
      double shift = (master_y - row->baseline.y(master_x)) * factor;
      if (row->fixed_pitch > 0) {
        pitches.add(static_cast<int32_t>(row->fixed_pitch), 1);
      }
      page_left = std::min(page_left, static_cast<int32_t>(row->projection_left - shift));
      page_right = std::max(page_right, static_cast<int32_t>(row->projection_right - shift));
    }
  }
  // Without a row that has a pitch, there is no median to start the tuning from.
  if (pitches.get_total() == 0) {
    return false;
  }
  // The page extent had to be known before this range could be made, hence the two passes over the
  // rows. The right edge is exclusive, and the maximum keeps at least one column.
  STATS projection(page_left, std::max(page_left, page_right - 1));
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    TO_ROW_IT row_it(&block_it.data()->row_list);
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      TO_ROW *row = row_it.data();
      double shift = (master_y - row->baseline.y(master_x)) * factor;
      // The shift is truncated once per row, just as for page_left, so the columns of a row stay
      // adjacent and none falls left of the range.
      const auto moved = static_cast<int32_t>(row->projection_left - shift);
      for (int32_t x = row->projection_left; x < row->projection_right; ++x) {
        projection.add(x + moved - row->projection_left, row->projection.pile_count(x));
      }
    }
  }
  auto median_pitch = static_cast<int32_t>(pitches.median());
  auto final_pitch = static_cast<float>(pitches.median());
  float sp_sd;
  int16_t mid_cuts;
  float pitch_sd =
      tune_row_pitch(master, &projection, static_cast<int16_t>(projection.get_rangemin()),
                     static_cast<int16_t>(projection.get_rangemax()), 0.75f * median_pitch,
                     final_pitch, sp_sd, mid_cuts, &master->char_cells, false);
  if (textord_debug_pitch_metric) {
    tprintf(
        "try_doc:props=%d:fixed=%d:pitch=%d:final_pitch=%g:pitch_sd=%g:sp_sd=%g:"
        "sd/trc=%g:sd/p=%g:sd/trc/p=%g\n",
        0, 0, median_pitch, final_pitch, pitch_sd, sp_sd, pitch_sd / row_count,
        pitch_sd / final_pitch, pitch_sd / row_count / final_pitch);
  }
  // The cells found here belong to the whole page. If they stayed, fix_row_pitch could find the
  // list filled and skip tuning the row's own cells.
  master->char_cells.clear();
  return false;
}

bool try_block_fixed(TO_BLOCK * /*block*/, int32_t /*block_index*/) {
  return false;
}

// Classifies each row that has a pitch and then decides for the block. Rows with a pitch of zero
// are passed over but still enter the count with the decision they have.
bool try_rows_fixed(TO_BLOCK *block, int32_t block_index, bool testing_on) {
  TO_ROW_IT row_it(&block->row_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    ASSERT_HOST(row->xheight > 0);
    if (row->fixed_pitch > 0 && fixed_pitch_row(row, block->block, block_index)) {
      if (row->fixed_pitch == 0) {
        row->kern_size = row->pr_nonsp;
        row->space_size = row->pr_space;
      }
    }
  }
  const VoteCounts votes = tally_votes(block);
  if (testing_on &&
      (textord_debug_pitch_test || textord_blocksall_prop || textord_blocksall_fixed)) {
    tprintf("Initially:");
    print_block_counts(block, block_index);
  }
  const int32_t veto = textord_words_veto_power;
  // One kind must outnumber the other by more than the veto factor. With a veto of 5 and one
  // definite proportional row, 6 definite fixed rows carry the block, but 5 leave it undecided.
  if (votes.def_prop * veto < votes.def_fixed) {
    block->pitch_decision = PD_DEFINITE_FIXED;
  } else if (votes.def_fixed * veto < votes.def_prop) {
    // Any definite row that fails to carry the block leaves it undecided. The weaker decisions are
    // consulted only when there are no definite ones, and a block without either ends undecided
    // too.
    block->pitch_decision = PD_DEFINITE_PROP;
  } else if (votes.def_fixed > 0 || votes.def_prop > 0) {
    block->pitch_decision = PD_UNDECIDED;
  } else if (votes.maybe_prop * veto < votes.maybe_fixed) {
    block->pitch_decision = PD_MAYBE_FIXED;
  } else if (votes.maybe_fixed * veto < votes.maybe_prop) {
    block->pitch_decision = PD_MAYBE_PROP;
  } else {
    block->pitch_decision = PD_UNDECIDED;
  }
  return false;
}

// Judges the row by the deviation from its tuned pitch grid, measured relative to the pitch. It
// returns true in every case; the outcome is in pitch_decision.
bool fixed_pitch_row(TO_ROW *row, BLOCK *block, int32_t block_index) {
  float sd;
  float occupation = 0.0f;
  int16_t mid_cuts = 0;
  if (textord_all_prop || (block != nullptr && !is_text_poly(block))) {
    row->pitch_decision = PD_DEFINITE_PROP;
    // No grid is tuned on this path, so this value serves only the debug line below.
    sd = static_cast<float>(row->fixed_pitch * textord_words_def_prop);
  } else {
    // A starting value for the tuning, weighted three to one towards the non-space width but never
    // above the pitch: a pitch of 20 and a non-space of 12 give 14.
    const float space = (3 * std::min(row->fixed_pitch, row->fp_nonsp) + row->fixed_pitch) / 4;
    sd = tune_row_pitch(row, &row->projection, row->projection_left, row->projection_right, space,
                        row->fixed_pitch, occupation, mid_cuts, &row->char_cells,
                        block_index == textord_debug_block);
    const float pitch = row->fixed_pitch;
    // Holds when the two lowest bits are both set, so for 3 and for 7 but not for 4.
    const bool linear = (pitsync_linear_version & 3) == 3;
    bool prop_test = false;
    if (sd < textord_words_pitchsd_threshold * pitch) {
      // A small deviation proves little when the occupation is 20 or less. Such a row becomes at
      // most maybe fixed, and only if it fits exactly with an occupation above 10. Otherwise cuts
      // reported in mid_cuts send it to the proportional test, and without them it stays
      // undecided.
      if (linear && !row->used_dm_model && occupation <= 20) {
        if (sd == 0 && occupation > 10) {
          row->pitch_decision = PD_MAYBE_FIXED;
        } else if (mid_cuts > 0) {
          prop_test = true;
        } else {
          row->pitch_decision = PD_UNDECIDED;
        }
      } else if (linear && row->used_dm_model) {
        // Under the dot-matrix model a low occupation doesn't divert the row, but it does bar a
        // definite decision.
        row->pitch_decision =
            sd < textord_words_def_fixed * pitch && !row->all_caps && occupation > 20
                ? PD_DEFINITE_FIXED
                : PD_MAYBE_FIXED;
      } else {
        // A row all in capitals gets no more than maybe fixed, however well it fits, so the votes
        // of other rows can still change it.
        row->pitch_decision = sd < textord_words_def_fixed * pitch && !row->all_caps
                                  ? PD_DEFINITE_FIXED
                                  : PD_MAYBE_FIXED;
      }
    } else {
      prop_test = true;
    }
    if (prop_test) {
      // With a pitch of 20 and a factor of 0.1, a deviation under 2 is maybe proportional and
      // anything from 2 up is definite.
      row->pitch_decision = sd < textord_words_def_prop * pitch ? PD_MAYBE_PROP : PD_DEFINITE_PROP;
    }
  }
  if (textord_debug_pitch_metric) {
    tprintf(":sd/p=%g:occ=%g:init_res=%s\n", row->fixed_pitch != 0 ? sd / row->fixed_pitch : 0.0,
            occupation, decision_code(row->pitch_decision));
  }
  return true;
}

namespace {

// The vote of a row and how many pitch samples it gives.
void row_vote(const TO_ROW *row, int32_t &vote, int32_t &samples) {
  const int32_t veto = textord_words_veto_power;
  switch (row->pitch_decision) {
    case PD_DEFINITE_FIXED:
      vote = veto;
      samples = veto;
      break;
    case PD_MAYBE_FIXED:
    case PD_CORRECTED_FIXED:
      vote = 1;
      samples = 1;
      break;
    case PD_DEFINITE_PROP:
      vote = -veto;
      samples = 0;
      break;
    case PD_MAYBE_PROP:
    case PD_CORRECTED_PROP:
      vote = -1;
      samples = 0;
      break;
    default:
      vote = 0;
      samples = 0;
      break;
  }
}

} // namespace

// Settles a row that is not definite by the votes of rows of similar height, first in its own
// block and then in the other text blocks. The row itself is among the voters. A row leaves with
// either a pitch of zero and no cells, or a corrected pitch with its spacing set.
void fix_row_pitch(TO_ROW *row, TO_BLOCK *own_block, TO_BLOCK_LIST *blocks, int32_t row_target,
                   int32_t block_target) {
  // Definite rows are not put to the vote. A proportional one gives up its tentative pitch and
  // cells here, since a pitch of zero is what marks it as proportional.
  if (row->pitch_decision == PD_DEFINITE_FIXED || row->pitch_decision == PD_DEFINITE_PROP) {
    if (textord_debug_pitch_metric) {
      tprintf(":b_votes=%d:l_votes=%d:o_votes=%d", 0, 0, 0);
      tprintf("x=%g:asc=%g\n", row->xheight, row->ascrise);
    }
    if (row->pitch_decision == PD_DEFINITE_PROP) {
      row->fixed_pitch = 0.0f;
      row->char_cells.clear();
    }
    return;
  }
  const int32_t maxwidth = max_word_width(row);
  STATS own_pitches(0, maxwidth - 1);
  STATS like_pitches(0, maxwidth - 1);
  int32_t block_votes = 0;
  int32_t like_votes = 0;
  int32_t other_votes = 0;
  const double similarity = textord_pitch_rowsimilarity;
  const bool caps = row->all_caps;
  // A row in capitals is compared by its full height, and its voters are then measured the same
  // way.
  const float row_height = caps ? row->xheight + row->ascrise : row->xheight;
  TO_BLOCK_IT block_it(blocks);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    TO_BLOCK *block = block_it.data();
    if (!is_text_block(block)) {
      continue;
    }
    TO_ROW_IT row_it(&block->row_list);
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      TO_ROW *voter = row_it.data();
      const float height = caps ? voter->xheight + voter->ascrise : voter->xheight;
      int32_t vote;
      int32_t samples;
      row_vote(voter, vote, samples);
      // With a height of 20 and a similarity of 0.1, rows strictly between 18 and 22 count as
      // alike.
      const bool like =
          height < (1 + similarity) * row_height && height > (1 - similarity) * row_height;
      if (!like) {
        // Votes of rows of another size don't influence the decision; they serve the warning and
        // the debug line.
        other_votes += vote;
      } else if (block == own_block) {
        block_votes += vote;
        if (samples > 0) {
          own_pitches.add(static_cast<int32_t>(voter->fixed_pitch), samples);
        }
      } else {
        like_votes += vote;
        if (samples > 0) {
          like_pitches.add(static_cast<int32_t>(voter->fixed_pitch), samples);
        }
      }
    }
  }
  const int32_t veto = textord_words_veto_power;
  // Votes settle a row in doubt, but do not overrule a row that its own grid
  // fit measured proportional: typewriter lines beside a paragraph, in its
  // block or in others, would otherwise cut the paragraph's words into cells.
  const bool measured_prop = row->pitch_decision == PD_MAYBE_PROP;
  // The block must exceed the veto, so with a veto of 5 a single definite row isn't enough by
  // itself, but one more fixed vote is. At or below that, negative sums included, the like rows of
  // other blocks decide.
  if (block_votes > veto && !measured_prop) {
    row->fixed_pitch = static_cast<float>(own_pitches.median());
    row->pitch_decision = PD_CORRECTED_FIXED;
  } else if (block_votes <= veto && like_votes > 0 && !measured_prop) {
    row->fixed_pitch = static_cast<float>(like_pitches.median());
    row->pitch_decision = PD_CORRECTED_FIXED;
  } else {
    row->pitch_decision = PD_CORRECTED_PROP;
    if (block_votes == 0 && like_votes == 0 && other_votes > 0 &&
        (textord_debug_pitch_test || textord_debug_pitch_metric)) {
      tprintf("Warning:row %d of block %d set prop with no like rows against trend\n", row_target,
              block_target);
    }
  }
  if (textord_debug_pitch_metric) {
    tprintf(":b_votes=%d:l_votes=%d:o_votes=%d", block_votes, like_votes, other_votes);
    tprintf("x=%g:asc=%g\n", row->xheight, row->ascrise);
  }
  if (row->pitch_decision == PD_CORRECTED_PROP) {
    row->fixed_pitch = 0.0f;
    row->char_cells.clear();
    return;
  }
  // A pitch this small can't be a character cell. The medians are tried again in the order of the
  // votes, then the x-height stands in, and if even that is too small, the least credible x-height
  // is used.
  if (row->fixed_pitch < textord_min_xheight) {
    if (block_votes > 0) {
      row->fixed_pitch = static_cast<float>(own_pitches.median());
    } else if (block_votes == 0 && like_votes > 0) {
      row->fixed_pitch = static_cast<float>(like_pitches.median());
    } else {
      tprintf("Warning:guessing pitch as xheight on row %d, block %d\n", row_target, block_target);
      row->fixed_pitch = row->xheight;
    }
    if (row->fixed_pitch < textord_min_xheight) {
      row->fixed_pitch = static_cast<float>(min_credible_xheight());
    }
  }
  const float pitch = row->fixed_pitch;
  // The spacing follows from the pitch alone. A pitch of 20 gives a space of 20, a kern of 5, a
  // least space of 12, a greatest non-space of 8 and a threshold of 10.
  row->space_size = pitch;
  row->kern_size = pitch / 4;
  row->min_space = TruncToInt32(pitch * 0.6);
  row->max_nonspace = TruncToInt32(pitch * 0.4);
  row->space_threshold = (row->min_space + row->max_nonspace) / 2;
  // A row that had no pitch during classification has no cells yet and gets them now from its new
  // pitch. Cells already found are kept, and a row without blobs has nothing to divide.
  if (row->char_cells.empty() && !row->blob_list()->empty()) {
    float sp_sd;
    int16_t mid_cuts;
    tune_row_pitch(row, &row->projection, row->projection_left, row->projection_right,
                   (3 * row->max_nonspace + row->fixed_pitch) / 4, row->fixed_pitch, sp_sd,
                   mid_cuts, &row->char_cells, false);
  }
}

// Adds to the counters without clearing them, so a caller can sum over several blocks but must set
// them to zero first.
void count_block_votes(TO_BLOCK *block, int32_t &def_fixed, int32_t &def_prop, int32_t &maybe_fixed,
                       int32_t &maybe_prop, int32_t &corr_fixed, int32_t &corr_prop,
                       int32_t &dunno) {
  TO_ROW_IT row_it(&block->row_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    switch (row_it.data()->pitch_decision) {
      case PD_UNDECIDED:
        dunno++;
        break;
      case PD_DEFINITE_PROP:
        def_prop++;
        break;
      case PD_MAYBE_PROP:
        maybe_prop++;
        break;
      case PD_DEFINITE_FIXED:
        def_fixed++;
        break;
      case PD_MAYBE_FIXED:
        maybe_fixed++;
        break;
      case PD_CORRECTED_PROP:
        corr_prop++;
        break;
      case PD_CORRECTED_FIXED:
        corr_fixed++;
        break;
      default:
        break;
    }
  }
}

void print_block_counts(TO_BLOCK *block, int32_t block_index) {
  const VoteCounts votes = tally_votes(block);
  tprintf("Block %d has (%d,%d,%d)", block_index, votes.def_fixed, votes.maybe_fixed,
          votes.corr_fixed);
  // Marks rows that went against a setting meant to make all blocks proportional; the test below
  // does the same for all fixed.
  if (textord_blocksall_prop && (votes.def_fixed || votes.maybe_fixed || votes.corr_fixed)) {
    tprintf(" (Wrongly)");
  }
  tprintf(" fixed, (%d,%d,%d)", votes.def_prop, votes.maybe_prop, votes.corr_prop);
  if (textord_blocksall_fixed && (votes.def_prop || votes.maybe_prop || votes.corr_prop)) {
    tprintf(" (Wrongly)");
  }
  tprintf(" prop, %d dunno\n", votes.dunno);
}

} // namespace zorvangel
