// Polygonal outlines, blobs and words: construction from chain-code blobs,
// copying, transforms, baseline normalisation, merging and splitting, and the
// sampling of blob edges.
#include "blobs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <utility>

#include "coutln.h"
#include "errcode.h"
#include "helpers.h"
#include "linlsq.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "polyaprx.h"
#include "stepblob.h"
#include "werd.h"

namespace zorvangel {

// Cutting directions used as the second operand of a cross product. For a point (x, y) the upright
// vector gives x and the italic one gives 5x - y, which is constant along a line leaning one unit
// right for every five up. Products taken with the two vectors are on different scales, so a test
// and the cut that follows it must use the same vector.
const TPOINT kDivisibleVerticalUpright(0, 1);
const TPOINT kDivisibleVerticalItalic(1, 5);

namespace {

// Appends to *tail (and moves it on) the polygons of every outline of the
// list with steps, each followed depth-first by its descendants as holes.
void ApproximateOutlineList(bool allow_detailed_fx, C_OUTLINE_LIST *outlines, bool children,
                            ZORVLINE ***tail) {
  C_OUTLINE_IT ol_it(outlines);
  for (ol_it.mark_cycle_pt(); !ol_it.cycled_list(); ol_it.forward()) {
    C_OUTLINE *outline = ol_it.data();
    // An outline without steps yields no polygon, but its children are still visited below. Every
    // level under the top one is flagged as a hole, however deep it lies.
    if (outline->pathlength() > 0) {
      ZORVLINE *polygon = ApproximateOutline(allow_detailed_fx, outline);
      polygon->is_hole = children;
      **tail = polygon;
      *tail = &polygon->next;
    }
    if (!outline->child()->empty()) {
      ApproximateOutlineList(allow_detailed_fx, outline->child(), true, tail);
    }
  }
}

// The middle of a polygon's box, each coordinate halved toward zero.
TPOINT BoxMiddle(const ZORVLINE *outline) {
  return TPOINT(static_cast<int16_t>((outline->top_left.x + outline->bottom_right.x) / 2),
                static_cast<int16_t>((outline->top_left.y + outline->bottom_right.y) / 2));
}

// Adds to bbox the box of the grid crossings of the segment pt1-pt2.
void SegmentBBox(const FCOORD &pt1, const FCOORD &pt2, TBOX *bbox) {
  FCOORD step(pt2);
  step -= pt1;
  int x1 = IntCastRounded(std::min(pt1.x(), pt2.x()));
  int x2 = IntCastRounded(std::max(pt1.x(), pt2.x()));
  // Equal rounded ends mean that no column middle is crossed, and the test also keeps step.x()
  // from being zero in the divisions. For (0,0)-(4,2) the column middles 0.5 and 3.5 give y = 0.25
  // and 1.75, rounded to 0 and 2, so this pass adds the box 0..4 by 0..2.
  if (x2 > x1) {
    int y1 = IntCastRounded(pt1.y() + step.y() * (x1 + 0.5 - pt1.x()) / step.x());
    int y2 = IntCastRounded(pt1.y() + step.y() * (x2 - 0.5 - pt1.x()) / step.x());
    TBOX point(static_cast<int16_t>(x1), static_cast<int16_t>(std::min(y1, y2)),
               static_cast<int16_t>(x2), static_cast<int16_t>(std::max(y1, y2)));
    *bbox += point;
  }
  int y1 = IntCastRounded(std::min(pt1.y(), pt2.y()));
  int y2 = IntCastRounded(std::max(pt1.y(), pt2.y()));
  if (y2 > y1) {
    int x1 = IntCastRounded(pt1.x() + step.x() * (y1 + 0.5 - pt1.y()) / step.y());
    int x2 = IntCastRounded(pt1.x() + step.x() * (y2 - 0.5 - pt1.y()) / step.y());
    TBOX point(static_cast<int16_t>(std::min(x1, x2)), static_cast<int16_t>(y1),
               static_cast<int16_t>(std::max(x1, x2)), static_cast<int16_t>(y2));
    *bbox += point;
  }
}

// Adds to the accumulator the grid crossings of the segment pt1-pt2, each
// weighted so that the segment weighs its length.
void SegmentLLSQ(const FCOORD &pt1, const FCOORD &pt2, LLSQ *accumulator) {
  FCOORD step(pt2);
  step -= pt1;
  int xstart = IntCastRounded(std::min(pt1.x(), pt2.x()));
  int xend = IntCastRounded(std::max(pt1.x(), pt2.x()));
  int ystart = IntCastRounded(std::min(pt1.y(), pt2.y()));
  int yend = IntCastRounded(std::max(pt1.y(), pt2.y()));
  // No grid line is crossed, so the divisor of the weight would be zero. Such a short segment adds
  // nothing to the fit.
  if (xstart == xend && ystart == yend) {
    return;
  }
  // The length is shared equally among all crossings, columns and rows together. A segment
  // (0,0)-(3,4) has length 5 and 3 + 4 = 7 crossings, so each weighs 5/7 and the total is 5 again.
  double weight = step.length() / (xend - xstart + yend - ystart);
  for (int x = xstart; x < xend; ++x) {
    double y = pt1.y() + step.y() * (x + 0.5 - pt1.x()) / step.x();
    accumulator->add(x + 0.5, y, weight);
  }
  for (int y = ystart; y < yend; ++y) {
    double x = pt1.x() + step.x() * (y + 0.5 - pt1.y()) / step.y();
    accumulator->add(x, y + 0.5, weight);
  }
}

// Appends the crossings of the segment pt1-pt2 with the middles of the
// columns (to y_coords) and rows (to x_coords); the last column and row,
// whose index is the limit, get none.
void SegmentCoords(const FCOORD &pt1, const FCOORD &pt2, int x_limit, int y_limit,
                   std::vector<std::vector<int>> *x_coords,
                   std::vector<std::vector<int>> *y_coords) {
  FCOORD step(pt2);
  step -= pt1;
  // Both ends are clipped to the box, so the parts of a segment outside it produce no entries, and
  // a segment wholly on one side gives an empty range.
  int start = ClipToRange(IntCastRounded(std::min(pt1.x(), pt2.x())), 0, x_limit);
  int end = ClipToRange(IntCastRounded(std::max(pt1.x(), pt2.x())), 0, x_limit);
  for (int x = start; x < end; ++x) {
    int y = IntCastRounded(pt1.y() + step.y() * (x + 0.5 - pt1.x()) / step.x());
    // The vectors are sized by the caller. An index beyond them is dropped instead of making them
    // grow.
    if (static_cast<size_t>(x) < y_coords->size()) {
      (*y_coords)[x].push_back(y);
    }
  }
  start = ClipToRange(IntCastRounded(std::min(pt1.y(), pt2.y())), 0, y_limit);
  end = ClipToRange(IntCastRounded(std::max(pt1.y(), pt2.y())), 0, y_limit);
  for (int y = start; y < end; ++y) {
    int x = IntCastRounded(pt1.x() + step.x() * (y + 0.5 - pt1.y()) / step.y());
    if (static_cast<size_t>(y) < x_coords->size()) {
      (*x_coords)[y].push_back(x);
    }
  }
}

// Hands one segment to each accumulator given.
void AccumulateSegment(const FCOORD &pt1, const FCOORD &pt2, int x_limit, int y_limit,
                       TBOX *bounding_box, LLSQ *accumulator,
                       std::vector<std::vector<int>> *x_coords,
                       std::vector<std::vector<int>> *y_coords) {
  if (bounding_box != nullptr) {
    SegmentBBox(pt1, pt2, bounding_box);
  }
  if (accumulator != nullptr) {
    SegmentLLSQ(pt1, pt2, accumulator);
  }
  // The two coordinate tables are filled together or not at all, since SegmentCoords writes to
  // both.
  if (x_coords != nullptr && y_coords != nullptr) {
    SegmentCoords(pt1, pt2, x_limit, y_limit, x_coords, y_coords);
  }
}

// Samples the run of vertices startpt..lastpt: through the chain-code steps
// of their source outline at sub-pixel precision, or along the polygon
// edges when there is none.
void CollectEdgesOfRun(const EDGEPT *startpt, const EDGEPT *lastpt, const DENORM &denorm,
                       const TBOX &box, TBOX *bounding_box, LLSQ *accumulator,
                       std::vector<std::vector<int>> *x_coords,
                       std::vector<std::vector<int>> *y_coords) {
  const C_OUTLINE *outline = startpt->source_outline;
  int x_limit = box.width() - 1;
  int y_limit = box.height() - 1;
  FCOORD origin(box.left(), box.bottom());
  if (outline != nullptr && outline->pathlength() > 0) {
    const DENORM *root_denorm = denorm.RootDenorm();
    int step_length = outline->pathlength();
    int start_index = startpt->start_step;
    int end_index = lastpt->start_step + lastpt->step_count;
    // The run passes the start of the closed outline, or covers all of it when both indices are
    // equal. With 100 steps, a run from 90 to 10 becomes 90 to 110, and the modulo in the loop
    // brings each index back into range.
    if (end_index <= start_index) {
      end_index += step_length;
    }
    start_index = ((start_index % step_length) + step_length) % step_length;
    ICOORD pos = outline->position_at_index(start_index);
    // Source positions are in root coordinates. NormTransform takes them from there into the space
    // of denorm, and subtracting the origin makes them relative to the box corner, as the
    // accumulators expect.
    FCOORD prev_normed;
    denorm.NormTransform(root_denorm, outline->sub_pixel_pos_at_index(pos, start_index),
                         &prev_normed);
    prev_normed -= origin;
    for (int index = start_index; index < end_index; ++index) {
      int step_index = index % step_length;
      ICOORD step = outline->step(step_index);
      // Steps without a usable edge (strength 0) only move the position.
      if (outline->edge_strength_at_index(step_index) > 0) {
        FCOORD pos_normed;
        denorm.NormTransform(root_denorm, outline->sub_pixel_pos_at_index(pos, step_index),
                             &pos_normed);
        pos_normed -= origin;
        // On the first usable step of a run that starts with one, both points coincide and nothing
        // is added. After skipped steps the segment runs straight from the last usable position to
        // this one, so weak edges are bridged.
        AccumulateSegment(pos_normed, prev_normed, x_limit, y_limit, bounding_box, accumulator,
                          x_coords, y_coords);
        prev_normed = pos_normed;
      }
      pos += step;
    }
  } else {
    // The loop tests at its end because a run can cover the whole ring; then lastpt->next is
    // startpt and a test at the top would sample nothing. The edge leaving lastpt is included.
    const EDGEPT *pt = startpt;
    do {
      FCOORD next_pos(pt->next->pos.x - box.left(), pt->next->pos.y - box.bottom());
      FCOORD pos(pt->pos.x - box.left(), pt->pos.y - box.bottom());
      AccumulateSegment(next_pos, pos, x_limit, y_limit, bounding_box, accumulator, x_coords,
                        y_coords);
      pt = pt->next;
    } while (pt != lastpt->next);
  }
}

} // namespace

// Tells whether segments a0-a1 and b0-b1 properly cross. The first pair of products has one sign
// when a0 and a1 lie on opposite sides of line b, the second when b0 and b1 lie on opposite sides
// of line a; both must hold. A zero product, from a touching end or collinear points, counts as
// not crossed. For (0,0)-(4,4) and (0,4)-(4,0) all four products have size 16 and the same sign,
// so the result is true.
bool TPOINT::IsCrossed(const TPOINT &a0, const TPOINT &a1, const TPOINT &b0, const TPOINT &b1) {
  TPOINT b0a1 = a1 - b0;
  TPOINT b0a0 = a0 - b0;
  TPOINT a1b1 = b1 - a1;
  TPOINT b0b1 = b1 - b0;
  TPOINT a1a0 = a0 - a1;
  int b0a1xb0b1 = b0a1.cross(b0b1);
  int b0b1xb0a0 = b0b1.cross(b0a0);
  int a1b1xa1a0 = a1b1.cross(a1a0);
  int a1b0xa1a0 = b0a1.cross(a1a0); // (a1 - b0) x (a0 - a1)
  return ((b0a1xb0b1 > 0 && b0b1xb0a0 > 0) || (b0a1xb0b1 < 0 && b0b1xb0a0 < 0)) &&
         ((a1b1xa1a0 > 0 && a1b0xa1a0 > 0) || (a1b1xa1a0 < 0 && a1b0xa1a0 < 0));
}

// Wraps an already closed ring of vertices in a new polygon that the caller owns; the vertices are
// taken over, not copied. When the first vertex has a source outline, the step counts are rebuilt
// from the start steps, which requires all vertices of the ring to come from that one outline.
ZORVLINE *ZORVLINE::BuildFromOutlineList(EDGEPT *outline) {
  auto *result = new ZORVLINE;
  result->loop = outline;
  if (outline->source_outline != nullptr) {
    EDGEPT *pt = outline;
    do {
      pt->step_count = pt->next->start_step - pt->start_step;
      // The edge spans the point where the chain code starts again. With 100 steps, a vertex at
      // step 90 followed by one at step 10 gives -80, corrected to 20.
      if (pt->step_count < 0) {
        pt->step_count += pt->source_outline->pathlength();
      }
      pt = pt->next;
    } while (pt != outline);
  }
  result->SetupFromPos();
  return result;
}

// Makes a deep copy: every vertex is duplicated and the duplicates are linked into a ring of their
// own, so the two polygons can be changed and freed independently. The polygon's place in a chain,
// its next pointer, is not touched; linking copies together is up to the caller.
void ZORVLINE::CopyFrom(const ZORVLINE &src) {
  if (this == &src) {
    return;
  }
  Clear();
  top_left = src.top_left;
  bottom_right = src.bottom_right;
  start = src.start;
  is_hole = src.is_hole;
  if (src.loop != nullptr) {
    EDGEPT *prevpt = nullptr;
    EDGEPT *srcpt = src.loop;
    do {
      auto *newpt = new EDGEPT(*srcpt);
      if (prevpt == nullptr) {
        loop = newpt;
      } else {
        newpt->prev = prevpt;
        prevpt->next = newpt;
      }
      prevpt = newpt;
      srcpt = srcpt->next;
    } while (srcpt != src.loop);
    // Closing the ring comes last, when the final vertex is known. Until then the new vertices
    // form an open list that the other loops over a ring could not walk.
    loop->prev = prevpt;
    prevpt->next = loop;
  }
}

// Frees the ring and leaves the polygon empty; the box and flags keep their old values. A ring
// shared with another polygon must be detached first by setting loop to null, or it would be freed
// twice.
void ZORVLINE::Clear() {
  if (loop == nullptr) {
    return;
  }
  EDGEPT *this_edge = loop;
  do {
    // The link is read before the vertex is freed. The end test compares only the address of the
    // first vertex and does not read it.
    EDGEPT *next_edge = this_edge->next;
    delete this_edge;
    this_edge = next_edge;
  } while (this_edge != loop);
  loop = nullptr;
}

void ZORVLINE::Normalize(const DENORM &denorm) {
  if (loop == nullptr) {
    return;
  }
  EDGEPT *pt = loop;
  do {
    denorm.LocalNormTransform(pt->pos, &pt->pos);
    pt = pt->next;
  } while (pt != loop);
  SetupFromPos();
}

// Rotates about the origin, with rot holding the cosine in x and the sine in y. With rot (0,1) the
// point (3,1) goes to (-1,3). Coordinates are rounded to whole numbers, so repeated rotations
// accumulate rounding error.
void ZORVLINE::Rotate(const FCOORD rot) {
  if (loop == nullptr) {
    return;
  }
  EDGEPT *pt = loop;
  do {
    float x = pt->pos.x;
    float y = pt->pos.y;
    int tmp = static_cast<int>(std::floor(x * rot.x() - y * rot.y() + 0.5f));
    pt->pos.y = static_cast<int16_t>(std::floor(y * rot.x() + x * rot.y() + 0.5f));
    pt->pos.x = static_cast<int16_t>(tmp);
    pt = pt->next;
  } while (pt != loop);
  SetupFromPos();
}

void ZORVLINE::Move(const ICOORD vec) {
  if (loop == nullptr) {
    return;
  }
  EDGEPT *pt = loop;
  do {
    pt->pos.x = static_cast<int16_t>(pt->pos.x + vec.x());
    pt->pos.y = static_cast<int16_t>(pt->pos.y + vec.y());
    pt = pt->next;
  } while (pt != loop);
  SetupFromPos();
}

// Halves round upward for either sign because of the floor: with factor 0.5, 5 becomes 3 and -5
// becomes -2. Rounding each vertex by itself can make neighbouring vertices coincide.
void ZORVLINE::Scale(float factor) {
  if (loop == nullptr) {
    return;
  }
  EDGEPT *pt = loop;
  do {
    pt->pos.x = static_cast<int16_t>(std::floor(pt->pos.x * factor + 0.5f));
    pt->pos.y = static_cast<int16_t>(std::floor(pt->pos.y * factor + 0.5f));
    pt = pt->next;
  } while (pt != loop);
  SetupFromPos();
}

// Rebuilds what is derived from the positions: the vector from each vertex to the next, then the
// box. Everything that changes positions has to end with this call, or vec and the box describe
// the old shape.
void ZORVLINE::SetupFromPos() {
  if (loop == nullptr) {
    return;
  }
  EDGEPT *pt = loop;
  do {
    pt->vec = pt->next->pos - pt->pos;
    pt = pt->next;
  } while (pt != loop);
  ComputeBoundingBox();
}

void ZORVLINE::ComputeBoundingBox() {
  if (loop == nullptr) {
    return;
  }
  int minx = INT32_MAX;
  int miny = INT32_MAX;
  int maxx = INT32_MIN;
  int maxy = INT32_MIN;
  EDGEPT *this_edge = loop;
  start = this_edge->pos;
  do {
    // Only vertices that count widen the box, while start is taken from the first vertex whether
    // it counts or not. The y axis points up, so top_left takes the largest y and bottom_right the
    // smallest.
    if (this_edge->Counts()) {
      minx = std::min(minx, static_cast<int>(this_edge->pos.x));
      miny = std::min(miny, static_cast<int>(this_edge->pos.y));
      maxx = std::max(maxx, static_cast<int>(this_edge->pos.x));
      maxy = std::max(maxy, static_cast<int>(this_edge->pos.y));
    }
    this_edge = this_edge->next;
  } while (this_edge != loop);
  top_left = TPOINT(static_cast<int16_t>(minx), static_cast<int16_t>(maxy));
  bottom_right = TPOINT(static_cast<int16_t>(maxx), static_cast<int16_t>(miny));
}

// Projects the counting vertices on the direction across vec. With vec (0,1) the products are the
// x coordinates, so the result is the horizontal extent; with a leaning vec it is the extent
// measured along the lean. Without such vertices the minimum stays above the maximum.
void ZORVLINE::MinMaxCrossProduct(const TPOINT vec, int *min_xp, int *max_xp) const {
  *min_xp = INT32_MAX;
  *max_xp = INT32_MIN;
  if (loop == nullptr) {
    return;
  }
  EDGEPT *this_edge = loop;
  do {
    if (this_edge->Counts()) {
      int product = this_edge->pos.cross(vec);
      *min_xp = std::min(*min_xp, product);
      *max_xp = std::max(*max_xp, product);
    }
    this_edge = this_edge->next;
  } while (this_edge != loop);
}

// Picks a vertex from which CollectEdges can walk the ring without cutting a run in two. The first
// choice is a visible vertex whose predecessor is hidden or comes from another source outline. A
// ring without such a break starts at its lowest start step, so that the source steps are followed
// from low to high. If all vertices are hidden, loop is returned.
EDGEPT *ZORVLINE::FindBestStartPt() const {
  if (loop == nullptr) {
    return nullptr;
  }
  EDGEPT *best_start = loop;
  int best_step = loop->start_step;
  EDGEPT *pt = loop;
  do {
    if (!pt->IsHidden()) {
      if (pt->prev->IsHidden() || pt->prev->source_outline != pt->source_outline) {
        return pt;
      }
      if (pt->start_step < best_step) {
        best_step = pt->start_step;
        best_start = pt;
      }
    }
    pt = pt->next;
  } while (pt != loop);
  return best_start;
}

// Builds a new blob, owned by the caller, from the outline tree of src. The tree is flattened into
// one chain in which each outer polygon is followed by its holes.
TBLOB *TBLOB::PolygonalCopy(bool allow_detailed_fx, C_BLOB *src) {
  auto *tblob = new TBLOB;
  ZORVLINE **tail = &tblob->outlines;
  ApproximateOutlineList(allow_detailed_fx, src->out_list(), false, &tail);
  return tblob;
}

// Copies the normalisation only. The new blob, owned by the caller, has no outlines.
TBLOB *TBLOB::ShallowCopy(const TBLOB &src) {
  auto *blob = new TBLOB;
  blob->denorm_ = src.denorm_;
  return blob;
}

// Replaces the outlines and the normalisation by copies of those of src, in the same order.
// Outlines that src has set aside are not copied, so the set-aside chain is empty afterwards.
void TBLOB::CopyFrom(const TBLOB &src) {
  if (this == &src) {
    return;
  }
  Clear();
  ZORVLINE *prev_outline = nullptr;
  for (ZORVLINE *srcline = src.outlines; srcline != nullptr; srcline = srcline->next) {
    auto *new_outline = new ZORVLINE(*srcline);
    if (outlines == nullptr) {
      outlines = new_outline;
    } else {
      prev_outline->next = new_outline;
    }
    prev_outline = new_outline;
  }
  denorm_ = src.denorm_;
}

namespace {

void DeleteChain(ZORVLINE **chain) {
  for (ZORVLINE *next_outline = nullptr; *chain != nullptr; *chain = next_outline) {
    // The successor is saved before the record is deleted. The loop ends with *chain null, so the
    // owner is left with an empty chain.
    next_outline = (*chain)->next;
    delete *chain;
  }
}

} // namespace

void TBLOB::Clear() {
  DeleteChain(&outlines);
  DeleteChain(&set_aside_);
}

// Returns a new blob turned for classification, owned by the caller, or null when the blob can be
// used as it is: without a block, or with a rotation whose sine is zero. A caller must therefore
// test the result before using it and before deleting it.
TBLOB *TBLOB::ClassifyNormalizeIfNeeded() const {
  if (denorm_.block() == nullptr) {
    return nullptr;
  }
  FCOORD rotation = denorm_.block()->classify_rotation();
  if (rotation.y() == 0.0f) {
    return nullptr;
  }
  TBOX box = bounding_box();
  int x_middle = (box.left() + box.right()) / 2;
  int y_middle = (box.top() + box.bottom()) / 2;
  auto *rotated_blob = new TBLOB(*this);
  // Back at the same height, so that glyphs that differ only by their
  // position stay apart.
  float target_y =
      kBlnBaselineOffset + (rotation.y() > 0 ? x_middle - box.left() : box.right() - x_middle);
  // The blob turns about the middle of its box. In a quarter turn with positive sine the left edge
  // becomes the bottom, otherwise the right edge does. For a box from x = 10 to 50 the middle is
  // 30 and the target is the baseline offset plus 20, which puts the new bottom exactly at the
  // offset.
  rotated_blob->Normalize(nullptr, &rotation, &denorm_, x_middle, y_middle, 1.0f, 1.0f, 0.0f,
                          target_y, denorm_.inverse(), denorm_.pix());
  return rotated_blob;
}

// Records the transform in denorm_ and then applies it to the blob's points. The order matters,
// since LocalNormBlob works from the transform just set up; afterwards denorm_ is what links the
// points to their source, and CollectEdges relies on it.
void TBLOB::Normalize(const BLOCK *block, const FCOORD *rotation, const DENORM *predecessor,
                      float x_origin, float y_origin, float x_scale, float y_scale,
                      float final_xshift, float final_yshift, bool inverse, Image pix) {
  denorm_.SetupNormalization(block, rotation, predecessor, x_origin, y_origin, x_scale, y_scale,
                             final_xshift, final_yshift);
  denorm_.set_inverse(inverse);
  denorm_.set_pix(pix);
  denorm_.LocalNormBlob(this);
}

void TBLOB::Rotate(const FCOORD rotation) {
  // The set-aside outlines are transformed too, because undoing a seam can join their rings back
  // to kept ones, and both must then be in the same coordinates. Move and Scale follow the same
  // rule.
  for (ZORVLINE *chain : {outlines, set_aside_}) {
    for (ZORVLINE *srcline = chain; srcline != nullptr; srcline = srcline->next) {
      srcline->Rotate(rotation);
    }
  }
}

void TBLOB::Move(const ICOORD vec) {
  for (ZORVLINE *chain : {outlines, set_aside_}) {
    for (ZORVLINE *srcline = chain; srcline != nullptr; srcline = srcline->next) {
      srcline->Move(vec);
    }
  }
}

void TBLOB::Scale(float factor) {
  for (ZORVLINE *chain : {outlines, set_aside_}) {
    for (ZORVLINE *srcline = chain; srcline != nullptr; srcline = srcline->next) {
      srcline->Scale(factor);
    }
  }
}

void TBLOB::ComputeBoundingBoxes() {
  for (ZORVLINE *outline = outlines; outline != nullptr; outline = outline->next) {
    outline->ComputeBoundingBox();
  }
}

// Counts the polygons of the main chain, holes included and set-aside outlines left out.
int TBLOB::NumOutlines() const {
  int result = 0;
  for (ZORVLINE *outline = outlines; outline != nullptr; outline = outline->next) {
    ++result;
  }
  return result;
}

TBOX TBLOB::bounding_box() const {
  if (outlines == nullptr) {
    return TBOX(0, 0, 0, 0);
  }
  TBOX box = outlines->bounding_box();
  for (ZORVLINE *outline = outlines->next; outline != nullptr; outline = outline->next) {
    box += outline->bounding_box();
  }
  return box;
}

namespace {

// True when a polygon of the chain from first up to last (exclusive), other
// than outline, starts on outline's ring: a split leaves such twins, and the
// ring stays with the other one.
bool RingSharedInChain(const ZORVLINE *first, const ZORVLINE *outline,
                       const ZORVLINE *last = nullptr) {
  // Rings are either the same or have no vertex in common, so it is enough to look up the first
  // vertex of each other polygon. The outline must have a ring, as its loop is followed without a
  // test.
  std::unordered_set<const EDGEPT *> ring;
  const EDGEPT *pt = outline->loop;
  do {
    ring.insert(pt);
    pt = pt->next;
  } while (pt != outline->loop);
  for (const ZORVLINE *other = first; other != last; other = other->next) {
    if (other != outline && ring.count(other->loop) != 0) {
      return true;
    }
  }
  return false;
}

// Frees the record only: its ring belongs to another polygon.
void DeleteRecordOnly(ZORVLINE *outline) {
  outline->loop = nullptr;
  delete outline;
}

} // namespace

// Keeps the first of several outlines with equal boxes and takes the later ones out of the main
// chain. A removed outline is not freed if it alone holds its ring; it moves to set_aside_,
// because a seam may still refer to its vertices. The second half then drops set-aside records
// whose ring has another owner, so that each ring is freed once.
void TBLOB::EliminateDuplicateOutlines() {
  ZORVLINE **set_aside_tail = &set_aside_;
  while (*set_aside_tail != nullptr) {
    set_aside_tail = &(*set_aside_tail)->next;
  }
  for (ZORVLINE *outline = outlines; outline != nullptr; outline = outline->next) {
    ZORVLINE *last_outline = outline;
    for (ZORVLINE *other_outline = outline->next; other_outline != nullptr;
         last_outline = other_outline, other_outline = other_outline->next) {
      if (!outline->SameBox(*other_outline)) {
        continue;
      }
      last_outline->next = other_outline->next;
      // The record has already been unlinked. Its ring is looked for among the kept outlines, and
      // the null test must come first because the search walks the ring.
      if (other_outline->loop == nullptr || RingSharedInChain(outlines, other_outline)) {
        DeleteRecordOnly(other_outline);
      } else {
        other_outline->next = nullptr;
        *set_aside_tail = other_outline;
        set_aside_tail = &other_outline->next;
      }
      // The record is gone from the chain, so the loop steps back to its predecessor; the
      // increment then moves on to the outline that followed the removed one.
      other_outline = last_outline;
      outline->is_hole = false;
    }
  }
  // Undoing a seam joins a set-aside ring back to a kept one, or two
  // set-aside rings into one: the ring then has an owner already.
  ZORVLINE **link = &set_aside_;
  while (*link != nullptr) {
    ZORVLINE *held = *link;
    // Among set-aside records only the earlier ones are searched. Of two that share a ring the
    // first is kept and the second dropped; searching the whole chain would drop the first as well
    // as find it again.
    if (RingSharedInChain(outlines, held) || RingSharedInChain(set_aside_, held, held)) {
      *link = held->next;
      DeleteRecordOnly(held);
    } else {
      link = &held->next;
    }
  }
}

// Appends both chains of other to the matching chains of this blob and leaves other empty, so that
// it can be deleted without freeing the moved outlines. It must be a different blob. Neither
// normalisation changes.
void TBLOB::TakeOutlinesOf(TBLOB *other) {
  for (auto [from, to] :
       {std::pair{&other->outlines, &outlines}, std::pair{&other->set_aside_, &set_aside_}}) {
    ZORVLINE **tail = to;
    while (*tail != nullptr) {
      tail = &(*tail)->next;
    }
    *tail = *from;
    *from = nullptr;
  }
}

// Ensures that this blob's box middle is not to the right of next's by swapping their contents.
// The set-aside chains go with their outlines, while the blob objects and their normalisations
// stay in place, so pointers to the blobs remain valid.
void TBLOB::CorrectBlobOrder(TBLOB *next) {
  TBOX box = bounding_box();
  TBOX next_box = next->bounding_box();
  if (box.x_middle() > next_box.x_middle()) {
    std::swap(outlines, next->outlines);
    std::swap(set_aside_, next->set_aside_);
  }
}

// Measures the outlines as lines, not as filled areas. The center is the length-weighted mean of
// the edge samples, second_moments holds the standard deviations in x and y, and the return value
// is the rounded total length. Each deviation is at least 1, also when nothing was sampled.
int TBLOB::ComputeMoments(FCOORD *center, FCOORD *second_moments) const {
  TBOX box = bounding_box();
  LLSQ accumulator;
  CollectEdges(box, nullptr, &accumulator, nullptr, nullptr);
  *center = accumulator.mean_point() + FCOORD(box.left(), box.bottom());
  double weight = accumulator.count();
  double x_spread = 1.0;
  double y_spread = 1.0;
  if (weight > 0.0) {
    x_spread = std::max(1.0, std::sqrt(accumulator.x_variance()));
    y_spread = std::max(1.0, std::sqrt(accumulator.y_variance()));
  }
  second_moments->set_x(static_cast<float>(x_spread));
  second_moments->set_y(static_cast<float>(y_spread));
  return IntCastRounded(weight);
}

void TBLOB::GetPreciseBoundingBox(TBOX *precise_box) const {
  TBOX box = bounding_box();
  *precise_box = TBOX();
  CollectEdges(box, precise_box, nullptr, nullptr, nullptr);
  // Nothing sampled leaves the empty box, which must not be moved.
  if (*precise_box != TBOX()) {
    precise_box->move(box.botleft());
  }
}

// Lists where the outlines cross each pixel row and column of the box, relative to its bottom left
// corner: x_coords is indexed by row and y_coords by column. Each list is sorted because the
// outlines are visited in chain order, not in order of position.
void TBLOB::GetEdgeCoords(const TBOX &box, std::vector<std::vector<int>> &x_coords,
                          std::vector<std::vector<int>> &y_coords) const {
  x_coords.clear();
  x_coords.resize(box.height());
  y_coords.clear();
  y_coords.resize(box.width());
  CollectEdges(box, nullptr, nullptr, &x_coords, &y_coords);
  for (auto &row : x_coords) {
    std::sort(row.begin(), row.end());
  }
  for (auto &column : y_coords) {
    std::sort(column.begin(), column.end());
  }
}

void TBLOB::CollectEdges(const TBOX &box, TBOX *bounding_box, LLSQ *llsq,
                         std::vector<std::vector<int>> *x_coords,
                         std::vector<std::vector<int>> *y_coords) const {
  for (const ZORVLINE *ol = outlines; ol != nullptr; ol = ol->next) {
    EDGEPT *loop_pt = ol->FindBestStartPt();
    if (loop_pt == nullptr) {
      continue;
    }
    EDGEPT *pt = loop_pt;
    do {
      if (pt->IsHidden()) {
        pt = pt->next;
        // In a do-while loop this jumps to the end test, so a walk that comes back to loop_pt over
        // hidden vertices still stops.
        continue;
      }
      // A run of visible vertices from one source outline.
      EDGEPT *last_pt = pt;
      // The run ends before a hidden vertex, before a change of source outline, whose step numbers
      // would not continue, and before the starting vertex, so that no edge is sampled twice.
      while (last_pt->next != loop_pt && !last_pt->next->IsHidden() &&
             last_pt->next->source_outline == pt->source_outline) {
        last_pt = last_pt->next;
      }
      CollectEdgesOfRun(pt, last_pt, denorm_, box, bounding_box, llsq, x_coords, y_coords);
      pt = last_pt->next;
    } while (pt != loop_pt);
  }
}

// Builds a new word, owned by the caller, with one polygonal blob for each source blob in the same
// order. The word owns its blobs, and Clear deletes them.
TWERD *TWERD::PolygonalCopy(bool allow_detailed_fx, WERD *src) {
  auto *polygonal_word = new TWERD;
  polygonal_word->is_latin = src->flag(W_SCRIPT_IS_LATIN);
  C_BLOB_IT b_it(src->cblob_list());
  for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
    polygonal_word->blobs.push_back(TBLOB::PolygonalCopy(allow_detailed_fx, b_it.data()));
  }
  return polygonal_word;
}

// Brings the word into the coordinates the classifier works in, with the baseline at a fixed
// height and the x-height scaled to kBlnXHeight, so x_height must not be zero. All blobs share one
// x origin but may have their own baseline and scale. Without a row, the bottom left corner of the
// word box becomes the origin.
void TWERD::BLNormalize(const BLOCK *block, const ROW *row, Image pix, bool inverse, float x_height,
                        float baseline_shift, bool numeric_mode, OcrEngineMode hint,
                        const TBOX *norm_box, DENORM *word_denorm) {
  (void)hint;
  TBOX word_box = bounding_box();
  if (norm_box != nullptr) {
    word_box = *norm_box;
  }
  float word_middle = (word_box.left() + word_box.right()) * 0.5f;
  float input_y_offset = 0.0f;
  auto final_y_offset = static_cast<float>(kBlnBaselineOffset);
  float scale = kBlnXHeight / x_height;
  if (row == nullptr) {
    word_middle = word_box.left();
    input_y_offset = word_box.bottom();
    final_y_offset = 0.0f;
  } else {
    input_y_offset = row->base_line(word_middle) + baseline_shift;
  }
  for (TBLOB *blob : blobs) {
    TBOX blob_box = blob->bounding_box();
    float mid_x = (blob_box.left() + blob_box.right()) * 0.5f;
    float baseline = input_y_offset;
    float blob_scale = scale;
    if (numeric_mode) {
      // Each blob on its own bottom, enlarged to about four thirds of the
      // x-height but never beyond 1.5 times the word scale.
      baseline = blob_box.bottom();
      // With an x-height of 30 the word scale is K/30 and the cap K/20, K being kBlnXHeight. A
      // blob 32 high gets K/24, one 20 high would get K/15 and is held at K/20, and one 60 high
      // would get K/45 and is raised to K/30. A blob of height zero takes the cap.
      int height = blob_box.height();
      blob_scale = scale * 1.5f;
      if (height > 0) {
        blob_scale = std::min(std::max(kBlnXHeight * 4.0f / (3 * height), scale), scale * 1.5f);
      }
    } else if (row != nullptr) {
      baseline = row->base_line(mid_x) + baseline_shift;
    }
    blob->Normalize(block, nullptr, nullptr, word_middle, baseline, blob_scale, blob_scale, 0.0f,
                    final_y_offset, inverse, pix);
  }
  if (word_denorm != nullptr) {
    // This transform describes the word as a whole, with one scale and the baseline at the word's
    // middle. A single blob can differ from it where the baseline slopes or numeric mode is on;
    // its own denorm_ is then the exact one.
    word_denorm->SetupNormalization(block, nullptr, nullptr, word_middle, input_y_offset, scale,
                                    scale, 0.0f, final_y_offset);
    word_denorm->set_inverse(inverse);
    word_denorm->set_pix(pix);
  }
}

void TWERD::CopyFrom(const TWERD &src) {
  if (this == &src) {
    return;
  }
  Clear();
  is_latin = src.is_latin;
  for (const TBLOB *blob : src.blobs) {
    blobs.push_back(new TBLOB(*blob));
  }
}

void TWERD::Clear() {
  for (TBLOB *blob : blobs) {
    delete blob;
  }
  blobs.clear();
}

void TWERD::ComputeBoundingBoxes() {
  for (TBLOB *blob : blobs) {
    blob->ComputeBoundingBoxes();
  }
}

TBOX TWERD::bounding_box() const {
  TBOX result;
  for (const TBLOB *blob : blobs) {
    result += blob->bounding_box();
  }
  return result;
}

// Merges the blobs from start up to but not including end into the one at start. The end is
// clipped to the size of the word, and a range of fewer than two blobs changes nothing. With six
// blobs, start 2 and end 5, blobs 3 and 4 go into 2 and the former blob 5 becomes number 3.
void TWERD::MergeBlobs(unsigned start, unsigned end) {
  if (end > blobs.size()) {
    end = static_cast<unsigned>(blobs.size());
  }
  if (start + 1 >= end) {
    return;
  }
  for (auto i = start + 1; i < end; ++i) {
    TBLOB *next_blob = blobs[i];
    blobs[start]->TakeOutlinesOf(next_blob);
    delete next_blob;
    blobs[i] = nullptr;
  }
  // The emptied slots go; later blobs move down.
  for (auto i = start + 1; i < end && start + 1 < blobs.size(); ++i) {
    blobs.erase(blobs.begin() + start + 1);
  }
}

// Looks for the pair of outer outlines that are best separated across the cutting direction and
// stores the point halfway between their middles in location. The location can be written even
// when the result is false, so it has meaning only after true.
bool divisible_blob(TBLOB *blob, bool italic_blob, TPOINT *location) {
  if (blob->outlines == nullptr || blob->outlines->next == nullptr) {
    return false;
  }
  int max_gap = 0;
  TPOINT vertical = italic_blob ? kDivisibleVerticalItalic : kDivisibleVerticalUpright;
  for (ZORVLINE *outline1 = blob->outlines; outline1 != nullptr; outline1 = outline1->next) {
    if (outline1->is_hole) {
      continue;
    }
    TPOINT mid_pt1 = BoxMiddle(outline1);
    int mid_prod1 = mid_pt1.cross(vertical);
    int min_prod1;
    int max_prod1;
    outline1->MinMaxCrossProduct(vertical, &min_prod1, &max_prod1);
    for (ZORVLINE *outline2 = outline1->next; outline2 != nullptr; outline2 = outline2->next) {
      if (outline2->is_hole) {
        continue;
      }
      TPOINT mid_pt2 = BoxMiddle(outline2);
      int mid_prod2 = mid_pt2.cross(vertical);
      int min_prod2;
      int max_prod2;
      outline2->MinMaxCrossProduct(vertical, &min_prod2, &max_prod2);
      int mid_gap = std::abs(mid_prod2 - mid_prod1);
      int overlap = std::min(max_prod1, max_prod2) - std::max(min_prod1, min_prod2);
      // A pair scores the distance between its middles less a quarter of the overlap, which is
      // negative for a real gap and so raises the score. Upright outlines spanning x 0..10 and
      // 14..24 have middles 5 and 19 and overlap -4, giving 14 + 1 = 15 and a cut at x = 12.
      if (mid_gap - overlap / 4 > max_gap) {
        max_gap = mid_gap - overlap / 4;
        location->x = static_cast<int16_t>((mid_pt1.x + mid_pt2.x) / 2);
        location->y = static_cast<int16_t>((mid_pt1.y + mid_pt2.y) / 2);
      }
    }
  }
  // Products grow with vertical.y, so comparing with it asks for more than one unit of horizontal
  // separation for both directions.
  return max_gap > vertical.y;
}

// Sorts the outlines by the side of the line through location on which their middles lie, keeping
// their order. An outline exactly on the line goes to other_blob. Holes are placed by their own
// middle. The outlines of other_blob are overwritten, so it must come in empty, and italic_blob
// must be the value given to divisible_blob.
void divide_blobs(TBLOB *blob, TBLOB *other_blob, bool italic_blob, const TPOINT &location) {
  TPOINT vertical = italic_blob ? kDivisibleVerticalItalic : kDivisibleVerticalUpright;
  ZORVLINE *outline1 = nullptr;
  ZORVLINE *outline2 = nullptr;
  ZORVLINE *outline = blob->outlines;
  blob->outlines = nullptr;
  int location_prod = location.cross(vertical);
  while (outline != nullptr) {
    int mid_prod = BoxMiddle(outline).cross(vertical);
    if (mid_prod < location_prod) {
      // Stays with the blob.
      if (outline1 != nullptr) {
        outline1->next = outline;
      } else {
        blob->outlines = outline;
      }
      outline1 = outline;
    } else {
      if (outline2 != nullptr) {
        outline2->next = outline;
      } else {
        other_blob->outlines = outline;
      }
      outline2 = outline;
    }
    // The outline's own next still leads along the old chain here; it is changed only when a later
    // outline joins the same side.
    outline = outline->next;
  }
  // The last outline of each side may still point to one that went to the other side. Without this
  // cut both blobs would reach, and later free, the same outlines.
  if (outline1 != nullptr) {
    outline1->next = nullptr;
  }
  if (outline2 != nullptr) {
    outline2->next = nullptr;
  }
}

} // namespace zorvangel
