// The tab finder's page driver and the column widths it learns from the
// partitions of the page.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../../ccstruct/outline_builder.h"
#include "colpartition.h"
#include "colpartitiongrid.h"
#include "partition_fixture.h"
#include "tab_finder.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace {

using testing_partition::BlobStore;

// A boxless vector from (x, 0) to (x, 1000).
TabVector *Line(TabAlignment alignment, int x) {
  BLOBNBOX_CLIST none;
  auto *v = new TabVector(0, 1000, alignment, &none);
  v->set_start(ICOORD(x, 0));
  v->set_end(ICOORD(x, 1000));
  return v;
}

bool ArePartners(TabVector *a, TabVector *b) {
  TabVector_C_IT it(a->partners());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data() == b) {
      return true;
    }
  }
  return false;
}

// A 1000 x 1000 tab finder with the given vectors, and a partition grid of
// the same page holding text lines of real blobs.
class ColumnWidths : public ::testing::Test {
 protected:
  ~ColumnWidths() override {
    for (ColPartition *part : parts_) {
      delete part;
    }
  }
  void Make(std::vector<TabVector *> lines) {
    TabVector_LIST vlines;
    TabVector_IT it(&vlines);
    for (TabVector *v : lines) {
      it.add_to_end(v);
    }
    finder_ = std::make_unique<TabFind>(10, ICOORD(0, 0), ICOORD(1000, 1000), &vlines, 0, 1, 300);
  }
  // A line of blobs 16 wide every 20 pixels, from left to right.
  ColPartition *AddLine(int left, int right, int bottom) {
    auto *part = new ColPartition(BRT_TEXT, ICOORD(0, 1));
    for (int x = left; x + 16 <= right; x += 20) {
      part->AddBox(store_.Add(x, bottom, x + 16, bottom + 20));
    }
    // The last blob ends the line exactly at right.
    part->AddBox(store_.Add(right - 16, bottom, right, bottom + 20));
    part->ComputeLimits();
    part->ClaimBoxes();
    grid_.InsertBBox(true, true, part);
    parts_.push_back(part);
    return part;
  }

  BlobStore store_;
  std::unique_ptr<TabFind> finder_;
  ColPartitionGrid grid_{10, ICOORD(0, 0), ICOORD(1000, 1000)};
  std::vector<ColPartition *> parts_;
};

TEST_F(ColumnWidths, LinesBetweenTwoTabsGiveAColumnWidthAndPartners) {
  TabVector *left = Line(TA_LEFT_ALIGNED, 100);
  TabVector *right = Line(TA_RIGHT_ALIGNED, 600);
  Make({left, right});
  // Tab to tab 500 pixels (unit 25); the lines' own boxes are 460 wide
  // (unit 23).
  for (int i = 0; i < 12; ++i) {
    AddLine(110, 570, 100 + 40 * i);
  }
  finder_->ComputeColumnWidths(nullptr, &grid_);
  ICOORDELT_IT range_it(finder_->column_widths());
  ASSERT_EQ(finder_->column_widths()->length(), 1);
  EXPECT_EQ(range_it.data()->x(), 23);
  EXPECT_EQ(range_it.data()->y(), 25);
  // Units 22 to 26 are common: 440 to 539 pixels.
  struct Case {
    int width;
    bool common;
  };
  for (const Case &c :
       {Case{439, false}, Case{440, true}, Case{500, true}, Case{539, true}, Case{540, false}}) {
    EXPECT_EQ(finder_->CommonWidth(c.width), c.common) << c.width;
  }
  EXPECT_TRUE(ArePartners(left, right));
  EXPECT_TRUE(ArePartners(right, left));
  // Twelve lines meeting the same pair add the link once each way.
  EXPECT_EQ(left->partners()->length(), 1);
  EXPECT_EQ(right->partners()->length(), 1);
}

TEST_F(ColumnWidths, TenLinesAreTooFewForAColumn) {
  Make({Line(TA_LEFT_ALIGNED, 100), Line(TA_RIGHT_ALIGNED, 600)});
  for (int i = 0; i < 10; ++i) {
    AddLine(110, 570, 100 + 40 * i);
  }
  finder_->ComputeColumnWidths(nullptr, &grid_);
  EXPECT_TRUE(finder_->column_widths()->empty());
  EXPECT_FALSE(finder_->CommonWidth(500));
}

TEST_F(ColumnWidths, SamplesStartAtTwoHundredPixels) {
  struct Case {
    int right_x;
    int samples;
  };
  for (const Case &c : {Case{299, 0}, Case{300, 1}}) {
    Make({Line(TA_LEFT_ALIGNED, 100), Line(TA_RIGHT_ALIGNED, c.right_x)});
    ColPartition *line = AddLine(110, 280, 500);
    STATS samples(0, 50);
    finder_->ApplyPartitionsToColumnWidths(&grid_, &samples);
    EXPECT_EQ(samples.get_total(), c.samples) << c.right_x;
    EXPECT_EQ(samples.pile_count(10), c.samples) << c.right_x;
    grid_.RemoveBBox(line);
  }
}

TEST_F(ColumnWidths, AWrongSidedNearestTabSkipsThePartition) {
  // The nearest vector left of the lines is a right tab.
  TabVector *left = Line(TA_LEFT_ALIGNED, 50);
  TabVector *wrong = Line(TA_RIGHT_ALIGNED, 100);
  TabVector *right = Line(TA_RIGHT_ALIGNED, 600);
  Make({left, wrong, right});
  for (int i = 0; i < 12; ++i) {
    AddLine(110, 570, 100 + 40 * i);
  }
  STATS samples(0, 50);
  finder_->ApplyPartitionsToColumnWidths(&grid_, &samples);
  EXPECT_EQ(samples.get_total(), 0);
  EXPECT_TRUE(left->partners()->empty());
  EXPECT_TRUE(right->partners()->empty());
}

TEST_F(ColumnWidths, OnlyTheFirstMatchingRangeIsTightened) {
  Make({Line(TA_LEFT_ALIGNED, 100), Line(TA_RIGHT_ALIGNED, 600)});
  ICOORDELT_IT range_it(finder_->column_widths());
  range_it.add_to_end(new ICOORDELT(0, 26));
  range_it.add_to_end(new ICOORDELT(0, 25));
  // A line 300 wide (unit 15) and one 460 wide (unit 23), both tab to tab
  // 500 (unit 25).
  AddLine(110, 410, 100);
  AddLine(110, 570, 200);
  finder_->ApplyPartitionsToColumnWidths(&grid_, nullptr);
  range_it.move_to_first();
  EXPECT_EQ(range_it.data()->x(), 23);
  range_it.forward();
  EXPECT_EQ(range_it.data()->x(), 0);
}

// A 1300 x 1400 page of two justified columns of twenty lines, as blobs of
// the block and as one partition per line.
class TabDriverPage : public ::testing::Test {
 protected:
  TabDriverPage() {
    TabVector_LIST no_lines;
    finder_ = std::make_unique<TabFind>(10, ICOORD(0, 0), ICOORD(1300, 1400), &no_lines, 0, 1, 300);
    for (int column = 0; column < 2; ++column) {
      int left = column == 0 ? 100 : 700;
      int right = left + 480;
      for (int i = 0; i < 20; ++i) {
        int bottom = 1200 - 50 * i;
        auto *part = new ColPartition(BRT_TEXT, ICOORD(0, 1));
        // Words of four letters, 16 wide and 30 high, 4 apart, 14 between
        // words; the last letter ends at the right edge.
        std::vector<int> starts;
        for (int x = left; x + 16 <= right - 16; x += (starts.size() % 4 == 3 ? 30 : 20)) {
          starts.push_back(x);
        }
        starts.push_back(right - 16);
        for (int x : starts) {
          auto *blob = new BLOBNBOX(MakeRectBlob(x, bottom, x + 16, bottom + 30));
          blob->set_owns_cblob(true);
          BLOBNBOX_IT(&block_.blobs).add_to_end(blob);
          part->AddBox(blob);
        }
        part->ComputeLimits();
        part->ClaimBoxes();
        grid_.InsertBBox(true, true, part);
        parts_.push_back(part);
      }
    }
  }
  ~TabDriverPage() override {
    for (ColPartition *part : parts_) {
      delete part;
    }
  }
  int PartsInGrid() {
    ColPartitionGridSearch search(&grid_);
    search.StartFullSearch();
    int count = 0;
    while (search.NextFullSearch() != nullptr) {
      ++count;
    }
    return count;
  }

  TO_BLOCK block_;
  std::unique_ptr<TabFind> finder_;
  ColPartitionGrid grid_{10, ICOORD(0, 0), ICOORD(1300, 1400)};
  std::vector<ColPartition *> parts_;
};

TEST_F(TabDriverPage, ColumnsBecomePartneredVectorsWithACommonWidth) {
  TabVector_LIST hlines;
  FCOORD deskew;
  FCOORD reskew;
  ASSERT_TRUE(
      finder_->FindTabVectors(&hlines, nullptr, &block_, 20, 0.75, &grid_, &deskew, &reskew));
  // An upright page needs no turn.
  EXPECT_FLOAT_EQ(deskew.x(), 1.0f);
  EXPECT_FLOAT_EQ(deskew.y(), 0.0f);
  EXPECT_FLOAT_EQ(reskew.x(), 1.0f);
  EXPECT_FLOAT_EQ(reskew.y(), 0.0f);
  // Every vector that survived the clean-up has a partner across its
  // column; the left edges of both columns are among them.
  std::vector<TabVector *> left_edges;
  TabVector_IT it(finder_->vectors());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabVector *v = it.data();
    EXPECT_FALSE(v->partners()->empty());
    EXPECT_FALSE(v->IsSeparator());
    if (v->IsLeftTab()) {
      left_edges.push_back(v);
    }
  }
  ASSERT_EQ(left_edges.size(), 2u);
  EXPECT_NEAR(left_edges[0]->XAtY(700), 100, 2);
  EXPECT_NEAR(left_edges[1]->XAtY(700), 700, 2);
  TabVector *partner = left_edges[0]->GetSinglePartner();
  ASSERT_NE(partner, nullptr);
  EXPECT_NEAR(partner->XAtY(700), 580, 2);
  // The columns' width is common, a much narrower one is not.
  EXPECT_TRUE(finder_->CommonWidth(480));
  EXPECT_FALSE(finder_->CommonWidth(200));
  // The grid was rebuilt round every partition.
  EXPECT_EQ(PartsInGrid(), 40);
}

} // namespace
} // namespace zorvangel
