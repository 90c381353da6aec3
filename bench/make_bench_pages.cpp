// Draws the pages of the legacy engine's page benchmark (bench/legacy_pages.py)
// into FOLDER: prose in three faces the trainer never learns from (Nimbus
// Roman, Sans and Mono PS) at 300 and 200 dpi, a page of two columns, a page
// with a ruled table of figures, a page of prose strewn with specks, the same
// prose as a rough scan (blurred, noisy, cut at a hard threshold), prose in
// grey beside a photograph, and a 10000-pixel square page tiled with the
// prose. The pages are the same pixels on every run.
// Usage: make_bench_pages FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <allheaders.h>

#include "page_drawer.h"
#include "serialis.h"

using namespace zorvangel;

namespace {

const std::string kUrw = "/usr/share/fonts/opentype/urw-base35/";
const std::string kRoman = kUrw + "NimbusRoman-Regular.otf";
const std::string kSans = kUrw + "NimbusSans-Regular.otf";
const std::string kMono = kUrw + "NimbusMonoPS-Regular.otf";

const std::vector<std::string> kProse = {
    "Every spring the town council publishes a short report on the state of its roads, "
    "bridges and parks. This year's report, the 42nd, runs to 118 pages and was sent to "
    "about 3,600 households in the first week of March.",
    "Its main finding is simple: the roads are in better shape than they were in 2019, but "
    "the bridges are not. Of the 27 bridges the town looks after, nine need repairs within "
    "five years, and two of them (the old stone bridge at Mill Lane and the footbridge by "
    "the station) need them now. The cost is put at $1.4 million.",
    "The parks did well. Visits rose by 12% over the year before, the new playground on the "
    "east side opened on time, and the volunteers who look after the rose garden planted "
    "more than 400 bushes. \"We could not have done it without them,\" the report says.",
    "Residents may send comments until 30 April. The council will meet on 14 May at 7:30 pm "
    "to decide which of the repairs come first; the meeting is open to the public.",
};

constexpr int kPageWidth = 2480; // A4 at 300 dpi
constexpr int kMargin = 180;

// Draws the paragraphs into a column from row top down; returns the row
// after the last line, or -1 when a font cannot be read.
int DrawColumn(Pix *page, const std::vector<std::string> &paragraphs, const std::string &font,
               int pixel_size, int left, int width, int top) {
  const int pitch = pixel_size * 5 / 4;
  int baseline = top + pixel_size;
  for (const std::string &paragraph : paragraphs) {
    for (const std::string &text : WrapWords(paragraph, font, pixel_size, width)) {
      if (DrawTextLine(page, {TextRun{font, pixel_size, text}}, left, baseline) < 0) {
        return -1;
      }
      baseline += pitch;
    }
    baseline += pitch / 2;
  }
  return baseline - pixel_size;
}

Image BlankPage(int width, int height, int resolution) {
  Image page(pixCreate(width, height, 1));
  pixSetResolution(page, resolution, resolution);
  return page;
}

// Prose in one face; dpi scales the page and the 11-point type.
Image ProsePage(const std::string &font, int dpi) {
  const int scale_width = kPageWidth * dpi / 300;
  const int margin = kMargin * dpi / 300;
  const int pixel_size = 46 * dpi / 300;
  Image page = BlankPage(scale_width, scale_width * 3 / 4, dpi);
  if (DrawColumn(page, kProse, font, pixel_size, margin, scale_width - 2 * margin, margin) < 0) {
    page.destroy();
  }
  return page;
}

// Two columns of 10-point prose with a gutter of half an inch.
Image TwoColumnPage() {
  constexpr int kGutter = 150;
  constexpr int kPixelSize = 42;
  const int column = (kPageWidth - 2 * kMargin - kGutter) / 2;
  Image page = BlankPage(kPageWidth, 2000, 300);
  std::vector<std::string> left(kProse.begin(), kProse.begin() + 2);
  std::vector<std::string> right(kProse.begin() + 2, kProse.end());
  right.insert(right.end(), kProse.begin(), kProse.begin() + 1);
  if (DrawColumn(page, left, kRoman, kPixelSize, kMargin, column, kMargin) < 0 ||
      DrawColumn(page, right, kRoman, kPixelSize, kMargin + column + kGutter, column, kMargin) <
          0) {
    page.destroy();
  }
  return page;
}

// A heading line of prose, then a ruled table of five columns of figures.
Image TablePage() {
  constexpr int kPixelSize = 42;
  constexpr int kRowHeight = 80;
  const std::vector<std::vector<std::string>> rows = {
      {"Bridge", "Built", "Span (m)", "Cost ($)", "Repair"},
      {"Mill Lane", "1868", "24.5", "410,000", "2025"},
      {"Station", "1931", "18.0", "265,000", "2025"},
      {"Oak Street", "1954", "31.2", "190,500", "2027"},
      {"River Road", "1972", "42.8", "305,250", "2028"},
      {"Park Gate", "1990", "12.4", "88,000", "2029"},
      {"North End", "2003", "27.6", "141,750", "2030"},
  };
  const int columns[] = {kMargin + 20, kMargin + 620, kMargin + 1000, kMargin + 1400,
                         kMargin + 1820};
  const int right = kPageWidth - kMargin;
  Image page = BlankPage(kPageWidth, 1500, 300);
  const int top =
      DrawColumn(page, {kProse[1]}, kRoman, kPixelSize, kMargin, kPageWidth - 2 * kMargin, kMargin);
  if (top < 0) {
    page.destroy();
    return page;
  }
  const int table_top = top + 80;
  for (size_t r = 0; r < rows.size(); ++r) {
    const int baseline = table_top + static_cast<int>(r) * kRowHeight + 58;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (DrawTextLine(page, {TextRun{kRoman, kPixelSize, rows[r][c]}}, columns[c], baseline) < 0) {
        page.destroy();
        return page;
      }
    }
  }
  const int table_bottom = table_top + static_cast<int>(rows.size()) * kRowHeight;
  for (size_t r = 0; r <= rows.size(); ++r) {
    const int y = table_top + static_cast<int>(r) * kRowHeight;
    pixRenderLine(page, kMargin, y, right, y, 3, L_SET_PIXELS);
  }
  for (int x :
       {kMargin, columns[1] - 20, columns[2] - 20, columns[3] - 20, columns[4] - 20, right}) {
    pixRenderLine(page, x, table_top, x, table_bottom, 3, L_SET_PIXELS);
  }
  return page;
}

// The Roman prose page at 300 dpi under 3,000 specks of one to three pixels.
Image SpeckedPage() {
  Image page = ProsePage(kRoman, 300);
  if (page == nullptr) {
    return page;
  }
  Speckles specks;
  specks.count = 3000;
  specks.min_size = 1;
  specks.max_size = 3;
  specks.seed = 61;
  AddSpeckles(page, specks);
  return page;
}

// A small generator of our own, so that the noise is the same everywhere.
struct Noise {
  uint32_t state;
  // Uniform in [-range, range].
  int Next(int range) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(2 * range + 1)) - range;
  }
};

// The 1-bit page as grey: ink 0, paper 255.
Image GreyPage(Pix *binary) {
  Image grey(pixConvert1To8(nullptr, binary, 255, 0));
  if (grey != nullptr) {
    pixCopyResolution(grey, binary);
  }
  return grey;
}

// The Roman prose page as a poor scanner leaves it: blurred, noisy and cut
// at a threshold below the middle, so that strokes break and specks stay.
Image RoughPage() {
  Image page = ProsePage(kRoman, 300);
  if (page == nullptr) {
    return page;
  }
  Image grey = GreyPage(page);
  page.destroy();
  if (grey == nullptr) {
    return grey;
  }
  Image blurred(pixBlockconv(grey, 2, 2));
  grey.destroy();
  if (blurred == nullptr) {
    return blurred;
  }
  Noise noise{69};
  const int w = pixGetWidth(blurred);
  const int h = pixGetHeight(blurred);
  l_uint32 *data = pixGetData(blurred);
  const int wpl = pixGetWpl(blurred);
  for (int y = 0; y < h; ++y) {
    l_uint32 *line = data + static_cast<size_t>(y) * wpl;
    for (int x = 0; x < w; ++x) {
      const int value = static_cast<int>(GET_DATA_BYTE(line, x)) + noise.Next(90);
      SET_DATA_BYTE(line, x, std::clamp(value, 0, 255));
    }
  }
  Image rough(pixThresholdToBinary(blurred, 100));
  if (rough != nullptr) {
    pixCopyResolution(rough, blurred);
  }
  blurred.destroy();
  return rough;
}

// A grey page: prose on the left half, on the right a photograph (smooth
// shading under fine grain) from the top margin to the prose's last line.
Image PhotoPage() {
  const int column = kPageWidth / 2 - kMargin;
  Image page = BlankPage(kPageWidth, 1800, 300);
  const int bottom = DrawColumn(page, kProse, kRoman, 40, kMargin, column - 60, kMargin);
  if (bottom < 0) {
    page.destroy();
    return page;
  }
  Image grey = GreyPage(page);
  page.destroy();
  if (grey == nullptr) {
    return grey;
  }
  Noise noise{7};
  const int left = kPageWidth / 2 + 40;
  const int right = kPageWidth - kMargin;
  l_uint32 *data = pixGetData(grey);
  const int wpl = pixGetWpl(grey);
  // The prose ends well above the page's foot, but never write past it.
  const int foot = std::min(bottom, static_cast<int>(pixGetHeight(grey)));
  for (int y = kMargin; y < foot; ++y) {
    l_uint32 *line = data + static_cast<size_t>(y) * wpl;
    for (int x = left; x < right; ++x) {
      const double shade =
          128 + 70 * std::sin(x / 90.0) * std::cos(y / 130.0) + 40 * std::sin((x + y) / 37.0);
      const int value = static_cast<int>(shade) + noise.Next(25);
      SET_DATA_BYTE(line, x, std::clamp(value, 0, 255));
    }
  }
  return grey;
}

// The Roman prose page tiled into a 10000-pixel square.
Image LargePage() {
  Image tile = ProsePage(kRoman, 300);
  if (tile == nullptr) {
    return tile;
  }
  constexpr int kSide = 10000;
  Image page = BlankPage(kSide, kSide, 300);
  const int tw = pixGetWidth(tile);
  const int th = pixGetHeight(tile);
  for (int y = 0; y + th <= kSide; y += th) {
    for (int x = 0; x + tw <= kSide; x += tw) {
      pixRasterop(page, x, y, tw, th, PIX_SRC, tile, 0, 0);
    }
  }
  tile.destroy();
  return page;
}

bool Write(const std::string &dir, const char *name, Image page) {
  if (page == nullptr) {
    fprintf(stderr, "Cannot draw %s\n", name);
    return false;
  }
  const std::string path = dir + "/" + name + ".png";
  // Encoded in memory and saved with a checked close: Leptonica's own file
  // writer does not check the close, where a full disk loses the last bytes.
  l_uint8 *bytes = nullptr;
  size_t size = 0;
  bool ok = pixWriteMem(&bytes, &size, page, IFF_PNG) == 0;
  page.destroy();
  if (ok) {
    ok = SaveDataToFile(std::vector<char>(bytes, bytes + size), path.c_str());
  }
  lept_free(bytes);
  if (!ok) {
    fprintf(stderr, "Cannot write %s\n", path.c_str());
  }
  return ok;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  for (int dpi : {300, 200}) {
    const std::string suffix = "_" + std::to_string(dpi);
    ok = Write(dir, ("roman" + suffix).c_str(), ProsePage(kRoman, dpi)) && ok;
    ok = Write(dir, ("sans" + suffix).c_str(), ProsePage(kSans, dpi)) && ok;
    ok = Write(dir, ("mono" + suffix).c_str(), ProsePage(kMono, dpi)) && ok;
  }
  ok = Write(dir, "two_columns_300", TwoColumnPage()) && ok;
  ok = Write(dir, "table_300", TablePage()) && ok;
  ok = Write(dir, "specked_300", SpeckedPage()) && ok;
  ok = Write(dir, "rough_300", RoughPage()) && ok;
  ok = Write(dir, "photo_300", PhotoPage()) && ok;
  ok = Write(dir, "large_300", LargePage()) && ok;
  return ok ? 0 : 1;
}
