// Baseline detection of a page: straight, parallel, line-spacing-aligned
// baselines for the rows of every block, then baseline splines and
// x-heights.
#ifndef ZORVANGEL_TEXTORD_BASELINEDETECT_H_
#define ZORVANGEL_TEXTORD_BASELINEDETECT_H_

#include <vector>

#include "blobbox.h"
#include "detlinefit.h"
#include "image.h"
#include "points.h"
#include "rect.h"

namespace zorvangel {

// Models baselines on three levels: the page detector holds block models, a block model holds row
// models, and a row model keeps its straight line as two points. A row has no link to its block,
// so the direction, line spacing and offset it is aligned to arrive as arguments. Straight lines
// come first, and splines and x-heights are a separate second call that also needs the page corner
// and a Textord. The levels are tied by raw pointers, and the detector at the top does the
// freeing.
class Textord;

// The straight baseline of one row.
class BaselineRow {
 public:
  BaselineRow(double line_spacing, TO_ROW *to_row);

  const TBOX &bounding_box() const { return bounding_box_; }
  // Const, and the object keeps no pointer to its TO_ROW, so the results can go nowhere but into
  // the row passed in.
  void SetupOldLineParameters(TO_ROW *row) const;
  void Print() const;
  double BaselineAngle() const;
  double SpaceBetween(const BaselineRow &other) const;
  double PerpDisp(const FCOORD &direction) const;
  double StraightYAtX(double x) const;
  bool FitBaseline(bool use_box_bottoms);
  void AdjustBaselineToParallel(int debug, const FCOORD &direction);
  double AdjustBaselineToGrid(int debug, const FCOORD &direction, double line_spacing,
                              double line_offset);
  void SetupBlobDisplacements(const FCOORD &direction);
  void FitConstrainedIfBetter(int debug, const FCOORD &direction, double cheat_allowance,
                              double target_offset);
  float PerpDistanceFromBaseline(const FCOORD &pt) const;
  void ComputeBoundingBox();

 private:
  // Raw pointer into the layout data, so the list must outlive this row model.
  BLOBNBOX_LIST *blobs_;
  TBOX bounding_box_;
  DetLineFit fitter_;
  FCOORD baseline_pt1_;
  FCOORD baseline_pt2_;
  std::vector<double> displacement_modes_;
  double disp_quant_factor_;
  double fit_halfrange_;
  double max_baseline_error_;
  double baseline_error_ = 0.0;
  bool good_baseline_ = false;
};

// The rows of one block and its line-spacing model.
class BaselineBlock {
 public:
  // The rows are freed with the page's detector.
  BaselineBlock(int debug_level, bool non_text, TO_BLOCK *block);
  // A copy would share the row pointers, and a row freed through one block would dangle in the
  // other.
  BaselineBlock(const BaselineBlock &) = delete;
  BaselineBlock &operator=(const BaselineBlock &) = delete;

  TO_BLOCK *block() const { return block_; }
  std::vector<BaselineRow *> &rows() { return rows_; }
  double skew_angle() const { return skew_angle_; }

  static double SpacingModelError(double perp_disp, double line_spacing, double line_offset);
  bool FitBaselinesAndFindSkew(bool use_box_bottoms);
  void ParallelizeBaselines(double default_block_skew);
  void SetupBlockParameters() const;
  void PrepareForSplineFitting(ICOORD page_tr, bool remove_noise);
  void FitBaselineSplines(bool enable_splines, bool show_final_rows, Textord *textord);
  void DrawPixSpline(Image pix_in);

 private:
  bool ComputeLineSpacing();
  void ComputeBaselinePositions(const FCOORD &direction, std::vector<double> *positions);
  void EstimateLineSpacing();
  void RefineLineSpacing(const std::vector<double> &positions);
  double FitLineSpacingModel(const std::vector<double> &positions, double m_in, double *m_out,
                             double *c_out, int *index_delta);

  TO_BLOCK *block_;
  std::vector<BaselineRow *> rows_;
  int debug_level_;
  bool non_text_block_;
  // skew_angle() does not consult this flag, so a 0.0 from it can be the untouched start value as
  // well as a level block.
  bool good_skew_angle_ = false;
  double skew_angle_ = 0.0;
  double line_spacing_;
  double line_offset_ = 0.0;
  double model_error_ = 0.0;
};

// The baseline model of a page.
class BaselineDetect {
 public:
  BaselineDetect(int debug_level, const FCOORD &page_skew, TO_BLOCK_LIST *blocks);
  // Frees every block and its rows; the layout blocks, rows and blobs stay.
  ~BaselineDetect();
  // Two detectors with the same block pointers would both free them in their destructors.
  BaselineDetect(const BaselineDetect &) = delete;
  BaselineDetect &operator=(const BaselineDetect &) = delete;

  void ComputeStraightBaselines(bool use_box_bottoms);
  void ComputeBaselineSplinesAndXheights(const ICOORD &page_tr, bool enable_splines,
                                         bool remove_noise, bool show_final_rows, Textord *textord);

  // This is the live vector of owned pointers: a block deleted by the caller but left in it would
  // be freed twice.
  std::vector<BaselineBlock *> &blocks() { return blocks_; }

 private:
  FCOORD page_skew_;
  int debug_level_;
  std::vector<BaselineBlock *> blocks_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_BASELINEDETECT_H_
