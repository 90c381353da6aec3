/*
 * Decides for the rows of a page whether their characters stand on a fixed pitch, and writes the
 * verdict, and for fixed rows the spacing and cell edges, back into them. compute_fixed_pitch_cjk
 * drives the work: it turns blobs into character candidates, finds a first pitch from evenly
 * spaced triples, then repeats merging, settling, re-estimating and fitting until nothing changes
 * or a limit is hit. Rows share evidence through a correlation of pitch with character size, which
 * helps rows with few good samples. Order matters, as fitting leaves join marks for the next merge
 * and settled characters anchor their neighbours' cells.
 */
#include "cjkpitch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "errcode.h"
#include "fixed_pitch.h"
#include "helpers.h"
#include "pitch_params.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// Horizontal gap of two boxes; negative when they overlap.
int x_gap(const TBOX &a, const TBOX &b) {
  // Boxes at 0..10 and 12..20 give 12 - 10 = 2; boxes at 0..10 and 8..20 give 8 - 10 = -2. The
  // order of the arguments makes no difference.
  return std::max(a.left(), b.left()) - std::min(a.right(), b.right());
}

float centre_x(const TBOX &box) {
  return (box.left() + box.right()) / 2.0f;
}

float overlap_fraction(const TBOX &a, const TBOX &b) {
  // Measured against the narrower box, so a small box wholly inside a large one gives 1: 5..10
  // within 0..20 is 5 / 5. Boxes that stand apart give a negative fraction.
  const int width = std::min(a.width(), b.width());
  if (width == 0) {
    return 0.0f;
  }
  return -x_gap(a, b) / static_cast<float>(width);
}

bool mostly_overlaps(const TBOX &a, const TBOX &b) {
  return overlap_fraction(a, b) > 0.9f;
}

bool notably_overlaps(const TBOX &a, const TBOX &b) {
  if (std::min(a.width(), b.width()) == 0) {
    return false;
  }
  // Either test is enough. An overlap of 1 pixel is 0.2 of a box 5 wide and counts, but only 0.05
  // of one 20 wide and does not; 2 pixels count whatever the width.
  return -x_gap(a, b) > 1 || overlap_fraction(a, b) > 0.1f;
}

float centre_distance(const TBOX &a, const TBOX &b) {
  return std::abs(a.left() + a.right() - b.left() - b.right()) / 2.0f;
}

bool fits_pitch(float pitch, const TBOX &a, const TBOX &b) {
  const float tolerance = 0.1f;
  const float limit = pitch * (1.0f + tolerance);
  if (a.width() >= limit || b.width() >= limit || a.height() >= limit || b.height() >= limit) {
    return false;
  }
  const float distance = centre_distance(a, b);
  if (std::abs(distance - pitch) < pitch * tolerance) {
    return true;
  }
  // With variable spaces a wider distance also fits if the bodies alone, half of each width, stay
  // below one pitch. At a pitch of 40, boxes at 0..30 and 60..90 have a distance of 60 and a gap
  // of 30, and 60 - 30 = 30 fits.
  if (textord_space_size_is_variable && distance > pitch && distance < pitch * 2 &&
      distance - x_gap(a, b) < pitch) {
    return true;
  }
  return false;
}

TBOX united_box(TBOX a, const TBOX &b) {
  return a += b;
}

// A cell of the row from left to right x, as tall as box.
TBOX cell_box(float left, float right, const TBOX &box) {
  return TBOX(static_cast<int>(left), box.bottom(), static_cast<int>(right), box.top());
}

} // namespace

void RankSample::sort() {
  std::sort(values_.begin(), values_.end());
  sorted_ = true;
}

double RankSample::quantile(double frac) {
  if (!sorted_) {
    sort();
  }
  const size_t n = values_.size();
  if (n == 0) {
    return 0.0;
  }
  if (n == 1) {
    return values_[0];
  }
  // Ranks run from 0 to n - 1. For the values 1, 2, 3, 10 and a frac of 0.5 the position is 1.5,
  // so the result is 2 * 0.5 + 3 * 0.5 = 2.5.
  const double position = (n - 1) * frac;
  const auto index = static_cast<size_t>(position);
  const double rest = position - index;
  // A frac of 1 lands on the last value, which has no successor to blend with.
  if (index + 1 >= n) {
    return values_[n - 1];
  }
  return values_[index] * (1 - rest) + values_[index + 1] * rest;
}

float RankSample::minimum() {
  if (!sorted_) {
    sort();
  }
  return values_.empty() ? 0.0f : values_[0];
}

void RowChar::Merge(const RowChar &other) {
  // Must come before the boxes are united, as body_box would then already reach over the gap.
  // other has to be the character on the right, because its last blob becomes the last one here.
  widest_gap = std::max(widest_gap, x_gap(body_box, other.body_box));
  box += other.box;
  body_box += other.body_box;
  last_blob = other.last_blob;
  num_blobs += other.num_blobs;
}

float FPRow::height_pitch_ratio() {
  if (good_pitch_samples.size() < 2) {
    return -1.0f;
  }
  return static_cast<float>(char_height / good_pitch_samples.median());
}

void FPRow::Init(TO_ROW *row) {
  ASSERT_HOST(row != nullptr);
  ASSERT_HOST(row->xheight > 0);
  to_row = row;
  // Rows keep this verdict when compute_fixed_pitch_cjk gives up before OutputEstimations.
  to_row->pitch_decision = PD_CORRECTED_PROP;
  BLOBNBOX_IT blob_it(row->blob_list());
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    if (blob->joined() || blob->flow() == BTFT_LEADER) {
      continue;
    }
    const TBOX &box = blob->bounding_box();
    RowChar candidate;
    candidate.box = box;
    candidate.body_box = box;
    candidate.first_blob = blob;
    candidate.last_blob = blob;
    candidate.num_blobs = 1;
    // Blobs that share columns with the latest candidate are taken as parts of one character. Only
    // that candidate is compared, so the blobs have to come from left to right.
    if (!chars.empty() && notably_overlaps(box, chars.back().box)) {
      chars.back().Merge(candidate);
    } else {
      chars.push_back(candidate);
    }
    // Flat shapes such as dashes would pull the height down, so a box 30 wide needs a height above
    // 10 to count. The 0.875 quantile then leans towards full-height characters without following
    // a few outliers.
    if (!box.null_box() && box.height() * 3 > box.width()) {
      height_samples.add(box.height());
    }
  }
  char_height = static_cast<float>(height_samples.quantile(0.875));
}

// Rebuilds the samples from the present candidates, so it has to run again once merging or
// settling has changed boxes or fits. In pass1 a good character on the right is enough for a good
// pitch; later the left one must be good too and the distance within 10% of target_pitch.
void FPRow::EstimatePitch(bool pass1) {
  good_pitch_samples.clear();
  all_pitch_samples.clear();
  good_gap_samples.clear();
  all_gap_samples.clear();
  height_samples.clear();
  if (chars.empty()) {
    return;
  }
  height_samples.add(chars[0].box.height());
  bool left_good = chars[0].is_good();
  int centre0 = static_cast<int>(centre_x(chars[0].box));
  const float min_pitch = char_height * 0.5f;
  for (size_t i = 1; i < chars.size(); ++i) {
    height_samples.add(chars[i].box.height());
    const int centre1 = static_cast<int>(centre_x(chars[i].box));
    const int pitch = centre1 - centre0;
    // Centres no more than half a character height apart give no sample. As pitch is a whole
    // number and min_pitch is not negative, each sample is at least 1, which the assertions below
    // rely on.
    if (pitch > min_pitch) {
      const int gap = std::max(x_gap(chars[i - 1].body_box, chars[i].body_box), 0);
      all_pitch_samples.add(pitch);
      all_gap_samples.add(gap);
      if (chars[i].is_good()) {
        if (pass1 || (left_good && std::abs(target_pitch - pitch) < target_pitch * 0.1f)) {
          good_pitch_samples.add(pitch);
          // Pairs with a box widened to a cell are left out, since the margin around a narrow
          // glyph belongs to its cell. There can thus be good pitches without good gaps, and the
          // gap quantile is then 0.
          if (chars[i - 1].box == chars[i - 1].body_box && chars[i].box == chars[i].body_box) {
            good_gap_samples.add(gap);
          }
        }
        left_good = true;
      } else {
        left_good = false;
      }
    }
    centre0 = centre1;
  }
  char_height = static_cast<float>(height_samples.quantile(0.875));
  if (all_pitch_samples.empty()) {
    pitch_ = 0.0f;
    char_gap = 0.0f;
  } else if (good_pitch_samples.size() < 2) {
    // A single good pitch is too little to go by, so all pairs decide together.
    pitch_ = static_cast<float>(all_pitch_samples.median());
    char_gap = static_cast<float>(all_gap_samples.quantile(0.125));
    ASSERT_HOST(pitch_ > 0.0f);
  } else {
    pitch_ = static_cast<float>(good_pitch_samples.median());
    char_gap = static_cast<float>(good_gap_samples.quantile(0.125));
    ASSERT_HOST(pitch_ > 0.0f);
  }
}

void FPRow::Pass1Analyze() {
  const size_t n = chars.size();
  if (n < 2) {
    return;
  }
  for (size_t i = 2; i < n; ++i) {
    const TBOX &before = chars[i - 2].box;
    const TBOX &middle = chars[i - 1].box;
    const TBOX &after = chars[i].box;
    bool good;
    if (target_pitch > 0) {
      good = fits_pitch(target_pitch, before, middle) && fits_pitch(target_pitch, middle, after);
    } else {
      // Without a target the distance on the left serves as the pitch for the pair on the right.
      // Centres at 20, 60 and 101 give 40 and 41, which agree within 10%.
      good = fits_pitch(centre_distance(before, middle), middle, after);
    }
    if (good) {
      chars[i - 1].pitch_fit = PitchFit::kGood;
    }
  }
  // The end characters are never the middle of a triple, so they take over the verdict beside
  // them.
  chars[0].pitch_fit = chars[1].pitch_fit;
  chars[n - 1].pitch_fit = chars[n - 2].pitch_fit;
}

// With a pitch of 40 and a final neighbour centred at 100, dir 1 gives c = 40 and the cell 40..80,
// while dir -1 gives c = 160 and the cell 120..160. target_pitch must be above 0, or the search
// for a cell would not advance.
void FPRow::FitCellBeside(int i, int dir, bool *crossed, bool *filled) {
  const int n = num_chars();
  const float p = target_pitch;
  // The cell next to the final neighbour on the side dir points to, or a
  // whole number of pitches further when that does not reach character i.
  float c = centre_x(chars[i + dir].box) - dir * 1.5f * p;
  bool skipped = false;
  // If character i ends at 30, left of a first cell 40..80, c moves to 0 and the cell becomes
  // 0..40. After such a jump the character can still be settled, but its fit is not marked good.
  while (dir > 0 ? c > chars[i].box.right() : c < chars[i].box.left()) {
    c -= dir * p;
    skipped = true;
  }
  const TBOX cell = dir > 0 ? cell_box(c, c + p, chars[i].box) : cell_box(c - p, c, chars[i].box);
  // The run of open characters from i away from the neighbour that the
  // cell holds.
  int j = i;
  TBOX united;
  while (j >= 0 && j < n && !chars[j].is_final && mostly_overlaps(cell, chars[j].box) &&
         united_box(united, chars[j].box).height() < p * 1.1f) {
    united += chars[j].box;
    j -= dir;
  }
  // j is now the first character not taken. If it still reaches into the cell, the fit is dropped
  // and filled stays as it was.
  if (j >= 0 && j < n && notably_overlaps(cell, chars[j].box)) {
    // Character j straddles the cell's edge.
    if (!chars[j].is_final) {
      *crossed = true;
    }
    return;
  }
  *filled = true;
  if (j == i - dir) {
    RowChar &ch = chars[i];
    if (!skipped) {
      ch.pitch_fit = PitchFit::kGood;
    }
    // A narrow glyph takes the whole cell as its box, so that later centre distances run from cell
    // to cell. body_box keeps the extent of the blobs.
    if (ch.box.width() <= p * 0.5f) {
      ch.box += cell;
    }
    ch.join_left = false;
    ch.is_final = true;
  } else if (j != i) {
    // Every character of the run but its leftmost joins its left neighbour.
    const int low = std::min(i, j + dir);
    // j + dir is the last character taken. For i = 5, dir = 1 and a run of 5, 4 and 3, j ends at
    // 2, low is 3 and high is 5, so 4 and 5 are marked and MergeFragments folds them into 3.
    const int high = std::max(i, j + dir);
    for (int k = low + 1; k <= high; ++k) {
      chars[k].join_left = true;
    }
  }
}

bool FPRow::Pass2Analyze() {
  const int n = num_chars();
  if (n < 2 || target_pitch == 0.0f) {
    return false;
  }
  bool changed = false;
  for (int i = 0; i < n; ++i) {
    if (chars[i].is_final) {
      continue;
    }
    const PitchFit old_fit = chars[i].pitch_fit;
    bool crossed = false;
    bool filled = false;
    if (i < n - 1 && chars[i + 1].is_final) {
      FitCellBeside(i, 1, &crossed, &filled);
    }
    // Also when the cell on the right has just settled character i: it
    // then changes nothing.
    if (i > 0 && chars[i - 1].is_final) {
      FitCellBeside(i, -1, &crossed, &filled);
    }
    // A cell that fits on one side outweighs a crossing on the other.
    if (crossed && !filled) {
      chars[i].pitch_fit = PitchFit::kBad;
    }
    // A join mark counts as a change because only the next MergeFragments carries it out.
    if (chars[i].pitch_fit != old_fit || chars[i].join_left) {
      changed = true;
    }
  }
  return changed;
}

void FPRow::MergeFragments() {
  // last is the head of the current run. Merging in rising order keeps the argument of Merge on
  // the right, and merged entries are only flagged so that indices hold until the single erase.
  size_t last = 0;
  for (size_t j = 0; j < chars.size(); ++j) {
    // Nothing stands left of the first character to join.
    if (chars[j].join_left && j > 0) {
      chars[last].Merge(chars[j]);
      chars[j].to_delete = true;
      // The united box has a new centre and width, so the old fit no longer applies.
      chars[last].pitch_fit = PitchFit::kUnset;
      chars[j - 1].join_left = false;
    } else {
      last = j;
    }
  }
  chars.erase(
      std::remove_if(chars.begin(), chars.end(), [](const RowChar &ch) { return ch.to_delete; }),
      chars.end());
}

void FPRow::FinalizeLargeChars() {
  const int n = num_chars();
  const float p = target_pitch;
  for (int i = 0; i < n; ++i) {
    RowChar &ch = chars[i];
    if (ch.is_final) {
      continue;
    }
    // Between two settled characters there is nothing left to merge with. The left one may have
    // been settled earlier in this same loop.
    if (i > 0 && i < n - 1 && chars[i - 1].is_final && chars[i + 1].is_final) {
      ch.is_final = true;
      continue;
    }
    const float centre = centre_x(ch.box);
    const TBOX cell = cell_box(centre - 0.5f * p, centre + 0.5f * p, ch.box);
    bool settled = true;
    for (int k : {i - 1, i + 1}) {
      if (k < 0 || k >= n) {
        continue;
      }
      // A neighbour blocks settling if it reaches into the cell, or if it is open and could still
      // be a piece of this character. At a pitch of 40, widths of 30 and 8 with a gap of 1 unite
      // to 39, so both wait.
      if (overlap_fraction(cell, chars[k].box) > 0.1f ||
          (!chars[k].is_final && united_box(ch.box, chars[k].box).width() < p)) {
        settled = false;
      }
    }
    if (settled) {
      ch.is_final = true;
    }
  }
  // Runs after the settling loop so that each fit sees the final state of both neighbours.
  // Opposite verdicts from the two sides, or no settled neighbour, leave the old fit.
  for (int i = 0; i < n; ++i) {
    RowChar &ch = chars[i];
    if (!ch.is_final) {
      continue;
    }
    bool good = false;
    bool bad = false;
    if (i > 0 && chars[i - 1].is_final) {
      (fits_pitch(p, chars[i - 1].box, ch.box) ? good : bad) = true;
    }
    if (i < n - 1 && chars[i + 1].is_final) {
      (fits_pitch(p, ch.box, chars[i + 1].box) ? good : bad) = true;
    }
    if (good && !bad) {
      ch.pitch_fit = PitchFit::kGood;
    } else if (bad && !good) {
      ch.pitch_fit = PitchFit::kBad;
    }
  }
}

void FPRow::OutputEstimations() {
  if (good_pitch_samples.empty()) {
    pitch_ = 0.0f;
    to_row->pitch_decision = PD_CORRECTED_PROP;
    return;
  }
  pitch_ = static_cast<float>(good_pitch_samples.median());
  to_row->fixed_pitch = pitch_;
  // With a pitch of 40, a height of 36 and a gap quantile of 6, kern is min(6, 4) = 4 and
  // body_size becomes 36.
  const float kern = std::min(static_cast<float>(good_gap_samples.quantile(0.125)),
                              std::max(pitch_ - char_height, 0.0f));
  to_row->kern_size = kern;
  to_row->pr_nonsp = kern;
  to_row->body_size = pitch_ - kern;
  const float good = static_cast<float>(good_pitch_samples.size());
  const float all = static_cast<float>(all_pitch_samples.size());
  // Out of 10 samples, 3 good ones leave the row proportional, 5 give PD_CORRECTED_FIXED and 8
  // give PD_DEFINITE_FIXED. A proportional row leaves here with pitch and kern stored but no space
  // fields or cells.
  if (good < all * 0.35f) {
    to_row->pitch_decision = PD_CORRECTED_PROP;
    return;
  }
  to_row->pitch_decision = good > all * 0.75f ? PD_DEFINITE_FIXED : PD_CORRECTED_FIXED;
  to_row->space_size = pitch_;
  to_row->pr_space = pitch_;
  const float min_gap = good_gap_samples.minimum();
  // For a pitch of 40, a smallest gap of 4 and an upper quantile of 8, min_space is 22 and
  // max_nonspace is max(14, 8) = 14, which puts cell_break at 18 unless the x-height is lower.
  to_row->min_space = TruncToInt32((pitch_ + min_gap) * 0.5f);
  to_row->max_nonspace = TruncToInt32(
      std::max(static_cast<double>(pitch_ * 0.25f + min_gap), good_gap_samples.quantile(0.875)));
  const int32_t xheight = TruncToInt32(to_row->xheight);
  const int32_t cell_break = std::min(
      static_cast<int32_t>((static_cast<int64_t>(to_row->max_nonspace) + to_row->min_space) / 2),
      xheight);
  // Gaps inside merged characters must not split words, so they raise max_nonspace and with it
  // space_threshold. cell_break was taken before and is not affected.
  for (const RowChar &ch : chars) {
    to_row->max_nonspace = std::max(to_row->max_nonspace, ch.widest_gap);
  }
  to_row->space_threshold = std::min(
      static_cast<int32_t>((static_cast<int64_t>(to_row->max_nonspace) + to_row->min_space) / 2),
      xheight);
  to_row->used_dm_model = false;

  ICOORDELT_IT cell_it(&to_row->char_cells);
  auto add_edge = [&cell_it](int x) { cell_it.add_after_then_move(new ICOORDELT(x, 0)); };
  add_edge(chars[0].body_box.left());
  int right = chars[0].body_box.right();
  for (size_t i = 1; i < chars.size(); ++i) {
    if ((chars[i - 1].is_final || chars[i].is_final) &&
        x_gap(chars[i - 1].body_box, chars[i].body_box) > cell_break) {
      // A previous right edge of 100, a pitch of 40 and a next box starting at 190 give edges at
      // 101, 141 and 181, then one at the next character.
      add_edge(right + 1);
      // Empty cells every pitch up to the next character; a float right
      // walks on until it reaches it.
      while (right + pitch_ < chars[i].box.left()) {
        right = TruncToInt32(right + pitch_);
        add_edge(right + 1);
      }
      right = chars[i].box.left();
    }
    add_edge((right + chars[i].body_box.left()) / 2);
    right = chars[i].body_box.right();
  }
  add_edge(right + 1);
}

void FPRow::DebugOutputResult(int row_index) {
  if (chars.empty()) {
    return;
  }
  tprintf(
      "Row %d: pitch_decision=%d, fixed_pitch=%f, max_nonspace=%d, space_size=%f, "
      "space_threshold=%d, xheight=%f\n",
      row_index, static_cast<int>(to_row->pitch_decision), to_row->fixed_pitch,
      to_row->max_nonspace, to_row->space_size, to_row->space_threshold, to_row->xheight);
  for (size_t i = 0; i < chars.size(); ++i) {
    const RowChar &ch = chars[i];
    tprintf("Char %u: is_final=%d is_good=%d num_blobs=%d: ", static_cast<unsigned>(i), ch.is_final,
            ch.is_good(), ch.num_blobs);
    tprintf("Bounding box=(%d,%d)->(%d,%d)\n", ch.box.left(), ch.box.bottom(), ch.box.right(),
            ch.box.top());
  }
}

void LocalCorrelation::Sort() {
  std::sort(values_.begin(), values_.end(), float_pair_compare);
  sorted_ = true;
}

float LocalCorrelation::EstimateAt(float x, float r) const {
  ASSERT_HOST(sorted_);
  const float low = x * (1.0f - r);
  const float high = x * (1.0f + r);
  size_t start = 0;
  while (start < values_.size() && values_[start].key < low) {
    ++start;
  }
  size_t end = start;
  while (end < values_.size() && values_[end].key <= high) {
    ++end;
  }
  // No sample is close in size, so all of them decide.
  if (start >= end) {
    start = 0;
    end = values_.size();
  }
  double sum = 0.0;
  int64_t weight = 0;
  for (size_t i = start; i < end; ++i) {
    // Scales each sample in proportion to x. For x = 42, a sample with key 40, value 44 and weight
    // 10 stands for 46.2, and one with 44, 44 and 5 for 42, so the result is (462 + 210) / 15 =
    // 44.8.
    sum += values_[i].weight * x * values_[i].value / values_[i].key;
    weight += values_[i].weight;
  }
  return weight == 0 ? 0.0f : static_cast<float>(sum / weight);
}

FPAnalyzer::FPAnalyzer(ICOORD /*page_tr*/, TO_BLOCK_LIST *port_blocks) {
  TO_BLOCK_IT block_it(port_blocks);
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    TO_BLOCK *block = block_it.data();
    if (!block->row_list.empty()) {
      ASSERT_HOST(block->xheight > 0);
      find_repeated_chars(block, false);
    }
  }
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    TO_ROW_IT row_it(&block_it.data()->row_list);
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      FPRow row;
      // The record keeps a plain pointer to the row, so port_blocks must outlive the analyzer.
      row.Init(row_it.data());
      rows.push_back(row);
      max_row_chars = std::max(max_row_chars, row.num_chars());
    }
  }
}

void FPAnalyzer::EstimatePitch(bool pass1) {
  tall_rows = 0;
  bad_rows = 0;
  LocalCorrelation pitch_height;
  for (FPRow &row : rows) {
    row.EstimatePitch(pass1);
    if (row.good_pitches() > 0) {
      pitch_height.AddSample(row.height() + row.gap(), row.pitch(), row.good_pitches());
      if (row.height_pitch_ratio() > 1.1f) {
        ++tall_rows;
      }
    } else {
      ++bad_rows;
    }
  }
  pitch_height.Sort();
  for (FPRow &row : rows) {
    if (row.good_pitches() >= 5) {
      row.set_target_pitch(row.pitch());
    } else if (row.num_chars() > 1) {
      const float estimate = pitch_height.EstimateAt(row.height() + row.gap());
      // An own pitch of 30 against an estimate of 40 gives way, as does one of 90 at a height of
      // 36, being above 72. Otherwise the row keeps its own pitch.
      row.set_target_pitch(estimate > row.pitch() || row.pitch() > row.height() * 2 ? estimate
                                                                                    : row.pitch());
    }
  }
}

void compute_fixed_pitch_cjk(ICOORD page_tr, TO_BLOCK_LIST *port_blocks) {
  FPAnalyzer analyzer(page_tr, port_blocks);
  std::vector<FPRow> &rows = analyzer.rows;
  if (rows.empty()) {
    return;
  }
  // The first pass has no targets and works from triples alone; the estimate after it supplies the
  // targets that the second pass checks against.
  for (int pass = 0; pass < 2; ++pass) {
    for (FPRow &row : rows) {
      row.Pass1Analyze();
    }
    analyzer.EstimatePitch(true);
  }
  // At least two rows must be neither tall nor bad. Five rows with 2 tall and 2 bad give 5 <= 5
  // and stop here, as does a page with a single row.
  if (static_cast<int>(rows.size()) <= analyzer.tall_rows + analyzer.bad_rows + 1) {
    if (textord_debug_pitch_test) {
      tprintf("Page doesn't seem to contain fixed pitch rows\n");
    }
    return;
  }
  // Ends the loop even if some row keeps changing.
  const unsigned limit = static_cast<unsigned>(analyzer.max_row_chars) + 100;
  unsigned iteration = 0;
  bool any_change;
  do {
    for (FPRow &row : rows) {
      row.MergeFragments();
    }
    for (FPRow &row : rows) {
      row.FinalizeLargeChars();
    }
    analyzer.EstimatePitch(false);
    ++iteration;
    any_change = false;
    for (FPRow &row : rows) {
      if (row.num_chars() > 1 && row.target_pitch_value() != 0.0f && row.Pass2Analyze()) {
        any_change = true;
      }
    }
  } while (any_change && iteration < limit);
  if (textord_debug_pitch_test) {
    tprintf("compute_fixed_pitch_cjk finished after %u iteration (limit=%u)\n", iteration, limit);
  }
  for (FPRow &row : rows) {
    row.OutputEstimations();
  }
  if (textord_debug_pitch_test) {
    tprintf("FPAnalyzer: final result\n");
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].DebugOutputResult(static_cast<int>(i));
    }
  }
}

} // namespace zorvangel
