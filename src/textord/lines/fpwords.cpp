/*
 * Walks the chop coordinates of a row from left to right and turns what the outline splitter
 * leaves to the left of each into one character blob. Outlines to the right wait in a shared list
 * for the next coordinate. Blobs gather until an empty cell closes them into a word, and
 * repeated-character words are slotted in by their left edges. The pending blank count and the
 * last coordinate reached pass between these steps, so words have to be emitted in left-to-right
 * order.
 */
#include "fpwords.h"

#include <algorithm>
#include <cmath>

#include "errcode.h"
#include "fpchop.h"
#include "pitch_params.h"
#include "stepblob.h"
#include "tprintf.h"

namespace zorvangel {

// Adds counts of blanks without running past the 8-bit blank field: a wide
// gap stays one gap instead of wrapping round to a few blanks or none.
static uint8_t AddBlanks(uint8_t blanks, int64_t more) {
  int64_t total = static_cast<int64_t>(blanks) + more;
  return static_cast<uint8_t>(std::min<int64_t>(std::max<int64_t>(total, 0), 255));
}

// The number of pitch cells in a gap, rounded; none without a pitch.
static int64_t PitchCells(int gap, float pitch) {
  if (!(pitch > 0.0f)) {
    return 0;
  }
  // A gap of 25 at pitch 10 gives 3 cells and one of 24 gives 2; the cap keeps the conversion in
  // range when the pitch is tiny.
  float cells = std::floor(static_cast<float>(gap) / pitch + 0.5f);
  return static_cast<int64_t>(std::min(cells, 1.0e6f));
}

WERD *add_repeated_word(WERD_IT *rep_it, int16_t &rep_left, int16_t &prev_chop_coord,
                        uint8_t &blanks, float pitch, WERD_IT *word_it) {
  if (rep_left > prev_chop_coord) {
    blanks = AddBlanks(blanks, PitchCells(rep_left - prev_chop_coord, pitch));
  }
  WERD *word = rep_it->extract();
  prev_chop_coord = word->bounding_box().right();
  word_it->add_after_then_move(word);
  word->set_blanks(blanks);
  rep_it->forward();
  if (rep_it->empty()) {
    // No boundary exceeds this value, so the callers' loops, which run while rep_left lies left of
    // a boundary, end here.
    rep_left = INT16_MAX;
  } else {
    rep_left = rep_it->data()->bounding_box().left();
  }
  blanks = 0;
  return word;
}

ROW *fixed_pitch_words(TO_ROW *row, FCOORD /*rotation*/) {
  WERD_IT rep_it(row->rep_words());
  int16_t rep_left = rep_it.empty() ? INT16_MAX : rep_it.data()->bounding_box().left();
  BLOBNBOX_IT box_it(row->blob_list());
  if (box_it.empty()) {
    return nullptr;
  }
  ICOORDELT_IT cell_it(&row->char_cells);
  // Both early returns come before any blob or repeated word is taken, so a refused row keeps its
  // lists.
  if (row->char_cells.empty() || row->char_cells.singleton()) {
    tprintf("Row without enough char cells!\n");
    tprintf("Leftmost blob is at (%d,%d)\n", box_it.data()->bounding_box().left(),
            box_it.data()->bounding_box().bottom());
    return nullptr;
  }
  const float chop_error = static_cast<float>(textord_fp_chop_error + 0.5f);
  WERD_LIST words;
  WERD_IT word_it(&words);
  C_BLOB_LIST cblobs;
  C_BLOB_IT cblob_it(&cblobs);
  C_OUTLINE_LIST left_coutlines;
  C_OUTLINE_LIST right_coutlines;
  C_OUTLINE_IT left_it(&left_coutlines);
  int16_t prev_chop_coord = cell_it.data()->x();
  WERD *word = nullptr;
  uint8_t blanks = 0;
  bool bol = true;
  while (rep_left < cell_it.data()->x()) {
    word =
        add_repeated_word(&rep_it, rep_left, prev_chop_coord, blanks, row->fixed_pitch, &word_it);
  }
  // Marked before the first boundary is skipped, so the loop ends on coming round to it. A
  // repeated word that ended short of that boundary leaves it in, to count the gap between them.
  cell_it.mark_cycle_pt();
  if (prev_chop_coord >= cell_it.data()->x()) {
    cell_it.forward();
  }
  for (; !cell_it.cycled_list(); cell_it.forward()) {
    int16_t chop_coord = cell_it.data()->x();
    while (!box_it.empty() && box_it.data()->bounding_box().left() <= chop_coord) {
      split_to_blob(box_it.extract(), chop_coord, chop_error, &left_coutlines, &right_coutlines);
      box_it.forward();
      while (!box_it.empty() && box_it.data()->cblob() == nullptr) {
        delete box_it.extract();
        box_it.forward();
      }
    }
    // No blob began in this cell, but outlines carried over from an earlier cut may still reach
    // into it.
    if (!right_coutlines.empty() && left_coutlines.empty()) {
      split_to_blob(nullptr, chop_coord, chop_error, &left_coutlines, &right_coutlines);
    }
    if (!left_coutlines.empty()) {
      cblob_it.add_after_then_move(new C_BLOB(&left_coutlines));
    } else {
      int64_t cell_blanks = 0;
      // A repeated word that starts inside this cell has its gap measured by add_repeated_word
      // instead, so counting here too would double it.
      if (rep_left >= chop_coord && chop_coord > prev_chop_coord) {
        cell_blanks = PitchCells(chop_coord - prev_chop_coord, row->fixed_pitch);
      }
      if (!cblob_it.empty()) {
        if (blanks < 1 && word != nullptr && !word->flag(W_REP_CHAR)) {
          blanks = 1;
        }
        word = new WERD(&cblobs, blanks, nullptr);
        cblob_it.set_to_list(&cblobs);
        word->set_flag(W_DONT_CHOP, true);
        word_it.add_after_then_move(word);
        if (bol) {
          word->set_flag(W_BOL, true);
          bol = false;
        }
        blanks = AddBlanks(0, cell_blanks);
      } else {
        blanks = AddBlanks(blanks, cell_blanks);
      }
      while (rep_left < chop_coord) {
        word = add_repeated_word(&rep_it, rep_left, prev_chop_coord, blanks, row->fixed_pitch,
                                 &word_it);
      }
    }
    if (prev_chop_coord < chop_coord) {
      prev_chop_coord = chop_coord;
    }
  }
  if (!cblob_it.empty()) {
    word = new WERD(&cblobs, blanks, nullptr);
    word->set_flag(W_DONT_CHOP, true);
    word_it.add_after_then_move(word);
    if (bol) {
      word->set_flag(W_BOL, true);
    }
  }
  ASSERT_HOST(word != nullptr);
  while (!rep_it.empty()) {
    add_repeated_word(&rep_it, rep_left, prev_chop_coord, blanks, row->fixed_pitch, &word_it);
  }
  // Trailing repeated words are in by now, so the flag lands on the true last word.
  word_it.move_to_last();
  word_it.data()->set_flag(W_EOL, true);
  auto *real_row =
      new ROW(row, static_cast<int16_t>(row->kern_size), static_cast<int16_t>(row->space_size));
  WERD_IT real_it(real_row->word_list());
  real_it.add_list_after(&words);
  real_row->recalc_bounding_box();
  return real_row;
}

} // namespace zorvangel
