// ConsList: a circular singly linked list of separate nodes, each pointing at
// an element that the list does not own. An element may sit in any number of
// ConsLists at once; the list allocates and frees its nodes only.
//
// For an element type X, CLISTIZEH(X) declares X_CLIST and its iterator X_C_IT.
#ifndef ZORVANGEL_CCUTIL_CONSLIST_H_
#define ZORVANGEL_CCUTIL_CONSLIST_H_

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zorvangel {

class ClistBase;
class ClistIteratorBase;

// One node: the following node (the last one's is the first) and the element.
class CLIST_LINK {
 public:
  CLIST_LINK() = default;
  CLIST_LINK(const CLIST_LINK &) = delete;
  CLIST_LINK &operator=(const CLIST_LINK &) = delete;

 private:
  friend class ClistBase;
  friend class ClistIteratorBase;
  CLIST_LINK *next = nullptr;
  void *data = nullptr;
};

// The untyped ring: one pointer to the last node.
class ClistBase {
 public:
  ClistBase(const ClistBase &) = delete;
  ClistBase &operator=(const ClistBase &) = delete;

  bool empty() const { return last_ == nullptr; }
  bool singleton() const { return last_ != nullptr && last_->next == last_; }
  int32_t length() const;
  // Frees every node and leaves the elements alone; the list is empty before
  // the first node is freed.
  void shallow_clear();

 protected:
  ClistBase() = default;
  ~ClistBase() { shallow_clear(); }

  void *last_data() const { return last_->data; }
  // Frees every node and returns the elements in list order.
  std::vector<void *> take_all();
  void append(void *data);

 private:
  friend class ClistIteratorBase;
  CLIST_LINK *first_node() const { return last_ != nullptr ? last_->next : nullptr; }
  CLIST_LINK *last_ = nullptr;
};

// Untyped iterator over a ClistBase; same movement, insertion and extraction
// rules as the intrusive lists' iterators, acting on nodes.
class ClistIteratorBase {
 public:
  bool empty() const { return list_->empty(); }
  bool current_extracted() const { return current_ == nullptr; }
  bool at_first() const;
  bool at_last() const;
  bool cycled_list() const;
  void mark_cycle_pt();
  int32_t length() const { return list_->length(); }

 protected:
  ClistIteratorBase() = default;
  explicit ClistIteratorBase(ClistBase *list) { set_to_list(list); }
  void set_to_list(ClistBase *list);
  ClistBase *list() const { return list_; }

  void *data() const { return current_ != nullptr ? current_->data : nullptr; }
  void *data_relative(int8_t offset) const;
  void *forward();
  void *move_to_first();
  void *move_to_last();
  // Frees the current node and returns its element.
  void *extract();

  void add_after_then_move(void *new_data);
  void add_after_stay_put(void *new_data);
  void add_before_then_move(void *new_data);
  void add_before_stay_put(void *new_data);
  void add_to_end(void *new_data);
  void add_list_after(ClistBase *list_to_add);
  void add_list_before(ClistBase *list_to_add);
  CLIST_LINK *extract_sublist(ClistIteratorBase *end_it);
  static void assign_to_sublist(ClistBase *list, ClistIteratorBase *start_it,
                                ClistIteratorBase *end_it);

 private:
  static CLIST_LINK *new_node(void *data);
  static void start_ring(ClistBase *list, CLIST_LINK *link);
  void link_after_then_move(CLIST_LINK *new_element);
  void link_after_stay_put(CLIST_LINK *new_element);
  void link_before_then_move(CLIST_LINK *new_element);
  void link_before_stay_put(CLIST_LINK *new_element);

  ClistBase *list_ = nullptr;
  CLIST_LINK *prev_ = nullptr;
  CLIST_LINK *current_ = nullptr;
  CLIST_LINK *next_ = nullptr;
  CLIST_LINK *cycle_pt_ = nullptr;
  bool ex_current_was_last_ = false;
  bool ex_current_was_cycle_pt_ = false;
  bool started_cycling_ = false;
};

template <class T>
class ConsList : public ClistBase {
 public:
  // Three-way comparison: negative when the first argument goes first.
  using Comparator = int (*)(const T *, const T *);

  class Iterator : private ClistIteratorBase {
   public:
    Iterator() = default;
    explicit Iterator(ConsList *list) : ClistIteratorBase(list) {}

    void set_to_list(ConsList *list) { ClistIteratorBase::set_to_list(list); }

    using ClistIteratorBase::at_first;
    using ClistIteratorBase::at_last;
    using ClistIteratorBase::current_extracted;
    using ClistIteratorBase::cycled_list;
    using ClistIteratorBase::empty;
    using ClistIteratorBase::length;
    using ClistIteratorBase::mark_cycle_pt;

    T *data() const { return cast(ClistIteratorBase::data()); }
    T *data_relative(int8_t offset) const { return cast(ClistIteratorBase::data_relative(offset)); }
    T *forward() { return cast(ClistIteratorBase::forward()); }
    T *move_to_first() { return cast(ClistIteratorBase::move_to_first()); }
    T *move_to_last() { return cast(ClistIteratorBase::move_to_last()); }
    T *extract() { return cast(ClistIteratorBase::extract()); }

    void add_after_then_move(T *new_data) {
      ClistIteratorBase::add_after_then_move(static_cast<void *>(new_data));
    }
    void add_after_stay_put(T *new_data) {
      ClistIteratorBase::add_after_stay_put(static_cast<void *>(new_data));
    }
    void add_before_then_move(T *new_data) {
      ClistIteratorBase::add_before_then_move(static_cast<void *>(new_data));
    }
    void add_before_stay_put(T *new_data) {
      ClistIteratorBase::add_before_stay_put(static_cast<void *>(new_data));
    }
    void add_to_end(T *new_data) { ClistIteratorBase::add_to_end(static_cast<void *>(new_data)); }
    // Moves every node of list_to_add in; list_to_add ends empty.
    void add_list_after(ConsList *list_to_add) { ClistIteratorBase::add_list_after(list_to_add); }
    void add_list_before(ConsList *list_to_add) { ClistIteratorBase::add_list_before(list_to_add); }
    void sort(Comparator comparator) {
      static_cast<ConsList *>(list())->sort(comparator);
      move_to_first();
    }

   private:
    friend class ConsList;
    static T *cast(void *data) { return static_cast<T *>(data); }
  };

  ConsList() = default;

  // Moves the nodes from start_it's current one to end_it's current one
  // (both on one list) into this list, which must be empty.
  void assign_to_sublist(Iterator *start_it, Iterator *end_it) {
    ClistIteratorBase::assign_to_sublist(this, start_it, end_it);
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
