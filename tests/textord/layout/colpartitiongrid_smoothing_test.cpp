// Region-type smoothing in the partition grid: each side's neighbours vote
// by kind and distance, and a partition takes the kind that wins nearest.
#include <gtest/gtest.h>

#include <vector>

#include "../page_image.h"
#include "colpartitiongrid.h"
#include "partition_grid_fixture.h"

namespace zorvangel {
namespace {

using testing_grid::GridPage;
using testing_pages::PageImage;

const TBOX kImageBox(0, 0, 1000, 1000);
const FCOORD kUpright(1.0f, 0.0f);

// The partition under test: 40 x 20 at (500, 500), so every search box
// reaches 6 x 20 = 120 beyond it and decisions count up to 4 x 20 = 80.
struct SmoothPage {
  GridPage page;
  PageImage nontext{1000, 1000};
  ColPartition *part;

  explicit SmoothPage(BlobRegionType type = BRT_TEXT, BlobTextFlowType flow = BTFT_CHAIN) {
    part = page.Line(500, 500, 540, 520, 2, type, flow);
  }
  // count one-blob partitions of the kind right of the part, 10 apart,
  // starting gap pixels right of it.
  std::vector<ColPartition *> RightOf(int count, int gap, BlobRegionType type,
                                      BlobTextFlowType flow, int blobs = 1) {
    std::vector<ColPartition *> parts;
    for (int i = 0; i < count; ++i) {
      int left = 540 + gap + 10 * i;
      parts.push_back(page.Line(left, 500, left + 5 * blobs, 520, blobs, type, flow));
    }
    return parts;
  }
  BlobRegionType Vote(BlobNeighbourDir dir, int *dist) {
    return page.grid()->SmoothInOneDirection(dir, nontext.image(), kImageBox, kUpright, false,
                                             *part, dist);
  }
  bool Smooth() {
    return page.grid()->SmoothRegionType(nontext.image(), kImageBox, kUpright, false, part);
  }
};

TEST(ColPartitionGridSmoothing, StrongTextNeighboursDecideOnceTheyLeadByFour) {
  struct Case {
    const char *name;
    int count;
    int blobs;
    BlobRegionType vote;
    int dist;
  };
  // Distances count the x gap twice on the left-cut side: 10 away is 20.
  const Case cases[] = {
      {"three lines are not enough", 3, 1, BRT_UNKNOWN, INT32_MAX},
      {"the fourth decides at the nearest", 4, 1, BRT_TEXT, 20},
      {"one line of four blobs decides alone", 1, 4, BRT_TEXT, 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SmoothPage smooth;
    smooth.RightOf(c.count, 10, BRT_TEXT, BTFT_STRONG_CHAIN, c.blobs);
    int dist = 0;
    EXPECT_EQ(smooth.Vote(BND_LEFT, &dist), c.vote);
    EXPECT_EQ(dist, c.dist);
    // The side cut off at the part's right edge sees none of them.
    EXPECT_EQ(smooth.Vote(BND_RIGHT, &dist), BRT_UNKNOWN);
    EXPECT_EQ(dist, INT32_MAX);
  }
}

TEST(ColPartitionGridSmoothing, ImageNeedsAMarginOfFourLessTheBiasOfImagePixels) {
  struct Case {
    const char *name;
    int blobs;
    bool pixels;
    BlobRegionType vote;
  };
  const Case cases[] = {
      {"four image blobs", 4, false, BRT_POLYIMAGE},
      {"two image blobs without pixels", 2, false, BRT_UNKNOWN},
      {"two image blobs over pixels", 2, true, BRT_POLYIMAGE},
      {"one image blob over pixels", 1, true, BRT_UNKNOWN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SmoothPage smooth;
    smooth.RightOf(1, 20, BRT_UNKNOWN, BTFT_NONTEXT, c.blobs);
    if (c.pixels) {
      smooth.nontext.Fill(600, 600, 620, 620);
    }
    int dist = 0;
    EXPECT_EQ(smooth.Vote(BND_LEFT, &dist), c.vote);
    if (c.vote == BRT_POLYIMAGE) {
      EXPECT_EQ(dist, 40);
    }
  }
}

TEST(ColPartitionGridSmoothing, ChainedTextIsNeverVotedTheOtherDirection) {
  {
    SmoothPage smooth(BRT_VERT_TEXT, BTFT_CHAIN);
    smooth.RightOf(4, 10, BRT_TEXT, BTFT_STRONG_CHAIN);
    int dist = 0;
    EXPECT_EQ(smooth.Vote(BND_LEFT, &dist), BRT_UNKNOWN);
  }
  {
    SmoothPage smooth(BRT_TEXT, BTFT_CHAIN);
    smooth.RightOf(4, 10, BRT_VERT_TEXT, BTFT_STRONG_CHAIN);
    int dist = 0;
    EXPECT_EQ(smooth.Vote(BND_LEFT, &dist), BRT_UNKNOWN);
    // Weakly chained text is strengthened by its own kind.
    SmoothPage same(BRT_VERT_TEXT, BTFT_CHAIN);
    same.RightOf(4, 10, BRT_VERT_TEXT, BTFT_STRONG_CHAIN);
    EXPECT_EQ(same.Vote(BND_LEFT, &dist), BRT_VERT_TEXT);
  }
}

TEST(ColPartitionGridSmoothing, TextAcrossImagePixelsOrATabVectorIsNotCounted) {
  {
    SmoothPage smooth;
    smooth.RightOf(4, 10, BRT_TEXT, BTFT_STRONG_CHAIN);
    smooth.nontext.Fill(542, 500, 548, 520);
    int dist = 0;
    EXPECT_EQ(smooth.Vote(BND_LEFT, &dist), BRT_UNKNOWN);
  }
  {
    SmoothPage smooth;
    for (ColPartition *n : smooth.RightOf(4, 10, BRT_TEXT, BTFT_STRONG_CHAIN)) {
      BLOBNBOX_C_IT it(n->boxes());
      it.data()->set_left_rule(545);
    }
    int dist = 0;
    EXPECT_EQ(smooth.Vote(BND_LEFT, &dist), BRT_UNKNOWN);
  }
}

TEST(ColPartitionGridSmoothing, RegionTypeChangesOnlyForANearDecision) {
  struct Case {
    const char *name;
    BlobTextFlowType flow;
    int gap;
    BlobRegionType kind;
    BlobTextFlowType kind_flow;
    int blobs;
    bool changed;
    BlobRegionType new_type;
    BlobTextFlowType new_flow;
  };
  const Case cases[] = {
      {"near strong text", BTFT_CHAIN, 10, BRT_TEXT, BTFT_STRONG_CHAIN, 1, true, BRT_TEXT,
       BTFT_STRONG_CHAIN},
      // Seen from below or above an x gap counts once: 81 is beyond the 80
      // allowed, 80 is not.
      {"strong text too far", BTFT_CHAIN, 81, BRT_TEXT, BTFT_STRONG_CHAIN, 1, false, BRT_TEXT,
       BTFT_CHAIN},
      {"strong text at the limit", BTFT_CHAIN, 80, BRT_TEXT, BTFT_STRONG_CHAIN, 1, true, BRT_TEXT,
       BTFT_STRONG_CHAIN},
      {"near image", BTFT_CHAIN, 10, BRT_UNKNOWN, BTFT_NONTEXT, 4, true, BRT_UNKNOWN, BTFT_NONTEXT},
      // Image on one side only: the side cut at it votes nothing.
      {"strong chain keeps out image on one side", BTFT_STRONG_CHAIN, 10, BRT_UNKNOWN, BTFT_NONTEXT,
       4, false, BRT_TEXT, BTFT_STRONG_CHAIN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SmoothPage smooth(BRT_TEXT, c.flow);
    smooth.RightOf(c.blobs == 1 ? 4 : 1, c.gap, c.kind, c.kind_flow, c.blobs);
    EXPECT_EQ(smooth.Smooth(), c.changed);
    EXPECT_EQ(smooth.part->blob_type(), c.new_type);
    EXPECT_EQ(smooth.part->flow(), c.new_flow);
    // The blobs follow their partition.
    BLOBNBOX_C_IT it(smooth.part->boxes());
    EXPECT_EQ(it.data()->region_type(), c.new_type);
  }
  // With no neighbours at all nothing changes.
  SmoothPage alone;
  EXPECT_FALSE(alone.Smooth());
}

TEST(ColPartitionGridSmoothing, StrongChainsGiveWayOnlyWhenImageSurroundsThem) {
  SmoothPage smooth(BRT_TEXT, BTFT_STRONG_CHAIN);
  smooth.RightOf(1, 10, BRT_UNKNOWN, BTFT_NONTEXT, 4);
  smooth.page.Line(420, 500, 460, 520, 4, BRT_UNKNOWN, BTFT_NONTEXT);
  EXPECT_TRUE(smooth.Smooth());
  EXPECT_EQ(smooth.part->blob_type(), BRT_UNKNOWN);
  EXPECT_EQ(smooth.part->flow(), BTFT_NONTEXT);
}

// A dot leader belongs to a line of horizontal text: beside a title or a
// page number it votes as weak horizontal text, never as image.
TEST(ColPartitionGridSmoothing, ALeaderVotesAsWeakHorizontalText) {
  {
    SmoothPage smooth;
    smooth.RightOf(1, 10, BRT_TEXT, BTFT_LEADER, 4);
    int dist = 0;
    EXPECT_EQ(smooth.Vote(BND_LEFT, &dist), BRT_UNKNOWN);
    EXPECT_FALSE(smooth.Smooth());
    EXPECT_EQ(smooth.part->blob_type(), BRT_TEXT);
    EXPECT_EQ(smooth.part->flow(), BTFT_CHAIN);
  }
  {
    // With one blob of strong text beyond it, the leader's four votes decide.
    SmoothPage smooth;
    smooth.RightOf(1, 10, BRT_TEXT, BTFT_LEADER, 4);
    smooth.page.Line(600, 500, 605, 520, 1, BRT_TEXT, BTFT_STRONG_CHAIN);
    int dist = 0;
    EXPECT_EQ(smooth.Vote(BND_LEFT, &dist), BRT_TEXT);
    EXPECT_EQ(dist, 2 * 60);
  }
}

TEST(ColPartitionGridSmoothing, GridPassSmoothsOnlyTheGivenFlowUntilStable) {
  SmoothPage smooth;
  std::vector<ColPartition *> strong = smooth.RightOf(4, 10, BRT_TEXT, BTFT_STRONG_CHAIN);
  ColPartition *rule = smooth.page.Line(500, 470, 540, 472, 1, BRT_HLINE, BTFT_CHAIN);
  EXPECT_FALSE(smooth.page.grid()->GridSmoothNeighbours(BTFT_NEIGHBOURS, smooth.nontext.image(),
                                                        kImageBox, kUpright));
  EXPECT_EQ(smooth.part->flow(), BTFT_CHAIN);
  EXPECT_TRUE(smooth.page.grid()->GridSmoothNeighbours(BTFT_CHAIN, smooth.nontext.image(),
                                                       kImageBox, kUpright));
  EXPECT_EQ(smooth.part->flow(), BTFT_STRONG_CHAIN);
  // Rule lines are never smoothed.
  EXPECT_EQ(rule->blob_type(), BRT_HLINE);
  EXPECT_EQ(rule->flow(), BTFT_CHAIN);
  EXPECT_FALSE(smooth.page.grid()->GridSmoothNeighbours(BTFT_CHAIN, smooth.nontext.image(),
                                                        kImageBox, kUpright));
}

TEST(ColPartitionGridSmoothing, AHugePartitionsSearchBoxStaysInRange) {
  // 6 x the smaller side 6100 reaches past the 16-bit range of a box; the
  // box is kept inside it, so the neighbours beside are still seen.
  GridPage page(50, ICOORD(0, 0), ICOORD(7000, 7000));
  PageImage nontext(100, 100);
  ColPartition *huge = page.Line(100, 100, 6200, 6200, 1, BRT_TEXT, BTFT_CHAIN);
  for (int i = 0; i < 4; ++i) {
    page.Line(6300 + 20 * i, 3000, 6310 + 20 * i, 3020, 1, BRT_TEXT, BTFT_STRONG_CHAIN);
  }
  int dist = 0;
  EXPECT_EQ(page.grid()->SmoothInOneDirection(BND_LEFT, nontext.image(), TBOX(0, 0, 100, 100),
                                              kUpright, false, *huge, &dist),
            BRT_TEXT);
  EXPECT_EQ(dist, 200);
}

} // namespace
} // namespace zorvangel
