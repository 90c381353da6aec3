// GenericHeap: a binary heap of pairs (kdpair.h) kept in a vector, with the
// pair that goes first (by its operator<) on top.
#ifndef ZORVANGEL_CCUTIL_GENERICHEAP_H_
#define ZORVANGEL_CCUTIL_GENERICHEAP_H_

#include <utility>
#include <vector>

#include "errcode.h"

namespace zorvangel {

template <typename Pair>
class GenericHeap {
 public:
  GenericHeap() = default;
  // Only reserves room; the heap has no bound of its own.
  explicit GenericHeap(int initial_size) {
    if (initial_size > 0) {
      heap_.reserve(initial_size);
    }
  }

  int size() const { return static_cast<int>(heap_.size()); }
  int size_reserved() const { return static_cast<int>(heap_.capacity()); }
  bool empty() const { return heap_.empty(); }
  void clear() { heap_.clear(); }
  // The storage in heap order, for walking every entry.
  std::vector<Pair> &heap() { return heap_; }
  const std::vector<Pair> &heap() const { return heap_; }
  // Entry by storage index.
  const Pair &get(int index) const {
    ASSERT_HOST(index >= 0 && index < size());
    return heap_[index];
  }

  // Moves *entry into the heap: it goes last and moves up past its parent
  // while it strictly precedes it.
  void Push(Pair *entry) {
    int hole_index = size();
    heap_.push_back(std::move(*entry));
    Pair hole_pair = std::move(heap_.back());
    hole_index = SiftUp(hole_index, hole_pair);
    heap_[hole_index] = std::move(hole_pair);
  }

  // The top entry; the heap must not be empty.
  const Pair &PeekTop() const {
    ASSERT_HOST(!heap_.empty());
    return heap_[0];
  }

  // Moves the top entry into *entry (when not null) and restores the heap:
  // the last entry fills the hole and moves down to the child that comes
  // first (the left one on a tie) while that child strictly precedes it.
  // False when the heap is empty.
  bool Pop(Pair *entry) {
    int new_size = size() - 1;
    if (new_size < 0) {
      return false;
    }
    if (entry != nullptr) {
      *entry = std::move(heap_[0]);
    }
    if (new_size > 0) {
      Pair hole_pair = std::move(heap_[new_size]);
      heap_.pop_back();
      int hole_index = SiftDown(0, hole_pair);
      heap_[hole_index] = std::move(hole_pair);
    } else {
      heap_.pop_back();
    }
    return true;
  }

  // Removes the entry that goes last among the possible leaves (those after
  // the parent of the last entry), scanning from the last entry backwards
  // and keeping the later one on a tie. Only meaningful on a heap whose top
  // is its smallest key. False when the heap is empty; *index (when not
  // null) is where the entry was.
  bool PopWorst(Pair *entry, int *index = nullptr) {
    int worst_index = IndexOfWorst();
    if (worst_index < 0) {
      return false;
    }
    if (index != nullptr) {
      *index = worst_index;
    }
    if (entry != nullptr) {
      *entry = std::move(heap_[worst_index]);
    }
    int new_size = size() - 1;
    if (worst_index < new_size) {
      Pair hole_pair = std::move(heap_[new_size]);
      int hole_index = SiftUp(worst_index, hole_pair);
      heap_[hole_index] = std::move(hole_pair);
    }
    heap_.pop_back();
    return true;
  }

  // Index of the entry PopWorst would remove, or -1 when empty.
  int IndexOfWorst() const {
    int heap_size = size();
    if (heap_size == 0) {
      return -1;
    }
    const Pair *entries = heap_.data();
    const Pair *worst = entries + heap_size - 1;
    const int end_parent = ParentNode(heap_size - 1);
    // A full seam queue scans half its entries for every seam it takes:
    // the worst so far is followed by pointer, without a branch.
    for (int i = heap_size - 2; i > end_parent; --i) {
      worst = *worst < entries[i] ? entries + i : worst;
    }
    return static_cast<int>(worst - entries);
  }

  // Restores the heap after the key of the entry at *pair (which must be in
  // this heap's storage) changed: sifts it down, then up.
  void Reshuffle(Pair *pair) {
    int index = static_cast<int>(pair - heap_.data());
    ASSERT_HOST(index >= 0 && index < size());
    Pair hole_pair = std::move(heap_[index]);
    index = SiftDown(index, hole_pair);
    index = SiftUp(index, hole_pair);
    heap_[index] = std::move(hole_pair);
  }

 private:
  // Moves the hole up while pair strictly precedes the hole's parent and
  // returns where the hole ends.
  int SiftUp(int hole_index, const Pair &pair) {
    int parent;
    while (hole_index > 0 && pair < heap_[parent = ParentNode(hole_index)]) {
      heap_[hole_index] = std::move(heap_[parent]);
      hole_index = parent;
    }
    return hole_index;
  }
  // Moves the hole down while the child that comes first strictly precedes
  // pair and returns where the hole ends.
  int SiftDown(int hole_index, const Pair &pair) {
    int heap_size = size();
    for (int child; (child = LeftChild(hole_index)) < heap_size; hole_index = child) {
      if (child + 1 < heap_size && heap_[child + 1] < heap_[child]) {
        ++child;
      }
      if (heap_[child] < pair) {
        heap_[hole_index] = std::move(heap_[child]);
      } else {
        break;
      }
    }
    return hole_index;
  }
  static int ParentNode(int index) { return (index + 1) / 2 - 1; }
  static int LeftChild(int index) { return index * 2 + 1; }

  std::vector<Pair> heap_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_GENERICHEAP_H_
