// Fixed-pitch cutting (pitch_sync.h): FPSEGPT and the segment search.
// The stage-by-stage segment search: stage k holds the candidate cuts about
// k pitches from the start of a word, each linked to its best predecessor in
// stage k - 1.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <memory>
#include <vector>

#include "errcode.h"
#include "helpers.h"
#include "pitch_params.h"
#include "pitch_sync.h"
#include "tprintf.h"

namespace zorvangel {

// Cuts a word into cells of nearly equal width by dynamic programming. check_pitch_sync builds one
// list of candidate cuts per stage, and the constructor of each FPSEGPT picks its cheapest
// predecessor from the list before, carrying the width sums along. When no cut of a stage can be
// linked, make_illegal_segment supplies forced ones so that the chain goes on. take_path then
// follows the prev links back from the best end and moves those points to the caller's list. The
// links are plain pointers, so the stage lists must stay alive until then.
FPSEGPT::FPSEGPT(int16_t x) : x(x) {}

// Takes over the totals of a finished cut point. No predecessor is taken from it, so the links of
// the path are not carried over.
FPSEGPT::FPSEGPT(const FPCUTPT *point)
    : faked(point->faked),
      is_end(point->is_end),
      fake_count(point->fake_count),
      mid_cuts(point->mid_cuts),
      x(point->x),
      width_sum(point->width_sum),
      width_sq_sum(point->width_sq_sum),
      cost(point->cost) {}

// Needs a stage of at least 1, since it divides by it. A null prev afterwards means that no
// predecessor was acceptable, and the caller has to discard the point.
FPSEGPT::FPSEGPT(int16_t x, bool faking, int16_t offset, int16_t stage, int16_t pitch,
                 int16_t pitch_error, FPSEGPT_LIST *prev_list)
    : faked(faking), x(x), cost(FLT_MAX) {
  int32_t least_fakes = INT16_MAX;
  FPSEGPT_IT candidate_it(prev_list);
  for (candidate_it.mark_cycle_pt(); !candidate_it.cycled_list(); candidate_it.forward()) {
    FPSEGPT *point = candidate_it.data();
    // Taken before the distance test, so the minimum covers the whole previous stage, even points
    // this cut cannot reach.
    if (point->fake_count < least_fakes) {
      least_fakes = point->fake_count;
    }
    int32_t dist = x - point->x;
    if (dist < pitch - pitch_error || dist > pitch + pitch_error || point->is_end) {
      continue;
    }
    double squares = static_cast<double>(dist) * dist + point->width_sq_sum +
                     static_cast<double>(offset) * offset;
    double sum = point->width_sum + dist;
    double mean = sum / stage;
    // Variance of the widths plus the squared distance of their mean from the pitch. For widths 9
    // and 11 at pitch 10 the squares are 202 and the mean 10, so the cost is 101 - 100 + 0 = 1. An
    // offset enters the squares but not the sum, so an offset of 2 raises this to 3.
    double trial_cost = squares / stage - mean * mean + (mean - pitch) * (mean - pitch);
    // The strict comparison keeps the earlier candidate of the list on a tie.
    if (trial_cost < cost) {
      cost = trial_cost;
      width_sq_sum = squares;
      width_sum = sum;
      prev = point;
      fake_count = static_cast<int16_t>(point->fake_count + faking);
    }
  }
  // A path may have at most one fake more than the least in the previous stage. With a least of 0,
  // a count of 2 cuts the link.
  if (least_fakes + 1 < fake_count) {
    prev = nullptr;
  }
}

namespace {

// Moves the path that ends at best_end out of the stage lists into seg_list,
// left to right.
void take_path(std::vector<std::unique_ptr<FPSEGPT_LIST>> &lattice, int best_stage,
               FPSEGPT *best_end, FPSEGPT_LIST *seg_list) {
  std::vector<FPSEGPT *> path;
  int stage = best_stage;
  while (best_end != nullptr && stage >= 0) {
    FPSEGPT_IT stage_it(lattice[stage].get());
    for (stage_it.mark_cycle_pt(); !stage_it.cycled_list(); stage_it.forward()) {
      if (stage_it.data() == best_end) {
        // Extracting takes the point out of its stage list, so it is not freed with the lattice.
        // The search by address is needed to place an iterator on it.
        path.push_back(stage_it.extract());
        break;
      }
    }
    best_end = best_end->prev;
    --stage;
  }
  // Each link goes back exactly one stage, so the links must run out by stage 0.
  ASSERT_HOST(best_end == nullptr);
  FPSEGPT_IT outseg_it(seg_list);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    outseg_it.add_to_end(*it);
  }
  ASSERT_HOST(!outseg_it.empty());
}

} // namespace

double check_pitch_sync(BLOBNBOX_IT *blob_it, int16_t blob_count, int16_t pitch,
                        int16_t pitch_error, STATS *projection, FPSEGPT_LIST *seg_list) {
  if (pitch < 3) {
    pitch = 3;
  }
  // This bound leaves at least three starting cuts, since their number is pitch - 2 * pitch_error.
  // A pitch of 5 reduces an error of 2 to 1.
  if (pitch_error > (pitch - 3) / 2) {
    pitch_error = static_cast<int16_t>((pitch - 3) / 2);
  }
  // The word's extent.
  BLOBNBOX_IT this_it = *blob_it;
  TBOX this_box = box_next(&this_it);
  const int32_t left_edge = this_box.left();
  TBOX last_box = this_box;
  for (int i = 1; i < blob_count; ++i) {
    last_box = box_next(&this_it);
  }
  const int32_t right_edge = last_box.right();

  std::vector<std::unique_ptr<FPSEGPT_LIST>> lattice;
  lattice.push_back(std::make_unique<FPSEGPT_LIST>());
  {
    FPSEGPT_IT start_it(lattice.back().get());
    // With a left edge of 100, pitch 10 and error 2, the starts are 97 to 102.
    for (int32_t x = left_edge + 3 * pitch_error - pitch + 1; x <= left_edge + pitch_error; ++x) {
      start_it.add_to_end(new FPSEGPT(static_cast<int16_t>(x)));
    }
  }

  // The first stage reaches from the leftmost start plus the shortest cell to the rightmost start
  // plus the longest: 105 to 114 in the same example.
  int32_t min_x = (left_edge + 3 * pitch_error - pitch + 1) + (pitch - pitch_error);
  int32_t max_x = left_edge + pitch_error + pitch + pitch_error;
  const double joined = pitch * pitsync_joined_edge;
  // The walker over the word's boxes: the current box and its index.
  BLOBNBOX_IT walk_it = *blob_it;
  TBOX walk_box = box_next(&walk_it);
  int32_t walk_index = 0;
  FPSEGPT *best_end = nullptr;
  int best_stage = 0;
  double best_cost = FLT_MAX;
  for (int16_t stage = 1;; ++stage) {
    if (max_x > right_edge + pitch - 1 - pitch_error) {
      max_x = right_edge + pitch - 1 - pitch_error;
    }
    // min_x only grows, so the walker never has to go back. The index stops it at the word's last
    // box, as the list goes on with the rest of the row.
    while (walk_box.right() < min_x && walk_index < blob_count - 1) {
      walk_box = box_next(&walk_it);
      ++walk_index;
    }
    FPSEGPT_LIST *prev_list = lattice.back().get();
    auto stage_list = std::make_unique<FPSEGPT_LIST>();
    FPSEGPT_IT seg_it(stage_list.get());
    BLOBNBOX_IT copy_it = walk_it;
    TBOX copy_box = walk_box;
    int32_t copy_index = walk_index;
    // These values make an empty run: its length, -2 + 1 + 1, is 0, so a stage without a new best
    // end skips the centring below.
    int32_t run_start = -1;
    int32_t run_end = -2;
    for (int32_t x = min_x; x <= max_x; ++x) {
      while (x < right_edge && copy_index < blob_count - 1 && copy_box.right() < x) {
        copy_box = box_next(&copy_it);
        ++copy_index;
      }
      const bool has_next = copy_index < blob_count - 1;
      int32_t next_left = INT32_MAX;
      if (has_next) {
        BLOBNBOX_IT peek_it = copy_it;
        next_left = box_next(&peek_it).left();
      }
      const int32_t left = copy_box.left();
      const int32_t right = copy_box.right();
      // A cut is legal near or beyond a box edge, in a gap, or deep inside a wide box. With pitch
      // 20 and the default fraction, a box 40 wide allows cuts 16 to 24 pixels from its left.
      bool legal = x <= left + pitch_error || x >= right - pitch_error || x >= right_edge ||
                   (has_next && x >= next_left) || (x - left > joined && right - x > joined);
      FPSEGPT *point;
      if (legal) {
        int32_t offset = 0;
        if (x - left >= 1 && x - left <= pitch_error) {
          offset = x - left;
        } else if (right - x >= 1 && right - x <= pitch_error && (!has_next || x < next_left)) {
          offset = right - x;
        }
        point = new FPSEGPT(static_cast<int16_t>(x), false, static_cast<int16_t>(offset), stage,
                            pitch, pitch_error, prev_list);
      } else {
        // A cut through a box is charged the projection count of its column, which the constructor
        // squares. Clipping keeps the cast in range.
        int32_t offset = ClipToRange<int32_t>(projection->pile_count(x), 0, INT16_MAX);
        point = new FPSEGPT(static_cast<int16_t>(x), true, static_cast<int16_t>(offset), stage,
                            pitch, pitch_error, prev_list);
      }
      if (point->prev == nullptr) {
        delete point;
        continue;
      }
      seg_it.add_to_end(point);
      if (x >= right_edge - pitch_error) {
        point->is_end = true;
        // best_cost lasts across stages, so a longer path must be strictly cheaper than the
        // shorter ones.
        if (point->cost < best_cost) {
          best_cost = point->cost;
          best_end = point;
          best_stage = stage;
          run_start = run_end = x;
        } else if (point->cost == best_cost && x == run_end + 1) {
          run_end = x;
        }
      }
    }
    if (!stage_list->empty() && run_end - run_start + 1 >= 3) {
      // Of three or more adjacent ends with equal cost the middle one is taken, not the leftmost:
      // a run of 50 to 54 gives 52. best_stage already names this stage.
      const int32_t middle = (run_start + run_end + 1) / 2;
      // A walk of its own: seg_it, made on the list while it was empty,
      // stands on no element.
      FPSEGPT_IT middle_it(stage_list.get());
      for (middle_it.mark_cycle_pt(); !middle_it.cycled_list(); middle_it.forward()) {
        if (middle_it.data()->x == middle) {
          best_end = middle_it.data();
          break;
        }
      }
    }
    if (stage_list->empty()) {
      // Once an end is known, an empty stage finishes the search. Without one the chain has to be
      // forced on.
      if (best_end != nullptr) {
        break;
      }
      make_illegal_segment(prev_list, walk_box, walk_it, stage, pitch, pitch_error,
                           stage_list.get());
    }
    lattice.push_back(std::move(stage_list));
    // The window widens by twice the error at each stage: 105 to 114 becomes 113 to 126.
    min_x += pitch - pitch_error;
    max_x += pitch + pitch_error;
    if (min_x - pitch + pitch_error >= right_edge) {
      break;
    }
  }
  ASSERT_HOST(best_end != nullptr);
  const double sum = best_end->width_sum;
  const double squares = best_end->width_sq_sum;
  take_path(lattice, best_stage, best_end, seg_list);
  // The sum of squared deviations from the mean width, not yet divided by the number of cells.
  // Widths 9 and 11 without offsets give 202 - 400 / 2 = 2.
  double rating = squares - sum * sum / best_stage;
  if (rating < 0) {
    tprintf("Impossible sqsum=%g, mean=%g, total=%d\n", squares, sum, best_stage);
  }
  return rating;
}

void make_illegal_segment(FPSEGPT_LIST *prev_list, TBOX blob_box, BLOBNBOX_IT blob_it,
                          int16_t stage, int16_t pitch, int16_t pitch_error,
                          FPSEGPT_LIST *seg_list) {
  double min_cost = FLT_MAX;
  int32_t min_x = 0;
  int32_t max_x = -1;
  FPSEGPT_IT prev_it(prev_list);
  for (prev_it.mark_cycle_pt(); !prev_it.cycled_list(); prev_it.forward()) {
    FPSEGPT *point = prev_it.data();
    if (point->cost < min_cost) {
      min_cost = point->cost;
      min_x = max_x = point->x;
    } else if (point->cost == min_cost) {
      // Points run from left to right, so min_x and max_x span the cheapest ones. If they lie at
      // 40 and 42, with pitch 10 and error 2, cuts are tried from 48 to 54.
      max_x = point->x;
    }
  }
  // The box walk wraps round a row's list: it may visit each box once.
  int32_t steps_left = blob_it.empty() ? 0 : blob_it.length();
  FPSEGPT_IT seg_it(seg_list);
  for (int32_t x = min_x + pitch - pitch_error; x <= max_x + pitch + pitch_error; ++x) {
    while (blob_box.right() < x && steps_left > 0) {
      blob_box = box_next(&blob_it);
      --steps_left;
    }
    // The distance to the nearer box edge, negative when x is outside the box.
    int32_t offset = std::min(x - blob_box.left(), blob_box.right() - x);
    auto *point =
        new FPSEGPT(static_cast<int16_t>(x), false,
                    static_cast<int16_t>(ClipToRange<int32_t>(offset, INT16_MIN, INT16_MAX)), stage,
                    pitch, pitch_error, prev_list);
    if (point->prev == nullptr) {
      delete point;
      continue;
    }
    ASSERT_HOST(offset >= 0);
    fprintf(stderr, "made fake at %d\n", x);
    seg_it.add_to_end(point);
    // Counted only after construction, so the constructor's limit on fakes sees the predecessor's
    // count without this one.
    point->fake_count++;
    point->faked = true;
  }
}

} // namespace zorvangel
