// TabFind members (tab_finder.h): the tab search. Blobs are tested for
// aligned and ragged tab edges, the candidates are chained into tab vectors
// at growing search sizes, the vectors are evaluated, fitted to the vertical
// skew and sorted, and vertical text blobs are marked; also the grid filled
// without a search.
#include "tab_finder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "helpers.h"
#include "rect.h"
#include "tprintf.h"

namespace zorvangel {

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
// Tab searches started between two stop questions.
const int kSearchesPerStopQuestion = 16;
// An evaluated vector keeps at least this many boxes.
const int kFewestKeptBoxes = 3;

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
  // Within a box's span: a wider gap reaches past the page as any would, and
  // the targets below stay within int.
  int min_spacing = std::max(
      ClipToRange(TruncToInt32(height * tabfind_aligned_gap_fraction), -kMaxBoxSpan, kMaxBoxSpan),
      min_gutter_width);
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

bool TabFind::FindInitialTabVectors(BLOBNBOX_LIST *image_blobs, int min_gutter_width,
                                    double tabfind_aligned_gap_fraction, TO_BLOCK *block,
                                    const StopTest &stop_test) {
  if (image_blobs != nullptr) {
    InsertBlobsToGrid(true, false, image_blobs, this);
  }
  InsertBlobsToGrid(true, false, &block->blobs, this);
  FindTabBoxes(min_gutter_width, tabfind_aligned_gap_fraction);
  if (ShouldStop(stop_test) || !FindAllTabVectors(min_gutter_width, stop_test)) {
    return false;
  }
  // Merging and scoring take seconds on a page of many specks: both ask
  // along the vectors.
  if (!TabVector::MergeSimilarTabVectors(vertical_skew_, &vectors_, this, stop_test)) {
    return false;
  }
  SortVectors();
  if (ShouldStop(stop_test) || !EvaluateTabs(stop_test)) {
    return false;
  }
  MarkVerticalText();
  return true;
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

bool TabFind::FindAllTabVectors(int min_gutter_width, const StopTest &stop_test) {
  // The searches below ask through this; once it says stop, it is not
  // asked again.
  bool stopped = false;
  const StopTest ask = [&stop_test, &stopped] {
    stopped = stopped || ShouldStop(stop_test);
    return stopped;
  };
  TabVector_LIST temporary;
  int vertical_x = 0;
  int vertical_y = 1;
  // The first sizes that find anything give the vertical direction.
  for (int search_size = kEstimateStep; search_size < kAlignedSearch && !stopped;
       search_size += kEstimateStep) {
    int vector_count = FindTabVectors(search_size, TA_LEFT_ALIGNED, min_gutter_width, &temporary,
                                      &vertical_x, &vertical_y, ask);
    if (!stopped) {
      vector_count += FindTabVectors(search_size, TA_RIGHT_ALIGNED, min_gutter_width, &temporary,
                                     &vertical_x, &vertical_y, ask);
    }
    if (vector_count > 0) {
      break;
    }
  }
  temporary.clear();
  if (stopped) {
    return false;
  }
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
  const struct {
    int search_size;
    TabAlignment alignment;
  } searches[] = {{kAlignedSearch, TA_LEFT_ALIGNED},
                  {kAlignedSearch, TA_RIGHT_ALIGNED},
                  {kRaggedSearch, TA_LEFT_RAGGED},
                  {kRaggedSearch, TA_RIGHT_RAGGED}};
  for (const auto &search : searches) {
    FindTabVectors(search.search_size, search.alignment, min_gutter_width, &temporary, &vertical_x,
                   &vertical_y, ask);
    // The vectors of a stopped search go with the page's other half-made
    // ones.
    if (stopped) {
      temporary.clear();
      return false;
    }
  }
  TabVector_IT v_it(&vectors_);
  v_it.add_list_after(&temporary);
  SetVerticalSkewAndParallelize(vertical_x, vertical_y);
  return true;
}

int TabFind::FindTabVectors(int search_size_multiple, TabAlignment alignment, int min_gutter_width,
                            TabVector_LIST *vectors, int *vertical_x, int *vertical_y,
                            const StopTest &stop_test) {
  TabVector_IT vector_it(vectors);
  int vector_count = 0;
  bool right = alignment == TA_RIGHT_ALIGNED || alignment == TA_RIGHT_RAGGED;
  const std::vector<BLOBNBOX *> &candidates = right ? right_tab_boxes_ : left_tab_boxes_;
  int searched = 0;
  for (BLOBNBOX *bbox : candidates) {
    TabType type = right ? bbox->right_tab_type() : bbox->left_tab_type();
    if (type != TT_ALIGNED) {
      continue;
    }
    // Thousands of searches on a page of specks: asked now and then.
    if (++searched % kSearchesPerStopQuestion == 0 && ShouldStop(stop_test)) {
      break;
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

bool TabFind::EvaluateTabs(const StopTest &stop_test) {
  TabVector_IT vector_walk(&vectors_);
  for (vector_walk.mark_cycle_pt(); !vector_walk.cycled_list(); vector_walk.forward()) {
    if (ShouldStop(stop_test)) {
      return false;
    }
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
  return true;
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

} // namespace zorvangel
