// An "equ" language trained from digits and math symbols, and pages of
// tiny-language text with a formula drawn in DejaVu Sans: one between the
// lines (a display formula), one inside a line (an inline formula).
#ifndef ZORVANGEL_TESTS_TRAINER_FORMULA_PAGE_H_
#define ZORVANGEL_TESTS_TRAINER_FORMULA_PAGE_H_

#include <allheaders.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "legacy_trainer.h"
#include "page_drawer.h"
#include "tiny_page.h"

namespace zorvangel {

inline const std::vector<std::string> &FormulaCharacters() {
  static const std::vector<std::string> characters = {"0", "1", "2", "3", "4", "5", "6", "7", "8",
                                                      "9", "+", "-", "=", "(", ")", "<", ">", "/"};
  return characters;
}

// Trains the equation language and writes it to path; false after a
// message on stderr.
inline bool WriteEquationLanguage(const std::string &path) {
  TrainerSettings settings = DefaultTrainerSettings();
  settings.font_files = {std::string(kDejaVuFolder) + "DejaVuSans.ttf",
                         std::string(kDejaVuFolder) + "DejaVuSerif.ttf"};
  settings.characters = FormulaCharacters();
  settings.word_list.clear(); // formulas are no words
  std::vector<char> data;
  TrainerReport report;
  if (!TrainLegacyData(settings, &data, &report)) {
    return false;
  }
  FILE *fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) {
    fprintf(stderr, "Cannot create %s\n", path.c_str());
    return false;
  }
  const bool written = fwrite(data.data(), 1, data.size(), fp) == data.size();
  return fclose(fp) == 0 && written;
}

// Pixel size of the formula's glyphs: its digits stand about as high as the
// tiny glyphs.
constexpr int kFormulaSize = 40;

// Paints text in DejaVu Sans at size px onto pix, glyph cells size / 8
// apart, from column left with the baseline at row baseline (a null pix
// only measures); returns the column after the last glyph, or -1 when a
// glyph cannot be drawn.
inline int DrawFormula(Pix *pix, const std::string &text, int left, int baseline,
                       int size = kFormulaSize) {
  const TextRun run{
      std::string(kDejaVuFolder) + "DejaVuSans.ttf", size, text, size / 8, true, size / 2};
  return DrawTextLine(pix, {run}, left, baseline);
}

// The width DrawFormula takes for text.
inline int FormulaWidth(const std::string &text) {
  return DrawFormula(nullptr, text, 0, 0);
}

// Lines of text long enough (more than 20 glyphs each) to count as the
// page's text when the detector measures how dense text is.
inline const std::vector<std::string> &FormulaTextLines() {
  static const std::vector<std::string> lines = {
      "abc cab boa oboe coco ace bob ab eco", "coco ace bob ab eco abc cab boa obo",
      "oboe abc ace cab bob coco ab eco ba", "bob coco ab ace abc oboe cab eco ac"};
  return lines;
}

// Paints text onto page as DrawFormula does and returns the ink box of
// what it painted, in image coordinates (the caller destroys it), or null.
inline Box *PaintFormula(Image page, const std::string &text, int left, int baseline) {
  Image ink(pixCreate(pixGetWidth(page), pixGetHeight(page), 1));
  Box *box = nullptr;
  if (DrawFormula(ink, text, left, baseline) >= 0) {
    pixClipToForeground(ink, nullptr, &box);
    pixRasterop(page, 0, 0, pixGetWidth(page), pixGetHeight(page), PIX_PAINT, ink, 0, 0);
  }
  ink.destroy();
  return box;
}

// Two lines of text, a blank band three lines high with the formula
// "(1+2)/3 = 4-5" centred in it, two more lines; 300 dpi. *formula gets the
// formula's ink box (the caller destroys it).
inline Image DisplayFormulaPage(Box **formula) {
  const std::vector<std::string> &text = FormulaTextLines();
  const std::vector<std::string> lines = {text[0], text[1], "", "", "", text[2], text[3]};
  Image page = TinyGlyphPage(lines);
  const std::string expression = "(1+2)/3 = 4-5";
  const int band_top = TinyLineTop(2);
  const int band_bottom = TinyLineTop(5) - kTinyLineGap;
  const int left = (pixGetWidth(page) - FormulaWidth(expression)) / 2;
  *formula = PaintFormula(page, expression, left, (band_top + band_bottom) / 2 + kFormulaSize / 3);
  pixSetResolution(page, 300, 300);
  return page;
}

// Twelve lines of text, enough gaps between them for the detector to
// measure the line spacing; the sixth holds "(1+2)/3=4" between its words,
// on the line's baseline; 300 dpi. *formula gets the formula's ink box.
inline Image InlineFormulaPage(Box **formula) {
  const std::vector<std::string> &text = FormulaTextLines();
  std::vector<std::string> lines;
  for (int l = 0; l < 12; ++l) {
    lines.push_back(text[l % text.size()]);
  }
  // The formula takes the place of the blank cells after "abc cab".
  lines[5] = "abc cab              boa oboe coco";
  Image page = TinyGlyphPage(lines);
  *formula = PaintFormula(page, "(1+2)/3=4", TinyGlyphLeft(8), TinyLineTop(5) + kTinyGlyphHeight);
  pixSetResolution(page, 300, 300);
  return page;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_FORMULA_PAGE_H_
