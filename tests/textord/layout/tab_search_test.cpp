/*
 * Drives a TabFind over small made-up pages and checks which blob edges it takes for tabs, which
 * vectors it builds from them, and how it then cleans up, deskews, mirrors and rotates the page.
 * The TabSearch fixture holds the finder and the blobs: ready vectors go in through its
 * constructor, blobs through Add, and a test then calls the finder and reads results back from the
 * blobs or the finder's vector list. Derived fixtures start with a rule line, a set of vectors or
 * two text columns. Order matters: a rule line must be in the finder before the blobs it separates
 * are added.
 */
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aligned_runs.h"
#include "layout_fixture.h"
#include "tab_finder.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace {

using testing_layout::BoxList;
using testing_layout::ScopedParam;

TabVector *Line(TabAlignment alignment, int x, int bottom, int top) {
  return testing_layout::BoxlessTab(alignment, x, bottom, top);
}

// A tab finder over a 2000 x 2000 page with 20-pixel cells at 300 dpi.
class TabSearch : public ::testing::Test {
 protected:
  // The finder takes over the vectors in the list, so tests read them back through vectors() and
  // do not delete them.
  explicit TabSearch(std::vector<TabVector *> lines = {}) {
    TabVector_LIST vlines;
    TabVector_IT it(&vlines);
    for (TabVector *v : lines) {
      it.add_to_end(v);
    }
    finder_ = std::make_unique<TabFind>(20, ICOORD(0, 0), ICOORD(2000, 2000), &vlines, 0, 1, 300);
  }
  // Spreads the blob over every grid cell it covers, across and up, so a search can meet one blob
  // several times.
  BLOBNBOX *Add(int left, int bottom, int right, int top) {
    BLOBNBOX *blob = boxes_.Add(left, bottom, right, top);
    finder_->InsertBlob(true, true, blob, finder_.get());
    return blob;
  }
  // One text line of words 20 high starting at x, with word widths given.
  std::vector<BLOBNBOX *> TextLine(int x, int bottom, const std::vector<int> &widths) {
    std::vector<BLOBNBOX *> words;
    for (int w : widths) {
      words.push_back(Add(x, bottom, x + w, bottom + 20));
      // Words stand 12 pixels apart, below the 20-pixel minimum gutter that the tests pass.
      x += w + 12;
    }
    return words;
  }
  // Sets the tab types on the blob afresh at each call, so a test can add a blob and ask again.
  // The 20 is the minimum gutter.
  bool Test(BLOBNBOX *blob) { return finder_->TestBoxForTabs(blob, 20, 0.75); }

  // Declared before finder_, so it is destroyed after the finder whose grid points at the blobs.
  BoxList boxes_;
  std::unique_ptr<TabFind> finder_;
};

// No aligned neighbour is needed: with nothing in either gutter a lone blob counts as aligned on
// both sides.
TEST_F(TabSearch, IsolatedBlobIsAlignedBothSides) {
  BLOBNBOX *blob = Add(500, 500, 560, 520);
  EXPECT_TRUE(Test(blob));
  EXPECT_EQ(blob->left_tab_type(), TT_ALIGNED);
  EXPECT_EQ(blob->right_tab_type(), TT_ALIGNED);
}

// A leader rules out its own side alone. The call still returns true because the right side is a
// candidate.
TEST_F(TabSearch, LeaderSideIsNeverACandidate) {
  BLOBNBOX *blob = Add(500, 500, 560, 520);
  blob->set_leader_on_left(true);
  EXPECT_TRUE(Test(blob));
  EXPECT_EQ(blob->left_tab_type(), TT_NONE);
  EXPECT_EQ(blob->right_tab_type(), TT_ALIGNED);
}

// The level blob ends at 490, 10 pixels from the edge and inside the 20-pixel gutter. The two
// blobs above share the left edge 500, yet they do not outweigh it.
TEST_F(TabSearch, LevelGutterBlobBlocksTheEdge) {
  Add(500, 560, 560, 580);
  Add(500, 600, 560, 620);
  BLOBNBOX *blob = Add(500, 500, 560, 520);
  Add(400, 500, 490, 520);
  Test(blob);
  EXPECT_EQ(blob->left_tab_type(), TT_NONE);
}

TEST_F(TabSearch, GutterBlobAboveBlocksOnlyTheUpCounter) {
  // Blobs of one cell each, so that the search meets each once.
  Add(421, 541, 495, 557);
  // Lies within the single cell 500..520 by 460..480, so it is counted once.
  Add(501, 461, 510, 479);
  BLOBNBOX *blob = Add(501, 501, 510, 519);
  Test(blob);
  // One aligned blob below is not enough.
  EXPECT_NE(blob->left_tab_type(), TT_ALIGNED);
  // A second blob below, again in one cell, tips the result. Its edge at 502 is one pixel off 501
  // and still counts as aligned.
  Add(502, 421, 510, 439);
  Test(blob);
  EXPECT_EQ(blob->left_tab_type(), TT_ALIGNED);
}

TEST_F(TabSearch, SpreadBlobsAreMetOncePerCell) {
  // A blob over three cells counts three times: one below is then enough.
  Add(421, 541, 495, 557);
  // Same left edge and height as the lower blob of the previous test, but wide enough to cross the
  // cell borders at 520 and 540.
  Add(501, 461, 560, 479);
  BLOBNBOX *blob = Add(501, 501, 510, 519);
  Test(blob);
  EXPECT_EQ(blob->left_tab_type(), TT_ALIGNED);
}

TEST_F(TabSearch, NeighbourInsideTheBlobsHeightCountsNoAlignment) {
  // A blob level with the tested one on its right, left edge aligned within
  // tolerance, changes no counter; the edge stays aligned (no gutter blob).
  BLOBNBOX *blob = Add(500, 500, 560, 520);
  Add(505, 505, 700, 515);
  Test(blob);
  EXPECT_EQ(blob->left_tab_type(), TT_ALIGNED);
}

TEST_F(TabSearch, RaggedEdgeNeedsAClearStrip) {
  // A gutter blob above clears the aligned case; the wide strip left of the
  // blob is clear, so the edge may be ragged.
  Add(400, 560, 495, 580);
  // A second gutter blob, below this time, because one above leaves the downward count untouched.
  // Both are 5 pixels from the edge and 40 pixels clear of the blob's height, so neither is level
  // with it.
  Add(400, 440, 495, 460);
  BLOBNBOX *blob = Add(500, 500, 560, 520);
  Test(blob);
  EXPECT_EQ(blob->left_tab_type(), TT_RAGGED);
  // Something level with it in the strip on its left spoils it.
  Add(420, 505, 430, 515);
  // The new blob ends at 430, 70 pixels from the edge: the strip a ragged edge needs reaches well
  // past the minimum gutter of 20.
  Test(blob);
  EXPECT_EQ(blob->left_tab_type(), TT_NONE);
}

// The rule runs the full page height at x = 495. It goes in through the constructor because blobs
// get their left_rule and right_rule when they are added.
class TabSearchWithRule : public TabSearch {
 protected:
  TabSearchWithRule() : TabSearch({Line(TA_SEPARATOR, 495, 0, 2000)}) {}
};

// The two blobs stand as in LevelGutterBlobBlocksTheEdge, where the left edge comes out as
// TT_NONE. Here the rule at 495 lies between them, so the gutter blob no longer counts.
TEST_F(TabSearchWithRule, RuleLineHidesNeighbours) {
  BLOBNBOX *blob = Add(500, 500, 560, 520);
  BLOBNBOX *gutter = Add(400, 500, 490, 520);
  EXPECT_EQ(blob->left_rule(), 495);
  EXPECT_EQ(gutter->right_rule(), 495);
  Test(blob);
  EXPECT_EQ(blob->left_tab_type(), TT_ALIGNED);
}

TEST_F(TabSearch, FlatBoxSearchesItsOwnCell) {
  // Height 0: radius 0, so only the cell of the blob's centre (500..520
  // across) is searched, and the spacing is the minimum gutter.
  BLOBNBOX *blob = Add(505, 505, 515, 505);
  // Only 15 pixels from the edge, which would be inside the gutter, but its cells all lie left of
  // x = 500 and are not searched.
  Add(470, 500, 490, 520);
  Test(blob);
  EXPECT_EQ(blob->left_tab_type(), TT_ALIGNED);
  // This one is in the searched cell, 2 pixels from the edge, and blocks it.
  Add(500, 500, 503, 510);
  Test(blob);
  EXPECT_EQ(blob->left_tab_type(), TT_NONE);
}

// Blobs are added out of order on purpose. Left edges come back in ascending order, while the
// right list starts with the rightmost edge, 950.
TEST_F(TabSearch, FindTabBoxesSortsTheCandidates) {
  Add(900, 100, 950, 120);
  Add(100, 300, 150, 320);
  Add(500, 500, 550, 520);
  finder_->FindTabBoxes(20, 0.75);
  ASSERT_EQ(finder_->left_tab_boxes().size(), 3u);
  EXPECT_EQ(finder_->left_tab_boxes()[0]->bounding_box().left(), 100);
  EXPECT_EQ(finder_->left_tab_boxes()[2]->bounding_box().left(), 900);
  ASSERT_EQ(finder_->right_tab_boxes().size(), 3u);
  EXPECT_EQ(finder_->right_tab_boxes()[0]->bounding_box().right(), 950);
}

// Two columns of text lines: left edges aligned at 100 and 1100, right
// edges ragged.
class TwoColumns : public TabSearch {
 protected:
  void Fill(int lines, int skew_per_line = 0, const StopTest &stop_test = StopTest()) {
    for (int i = 0; i < lines; ++i) {
      int bottom = 1800 - 40 * i;
      int shift = skew_per_line * i;
      TextLine(100 + shift + (i % 3), bottom, {80, 120, 60, 150 - (i % 4) * 30, 90});
      TextLine(1100 + shift + (i % 2), bottom, {140, 50, 100, 70 + (i % 5) * 25});
    }
    TO_BLOCK *block = &block_;
    BLOBNBOX_IT(&block->blobs).add_list_after(boxes_.list());
    // Empties the grid that Add filled. The search fills it again from block_, and the blobs would
    // otherwise be in it twice.
    finder_->Reset();
    finder_->FindInitialTabVectors(nullptr, 20, 0.75, &block_, stop_test);
  }
  // Whether a vector of the search is left without its evaluation.
  bool AnyUnscored() {
    TabVector_IT it(finder_->vectors());
    // The lists are circular: mark_cycle_pt notes the start and cycled_list tells when the walk is
    // back there, at once for an empty list.
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      if (it.data()->needs_evaluation()) {
        return true;
      }
    }
    return false;
  }
  // Returns the vectors in list order, which is left to right. They still belong to the finder.
  std::vector<TabVector *> Vectors(TabAlignment alignment) {
    std::vector<TabVector *> found;
    TabVector_IT it(finder_->vectors());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      if (it.data()->alignment() == alignment) {
        found.push_back(it.data());
      }
    }
    return found;
  }
  TO_BLOCK block_;
};

TEST_F(TwoColumns, LeftAlignedVectorsAtBothColumnEdges) {
  Fill(20);
  std::vector<TabVector *> left = Vectors(TA_LEFT_ALIGNED);
  ASSERT_EQ(left.size(), 2u);
  // The tolerance of 3 covers the jitter of up to 2 pixels. The height 1400 is near the middle of
  // the filled lines.
  EXPECT_NEAR(left[0]->XAtY(1400), 100, 3);
  EXPECT_NEAR(left[1]->XAtY(1400), 1100, 3);
  for (TabVector *v : left) {
    EXPECT_GE(v->BoxCount(), 15);
    EXPECT_GT(v->percent_score(), 50);
  }
  ICOORD skew = finder_->vertical_skew();
  // With x given before y, atan2 measures the angle from the vertical, so an upright page gives 0.
  EXPECT_LT(std::abs(std::atan2(static_cast<double>(skew.x()), skew.y())) * 180.0 / M_PI, 0.5);
  // Sorted by key, left to right.
  int last_key = -INT_MAX;
  TabVector_IT it(finder_->vectors());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EXPECT_GE(it.data()->sort_key(), last_key);
    last_key = it.data()->sort_key();
  }
}

TEST_F(TwoColumns, SlantedColumnsGiveTheSkew) {
  // One pixel to the right every 40 up: atan(1/40) is about 1.43 degrees.
  Fill(20, -1);
  ICOORD skew = finder_->vertical_skew();
  double angle = std::atan2(static_cast<double>(skew.x()), skew.y()) * 180.0 / M_PI;
  EXPECT_NEAR(angle, std::atan2(1.0, 40.0) * 180.0 / M_PI, 0.3);
  EXPECT_EQ(Vectors(TA_LEFT_ALIGNED).size(), 2u);
}

// The two columns searched on a finder of their own, for runs with
// different stops.
class TwoColumnSearch : public TwoColumns {
 public:
  // TestBody is pure virtual in ::testing::Test. The empty override lets a test create this
  // fixture as a plain object, several times over.
  void TestBody() override {}
  // The questions asked by a search that stops at question stop_at (never
  // when it is 0).
  int Run(int stop_at) {
    int asked = 0;
    // The count goes up before the comparison, so questions are numbered from 1 and a stop_at of 0
    // never matches. With stop_at 3 the answers are false, false, true.
    Fill(20, 0, [&asked, stop_at] { return ++asked == stop_at; });
    return asked;
  }
  using TwoColumns::AnyUnscored;
  int VectorCount() { return finder_->vectors()->length(); }
};

// The merging and the scoring of the vectors take seconds on a page of many
// specks: both ask the stop test along the vectors, not only between the
// steps of the search, and a stop at any question ends the search there.
TEST(TwoColumnsStopped, AStopAtAnyQuestionEndsTheSearchThere) {
  TwoColumnSearch unstopped;
  const int total = unstopped.Run(0);
  // At least two vectors must remain, or the bound on the questions asked per vector would prove
  // little.
  ASSERT_GE(unstopped.VectorCount(), 2);
  // Between the steps, and once a vector in merging and in scoring.
  ASSERT_GE(total, 3 + 2 * unstopped.VectorCount());
  EXPECT_FALSE(unstopped.AnyUnscored());
  // Repeats the whole search once per question, with a new fixture each time because Fill uses up
  // its blobs.
  for (int stop = 1; stop <= total; ++stop) {
    SCOPED_TRACE("stopped at question " + std::to_string(stop) + " of " + std::to_string(total));
    TwoColumnSearch stopped;
    // Equal counts mean that nothing was asked after the answer was true. A step that ignored the
    // stop and asked on would make the count larger.
    EXPECT_EQ(stopped.Run(stop), stop);
    if (stop == total) {
      // Asked before the last vector's scoring: that one is left unscored.
      EXPECT_TRUE(stopped.AnyUnscored());
    }
  }
}

// The block has no blobs and the fixture no rule lines, so the vector list stays empty and the
// skew keeps its upright start value.
TEST_F(TabSearch, PageWithoutEdgesKeepsOnlyRuleLines) {
  TO_BLOCK block;
  finder_->FindInitialTabVectors(nullptr, 20, 0.75, &block);
  EXPECT_TRUE(finder_->vectors()->empty());
  EXPECT_EQ(finder_->vertical_skew(), ICOORD(0, 1));
}

// Three cases: vertical alone is marked, a blob that could also be horizontal stays unknown, and
// an image region keeps its type whatever its flags say.
TEST_F(TabSearch, MarkVerticalTextOnUniquelyVerticalBlobs) {
  BLOBNBOX *vertical = Add(100, 100, 120, 200);
  vertical->set_vert_possible(true);
  BLOBNBOX *both = Add(300, 100, 320, 200);
  both->set_vert_possible(true);
  both->set_horz_possible(true);
  BLOBNBOX *image = Add(500, 100, 520, 200);
  image->set_vert_possible(true);
  image->set_region_type(BRT_RECTIMAGE);
  finder_->MarkVerticalText();
  EXPECT_EQ(vertical->region_type(), BRT_VERT_TEXT);
  EXPECT_EQ(both->region_type(), BRT_UNKNOWN);
  EXPECT_EQ(image->region_type(), BRT_RECTIMAGE);
}

TEST_F(TabSearch, DontFindTabVectorsReportsNoRotation) {
  TO_BLOCK block;
  // The blob goes straight into the block and not through Add, so the grid starts empty and the
  // search at the end proves that the call filled it.
  BLOBNBOX_IT(&block.blobs).add_to_end(new BLOBNBOX);
  BLOBNBOX_IT(&block.blobs).data()->set_bounding_box(TBOX(10, 10, 30, 30));
  // Both start values are wrong in x and y, so the checks fail unless the call writes both parts.
  // No rotation is (1, 0), the cosine and sine of 0.
  FCOORD deskew(0.0f, 5.0f);
  FCOORD reskew(0.0f, 5.0f);
  finder_->DontFindTabVectors(nullptr, &block, &deskew, &reskew);
  EXPECT_EQ(deskew.x(), 1.0f);
  EXPECT_EQ(deskew.y(), 0.0f);
  EXPECT_EQ(reskew.x(), 1.0f);
  EXPECT_EQ(reskew.y(), 0.0f);
  BlobGridSearch search(finder_.get());
  search.StartFullSearch();
  EXPECT_NE(search.NextFullSearch(), nullptr);
}

// Two left and right pairs, 100 and 600 below height 900, 700 and 1200 above it, and a separator
// at 1500. The finder keeps them sorted by key, so the separator, though given first, has index 4.
class TabSearchLines : public TabSearch {
 protected:
  TabSearchLines()
      : TabSearch({Line(TA_SEPARATOR, 1500, 0, 2000), Line(TA_LEFT_ALIGNED, 100, 100, 900),
                   Line(TA_RIGHT_ALIGNED, 600, 100, 900), Line(TA_LEFT_ALIGNED, 700, 900, 1500),
                   Line(TA_RIGHT_ALIGNED, 1200, 900, 1500)}) {}
  // The index must be below the list length, since forward wraps round to the first vector. Fetch
  // pointers before a call that removes vectors, because the indices shift.
  TabVector *At(int index) {
    TabVector_IT it(finder_->vectors());
    for (int i = 0; i < index; ++i) {
      it.forward();
    }
    return it.data();
  }
};

TEST_F(TabSearch, EvaluationKeepsVectorsOfThreeBoxes) {
  // Two left-aligned stacks with clear gutters: three boxes stay, two go.
  std::vector<BLOBNBOX *> three, two;
  for (int i = 0; i < 3; ++i) {
    three.push_back(Add(300, 300 + 30 * i, 340, 320 + 30 * i));
    // A neighbour 10 pixels to the right on the same line. Nothing stands to the left, so the
    // gutter of the vector is clear.
    Add(350, 300 + 30 * i, 400, 320 + 30 * i);
  }
  for (int i = 0; i < 2; ++i) {
    two.push_back(Add(1000, 300 + 30 * i, 1040, 320 + 30 * i));
    Add(1050, 300 + 30 * i, 1100, 320 + 30 * i);
  }
  for (const std::vector<BLOBNBOX *> *stack : {&three, &two}) {
    BLOBNBOX_CLIST points;
    BLOBNBOX_C_IT it(&points);
    for (BLOBNBOX *blob : *stack) {
      it.add_to_end(blob);
    }
    auto *v = new TabVector(0, 2000, TA_LEFT_ALIGNED, &points);
    // The forced fit puts the vector on the leftmost box edge and gives it the key that the sorted
    // insertion below relies on.
    v->Fit(ICOORD(0, 1), true);
    finder_->vectors()->add_sorted(TabVector::SortVectorsByKey, false, v);
  }
  finder_->SortVectors();
  finder_->EvaluateTabs();
  ASSERT_EQ(finder_->vectors()->length(), 1);
  TabVector *kept = TabVector_IT(finder_->vectors()).data();
  EXPECT_EQ(kept->BoxCount(), 3);
  EXPECT_EQ(kept->start().x(), 300);
}

// The first pair are partners of each other and stay. The separator and the two vectors without
// partners move to the dead list, which keeps their left-to-right order, so 700 comes first.
TEST_F(TabSearchLines, CleanupMovesSeparatorsAndLoners) {
  TabVector *l1 = At(0);
  TabVector *r1 = At(1);
  l1->AddPartner(r1);
  r1->AddPartner(l1);
  finder_->CleanupTabs(nullptr);
  EXPECT_EQ(finder_->vectors()->length(), 2);
  EXPECT_EQ(finder_->dead_vectors()->length(), 3);
  TabVector_IT dead(finder_->dead_vectors());
  EXPECT_EQ(dead.data()->start().x(), 700);
}

TEST_F(TabSearchLines, TouchingTabsAreNotTiedButGapsAre) {
  // r1 (100..900) and l2 (900..1500) touch: overlap 0, not tied.
  TabVector *l1 = At(0);
  TabVector *r1 = At(1);
  TabVector *l2 = At(2);
  TabVector *r2 = At(3);
  l1->AddPartner(r1);
  r1->AddPartner(l1);
  l2->AddPartner(r2);
  r2->AddPartner(l2);
  finder_->ApplyTabConstraints();
  EXPECT_EQ(r1->end().y(), 900);
  EXPECT_EQ(l2->start().y(), 900);
  // The separator takes no part: it keeps its ends and is left without constraints.
  EXPECT_EQ(At(4)->start().y(), 0);
  EXPECT_EQ(At(4)->top_constraints(), nullptr);
  // Now a gap: r1 ends at 850, l2 starts at 950 (overlap -100) and they are tied.
  r1->set_end(ICOORD(600, 850));
  // The extended limits give both ends room to move: r1 may end anywhere in 850..1000 and l2 start
  // in 800..950, so they can meet within 850..950.
  r1->set_extended_ymax(1000);
  l2->set_start(ICOORD(700, 950));
  l2->set_extended_ymin(800);
  finder_->ApplyTabConstraints();
  EXPECT_EQ(r1->end().y(), l2->start().y());
}

// A range needs more than ten lines and also a fair share of all lines: 11 of 11 make one, but 11
// of 100 do not. Touching buckets are added up, so 6 + 6 = 12 pass together, while the empty
// bucket 43 keeps 40..42 apart from 44.
TEST_F(TabSearch, MakeColumnWidthsNeedsEnoughLines) {
  struct Case {
    std::vector<std::pair<int, int>> samples; // bucket, count
    int ranges;
  } cases[] = {
      {{{30, 10}}, 0},
      {{{30, 11}}, 1},
      {{{30, 11}, {60, 89}}, 1},
      {{{30, 6}, {31, 6}, {60, 40}}, 2},
      {{{1, 6}, {2, 6}}, 1},
      // A peak gathers the run of buckets on either side.
      {{{99, 5}, {100, 7}}, 1},
      {{{40, 4}, {41, 4}, {42, 4}, {44, 30}}, 2},
  };
  for (const Case &c : cases) {
    // One finder serves all cases, so the ranges of the case before have to go first.
    finder_->column_widths()->clear();
    STATS widths(0, 100);
    for (auto [bucket, count] : c.samples) {
      widths.add(bucket, count);
    }
    finder_->MakeColumnWidths(100, &widths);
    EXPECT_EQ(finder_->column_widths()->length(), c.ranges) << c.samples[0].first;
    // Every bucket is used up, including those of peaks too small to become a range.
    EXPECT_EQ(widths.get_total(), 0);
  }
}

// The limits fit buckets of 20 pixels with one bucket of slack at either end. For 0..25, 539 / 20
// = 26 still passes and 540 / 20 = 27 does not; for 23..25, 440 / 20 = 22 passes and 439 / 20 = 21
// does not.
TEST_F(TabSearch, CommonWidthRanges) {
  EXPECT_FALSE(finder_->CommonWidth(500));
  ICOORDELT_IT(finder_->column_widths()).add_to_end(new ICOORDELT(0, 25));
  EXPECT_TRUE(finder_->CommonWidth(0));
  EXPECT_TRUE(finder_->CommonWidth(539));
  EXPECT_FALSE(finder_->CommonWidth(540));
  EXPECT_TRUE(finder_->width_callback()(520));
  finder_->column_widths()->clear();
  ICOORDELT_IT(finder_->column_widths()).add_to_end(new ICOORDELT(23, 25));
  EXPECT_FALSE(finder_->CommonWidth(439));
  EXPECT_TRUE(finder_->CommonWidth(440));
}

// A separator takes no partners, so a ragged vector is made at the left edge of the first blob to
// stand in for the rule.
TEST_F(TabSearchWithRule, PartnerOfARuleLineIsANewRaggedVector) {
  BLOBNBOX *first = Add(500, 500, 560, 520);
  BLOBNBOX *last = Add(600, 500, 700, 520);
  TabVector *rule = TabVector_IT(finder_->vectors()).data();
  TabVector *right = Line(TA_RIGHT_ALIGNED, 720, 400, 600);
  finder_->vectors()->add_sorted(TabVector::SortVectorsByKey, false, right);
  finder_->AddPartnerVector(first, last, rule, right);
  ASSERT_EQ(finder_->vectors()->length(), 3);
  TabVector_IT it(finder_->vectors());
  // The key of the new vector, 500, sorts between the rule at 495 and the right tab at 720, hence
  // the second place.
  TabVector *made = it.data_relative(1);
  EXPECT_EQ(made->alignment(), TA_LEFT_RAGGED);
  EXPECT_EQ(made->start(), ICOORD(500, 500));
  EXPECT_EQ(made->GetSinglePartner(), right);
  EXPECT_EQ(right->GetSinglePartner(), made);
  EXPECT_FALSE(rule->HasPartners());
  // The same pair again adds nothing.
  finder_->AddPartnerVector(first, last, made, right);
  EXPECT_EQ(right->partners()->length(), 1);
}

TEST_F(TabSearch, MedianGutterNeedsTenGaps) {
  TabVector_LIST columns;
  TabVector_IT it(&columns);
  auto add_columns = [&](int count) {
    for (int i = 0; i < count; ++i) {
      // The list holds two vectors per column, so half its length is the number of columns so far
      // and a later call carries on to the right. Columns are 100 wide and start 150 apart, which
      // leaves gaps of 50.
      int x = 100 + (int)columns.length() / 2 * 150;
      TabVector *l = Line(TA_LEFT_ALIGNED, x, 0, 100);
      TabVector *r = Line(TA_RIGHT_ALIGNED, x + 100, 0, 100);
      l->AddPartner(r);
      r->AddPartner(l);
      it.add_to_end(l);
      it.add_to_end(r);
    }
  };
  add_columns(10);
  // Ten columns give nine gaps of 50.
  EXPECT_EQ(finder_->FindMedianGutterWidth(&columns), 0);
  // The eleventh column brings the tenth gap, and the median is reported.
  add_columns(1);
  EXPECT_EQ(finder_->FindMedianGutterWidth(&columns), 50);
}

TEST_F(TabSearch, DeskewVectorsAndTheThirtyDegreeLimit) {
  struct Case {
    int vx, vy;
    // The tangent of 30 degrees is about 0.5774, so 577 / 1000 is just inside the limit and 578 /
    // 1000 just outside.
    bool deskewed;
  } cases[] = {{0, 1, true}, {577, 1000, true}, {578, 1000, false}};
  for (const Case &c : cases) {
    // Needed for each case, since a successful deskew sets the skew back to upright.
    finder_->SetVerticalSkewAndParallelize(c.vx, c.vy);
    FCOORD deskew, reskew;
    TO_BLOCK block;
    TabVector_LIST hlines;
    EXPECT_EQ(finder_->Deskew(&hlines, nullptr, &block, &deskew, &reskew), c.deskewed);
    double length = std::sqrt(static_cast<double>(c.vx) * c.vx + static_cast<double>(c.vy) * c.vy);
    // The rotations are filled in even when Deskew refuses. They are the cosine and sine of the
    // lean: (577, 1000) has length about 1154.5 and gives about (0.866, 0.500). The reskew is the
    // inverse, with y negated.
    EXPECT_FLOAT_EQ(deskew.x(), static_cast<float>(c.vy / length));
    EXPECT_FLOAT_EQ(deskew.y(), static_cast<float>(c.vx / length));
    EXPECT_FLOAT_EQ(reskew.x(), deskew.x());
    EXPECT_FLOAT_EQ(reskew.y(), -deskew.y());
    if (c.deskewed) {
      EXPECT_EQ(finder_->vertical_skew(), ICOORD(0, 1));
    }
  }
}

TEST_F(TabSearch, DeskewRotatesBlobsAndRefillsTheGrid) {
  TO_BLOCK block;
  auto *blob = new BLOBNBOX;
  blob->set_bounding_box(TBOX(1000, 1000, 1020, 1020));
  BLOBNBOX_IT(&block.blobs).add_to_end(blob);
  TabVector_LIST hlines;
  TabVector_IT(&hlines).add_to_end(Line(TA_SEPARATOR, 100, 500, 500));
  // Line makes upright vectors, so a horizontal one starts with no height at (100, 500) and then
  // gets its end moved to (900, 500).
  TabVector_IT(&hlines).data()->set_end(ICOORD(900, 500));
  finder_->SetVerticalSkewAndParallelize(100, 1000);
  FCOORD deskew, reskew;
  ASSERT_TRUE(finder_->Deskew(&hlines, nullptr, &block, &deskew, &reskew));
  EXPECT_NE(blob->bounding_box(), TBOX(1000, 1000, 1020, 1020));
  EXPECT_NE(TabVector_IT(&hlines).data()->start(), ICOORD(100, 500));
  BlobGridSearch search(finder_.get());
  search.StartFullSearch();
  // The blob was never passed to Add, so finding it shows that Deskew filled the grid from the
  // block.
  EXPECT_EQ(search.NextFullSearch(), blob);
}

TEST_F(TabSearchLines, ReflectTwiceRestores) {
  std::vector<std::pair<ICOORD, TabAlignment>> before;
  TabVector_IT it(finder_->vectors());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    before.emplace_back(it.data()->start(), it.data()->alignment());
  }
  finder_->ReflectInYAxis();
  // Mirroring negates x and swaps the corners' roles: the page 0..2000 becomes -2000..0.
  EXPECT_EQ(finder_->bleft(), ICOORD(-2000, 0));
  EXPECT_EQ(finder_->tright(), ICOORD(0, 2000));
  // Still ascending: the mirrored separator comes first.
  it.set_to_list(finder_->vectors());
  EXPECT_EQ(it.data()->start().x(), -1500);
  // Second is the former right tab at 1200, now at -1200. Its side is swapped along with its
  // position.
  EXPECT_EQ(it.data_relative(1)->alignment(), TA_LEFT_ALIGNED);
  finder_->ReflectInYAxis();
  std::vector<std::pair<ICOORD, TabAlignment>> after;
  it.set_to_list(finder_->vectors());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    after.emplace_back(it.data()->start(), it.data()->alignment());
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(finder_->bleft(), ICOORD(0, 0));
}

// The quarter turn maps (x, y) to (-y, x). The horizontal line becomes the finder's one vertical
// vector, the old separator moves to the horizontal list, and the four tab vectors drop out.
TEST_F(TabSearchLines, ResetForVerticalTextSwapsTheLines) {
  TabVector_LIST hlines;
  TabVector *h = Line(TA_SEPARATOR, 0, 300, 300);
  h->set_end(ICOORD(1000, 300));
  TabVector_IT(&hlines).add_to_end(h);
  int min_gutter = 33;
  FCOORD quarter(0.0f, 1.0f);
  finder_->ResetForVerticalText(quarter, FCOORD(0.0f, -1.0f), &hlines, &min_gutter);
  EXPECT_EQ(min_gutter, 33);
  ASSERT_EQ(finder_->vectors()->length(), 1);
  EXPECT_EQ(TabVector_IT(finder_->vectors()).data(), h);
  // From (0, 300) and (1000, 300) by the quarter turn.
  EXPECT_EQ(h->start(), ICOORD(-300, 0));
  EXPECT_EQ(h->end(), ICOORD(-300, 1000));
  ASSERT_EQ(hlines.length(), 1);
  TabVector *former = TabVector_IT(&hlines).data();
  EXPECT_TRUE(former->IsSeparator());
  // The separator's ends (1500, 0) and (1500, 2000) turn into (0, 1500) and (-2000, 1500), and the
  // left one is taken as the start.
  EXPECT_EQ(former->start(), ICOORD(-2000, 1500));
  EXPECT_EQ(finder_->bleft(), ICOORD(-2000, 0));
  EXPECT_EQ(finder_->tright(), ICOORD(0, 2000));
}

} // namespace
} // namespace zorvangel
