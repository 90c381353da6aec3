/*
 * Turns the layout rows of each block into page rows of words. make_words settles the pitch, then
 * the spacing, then hands each block to make_real_words, which picks one word maker per row and
 * appends the new rows to the block. Boxes are used up on the way: TakeBlob takes the outlines out
 * of a box and deletes it, so a row can be cut into words just once. The spacing estimators in the
 * second half measure the gaps between boxes and leave their answer in the fields of TO_ROW.
 */
#include "wordseg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cjkpitch.h"
#include "errcode.h"
#include "fixed_pitch.h"
#include "fpwords.h"
#include "helpers.h"
#include "ocrblock.h"
#include "pitch_params.h"
#include "polyblk.h"
#include "rowmaking.h"
#include "statistc.h"
#include "stepblob.h"
#include "textord.h"
#include "tprintf.h"

namespace zorvangel {

// Asked after textord_chopper_test and before the pitch decision, so it also takes rows that would
// otherwise fail the assertion in make_real_words.
BOOL_VAR(textord_force_make_prop_words, false, "Force proportional word segmentation on all rows");
BOOL_VAR(textord_chopper_test, false, "Chopper is being tested.");

void make_words(Textord *textord, ICOORD page_tr, float gradient, BLOCK_LIST * /*blocks*/,
                TO_BLOCK_LIST *port_blocks, const StopTest &stop_test) {
  if (textord->cjk_fixed_pitch()) {
    compute_fixed_pitch_cjk(page_tr, port_blocks);
  } else {
    compute_fixed_pitch(page_tr, port_blocks, gradient, FCOORD(0.0f, -1.0f),
                        !textord_test_landscape, stop_test);
  }
  // A pitch pass that was cut short may leave rows undecided, and make_real_words asserts on
  // those.
  if (ShouldStop(stop_test)) {
    return;
  }
  textord->to_spacing(page_tr, port_blocks);
  TO_BLOCK_IT block_it(port_blocks);
  if (block_it.empty()) {
    return;
  }
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    if (ShouldStop(stop_test)) {
      return;
    }
    make_real_words(textord, block_it.data(), FCOORD(1.0f, 0.0f));
  }
}

void make_real_words(Textord *textord, TO_BLOCK *block, FCOORD rotation) {
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return;
  }
  ROW_IT real_row_it(block->block->row_list());
  real_row_it.move_to_last();
  const POLY_BLOCK *poly = block->block->pdblk.poly_block();
  bool non_text = poly != nullptr && !poly->IsText();
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    ROW *real_row = nullptr;
    // Without blobs a row can still hold repeated-character words; with neither, real_row stays
    // null and no page row is added.
    if (row->blob_list()->empty()) {
      if (!row->rep_words()->empty()) {
        real_row = make_rep_words(row, block);
      }
    } else if (textord_chopper_test) {
      real_row = textord->make_blob_words(row, rotation);
    } else if (textord_force_make_prop_words || non_text ||
               row->pitch_decision == PD_DEFINITE_PROP ||
               row->pitch_decision == PD_CORRECTED_PROP) {
      real_row = textord->make_prop_words(row, rotation);
    } else if (row->pitch_decision == PD_DEFINITE_FIXED ||
               row->pitch_decision == PD_CORRECTED_FIXED) {
      real_row = fixed_pitch_words(row, rotation);
    } else {
      // A row with blobs must have a definite or corrected decision by now, unless one of the
      // switches or a non-text block took it above.
      ASSERT_HOST(false);
    }
    if (real_row != nullptr) {
      real_row_it.add_after_then_move(real_row);
    }
  }
  // Held to the 16 bits a block keeps them in, whatever the settings made them.
  block->block->set_stats(block->fixed_pitch == 0, TruncToInt16(block->kern_size),
                          TruncToInt16(block->space_size), TruncToInt16(block->fixed_pitch));
  block->block->check_pitch();
}

// Adds the box's blob to the blob list: as outlines of the last blob when
// the box is joined to its predecessor or merge is set and a blob exists,
// else as a blob of its own. The box is deleted.
static void TakeBlob(BLOBNBOX *bblob, bool merge, C_BLOB_IT *cblob_it) {
  // The blob leaves the box first, so it outlives the box deleted at the end. A box without a blob
  // adds nothing but is deleted all the same.
  C_BLOB *blob = bblob->remove_cblob();
  if (blob != nullptr) {
    // A joined first box has no predecessor here and so starts a blob of its own.
    if ((bblob->joined() || merge) && !cblob_it->empty()) {
      cblob_it->move_to_last();
      C_OUTLINE_IT cout_it(cblob_it->data()->out_list());
      cout_it.move_to_last();
      cout_it.add_list_after(blob->out_list());
      delete blob;
    } else {
      cblob_it->add_after_then_move(blob);
    }
  }
  delete bblob;
}

// Drains the boxes of each layout row into one word that is both first and last in its line. A row
// without boxes still yields a page row, holding one word without blobs. The page rows are
// appended to real_rows.
void make_single_word(bool one_blob, TO_ROW_LIST *rows, ROW_LIST *real_rows) {
  TO_ROW_IT to_row_it(rows);
  ROW_IT row_it(real_rows);
  if (to_row_it.empty()) {
    return;
  }
  for (to_row_it.mark_cycle_pt(); !to_row_it.cycled_list(); to_row_it.forward()) {
    TO_ROW *row = to_row_it.data();
    C_BLOB_LIST cblobs;
    C_BLOB_IT cblob_it(&cblobs);
    BLOBNBOX_IT box_it(row->blob_list());
    if (!box_it.empty()) {
      for (box_it.mark_cycle_pt(); !box_it.cycled_list(); box_it.forward()) {
        TakeBlob(box_it.extract(), one_blob, &cblob_it);
      }
    }
    auto *real_row =
        new ROW(row, static_cast<int16_t>(row->kern_size), static_cast<int16_t>(row->space_size));
    WERD_IT word_it(real_row->word_list());
    auto *word = new WERD(&cblobs, 0, nullptr);
    word->set_flag(W_BOL, true);
    word->set_flag(W_EOL, true);
    word->set_flag(W_DONT_CHOP, one_blob);
    word_it.add_after_then_move(word);
    real_row->recalc_bounding_box();
    row_it.add_to_end(real_row);
  }
}

ROW *make_rep_words(TO_ROW *row, TO_BLOCK *block) {
  WERD_IT word_it(row->rep_words());
  if (word_it.empty()) {
    return nullptr;
  }
  // Set before the ROW is built from this row. The block's sizes are used throughout: x-height
  // here, kern and space below.
  row->xheight = block->xheight;
  auto *real_row =
      new ROW(row, static_cast<int16_t>(block->kern_size), static_cast<int16_t>(block->space_size));
  word_it.set_to_list(real_row->word_list());
  word_it.add_list_after(row->rep_words());
  real_row->recalc_bounding_box();
  return real_row;
}

// The caller must leave at least blob_count boxes from box_it on. The count is of boxes, not of
// resulting blobs: three boxes of which the second is joined give a word of two blobs.
WERD *make_real_word(BLOBNBOX_IT *box_it, int32_t blob_count, bool bol, uint8_t blanks) {
  C_BLOB_LIST cblobs;
  C_BLOB_IT cblob_it(&cblobs);
  for (int32_t blobindex = 0; blobindex < blob_count; ++blobindex) {
    TakeBlob(box_it->extract(), false, &cblob_it);
    box_it->forward();
  }
  if (blanks < 1) {
    blanks = 1;
  }
  auto *word = new WERD(&cblobs, blanks, nullptr);
  if (bol) {
    word->set_flag(W_BOL, true);
  }
  if (box_it->empty() || box_it->at_first()) {
    word->set_flag(W_EOL, true);
  }
  return word;
}

namespace {

// The row's spacing from its non-space size lower and space size upper: a
// fuzzy band of the spread fraction at either end.
void set_spaces_from(TO_ROW *row, float lower, float upper) {
  // With lower 4, upper 20 and a spread of 0.25, min_space is 20 - 4 = 16, max_nonspace is 4 + 4 =
  // 8 and the threshold is 12; gaps between 8 and 16 are the doubtful ones. Ceiling and floor can
  // only widen that band.
  const double spread = textord_words_definite_spread;
  row->min_space = TruncToInt32(std::ceil(upper - (upper - lower) * spread));
  row->max_nonspace = TruncToInt32(std::floor(lower + (upper - lower) * spread));
  // Added in 64 bits, since the sum of two 32-bit values may overflow before it is halved.
  row->space_threshold =
      static_cast<int32_t>((static_cast<int64_t>(row->max_nonspace) + row->min_space) / 2);
  row->space_size = upper;
  row->kern_size = lower;
}

// Leaves space_threshold, space_size and kern_size as they were; the zeros in the other two fields
// and the returned 0 mark the spacing as unknown.
int32_t unknown_spacing(TO_ROW *row) {
  row->min_space = 0;
  row->max_nonspace = 0;
  return 0;
}

// Smoothing over a width proportional to the block's x-height.
void smooth_gaps(STATS *gap_stats, const TO_BLOCK *block, int32_t maxwidth) {
  // Adding 1.5 before the cut rounds to the nearest whole number and adds one: a product of 3.2
  // gives 4 and one of 3.6 gives 5.
  gap_stats->smooth(ClipToRange(
      TruncToInt32(block->xheight * textord_wordstats_smooth_factor + 1.5), 1, maxwidth));
}

// Adds to gap_stats every gap below maxwidth between successive boxes not
// joined to their predecessor, where both boxes are at least min_width
// wide. Returns the number of such boxes.
int32_t add_row_gaps(BLOBNBOX_LIST *blobs, int32_t maxwidth, int32_t min_width, STATS *gap_stats) {
  BLOBNBOX_IT blob_it(blobs);
  int32_t blob_count = 0;
  int32_t prev_right = 0;
  bool prev_valid = false;
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    // A joined box is passed over altogether: the next gap is measured from the right edge of the
    // last box not joined.
    if (blob->joined()) {
      continue;
    }
    const TBOX &box = blob->bounding_box();
    // A narrow box spoils the gaps on both its sides. With widths 12, 3, 12 and min_width 8 no gap
    // is added.
    const bool valid = box.width() >= min_width;
    // The first box has no gap before it.
    if (valid && prev_valid && box.left() - prev_right < maxwidth) {
      gap_stats->add(box.left() - prev_right, 1);
    }
    ++blob_count;
    prev_valid = valid;
    prev_right = box.right();
  }
  return blob_count;
}

void print_minspace(const TO_ROW *row) {
  tprintf("Row at %g has minspace=%d(%g), max_non=%d(%g)\n", row->para_c(), row->min_space,
          row->space_size, row->max_nonspace, row->kern_size);
}

} // namespace

void set_row_spaces(TO_BLOCK *block, FCOORD /*rotation*/, bool testing_on) {
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return;
  }
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    if (row->fixed_pitch == 0) {
      set_spaces_from(row, row->pr_nonsp, row->pr_space);
      if (testing_on && textord_show_initial_words) {
        tprintf("Assigning defaults %d non, %d space to row at %g\n", row->max_nonspace,
                row->min_space, row->para_c());
      }
    }
  }
}

// Clusters the row's gaps and takes one cluster as the gap inside words and a larger one as the
// space. It gives up, with the spacing unknown, when there are no gaps, when no second cluster can
// be found or when the larger gap is below the block's smallest credible space.
int32_t row_words(TO_BLOCK *block, TO_ROW *row, int32_t maxwidth, FCOORD /*rotation*/,
                  bool testing_on) {
  // No gap fits in a histogram without buckets.
  maxwidth = std::max(maxwidth, 1);
  STATS gap_stats(0, maxwidth - 1);
  BLOBNBOX_IT blob_it(row->blob_list());
  if (blob_it.empty()) {
    return unknown_spacing(row);
  }
  bool testpt = false;
  const ICOORD testpt_pos(textord_test_x, textord_test_y);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    if (blob_it.data()->bounding_box().contains(testpt_pos)) {
      testpt = true;
    }
  }
  testing_on = testing_on || testpt;
  add_row_gaps(row->blob_list(), maxwidth, INT32_MIN, &gap_stats);
  if (gap_stats.get_total() == 0) {
    return unknown_spacing(row);
  }
  smooth_gaps(&gap_stats, block, maxwidth);
  float lower = row->xheight * textord_words_initial_lower;
  float upper = row->xheight * textord_words_initial_upper;
  STATS cluster_stats[4];
  int32_t cluster_count =
      gap_stats.cluster(lower, upper, textord_spacesize_ratioprop, 3, cluster_stats);
  while (cluster_count < 2) {
    if (!(std::ceil(lower) < std::floor(upper))) {
      return unknown_spacing(row);
    }
    // Draws the limits together until a second cluster appears. From 2 and 10, upper becomes 8 and
    // then lower, worked out from the new upper, 3.5. The distance falls to 9/16 each time, so the
    // whole-number test above must fail in the end.
    upper = (upper * 3 + lower) / 4;
    lower = (lower * 3 + upper) / 4;
    cluster_count = gap_stats.cluster(lower, upper, textord_spacesize_ratioprop, 3, cluster_stats);
  }
  float gaps[3];
  for (int32_t i = 0; i < cluster_count; ++i) {
    gaps[i] = static_cast<float>(cluster_stats[i + 1].median());
  }
  const float min_minspace = block->xheight * textord_words_min_minspace;
  if (cluster_count == 2) {
    lower = std::min(gaps[0], gaps[1]);
    upper = std::max(gaps[0], gaps[1]);
  } else {
    if (testing_on && textord_show_initial_words) {
      tprintf("Row at %g has 3 sizes of gap:%g,%g,%g\n", row->para_c(), gaps[0], gaps[1], gaps[2]);
    }
    // The first cluster is taken as the gap inside words and the second, if larger, as the space.
    // A second cluster too small for a space gives way to a larger third: gaps 3, 5 and 14 with a
    // minimum of 6 give 3 and 14.
    lower = gaps[0];
    if (gaps[1] > gaps[0]) {
      upper = gaps[1];
      if (upper < min_minspace && gaps[2] > gaps[1]) {
        upper = gaps[2];
      }
    } else if (gaps[2] > gaps[0] && gaps[2] >= min_minspace) {
      upper = gaps[2];
    } else if (gaps[0] >= min_minspace) {
      // Neither of the other clusters is a larger credible space here, but the first is wide
      // enough itself: gaps 12, 3 and 2 with a minimum of 6 give lower 3 and upper 12.
      upper = gaps[0];
      lower = gaps[1];
      if (testing_on && textord_show_initial_words) {
        tprintf("Had to switch most common from lower to upper!!\n");
      }
    } else {
      return unknown_spacing(row);
    }
  }
  if (upper < min_minspace) {
    return unknown_spacing(row);
  }
  set_spaces_from(row, lower, upper);
  if (testing_on && textord_show_initial_words) {
    const double block_band = 2.0 * block->min_space + block->max_nonspace;
    if (3 * upper < block_band || 3 * lower > block_band) {
      tprintf("Disagreement between block and row at %g!!\n", row->para_c());
      tprintf("Lower=%g, upper=%g, Stats:\n", lower, upper);
      tprintf("GAP STATS\n");
      gap_stats.print();
      tprintf("SPACE stats\n");
      cluster_stats[2].print_summary();
      tprintf("NONSPACE stats\n");
      cluster_stats[1].print_summary();
    }
    print_minspace(row);
  }
  return cluster_stats[2].get_total();
}

// Splits the clusters at the block's max_nonspace instead of judging the row by itself, and falls
// back on the block's pr_nonsp and pr_space for a side without a cluster.
int32_t row_words2(TO_BLOCK *block, TO_ROW *row, int32_t maxwidth, FCOORD /*rotation*/,
                   bool testing_on) {
  maxwidth = std::max(maxwidth, 1);
  STATS gap_stats(0, maxwidth - 1);
  if (row->blob_list()->empty()) {
    return unknown_spacing(row);
  }
  const int32_t blob_count =
      add_row_gaps(row->blob_list(), maxwidth, TruncToInt32(block->pr_space), &gap_stats);
  if (gap_stats.get_total() < blob_count * textord_words_minlarge) {
    // Too few wide boxes: every gap counts.
    gap_stats.clear();
    add_row_gaps(row->blob_list(), maxwidth, INT32_MIN, &gap_stats);
  }
  if (gap_stats.get_total() == 0) {
    return unknown_spacing(row);
  }
  smooth_gaps(&gap_stats, block, maxwidth);
  const float init_lower = block->xheight * words_initial_lower;
  const float init_upper = block->xheight * words_initial_upper;
  STATS cluster_stats[11];
  int32_t cluster_count = 0;
  int32_t prev_count;
  // Asks again as long as the last call raised the number of clusters, up to the ten that
  // cluster_stats has room for beside slot 0.
  do {
    prev_count = cluster_count;
    cluster_count =
        gap_stats.cluster(init_lower, init_upper, textord_spacesize_ratioprop, 10, cluster_stats);
  } while (cluster_count > prev_count && cluster_count < 10);
  if (cluster_count < 1) {
    return unknown_spacing(row);
  }
  float gaps[10];
  for (int32_t i = 0; i < cluster_count; ++i) {
    gaps[i] = static_cast<float>(cluster_stats[i + 1].median());
  }
  if (testing_on) {
    tprintf("cluster_count=%d:", cluster_count);
    for (int32_t i = 0; i < cluster_count; ++i) {
      tprintf(" %g(%d)", gaps[i], cluster_stats[i + 1].get_total());
    }
    tprintf("\n");
  }
  int32_t index = 0;
  // Takes the first cluster on the right side of the limit, not the nearest: gaps 9, 4, 2 and 15
  // with a limit of 6 give lower 4 here and upper 9 below.
  while (index < cluster_count && gaps[index] > block->max_nonspace) {
    ++index;
  }
  float lower;
  if (index < cluster_count) {
    lower = gaps[index];
  } else {
    if (testing_on) {
      tprintf("No cluster below block threshold!, using default=%g\n", block->pr_nonsp);
    }
    lower = block->pr_nonsp;
  }
  index = 0;
  while (index < cluster_count && gaps[index] <= block->max_nonspace) {
    ++index;
  }
  float upper;
  if (index < cluster_count) {
    upper = gaps[index];
  } else {
    if (testing_on) {
      tprintf("No cluster above block threshold!, using default=%g\n", block->pr_space);
    }
    upper = block->pr_space;
  }
  set_spaces_from(row, lower, upper);
  if (testing_on) {
    print_minspace(row);
  }
  return 1;
}

} // namespace zorvangel
