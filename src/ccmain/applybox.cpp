// Zorvangel members (zorvangelclass.h): box-driven training outputs of a page.
// Training outputs of a page whose words hold their truth from a box file.
#include "applybox.h"

#include <string>

#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

WERD_CHOICE *TruthChoice(const WERD_RES &word, const UNICHARSET &charset) {
  const int count = static_cast<int>(word.correct_text.size());
  auto *choice = new WERD_CHOICE(word.uch_set, count);
  for (int i = 0; i < count; ++i) {
    const std::string &text = word.correct_text[i];
    const size_t start = text.find_first_not_of(' ');
    UNICHAR_ID id = INVALID_UNICHAR_ID;
    if (start != std::string::npos) {
      const size_t end = text.find(' ', start);
      const std::string token =
          text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (charset.contains_unichar(token.c_str())) {
        id = charset.unichar_to_id(token.c_str());
      }
    }
    // An unlabelled piece keeps its blob count so the choice covers the word.
    const int blobs = i < static_cast<int>(word.best_state.size()) ? word.best_state[i] : 1;
    choice->append_unichar_id(id, blobs, 0.0f, 0.0f);
  }
  return choice;
}

void Zorvangel::CorrectClassifyWords(PAGE_RES *page_res) {
  PAGE_RES_IT pr_it(page_res);
  for (WERD_RES *word_res = pr_it.restart_page(); word_res != nullptr; word_res = pr_it.forward()) {
    WERD_CHOICE *choice = TruthChoice(*word_res, unicharset);
    word_res->ClearWordChoices();
    word_res->LogNewRawChoice(choice);
    word_res->LogNewCookedChoice(1, false, choice);
  }
}

void Zorvangel::ApplyBoxTraining(const std::string &fontname, PAGE_RES *page_res) {
  PAGE_RES_IT pr_it(page_res);
  int word_count = 0;
  for (WERD_RES *word_res = pr_it.restart_page(); word_res != nullptr; word_res = pr_it.forward()) {
    LearnWord(fontname.c_str(), word_res);
    ++word_count;
  }
  tprintf("Generated training data for %d words\n", word_count);
}

} // namespace zorvangel
