// Partners in the partition grid: finding them above, below and beside,
// refining them to one per side, smoothing partner runs, and marking the
// captions under and over images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aligned_runs.h"
#include "colpartitiongrid.h"
#include "layout_fixture.h"
#include "partition_grid_fixture.h"

namespace zorvangel {
namespace {

using testing_grid::GridPage;
using testing_grid::PartsOf;

std::vector<ColPartition *> Partners(ColPartition *part, bool upper) {
  std::vector<ColPartition *> result;
  ColPartition_C_IT it(upper ? part->upper_partners() : part->lower_partners());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    result.push_back(it.data());
  }
  return result;
}

using Parts = std::vector<ColPartition *>;

TEST(ColPartitionGridPartners, AboveWithinOneAndThreeQuarterMedianHeights) {
  // The line's medians run from 101 to 121, so a partner above may start
  // 35 above 121.
  for (int gap : {34, 35, 36}) {
    SCOPED_TRACE(gap);
    GridPage page;
    ColPartition *line = page.Line(0, 100, 200, 120);
    ColPartition *above = page.Line(0, 120 + gap, 200, 140 + gap);
    ASSERT_EQ(line->median_top(), 121);
    ASSERT_EQ(above->median_bottom(), 121 + gap);
    page.grid()->FindPartitionPartners(true, line);
    EXPECT_EQ(Partners(line, true), gap <= 35 ? Parts{above} : Parts{});
    // The link is symmetric.
    EXPECT_EQ(Partners(above, false), gap <= 35 ? Parts{line} : Parts{});
  }
}

TEST(ColPartitionGridPartners, AnotherBlobTypeIsOnlyAFallback) {
  {
    GridPage page;
    ColPartition *line = page.Line(0, 100, 200, 120);
    ColPartition *image =
        page.Line(0, 125, 200, 300, 1, BRT_RECTIMAGE, BTFT_NONTEXT, PBT_FLOWING_IMAGE);
    page.grid()->FindPartitionPartners(true, line);
    EXPECT_EQ(Partners(line, true), Parts{image});
  }
  {
    // A text line in range behind the image is preferred.
    GridPage page;
    ColPartition *line = page.Line(0, 100, 200, 120);
    page.Line(0, 122, 50, 128, 1, BRT_RECTIMAGE, BTFT_NONTEXT, PBT_FLOWING_IMAGE);
    ColPartition *text = page.Line(0, 130, 200, 150);
    page.grid()->FindPartitionPartners(true, line);
    EXPECT_EQ(Partners(line, true), Parts{text});
  }
}

TEST(ColPartitionGridPartners, SameMarginsLinkLinesThatDoNotOverlap) {
  for (bool shared_margins : {true, false}) {
    SCOPED_TRACE(shared_margins);
    GridPage page;
    ColPartition *line = page.Line(0, 100, 100, 120);
    // Starts in the last cell that the line covers, but right of its end.
    ColPartition *above = page.Line(105, 130, 250, 150);
    for (ColPartition *part : {line, above}) {
      part->set_left_margin(0);
      part->set_right_margin(shared_margins ? 400 : 200);
    }
    page.grid()->FindPartitionPartners(true, line);
    EXPECT_EQ(Partners(line, true), shared_margins ? Parts{above} : Parts{});
  }
}

TEST(ColPartitionGridPartners, NoiseNeitherGetsNorGivesPartners) {
  GridPage page;
  ColPartition *line = page.Line(0, 100, 200, 120);
  ColPartition *noise = page.Line(0, 125, 200, 135, 4, BRT_TEXT, BTFT_NONE, PBT_NOISE);
  ColPartition *above = page.Line(0, 140, 200, 160);
  page.grid()->FindPartitionPartners();
  EXPECT_EQ(Partners(line, true), Parts{above});
  EXPECT_TRUE(Partners(noise, true).empty());
  EXPECT_TRUE(Partners(noise, false).empty());
  EXPECT_EQ(Partners(above, false), Parts{line});
}

TEST(ColPartitionGridPartners, VerticalLinesLinkSideways) {
  GridPage page;
  // Columns of vertical text, 20 wide, 10 apart; the third is too far.
  auto column = [&page](int left) {
    return page.Boxes({TBOX(left, 0, left + 20, 90), TBOX(left, 100, left + 20, 190),
                       TBOX(left, 200, left + 20, 300)},
                      BRT_VERT_TEXT);
  };
  ColPartition *left = column(100);
  ColPartition *middle = column(130);
  ColPartition *far = column(200);
  page.grid()->FindPartitionPartners();
  // The partner to the left is the upper one.
  EXPECT_EQ(Partners(middle, true), Parts{left});
  EXPECT_EQ(Partners(middle, false), Parts{});
  EXPECT_EQ(Partners(left, false), Parts{middle});
  EXPECT_TRUE(Partners(far, true).empty());
}

TEST(ColPartitionRefine, OverlapKeepsTheGreatestAndTheFirstOnTies) {
  struct Case {
    const char *name;
    int overlap1;
    int overlap2;
    int expected; // Index of the survivor.
  };
  const Case cases[] = {
      {"both apart", -5, -2, 0},
      {"equal overlaps", 10, 10, 0},
      {"second overlaps more", 10, 11, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GridPage page;
    ColPartition *centre = page.Line(100, 100, 200, 120);
    // Partners left of the centre's left edge or right of its right edge
    // by the given overlap, the first listed further left.
    ColPartition *first = page.Line(0, 130, 100 + c.overlap1, 150, 2);
    ColPartition *second = page.Line(200 - c.overlap2, 130, 300, 150, 2);
    centre->AddPartner(true, first);
    centre->AddPartner(true, second);
    ASSERT_EQ(Partners(centre, true), (Parts{first, second}));
    centre->RefinePartners(PBT_COUNT, false, page.grid());
    ColPartition *survivor = c.expected == 0 ? first : second;
    ColPartition *loser = c.expected == 0 ? second : first;
    EXPECT_EQ(Partners(centre, true), Parts{survivor});
    EXPECT_TRUE(Partners(loser, false).empty());
  }
}

TEST(ColPartitionRefine, TypesDecideWhichPartnersMayStay) {
  {
    // Of a flowing line's partners, the heading (overlapping most) is
    // removed by type and the inline equation beats the flowing line on
    // overlap.
    GridPage page;
    ColPartition *centre = page.Line(100, 100, 300, 120);
    ColPartition *flowing = page.Line(0, 130, 120, 150, 2);
    ColPartition *equation =
        page.Line(125, 130, 200, 150, 2, BRT_TEXT, BTFT_CHAIN, PBT_INLINE_EQUATION);
    ColPartition *heading =
        page.Line(205, 130, 300, 150, 2, BRT_TEXT, BTFT_CHAIN, PBT_HEADING_TEXT);
    for (ColPartition *p : {flowing, equation, heading}) {
      centre->AddPartner(true, p);
    }
    centre->RefinePartners(PBT_FLOWING_TEXT, false, page.grid());
    EXPECT_EQ(Partners(centre, true), Parts{equation});
    EXPECT_TRUE(Partners(heading, false).empty());
  }
  {
    // An image keeps only polygonal pieces, and only when it is one too.
    for (BlobRegionType own : {BRT_POLYIMAGE, BRT_RECTIMAGE}) {
      SCOPED_TRACE(own);
      GridPage page;
      ColPartition *image = page.Line(0, 100, 300, 200, 1, own, BTFT_NONTEXT, PBT_FLOWING_IMAGE);
      ColPartition *poly =
          page.Line(0, 210, 300, 260, 1, BRT_POLYIMAGE, BTFT_NONTEXT, PBT_FLOWING_IMAGE);
      ColPartition *rect =
          page.Line(0, 50, 300, 90, 1, BRT_RECTIMAGE, BTFT_NONTEXT, PBT_FLOWING_IMAGE);
      image->AddPartner(true, poly);
      image->AddPartner(false, rect);
      image->RefinePartners(PBT_COUNT, false, page.grid());
      EXPECT_EQ(Partners(image, true), own == BRT_POLYIMAGE ? Parts{poly} : Parts{});
      EXPECT_TRUE(Partners(image, false).empty());
    }
  }
  {
    // A table of text blobs loses every partner, even a single one.
    GridPage page;
    ColPartition *table = page.Line(0, 100, 300, 120, 4, BRT_TEXT, BTFT_CHAIN, PBT_TABLE);
    ColPartition *above = page.Line(0, 130, 300, 150);
    ColPartition *below = page.Line(0, 70, 300, 90);
    table->AddPartner(true, above);
    table->AddPartner(false, below);
    table->RefinePartners(PBT_COUNT, false, page.grid());
    EXPECT_TRUE(Partners(table, true).empty());
    EXPECT_TRUE(Partners(table, false).empty());
    EXPECT_TRUE(Partners(above, false).empty());
    EXPECT_TRUE(Partners(below, true).empty());
  }
}

TEST(ColPartitionRefine, ShortcutsOverALineAreRemoved) {
  {
    GridPage page;
    ColPartition *centre = page.Line(0, 100, 200, 120);
    ColPartition *next = page.Line(0, 130, 200, 150);
    ColPartition *after = page.Line(0, 160, 200, 180);
    centre->AddPartner(true, next);
    centre->AddPartner(true, after);
    next->AddPartner(true, after);
    centre->RefinePartners(PBT_FLOWING_TEXT, false, page.grid());
    EXPECT_EQ(Partners(centre, true), Parts{next});
    EXPECT_EQ(Partners(after, false), Parts{next});
  }
  {
    // A partner that is also below is dropped from above.
    GridPage page;
    ColPartition *centre = page.Line(0, 100, 200, 120);
    ColPartition *both = page.Line(0, 110, 200, 130);
    ColPartition *above = page.Line(210, 130, 400, 150);
    centre->AddPartner(true, both);
    centre->AddPartner(true, above);
    both->AddPartner(true, centre);
    centre->RefinePartners(PBT_FLOWING_TEXT, false, page.grid());
    EXPECT_EQ(Partners(centre, true), Parts{above});
    EXPECT_EQ(Partners(centre, false), Parts{both});
  }
}

TEST(ColPartitionRefine, DesperateRefinementMergesPiecesOfTheLineAbove) {
  for (bool desperate : {true, false}) {
    SCOPED_TRACE(desperate);
    GridPage page;
    ColPartition *centre = page.Line(0, 100, 300, 120);
    ColPartition *piece1 = page.Line(0, 130, 140, 150, 3);
    ColPartition *piece2 = page.Line(150, 130, 300, 150, 3);
    centre->AddPartner(true, piece1);
    centre->AddPartner(true, piece2);
    centre->RefinePartners(PBT_FLOWING_TEXT, desperate, page.grid());
    if (desperate) {
      // Merged in the grid: piece1 took piece2's blobs, and piece2 is gone.
      EXPECT_EQ(Partners(centre, true), Parts{piece1});
      EXPECT_EQ(piece1->bounding_box(), TBOX(0, 130, 300, 150));
      EXPECT_EQ(piece1->boxes_count(), 6);
      EXPECT_FALSE(piece1->desperately_merged());
      EXPECT_EQ(PartsOf(page.grid()).size(), 2u);
    } else {
      // Without merging, the piece that overlaps more stays.
      EXPECT_EQ(Partners(centre, true), Parts{piece2});
      EXPECT_TRUE(Partners(piece1, false).empty());
      EXPECT_EQ(PartsOf(page.grid()).size(), 3u);
    }
    page.grid()->AssertNoDuplicates();
  }
}

TEST(ColPartitionRefine, ThisPartitionBetterPrefersMarginsThenMedians) {
  GridPage page;
  ColPartition *low = page.Line(0, 100, 200, 120);
  ColPartition *high = page.Line(0, 110, 200, 130);
  BLOBNBOX *blob = page.blobs()->Add(50, 112, 60, 128);
  for (ColPartition *p : {low, high}) {
    p->set_left_margin(-100);
    p->set_right_margin(300);
  }
  // The blob sits in high's median range, so high is better.
  EXPECT_TRUE(high->ThisPartitionBetter(blob, *low));
  EXPECT_FALSE(low->ThisPartitionBetter(blob, *high));
  // Margins that contain the blob beat the medians.
  high->set_right_margin(55);
  EXPECT_TRUE(low->ThisPartitionBetter(blob, *high));
  EXPECT_FALSE(high->ThisPartitionBetter(blob, *low));
}

TEST(ColPartitionRefine, PartnerRunsTakeTheirGreatestType) {
  GridPage page;
  ColPartition *top = page.Line(0, 160, 200, 180);
  ColPartition *middle = page.Line(0, 130, 200, 150, 4, BRT_TEXT, BTFT_CHAIN, PBT_PULLOUT_TEXT);
  ColPartition *bottom = page.Line(0, 100, 200, 120);
  ColPartition *apart = page.Line(0, 40, 200, 60);
  top->AddPartner(false, middle);
  middle->AddPartner(false, bottom);
  // Two partners below end the run.
  bottom->AddPartner(false, apart);
  bottom->AddPartner(false, page.Line(210, 40, 400, 60));
  top->SmoothPartnerRun(1);
  for (ColPartition *p : {top, middle, bottom}) {
    EXPECT_EQ(p->type(), PBT_PULLOUT_TEXT);
  }
  EXPECT_EQ(apart->type(), PBT_FLOWING_TEXT);
}

TEST(ColPartitionRefine, PartnersWithOneMedianCentreEndTheRunWalk) {
  // Two pieces that overlap in x with one median centre become each other's
  // only partner above and below.
  // Refinement leaves such single partners of one type alone.
  GridPage page;
  ColPartition *first = page.Line(0, 100, 100, 120);
  ColPartition *second = page.Line(50, 100, 150, 120);
  page.grid()->FindPartitionPartners();
  page.grid()->RefinePartitionPartners(true);
  second->set_type(PBT_PULLOUT_TEXT);
  ASSERT_EQ(first->SingletonPartner(false), second);
  ASSERT_EQ(second->SingletonPartner(false), first);
  ASSERT_EQ(first->SingletonPartner(true), second);
  // The walk would go round for ever; it stops where it started.
  first->SmoothPartnerRun(1);
  EXPECT_EQ(first->type(), PBT_PULLOUT_TEXT);
  EXPECT_EQ(second->type(), PBT_PULLOUT_TEXT);
  second->SmoothPartnerRun(1);
  EXPECT_EQ(first->type(), PBT_PULLOUT_TEXT);
}

// An image over caption lines of height 10, 5 apart, then a body line
// body_gap below the last one.
struct CaptionPage {
  GridPage page;
  ColPartition *image;
  std::vector<ColPartition *> lines;
  ColPartition *body = nullptr;

  CaptionPage(int caption_lines, int body_gap) {
    image = page.Line(100, 500, 400, 800, 1, BRT_RECTIMAGE, BTFT_NONTEXT, PBT_FLOWING_IMAGE);
    int top = 495;
    for (int i = 0; i < caption_lines; ++i) {
      lines.push_back(page.Line(120, top - 10, 380, top));
      top -= 15;
    }
    if (body_gap > 0) {
      top += 5 - body_gap;
      body = page.Line(120, top - 10, 380, top);
    }
  }
  int CaptionCount() {
    int count = 0;
    for (ColPartition *line : lines) {
      count += line->type() == PBT_CAPTION_TEXT;
    }
    return count;
  }
};

TEST(ColPartitionGridCaptions, RunsUpToSevenLinesUnderAnImageBecomeCaptions) {
  struct Case {
    const char *name;
    int lines;
    int body_gap;
    int captions;
  };
  const Case cases[] = {
      {"three lines before a wide gap", 3, 12, 3},
      {"seven lines that end the chain", 7, 0, 7},
      {"eight lines are no caption", 8, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CaptionPage captions(c.lines, c.body_gap);
    captions.page.grid()->FindPartitionPartners();
    ASSERT_EQ(captions.image->SingletonPartner(false), captions.lines[0]);
    captions.page.grid()->FindFigureCaptions();
    EXPECT_EQ(captions.CaptionCount(), c.captions);
    if (captions.body != nullptr) {
      ASSERT_EQ(captions.lines.back()->SingletonPartner(false), captions.body);
      EXPECT_EQ(captions.body->type(), PBT_FLOWING_TEXT);
    }
  }
}

TEST(ColPartitionGridCaptions, AnImageBelowSendsTheSearchAbove) {
  GridPage page;
  ColPartition *image =
      page.Line(100, 300, 400, 600, 1, BRT_POLYIMAGE, BTFT_NONTEXT, PBT_FLOWING_IMAGE);
  ColPartition *other =
      page.Line(100, 100, 400, 290, 1, BRT_POLYIMAGE, BTFT_NONTEXT, PBT_FLOWING_IMAGE);
  ColPartition *below = page.Line(120, 280, 380, 295);
  ColPartition *above = page.Line(120, 610, 380, 620);
  ColPartition *wide_above = page.Line(50, 605, 450, 608);
  image->AddPartner(false, other);
  image->AddPartner(false, below);
  image->AddPartner(true, above);
  image->AddPartner(true, wide_above);
  page.grid()->FindFigureCaptions();
  EXPECT_EQ(below->type(), PBT_FLOWING_TEXT);
  EXPECT_EQ(above->type(), PBT_CAPTION_TEXT);
  // A line wider than the image is never a caption candidate.
  EXPECT_EQ(wide_above->type(), PBT_FLOWING_TEXT);
}

} // namespace
} // namespace zorvangel
