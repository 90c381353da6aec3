// Binary heap over key/data pairs, and the pairs' ordering and ownership.
#include "genericheap.h"

#include "kdpair.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorvangel {
namespace {

using IntPair = KDPairInc<int, int>;

std::vector<int> PopAllKeys(GenericHeap<IntPair> *heap) {
  std::vector<int> keys;
  IntPair top;
  while (heap->Pop(&top)) {
    keys.push_back(top.key());
  }
  return keys;
}

TEST(GenericHeapTest, PopsInIncreasingKeyOrder) {
  GenericHeap<IntPair> heap(8);
  EXPECT_TRUE(heap.empty());
  EXPECT_FALSE(heap.Pop(nullptr));
  for (int key : {5, 3, 8, 1, 9, 2, 7, 3, 0}) {
    IntPair pair(key, key * 100);
    heap.Push(&pair);
  }
  EXPECT_EQ(9, heap.size());
  EXPECT_EQ(0, heap.PeekTop().key());
  EXPECT_EQ(0, heap.PeekTop().data());
  // The storage is a valid heap: no child precedes its parent.
  for (int i = 1; i < heap.size(); ++i) {
    EXPECT_FALSE(heap.get(i) < heap.get((i + 1) / 2 - 1));
  }
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 3, 5, 7, 8, 9}), PopAllKeys(&heap));
}

TEST(GenericHeapTest, EqualKeysSiftTowardsTheLeftChild) {
  GenericHeap<IntPair> heap;
  // Storage order after these pushes: keys 0, 1, 1 with data 0, 1, 2.
  for (IntPair pair : {IntPair(0, 0), IntPair(1, 1), IntPair(1, 2), IntPair(2, 3)}) {
    heap.Push(&pair);
  }
  IntPair top;
  ASSERT_TRUE(heap.Pop(&top));
  EXPECT_EQ(0, top.data());
  EXPECT_EQ(1, heap.PeekTop().data()) << "left child wins the tie";
}

TEST(GenericHeapTest, PopWorstRemovesTheLargestKeyAmongTheLeaves) {
  GenericHeap<IntPair> heap;
  for (int key : {1, 5, 2, 9, 6, 3, 9}) {
    IntPair pair(key, static_cast<int>(heap.size()));
    heap.Push(&pair);
  }
  IntPair worst;
  ASSERT_TRUE(heap.PopWorst(&worst));
  EXPECT_EQ(9, worst.key());
  EXPECT_EQ(6, worst.data()) << "the later of two equal worst keys";
  ASSERT_TRUE(heap.PopWorst(&worst));
  EXPECT_EQ(9, worst.key());
  EXPECT_EQ((std::vector<int>{1, 2, 3, 5, 6}), PopAllKeys(&heap));
  EXPECT_FALSE(heap.PopWorst(&worst));
}

TEST(GenericHeapTest, ReshuffleRestoresOrderAfterAKeyChange) {
  GenericHeap<IntPair> heap;
  for (int key : {10, 20, 30, 40, 50}) {
    IntPair pair(key, key);
    heap.Push(&pair);
  }
  IntPair *entry = &heap.heap()[4];
  ASSERT_EQ(50, entry->key());
  entry->key() = 5;
  heap.Reshuffle(entry);
  EXPECT_EQ(5, heap.PeekTop().key());
  IntPair *root = &heap.heap()[0];
  root->key() = 45;
  heap.Reshuffle(root);
  EXPECT_EQ((std::vector<int>{10, 20, 30, 40, 45}), PopAllKeys(&heap));
}

TEST(KDPairTest, IncreasingAndDecreasingOrders) {
  EXPECT_TRUE((KDPairInc<float, int>(1.0f, 9) < KDPairInc<float, int>(2.0f, 0)));
  EXPECT_FALSE((KDPairInc<float, int>(2.0f, 0) < KDPairInc<float, int>(2.0f, 1)));
  EXPECT_TRUE((KDPairDec<float, int>(2.0f, 0) < KDPairDec<float, int>(1.0f, 9)));
  KDPairInc<double, int> pair(0.5, 3);
  using Pair = KDPairInc<double, int>;
  EXPECT_EQ(&pair, Pair::RecastDataPointer(&pair.data()));

  GenericHeap<KDPairDec<int, int>> max_heap;
  for (int key : {3, 9, 1}) {
    KDPairDec<int, int> p(key, 0);
    max_heap.Push(&p);
  }
  EXPECT_EQ(9, max_heap.PeekTop().key());
}

struct Owned {
  explicit Owned(int v) : value(v) { ++live; }
  ~Owned() { --live; }
  int value;
  static int live;
};
int Owned::live = 0;

TEST(KDPtrPairTest, OwnershipMovesWithThePairAndEndsWithIt) {
  Owned::live = 0;
  {
    KDPtrPairInc<int, Owned> a(1, new Owned(10));
    KDPtrPairInc<int, Owned> b(std::move(a));
    EXPECT_EQ(nullptr, a.data());
    EXPECT_EQ(10, b.data()->value);
    b.set_data(new Owned(11));
    EXPECT_EQ(1, Owned::live);
    // Given back its own object, the pair keeps it.
    b.set_data(b.data());
    EXPECT_EQ(1, Owned::live);
    EXPECT_EQ(11, b.data()->value);
    Owned *taken = b.extract_data();
    EXPECT_EQ(nullptr, b.data());
    delete taken;
    KDPtrPairDec<int, Owned> c(2, new Owned(12));
    KDPtrPairDec<int, Owned> d(3, new Owned(13));
    c = std::move(d);
    EXPECT_EQ(13, c.data()->value);
    EXPECT_EQ(1, Owned::live);
  }
  EXPECT_EQ(0, Owned::live);
}

TEST(KDPtrPairTest, HeapOfOwningPairsDeletesWhatItDrops) {
  Owned::live = 0;
  {
    GenericHeap<KDPtrPairInc<int, Owned>> heap;
    for (int key : {4, 2, 6, 1, 5}) {
      KDPtrPairInc<int, Owned> pair(key, new Owned(key));
      heap.Push(&pair);
      EXPECT_EQ(nullptr, pair.data()) << "the heap took the object";
    }
    EXPECT_EQ(5, Owned::live);
    KDPtrPairInc<int, Owned> top;
    ASSERT_TRUE(heap.Pop(&top));
    EXPECT_EQ(1, top.data()->value);
    ASSERT_TRUE(heap.Pop(nullptr)); // popped without taking: deleted
    EXPECT_EQ(4, Owned::live);
    ASSERT_TRUE(heap.PopWorst(nullptr));
    EXPECT_EQ(3, Owned::live);
    EXPECT_EQ(4, heap.PeekTop().data()->value);
  }
  EXPECT_EQ(0, Owned::live);
}

} // namespace
} // namespace zorvangel
