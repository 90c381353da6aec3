// Ring and iterator mechanics shared by every IntrusiveForwardList,
// IntrusiveList and ConsList instance.
#include "intrusivelist.h"

#include "errcode.h"

namespace zorvangel {

namespace {

// Keeps each list as a ring known by its last element, whose successor is the first, so both ends
// are reached without a walk. An iterator holds a window of prev_, current_ and next_; extraction
// nulls current_ and leaves the window around a gap. Two flags then remember whether the removed
// element was the last and whether it carried the cycle mark, and later insertions read them to
// repair last_ and the mark. An edit updates only the window of the iterator that makes it, except
// that extract_sublist also updates end_it.
constexpr ERRCODE BAD_SUBLIST("Can't find sublist end point in original list");
constexpr ERRCODE LIST_NOT_EMPTY("Destination list must be empty before extracting a sublist");

} // namespace

template <class Link>
int32_t RingBase<Link>::length() const {
  int32_t count = 0;
  if (last_ != nullptr) {
    const Link *link = last_;
    // Tested at the bottom because the walk starts on the link that ends it: a ring of one counts
    // 1.
    do {
      ++count;
      link = RingLinks<Link>::next(link);
    } while (link != last_);
  }
  return count;
}

template <class Link>
Link *RingBase<Link>::take_chain() {
  if (last_ == nullptr) {
    return nullptr;
  }
  Link *first = RingLinks<Link>::Open(last_);
  last_ = nullptr;
  return first;
}

template <class Link>
void RingBase<Link>::append_link(Link *link) {
  if (last_ == nullptr) {
    RingLinks<Link>::Join(link, link);
  } else {
    // The new link must take over the first element before last_ is pointed away from it:
    // appending D to A B C sets D to A, then C to D.
    RingLinks<Link>::Join(link, RingLinks<Link>::next(last_));
    RingLinks<Link>::Join(last_, link);
  }
  last_ = link;
}

// Leaves current_ to the caller, which either moves onto the link or stays in a gap beside it.
template <class Link>
void RingIterator<Link>::start_ring(Link *link) {
  L::Join(link, link);
  list_->last_ = link;
  prev_ = next_ = link;
}

template <class Link>
void RingIterator<Link>::take_extracted_place(Link *new_element) {
  if (ex_current_was_last_) {
    list_->last_ = new_element;
  }
  if (ex_current_was_cycle_pt_) {
    cycle_pt_ = new_element;
  }
}

// Extracting either end leaves prev_ == last_, so the flag tells them apart. From A B C, removing
// C moves last_ back to B and sets the flag (at last); removing A leaves C as last_ with the flag
// false (at first). An empty list is both.
template <class Link>
bool RingIterator<Link>::at_first() const {
  return list_->empty() || current_ == list_->first_link() ||
         (current_ == nullptr && prev_ == list_->last_ && !ex_current_was_last_);
}

template <class Link>
bool RingIterator<Link>::at_last() const {
  return list_->empty() || current_ == list_->last_ ||
         (current_ == nullptr && prev_ == list_->last_ && ex_current_was_last_);
}

// From a gap between B and D, negative offsets start at D and others at B, so -1 gives B, 0 also
// gives B and 1 gives D. Singly linked rings can look back only as far as prev_.
template <class Link>
Link *RingIterator<Link>::data_relative(int8_t offset) const {
  ASSERT_HOST(L::kDoubly || offset >= -1);
  if (list_->empty()) {
    return nullptr;
  }
  if constexpr (L::kDoubly) {
    if (offset < 0) {
      Link *link = current_ != nullptr ? current_ : next_;
      for (; offset < 0; ++offset) {
        link = L::prev(link);
      }
      return link;
    }
  } else if (offset == -1) {
    return prev_;
  }
  Link *link = current_ != nullptr ? current_ : prev_;
  for (; offset > 0; --offset) {
    link = L::next(link);
  }
  return link;
}

template <>
ELIST2_LINK *RingIterator<ELIST2_LINK>::backward() {
  if (list_->empty()) {
    return nullptr;
  }
  if (current_ != nullptr) {
    next_ = current_;
    started_cycling_ = true;
    current_ = L::prev(current_);
  } else {
    // Stepping back out of a gap hands the mark to the element landed on. next_ already holds the
    // element ahead, so it stays.
    if (ex_current_was_cycle_pt_) {
      cycle_pt_ = prev_;
    }
    current_ = prev_;
  }
  prev_ = L::prev(current_);
  return current_;
}

template <class Link>
Link *RingIterator<Link>::move_to_last() {
  if constexpr (L::kDoubly) {
    current_ = list_->last_;
    prev_ = current_ != nullptr ? L::prev(current_) : nullptr;
    next_ = current_ != nullptr ? L::next(current_) : nullptr;
  } else {
    // One link: the last element's predecessor is found by walking there.
    if (list_->empty()) {
      return nullptr;
    }
    while (current_ != list_->last_) {
      forward();
    }
  }
  return current_;
}

// The iterator must be on an element. The neighbours are joined around it and the caller receives
// it unlinked; extracting C from A B C makes B the last and leaves the gap between B and A.
template <class Link>
Link *RingIterator<Link>::extract() {
  ASSERT_HOST(current_ != nullptr);
  if (list_->singleton()) {
    prev_ = next_ = list_->last_ = nullptr;
    ex_current_was_last_ = false;
  } else {
    L::Join(prev_, next_);
    ex_current_was_last_ = (current_ == list_->last_);
    if (ex_current_was_last_) {
      list_->last_ = prev_;
    }
  }
  // The mark moves on to whatever takes the element's place.
  ex_current_was_cycle_pt_ = (current_ == cycle_pt_);
  Link *extracted = current_;
  L::Unlink(extracted);
  current_ = nullptr;
  return extracted;
}

template <class Link>
void RingIterator<Link>::add_after_then_move(Link *new_element) {
  if (list_->empty()) {
    start_ring(new_element);
    // The list was emptied by extracting the marked element: the new one
    // takes its place as the mark.
    if (ex_current_was_cycle_pt_) {
      cycle_pt_ = new_element;
    }
  } else {
    // next_ stays as it is, since the element that followed the old position now follows the new
    // one.
    L::Join(new_element, next_);
    if (current_ != nullptr) {
      L::Join(current_, new_element);
      prev_ = current_;
      if (current_ == list_->last_) {
        list_->last_ = new_element;
      }
    } else {
      L::Join(prev_, new_element);
      take_extracted_place(new_element);
    }
  }
  current_ = new_element;
}

template <class Link>
void RingIterator<Link>::add_after_stay_put(Link *new_element) {
  if (list_->empty()) {
    start_ring(new_element);
    // A false flag puts the gap before the lone element, so at_first() holds.
    ex_current_was_last_ = false;
    current_ = nullptr;
  } else {
    L::Join(new_element, next_);
    if (current_ != nullptr) {
      L::Join(current_, new_element);
      // True in a ring of one, where the new element becomes both neighbours of current_.
      if (prev_ == current_) {
        prev_ = new_element;
      }
      if (current_ == list_->last_) {
        list_->last_ = new_element;
      }
    } else {
      L::Join(prev_, new_element);
      // The new element lies beyond the gap and becomes the last, so the gap is no longer at the
      // end and the flag must drop.
      if (ex_current_was_last_) {
        list_->last_ = new_element;
        ex_current_was_last_ = false;
      }
    }
    next_ = new_element;
  }
}

template <class Link>
void RingIterator<Link>::add_before_then_move(Link *new_element) {
  if (list_->empty()) {
    start_ring(new_element);
    // The list was emptied by extracting the marked element: the new one
    // takes its place as the mark.
    if (ex_current_was_cycle_pt_) {
      cycle_pt_ = new_element;
    }
  } else {
    // Inserting before the first element needs no change to last_: its successor is now the new
    // element, which makes that the first.
    L::Join(prev_, new_element);
    if (current_ != nullptr) {
      L::Join(new_element, current_);
      next_ = current_;
    } else {
      L::Join(new_element, next_);
      take_extracted_place(new_element);
    }
  }
  current_ = new_element;
}

template <class Link>
void RingIterator<Link>::add_before_stay_put(Link *new_element) {
  if (list_->empty()) {
    start_ring(new_element);
    // A true flag puts the gap after the lone element, so at_last() holds.
    ex_current_was_last_ = true;
    current_ = nullptr;
  } else {
    L::Join(prev_, new_element);
    if (current_ != nullptr) {
      L::Join(new_element, current_);
      if (next_ == current_) {
        next_ = new_element;
      }
    } else {
      L::Join(new_element, next_);
      // Here the flag stays set: prev_ becomes the new last element and the gap still follows it.
      if (ex_current_was_last_) {
        list_->last_ = new_element;
      }
    }
    prev_ = new_element;
  }
}

// When the window touches the seam between last and first, the insertion must go through the
// iterator to keep prev_ or next_ right. Inserting before the first element would make a new
// first, so last_ is moved onto it to make it the end instead.
template <class Link>
void RingIterator<Link>::add_to_end(Link *new_element) {
  if (at_last()) {
    add_after_stay_put(new_element);
  } else if (at_first()) {
    add_before_stay_put(new_element);
    list_->last_ = new_element;
  } else {
    list_->append_link(new_element);
  }
}

// Splices the whole ring in without moving current_; next_ becomes the first added element.
template <class Link>
void RingIterator<Link>::add_list_after(List *list_to_add) {
  if (list_to_add->empty()) {
    return;
  }
  Link *add_first = list_to_add->first_link();
  Link *add_last = list_to_add->last_;
  if (list_->empty()) {
    list_->last_ = add_last;
    prev_ = add_last;
    next_ = add_first;
    ex_current_was_last_ = true;
    current_ = nullptr;
  } else if (current_ != nullptr) {
    L::Join(current_, add_first);
    if (current_ == list_->last_) {
      list_->last_ = add_last;
    }
    L::Join(add_last, next_);
    next_ = add_first;
  } else {
    L::Join(prev_, add_first);
    if (ex_current_was_last_) {
      list_->last_ = add_last;
      ex_current_was_last_ = false;
    }
    L::Join(add_last, next_);
    next_ = add_first;
  }
  // The elements now belong to this ring, so the source must let go of them or two lists would
  // claim the same links.
  list_to_add->last_ = nullptr;
}

// Unlike add_list_after, this moves onto the first added element, which therefore also inherits
// the mark of an extracted one.
template <class Link>
void RingIterator<Link>::add_list_before(List *list_to_add) {
  if (list_to_add->empty()) {
    return;
  }
  Link *add_first = list_to_add->first_link();
  Link *add_last = list_to_add->last_;
  if (list_->empty()) {
    list_->last_ = add_last;
    prev_ = add_last;
    current_ = add_first;
    next_ = L::next(current_);
    ex_current_was_last_ = false;
  } else {
    L::Join(prev_, add_first);
    if (current_ != nullptr) {
      L::Join(add_last, current_);
    } else {
      L::Join(add_last, next_);
      if (ex_current_was_last_) {
        list_->last_ = add_last;
      }
      if (ex_current_was_cycle_pt_) {
        cycle_pt_ = add_first;
      }
    }
    current_ = add_first;
    // Read from the link because it depends on the added length: adding X before B gives B, adding
    // X Y gives Y.
    next_ = L::next(current_);
  }
  list_to_add->last_ = nullptr;
}

// Cuts out the elements from this iterator through end_it, both included, and returns the end one.
// With 1 2 3 4 5 and iterators on 2 and 4, the ring 2 3 4 is cut out, 1 5 remains, and both
// iterators share the gap between 1 and 5.
template <class Link>
Link *RingIterator<Link>::extract_sublist(RingIterator *end_it) {
  ASSERT_HOST(!list_->empty());
  ASSERT_HOST(current_ != nullptr && end_it->current_ != nullptr);
  RingIterator walker = *this;
  ex_current_was_last_ = end_it->ex_current_was_last_ = false;
  ex_current_was_cycle_pt_ = end_it->ex_current_was_cycle_pt_ = false;
  walker.mark_cycle_pt();
  do {
    // Coming back to the start without meeting the end element means it is not in this ring.
    if (walker.cycled_list()) {
      BAD_SUBLIST.error("Iterator.extract_sublist", LOG_ABORT);
    }
    if (walker.at_last()) {
      // The last element is being cut out, so the one before the sublist takes over: cutting 4 5
      // from 1 to 5 leaves 3 as last.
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

  Link *end_of_sublist = end_it->current_;
  // Closes the sublist into its own ring. The end element's old successor survives in
  // end_it->next_, which rejoins the remainder below.
  L::Join(end_of_sublist, current_);
  if (prev_ == end_it->current_) {
    // The sublist was the whole list.
    list_->last_ = nullptr;
    prev_ = current_ = next_ = nullptr;
    end_it->prev_ = end_it->current_ = end_it->next_ = nullptr;
  } else {
    L::Join(prev_, end_it->next_);
    current_ = end_it->current_ = nullptr;
    next_ = end_it->next_;
    end_it->prev_ = prev_;
  }
  return end_of_sublist;
}

template <class Link>
void RingIterator<Link>::assign_to_sublist(List *list, RingIterator *start_it,
                                           RingIterator *end_it) {
  if (!list->empty()) {
    LIST_NOT_EMPTY.error("List.assign_to_sublist", LOG_ABORT);
  }
  // The returned end element heads back to the sublist's start, which is just what last_ needs.
  // Overwriting last_ would lose existing elements, hence the empty check.
  list->last_ = start_it->extract_sublist(end_it);
}

// The template bodies are in this source file, so other files link against these instantiations.
// They come after the definitions because an explicit instantiation covers only members defined by
// that point.
template class RingBase<ELIST_LINK>;
template class RingBase<ELIST2_LINK>;
template class RingIterator<ELIST_LINK>;
template class RingIterator<ELIST2_LINK>;

} // namespace zorvangel
