// Writes a page for the legacy engine's end-to-end runs: lines of words in
// DejaVu Sans, the font of the trainer's data, and after the words of the
// first line a patch of speckle noise that no character resembles.
// Usage: make_legacy_page OUTPUT_PNG
#include <allheaders.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "glyph_renderer.h"
#include "legacy_trainer.h"

using namespace zorvangel;

namespace {

constexpr int kPixelSize = 40;
constexpr int kWordGap = 24;

// Pastes the characters of text from x on the line whose baseline is at
// row baseline; returns the x after the last one.
int PasteText(GlyphRenderer *renderer, const std::string &text, int x, int baseline, Pix *page) {
  for (char c : text) {
    if (c == ' ') {
      x += kWordGap;
      continue;
    }
    RenderedGlyph glyph;
    if (!renderer->Render(static_cast<unsigned char>(c), kPixelSize, 0, &glyph)) {
      continue;
    }
    const int w = pixGetWidth(glyph.pix);
    const int h = pixGetHeight(glyph.pix);
    pixRasterop(page, x, baseline - glyph.baseline_row, w, h, PIX_SRC | PIX_DST, glyph.pix, 0, 0);
    x += w;
    glyph.pix.destroy();
  }
  return x;
}

// Small squares scattered over a word-sized patch, from a fixed seed so
// that every run draws the same page.
void PasteSpeckles(int left, int baseline, Pix *page) {
  uint32_t state = 12345;
  auto next = [&state](int range) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<uint32_t>(range));
  };
  for (int i = 0; i < 40; ++i) {
    const int size = 3 + next(4);
    const int x = left + next(110);
    const int y = baseline - 26 + next(26);
    pixRasterop(page, x, y, size, size, PIX_SET, nullptr, 0, 0);
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: %s OUTPUT_PNG\n", argv[0]);
    return 2;
  }
  GlyphRenderer renderer;
  if (!renderer.Open(std::string(kDejaVuFolder) + "DejaVuSans.ttf")) {
    return 1;
  }
  Pix *page = pixCreate(900, 260, 1);
  pixSetResolution(page, 300, 300);
  const int end = PasteText(&renderer, "the cat sat", 40, 90, page);
  PasteSpeckles(end + 3 * kWordGap, 90, page);
  PasteText(&renderer, "on the mat", 40, 190, page);
  const bool ok = pixWrite(argv[1], page, IFF_PNG) == 0;
  pixDestroy(&page);
  if (!ok) {
    fprintf(stderr, "Cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
