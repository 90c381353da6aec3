// Column assignment: every grid row gets one candidate layout, short runs of
// unfit rows are bridged, and the mean column gap follows.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colfind_fixture.h"

namespace zorvangel {
namespace {

using testing_colfind::LayoutStore;
using testing_colfind::MakeFinder;
using testing_colfind::RowSets;

// Page of 12 grid rows. Candidate 0 (A) has columns 0-180 and 220-400;
// candidate 1 (C) one column 100-400.
class ColumnAssignment : public ::testing::Test {
 protected:
  void SetUp() override {
    finder_ = MakeFinder(400, 120);
    ASSERT_EQ(finder_->gridheight(), 12);
    two_columns_ = store_.Columns({{0, 180}, {220, 400}}, 0, 120, true);
    narrow_column_ = store_.Columns({{100, 400}}, 0, 120);
    finder_->column_candidates()->push_back(two_columns_);
    finder_->column_candidates()->push_back(narrow_column_);
  }
  // A row of text in both columns of A: fits A only.
  ColPartitionSet *TwoColumnRow(int y) {
    return store_.Row(
        {TBOX(10, y * 10 + 2, 170, y * 10 + 8), TBOX(230, y * 10 + 2, 390, y * 10 + 8)});
  }
  // A row with text in A's gutter: fits C only.
  ColPartitionSet *GutterRow(int y) { return store_.Row({TBOX(190, y * 10 + 2, 210, y * 10 + 8)}); }

  LayoutStore store_;
  std::unique_ptr<ColumnFinder> finder_;
  ColPartitionSet *two_columns_ = nullptr;
  ColPartitionSet *narrow_column_ = nullptr;
};

TEST_F(ColumnAssignment, ShortBarriersAreBridgedAndLongOnesAreNot) {
  struct Case {
    std::string rows;    // T: two-column row, G: gutter row, '.': empty row; from row 0 up
    std::string layouts; // A or C per row
  };
  const std::vector<Case> cases = {
      {"TTTTTGGTTTTT", "AAAAAAAAAAAA"}, // two unfit rows between good runs: bridged
      {"TTTTTGGGTTTT", "AAAAACCCAAAA"}, // three are never bridged
      {"TTTTTTTTTT..", "AAAAAAAAAAAA"}, // rows with nothing possible follow the range
      {"..TTTTTTTTTT", "AAAAAAAAAAAA"}, {"GGGGGGGGGGGG", "CCCCCCCCCCCC"},
      {"TTGTTTTTTTTT", "AAAAAAAAAAAA"}, // a barrier near the bottom is bridged downwards
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rows);
    RowSets rows(12);
    for (int y = 0; y < 12; ++y) {
      if (c.rows[y] == 'T') {
        rows[y] = TwoColumnRow(y);
      } else if (c.rows[y] == 'G') {
        rows[y] = GutterRow(y);
      }
    }
    const bool multi = finder_->AssignColumns(rows.sets());
    std::string got;
    for (int y = 0; y < 12; ++y) {
      ColPartitionSet *set = finder_->best_columns()[y];
      got += set == two_columns_ ? 'A' : set == narrow_column_ ? 'C' : '?';
    }
    EXPECT_EQ(got, c.layouts);
    // A's two columns are of good width: the page is multi-column when A is
    // used anywhere.
    EXPECT_EQ(multi, got.find('A') != std::string::npos);
  }
}

TEST_F(ColumnAssignment, WithNoPossibleRowEveryRowGetsTheFirstCandidate) {
  RowSets rows(12);
  EXPECT_FALSE(finder_->AssignColumns(rows.sets()));
  for (int y = 0; y < 12; ++y) {
    EXPECT_EQ(finder_->best_columns()[y], two_columns_) << "row " << y;
  }
}

TEST_F(ColumnAssignment, MeanGapIsTheGutterOfAMultiColumnPageElseTheColumnWidth) {
  RowSets rows(12);
  finder_->AssignColumns(rows.sets());
  finder_->ComputeMeanColumnGap(true);
  EXPECT_EQ(finder_->mean_gap(), 40);
  finder_->ComputeMeanColumnGap(false);
  EXPECT_EQ(finder_->mean_gap(), 180);
}

TEST_F(ColumnAssignment, ModalCandidateOfARangeBreaksTiesTowardsZeroElseTheHighest) {
  // Three more candidates so that ids 0 to 2 can be compared.
  finder_->column_candidates()->push_back(store_.Columns({{0, 400}}, 0, 120));
  const int kMax = INT32_MAX;
  struct Case {
    std::vector<std::vector<int>> costs; // per row, per candidate 0..2
    int modal;
  };
  const std::vector<Case> cases = {
      {{{kMax, 5, 5}, {kMax, 5, 5}, {7, kMax, kMax}}, 2}, // 1 and 2 tie, 0 fewer
      {{{5, 5, 5}, {kMax, 5, 5}, {5, kMax, kMax}}, 0},    // 0 ties with them
      {{{kMax, 5, kMax}, {kMax, 5, 5}, {kMax, kMax, kMax}}, 1},
  };
  for (const Case &c : cases) {
    std::vector<int *> rows;
    std::vector<std::vector<int>> costs = c.costs;
    for (auto &row : costs) {
      row.push_back(kMax); // the fourth candidate is never better
      rows.push_back(row.data());
    }
    const std::vector<int> assigned(rows.size(), kMax);
    EXPECT_EQ(finder_->RangeModalColumnSet(rows.data(), assigned.data(), 0,
                                           static_cast<int>(rows.size())),
              c.modal);
  }
}

TEST_F(ColumnAssignment, LongestRunOfARangeSkipsUnfitRowsAndPassesOverImpossibleOnes) {
  const int kMax = INT32_MAX;
  // Candidate 0's costs per row; assigned costs are all kMax.
  struct Case {
    std::vector<int> costs;
    std::vector<bool> possible;
    int start, end;
  };
  const std::vector<Case> cases = {
      {{1, kMax, 1, 1, 1, kMax}, {true, true, true, true, true, true}, 2, 5},
      // An impossible row joins the run without breaking it.
      {{1, 1, kMax, 1, kMax, 1}, {true, true, false, true, true, true}, 0, 4},
      // Equal runs: the first wins.
      {{1, 1, kMax, 1, 1, kMax}, {true, true, true, true, true, true}, 0, 2},
      // No run: the range is empty at its end.
      {{kMax, kMax, kMax, kMax, kMax, kMax}, {true, true, true, true, true, true}, 6, 6},
  };
  for (const Case &c : cases) {
    std::vector<std::vector<int>> costs;
    for (int cost : c.costs) {
      costs.push_back({cost, kMax});
    }
    std::vector<int *> rows;
    for (auto &row : costs) {
      rows.push_back(row.data());
    }
    const std::vector<int> assigned(rows.size(), kMax);
    bool possible[6];
    for (int i = 0; i < 6; ++i) {
      possible[i] = c.possible[i];
    }
    int start = 0;
    int end = 6;
    finder_->ShrinkRangeToLongestRun(rows.data(), assigned.data(), possible, 0, &start, &end);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

TEST_F(ColumnAssignment, WrongRowCountAndAnEmptyRangeAreBrokenInvariants) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RowSets rows(11);
  EXPECT_DEATH(finder_->AssignColumns(rows.sets()), "set_count == gridheight\\(\\)");
  int never[2] = {INT32_MAX, INT32_MAX};
  int *costs[1] = {never};
  const int assigned[1] = {INT32_MAX};
  EXPECT_DEATH(finder_->RangeModalColumnSet(costs, assigned, 0, 1),
               "column_stats.get_total\\(\\) > 0");
}

} // namespace
} // namespace zorvangel
