// A minimal singly linked list of separate cells, each pointing at an element
// that it does not own. The empty list is the null pointer; a list is a
// pointer to its first cell. The older parts of the classifier keep their
// variable-length collections in it.
#ifndef ZORVANGEL_CUTIL_OLDLIST_H_
#define ZORVANGEL_CUTIL_OLDLIST_H_

namespace zorvangel {

struct list_rec {
  void *node = nullptr;     // the element, not owned
  list_rec *next = nullptr; // the following cell, or null
};

// Returns non-zero when element matches key.
using MatchFunc = int (*)(void *element, void *key);
using ElementDestructor = void (*)(void *element);

// A new first cell holding element; returns it.
list_rec *push(list_rec *list, void *element);
// Appends a cell holding element; returns the first cell.
list_rec *push_last(list_rec *list, void *element);
// Frees the first cell of a non-empty list; returns the rest.
list_rec *pop(list_rec *list);
// The last cell of a non-empty list.
list_rec *last(list_rec *list);
// The first cell whose element matches key (is_same when matching is null).
list_rec *search(list_rec *list, void *key, MatchFunc matching);
// Frees every matching cell, keeping the others in order; returns the first
// cell left.
list_rec *delete_d(list_rec *list, void *key, MatchFunc matching);
// Frees every cell; returns null.
list_rec *destroy(list_rec *list);
// Calls destructor on every non-null element, then frees every cell.
void destroy_nodes(list_rec *list, ElementDestructor destructor);
// 1 when both, taken as NUL-terminated strings, are equal; else 0.
int is_same(void *element, void *key);

} // namespace zorvangel

#endif // ZORVANGEL_CUTIL_OLDLIST_H_
