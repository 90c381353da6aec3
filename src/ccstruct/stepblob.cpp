// C_BLOB: nesting of outlines, direction fixing, measurement and rendering.
#include "stepblob.h"

#include <vector>

#include <leptonica/allheaders.h>

namespace zorvangel {

namespace {

// A blob whose outlines are longer than this many times its width is too
// ragged for a baseline estimate from its lower edge.
constexpr double kMaxPerimeterWidthRatio = 8.0;

// Places one outline (whose own children may already hold outlines) into a
// tree list: it adopts the elements that lie inside it, or goes down into
// the element it lies inside, or joins the list at the end.
void position_outline(C_OUTLINE *outline, C_OUTLINE_LIST *destlist) {
  C_OUTLINE_IT it(destlist);
  if (!it.empty()) {
    while (true) {
      C_OUTLINE *dest_outline = it.data();
      if (*dest_outline < *outline) {
        // The outline takes dest's place and adopts it, and every later
        // element that lies inside it.
        bool was_last = it.at_last();
        it.add_before_stay_put(outline);
        C_OUTLINE_IT child_it(outline->child());
        child_it.add_to_end(it.extract());
        while (!was_last) {
          it.forward();
          was_last = it.at_last();
          if (*it.data() < *outline) {
            child_it.add_to_end(it.extract());
          }
        }
        return;
      }
      if (*outline < *dest_outline) {
        position_outline(outline, dest_outline->child());
        return;
      }
      if (it.at_last()) {
        break;
      }
      it.forward();
    }
  }
  it.add_to_end(outline);
}

// Reverses every outline of a subtree and marks it inverse.
void reverse_outline_list(C_OUTLINE_LIST *list) {
  C_OUTLINE_IT it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    C_OUTLINE *outline = it.data();
    outline->reverse();
    outline->set_flag(COUT_INVERSE, true);
    if (!outline->child()->empty()) {
      reverse_outline_list(outline->child());
    }
  }
}

// Replaces each outline of the list by its rotated copy, in order; the
// children are rotated in place and handed to the copy.
void RotateOutlineList(const FCOORD &rotation, C_OUTLINE_LIST *outlines) {
  C_OUTLINE_LIST new_outlines;
  C_OUTLINE_IT src_it(outlines);
  C_OUTLINE_IT dest_it(&new_outlines);
  while (!src_it.empty()) {
    C_OUTLINE *old_outline = src_it.extract();
    src_it.forward();
    auto *new_outline = new C_OUTLINE(old_outline, rotation);
    if (!old_outline->child()->empty()) {
      RotateOutlineList(rotation, old_outline->child());
      C_OUTLINE_IT child_it(new_outline->child());
      child_it.add_list_after(old_outline->child());
    }
    delete old_outline;
    dest_it.add_to_end(new_outline);
  }
  src_it.add_list_after(&new_outlines);
}

void ComputeEdgeOffsetsOutlineList(int threshold, Image pix, C_OUTLINE_LIST *list) {
  C_OUTLINE_IT it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    C_OUTLINE *outline = it.data();
    if (pix != nullptr && pixGetDepth(pix) == 8) {
      outline->ComputeEdgeOffsets(threshold, pix);
    } else {
      outline->ComputeBinaryOffsets();
    }
    if (!outline->child()->empty()) {
      ComputeEdgeOffsetsOutlineList(threshold, pix, outline->child());
    }
  }
}

// Renders every outline of a subtree, so that holes come out white.
void RenderOutlineList(C_OUTLINE_LIST *list, int left, int top, Image pix) {
  C_OUTLINE_IT it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    C_OUTLINE *outline = it.data();
    outline->render(left, top, pix);
    if (!outline->child()->empty()) {
      RenderOutlineList(outline->child(), left, top, pix);
    }
  }
}

C_OUTLINE_IT MutableIt(const C_OUTLINE_LIST *list) {
  return C_OUTLINE_IT(const_cast<C_OUTLINE_LIST *>(list));
}

} // namespace

C_BLOB::C_BLOB(C_OUTLINE_LIST *outline_list) {
  for (C_OUTLINE_IT ol_it(outline_list); !ol_it.empty(); ol_it.forward()) {
    C_OUTLINE *outline = ol_it.extract();
    position_outline(outline, &outlines);
  }
  CheckInverseFlagAndDirection();
}

C_BLOB::C_BLOB(C_OUTLINE *outline) {
  C_OUTLINE_IT it(&outlines);
  it.add_to_end(outline);
}

C_BLOB::C_BLOB(const C_BLOB &other) : ELIST_LINK(other) {
  outlines.deep_copy(&other.outlines, &C_OUTLINE::deep_copy);
}

C_BLOB &C_BLOB::operator=(const C_BLOB &other) {
  if (this != &other) {
    outlines.clear();
    outlines.deep_copy(&other.outlines, &C_OUTLINE::deep_copy);
  }
  return *this;
}

void C_BLOB::ConstructBlobsFromOutlines(bool good_blob, C_OUTLINE_LIST *outline_list,
                                        C_BLOB_IT *good_blobs_it, C_BLOB_IT *bad_blobs_it) {
  // A local tree list; whatever is still in it is deleted with it should a
  // blob fail to be made.
  C_OUTLINE_LIST nested_outlines;
  for (C_OUTLINE_IT ol_it(outline_list); !ol_it.empty(); ol_it.forward()) {
    C_OUTLINE *outline = ol_it.extract();
    position_outline(outline, &nested_outlines);
  }
  C_OUTLINE_IT it(&nested_outlines);
  while (!it.empty()) {
    C_OUTLINE *outline = it.extract();
    bool blob_is_good = good_blob;
    if (!outline->IsLegallyNested()) {
      // The children come out to be blobs of their own, processed next.
      blob_is_good = false;
      it.add_list_after(outline->child());
    }
    auto *blob = new C_BLOB(outline);
    blob->CheckInverseFlagAndDirection();
    if (!blob_is_good && bad_blobs_it != nullptr) {
      bad_blobs_it->add_after_then_move(blob);
    } else {
      good_blobs_it->add_after_then_move(blob);
    }
    it.forward();
  }
}

void C_BLOB::CheckInverseFlagAndDirection() {
  C_OUTLINE_IT ol_it(&outlines);
  for (ol_it.mark_cycle_pt(); !ol_it.cycled_list(); ol_it.forward()) {
    C_OUTLINE *outline = ol_it.data();
    if (outline->turn_direction() < 0) {
      outline->reverse();
      reverse_outline_list(outline->child());
      outline->set_flag(COUT_INVERSE, true);
    } else {
      outline->set_flag(COUT_INVERSE, false);
    }
  }
}

C_BLOB *C_BLOB::FakeBlob(const TBOX &box) {
  C_OUTLINE_LIST outlines;
  C_OUTLINE::FakeOutline(box, &outlines);
  return new C_BLOB(&outlines);
}

TBOX C_BLOB::bounding_box() const {
  TBOX box;
  C_OUTLINE_IT it = MutableIt(&outlines);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    box += it.data()->bounding_box();
  }
  return box;
}

int32_t C_BLOB::area() const {
  int32_t total = 0;
  C_OUTLINE_IT it = MutableIt(&outlines);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    total += it.data()->area();
  }
  return total;
}

int32_t C_BLOB::perimeter() const {
  int32_t total = 0;
  C_OUTLINE_IT it = MutableIt(&outlines);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    total += it.data()->perimeter();
  }
  return total;
}

int32_t C_BLOB::outer_area() const {
  int32_t total = 0;
  C_OUTLINE_IT it = MutableIt(&outlines);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    total += it.data()->outer_area();
  }
  return total;
}

int32_t C_BLOB::count_transitions(int32_t threshold) {
  int32_t total = 0;
  C_OUTLINE_IT it(&outlines);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    total += it.data()->count_transitions(threshold);
  }
  return total;
}

void C_BLOB::move(const ICOORD vec) {
  C_OUTLINE_IT it(&outlines);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->move(vec);
  }
}

void C_BLOB::rotate(const FCOORD &rotation) {
  RotateOutlineList(rotation, &outlines);
}

void C_BLOB::ComputeEdgeOffsets(int threshold, Image pix) {
  ComputeEdgeOffsetsOutlineList(threshold, pix, &outlines);
}

int16_t C_BLOB::EstimateBaselinePosition() {
  TBOX box = bounding_box();
  int left = box.left();
  int width = box.width();
  int bottom = box.bottom();
  int top = box.top();
  if (outlines.empty() || perimeter() > width * kMaxPerimeterWidthRatio) {
    return static_cast<int16_t>(bottom);
  }
  // The lowest y of the top-level outlines in every column of lattice points.
  std::vector<int> y_mins(width + 1, top);
  C_OUTLINE_IT it(&outlines);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    C_OUTLINE *outline = it.data();
    ICOORD pos = outline->start_pos();
    for (int s = 0; s < outline->pathlength(); ++s) {
      int column = pos.x() - left;
      if (column >= 0 && column <= width && pos.y() < y_mins[column]) {
        y_mins[column] = pos.y();
      }
      pos += outline->step(s);
    }
  }
  // How far the blob reaches along its bottom.
  int bottom_extent = 0;
  for (int x = 0; x <= width; ++x) {
    if (y_mins[x] == bottom || y_mins[x] == bottom + 1) {
      ++bottom_extent;
    }
  }
  // Look for a flat run above the bottom that is longer than that.
  int best_min = top;
  int prev_run = 0;
  int prev_y = top;
  int prev_prev_y = top;
  int run = 0;
  for (int x = 0; x < width; x += run) {
    int y = y_mins[x];
    run = 1;
    while (x + run <= width && y_mins[x + run] == y) {
      ++run;
    }
    if (y > bottom + 1) {
      int total_run = run;
      while (x + total_run <= width &&
             (y_mins[x + total_run] == y || y_mins[x + total_run] == y + 1)) {
        ++total_run;
      }
      if (prev_prev_y > y + 1 || x + total_run > width || y_mins[x + total_run] > y + 1) {
        if (prev_run > 0 && prev_y == y + 1) {
          total_run += prev_run;
        }
        if (total_run > bottom_extent && y < best_min) {
          best_min = y;
        }
      }
    }
    prev_run = run;
    prev_prev_y = prev_y;
    prev_y = y;
  }
  return static_cast<int16_t>(best_min == top ? bottom : best_min);
}

Image C_BLOB::render() {
  TBOX box = bounding_box();
  if (box.width() == 0 || box.height() == 0) {
    return nullptr;
  }
  Image pix = pixCreate(box.width(), box.height(), 1);
  if (pix != nullptr) {
    RenderOutlineList(&outlines, box.left(), box.top(), pix);
  }
  return pix;
}

Image C_BLOB::render_outline() {
  TBOX box = bounding_box();
  if (box.width() == 0 || box.height() == 0) {
    return nullptr;
  }
  Image pix = pixCreate(box.width(), box.height(), 1);
  if (pix != nullptr) {
    C_OUTLINE_IT it(&outlines);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      it.data()->render_outline(box.left(), box.top(), pix);
    }
  }
  return pix;
}

} // namespace zorvangel
