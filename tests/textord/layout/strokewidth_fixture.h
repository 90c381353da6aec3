// Blocks of rectangle blobs with set stroke widths for the stroke-width
// tests; the block deletes its blobs, partitions made on the way are the
// fixture's to delete.
#ifndef ZORVANGEL_TESTS_TEXTORD_STROKEWIDTH_FIXTURE_H_
#define ZORVANGEL_TESTS_TEXTORD_STROKEWIDTH_FIXTURE_H_

#include <vector>

#include "../../ccstruct/outline_builder.h"
#include "aligned_runs.h"
#include "blobbox.h"
#include "colpartition.h"
#include "colpartitiongrid.h"
#include "partition_grid_fixture.h"
#include "strokewidth.h"

namespace zorvangel {
namespace testing_strokewidth {

constexpr int kGridSize = 10;
constexpr int kPageWidth = 600;
constexpr int kPageHeight = 400;

inline PageSegMode Mode(int mode) {
  return static_cast<PageSegMode>(mode);
}

// A blob of a rectangle outline appended to list, owning its outline, with
// both stroke widths set and rule edges beyond the page.
inline BLOBNBOX *AddBlob(BLOBNBOX_LIST *list, int left, int bottom, int right, int top,
                         float stroke = 2.0f) {
  auto *blob = new BLOBNBOX(MakeRectBlob(left, bottom, right, top));
  blob->set_owns_cblob(true);
  blob->set_horz_stroke_width(stroke);
  blob->set_vert_stroke_width(stroke);
  blob->set_left_rule(-32000);
  blob->set_right_rule(32000);
  BLOBNBOX_IT it(list);
  it.add_to_end(blob);
  return blob;
}

// count blobs 10 apart from (left, bottom): letters 20 wide and 30 tall in
// a row, or 30 wide and 20 tall stacked in a column.
inline std::vector<BLOBNBOX *> AddLine(BLOBNBOX_LIST *list, int count, bool vertical, int left,
                                       int bottom) {
  std::vector<BLOBNBOX *> blobs;
  for (int i = 0; i < count; ++i) {
    blobs.push_back(vertical
                        ? AddBlob(list, left, bottom + 30 * i, left + 30, bottom + 30 * i + 20)
                        : AddBlob(list, left + 30 * i, bottom, left + 30 * i + 20, bottom + 30));
  }
  return blobs;
}

// A page: the block, the stroke-width grid over it and a partition grid of
// the same geometry.
class Page {
 public:
  Page()
      : grid(kGridSize, ICOORD(0, 0), ICOORD(kPageWidth, kPageHeight)),
        part_grid(kGridSize, ICOORD(0, 0), ICOORD(kPageWidth, kPageHeight)) {}
  ~Page() {
    // Partitions never delete their blobs; the block does, after them.
    for (ColPartition *part : Parts()) {
      part_grid.RemoveBBox(part);
      part->DisownBoxesNoAssert();
      delete part;
    }
    ColPartition_IT it(&big_parts);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      it.data()->DisownBoxesNoAssert();
    }
  }

  // Every partition in the partition grid, once each.
  std::vector<ColPartition *> Parts() { return testing_grid::PartsOf(&part_grid); }

  // Declared first so that it outlives the partitions that list its blobs.
  TO_BLOCK block;
  StrokeWidth grid;
  ColPartitionGrid part_grid;
  ColPartition_LIST big_parts;
};

} // namespace testing_strokewidth
} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TEXTORD_STROKEWIDTH_FIXTURE_H_
