// Paragraph detection (paragraphs_internal.h): geometric helpers and SimpleClusterer.
// Geometric helpers of paragraph detection: word fits, margins, the typical
// word space, models read off a range's outline, row marking and the tab
// stop clusterer.
#include <algorithm>
#include <climits>

#include "paragraphs_internal.h"
#include "statistc.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Tells whether the word that opens the row after, in reading order, could have stood at the end
// of the row before. The direction is taken from the row before.
bool WordFits(const RowScratchRegisters &before, const RowScratchRegisters &after,
              int32_t available_space) {
  // A space must precede the added word. The comparison is strict: with 50 available and a space
  // of 10, a word 39 wide fits and one 40 wide does not.
  available_space -= before.info->interword_space;
  if (before.info->left_to_right) {
    return after.info->lword_box.width() < available_space;
  }
  return after.info->rword_box.width() < available_space;
}

} // namespace

bool FirstWordWouldHaveFit(const RowScratchRegisters &before, const RowScratchRegisters &after,
                           ParagraphJustification justification) {
  // An empty row on either side counts as a break, so the caller sees a possible paragraph
  // boundary.
  if (before.info->word_count == 0 || after.info->word_count == 0) {
    return true;
  }
  if (justification == JUSTIFICATION_UNKNOWN) {
    tprintf("Don't call FirstWordWouldHaveFit(r, s, JUSTIFICATION_UNKNOWN).\n");
  }
  int32_t available_space;
  if (justification == JUSTIFICATION_CENTER) {
    // Centered text can use the free space at both ends, since the row would be re-centered around
    // the longer content.
    available_space = before.lindent + before.rindent;
  } else {
    available_space = before.OffSideIndent(justification);
  }
  return WordFits(before, after, available_space);
}

bool FirstWordWouldHaveFit(const RowScratchRegisters &before, const RowScratchRegisters &after) {
  if (before.info->word_count == 0 || after.info->word_count == 0) {
    return true;
  }
  // Without a known justification the larger of the two gaps is taken as the free one.
  return WordFits(before, after, std::max(before.lindent, before.rindent));
}

bool LikelyParagraphStart(const RowScratchRegisters &before, const RowScratchRegisters &after,
                          ParagraphJustification justification) {
  if (before.info->word_count == 0) {
    return true;
  }
  // An empty row after gets past the fit test and is judged by the text clues below alone.
  if (after.info->word_count > 0 && !FirstWordWouldHaveFit(before, after, justification)) {
    return false;
  }
  // The end of the row before and the start of the row after must both suggest a break; which word
  // is last or first depends on the direction.
  if (before.info->left_to_right) {
    return before.info->rword_ends_idea && after.info->lword_starts_idea;
  }
  return before.info->lword_ends_idea && after.info->rword_starts_idea;
}

void RecomputeMarginsAndClearHypotheses(std::vector<RowScratchRegisters> *rows, int start, int end,
                                        int percentile) {
  if (!AcceptableRowArgs(0, 0, "RecomputeMarginsAndClearHypotheses", rows, start, end)) {
    return;
  }
  if (start == end) {
    return;
  }
  // The first pass finds the range of edge positions, because STATS needs its bounds before any
  // value is added.
  int32_t lmin = INT32_MAX;
  int32_t lmax = INT32_MIN;
  int32_t rmin = INT32_MAX;
  int32_t rmax = INT32_MIN;
  for (int i = start; i < end; ++i) {
    RowScratchRegisters &row = (*rows)[i];
    row.hypotheses.clear();
    // The first row sets the range even when it is empty, so the bounds never keep their INT32
    // start values. Other empty rows are skipped, as they have no meaningful edges.
    if (i != start && row.info->word_count == 0) {
      continue;
    }
    int32_t left = row.lmargin + row.lindent;
    int32_t right = row.rindent + row.rmargin;
    lmin = std::min(lmin, left);
    lmax = std::max(lmax, left);
    rmin = std::min(rmin, right);
    rmax = std::max(rmax, right);
  }
  STATS lefts(lmin, lmax);
  STATS rights(rmin, rmax);
  for (int i = start; i < end; ++i) {
    const RowScratchRegisters &row = (*rows)[i];
    if (row.info->word_count == 0) {
      continue;
    }
    lefts.add(row.lmargin + row.lindent, 1);
    rights.add(row.rindent + row.rmargin, 1);
  }
  // A percentile of 10 becomes 0.1, which places the margin near the outer edge while ignoring the
  // few rows that reach furthest out.
  double fraction = std::clamp(percentile, 0, 100) / 100.0;
  auto new_lmargin = static_cast<int32_t>(lefts.ile(fraction));
  auto new_rmargin = static_cast<int32_t>(rights.ile(fraction));
  for (int i = start; i < end; ++i) {
    RowScratchRegisters &row = (*rows)[i];
    // The sum of margin and indent stays the same for each row; only the split between them moves.
    // An edge at 50 with a new margin of 60 gets an indent of -10, so indents can be negative.
    int32_t left = row.lmargin + row.lindent;
    int32_t right = row.rindent + row.rmargin;
    row.lmargin = new_lmargin;
    row.lindent = left - new_lmargin;
    row.rmargin = new_rmargin;
    row.rindent = right - new_rmargin;
  }
}

int32_t InterwordSpace(const std::vector<RowScratchRegisters> &rows, int start, int end) {
  if (start >= end) {
    return 1;
  }
  const RowInfo &first = *rows[start].info;
  const RowInfo &last = *rows[end - 1].info;
  int32_t height = first.lword_box.height() + last.lword_box.height();
  int32_t width = (first.lword_box.width() + last.lword_box.width()) / 2;
  STATS spaces(0, width + 4);
  for (int i = start; i < end; ++i) {
    // A row with a single word has no gap to measure.
    if (rows[i].info->word_count > 1) {
      spaces.add(rows[i].info->interword_space, 1);
    }
  }
  // The height is the sum of two words, so a sixth of it is a third of their average. Heights of
  // 30 and 30 give a minimum of 10, and the result for a range with rows is never below 2.
  int32_t minimum = height < 12 ? 2 : height / 6;
  return std::max(static_cast<int32_t>(spaces.median()), minimum);
}

// Reads a model off the outline of one supposed paragraph. A default model with consistent still
// true means that the rows are too few to decide; consistent set to false means that they do not
// form one paragraph.
ParagraphModel InternalParagraphModelByOutline(const std::vector<RowScratchRegisters> *rows,
                                               int start, int end, int tolerance,
                                               bool *consistent) {
  *consistent = true;
  if (!AcceptableRowArgs(0, 2, "InternalParagraphModelByOutline", rows, start, end)) {
    return ParagraphModel();
  }
  int n = end - start;
  int ltr_rows = 0;
  for (int i = start; i < end; ++i) {
    if ((*rows)[i].info->left_to_right) {
      ++ltr_rows;
    }
  }
  // A tie counts as left to right, and the integer division favors it further: with 5 rows, 2 are
  // enough.
  bool left_to_right = ltr_rows >= n / 2;

  // The first row takes part only through its margins: the ranges start
  // at the second row.
  const RowScratchRegisters &first = (*rows)[start];
  const RowScratchRegisters &second = (*rows)[start + 1];
  int32_t lmargin = first.lmargin;
  int32_t rmargin = first.rmargin;
  int32_t lmin = second.lindent;
  int32_t lmax = lmin;
  int32_t rmin = second.rindent;
  int32_t rmax = rmin;
  // Starting at 0 instead of at the second row's value makes the spread include perfect centering,
  // so rows that are all off center by the same large amount are not taken as centered.
  int32_t cmin = 0;
  int32_t cmax = 0;
  for (int i = start + 1; i < end; ++i) {
    const RowScratchRegisters &row = (*rows)[i];
    if (row.lmargin != lmargin || row.rmargin != rmargin) {
      tprintf("Margins don't match! Software error.\n");
      *consistent = false;
      return ParagraphModel();
    }
    lmin = std::min(lmin, row.lindent);
    lmax = std::max(lmax, row.lindent);
    rmin = std::min(rmin, row.rindent);
    rmax = std::max(rmax, row.rindent);
    cmin = std::min(cmin, row.rindent - row.lindent);
    cmax = std::max(cmax, row.rindent - row.lindent);
  }
  int32_t ldiff = lmax - lmin;
  int32_t rdiff = rmax - rmin;
  int32_t cdiff = cmax - cmin;
  if (ldiff > tolerance && rdiff > tolerance) {
    // Both edges vary, but the difference of the two indents does not. Indents of 10/12, 40/38 and
    // 25/25 give differences from -2 to 2, a spread of 4.
    if (cdiff < 2 * tolerance) {
      if (n >= 3) {
        return ParagraphModel(JUSTIFICATION_CENTER, 0, 0, 0, tolerance);
      }
      return ParagraphModel();
    }
    *consistent = false;
    return ParagraphModel();
  }
  // The body range would hold a single row, which shows no alignment.
  if (n < 3) {
    return ParagraphModel();
  }
  ParagraphModel left_model(JUSTIFICATION_LEFT, lmargin, first.lindent, (lmin + lmax) / 2,
                            tolerance);
  ParagraphModel right_model(JUSTIFICATION_RIGHT, rmargin, first.rindent, (rmin + rmax) / 2,
                             tolerance);

  // The tests are strict on both sides, so a spread equal to the tolerance is neither ragged nor
  // good enough to align to.
  bool body_admits_left = ldiff < tolerance;
  bool body_admits_right = rdiff < tolerance;
  // A first-line indent is accepted only on the side where reading starts; on the other side the
  // model must be flush.
  bool text_admits_left = left_to_right || left_model.is_flush();
  bool text_admits_right = !left_to_right || right_model.is_flush();

  if (rdiff > tolerance) {
    if (body_admits_left && text_admits_left) {
      return left_model;
    }
    *consistent = false;
    return ParagraphModel();
  }
  if (ldiff > tolerance) {
    if (body_admits_right && text_admits_right) {
      return right_model;
    }
    *consistent = false;
    return ParagraphModel();
  }
  // Both edges of the body are even here, so only a first row outside the body's range can show
  // where the text is aligned.
  if (left_to_right && body_admits_left && (first.lindent < lmin || first.lindent > lmax)) {
    return left_model;
  }
  if (!left_to_right && body_admits_right && (first.rindent < rmin || first.rindent > rmax)) {
    return right_model;
  }
  *consistent = false;
  return ParagraphModel();
}

// Gives each row that fits the model a start or body hypothesis; a row that fits neither is left
// as it was. The model has to be strong, since ValidFirstLine and ValidBodyLine reject the crown
// models.
void MarkRowsWithModel(std::vector<RowScratchRegisters> *rows, int start, int end,
                       const ParagraphModel *model, int32_t eop_threshold) {
  if (!AcceptableRowArgs(0, 0, "MarkRowsWithModel", rows, start, end)) {
    return;
  }
  for (int row = start; row < end; ++row) {
    bool valid_first = ValidFirstLine(rows, row, model);
    bool valid_body = ValidBodyLine(rows, row, model);
    if (valid_first && !valid_body) {
      (*rows)[row].AddStartLine(model);
    } else if (valid_body && !valid_first) {
      (*rows)[row].AddBodyLine(model);
    } else if (valid_body && valid_first) {
      // The row fits both roles, as when the first and body indents are equal, so the row before
      // decides. The first row of the range has none to consult and counts as a start.
      bool after_eop = (row == start);
      if (row > start) {
        const RowScratchRegisters &previous = (*rows)[row - 1];
        // With a threshold of 101, a left-aligned row follows a paragraph end if the row before
        // has a right indent of 102 or more.
        if (eop_threshold > 0) {
          if (model->justification() == JUSTIFICATION_LEFT) {
            after_eop = previous.rindent > eop_threshold;
          } else {
            after_eop = previous.lindent > eop_threshold;
          }
        } else {
          after_eop = FirstWordWouldHaveFit(previous, (*rows)[row], model->justification());
        }
      }
      if (after_eop) {
        (*rows)[row].AddStartLine(model);
      } else {
        (*rows)[row].AddBodyLine(model);
      }
    }
  }
}

// Sorts the stored values and groups them greedily from the lowest up, so clusters come out in
// ascending order. The values are kept, which allows adding more and calling again.
void SimpleClusterer::GetClusters(std::vector<Cluster> *clusters) {
  clusters->clear();
  std::sort(values.begin(), values.end());
  for (size_t i = 0; i < values.size();) {
    int32_t low = values[i];
    int32_t high = low;
    int32_t count = 0;
    // The width is measured from the lowest value of the cluster, not from its neighbor, so close
    // values cannot chain into a wide cluster. With a width of 10, the values 0, 4, 12, 20 and 31
    // give centers 2, 16 and 31 with counts 2, 2 and 1.
    for (; i < values.size() && values[i] <= low + max_cluster_width; ++i) {
      high = values[i];
      ++count;
    }
    clusters->push_back(Cluster((low + high) / 2, count));
  }
}

} // namespace zorvangel
