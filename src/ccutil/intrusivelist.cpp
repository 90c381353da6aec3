// Ring and iterator mechanics shared by every IntrusiveForwardList and
// IntrusiveList instance.
#include "intrusivelist.h"

#include "errcode.h"

namespace zorvangel {

namespace {

constexpr ERRCODE BAD_SUBLIST("Can't find sublist end point in original list");
constexpr ERRCODE LIST_NOT_EMPTY("Destination list must be empty before extracting a sublist");

} // namespace

// ---------------------------------------------------------------------------
// Singly linked ring.

int32_t ElistBase::length() const {
  int32_t count = 0;
  if (last_ != nullptr) {
    const ELIST_LINK *link = last_;
    do {
      ++count;
      link = link->next;
    } while (link != last_);
  }
  return count;
}

ELIST_LINK *ElistBase::take_chain() {
  if (last_ == nullptr) {
    return nullptr;
  }
  ELIST_LINK *first = last_->next;
  last_->next = nullptr;
  last_ = nullptr;
  return first;
}

void ElistBase::append_link(ELIST_LINK *link) {
  if (last_ == nullptr) {
    link->next = link;
  } else {
    link->next = last_->next;
    last_->next = link;
  }
  last_ = link;
}

void ElistIteratorBase::set_to_list(ElistBase *list) {
  list_ = list;
  prev_ = list->last_;
  current_ = list->first_link();
  next_ = current_ != nullptr ? current_->next : nullptr;
  cycle_pt_ = nullptr;
  ex_current_was_last_ = false;
  ex_current_was_cycle_pt_ = false;
  started_cycling_ = false;
}

void ElistIteratorBase::start_ring(ElistBase *list, ELIST_LINK *link) {
  link->next = link;
  list->last_ = link;
}

bool ElistIteratorBase::at_first() const {
  return list_->empty() || current_ == list_->first_link() ||
         (current_ == nullptr && prev_ == list_->last_ && !ex_current_was_last_);
}

bool ElistIteratorBase::at_last() const {
  return list_->empty() || current_ == list_->last_ ||
         (current_ == nullptr && prev_ == list_->last_ && ex_current_was_last_);
}

bool ElistIteratorBase::cycled_list() const {
  return list_->empty() || (current_ == cycle_pt_ && started_cycling_);
}

void ElistIteratorBase::mark_cycle_pt() {
  if (current_ != nullptr) {
    cycle_pt_ = current_;
  } else {
    ex_current_was_cycle_pt_ = true;
  }
  started_cycling_ = false;
}

ELIST_LINK *ElistIteratorBase::data_relative(int8_t offset) const {
  ASSERT_HOST(offset >= -1);
  if (list_->empty()) {
    return nullptr;
  }
  if (offset == -1) {
    return prev_;
  }
  ELIST_LINK *link = current_ != nullptr ? current_ : prev_;
  for (; offset > 0; --offset) {
    link = link->next;
  }
  return link;
}

ELIST_LINK *ElistIteratorBase::forward() {
  if (list_->empty()) {
    return nullptr;
  }
  if (current_ != nullptr) {
    prev_ = current_;
    started_cycling_ = true;
    // Read the successor from the link itself in case next_ was extracted
    // through another iterator.
    current_ = current_->next;
  } else {
    if (ex_current_was_cycle_pt_) {
      cycle_pt_ = next_;
    }
    current_ = next_;
  }
  next_ = current_->next;
  return current_;
}

ELIST_LINK *ElistIteratorBase::move_to_first() {
  current_ = list_->first_link();
  prev_ = list_->last_;
  next_ = current_ != nullptr ? current_->next : nullptr;
  return current_;
}

ELIST_LINK *ElistIteratorBase::move_to_last() {
  if (list_->empty()) {
    return nullptr;
  }
  while (current_ != list_->last_) {
    forward();
  }
  return current_;
}

ELIST_LINK *ElistIteratorBase::extract() {
  ASSERT_HOST(current_ != nullptr);
  if (list_->singleton()) {
    prev_ = next_ = list_->last_ = nullptr;
    ex_current_was_last_ = false;
  } else {
    prev_->next = next_;
    ex_current_was_last_ = (current_ == list_->last_);
    if (ex_current_was_last_) {
      list_->last_ = prev_;
    }
  }
  // The mark moves on to whatever takes the element's place.
  ex_current_was_cycle_pt_ = (current_ == cycle_pt_);
  ELIST_LINK *extracted = current_;
  extracted->next = nullptr;
  current_ = nullptr;
  return extracted;
}

void ElistIteratorBase::add_after_then_move(ELIST_LINK *new_element) {
  if (list_->empty()) {
    start_ring(list_, new_element);
    prev_ = next_ = new_element;
    // The list was emptied by extracting the marked element: the new one
    // takes its place as the mark.
    if (ex_current_was_cycle_pt_) {
      cycle_pt_ = new_element;
    }
  } else {
    new_element->next = next_;
    if (current_ != nullptr) {
      current_->next = new_element;
      prev_ = current_;
      if (current_ == list_->last_) {
        list_->last_ = new_element;
      }
    } else {
      prev_->next = new_element;
      if (ex_current_was_last_) {
        list_->last_ = new_element;
      }
      if (ex_current_was_cycle_pt_) {
        cycle_pt_ = new_element;
      }
    }
  }
  current_ = new_element;
}

void ElistIteratorBase::add_after_stay_put(ELIST_LINK *new_element) {
  if (list_->empty()) {
    start_ring(list_, new_element);
    prev_ = next_ = new_element;
    ex_current_was_last_ = false;
    current_ = nullptr;
  } else {
    new_element->next = next_;
    if (current_ != nullptr) {
      current_->next = new_element;
      if (prev_ == current_) {
        prev_ = new_element;
      }
      if (current_ == list_->last_) {
        list_->last_ = new_element;
      }
    } else {
      prev_->next = new_element;
      if (ex_current_was_last_) {
        list_->last_ = new_element;
        ex_current_was_last_ = false;
      }
    }
    next_ = new_element;
  }
}

void ElistIteratorBase::add_before_then_move(ELIST_LINK *new_element) {
  if (list_->empty()) {
    start_ring(list_, new_element);
    prev_ = next_ = new_element;
    // The list was emptied by extracting the marked element: the new one
    // takes its place as the mark.
    if (ex_current_was_cycle_pt_) {
      cycle_pt_ = new_element;
    }
  } else {
    prev_->next = new_element;
    if (current_ != nullptr) {
      new_element->next = current_;
      next_ = current_;
    } else {
      new_element->next = next_;
      if (ex_current_was_last_) {
        list_->last_ = new_element;
      }
      if (ex_current_was_cycle_pt_) {
        cycle_pt_ = new_element;
      }
    }
  }
  current_ = new_element;
}

void ElistIteratorBase::add_before_stay_put(ELIST_LINK *new_element) {
  if (list_->empty()) {
    start_ring(list_, new_element);
    prev_ = next_ = new_element;
    ex_current_was_last_ = true;
    current_ = nullptr;
  } else {
    prev_->next = new_element;
    if (current_ != nullptr) {
      new_element->next = current_;
      if (next_ == current_) {
        next_ = new_element;
      }
    } else {
      new_element->next = next_;
      if (ex_current_was_last_) {
        list_->last_ = new_element;
      }
    }
    prev_ = new_element;
  }
}

void ElistIteratorBase::add_to_end(ELIST_LINK *new_element) {
  if (at_last()) {
    add_after_stay_put(new_element);
  } else if (at_first()) {
    add_before_stay_put(new_element);
    list_->last_ = new_element;
  } else {
    new_element->next = list_->last_->next;
    list_->last_->next = new_element;
    list_->last_ = new_element;
  }
}

void ElistIteratorBase::add_list_after(ElistBase *list_to_add) {
  if (list_to_add->empty()) {
    return;
  }
  if (list_->empty()) {
    list_->last_ = list_to_add->last_;
    prev_ = list_->last_;
    next_ = list_->first_link();
    ex_current_was_last_ = true;
    current_ = nullptr;
  } else if (current_ != nullptr) {
    current_->next = list_to_add->first_link();
    if (current_ == list_->last_) {
      list_->last_ = list_to_add->last_;
    }
    list_to_add->last_->next = next_;
    next_ = current_->next;
  } else {
    prev_->next = list_to_add->first_link();
    if (ex_current_was_last_) {
      list_->last_ = list_to_add->last_;
      ex_current_was_last_ = false;
    }
    list_to_add->last_->next = next_;
    next_ = prev_->next;
  }
  list_to_add->last_ = nullptr;
}

void ElistIteratorBase::add_list_before(ElistBase *list_to_add) {
  if (list_to_add->empty()) {
    return;
  }
  if (list_->empty()) {
    list_->last_ = list_to_add->last_;
    prev_ = list_->last_;
    current_ = list_->first_link();
    next_ = current_->next;
    ex_current_was_last_ = false;
  } else {
    prev_->next = list_to_add->first_link();
    if (current_ != nullptr) {
      list_to_add->last_->next = current_;
    } else {
      list_to_add->last_->next = next_;
      if (ex_current_was_last_) {
        list_->last_ = list_to_add->last_;
      }
      if (ex_current_was_cycle_pt_) {
        cycle_pt_ = prev_->next;
      }
    }
    current_ = prev_->next;
    next_ = current_->next;
  }
  list_to_add->last_ = nullptr;
}

ELIST_LINK *ElistIteratorBase::extract_sublist(ElistIteratorBase *end_it) {
  ASSERT_HOST(!list_->empty());
  ASSERT_HOST(current_ != nullptr && end_it->current_ != nullptr);
  ElistIteratorBase walker = *this;
  ex_current_was_last_ = end_it->ex_current_was_last_ = false;
  ex_current_was_cycle_pt_ = end_it->ex_current_was_cycle_pt_ = false;
  walker.mark_cycle_pt();
  do {
    if (walker.cycled_list()) {
      BAD_SUBLIST.error("Iterator.extract_sublist", LOG_ABORT);
    }
    if (walker.at_last()) {
      list_->last_ = prev_;
      ex_current_was_last_ = end_it->ex_current_was_last_ = true;
    }
    if (walker.current_ == cycle_pt_) {
      ex_current_was_cycle_pt_ = true;
    }
    if (walker.current_ == end_it->cycle_pt_) {
      end_it->ex_current_was_cycle_pt_ = true;
    }
    walker.forward();
  } while (walker.prev_ != end_it->current_);

  ELIST_LINK *end_of_sublist = end_it->current_;
  end_of_sublist->next = current_;
  if (prev_ == end_it->current_) {
    // The sublist was the whole list.
    list_->last_ = nullptr;
    prev_ = current_ = next_ = nullptr;
    end_it->prev_ = end_it->current_ = end_it->next_ = nullptr;
  } else {
    prev_->next = end_it->next_;
    current_ = end_it->current_ = nullptr;
    next_ = end_it->next_;
    end_it->prev_ = prev_;
  }
  return end_of_sublist;
}

void ElistIteratorBase::assign_to_sublist(ElistBase *list, ElistIteratorBase *start_it,
                                          ElistIteratorBase *end_it) {
  if (!list->empty()) {
    LIST_NOT_EMPTY.error("List.assign_to_sublist", LOG_ABORT);
  }
  list->last_ = start_it->extract_sublist(end_it);
}

// ---------------------------------------------------------------------------
// Doubly linked ring.

int32_t Elist2Base::length() const {
  int32_t count = 0;
  if (last_ != nullptr) {
    const ELIST2_LINK *link = last_;
    do {
      ++count;
      link = link->next;
    } while (link != last_);
  }
  return count;
}

ELIST2_LINK *Elist2Base::take_chain() {
  if (last_ == nullptr) {
    return nullptr;
  }
  ELIST2_LINK *first = last_->next;
  last_->next = nullptr;
  first->prev = nullptr;
  last_ = nullptr;
  return first;
}

void Elist2Base::append_link(ELIST2_LINK *link) {
  if (last_ == nullptr) {
    link->next = link;
    link->prev = link;
  } else {
    ELIST2_LINK *first = last_->next;
    link->next = first;
    link->prev = last_;
    first->prev = link;
    last_->next = link;
  }
  last_ = link;
}

void Elist2IteratorBase::set_to_list(Elist2Base *list) {
  list_ = list;
  prev_ = list->last_;
  current_ = list->first_link();
  next_ = current_ != nullptr ? current_->next : nullptr;
  cycle_pt_ = nullptr;
  ex_current_was_last_ = false;
  ex_current_was_cycle_pt_ = false;
  started_cycling_ = false;
}

void Elist2IteratorBase::start_ring(Elist2Base *list, ELIST2_LINK *link) {
  link->next = link;
  link->prev = link;
  list->last_ = link;
}

bool Elist2IteratorBase::at_first() const {
  return list_->empty() || current_ == list_->first_link() ||
         (current_ == nullptr && prev_ == list_->last_ && !ex_current_was_last_);
}

bool Elist2IteratorBase::at_last() const {
  return list_->empty() || current_ == list_->last_ ||
         (current_ == nullptr && prev_ == list_->last_ && ex_current_was_last_);
}

bool Elist2IteratorBase::cycled_list() const {
  return list_->empty() || (current_ == cycle_pt_ && started_cycling_);
}

void Elist2IteratorBase::mark_cycle_pt() {
  if (current_ != nullptr) {
    cycle_pt_ = current_;
  } else {
    ex_current_was_cycle_pt_ = true;
  }
  started_cycling_ = false;
}

ELIST2_LINK *Elist2IteratorBase::data_relative(int8_t offset) const {
  if (list_->empty()) {
    return nullptr;
  }
  ELIST2_LINK *link;
  if (offset < 0) {
    link = current_ != nullptr ? current_ : next_;
    for (; offset < 0; ++offset) {
      link = link->prev;
    }
  } else {
    link = current_ != nullptr ? current_ : prev_;
    for (; offset > 0; --offset) {
      link = link->next;
    }
  }
  return link;
}

ELIST2_LINK *Elist2IteratorBase::forward() {
  if (list_->empty()) {
    return nullptr;
  }
  if (current_ != nullptr) {
    prev_ = current_;
    started_cycling_ = true;
    current_ = current_->next;
  } else {
    if (ex_current_was_cycle_pt_) {
      cycle_pt_ = next_;
    }
    current_ = next_;
  }
  next_ = current_->next;
  return current_;
}

ELIST2_LINK *Elist2IteratorBase::backward() {
  if (list_->empty()) {
    return nullptr;
  }
  if (current_ != nullptr) {
    next_ = current_;
    started_cycling_ = true;
    current_ = current_->prev;
  } else {
    if (ex_current_was_cycle_pt_) {
      cycle_pt_ = prev_;
    }
    current_ = prev_;
  }
  prev_ = current_->prev;
  return current_;
}

ELIST2_LINK *Elist2IteratorBase::move_to_first() {
  current_ = list_->first_link();
  prev_ = list_->last_;
  next_ = current_ != nullptr ? current_->next : nullptr;
  return current_;
}

ELIST2_LINK *Elist2IteratorBase::move_to_last() {
  current_ = list_->last_;
  prev_ = current_ != nullptr ? current_->prev : nullptr;
  next_ = current_ != nullptr ? current_->next : nullptr;
  return current_;
}

ELIST2_LINK *Elist2IteratorBase::extract() {
  ASSERT_HOST(current_ != nullptr);
  if (list_->singleton()) {
    prev_ = next_ = list_->last_ = nullptr;
    ex_current_was_last_ = false;
  } else {
    prev_->next = next_;
    next_->prev = prev_;
    ex_current_was_last_ = (current_ == list_->last_);
    if (ex_current_was_last_) {
      list_->last_ = prev_;
    }
  }
  ex_current_was_cycle_pt_ = (current_ == cycle_pt_);
  ELIST2_LINK *extracted = current_;
  extracted->next = nullptr;
  extracted->prev = nullptr;
  current_ = nullptr;
  return extracted;
}

void Elist2IteratorBase::add_after_then_move(ELIST2_LINK *new_element) {
  if (list_->empty()) {
    start_ring(list_, new_element);
    prev_ = next_ = new_element;
    // The list was emptied by extracting the marked element: the new one
    // takes its place as the mark.
    if (ex_current_was_cycle_pt_) {
      cycle_pt_ = new_element;
    }
  } else {
    new_element->next = next_;
    next_->prev = new_element;
    if (current_ != nullptr) {
      new_element->prev = current_;
      current_->next = new_element;
      prev_ = current_;
      if (current_ == list_->last_) {
        list_->last_ = new_element;
      }
    } else {
      new_element->prev = prev_;
      prev_->next = new_element;
      if (ex_current_was_last_) {
        list_->last_ = new_element;
      }
      if (ex_current_was_cycle_pt_) {
        cycle_pt_ = new_element;
      }
    }
  }
  current_ = new_element;
}

void Elist2IteratorBase::add_after_stay_put(ELIST2_LINK *new_element) {
  if (list_->empty()) {
    start_ring(list_, new_element);
    prev_ = next_ = new_element;
    ex_current_was_last_ = false;
    current_ = nullptr;
  } else {
    new_element->next = next_;
    next_->prev = new_element;
    if (current_ != nullptr) {
      new_element->prev = current_;
      current_->next = new_element;
      if (prev_ == current_) {
        prev_ = new_element;
      }
      if (current_ == list_->last_) {
        list_->last_ = new_element;
      }
    } else {
      new_element->prev = prev_;
      prev_->next = new_element;
      if (ex_current_was_last_) {
        list_->last_ = new_element;
        ex_current_was_last_ = false;
      }
    }
    next_ = new_element;
  }
}

void Elist2IteratorBase::add_before_then_move(ELIST2_LINK *new_element) {
  if (list_->empty()) {
    start_ring(list_, new_element);
    prev_ = next_ = new_element;
    // The list was emptied by extracting the marked element: the new one
    // takes its place as the mark.
    if (ex_current_was_cycle_pt_) {
      cycle_pt_ = new_element;
    }
  } else {
    prev_->next = new_element;
    new_element->prev = prev_;
    if (current_ != nullptr) {
      new_element->next = current_;
      current_->prev = new_element;
      next_ = current_;
    } else {
      new_element->next = next_;
      next_->prev = new_element;
      if (ex_current_was_last_) {
        list_->last_ = new_element;
      }
      if (ex_current_was_cycle_pt_) {
        cycle_pt_ = new_element;
      }
    }
  }
  current_ = new_element;
}

void Elist2IteratorBase::add_before_stay_put(ELIST2_LINK *new_element) {
  if (list_->empty()) {
    start_ring(list_, new_element);
    prev_ = next_ = new_element;
    ex_current_was_last_ = true;
    current_ = nullptr;
  } else {
    prev_->next = new_element;
    new_element->prev = prev_;
    if (current_ != nullptr) {
      new_element->next = current_;
      current_->prev = new_element;
      if (next_ == current_) {
        next_ = new_element;
      }
    } else {
      new_element->next = next_;
      next_->prev = new_element;
      if (ex_current_was_last_) {
        list_->last_ = new_element;
      }
    }
    prev_ = new_element;
  }
}

void Elist2IteratorBase::add_to_end(ELIST2_LINK *new_element) {
  if (at_last()) {
    add_after_stay_put(new_element);
  } else if (at_first()) {
    add_before_stay_put(new_element);
    list_->last_ = new_element;
  } else {
    ELIST2_LINK *first = list_->last_->next;
    new_element->next = first;
    new_element->prev = list_->last_;
    first->prev = new_element;
    list_->last_->next = new_element;
    list_->last_ = new_element;
  }
}

void Elist2IteratorBase::add_list_after(Elist2Base *list_to_add) {
  if (list_to_add->empty()) {
    return;
  }
  ELIST2_LINK *add_first = list_to_add->first_link();
  ELIST2_LINK *add_last = list_to_add->last_;
  if (list_->empty()) {
    list_->last_ = add_last;
    prev_ = list_->last_;
    next_ = list_->first_link();
    ex_current_was_last_ = true;
    current_ = nullptr;
  } else if (current_ != nullptr) {
    current_->next = add_first;
    add_first->prev = current_;
    if (current_ == list_->last_) {
      list_->last_ = add_last;
    }
    add_last->next = next_;
    next_->prev = add_last;
    next_ = current_->next;
  } else {
    prev_->next = add_first;
    add_first->prev = prev_;
    if (ex_current_was_last_) {
      list_->last_ = add_last;
      ex_current_was_last_ = false;
    }
    add_last->next = next_;
    next_->prev = add_last;
    next_ = prev_->next;
  }
  list_to_add->last_ = nullptr;
}

void Elist2IteratorBase::add_list_before(Elist2Base *list_to_add) {
  if (list_to_add->empty()) {
    return;
  }
  ELIST2_LINK *add_first = list_to_add->first_link();
  ELIST2_LINK *add_last = list_to_add->last_;
  if (list_->empty()) {
    list_->last_ = add_last;
    prev_ = list_->last_;
    current_ = list_->first_link();
    next_ = current_->next;
    ex_current_was_last_ = false;
  } else {
    prev_->next = add_first;
    add_first->prev = prev_;
    if (current_ != nullptr) {
      add_last->next = current_;
      current_->prev = add_last;
    } else {
      add_last->next = next_;
      next_->prev = add_last;
      if (ex_current_was_last_) {
        list_->last_ = add_last;
      }
      if (ex_current_was_cycle_pt_) {
        cycle_pt_ = add_first;
      }
    }
    current_ = add_first;
    next_ = current_->next;
  }
  list_to_add->last_ = nullptr;
}

ELIST2_LINK *Elist2IteratorBase::extract_sublist(Elist2IteratorBase *end_it) {
  ASSERT_HOST(!list_->empty());
  ASSERT_HOST(current_ != nullptr && end_it->current_ != nullptr);
  Elist2IteratorBase walker = *this;
  ex_current_was_last_ = end_it->ex_current_was_last_ = false;
  ex_current_was_cycle_pt_ = end_it->ex_current_was_cycle_pt_ = false;
  walker.mark_cycle_pt();
  do {
    if (walker.cycled_list()) {
      BAD_SUBLIST.error("Iterator.extract_sublist", LOG_ABORT);
    }
    if (walker.at_last()) {
      list_->last_ = prev_;
      ex_current_was_last_ = end_it->ex_current_was_last_ = true;
    }
    if (walker.current_ == cycle_pt_) {
      ex_current_was_cycle_pt_ = true;
    }
    if (walker.current_ == end_it->cycle_pt_) {
      end_it->ex_current_was_cycle_pt_ = true;
    }
    walker.forward();
  } while (walker.prev_ != end_it->current_);

  ELIST2_LINK *end_of_sublist = end_it->current_;
  end_of_sublist->next = current_;
  current_->prev = end_of_sublist;
  if (prev_ == end_it->current_) {
    list_->last_ = nullptr;
    prev_ = current_ = next_ = nullptr;
    end_it->prev_ = end_it->current_ = end_it->next_ = nullptr;
  } else {
    prev_->next = end_it->next_;
    end_it->next_->prev = prev_;
    current_ = end_it->current_ = nullptr;
    next_ = end_it->next_;
    end_it->prev_ = prev_;
  }
  return end_of_sublist;
}

void Elist2IteratorBase::assign_to_sublist(Elist2Base *list, Elist2IteratorBase *start_it,
                                           Elist2IteratorBase *end_it) {
  if (!list->empty()) {
    LIST_NOT_EMPTY.error("List.assign_to_sublist", LOG_ABORT);
  }
  list->last_ = start_it->extract_sublist(end_it);
}

} // namespace zorvangel
