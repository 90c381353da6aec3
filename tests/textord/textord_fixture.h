// A text-ordering stage for the tests (and, through blob_boxes.h, blob boxes
// of rectangles).
#ifndef ZORVANGEL_TESTS_TEXTORD_TEXTORD_FIXTURE_H_
#define ZORVANGEL_TESTS_TEXTORD_TEXTORD_FIXTURE_H_

#include <new>

#include "blob_boxes.h"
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

} // namespace testing_textord
} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TEXTORD_TEXTORD_FIXTURE_H_
