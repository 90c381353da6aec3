#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../page_image.h"
#include "edgblob.h"
#include "edgloop.h"
#include "ocrblock.h"
#include "polyblk.h"
#include "scanedg.h"
#include "scoped_setting.h"

namespace zorvangel {
namespace {

using testing_pages::PageImage;

// Traces the whole of an image-sized block, or the given box.
constexpr int kWhole = -32767;
std::vector<C_OUTLINE *> Trace(const PageImage &page, C_OUTLINE_LIST *outlines, int left = 0,
                               int bottom = 0, int right = kWhole, int top = kWhole) {
  if (right == kWhole)
    right = page.width();
  if (top == kWhole)
    top = page.height();
  PDBLK block(left, bottom, right, top);
  C_OUTLINE_IT it(outlines);
  block_edges(page.image(), &block, &it);
  std::vector<C_OUTLINE *> result;
  C_OUTLINE_IT walk(outlines);
  if (!walk.empty()) {
    for (walk.mark_cycle_pt(); !walk.cycled_list(); walk.forward())
      result.push_back(walk.data());
  }
  return result;
}

std::string Codes(const C_OUTLINE *outline) {
  std::string codes;
  for (int i = 0; i < outline->pathlength(); ++i)
    codes += static_cast<char>('0' + outline->chain_code(i));
  return codes;
}

TEST(BlockEdges, SmallShapesGiveTheirLegalLoopsOnly) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> ink;
    int outlines;
    int first_length;
  };
  const std::vector<Case> cases = {
      {"single pixel", {{3, 3}}, 0, 0},
      {"two side by side", {{3, 3}, {4, 3}}, 0, 0},
      {"2x2 square", {{3, 3}, {4, 3}, {3, 4}, {4, 4}}, 1, 8},
      {"1x3 bar", {{3, 3}, {4, 3}, {5, 3}}, 1, 8},
      {"diagonal pair", {{3, 4}, {4, 3}}, 1, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PageImage page(10, 10);
    for (auto [x, y] : c.ink)
      page.Ink(x, y);
    C_OUTLINE_LIST outlines;
    auto found = Trace(page, &outlines);
    ASSERT_EQ(static_cast<int>(found.size()), c.outlines);
    if (c.outlines > 0) {
      EXPECT_EQ(found[0]->pathlength(), c.first_length);
    }
  }
}

TEST(BlockEdges, OuterOutlineStartsTopLeftGoingDownHoleGoesRight) {
  PageImage page(12, 12);
  page.Frame(2, 2, 8, 8, 2); // a 2x2 hole
  C_OUTLINE_LIST outlines;
  auto found = Trace(page, &outlines);
  ASSERT_EQ(found.size(), 2u);
  // Both loops close on the row below the frame; the hole closes first.
  const C_OUTLINE *outer = found[0]->pathlength() == 24 ? found[0] : found[1];
  const C_OUTLINE *hole = outer == found[0] ? found[1] : found[0];
  EXPECT_EQ(outer->start_pos(), ICOORD(2, 8));
  EXPECT_EQ(outer->chain_code(0), 1);
  EXPECT_GT(outer->outer_area(), 0);
  EXPECT_EQ(outer->bounding_box(), TBOX(2, 2, 8, 8));
  EXPECT_EQ(hole->start_pos(), ICOORD(4, 6));
  EXPECT_EQ(hole->chain_code(0), 2);
  EXPECT_LT(hole->outer_area(), 0);
  // Clockwise: right, down, left, up.
  EXPECT_EQ(Codes(hole), "22110033");
}

TEST(BlockEdges, DiagonalPairIsOneLoopFromTheUpperPixel) {
  PageImage page(8, 8);
  page.Ink(3, 4);
  page.Ink(4, 3);
  C_OUTLINE_LIST outlines;
  auto found = Trace(page, &outlines);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->start_pos(), ICOORD(3, 5));
  EXPECT_EQ(found[0]->bounding_box(), TBOX(3, 3, 5, 5));
}

TEST(BlockEdges, RingRoundOnePixelKeepsOnlyTheOuterOutline) {
  PageImage page(8, 8);
  page.Frame(2, 2, 5, 5, 1);
  C_OUTLINE_LIST outlines;
  auto found = Trace(page, &outlines);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->pathlength(), 12);
}

TEST(BlockEdges, InkAtTheBlockEdgeAndOneRowBlocksClose) {
  PageImage page(6, 1);
  page.Fill(0, 0, 6, 1);
  C_OUTLINE_LIST outlines;
  auto found = Trace(page, &outlines);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->pathlength(), 14);
  // One column.
  PageImage column(1, 5);
  column.Fill(0, 0, 1, 5);
  C_OUTLINE_LIST more;
  EXPECT_EQ(Trace(column, &more).size(), 1u);
}

TEST(BlockEdges, BlockCutsInkAtItsEdge) {
  PageImage page(20, 10);
  page.Fill(2, 2, 18, 6);
  C_OUTLINE_LIST outlines;
  auto found = Trace(page, &outlines, 5, 0, 10, 10);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->bounding_box(), TBOX(5, 2, 10, 6));
}

TEST(BlockEdges, PolygonMasksInkOutsideIt) {
  PageImage page(20, 20);
  page.Fill(1, 1, 4, 4);     // outside the polygon
  page.Fill(10, 10, 14, 14); // inside
  PDBLK block(0, 0, 20, 20);
  block.set_poly_block(new POLY_BLOCK(TBOX(8, 8, 18, 18), PBT_FLOWING_TEXT));
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT it(&outlines);
  block_edges(page.image(), &block, &it);
  ASSERT_EQ(outlines.length(), 1);
  EXPECT_EQ(it.data()->bounding_box(), TBOX(10, 10, 14, 14));
}

TEST(BlockEdges, BlocksPastTheImageAreClippedOrSkipped) {
  PageImage page(10, 10);
  page.Fill(6, 6, 10, 10); // touches the top-right corner
  struct Case {
    int left, bottom, right, top;
    int outlines;
  };
  const std::vector<Case> cases = {
      {-5, -5, 30, 40, 1},  // larger than the image on every side
      {5, 5, 200, 200, 1},  // past the right and top
      {20, 20, 40, 40, 0},  // wholly outside
      {-30, 0, -10, 10, 0}, // wholly left of the image
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.left);
    C_OUTLINE_LIST outlines;
    auto found = Trace(page, &outlines, c.left, c.bottom, c.right, c.top);
    ASSERT_EQ(static_cast<int>(found.size()), c.outlines);
    if (c.outlines) {
      EXPECT_EQ(found[0]->bounding_box(), TBOX(6, 6, 10, 10));
    }
  }
}

TEST(BlockEdges, ImageTooLargeTracesNothing) {
  PageImage page(32768, 2);
  page.Fill(0, 0, 4, 2);
  C_OUTLINE_LIST outlines;
  ::testing::internal::CaptureStderr();
  auto found = Trace(page, &outlines, 0, 0, 100, 2);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(found.empty());
  EXPECT_NE(err.find("Input image too large! (32768, 2)"), std::string::npos);
}

TEST(BlockEdges, LoopsLongerThanTheLimitAreDropped) {
  // A bar one pixel high and n long has 2n + 2 cracks.
  for (int n : {7999, 8000}) {
    PageImage page(n + 2, 3);
    page.Fill(1, 1, n + 1, 2);
    C_OUTLINE_LIST outlines;
    auto found = Trace(page, &outlines);
    EXPECT_EQ(found.size(), n == 7999 ? 1u : 0u) << n;
  }
}

TEST(BlockEdges, OutlineBottomsNeverRise) {
  PageImage page(40, 40);
  page.Fill(2, 30, 6, 36);
  page.Fill(20, 10, 30, 20);
  page.Fill(8, 2, 12, 8);
  page.Fill(32, 25, 38, 38);
  C_OUTLINE_LIST outlines;
  auto found = Trace(page, &outlines);
  ASSERT_EQ(found.size(), 4u);
  for (size_t i = 1; i < found.size(); ++i) {
    EXPECT_LE(found[i]->bounding_box().bottom(), found[i - 1]->bounding_box().bottom());
  }
}

TEST(CheckPathLegal, ShortAndOpenLoops) {
  // A lone crack ring of four: too short.
  CRACKEDGE cracks[4];
  const int dirs[4] = {1, 2, 3, 0};
  for (int i = 0; i < 4; ++i) {
    cracks[i].stepdir = static_cast<int8_t>(dirs[i]);
    cracks[i].next = &cracks[(i + 1) % 4];
    cracks[i].prev = &cracks[(i + 3) % 4];
  }
  EXPECT_EQ(check_path_legal(&cracks[0]), LOOP_TOO_SHORT);
}

// The crack makers with the cursor of free list and cell alone: a spare
// record is taken first, then one is made.
TEST(CrackMakers, TakeASpareRecordThenMakeOne) {
  CRACKEDGE spare;
  spare.next = nullptr;
  CRACKEDGE *free_cracks = &spare;
  CrackPos pos = {&free_cracks, 3, 4};
  CRACKEDGE *up = v_edge(1, nullptr, &pos);
  EXPECT_EQ(up, &spare);
  EXPECT_EQ(free_cracks, nullptr);
  EXPECT_EQ(up->pos, ICOORD(3, 4));
  EXPECT_EQ(up->stepdir, 3);
  EXPECT_EQ(up->next, up);
  // The top crack towards -x ends at (3, 5), where up does not start: it
  // goes after up.
  CRACKEDGE *top = h_edge(1, up, &pos);
  ASSERT_NE(top, nullptr);
  EXPECT_NE(top, &spare);
  EXPECT_EQ(top->pos, ICOORD(4, 5));
  EXPECT_EQ(top->stepdir, 0);
  EXPECT_EQ(up->next, top);
  EXPECT_EQ(top->next, up);
  EXPECT_EQ(top->prev, up);
  delete top;
}

// Blob making over a traced block.
struct BlobResult {
  int good = 0;
  int reject = 0;
  std::vector<int> outline_counts; // per good blob: outlines at any depth
};

int CountOutlines(C_OUTLINE_LIST *list) {
  int count = 0;
  C_OUTLINE_IT it(list);
  if (it.empty())
    return 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    count += 1 + CountOutlines(it.data()->child());
  }
  return count;
}

BlobResult MakeBlobs(const PageImage &page) {
  BLOCK block("", true, 0, 0, 0, 0, static_cast<int16_t>(page.width()),
              static_cast<int16_t>(page.height()));
  extract_edges(page.image(), &block);
  BlobResult result;
  C_BLOB_IT it(block.blob_list());
  if (!it.empty()) {
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      ++result.good;
      result.outline_counts.push_back(CountOutlines(it.data()->out_list()));
    }
  }
  result.reject = block.reject_blobs()->length();
  return result;
}

// A "B"-like shape: a 10x16 block with two 6x5 holes.
void DrawB(PageImage *page, int left, int bottom) {
  page->Fill(left, bottom, left + 10, bottom + 16);
  page->Erase(left + 2, bottom + 2, left + 8, bottom + 7);
  page->Erase(left + 2, bottom + 9, left + 8, bottom + 14);
}

TEST(OutlinesToBlobs, NestsHolesIntoTheirBlob) {
  PageImage page(40, 30);
  DrawB(&page, 3, 3);
  page.Fill(20, 3, 24, 12);
  BlobResult result = MakeBlobs(page);
  EXPECT_EQ(result.good, 2);
  EXPECT_EQ(result.reject, 0);
  std::sort(result.outline_counts.begin(), result.outline_counts.end());
  EXPECT_EQ(result.outline_counts, (std::vector<int>{1, 3}));
}

TEST(OutlinesToBlobs, EmptyBlockMakesNoBlob) {
  PageImage page(20, 20);
  BlobResult result = MakeBlobs(page);
  EXPECT_EQ(result.good, 0);
  EXPECT_EQ(result.reject, 0);
}

TEST(OutlinesToBlobs, FrameRoundSmallTextIsRejectedAndItsContentKept) {
  PageImage page(60, 60);
  page.Frame(2, 2, 58, 58, 2);
  // Ink inside the frame that fills little of its own box: an "L".
  page.Fill(10, 10, 12, 30);
  page.Fill(10, 10, 25, 12);
  BlobResult result = MakeBlobs(page);
  // The frame's outer outline, then its hole taken as an outline of its own
  // (boxy as well), are rejected; the L is a good blob.
  EXPECT_EQ(result.reject, 2);
  EXPECT_EQ(result.good, 1);
}

TEST(OutlinesToBlobs, ChildCountLimitZeroRejectsEveryParent) {
  ScopedSetting count_limit(edges_children_count_limit, 0);
  PageImage page(40, 30);
  DrawB(&page, 3, 3);
  BlobResult result = MakeBlobs(page);
  EXPECT_EQ(result.reject, 1);
  // The two holes are taken as outlines of their own.
  EXPECT_EQ(result.good + result.reject, 3);
}

TEST(OutlinesToBlobs, ZeroGrandchildWeightDoesNotDivideByZero) {
  ScopedSetting per_grandchild(edges_children_per_grandchild, 0);
  PageImage page(60, 60);
  page.Frame(2, 2, 50, 50, 3);
  DrawB(&page, 10, 10);
  BlobResult result = MakeBlobs(page);
  EXPECT_GE(result.good + result.reject, 1);
}

TEST(OutlinesToBlobs, TwoUnrelatedOutlinesInOneBucketMakeTwoBlobs) {
  PageImage page(16, 16);
  page.Fill(1, 1, 4, 4);
  page.Fill(8, 8, 12, 12);
  BlobResult result = MakeBlobs(page);
  EXPECT_EQ(result.good, 2);
}

// Every traced outline inverted into an empty image of the page's size.
Image RenderOutlines(const PageImage &page, PDBLK *block) {
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT it(&outlines);
  block_edges(page.image(), block, &it);
  Image drawn = pixCreate(page.width(), page.height(), 1);
  C_OUTLINE_IT walk(&outlines);
  for (walk.mark_cycle_pt(); !walk.cycled_list(); walk.forward()) {
    walk.data()->render(0, page.height(), drawn);
  }
  return drawn;
}

TEST(BlockEdges, OutlinesRedrawTheInkInsideTheBlock) {
  // Ink that starts, ends and runs across the 32-pixel words of the rows, in
  // blocks whose edges fall anywhere in a word: rendering the outlines back
  // must give exactly the ink inside the block.
  std::mt19937 rng(7);
  struct Case {
    int width, height;
    int left, bottom, right, top;
    bool polygon;
  } cases[] = {
      {31, 20, 0, 0, 31, 20, false},
      {97, 40, 0, 0, 97, 40, false},
      {130, 50, 3, 2, 127, 47, false},
      {130, 50, 33, 0, 64, 50, false},
      {200, 30, -4, -3, 250, 40, false},
      {150, 60, 0, 0, 150, 60, true},
      {111, 70, 5, 5, 100, 66, true},
      // Rows of whole words, and a block shifted in them up to the last word.
      {64, 30, 0, 0, 64, 30, false},
      {96, 40, 5, 0, 96, 40, false},
      {96, 40, 32, 3, 96, 37, true},
      // Enough open cracks at once to fill several blocks of records.
      {400, 240, 0, 0, 400, 240, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    // Random 3 by 3 cells, so that no loop is too short to keep, even where
    // the block cuts through a cell.
    int cells_wide = (c.width + 2) / 3;
    int cells_high = (c.height + 2) / 3;
    Image cells = pixCreate(cells_wide, cells_high, 1);
    std::uniform_int_distribution<int> roll(0, 99);
    for (int y = 0; y < cells_high; ++y) {
      for (int x = 0; x < cells_wide; ++x) {
        // Every fifth row is a long run across many words.
        if (roll(rng) < (y % 5 == 2 ? 90 : 35)) {
          pixSetPixel(cells, x, y, 1);
        }
      }
    }
    Image grown = pixExpandReplicate(cells, 3);
    PageImage page(c.width, c.height);
    pixRasterop(page.image(), 0, 0, c.width, c.height, PIX_SRC, grown, 0, 0);
    cells.destroy();
    grown.destroy();
    PDBLK block(c.left, c.bottom, c.right, c.top);
    if (c.polygon) {
      // An L: the block's box without its top-right quarter.
      int mid_x = (c.left + c.right) / 2;
      int mid_y = (c.bottom + c.top) / 2;
      ICOORDELT_LIST corners;
      ICOORDELT_IT corner_it(&corners);
      for (ICOORD p : {ICOORD(c.left, c.bottom), ICOORD(c.right, c.bottom), ICOORD(c.right, mid_y),
                       ICOORD(mid_x, mid_y), ICOORD(mid_x, c.top), ICOORD(c.left, c.top)}) {
        corner_it.add_to_end(new ICOORDELT(p));
      }
      block.set_poly_block(new POLY_BLOCK(&corners, PBT_FLOWING_TEXT));
    }
    // What the block covers: the outlines of a page all ink.
    PageImage full(c.width, c.height);
    full.Fill(0, 0, c.width, c.height);
    Image inside = RenderOutlines(full, &block);
    Image expected = pixAnd(nullptr, page.image(), inside);
    Image drawn = RenderOutlines(page, &block);
    l_int32 same = 0;
    pixEqual(expected, drawn, &same);
    EXPECT_TRUE(same);
    EXPECT_FALSE(expected.isZero());
    inside.destroy();
    expected.destroy();
    drawn.destroy();
  }
}

} // namespace
} // namespace zorvangel
