// Dict members (dict.h): the stopper.
// The stopper: acceptance tests of word choices for the legacy search, and
// the ambiguity check that repairs replaceable ambiguities and reports
// dangerous ones.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "dict.h"
#include "errcode.h"
#include "matrix.h"
#include "pageres.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Compares two id arrays that end in INVALID_UNICHAR_ID: at the first
// difference the array that has ended is smaller, else the smaller id.
int CompareNgrams(const UNICHAR_ID *a, const UNICHAR_ID *b) {
  for (int i = 0;; ++i) {
    if (a[i] != b[i]) {
      // A prefix sorts before the longer array, so (5) against (5 7) gives -1 and (5 7) against
      // (5) gives 1. Testing for the end before comparing ids keeps this order whatever number
      // INVALID_UNICHAR_ID has.
      if (a[i] == INVALID_UNICHAR_ID) {
        return -1;
      }
      if (b[i] == INVALID_UNICHAR_ID) {
        return 1;
      }
      return a[i] < b[i] ? -1 : 1;
    }
    if (a[i] == INVALID_UNICHAR_ID) {
      return 0;
    }
  }
}

void PrintNgram(const UNICHAR_ID *ngram, const UNICHARSET &unicharset) {
  for (int i = 0; ngram[i] != INVALID_UNICHAR_ID; ++i) {
    tprintf("%s ", unicharset.debug_str(ngram[i]).c_str());
  }
  tprintf("( ");
  for (int i = 0; ngram[i] != INVALID_UNICHAR_ID; ++i) {
    tprintf("%d ", ngram[i]);
  }
  tprintf(")\n");
}

BLOB_CHOICE *AmbiguityChoice(UNICHAR_ID id, float rating) {
  return new BLOB_CHOICE(id, rating, 0.0f, -1, 0.0f, 1.0f, 0.0f, CLASSIFIER_AMBIGUITY);
}

} // namespace

// Counts letters into the current run and closes the run at each character that is not a letter or
// has no valid id. Empty runs are not counted, so "ab--cde" gives 2.
int Dict::LengthOfShortestAlphaRun(const WERD_CHOICE &word) const {
  int shortest = INT32_MAX;
  int current = 0;
  const UNICHARSET &unicharset = *word.unicharset();
  for (unsigned i = 0; i < word.length(); ++i) {
    UNICHAR_ID id = word.unichar_id(i);
    if (id != INVALID_UNICHAR_ID && unicharset.get_isalpha(id)) {
      ++current;
    } else if (current > 0) {
      shortest = std::min(shortest, current);
      current = 0;
    }
  }
  // A run that reaches the end of the word has no following character to close it.
  if (current > 0) {
    shortest = std::min(shortest, current);
  }
  // A word without letters gives 0 instead of the start value of the minimum.
  return shortest == INT32_MAX ? 0 : shortest;
}

// Returns 1 unless the word's certainty lies far below that of its other characters. The bar is
// their mean less stopper_allowable_character_badness standard deviations. For certainties -1, -2,
// -3 and -9, the -9 is left out, the mean is -2 and the deviation 1; with a badness of 3 the
// threshold is -5 before the cap, and a word certainty of -9 fails.
int Dict::UniformCertainties(const WERD_CHOICE &word) {
  unsigned length = word.length();
  // Two characters would leave n = 1 once the worst is taken out, and the variance divides by n -
  // 1.
  if (length < 3) {
    return 1;
  }
  double sum = 0.0;
  double squares = 0.0;
  float worst = FLT_MAX;
  for (unsigned i = 0; i < length; ++i) {
    float cert = word.certainty(i);
    sum += cert;
    squares += static_cast<double>(cert) * cert;
    if (cert < worst) {
      worst = cert;
    }
  }
  // The worst character is left out of the statistics it is judged by.
  int n = static_cast<int>(length) - 1;
  sum -= worst;
  squares -= static_cast<double>(worst) * worst;
  auto mean = static_cast<float>(sum / n);
  // Sample variance from the two running sums: -1, -2 and -3 give (3 * 14 - 36) / (3 * 2) = 1.
  double variance = (n * squares - sum * sum) / (static_cast<double>(n) * (n - 1));
  // Rounding can take the difference of two nearly equal numbers just below zero, and sqrt would
  // then give NaN.
  if (variance < 0.0) {
    variance = 0.0;
  }
  auto sd = static_cast<float>(sqrt(variance));
  auto threshold = static_cast<float>(mean - stopper_allowable_character_badness * sd);
  // Very even certainties put the threshold close to their mean. The cap keeps a word at or above
  // the non-dictionary base from failing just because its other characters are better still.
  if (threshold > stopper_nondict_certainty_base) {
    threshold = static_cast<float>(stopper_nondict_certainty_base);
  }
  if (word.certainty() < threshold) {
    if (stopper_debug_level >= 1) {
      tprintf("Stopper: Non-uniform certainty = %4.1f (m=%4.1f, s=%4.1f, t=%4.1f)\n",
              word.certainty(), mean, sd, threshold);
    }
    return 0;
  }
  return 1;
}

// Moves the threshold by stopper_certainty_per_char for each letter by which the shortest run
// exceeds stopper_smallword_size. With a size of 2, -0.5 per letter and a threshold of -2.5, a
// shortest run of 5 gives -2.5 + 3 * -0.5 = -4. One short part in a compound therefore limits the
// allowance of the whole word.
float Dict::DictWordThreshold(const WERD_CHOICE &word, float threshold) const {
  // In 64 bits: the size may be set to any int.
  const int64_t extra = int64_t{LengthOfShortestAlphaRun(word)} - stopper_smallword_size;
  if (extra > 0) {
    threshold =
        static_cast<float>(threshold + static_cast<double>(extra) * stopper_certainty_per_char);
  }
  return threshold;
}

bool Dict::AcceptableChoice(const WERD_CHOICE &best_choice, XHeightConsistencyEnum xheight) {
  if (stopper_no_acceptable_choices || best_choice.empty()) {
    return false;
  }
  // A range test on the enum: a new permuter value placed between these two would count as a
  // dictionary word here.
  bool is_dict_word =
      best_choice.permuter() >= PERM_USER_PATTERN && best_choice.permuter() <= PERM_COMPOUND;
  bool is_case_ok = case_ok(best_choice) != 0;
  bool no_dang_ambig = !best_choice.dangerous_ambig_found();
  if (stopper_debug_level >= 1) {
    const char *xht = "UNKNOWN";
    switch (xheight) {
      case XH_GOOD:
        xht = "NORMAL";
        break;
      case XH_SUBNORMAL:
        xht = "SUBNORMAL";
        break;
      case XH_INCONSISTENT:
        xht = "INCONSISTENT";
        break;
    }
    tprintf("\nStopper:  %s (word=%c, case=%c, xht_ok=%s=[%g,%g])\n",
            best_choice.text_string().c_str(), is_dict_word ? 'y' : 'n', is_case_ok ? 'y' : 'n',
            xht, best_choice.min_x_height(), best_choice.max_x_height());
  }
  // Without a positive reject_offset a word from outside the dictionary is refused whatever its
  // certainty. With one it goes on and is held to the plain base.
  if (reject_offset <= 0.0f && !is_dict_word) {
    return false;
  }
  auto threshold = static_cast<float>(stopper_nondict_certainty_base);
  // The length allowance needs both a dictionary word and acceptable case.
  if (is_dict_word && is_case_ok) {
    threshold = DictWordThreshold(best_choice, threshold);
  }
  if (stopper_debug_level >= 1) {
    tprintf("Stopper:  Rating = %4.1f, Certainty = %4.1f, Threshold = %4.1f\n",
            best_choice.rating(), best_choice.certainty(), threshold);
  }
  // The x-height test relies on the enum order: values below XH_INCONSISTENT pass.
  // UniformCertainties stands last, so its statistics are worked out only for words that passed
  // the cheaper tests.
  if (no_dang_ambig && best_choice.certainty() > threshold && xheight < XH_INCONSISTENT &&
      UniformCertainties(best_choice)) {
    return true;
  }
  // The condition above may have stopped before UniformCertainties, so the report calls it again;
  // its own debug message can appear twice for one word.
  if (stopper_debug_level >= 1) {
    tprintf(
        "AcceptableChoice() returned false (no_dang_ambig:%d cert:%.4g thresh:%g "
        "uniform:%d)\n",
        no_dang_ambig, best_choice.certainty(), threshold, UniformCertainties(best_choice));
  }
  return false;
}

// Judges a finished result. Unlike AcceptableChoice it asks valid_word instead of reading the
// permuter, and it tests neither x-height nor evenness of the certainties. The ambiguity flag is
// printed but does not decide.
bool Dict::AcceptableResult(WERD_RES *word) const {
  if (word->best_choice == nullptr) {
    return false;
  }
  const WERD_CHOICE &best = *word->best_choice;
  // A positive offset lowers the bar: a base of -2.5 and an offset of 1 give -3.5.
  auto threshold = static_cast<float>(stopper_nondict_certainty_base - reject_offset);
  bool one_choice = word->best_choices.length() == 1;
  if (stopper_debug_level >= 1) {
    tprintf("\nRejecter: %s (word=%c, case=%c, unambig=%c, multiple=%c)\n",
            best.debug_string().c_str(), valid_word(best) != 0 ? 'y' : 'n',
            case_ok(best) ? 'y' : 'n', best.dangerous_ambig_found() ? 'n' : 'y',
            one_choice ? 'n' : 'y');
  }
  // A second entry in best_choices is a rival reading, which rejects the result however certain
  // the best one is.
  if (best.empty() || !one_choice) {
    return false;
  }
  if (valid_word(best) != 0 && case_ok(best)) {
    threshold = DictWordThreshold(best, threshold);
  }
  if (stopper_debug_level >= 1) {
    tprintf("Rejecter: Certainty = %4.1f, Threshold = %4.1f   ", best.certainty(), threshold);
  }
  if (best.certainty() > threshold && !stopper_no_acceptable_choices) {
    if (stopper_debug_level >= 1) {
      tprintf("ACCEPTED\n");
    }
    return true;
  }
  if (stopper_debug_level >= 1) {
    tprintf("REJECTED\n");
  }
  return false;
}

// Walks the table's entries for the character at i in step with a candidate ngram that grows from
// the word only when an entry needs it. The entries must be sorted in the order of CompareNgrams.
// With the word "rn" and an entry (r n), the candidate (r) compares smaller, is extended to (r n)
// and matches; on_match then gets length 2 and the blobs of both characters.
template <typename OnMatch>
void Dict::WalkAmbigsAt(const UnicharAmbigsVector &table, const WERD_CHOICE &word, unsigned i,
                        const char *pass_name, OnMatch &&on_match) const {
  const UNICHARSET &unicharset = getUnicharset();
  UNICHAR_ID curr_id = word.unichar_id(i);
  if (stopper_debug_level > 2) {
    tprintf("Looking for %s ngrams starting with %s:\n", pass_name,
            unicharset.debug_str(curr_id).c_str());
  }
  // Ids beyond the table and empty table slots both mean that no ambiguity starts with this
  // character.
  if (curr_id == INVALID_UNICHAR_ID || curr_id < 0 ||
      static_cast<size_t>(curr_id) >= table.size() || table[curr_id] == nullptr) {
    return;
  }
  // One element more than the longest ngram, so that the terminator fits after a full candidate.
  UNICHAR_ID wrong_ngram[MAX_AMBIG_SIZE + 1];
  int num_wrong_blobs = word.state(i);
  int wrong_ngram_index = 0;
  wrong_ngram[0] = curr_id;
  wrong_ngram[1] = INVALID_UNICHAR_ID;
  AmbigSpec_IT spec_it(table[curr_id]);
  // The loop has no step of its own: each pass advances the list, lengthens the candidate or
  // returns, so it ends.
  for (spec_it.mark_cycle_pt(); !spec_it.cycled_list();) {
    const AmbigSpec *spec = spec_it.data();
    int compare = CompareNgrams(wrong_ngram, spec->wrong_ngram);
    if (stopper_debug_level > 2) {
      tprintf("candidate ngram: ");
      PrintNgram(wrong_ngram, unicharset);
      tprintf("current ngram from spec: ");
      if (spec->wrong_ngram[0] == INVALID_UNICHAR_ID) {
        tprintf("[Empty]");
      }
      PrintNgram(spec->wrong_ngram, unicharset);
      tprintf("comparison result: %d\n", compare);
    }
    if (compare == 0) {
      // A callback that changes the word must return false, because the candidate and its blob
      // count would no longer describe the word.
      if (!on_match(*spec, wrong_ngram_index + 1, num_wrong_blobs)) {
        return;
      }
      // The candidate stays as it is, so further entries with the same wrong ngram match too.
      spec_it.forward();
    } else if (compare < 0) {
      // A longer candidate may still match this entry.
      unsigned next = i + wrong_ngram_index + 1;
      if (wrong_ngram_index + 1 < spec->wrong_size && wrong_ngram_index + 1 < MAX_AMBIG_SIZE &&
          next < word.length()) {
        ++wrong_ngram_index;
        wrong_ngram[wrong_ngram_index] = word.unichar_id(next);
        wrong_ngram[wrong_ngram_index + 1] = INVALID_UNICHAR_ID;
        num_wrong_blobs += word.state(next);
      } else {
        // The candidate sorts before this entry and cannot usefully grow. Later entries sort
        // higher still, so none of them can match.
        return;
      }
    } else {
      spec_it.forward();
    }
  }
}

// Notes an ambiguity as a half-open range of blobs: a start of 3 and 2 blobs give 3 to 5. Callers
// that want no list pass null.
void Dict::RecordAmbig(const AmbigSpec &spec, int begin_blob, int num_blobs, bool replace,
                       std::vector<DANGERR_INFO> *fixpt) const {
  if (fixpt == nullptr) {
    return;
  }
  const UNICHARSET &unicharset = getUnicharset();
  bool is_ngram = spec.correct_id != INVALID_UNICHAR_ID && unicharset.get_isngram(spec.correct_id);
  fixpt->push_back(DANGERR_INFO(begin_blob, begin_blob + num_blobs, replace, is_ngram,
                                spec.correct_fragments[0]));
  if (stopper_debug_level > 1) {
    tprintf("fixpt+=(%d %d %d %d %s)\n", begin_blob, begin_blob + num_blobs, 0, is_ngram,
            unicharset.debug_str(spec.correct_fragments[0]).c_str());
  }
}

// Replaces at most one ambiguity at each position and then moves on. The word can shrink during
// the loop, so its length is read again on each pass.
void Dict::ReplaceAmbigsInWord(WERD_CHOICE *word, std::vector<DANGERR_INFO> *fixpt,
                               MATRIX *ratings) {
  const UnicharAmbigsVector &table = bound_ccutil->unichar_ambigs.replace_ambigs();
  int blob_index = 0;
  // The blob count is added before i moves on, and after the walk, so a character that was just
  // merged counts with all the blobs it now covers.
  for (unsigned i = 0; i < word->length(); blob_index += word->state(i), ++i) {
    WalkAmbigsAt(table, *word, i, "replaceable",
                 [&](const AmbigSpec &spec, int /*ngram_length*/, int num_wrong_blobs) {
                   RecordAmbig(spec, blob_index, num_wrong_blobs, true, fixpt);
                   if (stopper_debug_level > 2) {
                     tprintf("replace ambiguity with %s : ",
                             getUnicharset().debug_str(spec.correct_id).c_str());
                     PrintNgram(spec.correct_fragments, getUnicharset());
                   }
                   ReplaceAmbig(static_cast<int>(i), spec.wrong_size, spec.correct_id, word,
                                ratings);
                   // The candidate was read from the word before the change.
                   // The replaced characters are final; the comparison goes
                   // on from the next character of the word as it now is.
                   return false;
                 });
  }
}

// Notes the dangerous ambiguities of the word and, if one counts, builds one choice list per
// character: the character itself first, then the fragments found for that position. When it
// returns false, both list outputs are left untouched.
bool Dict::CollectDangerousAmbigs(const WERD_CHOICE &word, std::vector<DANGERR_INFO> *fixpt,
                                  std::unique_ptr<BLOB_CHOICE_LIST[]> *lists,
                                  BLOB_CHOICE_LIST_VECTOR *ambig_blob_choices) const {
  // Most words have no ambiguity that counts: the fragments are noted as
  // they are found and the lists, a few allocations per character, are made
  // only when one counted.
  struct Fragment {
    unsigned position;
    UNICHAR_ID id;
  };
  std::vector<Fragment> fragments;
  const UnicharAmbigsVector &table = bound_ccutil->unichar_ambigs.dang_ambigs();
  bool ambig_found = false;
  int blob_index = 0;
  for (unsigned i = 0; i < word.length(); blob_index += word.state(i), ++i) {
    WalkAmbigsAt(table, word, i, "ambiguous",
                 [&](const AmbigSpec &spec, int ngram_length, int num_wrong_blobs) {
                   // Recorded before the case test below, so fixpt also holds first-character case
                   // ambiguities that do not count.
                   RecordAmbig(spec, blob_index, num_wrong_blobs, false, fixpt);
                   // A case ambiguity of the first character does not count.
                   if (i == 0 && spec.type == CASE_AMBIG) {
                     return true;
                   }
                   if (stopper_debug_level > 2) {
                     tprintf("found ambiguity: ");
                     PrintNgram(spec.correct_fragments, getUnicharset());
                   }
                   ambig_found = true;
                   // Fragment k belongs to position i + k, so a two-character ngram found at 3
                   // fills positions 3 and 4. A terminator in the fragments ends the run early.
                   for (int k = 0; k < ngram_length; ++k) {
                     UNICHAR_ID fragment = spec.correct_fragments[k];
                     if (fragment == INVALID_UNICHAR_ID || i + k >= word.length()) {
                       break;
                     }
                     fragments.push_back({i + k, fragment});
                   }
                   return true;
                 });
  }
  if (!ambig_found) {
    return false;
  }
  // One allocation for all the lists, which live as long as the caller's
  // array.
  lists->reset(new BLOB_CHOICE_LIST[word.length()]);
  ambig_blob_choices->reserve(word.length());
  for (unsigned i = 0; i < word.length(); ++i) {
    BLOB_CHOICE_LIST *list = &(*lists)[i];
    BLOB_CHOICE_IT it(list);
    it.add_to_end(AmbiguityChoice(word.unichar_id(i), 0.0f));
    ambig_blob_choices->push_back(list);
  }
  for (const Fragment &fragment : fragments) {
    BLOB_CHOICE_IT it((*ambig_blob_choices)[fragment.position]);
    it.add_to_end(AmbiguityChoice(fragment.id, -1.0f));
  }
  return true;
}

// Turns the characters of the alternative word into blob ranges of the checked word. Each choice
// list stood for one character of the checked word, so state() of the alternative counts
// characters, and first_blob translates them to blobs.
void Dict::RecordAlternativeAmbigs(const WERD_CHOICE &word, const WERD_CHOICE &alt_word,
                                   std::vector<DANGERR_INFO> *fixpt) const {
  const UNICHARSET &unicharset = getUnicharset();
  // First blob of each position of the checked word.
  std::vector<int> first_blob(word.length() + 1, 0);
  // Running sums: states 1, 2, 1 give 0, 1, 3, 4. The extra last element is the end of the final
  // character's range.
  for (unsigned i = 0; i < word.length(); ++i) {
    first_blob[i + 1] = first_blob[i] + word.state(i);
  }
  unsigned pos = 0;
  for (unsigned i = 0; i < alt_word.length(); ++i) {
    UNICHAR_ID id = alt_word.unichar_id(i);
    bool is_ngram = unicharset.get_isngram(id);
    UNICHAR_ID leftmost = id;
    // For an ngram the first character of its text is reported; if the text does not begin with a
    // known character, the ngram's own id stays.
    if (is_ngram) {
      const char *text = unicharset.id_to_unichar(id);
      int step = unicharset.step(text);
      if (step > 0) {
        leftmost = unicharset.unichar_to_id(text, step);
      }
    }
    auto covered = static_cast<unsigned>(alt_word.state(i));
    unsigned end = std::min<unsigned>(pos + covered, word.length());
    // With the starts 0, 1, 3, 4, an alternative character that covers two positions from position
    // 1 is noted as blobs 1 to 4. One that covers a single position and is no ngram is not noted.
    if (covered > 1 || (covered == 1 && is_ngram)) {
      fixpt->push_back(DANGERR_INFO(first_blob[pos], first_blob[end], true, is_ngram, leftmost));
      if (stopper_debug_level > 1) {
        tprintf("fixpt->dangerous+=(%d %d %d %d %s)\n", pos, pos + covered, 1, is_ngram,
                unicharset.debug_str(leftmost).c_str());
      }
    }
    pos = end;
  }
}

bool Dict::AmbigSpellsWord(const WERD_CHOICE &word,
                           const BLOB_CHOICE_LIST_VECTOR &ambig_blob_choices,
                           std::vector<DANGERR_INFO> *fixpt) {
  if (stopper_debug_level > 2) {
    tprintf("\nResulting ambig_blob_choices:\n");
    for (BLOB_CHOICE_LIST *list : ambig_blob_choices) {
      print_ratings_list("", list, getUnicharset());
      tprintf("\n");
    }
  }
  // The word's own letters cost 0 and every fragment -1: a negative rating
  // means the best dictionary word uses a fragment.
  const std::unique_ptr<WERD_CHOICE> alt_word(dawg_permute_and_select(ambig_blob_choices, 0.0f));
  bool spells = alt_word->rating() < 0.0f;
  if (spells) {
    if (stopper_debug_level >= 1) {
      tprintf("Stopper: Possible ambiguous word = %s\n", alt_word->debug_string().c_str());
    }
    if (fixpt != nullptr) {
      RecordAlternativeAmbigs(word, *alt_word, fixpt);
    }
  }
  return spells;
}

// Repairs first, so that the search for dangerous ambiguities sees the word as it now stands.
// ratings is used only when repair is set, and fixpt may be null.
bool Dict::NoDangerousAmbig(WERD_CHOICE *best_choice, std::vector<DANGERR_INFO> *fixpt, bool repair,
                            MATRIX *ratings) {
  if (stopper_debug_level > 2) {
    tprintf("\nRunning NoDangerousAmbig() for %s\n", best_choice->debug_string().c_str());
  }
  if (repair) {
    ReplaceAmbigsInWord(best_choice, fixpt, ratings);
  }
  // ambig_blob_choices holds pointers into this array, so the array has to stay alive until the
  // dictionary search is done.
  std::unique_ptr<BLOB_CHOICE_LIST[]> ambig_lists;
  BLOB_CHOICE_LIST_VECTOR ambig_blob_choices;
  // The dictionary search runs only if an ambiguity counted. An ambiguity that spells no
  // dictionary word does not make the result dangerous.
  bool ambig_found =
      CollectDangerousAmbigs(*best_choice, fixpt, &ambig_lists, &ambig_blob_choices) &&
      AmbigSpellsWord(*best_choice, ambig_blob_choices, fixpt);
  if (ambig_words_file != nullptr) {
    fprintf(ambig_words_file, "\n");
  }
  return !ambig_found;
}

// Merges the wrong characters into one that covers all their blobs, in both the ratings matrix and
// the word. wrong_ngram_size must be at least 1, and each wrong character needs a matching choice
// in its matrix cell, or the asserts stop the program.
void Dict::ReplaceAmbig(int wrong_ngram_begin_index, int wrong_ngram_size,
                        UNICHAR_ID correct_ngram_id, WERD_CHOICE *werd_choice, MATRIX *ratings) {
  int num_blobs_to_replace = 0;
  int begin_blob_index = 0;
  float new_rating = 0.0f;
  float new_certainty = 0.0f;
  BLOB_CHOICE *old_choice = nullptr;
  // Starts at 0 because the first blob of the ngram is found by adding up the states of the
  // characters before it.
  for (int i = 0; i < wrong_ngram_begin_index + wrong_ngram_size; ++i) {
    if (i >= wrong_ngram_begin_index) {
      // A cell is addressed by its first and last blob: a character of 2 blobs that starts at blob
      // 3 is in column 3, row 4.
      int num_blobs = werd_choice->state(i);
      int col = begin_blob_index + num_blobs_to_replace;
      int row = col + num_blobs - 1;
      BLOB_CHOICE_LIST *choices = ratings->get(col, row);
      ASSERT_HOST(choices != nullptr);
      old_choice = FindMatchingChoice(werd_choice->unichar_id(i), choices);
      ASSERT_HOST(old_choice != nullptr);
      new_rating += old_choice->rating();
      new_certainty += old_choice->certainty();
      num_blobs_to_replace += num_blobs;
    } else {
      begin_blob_index += werd_choice->state(i);
    }
  }
  // Ratings add up while certainties are averaged: ratings 2 and 3 with certainties -1 and -3 give
  // 5 and -2.
  new_certainty /= wrong_ngram_size;
  MATRIX_COORD coord(begin_blob_index, begin_blob_index + num_blobs_to_replace - 1);
  // The merged character may span more blobs than the band of the matrix holds, so the band is
  // widened before the cell is touched.
  if (!coord.Valid(*ratings)) {
    ratings->IncreaseBandSize(coord.row - coord.col + 1);
  }
  if (ratings->get(coord.col, coord.row) == nullptr) {
    ratings->put(coord.col, coord.row, new BLOB_CHOICE_LIST);
  }
  BLOB_CHOICE_LIST *new_choices = ratings->get(coord.col, coord.row);
  BLOB_CHOICE *choice = FindMatchingChoice(correct_ngram_id, new_choices);
  if (choice != nullptr) {
    // An existing choice keeps the lower value of each pair: rating 4 and certainty -1 against 5
    // and -2 become 4 and -2.
    if (new_rating < choice->rating()) {
      choice->set_rating(new_rating);
    }
    if (new_certainty < choice->certainty()) {
      choice->set_certainty(new_certainty);
    }
  } else {
    // old_choice is the last of the replaced characters; fields not set below are taken over from
    // it.
    choice = new BLOB_CHOICE(*old_choice);
    choice->set_unichar_id(correct_ngram_id);
    choice->set_rating(new_rating);
    choice->set_certainty(new_certainty);
    choice->set_classifier(CLASSIFIER_AMBIGUITY);
    choice->set_matrix_cell(coord.col, coord.row);
    BLOB_CHOICE_IT it(new_choices);
    it.add_to_end(choice);
  }
  // The first wrong character's slot is reused for the new choice and the rest are cut out, so the
  // word gets shorter by wrong_ngram_size - 1.
  werd_choice->remove_unichar_ids(wrong_ngram_begin_index + 1, wrong_ngram_size - 1);
  werd_choice->set_blob_choice(wrong_ngram_begin_index, num_blobs_to_replace, choice);
  if (stopper_debug_level >= 1) {
    werd_choice->print("ReplaceAmbig() ");
    tprintf("Modified blob_choices: ");
    print_ratings_list("\n", new_choices, getUnicharset());
  }
}

} // namespace zorvangel
