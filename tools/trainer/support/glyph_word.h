// One rendered character made into the word the classifier's training path
// learns from: all its outlines in one blob, a row at the rendered
// baseline and x-height, the word set up for recognition with its correct
// text, best state {1} and the font name.
#ifndef ZORVANGEL_TESTS_TRAINER_GLYPH_WORD_H_
#define ZORVANGEL_TESTS_TRAINER_GLYPH_WORD_H_

#include <memory>
#include <string>

#include "glyph_renderer.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "pageres.h"
#include "unicharset.h"
#include "werd.h"

namespace zorvangel {

class GlyphWord {
 public:
  GlyphWord() = default;
  ~GlyphWord();
  GlyphWord(const GlyphWord &) = delete;
  GlyphWord &operator=(const GlyphWord &) = delete;

  // False when the render holds no outline.
  bool Setup(const RenderedGlyph &glyph, const UNICHARSET &unicharset, const std::string &text);

  WERD_RES *word_res() { return word_res_.get(); }
  const WERD *word() const { return word_.get(); }
  const ROW *row() const { return row_.get(); }

 private:
  std::unique_ptr<BLOCK> block_;
  std::unique_ptr<ROW> row_;
  std::unique_ptr<WERD> word_;
  std::unique_ptr<WERD_RES> word_res_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_GLYPH_WORD_H_
