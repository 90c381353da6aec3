/*
 * Cuts outlines at the vertical line x = chop_coord into left and right outlines. An outline whose
 * box lies clearly to one side moves over whole; another is walked into fragments that start and
 * end on the line. A fragment is listed as two linked entries, a head that owns the steps and a
 * stepless tail, sorted by height on the line. Neighbouring entries are then joined by added
 * vertical steps until the loops close. The split functions own the outlines they are given, which
 * end up in a destination list or are deleted.
 */
#include "fpchop.h"

#include <cstdlib>

#include "edgloop.h"
#include "errcode.h"
#include "stepblob.h"

namespace zorvangel {

// Step values of a fragment: the chain code times 32.
constexpr int16_t kStepDown = 32;
constexpr int16_t kStepUp = 96;

C_OUTLINE_FRAG::C_OUTLINE_FRAG(ICOORD start_pt, ICOORD end_pt, C_OUTLINE *src_outline,
                               int16_t start_index, int16_t end_index)
    : start(start_pt), end(end_pt), chop_y(start_pt.y()) {
  int32_t length = src_outline->pathlength();
  // A negative difference means the run wraps past the end of the loop. With length 20, start 15
  // and end 5, -10 becomes 10 steps: five from 15 to 19, then five from 0 to 4. Equal indices give
  // 0 and fail the assert.
  stepcount = end_index - start_index;
  if (stepcount < 0) {
    stepcount += length;
  }
  ASSERT_HOST(stepcount > 0);
  steps.reset(new DIR128[stepcount]);
  if (end_index > start_index) {
    for (int index = start_index; index < end_index; ++index) {
      steps[index - start_index] = src_outline->step_dir(index);
    }
  } else {
    int len = length - start_index;
    for (int index = start_index; index < length; ++index) {
      steps[index - start_index] = src_outline->step_dir(index);
    }
    for (int index = 0; index < end_index; ++index) {
      steps[index + len] = src_outline->step_dir(index);
    }
  }
  linked_end = nullptr;
}

// Makes the tail entry, which has no steps and stands for the far end of the fragment at height
// tail_y. The link is one way here; the caller must set head->linked_end.
C_OUTLINE_FRAG::C_OUTLINE_FRAG(C_OUTLINE_FRAG *head, int16_t tail_y)
    : start(head->start), end(head->end), linked_end(head), chop_y(tail_y) {}

C_OUTLINE_FRAG &C_OUTLINE_FRAG::operator=(const C_OUTLINE_FRAG &src) {
  start = src.start;
  end = src.end;
  chop_y = src.chop_y;
  stepcount = src.stepcount;
  // The steps are copied because each entry owns its array. linked_end is not assigned, so the
  // target keeps its own partner.
  if (src.steps != nullptr) {
    steps.reset(new DIR128[stepcount]);
    for (int32_t i = 0; i < stepcount; ++i) {
      steps[i] = src.steps[i];
    }
  } else {
    steps.reset();
  }
  return *this;
}

// Runs straight from end back to start, which must share an x. A start at y 10 and an end at y 4
// add 6 up steps. Returns null if the loop would exceed kMaxLoopLength, so callers must check.
C_OUTLINE *C_OUTLINE_FRAG::close() {
  ASSERT_HOST(start.x() == end.x());
  int32_t fake_count = start.y() - end.y();
  int16_t fake_step = kStepUp;
  if (fake_count < 0) {
    fake_count = -fake_count;
    fake_step = kStepDown;
  }
  int32_t total = stepcount + fake_count;
  if (total > kMaxLoopLength) {
    return nullptr;
  }
  std::unique_ptr<DIR128[]> new_steps(new DIR128[total]);
  for (int32_t i = 0; i < stepcount; ++i) {
    new_steps[i] = steps[i];
  }
  for (int32_t i = 0; i < fake_count; ++i) {
    new_steps[stepcount + i] = fake_step;
  }
  return new C_OUTLINE(start, new_steps.get(), static_cast<int16_t>(total));
}

// Takes ownership of blob, which may be null; then just the outlines waiting in right_coutlines
// are cut. These are split again at the new coordinate, so a caller can carry the right list from
// one chop to the next.
void split_to_blob(BLOBNBOX *blob, int16_t chop_coord, float pitch_error,
                   C_OUTLINE_LIST *left_coutlines, C_OUTLINE_LIST *right_coutlines) {
  C_BLOB *real_cblob = nullptr;
  if (blob != nullptr) {
    real_cblob = blob->remove_cblob();
  }
  if (!right_coutlines->empty() || real_cblob != nullptr) {
    C_OUTLINE_IT left_it(left_coutlines);
    C_OUTLINE_IT right_it(right_coutlines);
    if (!left_it.empty()) {
      left_it.move_to_first();
    }
    if (!right_it.empty()) {
      right_it.move_to_first();
      // Right-hand pieces are collected apart, since the loop runs until right_it is empty and
      // would otherwise meet them again.
      C_OUTLINE_LIST new_coutlines;
      C_OUTLINE_IT new_it(&new_coutlines);
      while (!right_it.empty()) {
        C_OUTLINE *outline = right_it.extract();
        right_it.forward();
        fixed_split_coutline(outline, chop_coord, pitch_error, &left_it, &new_it);
      }
      right_it.add_list_after(&new_coutlines);
      right_it.move_to_first();
    }
    if (real_cblob != nullptr) {
      C_OUTLINE_IT blob_it(real_cblob->out_list());
      if (!blob_it.empty()) {
        for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
          fixed_split_coutline(blob_it.extract(), chop_coord, pitch_error, &left_it, &right_it);
        }
      }
      delete real_cblob;
    }
  }
  delete blob;
}

// Adds the outline whole to one side: after the left iterator's outline,
// moving onto it, or before the right iterator's, staying put.
static void AddWhole(C_OUTLINE *outline, bool to_left, C_OUTLINE_IT *left_it,
                     C_OUTLINE_IT *right_it) {
  if (to_left) {
    left_it->add_after_then_move(outline);
  } else {
    right_it->add_before_stay_put(outline);
  }
}

void fixed_split_coutline(C_OUTLINE *srcline, int16_t chop_coord, float pitch_error,
                          C_OUTLINE_IT *left_it, C_OUTLINE_IT *right_it) {
  const TBOX &srcbox = srcline->bounding_box();
  int left_edge = srcbox.left();
  int right_edge = srcbox.right();
  // Comparing the edge sum with twice the chop tests the box centre without halving. With chop 100
  // and pitch_error 3, a box 80..102 goes left whole (182 <= 200, 102 < 103), but 80..110 must be
  // chopped.
  if (left_edge + right_edge <= chop_coord * 2 && right_edge < chop_coord + pitch_error) {
    AddWhole(srcline, true, left_it, right_it);
    return;
  }
  if (left_edge + right_edge > chop_coord * 2 && left_edge > chop_coord - pitch_error) {
    AddWhole(srcline, false, left_it, right_it);
    return;
  }
  C_OUTLINE_FRAG_LIST left_frags;
  C_OUTLINE_FRAG_LIST right_frags;
  // A failed chop has saved no fragments and left srcline intact, so it can still be moved whole,
  // by its centre.
  if (!fixed_chop_coutline(srcline, chop_coord, pitch_error, &left_frags, &right_frags)) {
    AddWhole(srcline, left_edge + right_edge <= chop_coord * 2, left_it, right_it);
    return;
  }
  C_OUTLINE_LIST left_ch;
  C_OUTLINE_LIST right_ch;
  C_OUTLINE_IT left_ch_it(&left_ch);
  C_OUTLINE_IT right_ch_it(&right_ch);
  C_OUTLINE_IT child_it(srcline->child());
  if (!child_it.empty()) {
    for (child_it.mark_cycle_pt(); !child_it.cycled_list(); child_it.forward()) {
      C_OUTLINE *child = child_it.extract();
      const TBOX &child_box = child->bounding_box();
      if (child_box.right() < chop_coord) {
        left_ch_it.add_after_then_move(child);
      } else if (child_box.left() > chop_coord) {
        right_ch_it.add_after_then_move(child);
      } else if (fixed_chop_coutline(child, chop_coord, 0.0f, &left_frags, &right_frags)) {
        delete child;
      } else if (child_box.left() + child_box.right() <= chop_coord * 2) {
        left_ch_it.add_after_then_move(child);
      } else {
        right_ch_it.add_after_then_move(child);
      }
    }
  }
  close_chopped_cfragments(&left_frags, &left_ch, pitch_error, left_it);
  close_chopped_cfragments(&right_frags, &right_ch, pitch_error, right_it);
  ASSERT_HOST(left_ch.empty() && right_ch.empty());
  delete srcline;
}

// Returns false, with nothing saved, if the outline does not reach far enough left or never meets
// the line. On success the fragments hold copies of the steps, and the caller still owns srcline.
bool fixed_chop_coutline(C_OUTLINE *srcline, int16_t chop_coord, float pitch_error,
                         C_OUTLINE_FRAG_LIST *left_frags, C_OUTLINE_FRAG_LIST *right_frags) {
  int32_t length = srcline->pathlength();
  if (length <= 0) {
    return false;
  }
  ICOORD pos = srcline->start_pos();
  int16_t first_index = 0;
  ICOORD first_pos = pos;
  // Starting at the leftmost point ensures that the walk begins left of the line and that the
  // first crossing comes from that side.
  for (int16_t index = 0; index < length; ++index) {
    if (pos.x() < first_pos.x()) {
      first_pos = pos;
      first_index = index;
    }
    pos += srcline->step(index);
  }
  if (first_pos.x() >= chop_coord - pitch_error) {
    return false;
  }
  int16_t head_index = first_index;
  ICOORD head_pos = first_pos;
  int16_t tail_index = first_index;
  ICOORD tail_pos = first_pos;
  auto advance = [&]() {
    tail_pos += srcline->step(tail_index);
    ++tail_index;
    if (tail_index == length) {
      tail_index = 0;
    }
  };
  bool first_frag = true;
  int16_t startindex = 0;
  ICOORD startpos;
  do {
    do {
      advance();
    } while (tail_pos.x() != chop_coord && tail_index != first_index);
    if (tail_index == first_index) {
      if (first_frag) {
        return false;
      }
      break;
    }
    ASSERT_HOST(head_index != tail_index);
    if (!first_frag) {
      save_chop_cfragment(head_index, head_pos, tail_index, tail_pos, srcline, left_frags);
    } else {
      // The walk began in the middle of a left fragment, so its first crossing is only remembered.
      // The last save completes that fragment.
      first_frag = false;
      startindex = tail_index;
      startpos = tail_pos;
    }
    // Steps along the line itself belong to neither side and are skipped; the gap is bridged again
    // when the pieces are closed.
    while (srcline->step(tail_index).x() == 0) {
      advance();
    }
    head_index = tail_index;
    head_pos = tail_pos;
    // A step to the right starts a right-hand fragment. It must come back to the line, because the
    // loop is closed and its leftmost point lies to the left.
    while (srcline->step(tail_index).x() > 0) {
      do {
        advance();
      } while (tail_pos.x() != chop_coord);
      ASSERT_HOST(head_index != tail_index);
      save_chop_cfragment(head_index, head_pos, tail_index, tail_pos, srcline, right_frags);
      while (srcline->step(tail_index).x() == 0) {
        advance();
      }
      head_index = tail_index;
      head_pos = tail_pos;
    }
  } while (tail_index != first_index);
  // Joins the last departure to the first crossing, through the leftmost point. For a 10 by 10
  // square from x 0 chopped at 4, this left piece has 4 + 10 + 4 = 18 steps, and closing adds 10.
  save_chop_cfragment(head_index, head_pos, startindex, startpos, srcline, left_frags);
  return true;
}

void save_chop_cfragment(int16_t head_index, ICOORD head_pos, int16_t tail_index, ICOORD tail_pos,
                         C_OUTLINE *srcline, C_OUTLINE_FRAG_LIST *frags) {
  ASSERT_HOST(tail_pos.x() == head_pos.x());
  ASSERT_HOST(tail_index != head_index);
  int32_t stepcount = tail_index - head_index;
  if (stepcount < 0) {
    stepcount += srcline->pathlength();
  }
  int32_t jump = tail_pos.y() - head_pos.y();
  if (jump < 0) {
    jump = -jump;
  }
  // If the height difference equals the step count, every step is vertical in one direction and
  // the piece encloses nothing.
  if (jump == stepcount) {
    return;
  }
  auto *head = new C_OUTLINE_FRAG(head_pos, tail_pos, srcline, head_index, tail_index);
  auto *tail = new C_OUTLINE_FRAG(head, tail_pos.y());
  // Both links must be set before the entries are added, as the sort reads the partner's height.
  head->linked_end = tail;
  add_frag_to_list(head, frags);
  add_frag_to_list(tail, frags);
}

void add_frag_to_list(C_OUTLINE_FRAG *frag, C_OUTLINE_FRAG_LIST *frags) {
  C_OUTLINE_FRAG_IT frag_it(frags);
  if (!frags->empty()) {
    for (frag_it.mark_cycle_pt(); !frag_it.cycled_list(); frag_it.forward()) {
      C_OUTLINE_FRAG *e = frag_it.data();
      // Keeps ascending chop_y. At equal heights an entry whose partner is lower goes first, so a
      // span ending there comes before one that starts there.
      if (e->chop_y > frag->chop_y ||
          (e->chop_y == frag->chop_y && frag->linked_end->chop_y < frag->chop_y)) {
        frag_it.add_before_then_move(frag);
        return;
      }
    }
  }
  frag_it.add_to_end(frag);
}

// Empties both lists. Entries are saved in pairs and each round removes two, so the lowest one has
// a neighbour to take.
void close_chopped_cfragments(C_OUTLINE_FRAG_LIST *frags, C_OUTLINE_LIST *children,
                              float pitch_error, C_OUTLINE_IT *dest_it) {
  C_OUTLINE_FRAG_IT frag_it(frags);
  C_OUTLINE_IT child_it(children);
  while (!frag_it.empty()) {
    frag_it.move_to_first();
    C_OUTLINE_FRAG *bottom_frag = frag_it.extract();
    frag_it.forward();
    C_OUTLINE_FRAG *top_frag = frag_it.data();
    // Two heads or two tails cannot be joined, since a join needs one end and one start. If the
    // next entry has the same height, it is taken instead.
    if ((bottom_frag->steps == nullptr && top_frag->steps == nullptr) ||
        (bottom_frag->steps != nullptr && top_frag->steps != nullptr)) {
      if (frag_it.data_relative(1)->chop_y == top_frag->chop_y) {
        frag_it.forward();
      }
    }
    top_frag = frag_it.extract();
    if (top_frag->linked_end == bottom_frag) {
      C_OUTLINE *outline = join_chopped_fragments(bottom_frag, top_frag);
      if (outline != nullptr) {
        C_OUTLINE_IT ol_child_it(outline->child());
        if (!child_it.empty()) {
          for (child_it.mark_cycle_pt(); !child_it.cycled_list(); child_it.forward()) {
            C_OUTLINE *child = child_it.data();
            // The new outline takes over the holes that compare as less than it, before it is
            // stored.
            if (*child < *outline) {
              ol_child_it.add_to_end(child_it.extract());
            }
          }
        }
        // Slivers no wider than pitch_error are dropped, along with any holes they took.
        if (outline->bounding_box().width() > pitch_error) {
          dest_it->add_after_then_move(outline);
        } else {
          delete outline;
        }
      }
    } else {
      C_OUTLINE *outline = join_chopped_fragments(bottom_frag, top_frag);
      ASSERT_HOST(outline == nullptr);
    }
  }
  // Holes that no outline took are kept as outlines in their own right.
  while (!child_it.empty()) {
    child_it.move_to_first();
    dest_it->add_after_then_move(child_it.extract());
  }
}

// Deletes both entries in either case. Partners close into an outline, which may be null if too
// long; otherwise two fragments merge into one and null is returned.
C_OUTLINE *join_chopped_fragments(C_OUTLINE_FRAG *bottom, C_OUTLINE_FRAG *top) {
  if (bottom->linked_end == top) {
    C_OUTLINE *outline = bottom->steps != nullptr ? bottom->close() : top->close();
    delete top;
    delete bottom;
    return outline;
  }
  if (bottom->steps == nullptr) {
    ASSERT_HOST(top->steps != nullptr);
    join_segments(bottom->linked_end, top);
  } else {
    ASSERT_HOST(top->steps == nullptr);
    join_segments(top->linked_end, bottom);
  }
  // The two outer ends become partners. Their heights have not changed, so the list stays sorted.
  top->linked_end->linked_end = bottom->linked_end;
  bottom->linked_end->linked_end = top->linked_end;
  delete bottom;
  delete top;
  return nullptr;
}

// Appends top's steps to bottom, bridging the height difference: an end at y 12 and a start at y
// 15 need 3 up steps. Both arguments must be heads, as both step arrays are read.
void join_segments(C_OUTLINE_FRAG *bottom, C_OUTLINE_FRAG *top) {
  ASSERT_HOST(bottom->end.x() == top->start.x());
  int32_t fake_count = top->start.y() - bottom->end.y();
  int16_t fake_step = kStepUp;
  if (fake_count < 0) {
    fake_count = -fake_count;
    fake_step = kStepDown;
  }
  int32_t total = bottom->stepcount + fake_count + top->stepcount;
  std::unique_ptr<DIR128[]> steps(new DIR128[total]);
  for (int32_t i = 0; i < bottom->stepcount; ++i) {
    steps[i] = bottom->steps[i];
  }
  for (int32_t i = 0; i < fake_count; ++i) {
    steps[bottom->stepcount + i] = fake_step;
  }
  for (int32_t i = 0; i < top->stepcount; ++i) {
    steps[bottom->stepcount + fake_count + i] = top->steps[i];
  }
  bottom->steps = std::move(steps);
  bottom->stepcount = total;
  bottom->end = top->end;
  bottom->linked_end->end = top->end;
}

} // namespace zorvangel
