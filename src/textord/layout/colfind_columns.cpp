// ColumnFinder members (colfind.h): column assignment.
// Column assignment: candidate column layouts from the rows of the
// partition grid, and one layout for every grid row.
#include <cstdint>
#include <vector>

#include "aligned_runs.h"
#include "colfind.h"
#include "errcode.h"
#include "statistc.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The largest run of unfit rows that a layout is carried across.
const int kMaxIncompatibleColumnCount = 2;

} // namespace

// Sets column_candidates_, best_columns_ and mean_gap_ in that order, each step reading what the
// one before it left. It returns false when the partition grid yields no row sets, or when not
// even a single-column layout could be made. In both cases best_columns_ is not touched here, so a
// caller must check the result before using the rows' layouts.
bool ColumnFinder::MakeColumns(bool single_column) {
  std::vector<ColPartitionSet *> part_sets;
  if (!single_column) {
    if (!part_grid_.MakeColPartSets(&part_sets)) {
      return false;
    }
    // The rows of part_grid_ and of this finder are indexed by the same y, so the two heights have
    // to agree.
    ASSERT_HOST(part_grid_.gridheight() == gridheight_);
    // Good columns first; all columns only when no row has a good one.
    for (bool good_only : {true, false}) {
      for (int i = 0; i < gridheight(); ++i) {
        ColPartitionSet *line_set = part_sets[i];
        if (line_set != nullptr && line_set->LegalColumnCandidate()) {
          ColPartitionSet *column_candidate = line_set->Copy(good_only);
          // Copy gives null when nothing in the row qualifies, for instance a row without good
          // partitions on the first pass.
          if (column_candidate != nullptr) {
            column_candidate->AddToColumnSetsIfUnique(&column_candidates_, width_callback());
          }
        }
      }
      if (!column_candidates_.empty()) {
        break;
      }
    }
    if (textord_debug_tabfind) {
      PrintColumnCandidates("Column candidates");
    }
    // The candidates are first improved from each other, then from the raw row sets, so the second
    // call starts from the list the first one left.
    ImproveColumnCandidates(&column_candidates_, &column_candidates_);
    if (textord_debug_tabfind) {
      PrintColumnCandidates("Improved columns");
    }
    ImproveColumnCandidates(&part_sets, &column_candidates_);
  }
  // Made after the improvement passes, so they do not alter it. In multi-column mode it joins the
  // list as one more layout to choose from.
  ColPartitionSet *single_column_set = part_grid_.MakeSingleColumnSet(width_callback());
  if (single_column_set != nullptr) {
    single_column_set->AddToColumnSetsIfUnique(&column_candidates_, width_callback());
  }
  if (textord_debug_tabfind) {
    PrintColumnCandidates("Final Columns");
  }
  const bool has_columns = !column_candidates_.empty();
  if (has_columns) {
    if (single_column) {
      // The single-column layout, the only candidate, serves every row.
      best_columns_ = std::make_unique<ColPartitionSet *[]>(gridheight());
      for (int y = 0; y < gridheight(); ++y) {
        best_columns_[y] = column_candidates_[0];
      }
      ComputeMeanColumnGap(false);
    } else {
      const bool any_multi_column = AssignColumns(part_sets);
      ComputeMeanColumnGap(any_multi_column);
    }
  }
  // The row sets are needed up to here, by both ImproveColumnCandidates and AssignColumns. The
  // layouts in best_columns_ come from column_candidates_, not from these sets, so deleting them
  // leaves no row with a dangling layout. Each set gives up its partitions before it is deleted.
  for (ColPartitionSet *line_set : part_sets) {
    if (line_set != nullptr) {
      line_set->RelinquishParts();
      delete line_set;
    }
  }
  return has_columns;
}

// Replaces the candidates with improved copies. The old sets are deleted once at least one copy
// exists, so pointers to them held elsewhere, such as in best_columns_, would dangle; this has to
// run before the rows are assigned.
void ColumnFinder::ImproveColumnCandidates(std::vector<ColPartitionSet *> *src_sets,
                                           std::vector<ColPartitionSet *> *column_sets) {
  std::vector<ColPartitionSet *> temp_cols = *column_sets;
  column_sets->clear();
  // When both arguments are the same list, it has just been cleared, so the source is switched to
  // the saved pointers. Without this there would be nothing to improve from.
  if (src_sets == column_sets) {
    src_sets = &temp_cols;
  }
  for (bool good_only : {true, false}) {
    for (ColPartitionSet *column_candidate : temp_cols) {
      ASSERT_HOST(column_candidate != nullptr);
      ColPartitionSet *improved = column_candidate->Copy(good_only);
      if (improved != nullptr) {
        improved->ImproveColumnCandidate(width_callback(), src_sets);
        improved->AddToColumnSetsIfUnique(column_sets, width_callback());
      }
    }
    if (!column_sets->empty()) {
      break;
    }
  }
  // With no copy from either pass, the old sets go back unchanged and must not be deleted.
  if (column_sets->empty()) {
    *column_sets = temp_cols;
  } else {
    for (ColPartitionSet *set : temp_cols) {
      delete set;
    }
  }
}

void ColumnFinder::PrintColumnCandidates(const char *title) {
  const int num_candidates = static_cast<int>(column_candidates_.size());
  tprintf("Found %d %s:\n", num_candidates, title);
  if (textord_debug_tabfind >= 3) {
    for (ColPartitionSet *set : column_candidates_) {
      set->Print();
    }
  }
}

// Gives every grid row a layout, greedily: take the largest unassigned range, find the layout that
// wins most of its rows, cut the range to that layout's longest run, stretch it over small gaps,
// and assign it. Each pass fills at least one null row and none is ever reset to null, so the loop
// ends. The return value tells whether an assigned layout has more than one good column.
bool ColumnFinder::AssignColumns(const std::vector<ColPartitionSet *> &part_sets) {
  const int set_count = static_cast<int>(part_sets.size());
  ASSERT_HOST(set_count == gridheight());
  // Every entry starts null.
  best_columns_ = std::make_unique<ColPartitionSet *[]>(set_count);
  const int column_count = static_cast<int>(column_candidates_.size());
  std::vector<int> assigned(set_count, INT32_MAX);
  std::vector<char> possible_store(set_count, 0);
  bool *any_columns_possible = reinterpret_cast<bool *>(possible_store.data());
  std::vector<std::vector<int>> cost_rows(set_count, std::vector<int>(column_count, INT32_MAX));
  // These pointers refer into cost_rows, which must not be resized while they are in use.
  std::vector<int *> costs(set_count);
  for (int y = 0; y < set_count; ++y) {
    costs[y] = cost_rows[y].data();
    any_columns_possible[y] = false;
  }
  for (int y = 0; y < set_count; ++y) {
    ColPartitionSet *line_set = part_sets[y];
    if (line_set == nullptr) {
      continue;
    }
    const bool debug = AlignedBlob::WithinTestRegion(2, line_set->bounding_box().left(),
                                                     line_set->bounding_box().bottom());
    for (int i = 0; i < column_count; ++i) {
      if (column_candidates_[i]->CompatibleColumns(debug, line_set, width_callback())) {
        // The cost is the width of the row that the layout leaves unmatched, so lower is better.
        // INT32_MAX marks a layout that does not fit, and also a row with no layout yet, so any
        // fitting layout beats an unassigned row.
        costs[y][i] = column_candidates_[i]->UnmatchedWidth(line_set);
        any_columns_possible[y] = true;
      } else {
        costs[y][i] = INT32_MAX;
        if (debug) {
          tprintf("Set id %d did not match at y=%d, lineset =%p\n", i, y,
                  static_cast<void *>(line_set));
        }
      }
    }
  }
  bool any_multi_column = false;
  int start, end;
  while (BiggestUnassignedRange(set_count, any_columns_possible, &start, &end)) {
    if (textord_debug_tabfind >= 2) {
      tprintf("Biggest unassigned range = %d- %d\n", start, end);
    }
    const int column_set_id = RangeModalColumnSet(costs.data(), assigned.data(), start, end);
    if (textord_debug_tabfind >= 2) {
      tprintf("Range modal column id = %d\n", column_set_id);
      column_candidates_[column_set_id]->Print();
    }
    ShrinkRangeToLongestRun(costs.data(), assigned.data(), any_columns_possible, column_set_id,
                            &start, &end);
    if (textord_debug_tabfind >= 2) {
      tprintf("Shrunk range = %d- %d\n", start, end);
    }
    ExtendRangePastSmallGaps(costs.data(), assigned.data(), any_columns_possible, column_set_id, -1,
                             -1, &start);
    // ExtendRangePastSmallGaps moves a row that lies inside the range, while end is one past it.
    // So end steps back to the last row for the call and forward again after it.
    --end;
    ExtendRangePastSmallGaps(costs.data(), assigned.data(), any_columns_possible, column_set_id, 1,
                             set_count, &end);
    ++end;
    if (textord_debug_tabfind) {
      tprintf("Column id %d applies to range = %d - %d\n", column_set_id, start, end);
    }
    AssignColumnToRange(column_set_id, start, end, costs.data(), assigned.data());
    if (column_candidates_[column_set_id]->GoodColumnCount() > 1) {
      any_multi_column = true;
    }
  }
  // Testing row 0 is enough: whenever some row has a possible layout, the lowest such row gets
  // one, and its range is carried down over the impossible rows to row 0.
  if (best_columns_[0] == nullptr) {
    // Nothing was possible anywhere: the first candidate serves every row.
    AssignColumnToRange(0, 0, gridheight_, costs.data(), assigned.data());
  }
  return any_multi_column;
}

// Finds the half-open range of unassigned rows with the most possible rows in it, and returns
// false when none is left. Impossible rows lie within the range but do not count towards its size:
// if rows 4 to 9 are unassigned and 6 and 7 are impossible, the range is 4 to 10 with size 4.
bool ColumnFinder::BiggestUnassignedRange(int set_count, const bool *any_columns_possible,
                                          int *best_start, int *best_end) {
  int best_range_size = 0;
  *best_start = set_count;
  *best_end = set_count;
  int end = 0;
  for (int start = 0; start < gridheight_; start = end) {
    // Find the first unassigned row where some layout is possible.
    while (start < set_count) {
      if (best_columns_[start] == nullptr && any_columns_possible[start]) {
        break;
      }
      ++start;
    }
    // The range runs over every following unassigned row.
    int range_size = 1;
    end = start + 1;
    while (end < set_count) {
      if (best_columns_[end] != nullptr) {
        break;
      }
      if (any_columns_possible[end]) {
        ++range_size;
      }
      ++end;
    }
    if (start < set_count && range_size > best_range_size) {
      best_range_size = range_size;
      *best_start = start;
      *best_end = end;
    }
  }
  return *best_start < *best_end;
}

int ColumnFinder::RangeModalColumnSet(int **column_set_costs, const int *assigned_costs, int start,
                                      int end) {
  const int column_count = static_cast<int>(column_candidates_.size());
  STATS column_stats(0, column_count - 1);
  for (int part_i = start; part_i < end; ++part_i) {
    for (int col_j = 0; col_j < column_count; ++col_j) {
      if (column_set_costs[part_i][col_j] < assigned_costs[part_i]) {
        column_stats.add(col_j, 1);
      }
    }
  }
  // Holds because the range starts at an unassigned row with a possible layout, whose cost is
  // below the INT32_MAX held there.
  ASSERT_HOST(column_stats.get_total() > 0);
  return column_stats.mode();
}

// Impossible rows count as part of a run, since otherwise they could stay null and trip the
// assertion in ComputeMeanColumnGap. For the range 10 to 20, where the candidate loses only at row
// 13 and row 14 is impossible, the runs are 10 to 13 and 14 to 20, and the second wins with 6 rows
// against 3.
void ColumnFinder::ShrinkRangeToLongestRun(int **column_set_costs, const int *assigned_costs,
                                           const bool *any_columns_possible, int column_set_id,
                                           int *best_start, int *best_end) {
  const int orig_start = *best_start;
  const int orig_end = *best_end;
  int best_range_size = 0;
  *best_start = orig_end;
  *best_end = orig_end;
  int end = orig_end;
  for (int start = orig_start; start < orig_end; start = end) {
    // Skip rows that are possible and where the candidate is not better.
    while (start < orig_end) {
      if (column_set_costs[start][column_set_id] < assigned_costs[start] ||
          !any_columns_possible[start]) {
        break;
      }
      ++start;
    }
    end = start + 1;
    while (end < orig_end) {
      if (column_set_costs[end][column_set_id] >= assigned_costs[end] &&
          any_columns_possible[end]) {
        break;
      }
      ++end;
    }
    if (start < orig_end && end - start > best_range_size) {
      best_range_size = end - start;
      *best_start = start;
      *best_end = end;
    }
  }
}

// Moves *start outwards by step while each barrier is small and the good run beyond it is at least
// as long. With *start 10 and step -1, if rows 9 and 8 lose, 7 and 6 win and 5 loses, barrier and
// good run are both 2 and *start becomes 6. Were only row 7 better, *start would stay at 10.
void ColumnFinder::ExtendRangePastSmallGaps(int **column_set_costs, const int *assigned_costs,
                                            const bool *any_columns_possible, int column_set_id,
                                            int step, int end, int *start) {
  if (textord_debug_tabfind > 2) {
    tprintf("Starting expansion at %d, step=%d, limit=%d\n", *start, step, end);
  }
  if (*start == end) {
    return;
  }
  int barrier_size = 0;
  int good_size = 0;
  do {
    // The barrier: rows where the candidate is not better.
    barrier_size = 0;
    int i;
    for (i = *start + step; i != end; i += step) {
      if (column_set_costs[i][column_set_id] < assigned_costs[i]) {
        break;
      }
      if (any_columns_possible[i]) {
        ++barrier_size;
      }
    }
    if (textord_debug_tabfind > 2) {
      tprintf("At %d, Barrier size=%d\n", i, barrier_size);
    }
    if (barrier_size > kMaxIncompatibleColumnCount) {
      return;
    }
    if (i == end) {
      // The barrier reaches the limit: the rows up to it follow the range.
      *start = i - step;
      return;
    }
    // The good run beyond the barrier.
    good_size = 1;
    for (i += step; i != end; i += step) {
      if (column_set_costs[i][column_set_id] < assigned_costs[i]) {
        ++good_size;
      } else if (any_columns_possible[i]) {
        break;
      }
    }
    if (textord_debug_tabfind > 2) {
      tprintf("At %d, good size = %d\n", i, good_size);
    }
    if (good_size >= barrier_size) {
      *start = i - step;
    }
  } while (good_size >= barrier_size);
}

void ColumnFinder::AssignColumnToRange(int column_set_id, int start, int end,
                                       int **column_set_costs, int *assigned_costs) {
  ColPartitionSet *column_set = column_candidates_.at(column_set_id);
  for (int i = start; i < end; ++i) {
    // Rows inside a crossed barrier are overwritten too, even where this raises their cost,
    // possibly to INT32_MAX. A later range can then take such a row with any layout that fits it.
    assigned_costs[i] = column_set_costs[i][column_set_id];
    best_columns_[i] = column_set;
  }
}

// Every row must have its layout by now. A layout is sampled once for each row it serves, so tall
// sections weigh more. Without several columns, or without any gap sample, the mean column width
// stands in for the gap. The division drops the fraction: a total of 90 over 4 samples gives 22.
void ColumnFinder::ComputeMeanColumnGap(bool any_multi_column) {
  int total_gap = 0;
  int total_width = 0;
  int gap_samples = 0;
  int width_samples = 0;
  for (int i = 0; i < gridheight_; ++i) {
    ASSERT_HOST(best_columns_[i] != nullptr);
    best_columns_[i]->AccumulateColumnWidthsAndGaps(&total_width, &width_samples, &total_gap,
                                                    &gap_samples);
  }
  if (any_multi_column && gap_samples > 0) {
    mean_gap_ = total_gap / gap_samples;
  } else if (width_samples > 0) {
    mean_gap_ = total_width / width_samples;
  } else {
    mean_gap_ = 0;
  }
}

} // namespace zorvangel
