// Zorvangel members (zorvangelclass.h): space repair after the passes.
// Repair of uncertain spaces after the recognition passes: each run of
// words linked by uncertain gaps is tried with its narrowest gaps joined,
// re-read, and scored for how well it reads; the best arrangement goes
// back into the row.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "boxword.h"
#include "matrix.h"
#include "pageres.h"
#include "pass_types.h"
#include "progress.h"
#include "space_repair.h"
#include "tprintf.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The eight punctuation marks that score when joined to a word.
constexpr char kJoinedPunctuation[] = "!\"`',.:;";

// Whether c is one of the bytes of set; the terminating zero is not.
bool ByteIn(const char *set, char c) {
  // strchr also matches a string's terminating zero, so without the first test a '\0', which
  // eval_word_spacing uses for "no character", would count as a member of every set.
  return c != '\0' && strchr(set, c) != nullptr;
}

// Whether the word starts a run of uncertain gaps: it is preceded by one.
bool FuzzyBefore(const WERD_RES *word) {
  return word->word->flag(W_FUZZY_SP) || word->word->flag(W_FUZZY_NON);
}

// Byte offset of character index in the choice; a negative index is the
// first character.
int CharOffset(const std::string &lengths, int index) {
  // lengths holds one byte per character, the number of text bytes that character takes. With
  // lengths of 1, 3 and 1, index 2 gives 1 + 3 = 4. An index past the end gives the sum of the
  // lengths, so callers compare the result with the text size before they read there.
  int offset = 0;
  for (int i = 0; i < index && i < static_cast<int>(lengths.size()); ++i) {
    offset += static_cast<unsigned char>(lengths[i]);
  }
  return offset;
}

} // namespace

WERD_RES *CopyWordWithRatings(const WERD_RES &source) {
  auto *copy = new WERD_RES(source);
  if (source.ratings != nullptr) {
    copy->ratings = source.ratings->DeepCopy();
  }
  return copy;
}

// The two lists must be different ones: dest is emptied before source is read, so copying a list
// onto itself would lose its words.
void CopyWordList(const WERD_RES_LIST &source, WERD_RES_LIST *dest) {
  dest->clear();
  // The iterator takes a non-const list. The cast is for that alone, as the walk just reads.
  WERD_RES_IT src_it(const_cast<WERD_RES_LIST *>(&source));
  WERD_RES_IT dest_it(dest);
  for (src_it.mark_cycle_pt(); !src_it.cycled_list(); src_it.forward()) {
    dest_it.add_to_end(CopyWordWithRatings(*src_it.data()));
  }
}

// Builds the first arrangement of a search, with no gap joined beyond what cannot be undone. A
// list of a joined word, its parts a and b, and a plain word d becomes a, b, d.
void initialise_search(WERD_RES_LIST &src_list, WERD_RES_LIST &new_list) {
  WERD_RES_IT src_it(&src_list);
  WERD_RES_IT new_it(&new_list);
  for (src_it.mark_cycle_pt(); !src_it.cycled_list(); src_it.forward()) {
    const WERD_RES *src = src_it.data();
    // A joined word is left out: its parts follow it and stand for it. A
    // joined word with no parts (a half of a split fixed-pitch word) has
    // nothing else standing for it, so it stays, still owning its word.
    const bool has_parts = !src_it.at_last() && src_it.data_relative(1)->part_of_combo;
    if (src->combination && has_parts) {
      continue;
    }
    WERD_RES *copy = CopyWordWithRatings(*src);
    // With the joined word gone its parts stand for themselves. If the mark stayed,
    // match_current_words would not read them and eval_word_spacing would leave them out of the
    // score.
    copy->part_of_combo = false;
    new_it.add_to_end(copy);
  }
}

// One step of the search. All gaps equal to the narrowest are closed in the same step: with gaps
// of 4, 9 and 4, four words become two. The next call closes the 9, and the one after that finds a
// single word and empties the list.
void transform_to_next_perm(WERD_RES_LIST &words) {
  // The words still standing on their own, with their boxes as they are
  // before this step joins anything.
  std::vector<WERD_RES *> remaining;
  // The boxes are kept apart from the words because a join widens the box of the target. Gaps
  // measured afterwards would differ from the ones min_gap was taken from.
  std::vector<TBOX> boxes;
  WERD_RES_IT it(&words);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (!it.data()->part_of_combo) {
      remaining.push_back(it.data());
      boxes.push_back(it.data()->word->bounding_box());
    }
  }
  int16_t min_gap = INT16_MAX;
  for (size_t k = 1; k < remaining.size(); ++k) {
    const auto gap = static_cast<int16_t>(boxes[k].left() - boxes[k - 1].right());
    if (gap < min_gap) {
      min_gap = gap;
    }
  }
  // With fewer than two words the loop above does not run and min_gap keeps its start value. The
  // emptied list is the signal that ends the loop in SearchSpacings, and past this point
  // remaining[0] exists.
  if (min_gap == INT16_MAX) {
    words.clear();
    return;
  }
  WERD_RES *prev = remaining[0];
  for (size_t k = 1; k < remaining.size(); ++k) {
    WERD_RES *word = remaining[k];
    const auto gap = static_cast<int16_t>(boxes[k].left() - boxes[k - 1].right());
    // A wider gap stays open, and the word after it becomes the left side of the next possible
    // join. Overlapping boxes give a negative gap, which simply counts as narrower.
    if (gap > min_gap) {
      prev = word;
      continue;
    }
    WERD_RES *target = prev;
    // The first join of a run needs a new word to hold both sides. Since prev then becomes that
    // word, a third word across an equally narrow gap is added to it too, so gaps of 3 and 3 make
    // one word out of three.
    if (!prev->combination) {
      target = new WERD_RES(new WERD(*prev->word));
      target->combination = true;
      target->x_height = prev->x_height;
      prev->part_of_combo = true;
      // The joined word goes directly before its first part. initialise_search depends on this
      // order, as it looks at the next word to tell whether a joined word has parts.
      for (it.move_to_first(); it.data() != prev; it.forward()) {
      }
      it.add_before_stay_put(target);
      prev = target;
    }
    // The joined word now ends where this word ends, so it takes over the end-of-line flag.
    target->word->set_flag(W_EOL, word->word->flag(W_EOL));
    // A word that was itself joined earlier is merged whole and then deleted, while its parts stay
    // in the list and now follow the target's own. A plain word has its outlines copied and
    // remains as a part. The deleted word is not touched again, because prev is the target from
    // here on.
    if (word->combination) {
      target->word->join_on(word->word);
      for (it.move_to_first(); it.data() != word; it.forward()) {
      }
      delete it.extract();
    } else {
      target->word->set_flag(W_BOL, target->word->flag(W_BOL) || word->word->flag(W_BOL));
      target->word->set_flag(W_EOL, target->word->flag(W_EOL) || word->word->flag(W_EOL));
      target->word->copy_on(word->word);
      word->part_of_combo = true;
    }
    // A target joined in an earlier step may still hold a reading made before this word was added.
    // Clearing it makes match_current_words read it again, as that passes over words that have a
    // box_word.
    target->done = false;
    target->ClearResults();
  }
}

void fixspace_dbg(WERD_RES *word) {
  const TBOX box = word->word->bounding_box();
  tprintf("Bounding box=(%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(), box.top());
  tprintf(" \"%s\" ", word->best_choice != nullptr ? word->best_choice->text_string().c_str() : "");
  tprintf("Blob count: %d (word); %d/%d (rebuild word)\n", word->word->cblob_list()->length(),
          word->rebuild_word != nullptr ? static_cast<int>(word->rebuild_word->NumBlobs()) : 0,
          word->box_word != nullptr ? static_cast<int>(word->box_word->length()) : 0);
  word->reject_map.print(debug_fp);
  tprintf("\n");
  tprintf("Zorv Accepted: %s\n", word->zorv_accepted ? "TRUE" : "FALSE");
  tprintf("Done flag: %s\n\n", word->done ? "TRUE" : "FALSE");
}

// Walks the rows word by word. A word followed by a certain gap goes to fix_sp_fp_word. A run
// linked by uncertain gaps is moved to a list of its own, searched by fix_fuzzy_space_list and put
// back in its place. False means a stop was asked for, and the words not yet reached keep the
// state they had.
bool Zorvangel::fix_fuzzy_spaces(ETEXT_DESC *monitor, int32_t word_count, PAGE_RES *page_res) {
  int32_t visited = 0;
  // A stop found inside the searches of a group is final.
  bool stopped = false;
  // The scope object is given the address of stopped, so the flag is declared first and outlives
  // it. Through it a stop inside a group's search becomes visible to the tests below.
  WordStopScope word_stop(this, monitor, &stopped);
  // Counts one word and reports progress; false when the monitor says stop.
  auto count_word = [&]() {
    ++visited;
    if (monitor == nullptr) {
      return true;
    }
    monitor->alive = true;
    // Without pass 1 there is no word count to measure progress by.
    if (word_count > 0) {
      // This phase moves progress from 90 towards 95. With 200 words, the 100th gives 90 + 500 /
      // 200 = 92 in whole numbers. A group counts as one step however many words it holds.
      monitor->progress = static_cast<int16_t>(90 + 5 * visited / word_count);
    }
    stopped = stopped || monitor->DeadlinePassed() || monitor->Cancelled(stats_.dict_word_count);
    return !stopped;
  };
  BLOCK_RES_IT block_res_it(&page_res->block_res_list);
  for (block_res_it.mark_cycle_pt(); !block_res_it.cycled_list(); block_res_it.forward()) {
    BLOCK *block = block_res_it.data()->block;
    ROW_RES_IT row_res_it(&block_res_it.data()->row_res_list);
    for (row_res_it.mark_cycle_pt(); !row_res_it.cycled_list(); row_res_it.forward()) {
      ROW *row = row_res_it.data()->row;
      WERD_RES_IT word_res_it(&row_res_it.data()->word_res_list);
      if (word_res_it.empty()) {
        continue;
      }
      while (!word_res_it.at_last()) {
        // The at_last test has to come first: the list is circular, so one step past the last word
        // would look at the first. A joined word also ends this loop, since its spacing is open to
        // question even when the gap after it is certain.
        while (!word_res_it.at_last() && !word_res_it.data()->combination &&
               !FuzzyBefore(word_res_it.data_relative(1))) {
          fix_sp_fp_word(word_res_it, row, block);
          word_res_it.forward();
          if (!count_word()) {
            return false;
          }
        }
        if (!word_res_it.at_last()) {
          WERD_RES_IT end_it = word_res_it;
          // The run takes in the next word without a test, for either the gap before it is
          // uncertain or the current word is a joined one, whose parts, if it has them, come next.
          end_it.forward();
          if (!count_word()) {
            return false;
          }
          while (!end_it.at_last() && FuzzyBefore(end_it.data_relative(1))) {
            end_it.forward();
          }
          bool blocked = false;
          WERD_RES_IT check_it = word_res_it;
          for (;;) {
            WERD_RES *word = check_it.data();
            if (check_debug_pt(word, 60)) {
              // A level above 1 makes dump_words print each arrangement. The level goes back to 0
              // once the group is dealt with.
              debug_fix_space_level.set_value(10);
            }
            // One word without outlines is enough to leave the whole run as it is.
            blocked = blocked || word->word->cblob_list()->empty();
            // The test stands after the work, so that the last word of the run is checked as well.
            if (check_it.data() == end_it.data()) {
              break;
            }
            check_it.forward();
          }
          if (blocked) {
            word_res_it = end_it;
          } else {
            WERD_RES_LIST group;
            // The words leave the row while the search works on them, because it may replace them
            // by a list of another length. They must go back below, or they would be destroyed
            // with group.
            group.assign_to_sublist(&word_res_it, &end_it);
            fix_fuzzy_space_list(group, row, block);
            // The length is taken before the words move back to the row. The iterator then stands
            // on the first of them, and this many steps bring it to the word after the group, or
            // to the row's last word when the group ends the row.
            int32_t length = group.length();
            word_res_it.add_list_before(&group);
            for (; !word_res_it.at_last() && length > 0; --length) {
              word_res_it.forward();
            }
          }
          if (test_pt) {
            debug_fix_space_level.set_value(0);
          }
          // A group's search cut short keeps its best arrangement so far,
          // and the walk ends with it.
          if (stopped) {
            return false;
          }
        }
        fix_sp_fp_word(word_res_it, row, block);
        if (stopped) {
          return false;
        }
      }
    }
  }
  return true;
}

// The group is scored as it stands first, and a perfect one is not searched at all. The search
// works on copies in current_perm, so best_perm changes just when a higher score is found.
void Zorvangel::fix_fuzzy_space_list(WERD_RES_LIST &best_perm, ROW *row, BLOCK *block) {
  int16_t best_score = eval_word_spacing(best_perm);
  dump_words(best_perm, best_score, 1, false);
  if (best_score == kPerfectSpacingScore) {
    dump_words(best_perm, kPerfectSpacingScore, 3, false);
    return;
  }
  WERD_RES_LIST current_perm;
  initialise_search(best_perm, current_perm);
  SearchSpacings(best_perm, current_perm, best_score, row, block, &Zorvangel::eval_word_spacing,
                 transform_to_next_perm);
}

void Zorvangel::SearchSpacings(WERD_RES_LIST &best_perm, WERD_RES_LIST &current_perm,
                               int16_t best_score, ROW *row, BLOCK *block,
                               int16_t (Zorvangel::*score)(WERD_RES_LIST &),
                               const std::function<void(WERD_RES_LIST &)> &next_step) {
  bool improved = false;
  // The loop ends when next_step has nothing left to join and empties the list, when the stop test
  // fires, or at the break on a perfect score.
  while (!current_perm.empty() && !ShouldStop(word_stop_test)) {
    match_current_words(current_perm, row, block);
    const int16_t current_score = (this->*score)(current_perm);
    dump_words(current_perm, current_score, 2, improved);
    // An equal score does not replace the best, so of two arrangements that read equally well the
    // earlier one, with fewer joins, is kept. The list is copied and not moved because next_step
    // goes on joining the same words.
    if (current_score > best_score) {
      CopyWordList(current_perm, &best_perm);
      best_score = current_score;
      improved = true;
    }
    // Perfect ends the search; any other score, even one above perfect
    // (a very long group), moves on, so that the search always ends.
    if (current_score == kPerfectSpacingScore) {
      break;
    }
    next_step(current_perm);
  }
  // The arrangements' words go with the caller's list; the recogniser must
  // not keep one of their choices as the word before the next.
  previous_word_choice = nullptr;
  dump_words(best_perm, best_score, 3, improved);
}

void Zorvangel::match_current_words(WERD_RES_LIST &words, ROW *row, BLOCK *block) {
  previous_word_choice = nullptr;
  WERD_RES_IT word_it(&words);
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    WERD_RES *word = word_it.data();
    // Words that kept their reading from the step before are not read again, so a step costs just
    // the words it has joined. Parts are passed over because their joined word is read for them.
    if (!word->part_of_combo && word->box_word == nullptr) {
      // These words stand in a working list and not on the page, so there is no page iterator to
      // build the data from. The fields are filled by hand and null is passed in its place.
      WordData word_data;
      word_data.word = word;
      word_data.row = row;
      word_data.block = block;
      SetupWordPassN(2, &word_data);
      classify_word_and_language(2, nullptr, &word_data);
    }
    previous_word_choice = word->best_choice;
  }
}

// A done word scores its length, held back in prev_score until the next word has had the chance to
// cancel it. "the" done followed by "xq" not done gives 3. Done "41" and then done "7" give 1: the
// digit after a final "1" cancels both words, and just the joined "1" scores. "417" read as one
// done word is perfect.
int16_t Zorvangel::eval_word_spacing(WERD_RES_LIST &word_res_list) {
  int16_t total = 0;
  int16_t words = 0;
  int16_t done_words = 0;
  int16_t prev_score = 0;
  bool prev_done = false;
  bool prev_1 = false;
  bool prev_digit = false;
  const char *conflict_set = conflict_set_I_l_1.c_str();
  WERD_RES_IT word_it(&word_res_list);
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    WERD_RES *word = word_it.data();
    if (word->part_of_combo) {
      continue;
    }
    const bool done = fixspace_thinks_word_done(word);
    ++words;
    // A word without a reading counts as one that could not be read.
    if (word->zorv_failed || word->best_choice == nullptr) {
      total += prev_score;
      if (prev_done) {
        ++done_words;
      }
      prev_score = 0;
      prev_done = false;
      prev_1 = false;
      prev_digit = false;
      continue;
    }
    const int len = word->reject_map.length();
    const std::string text = word->best_choice->text_string();
    const std::string lengths = word->best_choice->lengths_string();
    // A "1" or a character like it next to a digit across a space suggests a number that was
    // split. Neither word is credited then, which lets the joined arrangement win.
    const bool not_credited =
        (prev_1 && digit_or_numeric_punct(word, 0)) ||
        (prev_digit && done && !lengths.empty() && lengths[0] == 1 && text[0] == '1') ||
        (prev_digit && !done && ByteIn(conflict_set, text[0]));
    if (not_credited) {
      prev_done = false;
      prev_score = 0;
    } else {
      total += prev_score;
      if (prev_done) {
        ++done_words;
      }
      prev_done = done;
      prev_score = done ? static_cast<int16_t>(len) : 0;
    }
    // Every "1" joined to another character scores, wherever it stands.
    bool p = false;
    for (int i = 0; i < len && i < static_cast<int>(text.size()); ++i) {
      const bool is_1 = text[i] == '1';
      if (p || (i > 0 && is_1)) {
        ++total;
      }
      p = is_1;
    }
    if (zorvedit_prefer_joined_punct) {
      bool q = false;
      int offset = 0;
      // This walk goes by characters, moving offset by the byte length of each, so that a byte
      // inside a longer character is not taken for punctuation. "x," scores 1 and "a.b" scores 2.
      for (int i = 0; i < len && i < static_cast<int>(lengths.size()); ++i) {
        const bool is_punct =
            offset < static_cast<int>(text.size()) && ByteIn(kJoinedPunctuation, text[offset]);
        if (q || (i > 0 && is_punct)) {
          ++total;
        }
        q = is_punct;
        offset += static_cast<unsigned char>(lengths[i]);
      }
    }
    // An empty reject map gives position -1, which both calls here take as the first character. A
    // position beyond the text gives '\0' below, which belongs to no set.
    prev_digit = digit_or_numeric_punct(word, len - 1);
    const int last = CharOffset(lengths, len - 1);
    const char c = last < static_cast<int>(text.size()) ? text[last] : '\0';
    prev_1 = done ? c == '1' : ByteIn(conflict_set, c);
  }
  total += prev_score;
  if (prev_done) {
    ++done_words;
  }
  // Perfect means that each standing word was done and none was cancelled; the sum is then
  // ignored. An arrangement without words passes too, as 0 equals 0.
  return done_words == words ? kPerfectSpacingScore : total;
}

// Mode 0 or below trusts just the done flag. Mode 2 also takes a word without rejects, mode 3
// takes one with rejects as well, and other positive modes ask for zorv_accepted. Whatever the
// mode, such a word must hold no space and come from a number or dictionary permuter.
bool Zorvangel::fixspace_thinks_word_done(WERD_RES *word) {
  if (word->done) {
    return true;
  }
  const int mode = fixsp_done_mode;
  if (mode <= 0 || word->best_choice == nullptr) {
    return false;
  }
  const int rejects = word->reject_map.length() - word->reject_map.accept_count();
  if (!(word->zorv_accepted || (mode == 2 && rejects == 0) || mode == 3)) {
    return false;
  }
  if (word->best_choice->text_string().find(' ') != std::string::npos) {
    return false;
  }
  const uint8_t permuter = word->best_choice->permuter();
  return permuter == PERM_NUMBER || permuter == PERM_SYSTEM_DICT || permuter == PERM_USER_DICT ||
         permuter == PERM_FREQ_DICT;
}

bool Zorvangel::digit_or_numeric_punct(WERD_RES *word, int char_position) {
  if (word->best_choice == nullptr) {
    return false;
  }
  const std::string text = word->best_choice->text_string();
  const std::string lengths = word->best_choice->lengths_string();
  const int index = char_position < 0 ? 0 : char_position;
  const int offset = CharOffset(lengths, index);
  if (offset >= static_cast<int>(text.size()) || index >= static_cast<int>(lengths.size())) {
    return false;
  }
  const int length = static_cast<unsigned char>(lengths[index]);
  // Ids belong to the set they were made with, so the word's own set comes before the engine's.
  const UNICHARSET &set = word->uch_set != nullptr ? *word->uch_set : unicharset;
  const UNICHAR_ID id = set.unichar_to_id(text.c_str() + offset, length);
  if (id != INVALID_UNICHAR_ID && set.get_isdigit(id)) {
    return true;
  }
  // Punctuation counts just in a word that was read as a number as a whole; in other words the
  // same mark is plain punctuation.
  return word->best_choice->permuter() == PERM_NUMBER &&
         ByteIn(numeric_punctuation.c_str(), text[offset]);
}

void Zorvangel::dump_words(WERD_RES_LIST &perm, int16_t score, int16_t mode, bool improved) {
  if (debug_fix_space_level <= 0) {
    return;
  }
  WERD_RES_IT word_it(&perm);
  // Mode 1 has to come first in a search: it saves the text that a later line prints as the state
  // before the repair.
  if (mode == 1) {
    stats_.spacing_dump_text.clear();
    for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
      const WERD_RES *word = word_it.data();
      if (!word->part_of_combo && word->best_choice != nullptr) {
        stats_.spacing_dump_text += word->best_choice->text_string();
        stats_.spacing_dump_text += ' ';
      }
    }
  }
  auto print_words = [&]() {
    for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
      const WERD_RES *word = word_it.data();
      if (!word->part_of_combo) {
        const WERD_CHOICE *choice = word->best_choice;
        tprintf("%s/%1d ", choice != nullptr ? choice->text_string().c_str() : "",
                choice != nullptr ? choice->permuter() : 0);
      }
    }
  };
  // Above level 1 each call prints. At level 1 a call prints just when an improvement has been
  // found, with the saved text against the current one.
  if (debug_fix_space_level > 1) {
    switch (mode) {
      case 1:
        tprintf("EXTRACTED (%d): \"", score);
        break;
      case 2:
        tprintf("TESTED (%d): \"", score);
        break;
      case 3:
        tprintf("RETURNED (%d): \"", score);
        break;
      default:
        break;
    }
    print_words();
    tprintf("\"\n");
  } else if (improved) {
    tprintf("FIX SPACING \"%s\" => \"", stats_.spacing_dump_text.c_str());
    print_words();
    tprintf("\"\n");
  }
}

} // namespace zorvangel
