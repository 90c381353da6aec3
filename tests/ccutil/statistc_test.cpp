#include "statistc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zorvangel {
namespace {

// A histogram over [min, max] holding count counts[i] at value min + i.
STATS Make(int min, int max, const std::vector<int> &counts) {
  STATS stats(min, max);
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] != 0) {
      stats.add(min + static_cast<int>(i), counts[i]);
    }
  }
  return stats;
}

TEST(StatsTest, RangeAndClipping) {
  STATS reversed(5, 2);
  EXPECT_EQ(reversed.get_rangemin(), 0);
  EXPECT_EQ(reversed.get_rangemax(), 1);

  STATS stats(0, 9);
  stats.add(-3, 1);
  stats.add(100, 2);
  EXPECT_EQ(stats.get_total(), 3);
  EXPECT_EQ(stats.pile_count(0), 1);
  EXPECT_EQ(stats.pile_count(9), 2);
  // Lookups outside the range read the end buckets.
  EXPECT_EQ(stats.pile_count(-50), 1);
  EXPECT_EQ(stats.pile_count(50), 2);

  EXPECT_FALSE(stats.set_range(4, 3));
  EXPECT_EQ(stats.get_total(), 3);
  EXPECT_EQ(stats.get_rangemax(), 9);
  EXPECT_TRUE(stats.set_range(-5, 5));
  EXPECT_EQ(stats.get_total(), 0);
  EXPECT_EQ(stats.pile_count(-5), 0);
  stats.add(-5, 4);
  stats.clear();
  EXPECT_EQ(stats.get_total(), 0);
  EXPECT_EQ(stats.pile_count(-5), 0);
}

TEST(StatsTest, ModeTies) {
  // The first bucket wins any tie it is part of...
  EXPECT_EQ(Make(0, 9, {3, 0, 0, 0, 3, 0, 0, 3}).mode(), 0);
  // ...otherwise the highest tied value.
  EXPECT_EQ(Make(0, 9, {1, 0, 0, 0, 3, 0, 0, 3}).mode(), 7);
  EXPECT_EQ(Make(10, 19, {0, 5, 2, 5}).mode(), 13);
  EXPECT_EQ(STATS(4, 4).mode(), 4);
  EXPECT_EQ(STATS().mode(), 0);
}

TEST(StatsTest, MomentsAndFractiles) {
  STATS stats = Make(0, 1, {2, 2});
  EXPECT_DOUBLE_EQ(stats.ile(0.5), 1.0);
  EXPECT_DOUBLE_EQ(stats.ile(0.25), 0.5);
  EXPECT_DOUBLE_EQ(stats.median(), 1.0);
  EXPECT_DOUBLE_EQ(stats.mean(), 0.5);
  EXPECT_DOUBLE_EQ(stats.sd(), 0.5);
  // Fractions outside 0..1 are held to one count and to the total.
  EXPECT_DOUBLE_EQ(stats.ile(0.0), 0.5);
  EXPECT_DOUBLE_EQ(stats.ile(-1.0), 0.5);
  EXPECT_DOUBLE_EQ(stats.ile(1.0), 2.0);
  EXPECT_DOUBLE_EQ(stats.ile(7.0), 2.0);

  // Values 100 (4 counts) and 130 (1 count).
  STATS heights(100, 130);
  heights.add(100, 4);
  heights.add(130, 1);
  EXPECT_DOUBLE_EQ(heights.ile(0.1), 100.25);
  EXPECT_DOUBLE_EQ(heights.mean(), 106.0);
  EXPECT_DOUBLE_EQ(heights.sd(), 12.0);
  EXPECT_EQ(heights.min_bucket(), 100);
  EXPECT_EQ(heights.max_bucket(), 130);
}

TEST(StatsTest, MedianOfSingleValueAndOfAGap) {
  // One value v: every fractile, and so the median, is v + 1.
  STATS one(0, 10);
  one.add(6, 1);
  EXPECT_DOUBLE_EQ(one.median(), 7.0);
  EXPECT_DOUBLE_EQ(one.ile(0.1), 7.0);

  STATS gap = Make(0, 2, {1, 0, 1});
  EXPECT_DOUBLE_EQ(gap.ile(0.5), 1.0);
  EXPECT_DOUBLE_EQ(gap.median(), 1.0);

  // The fractile lands in the empty stretch 3..6: the median is the middle
  // of the used values 2 and 7.
  STATS wide = Make(0, 9, {0, 0, 2, 0, 0, 0, 0, 2});
  EXPECT_DOUBLE_EQ(wide.ile(0.5), 3.0);
  EXPECT_DOUBLE_EQ(wide.median(), 4.5);
}

TEST(StatsTest, EmptyAndBucketlessHistogramsAnswerNeutrally) {
  STATS empty(3, 9);
  EXPECT_DOUBLE_EQ(empty.mean(), 3.0);
  EXPECT_DOUBLE_EQ(empty.ile(0.5), 3.0);
  EXPECT_DOUBLE_EQ(empty.median(), 3.0);
  EXPECT_DOUBLE_EQ(empty.sd(), 0.0);
  EXPECT_EQ(empty.min_bucket(), 3);
  EXPECT_EQ(empty.max_bucket(), 3);
  EXPECT_EQ(empty.mode(), 3);
  EXPECT_TRUE(empty.local_min(5));

  STATS none;
  none.add(0, 5);
  EXPECT_EQ(none.get_total(), 0);
  EXPECT_EQ(none.pile_count(0), 0);
  EXPECT_DOUBLE_EQ(none.mean(), 0.0);
  EXPECT_DOUBLE_EQ(none.median(), 0.0);
  EXPECT_DOUBLE_EQ(none.ile(0.3), 0.0);
  EXPECT_FALSE(none.local_min(0));
  none.smooth(3);
  std::vector<KDPairInc<float, int>> modes(2);
  EXPECT_EQ(none.top_n_modes(3, modes), 0);
  EXPECT_TRUE(modes.empty());
  STATS clusters[3];
  EXPECT_EQ(none.cluster(1, 2, 1.5f, 2, clusters), 0);
  testing::internal::CaptureStderr();
  none.print();
  none.print_summary();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(StatsTest, NegativeTotalDoesNotWalkOutOfTheBuckets) {
  STATS stats(0, 4);
  stats.add(2, -3);
  EXPECT_DOUBLE_EQ(stats.ile(0.5), 0.0);
  EXPECT_DOUBLE_EQ(stats.mean(), 0.0);
  EXPECT_DOUBLE_EQ(stats.sd(), 0.0);
}

TEST(StatsTest, MinAndMaxBucket) {
  STATS stats = Make(-3, 6, {0, 0, 4, 0, 1, 0, 0, 0, 0, 0});
  EXPECT_EQ(stats.min_bucket(), -1);
  EXPECT_EQ(stats.max_bucket(), 1);
  STATS first_only = Make(0, 5, {2});
  EXPECT_EQ(first_only.max_bucket(), 0);
}

TEST(StatsTest, LocalMinimum) {
  // Counts: 5 2 2 2 7 3 3 1 0 4
  STATS stats = Make(0, 9, {5, 2, 2, 2, 7, 3, 3, 1, 0, 4});
  EXPECT_TRUE(stats.local_min(2));   // flat run bounded by larger counts
  EXPECT_FALSE(stats.local_min(5));  // flat run with a smaller count above
  EXPECT_FALSE(stats.local_min(4));  // a peak
  EXPECT_TRUE(stats.local_min(8));   // empty
  EXPECT_FALSE(stats.local_min(7));  // the empty bucket above is smaller
  EXPECT_FALSE(stats.local_min(-4)); // clipped to 0, whose upper neighbour is smaller
  EXPECT_TRUE(Make(0, 3, {2, 2, 2, 2}).local_min(1)); // plateau reaching both ends
}

TEST(StatsTest, SmoothSpreadsTriangularly) {
  STATS stats(0, 10);
  stats.add(5, 1);
  stats.smooth(1);
  EXPECT_EQ(stats.pile_count(5), 1);
  EXPECT_EQ(stats.get_total(), 1);
  stats.smooth(2);
  EXPECT_EQ(stats.pile_count(4), 1);
  EXPECT_EQ(stats.pile_count(5), 2);
  EXPECT_EQ(stats.pile_count(6), 1);
  EXPECT_EQ(stats.pile_count(3), 0);
  EXPECT_EQ(stats.get_total(), 4);

  // Neighbours beyond the range are not taken in.
  STATS edge(0, 3);
  edge.add(0, 1);
  edge.smooth(3);
  EXPECT_EQ(edge.pile_count(0), 3);
  EXPECT_EQ(edge.pile_count(1), 2);
  EXPECT_EQ(edge.pile_count(2), 1);
  EXPECT_EQ(edge.pile_count(3), 0);
  EXPECT_EQ(edge.get_total(), 6);
}

// Each new count as the weighted sum over its neighbours: the triangle of
// weights factor - |offset|, neighbours beyond the range left out, kept to
// its low 32 bits as an int32 keeps it.
std::vector<int32_t> SmoothedByDefinition(const std::vector<int> &counts, int32_t factor) {
  const int64_t n = static_cast<int64_t>(counts.size());
  auto weighted = [](int count, int64_t weight) {
    return static_cast<uint64_t>(int64_t{count}) * static_cast<uint64_t>(weight);
  };
  std::vector<int32_t> smoothed(counts.size());
  for (int64_t e = 0; e < n; ++e) {
    uint64_t count = weighted(counts[e], factor);
    for (int64_t offset = 1; offset < factor && offset < n; ++offset) {
      if (e - offset >= 0) {
        count += weighted(counts[e - offset], factor - offset);
      }
      if (e + offset < n) {
        count += weighted(counts[e + offset], factor - offset);
      }
    }
    smoothed[e] = static_cast<int32_t>(static_cast<int64_t>(count));
  }
  return smoothed;
}

TEST(StatsTest, SmoothMatchesTheWeightedSumAtAnyFactor) {
  // Factors below, at and far past the table's size (a setting may make
  // one as wide as it likes), negative counts and counts whose smoothed
  // value wraps an int32.
  struct Case {
    std::vector<int> counts;
    int32_t factor;
  };
  const Case cases[] = {
      {{4}, 2},
      {{4}, 1000},
      {{1, 0, 3, 0, 0, 7, 2}, 3},
      {{1, 0, 3, 0, 0, 7, 2}, 7},
      {{1, 0, 3, 0, 0, 7, 2}, 8},
      {{1, 0, 3, 0, 0, 7, 2}, 2147483647},
      {{5, -2, 0, 9, -1, 3}, 4},
      // Smoothed counts past an int32; the table's own total stays within
      // one.
      {{1 << 29, 1 << 29, 3}, 6},
      {{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 6}, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.counts.size() << " buckets, factor " << c.factor);
    STATS stats = Make(-3, -3 + static_cast<int>(c.counts.size()) - 1, c.counts);
    stats.smooth(c.factor);
    const std::vector<int32_t> expected = SmoothedByDefinition(c.counts, c.factor);
    int64_t total = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(stats.pile_count(-3 + static_cast<int>(i)), expected[i]) << "bucket " << i;
      total += expected[i];
    }
    EXPECT_EQ(stats.get_total(), static_cast<int32_t>(total));
  }
}

TEST(StatsTest, TopNModes) {
  STATS stats = Make(0, 6, {1, 3, 1, 0, 2, 5, 2});
  std::vector<KDPairInc<float, int>> modes;
  ASSERT_EQ(stats.top_n_modes(2, modes), 2);
  EXPECT_FLOAT_EQ(modes[0].key(), 5.0f);
  EXPECT_EQ(modes[0].data(), 9);
  EXPECT_FLOAT_EQ(modes[1].key(), 1.0f);
  EXPECT_EQ(modes[1].data(), 5);

  // Only the strongest when one is asked for; none for max_modes <= 0.
  ASSERT_EQ(stats.top_n_modes(1, modes), 1);
  EXPECT_EQ(modes[0].data(), 9);
  EXPECT_EQ(stats.top_n_modes(0, modes), 0);

  // The keys are values, not bucket indices.
  STATS shifted = Make(100, 106, {1, 3, 1, 0, 2, 5, 2});
  ASSERT_EQ(shifted.top_n_modes(3, modes), 2);
  EXPECT_FLOAT_EQ(modes[0].key(), 105.0f);
  EXPECT_FLOAT_EQ(modes[1].key(), 101.0f);
}

TEST(StatsTest, ClusterFindsSeparatePeaks) {
  // Two groups: around 10 and around 30.
  STATS stats(0, 40);
  stats.add(9, 2);
  stats.add(10, 5);
  stats.add(11, 3);
  stats.add(29, 1);
  stats.add(30, 4);
  stats.add(31, 2);
  STATS clusters[4];
  int count = stats.cluster(3.0f, 5.0f, 1.5f, 3, clusters);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(clusters[1].get_total(), 10);
  EXPECT_EQ(clusters[2].get_total(), 7);
  EXPECT_EQ(clusters[0].get_total(), 17);
  EXPECT_EQ(clusters[1].pile_count(9), 2);
  EXPECT_EQ(clusters[1].pile_count(30), 0);
  EXPECT_EQ(clusters[2].pile_count(31), 2);

  // A second call continues from the clusters already there and adds none.
  EXPECT_EQ(stats.cluster(3.0f, 5.0f, 1.5f, 3, clusters), 2);
  EXPECT_EQ(clusters[0].get_total(), 17);

  // At most max_clusters.
  STATS one[2];
  EXPECT_EQ(stats.cluster(3.0f, 5.0f, 1.5f, 1, one), 1);
  EXPECT_EQ(one[1].get_total(), 10);

  STATS untouched[1];
  EXPECT_EQ(stats.cluster(3.0f, 5.0f, 1.5f, 0, untouched), 0);
  EXPECT_EQ(untouched[0].get_rangemax(), 0);
  EXPECT_EQ(untouched[0].get_total(), 0);
}

TEST(StatsTest, ClusterNeedsDistanceAndRatio) {
  // With lower 1 no cluster grows past its own value, and the centre of the
  // cluster at 10 moves to its median, 10.5. A second peak must lie further
  // than upper from that centre and beyond it times, or below it divided
  // by, multiple (1.5): 14 does not, 17 (above 15.75) does.
  struct Case {
    int second;
    int clusters;
  };
  for (const Case &c : {Case{14, 1}, Case{17, 2}, Case{6, 2}, Case{8, 1}}) {
    STATS stats(0, 40);
    stats.add(10, 5);
    stats.add(c.second, 3);
    STATS clusters[4];
    EXPECT_EQ(stats.cluster(1.0f, 2.0f, 1.5f, 3, clusters), c.clusters) << c.second;
    EXPECT_EQ(clusters[1].get_total(), 5) << c.second;
    EXPECT_EQ(clusters[0].get_total(), c.clusters == 2 ? 8 : 5) << c.second;
    if (c.clusters == 2) {
      EXPECT_EQ(clusters[2].pile_count(c.second), 3) << c.second;
    }
  }

  // Growth follows falling counts within lower of the centre: 8..12 around
  // 10, but not the rise at 13 nor 6, which is 4 away.
  STATS slope(0, 20);
  const int counts[] = {0, 0, 0, 0, 0, 0, 1, 0, 2, 3, 9, 4, 1, 2};
  for (int v = 0; v < 14; ++v) {
    if (counts[v] != 0) {
      slope.add(v, counts[v]);
    }
  }
  STATS grown[2];
  ASSERT_EQ(slope.cluster(3.5f, 100.0f, 1.5f, 1, grown), 1);
  EXPECT_EQ(grown[1].get_total(), 2 + 3 + 9 + 4 + 1);
  EXPECT_EQ(grown[1].pile_count(13), 0);
  EXPECT_EQ(grown[1].pile_count(6), 0);
  EXPECT_EQ(grown[1].pile_count(8), 2);
}

TEST(StatsTest, PrintListsUsedBucketsEightPerLine) {
  STATS stats(0, 20);
  for (int v = 1; v <= 9; ++v) {
    stats.add(v, v);
  }
  testing::internal::CaptureStderr();
  stats.print();
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.substr(0, out.find("Total")),
            "   1:1      2:2      3:3      4:4      5:5      6:6      7:7      8:8   \n"
            "   9:9   \n");
  EXPECT_NE(out.find("Total count=45\n"), std::string::npos);
  EXPECT_NE(out.find("Min=2.00 Really=1\n"), std::string::npos);
  EXPECT_NE(out.find("Max=10.00 Really=9\n"), std::string::npos);
  EXPECT_NE(out.find("Range=9\n"), std::string::npos);
}

} // namespace
} // namespace zorvangel
