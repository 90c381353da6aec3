/*
 * Turns a guessed page region into a table of cells, trying rule lines first and the whitespace
 * between text second. RecognizeTable hands one StructuredTable to both attempts; an attempt sets
 * its bounding box and calls a finder, which clears the old structure and refills the boundary
 * lists cell_x_ and cell_y_, where n boundaries make n - 1 columns or rows. Margins and median
 * cell sizes then follow from these lists and the box, and the whitespace attempt uses them to
 * choose between boxes. The text and line grids must be set before recognition starts.
 */
#include "tablerecog.h"

#include <algorithm>
#include <memory>

#include "statistc.h"

namespace zorvangel {

// Text is widened by this share of its median width, on each side, when
// column gaps are sought.
const double kHorizontalSpacing = 0.30;
// Text is shrunk by this share of its height when row gaps are sought.
const double kVerticalSpacing = -0.2;
// Cell statistics run up to this many pixels.
const int kMaxCellSize = 1000;
// Whitespaced tables need two rows, two columns and more than this many
// cells.
const int kMinRowsOrColumns = 2;
const int kMinCells = 5;
// A row is filled when one of its cells is covered this much.
const double kMinFilledArea = 0.35;
// Lined tables need this many rules each way in the guess.
const int kLinedTableMinVerticalLines = 3;
const int kLinedTableMinHorizontalLines = 3;
// The whitespace search: a border may fall short of the best space by this
// factor, the column count of a try may fall to this share of the best,
// an outer row lower than this many median rows is a table row, and this
// many failed tries in a row end a phase.
const double kMarginFactor = 1.1;
const double kMinColumnFraction = 0.7;
const double kMaxRowSize = 2.5;
const int kMaxChances = 10;

// The direction comes from the blob type, and the text types count as well as the rule types: a
// line partition typed BRT_TEXT is a horizontal rule.
static bool IsHorizontalRule(const ColPartition *part) {
  return part->IsLineType() && (part->blob_type() == BRT_TEXT || part->blob_type() == BRT_HLINE);
}

static bool IsVerticalRule(const ColPartition *part) {
  return part->IsLineType() &&
         (part->blob_type() == BRT_VERT_TEXT || part->blob_type() == BRT_VLINE);
}

static void SortAndUnique(std::vector<int> *values) {
  std::sort(values->begin(), values->end());
  values->erase(std::unique(values->begin(), values->end()), values->end());
}

// Three boundaries bound two rows. The empty test keeps size() - 1 from wrapping to a huge
// unsigned count on a cleared table.
unsigned StructuredTable::row_count() const {
  return cell_y_.empty() ? 0 : static_cast<unsigned>(cell_y_.size() - 1);
}

unsigned StructuredTable::column_count() const {
  return cell_x_.empty() ? 0 : static_cast<unsigned>(cell_x_.size() - 1);
}

unsigned StructuredTable::cell_count() const {
  return row_count() * column_count();
}

int StructuredTable::row_height(unsigned row) const {
  ASSERT_HOST(row < row_count());
  return cell_y_[row + 1] - cell_y_[row];
}

int StructuredTable::column_width(unsigned column) const {
  ASSERT_HOST(column < column_count());
  return cell_x_[column + 1] - cell_x_[column];
}

// Forgets the last result but keeps the grids, the text height limit and bounding_box_, so that a
// finder can run again on the same table with the box just set.
void StructuredTable::ClearStructure() {
  cell_x_.clear();
  cell_y_.clear();
  is_lined_ = false;
  space_above_ = 0;
  space_below_ = 0;
  space_left_ = 0;
  space_right_ = 0;
  median_cell_height_ = 0;
  median_cell_width_ = 0;
}

bool StructuredTable::FindLinedStructure() {
  ClearStructure();
  ColPartitionGridSearch box_search(line_grid_);
  box_search.SetUniqueReturns(true);
  box_search.StartRectSearch(bounding_box_);
  ColPartition *line = nullptr;
  while ((line = box_search.NextRectSearch()) != nullptr) {
    const TBOX &box = line->bounding_box();
    if (IsHorizontalRule(line)) {
      cell_y_.push_back((box.bottom() + box.top()) / 2);
    } else if (IsVerticalRule(line)) {
      cell_x_.push_back((box.left() + box.right()) / 2);
    }
  }
  if (cell_x_.size() < 3 || cell_y_.size() < 3) {
    return false;
  }
  SortAndUnique(&cell_x_);
  SortAndUnique(&cell_y_);
  // Pieces of one rule (a dashed line) share one midpoint: with fewer than
  // two boundaries left there are no cells, so this is no lined table.
  if (cell_x_.size() < 2 || cell_y_.size() < 2) {
    return false;
  }
  // The midpoint of an outer rule lies slightly inside the box: a left rule from 10 to 14 gives 12
  // while the box starts at 10. Moving the end boundaries out makes the cells fill the box
  // exactly.
  cell_x_.front() = bounding_box_.left();
  cell_x_.back() = bounding_box_.right();
  cell_y_.front() = bounding_box_.bottom();
  cell_y_.back() = bounding_box_.top();
  // Moving the ends can make one equal to its neighbour, or carry it past when the box does not
  // enclose the rules. Sorting and removing duplicates again prevents cells of zero or negative
  // size.
  SortAndUnique(&cell_x_);
  SortAndUnique(&cell_y_);
  if (cell_x_.size() < 2 || cell_y_.size() < 2) {
    return false;
  }
  CalculateMargins();
  CalculateStats();
  is_lined_ = VerifyLinedTableCells();
  return is_lined_;
}

// Columns and rows are both searched in the box the caller set, and the box is replaced after both
// searches. A caller that tries several boxes must therefore set the box before each call.
bool StructuredTable::FindWhitespacedStructure() {
  ClearStructure();
  FindWhitespacedColumns();
  FindWhitespacedRows();
  // With no text found the boundary lists are empty, so this test has to come before front() and
  // back() are read. Past it there are at least three boundaries each way.
  if (!VerifyWhitespacedTable()) {
    return false;
  }
  bounding_box_.set_left(cell_x_.front());
  bounding_box_.set_bottom(cell_y_.front());
  bounding_box_.set_right(cell_x_.back());
  bounding_box_.set_top(cell_y_.back());
  AbsorbNearbyLines();
  CalculateMargins();
  CalculateStats();
  return true;
}

// Both comparisons are strict, so text that ends right on a boundary fits: text from 10 to 50 fits
// a boundary at 50 but not one at 49.
bool StructuredTable::DoesPartitionFit(const ColPartition &part) const {
  const TBOX &box = part.bounding_box();
  for (int x : cell_x_) {
    if (box.left() < x && x < box.right()) {
      return false;
    }
  }
  for (int y : cell_y_) {
    if (box.bottom() < y && y < box.top()) {
      return false;
    }
  }
  return true;
}

// Needs a table with cells: without rows, row_count() - 1 wraps around and the range assertion in
// the four-argument version fails.
int StructuredTable::CountFilledCells() {
  return CountFilledCells(0, row_count() - 1, 0, column_count() - 1);
}

int StructuredTable::CountFilledCellsInRow(int row) {
  return CountFilledCells(row, row, 0, column_count() - 1);
}

int StructuredTable::CountFilledCellsInColumn(int column) {
  return CountFilledCells(0, row_count() - 1, column, column);
}

// Both end indices are included. A text partition that reaches into several cells makes each of
// them count as filled, because the text is searched for cell by cell.
int StructuredTable::CountFilledCells(unsigned row_start, unsigned row_end, unsigned column_start,
                                      unsigned column_end) {
  ASSERT_HOST(row_start <= row_end && row_end < row_count());
  ASSERT_HOST(column_start <= column_end && column_end < column_count());
  int cell_count = 0;
  for (unsigned row = row_start; row <= row_end; ++row) {
    for (unsigned column = column_start; column <= column_end; ++column) {
      TBOX cell_box(cell_x_[column], cell_y_[row], cell_x_[column + 1], cell_y_[row + 1]);
      if (CountPartitions(cell_box) > 0) {
        ++cell_count;
      }
    }
  }
  return cell_count;
}

bool StructuredTable::VerifyRowFilled(int row) {
  for (unsigned column = 0; column < column_count(); ++column) {
    if (CalculateCellFilledPercentage(row, column) >= kMinFilledArea) {
      return true;
    }
  }
  return false;
}

// The result is a share from 0 to 1, not a percentage. In a cell of 100 x 20, text covering 50 x
// 16 of it gives 800 / 2000 = 0.4, enough for VerifyRowFilled().
double StructuredTable::CalculateCellFilledPercentage(unsigned row, unsigned column) {
  ASSERT_HOST(row < row_count());
  ASSERT_HOST(column < column_count());
  const TBOX kCellBox(cell_x_[column], cell_y_[row], cell_x_[column + 1], cell_y_[row + 1]);
  ASSERT_HOST(!kCellBox.null_box());
  ColPartitionGridSearch gsearch(text_grid_);
  gsearch.SetUniqueReturns(true);
  gsearch.StartRectSearch(kCellBox);
  double area_covered = 0;
  ColPartition *text = nullptr;
  while ((text = gsearch.NextRectSearch()) != nullptr) {
    if (text->IsTextType()) {
      area_covered += text->bounding_box().intersection(kCellBox).area();
    }
  }
  const int32_t current_area = kCellBox.area();
  // Text boxes that overlap have their shared area added twice, so the sum can exceed the cell;
  // hence the cap at 1.
  return std::min(1.0, area_covered / current_area);
}

bool StructuredTable::VerifyLinedTableCells() {
  ASSERT_HOST(cell_y_.size() >= 2 && cell_x_.size() >= 2);
  for (int y : cell_y_) {
    if (CountHorizontalIntersections(y) > 0) {
      return false;
    }
  }
  for (int x : cell_x_) {
    if (CountVerticalIntersections(x) > 0) {
      return false;
    }
  }
  return true;
}

bool StructuredTable::VerifyWhitespacedTable() {
  return row_count() >= kMinRowsOrColumns && column_count() >= kMinRowsOrColumns &&
         cell_count() > kMinCells;
}

void StructuredTable::FindWhitespacedColumns() {
  std::vector<int> left_sides;
  std::vector<int> right_sides;
  ColPartitionGridSearch gsearch(text_grid_);
  gsearch.SetUniqueReturns(true);
  gsearch.StartRectSearch(bounding_box_);
  ColPartition *text = nullptr;
  while ((text = gsearch.NextRectSearch()) != nullptr) {
    if (!text->IsTextType()) {
      continue;
    }
    ASSERT_HOST(text->bounding_box().left() < text->bounding_box().right());
    // Half of the share goes to each side: a median width of 20 gives 20 * 0.30 / 2 + 0.5 = 3.5,
    // cut to 3 pixels. Two neighbours of that width thus need at least 6 pixels between them to be
    // split.
    int spacing = static_cast<int>(text->median_width() * kHorizontalSpacing / 2.0 + 0.5);
    left_sides.push_back(text->bounding_box().left() - spacing);
    right_sides.push_back(text->bounding_box().right() + spacing);
  }
  if (left_sides.empty()) {
    return;
  }
  // After sorting, a left side no longer stands at the index of its own right side. It need not,
  // as the sweep just counts how many ranges are open.
  std::sort(left_sides.begin(), left_sides.end());
  std::sort(right_sides.begin(), right_sides.end());
  FindCellSplitLocations(left_sides, right_sides, 0, &cell_x_);
}

void StructuredTable::FindWhitespacedRows() {
  std::vector<int> bottom_sides;
  std::vector<int> top_sides;
  int min_bottom = INT_MAX;
  int max_top = INT_MIN;
  ColPartitionGridSearch gsearch(text_grid_);
  gsearch.SetUniqueReturns(true);
  gsearch.StartRectSearch(bounding_box_);
  ColPartition *text = nullptr;
  while ((text = gsearch.NextRectSearch()) != nullptr) {
    if (!text->IsTextType()) {
      continue;
    }
    ASSERT_HOST(text->bounding_box().bottom() < text->bounding_box().top());
    // The true extent is taken before the height filter, so text too tall to take part in the row
    // search still lies within the table's outer edges.
    min_bottom = std::min(min_bottom, static_cast<int>(text->bounding_box().bottom()));
    max_top = std::max(max_top, static_cast<int>(text->bounding_box().top()));
    int height = text->bounding_box().height();
    if (height > max_text_height_) {
      continue;
    }
    // The spacing is negative here: a height of 30 gives 30 * -0.2 / 2 + 0.5 = -2.5, cut to -2, so
    // the bottom rises by 2 and the top drops by 2. Rows that overlap slightly can then still be
    // separated.
    int spacing = static_cast<int>(height * kVerticalSpacing / 2.0 + 0.5);
    int bottom = text->bounding_box().bottom() - spacing;
    int top = text->bounding_box().top() + spacing;
    if (bottom >= top) {
      continue;
    }
    bottom_sides.push_back(bottom);
    top_sides.push_back(top);
  }
  if (bottom_sides.empty()) {
    return;
  }
  std::sort(bottom_sides.begin(), bottom_sides.end());
  std::sort(top_sides.begin(), top_sides.end());
  FindCellSplitLocations(bottom_sides, top_sides, 0, &cell_y_);
  // The outer boundaries came from shrunken text, so the real extent is put back. The list cannot
  // be empty here, because empty input has returned above.
  cell_y_.front() = min_bottom;
  cell_y_.back() = max_top;
}

void StructuredTable::AbsorbNearbyLines() {
  for (bool upwards : {true, false}) {
    ColPartitionGridSearch gsearch(line_grid_);
    gsearch.SetUniqueReturns(true);
    gsearch.StartUpDownSearch(bounding_box_.left(), bounding_box_.right(),
                              upwards ? bounding_box_.top() : bounding_box_.bottom());
    ColPartition *line = nullptr;
    while ((line = gsearch.NextUpDownSearch(!upwards)) != nullptr) {
      if (!IsHorizontalRule(line)) {
        break;
      }
      const TBOX &line_box = line->bounding_box();
      int mid = (line_box.bottom() + line_box.top()) / 2;
      TBOX gap_box(bounding_box_.left(), upwards ? bounding_box_.top() + 1 : mid,
                   bounding_box_.right(), upwards ? mid : bounding_box_.bottom() - 1);
      if (gap_box.height() > 2 * median_cell_height_) {
        break;
      }
      if (CountPartitions(gap_box) > 0) {
        break;
      }
      if (upwards) {
        bounding_box_.set_top(mid);
      } else {
        bounding_box_.set_bottom(mid);
      }
    }
  }
}

// INT_MAX means that nothing was found on that side, and it lets the minimum over both grids start
// from there.
void StructuredTable::CalculateMargins() {
  space_above_ = INT_MAX;
  space_below_ = INT_MAX;
  space_left_ = INT_MAX;
  space_right_ = INT_MAX;
  UpdateMargins(text_grid_);
  UpdateMargins(line_grid_);
}

void StructuredTable::UpdateMargins(ColPartitionGrid *grid) {
  space_below_ = std::min(space_below_, FindVerticalMargin(grid, bounding_box_.bottom(), true));
  space_above_ = std::min(space_above_, FindVerticalMargin(grid, bounding_box_.top(), false));
  space_left_ = std::min(space_left_, FindHorizontalMargin(grid, bounding_box_.left(), true));
  space_right_ = std::min(space_right_, FindHorizontalMargin(grid, bounding_box_.right(), false));
}

// Gives the distance from the border to the first text or horizontal rule beyond it, downwards
// when decrease is set. Going down from a border at 100, a partition with its top at 88 gives 12;
// one with its top at 105 reaches across the border, gives -5 and is passed over.
int StructuredTable::FindVerticalMargin(ColPartitionGrid *grid, int border, bool decrease) const {
  ColPartitionGridSearch gsearch(grid);
  gsearch.SetUniqueReturns(true);
  gsearch.StartUpDownSearch(bounding_box_.left(), bounding_box_.right(), border);
  ColPartition *part = nullptr;
  while ((part = gsearch.NextUpDownSearch(decrease)) != nullptr) {
    if (!part->IsTextType() && !IsHorizontalRule(part)) {
      continue;
    }
    int distance =
        decrease ? border - part->bounding_box().top() : part->bounding_box().bottom() - border;
    if (distance >= 0) {
      return distance;
    }
  }
  return INT_MAX;
}

int StructuredTable::FindHorizontalMargin(ColPartitionGrid *grid, int border, bool decrease) const {
  ColPartitionGridSearch gsearch(grid);
  gsearch.SetUniqueReturns(true);
  gsearch.StartLeftRightSearch(border, bounding_box_.bottom(), bounding_box_.top());
  ColPartition *part = nullptr;
  while ((part = gsearch.NextLeftRightSearch(decrease)) != nullptr) {
    if (!part->IsTextType() && !IsVerticalRule(part)) {
      continue;
    }
    int distance =
        decrease ? border - part->bounding_box().right() : part->bounding_box().left() - border;
    if (distance >= 0) {
      return distance;
    }
  }
  return INT_MAX;
}

void StructuredTable::CalculateStats() {
  STATS height_stats(0, kMaxCellSize);
  STATS width_stats(0, kMaxCellSize);
  for (unsigned i = 0; i < row_count(); ++i) {
    height_stats.add(row_height(i), column_count());
  }
  for (unsigned i = 0; i < column_count(); ++i) {
    width_stats.add(column_width(i), row_count());
  }
  median_cell_height_ = static_cast<int>(height_stats.median() + 0.5);
  median_cell_width_ = static_cast<int>(width_stats.median() + 0.5);
}

// Unique returns matter here: a partition that spans several squares of the search grid must count
// once.
int StructuredTable::CountPartitions(const TBOX &box) {
  ColPartitionGridSearch gsearch(text_grid_);
  gsearch.SetUniqueReturns(true);
  gsearch.StartRectSearch(box);
  int count = 0;
  ColPartition *text = nullptr;
  while ((text = gsearch.NextRectSearch()) != nullptr) {
    if (text->IsTextType()) {
      ++count;
    }
  }
  return count;
}

// The text partitions that the boundary at pos crosses: a column boundary
// (vertical) at x, or a row boundary at y; the search strip is two grid
// cells wide around it.
static int CountIntersections(ColPartitionGrid *text_grid, const TBOX &table_box, bool vertical,
                              int pos) {
  const int kGridSize = text_grid->gridsize();
  TBOX strip = table_box;
  if (vertical) {
    strip.set_left(pos - kGridSize);
    strip.set_right(pos + kGridSize);
  } else {
    strip.set_bottom(pos - kGridSize);
    strip.set_top(pos + kGridSize);
  }
  ColPartitionGridSearch gsearch(text_grid);
  gsearch.SetUniqueReturns(true);
  gsearch.StartRectSearch(strip);
  int count = 0;
  ColPartition *text = nullptr;
  while ((text = gsearch.NextRectSearch()) != nullptr) {
    if (!text->IsTextType()) {
      continue;
    }
    const TBOX &box = text->bounding_box();
    int low = vertical ? box.left() : box.bottom();
    int high = vertical ? box.right() : box.top();
    // The strip merely limits the search; this strict test decides, so text whose edge touches the
    // boundary is not counted as crossed.
    if (low < pos && pos < high) {
      ++count;
    }
  }
  return count;
}

int StructuredTable::CountVerticalIntersections(int x) {
  return CountIntersections(text_grid_, bounding_box_, true, x);
}

int StructuredTable::CountHorizontalIntersections(int y) {
  return CountIntersections(text_grid_, bounding_box_, false, y);
}

// Sweeps over starts and ends in ascending order while counting the open ranges. With max_merged
// 0, starts 0, 30, 60 and ends 20, 50, 90 leave the gaps 20..30 and 50..60 and give the boundaries
// 0, 25, 55, 90.
void StructuredTable::FindCellSplitLocations(const std::vector<int> &min_list,
                                             const std::vector<int> &max_list, int max_merged,
                                             std::vector<int> *locations) {
  locations->clear();
  ASSERT_HOST(min_list.size() == max_list.size());
  if (min_list.empty()) {
    return;
  }
  ASSERT_HOST(min_list.at(0) < max_list.at(0));
  ASSERT_HOST(min_list.at(min_list.size() - 1) < max_list.at(max_list.size() - 1));
  locations->push_back(min_list.at(0));
  unsigned min_index = 0;
  unsigned max_index = 0;
  int stacked_partitions = 0;
  int last_cross_position = INT_MAX;
  while (min_index < min_list.size()) {
    // On a tie the end is taken first, so ranges that just touch are still split: 0..20 and 20..40
    // get a boundary at 20.
    if (max_index >= max_list.size() || min_list[min_index] < max_list[max_index]) {
      ++stacked_partitions;
      if (last_cross_position != INT_MAX && stacked_partitions > max_merged) {
        int mid = (last_cross_position + min_list[min_index]) / 2;
        locations->push_back(mid);
        last_cross_position = INT_MAX;
      }
      ++min_index;
    } else {
      --stacked_partitions;
      // The first end that brings the count down to the limit marks where the gap begins; later
      // ends do not move it until a start closes the gap.
      if (last_cross_position == INT_MAX && stacked_partitions <= max_merged) {
        last_cross_position = max_list[max_index];
      }
      ++max_index;
    }
  }
  locations->push_back(max_list.at(max_list.size() - 1));
}

// The whitespace search runs when the lined one fails, on the same table. If both fail, the
// unique_ptr frees it.
StructuredTable *TableRecognizer::RecognizeTable(const TBOX &guess_box) {
  auto table = std::make_unique<StructuredTable>();
  table->Init();
  table->set_text_grid(text_grid_);
  table->set_line_grid(line_grid_);
  table->set_max_text_height(max_text_height_);
  if (RecognizeLinedTable(guess_box, table.get()) ||
      RecognizeWhitespacedTable(guess_box, table.get())) {
    return table.release();
  }
  return nullptr;
}

bool TableRecognizer::RecognizeLinedTable(const TBOX &guess_box, StructuredTable *table) {
  if (!HasSignificantLines(guess_box)) {
    return false;
  }
  TBOX line_bound = guess_box;
  if (!FindLinesBoundingBox(&line_bound)) {
    return false;
  }
  table->set_bounding_box(line_bound);
  return table->FindLinedStructure();
}

bool TableRecognizer::HasSignificantLines(const TBOX &guess) {
  ColPartitionGridSearch box_search(line_grid_);
  box_search.SetUniqueReturns(true);
  box_search.StartRectSearch(guess);
  int vertical_count = 0;
  int horizontal_count = 0;
  ColPartition *line = nullptr;
  while ((line = box_search.NextRectSearch()) != nullptr) {
    if (IsHorizontalRule(line)) {
      ++horizontal_count;
    }
    if (IsVerticalRule(line)) {
      ++vertical_count;
    }
  }
  return vertical_count >= kLinedTableMinVerticalLines &&
         horizontal_count >= kLinedTableMinHorizontalLines;
}

bool TableRecognizer::FindLinesBoundingBox(TBOX *bounding_box) {
  if (!FindLinesBoundingBoxIteration(bounding_box)) {
    return false;
  }
  bool changed = true;
  // A rule met by the larger box may reach further and bring in more rules, so this repeats until
  // the area stops growing. The first pass made the box a union of rules, so a repeat finds at
  // least those again, which the assertions rely on.
  while (changed) {
    changed = false;
    int old_area = bounding_box->area();
    bool check = FindLinesBoundingBoxIteration(bounding_box);
    ASSERT_HOST(check);
    ASSERT_HOST(bounding_box->area() >= old_area);
    changed = bounding_box->area() > old_area;
  }
  return true;
}

bool TableRecognizer::FindLinesBoundingBoxIteration(TBOX *bounding_box) {
  ColPartitionGridSearch box_search(line_grid_);
  box_search.SetUniqueReturns(true);
  box_search.StartRectSearch(*bounding_box);
  bool first_line = true;
  ColPartition *line = nullptr;
  while ((line = box_search.NextRectSearch()) != nullptr) {
    if (!line->IsLineType()) {
      continue;
    }
    // The first rule replaces the box rather than extending it, so the empty margin of the guess
    // is dropped.
    if (first_line) {
      *bounding_box = line->bounding_box();
      first_line = false;
    } else {
      *bounding_box += line->bounding_box();
    }
  }
  return !first_line;
}

// Returns y itself when no suitable text lies that way. Going down from 100 over text at 70..90,
// 72..92 and 40..60, the edge moves to 70, stays there for the overlapping second box, and the
// third, with its top at 60, ends the row: the result is 70.
int TableRecognizer::NextHorizontalSplit(int left, int right, int y, bool top_to_bottom) {
  ColPartitionGridSearch gsearch(text_grid_);
  gsearch.SetUniqueReturns(true);
  gsearch.StartUpDownSearch(left, right, y);
  int last_y = y;
  ColPartition *text = nullptr;
  while ((text = gsearch.NextUpDownSearch(top_to_bottom)) != nullptr) {
    if (!text->IsTextType() || (text->blob_type() != BRT_TEXT && text->blob_type() != BRT_HLINE)) {
      continue;
    }
    const TBOX &text_box = text->bounding_box();
    if (text_box.height() > max_text_height_) {
      continue;
    }
    if (top_to_bottom) {
      if (last_y < y && text_box.top() < last_y) {
        break;
      }
      last_y = std::min(last_y, static_cast<int>(text_box.bottom()));
    } else {
      if (last_y > y && text_box.bottom() > last_y) {
        break;
      }
      last_y = std::max(last_y, static_cast<int>(text_box.top()));
    }
  }
  return last_y;
}

// Starts from a box around the middle of the guess and pushes first its bottom, then its top
// outwards. The rows may run beyond the guess: a phase ends when text runs out or too many tries
// fail, not at the guess's own top or bottom.
bool TableRecognizer::RecognizeWhitespacedTable(const TBOX &guess_box, StructuredTable *table) {
  const int left = guess_box.left();
  const int right = guess_box.right();
  const int min_bottom = guess_box.bottom();
  const int mid_bottom = (guess_box.bottom() + guess_box.top()) / 2;
  const int max_top = guess_box.top();
  const int half_min_height = min_height_ / 2;
  int max_columns = 0;
  // A try: the structure search on the candidate box, with enough columns.
  auto try_box = [&](int bottom, int top) {
    // The finder changes the box, so it is set anew for each try. With 6 columns as the best count
    // so far, a try needs at least 4.2, that is 5; at first max_columns is 0 and the count does
    // not matter.
    table->set_bounding_box(TBOX(left, bottom, right, top));
    return table->FindWhitespacedStructure() &&
           table->column_count() >= kMinColumnFraction * max_columns;
  };
  auto acceptable = [&](int bottom, int top) {
    return TBOX(left, bottom, right, top).height() >= min_height_;
  };

  // One phase: moves one border (the bottom in the first) outwards text
  // row by text row from start, the other border held at fixed; *best gets
  // the best place found, and the result says whether there was one.
  auto move_border = [&](bool bottom_phase, int start, int fixed, int *best) {
    int border = start;
    bool found = false;
    int best_space = 0;
    int previous_space = 0;
    int chances = kMaxChances;
    while (true) {
      const int bottom = bottom_phase ? border : fixed;
      const int top = bottom_phase ? fixed : border;
      if (acceptable(bottom, top)) {
        if (try_box(bottom, top)) {
          const int space = bottom_phase ? table->space_below() : table->space_above();
          const unsigned outer_row = bottom_phase ? 0 : table->row_count() - 1;
          const unsigned last_column = table->column_count() - 1;
          // A place is taken when its outer space is nearly the best and no smaller than at the
          // last valid try (with a best of 20, a space of 19 passes as 20.9 and 18 fails as 19.8),
          // or when the outer row has two or more filled cells and a normal height. The product is
          // a double, so a space of INT_MAX does not overflow.
          if ((space * kMarginFactor >= best_space && space >= previous_space) ||
              (table->CountFilledCells(outer_row, outer_row, 0, last_column) > 1 &&
               table->median_cell_height() * kMaxRowSize > table->row_height(outer_row))) {
            *best = border;
            found = true;
            best_space = space;
            max_columns = std::max(max_columns, static_cast<int>(table->column_count()));
          }
          previous_space = space;
          chances = kMaxChances;
        } else if (--chances <= 0) {
          break;
        }
      }
      const int next = NextHorizontalSplit(left, right, border, bottom_phase);
      // No text lies further out. Otherwise the border has moved strictly outwards, so the loop
      // comes to an end.
      if (next == border) {
        break;
      }
      border = next;
    }
    return found;
  };

  const int first_bottom = NextHorizontalSplit(left, right, mid_bottom - half_min_height, true);
  const int first_top = NextHorizontalSplit(left, right, mid_bottom + half_min_height, false);
  int best_bottom = min_bottom;
  if (!move_border(true, first_bottom, first_top, &best_bottom)) {
    return false;
  }
  int best_top = max_top;
  if (!move_border(false, first_top, best_bottom, &best_top) || best_bottom >= best_top ||
      left >= right) {
    return false;
  }
  // The table still holds the last try, which need not be the best one, so the chosen box is
  // searched once more.
  table->set_bounding_box(TBOX(left, best_bottom, right, best_top));
  return table->FindWhitespacedStructure();
}

} // namespace zorvangel
