// Pages of nothing but specks, which keep layout analysis busy: run by hand
// (build/<type>/bench/hostile_pages_bench). For each page it prints the time
// of a full read in automatic layout (--psm 3) with a hash of the TSV
// output and one of the blocks that layout analysis finds, so that a
// change of speed can be checked to keep every output,
// and how far a read with a one-second deadline runs past it. With numbers
// as arguments only those pages (counted from 1) are read.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <allheaders.h>

#include "baseapi.h"
#include "page_drawer.h"
#include "pageiterator.h"
#include "pagemodes.h"
#include "progress.h"
#include "scoped_temp_dir.h"
#include "tiny_page.h"

namespace zorvangel {
namespace {

struct HostilePage {
  const char *name;
  int width;
  int height;
  int specks;
  int side;
};

const HostilePage kPages[] = {
    {"4000 specks of 4 px, 2000 x 2000", 2000, 2000, 4000, 4},
    {"20000 dots of 2 px, 1500 x 1500", 1500, 1500, 20000, 2},
    {"10000 specks of 3 px, 2500 x 2500", 2500, 2500, 10000, 3},
    {"15000 specks of 3 px, 2500 x 3300", 2500, 3300, 15000, 3},
};

Image Draw(const HostilePage &page) {
  Pix *pix = pixCreate(page.width, page.height, 1);
  pixSetResolution(pix, 300, 300);
  Image image(pix);
  Speckles specks;
  specks.count = page.specks;
  specks.min_size = page.side;
  specks.max_size = page.side;
  AddSpeckles(image, specks);
  return image;
}

double Seconds(const std::chrono::steady_clock::time_point &start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Run(const std::string &dir, const std::vector<bool> &chosen) {
  for (size_t p = 0; p < std::size(kPages); ++p) {
    if (!chosen[p]) {
      continue;
    }
    const HostilePage &page = kPages[p];
    Image pix = Draw(page);
    ZorvBaseAPI api;
    if (api.Init(dir.c_str(), "tiny", kOemLstmOnly) != 0) {
      fprintf(stderr, "the language did not load\n");
      return 1;
    }
    api.SetPageSegMode(kPsmAuto);
    api.SetImage(pix);
    auto start = std::chrono::steady_clock::now();
    const int read = api.Recognize(nullptr);
    const double full = Seconds(start);
    std::unique_ptr<char[]> tsv(api.GetTSVText(0));
    const size_t hash = std::hash<std::string>()(tsv == nullptr ? "" : tsv.get());
    // The pages hold no text, so the layout's blocks tell more than the TSV.
    std::string blocks;
    int block_count = 0;
    std::unique_ptr<PageIterator> layout(api.AnalyseLayout());
    if (layout != nullptr && !layout->Empty(RIL_BLOCK)) {
      do {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        layout->BoundingBox(RIL_BLOCK, &left, &top, &right, &bottom);
        blocks += std::to_string(layout->BlockType()) + ":" + std::to_string(left) + "," +
                  std::to_string(top) + "," + std::to_string(right) + "," + std::to_string(bottom) +
                  ";";
        ++block_count;
      } while (layout->Next(RIL_BLOCK));
    }
    const size_t layout_hash = std::hash<std::string>()(blocks);
    api.SetImage(pix);
    ETEXT_DESC monitor;
    start = std::chrono::steady_clock::now();
    monitor.SetDeadlineAfter(1000);
    const int stopped = api.Recognize(&monitor);
    const double deadline = Seconds(start);
    printf(
        "%-36s read %d in %7.2f s, tsv %016zx, %d blocks %016zx; 1-s deadline: %d after %.2f s\n",
        page.name, read, full, hash, block_count, layout_hash, stopped, deadline);
    fflush(stdout);
    pix.destroy();
  }
  return 0;
}

} // namespace
} // namespace zorvangel

int main(int argc, char **argv) {
  constexpr size_t kCount = std::size(zorvangel::kPages);
  std::vector<bool> chosen(kCount, argc < 2);
  for (int i = 1; i < argc; ++i) {
    char *end = nullptr;
    const long page = strtol(argv[i], &end, 10);
    if (*end != '\0' || page < 1 || page > static_cast<long>(kCount)) {
      fprintf(stderr, "usage: %s [PAGE 1 to %zu]...\n", argv[0], kCount);
      return 1;
    }
    chosen[page - 1] = true;
  }
  zorvangel::ScopedTempDir dir("hostile_bench");
  if (zorvangel::WriteTinyGlyphLanguage(dir.str(), "tiny").empty()) {
    fprintf(stderr, "the language could not be written\n");
    return 1;
  }
  return zorvangel::Run(dir.str(), chosen);
}
