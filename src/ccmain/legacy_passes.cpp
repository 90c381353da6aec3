// Zorvangel members (zorvangelclass.h): the legacy road of the recognition passes.
// The legacy road of the recognition passes: one word through the chopping
// search with its follow-up, the pass-2 re-run with the adapted classifier,
// pre-classification of the pieces, and the page's blame summary.
#include <vector>

#include "blamer.h"
#include "errcode.h"
#include "pageres.h"
#include "pass_types.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

// Runs single words through segmentation and search, settles their reject maps and fonts, and
// drives the page-wide passes that come afterwards. classify_word_pass2 prepares context and sizes
// and hands the word to match_word_pass_n, whose outcome in zorv_failed decides which later
// repairs apply. PrerecAllWordsPar fills rating cells in advance, and LegacyPostPasses fixes the
// order of the page passes, blamer_pass among them. Results travel between the steps inside the
// WERD_RES records.
void Zorvangel::match_word_pass_n(int pass_n, WERD_RES *word, ROW *row, BLOCK *block) {
  (void)block;
  if (word->zorv_failed) {
    return;
  }
  zorv_segment_pass_n(pass_n, word);
  // The search can set zorv_failed itself, so the flag is read a second time here.
  if (!word->zorv_failed && !word->word->flag(W_REP_CHAR)) {
    word->fix_quotes();
    if (zorvedit_fix_hyphens) {
      word->fix_hyphens();
    }
    // A missing box_word counts as zero boxes. A mismatch, say 5 characters against 4 boxes, is
    // only reported, and the word still goes on to acceptance.
    const unsigned blobs = word->box_word != nullptr ? word->box_word->length() : 0;
    if (word->best_choice->length() != blobs) {
      tprintf("POST FIX_QUOTES FAIL String:\"%s\"; Strlen=%d; #Blobs=%u\n",
              word->best_choice->debug_string().c_str(), word->best_choice->length(), blobs);
    }
    word->zorv_accepted = zorv_acceptable_word(word);
    make_reject_map(word, row, static_cast<int16_t>(pass_n));
  }
  set_word_fonts(word);
  // Words that failed in the search above reach this too, so even then a raw_choice must exist.
  ASSERT_HOST(word->raw_choice != nullptr);
}

void Zorvangel::classify_word_pass2(const WordData &word_data, WERD_RES **in_word,
                                    PointerVector<WERD_RES> *out_words) {
  (void)out_words;
  if (static_cast<int>(zorvedit_ocr_engine_mode) == kOemLstmOnly) {
    return;
  }
  ROW *row = word_data.row;
  BLOCK *block = word_data.block;
  WERD_RES *word = *in_word;
  previous_word_choice =
      word_data.previous_word != nullptr ? word_data.previous_word->word->best_choice : nullptr;
  check_debug_pt(word, 30);
  if (!word->done) {
    // caps_height starts afresh, while an x_height that is already set is kept; only zero takes
    // the row's value.
    word->caps_height = 0.0f;
    if (word->x_height == 0.0f) {
      word->x_height = row->x_height();
    }
    match_word_pass_n(2, word, row, block);
    check_debug_pt(word, 40);
  }
  SubAndSuperscriptFix(word);
  // A nonzero y means the block is turned for classification, and the x-height fix is then left
  // out.
  if (!word->zorv_failed && !word->word->flag(W_REP_CHAR) && unicharset.top_bottom_set() &&
      unicharset.script_has_xheight() && block->classify_rotation().y() == 0.0f) {
    TrainedXheightFix(word, block, row);
  }
  check_debug_pt(word, 50);
}

void Zorvangel::PrerecAllWordsPar(const std::vector<WordData> &words) {
  struct Job {
    TBLOB *blob;
    Zorvangel *engine;
    BLOB_CHOICE_LIST **cell;
  };
  std::vector<Job> jobs;
  for (const WordData &data : words) {
    const MATRIX *ratings = data.word->ratings;
    if (ratings == nullptr || ratings->get(0, 0) != nullptr) {
      continue;
    }
    for (int s = 0; s < data.language_results.size(); ++s) {
      // Results beyond the sub-languages belong to this engine: with two sub-languages, results 0
      // and 1 go to them and result 2 stays here.
      Zorvangel *engine = s < static_cast<int>(sub_langs_.size()) ? sub_langs_[s].get() : this;
      WERD_RES *result = data.language_results[s];
      if (result->chopped_word == nullptr || result->ratings == nullptr) {
        continue;
      }
      const int count = result->chopped_word->NumBlobs();
      for (int b = 0; b < count && b < result->ratings->dimension(); ++b) {
        // A cell read already keeps its list (it would be lost otherwise).
        if ((*result->ratings)(b, b) == nullptr) {
          // The job keeps the address of the matrix cell, so no ratings matrix may be resized or
          // freed before the loop below has run.
          jobs.push_back({result->chopped_word->blobs[b], engine, &(*result->ratings)(b, b)});
        }
      }
    }
  }
  // One after the other: the classifier is not shared between threads.
  for (const Job &job : jobs) {
    *job.cell = job.engine->classify_blob(job.blob, "par", 2, nullptr);
  }
}

bool Zorvangel::AllEnginesLegacyOnly() const {
  if (static_cast<int>(zorvedit_ocr_engine_mode) != kOemLegacyOnly) {
    return false;
  }
  for (const auto &lang : sub_langs_) {
    if (static_cast<int>(lang->zorvedit_ocr_engine_mode) != kOemLegacyOnly) {
      return false;
    }
  }
  return true;
}

bool Zorvangel::LegacyPostPasses(PAGE_RES *page_res, ETEXT_DESC *monitor,
                                 const TBOX *target_word_box, const char *word_config) {
  // The call stands last in the condition, so it runs only when the switches allow it. A false
  // from it ends the method and skips the passes below.
  if (!zorvedit_test_adaption && zorvedit_fix_fuzzy_spaces && !zorvedit_word_for_word &&
      !right_to_left() && !fix_fuzzy_spaces(monitor, stats_.page_word_count, page_res)) {
    return false;
  }
  if (zorvedit_enable_dict_correction) {
    dictionary_correction_pass(page_res);
  }
  if (zorvedit_enable_bigram_correction) {
    bigram_correction_pass(page_res);
  }
  rejection_passes(page_res, monitor, target_word_box, word_config);
  font_recognition_pass(page_res);
  blamer_pass(page_res);
  script_pos_pass(page_res);
  return true;
}

void Zorvangel::blamer_pass(PAGE_RES *page_res) {
  if (!wordrec_run_blamer) {
    return;
  }
  PAGE_RES_IT page_res_it(page_res);
  for (page_res_it.restart_page(); page_res_it.word() != nullptr; page_res_it.forward()) {
    WERD_RES *word = page_res_it.word();
    // Comes before the reason is read, so that blame laid here is part of the tally. The counts
    // are added to what page_res already holds; a second run over the same page would count its
    // words twice.
    BlamerBundle::LastChanceBlame(wordrec_debug_blamer, word);
    page_res->blame_reasons[word->blamer_bundle->incorrect_result_reason()]++;
  }
  tprintf("Blame reasons:\n");
  for (int bl = 0; bl < BLAME_REASON_COUNT; ++bl) {
    tprintf("%s %d\n", BlamerBundle::IncorrectReasonName(static_cast<IncorrectResultReason>(bl)),
            page_res->blame_reasons[bl]);
  }
  if (!page_res->misadaption_log.empty()) {
    tprintf("Misadaption log:\n");
    for (const std::string &entry : page_res->misadaption_log) {
      tprintf("%s\n", entry.c_str());
    }
  }
}

} // namespace zorvangel
