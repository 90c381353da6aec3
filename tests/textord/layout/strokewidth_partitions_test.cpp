// Stroke-width analysis on the partition grid: chains, remaining blobs,
// easy merges, diacritics, noise, and grading a whole page.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <string>
#include <vector>

#include "colpartition.h"
#include "colpartitiongrid.h"
#include "strokewidth.h"
#include "strokewidth_fixture.h"
#include "textlineprojection.h"

namespace zorvangel {
namespace {

using testing_strokewidth::AddBlob;
using testing_strokewidth::AddLine;
using testing_strokewidth::kPageHeight;
using testing_strokewidth::kPageWidth;
using testing_strokewidth::Mode;
using testing_strokewidth::Page;

void SetFlow(BLOBNBOX *blob, bool horz, bool vert) {
  blob->set_horz_possible(horz);
  blob->set_vert_possible(vert);
}

// A partition of the blobs with the given flow, owning them, in the grid.
ColPartition *MakePart(Page *page, const std::vector<BLOBNBOX *> &blobs, BlobRegionType type,
                       BlobTextFlowType flow) {
  auto *part = new ColPartition(type, ICOORD(0, 1));
  for (BLOBNBOX *blob : blobs) {
    blob->set_flow(flow);
    blob->set_region_type(type);
    part->AddBox(blob);
  }
  part->set_flow(flow);
  part->ComputeLimits();
  part->ClaimBoxes();
  page->part_grid.InsertBBox(true, true, part);
  return part;
}

// Letters 20 wide and 30 tall, 10 apart, in block's main list.
std::vector<BLOBNBOX *> AddLetters(Page *page, int count, int left = 100, int bottom = 100) {
  return AddLine(&page->block.blobs, count, false, left, bottom);
}

TEST(StrokeWidthChains, MutualNeighboursMakeOnePartitionPerDirection) {
  struct Case {
    bool vertical_layout;
    bool horz;
    bool vert;
    BlobRegionType type; // Of the chain found, BRT_NOISE for none.
  };
  const Case cases[] = {
      {false, true, false, BRT_TEXT},
      {true, false, true, BRT_VERT_TEXT},
      // Undecided blobs may join a chain but never start one.
      {false, true, true, BRT_NOISE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "vertical " << c.vertical_layout << " h " << c.horz << " v " << c.vert);
    Page page;
    std::vector<BLOBNBOX *> blobs = AddLine(&page.block.blobs, 5, c.vertical_layout, 100, 100);
    page.grid.InsertBlobs(&page.block);
    for (BLOBNBOX *blob : blobs) {
      page.grid.SetNeighbours(false, false, blob);
      SetFlow(blob, c.horz, c.vert);
    }
    page.grid.FindVerticalTextChains(&page.part_grid);
    page.grid.FindHorizontalTextChains(&page.part_grid);
    std::vector<ColPartition *> parts = page.Parts();
    if (c.type == BRT_NOISE) {
      EXPECT_TRUE(parts.empty());
      continue;
    }
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->boxes_count(), 5);
    for (BLOBNBOX *blob : blobs) {
      EXPECT_EQ(blob->owner(), parts[0]);
    }
  }
}

TEST(StrokeWidthChains, OneWayLinkEndsTheChain) {
  Page page;
  std::vector<BLOBNBOX *> row = AddLetters(&page, 4);
  page.grid.InsertBlobs(&page.block);
  for (BLOBNBOX *blob : row) {
    page.grid.SetNeighbours(false, false, blob);
    SetFlow(blob, true, false);
  }
  // The third letter no longer points back at the second.
  row[2]->set_neighbours(BND_LEFT, nullptr, false);
  page.grid.FindHorizontalTextChains(&page.part_grid);
  std::vector<ColPartition *> parts = page.Parts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(row[0]->owner(), row[1]->owner());
  EXPECT_EQ(row[2]->owner(), row[3]->owner());
  EXPECT_NE(row[0]->owner(), row[2]->owner());
}

TEST(StrokeWidthRemaining, NonTextCellGivesOnePartitionPerBlob) {
  struct Case {
    std::vector<BlobTextFlowType> flows;
    size_t parts;
  };
  const Case cases[] = {
      {{BTFT_NONTEXT, BTFT_NONTEXT, BTFT_NONTEXT}, 3},
      {{BTFT_NONTEXT, BTFT_NONE}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flows.size());
    Page page;
    // All in the cell (10, 10): bottom-left corners within 100..109.
    std::vector<BLOBNBOX *> blobs;
    int x = 100;
    for (BlobTextFlowType flow : c.flows) {
      BLOBNBOX *blob = AddBlob(&page.block.blobs, x, 102, x + 2, 104);
      blob->set_flow(flow);
      blobs.push_back(blob);
      x += 3;
    }
    // An owned blob in the same cell is left alone.
    BLOBNBOX *owned = AddBlob(&page.block.blobs, 108, 100, 128, 130);
    ColPartition *owner = MakePart(&page, {owned}, BRT_TEXT, BTFT_CHAIN);
    page.grid.InsertBlobs(&page.block);
    page.grid.PartitionRemainingBlobs(Mode(3), &page.part_grid);
    EXPECT_EQ(page.Parts().size(), c.parts + 1);
    EXPECT_EQ(owned->owner(), owner);
    for (BLOBNBOX *blob : blobs) {
      EXPECT_NE(blob->owner(), nullptr);
    }
  }
}

TEST(StrokeWidthMerges, OrientationSearchBoxGrowsAlongTheLine) {
  Page page;
  ColPartition horizontal(BRT_TEXT, ICOORD(0, 1));
  ColPartition vertical(BRT_VERT_TEXT, ICOORD(0, 1));
  TBOX box(100, 100, 200, 130);
  EXPECT_TRUE(page.grid.OrientationSearchBox(&horizontal, &box));
  EXPECT_EQ(box, TBOX(70, 100, 230, 130));
  box = TBOX(100, 100, 130, 200);
  EXPECT_TRUE(page.grid.OrientationSearchBox(&vertical, &box));
  EXPECT_EQ(box, TBOX(100, 70, 130, 230));
  TBOX empty;
  EXPECT_TRUE(page.grid.OrientationSearchBox(&horizontal, &empty));
  EXPECT_EQ(empty, TBOX());
}

TEST(StrokeWidthMerges, ConfirmEasyMergeCases) {
  struct Case {
    const char *name;
    std::vector<TBOX> boxes1;
    BlobRegionType type1;
    BlobTextFlowType flow1;
    std::vector<TBOX> boxes2;
    BlobRegionType type2;
    BlobTextFlowType flow2;
    bool ok;
  };
  const std::vector<TBOX> line1 = {TBOX(100, 100, 120, 130), TBOX(130, 100, 150, 130)};
  const std::vector<TBOX> line1_more = {TBOX(160, 100, 180, 130), TBOX(190, 100, 210, 130)};
  const std::vector<TBOX> line2 = {TBOX(100, 140, 120, 170), TBOX(130, 140, 150, 170)};
  const std::vector<TBOX> column1 = {TBOX(100, 100, 130, 120), TBOX(100, 130, 130, 150)};
  const std::vector<TBOX> column2 = {TBOX(140, 100, 170, 120), TBOX(140, 130, 170, 150)};
  const Case cases[] = {
      {"one line", line1, BRT_TEXT, BTFT_CHAIN, line1_more, BRT_TEXT, BTFT_CHAIN, true},
      {"strong chain into non-text", line1, BRT_TEXT, BTFT_STRONG_CHAIN, line1_more, BRT_TEXT,
       BTFT_NONTEXT, false},
      {"non-text into strong chain", line1, BRT_TEXT, BTFT_NONTEXT, line1_more, BRT_TEXT,
       BTFT_STRONG_CHAIN, false},
      {"non-text into neighbours", line1, BRT_TEXT, BTFT_NONTEXT, line1_more, BRT_TEXT,
       BTFT_NEIGHBOURS, true},
      {"two lines", line1, BRT_TEXT, BTFT_CHAIN, line2, BRT_TEXT, BTFT_CHAIN, false},
      {"two columns", column1, BRT_VERT_TEXT, BTFT_CHAIN, column2, BRT_VERT_TEXT, BTFT_CHAIN,
       false},
      {"lone blob over a line",
       line1,
       BRT_TEXT,
       BTFT_CHAIN,
       {TBOX(105, 110, 145, 135)},
       BRT_TEXT,
       BTFT_CHAIN,
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    std::vector<BLOBNBOX *> blobs1;
    std::vector<BLOBNBOX *> blobs2;
    for (const TBOX &b : c.boxes1) {
      blobs1.push_back(AddBlob(&page.block.blobs, b.left(), b.bottom(), b.right(), b.top()));
    }
    for (const TBOX &b : c.boxes2) {
      blobs2.push_back(AddBlob(&page.block.blobs, b.left(), b.bottom(), b.right(), b.top()));
    }
    ColPartition *p1 = MakePart(&page, blobs1, c.type1, c.flow1);
    ColPartition *p2 = MakePart(&page, blobs2, c.type2, c.flow2);
    EXPECT_EQ(page.grid.ConfirmEasyMerge(p1, p2), c.ok);
  }
}

TEST(StrokeWidthMergesDeathTest, EmptyPartitionAborts) {
  Page page;
  ColPartition empty(BRT_TEXT, ICOORD(0, 1));
  BLOBNBOX *blob = AddBlob(&page.block.blobs, 100, 100, 120, 130);
  ColPartition *part = MakePart(&page, {blob}, BRT_TEXT, BTFT_CHAIN);
  EXPECT_DEATH(page.grid.ConfirmEasyMerge(part, &empty), "strokewidth");
}

// A text chain of letters with an accent 6 wide and 4 tall above the
// second letter, the accent in the noise list.
struct AccentPage : Page {
  AccentPage() {
    letters = AddLetters(this, 4);
    line = MakePart(this, letters, BRT_TEXT, BTFT_CHAIN);
    accent = AddBlob(&block.noise_blobs, 137, 134, 143, 138);
    grid.InsertBlobs(&block);
  }
  std::vector<BLOBNBOX *> letters;
  ColPartition *line;
  BLOBNBOX *accent;
};

TEST(StrokeWidthDiacritics, AccentAboveALetterTakesItAsBase) {
  AccentPage page;
  BlobGrid small_grid(10, ICOORD(0, 0), ICOORD(kPageWidth, kPageHeight));
  small_grid.InsertBlobList(&page.block.noise_blobs);
  ASSERT_TRUE(page.grid.DiacriticBlob(&small_grid, page.accent));
  EXPECT_EQ(page.accent->base_char_blob(), page.letters[1]);
  EXPECT_EQ(page.accent->base_char_top(), 130);
  EXPECT_EQ(page.accent->base_char_bottom(), 100);
  EXPECT_TRUE(page.accent->IsDiacritic());

  // Merging adds it to the letter's line; it stays a diacritic in the noise
  // list.
  page.grid.MergeDiacritics(&page.block, &page.part_grid);
  EXPECT_EQ(page.accent->owner(), page.line);
  EXPECT_EQ(page.accent->flow(), BTFT_CHAIN);
  EXPECT_EQ(page.accent->region_type(), BRT_TEXT);
  EXPECT_EQ(page.accent->base_char_blob(), nullptr);
  EXPECT_TRUE(page.accent->IsDiacritic());
  EXPECT_EQ(page.line->boxes_count(), 5);
  EXPECT_EQ(page.block.noise_blobs.length(), 1);
}

TEST(StrokeWidthDiacritics, WeakNeighboursGiveNoBase) {
  struct Case {
    const char *name;
    bool owned;
    BlobRegionType type;
    BlobTextFlowType flow;
  };
  const Case cases[] = {
      {"unowned", false, BRT_TEXT, BTFT_CHAIN},
      {"vertical partition", true, BRT_VERT_TEXT, BTFT_CHAIN},
      {"not a chain", true, BRT_TEXT, BTFT_NEIGHBOURS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    std::vector<BLOBNBOX *> letters = AddLetters(&page, 3);
    if (c.owned) {
      MakePart(&page, letters, c.type, c.flow);
    } else {
      for (BLOBNBOX *letter : letters) {
        letter->set_flow(c.flow);
      }
    }
    BLOBNBOX *accent = AddBlob(&page.block.noise_blobs, 137, 134, 143, 138);
    page.grid.InsertBlobs(&page.block);
    BlobGrid small_grid(10, ICOORD(0, 0), ICOORD(kPageWidth, kPageHeight));
    EXPECT_FALSE(page.grid.DiacriticBlob(&small_grid, accent));
    EXPECT_FALSE(accent->IsDiacritic());
  }
}

TEST(StrokeWidthDiacritics, DotBesideALineNeedsTheGapFilled) {
  // The last letter ends at x = 210 and is 30 tall; a dot at x = 250 is 40
  // away, more than the letter's height.
  for (bool bridge : {false, true}) {
    SCOPED_TRACE(bridge);
    Page page;
    std::vector<BLOBNBOX *> letters = AddLetters(&page, 4);
    MakePart(&page, letters, BRT_TEXT, BTFT_CHAIN);
    BLOBNBOX *dot = AddBlob(&page.block.noise_blobs, 250, 104, 254, 108);
    if (bridge) {
      AddBlob(&page.block.noise_blobs, 225, 104, 229, 108);
    }
    page.grid.InsertBlobs(&page.block);
    BlobGrid small_grid(10, ICOORD(0, 0), ICOORD(kPageWidth, kPageHeight));
    small_grid.InsertBlobList(&page.block.noise_blobs);
    small_grid.InsertBlobList(&page.block.blobs);
    EXPECT_EQ(page.grid.DiacriticBlob(&small_grid, dot), bridge);
    if (bridge) {
      EXPECT_NE(dot->base_char_blob(), nullptr);
      EXPECT_EQ(dot->base_char_top(), 130);
      EXPECT_EQ(dot->base_char_bottom(), 100);
    }
  }
}

TEST(StrokeWidthDiacritics, SmallPartitionsDissolveLargerOnesStay) {
  // Dots 4 by 4 above the line, in a partition of their own.
  for (int dots : {2, 3}) {
    SCOPED_TRACE(dots);
    Page page;
    std::vector<BLOBNBOX *> letters = AddLetters(&page, 6);
    MakePart(&page, letters, BRT_TEXT, BTFT_CHAIN);
    std::vector<BLOBNBOX *> marks;
    for (int i = 0; i < dots; ++i) {
      int x = 108 + 30 * i;
      marks.push_back(AddBlob(&page.block.blobs, x, 133, x + 4, 137));
    }
    ColPartition *mark_part = MakePart(&page, marks, BRT_TEXT, BTFT_NEIGHBOURS);
    page.grid.InsertBlobs(&page.block);
    page.grid.TestDiacritics(&page.part_grid, &page.block);
    std::vector<ColPartition *> parts = page.Parts();
    if (dots == 2) {
      EXPECT_EQ(parts.size(), 1u);
      EXPECT_EQ(page.block.noise_blobs.length(), 2);
      EXPECT_EQ(page.block.blobs.length(), 6);
      for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i]->owner(), nullptr);
        EXPECT_EQ(marks[i]->base_char_blob(), letters[i]);
      }
    } else {
      EXPECT_EQ(parts.size(), 2u);
      EXPECT_EQ(page.block.noise_blobs.length(), 0);
      for (BLOBNBOX *mark : marks) {
        EXPECT_EQ(mark->owner(), mark_part);
      }
    }
  }
}

// Two lines whose partitions overlap over 50 by 30, a diacritic in the
// overlap and a leader elsewhere.
struct NoisyPage : Page {
  NoisyPage() {
    ColPartition *a =
        MakePart(this, {AddBlob(&block.blobs, 100, 100, 200, 130)}, BRT_TEXT, BTFT_CHAIN);
    MakePart(this, {AddBlob(&block.blobs, 150, 110, 250, 140)}, BRT_TEXT, BTFT_CHAIN);
    overlap_dot = AddBlob(&block.noise_blobs, 160, 120, 164, 124);
    overlap_dot->set_base_char_range(130, 100);
    overlap_dot->set_owns_cblob(false);
    far_dot = AddBlob(&block.noise_blobs, 500, 300, 504, 304);
    far_dot->set_base_char_range(310, 290);
    std::vector<BLOBNBOX *> dots;
    for (int i = 0; i < 5; ++i) {
      dots.push_back(AddBlob(&block.small_blobs, 300 + 10 * i, 50, 304 + 10 * i, 54));
    }
    leader = MakePart(this, dots, BRT_TEXT, BTFT_LEADER);
    (void)a;
  }
  BLOBNBOX *overlap_dot;
  BLOBNBOX *far_dot;
  ColPartition *leader;
};

TEST(StrokeWidthDiacritics, NoisyPageKeepsLeadersAndTakesOutOverlapDiacritics) {
  NoisyPage page;
  BLOBNBOX_LIST diacritics;
  TBOX page_box(0, 0, kPageWidth, kPageHeight);
  ASSERT_TRUE(
      page.grid.DetectAndRemoveNoise(0, page_box, &page.block, &page.part_grid, &diacritics));
  std::vector<ColPartition *> parts = page.Parts();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0], page.leader);
  ASSERT_EQ(diacritics.length(), 1);
  BLOBNBOX_IT it(&diacritics);
  EXPECT_EQ(it.data(), page.overlap_dot);
  EXPECT_TRUE(page.overlap_dot->owns_cblob());
  EXPECT_FALSE(page.overlap_dot->IsDiacritic());
  EXPECT_EQ(page.block.noise_blobs.length(), 1);
  EXPECT_TRUE(page.far_dot->IsDiacritic());
}

TEST(StrokeWidthDiacritics, CleanPageKeepsItsPartitions) {
  // The overlap is 1000 each way: not four times the 1000 before.
  NoisyPage page;
  BLOBNBOX_LIST diacritics;
  TBOX page_box(0, 0, kPageWidth, kPageHeight);
  EXPECT_FALSE(
      page.grid.DetectAndRemoveNoise(1000, page_box, &page.block, &page.part_grid, &diacritics));
  EXPECT_EQ(page.Parts().size(), 3u);
  EXPECT_TRUE(diacritics.empty());
  EXPECT_EQ(page.block.noise_blobs.length(), 2);
}

// Grading a whole page with a real projection and non-text map.
struct GradedPage : Page {
  GradedPage() : projection(300) { nontext = pixCreate(kPageWidth, kPageHeight, 1); }
  ~GradedPage() { nontext.destroy(); }

  void Grade(int mode) {
    testing::internal::CaptureStderr();
    grid.GradeBlobsIntoPartitions(Mode(mode), FCOORD(1.0f, 0.0f), &block, nontext, nullptr, false,
                                  &projection, &diacritics, &part_grid, &big_parts);
    output = testing::internal::GetCapturedStderr();
  }

  TextlineProjection projection;
  Image nontext;
  BLOBNBOX_LIST diacritics;
  std::string output;
};

TEST(StrokeWidthGrading, TwoLinesBecomeHorizontalTextPartitions) {
  GradedPage page;
  std::vector<BLOBNBOX *> line1 = AddLetters(&page, 8, 100, 200);
  std::vector<BLOBNBOX *> line2 = AddLetters(&page, 8, 100, 150);
  BLOBNBOX *big = AddBlob(&page.block.large_blobs, 450, 50, 550, 350);
  page.Grade(3);

  // Every blob in the grid ends owned, the big one by a big partition.
  for (const auto *line : {&line1, &line2}) {
    ColPartition *owner = (*line)[0]->owner();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->blob_type(), BRT_TEXT);
    for (BLOBNBOX *blob : *line) {
      EXPECT_EQ(blob->owner(), owner);
    }
  }
  EXPECT_NE(line1[0]->owner(), line2[0]->owner());
  ASSERT_NE(big->owner(), nullptr);
  EXPECT_TRUE(big->owner()->block_owned());
  // A clean page is partitioned once.
  EXPECT_EQ(page.output.find("Detected"), std::string::npos);
  EXPECT_TRUE(page.diacritics.empty());
}

TEST(StrokeWidthGrading, ModeDecidesTheDirectionOfChains) {
  struct Case {
    int mode;
    bool vertical_layout;
    BlobRegionType type;
  };
  const Case cases[] = {
      // Mode 6 finds no vertical chains: the column is partitioned as
      // horizontal text or remaining blobs.
      {6, true, BRT_TEXT},
      {5, true, BRT_VERT_TEXT},
      {3, true, BRT_VERT_TEXT},
      {3, false, BRT_TEXT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " vertical " << c.vertical_layout);
    GradedPage page;
    std::vector<BLOBNBOX *> blobs = c.vertical_layout
                                        ? AddLine(&page.block.blobs, 8, true, 200, 50)
                                        : AddLine(&page.block.blobs, 8, false, 100, 200);
    page.Grade(c.mode);
    for (BLOBNBOX *blob : blobs) {
      ASSERT_NE(blob->owner(), nullptr);
      EXPECT_EQ(blob->owner()->blob_type() == BRT_VERT_TEXT, c.type == BRT_VERT_TEXT);
    }
  }
}

TEST(StrokeWidthGrading, BlockOfTextReadsAsColumnsOrLines) {
  // Three lines of eight letters, 4 apart: lines in mode 6, columns of three
  // in mode 5.
  struct Case {
    int mode;
    size_t parts;
    int blobs_each;
    BlobRegionType type;
  };
  for (const Case &c : {Case{6, 3, 8, BRT_TEXT}, Case{5, 8, 3, BRT_VERT_TEXT}}) {
    SCOPED_TRACE(c.mode);
    GradedPage page;
    for (int row = 0; row < 3; ++row) {
      AddLetters(&page, 8, 100, 100 + 34 * row);
    }
    page.Grade(c.mode);
    std::vector<ColPartition *> parts = page.Parts();
    ASSERT_EQ(parts.size(), c.parts);
    for (ColPartition *part : parts) {
      EXPECT_EQ(part->boxes_count(), c.blobs_each);
      EXPECT_EQ(part->blob_type(), c.type);
    }
  }
}

TEST(StrokeWidthGrading, NoisyPageIsPartitionedAgainWithoutItsDiacritics) {
  GradedPage page;
  std::vector<BLOBNBOX *> line = AddLetters(&page, 8, 100, 200);
  // A column of vertical text just right of the line's end, and a wide speck
  // between them that, merged into the line, reaches into the column.
  std::vector<BLOBNBOX *> column;
  for (int bottom : {120, 160, 240, 280}) {
    column.push_back(AddBlob(&page.block.blobs, 345, bottom, 365, bottom + 30));
  }
  BLOBNBOX *speck = AddBlob(&page.block.noise_blobs, 335, 212, 360, 216);
  page.Grade(3);
  EXPECT_NE(page.output.find("Detected 1 diacritics\n"), std::string::npos) << page.output;
  ASSERT_EQ(page.diacritics.length(), 1);
  BLOBNBOX_IT it(&page.diacritics);
  EXPECT_EQ(it.data(), speck);
  EXPECT_EQ(speck->owner(), nullptr);
  EXPECT_TRUE(speck->owns_cblob());
  // The second run partitions the page without it.
  ColPartition *owner = line[0]->owner();
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->boxes_count(), 8);
  EXPECT_NE(column[0]->owner(), nullptr);
  EXPECT_TRUE(page.block.noise_blobs.empty());
}

// The shape of a list mark: its size and its bottom's height over the
// line's bottom.
struct Mark {
  int width;
  int height;
  int lift;
};
const Mark kDash = {12, 3, 13};
const Mark kStar = {18, 18, 8};

// A printout's list: six lines of letters in glyph cells one above the
// other, each with a mark before it, gap apart, that the tab stop at the
// marks' right edges keeps out of the line's chain. Returns the marks, and
// the first letter of each line in firsts; the line of row bare_row is
// left out, its mark kept.
std::vector<BLOBNBOX *> AddMarkedList(GradedPage *page, int gap, const Mark &mark = kDash,
                                      std::vector<BLOBNBOX *> *firsts = nullptr,
                                      int bare_row = -1) {
  const int letters_left = 160;
  std::vector<BLOBNBOX *> marks;
  for (int row = 0; row < 6; ++row) {
    const int bottom = 320 - 44 * row;
    if (row != bare_row) {
      std::vector<BLOBNBOX *> letters = AddLetters(page, 10, letters_left, bottom);
      for (BLOBNBOX *letter : letters) {
        letter->set_left_rule(letters_left - gap);
      }
      if (firsts != nullptr) {
        firsts->push_back(letters[0]);
      }
    }
    const int right = letters_left - gap;
    BLOBNBOX *blob = AddBlob(&page->block.blobs, right - mark.width, bottom + mark.lift, right,
                             bottom + mark.lift + mark.height);
    blob->set_right_rule(right);
    marks.push_back(blob);
  }
  return marks;
}

std::vector<BLOBNBOX *> AddDashedList(GradedPage *page, int gap) {
  return AddMarkedList(page, gap);
}

// A mark that a tab stop at its right edge keeps out of its line's chain
// made a partition of its own, or with the marks above and below a chain
// of vertical text, which the column finder lost; in every automatic mode
// it joins its line.
TEST(StrokeWidthGrading, AListMarkJoinsItsLine) {
  struct Case {
    const char *name;
    Mark mark;
    int gap;
  };
  const Case cases[] = {
      {"dash two grid cells before its line", kDash, 20},
      {"dash nearer its line", kDash, 12},
      {"stars that chain top to bottom", kStar, 20},
  };
  for (const Case &c : cases) {
    for (int mode : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
      GradedPage page;
      std::vector<BLOBNBOX *> firsts;
      std::vector<BLOBNBOX *> marks = AddMarkedList(&page, c.gap, c.mark, &firsts);
      page.Grade(mode);
      for (size_t row = 0; row < marks.size(); ++row) {
        ColPartition *line = firsts[row]->owner();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(marks[row]->owner(), line) << "row " << row;
        EXPECT_EQ(line->blob_type(), BRT_TEXT) << "row " << row;
        EXPECT_EQ(marks[row]->region_type(), BRT_TEXT) << "row " << row;
      }
    }
  }
}

// Where the dash is not taken for part of its line it keeps its grade: in
// the sparse mode, which merges nothing, so that an undecided dash would be
// lost, and further from the line than a glyph cell.
TEST(StrokeWidthGrading, ADashOffItsLineKeepsItsGrade) {
  struct Case {
    const char *name;
    int mode;
    int gap;
  };
  const Case cases[] = {
      {"sparse mode", 12, 20},
      {"three grid cells from its line", 3, 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GradedPage page;
    std::vector<BLOBNBOX *> dashes = AddDashedList(&page, c.gap);
    page.Grade(c.mode);
    for (BLOBNBOX *dash : dashes) {
      ColPartition *owner = dash->owner();
      ASSERT_NE(owner, nullptr);
      EXPECT_EQ(owner->blob_type(), BRT_VERT_TEXT) << dash->bounding_box().bottom();
    }
  }
}

// A column of marks of which one has no line beside it is no list: it
// stays vertical text.
TEST(StrokeWidthGrading, AColumnOfMarksWithOneOffTheLinesStaysVerticalText) {
  GradedPage page;
  std::vector<BLOBNBOX *> stars = AddMarkedList(&page, 20, kStar, nullptr, 2);
  page.Grade(3);
  for (BLOBNBOX *star : stars) {
    ColPartition *owner = star->owner();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->blob_type(), BRT_VERT_TEXT) << star->bounding_box().bottom();
    EXPECT_EQ(owner, stars[0]->owner()) << star->bounding_box().bottom();
  }
}

// Only a tab stop of the mark's own, at its right edge, tells a list mark:
// a lone blob before the left edge of a column (a page number, a margin
// note) or one that a tab stop crosses stays apart from the line.
TEST(StrokeWidthGrading, ALoneBlobWithoutATabStopOfItsOwnStaysOffTheLine) {
  const int gap = 20;
  struct Case {
    const char *name;
    int rule; // from the marks' right edges
  };
  const Case cases[] = {
      {"the tab stop at the line's left edge", gap - 2},
      {"a tab stop that crosses the mark", -4},
  };
  for (const Case &c : cases) {
    for (const Mark &mark : {kDash, kStar}) {
      SCOPED_TRACE(testing::Message() << c.name << ", mark " << mark.width << "x" << mark.height);
      GradedPage page;
      std::vector<BLOBNBOX *> firsts;
      std::vector<BLOBNBOX *> marks = AddMarkedList(&page, gap, mark, &firsts);
      for (BLOBNBOX *blob : marks) {
        blob->set_right_rule(blob->bounding_box().right() + c.rule);
      }
      page.Grade(3);
      for (size_t row = 0; row < marks.size(); ++row) {
        ASSERT_NE(marks[row]->owner(), nullptr) << "row " << row;
        EXPECT_NE(marks[row]->owner(), firsts[row]->owner()) << "row " << row;
      }
    }
  }
}

} // namespace
} // namespace zorvangel
