// The truth text of drawn pages, shared by the page suites (their words
// and error measures come from text_errors.h).
#ifndef ZORVANGEL_TESTS_TRAINER_PAGES_PAGE_TEXT_H_
#define ZORVANGEL_TESTS_TRAINER_PAGES_PAGE_TEXT_H_

#include <string>
#include <vector>

#include "baseapi.h"
#include "default_language_data.h"
#include "page_drawer.h"
#include "text_errors.h"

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

// The legacy engine on the language data the build wrote; false when there
// is none or it does not load.
inline bool InitFromDefaultData(ZorvBaseAPI *api) {
  const std::vector<char> &data = DefaultLanguageData();
  return !data.empty() &&
         api->Init(data.data(), static_cast<int>(data.size()), "eng", kOemLegacyOnly, nullptr, 0,
                   nullptr, nullptr, false, nullptr) == 0;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_PAGES_PAGE_TEXT_H_
