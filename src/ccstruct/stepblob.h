// C_BLOB: one connected component, a tree of chain-code outlines whose top
// level runs counter-clockwise (y up); outlines turned for this are marked
// inverse (white on black).
#ifndef ZORVANGEL_CCSTRUCT_STEPBLOB_H_
#define ZORVANGEL_CCSTRUCT_STEPBLOB_H_

#include <cstdint>

#include "coutln.h"
#include "image.h"
#include "intrusivelist.h"
#include "points.h"
#include "rect.h"

namespace zorvangel {

class C_BLOB;
ELISTIZEH(C_BLOB)

class C_BLOB : public ELIST_LINK {
 public:
  C_BLOB() = default;
  // Takes every outline out of outline_list, nests them by containment and
  // fixes their directions and inverse flags.
  explicit C_BLOB(C_OUTLINE_LIST *outline_list);
  // A blob of this one outline, taken as it is.
  explicit C_BLOB(C_OUTLINE *outline);
  // Deep copies: every outline copied with C_OUTLINE's assignment, so the
  // copies have clear flags.
  C_BLOB(const C_BLOB &other);
  C_BLOB &operator=(const C_BLOB &other);
  ~C_BLOB() = default;

  // Groups loose outlines into blobs: a blob whose outline is not legally
  // nested is bad (it goes after bad_blobs_it when given) and its children
  // become blobs of their own; every other blob goes after good_blobs_it.
  // outline_list ends empty.
  static void ConstructBlobsFromOutlines(bool good_blob, C_OUTLINE_LIST *outline_list,
                                         C_BLOB_IT *good_blobs_it, C_BLOB_IT *bad_blobs_it);

  // Turns clockwise top-level outlines (and their subtrees) round and marks
  // them inverse; clears the flag of the others.
  void CheckInverseFlagAndDirection();

  // A blob known only by its box: one fake outline without steps.
  static C_BLOB *FakeBlob(const TBOX &box);

  static C_BLOB *deep_copy(const C_BLOB *src) { return new C_BLOB(*src); }

  C_OUTLINE_LIST *out_list() { return &outlines; }
  const C_OUTLINE_LIST *out_list() const { return &outlines; }

  // The union of the top-level outlines' boxes; the empty box without any.
  TBOX bounding_box() const;
  int32_t area() const;
  int32_t perimeter() const;
  int32_t outer_area() const;
  int32_t count_transitions(int32_t threshold);

  void move(const ICOORD vec);
  // Replaces every outline by its rotated copy.
  void rotate(const FCOORD &rotation);

  // Edge records for every outline at every depth: from the grey image when
  // pix is present and 8 bits deep, else from the chain codes.
  void ComputeEdgeOffsets(int threshold, Image pix);

  // A baseline estimate: a long, nearly flat lower edge, else the bottom.
  int16_t EstimateBaselinePosition();

  // A new 1-bit image of the box with the blob filled (holes white); null
  // for a blob with a null box. The caller owns it.
  Image render();
  // The same with only the top-level outlines drawn.
  Image render_outline();

  // Orders blobs by the x-middle of their boxes.
  static int SortByXMiddle(const C_BLOB *blob1, const C_BLOB *blob2) {
    return blob1->bounding_box().x_middle() - blob2->bounding_box().x_middle();
  }

 private:
  C_OUTLINE_LIST outlines;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_STEPBLOB_H_
