// Zorvangel members (zorvangelclass.h): the recognition passes and word classification.
// The recognition passes over a page: the pass lists and their words' set-up,
// one pass over the words with the monitor, the test point, the target-word
// parameter swap, the classification of one word in every language, and the
// choice between the words of two languages.
#include "control.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <allheaders.h>

#include "adapted_templates.h"
#include "boxword.h"
#include "errcode.h"
#include "lstmrecognizer.h"
#include "params.h"
#include "polyblk.h"
#include "progress.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// The stem of the file that saves the settings while a word configuration
// is in force; also the marker of a configuration whose settings could not
// be saved, when nothing is read back as it ends.
constexpr char kBackupConfigName[] = "tempconfigdata.config";

// True when every character of the choice is the space.
bool AllSpaces(const WERD_CHOICE &choice) {
  // An empty choice also gives true, as there is no character to say otherwise.
  for (unsigned i = 0; i < choice.length(); ++i) {
    if (choice.unichar_id(i) != UNICHARSET::UNICHAR_SPACE) {
      return false;
    }
  }
  return true;
}

// Writes name and value of every parameter, one per line, in the form that
// a parameter file is read in (a listing's help texts would be read back as
// part of the values).
void WriteParamValues(FILE *fp, const ParamsVectors *member_params) {
  // Global parameters are written first and the engine's own after them; a null registry is
  // skipped.
  const ParamsVectors *registries[] = {GlobalParams(), member_params};
  for (const ParamsVectors *vec : registries) {
    if (vec == nullptr) {
      continue;
    }
    for (const IntParam *param : vec->int_params) {
      std::string value;
      ParamUtils::GetParamAsString(param->name_str(), member_params, &value);
      fprintf(fp, "%s\t%s\n", param->name_str(), value.c_str());
    }
    for (const BoolParam *param : vec->bool_params) {
      fprintf(fp, "%s\t%d\n", param->name_str(), param->value() ? 1 : 0);
    }
    for (const StringParam *param : vec->string_params) {
      fprintf(fp, "%s\t%s\n", param->name_str(), param->value().c_str());
    }
    for (const DoubleParam *param : vec->double_params) {
      std::string value;
      ParamUtils::GetParamAsString(param->name_str(), member_params, &value);
      fprintf(fp, "%s\t%s\n", param->name_str(), value.c_str());
    }
  }
}

} // namespace

// The words of two languages: which run of words wins.
namespace {

// The score of a run of words between two common word breaks.
struct RunScore {
  // Ratings add up over a run, while certainty keeps the lowest value met, starting from 0. bad
  // marks a run that can't be used, and valid stays true only while every choice comes from a
  // dictionary permuter.
  float rating = 0.0f;
  float certainty = 0.0f;
  bool bad = false;
  bool valid = true;
};

// Scores words[start, end) as one unit, so that runs of different lengths over the same stretch of
// the line can be compared. An empty run is bad, which lets any usable run on the other side win.
RunScore ScoreRun(const PointerVector<WERD_RES> &words, int start, int end) {
  RunScore score;
  if (end <= start) {
    score.bad = true;
    score.valid = false;
    return score;
  }
  for (int i = start; i < end; ++i) {
    const WERD_CHOICE *choice = words[i]->best_choice;
    if (choice == nullptr) {
      // One word without a choice spoils the whole run; the loop goes on, but the sums no longer
      // matter.
      score.bad = true;
      continue;
    }
    score.rating += choice->rating();
    score.certainty = std::min(score.certainty, choice->certainty());
    // Only the dictionary-derived permuters count as valid words.
    if (choice->permuter() < PERM_USER_PATTERN || choice->permuter() > PERM_COMPOUND) {
      score.valid = false;
    }
  }
  return score;
}

// Past the end of a list the right edge is far to the left, so a finished list does not hold back
// the search for a common break.
int RightEdge(const PointerVector<WERD_RES> &words, int index) {
  return index < words.size() ? words[index]->word->bounding_box().right() : -INT32_MAX;
}

// After the last word the next left edge is far to the right, so the end of a list counts as a
// break that fits any other.
int NextLeftEdge(const PointerVector<WERD_RES> &words, int index) {
  return index + 1 < words.size() ? words[index + 1]->word->bounding_box().left() : INT32_MAX;
}

// Sets word_res up for recognition by lang's settings and character set.
void SetupForLanguage(Zorvangel *lang, Image page, const WordData &word, WERD_RES *word_res) {
  word_res->SetupForRecognition(lang->unicharset, lang, page, lang->zorvedit_ocr_engine_mode,
                                nullptr, lang->classify_bln_numeric_mode,
                                lang->textord_use_cjk_fp_model, lang->poly_allow_detailed_fx,
                                word.row, word.block);
}

} // namespace

// Merges two readings of the same stretch of line. It cuts both lists at the word breaks they
// share, compares the runs between two such breaks and moves the better run to the output.
// best_words ends with the winners in order and new_words ends empty, whatever the outcome. An
// empty best_words takes over every new word that has a choice.
int SelectBestWords(double rating_ratio, double certainty_margin, bool debug,
                    PointerVector<WERD_RES> *new_words, PointerVector<WERD_RES> *best_words) {
  PointerVector<WERD_RES> &best = *best_words;
  PointerVector<WERD_RES> &fresh = *new_words;
  std::vector<WERD_RES *> output;
  int kept = 0;
  int taken = 0;
  int b = 0;
  int n = 0;
  while (b < best.size() || n < fresh.size()) {
    const int start_b = b;
    const int start_n = n;
    while (b < best.size() || n < fresh.size()) {
      const int b_right = RightEdge(best, b);
      const int n_right = RightEdge(fresh, n);
      const int b_next = NextLeftEdge(best, b);
      const int n_next = NextLeftEdge(fresh, n);
      // A common break exists when both current words end before either next word starts. Take old
      // words spanning 0-40 and 50-90 against one new word spanning 0-90: at first 90 < 50 fails
      // and b moves on, then both end at 90 with nothing after them. The run is two old words
      // against one new.
      if (std::max(b_right, n_right) < std::min(b_next, n_next)) {
        break;
      }
      // Moves the side that ends further left, so that it catches up with the other; once one list
      // is used up, the other moves. One index therefore grows on every turn and the loop ends.
      if ((b_right < n_right && b < best.size()) || n == fresh.size()) {
        ++b;
      } else {
        ++n;
      }
    }
    // b and n stand on the last word of their runs, so the end is one further, unless that list is
    // already used up.
    const int end_b = b < best.size() ? b + 1 : b;
    const int end_n = n < fresh.size() ? n + 1 : n;
    const RunScore old_run = ScoreRun(best, start_b, end_b);
    const RunScore new_run = ScoreRun(fresh, start_n, end_n);
    // The new run wins against a bad old one, by being better on both measures, or as dictionary
    // words against words that are not, within some slack. With a ratio of 1.5 and a margin of 5,
    // an old non-dictionary run of rating 20 and certainty -4 loses to a dictionary run of 28 and
    // -8, as 28 < 30 and -8 > -9. A tie keeps the old run.
    const bool new_better =
        !new_run.bad &&
        (old_run.bad ||
         (new_run.certainty > old_run.certainty && new_run.rating < old_run.rating) ||
         (!old_run.valid && new_run.valid &&
          static_cast<double>(new_run.rating) <
              static_cast<double>(old_run.rating) * rating_ratio &&
          static_cast<double>(new_run.certainty) >
              static_cast<double>(old_run.certainty) - certainty_margin));
    if (new_better) {
      for (int i = start_n; i < end_n; ++i) {
        output.push_back(fresh[i]);
        // The pointer is cleared because ownership has moved to output; otherwise fresh.clear()
        // would delete a word that best_words now holds.
        fresh[i] = nullptr;
        ++taken;
      }
    } else if (!old_run.bad) {
      for (int i = start_b; i < end_b; ++i) {
        output.push_back(best[i]);
        best[i] = nullptr;
        ++kept;
      }
    }
    if (debug) {
      tprintf("%d new words %s than %d old words: r: %g v %g c: %g v %g valid dict: %d v %d\n",
              end_n - start_n, new_better ? "better" : "worse", end_b - start_b, new_run.rating,
              old_run.rating, new_run.certainty, old_run.certainty, new_run.valid ? 1 : 0,
              old_run.valid ? 1 : 0);
    }
    b = end_b;
    n = end_n;
  }
  // What was not moved is deleted with the lists' clearing.
  best.clear();
  for (WERD_RES *word : output) {
    best.push_back(word);
  }
  fresh.clear();
  // Positive when more words were taken from the new list than kept from the old. Taking 1 and
  // keeping 2 gives -1 although part of the line has changed, so the sign tells which language
  // supplied most words and not whether anything changed.
  return taken - kept;
}

// An empty list gives true, so callers that need words must test for emptiness as well.
bool WordsAllAcceptable(const PointerVector<WERD_RES> &words) {
  for (int i = 0; i < words.size(); ++i) {
    if (words[i]->zorv_failed || !words[i]->zorv_accepted) {
      return false;
    }
  }
  return true;
}

// Picks the image that words are set up from. The original is used only when it is as wide as the
// binary image, because word coordinates are those of the binary page and would miss on a page of
// another scale. The grey image is the next choice, then the binary one, which may be null.
Image Zorvangel::BestPageImage() const {
  if (pix_original_ != nullptr && pix_binary_ != nullptr &&
      pixGetWidth(pix_original_) == pixGetWidth(pix_binary_)) {
    return pix_original_;
  }
  if (pix_grey_ != nullptr) {
    return pix_grey_;
  }
  return pix_binary_;
}

// Tells whether this engine or one of its sub-languages can take part in pass 2, which has no work
// for a line recogniser.
bool Zorvangel::AnyEngineNotLstmOnly() const {
  if (static_cast<int>(zorvedit_ocr_engine_mode) != kOemLstmOnly) {
    return true;
  }
  for (const auto &lang : sub_langs_) {
    if (static_cast<int>(lang->zorvedit_ocr_engine_mode) != kOemLstmOnly) {
      return true;
    }
  }
  return false;
}

bool Zorvangel::HasModels() const {
  // The static templates, not the adapted ones: a reset of the adaptive
  // classifier makes those afresh even on an engine without models.
  const auto holds = [](const Zorvangel &engine) {
    return static_cast<int>(engine.zorvedit_ocr_engine_mode) == kOemLstmOnly
               ? engine.lstm_recognizer_ != nullptr
               : engine.StaticTemplates != nullptr && engine.adapted_templates() != nullptr;
  };
  if (!holds(*this)) {
    return false;
  }
  for (const auto &lang : sub_langs_) {
    if (!holds(*lang)) {
      return false;
    }
  }
  return true;
}

// Runs the passes selected by dopasses: 0 runs everything, 1 stops after pass 1, and 2 skips pass
// 1 and goes on from results already in page_res. Then come the post-passes for purely legacy
// engines, the optional output pass and the removal of empty words. False means that the monitor
// stopped the work, and the clean-up at the end is then not done.
bool Zorvangel::recog_all_words(PAGE_RES *page_res, ETEXT_DESC *monitor,
                                const TBOX *target_word_box, const char *word_config,
                                int dopasses) {
  PAGE_RES_IT page_res_it(page_res);
  // Setting zorvedit_test_adaption also switches off pass 2, whose condition below requires it to
  // be false. The values are not put back here.
  if (zorvedit_minimal_rej_pass1) {
    zorvedit_test_adaption.set_value(true);
    zorvedit_minimal_rejection.set_value(true);
  }
  if (dopasses == 0 || dopasses == 1) {
    page_res_it.restart_page();
    // Once per page, before pass 1: a classifier that failed to adapt goes
    // back to its backup; one that has learned something permanent starts
    // a new backup.
    std::vector<Zorvangel *> engines = {this};
    for (const auto &lang : sub_langs_) {
      engines.push_back(lang.get());
    }
    // Each engine is checked on its own, as each keeps its own failures and adapted templates. A
    // failure takes precedence over a new backup, so templates that adapted badly are not the ones
    // saved.
    for (Zorvangel *lang : engines) {
      if (lang->NumAdaptationsFailed > 0) {
        lang->SwitchAdaptiveClassifier();
      } else if (lang->adapted_templates() != nullptr &&
                 lang->adapted_templates()->PermClassCount > 0) {
        lang->StartBackupAdaptiveClassifier();
      }
    }
    std::vector<WordData> words;
    SetupAllWordsPassN(1, target_word_box, word_config, page_res, &words);
    if (zorvedit_parallelize != 0) {
      PrerecAllWordsPar(words);
    }
    // The page counters start afresh with pass 1 only; pass 2 goes on with the same ones.
    stats_.dict_word_count = 0;
    stats_.blob_quality_sum = 0;
    stats_.outline_error_sum = 0;
    stats_.char_quality_sum = 0;
    stats_.dict_accepted_chars = 0;
    stats_.dict_char_quality_sum = 0;
    stats_.page_word_count = static_cast<int32_t>(words.size());
    // Each pass begins with the primary language. After that, classify_word_and_language tries the
    // language that won the previous word first.
    most_recently_used_ = this;
    if (!RecogAllWordsPassN(1, monitor, &page_res_it, &words)) {
      return false;
    }
    // Walks the page again when the pass is complete, since the repeated-character repair and the
    // counts need the final choice of every word. Words marked as repeated characters are repaired
    // and left out of the dictionary count and the log.
    for (page_res_it.restart_page(); page_res_it.word() != nullptr; page_res_it.forward()) {
      WERD_RES *word = page_res_it.word();
      if (word->word->flag(W_REP_CHAR)) {
        fix_rep_char(&page_res_it);
        continue;
      }
      if (word->best_choice != nullptr && word->best_choice->permuter() == PERM_USER_DICT) {
        ++stats_.dict_word_count;
      }
      if (word->blamer_bundle != nullptr && !word->blamer_bundle->misadaption_debug().empty()) {
        page_res->misadaption_log.push_back(word->blamer_bundle->misadaption_debug());
      }
    }
    if (dopasses == 1) {
      return true;
    }
  }
  // Pass 2 reads words again with what the classifier learned in pass 1, so it is pointless with
  // adaption off or when every engine is a line recogniser.
  if (zorvedit_zorv_adaption_mode != 0 && !zorvedit_test_adaption && AnyEngineNotLstmOnly()) {
    page_res_it.restart_page();
    std::vector<WordData> words;
    SetupAllWordsPassN(2, target_word_box, word_config, page_res, &words);
    if (zorvedit_parallelize != 0) {
      PrerecAllWordsPar(words);
    }
    most_recently_used_ = this;
    if (!RecogAllWordsPassN(2, monitor, &page_res_it, &words)) {
      return false;
    }
  }
  // A page stopped during the post-passes ends as after a stopped pass.
  if (AllEnginesLegacyOnly() &&
      !LegacyPostPasses(page_res, monitor, target_word_box, word_config)) {
    return false;
  }
  if ((dopasses == 0 || dopasses == 2) && (monitor != nullptr || zorvedit_write_unlv)) {
    output_pass(page_res_it, target_word_box);
  }
  textord_.CleanupSingleRowResult(static_cast<PageSegMode>(static_cast<int>(zorvedit_pageseg_mode)),
                                  page_res);
  // Words left without text go; so do words of spaces alone, except in
  // blocks that are not text, where they stand for something. The last word
  // of a line leaves its line end to the word before it, which the deletion
  // makes current.
  for (page_res_it.restart_page(); page_res_it.word() != nullptr; page_res_it.forward()) {
    const WERD_RES *word = page_res_it.word();
    const POLY_BLOCK *poly = page_res_it.block()->block->pdblk.poly_block();
    if (word->best_choice == nullptr || word->best_choice->empty() ||
        (AllSpaces(*word->best_choice) && (poly == nullptr || PTIsTextType(poly->isA())))) {
      // The flag is read first because DeleteCurrentWord removes the word that carries it.
      const bool line_end = word->word->flag(W_EOL);
      page_res_it.DeleteCurrentWord();
      if (line_end && page_res_it.word() != nullptr) {
        page_res_it.word()->word->set_flag(W_EOL, true);
      }
    }
  }
  if (monitor != nullptr) {
    monitor->progress = 100;
  }
  return true;
}

// Lists the words that take part in the pass, in page order, and prepares a result per language
// for each. A null target box lets every word in; otherwise ProcessTargetWord decides and may swap
// the settings as it goes.
void Zorvangel::SetupAllWordsPassN(int pass_n, const TBOX *target_word_box, const char *word_config,
                                   PAGE_RES *page_res, std::vector<WordData> *words) {
  PAGE_RES_IT page_res_it(page_res);
  for (page_res_it.restart_page(); page_res_it.word() != nullptr; page_res_it.forward()) {
    if (target_word_box == nullptr || ProcessTargetWord(page_res_it.word()->word->bounding_box(),
                                                        *target_word_box, word_config, 1)) {
      words->push_back(WordData(page_res_it));
    }
  }
  // A separate loop, because the previous_word pointers refer to elements of the vector: adding
  // more words could move the elements and leave the pointers dangling.
  for (size_t w = 0; w < words->size(); ++w) {
    SetupWordPassN(pass_n, &(*words)[w]);
    if (w > 0) {
      (*words)[w].previous_word = &(*words)[w - 1];
    }
  }
}

// Prepares one word and a fresh result for each language. It may be called again for the same
// word, as after diacritics have moved, and the old results are dropped each time.
void Zorvangel::SetupWordPassN(int pass_n, WordData *word) {
  // In pass 1 the primary language's result is set up from the same word
  // with the same settings, and its recognition takes over every result
  // of the word but the normalised boxes. So the word itself, when it is
  // not a placeholder, gets only the fields that result copies from it,
  // and the boxes come from the result once it is set up.
  bool copy_only = false;
  if (pass_n == 1) {
    WERD_RES *own = word->word;
    const POLY_BLOCK *poly = word->block != nullptr ? word->block->pdblk.poly_block() : nullptr;
    // The short way needs all of these at once: a single legacy engine, no parallel run, no blamer
    // data, and a word that has blobs in a text block. With a second language the word could no
    // longer rely on the primary result being the one taken over.
    copy_only = pass1_word_copy_only_ && sub_langs_.empty() &&
                static_cast<int>(zorvedit_ocr_engine_mode) == kOemLegacyOnly &&
                zorvedit_parallelize == 0 && own->blamer_bundle == nullptr &&
                !own->word->cblob_list()->empty() && (poly == nullptr || poly->IsText());
    if (copy_only) {
      own->engine = this;
      own->ClearResults();
      own->SetupWordScript(unicharset);
      own->blob_row = word->row;
      own->zorv_failed = false;
    } else {
      SetupForLanguage(this, BestPageImage(), *word, own);
    }
  } else {
    // A finished word keeps its reading in later passes, so it gets no language results;
    // classify_word_and_language returns early for it and does not look for them.
    if (word->word->done) {
      return;
    }
    if (pass_n == 2) {
      // Pass 2 drops the caps height found before and falls back on the row's x-height where the
      // word has none.
      word->word->caps_height = 0.0f;
      if (word->word->x_height == 0.0f) {
        word->word->x_height = word->row->x_height();
      }
    }
  }
  word->language_results.clear();
  // Slots 0 to n-1 hold the sub-languages and slot n the primary language, which is why the loop
  // runs to s <= size. classify_word_and_language relies on this order. With two sub-languages the
  // primary is slot 2; with none it is slot 0.
  for (size_t s = 0; s <= sub_langs_.size(); ++s) {
    Zorvangel *lang = s < sub_langs_.size() ? sub_langs_[s].get() : this;
    auto *word_res = new WERD_RES;
    word_res->InitForRetryRecognition(*word->word);
    word->language_results.push_back(word_res);
    // The line recogniser takes no part in pass 2.
    if (pass_n == 1 || static_cast<int>(lang->zorvedit_ocr_engine_mode) != kOemLstmOnly) {
      SetupForLanguage(lang, BestPageImage(), *word, word_res);
    }
  }
  // Copies the boxes so that the word and its result each own a set. back() is the primary result,
  // the only one in this case.
  if (copy_only && word->language_results.back()->bln_boxes != nullptr) {
    word->word->bln_boxes = new BoxWord(*word->language_results.back()->bln_boxes);
  }
}

// Classifies the listed words in order while moving pr_it along the page with them. It checks the
// monitor before each word, and the stop test works inside a word's search as well. False means
// stopped; words already read keep their results.
bool Zorvangel::RecogAllWordsPassN(int pass_n, ETEXT_DESC *monitor, PAGE_RES_IT *pr_it,
                                   std::vector<WordData> *words) {
  pr_it->restart_page();
  const unsigned count = static_cast<unsigned>(words->size());
  // A stop found inside a word's search is final.
  bool stopped = false;
  // Declared after stopped, so it is destroyed first: the stop test holds a pointer to that local
  // variable and must be taken off the engines before the variable goes.
  WordStopScope word_stop(this, monitor, &stopped);
  // The engines' modes hold for the whole pass.
  const bool legacy_only = AllEnginesLegacyOnly();
  for (unsigned w = 0; w < count; ++w) {
    WordData *word = &(*words)[w];
    word->previous_word = w > 0 ? &(*words)[w - 1] : nullptr;
    if (monitor != nullptr) {
      monitor->alive = true;
      // Pass 1 fills 0 to 70 percent and pass 2 goes from 70 towards 100. With 10 words, word 5
      // shows 70 * 5 / 10 = 35 in pass 1 and 70 + 30 * 5 / 10 = 85 in pass 2.
      monitor->progress = static_cast<int16_t>(pass_n == 1 ? 70 * w / count : 70 + 30 * w / count);
      if (monitor->box_callback != nullptr && pr_it->word() != nullptr) {
        const TBOX box = pr_it->word()->word->bounding_box();
        (*monitor->box_callback)(monitor, box.left(), box.right(), box.top(), box.bottom());
      }
      stopped = stopped || monitor->DeadlinePassed() || monitor->Cancelled(static_cast<int>(count));
      if (stopped) {
        // The words not reached in pass 1 get placeholder results; later
        // passes leave them the readings they have.
        for (; pass_n == 1 && w < count; ++w) {
          (*words)[w].word->SetupFake(unicharset);
        }
        return false;
      }
    }
    // The page may hold words that are not on the list, such as those outside the target box, so
    // the iterator skips ahead to the listed word. This works only while the list is in page
    // order.
    while (pr_it->word() != nullptr && pr_it->word() != word->word) {
      pr_it->forward();
    }
    // If the iterator reached the end, the list and the page no longer agree, and replacing the
    // current word would be impossible.
    ASSERT_HOST(pr_it->word() != nullptr);
    // Set by the diacritic reassignment of the legacy passes.
    bool make_next_word_fuzzy = false;
    if (legacy_only && ReassignDiacritics(pass_n, pr_it, &make_next_word_fuzzy)) {
      // The word's blobs changed: the next classification must see them.
      SetupWordPassN(pass_n, word);
    }
    classify_word_and_language(pass_n, pr_it, word);
    if ((zorvedit_dump_choices || debug_noise_removal > 0) && word->word->best_choice != nullptr) {
      tprintf("Pass%d: %s [%s]\n", pass_n, word->word->best_choice->text_string().c_str(),
              word->word->best_choice->debug_string().c_str());
    }
    // Steps on from the last word of the result, since a classification may have put several words
    // in place of one. Only then is the next word current and can be marked fuzzy.
    pr_it->forward();
    if (make_next_word_fuzzy && pr_it->word() != nullptr) {
      pr_it->MakeCurrentWordFuzzy();
    }
  }
  // The last word's search may have been the one stopped.
  return !stopped;
}

// Installs the stop test on the engine and all its sub-languages for the life of the object.
// Without a monitor the test stays empty. Once the deadline has been seen to pass, *stopped
// remains true, so later searches stop at once and the caller can tell that it happened.
Zorvangel::WordStopScope::WordStopScope(Zorvangel *engine, ETEXT_DESC *monitor, bool *stopped)
    : engine_(engine) {
  StopTest test;
  if (monitor != nullptr) {
    test = [monitor, stopped] {
      *stopped = *stopped || monitor->DeadlinePassed();
      return *stopped;
    };
  }
  Set(test);
}

Zorvangel::WordStopScope::~WordStopScope() {
  // Puts an empty test back rather than the one that was there before, so scopes on the same
  // engine must not be nested.
  Set(StopTest());
}

void Zorvangel::WordStopScope::Set(const StopTest &test) {
  engine_->word_stop_test = test;
  for (const auto &lang : engine_->sub_langs_) {
    lang->word_stop_test = test;
  }
}

// Prints the state of the word under the test point at a given stage, and turns detailed rejection
// and x-height debugging on for it. For any other word the two settings are switched off again, so
// the detail follows that one word. Returns whether the word is the one under the point.
bool Zorvangel::check_debug_pt(WERD_RES *word, int location) {
  if (!test_pt) {
    return false;
  }
  zorvedit_rejection_debug.set_value(false);
  debug_x_ht_level.set_value(0);
  const TBOX box = word->word->bounding_box();
  const float x = static_cast<float>(test_pt_x);
  const float y = static_cast<float>(test_pt_y);
  if (!(box.left() <= x && x <= box.right() && box.bottom() <= y && y <= box.top())) {
    return false;
  }
  // A negative location only asks whether this is the word: nothing is printed and the debug
  // settings stay off.
  if (location < 0) {
    return true;
  }
  zorvedit_rejection_debug.set_value(true);
  debug_x_ht_level.set_value(2);
  tprintf("\n\nTESTWD::");
  switch (location) {
    case 0:
      tprintf("classify_word_pass1 start\n");
      word->word->print();
      break;
    case 10:
      tprintf("make_reject_map: initial map");
      break;
    case 20:
      tprintf("make_reject_map: after NN");
      break;
    case 30:
      tprintf("classify_word_pass2 - START");
      break;
    case 40:
      tprintf("classify_word_pass2 - Pre Xht");
      break;
    case 50:
      tprintf("classify_word_pass2 - END");
      break;
    case 60:
      tprintf("fixspace");
      break;
    case 70:
      tprintf("MM pass START");
      break;
    case 80:
      tprintf("MM pass END");
      break;
    case 90:
      tprintf("After Poor quality rejection");
      break;
    case 100:
      tprintf("unrej_good_quality_words - START");
      break;
    case 110:
      tprintf("unrej_good_quality_words - END");
      break;
    case 120:
      tprintf("Write results pass");
      break;
    default:
      break;
  }
  if (word->best_choice != nullptr) {
    const std::string &text = word->best_choice->text_string();
    tprintf(" \"%s\" ", text.c_str());
    word->reject_map.print(debug_fp);
    tprintf("\n");
    if (location == 50 || location == 120) {
      tprintf("\"%s\"\n", text.c_str());
      for (int i = 0; i < word->reject_map.length(); ++i) {
        // The reject map can be longer than the text, so a blank is printed once the text has run
        // out.
        tprintf("**** \"%c\" ****\n", i < static_cast<int>(text.size()) ? text[i] : ' ');
        word->reject_map[i].full_print(debug_fp);
      }
    }
  } else {
    tprintf("null best choice\n");
  }
  tprintf("Zorv Accepted: %s\n", word->zorv_accepted ? "TRUE" : "FALSE");
  tprintf("Done flag: %s\n\n", word->done ? "TRUE" : "FALSE");
  return true;
}

// Decides whether a word takes part. With a word configuration every word does, and the
// configuration is loaded on reaching a word in the target box and undone at the first word
// outside it. Without one, words off the target are left out, but only when pass is above 1.
bool Zorvangel::ProcessTargetWord(const TBOX &word_box, const TBOX &target_word_box,
                                  const char *word_config, int pass) {
  if (word_config != nullptr) {
    if (word_box.major_overlap(target_word_box)) {
      // A non-null backup_config_file_ means that the configuration is already in force.
      // Neighbouring words inside the target thus save and load once, and the changed settings are
      // not saved over the original ones.
      if (backup_config_file_ == nullptr) {
        // The saved settings go to a file of this engine's own making, never
        // over a file of the user's.
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        const std::string pattern =
            error ? std::string(kBackupConfigName)
                  : (folder / (std::string(kBackupConfigName) + ".XXXXXX")).string();
        // mkstemp writes the final name into its argument, so it needs a writable buffer that ends
        // in a zero byte and not the string itself.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = error ? -1 : mkstemp(name.data());
        FILE *config_fp = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        backup_config_path_.Remove();
        if (config_fp == nullptr) {
          // When the file was created but no stream could be opened on it, the descriptor still
          // has to be closed and the empty file removed.
          if (fd >= 0) {
            close(fd);
            remove(name.data());
          }
          tprintf("Error, failed to open file \"%s\"\n", name.data());
          backup_config_file_ = kBackupConfigName;
        } else {
          WriteParamValues(config_fp, params());
          // The error flag must be read before fclose, after which the stream can't be used. The
          // result of fclose counts too, as buffered output may fail only when it is flushed. A
          // file that is not complete is removed and will not be read back.
          const bool written = !ferror(config_fp);
          if (fclose(config_fp) == 0 && written) {
            backup_config_path_.Take(name.data());
            // Points into the string held by backup_config_path_, so it is valid only until that
            // path changes; below it is set to null right after the path is removed.
            backup_config_file_ = backup_config_path_.path().c_str();
          } else {
            remove(name.data());
            tprintf("Error, failed to open file \"%s\"\n", name.data());
            backup_config_file_ = kBackupConfigName;
          }
        }
        // Loaded even when saving failed. The marker then keeps the configuration in force, and
        // nothing is restored when it ends.
        ParamUtils::ReadParamsFile(word_config, SPC_DEBUG_ONLY, params());
      }
    } else if (backup_config_file_ != nullptr) {
      // Only what this run saved is read back.
      if (!backup_config_path_.empty()) {
        ParamUtils::ReadParamsFile(backup_config_path_.path().c_str(), SPC_DEBUG_ONLY, params());
        backup_config_path_.Remove();
      }
      backup_config_file_ = nullptr;
    }
  } else if (pass > 1 && !word_box.major_overlap(target_word_box)) {
    return false;
  }
  return true;
}

// Reads one word with the most recently used language first, then with the primary and the other
// sub-languages until every word of the best reading is acceptable. The winner becomes the
// language to try first on the next word. The result goes back into the page, either into the word
// itself or as a run of words in its place.
void Zorvangel::classify_word_and_language(int pass_n, PAGE_RES_IT *pr_it, WordData *word_data) {
  WordRecognizer recognizer =
      pass_n == 1 ? &Zorvangel::classify_word_pass1 : &Zorvangel::classify_word_pass2;
  PointerVector<WERD_RES> best_words;
  const WERD_RES *word = word_data->word;
  const auto start = std::chrono::steady_clock::now();
  const bool debug = classify_debug_level > 0 || multilang_debug_level > 0;
  if (debug) {
    const TBOX box = word->word->bounding_box();
    tprintf("%s word with lang %s at:", word->done ? "Already done" : "Processing",
            most_recently_used_->language.c_str());
    tprintf("Bounding box=(%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(), box.top());
  }
  // A finished word is not read again, but its engine, if the reading succeeded, still sets the
  // language that the next word starts with.
  if (word->done) {
    if (!word->zorv_failed && word->engine != nullptr) {
      most_recently_used_ = word->engine;
    }
    return;
  }
  // Follows the slot order of SetupWordPassN, with the primary language last. If sub-language 1
  // was used last, the search ends at slot 1.
  const size_t primary_slot = sub_langs_.size();
  size_t slot = primary_slot;
  if (most_recently_used_ != this) {
    for (slot = 0; slot < sub_langs_.size() && sub_langs_[slot].get() != most_recently_used_;
         ++slot) {
    }
  }
  most_recently_used_->RetryWithLanguage(*word_data, recognizer, debug,
                                         &word_data->language_results[static_cast<int>(slot)],
                                         &best_words);
  Zorvangel *best_lang = most_recently_used_;
  if (!best_words.empty() && !WordsAllAcceptable(best_words)) {
    // The language tried first is left out here and in the loop below: its result has already been
    // handed over from its slot. A language becomes the best one only if it supplied more words
    // than were kept from before.
    if (most_recently_used_ != this &&
        RetryWithLanguage(*word_data, recognizer, debug,
                          &word_data->language_results[static_cast<int>(primary_slot)],
                          &best_words) > 0) {
      best_lang = this;
    }
    for (size_t i = 0;
         !best_words.empty() && !WordsAllAcceptable(best_words) && i < sub_langs_.size(); ++i) {
      if (most_recently_used_ != sub_langs_[i].get() &&
          sub_langs_[i]->RetryWithLanguage(*word_data, recognizer, debug,
                                           &word_data->language_results[static_cast<int>(i)],
                                           &best_words) > 0) {
        best_lang = sub_langs_[i].get();
      }
    }
  }
  most_recently_used_ = best_lang;
  if (!best_words.empty()) {
    // A single plain word can hand its contents to the existing word result, which leaves the page
    // structure as it is. Several words, or a combination, need the current word to be replaced on
    // the page.
    if (best_words.size() == 1 && !best_words[0]->combination) {
      word_data->word->ConsumeWordResults(best_words[0]);
    } else {
      // The last word is noted before the vector is handed over, so that word_data refers to a
      // word on the page, from which RecogAllWordsPassN steps forward.
      word_data->word = best_words.back();
      pr_it->ReplaceCurrentWord(&best_words);
    }
    ASSERT_HOST(word_data->word->box_word != nullptr);
  } else {
    tprintf("no best words!!\n");
    if (pass_n == 1 && word_data->word->chopped_word == nullptr) {
      // The word was left to its result (see SetupWordPassN); with no
      // result taken it keeps a set-up of its own.
      SetupForLanguage(this, BestPageImage(), *word_data, word_data->word);
    }
  }
  if (zorvedit_timing_debug) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    const WERD_CHOICE *choice = word_data->word->best_choice;
    zorverr << (choice != nullptr ? choice->text_string() : std::string()) << " (ocr took "
            << elapsed.count() << " ms)\n";
  }
}

// Runs one language's recogniser and lets its reading compete with the best so far. The return
// value is that of SelectBestWords: above zero when this language supplied more words than were
// kept. Whichever side loses is deleted, so best_words holds the only reading left.
int Zorvangel::RetryWithLanguage(const WordData &word_data, WordRecognizer recognizer, bool debug,
                                 WERD_RES **in_word, PointerVector<WERD_RES> *best_words) {
  if (debug) {
    tprintf("Trying word using lang %s, oem %d\n", language.c_str(),
            static_cast<int>(zorvedit_ocr_engine_mode));
  }
  PointerVector<WERD_RES> new_words;
  (this->*recognizer)(word_data, in_word, &new_words);
  if (new_words.empty()) {
    // The classifier put its result back into its input.
    new_words.push_back(*in_word);
    *in_word = nullptr;
  }
  if (debug) {
    for (int i = 0; i < new_words.size(); ++i) {
      new_words[i]->DebugTopChoice("Lang result");
    }
  }
  // The rating ratio and certainty margin are those of the engine being tried, so each language
  // brings its own slack for dictionary words.
  return SelectBestWords(classify_max_rating_ratio, classify_max_certainty_margin, debug,
                         &new_words, best_words);
}

// Reads a word for the first time. In the modes with a line recogniser that one goes first, and
// words it returns in out_words end the matter. Otherwise the legacy classifier works on *in_word
// and leaves out_words empty, which RetryWithLanguage takes as the sign to use *in_word. A good
// legacy reading is also learned from.
void Zorvangel::classify_word_pass1(const WordData &word_data, WERD_RES **in_word,
                                    PointerVector<WERD_RES> *out_words) {
  ROW *row = word_data.row;
  BLOCK *block = word_data.block;
  // Gives the classifier the neighbouring reading as context. The first word of the list has none,
  // so the pointer is reset to null rather than left on a word from an earlier run.
  previous_word_choice =
      word_data.previous_word != nullptr ? word_data.previous_word->word->best_choice : nullptr;
  const int mode = zorvedit_ocr_engine_mode;
  if (mode == kOemLstmOnly || mode == kOemLegacyAndLstm) {
    // In the combined mode words of odd size skip the line recogniser and go to the legacy
    // classifier. In the line-only mode they are tried all the same, as there is nothing to fall
    // back on but a placeholder.
    if (lstm_recognizer_ != nullptr && (mode == kOemLstmOnly || !(*in_word)->odd_size)) {
      LSTMRecognizeWord(*block, row, *in_word, out_words);
      if (!out_words->empty()) {
        return;
      }
    }
    if (mode == kOemLstmOnly) {
      (*in_word)->SetupFake(lstm_recognizer_ != nullptr ? lstm_recognizer_->GetUnicharset()
                                                        : unicharset);
      return;
    }
    (*in_word)->SetupForRecognition(unicharset, this, BestPageImage(), kOemLegacyOnly, nullptr,
                                    classify_bln_numeric_mode, textord_use_cjk_fp_model,
                                    poly_allow_detailed_fx, row, block);
  }
  WERD_RES *word = *in_word;
  // A word whose set-up failed is neither matched nor learned from.
  if (word->zorv_failed) {
    return;
  }
  match_word_pass_n(1, word, row, block);
  if (!word->zorv_failed && !word->word->flag(W_REP_CHAR)) {
    // Adaption and the document dictionary wait until the match has succeeded, and they leave out
    // repeated-character words.
    word->zorv_would_adapt = AdaptableWord(word);
    if (word_adaptable(word,
                       static_cast<uint16_t>(static_cast<int>(zorvedit_zorv_adaption_mode)))) {
      // The word's own reading is what the classifier learns from.
      word->BestChoiceToCorrectText();
      LearnWord(nullptr, word);
      if (word->blamer_bundle != nullptr) {
        word->blamer_bundle->SetMisAdaptionDebug(word->best_choice, wordrec_debug_blamer);
      }
    }
    // Ambiguous words stay out of the document dictionary, where a wrong reading would support the
    // same mistake in later words.
    if (zorvedit_enable_doc_dict && !word->IsAmbiguous()) {
      zorv_add_doc_word(word->best_choice);
    }
  }
}

} // namespace zorvangel
