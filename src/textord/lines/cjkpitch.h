// The fixed-pitch model of CJK text: every character of a row takes a body
// of the same width, so a row is a run of equal cells even where glyphs
// are narrow, wide or broken into several blobs.
#ifndef ZORVANGEL_TEXTORD_CJKPITCH_H_
#define ZORVANGEL_TEXTORD_CJKPITCH_H_

#include <cstdint>
#include <vector>

#include "blobbox.h"
#include "params.h"
#include "points.h"
#include "rect.h"

namespace zorvangel {

// Values with quantiles by linear interpolation; sorted on demand.
class RankSample {
 public:
  void add(float value) {
    values_.push_back(value);
    sorted_ = false;
  }
  void clear() {
    values_.clear();
    sorted_ = false;
  }
  double quantile(double frac);
  double median() { return quantile(0.5); }
  float minimum();
  int size() const { return static_cast<int>(values_.size()); }
  bool empty() const { return values_.empty(); }

 private:
  void sort();

  std::vector<float> values_;
  bool sorted_ = false;
};

// Whether a character sits on the pitch grid.
enum class PitchFit { kUnset, kGood, kBad };

// One character candidate of a row.
struct RowChar {
  TBOX box;      // the region taken, possibly widened to a whole cell
  TBOX body_box; // union of its blobs' boxes
  BLOBNBOX *first_blob = nullptr;
  BLOBNBOX *last_blob = nullptr;
  int num_blobs = 0;
  int widest_gap = 0;
  bool is_final = false;
  PitchFit pitch_fit = PitchFit::kUnset;
  bool join_left = false;
  bool to_delete = false;

  bool is_good() const { return pitch_fit == PitchFit::kGood; }
  // Takes other's blobs and boxes.
  void Merge(const RowChar &other);
};

// The per-row half of the model: candidates, pitch samples and the verdict
// written back into the row.
class FPRow {
 public:
  void Init(TO_ROW *row);
  void EstimatePitch(bool pass1);
  void Pass1Analyze();
  bool Pass2Analyze();
  void MergeFragments();
  void FinalizeLargeChars();
  void OutputEstimations();
  void DebugOutputResult(int row_index);

  int num_chars() const { return static_cast<int>(chars.size()); }
  int good_pitches() const { return good_pitch_samples.size(); }
  float pitch() const { return pitch_; }
  float target_pitch_value() const { return target_pitch; }
  void set_target_pitch(float value) { target_pitch = value; }
  float height() const { return char_height; }
  float gap() const { return char_gap; }
  // Character height over the median good pitch; -1 below 2 good pitches.
  float height_pitch_ratio();
  const RowChar &character(int index) const { return chars[index]; }

 private:
  // One step of Pass2Analyze: fits character i into the cell beside its
  // final neighbour i + dir (dir is 1 or -1).
  void FitCellBeside(int i, int dir, bool *crossed, bool *filled);

  float pitch_ = 0.0f;
  float target_pitch = 0.0f;
  float char_height = 0.0f;
  float char_gap = 0.0f;
  RankSample all_pitch_samples;
  RankSample all_gap_samples;
  RankSample good_pitch_samples;
  RankSample good_gap_samples;
  RankSample height_samples;
  std::vector<RowChar> chars;
  TO_ROW *to_row = nullptr; // not owned
};

// Samples of pitch against character size shared by the rows of a page.
class LocalCorrelation {
 public:
  struct float_pair {
    float key;
    float value;
    int weight;
  };
  static bool float_pair_compare(const float_pair &a, const float_pair &b) { return a.key < b.key; }
  void AddSample(float key, float value, int weight) {
    values_.push_back({key, value, weight});
    sorted_ = false;
  }
  void Sort();
  // The weighted value-to-key ratio of the samples within r of x (all
  // samples when none are), scaled to x.
  float EstimateAt(float x, float r = 0.1f) const;

 private:
  std::vector<float_pair> values_;
  bool sorted_ = false;
};

// The page half of the model: one row record per row of the page.
class FPAnalyzer {
 public:
  FPAnalyzer(ICOORD page_tr, TO_BLOCK_LIST *port_blocks);
  void EstimatePitch(bool pass1);

  std::vector<FPRow> rows;
  int tall_rows = 0;
  int bad_rows = 0;
  int max_row_chars = 0;
};

// Pitch decisions, pitches, spacing and character cells of every row of the
// page by the CJK model.
void compute_fixed_pitch_cjk(ICOORD page_tr, TO_BLOCK_LIST *port_blocks);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_CJKPITCH_H_
