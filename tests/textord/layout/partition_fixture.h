// Blob boxes of real rectangle outlines for the partition tests, kept alive
// by the fixture because partitions never delete the blobs they list.
#ifndef ZORVANGEL_TESTS_TEXTORD_PARTITION_FIXTURE_H_
#define ZORVANGEL_TESTS_TEXTORD_PARTITION_FIXTURE_H_

#include <vector>

#include "../../ccstruct/outline_builder.h"
#include "blobbox.h"
#include "colpartition.h"

namespace zorvangel {
namespace testing_partition {

class BlobStore {
 public:
  BLOBNBOX *Add(int left, int bottom, int right, int top, BlobTextFlowType flow = BTFT_NONE) {
    auto *blob = new BLOBNBOX(MakeRectBlob(left, bottom, right, top));
    blob->set_owns_cblob(true);
    blob->set_flow(flow);
    BLOBNBOX_IT it(&list_);
    it.add_to_end(blob);
    return blob;
  }
  // A text partition of the given blobs, owning them.
  ColPartition *Part(const std::vector<TBOX> &boxes, BlobRegionType type = BRT_TEXT) {
    auto *part = new ColPartition(type, ICOORD(0, 1));
    for (const TBOX &box : boxes) {
      part->AddBox(Add(box.left(), box.bottom(), box.right(), box.top()));
    }
    part->ComputeLimits();
    part->ClaimBoxes();
    return part;
  }

 private:
  BLOBNBOX_LIST list_;
};

} // namespace testing_partition
} // namespace zorvangel

#endif // ZORVANGEL_TESTS_TEXTORD_PARTITION_FIXTURE_H_
