// Polygonal outlines, blobs and words of the legacy recognition path:
// TPOINT, EDGEPT (a vertex of a closed polygon in a doubly linked ring),
// ZORVLINE (one closed polygon), TBLOB (a chain of polygons with the
// normalisation that produced them) and TWERD (a vector of blobs).
#ifndef ZORVANGEL_CCSTRUCT_BLOBS_H_
#define ZORVANGEL_CCSTRUCT_BLOBS_H_

#include <cstdint>
#include <vector>

#include "conslist.h"
#include "image.h"
#include "normalis.h"
#include "points.h"
#include "rect.h"

namespace zorvangel {

class BLOCK;
class C_BLOB;
class C_OUTLINE;
class LLSQ;
class ROW;
class WERD;

// The engine mode of the recognition API; defined with it, on int.
enum OcrEngineMode : int;

// A point or vector of 16-bit coordinates.
struct TPOINT {
  TPOINT() = default;
  TPOINT(int16_t vx, int16_t vy) : x(vx), y(vy) {}
  TPOINT(const ICOORD &ic) : x(ic.x()), y(ic.y()) {} // NOLINT

  void operator+=(const TPOINT &other) {
    x = static_cast<int16_t>(x + other.x);
    y = static_cast<int16_t>(y + other.y);
  }
  void operator-=(const TPOINT &other) {
    x = static_cast<int16_t>(x - other.x);
    y = static_cast<int16_t>(y - other.y);
  }
  // Each coordinate divided, truncating toward zero.
  void operator/=(int divisor) {
    x = static_cast<int16_t>(x / divisor);
    y = static_cast<int16_t>(y / divisor);
  }
  bool operator==(const TPOINT &other) const { return x == other.x && y == other.y; }
  bool operator!=(const TPOINT &other) const { return !(*this == other); }

  // The cross product x * other.y - y * other.x.
  int cross(const TPOINT &other) const { return x * other.y - y * other.x; }
  // The dot product.
  int dot(const TPOINT &other) const { return x * other.x + y * other.y; }

  // True when segment a0-a1 properly crosses segment b0-b1; touching or
  // collinear segments do not cross.
  static bool IsCrossed(const TPOINT &a0, const TPOINT &a1, const TPOINT &b0, const TPOINT &b1);

  int16_t x = 0;
  int16_t y = 0;
};

inline TPOINT operator+(const TPOINT &a, const TPOINT &b) {
  TPOINT sum = a;
  sum += b;
  return sum;
}
inline TPOINT operator-(const TPOINT &a, const TPOINT &b) {
  TPOINT diff = a;
  diff -= b;
  return diff;
}
inline TPOINT operator/(const TPOINT &a, int divisor) {
  TPOINT result = a;
  result /= divisor;
  return result;
}

// One vertex of a polygon. A vertex counts (for boxes and extreme products)
// when its own edge or its predecessor's edge is not hidden.
struct EDGEPT {
  EDGEPT() = default;
  // Copies everything but the ring links.
  EDGEPT(const EDGEPT &src) { CopyFrom(src); }
  EDGEPT &operator=(const EDGEPT &src) {
    CopyFrom(src);
    return *this;
  }
  void CopyFrom(const EDGEPT &src) {
    pos = src.pos;
    vec = src.vec;
    hidden = src.hidden;
    run_length = src.run_length;
    dir = src.dir;
    fixed = src.fixed;
    keep_mark = src.keep_mark;
    chop_mark = src.chop_mark;
    source_outline = src.source_outline;
    start_step = src.start_step;
    step_count = src.step_count;
  }

  bool IsHidden() const { return hidden; }
  void Hide() { hidden = true; }
  void Reveal() { hidden = false; }
  // True when this vertex counts for boxes.
  bool Counts() const { return !hidden || !prev->hidden; }

  TPOINT pos;             // the vertex
  TPOINT vec;             // vector to the next vertex
  bool hidden = false;    // the edge to the next vertex is hidden
  uint8_t run_length = 0; // units of the chain-code run it came from (mod 256)
  int8_t dir = 0;         // direction code of that run, 0..7 clockwise from +x
  bool fixed = false;     // marks vertices during approximation
  uint8_t keep_mark = 0;  // the chopper's mark of points to keep; 0 when new
  uint8_t chop_mark = 0;  // the chopper's mark of split ends; 0 when new
  EDGEPT *next = nullptr;
  EDGEPT *prev = nullptr;
  // The outline the vertex came from (not owned), the index of its step in
  // it and the steps up to the next vertex; set only with detailed features.
  C_OUTLINE *source_outline = nullptr;
  int32_t start_step = 0;
  int32_t step_count = 0;
};

// A list of vertices that owns none of them.
CLISTIZEH(EDGEPT)

// One closed polygon of a blob; owns its ring of vertices.
struct ZORVLINE {
  ZORVLINE() = default;
  ZORVLINE(const ZORVLINE &src) { CopyFrom(src); }
  ~ZORVLINE() { Clear(); }
  ZORVLINE &operator=(const ZORVLINE &src) {
    CopyFrom(src);
    return *this;
  }

  // A new polygon over the ring starting at outline (owned from then on);
  // fills in the step counts when the vertices carry a source outline.
  static ZORVLINE *BuildFromOutlineList(EDGEPT *outline);

  // Box, start, hole flag and a copy of the ring; next is not copied.
  void CopyFrom(const ZORVLINE &src);
  // Deletes every vertex of the ring.
  void Clear();

  // Maps every vertex with the local transform of denorm.
  void Normalize(const DENORM &denorm);
  void Rotate(const FCOORD rotation);
  void Move(const ICOORD vec);
  void Scale(float factor);

  // Vectors from positions, then the box.
  void SetupFromPos();
  // The start and the box of the counting vertices.
  void ComputeBoundingBox();
  // The extremes of pos x vec over the counting vertices.
  void MinMaxCrossProduct(const TPOINT vec, int *min_xp, int *max_xp) const;

  TBOX bounding_box() const { return TBOX(top_left.x, bottom_right.y, bottom_right.x, top_left.y); }
  bool SameBox(const ZORVLINE &other) const {
    return top_left == other.top_left && bottom_right == other.bottom_right;
  }

  // Where a walk of the polygon starts: the first visible vertex after a
  // hidden edge or a change of source outline, else the visible vertex with
  // the smallest start step; null without vertices.
  EDGEPT *FindBestStartPt() const;

  TPOINT top_left;          // smallest x, largest y
  TPOINT bottom_right;      // largest x, smallest y
  TPOINT start;             // the first vertex's position
  bool is_hole = false;     // came from a child outline
  EDGEPT *loop = nullptr;   // one vertex of the ring
  ZORVLINE *next = nullptr; // the next polygon of the blob
};

// A polygonal blob: a chain of polygons, owned, and its normalisation.
struct TBLOB {
  TBLOB() = default;
  TBLOB(const TBLOB &src) { CopyFrom(src); }
  ~TBLOB() { Clear(); }
  TBLOB &operator=(const TBLOB &src) {
    CopyFrom(src);
    return *this;
  }

  // The polygons of every outline of src with steps, top-level ones first
  // in order, each followed depth-first by its descendants (holes).
  static TBLOB *PolygonalCopy(bool allow_detailed_fx, C_BLOB *src);
  // No polygons, a copy of src's normalisation.
  static TBLOB *ShallowCopy(const TBLOB &src);

  void CopyFrom(const TBLOB &src);
  void Clear();

  // A rotated copy normalised for classification, when the block asks for
  // one; else null. The caller owns it.
  TBLOB *ClassifyNormalizeIfNeeded() const;

  // Sets up the normalisation and applies it to the polygons.
  void Normalize(const BLOCK *block, const FCOORD *rotation, const DENORM *predecessor,
                 float x_origin, float y_origin, float x_scale, float y_scale, float final_xshift,
                 float final_yshift, bool inverse, Image pix);

  void Rotate(const FCOORD rotation);
  void Move(const ICOORD vec);
  void Scale(float factor);
  void ComputeBoundingBoxes();

  int NumOutlines() const;
  // The union of the polygons' boxes; (0, 0, 0, 0) without polygons.
  TBOX bounding_box() const;

  // Drops every later polygon with exactly the same box as an earlier one;
  // the earlier one is no hole. A dropped polygon whose ring no other
  // polygon holds is set aside with its ring: a seam may still have its
  // points there, and undoing the seam joins the ring back to a kept one.
  // Set-aside polygons whose ring a kept polygon holds again are let go.
  void EliminateDuplicateOutlines();
  // Swaps the polygons with next's when this blob lies further right.
  void CorrectBlobOrder(TBLOB *next);
  // Appends other's polygons to this blob's and takes the ones it set
  // aside; other is left without polygons.
  void TakeOutlinesOf(TBLOB *other);
  // The polygons set aside as duplicates, in the order they were dropped.
  const ZORVLINE *set_aside() const { return set_aside_; }

  const DENORM &denorm() const { return denorm_; }

  // Centre of the boundary and its spread in x and y; returns the total
  // weight of the boundary samples.
  int ComputeMoments(FCOORD *center, FCOORD *second_moments) const;
  // The box holding every sampled edge crossing.
  void GetPreciseBoundingBox(TBOX *precise_box) const;
  // Per row and per column of box, the sorted positions where the boundary
  // crosses the middle of that row (column).
  void GetEdgeCoords(const TBOX &box, std::vector<std::vector<int>> &x_coords,
                     std::vector<std::vector<int>> &y_coords) const;
  // Samples every edge relative to box into whichever accumulators are given.
  void CollectEdges(const TBOX &box, TBOX *bounding_box, LLSQ *llsq,
                    std::vector<std::vector<int>> *x_coords,
                    std::vector<std::vector<int>> *y_coords) const;

  ZORVLINE *outlines = nullptr;

 private:
  DENORM denorm_;
  // Owned; moved, scaled and rotated with the blob and freed with it.
  ZORVLINE *set_aside_ = nullptr;
};

// A polygonal word: its blobs in reading order, owned.
struct TWERD {
  TWERD() = default;
  TWERD(const TWERD &src) { CopyFrom(src); }
  ~TWERD() { Clear(); }
  TWERD &operator=(const TWERD &src) {
    CopyFrom(src);
    return *this;
  }

  // One polygonal blob per blob of the word.
  static TWERD *PolygonalCopy(bool allow_detailed_fx, WERD *src);

  // Baseline normalisation: every blob on its own baseline, all sharing the
  // word's horizontal origin and scaled to x-height 128. hint has no effect.
  void BLNormalize(const BLOCK *block, const ROW *row, Image pix, bool inverse, float x_height,
                   float baseline_shift, bool numeric_mode, OcrEngineMode hint,
                   const TBOX *norm_box, DENORM *word_denorm);

  void CopyFrom(const TWERD &src);
  void Clear();
  void ComputeBoundingBoxes();

  unsigned NumBlobs() const { return static_cast<unsigned>(blobs.size()); }
  // The union of the blobs' boxes, from the empty box.
  TBOX bounding_box() const;

  // Moves the polygons of blobs start + 1 .. end - 1 into blob start and
  // removes those blobs.
  void MergeBlobs(unsigned start, unsigned end);

  std::vector<TBLOB *> blobs;
  bool is_latin = false;
};

// The upright and italic vertical directions of the separability test.
extern const TPOINT kDivisibleVerticalUpright;
extern const TPOINT kDivisibleVerticalItalic;

// True when the blob consists of two separable pieces side by side; location
// is then the middle between them.
bool divisible_blob(TBLOB *blob, bool italic_blob, TPOINT *location);
// Moves the polygons of blob whose middle lies at or beyond location (along
// the vertical direction) to other_blob.
void divide_blobs(TBLOB *blob, TBLOB *other_blob, bool italic_blob, const TPOINT &location);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_BLOBS_H_
