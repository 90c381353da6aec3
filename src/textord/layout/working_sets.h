// Working sets: the partitions of one column (or one gap between columns)
// gathered in reading order while the page is turned into blocks.
#ifndef ZORVANGEL_TEXTORD_WORKING_SETS_H_
#define ZORVANGEL_TEXTORD_WORKING_SETS_H_

#include "blobbox.h"
#include "colpartition.h"
#include "intrusivelist.h"
#include "ocrblock.h"
#include "points.h"

namespace zorvangel {

class WorkingPartSet : public ELIST_LINK {
 public:
  // column may be null: a set for what falls between columns.
  explicit WorkingPartSet(ColPartition *column) : column_(column) {}
  WorkingPartSet(const WorkingPartSet &) = delete;
  WorkingPartSet &operator=(const WorkingPartSet &) = delete;
  ~WorkingPartSet() = default;

  ColPartition *column() const { return column_; }
  void set_column(ColPartition *column) { column_ = column; }
  ColPartition *latest_part() const { return latest_part_; }
  ColPartition_LIST *parts() { return &part_set_; }

  // Adds part in reading order, next to its single upper partner.
  void AddPartition(ColPartition *part);
  // Turns every gathered partition into blocks; the emptied partitions go
  // to used_parts.
  void MakeBlocks(const ICOORD &bleft, const ICOORD &tright, int resolution,
                  ColPartition_LIST *used_parts);
  // MakeBlocks, then hands every completed block to the ends of the lists.
  void ExtractCompletedBlocks(const ICOORD &bleft, const ICOORD &tright, int resolution,
                              ColPartition_LIST *used_parts, BLOCK_LIST *blocks,
                              TO_BLOCK_LIST *to_blocks);
  // Takes over the given blocks, ahead of the ones already held.
  void InsertCompletedBlocks(BLOCK_LIST *blocks, TO_BLOCK_LIST *to_blocks);

 private:
  ColPartition *column_;
  ColPartition *latest_part_ = nullptr;
  ColPartition_LIST part_set_;
  ColPartition_IT part_it_{&part_set_};
  BLOCK_LIST completed_blocks_;
  TO_BLOCK_LIST to_blocks_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_WORKING_SETS_H_
