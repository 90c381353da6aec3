#include "tab_finder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "colpartitiongrid.h"
#include "params.h"
#include "tprintf.h"

namespace zorvangel {

static BOOL_VAR(textord_tabfind_show_initialtabs, false, "Show tab candidates");
static BOOL_VAR(textord_tabfind_show_finaltabs, false, "Show tab vectors");

// Tall thin pieces, at least two cells high and more than this many times
// taller than wide, are no gutter blockers.
const int kThinPieceRatio = 10;
// The tab-stop test looks this many box heights round a blob.
const int kSearchHeights = 5;
// A ragged edge needs a clear strip of this many cells beside it.
const int kRaggedStripCells = 5;
// Edges within this fraction of an inch line up.
const double kAlignmentInches = 0.03125;
// The estimating search sizes run from the first in steps of it, stopping
// before the aligned size; ragged vectors search further.
const int kEstimateStep = 3;
const int kAlignedSearch = 12;
const int kRaggedSearch = 25;
// An evaluated vector keeps at least this many boxes.
const int kFewestKeptBoxes = 3;
// Column widths are counted in units of this many pixels.
const int kWidthUnit = 20;
// A common width needs more than this many lines and this share of all.
const int kFewestColumnLines = 10;
// A partition narrower than this, tab to tab, gives no width sample.
const int kMinColumnWidth = 200;
const double kLeastColumnShare = 0.125;
// The widest gutter measured, in inches.
const double kWidestGutterInches = 2.0;
// Deskewing stops beyond 30 degrees.
const double kLeastDeskewCosine = 0.866025;

TabFind::TabFind(int gridsize, const ICOORD &bleft, const ICOORD &tright, TabVector_LIST *vlines,
                 int vertical_x, int vertical_y, int resolution)
    : AlignedBlob(gridsize, bleft, tright),
      resolution_(resolution),
      image_origin_(0, tright.y() - 1) {
  ResetVectorIterator();
  vector_it_.add_list_after(vlines);
  SetVerticalSkewAndParallelize(vertical_x, vertical_y);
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

void TabFind::SetRuleEdges(BLOBNBOX *blob) {
  const TBOX &box = blob->bounding_box();
  blob->set_left_rule(LeftEdgeForBox(box, false, false));
  blob->set_right_rule(RightEdgeForBox(box, false, false));
  blob->set_left_crossing_rule(LeftEdgeForBox(box, true, false));
  blob->set_right_crossing_rule(RightEdgeForBox(box, true, false));
}

bool TabFind::InsertBlob(bool h_spread, bool v_spread, BLOBNBOX *blob,
                         BBGrid<BLOBNBOX, BLOBNBOX_CLIST, BLOBNBOX_C_IT> *grid) {
  SetRuleEdges(blob);
  if (blob->joined()) {
    return false;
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

void TabFind::SetBlockRuleEdges(TO_BLOCK *block) {
  SetBlobRuleEdges(&block->blobs);
  SetBlobRuleEdges(&block->small_blobs);
  SetBlobRuleEdges(&block->noise_blobs);
  SetBlobRuleEdges(&block->large_blobs);
}

void TabFind::SetupTabSearch(int x, int y, int *min_key, int *max_key) {
  int key1 = TabVector::SortKey(vertical_skew_, x, (y + tright_.y()) / 2);
  int key2 = TabVector::SortKey(vertical_skew_, x, (y + bleft_.y()) / 2);
  *min_key = std::min(key1, key2);
  *max_key = std::max(key1, key2);
}

TabVector *TabFind::RightTabForBox(const TBOX &box, bool crossing, bool extended) {
  if (vector_it_.empty()) {
    return nullptr;
  }
  int top_y = box.top();
  int bottom_y = box.bottom();
  int mid_y = (top_y + bottom_y) / 2;
  int right = crossing ? (box.left() + box.right()) / 2 : box.right();
  int min_key, max_key;
  SetupTabSearch(right, mid_y, &min_key, &max_key);
  while (!vector_it_.at_first() && vector_it_.data()->sort_key() >= min_key) {
    vector_it_.backward();
  }
  while (!vector_it_.at_last() && vector_it_.data()->sort_key() < min_key) {
    vector_it_.forward();
  }
  TabVector *best = nullptr;
  int best_x = 0;
  int64_t key_limit = 0;
  for (;;) {
    TabVector *v = vector_it_.data();
    int x = v->XAtY(mid_y);
    if (x >= right && (v->VerticalOverlap(top_y, bottom_y) > 0 ||
                       (extended && v->ExtendedOverlap(top_y, bottom_y) > 0))) {
      if (best == nullptr || x < best_x) {
        best_x = x;
        best = v;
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

int TabFind::LeftEdgeForBox(const TBOX &box, bool crossing, bool extended) {
  TabVector *v = LeftTabForBox(box, crossing, extended);
  return v == nullptr ? bleft_.x() : v->XAtY((box.top() + box.bottom()) / 2);
}

int TabFind::RightEdgeForBox(const TBOX &box, bool crossing, bool extended) {
  TabVector *v = RightTabForBox(box, crossing, extended);
  return v == nullptr ? tright_.x() : v->XAtY((box.top() + box.bottom()) / 2);
}

void TabFind::Reset() {
  vector_it_.move_to_first();
  for (vector_it_.mark_cycle_pt(); !vector_it_.cycled_list(); vector_it_.forward()) {
    if (!vector_it_.data()->IsSeparator()) {
      delete vector_it_.extract();
    }
  }
  Clear();
  ResetVectorIterator();
}

void TabFind::TidyBlobs(TO_BLOCK *block) {
  BLOBNBOX_IT large_blob_it(&block->large_blobs);
  BLOBNBOX_IT blob_it(&block->blobs);
  int inserted = 0;
  for (large_blob_it.mark_cycle_pt(); !large_blob_it.cycled_list(); large_blob_it.forward()) {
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

bool TabFind::DifferentSizes(int size1, int size2) {
  return size1 > size2 * 2 || size2 > size1 * 2;
}

bool TabFind::VeryDifferentSizes(int size1, int size2) {
  return size1 > size2 * 5 || size2 > size1 * 5;
}

BLOBNBOX *TabFind::AdjacentBlob(const BLOBNBOX *bbox, bool look_left, bool ignore_images,
                                double min_overlap_fraction, int gap_limit, int top_y,
                                int bottom_y) {
  BlobGridSearch side_search(this);
  const TBOX &box = bbox->bounding_box();
  int left = box.left();
  int right = box.right();
  int mid_x = (left + right) / 2;
  side_search.StartLeftRightSearch(mid_x, bottom_y, top_y);
  int height = top_y - bottom_y;
  bool debug = WithinTestRegion(3, left, bottom_y);
  BLOBNBOX *result = nullptr;
  int best_gap = 0;
  BLOBNBOX *neighbour;
  while ((neighbour = side_search.NextLeftRightSearch(look_left)) != nullptr) {
    if (neighbour == bbox || (ignore_images && !BLOBNBOX::IsTextType(neighbour->region_type()))) {
      continue;
    }
    const TBOX &nbox = neighbour->bounding_box();
    int n_top_y = nbox.top();
    int n_bottom_y = nbox.bottom();
    int v_overlap = std::min(n_top_y, top_y) - std::max(n_bottom_y, bottom_y);
    int n_height = n_top_y - n_bottom_y;
    if (!(v_overlap > min_overlap_fraction * std::min(height, n_height) &&
          (min_overlap_fraction == 0.0 || !DifferentSizes(height, n_height)))) {
      if (debug) {
        tprintf("Insufficient overlap\n");
      }
      continue;
    }
    int n_left = nbox.left();
    int n_right = nbox.right();
    int h_gap = std::max(n_left, left) - std::min(n_right, right);
    int n_mid_x = (n_left + n_right) / 2;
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
    if (h_gap > 0 && facing >= TT_CONFIRMED) {
      if (debug) {
        tprintf("Collision with like tab of type %d at %d,%d\n", facing, n_left, n_bottom_y);
      }
      return result;
    }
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

int TabFind::GutterWidth(int bottom_y, int top_y, const TabVector &v, bool ignore_unmergeables,
                         int max_gutter_width, int *required_shift) {
  bool right_to_left = v.IsLeftTab();
  int bottom_x = v.XAtY(bottom_y);
  int top_x = v.XAtY(top_y);
  int start_x = right_to_left ? std::max(top_x, bottom_x) : std::min(top_x, bottom_x);
  BlobGridSearch side_search(this);
  side_search.StartLeftRightSearch(start_x, bottom_y, top_y);
  int min_gap = max_gutter_width;
  *required_shift = 0;
  BLOBNBOX *blob;
  while ((blob = side_search.NextLeftRightSearch(right_to_left)) != nullptr) {
    const TBOX &box = blob->bounding_box();
    if (box.bottom() >= top_y || box.top() <= bottom_y) {
      continue;
    }
    if (box.height() >= gridsize() * 2 && box.height() > box.width() * kThinPieceRatio) {
      continue;
    }
    BlobRegionType type = blob->region_type();
    if (ignore_unmergeables && type > BRT_NOISE && type < BRT_UNKNOWN) {
      continue;
    }
    int tab_x = v.XAtY((box.bottom() + box.top()) / 2);
    int gap;
    if (right_to_left) {
      gap = tab_x - box.right();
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

void TabFind::GutterWidthAndNeighbourGap(int tab_x, int, int max_gutter, bool left, BLOBNBOX *bbox,
                                         int *gutter_width, int *neighbour_gap) {
  const TBOX &box = bbox->bounding_box();
  bool debug = WithinTestRegion(2, box.left(), box.bottom());
  int gutter_x = left ? box.left() : box.right();
  int internal_x = left ? box.right() : box.left();
  int tab_gap = left ? gutter_x - tab_x : tab_x - gutter_x;
  *gutter_width = max_gutter;
  if (tab_gap > 0) {
    *gutter_width += tab_gap;
  }
  if (debug) {
    tprintf("Looking in gutter\n");
  }
  bool ignore_images = bbox->flow() == BTFT_TEXT_ON_IMAGE;
  BLOBNBOX *gutter_blob =
      AdjacentBlob(bbox, left, ignore_images, 0.0, *gutter_width, box.top(), box.bottom());
  if (gutter_blob != nullptr) {
    const TBOX &gutter_box = gutter_blob->bounding_box();
    *gutter_width = left ? tab_x - gutter_box.right() : gutter_box.left() - tab_x;
  }
  if (*gutter_width >= max_gutter) {
    // Nothing in the gutter: a tab vector there limits it instead.
    TBOX gutter_box(box);
    if (left) {
      gutter_box.set_left(tab_x - max_gutter - 1);
      gutter_box.set_right(tab_x - max_gutter);
      int gutter_tab_x = RightEdgeForBox(gutter_box, true, false);
      if (gutter_tab_x < tab_x - 1) {
        *gutter_width = tab_x - gutter_tab_x;
      }
    } else {
      gutter_box.set_left(tab_x + max_gutter);
      gutter_box.set_right(tab_x + max_gutter + 1);
      int gutter_tab_x = LeftEdgeForBox(gutter_box, true, false);
      if (gutter_tab_x > tab_x + 1) {
        *gutter_width = gutter_tab_x - tab_x;
      }
    }
  }
  *gutter_width = std::min(*gutter_width, max_gutter);
  if (debug) {
    tprintf("Looking for neighbour\n");
  }
  BLOBNBOX *neighbour =
      AdjacentBlob(bbox, !left, ignore_images, 0.0, *gutter_width, box.top(), box.bottom());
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

bool TabFind::BlankNearTab(int tab_x, bool left, BLOBNBOX *bbox, int min_blank, int reach) {
  const TBOX &box = bbox->bounding_box();
  bool ignore_images = bbox->flow() == BTFT_TEXT_ON_IMAGE;
  // The edge of the text so far, away from the tab; a blob overlapping
  // the one before it (a dot over its letter) leaves no blank.
  int edge = left ? box.right() : box.left();
  const BLOBNBOX *current = bbox;
  // Each step moves the search centre on, so the walk ends; the bound on
  // steps is only a guard against a crowded line.
  const int kMaxSteps = 64;
  for (int step = 0; step < kMaxSteps; ++step) {
    BLOBNBOX *next =
        AdjacentBlob(current, !left, ignore_images, 0.0, reach, box.top(), box.bottom());
    if (next == nullptr) {
      return false;
    }
    const TBOX &n_box = next->bounding_box();
    if ((left ? edge - tab_x : tab_x - edge) > reach) {
      return false;
    }
    int blank = left ? n_box.left() - edge : edge - n_box.right();
    if (blank >= min_blank) {
      return true;
    }
    edge = left ? std::max(edge, static_cast<int>(n_box.right()))
                : std::min(edge, static_cast<int>(n_box.left()));
    current = next;
  }
  return false;
}

void TabFind::SetVerticalSkewAndParallelize(int vertical_x, int vertical_y) {
  vertical_skew_.set_with_shrink(vertical_x, vertical_y);
  if (textord_debug_tabfind) {
    tprintf("Vertical skew vector=(%d,%d)\n", vertical_skew_.x(), vertical_skew_.y());
  }
  ResetVectorIterator();
  for (vector_it_.mark_cycle_pt(); !vector_it_.cycled_list(); vector_it_.forward()) {
    vector_it_.data()->Fit(vertical_skew_, true);
  }
  SortVectors();
}

void TabFind::SortVectors() {
  vectors_.sort(TabVector::SortVectorsByKey);
  ResetVectorIterator();
}

void TabFind::FindTabBoxes(int min_gutter_width, double tabfind_aligned_gap_fraction) {
  left_tab_boxes_.clear();
  right_tab_boxes_.clear();
  BlobGridSearch page_search(this);
  page_search.StartFullSearch();
  BLOBNBOX *bbox;
  while ((bbox = page_search.NextFullSearch()) != nullptr) {
    if (TestBoxForTabs(bbox, min_gutter_width, tabfind_aligned_gap_fraction)) {
      if (bbox->left_tab_type() != TT_NONE) {
        left_tab_boxes_.push_back(bbox);
      }
      if (bbox->right_tab_type() != TT_NONE) {
        right_tab_boxes_.push_back(bbox);
      }
    }
  }
  std::sort(left_tab_boxes_.begin(), left_tab_boxes_.end(), StdSortByBoxLeft);
  std::sort(right_tab_boxes_.begin(), right_tab_boxes_.end(), StdSortRightToLeft);
}

static const char *TabTypeName(TabType type) {
  return type == TT_ALIGNED ? "Aligned" : (type == TT_RAGGED ? "Ragged" : "None");
}

// What the neighbours say about one edge of a blob: whether it may be an
// aligned or a ragged tab, and the net count of aligned neighbours above and
// below it.
struct EdgeEvidence {
  // A counter at this value is blocked for good.
  static const int kBlocked = -INT_MAX;

  // A leader on this side rules the edge out.
  explicit EdgeEvidence(bool leader) {
    if (leader) {
      is_tab = false;
      maybe_ragged = false;
      up = kBlocked;
      down = kBlocked;
    }
  }
  void Step(int *counter, int change) {
    if (*counter != kBlocked) {
      *counter += change;
    }
  }
  // One neighbour: in the gutter, lined up with the edge, or across it.
  void Weigh(bool in_gutter, bool aligned, bool across, int n_mid_y, int top, int bottom,
             bool debug, const char *side) {
    if (in_gutter) {
      if (debug) {
        tprintf("Not a %s tab\n", side);
      }
      is_tab = false;
      if (n_mid_y < top) {
        down = kBlocked;
      }
      if (n_mid_y > bottom) {
        up = kBlocked;
      }
    } else if (aligned || across) {
      if (debug) {
        tprintf(aligned ? "Maybe a %s tab\n" : "Maybe Not a %s tab\n", side);
      }
      int change = aligned ? 1 : -1;
      if (n_mid_y > top) {
        Step(&up, change);
      }
      if (n_mid_y < bottom) {
        Step(&down, change);
      }
    }
  }
  bool Blocked() const { return up == kBlocked && down == kBlocked; }
  bool Aligned() const { return is_tab || up > 1 || down > 1; }

  bool is_tab = true;
  bool maybe_ragged = true;
  int up = 0;
  int down = 0;
};

bool TabFind::TestBoxForTabs(BLOBNBOX *bbox, int min_gutter_width,
                             double tabfind_aligned_gap_fraction) {
  const TBOX &box = bbox->bounding_box();
  int left = box.left();
  int right = box.right();
  int top = box.top();
  int bottom = box.bottom();
  int height = box.height();
  bool debug = WithinTestRegion(3, left, top);
  if (debug) {
    tprintf("Column edges for blob at (%d,%d)->(%d,%d) are [%d, %d]\n", left, top, right, bottom,
            bbox->left_rule(), bbox->right_rule());
  }
  int left_limit = bbox->left_rule();
  int right_limit = bbox->right_rule();
  BlobGridSearch ring_search(this);
  ring_search.StartRadiusSearch((left + right) / 2, (top + bottom) / 2,
                                (height * kSearchHeights + gridsize() - 1) / gridsize());
  ring_search.SetUniqueReturns(false);
  int min_spacing =
      std::max(static_cast<int>(height * tabfind_aligned_gap_fraction), min_gutter_width);
  int min_ragged_gutter = std::max(kRaggedStripCells * gridsize(), min_gutter_width);
  int target_right = left - min_spacing;
  int target_left = right + min_spacing;
  int alignment_tolerance = static_cast<int>(resolution_ * kAlignmentInches);
  EdgeEvidence left_edge(bbox->leader_on_left());
  EdgeEvidence right_edge(bbox->leader_on_right());
  BLOBNBOX *neighbour;
  while ((neighbour = ring_search.NextRadiusSearch()) != nullptr) {
    if (neighbour == bbox) {
      continue;
    }
    const TBOX &nbox = neighbour->bounding_box();
    int n_left = nbox.left();
    int n_right = nbox.right();
    // A rule line between the two hides them from each other.
    if (n_right > right_limit || n_left < left_limit || left < neighbour->left_rule() ||
        right > neighbour->right_rule()) {
      continue;
    }
    int n_mid_x = (n_left + n_right) / 2;
    int n_mid_y = (nbox.top() + nbox.bottom()) / 2;
    left_edge.Weigh(n_mid_x <= left && n_right >= target_right,
                    std::abs(left - n_left) <= alignment_tolerance,
                    n_left < left && left <= n_right, n_mid_y, top, bottom, debug, "left");
    if (n_left < left && nbox.y_overlap(box) && n_right >= target_right) {
      left_edge.maybe_ragged = false;
      if (debug) {
        tprintf("Not a ragged left\n");
      }
    }
    right_edge.Weigh(n_mid_x >= right && n_left <= target_left,
                     std::abs(right - n_right) <= alignment_tolerance,
                     n_left <= right && right < n_right, n_mid_y, top, bottom, debug, "right");
    if (n_right > right && nbox.y_overlap(box) && n_left <= target_left) {
      right_edge.maybe_ragged = false;
      if (debug) {
        tprintf("Not a ragged right\n");
      }
    }
    if (left_edge.Blocked() && right_edge.Blocked()) {
      break;
    }
  }
  if (left_edge.Aligned()) {
    bbox->set_left_tab_type(TT_ALIGNED);
  } else if (left_edge.maybe_ragged && ConfirmRaggedLeft(bbox, min_ragged_gutter)) {
    bbox->set_left_tab_type(TT_RAGGED);
  } else {
    bbox->set_left_tab_type(TT_NONE);
  }
  if (right_edge.Aligned()) {
    bbox->set_right_tab_type(TT_ALIGNED);
  } else if (right_edge.maybe_ragged && ConfirmRaggedRight(bbox, min_ragged_gutter)) {
    bbox->set_right_tab_type(TT_RAGGED);
  } else {
    bbox->set_right_tab_type(TT_NONE);
  }
  if (debug) {
    tprintf("Left result = %s, Right result=%s\n", TabTypeName(bbox->left_tab_type()),
            TabTypeName(bbox->right_tab_type()));
  }
  return bbox->left_tab_type() != TT_NONE || bbox->right_tab_type() != TT_NONE;
}

bool TabFind::ConfirmRaggedLeft(BLOBNBOX *bbox, int min_gutter) {
  TBOX search_box(bbox->bounding_box());
  search_box.set_right(search_box.left());
  search_box.set_left(search_box.left() - min_gutter);
  return NothingYOverlapsInBox(search_box, bbox->bounding_box());
}

bool TabFind::ConfirmRaggedRight(BLOBNBOX *bbox, int min_gutter) {
  TBOX search_box(bbox->bounding_box());
  search_box.set_left(search_box.right());
  search_box.set_right(search_box.right() + min_gutter);
  return NothingYOverlapsInBox(search_box, bbox->bounding_box());
}

bool TabFind::NothingYOverlapsInBox(const TBOX &search_box, const TBOX &target_box) {
  BlobGridSearch box_search(this);
  box_search.StartRectSearch(search_box);
  BLOBNBOX *blob;
  while ((blob = box_search.NextRectSearch()) != nullptr) {
    const TBOX &box = blob->bounding_box();
    if (box.y_overlap(target_box) && !(box == target_box)) {
      return false;
    }
  }
  return true;
}

void TabFind::FindInitialTabVectors(BLOBNBOX_LIST *image_blobs, int min_gutter_width,
                                    double tabfind_aligned_gap_fraction, TO_BLOCK *block,
                                    const StopTest &stop_test) {
  if (image_blobs != nullptr) {
    InsertBlobsToGrid(true, false, image_blobs, this);
  }
  InsertBlobsToGrid(true, false, &block->blobs, this);
  FindTabBoxes(min_gutter_width, tabfind_aligned_gap_fraction);
  if (ShouldStop(stop_test)) {
    return;
  }
  FindAllTabVectors(min_gutter_width);
  if (ShouldStop(stop_test)) {
    return;
  }
  TabVector::MergeSimilarTabVectors(vertical_skew_, &vectors_, this);
  SortVectors();
  if (ShouldStop(stop_test)) {
    return;
  }
  EvaluateTabs();
  MarkVerticalText();
}

void TabFind::DontFindTabVectors(BLOBNBOX_LIST *image_blobs, TO_BLOCK *block, FCOORD *deskew,
                                 FCOORD *reskew) {
  if (image_blobs != nullptr) {
    InsertBlobsToGrid(false, false, image_blobs, this);
  }
  InsertBlobsToGrid(true, false, &block->blobs, this);
  deskew->set_x(1.0f);
  deskew->set_y(0.0f);
  reskew->set_x(1.0f);
  reskew->set_y(0.0f);
}

void TabFind::FindAllTabVectors(int min_gutter_width) {
  TabVector_LIST temporary;
  int vertical_x = 0;
  int vertical_y = 1;
  // The first sizes that find anything give the vertical direction.
  for (int search_size = kEstimateStep; search_size < kAlignedSearch;
       search_size += kEstimateStep) {
    int vector_count = FindTabVectors(search_size, TA_LEFT_ALIGNED, min_gutter_width, &temporary,
                                      &vertical_x, &vertical_y);
    vector_count += FindTabVectors(search_size, TA_RIGHT_ALIGNED, min_gutter_width, &temporary,
                                   &vertical_x, &vertical_y);
    if (vector_count > 0) {
      break;
    }
  }
  temporary.clear();
  for (BLOBNBOX *bbox : left_tab_boxes_) {
    if (bbox->left_tab_type() == TT_CONFIRMED) {
      bbox->set_left_tab_type(TT_ALIGNED);
    }
  }
  for (BLOBNBOX *bbox : right_tab_boxes_) {
    if (bbox->right_tab_type() == TT_CONFIRMED) {
      bbox->set_right_tab_type(TT_ALIGNED);
    }
  }
  if (textord_debug_tabfind) {
    tprintf("Beginning real tab search with vertical = %d,%d...\n", vertical_x, vertical_y);
  }
  FindTabVectors(kAlignedSearch, TA_LEFT_ALIGNED, min_gutter_width, &temporary, &vertical_x,
                 &vertical_y);
  FindTabVectors(kAlignedSearch, TA_RIGHT_ALIGNED, min_gutter_width, &temporary, &vertical_x,
                 &vertical_y);
  FindTabVectors(kRaggedSearch, TA_LEFT_RAGGED, min_gutter_width, &temporary, &vertical_x,
                 &vertical_y);
  FindTabVectors(kRaggedSearch, TA_RIGHT_RAGGED, min_gutter_width, &temporary, &vertical_x,
                 &vertical_y);
  TabVector_IT v_it(&vectors_);
  v_it.add_list_after(&temporary);
  SetVerticalSkewAndParallelize(vertical_x, vertical_y);
}

int TabFind::FindTabVectors(int search_size_multiple, TabAlignment alignment, int min_gutter_width,
                            TabVector_LIST *vectors, int *vertical_x, int *vertical_y) {
  TabVector_IT vector_it(vectors);
  int vector_count = 0;
  bool right = alignment == TA_RIGHT_ALIGNED || alignment == TA_RIGHT_RAGGED;
  const std::vector<BLOBNBOX *> &candidates = right ? right_tab_boxes_ : left_tab_boxes_;
  for (BLOBNBOX *bbox : candidates) {
    TabType type = right ? bbox->right_tab_type() : bbox->left_tab_type();
    if (type != TT_ALIGNED) {
      continue;
    }
    TabVector *vector = FindTabVector(search_size_multiple, min_gutter_width, alignment, bbox,
                                      vertical_x, vertical_y);
    if (vector != nullptr) {
      ++vector_count;
      vector_it.add_to_end(vector);
    }
  }
  return vector_count;
}

TabVector *TabFind::FindTabVector(int search_size_multiple, int min_gutter_width,
                                  TabAlignment alignment, BLOBNBOX *bbox, int *vertical_x,
                                  int *vertical_y) {
  int height = std::max(static_cast<int>(bbox->bounding_box().height()), gridsize());
  AlignedBlobParams params(*vertical_x, *vertical_y, height, search_size_multiple, min_gutter_width,
                           resolution_, alignment);
  return FindVerticalAlignment(params, bbox, vertical_x, vertical_y);
}

void TabFind::EvaluateTabs() {
  TabVector_IT vector_walk(&vectors_);
  for (vector_walk.mark_cycle_pt(); !vector_walk.cycled_list(); vector_walk.forward()) {
    TabVector *tab = vector_walk.data();
    if (tab->IsSeparator()) {
      continue;
    }
    tab->Evaluate(vertical_skew_, this);
    if (tab->BoxCount() < kFewestKeptBoxes) {
      if (textord_debug_tabfind > 2) {
        tab->Print("Too few boxes");
      }
      delete vector_walk.extract();
      ResetVectorIterator();
    } else if (WithinTestRegion(3, tab->start().x(), tab->start().y())) {
      tab->Print("Evaluated tab");
    }
  }
}

void TabFind::MarkVerticalText() {
  if (textord_debug_tabfind) {
    tprintf("Checking for vertical lines\n");
  }
  BlobGridSearch page_search(this);
  page_search.StartFullSearch();
  BLOBNBOX *blob;
  while ((blob = page_search.NextFullSearch()) != nullptr) {
    if (!BLOBNBOX::IsTextType(blob->region_type())) {
      continue;
    }
    if (blob->UniquelyVertical()) {
      blob->set_region_type(BRT_VERT_TEXT);
    }
  }
}

namespace {

// A left tab is the edge of a column beside another when the white to its
// left divides prose from prose: the lines on both sides hold this many
// blobs on average (a table's cells hold a word or two), at least this many
// lines lie on each side, and no line crosses the tab.
const int kMinGutterProseBlobs = 12;
const int kMinGutterLines = 4;
// A table inside a column is bracketed: lines of the column cross the tab
// just above and just below it, within this many line heights.
const int kBracketLineHeights = 3;

} // namespace

// What lies on each side of the left tab v over its height: the lines that
// end left of it and those that start on it, with their blobs; whether a
// line crosses it, and whether lines cross it just above and just below.
// Only the band across the page from reach below the tab to reach above it
// is searched: reach is the bracket distance of the tallest line.
TabFind::TabSides TabFind::MeasureTabSides(const TabVector &v, int reach,
                                           ColPartitionGrid *part_grid) {
  TabSides sides;
  const int ymin = v.start().y();
  const int ymax = v.end().y();
  bool crossed_above = false;
  bool crossed_below = false;
  const TBOX band(part_grid->bleft().x(), std::max(ymin - reach, int{part_grid->bleft().y()}),
                  part_grid->tright().x(), std::min(ymax + reach, int{part_grid->tright().y()}));
  ColPartitionGridSearch rsearch(part_grid);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(band);
  ColPartition *part;
  while ((part = rsearch.NextRectSearch()) != nullptr) {
    if (part->blob_type() != BRT_TEXT || part->median_bottom() == INT32_MAX) {
      continue;
    }
    const TBOX &box = part->bounding_box();
    const int height = std::max(part->median_height(), 1);
    const int y = (box.bottom() + box.top()) / 2;
    const int x = v.XAtY(y);
    const bool crosses = box.left() < x - height && box.right() > x + height;
    if (y > ymax) {
      crossed_above = crossed_above || (crosses && y <= ymax + kBracketLineHeights * height);
    } else if (y < ymin) {
      crossed_below = crossed_below || (crosses && y >= ymin - kBracketLineHeights * height);
    } else if (crosses) {
      sides.crossed = true;
    } else if (std::abs(box.left() - x) <= height) {
      ++sides.right_lines;
      sides.right_blobs += part->boxes_count();
    } else if (box.right() < x) {
      ++sides.left_lines;
      sides.left_blobs += part->boxes_count();
    }
  }
  sides.bracketed = crossed_above && crossed_below;
  return sides;
}

namespace {

bool Prose(int lines, int blobs) {
  return lines >= kMinGutterLines && blobs >= kMinGutterProseBlobs * lines;
}

} // namespace

// Which partnerless aligned left tabs are column edges all the same. Ragged
// right edges give a column's left edge no partner, so without this which
// columns are found depends on whether a few line ends happen to line up.
// A tab stays when it runs down a gutter between prose and prose (no line
// crosses it, the lines on both sides are prose, and it is not bracketed by
// lines that cross it just above and below, as a table inside a column
// is), or when nothing lies to its left, prose starts on it and a kept
// left tab beside it to the right overlaps it: the first column's edge.
void TabFind::KeepColumnEdges(ColPartitionGrid *part_grid, std::vector<TabVector *> *kept) {
  if (part_grid == nullptr) {
    return;
  }
  int tallest = 1;
  ColPartitionGridSearch gsearch(part_grid);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (part->blob_type() == BRT_TEXT && part->median_bottom() != INT32_MAX) {
      tallest = std::max(tallest, part->median_height());
    }
  }
  const int reach = kBracketLineHeights * tallest;
  std::vector<TabVector *> margins;
  TabVector_IT it(&vectors_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabVector *v = it.data();
    if (v->IsSeparator() || v->alignment() != TA_LEFT_ALIGNED) {
      continue;
    }
    const TabSides sides = MeasureTabSides(*v, reach, part_grid);
    if (sides.crossed || sides.bracketed || !Prose(sides.right_lines, sides.right_blobs)) {
      continue;
    }
    if (Prose(sides.left_lines, sides.left_blobs)) {
      v->set_divides_columns(true);
      kept->push_back(v);
    } else if (sides.left_lines == 0 && !v->HasPartners()) {
      margins.push_back(v);
    }
  }
  for (TabVector *margin : margins) {
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      TabVector *v = it.data();
      const bool edge =
          v->IsLeftTab() && !v->IsSeparator() &&
          (v->HasPartners() || std::find(kept->begin(), kept->end(), v) != kept->end());
      if (edge && v != margin && v->start().x() > margin->start().x() &&
          std::min(v->end().y(), margin->end().y()) >
              std::max(v->start().y(), margin->start().y())) {
        kept->push_back(margin);
        break;
      }
    }
  }
}

void TabFind::CleanupTabs(ColPartitionGrid *part_grid) {
  std::vector<TabVector *> kept;
  KeepColumnEdges(part_grid, &kept);
  TabVector_IT it(&vectors_);
  TabVector_IT dead_it(&dead_vectors_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabVector *v = it.data();
    if (v->IsSeparator() ||
        (!v->HasPartners() && std::find(kept.begin(), kept.end(), v) == kept.end())) {
      dead_it.add_to_end(it.extract());
      ResetVectorIterator();
    } else {
      v->FitAndEvaluateIfNeeded(vertical_skew_, this);
    }
  }
}

void TabFind::ApplyTabConstraints() {
  TabVector_IT it(&vectors_);
  // Separators never take part in constraints, and a list set up for one
  // would never be applied or freed.
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (!it.data()->IsSeparator()) {
      it.data()->SetupConstraints();
    }
  }
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->SetupPartnerConstraints();
  }
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabVector *v = it.data();
    if (!v->IsRightTab()) {
      continue;
    }
    TabVector_IT partner_it(it);
    for (partner_it.forward(); !partner_it.at_first(); partner_it.forward()) {
      TabVector *partner = partner_it.data();
      if (!partner->IsLeftTab() || v->VerticalOverlap(*partner) == 0) {
        continue;
      }
      v->SetupPartnerConstraints(partner);
    }
  }
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (!it.data()->IsSeparator()) {
      it.data()->ApplyConstraints();
    }
  }
}

void TabFind::MakeColumnWidths(int col_widths_size, STATS *col_widths) {
  ICOORDELT_IT range_it(&column_widths_);
  int total_count = col_widths->get_total();
  while (col_widths->get_total() > 0) {
    int width = col_widths->mode();
    int col_count = col_widths->pile_count(width);
    col_widths->add(width, -col_count);
    // The whole run of non-empty buckets round the peak belongs to it.
    for (int left = width - 1; left > 0 && col_widths->pile_count(left) > 0; --left) {
      int new_count = col_widths->pile_count(left);
      col_count += new_count;
      col_widths->add(left, -new_count);
    }
    for (int right = width + 1; right < col_widths_size && col_widths->pile_count(right) > 0;
         ++right) {
      int new_count = col_widths->pile_count(right);
      col_count += new_count;
      col_widths->add(right, -new_count);
    }
    if (col_count > kFewestColumnLines && col_count > kLeastColumnShare * total_count) {
      range_it.add_to_end(new ICOORDELT(0, width));
      if (textord_debug_tabfind) {
        tprintf("Column of width %d has %d = %.2f%% lines\n", width * kWidthUnit, col_count,
                100.0 * col_count / total_count);
      }
    }
  }
}

bool TabFind::CommonWidth(int width) {
  width /= kWidthUnit;
  ICOORDELT_IT it(&column_widths_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ICOORDELT *w = it.data();
    if (w->x() - 1 <= width && width <= w->y() + 1) {
      return true;
    }
  }
  return false;
}

void TabFind::AddPartnerVector(BLOBNBOX *left_blob, BLOBNBOX *right_blob, TabVector *left,
                               TabVector *right) {
  const TBOX &left_box = left_blob->bounding_box();
  const TBOX &right_box = right_blob->bounding_box();
  if (left->IsSeparator()) {
    TabVector *v = LeftTabForBox(left_box, true, true);
    if (v != nullptr && v != left && v->IsLeftTab() &&
        v->XAtY(left_box.top()) > left->XAtY(left_box.top())) {
      left = v;
      left->ExtendToBox(left_blob);
    } else {
      left = new TabVector(*left, TA_LEFT_RAGGED, vertical_skew_, left_blob);
      vectors_.add_sorted(TabVector::SortVectorsByKey, false, left);
      ResetVectorIterator();
    }
  }
  if (right->IsSeparator()) {
    bool debug = WithinTestRegion(3, right_box.right(), right_box.bottom());
    if (debug) {
      tprintf("Box edge (%d,%d-%d)", right_box.right(), right_box.bottom(), right_box.top());
      right->Print(" looking for improvement for");
    }
    TabVector *v = RightTabForBox(right_box, true, true);
    if (v != nullptr && v != right && v->IsRightTab() &&
        v->XAtY(right_box.top()) < right->XAtY(right_box.top())) {
      right = v;
      right->ExtendToBox(right_blob);
      if (debug) {
        right->Print("Extended vector");
      }
    } else {
      right = new TabVector(*right, TA_RIGHT_RAGGED, vertical_skew_, right_blob);
      vectors_.add_sorted(TabVector::SortVectorsByKey, false, right);
      ResetVectorIterator();
      if (debug) {
        right->Print("Created new vector");
      }
    }
  }
  left->AddPartner(right);
  right->AddPartner(left);
}

int TabFind::FindMedianGutterWidth(TabVector_LIST *v_list) {
  int max_gap = static_cast<int>(kWidestGutterInches * resolution_);
  STATS gaps(0, max_gap - 1);
  STATS heights(0, max_gap - 1);
  int prev_right = -1;
  TabVector_IT it(v_list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    TabVector *v = it.data();
    TabVector *partner = v->GetSinglePartner();
    if (!v->IsLeftTab() || v->IsSeparator() || partner == nullptr) {
      continue;
    }
    heights.add(partner->start().x() - v->start().x(), 1);
    if (prev_right > 0 && v->start().x() > prev_right) {
      gaps.add(v->start().x() - prev_right, 1);
    }
    prev_right = partner->start().x();
  }
  if (textord_debug_tabfind) {
    tprintf("TabGutter total %d  median_gap %.2f  median_hgt %.2f\n", gaps.get_total(),
            gaps.median(), heights.median());
  }
  if (gaps.get_total() < kFewestColumnLines) {
    return 0;
  }
  return static_cast<int>(gaps.median());
}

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
  return deskew.x() < kLeastDeskewCosine ? FCOORD(1.0f, 0.0f) : deskew;
}

bool TabFind::Deskew(TabVector_LIST *hlines, BLOBNBOX_LIST *image_blobs, TO_BLOCK *block,
                     FCOORD *deskew, FCOORD *reskew) {
  ComputeDeskewVectors(deskew, reskew);
  if (deskew->x() < kLeastDeskewCosine) {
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
  TabVector_IT d_it(&dead_vectors_);
  for (d_it.mark_cycle_pt(); !d_it.cycled_list(); d_it.forward()) {
    d_it.data()->Rotate(*deskew);
  }
  SetVerticalSkewAndParallelize(0, 1);
  TBOX grid_box(bleft(), tright());
  grid_box.rotate_large(*deskew);
  Init(gridsize(), grid_box.botleft(), grid_box.topright());
  if (image_blobs != nullptr) {
    InsertBlobsToGrid(false, false, image_blobs, this);
  }
  InsertBlobsToGrid(true, false, &block->blobs, this);
  return true;
}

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
      v->Rotate(rotate);
      former_it.add_to_end(v);
    } else {
      tab_it.add_to_end(v);
    }
  }
  int median_gutter = FindMedianGutterWidth(&tab_vectors);
  if (median_gutter > *min_gutter_width) {
    *min_gutter_width = median_gutter;
  }
  TabVector_IT h_it(horizontal_lines);
  for (h_it.mark_cycle_pt(); !h_it.cycled_list(); h_it.forward()) {
    h_it.data()->Rotate(rotate);
  }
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
  ICOORD new_bleft(-tright().x(), bleft().y());
  ICOORD new_tright(-bleft().x(), tright().y());
  Init(gridsize(), new_bleft, new_tright);
}

// The page driver and the column widths it learns from the partitions.

bool TabFind::FindTabVectors(TabVector_LIST *hlines, BLOBNBOX_LIST *image_blobs, TO_BLOCK *block,
                             int min_gutter_width, double tabfind_aligned_gap_fraction,
                             ColPartitionGrid *part_grid, FCOORD *deskew, FCOORD *reskew) {
  FindInitialTabVectors(image_blobs, min_gutter_width, tabfind_aligned_gap_fraction, block);
  ComputeColumnWidths(nullptr, part_grid);
  TabVector::MergeSimilarTabVectors(vertical_skew_, &vectors_, this);
  SortVectors();
  CleanupTabs(part_grid);
  if (!Deskew(hlines, image_blobs, block, deskew, reskew)) {
    return false;
  }
  part_grid->Deskew(*deskew);
  ApplyTabConstraints();
  return true;
}

void TabFind::ComputeColumnWidths(DebugWindow *, ColPartitionGrid *part_grid) {
  int col_widths_size = (tright().x() - bleft().x()) / kWidthUnit;
  STATS col_widths(0, col_widths_size);
  ApplyPartitionsToColumnWidths(part_grid, &col_widths);
  if (textord_debug_tabfind > 1) {
    col_widths.print();
  }
  MakeColumnWidths(col_widths_size, &col_widths);
  ApplyPartitionsToColumnWidths(part_grid, nullptr);
}

void TabFind::ApplyPartitionsToColumnWidths(ColPartitionGrid *part_grid, STATS *col_widths) {
  ColPartitionGridSearch gsearch(part_grid);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    BLOBNBOX_C_IT blob_it(part->boxes());
    if (blob_it.empty()) {
      continue;
    }
    blob_it.move_to_first();
    BLOBNBOX *left_blob = blob_it.data();
    blob_it.move_to_last();
    BLOBNBOX *right_blob = blob_it.data();
    TabVector *left_vector = LeftTabForBox(left_blob->bounding_box(), true, false);
    if (left_vector == nullptr || left_vector->IsRightTab()) {
      continue;
    }
    TabVector *right_vector = RightTabForBox(right_blob->bounding_box(), true, false);
    if (right_vector == nullptr || right_vector->IsLeftTab()) {
      continue;
    }
    int line_left = left_vector->XAtY(left_blob->bounding_box().bottom());
    int line_right = right_vector->XAtY(right_blob->bounding_box().bottom());
    int width = line_right - line_left;
    if (col_widths != nullptr) {
      AddPartnerVector(left_blob, right_blob, left_vector, right_vector);
      if (width >= kMinColumnWidth) {
        col_widths->add(width / kWidthUnit, 1);
      }
      continue;
    }
    width /= kWidthUnit;
    ICOORDELT_IT range_it(&column_widths_);
    for (range_it.mark_cycle_pt(); !range_it.cycled_list(); range_it.forward()) {
      ICOORDELT *range = range_it.data();
      if (std::abs(width - range->y()) <= 1) {
        int true_width = part->bounding_box().width() / kWidthUnit;
        if (true_width <= range->y() && true_width > range->x()) {
          range->set_x(true_width);
        }
        break;
      }
    }
  }
}

} // namespace zorvangel
