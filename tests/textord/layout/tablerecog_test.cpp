// Table structure from rule lines and from whitespace, and the recognizer
// that finds it in a guessed region.
#include <climits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "colpartition.h"
#include "colpartitiongrid.h"
#include "partition_fixture.h"
#include "tablerecog.h"

namespace zorvangel {
namespace {

using testing_partition::BlobStore;

// A text grid and a line grid over a 1000 x 1000 page with 10-pixel cells,
// owning the partitions put into them.
class TablePage : public ::testing::Test {
 protected:
  ~TablePage() override {
    for (ColPartition *part : parts_) {
      delete part;
    }
  }
  // A text cell: one blob per 10 pixels across box, ending at its right.
  ColPartition *Text(const TBOX &box) {
    auto *part = new ColPartition(BRT_TEXT, ICOORD(0, 1));
    int x = box.left();
    for (; x + 8 <= box.right(); x += 10) {
      part->AddBox(store_.Add(x, box.bottom(), x + 8, box.top()));
    }
    if (x - 2 < box.right()) {
      // The last blob ends the cell exactly.
      part->AddBox(store_.Add(box.right() - 8, box.bottom(), box.right(), box.top()));
    }
    part->ComputeLimits();
    part->ClaimBoxes();
    part->set_type(PBT_FLOWING_TEXT);
    text_grid_.InsertBBox(true, true, part);
    parts_.push_back(part);
    return part;
  }
  ColPartition *HRule(int left, int right, int y) {
    return Line(BRT_HLINE, PBT_HORZ_LINE, TBOX(left, y - 1, right, y + 1));
  }
  ColPartition *VRule(int x, int bottom, int top) {
    return Line(BRT_VLINE, PBT_VERT_LINE, TBOX(x - 1, bottom, x + 1, top));
  }
  ColPartition *Line(BlobRegionType blob_type, PolyBlockType type, const TBOX &box) {
    ColPartition *line = ColPartition::MakeLinePartition(blob_type, ICOORD(0, 1), box.left(),
                                                         box.bottom(), box.right(), box.top());
    line->set_type(type);
    line_grid_.InsertBBox(true, true, line);
    parts_.push_back(line);
    return line;
  }
  // A ruled grid over box with the given boundaries.
  void Ruled(const std::vector<int> &xs, const std::vector<int> &ys) {
    for (int x : xs) {
      VRule(x, ys.front(), ys.back());
    }
    for (int y : ys) {
      HRule(xs.front(), xs.back(), y);
    }
  }
  // rows x columns text cells 60 wide and 20 high, 40 apart across and
  // 30 apart down, from (100, 500) upwards.
  void TextCells(int rows, int columns) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        Text(TBOX(100 + 100 * c, 500 + 50 * r, 160 + 100 * c, 520 + 50 * r));
      }
    }
  }
  std::unique_ptr<StructuredTable> Table(const TBOX &box) {
    auto table = std::make_unique<StructuredTable>();
    table->set_text_grid(&text_grid_);
    table->set_line_grid(&line_grid_);
    table->set_bounding_box(box);
    return table;
  }
  std::unique_ptr<TableRecognizer> Recognizer() {
    auto recognizer = std::make_unique<TableRecognizer>();
    recognizer->set_text_grid(&text_grid_);
    recognizer->set_line_grid(&line_grid_);
    return recognizer;
  }

  BlobStore store_;
  ColPartitionGrid text_grid_{10, ICOORD(0, 0), ICOORD(1000, 1000)};
  ColPartitionGrid line_grid_{10, ICOORD(0, 0), ICOORD(1000, 1000)};
  std::vector<ColPartition *> parts_;
};

TEST(CellSplits, BoundariesFallInTheMiddleOfUncoveredStretches) {
  struct Case {
    std::vector<int> starts, ends, locations;
  };
  const Case cases[] = {
      {{0, 20}, {10, 30}, {0, 15, 30}},
      {{0, 5}, {10, 15}, {0, 15}},
      // The end at 10 is taken before the start at 10.
      {{0, 10}, {10, 20}, {0, 10, 20}},
      {{0, 2, 50}, {8, 30, 60}, {0, 40, 60}},
      {{}, {}, {}},
  };
  for (const Case &c : cases) {
    std::vector<int> locations{99};
    StructuredTable::FindCellSplitLocations(c.starts, c.ends, 0, &locations);
    EXPECT_EQ(locations, c.locations);
  }
}

TEST_F(TablePage, ANewTableHasNoCells) {
  StructuredTable table;
  EXPECT_EQ(table.row_count(), 0u);
  EXPECT_EQ(table.column_count(), 0u);
  EXPECT_EQ(table.cell_count(), 0u);
  EXPECT_FALSE(table.is_lined());
}

TEST_F(TablePage, RuleLinesGiveALinedStructureOnTheBox) {
  Ruled({100, 300, 500}, {100, 200, 300});
  Text(TBOX(120, 120, 280, 180));
  auto table = Table(TBOX(95, 95, 505, 305));
  ASSERT_TRUE(table->FindLinedStructure());
  EXPECT_TRUE(table->is_lined());
  EXPECT_EQ(table->column_count(), 2u);
  EXPECT_EQ(table->row_count(), 2u);
  // The outermost rules give way to the box edges.
  EXPECT_EQ(table->cell_x(), (std::vector<int>{95, 300, 505}));
  EXPECT_EQ(table->cell_y(), (std::vector<int>{95, 200, 305}));
  EXPECT_EQ(table->CountFilledCells(), 1);
  EXPECT_EQ(table->CountFilledCellsInRow(0), 1);
  EXPECT_EQ(table->CountFilledCellsInColumn(1), 0);
}

TEST_F(TablePage, TooFewOrDashedRulesAreNoLinedTable) {
  // Two vertical rules and five horizontal ones.
  for (int x : {100, 500}) {
    VRule(x, 100, 500);
  }
  for (int y : {100, 200, 300, 400, 500}) {
    HRule(100, 500, y);
  }
  auto table = Table(TBOX(95, 95, 505, 505));
  EXPECT_FALSE(table->FindLinedStructure());
  EXPECT_FALSE(table->is_lined());
}

TEST_F(TablePage, ADashedRuleOfOneMidpointIsNoLinedTableAndDoesNotAbort) {
  // Three pieces of one dashed vertical rule, three horizontal rules.
  VRule(300, 100, 180);
  VRule(300, 220, 300);
  VRule(300, 340, 420);
  for (int y : {100, 250, 420}) {
    HRule(100, 500, y);
  }
  auto table = Table(TBOX(95, 95, 505, 425));
  EXPECT_FALSE(table->FindLinedStructure());
  EXPECT_FALSE(table->is_lined());
  // The recognizer falls back on the whitespace search, which finds no
  // text here.
  auto recognizer = Recognizer();
  StructuredTable *found = recognizer->RecognizeTable(TBOX(95, 95, 505, 425));
  EXPECT_EQ(found, nullptr);
  delete found;
}

TEST_F(TablePage, TextAcrossARuleSpoilsTheLinedStructure) {
  Ruled({100, 300, 500}, {100, 200, 300});
  // Crosses the rule at x = 300.
  Text(TBOX(250, 120, 350, 180));
  auto table = Table(TBOX(95, 95, 505, 305));
  EXPECT_FALSE(table->FindLinedStructure());
  EXPECT_FALSE(table->is_lined());
}

TEST_F(TablePage, BoundariesOnlyCountWhenTheyCrossText) {
  Ruled({100, 300, 500}, {100, 200, 300});
  auto table = Table(TBOX(100, 100, 500, 300));
  ASSERT_TRUE(table->FindLinedStructure());
  struct Case {
    TBOX box;
    bool fits;
  };
  for (const Case &c :
       {Case{TBOX(120, 200, 280, 240), true}, Case{TBOX(120, 199, 280, 240), false},
        Case{TBOX(300, 120, 380, 180), true}, Case{TBOX(299, 120, 380, 180), false}}) {
    ColPartition *part = Text(c.box);
    EXPECT_EQ(table->DoesPartitionFit(*part), c.fits);
    EXPECT_EQ(table->CountHorizontalIntersections(200) + table->CountVerticalIntersections(300) > 0,
              !c.fits);
    text_grid_.RemoveBBox(part);
  }
}

TEST_F(TablePage, WhitespaceNeedsTwoRowsAndThreeColumns) {
  struct Case {
    int rows, columns;
    bool table;
  };
  for (const Case &c : {Case{2, 2, false}, Case{2, 3, true}, Case{3, 2, true}, Case{1, 6, false}}) {
    for (ColPartition *part : parts_) {
      text_grid_.RemoveBBox(part);
    }
    TextCells(c.rows, c.columns);
    auto table = Table(TBOX(50, 450, 900, 700));
    EXPECT_EQ(table->FindWhitespacedStructure(), c.table) << c.rows << " x " << c.columns;
    if (c.table) {
      EXPECT_EQ(table->row_count(), static_cast<unsigned>(c.rows));
      EXPECT_EQ(table->column_count(), static_cast<unsigned>(c.columns));
      // The box becomes the outermost boundaries.
      EXPECT_EQ(table->bounding_box().bottom(), 500);
      EXPECT_EQ(table->bounding_box().top(), 520 + 50 * (c.rows - 1));
      EXPECT_FALSE(table->is_lined());
    }
  }
}

TEST_F(TablePage, RowsShrinkTallTextAndSkipTooTallText) {
  // Two rows 30 high: each range is 2 shorter at both ends.
  for (int c = 0; c < 3; ++c) {
    Text(TBOX(100 + 100 * c, 100, 160 + 100 * c, 130));
    Text(TBOX(100 + 100 * c, 160, 160 + 100 * c, 190));
  }
  auto table = Table(TBOX(50, 50, 900, 300));
  table->FindWhitespacedRows();
  EXPECT_EQ(table->cell_y(), (std::vector<int>{100, 145, 190}));
  // Too tall: the 30-high rows add no range but still set the outer
  // boundaries; a 10-high row is the only range.
  Text(TBOX(100, 220, 160, 230));
  auto low = Table(TBOX(50, 50, 900, 300));
  low->set_max_text_height(20);
  low->FindWhitespacedRows();
  EXPECT_EQ(low->cell_y(), (std::vector<int>{100, 230}));
  // Columns widen by 0.15 of the median width (9 for blobs 8 wide): 1.
  table->FindWhitespacedColumns();
  EXPECT_EQ(table->cell_x().front(), 99);
  EXPECT_EQ(table->cell_x().back(), 361);
}

TEST_F(TablePage, MarginsStopAtTheFirstPartitionBeyondTheEdge) {
  TextCells(2, 3);
  auto table = Table(TBOX(100, 500, 360, 570));
  EXPECT_EQ(table->FindVerticalMargin(&text_grid_, 570, false), INT_MAX);
  // A partition across the table's top edge is passed over.
  Text(TBOX(100, 560, 160, 600));
  EXPECT_EQ(table->FindVerticalMargin(&text_grid_, 570, false), INT_MAX);
  Text(TBOX(100, 650, 160, 670));
  EXPECT_EQ(table->FindVerticalMargin(&text_grid_, 570, false), 80);
  Text(TBOX(100, 400, 160, 420));
  EXPECT_EQ(table->FindVerticalMargin(&text_grid_, 500, true), 80);
  Text(TBOX(500, 510, 560, 530));
  EXPECT_EQ(table->FindHorizontalMargin(&text_grid_, 360, false), 140);
  EXPECT_EQ(table->FindHorizontalMargin(&text_grid_, 100, true), INT_MAX);
}

TEST_F(TablePage, CellsFillByTheirTextArea) {
  Ruled({100, 200, 300}, {100, 200, 300});
  auto table = Table(TBOX(100, 100, 300, 300));
  ASSERT_TRUE(table->FindLinedStructure());
  // Covered twice over: capped at 1.
  Text(TBOX(100, 100, 200, 200));
  Text(TBOX(100, 100, 200, 200));
  EXPECT_DOUBLE_EQ(table->CalculateCellFilledPercentage(0, 0), 1.0);
  // Exactly 0.35 of the upper right cell.
  Text(TBOX(200, 200, 300, 235));
  EXPECT_DOUBLE_EQ(table->CalculateCellFilledPercentage(1, 1), 0.35);
  EXPECT_TRUE(table->VerifyRowFilled(1));
  EXPECT_TRUE(table->VerifyRowFilled(0));
}

TEST_F(TablePage, LinedTablesNeedThreeRulesEachWay) {
  // Three horizontal rules, two vertical ones.
  VRule(100, 100, 300);
  VRule(300, 100, 300);
  for (int y : {100, 200, 300}) {
    HRule(100, 300, y);
  }
  auto recognizer = Recognizer();
  EXPECT_FALSE(recognizer->HasSignificantLines(TBOX(90, 90, 310, 310)));
  VRule(200, 100, 300);
  EXPECT_TRUE(recognizer->HasSignificantLines(TBOX(90, 90, 310, 310)));
}

TEST_F(TablePage, TheLinesBoxTakesEveryLinkedRule) {
  Ruled({100, 300, 500}, {100, 200, 300});
  // Touching the grid's box at y = 301 (the top rule reaches 301): joins.
  HRule(100, 500, 302);
  // One unit beyond that: apart.
  HRule(100, 500, 305);
  auto recognizer = Recognizer();
  TBOX box(95, 95, 105, 105);
  ASSERT_TRUE(recognizer->FindLinesBoundingBox(&box));
  EXPECT_EQ(box, TBOX(99, 99, 501, 303));
  TBOX empty(700, 700, 710, 710);
  EXPECT_FALSE(recognizer->FindLinesBoundingBox(&empty));
  EXPECT_EQ(empty, TBOX(700, 700, 710, 710));
  // The table's box is that of every rule reached from the guess.
  StructuredTable *table = recognizer->RecognizeTable(TBOX(95, 95, 505, 305));
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->is_lined());
  EXPECT_EQ(table->bounding_box(), TBOX(99, 99, 501, 306));
  delete table;
}

TEST_F(TablePage, TheNextSplitIsTheFarEdgeOfTheNearestTextRow) {
  TextCells(3, 3); // Rows 500..520, 550..570, 600..620.
  auto recognizer = Recognizer();
  EXPECT_EQ(recognizer->NextHorizontalSplit(50, 900, 590, true), 550);
  EXPECT_EQ(recognizer->NextHorizontalSplit(50, 900, 550, true), 500);
  EXPECT_EQ(recognizer->NextHorizontalSplit(50, 900, 500, true), 500);
  EXPECT_EQ(recognizer->NextHorizontalSplit(50, 900, 530, false), 570);
  EXPECT_EQ(recognizer->NextHorizontalSplit(50, 900, 620, false), 620);
}

TEST_F(TablePage, WhitespaceTablesGrowRowByRowToTheirGaps) {
  // A 4 x 3 table of cells, with prose lines well above and below.
  TextCells(4, 3);
  Text(TBOX(100, 850, 900, 870));
  Text(TBOX(100, 300, 900, 320));
  auto recognizer = Recognizer();
  StructuredTable *table = recognizer->RecognizeTable(TBOX(100, 540, 360, 630));
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(table->is_lined());
  EXPECT_EQ(table->column_count(), 3u);
  EXPECT_EQ(table->bounding_box().bottom(), 500);
  EXPECT_EQ(table->bounding_box().top(), 670);
  delete table;
  // Nothing at all in the region's columns: no table->
  EXPECT_EQ(recognizer->RecognizeTable(TBOX(920, 100, 990, 900)), nullptr);
}

} // namespace
} // namespace zorvangel
