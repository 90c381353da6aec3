// Paragraph detection (paragraphs_internal.h): the geometric pass.
// The geometric pass of paragraph detection: tab stops of a run's indents,
// the aligned side, first-line and body indents, full justification.
#include <cstdlib>

#include "paragraphs_internal.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Index of the cluster whose center is nearest the value; ties go to the
// lower index, an empty list gives 0.
int ClosestCluster(const std::vector<Cluster> &clusters, int32_t value) {
  // An empty list also yields 0, which is then no valid index, so a caller that indexes with the
  // result must know the list has entries. With centers 0 and 20, a value of 13 gives index 1
  // because 7 is less than 13.
  int best = 0;
  for (size_t i = 1; i < clusters.size(); ++i) {
    if (std::abs(value - clusters[i].center) < std::abs(value - clusters[best].center)) {
      best = static_cast<int>(i);
    }
  }
  return best;
}

// The rarest stop, ties going to the higher index, is dropped when it is at
// most rare.
void DropRarestStop(std::vector<Cluster> *stops, int rarity_limit) {
  // The list must not be empty, or the index would be -1; CalculateTabStops calls this with
  // exactly three stops. Clusters hold at least one row each, so a limit of 0 drops nothing.
  int rarest = static_cast<int>(stops->size()) - 1;
  for (int i = rarest - 1; i >= 0; --i) {
    if ((*stops)[i].count < (*stops)[rarest].count) {
      rarest = i;
    }
  }
  if ((*stops)[rarest].count <= rarity_limit) {
    stops->erase(stops->begin() + rarest);
  }
}

// Working state for one run of rows. The constructor measures the run, an Assume method picks the
// aligned side, the classifier fills in the indents, and Model() then combines these into a
// paragraph model. Construct it after the margins are recomputed, since the stops are taken from
// the indents as they stand.
struct GeometricClassifierState {
  GeometricClassifierState(int level, std::vector<RowScratchRegisters> *row_list, int start,
                           int end)
      : debug_level(level), rows(row_list), run_start(start), run_end(end) {
    // The tolerance must be set first: it is the cluster width for the stops below and later goes
    // into the model.
    tolerance = InterwordSpace(*rows, run_start, run_end);
    CalculateTabStops(rows, run_start, run_end, tolerance, &left_stops, &right_stops);
    if (debug_level >= 3) {
      zorverr << "Geometry: TabStop cluster tolerance = " << tolerance << "; " << left_stops.size()
              << " left tabs; " << right_stops.size() << " right tabs\n";
    }
    // The first row speaks for the script direction of the whole run, so the run must hold at
    // least one row.
    left_to_right = (*rows)[run_start].info->left_to_right;
  }

  void AssumeLeftJustification() {
    justification = JUSTIFICATION_LEFT;
    // The first row's margin can stand for all rows because RecomputeMarginsAndClearHypotheses
    // gives the whole range one left and one right margin.
    margin = (*rows)[run_start].lmargin;
  }
  void AssumeRightJustification() {
    justification = JUSTIFICATION_RIGHT;
    margin = (*rows)[run_start].rmargin;
  }

  const std::vector<Cluster> &AlignStops() const {
    // Any justification other than right reads the left stops here, so the side has to be assumed
    // before this result means anything.
    return justification == JUSTIFICATION_RIGHT ? right_stops : left_stops;
  }
  const std::vector<Cluster> &OppositeStops() const {
    return justification == JUSTIFICATION_RIGHT ? left_stops : right_stops;
  }

  int32_t AlignSideIndent(int row) const {
    const RowScratchRegisters &r = (*rows)[row];
    switch (justification) {
      case JUSTIFICATION_LEFT:
        return r.lindent;
      case JUSTIFICATION_RIGHT:
        return r.rindent;
      default:
        return std::max(r.lindent, r.rindent);
    }
  }

  int AlignsideTabIndex(int row) const {
    // The nearest stop is taken however far away it is, so a row that CalculateTabStops left out
    // of the clusters still gets an index.
    return ClosestCluster(AlignStops(), AlignSideIndent(row));
  }

  ParagraphModel Model() const {
    return ParagraphModel(justification, margin, first_indent, body_indent, tolerance);
  }

  void Fail(int min_debug_level, const char *why) const {
    // The rows are left without hypotheses on a failure; this only prints the reason.
    if (debug_level >= min_debug_level) {
      tprintf("# %s\n", why);
      PrintRowRange(*rows, run_start, run_end);
    }
  }

  int debug_level;
  std::vector<RowScratchRegisters> *rows;
  int run_start;
  int run_end;
  // Widest spread of indents that still counts as one tab stop, in the same units as the indents.
  int32_t tolerance = 0;
  bool left_to_right = true;
  std::vector<Cluster> left_stops;
  std::vector<Cluster> right_stops;
  ParagraphJustification justification = JUSTIFICATION_UNKNOWN;
  int32_t margin = 0;
  int32_t first_indent = 0;
  int32_t body_indent = 0;
  // Opposite-side indent above which a row is taken to end a paragraph. 0 means the text is not
  // treated as fully justified, and MarkRowsWithModel falls back to testing word fits.
  int32_t paragraph_end_threshold = 0;
};

// Handles one stop on one side and two on the other. That shape does not show which side is
// aligned, so the script direction decides, provided that enough rows are full.
void ClassifyThreeStops(GeometricClassifierState &s, ParagraphTheory *theory) {
  std::vector<RowScratchRegisters> &rows = *s.rows;
  int full_rows = 0;
  bool last_row_full = false;
  for (int i = s.run_start; i < s.run_end; ++i) {
    // Clusters come out in ascending order, so stop 0 is the smallest indent; a row at stop 0 on
    // both sides fills the column.
    bool full = ClosestCluster(s.left_stops, rows[i].lindent) == 0 &&
                ClosestCluster(s.right_stops, rows[i].rindent) == 0;
    if (full) {
      ++full_rows;
      if (i == s.run_end - 1) {
        last_row_full = true;
      }
    }
  }
  int row_count = s.run_end - s.run_start;
  // In a run of 10 rows, 6 full ones are too few and 8 are enough.
  if (full_rows < 0.7 * row_count) {
    s.Fail(1, "Not enough full lines to know which lines start paras.");
    return;
  }
  s.paragraph_end_threshold = 0;
  if (s.left_to_right) {
    s.AssumeLeftJustification();
  } else {
    s.AssumeRightJustification();
  }
  if (s.debug_level > 0) {
    tprintf(
        "# Not enough variety for clear outline classification. Guessing these are %s aligned "
        "based on "
        "script.\n",
        s.left_to_right ? "left" : "right");
    PrintRowRange(rows, s.run_start, s.run_end);
  }
  if (s.AlignStops().size() == 2) {
    // The larger indent is taken as the first line's and the smaller one as the body's. The
    // opposite side has a single stop here, so no threshold can be derived and it stays 0.
    s.first_indent = s.AlignStops()[1].center;
    s.body_indent = s.AlignStops()[0].center;
  } else {
    // The last row may be short or full without changing the verdict, so it is taken out of the
    // count. With 6 rows, 5 full ones and a short last row give 5 == 5, and so do 6 full rows, as
    // 6 - 1 == 5.
    int full_before_last = last_row_full ? full_rows - 1 : full_rows;
    if (row_count - 1 == full_before_last) {
      // Every row before the last is full: text continued from elsewhere.
      const ParagraphModel *crown = s.left_to_right ? kCrownLeft : kCrownRight;
      rows[s.run_start].AddStartLine(crown);
      for (int i = s.run_start + 1; i < s.run_end; ++i) {
        rows[i].AddBodyLine(crown);
      }
      return;
    }
    // One aligned stop means that first lines and body lines share an indent, so only the length
    // of the preceding row can separate paragraphs. The threshold lies midway between the two
    // opposite stops: centers 2 and 200 give 101.
    s.first_indent = s.body_indent = s.AlignStops()[0].center;
    s.paragraph_end_threshold = (s.OppositeStops()[0].center + s.OppositeStops()[1].center) / 2;
  }
  // AddModel may hand back a comparable model that was already listed; the rows must refer to that
  // pointer, not to the temporary.
  const ParagraphModel *model = theory->AddModel(s.Model());
  MarkRowsWithModel(s.rows, s.run_start, s.run_end, model, s.paragraph_end_threshold);
}

} // namespace

void CalculateTabStops(std::vector<RowScratchRegisters> *rows, int run_start, int run_end,
                       int32_t tolerance, std::vector<Cluster> *left_stops,
                       std::vector<Cluster> *right_stops) {
  // On a bad or empty range the output lists are left untouched.
  if (!AcceptableRowArgs(0, 1, "CalculateTabStops", rows, run_start, run_end)) {
    return;
  }
  const std::vector<RowScratchRegisters> &r = *rows;
  std::vector<Cluster> initial_left;
  std::vector<Cluster> initial_right;
  {
    SimpleClusterer left(tolerance);
    SimpleClusterer right(tolerance);
    for (int i = run_start; i < run_end; ++i) {
      left.Add(r[i].lindent);
      right.Add(r[i].rindent);
    }
    left.GetClusters(&initial_left);
    right.GetClusters(&initial_right);
  }
  int row_count = run_end - run_start;
  // A stop is rare when its row count does not exceed this: 0 for up to 7 rows, 1 for 8 to 19, 2
  // from 20 on.
  int rarity_limit = row_count < 8 ? 0 : (row_count < 20 ? 1 : 2);

  SimpleClusterer left(tolerance);
  SimpleClusterer right(tolerance);
  std::vector<int> left_out;
  for (int i = run_start; i < run_end; ++i) {
    int left_stop = ClosestCluster(initial_left, r[i].lindent);
    int right_stop = ClosestCluster(initial_right, r[i].rindent);
    // A row is left out only if its stops on both sides are rare, so an unusual indent survives
    // when the other edge is common. Both sides are added or skipped together, which means the two
    // final lists are either both empty or both filled.
    if (initial_left[left_stop].count > rarity_limit ||
        initial_right[right_stop].count > rarity_limit) {
      left.Add(r[i].lindent);
      right.Add(r[i].rindent);
    } else {
      left_out.push_back(i);
    }
  }
  left.GetClusters(left_stops);
  right.GetClusters(right_stops);

  // With a single stop facing four or more, the rows left out may carry the only variety on the
  // even side, so they are put back.
  if ((left_stops->size() == 1 && right_stops->size() >= 4) ||
      (right_stops->size() == 1 && left_stops->size() >= 4)) {
    for (int i : left_out) {
      left.Add(r[i].lindent);
      right.Add(r[i].rindent);
    }
    // The clusterer keeps its values between calls, so this regroups the earlier rows together
    // with the restored ones.
    left.GetClusters(left_stops);
    right.GetClusters(right_stops);
  }

  // Three stops facing a ragged side are nearly a first-line and body pair, and dropping a rare
  // third one lets GeometricClassify go on. With three or more stops on both sides it would give
  // up.
  if (left_stops->size() == 3 && right_stops->size() >= 4) {
    DropRarestStop(left_stops, rarity_limit);
  } else if (right_stops->size() == 3 && left_stops->size() >= 4) {
    DropRarestStop(right_stops, rarity_limit);
  }
}

void PrintRowRange(const std::vector<RowScratchRegisters> &rows, int run_start, int run_end) {
  tprintf("======================================\n");
  for (int i = run_start; i < run_end; ++i) {
    tprintf("%s\n", rows[i].info->text.c_str());
  }
  tprintf("======================================\n");
}

void GeometricClassify(int debug_level, std::vector<RowScratchRegisters> *rows, int run_start,
                       int run_end, ParagraphTheory *theory) {
  if (!AcceptableRowArgs(debug_level, 4, "GeometricClassify", rows, run_start, run_end)) {
    return;
  }
  if (debug_level > 1) {
    tprintf("###############################################\n");
    tprintf("##### GeometricClassify( rows[%d:%d) )   ####\n", run_start, run_end);
    tprintf("###############################################\n");
  }
  // This has to come before the state is built: it clears old hypotheses and shifts the indents
  // from which the stops are computed. A percentile of 10 lets a few rows stick out beyond the
  // margin.
  RecomputeMarginsAndClearHypotheses(rows, run_start, run_end, 10);

  GeometricClassifierState s(debug_level, rows, run_start, run_end);
  size_t left_count = s.left_stops.size();
  size_t right_count = s.right_stops.size();
  if (left_count > 2 && right_count > 2) {
    s.Fail(2, "Too much variety for simple outline classification.");
    return;
  }
  if (left_count <= 1 && right_count <= 1) {
    s.Fail(1, "Not enough variety for simple outline classification.");
    return;
  }
  // Past this point the counts add up to at least 4, and the side chosen as aligned has one or two
  // stops. The opposite side therefore has at least two, which the threshold below relies on.
  if (left_count + right_count == 3) {
    ClassifyThreeStops(s, theory);
    return;
  }
  // The side with more than two stops is the ragged one, so the text is aligned to the other. With
  // two stops on each side the script direction decides.
  if (right_count > 2) {
    s.AssumeLeftJustification();
  } else if (left_count > 2) {
    s.AssumeRightJustification();
  } else if (s.left_to_right) {
    s.AssumeLeftJustification();
  } else {
    s.AssumeRightJustification();
  }

  std::vector<RowScratchRegisters> &r = *rows;
  if (s.AlignStops().size() == 2) {
    // Counts, for each aligned stop, the rows that look like paragraph starts. The first row of
    // the run counts as one without a test.
    int first_lines[2] = {0, 0};
    first_lines[s.AlignsideTabIndex(run_start)]++;
    bool jam_packed = true;
    for (int i = run_start + 1; i < run_end; ++i) {
      // If the row's first word had fitted on the row before, the break was not forced by lack of
      // space, which suggests a new paragraph.
      if (FirstWordWouldHaveFit(r[i - 1], r[i], s.justification)) {
        first_lines[s.AlignsideTabIndex(i)]++;
        jam_packed = false;
      }
    }
    // With no early break found, the last row is tested against its own first word, as there is no
    // following row to take one from.
    if (jam_packed && FirstWordWouldHaveFit(r[run_end - 1], r[run_end - 1], s.justification)) {
      // The last row is the short end of a paragraph: its indent is the body's.
      first_lines[1 - s.AlignsideTabIndex(run_end - 1)]++;
    }
    // Shares of likely first lines per stop. The counts are never 0, so the division is defined;
    // rows left out of the clusters can still push a share above 100.
    int percent0 = 100 * first_lines[0] / s.AlignStops()[0].count;
    int percent1 = 100 * first_lines[1] / s.AlignStops()[1].count;
    // With 1 of 15 rows at stop 0 and 4 of 5 at stop 1 the shares are 6 and 80, so stop 1 is the
    // first-line indent. Shares of 25 and 50 lie too close together and settle nothing.
    if ((percent0 < 20 && percent1 > 30) || percent0 + 30 < percent1) {
      s.first_indent = s.AlignStops()[1].center;
      s.body_indent = s.AlignStops()[0].center;
    } else if ((percent1 < 20 && percent0 > 30) || percent1 + 30 < percent0) {
      s.first_indent = s.AlignStops()[0].center;
      s.body_indent = s.AlignStops()[1].center;
    } else {
      if (debug_level > 1) {
        tprintf("# Cannot determine %s indent likely to start paragraphs.\n",
                s.justification == JUSTIFICATION_LEFT ? "left" : "right");
        tprintf("# Indent of %d looks like a first line %d%% of the time.\n",
                s.AlignStops()[0].center, percent0);
        tprintf("# Indent of %d looks like a first line %d%% of the time.\n",
                s.AlignStops()[1].center, percent1);
        PrintRowRange(r, run_start, run_end);
      }
      return;
    }
  } else {
    s.first_indent = s.body_indent = s.AlignStops()[0].center;
  }

  const ParagraphModel *model = theory->AddModel(s.Model());
  const std::vector<Cluster> &opposite = s.OppositeStops();
  // Full justification is assumed at first; the loop below looks for a row that speaks against it.
  s.paragraph_end_threshold = (opposite[0].center + opposite[1].center) / 2;
  for (int i = run_start; i < run_end - 1; ++i) {
    bool reset;
    if (s.AlignStops().size() == 2) {
      reset = ValidFirstLine(rows, i + 1, model) &&
              std::abs(r[i].OffSideIndent(s.justification) - opposite[0].center) > s.tolerance;
    } else {
      // The next word did not fit, so the row was wrapped for lack of space, yet it ends well
      // short of the smallest opposite stop. Such a row shows a ragged edge, where indent alone
      // cannot mark the end of a paragraph.
      reset = !FirstWordWouldHaveFit(r[i], r[i + 1], s.justification) &&
              std::abs(r[i].OffSideIndent(s.justification) - opposite[0].center) > s.tolerance;
    }
    if (reset) {
      s.paragraph_end_threshold = 0;
      break;
    }
  }
  MarkRowsWithModel(rows, run_start, run_end, model, s.paragraph_end_threshold);
}

} // namespace zorvangel
