// The working parts of paragraph detection, shared by its passes and open
// to the tests: row hypotheses, the model theory, text evidence, geometry,
// smearing and the geometric pass.
#ifndef ZORVANGEL_CCMAIN_PARAGRAPHS_INTERNAL_H_
#define ZORVANGEL_CCMAIN_PARAGRAPHS_INTERNAL_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ocrpara.h"
#include "paragraphs.h"
#include "unichar.h"

namespace zorvangel {

class UNICHARSET;
class WERD_CHOICE;

// Rows of a crown paragraph: aligned left (right), model not yet known.
// Only their addresses are used.
extern const ParagraphModel *const kCrownLeft;
extern const ParagraphModel *const kCrownRight;

// Neither null nor a crown sentinel.
bool IsStrongModel(const ParagraphModel *model);

enum LineType : int32_t {
  LINE_TYPE_UNKNOWN = 'U',
  LINE_TYPE_START = 'S',
  LINE_TYPE_BODY = 'C',
  LINE_TYPE_MULTIPLE = 'M',
};

// One statement about a row: it starts (continues) a paragraph of model.
struct LineHypothesis {
  LineHypothesis() = default;
  LineHypothesis(LineType line_type, const ParagraphModel *line_model)
      : type(line_type), model(line_model) {}
  bool operator==(const LineHypothesis &other) const {
    return type == other.type && model == other.model;
  }
  bool operator!=(const LineHypothesis &other) const { return !(*this == other); }

  LineType type = LINE_TYPE_UNKNOWN;
  const ParagraphModel *model = nullptr;
};

// Appends value unless an equal one is present.
template <typename T>
void push_back_new(std::vector<T> &vector, const T &value) {
  if (std::find(vector.begin(), vector.end(), value) == vector.end()) {
    vector.push_back(value);
  }
}

using ModelSet = std::vector<const ParagraphModel *>;

class ParagraphTheory;

// The working state of one row.
class RowScratchRegisters {
 public:
  void Init(const RowInfo &row_info);

  LineType GetLineType() const;
  LineType GetLineType(const ParagraphModel *model) const;

  void SetStartLine();
  void SetBodyLine();
  void AddStartLine(const ParagraphModel *model);
  void AddBodyLine(const ParagraphModel *model);

  void StartHypotheses(ModelSet *models) const;
  void StrongHypotheses(ModelSet *models) const;
  void NonNullHypotheses(ModelSet *models) const;
  const ParagraphModel *UniqueStartHypothesis() const;
  const ParagraphModel *UniqueBodyHypothesis() const;
  void DiscardNonMatchingHypotheses(const ModelSet &models);

  static void AppendDebugHeaderFields(std::vector<std::string> &header);
  void AppendDebugInfo(const ParagraphTheory &theory, std::vector<std::string> &cells) const;

  // The indent on the side away from the alignment.
  int32_t OffSideIndent(ParagraphJustification justification) const {
    switch (justification) {
      case JUSTIFICATION_RIGHT:
        return lindent;
      case JUSTIFICATION_LEFT:
        return rindent;
      default:
        return std::max(lindent, rindent);
    }
  }

  const RowInfo *info = nullptr;
  int32_t lmargin = 0;
  int32_t lindent = 0;
  int32_t rindent = 0;
  int32_t rmargin = 0;
  std::vector<LineHypothesis> hypotheses;
};

// The models known to one detection run, kept in the caller's list.
class ParagraphTheory {
 public:
  explicit ParagraphTheory(std::vector<ParagraphModel *> *model_list) : models(model_list) {}
  ParagraphTheory(const ParagraphTheory &) = delete;
  ParagraphTheory &operator=(const ParagraphTheory &) = delete;

  const std::vector<ParagraphModel *> &model_list() const { return *models; }

  const ParagraphModel *AddModel(const ParagraphModel &model);
  void DiscardUnusedModels(const ModelSet &used);
  const ParagraphModel *Fits(const std::vector<RowScratchRegisters> *rows, int start,
                             int end) const;
  void NonCenteredModels(ModelSet *out) const;
  int IndexOf(const ParagraphModel *model) const;

 private:
  // The caller's list owns its models, the ones added here included.
  std::vector<ParagraphModel *> *models;
  // The models this theory made: only these may it discard.
  std::vector<ParagraphModel *> added_models;
};

bool ValidFirstLine(const std::vector<RowScratchRegisters> *rows, int row,
                    const ParagraphModel *model);
bool ValidBodyLine(const std::vector<RowScratchRegisters> *rows, int row,
                   const ParagraphModel *model);
bool CrownCompatible(const std::vector<RowScratchRegisters> *rows, int a, int b,
                     const ParagraphModel *crown);
bool RowsFitModel(const std::vector<RowScratchRegisters> *rows, int start, int end,
                  const ParagraphModel *model);
bool AcceptableRowArgs(int debug_level, int min_num_rows, const char *name,
                       const std::vector<RowScratchRegisters> *rows, int start, int end);

// ---- Text evidence.

// A cursor over the unichars of one recognised word.
class UnicodeSpanSkipper {
 public:
  UnicodeSpanSkipper(const UNICHARSET *unicharset, const WERD_CHOICE *word);

  uint32_t SkipPunc(uint32_t position) const;
  uint32_t SkipDigits(uint32_t position) const;
  uint32_t SkipRomans(uint32_t position) const;
  uint32_t SkipAlpha(uint32_t position) const;

 private:
  // First code point of the unichar at position; 0 past the word.
  int FirstCodePoint(uint32_t position) const;
  UNICHAR_ID IdAt(uint32_t position) const;

  const UNICHARSET *unicharset;
  const WERD_CHOICE *word;
  uint32_t length;
};

bool AsciiLikelyListItem(const std::string &text);
bool UniLikelyListItem(const UNICHARSET *unicharset, const WERD_CHOICE *word);
void LeftWordAttributes(const UNICHARSET *unicharset, const WERD_CHOICE *word,
                        const std::string &text, bool *is_list, bool *starts_idea, bool *ends_idea);
void RightWordAttributes(const UNICHARSET *unicharset, const WERD_CHOICE *word,
                         const std::string &text, bool *is_list, bool *starts_idea,
                         bool *ends_idea);
// The text between left-to-right embedding and pop marks when embed is set.
std::string RtlEmbed(const std::string &text, bool embed);

// ---- Geometry.

struct Cluster {
  Cluster() = default;
  Cluster(int32_t cluster_center, int32_t cluster_count)
      : center(cluster_center), count(cluster_count) {}
  int32_t center = 0;
  int32_t count = 0;
};

// Groups values into clusters no wider than max_cluster_width.
class SimpleClusterer {
 public:
  explicit SimpleClusterer(int32_t width) : max_cluster_width(width) {}
  void Add(int32_t value) { values.push_back(value); }
  void GetClusters(std::vector<Cluster> *clusters);

 private:
  int32_t max_cluster_width;
  std::vector<int32_t> values;
};

bool FirstWordWouldHaveFit(const RowScratchRegisters &before, const RowScratchRegisters &after,
                           ParagraphJustification justification);
bool FirstWordWouldHaveFit(const RowScratchRegisters &before, const RowScratchRegisters &after);
bool LikelyParagraphStart(const RowScratchRegisters &before, const RowScratchRegisters &after,
                          ParagraphJustification justification);
void RecomputeMarginsAndClearHypotheses(std::vector<RowScratchRegisters> *rows, int start, int end,
                                        int percentile);
int32_t InterwordSpace(const std::vector<RowScratchRegisters> &rows, int start, int end);
ParagraphModel InternalParagraphModelByOutline(const std::vector<RowScratchRegisters> *rows,
                                               int start, int end, int tolerance, bool *consistent);
void MarkRowsWithModel(std::vector<RowScratchRegisters> *rows, int start, int end,
                       const ParagraphModel *model, int32_t eop_threshold);

// ---- Smearing, leftovers and records.

struct Interval {
  Interval() = default;
  Interval(int first, int past_last) : begin(first), end(past_last) {}
  int begin = 0;
  int end = 0;
};

// Spreads the models found so far down a range of rows.
class ParagraphModelSmearer {
 public:
  ParagraphModelSmearer(std::vector<RowScratchRegisters> *rows, int row_start, int row_end,
                        ParagraphTheory *theory);
  void Smear();

 private:
  void CalculateOpenModels(int from, int to);
  // The models that may still run when row begins.
  ModelSet &OpenSet(int row) { return open_models[row - row_start + 1]; }

  ParagraphTheory *theory;
  std::vector<RowScratchRegisters> *rows;
  int row_start;
  int row_end;
  std::vector<ModelSet> open_models;
};

void LeftoverSegments(const std::vector<RowScratchRegisters> &rows, std::vector<Interval> *to_fix,
                      int start, int end);
void CanonicalizeDetectionResults(std::vector<PARA *> *row_owners, PARA_LIST *paragraphs);

// ---- The detector's passes and listings.

void StrongEvidenceClassify(int debug_level, std::vector<RowScratchRegisters> *rows, int start,
                            int end, ParagraphTheory *theory);
void GeometricClassify(int debug_level, std::vector<RowScratchRegisters> *rows, int run_start,
                       int run_end, ParagraphTheory *theory);
void CalculateTabStops(std::vector<RowScratchRegisters> *rows, int run_start, int run_end,
                       int32_t tolerance, std::vector<Cluster> *left_stops,
                       std::vector<Cluster> *right_stops);
void PrintRowRange(const std::vector<RowScratchRegisters> &rows, int run_start, int run_end);
void PrintDetectorState(const ParagraphTheory &theory,
                        const std::vector<RowScratchRegisters> &rows);
// Prints the table with one blank between columns.
void PrintTable(const std::vector<std::vector<std::string>> &table);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_PARAGRAPHS_INTERNAL_H_
