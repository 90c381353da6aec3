// Zorvangel members (zorvangelclass.h): tilde crunching.
// Tilde crunching for the UNLV text: words that cannot be read become a
// tilde, and runs of them at the ends of a line may lose their spacing or
// be dropped altogether.
#include <algorithm>
#include <cstdint>

#include "blobs.h"
#include "normalis.h"
#include "pageres.h"
#include "polyblk.h"
#include "rejctmap.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Where the scan of a word's text stands.
enum class ScanState {
  kJunk,
  kFirstUpper,
  kUpperRun,
  kFirstLower,
  kLowerRun,
  kFirstDigit,
  kDigitRun
};

// A block without a polygon counts as text.
bool InTextBlock(const PAGE_RES_IT &it) {
  const POLY_BLOCK *poly = it.block()->block->pdblk.poly_block();
  return poly == nullptr || PTIsTextType(poly->isA());
}

// The text for a debug line; a run crunched over a word that recognition
// left without a result reaches such a word too.
const char *TextOf(const WERD_RES *word) {
  return word->best_choice != nullptr ? word->best_choice->text_string().c_str() : "";
}

// The characters that count in a rating per character: at least one, so
// that an empty word or a zero limit never divides by zero.
int RatingLength(const WERD_RES *word, int limit) {
  return std::max(1, std::min(static_cast<int>(word->best_choice->length()), limit));
}

bool AcceptableText(Zorvangel *engine, const WERD_RES *word) {
  return engine->acceptable_word_string(*word->uch_set, word->best_choice->text_string().c_str(),
                                        word->best_choice->lengths_string().c_str()) !=
         WORD_UNACCEPTABLE;
}

} // namespace

void Zorvangel::tilde_crunch(PAGE_RES_IT &it) {
  bool terrible_found = false;
  bool run_marked = false;
  PAGE_RES_IT run_start;
  for (it.restart_page(); it.word() != nullptr; it.forward()) {
    WERD_RES *word = it.word();
    // A word that recognition left without a result has nothing to grade.
    if (!InTextBlock(it) || word->best_choice == nullptr) {
      continue;
    }
    if (crunch_early_convert_bad_unlv_chs) {
      convert_bad_unlv_chs(word);
    }
    if (crunch_early_merge_zorv_fails) {
      word->merge_zorv_fails();
    }
    if (word->reject_map.accept_count() > 0) {
      terrible_found = false;
      run_marked = false;
      continue;
    }
    const bool in_dictionary = safe_dict_word(word) != 0;
    const GARBAGE_LEVEL level = garbage_word(word, in_dictionary);
    if (level != GARBAGE_NEVER_CRUNCH && terrible_word_crunch(word, level)) {
      if (crunch_debug > 0) {
        tprintf("T CRUNCHING: \"%s\"\n", TextOf(word));
      }
      word->crunch_mode = CRUNCH_KEEP_SPACE;
      if (run_marked) {
        for (; run_start.word() != word; run_start.forward()) {
          if (crunch_debug > 0) {
            tprintf("P1 CRUNCHING: \"%s\"\n", TextOf(run_start.word()));
          }
          run_start.word()->crunch_mode = CRUNCH_KEEP_SPACE;
        }
        run_marked = false;
      }
      terrible_found = true;
    } else if (level != GARBAGE_NEVER_CRUNCH && potential_word_crunch(word, level, in_dictionary)) {
      if (terrible_found) {
        if (crunch_debug > 0) {
          tprintf("P2 CRUNCHING: \"%s\"\n", TextOf(word));
        }
        word->crunch_mode = CRUNCH_KEEP_SPACE;
      } else if (!run_marked) {
        run_start = it;
        run_marked = true;
        if (crunch_debug > 1) {
          tprintf("P3 CRUNCHING: \"%s\"\n", TextOf(word));
        }
      }
    } else {
      terrible_found = false;
      run_marked = false;
      if (crunch_debug > 2) {
        tprintf("NO CRUNCH: \"%s\"\n", TextOf(word));
      }
    }
  }
}

GARBAGE_LEVEL Zorvangel::garbage_word(WERD_RES *word, bool in_dictionary) {
  const WERD_CHOICE &choice = *word->best_choice;
  const UNICHARSET &charset = *word->uch_set;
  ScanState state = ScanState::kJunk;
  int len = 0;
  int letters = 0;
  int digits = 0;
  int isolated_digits = 0;
  int isolated_letters = 0;
  int bad = 0;
  int failures = 0;
  UNICHAR_ID last_letter = INVALID_UNICHAR_ID;
  int repetition = 0;
  int longest_repetition = 0;
  int upper_run = 0;
  int longest_upper_run = 0;
  int lower_run = 0;
  int longest_lower_run = 0;

  // One more letter in a run: its run length and its repetition of the
  // previous letter grow, their longest values kept.
  const auto continue_run = [&](UNICHAR_ID id, int *run, int *longest_run) {
    ++*run;
    *longest_run = std::max(*longest_run, *run);
    if (id == last_letter) {
      ++repetition;
      longest_repetition = std::max(longest_repetition, repetition);
    } else {
      last_letter = id;
      repetition = 1;
    }
  };
  const auto start_letter = [&](UNICHAR_ID id, int *run) {
    last_letter = id;
    repetition = 1;
    *run = 1;
  };

  for (unsigned i = 0; i < choice.length(); ++i) {
    const UNICHAR_ID id = choice.unichar_id(i);
    ++len;
    if (charset.get_isupper(id)) {
      ++letters;
      if (state == ScanState::kFirstUpper || state == ScanState::kUpperRun) {
        state = ScanState::kUpperRun;
        continue_run(id, &upper_run, &longest_upper_run);
      } else {
        if (state == ScanState::kFirstDigit) {
          ++isolated_digits;
        }
        state = ScanState::kFirstUpper;
        start_letter(id, &upper_run);
      }
    } else if (charset.get_islower(id)) {
      ++letters;
      if (state == ScanState::kFirstLower || state == ScanState::kLowerRun) {
        state = ScanState::kLowerRun;
        continue_run(id, &lower_run, &longest_lower_run);
      } else {
        if (state == ScanState::kFirstDigit) {
          ++isolated_digits;
        }
        state = ScanState::kFirstLower;
        start_letter(id, &lower_run);
      }
    } else if (charset.get_isdigit(id)) {
      ++digits;
      if (state == ScanState::kFirstDigit || state == ScanState::kDigitRun) {
        state = ScanState::kDigitRun;
      } else {
        if (state == ScanState::kFirstUpper || state == ScanState::kFirstLower) {
          ++isolated_letters;
        }
        state = ScanState::kFirstDigit;
      }
    } else {
      const char *text = charset.id_to_unichar(id);
      if (text[0] == ' ' && text[1] == '\0') {
        ++failures;
      } else {
        ++bad;
      }
      if (state == ScanState::kFirstDigit) {
        ++isolated_digits;
      } else if (state == ScanState::kFirstUpper || state == ScanState::kFirstLower) {
        ++isolated_letters;
      }
      state = ScanState::kJunk;
    }
  }
  if (state == ScanState::kFirstDigit) {
    ++isolated_digits;
  } else if (state == ScanState::kFirstUpper || state == ScanState::kFirstLower) {
    ++isolated_letters;
  }

  if (crunch_include_numerals) {
    letters += digits - isolated_digits;
  }
  if (crunch_leave_ok_strings && len >= 4 && 2 * (letters - isolated_letters) > len &&
      longest_repetition < crunch_long_repetitions) {
    if ((crunch_accept_ok && AcceptableText(this, word)) ||
        longest_lower_run > crunch_leave_lc_strings ||
        longest_upper_run > crunch_leave_uc_strings) {
      return GARBAGE_NEVER_CRUNCH;
    }
  }
  const int permuter = choice.permuter();
  if (choice.length() > 1 && choice.text_string().find(' ') == std::string::npos &&
      (permuter == PERM_NUMBER || permuter == PERM_SYSTEM_DICT || permuter == PERM_USER_DICT ||
       permuter == PERM_FREQ_DICT || AcceptableText(this, word) || in_dictionary)) {
    return GARBAGE_OK;
  }
  if (crunch_debug > 3) {
    tprintf("garbage_word: \"%s\"\n", choice.text_string().c_str());
    tprintf("LEN: %d  bad: %d  iso_N: %d  iso_A: %d  rej: %d\n", len, bad, isolated_digits,
            isolated_letters, failures);
  }
  const int ok = len - bad - isolated_digits - isolated_letters - failures;
  if (bad == 0 && failures == 0 && (len > isolated_digits + isolated_letters || len <= 2)) {
    return GARBAGE_OK;
  }
  if (failures > ok || (failures > 0 && 2 * (bad + failures) > len)) {
    return GARBAGE_TERRIBLE;
  }
  if (len > 4) {
    const int dodgy = 2 * failures + bad + isolated_digits + isolated_letters;
    return dodgy > 5 || static_cast<float>(dodgy) / len > 0.5f ? GARBAGE_DODGY : GARBAGE_OK;
  }
  const int dodgy = 2 * failures + bad;
  return ((len == 3 || len == 4) && dodgy > 2) || dodgy >= len ? GARBAGE_DODGY : GARBAGE_OK;
}

bool Zorvangel::terrible_word_crunch(WERD_RES *word, GARBAGE_LEVEL level) {
  const WERD_CHOICE &choice = *word->best_choice;
  int mode = 0;
  if (choice.text_string().find_first_not_of(' ') == std::string::npos) {
    mode = 1;
  } else {
    const float rating_per_ch = choice.rating() / RatingLength(word, crunch_rating_max);
    if (rating_per_ch > crunch_terrible_rating) {
      mode = 2;
    } else if (crunch_terrible_garbage && level == GARBAGE_TERRIBLE) {
      mode = 3;
    } else if (choice.certainty() < crunch_poor_garbage_cert && level != GARBAGE_OK) {
      mode = 4;
    } else if (rating_per_ch > crunch_poor_garbage_rate && level != GARBAGE_OK) {
      mode = 5;
    }
  }
  if (mode > 0 && crunch_debug > 2) {
    tprintf("Terrible_word_crunch (%d) on \"%s\"\n", mode, choice.text_string().c_str());
  }
  return mode > 0;
}

bool Zorvangel::potential_word_crunch(WERD_RES *word, GARBAGE_LEVEL level, bool in_dictionary) {
  const WERD_CHOICE &choice = *word->best_choice;
  const char *text = choice.text_string().c_str();
  const bool crunchable = !(crunch_leave_accept_strings && choice.length() >= 3 &&
                            (AcceptableText(this, word) || in_dictionary));
  int indicators = 0;
  // The rating is averaged over at most ten characters here, whatever the
  // limit of the terrible test.
  if (choice.rating() / RatingLength(word, 10) > crunch_pot_poor_rate) {
    if (crunch_debug > 2) {
      tprintf("Potential poor rating on \"%s\"\n", text);
    }
    ++indicators;
  }
  if (crunchable && choice.certainty() < crunch_pot_poor_cert) {
    if (crunch_debug > 2) {
      tprintf("Potential poor cert on \"%s\"\n", text);
    }
    ++indicators;
  }
  if (level != GARBAGE_OK) {
    if (crunch_debug > 2) {
      tprintf("Potential garbage on \"%s\"\n", text);
    }
    ++indicators;
  }
  return indicators >= crunch_pot_indicators;
}

void Zorvangel::convert_bad_unlv_chs(WERD_RES *word) {
  const UNICHARSET &charset = *word->uch_set;
  const UNICHAR_ID tilde = charset.unichar_to_id("~");
  const UNICHAR_ID caret = charset.unichar_to_id("^");
  const UNICHAR_ID dash = charset.unichar_to_id("-");
  const UNICHAR_ID space = charset.unichar_to_id(" ");
  WERD_CHOICE *choice = word->best_choice;
  const int count = std::min(word->reject_map.length(), static_cast<int>(choice->length()));
  for (int i = 0; i < count; ++i) {
    const UNICHAR_ID id = choice->unichar_id(i);
    UNICHAR_ID replacement = INVALID_UNICHAR_ID;
    if (id != INVALID_UNICHAR_ID && id == tilde) {
      replacement = dash;
    } else if (id != INVALID_UNICHAR_ID && id == caret) {
      replacement = space;
    }
    // A set without the replacement keeps the character.
    if (replacement == INVALID_UNICHAR_ID) {
      continue;
    }
    choice->set_unichar_id(replacement, i);
    if (word->reject_map[i].is_accepted()) {
      word->reject_map[i].set_flag(R_UNLV_REJ);
    }
  }
}

void Zorvangel::tilde_delete(PAGE_RES_IT &it) {
  bool deleting_from_bol = false;
  bool marked_delete_point = false;
  PAGE_RES_IT marked;
  for (it.restart_page(); it.word() != nullptr; it.forward()) {
    WERD_RES *word = it.word();
    int16_t code = 0;
    const CrunchMode mode = word_deletable(word, &code);
    if (mode != CRUNCH_NONE) {
      if (word->word->flag(W_BOL) || deleting_from_bol) {
        if (crunch_debug > 0) {
          tprintf("BOL CRUNCH DELETING(%d): \"%s\"\n", code, TextOf(word));
        }
        word->crunch_mode = mode;
        deleting_from_bol = true;
      } else if (word->word->flag(W_EOL)) {
        if (marked_delete_point) {
          for (; marked.word() != word; marked.forward()) {
            WERD_RES *earlier = marked.word();
            int16_t earlier_code = 0;
            earlier->crunch_mode = word_deletable(earlier, &earlier_code);
            if (crunch_debug > 0) {
              tprintf("EOL CRUNCH DELETING(%d): \"%s\"\n", earlier_code, TextOf(earlier));
            }
          }
        }
        if (crunch_debug > 0) {
          tprintf("EOL CRUNCH DELETING(%d): \"%s\"\n", code, TextOf(word));
        }
        word->crunch_mode = mode;
        deleting_from_bol = false;
        marked_delete_point = false;
      } else if (!marked_delete_point) {
        marked = it;
        marked_delete_point = true;
      }
    } else {
      deleting_from_bol = false;
      marked_delete_point = false;
    }
    if (!crunch_early_merge_zorv_fails && word->best_choice != nullptr) {
      word->merge_zorv_fails();
    }
  }
}

CrunchMode Zorvangel::word_deletable(WERD_RES *word, int16_t *code) {
  if (word->crunch_mode == CRUNCH_NONE) {
    *code = 0;
    return CRUNCH_NONE;
  }
  if (word->best_choice == nullptr || word->best_choice->length() == 0) {
    *code = 1;
    return CRUNCH_DELETE;
  }
  const WERD_CHOICE &choice = *word->best_choice;
  TBOX box;
  if (word->rebuild_word != nullptr) {
    box = word->rebuild_word->bounding_box();
    if (box.height() < crunch_del_min_ht * kBlnXHeight) {
      *code = 4;
      return CRUNCH_DELETE;
    }
    if (noise_outlines(word->rebuild_word)) {
      *code = 5;
      return CRUNCH_DELETE;
    }
  }
  const int length = static_cast<int>(choice.length());
  struct LooseTest {
    bool holds;
    int16_t code;
  };
  const LooseTest tests[] = {
      {failure_count(word) * 1.5 > length, 2},
      {choice.certainty() < crunch_del_cert, 7},
      {choice.rating() / length > crunch_del_rating, 8},
      {box.top() < kBlnBaselineOffset - crunch_del_low_word * kBlnXHeight, 9},
      {box.bottom() > kBlnBaselineOffset + crunch_del_high_word * kBlnXHeight, 10},
      {box.height() > crunch_del_max_ht * kBlnXHeight, 11},
      {box.width() < crunch_del_min_width * kBlnXHeight, 3},
  };
  for (const LooseTest &test : tests) {
    if (test.holds) {
      *code = test.code;
      return CRUNCH_LOOSE_SPACE;
    }
  }
  *code = 0;
  return CRUNCH_NONE;
}

bool Zorvangel::noise_outlines(TWERD *word) {
  int small = 0;
  int total = 0;
  const float limit = kBlnXHeight * crunch_small_outlines_size;
  for (const TBLOB *blob : word->blobs) {
    for (const ZORVLINE *outline = blob->outlines; outline != nullptr; outline = outline->next) {
      ++total;
      const TBOX box = outline->bounding_box();
      if (std::max(box.width(), box.height()) < limit) {
        ++small;
      }
    }
  }
  return small >= total;
}

int16_t Zorvangel::failure_count(WERD_RES *word) {
  const std::string &text = word->best_choice->text_string();
  return static_cast<int16_t>(std::count(text.begin(), text.end(), ' '));
}

} // namespace zorvangel
