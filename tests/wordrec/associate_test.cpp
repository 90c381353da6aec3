// Statistics of joining pieces into one character.
#include "associate.h"

#include <gtest/gtest.h>

#include <vector>

#include "ocrrow.h"
#include "pageres.h"

namespace zorvangel {
namespace {

// A word of pieces with the given widths and gaps (one gap fewer than
// widths), and a ratings matrix of its dimension.
class JoinTest : public testing::Test {
 protected:
  void Word(const std::vector<int> &widths, const std::vector<int> &gaps) {
    word_.ClearRatings();
    word_.blob_widths = widths;
    word_.blob_gaps = gaps;
    word_.ratings = new MATRIX(static_cast<int>(widths.size()), static_cast<int>(widths.size()));
  }
  AssociateStats Stats(int col, int row, bool fixed_pitch, const AssociateStats *parent = nullptr,
                       int parent_len = 0, float limit = 2.0f) {
    AssociateStats stats;
    stats.bad_shape = true; // must be cleared
    AssociateUtils::ComputeStats(col, row, parent, parent_len, fixed_pitch, limit, &word_, false,
                                 &stats);
    return stats;
  }
  WERD_RES word_;
};

TEST_F(JoinTest, GapSumCountsPositiveGapsElseTheOverlaps) {
  struct Case {
    std::vector<int> gaps;
    int sum;
  };
  const Case cases[] = {{{3, -2, 4}, 7}, {{-1, -3, 0}, -4}, {{0, 0, 0}, 0}, {{5, 0, -9}, 5}};
  for (const Case &c : cases) {
    Word({10, 10, 10, 10}, c.gaps);
    AssociateStats stats = Stats(0, 3, false);
    EXPECT_EQ(stats.gap_sum, c.sum) << c.gaps[0] << "," << c.gaps[1] << "," << c.gaps[2];
    EXPECT_EQ(Stats(1, 1, false).gap_sum, 0); // a single piece has no inner gap
  }
}

TEST_F(JoinTest, WithoutFixedPitchOnlyTheWidthLimitAndGapsCount) {
  // Width 256 over the default height 128 is exactly the limit 2.0.
  Word({100, 100, 100}, {56, 40});
  AssociateStats at_limit = Stats(0, 1, false);
  EXPECT_FALSE(at_limit.bad_shape);
  EXPECT_EQ(at_limit.gap_sum, 56);
  AssociateStats over = Stats(0, 2, false);
  EXPECT_TRUE(over.bad_shape);
  // Nothing of the fixed-pitch part is filled.
  EXPECT_EQ(over.shape_cost, 0.0f);
  EXPECT_EQ(over.full_wh_ratio, 0.0f);
  EXPECT_FALSE(over.right_gap_too_small);
}

TEST_F(JoinTest, AWordWithoutWidthsGivesAClearedRecord) {
  word_.ratings = new MATRIX(2, 2);
  AssociateStats stats = Stats(0, 1, true);
  EXPECT_FALSE(stats.bad_shape);
  EXPECT_EQ(stats.gap_sum, 0);
  EXPECT_EQ(stats.shape_cost, 0.0f);
}

TEST_F(JoinTest, FixedPitchGapsAroundTheJoin) {
  // Heights are 128 (no row): a gap of 3.84 would be exactly kMinGap, so
  // gaps of 4 and 3 lie either side of it.
  Word({64, 64, 64, 64}, {4, 3, 20});
  AssociateStats right_ok = Stats(0, 0, true);
  EXPECT_FALSE(right_ok.right_gap_too_small);
  AssociateStats right_small = Stats(1, 1, true);
  EXPECT_TRUE(right_small.right_gap_too_small);
  EXPECT_TRUE(right_small.bad_shape);
  // The left gap of piece 2 (3) is too small as well.
  EXPECT_TRUE(Stats(2, 2, true).bad_shape);
  // At the last column there is no right gap and no skinny penalty; the
  // left gap is not judged either.
  AssociateStats last = Stats(3, 3, true);
  EXPECT_FALSE(last.bad_shape);
  EXPECT_FALSE(last.right_gap_too_small);
  EXPECT_FLOAT_EQ(last.full_wh_ratio, 0.5f);
  EXPECT_EQ(last.shape_cost, 0.0f);
}

TEST_F(JoinTest, FixedPitchCostsSkinnyWideAndWholeWordJoins) {
  Word({32, 32, 300}, {16, 16});
  // Skinny: 0.25 + 0.125 < 0.5 pays 1 - 0.375.
  EXPECT_FLOAT_EQ(Stats(0, 0, true).shape_cost, 0.625f);
  // The whole word as one character, too wide: width, width squared and 10.
  AssociateStats whole = Stats(0, 2, true);
  float w = (32 + 16 + 32 + 16 + 300) / 128.0f;
  EXPECT_TRUE(whole.bad_shape);
  EXPECT_FLOAT_EQ(whole.shape_cost, w + w * w + 10.0f);
  // The same width not spanning the whole word pays no extra 10.
  Word({32, 32, 300, 64}, {16, 16, 40});
  EXPECT_FLOAT_EQ(Stats(0, 2, true).shape_cost, w + w * w);
  EXPECT_FLOAT_EQ(AssociateUtils::FixedPitchWidthCost(0.2f, 0.1f, true, 2.0f), 0.0f);
}

TEST_F(JoinTest, FixedPitchVarianceFollowsThePath) {
  // full_wh_ratio = 128/128 + 25.6/128 = 1.2.
  Word({128, 128}, {0});
  word_.blob_gaps = {26}; // 26/128 = 0.203
  AssociateStats parent;
  parent.full_wh_ratio_total = 3.0f;
  parent.full_wh_ratio_var = 0.5f;
  AssociateStats stats = Stats(0, 0, true, &parent, 2);
  float ratio = 1.0f + 26 / 128.0f;
  EXPECT_FLOAT_EQ(stats.full_wh_ratio, ratio);
  EXPECT_FLOAT_EQ(stats.full_wh_ratio_total, 3.0f + ratio);
  float mean = (3.0f + ratio) / 3;
  EXPECT_FLOAT_EQ(stats.full_wh_ratio_var, 0.5f + (mean - ratio) * (mean - ratio));
  // Without a parent the total is the ratio and there is no variance.
  AssociateStats first = Stats(0, 0, true);
  EXPECT_FLOAT_EQ(first.full_wh_ratio_total, ratio);
  EXPECT_EQ(first.full_wh_ratio_var, 0.0f);
}

TEST_F(JoinTest, FixedPitchNormalisesByTheRow) {
  // A row of body size 64 halves the height: a width of 64 is ratio 1.
  ROW row;
  row.set_body_size(64.0f);
  word_.blob_row = &row;
  Word({64, 64}, {32});
  EXPECT_FLOAT_EQ(Stats(1, 1, true).full_wh_ratio, 1.0f);
  // Without a body size, x-height plus ascenders.
  row.set_body_size(0.0f);
  row.set_x_height(20.0f);
  row.set_ascenders(12.0f);
  EXPECT_FLOAT_EQ(Stats(1, 1, true).full_wh_ratio, 2.0f);
  word_.blob_row = nullptr;
}

} // namespace
} // namespace zorvangel
