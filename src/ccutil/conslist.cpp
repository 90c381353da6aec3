// What ConsList nodes add to the shared ring: freeing them.
#include "conslist.h"

namespace zorvangel {

void ClistBase::shallow_clear() {
  ELIST_LINK *node = take_chain();
  while (node != nullptr) {
    // The link is stored inside the node, so it has to be read before the node is freed.
    ELIST_LINK *next = chain_next(node);
    delete static_cast<CLIST_LINK *>(node);
    node = next;
  }
}

std::vector<void *> ClistBase::take_all() {
  std::vector<void *> elements;
  // The length is taken while the nodes are still in the list, before take_chain detaches them.
  elements.reserve(length());
  ELIST_LINK *node = take_chain();
  while (node != nullptr) {
    ELIST_LINK *next = chain_next(node);
    auto *cons = static_cast<CLIST_LINK *>(node);
    elements.push_back(cons->data);
    delete cons;
    node = next;
  }
  return elements;
}

void *ClistIteratorBase::extract() {
  auto *node = static_cast<CLIST_LINK *>(Base::extract());
  // The element pointer is copied out first because the node holding it is freed next.
  void *element = node->data;
  delete node;
  return element;
}

} // namespace zorvangel
