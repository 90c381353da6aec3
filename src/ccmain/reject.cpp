// Zorvangel members (zorvangelclass.h): word rejection.
// Word rejection: the reject map of a legacy word, the rules that fill it
// (blanks, poor matches, 1/I/l conflicts, edge blobs, reject modes), the
// contextual 0/O and dot/hyphen corrections, and the word-shape test the
// rejection passes share.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "blobs.h"
#include "boxword.h"
#include "dict.h"
#include "pageres.h"
#include "rejctmap.h"
#include "tprintf.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The first byte of the character at text is one of set's bytes; an empty
// set holds nothing.
bool in_byte_set(const char *set, const char *text) {
  // strchr also finds a set's terminating NUL, so without the first test the end of the text would
  // count as a member of every set.
  return *text != '\0' && strchr(set, *text) != nullptr;
}

// The id of the character of the given byte length at text.
UNICHAR_ID id_of(const UNICHARSET &set, const char *text, int length) {
  return set.unichar_to_id(text, length);
}

bool is_alnum(const UNICHARSET &set, UNICHAR_ID id) {
  return set.get_isalpha(id) || set.get_isdigit(id);
}

// A text id usable for a replacement: present and enabled.
UNICHAR_ID usable_id(const UNICHARSET &set, const char *text) {
  UNICHAR_ID id = set.unichar_to_id(text);
  return id != INVALID_UNICHAR_ID && set.get_enabled(id) ? id : INVALID_UNICHAR_ID;
}

} // namespace

// Flags each space in the best choice. The lengths string holds one byte count per character, so
// lengths 1, 2, 1 give offsets 0, 1, 3, while i indexes the reject map. The map must already have
// an entry for each character.
void reject_blanks(WERD_RES *word) {
  const std::string &text = word->best_choice->text_string();
  const std::string &lengths = word->best_choice->lengths_string();
  for (size_t i = 0, offset = 0; i < lengths.size(); offset += lengths[i++]) {
    if (text[offset] == ' ') {
      word->reject_map[i].set_flag(R_ZORV_FAILURE);
    }
  }
}

// Places the threshold in the middle of the widest gap between the sorted certainties, which
// splits a bad group from a good one. Certainties -9, -2 and -1 have gaps 7 and 1, so the result
// is -9 + 3.5 = -5.5 and only the -9 falls below it.
float compute_reject_threshold(WERD_CHOICE *word) {
  // An empty choice has nothing to reject and no certainty to read.
  if (word->length() == 0) {
    return 0.0f;
  }
  std::vector<float> ratings;
  for (unsigned i = 0; i < word->length(); ++i) {
    ratings.push_back(word->certainty(i));
  }
  std::sort(ratings.begin(), ratings.end());
  // Starting below the lowest certainty means that nothing is rejected when there are fewer than
  // three characters or when all certainties are equal.
  float gapstart = ratings[0] - 1;
  float bestgap = 0.0f;
  if (ratings.size() >= 3) {
    for (size_t k = 0; k + 1 < ratings.size(); ++k) {
      // The strict comparison keeps the lowest of several equally wide gaps, which rejects the
      // fewest characters.
      if (ratings[k + 1] - ratings[k] > bestgap) {
        bestgap = ratings[k + 1] - ratings[k];
        gapstart = ratings[k];
      }
    }
  }
  return gapstart + bestgap * 0.5f;
}

// Spaces are flagged as failures whatever their certainty, though that certainty still takes part
// in the threshold.
void reject_poor_matches(WERD_RES *word) {
  float threshold = compute_reject_threshold(word->best_choice);
  for (unsigned i = 0; i < word->best_choice->length(); ++i) {
    if (word->best_choice->unichar_id(i) == UNICHARSET::UNICHAR_SPACE) {
      word->reject_map[i].set_flag(R_ZORV_FAILURE);
    } else if (word->best_choice->certainty(i) < threshold) {
      word->reject_map[i].set_flag(R_POOR_MATCH);
    }
  }
}

// Rebuilds the word's reject map from nothing. The order matters: flip_0O can change the
// characters that the later steps judge, set_done decides whether poor matches are looked for, and
// flip_hyphens reads the accepted or rejected state that the other rules leave behind.
void Zorvangel::make_reject_map(WERD_RES *word, ROW * /*row*/, int16_t pass) {
  flip_0O(word);
  check_debug_pt(word, -1);
  set_done(word, pass);
  // One entry per character. The corrections made after this point replace one id by another and
  // never add or drop a character, so the entries stay aligned.
  word->reject_map.initialise(static_cast<uint16_t>(word->best_choice->lengths_string().size()));
  reject_blanks(word);
  int mode = zorvedit_reject_mode;
  if (mode != 0 && mode != 5) {
    // A value from -c or a parameter file: rejecting as mode 0 loses
    // nothing, where stopping the program would lose the whole run.
    tprintf("BAD zorvedit_reject_mode\n");
    mode = 0;
  }
  if (mode == 0) {
    // A word already marked done keeps its weak characters; blanks and the image border can still
    // reject some of them.
    if (!word->done) {
      reject_poor_matches(word);
    }
  } else {
    // With a y scale of 8 this is 128 / 8 = 16 pixels. A word at or below the minimum is rejected
    // whole, and the finer rules are skipped.
    float x_height_pixels = 128.0f / word->denorm.y_scale();
    if (x_height_pixels <= static_cast<float>(min_sane_x_ht_pixels)) {
      word->reject_map.rej_word_small_xht();
    } else {
      one_ell_conflict(word, true);
      // Fetched after one_ell_conflict, because that call may replace the first letter of the best
      // choice.
      const std::string &text = word->best_choice->text_string();
      // These whole-word tests don't exclude one another, so one word can be given several reasons
      // for rejection.
      if (rej_use_zorv_accepted && !word->zorv_accepted) {
        word->reject_map.rej_word_not_zorv_accepted();
      }
      if (rej_use_zorv_blanks && text.find(' ') != std::string::npos) {
        word->reject_map.rej_word_contains_blanks();
      }
      WERD_CHOICE *best_choice = word->best_choice;
      if (rej_use_good_perm) {
        int permuter = best_choice->permuter();
        bool dict_perm = IsDictionaryPermuter(permuter);
        // With rej_use_sensible_wd set, a dictionary word must also have an acceptable shape;
        // otherwise it is handled by the branches below like a word from any other permuter.
        if (dict_perm &&
            (!rej_use_sensible_wd ||
             acceptable_word_string(*word->uch_set, text.c_str(),
                                    best_choice->lengths_string().c_str()) != WORD_UNACCEPTABLE)) {
          // A dictionary word passes.
        } else if (permuter == PERM_NUMBER) {
          if (rej_alphas_in_number_perm) {
            const std::string &lengths = best_choice->lengths_string();
            for (size_t i = 0, offset = 0; i < lengths.size(); offset += lengths[i++]) {
              if (word->reject_map[i].is_accepted() &&
                  word->uch_set->get_isalpha(
                      id_of(*word->uch_set, text.c_str() + offset, lengths[i]))) {
                // Only the letters of a number are rejected, and only where still accepted: in
                // "1a5" the "a" is flagged and both digits stay.
                word->reject_map[i].set_flag(R_BAD_PERMUTER);
              }
            }
          }
        } else {
          word->reject_map.rej_word_bad_permuter();
        }
      }
    }
  }
  // A negative border turns the edge rule off; with 0 it still applies to boxes that reach the
  // image's limits.
  if (zorvedit_image_border >= 0) {
    reject_edge_blobs(word);
  }
  check_debug_pt(word, 10);
  if (zorvedit_rejection_debug) {
    tprintf("Permuter Type = %d\n", word->best_choice->permuter());
    tprintf("Certainty: %f     Rating: %f\n", word->best_choice->certainty(),
            word->best_choice->rating());
    tprintf("Dict word: %d\n", dict_word(*(word->best_choice)));
  }
  flip_hyphens(word);
  check_debug_pt(word, 20);
}

// Marks a word done when it was accepted and holds no space, then lets two tests withdraw the
// mark. It runs before make_reject_map sizes the map, so it must not touch the map's entries.
void Zorvangel::set_done(WERD_RES *word, int16_t pass) {
  word->done =
      word->zorv_accepted && word->best_choice->text_string().find(' ') == std::string::npos;
  bool word_is_ambig = word->best_choice->dangerous_ambig_found();
  int permuter = word->best_choice->permuter();
  bool word_from_dict = IsDictionaryPermuter(permuter);
  // Passing false leaves the reject map alone. Among the words that reach one_ell_conflict, its
  // answer settles the matter only for unambiguous PERM_NUMBER words, as the next test clears done
  // for the others anyway. The call can still change the first letter of the best choice.
  if (word->done && pass == 1 && (!word_from_dict || word_is_ambig) &&
      one_ell_conflict(word, false)) {
    if (zorvedit_rejection_debug) {
      tprintf("one_ell_conflict detected\n");
    }
    word->done = false;
  }
  if (word->done && ((!word_from_dict && permuter != PERM_NUMBER) || word_is_ambig)) {
    if (zorvedit_rejection_debug) {
      tprintf("non-dict or ambig word detected\n");
    }
    word->done = false;
  }
  if (zorvedit_rejection_debug) {
    tprintf("set_done(): done=%d\n", word->done);
    word->best_choice->print("");
  }
}

void Zorvangel::reject_I_1_L(WERD_RES *word) {
  const std::string &text = word->best_choice->text_string();
  const std::string &lengths = word->best_choice->lengths_string();
  for (size_t i = 0, offset = 0; i < lengths.size(); offset += lengths[i++]) {
    if (in_byte_set(conflict_set_I_l_1.c_str(), text.c_str() + offset)) {
      word->reject_map[i].set_flag(R_1IL_CONFLICT);
    }
  }
}

// Tests the word's box first and looks at single blobs only if the word comes near an edge. With a
// width of 1000 and a border of 2, a right side of 998 is flagged and 997 is not.
void Zorvangel::reject_edge_blobs(WERD_RES *word) {
  if (pix_binary_ == nullptr) {
    return; // no page image to be near the edge of
  }
  TBOX word_box = word->word->bounding_box();
  int border = zorvedit_image_border;
  int width = pixGetWidth(pix_binary_);
  int height = pixGetHeight(pix_binary_);
  if (word_box.left() < border || word_box.bottom() < border ||
      word_box.right() + border >= width || word_box.top() + border >= height) {
    int blobcount = static_cast<int>(word->box_word->length());
    // The loop uses one index for both the box word and the reject map, so their lengths must
    // agree.
    ASSERT_HOST(word->reject_map.length() == blobcount);
    for (int blobindex = 0; blobindex < blobcount; ++blobindex) {
      TBOX blob_box = word->box_word->BlobBox(blobindex);
      if (blob_box.left() < border || blob_box.bottom() < border ||
          blob_box.right() + border >= width || blob_box.top() + border >= height) {
        word->reject_map[blobindex].set_flag(R_EDGE_CHAR);
      }
    }
  }
}

// Returns a position counted in characters, which fits unichar ids, lengths and the reject map,
// whereas first_alphanum_offset returns the byte position in the text. For a three-byte quotation
// mark followed by "a" they give 1 and 3. Both return -1 when there is no letter or digit.
int16_t Zorvangel::first_alphanum_index(const char *word, const char *word_lengths) {
  for (int16_t i = 0, offset = 0; word[offset] != '\0' && word_lengths[i] > 0;
       offset += word_lengths[i++]) {
    if (is_alnum(unicharset, id_of(unicharset, word + offset, word_lengths[i]))) {
      return i;
    }
  }
  return -1;
}

int16_t Zorvangel::first_alphanum_offset(const char *word, const char *word_lengths) {
  for (int16_t i = 0, offset = 0; word[offset] != '\0' && word_lengths[i] > 0;
       offset += word_lengths[i++]) {
    if (is_alnum(unicharset, id_of(unicharset, word + offset, word_lengths[i]))) {
      return offset;
    }
  }
  return -1;
}

// Tells whether the word has a digit that can't be a misread "I" or "l": "11" gives false and "12"
// gives true. A digit of more than one byte counts as well.
bool Zorvangel::word_contains_non_1_digit(const char *word, const char *word_lengths) {
  for (int16_t i = 0, offset = 0; word[offset] != '\0' && word_lengths[i] > 0;
       offset += word_lengths[i++]) {
    if (unicharset.get_isdigit(id_of(unicharset, word + offset, word_lengths[i])) &&
        (word_lengths[i] != 1 || word[offset] != '1')) {
      return true;
    }
  }
  return false;
}

// Looks the word up in the dictionaries of the engine attached to it, or of this engine if there
// is none. A PERM_DOC_DICT answer becomes 0, so callers that test for a positive result don't take
// it as proof of a word.
int16_t Zorvangel::safe_dict_word(const WERD_RES *werd_res) {
  const WERD_CHOICE &word = *werd_res->best_choice;
  Zorvangel *engine = werd_res->engine != nullptr ? werd_res->engine : this;
  int dict_word_type = engine->dict_word(word);
  return dict_word_type == PERM_DOC_DICT ? 0 : static_cast<int16_t>(dict_word_type);
}

// Returns true when the characters of conflict_set_I_l_1 in the word can't be trusted. The
// evidence is tried in order: other alphanumerics, the dictionary, a swapped first letter, digits,
// and last the word's shape. With update_map set the doubtful characters are also flagged, so the
// map must already be sized for this word.
bool Zorvangel::one_ell_conflict(WERD_RES *word_res, bool update_map) {
  WERD_CHOICE *best = word_res->best_choice;
  // These are copies, so the swaps made in best further down can't alter the text that the offsets
  // refer to.
  std::string word = best->text_string();
  std::string lengths = best->lengths_string();
  const char *conflict_set = conflict_set_I_l_1.c_str();
  if (strpbrk(word.c_str(), conflict_set) == nullptr) {
    return false;
  }
  // Some alphanumeric character outside the conflict set?
  bool non_conflict_alnum = false;
  for (size_t i = 0, offset = 0; i < lengths.size(); offset += lengths[i++]) {
    if (is_alnum(unicharset, id_of(unicharset, word.c_str() + offset, lengths[i])) &&
        !in_byte_set(conflict_set, word.c_str() + offset)) {
      non_conflict_alnum = true;
      break;
    }
  }
  // Nothing but conflict characters and punctuation gives no context to judge by, so the whole
  // word is in conflict.
  if (!non_conflict_alnum) {
    if (update_map) {
      reject_I_1_L(word_res);
    }
    return true;
  }
  int permuter = best->permuter();
  // The permuter is what the choice recorded about its origin, while dict_word is a fresh lookup
  // of its characters. rej_trust_doc_dawg decides whether PERM_DOC_DICT counts in either of them.
  bool dict_perm_type =
      IsDictionaryPermuter(permuter) || (rej_trust_doc_dawg && permuter == PERM_DOC_DICT);
  int dict_word_type = dict_word(*best);
  bool dict_word_ok = dict_word_type > 0 && (rej_trust_doc_dawg || dict_word_type != PERM_DOC_DICT);
  int16_t first_alpha_index = first_alphanum_index(word.c_str(), lengths.c_str());
  int16_t first_alpha_offset = first_alphanum_offset(word.c_str(), lengths.c_str());
  // The other letter of "I" and "l" for the first alphanumeric character,
  // or none: a set without it leaves the rule nothing to try.
  auto swapped_id = [&]() -> UNICHAR_ID {
    if (first_alpha_index < 0 || lengths[first_alpha_index] != 1) {
      return INVALID_UNICHAR_ID;
    }
    char c = word[first_alpha_offset];
    if (c == 'I') {
      return unicharset.unichar_to_id("l");
    }
    if (c == 'l') {
      return unicharset.unichar_to_id("I");
    }
    return INVALID_UNICHAR_ID;
  };
  // Either kind of dictionary evidence is enough when its parameter is set; otherwise both are
  // needed. A word trusted this way can conflict only in its first alphanumeric character, when
  // that is "I" or "l".
  if ((rej_1Il_use_dict_word && dict_word_ok) || (rej_1Il_trust_permuter_type && dict_perm_type) ||
      (dict_perm_type && dict_word_ok)) {
    if (first_alpha_index < 0 || lengths[first_alpha_index] != 1 ||
        (word[first_alpha_offset] != 'I' && word[first_alpha_offset] != 'l')) {
      return false;
    }
    UNICHAR_ID other = swapped_id();
    if (other == INVALID_UNICHAR_ID) {
      return false;
    }
    UNICHAR_ID original = best->unichar_id(first_alpha_index);
    // The other letter is put into best only for the lookup, because safe_dict_word reads the best
    // choice itself; it is taken out again whatever the answer. If "Iamb" and "lamb" are both
    // found, the first letter is in conflict.
    best->set_unichar_id(other, first_alpha_index);
    bool other_is_word = safe_dict_word(word_res) > 0;
    best->set_unichar_id(original, first_alpha_index);
    if (other_is_word) {
      if (update_map) {
        word_res->reject_map[first_alpha_index].set_flag(R_1IL_CONFLICT);
      }
      return true;
    }
    return false;
  }
  // A first "l" (or "I") that makes a dictionary word as the other letter
  // is taken for good.
  UNICHAR_ID other = swapped_id();
  if (other != INVALID_UNICHAR_ID) {
    UNICHAR_ID original = best->unichar_id(first_alpha_index);
    best->set_unichar_id(other, first_alpha_index);
    if (safe_dict_word(word_res) > 0) {
      // The swapped letter stays even when update_map is false, so a mere query can change the
      // word: "lt" becomes "It" if the dictionary has that.
      return false;
    }
    best->set_unichar_id(original, first_alpha_index);
  }
  if (word_contains_non_1_digit(word.c_str(), lengths.c_str())) {
    // A "1" is believable among other digits if the word has no letters or was read as a number.
    // So "215" has no conflict, but the "1" of "A215" has one unless the permuter is PERM_NUMBER.
    bool allow_1s = alpha_count(word.c_str(), lengths.c_str()) == 0 || permuter == PERM_NUMBER;
    bool conflict = false;
    for (size_t i = 0, offset = 0; i < lengths.size(); offset += lengths[i++]) {
      if ((!allow_1s || word[offset] != '1' || lengths[i] != 1) &&
          in_byte_set(conflict_set, word.c_str() + offset)) {
        if (update_map) {
          word_res->reject_map[i].set_flag(R_1IL_CONFLICT);
        }
        conflict = true;
      }
    }
    return conflict;
  }
  // In a word of lower-case shape only the first alphanumeric character stays open to doubt: with
  // "l" in the set, "lump" is flagged at its start, while "hill" passes. An upper-case word passes
  // as a whole, and any other shape has all its conflict characters rejected.
  AcceptableWordType word_type = acceptable_word_string(unicharset, word.c_str(), lengths.c_str());
  if (word_type == WORD_LOWER_CASE || word_type == WORD_INITIAL_CAP) {
    if (first_alpha_index >= 0 && in_byte_set(conflict_set, word.c_str() + first_alpha_offset)) {
      if (update_map) {
        word_res->reject_map[first_alpha_index].set_flag(R_1IL_CONFLICT);
      }
      return true;
    }
    return false;
  }
  if (word_type == WORD_UPPER_CASE) {
    return false;
  }
  if (update_map) {
    reject_I_1_L(word_res);
  }
  return true;
}

// Capitals other than "O", and in non_0_digit digits other than "0", serve flip_0O as evidence;
// the two characters in question can't vouch for themselves. An invalid id is turned away before
// the character set is asked about it.
bool Zorvangel::non_O_upper(const UNICHARSET &ch_set, UNICHAR_ID unichar_id) {
  return unichar_id != INVALID_UNICHAR_ID && ch_set.get_isupper(unichar_id) &&
         strcmp(ch_set.id_to_unichar(unichar_id), "O") != 0;
}

bool Zorvangel::non_0_digit(const UNICHARSET &ch_set, UNICHAR_ID unichar_id) {
  return unichar_id != INVALID_UNICHAR_ID && ch_set.get_isdigit(unichar_id) &&
         strcmp(ch_set.id_to_unichar(unichar_id), "0") != 0;
}

// Replaces 0 by O, or O by 0, where the neighbouring characters decide the matter. It changes ids
// in the best choice only and leaves the number of characters as it was.
void Zorvangel::flip_0O(WERD_RES *word_res) {
  if (!zorvedit_flip_0O) {
    return;
  }
  WERD_CHOICE *best = word_res->best_choice;
  const UNICHARSET &set = *best->unicharset();
  // Without a rebuilt word there are no boxes to check, and the flips go ahead on the text alone.
  unsigned num_blobs = word_res->rebuild_word != nullptr ? word_res->rebuild_word->NumBlobs() : 0;
  for (unsigned i = 0; i < best->length() && i < num_blobs; ++i) {
    UNICHAR_ID id = best->unichar_id(i);
    if (set.get_isupper(id) || set.get_isdigit(id)) {
      TBOX box = word_res->rebuild_word->blobs[i]->bounding_box();
      if (box.top() < 192 || box.bottom() > 96) {
        return; // a sub- or superscript may be about
      }
    }
  }
  UNICHAR_ID unichar_0 = usable_id(set, "0");
  UNICHAR_ID unichar_O = usable_id(set, "O");
  // Both characters must be present and enabled, since the rules replace in either direction.
  if (unichar_0 == INVALID_UNICHAR_ID || unichar_O == INVALID_UNICHAR_ID) {
    return;
  }
  // These helpers read the choice anew at each call, so a later rule sees what an earlier one
  // replaced. A fresh O or 0 still doesn't count as a capital or digit here, though the direct
  // get_isupper and get_isdigit tests below do count it.
  auto upper = [&](unsigned i) { return non_O_upper(set, best->unichar_id(i)); };
  auto digit = [&](unsigned i) { return non_0_digit(set, best->unichar_id(i)); };
  auto zero_or_o = [&](unsigned i) {
    return best->unichar_id(i) == unichar_0 || best->unichar_id(i) == unichar_O;
  };
  unsigned n = best->length();
  // The rules look at the left neighbour, so the scan starts at 1. The first character can change
  // only through the last rule, which turns "O.O" into "0.0".
  for (unsigned i = 1; i < n; ++i) {
    if (!zero_or_o(i)) {
      continue;
    }
    // A0A
    if (i + 1 < n && upper(i - 1) && upper(i + 1)) {
      best->set_unichar_id(unichar_O, i);
    }
    // A00A
    if (upper(i - 1) && i + 1 < n && zero_or_o(i + 1) && i + 2 < n && upper(i + 2)) {
      best->set_unichar_id(unichar_O, i);
      ++i;
    }
    // AA0x
    if (i > 1 && upper(i - 2) && upper(i - 1) &&
        ((i + 1 < n && !set.get_isdigit(best->unichar_id(i + 1)) &&
          !set.eq(best->unichar_id(i + 1), "l") && !set.eq(best->unichar_id(i + 1), "I")) ||
         i == n - 1)) {
      // "CD0" becomes "CDO", but "CD01" stays as it is; a following "l" or "I" blocks the change
      // just as a digit does.
      best->set_unichar_id(unichar_O, i);
    }
    // 9O9
    if (digit(i - 1) && i + 1 < n && digit(i + 1)) {
      best->set_unichar_id(unichar_0, i);
    }
    // 9OOO
    if (digit(i - 1) && i + 2 < n && zero_or_o(i + 1) && zero_or_o(i + 2)) {
      best->set_unichar_id(unichar_0, i);
      best->set_unichar_id(unichar_0, i + 1);
      best->set_unichar_id(unichar_0, i + 2);
      // Moves to the last of the three zeros just written, so the loop goes on behind them.
      i += 2;
    }
    // 9OOx
    if (digit(i - 1) && i + 2 < n && zero_or_o(i + 1) &&
        !set.get_isupper(best->unichar_id(i + 2))) {
      // "3OO," becomes "300,", while "3OOB" is left alone because of the capital that follows.
      best->set_unichar_id(unichar_0, i);
      best->set_unichar_id(unichar_0, i + 1);
      ++i;
    }
    // 9Ox
    if (digit(i - 1) && i + 1 < n && !set.get_isupper(best->unichar_id(i + 1))) {
      best->set_unichar_id(unichar_0, i);
    }
    // 9.O
    if (i > 1 && (set.eq(best->unichar_id(i - 1), ".") || set.eq(best->unichar_id(i - 1), ",")) &&
        (set.get_isdigit(best->unichar_id(i - 2)) || best->unichar_id(i - 2) == unichar_O)) {
      if (best->unichar_id(i - 2) == unichar_O) {
        best->set_unichar_id(unichar_0, i - 2);
      }
      // The whole run after the point or comma is taken at once, so "4.OO5" becomes "4.005".
      while (i < n && zero_or_o(i)) {
        best->set_unichar_id(unichar_0, i);
        ++i;
      }
      // The scan goes on at the first character that is not 0 or O.
      --i;
    }
  }
}

// Uses a blob's width divided by its height to tell full stops from hyphens. For a full stop, a
// ratio from the upper limit on makes it a hyphen, and one between the limits only casts doubt on
// it. For a hyphen, the upper limit supports it and a ratio at or below the lower limit casts
// doubt. A lower limit of 1 or less turns the step off.
void Zorvangel::flip_hyphens(WERD_RES *word_res) {
  WERD_CHOICE *best = word_res->best_choice;
  if (zorvedit_lower_flip_hyphen <= 1) {
    return;
  }
  const UNICHARSET &set = *best->unicharset();
  UNICHAR_ID unichar_dash = set.unichar_to_id("-");
  bool dash_usable = unichar_dash != INVALID_UNICHAR_ID && set.get_enabled(unichar_dash);
  TWERD *word = word_res->rebuild_word;
  unsigned num_blobs = word != nullptr ? word->NumBlobs() : 0;
  // The values -9999 and 9999 stand for the missing neighbours of the first and last blob, so
  // these pass the overlap test on their outer side.
  int prev_right = -9999;
  for (unsigned i = 0; i < best->length() && i < num_blobs; ++i) {
    TBOX out_box = word->blobs[i]->bounding_box();
    int next_left = i + 1 < num_blobs ? word->blobs[i + 1]->bounding_box().left() : 9999;
    // Only a blob that is wide enough and shares no horizontal extent with its neighbours is
    // judged.
    if (out_box.width() > 8 * word_res->denorm.x_scale() && out_box.left() > prev_right &&
        out_box.right() < next_left) {
      float aspect_ratio =
          out_box.height() > 0 ? out_box.width() / static_cast<float>(out_box.height()) : 0.0f;
      if (set.eq(best->unichar_id(i), ".")) {
        if (aspect_ratio >= zorvedit_upper_flip_hyphen && dash_usable) {
          best->set_unichar_id(unichar_dash, i);
          if (word_res->reject_map[i].is_rejected()) {
            word_res->reject_map[i].set_flag(R_HYPHEN_ACCEPT);
          }
        }
        if (aspect_ratio > zorvedit_lower_flip_hyphen && word_res->reject_map[i].is_accepted()) {
          word_res->reject_map[i].set_flag(R_HYPHEN);
        }
      } else if (best->unichar_id(i) == unichar_dash) {
        if (aspect_ratio >= zorvedit_upper_flip_hyphen && word_res->reject_map[i].is_rejected()) {
          word_res->reject_map[i].set_flag(R_HYPHEN_ACCEPT);
        }
        // With limits 1.5 and 1.8, a hyphen 30 wide and 20 high has ratio 1.5 and is flagged,
        // while one 40 wide has ratio 2.0 and keeps its place.
        if (aspect_ratio <= zorvedit_lower_flip_hyphen && word_res->reject_map[i].is_accepted()) {
          word_res->reject_map[i].set_flag(R_HYPHEN);
        }
      }
    }
    prev_right = out_box.right();
  }
}

// Rejects accepted conflict characters when no other letter or digit of the word was accepted.
// Accepted punctuation doesn't help them. The first loop must see the whole word before the second
// flags anything, since one real character at the end saves them all.
void Zorvangel::dont_allow_1Il(WERD_RES *word) {
  const std::string &text = word->best_choice->text_string();
  const std::string &lengths = word->best_choice->lengths_string();
  const char *conflict_set = conflict_set_I_l_1.c_str();
  bool accepted_1Il = false;
  int length = word->reject_map.length();
  for (int i = 0, offset = 0; i < length; offset += lengths[i++]) {
    if (word->reject_map[i].is_accepted()) {
      if (in_byte_set(conflict_set, text.c_str() + offset)) {
        accepted_1Il = true;
      } else if (is_alnum(*word->uch_set,
                          id_of(*word->uch_set, text.c_str() + offset, lengths[i]))) {
        return; // a real character was accepted
      }
    }
  }
  if (!accepted_1Il) {
    return;
  }
  for (int i = 0, offset = 0; i < length; offset += lengths[i++]) {
    if (in_byte_set(conflict_set, text.c_str() + offset) && word->reject_map[i].is_accepted()) {
      word->reject_map[i].set_flag(R_POSTNN_1IL);
    }
  }
}

// Counts letters and digits that are still accepted. The map and the best choice are read by the
// same index, so the map must not be longer than the choice.
int16_t Zorvangel::count_alphanums(WERD_RES *word_res) {
  int16_t count = 0;
  const WERD_CHOICE *best = word_res->best_choice;
  for (int i = 0; i < word_res->reject_map.length(); ++i) {
    if (word_res->reject_map[i].is_accepted() &&
        is_alnum(*word_res->uch_set, best->unichar_id(i))) {
      ++count;
    }
  }
  return count;
}

void Zorvangel::reject_mostly_rejects(WERD_RES *word) {
  int length = word->reject_map.length();
  if (length == 0) {
    return;
  }
  // With 10 characters of which 2 are accepted the fraction is 0.8, so a limit of 0.75 rejects the
  // whole word; a fraction equal to the limit does too. An empty map has returned above, before
  // the division.
  if (static_cast<float>(length - word->reject_map.accept_count()) / length >=
      rej_whole_of_mostly_reject_word_fract) {
    word->reject_map.rej_word_mostly_rej();
  }
}

// True for two or more copies of one permitted character, such as a row of dots, if both quality
// counts equal the word's length. For "....", both must be 4.
bool Zorvangel::repeated_nonalphanum_wd(WERD_RES *word, ROW * /*row*/) {
  const WERD_CHOICE *best = word->best_choice;
  if (best == nullptr || best->length() <= 1 ||
      !in_byte_set(ok_repeated_ch_non_alphanum_wds.c_str(), best->text_string().c_str())) {
    return false;
  }
  const UNICHAR_ID first = best->unichar_id(0);
  for (unsigned i = 1; i < best->length(); ++i) {
    if (best->unichar_id(i) != first) {
      return false;
    }
  }
  int16_t char_quality = 0;
  int16_t accepted_quality = 0;
  word_char_quality(word, &char_quality, &accepted_quality);
  return char_quality == static_cast<int16_t>(best->length()) && accepted_quality == char_quality;
}

// Classifies the word's shape by walking over it once, with i counting characters and offset
// counting bytes. Both strings must end in a NUL: at the end of the word lengths[i] is then 0, and
// the tests for a one-byte character fail there.
AcceptableWordType Zorvangel::acceptable_word_string(const UNICHARSET &char_set, const char *s,
                                                     const char *lengths) {
  int i = 0;
  int offset = 0;
  int leading_punct_count;
  int upper_count = 0;
  int hyphen_pos = -1;
  AcceptableWordType word_type = WORD_UNACCEPTABLE;
  auto id_at = [&](int pos, int at) { return char_set.unichar_to_id(s + at, lengths[pos]); };
  // The lengths string has one byte per character, so strlen gives the number of characters, and
  // words of more than 20 are never acceptable.
  if (strlen(lengths) > 20) {
    return word_type;
  }
  // One leading punctuation character counts for nothing.
  if (in_byte_set(chs_leading_punct.c_str(), s)) {
    offset += lengths[i++];
  }
  leading_punct_count = i;
  while (s[offset] != '\0' && char_set.get_isupper(id_at(i, offset))) {
    offset += lengths[i++];
    ++upper_count;
  }
  // Two or more capitals make an upper-case word at once, without the minimum of initial letters;
  // a single capital may be followed by lower-case letters.
  if (upper_count > 1) {
    word_type = WORD_UPPER_CASE;
  } else {
    while (s[offset] != '\0' && char_set.get_islower(id_at(i, offset))) {
      offset += lengths[i++];
    }
    // Leading punctuation is left out of the count, but an initial capital is included.
    if (i - leading_punct_count < quality_min_initial_alphas_reqd) {
      goto not_a_word;
    }
    if (lengths[i] == 1 && s[offset] == '-') {
      hyphen_pos = i;
      offset += lengths[i++];
      if (s[offset] != '\0') {
        while (s[offset] != '\0' && char_set.get_islower(id_at(i, offset))) {
          offset += lengths[i++];
        }
        // A hyphen may end the word, but text after it must start with at least two lower-case
        // letters. In "well-to" the hyphen is at 4 and i reaches 7, which passes; "well-a" stops
        // at 6 and fails.
        if (i < hyphen_pos + 3) {
          goto not_a_word;
        }
      }
    } else if (lengths[i] == 1 && s[offset] == '\'' && lengths[i + 1] == 1 &&
               s[offset + lengths[i]] == 's') {
      // Steps over the apostrophe and the "s" of a form such as "dog's".
      offset += lengths[i++];
      offset += lengths[i++];
    }
    word_type = upper_count > 0 ? WORD_INITIAL_CAP : WORD_LOWER_CASE;
  }
  // Trailing punctuation.
  if (lengths[i] == 1 && s[offset] != '\0' && strchr(chs_trailing_punct1.c_str(), s[offset])) {
    offset += lengths[i++];
  }
  // A second closing character must differ from the one before it. If the sets allow them, "end.)"
  // passes, while "end.." leaves a full stop unread and fails.
  if (lengths[i] == 1 && s[offset] != '\0' && i > 0 && s[offset - lengths[i - 1]] != s[offset] &&
      strchr(chs_trailing_punct2.c_str(), s[offset])) {
    offset += lengths[i++];
  }
  if (s[offset] != '\0') {
    word_type = WORD_UNACCEPTABLE;
  }

// The jumps above arrive with the type still WORD_UNACCEPTABLE, so a failed word also gets the
// abbreviation test, which starts over at the first character and skips no leading punctuation.
not_a_word:
  if (word_type == WORD_UNACCEPTABLE) {
    // Abbreviations: letters of one case, each followed by a full stop.
    i = 0;
    offset = 0;
    if (s[0] != '\0' && char_set.get_isupper(id_at(0, 0))) {
      word_type = WORD_UC_ABBREV;
      // Each turn takes a letter and its full stop. "U.S.A." is used up and accepted, but "U.S"
      // stops at the "S", and the unread rest makes it unacceptable below.
      while (s[offset] != '\0' && char_set.get_isupper(id_at(i, offset)) && lengths[i + 1] == 1 &&
             s[offset + lengths[i]] == '.') {
        offset += lengths[i++];
        offset += lengths[i++];
      }
    } else if (s[0] != '\0' && char_set.get_islower(id_at(0, 0))) {
      word_type = WORD_LC_ABBREV;
      while (s[offset] != '\0' && char_set.get_islower(id_at(i, offset)) && lengths[i + 1] == 1 &&
             s[offset + lengths[i]] == '.') {
        offset += lengths[i++];
        offset += lengths[i++];
      }
    }
    if (s[offset] != '\0') {
      word_type = WORD_UNACCEPTABLE;
    }
  }
  return word_type;
}

} // namespace zorvangel
