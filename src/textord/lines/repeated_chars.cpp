// Functions of fixed_pitch.h: repeated-character words.
// Runs of repeated characters in the rows of a text block become ready-made
// words before the rows are measured for pitch.
#include "errcode.h"
#include "fixed_pitch.h"
#include "rowstats.h"
#include "tprintf.h"
#include "wordseg.h"

namespace zorvangel {

void find_repeated_chars(TO_BLOCK *block, bool /*testing_on*/) {
  if (!is_text_block(block)) {
    return;
  }
  TO_ROW_IT row_it(&block->row_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    BLOBNBOX_IT box_it(row->blob_list());
    if (box_it.empty()) {
      continue;
    }
    if (row->num_repeated_sets() == -1) {
      mark_repeated_chars(row);
    }
    if (row->num_repeated_sets() == 0) {
      continue;
    }
    WERD_IT word_it(row->rep_words());
    // Taking a run out of the list moves its start, so the walk counts the
    // entries it has left instead of waiting to come round to the first.
    int32_t remaining = box_it.length();
    bool row_start = true;
    while (remaining > 0) {
      BLOBNBOX *blob = box_it.data();
      if (blob->repeated_set() == 0 || blob->joined()) {
        box_it.forward();
        --remaining;
        row_start = false;
        continue;
      }
      const int32_t set = blob->repeated_set();
      int32_t count = 1;
      BLOBNBOX_IT search_it = box_it;
      for (search_it.forward(); count < remaining && search_it.data()->repeated_set() == set;
           search_it.forward()) {
        ++count;
      }
      WERD *word = make_real_word(&box_it, count, row_start, 1);
      remaining -= count;
      row_start = false;
      if (remaining > 0 && box_it.data()->joined()) {
        tprintf("Bad box joined to prev at");
        const TBOX &box = box_it.data()->bounding_box();
        tprintf("Bounding box=(%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(),
                box.top());
        tprintf("After repeated word:");
        TBOX word_box = word->bounding_box();
        tprintf("Bounding box=(%d,%d)->(%d,%d)\n", word_box.left(), word_box.bottom(),
                word_box.right(), word_box.top());
      }
      ASSERT_HOST(box_it.empty() || remaining == 0 || !box_it.data()->joined());
      word->set_flag(W_DONT_CHOP, true);
      word->set_flag(W_REP_CHAR, true);
      word_it.add_to_end(word);
    }
  }
}

} // namespace zorvangel
