// A text-ordering stage for the tests, and blob boxes of rectangles.
#ifndef ZORVANGEL_TESTS_TEXTORD_TEXTORD_FIXTURE_H_
#define ZORVANGEL_TESTS_TEXTORD_TEXTORD_FIXTURE_H_

#include <new>

#include "../ccstruct/outline_builder.h"
#include "blobbox.h"
#include "ccstruct.h"
#include "textord.h"

namespace zorvangel {
namespace testing_textord {

// One stage per test process, made on first use and kept to the end.
inline Textord &TestTextord() {
  static CCStruct ccstruct;
  alignas(Textord) static unsigned char storage[sizeof(Textord)];
  static Textord *textord = new (storage) Textord(&ccstruct);
  return *textord;
}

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

#endif // ZORVANGEL_TESTS_TEXTORD_TEXTORD_FIXTURE_H_
