// Word and line images for the line recogniser: box-file lines, word image
// cutting, word boxes grown to their row, and the block of a training line.
#include "lstmwords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <allheaders.h>

#include "imagedata.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "polyblk.h"

namespace zorvangel {
namespace {

TEST(BoxFileLinesTest, TabBoxesEndLinesAndBelongToNone) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::pair<int, int>>>> cases = {
      {{"\t", "a", "b", "\t", "c", "\t", "\t"}, {{1, 3}, {4, 5}}},
      {{"a", "b"}, {{0, 2}}},
      {{"\t", "\t"}, {}},
      {{}, {}},
      {{"a", "\t", "\t", "b"}, {{0, 1}, {3, 4}}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.second, BoxFileLines(c.first));
  }
}

// A page of 1-bit pixels with one black rectangle in image coordinates.
Image PageWithInk(int width, int height, int depth) {
  Image pix(pixCreate(width, height, depth));
  if (depth == 8) {
    pixSetAllArbitrary(pix, 255);
  }
  return pix;
}

TEST(CutRectImageTest, PadsClipsAndMakesEightBit) {
  Image page = PageWithInk(100, 50, 1);
  BLOCK block("", true, 0, 0, 0, 0, 100, 50);
  TBOX revised;
  std::unique_ptr<ImageData> data(CutRectImage(page, TBOX(10, 10, 30, 20), block, 4, &revised));
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(TBOX(6, 6, 34, 24), revised);
  Image piece = data->GetPix();
  ASSERT_NE(nullptr, piece);
  EXPECT_EQ(8, pixGetDepth(piece));
  EXPECT_EQ(28, pixGetWidth(piece));
  EXPECT_EQ(18, pixGetHeight(piece));
  piece.destroy();

  // A box at the page's edge is clipped to the page.
  data.reset(CutRectImage(page, TBOX(90, 40, 100, 50), block, 4, &revised));
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(TBOX(86, 36, 100, 50), revised);

  // Nothing on the page: no image.
  data.reset(CutRectImage(page, TBOX(200, 200, 220, 210), block, 4, &revised));
  EXPECT_EQ(nullptr, data);
  page.destroy();
}

TEST(WidenToRowTest, RowHeightAtTheBoxMiddle) {
  struct Case {
    const char *name;
    double slope, base;
    float x_height, ascenders, descenders;
    TBOX box, widened;
  };
  const std::vector<Case> cases = {
      // Baseline 100 at the middle x = 15: bottom 100 - 6.5, top 100 + 20 + 7.5,
      // both truncated.
      {"flat", 0.0, 100.0, 20.0f, 7.5f, -6.5f, TBOX(10, 100, 20, 110), TBOX(10, 93, 20, 127)},
      // The baseline at the middle (x = 50) of a sloping row, not at its left.
      {"sloping", 0.5, 0.0, 10.0f, 5.0f, -5.0f, TBOX(40, 30, 60, 35), TBOX(40, 20, 60, 40)},
      // Edges the box already passes stay.
      {"taller box", 0.0, 100.0, 20.0f, 5.0f, -5.0f, TBOX(0, 50, 10, 200), TBOX(0, 50, 10, 200)},
      // A row at the top of the largest page: the top stops at the range.
      {"page top", 0.0, 32760.0, 10.0f, 5.0f, -5.0f, TBOX(0, 32756, 10, 32765),
       TBOX(0, 32755, 10, INT16_MAX)},
      {"page bottom", 0.0, -32760.0, 10.0f, 5.0f, -15.0f, TBOX(0, -32760, 10, -32750),
       TBOX(0, -INT16_MAX, 10, -32745)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t xstarts[] = {-32000, 32000};
    double coeffs[] = {0.0, c.slope, c.base};
    ROW row(1, xstarts, coeffs, c.x_height, c.ascenders, c.descenders, 0, 0);
    EXPECT_EQ(c.widened, WidenToRow(c.box, row));
  }
}

TEST(CutRectImageTest, WidestPageKeepsItsEdges) {
  // The padding of a box that reaches the last coordinate must not wrap
  // round: the whole page is still cut, as in the single-word mode.
  const int width = INT16_MAX;
  Image page = PageWithInk(width, 20, 1);
  BLOCK block("", true, 0, 0, 0, 0, width, 20);
  TBOX revised;
  std::unique_ptr<ImageData> data(CutRectImage(page, TBOX(0, 0, width, 20), block, 4, &revised));
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(TBOX(0, 0, width, 20), revised);
  Image piece = data->GetPix();
  ASSERT_NE(nullptr, piece);
  EXPECT_EQ(width, pixGetWidth(piece));
  EXPECT_EQ(20, pixGetHeight(piece));
  piece.destroy();
  page.destroy();
}

TEST(CutRectImageTest, ReRotationTurnsThePiece) {
  struct Case {
    const char *name;
    FCOORD rotation;
    TBOX internal;
    bool vertical;
    int width, height;
  };
  // Internal boxes that the re-rotation brings onto the page at (6,6)..
  const std::vector<Case> cases = {
      {"quarter turn", FCOORD(0.0f, 1.0f), TBOX(10, -30, 30, -20), true, 28, 18},
      {"half turn", FCOORD(-1.0f, 0.0f), TBOX(-30, -20, -10, -10), false, 28, 18},
      {"none", FCOORD(1.0f, 0.0f), TBOX(10, 10, 30, 20), false, 28, 18},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Image page = PageWithInk(200, 200, 8);
    BLOCK block("", true, 0, 0, -100, -100, 100, 100);
    block.set_re_rotation(c.rotation);
    TBOX revised;
    std::unique_ptr<ImageData> data(CutRectImage(page, c.internal, block, 4, &revised));
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(c.vertical, data->vertical());
    TBOX padded = c.internal;
    padded.pad(4, 4);
    EXPECT_EQ(padded, revised) << "the out box is back in internal coordinates";
    Image piece = data->GetPix();
    ASSERT_NE(nullptr, piece);
    EXPECT_EQ(c.width, pixGetWidth(piece));
    EXPECT_EQ(c.height, pixGetHeight(piece));
    piece.destroy();
    page.destroy();
  }
}

TEST(FindLineBlockTest, LargestIntersectionOfATextBlockWins) {
  BLOCK_LIST blocks;
  BLOCK_IT it(&blocks);
  auto *left = new BLOCK("left", true, 0, 0, 0, 0, 60, 100);
  auto *right = new BLOCK("right", true, 0, 0, 40, 0, 200, 100);
  auto *image = new BLOCK("image", true, 0, 0, 0, 0, 200, 100);
  image->pdblk.set_poly_block(new POLY_BLOCK(TBOX(0, 0, 200, 100), PBT_FLOWING_IMAGE));
  it.add_to_end(image);
  it.add_to_end(left);
  it.add_to_end(right);
  // Overlaps both text blocks, the right one more.
  EXPECT_EQ(right, FindLineBlock(TBOX(30, 10, 150, 20), &blocks));
  EXPECT_EQ(left, FindLineBlock(TBOX(0, 10, 50, 20), &blocks));
  EXPECT_EQ(nullptr, FindLineBlock(TBOX(300, 300, 320, 310), &blocks));
}

} // namespace
} // namespace zorvangel
