// Zorvangel members (zorvangelclass.h): the legacy word recogniser's entry.
// The engine's entry into the legacy word recogniser: one word per pass,
// checks and marks on the result, words too long for the search split at
// their widest gap and joined again, and a pseudo word made of the blobs
// inside a box.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <memory>

#include "blamer.h"
#include "blobs.h"
#include "boxword.h"
#include "dict.h"
#include "matrix.h"
#include "pageres.h"
#include "seam.h"
#include "stepblob.h"
#include "tprintf.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The segmentation search takes at most this many chopped blobs at once.
constexpr unsigned kMaxSearchBlobs = 24;
// Joining stops combining more than the first three choices of each side
// once this many choices exist.
constexpr int kTooManyAltChoices = 100;

} // namespace

void Zorvangel::zorv_segment_pass_n(int pass_n, WERD_RES *word) {
  int saved_enable_assoc = 0;
  int saved_chop_enable = 0;
  bool dont_chop = word->word != nullptr && word->word->flag(W_DONT_CHOP);
  if (dont_chop) {
    saved_enable_assoc = wordrec_enable_assoc;
    saved_chop_enable = chop_enable;
    wordrec_enable_assoc.set_value(false);
    chop_enable.set_value(false);
  }
  if (pass_n == 1) {
    set_pass1();
  } else {
    set_pass2();
  }
  recog_word(word);
  if (word->best_choice == nullptr) {
    word->SetupFake(*word->uch_set);
  }
  if (dont_chop) {
    wordrec_enable_assoc.set_value(saved_enable_assoc != 0);
    chop_enable.set_value(saved_chop_enable != 0);
  }
}

bool Zorvangel::zorv_acceptable_word(WERD_RES *word) {
  return getDict().AcceptableResult(word);
}

void Zorvangel::zorv_add_doc_word(WERD_CHOICE *word_choice) {
  getDict().add_document_word(*word_choice);
}

int16_t Zorvangel::alpha_count(const char *word, const char *word_lengths) {
  int16_t count = 0;
  for (int i = 0, offset = 0; word[offset] != '\0' && word_lengths[i] > 0;
       offset += word_lengths[i++]) {
    UNICHAR_ID id = unicharset.unichar_to_id(word + offset, word_lengths[i]);
    if (id != INVALID_UNICHAR_ID && unicharset.get_isalpha(id)) {
      ++count;
    }
  }
  return count;
}

void Zorvangel::recog_word(WERD_RES *word) {
  if (wordrec_skip_no_truth_words &&
      (word->blamer_bundle == nullptr ||
       word->blamer_bundle->incorrect_result_reason() == BLAME_NO_TRUTH)) {
    if (classify_debug_level) {
      tprintf("No truth for word - skipping\n");
    }
    word->zorv_failed = true;
    return;
  }
  ASSERT_HOST(!word->chopped_word->blobs.empty());
  recog_word_recursive(word);
  word->SetupBoxWord();
  ASSERT_HOST(static_cast<unsigned>(word->best_choice->length()) == word->box_word->length());
  if (!word->StatesAllValid()) {
    tprintf("Not all words have valid states relative to ratings matrix!!");
    word->DebugWordChoices(true, nullptr);
    ASSERT_HOST(word->StatesAllValid());
  }
  if (zorvedit_override_permuter) {
    // A choice the search did not take from a dictionary may still be a
    // dictionary word.
    WERD_CHOICE *best = word->best_choice;
    int permuter = best->permuter();
    if (!IsDictionaryPermuter(permuter)) {
      int real_dict_perm_type = dict_word(*best);
      std::string text;
      std::string lengths;
      best->string_and_lengths(&text, &lengths);
      if (IsDictionaryPermuter(real_dict_perm_type) &&
          alpha_count(text.c_str(), lengths.c_str()) > 0) {
        best->set_permuter(static_cast<uint8_t>(real_dict_perm_type));
      }
    }
    if (zorvedit_rejection_debug && permuter != best->permuter()) {
      tprintf("Permuter Type Flipped from %d to %d\n", permuter, best->permuter());
    }
  }
  ASSERT_HOST((word->best_choice == nullptr) == (word->raw_choice == nullptr));
  bool blank = true;
  if (word->best_choice != nullptr) {
    std::string text = word->best_choice->text_string();
    blank = text.find_first_not_of(' ') == std::string::npos;
  }
  if (word->best_choice == nullptr || word->best_choice->length() == 0 || blank) {
    word->zorv_failed = true;
    word->reject_map.initialise(static_cast<uint16_t>(word->box_word->length()));
    word->reject_map.rej_word_zorv_failure();
  } else {
    word->zorv_failed = false;
  }
}

void Zorvangel::recog_word_recursive(WERD_RES *word) {
  if (word->chopped_word->NumBlobs() > kMaxSearchBlobs) {
    split_and_recog_word(word);
    return;
  }
  cc_recog(word);
  unsigned word_length = word->rebuild_word->NumBlobs();
  if (word->best_choice->length() > word_length) {
    tprintf("recog_word: Discarded long string \"%s\" (%d characters vs %d blobs)\n",
            word->best_choice->text_string().c_str(), word->best_choice->length(), word_length);
    tprintf("Word is at:");
    TBOX box =
        word->word != nullptr ? word->word->bounding_box() : word->chopped_word->bounding_box();
    tprintf("Bounding box=(%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(), box.top());
    word->best_choice->set_length(0);
    word->best_choice->set_certainty(-FLT_MAX);
    word->best_choice->set_rating(WERD_CHOICE::kBadRating);
  }
  UNICHAR_ID space_id = unicharset.unichar_to_id(" ");
  while (word->best_choice->length() < word_length) {
    word->best_choice->append_unichar_id(space_id, 1, 0.0f, word->best_choice->certainty());
  }
}

void Zorvangel::split_and_recog_word(WERD_RES *word) {
  int bestgap = -INT32_MAX;
  int split_index = 0;
  for (unsigned b = 1; b < word->chopped_word->NumBlobs(); ++b) {
    TBOX prev_box = word->chopped_word->blobs[b - 1]->bounding_box();
    TBOX blob_box = word->chopped_word->blobs[b]->bounding_box();
    int gap = blob_box.left() - prev_box.right();
    if (gap > bestgap) {
      bestgap = gap;
      split_index = static_cast<int>(b);
    }
  }
  ASSERT_HOST(split_index > 0);
  std::unique_ptr<WERD_RES> word2;
  std::unique_ptr<BlamerBundle> orig_bb;
  split_word(word, split_index, &word2, &orig_bb);
  recog_word_recursive(word);
  recog_word_recursive(word2.get());
  join_words(word, std::move(word2), std::move(orig_bb));
}

void Zorvangel::split_word(WERD_RES *word, unsigned split_pt,
                           std::unique_ptr<WERD_RES> *right_piece,
                           std::unique_ptr<BlamerBundle> *orig_blamer_bundle) const {
  ASSERT_HOST(split_pt > 0 && split_pt < word->chopped_word->NumBlobs());
  std::unique_ptr<BlamerBundle> orig_bb;
  if (word->blamer_bundle != nullptr) {
    orig_bb = std::make_unique<BlamerBundle>(*word->blamer_bundle);
  }
  auto word2 = std::make_unique<WERD_RES>(*word);
  // The second piece takes the chopped blobs from split_pt on.
  auto *chopped = word->chopped_word;
  auto *chopped2 = new TWERD;
  chopped2->blobs.assign(chopped->blobs.begin() + split_pt, chopped->blobs.end());
  chopped->blobs.resize(split_pt);
  delete word2->chopped_word;
  word2->chopped_word = nullptr;
  const UNICHARSET &unicharset = *word->uch_set;
  // Clearing the results would delete the chopped word.
  word->chopped_word = nullptr;
  word->ClearResults();
  word2->ClearResults();
  word->chopped_word = chopped;
  word2->chopped_word = chopped2;
  word->SetupBasicsFromChoppedWord(unicharset);
  word2->SetupBasicsFromChoppedWord(unicharset);
  if (orig_bb != nullptr) {
    // Each piece gets its share of the truth.
    delete word->blamer_bundle;
    word->blamer_bundle = new BlamerBundle();
    delete word2->blamer_bundle;
    word2->blamer_bundle = new BlamerBundle();
    orig_bb->SplitBundle(chopped->blobs.back()->bounding_box().right(),
                         word2->chopped_word->blobs[0]->bounding_box().left(), wordrec_debug_blamer,
                         word->blamer_bundle, word2->blamer_bundle);
  }
  *right_piece = std::move(word2);
  *orig_blamer_bundle = std::move(orig_bb);
}

void Zorvangel::join_words(WERD_RES *word, std::unique_ptr<WERD_RES> word2,
                           std::unique_ptr<BlamerBundle> orig_bb) const {
  TBOX prev_box = word->chopped_word->blobs.back()->bounding_box();
  TBOX blob_box = word2->chopped_word->blobs[0]->bounding_box();
  // Blobs, then the seam between the pieces and the second piece's seams.
  word->chopped_word->blobs.insert(word->chopped_word->blobs.end(),
                                   word2->chopped_word->blobs.begin(),
                                   word2->chopped_word->blobs.end());
  word->rebuild_word->blobs.insert(word->rebuild_word->blobs.end(),
                                   word2->rebuild_word->blobs.begin(),
                                   word2->rebuild_word->blobs.end());
  word2->chopped_word->blobs.clear();
  word2->rebuild_word->blobs.clear();
  TPOINT split_pt;
  split_pt.x = static_cast<int16_t>((prev_box.right() + blob_box.left()) / 2);
  split_pt.y = static_cast<int16_t>(
      (prev_box.top() + prev_box.bottom() + blob_box.top() + blob_box.bottom()) / 4);
  word->seam_array.push_back(new SEAM(0.0f, split_pt));
  word->seam_array.insert(word->seam_array.end(), word2->seam_array.begin(),
                          word2->seam_array.end());
  word2->seam_array.clear();
  word->blob_widths.insert(word->blob_widths.end(), word2->blob_widths.begin(),
                           word2->blob_widths.end());
  word->blob_gaps.push_back(blob_box.left() - prev_box.right());
  word->blob_gaps.insert(word->blob_gaps.end(), word2->blob_gaps.begin(), word2->blob_gaps.end());
  // The second matrix goes on the diagonal after the first.
  int rat1 = word->ratings->dimension();
  int rat2 = word2->ratings->dimension();
  int band1 = word->ratings->bandwidth();
  int band2 = word2->ratings->bandwidth();
  auto *ratings = new MATRIX(rat1 + rat2, std::max(band1, band2));
  for (int c = 0; c < rat1; ++c) {
    for (int j = 0; j < band1 && c + j < rat1; ++j) {
      ratings->put(c, c + j, word->ratings->get(c, c + j));
      word->ratings->put(c, c + j, nullptr);
    }
  }
  for (int c = 0; c < rat2; ++c) {
    for (int j = 0; j < band2 && c + j < rat2; ++j) {
      ratings->put(rat1 + c, rat1 + c + j, word2->ratings->get(c, c + j));
      word2->ratings->put(c, c + j, nullptr);
    }
  }
  delete word->ratings;
  word->ratings = ratings;
  ASSERT_HOST(word->ratings->dimension() == rat1 + rat2);
  word->best_state.insert(word->best_state.end(), word2->best_state.begin(),
                          word2->best_state.end());
  *word->raw_choice += *word2->raw_choice;
  // Word choices: each of the first piece's with the second's best, then
  // the combinations with the second's other choices, k-major, capped.
  WERD_CHOICE_LIST joined_choices;
  WERD_CHOICE_IT jc_it(&joined_choices);
  WERD_CHOICE_IT bc1_it(&word->best_choices);
  WERD_CHOICE_IT bc2_it(&word2->best_choices);
  int num_word1_choices = word->best_choices.length();
  int total_joined_choices = num_word1_choices;
  int bc2_index = 1;
  for (bc2_it.forward(); !bc2_it.at_first(); bc2_it.forward(), ++bc2_index) {
    if (total_joined_choices >= kTooManyAltChoices && bc2_index > 2) {
      break;
    }
    int bc1_index = 0;
    for (bc1_it.move_to_first(); bc1_index < num_word1_choices; ++bc1_index, bc1_it.forward()) {
      if (total_joined_choices >= kTooManyAltChoices && bc1_index > 2) {
        break;
      }
      auto *wc = new WERD_CHOICE(*bc1_it.data());
      *wc += *bc2_it.data();
      jc_it.add_after_then_move(wc);
      ++total_joined_choices;
    }
  }
  bc1_it.move_to_first();
  bc2_it.move_to_first();
  for (bc1_it.mark_cycle_pt(); !bc1_it.cycled_list(); bc1_it.forward()) {
    *bc1_it.data() += *bc2_it.data();
  }
  bc1_it.move_to_last();
  bc1_it.add_list_after(&joined_choices);
  if (orig_bb != nullptr) {
    orig_bb->JoinBlames(*word->blamer_bundle, *word2->blamer_bundle, wordrec_debug_blamer);
    delete word->blamer_bundle;
    word->blamer_bundle = orig_bb.release();
  }
  word->SetupBoxWord();
  word->reject_map.initialise(static_cast<uint16_t>(word->box_word->length()));
}

bool Zorvangel::word_adaptable(WERD_RES *word, uint16_t mode) {
  if (zorvedit_adaption_debug) {
    tprintf("Running word_adaptable() for %s rating %.4f certainty %.4f\n",
            word->best_choice->text_string().c_str(), word->best_choice->rating(),
            word->best_choice->certainty());
  }
  // The bits of the adaption mode, as set by zorvedit_zorv_adaption_mode.
  const uint16_t kWouldAdapt = 1;
  const uint16_t kAccepted = 2;
  const uint16_t kInDawgs = 4;
  const uint16_t kNoSpaces = 8;
  const uint16_t kNoEllConflict = 16;
  const uint16_t kNotAmbiguous = 32;
  if (mode == 0) {
    if (zorvedit_adaption_debug) {
      tprintf("adaption disabled\n");
    }
    return false;
  }
  bool status = false;
  if ((mode & kWouldAdapt) != 0) {
    status = status || word->zorv_would_adapt;
    if (zorvedit_adaption_debug && !status) {
      tprintf("zorv_would_adapt bit is false\n");
    }
  }
  if ((mode & kAccepted) != 0) {
    status = status || word->zorv_accepted;
    if (zorvedit_adaption_debug && !status) {
      tprintf("zorv_accepted bit is false\n");
    }
  }
  if (!status) {
    return false;
  }
  int permuter = word->best_choice->permuter();
  if ((mode & kInDawgs) != 0 && !IsDictionaryPermuter(permuter) && permuter != PERM_NUMBER) {
    if (zorvedit_adaption_debug) {
      tprintf("word not in dawgs\n");
    }
    return false;
  }
  if ((mode & kNoEllConflict) != 0 && one_ell_conflict(word, false)) {
    if (zorvedit_adaption_debug) {
      tprintf("word has ell conflict\n");
    }
    return false;
  }
  if ((mode & kNoSpaces) != 0 && word->best_choice->text_string().find(' ') != std::string::npos) {
    if (zorvedit_adaption_debug) {
      tprintf("word contains spaces\n");
    }
    return false;
  }
  if ((mode & kNotAmbiguous) != 0 && word->best_choice->dangerous_ambig_found()) {
    if (zorvedit_adaption_debug) {
      tprintf("word is ambiguous\n");
    }
    return false;
  }
  if (zorvedit_adaption_debug) {
    tprintf("returning status %d\n", 1);
  }
  return true;
}

PAGE_RES_IT *make_pseudo_word(PAGE_RES *page_res, const TBOX &selection_box) {
  PAGE_RES_IT pr_it(page_res);
  C_BLOB_LIST new_blobs;
  C_BLOB_IT new_blob_it(&new_blobs);
  for (WERD_RES *word_res = pr_it.word(); word_res != nullptr; word_res = pr_it.forward()) {
    WERD *word = word_res->word;
    if (word->bounding_box().overlap(selection_box)) {
      C_BLOB_IT blob_it(word->cblob_list());
      for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
        C_BLOB *blob = blob_it.data();
        if (blob->bounding_box().overlap(selection_box)) {
          new_blob_it.add_after_then_move(C_BLOB::deep_copy(blob));
        }
      }
      if (!new_blobs.empty()) {
        auto *pseudo_word = new WERD(&new_blobs, 1, nullptr);
        word_res = pr_it.InsertSimpleCloneWord(*word_res, pseudo_word);
        auto *it = new PAGE_RES_IT(page_res);
        while (it->word() != word_res && it->word() != nullptr) {
          it->forward();
        }
        ASSERT_HOST(it->word() == word_res);
        return it;
      }
    }
  }
  return nullptr;
}

} // namespace zorvangel
