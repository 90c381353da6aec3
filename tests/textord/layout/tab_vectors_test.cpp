#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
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

const ICOORD kUpright(0, 1);

// A vector over the given boxes, in list order, fitted without a line fit.
TabVector *ForcedVector(TabAlignment alignment, const std::vector<BLOBNBOX *> &blobs,
                        int ext_min = -1000, int ext_max = 1000) {
  BLOBNBOX_CLIST points;
  BLOBNBOX_C_IT it(&points);
  for (BLOBNBOX *blob : blobs) {
    it.add_to_end(blob);
  }
  auto *v = new TabVector(ext_min, ext_max, alignment, &points);
  EXPECT_TRUE(points.empty());
  v->Fit(kUpright, true);
  return v;
}

// A boxless vector at x from bottom to top with the given key.
TabVector *BareVector(TabAlignment alignment, int x, int bottom, int top, int ext_min,
                      int ext_max) {
  BLOBNBOX_CLIST none;
  auto *v = new TabVector(ext_min, ext_max, alignment, &none);
  v->set_start(ICOORD(x, bottom));
  v->set_end(ICOORD(x, top));
  v->set_sort_key(x);
  return v;
}

TEST(TabVectorFit, SingleBoxRunsAlongItsEdge) {
  BoxList boxes;
  BLOBNBOX *blob = boxes.Add(10, 20, 40, 50);
  for (TabAlignment alignment : {TA_LEFT_ALIGNED, TA_RIGHT_ALIGNED}) {
    BLOBNBOX_CLIST points;
    BLOBNBOX_C_IT(&points).add_to_end(blob);
    int vx = 0, vy = 1;
    TabVector *v = TabVector::FitVector(alignment, kUpright, 0, 100, &points, &vx, &vy);
    ASSERT_NE(v, nullptr);
    int x = alignment == TA_LEFT_ALIGNED ? 10 : 40;
    EXPECT_EQ(v->start(), ICOORD(x, 20));
    EXPECT_EQ(v->end(), ICOORD(x, 50));
    EXPECT_EQ(v->mean_width(), 30);
    EXPECT_TRUE(v->needs_evaluation());
    EXPECT_FALSE(v->needs_refit());
    // The fitted direction (0, 30), weighted by one box.
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 31);
    delete v;
  }
}

// A page of very many vectors: the running sums keep their direction
// instead of overflowing.
TEST(TabVectorFit, SumsNearTheirLimitKeepTheirDirection) {
  BoxList boxes;
  BLOBNBOX *box = boxes.Add(10, 20, 40, 50);
  // A column leaning right, of fitted direction (10, 130), two boxes.
  const std::vector<BLOBNBOX *> leaning = {boxes.Add(10, 0, 40, 30), boxes.Add(20, 100, 50, 130)};
  // The same boxes listed from the top down fit downwards: (-7, -70).
  const std::vector<BLOBNBOX *> falling(leaning.rbegin(), leaning.rend());
  // A column of many boxes 32000 high: one fit adds more than INT_MAX.
  BLOBNBOX *tall = boxes.Add(10, 0, 40, 32000);
  const std::vector<BLOBNBOX *> column(70000, tall);
  const struct {
    const char *name;
    std::vector<BLOBNBOX *> points;
    int vx, vy;
    int want_vx, want_vy;
  } cases[] = {
      {"far from the limit: plain sums", {box}, 5, 1000, 5, 1030},
      {"y just past INT_MAX: both halved", {box}, 2, INT_MAX - 10, 1, 1073741833},
      {"x at the negative limit: halved with y", {box}, INT_MIN, 1000, INT_MIN / 2, 515},
      {"x just past INT_MAX: halved with y", leaning, INT_MAX, 1000, 1073741833, 630},
      {"y just past -INT_MAX: halved with x", falling, 1000, -INT_MAX, 493, -1073741893},
      // INT_MAX + 70000 * 32000 needs two halvings.
      {"y far past INT_MAX: halved until it fits", column, 0, INT_MAX, 0, 1096870911},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    BLOBNBOX_CLIST points;
    BLOBNBOX_C_IT it(&points);
    for (BLOBNBOX *point : c.points) {
      it.add_to_end(point);
    }
    int vx = c.vx, vy = c.vy;
    TabVector *v = TabVector::FitVector(TA_LEFT_ALIGNED, kUpright, 0, 100, &points, &vx, &vy);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(vx, c.want_vx);
    EXPECT_EQ(vy, c.want_vy);
    delete v;
  }
}

TEST(TabVectorFit, FlatBoxGivesNoVectorAndLeavesSumsAlone) {
  BoxList boxes;
  BLOBNBOX_CLIST points;
  BLOBNBOX_C_IT(&points).add_to_end(boxes.Add(10, 20, 40, 20));
  int vx = 3, vy = 7;
  EXPECT_EQ(TabVector::FitVector(TA_LEFT_ALIGNED, kUpright, 0, 100, &points, &vx, &vy), nullptr);
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(vx, 3);
  EXPECT_EQ(vy, 7);
}

TEST(TabVectorFit, RaggedFitAddsNothingToTheSums) {
  BoxList boxes;
  BLOBNBOX_CLIST points;
  BLOBNBOX_C_IT it(&points);
  it.add_to_end(boxes.Add(10, 0, 40, 10));
  it.add_to_end(boxes.Add(12, 20, 40, 30));
  int vx = 0, vy = 1;
  TabVector *v = TabVector::FitVector(TA_LEFT_RAGGED, kUpright, 0, 100, &points, &vx, &vy);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(vx, 0);
  EXPECT_EQ(vy, 1);
  delete v;
}

TEST(TabVectorFit, ForcedFitTakesTheOutermostEdge) {
  BoxList boxes;
  std::vector<BLOBNBOX *> blobs = {boxes.Add(10, 0, 50, 10), boxes.Add(12, 20, 55, 30),
                                   boxes.Add(11, 40, 52, 50)};
  TabVector *left = ForcedVector(TA_LEFT_ALIGNED, blobs);
  EXPECT_EQ(left->sort_key(), 10);
  EXPECT_EQ(left->start(), ICOORD(10, 0));
  EXPECT_EQ(left->end(), ICOORD(10, 50));
  TabVector *ragged = ForcedVector(TA_LEFT_RAGGED, blobs);
  EXPECT_EQ(ragged->sort_key(), 10);
  TabVector *right = ForcedVector(TA_RIGHT_ALIGNED, blobs);
  EXPECT_EQ(right->sort_key(), 55);
  EXPECT_EQ(right->start(), ICOORD(55, 0));
  EXPECT_EQ(right->end(), ICOORD(55, 50));
  EXPECT_EQ(right->mean_width(), (40 + 43 + 41 + 2) / 3);
  delete left;
  delete ragged;
  delete right;
}

TEST(TabVectorFit, BoxlessForcedFitKeysTheMidpoint) {
  TabVector *v = BareVector(TA_LEFT_ALIGNED, 10, 0, 100, 0, 100);
  v->set_end(ICOORD(30, 100));
  EXPECT_TRUE(v->Fit(kUpright, true));
  EXPECT_EQ(v->sort_key(), 20);
  EXPECT_FALSE(v->Fit(kUpright, false));
  delete v;
}

TEST(TabVectorSimilar, KeyDistancesAndKinds) {
  struct Case {
    TabAlignment a, b;
    int key_diff;
    ICOORD vertical;
    bool similar;
  } cases[] = {
      {TA_LEFT_ALIGNED, TA_LEFT_ALIGNED, 10, kUpright, true},
      {TA_LEFT_ALIGNED, TA_LEFT_ALIGNED, 11, kUpright, false},
      {TA_LEFT_ALIGNED, TA_LEFT_ALIGNED, -10, kUpright, true},
      {TA_LEFT_RAGGED, TA_LEFT_RAGGED, 50, kUpright, true},
      {TA_LEFT_RAGGED, TA_LEFT_RAGGED, 51, kUpright, false},
      {TA_LEFT_RAGGED, TA_LEFT_ALIGNED, 50, kUpright, false},
      {TA_RIGHT_RAGGED, TA_RIGHT_ALIGNED, 5, kUpright, true},
      {TA_LEFT_ALIGNED, TA_RIGHT_ALIGNED, 0, kUpright, false},
      {TA_SEPARATOR, TA_SEPARATOR, 0, kUpright, false},
      {TA_CENTER, TA_CENTER, 0, kUpright, false},
      {TA_LEFT_ALIGNED, TA_LEFT_ALIGNED, 20, ICOORD(0, 2), true},
      {TA_LEFT_ALIGNED, TA_LEFT_ALIGNED, 10, ICOORD(3, 0), true},
      {TA_LEFT_ALIGNED, TA_LEFT_ALIGNED, 11, ICOORD(3, 0), false},
  };
  for (const Case &c : cases) {
    TabVector *a = BareVector(c.a, 100, 0, 100, 0, 100);
    TabVector *b = BareVector(c.b, 100, 0, 100, 0, 100);
    b->set_sort_key(100 + c.key_diff);
    EXPECT_EQ(a->SimilarTo(c.vertical, *b, nullptr), c.similar)
        << kAlignmentNames[c.a] << " / " << kAlignmentNames[c.b] << " diff " << c.key_diff;
    delete a;
    delete b;
  }
}

TEST(TabVectorSimilar, DisjointExtendedRangesNeverMatch) {
  TabVector *a = BareVector(TA_LEFT_ALIGNED, 100, 0, 100, 0, 100);
  TabVector *b = BareVector(TA_LEFT_ALIGNED, 100, 200, 300, 101, 300);
  EXPECT_FALSE(a->SimilarTo(kUpright, *b, nullptr));
  b->set_extended_ymin(100);
  EXPECT_TRUE(a->SimilarTo(kUpright, *b, nullptr));
  delete a;
  delete b;
}

TEST(TabVectorMerge, ChainOfSimilarVectorsEndsInTheLast) {
  BoxList boxes;
  BLOBNBOX *a1 = boxes.Add(100, 0, 150, 10);
  BLOBNBOX *b1 = boxes.Add(105, 20, 150, 30);
  BLOBNBOX *c1 = boxes.Add(110, 40, 150, 50);
  BLOBNBOX *shared = boxes.Add(108, 60, 150, 70);
  TabVector_LIST vectors;
  TabVector_IT it(&vectors);
  it.add_to_end(ForcedVector(TA_LEFT_ALIGNED, {a1}, -50, 10));
  it.add_to_end(ForcedVector(TA_LEFT_ALIGNED, {b1, shared}, 0, 80));
  TabVector *last = ForcedVector(TA_LEFT_RAGGED, {c1, shared}, 40, 300);
  it.add_to_end(last);
  TabVector::MergeSimilarTabVectors(kUpright, &vectors, nullptr);
  ASSERT_EQ(vectors.length(), 1);
  EXPECT_EQ(it.move_to_first(), last);
  // Boxes in order of bottom, the shared blob once.
  std::vector<BLOBNBOX *> order;
  BLOBNBOX_C_IT b_it(last->boxes());
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    order.push_back(b_it.data());
  }
  EXPECT_EQ(order, (std::vector<BLOBNBOX *>{a1, b1, c1, shared}));
  EXPECT_EQ(last->extended_ymin(), -50);
  EXPECT_EQ(last->extended_ymax(), 300);
  EXPECT_EQ(last->alignment(), TA_LEFT_RAGGED);
  EXPECT_EQ(last->sort_key(), 100);
}

TEST(TabVectorMerge, MergedVectorTakesOverPartners) {
  TabVector *keep = BareVector(TA_LEFT_ALIGNED, 100, 0, 100, 0, 100);
  TabVector *gone = BareVector(TA_LEFT_ALIGNED, 102, 0, 100, 0, 100);
  TabVector *p = BareVector(TA_RIGHT_ALIGNED, 300, 0, 100, 0, 100);
  gone->AddPartner(p);
  p->AddPartner(gone);
  keep->MergeWith(kUpright, gone);
  EXPECT_TRUE(p->IsAPartner(keep));
  EXPECT_EQ(p->partners()->length(), 1);
  EXPECT_EQ(keep->GetSinglePartner(), p);
  delete keep;
  delete p;
}

// A vector to be made over boxes of one list, by their indices.
struct VectorSpec {
  TabAlignment alignment;
  std::vector<int> boxes;
  int ext_min;
  int ext_max;
};

// The vectors of specs over blobs, fitted along vertical, in list order.
void MakeVectors(const std::vector<VectorSpec> &specs, const std::vector<BLOBNBOX *> &blobs,
                 const ICOORD &vertical, TabVector_LIST *vectors) {
  TabVector_IT it(vectors);
  for (const VectorSpec &spec : specs) {
    BLOBNBOX_CLIST points;
    BLOBNBOX_C_IT point_it(&points);
    for (int index : spec.boxes) {
      point_it.add_to_end(blobs[index]);
    }
    auto *v = new TabVector(spec.ext_min, spec.ext_max, spec.alignment, &points);
    v->Fit(vertical, true);
    it.add_to_end(v);
  }
}

// The merge as the list walk defines it: each vector, in list order, into
// the first later one that is similar to it. With walked >= 0 only the
// first walked vectors are merged, as a stop leaves them.
void MergeByListWalk(const ICOORD &vertical, TabVector_LIST *vectors, int walked = -1) {
  TabVector_IT outer_it(vectors);
  for (outer_it.mark_cycle_pt(); !outer_it.cycled_list() && walked-- != 0; outer_it.forward()) {
    TabVector *earlier = outer_it.data();
    TabVector_IT inner_it(outer_it);
    for (inner_it.forward(); !inner_it.at_first(); inner_it.forward()) {
      TabVector *later = inner_it.data();
      if (later->SimilarTo(vertical, *earlier, nullptr)) {
        later->MergeWith(vertical, outer_it.extract());
        break;
      }
    }
  }
}

// Everything of the vectors that merging changes, in list order; partners
// by their place in the list.
std::vector<std::vector<intptr_t>> Summary(TabVector_LIST *vectors) {
  std::map<const TabVector *, intptr_t> places;
  TabVector_IT it(vectors);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    places.emplace(it.data(), static_cast<intptr_t>(places.size()));
  }
  std::vector<std::vector<intptr_t>> summary;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabVector *v = it.data();
    std::vector<intptr_t> line = {v->alignment(),        v->sort_key(),      v->start().x(),
                                  v->start().y(),        v->end().x(),       v->end().y(),
                                  v->extended_ymin(),    v->extended_ymax(), v->mean_width(),
                                  v->needs_evaluation(), v->needs_refit()};
    BLOBNBOX_C_IT box_it(v->boxes());
    for (box_it.mark_cycle_pt(); !box_it.cycled_list(); box_it.forward()) {
      line.push_back(reinterpret_cast<intptr_t>(box_it.data()));
    }
    line.push_back(-1);
    TabVector_C_IT partner_it(v->partners());
    for (partner_it.mark_cycle_pt(); !partner_it.cycled_list(); partner_it.forward()) {
      auto place = places.find(partner_it.data());
      line.push_back(place == places.end() ? -2 : place->second);
    }
    summary.push_back(line);
  }
  return summary;
}

// Merges the vectors of specs both ways; true when they end the same. The
// count of vectors left goes to *left.
bool MergesAsTheListWalk(const std::vector<VectorSpec> &specs, const std::vector<BLOBNBOX *> &blobs,
                         const ICOORD &vertical, int *left = nullptr) {
  TabVector_LIST walked;
  MakeVectors(specs, blobs, vertical, &walked);
  MergeByListWalk(vertical, &walked);
  TabVector_LIST indexed;
  MakeVectors(specs, blobs, vertical, &indexed);
  EXPECT_TRUE(TabVector::MergeSimilarTabVectors(vertical, &indexed, nullptr));
  if (left != nullptr) {
    *left = indexed.length();
  }
  return Summary(&walked) == Summary(&indexed);
}

// Vectors of boxes by index that merge down to `left` vectors.
struct MergeCase {
  const char *name;
  std::vector<VectorSpec> specs;
  int left;
};

// Each case must end as the list walk leaves it, with the count it names.
void ExpectMergesAsTheListWalk(const std::vector<MergeCase> &cases,
                               const std::vector<BLOBNBOX *> &blobs) {
  for (const MergeCase &c : cases) {
    SCOPED_TRACE(c.name);
    int left = 0;
    EXPECT_TRUE(MergesAsTheListWalk(c.specs, blobs, kUpright, &left));
    EXPECT_EQ(left, c.left);
  }
}

// Boxes by index in order of bottom, as the tab searches list them: boxes of
// one bottom stay in the order given, and a box twice in a row is listed once.
void PutInOrderOfBottom(const std::vector<BLOBNBOX *> &blobs, std::vector<int> *boxes) {
  std::stable_sort(boxes->begin(), boxes->end(), [&blobs](int a, int b) {
    return blobs[a]->bounding_box().bottom() < blobs[b]->bounding_box().bottom();
  });
  boxes->erase(std::unique(boxes->begin(), boxes->end()), boxes->end());
}

// How random lists of vectors over the blobs are drawn.
struct RandomLists {
  int rounds;
  int max_vectors;
  // Out of kind_draws, the draws below aligned_draws give a left or right
  // tab, the others a centred vector or a separator.
  int kind_draws;
  int aligned_draws;
  // The most boxes of a vector in the rounds that are a multiple of
  // long_every, and in the others.
  int long_every;
  int max_long_boxes;
  int max_boxes;
  // Boxes in order of bottom, with none twice in a row, as the tab
  // searches list them; otherwise in the order drawn.
  bool in_order_of_bottom;
  int ext_low;
  int ext_high;
  int max_ext_span;
};

// Merges random lists both ways, every other round along a leaning
// vertical; the number of vectors merged away goes to *merged.
void ExpectRandomListsMergeAsTheListWalk(const RandomLists &shape, std::mt19937 *random,
                                         const std::vector<BLOBNBOX *> &blobs, int *merged) {
  auto pick = [random](int low, int high) {
    return low + static_cast<int>((*random)() % static_cast<uint32_t>(high - low + 1));
  };
  const TabAlignment kinds[] = {TA_LEFT_ALIGNED, TA_LEFT_RAGGED, TA_RIGHT_ALIGNED,
                                TA_RIGHT_RAGGED, TA_CENTER,      TA_SEPARATOR};
  *merged = 0;
  for (int round = 0; round < shape.rounds; ++round) {
    std::vector<VectorSpec> specs;
    for (int n = pick(2, shape.max_vectors); n > 0; --n) {
      VectorSpec spec{
          kinds[pick(0, shape.kind_draws - 1) < shape.aligned_draws ? pick(0, 3) : pick(4, 5)],
          {},
          0,
          0};
      const bool long_round = shape.long_every > 0 && round % shape.long_every == 0;
      for (int b = pick(1, long_round ? shape.max_long_boxes : shape.max_boxes); b > 0; --b) {
        spec.boxes.push_back(pick(0, static_cast<int>(blobs.size()) - 1));
      }
      if (shape.in_order_of_bottom) {
        PutInOrderOfBottom(blobs, &spec.boxes);
      }
      spec.ext_min = pick(shape.ext_low, shape.ext_high);
      spec.ext_max = spec.ext_min + pick(0, shape.max_ext_span);
      specs.push_back(spec);
    }
    const ICOORD vertical = round % 2 == 0 ? kUpright : ICOORD(pick(-3, 3), pick(1, 40));
    int left = 0;
    ASSERT_TRUE(MergesAsTheListWalk(specs, blobs, vertical, &left)) << "round " << round;
    *merged += static_cast<int>(specs.size()) - left;
  }
}

TEST(TabVectorMerge, KeyIndexMergesAsTheListWalkDoes) {
  BoxList boxes;
  std::vector<BLOBNBOX *> blobs;
  // Box i sits at x = 100 + 4 i, one above the other.
  for (int i = 0; i < 12; ++i) {
    blobs.push_back(boxes.Add(100 + 4 * i, 30 * i, 300, 30 * i + 20));
  }
  ExpectMergesAsTheListWalk(
      {
          // The first later similar vector takes it (116, not 104), and then
          // merges into 104; merged into 104 first, 116 would be left apart.
          {"first, not nearest",
           {{TA_LEFT_ALIGNED, {2}, 0, 400},
            {TA_LEFT_ALIGNED, {4}, 0, 400},
            {TA_LEFT_ALIGNED, {1}, 0, 400}},
           1},
          // Merged, the later vector keys at 100 and no longer reaches 116; on
          // its own at 108 it would.
          {"a merge moves the key away",
           {{TA_LEFT_ALIGNED, {0}, 0, 400},
            {TA_LEFT_ALIGNED, {2}, 0, 400},
            {TA_LEFT_ALIGNED, {4}, 0, 400}},
           2},
          // Merged, the extended range reaches a vector that the later one
          // alone does not overlap.
          {"a merge widens the range",
           {{TA_LEFT_ALIGNED, {1}, 0, 500},
            {TA_LEFT_ALIGNED, {0}, 400, 600},
            {TA_LEFT_ALIGNED, {2}, 100, 300}},
           1},
          // Ragged vectors 44 apart merge; the aligned one, 40 from the first
          // and 4 from the last, merges only into the last, which stays ragged.
          {"ragged reach",
           {{TA_LEFT_RAGGED, {0}, 0, 400},
            {TA_LEFT_ALIGNED, {10}, 0, 400},
            {TA_LEFT_RAGGED, {11}, 0, 400},
            {TA_LEFT_RAGGED, {9}, 0, 400}},
           1},
          // Sides never mix, centred vectors and separators never merge.
          {"kinds",
           {{TA_RIGHT_ALIGNED, {0}, 0, 400},
            {TA_LEFT_ALIGNED, {0}, 0, 400},
            {TA_CENTER, {1}, 0, 400},
            {TA_CENTER, {1}, 0, 400},
            {TA_SEPARATOR, {2}, 0, 400},
            {TA_RIGHT_RAGGED, {3}, 0, 400},
            {TA_LEFT_ALIGNED, {1}, 0, 400}},
           5},
          // Equal keys: the earliest later one takes it, shared boxes once.
          {"equal keys",
           {{TA_RIGHT_ALIGNED, {0, 1}, 0, 400},
            {TA_RIGHT_ALIGNED, {1, 2}, 0, 400},
            {TA_RIGHT_ALIGNED, {3}, 0, 400},
            {TA_RIGHT_ALIGNED, {2, 5}, 0, 400}},
           1},
      },
      blobs);
}

// Random lists of many vectors with keys close together, along an upright
// and a leaning vertical, end as the list walk leaves them.
TEST(TabVectorMerge, RandomListsMergeAsTheListWalkDoes) {
  BoxList boxes;
  std::vector<BLOBNBOX *> blobs;
  std::mt19937 random(2213);
  auto pick = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
  };
  for (int i = 0; i < 200; ++i) {
    const int left = pick(100, 400);
    const int bottom = pick(0, 3000);
    blobs.push_back(boxes.Add(left, bottom, left + pick(5, 60), bottom + pick(5, 30)));
  }
  int merged = 0;
  RandomLists shape;
  shape.rounds = 200;
  shape.max_vectors = 60;
  shape.kind_draws = 10;
  shape.aligned_draws = 8;
  shape.long_every = 0;
  shape.max_long_boxes = 4;
  shape.max_boxes = 4;
  shape.in_order_of_bottom = false;
  shape.ext_low = -100;
  shape.ext_high = 2800;
  shape.max_ext_span = 1500;
  ExpectRandomListsMergeAsTheListWalk(shape, &random, blobs, &merged);
  // The lists do merge, and often.
  EXPECT_GT(merged, 1000);
}

// Lists in order of bottom, as the tab searches make them, merge by runs of
// boxes of one bottom: the walk's order among boxes of one bottom, its
// dropping of a box both lists hold and what a vector passed on from merge
// to merge becomes must come out as the walk leaves them.
TEST(TabVectorMerge, ListsInOrderOfBottomMergeAsTheListWalkDoes) {
  BoxList boxes;
  std::vector<BLOBNBOX *> blobs;
  // Boxes 0 to 3 share a bottom, 4 and 5 another; box i's left edge is at
  // 100 + i, its right edge at 300 - i.
  const int bottoms[] = {0, 0, 0, 0, 40, 40, 80, 120};
  for (int i = 0; i < 8; ++i) {
    blobs.push_back(boxes.Add(100 + i, bottoms[i], 300 - i, bottoms[i] + 20));
  }
  // Boxes 8 and 9 share a bottom near x = 0, where a vector without boxes
  // keys.
  blobs.push_back(boxes.Add(2, 300, 50, 320));
  blobs.push_back(boxes.Add(3, 300, 50, 320));
  ExpectMergesAsTheListWalk(
      {
          // Boxes of one bottom: each merge reverses the earlier vector's run
          // and puts it before the later one's.
          {"a run of one bottom passed on",
           {{TA_LEFT_ALIGNED, {0, 1}, 0, 400},
            {TA_LEFT_ALIGNED, {2}, 0, 400},
            {TA_LEFT_ALIGNED, {3}, 0, 400},
            {TA_LEFT_ALIGNED, {4}, 0, 400}},
           1},
          // A later vector's first box of a bottom that the earlier one starts
          // its run with is not taken twice; a shared box elsewhere in the run
          // is.
          {"shared boxes at the front of a run and behind it",
           {{TA_RIGHT_ALIGNED, {1, 2, 4, 5}, 0, 400},
            {TA_RIGHT_ALIGNED, {1, 3, 5, 4, 6}, 0, 400},
            {TA_RIGHT_ALIGNED, {2, 1, 4}, 0, 400},
            {TA_RIGHT_ALIGNED, {3, 2, 7}, 0, 400}},
           1},
          // A large vector merged into small ones and small ones into it; the
          // side with fewer boxes is the one worked over.
          {"large and small both ways",
           {{TA_LEFT_RAGGED, {0, 1, 2, 3, 4, 5, 6, 7}, 0, 400},
            {TA_LEFT_RAGGED, {1}, 0, 400},
            {TA_LEFT_RAGGED, {4, 5}, 0, 400},
            {TA_LEFT_RAGGED, {3, 2, 1, 0, 5, 4, 7}, 0, 400},
            {TA_LEFT_RAGGED, {6}, 0, 400},
            {TA_LEFT_RAGGED, {0, 2, 4, 6, 7}, 0, 400}},
           1},
          // Only some vectors merge; the rest keep their boxes and fits.
          {"merged and unmerged side by side",
           {{TA_LEFT_ALIGNED, {0, 4}, 0, 400},
            {TA_RIGHT_ALIGNED, {1, 5}, 0, 400},
            {TA_LEFT_ALIGNED, {2, 5}, 0, 400},
            {TA_LEFT_ALIGNED, {3, 6}, 500, 600},
            {TA_CENTER, {7}, 0, 400}},
           4},
          // The walk drops the second of a box listed twice in a row.
          {"a box twice in a row",
           {{TA_LEFT_ALIGNED, {0, 0, 4}, 0, 400}, {TA_LEFT_ALIGNED, {1}, 0, 400}},
           1},
          // A vector without boxes takes the earlier one's list as it stands.
          {"a vector without boxes",
           {{TA_LEFT_ALIGNED, {8, 9}, 0, 400}, {TA_LEFT_ALIGNED, {}, 0, 400}},
           1},
      },
      blobs);
}

// Random lists in order of bottom, with bottoms shared by many boxes and
// boxes shared by many vectors, and long chains of merges, end as the list
// walk leaves them.
TEST(TabVectorMerge, RandomListsInOrderOfBottomMergeAsTheListWalkDoes) {
  BoxList boxes;
  std::vector<BLOBNBOX *> blobs;
  std::mt19937 random(4409);
  auto pick = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
  };
  // Keys close together and few bottoms: long chains, runs of one bottom.
  for (int i = 0; i < 300; ++i) {
    const int left = pick(100, 160);
    const int bottom = 10 * pick(0, 40);
    blobs.push_back(boxes.Add(left, bottom, left + pick(5, 60), bottom + pick(5, 30)));
  }
  int merged = 0;
  RandomLists shape;
  shape.rounds = 300;
  shape.max_vectors = 120;
  shape.kind_draws = 20;
  shape.aligned_draws = 19;
  shape.long_every = 3;
  shape.max_long_boxes = 40;
  shape.max_boxes = 6;
  shape.in_order_of_bottom = true;
  shape.ext_low = -100;
  shape.ext_high = 300;
  shape.max_ext_span = 400;
  ExpectRandomListsMergeAsTheListWalk(shape, &random, blobs, &merged);
  EXPECT_GT(merged, 10000);
}

// As on a page of specks: one ragged vector handed on along thousands of
// later ones, growing by a few boxes each time.
TEST(TabVectorMerge, AVectorHandedOnThousandsOfTimesMergesAsTheListWalkDoes) {
  BoxList boxes;
  std::vector<BLOBNBOX *> blobs;
  std::mt19937 random(77);
  std::vector<VectorSpec> specs;
  for (int n = 0; n < 3000; ++n) {
    VectorSpec spec{TA_RIGHT_RAGGED, {}, -1000, 5000};
    const int bottom = static_cast<int>(random() % 1500);
    for (int b = 0; b < 3; ++b) {
      const int right = 500 + static_cast<int>(random() % 40);
      spec.boxes.push_back(static_cast<int>(blobs.size()));
      blobs.push_back(boxes.Add(right - 4, bottom + 3 * b, right, bottom + 3 * b + 4));
    }
    // Now and then a box of an earlier vector again.
    if (n > 0 && random() % 4 == 0) {
      spec.boxes.insert(spec.boxes.begin(), specs[random() % n].boxes[0]);
      PutInOrderOfBottom(blobs, &spec.boxes);
    }
    specs.push_back(spec);
  }
  int left = 0;
  EXPECT_TRUE(MergesAsTheListWalk(specs, blobs, kUpright, &left));
  EXPECT_EQ(left, 1);
}

// Lists in order of bottom drawn to be hard on the merge by runs: few
// bottoms and a small pool of boxes, so that runs of one bottom are long and
// a box is held by many vectors; keys fitted along another vertical, by a
// line fit or moved by hand, so that a vector's key before it is merged into
// is not the one its boxes give; partners; and a stop at any vector.
TEST(TabVectorMerge, HardListsInOrderOfBottomMergeAsTheListWalkDoes) {
  BoxList boxes;
  std::vector<BLOBNBOX *> blobs;
  std::mt19937 random(9157);
  auto pick = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
  };
  for (int i = 0; i < 40; ++i) {
    const int left = pick(100, 130);
    const int bottom = 25 * pick(0, 5);
    blobs.push_back(boxes.Add(left, bottom, left + pick(3, 30), bottom + pick(5, 20)));
  }
  const TabAlignment kinds[] = {TA_LEFT_ALIGNED, TA_LEFT_RAGGED, TA_RIGHT_ALIGNED, TA_RIGHT_RAGGED};
  auto is_left = [](TabAlignment a) { return a == TA_LEFT_ALIGNED || a == TA_LEFT_RAGGED; };
  int merged = 0;
  int into_last = 0;
  int stopped = 0;
  for (int round = 0; round < 400; ++round) {
    const ICOORD vertical = round % 2 == 0 ? kUpright : ICOORD(pick(-3, 3), pick(1, 40));
    const int scale = std::max(1, std::abs(static_cast<int>(vertical.y())));
    const int count = pick(2, 80);
    std::vector<VectorSpec> specs;
    // How each vector is fitted before the merge: 0 as the merge refits, 1
    // by a line fit, 2 along another vertical, 3 with its key moved.
    std::vector<int> fits;
    std::vector<ICOORD> other_verticals;
    std::vector<int> shifts;
    for (int n = 0; n < count; ++n) {
      // Most extended ranges overlap, so that chains run to the last vector.
      VectorSpec spec{kinds[pick(0, 3)], {}, pick(-100, 50), 0};
      spec.ext_max = spec.ext_min + (pick(0, 3) == 0 ? pick(0, 100) : pick(150, 300));
      // Now and then a long list, for merges of a large vector into small
      // ones and of small ones into it.
      for (int b = pick(0, 9) == 0 ? pick(10, 60) : pick(1, 4); b > 0; --b) {
        spec.boxes.push_back(pick(0, static_cast<int>(blobs.size()) - 1));
      }
      PutInOrderOfBottom(blobs, &spec.boxes);
      specs.push_back(spec);
      fits.push_back(pick(0, 3));
      other_verticals.emplace_back(pick(-5, 5), pick(1, 60));
      shifts.push_back(pick(-20, 20) * scale);
    }
    // Partners pair a left tab with a right one, as the column search
    // pairs them.
    std::vector<std::pair<int, int>> partners;
    for (int k = pick(0, count); k > 0; --k) {
      const int a = pick(0, count - 1);
      const int b = pick(0, count - 1);
      if (is_left(specs[a].alignment) != is_left(specs[b].alignment)) {
        partners.emplace_back(a, b);
      }
    }
    // 0 never stops; count + 1 is never reached.
    const int stop_at = pick(0, 2) == 0 ? pick(1, count + 1) : 0;
    auto make = [&](TabVector_LIST *vectors) {
      MakeVectors(specs, blobs, vertical, vectors);
      std::vector<TabVector *> made;
      TabVector_IT it(vectors);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        made.push_back(it.data());
      }
      for (int n = 0; n < count; ++n) {
        if (fits[n] == 1) {
          made[n]->Fit(vertical, false);
        } else if (fits[n] == 2) {
          made[n]->Fit(other_verticals[n], true);
        } else if (fits[n] == 3) {
          made[n]->set_sort_key(made[n]->sort_key() + shifts[n]);
        }
      }
      for (const auto &[a, b] : partners) {
        made[a]->AddPartner(made[b]);
        made[b]->AddPartner(made[a]);
      }
    };
    TabVector_LIST walked;
    make(&walked);
    MergeByListWalk(vertical, &walked, stop_at > 0 ? stop_at - 1 : -1);
    TabVector_LIST indexed;
    make(&indexed);
    int asked = 0;
    const StopTest stop = [&] { return ++asked == stop_at; };
    const bool finished = stop_at == 0 || stop_at > count;
    EXPECT_EQ(TabVector::MergeSimilarTabVectors(vertical, &indexed, nullptr, stop), finished)
        << "round " << round;
    ASSERT_EQ(Summary(&walked), Summary(&indexed)) << "round " << round;
    merged += count - indexed.length();
    TabVector_IT last_it(&indexed);
    into_last += last_it.move_to_last()->BoxCount() > static_cast<int>(specs.back().boxes.size());
    stopped += !finished;
  }
  // The draws do reach what they are for.
  EXPECT_GT(merged, 5000);
  EXPECT_GT(into_last, 50);
  EXPECT_GT(stopped, 50);
}

TEST(TabVectorMerge, AStopEndsTheMergeWithEveryVectorListed) {
  BoxList boxes;
  std::vector<BLOBNBOX *> blobs;
  for (int i = 0; i < 3; ++i) {
    blobs.push_back(boxes.Add(100 + 2 * i, 30 * i, 300, 30 * i + 20));
  }
  // Three similar vectors: the first merges into the second, that into the
  // third. The merge asks once before each vector.
  const std::vector<VectorSpec> specs = {{TA_LEFT_ALIGNED, {0}, 0, 400},
                                         {TA_LEFT_ALIGNED, {1}, 0, 400},
                                         {TA_LEFT_ALIGNED, {2}, 0, 400}};
  struct Case {
    int stop_at;
    bool finished;
    int asked;
    std::vector<int> box_counts;
  };
  const Case cases[] = {
      {1, false, 1, {1, 1, 1}},
      {2, false, 2, {2, 1}},
      {3, false, 3, {3}},
      {0, true, 3, {3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("stop at question " + std::to_string(c.stop_at));
    TabVector_LIST vectors;
    MakeVectors(specs, blobs, kUpright, &vectors);
    int asked = 0;
    const StopTest stop = [&] { return ++asked == c.stop_at; };
    EXPECT_EQ(TabVector::MergeSimilarTabVectors(kUpright, &vectors, nullptr, stop), c.finished);
    EXPECT_EQ(asked, c.asked);
    std::vector<int> counts;
    TabVector_IT it(&vectors);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      counts.push_back(it.data()->BoxCount());
    }
    EXPECT_EQ(counts, c.box_counts);
  }
}

TEST(TabVectorPartners, AddOnlyRefusesARepeatOfTheLast) {
  TabVector *v = BareVector(TA_LEFT_ALIGNED, 0, 0, 100, 0, 100);
  TabVector *p = BareVector(TA_RIGHT_ALIGNED, 50, 0, 100, 0, 100);
  TabVector *q = BareVector(TA_RIGHT_ALIGNED, 60, 0, 100, 0, 100);
  TabVector *sep = BareVector(TA_SEPARATOR, 70, 0, 100, 0, 100);
  v->AddPartner(p);
  v->AddPartner(p);
  EXPECT_EQ(v->partners()->length(), 1);
  EXPECT_EQ(v->GetSinglePartner(), p);
  v->AddPartner(q);
  v->AddPartner(p);
  EXPECT_EQ(v->partners()->length(), 3);
  EXPECT_EQ(v->GetSinglePartner(), nullptr);
  v->AddPartner(sep);
  sep->AddPartner(v);
  EXPECT_EQ(v->partners()->length(), 3);
  EXPECT_FALSE(sep->HasPartners());
  EXPECT_TRUE(v->IsAPartner(q));
  EXPECT_FALSE(v->IsAPartner(sep));
  for (TabVector *t : {v, p, q, sep}) {
    delete t;
  }
}

TEST(TabVectorPartners, DeleteReplacesOrDrops) {
  TabVector *v = BareVector(TA_LEFT_ALIGNED, 0, 0, 100, 0, 100);
  TabVector *r = BareVector(TA_LEFT_ALIGNED, 2, 0, 100, 0, 100);
  TabVector *p = BareVector(TA_RIGHT_ALIGNED, 50, 0, 100, 0, 100);
  TabVector *q = BareVector(TA_RIGHT_ALIGNED, 60, 0, 100, 0, 100);
  // p already lists r; q does not.
  v->AddPartner(p);
  v->AddPartner(q);
  p->AddPartner(v);
  p->AddPartner(r);
  r->AddPartner(p);
  q->AddPartner(v);
  v->Delete(r);
  EXPECT_EQ(p->partners()->length(), 1);
  EXPECT_TRUE(p->IsAPartner(r));
  EXPECT_EQ(q->GetSinglePartner(), r);
  EXPECT_TRUE(r->IsAPartner(q));
  EXPECT_EQ(r->partners()->length(), 2);
  // Without a replacement the partner simply loses the vector.
  TabVector *w = BareVector(TA_LEFT_ALIGNED, 5, 0, 100, 0, 100);
  w->AddPartner(q);
  q->AddPartner(w);
  w->Delete(nullptr);
  EXPECT_EQ(q->GetSinglePartner(), r);
  for (TabVector *t : {r, p, q}) {
    delete t;
  }
}

TEST(TabVectorConstraints, ListNeverCompatibleWithItself) {
  TabVector *v = BareVector(TA_LEFT_ALIGNED, 0, 10, 100, 0, 150);
  v->SetupConstraints();
  EXPECT_FALSE(TabConstraint::CompatibleConstraints(v->top_constraints(), v->top_constraints()));
  EXPECT_FALSE(TabConstraint::CompatibleConstraints(v->top_constraints(), v->bottom_constraints()));
  v->ApplyConstraints();
  // Top range [100, 150] gives 125, bottom range [0, 10] gives 5.
  EXPECT_EQ(v->end().y(), 125);
  EXPECT_EQ(v->start().y(), 5);
  EXPECT_EQ(v->top_constraints(), nullptr);
  EXPECT_EQ(v->bottom_constraints(), nullptr);
  delete v;
}

TEST(TabVectorConstraints, InvertedRangeStillApplies) {
  // Extended maximum below the end: the end moves to the truncated midpoint.
  TabVector *v = BareVector(TA_LEFT_ALIGNED, 0, 10, 101, 0, 90);
  v->SetupConstraints();
  v->ApplyConstraints();
  EXPECT_EQ(v->end().y(), 95);
  delete v;
}

TEST(TabVectorConstraints, PartnersMeetAtOneHeight) {
  // v's bottom meets p's bottom, p's top meets q's bottom, v's top meets q's top.
  TabVector *v = BareVector(TA_LEFT_ALIGNED, 0, 10, 300, 0, 320);
  TabVector *p = BareVector(TA_RIGHT_ALIGNED, 100, 20, 140, 0, 160);
  TabVector *q = BareVector(TA_RIGHT_ALIGNED, 110, 150, 290, 130, 310);
  v->AddPartner(p);
  v->AddPartner(q);
  for (TabVector *t : {v, p, q}) {
    t->SetupConstraints();
  }
  v->SetupPartnerConstraints();
  EXPECT_EQ(v->bottom_constraints(), p->bottom_constraints());
  EXPECT_EQ(p->top_constraints(), q->bottom_constraints());
  EXPECT_EQ(v->top_constraints(), q->top_constraints());
  for (TabVector *t : {v, p, q}) {
    t->ApplyConstraints();
  }
  // Bottoms: [0, 10] and [0, 20] give 5; p top [140, 160] and q bottom
  // [130, 150] give 145; tops [300, 320] and [290, 310] give 305.
  EXPECT_EQ(v->start().y(), 5);
  EXPECT_EQ(p->start().y(), 5);
  EXPECT_EQ(p->end().y(), 145);
  EXPECT_EQ(q->start().y(), 145);
  EXPECT_EQ(q->end().y(), 305);
  EXPECT_EQ(v->end().y(), 305);
  for (TabVector *t : {v, p, q}) {
    delete t;
  }
}

TEST(TabVectorConstraints, IncompatibleRangesStaySeparate) {
  TabVector *v = BareVector(TA_LEFT_ALIGNED, 0, 10, 100, 0, 110);
  TabVector *p = BareVector(TA_RIGHT_ALIGNED, 50, 200, 300, 150, 320);
  v->SetupConstraints();
  p->SetupConstraints();
  v->SetupPartnerConstraints(p);
  EXPECT_NE(v->bottom_constraints(), p->bottom_constraints());
  EXPECT_NE(v->top_constraints(), p->top_constraints());
  v->ApplyConstraints();
  p->ApplyConstraints();
  delete v;
  delete p;
}

TEST(TabVectorConstraints, PartnerWithoutListsIsReportedAndSkipped) {
  TabVector *v = BareVector(TA_LEFT_ALIGNED, 0, 10, 100, 0, 110);
  TabVector *p = BareVector(TA_RIGHT_ALIGNED, 50, 10, 100, 0, 110);
  v->AddPartner(p);
  v->SetupConstraints();
  ::testing::internal::CaptureStderr();
  v->SetupPartnerConstraints();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Impossible: has no constraints"), std::string::npos);
  EXPECT_NE(err.find("This vector has it as a partner"), std::string::npos);
  v->ApplyConstraints();
  delete v;
  delete p;
}

TEST(TabVectorGeometry, RotateKeepsPointingUp) {
  TabVector *v = BareVector(TA_LEFT_ALIGNED, 10, 0, 100, 0, 100);
  v->Rotate(FCOORD(0.0f, 1.0f));
  EXPECT_EQ(v->start(), ICOORD(-100, 10));
  EXPECT_EQ(v->end(), ICOORD(0, 10));
  EXPECT_EQ(v->sort_key(), 10);
  delete v;
}

TEST(TabVectorGeometry, ReflectSwapsSides) {
  const std::pair<TabAlignment, TabAlignment> pairs[] = {{TA_LEFT_ALIGNED, TA_RIGHT_ALIGNED},
                                                         {TA_LEFT_RAGGED, TA_RIGHT_RAGGED},
                                                         {TA_RIGHT_ALIGNED, TA_LEFT_ALIGNED},
                                                         {TA_RIGHT_RAGGED, TA_LEFT_RAGGED},
                                                         {TA_CENTER, TA_CENTER},
                                                         {TA_SEPARATOR, TA_SEPARATOR}};
  for (auto [from, to] : pairs) {
    TabVector *v = BareVector(from, 10, 0, 100, 0, 100);
    v->ReflectInYAxis();
    EXPECT_EQ(v->alignment(), to);
    EXPECT_EQ(v->start().x(), -10);
    EXPECT_EQ(v->sort_key(), -10);
    delete v;
  }
}

TEST(TabVectorGeometry, XAtYAndMovingEnds) {
  TabVector *v = BareVector(TA_LEFT_ALIGNED, 0, 0, 100, 0, 100);
  v->set_end(ICOORD(10, 100));
  EXPECT_EQ(v->XAtY(50), 5);
  EXPECT_EQ(v->XAtY(-15), -1);
  v->SetYEnd(200);
  EXPECT_EQ(v->end(), ICOORD(20, 200));
  v->SetYStart(-100);
  EXPECT_EQ(v->start(), ICOORD(-10, -100));
  EXPECT_EQ(TabVector::XAtY(ICOORD(1, 10), 30, 20), 5);
  EXPECT_EQ(TabVector::XAtY(ICOORD(1, 0), 30, 20), 30);
  EXPECT_EQ(TabVector::SortKey(ICOORD(1, 10), 5, 20), 30);
  delete v;
}

TEST(TabVectorBoxes, ExtendToBoxKeepsTopOrder) {
  BoxList boxes;
  BLOBNBOX *low = boxes.Add(0, 0, 10, 10);
  BLOBNBOX *high = boxes.Add(0, 40, 10, 50);
  BLOBNBOX *mid = boxes.Add(0, 20, 10, 30);
  BLOBNBOX *level = boxes.Add(0, 45, 10, 50);
  BLOBNBOX *top = boxes.Add(0, 60, 10, 70);
  TabVector *v = ForcedVector(TA_LEFT_ALIGNED, {low, high});
  EXPECT_FALSE(v->needs_refit());
  v->ExtendToBox(high);
  v->ExtendToBox(low);
  EXPECT_EQ(v->BoxCount(), 2);
  EXPECT_FALSE(v->needs_refit());
  v->ExtendToBox(mid);
  v->ExtendToBox(level);
  v->ExtendToBox(top);
  EXPECT_TRUE(v->needs_refit());
  std::vector<BLOBNBOX *> order;
  BLOBNBOX_C_IT it(v->boxes());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    order.push_back(it.data());
  }
  EXPECT_EQ(order, (std::vector<BLOBNBOX *>{low, mid, level, high, top}));
  delete v;
}

TEST(TabVectorPrint, LineNamesAlignmentAndCounts) {
  TabVector *v = BareVector(TA_RIGHT_RAGGED, 7, 1, 99, 0, 100);
  ::testing::internal::CaptureStderr();
  v->Print("Here");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Here Right Ragged (7,1)->(7,99) w=0 s=0, sort key=7, boxes=0, partners=0\n");
  delete v;
}

TEST(TabVectorShallowCopy, KeepsGeometryOnly) {
  TabVector *v = BareVector(TA_SEPARATOR, 7, 1, 99, -5, 105);
  v->set_intersects_other_lines(true);
  TabVector *p = BareVector(TA_LEFT_ALIGNED, 0, 1, 99, -5, 105);
  TabVector *copy = v->ShallowCopy();
  EXPECT_EQ(copy->start(), v->start());
  EXPECT_EQ(copy->end(), v->end());
  EXPECT_EQ(copy->alignment(), TA_SEPARATOR);
  EXPECT_EQ(copy->extended_ymin(), -5);
  EXPECT_EQ(copy->extended_ymax(), 105);
  EXPECT_TRUE(copy->intersects_other_lines());
  EXPECT_EQ(copy->sort_key(), 0);
  EXPECT_FALSE(copy->needs_refit());
  delete copy;
  delete v;
  delete p;
}

// Two partner vectors bounding a column of boxes stacked one above another.
struct VerticalLine {
  BoxList boxes;
  TabVector *left = nullptr;
  TabVector *right = nullptr;
  VerticalLine(int count, int gap, BlobRegionType type) {
    std::vector<BLOBNBOX *> blobs;
    for (int i = 0; i < count; ++i) {
      BLOBNBOX *blob = boxes.Add(100, i * (20 + gap), 120, i * (20 + gap) + 20);
      blob->set_region_type(type);
      blobs.push_back(blob);
    }
    left = ForcedVector(TA_LEFT_ALIGNED, blobs);
    right = ForcedVector(TA_RIGHT_ALIGNED, blobs);
    left->AddPartner(right);
    right->AddPartner(left);
  }
  ~VerticalLine() {
    delete left;
    delete right;
  }
};

TEST(TabVectorVerticalText, ClosePartnersWithSharedBoxes) {
  VerticalLine tight(5, 4, BRT_UNKNOWN);
  EXPECT_EQ(tight.left->VerticalTextlinePartner(), tight.right);
  // Gaps above half the mean width (10) are not one line.
  VerticalLine loose(5, 11, BRT_UNKNOWN);
  EXPECT_EQ(loose.left->VerticalTextlinePartner(), nullptr);
  // Non-text boxes never match.
  VerticalLine images(5, 4, BRT_RECTIMAGE);
  EXPECT_EQ(images.left->VerticalTextlinePartner(), nullptr);
  // One box gives no gaps at all.
  VerticalLine single(1, 4, BRT_TEXT);
  EXPECT_EQ(single.left->VerticalTextlinePartner(), nullptr);
}

TEST(TabVectorVerticalText, PartnersAtOneXGiveNull) {
  BoxList boxes;
  BLOBNBOX *a = boxes.Add(100, 0, 120, 20);
  BLOBNBOX *b = boxes.Add(100, 24, 120, 44);
  TabVector *v = ForcedVector(TA_LEFT_ALIGNED, {a, b});
  TabVector *p = ForcedVector(TA_LEFT_RAGGED, {a, b});
  v->AddPartner(p);
  EXPECT_EQ(v->VerticalTextlinePartner(), nullptr);
  delete v;
  delete p;
}

TEST(TabVectorVerticalText, ThresholdsComeFromTheParameters) {
  VerticalLine loose(5, 11, BRT_UNKNOWN);
  ScopedParam<DoubleParam, double> gap(textord_tabvector_vertical_gap_fraction, 0.6);
  EXPECT_EQ(loose.left->VerticalTextlinePartner(), loose.right);
  ScopedParam<DoubleParam, double> ratio(textord_tabvector_vertical_box_ratio, 1.3);
  EXPECT_EQ(loose.left->VerticalTextlinePartner(), nullptr);
}

// The tab finder whose gutter measurements evaluation calls back.
class TabVectorEvaluate : public ::testing::Test {
 protected:
  TabVectorEvaluate() : finder_(10, ICOORD(0, 0), ICOORD(1000, 1000), &none_, 0, 1, 300) {}
  TabVector_LIST none_;
  BoxList boxes_;
  TabFind finder_;
};

TEST_F(TabVectorEvaluate, VectorSqueezedToNoLengthScoresZero) {
  // Boxes out of height order: the first good box's bottom is the last good
  // box's top, so the vector ends with no length.
  BLOBNBOX *upper = boxes_.Add(10, 60, 20, 70);
  BLOBNBOX *lower = boxes_.Add(10, 50, 20, 60);
  // Neighbours overlapping the boxes keep both good.
  finder_.InsertBBox(true, true, boxes_.Add(12, 60, 40, 70));
  finder_.InsertBBox(true, true, boxes_.Add(12, 50, 40, 60));
  BLOBNBOX_CLIST points;
  BLOBNBOX_C_IT it(&points);
  it.add_to_end(upper);
  it.add_to_end(lower);
  TabVector v(0, 1000, TA_LEFT_ALIGNED, &points);
  v.set_start(ICOORD(10, 50));
  v.set_end(ICOORD(10, 70));
  v.Evaluate(kUpright, &finder_);
  EXPECT_EQ(v.start().y(), v.end().y());
  EXPECT_EQ(v.percent_score(), 0);
  EXPECT_EQ(v.BoxCount(), 2);
}

TEST_F(TabVectorEvaluate, ZeroLengthIsReportedAtAnyLevel) {
  TabVector *v = BareVector(TA_LEFT_ALIGNED, 10, 50, 50, 0, 100);
  ::testing::internal::CaptureStderr();
  v->Evaluate(kUpright, &finder_);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("Zero length in evaluate Left Aligned", 0), 0u) << err;
  EXPECT_EQ(v->percent_score(), 0);
  EXPECT_FALSE(v->needs_evaluation());
  delete v;
}

TEST_F(TabVectorEvaluate, ColumnWithClearGutterScoresFull) {
  // Lines of a column at x = 100 with words to their right, nothing left.
  std::vector<BLOBNBOX *> column;
  for (int i = 0; i < 6; ++i) {
    int bottom = 100 + i * 30;
    BLOBNBOX *first = boxes_.Add(100, bottom, 120, bottom + 20);
    finder_.InsertBBox(true, true, first);
    finder_.InsertBBox(true, true, boxes_.Add(124, bottom, 150, bottom + 20));
    column.push_back(first);
  }
  TabVector *v = ForcedVector(TA_LEFT_ALIGNED, column);
  v->Evaluate(kUpright, &finder_);
  EXPECT_EQ(v->BoxCount(), 6);
  EXPECT_EQ(v->percent_score(), 100);
  EXPECT_EQ(v->start(), ICOORD(100, 100));
  EXPECT_EQ(v->end(), ICOORD(100, 270));
  delete v;
}

TEST_F(TabVectorEvaluate, BlockedGutterRemovesEveryBox) {
  // A blob right up against each box's left: no gutter anywhere.
  std::vector<BLOBNBOX *> column;
  for (int i = 0; i < 4; ++i) {
    int bottom = 100 + i * 30;
    BLOBNBOX *first = boxes_.Add(100, bottom, 120, bottom + 20);
    finder_.InsertBBox(true, true, first);
    finder_.InsertBBox(true, true, boxes_.Add(124, bottom, 150, bottom + 20));
    finder_.InsertBBox(true, true, boxes_.Add(80, bottom, 98, bottom + 20));
    column.push_back(first);
  }
  TabVector *v = ForcedVector(TA_LEFT_ALIGNED, column);
  v->Evaluate(kUpright, &finder_);
  EXPECT_EQ(v->BoxCount(), 0);
  EXPECT_EQ(v->percent_score(), 0);
  delete v;
}

TEST_F(TabVectorEvaluate, OneBadBoxIsDroppedAndTheRestRefitted) {
  std::vector<BLOBNBOX *> column;
  BLOBNBOX *bad = nullptr;
  for (int i = 0; i < 6; ++i) {
    int bottom = 100 + i * 30;
    BLOBNBOX *first = boxes_.Add(100, bottom, 120, bottom + 20);
    finder_.InsertBBox(true, true, first);
    finder_.InsertBBox(true, true, boxes_.Add(124, bottom, 150, bottom + 20));
    if (i == 5) {
      finder_.InsertBBox(true, true, boxes_.Add(80, bottom, 98, bottom + 20));
      bad = first;
    }
    column.push_back(first);
  }
  TabVector *v = ForcedVector(TA_LEFT_ALIGNED, column);
  v->Evaluate(kUpright, &finder_);
  EXPECT_EQ(v->BoxCount(), 5);
  BLOBNBOX_C_IT it(v->boxes());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EXPECT_NE(it.data(), bad);
  }
  EXPECT_EQ(v->end(), ICOORD(100, 240));
  EXPECT_FALSE(v->needs_refit());
  EXPECT_FALSE(v->needs_evaluation());
  EXPECT_GT(v->percent_score(), 90);
  delete v;
}

// Six lines of 20-pixel glyph boxes 6 apart, a blank leaving blank pixels
// between boxes and the tenth place of every line ('|') a gap of gutter
// pixels; each line's box after that gap starts the vector.
TabVector *VectorAfterTenthPlace(int blank, int gutter, BoxList *boxes, TabFind *finder) {
  const char *const kLines[] = {"xxx xxxxx|xxxx xxxxx", "xxxxxx xx|xxx xxxxxx",
                                "xx xxxxxx|xxxxx xxxx", "xxxxx xxx|xx xxxxxxx",
                                "xxxx xxxx|xxxxxx xxx", "xxxxxxx x|xxxx xxxxx"};
  std::vector<BLOBNBOX *> starts;
  for (int i = 0; i < 6; ++i) {
    const int bottom = 100 + i * 30;
    int x = 100;
    int gap = 0;
    for (const char *c = kLines[i]; *c != '\0'; ++c) {
      if (*c != 'x') {
        gap = *c == '|' ? gutter : blank;
        continue;
      }
      x += gap;
      BLOBNBOX *box = boxes->Add(x, bottom, x + 20, bottom + 20);
      finder->InsertBBox(true, true, box);
      if (gap == gutter && c[-1] == '|') {
        starts.push_back(box);
      }
      x += 20;
      gap = 6;
    }
  }
  return ForcedVector(TA_LEFT_ALIGNED, starts);
}

TEST_F(TabVectorEvaluate, AGutterNoWiderThanTheLinesBlanksIsNoTab) {
  struct Case {
    int blank;
    int gutter;
    int boxes; // left on the vector
  } const cases[] = {
      {32, 32, 0}, // fixed pitch: a run of ordinary blanks down the lines
      {12, 32, 6}, // a narrow gutter beside lines of tighter blanks
      {32, 60, 6}, // a gutter over twice the box height
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("blank " + std::to_string(c.blank) + " gutter " + std::to_string(c.gutter));
    BoxList boxes;
    TabFind finder(10, ICOORD(0, 0), ICOORD(1000, 1000), &none_, 0, 1, 300);
    TabVector *v = VectorAfterTenthPlace(c.blank, c.gutter, &boxes, &finder);
    ASSERT_EQ(v->BoxCount(), 6);
    v->Evaluate(kUpright, &finder);
    EXPECT_EQ(v->BoxCount(), c.boxes);
    EXPECT_EQ(v->percent_score() > 0, c.boxes > 0);
    delete v;
  }
}

} // namespace
} // namespace zorvangel
