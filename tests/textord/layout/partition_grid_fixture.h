// A partition grid over a page for the grid tests, with text lines of real
// rectangle blobs. The page deletes whatever partitions are still in the
// grid when it goes; blobs live in the store, or, for tests whose code moves
// or deletes blobs, are made loose and followed by hand.
#ifndef ZORVANGEL_TESTS_TEXTORD_PARTITION_GRID_FIXTURE_H_
#define ZORVANGEL_TESTS_TEXTORD_PARTITION_GRID_FIXTURE_H_

#include <vector>

#include "../../ccstruct/outline_builder.h"
#include "blobbox.h"
#include "colpartition.h"
#include "colpartitiongrid.h"
#include "partition_fixture.h"

namespace zorvangel {
namespace testing_grid {

// A blob of a real rectangle outline that belongs to no list.
inline BLOBNBOX *LooseBlob(int left, int bottom, int right, int top) {
  auto *blob = new BLOBNBOX(MakeRectBlob(left, bottom, right, top));
  blob->set_owns_cblob(true);
  return blob;
}

// Rule edges far out, so that no rule line separates the test's blobs.
inline void OpenRules(ColPartition *part) {
  BLOBNBOX_C_IT it(part->boxes());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->set_left_rule(-32000);
    it.data()->set_right_rule(32000);
    it.data()->set_left_crossing_rule(-32000);
    it.data()->set_right_crossing_rule(32000);
  }
}

// Every partition in the grid, in full-walk order.
inline std::vector<ColPartition *> PartsOf(ColPartitionGrid *grid) {
  std::vector<ColPartition *> parts;
  ColPartitionGridSearch search(grid);
  search.StartFullSearch();
  ColPartition *part;
  while ((part = search.NextFullSearch()) != nullptr) {
    parts.push_back(part);
  }
  return parts;
}

class GridPage {
 public:
  explicit GridPage(int gridsize = 10, ICOORD bleft = ICOORD(0, 0),
                    ICOORD tright = ICOORD(1000, 1000))
      : grid_(gridsize, bleft, tright) {}
  GridPage(const GridPage &) = delete;
  GridPage &operator=(const GridPage &) = delete;
  ~GridPage() {
    for (ColPartition *part : PartsOf(&grid_)) {
      grid_.RemoveBBox(part);
      part->DisownBoxesNoAssert();
      delete part;
    }
  }

  ColPartitionGrid *grid() { return &grid_; }
  testing_partition::BlobStore *blobs() { return &blobs_; }

  // A partition of count blobs spread evenly over the box, with a gap of a
  // fifth of a blob's width between them, typed and inserted into the grid.
  ColPartition *Line(int left, int bottom, int right, int top, int count = 4,
                     BlobRegionType blob_type = BRT_TEXT, BlobTextFlowType flow = BTFT_CHAIN,
                     PolyBlockType type = PBT_FLOWING_TEXT, bool loose = false) {
    auto *part = new ColPartition(blob_type, ICOORD(0, 1));
    int step = (right - left) / count;
    for (int i = 0; i < count; ++i) {
      int blob_left = left + i * step;
      int blob_right = i == count - 1 ? right : blob_left + step - std::max(1, step / 5);
      BLOBNBOX *blob = loose ? LooseBlob(blob_left, bottom, blob_right, top)
                             : blobs_.Add(blob_left, bottom, blob_right, top);
      blob->set_flow(flow);
      blob->set_region_type(blob_type);
      part->AddBox(blob);
    }
    part->set_flow(flow);
    part->set_type(type);
    part->ComputeLimits();
    part->ClaimBoxes();
    OpenRules(part);
    grid_.InsertBBox(true, true, part);
    return part;
  }
  // A partition of the given blob boxes, inserted into the grid.
  ColPartition *Boxes(const std::vector<TBOX> &boxes, BlobRegionType blob_type = BRT_TEXT,
                      BlobTextFlowType flow = BTFT_CHAIN, PolyBlockType type = PBT_FLOWING_TEXT) {
    ColPartition *part = blobs_.Part(boxes, blob_type);
    part->set_flow(flow);
    part->set_type(type);
    BLOBNBOX_C_IT it(part->boxes());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      it.data()->set_region_type(blob_type);
      it.data()->set_flow(flow);
    }
    OpenRules(part);
    grid_.InsertBBox(true, true, part);
    return part;
  }

 private:
  // The store is destroyed after the grid's partitions are deleted.
  testing_partition::BlobStore blobs_;
  ColPartitionGrid grid_;
};

} // namespace testing_grid
} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TEXTORD_PARTITION_GRID_FIXTURE_H_
