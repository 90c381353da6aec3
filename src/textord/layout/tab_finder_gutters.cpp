// TabFind members (tab_finder.h): neighbours and gutters. The nearest blob
// beside a blob, the white gutter beside a tab vector and the gap to the
// neighbouring text, and blank space near a tab.
#include "tab_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tprintf.h"

namespace zorvangel {

// Tall thin pieces, at least two cells high and more than this many times
// taller than wide, are no gutter blockers.
const int kThinPieceRatio = 10;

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
  // Searching right, a blob first met in a column starts in it or beyond,
  // so once a column's left edge lies min_gap past the vector wherever a
  // box's middle may be, nothing further narrows the gap or crosses the
  // vector: the search ends there. Searching left, a spread blob met
  // anew left of the start column ends in that column, and one inserted
  // without spreading starts in it and is at most the widest such box
  // wide: once that reach lies min_gap short of the vector, the search
  // ends likewise.
  const int64_t height = v.end().y() - v.start().y();
  auto x_at = [&](int64_t y) {
    return height != 0
               ? (y - v.start().y()) * (v.end().x() - v.start().x()) / height + v.start().x()
               : static_cast<int64_t>(v.start().x());
  };
  const int64_t rightmost_tab = std::max(x_at(INT16_MIN), x_at(INT16_MAX));
  const int64_t leftmost_tab = std::min(x_at(INT16_MIN), x_at(INT16_MAX));
  int start_column;
  int start_row;
  GridCoords(start_x, top_y, &start_column, &start_row);
  BLOBNBOX *blob;
  while ((blob = side_search.NextLeftRightSearch(right_to_left)) != nullptr) {
    if (!right_to_left && min_gap > 0 &&
        bleft_.x() + static_cast<int64_t>(side_search.GridX()) * gridsize() - rightmost_tab >=
            min_gap) {
      break;
    }
    if (right_to_left && min_gap > 0 && side_search.GridX() < start_column &&
        leftmost_tab - (bleft_.x() + static_cast<int64_t>(side_search.GridX() + 1) * gridsize() +
                        widest_unspread_box_) >=
            min_gap) {
      break;
    }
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

} // namespace zorvangel
