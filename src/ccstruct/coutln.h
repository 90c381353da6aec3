// C_OUTLINE: the exact boundary of one connected region of a binary image,
// a closed path of unit steps between pixel corners held as packed chain
// codes, with its nested outlines and optional sub-pixel edge records.
#ifndef ZORVANGEL_CCSTRUCT_COUTLN_H_
#define ZORVANGEL_CCSTRUCT_COUTLN_H_

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "image.h"
#include "intrusivelist.h"
#include "points.h"
#include "rect.h"

namespace zorvangel {

class CRACKEDGE;

// The winding number reported for a point that lies on the path.
constexpr int16_t INTERSECTING = INT16_MAX;

// Flag bits of an outline.
enum C_OUTLINE_FLAGS {
  COUT_INVERSE // the outline belongs to a white-on-black blob
};

// The sub-pixel edge record of one step. The refined position of the step is
// its midpoint moved by offset / strength across the step.
struct EdgeOffset {
  int8_t offset;     // numerator of the displacement
  uint8_t strength;  // denominator and edge strength; 0 = no usable edge
  uint8_t direction; // edge direction in 256 steps per turn
};

class C_OUTLINE;
ELISTIZEH(C_OUTLINE)

class C_OUTLINE : public ELIST_LINK {
 public:
  // Null box, start (0, 0), no steps, clear flags, no offsets, no children.
  C_OUTLINE() = default;
  // From a loop of length cracks starting at startpt; the box is the box of
  // the two corners.
  C_OUTLINE(CRACKEDGE *startpt, ICOORD bot_left, ICOORD top_right, int16_t length);
  // From step-style directions, dropping there-and-back steps.
  C_OUTLINE(ICOORD startpt, DIR128 *new_steps, int16_t length);
  // A rotated copy of the source's own path (not its children).
  C_OUTLINE(C_OUTLINE *srcline, FCOORD rotation);
  // Copies go through the default constructor and assignment (deep_copy),
  // which leave the flags of the copy clear.
  C_OUTLINE(const C_OUTLINE &) = delete;
  ~C_OUTLINE() = default;

  // Appends to outlines a step-less outline standing for a blob known only
  // by its box: the box as given, the start at its top-left corner.
  static void FakeOutline(const TBOX &box, C_OUTLINE_LIST *outlines);

  // The copier of deep list copies.
  static C_OUTLINE *deep_copy(const C_OUTLINE *src) {
    auto *outline = new C_OUTLINE;
    *outline = *src;
    return outline;
  }

  // Copies box, start, steps, offsets and (deeply) the children; the flags
  // of this outline are left as they are.
  C_OUTLINE &operator=(const C_OUTLINE &source);

  bool flag(C_OUTLINE_FLAGS mask) const { return flags[mask]; }
  void set_flag(C_OUTLINE_FLAGS mask, bool value) { flags.set(mask, value); }

  C_OUTLINE_LIST *child() { return &children; }
  const C_OUTLINE_LIST *child() const { return &children; }

  const TBOX &bounding_box() const { return box; }
  const ICOORD &start_pos() const { return start; }
  int32_t pathlength() const { return stepcount; }

  // The 2-bit chain code of step index.
  // (Unsigned: index is never negative, and the division needs no sign fix.)
  int chain_code(int index) const {
    auto at = static_cast<unsigned>(index);
    return (steps[at / 4] >> (at % 4 * 2)) & 3;
  }
  // The unit vector of step index.
  ICOORD step(int index) const { return step_coords[chain_code(index)]; }
  // The step-style direction of step index: its code times 32.
  DIR128 step_dir(int index) const { return DIR128(static_cast<int16_t>(chain_code(index) * 32)); }
  void set_step(int16_t stepindex, int8_t stepdir) {
    int shift = stepindex % 4 * 2;
    uint8_t mask = static_cast<uint8_t>(3 << shift);
    steps[stepindex / 4] =
        static_cast<uint8_t>((steps[stepindex / 4] & ~mask) | ((stepdir & 3) << shift));
  }
  // Stores the step-style direction d as code d >> 5.
  void set_step(int16_t stepindex, DIR128 stepdir) {
    set_step(stepindex, static_cast<int8_t>(stepdir.get_dir() >> 5));
  }

  // The lattice point before step index: the start advanced by the steps
  // before it.
  ICOORD position_at_index(int index) const {
    ICOORD pos = start;
    for (int i = 0; i < index; ++i) {
      pos += step(i);
    }
    return pos;
  }
  // The refined position of step index, whose start is pos: the midpoint of
  // the step, displaced across it by the edge record when there is one.
  FCOORD sub_pixel_pos_at_index(const ICOORD &pos, int index) const {
    ICOORD step_to_next = step(index);
    FCOORD f_pos(pos.x() + step_to_next.x() / 2.0f, pos.y() + step_to_next.y() / 2.0f);
    if (offsets != nullptr && offsets[index].strength > 0) {
      float offset = offsets[index].offset;
      offset /= offsets[index].strength;
      // The displacement is across the step: in y for a horizontal step, in
      // x for a vertical one.
      if (step_to_next.x() != 0) {
        f_pos.set_y(f_pos.y() + offset);
      } else {
        f_pos.set_x(f_pos.x() + offset);
      }
    }
    return f_pos;
  }
  // The edge strength of step index; 1 when there are no edge records.
  int edge_strength_at_index(int index) const {
    return offsets != nullptr ? offsets[index].strength : 1;
  }
  // The edge direction of step index in 256 steps per turn, or -1 when the
  // step has no usable edge record.
  int direction_at_index(int index) const {
    if (offsets != nullptr && offsets[index].strength > 0) {
      return offsets[index].direction;
    }
    return -1;
  }
  bool has_edge_offsets() const { return offsets != nullptr; }

  // Signed area of the path plus that of every descendant; positive for a
  // counter-clockwise path.
  int32_t area() const;
  // Signed area of the path alone; the box's area for an outline without
  // steps.
  int32_t outer_area() const;
  // Steps of this path and of the direct children.
  int32_t perimeter() const;
  // +128 counter-clockwise, -128 clockwise, 128 without steps.
  int16_t turn_direction() const;
  // The winding number of the path about point, or INTERSECTING.
  int16_t winding_number(ICOORD point) const;
  // True when this outline lies inside other.
  bool operator<(const C_OUTLINE &other) const;
  bool operator>(const C_OUTLINE &other) const { return other < *this; }
  // True when every child turns against its parent, recursively.
  bool IsLegallyNested() const;
  // The number of significant direction changes in x and y.
  int32_t count_transitions(int32_t threshold);

  // Reverses the path in place; the start stays.
  void reverse();
  // Moves the outline and all its descendants.
  void move(const ICOORD vec);
  // Removes this outline (through it, which must stand on it) when its box
  // is narrower or lower than min_size, else small descendants.
  void RemoveSmallRecursive(int min_size, C_OUTLINE_IT *it);

  // Edge records measured from an 8-bit grey image; other depths change
  // nothing.
  void ComputeEdgeOffsets(int threshold, Image pix);
  // Edge records smoothed from the chain code alone.
  void ComputeBinaryOffsets();

  // Fills the inside of the path into a 1-bit image whose top-left pixel is
  // the lattice square right of and below (left, top).
  void render(int left, int top, Image pix) const;
  // Sets only the pixels just inside the path.
  void render_outline(int left, int top, Image pix) const;

  // The sliding-window step of ComputeBinaryOffsets: step s (wrapped) is
  // counted into its chain code's count and position total, increment
  // times, and pos moves along it. ComputeBinaryOffsets slides the same
  // window over codes it unpacks once.
  void increment_step(int s, int increment, ICOORD *pos, int *dir_counts, int *pos_totals) const {
    int step_index = wrap_index(s);
    int dir_index = chain_code(step_index);
    dir_counts[dir_index] += increment;
    ICOORD step_vec = step(step_index);
    if (step_vec.x() == 0) {
      pos_totals[dir_index] += pos->x() * increment;
    } else {
      pos_totals[dir_index] += pos->y() * increment;
    }
    *pos += step_vec;
  }

  // The unit vector of a chain code (taken modulo 4).
  static ICOORD chain_step(int chaindir) { return step_coords[chaindir & 3]; }

  // The step vectors of the four chain codes.
  static const ICOORD step_coords[4];

 private:
  // Bytes needed for the steps.
  int step_mem() const { return (stepcount + 3) / 4; }
  // Index s taken into 0 .. stepcount - 1.
  int wrap_index(int s) const {
    int m = s % stepcount;
    return m < 0 ? m + stepcount : m;
  }
  // Zeroes the pairs of the last byte beyond stepcount.
  void clear_unused_steps();

  TBOX box;
  ICOORD start;
  int16_t stepcount = 0;
  std::bitset<16> flags;
  std::vector<uint8_t> steps;
  std::unique_ptr<EdgeOffset[]> offsets;
  C_OUTLINE_LIST children;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_COUTLN_H_
