// Outline tracing: one scan of a block of the binary page image that follows
// the cracks between ink and background and closes them into outlines. Ink
// is 8-connected, background 4-connected.
#ifndef ZORVANGEL_TEXTORD_SCANEDG_H_
#define ZORVANGEL_TEXTORD_SCANEDG_H_

#include <cstdint>

#include "coutln.h"
#include "crakedge.h"
#include "image.h"
#include "pdblock.h"

namespace zorvangel {

// The cursor handed to the crack makers.
struct CrackPos {
  CRACKEDGE **free_cracks; // head of the list of spare records
  int x;                   // the current cell
  int y;                   // the current row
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
