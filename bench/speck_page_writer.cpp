// Writes one speck page as a PNG, drawn as the hostile-pages benchmark
// draws its speck pages, for timing the program by hand:
//   speck_page_writer OUT.png WIDTH HEIGHT SPECKS MIN_SIDE MAX_SIDE SEED [DPI]
#include <cstdio>
#include <cstdlib>

#include <allheaders.h>

#include "page_drawer.h"

int main(int argc, char **argv) {
  if (argc != 8 && argc != 9) {
    fprintf(stderr, "usage: %s OUT.png WIDTH HEIGHT SPECKS MIN_SIDE MAX_SIDE SEED [DPI]\n",
            argv[0]);
    return 1;
  }
  const int width = atoi(argv[2]);
  const int height = atoi(argv[3]);
  const int dpi = argc == 9 ? atoi(argv[8]) : 600;
  zorvangel::Speckles specks;
  specks.count = atoi(argv[4]);
  specks.min_size = atoi(argv[5]);
  specks.max_size = atoi(argv[6]);
  specks.seed = static_cast<unsigned>(strtoul(argv[7], nullptr, 10));
  if (width <= 0 || height <= 0 || dpi <= 0 || specks.count < 0 || specks.min_size <= 0 ||
      specks.max_size < specks.min_size) {
    fprintf(stderr, "%s: bad sizes\n", argv[0]);
    return 1;
  }
  Pix *pix = pixCreate(width, height, 1);
  if (pix == nullptr) {
    fprintf(stderr, "%s: cannot make a %d x %d page\n", argv[0], width, height);
    return 1;
  }
  pixSetResolution(pix, dpi, dpi);
  zorvangel::AddSpeckles(pix, specks);
  const bool ok = pixWrite(argv[1], pix, IFF_PNG) == 0;
  pixDestroy(&pix);
  if (!ok) {
    fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
