// Textord members (textord.h): word breaking of proportional rows.
// Word breaking of proportional rows: the gaps of a row decide where its
// words end, how many blanks come before each word and which gaps are in
// doubt.
#include <algorithm>
#include <cmath>

#include "helpers.h"
#include "textord.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// A blank count for a gap of gap pixels at floor(gap / space), kept within
// a byte; space sizes of zero give no count to divide by.
uint8_t floor_blanks(int32_t gap, float space_size, bool truncate) {
  if (!(space_size > 0)) {
    return 1;
  }
  double count = gap / space_size;
  count = truncate ? std::trunc(count) : std::floor(count);
  return static_cast<uint8_t>(ClipToRange(count, 1.0, 255.0));
}

// The right edge of the first repeated-character word still to place.
int32_t next_rep_right(WERD_LIST *rep_words) {
  if (rep_words->empty()) {
    return INT32_MAX;
  }
  WERD_IT rep_it(rep_words);
  return rep_it.data()->bounding_box().right();
}

WERD *take_first(WERD_LIST *rep_words) {
  WERD_IT rep_it(rep_words);
  return rep_it.extract();
}

// Gives blob's outlines to the last collected blob (or collects it when
// nothing is collected yet).
void join_outlines(C_BLOB *blob, C_BLOB_LIST *collected) {
  if (collected->empty()) {
    C_BLOB_IT cblob_it(collected);
    cblob_it.add_to_end(blob);
    return;
  }
  C_BLOB_IT cblob_it(collected);
  cblob_it.move_to_last();
  C_OUTLINE_IT outline_it(cblob_it.data()->out_list());
  outline_it.move_to_last();
  outline_it.add_list_after(blob->out_list());
  delete blob;
}

// Takes the blob of the box at box_it into collected; returns whether it was a
// blob of its own (not joined to the one before).
bool collect_blob(BLOBNBOX *entry, C_BLOB_LIST *collected) {
  if (entry->joined()) {
    if (entry->cblob() != nullptr) {
      join_outlines(entry->remove_cblob(), collected);
    }
    return false;
  }
  if (entry->cblob() != nullptr) {
    C_BLOB_IT cblob_it(collected);
    cblob_it.add_to_end(entry->remove_cblob());
  }
  return true;
}

// The words of a row as they are made: the list they go to, the blobs of
// the word being collected, whether the next word begins the line and how
// many words there are.
struct RowWords {
  WERD_LIST words;
  WERD_IT word_it{&words};
  C_BLOB_LIST collected;
  bool bol = true;
  int32_t word_count = 0;

  // The text line of the row with the words, which move into it; with a
  // label, one line tells how many words it got.
  ROW *finish(TO_ROW *row, const char *label) {
    auto *real_row = new ROW(row, TruncToInt16(row->kern_size), TruncToInt16(row->space_size));
    WERD_IT row_word_it(real_row->word_list());
    row_word_it.add_list_after(&words);
    real_row->recalc_bounding_box();
    if (label != nullptr) {
      const TBOX &box = real_row->bounding_box();
      tprintf("%s %d words in row ((%d,%d)(%d,%d))\n", label, word_count, box.left(), box.bottom(),
              box.right(), box.top());
    }
    return real_row;
  }
};

// The blanks before a repeated-character word of the given mean blob
// spacing: none unless the gap exceeds the spacing by the set factor.
uint8_t rep_blanks(int32_t gap, float rep_spacing, double rep_space, float space_size,
                   bool truncate) {
  return gap > rep_space * rep_spacing ? floor_blanks(gap, space_size, truncate) : 0;
}

} // namespace

float Textord::find_mean_blob_spacing(WERD *word) {
  C_BLOB_IT cblob_it(word->cblob_list());
  if (cblob_it.empty()) {
    return 0.0f;
  }
  int32_t total = 0;
  int32_t count_of_gaps = 0;
  int16_t prev_right = cblob_it.data()->bounding_box().right();
  for (cblob_it.forward(); !cblob_it.at_first(); cblob_it.forward()) {
    TBOX box = cblob_it.data()->bounding_box();
    total += box.left() - prev_right;
    ++count_of_gaps;
    prev_right = box.right();
  }
  return count_of_gaps > 0 ? static_cast<float>(total) / count_of_gaps : 0.0f;
}

namespace {

// The box of the blob at it with its chopped pieces, leaving it on the next
// blob; unlike box_next it stops at the end of the row, where the blobs
// already taken into words have no outline either.
TBOX box_next_in_row(BLOBNBOX_IT *it) {
  TBOX result = it->data()->bounding_box();
  for (;;) {
    it->forward();
    if (it->at_first()) {
      return result;
    }
    BLOBNBOX *entry = it->data();
    if (entry->cblob() == nullptr) {
      result += entry->bounding_box();
    } else if (!entry->joined()) {
      return result;
    }
  }
}

} // namespace

void Textord::peek_at_next_gap(TO_ROW *row, BLOBNBOX_IT box_it, TBOX &next_blob_box,
                               int16_t &next_gap, int16_t &next_within) {
  BLOBNBOX_IT reduced_it = box_it;
  next_blob_box = box_next_in_row(&box_it);
  TBOX reduced_box = reduced_box_next(row, &reduced_it);
  if (box_it.at_first()) {
    next_gap = INT16_MAX;
    next_within = INT16_MAX;
    return;
  }
  TBOX beyond_box = box_it.data()->bounding_box();
  next_gap = static_cast<int16_t>(beyond_box.left() - next_blob_box.right());
  TBOX reduced_beyond = reduced_box_next(row, &reduced_it);
  next_within = static_cast<int16_t>(reduced_beyond.left() - reduced_box.right());
}

bool Textord::make_a_word_break(TO_ROW *row, TBOX blob_box, int16_t prev_gap, TBOX prev_blob_box,
                                int16_t real_gap, int16_t within_gap, TBOX next_blob_box,
                                int16_t next_gap, uint8_t &blanks, bool &fuzzy_sp, bool &fuzzy_non,
                                bool &space_before, bool &pending_break) {
  if (pending_break) {
    pending_break = false;
    return true;
  }
  // Large or odd kerns make the within-x-height gap unreliable.
  if (row->kern_size > tosp_large_kerning * row->xheight ||
      (tosp_dont_fool_with_small_kerns >= 0 &&
       real_gap < tosp_dont_fool_with_small_kerns * row->kern_size)) {
    within_gap = real_gap;
  }
  const int16_t current_gap = tosp_use_xht_gaps && tosp_only_use_xht_gaps ? within_gap : real_gap;

  if (tosp_old_to_method) {
    const bool space = current_gap > row->max_nonspace;
    if (space && current_gap < INT16_MAX) {
      if (current_gap < row->min_space) {
        if (current_gap > row->space_threshold) {
          blanks = 1;
          fuzzy_sp = true;
          fuzzy_non = false;
        } else {
          blanks = 0;
          fuzzy_sp = false;
          fuzzy_non = true;
        }
      } else {
        fuzzy_sp = false;
        fuzzy_non = false;
        // A very wide gap keeps the most blanks a word can record instead
        // of wrapping round to a few.
        blanks = row->space_size == 0 ? 1 : floor_blanks(current_gap, row->space_size, true);
      }
    }
    return space;
  }

  if (prev_blob_box.null_box()) {
    space_before = true;
  }
  bool space = current_gap > row->space_threshold;
  int32_t count;
  if (row->space_size > 1) {
    count = IntCastRounded(current_gap / row->space_size);
  } else {
    count = current_gap;
  }
  blanks = static_cast<uint8_t>(ClipToRange(count, 1, 255));
  fuzzy_sp = false;
  fuzzy_non = false;

  const int32_t within = within_gap;
  const int32_t real = real_gap;
  const bool prev_narrow = prev_blob_box.width() > 0 && narrow_blob(row, prev_blob_box);
  const bool next_narrow = next_blob_box.width() > 0 && narrow_blob(row, next_blob_box);
  if (tosp_use_xht_gaps && real <= row->max_nonspace && within > row->max_nonspace) {
    space = true;
    fuzzy_non = true;
  } else if (tosp_use_xht_gaps && real <= row->space_threshold && within > row->space_threshold) {
    space = true;
    if (tosp_flip_fuzz_kn_to_sp) {
      fuzzy_sp = true;
    } else {
      fuzzy_non = true;
    }
  } else if (tosp_use_xht_gaps && real < row->min_space && within >= row->min_space) {
    space = true;
  } else if (tosp_force_wordbreak_on_punct && !suspected_punct_blob(row, prev_blob_box) &&
             suspected_punct_blob(row, blob_box)) {
    pending_break = true;
  } else if (current_gap > row->space_threshold && current_gap < row->min_space) {
    // A doubtful space.
    const double wide_limit = tosp_pass_wide_fuzz_sp_to_context > 0
                                  ? row->kern_size + tosp_pass_wide_fuzz_sp_to_context *
                                                         (row->space_size - row->kern_size)
                                  : 99999.0;
    auto flip_to_kern = [&]() {
      if (tosp_all_flips_fuzzy || current_gap > wide_limit) {
        if (tosp_flip_fuzz_sp_to_kn) {
          fuzzy_non = true;
        } else {
          fuzzy_sp = true;
        }
      } else {
        space = false;
      }
    };
    if (prev_narrow && space_before && current_gap <= tosp_gap_factor * prev_gap) {
      flip_to_kern();
    } else if (prev_narrow && !space_before && current_gap * tosp_gap_factor <= prev_gap) {
      flip_to_kern();
    } else if (next_narrow && next_gap > row->space_threshold &&
               current_gap <= tosp_gap_factor * next_gap) {
      flip_to_kern();
    } else if (next_narrow && next_gap <= row->space_threshold &&
               current_gap * tosp_gap_factor <= next_gap) {
      flip_to_kern();
    } else if (next_narrow || prev_narrow) {
      fuzzy_sp = true;
    }
  } else if (current_gap > row->max_nonspace && current_gap <= row->space_threshold &&
             prev_blob_box.width() > 0 && next_blob_box.width() > 0) {
    // A doubtful kern.
    const int16_t max_gap = std::max(prev_gap, next_gap);
    if (current_gap >= tosp_kern_gap_factor1 * max_gap && wide_blob(row, prev_blob_box) &&
        wide_blob(row, next_blob_box)) {
      space = true;
      if (tosp_flip_fuzz_kn_to_sp &&
          (tosp_flip_caution <= 0 || tosp_flip_caution * row->kern_size > row->space_size)) {
        fuzzy_sp = true;
      } else {
        fuzzy_non = true;
      }
    } else if (current_gap > 5 && current_gap >= tosp_kern_gap_factor2 * max_gap &&
               !narrow_blob(row, prev_blob_box) && !narrow_blob(row, next_blob_box) &&
               !suspected_punct_blob(row, prev_blob_box) &&
               !suspected_punct_blob(row, next_blob_box)) {
      space = true;
      fuzzy_non = true;
    } else if (tosp_kern_gap_factor3 > 0 && current_gap >= tosp_kern_gap_factor3 * max_gap &&
               (!tosp_rule_9_test_punct || (!suspected_punct_blob(row, prev_blob_box) &&
                                            !suspected_punct_blob(row, next_blob_box)))) {
      space = true;
      fuzzy_non = true;
    }
  }
  if (tosp_debug_level > 10) {
    tprintf("word break = %d current_gap = %d, prev_gap = %d, next_gap = %d\n", space, current_gap,
            prev_gap, next_gap);
  }
  space_before = space && !fuzzy_non;
  return space;
}

namespace {

// How a word is spaced from the word before it.
struct WordSpacing {
  uint8_t blanks = 0;
  bool fuzzy_sp = false;
  bool fuzzy_non = false;
};

// The gaps around the real blob being decided: the gap before the previous
// one, the gap at hand and the gap after, each also measured within the
// x-height, with the boxes on either side.
struct GapWindow {
  int16_t prev_gap = INT16_MAX;
  int16_t current_gap = INT16_MAX;
  int16_t next_gap = INT16_MAX;
  int16_t prev_within = INT16_MAX;
  int16_t current_within = INT16_MAX;
  int16_t next_within = INT16_MAX;
  TBOX prev_blob_box;
  TBOX next_blob_box;

  // Moves on by one gap; the caller then fills the next one.
  void shift() {
    prev_gap = current_gap;
    prev_within = current_within;
    current_gap = next_gap;
    current_within = next_within;
    prev_blob_box = next_blob_box;
  }
  // Past the row's end there is no next gap.
  void clear_next() {
    next_blob_box = TBOX();
    next_gap = INT16_MAX;
    next_within = INT16_MAX;
  }
};

// A repeated-character word left of the row's first blob begins the line;
// the gap from it to that blob becomes the current gap. Returns the blanks
// before the first word of blobs.
uint8_t start_with_rep_word(Textord *textord, TO_ROW *row, int16_t first_left, int32_t rep_right,
                            WERD_IT *word_it, GapWindow *gaps) {
  WERD *rep = take_first(row->rep_words());
  rep->set_flag(W_BOL, true);
  rep->set_flag(W_FUZZY_SP, false);
  rep->set_flag(W_FUZZY_NON, false);
  rep->set_blanks(0);
  word_it->add_to_end(rep);
  const float rep_spacing = textord->find_mean_blob_spacing(rep);
  gaps->current_gap = static_cast<int16_t>(first_left - rep_right);
  gaps->current_within = gaps->current_gap;
  const uint8_t blanks =
      rep_blanks(gaps->current_gap, rep_spacing, textord->tosp_rep_space, row->space_size, false);
  if (textord->tosp_debug_level > 5) {
    tprintf("Repch wd at BOL(%d, %d). rep spacing %5.2f;  Rgap:%d  ", rep->bounding_box().left(),
            rep->bounding_box().bottom(), rep_spacing, gaps->current_gap);
  }
  return blanks;
}

// The word of the collected blobs, spaced as spacing says; the first word
// of the line is marked so.
WERD *make_word(C_BLOB_LIST *collected, const WordSpacing &spacing, bool *bol) {
  WERD *word = new WERD(collected, spacing.blanks, nullptr);
  if (*bol) {
    word->set_flag(W_BOL, true);
    *bol = false;
  }
  if (spacing.fuzzy_sp) {
    word->set_flag(W_FUZZY_SP, true);
  } else if (spacing.fuzzy_non) {
    word->set_flag(W_FUZZY_NON, true);
  }
  return word;
}

// Gives a repeated-character word its blanks for the gap from prev_x, the
// right edge of the last blob before it.
void space_rep_word(Textord *textord, TO_ROW *row, WERD *rep, float rep_spacing, int32_t prev_x,
                    int32_t *left_gap) {
  *left_gap = rep->bounding_box().left() - prev_x;
  rep->set_blanks(
      rep_blanks(*left_gap, rep_spacing, textord->tosp_rep_space, row->space_size, false));
  rep->set_flag(W_FUZZY_SP, false);
  rep->set_flag(W_FUZZY_NON, false);
}

// Places the next repeated-character word after the word just made, before
// the blob at blob_left; the gap after it becomes the current gap. Returns
// the spacing of the word that follows it.
WordSpacing place_rep_word(Textord *textord, TO_ROW *row, int16_t blob_left, int32_t rep_right,
                           int32_t prev_x, WERD_IT *word_it, GapWindow *gaps) {
  WERD *rep = take_first(row->rep_words());
  const float rep_spacing = textord->find_mean_blob_spacing(rep);
  int32_t left_gap = 0;
  space_rep_word(textord, row, rep, rep_spacing, prev_x, &left_gap);
  word_it->add_to_end(rep);
  word_it->move_to_last();
  const auto right_gap = static_cast<int16_t>(blob_left - rep_right);
  WordSpacing after;
  after.blanks = rep_blanks(right_gap, rep_spacing, textord->tosp_rep_space, row->space_size, true);
  gaps->current_gap = right_gap;
  gaps->current_within = static_cast<int16_t>(ClipToRange(left_gap, -INT16_MAX, INT16_MAX + 0));
  if (textord->tosp_debug_level > 5) {
    tprintf("Repch wd (%d,%d) rep gap %5.2f;  Lgap:%d (%d blanks);", rep->bounding_box().left(),
            rep->bounding_box().bottom(), rep_spacing, left_gap, rep->blanks());
    tprintf(" Rgap:%d (%d blanks)\n", right_gap, after.blanks);
  }
  return after;
}

// The repeated-character words right of the row's last blob end the line.
void end_with_rep_words(Textord *textord, TO_ROW *row, int32_t prev_x, WERD_IT *word_it) {
  WERD_LIST *rep_words = row->rep_words();
  while (!rep_words->empty()) {
    WERD *rep = take_first(rep_words);
    const float rep_spacing = textord->find_mean_blob_spacing(rep);
    int32_t left_gap = 0;
    space_rep_word(textord, row, rep, rep_spacing, prev_x, &left_gap);
    prev_x = rep->bounding_box().right();
    if (textord->tosp_debug_level > 5) {
      tprintf("Repch wd at EOL (%d,%d). rep spacing %5.2f; Lgap:%d (%d blanks)\n",
              rep->bounding_box().left(), rep->bounding_box().bottom(), rep_spacing, left_gap,
              rep->blanks());
    }
    word_it->add_to_end(rep);
    word_it->move_to_last();
    if (rep_words->empty()) {
      rep->set_flag(W_EOL, true);
    }
  }
}

} // namespace

ROW *Textord::make_prop_words(TO_ROW *row, FCOORD /*rotation*/) {
  BLOBNBOX_IT box_it(row->blob_list());
  if (box_it.empty()) {
    return nullptr;
  }
  RowWords made;
  WERD_LIST *rep_words = row->rep_words();
  // The spacing before the word being collected, and that of the gap just decided.
  WordSpacing spacing;
  WordSpacing new_spacing;
  bool space_before = false;
  bool pending_break = false;
  GapWindow gaps;
  int32_t prev_x = -INT16_MAX;
  int32_t next_rep = next_rep_right(rep_words);

  if (box_it.data()->bounding_box().left() > next_rep) {
    spacing.blanks = start_with_rep_word(this, row, box_it.data()->bounding_box().left(), next_rep,
                                         &made.word_it, &gaps);
    made.bol = false;
    next_rep = next_rep_right(rep_words);
  }
  peek_at_next_gap(row, box_it, gaps.next_blob_box, gaps.next_gap, gaps.next_within);

  do {
    BLOBNBOX *entry = box_it.data();
    const TBOX own_box = entry->bounding_box();
    if (collect_blob(entry, &made.collected)) {
      prev_x = own_box.right();
    }
    box_it.forward();
    entry = box_it.data();
    const bool row_end = box_it.at_first();
    if (!row_end && (entry->joined() || entry->cblob() == nullptr)) {
      continue;
    }
    // A real blob, or the end of the row: the gaps move on by one.
    const TBOX blob_box = entry->bounding_box();
    gaps.shift();
    if (row_end) {
      gaps.clear_next();
    } else {
      peek_at_next_gap(row, box_it, gaps.next_blob_box, gaps.next_gap, gaps.next_within);
    }
    const int16_t side_prev = tosp_only_use_xht_gaps ? gaps.prev_within : gaps.prev_gap;
    const int16_t side_next = tosp_only_use_xht_gaps ? gaps.next_within : gaps.next_gap;
    const bool rep_here = blob_box.left() > next_rep;
    if (!rep_here &&
        !make_a_word_break(row, blob_box, side_prev, gaps.prev_blob_box, gaps.current_gap,
                           gaps.current_within, gaps.next_blob_box, side_next, new_spacing.blanks,
                           new_spacing.fuzzy_sp, new_spacing.fuzzy_non, space_before,
                           pending_break) &&
        !box_it.at_first()) {
      continue;
    }
    // A word ends here.
    made.word_it.add_to_end(make_word(&made.collected, spacing, &made.bol));
    ++made.word_count;
    made.word_it.move_to_last();
    if (rep_here) {
      new_spacing =
          place_rep_word(this, row, blob_box.left(), next_rep, prev_x, &made.word_it, &gaps);
      next_rep = next_rep_right(rep_words);
    }
    if (box_it.at_first() && rep_words->empty()) {
      made.word_it.data()->set_flag(W_EOL, true);
    } else {
      spacing = new_spacing;
    }
  } while (!box_it.at_first());

  end_with_rep_words(this, row, prev_x, &made.word_it);
  return made.finish(row, tosp_debug_level > 4 ? "Row: Made" : nullptr);
}

ROW *Textord::make_blob_words(TO_ROW *row, FCOORD /*rotation*/) {
  BLOBNBOX_IT box_it(row->blob_list());
  if (box_it.empty()) {
    return nullptr;
  }
  RowWords made;
  do {
    collect_blob(box_it.data(), &made.collected);
    box_it.forward();
    if (!box_it.data()->joined() && !made.collected.empty()) {
      WERD *word = new WERD(&made.collected, 1, nullptr);
      ++made.word_count;
      if (made.bol) {
        word->set_flag(W_BOL, true);
        made.bol = false;
      }
      if (box_it.at_first()) {
        word->set_flag(W_EOL, true);
      }
      made.word_it.add_to_end(word);
    }
  } while (!box_it.at_first());
  return made.finish(row, tosp_debug_level > 4 ? "Row:Made" : nullptr);
}

} // namespace zorvangel
