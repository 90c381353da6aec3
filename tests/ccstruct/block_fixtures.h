// Small page structures for the block, row and blob-box tests: words of
// rectangular blobs and rows with flat baselines.
#ifndef ZORVANGEL_TESTS_CCSTRUCT_BLOCK_FIXTURES_H_
#define ZORVANGEL_TESTS_CCSTRUCT_BLOCK_FIXTURES_H_

#include <initializer_list>
#include <vector>

#include "ocrrow.h"
#include "outline_builder.h"
#include "points.h"
#include "rect.h"
#include "stepblob.h"
#include "werd.h"

namespace zorvangel {
namespace testing_blocks {

inline C_BLOB *MakeRectBlob(const TBOX &box) {
  return zorvangel::MakeRectBlob(box.left(), box.bottom(), box.right(), box.top());
}

// A word of one rectangular blob per box, in the given order.
inline WERD *MakeWord(std::initializer_list<TBOX> boxes) {
  C_BLOB_LIST blobs;
  C_BLOB_IT it(&blobs);
  for (const TBOX &box : boxes) {
    it.add_to_end(MakeRectBlob(box));
  }
  return new WERD(&blobs, 1, nullptr);
}

// A row with a flat baseline at y = base from x = -32000 to 32000.
inline ROW *MakeFlatRow(float base, float x_height) {
  int32_t xstarts[2] = {-32000, 32000};
  double coeffs[3] = {0.0, 0.0, base};
  return new ROW(1, xstarts, coeffs, x_height, x_height / 2, -x_height / 2, 0, 0);
}

} // namespace testing_blocks
} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CCSTRUCT_BLOCK_FIXTURES_H_
