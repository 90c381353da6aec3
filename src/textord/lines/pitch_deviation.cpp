// Functions of fixed_pitch.h: pitch deviation and character cells.
// How far a row deviates from a grid of a trial pitch, and the character
// cells of that pitch.
#include <algorithm>
#include <cmath>

#include "fixed_pitch.h"
#include "pitch_params.h"
#include "pitch_sync.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The number of boxes of the row as box_next gives them.
int16_t count_boxes(BLOBNBOX_LIST *blobs) {
  BLOBNBOX_IT blob_it(blobs);
  int32_t count = 0;
  // The body runs before the first test, so the list must hold at least one box. Both callers
  // return early on an empty row. The walk ends when the iterator wraps to the first element.
  do {
    box_next(&blob_it);
    ++count;
  } while (!blob_it.at_first());
  // A count above 32767 is held at that value, since a plain cast to 16 bits could turn it
  // negative.
  return static_cast<int16_t>(std::min<int32_t>(count, INT16_MAX));
}

void print_points(FPSEGPT_LIST *seg_list) {
  FPSEGPT_IT seg_it(seg_list);
  for (seg_it.mark_cycle_pt(); !seg_it.cycled_list(); seg_it.forward()) {
    if (seg_it.data()->faked) {
      tprintf("(F)");
    }
    tprintf("%d, ", seg_it.data()->x);
  }
  tprintf("\n");
}

// One word segmented the way the version parameter asks.
double segment_word(TO_ROW *row, BLOBNBOX_IT *start_it, int16_t blob_count, float initial_pitch,
                    STATS *projection, int16_t projection_left, int16_t projection_right,
                    bool blob_aware, int16_t start, int16_t end, FPSEGPT_LIST *seg_list) {
  // The segmenters take a whole number of pixels, so 12.8 becomes 12 here. The caller goes on
  // using the unrounded pitch for the cells and word starts.
  const auto pitch = static_cast<int16_t>(initial_pitch);
  if (blob_aware) {
    // Needed only by the signature. The word-by-word measure divides by its own count of segments
    // instead.
    int16_t occupation;
    return check_pitch_sync2(start_it, blob_count, pitch, 2, projection, projection_left,
                             projection_right, row->xheight * textord_projection_scale, occupation,
                             seg_list, start, end);
  }
  return check_pitch_sync(start_it, blob_count, pitch, 2, projection, seg_list);
}

// The word-by-word measure: the deviation, the regularity of the word starts
// and the cells.
float word_by_word_sd(TO_ROW *row, STATS *projection, int16_t projection_left,
                      int16_t projection_right, float space_size, float initial_pitch,
                      float &second, ICOORDELT_LIST *row_cells, bool testing_on, bool blob_aware,
                      int16_t start, int16_t end) {
  BLOBNBOX_LIST *blobs = row->blob_list();
  // The loop below takes a box before it tests anything, so an empty row has to leave here. Ten
  // space sizes serve as a large deviation.
  if (blobs->empty()) {
    second = 0.0f;
    return space_size * 10;
  }
  ICOORDELT_IT cell_it(row_cells);
  BLOBNBOX_IT blob_it(blobs);
  double rating_total = 0.0;
  double start_sum = 0.0;
  int32_t cell_total = 0;
  int32_t start_count = 0;
  int32_t prev_right = INT32_MIN;
  bool first_word = true;
  do {
    // One word: boxes up to a gap of at least the space size.
    BLOBNBOX_IT start_it = blob_it;
    // start_it keeps the position of the word's first box while blob_it moves on, so the segmenter
    // can walk the same blob_count boxes again.
    int16_t blob_count = 0;
    TBOX last_box;
    bool word_end;
    do {
      last_box = box_next(&blob_it);
      ++blob_count;
      // This is tested before peeking: after the last box the iterator has wrapped, and a peek
      // would measure the gap to the row's first box.
      word_end = blob_it.at_first();
      if (!word_end) {
        // The peek uses a copy, so the next box is still there for the next word.
        BLOBNBOX_IT peek_it = blob_it;
        TBOX next_box = box_next(&peek_it);
        word_end = next_box.left() - last_box.right() >= space_size;
      }
    } while (!word_end);
    FPSEGPT_LIST seg_list;
    double rating =
        segment_word(row, &start_it, blob_count, initial_pitch, projection, projection_left,
                     projection_right, blob_aware, start, end, &seg_list);
    // The points include the starting cut, so a word of n points has n - 1 cells.
    const int32_t points = seg_list.length();
    if (testing_on) {
      tprintf("Word ending at (%d,%d), len=%d, sync rating=%g, ", last_box.right(), last_box.top(),
              points - 1, rating);
      print_points(&seg_list);
    }
    FPSEGPT_IT seg_it(&seg_list);
    if (!seg_list.empty()) {
      if (!first_word && prev_right != INT32_MIN) {
        double dist = seg_it.data()->x - prev_right;
        // The gap between two words should be a whole number of pitches. With a pitch of 10 and a
        // distance of 23, the nearest count is 2, the excess is 3, and 9 goes into the sum.
        double cells = std::floor(dist / initial_pitch + 0.5);
        double excess = dist - cells * initial_pitch;
        start_sum += excess * excess;
        ++start_count;
      }
      seg_it.move_to_last();
      // This is the last cut of the word, not the right edge of its last box, so the next distance
      // runs from cut to cut.
      prev_right = seg_it.data()->x;
    }
    first_word = false;
    for (seg_it.mark_cycle_pt(); !seg_it.cycled_list(); seg_it.forward()) {
      const int32_t x = seg_it.data()->x;
      if (cell_it.empty()) {
        cell_it.add_to_end(new ICOORDELT(static_cast<int16_t>(x), 0));
        continue;
      }
      cell_it.move_to_last();
      const int32_t last = cell_it.data()->x();
      // With a last cell at 40 and a pitch of 10, a cut at 47 opens a new cell, one at 43 moves
      // the last cell to 41, and one at 35 or less changes nothing.
      if (x > last + initial_pitch / 2) {
        int32_t cell = last;
        // Filler cells advance by at least a column, whatever the pitch.
        const int32_t step = std::max(static_cast<int32_t>(initial_pitch), 1);
        // From a cell at 40 with a pitch of 10, a cut at 68 first gets fillers at 50 and 60,
        // because 68 is above 55 and 65 but not above 75.
        while (x > cell + 1.5 * initial_pitch && x > cell + step) {
          cell += step;
          cell_it.add_to_end(new ICOORDELT(static_cast<int16_t>(cell), 0));
        }
        cell_it.add_to_end(new ICOORDELT(static_cast<int16_t>(x), 0));
      } else if (x > last - initial_pitch / 2) {
        cell_it.data()->set_x(static_cast<int16_t>((last + x) / 2));
      }
    }
    int32_t weight = 1;
    if (textord_pitch_scalebigwords && points > 3) {
      // Eight points give a weight of 3. The weight multiplies both the rating and the cell count,
      // so a long word counts more without changing the scale of the quotient.
      weight = (points - 2) / 2;
    }
    rating_total += weight * rating;
    cell_total += weight * (points - 1);
  } while (!blob_it.at_first());
  // The root mean square of the excesses. It stays 0 when no second word gave cuts to compare.
  second = start_count > 0 ? static_cast<float>(std::sqrt(start_sum / start_count)) : 0.0f;
  if (cell_total > 0) {
    return static_cast<float>(std::sqrt(rating_total / cell_total));
  }
  return space_size * 10;
}

} // namespace

float compute_pitch_sd(TO_ROW *row, STATS *projection, int16_t projection_left,
                       int16_t projection_right, float space_size, float initial_pitch,
                       float &second, int16_t &mid_cuts, ICOORDELT_LIST *row_cells, bool testing_on,
                       int16_t start, int16_t end) {
  // Bit 2 takes precedence and measures the whole row at once. Bit 1 is looked at only in the
  // word-by-word branch, where it picks check_pitch_sync2 over check_pitch_sync.
  if ((pitsync_linear_version & 2) != 0) {
    int16_t occupation;
    float sd = compute_pitch_sd2(row, projection, projection_left, projection_right, initial_pitch,
                                 occupation, mid_cuts, row_cells, testing_on, start, end);
    // On this branch second carries the occupation, not the word-start deviation, so its meaning
    // depends on the version parameter.
    second = occupation;
    return sd;
  }
  mid_cuts = 0;
  return word_by_word_sd(row, projection, projection_left, projection_right, space_size,
                         initial_pitch, second, row_cells, testing_on,
                         (pitsync_linear_version & 1) != 0, start, end);
}

// Treats the row as one long word, so space_size has no part in it and the fallback deviation is
// ten pitches instead.
float compute_pitch_sd2(TO_ROW *row, STATS *projection, int16_t projection_left,
                        int16_t projection_right, float initial_pitch, int16_t &occupation,
                        int16_t &mid_cuts, ICOORDELT_LIST *row_cells, bool testing_on,
                        int16_t start, int16_t end) {
  mid_cuts = 0;
  BLOBNBOX_LIST *blobs = row->blob_list();
  if (blobs->empty()) {
    occupation = 0;
    return initial_pitch * 10;
  }
  BLOBNBOX_IT blob_it(blobs);
  const int16_t blob_count = count_boxes(blobs);
  FPSEGPT_LIST seg_list;
  double rating = check_pitch_sync2(
      &blob_it, blob_count, static_cast<int16_t>(initial_pitch), 2, projection, projection_left,
      projection_right, row->xheight * textord_projection_scale, occupation, &seg_list, start, end);
  if (testing_on) {
    BLOBNBOX_IT last_it(blobs);
    last_it.move_to_last();
    const TBOX &last_box = last_it.data()->bounding_box();
    tprintf("Row ending at (%d,%d), len=%d, sync rating=%g, ", last_box.right(), last_box.top(),
            seg_list.length() - 1, rating);
    print_points(&seg_list);
  }
  ICOORDELT_IT cell_it(row_cells);
  FPSEGPT_IT seg_it(&seg_list);
  for (seg_it.mark_cycle_pt(); !seg_it.cycled_list(); seg_it.forward()) {
    // Cuts are appended as they come, without the merging and fillers of the word-by-word measure.
    cell_it.add_to_end(new ICOORDELT(static_cast<int16_t>(seg_it.data()->x), 0));
  }
  if (!seg_list.empty()) {
    seg_it.move_to_last();
    mid_cuts = seg_it.data()->mid_cuts;
  }
  // A rating of 48 over an occupation of 12 gives 4, hence a deviation of 2. Zero occupation would
  // divide by zero.
  if (occupation > 0) {
    return static_cast<float>(std::sqrt(rating / occupation));
  }
  return initial_pitch * 10;
}

void print_pitch_sd(TO_ROW *row, STATS *projection, int16_t projection_left,
                    int16_t projection_right, float space_size, float initial_pitch) {
  if (row->blob_list()->empty()) {
    return;
  }
  float second;
  ICOORDELT_LIST cells;
  // The blob-aware segmenter is forced here whatever pitsync_linear_version says, so the figure
  // can differ from that of compute_pitch_sd. The cells are collected only because the function
  // needs a list.
  float word_sd = word_by_word_sd(row, projection, projection_left, projection_right, space_size,
                                  initial_pitch, second, &cells, false, true, 0, 0);
  tprintf("new_sd=%g:sd/p=%g:new_sp_sd=%g:res=%c:", word_sd, word_sd / initial_pitch, second,
          word_sd < textord_words_pitchsd_threshold * initial_pitch ? 'F' : 'P');
  BLOBNBOX_IT blob_it(row->blob_list());
  FPSEGPT_LIST seg_list;
  int16_t occupation;
  double rating = check_pitch_sync2(
      &blob_it, count_boxes(row->blob_list()), static_cast<int16_t>(initial_pitch), 2, projection,
      projection_left, projection_right, row->xheight * textord_projection_scale, occupation,
      &seg_list, 0, 0);
  // An occupation of 0 or 1 leaves the rating as it is, which also avoids a division by zero.
  if (occupation > 1) {
    rating /= occupation;
  }
  double row_sd = std::sqrt(rating);
  const char *verdict;
  if (row_sd < textord_words_pitchsd_threshold * initial_pitch) {
    // For a pitch of 20 and the default thresholds, a deviation below 0.32 gives DF, below 0.8 MF,
    // below 1.8 MP, and anything else DP. An all-caps row gets no better than MF.
    verdict = row_sd < textord_words_def_fixed * initial_pitch && !row->all_caps ? "DF" : "MF";
  } else {
    verdict = row_sd < textord_words_def_prop * initial_pitch ? "MP" : "DP";
  }
  tprintf("row_sd=%g:sd/p=%g:res=%c:N=%d:res2=%s,init pitch=%g, row_pitch=%g, all_caps=%d\n",
          row_sd, row_sd / initial_pitch,
          row_sd < textord_words_pitchsd_threshold * initial_pitch ? 'F' : 'P', occupation, verdict,
          initial_pitch, row->fixed_pitch, row->all_caps);
}

} // namespace zorvangel
