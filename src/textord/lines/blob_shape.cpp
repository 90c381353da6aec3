// Textord members (textord.h): blob shape tests and reduced boxes of word spacing.
// Shape tests of blob boxes for word spacing, and the boxes reduced to the
// part of a blob that lies in the x-height band.
#include <cmath>

#include "textord.h"

namespace zorvangel {

// Judges blob boxes against the x-height of their row and builds the reduced box that stands for a
// blob in word spacing. The shape tests change nothing, while reduced_box_next walks the row's
// list, merges the pieces of one blob through reduced_box_for_blob and stores the result on the
// first piece. The row's baseline and xheight must be set beforehand.
bool Textord::narrow_blob(TO_ROW *row, TBOX blob_box) {
  return blob_box.width() <= tosp_narrow_fraction * row->xheight ||
         static_cast<float>(blob_box.width()) / blob_box.height() <= tosp_narrow_aspect_ratio;
}

bool Textord::wide_blob(TO_ROW *row, TBOX blob_box) {
  // A setting of zero or less switches its test off. Without the width fraction, wide simply means
  // not narrow.
  if (tosp_wide_fraction > 0) {
    if (tosp_wide_aspect_ratio > 0) {
      return blob_box.width() >= tosp_wide_fraction * row->xheight &&
             static_cast<float>(blob_box.width()) / blob_box.height() > tosp_wide_aspect_ratio;
    }
    return blob_box.width() >= tosp_wide_fraction * row->xheight;
  }
  return !narrow_blob(row, blob_box);
}

bool Textord::suspected_punct_blob(TO_ROW *row, TBOX box) {
  // Despite its name this is the middle of the x-height band: baseline 100 and x-height 20 give
  // 110. A box from 111 to 130 lies wholly above it and is suspect, while one from 100 to 120 is
  // not.
  const float baseline =
      static_cast<float>(row->baseline.y((box.left() + box.right()) * 0.5)) + row->xheight * 0.5f;
  return box.height() <= 0.66 * row->xheight || box.top() < baseline || box.bottom() > baseline;
}

TBOX Textord::reduced_box_for_blob(BLOBNBOX *blob, TO_ROW *row, int16_t *left_above_xht) {
  const TBOX &full_box = blob->bounding_box();
  const float baseline =
      static_cast<float>(row->baseline.y((full_box.left() + full_box.right()) / 2.0));
  const float xheight = row->xheight;
  float left_limit;
  float right_limit;
  // The part above the x-height band.
  find_cblob_hlimits(blob->cblob(), baseline + 1.1f * xheight, static_cast<float>(INT16_MAX),
                     left_limit, right_limit);
  if (left_limit > right_limit) {
    *left_above_xht = INT16_MAX;
  } else {
    *left_above_xht = static_cast<int16_t>(std::floor(left_limit));
  }
  // The left edge ignores what hangs below the baseline, and the right edge further down ignores
  // what rises above the x-height, so tails and hooks do not narrow the gaps.
  find_cblob_hlimits(blob->cblob(), baseline, static_cast<float>(INT16_MAX), left_limit,
                     right_limit);
  if (left_limit > right_limit) {
    return TBOX();
  }
  const auto reduced_left = static_cast<int16_t>(std::floor(left_limit));
  find_cblob_hlimits(blob->cblob(), static_cast<float>(-INT16_MAX), baseline + xheight, left_limit,
                     right_limit);
  if (left_limit > right_limit) {
    return TBOX();
  }
  const auto reduced_right = static_cast<int16_t>(std::ceil(right_limit));
  return TBOX(ICOORD(reduced_left, full_box.bottom()), ICOORD(reduced_right, full_box.top()));
}

TBOX Textord::reduced_box_next(TO_ROW *row, BLOBNBOX_IT *it) {
  BLOBNBOX *head = it->data();
  // The cached path must still step over the joined and outline-less pieces, to leave the iterator
  // where the full computation would.
  if (head->reduced()) {
    TBOX cached = head->red_box();
    do {
      it->forward();
    } while (!it->at_first() && (it->data()->cblob() == nullptr || it->data()->joined()));
    return cached;
  }
  TBOX full_box = head->bounding_box();
  int16_t left_above_xht;
  TBOX reduced_box = reduced_box_for_blob(head, row, &left_above_xht);
  it->forward();
  // The walk ends on the next real blob, or back at the row's start.
  for (BLOBNBOX *blob = it->data(); !it->at_first() && (blob->cblob() == nullptr || blob->joined());
       blob = it->data()) {
    if (blob->cblob() == nullptr) {
      full_box += blob->bounding_box();
    } else if (blob->joined()) {
      int16_t piece_left;
      reduced_box += reduced_box_for_blob(blob, row, &piece_left);
      if (piece_left < left_above_xht) {
        left_above_xht = piece_left;
      }
    }
    it->forward();
  }
  // With an edge setting of 0.5, a box at 10 of width 20 passes if the high part starts right of
  // 20. INT16_MAX, meaning no high part, passes too.
  if (reduced_box.width() > 0 && reduced_box.height() > 0.7 * row->xheight &&
      reduced_box.left() + tosp_near_lh_edge * reduced_box.width() < left_above_xht) {
    head->set_red_box(reduced_box);
  } else {
    head->set_red_box(full_box);
  }
  return head->red_box();
}

} // namespace zorvangel
