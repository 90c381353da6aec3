// Paragraph detection (paragraphs_internal.h): RowScratchRegisters and ParagraphTheory.
// Row hypotheses, the model theory and the tests of rows against models.
#include <cstdio>
#include <cstdlib>

#include "paragraphs_internal.h"
#include "tprintf.h"

namespace zorvangel {

namespace {
// Two distinct addresses; what they hold is never read.
const ParagraphModel kCrownLeftMark;
const ParagraphModel kCrownRightMark;
} // namespace

// The crown models are recognized by address alone, so they must be compared as pointers and never
// by their contents.
const ParagraphModel *const kCrownLeft = &kCrownLeftMark;
const ParagraphModel *const kCrownRight = &kCrownRightMark;

bool IsStrongModel(const ParagraphModel *model) {
  return model != nullptr && model != kCrownLeft && model != kCrownRight;
}

// Only the address of the row info is kept, so it must outlive these registers. The margins start
// at 0 with the whole distance in the indent; RecomputeMarginsAndClearHypotheses later moves part
// of it across. Existing hypotheses are not cleared.
void RowScratchRegisters::Init(const RowInfo &row_info) {
  info = &row_info;
  lmargin = 0;
  lindent = row_info.left_distance;
  rindent = row_info.right_distance;
  rmargin = 0;
}

namespace {

LineType TypeOf(bool has_start, bool has_body) {
  if (has_start && has_body) {
    return LINE_TYPE_MULTIPLE;
  }
  // With neither flag set this gives LINE_TYPE_BODY, so callers must deal with an empty list
  // beforehand.
  return has_start ? LINE_TYPE_START : LINE_TYPE_BODY;
}

void ScanHypothesis(const LineHypothesis &hypothesis, bool *has_start, bool *has_body) {
  switch (hypothesis.type) {
    case LINE_TYPE_START:
      *has_start = true;
      break;
    case LINE_TYPE_BODY:
      *has_body = true;
      break;
    default:
      // A hypothesis may only be a start or a body; a bad type is reported and sets neither flag.
      tprintf("Encountered bad value in hypothesis list: %c\n", static_cast<char>(hypothesis.type));
      break;
  }
}

// Removes the first hypothesis equal to the given one.
void EraseFirst(std::vector<LineHypothesis> &hypotheses, const LineHypothesis &unwanted) {
  for (auto it = hypotheses.begin(); it != hypotheses.end(); ++it) {
    if (*it == unwanted) {
      hypotheses.erase(it);
      return;
    }
  }
}

} // namespace

namespace {

// The line type of the hypotheses, of one model's only when all_models is
// false; emptiness is judged on the whole list.
LineType LineTypeOf(const std::vector<LineHypothesis> &hypotheses, bool all_models,
                    const ParagraphModel *model) {
  if (hypotheses.empty()) {
    return LINE_TYPE_UNKNOWN;
  }
  bool has_start = false;
  bool has_body = false;
  for (const auto &hypothesis : hypotheses) {
    // In the single-model form, a list that holds hypotheses for other models only sets no flag
    // and so yields LINE_TYPE_BODY, not LINE_TYPE_UNKNOWN.
    if (all_models || hypothesis.model == model) {
      ScanHypothesis(hypothesis, &has_start, &has_body);
    }
  }
  return TypeOf(has_start, has_body);
}

} // namespace

LineType RowScratchRegisters::GetLineType() const {
  return LineTypeOf(hypotheses, true, nullptr);
}

LineType RowScratchRegisters::GetLineType(const ParagraphModel *model) const {
  return LineTypeOf(hypotheses, false, model);
}

void RowScratchRegisters::SetStartLine() {
  LineType current = GetLineType();
  if (current != LINE_TYPE_UNKNOWN && current != LINE_TYPE_START) {
    tprintf("Trying to set a line to be START when it's already BODY.\n");
  }
  // The null model records that the row starts a paragraph while the model is still open. A row
  // that was BODY keeps that hypothesis and so becomes MULTIPLE; a row that is already MULTIPLE
  // gains nothing.
  if (current == LINE_TYPE_UNKNOWN || current == LINE_TYPE_BODY) {
    push_back_new(hypotheses, LineHypothesis(LINE_TYPE_START, nullptr));
  }
}

void RowScratchRegisters::SetBodyLine() {
  LineType current = GetLineType();
  if (current != LINE_TYPE_UNKNOWN && current != LINE_TYPE_BODY) {
    tprintf("Trying to set a line to be BODY when it's already START.\n");
  }
  if (current == LINE_TYPE_UNKNOWN || current == LINE_TYPE_START) {
    push_back_new(hypotheses, LineHypothesis(LINE_TYPE_BODY, nullptr));
  }
}

void RowScratchRegisters::AddStartLine(const ParagraphModel *model) {
  push_back_new(hypotheses, LineHypothesis(LINE_TYPE_START, model));
  // A hypothesis with a model replaces the open one of the same type. An open hypothesis of the
  // other type stays.
  EraseFirst(hypotheses, LineHypothesis(LINE_TYPE_START, nullptr));
}

void RowScratchRegisters::AddBodyLine(const ParagraphModel *model) {
  push_back_new(hypotheses, LineHypothesis(LINE_TYPE_BODY, model));
  EraseFirst(hypotheses, LineHypothesis(LINE_TYPE_BODY, nullptr));
}

void RowScratchRegisters::StartHypotheses(ModelSet *models) const {
  for (const auto &hypothesis : hypotheses) {
    // Results are appended to the caller's set without clearing it, so models can be gathered over
    // several rows.
    if (hypothesis.type == LINE_TYPE_START && IsStrongModel(hypothesis.model)) {
      push_back_new(*models, hypothesis.model);
    }
  }
}

void RowScratchRegisters::StrongHypotheses(ModelSet *models) const {
  for (const auto &hypothesis : hypotheses) {
    if (IsStrongModel(hypothesis.model)) {
      push_back_new(*models, hypothesis.model);
    }
  }
}

void RowScratchRegisters::NonNullHypotheses(ModelSet *models) const {
  for (const auto &hypothesis : hypotheses) {
    // Unlike StrongHypotheses, this lets the crown models through.
    if (hypothesis.model != nullptr) {
      push_back_new(*models, hypothesis.model);
    }
  }
}

const ParagraphModel *RowScratchRegisters::UniqueStartHypothesis() const {
  // Null can mean several hypotheses, none, one of the other type, or a single start whose model
  // is still open; the caller cannot tell these apart.
  if (hypotheses.size() != 1 || hypotheses[0].type != LINE_TYPE_START) {
    return nullptr;
  }
  return hypotheses[0].model;
}

const ParagraphModel *RowScratchRegisters::UniqueBodyHypothesis() const {
  if (hypotheses.size() != 1 || hypotheses[0].type != LINE_TYPE_BODY) {
    return nullptr;
  }
  return hypotheses[0].model;
}

void RowScratchRegisters::DiscardNonMatchingHypotheses(const ModelSet &models) {
  // An empty set leaves the row alone instead of wiping every hypothesis.
  if (models.empty()) {
    return;
  }
  // Going from the back keeps the indexes still to be visited valid after an erase. Hypotheses
  // with a null model go too, unless the set contains null.
  for (size_t h = hypotheses.size(); h-- > 0;) {
    if (std::find(models.begin(), models.end(), hypotheses[h].model) == models.end()) {
      hypotheses.erase(hypotheses.begin() + h);
    }
  }
}

// The two titles must match in number and order the two cells that AppendDebugInfo adds.
void RowScratchRegisters::AppendDebugHeaderFields(std::vector<std::string> &header) {
  header.emplace_back("[lmarg,lind;rind,rmarg]");
  header.emplace_back("model");
}

void RowScratchRegisters::AppendDebugInfo(const ParagraphTheory &theory,
                                          std::vector<std::string> &cells) const {
  char margins[60];
  snprintf(margins, sizeof(margins), "[%4d,%5d;%5d,%4d]", lmargin, lindent, rindent, rmargin);
  cells.emplace_back(margins);

  std::string model_cell;
  // The line type is printed as its character code, followed by the models. A row with a start
  // hypothesis for the first listed model shows that character, a colon and 1.
  model_cell += static_cast<char>(GetLineType());
  model_cell += ":";
  int listed = 0;
  for (const auto &hypothesis : hypotheses) {
    if (hypothesis.model == nullptr) {
      continue;
    }
    if (listed++ > 0) {
      model_cell += ",";
    }
    if (hypothesis.model == kCrownLeft) {
      model_cell += "CrL";
    } else if (hypothesis.model == kCrownRight) {
      model_cell += "CrR";
    } else {
      // Models are numbered from 1. IndexOf gives -1 for one that is not listed, which prints as
      // 0, the same as a row without models.
      model_cell += std::to_string(1 + theory.IndexOf(hypothesis.model));
    }
  }
  if (listed == 0) {
    model_cell += "0";
  }
  cells.push_back(model_cell);
}

// Keeps the list free of comparable duplicates. The first comparable model wins and is returned as
// it stands, so its values can differ slightly from those passed in.
const ParagraphModel *ParagraphTheory::AddModel(const ParagraphModel &model) {
  for (const auto *listed : *models) {
    if (listed->Comparable(model)) {
      return listed;
    }
  }
  auto *copy = new ParagraphModel(model);
  models->push_back(copy);
  // Remembering which models were created here is what allows DiscardUnusedModels to delete them
  // without touching models that were already in the list.
  push_back_new(added_models, copy);
  return copy;
}

// Deletes the models this theory added that are missing from used, and closes the gaps in order.
// Pointers to the deleted models dangle afterwards, so used has to name each model that a row
// still refers to. Indexes from IndexOf may shift.
void ParagraphTheory::DiscardUnusedModels(const ModelSet &used) {
  size_t kept = 0;
  for (size_t m = 0; m < models->size(); ++m) {
    ParagraphModel *model = (*models)[m];
    bool unused = std::find(used.begin(), used.end(), model) == used.end();
    auto own = std::find(added_models.begin(), added_models.end(), model);
    if (unused && own != added_models.end()) {
      added_models.erase(own);
      delete model;
    } else {
      (*models)[kept++] = model;
    }
  }
  models->resize(kept);
}

// The first fitting model in list order is returned, even if later ones fit too. Centered models
// are passed over.
const ParagraphModel *ParagraphTheory::Fits(const std::vector<RowScratchRegisters> *rows, int start,
                                            int end) const {
  for (const auto *model : *models) {
    if (model->justification() != JUSTIFICATION_CENTER && RowsFitModel(rows, start, end, model)) {
      return model;
    }
  }
  return nullptr;
}

void ParagraphTheory::NonCenteredModels(ModelSet *out) const {
  for (const auto *model : *models) {
    if (model->justification() != JUSTIFICATION_CENTER) {
      push_back_new(*out, static_cast<const ParagraphModel *>(model));
    }
  }
}

int ParagraphTheory::IndexOf(const ParagraphModel *model) const {
  for (size_t m = 0; m < models->size(); ++m) {
    if ((*models)[m] == model) {
      return static_cast<int>(m);
    }
  }
  return -1;
}

bool ValidFirstLine(const std::vector<RowScratchRegisters> *rows, int row,
                    const ParagraphModel *model) {
  // Null and crown models carry no geometry to test against, so they are reported and refused.
  if (!IsStrongModel(model)) {
    tprintf("ValidFirstLine() should only be called with strong models!\n");
    return false;
  }
  const RowScratchRegisters &r = (*rows)[row];
  return model->ValidFirstLine(r.lmargin, r.lindent, r.rindent, r.rmargin);
}

bool ValidBodyLine(const std::vector<RowScratchRegisters> *rows, int row,
                   const ParagraphModel *model) {
  if (!IsStrongModel(model)) {
    tprintf("ValidBodyLine() should only be called with strong models!\n");
    return false;
  }
  const RowScratchRegisters &r = (*rows)[row];
  return model->ValidBodyLine(r.lmargin, r.lindent, r.rindent, r.rmargin);
}

// Checks whether two rows line up on the crown's side. Margin and indent are added so that rows
// with different margins can still be compared by their true edges.
bool CrownCompatible(const std::vector<RowScratchRegisters> *rows, int a, int b,
                     const ParagraphModel *crown) {
  const RowScratchRegisters &row_a = (*rows)[a];
  const RowScratchRegisters &row_b = (*rows)[b];
  int32_t side_a;
  int32_t side_b;
  if (crown == kCrownLeft) {
    side_a = row_a.lmargin + row_a.lindent;
    side_b = row_b.lmargin + row_b.lindent;
  } else if (crown == kCrownRight) {
    side_a = row_a.rmargin + row_a.rindent;
    side_b = row_b.rmargin + row_b.rindent;
  } else {
    tprintf("CrownCompatible() should only be called with crown models!\n");
    return false;
  }
  // The tolerance comes from row a alone, so swapping the rows can change the answer. An interword
  // space of 10 allows a difference of 8.
  int32_t tolerance = (4 * row_a.info->interword_space) / 5;
  return std::abs(side_a - side_b) <= tolerance;
}

bool RowsFitModel(const std::vector<RowScratchRegisters> *rows, int start, int end,
                  const ParagraphModel *model) {
  if (!AcceptableRowArgs(0, 1, "RowsFitModel", rows, start, end)) {
    return false;
  }
  // The first row must fit as a first line and the rest as body lines; a range of one row needs
  // only the first test.
  if (!ValidFirstLine(rows, start, model)) {
    return false;
  }
  for (int i = start + 1; i < end; ++i) {
    if (!ValidBodyLine(rows, i, model)) {
      return false;
    }
  }
  return true;
}

// Common guard for half-open row ranges. An invalid range is reported whatever the debug level,
// while a range that is merely too short is mentioned only above level 1. With a minimum of 0, an
// empty range passes.
bool AcceptableRowArgs(int debug_level, int min_num_rows, const char *name,
                       const std::vector<RowScratchRegisters> *rows, int start, int end) {
  int size = static_cast<int>(rows->size());
  if (start < 0 || end > size || start > end) {
    zorverr << "Invalid arguments rows[" << start << ", " << end << ") while rows is of size "
            << size << ".\n";
    return false;
  }
  if (end - start < min_num_rows) {
    if (debug_level > 1) {
      tprintf("# Too few rows[%d, %d) for %s.\n", start, end, name);
    }
    return false;
  }
  return true;
}

} // namespace zorvangel
