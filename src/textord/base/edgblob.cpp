/*
 * Groups the traced outlines of a block into blobs by nesting. Outlines are filed in a coarse grid
 * by bottom-left corner; the grid is then scanned in order, and the outermost outline left in the
 * first non-empty bucket becomes a parent. A count of what lies inside decides its fate: an
 * accepted parent takes its contents along, while a rejected one leaves them in the grid to become
 * parents in later rounds. Filing must be complete before the scan starts.
 */
#include "edgblob.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "scanedg.h"
#include "stepblob.h"
#include "tprintf.h"

namespace zorvangel {

BOOL_VAR(edges_use_new_outline_complexity, false, "Use the new outline complexity module");
INT_VAR(edges_max_children_per_outline, 10, "Max number of children inside a character outline");
INT_VAR(edges_max_children_layers, 5, "Max layers of nested children inside a character outline");
BOOL_VAR(edges_debug, false, "turn on debugging for this module");
INT_VAR(edges_children_per_grandchild, 10, "Importance ratio for chucking outlines");
INT_VAR(edges_children_count_limit, 45, "Max holes allowed in blob");
BOOL_VAR(edges_children_fix, false, "Remove boxy parents of char-like children");
INT_VAR(edges_min_nonhole, 12, "Min pixels for potential char in box");
INT_VAR(edges_patharea_ratio, 40, "Max lensq/area for acceptable child outline");
DOUBLE_VAR(edges_childarea, 0.5, "Min area fraction of child outline");
DOUBLE_VAR(edges_boxarea, 0.875, "Min area fraction of grandchild for box");

// Pixels per bucket side.
constexpr int kBucketSize = 16;

// The parameter as a divisor: a value below 1 would divide by zero.
static int32_t children_per_grandchild() {
  return std::max<int32_t>(edges_children_per_grandchild, 1);
}

static int32_t outline_area(const C_OUTLINE *outline) {
  return std::abs(outline->outer_area());
}

// The extra bucket per axis covers the far edge: a width of 32 gives 32 / 16 + 1 = 3 columns, so x
// offset 32 has column 2. It also leaves an empty rectangle one bucket, which the clamps need.
OL_BUCKETS::OL_BUCKETS(ICOORD bleft, ICOORD tright)
    : buckets_(static_cast<size_t>((tright.x() - bleft.x()) / kBucketSize + 1) *
               ((tright.y() - bleft.y()) / kBucketSize + 1)),
      bxdim_(static_cast<int16_t>((tright.x() - bleft.x()) / kBucketSize + 1)),
      bydim_(static_cast<int16_t>((tright.y() - bleft.y()) / kBucketSize + 1)),
      bl_(bleft),
      tr_(tright) {}

C_OUTLINE_LIST *OL_BUCKETS::operator()(int16_t x, int16_t y) {
  int col = std::clamp((x - bl_.x()) / kBucketSize, 0, bxdim_ - 1);
  int row = std::clamp((y - bl_.y()) / kBucketSize, 0, bydim_ - 1);
  return &buckets_[static_cast<size_t>(row) * bxdim_ + col];
}

C_OUTLINE_LIST *OL_BUCKETS::start_scan() {
  return scan_next(0);
}

C_OUTLINE_LIST *OL_BUCKETS::scan_next() {
  return scan_next(index_);
}

// index_ rests on the bucket found, not past it, so a caller that leaves outlines there gets the
// same bucket again.
C_OUTLINE_LIST *OL_BUCKETS::scan_next(size_t position) {
  index_ = position;
  while (index_ < buckets_.size() && buckets_[index_].empty()) {
    ++index_;
  }
  return index_ < buckets_.size() ? &buckets_[index_] : nullptr;
}

void OL_BUCKETS::bucket_range(const TBOX &box, int16_t *xmin, int16_t *ymin, int16_t *xmax,
                              int16_t *ymax) const {
  *xmin = static_cast<int16_t>(std::clamp((box.left() - bl_.x()) / kBucketSize, 0, bxdim_ - 1));
  *xmax = static_cast<int16_t>(std::clamp((box.right() - bl_.x()) / kBucketSize, 0, bxdim_ - 1));
  *ymin = static_cast<int16_t>(std::clamp((box.bottom() - bl_.y()) / kBucketSize, 0, bydim_ - 1));
  *ymax = static_cast<int16_t>(std::clamp((box.top() - bl_.y()) / kBucketSize, 0, bydim_ - 1));
}

template <class Visit>
std::optional<int32_t> OL_BUCKETS::visit_children(C_OUTLINE *outline, Visit visit) {
  // A contained outline has its bottom-left corner within the box of the one around it, so the
  // buckets under that box are enough to find them all.
  int16_t xmin, ymin, xmax, ymax;
  bucket_range(outline->bounding_box(), &xmin, &ymin, &xmax, &ymax);
  for (int16_t yindex = ymin; yindex <= ymax; ++yindex) {
    for (int16_t xindex = xmin; xindex <= xmax; ++xindex) {
      C_OUTLINE_IT child_it(&buckets_[static_cast<size_t>(yindex) * bxdim_ + xindex]);
      if (child_it.empty()) {
        continue;
      }
      for (child_it.mark_cycle_pt(); !child_it.cycled_list(); child_it.forward()) {
        C_OUTLINE *child = child_it.data();
        if (child == outline || !(*child < *outline)) {
          continue;
        }
        std::optional<int32_t> stop = visit(child);
        if (stop) {
          return stop;
        }
      }
    }
  }
  return std::nullopt;
}

int32_t OL_BUCKETS::outline_complexity(C_OUTLINE *outline, int32_t max_count, int16_t depth) {
  int32_t child_count = 0;
  int32_t grandchild_count = 0;
  ++depth;
  // Depth is raised before this test, so a first call with 0 and a limit of 5 layers fails on the
  // sixth level with max_count + 6. Weighted by 10, that takes the caller over its own limit too.
  if (depth > edges_max_children_layers) {
    return max_count + depth;
  }
  std::optional<int32_t> stop =
      visit_children(outline, [&](C_OUTLINE *child) -> std::optional<int32_t> {
        ++child_count;
        if (child_count > edges_max_children_per_outline) {
          if (edges_debug) {
            tprintf("Discard outline on child_count=%d > max_children_per_outline=%d\n",
                    child_count, static_cast<int32_t>(edges_max_children_per_outline));
          }
          return max_count + child_count;
        }
        int32_t remaining_count = max_count - child_count - grandchild_count;
        if (remaining_count > 0) {
          grandchild_count +=
              edges_children_per_grandchild * outline_complexity(child, remaining_count, depth);
        }
        if (child_count + grandchild_count > max_count) {
          if (edges_debug) {
            tprintf("Discard outline on child_count=%d + grandchild_count=%d > max_count=%d\n",
                    child_count, grandchild_count, max_count);
          }
          return child_count + grandchild_count;
        }
        return std::nullopt;
      });
  return stop.value_or(child_count + grandchild_count);
}

// With the defaults, a parent holding a hole with a dot in it scores 12 if no shape test rejects
// it: both lie inside the parent and count 1 each, and the dot counts 10 more as a child of the
// hole.
int32_t OL_BUCKETS::count_children(C_OUTLINE *outline, int32_t max_count) {
  int32_t child_count = 0;
  int32_t grandchild_count = 0;
  int32_t parent_area = 0;
  float max_parent_area = 0.0f;
  bool parent_box = true;
  std::optional<int32_t> stop =
      visit_children(outline, [&](C_OUTLINE *child) -> std::optional<int32_t> {
        ++child_count;
        if (child_count <= max_count) {
          // The limit is scaled down to match the weight: with 45 allowed, the first child may
          // hold (45 - 1) / 10 = 4. With fewer than 10 left the quotient is 0, and the child is
          // counted with limit 1 and no weight.
          int32_t max_grand = (max_count - child_count) / children_per_grandchild();
          if (max_grand > 0) {
            grandchild_count += count_children(child, max_grand) * children_per_grandchild();
          } else {
            grandchild_count += count_children(child, 1);
          }
        }
        if (child_count + grandchild_count > max_count) {
          if (edges_debug) {
            tprintf("Discarding parent with child count=%d, gc=%d\n", child_count,
                    grandchild_count);
          }
          return child_count + grandchild_count;
        }
        // Zero marks the area as not yet computed, so a childless outline skips this work. A 20 x
        // 20 box needs an area of 0.875 * 400 = 350 to pass as a box; with less, the child shape
        // tests are off for this parent.
        if (parent_area == 0) {
          parent_area = outline_area(outline);
          max_parent_area = static_cast<float>(outline->bounding_box().area() *
                                               static_cast<double>(edges_boxarea));
          if (static_cast<float>(parent_area) < max_parent_area) {
            parent_box = false;
          }
        }
        if (parent_box &&
            (!edges_children_fix || child->bounding_box().height() > edges_min_nonhole)) {
          int32_t child_area = outline_area(child);
          if (edges_children_fix) {
            // The child's area is taken off the parent's: 400 - 60 = 340 is below 350, so the
            // shape tests stop for later children too, though counting goes on.
            if (static_cast<float>(parent_area - child_area) < max_parent_area) {
              parent_box = false;
              return std::nullopt;
            }
            if (grandchild_count > 0) {
              if (edges_debug) {
                tprintf("Discarding parent of area %d, child area=%d, max%g with gc=%d\n",
                        parent_area, child_area, max_parent_area, grandchild_count);
              }
              return max_count + 1;
            }
            // Length squared over area grows as a shape gets thinner. A 10 x 10 square gives 1600
            // against 100 * 40 and passes; a 2 x 40 bar gives 84 * 84 = 7056 against 80 * 40 =
            // 3200 and rejects the parent.
            int32_t child_length = child->pathlength();
            if (static_cast<int64_t>(child_length) * child_length >
                static_cast<int64_t>(child_area) * edges_patharea_ratio) {
              if (edges_debug) {
                tprintf(
                    "Discarding parent of area %d, child area=%d, max%g with child "
                    "length=%d\n",
                    parent_area, child_area, max_parent_area, child_length);
              }
              return max_count + 1;
            }
          }
          // One sparse child rejects the whole parent, for example an area of 90 in a 10 x 20 box,
          // where 100 is needed.
          if (child_area < child->bounding_box().area() * static_cast<double>(edges_childarea)) {
            if (edges_debug) {
              tprintf("Discarding parent of area %d, child area=%d, max%g with child rect=%d\n",
                      parent_area, child_area, max_parent_area, child->bounding_box().area());
            }
            return max_count + 1;
          }
        }
        return std::nullopt;
      });
  return stop.value_or(child_count + grandchild_count);
}

void OL_BUCKETS::extract_children(C_OUTLINE *outline, C_OUTLINE_IT *it) {
  int16_t xmin, ymin, xmax, ymax;
  bucket_range(outline->bounding_box(), &xmin, &ymin, &xmax, &ymax);
  for (int16_t yindex = ymin; yindex <= ymax; ++yindex) {
    for (int16_t xindex = xmin; xindex <= xmax; ++xindex) {
      C_OUTLINE_IT child_it(&buckets_[static_cast<size_t>(yindex) * bxdim_ + xindex]);
      if (child_it.empty()) {
        continue;
      }
      for (child_it.mark_cycle_pt(); !child_it.cycled_list(); child_it.forward()) {
        // This takes outlines at every depth, not just direct children. The outline itself must
        // already be out of the buckets, since nothing here skips it.
        if (*child_it.data() < *outline) {
          it->add_after_then_move(child_it.extract());
        }
      }
    }
  }
}

void outlines_to_blobs(BLOCK *block, ICOORD bleft, ICOORD tright, C_OUTLINE_LIST *outlines) {
  OL_BUCKETS buckets(bleft, tright);
  C_OUTLINE_IT out_it(outlines);
  for (out_it.mark_cycle_pt(); !out_it.cycled_list(); out_it.forward()) {
    C_OUTLINE *outline = out_it.extract();
    const TBOX &box = outline->bounding_box();
    C_OUTLINE_IT bucket_it(buckets(box.left(), box.bottom()));
    bucket_it.add_to_end(outline);
  }
  C_BLOB_IT good_blobs(block->blob_list());
  C_BLOB_IT junk_blobs(block->reject_blobs());
  C_OUTLINE_LIST *bucket = buckets.start_scan();
  while (bucket != nullptr) {
    C_OUTLINE_IT bucket_it(bucket);
    C_OUTLINE *parent = bucket_it.data();
    bucket_it.mark_cycle_pt();
    // One pass finds an outline that no other in the bucket contains. An outline around it could
    // only be here or in an earlier bucket, and those are empty by now, so it is the outermost
    // left.
    for (bucket_it.forward(); !bucket_it.cycled_list(); bucket_it.forward()) {
      C_OUTLINE *candidate = bucket_it.data();
      if (*parent < *candidate) {
        parent = candidate;
      }
    }
    // Back to the parent to take it out.
    for (bucket_it.move_to_first(); bucket_it.data() != parent; bucket_it.forward()) {
    }
    bucket_it.extract();
    C_OUTLINE_LIST outline_list;
    C_OUTLINE_IT list_it(&outline_list);
    list_it.add_after_then_move(parent);
    int32_t child_count = edges_use_new_outline_complexity
                              ? buckets.outline_complexity(parent, edges_children_count_limit, 0)
                              : buckets.count_children(parent, edges_children_count_limit);
    bool good_blob = child_count <= edges_children_count_limit;
    // On rejection the contents stay filed, so outlines inside a frame still get their own turn as
    // parents. A count equal to the limit is accepted.
    if (good_blob && child_count > 0) {
      buckets.extract_children(parent, &list_it);
    }
    C_BLOB::ConstructBlobsFromOutlines(good_blob, &outline_list, &good_blobs, &junk_blobs);
    // The same bucket comes back while it holds anything; each round removes at least its parent,
    // so the loop ends.
    bucket = buckets.scan_next();
  }
}

void extract_edges(Image pix, BLOCK *block) {
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT out_it(&outlines);
  // An oversized image or a block wholly off the image yields no outlines, and the block then gets
  // no blobs.
  block_edges(pix, &block->pdblk, &out_it);
  ICOORD bleft;
  ICOORD tright;
  block->pdblk.bounding_box(bleft, tright);
  outlines_to_blobs(block, bleft, tright, &outlines);
}

} // namespace zorvangel
