// CRACKEDGE: one unit crack between two pixels of different colour, made by
// outline tracing and linked into a closed loop of cracks.
#ifndef ZORVANGEL_CCSTRUCT_CRAKEDGE_H_
#define ZORVANGEL_CCSTRUCT_CRAKEDGE_H_

#include <cstdint>

#include "points.h"

namespace zorvangel {

class CRACKEDGE {
 public:
  CRACKEDGE() = default;

  ICOORD pos;       // the lattice point where the crack starts
  int8_t stepx = 0; // the crack's unit step
  int8_t stepy = 0;
  int8_t stepdir = 0; // its chain code: 0 = (-1, 0), 1 = (0, -1), 2 = (1, 0), 3 = (0, 1)
  CRACKEDGE *prev = nullptr;
  CRACKEDGE *next = nullptr;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_CRAKEDGE_H_
