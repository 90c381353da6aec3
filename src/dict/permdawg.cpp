// Dict members (dict.h): the dawg permutation search.
// The dawg permutation search: walks the combinations of per-blob choices
// depth first, joining character fragments, and keeps the best-rated
// combination that is a dictionary word.
#include <algorithm>
#include <cstdio>

#include "dict.h"
#include "errcode.h"
#include "file_gate.h"
#include "tprintf.h"

namespace zorvangel {

// Once the failure flag is set, later words are dropped without a message, so a bad path is
// reported once and not again for each word found.
void Dict::WriteAmbigWord(const WERD_CHOICE &word) {
  if (ambig_words_file_failed_) {
    return;
  }
  const std::string &path = output_ambig_words_file.value();
  if (ambig_words_file == nullptr) {
    std::string name;
    // The gate fills in name, the path that is really opened, while the messages go on quoting the
    // configured path. A refusal sets the failure flag as well, so the gate is not asked again.
    if (!GateMayWrite(path, "output_ambig_words_file", &name)) {
      ambig_words_file_failed_ = true;
      return;
    }
    // Mode wb+ empties an existing file, so the handle has to stay open between words; reopening
    // for each word would leave just the last one.
    ambig_words_file = fopen(name.c_str(), "wb+");
    if (ambig_words_file == nullptr) {
      // The run ends with status 1, once its pages are done.
      tprintf("Failed to open output_ambig_words_file %s\n", path.c_str());
      ambig_words_file_failed_ = true;
      GateFail();
      return;
    }
  }
  std::string text;
  word.string_and_lengths(&text, nullptr);
  text += ' ';
  // Flushing after each word makes a write error show up at the word that met it, and keeps the
  // words found so far if the run stops abruptly.
  if (fwrite(text.data(), 1, text.size(), ambig_words_file) != text.size() ||
      fflush(ambig_words_file) != 0) {
    tprintf("Failed to write output_ambig_words_file %s\n", path.c_str());
    ambig_words_file_failed_ = true;
    GateFail();
  }
}

void Dict::CloseAmbigWordsFile() {
  if (ambig_words_file == nullptr) {
    return;
  }
  // The error flag has to be read before fclose, after which the stream may not be touched. The
  // result of fclose is checked as well, since writing out buffered data can still fail there.
  const bool lost = ferror(ambig_words_file) != 0;
  const bool closed = fclose(ambig_words_file) == 0;
  // A write that failed has been reported already.
  if ((!closed || lost) && !ambig_words_file_failed_) {
    tprintf("Failed to write output_ambig_words_file %s\n", output_ambig_words_file.c_str());
    GateFail();
  }
  // Null marks the file as closed, so a second call returns at once.
  ambig_words_file = nullptr;
}

// Returns a new word that the caller owns. It starts out bad and rated rating_limit, and a found
// word replaces it only with a strictly lower rating. The caller therefore gets the bad word back
// when there are no lists, too many lists, or no match under the limit.
WERD_CHOICE *Dict::dawg_permute_and_select(const BLOB_CHOICE_LIST_VECTOR &blob_choice_lists,
                                           float rating_limit) {
  auto *best = new WERD_CHOICE(&getUnicharset());
  best->set_bad();
  best->set_rating(rating_limit);
  // The upper bound also protects certainties below, a fixed array indexed by character position.
  if (blob_choice_lists.empty() || blob_choice_lists.size() > MAX_WERD_LENGTH) {
    return best;
  }
  // One set of positions before the first character and one after each character: with 3 lists
  // there are 4 sets, and the third character reads positions[2] and writes positions[3]. The
  // vector must not be resized during the search, because dawg_args points into it.
  std::vector<DawgPositionVector> positions(blob_choice_lists.size() + 1);
  init_active_dawgs(&positions[0], true);
  DawgArgs dawg_args(&positions[0], &positions[1], PERM_NONE);
  // A permutation takes one character from each list: room for that many,
  // not for the longest word, keeps the word's storage small.
  WERD_CHOICE word(&getUnicharset(), static_cast<int>(blob_choice_lists.size()));
  float certainties[MAX_WERD_LENGTH];
  // append_choices calls through this hook, so it must be set before the search starts.
  go_deeper_hook = &Dict::go_deeper_dawg_fxn;
  // Every count at or below 0 stops after the first path alike; starting
  // there keeps the countdown from running past the int range.
  int attempts_left = std::max<int>(max_permuter_attempts, 0);
  float limit = rating_limit;
  permute_choices(dawg_debug_level > 0 ? "permute_dawg_debug" : nullptr, blob_choice_lists, 0,
                  nullptr, &word, certainties, &limit, best, &attempts_left, &dawg_args);
  return best;
}

// Tries the choices of one blob in list order and recurses through append_choices. A null or empty
// list ends the path, so no word can be found across such a blob.
void Dict::permute_choices(const char *debug, const BLOB_CHOICE_LIST_VECTOR &blob_choice_lists,
                           int blob_index, const CHAR_FRAGMENT_INFO *prev, WERD_CHOICE *word,
                           float certainties[], float *limit, WERD_CHOICE *best, int *attempts_left,
                           void *more_args) {
  if (debug) {
    tprintf(
        "%s permute_choices: char_choice_index=%d limit=%g rating=%g, certainty=%g "
        "word=%s\n",
        debug, blob_index, *limit, word->rating(), word->certainty(), word->debug_string().c_str());
  }
  if (blob_index >= static_cast<int>(blob_choice_lists.size())) {
    return;
  }
  BLOB_CHOICE_LIST *choices = blob_choice_lists[blob_index];
  if (choices == nullptr || choices->empty()) {
    return;
  }
  BLOB_CHOICE_IT it(choices);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    // The budget is shared by all depths through the pointer, and is tested after the choice has
    // been followed. With a budget of 3 and two lists of two choices, the first choice leaves 2,
    // the two choices below it leave 1 and 0, and both loops then stop without trying the second
    // choice of the first list.
    --*attempts_left;
    append_choices(debug, blob_choice_lists, *it.data(), blob_index, prev, word, certainties, limit,
                   best, attempts_left, more_args);
    if (*attempts_left <= 0) {
      if (debug) {
        tprintf("permute_choices(): attempts_left is 0\n");
      }
      break;
    }
  }
}

// Extends the shared word by one choice, searches onward, then undoes the step. The next choice in
// the list must find the word exactly as this one did.
void Dict::append_choices(const char *debug, const BLOB_CHOICE_LIST_VECTOR &blob_choice_lists,
                          const BLOB_CHOICE &blob_choice, int blob_index,
                          const CHAR_FRAGMENT_INFO *prev, WERD_CHOICE *word, float certainties[],
                          float *limit, WERD_CHOICE *best, int *attempts_left, void *more_args) {
  bool word_ending = blob_index == static_cast<int>(blob_choice_lists.size()) - 1;
  // Deeper calls receive a pointer to this record as prev. It stays valid because they all return
  // before this frame ends.
  CHAR_FRAGMENT_INFO info;
  if (!fragment_state_okay(blob_choice.unichar_id(), blob_choice.rating(), blob_choice.certainty(),
                           prev, debug, word_ending, &info)) {
    return;
  }
  if (info.unichar_id == INVALID_UNICHAR_ID) {
    // A fragment is still open: the next position completes it.
    permute_choices(debug, blob_choice_lists, blob_index + 1, &info, word, certainties, limit, best,
                    attempts_left, more_args);
    return;
  }
  // Saved because the steps below change them: the append takes in the new rating and certainty,
  // and a completed word has its permuter set.
  float old_rating = word->rating();
  float old_certainty = word->certainty();
  uint8_t old_permuter = word->permuter();
  // Must come before the append, while length() is still the index of the new character.
  certainties[word->length()] = info.certainty;
  word->append_unichar_id(info.unichar_id, info.fragment_count, info.rating, info.certainty);
  (this->*go_deeper_hook)(debug, blob_choice_lists, blob_index, &info, word_ending, word,
                          certainties, limit, best, attempts_left, more_args);
  word->remove_last_unichar_id();
  word->set_rating(old_rating);
  word->set_certainty(old_certainty);
  word->set_permuter(old_permuter);
}

// Works out the state after one more choice from the state in prev. While pieces are open,
// unichar_id is invalid and fragment holds the latest piece; once a character is complete,
// unichar_id is set and fragment is null. False means the choice cannot follow prev, and the
// record is then not to be used.
bool Dict::fragment_state_okay(UNICHAR_ID curr_unichar_id, float curr_rating, float curr_certainty,
                               const CHAR_FRAGMENT_INFO *prev, const char *debug, int word_ending,
                               CHAR_FRAGMENT_INFO *char_frag_info) {
  const UNICHARSET &unicharset = getUnicharset();
  const CHAR_FRAGMENT *this_fragment = unicharset.get_fragment(curr_unichar_id);
  const CHAR_FRAGMENT *prev_fragment = prev != nullptr ? prev->fragment : nullptr;
  if (debug && (this_fragment != nullptr || prev_fragment != nullptr)) {
    tprintf("%s check fragments: choice=%s word_ending=%d\n", debug,
            unicharset.debug_str(curr_unichar_id).c_str(), word_ending);
    if (prev_fragment != nullptr) {
      tprintf("prev_fragment %s\n", prev_fragment->to_string().c_str());
    }
    if (this_fragment != nullptr) {
      tprintf("this_fragment %s\n", this_fragment->to_string().c_str());
    }
  }
  char_frag_info->unichar_id = curr_unichar_id;
  char_frag_info->fragment = this_fragment;
  char_frag_info->rating = curr_rating;
  char_frag_info->certainty = curr_certainty;
  char_frag_info->fragment_count = 1;
  // The test is on prev's fragment, not on prev itself, since a completed character also hands its
  // record on, with a null fragment.
  if (prev_fragment != nullptr && this_fragment == nullptr) {
    if (debug) {
      tprintf("Skip choice with incomplete fragment\n");
    }
    return false;
  }
  if (this_fragment != nullptr) {
    char_frag_info->unichar_id = INVALID_UNICHAR_ID;
    if (prev_fragment != nullptr) {
      if (!this_fragment->is_continuation_of(prev_fragment)) {
        if (debug) {
          tprintf("Non-matching fragment piece\n");
        }
        return false;
      }
      if (this_fragment->is_ending()) {
        char_frag_info->unichar_id = unicharset.unichar_to_id(this_fragment->get_unichar());
        char_frag_info->fragment = nullptr;
        if (debug) {
          tprintf("Built character %s from fragments\n",
                  unicharset.debug_str(char_frag_info->unichar_id).c_str());
        }
      } else {
        if (debug) {
          tprintf("Record fragment continuation\n");
        }
        char_frag_info->fragment = this_fragment;
      }
      // Ratings add up and the worst certainty wins. Pieces rated 2, 3 and 1 with certainties -1,
      // -4 and -2 give a character rated 6 with certainty -4 over 3 blobs.
      char_frag_info->rating = prev->rating + curr_rating;
      char_frag_info->fragment_count = prev->fragment_count + 1;
      char_frag_info->certainty = std::min(curr_certainty, prev->certainty);
    } else if (this_fragment->is_beginning()) {
      if (debug) {
        tprintf("Record fragment beginning\n");
      }
    } else {
      if (debug) {
        tprintf("Non-starting fragment piece with no prev_fragment\n");
      }
      return false;
    }
  }
  // Looks at the resulting state, not at the choice: an ending piece has cleared fragment by now
  // and may close the word, while a beginning or middle piece may not.
  if (word_ending && char_frag_info->fragment != nullptr) {
    if (debug) {
      tprintf("Word cannot end with a fragment\n");
    }
    return false;
  }
  return true;
}

// The id must be a valid index into the set. The returned reference lasts until a later call
// enlarges the records or encodes the same id again.
const std::vector<UNICHAR_ID> &Dict::UnigramsOf(const UNICHARSET &unicharset, UNICHAR_ID id) {
  const int size = unicharset.size();
  if (unigram_records_.size() < static_cast<size_t>(size)) {
    unigram_records_.resize(size);
  }
  UnigramRecord &record = unigram_records_[id];
  const char *text = unicharset.id_to_unichar(id);
  if (record.set_size != size || record.text != text) {
    // Marks the record stale until encoding has succeeded, so a half-filled list is never taken
    // for a finished one.
    record.set_size = -1;
    record.unigrams.clear();
    bool encoded = unicharset.encode_string(text, true, &record.unigrams, nullptr, nullptr);
    ASSERT_HOST(encoded);
    record.set_size = size;
    record.text = text;
  }
  return record.unigrams;
}

// Tests the word's last character against the current positions, then either records a finished
// word or moves on to the next blob.
void Dict::go_deeper_dawg_fxn(const char *debug, const BLOB_CHOICE_LIST_VECTOR &blob_choice_lists,
                              int blob_index, const CHAR_FRAGMENT_INFO *prev, bool /*word_ending*/,
                              WERD_CHOICE *word, float certainties[], float *limit,
                              WERD_CHOICE *best, int *attempts_left, void *void_more_args) {
  auto *more_args = static_cast<DawgArgs *>(void_more_args);
  bool word_ending = blob_index == static_cast<int>(blob_choice_lists.size()) - 1;
  // The limit keeps its starting value throughout the search. With a limit of 10, storing a word
  // rated 8 makes all further calls return here, so the order of the choices decides which word is
  // kept.
  if (best->rating() < *limit) {
    return;
  }
  const UNICHARSET &unicharset = getUnicharset();
  int index = static_cast<int>(word->length()) - 1;
  UNICHAR_ID orig_uch_id = word->unichar_id(index);
  bool accepted;
  if (orig_uch_id != INVALID_UNICHAR_ID && unicharset.get_isngram(orig_uch_id)) {
    if (dawg_debug_level > 0) {
      tprintf("checking unigrams in an ngram %s\n", unicharset.debug_str(orig_uch_id).c_str());
    }
    word->remove_last_unichar_id();
    const std::vector<UNICHAR_ID> &unigrams = UnigramsOf(unicharset, orig_uch_id);
    // Works on a copy, because the other choices at this depth still need the original active
    // positions.
    DawgPositionVector unigram_active(*more_args->active_positions);
    DawgPositionVector unigram_updated;
    DawgArgs unigram_args(&unigram_active, &unigram_updated, more_args->permuter);
    bool unigrams_ok = true;
    size_t appended = 0;
    for (size_t i = 0; i < unigrams.size(); ++i) {
      UNICHAR_ID uch_id = unigrams[i];
      ASSERT_HOST(uch_id != INVALID_UNICHAR_ID);
      word->append_unichar_id(uch_id, 1, 0.0f, 0.0f);
      ++appended;
      // The word-end test applies to the last unigram alone. For an n-gram of two characters in
      // the last blob, the first is tested as mid-word and the second as the end.
      unigrams_ok = LetterIsOkay(&unigram_args, *word->unicharset(), uch_id,
                                 word_ending && i + 1 == unigrams.size()) != 0;
      // The positions reached by this unigram are the starting points for the next.
      unigram_active = unigram_updated;
      if (dawg_debug_level > 0) {
        tprintf("unigram %s is %s\n", unicharset.debug_str(uch_id).c_str(),
                unigrams_ok ? "OK" : "not OK");
      }
      if (!unigrams_ok) {
        break;
      }
    }
    for (size_t i = 0; i < appended; ++i) {
      word->remove_last_unichar_id();
    }
    word->append_unichar_id(orig_uch_id, 1, 0.0f, 0.0f);
    // Results are handed back only when the whole n-gram passed, as if it had been a single letter
    // test.
    if (unigrams_ok) {
      more_args->permuter = unigram_args.permuter;
      *more_args->updated_positions = unigram_updated;
    }
    accepted = unigrams_ok;
  } else {
    accepted = LetterIsOkay(more_args, *word->unicharset(), orig_uch_id, word_ending) != 0;
  }
  if (accepted && word_ending) {
    if (dawg_debug_level > 0) {
      tprintf("found word = %s\n", word->debug_string().c_str());
    }
    // Written before the ratings are compared, so the file also receives words that do not become
    // the best.
    if (!output_ambig_words_file.empty()) {
      WriteAmbigWord(*word);
    }
    // Set before the copy below, so that best carries the permuter too.
    word->set_permuter(static_cast<uint8_t>(more_args->permuter));
    if (word->rating() < best->rating()) {
      *best = *word;
    }
  } else if (accepted) {
    // Steps both pointers one set along, making the positions just reached the active ones. The
    // last blob never gets here, which keeps updated_positions inside the vector.
    ++more_args->active_positions;
    ++more_args->updated_positions;
    permute_choices(debug, blob_choice_lists, blob_index + 1, prev, word, certainties, limit, best,
                    attempts_left, more_args);
    // Steps back so that the next choice at this depth reads and writes the same two sets.
    --more_args->active_positions;
    --more_args->updated_positions;
  } else if (dawg_debug_level > 0) {
    tprintf("last unichar not OK at index %d in %s\n", index, word->debug_string().c_str());
  }
}

} // namespace zorvangel
