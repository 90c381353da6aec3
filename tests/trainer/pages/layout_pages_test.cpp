// The automatic layout on drawn pages of the layouts real documents use, in
// faces the language data never learned (Nimbus and Liberation): ragged and
// justified columns at several gutters and sizes, a heading and intro over
// two columns, tables inside a column, lists with hanging labels and pages
// with a page number at the foot. Each page knows its text in reading order
// and its blocks; the automatic layout must read it within a point of
// character error of the same blocks read one by one, and the bounds sit a
// little above what the layout reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <allheaders.h>

#include "baseapi.h"
#include "page_drawer.h"
#include "page_text.h"
#include "pagemodes.h"

namespace zorvangel {
namespace {

const char kNimbusRoman[] = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";
const char kNimbusSans[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char kLiberationSerif[] = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
const char kLiberationSans[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char kNimbusSansNarrow[] =
    "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Regular.otf";
const char kLiberationMono[] = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
const char kNimbusMono[] = "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf";
const char kDejaVuSansMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

constexpr int kDpi = 300;

// Plain prose, one paragraph an entry, for the columns.
const char *const kProse[] = {
    "The river runs slowly past the old town and the fields beyond it. In the spring the water "
    "rises over the low meadows, and the farmers move their cattle to the hills until the "
    "floods go down again. Most years the water leaves a layer of good soil behind.",
    "A small ferry carries people across the river near the church. The ferryman has worked "
    "there for thirty years, and he knows every family on both banks. On market days he makes "
    "the crossing many times before noon, and he rests only in the evening.",
    "The school stands at the top of the hill, where the road turns towards the north. Its "
    "windows look over the whole valley, and on a clear day the children can see the mountains "
    "far away. The teacher takes them walking there every summer.",
    "In the winter the town is quiet. Snow covers the roofs and the narrow streets, and the "
    "shops close early. People gather in the evening to talk about the year that has passed "
    "and to plan the work of the coming months on the farms.",
    "The old mill was built of stone more than two hundred years ago. It ground the grain of "
    "the whole district until the railway came, and then it stood empty for a long time. Now "
    "it holds a small museum of tools and pictures of the valley.",
    "Every autumn there is a fair on the green beside the river. Traders come from the cities "
    "with cloth, pots and books, and the farmers bring their best animals to show. The fair "
    "ends with music and dancing that goes on late into the night.",
};

int Pixels(double points) {
  return static_cast<int>(points * kDpi / 72.0 + 0.5);
}

// A rectangle of the page in image coordinates and the text it holds.
struct Block {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  std::string text;
};

// A page being drawn: its image, its blocks in reading order and whether
// every glyph could be drawn.
struct DrawnPage {
  Image pix;
  std::vector<Block> blocks;
  bool drawn = true;
};

DrawnPage NewPage(int width, int height) {
  DrawnPage page;
  page.pix = Image(pixCreate(width, height, 1));
  pixSetResolution(page.pix, kDpi, kDpi);
  return page;
}

int TextWidth(const std::string &face, int size, const std::string &text) {
  return DrawTextLine(nullptr, {TextRun{face, size, text}}, 0, 0);
}

// Draws text at left on baseline and stretches the block to hold it; the
// text joins the block's truth when record is set.
void DrawLine(DrawnPage *page, Block *block, const std::string &face, int size,
              const std::string &text, int left, int baseline, bool record = true) {
  const int right = DrawTextLine(page->pix, {TextRun{face, size, text}}, left, baseline);
  page->drawn = page->drawn && right >= 0;
  if (block->right == 0) {
    block->left = left;
    block->top = baseline - size;
  }
  block->left = std::min(block->left, left);
  block->right = std::max(block->right, right);
  block->top = std::min(block->top, baseline - size);
  block->bottom = std::max(block->bottom, baseline + size / 3);
  if (record) {
    block->text += text + "\n";
  }
}

// Draws the line's words spread to fill width, as a justified column does.
void DrawJustified(DrawnPage *page, Block *block, const std::string &face, int size,
                   const std::string &text, int left, int width, int baseline) {
  const std::vector<std::string> words = Words(text);
  int rest = 0;
  for (const std::string &word : words) {
    rest += TextWidth(face, size, word);
  }
  int x = left;
  for (size_t i = 0; i < words.size(); ++i) {
    DrawLine(page, block, face, size, words[i], x, baseline, false);
    const int word_width = TextWidth(face, size, words[i]);
    rest -= word_width;
    x += word_width;
    const int gaps = static_cast<int>(words.size() - 1 - i);
    if (gaps > 0) {
      x += (left + width - x - rest) / gaps;
    }
  }
  block->text += text + "\n";
}

// Paragraphs wrapped to width from baseline down, a blank line between
// them, up to max_lines lines; returns the baseline after the last line.
int DrawParagraphs(DrawnPage *page, Block *block, const std::string &face, int size,
                   const std::vector<const char *> &paragraphs, int left, int width, int baseline,
                   bool justified = false, int max_lines = INT_MAX) {
  const int pitch = size * 6 / 5;
  for (size_t p = 0; p < paragraphs.size() && max_lines > 0; ++p) {
    if (p > 0) {
      baseline += pitch / 2;
    }
    const std::vector<std::string> lines = WrapWords(paragraphs[p], face, size, width);
    for (size_t i = 0; i < lines.size() && max_lines > 0; ++i, --max_lines) {
      if (justified && i + 1 < lines.size()) {
        DrawJustified(page, block, face, size, lines[i], left, width, baseline);
      } else {
        DrawLine(page, block, face, size, lines[i], left, baseline);
      }
      baseline += pitch;
    }
  }
  return baseline;
}

struct ColumnsCase {
  const char *name;
  const char *face;
  double points;
  int columns;
  double gutter_inches;
  bool justified = false;
  bool heading = false;      // a heading and an intro across the columns
  bool page_number = false;  // a lone page number at the foot
  int first_lines = INT_MAX; // the first column stops after this many lines
  int number_side = 0;       // the page number left (-1), centred (0) or right (1)
};

// The baseline the columns start from, under a heading and an intro across
// the page when heading is set; the intro justified when justified is set.
int PageTop(DrawnPage *page, const char *face, int size, bool heading, bool justified = false) {
  constexpr int kMargin = 150;
  const int width = pixGetWidth(page->pix);
  int top = kMargin + size;
  if (heading) {
    Block title;
    DrawLine(page, &title, face, size * 2, "Life in the Valley", kMargin, top + size);
    page->blocks.push_back(title);
    Block intro;
    top = DrawParagraphs(page, &intro, face, size, {kProse[5]}, kMargin, width - 2 * kMargin,
                         top + size * 3, justified);
    page->blocks.push_back(intro);
    top += size;
  }
  return top;
}

// Columns of kProse paragraphs side by side on a page 2400 px wide.
DrawnPage ColumnsPage(const ColumnsCase &c) {
  constexpr int kMargin = 150;
  constexpr int kWidth = 2400;
  const int size = Pixels(c.points);
  const int gutter = static_cast<int>(c.gutter_inches * kDpi + 0.5);
  const int column_width = (kWidth - 2 * kMargin - (c.columns - 1) * gutter) / c.columns;
  DrawnPage page = NewPage(kWidth, 3300);
  // A justified page justifies its intro too.
  const int top = PageTop(&page, c.face, size, c.heading, c.justified);
  int bottom = top;
  const int per_column = 6 / c.columns;
  for (int column = 0; column < c.columns; ++column) {
    std::vector<const char *> paragraphs;
    for (int p = 0; p < per_column && column * per_column + p < (c.heading ? 5 : 6); ++p) {
      paragraphs.push_back(kProse[column * per_column + p]);
    }
    Block block;
    bottom =
        std::max(bottom, DrawParagraphs(&page, &block, c.face, size, paragraphs,
                                        kMargin + column * (column_width + gutter), column_width,
                                        top, c.justified, column == 0 ? c.first_lines : INT_MAX));
    page.blocks.push_back(block);
  }
  if (c.page_number) {
    Block number;
    const int number_left = c.number_side < 0   ? kMargin
                            : c.number_side > 0 ? kWidth - kMargin - TextWidth(c.face, size, "17")
                                                : kWidth / 2 - size / 2;
    DrawLine(&page, &number, c.face, size, "17", number_left, bottom + size * 3);
    page.blocks.push_back(number);
  }
  return page;
}

// Three columns, the first from the top of the page, a heading over the
// second and third and the third column short: the heading crosses the
// gutter between the second and third columns, and the third column has
// one paragraph where the others have two.
DrawnPage SpannedHeadingPage(const char *face, double points, double gutter_inches,
                             int third_lines) {
  constexpr int kMargin = 150;
  constexpr int kWidth = 2400;
  const int size = Pixels(points);
  const int gutter = static_cast<int>(gutter_inches * kDpi + 0.5);
  const int column_width = (kWidth - 2 * kMargin - 2 * gutter) / 3;
  const int second = kMargin + column_width + gutter;
  const int third = second + column_width + gutter;
  DrawnPage page = NewPage(kWidth, 3300);
  const int top = kMargin + size;
  Block first;
  DrawParagraphs(&page, &first, face, size, {kProse[0], kProse[1]}, kMargin, column_width, top);
  page.blocks.push_back(first);
  Block heading;
  DrawLine(&page, &heading, face, size * 2, "News from the Towns of the Valley", second,
           top + size);
  page.blocks.push_back(heading);
  const int below = top + size * 4;
  Block middle;
  DrawParagraphs(&page, &middle, face, size, {kProse[2], kProse[3]}, second, column_width, below);
  page.blocks.push_back(middle);
  Block last;
  const std::vector<std::string> lines = WrapWords(kProse[4], face, size, column_width);
  const int pitch = size * 6 / 5;
  for (int i = 0; i < std::min(third_lines, static_cast<int>(lines.size())); ++i) {
    DrawLine(&page, &last, face, size, lines[i], third, below + i * pitch);
  }
  page.blocks.push_back(last);
  return page;
}

// Two columns with nothing over them, the second of only a few lines
// beside the top of the first; the page ends margin below and above the
// text.
DrawnPage ShortSecondColumnPage(const char *face, double points, double gutter_inches,
                                int second_lines, int margin = 150) {
  constexpr int kMargin = 150;
  constexpr int kFirstWidth = 1000;
  const int size = Pixels(points);
  const int second = kMargin + kFirstWidth + static_cast<int>(gutter_inches * kDpi + 0.5);
  DrawnPage page = NewPage(2400, 3300);
  const int top = margin + size;
  Block first;
  DrawParagraphs(&page, &first, face, size, {kProse[0], kProse[1]}, kMargin, kFirstWidth, top);
  page.blocks.push_back(first);
  Block last;
  const std::vector<std::string> lines = WrapWords(kProse[2], face, size, 2400 - kMargin - second);
  const int pitch = size * 6 / 5;
  for (int i = 0; i < std::min(second_lines, static_cast<int>(lines.size())); ++i) {
    DrawLine(&page, &last, face, size, lines[i], second, top + i * pitch);
  }
  page.blocks.push_back(last);
  BOX *kept = boxCreate(0, 0, 2400, std::min(first.bottom + margin, 3300));
  Image clipped = pixClipRectangle(page.pix, kept, nullptr);
  boxDestroy(&kept);
  page.pix.destroy();
  page.pix = clipped;
  return page;
}

// A column of prose with a table in it, between two paragraphs: cells left
// aligned, or names with right-aligned numbers. With a second column, the
// table sits in the left one.
DrawnPage TablePage(const char *face, double points, bool numbers, bool second_column) {
  constexpr int kMargin = 150;
  const int size = Pixels(points);
  const int pitch = size * 6 / 5;
  const int width = second_column ? 1000 : 1800;
  DrawnPage page = NewPage(2400, 3300);
  Block block;
  int baseline =
      DrawParagraphs(&page, &block, face, size, {kProse[0]}, kMargin, width, kMargin + size) +
      pitch / 2;
  static const char *const kCells[][3] = {
      {"Name", "Town", "Trade"},         {"Anna", "Riverside", "baker"},
      {"Thomas", "Hillcrest", "miller"}, {"Maria", "Northgate", "teacher"},
      {"Peter", "Oakfield", "farmer"},   {"Helen", "Stonebridge", "weaver"},
  };
  static const char *const kCounts[][3] = {
      {"Wheat", "1250", "38"}, {"Barley", "830", "412"},  {"Oats", "96", "7"},
      {"Beans", "2710", "65"}, {"Apples", "448", "1093"},
  };
  const int pitches[3] = {0, width * 2 / 5, width * 4 / 5};
  Block table;
  for (int row = 0; row < (numbers ? 5 : 6); ++row) {
    std::string text;
    for (int column = 0; column < 3; ++column) {
      const std::string cell = numbers ? kCounts[row][column] : kCells[row][column];
      // Numbers end at their column's right edge.
      const int x = numbers && column > 0 ? kMargin + pitches[column] - TextWidth(face, size, cell)
                                          : kMargin + pitches[column];
      DrawLine(&page, &table, face, size, cell, x, baseline, false);
      text += (column > 0 ? " " : "") + cell;
    }
    table.text += text + "\n";
    baseline += pitch * 3 / 2;
  }
  Block after;
  DrawParagraphs(&page, &after, face, size, {kProse[1]}, kMargin, width, baseline + pitch / 2);
  // One block of the column: paragraph, table row by row, paragraph.
  block.text += table.text + after.text;
  block.right = std::max({block.right, table.right, after.right});
  block.bottom = after.bottom;
  page.blocks.push_back(block);
  if (second_column) {
    Block right;
    DrawParagraphs(&page, &right, face, size, {kProse[2], kProse[3]}, kMargin + width + 100, 1000,
                   kMargin + size);
    page.blocks.push_back(right);
  }
  return page;
}

// A paragraph, then rows of two cells of a few words each, as short as a
// very short column and starting on one x: at the foot of the page, or
// with a second paragraph under them. With right_rows set, only that many
// rows from the top have a right cell; with short_cells, a right cell is a
// distance of a word or two.
DrawnPage ProseCellsPage(const char *face, double points, int rows, bool paragraph_after,
                         int right_rows = -1, bool short_cells = false) {
  constexpr int kMargin = 150;
  const int size = Pixels(points);
  const int pitch = size * 6 / 5;
  DrawnPage page = NewPage(2400, 3300);
  Block block;
  int baseline =
      DrawParagraphs(&page, &block, face, size, {kProse[0]}, kMargin, 1800, kMargin + size) +
      pitch / 2;
  static const char *const kCells[][3] = {
      {"the mill by the river bank", "ground the grain of the district", "two miles"},
      {"the school on the hill top", "looks over the whole green valley", "one mile"},
      {"the ferry near the church", "carries people across every day", "half a mile"},
      {"the inn at the crossroads", "feeds the travellers on the road", "three miles"},
  };
  for (int row = 0; row < rows; ++row) {
    DrawLine(&page, &block, face, size, kCells[row][0], kMargin, baseline, false);
    block.text += kCells[row][0];
    if (right_rows < 0 || row < right_rows) {
      const char *right = kCells[row][short_cells ? 2 : 1];
      DrawLine(&page, &block, face, size, right, kMargin + 900, baseline, false);
      block.text += std::string(" ") + right;
    }
    block.text += "\n";
    baseline += pitch;
  }
  if (paragraph_after) {
    DrawParagraphs(&page, &block, face, size, {kProse[1]}, kMargin, 1800, baseline + pitch / 2);
  }
  page.blocks.push_back(block);
  return page;
}

// A list whose labels hang in the left margin, the entries indented, some
// one line long: letters A. to O. or numbers 1. to 12.
const char *const kEntries[] = {
    "Apples are picked in the autumn.",
    "The baker opens his shop before dawn and sells bread, cakes and pies to the people who "
    "pass on their way to work.",
    "Cattle graze on the meadows.",
    "Dairy farms send milk to the town every morning, and the carts come back with the empty "
    "cans before noon.",
    "Eggs are sold at the market.",
    "Fishing boats leave the harbour at night.",
    "Grain is stored in the barns until the winter, when the prices are higher and the roads "
    "are hard with frost.",
    "Horses pull the heavy carts.",
    "Iron tools are made by the smith.",
    "Jam is made from the summer fruit and kept in the cellar for the cold months.",
    "Kettles boil on every stove.",
    "Linen is woven in the village.",
    "Markets are held on each Tuesday and Saturday, and people come from all the farms around.",
    "Nuts are gathered in the woods.",
    "Orchards cover the southern hills.",
};

DrawnPage LabelPage(const char *face, double points, bool letters) {
  constexpr int kMargin = 150;
  constexpr int kIndent = 110;
  const int size = Pixels(points);
  const int pitch = size * 6 / 5;
  DrawnPage page = NewPage(2400, 3300);
  Block block;
  int baseline = kMargin + size;
  const int count = letters ? 15 : 12;
  for (int i = 0; i < count; ++i) {
    const std::string label =
        letters ? std::string(1, static_cast<char>('A' + i)) + "." : std::to_string(i + 1) + ".";
    const std::vector<std::string> lines = WrapWords(kEntries[i], face, size, 1700);
    for (size_t l = 0; l < lines.size(); ++l) {
      if (l == 0) {
        DrawLine(&page, &block, face, size, label, kMargin, baseline, false);
      }
      DrawLine(&page, &block, face, size, lines[l], kMargin + kIndent, baseline, false);
      block.text += (l == 0 ? label + " " : "") + lines[l] + "\n";
      baseline += pitch;
    }
    baseline += pitch / 4;
  }
  page.blocks.push_back(block);
  return page;
}

// The engine on the language data the build wrote.
class LayoutPages : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    api_ = new ZorvBaseAPI;
    loaded_ = InitFromDefaultData(api_);
  }
  static void TearDownTestSuite() {
    delete api_;
    api_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(loaded_); }

  // The page read in mode psm, or only the rectangle when block is given.
  static std::string Read(Pix *pix, PageSegMode psm, const Block *block = nullptr) {
    api_->SetPageSegMode(psm);
    api_->ClearAdaptiveClassifier();
    api_->SetImage(pix);
    if (block != nullptr) {
      const int pad = 20;
      api_->SetRectangle(block->left - pad, block->top - pad, block->right - block->left + 2 * pad,
                         block->bottom - block->top + 2 * pad);
    }
    char *text = api_->GetUTF8Text();
    const std::string read = text != nullptr ? text : "";
    delete[] text;
    return read;
  }

  static ZorvBaseAPI *api_;
  static bool loaded_;
};
ZorvBaseAPI *LayoutPages::api_ = nullptr;
bool LayoutPages::loaded_ = false;

double CharacterError(const std::string &truth, const std::string &read) {
  const std::string want = Normalised(truth);
  return want.empty() ? 0.0 : 100.0 * EditDistance(want, Normalised(read)) / want.size();
}

std::string Truth(const DrawnPage &page) {
  std::string text;
  for (const Block &block : page.blocks) {
    text += block.text;
  }
  return text;
}

// The automatic layout's character error on the page against its truth in
// reading order, and the same for the blocks read one by one in the
// single-block mode; the reading goes to read.
struct Readings {
  double automatic = 0;
  double by_blocks = 0;
  std::string read;
  std::string read_by_blocks;
};

Readings ReadBoth(Pix *pix, const DrawnPage &page,
                  std::string (*read)(Pix *, PageSegMode, const Block *)) {
  Readings r;
  r.read = read(pix, kPsmAuto, nullptr);
  for (const Block &block : page.blocks) {
    r.read_by_blocks += read(pix, kPsmSingleBlock, &block);
  }
  const std::string truth = Truth(page);
  r.automatic = CharacterError(truth, r.read);
  r.by_blocks = CharacterError(truth, r.read_by_blocks);
  return r;
}

// Reads the page both ways, prints both errors and checks them: the
// automatic layout within a point of the blocks read one by one, and below
// bound. The page's image is freed.
Readings ExpectReadAsItsBlocks(const char *name, DrawnPage *page, double bound,
                               std::string (*read)(Pix *, PageSegMode, const Block *)) {
  const Readings r = ReadBoth(page->pix, *page, read);
  page->pix.destroy();
  printf("%-36s char%% automatic %5.2f, block by block %5.2f\n", name, r.automatic, r.by_blocks);
  EXPECT_LE(r.automatic, r.by_blocks + 1.0) << r.read;
  EXPECT_LE(r.automatic, bound) << r.read;
  return r;
}

// The automatic layout's readings of the pages against the same blocks read
// one by one, within a point of character error, and below bound.
void ExpectColumnOrder(const std::vector<ColumnsCase> &cases, double bound,
                       std::string (*read)(Pix *, PageSegMode, const Block *)) {
  for (const ColumnsCase &c : cases) {
    SCOPED_TRACE(c.name);
    DrawnPage page = ColumnsPage(c);
    ASSERT_TRUE(page.drawn);
    const Readings r = ExpectReadAsItsBlocks(c.name, &page, bound, read);
    if (c.page_number) {
      // Moved between the columns it costs too few characters to show.
      const std::vector<std::string> words = Words(r.read);
      EXPECT_TRUE(!words.empty() && words.back() == "17") << r.read;
    }
  }
}

TEST_F(LayoutPages, ColumnsReadInColumnOrder) {
  ExpectColumnOrder(
      {
          {"roman11 two 0.20in", kNimbusRoman, 11, 2, 0.20},
          {"roman11 two 0.25in", kNimbusRoman, 11, 2, 0.25},
          {"roman11 two 0.33in", kNimbusRoman, 11, 2, 0.33},
          {"roman11 two 0.60in", kNimbusRoman, 11, 2, 0.60},
          {"libsans10 two 24pt", kLiberationSans, 10, 2, 1.0 / 3},
          {"libserif9 three 0.25in", kLiberationSerif, 9, 3, 0.25},
          {"sans9 three 0.40in", kNimbusSans, 9, 3, 0.40},
          {"roman10 justified two 0.25in", kNimbusRoman, 10, 2, 0.25, true},
          {"libserif10 justified three 0.30in", kLiberationSerif, 10, 3, 0.30, true},
          {"roman11 heading and intro", kNimbusRoman, 11, 2, 0.30, false, true},
          {"libserif11 heading and page number", kLiberationSerif, 11, 2, 0.25, false, true, true},
      },
      0.5, &Read);
}

// A heading and intro across the page over two columns where the right
// column's lines reach the intro's right edge: the right column then has
// tab vectors on both sides, the left column (ragged, and short here) has
// none on its right, and the layout first found holds only the intro's
// wide column and the right column, which that wide column could hold.
// The right column starts on a gutter, so it stays a layout of its own and
// takes in the left column's lines.
TEST_F(LayoutPages, AHeadingAndIntroOverTwoColumns) {
  ExpectColumnOrder(
      {
          {"roman10 heading, left 4 lines 0.30in", kNimbusRoman, 10, 2, 0.30, false, true, false,
           4},
          {"roman10 heading, left 6 lines 0.40in", kNimbusRoman, 10, 2, 0.40, false, true, false,
           6},
          {"roman11 heading, left 6 lines 0.20in", kNimbusRoman, 11, 2, 0.20, false, true, false,
           6},
          {"roman12 heading, left 8 lines 0.60in", kNimbusRoman, 12, 2, 0.60, false, true, false,
           8},
          {"roman9 heading, left 4 lines 0.25in", kNimbusRoman, 9, 2, 0.25, false, true, false, 4},
          {"libserif11 heading, left 6 lines 0.30in", kLiberationSerif, 11, 2, 0.30, false, true,
           false, 6},
          {"libserif9 heading, left 8 lines 0.60in", kLiberationSerif, 9, 2, 0.60, false, true,
           false, 8},
          {"sans10 heading, left 4 lines 0.20in", kNimbusSans, 10, 2, 0.20, false, true, false, 4},
          {"libsans11 heading, left 6 lines 0.20in", kLiberationSans, 11, 2, 0.20, false, true,
           false, 6},
          // A condensed face and one of fixed pitch.
          {"narrow9.5 heading, left 5 lines 0.35in", kNimbusSansNarrow, 9.5, 2, 0.35, false, true,
           false, 5},
          {"libmono12 heading, left 5 lines 0.35in", kLiberationMono, 12, 2, 0.35, false, true,
           false, 5},
          // The left column the longer.
          {"roman10 heading 0.40in", kNimbusRoman, 10, 2, 0.40, false, true},
          {"roman9 heading 0.20in", kNimbusRoman, 9, 2, 0.20, false, true},
          {"libserif11 heading 0.40in", kLiberationSerif, 11, 2, 0.40, false, true},
          {"roman12 heading, left 14 lines 0.30in", kNimbusRoman, 12, 2, 0.30, false, true, false,
           14},
      },
      0.5, &Read);
}

// A page number alone under the columns is read after them, not between
// the first column and the second.
TEST_F(LayoutPages, APageNumberUnderColumnsIsReadLast) {
  ExpectColumnOrder(
      {
          {"sans10 0.35in page number", kNimbusSans, 10, 2, 0.35, false, false, true},
          {"roman11 0.60in page number", kNimbusRoman, 11, 2, 0.60, false, false, true},
          {"libserif9 three 0.25in page number", kLiberationSerif, 9, 3, 0.25, false, false, true},
      },
      0.5, &Read);
}

// Where a page number stands at the foot, if there is one.
enum class Number { kNone, kCentre, kLeft, kRight };

struct LoneLastLineCase {
  const char *name;
  const char *face;
  double points;
  int columns;
  double gutter_inches;
  bool heading;                  // a heading and an intro across the columns
  int lone_column;               // this column ends with the first line of a new paragraph
  int shorter_by;                // the other columns end this many lines higher still
  Number number = Number::kNone; // a page number three sizes below the lowest line
  int indent = 0;                // the lone line starts this many sizes in
};

// Columns whose lowest line is a column's own: the lone first line of a
// third paragraph in lone_column, below the ends of the other columns. It
// must be read with its column, not after the last column as a page
// number is.
DrawnPage LoneLastLinePage(const LoneLastLineCase &c) {
  constexpr int kMargin = 150;
  constexpr int kWidth = 2400;
  const int size = Pixels(c.points);
  const int pitch = size * 6 / 5;
  const int gutter = static_cast<int>(c.gutter_inches * kDpi + 0.5);
  const int column_width = (kWidth - 2 * kMargin - (c.columns - 1) * gutter) / c.columns;
  DrawnPage page = NewPage(kWidth, 3300);
  const int top = PageTop(&page, c.face, size, c.heading);
  // The lone column: two paragraphs, then the first line of the next.
  const int lone_left = kMargin + c.lone_column * (column_width + gutter);
  std::vector<Block> columns(c.columns);
  const int lone_baseline = DrawParagraphs(&page, &columns[c.lone_column], c.face, size,
                                           {kProse[0], kProse[1]}, lone_left, column_width, top) +
                            pitch / 2;
  const int indent = c.indent * size;
  DrawLine(&page, &columns[c.lone_column], c.face, size,
           WrapWords(kProse[2], c.face, size, column_width - indent)[0], lone_left + indent,
           lone_baseline);
  const int lone_lines = (lone_baseline - top - pitch) / pitch;
  // The others: lines of two more paragraphs, shorter_by fewer than the
  // lone column's two paragraphs.
  int other = 0;
  for (int column = 0; column < c.columns; ++column) {
    if (column == c.lone_column) {
      continue;
    }
    std::vector<std::string> lines = WrapWords(kProse[3 + other], c.face, size, column_width);
    const std::vector<std::string> more = WrapWords(kProse[4 + other], c.face, size, column_width);
    lines.insert(lines.end(), more.begin(), more.end());
    ++other;
    const int left = kMargin + column * (column_width + gutter);
    const int count = std::min(static_cast<int>(lines.size()), lone_lines - c.shorter_by);
    for (int i = 0; i < count; ++i) {
      DrawLine(&page, &columns[column], c.face, size, lines[i], left, top + i * pitch);
    }
  }
  for (const Block &block : columns) {
    page.blocks.push_back(block);
  }
  if (c.number != Number::kNone) {
    const int width = TextWidth(c.face, size, "17");
    const int left = c.number == Number::kCentre ? (kWidth - width) / 2
                     : c.number == Number::kLeft ? kMargin
                                                 : kWidth - kMargin - width;
    Block number;
    DrawLine(&page, &number, c.face, size, "17", left, lone_baseline + size * 3);
    page.blocks.push_back(number);
  }
  return page;
}

// A column's own last line below the other columns' ends is read with its
// column; a page number below it still comes last.
TEST_F(LayoutPages, AColumnsLoneLastLineIsReadWithItsColumn) {
  const LoneLastLineCase cases[] = {
      {"roman11 heading, left lone 0.30in", kNimbusRoman, 11, 2, 0.30, true, 0, 1},
      {"libserif10 heading, left lone 0.25in", kLiberationSerif, 10, 2, 0.25, true, 0, 1},
      {"sans12 heading, left lone 0.40in", kNimbusSans, 12, 2, 0.40, true, 0, 1},
      {"libsans9 left lone 0.20in", kLiberationSans, 9, 2, 0.20, false, 0, 1},
      {"roman10 left lone, right shorter 0.60in", kNimbusRoman, 10, 2, 0.60, false, 0, 4},
      {"libserif11 right shorter 0.33in", kLiberationSerif, 11, 2, 0.33, false, 0, 3},
      {"sans10 three, first lone 0.25in", kNimbusSans, 10, 3, 0.25, false, 0, 1},
      {"libserif9 three, middle lone 0.30in", kLiberationSerif, 9, 3, 0.30, false, 1, 2},
      {"roman11 heading, left lone, number 0.30in", kNimbusRoman, 11, 2, 0.30, true, 0, 1,
       Number::kCentre},
      {"libsans10 left lone, number at left 0.25in", kLiberationSans, 10, 2, 0.25, false, 0, 2,
       Number::kLeft},
      {"roman10 left lone, number at right 0.40in", kNimbusRoman, 10, 2, 0.40, false, 0, 5,
       Number::kRight},
      {"libserif10 three, middle lone, number 0.25in", kLiberationSerif, 10, 3, 0.25, false, 1, 1,
       Number::kCentre},
      {"roman10 left lone indented 0.30in", kNimbusRoman, 10, 2, 0.30, false, 0, 1, Number::kNone,
       2},
      {"libsans11 heading, three, middle lone indented 0.25in", kLiberationSans, 11, 3, 0.25, true,
       1, 2, Number::kNone, 2},
  };
  for (const LoneLastLineCase &c : cases) {
    SCOPED_TRACE(c.name);
    DrawnPage page = LoneLastLinePage(c);
    ASSERT_TRUE(page.drawn);
    const Readings r = ExpectReadAsItsBlocks(c.name, &page, 0.5, &Read);
    if (c.number != Number::kNone) {
      const std::vector<std::string> words = Words(r.read);
      EXPECT_TRUE(!words.empty() && words.back() == "17") << r.read;
    }
  }
}

// Justified columns under a heading and a justified intro, with a page
// number at the foot, in proportional faces.
TEST_F(LayoutPages, JustifiedColumnsUnderAnIntroWithAPageNumber) {
  ExpectColumnOrder(
      {
          {"roman10 justified intro 0.22in", kNimbusRoman, 10, 2, 0.22, true, true, true},
          {"libserif9.5 justified intro 0.22in", kLiberationSerif, 9.5, 2, 0.22, true, true, true},
          {"libsans11 justified intro 0.30in", kLiberationSans, 11, 2, 0.30, true, true, true},
          {"sans12 justified intro 0.40in", kNimbusSans, 12, 2, 0.40, true, true, true},
      },
      0.5, &Read);
}

// Still read out of order (automatic 2-9 % against 0.5-0.7 % block by
// block), with or without the page number: in a monospaced face the
// justified intro is already in pieces before the columns are found.
// Every first word of three letters ("The", "and", "the") ends at the same
// x, so the line starts of the left column give a right-aligned tab vector
// at x=219 whose top reaches into the intro and cuts its last line's "The"
// off; the intro's first two lines come apart at the wide gap after
// "river." and after "books,", where a justified monospaced line leaves a
// glyph cell's blank, a space and the spread. The pieces make blocks of
// their own and read before or after the rest of their lines. A page
// number in the gutter adds a ragged right tab vector from the number up
// the gutter into the right column's last lines (8.5 % against 5.3 %
// without it at 9.5 pt and 0.22 in).
TEST_F(LayoutPages, DISABLED_JustifiedMonospacedColumnsUnderAnIntroWithAPageNumber) {
  ExpectColumnOrder(
      {
          {"libmono9.5 justified intro 0.22in", kLiberationMono, 9.5, 2, 0.22, true, true, true},
          {"libmono9.5 justified intro 0.22in, no page number", kLiberationMono, 9.5, 2, 0.22, true,
           true, false},
          {"libmono9.5 justified intro 0.22in, page number left", kLiberationMono, 9.5, 2, 0.22,
           true, true, true, INT_MAX, -1},
          {"libmono9.5 justified intro 0.22in, page number right", kLiberationMono, 9.5, 2, 0.22,
           true, true, true, INT_MAX, 1},
          {"libmono11 justified intro 0.20in", kLiberationMono, 11, 2, 0.20, true, true, true},
          {"libmono9 justified intro 0.40in", kLiberationMono, 9, 2, 0.40, true, true, true},
          {"nimbusmono10 justified intro 0.25in", kNimbusMono, 10, 2, 0.25, true, true, true},
          {"nimbusmono12 justified intro 0.30in", kNimbusMono, 12, 2, 0.30, true, true, true},
      },
      1.0, &Read);
}

// Draws each case's page and reads it both ways, within a point of the
// blocks read one by one and below half a point.
template <typename Case, typename Draw>
void ExpectEachReadAsItsBlocks(const std::vector<Case> &cases, Draw draw,
                               std::string (*read)(Pix *, PageSegMode, const Block *)) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DrawnPage page = draw(c);
    ASSERT_TRUE(page.drawn);
    ExpectReadAsItsBlocks(c.name, &page, 0.5, read);
  }
}

struct SpannedHeadingCase {
  const char *name;
  const char *face;
  double points;
  double gutter_inches;
  int third_lines; // how many lines the short third column has
};

void ExpectSpannedHeadingOrder(const std::vector<SpannedHeadingCase> &cases,
                               std::string (*read)(Pix *, PageSegMode, const Block *)) {
  ExpectEachReadAsItsBlocks(
      cases,
      [](const SpannedHeadingCase &c) {
        return SpannedHeadingPage(c.face, c.points, c.gutter_inches, c.third_lines);
      },
      read);
}

// A heading over the last two of three columns is as wide as a column
// layout of its own; the columns under it keep the gutter between them and
// read one after another, the heading before the second.
TEST_F(LayoutPages, AHeadingOverTwoOfThreeColumns) {
  ExpectSpannedHeadingOrder(
      {
          {"sans10 spanned heading 0.30in", kNimbusSans, 10, 0.30, 5},
          {"roman11 spanned heading 0.25in", kNimbusRoman, 11, 0.25, 5},
          {"libserif10 spanned heading 0.20in", kLiberationSerif, 10, 0.20, 6},
          {"libsans11 spanned heading 0.25in", kLiberationSans, 11, 0.25, 4},
          {"roman10 spanned heading 0.25in", kNimbusRoman, 10, 0.25, 9},
      },
      &Read);
}

// A third column of two or three lines has too few aligned line starts for
// a tab vector of its own (four are needed); the white band beside it, down
// the whole second column, gives it its edge, and the second and third
// columns' lines are not read together.
TEST_F(LayoutPages, AHeadingOverTwoOfThreeColumnsOverAVeryShortColumn) {
  ExpectSpannedHeadingOrder(
      {
          {"sans10 spanned heading 0.30in, 3 lines", kNimbusSans, 10, 0.30, 3},
          {"libserif9 spanned heading 0.25in, 3 lines", kLiberationSerif, 9, 0.25, 3},
          {"libsans9 spanned heading 0.35in, 3 lines", kLiberationSans, 9, 0.35, 3},
          {"roman9 spanned heading 0.33in, 2 lines", kNimbusRoman, 9, 0.33, 2},
          {"libserif12 spanned heading 0.20in, 2 lines", kLiberationSerif, 12, 0.20, 2},
          {"sans12 spanned heading 0.60in, 3 lines", kNimbusSans, 12, 0.60, 3},
          {"libsans10 spanned heading 0.30in, 2 lines", kLiberationSans, 10, 0.30, 2},
      },
      &Read);
}

// The same with no heading: a second column of two or three lines beside
// the top of a long first one is read after it, not line by line with it,
// also on a page cropped close to the text, whose edges are no lines.
TEST_F(LayoutPages, AVeryShortColumnBesideALongOne) {
  struct Case {
    const char *name;
    const char *face;
    double points;
    double gutter_inches;
    int second_lines;
    int margin = 150;
  };
  ExpectEachReadAsItsBlocks(
      std::vector<Case>{
          {"roman10 short second 0.25in, 2 lines", kNimbusRoman, 10, 0.25, 2},
          {"libsans11 short second 0.50in, 3 lines", kLiberationSans, 11, 0.50, 3},
          {"libserif9 short second 0.33in, 3 lines", kLiberationSerif, 9, 0.33, 3},
          {"sans12 short second 1.00in, 2 lines", kNimbusSans, 12, 1.00, 2},
          {"roman10 short second 0.25in, 2 lines, cropped", kNimbusRoman, 10, 0.25, 2, 30},
          {"libsans11 short second 0.50in, 3 lines, cropped", kLiberationSans, 11, 0.50, 3, 40},
      },
      [](const Case &c) {
        return ShortSecondColumnPage(c.face, c.points, c.gutter_inches, c.second_lines, c.margin);
      },
      &Read);
}

struct TableCase {
  const char *name;
  const char *face;
  double points;
  bool numbers;
  bool second_column;
};

void ExpectRowByRow(const std::vector<TableCase> &cases,
                    std::string (*read)(Pix *, PageSegMode, const Block *)) {
  ExpectEachReadAsItsBlocks(
      cases,
      [](const TableCase &c) { return TablePage(c.face, c.points, c.numbers, c.second_column); },
      read);
}

// The cells' edges line up as a column's do, but the table's gaps are no
// gutters: the column reads paragraph, table row by row, paragraph, and the
// column beside it after.
TEST_F(LayoutPages, TablesInsideAColumnReadRowByRow) {
  ExpectRowByRow(
      {
          {"left cells, one column", kNimbusRoman, 10, false, false},
          {"numbers, one column", kLiberationSans, 10, true, false},
          {"left cells, beside a column", kNimbusRoman, 10, false, true},
      },
      &Read);
}

// The numbers' right edges give the page a common width that the column
// beside the table has too, over its first lines; the column still takes
// in its longer lines, for they start on the same gutter.
TEST_F(LayoutPages, ATableOfNumbersBesideAColumnReadsRowByRow) {
  ExpectRowByRow({{"numbers, beside a column", kLiberationSerif, 10, true, true}}, &Read);
}

// Rows of cells of a few words start on one x across a wide white band
// like a very short column, but they are a table: the prose beside them is
// no column; or four left cells are, but the paragraphs cross the band
// just above and below the rows, the right cells are a word or two, or
// they fill all but one of the rows. They read row by row.
TEST_F(LayoutPages, ShortRowsOfProseCellsReadRowByRow) {
  struct Case {
    const char *name;
    const char *face;
    double points;
    int rows;
    bool paragraph_after;
    int right_rows = -1; // every row
    bool short_cells = false;
  };
  ExpectEachReadAsItsBlocks(
      std::vector<Case>{
          {"two rows at the foot", kNimbusRoman, 10, 2, false},
          {"three rows at the foot", kLiberationSans, 11, 3, false},
          {"three rows between paragraphs", kLiberationSerif, 10, 3, true},
          {"three of four right cells between paragraphs", kNimbusRoman, 10, 4, true, 3},
          {"two of four right cells between paragraphs", kLiberationSans, 11, 4, true, 2},
          {"short right cells at the foot", kLiberationSerif, 10, 4, false, 3, true},
          {"two short right cells at the foot", kNimbusSans, 11, 4, false, 2, true},
          {"three of four right cells at the foot", kNimbusRoman, 10, 4, false, 3},
      },
      [](const Case &c) {
        return ProseCellsPage(c.face, c.points, c.rows, c.paragraph_after, c.right_rows,
                              c.short_cells);
      },
      &Read);
}

// How many of the labels the reading holds in their order: each is looked
// for after the last one found; a label misread as another word is passed
// over.
int LabelsInOrder(const std::string &read, const std::vector<std::string> &labels) {
  const std::vector<std::string> words = Words(read);
  auto next = words.begin();
  int found = 0;
  for (const std::string &label : labels) {
    auto at = std::find(next, words.end(), label);
    if (at != words.end()) {
      ++found;
      next = at + 1;
    }
  }
  return found;
}

TEST_F(LayoutPages, HangingLabelsAreKeptOnTheirEntries) {
  struct Case {
    const char *name;
    const char *face;
    double points;
    bool letters;
  };
  const Case cases[] = {
      {"letters, roman 11", kNimbusRoman, 11, true},
      {"numbers, roman 11", kNimbusRoman, 11, false},
      {"letters, liberation sans 10", kLiberationSans, 10, true},
      {"numbers, liberation serif 10", kLiberationSerif, 10, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DrawnPage page = LabelPage(c.face, c.points, c.letters);
    ASSERT_TRUE(page.drawn);
    std::vector<std::string> labels;
    for (int i = 0; i < (c.letters ? 15 : 12); ++i) {
      labels.push_back(c.letters ? std::string(1, static_cast<char>('A' + i)) + "."
                                 : std::to_string(i + 1) + ".");
    }
    const Readings r = ExpectReadAsItsBlocks(c.name, &page, 0.5, &Read);
    const int kept = LabelsInOrder(r.read, labels);
    const int kept_by_blocks = LabelsInOrder(r.read_by_blocks, labels);
    printf("%-36s labels %d (block by block %d) of %zu\n", c.name, kept, kept_by_blocks,
           labels.size());
    // Every label the blocks give, on its line: a misread one is the
    // classifier's, not the layout's.
    EXPECT_GE(kept, kept_by_blocks) << r.read;
    EXPECT_GE(kept + 1, static_cast<int>(labels.size())) << r.read;
  }
}

// A change log as a printer lays out a text file: a title in the middle,
// then under each release a heading and its changes, every change a line
// that starts with "- ", in a monospaced face on letter paper with an inch
// of margin at the left and three quarters of one at the top, a blank line
// between the releases.
const char *const kChangeLog[] = {
    "",
    "Changes in 3.2.1 (14 Feb 2023)",
    "- Fix a crash when the input file is empty",
    "- Correct the order of pages in a merged report",
    "- Repair the help text of the print command",
    "- Make the tests pass on machines with many cores",
    "- Avoid reading past the end of a short header",
    "- Check the length of every name before it is copied",
    "- Remove an old script that nobody uses any more",
    "- Update the list of supported systems",
    "",
    "Changes in 3.2.0 (2 Oct 2022)",
    "- Add an option to keep the original file times",
    "- Allow the output folder to be given more than once",
    "- Speed up the search for repeated lines by a factor of three",
    "- Fix a bug that lost the last line of a file without a newline",
    "- Handle names that contain spaces or quotes",
    "- Report the line number of a syntax error",
    "- Write temporary files next to the output, not in the home folder",
    "- Document the return values of the library functions",
    "- Use the same rounding for prices in every report",
    "- Reduce the memory needed to sort very large files",
    "- Avoid a warning from newer compilers in the parser",
    "",
    "Changes in 3.1.4 (19 Jun 2022)",
    "- Fix the count of skipped records in the summary",
    "- Keep the case of file names on systems that ignore it",
    "- Correct a typo in the manual page",
    "- Stop the progress bar from flickering on slow terminals",
    "- Make the build work again with older versions of make",
    "- Close every open file before the program exits",
    "- Print a clear message when the disk is full",
    "",
    "Changes in 3.1.3 (7 Mar 2022)",
    "- Repair the import of tables with empty cells",
    "- Accept dates with two digit years again",
    "- Fix a leak of memory in the network code",
    "- Limit the number of retries after a failed download",
    "- Show the version number in the first line of the log",
    "- Use a lock to keep two copies from writing at once",
    "- Clean up the code that reads the settings file",
    "- Add tests for the new date functions",
    "",
    "Changes in 3.1.2 (30 Nov 2021)",
    "- Fix a hang when the server closes the connection early",
    "- Correct the width of the columns in the text report",
    "- Avoid a division by zero for empty groups",
    "- Make the error messages easier to read",
    "- Allow comments at the end of a settings line",
    "- Check the return value of every write",
    "- Update the examples in the tutorial",
    "- Remove a duplicate entry from the index",
    "",
    "Changes in 3.1.1 (12 Aug 2021)",
    "- Fix a wrong total when two records share a key",
    "- Restore the old behaviour of the quiet option",
    "- Guard against very long lines in the input",
    "- Add a note on how to report a bug",
    "- Speed up the start of the program on large folders",
    "- Keep the sort stable for equal values",
};

// The change log in face at points: every change's "-" made mark, and with
// tab > 0 the mark drawn alone and the change tab pixels right of it, as a
// word processor sets a list with a tab after the mark.
DrawnPage ChangeLogPage(const char *face, double points, const std::string &marks_text = "-",
                        int tab = 0) {
  const std::vector<std::string> marks = Words(marks_text);
  int section = -1;
  constexpr int kLeft = kDpi;        // an inch
  constexpr int kTop = kDpi * 3 / 4; // three quarters of an inch
  constexpr int kPageWidth = kDpi * 17 / 2;
  const int size = Pixels(points);
  // The printer's line pitch: 1.17 times the point size.
  const int pitch = Pixels(points * 1.17);
  // Letter paper, longer where a larger size runs past its foot: the
  // printer's second page, joined on.
  const int lines = static_cast<int>(std::size(kChangeLog)) + 1;
  DrawnPage page = NewPage(kPageWidth, std::max(kDpi * 11, kTop + lines * pitch + kDpi / 2));
  Block block;
  int baseline = kTop + size;
  const std::string title = "Release notes of the report tools";
  DrawLine(&page, &block, face, size, title,
           kLeft + (kPageWidth - 2 * kLeft - TextWidth(face, size, title)) / 2, baseline);
  for (const char *line : kChangeLog) {
    baseline += pitch;
    if (line[0] == 'C') {
      ++section;
    }
    if (line[0] == '-') {
      const std::string change = line + 2;
      const std::string &mark = marks[section % marks.size()];
      if (tab > 0) {
        DrawLine(&page, &block, face, size, mark, kLeft, baseline, false);
        DrawLine(&page, &block, face, size, change, kLeft + tab, baseline, false);
        block.text += mark + " " + change + "\n";
      } else {
        DrawLine(&page, &block, face, size, mark + " " + change, kLeft, baseline);
      }
    } else if (*line != '\0') {
      DrawLine(&page, &block, face, size, line, kLeft, baseline);
    }
  }
  page.blocks.push_back(block);
  return page;
}

// The text with every en dash made a hyphen.
std::string HyphensForDashes(std::string text);

// The lines of text whose first word is one of marks, with more words after
// it; a hyphen and an en dash count as one (which of the two a hyphen reads
// as is the classifier's matter).
int MarkedLines(const std::string &text, const std::string &marks) {
  const std::vector<std::string> wanted = Words(HyphensForDashes(marks));
  int count = 0;
  std::istringstream lines(HyphensForDashes(text));
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> words = Words(line);
    if (words.size() > 1 && std::find(wanted.begin(), wanted.end(), words[0]) != wanted.end()) {
      ++count;
    }
  }
  return count;
}

// The text with every en dash made a hyphen.
std::string HyphensForDashes(std::string text) {
  const std::string dash = "\u2013";
  for (size_t at = text.find(dash); at != std::string::npos; at = text.find(dash, at)) {
    text.replace(at, dash.size(), "-");
  }
  return text;
}

struct MarkedListCase {
  const char *name;
  const char *face;
  double points;
  const char *mark;
  int tab;      // pixels from the mark to its change, 0 for a printout
  double bound; // character error, a little above what every mode reaches
  std::vector<PageSegMode> modes;
};

// Reads the change log of each case in its modes with read: every change
// keeps its mark on its line, and the text is read within the case's bound.
void ExpectMarksKept(const std::vector<MarkedListCase> &cases,
                     const std::function<std::string(Pix *, PageSegMode)> &read_page) {
  int items = 0;
  for (const char *line : kChangeLog) {
    items += line[0] == '-';
  }
  for (const MarkedListCase &c : cases) {
    SCOPED_TRACE(c.name);
    DrawnPage page = ChangeLogPage(c.face, c.points, c.mark, c.tab);
    ASSERT_TRUE(page.drawn);
    const std::string truth = HyphensForDashes(Truth(page));
    for (PageSegMode psm : c.modes) {
      const std::string read = read_page(page.pix, psm);
      const double error = CharacterError(truth, HyphensForDashes(read));
      const int marked = MarkedLines(read, c.mark);
      printf("%-32s psm %d: %d marked lines of %d, char%% %5.2f\n", c.name, psm, marked, items,
             error);
      EXPECT_EQ(marked, items) << "psm " << psm << "\n" << read;
      EXPECT_LE(error, c.bound) << "psm " << psm << "\n" << read;
    }
    page.pix.destroy();
  }
}

const std::vector<PageSegMode> kListModes = {kPsmAuto, kPsmSingleColumn, kPsmSingleBlock};

// In a monospaced printout the blank after a list mark is a whole glyph
// cell and the marks' right edges line up as a tab stop, which keeps each
// mark out of its item's line. Alone at the edge of the text a dash looked
// like vertical text and was lost; stars, pluses and bullets chained top to
// bottom into vertical text, read apart from the items or lost. Every mode
// keeps each mark on its item's line.
TEST_F(LayoutPages, ListDashesOfAMonospacedPrintoutAreKept) {
  // In the unseen faces the classifier reads some "l" as "1".
  ExpectMarksKept(
      {
          {"dejavu sans mono 9", kDejaVuSansMono, 9, "-", 0, 0.3, kListModes},
          {"liberation mono 9", kLiberationMono, 9, "-", 0, 1.5, kListModes},
          {"nimbus mono 9", kNimbusMono, 9, "-", 0, 1.0, kListModes},
          {"dejavu sans mono 9 stars", kDejaVuSansMono, 9, "*", 0, 0.3, kListModes},
          {"nimbus mono 8 stars", kNimbusMono, 8, "*", 0, 1.0, kListModes},
          {"dejavu sans mono 9 pluses", kDejaVuSansMono, 9, "+", 0, 0.3, kListModes},
          {"liberation mono 11 pluses", kLiberationMono, 11, "+", 0, 1.0, kListModes},
          {"dejavu sans mono 11 bullets", kDejaVuSansMono, 11, "\u2022", 0, 0.3, kListModes},
      },
      [](Pix *pix, PageSegMode psm) { return Read(pix, psm); });
}

// A word processor's lists: the mark, a tab, the item, a mark of its own
// for each release. The marks down the page made a column of the layout,
// and the lone dashes and bullets in it were dropped in the automatic mode.
TEST_F(LayoutPages, ListMarksBeforeATabAreKept) {
  const std::vector<PageSegMode> modes = {kPsmAuto, kPsmSingleBlock};
  const char kMarks[] = "- \u2013 \u2022 * 1. o";
  ExpectMarksKept(
      {
          {"liberation sans 10 tab 60", kLiberationSans, 10, kMarks, 60, 0.3, modes},
          {"liberation sans 10 tab 80", kLiberationSans, 10, kMarks, 80, 0.3, modes},
      },
      [](Pix *pix, PageSegMode psm) { return Read(pix, psm); });
}

} // namespace
} // namespace zorvangel
