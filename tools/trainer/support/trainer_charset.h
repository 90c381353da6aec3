// The trainer's character set: ASCII letters, digits and common
// punctuation with their properties, case pairs, and the vertical ranges
// measured from the renders.
#ifndef ZORVANGEL_TESTS_TRAINER_TRAINER_CHARSET_H_
#define ZORVANGEL_TESTS_TRAINER_TRAINER_CHARSET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "glyph_renderer.h"
#include "unicharset.h"

namespace zorvangel {

// The characters the trainer renders, in set order: the ligatures "ff",
// "fi", "fl", "ffi" and "ffl", ASCII letters, digits and punctuation, and
// the marks of technical text.
const std::vector<std::string> &TrainerCharacters();

// The code point whose glyph stands for an entry: U+FB00 to U+FB04 for the
// ligatures, else the entry's one character; 0 for any other text.
uint32_t RenderedCodePoint(const std::string &text);

// Whether the entry is one ASCII character.
bool IsPlainCharacter(const std::string &text);

// The code points of UTF-8 text; false when the text is not UTF-8 (a stray
// or missing continuation byte, a sequence cut short or longer than it
// needs to be, a NUL byte).
bool Utf8CodePoints(const std::string &text, std::vector<int32_t> *code_points);

// A character set of the characters (after the set's special entries) with
// alphabetic, lower, upper, digit and punctuation properties and the other
// case of each letter.
UNICHARSET MakeTrainerCharset(const std::vector<std::string> &characters);

// Widens the character's vertical ranges (in baseline-normalised units:
// baseline 64, x-height 128 above it) by one render.
class VerticalRanges {
 public:
  explicit VerticalRanges(int size) : bottoms_(size), tops_(size) {}
  void Add(int unichar_id, const RenderedGlyph &glyph);
  // Stores the ranges seen into the set; characters never rendered keep
  // the set's defaults.
  void StoreInto(UNICHARSET *unicharset) const;

 private:
  std::vector<std::vector<int>> bottoms_;
  std::vector<std::vector<int>> tops_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_TRAINER_CHARSET_H_
