// ConsList: a circular singly linked list of separate nodes, each pointing at
// an element that the list does not own. An element may sit in any number of
// ConsLists at once; the list allocates and frees its nodes only.
//
// The nodes form the same ring as an IntrusiveForwardList (intrusivelist.h),
// walked by the same iterator; this file adds only what nodes need.
//
// For an element type X, CLISTIZEH(X) declares X_CLIST and its iterator X_C_IT.
#ifndef ZORVANGEL_CCUTIL_CONSLIST_H_
#define ZORVANGEL_CCUTIL_CONSLIST_H_

#include <algorithm>
#include <cstdint>
#include <vector>

#include "intrusivelist.h"

namespace zorvangel {

// One node: the following node (the last one's is the first) and the element.
class CLIST_LINK : public ELIST_LINK {
 public:
  explicit CLIST_LINK(void *element) : data(element) {}
  CLIST_LINK(const CLIST_LINK &) = delete;
  CLIST_LINK &operator=(const CLIST_LINK &) = delete;

  void *data;
};

// The untyped ring of nodes.
class ClistBase : public RingBase<ELIST_LINK> {
 public:
  // Frees every node and leaves the elements alone; the list is empty before
  // the first node is freed.
  void shallow_clear();

 protected:
  ClistBase() = default;
  ~ClistBase() { shallow_clear(); }

  void *last_data() const { return static_cast<CLIST_LINK *>(last_link())->data; }
  // Frees every node and returns the elements in list order.
  std::vector<void *> take_all();
  void append(void *data) { append_link(new CLIST_LINK(data)); }
};

// Untyped iterator over a ClistBase: the ring iterator, handing out elements
// instead of nodes, making a node for each element added and freeing the node
// of each element extracted.
class ClistIteratorBase : private RingIterator<ELIST_LINK> {
  using Base = RingIterator<ELIST_LINK>;

 public:
  static constexpr bool kCanWalkBack = false;

  using Base::at_first;
  using Base::at_last;
  using Base::current_extracted;
  using Base::cycled_list;
  using Base::empty;
  using Base::length;
  using Base::mark_cycle_pt;

 protected:
  ClistIteratorBase() = default;
  explicit ClistIteratorBase(ClistBase *list) : Base(list) {}
  void set_to_list(ClistBase *list) { Base::set_to_list(list); }
  ClistBase *list() const { return static_cast<ClistBase *>(Base::list()); }

  void *data() const { return element(Base::data()); }
  void *data_relative(int8_t offset) const { return element(Base::data_relative(offset)); }
  void *forward() { return element(Base::forward()); }
  void *move_to_first() { return element(Base::move_to_first()); }
  void *move_to_last() { return element(Base::move_to_last()); }
  // Frees the current node and returns its element.
  void *extract();

  void add_after_then_move(void *new_data) { Base::add_after_then_move(new CLIST_LINK(new_data)); }
  void add_after_stay_put(void *new_data) { Base::add_after_stay_put(new CLIST_LINK(new_data)); }
  void add_before_then_move(void *new_data) {
    Base::add_before_then_move(new CLIST_LINK(new_data));
  }
  void add_before_stay_put(void *new_data) { Base::add_before_stay_put(new CLIST_LINK(new_data)); }
  void add_to_end(void *new_data) { Base::add_to_end(new CLIST_LINK(new_data)); }
  // Moves every node of list_to_add in; list_to_add ends empty.
  void add_list_after(ClistBase *list_to_add) { Base::add_list_after(list_to_add); }
  void add_list_before(ClistBase *list_to_add) { Base::add_list_before(list_to_add); }
  static void assign_to_sublist(ClistBase *list, ClistIteratorBase *start_it,
                                ClistIteratorBase *end_it) {
    Base::assign_to_sublist(list, start_it, end_it);
  }

 private:
  static void *element(ELIST_LINK *node) {
    return node != nullptr ? static_cast<CLIST_LINK *>(node)->data : nullptr;
  }
};

template <class T>
class ConsList : public ClistBase {
 public:
  // Three-way comparison: negative when the first argument goes first.
  using Comparator = int (*)(const T *, const T *);

  using Iterator = TypedIterator<ClistIteratorBase, ConsList, T>;

  ConsList() = default;

  // Moves the nodes from start_it's current one to end_it's current one
  // (both on one list) into this list, which must be empty.
  void assign_to_sublist(Iterator *start_it, Iterator *end_it) {
    Iterator::assign_to_sublist(this, start_it, end_it);
  }

  // Unstable sort; the nodes are rebuilt.
  void sort(Comparator comparator) {
    std::vector<void *> elements = take_all();
    std::sort(elements.begin(), elements.end(), [comparator](const void *a, const void *b) {
      return comparator(static_cast<const T *>(a), static_cast<const T *>(b)) < 0;
    });
    for (void *element : elements) {
      append(element);
    }
  }

  // Inserts new_data after every element that does not compare greater, and
  // returns true; with unique set, a list that already holds this very
  // pointer refuses it and false is returned.
  bool add_sorted(Comparator comparator, bool unique, T *new_data) {
    if (empty() || comparator(static_cast<const T *>(last_data()), new_data) < 0) {
      append(new_data);
      return true;
    }
    if (unique && last_data() == new_data) {
      return false;
    }
    Iterator it(this);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      T *data = it.data();
      if (unique && data == new_data) {
        return false;
      }
      if (comparator(data, new_data) > 0) {
        break;
      }
    }
    if (it.cycled_list()) {
      it.add_to_end(new_data);
    } else {
      it.add_before_then_move(new_data);
    }
    return true;
  }
};

} // namespace zorvangel

#define CLISTIZEH(CLASSNAME)                                  \
  using CLASSNAME##_CLIST = ::zorvangel::ConsList<CLASSNAME>; \
  using CLASSNAME##_C_IT = ::zorvangel::ConsList<CLASSNAME>::Iterator;

namespace zorvangel {

// Element types of the layout and table code whose non-owning lists are named
// here ahead of the types themselves.
class ColPartition;
class ColSegment;

CLISTIZEH(ColPartition)
CLISTIZEH(ColSegment)

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_CONSLIST_H_
