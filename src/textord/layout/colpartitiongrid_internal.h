// Helpers shared by the partition grid's files (colpartitiongrid*.cpp): the
// debug level of the test region and the blob types that may merge or link.
#ifndef ZORVANGEL_TEXTORD_COLPARTITIONGRID_INTERNAL_H_
#define ZORVANGEL_TEXTORD_COLPARTITIONGRID_INTERNAL_H_

#include "blobbox.h"
#include "colpartition.h"

namespace zorvangel {

// Debug output of the grid operations is limited to the test region.
const int kGridTestLevel = 2;

// Blob types that may merge or link: equal or unknown, never rule lines.
inline bool TypesMatch(const ColPartition &part1, const ColPartition &part2) {
  BlobRegionType type1 = part1.blob_type();
  BlobRegionType type2 = part2.blob_type();
  return (type1 == type2 || type1 == BRT_UNKNOWN || type2 == BRT_UNKNOWN) && type1 != BRT_HLINE &&
         type1 != BRT_VLINE && type2 != BRT_HLINE && type2 != BRT_VLINE;
}

// Rule lines, images and noise never merge.
inline bool IsUnMergeableType(const ColPartition &part) {
  BlobRegionType type = part.blob_type();
  return type == BRT_HLINE || type == BRT_VLINE || type == BRT_RECTIMAGE || type == BRT_POLYIMAGE ||
         part.type() == PBT_NOISE;
}

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_COLPARTITIONGRID_INTERNAL_H_
