// Automatic layout on pages of awkward shape: a page of a pixel or a few, a
// strip one page-width long and a few pixels high (or the other way), and
// text spread across a very wide or a very tall page. Layout analysis must
// finish on each of them, and on the text pages no word may go missing.
#include <allheaders.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "baseapi.h"
#include "scoped_temp_dir.h"
#include "tiny_page.h"

namespace zorvangel {
namespace {

const PageSegMode kLayoutModes[] = {kPsmAuto, kPsmSingleColumn, kPsmSparseText};

class DegeneratePages : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScopedTempDir("degenerate");
    ASSERT_FALSE(WriteTinyGlyphLanguage(dir_->str(), "tiny").empty());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // The text of the page in the mode, or "(failed)" when recognition fails.
  static std::string Read(Image page, PageSegMode mode) {
    ZorvBaseAPI api;
    if (api.Init(dir_->str().c_str(), "tiny", kOemLstmOnly) != 0) {
      return "(no engine)";
    }
    api.SetPageSegMode(mode);
    api.SetImage(page);
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    return text == nullptr ? "(failed)" : std::string(text.get());
  }

  static ScopedTempDir *dir_;
};

ScopedTempDir *DegeneratePages::dir_ = nullptr;

// A 1-bit page of the given size, black where the pattern says so.
Image PatternPage(int width, int height, bool (*black)(int x, int y)) {
  Pix *pix = pixCreate(width, height, 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (black(x, y)) {
        pixSetPixel(pix, x, y, 1);
      }
    }
  }
  pixSetResolution(pix, 300, 300);
  return Image(pix);
}

TEST_F(DegeneratePages, TinyAndStripPagesFinishWithoutText) {
  struct Case {
    const char *name;
    int width;
    int height;
    bool (*black)(int x, int y);
  };
  const Case kCases[] = {
      {"1x1 black", 1, 1, [](int, int) { return true; }},
      {"1x1 white", 1, 1, [](int, int) { return false; }},
      {"3x3 black", 3, 3, [](int, int) { return true; }},
      {"3x3 centre dot", 3, 3, [](int x, int y) { return x == 1 && y == 1; }},
      {"3x1 centre dot", 3, 1, [](int x, int) { return x == 1; }},
      {"wide black strip", 20000, 3, [](int, int) { return true; }},
      {"tall black strip", 3, 20000, [](int, int) { return true; }},
      {"widest page of bars", 32767, 20,
       [](int x, int y) { return x % 27 < 9 && y > 4 && y < 16; }},
  };
  for (const Case &c : kCases) {
    for (PageSegMode mode : kLayoutModes) {
      Image page = PatternPage(c.width, c.height, c.black);
      const std::string text = Read(page, mode);
      page.destroy();
      // None of these pages holds a glyph of the language.
      EXPECT_EQ(text.find_first_not_of(" \n"), std::string::npos)
          << c.name << " in mode " << mode << ": \"" << text << "\"";
    }
  }
}

// Copies of a small page, in a row far apart or stacked one on another.
Image TiledPage(const std::vector<std::string> &lines, int across, int down, int gap) {
  Image tile = TinyGlyphPage(lines);
  const int tile_w = pixGetWidth(tile);
  const int tile_h = pixGetHeight(tile);
  Pix *pix = pixCreate(across * (tile_w + gap), down * tile_h, 1);
  for (int i = 0; i < across; ++i) {
    for (int j = 0; j < down; ++j) {
      pixRasterop(pix, i * (tile_w + gap), j * tile_h, tile_w, tile_h, PIX_SRC, tile, 0, 0);
    }
  }
  tile.destroy();
  pixSetResolution(pix, 300, 300);
  return Image(pix);
}

int CountWord(const std::string &text, const std::string &word) {
  int count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(DegeneratePages, WideAndTallPagesKeepEveryWord) {
  struct Case {
    const char *name;
    int across;
    int down;
    int gap;
  };
  // The wide page is over 7000 pixels wide and the tall one over 3000
  // high, each a few glyphs across the other way.
  const Case kCases[] = {{"wide", 20, 1, 120}, {"tall", 1, 14, 0}};
  const std::vector<std::string> lines = {"abc oe", "cab be"};
  for (const Case &c : kCases) {
    for (PageSegMode mode : kLayoutModes) {
      Image page = TiledPage(lines, c.across, c.down, c.gap);
      const std::string text = Read(page, mode);
      page.destroy();
      const int copies = c.across * c.down;
      for (const char *word : {"abc", "oe", "cab", "be"}) {
        EXPECT_EQ(CountWord(text, word), copies)
            << c.name << " page in mode " << mode << ", word " << word << ": \"" << text << "\"";
      }
    }
  }
}

} // namespace
} // namespace zorvangel
