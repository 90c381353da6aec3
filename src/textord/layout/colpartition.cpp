// ColPartition members (colpartition.h): the data model. Construction and
// copies, the vertical overlap of two partitions' cores, blob membership and
// ownership, the limits and medians computed from the blobs, the legality
// check and reflection, the special-blob densities, the box order and
// printing. The other members are in colpartition_*.cpp.
#include "colpartition.h"

#include <vector>

#include "aligned_runs.h"
#include "colpartition_internal.h"
#include "errcode.h"
#include "statistc.h"
#include "tprintf.h"

namespace zorvangel {

ColPartition::ColPartition(BlobRegionType blob_type, const ICOORD &vertical)
    : blob_type_(blob_type), vertical_(vertical) {}

// Takes this partition out of its partners' lists so that they keep no dangling pointer. An upper
// partner holds it as a lower one, hence false for the upper list and true for the lower. The
// blobs are not freed here; DeleteBoxes does that.
ColPartition::~ColPartition() {
  ColPartition_C_IT it(&upper_partners_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->RemovePartner(false, this);
  }
  it.set_to_list(&lower_partners_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->RemovePartner(true, this);
  }
}

// A line partition has no blobs, so its medians and keys come straight from the box. ComputeLimits
// must not be run on it: with no blobs it would replace the box by one of zero height between the
// margins.
ColPartition *ColPartition::MakeLinePartition(BlobRegionType blob_type, const ICOORD &vertical,
                                              int left, int bottom, int right, int top) {
  auto *part = new ColPartition(blob_type, vertical);
  part->bounding_box_ = TBOX(left, bottom, right, top);
  part->median_bottom_ = bottom;
  part->median_top_ = top;
  part->median_height_ = top - bottom;
  part->median_left_ = left;
  part->median_right_ = right;
  part->median_width_ = right - left;
  part->left_key_ = part->BoxLeftKey();
  part->right_key_ = part->BoxRightKey();
  return part;
}

// Wraps a box in a partition with one made-up blob. The margins are set before ComputeLimits,
// which compares them with the box, and the blob is claimed last. The new blob has no other
// holder, so DeleteBoxes has to free it.
ColPartition *ColPartition::FakePartition(const TBOX &box, PolyBlockType block_type,
                                          BlobRegionType blob_type, BlobTextFlowType flow) {
  auto *part = new ColPartition(blob_type, ICOORD(0, 1));
  part->set_type(block_type);
  part->set_flow(flow);
  part->AddBox(new BLOBNBOX(C_BLOB::FakeBlob(box)));
  part->set_left_margin(box.left());
  part->set_right_margin(box.right());
  part->SetBlobTypes();
  part->ComputeLimits();
  part->ClaimBoxes();
  return part;
}

ColPartition *ColPartition::MakeBigPartition(BLOBNBOX *box, ColPartition_LIST *big_part_list) {
  // ClaimBoxes asserts that a blob has no other owner, so a former owner must be cleared first.
  box->set_owner(nullptr);
  auto *single = new ColPartition(BRT_UNKNOWN, ICOORD(0, 1));
  single->AddBox(box);
  single->ComputeLimits();
  single->ClaimBoxes();
  single->SetBlobTypes();
  single->set_block_owned(true);
  // Without a list, the returned pointer is the only hold on the new partition.
  if (big_part_list != nullptr) {
    ColPartition_IT part_it(big_part_list);
    part_it.add_to_end(single);
  }
  return single;
}

// Copies geometry, keys, types and column range, but not the blobs, partners, colours or spacing.
// The copy is marked as not owning blobs while its list is still empty, as set_owns_blobs also
// demands.
ColPartition *ColPartition::ShallowCopy() const {
  auto *part = new ColPartition(blob_type_, vertical_);
  part->left_margin_ = left_margin_;
  part->right_margin_ = right_margin_;
  part->bounding_box_ = bounding_box_;
  part->median_bottom_ = median_bottom_;
  part->median_top_ = median_top_;
  part->median_height_ = median_height_;
  part->median_left_ = median_left_;
  part->median_right_ = median_right_;
  part->median_width_ = median_width_;
  for (int i = 0; i < BSTT_COUNT; ++i) {
    part->special_blobs_densities_[i] = special_blobs_densities_[i];
  }
  part->good_width_ = good_width_;
  part->good_column_ = good_column_;
  part->left_key_tab_ = left_key_tab_;
  part->left_gutter_ = left_gutter_;
  part->right_key_tab_ = right_key_tab_;
  part->left_key_ = left_key_;
  part->right_key_ = right_key_;
  part->type_ = type_;
  part->flow_ = flow_;
  part->first_column_ = first_column_;
  part->last_column_ = last_column_;
  part->owns_blobs_ = false;
  return part;
}

// The copy lists the same blobs in the same order, and their owner stays as it was. They are
// appended directly instead of through AddBox, which would rebuild the copied box from the blobs.
ColPartition *ColPartition::CopyButDontOwnBlobs() {
  ColPartition *copy = ShallowCopy();
  BLOBNBOX_C_IT inserter(copy->boxes());
  BLOBNBOX_C_IT traverser(&boxes_);
  for (traverser.mark_cycle_pt(); !traverser.cycled_list(); traverser.forward()) {
    inserter.add_to_end(traverser.data());
  }
  return copy;
}

void ColPartition::set_owns_blobs(bool owns_blobs) {
  // Ownership must be settled before any blob arrives.
  ASSERT_HOST(boxes_.empty());
  owns_blobs_ = owns_blobs;
}

// A negative result is the size of the vertical gap between the cores. Medians that were not
// computed give 0.
int ColPartition::VCoreOverlap(const ColPartition &other) const {
  if (median_bottom_ == INT32_MAX || other.median_bottom_ == INT32_MAX) {
    return 0;
  }
  return std::min(median_top_, other.median_top_) - std::max(median_bottom_, other.median_bottom_);
}

bool ColPartition::VSignificantCoreOverlap(const ColPartition &other) const {
  // The 0 that VCoreOverlap returns for missing medians is not enough here, since the height below
  // would be computed from the INT32_MAX marker.
  if (median_bottom_ == INT32_MAX || other.median_bottom_ == INT32_MAX) {
    return false;
  }
  int overlap = VCoreOverlap(other);
  int height = std::min(median_top_ - median_bottom_, other.median_top_ - other.median_bottom_);
  // More than a third of the shorter core must be shared. Cores 100-130 and 115-160 share 15, and
  // 45 > 30 holds; a share of exactly 10 would fail.
  return overlap * 3 > height;
}

// Keeps the list sorted while adding, by bottom edge for vertical text and by left edge otherwise.
// It updates the box and the keys, but not the medians or the blob's owner; callers that need
// those follow with ComputeLimits and ClaimBoxes.
void ColPartition::AddBox(BLOBNBOX *bbox) {
  const TBOX &box = bbox->bounding_box();
  // With no blobs the old box may be the stand-by one that ComputeBlobLimits sets between the
  // margins, so it is replaced, not extended.
  if (boxes_.empty()) {
    bounding_box_ = box;
  } else {
    bounding_box_ += box;
  }
  if (IsVerticalType()) {
    // The type can change between two calls. The list is then sorted anew in the other order
    // first, because add_sorted needs a list already in its order.
    if (!last_add_was_vertical_) {
      boxes_.sort(SortByBoxBottom);
      last_add_was_vertical_ = true;
    }
    boxes_.add_sorted(SortByBoxBottom, true, bbox);
  } else {
    if (last_add_was_vertical_) {
      boxes_.sort(SortByBoxLeft<BLOBNBOX>);
      last_add_was_vertical_ = false;
    }
    boxes_.add_sorted(SortByBoxLeft<BLOBNBOX>, true, bbox);
  }
  // A key taken from a tab stop stays fixed; otherwise the key follows the edge of the box.
  if (!left_key_tab_) {
    left_key_ = BoxLeftKey();
  }
  if (!right_key_tab_) {
    right_key_ = BoxRightKey();
  }
  if (AlignedBlob::WithinTestRegion(kTestLevel, box.left(), box.bottom())) {
    tprintf("Added box (%d,%d)->(%d,%d) left_blob_x_=%d, right_blob_x_ = %d\n", box.left(),
            box.bottom(), box.right(), box.top(), bounding_box_.left(), bounding_box_.right());
  }
}

// Recomputes limits, medians and partner order once the blob is out. The blob keeps its owner
// pointer, and a blob that is not in the list changes nothing.
void ColPartition::RemoveBox(BLOBNBOX *box) {
  BLOBNBOX_C_IT bb_it(&boxes_);
  for (bb_it.mark_cycle_pt(); !bb_it.cycled_list(); bb_it.forward()) {
    if (box == bb_it.data()) {
      bb_it.extract();
      ComputeLimits();
      return;
    }
  }
}

BLOBNBOX *ColPartition::BiggestBox() {
  BLOBNBOX *biggest = nullptr;
  int best_size = 0;
  BLOBNBOX_C_IT bb_it(&boxes_);
  for (bb_it.mark_cycle_pt(); !bb_it.cycled_list(); bb_it.forward()) {
    BLOBNBOX *bbox = bb_it.data();
    const TBOX &box = bbox->bounding_box();
    // Size is measured across the line of text: width for vertical text, height otherwise. On a
    // tie the earlier blob wins, and an empty partition gives null.
    int size = IsVerticalType() ? box.width() : box.height();
    if (biggest == nullptr || size > best_size) {
      biggest = bbox;
      best_size = size;
    }
  }
  return biggest;
}

// The blobs are not changed. If no other blob is there, the result is an empty box.
TBOX ColPartition::BoundsWithoutBox(BLOBNBOX *box) {
  TBOX result;
  BLOBNBOX_C_IT bb_it(&boxes_);
  for (bb_it.mark_cycle_pt(); !bb_it.cycled_list(); bb_it.forward()) {
    if (box != bb_it.data()) {
      result += bb_it.data()->bounding_box();
    }
  }
  return result;
}

// Grows a box over the blobs from the start of the list and returns the first blob that makes it
// meet the given one. Splitting before that blob keeps the first part clear: with blobs at
// 100-150, 160-210 and 240-280 on one line and a box at 250-300, the third is returned.
BLOBNBOX *ColPartition::OverlapSplitBlob(const TBOX &box) {
  if (boxes_.empty() || boxes_.singleton()) {
    return nullptr;
  }
  BLOBNBOX_C_IT it(&boxes_);
  TBOX left_box(it.data()->bounding_box());
  // Starts at the second blob, since a split before the first would leave nothing on one side.
  for (it.forward(); !it.at_first(); it.forward()) {
    BLOBNBOX *bbox = it.data();
    left_box += bbox->bounding_box();
    if (left_box.overlap(box)) {
      return bbox;
    }
  }
  return nullptr;
}

int ColPartition::CountOverlappingBoxes(const TBOX &box) {
  BLOBNBOX_C_IT it(&boxes_);
  int overlap_count = 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (box.overlap(it.data()->bounding_box())) {
      ++overlap_count;
    }
  }
  return overlap_count;
}

// May be called again without harm, as blobs already owned by this partition pass. A blob owned by
// another partition stops the program, so it must be disowned there first.
void ColPartition::ClaimBoxes() {
  BLOBNBOX_C_IT bb_it(&boxes_);
  for (bb_it.mark_cycle_pt(); !bb_it.cycled_list(); bb_it.forward()) {
    BLOBNBOX *bblob = bb_it.data();
    ColPartition *other = bblob->owner();
    if (other == nullptr) {
      bblob->set_owner(this);
    } else {
      ASSERT_HOST(other == this);
    }
  }
}

void ColPartition::DisownBoxes() {
  BLOBNBOX_C_IT bb_it(&boxes_);
  for (bb_it.mark_cycle_pt(); !bb_it.cycled_list(); bb_it.forward()) {
    BLOBNBOX *bblob = bb_it.data();
    ASSERT_HOST(bblob->owner() == this || bblob->owner() == nullptr);
    bblob->set_owner(nullptr);
  }
}

// Unlike DisownBoxes, this passes over blobs that belong to another partition and leaves their
// owner as it is.
void ColPartition::DisownBoxesNoAssert() {
  BLOBNBOX_C_IT bb_it(&boxes_);
  for (bb_it.mark_cycle_pt(); !bb_it.cycled_list(); bb_it.forward()) {
    BLOBNBOX *bblob = bb_it.data();
    if (bblob->owner() == this) {
      bblob->set_owner(nullptr);
    }
  }
}

void ColPartition::DeleteBoxes() {
  // TakeAll empties the list first, so the partition keeps no pointer to a freed blob. The outline
  // is detached and deleted separately, before its blob. The box and medians keep their old
  // values.
  for (BLOBNBOX *bblob : TakeAll(&boxes_)) {
    delete bblob->remove_cblob();
    delete bblob;
  }
}

// Drops the blobs that are not leaders and turns the rest into a leader partition. If none remain
// it returns false with the flow, box and medians as they were, so the caller must not go on using
// them.
bool ColPartition::ReleaseNonLeaderBoxes() {
  BLOBNBOX_C_IT bb_it(&boxes_);
  for (bb_it.mark_cycle_pt(); !bb_it.cycled_list(); bb_it.forward()) {
    BLOBNBOX *bblob = bb_it.data();
    if (bblob->flow() != BTFT_LEADER) {
      // The blob may have been claimed by another partition, whose ownership must stand.
      if (bblob->owner() == this) {
        bblob->set_owner(nullptr);
      }
      bb_it.extract();
    }
  }
  if (bb_it.empty()) {
    return false;
  }
  flow_ = BTFT_LEADER;
  ComputeLimits();
  return true;
}

// The area-weighted medians of the blobs' edges and sizes within bounds,
// leaders left out when there is anything else; each blob box turned by
// rotation first when one is given.
static ColPartition::BlobMedians MedianEdges(BLOBNBOX_CLIST &boxes, const TBOX &bounds,
                                             bool skip_leaders, const FCOORD *rotation) {
  // The bounds set the range of the statistics, so they must cover the blob boxes, after turning
  // if a rotation is given. Each value counts by the blob's area, so specks hardly matter: one
  // blob 20 by 30 weighs 600, while three dots of 4 by 4 weigh 48 together.
  STATS top_stats(bounds.bottom(), bounds.top());
  STATS bottom_stats(bounds.bottom(), bounds.top());
  STATS height_stats(0, bounds.height());
  STATS left_stats(bounds.left(), bounds.right());
  STATS right_stats(bounds.left(), bounds.right());
  STATS width_stats(0, bounds.width());
  BLOBNBOX_C_IT it(&boxes);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *bbox = it.data();
    if (!skip_leaders || bbox->flow() != BTFT_LEADER) {
      TBOX box = bbox->bounding_box();
      if (rotation != nullptr) {
        box.rotate(*rotation);
      }
      int area = box.area();
      top_stats.add(box.top(), area);
      bottom_stats.add(box.bottom(), area);
      height_stats.add(box.height(), area);
      left_stats.add(box.left(), area);
      right_stats.add(box.right(), area);
      width_stats.add(box.width(), area);
    }
  }
  ColPartition::BlobMedians medians;
  medians.top = static_cast<int>(top_stats.median() + 0.5);
  medians.bottom = static_cast<int>(bottom_stats.median() + 0.5);
  medians.height = static_cast<int>(height_stats.median() + 0.5);
  medians.left = static_cast<int>(left_stats.median() + 0.5);
  medians.right = static_cast<int>(right_stats.median() + 0.5);
  medians.width = static_cast<int>(width_stats.median() + 0.5);
  return medians;
}

// Works out the box and medians the partition would have if turned, without changing it. The casts
// are there because the iterator takes a non-const list. Without blobs the box comes back empty
// and the medians are not written.
void ColPartition::TurnedLimits(const FCOORD &rotation, TBOX *box, BlobMedians *medians) const {
  *box = TBOX();
  int non_leader_count = 0;
  BLOBNBOX_C_IT it(const_cast<BLOBNBOX_CLIST *>(&boxes_));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TBOX blob_box = it.data()->bounding_box();
    blob_box.rotate(rotation);
    *box += blob_box;
    if (it.data()->flow() != BTFT_LEADER) {
      ++non_leader_count;
    }
  }
  // The medians need the finished box as their range, hence a second pass over the blobs.
  if (!it.empty()) {
    *medians =
        MedianEdges(const_cast<BLOBNBOX_CLIST &>(boxes_), *box, non_leader_count > 0, &rotation);
  }
}

// Call this after the blobs have changed. The partner lists are put in order only when there are
// blobs; an empty partition gets its stand-by box and keys and nothing more.
void ColPartition::ComputeLimits() {
  if (!ComputeBlobLimits()) {
    return;
  }
  ReorderPartners();
  if (AlignedBlob::WithinTestRegion(kTestLevel, bounding_box_.left(), bounding_box_.bottom())) {
    tprintf("Recomputed box for partition %p\n", static_cast<void *>(this));
    Print();
  }
}

bool ColPartition::ComputeBlobLimits() {
  bounding_box_ = TBOX();
  BLOBNBOX_C_IT it(&boxes_);
  int non_leader_count = 0;
  if (it.empty()) {
    // Without blobs the box spans the margins at zero height. The medians are then left as they
    // were, and false tells the caller so.
    bounding_box_ = TBOX(left_margin_, 0, right_margin_, 0);
  } else {
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      BLOBNBOX *bbox = it.data();
      bounding_box_ += bbox->bounding_box();
      if (bbox->flow() != BTFT_LEADER) {
        ++non_leader_count;
      }
    }
  }
  SetKeysFromBox();
  if (it.empty()) {
    return false;
  }
  // An image has no text core, so its medians are simply the edges and size of its box.
  if (IsImageType() || blob_type_ == BRT_RECTIMAGE || blob_type_ == BRT_POLYIMAGE) {
    median_top_ = bounding_box_.top();
    median_bottom_ = bounding_box_.bottom();
    median_height_ = bounding_box_.height();
    median_left_ = bounding_box_.left();
    median_right_ = bounding_box_.right();
    median_width_ = bounding_box_.width();
  } else {
    // Leaders are left out as soon as one other blob is present, so a row of dots cannot drag the
    // medians of the words beside it. A partition of leaders alone is measured by them.
    BlobMedians medians = MedianEdges(boxes_, bounding_box_, non_leader_count > 0, nullptr);
    median_top_ = medians.top;
    median_bottom_ = medians.bottom;
    median_height_ = medians.height;
    median_left_ = medians.left;
    median_right_ = medians.right;
    median_width_ = medians.width;
  }
  // The margins are only reported here, not corrected, and the limits count as computed all the
  // same.
  if (right_margin_ < bounding_box_.right() && textord_debug_bugs) {
    tprintf("Made partition with bad right coords, %d < %d\n", right_margin_,
            bounding_box_.right());
    Print();
  }
  if (left_margin_ > bounding_box_.left() && textord_debug_bugs) {
    tprintf("Made partition with bad left coords, %d > %d\n", left_margin_, bounding_box_.left());
    Print();
  }
  return true;
}

// Edges set by a tab stop keep their key even if the box has moved past it. That state is reported
// when debugging is on, and IsLegal rejects it.
void ColPartition::SetKeysFromBox() {
  if (!left_key_tab_) {
    left_key_ = BoxLeftKey();
  }
  if (left_key_ > BoxLeftKey() && textord_debug_bugs) {
    tprintf("Computed left-illegal partition\n");
    Print();
  }
  if (!right_key_tab_) {
    right_key_ = BoxRightKey();
  }
  if (right_key_ < BoxRightKey() && textord_debug_bugs) {
    tprintf("Computed right-illegal partition\n");
    Print();
  }
}

void ColPartition::ReorderPartners() {
  // The partner lists are ordered by box, which may just have changed.
  for (int upper = 0; upper < 2; ++upper) {
    ColPartition_CLIST *partners = upper ? &upper_partners_ : &lower_partners_;
    for (ColPartition *partner : TakeAll(partners)) {
      // The partner's own list is sorted by this partition's box too, so the link is dropped on
      // both sides before AddPartner makes it again. TakeAll has emptied the list on this side.
      partner->RemovePartner(!upper, this);
      AddPartner(upper != 0, partner);
    }
  }
}

// The margins must enclose the box, and the keys must lie on its edges or outside them. A box at
// 100-400 with margins 90 and 410 passes; a left margin of 101 fails. Zero width is accepted.
// Nothing is changed, and the reasons are printed only when debugging is on.
bool ColPartition::IsLegal() {
  if (bounding_box_.left() > bounding_box_.right()) {
    if (textord_debug_bugs) {
      tprintf("Bounding box invalid\n");
      Print();
    }
    return false;
  }
  if (left_margin_ > bounding_box_.left() || right_margin_ < bounding_box_.right()) {
    if (textord_debug_bugs) {
      tprintf("Margins invalid\n");
      Print();
    }
    return false;
  }
  if (left_key_ > BoxLeftKey() || right_key_ < BoxRightKey()) {
    if (textord_debug_bugs) {
      tprintf("Key inside box: %d v %d or %d v %d\n", left_key_, BoxLeftKey(), right_key_,
              BoxRightKey());
      Print();
    }
    return false;
  }
  return true;
}

// The blobs must have been mirrored already, since ComputeLimits reads their boxes. Mirroring
// turns left to right around, so the list is reversed to stay in order.
void ColPartition::ReflectInYAxis() {
  std::vector<BLOBNBOX *> blobs = TakeAll(&boxes_);
  BLOBNBOX_C_IT it(&boxes_);
  for (auto blob = blobs.rbegin(); blob != blobs.rend(); ++blob) {
    it.add_to_end(*blob);
  }
  // A key from a tab stop is not mirrored here, so the partition must not have one.
  ASSERT_HOST(!left_key_tab_ && !right_key_tab_);
  // The margins swap sides as well as sign: 100 and 400 become -400 and -100. The saved value is
  // needed because the left margin is overwritten first.
  int tmp = left_margin_;
  left_margin_ = -right_margin_;
  right_margin_ = -tmp;
  ComputeLimits();
}

float ColPartition::SpecialBlobsDensity(BlobSpecialTextType type) const {
  ASSERT_HOST(type < BSTT_COUNT);
  return special_blobs_densities_[type];
}

// Counts from the present blobs, whereas SpecialBlobsDensity returns what was last stored.
int ColPartition::SpecialBlobsCount(BlobSpecialTextType type) {
  ASSERT_HOST(type < BSTT_COUNT);
  BLOBNBOX_C_IT blob_it(&boxes_);
  int count = 0;
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    if (blob_it.data()->spt_type() == type) {
      ++count;
    }
  }
  return count;
}

void ColPartition::SetSpecialBlobsDensity(BlobSpecialTextType type, float density) {
  ASSERT_HOST(type < BSTT_COUNT);
  special_blobs_densities_[type] = density;
}

// Stores for each type its share of the blobs: 3 of 12 gives 0.25. The shares are not refreshed
// when blobs are added or removed, so this must be run again afterwards.
void ColPartition::ComputeSpecialBlobsDensity() {
  for (float &density : special_blobs_densities_) {
    density = 0.0f;
  }
  // An empty partition keeps densities of zero, which also avoids a division by zero.
  if (boxes_.empty()) {
    return;
  }
  BLOBNBOX_C_IT blob_it(&boxes_);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    special_blobs_densities_[blob_it.data()->spt_type()]++;
  }
  const int count = boxes_.length();
  for (float &density : special_blobs_densities_) {
    density /= count;
  }
}

// A negative result puts part1 first. Partitions count as side by side if the mid height of either
// falls within the other's box; otherwise the higher one comes first, as y grows upwards. Mid
// heights of 500 and 300 give -200, so the one at 500 leads.
int ColPartition::SortByBBox(const ColPartition *part1, const ColPartition *part2) {
  const TBOX &box1 = part1->bounding_box();
  const TBOX &box2 = part2->bounding_box();
  int mid_y1 = (box1.bottom() + box1.top()) / 2;
  int mid_y2 = (box2.bottom() + box2.top()) / 2;
  if ((box2.bottom() <= mid_y1 && mid_y1 <= box2.top()) ||
      (box1.bottom() <= mid_y2 && mid_y2 <= box1.top())) {
    // Side by side: left to right.
    return (box1.left() + box1.right()) / 2 - (box2.left() + box2.right()) / 2;
  }
  return mid_y2 - mid_y1;
}

void ColPartition::Print() const {
  int y = MidY();
  // The first letter is E for a partition without blobs, and T or B tells whether an edge comes
  // from a tab stop or from the box. The type letter is picked from the string by blob_type_, so
  // the string must follow the order of BlobRegionType and grow with it.
  tprintf(
      "ColPart:%c(M%d-%c%d-B%d/%d,%d/%d)->(%dB-%d%c-%dM/%d,%d/%d)"
      " w-ok=%d, v-ok=%d, type=%d%c%d, fc=%d, lc=%d, boxes=%d"
      " ts=%d bs=%d ls=%d rs=%d\n",
      boxes_.empty() ? 'E' : ' ', left_margin_, left_key_tab_ ? 'T' : 'B', LeftAtY(y),
      bounding_box_.left(), median_left_, bounding_box_.bottom(), median_bottom_,
      bounding_box_.right(), RightAtY(y), right_key_tab_ ? 'T' : 'B', right_margin_, median_right_,
      bounding_box_.top(), median_top_, good_width_, good_column_, type_, "NHSRIUVT"[blob_type_],
      flow_, first_column_, last_column_, boxes_.length(), space_above_, space_below_,
      space_to_left_, space_to_right_);
}

void ColPartition::PrintColors() const {
  tprintf("Colors:(%d, %d, %d)%d -> (%d, %d, %d)\n", color1_[0], color1_[1], color1_[2], color1_[3],
          color2_[0], color2_[1], color2_[2]);
}

} // namespace zorvangel
