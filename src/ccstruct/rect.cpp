// TBOX: the operations that are not inline.
#include "rect.h"

#include "serialis.h"
#include "tprintf.h"

namespace zorvangel {

// Taking the minimum and maximum per axis makes any two opposite corners give ordered edges, on
// which rotate and bounding_union rely.
TBOX::TBOX(const ICOORD pt1, const ICOORD pt2) {
  bot_left.set_x(std::min(pt1.x(), pt2.x()));
  bot_left.set_y(std::min(pt1.y(), pt2.y()));
  top_right.set_x(std::max(pt1.x(), pt2.x()));
  top_right.set_y(std::max(pt1.y(), pt2.y()));
}

void TBOX::rotate_large(const FCOORD &vec) {
  ICOORD top_left(bot_left.x(), top_right.y());
  ICOORD bottom_right(top_right.x(), bot_left.y());
  top_left.rotate(vec);
  bottom_right.rotate(vec);
  // This overwrites the edges, so the other two corners are copied and rotated beforehand. Turning
  // (0,0)->(10,10) by 45 degrees sends these two corners to about (0,0) and (0,14), a box without
  // width; the other pair adds about -7 to 7 in x.
  rotate(vec);
  TBOX box2(top_left, bottom_right);
  *this += box2;
}

TBOX TBOX::intersection(const TBOX &box) const {
  if (!overlap(box)) {
    return TBOX();
  }
  // Touching boxes get here too: (0,0)->(10,10) and (10,0)->(20,10) give (10,0)->(10,10), which
  // has area 0 but differs from the empty box.
  return TBOX(std::max(left(), box.left()), std::max(bottom(), box.bottom()),
              std::min(right(), box.right()), std::min(top(), box.top()));
}

TBOX TBOX::bounding_union(const TBOX &box) const {
  ICOORD bl(std::min(left(), box.left()), std::min(bottom(), box.bottom()));
  ICOORD tr(std::max(right(), box.right()), std::max(top(), box.top()));
  return TBOX(bl, tr);
}

void TBOX::print() const {
  tprintf("Bounding box=(%d,%d)->(%d,%d)\n", left(), bottom(), right(), top());
}

void TBOX::print_to_str(std::string &str) const {
  str += "(" + std::to_string(left()) + "," + std::to_string(bottom()) + ")->(" +
         std::to_string(right()) + "," + std::to_string(top()) + ")";
}

bool TBOX::Serialize(FILE *fp) const {
  // The corner order must match DeSerialize, and a failed first write skips the second.
  return bot_left.Serialize(fp) && top_right.Serialize(fp);
}

bool TBOX::Serialize(TFile *fp) const {
  return bot_left.Serialize(fp) && top_right.Serialize(fp);
}

// Every int16 is a possible edge (inverted boxes such as the empty box are
// stored too), so a read can only fail by running out of data.
bool TBOX::DeSerialize(bool swap, FILE *fp) {
  // After a failure bot_left may already hold new data, so the box must not be used.
  if (!bot_left.DeSerialize(swap, fp) || !top_right.DeSerialize(swap, fp)) {
    tprintf("Can't read a box: the file ends within it\n");
    return false;
  }
  return true;
}

bool TBOX::DeSerialize(TFile *fp) {
  if (!bot_left.DeSerialize(fp) || !top_right.DeSerialize(fp)) {
    tprintf("Can't read a box: the data ends within it\n");
    return false;
  }
  return true;
}

} // namespace zorvangel
