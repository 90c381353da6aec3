// StrokeWidth members (strokewidth.h): neighbours and text-line flow. Each
// blob gets its good neighbours in the four directions and a flow smoothed
// from theirs; the grid takes the rotated page's geometry. The module's
// parameters are defined here. The text-line direction, leaders, diacritics
// and the initial partitions are in strokewidth_direction.cpp,
// strokewidth_leaders.cpp, strokewidth_diacritics.cpp and
// strokewidth_partitions.cpp.
#include "strokewidth.h"

#include <algorithm>
#include <cmath>

#include "aligned_runs.h"
#include "colpartitiongrid.h"
#include "params.h"
#include "strokewidth_internal.h"
#include "tab_finder.h"
#include "tprintf.h"

namespace zorvangel {

// Any nonzero value also makes TestDiacritics print how many small and medium diacritics it found.
INT_VAR(textord_tabfind_show_strokewidths, 0, "Show stroke widths");
BOOL_VAR(textord_tabfind_only_strokewidths, false, "Only run stroke widths");

namespace {

// Neighbours more than this many times the blob's size round it in the
// direction of search are out of reach.
const double kNeighbourSearchFactor = 2.5;
// Stroke widths of good neighbours may differ by this fraction plus this
// constant.
const double kStrokeWidthFractionTolerance = 0.125;
const double kStrokeWidthConstantTolerance = 1.5;

// The modes that detect orientation: 0 to 3 and 12.
bool OrientationMode(PageSegMode mode) {
  int m = static_cast<int>(mode);
  return (m >= 0 && m <= kModeAuto) || m == kModeSparseTextOsd;
}

bool VertTextMode(PageSegMode mode) {
  return static_cast<int>(mode) == kModeSingleBlockVertText;
}

// Adds to both counts without zeroing them, so the caller starts them at 0. Blobs that are
// uniquely neither count for neither side.
void CountNeighbourTypes(const NeighbourSet &neighbours, int *pure_h_count, int *pure_v_count) {
  for (const BLOBNBOX *blob : neighbours) {
    if (blob->UniquelyHorizontal()) {
      ++*pure_h_count;
    }
    if (blob->UniquelyVertical()) {
      ++*pure_v_count;
    }
  }
}

// Drops the neighbours on both sides of one axis and their good flags; links along the other axis
// stay as they are.
void RemovePair(BLOBNBOX *blob, BlobNeighbourDir dir1, BlobNeighbourDir dir2) {
  blob->set_neighbours(dir1, nullptr, false);
  blob->set_neighbours(dir2, nullptr, false);
}

} // namespace

// The answer is for the grid's own axes, so a turned page swaps the two directions. Orientation
// modes allow both; the vertical-text mode gives vertical as scanned and horizontal when turned;
// the rest give the opposite.
bool FindingHorizontalText(PageSegMode mode, bool page_turned) {
  if (page_turned) {
    return OrientationMode(mode) || VertTextMode(mode);
  }
  return !VertTextMode(mode);
}

// Mirrors FindingHorizontalText with the page turn reversed, so at least one of the two is true
// for each mode.
bool FindingVerticalText(PageSegMode mode, bool page_turned) {
  if (page_turned) {
    return !VertTextMode(mode);
  }
  return OrientationMode(mode) || VertTextMode(mode);
}

// The rotation (1, 0) means no turn, so the page counts as unturned until CorrectForRotation is
// called.
StrokeWidth::StrokeWidth(int gridsize, const ICOORD &bleft, const ICOORD &tright)
    : BlobGrid(gridsize, bleft, tright), grid_box_(bleft, tright), rotation_(1.0f, 0.0f) {}

StrokeWidth::~StrokeWidth() = default;

// The block's noise blobs stay out of the grid, so they are not found as neighbours;
// TestDiacritics builds a separate grid for them.
void StrokeWidth::InsertBlobs(TO_BLOCK *block) {
  InsertBlobList(&block->blobs);
  InsertBlobList(&block->large_blobs);
}

// Negating y inverts a unit rotation: a rerotation of (0, 1) is stored as (0, -1), and the page
// then counts as turned. A half turn (-1, 0) has no y component and does not. Init must come
// first, since grid_box_ is taken from the corners that it sets.
void StrokeWidth::CorrectForRotation(const FCOORD &rerotation, ColPartitionGrid *part_grid) {
  Init(part_grid->gridsize(), part_grid->bleft(), part_grid->tright());
  grid_box_ = TBOX(bleft(), tright());
  rotation_ = FCOORD(rerotation.x(), -rerotation.y());
}

// Expects an empty grid, because whatever is already there would be a candidate and would go in
// the final Clear. With only the medium blobs inserted, large and noise blobs cannot become
// neighbours. The links are kept on the blobs, so they outlast the clearing. The line-trap counts
// are ignored.
void StrokeWidth::SetNeighboursOnMediumBlobs(TO_BLOCK *block) {
  InsertBlobList(&block->blobs);
  BLOBNBOX_IT blob_it(&block->blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    for (int dir = 0; dir < BND_COUNT; ++dir) {
      FindGoodNeighbour(static_cast<BlobNeighbourDir>(dir), false, blob);
    }
  }
  Clear();
}

// Each pass covers the whole grid before the next starts, because it reads what the one before
// left on other blobs: the links are set, then thinned, then the gaps of a blob's neighbours vote
// on its flow, and finally the flows of neighbours are smoothed. Merging two passes would let a
// blob judge by neighbours not yet processed.
void StrokeWidth::FindTextlineFlowDirection(PageSegMode pageseg_mode, bool activate_line_trap) {
  BlobGridSearch gsearch(this);
  BLOBNBOX *bbox;
  gsearch.StartFullSearch();
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    SetNeighbours(false, activate_line_trap, bbox);
  }
  gsearch.StartFullSearch();
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    SimplifyObviousNeighbours(bbox);
  }
  gsearch.StartFullSearch();
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    if (OrientationMode(pageseg_mode)) {
      SetNeighbourFlows(bbox);
    } else {
      // The mode fixes the direction: vertical for mode 5 on a page as
      // scanned, horizontal otherwise, the other way round on a turned page.
      bool vertical = VertTextMode(pageseg_mode) != PageTurned();
      bbox->set_vert_possible(vertical);
      bbox->set_horz_possible(!vertical);
    }
  }
  // This pass settles only blobs for which both directions are still possible, so that decided
  // blobs act as fixed evidence for them.
  gsearch.StartFullSearch();
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    SmoothNeighbourTypes(pageseg_mode, false, bbox);
  }
  // Now decided blobs may change too. Flags are updated in place, so a blob sees the new flows of
  // those visited earlier in the same pass; the second round carries corrections further.
  for (int pass = 0; pass < 2; ++pass) {
    gsearch.StartFullSearch();
    while ((bbox = gsearch.NextFullSearch()) != nullptr) {
      SmoothNeighbourTypes(pageseg_mode, true, bbox);
    }
  }
}

// Replaces the links in all four directions. With the trap active, a single hit in one direction
// is enough to drop them again and mark the blob as a line; a square box then becomes a vertical
// one.
void StrokeWidth::SetNeighbours(bool leaders, bool activate_line_trap, BLOBNBOX *blob) {
  int line_trap_count = 0;
  for (int dir = 0; dir < BND_COUNT; ++dir) {
    line_trap_count += FindGoodNeighbour(static_cast<BlobNeighbourDir>(dir), leaders, blob);
  }
  if (line_trap_count > 0 && activate_line_trap) {
    // A blob that many thin blobs cross is a rule line, not text.
    blob->ClearNeighbours();
    const TBOX &box = blob->bounding_box();
    blob->set_region_type(box.width() > box.height() ? BRT_HLINE : BRT_VLINE);
  }
}

// Scores each blob in a box stretched towards dir by its overlap across the direction divided by
// the gap along it, doubled for a matching stroke. The best one is stored even when it is not
// good, with the flag telling which. The return value counts line-trap hits, not neighbours.
int StrokeWidth::FindGoodNeighbour(BlobNeighbourDir dir, bool leaders, BLOBNBOX *blob) {
  if (dir < 0 || dir >= BND_COUNT) {
    return 0;
  }
  const TBOX &box = blob->bounding_box();
  bool debug = AlignedBlob::WithinTestRegion(2, box.left(), box.bottom());
  int width = box.width();
  int height = box.height();
  bool horizontal = DirHorizontal(dir);
  // Overlap is measured across the direction of search. A blob 20 wide and 30 high looking right
  // needs an overlap of 15 to be good and 10 to be considered; for leaders 1 is enough, since
  // their dots may barely line up.
  int size_across = horizontal ? height : width;
  int min_good_overlap = leaders ? 1 : size_across / 2;
  int min_decent_overlap = leaders ? 1 : size_across / 3;
  // The reach follows the geometric mean of the sides, so a long thin blob does not look too far:
  // 20 by 30 gives 24.5 * 2.5, cut to 61, and at least one grid cell.
  int search_pad =
      static_cast<int>(std::sqrt(static_cast<double>(width) * height) * kNeighbourSearchFactor);
  search_pad = std::max(search_pad, gridsize());
  TBOX search_box;
  // Each box includes the blob's own area, so that neighbours overlapping it are found as well;
  // the blob itself therefore turns up and is skipped below.
  switch (dir) {
    case BND_LEFT:
      search_box = ClippedBox(box.left() - search_pad, box.bottom(), box.right(), box.top());
      break;
    case BND_RIGHT:
      search_box = ClippedBox(box.left(), box.bottom(), box.right() + search_pad, box.top());
      break;
    case BND_BELOW:
      search_box = ClippedBox(box.left(), box.bottom() - search_pad, box.right(), box.top());
      break;
    case BND_ABOVE:
      search_box = ClippedBox(box.left(), box.bottom(), box.right(), box.top() + search_pad);
      break;
    default:
      return 0;
  }
  if (debug) {
    tprintf("Looking for %d neighbour of blob at:", dir);
    box.print();
  }
  int max_size = std::max(width, height);
  int min_size = std::min(width, height);
  BLOBNBOX *best_neighbour = nullptr;
  double best_goodness = 0.0;
  bool best_is_good = false;
  int line_trap_count = 0;
  BlobGridSearch rsearch(this);
  rsearch.StartRectSearch(search_box);
  BLOBNBOX *neighbour;
  while ((neighbour = rsearch.NextRectSearch()) != nullptr) {
    if (neighbour == blob) {
      continue;
    }
    const TBOX &nbox = neighbour->bounding_box();
    int n_width = nbox.width();
    int n_height = nbox.height();
    int n_max = std::max(n_width, n_height);
    int n_min = std::min(n_width, n_height);
    // A neighbour belongs to the side of a rule line on which its centre lies, so one that merely
    // pokes across the line is kept, as is one centred exactly on it.
    int n_centre_x = (nbox.left() + nbox.right()) / 2;
    if (n_centre_x < blob->left_rule() || n_centre_x > blob->right_rule()) {
      if (debug) {
        tprintf("Beyond a rule line:");
        nbox.print();
      }
      continue;
    }
    // Hits are smaller blobs that are still thicker than this one: for a blob 400 by 4, a
    // neighbour 10 by 30 counts, as 10 > 8 and 30 < 100. This stands before the size and overlap
    // tests, which may reject the same neighbour.
    if (n_min > 2 * min_size && n_max < max_size / 4) {
      ++line_trap_count;
    }
    // Both tests must fail to reject, so a much longer neighbour of similar height remains a
    // candidate in a horizontal search.
    if (TabFind::VeryDifferentSizes(n_max, max_size) &&
        (horizontal ? TabFind::DifferentSizes(n_height, height)
                    : TabFind::DifferentSizes(n_width, width))) {
      if (debug) {
        tprintf("Bad size:");
        nbox.print();
      }
      continue;
    }
    int overlap;
    int perp_overlap;
    int beyond;
    int gap;
    if (horizontal) {
      // A negative overlap is the distance between the two spans. The gap reduces to the distance
      // between facing edges: with the blob's left at 100 and a neighbour from 80 to 95, beyond is
      // 20 and the gap 5. It is negative when the boxes overlap along the search.
      overlap = std::min(static_cast<int>(box.top()), static_cast<int>(nbox.top())) -
                std::max(static_cast<int>(box.bottom()), static_cast<int>(nbox.bottom()));
      perp_overlap =
          (!nbox.null_box() && n_height == overlap && n_width > n_height) ? n_width : overlap;
      beyond = dir == BND_LEFT ? box.left() - nbox.left() : nbox.right() - box.right();
      gap = beyond - n_width;
    } else {
      overlap = std::min(static_cast<int>(box.right()), static_cast<int>(nbox.right())) -
                std::max(static_cast<int>(box.left()), static_cast<int>(nbox.left()));
      perp_overlap =
          (!nbox.null_box() && n_width == overlap && n_height > n_width) ? n_height : overlap;
      beyond = dir == BND_BELOW ? box.bottom() - nbox.bottom() : nbox.top() - box.top();
      gap = beyond - n_height;
    }
    // The neighbour must stick out on the side searched, and must not cut into the blob along the
    // search by more than the two share across it: an overlap of 10 with a gap of -12 is rejected.
    // A neighbour lying wholly within the blob's span and longer than it is thick passes the last
    // test by its length, as a dash beside a tall letter.
    if (beyond < 1 || overlap < -gap || perp_overlap < min_decent_overlap) {
      if (debug) {
        tprintf("Overlap %d, perp %d, beyond %d, gap %d: rejected:", overlap, perp_overlap, beyond,
                gap);
        nbox.print();
      }
      continue;
    }
    bool good = false;
    double factor = 1.0;
    // One similar dimension is enough here, so that narrow and wide letters of the same height can
    // still match.
    if ((!TabFind::DifferentSizes(height, n_height) || !TabFind::DifferentSizes(width, n_width)) &&
        overlap >= min_good_overlap) {
      good = blob->MatchingStrokeWidth(*neighbour, kStrokeWidthFractionTolerance,
                                       kStrokeWidthConstantTolerance);
      factor = good ? 2.0 : 1.0;
    }
    // A good neighbour with overlap 20 and gap 5 scores 8, but a poor one with the same overlap
    // and gap 2 scores 10 and wins. Touching and overlapping boxes count as gap 1, which also
    // avoids dividing by zero.
    double goodness = factor * overlap / std::max(gap, 1);
    if (debug) {
      tprintf("Goodness %g vs best %g, good %d:", goodness, best_goodness, good);
      nbox.print();
    }
    // The first of equals stays, and a score of zero or less cannot win. If nothing does, the null
    // stored below wipes any older link.
    if (goodness > best_goodness) {
      best_neighbour = neighbour;
      best_goodness = goodness;
      best_is_good = good;
    }
  }
  blob->set_neighbours(dir, best_neighbour, best_is_good);
  return line_trap_count;
}

void StrokeWidth::SimplifyObviousNeighbours(BLOBNBOX *blob) {
  const TBOX &box = blob->bounding_box();
  int width = box.width();
  int height = box.height();
  float stroke = blob->area_stroke_width();
  // Elongated text loses its links across its length: 90 by 20 with a stroke of 5 passes, as 20 >
  // 15 and 90 > 80. A plain dash, 40 by 5 with the same stroke, fails the stroke test and is
  // judged by its gaps instead.
  if (!box.null_box() && width > 3 * stroke && height > 3 * stroke) {
    if (width > 4 * height) {
      RemovePair(blob, BND_BELOW, BND_ABOVE);
      return;
    }
    if (height > 4 * width) {
      RemovePair(blob, BND_LEFT, BND_RIGHT);
      return;
    }
  }
  int h_min, h_max, v_min, v_max;
  blob->MinMaxGapsClipped(&h_min, &h_max, &v_min, &v_max);
  int half = gridsize() / 2;
  int quarter = gridsize() / 4;
  // One axis must be both tight and clearly tighter than the other. With a grid size of 20, a
  // largest horizontal gap of 4 and a smallest vertical gap of 15 drop the vertical links, as 14 <
  // 15 and 4 < 5.
  if ((h_max + half < v_min && h_max < quarter) || BesideLeader(blob)) {
    RemovePair(blob, BND_BELOW, BND_ABOVE);
  } else if (v_max + half < h_min && v_max < quarter) {
    RemovePair(blob, BND_LEFT, BND_RIGHT);
  }
}

void StrokeWidth::SetNeighbourFlows(BLOBNBOX *blob) {
  if (blob->DefiniteIndividualFlow()) {
    return;
  }
  const TBOX &box = blob->bounding_box();
  bool debug = AlignedBlob::WithinTestRegion(2, box.left(), box.bottom());
  if (debug) {
    tprintf("SetNeighbourFlows on:");
    box.print();
  }
  const NeighbourSet neighbours(blob);
  // Without neighbours neither direction is possible; with one to three the evidence is too thin
  // and both stay open for smoothing.
  int count = neighbours.size();
  if (count == 0) {
    blob->set_horz_possible(false);
    blob->set_vert_possible(false);
  } else if (count < 4) {
    blob->set_horz_possible(true);
    blob->set_vert_possible(true);
  } else {
    int h_count = 0;
    int v_count = 0;
    for (BLOBNBOX *member : neighbours) {
      int h_min, h_max, v_min, v_max;
      member->MinMaxGapsClipped(&h_min, &h_max, &v_min, &v_max);
      if (debug) {
        tprintf("Gaps h %d..%d, v %d..%d:", h_min, h_max, v_min, v_max);
        member->bounding_box().print();
      }
      // A member votes only when its widest gap one way is smaller than its narrowest the other
      // way, or when it lies beside a leader; otherwise it abstains.
      if (h_max < v_min || BesideLeader(member)) {
        ++h_count;
      } else if (v_max < h_min) {
        ++v_count;
      }
    }
    blob->set_horz_possible(true);
    blob->set_vert_possible(true);
    // A direction is ruled out only by more than twice its votes: 5 to 2 decides, 4 to 2 leaves
    // both open, as does no vote at all.
    if (h_count > 2 * v_count) {
      blob->set_vert_possible(false);
    } else if (v_count > 2 * h_count) {
      blob->set_horz_possible(false);
    }
    if (debug) {
      tprintf("Horizontal votes %d, vertical votes %d\n", h_count, v_count);
    }
  }
  if (debug) {
    HandleClick(box.left() + 1, box.bottom() + 1);
  }
}

// Follows the majority of the neighbours that are purely one way. A tie, or a majority for a
// direction that the mode does not look for, leaves the flags alone. Without reset_all, blobs with
// neither direction possible are skipped just like decided ones.
void StrokeWidth::SmoothNeighbourTypes(PageSegMode pageseg_mode, bool reset_all, BLOBNBOX *blob) {
  const TBOX &box = blob->bounding_box();
  bool debug = AlignedBlob::WithinTestRegion(2, box.left(), box.bottom());
  if (!reset_all && !(blob->horz_possible() && blob->vert_possible())) {
    if (debug) {
      HandleClick(box.left() + 1, box.bottom() + 1);
      tprintf("Clean on pass 3!\n");
    }
    return;
  }
  const NeighbourSet neighbours(blob);
  int pure_h_count = 0;
  int pure_v_count = 0;
  CountNeighbourTypes(neighbours, &pure_h_count, &pure_v_count);
  if (debug) {
    HandleClick(box.left() + 1, box.bottom() + 1);
    tprintf("pure_h=%d, pure_v=%d\n", pure_h_count, pure_v_count);
  }
  if (pure_h_count > pure_v_count && FindingHorizontalText(pageseg_mode)) {
    blob->set_vert_possible(false);
    blob->set_horz_possible(true);
  } else if (pure_v_count > pure_h_count && FindingVerticalText(pageseg_mode)) {
    blob->set_horz_possible(false);
    blob->set_vert_possible(true);
  }
}

void StrokeWidth::HandleClick(int x, int y) {
  BlobGrid::HandleClick(x, y);
  BlobGridSearch radsearch(this);
  radsearch.StartRadiusSearch(x, y, 1);
  BLOBNBOX *neighbour;
  ICOORD point(x, y);
  // Leaves the loop with the blob under the point, or with null when none that has an outline
  // contains it.
  while ((neighbour = radsearch.NextRadiusSearch()) != nullptr) {
    if (neighbour->bounding_box().contains(point) && neighbour->cblob() != nullptr) {
      break;
    }
  }
  if (neighbour == nullptr) {
    return;
  }
  auto print_blob = [](const BLOBNBOX *blob) {
    C_BLOB *cblob = blob->cblob();
    double ratio = 0.0;
    if (cblob != nullptr && cblob->perimeter() > 0) {
      // Twice the area over the perimeter approximates the width of a long stroke: 3 by 100 gives
      // 600 / 206, about 2.9.
      ratio = 2.0 * cblob->area() / cblob->perimeter();
    }
    tprintf("Box (%d,%d)->(%d,%d): h-width=%.1f, v-width=%.1f p-width=%.1f\n",
            blob->bounding_box().left(), blob->bounding_box().bottom(),
            blob->bounding_box().right(), blob->bounding_box().top(), blob->horz_stroke_width(),
            blob->vert_stroke_width(), ratio);
  };
  print_blob(neighbour);
  const BlobNeighbourDir order[] = {BND_LEFT, BND_RIGHT, BND_ABOVE, BND_BELOW};
  for (BlobNeighbourDir dir : order) {
    BLOBNBOX *other = neighbour->neighbours(dir);
    if (other != nullptr) {
      print_blob(other);
    }
  }
  int gaps[BND_COUNT];
  neighbour->NeighbourGaps(gaps);
  tprintf(
      "Left gap=%d, right=%d, above=%d, below=%d, horz=%d, vert=%d\n"
      "Good=    %d        %d        %d        %d\n",
      gaps[BND_LEFT], gaps[BND_RIGHT], gaps[BND_ABOVE], gaps[BND_BELOW], neighbour->horz_possible(),
      neighbour->vert_possible(), neighbour->good_stroke_neighbours(BND_LEFT),
      neighbour->good_stroke_neighbours(BND_RIGHT), neighbour->good_stroke_neighbours(BND_ABOVE),
      neighbour->good_stroke_neighbours(BND_BELOW));
}

} // namespace zorvangel
