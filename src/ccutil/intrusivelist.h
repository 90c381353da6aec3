// Owning circular lists whose elements carry their own links:
// IntrusiveForwardList (one link, `next`) and IntrusiveList (`prev` and
// `next`), with their iterators.
//
// An element derives from ELIST_LINK or ELIST2_LINK and belongs to at most one
// list at a time. The list deletes its elements when cleared or destroyed, so
// a list may only be cleared or destroyed where the element type is complete.
//
// Both kinds, and the node rings of ConsList (conslist.h), share one ring and
// one iterator, written once over the link type: wherever a ring is stitched,
// RingLinks::Join sets the forward link and, for two links, the backward one.
//
// For an element type X, ELISTIZEH(X) declares X_LIST and X_IT over an
// IntrusiveForwardList, ELIST2IZEH(X) the same over an IntrusiveList.
#ifndef ZORVANGEL_CCUTIL_INTRUSIVELIST_H_
#define ZORVANGEL_CCUTIL_INTRUSIVELIST_H_

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zorvangel {

template <class Link>
struct RingLinks;

// Link base of an element of an IntrusiveForwardList. Copying an element
// never copies its link: a copy is never in a list, and assigning to an
// element that is in a list leaves it where it is.
class ELIST_LINK {
 public:
  ELIST_LINK() = default;
  ELIST_LINK(const ELIST_LINK &) {}
  ELIST_LINK &operator=(const ELIST_LINK &) { return *this; }

 private:
  friend struct RingLinks<ELIST_LINK>;
  ELIST_LINK *next = nullptr;
};

// Link base of an element of an IntrusiveList; copies behave as ELIST_LINK's.
class ELIST2_LINK {
 public:
  ELIST2_LINK() = default;
  ELIST2_LINK(const ELIST2_LINK &) {}
  ELIST2_LINK &operator=(const ELIST2_LINK &) { return *this; }

 private:
  friend struct RingLinks<ELIST2_LINK>;
  ELIST2_LINK *prev = nullptr;
  ELIST2_LINK *next = nullptr;
};

// How a ring of each link kind is walked and stitched.
template <>
struct RingLinks<ELIST_LINK> {
  static constexpr bool kDoubly = false;
  static ELIST_LINK *next(const ELIST_LINK *link) { return link->next; }
  // Makes b follow a.
  static void Join(ELIST_LINK *a, ELIST_LINK *b) { a->next = b; }
  // Leaves a link that is out of every ring pointing nowhere.
  static void Unlink(ELIST_LINK *link) { link->next = nullptr; }
  // Opens the ring behind last; the chain from the returned first link ends
  // in a null `next`.
  static ELIST_LINK *Open(ELIST_LINK *last) {
    ELIST_LINK *first = last->next;
    last->next = nullptr;
    return first;
  }
};

template <>
struct RingLinks<ELIST2_LINK> {
  static constexpr bool kDoubly = true;
  static ELIST2_LINK *next(const ELIST2_LINK *link) { return link->next; }
  static ELIST2_LINK *prev(const ELIST2_LINK *link) { return link->prev; }
  static void Join(ELIST2_LINK *a, ELIST2_LINK *b) {
    a->next = b;
    b->prev = a;
  }
  static void Unlink(ELIST2_LINK *link) { link->next = link->prev = nullptr; }
  static ELIST2_LINK *Open(ELIST2_LINK *last) {
    ELIST2_LINK *first = last->next;
    last->next = nullptr;
    first->prev = nullptr;
    return first;
  }
};

template <class Link>
class RingIterator;

// The untyped ring: one pointer to the last link.
template <class Link>
class RingBase {
 public:
  RingBase(const RingBase &) = delete;
  RingBase &operator=(const RingBase &) = delete;

  bool empty() const { return last_ == nullptr; }
  bool singleton() const { return last_ != nullptr && RingLinks<Link>::next(last_) == last_; }
  // Counts by walking the ring.
  int32_t length() const;

 protected:
  RingBase() = default;
  ~RingBase() = default;

  Link *first_link() const { return last_ != nullptr ? RingLinks<Link>::next(last_) : nullptr; }
  Link *last_link() const { return last_; }
  // Opens the ring and returns its first link, the chain ending in a null
  // `next`; the list is empty before the caller touches any element.
  Link *take_chain();
  static Link *chain_next(const Link *link) { return RingLinks<Link>::next(link); }
  // Appends a link that is in no list.
  void append_link(Link *link);

 private:
  friend class RingIterator<Link>;
  Link *last_ = nullptr;
};

using ElistBase = RingBase<ELIST_LINK>;
using Elist2Base = RingBase<ELIST2_LINK>;

// Untyped iterator over a RingBase. The position is the current link plus
// its neighbours, so that the current element can be extracted and the walk
// continued; the cycle point marks where a walk started.
template <class Link>
class RingIterator {
 public:
  static constexpr bool kCanWalkBack = RingLinks<Link>::kDoubly;

  bool empty() const { return list_->empty(); }
  bool current_extracted() const { return current_ == nullptr; }
  bool at_first() const;
  bool at_last() const;
  // True once a walk started by mark_cycle_pt has come back to its start
  // (and always for an empty list).
  bool cycled_list() const { return list_->empty() || (current_ == cycle_pt_ && started_cycling_); }
  void mark_cycle_pt() {
    if (current_ != nullptr) {
      cycle_pt_ = current_;
    } else {
      ex_current_was_cycle_pt_ = true;
    }
    started_cycling_ = false;
  }
  int32_t length() const { return list_->length(); }

 protected:
  using List = RingBase<Link>;

  RingIterator() = default;
  explicit RingIterator(List *list) { set_to_list(list); }
  void set_to_list(List *list) {
    list_ = list;
    prev_ = list->last_;
    current_ = list->first_link();
    next_ = current_ != nullptr ? L::next(current_) : nullptr;
    cycle_pt_ = nullptr;
    ex_current_was_last_ = false;
    ex_current_was_cycle_pt_ = false;
    started_cycling_ = false;
  }
  List *list() const { return list_; }

  Link *data() const { return current_; }
  // 0 is the current element (or, when it was extracted, the previous one),
  // n > 0 the n-th following one, -1 the previous one; a two-link ring also
  // walks further back.
  Link *data_relative(int8_t offset) const;
  // Defined here, as the walk's steps are the innermost loops of many
  // searches.
  Link *forward() {
    if (list_->empty()) {
      return nullptr;
    }
    if (current_ != nullptr) {
      prev_ = current_;
      started_cycling_ = true;
      // Read the successor from the link itself in case next_ was extracted
      // through another iterator.
      current_ = L::next(current_);
    } else {
      if (ex_current_was_cycle_pt_) {
        cycle_pt_ = next_;
      }
      current_ = next_;
    }
    next_ = L::next(current_);
    return current_;
  }
  // Two links only.
  Link *backward();
  Link *move_to_first() {
    current_ = list_->first_link();
    prev_ = list_->last_;
    next_ = current_ != nullptr ? L::next(current_) : nullptr;
    return current_;
  }
  Link *move_to_last();
  Link *extract();

  void add_after_then_move(Link *new_element);
  void add_after_stay_put(Link *new_element);
  void add_before_then_move(Link *new_element);
  void add_before_stay_put(Link *new_element);
  void add_to_end(Link *new_element);
  // Moves every element of list_to_add in; list_to_add ends empty.
  void add_list_after(List *list_to_add);
  void add_list_before(List *list_to_add);
  // Cuts the elements from the current one to end_it's current one out of
  // the list and returns the last of them, closed into a ring of their own.
  Link *extract_sublist(RingIterator *end_it);
  // Makes an empty list own the ring extracted from start_it to end_it.
  static void assign_to_sublist(List *list, RingIterator *start_it, RingIterator *end_it);

 private:
  using L = RingLinks<Link>;
  // Makes link the one element of the empty list, between prev_ and next_.
  void start_ring(Link *link);
  // Puts a new element linked where the extracted current one was in its
  // place as the last element and as the cycle point.
  void take_extracted_place(Link *new_element);

  List *list_ = nullptr;
  Link *prev_ = nullptr;
  Link *current_ = nullptr;
  Link *next_ = nullptr;
  Link *cycle_pt_ = nullptr;
  bool ex_current_was_last_ = false;
  bool ex_current_was_cycle_pt_ = false;
  bool started_cycling_ = false;
};

// Instantiated for both link kinds in intrusivelist.cpp.
template <>
ELIST2_LINK *RingIterator<ELIST2_LINK>::backward();
extern template class RingBase<ELIST_LINK>;
extern template class RingBase<ELIST2_LINK>;
extern template class RingIterator<ELIST_LINK>;
extern template class RingIterator<ELIST2_LINK>;

// The typed iterator of every list kind over its untyped iterator: elements
// go in and come out as T*. Untyped is RingIterator for the owning lists and
// the node iterator for ConsList (conslist.h); List is the typed list.
template <class Untyped, class List, class T>
class TypedIterator : private Untyped {
 public:
  using Comparator = int (*)(const T *, const T *);

  TypedIterator() = default;
  explicit TypedIterator(List *list) : Untyped(list) {}

  void set_to_list(List *list) { Untyped::set_to_list(list); }

  using Untyped::at_first;
  using Untyped::at_last;
  using Untyped::current_extracted;
  using Untyped::cycled_list;
  using Untyped::empty;
  using Untyped::length;
  using Untyped::mark_cycle_pt;

  // The current element; null on an empty list or once it was extracted.
  T *data() const { return cast(Untyped::data()); }
  T *data_relative(int8_t offset) const { return cast(Untyped::data_relative(offset)); }
  T *forward() { return cast(Untyped::forward()); }
  // Doubly linked lists only.
  T *backward() {
    static_assert(Untyped::kCanWalkBack, "only a doubly linked list walks backwards");
    return cast(Untyped::backward());
  }
  T *move_to_first() { return cast(Untyped::move_to_first()); }
  T *move_to_last() { return cast(Untyped::move_to_last()); }
  // Takes the current element out of the list; the iterator stays usable
  // and forward() moves on to what followed it.
  T *extract() { return cast(Untyped::extract()); }

  void add_after_then_move(T *new_element) { Untyped::add_after_then_move(new_element); }
  void add_after_stay_put(T *new_element) { Untyped::add_after_stay_put(new_element); }
  void add_before_then_move(T *new_element) { Untyped::add_before_then_move(new_element); }
  void add_before_stay_put(T *new_element) { Untyped::add_before_stay_put(new_element); }
  void add_to_end(T *new_element) { Untyped::add_to_end(new_element); }
  // Moves every element of list_to_add after the current one (stays put).
  void add_list_after(List *list_to_add) { Untyped::add_list_after(list_to_add); }
  // Moves every element of list_to_add before the current one; the
  // iterator then stands on the first of them.
  void add_list_before(List *list_to_add) { Untyped::add_list_before(list_to_add); }
  // Sorts the whole list and moves to its first element.
  void sort(Comparator comparator) {
    static_cast<List *>(Untyped::list())->sort(comparator);
    move_to_first();
  }

 private:
  // Only the list moves a sublist, and only through its own iterator type,
  // which may reach the untyped iterator's protected members.
  friend List;
  static void assign_to_sublist(List *list, TypedIterator *start_it, TypedIterator *end_it) {
    Untyped::assign_to_sublist(list, start_it, end_it);
  }
  template <class Element>
  static T *cast(Element *element) {
    return static_cast<T *>(element);
  }
};

// Circular list of T, which derives from Link; owns its elements. The two
// kinds below differ only in their link.
template <class T, class Link>
class IntrusiveRing : public RingBase<Link> {
  using Base = RingBase<Link>;

 public:
  // Three-way comparison: negative when the first argument goes first.
  using Comparator = int (*)(const T *, const T *);
  using Iterator = TypedIterator<RingIterator<Link>, IntrusiveRing, T>;

  IntrusiveRing() = default;
  ~IntrusiveRing() { internal_clear(); }

  void clear() { internal_clear(); }
  // The last element without a walk; null when empty.
  T *last() const { return static_cast<T *>(Base::last_link()); }
  // Deletes every element; the list is already empty when the first
  // element's destructor runs.
  void internal_clear() {
    Link *link = Base::take_chain();
    while (link != nullptr) {
      Link *next = Base::chain_next(link);
      delete static_cast<T *>(link);
      link = next;
    }
  }

  // Appends a copy of every element of src_list, in order, made by copier.
  void deep_copy(const IntrusiveRing *src_list, T *(*copier)(const T *)) {
    const Link *last = src_list->last_link();
    for (const Link *link = src_list->first_link(); link != nullptr;) {
      Base::append_link((*copier)(static_cast<const T *>(link)));
      link = link == last ? nullptr : Base::chain_next(link);
    }
  }

  // Moves the elements from start_it's current one to end_it's current one
  // (both on one list) into this list, which must be empty.
  void assign_to_sublist(Iterator *start_it, Iterator *end_it) {
    Iterator::assign_to_sublist(this, start_it, end_it);
  }

  // Unstable sort: elements that compare equal end in no fixed order.
  void sort(Comparator comparator) {
    std::vector<T *> elements;
    elements.reserve(Base::length());
    for (Link *link = Base::take_chain(); link != nullptr;) {
      Link *next = Base::chain_next(link);
      elements.push_back(static_cast<T *>(link));
      link = next;
    }
    std::sort(elements.begin(), elements.end(),
              [comparator](const T *a, const T *b) { return comparator(a, b) < 0; });
    for (T *element : elements) {
      Base::append_link(element);
    }
  }

  // Inserts new_element after every element that does not compare greater.
  // With unique set, an element that compares equal refuses it; returns
  // whether new_element went into the list.
  bool add_sorted(Comparator comparator, bool unique, T *new_element) {
    return add_sorted_and_find(comparator, unique, new_element) == new_element;
  }
  // As add_sorted; returns new_element, or the equal element that refused it.
  T *add_sorted_and_find(Comparator comparator, bool unique, T *new_element) {
    if (Base::empty() || comparator(static_cast<T *>(Base::last_link()), new_element) < 0) {
      Base::append_link(new_element);
      return new_element;
    }
    Iterator it(this);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      T *element = it.data();
      int compare = comparator(element, new_element);
      if (compare > 0) {
        break;
      }
      if (unique && compare == 0) {
        return element;
      }
    }
    if (it.cycled_list()) {
      it.add_to_end(new_element);
    } else {
      it.add_before_then_move(new_element);
    }
    return new_element;
  }
};

// Circular singly linked list of T, which derives from ELIST_LINK.
template <class T>
class IntrusiveForwardList : public IntrusiveRing<T, ELIST_LINK> {};

// Circular doubly linked list of T, which derives from ELIST2_LINK.
template <class T>
class IntrusiveList : public IntrusiveRing<T, ELIST2_LINK> {};

} // namespace zorvangel

#define ELISTIZEH(CLASSNAME)                                             \
  using CLASSNAME##_LIST = ::zorvangel::IntrusiveForwardList<CLASSNAME>; \
  using CLASSNAME##_IT = ::zorvangel::IntrusiveForwardList<CLASSNAME>::Iterator;

#define ELIST2IZEH(CLASSNAME)                                     \
  using CLASSNAME##_LIST = ::zorvangel::IntrusiveList<CLASSNAME>; \
  using CLASSNAME##_IT = ::zorvangel::IntrusiveList<CLASSNAME>::Iterator;

namespace zorvangel {

// Element types of the layout, text-line and table code whose lists are
// named here ahead of the types themselves.
class ColPartition;
class TabVector;
class WorkingPartSet;
class C_OUTLINE_FRAG;
class FPSEGPT;
class ColSegment;

ELIST2IZEH(ColPartition)
ELIST2IZEH(TabVector)
ELISTIZEH(WorkingPartSet)
ELISTIZEH(C_OUTLINE_FRAG)
ELISTIZEH(FPSEGPT)
ELISTIZEH(ColSegment)

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_INTRUSIVELIST_H_
