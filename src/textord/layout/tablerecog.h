// Table structure: a table candidate as a grid of cells whose boundaries
// come from rule lines or from the whitespace between text, and the
// recognizer that looks for such a structure in a guessed table region.
#ifndef ZORVANGEL_TEXTORD_TABLERECOG_H_
#define ZORVANGEL_TEXTORD_TABLERECOG_H_

#include <climits>
#include <vector>

#include "colpartitiongrid.h"
#include "rect.h"

namespace zorvangel {

class StructuredTable {
 public:
  StructuredTable() = default;
  StructuredTable(const StructuredTable &) = delete;
  StructuredTable &operator=(const StructuredTable &) = delete;

  void Init() {}
  void set_text_grid(ColPartitionGrid *text_grid) { text_grid_ = text_grid; }
  void set_line_grid(ColPartitionGrid *line_grid) { line_grid_ = line_grid; }
  void set_max_text_height(int height) { max_text_height_ = height; }
  void set_bounding_box(const TBOX &box) { bounding_box_ = box; }
  const TBOX &bounding_box() const { return bounding_box_; }
  bool is_lined() const { return is_lined_; }
  unsigned row_count() const;
  unsigned column_count() const;
  unsigned cell_count() const;
  int row_height(unsigned row) const;
  int column_width(unsigned column) const;
  int median_cell_height() const { return median_cell_height_; }
  int median_cell_width() const { return median_cell_width_; }
  int space_above() const { return space_above_; }
  int space_below() const { return space_below_; }
  const std::vector<int> &cell_x() const { return cell_x_; }
  const std::vector<int> &cell_y() const { return cell_y_; }

  // Boundaries from the rule lines inside the box; true when no rule cuts
  // through text.
  bool FindLinedStructure();
  // Boundaries from the gaps between text; the box becomes the outermost
  // boundaries. True for at least 2 x 3 cells.
  bool FindWhitespacedStructure();

  // Whether no boundary cuts through the partition.
  bool DoesPartitionFit(const ColPartition &part) const;
  int CountFilledCells();
  int CountFilledCellsInRow(int row);
  int CountFilledCellsInColumn(int column);
  int CountFilledCells(unsigned row_start, unsigned row_end, unsigned column_start,
                       unsigned column_end);
  bool VerifyRowFilled(int row);
  double CalculateCellFilledPercentage(unsigned row, unsigned column);

  // Steps of the finders.
  void ClearStructure();
  bool VerifyLinedTableCells();
  bool VerifyWhitespacedTable();
  void FindWhitespacedColumns();
  void FindWhitespacedRows();
  void AbsorbNearbyLines();
  void CalculateMargins();
  void UpdateMargins(ColPartitionGrid *grid);
  int FindVerticalMargin(ColPartitionGrid *grid, int border, bool decrease) const;
  int FindHorizontalMargin(ColPartitionGrid *grid, int border, bool decrease) const;
  void CalculateStats();
  int CountPartitions(const TBOX &box);
  int CountVerticalIntersections(int x);
  int CountHorizontalIntersections(int y);
  // Boundaries in the middle of every stretch where at most max_merged of
  // the ranges (starts in min_list, ends in max_list, each ascending) are
  // open, plus the first start and the last end.
  static void FindCellSplitLocations(const std::vector<int> &min_list,
                                     const std::vector<int> &max_list, int max_merged,
                                     std::vector<int> *locations);

 private:
  ColPartitionGrid *text_grid_ = nullptr;
  ColPartitionGrid *line_grid_ = nullptr;
  TBOX bounding_box_;
  std::vector<int> cell_x_;
  std::vector<int> cell_y_;
  bool is_lined_ = false;
  int space_above_ = 0;
  int space_below_ = 0;
  int space_left_ = 0;
  int space_right_ = 0;
  int median_cell_height_ = 0;
  int median_cell_width_ = 0;
  int max_text_height_ = INT_MAX;
};

class TableRecognizer {
 public:
  TableRecognizer() = default;
  TableRecognizer(const TableRecognizer &) = delete;
  TableRecognizer &operator=(const TableRecognizer &) = delete;

  void Init() {}
  void set_text_grid(ColPartitionGrid *text_grid) { text_grid_ = text_grid; }
  void set_line_grid(ColPartitionGrid *line_grid) { line_grid_ = line_grid; }
  void set_min_height(int height) { min_height_ = height; }
  void set_min_width(int width) { min_width_ = width; }
  void set_max_text_height(int height) { max_text_height_ = height; }

  // A new table, owned by the caller, when the guess holds a lined or a
  // whitespaced table; null otherwise.
  StructuredTable *RecognizeTable(const TBOX &guess_box);

  bool RecognizeLinedTable(const TBOX &guess_box, StructuredTable *table);
  bool HasSignificantLines(const TBOX &guess);
  // Grows box to all the rule lines linked to it; false when none touch it.
  bool FindLinesBoundingBox(TBOX *bounding_box);
  bool FindLinesBoundingBoxIteration(TBOX *bounding_box);
  bool RecognizeWhitespacedTable(const TBOX &guess_box, StructuredTable *table);
  // The far edge of the text row or rows nearest to y, below or above it.
  int NextHorizontalSplit(int left, int right, int y, bool top_to_bottom);

 private:
  ColPartitionGrid *text_grid_ = nullptr;
  ColPartitionGrid *line_grid_ = nullptr;
  int min_height_ = 0;
  int min_width_ = 0;
  int max_text_height_ = INT_MAX;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_TABLERECOG_H_
