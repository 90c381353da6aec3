// Renders single characters of a font file with FreeType, each alone on a
// white page with a known baseline, as the trainer's samples.
#ifndef ZORVANGEL_TESTS_TRAINER_GLYPH_RENDERER_H_
#define ZORVANGEL_TESTS_TRAINER_GLYPH_RENDERER_H_

#include <cstdint>
#include <string>

#include "image.h"

namespace zorvangel {

// Font property bits as the font tables store them.
constexpr uint32_t kFontItalic = 1;
constexpr uint32_t kFontBold = 2;
constexpr uint32_t kFontFixedPitch = 4;
constexpr uint32_t kFontSerif = 8;

// One rendered character. Rows of pix count from the top; the engine's y
// counts from the bottom, so the baseline is given both ways.
struct RenderedGlyph {
  Image pix;            // 1 bit per pixel, ink 1; the caller destroys it
  int baseline_row = 0; // first pixel row below the baseline
  int baseline_y = 0;   // the baseline in bottom-up coordinates
  int x_height = 0;     // of the font at this size, in pixels
  int ink_bottom_y = 0; // the glyph's ink box, bottom-up, top exclusive
  int ink_top_y = 0;
  int advance = 0;  // the pen's advance past the glyph, whole pixels
  int pen_left = 0; // the column of the pen's origin in pix (ink may start left of it)
};

// How a scan would give a glyph: drawn anti-aliased on white paper
// (grey level 255), blurred, given seeded Gaussian noise, and cut at a
// grey level. The default is the plain monochrome render.
struct ScanLook {
  bool grey = false;
  int cut = 128;      // grey levels below this are ink: lower thins, higher thickens
  int blur = 0;       // half-width of a box blur, pixels
  double noise = 0.0; // spread of the noise, grey levels
  unsigned seed = 1;
  // Drawn in monochrome at four times the size and scaled to grey by
  // averaging, as a page drawn large and scaled to grey gives it (the
  // strokes' grey differs from the hinted anti-aliased render's), then
  // blurred, noised and cut as above.
  bool drawn_large = false;
  // Where the large drawing falls on the four-pixel grid: paper added
  // above and to the left of it, 0 to 3 large pixels.
  int phase_row = 0;
  int phase_column = 0;
};

// Adds seeded noise of the spread (grey levels, about Gaussian) to every
// pixel of an 8-bit image, the same for the same seed on every machine.
void AddScanNoise(Pix *grey, double spread, unsigned seed);

class GlyphRenderer {
 public:
  GlyphRenderer();
  ~GlyphRenderer();
  GlyphRenderer(const GlyphRenderer &) = delete;
  GlyphRenderer &operator=(const GlyphRenderer &) = delete;

  // Opens a font file; false with a message on stderr when it cannot be
  // read.
  bool Open(const std::string &path);
  // The face's name ("DejaVu Sans Bold") and property bits, from the file.
  std::string FontName() const;
  uint32_t Properties() const;

  // Renders code point at the given pixel size (the em height), in a page
  // with margin pixels of paper round the glyph's cell. False when the font
  // has no glyph for it or the glyph has no ink.
  bool Render(uint32_t code_point, int pixel_size, int margin, RenderedGlyph *glyph);
  // The same as a scan would give it; also false when the look leaves no
  // ink.
  bool Render(uint32_t code_point, int pixel_size, int margin, const ScanLook &look,
              RenderedGlyph *glyph);

  // The pen's advance past code point at the pixel size in whole pixels,
  // inkless glyphs (a blank) included; -1 when the font has no glyph for it.
  int Advance(uint32_t code_point, int pixel_size);
  // The face's ascender above and descender below the baseline at the pixel
  // size, in whole pixels rounded up; false when the size cannot be set.
  bool LineExtent(int pixel_size, int *ascent, int *descent);

 private:
  int XHeight(int pixel_size);
  // The drawn-large look of Render.
  bool RenderLarge(uint32_t code_point, int pixel_size, int margin, const ScanLook &look,
                   RenderedGlyph *glyph);

  void *library_ = nullptr; // FT_Library
  void *face_ = nullptr;    // FT_Face
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TRAINER_GLYPH_RENDERER_H_
