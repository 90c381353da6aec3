#include <allheaders.h>

#include <random>

#include <gtest/gtest.h>

#include "../textord_fixture.h"
#include "aligned_runs.h"
#include "bbgrid.h"
#include "layout_fixture.h"
#include "layout_pages.h"
#include "noise_density.h"

namespace zorvangel {
namespace {

using testing_layout::BoxList;
using testing_layout::Page;

TEST(IntGridOffOrigin, CellsAndMaskCountFromTheGridCorner) {
  IntGrid grid(10, ICOORD(100, 200), ICOORD(300, 400));
  for (int y = 0; y < grid.gridheight(); ++y) {
    for (int x = 0; x < grid.gridwidth(); ++x) {
      grid.SetCellValue(x, y, 1);
    }
  }
  grid.SetCellValue(5, 0, 5);
  // Cell (5, 0) covers page x 150..160, y 200..210.
  EXPECT_TRUE(grid.RectMostlyOverThreshold(TBOX(150, 200, 160, 210), 2));
  EXPECT_FALSE(grid.RectMostlyOverThreshold(TBOX(160, 200, 170, 210), 2));
  Page mask(grid.ThresholdToPix(2));
  EXPECT_EQ(mask.width(), 200);
  EXPECT_EQ(mask.height(), 200);
  // The bottom row of cells is the last ten image rows.
  EXPECT_EQ(mask.Count(), 100);
  EXPECT_EQ(mask.CountIn(50, 190, 10, 10), 100);
  // At the origin the same cell lands where it always did.
  IntGrid origin(10, ICOORD(0, 0), ICOORD(200, 200));
  for (int y = 0; y < origin.gridheight(); ++y) {
    for (int x = 0; x < origin.gridwidth(); ++x) {
      origin.SetCellValue(x, y, 1);
    }
  }
  origin.SetCellValue(5, 0, 5);
  EXPECT_TRUE(origin.RectMostlyOverThreshold(TBOX(50, 0, 60, 10), 2));
  Page origin_mask(origin.ThresholdToPix(2));
  EXPECT_EQ(origin_mask.CountIn(50, 190, 10, 10), 100);
}

// A detector of 32-pixel cells over a 160 x 160 page (limit 32, photo
// offset 12), with tiny blobs placed by cell.
class NoiseDensity : public ::testing::Test {
 protected:
  NoiseDensity()
      : detector_(32, ICOORD(0, 0), ICOORD(160, 160)), good_(32, ICOORD(0, 0), ICOORD(160, 160)) {}
  void Put(BlobGrid *grid, int cell_x, int cell_y, int count) {
    for (int i = 0; i < count; ++i) {
      int x = cell_x * 32 + 1 + i % 30;
      int y = cell_y * 32 + 1 + (i / 30) % 30;
      grid->InsertBBox(false, false, boxes_.Add(x, y, x + 1, y + 1));
    }
  }
  BoxList boxes_;
  CCNonTextDetect detector_;
  BlobGrid good_;
};

TEST_F(NoiseDensity, PhotoBiasOnlyLiftsCellsNearTheLimit) {
  EXPECT_EQ(detector_.max_noise_count(), 32);
  Put(&detector_, 1, 1, 2);
  Put(&detector_, 2, 2, 23);
  Page photo(160, 160);
  // A photo pixel in cell (1, 1): columns 32..64, rows 96..128.
  photo.Fill(40, 100, 1, 1);
  IntGrid *plain = detector_.ComputeNoiseDensity(false, Page(160, 160).pix(), &good_);
  EXPECT_EQ(plain->CellValue(1, 1), 25);
  delete plain;
  IntGrid *biased = detector_.ComputeNoiseDensity(false, photo.pix(), &good_);
  EXPECT_EQ(biased->CellValue(1, 1), 37);
  delete biased;
  // 20 + 12 is not above the limit: no photo ever lifts it.
  CCNonTextDetect sparse(32, ICOORD(0, 0), ICOORD(160, 160));
  Put(&sparse, 1, 1, 2);
  Put(&sparse, 2, 2, 18);
  photo.Fill(32, 96, 32, 32);
  IntGrid *never = sparse.ComputeNoiseDensity(false, photo.pix(), &good_);
  EXPECT_EQ(never->CellValue(1, 1), 20);
  delete never;
}

TEST_F(NoiseDensity, GoodTextClearsCellsWithFewBlobsOfTheirOwn) {
  Put(&detector_, 1, 1, 4);
  Put(&detector_, 2, 2, 36);
  Put(&detector_, 3, 3, 5);
  Put(&detector_, 4, 4, 35);
  Put(&good_, 1, 1, 1);
  Put(&good_, 3, 3, 1);
  Page photo(160, 160);
  IntGrid *density = detector_.ComputeNoiseDensity(false, photo.pix(), &good_);
  EXPECT_EQ(density->CellValue(1, 1), 0);
  EXPECT_EQ(density->CellValue(3, 3), 5 + 36 + 35);
  delete density;
}

TEST(NonTextOverlaps, LargeBlobOverSmallBlobs) {
  BoxList boxes;
  CCNonTextDetect detector(16, ICOORD(0, 0), ICOORD(400, 400));
  BLOBNBOX *large = boxes.Add(100, 100, 200, 200);
  for (int i = 0; i < 4; ++i) {
    detector.InsertBBox(true, true, boxes.Add(110 + 20 * i, 120, 120 + 20 * i, 130));
  }
  // Overlapping less than half of the smaller width: does not count.
  detector.InsertBBox(true, true, boxes.Add(196, 150, 206, 160));
  EXPECT_TRUE(detector.BlobOverlapsTooMuch(large, 3));
  EXPECT_FALSE(detector.BlobOverlapsTooMuch(large, 4));
  // A blob in the grid counts itself.
  detector.InsertBBox(true, true, large);
  EXPECT_TRUE(detector.BlobOverlapsTooMuch(large, 4));
}

// A block of real rectangle blobs: seeded speckle in one area, and text-sized
// blobs in rows elsewhere.
TEST(NonTextMask, SpeckleIsMaskedAndDeletedTextStays) {
  const int kSize = 640;
  TO_BLOCK block;
  BLOBNBOX_IT noise_it(&block.noise_blobs);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> where(0, 190);
  for (int i = 0; i < 1500; ++i) {
    int x = 400 + where(random);
    int y = 400 + where(random);
    noise_it.add_to_end(testing_textord::RectBox(x, y, x + 2, y + 2));
  }
  BLOBNBOX_IT text_it(&block.blobs);
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 8; ++col) {
      int x = 20 + col * 40;
      int y = 40 + row * 50;
      text_it.add_to_end(testing_textord::RectBox(x, y, x + 25, y + 30));
    }
  }
  // A thin ring reaching out of the speckle to the left: mostly over noise,
  // so non-text, but touching clean cells, so painted by its outline.
  text_it.add_to_end(testing_textord::RingBox(360, 430, 520, 470));
  int noise_before = block.noise_blobs.length();
  CCNonTextDetect detector(16, ICOORD(0, 0), ICOORD(kSize, kSize));
  Page photo(kSize, kSize);
  Page mask(detector.ComputeNonTextMask(false, photo.pix(), &block));
  EXPECT_EQ(mask.width(), kSize);
  EXPECT_EQ(mask.height(), kSize);
  EXPECT_EQ(block.blobs.length(), 40);
  EXPECT_LT(block.noise_blobs.length(), noise_before / 10);
  // The speckle area (page y 400..590 is image rows 50..240) is mostly set;
  // the text area (page y 40..270, image rows 370..600) is clear.
  EXPECT_GT(mask.CountIn(420, 70, 150, 150), 150 * 150 * 9 / 10);
  EXPECT_EQ(mask.CountIn(0, 370, 360, 230), 0);
  // The ring's outline is set left of the speckle, its inside is not.
  EXPECT_GT(mask.CountIn(360, 170, 40, 1), 30);
  EXPECT_EQ(mask.CountIn(365, 176, 30, 28), 0);
}

} // namespace
} // namespace zorvangel
