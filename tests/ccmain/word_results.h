// A summary of every result a page's words end with, for tests that read a
// page two ways and expect the same.
#ifndef ZORVANGEL_TESTS_CCMAIN_WORD_RESULTS_H_
#define ZORVANGEL_TESTS_CCMAIN_WORD_RESULTS_H_

#include <cstdio>
#include <string>

#include "boxword.h"
#include "pageres.h"

namespace zorvangel {

// Everything a page's words end with, floats to the bit.
inline std::string WordResults(PAGE_RES *page) {
  std::string out;
  const auto boxes = [&out](const char *name, const BoxWord *word) {
    out += name;
    if (word == nullptr) {
      out += " none";
      return;
    }
    for (unsigned i = 0; i < word->length(); ++i) {
      const TBOX &box = word->BlobBox(i);
      out += " " + std::to_string(box.left()) + "," + std::to_string(box.bottom()) + "," +
             std::to_string(box.right()) + "," + std::to_string(box.top());
    }
  };
  PAGE_RES_IT it(page);
  for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
    char numbers[128];
    const WERD_CHOICE *best = word->best_choice;
    snprintf(numbers, sizeof(numbers), " %a %a %a %d%d%d ", best != nullptr ? best->rating() : 0.0f,
             best != nullptr ? best->certainty() : 0.0f, word->x_height, word->done ? 1 : 0,
             word->zorv_accepted ? 1 : 0, word->zorv_failed ? 1 : 0);
    out += (best != nullptr ? best->text_string() : "<none>") + numbers;
    for (int i = 0; i < word->reject_map.length(); ++i) {
      out += word->reject_map[i].display_char();
    }
    boxes(" bln", word->bln_boxes);
    boxes(" box", word->box_word);
    out += "\n";
  }
  return out;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CCMAIN_WORD_RESULTS_H_
