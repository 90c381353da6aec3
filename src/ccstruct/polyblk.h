// Block polygons with their region types, and the scanline runs inside them.
#ifndef ZORVANGEL_CCSTRUCT_POLYBLK_H_
#define ZORVANGEL_CCSTRUCT_POLYBLK_H_

#include <cstdint>

#include "points.h"
#include "rect.h"

namespace zorvangel {

// The region type of a block polygon.
enum PolyBlockType : int32_t {
  PBT_UNKNOWN,         // Type not known.
  PBT_FLOWING_TEXT,    // Text inside one column.
  PBT_HEADING_TEXT,    // Text spanning columns.
  PBT_PULLOUT_TEXT,    // Text standing apart from the column flow.
  PBT_EQUATION,        // Displayed equation.
  PBT_INLINE_EQUATION, // Equation inside a text line.
  PBT_TABLE,           // Table.
  PBT_VERTICAL_TEXT,   // Text in vertical lines.
  PBT_CAPTION_TEXT,    // Caption of a figure or table.
  PBT_FLOWING_IMAGE,   // Image inside one column.
  PBT_HEADING_IMAGE,   // Image spanning columns.
  PBT_PULLOUT_IMAGE,   // Image standing apart from the column flow.
  PBT_HORZ_LINE,       // Horizontal rule.
  PBT_VERT_LINE,       // Vertical rule.
  PBT_NOISE,           // Noise.
  PBT_COUNT            // Number of types.
};

// Displayed equations are not text; inline equations and tables are.
inline bool PTIsTextType(PolyBlockType type) {
  return type == PBT_FLOWING_TEXT || type == PBT_HEADING_TEXT || type == PBT_PULLOUT_TEXT ||
         type == PBT_INLINE_EQUATION || type == PBT_TABLE || type == PBT_VERTICAL_TEXT ||
         type == PBT_CAPTION_TEXT;
}
inline bool PTIsImageType(PolyBlockType type) {
  return type == PBT_FLOWING_IMAGE || type == PBT_HEADING_IMAGE || type == PBT_PULLOUT_IMAGE;
}
inline bool PTIsLineType(PolyBlockType type) {
  return type == PBT_HORZ_LINE || type == PBT_VERT_LINE;
}

// A closed polygon of a page region. Coordinates are page coordinates (y up).
class POLY_BLOCK {
 public:
  // An empty polygon: no vertices, the empty box, unknown type.
  POLY_BLOCK() = default;
  // Takes every vertex out of points, which is left empty.
  POLY_BLOCK(ICOORDELT_LIST *points, PolyBlockType type);
  // The rectangle (left, top), (left, bottom), (right, bottom), (right, top),
  // counter-clockwise.
  POLY_BLOCK(const TBOX &tbox, PolyBlockType type);
  POLY_BLOCK(const POLY_BLOCK &) = delete;
  POLY_BLOCK &operator=(const POLY_BLOCK &) = delete;
  ~POLY_BLOCK() = default;

  ICOORDELT_LIST *points() { return &vertices_; }
  const ICOORDELT_LIST *points() const { return &vertices_; }
  TBOX *bounding_box() { return &box_; }
  const TBOX *bounding_box() const { return &box_; }
  PolyBlockType isA() const { return type_; }
  void set_type(PolyBlockType type) { type_ = type; }
  bool IsText() const { return PTIsTextType(type_); }

  // Recomputes the box from the vertices.
  void compute_bb();

  // The winding number of the polygon around point; kPolyBoundary when the
  // point lies on a non-horizontal edge or on a vertex.
  int16_t winding_number(const ICOORD &point) const;
  // Whether other lies inside this polygon (boundary points count as inside).
  bool contains(const POLY_BLOCK *other) const;
  // Whether a vertex of either polygon lies strictly inside the other.
  bool overlap(const POLY_BLOCK *other) const;

  void rotate(FCOORD rotation);
  // Negates every x; the vertex order stays, so the turning sense flips.
  void reflect_in_y_axis();
  void move(ICOORD shift);

  static constexpr int16_t kPolyBoundary = 32767;

 private:
  ICOORDELT_LIST vertices_;
  TBOX box_;
  PolyBlockType type_ = PBT_UNKNOWN;
};

// The runs of a polygon's interior on one scanline.
class PB_LINE_IT {
 public:
  explicit PB_LINE_IT(POLY_BLOCK *blkptr) : block_(blkptr) {}

  void set_to_block(POLY_BLOCK *blkptr) { block_ = blkptr; }

  // A new list, owned by the caller, of the runs inside the polygon on
  // scanline y, in increasing x: each element's x is the first x of the run
  // and its y is the run's length.
  ICOORDELT_LIST *get_line(int16_t y);

 private:
  POLY_BLOCK *block_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_POLYBLK_H_
