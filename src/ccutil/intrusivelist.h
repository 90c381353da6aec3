// Owning circular lists whose elements carry their own links:
// IntrusiveForwardList (one link, `next`) and IntrusiveList (`prev` and
// `next`), with their iterators.
//
// An element derives from ELIST_LINK or ELIST2_LINK and belongs to at most one
// list at a time. The list deletes its elements when cleared or destroyed, so
// a list may only be cleared or destroyed where the element type is complete.
//
// For an element type X, ELISTIZEH(X) declares X_LIST and X_IT over an
// IntrusiveForwardList, ELIST2IZEH(X) the same over an IntrusiveList.
#ifndef ZORVANGEL_CCUTIL_INTRUSIVELIST_H_
#define ZORVANGEL_CCUTIL_INTRUSIVELIST_H_

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zorvangel {

class ElistBase;
class ElistIteratorBase;
class Elist2Base;
class Elist2IteratorBase;

// Link base of an element of an IntrusiveForwardList. Copying an element
// never copies its link: a copy is never in a list, and assigning to an
// element that is in a list leaves it where it is.
class ELIST_LINK {
 public:
  ELIST_LINK() = default;
  ELIST_LINK(const ELIST_LINK &) {}
  ELIST_LINK &operator=(const ELIST_LINK &) { return *this; }

 private:
  friend class ElistBase;
  friend class ElistIteratorBase;
  ELIST_LINK *next = nullptr;
};

// Link base of an element of an IntrusiveList; copies behave as ELIST_LINK's.
class ELIST2_LINK {
 public:
  ELIST2_LINK() = default;
  ELIST2_LINK(const ELIST2_LINK &) {}
  ELIST2_LINK &operator=(const ELIST2_LINK &) { return *this; }

 private:
  friend class Elist2Base;
  friend class Elist2IteratorBase;
  ELIST2_LINK *prev = nullptr;
  ELIST2_LINK *next = nullptr;
};

// The untyped ring of an IntrusiveForwardList: one pointer to the last link.
class ElistBase {
 public:
  ElistBase(const ElistBase &) = delete;
  ElistBase &operator=(const ElistBase &) = delete;

  bool empty() const { return last_ == nullptr; }
  bool singleton() const { return last_ != nullptr && last_->next == last_; }
  // Counts by walking the ring.
  int32_t length() const;

 protected:
  ElistBase() = default;
  ~ElistBase() = default;

  ELIST_LINK *first_link() const { return last_ != nullptr ? last_->next : nullptr; }
  ELIST_LINK *last_link() const { return last_; }
  // Opens the ring and returns its first link, the chain ending in a null
  // `next`; the list is empty before the caller touches any element.
  ELIST_LINK *take_chain();
  static ELIST_LINK *chain_next(const ELIST_LINK *link) { return link->next; }
  // Appends a link that is in no list.
  void append_link(ELIST_LINK *link);

 private:
  friend class ElistIteratorBase;
  ELIST_LINK *last_ = nullptr;
};

// Untyped iterator over an ElistBase. The position is the current link plus
// its neighbours, so that the current element can be extracted and the walk
// continued; the cycle point marks where a walk started.
class ElistIteratorBase {
 public:
  bool empty() const { return list_->empty(); }
  bool current_extracted() const { return current_ == nullptr; }
  bool at_first() const;
  bool at_last() const;
  // True once a walk started by mark_cycle_pt has come back to its start
  // (and always for an empty list).
  bool cycled_list() const;
  void mark_cycle_pt();
  int32_t length() const { return list_->length(); }

 protected:
  ElistIteratorBase() = default;
  explicit ElistIteratorBase(ElistBase *list) { set_to_list(list); }
  void set_to_list(ElistBase *list);
  ElistBase *list() const { return list_; }

  ELIST_LINK *data() const { return current_; }
  // offset -1 is the previous element, 0 the current one (or, when it was
  // extracted, the previous one), n > 0 the n-th following one.
  ELIST_LINK *data_relative(int8_t offset) const;
  ELIST_LINK *forward();
  ELIST_LINK *move_to_first();
  ELIST_LINK *move_to_last();
  ELIST_LINK *extract();

  void add_after_then_move(ELIST_LINK *new_element);
  void add_after_stay_put(ELIST_LINK *new_element);
  void add_before_then_move(ELIST_LINK *new_element);
  void add_before_stay_put(ELIST_LINK *new_element);
  void add_to_end(ELIST_LINK *new_element);
  // Moves every element of list_to_add in; list_to_add ends empty.
  void add_list_after(ElistBase *list_to_add);
  void add_list_before(ElistBase *list_to_add);
  // Cuts the elements from the current one to end_it's current one out of
  // the list and returns the last of them, closed into a ring of their own.
  ELIST_LINK *extract_sublist(ElistIteratorBase *end_it);
  // Makes an empty list own the ring extracted from start_it to end_it.
  static void assign_to_sublist(ElistBase *list, ElistIteratorBase *start_it,
                                ElistIteratorBase *end_it);

 private:
  static void start_ring(ElistBase *list, ELIST_LINK *link);

  ElistBase *list_ = nullptr;
  ELIST_LINK *prev_ = nullptr;
  ELIST_LINK *current_ = nullptr;
  ELIST_LINK *next_ = nullptr;
  ELIST_LINK *cycle_pt_ = nullptr;
  bool ex_current_was_last_ = false;
  bool ex_current_was_cycle_pt_ = false;
  bool started_cycling_ = false;
};

// The untyped ring of an IntrusiveList.
class Elist2Base {
 public:
  Elist2Base(const Elist2Base &) = delete;
  Elist2Base &operator=(const Elist2Base &) = delete;

  bool empty() const { return last_ == nullptr; }
  bool singleton() const { return last_ != nullptr && last_->next == last_; }
  int32_t length() const;

 protected:
  Elist2Base() = default;
  ~Elist2Base() = default;

  ELIST2_LINK *first_link() const { return last_ != nullptr ? last_->next : nullptr; }
  ELIST2_LINK *last_link() const { return last_; }
  ELIST2_LINK *take_chain();
  static ELIST2_LINK *chain_next(const ELIST2_LINK *link) { return link->next; }
  void append_link(ELIST2_LINK *link);

 private:
  friend class Elist2IteratorBase;
  ELIST2_LINK *last_ = nullptr;
};

// Untyped iterator over an Elist2Base; adds backward movement.
class Elist2IteratorBase {
 public:
  bool empty() const { return list_->empty(); }
  bool current_extracted() const { return current_ == nullptr; }
  bool at_first() const;
  bool at_last() const;
  bool cycled_list() const;
  void mark_cycle_pt();
  int32_t length() const { return list_->length(); }

 protected:
  Elist2IteratorBase() = default;
  explicit Elist2IteratorBase(Elist2Base *list) { set_to_list(list); }
  void set_to_list(Elist2Base *list);
  Elist2Base *list() const { return list_; }

  ELIST2_LINK *data() const { return current_; }
  // Negative offsets walk backwards, positive ones forwards.
  ELIST2_LINK *data_relative(int8_t offset) const;
  ELIST2_LINK *forward();
  ELIST2_LINK *backward();
  ELIST2_LINK *move_to_first();
  ELIST2_LINK *move_to_last();
  ELIST2_LINK *extract();

  void add_after_then_move(ELIST2_LINK *new_element);
  void add_after_stay_put(ELIST2_LINK *new_element);
  void add_before_then_move(ELIST2_LINK *new_element);
  void add_before_stay_put(ELIST2_LINK *new_element);
  void add_to_end(ELIST2_LINK *new_element);
  void add_list_after(Elist2Base *list_to_add);
  void add_list_before(Elist2Base *list_to_add);
  ELIST2_LINK *extract_sublist(Elist2IteratorBase *end_it);
  static void assign_to_sublist(Elist2Base *list, Elist2IteratorBase *start_it,
                                Elist2IteratorBase *end_it);

 private:
  static void start_ring(Elist2Base *list, ELIST2_LINK *link);

  Elist2Base *list_ = nullptr;
  ELIST2_LINK *prev_ = nullptr;
  ELIST2_LINK *current_ = nullptr;
  ELIST2_LINK *next_ = nullptr;
  ELIST2_LINK *cycle_pt_ = nullptr;
  bool ex_current_was_last_ = false;
  bool ex_current_was_cycle_pt_ = false;
  bool started_cycling_ = false;
};

// Circular singly linked list of T, which derives from ELIST_LINK. Owns its
// elements.
template <class T>
class IntrusiveForwardList : public ElistBase {
 public:
  // Three-way comparison: negative when the first argument goes first.
  using Comparator = int (*)(const T *, const T *);

  class Iterator : private ElistIteratorBase {
   public:
    Iterator() = default;
    explicit Iterator(IntrusiveForwardList *list) : ElistIteratorBase(list) {}

    void set_to_list(IntrusiveForwardList *list) { ElistIteratorBase::set_to_list(list); }

    using ElistIteratorBase::at_first;
    using ElistIteratorBase::at_last;
    using ElistIteratorBase::current_extracted;
    using ElistIteratorBase::cycled_list;
    using ElistIteratorBase::empty;
    using ElistIteratorBase::length;
    using ElistIteratorBase::mark_cycle_pt;

    // The current element; null on an empty list or once it was extracted.
    T *data() const { return cast(ElistIteratorBase::data()); }
    T *data_relative(int8_t offset) const { return cast(ElistIteratorBase::data_relative(offset)); }
    T *forward() { return cast(ElistIteratorBase::forward()); }
    T *move_to_first() { return cast(ElistIteratorBase::move_to_first()); }
    T *move_to_last() { return cast(ElistIteratorBase::move_to_last()); }
    // Takes the current element out of the list; the iterator stays usable
    // and forward() moves on to what followed it.
    T *extract() { return cast(ElistIteratorBase::extract()); }

    void add_after_then_move(T *new_element) {
      ElistIteratorBase::add_after_then_move(new_element);
    }
    void add_after_stay_put(T *new_element) { ElistIteratorBase::add_after_stay_put(new_element); }
    void add_before_then_move(T *new_element) {
      ElistIteratorBase::add_before_then_move(new_element);
    }
    void add_before_stay_put(T *new_element) {
      ElistIteratorBase::add_before_stay_put(new_element);
    }
    void add_to_end(T *new_element) { ElistIteratorBase::add_to_end(new_element); }
    // Moves every element of list_to_add after the current one (stays put).
    void add_list_after(IntrusiveForwardList *list_to_add) {
      ElistIteratorBase::add_list_after(list_to_add);
    }
    // Moves every element of list_to_add before the current one; the
    // iterator then stands on the first of them.
    void add_list_before(IntrusiveForwardList *list_to_add) {
      ElistIteratorBase::add_list_before(list_to_add);
    }
    // Sorts the whole list and moves to its first element.
    void sort(Comparator comparator) {
      static_cast<IntrusiveForwardList *>(list())->sort(comparator);
      move_to_first();
    }

   private:
    friend class IntrusiveForwardList;
    static T *cast(ELIST_LINK *link) { return static_cast<T *>(link); }
  };

  IntrusiveForwardList() = default;
  ~IntrusiveForwardList() { internal_clear(); }

  void clear() { internal_clear(); }
  // Deletes every element; the list is already empty when the first
  // element's destructor runs.
  void internal_clear() {
    ELIST_LINK *link = take_chain();
    while (link != nullptr) {
      ELIST_LINK *next = chain_next(link);
      delete static_cast<T *>(link);
      link = next;
    }
  }

  // Appends a copy of every element of src_list, in order, made by copier.
  void deep_copy(const IntrusiveForwardList *src_list, T *(*copier)(const T *)) {
    for (const ELIST_LINK *link = src_list->first_link(); link != nullptr;) {
      append_link((*copier)(static_cast<const T *>(link)));
      link = (link == src_list->last_link()) ? nullptr : chain_next(link);
    }
  }

  // Moves the elements from start_it's current one to end_it's current one
  // (both on one list) into this list, which must be empty.
  void assign_to_sublist(Iterator *start_it, Iterator *end_it) {
    ElistIteratorBase::assign_to_sublist(this, start_it, end_it);
  }

  // Unstable sort: elements that compare equal end in no fixed order.
  void sort(Comparator comparator) {
    std::vector<T *> elements;
    elements.reserve(length());
    for (ELIST_LINK *link = take_chain(); link != nullptr;) {
      ELIST_LINK *next = chain_next(link);
      elements.push_back(static_cast<T *>(link));
      link = next;
    }
    std::sort(elements.begin(), elements.end(),
              [comparator](const T *a, const T *b) { return comparator(a, b) < 0; });
    for (T *element : elements) {
      append_link(element);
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
    if (empty() || comparator(static_cast<T *>(last_link()), new_element) < 0) {
      append_link(new_element);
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

// Circular doubly linked list of T, which derives from ELIST2_LINK. Owns its
// elements.
template <class T>
class IntrusiveList : public Elist2Base {
 public:
  using Comparator = int (*)(const T *, const T *);

  class Iterator : private Elist2IteratorBase {
   public:
    Iterator() = default;
    explicit Iterator(IntrusiveList *list) : Elist2IteratorBase(list) {}

    void set_to_list(IntrusiveList *list) { Elist2IteratorBase::set_to_list(list); }

    using Elist2IteratorBase::at_first;
    using Elist2IteratorBase::at_last;
    using Elist2IteratorBase::current_extracted;
    using Elist2IteratorBase::cycled_list;
    using Elist2IteratorBase::empty;
    using Elist2IteratorBase::length;
    using Elist2IteratorBase::mark_cycle_pt;

    T *data() const { return cast(Elist2IteratorBase::data()); }
    T *data_relative(int8_t offset) const {
      return cast(Elist2IteratorBase::data_relative(offset));
    }
    T *forward() { return cast(Elist2IteratorBase::forward()); }
    T *backward() { return cast(Elist2IteratorBase::backward()); }
    T *move_to_first() { return cast(Elist2IteratorBase::move_to_first()); }
    T *move_to_last() { return cast(Elist2IteratorBase::move_to_last()); }
    T *extract() { return cast(Elist2IteratorBase::extract()); }

    void add_after_then_move(T *new_element) {
      Elist2IteratorBase::add_after_then_move(new_element);
    }
    void add_after_stay_put(T *new_element) { Elist2IteratorBase::add_after_stay_put(new_element); }
    void add_before_then_move(T *new_element) {
      Elist2IteratorBase::add_before_then_move(new_element);
    }
    void add_before_stay_put(T *new_element) {
      Elist2IteratorBase::add_before_stay_put(new_element);
    }
    void add_to_end(T *new_element) { Elist2IteratorBase::add_to_end(new_element); }
    void add_list_after(IntrusiveList *list_to_add) {
      Elist2IteratorBase::add_list_after(list_to_add);
    }
    void add_list_before(IntrusiveList *list_to_add) {
      Elist2IteratorBase::add_list_before(list_to_add);
    }
    void sort(Comparator comparator) {
      static_cast<IntrusiveList *>(list())->sort(comparator);
      move_to_first();
    }

   private:
    friend class IntrusiveList;
    static T *cast(ELIST2_LINK *link) { return static_cast<T *>(link); }
  };

  IntrusiveList() = default;
  ~IntrusiveList() { internal_clear(); }

  void clear() { internal_clear(); }
  void internal_clear() {
    ELIST2_LINK *link = take_chain();
    while (link != nullptr) {
      ELIST2_LINK *next = chain_next(link);
      delete static_cast<T *>(link);
      link = next;
    }
  }

  void deep_copy(const IntrusiveList *src_list, T *(*copier)(const T *)) {
    const ELIST2_LINK *first = src_list->first_link();
    for (const ELIST2_LINK *link = first; link != nullptr;) {
      append_link((*copier)(static_cast<const T *>(link)));
      link = chain_next(link);
      if (link == first) {
        link = nullptr;
      }
    }
  }

  void assign_to_sublist(Iterator *start_it, Iterator *end_it) {
    Elist2IteratorBase::assign_to_sublist(this, start_it, end_it);
  }

  void sort(Comparator comparator) {
    std::vector<T *> elements;
    elements.reserve(length());
    for (ELIST2_LINK *link = take_chain(); link != nullptr;) {
      ELIST2_LINK *next = chain_next(link);
      elements.push_back(static_cast<T *>(link));
      link = next;
    }
    std::sort(elements.begin(), elements.end(),
              [comparator](const T *a, const T *b) { return comparator(a, b) < 0; });
    for (T *element : elements) {
      append_link(element);
    }
  }

  bool add_sorted(Comparator comparator, bool unique, T *new_element) {
    return add_sorted_and_find(comparator, unique, new_element) == new_element;
  }
  T *add_sorted_and_find(Comparator comparator, bool unique, T *new_element) {
    if (empty() || comparator(static_cast<T *>(last_link()), new_element) < 0) {
      append_link(new_element);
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
