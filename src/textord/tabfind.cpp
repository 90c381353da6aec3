/*
 * Keeps a list of vertical tab vectors sorted by key and answers questions about the space beside
 * blobs: the nearest vector or page edge, the nearest adjacent blob, and the width of the gutter.
 * The vector searches share one cursor, v_it_, which stays where the last search stopped, so each
 * search first moves it to its own start. They depend on the list being sorted for the current
 * vertical_skew_, so a new skew means refitting and resorting every vector. Blobs are given their
 * rule edges from these searches as they enter a grid, and the blob searches then walk this
 * object's own grid.
 */
#include "tabfind.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "params.h"
#include "tprintf.h"

namespace zorvangel {

static BOOL_VAR(textord_tabfind_show_initialtabs, false, "Show tab candidates");
static BOOL_VAR(textord_tabfind_show_finaltabs, false, "Show tab vectors");

// Tall thin pieces, at least two cells high and more than this many times
// taller than wide, are no gutter blockers.
const int kLineFragmentAspectRatio = 10;

// The vlines elements must be in the list before the skew is set, because that last step fits and
// sorts just the vectors already present. The searches need both done.
TabFind::TabFind(int gridsize, const ICOORD &bleft, const ICOORD &tright, TabVector_LIST *vlines,
                 int vertical_x, int vertical_y, int resolution)
    : AlignedBlob(gridsize, bleft, tright),
      resolution_(resolution),
      image_origin_(0, tright.y() - 1) {
  ResetVectorIterator();
  v_it_.add_list_after(vlines);
  SetVerticalSkewAndParallelize(vertical_x, vertical_y);
}

TabFind::~TabFind() = default;

void TabFind::InsertBlobsToGrid(bool h_spread, bool v_spread, BLOBNBOX_LIST *blobs,
                                BBGrid<BLOBNBOX, BLOBNBOX_CLIST, BLOBNBOX_C_IT> *grid) {
  BLOBNBOX_IT blob_it(blobs);
  int b_count = 0;
  int reject_count = 0;
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    if (InsertBlob(h_spread, v_spread, blob_it.data(), grid)) {
      ++b_count;
    } else {
      ++reject_count;
    }
  }
  if (textord_debug_tabfind) {
    tprintf("Inserted %d blobs into grid, %d rejected.\n", b_count, reject_count);
  }
}

// The plain edges are searched for from the sides of the box, the crossing edges from its centre,
// so a vector cutting through the blob shows up only in the latter. The stored values are
// coordinates taken from the vectors as they stand now; call this again once the vectors change.
void TabFind::SetRuleEdges(BLOBNBOX *blob) {
  const TBOX &box = blob->bounding_box();
  blob->set_left_rule(LeftEdgeForBox(box, false, false));
  blob->set_right_rule(RightEdgeForBox(box, false, false));
  blob->set_left_crossing_rule(LeftEdgeForBox(box, true, false));
  blob->set_right_crossing_rule(RightEdgeForBox(box, true, false));
}

// A joined blob still gets its rule edges but stays out of the grid, and the false result lets the
// caller count it as rejected.
bool TabFind::InsertBlob(bool h_spread, bool v_spread, BLOBNBOX *blob,
                         BBGrid<BLOBNBOX, BLOBNBOX_CLIST, BLOBNBOX_C_IT> *grid) {
  SetRuleEdges(blob);
  if (blob->joined()) {
    return false;
  }
  grid->InsertBBox(h_spread, v_spread, blob);
  return true;
}

// Refreshes the edges without touching any grid, so it suits blobs that were inserted earlier.
void TabFind::SetBlobRuleEdges(BLOBNBOX_LIST *blobs) {
  BLOBNBOX_IT blob_it(blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    SetRuleEdges(blob_it.data());
  }
}

void TabFind::SetBlockRuleEdges(TO_BLOCK *block) {
  SetBlobRuleEdges(&block->blobs);
  SetBlobRuleEdges(&block->small_blobs);
  SetBlobRuleEdges(&block->noise_blobs);
  SetBlobRuleEdges(&block->large_blobs);
}

// Keys depend on y as well as x when the skew is not upright, so the same x is keyed at two
// heights, halfway from y to the top of the grid and halfway to the bottom. The spread between the
// two keys is the slack the searches allow between key order and true x order.
void TabFind::SetupTabSearch(int x, int y, int *min_key, int *max_key) {
  int key1 = TabVector::SortKey(vertical_skew_, x, (y + tright_.y()) / 2);
  int key2 = TabVector::SortKey(vertical_skew_, x, (y + bleft_.y()) / 2);
  *min_key = std::min(key1, key2);
  *max_key = std::max(key1, key2);
}

// Returns the leftmost vector at or beyond the right side of the box at its mid height, or null if
// there is none. With crossing set, the search starts from the centre: for a box from 100 to 140,
// a vector at x=130 is then found, while otherwise x must be at least 140. With extended set,
// overlap with the vector's extended range is enough.
TabVector *TabFind::RightTabForBox(const TBOX &box, bool crossing, bool extended) {
  if (v_it_.empty()) {
    return nullptr;
  }
  int top_y = box.top();
  int bottom_y = box.bottom();
  int mid_y = (top_y + bottom_y) / 2;
  int right = crossing ? (box.left() + box.right()) / 2 : box.right();
  int min_key, max_key;
  SetupTabSearch(right, mid_y, &min_key, &max_key);
  // The cursor may be on either side of the start after an earlier search. Backing up first and
  // then advancing lands on the first vector with a key of at least min_key, or on the last vector
  // if none has one.
  while (!v_it_.at_first() && v_it_.data()->sort_key() >= min_key) {
    v_it_.backward();
  }
  while (!v_it_.at_last() && v_it_.data()->sort_key() < min_key) {
    v_it_.forward();
  }
  TabVector *best_v = nullptr;
  int best_x = 0;
  int64_t key_limit = 0;
  for (;;) {
    TabVector *v = v_it_.data();
    int x = v->XAtY(mid_y);
    if (x >= right && (v->VerticalOverlap(top_y, bottom_y) > 0 ||
                       (extended && v->ExtendedOverlap(top_y, bottom_y) > 0))) {
      if (best_v == nullptr || x < best_x) {
        best_x = x;
        best_v = v;
        // The first hit need not be the nearest, since key order and x order at mid_y can differ.
        // The search goes on until a key passes the best one by more than the slack: with keys
        // 1000 to 1040 and a best key of 1010, it stops after a vector keyed above 1050. The sum
        // is 64 bit so that it cannot overflow an int.
        key_limit = static_cast<int64_t>(v->sort_key()) + max_key - min_key;
      }
    }
    if (v_it_.at_last() || (best_v != nullptr && v->sort_key() > key_limit)) {
      break;
    }
    v_it_.forward();
    if (v_it_.at_first()) {
      break;
    }
  }
  return best_v;
}

// Mirror image of RightTabForBox: it walks backwards from the last key not above max_key and keeps
// the rightmost vector at or before the left side. With keys 1000 to 1040 and a best key of 1030,
// the limit is 990.
TabVector *TabFind::LeftTabForBox(const TBOX &box, bool crossing, bool extended) {
  if (v_it_.empty()) {
    return nullptr;
  }
  int top_y = box.top();
  int bottom_y = box.bottom();
  int mid_y = (top_y + bottom_y) / 2;
  int left = crossing ? (box.left() + box.right()) / 2 : box.left();
  int min_key, max_key;
  SetupTabSearch(left, mid_y, &min_key, &max_key);
  while (!v_it_.at_last() && v_it_.data()->sort_key() <= max_key) {
    v_it_.forward();
  }
  while (!v_it_.at_first() && v_it_.data()->sort_key() > max_key) {
    v_it_.backward();
  }
  TabVector *best_v = nullptr;
  int best_x = 0;
  int64_t key_limit = 0;
  for (;;) {
    TabVector *v = v_it_.data();
    int x = v->XAtY(mid_y);
    if (x <= left && (v->VerticalOverlap(top_y, bottom_y) > 0 ||
                      (extended && v->ExtendedOverlap(top_y, bottom_y) > 0))) {
      if (best_v == nullptr || x > best_x) {
        best_x = x;
        best_v = v;
        key_limit = static_cast<int64_t>(v->sort_key()) - (max_key - min_key);
      }
    }
    // Stopping at the first vector keeps the cursor from wrapping round to the far end of the
    // list.
    if (v_it_.at_first() || (best_v != nullptr && v->sort_key() < key_limit)) {
      break;
    }
    v_it_.backward();
    if (v_it_.at_last()) {
      break;
    }
  }
  return best_v;
}

// With no vector found, the edge of the grid stands in, so callers always get a usable coordinate.
// The x is taken at the same mid height that the search used.
int TabFind::LeftEdgeForBox(const TBOX &box, bool crossing, bool extended) {
  TabVector *v = LeftTabForBox(box, crossing, extended);
  return v == nullptr ? bleft_.x() : v->XAtY((box.top() + box.bottom()) / 2);
}

int TabFind::RightEdgeForBox(const TBOX &box, bool crossing, bool extended) {
  TabVector *v = RightTabForBox(box, crossing, extended);
  return v == nullptr ? tright_.x() : v->XAtY((box.top() + box.bottom()) / 2);
}

// Separators survive, while all other vectors are removed from the list and deleted, so pointers
// to them held elsewhere become invalid.
void TabFind::Reset() {
  v_it_.move_to_first();
  for (v_it_.mark_cycle_pt(); !v_it_.cycled_list(); v_it_.forward()) {
    if (!v_it_.data()->IsSeparator()) {
      delete v_it_.extract();
    }
  }
  Clear();
  // Extraction may have left the cursor on a removed element, so it is set up afresh before the
  // next search.
  ResetVectorIterator();
}

// Large blobs that have gained an owner join the normal list; the move comes before the unowned
// noise is deleted.
void TabFind::TidyBlobs(TO_BLOCK *block) {
  BLOBNBOX_IT large_it(&block->large_blobs);
  BLOBNBOX_IT blob_it(&block->blobs);
  int b_count = 0;
  for (large_it.mark_cycle_pt(); !large_it.cycled_list(); large_it.forward()) {
    if (large_it.data()->owner() != nullptr) {
      blob_it.add_to_end(large_it.extract());
      ++b_count;
    }
  }
  if (textord_debug_tabfind) {
    tprintf("Moved %d large blobs to normal list\n", b_count);
  }
  block->DeleteUnownedNoise();
}

// The factor is strict: 10 and 20 count as similar, 10 and 21 as different. Zero differs from any
// positive size.
bool TabFind::DifferentSizes(int size1, int size2) {
  return size1 > size2 * 2 || size2 > size1 * 2;
}

bool TabFind::VeryDifferentSizes(int size1, int size2) {
  return size1 > size2 * 5 || size2 > size1 * 5;
}

// Returns the blob with the smallest horizontal gap on the chosen side, or null. Only the band
// from bottom_y to top_y counts for vertical overlap, and it may differ from the height of bbox.
BLOBNBOX *TabFind::AdjacentBlob(const BLOBNBOX *bbox, bool look_left, bool ignore_images,
                                double min_overlap_fraction, int gap_limit, int top_y,
                                int bottom_y) {
  BlobGridSearch sidesearch(this);
  const TBOX &box = bbox->bounding_box();
  int left = box.left();
  int right = box.right();
  int mid_x = (left + right) / 2;
  sidesearch.StartLeftRightSearch(mid_x, bottom_y, top_y);
  int height = top_y - bottom_y;
  bool debug = WithinTestRegion(3, left, bottom_y);
  BLOBNBOX *result = nullptr;
  int best_gap = 0;
  BLOBNBOX *neighbour;
  while ((neighbour = sidesearch.NextLeftRightSearch(look_left)) != nullptr) {
    if (neighbour == bbox ||
        (ignore_images && !BLOBNBOX::IsTextType(neighbour->region_type()))) {
      continue;
    }
    const TBOX &nbox = neighbour->bounding_box();
    int n_top_y = nbox.top();
    int n_bottom_y = nbox.bottom();
    int v_overlap = std::min(n_top_y, top_y) - std::max(n_bottom_y, bottom_y);
    int n_height = n_top_y - n_bottom_y;
    // A fraction of 0.0 accepts any positive overlap and also turns off the size test, so a small
    // blob can then have a very tall neighbour.
    if (!(v_overlap > min_overlap_fraction * std::min(height, n_height) &&
          (min_overlap_fraction == 0.0 || !DifferentSizes(height, n_height)))) {
      if (debug) {
        tprintf("Insufficient overlap\n");
      }
      continue;
    }
    int n_left = nbox.left();
    int n_right = nbox.right();
    // Negative when the boxes overlap horizontally. For a box from 100 to 140, a left neighbour
    // from 60 to 90 gives 100 - 90 = 10, and one from 60 to 110 gives -10.
    int h_gap = std::max(n_left, left) - std::min(n_right, right);
    int n_mid_x = (n_left + n_right) / 2;
    // Sides are decided by centres, so an overlapping blob still belongs to one side, and one with
    // the same centre belongs to neither.
    if (n_mid_x == mid_x || (n_mid_x < mid_x) != look_left) {
      if (debug) {
        tprintf("Wrong way\n");
      }
      continue;
    }
    if (h_gap > gap_limit) {
      if (debug) {
        tprintf("Giving up due to big gap = %d vs %d\n", h_gap, gap_limit);
      }
      return result;
    }
    TabType facing = look_left ? neighbour->right_tab_type() : neighbour->left_tab_type();
    // A confirmed tab facing this box marks the far side of a gutter, so the search ends here
    // instead of skipping the blob and returning something beyond it. Overlapping blobs are
    // exempt.
    if (h_gap > 0 && facing >= TT_CONFIRMED) {
      if (debug) {
        tprintf("Collision with like tab of type %d at %d,%d\n", facing, n_left, n_bottom_y);
      }
      return result;
    }
    // Blobs need not arrive in exact order of gap, so the first candidate is kept only until the
    // next acceptable one fails to beat it.
    if (result != nullptr && h_gap >= best_gap) {
      return result;
    }
    if (debug) {
      tprintf("Good result\n");
    }
    result = neighbour;
    best_gap = h_gap;
  }
  if (WithinTestRegion(3, left, box.top())) {
    tprintf("Giving up due to end of search\n");
  }
  return result;
}

// Returns the smallest clear gap outside the tab, capped at max_gutter_width, less the shift
// needed to clear blobs that straddle it. The result can be negative when that shift exceeds the
// gap.
int TabFind::GutterWidth(int bottom_y, int top_y, const TabVector &v, bool ignore_unmergeables,
                         int max_gutter_width, int *required_shift) {
  bool right_to_left = v.IsLeftTab();
  int bottom_x = v.XAtY(bottom_y);
  int top_x = v.XAtY(top_y);
  // On a slanted vector, starting from the innermost end keeps the whole gutter side within the
  // search.
  int start_x = right_to_left ? std::max(top_x, bottom_x) : std::min(top_x, bottom_x);
  BlobGridSearch sidesearch(this);
  sidesearch.StartLeftRightSearch(start_x, bottom_y, top_y);
  int min_gap = max_gutter_width;
  *required_shift = 0;
  BLOBNBOX *blob;
  while ((blob = sidesearch.NextLeftRightSearch(right_to_left)) != nullptr) {
    const TBOX &box = blob->bounding_box();
    if (box.bottom() >= top_y || box.top() <= bottom_y) {
      continue;
    }
    if (box.height() >= gridsize() * 2 && box.height() > box.width() * kLineFragmentAspectRatio) {
      continue;
    }
    BlobRegionType type = blob->region_type();
    // This range test depends on the order of the BlobRegionType values.
    if (ignore_unmergeables && type > BRT_NOISE && type < BRT_UNKNOWN) {
      continue;
    }
    int tab_x = v.XAtY((box.bottom() + box.top()) / 2);
    int gap;
    if (right_to_left) {
      gap = tab_x - box.right();
      // The shift is signed, negative for a left tab. With the tab at 500, a blob from 480 to 510
      // needs a shift of -20; if another from 440 to 470 leaves a gap of 30, the result is 10. A
      // blob from 505 to 530 lies wholly inside the column and asks for no shift.
      if (gap < 0 && box.left() - tab_x < *required_shift) {
        *required_shift = box.left() - tab_x;
      }
    } else {
      gap = box.left() - tab_x;
      if (gap < 0 && box.right() - tab_x > *required_shift) {
        *required_shift = box.right() - tab_x;
      }
    }
    if (gap > 0 && gap < min_gap) {
      min_gap = gap;
    }
  }
  return min_gap - std::abs(*required_shift);
}

void TabFind::GutterWidthAndNeighbourGap(int tab_x, int, int max_gutter, bool left,
                                         BLOBNBOX *bbox, int *gutter_width, int *neighbour_gap) {
  const TBOX &box = bbox->bounding_box();
  bool debug = WithinTestRegion(2, box.left(), box.bottom());
  int gutter_x = left ? box.left() : box.right();
  int internal_x = left ? box.right() : box.left();
  int tab_gap = left ? gutter_x - tab_x : tab_x - gutter_x;
  *gutter_width = max_gutter;
  // The blob search measures from the box, not the tab. With a left tab at 500, a box starting at
  // 512 and a maximum of 100, the limit becomes 112, which still reaches x=400.
  if (tab_gap > 0) {
    *gutter_width += tab_gap;
  }
  if (debug) {
    tprintf("Looking in gutter\n");
  }
  bool ignore_images = bbox->flow() == BTFT_TEXT_ON_IMAGE;
  BLOBNBOX *gutter_bbox =
      AdjacentBlob(bbox, left, ignore_images, 0.0, *gutter_width, box.top(), box.bottom());
  if (gutter_bbox != nullptr) {
    const TBOX &gutter_box = gutter_bbox->bounding_box();
    *gutter_width = left ? tab_x - gutter_box.right() : gutter_box.left() - tab_x;
  }
  if (*gutter_width >= max_gutter) {
    // Nothing in the gutter: a tab vector there limits it instead.
    TBOX gutter_box(box);
    if (left) {
      // A one unit wide probe at the outer end of the gutter finds vectors between there and the
      // tab. With tab_x 500 and max_gutter 100, it spans 399 to 400, and a vector at 440 cuts the
      // width to 60. The margin of 1 in the test below keeps the tab's own vector from counting.
      gutter_box.set_left(tab_x - max_gutter - 1);
      gutter_box.set_right(tab_x - max_gutter);
      int tab_gutter = RightEdgeForBox(gutter_box, true, false);
      if (tab_gutter < tab_x - 1) {
        *gutter_width = tab_x - tab_gutter;
      }
    } else {
      gutter_box.set_left(tab_x + max_gutter);
      gutter_box.set_right(tab_x + max_gutter + 1);
      int tab_gutter = LeftEdgeForBox(gutter_box, true, false);
      if (tab_gutter > tab_x + 1) {
        *gutter_width = tab_gutter - tab_x;
      }
    }
  }
  *gutter_width = std::min(*gutter_width, max_gutter);
  if (debug) {
    tprintf("Looking for neighbour\n");
  }
  // The final gutter width is the gap limit here, so the gutter must be settled first: a blob
  // further away than the gutter is wide is no neighbour.
  BLOBNBOX *neighbour =
      AdjacentBlob(bbox, !left, ignore_images, 0.0, *gutter_width, box.top(), box.bottom());
  // Starts from the centre, so a vector cutting through the inner half of the box makes the
  // neighbour gap negative. A neighbouring blob replaces this edge only if it is nearer.
  int neighbour_edge = left ? RightEdgeForBox(box, true, false) : LeftEdgeForBox(box, true, false);
  if (neighbour != nullptr) {
    const TBOX &n_box = neighbour->bounding_box();
    if (debug) {
      tprintf("Found neighbour:");
      n_box.print();
    }
    if (left && n_box.left() < neighbour_edge) {
      neighbour_edge = n_box.left();
    } else if (!left && n_box.right() > neighbour_edge) {
      neighbour_edge = n_box.right();
    }
  }
  *neighbour_gap = left ? neighbour_edge - internal_x : internal_x - neighbour_edge;
}

void TabFind::SetVerticalSkewAndParallelize(int vertical_x, int vertical_y) {
  vertical_skew_.set_with_shrink(vertical_x, vertical_y);
  if (textord_debug_tabfind) {
    tprintf("Vertical skew vector=(%d,%d)\n", vertical_skew_.x(), vertical_skew_.y());
  }
  ResetVectorIterator();
  for (v_it_.mark_cycle_pt(); !v_it_.cycled_list(); v_it_.forward()) {
    v_it_.data()->Fit(vertical_skew_, true);
  }
  // Refitting to a new skew can change the keys, and the searches go wrong on an unsorted list.
  SortVectors();
}

void TabFind::SortVectors() {
  vectors_.sort(TabVector::SortVectorsByKey);
  ResetVectorIterator();
}

} // namespace zorvangel
