/*
 * Sorts and cleans the blob lists of a block's rows, deciding mostly by bounding boxes and turning
 * to outlines where a box says too little. The three functions that take a block walk its row_list
 * and edit each row's blob list in place, so a blob may be moved to a block list, merged and
 * chopped, or deleted while an iterator stands on it. CountOverlaps supports separate_underlines,
 * MajorXOverlap decides the merges of pre_associate_blobs, and dot_of_i spares small blobs in
 * vigorous_noise_removal. Width limits scale with the block's line_size, but the speck limit comes
 * from each row's own blob heights.
 */
#include "underlines.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ccstruct.h"
#include "coutln.h"
#include "errcode.h"
#include "helpers.h"
#include "rowmaking.h"
#include "statistc.h"
#include "stepblob.h"
#include "tprintf.h"
#include "underline_restore.h"

namespace zorvangel {

// Blobs this high or lower are specks whatever the row.
constexpr int kMaxSpeckHeight = 7;

int CountOverlaps(const TBOX &box, int min_height, BLOBNBOX_LIST *blobs) {
  int overlaps = 0;
  BLOBNBOX_IT blob_it(blobs);
  if (blob_it.empty()) {
    return 0;
  }
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    const TBOX &blob_box = blob_it.data()->bounding_box();
    if (blob_box.height() < min_height) {
      continue;
    }
    int x_overlap = std::min(box.right(), blob_box.right()) - std::max(box.left(), blob_box.left());
    int y_overlap = std::min(box.top(), blob_box.top()) - std::max(box.bottom(), blob_box.bottom());
    // Each overlap is measured against the smaller of the two extents, so a small blob inside a
    // wide box counts in full. Boxes that lie apart give a negative overlap and fail.
    if (2 * x_overlap >= std::min<int>(box.width(), blob_box.width()) &&
        2 * y_overlap >= std::min<int>(box.height(), blob_box.height())) {
      ++overlaps;
    }
  }
  return overlaps;
}

// The boxes share at least half the width of one of them.
static bool MajorXOverlap(const TBOX &box1, const TBOX &box2) {
  // The halves are integer divisions: for a box 5 wide, an overlap of 2 is enough.
  int overlap = std::min(box1.right(), box2.right()) - std::max(box1.left(), box2.left());
  return overlap >= box1.width() / 2 || overlap >= box2.width() / 2;
}

void pre_associate_blobs(ICOORD /*page_tr*/, TO_BLOCK *block, FCOORD rotation,
                         bool /*testing_on*/) {
  // Negating y turns a unit rotation vector into its inverse, which chop gets along with the width
  // limit.
  FCOORD reflected(rotation.x(), -rotation.y());
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return;
  }
  float chop_width =
      static_cast<float>(block->line_size * CCStruct::kXHeightFraction * textord_chop_width);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    BLOBNBOX_IT blob_it(row->blob_list());
    if (blob_it.empty()) {
      continue;
    }
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      BLOBNBOX *blob = blob_it.data();
      BLOBNBOX_IT start_it(blob_it);
      BLOBNBOX_IT end_it(blob_it);
      // The list is circular, so without the at_last test the last blob of the row would be
      // compared with the first. The blob's box is fetched again on each round, after the merge
      // before it.
      while (!end_it.at_last()) {
        BLOBNBOX *next = end_it.data_relative(1);
        if (!MajorXOverlap(blob->bounding_box(), next->bounding_box())) {
          break;
        }
        end_it.forward();
        blob->merge(next);
      }
      blob->chop(&start_it, &end_it, reflected, chop_width);
      // The visit goes on after the last blob merged into this one.
      blob_it = end_it;
    }
  }
}

// Boxes settle the clear cases, and otherwise the outline of i must show a tall run on both sides
// of the dot's middle. With a dot from x = 10 to 14, the strips are 6 to 11 on the left and 13 to
// 18 on the right; x = 12 belongs to neither.
bool dot_of_i(BLOBNBOX *dot, BLOBNBOX *i, TO_ROW *row) {
  const TBOX &ibox = i->bounding_box();
  const TBOX &dotbox = dot->bounding_box();
  int overlap = std::min(dotbox.right(), ibox.right()) - std::max(dotbox.left(), ibox.left());
  // The i must be more than twice as high as the dot, and the overlap must reach half the width of
  // the i or the full width of the dot.
  if (ibox.height() <= 2 * dotbox.height() ||
      (overlap * 2 < ibox.width() && overlap < dotbox.width())) {
    return false;
  }
  if (ibox.height() > ibox.width() * 2) {
    return true;
  }
  C_BLOB *blob = i->cblob();
  if (blob == nullptr) {
    return false;
  }
  int16_t xmin = dotbox.left();
  int16_t xmax = dotbox.right();
  int16_t ycentre = static_cast<int16_t>((xmin + xmax) / 2);
  int16_t left_min = static_cast<int16_t>(xmin - dotbox.width());
  int16_t right_max = static_cast<int16_t>(xmax + dotbox.width());
  // A run must span more than 60% of the height from the row's line, taken at the dot's left edge,
  // up to the dot's bottom or the top of i, whichever is lower. With the line at 5 and the lower
  // of the two at 25, that is more than 12.
  float target =
      0.6f * (std::min(dotbox.bottom(), ibox.top()) - (row->m() * dotbox.left() + row->c()));
  bool left_done = false;
  bool right_done = false;
  bool left_running = false;
  bool right_running = false;
  int16_t left_low = 0, left_high = 0, right_low = 0, right_high = 0;
  C_OUTLINE_IT out_it(blob->out_list());
  if (out_it.empty()) {
    return false;
  }
  for (out_it.mark_cycle_pt(); !out_it.cycled_list(); out_it.forward()) {
    C_OUTLINE *outline = out_it.data();
    ICOORD pos = outline->start_pos();
    int length = outline->pathlength();
    for (int step = 0; step < length; ++step) {
      if (pos.x() >= left_min && pos.x() < ycentre && !left_done) {
        if (!left_running) {
          left_low = left_high = pos.y();
          left_running = true;
        } else {
          left_low = std::min(left_low, pos.y());
          left_high = std::max(left_high, pos.y());
        }
      } else if (left_running) {
        // A run is judged when the outline leaves the strip. The done flags outlive the outline,
        // so the two sides may come from different outlines of the blob.
        left_running = false;
        if (left_high - left_low > target) {
          if (right_done) {
            return true;
          }
          left_done = true;
        }
      }
      if (pos.x() > ycentre && pos.x() <= right_max && !right_done) {
        if (!right_running) {
          right_low = right_high = pos.y();
          right_running = true;
        } else {
          right_low = std::min(right_low, pos.y());
          right_high = std::max(right_high, pos.y());
        }
      } else if (right_running) {
        right_running = false;
        if (right_high - right_low > target) {
          if (left_done) {
            return true;
          }
          right_done = true;
        }
      }
      // The last step of the closed outline leads back to its start, which has been visited
      // already.
      if (step < length - 1) {
        pos += outline->step(step);
      }
    }
  }
  return false;
}

void vigorous_noise_removal(TO_BLOCK *block) {
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return;
  }
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    BLOBNBOX_IT b_it(row->blob_list());
    if (b_it.empty()) {
      continue;
    }
    int max_height = 0;
    for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
      max_height = std::max<int>(max_height, b_it.data()->bounding_box().height());
    }
    STATS hstats(0, max_height);
    for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
      int height = b_it.data()->bounding_box().height();
      // Low blobs are kept out of the median so that many specks can't pull it down. Deletion
      // depends on min_size alone: with a median of 12 the limit is 6, and a blob 7 high stays.
      if (height > kMaxSpeckHeight) {
        hstats.add(height, 1);
      }
    }
    float xheight = static_cast<float>(hstats.median());
    float min_size = xheight / 2;
    BLOBNBOX *big = nullptr;
    b_it.move_to_first();
    for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
      BLOBNBOX *blob = b_it.data();
      if (blob->bounding_box().height() < min_size) {
        // The candidates are the last blob that reached min_size and the direct successor, as a
        // dot may sort before or after its stem. A spared dot doesn't become big.
        if ((big != nullptr && dot_of_i(blob, big, row)) ||
            (!b_it.at_last() && dot_of_i(blob, b_it.data_relative(1), row))) {
          continue;
        }
        BLOBNBOX *speck = b_it.extract();
        // The C_BLOB is detached and deleted separately from its box; deleting a null pointer does
        // nothing.
        delete speck->remove_cblob();
        delete speck;
      } else {
        big = blob;
      }
    }
  }
}

void separate_underlines(TO_BLOCK *block, float gradient, FCOORD rotation, bool testing_on) {
  float length = std::sqrt(1 + gradient * gradient);
  // Unit vector that turns a line of this gradient level: 0.75 gives length 1.25 and (0.8, -0.6).
  // Combined below with the inverse of rotation, it lets one turn do both.
  FCOORD g_vec(1 / length, -gradient / length);
  FCOORD blob_rotation(rotation.x(), -rotation.y());
  blob_rotation.rotate(g_vec);
  const int min_blob_height =
      TruncToInt32(std::floor(block->line_size * textord_min_blob_height_fraction + 0.5));
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return;
  }
  bool print = testing_on && textord_show_final_rows;
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    BLOBNBOX_IT blob_it(row->blob_list());
    BLOBNBOX_IT under_it(&block->underlines);
    BLOBNBOX_IT large_it(&block->large_blobs);
    if (blob_it.empty()) {
      continue;
    }
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      BLOBNBOX *blob = blob_it.data();
      TBOX blob_box = blob->bounding_box();
      if (blob_box.width() > block->line_size * textord_underline_width) {
        ASSERT_HOST(blob->cblob() != nullptr);
        // Only this temporary copy is rotated; the blob that moves to another list keeps its own
        // coordinates.
        const std::unique_ptr<C_BLOB> rotated_blob(crotate_cblob(blob->cblob(), blob_rotation));
        if (test_underline(
                print, rotated_blob.get(), static_cast<int16_t>(row->y_origin()),
                static_cast<int16_t>(block->line_size * (CCStruct::kXHeightFraction +
                                                         CCStruct::kAscenderFraction / 2.0f)))) {
          under_it.add_after_then_move(blob_it.extract());
          if (print) {
            tprintf("Underlined blob at:");
            TBOX rotated_box = rotated_blob->bounding_box();
            tprintf("Bounding box=(%d,%d)->(%d,%d)\n", rotated_box.left(), rotated_box.bottom(),
                    rotated_box.right(), rotated_box.top());
            tprintf("Was:");
            tprintf("Bounding box=(%d,%d)->(%d,%d)\n", blob_box.left(), blob_box.bottom(),
                    blob_box.right(), blob_box.top());
          }
        } else {
          // The blob is still in the row's list here, so it counts itself when it is at least
          // min_blob_height high. Extracting it first would lower the count by one.
          int overlaps = CountOverlaps(blob->bounding_box(), min_blob_height, row->blob_list());
          if (overlaps > textord_max_blob_overlaps) {
            large_it.add_after_then_move(blob_it.extract());
            if (print) {
              TBOX large_box = large_it.data()->bounding_box();
              tprintf("Large blob overlaps %d blobs at:", overlaps);
              tprintf("Bounding box=(%d,%d)->(%d,%d)\n", large_box.left(), large_box.bottom(),
                      large_box.right(), large_box.top());
            }
          }
        }
      }
    }
  }
}

} // namespace zorvangel
