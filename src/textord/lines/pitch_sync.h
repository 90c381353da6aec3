// Pitch-synchronous segmentation: cutting a stretch of a row into character
// cells of a given pitch, by a stage-by-stage search over candidate cuts or
// by a dynamic programme over every column.
#ifndef ZORVANGEL_TEXTORD_PITCH_SYNC_H_
#define ZORVANGEL_TEXTORD_PITCH_SYNC_H_

#include <cstdint>
#include <vector>

#include "blobbox.h"
#include "intrusivelist.h"
#include "params.h"
#include "statistc.h"

namespace zorvangel {

class FPCUTPT;

// One cut of a segmentation, with the running sums of the best path that
// ends at it.
class FPSEGPT : public ELIST_LINK {
 public:
  FPSEGPT() = default;
  // A start point at column x.
  explicit FPSEGPT(int16_t x);
  // The chosen cut of a cut-point programme.
  explicit FPSEGPT(const FPCUTPT *point);
  // The best reachable successor of prev_list's points at column x, about
  // stage pitches from the start; prev stays null when none is in reach.
  FPSEGPT(int16_t x, bool faking, int16_t offset, int16_t stage, int16_t pitch, int16_t pitch_error,
          FPSEGPT_LIST *prev_list);

  bool faked = false;
  bool is_end = false;
  int16_t fake_count = 0;
  int16_t mid_cuts = 0;
  int32_t x = 0;
  FPSEGPT *prev = nullptr;
  double width_sum = 0.0;
  double width_sq_sum = 0.0;
  double cost = 0.0;
};

// Which columns of a stretch of a projection hold ink (more than zero_count),
// kept forwards and backwards as bits, so that the balance of a cell costs a
// few word operations instead of a walk over its columns.
class InkColumns {
 public:
  // Columns first .. first + count - 1.
  InkColumns(STATS *projection, int16_t zero_count, int32_t first, int32_t count);
  // The number of k >= 0 with left + k < right - k whose columns left + k and
  // right - k differ in ink; both columns must lie in the stretch.
  int32_t Mismatches(int32_t left, int32_t right) const;
  // The ink of the 64 columns from x on rightwards, bit k for column x + k,
  // and leftwards, bit k for column x - k; x must lie in the stretch, and
  // columns past its ends read as empty.
  uint64_t Ahead(int32_t x) const;
  uint64_t Back(int32_t x) const;

 private:
  int32_t first_;
  int32_t count_;
  std::vector<uint64_t> forward_;  // bit k: column first + k
  std::vector<uint64_t> backward_; // bit k: column first + count - 1 - k
};

// What every column of one run of the programme reads: the settings, the
// projection's ink over the run's array and the penalty of each balance
// count, found once instead of once a candidate.
class CutSettings {
 public:
  // The array's columns first .. first + count - 1, for cells of up to
  // pitch + pitch_error columns.
  CutSettings(STATS *projection, int16_t zero_count, int32_t first, int32_t count, int16_t pitch,
              int16_t pitch_error, float projection_scale);
  // The penalty of a balance count, as a candidate's consideration finds it.
  int16_t penalty(int32_t balance) const {
    return balance >= 0 && balance < static_cast<int32_t>(penalties_.size())
               ? penalties_[balance]
               : count_penalty(balance);
  }

  InkColumns ink;
  bool balanced; // a balance factor above 0
  bool fast;     // textord_fast_pitch_test
  // The penalty is never below 0: a cost without it bounds the cost with it.
  bool bounded;
  // Every cell's pairs of columns fit a word of ink each way, with room for
  // the shift from the first candidate to the last.
  bool short_cells;
  float projection_scale;

 private:
  int16_t count_penalty(int32_t balance) const;
  std::vector<int16_t> penalties_;
};

// One column's record in the cut-point programme.
class FPCUTPT {
 public:
  // A start point at x.
  void setup(FPCUTPT *array, int16_t array_origin, STATS *projection, int16_t zero_count,
             int16_t pitch, int16_t x, int16_t offset);
  // Takes the best predecessor within pitch +- pitch_error. settings, when
  // given, were made for the whole array with the same projection, zero
  // count, pitch, error and scale; without the fast test they leave the ink
  // patterns unset, since only that test reads them.
  void assign(FPCUTPT *array, int16_t array_origin, int16_t x, bool faking, bool mid_cut,
              int16_t offset, STATS *projection, float projection_scale, int16_t zero_count,
              int16_t pitch, int16_t pitch_error, const CutSettings *settings = nullptr);
  // Takes the predecessor exactly one pitch back, if it is reachable.
  void assign_cheap(FPCUTPT *array, int16_t array_origin, int16_t x, bool faking, bool mid_cut,
                    int16_t offset, STATS *projection, float projection_scale, int16_t zero_count,
                    int16_t pitch, int16_t pitch_error);

  bool faked = false;
  bool is_end = false;
  int16_t fake_count = 0;
  int16_t cell_count = 0;
  int16_t mid_cuts = 0;
  int32_t x = 0;
  uint32_t back_ink = 0;
  uint32_t ahead_ink = 0;
  FPCUTPT *prev = nullptr;
  double width_sum = 0.0;
  double width_sq_sum = 0.0;
  double cost = 0.0;

 private:
  // Shifts the ink patterns on from the record of column x - 1.
  void follow_ink(FPCUTPT *array, int16_t array_origin, STATS *projection, int16_t zero_count,
                  int16_t pitch);
  // Starts a record at x that has no predecessor yet.
  void reset(int16_t x, bool faking);
  // The path through candidate, of new_cost and the given sums, taken when
  // take is set or when it beats the current one.
  void consider(const FPCUTPT &candidate, bool faking, bool mid_cut, double new_cost,
                double new_sum, double new_squares, bool take);
};

// The stage-by-stage search over one word of blob_count boxes; the cuts go to
// seg_list left to right. Returns the rating of the cut widths.
double check_pitch_sync(BLOBNBOX_IT *blob_it, int16_t blob_count, int16_t pitch,
                        int16_t pitch_error, STATS *projection, FPSEGPT_LIST *seg_list);
// Fills a stage in which no cut is legal with forced cuts.
void make_illegal_segment(FPSEGPT_LIST *prev_list, TBOX blob_box, BLOBNBOX_IT blob_it,
                          int16_t stage, int16_t pitch, int16_t pitch_error,
                          FPSEGPT_LIST *seg_list);

// The cut-point programme guided by blob boxes.
double check_pitch_sync2(BLOBNBOX_IT *blob_it, int16_t blob_count, int16_t pitch,
                         int16_t pitch_error, STATS *projection, int16_t projection_left,
                         int16_t projection_right, float projection_scale,
                         int16_t &occupation_count, FPSEGPT_LIST *seg_list, int16_t start,
                         int16_t end);
// The cut-point programme over the projection alone.
double check_pitch_sync3(int16_t projection_left, int16_t projection_right, int16_t zero_count,
                         int16_t pitch, int16_t pitch_error, STATS *projection,
                         float projection_scale, int16_t &occupation_count, FPSEGPT_LIST *seg_list,
                         int16_t start, int16_t end);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_PITCH_SYNC_H_
