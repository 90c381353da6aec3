/*
 * Checks how blobs are found, sorted by size and measured, from hand-built boxes up to ink on a
 * drawn page. The filter tests feed in known heights and compare the lists and line sizes that
 * come out. The stroke and component tests draw ink in a PageImage, since they need real pixels.
 * The distance tests give DistancesInRect and Leptonica the same rectangles and require equal
 * bytes.
 */
#include <leptonica/allheaders.h>

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../page_image.h"
#include "../textord_fixture.h"
#include "blobfind.h"
#include "ocrblock.h"
#include "quiet_stderr.h"
#include "random_pix.h"
#include "rowmaking.h"
#include "scoped_setting.h"

namespace zorvangel {
namespace {

using testing_pages::PageImage;
using testing_textord::RectBox;
using testing_textord::RingBox;
using testing_textord::TestTextord;

// Copies the boxes in list order, so whole lists compare by value, order included.
std::vector<TBOX> Boxes(BLOBNBOX_LIST *list) {
  std::vector<TBOX> boxes;
  BLOBNBOX_IT it(list);
  if (it.empty())
    return boxes;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward())
    boxes.push_back(it.data()->bounding_box());
  return boxes;
}

struct Lists {
  BLOBNBOX_LIST main, noise, small, large;
};

TEST(FilterNoiseBlobs, SortsBySizeAndEstimatesXHeight) {
  Lists l;
  BLOBNBOX_IT it(&l.main);
  // Twenty letter-sized rings 20 high, 12 wide.
  for (int i = 0; i < 20; ++i)
    it.add_to_end(RingBox(i * 20, 0, i * 20 + 12, 20));
  it.add_to_end(RingBox(500, 0, 506, 6));  // 6 high: noise
  it.add_to_end(RingBox(520, 0, 526, 7));  // 7 high: not noise, but small
  it.add_to_end(RectBox(540, 0, 550, 10)); // solid 10x10: small, then back to main
  it.add_to_end(RingBox(560, 0, 580, 80)); // tall: large
  it.add_to_end(RingBox(600, 0, 800, 20)); // too wide: large
  // The expected result is a percentile interpolated within its bin: 0.75 of 23 is 17.25, the
  // single 7 lies below, and the remaining 16.25 of the 21 blobs at height 20 give 20 + 16.25 /
  // 21, about 20.77.
  float xheight = TestTextord().filter_noise_blobs(&l.main, &l.noise, &l.small, &l.large);
  EXPECT_EQ(Boxes(&l.noise), (std::vector<TBOX>{TBOX(500, 0, 506, 6)}));
  EXPECT_EQ(Boxes(&l.small), (std::vector<TBOX>{TBOX(520, 0, 526, 7)}));
  EXPECT_EQ(l.large.length(), 2);
  EXPECT_EQ(l.main.length(), 21);
  // g is the 0.75-ile of the 23 heights left after the first pass (7, twenty-
  // one 20s, 80); the cap estimate of the final main list is smaller.
  EXPECT_FLOAT_EQ(xheight, 20.0f + 16.25f / 21);
}

TEST(FilterBlobs, AllNoiseBlockUsesUnitSize) {
  BLOCK block("", true, 0, 0, 0, 0, 100, 100);
  TO_BLOCK_LIST blocks;
  auto *to_block = new TO_BLOCK(&block);
  BLOBNBOX_IT it(&to_block->blobs);
  it.add_to_end(RingBox(0, 0, 5, 5));
  it.add_to_end(RingBox(10, 0, 15, 6));
  TO_BLOCK_IT(&blocks).add_to_end(to_block);
  TestTextord().filter_blobs(ICOORD(100, 100), &blocks, true);
  // With no blob left to measure, the sizes are fixed numbers: the expected spacing is twice this
  // line size and the largest blob size 1.3 times it.
  EXPECT_FLOAT_EQ(to_block->line_size, 1.25f);
  EXPECT_FLOAT_EQ(to_block->line_spacing, 2.5f);
  EXPECT_FLOAT_EQ(to_block->max_blob_size, 1.625f);
  EXPECT_EQ(to_block->noise_blobs.length(), 2);
  EXPECT_TRUE(to_block->blobs.empty());
}

// The line-size setting may be any double: the line size stays one a box can
// hold, so that later conversions to int are defined.
TEST(FilterBlobs, AnyLineSizeSettingKeepsTheLineSizeWithinABox) {
  struct Case {
    double setting;
    float want;
  };
  // Twenty equal heights of 20 have an interpolated 0.75-ile of 20 + 15 / 20 = 20.75, and the
  // setting 2.0 doubles it to 41.5. The huge settings stop at 32767 with their sign kept.
  const Case cases[] = {{-1e308, -32767.0f}, {1e308, 32767.0f}, {1e30, 32767.0f}, {2.0, 41.5f}};
  for (const Case &c : cases) {
    ScopedSetting<DoubleParam> setting(textord_min_linesize, c.setting);
    BLOCK block("", true, 0, 0, 0, 0, 400, 100);
    TO_BLOCK_LIST blocks;
    auto *to_block = new TO_BLOCK(&block);
    BLOBNBOX_IT it(&to_block->blobs);
    for (int i = 0; i < 20; ++i) {
      it.add_to_end(RingBox(i * 20, 0, i * 20 + 12, 20));
    }
    TO_BLOCK_IT(&blocks).add_to_end(to_block);
    TestTextord().filter_blobs(ICOORD(400, 100), &blocks, true);
    EXPECT_FLOAT_EQ(to_block->line_size, c.want) << c.setting;
  }
}

// An "H" whose strokes are w pixels wide, 30 high and 20 wide.
void DrawH(PageImage *page, int left, int bottom, int w) {
  // Fill takes left, bottom, right and top edges, with right and top exclusive, so this stroke is
  // exactly w columns wide.
  page->Fill(left, bottom, left + w, bottom + 30);
  page->Fill(left + 20 - w, bottom, left + 20, bottom + 30);
  page->Fill(left, bottom + 14, left + 20, bottom + 14 + w);
}

TEST(SetBlobStrokeWidth, MeasuresVerticalStrokes) {
  for (int w : {1, 2, 3, 4}) {
    SCOPED_TRACE(w);
    PageImage page(40, 40);
    DrawH(&page, 5, 5, w);
    // The outline is the full 20 by 30 rectangle around the H, so a width near w can only come
    // from the pixels of the image.
    BLOBNBOX box(MakeRectBlob(5, 5, 25, 35));
    box.set_owns_cblob(true);
    SetBlobStrokeWidth(page.image(), &box);
    // Every sample is w; the median spreads a value over [w, w + 1).
    EXPECT_NEAR(box.horz_stroke_width(), w + 0.5, 0.05);
  }
}

TEST(SetBlobStrokeWidth, TinyBlobsStayUnmeasured) {
  PageImage page(10, 10);
  page.Fill(2, 2, 4, 4);
  BLOBNBOX box(MakeRectBlob(2, 2, 4, 4));
  box.set_owns_cblob(true);
  SetBlobStrokeWidth(page.image(), &box);
  EXPECT_EQ(box.horz_stroke_width(), 0.0f);
  EXPECT_EQ(box.vert_stroke_width(), 0.0f);
}

TEST(FindComponents, TracesTextBlocksIntoSortedLists) {
  PageImage page(200, 60);
  // The last H spans 173 to 193 and all tops are at 40, so the two marks drawn above that height
  // stay separate components.
  for (int i = 0; i < 8; ++i)
    DrawH(&page, 5 + i * 24, 10, 3);
  page.Ink(190, 50);           // a speck: no outline at all
  page.Fill(180, 45, 183, 48); // 3x3: noise
  BLOCK_LIST blocks;
  BLOCK_IT(&blocks).add_to_end(new BLOCK("", true, 0, 0, 0, 0, 200, 60));
  TO_BLOCK_LIST to_blocks;
  TestTextord().find_components(page.image(), &blocks, &to_blocks);
  ASSERT_EQ(to_blocks.length(), 1);
  TO_BLOCK *to_block = TO_BLOCK_IT(&to_blocks).data();
  EXPECT_EQ(to_block->blobs.length(), 8);
  EXPECT_EQ(to_block->noise_blobs.length(), 1);
  // The traced blobs end up in the TO_BLOCK's lists and none stay behind in the BLOCK.
  EXPECT_TRUE(BLOCK_IT(&blocks).data()->blob_list()->empty());
  BLOBNBOX *first = BLOBNBOX_IT(&to_block->blobs).data();
  EXPECT_TRUE(first->owns_cblob());
  EXPECT_GT(first->horz_stroke_width(), 0.0f);
  EXPECT_GT(to_block->line_size, 20.0f);
}

// Only the image width of 40000 is beyond a 16-bit coordinate; the block itself, 32000 wide, would
// fit.
TEST(FindComponents, RefusesImagesTooLarge) {
  PageImage page(40000, 4);
  BLOCK_LIST blocks;
  BLOCK_IT(&blocks).add_to_end(new BLOCK("", true, 0, 0, 0, 0, 32000, 4));
  TO_BLOCK_LIST to_blocks;
  ::testing::internal::CaptureStderr();
  TestTextord().find_components(page.image(), &blocks, &to_blocks);
  // Ends the capture, so stderr is back to normal before the checks run.
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(to_blocks.empty());
  EXPECT_NE(err.find("Input image too large! (40000, 4)"), std::string::npos);
}

// Leptonica's distances of the rectangle cut out of the image, row by row;
// empty when the rectangle misses the image.
std::vector<uint8_t> LeptonicaDistances(Pix *pix, int x, int y, int w, int h) {
  std::vector<uint8_t> values;
  // boxCreate trims a negative corner and returns null when nothing is left, and pixClipRectangle
  // returns null for a box off the image, so each step tests the one before.
  Box *box = boxCreate(x, y, w, h);
  Pix *clip = box != nullptr ? pixClipRectangle(pix, box, nullptr) : nullptr;
  boxDestroy(&box);
  // Four-connected distances in 8 bits, with everything outside the clip taken as background: ink
  // on the clip's edge has distance 1 even where the ink goes on in the full image.
  Pix *dist = clip != nullptr ? pixDistanceFunction(clip, 4, 8, L_BOUNDARY_BG) : nullptr;
  if (dist != nullptr) {
    for (int row = 0; row < static_cast<int>(pixGetHeight(dist)); ++row) {
      for (int col = 0; col < static_cast<int>(pixGetWidth(dist)); ++col) {
        l_uint32 v = 0;
        pixGetPixel(dist, col, row, &v);
        values.push_back(static_cast<uint8_t>(v));
      }
    }
  }
  // pixDestroy does nothing for a null Pix, so the failed paths share this cleanup.
  pixDestroy(&dist);
  pixDestroy(&clip);
  return values;
}

void ExpectSameDistances(Pix *pix, int x, int y, int w, int h) {
  SCOPED_TRACE(testing::Message() << "rect " << x << "," << y << " " << w << "x" << h << " of "
                                  << pixGetWidth(pix) << "x" << pixGetHeight(pix));
  std::vector<uint8_t> expected = LeptonicaDistances(pix, x, y, w, h);
  std::vector<uint8_t> got;
  int clip_w = 0;
  int clip_h = 0;
  bool found = DistancesInRect(pix, x, y, w, h, &clip_w, &clip_h, &got);
  EXPECT_EQ(found, !expected.empty());
  if (found) {
    EXPECT_EQ(static_cast<size_t>(clip_w) * clip_h, got.size());
    // Compared as a bool so that a mismatch does not print both vectors, which hold up to 620 *
    // 560 values.
    EXPECT_TRUE(got == expected);
  }
}

TEST(DistancesInRect, RandomRectanglesMatchLeptonica) {
  // Leptonica complains of every rectangle off the image.
  QuietStderr quiet;
  std::mt19937 rng(29);
  for (int per_mille : {300, 700, 930}) {
    Pix *pix = RandomPix(&rng, 90, 70, per_mille);
    // On a 90 by 70 image this range puts corners before, inside and past the edges, so partly
    // clipped and wholly missing rectangles both occur.
    std::uniform_int_distribution<int> at(-20, 95);
    std::uniform_int_distribution<int> side(1, 60);
    for (int i = 0; i < 150; ++i) {
      ExpectSameDistances(pix, at(rng), at(rng), side(rng), side(rng));
    }
    pixDestroy(&pix);
  }
}

TEST(DistancesInRect, SolidBlocksHoldAt255AndEdgesTouchTheOutside) {
  QuietStderr quiet;
  // A block too thick for a byte, and strokes touching the image's edges.
  Pix *pix = pixCreate(620, 560, 1);
  // The block is 540 high, so its middle rows are 270 from the nearest background, more than the
  // 255 a byte holds.
  pixRasterop(pix, 0, 0, 600, 540, PIX_SET, nullptr, 0, 0);
  pixRasterop(pix, 605, 0, 15, 560, PIX_SET, nullptr, 0, 0);
  ExpectSameDistances(pix, 0, 0, 620, 560);
  // Cuts through solid ink at the left and top, leaving 560 by 510 of the block: the deepest pixel
  // is at 255, just reaching the limit.
  ExpectSameDistances(pix, 40, 30, 570, 520);
  // Starts above the image and runs past its right and bottom edges; the clip is 20 by 560, with
  // the edge stroke in its last 15 columns.
  ExpectSameDistances(pix, 600, -5, 40, 600);
  pixDestroy(&pix);
  Pix *gray = pixCreate(10, 10, 8);
  std::vector<uint8_t> got;
  int w = 0;
  int h = 0;
  // Distances are defined for 1-bit images only: an 8-bit image is refused, as is a null one, even
  // though the rectangle is valid.
  EXPECT_FALSE(DistancesInRect(gray, 0, 0, 5, 5, &w, &h, &got));
  EXPECT_FALSE(DistancesInRect(nullptr, 0, 0, 5, 5, &w, &h, &got));
  pixDestroy(&gray);
}

} // namespace
} // namespace zorvangel
