// Writes a page for the legacy engine's end-to-end runs: lines of words in
// DejaVu Sans, the font of the trainer's data, and after the words of the
// first line a patch of speckle noise that no character resembles.
// Usage: make_legacy_page OUTPUT_PNG
#include <allheaders.h>

#include <cstdio>
#include <string>
#include <vector>

#include "legacy_trainer.h"
#include "page_drawer.h"

using namespace zorvangel;

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: %s OUTPUT_PNG\n", argv[0]);
    return 2;
  }
  constexpr int kPixelSize = 40;
  constexpr int kWordGap = 24;
  const std::string sans = std::string(kDejaVuFolder) + "DejaVuSans.ttf";
  std::vector<TextLine> lines;
  for (const char *text : {"the cat sat", "on the mat"}) {
    lines.push_back({TextRun{sans, kPixelSize, text, 0, true, kWordGap}});
  }
  PageLayout layout;
  layout.margin = 30;
  layout.line_pitch = 100;
  layout.baseline_drop = 60;
  layout.text_width = 840;
  layout.resolution = 300;
  // A word-sized patch three word gaps after the first line, in the rows
  // just above its baseline.
  const int end = DrawTextLine(nullptr, lines[0], layout.margin, 0);
  if (end < 0) {
    return 1;
  }
  layout.speckles.count = 40;
  layout.speckles.min_size = 3;
  layout.speckles.max_size = 6;
  layout.speckles.left = end + 3 * kWordGap;
  layout.speckles.top = layout.margin + layout.baseline_drop - 26;
  layout.speckles.width = 110;
  layout.speckles.height = 26;
  layout.speckles.seed = 12345;
  layout.speckles.linear = true;
  Image page = DrawTextPage(lines, layout);
  if (page == nullptr) {
    return 1;
  }
  const bool ok = pixWrite(argv[1], page, IFF_PNG) == 0;
  page.destroy();
  if (!ok) {
    fprintf(stderr, "Cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
