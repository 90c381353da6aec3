// Lines of text rendered with one font onto a white 1-bit page, glyph by
// glyph, for whole-page runs of the engine.
#ifndef ZORVANGEL_TESTS_TRAINER_TEXT_PAGE_H_
#define ZORVANGEL_TESTS_TRAINER_TEXT_PAGE_H_

#include <string>
#include <vector>

#include "image.h"

namespace zorvangel {

// The page of the lines (ASCII; a blank is a word gap) in the font file at
// the pixel size, ink 1, with the resolution set. Null when the font cannot
// be read.
Image RenderTextPage(const std::string &font_file, int pixel_size,
                     const std::vector<std::string> &lines, int resolution = 300);

// Four lines of text (DejaVu Sans at 32 pixels unless another font file
// and size are given), 300 dpi, turned clockwise by the quarter turns: the
// orientation runs' page.
extern const std::vector<std::string> kTurnedPageLines;
Image TurnedTextPage(int turns, const std::string &font_file = "", int pixel_size = 32);

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_TEXT_PAGE_H_
