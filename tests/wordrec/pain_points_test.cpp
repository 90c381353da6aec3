// The pain-point queues: what is queued, with which priority, and in what
// order it comes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "dict.h"
#include "lm_state.h"
#include "pageres.h"
#include "pain_points.h"
#include "scripted_wordrec.h"

namespace zorvangel {
namespace {

class PainPointsTest : public ScriptedWordrecTest {
 protected:
  // Four 20-unit pieces 5 apart, with an empty matrix of band 4.
  std::unique_ptr<WERD_RES> FourPieces() {
    std::unique_ptr<WERD_RES> word =
        MakeWord({PolyBlob({Rect(0, 0, 20, 40)}), PolyBlob({Rect(25, 0, 45, 40)}),
                  PolyBlob({Rect(50, 0, 70, 40)}), PolyBlob({Rect(75, 0, 95, 40)})});
    word->ratings = new MATRIX(4, 4);
    return word;
  }
  void Classify(WERD_RES *word, int col, int row, const char *text = "o") {
    auto *list = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT it(list);
    auto *choice =
        new BLOB_CHOICE(Id(text), 1.0f, -0.5f, 0, 0.0f, 1000.0f, 0.0f, CLASSIFIER_STATIC);
    choice->set_matrix_cell(col, row);
    it.add_to_end(choice);
    word->ratings->put(col, row, list);
  }
  LMPainPoints Queue(int capacity) {
    return LMPainPoints(capacity, 2.0f, false, &wordrec_.getDict(), 0);
  }
  // Everything left in the queue, in the order it comes out.
  static std::vector<std::pair<LMPainPointsType, std::pair<int, int>>> Drain(LMPainPoints *queue) {
    std::vector<std::pair<LMPainPointsType, std::pair<int, int>>> out;
    MATRIX_COORD coord;
    float priority;
    LMPainPointsType type;
    while ((type = queue->Deque(&coord, &priority)) != LM_PPTYPE_NUM) {
      out.push_back({type, {coord.col, coord.row}});
    }
    return out;
  }
};

TEST_F(PainPointsTest, QueuesAreServedBlamerFirstAndShapeLast) {
  std::unique_ptr<WERD_RES> word = FourPieces();
  LMPainPoints queue = Queue(10);
  EXPECT_TRUE(queue.GeneratePainPoint(0, 2, LM_PPTYPE_SHAPE, 0.0f, false, 2.0f, word.get()));
  EXPECT_TRUE(queue.GeneratePainPoint(0, 1, LM_PPTYPE_SHAPE, 0.0f, false, 2.0f, word.get()));
  EXPECT_TRUE(queue.GeneratePainPoint(1, 2, LM_PPTYPE_PATH, 0.7f, false, 2.0f, word.get()));
  EXPECT_TRUE(queue.GeneratePainPoint(2, 3, LM_PPTYPE_AMBIGS, 0.0f, false, 2.0f, word.get()));
  EXPECT_TRUE(queue.GeneratePainPoint(0, 3, LM_PPTYPE_BLAMER, 0.0f, false, 2.0f, word.get()));
  // Path points keep their special priority; the others get the gaps
  // inside the join.
  EXPECT_FLOAT_EQ(0.7f, queue.heap(LM_PPTYPE_PATH).PeekTop().key());
  EXPECT_FLOAT_EQ(15.0f, queue.heap(LM_PPTYPE_BLAMER).PeekTop().key());
  using P = std::pair<LMPainPointsType, std::pair<int, int>>;
  EXPECT_EQ((std::vector<P>{{LM_PPTYPE_BLAMER, {0, 3}},
                            {LM_PPTYPE_AMBIGS, {2, 3}},
                            {LM_PPTYPE_PATH, {1, 2}},
                            {LM_PPTYPE_SHAPE, {0, 1}},
                            {LM_PPTYPE_SHAPE, {0, 2}}}),
            Drain(&queue));
  // An empty queue leaves the outputs alone.
  MATRIX_COORD coord(7, 9);
  float priority = 3.5f;
  EXPECT_EQ(LM_PPTYPE_NUM, queue.Deque(&coord, &priority));
  EXPECT_EQ(7, coord.col);
  EXPECT_EQ(9, coord.row);
  EXPECT_EQ(3.5f, priority);
  EXPECT_STREQ("LM_PPTYPE_AMBIGS", LMPainPointsTypeName[LM_PPTYPE_AMBIGS]);
}

TEST_F(PainPointsTest, RefusedPainPoints) {
  std::unique_ptr<WERD_RES> word = FourPieces();
  Classify(word.get(), 0, 1);
  {
    // No room at all, or room for one.
    LMPainPoints none = Queue(0);
    EXPECT_FALSE(none.GeneratePainPoint(1, 2, LM_PPTYPE_SHAPE, 0.0f, false, 2.0f, word.get()));
    LMPainPoints negative = Queue(-5);
    EXPECT_FALSE(negative.GeneratePainPoint(1, 2, LM_PPTYPE_SHAPE, 0.0f, false, 2.0f, word.get()));
    LMPainPoints one = Queue(1);
    EXPECT_TRUE(one.GeneratePainPoint(1, 2, LM_PPTYPE_SHAPE, 0.0f, false, 2.0f, word.get()));
    EXPECT_FALSE(one.GeneratePainPoint(2, 3, LM_PPTYPE_SHAPE, 0.0f, false, 2.0f, word.get()));
    // The heaps are separate: a full shape heap leaves room for a path.
    EXPECT_TRUE(one.GeneratePainPoint(2, 3, LM_PPTYPE_PATH, 0.0f, false, 2.0f, word.get()));
  }
  LMPainPoints queue = Queue(10);
  // Already classified, whatever the type.
  EXPECT_FALSE(queue.GeneratePainPoint(0, 1, LM_PPTYPE_BLAMER, 0.0f, false, 2.0f, word.get()));
  // The whole word is 95 wide on a height of 128: too wide for a limit of
  // 0.5, whatever its priority.
  EXPECT_FALSE(queue.GeneratePainPoint(0, 3, LM_PPTYPE_PATH, -100.0f, false, 0.5f, word.get()));
  EXPECT_TRUE(queue.GeneratePainPoint(0, 3, LM_PPTYPE_PATH, -100.0f, false, 2.0f, word.get()));
}

TEST_F(PainPointsTest, InitialPainPointsNeighbourTheClassifiedCells) {
  std::unique_ptr<WERD_RES> word = FourPieces();
  for (int i = 0; i < 4; ++i) {
    Classify(word.get(), i, i);
  }
  Classify(word.get(), 0, 1);
  LMPainPoints queue = Queue(10);
  queue.GenerateInitial(word.get());
  // (0,1) holds a list already; (0,2) sits above the classified (0,1),
  // (1,2) and (2,3) beside classified diagonal cells; (0,3), (1,3) have
  // no classified neighbour.
  std::vector<std::pair<int, int>> cells;
  for (const auto &entry : Drain(&queue)) {
    EXPECT_EQ(LM_PPTYPE_SHAPE, entry.first);
    cells.push_back(entry.second);
  }
  std::sort(cells.begin(), cells.end());
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 3}}), cells);
}

TEST_F(PainPointsTest, AmbiguityPainPointsForDangerousRecordsOnly) {
  std::unique_ptr<WERD_RES> word = FourPieces();
  BLOB_CHOICE choice(Id("m"), 1.0f, -1.0f, 0, 0.0f, 1000.0f, 0.0f, CLASSIFIER_STATIC);
  ViterbiStateEntry entry(nullptr, &choice, 0.0f, 0.0f, LMConsistencyInfo(nullptr),
                          AssociateStats(), 0, nullptr, nullptr, nullptr);
  entry.cost = 4.5f;
  std::vector<DANGERR_INFO> fixpt = {DANGERR_INFO(0, 2, true, false, Id("m")),
                                     DANGERR_INFO(2, 4, false, false, Id("m"))};
  LMPainPoints queue = Queue(10);
  queue.GenerateFromAmbigs(fixpt, &entry, word.get());
  ASSERT_EQ(1, queue.heap(LM_PPTYPE_AMBIGS).size());
  const auto &top = queue.heap(LM_PPTYPE_AMBIGS).PeekTop();
  EXPECT_EQ(0, top.data().col);
  EXPECT_EQ(1, top.data().row);     // the end is exclusive
  EXPECT_FLOAT_EQ(5.0f, top.key()); // the join's gap, not the entry's cost
}

TEST_F(PainPointsTest, RemapForSplitShiftsTheCellsAfterThePiece) {
  std::unique_ptr<WERD_RES> word = FourPieces();
  LMPainPoints queue = Queue(10);
  const int i = 2;
  queue.GeneratePainPoint(i, i, LM_PPTYPE_SHAPE, 0.0f, false, 2.0f, word.get());
  queue.GeneratePainPoint(0, i - 1, LM_PPTYPE_PATH, 1.0f, false, 2.0f, word.get());
  queue.GeneratePainPoint(i - 1, i + 1, LM_PPTYPE_AMBIGS, 0.0f, false, 2.0f, word.get());
  queue.RemapForSplit(i);
  using P = std::pair<LMPainPointsType, std::pair<int, int>>;
  EXPECT_EQ((std::vector<P>{{LM_PPTYPE_AMBIGS, {i - 1, i + 2}},
                            {LM_PPTYPE_PATH, {0, i - 1}},
                            {LM_PPTYPE_SHAPE, {i, i + 1}}}),
            Drain(&queue));
  // (j + 1, j + 2) moves on by one whole piece.
  const int j = 1;
  queue.GeneratePainPoint(j + 1, j + 2, LM_PPTYPE_SHAPE, 0.0f, false, 2.0f, word.get());
  queue.RemapForSplit(j);
  EXPECT_EQ((std::vector<P>{{LM_PPTYPE_SHAPE, {j + 2, j + 3}}}), Drain(&queue));
}

TEST_F(PainPointsTest, PathPainPointsJoinNeighboursOnTheBestPath) {
  // Three pieces read "o", "f", "t" by the initial pass.
  std::unique_ptr<WERD_RES> word =
      MakeWord({PolyBlob({Rect(0, 0, 20, 40)}), PolyBlob({Rect(25, 0, 45, 40)}),
                PolyBlob({Rect(50, 0, 70, 40)})});
  word->ratings = new MATRIX(3, 3);
  const char *texts[] = {"o", "f", "t"};
  const float ratings[] = {1.0f, 2.0f, 4.0f};
  for (int i = 0; i < 3; ++i) {
    auto *list = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT it(list);
    auto *choice =
        new BLOB_CHOICE(Id(texts[i]), ratings[i], -1.0f, 0, 0.0f, 1000.0f, 0.0f, CLASSIFIER_STATIC);
    choice->set_matrix_cell(i, i);
    it.add_to_end(choice);
    word->ratings->put(i, i, list);
  }
  BestChoiceBundle bundle(3);
  LMPainPoints queue = Queue(10);
  std::vector<SegSearchPending> pending;
  wordrec_.InitialSegSearch(word.get(), &queue, &pending, &bundle, nullptr);
  ASSERT_NE(nullptr, bundle.best_entry);
  const ViterbiStateEntry *last = bundle.best_entry;
  ASSERT_EQ(3, last->length);
  float scale = wordrec_.RatingCertScale();
  // The rest of the path per unit of its outline, without the two pieces.
  auto priority = [&](int a, int b) {
    float rest_rating = last->ratings_sum - ratings[a] - ratings[b];
    float rest_outline =
        last->outline_length_sum - (scale * ratings[b] / -1.0f + scale * ratings[a] / -1.0f);
    return rest_outline > 0.0f ? rest_rating / rest_outline : 0.0f;
  };
  std::vector<std::pair<std::pair<int, int>, float>> points;
  for (const auto &entry : queue.heap(LM_PPTYPE_PATH).heap()) {
    points.push_back({{entry.data().col, entry.data().row}, entry.key()});
  }
  std::sort(points.begin(), points.end());
  ASSERT_EQ(2u, points.size());
  EXPECT_EQ(std::make_pair(0, 1), points[0].first);
  EXPECT_FLOAT_EQ(priority(0, 1), points[0].second);
  EXPECT_EQ(std::make_pair(1, 2), points[1].first);
  EXPECT_FLOAT_EQ(priority(1, 2), points[1].second);

  // An entry without a parent has no neighbour to join.
  LMPainPoints lone = Queue(10);
  ViterbiStateEntry_IT it(&bundle.beam[0]->viterbi_state_entries);
  lone.GenerateFromPath(scale, it.data(), word.get());
  EXPECT_TRUE(lone.heap(LM_PPTYPE_PATH).empty());
}

} // namespace
} // namespace zorvangel
