// Layout analysis of a drawn page through the API: in the automatic mode
// each table on the page comes out as one table block, with the table
// recognizer and without it, and the text lines around it do not.
#include <allheaders.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "baseapi.h"
#include "scoped_temp_dir.h"
#include "tiny_page.h"

namespace zorvangel {
namespace {

const char *const kLines[] = {
    "The quick brown fox jumps over the lazy dog again",
    "and again until the page holds enough lines of text",
    "to be read as one column of flowing text above and",
    "below the table that stands in the middle of it all",
};

// A 300-dpi page: four lines of text, a table of three columns (ruled, or
// set apart by whitespace), four more lines.
Image DrawTablePage(bool ruled) {
  Pix *pix = pixCreate(2400, 2400, 1);
  L_Bmf *bmf = bmfCreate(nullptr, 10);
  l_int32 width = 0;
  l_int32 overflow = 0;
  for (int i = 0; i < 4; ++i) {
    pixSetTextline(pix, bmf, kLines[i], 1, 300, 300 + 55 * i, &width, &overflow);
  }
  const int left = 300, top = 700, cell_w = 500;
  const int cell_h = ruled ? 120 : 70;
  const int rows = ruled ? 3 : 6;
  if (ruled) {
    for (int row = 0; row <= rows; ++row) {
      pixRasterop(pix, left, top + row * cell_h, 3 * cell_w, 4, PIX_SET, nullptr, 0, 0);
    }
    for (int col = 0; col <= 3; ++col) {
      pixRasterop(pix, left + col * cell_w, top, 4, rows * cell_h + 4, PIX_SET, nullptr, 0, 0);
    }
  }
  const char *const kCells[] = {"Item", "Count", "Price"};
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < 3; ++col) {
      pixSetTextline(pix, bmf, kCells[col], 1, left + col * cell_w + 40, top + row * cell_h + 75,
                     &width, &overflow);
    }
  }
  const int below = top + rows * cell_h + 150;
  for (int i = 0; i < 4; ++i) {
    pixSetTextline(pix, bmf, kLines[i], 1, 300, below + 55 * i, &width, &overflow);
  }
  bmfDestroy(&bmf);
  pixSetResolution(pix, 300, 300);
  return Image(pix);
}

TEST(TableLayout, TheIteratorReportsOneTableBlockPerTable) {
  ScopedTempDir dir("tablelayout");
  ASSERT_FALSE(WriteTinyGlyphLanguage(dir.str(), "tiny").empty());
  for (bool ruled : {true, false}) {
    for (const char *recognize : {"0", "1"}) {
      ZorvBaseAPI api;
      ASSERT_EQ(api.Init(dir.str().c_str(), "tiny", kOemLstmOnly), 0);
      ASSERT_TRUE(api.SetVariable("textord_tablefind_recognize_tables", recognize));
      api.SetPageSegMode(kPsmAuto);
      Image page = DrawTablePage(ruled);
      api.SetImage(page);
      page.destroy();
      std::unique_ptr<PageIterator> it(api.AnalyseLayout());
      ASSERT_NE(it, nullptr);
      int tables = 0;
      int text_blocks = 0;
      std::string blocks;
      do {
        int left = 0, top = 0, right = 0, bottom = 0;
        it->BoundingBox(RIL_BLOCK, &left, &top, &right, &bottom);
        const PolyBlockType type = it->BlockType();
        blocks +=
            std::to_string(type) + ":" + std::to_string(top) + "-" + std::to_string(bottom) + " ";
        if (type == PBT_TABLE) {
          ++tables;
          // Image rows: the table runs from 700 to 1060 or 1120.
          EXPECT_GT(top, 600);
          EXPECT_LT(bottom, 1250);
        } else if (PTIsTextType(type)) {
          ++text_blocks;
        }
      } while (it->Next(RIL_BLOCK));
      EXPECT_EQ(tables, 1) << "ruled " << ruled << " recognizer " << recognize << ": " << blocks;
      EXPECT_GE(text_blocks, 1) << blocks;
    }
  }
}

} // namespace
} // namespace zorvangel
