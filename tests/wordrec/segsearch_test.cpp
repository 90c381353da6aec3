// The segmentation search: pending work per column, the pain-point loop
// and its budget, classification of one pain point, the n-gram restart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/scoped_setting.h"
#include "lm_state.h"
#include "pageres.h"
#include "pain_points.h"
#include "scripted_wordrec.h"

namespace zorvangel {
namespace {

// Walks one record through its states: no work, one row, the whole column, cleared, then the whole
// column again. OnlyRow() gives -1 both for no work and for a whole column, so HasWork() is needed
// to tell the two apart.
TEST(SegSearchPendingTest, RecordsWhatEachColumnMustRedo) {
  SegSearchPending record;
  EXPECT_FALSE(record.HasWork());
  EXPECT_EQ(-1, record.OnlyRow());
  record.MarkRowClassified(3);
  record.MarkRowClassified(4); // replaces the earlier row
  EXPECT_TRUE(record.HasWork());
  EXPECT_EQ(4, record.OnlyRow());
  EXPECT_TRUE(record.RowJustClassified(4));
  EXPECT_FALSE(record.RowJustClassified(3));
  record.MarkRevisit();
  EXPECT_EQ(-1, record.OnlyRow()); // the whole column now
  EXPECT_FALSE(record.RowJustClassified(3));
  record.Clear();
  EXPECT_FALSE(record.HasWork());
  // Marked on a cleared record, so the work seen below can only come from the column mark.
  record.MarkColumnClassified();
  EXPECT_TRUE(record.HasWork());
  EXPECT_EQ(-1, record.OnlyRow());
  // No row was marked by number since the clear, so a yes for even the largest number shows that a
  // classified column covers any row.
  EXPECT_TRUE(record.RowJustClassified(INT32_MAX));
}

// Recognition runs against scripted answers, and wordrec_.calls records what was classified, so
// tests can check which pieces were tried as well as the text that won.
class SegSearchTest : public ScriptedWordrecTest {
 protected:
  // Descriptions of the classifications after the initial ones.
  std::vector<std::string> LaterCalls() const {
    std::vector<std::string> out;
    for (const auto &call : wordrec_.calls) {
      if (call.description != "Initial:") {
        // Gives the description, a space, then "start,end" as blob indexes, in call order.
        out.push_back(call.description + " " + std::to_string(call.start) + "," +
                      std::to_string(call.end));
      }
    }
    return out;
  }
  // The diagonal classified the way chop_word_main does it.
  void ClassifyDiagonal(WERD_RES *word, int band) {
    // The matrix must exist before the loop fills it. A band of 1 has room only for the cells
    // (b,b); for three blobs a band of 3 has room for every join.
    int n = word->chopped_word->NumBlobs();
    word->ratings = new MATRIX(n, band);
    for (int b = 0; b < n; ++b) {
      word->ratings->put(b, b,
                         wordrec_.classify_piece(word->seam_array, static_cast<int16_t>(b),
                                                 static_cast<int16_t>(b),
                                                 "Initial:", word->chopped_word, nullptr));
    }
  }
  LMPainPoints Queue() { return LMPainPoints(10, 2.0f, false, &wordrec_.getDict(), 0); }
};

TEST_F(SegSearchTest, WithoutTheAssociatorNoPainPointIsClassified) {
  std::unique_ptr<WERD_RES> word = BrokenOf();
  ScopedSetting<BoolParam> no_assoc(wordrec_.wordrec_enable_assoc, false);
  wordrec_.cc_recog(word.get());
  EXPECT_TRUE(LaterCalls().empty());
  // With no join tried, each of the three fragments keeps its own letter.
  EXPECT_EQ("cjf", word->best_choice->text_string());
}

TEST_F(SegSearchTest, ABudgetOfNothingMeansDoneFromTheStart) {
  // Neither the join nor a cut of the touching pair is tried.
  for (int budget : {0, -1}) {
    ScopedSetting<IntParam> setting(wordrec_.segsearch_max_futile_classifications, budget);
    std::unique_ptr<WERD_RES> broken = BrokenOf();
    wordrec_.cc_recog(broken.get());
    std::unique_ptr<WERD_RES> touching = MakeWord({PolyBlob({Dumbbell(0, 60, 6, 10)})});
    // The undivided blob spans x 0 to 126 and gets a poor reading, so the search would have a
    // reason to cut it.
    wordrec_.Answer(0, 126, {{"m", 8.0f, -6.0f}});
    wordrec_.cc_recog(touching.get());
    // The calls of both words are still recorded here, so one check covers the two.
    EXPECT_TRUE(LaterCalls().empty()) << budget;
    EXPECT_EQ(1u, touching->chopped_word->NumBlobs());
    // The recorder outlives the round; cleared, it keeps calls made under one budget from being
    // reported under the next.
    wordrec_.calls.clear();
  }
}

TEST_F(SegSearchTest, FutileClassificationsEndTheSearch) {
  // Every join reads as rubbish. The first turn still counts the initial
  // pass's improvement, so a budget of 2 allows three classifications.
  std::unique_ptr<WERD_RES> word =
      MakeWord({PolyBlob({Rect(0, 0, 20, 40)}), PolyBlob({Rect(25, 0, 45, 40)}),
                PolyBlob({Rect(50, 0, 70, 40)}), PolyBlob({Rect(75, 0, 95, 40)}),
                PolyBlob({Rect(100, 0, 120, 40)})});
  for (int left : {0, 25, 50, 75, 100}) {
    // The spans must match the rectangles above. Only single blobs get a good answer; a join such
    // as 0 to 45 has none scripted.
    wordrec_.Answer(left, left + 20, {{"x", 1.0f, -0.5f}});
  }
  ScopedSetting<IntParam> budget(wordrec_.segsearch_max_futile_classifications, 2);
  wordrec_.cc_recog(word.get());
  // Turn one is not counted as futile; turns two and three bring the count to 2 and end the
  // search. Five blobs have ten possible joins, so it is the budget that stops it.
  EXPECT_EQ(3u, LaterCalls().size());
  EXPECT_EQ("xxxxx", word->best_choice->text_string());
}

TEST_F(SegSearchTest, PainPointIntoAnEmptyCellQueuesItsNeighbours) {
  std::unique_ptr<WERD_RES> word = BrokenOf();
  ClassifyDiagonal(word.get(), 1);
  LMPainPoints queue = Queue();
  // One record per column, indexed by the column of the pain point.
  std::vector<SegSearchPending> pending(3);
  // (1,2) lies beyond the band of 1: the band grows to take it.
  wordrec_.ProcessSegSearchPainPoint(0.0f, MATRIX_COORD(1, 2), "test", &pending, word.get(), &queue,
                                     nullptr);
  // Cell (1,2) needs a bandwidth of 2 - 1 + 1 = 2, and the band grows no further than that.
  EXPECT_EQ(2, word->ratings->bandwidth());
  ASSERT_NE(nullptr, word->ratings->get(1, 2));
  BLOB_CHOICE_IT it(word->ratings->get(1, 2));
  EXPECT_EQ(1, it.data()->matrix_cell().col);
  EXPECT_EQ(2, it.data()->matrix_cell().row);
  EXPECT_EQ(2, pending[1].OnlyRow());
  EXPECT_FALSE(pending[0].HasWork());
  // The join to its left is queued; nothing lies to its right.
  ASSERT_EQ(1, queue.heap(LM_PPTYPE_SHAPE).size());
  // The left neighbour of (1,2) starts one column earlier and ends at the same row: (0,2).
  EXPECT_EQ(0, queue.heap(LM_PPTYPE_SHAPE).PeekTop().data().col);
  EXPECT_EQ(2, queue.heap(LM_PPTYPE_SHAPE).PeekTop().data().row);
}

TEST_F(SegSearchTest, PainPointIntoAFilledCellGoesFirstAndQueuesNothing) {
  std::unique_ptr<WERD_RES> word = BrokenOf();
  // A band of 3 already has room for (0,1), so this test does not depend on the band growing.
  ClassifyDiagonal(word.get(), 3);
  // A list already in (0,1), as a guided or earlier pass may leave.
  auto *old_list = new BLOB_CHOICE_LIST;
  BLOB_CHOICE_IT old_it(old_list);
  old_it.add_to_end(
      new BLOB_CHOICE(Id("a"), 2.0f, -1.0f, 0, 0.0f, 1000.0f, 0.0f, CLASSIFIER_STATIC));
  word->ratings->put(0, 1, old_list);
  LMPainPoints queue = Queue();
  std::vector<SegSearchPending> pending(3);
  wordrec_.ProcessSegSearchPainPoint(0.0f, MATRIX_COORD(0, 1), "test", &pending, word.get(), &queue,
                                     nullptr);
  std::string texts;
  // Fetched from the matrix again, so the test does not rely on old_list still being the cell's
  // list.
  BLOB_CHOICE_IT it(word->ratings->get(0, 1));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    texts += wordrec_.unicharset.id_to_unichar(it.data()->unichar_id());
  }
  // The new reading "o" stands before the old "a", which is kept.
  EXPECT_EQ("oa", texts);
  for (int type = 0; type < LM_PPTYPE_NUM; ++type) {
    EXPECT_TRUE(queue.heap(static_cast<LMPainPointsType>(type)).empty());
  }
  // A filled cell queues no neighbours, yet its column must still be searched again for row 1.
  EXPECT_EQ(1, pending[0].OnlyRow());
}

TEST_F(SegSearchTest, NgramRestartRebuildsEveryColumn) {
  std::unique_ptr<WERD_RES> word = BrokenOf();
  ClassifyDiagonal(word.get(), 3);
  BestChoiceBundle bundle(3);
  LMPainPoints queue = Queue();
  // Passed in empty: InitialSegSearch gives it its records, which are indexed further down.
  std::vector<SegSearchPending> pending;
  wordrec_.InitialSegSearch(word.get(), &queue, &pending, &bundle, nullptr);
  ASSERT_NE(nullptr, word->best_choice);
  EXPECT_EQ("cjf", word->best_choice->text_string());
  wordrec_.ResetNGramSearch(word.get(), &bundle, &pending);
  EXPECT_EQ(nullptr, word->best_choice);
  EXPECT_EQ(nullptr, bundle.best_entry);
  for (const auto &state : bundle.beam) {
    EXPECT_TRUE(state->viterbi_state_entries.empty());
  }
  // Only column 0 is marked after the reset. The later columns get their work during the update,
  // as the states before them are rebuilt.
  EXPECT_TRUE(pending[0].RowJustClassified(INT32_MAX));
  EXPECT_FALSE(pending[1].HasWork());
  // Starts at column 0, the only one with work. The ratings matrix is not refilled in between, so
  // the same "cjf" has to come out of the cells already there.
  wordrec_.UpdateSegSearchNodes(wordrec_.RatingCertScale(), 0, &pending, word.get(), &queue,
                                &bundle, nullptr);
  ASSERT_NE(nullptr, word->best_choice);
  EXPECT_EQ("cjf", word->best_choice->text_string());
  for (const SegSearchPending &record : pending) {
    // The pass must use up each mark it meets or sets, or a later pass would do the same work
    // again.
    EXPECT_FALSE(record.HasWork());
  }
}

} // namespace
} // namespace zorvangel
