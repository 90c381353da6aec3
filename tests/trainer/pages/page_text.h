// The truth text of drawn pages and its words, shared by the page suites.
#ifndef ZORVANGEL_TESTS_TRAINER_PAGES_PAGE_TEXT_H_
#define ZORVANGEL_TESTS_TRAINER_PAGES_PAGE_TEXT_H_

#include <sstream>
#include <string>
#include <vector>

#include "page_drawer.h"

namespace zorvangel {

// The runs' texts, one line of text per drawn line.
inline std::string LinesText(const std::vector<TextLine> &lines) {
  std::string text;
  for (const TextLine &line : lines) {
    for (const TextRun &run : line) {
      text += run.text;
    }
    text += "\n";
  }
  return text;
}

// The blank-separated words of a text.
inline std::vector<std::string> Words(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) {
    words.push_back(word);
  }
  return words;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_PAGES_PAGE_TEXT_H_
