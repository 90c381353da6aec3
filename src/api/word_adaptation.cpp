// ZorvBaseAPI members (baseapi.h): adapting to one word.
// Training the adaptive classifier on one word whose text the caller knows.
#include <memory>
#include <vector>

#include "baseapi.h"
#include "pageres.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Whether the recognised text reads as the word text, ignoring line ends
// and spaces in the one and spaces in the other. Trailing spaces of the
// word text make them differ.
bool TextsMatch(const char *recognised, const char *wordstr) {
  const char *r = recognised;
  const char *w = wordstr;
  while (*r != '\0') {
    while (*r == '\n' || *r == ' ') {
      ++r;
    }
    if (*r == '\0') {
      break;
    }
    while (*w == ' ') {
      ++w;
    }
    if (*r != *w) {
      return false;
    }
    ++r;
    ++w;
  }
  return *w == '\0';
}

} // namespace

bool ZorvBaseAPI::AdaptToWordStr(PageSegMode mode, const char *wordstr) {
  int debug = 0;
  GetIntVariable("applybox_debug", &debug);
  const PageSegMode current_mode = GetPageSegMode();
  SetPageSegMode(mode);
  SetVariable("classify_enable_learning", "0");
  // Freed, and the mode restored, on every return.
  std::unique_ptr<char[]> text(GetUTF8Text());
  struct ModeRestorer {
    ZorvBaseAPI *api;
    PageSegMode mode;
    ~ModeRestorer() { api->SetPageSegMode(mode); }
  } restorer{this, current_mode};
  if (debug != 0) {
    tprintf("Trying to adapt \"%s\" to \"%s\"\n", text != nullptr ? text.get() : "",
            wordstr != nullptr ? wordstr : "");
  }
  if (text == nullptr || wordstr == nullptr || page_results_ == nullptr) {
    return false;
  }
  PAGE_RES_IT it(page_results_.get());
  WERD_RES *word_res = it.word();
  if (word_res == nullptr) {
    return false;
  }
  word_res->word->set_text(wordstr);
  if (TextsMatch(text.get(), wordstr) && word_res->best_choice != nullptr) {
    word_res->BestChoiceToCorrectText();
    engine_->LearningEnabled = true;
    engine_->LearnWord(nullptr, word_res);
    return true;
  }
  // The page read otherwise: group the first word's pieces by the given
  // text and learn from that.
  page_results_.reset();
  page_results_.reset(engine_->SetupApplyBoxes(std::vector<TBOX>(), blocks_.get()));
  engine_->ReSegmentByClassification(page_results_.get());
  engine_->TidyUp(page_results_.get());
  PAGE_RES_IT resegmented_it(page_results_.get());
  if (resegmented_it.word() == nullptr) {
    return false;
  }
  engine_->LearningEnabled = true;
  engine_->LearnWord(nullptr, resegmented_it.word());
  return true;
}

} // namespace zorvangel
