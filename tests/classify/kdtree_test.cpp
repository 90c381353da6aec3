// The search tree of the clusterer: branching, circular and non-essential
// dimensions, nearest neighbours against a brute-force answer, deletion, and
// trees far deeper than the call stack could walk.
#include "kdtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace zorvangel {
namespace {

PARAM_DESC Linear(bool essential = true) {
  return PARAM_DESC{false, !essential, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f};
}
PARAM_DESC Circular(float min, float max) {
  return PARAM_DESC{true, false, min, max, max - min, (max - min) / 2, (max + min) / 2};
}

// Distinct stand-ins for the clusters the tree carries: it never looks at
// them.
CLUSTER *Tag(int i) {
  static char slots[1 << 16];
  return reinterpret_cast<CLUSTER *>(&slots[i]);
}
int TagIndex(const void *data) {
  return static_cast<int>(static_cast<const char *>(data) - reinterpret_cast<char *>(Tag(0)));
}

std::vector<int> visited;
std::vector<int> visited_levels;
void Record(ClusteringContext *, CLUSTER *data, int32_t level) {
  visited.push_back(TagIndex(data));
  visited_levels.push_back(level);
}
std::vector<int> WalkOrder(KDTREE *tree) {
  visited.clear();
  visited_levels.clear();
  KDWalk(tree, Record, nullptr);
  return visited;
}

struct Answer {
  int count = 0;
  std::vector<void *> data;
  std::vector<float> distances;
};
Answer Nearest(KDTREE *tree, std::vector<float> query, int k) {
  Answer a;
  a.data.assign(std::max(k, 1), nullptr);
  a.distances.assign(std::max(k, 1), -1.0f);
  KDNearestNeighborSearch(tree, query.data(), k, 0.0f, &a.count, a.data.data(), a.distances.data());
  return a;
}

TEST(KDTreeTest, LinearDimensionsAreUnboundedAndCircularOnesKeepTheirRange) {
  PARAM_DESC desc[2] = {Linear(), Circular(0.0f, 2.0f)};
  desc[0].Min = 5.0f; // ignored for a linear dimension
  KDTREE *tree = MakeKDTree(2, desc);
  EXPECT_EQ(tree->KeyDesc[0].Min, -FLT_MAX);
  EXPECT_EQ(tree->KeyDesc[0].Max, FLT_MAX);
  EXPECT_EQ(tree->KeyDesc[0].Range, 0.0f);
  EXPECT_EQ(tree->KeyDesc[1].Range, 2.0f);
  EXPECT_EQ(tree->KeyDesc[1].HalfRange, 1.0f);
  EXPECT_EQ(tree->KeyDesc[1].MidRange, 1.0f);
  EXPECT_TRUE(tree->KeyDesc[1].Circular);
  delete tree;
}

TEST(KDTreeTest, StoringBranchesOnAlternatingDimensionsAndTightensTheBounds) {
  PARAM_DESC desc[2] = {Linear(), Linear()};
  KDTREE *tree = MakeKDTree(2, desc);
  float a[2] = {0.5f, 0.5f};
  float b[2] = {0.5f, 0.2f}; // equal in x: goes right
  float c[2] = {0.3f, 0.9f}; // left of a
  float d[2] = {0.7f, 0.1f}; // right of a, then left of b in y
  KDStore(tree, a, Tag(0));
  KDStore(tree, b, Tag(1));
  KDStore(tree, c, Tag(2));
  KDStore(tree, d, Tag(3));
  KDNODE *root = tree->Root.Left;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Data, Tag(0));
  EXPECT_EQ(root->BranchPoint, 0.5f);
  ASSERT_NE(root->Right, nullptr);
  EXPECT_EQ(root->Right->Data, Tag(1));
  EXPECT_EQ(root->Right->BranchPoint, 0.2f); // b splits on y
  ASSERT_NE(root->Left, nullptr);
  EXPECT_EQ(root->Left->Data, Tag(2));
  ASSERT_NE(root->Right->Left, nullptr);
  EXPECT_EQ(root->Right->Left->Data, Tag(3));
  // Left bound raised to the largest x on the left, right bound lowered to
  // the smallest x on the right.
  EXPECT_EQ(root->LeftBranch, 0.3f);
  EXPECT_EQ(root->RightBranch, 0.5f);
  EXPECT_EQ(root->Right->LeftBranch, 0.1f);
  EXPECT_EQ(root->Right->RightBranch, FLT_MAX);
  EXPECT_EQ(WalkOrder(tree), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(visited_levels, (std::vector<int>{0, 1, 1, 0}));
  delete tree;
}

TEST(KDTreeTest, DistancesWrapInCircularDimensionsAndSkipNonEssentialOnes) {
  struct Case {
    PARAM_DESC desc[2];
    float p1[2];
    float p2[2];
    float expected;
  };
  const Case cases[] = {
      {{Circular(0, 1), Linear()}, {0.05f, 0.0f}, {0.95f, 0.0f}, 0.1f},
      {{Circular(0, 1), Linear()}, {0.2f, 0.0f}, {0.5f, 0.4f}, 0.5f},
      {{Linear(false), Linear()}, {0.0f, 0.3f}, {100.0f, 0.7f}, 0.4f},
      {{Linear(), Linear()}, {0.0f, 0.0f}, {0.3f, 0.4f}, 0.5f},
  };
  for (const Case &c : cases) {
    PARAM_DESC desc[2] = {c.desc[0], c.desc[1]};
    float p1[2] = {c.p1[0], c.p1[1]};
    float p2[2] = {c.p2[0], c.p2[1]};
    EXPECT_NEAR(ComputeDistance(2, desc, p1, p2), c.expected, 1e-6);
    EXPECT_NEAR(DistanceSquared(2, desc, p1, p2), c.expected * c.expected, 1e-6);
  }
  PARAM_DESC desc[1] = {Linear()};
  float p[1] = {1.0f};
  float q[1] = {4.0f};
  EXPECT_EQ(ComputeDistance(0, desc, p, q), 0.0f);
}

TEST(KDTreeTest, NonEssentialDimensionsTakeNoPartInBranching) {
  PARAM_DESC desc[3] = {Linear(false), Linear(), Linear()};
  KDTREE *tree = MakeKDTree(3, desc);
  float a[3] = {9.0f, 0.5f, 0.5f};
  float b[3] = {-9.0f, 0.6f, 0.1f};
  float c[3] = {0.0f, 0.6f, 0.2f};
  KDStore(tree, a, Tag(0));
  KDStore(tree, b, Tag(1));
  KDStore(tree, c, Tag(2));
  KDNODE *root = tree->Root.Left;
  EXPECT_EQ(root->BranchPoint, 0.5f); // dimension 1, not 0
  ASSERT_NE(root->Right, nullptr);
  EXPECT_EQ(root->Right->BranchPoint, 0.1f); // then dimension 2
  ASSERT_NE(root->Right->Right, nullptr);
  EXPECT_EQ(root->Right->Right->BranchPoint, 0.6f); // and back to 1
  WalkOrder(tree);
  EXPECT_EQ(visited_levels, (std::vector<int>{1, 2, 1}));
  // Dimension 0 does not count: b and c are 0.1 apart.
  Answer near = Nearest(tree, {1000.0f, 0.6f, 0.1f}, 1);
  ASSERT_EQ(near.count, 1);
  EXPECT_EQ(near.data[0], Tag(1));
  EXPECT_EQ(near.distances[0], 0.0f);
  delete tree;
}

TEST(KDTreeTest, SmallTreesAnswerWhatTheyHold) {
  PARAM_DESC desc[1] = {Linear()};
  KDTREE *tree = MakeKDTree(1, desc);
  EXPECT_EQ(Nearest(tree, {0.0f}, 2).count, 0);
  EXPECT_TRUE(WalkOrder(tree).empty());
  float a[1] = {0.25f};
  KDStore(tree, a, Tag(7));
  Answer one = Nearest(tree, {1.0f}, 2);
  ASSERT_EQ(one.count, 1);
  EXPECT_EQ(one.data[0], Tag(7));
  EXPECT_FLOAT_EQ(one.distances[0], 0.75f);
  // k below 1 counts as 1.
  EXPECT_EQ(Nearest(tree, {1.0f}, 0).count, 1);
  delete tree;
}

// Entries whose squared distance from the query is beyond float's range
// are still found while the buffer has room: they may be all that is left.
TEST(KDTreeTest, AQueryFindsItsEntriesHoweverFarTheyAre) {
  PARAM_DESC desc[2] = {Linear(), Linear()};
  KDTREE *tree = MakeKDTree(2, desc);
  float keys[3][2] = {{0.0f, 0.0f}, {3e38f, 0.0f}, {0.0f, -2e19f}};
  for (int i = 0; i < 3; ++i) {
    KDStore(tree, keys[i], Tag(i));
  }
  for (const std::vector<float> &query :
       std::vector<std::vector<float>>{{-3e38f, 0.0f}, {0.0f, 2e19f}, {3e38f, 1e20f}}) {
    Answer a = Nearest(tree, query, 3);
    ASSERT_EQ(a.count, 3) << query[0] << " " << query[1];
    std::vector<int> found;
    for (int i = 0; i < a.count; ++i) {
      found.push_back(TagIndex(a.data[i]));
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int>{0, 1, 2}));
  }
  delete tree;
}

TEST(KDTreeTest, OfTwoEntriesAtEqualDistanceTheFirstVisitedStays) {
  PARAM_DESC desc[1] = {Linear()};
  KDTREE *tree = MakeKDTree(1, desc);
  float a[1] = {0.4f};
  float b[1] = {0.6f};
  KDStore(tree, a, Tag(1));
  KDStore(tree, b, Tag(2));
  // The root is visited first; the other one is no closer.
  Answer near = Nearest(tree, {0.5f}, 1);
  ASSERT_EQ(near.count, 1);
  EXPECT_EQ(near.data[0], Tag(1));
  delete tree;
}

TEST(KDTreeTest, DeletingNeedsBothTheKeyAndTheDataPointer) {
  PARAM_DESC desc[2] = {Linear(), Linear()};
  KDTREE *tree = MakeKDTree(2, desc);
  float a[2] = {0.5f, 0.5f};
  float same_values[2] = {0.5f, 0.5f};
  KDStore(tree, a, Tag(0));
  KDDelete(tree, a, Tag(1));
  KDDelete(tree, same_values, Tag(0));
  EXPECT_EQ(WalkOrder(tree), (std::vector<int>{0}));
  KDDelete(tree, a, Tag(0));
  EXPECT_EQ(tree->Root.Left, nullptr);
  EXPECT_EQ(Nearest(tree, {0.5f, 0.5f}, 2).count, 0);
  delete tree;
}

// A random tree of circular and linear dimensions answers every query as a
// brute-force scan does, also after inner nodes were deleted.
TEST(KDTreeTest, NearestNeighboursMatchABruteForceScan) {
  PARAM_DESC desc[4] = {Linear(), Circular(0.0f, 1.0f), Linear(false), Circular(-1.0f, 1.0f)};
  KDTREE *tree = MakeKDTree(4, desc);
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const int kPoints = 400;
  std::vector<std::vector<float>> keys(kPoints, std::vector<float>(4));
  std::vector<bool> present(kPoints, true);
  for (int i = 0; i < kPoints; ++i) {
    keys[i] = {unit(random), unit(random), unit(random) * 50, unit(random) * 2 - 1};
    if (i % 10 == 0) {
      keys[i][0] = 0.5f; // ties on the first split
    }
    KDStore(tree, keys[i].data(), Tag(i));
  }
  // Delete a few entries, the root among them, so re-insertion is covered.
  for (int i : {0, 3, 17, 99, 250}) {
    KDDelete(tree, keys[i].data(), Tag(i));
    present[i] = false;
  }
  std::vector<int> order = WalkOrder(tree);
  std::sort(order.begin(), order.end());
  std::vector<int> expected_order;
  for (int i = 0; i < kPoints; ++i) {
    if (present[i]) {
      expected_order.push_back(i);
    }
  }
  EXPECT_EQ(order, expected_order);

  for (int q = 0; q < 100; ++q) {
    std::vector<float> query = {unit(random), unit(random), 0.0f, unit(random) * 2 - 1};
    std::vector<float> brute;
    for (int i = 0; i < kPoints; ++i) {
      if (present[i]) {
        brute.push_back(std::sqrt(DistanceSquared(4, desc, query.data(), keys[i].data())));
      }
    }
    std::sort(brute.begin(), brute.end());
    Answer near = Nearest(tree, query, 3);
    ASSERT_EQ(near.count, 3);
    std::vector<float> got(near.distances.begin(), near.distances.end());
    std::sort(got.begin(), got.end());
    for (int j = 0; j < 3; ++j) {
      EXPECT_FLOAT_EQ(got[j], brute[j]) << "query " << q;
      int i = TagIndex(near.data[j]);
      EXPECT_TRUE(present[i]);
      EXPECT_FLOAT_EQ(near.distances[j],
                      std::sqrt(DistanceSquared(4, desc, query.data(), keys[i].data())));
    }
  }
  delete tree;
}

// A chain of equal keys as storing them one by one builds it: every node
// right of the one before, each bound but the last one's tight.
KDTREE *EqualKeyChain(int depth, float *key) {
  static PARAM_DESC desc[1] = {Linear()};
  KDTREE *tree = MakeKDTree(1, desc);
  KDNODE **link = &tree->Root.Left;
  for (int i = 0; i < depth; ++i) {
    auto *node = new KDNODE;
    node->Key = key;
    node->Data = Tag(i % 1000);
    node->BranchPoint = key[0];
    node->LeftBranch = -FLT_MAX;
    node->RightBranch = i + 1 < depth ? key[0] : FLT_MAX;
    *link = node;
    link = &node->Right;
  }
  return tree;
}

// Many equal keys make a chain as long as their count. A chain of 300,000
// nodes, built as storing would build it, is walked, searched, changed and
// destroyed without exhausting the call stack.
TEST(KDTreeTest, AChainOfThreeHundredThousandEqualKeysIsHandledWithoutRecursion) {
  const int kDepth = 300000;
  static float key[1] = {0.5f};
  KDTREE *tree = EqualKeyChain(kDepth, key);
  EXPECT_EQ(WalkOrder(tree).size(), static_cast<size_t>(kDepth));
  EXPECT_EQ(Nearest(tree, {0.5f}, 2).count, 2);
  Answer far = Nearest(tree, {3.0f}, 2);
  ASSERT_EQ(far.count, 2);
  EXPECT_FLOAT_EQ(far.distances[0], 2.5f);
  // An entry near the end: found along the chain, its one follower moved.
  float other[1] = {0.5f};
  KDStore(tree, other, Tag(1001));
  KDDelete(tree, other, Tag(1001));
  EXPECT_EQ(WalkOrder(tree).size(), static_cast<size_t>(kDepth));
  delete tree;
}

// Deleting the head of a long chain of equal keys stores every entry below
// it again. Each of them follows the one before down the chain, so storing
// them must not walk the chain once per entry (which would take hours
// here); the chain comes back exactly as storing builds it.
TEST(KDTreeTest, DeletingTheHeadOfALongChainOfEqualKeysRebuildsItInOnePass) {
  const int kDepth = 300000;
  static float key[1] = {0.5f};
  KDTREE *tree = EqualKeyChain(kDepth, key);
  KDDelete(tree, key, Tag(0));
  KDDelete(tree, key, Tag(1)); // the new head
  int count = 0;
  for (const KDNODE *node = tree->Root.Left; node != nullptr; node = node->Right, ++count) {
    ASSERT_EQ(node->Left, nullptr) << count;
    ASSERT_EQ(node->Data, Tag((count + 2) % 1000)) << count;
    ASSERT_EQ(node->LeftBranch, -FLT_MAX) << count;
    ASSERT_EQ(node->RightBranch, node->Right != nullptr ? key[0] : FLT_MAX) << count;
  }
  EXPECT_EQ(count, kDepth - 2);
  delete tree;
}

// Deletion as the tree's rules give it, without shortcuts: unlink the
// entry, reset its father's bound on that side, store every entry of its
// subtrees again (left subtree first, each in preorder) with KDStore and
// free it. The entry is found by a scan of the whole tree (each entry is
// held once here), which also gives its father's split dimension.
void DeleteByTheRules(KDTREE *tree, float *key, CLUSTER *data) {
  std::vector<int> essential;
  for (int i = 0; i < tree->KeySize; ++i) {
    if (!tree->KeyDesc[i].NonEssential) {
      essential.push_back(i);
    }
  }
  struct Place {
    KDNODE *father;
    KDNODE **link;
    int father_level; // -1 for the header
    size_t level_index;
  };
  std::vector<Place> places = {{&tree->Root, &tree->Root.Left, -1, 0}};
  Place found{};
  while (!places.empty() && found.link == nullptr) {
    Place place = places.back();
    places.pop_back();
    KDNODE *node = *place.link;
    if (node == nullptr) {
      continue;
    }
    if (node->Key == key && node->Data == data) {
      found = place;
      break;
    }
    const int level = essential[place.level_index];
    const size_t next = (place.level_index + 1) % essential.size();
    places.push_back({node, &node->Left, level, next});
    places.push_back({node, &node->Right, level, next});
  }
  ASSERT_NE(found.link, nullptr);
  KDNODE *removed = *found.link;
  *found.link = nullptr;
  if (found.father_level >= 0) {
    const PARAM_DESC &dim = tree->KeyDesc[found.father_level];
    if (found.link == &found.father->Left) {
      found.father->LeftBranch = dim.Min;
    } else {
      found.father->RightBranch = dim.Max;
    }
  }
  std::vector<KDNODE *> preorder;
  for (KDNODE *side : {removed->Left, removed->Right}) {
    std::vector<KDNODE *> stack = {side};
    while (!stack.empty()) {
      KDNODE *node = stack.back();
      stack.pop_back();
      if (node != nullptr) {
        preorder.push_back(node);
        stack.push_back(node->Right);
        stack.push_back(node->Left);
      }
    }
  }
  for (KDNODE *node : preorder) {
    KDStore(tree, node->Key, node->Data);
  }
  delete removed;
}

// The same shape, entries and bounds, to the bit.
void ExpectSameTree(const KDTREE *a, const KDTREE *b) {
  std::vector<std::pair<const KDNODE *, const KDNODE *>> stack = {{a->Root.Left, b->Root.Left}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    ASSERT_EQ(x == nullptr, y == nullptr);
    if (x == nullptr) {
      continue;
    }
    ASSERT_EQ(x->Key, y->Key);
    ASSERT_EQ(x->Data, y->Data);
    for (auto field : {&KDNODE::BranchPoint, &KDNODE::LeftBranch, &KDNODE::RightBranch}) {
      ASSERT_EQ(memcmp(&(x->*field), &(y->*field), sizeof(float)), 0) << TagIndex(x->Data);
    }
    stack.emplace_back(x->Left, y->Left);
    stack.emplace_back(x->Right, y->Right);
  }
}

// Trees of many repeated keys, mixed with distinct ones, in dimensions of
// every kind: deleting entries gives exactly the tree the rules give.
TEST(KDTreeTest, DeletingAmongRepeatedKeysGivesTheTreeOfTheRules) {
  const PARAM_DESC descs[][3] = {
      {Linear(), Linear(), Linear()},
      {Linear(false), Circular(0.0f, 1.0f), Linear()},
      {Circular(-1.0f, 1.0f), Linear(), Linear(false)},
  };
  for (const auto &desc : descs) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int kPoints = 1500;
    // Four keys repeated, or equal in only some dimensions, and distinct keys.
    const float kRepeated[4][3] = {
        {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.25f}, {0.0f, -0.0f, 0.5f}, {0.75f, 0.5f, 0.5f}};
    std::vector<std::vector<float>> keys(kPoints, std::vector<float>(3));
    KDTREE *tree = MakeKDTree(3, desc);
    KDTREE *rules = MakeKDTree(3, desc);
    for (int i = 0; i < kPoints; ++i) {
      int p = pick(random);
      if (p < 8) {
        keys[i].assign(kRepeated[p % 4], kRepeated[p % 4] + 3);
      } else {
        keys[i] = {unit(random), unit(random), unit(random)};
      }
      KDStore(tree, keys[i].data(), Tag(i));
      KDStore(rules, keys[i].data(), Tag(i));
    }
    std::vector<int> order(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), random);
    // Some deletions store the joined entry of the pair again, as the
    // clusterer does.
    for (int n = 0; n < 400; ++n) {
      int i = order[n];
      KDDelete(tree, keys[i].data(), Tag(i));
      DeleteByTheRules(rules, keys[i].data(), Tag(i));
      if (n % 3 == 0) {
        KDStore(tree, keys[i].data(), Tag(i));
        KDStore(rules, keys[i].data(), Tag(i));
      }
      ExpectSameTree(tree, rules);
      if (HasFatalFailure()) {
        delete tree;
        delete rules;
        return;
      }
    }
    delete tree;
    delete rules;
  }
}

} // namespace
} // namespace zorvangel
