/*
 * Turns a closed ring of cracks into an outline: the turns around the ring are summed to tell ink
 * from hole, and a ring that passes is measured, given its starting crack and added to the outline
 * list. The cap on length in the check is relied on later, where the length is narrowed to 16
 * bits.
 */
#include "edgloop.h"

#include "errcode.h"

namespace zorvangel {

static const ERRCODE ILLEGAL_CHAIN_SUM("Illegal sum of chain codes");

void complete_edge(CRACKEDGE *start, C_OUTLINE_IT *outline_it) {
  LoopKind kind = check_path_legal(start);
  if (kind != LOOP_INK_INSIDE && kind != LOOP_HOLE) {
    return;
  }
  ICOORD botleft;
  ICOORD topright;
  int32_t length = loop_bounding_box(start, botleft, topright);
  outline_it->add_after_then_move(
      new C_OUTLINE(start, botleft, topright, static_cast<int16_t>(length)));
}

LoopKind check_path_legal(CRACKEDGE *start) {
  // Starting from the direction of the crack before start makes the turn at the joint count too.
  int lastchain = start->prev->stepdir;
  int chainsum = 0;
  int32_t length = 0;
  CRACKEDGE *edgept = start;
  do {
    ++length;
    if (edgept->stepdir != lastchain) {
      int diff = edgept->stepdir - lastchain;
      // Directions wrap modulo 4: going from 3 to 0 gives -3, which becomes +1, one quarter turn.
      if (diff > 2) {
        diff -= 4;
      } else if (diff < -2) {
        diff += 4;
      }
      chainsum += diff;
      lastchain = edgept->stepdir;
    }
    edgept = edgept->next;
  } while (edgept != start && length < kMaxLoopLength);

  if ((chainsum == 4 || chainsum == -4) && edgept == start && length >= 8) {
    return chainsum == 4 ? LOOP_INK_INSIDE : LOOP_HOLE;
  }
  if (edgept != start) {
    return LOOP_NOT_CLOSED;
  }
  if (length < 8) {
    return LOOP_TOO_SHORT;
  }
  ILLEGAL_CHAIN_SUM.error("check_path_legal", LOG_CONTINUE, "chainsum=%d", chainsum);
  return LOOP_ILLEGAL_SUM;
}

int32_t loop_bounding_box(CRACKEDGE *&start, ICOORD &botleft, ICOORD &topright) {
  CRACKEDGE *edgept = start;
  CRACKEDGE *realstart = start;
  botleft = start->pos;
  topright = start->pos;
  int32_t length = 0;
  do {
    edgept = edgept->next;
    if (edgept->pos.x() < botleft.x()) {
      botleft.set_x(edgept->pos.x());
    } else if (edgept->pos.x() > topright.x()) {
      topright.set_x(edgept->pos.x());
    }
    if (edgept->pos.y() < botleft.y()) {
      botleft.set_y(edgept->pos.y());
    } else if (edgept->pos.y() > topright.y()) {
      // A higher point wins whatever its x; only at equal height does the smaller x decide.
      realstart = edgept;
      topright.set_y(edgept->pos.y());
    } else if (edgept->pos.y() == topright.y() && edgept->pos.x() < realstart->pos.x()) {
      realstart = edgept;
    }
    ++length;
  } while (edgept != start);
  start = realstart;
  return length;
}

} // namespace zorvangel
