// The older baseline and x-height methods.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ccstruct.h"
#include "ocrblock.h"
#include "old_baselines.h"
#include "row_fixture.h"
#include "rowmaking.h"
#include "textord.h"

namespace zorvangel {
namespace {

class OldBaselines : public ::testing::Test {
 protected:
  void SetUp() override { textord_really_old_xheight = true; }
  void TearDown() override { textord_really_old_xheight = false; }

  // A block with one row of letters on baseline 0, a few descenders among
  // them, and a first baseline that is 3 pixels too high.
  TO_BLOCK *LetterBlock(const std::vector<int> &descenders) {
    auto *block = new TO_BLOCK;
    block->line_size = 30.0f;
    TO_ROW *row = NewRow(20.0f, 3);
    for (int i = 0; i < 20; ++i) {
      const bool descender = std::find(descenders.begin(), descenders.end(), i) != descenders.end();
      AddRectBlob(row, i * 14, descender ? -6 : 0, i * 14 + 10, i % 4 == 0 ? 28 : 20);
    }
    TO_ROW_IT(&block->row_list).add_to_end(row);
    return block;
  }

  CCStruct engine;
  Textord textord{&engine};
};

TEST_F(OldBaselines, SplineFollowsTheMainLineAndMeasuresDescenders) {
  std::unique_ptr<TO_BLOCK> block(LetterBlock({5, 11, 17}));
  TO_ROW *row = TO_ROW_IT(&block->row_list).data();
  textord.find_textlines(block.get(), row, 2, nullptr);
  for (int x = 0; x < 280; x += 20) {
    EXPECT_NEAR(row->baseline.y(x), 0.0, 0.5) << x;
  }
  EXPECT_NEAR(row->descdrop, -6.0f, 0.5f);
  EXPECT_GT(row->xheight, 0.0f);
  EXPECT_NEAR(row->xheight, 20.0f, 1.0f);
  EXPECT_NEAR(row->ascrise, 8.0f, 1.0f);
}

TEST_F(OldBaselines, SingleBlobRowFailsWithItsOwnHeight) {
  auto block = std::make_unique<TO_BLOCK>();
  block->line_size = 30.0f;
  TO_ROW *row = NewRow(20.0f, 0);
  AddRectBlob(row, 0, 0, 10, 20);
  TO_ROW_IT(&block->row_list).add_to_end(row);
  textord.find_textlines(block.get(), row, 2, nullptr);
  EXPECT_EQ(row->xheight, -20.0f);
  EXPECT_EQ(row->ascrise, 0.0f);
  EXPECT_EQ(row->descdrop, 0.0f);
  // The block pass turns the failed row positive; a row with no ascenders
  // is taken as full height, of which the x-height is 0.7.
  textord.make_old_baselines(block.get(), false, 0.0f);
  EXPECT_EQ(row->xheight, 14.0f);
  EXPECT_EQ(block->xheight, 14.0f);
}

TEST_F(OldBaselines, BlockWithoutRowsTakesItsLineSize) {
  TO_BLOCK block;
  block.line_size = 33.0f;
  textord.correlate_lines(&block, 0.0f);
  EXPECT_EQ(block.xheight, 33.0f);
}

TEST_F(OldBaselines, KeptAndLostBlobs) {
  std::unique_ptr<TO_ROW> row(NewRow(20.0f, 0));
  AddRectBlob(row.get(), 0, 0, 2, 2);    // First: always kept.
  AddRectBlob(row.get(), 10, 0, 20, 20); // Tall.
  AddRectBlob(row.get(), 30, 0, 33, 3);  // Small dot: kept.
  AddRectBlob(row.get(), 40, 0, 48, 2);  // Small dash: lost.
  AddRectBlob(row.get(), 50, 0, 52, 1);  // Last: always kept.
  std::vector<TBOX> boxes(5);
  bool holed = true;
  int count = 0;
  get_blob_coords(row.get(), 30, boxes.data(), holed, count);
  EXPECT_FALSE(holed);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(boxes[2].left(), 30);
  EXPECT_EQ(boxes[3].left(), 50);
}

TEST_F(OldBaselines, ElevenLostBlobsMakeAHoledRow) {
  std::unique_ptr<TO_ROW> row(NewRow(20.0f, 0));
  AddRectBlob(row.get(), 0, 0, 10, 20);
  for (int i = 0; i < 11; ++i) {
    AddRectBlob(row.get(), 20 + i * 10, 0, 28 + i * 10, 2);
  }
  AddRectBlob(row.get(), 200, 0, 210, 20);
  std::vector<TBOX> boxes(13);
  bool holed = false;
  int count = 0;
  get_blob_coords(row.get(), 30, boxes.data(), holed, count);
  EXPECT_TRUE(holed);
  EXPECT_EQ(count, 2);
}

TEST_F(OldBaselines, SegmentationEdgeCases) {
  std::vector<int> xs = {0, 10, 20, 30, 40, 50, 60, 70};
  std::vector<int> ys = {0, 0, 10, 10, 0, 0, 10, 10};
  int boundaries[kMaxSplineSegments + 1];
  // Degree 1, or 3 samples or fewer: one segment over all samples.
  EXPECT_EQ(segment_spline(nullptr, 0, xs.data(), ys.data(), 1, 8, boundaries), 1);
  EXPECT_EQ(boundaries[0], -1);
  EXPECT_EQ(boundaries[1], 71);
  EXPECT_EQ(segment_spline(nullptr, 0, xs.data(), ys.data(), 2, 3, boundaries), 1);
  EXPECT_EQ(boundaries[1], 21);
  // Steps up and down give segments with boundaries between the samples.
  int segments = segment_spline(nullptr, 0, xs.data(), ys.data(), 2, 8, boundaries);
  EXPECT_GT(segments, 1);
  for (int s = 1; s <= segments; ++s) {
    EXPECT_GT(boundaries[s], boundaries[s - 1]);
  }
}

TEST_F(OldBaselines, FullSplineIsNeverSplit) {
  std::vector<int> bounds(kMaxSplineSegments + 1);
  std::vector<double> coeffs(3 * kMaxSplineSegments, 0.0);
  for (int s = 0; s <= kMaxSplineSegments; ++s) {
    bounds[s] = s * 10;
  }
  for (int s = 0; s < kMaxSplineSegments; ++s) {
    coeffs[3 * s + 2] = (s % 2) * 20.0; // Steps of 20 at every boundary.
  }
  QSPLINE spline(kMaxSplineSegments, bounds.data(), coeffs.data());
  std::vector<int> xs(230);
  for (int i = 0; i < 230; ++i) {
    xs[i] = i;
  }
  int segments = kMaxSplineSegments;
  EXPECT_FALSE(split_stepped_spline(&spline, 2.0f, xs.data(), 230, bounds.data(), segments));
  EXPECT_EQ(segments, kMaxSplineSegments);
}

TEST_F(OldBaselines, SixPartitionsTakeTheNearest) {
  float offsets[kMaxPartitions] = {0, 10, 20, 30, 40, 50};
  float drift = 0.0f;
  float last_delta = 0.0f;
  int count = kMaxPartitions;
  EXPECT_EQ(choose_partition(100.0f, offsets, 0, 2.0f, &drift, &last_delta, &count), 5);
  EXPECT_EQ(count, kMaxPartitions);
  count = 2;
  EXPECT_EQ(choose_partition(100.0f, offsets, 0, 2.0f, &drift, &last_delta, &count), 2);
  EXPECT_EQ(count, 3);
}

TEST_F(OldBaselines, RatioLimitsOfThePairOfModes) {
  STATS heights(0, 199);
  heights.add(20, 10);
  heights.add(24, 10); // Exactly 1.2 times: not a pair.
  int modes[10] = {20, 24, 0, 0, 0, 0, 0, 0, 0, 0};
  int lefts[200] = {};
  int rights[200] = {};
  std::unique_ptr<TO_ROW> row(NewRow(1.0f, 0));
  pick_x_height(row.get(), modes, lefts, rights, &heights, 1);
  EXPECT_EQ(row->xheight, 20.0f);
  EXPECT_EQ(row->ascrise, 0.0f);
  modes[1] = 28;
  heights.add(28, 10);
  pick_x_height(row.get(), modes, lefts, rights, &heights, 1);
  EXPECT_EQ(row->xheight, 20.0f);
  EXPECT_EQ(row->ascrise, 8.0f);
}

TEST_F(OldBaselines, ShortBlobsGiveNoModes) {
  std::unique_ptr<TO_ROW> row(NewRow(1.0f, 0));
  row->xheight = -1.0f; // A failed fit.
  std::vector<TBOX> boxes(3, TBOX(ICOORD(0, 0), ICOORD(5, 5)));
  QSPLINE baseline = FlatBaseline(0);
  make_first_xheight(row.get(), boxes.data(), 5, 40, 3, &baseline, 2.0f);
  EXPECT_EQ(row->xheight, 1.0f); // -1 for no mode, negated for the failure.
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

TEST(OldBaselinesDefault, NewerXHeightFollowsTheRefittedBaseline) {
  // With the default parameters the refit keeps the spline and the newer
  // x-height measure replaces the success flag: never negative.
  CCStruct engine;
  Textord textord(&engine);
  BLOCK page_block("", true, 0, 0, 0, -20, 300, 40);
  auto block = std::make_unique<TO_BLOCK>();
  block->block = &page_block;
  block->line_size = 30.0f;
  TO_ROW *row = NewRow(20.0f, 3);
  for (int i = 0; i < 20; ++i) {
    AddRectBlob(row, i * 14, 0, i * 14 + 10, i % 4 == 0 ? 28 : 20);
  }
  TO_ROW_IT(&block->row_list).add_to_end(row);
  textord.make_old_baselines(block.get(), false, 0.0f);
  EXPECT_NEAR(row->baseline.y(100), 0.0, 0.5);
  EXPECT_GE(row->xheight, 0.0f);
  EXPECT_GT(block->xheight, 0.0f);
}

} // namespace
} // namespace zorvangel
