// Drawn pages through the whole column finder with table detection: a ruled
// table and a whitespace table among lines of text each become one table
// block, with the table recognizer and without it.
#include <allheaders.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colfind_pages.h"
#include "polyblk.h"
#include "tablefind.h"

namespace zorvangel {
namespace {

namespace page = testing_colfind;
using testing_colfind::LayoutRun;

// A page with six lines of text, a table, and six more lines.
Image TablePage(bool ruled) {
  testing_layout::Page pix(page::kPageWidth, page::kPageHeight);
  L_Bmf *bmf = bmfCreate(nullptr, 10);
  for (int i = 0; i < 6; ++i) {
    page::TextLine(&pix, bmf, 300, 300 + page::kLineStep * i, page::Sentence(i));
  }
  const int left = 300;
  const int top = 800;
  const int cell_w = 500;
  const int cell_h = ruled ? 120 : 70;
  const int rows = ruled ? 3 : 6;
  const int columns = 3;
  if (ruled) {
    for (int row = 0; row <= rows; ++row) {
      pix.Fill(left, top + row * cell_h, columns * cell_w, 4);
    }
    for (int col = 0; col <= columns; ++col) {
      pix.Fill(left + col * cell_w, top, 4, rows * cell_h + 4);
    }
  }
  const char *const kCells[] = {"Item", "Count", "Price"};
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < columns; ++col) {
      page::TextLine(&pix, bmf, left + col * cell_w + 40, top + row * cell_h + 75, kCells[col]);
    }
  }
  const int below = top + rows * cell_h + 150;
  for (int i = 0; i < 6; ++i) {
    page::TextLine(&pix, bmf, 300, below + page::kLineStep * i, page::Sentence(i + 2));
  }
  bmfDestroy(&bmf);
  return pix.pix().copy();
}

// Sets the recognizer switch for one test and puts it back.
class ScopedRecognizer {
 public:
  explicit ScopedRecognizer(bool on) : saved_(textord_tablefind_recognize_tables) {
    textord_tablefind_recognize_tables = on;
  }
  ScopedRecognizer(const ScopedRecognizer &) = delete;
  ScopedRecognizer &operator=(const ScopedRecognizer &) = delete;
  ~ScopedRecognizer() { textord_tablefind_recognize_tables = saved_; }

 private:
  bool saved_;
};

TEST(TableDetectionPage, EachTableIsOneTableBlockAndTextLinesAreNot) {
  for (bool ruled : {true, false}) {
    for (bool recognize : {false, true}) {
      ScopedRecognizer switch_(recognize);
      Image pix = TablePage(ruled);
      LayoutRun run(pix, 3);
      pix.destroy();
      ASSERT_TRUE(run.analysed);
      int tables = 0;
      std::string blocks;
      BLOCK_IT it(&run.blocks);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        const BLOCK *block = it.data();
        const TBOX &box = block->pdblk.bounding_box();
        PolyBlockType type = block->pdblk.poly_block()->isA();
        blocks += std::to_string(type) + ":(" + std::to_string(box.left()) + "," +
                  std::to_string(box.bottom()) + ")-(" + std::to_string(box.right()) + "," +
                  std::to_string(box.top()) + ") ";
        if (type == PBT_TABLE) {
          ++tables;
          // The table block lies on the table (image rows 800 to 1160 or
          // 1220) and reaches none of the text lines, 150 rows away.
          const int table_top = page::kPageHeight - 800;
          const int table_bottom = page::kPageHeight - (ruled ? 1160 : 1220);
          EXPECT_LT(box.top(), table_top + 100) << blocks;
          EXPECT_GT(box.top(), table_top - 150) << blocks;
          EXPECT_GT(box.bottom(), table_bottom - 100) << blocks;
          EXPECT_LT(box.bottom(), table_bottom + 150) << blocks;
        }
      }
      EXPECT_EQ(tables, 1) << "ruled " << ruled << " recognizer " << recognize << ": " << blocks;
    }
  }
}

} // namespace
} // namespace zorvangel
