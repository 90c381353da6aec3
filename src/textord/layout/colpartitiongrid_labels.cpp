// ColPartitionGrid members (colpartitiongrid.h): hanging labels. A short
// label in the margin beside an indented entry (a bullet, a number) is
// merged into the entry it opens.
#include "colpartitiongrid.h"

#include <algorithm>
#include <cstdint>

#include "ocrblock.h"

namespace zorvangel {

namespace {

// A label is a few narrow blobs, at most this many line heights wide. Alone
// beside an indented entry it is often typed unknown, or chained with the
// labels above and below it into a partition of vertical text.
const int kMaxLabelBlobs = 4;
const double kMaxLabelWidthRatio = 3.0;
// The entry it opens holds a line of words: this many blobs at least, and
// this many times the label's width.
const int kMinEntryBlobs = 8;
const int kMinEntryWidthRatio = 4;
// The white between label and entry, in line heights.
const double kMaxLabelGapRatio = 4.0;
// How far above and below a label, in line heights, the margin it hangs in
// must hold nothing but other labels.
const double kLabelMarginDepth = 2.0;

bool MayBeLabel(const ColPartition &part) {
  const BlobRegionType type = part.blob_type();
  return type == BRT_TEXT || type == BRT_UNKNOWN || type == BRT_VERT_TEXT;
}

bool LabelShaped(const ColPartition &part, int line_height) {
  return part.bounding_box().width() <= kMaxLabelWidthRatio * line_height &&
         (part.blob_type() == BRT_TEXT ? part.boxes_count() <= kMaxLabelBlobs : true);
}

} // namespace

// The entry line a label of the given box opens: the nearest text
// partition to its right, on the label's baseline, a line of words a few
// line heights away at most.
ColPartition *ColPartitionGrid::HangingLabelEntry(const ColPartition *label, const TBOX &box) {
  const int reach = static_cast<int>(kMaxLabelGapRatio * 2 * box.height());
  TBOX search_box(box.right() + 1, box.bottom(), box.right() + reach, box.top());
  ColPartitionGridSearch rsearch(this);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(search_box);
  ColPartition *nearest = nullptr;
  ColPartition *part;
  while ((part = rsearch.NextRectSearch()) != nullptr) {
    const TBOX &part_box = part->bounding_box();
    if (part != label && part_box.left() > box.right() &&
        (nearest == nullptr || part_box.left() < nearest->bounding_box().left())) {
      nearest = part;
    }
  }
  if (nearest == nullptr || nearest->blob_type() != BRT_TEXT ||
      nearest->median_bottom() == INT32_MAX) {
    return nullptr;
  }
  // The entry's median height is often its x-height; the label's capitals
  // or digits measure the line better.
  const int height = std::max(nearest->median_height(), static_cast<int>(box.height()));
  const TBOX &entry_box = nearest->bounding_box();
  if (height <= 0 || box.width() > kMaxLabelWidthRatio * height ||
      nearest->boxes_count() < kMinEntryBlobs ||
      entry_box.width() < kMinEntryWidthRatio * box.width() ||
      entry_box.left() - box.right() > kMaxLabelGapRatio * height) {
    return nullptr;
  }
  // On the entry's baseline, at least as tall as its small letters and no
  // taller than its capitals.
  if (std::abs(box.bottom() - nearest->median_bottom()) * 3 > nearest->median_height() ||
      box.height() < nearest->median_height() || box.top() > nearest->median_top() + height / 2) {
    return nullptr;
  }
  return nearest;
}

// True when the margin beside the entry holds, near the label, nothing but
// label-shaped partitions: where a line of prose runs through it, the
// "label" is a short line of a column beside another.
bool ColPartitionGrid::MarginHoldsOnlyLabels(const ColPartition *label, const TBOX &box,
                                             const ColPartition &entry) {
  const int height = std::max(entry.median_height(), static_cast<int>(box.height()));
  const int depth = static_cast<int>(kLabelMarginDepth * height);
  // Held to the page: a box past its last coordinate would wrap and hold
  // nothing.
  TBOX margin(box.left(), std::max(box.bottom() - depth, int{bleft().y()}),
              entry.bounding_box().left() - height / 2,
              std::min(box.top() + depth, int{tright().y()}));
  ColPartitionGridSearch rsearch(this);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(margin);
  ColPartition *part;
  while ((part = rsearch.NextRectSearch()) != nullptr) {
    if (part != label && part->blob_type() != BRT_NOISE && !LabelShaped(*part, height)) {
      return false;
    }
  }
  return true;
}

// The entry of each of the label's blobs, all or none: a text label is one
// label, an unknown or vertical one may be a stack of labels.
bool ColPartitionGrid::LabelEntries(ColPartition *label, std::vector<ColPartition *> *entries) {
  entries->clear();
  if (!MayBeLabel(*label)) {
    return false;
  }
  if (label->blob_type() == BRT_TEXT) {
    ColPartition *entry = HangingLabelEntry(label, label->bounding_box());
    if (entry == nullptr || !LabelShaped(*label, entry->median_height()) ||
        !MarginHoldsOnlyLabels(label, label->bounding_box(), *entry)) {
      return false;
    }
    entries->assign(label->boxes_count(), entry);
    return true;
  }
  BLOBNBOX_C_IT it(label->boxes());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    const TBOX &box = it.data()->bounding_box();
    ColPartition *entry = HangingLabelEntry(label, box);
    if (entry == nullptr || !MarginHoldsOnlyLabels(label, box, *entry)) {
      return false;
    }
    entries->push_back(entry);
  }
  return true;
}

// Adds the blob to the entry whose label it is.
void ColPartitionGrid::AddLabelBlob(BLOBNBOX *blob, ColPartition *entry, const WidthCallback &cb) {
  RemoveBBox(entry);
  entry->AddBox(blob);
  blob->set_owner(entry);
  entry->ComputeLimits();
  entry->SetBlobTypes();
  entry->SetColumnGoodness(cb);
  InsertBBox(true, true, entry);
}

void ColPartitionGrid::MergeHangingLabels(TO_BLOCK *block, const WidthCallback &cb) {
  // Every label is found on the grid as it stands, before any joins: a
  // label already joined would make its entry a line in the margin.
  std::vector<ColPartition *> labels;
  std::vector<std::vector<ColPartition *>> label_entries;
  std::vector<ColPartition *> entries;
  ColPartitionGridSearch gsearch(this);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (LabelEntries(part, &entries)) {
      labels.push_back(part);
      label_entries.push_back(entries);
    }
  }
  // A label of one blob may have been left out of every partition as noise.
  std::vector<std::pair<BLOBNBOX *, ColPartition *>> noise_labels;
  BLOBNBOX_IT noise_it(&block->noise_blobs);
  for (noise_it.mark_cycle_pt(); !noise_it.cycled_list(); noise_it.forward()) {
    BLOBNBOX *blob = noise_it.data();
    if (blob->owner() != nullptr) {
      continue;
    }
    ColPartition *entry = HangingLabelEntry(nullptr, blob->bounding_box());
    if (entry != nullptr && MarginHoldsOnlyLabels(nullptr, blob->bounding_box(), *entry)) {
      noise_labels.emplace_back(blob, entry);
    }
  }
  // An entry is never a label (it is too long), so no partition is deleted
  // before its turn.
  for (size_t i = 0; i < labels.size(); ++i) {
    ColPartition *label = labels[i];
    RemoveBBox(label);
    label->DisownBoxes();
    BLOBNBOX_C_IT it(label->boxes());
    size_t b = 0;
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward(), ++b) {
      AddLabelBlob(it.data(), label_entries[i][b], cb);
    }
    delete label;
  }
  for (auto &noise_label : noise_labels) {
    AddLabelBlob(noise_label.first, noise_label.second, cb);
  }
}

} // namespace zorvangel
