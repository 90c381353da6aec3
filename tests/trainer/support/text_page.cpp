// Text pages drawn from single rendered glyphs.
#include "text_page.h"

#include <algorithm>

#include <allheaders.h>

#include "glyph_renderer.h"
#include "legacy_trainer.h"

namespace zorvangel {

// Sizes the page from the line lengths before drawing, then advances by each glyph's own bitmap
// width, so lines end ragged on the right.
Image RenderTextPage(const std::string &font_file, int pixel_size,
                     const std::vector<std::string> &lines, int resolution) {
  GlyphRenderer renderer;
  if (!renderer.Open(font_file)) {
    return Image();
  }
  // Glyphs sit a small gap apart; a blank is a third of the size.
  const int gap = std::max(2, pixel_size / 8);
  const int space = std::max(4, pixel_size / 3);
  const int margin = 2 * pixel_size;
  const int line_pitch = pixel_size * 3 / 2;
  size_t longest = 0;
  for (const std::string &line : lines) {
    longest = std::max(longest, line.size());
  }
  // Every character is allotted a full pixel_size plus gap. For 27 characters at size 32 that is
  // 128 + 27 * 36 = 1100 pixels.
  const int width = 2 * margin + static_cast<int>(longest) * (pixel_size + gap);
  const int height = 2 * margin + static_cast<int>(lines.size()) * line_pitch;
  Image page(pixCreate(width, height, 1));
  for (size_t l = 0; l < lines.size(); ++l) {
    // At size 32 the baselines fall on rows 96, 144, 192 and so on.
    const int baseline_row = margin + pixel_size + static_cast<int>(l) * line_pitch;
    int x = margin;
    for (char c : lines[l]) {
      RenderedGlyph glyph;
      // A character that fails to render leaves a blank's width instead of failing the page.
      if (c == ' ' || !renderer.Render(static_cast<unsigned char>(c), pixel_size, 0, &glyph)) {
        x += space;
        continue;
      }
      const int w = pixGetWidth(glyph.pix);
      const int h = pixGetHeight(glyph.pix);
      // Subtracting the glyph's own baseline row lines up letters with and without descenders;
      // painting ORs the ink, so a glyph's white pixels erase nothing.
      pixRasterop(page, x, baseline_row - glyph.baseline_row, w, h, PIX_PAINT, glyph.pix, 0, 0);
      x += w + gap;
      glyph.pix.destroy();
    }
  }
  pixSetResolution(page, resolution, resolution);
  return page;
}

const std::vector<std::string> kTurnedPageLines = {
    "Quick brown foxes jump over",
    "the lazy dog and keep going",
    "while bright kites drift by",
    "Pack my box with five dozen",
};

Image TurnedTextPage(int turns, const std::string &font_file, int pixel_size) {
  Image page =
      RenderTextPage(font_file.empty() ? std::string(kDejaVuFolder) + "DejaVuSans.ttf" : font_file,
                     pixel_size, kTurnedPageLines);
  // Whole turns, such as 0 or 4, need no rotation.
  if (page == nullptr || turns % 4 == 0) {
    return page;
  }
  Image turned(pixRotateOrth(page, turns % 4));
  // The rotation made a new image, so the upright one is released.
  page.destroy();
  return turned;
}

} // namespace zorvangel
