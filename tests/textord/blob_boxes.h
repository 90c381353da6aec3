// Blob boxes of rectangles and rings, for the tests of every text-ordering
// floor (the grid base needs nothing more than the page data model).
#ifndef ZORVANGEL_TESTS_TEXTORD_BLOB_BOXES_H_
#define ZORVANGEL_TESTS_TEXTORD_BLOB_BOXES_H_

#include "../ccstruct/outline_builder.h"
#include "blobbox.h"

namespace zorvangel {
namespace testing_textord {

// A blob box owning a solid rectangle blob over [left, right) x [bottom, top).
inline BLOBNBOX *RectBox(int left, int bottom, int right, int top) {
  auto *box = new BLOBNBOX(MakeRectBlob(left, bottom, right, top));
  box->set_owns_cblob(true);
  return box;
}

// A blob box owning a thin rectangular ring (area well below its box's).
inline BLOBNBOX *RingBox(int left, int bottom, int right, int top) {
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT it(&outlines);
  it.add_to_end(MakeRect(left, bottom, right, top));
  it.add_to_end(MakeRect(left + 1, bottom + 1, right - 1, top - 1, true));
  auto *box = new BLOBNBOX(new C_BLOB(&outlines));
  box->set_owns_cblob(true);
  return box;
}

} // namespace testing_textord
} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TEXTORD_BLOB_BOXES_H_
