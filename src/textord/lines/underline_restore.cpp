// Underlines: the horizontal ink profile that tells an underline from a
// character, and the cutting of underline blobs where characters rise from
// them into the x-height band of their row.
#include "underline_restore.h"

#include <algorithm>
#include <cmath>

#include "errcode.h"
#include "fpchop.h"
#include "pitch_params.h"
#include "tprintf.h"

namespace zorvangel {

// Multiplied by the row's x-height: at 30 pixels, the lowest 3 above the baseline do not count as
// a character, so a thick or slightly raised underline is not taken for one.
DOUBLE_VAR(textord_underline_offset, 0.1, "Fraction of x to ignore");
BOOL_VAR(textord_restore_underlines, true, "Chop underlines & put back");
DOUBLE_VAR(textord_underline_threshold, 0.5, "Fraction of width occupied");

namespace {

// A new row or underline blob over the outlines of the list, which empties.
BLOBNBOX *box_of_outlines(C_OUTLINE_LIST *outlines) {
  auto *blob = new BLOBNBOX(new C_BLOB(outlines));
  // With this flag, deleting the BLOBNBOX also frees the C_BLOB made here.
  blob->set_owns_cblob(true);
  return blob;
}

} // namespace

// Empties the underline list one blob at a time and cuts each blob from left to right. Character
// pieces go into the row that overlaps the blob best, and the underline pieces between them go
// back to the block at the end. Without rows there would be no baseline to measure from, hence the
// early return.
void restore_underlined_blobs(TO_BLOCK *block) {
  if (block->underlines.empty() || block->row_list.empty()) {
    return;
  }
  C_OUTLINE_LIST left_coutlines;
  C_OUTLINE_LIST right_coutlines;
  // Kept apart from block->underlines because the loop runs until that list is empty. Pieces put
  // straight back would be taken up and cut again.
  BLOBNBOX_LIST residual_underlines;
  BLOBNBOX_IT ru_it(&residual_underlines);
  const float chop_tolerance = textord_fp_chop_error + 0.5f;
  BLOBNBOX_IT under_it(&block->underlines);
  while (!under_it.empty()) {
    under_it.move_to_first();
    BLOBNBOX *u_line = under_it.extract();
    // A copy, since the right edge is still needed after split_to_blob has taken u_line over.
    const TBOX u_box = u_line->bounding_box();
    TO_ROW *row = most_overlapping_row(&block->row_list, u_line);
    ICOORDELT_LIST chop_cells;
    find_underlined_blobs(u_line, &row->baseline, row->xheight,
                          row->xheight * textord_underline_offset, &chop_cells);
    bool cut = false;
    ICOORDELT_IT cell_it(&chop_cells);
    for (cell_it.mark_cycle_pt(); !cell_it.cycled_list(); cell_it.forward()) {
      ICOORDELT *cell = cell_it.data();
      // A cell holds its first column in x and the column after its last in y. With a chop error
      // of 2, a cell from 40 to 43 is 3 wide and is left in the surrounding piece.
      if (cell->y() - cell->x() <= textord_fp_chop_error + 1) {
        continue;
      }
      // The first cut consumes u_line, and later cuts pass null and go on with what
      // right_coutlines still holds. For an underline from 0 to 100 with cells 20 to 35 and 60 to
      // 80, the pieces 0-20, 35-60 and 80-100 are residual underline, while 20-35 and 60-80 go to
      // the row. This works only if the cells come in rising order.
      split_to_blob(cut ? nullptr : u_line, cell->x(), chop_tolerance, &left_coutlines,
                    &right_coutlines);
      cut = true;
      if (!left_coutlines.empty()) {
        ru_it.add_to_end(box_of_outlines(&left_coutlines));
      }
      split_to_blob(nullptr, cell->y(), chop_tolerance, &left_coutlines, &right_coutlines);
      if (!left_coutlines.empty()) {
        row->insert_blob(box_of_outlines(&left_coutlines));
      }
    }
    if (!right_coutlines.empty()) {
      // Cutting at the right edge of the box moves the rest after the last cell to the left list,
      // which also leaves right_coutlines ready for the next underline.
      split_to_blob(nullptr, u_box.right(), chop_tolerance, &left_coutlines, &right_coutlines);
      if (!left_coutlines.empty()) {
        ru_it.add_to_end(box_of_outlines(&left_coutlines));
      }
    }
    if (!cut) {
      // An underline no character touches leaves the block, with its blob.
      if (!u_line->owns_cblob()) {
        // Deleting a BLOBNBOX that does not own its C_BLOB would leave the C_BLOB behind, so it is
        // detached and freed first. Blobs whose cells were all too narrow to cut end up here too.
        delete u_line->remove_cblob();
      }
      delete u_line;
    }
  }
  under_it.add_list_after(&residual_underlines);
}

// Relies on the rows being listed from the top of the page down. The first loop passes the rows
// lying wholly above the blob, and the second measures overlap until a row lies wholly below it.
// Null is returned for an empty list.
TO_ROW *most_overlapping_row(TO_ROW_LIST *rows, BLOBNBOX *blob) {
  if (rows->empty()) {
    return nullptr;
  }
  const TBOX &box = blob->bounding_box();
  // Baselines may slope, so every row is measured at the blob's middle column.
  const int16_t x = static_cast<int16_t>((box.left() + box.right()) / 2);
  const double top = box.top();
  const double bottom = box.bottom();
  TO_ROW_IT row_it(rows);
  // Both loops share this mark, so together they go round the list at most once.
  row_it.mark_cycle_pt();
  TO_ROW *row = row_it.data();
  TO_ROW *best_row = nullptr;
  double best_overlap = -2147483648.0;
  double base = row->baseline.y(x);
  while (base + row->descdrop > top && !row_it.cycled_list()) {
    best_row = row;
    best_overlap = top - base + row->descdrop;
    row_it.forward();
    row = row_it.data();
    base = row->baseline.y(x);
  }
  while (base + row->xheight + row->ascrise >= bottom && !row_it.cycled_list()) {
    const double row_top = base + row->xheight + row->ascrise;
    const double row_bottom = base + row->descdrop;
    // The overlap is the lower of the two tops minus the higher of the two bottoms. A blob from 40
    // to 60 against a row from 45 to 80 gives 60 - 45 = 15.
    const double overlap = std::min(top, row_top) - (bottom > row_bottom ? bottom : row_bottom);
    if (overlap > best_overlap) {
      best_overlap = overlap;
      best_row = row;
    }
    row_it.forward();
    row = row_it.data();
    base = row->baseline.y(x);
  }
  // When nothing overlaps, the row where the walk stopped wins if its top is nearer to the blob: a
  // distance of -5 beats a best of -12.
  if (best_overlap < 0 && base + row->xheight + row->ascrise - bottom > best_overlap) {
    best_row = row;
  }
  return best_row;
}

// Finds the runs of columns with ink in the x-height band and appends them from left to right, the
// order in which the caller cuts. Ink at columns 12, 13 and 14 becomes the cell (12, 15).
void find_underlined_blobs(BLOBNBOX *u_line, QSPLINE *baseline, float xheight,
                           float baseline_offset, ICOORDELT_LIST *chop_cells) {
  ASSERT_HOST(u_line->cblob() != nullptr);
  const TBOX blob_box = u_line->bounding_box();
  STATS upper_proj(blob_box.left(), blob_box.right());
  STATS middle_proj(blob_box.left(), blob_box.right());
  STATS lower_proj(blob_box.left(), blob_box.right());
  C_OUTLINE_IT out_it(u_line->cblob()->out_list());
  for (out_it.mark_cycle_pt(); !out_it.cycled_list(); out_it.forward()) {
    vertical_cunderline_projection(out_it.data(), baseline, xheight, baseline_offset, &lower_proj,
                                   &middle_proj, &upper_proj);
  }
  ICOORDELT_IT cell_it(chop_cells);
  for (int32_t x = blob_box.left(); x < blob_box.right(); ++x) {
    if (middle_proj.pile_count(x) > 0) {
      int32_t end = x + 1;
      while (end < blob_box.right() && middle_proj.pile_count(end) > 0) {
        ++end;
      }
      cell_it.add_after_then_move(
          new ICOORDELT(static_cast<int16_t>(x), static_cast<int16_t>(end)));
      // The loop's own increment then steps over column end, which is already known to be empty or
      // past the box.
      x = end;
    }
  }
}

// Sums signed edge heights, so that a column's bottom and top edges leave the height of the ink
// between them, shared out over three bands. With lower_y 5 and upper_y 15, ink from 3 to 20 adds
// -3 at its bottom edge, then 5, 10 and 5 at its top edge, leaving 2 below, 10 in the middle and 5
// above.
void vertical_cunderline_projection(C_OUTLINE *outline, QSPLINE *baseline, float xheight,
                                    float baseline_offset, STATS *lower_proj, STATS *middle_proj,
                                    STATS *upper_proj) {
  ICOORD pos = outline->start_pos();
  const int32_t length = outline->pathlength();
  for (int32_t index = 0; index < length; ++index) {
    const ICOORD step = outline->step(index);
    if (step.x() != 0) {
      // A step to the left starts at the far side of its pixel column. Taking one off makes the
      // steps from 7 to 8 and from 8 to 7 both count for column 7.
      const int16_t column = step.x() > 0 ? pos.x() : static_cast<int16_t>(pos.x() - 1);
      const double base = baseline->y(column);
      // Rounding with floor also works below zero, where a plain cast would round towards zero.
      const auto lower_y = static_cast<int16_t>(std::floor(base + baseline_offset + 0.5));
      const auto upper_y = static_cast<int16_t>(std::floor(base + baseline_offset + xheight + 0.5));
      const int32_t sign = step.x() > 0 ? -1 : 1;
      const int32_t y = pos.y();
      if (y < lower_y) {
        lower_proj->add(column, sign * y);
      } else if (y < upper_y) {
        lower_proj->add(column, sign * lower_y);
        middle_proj->add(column, sign * (y - lower_y));
      } else {
        lower_proj->add(column, sign * lower_y);
        middle_proj->add(column, sign * (upper_y - lower_y));
        upper_proj->add(column, sign * (y - upper_y));
      }
    }
    pos += step;
  }
  // Holes run the opposite way round, so their sums come out negative and take the empty part off
  // the column.
  C_OUTLINE_IT child_it(outline->child());
  for (child_it.mark_cycle_pt(); !child_it.cycled_list(); child_it.forward()) {
    vertical_cunderline_projection(child_it.data(), baseline, xheight, baseline_offset, lower_proj,
                                   middle_proj, upper_proj);
  }
}

// Compares the longest line of ink below the baseline, in the x-height band and above it. One of
// the outer bands must have more than twice the ink of the middle and more than the threshold
// share of the width. At width 200 and threshold 0.5, counts of 150 below and 30 in the middle
// pass, since 150 exceeds both 60 and 100.
bool test_underline(bool testing_on, C_BLOB *blob, int16_t baseline, int16_t xheight) {
  const TBOX blob_box = blob->bounding_box();
  const int32_t width = blob_box.width();
  const int32_t bottom = blob_box.bottom();
  const int32_t top = blob_box.top();
  STATS projection(bottom, top);
  if (testing_on) {
    tprintf("Testing underline on blob at (%d,%d)->(%d,%d), base=%d\nOccs:", blob_box.left(),
            bottom, blob_box.right(), top, baseline);
  }
  C_OUTLINE_IT out_it(blob->out_list());
  for (out_it.mark_cycle_pt(); !out_it.cycled_list(); out_it.forward()) {
    horizontal_coutline_projection(out_it.data(), &projection);
  }
  // The range is clipped to the blob's box, and a band wholly outside it yields 0.
  auto greatest = [&](int32_t from, int32_t to) {
    int32_t most = 0;
    for (int32_t y = std::max(from, bottom); y <= std::min(to, top); ++y) {
      most = std::max(most, projection.pile_count(y));
    }
    return most;
  };
  const int32_t desc_occ = greatest(bottom, std::min<int32_t>(baseline - 1, top));
  const int32_t x_occ = greatest(baseline, baseline + xheight);
  const int32_t asc_occ = greatest(baseline + xheight + 1, top);
  if (testing_on) {
    tprintf("%d %d %d\n", desc_occ, x_occ, asc_occ);
  }
  // The tests below would also return false here. This branch is for the message, which is printed
  // even when testing_on is false.
  if (desc_occ == 0 && x_occ == 0 && asc_occ == 0) {
    tprintf("Bottom=%d, top=%d, base=%d, x=%d\n", bottom, top, baseline, xheight);
    projection.print();
    return false;
  }
  return (desc_occ > x_occ * 2 && desc_occ > width * textord_underline_threshold) ||
         (asc_occ > x_occ * 2 && asc_occ > width * textord_underline_threshold);
}

// Ink width per pixel row is the x of upward edges minus the x of downward edges: up at 30 and
// down at 10 gives 20. A hole from 15 to 25 runs the other way and adds 15 - 25, leaving 10.
void horizontal_coutline_projection(C_OUTLINE *outline, STATS *stats) {
  ICOORD pos = outline->start_pos();
  const int32_t length = outline->pathlength();
  for (int32_t index = 0; index < length; ++index) {
    const ICOORD step = outline->step(index);
    if (step.y() > 0) {
      stats->add(pos.y(), pos.x());
    } else if (step.y() < 0) {
      // A downward step begins at the top of its pixel row, so one is taken off to reach the row
      // that an upward step names directly.
      stats->add(pos.y() - 1, -pos.x());
    }
    pos += step;
  }
  C_OUTLINE_IT child_it(outline->child());
  for (child_it.mark_cycle_pt(); !child_it.cycled_list(); child_it.forward()) {
    horizontal_coutline_projection(child_it.data(), stats);
  }
}

} // namespace zorvangel
