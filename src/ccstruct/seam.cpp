/*
 * Cuts the outline rings of blobs along splits, undoes the cuts, and grades how good a cut would
 * be. A split joins two edge points; cutting puts a duplicate of each end into the rings, so one
 * ring becomes two, or two rings become one, and undoing removes the duplicates. A seam groups the
 * splits that separate two neighbouring blobs and records how many blobs away they reach.
 * ApplySeam and UndoSeam change the blobs, while JoinPieces and BreakPieces chain and unchain
 * their outline lists for a while. These paths share the same edge points, so a cut or a chain
 * must be undone while its links are still as it left them.
 */
#include "seam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "coutln.h"
#include "tprintf.h"

namespace zorvangel {

BOOL_VAR(wordrec_display_splits, false, "Display splits");

namespace {

// The grade of a split whose sides both lie inside the search range.
constexpr float kBadPriority = 999.0f;
// The grade of two sides that overlap completely.
constexpr float kTotalOverlapGrade = 100.0f;
// The largest grade the centring term adds.
constexpr double kMaxCenterGrade = 25.0;
// Below this much widening the width-change term adds to the grade.
constexpr int kWidthChangeSpan = 20;

// The box has no area, yet += still grows by it, because += compares edges and does not test for
// null boxes.
TBOX PointBox(const TPOINT &pt) {
  return TBOX(pt.x, pt.y, pt.x, pt.y);
}

// The box of the points from a forward to b (both included), stopping back
// at a.
TBOX SegmentBox(const EDGEPT *a, const EDGEPT *b) {
  // The walk moves before it tests, so a equal to b covers the whole ring. The same happens when b
  // lies in another ring: the walk ends on its return to a.
  TBOX box = PointBox(a->pos);
  const EDGEPT *pt = a;
  do {
    pt = pt->next;
    box += PointBox(pt->pos);
  } while (pt != b && pt != a);
  return box;
}

// Twice the area between the chord from a and the ring from a to b.
int SegmentArea(const EDGEPT *a, const EDGEPT *b) {
  // Summing the cross products of the vector from a with the edge gives twice the area of a fan of
  // triangles. For a (0,0), then (4,0), then b (4,3), the single term is 4 * 3 - 0 * 0 = 12, twice
  // the area 6. The sum is signed by the turning sense.
  int area = 0;
  const EDGEPT *pt = a->next;
  do {
    TPOINT origin_vec = pt->pos - a->pos;
    area += origin_vec.cross(pt->vec);
    pt = pt->next;
  } while (pt != b && pt != a);
  return area;
}

// True when b follows a within min_points steps.
bool ShortNonCircularSegment(int min_points, const EDGEPT *a, const EDGEPT *b) {
  // The test comes before the step, so with min_points 2 the points 0, 1 and 2 steps after a are
  // compared with b. Coming back to a without meeting b gives false.
  int count = 0;
  const EDGEPT *pt = a;
  do {
    if (pt == b) {
      return true;
    }
    pt = pt->next;
    ++count;
  } while (pt != a && count <= min_points);
  return false;
}

// Inside the outline's box, edges included.
bool InOutlineBox(const ZORVLINE &outline, const TPOINT &pt) {
  return outline.top_left.x <= pt.x && pt.x <= outline.bottom_right.x &&
         outline.bottom_right.y <= pt.y && pt.y <= outline.top_left.y;
}

// The source outline and its step range of from's edge go to to.
void TakeSteps(EDGEPT *to, const EDGEPT *from) {
  // The three fields describe one edge together and have to move as a set; a step range means
  // nothing without its outline.
  to->source_outline = from->source_outline;
  to->start_step = from->start_step;
  to->step_count = from->step_count;
}

// The grade of a split whose sides have the boxes box1 and box2.
float GradeSides(const TBOX &box1, const TBOX &box2, int xmin, int xmax, double overlap_knob,
                 int centered_maxwidth, double center_knob, double width_change_knob) {
  int min_left = std::min(box1.left(), box2.left());
  int max_right = std::max(box1.right(), box2.right());
  if (xmin < min_left && xmax > max_right) {
    return kBadPriority;
  }
  float grade = 0.0f;
  int width1 = box1.width();
  int width2 = box2.width();
  int min_width = std::min(width1, width2);
  // Negative when there is a gap between the sides; such a value adds nothing below.
  int overlap = std::min(box1.right(), box2.right()) - std::max(box1.left(), box2.left());
  if (overlap == min_width) {
    grade = kTotalOverlapGrade;
  } else {
    if (2 * overlap > min_width) {
      // Past half of the narrower width the overlap counts three times as steeply. The two
      // formulas meet at the half: for width 10, overlap 5 gives 3 * 5 - 10 = 5.
      overlap = 3 * overlap - min_width;
    }
    if (overlap > 0) {
      grade += overlap_knob * overlap;
    }
  }
  if (min_width <= centered_maxwidth) {
    grade += std::min(kMaxCenterGrade, center_knob * std::abs(width1 - width2));
  }
  int width_change = kWidthChangeSpan - (max_right - min_left - std::max(width1, width2));
  if (width_change > 0) {
    grade += width_change * width_change_knob;
  }
  return grade;
}

// The two splits have an end (the same point) in common.
bool SharesAnEnd(const SPLIT &a, const SPLIT &b) {
  return a.point1 == b.point1 || a.point1 == b.point2 || a.point2 == b.point1 ||
         a.point2 == b.point2;
}

// The walk stops at the position of to, not at its address. After SplitOutline the point that
// follows an end is the duplicate of the other end, so just that end is marked and the rest of the
// ring is left alone. The mark on from is set before the first test.
void SetHidden(EDGEPT *from, const EDGEPT *to, bool hidden) {
  EDGEPT *pt = from;
  do {
    pt->hidden = hidden;
    pt = pt->next;
  } while (pt->pos != to->pos && pt != from);
}

} // namespace

// ---- SPLIT

TBOX SPLIT::bounding_box() const {
  return TBOX(std::min(point1->pos.x, point2->pos.x), std::min(point1->pos.y, point2->pos.y),
              std::max(point1->pos.x, point2->pos.x), std::max(point1->pos.y, point2->pos.y));
}

// Both ends belong to this side and to the one in Box21, so the two boxes at least share the ends.
TBOX SPLIT::Box12() const {
  return SegmentBox(point1, point2);
}

TBOX SPLIT::Box21() const {
  return SegmentBox(point2, point1);
}

// This compares with the outline's box and does not look for the ends in its ring; a point of
// another outline inside the box passes too.
bool SPLIT::ContainedByOutline(const ZORVLINE &outline) const {
  return InOutlineBox(outline, point1->pos) && InOutlineBox(outline, point2->pos);
}

bool SPLIT::ContainedByBlob(const TBLOB &blob) const {
  // The two points may lie in different outlines.
  bool found1 = false;
  bool found2 = false;
  for (const ZORVLINE *outline = blob.outlines; outline != nullptr; outline = outline->next) {
    found1 = found1 || InOutlineBox(*outline, point1->pos);
    found2 = found2 || InOutlineBox(*outline, point2->pos);
  }
  return found1 && found2;
}

// Both directions are needed, since after the cut each end starts its own copy of the cut line.
void SPLIT::Hide() const {
  SetHidden(point1, point2, true);
  SetHidden(point2, point1, true);
}

void SPLIT::Reveal() const {
  SetHidden(point1, point2, false);
  SetHidden(point2, point1, false);
}

float SPLIT::FullPriority(int xmin, int xmax, double overlap_knob, int centered_maxwidth,
                          double center_knob, double width_change_knob) const {
  return GradeSides(Box12(), Box21(), xmin, xmax, overlap_knob, centered_maxwidth, center_knob,
                    width_change_knob);
}

// One side that is both short and small is enough. The length test comes first and spares the area
// walk for long sides.
bool SPLIT::IsLittleChunk(int min_points, int min_area) const {
  if (ShortNonCircularSegment(min_points, point1, point2) &&
      SegmentArea(point1, point2) < min_area) {
    return true;
  }
  return ShortNonCircularSegment(min_points, point2, point1) &&
         SegmentArea(point2, point1) < min_area;
}

bool SPLIT::IsHealthy(const TBLOB &blob, int min_points, int min_area) const {
  if (IsLittleChunk(min_points, min_area)) {
    return false;
  }
  for (const ZORVLINE *outline = blob.outlines; outline != nullptr; outline = outline->next) {
    // An outline whose box misses either end is not walked, and one without a loop has no edges to
    // test.
    if (!ContainedByOutline(*outline) || outline->loop == nullptr) {
      continue;
    }
    const EDGEPT *pt = outline->loop;
    do {
      if (TPOINT::IsCrossed(point1->pos, point2->pos, pt->pos, pt->next->pos)) {
        return false;
      }
      pt = pt->next;
    } while (pt != outline->loop);
  }
  return true;
}

void SPLIT::SplitOutline() const {
  // Both old successors are read first, because the first make_edgept call already replaces
  // point2->next. A ring p1, a, p2, b becomes p1, copy of p2, b and p2, copy of p1, a.
  EDGEPT *temp2 = point2->next;
  EDGEPT *temp1 = point1->next;
  EDGEPT *new_point1 = make_edgept(point1->pos.x, point1->pos.y, temp1, point2);
  EDGEPT *new_point2 = make_edgept(point2->pos.x, point2->pos.y, temp2, point1);
  // The outline steps stay with the edges, which now start at the new
  // points.
  TakeSteps(new_point1, point1);
  TakeSteps(new_point2, point2);
  // The ends now start the cut line, which follows no source outline, so they give up their steps.
  point1->source_outline = nullptr;
  point1->start_step = 0;
  point1->step_count = 0;
  point2->source_outline = nullptr;
  point2->start_step = 0;
  point2->step_count = 0;
}

void SPLIT::SplitOutlineList(ZORVLINE *outlines) const {
  // The outline that held the ends stays in the list while two entries are appended, so a ring may
  // be listed twice until ApplySeam removes the duplicates. The list must not be empty, as the
  // search for its tail reads the first entry.
  SplitOutline();
  ZORVLINE *outline = outlines;
  while (outline->next != nullptr) {
    outline = outline->next;
  }
  outline->next = new ZORVLINE;
  outline = outline->next;
  outline->loop = point1;
  outline->ComputeBoundingBox();
  outline->next = new ZORVLINE;
  outline = outline->next;
  outline->loop = point2;
  outline->ComputeBoundingBox();
  outline->next = nullptr;
}

// Reverses SplitOutline. It takes the points right after the two ends to be the duplicates and
// deletes them, so nothing may have been inserted there since the cut.
void SPLIT::UnsplitOutlines() const {
  EDGEPT *tmp1 = point1->next;
  EDGEPT *tmp2 = point2->next;
  tmp1->next->prev = point2;
  tmp2->next->prev = point1;
  point1->next = tmp2->next;
  // The duplicate after point2 stands at point1's place and carries the steps of point1's former
  // edge, hence the crossed pairing.
  TakeSteps(point1, tmp2);
  point2->next = tmp1->next;
  TakeSteps(point2, tmp1);
  delete tmp1;
  delete tmp2;
  point1->vec = point1->next->pos - point1->pos;
  point2->vec = point2->next->pos - point2->pos;
}

void SPLIT::UnsplitOutlineList(TBLOB *blob) const {
  // The new entries start at the two ends, which survive the deletion of the duplicates. When both
  // ends are in one ring again, that ring is listed twice. The boxes are left to UndoSeam.
  UnsplitOutlines();
  auto *outline1 = new ZORVLINE;
  outline1->next = blob->outlines;
  blob->outlines = outline1;
  outline1->loop = point1;
  auto *outline2 = new ZORVLINE;
  outline2->next = blob->outlines;
  blob->outlines = outline2;
  outline2->loop = point2;
}

void SPLIT::Print() const {
  tprintf("(%d,%d)--(%d,%d)", point1->pos.x, point1->pos.y, point2->pos.x, point2->pos.y);
}

// ---- Edge points

EDGEPT *make_edgept(int16_t x, int16_t y, EDGEPT *next, EDGEPT *prev) {
  auto *this_edgept = new EDGEPT;
  this_edgept->pos.x = x;
  this_edgept->pos.y = y;
  C_OUTLINE *outline = prev->source_outline;
  int length = outline != nullptr ? outline->pathlength() : 0;
  // The link from prev to next must still be the old one here. SplitOutline passes points that are
  // not normally neighbours and hands over the steps itself.
  if (outline != nullptr && prev->next == next && length > 0) {
    // Divide the steps of the cut edge where the new point lies along it.
    FCOORD new_pt(static_cast<float>(x - prev->pos.x), static_cast<float>(y - prev->pos.y));
    FCOORD prev_to_next(static_cast<float>(next->pos.x - prev->pos.x),
                        static_cast<float>(next->pos.y - prev->pos.y));
    float edge_length = prev_to_next.length();
    // For an edge from (0,0) to (10,0) made of 10 unit steps from index 0, a new point at (4,0)
    // gives the fraction 0.4 and the target length 4. The loop finds the exact match after step
    // index 3, so prev keeps 4 steps and the new point starts at 4 with 6.
    float cut_fraction = edge_length > 0.0f ? new_pt.length() / edge_length : 0.0f;
    int end_step = prev->start_step + prev->step_count;
    ICOORD step_start = outline->position_at_index(prev->start_step % length);
    ICOORD step_end = outline->position_at_index(end_step % length);
    ICOORD step_vec = step_end - step_start;
    double target_length = static_cast<double>(step_vec.length()) * cut_fraction;
    int best_step = prev->start_step;
    ICOORD total_step(0, 0);
    // Taking no step at all is the first candidate; its distance is the target length itself.
    double best_dist = target_length;
    for (int s = prev->start_step; s < end_step; ++s) {
      // A step range may run past the end of the closed outline, so indices are reduced modulo its
      // length.
      total_step += outline->step(s % length);
      double dist = std::fabs(target_length - total_step.length());
      if (dist < best_dist) {
        best_dist = dist;
        best_step = s + 1;
      }
    }
    this_edgept->source_outline = outline;
    this_edgept->step_count = end_step - best_step;
    this_edgept->start_step = best_step % length;
    prev->step_count = best_step - prev->start_step;
  }
  this_edgept->next = next;
  this_edgept->prev = prev;
  prev->next = this_edgept;
  next->prev = this_edgept;
  // Both edges that meet at the new point have changed, so both vectors are recomputed.
  this_edgept->vec = next->pos - this_edgept->pos;
  prev->vec = this_edgept->pos - prev->pos;
  return this_edgept;
}

// Merges the two edges at the point into one and frees it. No outline's loop pointer is adjusted
// here, so a caller that removes a loop point must move the loop first.
void remove_edgept(EDGEPT *point) {
  EDGEPT *prev = point->prev;
  EDGEPT *next = point->next;
  if (prev->source_outline != nullptr && prev->source_outline == point->source_outline) {
    // The merged edge covers both step ranges: counts 4 and 6 from a divided edge add up to 10
    // again.
    prev->step_count += point->step_count;
  }
  prev->next = next;
  next->prev = prev;
  prev->vec = next->pos - prev->pos;
  delete point;
}

// ---- SEAM

TBOX SEAM::bounding_box() const {
  // Starting from the location gives a seam without splits a box as well, a single point.
  TBOX box = PointBox(location_);
  for (int s = 0; s < split_count_; ++s) {
    box += splits_[s].bounding_box();
  }
  return box;
}

bool SEAM::IsHealthy(const TBLOB &blob, int min_points, int min_area) const {
  // A seam without splits cuts nothing and passes; otherwise the first split speaks for the seam.
  return split_count_ == 0 || splits_[0].IsHealthy(blob, min_points, min_area);
}

// For each split the blob at index is tried first, then those to the right, then those to the
// left. The reach becomes the largest distance needed: at index 2, a split found in blob 4 gives
// reach_right_ 2. A missing split makes the result false but does not stop the search for the
// others.
bool SEAM::FindBlobWidth(const std::vector<TBLOB *> &blobs, int index, bool modify) {
  if (modify) {
    reach_right_ = 0;
    reach_left_ = 0;
  }
  int num_blobs = static_cast<int>(blobs.size());
  bool all_found = true;
  for (int s = 0; s < split_count_; ++s) {
    const SPLIT &split = splits_[s];
    bool found_split = index >= 0 && index < num_blobs && split.ContainedByBlob(*blobs[index]);
    for (int b = index + 1; !found_split && b >= 0 && b < num_blobs; ++b) {
      found_split = split.ContainedByBlob(*blobs[b]);
      if (found_split && modify && b - index > reach_right_) {
        reach_right_ = static_cast<uint8_t>(b - index);
      }
    }
    for (int b = std::min(index, num_blobs) - 1; !found_split && b >= 0; --b) {
      found_split = split.ContainedByBlob(*blobs[b]);
      if (found_split && modify && index - b > reach_left_) {
        reach_left_ = static_cast<uint8_t>(index - b);
      }
    }
    if (!found_split) {
      all_found = false;
    }
  }
  return all_found;
}

// The blobs must already include the one the new seam adds. For insert_index 1 and three seams,
// seam 0 is looked up at 0, the new seam at 1, and the old seams 1 and 2 at 2 and 3. With modify
// set, seams handled before a failure have already changed their reach.
bool SEAM::PrepareToInsertSeam(const std::vector<SEAM *> &seams, const std::vector<TBLOB *> &blobs,
                               int insert_index, bool modify) {
  int num_seams = static_cast<int>(seams.size());
  for (int s = 0; s < insert_index && s < num_seams; ++s) {
    if (!seams[s]->FindBlobWidth(blobs, s, modify)) {
      return false;
    }
  }
  if (!FindBlobWidth(blobs, insert_index, modify)) {
    return false;
  }
  for (size_t s = std::max(insert_index, 0); s < seams.size(); ++s) {
    if (!seams[s]->FindBlobWidth(blobs, static_cast<int>(s) + 1, modify)) {
      return false;
    }
  }
  return true;
}

void SEAM::ApplySeam(bool italic_blob, TBLOB *blob, TBLOB *other_blob) const {
  for (int s = 0; s < split_count_; ++s) {
    splits_[s].SplitOutlineList(blob->outlines);
  }
  // The cuts changed the rings, so boxes stored in the older outline entries no longer fit.
  blob->ComputeBoundingBoxes();
  divide_blobs(blob, other_blob, italic_blob, location_);
  blob->EliminateDuplicateOutlines();
  other_blob->EliminateDuplicateOutlines();
  blob->CorrectBlobOrder(other_blob);
}

void SEAM::UndoSeam(TBLOB *blob, TBLOB *other_blob) const {
  // The outlines must move over before other_blob is deleted, as the splits are undone on the
  // combined list. The caller's pointer to other_blob is invalid afterwards.
  blob->TakeOutlinesOf(other_blob);
  delete other_blob;
  for (int s = 0; s < split_count_; ++s) {
    splits_[s].UnsplitOutlineList(blob);
  }
  blob->ComputeBoundingBoxes();
  blob->EliminateDuplicateOutlines();
}

void SEAM::Hide() const {
  for (int s = 0; s < split_count_; ++s) {
    splits_[s].Hide();
  }
}

void SEAM::Reveal() const {
  for (int s = 0; s < split_count_; ++s) {
    splits_[s].Reveal();
  }
}

// Links the outline lists of blobs first to last into one without changing the blobs' own list
// heads, which BreakPieces needs to find the joints. Outlines of the later blobs are shared
// meanwhile, not copied.
void SEAM::JoinPieces(const std::vector<SEAM *> &seams, const std::vector<TBLOB *> &blobs,
                      int first, int last) {
  ZORVLINE *outline = blobs[first]->outlines;
  if (outline == nullptr) {
    return;
  }
  for (int x = first; x < last; ++x) {
    SEAM *seam = seams[x];
    // A seam's cuts are hidden just when its reach stays within the joined range. For first 2 and
    // last 4, seam 3 with reach_right_ 1 gives 3 + 1 = 4, which is not below 4, so its cuts stay
    // visible.
    if (x - seam->reach_left_ >= first && x + seam->reach_right_ < last) {
      seam->Hide();
    }
    while (outline->next != nullptr) {
      outline = outline->next;
    }
    outline->next = blobs[x + 1]->outlines;
  }
}

// Needs the same first and last as JoinPieces. Revealing a seam that was not hidden changes
// nothing.
void SEAM::BreakPieces(const std::vector<SEAM *> &seams, const std::vector<TBLOB *> &blobs,
                       int first, int last) {
  for (int x = first; x < last; ++x) {
    seams[x]->Reveal();
  }
  ZORVLINE *outline = blobs[first]->outlines;
  int next_blob = first + 1;
  while (outline != nullptr && next_blob <= last) {
    // A link that leads to the next blob's head is a joint; it is cut and the walk goes on in that
    // blob's list.
    if (outline->next == blobs[next_blob]->outlines) {
      outline->next = nullptr;
      outline = blobs[next_blob]->outlines;
      ++next_blob;
    } else {
      outline = outline->next;
    }
  }
}

// Although const, this rewires the shared edge points while it runs, so no other code may walk the
// outlines at the same time.
float SEAM::FullPriority(int xmin, int xmax, double overlap_knob, int centered_maxwidth,
                         double center_knob, double width_change_knob) const {
  if (split_count_ == 0) {
    return 0.0f;
  }
  // The sides of the first split are graded on the outline as the other
  // splits cut it. When the splits have no end in common the cuts are made
  // with stand-ins on the stack, not new points.
  bool distinct_ends = true;
  for (int s = 0; s < split_count_; ++s) {
    distinct_ends = distinct_ends && splits_[s].point1 != splits_[s].point2;
    for (int t = 0; t < s; ++t) {
      distinct_ends = distinct_ends && !SharesAnEnd(splits_[s], splits_[t]);
    }
  }
  if (distinct_ends) {
    // The cuts as SPLIT::SplitOutline makes them (each end goes on to a
    // point at the other end's place, which goes on to where the other end
    // went), as far as the walks round the sides read them.
    EDGEPT stand_ins[2 * (kMaxNumSplits - 1)];
    // ends[e] pairs with stand_ins[e], whose next keeps the end's original successor. Split 1 uses
    // slots 0 and 1, split 2 uses 2 and 3.
    EDGEPT *ends[2 * (kMaxNumSplits - 1)];
    const int num_ends = 2 * (split_count_ - 1);
    for (int s = 1; s < split_count_; ++s) {
      EDGEPT *point1 = splits_[s].point1;
      EDGEPT *point2 = splits_[s].point2;
      EDGEPT *stand_in1 = &stand_ins[2 * s - 2];
      EDGEPT *stand_in2 = &stand_ins[2 * s - 1];
      stand_in1->pos = point1->pos;
      stand_in1->next = point1->next;
      stand_in2->pos = point2->pos;
      stand_in2->next = point2->next;
      point1->next = stand_in2;
      point2->next = stand_in1;
      ends[2 * s - 2] = point1;
      ends[2 * s - 1] = point2;
    }
    const TBOX box1 = splits_[0].Box12();
    const TBOX box2 = splits_[0].Box21();
    // Undone: each end's next as it was, the end its next point's prev and
    // its vec the step there, as SPLIT::UnsplitOutlines leaves them.
    for (int e = 0; e < num_ends; ++e) {
      EDGEPT *end = ends[e];
      end->next = stand_ins[e].next;
      end->next->prev = end;
      end->vec = end->next->pos - end->pos;
    }
    return priority_ + GradeSides(box1, box2, xmin, xmax, overlap_knob, centered_maxwidth,
                                  center_knob, width_change_knob);
  }
  return CutFullPriority(xmin, xmax, overlap_knob, centered_maxwidth, center_knob,
                         width_change_knob);
}

float SEAM::CutFullPriority(int xmin, int xmax, double overlap_knob, int centered_maxwidth,
                            double center_knob, double width_change_knob) const {
  // The first split stays uncut, because its sides are found by walking from one of its ends to
  // the other.
  for (int s = 1; s < split_count_; ++s) {
    splits_[s].SplitOutline();
  }
  float full_priority =
      priority_ + splits_[0].FullPriority(xmin, xmax, overlap_knob, centered_maxwidth, center_knob,
                                          width_change_knob);
  // Undone in reverse order: where splits share an end, the point after it is the duplicate of the
  // latest cut.
  for (int s = split_count_ - 1; s >= 1; --s) {
    splits_[s].UnsplitOutlines();
  }
  return full_priority;
}

void SEAM::Print(const char *label) const {
  tprintf("%s", label);
  tprintf(" %6.2f @ (%d,%d), p=%u, n=%u ", priority_, location_.x, location_.y, reach_right_,
          reach_left_);
  for (int s = 0; s < split_count_; ++s) {
    splits_[s].Print();
    if (s + 1 < split_count_) {
      tprintf(",   ");
    }
  }
  tprintf("\n");
}

void SEAM::PrintSeams(const char *label, const std::vector<SEAM *> &seams) {
  if (seams.empty()) {
    return;
  }
  tprintf("%s\n", label);
  for (size_t x = 0; x < seams.size(); ++x) {
    tprintf("%2u:   ", static_cast<unsigned>(x));
    seams[x]->Print("");
  }
  tprintf("\n");
}

// Makes one seam without splits for each gap, so n blobs give n - 1 seams and seam i lies between
// blobs i and i + 1. The array holds plain pointers; clear() drops them without deleting the
// seams.
void start_seam_list(TWERD *word, std::vector<SEAM *> *seam_array) {
  seam_array->clear();
  for (unsigned b = 1; b < word->NumBlobs(); ++b) {
    TBOX bbox = word->blobs[b - 1]->bounding_box();
    TBOX nbox = word->blobs[b]->bounding_box();
    // The place is the middle of the gap. Edges 20 and 26 give x 23, and bottoms and tops 0, 30, 2
    // and 28 give y 60 / 4 = 15.
    TPOINT location(
        static_cast<int16_t>((bbox.right() + nbox.left()) / 2),
        static_cast<int16_t>((bbox.bottom() + bbox.top() + nbox.bottom() + nbox.top()) / 4));
    seam_array->push_back(new SEAM(0.0f, location));
  }
}

} // namespace zorvangel
