// Fixed-pitch cutting (pitch_sync.h): FPCUTPT and InkColumns.
// The cut-point programme: one record per column of a stretch of a row, each
// holding the best path of roughly pitch-wide cells that ends there.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

#include "errcode.h"
#include "helpers.h"
#include "pitch_params.h"
#include "pitch_sync.h"
#include "rect.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Half a pitch in columns as the ink patterns hold it: at most 32 bits.
int32_t half_pitch(int16_t pitch) {
  return ClipToRange<int32_t>(pitch / 2 - 1, 0, 31);
}

bool inked(STATS *projection, int32_t x, int16_t zero_count) {
  return projection->pile_count(x) > zero_count;
}

int16_t to_int16(double value) {
  if (!(value >= INT16_MIN)) {
    return value > 0 ? INT16_MAX : INT16_MIN;
  }
  return static_cast<int16_t>(std::min(value, static_cast<double>(INT16_MAX)));
}

// The set bits of a word, in plain arithmetic.
int32_t count_bits(uint64_t word) {
  word = word - ((word >> 1) & 0x5555555555555555ull);
  word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
  word = (word + (word >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return static_cast<int32_t>((word * 0x0101010101010101ull) >> 56);
}

// 64 bits of a bit array from bit pos on, bit 0 first; the word after pos's
// must exist.
inline uint64_t bits_at(const uint64_t *bits, int32_t pos) {
  int32_t word = pos >> 6;
  int32_t shift = pos & 63;
  uint64_t result = bits[word] >> shift;
  if (shift != 0) {
    result |= bits[word + 1] << (64 - shift);
  }
  return result;
}

} // namespace

InkColumns::InkColumns(STATS *projection, int16_t zero_count, int32_t first, int32_t count)
    : first_(first),
      count_(std::max(count, 0)),
      // One spare word, so that reading 64 bits never runs off the end.
      forward_(count_ / 64 + 2, 0),
      backward_(forward_.size(), 0) {
  for (int32_t k = 0; k < count_; ++k) {
    if (inked(projection, first_ + k, zero_count)) {
      forward_[k >> 6] |= uint64_t{1} << (k & 63);
      int32_t back = count_ - 1 - k;
      backward_[back >> 6] |= uint64_t{1} << (back & 63);
    }
  }
}

int32_t InkColumns::Mismatches(int32_t left, int32_t right) const {
  int32_t span = right - left;
  int32_t pairs = span > 0 ? (span + 1) / 2 : 0;
  int32_t ahead = left - first_;
  int32_t back = first_ + count_ - 1 - right;
  const uint64_t *forward = forward_.data();
  const uint64_t *backward = backward_.data();
  int32_t result = 0;
  for (int32_t k = 0; k < pairs; k += 64) {
    uint64_t differ = bits_at(forward, ahead + k) ^ bits_at(backward, back + k);
    if (pairs - k < 64) {
      differ &= (uint64_t{1} << (pairs - k)) - 1;
    }
    result += count_bits(differ);
  }
  return result;
}

uint64_t InkColumns::Ahead(int32_t x) const {
  return bits_at(forward_.data(), x - first_);
}

uint64_t InkColumns::Back(int32_t x) const {
  return bits_at(backward_.data(), first_ + count_ - 1 - x);
}

void FPCUTPT::setup(FPCUTPT *array, int16_t array_origin, STATS *projection, int16_t zero_count,
                    int16_t pitch, int16_t x, int16_t offset) {
  const int32_t half = half_pitch(pitch);
  prev = nullptr;
  faked = false;
  is_end = false;
  fake_count = 0;
  cell_count = 0;
  mid_cuts = 0;
  this->x = x;
  width_sum = 0.0;
  width_sq_sum = cost = static_cast<double>(offset) * offset;
  if (x == array_origin) {
    back_ink = 0;
    ahead_ink = 0;
    for (int32_t col = x; col <= x + half; ++col) {
      ahead_ink >>= 1;
      if (inked(projection, col, zero_count)) {
        ahead_ink |= 1u << half;
      }
    }
  } else {
    follow_ink(array, array_origin, projection, zero_count, pitch);
  }
}

void FPCUTPT::follow_ink(FPCUTPT *array, int16_t array_origin, STATS *projection,
                         int16_t zero_count, int16_t pitch) {
  const int32_t half = half_pitch(pitch);
  const FPCUTPT &before = array[x - array_origin - 1];
  const uint64_t mask = (uint64_t{1} << (half + 1)) - 1;
  back_ink = static_cast<uint32_t>((static_cast<uint64_t>(before.back_ink) << 1) & mask);
  if (inked(projection, x, zero_count)) {
    back_ink |= 1;
  }
  ahead_ink = before.ahead_ink >> 1;
  if (inked(projection, x + half, zero_count)) {
    ahead_ink |= 1u << half;
  }
}

inline void FPCUTPT::reset(int16_t new_x, bool faking) {
  x = new_x;
  faked = faking;
  is_end = false;
  prev = nullptr;
  cost = FLT_MAX;
  fake_count = INT16_MAX;
  cell_count = 0;
  mid_cuts = 0;
  width_sum = 0.0;
  width_sq_sum = 0.0;
}

namespace {

// The parts of the cost of the path through candidate to new_x that do not
// depend on the residue: a candidate is often costed with two residues.
struct PathShape {
  PathShape(const FPCUTPT &candidate, int32_t new_x, int16_t pitch) {
    const int32_t dist = new_x - candidate.x;
    cells = candidate.cell_count + 1;
    sum = candidate.width_sum + dist;
    squares = candidate.width_sq_sum + static_cast<double>(dist) * dist;
    const double mean = sum / cells;
    mean_squared = mean * mean;
    deviation = (mean - pitch) * (mean - pitch);
  }
  // The cost with the given residue and the sum of squares it makes, in
  // the order of the whole formula: squares / cells - mean^2 + deviation.
  double cost(int16_t residue, double *new_squares) const {
    *new_squares = squares + static_cast<double>(residue) * residue;
    return *new_squares / cells - mean_squared + deviation;
  }
  int32_t cells;
  double sum;
  double squares;
  double mean_squared;
  double deviation;
};

// The cost of the path through candidate to new_x with the given residue,
// and its sums of widths and squares.
inline double path_cost(const FPCUTPT &candidate, int32_t new_x, int16_t residue, int16_t pitch,
                        double *new_sum, double *new_squares) {
  const PathShape shape(candidate, new_x, pitch);
  *new_sum = shape.sum;
  return shape.cost(residue, new_squares);
}

// offset plus a penalty, held within int16 (the sum of two int16 is exact).
inline int16_t add_penalty(int16_t penalty, int16_t offset) {
  return static_cast<int16_t>(ClipToRange<int32_t>(penalty + offset, INT16_MIN, INT16_MAX));
}

// The penalty of a balance count with the current factor.
int16_t balance_penalty(int32_t balance, float projection_scale) {
  return to_int16(balance * textord_balance_factor / projection_scale);
}

// Whether a penalty can only be 0 or above, so that a residue never falls
// below the offset it is made from.
bool penalty_not_negative(float projection_scale) {
  const double factor = textord_balance_factor;
  return factor <= 0 ||
         (std::isfinite(factor) && projection_scale > 0 && std::isfinite(projection_scale));
}

} // namespace

CutSettings::CutSettings(STATS *projection, int16_t zero_count, int32_t first, int32_t count,
                         int16_t pitch, int16_t pitch_error, float projection_scale)
    : ink(projection, zero_count, first, count),
      balanced(textord_balance_factor > 0),
      fast(textord_fast_pitch_test),
      bounded(penalty_not_negative(projection_scale)),
      projection_scale(projection_scale) {
  short_cells = balanced && !fast && (pitch + pitch_error + 1) / 2 + 2 * pitch_error <= 64;
  if (balanced) {
    // A cell is at most pitch + pitch_error wide; a bit pattern holds at
    // most 32 columns.
    const int32_t most = std::max<int32_t>((pitch + pitch_error + 1) / 2, 32);
    penalties_.resize(static_cast<size_t>(most) + 1);
    for (int32_t balance = 0; balance <= most; ++balance) {
      penalties_[balance] = count_penalty(balance);
    }
  }
}

int16_t CutSettings::count_penalty(int32_t balance) const {
  return balance_penalty(balance, projection_scale);
}

inline void FPCUTPT::consider(const FPCUTPT &candidate, bool faking, bool mid_cut, double new_cost,
                              double new_sum, double new_squares, bool take) {
  if (take || (new_cost < cost && faking + candidate.fake_count <= fake_count)) {
    cost = new_cost;
    width_sum = new_sum;
    width_sq_sum = new_squares;
    prev = const_cast<FPCUTPT *>(&candidate);
    fake_count = static_cast<int16_t>(std::min(faking + candidate.fake_count, INT16_MAX - 1));
    cell_count = static_cast<int16_t>(std::min(candidate.cell_count + 1, INT16_MAX + 0));
    mid_cuts = static_cast<int16_t>(std::min(mid_cut + candidate.mid_cuts, INT16_MAX + 0));
  }
}

void FPCUTPT::assign(FPCUTPT *array, int16_t array_origin, int16_t new_x, bool faking, bool mid_cut,
                     int16_t offset, STATS *projection, float projection_scale, int16_t zero_count,
                     int16_t pitch, int16_t pitch_error, const CutSettings *settings) {
  x = new_x;
  // The settings are read once a run when given, else once a column.
  const bool balanced = settings != nullptr ? settings->balanced : textord_balance_factor > 0;
  const bool fast = settings != nullptr ? settings->fast : textord_fast_pitch_test;
  if (settings == nullptr || fast) {
    follow_ink(array, array_origin, projection, zero_count, pitch);
  }
  reset(new_x, faking);
  const int32_t first = std::max<int32_t>(new_x - pitch - pitch_error, array_origin);
  const int32_t last = new_x - pitch + pitch_error;
  // The cost without a penalty bounds the cost with one from below when
  // the penalty can only be 0 or raise a residue of at least 0 (the cost
  // rises with the residue's square, rounding included); a candidate that
  // cannot beat the best even so needs no balance.
  const bool bounded =
      (settings != nullptr ? settings->bounded : penalty_not_negative(projection_scale)) &&
      (!balanced || offset >= 0);
  // Every candidate's pairs of columns within one word of ink each way:
  // the word back from x serves them all, the word ahead from the first
  // serves each after a shift.
  const bool short_cells = settings != nullptr && settings->short_cells;
  uint64_t ahead = 0;
  uint64_t back = 0;
  if (short_cells) {
    ahead = settings->ink.Ahead(first);
    back = settings->ink.Back(new_x);
  }
  for (int32_t index = first; index <= last; ++index) {
    const FPCUTPT &candidate = array[index - array_origin];
    if (candidate.is_end || candidate.fake_count == INT16_MAX) {
      continue;
    }
    // One that would add too many fakes cannot be taken.
    if (faking + candidate.fake_count > fake_count) {
      continue;
    }
    const PathShape shape(candidate, new_x, pitch);
    double squares = 0.0;
    double new_cost = 0.0;
    // Before a first taker nothing is pruned: every cost beats the start.
    bool costed = false;
    if (bounded && prev != nullptr) {
      new_cost = shape.cost(offset, &squares);
      if (!(new_cost < cost)) {
        continue;
      }
      costed = true;
    }
    int16_t penalty = 0;
    if (balanced) {
      int32_t balance = 0;
      if (fast) {
        balance = count_bits(candidate.ahead_ink ^ back_ink);
      } else if (short_cells) {
        const int32_t span = new_x - index;
        const int32_t pairs = span > 0 ? (span + 1) / 2 : 0;
        uint64_t differ = (ahead >> (index - first)) ^ back;
        if (pairs < 64) {
          differ &= (uint64_t{1} << pairs) - 1;
        }
        balance = count_bits(differ);
      } else if (settings != nullptr) {
        balance = settings->ink.Mismatches(index, new_x);
      } else {
        for (int32_t left = index, right = new_x; left < right; ++left, --right) {
          if (inked(projection, left, zero_count) != inked(projection, right, zero_count)) {
            ++balance;
          }
        }
      }
      penalty = settings != nullptr ? settings->penalty(balance)
                                    : balance_penalty(balance, projection_scale);
    }
    const int16_t residue = add_penalty(penalty, offset);
    if (!costed || residue != offset) {
      new_cost = shape.cost(residue, &squares);
    }
    consider(candidate, faking, mid_cut, new_cost, shape.sum, squares, false);
  }
}

void FPCUTPT::assign_cheap(FPCUTPT *array, int16_t array_origin, int16_t new_x, bool faking,
                           bool mid_cut, int16_t offset, STATS *projection, float projection_scale,
                           int16_t zero_count, int16_t pitch, int16_t /*pitch_error*/) {
  x = new_x;
  follow_ink(array, array_origin, projection, zero_count, pitch);
  reset(new_x, faking);
  const int32_t index = new_x - pitch;
  if (index < array_origin) {
    return;
  }
  const FPCUTPT &candidate = array[index - array_origin];
  if (candidate.is_end || candidate.fake_count == INT16_MAX) {
    return;
  }
  int16_t penalty = 0;
  if (textord_balance_factor > 0) {
    penalty = balance_penalty(count_bits(candidate.ahead_ink ^ back_ink), projection_scale);
  }
  const int16_t residue = add_penalty(penalty, offset);
  double sum;
  double squares;
  const double new_cost = path_cost(candidate, new_x, residue, pitch, &sum, &squares);
  consider(candidate, faking, mid_cut, new_cost, sum, squares, true);
}

namespace {

// The array of records over [left_edge - pitch, right_edge + pitch], with
// the projection's ink over the same columns.
struct CutArray {
  CutArray(int32_t left_edge, int32_t right_edge, int16_t pitch, int16_t pitch_error,
           STATS *projection, int16_t zero_count, float projection_scale)
      : origin(static_cast<int16_t>(left_edge - pitch)),
        cuts(static_cast<size_t>(right_edge - left_edge + 2 * pitch + 1)),
        settings(projection, zero_count, origin, static_cast<int32_t>(cuts.size()), pitch,
                 pitch_error, projection_scale) {}
  FPCUTPT &at(int32_t x) { return cuts[x - origin]; }
  int16_t origin;
  std::vector<FPCUTPT> cuts;
  CutSettings settings;
};

// Start points up to the left edge and a little beyond it.
void set_start_points(CutArray &array, int32_t left_edge, STATS *projection, int16_t zero_count,
                      int16_t pitch, int16_t pitch_error) {
  for (int32_t x = array.origin; x < left_edge; ++x) {
    array.at(x).setup(array.cuts.data(), array.origin, projection, zero_count, pitch,
                      static_cast<int16_t>(x), 0);
  }
  for (int32_t k = 0; k <= pitch_error; ++k) {
    int32_t x = left_edge + k;
    array.at(x).setup(array.cuts.data(), array.origin, projection, zero_count, pitch,
                      static_cast<int16_t>(x), static_cast<int16_t>(k));
  }
}

// The end points, the best end, the path back from it into seg_list and its
// rating; shared by both forms of the programme.
double finish_path(CutArray &array, int32_t right_edge, STATS *projection, float projection_scale,
                   int16_t zero_count, int16_t pitch, int16_t pitch_error,
                   int16_t &occupation_count, FPSEGPT_LIST *seg_list) {
  int32_t best_fake = INT16_MAX;
  int32_t best_count = INT16_MAX;
  double best_cost = INT32_MAX;
  int32_t best_left_x = 0;
  int32_t best_right_x = 0;
  for (int32_t x = right_edge - pitch_error; x < right_edge + pitch; ++x) {
    int32_t offset = x < right_edge ? right_edge - x : 0;
    FPCUTPT &point = array.at(x);
    point.assign(array.cuts.data(), array.origin, static_cast<int16_t>(x), false, false,
                 static_cast<int16_t>(offset), projection, projection_scale, zero_count, pitch,
                 pitch_error, &array.settings);
    point.is_end = true;
    if (point.fake_count + point.cell_count <= best_fake + best_count) {
      if (point.fake_count < best_fake ||
          (point.fake_count == best_fake && point.cost < best_cost)) {
        best_fake = point.fake_count;
        best_count = point.cell_count;
        best_cost = point.cost;
        best_left_x = best_right_x = x;
      } else if (point.fake_count == best_fake && point.cost == best_cost &&
                 x == best_right_x + 1) {
        best_right_x = x;
      }
    }
  }
  ASSERT_HOST(best_fake < INT16_MAX);
  const FPCUTPT *best_end = &array.at((best_left_x + best_right_x) / 2);
  const double squares = best_end->width_sq_sum;
  const double sum = best_end->width_sum;
  occupation_count = -1;
  FPSEGPT_IT seg_it(seg_list);
  for (const FPCUTPT *point = best_end; point != nullptr; point = point->prev) {
    for (int32_t col = point->x - pitch + pitch_error; col < point->x - pitch_error; ++col) {
      if (projection->pile_count(col) > 0) {
        ++occupation_count;
        break;
      }
    }
    seg_it.move_to_first();
    seg_it.add_before_stay_put(new FPSEGPT(point));
  }
  double rating = squares - sum * sum / best_count;
  if (rating < 0) {
    tprintf("Impossible sqsum=%g, mean=%g, total=%d\n", squares, sum, best_count);
  }
  return rating;
}

// pitch at least 3 and the error small enough for a cell to stay wider than
// 2 columns.
void clamp_pitch(int16_t &pitch, int16_t &pitch_error) {
  if (pitch < 3) {
    pitch = 3;
  }
  if (pitch_error > (pitch - 3) / 2) {
    pitch_error = static_cast<int16_t>((pitch - 3) / 2);
  }
}

// The first and last inked columns between left and right; an empty
// stretch trims to one column.
void trim_edges(STATS *projection, int32_t left, int32_t right, int32_t &left_edge,
                int32_t &right_edge) {
  left_edge = left;
  while (projection->pile_count(left_edge) == 0 && left_edge < right) {
    ++left_edge;
  }
  right_edge = right;
  while (projection->pile_count(right_edge) == 0 && right_edge > left_edge) {
    --right_edge;
  }
}

} // namespace

double check_pitch_sync2(BLOBNBOX_IT *blob_it, int16_t blob_count, int16_t pitch,
                         int16_t pitch_error, STATS *projection, int16_t projection_left,
                         int16_t projection_right, float projection_scale,
                         int16_t &occupation_count, FPSEGPT_LIST *seg_list, int16_t start,
                         int16_t end) {
  clamp_pitch(pitch, pitch_error);
  int32_t left_edge;
  int32_t right_edge;
  trim_edges(projection, projection_left, projection_right, left_edge, right_edge);
  ASSERT_HOST(right_edge >= left_edge);
  if (pitsync_linear_version > 3) {
    return check_pitch_sync3(projection_left, projection_right, 0, pitch, pitch_error, projection,
                             projection_scale, occupation_count, seg_list, start, end);
  }
  CutArray array(left_edge, right_edge, pitch, pitch_error, projection, 0, projection_scale);
  set_start_points(array, left_edge, projection, 0, pitch, pitch_error);

  BLOBNBOX_IT this_it = *blob_it;
  TBOX this_box = box_next(&this_it);
  TBOX next_box = box_next(&this_it);
  int32_t blob_index = 1;
  const double joined = pitch * pitsync_joined_edge;
  for (int32_t x = left_edge + pitch_error + 1; x < right_edge - pitch_error; ++x) {
    if (x > this_box.right() + pitch_error && blob_index < blob_count) {
      this_box = next_box;
      next_box = box_next(&this_it);
      ++blob_index;
    }
    bool faking = false;
    bool mid_cut = false;
    int32_t offset;
    if (x <= this_box.left()) {
      offset = 0;
    } else if (x <= this_box.left() + pitch_error) {
      offset = x - this_box.left();
    } else if (x >= this_box.right()) {
      offset = 0;
    } else if (x >= next_box.left() && blob_index < blob_count) {
      offset = std::min(x - next_box.left(), this_box.right() - x);
    } else if (x >= this_box.right() - pitch_error) {
      offset = this_box.right() - x;
    } else if (x - this_box.left() <= joined || this_box.right() - x <= joined) {
      faking = true;
      offset = projection->pile_count(x);
    } else {
      mid_cut = true;
      offset = 0;
    }
    array.at(x).assign(array.cuts.data(), array.origin, static_cast<int16_t>(x), faking, mid_cut,
                       to_int16(offset), projection, projection_scale, 0, pitch, pitch_error,
                       &array.settings);
  }
  if (this_box.right() == textord_test_x && this_box.top() == textord_test_y) {
    for (int32_t x = array.origin; x < right_edge + pitch; ++x) {
      const FPCUTPT &point = array.at(x);
      tprintf("x=%d, C=%g, s=%g, sq=%g, prev=%d\n", point.x, point.cost, point.width_sum,
              point.width_sq_sum, point.prev != nullptr ? point.prev->x : 0);
    }
  }
  return finish_path(array, right_edge, projection, projection_scale, 0, pitch, pitch_error,
                     occupation_count, seg_list);
}

double check_pitch_sync3(int16_t projection_left, int16_t projection_right, int16_t zero_count,
                         int16_t pitch, int16_t pitch_error, STATS *projection,
                         float projection_scale, int16_t &occupation_count, FPSEGPT_LIST *seg_list,
                         int16_t start, int16_t end) {
  const int16_t passed_pitch = pitch;
  clamp_pitch(pitch, pitch_error);
  int32_t left_edge;
  int32_t right_edge;
  trim_edges(projection, projection_left, projection_right, left_edge, right_edge);
  CutArray array(left_edge, right_edge, pitch, pitch_error, projection, zero_count,
                 projection_scale);
  set_start_points(array, left_edge, projection, zero_count, pitch, pitch_error);

  auto empty = [&](int32_t col) { return projection->pile_count(col) <= zero_count; };
  const int32_t first_x = left_edge + pitch_error + 1;
  // Held within a box's span: a run longer than the row, or one reaching
  // back past the projection's first column, acts as any longer one would.
  const int32_t zero_run =
      ClipToRange(TruncToInt32(pitch * pitsync_joined_edge), -kMaxBoxSpan, kMaxBoxSpan);
  int32_t prev_zero = left_edge - 1;
  int32_t next_zero = first_x + zero_run + 1;
  for (int32_t col = first_x + zero_run; col >= first_x; --col) {
    if (empty(col)) {
      next_zero = col;
      break;
    }
  }
  const int32_t cheap_phase = passed_pitch != 0 ? (end - start) % passed_pitch : 0;
  for (int32_t x = first_x; x < right_edge - pitch_error; ++x) {
    bool faking = false;
    bool mid_cut = false;
    int32_t offset = 0;
    if (empty(x)) {
      prev_zero = x;
    } else {
      int32_t k;
      for (k = 1; k <= pitch_error; ++k) {
        if (empty(x + k) || empty(x - k)) {
          break;
        }
      }
      if (k <= pitch_error) {
        offset = k;
      } else {
        int32_t m = pitch_error + 1;
        if (x - prev_zero > zero_run && next_zero - x > zero_run) {
          for (m = 0; m <= pitch_error; ++m) {
            if (projection->local_min(x + m) || projection->local_min(x - m)) {
              break;
            }
          }
        }
        if (m <= pitch_error) {
          mid_cut = true;
          offset = to_int16(
              std::max<double>(m, std::trunc(projection->pile_count(x) / projection_scale)));
        } else {
          faking = true;
          offset = projection->pile_count(x);
        }
      }
    }
    FPCUTPT &point = array.at(x);
    bool cheap = false;
    if ((start != 0 || cheap_phase != 0) && textord_fast_pitch_test && passed_pitch != 0) {
      cheap = cheap_phase < (x - projection_left - start) % passed_pitch;
    }
    if (cheap) {
      point.assign_cheap(array.cuts.data(), array.origin, static_cast<int16_t>(x), faking, mid_cut,
                         to_int16(offset), projection, projection_scale, zero_count, pitch,
                         pitch_error);
    } else {
      point.assign(array.cuts.data(), array.origin, static_cast<int16_t>(x), faking, mid_cut,
                   to_int16(offset), projection, projection_scale, zero_count, pitch, pitch_error,
                   &array.settings);
    }
    const int32_t next_x = x + 1;
    if (next_zero < next_x || next_zero == next_x + zero_run) {
      next_zero = next_x + zero_run + 1;
    }
    if (empty(next_x + zero_run)) {
      next_zero = next_x + zero_run;
    }
  }
  return finish_path(array, right_edge, projection, projection_scale, zero_count, pitch,
                     pitch_error, occupation_count, seg_list);
}

} // namespace zorvangel
