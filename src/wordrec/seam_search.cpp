// Wordrec members (wordrec.h): the seam search across one blob.
// The search for the best seam across one blob: single splits from pairs
// of candidate points and from vertical projections, graded cheaply,
// queued, evaluated in full, and combined into seams of two or three
// splits with the seams already evaluated.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "blobs.h"
#include "seam.h"
#include "tprintf.h"
#include "wordrec.h"

namespace zorvangel {

namespace {

// The most seams the queue holds, and the most candidate points.
constexpr int kMaxNumSeams = 150;
constexpr int kMaxCandidatePoints = 50;
// Seams whose locations differ by this much in x are not combined.
constexpr int kMaxCombineDistance = 20;
// The most blobs remembered as having no seam; a word rarely has more.
constexpr size_t kMaxBlobsWithoutSeam = 1000;
// The room a seam pile reserves before it fills: the pile's usual size.
constexpr int kSeamPileRoom = 150;

// Whether seams from a pile may be combined with one seam: near in x, few
// enough splits, a good enough sum and no splits that touch. What it reads
// of the seam is read once for the whole pile. The tests are independent,
// so their order is free: the split count goes first, as it turns away
// most piled seams (they hold two or three splits already).
class CombineTest {
 public:
  CombineTest(const SEAM &seam, double ok_split)
      : ok_split_(ok_split),
        priority_(seam.priority()),
        x_(seam.location().x),
        count_(seam.split_count()),
        room_(SEAM::kMaxNumSplits - seam.split_count()) {
    for (int s = 0; s < count_; ++s) {
      const SPLIT &split = seam.split(s);
      lo_[s] = std::min(split.point1->pos.y, split.point2->pos.y);
      hi_[s] = std::max(split.point1->pos.y, split.point2->pos.y);
    }
  }
  bool Passes(const SEAM &other) const {
    const int other_count = other.split_count();
    if (other_count > room_) {
      return false;
    }
    const int dist = x_ - other.location().x;
    if (dist <= -kMaxCombineDistance || dist >= kMaxCombineDistance) {
      return false;
    }
    // In float, as the seams add their priorities.
    if (priority_ + other.priority() >= ok_split_) {
      return false;
    }
    for (int t = 0; t < other_count; ++t) {
      const SPLIT &split = other.split(t);
      const int lo = std::min(split.point1->pos.y, split.point2->pos.y);
      const int hi = std::max(split.point1->pos.y, split.point2->pos.y);
      for (int s = 0; s < count_; ++s) {
        // Splits with an end at the same place share its y, so the y test
        // turns them away too.
        if (lo_[s] <= hi && lo <= hi_[s]) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  const double ok_split_;
  const float priority_;
  const int x_;
  const int count_;
  const int room_;
  int lo_[SEAM::kMaxNumSplits] = {};
  int hi_[SEAM::kMaxNumSplits] = {};
};

// Makes room in a full queue for a seam of new_priority: the worst seam
// leaves, and goes back when it is no worse than the new one. True when the
// new seam is to be pushed. When it goes back, *worst_is_last (when not
// null) tells whether the queue's last entry is now the one the next search
// for the worst would find, so that a seam no better than it leaves the
// queue as it is. A worst seam that leaves goes to *spare (when not null),
// for the new seam to be built in.
bool MakeRoomInQueue(float new_priority, SeamQueue *seams, bool debug,
                     bool *worst_is_last = nullptr, std::unique_ptr<SEAM> *spare = nullptr) {
  if (seams->size() < kMaxNumSeams) {
    return true;
  }
  SeamPair old_pair;
  int old_index = -1;
  if (seams->PopWorst(&old_pair, &old_index) && old_pair.key() <= new_priority) {
    if (debug) {
      tprintf("Old seam staying with priority %g\n", old_pair.key());
    }
    const SEAM *old_seam = old_pair.data();
    seams->Push(&old_pair);
    if (worst_is_last != nullptr) {
      // In heap order the old seam goes back last, and no leaf goes after
      // it. A NaN key breaks the order: then the old seam may climb, or the
      // entry that filled its place may be a parent that went after it.
      const std::vector<SeamPair> &heap = seams->heap();
      *worst_is_last = heap.back().data() == old_seam && !(heap.back() < heap[old_index]);
    }
    return false;
  }
  if (debug) {
    tprintf("New seam with priority %g beats old worst seam with %g\n", new_priority,
            old_pair.key());
  }
  if (spare != nullptr) {
    spare->reset(old_pair.extract_data());
  }
  // Otherwise old_pair deletes the old seam as it goes.
  return true;
}

} // namespace

int Wordrec::weighted_edgept_dist(const EDGEPT *a, const EDGEPT *b) const {
  const double dx = a->pos.x - b->pos.x;
  const double dy = a->pos.y - b->pos.y;
  // Exact in double while it fits an int; the weight may be any int, and a
  // longer cut is as long as an int can say.
  const double dist = dx * dx * static_cast<int>(chop_x_y_weight) + dy * dy;
  return static_cast<int>(std::clamp<double>(dist, INT_MIN, INT_MAX));
}

float Wordrec::grade_split_length(SPLIT *split) {
  float split_length = static_cast<float>(weighted_edgept_dist(split->point1, split->point2));
  if (split_length <= 0) {
    return 0.0f;
  }
  float grade = static_cast<float>(std::sqrt(split_length) * chop_split_dist_knob);
  return std::max(0.0f, grade);
}

float Wordrec::grade_sharpness(SPLIT *split) {
  float grade = point_priority(split->point1) + point_priority(split->point2);
  if (grade < -360.0f) {
    return 0.0f;
  }
  return static_cast<float>((grade + 360.0f) * chop_sharpness_knob);
}

void Wordrec::add_seam_to_queue(float new_priority, SEAM *new_seam, SeamQueue *seams) {
  if (new_seam == nullptr) {
    return;
  }
  if (chop_debug) {
    tprintf("Pushing new seam with priority %g :", new_priority);
    new_seam->Print("seam: ");
  }
  if (!MakeRoomInQueue(new_priority, seams, chop_debug)) {
    delete new_seam;
    return;
  }
  SeamPair new_pair(new_priority, new_seam);
  seams->Push(&new_pair);
}

void Wordrec::combine_seam(const SeamPile &seam_pile, const SEAM *seam, SeamQueue *seam_queue) {
  // Set when the queue just turned a seam away and its worst seam went out
  // and back in as its last entry, the worst of all, where another seam no
  // better than it leaves everything as it is.
  bool worst_is_last = false;
  const CombineTest test(*seam, chop_ok_split);
  if (!chop_debug) {
    for (const SeamDecPair &entry : seam_pile.heap()) {
      const SEAM *other = entry.data();
      if (!test.Passes(*other)) {
        continue;
      }
      // Most combinations are worse than all of a full queue: the queue
      // moves as it would for them, but no seam is built only to be
      // dropped, and one that goes in takes the place of the seam it
      // pushed out.
      const float priority = seam->priority() + other->priority();
      if (worst_is_last && seam_queue->heap().back().key() <= priority) {
        continue;
      }
      worst_is_last = false;
      std::unique_ptr<SEAM> spare;
      if (!MakeRoomInQueue(priority, seam_queue, false, &worst_is_last, &spare)) {
        continue;
      }
      SEAM *combined = nullptr;
      if (spare != nullptr) {
        *spare = *seam;
        combined = spare.release();
      } else {
        combined = new SEAM(*seam);
      }
      combined->set_priority(priority);
      combined->set_location((seam->location() + other->location()) / 2);
      for (int t = 0; t < other->split_count() && combined->AppendSplit(other->split(t)); ++t) {
      }
      SeamPair new_pair(priority, combined);
      seam_queue->Push(&new_pair);
    }
    return;
  }
  for (const SeamDecPair &entry : seam_pile.heap()) {
    const SEAM *other = entry.data();
    if (!test.Passes(*other)) {
      continue;
    }
    auto *combined = new SEAM(*seam);
    combined->set_priority(seam->priority() + other->priority());
    combined->set_location((seam->location() + other->location()) / 2);
    for (int t = 0; t < other->split_count() && combined->AppendSplit(other->split(t)); ++t) {
    }
    if (chop_debug > 1) {
      combined->Print("Combo priority       ");
    }
    add_seam_to_queue(combined->priority(), combined, seam_queue);
  }
}

void Wordrec::choose_best_seam(SeamQueue *seam_queue, const SPLIT *split, float priority,
                               SEAM **seam_result, TBLOB *blob, SeamPile *seam_pile) {
  if (split != nullptr) {
    TPOINT location = (split->point1->pos + split->point2->pos) / 2;
    auto *seam = new SEAM(priority, location, *split);
    if (chop_debug > 1) {
      seam->Print("Partial priority    ");
    }
    add_seam_to_queue(priority, seam, seam_queue);
    // A weak split is queued but starts no evaluation.
    if (priority > chop_good_split) {
      return;
    }
  }
  TBOX bbox = blob->bounding_box();
  while (!seam_queue->empty()) {
    SeamPair pair;
    seam_queue->Pop(&pair);
    float key = pair.key();
    SEAM *seam = pair.extract_data();
    float my_priority =
        seam->FullPriority(bbox.left(), bbox.right(), chop_overlap_knob, chop_centered_maxwidth,
                           chop_center_knob, chop_width_change_knob);
    if (chop_debug) {
      char str[80];
      snprintf(str, sizeof(str), "Full my_priority %0.0f,  ", my_priority);
      seam->Print(str);
    }
    if ((*seam_result == nullptr || (*seam_result)->priority() > my_priority) &&
        my_priority < chop_ok_split) {
      if (seam->IsHealthy(*blob, chop_min_outline_points, chop_min_outline_area)) {
        delete *seam_result;
        *seam_result = new SEAM(*seam);
        (*seam_result)->set_priority(my_priority);
      } else {
        delete seam;
        seam = nullptr;
        my_priority = 9999.0f;
      }
    }
    if (my_priority < chop_good_split) {
      delete seam;
      return;
    }
    if (seam != nullptr) {
      if (seam_pile->size() < chop_seam_pile_size) {
        combine_seam(*seam_pile, seam, seam_queue);
        SeamDecPair pile_pair(key, seam);
        seam_pile->Push(&pile_pair);
      } else if (chop_new_seam_pile && !seam_pile->empty() &&
                 seam_pile->size() == chop_seam_pile_size && seam_pile->PeekTop().key() > key) {
        // A pile of size 0 (from -c) holds nothing and has no worst seam.
        combine_seam(*seam_pile, seam, seam_queue);
        seam_pile->Pop(nullptr);
        SeamDecPair pile_pair(key, seam);
        seam_pile->Push(&pile_pair);
      } else {
        delete seam;
      }
    }
    float next = seam_queue->empty() ? -1.0f : seam_queue->PeekTop().key();
    if (next > chop_ok_split) {
      return;
    }
    if (split != nullptr && next > chop_good_split) {
      return;
    }
  }
}

void Wordrec::try_point_pairs(EDGEPT *points[], int16_t num_points, SeamQueue *seam_queue,
                              SeamPile *seam_pile, SEAM **seam, TBLOB *blob) {
  for (int x = 0; x < num_points; ++x) {
    for (int y = x + 1; y < num_points; ++y) {
      if (points[y] != nullptr && weighted_edgept_dist(points[x], points[y]) < chop_split_length &&
          points[x] != points[y]->next && points[y] != points[x]->next &&
          !split_leaves_outline(points[x], points[y]) &&
          !split_leaves_outline(points[y], points[x])) {
        SPLIT split(points[x], points[y]);
        choose_best_seam(seam_queue, &split, split_priority(&split), seam, blob, seam_pile);
      }
    }
  }
}

void Wordrec::try_vertical_splits(EDGEPT *points[], int16_t num_points, EDGEPT_CLIST *new_points,
                                  SeamQueue *seam_queue, SeamPile *seam_pile, SEAM **seam,
                                  TBLOB *blob) {
  for (int x = 0; x < num_points; ++x) {
    EDGEPT *vertical_point = nullptr;
    for (ZORVLINE *outline = blob->outlines; outline != nullptr; outline = outline->next) {
      vertical_projection_point(points[x], outline->loop, &vertical_point, new_points);
    }
    if (vertical_point != nullptr && points[x] != vertical_point->next &&
        vertical_point != points[x]->next &&
        weighted_edgept_dist(points[x], vertical_point) < chop_split_length) {
      SPLIT split(points[x], vertical_point);
      choose_best_seam(seam_queue, &split, split_priority(&split), seam, blob, seam_pile);
    }
  }
}

std::string Wordrec::SeamSearchKey(const TBLOB &blob) const {
  const int32_t ints[] = {chop_vertical_creep ? 1 : 0, chop_split_length,
                          chop_same_distance,          chop_min_outline_points,
                          chop_seam_pile_size,         chop_new_seam_pile ? 1 : 0,
                          chop_inside_angle,           chop_min_outline_area,
                          chop_centered_maxwidth,      chop_x_y_weight};
  const double doubles[] = {chop_split_dist_knob, chop_overlap_knob,      chop_center_knob,
                            chop_sharpness_knob,  chop_width_change_knob, chop_ok_split,
                            chop_good_split};
  // The key's values in order, each handed to put: once to size the key,
  // once to write it, so that a long blob's key is made in one allocation.
  auto visit = [&](auto &&put) {
    put(ints);
    put(doubles);
    for (const ZORVLINE *outline = blob.outlines; outline != nullptr; outline = outline->next) {
      put(outline->top_left);
      put(outline->bottom_right);
      put(outline->start);
      put(outline->is_hole);
      const EDGEPT *pt = outline->loop;
      int32_t num_points = 0;
      do {
        ++num_points;
        put(pt->pos);
        put(pt->vec);
        put(pt->hidden);
        put(pt->run_length);
        put(pt->dir);
        put(pt->fixed);
        put(pt->keep_mark);
        put(pt->chop_mark);
        put(pt->source_outline);
        put(pt->start_step);
        put(pt->step_count);
        pt = pt->next;
      } while (pt != outline->loop);
      // Each ring ends in its length: read from the end, the key gives back
      // every ring whole, so that no two blobs share one.
      put(num_points);
    }
  };
  size_t size = 0;
  visit([&size](const auto &value) { size += sizeof(value); });
  std::string key(size, '\0');
  char *out = key.data();
  visit([&out](const auto &value) {
    std::memcpy(out, &value, sizeof(value));
    out += sizeof(value);
  });
  return key;
}

SEAM *Wordrec::pick_good_seam(TBLOB *blob) {
  // The search is a function of its key alone; the trace has to show every
  // search.
  std::string key;
  if (!chop_debug) {
    key = SeamSearchKey(*blob);
    if (blobs_without_seam_.count(key) != 0) {
      return nullptr;
    }
  }
  PointHeap point_heap;
  // Room for the usual pile only: the heap grows to what the setting allows
  // as seams come, rather than reserving it all at once.
  SeamPile seam_pile(std::min<int>(chop_seam_pile_size, kSeamPileRoom));
  EDGEPT_CLIST new_points;
  SEAM *seam = nullptr;
  for (ZORVLINE *outline = blob->outlines; outline != nullptr; outline = outline->next) {
    prioritize_points(outline, &point_heap);
  }
  EDGEPT *points[kMaxCandidatePoints];
  int16_t num_points = 0;
  while (!point_heap.empty() && num_points < kMaxCandidatePoints) {
    PointPair pair(0.0f, nullptr);
    point_heap.Pop(&pair);
    points[num_points++] = pair.data();
  }
  SeamQueue seam_queue(kMaxNumSeams);
  try_point_pairs(points, num_points, &seam_queue, &seam_pile, &seam, blob);
  try_vertical_splits(points, num_points, &new_points, &seam_queue, &seam_pile, &seam, blob);
  if (seam == nullptr || seam->priority() > chop_good_split) {
    choose_best_seam(&seam_queue, nullptr, 0.0f, &seam, blob, &seam_pile);
  }
  // The outlines keep only the inserted points the chosen seam uses.
  EDGEPT_C_IT it(&new_points);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EDGEPT *inserted_point = it.data();
    if (seam == nullptr || !seam->UsesPoint(inserted_point)) {
      for (ZORVLINE *outline = blob->outlines; outline != nullptr; outline = outline->next) {
        if (outline->loop == inserted_point) {
          outline->loop = outline->loop->next;
        }
      }
      remove_edgept(inserted_point);
    }
  }
  // Remembered only when the search put back every point it inserted, so
  // that an answer from memory leaves the blob as the search would.
  if (seam == nullptr && !chop_debug && SeamSearchKey(*blob) == key) {
    if (blobs_without_seam_.size() >= kMaxBlobsWithoutSeam) {
      blobs_without_seam_.clear();
    }
    blobs_without_seam_.insert(std::move(key));
  }
  if (seam != nullptr && seam->priority() > chop_ok_split) {
    delete seam;
    seam = nullptr;
  }
  return seam;
}

} // namespace zorvangel
