// Blob boxes without outlines, and a scoped parameter setter, for the tests
// of layout analysis.
#ifndef ZORVANGEL_TESTS_TEXTORD_LAYOUT_FIXTURE_H_
#define ZORVANGEL_TESTS_TEXTORD_LAYOUT_FIXTURE_H_

#include "blobbox.h"
#include "rect.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace testing_layout {

// Sets a parameter for the life of the object and restores it after, even
// when an assertion fails.
template <class P, class V>
class ScopedParam {
 public:
  ScopedParam(P &param, V value) : param_(param), saved_(param) { param_ = value; }
  ScopedParam(const ScopedParam &) = delete;
  ScopedParam &operator=(const ScopedParam &) = delete;
  ~ScopedParam() { param_ = saved_; }

 private:
  P &param_;
  V saved_;
};

// An owning list of blob boxes given by their corners. The rule edges of a
// new box span the whole page, so that no rule line hides it.
class BoxList {
 public:
  BLOBNBOX *Add(int left, int bottom, int right, int top, TabType left_type = TT_NONE,
                TabType right_type = TT_NONE) {
    auto *blob = new BLOBNBOX;
    blob->set_bounding_box(TBOX(left, bottom, right, top));
    blob->set_left_rule(-32000);
    blob->set_right_rule(32000);
    blob->set_left_crossing_rule(-32000);
    blob->set_right_crossing_rule(32000);
    blob->set_left_tab_type(left_type);
    blob->set_right_tab_type(right_type);
    BLOBNBOX_IT it(&list_);
    it.add_to_end(blob);
    return blob;
  }
  BLOBNBOX_LIST *list() { return &list_; }

 private:
  BLOBNBOX_LIST list_;
};

// A tab vector without boxes, upright from (x, bottom) to (x, top).
inline TabVector *BoxlessTab(TabAlignment alignment, int x, int bottom, int top) {
  BLOBNBOX_CLIST none;
  auto *v = new TabVector(bottom, top, alignment, &none);
  v->set_start(ICOORD(x, bottom));
  v->set_end(ICOORD(x, top));
  v->set_sort_key(x);
  return v;
}

} // namespace testing_layout
} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TEXTORD_LAYOUT_FIXTURE_H_
