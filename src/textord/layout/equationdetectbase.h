// The interface through which layout analysis asks an equation detector to
// label special text and to find the partitions that hold formulas.
#ifndef ZORVANGEL_TEXTORD_EQUATIONDETECTBASE_H_
#define ZORVANGEL_TEXTORD_EQUATIONDETECTBASE_H_

#include "image.h"

namespace zorvangel {

class BLOBNBOX;
class ColPartitionGrid;
class ColPartitionSet;
class TO_BLOCK;

class EquationDetectBase {
 public:
  EquationDetectBase() = default;
  EquationDetectBase(const EquationDetectBase &) = delete;
  EquationDetectBase &operator=(const EquationDetectBase &) = delete;
  virtual ~EquationDetectBase();

  // Sets the special-text type of the block's blobs; negative on failure.
  virtual int LabelSpecialText(TO_BLOCK *to_block) = 0;

  // Retypes and merges the partitions of part_grid that hold formulas.
  // best_columns has one column layout per grid row. Negative when it could
  // not run.
  virtual int FindEquationParts(ColPartitionGrid *part_grid, ColPartitionSet **best_columns) = 0;

  // Debug drawing: outlines the blob's box on the 32-bit image in the colour
  // of its special-text type.
  static void RenderSpecialText(Image pix, BLOBNBOX *blob);
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_EQUATIONDETECTBASE_H_
