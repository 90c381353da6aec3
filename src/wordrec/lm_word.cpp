// LanguageModel members (language_model.h): complete paths as word choices.
// Turning a complete path into a word choice and offering it to the word
// result as raw and cooked choice; the best path, the acceptable verdict
// and the hyphen state follow from a new best choice.
#include "blamer.h"
#include "language_model.h"
#include "pageres.h"
#include "tprintf.h"

namespace zorvangel {

// Builds the word from its last character back to its first, following the parent links, and hands
// it to the caller to own. It also changes the entry: the width variance inside its shape cost is
// replaced. truth_path may be null; otherwise it stays true when the length and each cell match
// the known correct segmentation.
WERD_CHOICE *LanguageModel::ConstructWord(ViterbiStateEntry *entry, WERD_RES *word_res,
                                          std::vector<DANGERR_INFO> *fixpt, BlamerBundle *blamer,
                                          bool *truth_path) {
  if (truth_path != nullptr) {
    *truth_path = blamer != nullptr && entry->length == blamer->CorrectCellCount();
  }
  bool compound = dict->continues_hyphen_word();
  // The width variance is taken again over the inner characters only.
  AssociateStats &stats = entry->associate_stats;
  float full_wh_ratio_mean = 0.0f;
  // The old variance is taken out of the shape cost here, and the new one added after the walk.
  // With a cost of 1.5 holding a variance of 0.5, and new squared deviations adding up to 0.05,
  // the cost ends at 1.05. A mean left at 0 means that nothing is to be redone.
  if (stats.full_wh_ratio_var != 0.0f) {
    stats.shape_cost -= stats.full_wh_ratio_var;
    stats.full_wh_ratio_var = 0.0f;
    full_wh_ratio_mean = stats.full_wh_ratio_total / static_cast<float>(entry->length);
  }

  auto *word = new WERD_CHOICE(word_res->uch_set, entry->length);
  word->set_length(entry->length);
  int total_blobs = 0;
  int i = entry->length - 1;
  ViterbiStateEntry *curr = entry;
  while (true) {
    const BLOB_CHOICE *choice = curr->blob_choice;
    if (truth_path != nullptr && *truth_path && !blamer->IsCorrectCell(i, choice->matrix_cell())) {
      *truth_path = false;
    }
    // Both ends of the cell count: column 2 to row 4 makes 3 blobs.
    int num_blobs = choice->matrix_cell().row - choice->matrix_cell().col + 1;
    total_blobs += num_blobs;
    word->set_blob_choice(i, num_blobs, choice);
    // Leading and trailing punctuation stay out of the variance.
    if (full_wh_ratio_mean != 0.0f &&
        ((curr != entry && curr->parent_vse != nullptr) ||
         !dict->getUnicharset().get_ispunctuation(choice->unichar_id()))) {
      // The mean still includes the outer punctuation; just the sum of squares leaves it out.
      // Punctuation inside the word is counted.
      float deviation = full_wh_ratio_mean - curr->associate_stats.full_wh_ratio;
      stats.full_wh_ratio_var += deviation * deviation;
      if (language_model_debug_level > 2) {
        tprintf("full_wh_ratio_var += (%g-%g)^2\n", full_wh_ratio_mean,
                curr->associate_stats.full_wh_ratio);
      }
    }
    if (curr->dawg_info != nullptr && curr->dawg_info->permuter == PERM_COMPOUND) {
      compound = true;
    }
    curr = curr->parent_vse;
    if (curr == nullptr) {
      break;
    }
    --i;
  }
  // The links must give exactly as many characters as the entry's length, and their blobs must
  // cover the whole matrix. Otherwise slots of the word would be unfilled or blobs left out.
  ASSERT_HOST(i == 0);
  ASSERT_HOST(total_blobs == word_res->ratings->dimension());
  if (full_wh_ratio_mean != 0.0f) {
    stats.shape_cost += stats.full_wh_ratio_var;
  }

  word->set_rating(entry->ratings_sum);
  word->set_certainty(entry->min_certainty);
  float min_height;
  float max_height;
  entry->consistency.NormalXHeightRange(&min_height, &max_height);
  word->set_x_heights(min_height, max_height);
  // The order ranks the reasons for the word: dictionary first, then n-gram model, then top
  // choice. The compound mark has effect just when the last entry still has a dictionary state.
  if (entry->dawg_info != nullptr) {
    word->set_permuter(compound ? PERM_COMPOUND : entry->dawg_info->permuter);
  } else if (language_model_ngram_on && !entry->ngram_info->pruned) {
    word->set_permuter(PERM_NGRAM);
  } else if (entry->top_choice_flags) {
    word->set_permuter(PERM_TOP_CHOICE);
  } else {
    word->set_permuter(PERM_NONE);
  }
  word->set_dangerous_ambig_found(!dict->NoDangerousAmbig(word, fixpt, true, word_res->ratings));
  return word;
}

// Offers the word of a complete path as raw choice by its summed rating, then as cooked choice by
// its path cost. The word belongs to this method until LogNewCookedChoice takes it over, so a
// return before that call must delete it.
void LanguageModel::UpdateBestChoice(ViterbiStateEntry *entry, LMPainPoints * /*pain_points*/,
                                     WERD_RES *word_res, BestChoiceBundle *bundle,
                                     BlamerBundle *blamer) {
  bool truth_path;
  WERD_CHOICE *word = ConstructWord(entry, word_res, &bundle->fixpt, blamer, &truth_path);
  ASSERT_HOST(word != nullptr);
  if (dict->stopper_debug_level > 0) {
    std::string text;
    word->string_and_lengths(&text, nullptr);
    entry->Print(text.c_str());
  }
  if (language_model_debug_level > 0) {
    word->print("UpdateBestChoice() constructed word");
  }
  if (blamer != nullptr) {
    // ConstructWord may have turned the permuter into the compound one. It is copied back before
    // the features are extracted from the entry, so that they match the word.
    if (entry->dawg_info != nullptr) {
      entry->dawg_info->permuter = static_cast<PermuterType>(word->permuter());
    }
    ParamsTrainingHypothesis hypothesis;
    ExtractFeaturesFromPath(*entry, hypothesis.features);
    word->string_and_lengths(&hypothesis.str, nullptr);
    hypothesis.cost = entry->cost;
    if (language_model_debug_level > 0) {
      tprintf("Raw features extracted from %s (cost=%g) [ ", hypothesis.str.c_str(),
              hypothesis.cost);
      for (float feature : hypothesis.features) {
        tprintf("%g ", feature);
      }
      tprintf("]\n");
    }
    blamer->AppendHypothesis(hypothesis);
    if (truth_path) {
      blamer->NoteCorrectPathRating(word->rating());
    }
    // During a guided search paths are only recorded.
    if (blamer->GuidedSegsearchStillGoing()) {
      delete word;
      return;
    }
  }
  if (word_res->chopped_word != nullptr && !word_res->chopped_word->blobs.empty()) {
    word->SetScriptPositions(false, word_res->chopped_word, language_model_debug_level);
  }
  // The raw choice goes by rating alone.
  if (word_res->raw_choice == nullptr || word->rating() < word_res->raw_choice->rating()) {
    // Must run while the word still holds its summed rating, as the next step overwrites it with
    // the path cost.
    if (word_res->LogNewRawChoice(word) && language_model_debug_level > 0) {
      tprintf("Updated raw choice\n");
    }
  }
  // The cooked choices by path cost.
  word->set_rating(entry->cost);
  dict->adjust_word(word, entry->dawg_info == nullptr, entry->consistency.xheight_verdict, 0.0,
                    false, language_model_debug_level > 0);
  if (!word_res->LogNewCookedChoice(dict->zorvedit_truncate_wordchoice_log,
                                    dict->stopper_debug_level > 0, word)) {
    return; // the result deleted it
  }
  // The word was taken in but is not the best, so the best entry, the acceptable verdict and the
  // hyphen state stay as they are.
  if (word_res->best_choice != word) {
    return;
  }
  if (dict->AcceptableChoice(*word, entry->consistency.xheight_verdict) && AcceptablePath(*entry)) {
    acceptable_choice_found = true;
  }
  bundle->improved = true;
  // AddViterbiStateEntry looks at this pointer right after the call and keeps the entry because of
  // it, even at a very high cost.
  bundle->best_entry = entry;
  if (language_model_debug_level > 0) {
    tprintf("Updated best choice\n");
    word->print_state("New state ");
  }
  if (entry->dawg_info != nullptr) {
    // A dictionary word that ends its line in a hyphen is saved with its dictionary positions, so
    // that the next line can continue it. A lone hyphen has no word part to continue, hence the
    // length test. A best choice outside the dictionary leaves the saved state untouched.
    if (dict->is_last_word_on_line() && word->length() > 1 &&
        NormedIs(word->unichar_id(word->length() - 1), dict->hyphen_unichar_id())) {
      DawgPositionVector none;
      dict->set_hyphen_word(
          *word, dawg_args.active_positions != nullptr ? *dawg_args.active_positions : none);
    } else {
      dict->reset_hyphen_vars(true);
    }
  }
  if (blamer != nullptr) {
    blamer->SetChoiceIsDictAndTop(entry->dawg_info != nullptr && entry->top_choice_flags);
  }
}

} // namespace zorvangel
