// The cut-point programme against a plain one written out here: every
// column's record kept whole, every candidate tried, every balance walked
// column by column. On random rows both must give the same cuts, sums,
// costs, counts, rating and occupation to the last bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "blobbox.h"
#include "pitch_params.h"
#include "pitch_sync.h"
#include "row_fixture.h"
#include "scoped_setting.h"
#include "statistc.h"

namespace zorvangel {
namespace {

// Saturating conversion to 16 bits, truncating towards zero: 2.9 gives 2 and 40000.0 gives 32767.
// The negated comparison also catches NaN, which comes out as INT16_MIN; casting it directly would
// be undefined.
int16_t ToShort(double value) {
  if (!(value >= INT16_MIN)) {
    return value > 0 ? INT16_MAX : INT16_MIN;
  }
  return static_cast<int16_t>(std::min(value, static_cast<double>(INT16_MAX)));
}

// Clears the lowest set bit on each pass, so binary 1100 goes to 1000 and then 0, giving 2.
int Bits(uint32_t word) {
  int count = 0;
  for (; word != 0; word &= word - 1) {
    ++count;
  }
  return count;
}

// The best path found that ends with a cut at x, linked through prev to the cut one cell earlier.
// The sums and counts cover the whole path, so extending it by a cell needs nothing but this
// record. A fake_count of INT16_MAX marks a column that no path reaches.
struct PlainCut {
  bool faked = false;
  bool is_end = false;
  int fake_count = 0;
  int cell_count = 0;
  int mid_cuts = 0;
  int x = 0;
  int prev = -1; // index into the array
  // Bit k of back_ink stands for column x - k and bit k of ahead_ink for column x + k; a set bit
  // means ink above the zero count.
  uint32_t back_ink = 0;
  uint32_t ahead_ink = 0;
  double width_sum = 0.0;
  double width_sq_sum = 0.0;
  double cost = 0.0;
};

// One column's part of the programme, decided before the search.
struct Column {
  // Adds one to the path's count of fakes, which decides between end cuts before cost does.
  bool faking = false;
  bool mid_cut = false;
  // Distance or ink penalty of cutting here; it is added to the balance penalty and the total is
  // squared into the path's sum.
  int16_t offset = 0;
  // Tries just the predecessor exactly one pitch back instead of the whole range allowed by the
  // pitch error.
  bool cheap = false;
};

// The chosen cuts from left to right, with the spread of their cell widths and the number of cells
// found to hold ink.
struct Result {
  std::vector<FPSEGPT> points;
  double rating = 0.0;
  int16_t occupation = 0;
};

// The programme as the text of its rules reads, settings read at every use.
class PlainProgramme {
 public:
  // The records run from one pitch before left_edge to one pitch after right_edge, both included:
  // edges 0 and 100 with pitch 10 give 121 records, for x from -10 to 110. half_ is the highest
  // bit used in the ink patterns, and its cap of 31 keeps them within 32 bits.
  PlainProgramme(STATS *projection, int zero_count, int pitch, int pitch_error, float scale,
                 int left_edge, int right_edge)
      : projection_(projection),
        zero_count_(zero_count),
        pitch_(pitch),
        error_(pitch_error),
        scale_(scale),
        left_edge_(left_edge),
        right_edge_(right_edge),
        origin_(left_edge - pitch),
        half_(std::clamp(pitch / 2 - 1, 0, 31)),
        cuts_(right_edge - left_edge + 2 * pitch + 1) {
    // A first cut anywhere in the left margin is free. Records must be filled from left to right
    // without gaps, because Follow derives the ink patterns of x from those of x - 1.
    for (int x = origin_; x < left_edge; ++x) {
      Start(x, 0);
    }
    // A first cut may also fall up to the pitch error inside the ink, at the square of its
    // distance: 2 columns in costs 4.
    for (int k = 0; k <= error_; ++k) {
      Start(left_edge + k, k);
    }
  }

  // Strictly above the zero count, so with a count of 1 a single pixel still reads as blank.
  bool Inked(int x) const { return projection_->pile_count(x) > zero_count_; }
  const PlainCut &Record(int x) const { return cuts_[x - origin_]; }

  // Fills the record at x from finished records about one pitch to its left, so calls must go up
  // in x one by one. The record is first reset to unreachable; if no candidate is usable it stays
  // so, and later cuts pass over it.
  void Assign(int x, const Column &column) {
    PlainCut &cut = Follow(x);
    cut.faked = column.faking;
    cut.is_end = false;
    cut.prev = -1;
    cut.cost = FLT_MAX;
    cut.fake_count = INT16_MAX;
    cut.cell_count = 0;
    cut.mid_cuts = 0;
    cut.width_sum = 0.0;
    cut.width_sq_sum = 0.0;
    // The single candidate is stored without comparing costs, so even a NaN cost is kept. The
    // lower bound comes first because At does no range check of its own.
    if (column.cheap) {
      const int p = x - pitch_;
      if (p >= origin_ && Usable(At(p))) {
        Consider(cut, p, column, Bits(At(p).ahead_ink ^ cut.back_ink), true);
      }
      return;
    }
    // With pitch 10, error 2 and x 50 the candidates are 38 to 42. They are tried from the left
    // and a later one needs a strictly lower cost, so the leftmost wins a tie.
    for (int p = std::max(x - pitch_ - error_, origin_); p <= x - pitch_ + error_; ++p) {
      if (!Usable(At(p))) {
        continue;
      }
      int balance = 0;
      // The fast balance compares a fixed number of column pairs, half_ + 1, whatever the distance
      // from p to x.
      if (textord_fast_pitch_test) {
        balance = Bits(At(p).ahead_ink ^ cut.back_ink);
      } else {
        // Walks inwards from both cuts and counts pairs where one side has ink and the other has
        // not. For p 40 and x 50 the pairs run from (40, 50) to (44, 46); the middle column has no
        // partner.
        for (int left = p, right = x; left < right; ++left, --right) {
          balance += Inked(left) != Inked(right) ? 1 : 0;
        }
      }
      Consider(cut, p, column, balance, false);
    }
  }

  // Assigns the last columns as end cuts, picks the best of them and follows prev back to the
  // start. The caller must have assigned the columns up to right_edge - error_ - 1, where this
  // loop takes over.
  Result Finish() {
    int best_fake = INT16_MAX;
    int best_count = INT16_MAX;
    double best_cost = INT32_MAX;
    int best_left = 0;
    int best_right = 0;
    for (int x = right_edge_ - error_; x < right_edge_ + pitch_; ++x) {
      Column column;
      // Ending short of the ink's right edge costs the distance, while ending at or beyond it is
      // free.
      column.offset = static_cast<int16_t>(x < right_edge_ ? right_edge_ - x : 0);
      Assign(x, column);
      PlainCut &cut = At(x);
      // Set after Assign, which clears the flag. The loop runs for more than a pitch, so later
      // columns can reach back to these records, and the flag stops a path from running through an
      // end cut.
      cut.is_end = true;
      // An end cut may not raise the total of fakes and cells; within that, fewer fakes win, then
      // lower cost. An unreachable column cannot win: its fake count is no lower than the initial
      // one, and its cost of FLT_MAX exceeds the initial INT32_MAX.
      if (cut.fake_count + cut.cell_count <= best_fake + best_count) {
        if (cut.fake_count < best_fake || (cut.fake_count == best_fake && cut.cost < best_cost)) {
          best_fake = cut.fake_count;
          best_count = cut.cell_count;
          best_cost = cut.cost;
          best_left = best_right = x;
        } else if (cut.fake_count == best_fake && cut.cost == best_cost && x == best_right + 1) {
          // Extends a run of adjacent, equally good columns; the middle one is used below, so ties
          // at 100 to 104 end the row at 102.
          best_right = x;
        }
      }
    }
    Result result;
    const PlainCut &end = At((best_left + best_right) / 2);
    // The walk looks at the cell before each cut on the path, the first cut included, and the
    // count starts one lower: ink before three of the cuts gives 2.
    result.occupation = -1;
    for (int index = (best_left + best_right) / 2 - origin_; index >= 0;
         index = cuts_[index].prev) {
      const PlainCut &cut = cuts_[index];
      // Leaves out the pitch error at both sides so that ink spilling over from a neighbour does
      // not count. With pitch 10, error 2 and x 50 this looks at columns 42 to 47. Any ink counts
      // here, even at or below the zero count.
      for (int col = cut.x - pitch_ + error_; col < cut.x - error_; ++col) {
        if (projection_->pile_count(col) > 0) {
          ++result.occupation;
          break;
        }
      }
      FPSEGPT point;
      point.faked = cut.faked;
      point.is_end = cut.is_end;
      point.fake_count = static_cast<int16_t>(cut.fake_count);
      point.mid_cuts = static_cast<int16_t>(cut.mid_cuts);
      point.x = cut.x;
      point.width_sum = cut.width_sum;
      point.width_sq_sum = cut.width_sq_sum;
      point.cost = cut.cost;
      // The walk goes from right to left, so inserting at the front leaves the points in reading
      // order.
      result.points.insert(result.points.begin(), point);
    }
    // Sum of squares about the mean width: cells of 10 and 12 without penalties give 244 - 22 * 22
    // / 2 = 2. Squared offsets and balance penalties are part of width_sq_sum and raise the rating
    // too.
    result.rating = end.width_sq_sum - end.width_sum * end.width_sum / best_count;
    return result;
  }

 private:
  PlainCut &At(int x) { return cuts_[x - origin_]; }
  static bool Usable(const PlainCut &cut) { return !cut.is_end && cut.fake_count != INT16_MAX; }

  void Start(int x, int offset) {
    PlainCut &cut = Follow(x);
    // The squared offset goes into the sum as well as the cost, so it stays with any path that
    // begins here.
    cut.width_sq_sum = cut.cost = static_cast<double>(offset) * offset;
  }

  // The record at x with its ink patterns moved on from x - 1.
  PlainCut &Follow(int x) {
    PlainCut &cut = At(x);
    cut.x = x;
    // There is no earlier record to move on from, so the forward pattern is built column by
    // column. The backward one starts empty, which makes the origin and what lies before it count
    // as blank.
    if (x == origin_) {
      cut.back_ink = 0;
      cut.ahead_ink = 0;
      for (int k = 0; k <= half_; ++k) {
        cut.ahead_ink |= Inked(x + k) ? 1u << k : 0u;
      }
    } else {
      const PlainCut &before = At(x - 1);
      // Done in 64 bits because half_ can be 31, and shifting a 32-bit value by 32 is undefined.
      const uint64_t mask = (uint64_t{1} << (half_ + 1)) - 1;
      cut.back_ink =
          static_cast<uint32_t>((uint64_t{before.back_ink} << 1) & mask) | (Inked(x) ? 1u : 0u);
      // The shift drops column x - 1 and the new top bit brings in column x + half_.
      cut.ahead_ink = (before.ahead_ink >> 1) | (Inked(x + half_) ? 1u << half_ : 0u);
    }
    return cut;
  }

  // Extends the path ending at p by one cell and keeps it if it is better than what the record at
  // x holds; take skips that comparison.
  void Consider(PlainCut &cut, int p, const Column &column, int balance, bool take) {
    const PlainCut &from = At(p);
    int16_t penalty = 0;
    // A zero, negative or NaN factor fails this test and leaves no penalty. An infinite one
    // passes, and with a balance of 0 the product is NaN, which ToShort turns into -32768.
    if (textord_balance_factor > 0) {
      penalty = ToShort(balance * textord_balance_factor / scale_);
    }
    // Added as doubles so that a large penalty and a large offset saturate instead of wrapping.
    const int16_t residue = ToShort(static_cast<double>(penalty) + column.offset);
    const int dist = cut.x - from.x;
    const int cells = from.cell_count + 1;
    const double sum = from.width_sum + dist;
    const double squares = from.width_sq_sum + static_cast<double>(dist) * dist +
                           static_cast<double>(residue) * residue;
    const double mean = sum / cells;
    // Variance of the widths, with the residues added in, plus the squared distance of their mean
    // from the pitch. A cell of 12 after one of 10, at pitch 10 without residues, gives 244 / 2 -
    // 11 * 11 + 1 * 1 = 2.
    const double cost = squares / cells - mean * mean + (mean - pitch_) * (mean - pitch_);
    const int fakes = column.faking + from.fake_count;
    // Both conditions must hold: a cheaper path with more fakes loses, and so does one with fewer
    // fakes that is not cheaper. A NaN cost fails the comparison.
    if (take || (cost < cut.cost && fakes <= cut.fake_count)) {
      cut.cost = cost;
      cut.width_sum = sum;
      cut.width_sq_sum = squares;
      cut.prev = p - origin_;
      // Stops one short of INT16_MAX, so a reached record cannot be mistaken for an unreachable
      // one.
      cut.fake_count = std::min(fakes, INT16_MAX - 1);
      cut.cell_count = std::min(cells, INT16_MAX + 0);
      cut.mid_cuts = std::min(column.mid_cut + from.mid_cuts, INT16_MAX + 0);
    }
  }

  STATS *projection_;
  int zero_count_;
  int pitch_;
  int error_;
  float scale_;
  int left_edge_;
  int right_edge_;
  int origin_;
  int half_;
  std::vector<PlainCut> cuts_;
};

// The pitch is raised first because the error's cap depends on it: pitch 10 allows an error of 3,
// pitch 4 none. This keeps candidates to the left of x and leaves at least 3 columns for the
// occupation check.
void Clamp(int &pitch, int &pitch_error) {
  pitch = std::max(pitch, 3);
  pitch_error = std::min(pitch_error, (pitch - 3) / 2);
}

// Narrows the range to its outermost columns with any ink, whatever the zero count. On a blank row
// the bounds stop both loops and the two edges meet at right.
void Trim(STATS *projection, int left, int right, int &left_edge, int &right_edge) {
  left_edge = left;
  while (projection->pile_count(left_edge) == 0 && left_edge < right) {
    ++left_edge;
  }
  right_edge = right;
  while (projection->pile_count(right_edge) == 0 && right_edge > left_edge) {
    --right_edge;
  }
}

// The projection-only form, column rules and all.
Result PlainSync3(int left, int right, int zero_count, int pitch, int pitch_error,
                  STATS *projection, float scale, int start, int end) {
  // Kept from before Clamp, since the phase test below uses the pitch as the caller gave it, which
  // may be below 3.
  const int passed_pitch = pitch;
  Clamp(pitch, pitch_error);
  int left_edge;
  int right_edge;
  Trim(projection, left, right, left_edge, right_edge);
  PlainProgramme programme(projection, zero_count, pitch, pitch_error, scale, left_edge,
                           right_edge);
  auto empty = [&](int col) { return !programme.Inked(col); };
  const int first_x = left_edge + pitch_error + 1;
  const int zero_run = static_cast<int>(pitch * pitsync_joined_edge);
  int prev_zero = left_edge - 1;
  // next_zero is the rightmost blank column from x to x + zero_run, or x + zero_run + 1 if they
  // are all inked. The scan runs downwards, so its first hit is the rightmost.
  int next_zero = first_x + zero_run + 1;
  for (int col = first_x + zero_run; col >= first_x; --col) {
    if (empty(col)) {
      next_zero = col;
      break;
    }
  }
  // The guard avoids a remainder by zero.
  const int phase = passed_pitch != 0 ? (end - start) % passed_pitch : 0;
  for (int x = first_x; x < right_edge - pitch_error; ++x) {
    Column column;
    int offset = 0;
    if (empty(x)) {
      prev_zero = x;
    } else {
      int k = 1;
      // Widens around x until either side meets a blank, so k becomes the distance to the nearest
      // gap. A gap within the pitch error costs that distance.
      while (k <= pitch_error && !empty(x + k) && !empty(x - k)) {
        ++k;
      }
      if (k <= pitch_error) {
        offset = k;
      } else {
        int m = pitch_error + 1;
        // A cut inside a character is considered just where no known blank lies within zero_run on
        // either side. It then needs a local minimum of the projection within the pitch error, x
        // itself included.
        if (x - prev_zero > zero_run && next_zero - x > zero_run) {
          m = 0;
          while (m <= pitch_error && !projection->local_min(x + m) &&
                 !projection->local_min(x - m)) {
            ++m;
          }
        }
        if (m <= pitch_error) {
          column.mid_cut = true;
          // The larger of the distance to the minimum and the scaled ink: a count of 9 at scale 4
          // with m 1 gives 2. A scale of 0 makes the quotient infinite, and ToShort saturates it.
          offset = ToShort(std::max<double>(m, std::trunc(projection->pile_count(x) / scale)));
        } else {
          // No gap and no minimum is near, so the cut counts as a fake and pays for all the ink in
          // its column.
          column.faking = true;
          offset = projection->pile_count(x);
        }
      }
    }
    column.offset = ToShort(offset);
    // With start 3, end 25 and pitch 10 the phase is 2; for left 0, column 14 gives 1 and gets the
    // full search, while column 16 gives 3 and is cheap. The zero test must come before the
    // remainder.
    column.cheap = (start != 0 || phase != 0) && textord_fast_pitch_test && passed_pitch != 0 &&
                   phase < (x - left - start) % passed_pitch;
    programme.Assign(x, column);
    const int next_x = x + 1;
    // Moves the window on by one column. With zero_run 5 and x 20, "none" is 26 and becomes 27,
    // unless column 26 is itself blank and is taken just below.
    if (next_zero < next_x || next_zero == next_x + zero_run) {
      next_zero = next_x + zero_run + 1;
    }
    if (empty(next_x + zero_run)) {
      next_zero = next_x + zero_run;
    }
  }
  return programme.Finish();
}

// The blob-aware form over the boxes of row, first to last.
Result PlainSync2(BLOBNBOX_LIST *blobs, int blob_count, int pitch, int pitch_error,
                  STATS *projection, int left, int right, float scale) {
  Clamp(pitch, pitch_error);
  int left_edge;
  int right_edge;
  Trim(projection, left, right, left_edge, right_edge);
  PlainProgramme programme(projection, 0, pitch, pitch_error, scale, left_edge, right_edge);
  BLOBNBOX_IT blob_it(blobs);
  // One box is read ahead so that the rules can see an overlap with the next one; blob_index
  // counts the boxes up to this_box.
  TBOX this_box = box_next(&blob_it);
  TBOX next_box = box_next(&blob_it);
  int blob_index = 1;
  const double joined = pitch * pitsync_joined_edge;
  for (int x = left_edge + pitch_error + 1; x < right_edge - pitch_error; ++x) {
    // Moves on once x is past the box by more than the pitch error. At the last box the index
    // equals the count, and next_box is no longer consulted.
    if (x > this_box.right() + pitch_error && blob_index < blob_count) {
      this_box = next_box;
      next_box = box_next(&blob_it);
      ++blob_index;
    }
    Column column;
    int offset = 0;
    // The order of the tests matters: the left edge is tried before the right, so in a narrow box
    // a column near both pays its distance from the left.
    if (x <= this_box.left()) {
      offset = 0;
    } else if (x <= this_box.left() + pitch_error) {
      offset = x - this_box.left();
    } else if (x >= this_box.right()) {
      offset = 0;
    } else if (x >= next_box.left() && blob_index < blob_count) {
      // Where the next box begins before this one ends, the cut pays the distance to the nearer of
      // those two edges.
      offset = std::min(x - next_box.left(), this_box.right() - x);
    } else if (x >= this_box.right() - pitch_error) {
      offset = this_box.right() - x;
    } else if (x - this_box.left() <= joined || this_box.right() - x <= joined) {
      // Too close to an edge of the box to be a join between two characters, so the cut is a fake
      // and pays for its ink.
      column.faking = true;
      offset = projection->pile_count(x);
    } else {
      // Far from both edges of a wide box: a cut between joined characters, with no offset.
      column.mid_cut = true;
    }
    column.offset = ToShort(offset);
    programme.Assign(x, column);
  }
  return programme.Finish();
}

// Every field of both lists, the rating and the occupation, exactly.
void ExpectSame(const Result &plain, FPSEGPT_LIST *seg_list, double rating, int16_t occupation,
                const std::string &label) {
  // Lengths come first so that the walk below pairs the points one to one. A failed ASSERT leaves
  // just this function, so callers must test for a fatal failure themselves.
  ASSERT_EQ(seg_list->length(), static_cast<int>(plain.points.size())) << label;
  FPSEGPT_IT seg_it(seg_list);
  for (const FPSEGPT &want : plain.points) {
    const FPSEGPT &got = *seg_it.data();
    ASSERT_EQ(got.x, want.x) << label;
    ASSERT_EQ(got.faked, want.faked) << label << " at " << want.x;
    ASSERT_EQ(got.is_end, want.is_end) << label << " at " << want.x;
    ASSERT_EQ(got.fake_count, want.fake_count) << label << " at " << want.x;
    ASSERT_EQ(got.mid_cuts, want.mid_cuts) << label << " at " << want.x;
    ASSERT_EQ(got.width_sum, want.width_sum) << label << " at " << want.x;
    ASSERT_EQ(got.width_sq_sum, want.width_sq_sum) << label << " at " << want.x;
    ASSERT_EQ(got.cost, want.cost) << label << " at " << want.x;
    seg_it.forward();
  }
  // NaN is not equal to itself, so both ratings must agree on being NaN before their values are
  // compared.
  ASSERT_EQ(std::isnan(rating), std::isnan(plain.rating)) << label;
  if (!std::isnan(rating)) {
    ASSERT_EQ(rating, plain.rating) << label;
  }
  ASSERT_EQ(occupation, plain.occupation) << label;
}

// A random row: blobs of random widths and gaps around a pitch, each
// column's count a random shape (flat, humped, notched), so that cuts meet
// clean gaps, touching characters, minima and solid runs.
struct RandomRow {
  RandomRow(std::mt19937 &rng, int pitch) : projection(-40, 40 + 12 * std::max(pitch, 3) + 200) {
    std::uniform_int_distribution<int> percent(0, 99);
    const int cell = std::max(pitch, 3);
    int x = std::uniform_int_distribution<int>(0, cell)(rng);
    const int limit = projection.get_rangemax() - 40;
    while (x < limit) {
      const int width = std::uniform_int_distribution<int>(1, cell + cell / 2)(rng);
      const int height = std::uniform_int_distribution<int>(1, 12)(rng);
      const int shape = percent(rng) % 3;
      for (int col = x; col < x + width && col < limit; ++col) {
        int count = height;
        if (shape == 1) {
          // Rises from 1 at both ends to a peak in the middle: a width of 5 gives 1, 2, 3, 2, 1.
          count = 1 + std::min(col - x, x + width - 1 - col);
        } else if (shape == 2) {
          // Zero is among the values, so blank columns can appear inside a box.
          count = std::uniform_int_distribution<int>(0, height)(rng);
        }
        projection.add(col, count);
      }
      boxes.emplace_back(x, std::min(x + width, limit));
      // Gaps from none (touching) to over a cell; some boxes overlap.
      int gap = std::uniform_int_distribution<int>(-2, cell + 2)(rng);
      if (percent(rng) < 30) {
        gap = 0;
      }
      // Always moves on by at least one column: a width of 1 with a gap of -2 would otherwise step
      // back.
      x += std::max(width + gap, 1);
    }
    // The bounds can lie inside the inked part or beyond the projection's own range, which starts
    // at -40.
    left = std::uniform_int_distribution<int>(-45, 5)(rng);
    right = limit + std::uniform_int_distribution<int>(-10, 45)(rng);
  }
  STATS projection;
  std::vector<std::pair<int, int>> boxes;
  int left = 0;
  int right = 0;
};

struct Settings {
  bool fast;
  double balance;
};

// One random row of the projection-only form against the plain programme,
// with the settings in force; true when they agree.
bool ProjectionRowMatches(std::mt19937 &rng, const Settings &s, int trial, float scale) {
  // Mostly ordinary pitches; some tiny, some wider than a word of ink.
  int pitch = std::uniform_int_distribution<int>(4, 60)(rng);
  if (trial % 10 == 0) {
    pitch = std::uniform_int_distribution<int>(1, 3)(rng);
  } else if (trial % 10 == 1) {
    pitch = std::uniform_int_distribution<int>(100, 150)(rng);
  }
  const int pitch_error = trial % 7 == 0 ? std::uniform_int_distribution<int>(0, 4)(rng) : 2;
  const int zero_count = trial % 5 == 0 ? 1 : 0;
  RandomRow row(rng, pitch);
  int start = 0;
  int end = 0;
  // Start and end matter to the plain programme just with the fast test on, so half of those
  // trials set them and reach the single-candidate rule.
  if (s.fast && trial % 2 == 0) {
    start = std::uniform_int_distribution<int>(0, pitch)(rng);
    end = start + std::uniform_int_distribution<int>(0, 3 * pitch)(rng);
  }
  std::ostringstream label;
  // Names the inputs of the trial, so that a failure can be traced to its settings and row.
  label << "fast " << s.fast << " balance " << s.balance << " trial " << trial << " pitch " << pitch
        << " error " << pitch_error << " zero " << zero_count << " scale " << scale << " start "
        << start << " end " << end;
  const Result plain = PlainSync3(row.left, row.right, zero_count, pitch, pitch_error,
                                  &row.projection, scale, start, end);
  FPSEGPT_LIST seg_list;
  int16_t occupation = 0;
  const double rating =
      check_pitch_sync3(static_cast<int16_t>(row.left), static_cast<int16_t>(row.right),
                        static_cast<int16_t>(zero_count), static_cast<int16_t>(pitch),
                        static_cast<int16_t>(pitch_error), &row.projection, scale, occupation,
                        &seg_list, static_cast<int16_t>(start), static_cast<int16_t>(end));
  ExpectSame(plain, &seg_list, rating, occupation, label.str());
  // Lets the calling loop stop at the first row that differs.
  return !::testing::Test::HasFatalFailure();
}

TEST(PitchProgramme, ProjectionFormMatchesThePlainProgramme) {
  // One generator with a fixed seed runs through all the trials, so adding or dropping a draw
  // changes the rows that follow.
  std::mt19937 rng(69);
  const Settings settings[] = {{false, 1.0}, {false, 0.0}, {false, 2.5}, {true, 1.0}, {true, 0.0}};
  const float scales[] = {4.0f, 0.3f, 6.6f, 25.0f};
  int rows = 0;
  for (const Settings &s : settings) {
    ScopedSetting fast(textord_fast_pitch_test, s.fast);
    ScopedSetting balance(textord_balance_factor, s.balance);
    for (int trial = 0; trial < 120; ++trial) {
      if (!ProjectionRowMatches(rng, s, trial, scales[trial % 4])) {
        return;
      }
      ++rows;
    }
  }
  // Five settings of 120 trials each; confirms that the loops ran in full.
  EXPECT_EQ(rows, 600);
}

// A scale of 0 or below, or a factor or scale that is not finite, makes
// penalties that can lower a residue: a candidate whose cost without its
// penalty does not beat the best may still win with it, so nothing may be
// pruned on that bound.
TEST(PitchProgramme, ProjectionFormMatchesThePlainProgrammeWithOddScales) {
  std::mt19937 rng(71);
  const Settings settings[] = {{false, 1.0},      {false, 2.5}, {true, 1.0},
                               {false, INFINITY}, {false, NAN}, {true, -1.0}};
  // With a scale of -4 and a factor of 1, a balance of 8 gives a penalty of -2, which cancels an
  // offset of 2.
  const float scales[] = {-4.0f, -0.3f, 0.0f, INFINITY, NAN};
  for (const Settings &s : settings) {
    ScopedSetting fast(textord_fast_pitch_test, s.fast);
    ScopedSetting balance(textord_balance_factor, s.balance);
    for (int trial = 0; trial < 60; ++trial) {
      if (!ProjectionRowMatches(rng, s, trial, scales[trial % 5])) {
        return;
      }
    }
  }
}

// Every record of the array, not only those on the chosen path, after
// assign with a run's settings and after assign without them, against the
// plain programme: costs, sums, counts and predecessors, and the ink
// patterns wherever the fast test reads them.
TEST(PitchProgramme, EveryRecordMatchesThePlainProgramme) {
  std::mt19937 rng(72);
  const Settings settings[] = {{false, 1.0}, {false, 0.0}, {true, 1.0}, {false, 1.5}};
  const float scales[] = {4.0f, 0.3f, -2.0f};
  for (const Settings &s : settings) {
    ScopedSetting fast(textord_fast_pitch_test, s.fast);
    ScopedSetting balance(textord_balance_factor, s.balance);
    for (int trial = 0; trial < 60; ++trial) {
      int pitch = std::uniform_int_distribution<int>(3, 60)(rng);
      if (trial % 6 == 1) {
        pitch = std::uniform_int_distribution<int>(100, 150)(rng);
      }
      int pitch_error = std::uniform_int_distribution<int>(0, 4)(rng);
      // The records are driven directly here, so the limits on pitch and error have to be applied
      // before either side is built.
      Clamp(pitch, pitch_error);
      const int zero_count = trial % 5 == 0 ? 1 : 0;
      const float scale = scales[trial % 3];
      RandomRow row(rng, pitch);
      int left_edge;
      int right_edge;
      Trim(&row.projection, row.left, row.right, left_edge, right_edge);
      PlainProgramme plain(&row.projection, zero_count, pitch, pitch_error, scale, left_edge,
                           right_edge);
      // The same origin and size as in PlainProgramme, so that index i means the same column in
      // all three arrays.
      const int origin = left_edge - pitch;
      const int count = right_edge - left_edge + 2 * pitch + 1;
      const CutSettings run(&row.projection, static_cast<int16_t>(zero_count), origin, count,
                            static_cast<int16_t>(pitch), static_cast<int16_t>(pitch_error), scale);
      std::vector<FPCUTPT> with(count);
      std::vector<FPCUTPT> without(count);
      for (std::vector<FPCUTPT> *cuts : {&with, &without}) {
        // Repeats the start records that the PlainProgramme constructor makes: free in the margin,
        // then paying the distance past left_edge.
        for (int x = origin; x <= left_edge + pitch_error; ++x) {
          const int offset = x < left_edge ? 0 : x - left_edge;
          (*cuts)[x - origin].setup(cuts->data(), static_cast<int16_t>(origin), &row.projection,
                                    static_cast<int16_t>(zero_count), static_cast<int16_t>(pitch),
                                    static_cast<int16_t>(x), static_cast<int16_t>(offset));
        }
      }
      std::uniform_int_distribution<int> percent(0, 99);
      // Runs to the last record without marking end cuts, so later columns can build on those past
      // right_edge as well.
      for (int x = left_edge + pitch_error + 1; x < origin + count; ++x) {
        // Random flags and offsets, large ones among them.
        Column column;
        column.faking = percent(rng) < 15;
        column.mid_cut = !column.faking && percent(rng) < 15;
        column.offset =
            static_cast<int16_t>(percent(rng) < 10 ? std::uniform_int_distribution<int>(0, 400)(rng)
                                                   : std::uniform_int_distribution<int>(0, 4)(rng));
        plain.Assign(x, column);
        for (std::vector<FPCUTPT> *cuts : {&with, &without}) {
          (*cuts)[x - origin].assign(
              cuts->data(), static_cast<int16_t>(origin), static_cast<int16_t>(x), column.faking,
              column.mid_cut, column.offset, &row.projection, scale,
              static_cast<int16_t>(zero_count), static_cast<int16_t>(pitch),
              static_cast<int16_t>(pitch_error), cuts == &with ? &run : nullptr);
        }
        // Compared straight after the column is assigned, before later columns build on it, so a
        // failure names the first column that differs.
        const PlainCut &want = plain.Record(x);
        for (std::vector<FPCUTPT> *cuts : {&with, &without}) {
          const FPCUTPT &got = (*cuts)[x - origin];
          std::ostringstream label;
          label << (cuts == &with ? "with" : "without") << " settings, fast " << s.fast
                << " balance " << s.balance << " trial " << trial << " pitch " << pitch << " error "
                << pitch_error << " scale " << scale << " at " << x;
          ASSERT_EQ(got.x, want.x) << label.str();
          ASSERT_EQ(got.faked, want.faked) << label.str();
          ASSERT_EQ(got.fake_count, want.fake_count) << label.str();
          ASSERT_EQ(got.cell_count, want.cell_count) << label.str();
          ASSERT_EQ(got.mid_cuts, want.mid_cuts) << label.str();
          // Turns the pointer into an index within its own array, with -1 for none, to match the
          // plain record.
          ASSERT_EQ(got.prev == nullptr ? -1 : static_cast<int>(got.prev - cuts->data()), want.prev)
              << label.str();
          ASSERT_EQ(got.width_sum, want.width_sum) << label.str();
          ASSERT_EQ(got.width_sq_sum, want.width_sq_sum) << label.str();
          ASSERT_EQ(got.cost, want.cost) << label.str();
          if (s.fast || cuts == &without) {
            ASSERT_EQ(got.back_ink, want.back_ink) << label.str();
            ASSERT_EQ(got.ahead_ink, want.ahead_ink) << label.str();
          }
        }
      }
    }
  }
}

TEST(PitchProgramme, BlobFormMatchesThePlainProgramme) {
  // The blob-aware form runs only below version 4.
  ScopedSetting version(pitsync_linear_version, 3);
  std::mt19937 rng(70);
  const Settings settings[] = {{false, 1.0}, {false, 0.0}, {true, 1.0}};
  for (const Settings &s : settings) {
    ScopedSetting fast(textord_fast_pitch_test, s.fast);
    ScopedSetting balance(textord_balance_factor, s.balance);
    for (int trial = 0; trial < 80; ++trial) {
      const int pitch = trial % 10 == 1 ? std::uniform_int_distribution<int>(100, 140)(rng)
                                        : std::uniform_int_distribution<int>(3, 50)(rng);
      const float scale = trial % 3 == 0 ? 0.5f : 4.4f;
      RandomRow row(rng, pitch);
      TO_ROW *to_row = NewRow(20.0f, 0);
      for (const auto &[left, right] : row.boxes) {
        AddRectBlob(to_row, left, 0, right, 20);
      }
      BLOBNBOX_LIST *blobs = to_row->blob_list();
      // As many boxes as box_next gives: overlapping blobs come as one.
      int blob_count = 0;
      {
        BLOBNBOX_IT count_it(blobs);
        // The iterator starts at the first element, so the test has to come after the step; a
        // plain while loop would count nothing.
        do {
          box_next(&count_it);
          ++blob_count;
        } while (!count_it.at_first());
      }
      std::ostringstream label;
      label << "fast " << s.fast << " balance " << s.balance << " trial " << trial << " pitch "
            << pitch << " scale " << scale;
      const Result plain =
          PlainSync2(blobs, blob_count, pitch, 2, &row.projection, row.left, row.right, scale);
      BLOBNBOX_IT blob_it(blobs);
      FPSEGPT_LIST seg_list;
      int16_t occupation = 0;
      // Start and end are 0, matching PlainSync2, which has no single-candidate rule.
      const double rating =
          check_pitch_sync2(&blob_it, static_cast<int16_t>(blob_count), static_cast<int16_t>(pitch),
                            2, &row.projection, static_cast<int16_t>(row.left),
                            static_cast<int16_t>(row.right), scale, occupation, &seg_list, 0, 0);
      ExpectSame(plain, &seg_list, rating, occupation, label.str());
      // Freed before the failure check, so the early return does not leak the row.
      delete to_row;
      if (HasFatalFailure()) {
        return;
      }
    }
  }
}

} // namespace
} // namespace zorvangel
