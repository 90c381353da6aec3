// The stroke-width analysis: neighbours and text-line flow, broken CJK
// characters, the vertical-text test, leaders and line residue. Its
// parameters are defined here, with the module that reads them.
#include "strokewidth.h"

#include <algorithm>
#include <cmath>

#include "aligned_runs.h"
#include "colpartition.h"
#include "colpartitiongrid.h"
#include "helpers.h"
#include "params.h"
#include "photo_mask.h"
#include "statistc.h"
#include "tab_finder.h"
#include "textlineprojection.h"
#include "tprintf.h"

namespace zorvangel {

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
// A blob longer than this many times its other side (and its stroke width
// allows) cannot have neighbours across its length.
const int kLineResidueAspectRatio = 8;
const int kLineResiduePadRatio = 3;
const double kLineResidueSizeRatio = 1.75;
// Broken CJK repair.
const double kBrokenCJKIterationFraction = 0.125;
const double kCJKSizePercentile = 0.75;
const double kCJKAspectRatio = 1.25;
const double kCJKMaxDistFraction = 0.25;
const double kCJKMaxSizeFraction = 1.25;
const int kCJKMaxPieces = 7;
const double kCJKAspectRatioIncrease = 1.0625;
const double kCJKStrokeFraction = 0.25;
const double kCJKStrokeConstant = 2.0;
const int kCJKRadius = 2;
// Blobs with a ratio of sides up to this are usable for orientation.
const double kMaxOsdAspectRatio = 2.0;
// Gap limit between a leader and the blob at its end, in cells.
const int kLeaderReachCells = 2;
// A diacritic's base is at least this many times as tall as the diacritic.
const double kMinDiacriticBaseRatio = 1.0625;
// Where a base is sought round a diacritic, in cells.
const double kDiacriticXMarginCells = 7.0;
const double kDiacriticYMarginCells = 1.75;
// Largest text-line distance from a diacritic to its base, in base heights.
const double kDiacriticDistanceRatio = 1.25;
// A page is noisy when merging diacritics grows the partition overlap this
// many times, and beyond this fraction of the page area.
const double kNoiseOverlapGrowthFactor = 4.0;
const double kNoiseOverlapAreaFactor = 1.0 / 512;

// A box from int edges held within the coordinate range of a box.
const int kLimit = INT16_MAX;
TBOX ClippedBox(int left, int bottom, int right, int top) {
  auto clip = [](int value) { return static_cast<int16_t>(ClipToRange(value, -kLimit, kLimit)); };
  return TBOX(clip(left), clip(bottom), clip(right), clip(top));
}

// box grown by x_pad left and right and y_pad down and up, within range.
TBOX PaddedBox(const TBOX &box, int x_pad, int y_pad) {
  return ClippedBox(box.left() - x_pad, box.bottom() - y_pad, box.right() + x_pad,
                    box.top() + y_pad);
}

// Page segmentation modes by number; the mode type is opaque down here.
const int kModeAuto = 3;
const int kModeSingleColumn = 4;
const int kModeSingleBlockVertText = 5;
const int kModeSparseTextOsd = 12;

// The modes that detect orientation: 0 to 3 and 12.
bool OrientationMode(PageSegMode mode) {
  int m = static_cast<int>(mode);
  return (m >= 0 && m <= kModeAuto) || m == kModeSparseTextOsd;
}

bool VertTextMode(PageSegMode mode) {
  return static_cast<int>(mode) == kModeSingleBlockVertText;
}

// The distinct blobs among the neighbours of blob and their neighbours, in
// SortByBoxLeft order.
void ListNeighbours(const BLOBNBOX *blob, BLOBNBOX_CLIST *neighbours) {
  for (int dir = 0; dir < BND_COUNT; ++dir) {
    BLOBNBOX *neighbour = blob->neighbours(static_cast<BlobNeighbourDir>(dir));
    if (neighbour == nullptr) {
      continue;
    }
    neighbours->add_sorted(SortByBoxLeft<BLOBNBOX>, true, neighbour);
    for (int dir2 = 0; dir2 < BND_COUNT; ++dir2) {
      BLOBNBOX *second = neighbour->neighbours(static_cast<BlobNeighbourDir>(dir2));
      if (second != nullptr) {
        neighbours->add_sorted(SortByBoxLeft<BLOBNBOX>, true, second);
      }
    }
  }
}

void CountNeighbourTypes(BLOBNBOX_CLIST *neighbours, int *pure_h_count, int *pure_v_count) {
  BLOBNBOX_C_IT it(neighbours);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *blob = it.data();
    if (blob->UniquelyHorizontal()) {
      ++*pure_h_count;
    }
    if (blob->UniquelyVertical()) {
      ++*pure_v_count;
    }
  }
}

void RemovePair(BLOBNBOX *blob, BlobNeighbourDir dir1, BlobNeighbourDir dir2) {
  blob->set_neighbours(dir1, nullptr, false);
  blob->set_neighbours(dir2, nullptr, false);
}

// True when the box is not null and its sides differ by more than the CJK
// aspect limit either way.
bool BadCJKAspect(const TBOX &box) {
  return box.width() > kCJKAspectRatio * box.height() ||
         box.height() > kCJKAspectRatio * box.width();
}

// The ratio of the longer side to the shorter, at least 1; a null box has
// none.
bool AspectRatio(const TBOX &box, double *ratio) {
  if (box.null_box()) {
    return false;
  }
  double r = static_cast<double>(box.width()) / box.height();
  *ratio = r < 1.0 ? 1.0 / r : r;
  return true;
}

// Whether a dot leader ends next to the blob: it is then the end of a line
// of horizontal text.
bool BesideLeader(const BLOBNBOX *blob) {
  return blob->leader_on_left() || blob->leader_on_right();
}

} // namespace

bool FindingHorizontalText(PageSegMode mode, bool page_turned) {
  if (page_turned) {
    return OrientationMode(mode) || VertTextMode(mode);
  }
  return !VertTextMode(mode);
}

bool FindingVerticalText(PageSegMode mode, bool page_turned) {
  if (page_turned) {
    return !VertTextMode(mode);
  }
  return OrientationMode(mode) || VertTextMode(mode);
}

StrokeWidth::StrokeWidth(int gridsize, const ICOORD &bleft, const ICOORD &tright)
    : BlobGrid(gridsize, bleft, tright), grid_box_(bleft, tright), rotation_(1.0f, 0.0f) {}

StrokeWidth::~StrokeWidth() = default;

void StrokeWidth::InsertBlobs(TO_BLOCK *block) {
  InsertBlobList(&block->blobs);
  InsertBlobList(&block->large_blobs);
}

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
  gsearch.StartFullSearch();
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    SmoothNeighbourTypes(pageseg_mode, false, bbox);
  }
  for (int pass = 0; pass < 2; ++pass) {
    gsearch.StartFullSearch();
    while ((bbox = gsearch.NextFullSearch()) != nullptr) {
      SmoothNeighbourTypes(pageseg_mode, true, bbox);
    }
  }
}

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

int StrokeWidth::FindGoodNeighbour(BlobNeighbourDir dir, bool leaders, BLOBNBOX *blob) {
  if (dir < 0 || dir >= BND_COUNT) {
    return 0;
  }
  const TBOX &box = blob->bounding_box();
  bool debug = AlignedBlob::WithinTestRegion(2, box.left(), box.bottom());
  int width = box.width();
  int height = box.height();
  bool horizontal = DirHorizontal(dir);
  int size_across = horizontal ? height : width;
  int min_good_overlap = leaders ? 1 : size_across / 2;
  int min_decent_overlap = leaders ? 1 : size_across / 3;
  int search_pad =
      static_cast<int>(std::sqrt(static_cast<double>(width) * height) * kNeighbourSearchFactor);
  search_pad = std::max(search_pad, gridsize());
  TBOX search_box;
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
    int n_centre_x = (nbox.left() + nbox.right()) / 2;
    if (n_centre_x < blob->left_rule() || n_centre_x > blob->right_rule()) {
      if (debug) {
        tprintf("Beyond a rule line:");
        nbox.print();
      }
      continue;
    }
    if (n_min > 2 * min_size && n_max < max_size / 4) {
      ++line_trap_count;
    }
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
    if ((!TabFind::DifferentSizes(height, n_height) || !TabFind::DifferentSizes(width, n_width)) &&
        overlap >= min_good_overlap) {
      good = blob->MatchingStrokeWidth(*neighbour, kStrokeWidthFractionTolerance,
                                       kStrokeWidthConstantTolerance);
      factor = good ? 2.0 : 1.0;
    }
    double goodness = factor * overlap / std::max(gap, 1);
    if (debug) {
      tprintf("Goodness %g vs best %g, good %d:", goodness, best_goodness, good);
      nbox.print();
    }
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
  BLOBNBOX_CLIST neighbours;
  ListNeighbours(blob, &neighbours);
  int count = neighbours.length();
  if (count == 0) {
    blob->set_horz_possible(false);
    blob->set_vert_possible(false);
  } else if (count < 4) {
    blob->set_horz_possible(true);
    blob->set_vert_possible(true);
  } else {
    int h_count = 0;
    int v_count = 0;
    BLOBNBOX_C_IT it(&neighbours);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      BLOBNBOX *member = it.data();
      int h_min, h_max, v_min, v_max;
      member->MinMaxGapsClipped(&h_min, &h_max, &v_min, &v_max);
      if (debug) {
        tprintf("Gaps h %d..%d, v %d..%d:", h_min, h_max, v_min, v_max);
        member->bounding_box().print();
      }
      if (h_max < v_min || BesideLeader(member)) {
        ++h_count;
      } else if (v_max < h_min) {
        ++v_count;
      }
    }
    blob->set_horz_possible(true);
    blob->set_vert_possible(true);
    if (h_count > 2 * v_count) {
      blob->set_vert_possible(false);
    } else if (v_count > 2 * h_count) {
      blob->set_horz_possible(false);
    }
    if (debug) {
      tprintf("Horizontal votes %d, vertical votes %d\n", h_count, v_count);
    }
  }
  neighbours.shallow_clear();
  if (debug) {
    HandleClick(box.left() + 1, box.bottom() + 1);
  }
}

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
  BLOBNBOX_CLIST neighbours;
  ListNeighbours(blob, &neighbours);
  int pure_h_count = 0;
  int pure_v_count = 0;
  CountNeighbourTypes(&neighbours, &pure_h_count, &pure_v_count);
  neighbours.shallow_clear();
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

// Broken CJK characters and the vertical-text test.

void StrokeWidth::FindTextlineDirectionAndFixBrokenCJK(PageSegMode pageseg_mode, bool cjk_merge,
                                                       TO_BLOCK *input_block) {
  InsertBlobList(&input_block->blobs);
  InsertBlobList(&input_block->large_blobs);
  if (cjk_merge) {
    while (FixBrokenCJK(input_block)) {
    }
  }
  FindTextlineFlowDirection(pageseg_mode, false);
  Clear();
}

bool StrokeWidth::FixBrokenCJK(TO_BLOCK *block) {
  BLOBNBOX_LIST *blobs = &block->blobs;
  STATS size_stats(0, 5 * gridsize() - 1);
  BLOBNBOX_IT blob_it(blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    const TBOX &box = blob_it.data()->bounding_box();
    if (box.null_box()) {
      continue;
    }
    int width = box.width();
    int height = box.height();
    if (width <= kCJKAspectRatio * height && height < kCJKAspectRatio * width) {
      size_stats.add(height, 1);
    }
  }
  int char_size =
      size_stats.get_total() > 0 ? static_cast<int>(size_stats.ile(kCJKSizePercentile) + 0.5) : 0;
  int max_dist = static_cast<int>(char_size * kCJKMaxDistFraction);
  int max_size = static_cast<int>(char_size * kCJKMaxSizeFraction);
  auto has_outlines = [](const BLOBNBOX *blob) {
    return blob->cblob() != nullptr && !blob->cblob()->out_list()->empty();
  };
  int num_fixed = 0;
  BLOBNBOX_CLIST pieces;
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    if (!has_outlines(blob)) {
      continue;
    }
    TBOX bbox = blob->bounding_box();
    bool debug = AlignedBlob::WithinTestRegion(3, bbox.left(), bbox.bottom());
    if (debug) {
      tprintf("Checking for Broken CJK (max size=%d):", max_size);
      bbox.print();
    }
    AccumulateOverlaps(blob, debug, max_size, max_dist, &bbox, &pieces);
    if (pieces.empty()) {
      continue;
    }
    if (BadCJKAspect(bbox)) {
      if (debug) {
        tprintf("Bad final aspectratio:");
        bbox.print();
      }
      pieces.shallow_clear();
      continue;
    }
    if (pieces.length() > kCJKMaxPieces) {
      if (debug) {
        tprintf("Too many neighbours: %d\n", pieces.length());
      }
      pieces.shallow_clear();
      continue;
    }
    BLOBNBOX_C_IT n_it(&pieces);
    for (n_it.mark_cycle_pt(); !n_it.cycled_list(); n_it.forward()) {
      if (!blob->MatchingStrokeWidth(*n_it.data(), kCJKStrokeFraction, kCJKStrokeConstant)) {
        break;
      }
    }
    if (!n_it.cycled_list()) {
      if (debug) {
        tprintf("Bad stroke widths:");
        blob->bounding_box().print();
        tprintf("Stroke widths h=%g, v=%g\n", blob->horz_stroke_width(), blob->vert_stroke_width());
      }
      pieces.shallow_clear();
      continue;
    }
    RemoveBBox(blob);
    for (n_it.mark_cycle_pt(); !n_it.cycled_list(); n_it.forward()) {
      BLOBNBOX *piece = n_it.data();
      RemoveBBox(piece);
      piece->set_region_type(BRT_NOISE);
      blob->really_merge(piece);
      if (rotation_.x() != 1.0f || rotation_.y() != 0.0f) {
        blob->rotate_box(rotation_);
      }
    }
    InsertBBox(true, true, blob);
    ++num_fixed;
    if (debug) {
      tprintf("Done! Final box:");
      blob->bounding_box().print();
    }
    pieces.shallow_clear();
  }
  int num_remaining = 0;
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    if (has_outlines(blob_it.data())) {
      ++num_remaining;
    }
  }
  // The merged-away pieces have no outlines left: they go.
  block->DeleteUnownedNoise();
  return num_fixed > num_remaining * kBrokenCJKIterationFraction;
}

bool AcceptableCJKMerge(const TBOX &bbox, const TBOX &nbox, bool debug, int max_size, int max_dist,
                        int *x_gap, int *y_gap) {
  *x_gap = bbox.x_gap(nbox);
  *y_gap = bbox.y_gap(nbox);
  TBOX merged(nbox);
  merged += bbox;
  if (debug) {
    tprintf("gaps = %d, %d, merged_box:", *x_gap, *y_gap);
    merged.print();
  }
  if (*x_gap > max_dist || *y_gap > max_dist) {
    return false;
  }
  if (merged.width() > max_size || merged.height() > max_size) {
    return false;
  }
  double old_ratio;
  double new_ratio;
  if (!AspectRatio(bbox, &old_ratio) || !AspectRatio(merged, &new_ratio)) {
    return false;
  }
  return new_ratio <= old_ratio * kCJKAspectRatioIncrease;
}

void StrokeWidth::AccumulateOverlaps(const BLOBNBOX *not_this, bool debug, int max_size,
                                     int max_dist, TBOX *bbox, BLOBNBOX_CLIST *blobs) {
  // The nearest blob in each direction that failed the merge test.
  BLOBNBOX *nearests[BND_COUNT] = {};
  int x = (bbox->left() + bbox->right()) / 2;
  int y = (bbox->bottom() + bbox->top()) / 2;
  BlobGridSearch radsearch(this);
  radsearch.StartRadiusSearch(x, y, kCJKRadius);
  auto all_set = [&nearests]() {
    for (BLOBNBOX *nearest : nearests) {
      if (nearest == nullptr) {
        return false;
      }
    }
    return true;
  };
  BLOBNBOX *neighbour;
  while ((neighbour = radsearch.NextRadiusSearch()) != nullptr) {
    if (neighbour != not_this) {
      const TBOX &nbox = neighbour->bounding_box();
      int x_gap, y_gap;
      if (AcceptableCJKMerge(*bbox, nbox, debug, max_size, max_dist, &x_gap, &y_gap)) {
        *bbox += nbox;
        blobs->add_sorted(SortByBoxLeft<BLOBNBOX>, true, neighbour);
        if (debug) {
          tprintf("Added:");
          nbox.print();
        }
        // A grown box may now take a blob that failed before.
        for (int dir = 0; dir < BND_COUNT; ++dir) {
          if (nearests[dir] == nullptr) {
            continue;
          }
          const TBOX &near_box = nearests[dir]->bounding_box();
          if (AcceptableCJKMerge(*bbox, near_box, debug, max_size, max_dist, &x_gap, &y_gap)) {
            *bbox += near_box;
            blobs->add_sorted(SortByBoxLeft<BLOBNBOX>, true, nearests[dir]);
            if (debug) {
              tprintf("Added:");
              near_box.print();
            }
            nearests[dir] = nullptr;
            dir = -1;
          }
        }
      } else if (x_gap < 0 || y_gap < 0) {
        int dir;
        int dist;
        int nearest_dist = 0;
        if (y_gap >= x_gap) {
          dir = nbox.top() > bbox->top() ? BND_ABOVE : BND_BELOW;
          dist = y_gap;
          if (nearests[dir] != nullptr) {
            nearest_dist = nearests[dir]->bounding_box().y_gap(*bbox);
          }
        } else {
          dir = nbox.left() > bbox->left() ? BND_RIGHT : BND_LEFT;
          dist = x_gap;
          if (nearests[dir] != nullptr) {
            nearest_dist = nearests[dir]->bounding_box().x_gap(*bbox);
          }
        }
        if (nearests[dir] == nullptr || dist < nearest_dist) {
          nearests[dir] = neighbour;
        }
      }
    }
    if (all_set()) {
      break;
    }
  }
  // The grown character must not swallow part of a blob that did not fit.
  for (BLOBNBOX *nearest : nearests) {
    if (nearest == nullptr) {
      continue;
    }
    if (debug) {
      tprintf("Testing for overlap with:");
      nearest->bounding_box().print();
    }
    if (bbox->overlap(nearest->bounding_box())) {
      blobs->shallow_clear();
      if (debug) {
        tprintf("Final box overlaps nearest\n");
      }
      return;
    }
  }
}

void CollectHorizVertBlobs(BLOBNBOX_LIST *input_blobs, int *num_vertical_blobs,
                           int *num_horizontal_blobs, BLOBNBOX_CLIST *vertical_blobs,
                           BLOBNBOX_CLIST *horizontal_blobs, BLOBNBOX_CLIST *nondescript_blobs) {
  BLOBNBOX_C_IT v_it(vertical_blobs);
  BLOBNBOX_C_IT h_it(horizontal_blobs);
  BLOBNBOX_C_IT n_it(nondescript_blobs);
  BLOBNBOX_IT blob_it(input_blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    double ratio = 0.0;
    bool ok_shape = AspectRatio(blob->bounding_box(), &ratio) && ratio <= kMaxOsdAspectRatio;
    if (blob->UniquelyVertical()) {
      ++*num_vertical_blobs;
      if (ok_shape) {
        v_it.add_to_end(blob);
      }
    } else if (blob->UniquelyHorizontal()) {
      ++*num_horizontal_blobs;
      if (ok_shape) {
        h_it.add_to_end(blob);
      }
    } else if (ok_shape) {
      n_it.add_to_end(blob);
    }
  }
}

bool StrokeWidth::TestVerticalTextDirection(double vertical_x, TO_BLOCK *block,
                                            BLOBNBOX_CLIST *osd_blobs) {
  int vertical_boxes = 0;
  int horizontal_boxes = 0;
  BLOBNBOX_CLIST vertical_blobs;
  BLOBNBOX_CLIST horizontal_blobs;
  BLOBNBOX_CLIST nondescript_blobs;
  CollectHorizVertBlobs(&block->blobs, &vertical_boxes, &horizontal_boxes, &vertical_blobs,
                        &horizontal_blobs, &nondescript_blobs);
  CollectHorizVertBlobs(&block->large_blobs, &vertical_boxes, &horizontal_boxes, &vertical_blobs,
                        &horizontal_blobs, &nondescript_blobs);
  if (textord_debug_tabfind) {
    tprintf("TextDir hbox=%d vs vbox=%d, %dH, %dV, %dN osd blobs\n", horizontal_boxes,
            vertical_boxes, horizontal_blobs.length(), vertical_blobs.length(),
            nondescript_blobs.length());
  }
  int min_vert_boxes = static_cast<int>((horizontal_boxes + vertical_boxes) * vertical_x);
  bool result;
  if (osd_blobs != nullptr) {
    BLOBNBOX_C_IT osd_it(osd_blobs);
    osd_it.move_to_last();
    if (vertical_boxes == 0 && horizontal_boxes == 0) {
      osd_it.add_list_after(&nondescript_blobs);
      result = false;
    } else if (vertical_boxes < min_vert_boxes) {
      osd_it.add_list_after(&horizontal_blobs);
      result = false;
    } else {
      osd_it.add_list_after(&vertical_blobs);
      result = true;
    }
  } else {
    result = vertical_boxes >= min_vert_boxes;
  }
  vertical_blobs.shallow_clear();
  horizontal_blobs.shallow_clear();
  nondescript_blobs.shallow_clear();
  return result;
}

// Leaders and line residue.

void StrokeWidth::FindLeadersAndMarkNoise(TO_BLOCK *block, ColPartition_LIST *leader_parts) {
  InsertBlobList(&block->small_blobs);
  InsertBlobList(&block->noise_blobs);
  BlobGridSearch gsearch(this);
  BLOBNBOX *bbox;
  gsearch.StartFullSearch();
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    SetNeighbours(true, false, bbox);
  }
  ColPartition_IT part_it(leader_parts);
  gsearch.StartFullSearch();
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    if (bbox->flow() != BTFT_NONE) {
      continue;
    }
    if (bbox->neighbours(BND_RIGHT) == nullptr && bbox->neighbours(BND_LEFT) == nullptr) {
      continue;
    }
    auto *part = new ColPartition(BRT_UNKNOWN, ICOORD(0, 1));
    // Right neighbours lie strictly further right and left ones strictly
    // further left, so both walks end.
    for (BLOBNBOX *blob = bbox; blob != nullptr && blob->flow() == BTFT_NONE;
         blob = blob->neighbours(BND_RIGHT)) {
      part->AddBox(blob);
    }
    for (BLOBNBOX *blob = bbox->neighbours(BND_LEFT); blob != nullptr && blob->flow() == BTFT_NONE;
         blob = blob->neighbours(BND_LEFT)) {
      part->AddBox(blob);
    }
    if (part->MarkAsLeaderIfMonospaced()) {
      part_it.add_after_then_move(part);
    } else {
      delete part;
    }
  }
  // Small blobs that are no leader join the main list.
  BLOBNBOX_IT main_it(&block->blobs);
  main_it.move_to_last();
  BLOBNBOX_IT small_it(&block->small_blobs);
  for (small_it.mark_cycle_pt(); !small_it.cycled_list(); small_it.forward()) {
    BLOBNBOX *blob = small_it.data();
    if (blob->flow() != BTFT_LEADER) {
      if (blob->flow() == BTFT_NEIGHBOURS) {
        blob->set_flow(BTFT_NONE);
      }
      blob->ClearNeighbours();
      main_it.add_after_then_move(small_it.extract());
    }
  }
  // Leader blobs among the noise go to the small list.
  small_it.move_to_last();
  BLOBNBOX_IT noise_it(&block->noise_blobs);
  for (noise_it.mark_cycle_pt(); !noise_it.cycled_list(); noise_it.forward()) {
    BLOBNBOX *blob = noise_it.data();
    if (blob->flow() == BTFT_LEADER || blob->joined()) {
      small_it.add_after_then_move(noise_it.extract());
    } else if (blob->flow() == BTFT_NEIGHBOURS) {
      blob->set_flow(BTFT_NONE);
      blob->ClearNeighbours();
    }
  }
  Clear();
}

void StrokeWidth::MarkLeaderNeighbours(const ColPartition *part, LeftOrRight side) {
  const TBOX &part_box = part->bounding_box();
  BlobGridSearch blobsearch(this);
  blobsearch.StartLeftRightSearch(side == LR_LEFT ? part_box.left() : part_box.right(),
                                  part_box.bottom(), part_box.top());
  BLOBNBOX *best_blob = nullptr;
  int best_gap = 0;
  int max_gap = kLeaderReachCells * gridsize();
  BLOBNBOX *blob;
  while ((blob = blobsearch.NextLeftRightSearch(side == LR_LEFT)) != nullptr) {
    const TBOX &blob_box = blob->bounding_box();
    if (!blob_box.y_overlap(part_box)) {
      continue;
    }
    int x_gap = blob_box.x_gap(part_box);
    if (x_gap > max_gap) {
      break;
    }
    if (best_blob == nullptr || x_gap < best_gap) {
      best_blob = blob;
      best_gap = x_gap;
    }
  }
  if (best_blob != nullptr) {
    if (side == LR_LEFT) {
      best_blob->set_leader_on_right(true);
    } else {
      best_blob->set_leader_on_left(true);
    }
  }
}

void StrokeWidth::RemoveLineResidue(ColPartition_LIST *big_part_list) {
  BlobGridSearch gsearch(this);
  BLOBNBOX *bbox;
  gsearch.StartFullSearch();
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    TBOX box = bbox->bounding_box();
    if (box.null_box() || box.height() < kLineResidueAspectRatio * box.width()) {
      continue;
    }
    int padding = box.height() * kLineResiduePadRatio;
    TBOX search_box = PaddedBox(box, padding, padding);
    int max_height = 0;
    BlobGridSearch rsearch(this);
    rsearch.StartRectSearch(search_box);
    BLOBNBOX *neighbour;
    while ((neighbour = rsearch.NextRectSearch()) != nullptr) {
      if (neighbour != bbox) {
        max_height = std::max(max_height, static_cast<int>(neighbour->bounding_box().height()));
      }
    }
    if (AlignedBlob::WithinTestRegion(2, box.left(), box.bottom())) {
      tprintf("Max neighbour size=%d for candidate line box at:", max_height);
      box.print();
    }
    if (box.height() > kLineResidueSizeRatio * max_height) {
      ColPartition::MakeBigPartition(bbox, big_part_list);
    }
  }
}

// Leader partitions and rotation need the partition grid.

void StrokeWidth::CorrectForRotation(const FCOORD &rerotation, ColPartitionGrid *part_grid) {
  Init(part_grid->gridsize(), part_grid->bleft(), part_grid->tright());
  grid_box_ = TBOX(bleft(), tright());
  rotation_ = FCOORD(rerotation.x(), -rerotation.y());
}

void StrokeWidth::FindLeaderPartitions(TO_BLOCK *block, ColPartitionGrid *part_grid) {
  Clear();
  ColPartition_LIST leader_parts;
  FindLeadersAndMarkNoise(block, &leader_parts);
  InsertBlobList(&block->blobs);
  ColPartition_IT part_it(&leader_parts);
  for (part_it.mark_cycle_pt(); !part_it.cycled_list(); part_it.forward()) {
    ColPartition *part = part_it.extract();
    part->ClaimBoxes();
    MarkLeaderNeighbours(part, LR_LEFT);
    MarkLeaderNeighbours(part, LR_RIGHT);
    part_grid->InsertBBox(true, true, part);
  }
}

// Diacritics and noise.

void StrokeWidth::TestDiacritics(ColPartitionGrid *part_grid, TO_BLOCK *block) {
  BlobGrid small_grid(gridsize(), bleft(), tright());
  small_grid.InsertBlobList(&block->noise_blobs);
  small_grid.InsertBlobList(&block->blobs);
  int small_diacritics = 0;
  int medium_diacritics = 0;
  BLOBNBOX_IT small_it(&block->noise_blobs);
  for (small_it.mark_cycle_pt(); !small_it.cycled_list(); small_it.forward()) {
    BLOBNBOX *blob = small_it.data();
    if (blob->owner() == nullptr && !blob->IsDiacritic() && DiacriticBlob(&small_grid, blob)) {
      ++small_diacritics;
    }
  }
  BLOBNBOX_IT blob_it(&block->blobs);
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    BLOBNBOX *blob = blob_it.data();
    if (blob->IsDiacritic()) {
      small_it.add_to_end(blob_it.extract());
      continue;
    }
    ColPartition *part = blob->owner();
    bool stays = true;
    bool report = true;
    if (part == nullptr) {
      if (DiacriticBlob(&small_grid, blob)) {
        ++medium_diacritics;
        RemoveBBox(blob);
        small_it.add_to_end(blob_it.extract());
        stays = false;
      }
    } else if (!part->block_owned() && part->boxes_count() <= 2) {
      // A partition of one or two blobs that all qualify is dissolved.
      BLOBNBOX_C_IT box_it(part->boxes());
      for (box_it.mark_cycle_pt(); !box_it.cycled_list(); box_it.forward()) {
        if (!DiacriticBlob(&small_grid, box_it.data())) {
          break;
        }
      }
      if (box_it.cycled_list()) {
        for (box_it.mark_cycle_pt(); !box_it.cycled_list(); box_it.forward()) {
          BLOBNBOX *box = box_it.extract();
          box->set_owner(nullptr);
          RemoveBBox(box);
          ++medium_diacritics;
        }
        small_it.add_to_end(blob_it.extract());
        part_grid->RemoveBBox(part);
        delete part;
        stays = false;
      } else {
        report = false;
      }
    }
    if (stays && report) {
      const TBOX &box = blob->bounding_box();
      if (AlignedBlob::WithinTestRegion(2, box.left(), box.bottom())) {
        tprintf("Blob not available to be a diacritic at:");
        box.print();
      }
    }
  }
  if (textord_tabfind_show_strokewidths) {
    tprintf("Found %d small diacritics, %d medium\n", small_diacritics, medium_diacritics);
  }
}

bool StrokeWidth::DiacriticBlob(BlobGrid *small_grid, BLOBNBOX *small_blob) {
  BlobRegionType type = small_blob->region_type();
  if (BLOBNBOX::IsLineType(type) || BLOBNBOX::IsImageType(type) || type == BRT_VERT_TEXT) {
    return false;
  }
  TBOX small_box(small_blob->bounding_box());
  bool debug = AlignedBlob::WithinTestRegion(2, small_box.left(), small_box.bottom());
  if (debug) {
    tprintf("Testing blob for diacriticness at:");
    small_box.print();
  }
  int min_height = static_cast<int>(small_box.height() * kMinDiacriticBaseRatio);
  int x_margin = IntCastRounded(gridsize() * kDiacriticXMarginCells);
  int y_margin = IntCastRounded(gridsize() * kDiacriticYMarginCells);
  TBOX search_box = PaddedBox(small_box, x_margin, y_margin);
  BlobGridSearch rsearch(this);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(search_box);
  BLOBNBOX *best_x_blob = nullptr;
  int best_x_gap = 0;
  TBOX best_x_box;
  BLOBNBOX *best_y_blob = nullptr;
  int best_y_dist = 0;
  BLOBNBOX *neighbour;
  while ((neighbour = rsearch.NextRectSearch()) != nullptr) {
    BlobRegionType n_type = neighbour->region_type();
    if (BLOBNBOX::IsLineType(n_type) || BLOBNBOX::IsImageType(n_type) || neighbour == small_blob ||
        neighbour->owner() == small_blob->owner()) {
      continue;
    }
    const TBOX &nbox = neighbour->bounding_box();
    ColPartition *n_part = neighbour->owner();
    if (n_part == nullptr || n_part->IsVerticalType() ||
        (neighbour->flow() != BTFT_CHAIN && neighbour->flow() != BTFT_STRONG_CHAIN)) {
      if (debug) {
        tprintf("Neighbour not strong enough:");
        nbox.print();
      }
      continue;
    }
    if (nbox.height() < min_height) {
      if (debug) {
        tprintf("Neighbour not big enough:");
        nbox.print();
      }
      continue;
    }
    int x_gap = small_box.x_gap(nbox);
    int dist = projection_ != nullptr
                   ? projection_->DistanceOfBoxFromBox(small_box, nbox, true, denorm_, debug)
                   : 0;
    if (dist > kDiacriticDistanceRatio * n_part->median_height()) {
      if (debug) {
        tprintf("Neighbour with median size %d too far away:", n_part->median_height());
        nbox.print();
      }
      continue;
    }
    if (x_gap < 1) {
      // Above or below: the part of the neighbour within one diacritic
      // width either side is what it sits on.
      TBOX reduced = neighbour->BoundsWithinLimits(small_box.left() - small_box.width(),
                                                   small_box.right() + small_box.width());
      int y_gap = small_box.y_gap(reduced);
      if (best_x_blob == nullptr || y_gap < best_x_gap) {
        best_x_blob = neighbour;
        best_x_box = reduced;
        best_x_gap = y_gap;
      }
    } else if (!small_blob->ConfirmNoTabViolation(*neighbour)) {
      if (debug) {
        tprintf("Neighbour wrong side of a tab:");
        nbox.print();
      }
    } else if (best_y_blob == nullptr || dist < best_y_dist) {
      best_y_blob = neighbour;
      best_y_dist = dist;
    }
  }
  // The base's vertical range becomes the diacritic's base range.
  auto take_base = [&](BLOBNBOX *base, const TBOX &base_box, const char *how) {
    small_blob->set_base_char_range(base_box.top(), base_box.bottom());
    small_blob->set_base_char_blob(base);
    if (debug) {
      tprintf("DiacriticBlob OK! (%s:", how);
      small_box.print();
      base_box.print();
    }
  };
  if (best_x_blob != nullptr) {
    bool take_x = true;
    if (best_y_blob != nullptr) {
      const TBOX &y_box = best_y_blob->bounding_box();
      int overlap =
          std::min(y_box.top(), best_x_box.top()) - std::max(y_box.bottom(), best_x_box.bottom());
      if (overlap < y_box.height() / 2 && overlap < best_x_box.height() / 2) {
        take_x = false;
      }
    }
    if (take_x) {
      take_base(best_x_blob, best_x_box, "x-overlap");
      return true;
    }
  }
  if (best_y_blob != nullptr) {
    const TBOX &y_box = best_y_blob->bounding_box();
    bool filled = DiacriticXGapFilled(small_grid, small_box, y_box);
    bool blank = filled && NoNoiseInBetween(small_box, y_box);
    if (filled && blank) {
      take_base(best_y_blob, y_box, "y-overlap");
      return true;
    }
    if (debug) {
      tprintf("DiacriticBlob fails: x-gap %d, y-dist %d, gap filled %d, no noise %d:", best_x_gap,
              best_y_dist, filled, blank);
      small_box.print();
    }
    return false;
  }
  if (debug) {
    tprintf("DiacriticBlob fails: x-gap %d, no neighbour beside:", best_x_gap);
    small_box.print();
  }
  return false;
}

bool StrokeWidth::DiacriticXGapFilled(BlobGrid *grid, const TBOX &diacritic_box,
                                      const TBOX &base_box) {
  int max_gap = base_box.height();
  int occupied_left = base_box.left();
  int occupied_right = base_box.right();
  auto gap_to_diacritic = [&diacritic_box](int left, int right) {
    return std::max(left, static_cast<int>(diacritic_box.left())) -
           std::min(right, static_cast<int>(diacritic_box.right()));
  };
  int x_gap = gap_to_diacritic(occupied_left, occupied_right);
  // Each step shrinks the gap, so the walk ends.
  while (x_gap > max_gap) {
    TBOX search_box;
    if (occupied_right < diacritic_box.left()) {
      search_box =
          ClippedBox(occupied_right, base_box.bottom(), occupied_right + max_gap, base_box.top());
    } else {
      search_box =
          ClippedBox(occupied_left - max_gap, base_box.bottom(), occupied_left, base_box.top());
    }
    BlobGridSearch rsearch(grid);
    rsearch.StartRectSearch(search_box);
    BLOBNBOX *blob;
    int new_gap = x_gap;
    while ((blob = rsearch.NextRectSearch()) != nullptr) {
      const TBOX &box = blob->bounding_box();
      new_gap = gap_to_diacritic(box.left(), box.right());
      if (new_gap < x_gap) {
        occupied_left = std::min(occupied_left, static_cast<int>(box.left()));
        occupied_right = std::max(occupied_right, static_cast<int>(box.right()));
        break;
      }
    }
    if (blob == nullptr) {
      return false;
    }
    x_gap = gap_to_diacritic(occupied_left, occupied_right);
  }
  return true;
}

bool StrokeWidth::NoNoiseInBetween(const TBOX &box1, const TBOX &box2) const {
  // Outside grading there is no map, so nothing lies in between.
  if (nontext_map_ == nullptr) {
    return true;
  }
  return ImageFind::BlankImageInBetween(box1, box2, grid_box_, rotation_, nontext_map_);
}

void StrokeWidth::MergeDiacritics(TO_BLOCK *block, ColPartitionGrid *part_grid) {
  BLOBNBOX_IT small_it(&block->noise_blobs);
  for (small_it.mark_cycle_pt(); !small_it.cycled_list(); small_it.forward()) {
    BLOBNBOX *blob = small_it.data();
    BLOBNBOX *base = blob->base_char_blob();
    if (base == nullptr) {
      continue;
    }
    ColPartition *part = base->owner();
    if (part != nullptr && !part->block_owned() && blob->owner() == nullptr &&
        blob->IsDiacritic()) {
      part_grid->RemoveBBox(part);
      part->AddBox(blob);
      blob->set_owner(part);
      blob->set_region_type(part->blob_type());
      blob->set_flow(part->flow());
      part_grid->InsertBBox(true, true, part);
    }
    blob->set_base_char_blob(nullptr);
  }
}

bool StrokeWidth::DetectAndRemoveNoise(int pre_overlap, const TBOX &grid_box, TO_BLOCK *block,
                                       ColPartitionGrid *part_grid,
                                       BLOBNBOX_LIST *diacritic_blobs) {
  ColPartitionGrid *noise_grid = nullptr;
  int post_overlap = part_grid->ComputeTotalOverlap(&noise_grid);
  if (noise_grid == nullptr) {
    return false;
  }
  int base_overlap = pre_overlap == 0 ? 1 : pre_overlap;
  bool noisy = post_overlap > kNoiseOverlapGrowthFactor * base_overlap &&
               post_overlap > grid_box.area() * kNoiseOverlapAreaFactor;
  if (noisy) {
    part_grid->DeleteNonLeaderParts();
    BLOBNBOX_IT blob_it(&block->noise_blobs);
    BLOBNBOX_IT diacritic_it(diacritic_blobs);
    diacritic_it.move_to_last();
    for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
      BLOBNBOX *blob = blob_it.data();
      blob->ClearNeighbours();
      if (!blob->IsDiacritic() || blob->owner() != nullptr) {
        continue;
      }
      TBOX search_box = PaddedBox(blob->bounding_box(), gridsize(), gridsize());
      ColPartitionGridSearch rsearch(noise_grid);
      rsearch.StartRectSearch(search_box);
      if (rsearch.NextRectSearch() != nullptr) {
        // The diacritic leaves the page for the caller's list, which owns it
        // and its outlines from now on.
        blob->set_owns_cblob(true);
        blob->compute_bounding_box();
        diacritic_it.add_after_then_move(blob_it.extract());
      }
    }
  }
  noise_grid->DeleteParts();
  delete noise_grid;
  return noisy;
}

// Initial partitions from chains of neighbours.

void StrokeWidth::GradeBlobsIntoPartitions(PageSegMode pageseg_mode, const FCOORD &rerotation,
                                           TO_BLOCK *block, Image nontext_pix, const DENORM *denorm,
                                           bool cjk_script, TextlineProjection *projection,
                                           BLOBNBOX_LIST *diacritic_blobs,
                                           ColPartitionGrid *part_grid,
                                           ColPartition_LIST *big_parts, const FCOORD &deskew) {
  nontext_map_ = nontext_pix;
  projection_ = projection;
  denorm_ = denorm;
  deskew_ = deskew;
  Clear();
  InsertBlobs(block);
  if (cjk_script) {
    FixBrokenCJK(block);
  }
  FindTextlineFlowDirection(pageseg_mode, false);
  projection_->ConstructProjection(block, rerotation, nontext_map_);
  projection_->MoveNonTextlineBlobs(&block->blobs, &block->noise_blobs);
  projection_->MoveNonTextlineBlobs(&block->small_blobs, &block->noise_blobs);
  // The line trap is armed once the stray blobs are gone.
  Clear();
  InsertBlobs(block);
  FindTextlineFlowDirection(pageseg_mode, true);
  int result = FindInitialPartitions(pageseg_mode, rerotation, true, block, diacritic_blobs,
                                     part_grid, big_parts, nullptr);
  if (result == 2) {
    tprintf("Detected %d diacritics\n", diacritic_blobs->length());
    Clear();
    InsertBlobs(block);
    FindTextlineFlowDirection(pageseg_mode, true);
    FindInitialPartitions(pageseg_mode, rerotation, false, block, diacritic_blobs, part_grid,
                          big_parts, nullptr);
  }
  nontext_map_ = nullptr;
  projection_ = nullptr;
  denorm_ = nullptr;
  deskew_ = FCOORD(1.0f, 0.0f);
}

int StrokeWidth::FindInitialPartitions(PageSegMode pageseg_mode, const FCOORD &rerotation,
                                       bool find_problems, TO_BLOCK *block,
                                       BLOBNBOX_LIST *diacritic_blobs, ColPartitionGrid *part_grid,
                                       ColPartition_LIST *big_parts, FCOORD * /*skew_angle*/) {
  if (FindingVerticalText(pageseg_mode)) {
    FindVerticalTextChains(part_grid);
  }
  if (FindingHorizontalText(pageseg_mode)) {
    FindHorizontalTextChains(part_grid);
  }
  part_grid->SplitOverlappingPartitions(big_parts, deskew_);
  EasyMerges(part_grid);
  RemoveLargeUnusedBlobs(block, part_grid, big_parts);
  TBOX grid_box(bleft(), tright());
  SmoothToFixedPoint(part_grid, BTFT_CHAIN, grid_box, rerotation);
  SmoothToFixedPoint(part_grid, BTFT_NEIGHBOURS, grid_box, rerotation);
  int pre_overlap = part_grid->ComputeTotalOverlap(nullptr);
  TestDiacritics(part_grid, block);
  MergeDiacritics(block, part_grid);
  if (find_problems && diacritic_blobs != nullptr &&
      DetectAndRemoveNoise(pre_overlap, grid_box, block, part_grid, diacritic_blobs)) {
    return 2;
  }
  PartitionRemainingBlobs(pageseg_mode, part_grid);
  part_grid->SplitOverlappingPartitions(big_parts, deskew_);
  EasyMerges(part_grid);
  SmoothToFixedPoint(part_grid, BTFT_CHAIN, grid_box, rerotation);
  SmoothToFixedPoint(part_grid, BTFT_NEIGHBOURS, grid_box, rerotation);
  SmoothToFixedPoint(part_grid, BTFT_STRONG_CHAIN, grid_box, rerotation);
  return 0;
}

void StrokeWidth::SmoothToFixedPoint(ColPartitionGrid *part_grid, BlobTextFlowType source_type,
                                     const TBOX &grid_box, const FCOORD &rerotation) {
  while (part_grid->GridSmoothNeighbours(source_type, nontext_map_, grid_box, rerotation)) {
  }
}

void StrokeWidth::FindVerticalTextChains(ColPartitionGrid *part_grid) {
  FindTextChains(true, part_grid);
}

void StrokeWidth::FindHorizontalTextChains(ColPartitionGrid *part_grid) {
  FindTextChains(false, part_grid);
}

void StrokeWidth::FindTextChains(bool vertical, ColPartitionGrid *part_grid) {
  // A vertical chain on a page as scanned is vertical text (mode 5); on a
  // turned page it is ordinary text (mode 4), and the other way round for
  // horizontal chains.
  bool chain_vert_mode = vertical != PageTurned();
  auto chain_mode =
      static_cast<PageSegMode>(chain_vert_mode ? kModeSingleBlockVertText : kModeSingleColumn);
  BlobNeighbourDir forward_dir = vertical ? BND_ABOVE : BND_RIGHT;
  BlobNeighbourDir back_dir = DirOtherWay(forward_dir);
  auto may_join = [vertical](const BLOBNBOX *blob) {
    return blob->owner() == nullptr &&
           !(vertical ? blob->UniquelyHorizontal() : blob->UniquelyVertical());
  };
  BlobGridSearch gsearch(this);
  gsearch.StartFullSearch();
  BLOBNBOX *bbox;
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    if (bbox->owner() != nullptr ||
        !(vertical ? bbox->UniquelyVertical() : bbox->UniquelyHorizontal())) {
      continue;
    }
    BLOBNBOX *next = bbox->neighbours(forward_dir);
    if (next == nullptr || !may_join(next) || next->neighbours(back_dir) != bbox) {
      continue;
    }
    auto *part = new ColPartition(vertical ? BRT_VERT_TEXT : BRT_TEXT, ICOORD(0, 1));
    part->AddBox(bbox);
    // Neighbours in one direction lie strictly further that way, so both
    // walks end.
    for (BlobNeighbourDir dir : {forward_dir, back_dir}) {
      BlobNeighbourDir other_way = DirOtherWay(dir);
      BLOBNBOX *blob = bbox;
      while ((next = blob->neighbours(dir)) != nullptr && may_join(next) &&
             next->neighbours(other_way) == blob) {
        part->AddBox(next);
        blob = next;
      }
    }
    CompletePartition(chain_mode, part, part_grid);
  }
}

void StrokeWidth::CompletePartition(PageSegMode pageseg_mode, ColPartition *part,
                                    ColPartitionGrid *part_grid) {
  part->ComputeLimits();
  const TBOX &box = part->bounding_box();
  bool debug = AlignedBlob::WithinTestRegion(2, box.left(), box.bottom());
  // Rated along the lines, which on a turned page climb across a level box.
  int value = projection_ != nullptr
                  ? projection_->EvaluateTurnedColPartition(*part, denorm_, deskew_, debug)
                  : 0;
  if (value > 0 && !FindingHorizontalText(pageseg_mode)) {
    value = part->IsSingleton() ? 0 : -2;
  }
  if (value < 0 && !FindingVerticalText(pageseg_mode)) {
    value = part->IsSingleton() ? 0 : 2;
  }
  if (value >= -1 && value <= 1 && part->IsSingleton() && FindingHorizontalText(pageseg_mode) &&
      BesideLeader(BLOBNBOX_C_IT(part->boxes()).data())) {
    // A lone character at the end of a dot leader, such as a one-digit page
    // number, makes no chain and rates as undecided, yet it is text of the
    // leader's line.
    value = 2;
  }
  part->SetRegionAndFlowTypesFromProjectionValue(value);
  part->ClaimBoxes();
  part_grid->InsertBBox(true, true, part);
}

void StrokeWidth::MakePartitionsFromCellList(PageSegMode pageseg_mode, bool single_blob,
                                             ColPartitionGrid *part_grid,
                                             BLOBNBOX_CLIST *cell_list) {
  if (cell_list->empty()) {
    return;
  }
  BLOBNBOX_C_IT cell_it(cell_list);
  if (single_blob) {
    for (cell_it.mark_cycle_pt(); !cell_it.cycled_list(); cell_it.forward()) {
      BLOBNBOX *bbox = cell_it.data();
      auto *part = new ColPartition(bbox->region_type(), ICOORD(0, 1));
      part->set_flow(bbox->flow());
      part->AddBox(bbox);
      CompletePartition(pageseg_mode, part, part_grid);
    }
  } else {
    BLOBNBOX *first = cell_it.data();
    auto *part = new ColPartition(first->region_type(), ICOORD(0, 1));
    part->set_flow(first->flow());
    for (cell_it.mark_cycle_pt(); !cell_it.cycled_list(); cell_it.forward()) {
      part->AddBox(cell_it.data());
    }
    CompletePartition(pageseg_mode, part, part_grid);
  }
  cell_list->shallow_clear();
}

void StrokeWidth::PartitionRemainingBlobs(PageSegMode pageseg_mode, ColPartitionGrid *part_grid) {
  BlobGridSearch gsearch(this);
  gsearch.StartFullSearch();
  BLOBNBOX_CLIST cell_list;
  BLOBNBOX_C_IT cell_it(&cell_list);
  int prev_grid_x = -1;
  int prev_grid_y = -1;
  bool all_nontext = true;
  BLOBNBOX *bbox;
  while ((bbox = gsearch.NextFullSearch()) != nullptr) {
    int grid_x = gsearch.GridX();
    int grid_y = gsearch.GridY();
    if (grid_x != prev_grid_x || grid_y != prev_grid_y) {
      MakePartitionsFromCellList(pageseg_mode, all_nontext, part_grid, &cell_list);
      cell_it.set_to_list(&cell_list);
      prev_grid_x = grid_x;
      prev_grid_y = grid_y;
      all_nontext = true;
    }
    if (bbox->owner() == nullptr) {
      cell_it.add_to_end(bbox);
      if (bbox->flow() != BTFT_NONTEXT) {
        all_nontext = false;
      }
    }
  }
  MakePartitionsFromCellList(pageseg_mode, all_nontext, part_grid, &cell_list);
}

void StrokeWidth::RemoveLargeUnusedBlobs(TO_BLOCK *block, ColPartitionGrid * /*part_grid*/,
                                         ColPartition_LIST *big_parts) {
  BLOBNBOX_IT large_it(&block->large_blobs);
  for (large_it.mark_cycle_pt(); !large_it.cycled_list(); large_it.forward()) {
    BLOBNBOX *blob = large_it.data();
    if (blob->owner() == nullptr) {
      ColPartition::MakeBigPartition(blob, big_parts);
    }
  }
}

void StrokeWidth::EasyMerges(ColPartitionGrid *part_grid) {
  part_grid->Merges(
      [this](ColPartition *part, TBOX *box) { return OrientationSearchBox(part, box); },
      [this](const ColPartition *p1, const ColPartition *p2) { return ConfirmEasyMerge(p1, p2); });
}

bool StrokeWidth::OrientationSearchBox(ColPartition *part, TBOX *box) {
  if (box->null_box()) {
    return true;
  }
  if (part->IsVerticalType()) {
    int width = box->width();
    *box = ClippedBox(box->left(), box->bottom() - width, box->right(), box->top() + width);
  } else {
    int height = box->height();
    *box = ClippedBox(box->left() - height, box->bottom(), box->right() + height, box->top());
  }
  return true;
}

bool StrokeWidth::ConfirmEasyMerge(const ColPartition *p1, const ColPartition *p2) {
  ASSERT_HOST(p1 != nullptr && p2 != nullptr);
  ASSERT_HOST(!p1->IsEmpty() && !p2->IsEmpty());
  if ((p1->flow() == BTFT_NONTEXT && p2->flow() > BTFT_NEIGHBOURS) ||
      (p1->flow() >= BTFT_CHAIN && p2->flow() == BTFT_NONTEXT)) {
    return false;
  }
  const TBOX &box1 = p1->bounding_box();
  const TBOX &box2 = p2->bounding_box();
  int x_overlap = std::min(box1.right(), box2.right()) - std::max(box1.left(), box2.left());
  int y_overlap = std::min(box1.top(), box2.top()) - std::max(box1.bottom(), box2.bottom());
  int min_width = std::min(box1.width(), box2.width());
  int min_height = std::min(box1.height(), box2.height());
  bool mostly_overlapping = 2 * x_overlap >= min_width && 2 * y_overlap >= min_height;
  bool any_singleton = p1->IsSingleton() || p2->IsSingleton();
  if ((p1->IsVerticalType() || p2->IsVerticalType()) &&
      std::max(p1->median_left(), p2->median_left()) >=
          std::min(p1->median_right(), p2->median_right())) {
    // Side by side vertical lines do not merge unless one is a lone blob
    // lying mostly over the other.
    if (!any_singleton || !mostly_overlapping) {
      return false;
    }
  }
  auto horizontal_type = [](const ColPartition *part) {
    return part->blob_type() == BRT_TEXT || part->blob_type() == BRT_HLINE;
  };
  if ((horizontal_type(p1) || horizontal_type(p2)) &&
      (p1->median_bottom() == INT32_MAX || p2->median_bottom() == INT32_MAX ||
       std::max(p1->median_bottom(), p2->median_bottom()) >=
           std::min(p1->median_top(), p2->median_top()))) {
    // Lines one over the other merge only through a lone blob: a diacritic
    // or a piece lying mostly over the other.
    if (!any_singleton) {
      return false;
    }
    if (!mostly_overlapping && !p1->OKDiacriticMerge(*p2, false) &&
        !p2->OKDiacriticMerge(*p1, false)) {
      return false;
    }
  }
  if (!p1->ConfirmNoTabViolation(*p2)) {
    return false;
  }
  if (p1->flow() > BTFT_NONTEXT || p2->flow() > BTFT_NONTEXT) {
    return NoNoiseInBetween(box1, box2);
  }
  return true;
}

} // namespace zorvangel
