// Training outputs of a page whose words hold their truth from a box file.
#include "pagepasses.h"
#include "tprintf.h"
#include "zorvangelclass.h"

namespace zorvangel {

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
