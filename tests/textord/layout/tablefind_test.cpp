// The table finder: copies of a page's partitions, spacing, table marks,
// column blocks and table regions.
#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "colpartition.h"
#include "colpartitiongrid.h"
#include "colpartitionset.h"
#include "column_segment.h"
#include "partition_fixture.h"
#include "statistc.h"
#include "tablefind.h"

namespace zorvangel {
namespace {

using testing_partition::BlobStore;

template <class Grid, class Search, class T>
std::vector<T *> AllIn(Grid *grid) {
  std::vector<T *> found;
  Search search(grid);
  search.StartFullSearch();
  T *element = nullptr;
  while ((element = search.NextFullSearch()) != nullptr) {
    found.push_back(element);
  }
  return found;
}

std::vector<ColPartition *> Parts(ColPartitionGrid *grid) {
  return AllIn<ColPartitionGrid, ColPartitionGridSearch, ColPartition>(grid);
}
std::vector<ColSegment *> Segments(ColSegmentGrid *grid) {
  return AllIn<ColSegmentGrid, ColSegmentGridSearch, ColSegment>(grid);
}

// Blobs w wide and h high every step pixels from x, as boxes.
std::vector<TBOX> Row(int x, int bottom, int count, int w, int h, int step) {
  std::vector<TBOX> boxes;
  for (int i = 0; i < count; ++i) {
    boxes.emplace_back(x + i * step, bottom, x + i * step + w, bottom + h);
  }
  return boxes;
}

// A table finder over a 1000 x 1000 page with 10-pixel cells.
class TableFinderTest : public ::testing::Test {
 protected:
  TableFinderTest() { finder_.Init(10, ICOORD(0, 0), ICOORD(1000, 1000)); }
  ~TableFinderTest() override {
    for (ColPartition *part : page_parts_) {
      // Image partitions own their fake blobs.
      if (part->blob_type() == BRT_RECTIMAGE || part->blob_type() == BRT_POLYIMAGE) {
        part->DeleteBoxes();
      }
      delete part;
    }
  }
  // A flowing-text partition of the boxes, not in any grid; the finder or
  // the test owns it.
  ColPartition *Text(const std::vector<TBOX> &boxes, PolyBlockType type = PBT_FLOWING_TEXT) {
    auto *part = new ColPartition(BRT_TEXT, ICOORD(0, 1));
    for (const TBOX &box : boxes) {
      part->AddBox(store_.Add(box.left(), box.bottom(), box.right(), box.top()));
    }
    part->ComputeLimits();
    part->ClaimBoxes();
    part->set_type(type);
    return part;
  }
  // The same, put straight into the finder's clean-partition grid.
  ColPartition *CleanText(const std::vector<TBOX> &boxes, PolyBlockType type = PBT_FLOWING_TEXT) {
    ColPartition *part = Text(boxes, type);
    finder_.InsertImagePartition(part);
    return part;
  }
  // A partition of the page's own grid.
  ColPartition *PagePart(ColPartition *part) {
    page_grid_.InsertBBox(true, true, part);
    page_parts_.push_back(part);
    return part;
  }

  BlobStore store_;
  ColPartitionGrid page_grid_{10, ICOORD(0, 0), ICOORD(1000, 1200)};
  std::vector<ColPartition *> page_parts_;
  TableFinder finder_;
};

TEST(ColSegmentType, TableNeedsMoreThanThreeTableCellsPerTextCell) {
  struct Case {
    int table, text;
    SegmentType type;
  };
  for (const Case &c : {Case{3, 1, SEG_MIXED}, Case{4, 1, SEG_TABLE}, Case{1, 2, SEG_TEXT},
                        Case{0, 0, SEG_MIXED}, Case{1, 0, SEG_TABLE}, Case{2, 2, SEG_MIXED}}) {
    ColSegment segment;
    segment.set_num_table_cells(c.table);
    segment.set_num_text_cells(c.text);
    segment.set_type();
    EXPECT_EQ(segment.type(), c.type) << c.table << "/" << c.text;
  }
  ColSegment segment;
  EXPECT_EQ(segment.BoxColor(), 4);
  segment.set_num_text_cells(1);
  segment.set_type();
  EXPECT_EQ(segment.BoxColor(), 7);
}

TEST_F(TableFinderTest, SizeFiltersCompareWithThePageMedians) {
  finder_.set_global_median_xheight(20);
  finder_.set_global_median_blob_width(10);
  struct Case {
    TBOX box;
    bool allowed;
  };
  // Height over 6, width over 4, area over 10.
  for (const Case &c : {Case{TBOX(0, 0, 5, 7), true}, Case{TBOX(0, 0, 5, 6), false},
                        Case{TBOX(0, 0, 4, 7), false}, Case{TBOX(0, 0, 50, 100), true}}) {
    BLOBNBOX blob;
    blob.set_bounding_box(c.box);
    EXPECT_EQ(finder_.AllowBlob(blob), c.allowed) << c.box.width() << "x" << c.box.height();
  }
  // Median height over 10, median width over 6, area over 160 per blob.
  // (A partition's medians of equal blobs read one more than their size.)
  ColPartition *ok = Text(Row(0, 0, 3, 7, 11, 30));
  EXPECT_TRUE(finder_.AllowTextPartition(*ok));
  ColPartition *low = Text(Row(0, 0, 3, 7, 9, 30));
  ASSERT_EQ(low->median_height(), 10);
  EXPECT_FALSE(finder_.AllowTextPartition(*low));
  ColPartition *thin = Text(Row(0, 0, 3, 5, 11, 30));
  ASSERT_EQ(thin->median_width(), 6);
  EXPECT_FALSE(finder_.AllowTextPartition(*thin));
  // Three touching 7 x 11 blobs cover 21 x 11 = 231, under 3 x 160.
  ColPartition *dense = Text(Row(0, 0, 3, 7, 11, 7));
  EXPECT_FALSE(finder_.AllowTextPartition(*dense));
  for (ColPartition *part : {ok, low, thin, dense}) {
    delete part;
  }
}

TEST_F(TableFinderTest, FragmentsSplitAtGapsWiderThanTwiceTheMedianWidth) {
  struct Case {
    std::vector<TBOX> boxes;
    std::vector<TBOX> pieces;
  };
  // Blobs 10 wide have a median width of 11: gaps over 22 split, at the
  // gap's middle.
  const Case cases[] = {
      {{TBOX(0, 0, 10, 20), TBOX(20, 0, 30, 20), TBOX(52, 0, 62, 20)}, {TBOX(0, 0, 62, 20)}},
      {{TBOX(0, 0, 10, 20), TBOX(20, 0, 30, 20), TBOX(53, 0, 63, 20)},
       {TBOX(0, 0, 30, 20), TBOX(53, 0, 63, 20)}},
      // A wide first blob over the second: the gap to the third counts from
      // the widest right edge (40, gap 22), not from the second's (20).
      {{TBOX(0, 0, 40, 20), TBOX(10, 0, 20, 20), TBOX(62, 0, 72, 20), TBOX(77, 0, 87, 20),
        TBOX(92, 0, 102, 20), TBOX(107, 0, 117, 20), TBOX(122, 0, 132, 20)},
       {TBOX(0, 0, 132, 20)}},
      // Two splits in a row.
      {{TBOX(0, 0, 10, 20), TBOX(40, 0, 50, 20), TBOX(80, 0, 90, 20)},
       {TBOX(0, 0, 10, 20), TBOX(40, 0, 50, 20), TBOX(80, 0, 90, 20)}},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const Case &c = cases[i];
    TableFinder finder;
    finder.Init(10, ICOORD(0, 0), ICOORD(1000, 1000));
    ColPartition *part = Text(c.boxes);
    ASSERT_EQ(part->median_width(), 11) << i;
    ColPartition *copy = part->CopyButDontOwnBlobs();
    delete part;
    finder.SplitAndInsertFragmentedTextPartition(copy);
    std::vector<ColPartition *> pieces = Parts(finder.fragmented_text_grid());
    ASSERT_EQ(pieces.size(), c.pieces.size()) << i;
    std::vector<TBOX> boxes;
    for (ColPartition *piece : pieces) {
      boxes.push_back(piece->bounding_box());
      EXPECT_FALSE(piece->owns_blobs());
    }
    std::sort(boxes.begin(), boxes.end(),
              [](const TBOX &a, const TBOX &b) { return a.left() < b.left(); });
    for (size_t j = 0; j < boxes.size(); ++j) {
      EXPECT_EQ(boxes[j], c.pieces[j]) << i << " " << j;
    }
  }
}

TEST_F(TableFinderTest, CleanCopiesSortThePageIntoTheGrids) {
  // Two lines of 20 x 30 letters, a line that is all leader dots, a line
  // ending in a leader, an image, a rule and noise.
  ColPartition *upper = PagePart(Text(Row(100, 500, 8, 20, 30, 25)));
  PagePart(Text(Row(100, 450, 8, 20, 30, 25)));
  ColPartition *dots = PagePart(Text(Row(100, 300, 10, 20, 20, 25)));
  BLOBNBOX_C_IT dot_it(dots->boxes());
  for (dot_it.mark_cycle_pt(); !dot_it.cycled_list(); dot_it.forward()) {
    dot_it.data()->set_flow(BTFT_LEADER);
  }
  ColPartition *image = ColPartition::FakePartition(TBOX(500, 100, 700, 300), PBT_FLOWING_IMAGE,
                                                    BRT_RECTIMAGE, BTFT_NONTEXT);
  PagePart(image);
  ColPartition *rule = ColPartition::MakeLinePartition(BRT_HLINE, ICOORD(0, 1), 100, 600, 800, 603);
  rule->set_type(PBT_HORZ_LINE);
  PagePart(rule);
  ColPartition *noise = Text({TBOX(900, 900, 905, 905)});
  noise->set_blob_type(BRT_NOISE);
  PagePart(noise);
  finder_.InsertCleanPartitions(&page_grid_, nullptr);
  EXPECT_EQ(finder_.global_median_xheight(), 30);
  EXPECT_EQ(finder_.global_median_blob_width(), 20);
  std::vector<ColPartition *> clean = Parts(finder_.clean_part_grid());
  // The two lines and the image; the dots made their clean copy empty.
  int text_copies = 0;
  int image_copies = 0;
  for (ColPartition *part : clean) {
    EXPECT_FALSE(part->owns_blobs());
    text_copies += part->type() == PBT_FLOWING_TEXT && part->boxes_count() == 8;
    image_copies += part->type() == PBT_FLOWING_IMAGE;
  }
  EXPECT_EQ(text_copies, 2);
  EXPECT_EQ(image_copies, 1);
  EXPECT_EQ(clean.size(), 3u);
  // The leader line and the rule.
  std::vector<ColPartition *> leaders = Parts(finder_.leader_and_ruling_grid());
  ASSERT_EQ(leaders.size(), 2u);
  int leader_lines = 0;
  for (ColPartition *part : leaders) {
    leader_lines += part->flow() == BTFT_LEADER && part->boxes_count() == 10;
  }
  EXPECT_EQ(leader_lines, 1);
  // Only the two text lines are fragmented; the leader line gives none.
  EXPECT_EQ(Parts(finder_.fragmented_text_grid()).size(), 2u);
  // The copies never took the page's blobs.
  BLOBNBOX_C_IT blob_it(upper->boxes());
  EXPECT_EQ(blob_it.data()->owner(), upper);
  // The clean lines are partners of each other.
  for (ColPartition *part : clean) {
    if (part->bounding_box().bottom() == 500) {
      ASSERT_NE(part->SingletonPartner(false), nullptr);
      EXPECT_EQ(part->SingletonPartner(false)->bounding_box().bottom(), 450);
    }
  }
}

TEST_F(TableFinderTest, SpacingsComeFromPartnersColumnsAndImages) {
  // The finder holds copies without blobs, as InsertCleanPartitions makes.
  ColPartition *image = PagePart(ColPartition::FakePartition(
      TBOX(100, 400, 200, 600), PBT_FLOWING_IMAGE, BRT_RECTIMAGE, BTFT_NONTEXT));
  finder_.InsertImagePartition(image->ShallowCopy());
  ColPartition *line = CleanText(Row(300, 500, 5, 20, 30, 25));
  ColPartition *below = CleanText(Row(300, 440, 5, 20, 30, 25));
  line->AddPartner(false, below);
  // One column from 250 to 900 on every grid row.
  ColPartition *column = ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 250, 0, 900, 1000);
  ColPartitionSet set(column);
  std::vector<ColPartitionSet *> all_columns(finder_.gridheight(), &set);
  finder_.SetPartitionSpacings(finder_.clean_part_grid(), all_columns.data());
  // The column gives 50, nearer than the image (100).
  EXPECT_EQ(line->space_to_left(), 50);
  EXPECT_EQ(line->space_to_right(), 900 - 420);
  EXPECT_EQ(line->space_below(), 60);
  EXPECT_EQ(line->space_above(), INT32_MAX);
  EXPECT_EQ(below->space_above(), 60);
  // Without a column the gap keeps its value unless an image is nearer.
  std::vector<ColPartitionSet *> no_columns(finder_.gridheight(), nullptr);
  line->set_space_to_left(1000);
  finder_.SetPartitionSpacings(finder_.clean_part_grid(), no_columns.data());
  EXPECT_EQ(line->space_to_left(), 100);
  // Missing partners count in the last bucket of the leading histogram.
  ASSERT_EQ(below->space_below(), INT32_MAX);
  finder_.SetGlobalSpacings(finder_.clean_part_grid());
  STATS leading(0, 500);
  leading.add(60, 2);
  leading.add(500, 2);
  EXPECT_EQ(finder_.global_median_ledding(), static_cast<int>(leading.median() + 0.5));
  EXPECT_GT(finder_.global_median_ledding(), 60);
}

TEST_F(TableFinderTest, NeighboursAreTheSinglePartners) {
  ColPartition *a = CleanText(Row(100, 500, 5, 20, 30, 25));
  ColPartition *b = CleanText(Row(100, 440, 5, 20, 30, 25));
  ColPartition *c = CleanText(Row(100, 380, 5, 20, 30, 25));
  ColPartition *d = CleanText(Row(300, 380, 5, 20, 30, 25));
  a->AddPartner(false, b);
  b->AddPartner(false, c);
  b->AddPartner(false, d);
  finder_.FindNeighbors();
  EXPECT_EQ(a->nearest_neighbor_below(), b);
  EXPECT_EQ(b->nearest_neighbor_above(), a);
  // Two partners below: no single neighbour.
  EXPECT_EQ(b->nearest_neighbor_below(), nullptr);
  EXPECT_EQ(c->nearest_neighbor_above(), b);
}

TEST_F(TableFinderTest, WideOrNoGapsMakeALineTableLike) {
  // Blobs 10 high: median height 11 throughout.
  struct Case {
    std::vector<TBOX> boxes;
    bool table_like;
  };
  std::vector<TBOX> prose;
  for (int word = 0; word < 6; ++word) {
    for (const TBOX &box : Row(word * 45, 0, 4, 8, 10, 9)) {
      prose.push_back(box);
    }
  }
  std::vector<TBOX> wide_gap = prose;
  wide_gap.emplace_back(400, 0, 408, 10);
  const Case cases[] = {
      // Nine blobs in under 100 pixels.
      {Row(0, 0, 9, 8, 10, 10), true},
      // Prose over 220 wide, gaps of at most 10 pixels: not table-like.
      {prose, false},
      // A gap of 400 - 260 = 140 > 44.
      {wide_gap, true},
      // One long blob: no gap measured.
      {{TBOX(0, 0, 150, 10)}, true},
      {{TBOX(0, 0, 240, 10)}, false},
      // Twelve blobs 10 apart in 118 pixels: the largest gap 2 < 5.5.
      {Row(0, 0, 12, 8, 10, 10), true},
      // Twelve blobs with gaps of 6: not below half a height.
      {Row(0, 0, 12, 8, 10, 14), false},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    ColPartition *part = Text(cases[i].boxes);
    EXPECT_EQ(finder_.HasWideOrNoInterWordGap(part), cases[i].table_like) << i;
    delete part;
  }
}

TEST_F(TableFinderTest, OverlapsUnderFourHeightsOnlyExtendTheEdge) {
  // Median height 10; twelve blobs 120 wide in all.
  std::vector<TBOX> boxes = Row(0, 0, 10, 8, 10, 10);
  // A blob overlapping the previous by 30 (3 heights) then a gap of 3.
  boxes.emplace_back(70, 0, 101, 10);
  boxes.emplace_back(104, 0, 112, 10);
  std::sort(boxes.begin(), boxes.end(),
            [](const TBOX &a, const TBOX &b) { return a.left() < b.left(); });
  ColPartition *part = Text(boxes);
  // The gaps are 2 (between the letters) and 3: all below 5.
  EXPECT_TRUE(finder_.HasWideOrNoInterWordGap(part));
  delete part;
}

TEST_F(TableFinderTest, LeadersBesideALineMarkIt) {
  finder_.set_global_median_xheight(20);
  ColPartition *line = CleanText(Row(100, 500, 12, 16, 20, 20));
  line->set_first_column(0);
  line->set_last_column(0);
  EXPECT_FALSE(finder_.HasLeaderAdjacent(*line));
  ColPartition *leader = Text(Row(400, 502, 10, 4, 4, 10));
  leader->set_flow(BTFT_LEADER);
  leader->set_first_column(0);
  leader->set_last_column(0);
  finder_.InsertLeaderPartition(leader);
  // Its median band (502..506) overlaps the line's (500..520) by 4:
  // 3 x 4 is more than the smaller band height, 4.
  EXPECT_TRUE(finder_.HasLeaderAdjacent(*line));
  // In another column it does not count.
  leader->set_first_column(2);
  leader->set_last_column(2);
  EXPECT_FALSE(finder_.HasLeaderAdjacent(*line));
  // A line that is itself a leader needs no search.
  line->set_flow(BTFT_LEADER);
  EXPECT_TRUE(finder_.HasLeaderAdjacent(*line));
}

TEST_F(TableFinderTest, TallPartitionsAreNotMarkedLocally) {
  finder_.set_global_median_xheight(10);
  ColPartition *short_line = CleanText(Row(100, 500, 3, 8, 19, 10));
  ColPartition *tall_line = CleanText(Row(100, 300, 3, 8, 20, 10));
  ASSERT_EQ(short_line->median_height(), 20);
  ASSERT_EQ(tall_line->median_height(), 21);
  finder_.MarkPartitionsUsingLocalInformation();
  EXPECT_EQ(short_line->type(), PBT_TABLE);
  EXPECT_EQ(tall_line->type(), PBT_FLOWING_TEXT);
  // The mark keeps the type it replaced.
  short_line->UnmarkTable();
  EXPECT_EQ(short_line->type(), PBT_FLOWING_TEXT);
}

TEST_F(TableFinderTest, ALastLineFlushWithTheMarginIsNoTable) {
  finder_.set_global_median_ledding(30);
  for (bool left_to_right : {true, false}) {
    for (bool centred : {false, true}) {
      TableFinder finder;
      finder.Init(10, ICOORD(0, 0), ICOORD(1000, 1000));
      finder.set_global_median_ledding(30);
      finder.set_left_to_right_language(left_to_right);
      ColPartition *upper = Text(Row(100, 500, 20, 16, 20, 20));
      // The line above runs 100..496 (middle 298); the short line is 96 wide.
      int start = centred ? 250 : (left_to_right ? 100 : 400);
      ColPartition *last = Text(Row(start, 470, 5, 16, 20, 20));
      finder.InsertImagePartition(upper);
      finder.InsertImagePartition(last);
      last->MarkAsTable();
      last->set_nearest_neighbor_above(upper);
      last->set_space_above(30);
      last->set_space_below(40);
      upper->set_space_to_right(10);
      finder.FilterParagraphEndings();
      EXPECT_EQ(last->type(), centred ? PBT_TABLE : PBT_FLOWING_TEXT)
          << left_to_right << " " << centred;
    }
  }
}

TEST_F(TableFinderTest, HeaderAndFooterLoseTheirMarks) {
  ColPartition *only = CleanText(Row(100, 500, 3, 8, 20, 10));
  only->MarkAsTable();
  finder_.FilterHeaderAndFooter();
  EXPECT_EQ(only->type(), PBT_FLOWING_TEXT);
  ColPartition *top = CleanText(Row(100, 800, 3, 8, 20, 10));
  ColPartition *middle = CleanText(Row(100, 600, 3, 8, 20, 10));
  ColPartition *bottom = CleanText(Row(100, 100, 3, 8, 20, 10));
  for (ColPartition *part : {top, middle, bottom}) {
    part->MarkAsTable();
  }
  finder_.FilterHeaderAndFooter();
  EXPECT_EQ(top->type(), PBT_FLOWING_TEXT);
  EXPECT_EQ(middle->type(), PBT_TABLE);
  EXPECT_EQ(bottom->type(), PBT_FLOWING_TEXT);
}

TEST_F(TableFinderTest, SmoothingFillsBrokenRowsAndDropsLoneOnes) {
  // Ten lines top to bottom, marked 0, 1, 3, 4 and 7: the run 0..4 has a
  // broken row 2, and line 7 stands alone among text lines.
  std::vector<ColPartition *> lines;
  const int count = 10;
  for (int i = 0; i < count; ++i) {
    lines.push_back(CleanText(Row(100, 900 - 60 * i, 3, 8, 20, 10)));
  }
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      lines[i]->set_nearest_neighbor_above(lines[i - 1]);
    }
    if (i + 1 < count) {
      lines[i]->set_nearest_neighbor_below(lines[i + 1]);
    }
  }
  for (int i : {0, 1, 3, 4, 7}) {
    lines[i]->MarkAsTable();
  }
  finder_.SmoothTablePartitionRuns();
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(lines[i]->type(), i <= 4 ? PBT_TABLE : PBT_FLOWING_TEXT) << i;
  }
}

TEST_F(TableFinderTest, GapsInTheColumnHistogram) {
  finder_.set_global_median_xheight(2);
  struct Case {
    std::vector<int> values;
    bool gap;
  };
  const Case cases[] = {
      // Peak 5: threshold 1.75, so 2 counts; a run of 5 zeros > 4.
      {{5, 2, 1, 1, 1, 1, 1, 2, 5}, true},
      // Peak 6: threshold 2.7, so 2 does not count: the run is 7 long.
      {{6, 3, 2, 2, 2, 2, 2, 2, 2, 3, 6}, true},
      {{6, 3, 2, 2, 3, 6}, false},
      // Leading and trailing zeros never close.
      {{0, 0, 0, 0, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0}, false},
      // Fewer than three rows.
      {{2, 0, 0, 0, 0, 0, 0, 2}, false},
      {{}, false},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    std::vector<int> values = cases[i].values;
    EXPECT_EQ(finder_.GapInXProjection(values.data(), static_cast<int>(values.size())),
              cases[i].gap)
        << i;
  }
}

TEST(TableColumnBlocks, RowsJoinWhileTheirEdgesStayWithinNineteenPixels) {
  struct Case {
    TBOX b1, b2;
    bool consecutive;
  };
  for (const Case &c : {Case{TBOX(100, 100, 500, 110), TBOX(119, 110, 519, 120), true},
                        Case{TBOX(100, 100, 500, 110), TBOX(120, 110, 500, 120), false},
                        Case{TBOX(100, 100, 500, 110), TBOX(100, 110, 480, 120), false},
                        Case{TBOX(100, 100, 500, 110), TBOX(100, 114, 500, 124), true},
                        Case{TBOX(100, 100, 500, 110), TBOX(100, 115, 500, 125), false},
                        Case{TBOX(100, 100, 500, 110), TBOX(100, 80, 500, 96), true}}) {
    EXPECT_EQ(TableFinder::ConsecutiveBoxes(c.b1, c.b2), c.consecutive);
  }
}

TEST_F(TableFinderTest, ColumnBlocksFollowTheColumnLayoutsDownThePage) {
  // Rows 0..49 have one column 100..500, rows 50..99 one at 300..900.
  ColPartition *lower_col =
      ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 100, 0, 500, 1000);
  ColPartition *upper_col =
      ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 300, 0, 900, 1000);
  ColPartitionSet lower_set(lower_col);
  ColPartitionSet upper_set(upper_col);
  std::vector<ColPartitionSet *> all_columns(finder_.gridheight(), nullptr);
  for (int i = 0; i < 50; ++i) {
    all_columns[i] = &lower_set;
  }
  for (int i = 60; i < 100; ++i) {
    all_columns[i] = &upper_set;
  }
  ColSegment_LIST blocks;
  finder_.GetColumnBlocks(all_columns.data(), &blocks);
  ASSERT_EQ(blocks.length(), 2);
  ColSegment_IT it(&blocks);
  std::vector<TBOX> boxes;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    boxes.push_back(it.data()->bounding_box());
  }
  std::sort(boxes.begin(), boxes.end(),
            [](const TBOX &a, const TBOX &b) { return a.bottom() < b.bottom(); });
  EXPECT_EQ(boxes[0], TBOX(100, 0, 500, 500));
  EXPECT_EQ(boxes[1], TBOX(300, 600, 900, 1000));
}

TEST_F(TableFinderTest, BlocksAreTypedByTheirCellsAndEmptyOnesDropped) {
  for (int i = 0; i < 4; ++i) {
    CleanText(Row(100, 800 - 40 * i, 3, 8, 20, 10), PBT_TABLE);
  }
  CleanText(Row(100, 600, 3, 8, 20, 10));
  CleanText(Row(100, 300, 3, 8, 20, 10), PBT_HEADING_TEXT);
  ColSegment_LIST blocks;
  ColSegment_IT it(&blocks);
  for (const TBOX &box : {TBOX(50, 550, 500, 900), TBOX(50, 250, 500, 350)}) {
    auto *segment = new ColSegment();
    segment->InsertBox(box);
    it.add_to_end(segment);
  }
  finder_.SetColumnsType(&blocks);
  ASSERT_EQ(blocks.length(), 1);
  it.move_to_first();
  EXPECT_EQ(it.data()->num_table_cells(), 4);
  EXPECT_EQ(it.data()->num_text_cells(), 1);
  EXPECT_EQ(it.data()->type(), SEG_TABLE);
}

// Switches the table recognizer on for one test.
class ScopedRecognizer {
 public:
  ScopedRecognizer() : saved_(textord_tablefind_recognize_tables) {
    textord_tablefind_recognize_tables = true;
  }
  ScopedRecognizer(const ScopedRecognizer &) = delete;
  ScopedRecognizer &operator=(const ScopedRecognizer &) = delete;
  ~ScopedRecognizer() { textord_tablefind_recognize_tables = saved_; }

 private:
  bool saved_;
};

// A segment of the given kind.
ColSegment *Segment(const TBOX &box, SegmentType type) {
  auto *segment = new ColSegment();
  segment->InsertBox(box);
  segment->set_num_table_cells(type == SEG_TABLE ? 1 : 0);
  segment->set_num_text_cells(type == SEG_TEXT ? 1 : 0);
  segment->set_type();
  return segment;
}

TEST_F(TableFinderTest, TextBlocksTakeInTheTableBlocksAboveAndBelow) {
  ColSegment_LIST segments;
  ColSegment_IT it(&segments);
  it.add_to_end(Segment(TBOX(100, 400, 500, 600), SEG_TEXT));
  // Directly above, as wide: absorbed, and through it the next one.
  it.add_to_end(Segment(TBOX(100, 605, 510, 700), SEG_TABLE));
  it.add_to_end(Segment(TBOX(90, 705, 500, 800), SEG_TABLE));
  // Far below: apart.
  it.add_to_end(Segment(TBOX(100, 100, 500, 200), SEG_TABLE));
  TableFinder::MoveColSegmentsToGrid(&segments, finder_.col_seg_grid());
  EXPECT_TRUE(segments.empty());
  finder_.GridMergeColumnBlocks();
  std::vector<ColSegment *> merged = Segments(finder_.col_seg_grid());
  ASSERT_EQ(merged.size(), 2u);
  std::vector<TBOX> boxes{merged[0]->bounding_box(), merged[1]->bounding_box()};
  std::sort(boxes.begin(), boxes.end(),
            [](const TBOX &a, const TBOX &b) { return a.bottom() < b.bottom(); });
  EXPECT_EQ(boxes[0], TBOX(100, 100, 500, 200));
  EXPECT_EQ(boxes[1], TBOX(90, 400, 510, 800));
}

TEST_F(TableFinderTest, TableColumnsStackTableRowsAcrossRules) {
  CleanText(Row(100, 800, 3, 8, 20, 10), PBT_TABLE);
  ColPartition *rule = ColPartition::MakeLinePartition(BRT_HLINE, ICOORD(0, 1), 90, 770, 400, 772);
  rule->set_type(PBT_HORZ_LINE);
  finder_.InsertImagePartition(rule);
  CleanText(Row(100, 740, 3, 8, 20, 10), PBT_TABLE);
  // A text line ends the column; the table row under it stands alone.
  CleanText(Row(100, 680, 3, 8, 20, 10));
  CleanText(Row(100, 620, 3, 8, 20, 10), PBT_TABLE);
  ColSegment_LIST columns;
  finder_.GetTableColumns(&columns);
  ASSERT_EQ(columns.length(), 1);
  ColSegment_IT it(&columns);
  EXPECT_EQ(it.data()->bounding_box(), TBOX(100, 740, 128, 820));
}

TEST_F(TableFinderTest, RegionsAreTheRowsTableColumnsCoverInABlock) {
  finder_.col_seg_grid()->InsertBBox(true, true, Segment(TBOX(100, 0, 500, 1000), SEG_MIXED));
  ColSegment_LIST columns;
  ColSegment_IT it(&columns);
  it.add_to_end(Segment(TBOX(150, 600, 250, 800), SEG_TABLE));
  it.add_to_end(Segment(TBOX(300, 650, 450, 850), SEG_TABLE));
  // Touching the page's bottom row: no region.
  it.add_to_end(Segment(TBOX(150, 0, 250, 100), SEG_TABLE));
  // Outside the block.
  it.add_to_end(Segment(TBOX(600, 300, 700, 400), SEG_TABLE));
  ColSegment_LIST regions;
  finder_.GetTableRegions(&columns, &regions);
  ASSERT_EQ(regions.length(), 1);
  ColSegment_IT region_it(&regions);
  EXPECT_EQ(region_it.data()->bounding_box(), TBOX(100, 600, 500, 850));
}

TEST_F(TableFinderTest, RegionsJoinedByASpanningLineMerge) {
  // Two regions side by side; a text line spans both of the first pair.
  CleanText(Row(100, 500, 30, 8, 20, 25));
  ColSegment_LIST regions;
  ColSegment_IT it(&regions);
  it.add_to_end(Segment(TBOX(100, 400, 300, 600), SEG_TABLE));
  it.add_to_end(Segment(TBOX(500, 450, 800, 650), SEG_TABLE));
  // Whitespace only between these two.
  it.add_to_end(Segment(TBOX(100, 100, 300, 200), SEG_TABLE));
  it.add_to_end(Segment(TBOX(500, 100, 800, 200), SEG_TABLE));
  EXPECT_TRUE(finder_.BelongToOneTable(TBOX(100, 400, 300, 600), TBOX(500, 450, 800, 650)));
  EXPECT_FALSE(finder_.BelongToOneTable(TBOX(100, 100, 300, 200), TBOX(500, 100, 800, 200)));
  TableFinder::MoveColSegmentsToGrid(&regions, finder_.table_grid());
  finder_.GridMergeTableRegions();
  std::vector<ColSegment *> merged = Segments(finder_.table_grid());
  ASSERT_EQ(merged.size(), 3u);
  int joined = 0;
  for (ColSegment *segment : merged) {
    joined += segment->bounding_box() == TBOX(100, 400, 800, 650);
  }
  EXPECT_EQ(joined, 1);
}

// A region turned down while the table was small is asked again once the
// table has grown: the answer belongs to the pair of boxes, not to the
// region alone.
TEST_F(TableFinderTest, ARegionTurnedDownIsAskedAgainWhenTheTableGrows) {
  // One line joins the first region to the one on the right; another lies
  // under the first region and reaches the small region on the left.
  CleanText({TBOX(450, 200, 850, 210)});
  CleanText({TBOX(30, 100, 600, 150)});
  const TBOX first(400, 200, 500, 300);
  const TBOX left(0, 100, 50, 250);
  const TBOX right(800, 100, 900, 250);
  EXPECT_FALSE(finder_.BelongToOneTable(first, left));
  EXPECT_TRUE(finder_.BelongToOneTable(first, right));
  EXPECT_TRUE(finder_.BelongToOneTable(first.bounding_union(right), left));
  ColSegment_LIST regions;
  ColSegment_IT it(&regions);
  for (const TBOX &box : {first, left, right}) {
    it.add_to_end(Segment(box, SEG_TABLE));
  }
  TableFinder::MoveColSegmentsToGrid(&regions, finder_.table_grid());
  finder_.GridMergeTableRegions();
  std::vector<ColSegment *> merged = Segments(finder_.table_grid());
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0]->bounding_box(), TBOX(0, 100, 900, 300));
}

// Two regions belong to one table exactly when some partition other than
// an image overlaps both (edges count): the test looks only near the gap
// between them, and must agree with a plain walk over every partition
// whatever the regions' sizes, distances and corners.
TEST_F(TableFinderTest, BelongToOneTableAgreesWithAWalkOverEveryPartition) {
  std::vector<std::pair<TBOX, bool>> parts; // box, image
  auto add = [&](const TBOX &box, bool image) {
    CleanText({box}, image ? PBT_FLOWING_IMAGE : PBT_FLOWING_TEXT);
    parts.emplace_back(box, image);
  };
  // A line across most of the page, a tall rule, a wide image and a block
  // of small specks.
  add(TBOX(50, 500, 950, 520), false);
  add(TBOX(600, 50, 610, 950), false);
  add(TBOX(100, 800, 900, 900), true);
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    const int x = static_cast<int>(random() % 960);
    const int y = static_cast<int>(random() % 960);
    add(TBOX(x, y, x + 2 + random() % 30, y + 2 + random() % 30), false);
  }
  auto walk = [&](const TBOX &a, const TBOX &b) {
    if (a.overlap(b)) {
      return true;
    }
    for (const auto &[box, image] : parts) {
      if (!image && box.overlap(a) && box.overlap(b)) {
        return true;
      }
    }
    return false;
  };
  struct Case {
    TBOX a;
    TBOX b;
    bool joined;
  };
  const Case cases[] = {
      // Far apart across the line, and just under it.
      {TBOX(60, 490, 80, 505), TBOX(900, 515, 940, 560), true},
      {TBOX(60, 440, 80, 499), TBOX(900, 440, 940, 499), false},
      // Touching the line's ends and edges only.
      {TBOX(0, 520, 50, 540), TBOX(950, 480, 990, 500), true},
      // Stacked, across the rule; beside it.
      {TBOX(590, 60, 620, 70), TBOX(595, 900, 605, 990), true},
      {TBOX(611, 60, 640, 70), TBOX(611, 900, 640, 990), false},
      // Across the image only.
      {TBOX(100, 700, 150, 820), TBOX(850, 850, 900, 990), false},
      // Corner to corner: on the line's two ends, and clear of them.
      {TBOX(20, 510, 55, 560), TBOX(900, 300, 990, 505), true},
      {TBOX(20, 530, 45, 560), TBOX(955, 300, 990, 495), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.a.left() << "," << c.a.bottom() << " " << c.b.left() << "," << c.b.bottom());
    EXPECT_EQ(walk(c.a, c.b), c.joined);
    EXPECT_EQ(finder_.BelongToOneTable(c.a, c.b), c.joined);
    EXPECT_EQ(finder_.BelongToOneTable(c.b, c.a), c.joined);
  }
  int joined = 0;
  for (int i = 0; i < 3000; ++i) {
    TBOX box[2];
    for (TBOX &b : box) {
      const int x = static_cast<int>(random() % 990);
      const int y = static_cast<int>(random() % 990);
      b = TBOX(x, y, x + random() % (1000 - x), y + random() % (1000 - y));
    }
    const bool expected = walk(box[0], box[1]);
    joined += expected;
    ASSERT_EQ(finder_.BelongToOneTable(box[0], box[1]), expected)
        << box[0].left() << "," << box[0].bottom() << "," << box[0].right() << "," << box[0].top()
        << " " << box[1].left() << "," << box[1].bottom() << "," << box[1].right() << ","
        << box[1].top();
  }
  // Both answers are common.
  EXPECT_GT(joined, 300);
  EXPECT_LT(joined, 2700);
}

TEST_F(TableFinderTest, PartialsJoinOnlyWhenMoreThanSixtyPercentInside) {
  const TBOX table(100, 100, 300, 300);
  struct Case {
    TBOX box;
    bool joins;
  };
  // 60 of 100 pixels wide inside, and 61.
  for (const Case &c :
       {Case{TBOX(240, 150, 340, 170), false}, Case{TBOX(239, 150, 339, 170), true}}) {
    TableFinder finder;
    finder.Init(10, ICOORD(0, 0), ICOORD(1000, 1000));
    ColPartition *part = Text(Row(c.box.left(), c.box.bottom(), 10, 10, 20, 10));
    part->set_type(PBT_FLOWING_TEXT);
    ASSERT_EQ(part->bounding_box(), c.box);
    finder.InsertFragmentedTextPartition(part);
    TBOX result = table;
    finder.GrowTableToIncludePartials(table, table, &result);
    EXPECT_EQ(result.right() > 300, c.joins) << c.box.left();
  }
}

TEST_F(TableFinderTest, ARuleJoinsATableOnlyWhenWhatLiesBesideItIsSpacious) {
  const TBOX table(100, 400, 400, 600);
  ColPartition *rule = ColPartition::MakeLinePartition(BRT_HLINE, ICOORD(0, 1), 100, 610, 800, 612);
  rule->set_type(PBT_HORZ_LINE);
  finder_.InsertRulingPartition(rule);
  // A text column beside the table, under the rule's far end.
  std::vector<ColPartition *> column;
  for (int i = 0; i < 4; ++i) {
    column.push_back(CleanText(Row(500, 420 + 45 * i, 10, 16, 20, 25)));
  }
  for (ColPartition *part : column) {
    part->set_space_to_left(10);
    part->set_space_to_right(10);
  }
  EXPECT_FALSE(finder_.HLineBelongsToTable(*rule, table));
  TBOX result = table;
  finder_.GrowTableToIncludeLines(table, TBOX(100, 400, 400, 620), &result);
  EXPECT_EQ(result, table);
  // With wide space on their right (over 10 rule heights), the rule joins.
  for (ColPartition *part : column) {
    part->set_space_to_right(100);
  }
  EXPECT_TRUE(finder_.HLineBelongsToTable(*rule, table));
  finder_.GrowTableToIncludeLines(table, TBOX(100, 400, 400, 620), &result);
  EXPECT_EQ(result, TBOX(100, 400, 800, 612));
}

TEST_F(TableFinderTest, MarkedHeadersJustAboveATableAreTakenIn) {
  // Table top at 600; partitions 20 high (median height 21).
  TBOX table(100, 400, 400, 600);
  ColPartition *header = CleanText(Row(120, 650, 5, 16, 20, 25), PBT_TABLE);
  TBOX grown = table;
  finder_.IncludeLeftOutColumnHeaders(&grown);
  EXPECT_EQ(grown.top(), 670);
  // Unmarked, the same line is remembered but not taken.
  header->set_type(PBT_FLOWING_TEXT);
  grown = table;
  finder_.IncludeLeftOutColumnHeaders(&grown);
  EXPECT_EQ(grown.top(), 600);
  // A table partition met after a taller one lowers the top to its own.
  header->set_type(PBT_TABLE);
  CleanText(Row(300, 655, 5, 16, 10, 25), PBT_TABLE);
  grown = table;
  finder_.IncludeLeftOutColumnHeaders(&grown);
  EXPECT_EQ(grown.top(), 665);
}

TEST_F(TableFinderTest, AStackedTextLineEndsTheHeaderSearch) {
  TBOX table(100, 400, 400, 600);
  CleanText(Row(120, 610, 5, 16, 20, 25));
  CleanText(Row(120, 640, 5, 16, 20, 25));
  CleanText(Row(120, 670, 5, 16, 20, 25), PBT_TABLE);
  TBOX grown = table;
  finder_.IncludeLeftOutColumnHeaders(&grown);
  EXPECT_EQ(grown.top(), 600);
}

TEST_F(TableFinderTest, SingleColumnRegionsAreDeleted) {
  finder_.set_global_median_xheight(10);
  // Two regions: one with cells in two columns 100 apart, one whose lines
  // form one column.
  for (int r = 0; r < 4; ++r) {
    CleanText(Row(100, 500 + 30 * r, 4, 16, 20, 20));
    CleanText(Row(280, 500 + 30 * r, 4, 16, 20, 20));
    CleanText(Row(600, 500 + 30 * r, 12, 16, 20, 20));
  }
  ColSegment_LIST regions;
  ColSegment_IT it(&regions);
  it.add_to_end(Segment(TBOX(90, 490, 370, 630), SEG_TABLE));
  it.add_to_end(Segment(TBOX(590, 490, 850, 630), SEG_TABLE));
  TableFinder::MoveColSegmentsToGrid(&regions, finder_.table_grid());
  finder_.DeleteSingleColumnTables();
  std::vector<ColSegment *> kept = Segments(finder_.table_grid());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]->bounding_box(), TBOX(90, 490, 370, 630));
}

TEST_F(TableFinderTest, TableBlocksAbsorbTheTextInsideEachRegion) {
  finder_.set_resolution(300);
  // The page: four cells inside the region, a line mostly outside it, an
  // image inside it, and a stale table mark elsewhere.
  std::vector<ColPartition *> cells;
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      cells.push_back(PagePart(Text(Row(100 + 200 * c, 500 + 40 * r, 3, 16, 20, 20))));
    }
  }
  ColPartition *outside = PagePart(Text(Row(250, 600, 10, 16, 20, 20)));
  ColPartition *image = PagePart(ColPartition::FakePartition(
      TBOX(120, 450, 200, 480), PBT_FLOWING_IMAGE, BRT_RECTIMAGE, BTFT_NONTEXT));
  ColPartition *stale = PagePart(Text(Row(100, 100, 3, 16, 20, 20)));
  stale->MarkAsTable();
  finder_.table_grid()->InsertBBox(true, true, Segment(TBOX(90, 440, 400, 570), SEG_TABLE));
  ColPartition *column = ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 50, 0, 950, 1000);
  ColPartitionSet set(column);
  std::vector<ColPartitionSet *> all_columns(finder_.gridheight(), &set);
  // The absorbed cells are deleted by the grid step: stop owning them.
  page_parts_.erase(page_parts_.begin(), page_parts_.begin() + 4);
  finder_.MakeTableBlocks(&page_grid_, all_columns.data(), [](int) { return true; });
  std::vector<ColPartition *> tables;
  for (ColPartition *part : Parts(&page_grid_)) {
    if (part->type() == PBT_TABLE) {
      tables.push_back(part);
    }
  }
  ASSERT_EQ(tables.size(), 1u);
  ColPartition *table = tables[0];
  EXPECT_EQ(table->bounding_box(), TBOX(100, 500, 356, 560));
  EXPECT_EQ(table->boxes_count(), 12);
  EXPECT_EQ(table->blob_type(), BRT_TEXT);
  EXPECT_EQ(table->flow(), BTFT_CHAIN);
  BLOBNBOX_C_IT blob_it(table->boxes());
  EXPECT_EQ(blob_it.data()->flow(), BTFT_CHAIN);
  EXPECT_EQ(stale->type(), PBT_FLOWING_TEXT);
  EXPECT_EQ(outside->type(), PBT_FLOWING_TEXT);
  EXPECT_EQ(image->type(), PBT_FLOWING_IMAGE);
  // The first cell became the table partition; keep owning it.
  page_parts_.push_back(table);
  EXPECT_TRUE(std::find(cells.begin(), cells.end(), table) != cells.end());
}

// The finder asks its stop test between the tables and while it gathers a
// table's text: once stopped it makes no more tables, and the partitions it
// had taken for the current one still end in the grid, in one partition,
// so that the stopped page's grid holds every blob when it is dropped.
TEST_F(TableFinderTest, AStopEndsTheTableBlocksWithEveryBlobStillInTheGrid) {
  finder_.set_resolution(300);
  // Two regions of 12 x 10 one-blob cells each.
  for (int region = 0; region < 2; ++region) {
    for (int r = 0; r < 10; ++r) {
      for (int c = 0; c < 12; ++c) {
        PagePart(Text({TBOX(50 + 30 * c, 100 + 500 * region + 30 * r, 66 + 30 * c,
                            120 + 500 * region + 30 * r)}));
      }
    }
    finder_.table_grid()->InsertBBox(
        true, true, Segment(TBOX(40, 90 + 500 * region, 420, 400 + 500 * region), SEG_TABLE));
  }
  ColPartition *column = ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 20, 0, 950, 1000);
  ColPartitionSet set(column);
  std::vector<ColPartitionSet *> all_columns(finder_.gridheight(), &set);
  int asked = 0;
  int stop_at = 1;
  finder_.set_stop_test([&] { return ++asked >= stop_at; });
  finder_.MakeTableBlocks(&page_grid_, all_columns.data(), [](int) { return true; });
  // Stopped at the first question: the page is as it was.
  std::vector<ColPartition *> parts = Parts(&page_grid_);
  EXPECT_EQ(parts.size(), 240u);
  for (ColPartition *part : parts) {
    EXPECT_NE(part->type(), PBT_TABLE);
  }

  // Stopped in the first table's search: some of its cells make a table
  // partition, the rest and the other region stay as they were.
  TableFinder finder;
  finder.Init(10, ICOORD(0, 0), ICOORD(1000, 1000));
  finder.set_resolution(300);
  for (int region = 0; region < 2; ++region) {
    finder.table_grid()->InsertBBox(
        true, true, Segment(TBOX(40, 90 + 500 * region, 420, 400 + 500 * region), SEG_TABLE));
  }
  asked = 0;
  stop_at = 2;
  finder.set_stop_test([&] { return ++asked >= stop_at; });
  finder.MakeTableBlocks(&page_grid_, all_columns.data(), [](int) { return true; });
  EXPECT_EQ(asked, 2);
  parts = Parts(&page_grid_);
  page_parts_ = parts;
  int tables = 0;
  int blobs = 0;
  for (ColPartition *part : parts) {
    if (part->type() == PBT_TABLE) {
      ++tables;
      EXPECT_GT(part->boxes_count(), 1);
      EXPECT_LT(part->boxes_count(), 120);
      const TBOX &box = part->bounding_box();
      EXPECT_TRUE(TBOX(40, 90, 420, 400).contains(box) || TBOX(40, 590, 420, 900).contains(box));
    }
    blobs += part->boxes_count();
  }
  EXPECT_EQ(tables, 1);
  EXPECT_EQ(blobs, 240);
}

// A page of prose above and below a table of three columns of cells, all
// in one column from 100 to 900, through the whole detection.
class TablePageTest : public TableFinderTest {
 protected:
  void BuildPage() {
    for (int i = 0; i < 6; ++i) {
      prose_.push_back(PagePart(Prose(1100 - 30 * i)));
    }
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 3; ++c) {
        PagePart(Text(Row(100 + 300 * c, 850 - 40 * r, 4, 16, 20, 20)));
      }
    }
    for (int i = 0; i < 6; ++i) {
      prose_.push_back(PagePart(Prose(550 - 30 * i)));
    }
    column_ = ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 100, 0, 900, 1200);
    set_ = std::make_unique<ColPartitionSet>(column_);
  }
  // Words of five letters across the column.
  ColPartition *Prose(int bottom) {
    std::vector<TBOX> boxes;
    for (int x = 100; x + 90 <= 900; x += 100) {
      for (const TBOX &box : Row(x, bottom, 5, 16, 20, 18)) {
        boxes.push_back(box);
      }
    }
    return Text(boxes);
  }
  void Locate() {
    TableFinder finder;
    finder.Init(10, ICOORD(0, 0), ICOORD(1000, 1200));
    finder.set_resolution(300);
    finder.InsertCleanPartitions(&page_grid_, nullptr);
    std::vector<ColPartitionSet *> all_columns(finder.gridheight(), set_.get());
    size_t before = Parts(&page_grid_).size();
    finder.LocateTables(
        &page_grid_, all_columns.data(), [](int) { return true; }, FCOORD(1.0f, 0.0f));
    // The absorbed cells were deleted by the page grid step.
    std::vector<ColPartition *> after = Parts(&page_grid_);
    page_parts_ = after;
    EXPECT_LT(after.size(), before);
  }
  std::vector<ColPartition *> Tables() {
    std::vector<ColPartition *> tables;
    for (ColPartition *part : Parts(&page_grid_)) {
      if (part->type() == PBT_TABLE) {
        tables.push_back(part);
      }
    }
    return tables;
  }
  std::vector<ColPartition *> prose_;
  ColPartition *column_ = nullptr;
  std::unique_ptr<ColPartitionSet> set_;
};

TEST_F(TablePageTest, TheTableBecomesOneTablePartitionAndProseStays) {
  BuildPage();
  Locate();
  std::vector<ColPartition *> tables = Tables();
  ASSERT_EQ(tables.size(), 1u);
  const TBOX &box = tables[0]->bounding_box();
  // Most of the cells' rows, and none of the prose.
  EXPECT_LE(box.bottom(), 690);
  EXPECT_GE(box.top(), 830);
  EXPECT_GE(box.bottom(), 600);
  EXPECT_LE(box.top(), 880);
  for (ColPartition *line : prose_) {
    EXPECT_EQ(line->type(), PBT_FLOWING_TEXT);
  }
}

TEST_F(TablePageTest, TheRecognizerConfirmsTheTable) {
  ScopedRecognizer on;
  BuildPage();
  Locate();
  std::vector<ColPartition *> tables = Tables();
  ASSERT_EQ(tables.size(), 1u);
  for (ColPartition *line : prose_) {
    EXPECT_EQ(line->type(), PBT_FLOWING_TEXT);
  }
}

} // namespace
} // namespace zorvangel
