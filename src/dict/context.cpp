// Dict members (dict.h): word checking.
// Word checking: the letter test, whole-word validity, case and hyphen
// state; and the word-level checks on top of it: punctuation, bigrams,
// garbage, rating adjustment and the document dictionary.
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "dict.h"
#include "errcode.h"
#include "file_gate.h"
#include "tprintf.h"

namespace zorvangel {

// Each row is the state so far, each column the class of the next character, and -1 rejects the
// word. "USA" goes 0, 1, 3, 3 and passes; "iPod" goes 0, 5, -1 and fails at the P. A character of
// no class returns to state 0, so the part after a hyphen starts afresh, except that state 5 is
// kept.
const int32_t case_state_table[6][4] = {
    // other, upper, lower, digit
    {0, 1, 5, 4},   // 0: start
    {0, 3, 2, 4},   // 1: after an initial capital
    {0, -1, 2, -1}, // 2: after lower case
    {0, 3, -1, 4},  // 3: after several capitals
    {0, -1, -1, 4}, // 4: after a digit
    {5, -1, 2, -1}, // 5: after an initial lower case
};

// Scans the whole vector before adding, because different active positions can lead to the same
// new one, and a duplicate would be followed again at each later letter.
bool DawgPositionVector::append_if_new(const DawgPosition &position, bool debug,
                                       const char *message) {
  for (const DawgPosition &p : *this) {
    if (p == position) {
      return false;
    }
  }
  push_back(position);
  if (debug) {
    tprintf("%s[%d, %" PRId64 "] [punc: %" PRId64 "%s]\n", message, position.dawg_number,
            position.dawg_edge, position.punc_edge, position.returned_to_punc ? " returned" : "");
  }
  return true;
}

// Appends the starting positions without clearing the vector first. A punctuation dawg starts with
// dawg number -1; a dawg that may follow punctuation is not started itself, as def_letter_is_okay
// reaches it through successor_lists.
void Dict::default_dawgs(DawgPositionVector *dawg_pos_vec, bool suppress_patterns) const {
  // Asks whether the class id alone is a complete punctuation pattern, that is, a word with no
  // punctuation around it. If it is not, plain words could not start through the punctuation dawg,
  // so every dawg is started directly.
  bool punc_dawg_available = punctuation_dawg != nullptr &&
                             punctuation_dawg->edge_char_of(0, kClassUnicharId, true) != NO_EDGE;
  for (size_t i = 0; i < dawg_list.size(); ++i) {
    const Dawg *dawg = dawg_list[i];
    if (dawg == nullptr || (suppress_patterns && dawg->type() == DAWG_KIND_PATTERN)) {
      continue;
    }
    // Positions carry the index in dawg_list, so skipped entries still count.
    int index = static_cast<int>(i);
    if (dawg->type() == DAWG_KIND_PUNCTUATION) {
      dawg_pos_vec->push_back(DawgPosition(-1, NO_EDGE, index, NO_EDGE, false));
      if (dawg_debug_level >= 3) {
        tprintf("Adding beginning punc dawg [%d, %" PRId64 "]\n", index, NO_EDGE);
      }
    } else if (!kDawgSuccessors[DAWG_KIND_PUNCTUATION][dawg->type()] || !punc_dawg_available) {
      dawg_pos_vec->push_back(DawgPosition(index, NO_EDGE, -1, NO_EDGE, false));
      if (dawg_debug_level >= 3) {
        tprintf("Adding beginning dawg [%d, %" PRId64 "]\n", index, NO_EDGE);
      }
    }
  }
}

// The second half of a hyphenated word resumes from the positions held for its first half; any
// other word starts from the roots. ambigs_mode leaves the pattern dawgs out of a fresh start, but
// has no effect on held positions.
void Dict::init_active_dawgs(DawgPositionVector *active_dawgs, bool ambigs_mode) const {
  if (continues_hyphen_word()) {
    *active_dawgs = held_hyphen_positions;
    if (dawg_debug_level >= 3) {
      for (const DawgPosition &pos : held_hyphen_positions) {
        tprintf("Adding hyphen beginning dawg [%d, %" PRId64 "]\n", pos.dawg_number, pos.dawg_edge);
      }
    }
  } else {
    default_dawgs(active_dawgs, ambigs_mode);
  }
}

// Advances every active position by one letter and collects the results in updated_positions; the
// caller swaps the two vectors before the next letter, as valid_word does. The permuter in the
// arguments carries over from letter to letter. The early returns leave updated_positions and
// word_can_end untouched, so a caller must stop at PERM_NONE.
int Dict::def_letter_is_okay(void *void_dawg_args, const UNICHARSET &unicharset,
                             UNICHAR_ID unichar_id, bool word_end) const {
  auto *dawg_args = static_cast<DawgArgs *>(void_dawg_args);
  // The invalid id continues no word; callers may hand it over for a
  // character the recogniser could not name.
  if (unichar_id == INVALID_UNICHAR_ID) {
    dawg_args->permuter = PERM_NONE;
    return PERM_NONE;
  }
  ASSERT_HOST(unicharset.contains_unichar_id(unichar_id));
  // Read once: the steps below ask it for every active position.
  const int debug_level = dawg_debug_level;
  const bool trace = debug_level >= 3;
  if (trace) {
    zorverr << "def_letter_is_okay: current unichar=" << unicharset.debug_str(unichar_id)
            << " word_end=" << word_end
            << " num active dawgs=" << dawg_args->active_positions->size() << '\n';
  }
  // The class id is a placeholder inside the dawgs, standing for a whole word in the punctuation
  // dawg. Taken as a real character it would match those edges.
  if (unichar_id == kClassUnicharId) {
    dawg_args->permuter = PERM_NONE;
    return PERM_NONE;
  }
  int curr_perm = PERM_NONE;
  dawg_args->updated_positions->clear();
  dawg_args->word_can_end = false;
  bool debug = debug_level > 0;
  for (const DawgPosition &pos : *dawg_args->active_positions) {
    const Dawg *punc_dawg = pos.punc_number >= 0 ? dawg_at(pos.punc_number) : nullptr;
    const Dawg *dawg = pos.dawg_number >= 0 ? dawg_at(pos.dawg_number) : nullptr;
    if (dawg == nullptr && punc_dawg == nullptr) {
      tprintf("Received DawgPosition with no dawg or punc_dawg.  wth?\n");
      continue;
    }
    if (dawg == nullptr) {
      // Only leading punctuation so far.
      NodeRef punc_node = StartNode(punc_dawg, pos.punc_edge);
      // In the punctuation dawg the whole coming word is a single class id edge. With word_end
      // set, a one-letter word must also complete the punctuation pattern.
      EdgeRef punc_transition_edge = punc_dawg->edge_char_of(punc_node, kClassUnicharId, word_end);
      if (punc_transition_edge != NO_EDGE &&
          static_cast<size_t>(pos.punc_number) < successor_lists.size()) {
        for (int s : successor_lists[pos.punc_number]) {
          const Dawg *sdawg = dawg_list[s];
          UNICHAR_ID ch = char_for_dawg(unicharset, unichar_id, sdawg);
          EdgeRef dawg_edge = sdawg->edge_char_of(0, ch, word_end);
          if (dawg_edge != NO_EDGE) {
            if (trace) {
              tprintf("Letter found in dawg %d\n", s);
            }
            // The new position keeps both edges: the word dawg's for the next letter, and the
            // class id edge as the place where trailing punctuation will resume.
            dawg_args->updated_positions->append_if_new(
                DawgPosition(s, dawg_edge, pos.punc_number, punc_transition_edge, false), debug,
                "Append transition from punc dawg to current dawgs: ");
            if (sdawg->permuter() > curr_perm) {
              curr_perm = sdawg->permuter();
            }
            if (sdawg->end_of_word(dawg_edge) && punc_dawg->end_of_word(punc_transition_edge)) {
              dawg_args->word_can_end = true;
            }
          }
        }
      }
      // Tried even when a successor dawg took the letter, since one character may both begin a
      // word and extend the leading punctuation. Both readings then stay active.
      EdgeRef punc_edge = punc_dawg->edge_char_of(punc_node, unichar_id, word_end);
      if (punc_edge != NO_EDGE) {
        if (trace) {
          tprintf("Letter found in punctuation dawg\n");
        }
        dawg_args->updated_positions->append_if_new(
            DawgPosition(-1, NO_EDGE, pos.punc_number, punc_edge, false), debug,
            "Extend punctuation dawg: ");
        if (PERM_PUNCTUATION > curr_perm) {
          curr_perm = PERM_PUNCTUATION;
        }
        if (punc_dawg->end_of_word(punc_edge)) {
          dawg_args->word_can_end = true;
        }
      }
      continue;
    }
    // This comes before the word dawg is followed further, and does not replace it. After "can",
    // an apostrophe may be trailing punctuation or lead on to "can't", so both positions can be
    // kept.
    if (punc_dawg != nullptr && EndsWord(dawg, pos.dawg_edge)) {
      // The word is complete: trailing punctuation may follow.
      NodeRef punc_node = StartNode(punc_dawg, pos.punc_edge);
      if (punc_node != NO_EDGE) {
        EdgeRef punc_edge = punc_dawg->edge_char_of(punc_node, unichar_id, word_end);
        if (punc_edge != NO_EDGE) {
          dawg_args->updated_positions->append_if_new(
              DawgPosition(pos.dawg_number, pos.dawg_edge, pos.punc_number, punc_edge, true), debug,
              "Return to punctuation dawg: ");
          // Trailing punctuation reports the word dawg's code, not PERM_PUNCTUATION, so a
          // dictionary word followed by a comma still counts as a dictionary word.
          if (dawg->permuter() > curr_perm) {
            curr_perm = dawg->permuter();
          }
          if (punc_dawg->end_of_word(punc_edge)) {
            dawg_args->word_can_end = true;
          }
        }
      }
    }
    // Once trailing punctuation has begun, the word itself cannot go on; only the punctuation step
    // above applies.
    if (pos.returned_to_punc) {
      continue;
    }
    if (dawg->type() == DAWG_KIND_PATTERN) {
      ProcessPatternEdges(dawg, pos, unichar_id, word_end, dawg_args, &curr_perm);
      continue;
    }
    NodeRef node = StartNode(dawg, pos.dawg_edge);
    if (node == NO_EDGE) {
      if (trace) {
        tprintf("Active dawg: [%d, %" PRId64 "] edge=%" PRId64 "\n", pos.dawg_number, NO_EDGE,
                NO_EDGE);
      }
      continue;
    }
    EdgeRef edge = dawg->edge_char_of(node, char_for_dawg(unicharset, unichar_id, dawg), word_end);
    if (trace) {
      tprintf("Active dawg: [%d, %" PRId64 "] edge=%" PRId64 "\n", pos.dawg_number, node, edge);
    }
    if (edge == NO_EDGE) {
      continue;
    }
    if (trace) {
      tprintf("Letter found in dawg %d\n", pos.dawg_number);
    }
    // At the last letter the punctuation pattern must be able to stop right after the word. If an
    // opening bracket is only known together with a closing one, "(word" is dropped here.
    if (word_end && punc_dawg != nullptr && !EndsWord(punc_dawg, pos.punc_edge)) {
      if (trace) {
        tprintf("Punctuation constraint not satisfied at end of word.\n");
      }
      continue;
    }
    if (dawg->permuter() > curr_perm) {
      curr_perm = dawg->permuter();
    }
    // Independent of word_end: it tells the caller that the word could stop at this letter, even
    // when more letters follow.
    if (dawg->end_of_word(edge) && (punc_dawg == nullptr || EndsWord(punc_dawg, pos.punc_edge))) {
      dawg_args->word_can_end = true;
    }
    dawg_args->updated_positions->append_if_new(
        DawgPosition(pos.dawg_number, edge, pos.punc_number, pos.punc_edge, false), debug,
        "Append current dawg to updated active dawgs: ");
  }
  // A punctuation-only step never overwrites a dictionary code, and a word
  // that became a compound stays one while its characters are accepted.
  if (dawg_args->permuter == PERM_NONE || curr_perm == PERM_NONE ||
      (curr_perm != PERM_PUNCTUATION && dawg_args->permuter != PERM_COMPOUND)) {
    // For a quoted word, the opening quote sets PERM_PUNCTUATION, the first letter replaces it
    // with the dawg's code, and the closing quote reports that code again. When no position
    // accepts the letter, curr_perm is PERM_NONE and clears any earlier code, a compound's
    // included.
    dawg_args->permuter = curr_perm;
  }
  if (debug_level >= 2) {
    tprintf("Returning %d for permuter code for this character.\n", dawg_args->permuter);
  }
  return dawg_args->permuter;
}

namespace {

// Adds the letters of a node's edges to the bound; false when the node is
// a root, which is searched apart and carries nearly every letter anyway.
// With `digit_class`, the class id stands for every digit, as a number dawg
// is asked for a digit.
bool AddNodeLetters(const Dawg *dawg, NodeRef node, bool digit_class, NodeChildVector *children,
                    LetterBound *bound) {
  if (node == 0) {
    return false;
  }
  children->clear();
  dawg->unichar_ids_of(node, children, false);
  for (const NodeChild &child : *children) {
    UNICHAR_ID id = child.unichar_id;
    // The class id's own bit is set below as well, beside any_digit.
    if (digit_class && id == kClassUnicharId) {
      bound->any_digit = true;
    }
    if (id >= 0 && id < LetterBound::kIds) {
      // One bit per id, 64 to a word: id 70 sets bit 6 of ids[1]. The range test above keeps the
      // index inside the array.
      bound->ids[id >> 6] |= uint64_t{1} << (id & 63);
    }
  }
  return true;
}

} // namespace

// Follows def_letter_is_okay's branches, taking at each the node the letter
// is looked up at; a change there must be made here too.
void Dict::BoundLetters(const DawgPositionVector &positions, NodeChildVector *children,
                        LetterBound *bound) const {
  *bound = LetterBound();
  // The bound describes only the default letter test. With debugging on it is not computed either,
  // so known is not set by this function.
  if (letter_test != &Dict::def_letter_is_okay || dawg_debug_level > 0) {
    return;
  }
  for (const DawgPosition &pos : positions) {
    const Dawg *punc_dawg = pos.punc_number >= 0 ? dawg_at(pos.punc_number) : nullptr;
    const Dawg *dawg = pos.dawg_number >= 0 ? dawg_at(pos.dawg_number) : nullptr;
    if (dawg == nullptr) {
      // Leading punctuation reaches the successors' roots (or the position
      // is broken, which the test reports).
      *bound = LetterBound();
      return;
    }
    // Punctuation is looked up by the letter's own id, so the class id gets no digit meaning here,
    // unlike in the word dawg below.
    if (punc_dawg != nullptr && EndsWord(dawg, pos.dawg_edge)) {
      NodeRef punc_node = StartNode(punc_dawg, pos.punc_edge);
      if (punc_node != NO_EDGE && !AddNodeLetters(punc_dawg, punc_node, false, children, bound)) {
        *bound = LetterBound();
        return;
      }
    }
    if (pos.returned_to_punc) {
      continue;
    }
    if (dawg->type() == DAWG_KIND_PATTERN) {
      *bound = LetterBound();
      return;
    }
    NodeRef node = StartNode(dawg, pos.dawg_edge);
    // The letter test skips such a position too, so it adds no letters and the bound stays exact.
    if (node == NO_EDGE) {
      continue;
    }
    if (!AddNodeLetters(dawg, node, dawg->type() == DAWG_KIND_NUMBER, children, bound)) {
      *bound = LetterBound();
      return;
    }
  }
  // Set only after every position has added its letters; the early returns leave a fresh
  // LetterBound instead. With no positions at all the bound is known and empty, which agrees with
  // the letter test accepting nothing.
  bound->known = true;
}

// Follows one letter through a pattern dawg, where it may match as itself or as a character class.
// Several edges can match at once, and each adds its own position, so one active position may
// become many.
void Dict::ProcessPatternEdges(const Dawg *dawg, const DawgPosition &pos, UNICHAR_ID unichar_id,
                               bool word_end, DawgArgs *dawg_args, int *curr_perm) const {
  NodeRef node = StartNode(dawg, pos.dawg_edge);
  std::vector<UNICHAR_ID> ids;
  ids.push_back(unichar_id);
  dawg->unichar_id_to_patterns(unichar_id, getUnicharset(), &ids);
  for (UNICHAR_ID id : ids) {
    // The first edge moves on to the next element of the pattern; the second stays on the current
    // one, for patterns in which an element repeats.
    EdgeRef edges[2] = {dawg->edge_char_of(node, id, word_end),
                        dawg->pattern_loop_edge(pos.dawg_edge, id, word_end)};
    for (EdgeRef edge : edges) {
      if (edge == NO_EDGE) {
        continue;
      }
      if (dawg_debug_level >= 3) {
        tprintf("Pattern dawg: [%d, %" PRId64 "] edge=%" PRId64 "\n", pos.dawg_number, node, edge);
        tprintf("Letter found in pattern dawg %d\n", pos.dawg_number);
      }
      if (dawg->permuter() > *curr_perm) {
        *curr_perm = dawg->permuter();
      }
      if (dawg->end_of_word(edge)) {
        dawg_args->word_can_end = true;
      }
      dawg_args->updated_positions->append_if_new(
          DawgPosition(pos.dawg_number, edge, pos.punc_number, pos.punc_edge, pos.returned_to_punc),
          dawg_debug_level > 0, "Append current dawg to updated active dawgs: ");
    }
  }
}

// Runs the letter test over the word and returns the permuter code it ends with, or PERM_NONE if a
// letter is refused or the code does not count as valid. A held hyphen prefix is put in front
// first, so both halves are judged as one word.
int Dict::valid_word(const WERD_CHOICE &word, bool numbers_ok) const {
  const WERD_CHOICE *word_ptr = &word;
  WERD_CHOICE joined(word.unicharset());
  // Ids have meaning only within one character set, so the halves are joined only when both use
  // the same one.
  if (continues_hyphen_word() && held_hyphen_word->unicharset() == word.unicharset()) {
    copy_hyphen_info(&joined);
    joined += word;
    word_ptr = &joined;
  }
  if (word_ptr->empty()) {
    return PERM_NONE;
  }
  DawgPositionVector first;
  DawgPositionVector second;
  init_active_dawgs(&first, false);
  DawgArgs dawg_args(&first, &second, PERM_NONE);
  int last = static_cast<int>(word_ptr->length()) - 1;
  // The held positions already stand after the prefix, so testing begins at the first letter
  // behind it. word_end is true only for the last letter, which must then complete a word.
  for (int i = hyphen_prefix_length(); i <= last; ++i) {
    if (!LetterIsOkay(&dawg_args, *word_ptr->unicharset(), word_ptr->unichar_id(i), i == last)) {
      break;
    }
    // The results become the input for the next letter; the old input vector is reused for output,
    // with no copying.
    std::swap(dawg_args.active_positions, dawg_args.updated_positions);
  }
  int permuter = dawg_args.permuter;
  // The range test depends on the order of the PERM_ codes. A number counts only when the caller
  // allows it, and a word of punctuation alone must stay outside the range to be refused.
  if ((permuter >= PERM_USER_PATTERN && permuter <= PERM_COMPOUND) ||
      (permuter == PERM_NUMBER && numbers_ok)) {
    return permuter;
  }
  return PERM_NONE;
}

// Walks case_state_table one character at a time and stops at the first forbidden change of case.
// An empty word stays in state 0 and passes.
int Dict::case_ok(const WERD_CHOICE &word) const {
  int state = 0;
  const UNICHARSET *unicharset = word.unicharset();
  for (unsigned i = 0; i < word.length(); ++i) {
    UNICHAR_ID ch = word.unichar_id(i);
    int column = 0;
    if (unicharset->get_isupper(ch)) {
      column = 1;
    } else if (unicharset->get_islower(ch)) {
      column = 2;
    } else if (unicharset->get_isdigit(ch)) {
      column = 3;
    }
    state = case_state_table[state][column];
    if (state == -1) {
      return 0;
    }
  }
  // State 5 means that a lone lower-case letter was never followed by another: "a" ends there and
  // fails, while "ab" moves on to state 2 and passes.
  return state != 5 ? 1 : 0;
}

// A script id of 0 or less is taken to mean that the character set lacks that script; having one
// of the three is enough to return false.
bool Dict::IsSpaceDelimitedLang() const {
  const UNICHARSET &unicharset = getUnicharset();
  return unicharset.han_sid() <= 0 && unicharset.katakana_sid() <= 0 && unicharset.thai_sid() <= 0;
}

// Leaves the word as it was when no hyphenated word is held.
void Dict::copy_hyphen_info(WERD_CHOICE *word) const {
  if (continues_hyphen_word()) {
    *word = *held_hyphen_word;
    if (hyphen_debug_level > 0) {
      word->print("copy_hyphen_info: ");
    }
  }
}

bool Dict::ends_with_line_hyphen(const WERD_CHOICE &word) const {
  // A lone hyphen is a dash, not a split word, so at least one more character is needed.
  if (!last_word_on_line || word.length() < 2) {
    return false;
  }
  UNICHAR_ID last = word.unichar_id(word.length() - 1);
  ASSERT_HOST(word.unicharset()->contains_unichar_id(last));
  // Comparing the normalised form lets other characters that normalise to the plain hyphen count
  // as well.
  const std::vector<UNICHAR_ID> &normed = word.unicharset()->normed_ids(last);
  return normed.size() == 1 && normed[0] == hyphen_id;
}

void Dict::reset_hyphen_vars(bool last_word_on_line_flag) {
  // The held half survives only the step from the last word of a line to a word that is not last,
  // where its other half is expected. Each of the other three combinations drops it.
  if (!(last_word_on_line && !last_word_on_line_flag)) {
    held_hyphen_word.reset();
    held_hyphen_positions.clear();
  }
  if (hyphen_debug_level > 0) {
    tprintf("reset_hyphen_vars: last_word_on_line %d -> %d\n", last_word_on_line,
            last_word_on_line_flag);
  }
  // Assigned last, because the test and the trace above need the old value.
  last_word_on_line = last_word_on_line_flag;
}

// Called for each candidate reading of a word ending in a line hyphen, and keeps the one with the
// lowest rating. active_dawgs must be the positions reached before the hyphen, as valid_word
// resumes from them with the next line's first letter.
void Dict::set_hyphen_word(const WERD_CHOICE &word, const DawgPositionVector &active_dawgs) {
  if (held_hyphen_word == nullptr) {
    held_hyphen_word = std::make_unique<WERD_CHOICE>(word.unicharset());
    // Marked bad so that the first real candidate replaces it in the comparison below.
    held_hyphen_word->set_bad();
  }
  if (held_hyphen_word->rating() > word.rating()) {
    *held_hyphen_word = word;
    // The hyphen itself is not part of the word.
    held_hyphen_word->remove_last_unichar_id();
    held_hyphen_positions = active_dawgs;
  }
  if (hyphen_debug_level > 0) {
    held_hyphen_word->print("set_hyphen_word: ");
  }
}

// Word checks.

int Dict::valid_punctuation(const WERD_CHOICE &word) {
  if (word.empty()) {
    return 0;
  }
  const UNICHARSET &unicharset = getUnicharset();
  // Each run of letters and digits shrinks to one class id, the form in which punctuation dawgs
  // hold their patterns. "(abc12)." becomes four ids: bracket, class id, bracket, full stop.
  WERD_CHOICE reduced(&unicharset, static_cast<int>(word.length()));
  for (unsigned i = 0; i < word.length(); ++i) {
    UNICHAR_ID id = word.unichar_id(i);
    if (id == INVALID_UNICHAR_ID) {
      return 0;
    }
    if (unicharset.get_ispunctuation(id)) {
      reduced.append_unichar_id(id, 1, 0.0f, 0.0f);
    } else if (unicharset.get_isalpha(id) || unicharset.get_isdigit(id)) {
      if (reduced.empty() || reduced.unichar_id(reduced.length() - 1) != kClassUnicharId) {
        reduced.append_unichar_id(kClassUnicharId, 1, 0.0f, 0.0f);
      }
    } else {
      // A character that is neither punctuation, letter nor digit has no place in a pattern, so
      // the word fails.
      return 0;
    }
  }
  for (const Dawg *dawg : dawg_list) {
    if (dawg != nullptr && dawg->type() == DAWG_KIND_PUNCTUATION && dawg->word_in_dawg(reduced)) {
      return 1;
    }
  }
  return 0;
}

// Looks the two words up as one sequence joined by a space, with outer punctuation removed.
// Without a bigram dawg no pair is valid.
bool Dict::valid_bigram(const WERD_CHOICE &word1, const WERD_CHOICE &word2) const {
  if (bigram_words == nullptr) {
    return false;
  }
  unsigned w1start, w1end, w2start, w2end;
  word1.punct_stripped(&w1start, &w1end);
  word2.punct_stripped(&w2start, &w2end);
  // Short punctuation such as a lone dash is never penalised.
  if (w1start >= w1end) {
    return word1.length() < 3;
  }
  if (w2start >= w2end) {
    return word2.length() < 3;
  }
  const UNICHARSET &unicharset = getUnicharset();
  std::vector<UNICHAR_ID> ids;
  auto add_span = [&](const WERD_CHOICE &word, unsigned start, unsigned end) {
    for (unsigned i = start; i < end; ++i) {
      const std::vector<UNICHAR_ID> &normed = unicharset.normed_ids(word.unichar_id(i));
      // Digits are replaced by question_id, so that all numbers of the same length share one
      // entry: "page 12" is looked up as "page", a space and question_id twice. Characters that
      // normalise to several ids are spelled out in full.
      if (normed.size() == 1 && unicharset.get_isdigit(normed[0])) {
        ids.push_back(question_id);
      } else {
        ids.insert(ids.end(), normed.begin(), normed.end());
      }
    }
  };
  add_span(word1, w1start, w1end);
  ids.push_back(UNICHARSET::UNICHAR_SPACE);
  add_span(word2, w2start, w2end);
  WERD_CHOICE pair(&unicharset, static_cast<int>(ids.size()));
  for (UNICHAR_ID id : ids) {
    pair.append_unichar_id(id, 1, 0.0f, 0.0f);
  }
  return bigram_words->word_in_dawg(pair);
}

// Calls a word garbage when fewer than half of its characters are letters or digits. Words under
// ten characters are never judged, as a few symbols would weigh too much.
bool Dict::absolute_garbage(const WERD_CHOICE &word, const UNICHARSET &unicharset) {
  if (word.length() < 10) {
    return false;
  }
  int count = 0;
  for (unsigned i = 0; i < word.length(); ++i) {
    UNICHAR_ID id = word.unichar_id(i);
    if (id != INVALID_UNICHAR_ID && (unicharset.get_isalpha(id) || unicharset.get_isdigit(id))) {
      ++count;
    }
  }
  // Invalid ids count in the length but not as letters. With 12 characters, 5 good ones give about
  // 0.42 and garbage; 6 give exactly 0.5 and pass.
  return static_cast<float>(count) / static_cast<float>(word.length()) < 0.5f;
}

// Sums penalties into one factor, starting from additional_adjust, and scales the rating by it.
// Exactly one of the word-kind penalties applies, with a height penalty possibly added before it.
void Dict::adjust_word(WERD_CHOICE *word, bool nonword, XHeightConsistencyEnum xheight_consistency,
                       float additional_adjust, bool modify_rating, bool debug) {
  const UNICHARSET &unicharset = getUnicharset();
  bool is_han = unicharset.han_sid() != unicharset.null_sid() &&
                word->GetTopScriptID() == unicharset.han_sid();
  bool case_is_ok = is_han || case_ok(*word);
  // Punctuation is tested only for non-words; a dictionary word had its punctuation checked by the
  // letter test on the way.
  bool punc_is_ok = is_han || !nonword || valid_punctuation(*word);
  float adjust_factor = additional_adjust;
  float new_rating = word->rating();
  // The offset is taken off again after scaling, so that ratings near zero still feel the factor:
  // a rating of 2 with factor 1.25 becomes 6 * 1.25 - 4 = 3.5.
  new_rating += 4.0f;
  // Each addition goes through double and back, as the parameters are.
  auto add = [&adjust_factor](double penalty) {
    adjust_factor = static_cast<float>(static_cast<double>(adjust_factor) + penalty);
  };
  const char *xheight_tag = "";
  if (word->length() > 1) {
    if (xheight_consistency == XH_SUBNORMAL) {
      add(xheight_penalty_subscripts);
      xheight_tag = ", xhtSUB";
    } else if (xheight_consistency == XH_INCONSISTENT) {
      add(xheight_penalty_inconsistent);
      xheight_tag = ", xhtBAD";
    }
  } else if (debug) {
    tprintf("Consistency could not be calculated.\n");
  }
  if (debug) {
    tprintf("%sWord: %s %4.2f%s", nonword ? "Non-" : "", word->text_string().c_str(),
            word->rating(), xheight_tag);
  }
  if (nonword) {
    if (case_is_ok && punc_is_ok) {
      add(segment_penalty_dict_nonword);
      if (debug) {
        tprintf(", W");
      }
    } else {
      // Charged once, even when both case and punctuation are bad.
      add(segment_penalty_garbage);
      if (debug) {
        if (!case_is_ok) {
          tprintf(", C");
        }
        if (!punc_is_ok) {
          tprintf(", P");
        }
      }
    }
  } else if (case_is_ok) {
    if (!is_han && frequent_words != nullptr && frequent_words->word_in_dawg(*word)) {
      // Takes effect even when modify_rating is false, as does the adjust factor stored at the
      // end.
      word->set_permuter(PERM_FREQ_DICT);
      add(segment_penalty_dict_frequent_word);
      if (debug) {
        tprintf(", F");
      }
    } else {
      add(segment_penalty_dict_case_ok);
      if (debug) {
        tprintf(", ");
      }
    }
  } else {
    add(segment_penalty_dict_case_bad);
    if (debug) {
      tprintf(", C");
    }
  }
  new_rating *= adjust_factor;
  new_rating -= 4.0f;
  if (modify_rating) {
    word->set_rating(new_rating);
  }
  if (debug) {
    tprintf(" %4.2f --> %4.2f\n", adjust_factor, new_rating);
  }
  word->set_adjust_factor(adjust_factor);
}

// Learns unknown words of the current document. A confident word goes straight into document_trie;
// a less certain or two-letter one must first be seen once and wait in pending_trie.
void Dict::add_document_word(const WERD_CHOICE &best_choice) {
  // A dictionary loaded for the line recogniser keeps no document words.
  if (held_hyphen_word != nullptr || document_trie == nullptr || pending_trie == nullptr) {
    return;
  }
  // valid_word returns a permuter code, so any non-zero result means the dictionaries already have
  // the word.
  if (valid_word(best_choice) || best_choice.length() < 2) {
    return;
  }
  const unsigned length = best_choice.length();
  if (length >= 4) {
    // A run of four equal characters is noise, not a word.
    for (unsigned i = 0; i + 3 < length; ++i) {
      // The loop tests every window of four: a length of 5 gives starts 0 and 1, so "xaaaa" is
      // caught at 1.
      UNICHAR_ID id = best_choice.unichar_id(i);
      if (best_choice.unichar_id(i + 1) == id && best_choice.unichar_id(i + 2) == id &&
          best_choice.unichar_id(i + 3) == id) {
        return;
      }
    }
  }
  const UNICHARSET &unicharset = getUnicharset();
  if (best_choice.certainty() < doc_dict_certainty_threshold || length == 2) {
    if (best_choice.certainty() < doc_dict_pending_threshold) {
      return;
    }
    // The first sighting is noted and ends here; a second one finds the word pending and falls
    // through to document_trie. Two-letter words are noted only when both letters are upper case,
    // so others never get past this point.
    if (!pending_trie->word_in_dawg(best_choice)) {
      auto is_upper = [&](UNICHAR_ID id) {
        return id != INVALID_UNICHAR_ID && unicharset.get_isupper(id);
      };
      if (length > 2 || (length == 2 && is_upper(best_choice.unichar_id(0)) &&
                         is_upper(best_choice.unichar_id(1)))) {
        pending_trie->add_word_to_dawg(best_choice);
      }
      return;
    }
  }
  if (save_doc_words) {
    std::string filename = bound_ccutil->image_file + ".doc";
    std::string name;
    FILE *doc_word_file = nullptr;
    // The file is opened under the name the gate fills in, while the message below quotes the one
    // asked for.
    if (!GateMayWrite(filename, "save_doc_words", &name, true)) {
      // Refused: the gate has said why.
    } else if ((doc_word_file = fopen(name.c_str(), "a")) == nullptr) {
      tprintf("Error: Could not open file %s\n", filename.c_str());
    } else {
      fprintf(doc_word_file, "%s\n", best_choice.debug_string().c_str());
      fclose(doc_word_file);
    }
  }
  // Reached even when the text file was refused or could not be opened; that file is only a
  // record.
  document_trie->add_word_to_dawg(best_choice);
}

// Ignores its arguments and gives every character the same value, so it favours none.
double Dict::def_probability_in_context(const char * /*lang*/, const char * /*context*/,
                                        int /*context_bytes*/, const char * /*character*/,
                                        int /*character_bytes*/) {
  return 0.0;
}

} // namespace zorvangel
