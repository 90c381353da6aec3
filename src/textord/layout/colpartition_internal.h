// Helpers shared by the column partition files (colpartition*.cpp): the
// blob order of vertical text, the emptying of a list, and the debug level
// of the test region.
#ifndef ZORVANGEL_TEXTORD_COLPARTITION_INTERNAL_H_
#define ZORVANGEL_TEXTORD_COLPARTITION_INTERNAL_H_

#include <vector>

#include "blobbox.h"
#include "conslist.h"
#include "rect.h"

namespace zorvangel {

// Vertical-text order of a blob list: bottom, then top, left and right.
inline int SortByBoxBottom(const BLOBNBOX *a, const BLOBNBOX *b) {
  const TBOX &box1 = a->bounding_box();
  const TBOX &box2 = b->bounding_box();
  int result = box1.bottom() - box2.bottom();
  if (result != 0) {
    return result;
  }
  result = box1.top() - box2.top();
  if (result != 0) {
    return result;
  }
  result = box1.left() - box2.left();
  if (result != 0) {
    return result;
  }
  return box1.right() - box2.right();
}

// Empties list into the returned vector, in list order.
template <class T>
std::vector<T *> TakeAll(ConsList<T> *list) {
  std::vector<T *> result;
  typename ConsList<T>::Iterator it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    result.push_back(it.extract());
  }
  return result;
}

const int kTestLevel = 2;

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_COLPARTITION_INTERNAL_H_
