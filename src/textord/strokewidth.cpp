// The stroke-width analysis: neighbours and text-line flow, broken CJK
// characters, the vertical-text test, leaders and line residue. Its
// parameters are defined here, with the module that reads them.
#include "strokewidth.h"

#include <algorithm>
#include <cmath>

#include "aligned_runs.h"
#include "colpartition.h"
#include "params.h"
#include "statistc.h"
#include "tab_finder.h"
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
// The limit leaves out the blob the pieces are joined to, so a character may come from eight
// blobs.
const int kCJKMaxPieces = 7;
const double kCJKAspectRatioIncrease = 1.0625;
const double kCJKStrokeFraction = 0.25;
const double kCJKStrokeConstant = 2.0;
const int kCJKRadius = 2;
// Blobs with a ratio of sides up to this are usable for orientation.
const double kMaxOsdAspectRatio = 2.0;
// Gap limit between a leader and the blob at its end, in cells.
const int kLeaderReachCells = 2;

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
  // The blob itself gets into the list when a neighbour points back at it, and then has a vote of
  // its own. The unique insertion keeps the length a count of different blobs.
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

// Adds to the counts, so the caller must zero them first. A blob that is uniquely neither adds to
// neither.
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

// Cuts the links on this blob alone; neighbours that point to it keep theirs.
void RemovePair(BLOBNBOX *blob, BlobNeighbourDir dir1, BlobNeighbourDir dir2) {
  blob->set_neighbours(dir1, nullptr, false);
  blob->set_neighbours(dir2, nullptr, false);
}

// True when the box is not null and its sides differ by more than the CJK
// aspect limit either way.
bool BadCJKAspect(const TBOX &box) {
  // A box of 40 by 50 just passes, since 1.25 * 40 is 50; 40 by 51 is bad.
  return box.width() > kCJKAspectRatio * box.height() ||
         box.height() > kCJKAspectRatio * box.width();
}

// The ratio of the longer side to the shorter, at least 1; a null box has
// none.
bool AspectRatio(const TBOX &box, double *ratio) {
  // Callers must test the result first, since a null box leaves ratio unwritten. A box of 10 by 40
  // gives 0.25 and so 4.
  if (box.null_box()) {
    return false;
  }
  double r = static_cast<double>(box.width()) / box.height();
  *ratio = r < 1.0 ? 1.0 / r : r;
  return true;
}

} // namespace

// On a turned page the two directions change places, so this gives the answer FindingVerticalText
// gives for the page as scanned. On an unturned page mode 5 excludes horizontal text, while modes
// 0 to 3 and 12 allow both directions.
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

// Works in passes over a grid the caller has filled: links, removal of clearly wrong links, a
// direction for each blob from its surroundings, then smoothing by majority. The direction pass
// reads the links of neighbours and of their neighbours, so all links must be final before it
// starts.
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
  // The first smoothing touches just the blobs that are still open to both directions; the two
  // passes after it may also turn round blobs already decided, as reset_all is set.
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

// Line traps are added up over the four directions, and one is enough to make the blob a rule line
// when the trap is active. A box as wide as high becomes a vertical line.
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

// Looks at the blobs within reach on one side and links the best, scored by overlap divided by gap
// and doubled when sizes and stroke widths agree. For a valid direction the link is written in any
// case, so a search without result clears an older one. Returns the number of line traps met,
// whether or not those blobs were fit to be neighbours.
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
  // A blob of 10 by 40 has a mean side of 20 and so a reach of 50; the reach is at least one grid
  // cell.
  int search_pad =
      static_cast<int>(std::sqrt(static_cast<double>(width) * height) * kNeighbourSearchFactor);
  search_pad = std::max(search_pad, gridsize());
  // Grows on one side only. The blob's own area stays inside, so blobs that do not lie on the
  // searched side may turn up and have to be rejected below.
  TBOX search_box = box;
  switch (dir) {
    case BND_LEFT:
      search_box.set_left(search_box.left() - search_pad);
      break;
    case BND_RIGHT:
      search_box.set_right(search_box.right() + search_pad);
      break;
    case BND_BELOW:
      search_box.set_bottom(search_box.bottom() - search_pad);
      break;
    case BND_ABOVE:
      search_box.set_top(search_box.top() + search_pad);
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
    // Stouter than twice this blob's thickness yet under a quarter of its length. For a line of
    // 100 by 3, a letter of 10 by 12 counts: 10 > 6 and 12 < 25. Counting comes before the tests
    // that may reject the letter.
    if (n_min > 2 * min_size && n_max < max_size / 4) {
      ++line_trap_count;
    }
    // Both tests must fail: a neighbour with a very different long side is kept if its side across
    // the search is alike.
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
      // A flat neighbour wholly within the blob's height is measured by its width. A dash of 20 by
      // 4 beside a letter 30 high overlaps by 4 but counts as 20, which passes the limit of 10.
      perp_overlap =
          (!nbox.null_box() && n_height == overlap && n_width > n_height) ? n_width : overlap;
      // How far the neighbour reaches past the blob on the searched side; less its own width this
      // leaves the gap, negative where the boxes overlap.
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
    // beyond must be at least 1, which lets a walk along one direction move strictly outward and
    // end. The second test drops boxes that overlap more along the search than across it, as with
    // overlap 5 and gap -8.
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
    // Touching and overlapping boxes count as a gap of 1, which avoids a division by zero. A good
    // neighbour with overlap 12 and gap 3 scores 8 and beats a plain one with the same overlap at
    // gap 2, which scores 6.
    double goodness = factor * overlap / std::max(gap, 1);
    if (debug) {
      tprintf("Goodness %g vs best %g, good %d:", goodness, best_goodness, good);
      nbox.print();
    }
    // On a tie the first blob found stays. With best_goodness starting at 0, a blob without
    // positive overlap cannot win.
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
  // Shape counts only when both sides exceed three stroke widths, which keeps out dashes and
  // single strokes. At stroke 5, a box of 200 by 40 is more than four times as wide as high and
  // loses its links above and below.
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
  // The horizontal links must be both close and clearly closer than the vertical ones. With a grid
  // of 20, sideways gaps of at most 4 and gaps of at least 15 up and down pass: 4 + 10 < 15 and 4
  // < 5. A leader on either side decides for horizontal by itself.
  if ((h_max + half < v_min && h_max < quarter) || blob->leader_on_left() ||
      blob->leader_on_right()) {
    RemovePair(blob, BND_BELOW, BND_ABOVE);
  } else if (v_max + half < h_min && v_max < quarter) {
    RemovePair(blob, BND_LEFT, BND_RIGHT);
  }
}

// Lets the blobs around this one vote with their gaps. It reads links up to two steps away and
// those blobs' own gaps, so the links must all be set before the pass.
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
  // Without neighbours neither direction is possible; with one to three there are too few votes
  // and both stay open.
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
      // A member votes for horizontal when even its widest sideways gap is smaller than its
      // narrowest gap up or down, or when a leader adjoins it.
      if (h_max < v_min || member->leader_on_left() || member->leader_on_right()) {
        ++h_count;
      } else if (v_max < h_min) {
        ++v_count;
      }
    }
    blob->set_horz_possible(true);
    blob->set_vert_possible(true);
    // One side needs more than twice the votes of the other: 7 to 3 rules out vertical, 6 to 3
    // leaves both open.
    if (h_count > 2 * v_count) {
      blob->set_vert_possible(false);
    } else if (v_count > 2 * h_count) {
      blob->set_horz_possible(false);
    }
    if (debug) {
      tprintf("Horizontal votes %d, vertical votes %d\n", h_count, v_count);
    }
  }
  // The list only refers to the blobs, so it is emptied without deleting them.
  neighbours.shallow_clear();
  if (debug) {
    HandleClick(box.left() + 1, box.bottom() + 1);
  }
}

// Replaces the blob's direction by the majority among its neighbours and theirs. The flags change
// in place, so blobs later in the same pass already see the new ones.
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
  // A tie changes nothing, and neither does a majority for a direction the page mode excludes.
  if (pure_h_count > pure_v_count && FindingHorizontalText(pageseg_mode)) {
    blob->set_vert_possible(false);
    blob->set_horz_possible(true);
  } else if (pure_v_count > pure_h_count && FindingVerticalText(pageseg_mode)) {
    blob->set_horz_possible(false);
    blob->set_vert_possible(true);
  }
}

// Prints the blob at a point with its neighbours and gaps. The flow passes also call it, for blobs
// in the test region.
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
      // Close to the stroke width of a long thin shape: 4 by 100 has area 400 and perimeter 208,
      // which gives about 3.8.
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
    // Each round that asks for another has merged at least one character, so the number of blobs
    // falls and the loop ends.
    while (FixBrokenCJK(input_block)) {
    }
  }
  // Runs after the repair, so that links go to whole characters and not to pieces that no longer
  // exist.
  FindTextlineFlowDirection(pageseg_mode, false);
  Clear();
}

// One round of repair on blobs already in the grid. The usual character size comes from boxes that
// are nearly square; each blob then gathers pieces around it, and the group is merged if its
// shape, number of pieces and stroke widths fit. True asks for another round.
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
  // Without a nearly square box the size is 0, and so are both limits below, which rules out
  // merges of boxes with any extent. A size of 40 gives a distance of 10 and a box limit of 50.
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
      // The list is used again for the next blob, so each rejection must empty it.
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
    // The box changes in the merge, and the grid files a blob by its box; so the blob is taken out
    // before and put back after.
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
  // With 100 blobs left, 13 merges ask for another round and 12 do not, as the limit is 12.5. The
  // count above is taken before the deletion but leaves out emptied pieces.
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

// Grows bbox around the starting blob and lists what it took in. Blobs that did not fit are
// remembered, the nearest per direction, and tried again after each growth. An empty list means
// that nothing was taken or that the result was refused; bbox may have grown even so, and the
// caller must not use it then.
void StrokeWidth::AccumulateOverlaps(const BLOBNBOX *not_this, bool debug, int max_size,
                                     int max_dist, TBOX *bbox, BLOBNBOX_CLIST *blobs) {
  // The nearest blob in each direction that failed the merge test.
  BLOBNBOX *nearests[BND_COUNT] = {};
  int x = (bbox->left() + bbox->right()) / 2;
  int y = (bbox->bottom() + bbox->top()) / 2;
  BlobGridSearch radsearch(this);
  radsearch.StartRadiusSearch(x, y, kCJKRadius);
  auto all_set = [&nearests]() {
    // With a blob that does not fit in all four directions, the character is hemmed in and the
    // search can stop.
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
            // The slot is freed and the scan starts over at direction 0, as the loop's increment
            // follows. Each restart empties a slot, so there are at most four in a row.
            nearests[dir] = nullptr;
            dir = -1;
          }
        }
      } else if (x_gap < 0 || y_gap < 0) {
        int dir;
        int dist;
        int nearest_dist = 0;
        // The larger gap tells the direction: a y gap of 5 with an x gap of -20 puts the blob
        // above or below. Diagonal blobs, with neither gap negative, do not get here.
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

// Adds to the counts and lists, so it can be run over several blob lists in turn. The counts take
// in every uniquely directed blob, whatever its shape; the lists hold just those with sides no
// more than 2 to 1.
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
  // With 30 vertical and 50 horizontal blobs and vertical_x at 0.5, 40 vertical ones are needed
  // and the text is horizontal. Exactly reaching the limit counts as vertical.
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
  // The links should join small and noise blobs to each other, so the grid must hold no other
  // blobs on entry.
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
    // Starts one step to the left, since the first walk has already added bbox itself.
    for (BLOBNBOX *blob = bbox->neighbours(BND_LEFT); blob != nullptr && blob->flow() == BTFT_NONE;
         blob = blob->neighbours(BND_LEFT)) {
      part->AddBox(blob);
    }
    if (part->MarkAsLeaderIfMonospaced()) {
      // The caller's list takes over the leader; a chain that is none is deleted here, and its
      // blobs stay in their lists.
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
      // This flow mark and the links serve the leader search alone and are dropped before the blob
      // joins the main list.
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
    // Joined noise blobs move to the small list as well; the other noise stays where it is.
    if (blob->flow() == BTFT_LEADER || blob->joined()) {
      small_it.add_after_then_move(noise_it.extract());
    } else if (blob->flow() == BTFT_NEIGHBOURS) {
      blob->set_flow(BTFT_NONE);
      blob->ClearNeighbours();
    }
  }
  Clear();
}

// Marks the blob next to one end of a leader, if there is one within two grid cells.
// SimplifyObviousNeighbours and SetNeighbourFlows take the mark as a sign of horizontal text, so
// it has to be set before the flow is found.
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
    // Ending here counts on the search moving away from the leader; a nearer blob met later still
    // replaces the best.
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

// Picks out tall thin blobs that stand out above all that surrounds them. Only upright boxes are
// looked at, at least eight times as high as wide.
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
    TBOX search_box = box;
    search_box.pad(padding, padding);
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
    // A height of 40 needs neighbours of at most 22, since 1.75 * 22 is 38.5. Without neighbours
    // max_height is 0 and the blob is always taken.
    if (box.height() > kLineResidueSizeRatio * max_height) {
      ColPartition::MakeBigPartition(bbox, big_part_list);
    }
  }
}

// Not yet built: these stop with an assertion until the partition code lands.
void StrokeWidth::CorrectForRotation(const FCOORD &, ColPartitionGrid *) {
  ASSERT_HOST(false);
}
void StrokeWidth::FindLeaderPartitions(TO_BLOCK *, ColPartitionGrid *) {
  ASSERT_HOST(false);
}
void StrokeWidth::TestDiacritics(ColPartitionGrid *, TO_BLOCK *) {
  ASSERT_HOST(false);
}
bool StrokeWidth::DiacriticBlob(BlobGrid *, BLOBNBOX *) {
  ASSERT_HOST(false);
  return false;
}
bool StrokeWidth::DiacriticXGapFilled(BlobGrid *, const TBOX &, const TBOX &) {
  ASSERT_HOST(false);
  return false;
}
bool StrokeWidth::NoNoiseInBetween(const TBOX &, const TBOX &) const {
  ASSERT_HOST(false);
  return false;
}
void StrokeWidth::MergeDiacritics(TO_BLOCK *, ColPartitionGrid *) {
  ASSERT_HOST(false);
}
bool StrokeWidth::DetectAndRemoveNoise(int, const TBOX &, TO_BLOCK *, ColPartitionGrid *,
                                       BLOBNBOX_LIST *) {
  ASSERT_HOST(false);
  return false;
}
void StrokeWidth::GradeBlobsIntoPartitions(PageSegMode, const FCOORD &, TO_BLOCK *, Image,
                                           const DENORM *, bool, TextlineProjection *,
                                           BLOBNBOX_LIST *, ColPartitionGrid *,
                                           ColPartition_LIST *) {
  ASSERT_HOST(false);
}
int StrokeWidth::FindInitialPartitions(PageSegMode, const FCOORD &, bool, TO_BLOCK *,
                                       BLOBNBOX_LIST *, ColPartitionGrid *, ColPartition_LIST *,
                                       FCOORD *) {
  ASSERT_HOST(false);
  return 0;
}
void StrokeWidth::FindVerticalTextChains(ColPartitionGrid *) {
  ASSERT_HOST(false);
}
void StrokeWidth::FindHorizontalTextChains(ColPartitionGrid *) {
  ASSERT_HOST(false);
}
void StrokeWidth::CompletePartition(PageSegMode, ColPartition *, ColPartitionGrid *) {
  ASSERT_HOST(false);
}
void StrokeWidth::MakePartitionsFromCellList(PageSegMode, bool, ColPartitionGrid *,
                                             BLOBNBOX_CLIST *) {
  ASSERT_HOST(false);
}
void StrokeWidth::PartitionRemainingBlobs(PageSegMode, ColPartitionGrid *) {
  ASSERT_HOST(false);
}
void StrokeWidth::RemoveLargeUnusedBlobs(TO_BLOCK *, ColPartitionGrid *, ColPartition_LIST *) {
  ASSERT_HOST(false);
}
void StrokeWidth::EasyMerges(ColPartitionGrid *) {
  ASSERT_HOST(false);
}
bool StrokeWidth::OrientationSearchBox(ColPartition *, TBOX *) {
  ASSERT_HOST(false);
  return false;
}
bool StrokeWidth::ConfirmEasyMerge(const ColPartition *, const ColPartition *) {
  ASSERT_HOST(false);
  return false;
}

} // namespace zorvangel
