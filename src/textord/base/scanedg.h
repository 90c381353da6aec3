// Outline tracing: one scan of a block of the binary page image that follows
// the cracks between ink and background and closes them into outlines. Ink
// is 8-connected, background 4-connected.
#ifndef ZORVANGEL_TEXTORD_SCANEDG_H_
#define ZORVANGEL_TEXTORD_SCANEDG_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "coutln.h"
#include "crakedge.h"
#include "image.h"
#include "pdblock.h"

namespace zorvangel {

// Where a trace's crack records live: made in blocks, freed all at once
// when the trace ends, so that a page's many thousand cracks cost a few
// allocations.
class CrackStore {
 public:
  CRACKEDGE *Make() {
    if (used_ == size_) {
      size_ = blocks_.empty() ? kFirstBlock : size_ * 2;
      blocks_.push_back(std::make_unique<CRACKEDGE[]>(size_));
      used_ = 0;
    }
    return &blocks_.back()[used_++];
  }

 private:
  static constexpr size_t kFirstBlock = 256;
  std::vector<std::unique_ptr<CRACKEDGE[]>> blocks_;
  size_t size_ = 0;
  size_t used_ = 0;
};

// The cursor handed to the crack makers.
struct CrackPos {
  CRACKEDGE **free_cracks; // head of the list of spare records
  int x;                   // the current cell
  int y;                   // the current row
  // Makes a record when none is spare; without one, a record is made on
  // its own and is the caller's to delete.
  CrackStore *store = nullptr;
};

// Traces every outline of the 1-bit page image inside the block and adds
// each after outline_it, moving onto it. The block's box is clipped to the
// image first; a block with nothing on the image traces nothing.
void block_edges(Image t_pix, PDBLK *block, C_OUTLINE_IT *outline_it);

// The vertical crack on the left side of the cell at pos: up (ink on the
// left) for a positive sign, down otherwise; linked to join when given.
CRACKEDGE *v_edge(int sign, CRACKEDGE *join, CrackPos *pos);
// The horizontal crack on the top side of the cell at pos: towards -x (ink
// below) for a positive sign, towards +x otherwise.
CRACKEDGE *h_edge(int sign, CRACKEDGE *join, CrackPos *pos);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_SCANEDG_H_
