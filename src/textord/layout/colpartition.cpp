// Column partitions: the data model, blob membership, limits, merging and
// splitting.
#include "colpartition.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "aligned_runs.h"
#include "bbgrid.h"
#include "colpartitiongrid.h"
#include "colpartitionset.h"
#include "detlinefit.h"
#include "dppoint.h"
#include "errcode.h"
#include "photo_mask.h"
#include "polyblk.h"
#include "statistc.h"
#include "tab_finder.h"
#include "tab_vectors.h"
#include "tprintf.h"
#include "working_sets.h"

namespace zorvangel {

namespace {

// Vertical-text order of a blob list: bottom, then top, left and right.
int SortByBoxBottom(const BLOBNBOX *a, const BLOBNBOX *b) {
  const TBOX &box1 = a->bounding_box();
  const TBOX &box2 = b->bounding_box();
  int result = box1.bottom() - box2.bottom();
  if (result != 0) {
    return result;
  }
  result = box1.top() - box2.top();
  if (result != 0) {
    return result;
  }
  result = box1.left() - box2.left();
  if (result != 0) {
    return result;
  }
  return box1.right() - box2.right();
}

// Empties list into the returned vector, in list order.
template <class T>
std::vector<T *> TakeAll(ConsList<T> *list) {
  std::vector<T *> result;
  typename ConsList<T>::Iterator it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    result.push_back(it.extract());
  }
  return result;
}

const int kTestLevel = 2;

} // namespace

ColPartition::ColPartition(BlobRegionType blob_type, const ICOORD &vertical)
    : blob_type_(blob_type), vertical_(vertical) {}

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
  box->set_owner(nullptr);
  auto *single = new ColPartition(BRT_UNKNOWN, ICOORD(0, 1));
  single->AddBox(box);
  single->ComputeLimits();
  single->ClaimBoxes();
  single->SetBlobTypes();
  single->set_block_owned(true);
  if (big_part_list != nullptr) {
    ColPartition_IT part_it(big_part_list);
    part_it.add_to_end(single);
  }
  return single;
}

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

int ColPartition::VCoreOverlap(const ColPartition &other) const {
  if (median_bottom_ == INT32_MAX || other.median_bottom_ == INT32_MAX) {
    return 0;
  }
  return std::min(median_top_, other.median_top_) - std::max(median_bottom_, other.median_bottom_);
}

bool ColPartition::VSignificantCoreOverlap(const ColPartition &other) const {
  if (median_bottom_ == INT32_MAX || other.median_bottom_ == INT32_MAX) {
    return false;
  }
  int overlap = VCoreOverlap(other);
  int height = std::min(median_top_ - median_bottom_, other.median_top_ - other.median_bottom_);
  return overlap * 3 > height;
}

void ColPartition::AddPartner(bool upper, ColPartition *partner) {
  if (upper) {
    partner->lower_partners_.add_sorted(SortByBoxLeft<ColPartition>, true, this);
    upper_partners_.add_sorted(SortByBoxLeft<ColPartition>, true, partner);
  } else {
    partner->upper_partners_.add_sorted(SortByBoxLeft<ColPartition>, true, this);
    lower_partners_.add_sorted(SortByBoxLeft<ColPartition>, true, partner);
  }
}

void ColPartition::RemovePartner(bool upper, ColPartition *partner) {
  ColPartition_C_IT it(upper ? &upper_partners_ : &lower_partners_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data() == partner) {
      it.extract();
      break;
    }
  }
}

ColPartition *ColPartition::SingletonPartner(bool upper) {
  ColPartition_CLIST *partners = upper ? &upper_partners_ : &lower_partners_;
  if (!partners->singleton()) {
    return nullptr;
  }
  ColPartition_C_IT it(partners);
  return it.data();
}

void ColPartition::AddBox(BLOBNBOX *bbox) {
  const TBOX &box = bbox->bounding_box();
  if (boxes_.empty()) {
    bounding_box_ = box;
  } else {
    bounding_box_ += box;
  }
  if (IsVerticalType()) {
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
    int size = IsVerticalType() ? box.width() : box.height();
    if (biggest == nullptr || size > best_size) {
      biggest = bbox;
      best_size = size;
    }
  }
  return biggest;
}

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

BLOBNBOX *ColPartition::OverlapSplitBlob(const TBOX &box) {
  if (boxes_.empty() || boxes_.singleton()) {
    return nullptr;
  }
  BLOBNBOX_C_IT it(&boxes_);
  TBOX left_box(it.data()->bounding_box());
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
  for (BLOBNBOX *bblob : TakeAll(&boxes_)) {
    delete bblob->remove_cblob();
    delete bblob;
  }
}

bool ColPartition::ReleaseNonLeaderBoxes() {
  BLOBNBOX_C_IT bb_it(&boxes_);
  for (bb_it.mark_cycle_pt(); !bb_it.cycled_list(); bb_it.forward()) {
    BLOBNBOX *bblob = bb_it.data();
    if (bblob->flow() != BTFT_LEADER) {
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
  if (!it.empty()) {
    *medians =
        MedianEdges(const_cast<BLOBNBOX_CLIST &>(boxes_), *box, non_leader_count > 0, &rotation);
  }
}

void ColPartition::ComputeLimits() {
  bounding_box_ = TBOX();
  BLOBNBOX_C_IT it(&boxes_);
  int non_leader_count = 0;
  if (it.empty()) {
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
  if (it.empty()) {
    return;
  }
  if (IsImageType() || blob_type_ == BRT_RECTIMAGE || blob_type_ == BRT_POLYIMAGE) {
    median_top_ = bounding_box_.top();
    median_bottom_ = bounding_box_.bottom();
    median_height_ = bounding_box_.height();
    median_left_ = bounding_box_.left();
    median_right_ = bounding_box_.right();
    median_width_ = bounding_box_.width();
  } else {
    BlobMedians medians = MedianEdges(boxes_, bounding_box_, non_leader_count > 0, nullptr);
    median_top_ = medians.top;
    median_bottom_ = medians.bottom;
    median_height_ = medians.height;
    median_left_ = medians.left;
    median_right_ = medians.right;
    median_width_ = medians.width;
  }
  if (right_margin_ < bounding_box_.right() && textord_debug_bugs) {
    tprintf("Made partition with bad right coords, %d < %d\n", right_margin_,
            bounding_box_.right());
    Print();
  }
  if (left_margin_ > bounding_box_.left() && textord_debug_bugs) {
    tprintf("Made partition with bad left coords, %d > %d\n", left_margin_, bounding_box_.left());
    Print();
  }
  // The partner lists are ordered by box, which may just have changed.
  for (int upper = 0; upper < 2; ++upper) {
    ColPartition_CLIST *partners = upper ? &upper_partners_ : &lower_partners_;
    for (ColPartition *partner : TakeAll(partners)) {
      partner->RemovePartner(!upper, this);
      AddPartner(upper != 0, partner);
    }
  }
  if (AlignedBlob::WithinTestRegion(kTestLevel, bounding_box_.left(), bounding_box_.bottom())) {
    tprintf("Recomputed box for partition %p\n", static_cast<void *>(this));
    Print();
  }
}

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

void ColPartition::ReflectInYAxis() {
  std::vector<BLOBNBOX *> blobs = TakeAll(&boxes_);
  BLOBNBOX_C_IT it(&boxes_);
  for (auto blob = blobs.rbegin(); blob != blobs.rend(); ++blob) {
    it.add_to_end(*blob);
  }
  ASSERT_HOST(!left_key_tab_ && !right_key_tab_);
  int tmp = left_margin_;
  left_margin_ = -right_margin_;
  right_margin_ = -tmp;
  ComputeLimits();
}

float ColPartition::SpecialBlobsDensity(BlobSpecialTextType type) const {
  ASSERT_HOST(type < BSTT_COUNT);
  return special_blobs_densities_[type];
}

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

void ColPartition::ComputeSpecialBlobsDensity() {
  for (float &density : special_blobs_densities_) {
    density = 0.0f;
  }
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

bool ColPartition::MatchingColumns(const ColPartition &other) const {
  int y = (MidY() + other.MidY()) / 2;
  // Columns are compared in units of 20 pixels.
  if (!NearlyEqual(other.LeftAtY(y) / 20, LeftAtY(y) / 20, 1)) {
    return false;
  }
  return NearlyEqual(other.RightAtY(y) / 20, RightAtY(y) / 20, 1);
}

bool ColPartition::MatchingSizes(const ColPartition &other) const {
  if (blob_type_ == BRT_VERT_TEXT || other.blob_type_ == BRT_VERT_TEXT) {
    return !TabFind::DifferentSizes(median_width_, other.median_width_);
  }
  return !TabFind::DifferentSizes(median_height_, other.median_height_);
}

bool ColPartition::SizesSimilar(const ColPartition &other) const {
  return other.median_height_ * 1.5 >= median_height_ &&
         other.median_height_ <= median_height_ * 1.5;
}

bool ColPartition::MatchingStrokeWidth(const ColPartition &other, double fractional_tolerance,
                                       double constant_tolerance) const {
  int match_count = 0;
  int nonmatch_count = 0;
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
  if (color1_[3] > kMaxRMSColorNoise && other.color1_[3] > kMaxRMSColorNoise) {
    return false;
  }
  double d_this1_o = ImageFind::ColorDistanceFromLine(other.color1_, other.color2_, color1_);
  double d_this2_o = ImageFind::ColorDistanceFromLine(other.color1_, other.color2_, color2_);
  double d_o1_this = ImageFind::ColorDistanceFromLine(color1_, color2_, other.color1_);
  double d_o2_this = ImageFind::ColorDistanceFromLine(color1_, color2_, other.color2_);
  return d_this1_o < kMaxColorDistanceSq && d_this2_o < kMaxColorDistanceSq &&
         d_o1_this < kMaxColorDistanceSq && d_o2_this < kMaxColorDistanceSq;
}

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
  return merged_box.bottom() < median_top && merged_box.top() > median_bottom &&
         merged_box.bottom() < box.top() - ok_box_overlap &&
         merged_box.top() > box.bottom() + ok_box_overlap;
}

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
  return !ExcessiveOverlap(box, other_box, other_medians.bottom, other_medians.top,
                           ok_box_overlap) &&
         !ExcessiveOverlap(other_box, box, medians.bottom, medians.top, ok_box_overlap);
}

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

bool ColPartition::ConfirmNoTabViolation(const ColPartition &other) const {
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

void ColPartition::SetLeftTab(const TabVector *tab_vector) {
  if (tab_vector != nullptr) {
    left_key_ = tab_vector->sort_key();
    left_key_tab_ = left_key_ <= BoxLeftKey();
  } else {
    left_key_tab_ = false;
  }
  left_gutter_ = left_key_tab_ && tab_vector->divides_columns();
  if (!left_key_tab_) {
    left_key_ = BoxLeftKey();
  }
}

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

void ColPartition::CopyLeftTab(const ColPartition &src, bool take_box) {
  left_key_tab_ = take_box ? false : src.left_key_tab_;
  left_gutter_ = left_key_tab_ && src.left_gutter_;
  if (left_key_tab_) {
    left_key_ = src.left_key_;
  } else {
    bounding_box_.set_left(XAtY(src.BoxLeftKey(), MidY()));
    left_key_ = BoxLeftKey();
  }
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

bool ColPartition::SpacingEqual(int spacing, int resolution) const {
  int bottom_error = BottomSpacingMargin(resolution);
  int top_error = TopSpacingMargin(resolution);
  return NearlyEqual(bottom_spacing_, spacing, bottom_error) &&
         NearlyEqual(top_spacing_, spacing, top_error);
}

bool ColPartition::SpacingsEqual(const ColPartition &other, int resolution) const {
  int bottom_error =
      std::max(BottomSpacingMargin(resolution), other.BottomSpacingMargin(resolution));
  int top_error = std::max(TopSpacingMargin(resolution), other.TopSpacingMargin(resolution));
  return NearlyEqual(bottom_spacing_, other.bottom_spacing_, bottom_error) &&
         (NearlyEqual(top_spacing_, other.top_spacing_, top_error) ||
          NearlyEqual(top_spacing_ + other.top_spacing_, bottom_spacing_ * 2, bottom_error));
}

bool ColPartition::SummedSpacingOK(const ColPartition &other, int spacing, int resolution) const {
  int bottom_error =
      std::max(BottomSpacingMargin(resolution), other.BottomSpacingMargin(resolution));
  int top_error = std::max(TopSpacingMargin(resolution), other.TopSpacingMargin(resolution));
  int bottom_total = bottom_spacing_ + other.bottom_spacing_;
  int top_total = top_spacing_ + other.top_spacing_;
  return (NearlyEqual(spacing, bottom_total, bottom_error) &&
          NearlyEqual(spacing, top_total, top_error)) ||
         (NearlyEqual(spacing * 2, bottom_total, bottom_error) &&
          NearlyEqual(spacing * 2, top_total, top_error));
}

int ColPartition::MedianSpacing(int page_height, ColPartition_IT it) {
  STATS stats(0, page_height - 1);
  // From the iterator's position to the end of the list, never round again.
  if (!it.empty()) {
    for (;;) {
      ColPartition *part = it.data();
      stats.add(part->bottom_spacing(), 1);
      stats.add(part->top_spacing(), 1);
      if (it.at_last()) {
        break;
      }
      it.forward();
    }
  }
  return static_cast<int>(stats.median() + 0.5);
}

bool ColPartition::OKSpacingBlip(int resolution, int median_spacing, ColPartition **parts,
                                 int offset) {
  // parts[2 + offset] plays upper, parts[3 + offset] lower.
  ColPartition **window = parts + offset;
  return window[2]->SummedSpacingOK(*window[3], median_spacing, resolution) &&
         ((window[1] != nullptr && window[1]->SpacingEqual(median_spacing, resolution)) ||
          (window[4] != nullptr && window[4]->SpacingEqual(median_spacing, resolution)));
}

void ColPartition::SmoothSpacings(int resolution, int page_height, ColPartition_LIST *parts) {
  // The window: above2, above1, upper, lower, below1, below2.
  const int kWindow = 6;
  ColPartition *window[kWindow] = {};
  ColPartition_IT it(parts);
  it.mark_cycle_pt();
  ColPartition_IT start_it(it);
  for (int i = 2; i < kWindow && !it.cycled_list(); ++i) {
    window[i] = it.data();
    it.forward();
  }
  int median_space = MedianSpacing(page_height, start_it);
  ColPartition_IT run_start(start_it);
  while (window[2] != nullptr) {
    ColPartition *upper = window[2];
    ColPartition *lower = window[3];
    bool same_run = lower != nullptr &&
                    (upper->SpacingsEqual(*lower, resolution) ||
                     OKSpacingBlip(resolution, median_space, window, 0) ||
                     (window[1] != nullptr && OKSpacingBlip(resolution, median_space, window, -1) &&
                      lower->SpacingEqual(median_space, resolution)) ||
                     (window[4] != nullptr && OKSpacingBlip(resolution, median_space, window, 1) &&
                      upper->SpacingEqual(median_space, resolution)));
    if (!same_run) {
      // The run ends with upper, whose own spacing is the one that differs.
      double total_bottom = 0.0;
      double total_top = 0.0;
      int total_count = 0;
      for (ColPartition_IT sum_it(run_start); sum_it.data() != upper; sum_it.forward()) {
        total_bottom += sum_it.data()->bottom_spacing();
        total_top += sum_it.data()->top_spacing();
        ++total_count;
      }
      if (total_count > 0) {
        int top_mean = static_cast<int>(total_top / total_count + 0.5);
        int bottom_mean = static_cast<int>(total_bottom / total_count + 0.5);
        if (textord_debug_tabfind) {
          tprintf("Spacing run ended. Cause:");
          if (lower == nullptr) {
            tprintf("No more lines\n");
          } else {
            tprintf("Spacing change. Spacings:\n");
            for (int i = 0; i < kWindow; ++i) {
              if (window[i] == nullptr) {
                tprintf("NULL");
                if (i > 0 && window[i - 1] != nullptr) {
                  ColPartition *partner = window[i - 1]->SingletonPartner(false);
                  if (partner != nullptr) {
                    tprintf(" Lower partner:");
                    partner->Print();
                  } else {
                    tprintf(" nullptr lower partner:\n");
                  }
                } else {
                  tprintf("\n");
                }
              } else {
                tprintf("Top = %d, bottom = %d\n", window[i]->top_spacing(),
                        window[i]->bottom_spacing());
              }
            }
          }
          tprintf("Mean spacing = %d/%d\n", top_mean, bottom_mean);
        }
        for (ColPartition_IT sum_it(run_start); sum_it.data() != upper; sum_it.forward()) {
          ColPartition *part = sum_it.data();
          part->set_top_spacing(top_mean);
          part->set_bottom_spacing(bottom_mean);
          if (textord_debug_tabfind) {
            tprintf("Setting mean on:");
            part->Print();
          }
        }
      }
      // The next run starts at lower.
      run_start = ColPartition_IT(parts);
      while (run_start.data() != upper) {
        run_start.forward();
      }
      run_start.forward();
      if (lower != nullptr) {
        median_space = MedianSpacing(page_height, run_start);
      }
    }
    for (int i = 0; i + 1 < kWindow; ++i) {
      window[i] = window[i + 1];
    }
    if (it.cycled_list()) {
      window[kWindow - 1] = nullptr;
    } else {
      window[kWindow - 1] = it.data();
      it.forward();
    }
  }
}

bool ColPartition::MarkAsLeaderIfMonospaced() {
  ASSERT_HOST(!boxes_.empty());
  bool result = false;
  int part_width = bounding_box_.width();
  STATS gap_stats(0, part_width - 1);
  STATS width_stats(0, part_width - 1);
  BLOBNBOX_C_IT it(&boxes_);
  BLOBNBOX *prev_blob = it.data();
  prev_blob->set_flow(BTFT_NEIGHBOURS);
  width_stats.add(prev_blob->bounding_box().width(), 1);
  int blob_count = 1;
  for (it.forward(); !it.at_first(); it.forward()) {
    BLOBNBOX *blob = it.data();
    int left = blob->bounding_box().left();
    int right = blob->bounding_box().right();
    gap_stats.add(left - prev_blob->bounding_box().right(), 1);
    width_stats.add(right - left, 1);
    blob->set_flow(BTFT_NEIGHBOURS);
    prev_blob = blob;
    ++blob_count;
  }
  double median_gap = gap_stats.median();
  double median_width = width_stats.median();
  double max_width = std::max(median_gap, median_width);
  double min_width = std::min(median_gap, median_width);
  double gap_iqr = gap_stats.ile(0.75) - gap_stats.ile(0.25);
  if (textord_debug_tabfind >= 4) {
    tprintf("gap iqr = %g, blob_count=%d, limits=%g,%g\n", gap_iqr, blob_count, max_width * 0.25,
            min_width * 0.5);
  }
  // Leaders need at least this many evenly placed blobs.
  const int kMinLeaderCount = 5;
  if (gap_iqr < max_width * 0.25 && gap_iqr < min_width * 0.5 && blob_count >= kMinLeaderCount) {
    int offset = static_cast<int>(std::ceil(gap_iqr * 2));
    int min_step = static_cast<int>(median_gap + median_width + 0.5);
    int max_step = min_step + offset;
    min_step -= offset;
    int part_left = bounding_box_.left() - min_step / 2;
    int projection_size = part_width + min_step;
    std::vector<DPPoint> projection(projection_size);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      const TBOX &box = it.data()->bounding_box();
      int index = box.left() - part_left;
      if (index >= 0 && index < projection_size) {
        projection[index].AddLocalCost(box.height() * box.width());
      }
    }
    DPPoint *best_end = DPPoint::Solve(min_step, max_step, false, &DPPoint::CostWithVariance,
                                       projection_size, projection.data());
    if (best_end != nullptr && best_end->total_cost() < blob_count) {
      result = true;
      // Outliers at either end are left out of the leader; they keep their
      // owner and flow.
      std::vector<BLOBNBOX *> blobs = TakeAll(&boxes_);
      auto step_of = [](const BLOBNBOX *blob, int gap) {
        return blob->bounding_box().width() + gap;
      };
      size_t first = 0;
      while (first + 1 < blobs.size() &&
             step_of(blobs[first], blobs[first + 1]->bounding_box().left() -
                                       blobs[first]->bounding_box().right()) > max_step) {
        ++first;
      }
      size_t end = blobs.size();
      if (end - first >= 2 &&
          step_of(blobs[end - 1], blobs[end - 1]->bounding_box().left() -
                                      blobs[end - 2]->bounding_box().right()) > max_step) {
        --end;
      }
      bool modified_blob_list = first > 0 || end < blobs.size();
      BLOBNBOX_C_IT keep_it(&boxes_);
      for (size_t i = first; i < end; ++i) {
        blobs[i]->set_region_type(BRT_TEXT);
        blobs[i]->set_flow(BTFT_LEADER);
        keep_it.add_to_end(blobs[i]);
      }
      if (modified_blob_list) {
        ComputeLimits();
      }
      blob_type_ = BRT_TEXT;
      flow_ = BTFT_LEADER;
    } else if (textord_debug_tabfind) {
      if (best_end == nullptr) {
        tprintf("No path\n");
      } else {
        tprintf("Total cost = %d vs allowed %d\n", best_end->total_cost(), blob_count);
      }
    }
  }
  return result;
}

TO_ROW *ColPartition::MakeToRow() {
  TO_ROW *row = nullptr;
  int line_size = IsVerticalType() ? median_width_ : median_height_;
  for (BLOBNBOX *blob : TakeAll(&boxes_)) {
    int top = blob->bounding_box().top();
    int bottom = blob->bounding_box().bottom();
    if (row == nullptr) {
      row = new TO_ROW(blob, static_cast<float>(top), static_cast<float>(bottom),
                       static_cast<float>(line_size));
    } else {
      row->add_blob(blob, static_cast<float>(top), static_cast<float>(bottom),
                    static_cast<float>(line_size));
    }
  }
  return row;
}

bool ColPartition::HasGoodBaseline() {
  DetLineFit linepoints;
  BLOBNBOX_C_IT it(&boxes_);
  ASSERT_HOST(!it.empty());
  const bool vertical = IsVerticalType();
  const TBOX &first_box = it.data()->bounding_box();
  ICOORD first_pt = vertical ? ICOORD(first_box.right(), first_box.bottom())
                             : ICOORD(first_box.left(), first_box.bottom());
  linepoints.Add(first_pt);
  int total_height = 0;
  int coverage = 0;
  int count = 0;
  for (it.forward(); !it.at_last(); it.forward()) {
    const TBOX &box = it.data()->bounding_box();
    ICOORD pt = vertical ? ICOORD(box.right(), (box.top() + box.bottom()) / 2)
                         : ICOORD((box.left() + box.right()) / 2, box.bottom());
    linepoints.Add(pt);
    total_height += vertical ? box.width() : box.height();
    coverage += vertical ? box.height() : box.width();
    ++count;
  }
  const TBOX &last_box = it.data()->bounding_box();
  ICOORD last_pt = vertical ? ICOORD(last_box.right(), last_box.top())
                            : ICOORD(last_box.right(), last_box.bottom());
  linepoints.Add(last_pt);
  int width = vertical ? last_pt.y() - first_pt.y() : last_pt.x() - first_pt.x();
  if (count == 0) {
    return false;
  }
  ICOORD start_pt;
  ICOORD end_pt;
  double error = linepoints.Fit(&start_pt, &end_pt);
  return error < 0.4375 * total_height / count && coverage >= 0.5 * width;
}

void ColPartition::AddToWorkingSet(const ICOORD &bleft, const ICOORD &tright, int resolution,
                                   ColPartition_LIST *used_parts,
                                   WorkingPartSet_LIST *working_sets) {
  if (block_owned_) {
    return;
  }
  block_owned_ = true;
  ColPartition *partner = SingletonPartner(true);
  if (partner != nullptr) {
    if (partner->working_set_ != nullptr) {
      // Follow the line above into its set.
      working_set_ = partner->working_set_;
      working_set_->AddPartition(this);
      return;
    }
    if (textord_debug_bugs) {
      tprintf("Partition with partner has no working set!:");
      Print();
      partner->Print();
    }
  }
  WorkingPartSet_IT it(working_sets);
  int col_index = 0;
  for (it.mark_cycle_pt(); !it.cycled_list() && col_index != first_column_;
       it.forward(), ++col_index) {
  }
  if (textord_debug_tabfind >= 2) {
    tprintf("Match is %s for:", (col_index & 1) ? "Real" : "Between");
    Print();
  }
  if (it.cycled_list() && textord_debug_bugs) {
    tprintf("Target column=%d, only had %d\n", first_column_, col_index);
  }
  ASSERT_HOST(!it.cycled_list());
  WorkingPartSet *work_set = it.data();
  if (last_column_ != first_column_ && !IsPulloutType()) {
    // A spanning partition closes the columns it covers.
    BLOCK_LIST completed_blocks;
    TO_BLOCK_LIST to_blocks;
    for (; !it.cycled_list() && col_index <= last_column_; it.forward(), ++col_index) {
      it.data()->ExtractCompletedBlocks(bleft, tright, resolution, used_parts, &completed_blocks,
                                        &to_blocks);
    }
    work_set->InsertCompletedBlocks(&completed_blocks, &to_blocks);
  }
  working_set_ = work_set;
  work_set->AddPartition(this);
}

void ColPartition::LineSpacingBlocks(const ICOORD &bleft, const ICOORD &tright, int resolution,
                                     ColPartition_LIST *block_parts, ColPartition_LIST *used_parts,
                                     BLOCK_LIST *completed_blocks, TO_BLOCK_LIST *to_blocks) {
  const int page_height = tright.y() - bleft.y();
  ColPartition_IT it(block_parts);
  int part_count = 0;
  int max_line_height = 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *part = it.data();
    ASSERT_HOST(!part->boxes()->empty());
    const TBOX &part_box = part->bounding_box();
    max_line_height = std::max<int>(max_line_height, part_box.height());
    STATS side_steps(0, part_box.height() - 1);
    BLOBNBOX_C_IT blob_it(part->boxes());
    int prev_bottom = blob_it.data()->bounding_box().bottom();
    for (blob_it.forward(); !blob_it.at_first(); blob_it.forward()) {
      int bottom = blob_it.data()->bounding_box().bottom();
      side_steps.add(std::abs(bottom - prev_bottom), 1);
      prev_bottom = bottom;
    }
    part->set_side_step(static_cast<int>(side_steps.median() + 0.5));
    if (!it.at_last()) {
      ColPartition *next_part = it.data_relative(1);
      part->set_bottom_spacing(part->median_bottom() - next_part->median_bottom());
      part->set_top_spacing(part->median_top() - next_part->median_top());
    } else {
      part->set_bottom_spacing(page_height);
      part->set_top_spacing(page_height);
    }
    if (textord_debug_tabfind) {
      part->Print();
      tprintf("side step = %.2f, top spacing = %d, bottom spacing=%d\n", side_steps.median(),
              part->top_spacing(), part->bottom_spacing());
    }
    ++part_count;
  }
  if (part_count == 0) {
    return;
  }
  SmoothSpacings(resolution, page_height, block_parts);

  BLOCK_IT block_it(completed_blocks);
  TO_BLOCK_IT to_block_it(to_blocks);
  ColPartition_LIST spacing_parts;
  ColPartition_IT sp_block_it(&spacing_parts);
  const int same_block_threshold = max_line_height * 3;
  it.set_to_list(block_parts);
  while (!it.empty()) {
    ColPartition *part = it.extract();
    it.forward();
    sp_block_it.add_to_end(part);
    if (it.empty() || part->bottom_spacing() > same_block_threshold ||
        !part->SpacingsEqual(*it.data(), resolution)) {
      // A spacing boundary: the next line may still belong to this block.
      if (!it.empty() && part->bottom_spacing() <= same_block_threshold) {
        ColPartition *next_part = it.data();
        ColPartition *third_part = it.at_last() ? nullptr : it.data_relative(1);
        if (textord_debug_tabfind) {
          tprintf("Spacings unequal: upper:%d/%d, lower:%d/%d, sizes %d %d %d\n",
                  part->top_spacing(), part->bottom_spacing(), next_part->top_spacing(),
                  next_part->bottom_spacing(), part->median_height(), next_part->median_height(),
                  third_part != nullptr ? third_part->median_height() : 0);
        }
        if (part->SizesSimilar(*next_part) &&
            next_part->median_height() * 3 > part->bottom_spacing() &&
            part->median_height() * 3 > part->top_spacing()) {
          bool belongs_with_third = third_part != nullptr && next_part->SizesSimilar(*third_part) &&
                                    third_part->median_height() * 3 > next_part->bottom_spacing() &&
                                    next_part->median_height() * 3 > next_part->top_spacing() &&
                                    next_part->bottom_spacing() <= part->bottom_spacing();
          if (!belongs_with_third) {
            sp_block_it.add_to_end(it.extract());
            it.forward();
            if (textord_debug_tabfind) {
              tprintf("Added line to current block.\n");
            }
          }
        }
      }
      TO_BLOCK *to_block = MakeBlock(bleft, tright, &spacing_parts, used_parts);
      if (to_block != nullptr) {
        to_block_it.add_to_end(to_block);
        block_it.add_to_end(to_block->block);
      }
      sp_block_it.set_to_list(&spacing_parts);
    } else if (textord_debug_tabfind) {
      ColPartition *next_part = it.data();
      tprintf("Spacings equal: upper:%d/%d, lower:%d/%d, median:%d/%d\n", part->top_spacing(),
              part->bottom_spacing(), next_part->top_spacing(), next_part->bottom_spacing(),
              part->median_height(), next_part->median_height());
    }
  }
}

namespace {

// Fits part into the range of x keys that a straight left side may take.
bool UpdateLeftMargin(const ColPartition &part, int *margin_left, int *margin_right) {
  const TBOX &box = part.bounding_box();
  int top = box.top();
  int bottom = box.bottom();
  int left_key =
      std::max(part.SortKey(part.left_margin(), top), part.SortKey(part.left_margin(), bottom));
  int right_key = std::min(part.SortKey(box.left(), top), part.SortKey(box.left(), bottom));
  if (left_key <= *margin_right && right_key >= *margin_left) {
    *margin_right = std::min(*margin_right, right_key);
    *margin_left = std::max(*margin_left, left_key);
    return true;
  }
  return false;
}

// The mirror for a right side.
bool UpdateRightMargin(const ColPartition &part, int *margin_left, int *margin_right) {
  const TBOX &box = part.bounding_box();
  int top = box.top();
  int bottom = box.bottom();
  int left_key = std::max(part.SortKey(box.right(), top), part.SortKey(box.right(), bottom));
  int right_key =
      std::min(part.SortKey(part.right_margin(), top), part.SortKey(part.right_margin(), bottom));
  if (left_key <= *margin_right && right_key >= *margin_left) {
    *margin_right = std::min(*margin_right, right_key);
    *margin_left = std::max(*margin_left, left_key);
    return true;
  }
  return false;
}

void ClipCoord(const ICOORD &bleft, const ICOORD &tright, ICOORD *pos) {
  pos->set_x(std::max(pos->x(), bleft.x()));
  pos->set_x(std::min(pos->x(), tright.x()));
  pos->set_y(std::max(pos->y(), bleft.y()));
  pos->set_y(std::min(pos->y(), tright.y()));
}

// Moves the blobs of block_parts into a new TO_BLOCK on block and the
// emptied parts to used_parts; null (block deleted) for a text block that
// received no blob.
TO_BLOCK *MoveBlobsToBlock(bool vertical_text, int line_spacing, BLOCK *block,
                           ColPartition_LIST *block_parts, ColPartition_LIST *used_parts) {
  const bool text_type = PTIsTextType(block->pdblk.poly_block()->isA());
  const TBOX &block_box = block->pdblk.bounding_box();
  STATS sizes(0, std::max(block_box.width(), block_box.height()) - 1);
  auto *to_block = new TO_BLOCK(block);
  BLOBNBOX_IT blob_it(&to_block->blobs);
  ColPartition_IT used_it(used_parts);
  ColPartition_IT it(block_parts);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *part = it.extract();
    for (BLOBNBOX *bblob : TakeAll(part->boxes())) {
      if (bblob->owner() != part) {
        const TBOX &box = bblob->bounding_box();
        tprintf("Ownership incorrect for blob:");
        tprintf("Bounding box=(%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(),
                box.top());
        tprintf("Part=");
        part->Print();
        if (bblob->owner() == nullptr) {
          tprintf("Not owned\n");
        } else {
          tprintf("Owner part:");
          bblob->owner()->Print();
        }
      }
      ASSERT_HOST(bblob->owner() == part);
      ASSERT_HOST(!text_type || bblob->region_type() >= BRT_UNKNOWN);
      if (text_type) {
        C_OUTLINE_IT ol_it(bblob->cblob()->out_list());
        ASSERT_HOST(!text_type || ol_it.data()->pathlength() > 0);
      }
      const TBOX &box = bblob->bounding_box();
      sizes.add(vertical_text ? box.width() : box.height(), 1);
      blob_it.add_to_end(bblob);
    }
    used_it.add_to_end(part);
  }
  if (text_type && blob_it.empty()) {
    delete block;
    delete to_block;
    return nullptr;
  }
  to_block->line_size = static_cast<float>(sizes.median());
  int block_extent = vertical_text ? block_box.width() : block_box.height();
  to_block->line_spacing = static_cast<float>(std::min(line_spacing, block_extent));
  to_block->max_blob_size = static_cast<float>(block_extent + 1);
  return to_block;
}

} // namespace

void ColPartition::LeftEdgeRun(ColPartition_IT *part_it, ICOORD *start, ICOORD *end) {
  ColPartition *part = part_it->data();
  ColPartition *start_part = part;
  int start_y = part->bounding_box().top();
  if (!part_it->at_first()) {
    int prev_bottom = part_it->data_relative(-1)->bounding_box().bottom();
    if (prev_bottom < start_y) {
      start_y = prev_bottom;
    } else if (prev_bottom > start_y) {
      start_y = (start_y + prev_bottom) / 2;
    }
  }
  int margin_right = INT32_MAX;
  int margin_left = -INT32_MAX;
  UpdateLeftMargin(*part, &margin_left, &margin_right);
  do {
    part_it->forward();
    part = part_it->data();
  } while (!part_it->at_first() && UpdateLeftMargin(*part, &margin_left, &margin_right));
  // If the next run lies wholly to the right, it may take this run's tail
  // for a tighter box.
  int next_margin_right = INT32_MAX;
  int next_margin_left = -INT32_MAX;
  UpdateLeftMargin(*part, &next_margin_left, &next_margin_right);
  if (next_margin_left > margin_right) {
    ColPartition_IT next_it(*part_it);
    do {
      next_it.forward();
      part = next_it.data();
    } while (!next_it.at_first() && UpdateLeftMargin(*part, &next_margin_left, &next_margin_right));
    do {
      part_it->backward();
      part = part_it->data();
    } while (part != start_part && UpdateLeftMargin(*part, &next_margin_left, &next_margin_right));
    part_it->forward();
  }
  part = part_it->data_relative(-1);
  int end_y = part->bounding_box().bottom();
  if (!part_it->at_first() && part_it->data()->bounding_box().top() < end_y) {
    end_y = (end_y + part_it->data()->bounding_box().top()) / 2;
  }
  start->set_y(start_y);
  start->set_x(part->XAtY(margin_right, start_y));
  end->set_y(end_y);
  end->set_x(part->XAtY(margin_right, end_y));
  if (textord_debug_tabfind && !part_it->at_first()) {
    tprintf("Left run from y=%d to %d terminated with sum %d-%d, new %d-%d\n", start_y, end_y,
            part->XAtY(margin_left, end_y), end->x(), part->left_margin(),
            part->bounding_box().left());
  }
}

void ColPartition::RightEdgeRun(ColPartition_IT *part_it, ICOORD *start, ICOORD *end) {
  ColPartition *part = part_it->data();
  ColPartition *start_part = part;
  int start_y = part->bounding_box().bottom();
  if (!part_it->at_last()) {
    int next_top = part_it->data_relative(1)->bounding_box().top();
    if (next_top > start_y) {
      start_y = next_top;
    } else if (next_top < start_y) {
      start_y = (start_y + next_top) / 2;
    }
  }
  int margin_right = INT32_MAX;
  int margin_left = -INT32_MAX;
  UpdateRightMargin(*part, &margin_left, &margin_right);
  do {
    part_it->backward();
    part = part_it->data();
  } while (!part_it->at_last() && UpdateRightMargin(*part, &margin_left, &margin_right));
  int next_margin_right = INT32_MAX;
  int next_margin_left = -INT32_MAX;
  UpdateRightMargin(*part, &next_margin_left, &next_margin_right);
  if (next_margin_right < margin_left) {
    ColPartition_IT next_it(*part_it);
    do {
      next_it.backward();
      part = next_it.data();
    } while (!next_it.at_last() && UpdateRightMargin(*part, &next_margin_left, &next_margin_right));
    do {
      part_it->forward();
      part = part_it->data();
    } while (part != start_part && UpdateRightMargin(*part, &next_margin_left, &next_margin_right));
    part_it->backward();
  }
  part = part_it->data_relative(1);
  int end_y = part->bounding_box().top();
  if (!part_it->at_last() && part_it->data()->bounding_box().bottom() > end_y) {
    end_y = (end_y + part_it->data()->bounding_box().bottom()) / 2;
  }
  start->set_y(start_y);
  start->set_x(part->XAtY(margin_left, start_y));
  end->set_y(end_y);
  end->set_x(part->XAtY(margin_left, end_y));
  if (textord_debug_tabfind && !part_it->at_last()) {
    tprintf("Right run from y=%d to %d terminated with sum %d-%d, new %d-%d\n", start_y, end_y,
            end->x(), part->XAtY(margin_right, end_y), part->bounding_box().right(),
            part->right_margin());
  }
}

TO_BLOCK *ColPartition::MakeBlock(const ICOORD &bleft, const ICOORD &tright,
                                  ColPartition_LIST *block_parts, ColPartition_LIST *used_parts) {
  if (block_parts->empty()) {
    return nullptr;
  }
  ColPartition_IT it(block_parts);
  it.sort(&ColPartition::SortByBBox);
  ColPartition *part = it.data();
  PolyBlockType type = part->type();
  if (type == PBT_VERTICAL_TEXT) {
    return MakeVerticalTextBlock(bleft, tright, block_parts, used_parts);
  }
  int line_spacing = part->bottom_spacing();
  if (line_spacing < part->median_height()) {
    line_spacing = part->bounding_box().height();
  }
  ICOORDELT_LIST vertices;
  ICOORDELT_IT vert_it(&vertices);
  ICOORD start;
  ICOORD end;
  int min_x = INT32_MAX;
  int max_x = -INT32_MAX;
  int min_y = INT32_MAX;
  int max_y = -INT32_MAX;
  auto add_side = [&]() {
    ClipCoord(bleft, tright, &start);
    ClipCoord(bleft, tright, &end);
    vert_it.add_after_then_move(new ICOORDELT(start));
    vert_it.add_after_then_move(new ICOORDELT(end));
    min_x = std::min({min_x, static_cast<int>(start.x()), static_cast<int>(end.x())});
    max_x = std::max({max_x, static_cast<int>(start.x()), static_cast<int>(end.x())});
    min_y = std::min({min_y, static_cast<int>(start.y()), static_cast<int>(end.y())});
    max_y = std::max({max_y, static_cast<int>(start.y()), static_cast<int>(end.y())});
  };
  // Down the left side, then up the right.
  do {
    LeftEdgeRun(&it, &start, &end);
    add_side();
  } while (!it.at_first());
  it.move_to_last();
  do {
    RightEdgeRun(&it, &start, &end);
    add_side();
  } while (!it.at_last());
  if (textord_debug_tabfind) {
    tprintf("Making block at (%d,%d)->(%d,%d)\n", min_x, min_y, max_x, max_y);
  }
  auto *block = new BLOCK("", true, 0, 0, min_x, min_y, max_x, max_y);
  block->pdblk.set_poly_block(new POLY_BLOCK(&vertices, type));
  return MoveBlobsToBlock(false, line_spacing, block, block_parts, used_parts);
}

TO_BLOCK *ColPartition::MakeVerticalTextBlock(const ICOORD &bleft, const ICOORD &tright,
                                              ColPartition_LIST *block_parts,
                                              ColPartition_LIST *used_parts) {
  (void)bleft;
  (void)tright;
  if (block_parts->empty()) {
    return nullptr;
  }
  ColPartition_IT it(block_parts);
  ColPartition *part = it.data();
  TBOX block_box = part->bounding_box();
  int line_spacing = block_box.width();
  PolyBlockType type = it.data()->type();
  for (it.forward(); !it.at_first(); it.forward()) {
    block_box += it.data()->bounding_box();
  }
  if (textord_debug_tabfind) {
    tprintf("Making block at:");
    tprintf("Bounding box=(%d,%d)->(%d,%d)\n", block_box.left(), block_box.bottom(),
            block_box.right(), block_box.top());
  }
  auto *block = new BLOCK("", true, 0, 0, block_box.left(), block_box.bottom(), block_box.right(),
                          block_box.top());
  block->pdblk.set_poly_block(new POLY_BLOCK(block_box, type));
  return MoveBlobsToBlock(true, line_spacing, block, block_parts, used_parts);
}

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

void ColPartition::SetRegionAndFlowTypesFromProjectionValue(int value) {
  int blob_count = 0;
  int noisy_count = 0;
  int good_blob_score = 0;
  int hline_count = 0;
  int vline_count = 0;
  BLOBNBOX_C_IT it(&boxes_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    ++blob_count;
    noisy_count += blob->NoisyNeighbours();
    good_blob_score += blob->GoodTextBlob();
    if (blob->region_type() == BRT_HLINE) {
      ++hline_count;
    }
    if (blob->region_type() == BRT_VLINE) {
      ++vline_count;
    }
  }
  flow_ = BTFT_NEIGHBOURS;
  blob_type_ = BRT_UNKNOWN;
  if (hline_count > vline_count) {
    flow_ = BTFT_NONE;
    blob_type_ = BRT_HLINE;
  } else if (vline_count > hline_count) {
    flow_ = BTFT_NONE;
    blob_type_ = BRT_VLINE;
  } else if (value < -1 || 1 < value) {
    int long_side;
    int short_side;
    if (value > 0) {
      long_side = bounding_box_.width();
      short_side = bounding_box_.height();
      blob_type_ = BRT_TEXT;
    } else {
      long_side = bounding_box_.height();
      short_side = bounding_box_.width();
      blob_type_ = BRT_VERT_TEXT;
    }
    // Many blobs, a thick line and a long one each speak for a strong chain.
    int strong_score = (blob_count >= 8 ? 1 : 0) + (short_side > 10 ? 1 : 0) +
                       (short_side * 5 < long_side ? 1 : 0);
    int magnitude = value < 0 ? -value : value;
    if (magnitude >= 6) {
      flow_ = BTFT_STRONG_CHAIN;
    } else if (magnitude >= 3) {
      flow_ = BTFT_CHAIN;
    } else {
      flow_ = BTFT_NEIGHBOURS;
    }
    if (flow_ == BTFT_CHAIN && strong_score == 3) {
      flow_ = BTFT_STRONG_CHAIN;
    }
    if (flow_ == BTFT_STRONG_CHAIN && value < 0 && strong_score < 2) {
      flow_ = BTFT_CHAIN;
    }
  }
  if (flow_ == BTFT_NEIGHBOURS && noisy_count >= blob_count) {
    flow_ = BTFT_NONTEXT;
    blob_type_ = BRT_NOISE;
  }
  if (AlignedBlob::WithinTestRegion(kTestLevel, bounding_box_.left(), bounding_box_.bottom())) {
    tprintf("RegionFlowTypesFromProjectionValue count=%d, noisy=%d, score=%d,", blob_count,
            noisy_count, good_blob_score);
    tprintf(" Projection value=%d, flow=%d, blob_type=%d\n", value, flow_, blob_type_);
    Print();
  }
  SetBlobTypes();
}

PolyBlockType ColPartition::PartitionType(ColumnSpanningType flow) const {
  if (flow == CST_NOISE) {
    if (blob_type_ != BRT_HLINE && blob_type_ != BRT_VLINE && blob_type_ != BRT_RECTIMAGE &&
        blob_type_ != BRT_VERT_TEXT) {
      return PBT_NOISE;
    }
    flow = CST_FLOWING;
  }
  switch (blob_type_) {
    case BRT_NOISE:
      return PBT_NOISE;
    case BRT_HLINE:
      return PBT_HORZ_LINE;
    case BRT_VLINE:
      return PBT_VERT_LINE;
    case BRT_RECTIMAGE:
    case BRT_POLYIMAGE:
      switch (flow) {
        case CST_FLOWING:
          return PBT_FLOWING_IMAGE;
        case CST_HEADING:
          return PBT_HEADING_IMAGE;
        case CST_PULLOUT:
          return PBT_PULLOUT_IMAGE;
        default:
          ASSERT_HOST(!"Undefined flow type for image!");
      }
      break;
    case BRT_VERT_TEXT:
      return PBT_VERTICAL_TEXT;
    case BRT_TEXT:
    case BRT_UNKNOWN:
    default:
      switch (flow) {
        case CST_FLOWING:
          return PBT_FLOWING_TEXT;
        case CST_HEADING:
          return PBT_HEADING_TEXT;
        case CST_PULLOUT:
          return PBT_PULLOUT_TEXT;
        default:
          ASSERT_HOST(!"Undefined flow type for text!");
      }
  }
  ASSERT_HOST(!"Should never get here!");
  return PBT_NOISE;
}

void ColPartition::SetPartitionType(int resolution, ColPartitionSet *columns) {
  int first_spanned_col = -1;
  ColumnSpanningType span_type = columns->SpanningType(
      resolution, bounding_box_.left(), bounding_box_.right(),
      std::min(bounding_box_.height(), bounding_box_.width()), MidY(), left_margin_, right_margin_,
      &first_column_, &last_column_, &first_spanned_col);
  column_set_ = columns;
  if (first_column_ < last_column_ && span_type == CST_PULLOUT && !IsLineType()) {
    // A pull-out belongs to one place: its spanned column, else a gap it touches.
    if (first_spanned_col >= 0) {
      first_column_ = first_spanned_col;
      last_column_ = first_spanned_col;
    } else if ((first_column_ & 1) == 0) {
      last_column_ = first_column_;
    } else if ((last_column_ & 1) == 0) {
      first_column_ = last_column_;
    } else {
      first_column_ = (first_column_ + last_column_) / 2;
      last_column_ = first_column_;
    }
  }
  type_ = PartitionType(span_type);
}

void ColPartition::ColumnRange(int resolution, ColPartitionSet *columns, int *first_col,
                               int *last_col) {
  int first_spanned_col = -1;
  ColumnSpanningType span_type =
      columns->SpanningType(resolution, bounding_box_.left(), bounding_box_.right(),
                            std::min(bounding_box_.height(), bounding_box_.width()), MidY(),
                            left_margin_, right_margin_, first_col, last_col, &first_spanned_col);
  type_ = PartitionType(span_type);
}

void ColPartition::SetBlobTypes() {
  if (!owns_blobs_) {
    return;
  }
  BLOBNBOX_C_IT it(&boxes_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    if (blob->flow() != BTFT_LEADER) {
      blob->set_flow(flow_);
    }
    blob->set_region_type(blob_type_);
    ASSERT_HOST(blob->owner() == nullptr || blob->owner() == this);
  }
}

void ColPartition::SetColumnGoodness(const WidthCallback &cb) {
  int y = MidY();
  int width = RightAtY(y) - LeftAtY(y);
  good_width_ = cb(width);
  good_column_ = blob_type_ == BRT_TEXT && left_key_tab_ && right_key_tab_;
}

void ColPartition::Absorb(ColPartition *other, const WidthCallback &cb) {
  ASSERT_HOST(owns_blobs() == other->owns_blobs());
  if (AlignedBlob::WithinTestRegion(kTestLevel, bounding_box_.left(), bounding_box_.bottom()) ||
      AlignedBlob::WithinTestRegion(kTestLevel, other->bounding_box_.left(),
                                    other->bounding_box_.bottom())) {
    tprintf("Merging:");
    Print();
    other->Print();
  }
  // The densities of the union, weighted by each side's blob count.
  const int w1 = boxes_.length();
  const int w2 = other->boxes_.length();
  ASSERT_HOST((w1 + w2) > 0);
  for (int type = 0; type < BSTT_COUNT; ++type) {
    special_blobs_densities_[type] =
        (special_blobs_densities_[type] * w1 + other->special_blobs_densities_[type] * w2) /
        (w1 + w2);
  }
  BLOBNBOX_C_IT add_it(&boxes_);
  for (BLOBNBOX *bblob : TakeAll(&other->boxes_)) {
    ColPartition *prev_owner = bblob->owner();
    if (prev_owner != other && prev_owner != nullptr) {
      // Another partition holds this blob; it is neither side's to keep.
      continue;
    }
    if (prev_owner == other) {
      bblob->set_owner(this);
    }
    add_it.add_to_end(bblob);
  }
  left_margin_ = std::min(left_margin_, other->left_margin_);
  right_margin_ = std::max(right_margin_, other->right_margin_);
  if (other->left_key_ < left_key_) {
    left_key_ = other->left_key_;
    left_key_tab_ = other->left_key_tab_;
    left_gutter_ = other->left_gutter_;
  }
  if (other->right_key_ > right_key_) {
    right_key_ = other->right_key_;
    right_key_tab_ = other->right_key_tab_;
  }
  if (flow_ == BTFT_LEADER || (other->flow_ != BTFT_LEADER && flow_ < other->flow_)) {
    flow_ = other->flow_;
    blob_type_ = other->blob_type_;
  }
  SetBlobTypes();
  if (IsVerticalType()) {
    boxes_.sort(SortByBoxBottom);
    last_add_was_vertical_ = true;
  } else {
    boxes_.sort(SortByBoxLeft<BLOBNBOX>);
    last_add_was_vertical_ = false;
  }
  ComputeLimits();
  for (int upper = 0; upper < 2; ++upper) {
    ColPartition_CLIST *partners = upper ? &other->upper_partners_ : &other->lower_partners_;
    for (ColPartition *partner : TakeAll(partners)) {
      partner->RemovePartner(!upper, other);
      partner->RemovePartner(!upper, this);
      if (partner != this) {
        AddPartner(upper != 0, partner);
      }
    }
  }
  delete other;
  if (cb) {
    SetColumnGoodness(cb);
  }
}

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
      moving = moving || bbox == split_blob;
    } else {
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
  if (it.empty()) {
    // Everything moved: take it all back.
    BLOBNBOX_C_IT back_it(split_part->boxes());
    for (back_it.mark_cycle_pt(); !back_it.cycled_list(); back_it.forward()) {
      BLOBNBOX *bbox = back_it.data();
      if (owns_blobs() && bbox->owner() != nullptr) {
        bbox->set_owner(this);
      }
    }
    for (BLOBNBOX *bbox : TakeAll(split_part->boxes())) {
      it.add_to_end(bbox);
    }
    delete split_part;
    return nullptr;
  }
  if (split_part->IsEmpty()) {
    delete split_part;
    return nullptr;
  }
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
  if (split_x <= bounding_box_.left() || split_x >= bounding_box_.right()) {
    return nullptr;
  }
  return SplitFrom(nullptr, split_x);
}

ColPartition *ColPartition::SplitAtBlob(BLOBNBOX *split_blob) {
  return SplitFrom(split_blob, 0);
}

void ColPartition::Print() const {
  int y = MidY();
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

// Partner refinement: at most one partner per side survives for block
// making, and partner runs share one type.

namespace {

// Unlinks partner from part's list on that side and part from partner's
// opposite list.
void RemovePartnerLink(ColPartition *part, bool upper, ColPartition *partner) {
  partner->RemovePartner(!upper, part);
  part->RemovePartner(upper, partner);
}

bool HasPartner(ColPartition_CLIST *partners, const ColPartition *part) {
  ColPartition_C_IT it(partners);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data() == part) {
      return true;
    }
  }
  return false;
}

bool TwoOrMore(ColPartition_CLIST *partners) {
  return !partners->empty() && !partners->singleton();
}

// Whether a refinement step of part is traced; prints the step's header
// when it is.
bool RefineStepDebug(const ColPartition &part, const char *step, bool upper,
                     ColPartition_CLIST *partners) {
  const TBOX &box = part.bounding_box();
  if (!AlignedBlob::WithinTestRegion(kTestLevel, box.left(), box.bottom())) {
    return false;
  }
  tprintf("Refining %d %s partners by %s for:\n", partners->length(), upper ? "Upper" : "Lower",
          step);
  part.Print();
  return true;
}

} // namespace

void ColPartition::RefinePartners(PolyBlockType type, bool get_desperate, ColPartitionGrid *grid) {
  if (TypesSimilar(type_, type)) {
    RefinePartnersInternal(true, get_desperate, grid);
    RefinePartnersInternal(false, get_desperate, grid);
  } else if (type == PBT_COUNT) {
    // The final pass: a single partner of the wrong type goes too.
    RefinePartnersByType(true, &upper_partners_);
    RefinePartnersByType(false, &lower_partners_);
    if (TwoOrMore(&upper_partners_)) {
      RefinePartnersByOverlap(true, &upper_partners_);
    }
    if (TwoOrMore(&lower_partners_)) {
      RefinePartnersByOverlap(false, &lower_partners_);
    }
  }
}

void ColPartition::RefinePartnersInternal(bool upper, bool get_desperate, ColPartitionGrid *grid) {
  ColPartition_CLIST *partners = upper ? &upper_partners_ : &lower_partners_;
  if (!TwoOrMore(partners)) {
    return;
  }
  RefinePartnersByType(upper, partners);
  if (!TwoOrMore(partners)) {
    return;
  }
  RefinePartnerShortcuts(upper, partners);
  if (!TwoOrMore(partners)) {
    return;
  }
  if ((type_ == PBT_FLOWING_TEXT || type_ == PBT_INLINE_EQUATION) && get_desperate) {
    RefineTextPartnersByMerge(upper, false, partners, grid);
    if (TwoOrMore(partners)) {
      RefineTextPartnersByMerge(upper, true, partners, grid);
    }
    if (TwoOrMore(partners)) {
      RefinePartnersByOverlap(upper, partners);
    }
  } else {
    RefinePartnersByOverlap(upper, partners);
  }
}

void ColPartition::RefinePartnersByType(bool upper, ColPartition_CLIST *partners) {
  bool debug = RefineStepDebug(*this, "type", upper, partners);
  ColPartition_C_IT it(partners);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *partner = it.data();
    bool keep;
    if (!IsImageType() && !IsLineType() && type_ != PBT_TABLE) {
      keep = TypesSimilar(type_, partner->type_);
    } else {
      // Images, lines and tables link only polygonal image pieces.
      keep = blob_type_ == BRT_POLYIMAGE && partner->blob_type_ == BRT_POLYIMAGE;
    }
    if (debug) {
      tprintf(keep ? "Keeping partner:" : "Removing partner:");
      partner->Print();
    }
    if (!keep) {
      partner->RemovePartner(!upper, this);
      it.extract();
    }
  }
}

void ColPartition::RefinePartnerShortcuts(bool upper, ColPartition_CLIST *partners) {
  bool done_any;
  do {
    // The list is changed only after its walk is over.
    ColPartition *to_remove = nullptr;
    ColPartition_C_IT it(partners);
    for (it.mark_cycle_pt(); !it.cycled_list() && to_remove == nullptr; it.forward()) {
      ColPartition *a = it.data();
      ColPartition_C_IT it1(upper ? &a->upper_partners_ : &a->lower_partners_);
      for (it1.mark_cycle_pt(); !it1.cycled_list(); it1.forward()) {
        ColPartition *b = it1.data();
        if (b == this) {
          // a lies both above and below this partition.
          to_remove = a;
          break;
        }
        if (HasPartner(partners, b)) {
          // The link to b jumps over a.
          to_remove = b;
          break;
        }
      }
    }
    done_any = to_remove != nullptr;
    if (done_any) {
      RemovePartnerLink(this, upper, to_remove);
    }
  } while (done_any && TwoOrMore(partners));
}

void ColPartition::RefineTextPartnersByMerge(bool upper, bool desperate,
                                             ColPartition_CLIST *partners, ColPartitionGrid *grid) {
  bool debug = RefineStepDebug(*this, "merge", upper, partners);
  while (TwoOrMore(partners)) {
    ColPartition_C_IT it(partners);
    ColPartition *part = it.data();
    // Candidates lie in the same columns as the first partner.
    ColPartition_CLIST candidates;
    ColPartition_C_IT cand_it(&candidates);
    for (it.forward(); !it.at_first(); it.forward()) {
      ColPartition *candidate = it.data();
      if (part->first_column_ == candidate->last_column_ &&
          part->last_column_ == candidate->first_column_) {
        cand_it.add_after_then_move(candidate);
      }
    }
    int overlap_increase;
    ColPartition *candidate = grid->BestMergeCandidate(part, &candidates, debug,
                                                       PartConfirmCallback(), &overlap_increase);
    if (candidate == nullptr || (!desperate && overlap_increase > 0)) {
      break;
    }
    if (debug) {
      tprintf("Merging:hoverlap=%d, voverlap=%d, OLI=%d\n", part->HCoreOverlap(*candidate),
              part->VCoreOverlap(*candidate), overlap_increase);
    }
    grid->RemoveBBox(candidate);
    grid->RemoveBBox(part);
    part->Absorb(candidate, WidthCallback());
    grid->InsertBBox(true, true, part);
    if (overlap_increase > 0) {
      part->desperately_merged_ = true;
    }
  }
}

void ColPartition::RefinePartnersByOverlap(bool upper, ColPartition_CLIST *partners) {
  bool debug = RefineStepDebug(*this, "overlap", upper, partners);
  ColPartition_C_IT it(partners);
  ColPartition *best_partner = it.data();
  int best_overlap = 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *partner = it.data();
    int overlap = std::min(bounding_box_.right(), partner->bounding_box_.right()) -
                  std::max(bounding_box_.left(), partner->bounding_box_.left());
    if (overlap > best_overlap) {
      best_overlap = overlap;
      best_partner = partner;
    }
  }
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ColPartition *partner = it.data();
    if (partner != best_partner) {
      if (debug) {
        tprintf("Removing partner:");
        partner->Print();
      }
      partner->RemovePartner(!upper, this);
      it.extract();
    }
  }
}

bool ColPartition::ThisPartitionBetter(BLOBNBOX *bblob, const ColPartition &other) {
  const TBOX &box = bblob->bounding_box();
  // A partition whose margins contain the blob wins outright.
  if (box.left() < left_margin_ || box.right() > right_margin_) {
    return false;
  }
  if (box.left() < other.left_margin_ || box.right() > other.right_margin_) {
    return true;
  }
  int top = box.top();
  int bottom = box.bottom();
  int this_overlap = std::min(top, median_top_) - std::max(bottom, median_bottom_);
  int other_overlap = std::min(top, other.median_top_) - std::max(bottom, other.median_bottom_);
  int this_miss = median_top_ - median_bottom_ - this_overlap;
  int other_miss = other.median_top_ - other.median_bottom_ - other_overlap;
  if (AlignedBlob::WithinTestRegion(3, box.left(), box.bottom())) {
    tprintf("Unique on (%d,%d)->(%d,%d) overlap %d/%d, miss %d/%d, mt=%d/%d\n", box.left(),
            box.bottom(), box.right(), box.top(), this_overlap, other_overlap, this_miss,
            other_miss, median_top_, other.median_top_);
  }
  if (this_miss < other_miss) {
    return true;
  }
  if (this_miss > other_miss) {
    return false;
  }
  if (this_overlap > other_overlap) {
    return true;
  }
  if (this_overlap < other_overlap) {
    return false;
  }
  return median_top_ >= other.median_top_;
}

void ColPartition::SmoothPartnerRun(int /*working_set_count*/) {
  // Single lower partners can form a cycle (two partitions with one median
  // centre that overlap in x are each other's only partner above and
  // below), so the walk stops at a partition already in the run.
  std::vector<ColPartition *> run{this};
  std::unordered_set<ColPartition *> in_run{this};
  PolyBlockType max_type = type_;
  for (ColPartition *partner = SingletonPartner(false);
       partner != nullptr && in_run.insert(partner).second;
       partner = partner->SingletonPartner(false)) {
    run.push_back(partner);
    max_type = std::max(max_type, partner->type_);
  }
  for (ColPartition *part : run) {
    part->type_ = max_type;
  }
}

} // namespace zorvangel
