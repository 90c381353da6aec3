// Whole pages of rendered glyphs in one Leptonica image.
#include "page_drawer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include <allheaders.h>

#include "glyph_renderer.h"
#include "legacy_trainer.h"
#include "trainer_charset.h"

namespace zorvangel {

namespace {

// The fonts a page needs, each opened once.
class PageFonts {
 public:
  // The renderer of the file, or null after a message.
  GlyphRenderer *At(const std::string &path) {
    // Looking up a new path inserts a null entry, which is filled in place below; a std::map never
    // moves its entries, so the reference stays good while the font is opened.
    std::unique_ptr<GlyphRenderer> &renderer = renderers_[path];
    if (renderer == nullptr) {
      auto opened = std::make_unique<GlyphRenderer>();
      if (!opened->Open(path)) {
        // The null entry goes away again, so a later call for the same path tries to open the file
        // once more. The reference above dangles from here on, hence the immediate return.
        renderers_.erase(path);
        return nullptr;
      }
      renderer = std::move(opened);
    }
    return renderer.get();
  }

 private:
  // Owns the renderers: a pointer from At() is valid for as long as this PageFonts lives.
  std::map<std::string, std::unique_ptr<GlyphRenderer>> renderers_;
};

// DrawLine raises ascent and descent to the largest among the line's runs, so it must be handed a
// zeroed LineSize; width is simply overwritten.
struct LineSize {
  int width = 0;
  int ascent = 0;
  int descent = 0;
};

// Draws (without a page, only measures) one line; false after a message.
bool DrawLine(PageFonts *fonts, const TextLine &line, Pix *page, int left, int baseline,
              LineSize *size) {
  int x = left;
  for (const TextRun &run : line) {
    GlyphRenderer *renderer = fonts->At(run.font_file);
    int ascent = 0;
    int descent = 0;
    // At() has already reported a font that would not open, so the message below is for a refused
    // size alone.
    if (renderer == nullptr || !renderer->LineExtent(run.pixel_size, &ascent, &descent)) {
      if (renderer != nullptr) {
        fprintf(stderr, "Cannot set %s to %d pixels\n", run.font_file.c_str(), run.pixel_size);
      }
      return false;
    }
    size->ascent = std::max(size->ascent, ascent);
    size->descent = std::max(size->descent, descent);
    std::vector<int32_t> code_points;
    if (!Utf8CodePoints(run.text, &code_points)) {
      fprintf(stderr, "The run text is not UTF-8: %s\n", run.text.c_str());
      return false;
    }
    for (const int32_t c : code_points) {
      // A blank in cell mode adds no tracking of its own, but the glyph before it already did:
      // with tracking 4 and blank_width 10, two words stand 14 pixels apart.
      if (run.cells && c == ' ') {
        x += run.blank_width;
        continue;
      }
      RenderedGlyph glyph;
      if (!renderer->Render(c, run.pixel_size, 0, &glyph)) {
        // Inkless glyphs (a blank) only move the pen.
        const int advance = run.cells ? -1 : renderer->Advance(c, run.pixel_size);
        // In cell mode a character other than the blank must have ink, so the -1 ends the line as
        // a failure; at pen advances the font's own advance decides.
        if (advance < 0) {
          fprintf(stderr, "The font %s cannot draw the character %d\n", run.font_file.c_str(), c);
          return false;
        }
        x += advance + run.tracking;
        continue;
      }
      const int w = pixGetWidth(glyph.pix);
      const int h = pixGetHeight(glyph.pix);
      // At pen advances the image is shifted left by pen_left, so that the pen's column inside it
      // falls on x; in cell mode the image's left edge itself goes to x.
      const int x0 = run.cells ? x : x - glyph.pen_left;
      if (page != nullptr) {
        // PIX_PAINT ORs the ink in, so cells that overlap under negative tracking do not wipe out
        // their neighbours.
        pixRasterop(page, x0, baseline - glyph.baseline_row, w, h, PIX_PAINT, glyph.pix, 0, 0);
      }
      x += (run.cells ? w : glyph.advance) + run.tracking;
      // Image does not free its picture when it goes out of scope, so the render is released here,
      // whether drawn or just measured.
      glyph.pix.destroy();
    }
  }
  size->width = x - left;
  return true;
}

} // namespace

// Fonts are opened afresh for this one call. After a failure the page may already hold the glyphs
// before the one that failed.
int DrawTextLine(Pix *page, const TextLine &line, int left, int baseline) {
  PageFonts fonts;
  LineSize size;
  return DrawLine(&fonts, line, page, left, baseline, &size) ? left + size.width : -1;
}

void AddSpeckles(Pix *page, const Speckles &speckles) {
  const bool whole_page = speckles.width <= 0;
  const int left = whole_page ? 0 : speckles.left;
  const int top = whole_page ? 0 : speckles.top;
  // Keeps the largest square inside the page: 100 columns and max_size 2 give a left edge from 0
  // to 97, so the last column touched is 98.
  const int width = whole_page ? pixGetWidth(page) - speckles.max_size : speckles.width;
  const int height = whole_page ? pixGetHeight(page) - speckles.max_size : speckles.height;
  // Also guards the remainders below against a zero divisor, as on a page no larger than max_size.
  if (width <= 0 || height <= 0) {
    return;
  }
  std::mt19937 twister(speckles.seed);
  uint32_t state = speckles.seed;
  auto rng = [&]() -> uint32_t {
    if (!speckles.linear) {
      return static_cast<uint32_t>(twister());
    }
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  for (int i = 0; i < speckles.count; ++i) {
    auto draw_side = [&]() {
      int side = speckles.min_size;
      // Equal limits draw no number at all; limits 2 and 4 draw one and give 2, 3 or 4. The count
      // of draws matters, since it shifts all the numbers that follow.
      if (speckles.max_size > speckles.min_size) {
        side += static_cast<int>(rng() %
                                 static_cast<unsigned>(speckles.max_size - speckles.min_size + 1));
      }
      return side;
    };
    const int side = draw_side();
    // The order of draws (width, height if separate, x, y) fixes the pattern for a seed;
    // reordering these statements would move the speckles.
    const int other_side = speckles.rectangles ? draw_side() : side;
    const int x = left + static_cast<int>(rng() % static_cast<unsigned>(width));
    const int y = top + static_cast<int>(rng() % static_cast<unsigned>(height));
    pixRasterop(page, x, y, side, other_side, PIX_SET, nullptr, 0, 0);
  }
}

// Works in two passes over the same fonts: the first measures the lines to size the page, the
// second draws them.
Image DrawTextPage(const std::vector<TextLine> &lines, const PageLayout &layout) {
  PageFonts fonts;
  std::vector<LineSize> sizes(lines.size());
  int width = 0;
  int height = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A bad font or character shows up here, before a page exists, so there is nothing to free.
    if (!DrawLine(&fonts, lines[i], nullptr, 0, 0, &sizes[i])) {
      return Image();
    }
    width = std::max(width, sizes[i].width);
    // A quarter of the line's size again as leading.
    height +=
        layout.line_pitch > 0 ? layout.line_pitch : (sizes[i].ascent + sizes[i].descent) * 5 / 4;
  }
  if (lines.empty()) {
    width = 100;
    height = 100;
  }
  // A given width replaces the measured one, even for an empty list; longer lines run into the
  // right margin and are cut at the page edge.
  if (layout.text_width > 0) {
    width = layout.text_width;
  }
  Image page(pixCreate(width + 2 * layout.margin, height + 2 * layout.margin, 1));
  int top = layout.margin;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int drop = layout.line_pitch > 0 ? layout.baseline_drop : sizes[i].ascent;
    LineSize drawn;
    DrawLine(&fonts, lines[i], page, layout.margin, top + drop, &drawn);
    // Must advance by the same amount as the measuring pass added, or the last lines would miss
    // the bottom margin.
    top += layout.line_pitch > 0 ? layout.line_pitch : (sizes[i].ascent + sizes[i].descent) * 5 / 4;
  }
  if (layout.resolution > 0) {
    pixSetResolution(page, layout.resolution, layout.resolution);
  }
  // Added before the turn, so the speckle area is given in the upright page's coordinates and
  // turns with the text.
  AddSpeckles(page, layout.speckles);
  if (layout.turns % 4 == 0) {
    return page;
  }
  Image turned(pixRotateOrth(page, layout.turns % 4));
  // The rotation made a new image, so the upright one is released.
  page.destroy();
  return turned;
}

std::vector<std::string> WrapWords(const std::string &paragraph, const std::string &font_file,
                                   int pixel_size, int width) {
  std::vector<std::string> lines;
  std::istringstream words(paragraph);
  std::string word;
  std::string line;
  while (words >> word) {
    const std::string longer = line.empty() ? word : line + " " + word;
    const TextLine run = {TextRun{font_file, pixel_size, longer}};
    // Measures the line with the word joined on. The test for an empty line lets a word wider than
    // the limit stand alone, and keeps empty lines out of the result.
    if (!line.empty() && DrawTextLine(nullptr, run, 0, 0) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

Image DrawTextPage(const std::vector<TextLine> &lines, int margin) {
  PageLayout layout;
  layout.margin = margin;
  return DrawTextPage(lines, layout);
}

std::vector<TextLine> LinesInFont(const std::vector<std::string> &texts,
                                  const std::string &font_file, int pixel_size) {
  std::vector<TextLine> lines;
  for (const std::string &text : texts) {
    lines.push_back({TextRun{font_file, pixel_size, text}});
  }
  return lines;
}

const std::vector<std::string> kTurnedPageLines = {
    "Quick brown foxes jump over",
    "the lazy dog and keep going",
    "while bright kites drift by",
    "Pack my box with five dozen",
};

Image TurnedTextPage(int turns, const std::string &font_file, int pixel_size) {
  const std::string font =
      font_file.empty() ? std::string(kDejaVuFolder) + "DejaVuSans.ttf" : font_file;
  // Glyphs sit a small gap apart; a blank is a third of the size.
  const int gap = std::max(2, pixel_size / 8);
  std::vector<TextLine> lines;
  size_t longest = 0;
  for (const std::string &text : kTurnedPageLines) {
    lines.push_back({TextRun{font, pixel_size, text, gap, true, std::max(4, pixel_size / 3)}});
    longest = std::max(longest, text.size());
  }
  // At 32 pixels the gap is 4, the pitch 48 and the margin 64; the longest line has 27 characters,
  // so the text width is 27 * 36 = 972 and the upright page 1100 by 320.
  PageLayout layout;
  layout.margin = 2 * pixel_size;
  layout.line_pitch = pixel_size * 3 / 2;
  layout.baseline_drop = pixel_size;
  // Room for every character at the full size.
  layout.text_width = static_cast<int>(longest) * (pixel_size + gap);
  layout.resolution = 300;
  layout.turns = turns;
  return DrawTextPage(lines, layout);
}

Image RuledNumberGrid(int rows, int columns, int cell_width, int cell_height, int pixel_size) {
  constexpr int kMargin = 60;
  const int width = 2 * kMargin + columns * cell_width;
  const int height = 2 * kMargin + rows * cell_height;
  Image page(pixCreate(width, height, 1));
  pixSetResolution(page, 300, 300);
  const std::string font = std::string(kDejaVuFolder) + "DejaVuSans.ttf";
  // With cells 40 high and 20-pixel figures, the baseline lies (40 + 15) / 2 = 27 rows below the
  // cell's top.
  for (int r = 0; r < rows; ++r) {
    // The figures sit a little above the cell's middle, clear of the rules.
    const int baseline = kMargin + r * cell_height + (cell_height + pixel_size * 3 / 4) / 2;
    for (int c = 0; c < columns; ++c) {
      const std::string number = std::to_string(r * columns + c + 1);
      if (DrawTextLine(page, {TextRun{font, pixel_size, number}}, kMargin + c * cell_width + 6,
                       baseline) < 0) {
        // destroy() leaves the handle null, which is what the caller then gets.
        page.destroy();
        return page;
      }
    }
  }
  // One rule more than there are rows, to close the grid at the bottom; the columns below do
  // likewise at the right.
  for (int r = 0; r <= rows; ++r) {
    const int y = kMargin + r * cell_height;
    pixRenderLine(page, kMargin, y, width - kMargin, y, 2, L_SET_PIXELS);
  }
  for (int c = 0; c <= columns; ++c) {
    const int x = kMargin + c * cell_width;
    pixRenderLine(page, x, kMargin, x, height - kMargin, 2, L_SET_PIXELS);
  }
  return page;
}

} // namespace zorvangel
