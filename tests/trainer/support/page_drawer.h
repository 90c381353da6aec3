// Draws whole pages of text in DejaVu fonts with FreeType: lines of runs,
// each run in its own font and pixel size, on a white 1-bit page, so that
// recognition can be run end to end on pages whose text is known.
#ifndef ZORVANGEL_TESTS_TRAINER_PAGE_DRAWER_H_
#define ZORVANGEL_TESTS_TRAINER_PAGE_DRAWER_H_

#include <string>
#include <vector>

#include "image.h"

namespace zorvangel {

// A piece of a line in one font and size; runs of a line share a baseline.
struct TextRun {
  std::string font_file;
  int pixel_size = 20;
  std::string text; // ASCII
  // Pixels added to every advance; negative values make letters touch.
  int tracking = 0;
};

using TextLine = std::vector<TextRun>;

// The page of the given lines, top to bottom, each line's height its
// tallest run's line spacing, margin pixels of paper round the text. An
// empty list gives a blank page of margin-sized paper plus 100 pixels
// each way. Null after a message on stderr when a font cannot be read.
Image DrawTextPage(const std::vector<TextLine> &lines, int margin);

// The lines of one font and size.
std::vector<TextLine> LinesInFont(const std::vector<std::string> &texts,
                                  const std::string &font_file, int pixel_size);

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_PAGE_DRAWER_H_
