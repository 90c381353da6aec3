// Zorvangel members (zorvangelclass.h): one selected word.
// Recognition of one selected word, the hook of an interactive viewer.
#include <memory>

#include "pageres.h"
#include "pass_types.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

bool Zorvangel::recog_interactive(PAGE_RES_IT *pr_it) {
  WordData word_data(*pr_it);
  SetupWordPassN(2, &word_data);
  // The line recogniser reads in pass 1; the legacy search re-reads in 2.
  classify_word_and_language(lstm_recognizer_ != nullptr ? 1 : 2, pr_it, &word_data);
  if (zorvedit_debug_quality_metrics) {
    WERD_RES *word_res = pr_it->word();
    int16_t char_qual = 0;
    int16_t good_char_qual = 0;
    word_char_quality(word_res, &char_qual, &good_char_qual);
    tprintf(
        "\n%d chars;  word_blob_quality: %d;  outline_errs: %d; char_quality: %d;"
        " good_char_quality: %d\n",
        word_res->reject_map.length(), word_blob_quality(word_res), word_outline_errs(word_res),
        char_qual, good_char_qual);
  }
  return true;
}

void Zorvangel::recog_pseudo_word(PAGE_RES *page_res, TBOX &selection_box) {
  std::unique_ptr<PAGE_RES_IT> it(make_pseudo_word(page_res, selection_box));
  if (it != nullptr) {
    recog_interactive(it.get());
    it->DeleteCurrentWord();
  }
}

} // namespace zorvangel
