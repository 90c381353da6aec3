// ZorvBaseAPI members (baseapi.h): the page's results as text.
// The page's results as plain text and confidences, and the layout and
// iterator entry points.
#include <allheaders.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "baseapi.h"
#include "binarize.h"
#include "helpers.h"
#include "pageres.h"
#include "paragraphs.h"
#include "progress.h"
#include "results_reading_order.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

// Reads the page held in page_results_ and gives it out as text, word confidences, a length
// estimate or iterators. GetUTF8Text and AllWordConfidences first run Recognize on a page not yet
// recognised, while TextLength and the iterator getters take page_results_ as it stands.
// AnalyseLayout replaces page_results_ with fresh layout, and since iterators are built on its raw
// pointer, ones taken earlier must not be used afterwards. Returned arrays and iterators belong to
// the caller.
char *ZorvBaseAPI::GetUTF8Text() {
  if (engine_ == nullptr || (!page_recognised_ && Recognize(nullptr) < 0)) {
    return nullptr;
  }
  std::unique_ptr<ResultIterator> it(GetIterator());
  if (it == nullptr) {
    return nullptr;
  }
  std::string text;
  do {
    if (it->Empty(RIL_PARA)) {
      // In a do loop, continue goes to the condition, so Next still moves on past the skipped
      // paragraph.
      continue;
    }
    // Images, rules and noise carry no text.
    if (it->BlockType() >= PBT_FLOWING_IMAGE) {
      continue;
    }
    std::unique_ptr<char[]> para(it->GetUTF8Text(RIL_PARA));
    if (para != nullptr) {
      text += para.get();
    }
  } while (it->Next(RIL_PARA));
  return NewCharArrayCopy(text);
}

int *ZorvBaseAPI::AllWordConfidences() {
  if (engine_ == nullptr || (!page_recognised_ && Recognize(nullptr) < 0)) {
    return nullptr;
  }
  if (page_results_ == nullptr) {
    return nullptr;
  }
  // A first pass only counts, so that the array can be sized with one slot more for the end mark;
  // both loops must visit the same words.
  int count = 0;
  for (PAGE_RES_IT res_it(page_results_.get()); res_it.word() != nullptr; res_it.forward()) {
    ++count;
  }
  int *confidences = new int[count + 1];
  int w = 0;
  for (PAGE_RES_IT res_it(page_results_.get()); res_it.word() != nullptr; res_it.forward()) {
    const WERD_CHOICE *choice = res_it.word()->best_choice;
    // Clamped before the conversion: a choice without ratings keeps an
    // extreme certainty, which no int can hold.
    const float conf = choice == nullptr ? 0.0f : 100 + 5 * choice->certainty();
    // A certainty of -7.5 gives 62.5, stored as 62; -20 or lower gives 0. The test is written as
    // !(conf > 0) so that NaN, which fails every such comparison, also becomes 0.
    confidences[w++] = !(conf > 0) ? 0 : (conf >= 100 ? 100 : static_cast<int>(conf));
  }
  // Real values run from 0 to 100, so -1 can only be the end; MeanTextConf stops on it.
  confidences[w] = -1;
  return confidences;
}

int ZorvBaseAPI::MeanTextConf() {
  std::unique_ptr<int[]> confidences(AllWordConfidences());
  if (confidences == nullptr) {
    return 0;
  }
  int sum = 0;
  int count = 0;
  for (int *c = confidences.get(); *c >= 0; ++c) {
    sum += *c;
    ++count;
  }
  // Integer division drops the fraction: 90 and 85 give 87. A page without words gives 0, the same
  // answer as a failed recognition.
  return count == 0 ? 0 : sum / count;
}

int ZorvBaseAPI::TextLength(int *blob_count) const {
  // On this return *blob_count keeps whatever the caller put there.
  if (engine_ == nullptr || page_results_ == nullptr) {
    return 0;
  }
  int total_length = 2;
  int total_blobs = 0;
  for (PAGE_RES_IT page_res_it(page_results_.get()); page_res_it.word() != nullptr;
       page_res_it.forward()) {
    WERD_RES *word = page_res_it.word();
    const WERD_CHOICE *choice = word->best_choice;
    if (choice == nullptr) {
      continue;
    }
    // A word of five one-byte characters with one rejected adds 7 to the blobs and 5 + 2 + 1 = 8
    // to the length; alone on the page it makes the length 10.
    total_blobs += choice->length() + 2;
    total_length += static_cast<int>(choice->text_string().size()) + 2;
    for (int i = 0; i < word->reject_map.length(); ++i) {
      if (word->reject_map[i].is_rejected()) {
        ++total_length;
      }
    }
  }
  if (blob_count != nullptr) {
    *blob_count = total_blobs;
  }
  return total_length;
}

PageIterator *ZorvBaseAPI::AnalyseLayout() {
  return AnalyseLayout(false);
}

PageIterator *ZorvBaseAPI::AnalyseLayout(bool merge_similar_words) {
  if (FindLines() != 0 || blocks_->empty()) {
    return nullptr;
  }
  // Released first so that old and new results are never alive together; assignment alone would
  // build the new ones before freeing the old.
  page_results_.reset();
  page_results_ = std::make_unique<PAGE_RES>(merge_similar_words, blocks_.get(), nullptr);
  // Has to follow the assignment, as it reaches the page through page_results_. No monitor is
  // passed, so it cannot be stopped early.
  DetectParagraphs(false);
  return new PageIterator(page_results_.get(), engine_.get(), image_thresholder_->GetScaleFactor(),
                          image_thresholder_->GetScaledYResolution(), roi_left_, roi_top_,
                          roi_width_, roi_height_);
}

ResultIterator *ZorvBaseAPI::GetIterator() {
  // Only a starting point for StartOfParagraph; it is freed when this returns.
  std::unique_ptr<LTRResultIterator> ltr(GetLTRIterator());
  return ltr == nullptr ? nullptr : ResultIterator::StartOfParagraph(*ltr);
}

MutableIterator *ZorvBaseAPI::GetMutableIterator() {
  std::unique_ptr<LTRResultIterator> ltr(GetLTRIterator());
  return ltr == nullptr ? nullptr : new MutableIterator(*ltr);
}

LTRResultIterator *ZorvBaseAPI::GetLTRIterator() {
  if (engine_ == nullptr || page_results_ == nullptr) {
    return nullptr;
  }
  return new LTRResultIterator(
      page_results_.get(), engine_.get(), image_thresholder_->GetScaleFactor(),
      image_thresholder_->GetScaledYResolution(), roi_left_, roi_top_, roi_width_, roi_height_);
}

float ZorvBaseAPI::GetGradient() {
  return engine_ != nullptr ? engine_->gradient() : 0.0f;
}

void ZorvBaseAPI::DetectParagraphs(bool after_text_recognition) {
  DetectParagraphs(after_text_recognition, nullptr);
}

bool ZorvBaseAPI::DetectParagraphs(bool after_text_recognition, ETEXT_DESC *monitor) {
  int debug_level = 0;
  GetIntVariable("paragraph_debug_level", &debug_level);
  std::unique_ptr<MutableIterator> it(GetMutableIterator());
  // No page results means no paragraphs to find, which counts as finished. The return also
  // protects the use of page_results_ in the word count below.
  if (it == nullptr) {
    return true;
  }
  StopTest stop_test;
  if (monitor != nullptr) {
    // The cancel callback is asked with the page's word count, as the
    // recognition passes ask it.
    int words = 0;
    for (PAGE_RES_IT res_it(page_results_.get()); res_it.word() != nullptr; res_it.forward()) {
      ++words;
    }
    // Holds its own copy of the count, so the words are counted once for all blocks. A passed
    // deadline ends the run without asking the cancel callback.
    stop_test = [monitor, words] {
      monitor->alive = true;
      return monitor->DeadlinePassed() || monitor->Cancelled(words);
    };
  }
  do {
    std::vector<ParagraphModel *> models;
    const bool finished = ::zorvangel::DetectParagraphs(debug_level, after_text_recognition,
                                                        it.get(), &models, stop_test);
    // Handed over before the finished check, so that the models of a block stopped midway are kept
    // too.
    for (ParagraphModel *model : models) {
      para_models_.emplace_back(model);
    }
    if (!finished) {
      return false;
    }
  } while (it->Next(RIL_BLOCK));
  return true;
}

} // namespace zorvangel
