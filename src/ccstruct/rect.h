// TBOX: the integer rectangle of the page model (y upwards, int16 edges).
#ifndef ZORVANGEL_CCSTRUCT_RECT_H_
#define ZORVANGEL_CCSTRUCT_RECT_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "points.h"

namespace zorvangel {

class TFile;

// Box coordinates are 16-bit: no length on a page (a gap, a pitch, a
// height) spans more. Statistics over lengths that settings scale are kept
// within it.
constexpr int32_t kMaxBoxSpan = 1 << 16;

class TBOX {
 public:
  // The empty box: (32767, 32767)->(-32767, -32767). It is the neutral
  // element of += and the start of every bounding-box accumulation.
  TBOX() : bot_left(INT16_MAX, INT16_MAX), top_right(-INT16_MAX, -INT16_MAX) {}
  // The box spanned by two opposite corners given in any order.
  TBOX(const ICOORD pt1, const ICOORD pt2);
  // The edges as given, without reordering.
  TBOX(int16_t left, int16_t bottom, int16_t right, int16_t top)
      : bot_left(left, bottom), top_right(right, top) {}

  bool null_box() const { return left() >= right() || bottom() >= top(); }

  bool operator==(const TBOX &other) const {
    return bot_left == other.bot_left && top_right == other.top_right;
  }
  bool operator!=(const TBOX &other) const { return !(*this == other); }

  int16_t left() const { return bot_left.x(); }
  int16_t bottom() const { return bot_left.y(); }
  int16_t right() const { return top_right.x(); }
  int16_t top() const { return top_right.y(); }
  void set_left(int x) { bot_left.set_x(static_cast<int16_t>(x)); }
  void set_bottom(int y) { bot_left.set_y(static_cast<int16_t>(y)); }
  void set_right(int x) { top_right.set_x(static_cast<int16_t>(x)); }
  void set_top(int y) { top_right.set_y(static_cast<int16_t>(y)); }

  const ICOORD &botleft() const { return bot_left; }
  ICOORD botright() const { return ICOORD(top_right.x(), bot_left.y()); }
  ICOORD topleft() const { return ICOORD(bot_left.x(), top_right.y()); }
  const ICOORD &topright() const { return top_right; }

  int16_t x_middle() const { return static_cast<int16_t>((left() + right()) / 2); }
  int16_t y_middle() const { return static_cast<int16_t>((bottom() + top()) / 2); }

  // Width, height and area are 0 for any null box.
  int16_t width() const { return null_box() ? 0 : static_cast<int16_t>(right() - left()); }
  int16_t height() const { return null_box() ? 0 : static_cast<int16_t>(top() - bottom()); }
  int32_t area() const { return null_box() ? 0 : static_cast<int32_t>(width()) * height(); }

  // Widens left and right by xpad and bottom and top by ypad.
  void pad(int xpad, int ypad) {
    set_left(left() - xpad);
    set_right(right() + xpad);
    set_bottom(bottom() - ypad);
    set_top(top() + ypad);
  }

  void move(const ICOORD vec) {
    bot_left += vec;
    top_right += vec;
  }

  // Rotates both corners by the unit vector (cos, sin) and renormalises.
  void rotate(const FCOORD &vec) {
    bot_left.rotate(vec);
    top_right.rotate(vec);
    *this = TBOX(bot_left, top_right);
  }
  // The smallest box that holds all four corners rotated by vec.
  void rotate_large(const FCOORD &vec);

  // Edges count as inside.
  bool contains(const ICOORD pt) const {
    return left() <= pt.x() && pt.x() <= right() && bottom() <= pt.y() && pt.y() <= top();
  }
  bool contains(const TBOX &box) const { return contains(box.bot_left) && contains(box.top_right); }

  // Boxes that only touch along an edge or at a corner overlap.
  bool overlap(const TBOX &box) const {
    return left() <= box.right() && box.left() <= right() && bottom() <= box.top() &&
           box.bottom() <= top();
  }
  bool y_overlap(const TBOX &box) const { return bottom() <= box.top() && box.bottom() <= top(); }
  // Twice the overlap in each direction covers the smaller extent.
  bool major_overlap(const TBOX &box) const {
    int overlap = std::min(box.right(), right()) - std::max(box.left(), left());
    overlap += overlap;
    if (overlap < std::min(box.width(), width())) {
      return false;
    }
    overlap = std::min(box.top(), top()) - std::max(box.bottom(), bottom());
    overlap += overlap;
    return overlap >= std::min(box.height(), height());
  }
  // The share of this box covered by other; not a number for a box of
  // area 0, so callers test the area first.
  double overlap_fraction(const TBOX &box) const {
    return static_cast<double>(intersection(box).area()) / area();
  }
  double y_overlap_fraction(const TBOX &other) const {
    int low = std::max(bottom(), other.bottom());
    int high = std::min(top(), other.top());
    int this_height = top() - bottom();
    if (this_height == 0) {
      return other.bottom() <= bottom() && bottom() <= other.top() ? 1.0 : 0.0;
    }
    return std::max(0.0, static_cast<double>(high - low) / this_height);
  }
  // The distance between the boxes, negative by the amount of overlap.
  int x_gap(const TBOX &box) const {
    return std::max(left(), box.left()) - std::min(right(), box.right());
  }
  int y_gap(const TBOX &box) const {
    return std::max(bottom(), box.bottom()) - std::min(top(), box.top());
  }

  bool x_almost_equal(const TBOX &box, int tolerance) const {
    return std::abs(left() - box.left()) <= tolerance &&
           std::abs(right() - box.right()) <= tolerance;
  }
  bool almost_equal(const TBOX &box, int tolerance) const {
    return std::abs(left() - box.left()) <= tolerance &&
           std::abs(right() - box.right()) <= tolerance &&
           std::abs(top() - box.top()) <= tolerance &&
           std::abs(bottom() - box.bottom()) <= tolerance;
  }

  // The common box when the boxes overlap, else the empty box.
  TBOX intersection(const TBOX &box) const;
  // The normalised box of the extremes of both boxes.
  TBOX bounding_union(const TBOX &box) const;

  void print() const;
  // Appends "(left,bottom)->(right,top)".
  void print_to_str(std::string &str) const;

  // Stored form: left, bottom, right, top, two bytes each.
  bool Serialize(FILE *fp) const;
  bool Serialize(TFile *fp) const;
  bool DeSerialize(bool swap, FILE *fp);
  bool DeSerialize(TFile *fp);

  friend TBOX &operator+=(TBOX &box, const TBOX &other);
  friend TBOX &operator&=(TBOX &box, const TBOX &other);

 private:
  ICOORD bot_left;
  ICOORD top_right;
};

// Grows box to hold other, without normalising: the empty box stays empty.
inline TBOX &operator+=(TBOX &box, const TBOX &other) {
  box.bot_left.set_x(std::min(box.left(), other.left()));
  box.bot_left.set_y(std::min(box.bottom(), other.bottom()));
  box.top_right.set_x(std::max(box.right(), other.right()));
  box.top_right.set_y(std::max(box.top(), other.top()));
  return box;
}

// Shrinks box to the common part; the empty box when they do not overlap.
inline TBOX &operator&=(TBOX &box, const TBOX &other) {
  if (box.overlap(other)) {
    box.bot_left.set_x(std::max(box.left(), other.left()));
    box.bot_left.set_y(std::max(box.bottom(), other.bottom()));
    box.top_right.set_x(std::min(box.right(), other.right()));
    box.top_right.set_y(std::min(box.top(), other.top()));
  } else {
    box = TBOX();
  }
  return box;
}

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_RECT_H_
