// Stroke-width analysis: neighbours, the line trap, text-line flow, broken
// CJK repair, the vertical-text test, leaders and line residue.
#include "strokewidth.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "strokewidth_fixture.h"
#include "strokewidth_internal.h"

namespace zorvangel {
namespace {

using testing_strokewidth::AddBlob;
using testing_strokewidth::AddLine;
using testing_strokewidth::Mode;
using testing_strokewidth::Page;

// Characters 20 wide and 30 tall, 10 apart, on one line from x = 100.
std::vector<BLOBNBOX *> AddRow(TO_BLOCK *block, int count = 3) {
  return AddLine(&block->blobs, count, false, 100, 100);
}

void FindAllNeighbours(StrokeWidth *grid, const std::vector<BLOBNBOX *> &blobs,
                       bool leaders = false) {
  for (BLOBNBOX *blob : blobs) {
    grid->SetNeighbours(leaders, false, blob);
  }
}

TEST(StrokeWidthNeighbours, RowLinksLeftAndRightWithStrokeMatch) {
  Page page;
  std::vector<BLOBNBOX *> row = AddRow(&page.block, 4);
  // The last character's strokes are five times as thick.
  row[3]->set_horz_stroke_width(10.0f);
  row[3]->set_vert_stroke_width(10.0f);
  page.grid.InsertBlobs(&page.block);
  FindAllNeighbours(&page.grid, row);

  EXPECT_EQ(row[1]->neighbours(BND_LEFT), row[0]);
  EXPECT_EQ(row[1]->neighbours(BND_RIGHT), row[2]);
  EXPECT_TRUE(row[1]->good_stroke_neighbours(BND_LEFT));
  EXPECT_TRUE(row[1]->good_stroke_neighbours(BND_RIGHT));
  // Nothing above or below, nothing beyond the ends.
  EXPECT_EQ(row[1]->neighbours(BND_ABOVE), nullptr);
  EXPECT_EQ(row[1]->neighbours(BND_BELOW), nullptr);
  EXPECT_EQ(row[0]->neighbours(BND_LEFT), nullptr);
  EXPECT_FALSE(row[0]->good_stroke_neighbours(BND_LEFT));
  // A neighbour of another stroke width is still the neighbour, not a good one.
  EXPECT_EQ(row[2]->neighbours(BND_RIGHT), row[3]);
  EXPECT_FALSE(row[2]->good_stroke_neighbours(BND_RIGHT));
}

TEST(StrokeWidthNeighbours, RuleEdgeHidesACloseCandidate) {
  Page page;
  std::vector<BLOBNBOX *> row = AddRow(&page.block);
  // A rule line at x = 140 lies between the middle character and the third.
  row[1]->set_right_rule(140);
  page.grid.InsertBlobs(&page.block);
  FindAllNeighbours(&page.grid, row);
  EXPECT_EQ(row[1]->neighbours(BND_RIGHT), nullptr);
  EXPECT_EQ(row[1]->neighbours(BND_LEFT), row[0]);
}

TEST(StrokeWidthNeighbours, LeaderModeAcceptsOnePixelOverlap) {
  // Boxes 10 tall overlapping by 2 rows: a third of the height is needed
  // normally, 1 pixel for leaders.
  for (bool leaders : {false, true}) {
    SCOPED_TRACE(leaders);
    Page page;
    BLOBNBOX *blob = AddBlob(&page.block.blobs, 100, 100, 110, 110);
    BLOBNBOX *other = AddBlob(&page.block.blobs, 115, 108, 125, 118);
    page.grid.InsertBlobs(&page.block);
    page.grid.SetNeighbours(leaders, false, blob);
    EXPECT_EQ(blob->neighbours(BND_RIGHT), leaders ? other : nullptr);
  }
}

TEST(StrokeWidthNeighbours, LineTrapTurnsACrossedRuleIntoALine) {
  struct Case {
    bool vertical;
    bool trap;
  };
  for (const Case &c : {Case{false, true}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "vertical " << c.vertical << " trap " << c.trap);
    Page page;
    // A rule 300 long and 4 thick, another piece of it beyond a gap of 10,
    // and a character touching it.
    auto add = [&page, &c](int l, int b, int r, int t) {
      return c.vertical ? AddBlob(&page.block.blobs, b, l, t, r)
                        : AddBlob(&page.block.blobs, l, b, r, t);
    };
    BLOBNBOX *rule = add(0, 100, 300, 104);
    BLOBNBOX *rest = add(310, 100, 390, 104);
    add(50, 104, 70, 134);
    page.grid.InsertBlobs(&page.block);
    page.grid.SetNeighbours(false, c.trap, rule);
    BlobNeighbourDir along = c.vertical ? BND_ABOVE : BND_RIGHT;
    if (c.trap) {
      EXPECT_EQ(rule->region_type(), c.vertical ? BRT_VLINE : BRT_HLINE);
      for (int dir = 0; dir < BND_COUNT; ++dir) {
        EXPECT_EQ(rule->neighbours(static_cast<BlobNeighbourDir>(dir)), nullptr);
        EXPECT_FALSE(rule->good_stroke_neighbours(static_cast<BlobNeighbourDir>(dir)));
      }
    } else {
      EXPECT_EQ(rule->region_type(), BRT_UNKNOWN);
      EXPECT_EQ(rule->neighbours(along), rest);
    }
  }
}

TEST(StrokeWidthNeighbours, EqualCandidatesKeepTheFirstFound) {
  Page page;
  BLOBNBOX *blob = AddBlob(&page.block.blobs, 100, 100, 110, 120);
  // Two candidates to the right, overlapping by 15 rows each at one gap.
  AddBlob(&page.block.blobs, 115, 105, 125, 125);
  AddBlob(&page.block.blobs, 115, 95, 125, 115);
  page.grid.InsertBlobs(&page.block);
  page.grid.SetNeighbours(false, false, blob);
  BlobGridSearch search(&page.grid);
  search.StartRectSearch(TBOX(100, 100, 135, 120));
  BLOBNBOX *first = nullptr;
  BLOBNBOX *found;
  while ((found = search.NextRectSearch()) != nullptr) {
    if (found != blob) {
      first = found;
      break;
    }
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(blob->neighbours(BND_RIGHT), first);
}

TEST(StrokeWidthNeighbours, LeaderFlagDropsTheVerticalPair) {
  Page page;
  BLOBNBOX *blob = AddBlob(&page.block.blobs, 100, 100, 120, 130);
  BLOBNBOX *above = AddBlob(&page.block.blobs, 100, 140, 120, 170);
  BLOBNBOX *below = AddBlob(&page.block.blobs, 100, 60, 120, 90);
  for (bool leader : {false, true}) {
    SCOPED_TRACE(leader);
    blob->set_neighbours(BND_ABOVE, above, true);
    blob->set_neighbours(BND_BELOW, below, true);
    blob->set_leader_on_right(leader);
    page.grid.SimplifyObviousNeighbours(blob);
    EXPECT_EQ(blob->neighbours(BND_ABOVE), leader ? nullptr : above);
    EXPECT_EQ(blob->neighbours(BND_BELOW), leader ? nullptr : below);
  }
}

TEST(StrokeWidthNeighbours, ShapeAloneDropsThePairAcrossAWideBlob) {
  Page page;
  // 100 wide and 10 tall, strokes of 2: nothing lies above or below it.
  BLOBNBOX *blob = AddBlob(&page.block.blobs, 100, 100, 200, 110);
  BLOBNBOX *above = AddBlob(&page.block.blobs, 100, 115, 200, 125);
  BLOBNBOX *right = AddBlob(&page.block.blobs, 205, 100, 305, 110);
  blob->set_neighbours(BND_ABOVE, above, true);
  blob->set_neighbours(BND_RIGHT, right, true);
  page.grid.SimplifyObviousNeighbours(blob);
  EXPECT_EQ(blob->neighbours(BND_ABOVE), nullptr);
  EXPECT_EQ(blob->neighbours(BND_RIGHT), right);
}

TEST(StrokeWidthFlow, ModePredicates) {
  struct Case {
    int mode;
    bool turned;
    bool horizontal;
    bool vertical;
  };
  const Case cases[] = {
      {3, false, true, true},  {3, true, true, true},   {12, false, true, true},
      {5, false, false, true}, {5, true, true, false},  {6, false, true, false},
      {6, true, false, true},  {4, false, true, false}, {11, true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " turned " << c.turned);
    EXPECT_EQ(FindingHorizontalText(Mode(c.mode), c.turned), c.horizontal);
    EXPECT_EQ(FindingVerticalText(Mode(c.mode), c.turned), c.vertical);
  }
}

enum Layout { kRow, kColumn, kAlone };

TEST(StrokeWidthFlow, FlowFollowsLayoutAndMode) {
  struct Case {
    int mode;
    Layout layout;
    bool horz;
    bool vert;
  };
  const Case cases[] = {
      // Orientation modes vote on the layout.
      {3, kRow, true, false},
      {3, kColumn, false, true},
      // An isolated blob that its shape does not decide stays undecided
      // with both flags off, also after smoothing.
      {3, kAlone, false, false},
      // Fixed modes set the direction and smoothing cannot undo it.
      {5, kRow, false, true},
      {6, kColumn, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " layout " << c.layout);
    Page page;
    int count = c.layout == kAlone ? 1 : 6;
    std::vector<BLOBNBOX *> blobs =
        AddLine(&page.block.blobs, count, c.layout == kColumn, 100, 100);
    page.grid.InsertBlobs(&page.block);
    page.grid.FindTextlineFlowDirection(Mode(c.mode), false);
    for (BLOBNBOX *blob : blobs) {
      EXPECT_EQ(blob->horz_possible(), c.horz);
      EXPECT_EQ(blob->vert_possible(), c.vert);
    }
  }
}

TEST(StrokeWidthFlow, FewSecondOrderNeighboursLeaveTheBlobUndecided) {
  Page page;
  std::vector<BLOBNBOX *> pair = AddRow(&page.block, 2);
  page.grid.InsertBlobs(&page.block);
  FindAllNeighbours(&page.grid, pair);
  page.grid.SetNeighbourFlows(pair[0]);
  EXPECT_TRUE(pair[0]->horz_possible());
  EXPECT_TRUE(pair[0]->vert_possible());
}

// The in-place set of second-order neighbours holds what a sorted list made
// of the same blobs in the same order holds, member for member: blobs on few
// boxes (many compare equal) with random links, some pointing back and some
// shared.
TEST(StrokeWidthFlow, NeighbourSetMatchesASortedList) {
  std::mt19937 random(69);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    BLOBNBOX_LIST owner;
    std::vector<BLOBNBOX *> blobs;
    const int count = 2 + static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) {
      int left = 10 * static_cast<int>(random() % 4);
      int bottom = 10 * static_cast<int>(random() % 2);
      blobs.push_back(
          AddBlob(&owner, left, bottom, left + 5 + static_cast<int>(random() % 2), bottom + 8));
    }
    for (BLOBNBOX *blob : blobs) {
      for (int dir = 0; dir < BND_COUNT; ++dir) {
        BLOBNBOX *other = random() % 5 == 0 ? nullptr : blobs[random() % blobs.size()];
        blob->set_neighbours(static_cast<BlobNeighbourDir>(dir), other, false);
      }
    }
    for (BLOBNBOX *blob : blobs) {
      BLOBNBOX_CLIST expected;
      for (int dir = 0; dir < BND_COUNT; ++dir) {
        BLOBNBOX *neighbour = blob->neighbours(static_cast<BlobNeighbourDir>(dir));
        if (neighbour == nullptr) {
          continue;
        }
        expected.add_sorted(SortByBoxLeft<BLOBNBOX>, true, neighbour);
        for (int dir2 = 0; dir2 < BND_COUNT; ++dir2) {
          BLOBNBOX *second = neighbour->neighbours(static_cast<BlobNeighbourDir>(dir2));
          if (second != nullptr) {
            expected.add_sorted(SortByBoxLeft<BLOBNBOX>, true, second);
          }
        }
      }
      std::vector<BLOBNBOX *> want;
      BLOBNBOX_C_IT it(&expected);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        want.push_back(it.data());
      }
      expected.shallow_clear();
      const NeighbourSet set(blob);
      EXPECT_EQ(std::vector<BLOBNBOX *>(set.begin(), set.end()), want);
      EXPECT_EQ(set.size(), static_cast<int>(want.size()));
    }
  }
}

TEST(StrokeWidthFlow, SetNeighboursOnMediumBlobsLeavesTheGridEmpty) {
  Page page;
  std::vector<BLOBNBOX *> row = AddRow(&page.block);
  page.grid.SetNeighboursOnMediumBlobs(&page.block);
  EXPECT_EQ(row[1]->neighbours(BND_LEFT), row[0]);
  BlobGridSearch search(&page.grid);
  search.StartFullSearch();
  EXPECT_EQ(search.NextFullSearch(), nullptr);
}

TEST(BrokenCJK, AcceptableMergeCases) {
  struct Case {
    const char *name;
    TBOX bbox;
    TBOX nbox;
    bool ok;
  };
  // Typical character 20: pieces within 5, merged box within 25.
  const Case cases[] = {
      {"half beside half", TBOX(0, 0, 8, 20), TBOX(11, 0, 20, 20), true},
      {"gap too wide", TBOX(0, 0, 8, 20), TBOX(14, 0, 20, 20), false},
      {"merged too large", TBOX(0, 0, 8, 20), TBOX(11, 0, 26, 20), false},
      {"aspect worsens", TBOX(0, 0, 20, 20), TBOX(22, 0, 24, 20), false},
      {"inside the box", TBOX(0, 0, 20, 20), TBOX(5, 5, 8, 8), true},
      {"empty box", TBOX(), TBOX(0, 0, 5, 5), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int x_gap = 0;
    int y_gap = 0;
    EXPECT_EQ(AcceptableCJKMerge(c.bbox, c.nbox, false, 25, 5, &x_gap, &y_gap), c.ok);
  }
  int x_gap = 0;
  int y_gap = 0;
  AcceptableCJKMerge(TBOX(0, 0, 8, 20), TBOX(11, 0, 20, 20), false, 25, 5, &x_gap, &y_gap);
  EXPECT_EQ(x_gap, 3);
  EXPECT_EQ(y_gap, -20);
}

// A line of square characters 20 by 20, 10 apart, from x = 20, with room at
// x = 200..220 for a broken one.
void AddSquareLine(TO_BLOCK *block, int count = 12) {
  for (int i = 0; i < count; ++i) {
    int x = 20 + 30 * i;
    if (x >= 190 && x < 230) {
      continue;
    }
    AddBlob(&block->blobs, x, 100, x + 20, 120);
  }
}

TEST(BrokenCJK, TwoHalvesBecomeOneCharacter) {
  for (bool cjk : {false, true}) {
    SCOPED_TRACE(cjk);
    Page page;
    AddSquareLine(&page.block);
    BLOBNBOX *left = AddBlob(&page.block.blobs, 200, 100, 208, 120);
    AddBlob(&page.block.blobs, 211, 100, 220, 120);
    int before = page.block.blobs.length();
    page.grid.FindTextlineDirectionAndFixBrokenCJK(Mode(3), cjk, &page.block);
    if (cjk) {
      EXPECT_EQ(page.block.blobs.length(), before - 1);
      EXPECT_EQ(left->bounding_box(), TBOX(200, 100, 220, 120));
      EXPECT_EQ(left->cblob()->out_list()->length(), 2);
    } else {
      EXPECT_EQ(page.block.blobs.length(), before);
      EXPECT_EQ(left->bounding_box(), TBOX(200, 100, 208, 120));
    }
    // Either way the grid is left empty.
    BlobGridSearch search(&page.grid);
    search.StartFullSearch();
    EXPECT_EQ(search.NextFullSearch(), nullptr);
  }
}

TEST(BrokenCJK, RejectedMergesChangeNothing) {
  struct Case {
    const char *name;
    int pieces; // Dots inside the seed's box.
    std::vector<TBOX> others;
    bool merged;
  };
  const Case cases[] = {
      // Two thin strokes: each step keeps the ratio, the final box is too tall.
      {"tall final box", 0, {TBOX(200, 98, 204, 122), TBOX(206, 98, 210, 122)}, false},
      {"seven pieces", 7, {}, true},
      {"eight pieces", 8, {}, false},
      // The grown box would reach into a blob that does not fit.
      {"overlaps a failed nearest",
       0,
       {TBOX(200, 100, 208, 120), TBOX(211, 100, 220, 120), TBOX(215, 118, 260, 140)},
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    AddSquareLine(&page.block, 30);
    if (c.pieces > 0) {
      AddBlob(&page.block.blobs, 200, 100, 218, 118);
      for (int i = 0; i < c.pieces; ++i) {
        int x = 201 + 2 * i;
        AddBlob(&page.block.blobs, x, 108, x + 1, 109);
      }
    }
    for (const TBOX &box : c.others) {
      AddBlob(&page.block.blobs, box.left(), box.bottom(), box.right(), box.top());
    }
    int before = page.block.blobs.length();
    page.grid.InsertBlobs(&page.block);
    page.grid.FixBrokenCJK(&page.block);
    int expected = c.merged ? before - c.pieces : before;
    EXPECT_EQ(page.block.blobs.length(), expected);
  }
}

TEST(BrokenCJK, NoSquareBlobsMeansNothingMerges) {
  Page page;
  // Halves only: the typical size is 0.
  AddBlob(&page.block.blobs, 200, 100, 208, 120);
  AddBlob(&page.block.blobs, 211, 100, 220, 120);
  page.grid.InsertBlobs(&page.block);
  EXPECT_FALSE(page.grid.FixBrokenCJK(&page.block));
  EXPECT_EQ(page.block.blobs.length(), 2);
}

TEST(VerticalText, DirectionFromPureBlobs) {
  struct Case {
    int vertical; // Besides one long vertical blob whenever this is not 0.
    int horizontal;
    int undecided;
    bool result;
    int osd_count;      // Blobs handed out.
    bool result_no_osd; // Without a list, only the counts decide.
  };
  const Case cases[] = {
      // Nothing pure: the nondescript blobs go out.
      {0, 0, 3, false, 3, true},
      // Equal counts suffice at 0.5; the long blob is no use for orientation.
      {2, 3, 1, true, 2, true},
      {1, 4, 0, false, 4, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.vertical << "V " << c.horizontal << "H");
    Page page;
    int x = 10;
    auto add = [&page, &x](bool horz, bool vert) {
      BLOBNBOX *blob = AddBlob(&page.block.blobs, x, 100, x + 20, 120);
      blob->set_horz_possible(horz);
      blob->set_vert_possible(vert);
      x += 30;
    };
    for (int i = 0; i < c.vertical; ++i) {
      add(false, true);
    }
    for (int i = 0; i < c.horizontal; ++i) {
      add(true, false);
    }
    for (int i = 0; i < c.undecided; ++i) {
      add(true, true);
    }
    if (c.vertical > 0) {
      BLOBNBOX *tall = AddBlob(&page.block.large_blobs, 500, 10, 510, 200);
      tall->set_vert_possible(true);
      tall->set_horz_possible(false);
    }
    BLOBNBOX_CLIST osd_blobs;
    EXPECT_EQ(page.grid.TestVerticalTextDirection(0.5, &page.block, &osd_blobs), c.result);
    EXPECT_EQ(osd_blobs.length(), c.osd_count);
    EXPECT_EQ(page.grid.TestVerticalTextDirection(0.5, &page.block, nullptr), c.result_no_osd);
    osd_blobs.shallow_clear();
  }
}

// Ten dots 4 wide, 10 apart, from x = 100 at y = 110, between two words.
struct LeaderPage : Page {
  explicit LeaderPage(int right_word_gap = 6) {
    left_word = AddBlob(&block.blobs, 50, 100, 94, 130);
    for (int i = 0; i < 10; ++i) {
      int x = 100 + 10 * i;
      dots.push_back(AddBlob(&block.small_blobs, x, 110, x + 4, 114));
    }
    int right = 194 + right_word_gap;
    right_word = AddBlob(&block.blobs, right, 100, right + 40, 130);
  }
  BLOBNBOX *left_word;
  BLOBNBOX *right_word;
  std::vector<BLOBNBOX *> dots;
};

TEST(Leaders, EvenDotsBecomeALeaderBetweenTwoWords) {
  LeaderPage page;
  BLOBNBOX *stray = AddBlob(&page.block.small_blobs, 500, 300, 504, 304);
  // Uneven specks in the noise list: no leader.
  std::vector<BLOBNBOX *> specks;
  for (int left : {100, 107, 119, 124, 133}) {
    specks.push_back(AddBlob(&page.block.noise_blobs, left, 300, left + 4, 304));
  }
  page.grid.FindLeaderPartitions(&page.block, &page.part_grid);

  std::vector<ColPartition *> parts = page.Parts();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]->boxes_count(), 10);
  for (BLOBNBOX *dot : page.dots) {
    EXPECT_EQ(dot->flow(), BTFT_LEADER);
    EXPECT_EQ(dot->owner(), parts[0]);
  }
  EXPECT_TRUE(page.left_word->leader_on_right());
  EXPECT_FALSE(page.left_word->leader_on_left());
  EXPECT_TRUE(page.right_word->leader_on_left());
  // The small list keeps only the leader; the stray small blob is a main
  // blob without neighbours.
  EXPECT_EQ(page.block.small_blobs.length(), 10);
  EXPECT_EQ(page.block.blobs.length(), 3);
  EXPECT_EQ(stray->neighbours(BND_LEFT), nullptr);
  EXPECT_EQ(stray->neighbours(BND_RIGHT), nullptr);
  EXPECT_EQ(page.block.noise_blobs.length(), 5);
  for (BLOBNBOX *speck : specks) {
    EXPECT_EQ(speck->flow(), BTFT_NONE);
    EXPECT_EQ(speck->owner(), nullptr);
    for (int dir = 0; dir < BND_COUNT; ++dir) {
      EXPECT_EQ(speck->neighbours(static_cast<BlobNeighbourDir>(dir)), nullptr);
    }
  }
  // The main blobs stay in the grid for the residue search.
  BlobGridSearch search(&page.grid);
  search.StartFullSearch();
  int in_grid = 0;
  while (search.NextFullSearch() != nullptr) {
    ++in_grid;
  }
  EXPECT_EQ(in_grid, 3);
}

TEST(Leaders, FarWordIsNotMarked) {
  // The reach is 2 cells: 20 pixels.
  for (int gap : {20, 21}) {
    SCOPED_TRACE(gap);
    LeaderPage page(gap);
    page.grid.FindLeaderPartitions(&page.block, &page.part_grid);
    EXPECT_EQ(page.right_word->leader_on_left(), gap <= 20);
    EXPECT_TRUE(page.left_word->leader_on_right());
  }
}

TEST(LineResidue, TallThinBlobsAmongShortOnes) {
  struct Case {
    int width;
    int height;
    bool with_text;
    bool big;
  };
  // Characters are 10 tall: the limit is 17.5.
  const Case cases[] = {{3, 40, true, true}, {1, 15, true, false}, {3, 40, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " text " << c.with_text);
    Page page;
    if (c.with_text) {
      for (int i = 0; i < 6; ++i) {
        AddBlob(&page.block.blobs, 100 + 12 * i, 100, 110 + 12 * i, 110);
      }
    }
    BLOBNBOX *residue = AddBlob(&page.block.blobs, 180, 100, 180 + c.width, 100 + c.height);
    page.grid.InsertBlobs(&page.block);
    page.grid.RemoveLineResidue(&page.big_parts);
    EXPECT_EQ(page.big_parts.length(), c.big ? 1 : 0);
    if (c.big) {
      ColPartition_IT it(&page.big_parts);
      EXPECT_EQ(residue->owner(), it.data());
      EXPECT_TRUE(residue->owner()->block_owned());
    } else {
      EXPECT_EQ(residue->owner(), nullptr);
    }
  }
}

} // namespace
} // namespace zorvangel
