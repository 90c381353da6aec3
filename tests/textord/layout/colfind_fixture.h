// A column finder over a small page, and column layouts made of boxes, for
// the column finder's tests.
#ifndef ZORVANGEL_TESTS_TEXTORD_COLFIND_FIXTURE_H_
#define ZORVANGEL_TESTS_TEXTORD_COLFIND_FIXTURE_H_

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "colfind.h"
#include "colpartitionset.h"
#include "partition_fixture.h"
#include "rect.h"

namespace zorvangel {
namespace testing_colfind {

// A finder over (0, 0)-(width, height) in cells of 10 pixels at 300 dpi,
// without rule lines.
inline std::unique_ptr<ColumnFinder> MakeFinder(int width, int height) {
  TabVector_LIST vlines;
  TabVector_LIST hlines;
  return std::make_unique<ColumnFinder>(10, ICOORD(0, 0), ICOORD(width, height), 300, false, 0.75,
                                        &vlines, &hlines, 0, 1);
}

// The partitions and blobs of the tests; partitions given to a set or a grid
// are no longer the store's concern.
class LayoutStore {
 public:
  // A column layout of one partition per (left, right) pair, over the
  // height bottom..top; good widths when asked.
  ColPartitionSet *Columns(std::initializer_list<std::pair<int, int>> columns, int bottom, int top,
                           bool good_width = false) {
    ColPartition_LIST parts;
    ColPartition_IT it(&parts);
    for (const auto &column : columns) {
      ColPartition *part = blobs_.Part({TBOX(column.first, bottom, column.second, top)});
      if (good_width) {
        part->SetColumnGoodness([](int) { return true; });
      }
      it.add_to_end(part);
    }
    return new ColPartitionSet(&parts);
  }
  // One text partition per box of boxes, each of one blob.
  ColPartitionSet *Row(std::initializer_list<TBOX> boxes) {
    ColPartition_LIST parts;
    ColPartition_IT it(&parts);
    for (const TBOX &box : boxes) {
      it.add_to_end(blobs_.Part({box}));
    }
    return new ColPartitionSet(&parts);
  }
  // A text partition of one blob per box.
  ColPartition *Part(std::initializer_list<TBOX> boxes, BlobRegionType type = BRT_TEXT) {
    return blobs_.Part(boxes, type);
  }
  BLOBNBOX *Blob(int left, int bottom, int right, int top) {
    return blobs_.Add(left, bottom, right, top);
  }

 private:
  testing_partition::BlobStore blobs_;
};

// Row sets of a test, deleted with their partitions at the end.
class RowSets {
 public:
  explicit RowSets(int count) : sets_(count, nullptr) {}
  RowSets(const RowSets &) = delete;
  RowSets &operator=(const RowSets &) = delete;
  ~RowSets() {
    for (ColPartitionSet *set : sets_) {
      delete set;
    }
  }
  ColPartitionSet *&operator[](int y) { return sets_[y]; }
  const std::vector<ColPartitionSet *> &sets() const { return sets_; }

 private:
  std::vector<ColPartitionSet *> sets_;
};

// Gives every grid row of the finder one layout of two columns, 0-180 and
// 220-400, good in width, the finder's only candidate.
inline void AssignTwoColumns(ColumnFinder *finder, LayoutStore *store) {
  finder->column_candidates()->push_back(store->Columns({{0, 180}, {220, 400}}, 0, 120, true));
  RowSets rows(finder->gridheight());
  finder->AssignColumns(rows.sets());
}

} // namespace testing_colfind
} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TEXTORD_COLFIND_FIXTURE_H_
