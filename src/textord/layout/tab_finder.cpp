// TabFind members (tab_finder.h): the tab grid itself. Construction, blob
// insertion and rule edges, the tab vectors nearest a box, size tests,
// deskew, rotation and reflection, and the page driver. The other members
// are in tab_finder_*.cpp.
#include "tab_finder.h"

#include <algorithm>
#include <cmath>

#include "colpartitiongrid.h"
#include "params.h"
#include "tprintf.h"

namespace zorvangel {

static BOOL_VAR(textord_tabfind_show_initialtabs, false, "Show tab candidates");
static BOOL_VAR(textord_tabfind_show_finaltabs, false, "Show tab vectors");

// Deskewing stops beyond 30 degrees.
const double kLeastDeskewCosine = 0.866025;

TabFind::TabFind(int gridsize, const ICOORD &bleft, const ICOORD &tright, TabVector_LIST *vlines,
                 int vertical_x, int vertical_y, int resolution)
    : AlignedBlob(gridsize, bleft, tright),
      resolution_(resolution),
      image_origin_(0, tright.y() - 1) {
  // The iterator must point at vectors_ before it can splice vlines in. The vectors then have to
  // be there before the skew is set, because that call refits and sorts what the list holds.
  ResetVectorIterator();
  vector_it_.add_list_after(vlines);
  SetVerticalSkewAndParallelize(vertical_x, vertical_y);
  // The lambda keeps the this pointer, so the callback works only while this object lives at the
  // same address.
  width_callback_ = [this](int width) { return CommonWidth(width); };
}

TabFind::~TabFind() = default;

void TabFind::InsertBlobsToGrid(bool h_spread, bool v_spread, BLOBNBOX_LIST *blobs,
                                BBGrid<BLOBNBOX, BLOBNBOX_CLIST, BLOBNBOX_C_IT> *grid) {
  BLOBNBOX_IT blob_it(blobs);
  int inserted = 0;
  int rejected = 0;
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    if (InsertBlob(h_spread, v_spread, blob_it.data(), grid)) {
      ++inserted;
    } else {
      ++rejected;
    }
  }
  if (textord_debug_tabfind) {
    tprintf("Inserted %d blobs into grid, %d rejected.\n", inserted, rejected);
  }
}

// The edges are stored as plain x values, so they go stale when vectors_ or the grid bounds change
// and must then be set again. The first pair looks outwards from the box's sides, the crossing
// pair from its centre.
void TabFind::SetRuleEdges(BLOBNBOX *blob) {
  const TBOX &box = blob->bounding_box();
  blob->set_left_rule(LeftEdgeForBox(box, false, false));
  blob->set_right_rule(RightEdgeForBox(box, false, false));
  blob->set_left_crossing_rule(LeftEdgeForBox(box, true, false));
  blob->set_right_crossing_rule(RightEdgeForBox(box, true, false));
}

bool TabFind::InsertBlob(bool h_spread, bool v_spread, BLOBNBOX *blob,
                         BBGrid<BLOBNBOX, BLOBNBOX_CLIST, BLOBNBOX_C_IT> *grid) {
  // Done ahead of the joined test, so that a blob refused by the grid still leaves with current
  // edges.
  SetRuleEdges(blob);
  if (blob->joined()) {
    return false;
  }
  // The width only grows here, so it stays an upper bound for the unspread boxes in the grid, if a
  // loose one once the widest is gone.
  if (!h_spread) {
    widest_unspread_box_ =
        std::max(widest_unspread_box_, static_cast<int>(blob->bounding_box().width()));
  }
  grid->InsertBBox(h_spread, v_spread, blob);
  return true;
}

void TabFind::SetBlobRuleEdges(BLOBNBOX_LIST *blobs) {
  BLOBNBOX_IT blob_it(blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    SetRuleEdges(blob_it.data());
  }
}

// Refreshes the edges after the vectors have changed without touching the grid. Joined blobs are
// covered too, as are the small, noise and large lists.
void TabFind::SetBlockRuleEdges(TO_BLOCK *block) {
  SetBlobRuleEdges(&block->blobs);
  SetBlobRuleEdges(&block->small_blobs);
  SetBlobRuleEdges(&block->noise_blobs);
  SetBlobRuleEdges(&block->large_blobs);
}

// Keys are taken halfway from y to the top of the page and halfway to its bottom. On a page from 0
// to 1000 with y = 400 these are the heights 700 and 200. Which key is smaller depends on the way
// the page leans, hence the min and max.
void TabFind::SetupTabSearch(int x, int y, int *min_key, int *max_key) {
  int key1 = TabVector::SortKey(vertical_skew_, x, (y + tright_.y()) / 2);
  int key2 = TabVector::SortKey(vertical_skew_, x, (y + bleft_.y()) / 2);
  *min_key = std::min(key1, key2);
  *max_key = std::max(key1, key2);
}

// Relies on vectors_ being in ascending key order. It shares vector_it_ with LeftTabForBox, so
// each search starts where the last one ended, which is a short walk when successive boxes lie
// close together.
TabVector *TabFind::RightTabForBox(const TBOX &box, bool crossing, bool extended) {
  if (vector_it_.empty()) {
    return nullptr;
  }
  int top_y = box.top();
  int bottom_y = box.bottom();
  int mid_y = (top_y + bottom_y) / 2;
  // With crossing, a line cutting the right half of the box counts. For a box from 100 to 200 the
  // search starts at 150 and accepts a line at 180, which the plain search would pass over.
  int right = crossing ? (box.left() + box.right()) / 2 : box.right();
  int min_key, max_key;
  SetupTabSearch(right, mid_y, &min_key, &max_key);
  // Backs up past every key equal to min_key as well, so that the forward loop settles on the
  // first of several equal keys. If all keys are smaller it ends on the last vector, which is
  // still tested.
  while (!vector_it_.at_first() && vector_it_.data()->sort_key() >= min_key) {
    vector_it_.backward();
  }
  while (!vector_it_.at_last() && vector_it_.data()->sort_key() < min_key) {
    vector_it_.forward();
  }
  TabVector *best = nullptr;
  int best_x = 0;
  // Held in 64 bits because a key plus the key range may not fit an int.
  int64_t key_limit = 0;
  for (;;) {
    TabVector *v = vector_it_.data();
    int x = v->XAtY(mid_y);
    if (x >= right && (v->VerticalOverlap(top_y, bottom_y) > 0 ||
                       (extended && v->ExtendedOverlap(top_y, bottom_y) > 0))) {
      // Strictly less, so of two vectors at the same x the one with the smaller key wins.
      if (best == nullptr || x < best_x) {
        best_x = x;
        best = v;
        // Key order need not match the order of x at mid_y, so the first hit may not be the
        // nearest. The scan goes on for one key range more: with a best key of 5000 and a range of
        // 100 it ends after a key above 5100. A nearer vector moves the limit.
        key_limit = static_cast<int64_t>(v->sort_key()) + max_key - min_key;
      }
    }
    if (vector_it_.at_last() || (best != nullptr && v->sort_key() > key_limit)) {
      break;
    }
    vector_it_.forward();
    if (vector_it_.at_first()) {
      break;
    }
  }
  return best;
}

// The mirror image of RightTabForBox: it starts at the last vector whose key is at most max_key,
// walks towards smaller keys and keeps the largest x that is not right of the box.
TabVector *TabFind::LeftTabForBox(const TBOX &box, bool crossing, bool extended) {
  if (vector_it_.empty()) {
    return nullptr;
  }
  int top_y = box.top();
  int bottom_y = box.bottom();
  int mid_y = (top_y + bottom_y) / 2;
  int left = crossing ? (box.left() + box.right()) / 2 : box.left();
  int min_key, max_key;
  SetupTabSearch(left, mid_y, &min_key, &max_key);
  // Runs past all keys equal to max_key; the next loop then steps back onto the last of them.
  while (!vector_it_.at_last() && vector_it_.data()->sort_key() <= max_key) {
    vector_it_.forward();
  }
  while (!vector_it_.at_first() && vector_it_.data()->sort_key() > max_key) {
    vector_it_.backward();
  }
  TabVector *best = nullptr;
  int best_x = 0;
  int64_t key_limit = 0;
  for (;;) {
    TabVector *v = vector_it_.data();
    int x = v->XAtY(mid_y);
    if (x <= left && (v->VerticalOverlap(top_y, bottom_y) > 0 ||
                      (extended && v->ExtendedOverlap(top_y, bottom_y) > 0))) {
      if (best == nullptr || x > best_x) {
        best_x = x;
        best = v;
        key_limit = static_cast<int64_t>(v->sort_key()) - (max_key - min_key);
      }
    }
    if (vector_it_.at_first() || (best != nullptr && v->sort_key() < key_limit)) {
      break;
    }
    vector_it_.backward();
    if (vector_it_.at_last()) {
      break;
    }
  }
  return best;
}

// The height used here is the one at which LeftTabForBox compared x, so an edge taken from a
// vector never lies right of the box's left side, or of its centre with crossing.
int TabFind::LeftEdgeForBox(const TBOX &box, bool crossing, bool extended) {
  TabVector *v = LeftTabForBox(box, crossing, extended);
  return v == nullptr ? bleft_.x() : v->XAtY((box.top() + box.bottom()) / 2);
}

int TabFind::RightEdgeForBox(const TBOX &box, bool crossing, bool extended) {
  TabVector *v = RightTabForBox(box, crossing, extended);
  return v == nullptr ? tright_.x() : v->XAtY((box.top() + box.bottom()) / 2);
}

// Separators survive because they are rule lines found before the tab search, not results of it.
// The grid comes out empty, so blobs have to be inserted again before another search.
void TabFind::Reset() {
  vector_it_.move_to_first();
  for (vector_it_.mark_cycle_pt(); !vector_it_.cycled_list(); vector_it_.forward()) {
    if (!vector_it_.data()->IsSeparator()) {
      delete vector_it_.extract();
    }
  }
  Clear();
  // Extracting leaves the iterator without a current element where a vector was removed, so it is
  // set afresh for the next search.
  ResetVectorIterator();
}

void TabFind::TidyBlobs(TO_BLOCK *block) {
  BLOBNBOX_IT large_blob_it(&block->large_blobs);
  BLOBNBOX_IT blob_it(&block->blobs);
  int inserted = 0;
  for (large_blob_it.mark_cycle_pt(); !large_blob_it.cycled_list(); large_blob_it.forward()) {
    // An owner marks a large blob as taken up by something, so it is kept with the normal ones;
    // the unowned stay in large_blobs.
    if (large_blob_it.data()->owner() != nullptr) {
      blob_it.add_to_end(large_blob_it.extract());
      ++inserted;
    }
  }
  if (textord_debug_tabfind) {
    tprintf("Moved %d large blobs to normal list\n", inserted);
  }
  block->DeleteUnownedNoise();
}

// Symmetric, and exactly double still counts as alike: 10 and 20 are not different, 10 and 21 are.
// Zero differs from any positive size.
bool TabFind::DifferentSizes(int size1, int size2) {
  return size1 > size2 * 2 || size2 > size1 * 2;
}

// The same test at a factor of five: 10 and 50 pass as alike, 10 and 51 do not.
bool TabFind::VeryDifferentSizes(int size1, int size2) {
  return size1 > size2 * 5 || size2 > size1 * 5;
}

// The vectors hold the cosine and sine of the turn. A skew of (3, 4) has length 5 and gives deskew
// (0.8, 0.6), which turns (3, 4) into (0, 5); reskew is (0.8, -0.6). The skew must not be (0, 0),
// as its length is the divisor.
void TabFind::ComputeDeskewVectors(FCOORD *deskew, FCOORD *reskew) {
  double length = std::sqrt(static_cast<double>(vertical_skew_ % vertical_skew_));
  deskew->set_x(static_cast<float>(vertical_skew_.y() / length));
  deskew->set_y(static_cast<float>(vertical_skew_.x() / length));
  reskew->set_x(deskew->x());
  reskew->set_y(-deskew->y());
}

FCOORD TabFind::DeskewWithinLimit() {
  FCOORD deskew;
  FCOORD reskew;
  ComputeDeskewVectors(&deskew, &reskew);
  // A smaller cosine means a larger angle, so the (3, 4) skew with its 0.8 falls beyond the limit
  // and yields no rotation.
  return deskew.x() < kLeastDeskewCosine ? FCOORD(1.0f, 0.0f) : deskew;
}

bool TabFind::Deskew(TabVector_LIST *hlines, BLOBNBOX_LIST *image_blobs, TO_BLOCK *block,
                     FCOORD *deskew, FCOORD *reskew, const StopTest &stop_test) {
  ComputeDeskewVectors(deskew, reskew);
  // Both output vectors are already set at this point, so a false return does not mean they are
  // the identity.
  if (deskew->x() < kLeastDeskewCosine || ShouldStop(stop_test)) {
    return false;
  }
  if (image_blobs != nullptr) {
    RotateBlobList(*deskew, image_blobs);
  }
  RotateBlobList(*deskew, &block->blobs);
  RotateBlobList(*deskew, &block->small_blobs);
  RotateBlobList(*deskew, &block->noise_blobs);
  TabVector_IT h_it(hlines);
  for (h_it.mark_cycle_pt(); !h_it.cycled_list(); h_it.forward()) {
    h_it.data()->Rotate(*deskew);
  }
  // Dead vectors are outside vectors_, so the refit below does not reach them and they have to be
  // turned here like the horizontal lines.
  TabVector_IT d_it(&dead_vectors_);
  for (d_it.mark_cycle_pt(); !d_it.cycled_list(); d_it.forward()) {
    d_it.data()->Rotate(*deskew);
  }
  // vectors_ is not rotated above; refitting it to the upright direction takes the place of that.
  // It must precede the insertions below, which read the rule edges from these vectors.
  SetVerticalSkewAndParallelize(0, 1);
  // A page stopped here is dropped with its turned blobs; the grid is not
  // filled again.
  if (ShouldStop(stop_test)) {
    return false;
  }
  TBOX grid_box(bleft(), tright());
  // The turned page needs a larger upright box, so the bounds are recomputed. Init empties the
  // cells, which were filled by the old positions.
  grid_box.rotate_large(*deskew);
  Init(gridsize(), grid_box.botleft(), grid_box.topright());
  if (image_blobs != nullptr) {
    InsertBlobsToGrid(false, false, image_blobs, this);
  }
  InsertBlobsToGrid(true, false, &block->blobs, this);
  return true;
}

// Changes the boxes in place. A grid already holding these blobs still files them under their old
// positions until it is filled again.
void TabFind::RotateBlobList(const FCOORD &rotation, BLOBNBOX_LIST *blobs) {
  BLOBNBOX_IT it(blobs);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->rotate_box(rotation);
  }
}

void TabFind::ResetForVerticalText(const FCOORD &rotate, const FCOORD &,
                                   TabVector_LIST *horizontal_lines, int *min_gutter_width) {
  TabVector_LIST former_verticals;
  TabVector_IT former_it(&former_verticals);
  TabVector_LIST tab_vectors;
  TabVector_IT tab_it(&tab_vectors);
  TabVector_IT it(&vectors_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabVector *v = it.extract();
    if (v->IsSeparator()) {
      // Only the separators are turned, since they live on as horizontal lines. The tab vectors
      // stay as they are, serve for the gutter median below and go with their local list.
      v->Rotate(rotate);
      former_it.add_to_end(v);
    } else {
      tab_it.add_to_end(v);
    }
  }
  int median_gutter = FindMedianGutterWidth(&tab_vectors);
  // Only ever raises the minimum. Too few gaps give a median of 0, which leaves the caller's value
  // alone.
  if (median_gutter > *min_gutter_width) {
    *min_gutter_width = median_gutter;
  }
  TabVector_IT h_it(horizontal_lines);
  for (h_it.mark_cycle_pt(); !h_it.cycled_list(); h_it.forward()) {
    h_it.data()->Rotate(rotate);
  }
  // The order of the two splices matters: vectors_ was emptied above and takes the horizontal
  // lines first, which empties horizontal_lines for the former separators. The other way round,
  // both kinds would end up in vectors_.
  it.set_to_list(&vectors_);
  it.add_list_after(horizontal_lines);
  ResetVectorIterator();
  h_it.set_to_list(horizontal_lines);
  h_it.add_list_after(&former_verticals);
  TBOX grid_box(bleft(), tright());
  grid_box.rotate_large(rotate);
  Init(gridsize(), grid_box.botleft(), grid_box.topright());
}

void TabFind::ReflectInYAxis() {
  TabVector_LIST temp_list;
  TabVector_IT temp_it(&temp_list);
  TabVector_IT it(&vectors_);
  // Reversed as they are mirrored, so that the keys stay ascending.
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabVector *v = it.extract();
    v->ReflectInYAxis();
    if (temp_it.empty()) {
      temp_it.add_to_end(v);
    } else {
      temp_it.move_to_first();
      temp_it.add_before_stay_put(v);
    }
  }
  it.set_to_list(&vectors_);
  it.add_list_after(&temp_list);
  ResetVectorIterator();
  // Mirroring swaps the roles of the sides: a grid from x = 0 to 800 becomes one from -800 to 0.
  // Init leaves it empty, so the caller has to insert mirrored blobs.
  ICOORD new_bleft(-tright().x(), bleft().y());
  ICOORD new_tright(-bleft().x(), tright().y());
  Init(gridsize(), new_bleft, new_tright);
}

bool TabFind::FindTabVectors(TabVector_LIST *hlines, BLOBNBOX_LIST *image_blobs, TO_BLOCK *block,
                             int min_gutter_width, double tabfind_aligned_gap_fraction,
                             ColPartitionGrid *part_grid, FCOORD *deskew, FCOORD *reskew,
                             const StopTest &stop_test) {
  // Each step takes long on a page of many specks. A stopped search ends
  // where it is and leaves part_grid unturned; the caller drops the page.
  if (!FindInitialTabVectors(image_blobs, min_gutter_width, tabfind_aligned_gap_fraction, block,
                             stop_test)) {
    return false;
  }
  // Comes before the widths, the merge and the sort, so that the tabs it adds go through them like
  // the others.
  AddShortColumnEdges(part_grid);
  ComputeColumnWidths(nullptr, part_grid);
  if (ShouldStop(stop_test) ||
      !TabVector::MergeSimilarTabVectors(vertical_skew_, &vectors_, this, stop_test)) {
    return false;
  }
  // The merge works on vectors_ directly and not through vector_it_, so this also restores a
  // usable iterator, besides the key order the tab searches need.
  SortVectors();
  if (ShouldStop(stop_test) || !CleanupTabs(part_grid, stop_test)) {
    return false;
  }
  if (!Deskew(hlines, image_blobs, block, deskew, reskew, stop_test)) {
    return false;
  }
  // Reached only once the page itself has been turned, so the partitions and the blobs stay in the
  // same coordinates.
  part_grid->Deskew(*deskew);
  ApplyTabConstraints();
  return true;
}

} // namespace zorvangel
