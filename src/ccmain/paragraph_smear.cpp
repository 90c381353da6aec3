// Paragraph detection (paragraphs_internal.h): ParagraphModelSmearer and the records.
// Spreading models down rows, finding the rows still without a model, and
// turning the detector's row owners into the block's paragraph records.
#include "paragraphs_internal.h"

namespace zorvangel {

// Spreads the paragraph models already found down a range of rows, reports the rows that still
// need a model, and turns row owners into the block's list of records. The smearer holds, for each
// row, the models that may still run when that row begins; Smear reads these sets to judge a row,
// adds hypotheses to it, and then recalculates the sets below so that the next rows see the
// result. Unacceptable arguments leave an empty range, on which Smear does nothing.
// LeftoverSegments and CanonicalizeDetectionResults are separate steps that keep no state between
// calls.
ParagraphModelSmearer::ParagraphModelSmearer(std::vector<RowScratchRegisters> *rows, int row_start,
                                             int row_end, ParagraphTheory *theory)
    : theory(theory), rows(rows), row_start(row_start), row_end(row_end) {
  if (!AcceptableRowArgs(0, 0, "ParagraphModelSmearer", rows, row_start, row_end)) {
    this->row_start = 0;
    this->row_end = 0;
    return;
  }
  // Two more sets than rows: OpenSet also serves the row above the range and the one just past it.
  // For rows 3 to 5 (row_end 6) that is 5 sets, with OpenSet(2) at index 0 and OpenSet(6) at index
  // 4.
  open_models.resize(row_end - row_start + 2);
}

void ParagraphModelSmearer::CalculateOpenModels(int from, int to) {
  from = std::max(from, row_start);
  to = std::min(to, row_end);
  // Starts one row early, because the set of a row is worked out from the row above it. That row
  // may lie above the range, where its start hypotheses let a paragraph already running enter the
  // range.
  for (int r = from > 0 ? from - 1 : from; r < to; ++r) {
    const RowScratchRegisters &row = (*rows)[r];
    if (row.info->word_count == 0) {
      // A row without words closes every model, so no paragraph is carried across a blank line.
      OpenSet(r + 1).clear();
      continue;
    }
    ModelSet &opened = OpenSet(r);
    row.StartHypotheses(&opened);
    ModelSet still_open;
    for (const auto *model : opened) {
      // A model stays open below this row only while the row's geometry could be a first or a body
      // line of it.
      if (ValidFirstLine(rows, r, model) || ValidBodyLine(rows, r, model)) {
        push_back_new(still_open, model);
      }
    }
    OpenSet(r + 1) = still_open;
  }
}

void ParagraphModelSmearer::Smear() {
  CalculateOpenModels(row_start, row_end);
  for (int i = row_start; i < row_end; ++i) {
    RowScratchRegisters &row = (*rows)[i];
    if (row.info->word_count == 0) {
      continue;
    }
    bool left_open = false;
    bool right_open = false;
    // The open models decide which alignment to test; one that is neither left nor right counts
    // for both.
    for (const auto *model : OpenSet(i)) {
      switch (model->justification()) {
        case JUSTIFICATION_LEFT:
          left_open = true;
          break;
        case JUSTIFICATION_RIGHT:
          right_open = true;
          break;
        default:
          left_open = true;
          right_open = true;
          break;
      }
    }
    bool likely_start;
    if (i == 0) {
      // There is no row above to compare with, and the later branches read row i - 1.
      likely_start = true;
    } else if (left_open == right_open) {
      // With both sides open, or none, a start under either alignment is enough.
      likely_start = LikelyParagraphStart((*rows)[i - 1], row, JUSTIFICATION_LEFT) ||
                     LikelyParagraphStart((*rows)[i - 1], row, JUSTIFICATION_RIGHT);
    } else if (left_open) {
      likely_start = LikelyParagraphStart((*rows)[i - 1], row, JUSTIFICATION_LEFT);
    } else {
      likely_start = LikelyParagraphStart((*rows)[i - 1], row, JUSTIFICATION_RIGHT);
    }

    if (likely_start) {
      // A copy: adding hypotheses does not change the open set, but keep
      // the loop safe from any later change to that rule.
      ModelSet open = OpenSet(i);
      for (const auto *model : open) {
        if (ValidFirstLine(rows, i, model)) {
          row.AddStartLine(model);
        }
      }
    } else {
      // A continuation can only take models from the row directly above. Row i - 1 exists here,
      // since row 0 was taken as a start.
      ModelSet above;
      (*rows)[i - 1].StrongHypotheses(&above);
      for (const auto *model : above) {
        if (ValidBodyLine(rows, i, model)) {
          row.AddBodyLine(model);
        }
      }
    }

    LineType type = row.GetLineType();
    // The open models gave no answer, or a start without one single model, so every non-centered
    // model whose first line fits is tried.
    if (type == LINE_TYPE_UNKNOWN ||
        (type == LINE_TYPE_START && row.UniqueStartHypothesis() == nullptr)) {
      ModelSet all;
      theory->NonCenteredModels(&all);
      for (const auto *model : all) {
        if (ValidFirstLine(rows, i, model)) {
          row.AddStartLine(model);
        }
      }
    }
    if (row.GetLineType() != LINE_TYPE_UNKNOWN) {
      // The sets below were worked out before this row gained its hypotheses; without this the
      // next rows would not see a model that starts here.
      CalculateOpenModels(i + 1, row_end);
    }
  }
}

namespace {

// Row i stands alone with each of its models: no run of rows around it
// holds the model as a paragraph would.
bool Stranded(const std::vector<RowScratchRegisters> &rows, int i, const ModelSet &strong) {
  int count = static_cast<int>(rows.size());
  for (const auto *model : strong) {
    int run = 1;
    bool all_starts = true;
    for (int r = i - 1; r >= 0 && !rows[r].hypotheses.empty(); --r) {
      ++run;
      if (rows[r].GetLineType(model) != LINE_TYPE_START) {
        all_starts = false;
      }
    }
    for (int r = i + 1; r < count && !rows[r].hypotheses.empty(); ++r) {
      ++run;
      if (rows[r].GetLineType(model) != LINE_TYPE_START) {
        all_starts = false;
      }
    }
    // One supported model is enough to clear the row. A run of 1, or of 2 with all_starts still
    // true, gives no support; a run of 3 does.
    if (run > 2 || (run == 2 && !all_starts)) {
      return false;
    }
  }
  return true;
}

} // namespace

void LeftoverSegments(const std::vector<RowScratchRegisters> &rows, std::vector<Interval> *to_fix,
                      int start, int end) {
  to_fix->clear();
  int count = static_cast<int>(rows.size());
  for (int i = start; i < end; ++i) {
    bool needs_fixing = false;
    ModelSet strong;
    ModelSet any;
    rows[i].StrongHypotheses(&strong);
    rows[i].NonNullHypotheses(&any);
    if (strong.empty() && !any.empty()) {
      // A crown row needs fixing when the crown paragraph runs into rows
      // that nobody claims.
      for (int below = i + 1; below < count; ++below) {
        ModelSet below_any;
        rows[below].NonNullHypotheses(&below_any);
        if (below_any.empty()) {
          needs_fixing = true;
          break;
        }
        ModelSet below_strong;
        rows[below].StrongHypotheses(&below_strong);
        if (!below_strong.empty()) {
          break;
        }
      }
    } else if (strong.empty()) {
      // A row with no hypothesis at all needs a model only if it has words; blank rows are left
      // out and so split the intervals.
      needs_fixing = rows[i].info->word_count > 0;
    }
    if (!needs_fixing && !strong.empty()) {
      needs_fixing = Stranded(rows, i, strong);
    }
    if (needs_fixing) {
      // While collecting, end is the last row itself, so neighbours can be joined: rows 2, 3 and 4
      // give (2, 4), which the final loop turns into the half-open (2, 5).
      if (!to_fix->empty() && to_fix->back().end == i - 1) {
        to_fix->back().end = i;
      } else {
        to_fix->push_back(Interval(i, i));
      }
    }
  }
  for (auto &interval : *to_fix) {
    interval.end += 1;
  }
}

// Gives each run of unowned rows a new record and lists the records in row order: owners null,
// null, P, P, null become A, A, P, P, B and the list A, P, B. The rows of one owner must be
// adjacent, since only the row above is compared and P, Q, P would add P twice.
void CanonicalizeDetectionResults(std::vector<PARA *> *row_owners, PARA_LIST *paragraphs) {
  std::vector<PARA *> &owners = *row_owners;
  paragraphs->clear();
  PARA_IT out(paragraphs);
  PARA *made_for_unowned = nullptr;
  for (size_t i = 0; i < owners.size(); ++i) {
    if (owners[i] == nullptr) {
      if (i > 0 && made_for_unowned != nullptr && owners[i - 1] == made_for_unowned) {
        owners[i] = made_for_unowned;
      } else {
        made_for_unowned = new PARA;
        owners[i] = made_for_unowned;
        out.add_to_end(made_for_unowned);
      }
    } else if (i > 0 && owners[i] == owners[i - 1]) {
      continue;
    } else {
      out.add_to_end(owners[i]);
    }
  }
}

} // namespace zorvangel
