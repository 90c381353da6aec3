// Ring and iterator mechanics shared by every ConsList instance.
#include "conslist.h"

#include "errcode.h"

namespace zorvangel {

namespace {

constexpr ERRCODE BAD_SUBLIST("Can't find sublist end point in original list");
constexpr ERRCODE LIST_NOT_EMPTY("Destination list must be empty before extracting a sublist");

} // namespace

int32_t ClistBase::length() const {
  int32_t count = 0;
  if (last_ != nullptr) {
    const CLIST_LINK *link = last_;
    do {
      ++count;
      link = link->next;
    } while (link != last_);
  }
  return count;
}

void ClistBase::shallow_clear() {
  if (last_ == nullptr) {
    return;
  }
  CLIST_LINK *node = last_->next;
  last_->next = nullptr;
  last_ = nullptr;
  while (node != nullptr) {
    CLIST_LINK *next = node->next;
    delete node;
    node = next;
  }
}

std::vector<void *> ClistBase::take_all() {
  std::vector<void *> elements;
  elements.reserve(length());
  if (last_ == nullptr) {
    return elements;
  }
  CLIST_LINK *node = last_->next;
  last_->next = nullptr;
  last_ = nullptr;
  while (node != nullptr) {
    CLIST_LINK *next = node->next;
    elements.push_back(node->data);
    delete node;
    node = next;
  }
  return elements;
}

void ClistBase::append(void *data) {
  auto *node = new CLIST_LINK;
  node->data = data;
  if (last_ == nullptr) {
    node->next = node;
  } else {
    node->next = last_->next;
    last_->next = node;
  }
  last_ = node;
}

void ClistIteratorBase::set_to_list(ClistBase *list) {
  list_ = list;
  prev_ = list->last_;
  current_ = list->first_node();
  next_ = current_ != nullptr ? current_->next : nullptr;
  cycle_pt_ = nullptr;
  ex_current_was_last_ = false;
  ex_current_was_cycle_pt_ = false;
  started_cycling_ = false;
}

void ClistIteratorBase::start_ring(ClistBase *list, CLIST_LINK *link) {
  link->next = link;
  list->last_ = link;
}

bool ClistIteratorBase::at_first() const {
  return list_->empty() || current_ == list_->first_node() ||
         (current_ == nullptr && prev_ == list_->last_ && !ex_current_was_last_);
}

bool ClistIteratorBase::at_last() const {
  return list_->empty() || current_ == list_->last_ ||
         (current_ == nullptr && prev_ == list_->last_ && ex_current_was_last_);
}

bool ClistIteratorBase::cycled_list() const {
  return list_->empty() || (current_ == cycle_pt_ && started_cycling_);
}

void ClistIteratorBase::mark_cycle_pt() {
  if (current_ != nullptr) {
    cycle_pt_ = current_;
  } else {
    ex_current_was_cycle_pt_ = true;
  }
  started_cycling_ = false;
}

void *ClistIteratorBase::data_relative(int8_t offset) const {
  ASSERT_HOST(offset >= -1);
  if (list_->empty()) {
    return nullptr;
  }
  if (offset == -1) {
    return prev_->data;
  }
  CLIST_LINK *link = current_ != nullptr ? current_ : prev_;
  for (; offset > 0; --offset) {
    link = link->next;
  }
  return link->data;
}

void *ClistIteratorBase::forward() {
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
  return current_->data;
}

void *ClistIteratorBase::move_to_first() {
  current_ = list_->first_node();
  prev_ = list_->last_;
  next_ = current_ != nullptr ? current_->next : nullptr;
  return data();
}

void *ClistIteratorBase::move_to_last() {
  if (list_->empty()) {
    return nullptr;
  }
  while (current_ != list_->last_) {
    forward();
  }
  return data();
}

void *ClistIteratorBase::extract() {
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
  void *extracted = current_->data;
  delete current_;
  current_ = nullptr;
  return extracted;
}

void ClistIteratorBase::link_after_then_move(CLIST_LINK *new_element) {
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

void ClistIteratorBase::link_after_stay_put(CLIST_LINK *new_element) {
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

void ClistIteratorBase::link_before_then_move(CLIST_LINK *new_element) {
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

void ClistIteratorBase::link_before_stay_put(CLIST_LINK *new_element) {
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

CLIST_LINK *ClistIteratorBase::new_node(void *data) {
  auto *node = new CLIST_LINK;
  node->data = data;
  return node;
}

void ClistIteratorBase::add_after_then_move(void *new_data) {
  link_after_then_move(new_node(new_data));
}

void ClistIteratorBase::add_after_stay_put(void *new_data) {
  link_after_stay_put(new_node(new_data));
}

void ClistIteratorBase::add_before_then_move(void *new_data) {
  link_before_then_move(new_node(new_data));
}

void ClistIteratorBase::add_before_stay_put(void *new_data) {
  link_before_stay_put(new_node(new_data));
}

void ClistIteratorBase::add_to_end(void *new_data) {
  CLIST_LINK *new_element = new_node(new_data);
  if (at_last()) {
    link_after_stay_put(new_element);
  } else if (at_first()) {
    link_before_stay_put(new_element);
    list_->last_ = new_element;
  } else {
    new_element->next = list_->last_->next;
    list_->last_->next = new_element;
    list_->last_ = new_element;
  }
}

void ClistIteratorBase::add_list_after(ClistBase *list_to_add) {
  if (list_to_add->empty()) {
    return;
  }
  if (list_->empty()) {
    list_->last_ = list_to_add->last_;
    prev_ = list_->last_;
    next_ = list_->first_node();
    ex_current_was_last_ = true;
    current_ = nullptr;
  } else if (current_ != nullptr) {
    current_->next = list_to_add->first_node();
    if (current_ == list_->last_) {
      list_->last_ = list_to_add->last_;
    }
    list_to_add->last_->next = next_;
    next_ = current_->next;
  } else {
    prev_->next = list_to_add->first_node();
    if (ex_current_was_last_) {
      list_->last_ = list_to_add->last_;
      ex_current_was_last_ = false;
    }
    list_to_add->last_->next = next_;
    next_ = prev_->next;
  }
  list_to_add->last_ = nullptr;
}

void ClistIteratorBase::add_list_before(ClistBase *list_to_add) {
  if (list_to_add->empty()) {
    return;
  }
  if (list_->empty()) {
    list_->last_ = list_to_add->last_;
    prev_ = list_->last_;
    current_ = list_->first_node();
    next_ = current_->next;
    ex_current_was_last_ = false;
  } else {
    prev_->next = list_to_add->first_node();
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

CLIST_LINK *ClistIteratorBase::extract_sublist(ClistIteratorBase *end_it) {
  ASSERT_HOST(!list_->empty());
  ASSERT_HOST(current_ != nullptr && end_it->current_ != nullptr);
  ClistIteratorBase walker = *this;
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

  CLIST_LINK *end_of_sublist = end_it->current_;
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

void ClistIteratorBase::assign_to_sublist(ClistBase *list, ClistIteratorBase *start_it,
                                          ClistIteratorBase *end_it) {
  if (!list->empty()) {
    LIST_NOT_EMPTY.error("List.assign_to_sublist", LOG_ABORT);
  }
  list->last_ = start_it->extract_sublist(end_it);
}

} // namespace zorvangel
