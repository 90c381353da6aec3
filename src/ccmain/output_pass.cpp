// Zorvangel members (zorvangelclass.h): the output pass.
// The output pass: each word's line-end code, the running state of UNLV
// style output (reject marks of crunched words, line ends), and the word's
// final reject map after suspect marking and the rejection overrides.
#include "errcode.h"
#include "ocrblock.h"
#include "pageres.h"
#include "tprintf.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The three line-end codes.
constexpr char kNoLineEnd = 0;
constexpr char kWrapLineEnd = 10;
constexpr char kHardLineEnd = 13;

// Accepts every rejected position for which keep(index) holds.
template <class Keep>
void AcceptRejected(REJMAP *map, Keep keep) {
  for (int i = 0; i < map->length(); ++i) {
    // Positions that are already accepted are skipped, so several calls with different tests add
    // up: each can only widen the accepted set.
    if ((*map)[i].is_rejected() && keep(i)) {
      (*map)[i].set_flag(R_MINIMAL_REJ_ACCEPT);
    }
  }
}

} // namespace

// The tests run from cheap to geometric: the end-of-line flag, then whether a following word
// exists in the same block, then its blanks, and only then the box widths. The null tests must
// stay ahead of the first use of next_word.
char determine_newline_type(WERD *word, BLOCK *block, WERD *next_word, BLOCK *next_block) {
  if (!word->flag(W_EOL)) {
    return kNoLineEnd;
  }
  if (next_word == nullptr || next_block == nullptr || block != next_block) {
    return kWrapLineEnd;
  }
  if (next_word->blanks() > 0) {
    return kHardLineEnd;
  }
  const TBOX word_box = word->bounding_box();
  const TBOX next_box = next_word->bounding_box();
  const TBOX block_box = block->pdblk.bounding_box();
  // This asks whether the next word would still have fitted on this line. With a block ending at
  // 1000, a word ending at 700 and a space of 20, the gap is 280: a next word 200 wide would have
  // fitted, so the break is hard, while one 300 wide would not, so the line merely wrapped.
  const int16_t end_gap =
      static_cast<int16_t>(block_box.right() - word_box.right() - block->space());
  const int16_t width = static_cast<int16_t>(next_box.right() - next_box.left());
  return end_gap > width ? kHardLineEnd : kWrapLineEnd;
}

// Walks the words in page order and hands each to write_results(), which carries state from one
// word to the next. With a target box, a word whose centre lies outside it is passed over and
// leaves that state as it was.
void Zorvangel::output_pass(PAGE_RES_IT &page_res_it, const TBOX *target_word_box) {
  page_res_it.restart_page();
  while (page_res_it.word() != nullptr) {
    WERD_RES *word = page_res_it.word();
    check_debug_pt(word, 120);
    if (target_word_box != nullptr) {
      const TBOX box = word->word->bounding_box();
      const ICOORD centre((box.left() + box.right()) / 2, (box.bottom() + box.top()) / 2);
      if (!target_word_box->contains(centre)) {
        // The walk has to advance before the continue, or the loop would stay on the same word for
        // good.
        page_res_it.forward();
        continue;
      }
    }
    BLOCK *block = page_res_it.block()->block;
    BLOCK *next_block =
        page_res_it.next_block() != nullptr ? page_res_it.next_block()->block : nullptr;
    WERD *next_word = page_res_it.next_word() != nullptr ? page_res_it.next_word()->word : nullptr;
    // The last word of the page always forces a line end; a change of block does so only when
    // block separators are asked for.
    const bool force_eol = (zorvedit_write_block_separators && block != next_block) ||
                           page_res_it.next_word() == nullptr;
    const char newline_type = determine_newline_type(word->word, block, next_word, next_block);
    write_results(page_res_it, newline_type, force_eol);
    page_res_it.forward();
  }
}

// Works in two halves: crunched or empty words only update the running flags in stats_ and return,
// while the others also get their reject map settled. The flags describe the words before this
// one, so calls must follow the page order.
void Zorvangel::write_results(PAGE_RES_IT &page_res_it, char newline_type, bool force_eol) {
  WERD_RES *word = page_res_it.word();
  const UNICHARSET &uchset = *word->uch_set;
  const UNICHAR_ID space = uchset.unichar_to_id(" ");
  PageQualityStats &st = stats_;
  // A word left without any choice is written as an empty one, also when
  // the switches ask for empty words to be taken as normal ones: there is
  // no text to settle.
  if (word->best_choice == nullptr ||
      ((word->crunch_mode != CRUNCH_NONE || word->best_choice->empty()) &&
       !zorvedit_zero_kelvin_rejection && !zorvedit_word_for_word)) {
    const bool plain_space =
        word->word->blanks() > 0 && !word->word->flag(W_FUZZY_NON) && !word->word->flag(W_FUZZY_SP);
    // A run of crunched words normally counts as one reject mark. The first word finds
    // reject_mark_written false and needs a mark; a later one needs another only in mode
    // CRUNCH_KEEP_SPACE with a plain space before it. Deleted words never ask for one.
    const bool need_reject =
        word->crunch_mode != CRUNCH_DELETE &&
        (!st.reject_mark_written || (word->crunch_mode == CRUNCH_KEEP_SPACE && plain_space));
    // A plain space inside a line separates this mark from the previous one. Clearing the flag
    // here lets the next test pass, which would otherwise treat the two marks as adjacent and drop
    // the second.
    if (need_reject && !word->word->flag(W_BOL) && plain_space) {
      st.after_reject_mark = false;
    }
    if ((need_reject && !st.after_reject_mark) || (force_eol && st.empty_block_pending)) {
      st.after_reject_mark = true;
      st.reject_mark_written = true;
      st.after_newline = false;
      st.empty_block_pending = false;
    }
    // A line end closes the run, so the next crunched word can ask for a mark again. This has to
    // follow the marking step, which sets the same flags the other way.
    if ((word->word->flag(W_EOL) && !st.after_newline) || force_eol) {
      st.reject_mark_written = false;
      st.after_reject_mark = false;
      st.after_newline = true;
    }
    // Set only after the test of empty_block_pending above, so a forced line end reacts to an
    // earlier word's pending state and not to its own.
    if (force_eol) {
      st.empty_block_pending = true;
    }
    return;
  }
  st.reject_mark_written = false;
  st.after_newline = newline_type != kNoLineEnd;
  st.empty_block_pending = force_eol;
  const bool rep_codes = word->word->flag(W_REP_CHAR) && zorvedit_write_rep_codes;
  // A word of one space has no second blob to merge with.
  if (unlv_tilde_crunching && st.after_reject_mark && word->word->blanks() == 0 && !rep_codes &&
      word->best_choice->length() > 1 && word->best_choice->unichar_id(0) == space) {
    word->MergeAdjacentBlobs(0);
  }
  // Prepares the flag for the next word: a line end or a repetition code clears it, otherwise it
  // tells whether this word ends in a space character. A word with an empty map and no blanks
  // before it leaves the flag unchanged.
  if (newline_type != kNoLineEnd || rep_codes) {
    st.after_reject_mark = false;
  } else if (word->reject_map.length() > 0) {
    st.after_reject_mark = word->best_choice->unichar_id(word->reject_map.length() - 1) == space;
  } else if (word->word->blanks() > 0) {
    st.after_reject_mark = false;
  }
  // The check's text names both lengths as they are; their types differ in
  // sign only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
  ASSERT_HOST(word->best_choice->length() == word->reject_map.length());
#pragma GCC diagnostic pop
  set_unlv_suspects(word);
  check_debug_pt(word, 120);
  if (zorvedit_rejection_debug) {
    tprintf("Dict word: \"%s\": %d\n", word->best_choice->debug_string().c_str(),
            dict_word(*word->best_choice));
  }
  // Words written as repetition codes keep the map that suspect marking left. For the others, zero
  // rejection accepts every position, while minimal rejection leaves rejected spaces rejected.
  if (!rep_codes) {
    if (zorvedit_zero_rejection) {
      AcceptRejected(&word->reject_map, [](int) { return true; });
    }
    if (zorvedit_minimal_rejection) {
      AcceptRejected(&word->reject_map,
                     [&](int i) { return word->best_choice->unichar_id(i) != space; });
    }
  }
}

// Level 0 accepts everything, level 3 and above changes nothing, and level 2 stops before the
// character conflict rules that level 1 goes on to apply. Each step only lifts rejections, so a
// later step never undoes an earlier one.
void Zorvangel::set_unlv_suspects(WERD_RES *word_res) {
  REJMAP *map = &word_res->reject_map;
  const int len = map->length();
  if (suspect_level == 0) {
    AcceptRejected(map, [](int) { return true; });
    return;
  }
  // An empty map has nothing to accept, and no rating per character; a word
  // never set up for recognition (box-only runs) has no character set.
  if (suspect_level >= 3 || len == 0 || word_res->best_choice == nullptr ||
      word_res->uch_set == nullptr) {
    return;
  }
  WERD_CHOICE &best_choice = *word_res->best_choice;
  const UNICHARSET &uchset = *word_res->uch_set;
  const UNICHAR_ID space = uchset.unichar_to_id(" ");
  auto is_alpha = [&](int i) {
    const UNICHAR_ID id = best_choice.unichar_id(i);
    return id != INVALID_UNICHAR_ID && uchset.get_isalpha(id);
  };
  // A dictionary word with enough letters vouches for its letters only; rejected digits and
  // punctuation in it wait for the later steps.
  if (safe_dict_word(word_res) && count_alphas(best_choice) > suspect_short_words) {
    AcceptRejected(map, is_alpha);
  }
  // The length is nonzero here because an empty map has already returned. A lower figure is
  // better: a rating of 12 over 4 characters gives 3 per character, and at or above
  // suspect_rating_per_ch the remaining rejections stand.
  const float rating_per_ch = best_choice.rating() / len;
  if (rating_per_ch >= suspect_rating_per_ch) {
    return;
  }
  if (word_res->zorv_accepted || rating_per_ch < suspect_accept_rating) {
    AcceptRejected(map, [&](int i) { return best_choice.unichar_id(i) != space; });
  }
  // Rejections that came from the document, block or row as a whole are lifted, since this word's
  // own rating has passed the limit.
  AcceptRejected(map, [&](int i) {
    return (*map)[i].flag(R_DOC_REJ) || (*map)[i].flag(R_BLOCK_REJ) || (*map)[i].flag(R_ROW_REJ);
  });
  if (suspect_level == 2) {
    return;
  }
  // With suspect_constrain_1Il on, only words of at most suspect_short_words characters get these
  // conflicts lifted here, and R_MM_REJECT stays. With it off, the length does not matter and all
  // three flags are lifted.
  if (!suspect_constrain_1Il || len <= suspect_short_words) {
    AcceptRejected(map, [&](int i) {
      return (*map)[i].flag(R_1IL_CONFLICT) || (*map)[i].flag(R_POSTNN_1IL) ||
             (!suspect_constrain_1Il && (*map)[i].flag(R_MM_REJECT));
    });
  }
  const std::string &text = best_choice.text_string();
  const std::string &lengths = best_choice.lengths_string();
  if ((acceptable_word_string(uchset, text.c_str(), lengths.c_str()) != WORD_UNACCEPTABLE ||
       acceptable_number_string(text.c_str(), lengths.c_str())) &&
      len > suspect_short_words) {
    // The word has the form of an acceptable word or number and is long enough, so everything not
    // permanently rejected is accepted, and so are permanent rejections carrying one of the three
    // conflict flags.
    AcceptRejected(map, [&](int i) {
      return !(*map)[i].is_perm_rejected() || (*map)[i].flag(R_1IL_CONFLICT) ||
             (*map)[i].flag(R_POSTNN_1IL) || (*map)[i].flag(R_MM_REJECT);
    });
  }
}

int16_t Zorvangel::count_alphas(const WERD_CHOICE &word) {
  int count = 0;
  for (unsigned i = 0; i < word.length(); ++i) {
    const UNICHAR_ID id = word.unichar_id(i);
    if (id != INVALID_UNICHAR_ID && word.unicharset()->get_isalpha(id)) {
      ++count;
    }
  }
  return static_cast<int16_t>(count);
}

int16_t Zorvangel::count_alphanums(const WERD_CHOICE &word) {
  int count = 0;
  for (unsigned i = 0; i < word.length(); ++i) {
    const UNICHAR_ID id = word.unichar_id(i);
    if (id != INVALID_UNICHAR_ID &&
        (word.unicharset()->get_isalpha(id) || word.unicharset()->get_isdigit(id))) {
      ++count;
    }
  }
  return static_cast<int16_t>(count);
}

// Runs through the text and a parallel string holding the byte count of each character. In
// "(1,234)" the bracket is skipped, the comma is allowed because a digit precedes it, and the
// final bracket returns true. "1,,2" fails at the second comma, because the first one cleared
// prev_digit.
bool Zorvangel::acceptable_number_string(const char *s, const char *lengths) {
  bool prev_digit = false;
  if (*lengths == 1 && *s == '(') {
    s++;
    lengths++;
  }
  if (*lengths == 1 && (*s == '$' || *s == '.' || *s == '+' || *s == '-')) {
    s++;
    lengths++;
  }
  for (; *s != '\0'; s += *(lengths++)) {
    // A zero length gives an invalid id, which no branch below accepts, so the function returns
    // false instead of looping without moving s.
    const UNICHAR_ID id = *lengths > 0 ? unicharset.unichar_to_id(s, *lengths) : INVALID_UNICHAR_ID;
    if (id != INVALID_UNICHAR_ID && unicharset.get_isdigit(id)) {
      prev_digit = true;
    } else if (prev_digit && *lengths == 1 && (*s == '.' || *s == ',' || *s == '-')) {
      prev_digit = false;
    } else if (prev_digit && *lengths == 1 && *(s + *lengths) == '\0' && (*s == '%' || *s == ')')) {
      // A percent sign or closing bracket counts only as the last character after a digit; the
      // next branch allows the pair "%)" in the same place.
      return true;
    } else if (prev_digit && *lengths == 1 && *s == '%' && *(lengths + 1) == 1 &&
               *(s + *lengths) == ')' && *(s + *lengths + *(lengths + 1)) == '\0') {
      return true;
    } else {
      return false;
    }
  }
  return true;
}

// Takes the first character that is not rejected as the one being repeated. If all are rejected,
// or the map is empty, the id of unrecognised_char stands in.
UNICHAR_ID Zorvangel::get_rep_char(WERD_RES *word) {
  int i = 0;
  while (i < word->reject_map.length() && word->reject_map[i].is_rejected()) {
    ++i;
  }
  if (i < word->reject_map.length()) {
    return word->best_choice->unichar_id(i);
  }
  return word->uch_set->unichar_to_id(unrecognised_char.c_str());
}

} // namespace zorvangel
