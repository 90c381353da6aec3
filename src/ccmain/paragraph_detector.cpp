// Paragraph detection (paragraphs.h, paragraphs_internal.h): the detector's passes.
// The paragraph detector over the rows of one block: leader lines, textual
// evidence, geometry, crown paragraphs and the paragraph records; and the
// detector's state listing.
#include <cstdlib>

#include "paragraphs_internal.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Four fifths of the word space, rounded down: 10 gives 8 and 7 gives 5. Multiplying first
// matters, as dividing first would turn 7 into 4.
int32_t InterwordTolerance(const RowScratchRegisters &row) {
  return (4 * row.info->interword_space) / 5;
}

ParagraphJustification ReadingSide(const RowScratchRegisters &row) {
  return row.info->left_to_right ? JUSTIFICATION_LEFT : JUSTIFICATION_RIGHT;
}

int Utf8Characters(const std::string &text) {
  int count = 0;
  for (char ch : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so only the other bytes are counted. The
    // two-byte letter 0xC3 0xA9 adds 1.
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

// The bracket holds the box width and three flags, in capitals when set: [42SeL] is a word 42 wide
// that starts an idea, does not end one and is a list item. An empty box shows width 0.
std::string WordCell(const std::string &text, const TBOX &box, bool left_to_right, bool starts,
                     bool ends, bool list) {
  int width = box.width() > 0 && box.height() > 0 ? box.width() : 0;
  std::string cell = RtlEmbed(text, !left_to_right);
  cell += "[" + std::to_string(width);
  cell += starts ? "S" : "s";
  cell += ends ? "E" : "e";
  cell += list ? "L" : "l";
  cell += "]";
  return cell;
}

void DebugDump(bool should_print, const char *title, const ParagraphTheory &theory,
               const std::vector<RowScratchRegisters> &rows) {
  if (!should_print) {
    return;
  }
  tprintf("# %s\n", title);
  PrintDetectorState(theory, rows);
}

// Sets line types without naming a model. Body lines come first, because the start tests touch
// only rows that are still unknown. At least two rows are needed, as start + 1 and end - 2 are
// read; StrongEvidenceClassify checks this.
void MarkStrongEvidence(std::vector<RowScratchRegisters> *rows, int start, int end) {
  std::vector<RowScratchRegisters> &r = *rows;
  for (int i = start + 1; i < end; ++i) {
    const RowScratchRegisters &previous = r[i - 1];
    RowScratchRegisters &row = r[i];
    // No word here suggests a new idea, and the first word had no room on the line above, so the
    // line break was forced by the width.
    if (!row.info->lword_starts_idea && !row.info->rword_starts_idea &&
        !FirstWordWouldHaveFit(previous, row, ReadingSide(previous))) {
      row.SetBodyLine();
    }
  }
  {
    RowScratchRegisters &row = r[start];
    const RowScratchRegisters &next = r[start + 1];
    // The first row has no line above to compare with, so its own words have to suggest a start.
    if (row.GetLineType() == LINE_TYPE_UNKNOWN &&
        !FirstWordWouldHaveFit(row, next, ReadingSide(row)) &&
        (row.info->lword_starts_idea || row.info->rword_starts_idea)) {
      row.SetStartLine();
    }
  }
  for (int i = start + 1; i < end - 1; ++i) {
    RowScratchRegisters &row = r[i];
    ParagraphJustification side = ReadingSide(row);
    if (row.GetLineType() == LINE_TYPE_UNKNOWN && !FirstWordWouldHaveFit(row, r[i + 1], side) &&
        LikelyParagraphStart(r[i - 1], row, side)) {
      row.SetStartLine();
    }
  }
  {
    RowScratchRegisters &row = r[end - 1];
    ParagraphJustification side = ReadingSide(row);
    // The last row has no line below, so it is tested against itself. If its first word would fit
    // at its own end, the line is short and stays unknown.
    if (row.GetLineType() == LINE_TYPE_UNKNOWN && !FirstWordWouldHaveFit(row, row, side) &&
        LikelyParagraphStart(r[end - 2], row, side)) {
      row.SetStartLine();
    }
  }
}

// Grows a run of rows from each start line for as long as one outline model explains it, then
// enters the run's model as a hypothesis in its rows. Rows outside such runs keep only their line
// types.
void ModelStrongEvidence(int debug_level, std::vector<RowScratchRegisters> *rows, int start,
                         int end, ParagraphTheory *theory) {
  if (!AcceptableRowArgs(debug_level, 2, "ModelStrongEvidence", rows, start, end)) {
    return;
  }
  std::vector<RowScratchRegisters> &r = *rows;
  int s = start;
  while (s < end) {
    while (s < end && r[s].GetLineType() != LINE_TYPE_START) {
      ++s;
    }
    // A start in the last row has no line below it to form a model with.
    if (s >= end - 1) {
      break;
    }
    int32_t tolerance = InterwordTolerance(r[s + 1]);
    int e = s;
    ParagraphJustification previous = JUSTIFICATION_UNKNOWN;
    bool consistent;
    do {
      // Rows [s, e) fit so far and row e is on trial. With a start at 0, body lines at 1 to 3 and
      // another start at 4, e stops at 4 and the run is [0, 4), provided that each outline test
      // holds.
      ++e;
      consistent = false;
      if (e < end - 1) {
        LineType type = r[e].GetLineType();
        consistent = type == LINE_TYPE_BODY ||
                     (type == LINE_TYPE_UNKNOWN && !FirstWordWouldHaveFit(r[e - 1], r[e]));
      }
      if (consistent) {
        ParagraphModel model =
            InternalParagraphModelByOutline(rows, s, e + 1, tolerance, &consistent);
        // Once the run has proved to be justified on its reading side, a further row may not
        // change that; otherwise a paragraph could grow into rows that only a different
        // justification explains.
        if (r[s].info->left_to_right && previous == JUSTIFICATION_LEFT &&
            model.justification() != JUSTIFICATION_LEFT) {
          consistent = false;
        }
        if (!r[s].info->left_to_right && previous == JUSTIFICATION_RIGHT &&
            model.justification() != JUSTIFICATION_RIGHT) {
          consistent = false;
        }
        previous = model.justification();
      }
    } while (consistent && e < end);

    if (e > s + 1) {
      bool ignored;
      // The model is computed again with the word space of the whole run, since the tolerance used
      // while growing came from a single row.
      ParagraphModel model =
          InternalParagraphModelByOutline(rows, s, e, (4 * InterwordSpace(r, s, e)) / 5, &ignored);
      if (model.justification() == JUSTIFICATION_UNKNOWN && debug_level > 1) {
        tprintf("Could not determine a model for this paragraph:\n");
        PrintRowRange(r, s, e);
      }
      const ParagraphModel *used = nullptr;
      if (model.justification() == JUSTIFICATION_UNKNOWN) {
        // A flush model never enters the theory here. A longer flush run is kept only at the top
        // of the range, as a crown; after a two-row run the search resumes at its second row.
        used = nullptr;
      } else if (model.is_flush()) {
        if (e == s + 2) {
          // Most likely two paragraph starts in a row.
          e = s + 1;
        } else if (s == start) {
          used = model.justification() == JUSTIFICATION_LEFT ? kCrownLeft : kCrownRight;
        }
      } else {
        // The theory's pointer is stored and not the local model, because later steps compare
        // models by address.
        used = theory->AddModel(model);
      }
      if (used != nullptr) {
        r[s].AddStartLine(used);
        for (int i = s + 1; i < e; ++i) {
          r[i].AddBodyLine(used);
        }
      }
    }
    // Here e is at least s + 1, even after a two-row run was cut back, so the loop always
    // advances.
    s = e;
  }
}

// Goes from the bottom up over runs of body lines that share one model. A strong model without a
// valid first line above its run gives way to a crown, since nothing there confirms its first-line
// indent.
void DowngradeWeakestToCrowns(std::vector<RowScratchRegisters> *rows) {
  std::vector<RowScratchRegisters> &r = *rows;
  int end = static_cast<int>(r.size());
  while (end > 0) {
    const ParagraphModel *model = nullptr;
    for (; end > 0; --end) {
      model = r[end - 1].UniqueBodyHypothesis();
      if (model != nullptr) {
        break;
      }
    }
    if (end == 0) {
      break;
    }
    int start = end - 1;
    // The scan stops one row above the run, possibly at -1, which is why start is raised again
    // further down.
    while (start >= 0 && r[start].UniqueBodyHypothesis() == model) {
      --start;
    }
    // When both indents agree within the tolerance, the start line looks like a body line and
    // joins the run: indents of 12 and 10 with a tolerance of 3 qualify.
    if (start >= 0 && r[start].UniqueStartHypothesis() == model && IsStrongModel(model) &&
        std::abs(model->first_indent() - model->body_indent()) <= model->tolerance()) {
      --start;
    }
    ++start;
    if (IsStrongModel(model) && model->justification() == JUSTIFICATION_CENTER) {
      end = start;
      continue;
    }
    if (!IsStrongModel(model)) {
      while (start > 0 && CrownCompatible(rows, start - 1, start, model)) {
        --start;
      }
    }
    // The test for row 0 has to come first, as ValidFirstLine would otherwise be asked about row
    // -1.
    if (start == 0 || !IsStrongModel(model) || !ValidFirstLine(rows, start - 1, model)) {
      const ParagraphModel *crown = model;
      if (IsStrongModel(model)) {
        // Centred models were passed over above, so here whatever is not left-justified takes the
        // right crown.
        crown = model->justification() == JUSTIFICATION_LEFT ? kCrownLeft : kCrownRight;
      }
      // The old hypotheses have to go first, or a row could hold two models and lose its unique
      // one.
      r[start].hypotheses.clear();
      r[start].AddStartLine(crown);
      for (int row = start + 1; row < end; ++row) {
        r[row].hypotheses.clear();
        r[row].AddBodyLine(crown);
      }
    }
    end = start;
  }
}

// Goes upwards from the last row and makes one record for each run of body lines under a start
// line of the same model. This direction lets a crown look up the paragraphs below it in
// row_owners. Rows that join no paragraph keep a null owner.
void ConvertHypothesizeModelRunsToParagraphs(std::vector<RowScratchRegisters> *rows,
                                             std::vector<PARA *> *row_owners,
                                             ParagraphTheory *theory) {
  std::vector<RowScratchRegisters> &r = *rows;
  std::vector<PARA *> &owners = *row_owners;
  int n = static_cast<int>(r.size());
  int end = n;
  while (end > 0) {
    int start = end - 1;
    ModelSet models;
    r[start].NonNullHypotheses(&models);
    if (models.empty()) {
      end = start;
      continue;
    }
    const ParagraphModel *model = models[0];
    LineType type = r[start].GetLineType(model);
    // A start line met from below, or a row of several types, forms a paragraph of one line; other
    // rows need a start line above them.
    if (type != LINE_TYPE_START && type != LINE_TYPE_MULTIPLE) {
      --start;
      while (start > 0 && r[start].GetLineType(model) == LINE_TYPE_BODY) {
        --start;
      }
      // start is -1 only when the row examined was row 0, and this test keeps r[-1] from being
      // read.
      if (start < 0 || r[start].GetLineType(model) != LINE_TYPE_START) {
        end = start;
        continue;
      }
    }
    // Until CanonicalizeDetectionResults runs, only row_owners holds this record.
    auto *paragraph = new PARA;
    if (model == kCrownLeft || model == kCrownRight) {
      paragraph->crown = true;
      const ParagraphModel *found = nullptr;
      // The nearest paragraph below with a fitting model lends it to the crown. Row 0 has to fit
      // only as a body line, because a block may begin in the middle of a paragraph.
      for (int row = end; row < n; ++row) {
        if (owners[row] == nullptr) {
          continue;
        }
        const ParagraphModel *below = owners[row]->model;
        // Records from this conversion always carry a strong model.
        if (ValidBodyLine(rows, start, below) &&
            (start == 0 || ValidFirstLine(rows, start, below))) {
          found = below;
          break;
        }
      }
      if (found == nullptr) {
        // With no model to borrow, the first row supplies one: its margin and indent together
        // become the margin, and both indents are 0. A margin of 100 and an indent of 20 give 120.
        const RowScratchRegisters &first = r[start];
        if (model == kCrownLeft) {
          found = theory->AddModel(ParagraphModel(JUSTIFICATION_LEFT, first.lmargin + first.lindent,
                                                  0, 0, InterwordTolerance(first)));
        } else {
          found = theory->AddModel(ParagraphModel(
              JUSTIFICATION_RIGHT, first.rmargin + first.rindent, 0, 0, InterwordTolerance(first)));
        }
      }
      model = found;
    }
    r[start].hypotheses.clear();
    r[start].AddStartLine(model);
    for (int row = start + 1; row < end; ++row) {
      r[row].hypotheses.clear();
      r[row].AddBodyLine(model);
    }
    paragraph->model = model;
    paragraph->has_drop_cap = r[start].info->has_drop_cap;
    // A list mark stands where the line begins, which for a right-justified model is the
    // right-hand word.
    paragraph->list_item = model->justification() == JUSTIFICATION_RIGHT
                               ? r[start].info->rword_is_list_item
                               : r[start].info->lword_is_list_item;
    for (int row = start; row < end; ++row) {
      owners[row] = paragraph;
    }
    end = start;
  }
}

} // namespace

void StrongEvidenceClassify(int debug_level, std::vector<RowScratchRegisters> *rows, int start,
                            int end, ParagraphTheory *theory) {
  if (!AcceptableRowArgs(debug_level, 2, "StrongEvidenceClassify", rows, start, end)) {
    return;
  }
  if (debug_level > 1) {
    tprintf("#############################################\n");
    tprintf("# StrongEvidenceClassify( rows[%d:%d) )\n", start, end);
    tprintf("#############################################\n");
  }
  // This wipes the hypotheses in the range, so it has to come before the marking. The smearer
  // comes last because it builds on the models found in between.
  RecomputeMarginsAndClearHypotheses(rows, start, end, 10);
  MarkStrongEvidence(rows, start, end);
  DebugDump(debug_level > 2, "Initial strong signals.", *theory, *rows);
  ModelStrongEvidence(debug_level, rows, start, end, theory);
  DebugDump(debug_level > 2, "Unsmeared hypotheses.s.", *theory, *rows);
  ParagraphModelSmearer smearer(rows, start, end, theory);
  smearer.Smear();
}

// row_owners ends with one entry per row, null where no paragraph was found. The classifying
// passes go from strong evidence to weak, each taking only the rows that LeftoverSegments reports
// as still open.
void DetectParagraphs(int debug_level, std::vector<RowInfo> *row_infos,
                      std::vector<PARA *> *row_owners, PARA_LIST *paragraphs,
                      std::vector<ParagraphModel *> *models) {
  ParagraphTheory theory(models);
  row_owners->clear();
  row_owners->resize(row_infos->size(), nullptr);

  std::vector<RowScratchRegisters> rows(row_infos->size());
  for (size_t i = 0; i < row_infos->size(); ++i) {
    rows[i].Init((*row_infos)[i]);
  }
  int n = static_cast<int>(rows.size());

  // Pass 1: the middle rows of runs of leader lines.
  if (n > 2) {
    // A row is marked only if both neighbours have leaders too: with leaders in rows 3 to 6, rows
    // 4 and 5 are marked.
    for (int i = 1; i < n - 1; ++i) {
      if (rows[i - 1].info->has_leaders && rows[i].info->has_leaders &&
          rows[i + 1].info->has_leaders) {
        const ParagraphModel *model =
            theory.AddModel(ParagraphModel(JUSTIFICATION_UNKNOWN, 0, 0, 0, 0));
        rows[i].AddStartLine(model);
      }
    }
  }
  DebugDump(debug_level > 1, "End of Pass 1", theory, rows);

  // Pass 2: textual evidence.
  std::vector<Interval> leftovers;
  LeftoverSegments(rows, &leftovers, 0, n);
  for (const auto &leftover : leftovers) {
    StrongEvidenceClassify(debug_level, &rows, leftover.begin, leftover.end, &theory);
    std::vector<Interval> leftovers2;
    LeftoverSegments(rows, &leftovers2, leftover.begin, leftover.end);
    // For a block of 20 rows, leftovers [0, 5) and [12, 20) are each tried again with margins of
    // their own. A single leftover [0, 20) is not, since the same range would only give the same
    // result.
    bool pass2a_was_useful =
        leftovers2.size() > 1 ||
        (leftovers2.size() == 1 && (leftovers2[0].begin != 0 || leftovers2[0].end != n));
    if (pass2a_was_useful) {
      for (const auto &leftover2 : leftovers2) {
        StrongEvidenceClassify(debug_level, &rows, leftover2.begin, leftover2.end, &theory);
      }
    }
  }
  DebugDump(debug_level > 1, "End of Pass 2", theory, rows);

  // Pass 3: geometry alone.
  LeftoverSegments(rows, &leftovers, 0, n);
  for (const auto &leftover : leftovers) {
    GeometricClassify(debug_level, &rows, leftover.begin, leftover.end, &theory);
  }

  // Has to run before the used models are collected, since it replaces strong models with crowns
  // and a model dropped that way should not count as used.
  DowngradeWeakestToCrowns(&rows);
  ModelSet used;
  for (const auto &row : rows) {
    row.StrongHypotheses(&used);
  }
  theory.DiscardUnusedModels(used);
  DebugDump(debug_level > 1, "End of Pass 3", theory, rows);

  // Pass 4: forget what stayed unsure.
  LeftoverSegments(rows, &leftovers, 0, n);
  for (const auto &leftover : leftovers) {
    for (int i = leftover.begin; i < leftover.end; ++i) {
      rows[i].hypotheses.clear();
    }
  }
  DebugDump(debug_level > 1, "End of Pass 4", theory, rows);

  // Runs after the unused models are discarded, because it may add models for crowns that are not
  // in the used set.
  ConvertHypothesizeModelRunsToParagraphs(&rows, row_owners, &theory);
  DebugDump(debug_level > 0, "Final Paragraph Segmentation", theory, rows);

  CanonicalizeDetectionResults(row_owners, paragraphs);
}

void PrintTable(const std::vector<std::vector<std::string>> &table) {
  std::vector<int> widths;
  for (const auto &row : table) {
    for (size_t c = 0; c < row.size(); ++c) {
      int width = Utf8Characters(row[c]);
      // Cells are visited from the left, so an index beyond the known widths is exactly the next
      // column. Rows may therefore differ in length.
      if (c >= widths.size()) {
        widths.push_back(width);
      } else if (width > widths[c]) {
        widths[c] = width;
      }
    }
  }
  for (const auto &row : table) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) {
        tprintf("%s", " ");
      }
      tprintf("%-*s", widths[c], row[c].c_str());
    }
    tprintf("\n");
  }
}

void PrintDetectorState(const ParagraphTheory &theory,
                        const std::vector<RowScratchRegisters> &rows) {
  std::vector<std::vector<std::string>> table;
  table.emplace_back();
  std::vector<std::string> &header = table.back();
  header.emplace_back("#row");
  header.emplace_back("space");
  header.emplace_back("..");
  header.emplace_back("lword[widthSEL]");
  header.emplace_back("rword[widthSEL]");
  // This call and AppendDebugInfo below have to add the same number of columns, or the text cells
  // no longer stand under their heading.
  RowScratchRegisters::AppendDebugHeaderFields(header);
  header.emplace_back("text");

  for (size_t i = 0; i < rows.size(); ++i) {
    const RowInfo &info = *rows[i].info;
    std::vector<std::string> cells;
    cells.push_back(std::to_string(i));
    cells.push_back(std::to_string(info.interword_space));
    cells.emplace_back(info.has_leaders ? ".." : " ");
    cells.push_back(WordCell(info.lword_text, info.lword_box, info.left_to_right,
                             info.lword_starts_idea, info.lword_ends_idea,
                             info.lword_is_list_item));
    cells.push_back(WordCell(info.rword_text, info.rword_box, info.left_to_right,
                             info.rword_starts_idea, info.rword_ends_idea,
                             info.rword_is_list_item));
    rows[i].AppendDebugInfo(theory, cells);
    cells.push_back(RtlEmbed(info.text, !info.left_to_right));
    table.push_back(cells);
  }
  PrintTable(table);
  tprintf("Active Paragraph Models:\n");
  int position = 0;
  for (const auto *model : theory.model_list()) {
    tprintf(" %d: %s\n", ++position, model->ToString().c_str());
  }
}

} // namespace zorvangel
