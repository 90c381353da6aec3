// C_OUTLINE: construction, measurement, editing, edge records and rendering.
#include "coutln.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <leptonica/allheaders.h>

#include "crakedge.h"
#include "errcode.h"
#include "helpers.h"

namespace zorvangel {

const ICOORD C_OUTLINE::step_coords[4] = {ICOORD(-1, 0), ICOORD(0, -1), ICOORD(1, 0), ICOORD(0, 1)};

namespace {

// The direction of a chord of a few steps, as FCOORD::to_direction gives it.
// The chords of the binary offsets span five steps, so a table of the
// directions of every chord that short takes the atan2 out of the loop.
constexpr int kShortChord = 5;
constexpr int kChordSide = 2 * kShortChord + 1;

uint8_t ChordDirection(ICOORD chord) {
  static const std::array<uint8_t, kChordSide *kChordSide> kDirections = [] {
    std::array<uint8_t, kChordSide * kChordSide> directions{};
    for (int y = -kShortChord; y <= kShortChord; ++y) {
      for (int x = -kShortChord; x <= kShortChord; ++x) {
        directions[(y + kShortChord) * kChordSide + x + kShortChord] =
            FCOORD(static_cast<float>(x), static_cast<float>(y)).to_direction();
      }
    }
    return directions;
  }();
  const int x = chord.x();
  const int y = chord.y();
  if (std::abs(x) > kShortChord || std::abs(y) > kShortChord) {
    return FCOORD(chord).to_direction();
  }
  return kDirections[(y + kShortChord) * kChordSide + x + kShortChord];
}

// The transitions along one axis: alternating extremes of the outline that
// differ by more than a threshold.
struct TransitionTracker {
  explicit TransitionTracker(int32_t origin) : max(origin), min(origin), initial(origin) {}

  // A step towards smaller coordinates, arriving at coord.
  void Decrease(int32_t coord, int32_t threshold, int32_t *total) {
    if (looking_for_max && coord < min) {
      min = coord;
    }
    if (looking_for_min && max - coord > threshold) {
      if (looking_for_max) {
        initial = max;
        first_was_max = false;
      }
      ++*total;
      looking_for_max = true;
      looking_for_min = false;
      min = coord;
    }
  }

  // A step towards larger coordinates, arriving at coord.
  void Increase(int32_t coord, int32_t threshold, int32_t *total) {
    if (looking_for_min && coord > max) {
      max = coord;
    }
    if (looking_for_max && coord - min > threshold) {
      if (looking_for_min) {
        initial = min;
        first_was_max = true;
      }
      ++*total;
      looking_for_max = false;
      looking_for_min = true;
      max = coord;
    }
  }

  // The correction for the extreme still open when the outline closes.
  int32_t Closing(int32_t threshold) const {
    if (first_was_max && looking_for_min) {
      return max - initial > threshold ? 1 : -1;
    }
    if (!first_was_max && looking_for_max) {
      return initial - min > threshold ? 1 : -1;
    }
    return 0;
  }

  int32_t max;
  int32_t min;
  int32_t initial;
  bool looking_for_max = true;
  bool looking_for_min = true;
  bool first_was_max = false;
};

bool IsReversal(int8_t dirdiff) {
  return dirdiff == 64 || dirdiff == -64;
}

} // namespace

C_OUTLINE::C_OUTLINE(CRACKEDGE *startpt, ICOORD bot_left, ICOORD top_right, int16_t length)
    : box(bot_left, top_right), start(startpt->pos), stepcount(length) {
  ASSERT_HOST(length >= 0);
  if (length == 0) {
    return;
  }
  steps.assign(step_mem(), 0);
  CRACKEDGE *edgept = startpt;
  for (int16_t stepindex = 0; stepindex < length; stepindex++) {
    set_step(stepindex, edgept->stepdir);
    edgept = edgept->next;
  }
}

C_OUTLINE::C_OUTLINE(ICOORD startpt, DIR128 *new_steps, int16_t length)
    : start(startpt), stepcount(length) {
  ASSERT_HOST(length >= 0);
  steps.assign(step_mem(), 0);
  // Every lattice point visited goes into the box, spurs included; the box
  // starts empty.
  DIR128 lastdir = length > 0 ? new_steps[length - 1] : DIR128();
  DIR128 prevdir = lastdir;
  ICOORD pos = startpt;
  int16_t stepindex = 0;
  for (int16_t srcindex = 0; srcindex < length; stepindex++, srcindex++) {
    box += TBOX(pos, pos);
    DIR128 dir = new_steps[srcindex];
    set_step(stepindex, dir);
    int8_t dirdiff = dir - prevdir;
    pos += step(stepindex);
    if (IsReversal(dirdiff) && stepindex > 0) {
      // The step undoes the one before: both go, and the next step
      // overwrites the earlier one.
      stepindex -= 2;
      prevdir = stepindex >= 0 ? step_dir(stepindex) : lastdir;
    } else {
      prevdir = dir;
    }
  }
  ASSERT_HOST(pos.x() == startpt.x() && pos.y() == startpt.y());
  // A reversal across the start point is removed by moving the start.
  while (stepindex > 1) {
    int8_t dirdiff = step_dir(stepindex - 1) - step_dir(0);
    if (!IsReversal(dirdiff)) {
      break;
    }
    start += step(0);
    stepindex -= 2;
    for (int16_t i = 0; i < stepindex; ++i) {
      set_step(i, step_dir(i + 1));
    }
  }
  stepcount = stepindex;
  ASSERT_HOST(stepcount >= 4);
  clear_unused_steps();
}

C_OUTLINE::C_OUTLINE(C_OUTLINE *srcline, FCOORD rotation) {
  int16_t budget = static_cast<int16_t>(srcline->stepcount * 2);
  if (srcline->stepcount == 0) {
    box = srcline->box;
    box.rotate(rotation);
    return;
  }
  stepcount = budget;
  // Writes a step, growing the buffer if a degenerate rotation ever needs
  // more steps than the budget (the budget check below then fails cleanly).
  auto write_step = [this](int index, DIR128 dir) {
    if (static_cast<size_t>(index / 4) >= steps.size()) {
      steps.resize(index / 4 + 1, 0);
    }
    set_step(static_cast<int16_t>(index), dir);
  };
  int destindex = 0;
  ICOORD destpos;
  for (int iteration = 0; iteration < 2; ++iteration) {
    DIR128 round1 = iteration == 0 ? 32 : 0;
    DIR128 round2 = iteration != 0 ? 32 : 0;
    steps.assign(step_mem(), 0);
    ICOORD pos = srcline->start;
    ICOORD srcpos = srcline->start;
    pos.rotate(rotation);
    start = pos;
    box = TBOX(start, start);
    destindex = 0;
    for (int srcindex = 0; srcindex < srcline->pathlength(); srcindex++) {
      srcpos += srcline->step(srcindex);
      destpos = srcpos;
      destpos.rotate(rotation);
      while (destpos.x() != pos.x() || destpos.y() != pos.y()) {
        DIR128 dir(FCOORD(destpos - pos));
        dir += 64; // the step style
        if (dir.get_dir() % 32 != 0) {
          // A diagonal move becomes two steps.
          write_step(destindex, dir + round1);
          pos += step(destindex);
          destindex++;
          int8_t dirdiff = 0;
          if (destindex < 2 ||
              !IsReversal(dirdiff = step_dir(destindex - 1) - step_dir(destindex - 2))) {
            write_step(destindex, dir + round2);
            pos += step(destindex);
            destindex++;
          } else {
            // The first step reversed the one before: take it back and turn
            // the earlier step instead.
            destindex--;
            pos -= step(destindex);
            pos -= step(destindex - 1);
            write_step(destindex - 1, dir + round2);
            pos += step(destindex - 1);
          }
        } else {
          write_step(destindex, dir);
          pos += step(destindex);
          destindex++;
        }
        while (destindex >= 2 && IsReversal(step_dir(destindex - 1) - step_dir(destindex - 2))) {
          pos -= step(destindex - 1);
          pos -= step(destindex - 2);
          destindex -= 2;
        }
        box += TBOX(destpos, destpos);
      }
    }
    ASSERT_HOST(destpos.x() == start.x() && destpos.y() == start.y());
    while (destindex > 1 && IsReversal(step_dir(destindex - 1) - step_dir(0))) {
      start += step(0);
      destindex -= 2;
      for (int i = 0; i < destindex; ++i) {
        set_step(static_cast<int16_t>(i), step_dir(i + 1));
      }
    }
    if (destindex >= 4) {
      break;
    }
  }
  ASSERT_HOST(destindex <= stepcount);
  stepcount = static_cast<int16_t>(destindex);
  destpos = start;
  for (int i = 0; i < stepcount; ++i) {
    destpos += step(i);
  }
  ASSERT_HOST(destpos.x() == start.x() && destpos.y() == start.y());
  steps.resize(step_mem());
  clear_unused_steps();
}

void C_OUTLINE::FakeOutline(const TBOX &box, C_OUTLINE_LIST *outlines) {
  C_OUTLINE_IT ol_it(outlines);
  auto *outline = new C_OUTLINE;
  outline->box = box;
  outline->start = box.topleft();
  ol_it.add_to_end(outline);
}

void C_OUTLINE::clear_unused_steps() {
  if (stepcount % 4 != 0 && static_cast<size_t>(stepcount / 4) < steps.size()) {
    int used_bits = stepcount % 4 * 2;
    steps[stepcount / 4] &= static_cast<uint8_t>((1 << used_bits) - 1);
  }
}

C_OUTLINE &C_OUTLINE::operator=(const C_OUTLINE &source) {
  if (this == &source) {
    return *this;
  }
  box = source.box;
  start = source.start;
  children.clear();
  children.deep_copy(&source.children, &C_OUTLINE::deep_copy);
  offsets.reset();
  stepcount = source.stepcount;
  if (stepcount > 0) {
    steps = source.steps;
    if (source.offsets != nullptr) {
      offsets.reset(new EdgeOffset[stepcount]);
      std::memcpy(offsets.get(), source.offsets.get(), stepcount * sizeof(EdgeOffset));
    }
  } else {
    steps.clear();
  }
  return *this;
}

int32_t C_OUTLINE::area() const {
  ICOORD pos = start;
  int32_t total = 0;
  for (int stepindex = 0; stepindex < stepcount; stepindex++) {
    ICOORD next_step = step(stepindex);
    if (next_step.x() < 0) {
      total += pos.y();
    } else if (next_step.x() > 0) {
      total -= pos.y();
    }
    pos += next_step;
  }
  C_OUTLINE_IT it(const_cast<C_OUTLINE_LIST *>(&children));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    total += it.data()->area();
  }
  return total;
}

int32_t C_OUTLINE::outer_area() const {
  if (stepcount == 0) {
    return box.area();
  }
  ICOORD pos = start;
  int32_t total = 0;
  for (int stepindex = 0; stepindex < stepcount; stepindex++) {
    ICOORD next_step = step(stepindex);
    if (next_step.x() < 0) {
      total += pos.y();
    } else if (next_step.x() > 0) {
      total -= pos.y();
    }
    pos += next_step;
  }
  return total;
}

int32_t C_OUTLINE::perimeter() const {
  int32_t total_steps = stepcount;
  C_OUTLINE_IT it(const_cast<C_OUTLINE_LIST *>(&children));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    total_steps += it.data()->pathlength();
  }
  return total_steps;
}

int16_t C_OUTLINE::turn_direction() const {
  if (stepcount == 0) {
    return 128;
  }
  DIR128 prevdir = step_dir(stepcount - 1);
  int count = 0;
  for (int stepindex = 0; stepindex < stepcount; stepindex++) {
    DIR128 dir = step_dir(stepindex);
    int8_t dirdiff = dir - prevdir;
    ASSERT_HOST(dirdiff == 0 || dirdiff == 32 || dirdiff == -32);
    count += dirdiff;
    prevdir = dir;
  }
  ASSERT_HOST(count == 128 || count == -128);
  return static_cast<int16_t>(count);
}

int16_t C_OUTLINE::winding_number(ICOORD point) const {
  // The sums of the four steps each packed byte holds.
  struct FourSteps {
    int8_t dx;
    int8_t dy;
  };
  static const std::array<FourSteps, 256> kFourSteps = [] {
    std::array<FourSteps, 256> sums{};
    for (int byte = 0; byte < 256; ++byte) {
      ICOORD sum(0, 0);
      for (int k = 0; k < 4; ++k) {
        sum += step_coords[(byte >> (2 * k)) & 3];
      }
      sums[byte] = {static_cast<int8_t>(sum.x()), static_cast<int8_t>(sum.y())};
    }
    return sums;
  }();
  ICOORD vec = start;
  vec -= point;
  int16_t count = 0;
  int stepindex = 0;
  while (stepindex < stepcount) {
    // A step is tested only from a height of 0 or 1 above the point; within
    // four steps the height moves by at most 3, so a whole byte of steps
    // that starts at 5 or more, or at -4 or less, only moves the vector.
    if ((stepindex & 3) == 0 && stepindex + 4 <= stepcount && (vec.y() >= 5 || vec.y() <= -4)) {
      const FourSteps &sum = kFourSteps[steps[stepindex / 4]];
      vec += ICOORD(sum.dx, sum.dy);
      stepindex += 4;
      continue;
    }
    ICOORD stepvec = step(stepindex);
    if (vec.y() <= 0 && vec.y() + stepvec.y() > 0) {
      // An upward crossing of the horizontal line through the point.
      int32_t cross = vec * stepvec;
      if (cross > 0) {
        count++;
      } else if (cross == 0) {
        return INTERSECTING;
      }
    } else if (vec.y() > 0 && vec.y() + stepvec.y() <= 0) {
      int32_t cross = vec * stepvec;
      if (cross < 0) {
        count--;
      } else if (cross == 0) {
        return INTERSECTING;
      }
    }
    vec += stepvec;
    stepindex++;
  }
  return count;
}

bool C_OUTLINE::operator<(const C_OUTLINE &other) const {
  if (!box.overlap(other.box)) {
    return false;
  }
  if (stepcount == 0) {
    return other.box.contains(this->box);
  }
  // The first point of this path that is off the other decides.
  int16_t count = INTERSECTING;
  ICOORD pos = start;
  for (int stepindex = 0;
       stepindex < stepcount && (count = other.winding_number(pos)) == INTERSECTING; stepindex++) {
    pos += step(stepindex);
  }
  if (count == INTERSECTING) {
    // Every point lies on the other: look from the other side.
    pos = other.start;
    for (int stepindex = 0;
         stepindex < other.stepcount && (count = winding_number(pos)) == INTERSECTING;
         stepindex++) {
      pos += other.step(stepindex);
    }
    return count == INTERSECTING || count == 0;
  }
  return count != 0;
}

bool C_OUTLINE::IsLegallyNested() const {
  if (stepcount == 0) {
    return true;
  }
  int64_t parent_area = outer_area();
  C_OUTLINE_IT it(const_cast<C_OUTLINE_LIST *>(&children));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    const C_OUTLINE *child = it.data();
    if (child->outer_area() * parent_area > 0 || !child->IsLegallyNested()) {
      return false;
    }
  }
  return true;
}

int32_t C_OUTLINE::count_transitions(int32_t threshold) {
  ICOORD pos = start;
  TransitionTracker x(pos.x());
  TransitionTracker y(pos.y());
  int32_t total = 0;
  for (int stepindex = 0; stepindex < stepcount; stepindex++) {
    ICOORD next_step = step(stepindex);
    pos += next_step;
    if (next_step.x() < 0) {
      x.Decrease(pos.x(), threshold, &total);
    } else if (next_step.x() > 0) {
      x.Increase(pos.x(), threshold, &total);
    } else if (next_step.y() < 0) {
      y.Decrease(pos.y(), threshold, &total);
    } else {
      y.Increase(pos.y(), threshold, &total);
    }
  }
  total += x.Closing(threshold);
  total += y.Closing(threshold);
  return total;
}

void C_OUTLINE::reverse() {
  int halfsteps = (stepcount + 1) / 2;
  for (int stepindex = 0; stepindex < halfsteps; stepindex++) {
    int farindex = stepcount - stepindex - 1;
    int near_code = chain_code(stepindex);
    int far_code = chain_code(farindex);
    set_step(static_cast<int16_t>(stepindex), static_cast<int8_t>(far_code ^ 2));
    set_step(static_cast<int16_t>(farindex), static_cast<int8_t>(near_code ^ 2));
  }
}

void C_OUTLINE::move(const ICOORD vec) {
  box.move(vec);
  start += vec;
  C_OUTLINE_IT it(&children);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->move(vec);
  }
}

void C_OUTLINE::RemoveSmallRecursive(int min_size, C_OUTLINE_IT *it) {
  if (box.width() < min_size || box.height() < min_size) {
    ASSERT_HOST(this == it->data());
    delete it->extract(); // this outline goes with all its descendants
  } else if (!children.empty()) {
    C_OUTLINE_IT child_it(&children);
    for (child_it.mark_cycle_pt(); !child_it.cycled_list(); child_it.forward()) {
      C_OUTLINE *child = child_it.data();
      child->RemoveSmallRecursive(min_size, &child_it);
    }
  }
}

namespace {

// The gradient of an 8-bit image at the pixel corner (x, y) (y an image row),
// from the four pixels around it; pixels outside the image count as 255.
void ComputeGradient(const l_uint32 *data, int wpl, int x, int y, int width, int height,
                     ICOORD *gradient) {
  bool x_in = x >= 0 && x < width;
  bool prevx_in = x > 0 && x <= width;
  bool y_in = y >= 0 && y < height;
  bool prevy_in = y > 0 && y <= height;
  const l_uint32 *line = y_in ? data + static_cast<ptrdiff_t>(y) * wpl : nullptr;
  const l_uint32 *prev_line = prevy_in ? data + static_cast<ptrdiff_t>(y - 1) * wpl : nullptr;
  int pix_x_y = x_in && y_in ? GET_DATA_BYTE(line, x) : 255;
  int pix_x_prevy = x_in && prevy_in ? GET_DATA_BYTE(prev_line, x) : 255;
  int pix_prevx_prevy = prevx_in && prevy_in ? GET_DATA_BYTE(prev_line, x - 1) : 255;
  int pix_prevx_y = prevx_in && y_in ? GET_DATA_BYTE(line, x - 1) : 255;
  gradient->set_x(static_cast<int16_t>(pix_x_y + pix_x_prevy - (pix_prevx_y + pix_prevx_prevy)));
  gradient->set_y(static_cast<int16_t>(pix_x_prevy + pix_prevx_prevy - (pix_x_y + pix_prevx_y)));
}

// The strongest edge of an 8-bit image near the pixel corner (x, y) (y an
// image row), across rows (down the column x) or across columns (along the
// row y). The difference at position p is diff_sign times the pixel at p
// minus the one before it, valid for 0 < p < the image's extent that way;
// position start is evaluated, then the search walks each way from it while
// the difference stays positive. The best difference, the sum of its two
// pixels and its position are kept in the outputs.
void FindBestEdge(const l_uint32 *data, int wpl, int width, int height, bool across_rows,
                  int diff_sign, int x, int y, int *best_diff, int *best_sum, int *best_pos) {
  int extent = across_rows ? height : width;
  int other = across_rows ? x : y;
  int other_extent = across_rows ? width : height;
  // True while the difference at pos is positive.
  auto evaluate = [&](int pos) {
    if (pos <= 0 || pos >= extent || other < 0 || other >= other_extent) {
      return false;
    }
    int pixel1;
    int pixel2;
    if (across_rows) {
      const l_uint32 *line = data + static_cast<ptrdiff_t>(pos) * wpl;
      pixel1 = GET_DATA_BYTE(line - wpl, x);
      pixel2 = GET_DATA_BYTE(line, x);
    } else {
      const l_uint32 *line = data + static_cast<ptrdiff_t>(y) * wpl;
      pixel1 = GET_DATA_BYTE(line, pos - 1);
      pixel2 = GET_DATA_BYTE(line, pos);
    }
    int diff = (pixel2 - pixel1) * diff_sign;
    if (diff > *best_diff) {
      *best_diff = diff;
      *best_sum = pixel1 + pixel2;
      *best_pos = pos;
    }
    return diff > 0;
  };
  int start = across_rows ? y : x;
  evaluate(start);
  for (int pos = start + 1; evaluate(pos); ++pos) {
  }
  for (int pos = start - 1; evaluate(pos); --pos) {
  }
}

} // namespace

void C_OUTLINE::ComputeEdgeOffsets(int threshold, Image pix) {
  if (pix == nullptr || pixGetDepth(pix) != 8) {
    return;
  }
  const l_uint32 *data = pixGetData(pix);
  int wpl = pixGetWpl(pix);
  int width = pixGetWidth(pix);
  int height = pixGetHeight(pix);
  bool negative = flag(COUT_INVERSE);
  offsets.reset(stepcount > 0 ? new EdgeOffset[stepcount] : nullptr);
  ICOORD pos = start;
  ICOORD prev_gradient;
  ComputeGradient(data, wpl, pos.x(), height - pos.y(), width, height, &prev_gradient);
  for (int s = 0; s < stepcount; ++s) {
    ICOORD step_vec = step(s);
    ICOORD pt1 = pos;
    pos += step_vec;
    ICOORD pt2 = pos;
    ICOORD next_gradient;
    ComputeGradient(data, wpl, pos.x(), height - pos.y(), width, height, &next_gradient);
    // The gradient across the step is the sum of those at its two ends.
    ICOORD gradient = prev_gradient + next_gradient;
    int best_diff = 0;
    int offset = 0;
    if (pt1.y() == pt2.y() && std::abs(gradient.y()) * 2 >= std::abs(gradient.x())) {
      // Horizontal step: find the strongest vertical edge near it.
      int diff_sign = (pt1.x() > pt2.x()) == negative ? 1 : -1;
      int x = std::min(pt1.x(), pt2.x());
      int y = height - pt1.y();
      int best_sum = 0;
      int best_y = y;
      FindBestEdge(data, wpl, width, height, true, diff_sign, x, y, &best_diff, &best_sum, &best_y);
      offset = diff_sign * (best_sum / 2 - threshold) + (y - best_y) * best_diff;
    } else if (pt1.x() == pt2.x() && std::abs(gradient.x()) * 2 >= std::abs(gradient.y())) {
      // Vertical step: find the strongest horizontal edge near it.
      int diff_sign = (pt1.y() > pt2.y()) == negative ? 1 : -1;
      int x = pt1.x();
      int y = height - std::max(pt1.y(), pt2.y());
      int best_sum = 0;
      int best_x = x;
      FindBestEdge(data, wpl, width, height, false, diff_sign, x, y, &best_diff, &best_sum,
                   &best_x);
      offset = diff_sign * (threshold - best_sum / 2) + (best_x - x) * best_diff;
    }
    offsets[s].offset = static_cast<int8_t>(ClipToRange<int>(offset, -INT8_MAX, INT8_MAX));
    offsets[s].strength = static_cast<uint8_t>(ClipToRange<int>(best_diff, 0, UINT8_MAX));
    if (negative) {
      gradient = -gradient;
    }
    // The gradient direction turned a quarter turn is the edge direction.
    offsets[s].direction =
        static_cast<uint8_t>(FCOORD::binary_angle_plus_pi(gradient.angle()) + 64);
    prev_gradient = next_gradient;
  }
}

void C_OUTLINE::ComputeBinaryOffsets() {
  offsets.reset();
  // Outlines without steps (fake outlines of boxes) have nothing to smooth.
  if (stepcount <= 0) {
    return;
  }
  offsets.reset(new EdgeOffset[stepcount]);
  // The chain codes unpacked once, the window's two steps past either end
  // wrapped round: step s (-2 <= s < stepcount + 2) at codes[s + 2].
  constexpr int kLocalSteps = 1024;
  uint8_t local[kLocalSteps + 4];
  std::vector<uint8_t> heap;
  uint8_t *codes = local;
  if (stepcount > kLocalSteps) {
    heap.resize(static_cast<size_t>(stepcount) + 4);
    codes = heap.data();
  }
  for (int s = 0; s < stepcount; ++s) {
    codes[s + 2] = static_cast<uint8_t>(chain_code(s));
  }
  for (int k = 0; k < 2; ++k) {
    codes[k] = static_cast<uint8_t>(chain_code(wrap_index(k - 2)));
    codes[stepcount + 2 + k] = static_cast<uint8_t>(chain_code(wrap_index(stepcount + k)));
  }
  // A window of five steps: counts and position totals per chain code.
  int dir_counts[4] = {0, 0, 0, 0};
  int pos_totals[4] = {0, 0, 0, 0};
  // Steps of codes 0 and 2 are horizontal: their position across is y.
  auto slide = [&](int s, int increment, ICOORD *pos) {
    const int code = codes[s + 2];
    dir_counts[code] += increment;
    pos_totals[code] += ((code & 1) != 0 ? pos->x() : pos->y()) * increment;
    *pos += step_coords[code];
  };
  ICOORD pos = start;
  ICOORD tail_pos = pos;
  tail_pos -= step_coords[codes[stepcount + 1]];
  tail_pos -= step_coords[codes[stepcount]];
  ICOORD head_pos = tail_pos;
  for (int s = -2; s < 2; ++s) {
    slide(s, 1, &head_pos);
  }
  for (int s = 0; s < stepcount; ++s) {
    slide(s + 2, 1, &head_pos);
    const int dir_index = codes[s + 2];
    int best_diff = 0;
    int offset = 0;
    // Use only steps with a neighbour going the same way, or the middle of
    // a sharp U-turn.
    if (dir_counts[dir_index] >= 2 ||
        (dir_counts[dir_index] == 1 && dir_counts[(dir_index + 3) % 4] == 2 &&
         dir_counts[(dir_index + 1) % 4] == 2)) {
      best_diff = dir_counts[dir_index];
      int edge_pos = (dir_index & 1) != 0 ? pos.x() : pos.y();
      offset = pos_totals[dir_index] - best_diff * edge_pos;
    }
    offsets[s].offset = static_cast<int8_t>(ClipToRange<int>(offset, -INT8_MAX, INT8_MAX));
    offsets[s].strength = static_cast<uint8_t>(ClipToRange<int>(best_diff, 0, UINT8_MAX));
    ICOORD chord = head_pos;
    chord -= tail_pos;
    offsets[s].direction = ChordDirection(chord);
    slide(s - 2, -1, &tail_pos);
    pos += step_coords[dir_index];
  }
}

void C_OUTLINE::render(int left, int top, Image pix) const {
  ICOORD pos = start;
  for (int stepindex = 0; stepindex < stepcount; ++stepindex) {
    ICOORD next_step = step(stepindex);
    // Inverting the row left of every vertical step gives an even-odd fill.
    if (next_step.y() < 0) {
      pixRasterop(pix, 0, top - pos.y(), pos.x() - left, 1, PIX_NOT(PIX_DST), nullptr, 0, 0);
    } else if (next_step.y() > 0) {
      pixRasterop(pix, 0, top - pos.y() - 1, pos.x() - left, 1, PIX_NOT(PIX_DST), nullptr, 0, 0);
    }
    pos += next_step;
  }
}

void C_OUTLINE::render_outline(int left, int top, Image pix) const {
  ICOORD pos = start;
  for (int stepindex = 0; stepindex < stepcount; ++stepindex) {
    ICOORD next_step = step(stepindex);
    int x = pos.x() - left;
    int y = top - pos.y();
    if (next_step.y() < 0) {
      pixSetPixel(pix, x, y, 1);
    } else if (next_step.y() > 0) {
      pixSetPixel(pix, x - 1, y - 1, 1);
    } else if (next_step.x() < 0) {
      pixSetPixel(pix, x - 1, y, 1);
    } else if (next_step.x() > 0) {
      pixSetPixel(pix, x, y - 1, 1);
    }
    pos += next_step;
  }
}

} // namespace zorvangel
