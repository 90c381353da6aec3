/*
 * Keeps the recognition state of each word, groups word results into rows, blocks and a page, and
 * walks and edits them. A word is cut into pieces, given a ratings matrix and competing
 * hypotheses, then rebuilt from the best one, whose state says how many pieces each character
 * takes. Boxes, best_state and the reject map must stay in step with that choice through later
 * merges. A row result either points at a word of the row or owns a merged copy, a combination.
 * The page iterator looks one word ahead, so row edits have to refresh its saved positions.
 */
#include "pageres.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <vector>

#include "errcode.h"
#include "polyblk.h"
#include "stepblob.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// A hypothesis whose certainty falls further than this below the best
// one's, scaled by the difference of their adjustments, is not kept.
constexpr double kStopperAmbiguityThresholdGain = 8.0;
constexpr double kStopperAmbiguityThresholdOffset = 1.5;

// Takes every element out of a list, in order.
std::vector<WERD_CHOICE *> TakeAll(WERD_CHOICE_LIST *list) {
  // The caller holds bare pointers while the list is empty, so it has to hand each element back
  // through PutAll or delete it.
  std::vector<WERD_CHOICE *> elements;
  WERD_CHOICE_IT it(list);
  while (!it.empty()) {
    it.move_to_first();
    elements.push_back(it.extract());
  }
  return elements;
}

void PutAll(const std::vector<WERD_CHOICE *> &elements, WERD_CHOICE_LIST *list) {
  // Appends, so the order of the vector becomes the order of the list. The callers pass a list
  // that TakeAll has just emptied.
  WERD_CHOICE_IT it(list);
  for (WERD_CHOICE *choice : elements) {
    it.add_to_end(choice);
  }
}

// A simple quote: apostrophe, grave accent, or the two single quotation
// marks.
bool is_simple_quote(const char *signed_str, int length) {
  // The bytes are compared as unsigned because a plain char may be signed, and then 0xe2 would
  // read as a negative number and never match.
  const auto *str = reinterpret_cast<const unsigned char *>(signed_str);
  // The length is tested before the bytes, so the second and third byte are read only in a
  // three-byte string.
  return (length == 1 && (*str == '\'' || *str == '`')) ||
         (length == 3 && str[0] == 0xe2 && str[1] == 0x80 && (str[2] == 0x98 || str[2] == 0x99));
}

} // namespace

// ---- WERD_RES: set-up

WERD_RES::~WERD_RES() {
  Clear();
}

// Must run before hypotheses are built, since FakeWordFromRatings creates them on uch_set. The set
// is kept by pointer and has to outlive this result.
void WERD_RES::SetupWordScript(const UNICHARSET &uch) {
  uch_set = &uch;
  int script = uch.default_sid();
  word->set_script_id(script);
  word->set_flag(W_SCRIPT_HAS_XHEIGHT, uch.script_has_xheight());
  word->set_flag(W_SCRIPT_IS_LATIN, script == uch.latin_sid());
}

// Turns the page word into normalised pieces and an empty ratings matrix, ready for a classifier.
// Returns false when there is nothing to recognise; the result then already holds a placeholder
// hypothesis with done and zorv_failed set, so the caller can skip recognition.
bool WERD_RES::SetupForRecognition(const UNICHARSET &unicharset_in, Zorvangel *zorv, Image pix,
                                   int norm_mode, const TBOX *norm_box, bool numeric_mode,
                                   bool use_body_size, bool allow_detailed_fx, ROW *row,
                                   const BLOCK *block) {
  engine = zorv;
  POLY_BLOCK *pb = block != nullptr ? block->pdblk.poly_block() : nullptr;
  // An empty blob list is accepted in kLstmOnlyNormMode, and otherwise leads to a placeholder. A
  // block without a polygon counts as text.
  if ((norm_mode != kLstmOnlyNormMode && word->cblob_list()->empty()) ||
      (pb != nullptr && !pb->IsText())) {
    // Nothing to recognise: a placeholder result.
    SetupFake(unicharset_in);
    word->set_flag(W_REP_CHAR, false);
    return false;
  }
  // Goes first because the pieces, seams and hypotheses of an earlier attempt are owned here and
  // would be lost when the pointers below are overwritten.
  ClearResults();
  SetupWordScript(unicharset_in);
  chopped_word = TWERD::PolygonalCopy(allow_detailed_fx, word);
  // A row's body size replaces the word's x-height only when it is asked for, the row exists and
  // the size is positive; otherwise x_height is used.
  float word_xheight =
      use_body_size && row != nullptr && row->body_size() > 0.0f ? row->body_size() : x_height;
  // The transform goes into denorm, which SetupBlamerBundle and later SetupBoxWord read, so
  // normalising comes before both.
  chopped_word->BLNormalize(block, row, pix, word->flag(W_INVERSE), word_xheight, baseline_shift,
                            numeric_mode, static_cast<OcrEngineMode>(norm_mode), norm_box, &denorm);
  blob_row = row;
  SetupBasicsFromChoppedWord(unicharset_in);
  SetupBlamerBundle();
  int num_blobs = chopped_word->NumBlobs();
  // One column for each piece, with a band of kMaxJoinedPieces cells: a cell (col, row) stands for
  // the pieces col to row joined into one character. ConditionalBlobMerge widens the band when a
  // merged character reaches beyond it.
  ratings = new MATRIX(num_blobs, kMaxJoinedPieces);
  zorv_failed = false;
  return true;
}

// Rebuilds what is derived from chopped_word: its boxes, the seams between its pieces, and their
// widths and gaps. Call it again whenever chopped_word is replaced as a whole.
void WERD_RES::SetupBasicsFromChoppedWord(const UNICHARSET &unicharset_in) {
  (void)unicharset_in;
  delete bln_boxes;
  bln_boxes = BoxWord::CopyFromNormalized(chopped_word);
  // The seams of an earlier chopped word are owned here and go with it.
  for (SEAM *seam : seam_array) {
    delete seam;
  }
  start_seam_list(chopped_word, &seam_array);
  SetupBlobWidthsAndGaps();
  // The state of a hypothesis counts pieces of the word it was made for, so hypotheses from before
  // the new pieces would no longer fit.
  ClearWordChoices();
}

// Pieces spanning 0 to 10 and 13 to 25 give the widths 10 and 12 and the gap 3. There is one gap
// fewer than widths, and a gap is negative where neighbours overlap: a piece starting at 8 after
// one ending at 10 gives -2.
void WERD_RES::SetupBlobWidthsAndGaps() {
  blob_widths.clear();
  blob_gaps.clear();
  int num_blobs = chopped_word->NumBlobs();
  for (int b = 0; b < num_blobs; ++b) {
    TBOX box = chopped_word->blobs[b]->bounding_box();
    blob_widths.push_back(box.width());
    if (b + 1 < num_blobs) {
      blob_gaps.push_back(chopped_word->blobs[b + 1]->bounding_box().left() - box.right());
    }
  }
}

void WERD_RES::SetupBlamerBundle() {
  if (blamer_bundle != nullptr) {
    blamer_bundle->SetupNormTruthWord(denorm);
  }
}

// Leaves a complete but meaningless result, with non-null words, boxes and a best choice, so that
// later steps need no special case for a word that was not recognised.
void WERD_RES::SetupFake(const UNICHARSET &unicharset_in) {
  ClearResults();
  SetupWordScript(unicharset_in);
  chopped_word = new TWERD;
  rebuild_word = new TWERD;
  bln_boxes = new BoxWord;
  box_word = new BoxWord;
  int blob_count = word->cblob_list()->length();
  // Each page blob gets one default choice and keeps its own page box, so the character count of
  // the placeholder matches the blobs. The boxes must be in place before FakeClassifyWord, which
  // asserts that both counts agree.
  if (blob_count > 0) {
    std::vector<BLOB_CHOICE *> fake_choices;
    C_BLOB_IT b_it(word->cblob_list());
    for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
      box_word->InsertBox(box_word->length(), b_it.data()->bounding_box());
      fake_choices.push_back(new BLOB_CHOICE);
    }
    FakeClassifyWord(blob_count, fake_choices.data());
  } else {
    // Without blobs there is still one hypothesis, an empty one marked bad, so best_choice is not
    // null here either.
    auto *word_choice = new WERD_CHOICE(&unicharset_in, 8);
    word_choice->set_bad();
    LogNewRawChoice(word_choice);
    LogNewCookedChoice(1, false, word_choice);
  }
  zorv_failed = true;
  done = true;
}

// Builds a result with one character for each blob from the given choices. The choices move into
// lists held by the ratings matrix, while the array that carried them stays the caller's. Box_word
// must already hold blob_count boxes.
void WERD_RES::FakeClassifyWord(unsigned blob_count, BLOB_CHOICE **choices) {
  ASSERT_HOST(box_word != nullptr);
  ASSERT_HOST(blob_count == box_word->length());
  ClearWordChoices();
  ClearRatings();
  // A band of one cell is enough because no pieces are joined: only the diagonal cells (c, c) are
  // used.
  ratings = new MATRIX(blob_count, 1);
  for (unsigned c = 0; c < blob_count; ++c) {
    auto *choice_list = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT choice_it(choice_list);
    choice_it.add_after_then_move(choices[c]);
    ratings->put(c, c, choice_list);
  }
  FakeWordFromRatings(PERM_TOP_CHOICE);
  // The reject map and best_state are sized to the blob count, one piece per character, which is
  // the same length as the hypothesis made just above.
  reject_map.initialise(blob_count);
  best_state.assign(blob_count, 1);
  done = true;
}

// Reads the first choice of each diagonal cell, so the hypothesis has as many characters as the
// matrix has columns, each with a state of 1.
void WERD_RES::FakeWordFromRatings(PermuterType permuter) {
  int num_blobs = ratings->dimension();
  auto *word_choice = new WERD_CHOICE(uch_set, num_blobs);
  word_choice->set_permuter(permuter);
  for (int b = 0; b < num_blobs; ++b) {
    // A cell with no list or an empty one still adds a character, a space with the worst values;
    // skipping it would make the states add up to less than the number of pieces.
    UNICHAR_ID unichar_id = UNICHARSET::UNICHAR_SPACE;
    float rating = WERD_CHOICE::kBadRating;
    float certainty = -FLT_MAX;
    BLOB_CHOICE_LIST *choices = ratings->get(b, b);
    if (choices != nullptr && !choices->empty()) {
      BLOB_CHOICE_IT bc_it(choices);
      const BLOB_CHOICE *choice = bc_it.data();
      unichar_id = choice->unichar_id();
      rating = choice->rating();
      certainty = choice->certainty();
    }
    word_choice->append_unichar_id(unichar_id, 1, rating, certainty);
  }
  // The raw choice is logged first because it only takes a copy, while LogNewCookedChoice takes
  // the hypothesis over and may delete it.
  LogNewRawChoice(word_choice);
  LogNewCookedChoice(1, false, word_choice);
}

// ---- WERD_RES: hypotheses

bool WERD_RES::LogNewRawChoice(WERD_CHOICE *word_choice) {
  // Keeps the lowest rating seen. A tie leaves the earlier one in place. The argument is copied
  // and remains the caller's, and the copy is relabelled PERM_TOP_CHOICE whatever permuter it came
  // with.
  if (raw_choice == nullptr || word_choice->rating() < raw_choice->rating()) {
    delete raw_choice;
    raw_choice = new WERD_CHOICE(*word_choice);
    raw_choice->set_permuter(PERM_TOP_CHOICE);
    return true;
  }
  return false;
}

// Takes ownership of word_choice: it either ends up in best_choices, sorted by rising rating, or
// is deleted here. A caller must not use the pointer after a false return. Hypotheses of equal
// text are kept once, with the better rating, and best_choice is moved along when a new one takes
// the first place.
bool WERD_RES::LogNewCookedChoice(int max_num_choices, bool debug, WERD_CHOICE *word_choice) {
  if (best_choice != nullptr) {
    // Worked through: an adjustment of 1.0 against 1.2 for the best gives -0.2 * 8 - 1.5 = -3.1,
    // so the new one is dropped when its certainty is more than 3.1 lower.
    float max_certainty_gap = static_cast<float>(
        (static_cast<double>(word_choice->adjust_factor()) - best_choice->adjust_factor()) *
            kStopperAmbiguityThresholdGain -
        kStopperAmbiguityThresholdOffset);
    // A higher adjustment never narrows the allowance: 1.2 against 1.0 gives 0.1, which is brought
    // back to -1.5. Without this limit such a hypothesis would have to be more certain than the
    // best one to get in.
    if (max_certainty_gap > -kStopperAmbiguityThresholdOffset) {
      max_certainty_gap = static_cast<float>(-kStopperAmbiguityThresholdOffset);
    }
    if (word_choice->certainty() - best_choice->certainty() < max_certainty_gap) {
      if (debug) {
        std::string bad_string;
        word_choice->string_and_lengths(&bad_string, nullptr);
        tprintf(
            "Discarding choice \"%s\" with an overly low certainty"
            " %.3f vs best choice certainty %.3f (Threshold: %.3f)\n",
            bad_string.c_str(), word_choice->certainty(), best_choice->certainty(),
            max_certainty_gap + best_choice->certainty());
      }
      delete word_choice;
      return false;
    }
  }
  // A maximum below one would drop the hypothesis that best_choice points
  // at: while there is one, at least one is kept.
  if (!best_choices.empty() && max_num_choices < 1) {
    max_num_choices = 1;
  }

  std::string new_str;
  // Text is what decides whether two hypotheses are duplicates; they may differ in how they cut
  // the word into pieces.
  word_choice->string_and_lengths(&new_str, nullptr);
  std::vector<WERD_CHOICE *> old_choices = TakeAll(&best_choices);
  std::vector<WERD_CHOICE *> kept;
  bool inserted = false;
  int num_choices = 0;
  bool refused = false;
  bool best_deleted = false;
  for (size_t e = 0; e < old_choices.size(); ++e) {
    WERD_CHOICE *choice = old_choices[e];
    // Once the new hypothesis is refused, the remaining elements are passed through untouched,
    // without being counted against the maximum.
    if (refused) {
      kept.push_back(choice);
      continue;
    }
    // Because the list is sorted, the first element with a higher rating marks the place. An
    // element of equal rating stays ahead of the newcomer.
    if (!inserted && choice->rating() > word_choice->rating()) {
      kept.push_back(word_choice);
      inserted = true;
      // Nothing came before it, so the newcomer has the lowest rating and becomes the best choice.
      if (num_choices == 0) {
        best_choice = word_choice;
      }
      ++num_choices;
    }
    std::string choice_str;
    choice->string_and_lengths(&choice_str, nullptr);
    // Which of two equal texts survives depends on order: if the newcomer is already in, the old
    // one is worse and goes; if not, the old one is at least as good and the newcomer is refused.
    if (choice_str == new_str) {
      if (inserted) {
        // The new hypothesis is better than this one of the same text.
        best_deleted = best_deleted || (choice == best_choice && best_choice != word_choice);
        delete choice;
      } else {
        if (debug) {
          tprintf("Discarding duplicate choice \"%s\", rating %g vs %g\n", new_str.c_str(),
                  word_choice->rating(), choice->rating());
        }
        refused = true;
        kept.push_back(choice);
      }
    } else {
      ++num_choices;
      // With a maximum of 2, ratings 10 and 30 in the list and a newcomer of 20, the walk counts
      // 10, then 20, then 30 as the third, which is deleted.
      if (num_choices > max_num_choices) {
        best_deleted = best_deleted || (choice == best_choice && best_choice != word_choice);
        delete choice;
      } else {
        kept.push_back(choice);
      }
    }
  }
  PutAll(kept, &best_choices);
  if (best_deleted) {
    // best_choice pointed at a later hypothesis that was dropped.
    best_choice = best_choices.empty() ? nullptr : WERD_CHOICE_IT(&best_choices).data();
  }
  if (refused) {
    delete word_choice;
    return false;
  }
  // Reached without an insertion when no element had a higher rating. The newcomer then belongs at
  // the end, provided there is still room; in an empty list it becomes the best choice.
  if (!inserted && num_choices < max_num_choices) {
    WERD_CHOICE_IT it(&best_choices);
    it.add_to_end(word_choice);
    inserted = true;
    if (num_choices == 0) {
      best_choice = word_choice;
    }
  }
  if (debug) {
    if (inserted) {
      tprintf("New %s", best_choice == word_choice ? "Best" : "Secondary");
    } else {
      tprintf("Poor");
    }
    // Printing has to come before the delete below, which frees a hypothesis that found no place.
    word_choice->print(" Word Choice");
  }
  if (!inserted) {
    delete word_choice;
  }
  return inserted;
}

// Drops alternatives that, at some piece of the word, pick a different character with much lower
// certainty than the best choice has there. The first element is kept without a check, and
// best_choice is not deleted even if it fails one.
void WERD_RES::FilterWordChoices(int debug_level) {
  if (best_choice == nullptr || best_choices.singleton()) {
    return;
  }
  if (debug_level >= 2) {
    best_choice->print("\nFiltering against best choice");
  }
  std::vector<WERD_CHOICE *> choices = TakeAll(&best_choices);
  std::vector<WERD_CHOICE *> kept;
  for (size_t e = 0; e < choices.size(); ++e) {
    WERD_CHOICE *choice = choices[e];
    if (e == 0) {
      kept.push_back(choice);
      continue;
    }
    int index = static_cast<int>(e) - 1;
    // The same formula as in LogNewCookedChoice, but without the upper limit, and applied to
    // single characters instead of the whole word.
    float threshold = static_cast<float>(
        (static_cast<double>(choice->adjust_factor()) - best_choice->adjust_factor()) *
            kStopperAmbiguityThresholdGain -
        kStopperAmbiguityThresholdOffset);
    bool discard = false;
    unsigned i = 0;
    unsigned j = 0;
    unsigned chunk = 0;
    unsigned choice_chunk = choice->length() > 0 ? choice->state(0) : 0;
    unsigned best_chunk = best_choice->length() > 0 ? best_choice->state(0) : 0;
    // The two hypotheses may divide the pieces differently, so they are walked piece by piece.
    // With states 2, 1 against 1, 1, 1, the character pairs compared are (0, 0), (0, 1) and (1,
    // 2): a character that spans two pieces is measured against both of its counterparts.
    while (i < choice->length() && j < best_choice->length()) {
      if (choice->unichar_id(i) != best_choice->unichar_id(j) &&
          choice->certainty(i) - best_choice->certainty(j) < threshold) {
        if (debug_level >= 2) {
          choice->print("WorstCertaintyDiffWorseThan");
          tprintf(
              "i %u j %u Choice->Blob[i].Certainty %.4g"
              " WorstOtherChoiceCertainty %g Threshold %g\n",
              i, j, choice->certainty(i), best_choice->certainty(j), threshold);
          tprintf("Discarding bad choice #%d\n", index);
        }
        discard = true;
        break;
      }
      ++chunk;
      // Choice_chunk is the number of pieces covered up to and including character i. The walk
      // moves to the next character only when the current piece lies beyond that. The loop below
      // does the same for the best choice.
      while (choice_chunk < chunk && ++i < choice->length()) {
        choice_chunk += choice->state(i);
      }
      while (best_chunk < chunk && ++j < best_choice->length()) {
        best_chunk += best_choice->state(j);
      }
    }
    if (discard && choice != best_choice) {
      delete choice;
    } else {
      kept.push_back(choice);
    }
  }
  PutAll(kept, &best_choices);
}

// The first element is passed over, as it is the best one. With one hypothesis or none there is no
// alternative to fail the test, so the answer is true. An adjustment equal to the threshold counts
// as not worse.
bool WERD_RES::AlternativeChoiceAdjustmentsWorseThan(float threshold) const {
  bool first = true;
  auto *list = const_cast<WERD_CHOICE_LIST *>(&best_choices);
  WERD_CHOICE_IT wc_it(list);
  for (wc_it.mark_cycle_pt(); !wc_it.cycled_list(); wc_it.forward()) {
    if (first) {
      first = false;
      continue;
    }
    if (wc_it.data()->adjust_factor() <= threshold) {
      return false;
    }
  }
  return true;
}

// An empty list counts as ambiguous too, since it is not a singleton.
bool WERD_RES::IsAmbiguous() {
  if (!best_choices.singleton()) {
    return true;
  }
  const WERD_CHOICE *only =
      best_choice != nullptr ? best_choice : WERD_CHOICE_IT(&best_choices).data();
  return only->dangerous_ambig_found();
}

// Checks that the states of each hypothesis add up to the number of pieces in the matrix.
// InsertSeam has to keep this true when it splits a piece. Both ratings and raw_choice must exist.
bool WERD_RES::StatesAllValid() {
  unsigned ratings_dim = ratings->dimension();
  if (raw_choice->TotalOfStates() != ratings_dim) {
    tprintf("raw_choice has total of states = %u vs ratings dim of %u\n",
            raw_choice->TotalOfStates(), ratings_dim);
    return false;
  }
  WERD_CHOICE_IT it(&best_choices);
  unsigned index = 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward(), ++index) {
    WERD_CHOICE *choice = it.data();
    if (choice->TotalOfStates() != ratings_dim) {
      tprintf("Cooked #%u has total of states = %u vs ratings dim of %u\n", index,
              choice->TotalOfStates(), ratings_dim);
      return false;
    }
  }
  return true;
}

// Writes one threshold for each character of best_choice, so the caller's array needs that many
// entries. Where the raw choice agrees on all pieces of a character, the threshold is max_rating;
// where it differs, it comes from the certainty of the conflicting raw characters, held between
// min_rating and max_rating.
void WERD_RES::ComputeAdaptionThresholds(float certainty_scale, float min_rating, float max_rating,
                                         float rating_margin, float *thresholds) {
  int chunk = 0;
  int end_chunk = 0;
  int raw_blob = 0;
  int raw_length = static_cast<int>(raw_choice->length());
  int end_raw_chunk = raw_length > 0 ? raw_choice->state(0) : 0;
  for (unsigned i = 0; i < best_choice->length(); ++i, ++thresholds) {
    end_chunk += best_choice->state(i);
    float avg_rating = 0.0f;
    int num_error_chunks = 0;
    while (chunk < end_chunk) {
      // Moves on to the raw character that covers this piece. The two choices may group pieces
      // differently, so one best character can meet several raw ones, and each piece counts once
      // in the average.
      while (chunk >= end_raw_chunk && raw_blob + 1 < raw_length) {
        ++raw_blob;
        end_raw_chunk += raw_choice->state(raw_blob);
      }
      // A raw choice that covers fewer pieces leaves the rest unmatched.
      if (chunk < end_raw_chunk && best_choice->unichar_id(i) != raw_choice->unichar_id(raw_blob)) {
        avg_rating += raw_choice->certainty(raw_blob);
        ++num_error_chunks;
      }
      ++chunk;
    }
    if (num_error_chunks > 0) {
      // Conflicting certainties of -4 and -6 average to -5. With a scale of 20 and a margin of 0.1
      // the threshold is (-5 / -20) * 0.9 = 0.225, before the limits below are applied.
      avg_rating /= num_error_chunks;
      *thresholds = static_cast<float>((avg_rating / -certainty_scale) * (1.0 - rating_margin));
    } else {
      *thresholds = max_rating;
    }
    if (*thresholds > max_rating) {
      *thresholds = max_rating;
    }
    if (*thresholds < min_rating) {
      *thresholds = min_rating;
    }
  }
}

// Stores one string per character, so correct_text has the length of best_choice afterwards.
void WERD_RES::BestChoiceToCorrectText() {
  correct_text.clear();
  ASSERT_HOST(best_choice != nullptr);
  for (unsigned i = 0; i < best_choice->length(); ++i) {
    UNICHAR_ID choice_id = best_choice->unichar_id(i);
    correct_text.emplace_back(uch_set->id_to_unichar(choice_id));
  }
}

// ---- WERD_RES: queries

BLOB_CHOICE *WERD_RES::GetBlobChoice(unsigned index) const {
  // Null when there is no best choice or the index is past its end. The lookup goes by the
  // character id in best_choice, which is why ConditionalBlobMerge adds an entry for an id it has
  // made up.
  if (best_choice == nullptr || index >= best_choice->length()) {
    return nullptr;
  }
  BLOB_CHOICE_LIST *choices = GetBlobChoices(index);
  return FindMatchingChoice(best_choice->unichar_id(index), choices);
}

// Needs a best choice, which supplies the matrix cell for this character; unlike GetBlobChoice it
// makes no check of its own.
BLOB_CHOICE_LIST *WERD_RES::GetBlobChoices(int index) const {
  return best_choice->blob_choices(index, ratings);
}

// Both ends are included. With widths 10, 12, 9 and gaps 3, 2, the blobs 0 to 2 give 10 + 3 + 12 +
// 2 + 9 = 36. The gap after the last blob is left out.
int WERD_RES::GetBlobsWidth(int start_blob, int last_blob) const {
  int result = 0;
  for (int b = start_blob; b <= last_blob; ++b) {
    result += blob_widths[b];
    if (b < last_blob) {
      result += blob_gaps[b];
    }
  }
  return result;
}

// The last piece has no gap after it, so its index is already past the end of blob_gaps and gives
// 0.
int WERD_RES::GetBlobsGap(unsigned blob_index) const {
  if (blob_index >= blob_gaps.size()) {
    return 0;
  }
  return blob_gaps[blob_index];
}

// Seam i lies between pieces i and i + 1, so a run of count pieces has count - 1 seams inside it.
// A single piece is natural by definition, and positions without a seam are passed over as
// natural.
bool WERD_RES::PiecesAllNatural(int start, int count) const {
  for (int index = start; index < start + count - 1; ++index) {
    if (index >= 0 && static_cast<size_t>(index) < seam_array.size()) {
      SEAM *seam = seam_array[index];
      if (seam != nullptr && seam->HasAnySplits()) {
        return false;
      }
    }
  }
  return true;
}

// ---- WERD_RES: debug prints

void WERD_RES::DebugWordChoices(bool debug, const char *word_to_debug) {
  // Besides the debug switch, a word can be picked by its text. The pointer and best_choice are
  // tested first because the comparison reads both.
  if (debug || (word_to_debug != nullptr && *word_to_debug != '\0' && best_choice != nullptr &&
                best_choice->text_string() == word_to_debug)) {
    if (raw_choice != nullptr) {
      raw_choice->print("\nBest Raw Choice");
    }
    WERD_CHOICE_IT it(&best_choices);
    int index = 0;
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward(), ++index) {
      std::string label = "\nCooked Choice #" + std::to_string(index);
      it.data()->print(label.c_str());
    }
  }
}

void WERD_RES::DebugTopChoice(const char *msg) const {
  tprintf("Best choice: accepted=%d, adaptable=%d, done=%d : ", zorv_accepted, zorv_would_adapt,
          done);
  if (best_choice == nullptr) {
    tprintf("<Null choice>\n");
  } else {
    best_choice->print(msg);
  }
}

// Needs a best choice, as its text heads the line.
void WERD_RES::PrintBestChoices() const {
  std::string alternates_str;
  auto *list = const_cast<WERD_CHOICE_LIST *>(&best_choices);
  WERD_CHOICE_IT it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (!it.at_first()) {
      alternates_str += "\", \"";
    }
    alternates_str += it.data()->text_string();
  }
  tprintf("Alternates for \"%s\": {\"%s\"}\n", best_choice->text_string().c_str(),
          alternates_str.c_str());
}

// ---- WERD_RES: clearing

void WERD_RES::Clear() {
  // The word is owned only by a combination, which holds a merged copy of its own. Otherwise it
  // belongs to the row's word list and must survive this result.
  if (combination) {
    delete word;
  }
  word = nullptr;
  delete blamer_bundle;
  blamer_bundle = nullptr;
  ClearResults();
}

// Returns the result to the state before recognition but keeps the word itself. Pointers are set
// to null after each delete because the set-up methods delete or test them again.
void WERD_RES::ClearResults() {
  done = false;
  fontinfo = nullptr;
  fontinfo2 = nullptr;
  fontinfo_id_count = 0;
  fontinfo_id2_count = 0;
  delete bln_boxes;
  bln_boxes = nullptr;
  blob_row = nullptr;
  delete chopped_word;
  chopped_word = nullptr;
  delete rebuild_word;
  rebuild_word = nullptr;
  delete box_word;
  box_word = nullptr;
  best_state.clear();
  correct_text.clear();
  for (SEAM *seam : seam_array) {
    delete seam;
  }
  seam_array.clear();
  blob_widths.clear();
  blob_gaps.clear();
  ClearRatings();
  ClearWordChoices();
  // The bundle stays, and is only told to forget its results; Clear deletes it.
  if (blamer_bundle != nullptr) {
    blamer_bundle->ResetResults();
  }
}

// Best_choice points into best_choices and is not owned separately, so it is set to null and not
// deleted; emptying the list takes care of it. Raw_choice and extra_choice are owned on their own.
void WERD_RES::ClearWordChoices() {
  best_choice = nullptr;
  delete raw_choice;
  raw_choice = nullptr;
  best_choices.clear();
  delete extra_choice;
  extra_choice = nullptr;
}

// The choice lists in the cells are deleted one by one before the matrix. With a dimension of 4
// and a bandwidth of 2, the cells visited are (0,0), (0,1), (1,1), (1,2), (2,2), (2,3) and (3,3);
// cells outside the band are not touched.
void WERD_RES::ClearRatings() {
  if (ratings != nullptr) {
    for (int col = 0; col < ratings->dimension(); ++col) {
      for (int row = col; row < ratings->dimension() && row < col + ratings->bandwidth(); ++row) {
        delete ratings->get(col, row);
      }
    }
    delete ratings;
    ratings = nullptr;
  }
}

// ---- WERD_RES: editing

void WERD_RES::InsertSeam(int blob_number, SEAM *seam) {
  // The seam is prepared against the array as it is before the insertion. Placed at blob_number,
  // it then separates that piece from the one after it, and the seams behind it move up by one.
  seam->PrepareToInsertSeam(seam_array, chopped_word->blobs, blob_number, true);
  seam_array.insert(seam_array.begin() + blob_number, seam);
  if (ratings != nullptr) {
    // Splitting a piece adds a column to the matrix. The raw choice and the listed hypotheses have
    // to count the new piece as well, or their states would no longer add up to the dimension,
    // which StatesAllValid checks.
    ratings = ratings->ConsumeAndMakeBigger(blob_number);
    if (raw_choice != nullptr) {
      raw_choice->UpdateStateForSplit(blob_number);
    }
    WERD_CHOICE_IT wc_it(&best_choices);
    for (wc_it.mark_cycle_pt(); !wc_it.cycled_list(); wc_it.forward()) {
      wc_it.data()->UpdateStateForSplit(blob_number);
    }
    // Widths and gaps are read from the pieces again because one piece has become two.
    SetupBlobWidthsAndGaps();
  }
}

// Builds rebuild_word with one blob for each character of the best choice. States of 2 and 1 mean
// that pieces 0 and 1 are joined and copied as the first blob and piece 2 as the second.
// Best_state becomes a copy of the states used.
void WERD_RES::RebuildBestState() {
  ASSERT_HOST(best_choice != nullptr);
  delete rebuild_word;
  rebuild_word = new TWERD;
  // A result filled by assignment has pieces but no seams, because operator= does not copy them,
  // so they are created here when needed.
  if (seam_array.empty()) {
    start_seam_list(chopped_word, &seam_array);
  }
  best_state.clear();
  int start = 0;
  for (unsigned i = 0; i < best_choice->length(); ++i) {
    int length = best_choice->state(i);
    best_state.push_back(length);
    // The states always cover the pieces; never reach past them.
    ASSERT_HOST(length >= 1 && start + length <= static_cast<int>(chopped_word->NumBlobs()));
    if (length > 1) {
      // Joining changes the pieces themselves, with the joined shape found at the first one. It
      // must be undone after the copy is taken, since chopped_word has to stay in single pieces
      // for the next rebuild.
      SEAM::JoinPieces(seam_array, chopped_word->blobs, start, start + length - 1);
    }
    TBLOB *blob = chopped_word->blobs[start];
    rebuild_word->blobs.push_back(new TBLOB(*blob));
    if (length > 1) {
      SEAM::BreakPieces(seam_array, chopped_word->blobs, start, start + length - 1);
    }
    start += length;
  }
}

// For a result whose pieces are already its characters: each box gets a state of 1 and an empty
// text. Both vectors are appended to, so they have to be empty on entry to match the boxes.
void WERD_RES::CloneChoppedToRebuild() {
  delete rebuild_word;
  rebuild_word = new TWERD(*chopped_word);
  SetupBoxWord();
  unsigned word_len = box_word->length();
  for (unsigned i = 0; i < word_len; ++i) {
    best_state.push_back(1);
    correct_text.emplace_back("");
  }
}

// Needs rebuild_word and a filled denorm. The bounding boxes are computed before they are copied,
// and are then taken back to page coordinates and limited to the original word.
void WERD_RES::SetupBoxWord() {
  delete box_word;
  rebuild_word->ComputeBoundingBoxes();
  box_word = BoxWord::CopyFromNormalized(rebuild_word);
  box_word->ClipToOriginalWord(denorm.block(), word);
}

// Makes the given hypothesis the result and marks the word as done and accepted. The pointer is
// stored without ownership, so the hypothesis should be an element of best_choices. The order
// matters: the state comes from the choice, the boxes from the rebuilt word, and the reject map
// takes its size from best_state.
void WERD_RES::ReplaceBestChoice(WERD_CHOICE *choice) {
  best_choice = choice;
  RebuildBestState();
  SetupBoxWord();
  reject_map.initialise(static_cast<uint16_t>(best_state.size()));
  done = true;
  zorv_accepted = true;
  zorv_would_adapt = true;
  SetScriptPositions();
}

void WERD_RES::SetScriptPositions() {
  best_choice->SetScriptPositions(small_caps, chopped_word);
}

void WERD_RES::SetAllScriptPositions(ScriptPos position) {
  if (raw_choice != nullptr) {
    raw_choice->SetAllScriptPositions(position);
  }
  WERD_CHOICE_IT wc_it(&best_choices);
  for (wc_it.mark_cycle_pt(); !wc_it.cycled_list(); wc_it.forward()) {
    wc_it.data()->SetAllScriptPositions(position);
  }
}

// ---- WERD_RES: merging

void WERD_RES::MergeAdjacentBlobs(unsigned index) {
  // Has to come before the character is removed from best_choice, since the comparison with its
  // length shows whether the reject map is in use for this word.
  if (reject_map.length() == static_cast<int>(best_choice->length())) {
    reject_map.remove_pos(static_cast<uint16_t>(index));
  }
  best_choice->remove_unichar_id(index + 1);
  // The end is exclusive: index to index + 2 covers the two blobs being merged. The boxes use the
  // same range, so both words keep one entry per character.
  rebuild_word->MergeBlobs(index, index + 2);
  box_word->MergeBoxes(index, index + 2);
  // The merged character takes the pieces of both: states 1, 2, 1 merged at index 0 become 3, 1.
  // The test allows for a best_state that was not filled.
  if (index + 1 < best_state.size()) {
    best_state[index] += best_state[index + 1];
    best_state.erase(best_state.begin() + index + 1);
  }
}

// Goes through neighbouring characters and merges a pair when class_cb gives an id for it and
// box_cb, if there is one, accepts their boxes. Returns whether anything was merged. Box_word and
// rebuild_word must match best_choice by index.
bool WERD_RES::ConditionalBlobMerge(
    const std::function<UNICHAR_ID(UNICHAR_ID, UNICHAR_ID)> &class_cb,
    const std::function<bool(const TBOX &, const TBOX &)> &box_cb) {
  if (best_choice->empty()) {
    return false;
  }
  ASSERT_HOST(best_choice->empty() || ratings != nullptr);
  bool modified = false;
  // After a merge the index still moves on, so the new character is not tested against its right
  // neighbour. Four single quotes become two double quotes, and three become a double quote
  // followed by a single one.
  for (unsigned i = 0; i + 1 < best_choice->length(); ++i) {
    UNICHAR_ID new_id = class_cb(best_choice->unichar_id(i), best_choice->unichar_id(i + 1));
    if (new_id != INVALID_UNICHAR_ID &&
        (!box_cb || box_cb(box_word->BlobBox(i), box_word->BlobBox(i + 1)))) {
      best_choice->set_unichar_id(new_id, i);
      modified = true;
      MergeAdjacentBlobs(i);
      // The coordinate is read after the merge, when the character spans more pieces. From column
      // 3 to row 5 it needs a band of 5 + 1 - 3 = 3 cells, so a narrower matrix is widened before
      // the cell is used.
      const MATRIX_COORD coord = best_choice->MatrixCoord(i);
      if (!coord.Valid(*ratings)) {
        ratings->IncreaseBandSize(coord.row + 1 - coord.col);
      }
      BLOB_CHOICE_LIST *blob_choices = GetBlobChoices(i);
      // The merged id was not produced by a classifier, so its cell may not list it. Without this
      // entry GetBlobChoice would find nothing for the character.
      if (FindMatchingChoice(new_id, blob_choices) == nullptr) {
        auto *blob_choice = new BLOB_CHOICE;
        blob_choice->set_unichar_id(new_id);
        BLOB_CHOICE_IT bc_it(blob_choices);
        if (bc_it.empty()) {
          bc_it.add_to_end(blob_choice);
        } else {
          bc_it.add_before_stay_put(blob_choice);
        }
      }
    }
  }
  return modified;
}

// Gives the id of a double quote when both characters are simple quotes, else INVALID_UNICHAR_ID,
// which ConditionalBlobMerge takes as a refusal. Fix_quotes checks beforehand that the double
// quote exists in the set.
UNICHAR_ID WERD_RES::BothQuotes(UNICHAR_ID id1, UNICHAR_ID id2) {
  const char *ch = uch_set->id_to_unichar(id1);
  const char *next_ch = uch_set->id_to_unichar(id2);
  if (is_simple_quote(ch, static_cast<int>(strlen(ch))) &&
      is_simple_quote(next_ch, static_cast<int>(strlen(next_ch)))) {
    return uch_set->unichar_to_id("\"");
  }
  return INVALID_UNICHAR_ID;
}

// A tilde counts as a hyphen, alone or paired with one, and the result is a plain hyphen. The
// lengths are compared first, so a longer string that merely starts with one of these is refused.
UNICHAR_ID WERD_RES::BothHyphens(UNICHAR_ID id1, UNICHAR_ID id2) {
  const char *ch = uch_set->id_to_unichar(id1);
  const char *next_ch = uch_set->id_to_unichar(id2);
  if (strlen(ch) == 1 && strlen(next_ch) == 1 && (*ch == '-' || *ch == '~') &&
      (*next_ch == '-' || *next_ch == '~')) {
    return uch_set->unichar_to_id("-");
  }
  return INVALID_UNICHAR_ID;
}

// Placeholder characters made by FakeWordFromRatings are spaces, so a run of them can be shortened
// this way.
UNICHAR_ID WERD_RES::BothSpaces(UNICHAR_ID id1, UNICHAR_ID id2) {
  if (id1 == id2 && id1 == uch_set->unichar_to_id(" ")) {
    return id1;
  }
  return INVALID_UNICHAR_ID;
}

// Expects box1 to be the left one. Boxes that just touch, with equal edges, count as overlapping.
// This keeps two separate hyphens from being fused.
bool WERD_RES::HyphenBoxesOverlap(const TBOX &box1, const TBOX &box2) {
  return box1.right() >= box2.left();
}

// Does nothing when the double quote is not in the character set or is disabled, as the merge
// would then put a character into the result that it may not contain.
void WERD_RES::fix_quotes() {
  if (!uch_set->contains_unichar("\"") || !uch_set->get_enabled(uch_set->unichar_to_id("\""))) {
    return;
  }
  using namespace std::placeholders;
  ConditionalBlobMerge(std::bind(&WERD_RES::BothQuotes, this, _1, _2), nullptr);
}

void WERD_RES::fix_hyphens() {
  if (!uch_set->contains_unichar("-") || !uch_set->get_enabled(uch_set->unichar_to_id("-"))) {
    return;
  }
  using namespace std::placeholders;
  // Unlike quotes, hyphens are merged only when their boxes meet, because two of them in a row can
  // be real text.
  ConditionalBlobMerge(std::bind(&WERD_RES::BothHyphens, this, _1, _2),
                       &WERD_RES::HyphenBoxesOverlap);
}

void WERD_RES::merge_zorv_fails() {
  using namespace std::placeholders;
  if (ConditionalBlobMerge(std::bind(&WERD_RES::BothSpaces, this, _1, _2), nullptr)) {
    unsigned len = best_choice->length();
    // MergeAdjacentBlobs shortens the reject map only if its length matched beforehand, so a
    // mismatch from earlier would show up here.
    ASSERT_HOST(reject_map.length() == static_cast<int>(len));
    ASSERT_HOST(box_word->length() == len);
  }
}

// ---- WERD_RES: copying

void WERD_RES::CopySimpleFields(const WERD_RES &source) {
  // Copies plain values and pointers that are shared, not owned: the font entries, the character
  // set and the engine. Members with ownership are left to the callers, which treat them in
  // different ways.
  zorv_failed = source.zorv_failed;
  zorv_accepted = source.zorv_accepted;
  zorv_would_adapt = source.zorv_would_adapt;
  done = source.done;
  crunch_mode = source.crunch_mode;
  small_caps = source.small_caps;
  odd_size = source.odd_size;
  fontinfo = source.fontinfo;
  fontinfo2 = source.fontinfo2;
  fontinfo_id_count = source.fontinfo_id_count;
  fontinfo_id2_count = source.fontinfo_id2_count;
  x_height = source.x_height;
  caps_height = source.caps_height;
  baseline_shift = source.baseline_shift;
  guessed_x_height = source.guessed_x_height;
  guessed_caps_height = source.guessed_caps_height;
  reject_spaces = source.reject_spaces;
  uch_set = source.uch_set;
  engine = source.engine;
}

// Makes a deep copy of the owned words, boxes and hypotheses. The seams and the ratings matrix are
// not copied: after Clear the first is empty and the second null.
WERD_RES &WERD_RES::operator=(const WERD_RES &source) {
  // Clearing first would destroy the source if both are the same object.
  if (&source == this) {
    return *this;
  }
  Clear();
  // A combination owns its word, so the copy needs one of its own or both would delete the same
  // object. In the other case the row's word is shared.
  if (source.combination) {
    word = new WERD(*source.word);
  } else {
    word = source.word;
  }
  if (source.bln_boxes != nullptr) {
    bln_boxes = new BoxWord(*source.bln_boxes);
  }
  if (source.chopped_word != nullptr) {
    chopped_word = new TWERD(*source.chopped_word);
  }
  if (source.rebuild_word != nullptr) {
    rebuild_word = new TWERD(*source.rebuild_word);
  }
  if (source.box_word != nullptr) {
    box_word = new BoxWord(*source.box_word);
  }
  blob_row = source.blob_row;
  denorm = source.denorm;
  best_state = source.best_state;
  correct_text = source.correct_text;
  blob_widths = source.blob_widths;
  blob_gaps = source.blob_gaps;
  auto *source_choices = const_cast<WERD_CHOICE_LIST *>(&source.best_choices);
  WERD_CHOICE_IT wc_it(source_choices);
  WERD_CHOICE_IT wc_dest_it(&best_choices);
  for (wc_it.mark_cycle_pt(); !wc_it.cycled_list(); wc_it.forward()) {
    wc_dest_it.add_to_end(new WERD_CHOICE(*wc_it.data()));
  }
  // The source's best_choice points into the source's list. The copy has to point at its own
  // element, and takes the first one.
  if (!best_choices.empty()) {
    best_choice = WERD_CHOICE_IT(&best_choices).data();
  }
  if (source.raw_choice != nullptr) {
    raw_choice = new WERD_CHOICE(*source.raw_choice);
  }
  if (source.extra_choice != nullptr) {
    extra_choice = new WERD_CHOICE(*source.extra_choice);
  }
  reject_map = source.reject_map;
  // Set only now, after Clear has used the old value to decide whether the old word was to be
  // deleted.
  combination = source.combination;
  part_of_combo = source.part_of_combo;
  CopySimpleFields(source);
  if (source.blamer_bundle != nullptr) {
    blamer_bundle = new BlamerBundle(*source.blamer_bundle);
  }
  return *this;
}

// Moves the results over without copying and leaves the source without them. Each pointer taken is
// set to null in the source, so the source's destructor does not free it. The word itself and the
// bundle stay where they are.
void WERD_RES::ConsumeWordResults(WERD_RES *word_res) {
  denorm = word_res->denorm;
  blob_row = word_res->blob_row;
  delete chopped_word;
  chopped_word = word_res->chopped_word;
  word_res->chopped_word = nullptr;
  delete rebuild_word;
  rebuild_word = word_res->rebuild_word;
  word_res->rebuild_word = nullptr;
  delete box_word;
  box_word = word_res->box_word;
  word_res->box_word = nullptr;
  // The move assignment replaces the pointers without deleting what they point at, so the old
  // seams have to be freed first.
  for (SEAM *seam : seam_array) {
    delete seam;
  }
  seam_array = std::move(word_res->seam_array);
  word_res->seam_array.clear();
  best_state = std::move(word_res->best_state);
  word_res->best_state.clear();
  correct_text = std::move(word_res->correct_text);
  word_res->correct_text.clear();
  blob_widths = std::move(word_res->blob_widths);
  word_res->blob_widths.clear();
  blob_gaps = std::move(word_res->blob_gaps);
  word_res->blob_gaps.clear();
  // Frees the old lists along with the matrix; overwriting the pointer would leak them.
  ClearRatings();
  ratings = word_res->ratings;
  word_res->ratings = nullptr;
  // The source's list is emptied below, so its best choice must not point
  // into it afterwards.
  best_choice = word_res->best_choice;
  word_res->best_choice = nullptr;
  delete raw_choice;
  raw_choice = word_res->raw_choice;
  word_res->raw_choice = nullptr;
  // The old hypotheses are emptied out before the source's elements are linked in. These keep
  // their addresses, so best_choice, already taken over, stays valid.
  best_choices.clear();
  WERD_CHOICE_IT wc_it(&best_choices);
  wc_it.add_list_after(&word_res->best_choices);
  reject_map = word_res->reject_map;
  if (blamer_bundle != nullptr && word_res->blamer_bundle != nullptr) {
    blamer_bundle->TakeResultsFrom(*word_res->blamer_bundle);
  }
  CopySimpleFields(*word_res);
}

// Prepares a fresh result for a second attempt at the same word. The word is shared, and a new
// bundle receives the truth but not the earlier results. The word and the bundle are overwritten
// without being freed, so the target must not own either yet.
void WERD_RES::InitForRetryRecognition(const WERD_RES &source) {
  word = source.word;
  CopySimpleFields(source);
  if (source.blamer_bundle != nullptr) {
    blamer_bundle = new BlamerBundle();
    blamer_bundle->TakeTruthFrom(*source.blamer_bundle);
  }
}

// ---- Row, block and page results

namespace {

// A word taller than this many line sizes is odd-sized; a gap wider than
// this many line sizes ends a combination.
constexpr double kMaxWordSizeRatio = 1.25;
constexpr double kMaxWordGapRatio = 2.0;

int ClipToRange(int x, int lower, int upper) {
  // The lower limit wins if the range is reversed, because it is applied last.
  return std::max(lower, std::min(x, upper));
}

// Reports a comparison of iterators whose positions are in no common list.
[[noreturn]] void IncomparableIterators(int line) {
  ASSERT_FAILED.error("\"Error: Incomparable PAGE_RES_ITs\" == nullptr", LOG_ABORT,
                      "in file %s, line %d", __FILE__, line);
  // Keeps the promise of not returning even if the error call comes back.
  abort();
}

// -1 when first comes before second in the list, 1 when second comes
// first, 0 when neither is there.
template <typename T>
int OrderInList(IntrusiveForwardList<T> *list, const T *first, const T *second) {
  // Stops at whichever is met first, so the cost depends on the earlier of the two. The callers
  // have already dealt with equal pointers.
  typename IntrusiveForwardList<T>::Iterator it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data() == first) {
      return -1;
    }
    if (it.data() == second) {
      return 1;
    }
  }
  return 0;
}

} // namespace

// Creates a result for each word of the row and puts a combination in front of words that belong
// together. With merge_similar_words the grouping is worked out from sizes and gaps and recorded
// in W_FUZZY_NON; without it, that flag is read to decide the grouping.
ROW_RES::ROW_RES(bool merge_similar_words, ROW *the_row) : row(the_row) {
  WERD_IT word_it(the_row->word_list());
  WERD_RES_IT wr_it(&word_res_list);
  WERD_RES *combo = nullptr;
  bool add_next_word = false;
  TBOX union_box;
  float line_height = the_row->x_height() + the_row->ascenders() - the_row->descenders();
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    auto *word_res = new WERD_RES(word_it.data());
    word_res->x_height = the_row->x_height();
    if (add_next_word) {
      ASSERT_HOST(combo != nullptr);
      word_res->part_of_combo = true;
      // The combination works on its own copy of the first word, so it has to collect the
      // line-start and line-end flags and the blobs of each further member.
      combo->word->set_flag(W_BOL, combo->word->flag(W_BOL) || word_res->word->flag(W_BOL));
      combo->word->set_flag(W_EOL, combo->word->flag(W_EOL) || word_res->word->flag(W_EOL));
      combo->word->copy_on(word_res->word);
    } else if (merge_similar_words) {
      union_box = word_res->word->bounding_box();
      add_next_word = !word_res->word->flag(W_REP_CHAR) &&
                      union_box.height() <= line_height * kMaxWordSizeRatio;
      word_res->odd_size = !add_next_word;
    }
    // The list is circular: after the last word comes the first.
    WERD *next_word = word_it.data_relative(1);
    if (merge_similar_words) {
      if (add_next_word && !next_word->flag(W_REP_CHAR)) {
        TBOX next_box = next_word->bounding_box();
        // Taken before the box grows; afterwards the right edge would include the next word, and
        // the gap test could no longer fail.
        int prev_right = union_box.right();
        union_box += next_box;
        // With a line height of 40, a word or a union taller than 50 ends the group, as does a gap
        // of more than 80.
        if (next_box.height() > line_height * kMaxWordSizeRatio ||
            union_box.height() > line_height * kMaxWordSizeRatio ||
            next_box.left() > prev_right + line_height * kMaxWordGapRatio) {
          add_next_word = false;
        }
      }
      next_word->set_flag(W_FUZZY_NON, add_next_word);
    } else {
      add_next_word = next_word->flag(W_FUZZY_NON);
    }
    if (add_next_word) {
      if (combo == nullptr) {
        auto *copy_word = new WERD(*word_it.data());
        // The copy belongs to the combination, and the flag set below makes its destructor delete
        // it. The row's own words are left as they are.
        combo = new WERD_RES(copy_word);
        combo->x_height = the_row->x_height();
        combo->combination = true;
        // The combination is added before its first member. ComputeWordBounds and
        // MakeCurrentWordFuzzy rely on the members following it directly.
        wr_it.add_to_end(combo);
      }
      word_res->part_of_combo = true;
    } else {
      combo = nullptr;
    }
    wr_it.add_to_end(word_res);
  }
}

BLOCK_RES::BLOCK_RES(bool merge_similar_words, BLOCK *the_block) : block(the_block) {
  ROW_IT row_it(the_block->row_list());
  ROW_RES_IT row_res_it(&row_res_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    row_res_it.add_to_end(new ROW_RES(merge_similar_words, row_it.data()));
  }
}

PAGE_RES::PAGE_RES(bool merge_similar_words, BLOCK_LIST *the_block_list,
                   WERD_CHOICE **prev_word_best_choice_ptr) {
  BLOCK_IT block_it(the_block_list);
  BLOCK_RES_IT block_res_it(&block_res_list);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    block_res_it.add_to_end(new BLOCK_RES(merge_similar_words, block_it.data()));
  }
  // The caller's pointer is kept, not copied into: internal_forward writes through it as the walk
  // moves on.
  prev_word_best_choice = prev_word_best_choice_ptr;
  // Found here, once, so that iterators reading the page result on several
  // threads never write to it.
  BLOCK_RES_IT it(&block_res_list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    // Each block is given its place in the list and a stored iterator standing on it, whose cycle
    // point is the start of the list. A copy of it therefore continues just like a walk that came
    // from the first block.
    block_places_[it.data()] = block_walk_.size();
    block_walk_.push_back(it);
  }
}

// Fills both outputs only when the block is found. A false return leaves them unchanged and makes
// start_row refuse, so that its callers fall back to a full walk.
bool PAGE_RES::FindBlockInWalk(const BLOCK_RES *block, BLOCK_RES_IT *at, size_t *index) const {
  const auto found = block_places_.find(block);
  if (found == block_places_.end()) {
    return false;
  }
  *index = found->second;
  *at = block_walk_[*index];
  return true;
}

// ---- PAGE_RES_IT

int PAGE_RES_IT::cmp(const PAGE_RES_IT &other) const {
  // Orders two positions of the same page: -1, 0 or 1 for before, same or after. A null block
  // means the end of the page and comes after the rest. If either position has no row, being in
  // the same block is enough to count as equal.
  ASSERT_HOST(page_res == other.page_res);
  if (other.block_res == nullptr) {
    return block_res == nullptr ? 0 : -1;
  }
  if (block_res == nullptr) {
    return 1;
  }
  int order = 0;
  if (block_res == other.block_res) {
    if (other.row_res == nullptr || row_res == nullptr) {
      return 0;
    }
    if (row_res == other.row_res) {
      ASSERT_HOST(other.word_res != nullptr && word_res != nullptr);
      if (word_res == other.word_res) {
        return 0;
      }
      order = OrderInList(&row_res->word_res_list, word_res, other.word_res);
    } else {
      order = OrderInList(&block_res->row_res_list, row_res, other.row_res);
    }
  } else {
    order = OrderInList(&page_res->block_res_list, block_res, other.block_res);
  }
  if (order == 0) {
    IncomparableIterators(__LINE__);
  }
  return order;
}

WERD_RES *PAGE_RES_IT::start_page(bool empty_ok) {
  block_res_it.set_to_list(&page_res->block_res_list);
  block_res_it.mark_cycle_pt();
  prev_block_res = nullptr;
  prev_row_res = nullptr;
  prev_word_res = nullptr;
  block_res = nullptr;
  row_res = nullptr;
  word_res = nullptr;
  next_block_res = nullptr;
  next_row_res = nullptr;
  next_word_res = nullptr;
  // Two steps are needed because the iterator looks ahead. The first only finds the first word as
  // the next one; the second makes it current and finds its follower. With words A, B and C, the
  // walk now stands on A, with B next and word_res_it already on C.
  internal_forward(true, empty_ok);
  return internal_forward(false, empty_ok);
}

WERD_RES *PAGE_RES_IT::internal_forward(bool new_block, bool empty_ok) {
  bool new_row = false;
  // Shifts the window by one: current becomes previous and next becomes current, then the loops
  // search for a new next. The list iterators always run ahead of the current position, so
  // block_res_it must not be taken for the current block.
  prev_block_res = block_res;
  prev_row_res = row_res;
  prev_word_res = word_res;
  block_res = next_block_res;
  row_res = next_row_res;
  word_res = next_word_res;
  current_word_it = next_word_it;
  next_block_res = nullptr;
  next_row_res = nullptr;
  next_word_res = nullptr;

  bool found = false;
  while (!found && !block_res_it.cycled_list()) {
    if (new_block) {
      new_block = false;
      row_res_it.set_to_list(&block_res_it.data()->row_res_list);
      row_res_it.mark_cycle_pt();
      // With empty_ok a block without rows is a stop of its own, with a null row and word. The
      // next call finds the empty row list used up and moves on to the following block.
      if (row_res_it.empty() && empty_ok) {
        next_block_res = block_res_it.data();
        break;
      }
      new_row = true;
    }
    while (!row_res_it.cycled_list()) {
      if (new_row) {
        new_row = false;
        word_res_it.set_to_list(&row_res_it.data()->word_res_list);
        word_res_it.mark_cycle_pt();
      }
      // Members of a combination are visited through it.
      while (!word_res_it.cycled_list() && word_res_it.data()->part_of_combo) {
        word_res_it.forward();
      }
      if (!word_res_it.cycled_list()) {
        next_block_res = block_res_it.data();
        next_row_res = row_res_it.data();
        next_word_res = word_res_it.data();
        // Saved while the iterator is on the word, because the next line moves it on. It becomes
        // current_word_it at the next step.
        next_word_it = word_res_it;
        word_res_it.forward();
        found = true;
        break;
      }
      row_res_it.forward();
      new_row = true;
    }
    if (!found) {
      block_res_it.forward();
      new_block = true;
    }
  }
  // When the page has a pointer to fill, each move stores the previous word's best choice in it.
  // It is null when there is no previous word or when this step's look-ahead ran off the page.
  if (page_res->prev_word_best_choice != nullptr) {
    *page_res->prev_word_best_choice =
        (new_block || prev_word_res == nullptr) ? nullptr : prev_word_res->best_choice;
  }
  return word_res;
}

namespace {

// The first word of the row that a walk stops at (members of combinations
// are passed over), or null.
WERD_RES *FirstWalkedWord(ROW_RES *row) {
  WERD_RES_IT it(&row->word_res_list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (!it.data()->part_of_combo) {
      return it.data();
    }
  }
  return nullptr;
}

WERD_RES *LastWalkedWord(ROW_RES *row) {
  // The whole row is read, because its last element may be a member of a combination.
  WERD_RES *last = nullptr;
  WERD_RES_IT it(&row->word_res_list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (!it.data()->part_of_combo) {
      last = it.data();
    }
  }
  return last;
}

// The last row of the block that a walk stops in, or null.
ROW_RES *LastWalkedRow(BLOCK_RES *block) {
  ROW_RES *last = nullptr;
  ROW_RES_IT it(&block->row_res_list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    // A row with nothing but passed-over words is not a stop, so it cannot be the position before
    // a target.
    if (FirstWalkedWord(it.data()) != nullptr) {
      last = it.data();
    }
  }
  return last;
}

} // namespace

bool PAGE_RES_IT::start_row(BLOCK_RES *target_block, ROW_RES *target_row, bool empty_ok) {
  // The list iterators are left as a walk from the page's start leaves
  // them one step before the target; that step then sets the position, its
  // neighbours and the previous word's choice just as the walk would. Only
  // the target's block, the rows before the target in it and the blocks
  // just before it are read, never every word before the target.
  size_t place = 0;
  // A refusal at this or a later check may leave the list iterators moved, but block_res, row_res
  // and word_res are assigned only after the last one. Restart_paragraph depends on that when it
  // compares with the current position after a failure.
  if (target_block == nullptr || !page_res->FindBlockInWalk(target_block, &block_res_it, &place)) {
    return false;
  }
  ROW_RES *row_before_target = nullptr;
  row_res_it.set_to_list(&target_block->row_res_list);
  row_res_it.mark_cycle_pt();
  if (target_row == nullptr) {
    if (!row_res_it.empty() || !empty_ok) {
      return false; // Only a block without rows is a position of its own.
    }
  } else {
    // Leaves row_res_it on the target row, where the next look-ahead has to continue, and
    // remembers the last row before it in which a walk would stop.
    for (; !row_res_it.cycled_list() && row_res_it.data() != target_row; row_res_it.forward()) {
      if (FirstWalkedWord(row_res_it.data()) != nullptr) {
        row_before_target = row_res_it.data();
      }
    }
    if (row_res_it.cycled_list()) {
      return false;
    }
    word_res_it.set_to_list(&target_row->word_res_list);
    word_res_it.mark_cycle_pt();
    while (!word_res_it.cycled_list() && word_res_it.data()->part_of_combo) {
      word_res_it.forward();
    }
    if (word_res_it.cycled_list()) {
      return false; // The walk never stops in this row.
    }
  }
  BLOCK_RES *before_block = nullptr;
  ROW_RES *before_row = nullptr;
  if (row_before_target != nullptr) {
    before_block = target_block;
    before_row = row_before_target;
  } else {
    // The position before is the last one of an earlier block: its last
    // walked row, or, counted with empties, a block without rows.
    while (place-- > 0) {
      // Goes backwards: from place 3 it looks at 2, 1 and 0. Blocks that have rows but no walked
      // word are passed over as well.
      BLOCK_RES *block = page_res->BlockAtPlace(place);
      if (block->row_res_list.empty()) {
        if (empty_ok) {
          before_block = block;
          break;
        }
        continue;
      }
      before_row = LastWalkedRow(block);
      if (before_row != nullptr) {
        before_block = block;
        break;
      }
    }
  }
  // If no earlier position exists these are all null, just as they are after the first of the two
  // steps in start_page.
  block_res = before_block;
  row_res = before_row;
  word_res = before_row == nullptr ? nullptr : LastWalkedWord(before_row);
  next_block_res = target_block;
  next_row_res = target_row;
  next_word_res = nullptr;
  if (target_row != nullptr) {
    next_word_res = word_res_it.data();
    next_word_it = word_res_it;
    // Puts the iterator one past the target's first word, where internal_forward expects it when
    // it looks for the next one.
    word_res_it.forward();
  }
  internal_forward(false, empty_ok);
  return true;
}

// Returns to the first walked word of the current row, or gives null when there is no row, at the
// end of the page or in an empty block.
WERD_RES *PAGE_RES_IT::restart_row(bool empty_ok) {
  ROW_RES *target = row();
  if (target == nullptr) {
    return nullptr;
  }
  if (start_row(block(), target, empty_ok)) {
    return word();
  }
  // A page result filled by hand has no block places; a row that is no
  // longer on the page ends the walk at its end.
  for (start_page(empty_ok); row() != target && block() != nullptr;
       internal_forward(false, empty_ok)) {
  }
  return word();
}

// Goes back to the start of the paragraph that holds the current row. It reads only the current
// block to find that row and then lets start_row set the position.
WERD_RES *PAGE_RES_IT::restart_paragraph() {
  BLOCK_RES *target_block = block();
  ROW_RES *target_row = row();
  if (target_block == nullptr) {
    return nullptr;
  }
  // A block without text is a paragraph of its own. Otherwise, as a
  // paragraph never crosses a block, it starts at the block's first walked
  // row or at a walked row whose paragraph differs from the one before it,
  // the places where forward_paragraph stops.
  ROW_RES *start = nullptr;
  bool found = target_row == nullptr;
  if (!found) {
    ROW_RES *before = nullptr;
    ROW_RES_IT rows(&target_block->row_res_list);
    for (rows.mark_cycle_pt(); !rows.cycled_list(); rows.forward()) {
      ROW_RES *row = rows.data();
      if (FirstWalkedWord(row) != nullptr) {
        // Start moves to each row that opens a paragraph, so on reaching the target it holds the
        // latest one. A missing page row on either side counts as a boundary, as it does in
        // forward_paragraph.
        if (before == nullptr || before->row == nullptr || row->row == nullptr ||
            before->row->para() != row->row->para()) {
          start = row;
        }
        before = row;
      }
      if (row == target_row) {
        found = start != nullptr;
        break;
      }
    }
  }
  if (!found || !start_row(target_block, start, true)) {
    // Not on the page as the lists stand, or a page result filled by hand:
    // walk paragraph by paragraph.
    PAGE_RES_IT para(page_res);
    para.restart_page_with_empties();
    PAGE_RES_IT next(para);
    next.forward_paragraph();
    // Next runs one paragraph ahead of para. When it has passed the current position, para is the
    // paragraph that contains it. At the end of the page next compares as later, so the loop
    // stops.
    while (next.cmp(*this) <= 0) {
      para = next;
      next.forward_paragraph();
    }
    *this = para;
  }
  return word();
}

WERD_RES *PAGE_RES_IT::forward_paragraph() {
  // Steps on while the next word is still in the same block and paragraph, which leaves the
  // iterator on the paragraph's last word. The step after the loop then enters the following one.
  while (block_res != nullptr && block_res == next_block_res && row_res != nullptr &&
         next_row_res != nullptr && next_row_res->row != nullptr &&
         row_res->row->para() == next_row_res->row->para()) {
    internal_forward(false, true);
  }
  return internal_forward(false, true);
}

WERD_RES *PAGE_RES_IT::forward_block() {
  // Stops on the last word of the block, as the look-ahead then shows another block or none, and
  // the final step moves across.
  while (block_res != nullptr && block_res == next_block_res) {
    internal_forward(false, true);
  }
  return internal_forward(false, true);
}

// Sets up the positions in the current row again after words were inserted or removed. The current
// word becomes the last walked one before the next word. If B in A, B, C is deleted, the iterator
// ends on A with C next, so a normal step goes on to C.
void PAGE_RES_IT::ResetWordIterator() {
  if (row_res == nullptr) {
    return;
  }
  if (row_res == next_row_res) {
    word_res_it.move_to_first();
    for (word_res_it.mark_cycle_pt();
         !word_res_it.cycled_list() && word_res_it.data() != next_word_res; word_res_it.forward()) {
      if (!word_res_it.data()->part_of_combo) {
        // The previous word is adjusted only if it was in this row; otherwise the edit cannot have
        // touched it.
        if (prev_row_res == row_res) {
          prev_word_res = word_res;
        }
        word_res = word_res_it.data();
        current_word_it = word_res_it;
      }
    }
    // The next word has to be still in the row, so an edit may not remove it.
    ASSERT_HOST(!word_res_it.cycled_list());
    next_word_it = word_res_it;
    word_res_it.forward();
  } else {
    // The next word is in another row, so its iterators are unaffected. The current word becomes
    // the last walked one of this row.
    WERD_RES_IT wr_it(&row_res->word_res_list);
    for (wr_it.mark_cycle_pt(); !wr_it.cycled_list(); wr_it.forward()) {
      if (!wr_it.data()->part_of_combo) {
        if (prev_row_res == row_res) {
          prev_word_res = word_res;
        }
        word_res = wr_it.data();
        current_word_it = wr_it;
      }
    }
  }
}

// Puts a result for new_word in front of the current word and returns it, while the iterator stays
// on the current word. Only the simple fields are taken from clone_res, not its hypotheses or
// boxes.
WERD_RES *PAGE_RES_IT::InsertSimpleCloneWord(const WERD_RES &clone_res, WERD *new_word) {
  auto *new_res = new WERD_RES(new_word);
  new_res->CopySimpleFields(clone_res);
  // The new word is not put into the row's word list, so the result is marked as a combination to
  // make it the owner.
  new_res->combination = true;
  WERD_RES_IT wr_it(&row()->word_res_list);
  for (wr_it.mark_cycle_pt(); !wr_it.cycled_list(); wr_it.forward()) {
    if (wr_it.data() == word_res) {
      break;
    }
  }
  ASSERT_HOST(!wr_it.cycled_list());
  wr_it.add_before_then_move(new_res);
  // An insertion at the front changes where the row's list begins, and the saved iterators use
  // that start to tell when they have gone round.
  if (wr_it.at_first()) {
    ResetWordIterator();
  }
  return new_res;
}

void PAGE_RES_IT::DeleteCurrentWord() {
  ASSERT_HOST(!word_res->part_of_combo);
  // A word that is not a combination belongs to the row's word list and is removed from there. The
  // word of a combination is deleted by its own result.
  if (!word_res->combination) {
    WERD_IT w_it(row()->row->word_list());
    for (w_it.mark_cycle_pt(); !w_it.cycled_list(); w_it.forward()) {
      if (w_it.data() == word_res->word) {
        break;
      }
    }
    ASSERT_HOST(!w_it.cycled_list());
    delete w_it.extract();
  }
  WERD_RES_IT wr_it(&row()->word_res_list);
  for (wr_it.mark_cycle_pt(); !wr_it.cycled_list(); wr_it.forward()) {
    if (wr_it.data() == word_res) {
      // Set to null so that ResetWordIterator does not carry a deleted word over into
      // prev_word_res.
      word_res = nullptr;
      break;
    }
  }
  ASSERT_HOST(!wr_it.cycled_list());
  delete wr_it.extract();
  // Moves the iterator back to the word before the deleted one, if the row has one, so that the
  // caller's next step reaches the word that followed.
  ResetWordIterator();
}

// Marks the space before the word as uncertain, unless it already carries one of the two fuzzy
// flags. A combination works on a copy, so the row's own word has to be marked separately.
void PAGE_RES_IT::MakeCurrentWordFuzzy() {
  WERD *real_word = word_res->word;
  if (!real_word->flag(W_FUZZY_SP) && !real_word->flag(W_FUZZY_NON)) {
    real_word->set_flag(W_FUZZY_SP, true);
    if (word_res->combination) {
      // The first member of the combination gets the flag too.
      WERD_RES_IT wr_it(&row()->word_res_list);
      for (wr_it.mark_cycle_pt(); !wr_it.cycled_list(); wr_it.forward()) {
        if (wr_it.data() == word_res) {
          wr_it.forward();
          break;
        }
      }
      ASSERT_HOST(wr_it.data()->part_of_combo);
      real_word = wr_it.data()->word;
      ASSERT_HOST(!real_word->flag(W_FUZZY_SP) && !real_word->flag(W_FUZZY_NON));
      real_word->set_flag(W_FUZZY_SP, true);
    }
  }
}

// Adds the word to the page, block and row totals: 8 characters with 6 accepted count as 8 and 2
// rejected. It adds up on each call, so it should be called once per word.
void PAGE_RES_IT::rej_stat_word() {
  int16_t chars_in_word = static_cast<int16_t>(word_res->reject_map.length());
  int16_t rejects_in_word =
      static_cast<int16_t>(chars_in_word - word_res->reject_map.accept_count());
  page_res->char_count += chars_in_word;
  block_res->char_count += chars_in_word;
  row_res->char_count += chars_in_word;
  page_res->rej_count += rejects_in_word;
  block_res->rej_count += rejects_in_word;
  row_res->rej_count += rejects_in_word;
  // A completely rejected word is also counted in whole_word_rej_count. An empty word passes the
  // test too, but adds 0.
  if (chars_in_word == rejects_in_word) {
    row_res->whole_word_rej_count += rejects_in_word;
  }
}

// Takes the blob out of the source list and puts it into the destination, returning its final box.
// A blob that sticks out of clip_box is replaced by a fake one with the clipped box, so its
// outline is lost. The source iterator has to be moved on by the caller.
TBOX MoveAndClipBlob(C_BLOB_IT *src_it, C_BLOB_IT *dest_it, const TBOX &clip_box) {
  C_BLOB *src_blob = src_it->extract();
  TBOX box = src_blob->bounding_box();
  if (!clip_box.contains(box)) {
    // The limits leave at least one unit of width and height. With a clip box from 10 to 50, a
    // blob from 60 to 70 becomes 49 to 50 instead of collapsing to nothing.
    int left = ClipToRange(box.left(), clip_box.left(), clip_box.right() - 1);
    int right = ClipToRange(box.right(), clip_box.left() + 1, clip_box.right());
    int top = ClipToRange(box.top(), clip_box.bottom() + 1, clip_box.top());
    int bottom = ClipToRange(box.bottom(), clip_box.bottom(), clip_box.top() - 1);
    box = TBOX(static_cast<int16_t>(left), static_cast<int16_t>(bottom),
               static_cast<int16_t>(right), static_cast<int16_t>(top));
    delete src_blob;
    src_blob = C_BLOB::FakeBlob(box);
  }
  dest_it->add_after_then_move(src_blob);
  return box;
}

namespace {

// The box of the parts of a combination's members that belong to the new
// word w, judged against the boxes of its neighbours.
TBOX ComputeWordBounds(const PointerVector<WERD_RES> &words, int w, const TBOX &prev_box,
                       WERD_RES_IT input_it) {
  // The iterator comes by value, so moving it through the members does not disturb the caller's
  // position. For a word that is not a combination the loop ends at once and the word's own box is
  // the result.
  TBOX current_box = words[w]->word->bounding_box();
  TBOX next_box;
  if (w + 1 < words.size() && words[w + 1] != nullptr && words[w + 1]->word != nullptr) {
    next_box = words[w + 1]->word->bounding_box();
  }
  TBOX clipped_box;
  // Members follow their combination directly and never wrap round.
  for (input_it.forward(); !input_it.at_first() && input_it.data()->part_of_combo;
       input_it.forward()) {
    if (input_it.data()->word == nullptr) {
      continue;
    }
    TBOX m_box = input_it.data()->word->bounding_box();
    // The overlap has to exceed this to count. A member 100 wide and 30 high needs more than
    // max(min(30, 50), 25) = 30, so a slight touch does not assign it to the word.
    int significant = std::max(std::min<int>(m_box.height(), m_box.width() / 2), m_box.width() / 4);
    int current_overlap = m_box.intersection(current_box).width();
    int prev_overlap = m_box.intersection(prev_box).width();
    int next_overlap = m_box.intersection(next_box).width();
    if (current_overlap > significant) {
      // A member shared with a neighbour supplies no box of its own; the word's own edge on that
      // side is used as the border. One that belongs to this word alone is taken in whole.
      if (prev_overlap > significant) {
        clipped_box.set_left(current_box.left());
      } else if (next_overlap > significant) {
        clipped_box.set_right(current_box.right());
      } else {
        clipped_box += m_box;
      }
    }
  }
  // Shared members set only a left or right edge, so the height may still be missing and is taken
  // from the word.
  if (clipped_box.height() <= 0) {
    clipped_box.set_top(current_box.top());
    clipped_box.set_bottom(current_box.bottom());
  }
  if (clipped_box.width() <= 0) {
    clipped_box = current_box;
  }
  return clipped_box;
}

// The right end of each character of w (groups of fake blobs by its best
// state), limited to the clip box; the last is the clip box's right edge.
std::vector<int> ComputeCharEnds(const PointerVector<WERD_RES> &words, int w,
                                 const TBOX &clip_box) {
  std::vector<C_BLOB *> fakes;
  C_BLOB_IT blob_it(words[w]->word->cblob_list());
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    fakes.push_back(blob_it.data());
  }
  C_BLOB *next_word_first = nullptr;
  if (w + 1 < words.size() && words[w + 1] != nullptr && words[w + 1]->word != nullptr &&
      !words[w + 1]->word->cblob_list()->empty()) {
    next_word_first = C_BLOB_IT(words[w + 1]->word->cblob_list()).data();
  }
  std::vector<int> char_ends;
  size_t b = 0;
  // Each entry of best_state takes that many fake blobs as one character. The border lies halfway
  // to the next blob: a group ending at 40 before a blob that starts at 46 ends at 43.
  for (int length : words[w]->best_state) {
    TBOX group_box;
    for (int i = 0; i < length && b < fakes.size(); ++i, ++b) {
      group_box += fakes[b]->bounding_box();
    }
    C_BLOB *following = b < fakes.size() ? fakes[b] : next_word_first;
    int end = clip_box.right();
    if (following != nullptr) {
      end = (group_box.right() + following->bounding_box().left()) / 2;
    }
    char_ends.push_back(ClipToRange(end, clip_box.left(), clip_box.right()));
  }
  if (!char_ends.empty()) {
    // Gives the last character whatever remains up to the word's right edge, regardless of where
    // its fake blobs end.
    char_ends.back() = clip_box.right();
  }
  return char_ends;
}

// Moves the blobs of a sorted source list whose middles lie left of end_x.
void MoveBlobsBefore(C_BLOB_IT *src_it, C_BLOB_IT *dest_it, int end_x, const TBOX &clip_box,
                     TBOX *blob_box) {
  // Relies on the list being sorted by middle, since it stops at the first blob at or beyond
  // end_x. A blob whose middle is exactly end_x goes to the next character.
  while (!src_it->empty() && src_it->data()->bounding_box().x_middle() < end_x) {
    *blob_box += MoveAndClipBlob(src_it, dest_it, clip_box);
    if (!src_it->empty()) {
      src_it->forward();
    }
  }
}

} // namespace

// Puts the given words in place of the current one and shares the real page blobs out among them
// by position. The words pass to the row and the vector is left empty. An empty vector just
// deletes the current word. Afterwards the iterator stands on the last of the new words.
void PAGE_RES_IT::ReplaceCurrentWord(PointerVector<WERD_RES> *words) {
  if (words->empty()) {
    DeleteCurrentWord();
    return;
  }
  WERD_RES *input_word = word();
  if (input_word->word->flag(W_BOL)) {
    (*words)[0]->word->set_flag(W_BOL, true);
  } else {
    (*words)[0]->word->set_blanks(input_word->word->blanks());
  }
  // Line flags and leading blanks belong to the outer edges of the group, so the first new word
  // takes the start and the last one the end.
  words->back()->word->set_flag(W_EOL, input_word->word->flag(W_EOL));

  WERD_IT w_it(row()->row->word_list());
  // The word of a combination is not in the row's word list, so there is no place to look for in
  // that case.
  if (!input_word->combination) {
    for (w_it.mark_cycle_pt(); !w_it.cycled_list(); w_it.forward()) {
      if (w_it.data() == input_word->word) {
        break;
      }
    }
    ASSERT_HOST(!w_it.cycled_list());
  }
  WERD_RES_IT wr_it(&row()->word_res_list);
  for (wr_it.mark_cycle_pt(); !wr_it.cycled_list(); wr_it.forward()) {
    if (wr_it.data() == input_word) {
      break;
    }
  }
  ASSERT_HOST(!wr_it.cycled_list());

  C_BLOB_IT src_b_it(input_word->word->cblob_list());
  // MoveBlobsBefore needs both lists in this order, and they are used up from left to right across
  // all the new words.
  src_b_it.sort(&C_BLOB::SortByXMiddle);
  C_BLOB_IT rej_b_it(input_word->word->rej_cblob_list());
  rej_b_it.sort(&C_BLOB::SortByXMiddle);
  TBOX clip_box;
  for (int w = 0; w < words->size(); ++w) {
    WERD_RES *word_w = (*words)[w];
    // Carried over from the previous round because that word's slot in the vector is already null
    // by now.
    TBOX prev_box = clip_box;
    clip_box = ComputeWordBounds(*words, w, prev_box, wr_it);
    // Must be read before the fake blobs are taken out below, because the borders are computed
    // from them.
    std::vector<int> char_ends = ComputeCharEnds(*words, w, clip_box);
    // The fake blobs come out; the page word receives the real ones.
    C_BLOB_LIST fake_blobs;
    C_BLOB_IT fake_b_it(&fake_blobs);
    fake_b_it.add_list_after(word_w->word->cblob_list());
    fake_b_it.move_to_first();
    C_BLOB_IT dest_it(word_w->word->cblob_list());
    auto *box_word = new BoxWord;
    for (size_t i = 0; i < char_ends.size(); ++i) {
      int end_x = char_ends[i];
      TBOX blob_box;
      // Accepted and rejected blobs both go into the word's ordinary blob list, and their boxes
      // together form the character's box.
      MoveBlobsBefore(&src_b_it, &dest_it, end_x, clip_box, &blob_box);
      MoveBlobsBefore(&rej_b_it, &dest_it, end_x, clip_box, &blob_box);
      if (blob_box.null_box() && !fake_b_it.empty()) {
        // No real blob under the character: its fake blob stands in.
        blob_box = MoveAndClipBlob(&fake_b_it, &dest_it, clip_box);
      }
      // One box for each entry of best_state, even where no blob was found, so that box_word and
      // the characters keep the same index.
      box_word->InsertBox(static_cast<unsigned>(i), blob_box);
      if (!fake_b_it.empty()) {
        fake_b_it.forward();
      }
    }
    delete word_w->box_word;
    word_w->box_word = box_word;
    if (!input_word->combination) {
      // Inserting before the old word without moving keeps the new words in order and leaves the
      // iterator on the old one, which is extracted after the loop. The row's list now owns the
      // word, so the result must not.
      w_it.add_before_stay_put(word_w->word);
      word_w->combination = false;
    }
    // The row's list takes the result over in the next line, so the slot is emptied first and the
    // vector no longer refers to it.
    words->get(w) = nullptr;
    wr_it.add_before_stay_put(word_w);
  }
  words->clear();
  if (!input_word->combination) {
    // The page word goes before its result. That is in order because the destructor of a result
    // that is not a combination leaves the word alone.
    delete w_it.extract();
  }
  delete wr_it.extract();
  // The saved iterators still refer to the deleted element. If B in A, B, C became X and Y, the
  // current word is now Y, with X before it when the previous word was in this row, and C next.
  ResetWordIterator();
}

} // namespace zorvangel
