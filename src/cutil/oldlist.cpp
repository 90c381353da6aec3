/*
 * Builds, searches and frees singly linked lists whose cells are allocated here, while the
 * elements stay the caller's. push, push_last, pop and delete_d hand back the first cell, which
 * the caller must store in place of the old pointer, since that may be null, no longer first or
 * already freed. destroy_nodes passes the elements to the caller's destructor before the cells go.
 */
#include "oldlist.h"

#include <cstring>

#include "errcode.h"

namespace zorvangel {

list_rec *push(list_rec *list, void *element) {
  list_rec *cell = new list_rec;
  cell->node = element;
  cell->next = list;
  return cell;
}

list_rec *push_last(list_rec *list, void *element) {
  list_rec *cell = push(nullptr, element);
  if (list == nullptr) {
    return cell;
  }
  last(list)->next = cell;
  return list;
}

list_rec *pop(list_rec *list) {
  // Read before the delete, as the cell is gone afterwards; list must not be null.
  list_rec *rest = list->next;
  delete list;
  return rest;
}

list_rec *last(list_rec *list) {
  while (list->next != nullptr) {
    list = list->next;
  }
  return list;
}

list_rec *search(list_rec *list, void *key, MatchFunc matching) {
  if (matching == nullptr) {
    matching = is_same;
  }
  for (; list != nullptr; list = list->next) {
    if ((*matching)(list->node, key)) {
      return list;
    }
  }
  return nullptr;
}

list_rec *delete_d(list_rec *list, void *key, MatchFunc matching) {
  if (matching == nullptr) {
    matching = is_same;
  }
  list_rec *first = nullptr;
  list_rec *kept = nullptr;
  while (list != nullptr) {
    list_rec *next = list->next;
    // The matching function may free or move the element; only the cell is
    // touched afterwards.
    if ((*matching)(list->node, key)) {
      delete list;
    } else {
      // Cutting the old link keeps the result ended by null even when every later cell is freed.
      list->next = nullptr;
      if (kept == nullptr) {
        first = list;
      } else {
        kept->next = list;
      }
      kept = list;
    }
    list = next;
  }
  return first;
}

list_rec *destroy(list_rec *list) {
  while (list != nullptr) {
    list = pop(list);
  }
  return nullptr;
}

void destroy_nodes(list_rec *list, ElementDestructor destructor) {
  ASSERT_HOST(destructor != nullptr);
  for (list_rec *cell = list; cell != nullptr; cell = cell->next) {
    if (cell->node != nullptr) {
      (*destructor)(cell->node);
    }
  }
  destroy(list);
}

int is_same(void *element, void *key) {
  return strcmp(static_cast<const char *>(element), static_cast<const char *>(key)) == 0;
}

} // namespace zorvangel
