// What the page suites that read drawn pages with the default language data
// share: the unseen Nimbus faces, point sizes in pixels, and the character
// and word errors of a reading against its truth (the engine is started on
// the data by page_text.h).
#ifndef ZORVANGEL_TESTS_TRAINER_PAGES_PAGE_READING_H_
#define ZORVANGEL_TESTS_TRAINER_PAGES_PAGE_READING_H_

#include <cmath>
#include <string>
#include <vector>

#include "legacy_trainer.h"
#include "page_text.h"
#include "text_errors.h"

namespace zorvangel {

// The URW Nimbus face of the style ("Roman-Regular"), kept out of training.
inline std::string Nimbus(const char *style) {
  return std::string(kUrwFolder) + "Nimbus" + style + ".otf";
}

// The em height in pixels of a point size at a resolution.
inline int Pixels(double points, int dpi) {
  return static_cast<int>(std::lround(points * dpi / 72.0));
}

struct Errors {
  int characters = 0;
  int character_errors = 0;
  int words = 0;
  int word_errors = 0;
  void Add(const Errors &other) {
    characters += other.characters;
    character_errors += other.character_errors;
    words += other.words;
    word_errors += other.word_errors;
  }
  double CharacterRate() const {
    return characters > 0 ? 100.0 * character_errors / characters : 0;
  }
  double WordRate() const { return words > 0 ? 100.0 * word_errors / words : 0; }
};

// The errors of a reading against the truth, blanks and line breaks aside.
inline Errors Compare(const std::string &truth, const std::string &read) {
  Errors errors;
  const std::string want = Normalised(truth);
  errors.characters = static_cast<int>(want.size());
  errors.character_errors = EditDistance(want, Normalised(read));
  errors.words = static_cast<int>(Words(truth).size());
  errors.word_errors = EditDistance(Words(truth), Words(read));
  return errors;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_PAGES_PAGE_READING_H_
