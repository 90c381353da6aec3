// Candidate column layouts: scoring, ranking, improvement and column spans.
#include "colpartitionset.h"

#include "aligned_runs.h"
#include "errcode.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

const int kTestLevel = 2;

// Column width of a part, in pixels across the vertical.
int ColumnWidth(const ColPartition &part) {
  // Keys are positions scaled by the y of the vertical, so their difference is divided by it:
  // 300000 with y = 1000 is 300 pixels. With y = 0 the raw difference is used, which avoids a
  // division by zero.
  return part.vertical().y() != 0 ? (part.right_key() - part.left_key()) / part.vertical().y()
                                  : part.right_key() - part.left_key();
}

// Width between two keys of a part's vertical.
int KeyWidth(const ColPartition &part, int left_key, int right_key) {
  return part.vertical().y() != 0 ? (right_key - left_key) / part.vertical().y()
                                  : right_key - left_key;
}

// As a column, with one pixel of slack on each side.
bool ColumnContains(const ColPartition &part, int x, int y) {
  // A column from 100 to 300 accepts 99 to 301, so columns that touch can both contain an x;
  // ColumnContaining then returns the earlier one.
  return part.LeftAtY(y) - 1 <= x && x <= part.RightAtY(y) + 1;
}

bool IsTextBlobType(BlobRegionType type) {
  return type == BRT_VERT_TEXT || type == BRT_TEXT;
}

} // namespace

ColPartitionSet::ColPartitionSet(ColPartition_LIST *partitions) {
  ColPartition_IT it(&parts_);
  it.add_list_after(partitions);
  ComputeCoverage();
}

ColPartitionSet::ColPartitionSet(ColPartition *part) {
  ColPartition_IT it(&parts_);
  it.add_after_then_move(part);
  ComputeCoverage();
}

// Makes shallow copies of the text parts, in the same order. With good_only a part also needs a
// good width or a good column. Returns nullptr when nothing qualifies, so callers must test the
// result.
ColPartitionSet *ColPartitionSet::Copy(bool good_only) {
  ColPartition_LIST copy_parts;
  ColPartition_IT src_it(&parts_);
  ColPartition_IT dest_it(&copy_parts);
  for (src_it.mark_cycle_pt(); !src_it.cycled_list(); src_it.forward()) {
    ColPartition *part = src_it.data();
    if (IsTextBlobType(part->blob_type()) &&
        (!good_only || part->good_width() || part->good_column())) {
      dest_it.add_after_then_move(part->ShallowCopy());
    }
  }
  if (dest_it.empty()) {
    return nullptr;
  }
  return new ColPartitionSet(&copy_parts);
}

// Counts a part of good width once, unlike good_column_count_, where it adds 2. The const_cast
// serves the iterator, which takes a non-const list; nothing is changed.
int ColPartitionSet::GoodColumnCount() const {
  int num_good_cols = 0;
  ColPartition_IT it(const_cast<ColPartition_LIST *>(&parts_));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data()->good_width()) {
      ++num_good_cols;
    }
  }
  return num_good_cols;
}

// Index 0 is the first part. Stepping past the last part completes the cycle, so an index equal to
// the length gives nullptr, as does an empty set.
ColPartition *ColPartitionSet::GetColumnByIndex(int index) {
  ColPartition_IT it(&parts_);
  it.mark_cycle_pt();
  for (int i = 0; i < index && !it.cycled_list(); ++i, it.forward()) {
  }
  if (it.cycled_list()) {
    return nullptr;
  }
  return it.data();
}

ColPartition *ColPartitionSet::ColumnContaining(int x, int y) {
  ColPartition_IT it(&parts_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *part = it.data();
    if (ColumnContains(*part, x, y)) {
      return part;
    }
  }
  return nullptr;
}

// Unlinks the parts without deleting them. The pointers are dropped here, so whoever is to own the
// parts must already hold them.
void ColPartitionSet::RelinquishParts() {
  ColPartition_IT it(&parts_);
  while (!it.empty()) {
    it.extract();
    it.forward();
  }
}

int ColPartitionSet::UnmatchedWidth(ColPartitionSet *part_set) {
  int total_width = 0;
  ColPartition_IT it(&part_set->parts_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *part = it.data();
    if (!IsTextBlobType(part->blob_type())) {
      continue;
    }
    int y = part->MidY();
    BLOBNBOX_C_IT box_it(part->boxes());
    for (box_it.mark_cycle_pt(); !box_it.cycled_list(); box_it.forward()) {
      const TBOX &box = box_it.data()->bounding_box();
      // A blob is judged by its centre alone.
      int x = (box.left() + box.right()) / 2;
      // The part's middle height is used for all its blobs. A box from 100 to 140 has its centre
      // at 120 and counts as covered by a column starting at 121, because of the pixel of slack.
      if (ColumnContaining(x, y) == nullptr) {
        total_width += box.width();
      }
    }
  }
  return total_width;
}

bool ColPartitionSet::LegalColumnCandidate() {
  ColPartition_IT it(&parts_);
  if (it.empty()) {
    return false;
  }
  bool any_text_parts = false;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *part = it.data();
    if (IsTextBlobType(part->blob_type())) {
      if (!part->IsLegal()) {
        return false;
      }
      any_text_parts = true;
    }
    // Checked for images as well as text. Touching columns pass: a right key of 500 accepts a next
    // left key of 500 but not 499.
    if (!it.at_last()) {
      ColPartition *next_part = it.data_relative(1);
      if (next_part->left_key() < part->right_key()) {
        return false;
      }
    }
  }
  return any_text_parts;
}

void ColPartitionSet::GetColumnBoxes(int y_bottom, int y_top, ColSegment_LIST *segments) {
  ColPartition_IT it(&parts_);
  ColSegment_IT col_it(segments);
  col_it.move_to_last();
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *part = it.data();
    // The left edge is read at the top and the right edge at the bottom, so for a leaning column
    // the box is narrower or wider than the column, depending on the lean.
    ICOORD col_left(part->LeftAtY(y_top), y_bottom);
    ICOORD col_right(part->RightAtY(y_bottom), y_top);
    auto *col_seg = new ColSegment();
    col_seg->InsertBox(TBOX(col_left, col_right));
    col_it.add_to_end(col_seg);
  }
}

// Walks the columns in order, placing both ends of a part in a column or a gap and counting the
// columns whose outer edge the margin reaches. That count separates headings from pull-outs.
ColumnSpanningType ColPartitionSet::SpanningType(int resolution, int left, int right, int height,
                                                 int y, int left_margin, int right_margin,
                                                 int *first_col, int *last_col,
                                                 int *first_spanned_col) {
  *first_col = -1;
  *last_col = -1;
  *first_spanned_col = -1;
  int margin_columns = 0;
  ColPartition_IT it(&parts_);
  // Columns get odd numbers and the gaps around them even ones: with two columns, 0 is left of the
  // first, 1 the first, 2 the gap, 3 the second and 4 the space to its right.
  int col_index = 1;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward(), col_index += 2) {
    ColPartition *part = it.data();
    int part_left = part->LeftAtY(y);
    int part_right = part->RightAtY(y);
    // An end may stick out of the outermost column by about the part's height. With a column
    // starting at 100, a part at 90 with height 20 is also tested at 110 and counts as inside.
    bool contains_left = ColumnContains(*part, left, y) ||
                         (it.at_first() && ColumnContains(*part, left + height, y));
    bool contains_right = ColumnContains(*part, right, y) ||
                          (it.at_last() && ColumnContains(*part, right - height, y));
    if (contains_left) {
      *first_col = col_index;
      if (contains_right) {
        *last_col = col_index;
        return CST_FLOWING;
      }
      if (left_margin <= part_left) {
        *first_spanned_col = col_index;
        margin_columns = 1;
      }
    } else if (contains_right) {
      // first_col still unset means the left end lay in the gap before this column, hence the even
      // number.
      if (*first_col < 0) {
        *first_col = col_index - 1;
      }
      if (right_margin >= part_right) {
        if (margin_columns == 0) {
          *first_spanned_col = col_index;
        }
        ++margin_columns;
      }
      *last_col = col_index;
      break;
    } else if (left < part_left && right > part_right) {
      if (*first_col < 0) {
        *first_col = col_index - 1;
      }
      if (margin_columns == 0) {
        *first_spanned_col = col_index;
      }
      *last_col = col_index;
    } else if (right < part_left) {
      *last_col = col_index - 1;
      // Both ends lie in the same gap, so first_col and last_col become equal.
      if (*first_col < 0) {
        *first_col = col_index - 1;
      }
      break;
    }
  }
  // After a full walk col_index is two past the last column, so col_index - 1 is the space to its
  // right. Walks that ended in a break have set both numbers already.
  if (*first_col < 0) {
    *first_col = col_index - 1;
  }
  if (*last_col < 0) {
    *last_col = col_index - 1;
  }
  ASSERT_HOST(*first_col >= 0 && *last_col >= 0);
  ASSERT_HOST(*first_col <= *last_col);
  // Equal numbers mean both ends are in one gap, since a part within one column has returned
  // already. At a resolution of 300, anything narrower than 200 pixels there is noise.
  if (*first_col == *last_col && right - left < resolution * 2.0 / 3.0) {
    return CST_NOISE;
  }
  // Margins reached on both sides make a heading. One is enough with a single column, as a walk
  // over it cannot count two.
  if (margin_columns <= 1) {
    if (margin_columns == 1 && parts_.singleton()) {
      return CST_HEADING;
    }
    return CST_PULLOUT;
  }
  return CST_HEADING;
}

void ColPartitionSet::AccumulateColumnWidthsAndGaps(int *total_width, int *width_samples,
                                                    int *total_gap, int *gap_samples) {
  ColPartition_IT it(&parts_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *part = it.data();
    *total_width += ColumnWidth(*part);
    ++*width_samples;
    if (!it.at_last()) {
      ColPartition *next_part = it.data_relative(1);
      *total_gap += KeyWidth(*part, part->right_key(), next_part->left_key());
      ++*gap_samples;
    }
  }
}

void ColPartitionSet::Print() {
  ColPartition_IT it(&parts_);
  tprintf("Partition set of %d parts, %d good, coverage=%d+%d (%d,%d)->(%d,%d)\n", it.length(),
          good_column_count_, good_coverage_, bad_coverage_, bounding_box_.left(),
          bounding_box_.bottom(), bounding_box_.right(), bounding_box_.top());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->Print();
  }
}

bool ColPartitionSet::CompatibleColumns(bool debug, ColPartitionSet *other,
                                        const WidthCallback &cb) {
  if (debug) {
    tprintf("CompatibleColumns testing compatibility\n");
    Print();
    other->Print();
  }
  if (other->parts_.empty()) {
    if (debug) {
      tprintf("CompatibleColumns true due to empty other\n");
    }
    return true;
  }
  ColPartition_IT it(&other->parts_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *part = it.data();
    if (part->blob_type() < BRT_UNKNOWN) {
      if (debug) {
        tprintf("CompatibleColumns ignoring image partition\n");
        part->Print();
      }
      continue;
    }
    int y = part->MidY();
    int left = part->bounding_box().left();
    int right = part->bounding_box().right();
    ColPartition *left_col = ColumnContaining(left, y);
    ColPartition *right_col = ColumnContaining(right, y);
    if (right_col == nullptr || left_col == nullptr) {
      if (debug) {
        tprintf("CompatibleColumns false due to partition edge outside\n");
        part->Print();
      }
      return false;
    }
    // A part across two columns is tolerated, as a heading would be, unless cb accepts its width,
    // which suggests that it is a column itself.
    if (right_col != left_col && cb(right - left)) {
      if (debug) {
        tprintf("CompatibleColumns false due to good width in multiple cols\n");
        part->Print();
      }
      return false;
    }
    // Only the first text part that follows is examined.
    ColPartition_IT it2 = it;
    while (!it2.at_last()) {
      it2.forward();
      ColPartition *next_part = it2.data();
      if (!IsTextBlobType(next_part->blob_type())) {
        continue;
      }
      int next_left = next_part->bounding_box().left();
      if (next_left == right) {
        break;
      }
      ColPartition *next_left_col = ColumnContaining(next_left, y);
      if (right_col == next_left_col && next_part->left_gutter()) {
        // One column would hold lines on both sides of a gutter.
        if (debug) {
          tprintf("CompatibleColumns false due to a gutter within a column\n");
        }
        return false;
      }
      // Two neighbours of good width inside one column suggest that the column has merged two real
      // ones.
      if (right_col == next_left_col) {
        if (part->good_width() && next_part->good_width()) {
          if (debug) {
            int next_right = next_part->bounding_box().right();
            tprintf("CompatibleColumns false due to 2 parts of good width\n");
            tprintf("part1 %d-%d, part2 %d-%d\n", left, right, next_left, next_right);
            right_col->Print();
          }
          return false;
        }
      }
      break;
    }
  }
  if (debug) {
    tprintf("CompatibleColumns true!\n");
  }
  return true;
}

// The extra pixel lets a column that starts on the gutter itself pass: for a part at 400, a column
// starting at 399 is not reported but one at 398 is.
bool ColPartitionSet::GutterInsideAColumn(ColPartitionSet *other) {
  ColPartition_IT it(&other->parts_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *part = it.data();
    if (!IsTextBlobType(part->blob_type()) || !part->left_gutter()) {
      continue;
    }
    const int y = part->MidY();
    const int left = part->LeftAtY(y);
    const ColPartition *column = ColumnContaining(left, y);
    if (column != nullptr && column->LeftAtY(y) + 1 < left) {
      return true;
    }
  }
  return false;
}

// Takes over this object: it ends up in column_sets or is deleted, so it must have been made with
// new and the caller must not rely on its pointer afterwards.
void ColPartitionSet::AddToColumnSetsIfUnique(std::vector<ColPartitionSet *> *column_sets,
                                              const WidthCallback &cb) {
  bool debug =
      AlignedBlob::WithinTestRegion(kTestLevel, bounding_box_.left(), bounding_box_.bottom());
  if (debug) {
    tprintf("Considering new column candidate:\n");
    Print();
  }
  if (!LegalColumnCandidate()) {
    if (debug) {
      tprintf("Not a legal column candidate:\n");
      Print();
    }
    delete this;
    return;
  }
  // The list is kept best first. Only sets that rank at least as high are tested for duplication,
  // because the first set this one beats ends the walk; weaker look-alikes behind it stay.
  for (size_t i = 0; i < column_sets->size(); ++i) {
    ColPartitionSet *columns = (*column_sets)[i];
    bool better = good_coverage_ > columns->good_coverage_;
    if (good_coverage_ == columns->good_coverage_) {
      better = good_column_count_ > columns->good_column_count_;
      if (good_column_count_ == columns->good_column_count_) {
        better = bad_coverage_ > columns->bad_coverage_;
      }
    }
    if (better) {
      if (debug) {
        tprintf("Good one\n");
      }
      column_sets->insert(column_sets->begin() + i, this);
      return;
    }
    // A set whose column starts on a gutter that a wider column here
    // reaches across, such as the second of two columns under a heading
    // across the page, is another layout, not a copy of this one.
    if (columns->CompatibleColumns(false, this, cb) && !columns->GutterInsideAColumn(this)) {
      if (debug) {
        tprintf("Duplicate\n");
      }
      delete this;
      return;
    }
  }
  if (debug) {
    tprintf("Added to end\n");
  }
  column_sets->push_back(this);
}

void ColPartitionSet::ImproveColumnCandidate(const WidthCallback &cb,
                                             std::vector<ColPartitionSet *> *src_sets) {
  const size_t set_size = src_sets->size();
  for (size_t i = 0; i < set_size; ++i) {
    ColPartitionSet *column_set = (*src_sets)[i];
    if (column_set == nullptr) {
      continue;
    }
    ColPartition_IT part_it(&parts_);
    ASSERT_HOST(!part_it.empty());
    int prev_right = INT32_MIN;
    part_it.mark_cycle_pt();
    ColPartition_IT col_it(&column_set->parts_);
    for (col_it.mark_cycle_pt(); !col_it.cycled_list(); col_it.forward()) {
      ColPartition *col_part = col_it.data();
      if (col_part->blob_type() < BRT_UNKNOWN) {
        continue;
      }
      int col_left = col_part->left_key();
      int col_right = col_part->right_key();
      // Moves to the first part that reaches col_left. At the last part it stops regardless, so
      // that part may still lie wholly to the left, and the overlap test below is needed.
      while (!part_it.at_last() && part_it.data()->right_key() < col_left) {
        prev_right = part_it.data()->right_key();
        part_it.forward();
      }
      ColPartition *part = part_it.data();
      int part_left = part->left_key();
      int part_right = part->right_key();
      if (part_right < col_left || col_right < part_left) {
        // Overlaps nothing here: a new column.
        AddPartition(col_part->ShallowCopy(), &part_it);
        continue;
      }
      bool part_width_ok = cb(KeyWidth(*part, part_left, part_right));
      // A column that starts on a gutter keeps its left edge: a wider line
      // above it, such as a heading over two columns, reaches across the
      // gutter into the column beside it.
      if (col_left < part_left && col_left > prev_right && !part->left_gutter()) {
        // The tab edge is taken if it gives a good width, or if the present width is not good and
        // there is nothing to lose. Failing that, the box edge is tried, but only where its own
        // width is good.
        bool tab_width_ok = cb(KeyWidth(*part, col_left, part_right));
        bool box_width_ok = cb(KeyWidth(*part, col_part->BoxLeftKey(), part_right));
        if (tab_width_ok || !part_width_ok) {
          part->CopyLeftTab(*col_part, false);
          part->SetColumnGoodness(cb);
        } else if (col_part->BoxLeftKey() < part_left && box_width_ok) {
          part->CopyLeftTab(*col_part, true);
          part->SetColumnGoodness(cb);
        }
        part_left = part->left_key();
      }
      // Growing up to or past the next part's left key is refused, since an overlap would make
      // LegalColumnCandidate reject the set.
      if (col_right > part_right &&
          (part_it.at_last() || part_it.data_relative(1)->left_key() > col_right)) {
        bool tab_width_ok = cb(KeyWidth(*part, part_left, col_right));
        bool box_width_ok = cb(KeyWidth(*part, part_left, col_part->BoxRightKey()));
        // Lines that start on the same gutter are one column's lines, so
        // the column reaches as far right as they do, whatever width a
        // table elsewhere on the page made common.
        const bool same_column =
            part->left_gutter() && col_part->left_gutter() && col_left == part_left;
        if (tab_width_ok || !part_width_ok || same_column) {
          part->CopyRightTab(*col_part, false);
          part->SetColumnGoodness(cb);
        } else if (col_part->BoxRightKey() > part_right && box_width_ok) {
          part->CopyRightTab(*col_part, true);
          part->SetColumnGoodness(cb);
        }
      }
    }
  }
  // Moved edges change widths and goodness, so the totals are rebuilt from nothing, replacing what
  // AddPartition added on the way.
  ComputeCoverage();
}

// Keeps the list in left to right order, given that the iterator stands on the part nearest to
// new_part: a new right key of 400 goes before a part whose left key is 450, otherwise after it.
// The stay_put calls leave the iterator on that part, so the caller's walk is not disturbed.
void ColPartitionSet::AddPartition(ColPartition *new_part, ColPartition_IT *it) {
  AddPartitionCoverageAndBox(*new_part);
  int new_right = new_part->right_key();
  if (it->data()->left_key() >= new_right) {
    it->add_before_stay_put(new_part);
  } else {
    it->add_after_stay_put(new_part);
  }
}

// The helper for one part only adds, so the fields are cleared first; a second call would
// otherwise double them.
void ColPartitionSet::ComputeCoverage() {
  ColPartition_IT it(&parts_);
  good_column_count_ = 0;
  good_coverage_ = 0;
  bad_coverage_ = 0;
  bounding_box_ = TBOX();
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    AddPartitionCoverageAndBox(*it.data());
  }
}

// A text part of good width 300, a text part of 200 that is only a good column and a plain image
// of 100 give good coverage 300, a count of 2 + 1 = 3 and bad coverage 200 + 50 = 250.
void ColPartitionSet::AddPartitionCoverageAndBox(const ColPartition &part) {
  bounding_box_ += part.bounding_box();
  int coverage = ColumnWidth(part);
  if (part.good_width()) {
    good_coverage_ += coverage;
    good_column_count_ += 2;
  } else {
    if (part.blob_type() < BRT_UNKNOWN) {
      coverage /= 2;
    }
    if (part.good_column()) {
      ++good_column_count_;
    }
    bad_coverage_ += coverage;
  }
}

} // namespace zorvangel
