// ColPartition members (colpartition.h): merging and splitting. The tests
// of whether two partitions match or may merge, the tab keys and rules at
// their sides, and the absorbing of one partition into another and the
// splitting of one in two.
#include "colpartition.h"

#include <algorithm>
#include <array>
#include <vector>

#include "aligned_runs.h"
#include "colpartition_internal.h"
#include "errcode.h"
#include "photo_mask.h"
#include "tab_finder.h"
#include "tab_vectors.h"
#include "tprintf.h"

namespace zorvangel {

// Compares both edges at one shared height, halfway between the two middles, so that slanted edges
// are read at the same y.
bool ColPartition::MatchingColumns(const ColPartition &other) const {
  // Whole-number division puts edges into bins: left edges 100 and 139 give 5 and 6, one unit
  // apart, while 119 and 140 give 5 and 7 and fail although they lie closer together.
  int y = (MidY() + other.MidY()) / 2;
  // Columns are compared in units of 20 pixels.
  if (!NearlyEqual(other.LeftAtY(y) / 20, LeftAtY(y) / 20, 1)) {
    return false;
  }
  return NearlyEqual(other.RightAtY(y) / 20, RightAtY(y) / 20, 1);
}

bool ColPartition::MatchingSizes(const ColPartition &other) const {
  // One vertical side is enough to switch the comparison to widths, since the height of a vertical
  // line's blobs says little about its text size.
  if (blob_type_ == BRT_VERT_TEXT || other.blob_type_ == BRT_VERT_TEXT) {
    return !TabFind::DifferentSizes(median_width_, other.median_width_);
  }
  return !TabFind::DifferentSizes(median_height_, other.median_height_);
}

// Similar means that neither median height is more than 1.5 times the other, so the result is the
// same from either side: 20 and 30 pass, 20 and 31 fail.
bool ColPartition::SizesSimilar(const ColPartition &other) const {
  return other.median_height_ * 1.5 >= median_height_ &&
         other.median_height_ <= median_height_ * 1.5;
}

// Pairs the blobs of the two lists by position and takes a majority vote. The walk stops at the
// end of the shorter list, so surplus blobs have no vote. A tie, or an empty list on either side,
// returns false.
bool ColPartition::MatchingStrokeWidth(const ColPartition &other, double fractional_tolerance,
                                       double constant_tolerance) const {
  int match_count = 0;
  int nonmatch_count = 0;
  // The iterator takes a non-const list, hence the cast; this loop changes neither list.
  BLOBNBOX_C_IT box_it(const_cast<BLOBNBOX_CLIST *>(&boxes_));
  BLOBNBOX_C_IT other_it(const_cast<BLOBNBOX_CLIST *>(&other.boxes_));
  box_it.mark_cycle_pt();
  other_it.mark_cycle_pt();
  while (!box_it.cycled_list() && !other_it.cycled_list()) {
    if (box_it.data()->MatchingStrokeWidth(*other_it.data(), fractional_tolerance,
                                           constant_tolerance)) {
      ++match_count;
    } else {
      ++nonmatch_count;
    }
    box_it.forward();
    other_it.forward();
  }
  return match_count > nonmatch_count;
}

bool ColPartition::MatchingTextColor(const ColPartition &other) const {
  // Colours measured through heavy noise say nothing.
  const int kMaxRMSColorNoise = 128;
  const double kMaxColorDistanceSq = 900.0;
  // Noise rules the pair out when both sides exceed the limit; one noisy side still goes on to the
  // distance tests.
  if (color1_[3] > kMaxRMSColorNoise && other.color1_[3] > kMaxRMSColorNoise) {
    return false;
  }
  // Each partition has two colours that span a line in colour space. Both ends of each line must
  // lie near the other line, so a match in one direction alone does not pass.
  double d_this1_o = ImageFind::ColorDistanceFromLine(other.color1_, other.color2_, color1_);
  double d_this2_o = ImageFind::ColorDistanceFromLine(other.color1_, other.color2_, color2_);
  double d_o1_this = ImageFind::ColorDistanceFromLine(color1_, color2_, other.color1_);
  double d_o2_this = ImageFind::ColorDistanceFromLine(color1_, color2_, other.color2_);
  return d_this1_o < kMaxColorDistanceSq && d_this2_o < kMaxColorDistanceSq &&
         d_o1_this < kMaxColorDistanceSq && d_o2_this < kMaxColorDistanceSq;
}

// Tells whether this partition, made up of diacritics, can join candidate: the base characters
// recorded in its blobs must reach into candidate's median band. One blob that is not a diacritic
// rejects the merge.
bool ColPartition::OKDiacriticMerge(const ColPartition &candidate, bool debug) const {
  BLOBNBOX_C_IT it(const_cast<BLOBNBOX_CLIST *>(&boxes_));
  int min_top = INT32_MAX;
  int max_bottom = -INT32_MAX;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    if (!blob->IsDiacritic()) {
      if (debug) {
        const TBOX &box = blob->bounding_box();
        tprintf("Blob is not a diacritic:");
        tprintf("Bounding box=(%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(),
                box.top());
      }
      return false;
    }
    min_top = std::min<int>(min_top, blob->base_char_top());
    max_bottom = std::max<int>(max_bottom, blob->base_char_bottom());
  }
  // The lowest base top and the highest base bottom stand for all blobs at once. With a candidate
  // band of 100 to 130 and bases at 95-125 and 105-135, 125 > 100 and 105 < 130, so each base
  // overlaps the band.
  bool result = min_top > candidate.median_bottom_ && max_bottom < candidate.median_top_;
  if (debug) {
    if (result) {
      tprintf("OKDiacritic!\n");
    } else {
      tprintf("y ranges don't overlap: %d-%d / %d-%d\n", max_bottom, min_top, median_bottom_,
              median_top_);
    }
  }
  return result;
}

// Whether merged_box reaches into both the median band and the box (less
// ok_box_overlap at each end) of a partition.
static bool ExcessiveOverlap(const TBOX &merged_box, const TBOX &box, int median_bottom,
                             int median_top, int ok_box_overlap) {
  // All four tests must hold, and they are strict. For a box of 100 to 140, medians 105 to 130 and
  // an allowance of 5, a merged box from 60 to 108 is excessive, but one ending at 105 is not.
  return merged_box.bottom() < median_top && merged_box.top() > median_bottom &&
         merged_box.bottom() < box.top() - ok_box_overlap &&
         merged_box.top() > box.bottom() + ok_box_overlap;
}

// Tests two partitions as they would lie after the turn by deskew, working on local limits so that
// neither partition changes. Vertical or empty partitions return false, since they give no usable
// median band.
bool ColPartition::OKLevelOverlap(const ColPartition &other, const FCOORD &deskew,
                                  int ok_box_overlap) const {
  if (IsVerticalType() || other.IsVerticalType() || boxes_.empty() || other.boxes_.empty()) {
    return false;
  }
  TBOX box;
  BlobMedians medians;
  TurnedLimits(deskew, &box, &medians);
  TBOX other_box;
  BlobMedians other_medians;
  other.TurnedLimits(deskew, &other_box, &other_medians);
  // The test runs both ways because each box is held against the other's median band, and a tall
  // box can reach into a flat one's band without the reverse being true.
  return !ExcessiveOverlap(box, other_box, other_medians.bottom, other_medians.top,
                           ok_box_overlap) &&
         !ExcessiveOverlap(other_box, box, medians.bottom, medians.top, ok_box_overlap);
}

// This partition is the bystander: the question is whether the box of merge1 and merge2 together
// would push into it. The pair must also share enough of their own cores vertically, or the merge
// is refused whatever this partition's position.
bool ColPartition::OKMergeOverlap(const ColPartition &merge1, const ColPartition &merge2,
                                  int ok_box_overlap, bool debug) const {
  if (IsVerticalType() || merge1.IsVerticalType() || merge2.IsVerticalType()) {
    if (debug) {
      tprintf("Vertical partition\n");
    }
    return false;
  }
  if (!merge1.VSignificantCoreOverlap(merge2)) {
    if (debug) {
      tprintf("Voverlap %d (%d)\n", merge1.VCoreOverlap(merge2), 0);
    }
    return false;
  }
  TBOX merged_box(merge1.bounding_box());
  merged_box += merge2.bounding_box();
  if (ExcessiveOverlap(merged_box, bounding_box_, median_bottom_, median_top_, ok_box_overlap)) {
    if (debug) {
      tprintf("Excessive box overlap\n");
    }
    return false;
  }
  return true;
}

// Looks for a rule line in the gap between two partitions that lie side by side. With this right
// edge at 200, the other left edge at 260 and the other's left rule at 230, the rule lies in the
// gap and the result is false; a rule at 150 lies outside it.
bool ColPartition::ConfirmNoTabViolation(const ColPartition &other) const {
  // The box test comes first, so the blob rules, which assert a non-empty list, are read only when
  // the boxes are apart in x.
  if (bounding_box_.right() < other.bounding_box_.left() &&
      bounding_box_.right() < other.LeftBlobRule()) {
    return false;
  }
  if (other.bounding_box_.right() < bounding_box_.left() &&
      other.bounding_box_.right() < LeftBlobRule()) {
    return false;
  }
  if (bounding_box_.left() > other.bounding_box_.right() &&
      bounding_box_.left() > other.RightBlobRule()) {
    return false;
  }
  if (other.bounding_box_.left() > bounding_box_.right() &&
      other.bounding_box_.left() > RightBlobRule()) {
    return false;
  }
  return true;
}

// Takes the tab's key for the left side if the tab lies at or to the left of the box. Otherwise,
// or with a null tab, the key comes from the box itself and the side counts as having no tab.
void ColPartition::SetLeftTab(const TabVector *tab_vector) {
  if (tab_vector != nullptr) {
    left_key_ = tab_vector->sort_key();
    left_key_tab_ = left_key_ <= BoxLeftKey();
  } else {
    left_key_tab_ = false;
  }
  // left_key_tab_ can be true only for a non-null tab_vector, so this order of the test also
  // guards the pointer.
  left_gutter_ = left_key_tab_ && tab_vector->divides_columns();
  if (!left_key_tab_) {
    left_key_ = BoxLeftKey();
  }
}

// Mirror of SetLeftTab with the comparison reversed: the tab must lie at or to the right of the
// box. There is no gutter flag on this side.
void ColPartition::SetRightTab(const TabVector *tab_vector) {
  if (tab_vector != nullptr) {
    right_key_ = tab_vector->sort_key();
    right_key_tab_ = right_key_ >= BoxRightKey();
  } else {
    right_key_tab_ = false;
  }
  if (!right_key_tab_) {
    right_key_ = BoxRightKey();
  }
}

// Takes over the left side of src, either as its tab key or, when take_box is set or src has no
// tab there, as its box edge. In the second case this partition's own box is changed.
void ColPartition::CopyLeftTab(const ColPartition &src, bool take_box) {
  left_key_tab_ = take_box ? false : src.left_key_tab_;
  left_gutter_ = left_key_tab_ && src.left_gutter_;
  if (left_key_tab_) {
    left_key_ = src.left_key_;
  } else {
    // The edge of src is carried along its key to this partition's middle height. The box must be
    // set before BoxLeftKey is read, or the key would describe the old edge.
    bounding_box_.set_left(XAtY(src.BoxLeftKey(), MidY()));
    left_key_ = BoxLeftKey();
  }
  // The margin changes only if the box now sticks out beyond it.
  if (left_margin_ > bounding_box_.left()) {
    left_margin_ = src.left_margin_;
  }
}

void ColPartition::CopyRightTab(const ColPartition &src, bool take_box) {
  right_key_tab_ = take_box ? false : src.right_key_tab_;
  if (right_key_tab_) {
    right_key_ = src.right_key_;
  } else {
    bounding_box_.set_right(XAtY(src.BoxRightKey(), MidY()));
    right_key_ = BoxRightKey();
  }
  if (right_margin_ < bounding_box_.right()) {
    right_margin_ = src.right_margin_;
  }
}

// Reads the first blob, which is the leftmost one only while the list is in left-to-right order
// (see SortBlobs). An empty list is a failed assertion, not a default value.
int ColPartition::LeftBlobRule() const {
  BLOBNBOX_C_IT it(const_cast<BLOBNBOX_CLIST *>(&boxes_));
  ASSERT_HOST(!it.empty());
  return it.data()->left_rule();
}

int ColPartition::RightBlobRule() const {
  BLOBNBOX_C_IT it(const_cast<BLOBNBOX_CLIST *>(&boxes_));
  ASSERT_HOST(!it.empty());
  it.move_to_last();
  return it.data()->right_rule();
}

// cb is called without a test here, so callers with an optional callback must check it first, as
// Absorb and AbsorbAll do. A good column needs plain text and a tab on both sides.
void ColPartition::SetColumnGoodness(const WidthCallback &cb) {
  int y = MidY();
  int width = RightAtY(y) - LeftAtY(y);
  good_width_ = cb(width);
  good_column_ = blob_type_ == BRT_TEXT && left_key_tab_ && right_key_tab_;
}

// Merges other into this partition and deletes it, so the caller must not use other afterwards and
// must have taken it out of any grid beforehand.
void ColPartition::Absorb(ColPartition *other, const WidthCallback &cb) {
  BLOBNBOX_C_IT add_it(&boxes_);
  TakeBlobsAndMarks(other, boxes_.length(), &add_it);
  SetBlobTypes();
  SortBlobs();
  ComputeLimits();
  // Partners are linked after ComputeLimits because partner lists are sorted by the left edge of
  // the box, and before the delete because the neighbours still point at other.
  TakePartners(other);
  delete other;
  if (cb) {
    SetColumnGoodness(cb);
  }
}

// Moves the blobs of other behind add_it and merges densities, margins, keys and flow. count is
// the number of blobs gathered so far; it is passed in because AbsorbAll keeps them outside
// boxes_. Returns the count with the added blobs, leaving sorting and limits to the caller.
int ColPartition::TakeBlobsAndMarks(ColPartition *other, int count, BLOBNBOX_C_IT *add_it) {
  ASSERT_HOST(owns_blobs() == other->owns_blobs());
  if (AlignedBlob::WithinTestRegion(kTestLevel, bounding_box_.left(), bounding_box_.bottom()) ||
      AlignedBlob::WithinTestRegion(kTestLevel, other->bounding_box_.left(),
                                    other->bounding_box_.bottom())) {
    tprintf("Merging:");
    Print();
    other->Print();
  }
  // The densities of the union, weighted by each side's blob count.
  const int w1 = count;
  // Must be read before TakeAll empties the list. As an example, a density of 0.2 over 30 blobs
  // and 0.8 over 10 combine to (6 + 8) / 40 = 0.35.
  const int w2 = other->boxes_.length();
  ASSERT_HOST((w1 + w2) > 0);
  for (int type = 0; type < BSTT_COUNT; ++type) {
    special_blobs_densities_[type] =
        (special_blobs_densities_[type] * w1 + other->special_blobs_densities_[type] * w2) /
        (w1 + w2);
  }
  for (BLOBNBOX *bblob : TakeAll(&other->boxes_)) {
    ColPartition *prev_owner = bblob->owner();
    if (prev_owner != other && prev_owner != nullptr) {
      // Another partition holds this blob; it is neither side's to keep.
      continue;
    }
    // A blob without an owner stays without one; ownership passes on only where other held it.
    if (prev_owner == other) {
      bblob->set_owner(this);
    }
    add_it->add_to_end(bblob);
    ++count;
  }
  left_margin_ = std::min(left_margin_, other->left_margin_);
  right_margin_ = std::max(right_margin_, other->right_margin_);
  // The key and its flags move together, since they describe one and the same edge. On equal keys
  // this side keeps its own.
  if (other->left_key_ < left_key_) {
    left_key_ = other->left_key_;
    left_key_tab_ = other->left_key_tab_;
    left_gutter_ = other->left_gutter_;
  }
  if (other->right_key_ > right_key_) {
    right_key_ = other->right_key_;
    right_key_tab_ = other->right_key_tab_;
  }
  // A leader flow gives way to the flow of the other side. Between two other flows the higher enum
  // value wins, and blob_type_ follows so that the pair stays consistent.
  if (flow_ == BTFT_LEADER || (other->flow_ != BTFT_LEADER && flow_ < other->flow_)) {
    flow_ = other->flow_;
    blob_type_ = other->blob_type_;
  }
  return count;
}

void ColPartition::SortBlobs() {
  // The flag records which order the list is now in, so it has to change together with the sort.
  if (IsVerticalType()) {
    boxes_.sort(SortByBoxBottom);
    last_add_was_vertical_ = true;
  } else {
    boxes_.sort(SortByBoxLeft<BLOBNBOX>);
    last_add_was_vertical_ = false;
  }
}

// Moves the partner links of other to this partition. TakeAll empties the list first, because
// RemovePartner and AddPartner change partner lists and would upset a walk over a live one.
void ColPartition::TakePartners(ColPartition *other) {
  for (int upper = 0; upper < 2; ++upper) {
    ColPartition_CLIST *partners = upper ? &other->upper_partners_ : &other->lower_partners_;
    for (ColPartition *partner : TakeAll(partners)) {
      partner->RemovePartner(!upper, other);
      // The old link to this partition is dropped before AddPartner sets it again, so that it is
      // filed under the present box edge. If partner is this partition itself, the link is just
      // dropped.
      partner->RemovePartner(!upper, this);
      if (partner != this) {
        AddPartner(upper != 0, partner);
      }
    }
  }
}

// Whether two of the blobs of part and others have the same box: such
// blobs sort in an order that depends on the order they come in.
static bool SharedBlobBoxes(ColPartition *part, const std::vector<ColPartition *> &others) {
  std::vector<std::array<int, 4>> boxes;
  // Index 0 stands for part itself, so the loop runs one past the size of others. Two equal boxes
  // within one partition count as well.
  for (size_t p = 0; p <= others.size(); ++p) {
    BLOBNBOX_C_IT it(p == 0 ? part->boxes() : others[p - 1]->boxes());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      const TBOX &box = it.data()->bounding_box();
      boxes.push_back({box.left(), box.bottom(), box.right(), box.top()});
    }
  }
  // Sorting brings equal boxes next to each other, where adjacent_find sees them.
  std::sort(boxes.begin(), boxes.end());
  return std::adjacent_find(boxes.begin(), boxes.end()) != boxes.end();
}

// Gives the result of calling Absorb for each of others in turn, but sorts the blobs once at the
// end. Deletes the partitions in others.
void ColPartition::AbsorbAll(const std::vector<ColPartition *> &others, const WidthCallback &cb) {
  if (others.empty()) {
    return;
  }
  // With equal boxes the final order depends on the sorts in between, so the shortcut would give
  // another order than the separate merges.
  if (SharedBlobBoxes(this, others)) {
    for (ColPartition *other : others) {
      Absorb(other, cb);
    }
    return;
  }
  // Each Absorb would sort the blobs and find the box, the medians and the
  // keys afresh; only the box and the keys matter to the next one, and the
  // box only grows. The blobs taken wait in a list of their own.
  int count = boxes_.length();
  TBOX box;
  BLOBNBOX_C_IT add_it(&boxes_);
  for (add_it.mark_cycle_pt(); !add_it.cycled_list(); add_it.forward()) {
    box += add_it.data()->bounding_box();
  }
  BLOBNBOX_CLIST taken;
  BLOBNBOX_C_IT taken_it(&taken);
  // A leader flow makes every blob of the partition so far a leader.
  int leader_count = 0;
  for (ColPartition *other : others) {
    BLOBNBOX_C_IT other_it(other->boxes());
    for (other_it.mark_cycle_pt(); !other_it.cycled_list(); other_it.forward()) {
      const BLOBNBOX *blob = other_it.data();
      // The same ownership test as in TakeBlobsAndMarks, which must run afterwards because it
      // empties the list and changes the owners.
      if (blob->owner() == other || blob->owner() == nullptr) {
        box += blob->bounding_box();
      }
    }
    count = TakeBlobsAndMarks(other, count, &taken_it);
    if (owns_blobs_ && flow_ == BTFT_LEADER) {
      // Remembers how long the gathered sequence is at this point; later blobs do not become
      // leaders through this step.
      leader_count = count;
    }
    // Box and keys are brought up to date in each round since the next key comparison and the
    // sorting of partners depend on them.
    bounding_box_ = count == 0 ? TBOX(left_margin_, 0, right_margin_, 0) : box;
    SetKeysFromBox();
    if (count > 0) {
      ReorderPartners();
    }
    TakePartners(other);
    delete other;
  }
  for (BLOBNBOX *blob : TakeAll(&taken)) {
    add_it.add_to_end(blob);
  }
  add_it.move_to_first();
  // leader_count counts blobs in order of arrival, so this must come before SortBlobs reorders
  // them.
  for (int b = 0; b < leader_count; ++b, add_it.forward()) {
    add_it.data()->set_flow(BTFT_LEADER);
  }
  SetBlobTypes();
  SortBlobs();
  ComputeBlobLimits();
  if (cb) {
    SetColumnGoodness(cb);
  }
}

// Common part of SplitAt and SplitAtBlob. Moves the chosen blobs into a copy of this partition and
// returns it, or returns null with the blobs back in place when one side would be empty.
ColPartition *ColPartition::SplitFrom(BLOBNBOX *split_blob, int split_x) {
  ColPartition *split_part = ShallowCopy();
  split_part->set_owns_blobs(owns_blobs());
  BLOBNBOX_C_IT it(&boxes_);
  bool moving = false;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *bbox = it.data();
    ColPartition *prev_owner = bbox->owner();
    ASSERT_HOST(!owns_blobs() || prev_owner == this || prev_owner == nullptr);
    if (split_blob != nullptr) {
      // Once split_blob is found, moving stays true, so the blobs after it in list order go along.
      moving = moving || bbox == split_blob;
    } else {
      // Decided afresh for each blob by its left edge: with split_x at 150, a blob from 140 to 170
      // stays here.
      moving = bbox->bounding_box().left() >= split_x;
    }
    if (moving) {
      split_part->AddBox(bbox);
      if (owns_blobs() && prev_owner != nullptr) {
        bbox->set_owner(split_part);
      }
      it.extract();
    }
  }
  if (split_blob != nullptr) {
    // The first blob always stays, so this part is never emptied.
    ASSERT_HOST(!it.empty());
  }
  // Only a split by position gets this far with an empty list, for instance when split_x cuts
  // through the first blob.
  if (it.empty()) {
    // Everything moved: take it all back.
    BLOBNBOX_C_IT back_it(split_part->boxes());
    for (back_it.mark_cycle_pt(); !back_it.cycled_list(); back_it.forward()) {
      BLOBNBOX *bbox = back_it.data();
      if (owns_blobs() && bbox->owner() != nullptr) {
        bbox->set_owner(this);
      }
    }
    // The blobs leave split_part before it is deleted.
    for (BLOBNBOX *bbox : TakeAll(split_part->boxes())) {
      it.add_to_end(bbox);
    }
    delete split_part;
    return nullptr;
  }
  // Nothing moved: split_blob is not in the list, or no left edge reaches split_x.
  if (split_part->IsEmpty()) {
    delete split_part;
    return nullptr;
  }
  // The two new inner edges come from the cut, not from a tab, while the outer edges keep their
  // tab flags.
  right_key_tab_ = false;
  split_part->left_key_tab_ = false;
  split_part->left_gutter_ = false;
  if (split_blob == nullptr) {
    right_margin_ = split_x;
    split_part->left_margin_ = split_x;
  }
  ComputeLimits();
  split_part->ComputeLimits();
  return split_part;
}

ColPartition *ColPartition::SplitAt(int split_x) {
  // At or beyond either edge there is nothing to divide, so the partition is left untouched.
  if (split_x <= bounding_box_.left() || split_x >= bounding_box_.right()) {
    return nullptr;
  }
  return SplitFrom(nullptr, split_x);
}

ColPartition *ColPartition::SplitAtBlob(BLOBNBOX *split_blob) {
  // split_blob must not be null, since null selects the split by position. The 0 is then unused.
  // It must not be the first blob either, or SplitFrom fails its assertion.
  return SplitFrom(split_blob, 0);
}

} // namespace zorvangel
