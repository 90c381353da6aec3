// Pages that keep layout analysis or the paragraph walks busy: specks and
// nothing else, and a dense ruled table of numbers. Run by hand
// (build/<type>/bench/hostile_pages_bench). For each page and layout mode
// it prints the time of a full read with a hash of the TSV output and one
// of the blocks that layout analysis finds, so that a change of speed can
// be checked to keep every output, and how far a read with a deadline runs
// past it and whether it was stopped. With numbers as arguments only those
// pages (counted from 1) are read; "--write FOLDER" writes the pages as PNG
// files instead, to be read by the program.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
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

// A speck page, or with grid > 0 a ruled table of grid x grid numbers.
struct HostilePage {
  const char *name;
  const char *file;
  int width;
  int height;
  int specks;
  int side;
  // With max_side > side the specks' sides are drawn from side to max_side.
  int max_side;
  int grid;
  // The layout modes it is read in, and the deadline of the stopped read.
  std::vector<PageSegMode> modes;
  int deadline_ms;
  int dpi = 300;
  unsigned seed = 11;
  // Specks of a width and a height drawn apart.
  bool rectangles = false;
};

// 50 cells across and down fill a page of 2620 x 3270 pixels.
constexpr int kGridCellWidth = 50;
constexpr int kGridCellHeight = 63;
constexpr int kGridPixels = 16;

const std::vector<PageSegMode> kAutoModes = {kPsmAutoOnly, kPsmAuto, kPsmSingleColumn};

HostilePage Specks(const char *name, const char *file, int width, int height, int specks, int side,
                   std::vector<PageSegMode> modes) {
  return {name, file, width, height, specks, side, side, 0, std::move(modes), 1000};
}

// Specks of random sides from 1 to 6 pixels, as a dirty scan gives them.
HostilePage MixedSpecks(const char *name, const char *file, int width, int height, int specks,
                        int dpi, unsigned seed, bool rectangles = false) {
  return {name, file, width, height,    specks, 1, 6, 0, {kPsmAuto, kPsmSingleColumn},
          1000, dpi,  seed,  rectangles};
}

HostilePage Table(const char *name, const char *file, int grid, std::vector<PageSegMode> modes) {
  return {name, file, 0, 0, 0, 0, 0, grid, std::move(modes), 4000};
}

const HostilePage kPages[] = {
    Specks("4000 specks of 4 px, 2000 x 2000", "specks_4000", 2000, 2000, 4000, 4, {kPsmAuto}),
    Specks("20000 dots of 2 px, 1500 x 1500", "dots_20000", 1500, 1500, 20000, 2, {kPsmAuto}),
    Specks("10000 specks of 3 px, 2500 x 2500", "specks_10000_2500", 2500, 2500, 10000, 3,
           {kPsmAuto}),
    Specks("15000 specks of 3 px, 2500 x 3300", "specks_15000_2500", 2500, 3300, 15000, 3,
           {kPsmAuto}),
    Specks("10000 specks of 3 px, 2550 x 3300", "specks_10000", 2550, 3300, 10000, 3, kAutoModes),
    Specks("20000 specks of 3 px, 2550 x 3300", "specks_20000", 2550, 3300, 20000, 3, kAutoModes),
    Specks("30000 specks of 3 px, 2550 x 3300", "specks_30000", 2550, 3300, 30000, 3, kAutoModes),
    Specks("40000 specks of 3 px, 2550 x 3300", "specks_40000", 2550, 3300, 40000, 3, kAutoModes),
    Specks("50000 specks of 3 px, 2550 x 3300", "specks_50000", 2550, 3300, 50000, 3, kAutoModes),
    Specks("60000 specks of 3 px, 2550 x 3300", "specks_60000", 2550, 3300, 60000, 3, kAutoModes),
    Table("ruled table of 20 x 20 numbers", "table_20", 20, {kPsmAuto}),
    Table("ruled table of 30 x 30 numbers", "table_30", 30, {kPsmAuto}),
    Table("ruled table of 50 x 50 numbers", "table_50", 50, {kPsmAuto, kPsmSingleColumn}),
    Table("ruled table of 80 x 80 numbers", "table_80", 80, {kPsmAuto}),
    MixedSpecks("13000 specks of 1-6 px, 2550 x 3300", "mixed_13000", 2550, 3300, 13000, 300, 11),
    MixedSpecks("14000 specks of 1-6 px, 2550 x 3300", "mixed_14000", 2550, 3300, 14000, 300, 11),
    MixedSpecks("14000 specks of 1-6 px, seed 5", "mixed_14000_5", 2550, 3300, 14000, 300, 5),
    MixedSpecks("15000 specks of 1-6 px, 2550 x 3300", "mixed_15000", 2550, 3300, 15000, 300, 11),
    MixedSpecks("30000 specks of 1-6 px, 2550 x 3300", "mixed_30000", 2550, 3300, 30000, 300, 11),
    MixedSpecks("45000 specks of 1-6 px, 2550 x 3300", "mixed_45000", 2550, 3300, 45000, 300, 11),
    MixedSpecks("60000 specks of 1-6 px, 2550 x 3300", "mixed_60000", 2550, 3300, 60000, 300, 11),
    MixedSpecks("56000 specks of 1-6 px, 5100 x 6600", "mixed_56000_600", 5100, 6600, 56000, 600,
                11),
    // The slowest draws of a sweep over seeds 1 to 40 at 13,000 to 15,000
    // specks: one table region over most of the page, merged from
    // thousands of partitions.
    MixedSpecks("14000 specks of 1-6 px, seed 10", "mixed_14000_10", 2550, 3300, 14000, 300, 10),
    MixedSpecks("13500 specks of 1-6 px, seed 15", "mixed_13500_15", 2550, 3300, 13500, 300, 15),
    MixedSpecks("13500 specks of 1-6 px, seed 1", "mixed_13500_1", 2550, 3300, 13500, 300, 1),
    MixedSpecks("14000 specks of 1-6 px, seed 36", "mixed_14000_36", 2550, 3300, 14000, 300, 36),
    // Rectangles of 1-6 by 1-6 px on a page that gives no resolution: the
    // engine estimates one from the specks (about 126 dpi), and the tab
    // vectors of a side merge into one of tens of thousands of boxes.
    MixedSpecks("56000 specks of 1-6 by 1-6 px, 5100 x 6600, no dpi", "rects_56000", 5100, 6600,
                56000, 0, 7, true),
};

Image Draw(const HostilePage &page) {
  if (page.grid > 0) {
    return RuledNumberGrid(page.grid, page.grid, kGridCellWidth, kGridCellHeight, kGridPixels);
  }
  Pix *pix = pixCreate(page.width, page.height, 1);
  pixSetResolution(pix, page.dpi, page.dpi);
  Image image(pix);
  Speckles specks;
  specks.count = page.specks;
  specks.min_size = page.side;
  specks.max_size = page.max_side;
  specks.seed = page.seed;
  specks.rectangles = page.rectangles;
  AddSpeckles(image, specks);
  return image;
}

double Seconds(const std::chrono::steady_clock::time_point &start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Write(const std::string &folder, const std::vector<bool> &chosen) {
  for (size_t p = 0; p < std::size(kPages); ++p) {
    if (!chosen[p]) {
      continue;
    }
    Image pix = Draw(kPages[p]);
    const std::string path = folder + "/" + kPages[p].file + ".png";
    const bool ok = pix != nullptr && pixWrite(path.c_str(), pix, IFF_PNG) == 0;
    pix.destroy();
    if (!ok) {
      fprintf(stderr, "Cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

int Run(const std::string &dir, const std::vector<bool> &chosen) {
  for (size_t p = 0; p < std::size(kPages); ++p) {
    if (!chosen[p]) {
      continue;
    }
    const HostilePage &page = kPages[p];
    Image pix = Draw(page);
    if (pix == nullptr) {
      fprintf(stderr, "%s could not be drawn\n", page.name);
      return 1;
    }
    for (PageSegMode mode : page.modes) {
      ZorvBaseAPI api;
      if (api.Init(dir.c_str(), "tiny", kOemLstmOnly) != 0) {
        fprintf(stderr, "the language did not load\n");
        return 1;
      }
      api.SetPageSegMode(mode);
      api.SetImage(pix);
      auto start = std::chrono::steady_clock::now();
      const int read = api.Recognize(nullptr);
      const double full = Seconds(start);
      std::unique_ptr<char[]> tsv(api.GetTSVText(0));
      const double with_tsv = Seconds(start);
      const size_t hash = std::hash<std::string>()(tsv == nullptr ? "" : tsv.get());
      // Speck pages hold no text, so the layout's blocks tell more than the
      // TSV.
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
                    std::to_string(top) + "," + std::to_string(right) + "," +
                    std::to_string(bottom) + ";";
          ++block_count;
        } while (layout->Next(RIL_BLOCK));
      }
      const size_t layout_hash = std::hash<std::string>()(blocks);
      api.SetImage(pix);
      ETEXT_DESC monitor;
      start = std::chrono::steady_clock::now();
      monitor.SetDeadlineAfter(page.deadline_ms);
      const int stopped = api.Recognize(&monitor);
      const double deadline = Seconds(start);
      printf(
          "%-36s psm %d: read %d in %7.2f s (%7.2f s with TSV), tsv %016zx, %d blocks "
          "%016zx; %d-ms deadline: %d after %.2f s\n",
          page.name, static_cast<int>(mode), read, full, with_tsv, hash, block_count, layout_hash,
          page.deadline_ms, stopped, deadline);
      fflush(stdout);
    }
    pix.destroy();
  }
  return 0;
}

} // namespace
} // namespace zorvangel

int main(int argc, char **argv) {
  constexpr size_t kCount = std::size(zorvangel::kPages);
  std::string folder;
  int first = 1;
  if (argc >= 3 && std::string(argv[1]) == "--write") {
    folder = argv[2];
    first = 3;
  }
  std::vector<bool> chosen(kCount, argc <= first);
  for (int i = first; i < argc; ++i) {
    char *end = nullptr;
    const long page = strtol(argv[i], &end, 10);
    if (*end != '\0' || page < 1 || page > static_cast<long>(kCount)) {
      fprintf(stderr, "usage: %s [--write FOLDER] [PAGE 1 to %zu]...\n", argv[0], kCount);
      return 1;
    }
    chosen[page - 1] = true;
  }
  if (!folder.empty()) {
    return zorvangel::Write(folder, chosen);
  }
  zorvangel::ScopedTempDir dir("hostile_bench");
  if (zorvangel::WriteTinyGlyphLanguage(dir.str(), "tiny").empty()) {
    fprintf(stderr, "the language could not be written\n");
    return 1;
  }
  return zorvangel::Run(dir.str(), chosen);
}
