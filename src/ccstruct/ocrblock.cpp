// Text blocks: rotation, row order and stacking, row margins, diagnostics,
// and the operations over whole block lists.
#include "ocrblock.h"

#include <algorithm>

#include "errcode.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The gap that compress() leaves between stacked rows.
constexpr int kRowSpacing = 5;

} // namespace

// The comma expression runs the null check before std::string reads name, since building a string
// from a null pointer is undefined. A kern outside -128 to 127 wraps in the cast: 200 is stored as
// -56.
BLOCK::BLOCK(const char *name, bool prop, int16_t kern, int16_t space, int16_t xmin, int16_t ymin,
             int16_t xmax, int16_t ymax)
    : pdblk(xmin, ymin, xmax, ymax),
      proportional_(prop),
      kerning_(static_cast<int8_t>(kern)),
      spacing_(space),
      filename_((ASSERT_HOST(name != nullptr), name)) {}

BLOCK &BLOCK::operator=(const BLOCK &source) {
  // Without this exit a self-assignment would delete the block's own rows at the clear() below.
  if (this == &source) {
    return *this;
  }
  ELIST_LINK::operator=(source);
  pdblk = source.pdblk;
  proportional_ = source.proportional_;
  kerning_ = source.kerning_;
  spacing_ = source.spacing_;
  filename_ = source.filename_;
  rows_.clear();
  re_rotation_ = source.re_rotation_;
  classify_rotation_ = source.classify_rotation_;
  skew_ = source.skew_;
  return *this;
}

// The box is derived from the polygon, so it is read back only after the polygon has turned. Rows,
// words and blobs are not touched here; a caller that needs them rotated has to do that
// separately.
void BLOCK::rotate(const FCOORD &rotation) {
  POLY_BLOCK *poly = pdblk.poly_block();
  if (poly == nullptr) {
    return;
  }
  poly->rotate(rotation);
  pdblk.set_bounding_box(*poly->bounding_box());
}

void BLOCK::reflect_polygon_in_y_axis() {
  POLY_BLOCK *poly = pdblk.poly_block();
  if (poly == nullptr) {
    return;
  }
  poly->reflect_in_y_axis();
  pdblk.set_bounding_box(*poly->bounding_box());
}

// A negative result puts row1 first, which happens when its top is higher: tops of 300 and 250
// give 250 - 300 = -50.
int decreasing_top_order(const ROW *row1, const ROW *row2) {
  return row2->bounding_box().top() - row1->bounding_box().top();
}

void BLOCK::sort_rows() {
  ROW_IT row_it(&rows_);
  row_it.sort(decreasing_top_order);
}

// Works with a growing box whose bottom edge is the cursor for the next row. Rows are shifted
// whole, with their words and baselines, and afterwards the block's box and sides are rebuilt
// around the stack.
void BLOCK::compress() {
  // The stacking loop follows list order, so the rows must be in top-down order first.
  sort_rows();
  // Start from the point box at the top-left corner with its bottom 5 above
  // its top, so that the first row's top lands on the old top.
  const TBOX &old_box = pdblk.bounding_box();
  int16_t left = old_box.left();
  int16_t top = old_box.top();
  TBOX box(ICOORD(left, top), ICOORD(left, top));
  box.set_bottom(static_cast<int16_t>(top + kRowSpacing));
  ROW_IT row_it(&rows_);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    ROW *row = row_it.data();
    const TBOX &row_box = row->bounding_box();
    // Left edges line up with the block's left, and each top goes 5 below the cursor. With an old
    // top of 1000 the cursor starts at 1005 and the first row's top lands on 1000; if that row is
    // 30 high the cursor drops to 970 and the next top lands on 965.
    row->move(ICOORD(static_cast<int16_t>(box.left() - row_box.left()),
                     static_cast<int16_t>(box.bottom() - row_box.top() - kRowSpacing)));
    box += row->bounding_box();
  }
  pdblk.set_bounding_box(box);
  // Each side becomes one vertical line given by its bottom and top points, so an earlier
  // staircase outline gives way to the plain rectangle around the rows.
  ICOORDELT_LIST left_side;
  ICOORDELT_LIST right_side;
  ICOORDELT_IT left_it(&left_side);
  ICOORDELT_IT right_it(&right_side);
  left_it.add_to_end(new ICOORDELT(box.left(), box.bottom()));
  left_it.add_to_end(new ICOORDELT(box.left(), box.top()));
  right_it.add_to_end(new ICOORDELT(box.right(), box.bottom()));
  right_it.add_to_end(new ICOORDELT(box.right(), box.top()));
  pdblk.set_sides(&left_side, &right_side);
}

// The other overload takes its start corner from the block's box, so the shifted box must be
// stored before the call. A top-left corner of (100, 1000) with vec (20, -50) makes the rows stack
// down from (120, 950).
void BLOCK::compress(const ICOORD vec) {
  TBOX box = pdblk.bounding_box();
  box.move(vec);
  pdblk.set_bounding_box(box);
  compress();
}

TBOX BLOCK::restricted_bounding_box(bool upper_dots, bool lower_dots) const {
  TBOX box;
  // The iterator does not change the list.
  ROW_IT it(const_cast<ROW_LIST *>(&rows_));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    box += it.data()->restricted_bounding_box(upper_dots, lower_dots);
  }
  return box;
}

namespace {

// The smallest distance from a run start at or left of x to x; 0 when no
// run starts there.
int LeftMargin(ICOORDELT_LIST *segments, int x) {
  // Tells "nothing found yet" apart from a real margin of 0; without it the initial best of 0
  // would beat every positive margin.
  bool found = false;
  int best = 0;
  ICOORDELT_IT it(segments);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    // A run holds its start in x and its length in y, and only the start counts here. Starts 10,
    // 60 and 130 with x = 100 give 90, 40 and -30; the negative one is passed over and 40 is
    // returned.
    int margin = x - it.data()->x();
    if (margin >= 0 && (!found || margin < best)) {
      best = margin;
      found = true;
    }
  }
  return best;
}

// The smallest distance from x to a run end at or right of x; 0 when no run
// ends there.
int RightMargin(ICOORDELT_LIST *segments, int x) {
  bool found = false;
  int best = 0;
  ICOORDELT_IT it(segments);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    // Start plus length is the run's end: a run from 10 with length 200 ends at 210, which leaves
    // a margin of 30 for x = 180.
    int margin = it.data()->x() + it.data()->y() - x;
    if (margin >= 0 && (!found || margin < best)) {
      best = margin;
      found = true;
    }
  }
  return best;
}

} // namespace

// Each margin is the free distance from a row's end to the block boundary, measured along a
// horizontal line through the region. The first two rows in list order serve for the drop capital
// test, so the rows should already be sorted top first. With fewer than two rows the margins keep
// their old values.
void BLOCK::compute_row_margins() {
  if (rows_.empty() || rows_.singleton()) {
    return;
  }
  // Without a polygon the block's box is the boundary.
  POLY_BLOCK rect_block(pdblk.bounding_box(), PBT_FLOWING_TEXT);
  POLY_BLOCK *boundary = pdblk.poly_block() != nullptr ? pdblk.poly_block() : &rect_block;

  // A drop capital is a first-word blob of the first row that reaches down
  // to the middle of the second row.
  ROW_IT r_it(&rows_);
  ROW *first_row = r_it.data();
  ROW *second_row = r_it.data_relative(1);
  const TBOX &first_box = first_row->bounding_box();
  const TBOX &second_box = second_row->bounding_box();
  // y grows upwards. A second row from 860 to 900 has its middle at 880, so a first-word blob
  // whose bottom is at 875 counts as a drop capital.
  int mid_second_line = second_box.top() - second_box.height() / 2;
  // This start value lies one row height above the first row's top, so when no drop capital is
  // found the test on row tops below fails for the rows underneath.
  int drop_cap_bottom = first_box.top() + first_box.height();
  int drop_cap_right = first_box.left();
  WERD_IT w_it(first_row->word_list());
  if (!w_it.empty()) {
    C_BLOB_IT b_it(w_it.data()->cblob_list());
    for (b_it.mark_cycle_pt(); !b_it.cycled_list(); b_it.forward()) {
      TBOX blob_box = b_it.data()->bounding_box();
      if (blob_box.bottom() <= mid_second_line) {
        first_row->set_has_drop_cap(true);
        drop_cap_bottom = std::min<int>(drop_cap_bottom, blob_box.bottom());
        drop_cap_right = std::max<int>(drop_cap_right, blob_box.right());
      }
    }
  }

  PB_LINE_IT lines(boundary);
  for (r_it.mark_cycle_pt(); !r_it.cycled_list(); r_it.forward()) {
    ROW *row = r_it.data();
    if (row->baseline().segments() == 0) {
      // A row without a baseline has no line to measure at.
      row->set_lmargin(0);
      row->set_rmargin(0);
      continue;
    }
    const TBOX &row_box = row->bounding_box();
    // The line is taken one x-height above the baseline at this end of the row. The right end
    // computes its own y, because a sloping baseline can put the two ends at different heights.
    int left_y = static_cast<int>(row->base_line(row_box.left()) + row->x_height());
    ICOORDELT_LIST *segments = lines.get_line(static_cast<int16_t>(left_y));
    int left_margin = LeftMargin(segments, row_box.left());
    // The list returned by get_line belongs to this function, so it is deleted before the pointer
    // is used again for the right side.
    delete segments;
    // A row whose top is not below the capital's bottom stands beside it, so its left margin may
    // reach only as far as the capital. With a capital ending at 150, a row starting at 180 and a
    // space of 10, the margin is at most 20. A negative distance counts as 0.
    if (row_box.top() >= drop_cap_bottom) {
      int drop_cap_distance = std::max(0, row_box.left() - row->space() - drop_cap_right);
      left_margin = std::min(left_margin, drop_cap_distance);
    }
    int right_y = static_cast<int>(row->base_line(row_box.right()) + row->x_height());
    segments = lines.get_line(static_cast<int16_t>(right_y));
    int right_margin = RightMargin(segments, row_box.right());
    delete segments;
    row->set_lmargin(static_cast<int16_t>(left_margin));
    row->set_rmargin(static_cast<int16_t>(right_margin));
  }
}

void BLOCK::print(FILE * /*fp*/, bool dump) {
  const TBOX &box = pdblk.bounding_box();
  tprintf("Bounding box=(%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(), box.top());
  tprintf("Proportional= %s\n", proportional_ ? "TRUE" : "FALSE");
  tprintf("Kerning= %d\n", kerning_);
  tprintf("Spacing= %d\n", spacing_);
  tprintf("Fixed_pitch=%d\n", pitch_);
  tprintf("Filename= %s\n", filename_.c_str());
  if (dump) {
    tprintf("Left side coords are:\n");
    ICOORDELT_IT it(pdblk.left_side());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      tprintf("(%d,%d) ", it.data()->x(), it.data()->y());
    }
    tprintf("\n");
    tprintf("Right side coords are:\n");
    it.set_to_list(pdblk.right_side());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      tprintf("(%d,%d) ", it.data()->x(), it.data()->y());
    }
    tprintf("\n");
  }
}

// The blob total covers only the words' cblob_list; reject blobs are not counted.
void PrintSegmentationStats(BLOCK_LIST *block_list) {
  int num_blocks = 0;
  int num_rows = 0;
  int num_words = 0;
  int num_blobs = 0;
  BLOCK_IT block_it(block_list);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    ++num_blocks;
    ROW_IT row_it(block_it.data()->row_list());
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      ++num_rows;
      WERD_IT werd_it(row_it.data()->word_list());
      for (werd_it.mark_cycle_pt(); !werd_it.cycled_list(); werd_it.forward()) {
        ++num_words;
        num_blobs += werd_it.data()->cblob_list()->length();
      }
    }
  }
  tprintf("Block list stats:\nBlocks = %d\nRows = %d\nWords = %d\nBlobs = %d\n", num_blocks,
          num_rows, num_words, num_blobs);
}

void ExtractBlobsFromSegmentation(BLOCK_LIST *blocks, C_BLOB_LIST *output_blob_list) {
  C_BLOB_IT return_list_it(output_blob_list);
  BLOCK_IT block_it(blocks);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    ROW_IT row_it(block_it.data()->row_list());
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      WERD_IT werd_it(row_it.data()->word_list());
      for (werd_it.mark_cycle_pt(); !werd_it.cycled_list(); werd_it.forward()) {
        WERD *word = werd_it.data();
        // The iterator goes back to the end before both splices, which keeps the output in reading
        // order of the lists, with a word's rejects right behind its blobs.
        return_list_it.move_to_last();
        return_list_it.add_list_after(word->cblob_list());
        return_list_it.move_to_last();
        return_list_it.add_list_after(word->rej_cblob_list());
      }
    }
  }
}

void RefreshWordBlobsFromNewBlobs(BLOCK_LIST *block_list, C_BLOB_LIST *new_blobs,
                                  C_BLOB_LIST *not_found_blobs) {
  BLOCK_IT block_it(block_list);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    BLOCK *block = block_it.data();
    // Only a polygon of a non-text type excludes a block; a block without a polygon is processed
    // as text.
    if (block->pdblk.poly_block() != nullptr && !block->pdblk.poly_block()->IsText()) {
      continue;
    }
    ROW_IT row_it(block->row_list());
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      WERD_LIST new_words;
      WERD_IT new_words_it(&new_words);
      WERD_IT werd_it(row_it.data()->word_list());
      // Drains the row's list from the front while the results gather in new_words in the same
      // order. The separate list keeps rebuilt words from being visited again and lets the loop
      // end when the row is empty.
      while (!werd_it.empty()) {
        werd_it.move_to_first();
        WERD *word = werd_it.extract();
        // The old word must outlive this call, which reads it; it is deleted only once a
        // replacement exists. On null the extracted word itself goes back, so the row loses no
        // word.
        WERD *new_word = word->ConstructWerdWithNewBlobs(new_blobs, not_found_blobs);
        if (new_word != nullptr) {
          new_words_it.add_after_then_move(new_word);
          delete word;
        } else {
          new_words_it.add_after_then_move(word);
        }
      }
      werd_it.add_list_after(&new_words);
    }
  }
}

} // namespace zorvangel
