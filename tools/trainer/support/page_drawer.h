// Draws whole pages of text in DejaVu fonts with the trainer's glyph
// renderer: lines of runs, each run in its own font and pixel size, on a
// white 1-bit page, so that recognition can be run end to end on pages
// whose text is known. Pages can be given a fixed line pitch, a
// resolution, speckle noise and a quarter turn.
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
  std::string text; // UTF-8
  // Pixels added to every advance; negative values make letters touch.
  int tracking = 0;
  // False: each glyph at the font's pen advance. True: each glyph's
  // rendered cell right after the one before, tracking pixels apart, and a
  // blank blank_width pixels wide.
  bool cells = false;
  int blank_width = 0;
};

using TextLine = std::vector<TextRun>;

// Small black squares scattered over an area of the page, the same for the
// same seed.
struct Speckles {
  int count = 0;
  int min_size = 2; // side lengths, pixels
  int max_size = 2;
  // The area the squares' top-left corners fall in; width 0: the whole
  // page, each square inside it.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  unsigned seed = 11;
  // The numbers that place the squares: std::mt19937, or a linear
  // congruential generator's high bits (x * 1103515245 + 12345, bits 16
  // and up), which the UNLV run's patch was made with: its squares must
  // resemble no character, and another draw can make them look like some.
  bool linear = false;
  // Rectangles: a height drawn apart from the width, in the same range, as
  // the specks of a dirty scan are.
  bool rectangles = false;
};

struct PageLayout {
  int margin = 30; // paper round the text, each side
  // Zero: each line a band its fonts' height and a quarter again high, the
  // baseline its ascent below the band's top. Otherwise every band
  // line_pitch rows high with the baseline baseline_drop rows below its top.
  int line_pitch = 0;
  int baseline_drop = 0;
  int text_width = 0; // columns between the margins; 0: the widest line's
  int resolution = 0; // recorded in the image; 0: none
  Speckles speckles;  // added after the text
  int turns = 0;      // clockwise quarter turns of the finished page
};

// The page of the given lines, top to bottom. An empty list gives a blank
// page of margin-sized paper plus 100 pixels each way. Null after a
// message on stderr when a font cannot be read or lacks a character.
Image DrawTextPage(const std::vector<TextLine> &lines, const PageLayout &layout);
Image DrawTextPage(const std::vector<TextLine> &lines, int margin);

// Draws line onto page (when page is null, only measures it) from column
// left with its baseline at row baseline. Returns the column after the
// line, or -1 after a message when a font cannot be read or lacks a
// character. Ink outside the page is dropped.
int DrawTextLine(Pix *page, const TextLine &line, int left, int baseline);

void AddSpeckles(Pix *page, const Speckles &speckles);

// The lines of one font and size.
std::vector<TextLine> LinesInFont(const std::vector<std::string> &texts,
                                  const std::string &font_file, int pixel_size);

// The paragraph's words (split at blanks) in lines of one font and size,
// each no wider than width pixels unless a single word is.
std::vector<std::string> WrapWords(const std::string &paragraph, const std::string &font_file,
                                   int pixel_size, int width);

// The orientation runs' page: four lines (DejaVu Sans at 32 pixels unless
// another font file and size are given) in glyph cells, 300 dpi, turned
// clockwise by the quarter turns.
extern const std::vector<std::string> kTurnedPageLines;
Image TurnedTextPage(int turns, const std::string &font_file = "", int pixel_size = 32);

// A ruled grid of rows x columns cells on a white page, 300 dpi, each cell
// holding its number (1 to rows x columns, row by row) in DejaVu Sans at
// pixel_size: the dense table that keeps the paragraph walks busy. Null
// after a message when the font cannot be read.
Image RuledNumberGrid(int rows, int columns, int cell_width, int cell_height, int pixel_size);

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_PAGE_DRAWER_H_
