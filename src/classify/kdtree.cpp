#include "kdtree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "errcode.h"
#include "helpers.h"

namespace zorvangel {

namespace {

// The split dimension of the real root: the first essential dimension (0
// when none is, so that a tree without one still terminates).
int FirstLevel(const KDTREE *tree) {
  for (int level = 0; level < tree->KeySize; ++level) {
    if (!tree->KeyDesc[level].NonEssential) {
      return level;
    }
  }
  return 0;
}

// The next essential dimension after level, counting cyclically.
int NextLevel(const KDTREE *tree, int level) {
  for (int step = 1; step <= tree->KeySize; ++step) {
    int next = (level + step) % tree->KeySize;
    if (!tree->KeyDesc[next].NonEssential) {
      return next;
    }
  }
  return 0;
}

void Walk(KDTREE *tree, KDWalkAction action, ClusteringContext *context, KDNODE *sub_tree,
          int32_t level) {
  std::vector<std::pair<KDNODE *, int32_t>> stack;
  if (sub_tree != nullptr) {
    stack.emplace_back(sub_tree, level);
  }
  while (!stack.empty()) {
    auto [node, node_level] = stack.back();
    stack.pop_back();
    action(context, node->Data, node_level);
    int32_t child_level = NextLevel(tree, node_level);
    // Right first on the stack, so the left subtree comes out first.
    if (node->Right != nullptr) {
      stack.emplace_back(node->Right, child_level);
    }
    if (node->Left != nullptr) {
      stack.emplace_back(node->Left, child_level);
    }
  }
}

// The node an entry was last stored in and that node's split dimension.
struct LastStored {
  KDNODE *node = nullptr;
  int level = 0;
};

// Every dimension equal (and none NaN).
bool SameKey(const KDTREE *tree, const float *a, const float *b) {
  for (int i = 0; i < tree->KeySize; ++i) {
    if (!(a[i] == b[i])) {
      return false;
    }
  }
  return true;
}

// Links node, whose key and data are set, into the tree as KDStore stores a
// new entry. When last is given it is the node the previous entry went
// into, with nothing stored or deleted since: an equal key takes that
// entry's path, changes none of the bounds on it and lands right of it, so
// it is linked there at once instead of walking down again. Many equal keys
// make a chain, which this keeps from costing its length per entry.
void Link(KDTREE *tree, KDNODE *node, LastStored *last) {
  const float *key = node->Key;
  int level;
  KDNODE **link;
  if (last != nullptr && last->node != nullptr && last->node->Left == nullptr &&
      last->node->Right == nullptr && SameKey(tree, last->node->Key, key)) {
    KDNODE *previous = last->node;
    if (key[last->level] < previous->RightBranch) {
      previous->RightBranch = key[last->level];
    }
    link = &previous->Right;
    level = NextLevel(tree, last->level);
  } else {
    level = FirstLevel(tree);
    link = &tree->Root.Left;
    while (*link != nullptr) {
      KDNODE *other = *link;
      if (key[level] < other->BranchPoint) {
        link = &other->Left;
        if (key[level] > other->LeftBranch) {
          other->LeftBranch = key[level];
        }
      } else {
        link = &other->Right;
        if (key[level] < other->RightBranch) {
          other->RightBranch = key[level];
        }
      }
      level = NextLevel(tree, level);
    }
  }
  node->BranchPoint = key[level];
  node->LeftBranch = tree->KeyDesc[level].Min;
  node->RightBranch = tree->KeyDesc[level].Max;
  node->Left = nullptr;
  node->Right = nullptr;
  *link = node;
  if (last != nullptr) {
    last->node = node;
    last->level = level;
  }
}

// Stores the entries of the subtree at nodes in preorder, continuing from
// the entry stored last. With reuse the subtree's own nodes are linked in
// (it must be detached from the tree); otherwise each entry gets a new node
// and the subtree is left as it was.
void StoreSubtree(KDTREE *tree, KDNODE *nodes, bool reuse, LastStored *last) {
  std::vector<KDNODE *> stack;
  if (nodes != nullptr) {
    stack.push_back(nodes);
  }
  while (!stack.empty()) {
    KDNODE *node = stack.back();
    stack.pop_back();
    if (node->Right != nullptr) {
      stack.push_back(node->Right);
    }
    if (node->Left != nullptr) {
      stack.push_back(node->Left);
    }
    KDNODE *stored = node;
    if (!reuse) {
      stored = new KDNODE;
      stored->Key = node->Key;
      stored->Data = node->Data;
    }
    Link(tree, stored, last);
  }
}

} // namespace

KDNODE::~KDNODE() {
  DeleteTreeWithoutRecursion(Left, &KDNODE::Left, &KDNODE::Right);
  DeleteTreeWithoutRecursion(Right, &KDNODE::Left, &KDNODE::Right);
}

KDResults::KDResults(int k)
    : capacity_(k < 1 ? 1 : k), keys_(capacity_, 0.0f), values_(capacity_, nullptr) {}

void KDResults::Offer(float key, CLUSTER *value) {
  if (count_ < capacity_) {
    keys_[count_] = key;
    values_[count_] = value;
    if (key > keys_[largest_]) {
      largest_ = count_;
    }
    ++count_;
  } else if (key < keys_[largest_]) {
    keys_[largest_] = key;
    values_[largest_] = value;
    for (int i = 0; i < count_; ++i) {
      if (keys_[i] > keys_[largest_]) {
        largest_ = i;
      }
    }
  }
}

float KDResults::Limit() const {
  return count_ < capacity_ ? FLT_MAX : keys_[largest_];
}

KDTreeSearch::KDTreeSearch(KDTREE *tree, float *query, int k)
    : tree_(tree),
      query_(query),
      box_lower_(tree->KeySize),
      box_upper_(tree->KeySize),
      results_(k) {}

void KDTreeSearch::Search(int *count, float *distances, void **results) {
  if (tree_->Root.Left == nullptr) {
    *count = 0;
    return;
  }
  for (int i = 0; i < tree_->KeySize; ++i) {
    box_lower_[i] = tree_->KeyDesc[i].Min;
    box_upper_[i] = tree_->KeyDesc[i].Max;
  }
  SearchRec(FirstLevel(tree_), tree_->Root.Left);
  int found = results_.Count();
  *count = found;
  for (int j = 0; j < found; ++j) {
    distances[j] = static_cast<float>(std::sqrt(results_.Key(j)));
    results[j] = results_.Value(j);
  }
}

void KDTreeSearch::SearchRec(int level, KDNODE *sub_tree) {
  // One step of the walk: visit a node, with a search-box bound narrowed on
  // the way in, or put a narrowed bound back on the way out. Children are
  // pushed after the step that restores their parent's bound, so the bound
  // stays narrowed for the whole subtree, exactly as a recursive walk would.
  struct Step {
    KDNODE *node; // null for a restoring step
    int level;
    float *bound; // the bound to set (visit) or restore; null for none
    float value;
  };
  std::vector<Step> stack;
  stack.push_back({sub_tree, level, nullptr, 0.0f});
  while (!stack.empty()) {
    Step step = stack.back();
    stack.pop_back();
    if (step.node == nullptr) {
      *step.bound = step.value;
      continue;
    }
    if (step.bound != nullptr) {
      stack.push_back({nullptr, 0, step.bound, *step.bound});
      *step.bound = step.value;
    }
    KDNODE *node = step.node;
    int node_level = step.level >= tree_->KeySize ? 0 : step.level;
    if (!BoxIntersectsSearch(box_lower_.data(), box_upper_.data())) {
      continue;
    }
    results_.Offer(DistanceSquared(tree_->KeySize, tree_->KeyDesc.data(), query_, node->Key),
                   node->Data);
    int next = NextLevel(tree_, node_level);
    Step left{node->Left, next, &box_upper_[node_level], node->LeftBranch};
    Step right{node->Right, next, &box_lower_[node_level], node->RightBranch};
    // The side searched first goes on the stack last.
    bool left_first = query_[node_level] < node->BranchPoint;
    const Step &first = left_first ? left : right;
    const Step &second = left_first ? right : left;
    if (second.node != nullptr) {
      stack.push_back(second);
    }
    if (first.node != nullptr) {
      stack.push_back(first);
    }
  }
}

bool KDTreeSearch::BoxIntersectsSearch(float *lower, float *upper) {
  // Until k entries are held every box is searched, however far away: a
  // squared distance beyond float's range must not hide the only entries
  // left, or a cluster would find no neighbour and never be joined.
  if (!results_.Full()) {
    return true;
  }
  const double limit = results_.Limit();
  double total = 0.0;
  for (int i = 0; i < tree_->KeySize; ++i) {
    const PARAM_DESC &dim = tree_->KeyDesc[i];
    if (dim.NonEssential) {
      continue;
    }
    float q = query_[i];
    float d = 0.0f;
    if (q < lower[i]) {
      d = lower[i] - q;
    } else if (q > upper[i]) {
      d = q - upper[i];
    }
    if (dim.Circular) {
      float span = dim.Max - dim.Min;
      if (q < lower[i]) {
        d = std::min(d, q + span - upper[i]);
      } else if (q > upper[i]) {
        d = std::min(d, lower[i] - (q - span));
      }
    }
    total += static_cast<double>(d) * d;
    if (total >= limit) {
      return false;
    }
  }
  return true;
}

KDTREE *MakeKDTree(int16_t KeySize, const PARAM_DESC KeyDesc[]) {
  ASSERT_HOST(KeySize >= 1);
  auto *tree = new KDTREE;
  tree->KeySize = KeySize;
  tree->KeyDesc.resize(KeySize);
  for (int i = 0; i < KeySize; i++) {
    PARAM_DESC &desc = tree->KeyDesc[i];
    desc.NonEssential = KeyDesc[i].NonEssential;
    desc.Circular = KeyDesc[i].Circular;
    if (KeyDesc[i].Circular) {
      desc.Min = KeyDesc[i].Min;
      desc.Max = KeyDesc[i].Max;
      desc.Range = KeyDesc[i].Max - KeyDesc[i].Min;
      desc.HalfRange = desc.Range / 2;
      desc.MidRange = (KeyDesc[i].Max + KeyDesc[i].Min) / 2;
    } else {
      desc.Min = -FLT_MAX;
      desc.Max = FLT_MAX;
      desc.Range = 0.0f;
      desc.HalfRange = 0.0f;
      desc.MidRange = 0.0f;
    }
  }
  return tree;
}

void KDStore(KDTREE *tree, float *Key, CLUSTER *Data) {
  auto *node = new KDNODE;
  node->Key = Key;
  node->Data = Data;
  Link(tree, node, nullptr);
}

void KDDelete(KDTREE *tree, float *Key, void *Data) {
  KDNODE *father = &tree->Root;
  int father_level = -1; // the header splits on nothing
  KDNODE *current = father->Left;
  int level = FirstLevel(tree);
  while (current != nullptr && !(current->Key == Key && current->Data == Data)) {
    father = current;
    father_level = level;
    current = Key[level] < current->BranchPoint ? current->Left : current->Right;
    level = NextLevel(tree, level);
  }
  if (current == nullptr) {
    return;
  }
  if (current == father->Left) {
    father->Left = nullptr;
    if (father_level >= 0) {
      father->LeftBranch = tree->KeyDesc[father_level].Min;
    }
  } else {
    father->Right = nullptr;
    if (father_level >= 0) {
      father->RightBranch = tree->KeyDesc[father_level].Max;
    }
  }
  // The subtrees' nodes are stored again as they are: the same entries in
  // the same order as new nodes would give, without a new node per entry.
  KDNODE *left = current->Left;
  KDNODE *right = current->Right;
  current->Left = nullptr;
  current->Right = nullptr;
  delete current;
  LastStored last;
  StoreSubtree(tree, left, true, &last);
  StoreSubtree(tree, right, true, &last);
}

void KDNearestNeighborSearch(KDTREE *tree, float *Query, int QuerySize, float /*MaxDistance*/,
                             int *NumberOfResults, void **NBuffer, float *DBuffer) {
  KDTreeSearch search(tree, Query, QuerySize);
  search.Search(NumberOfResults, DBuffer, NBuffer);
}

void KDWalk(KDTREE *tree, KDWalkAction action, ClusteringContext *context) {
  if (tree->Root.Left != nullptr) {
    Walk(tree, action, context, tree->Root.Left, FirstLevel(tree));
  }
}

void InsertNodes(KDTREE *tree, KDNODE *nodes) {
  LastStored last;
  StoreSubtree(tree, nodes, false, &last);
}

float DistanceSquared(int k, PARAM_DESC *dim, float *p1, float *p2) {
  float total = 0.0f;
  for (int i = 0; i < k; ++i) {
    if (dim[i].NonEssential) {
      continue;
    }
    float d = p1[i] - p2[i];
    if (dim[i].Circular) {
      d = std::fabs(d);
      d = std::min(d, dim[i].Max - dim[i].Min - d);
    }
    total += d * d;
  }
  return total;
}

float ComputeDistance(int k, PARAM_DESC *dim, float *p1, float *p2) {
  if (k < 1) {
    return 0.0f;
  }
  return std::sqrt(DistanceSquared(k, dim, p1, p2));
}

} // namespace zorvangel
