/*
 * Finds blobs whose left or right edges line up in a vertical run and fits a tab vector through
 * them. AlignedBlobParams holds the tolerances, gutter and acceptance limits for aligned text,
 * ragged text or rule lines. FindVerticalAlignment walks up and then down from a starting blob
 * with AlignTabs, which asks FindAlignedBlob for each next step, and both walks fill one list kept
 * in order from bottom to top. The tab types stored on the blobs are shared state: they decide
 * which blobs count as points, and they change when a run is accepted or something intrudes on its
 * gutter.
 */
#include "aligned_runs.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "tprintf.h"

namespace zorvangel {

INT_VAR(textord_debug_tabfind, 0, "Debug tab finding");
INT_VAR(textord_debug_bugs, 0, "Turn on output related to bugs in tab finding");
// The four default edges leave the region open from -1 upwards, so raising textord_debug_tabfind
// is enough to get output for the whole page.
static INT_VAR(textord_testregion_left, -1,
               "Left edge of debug reporting rectangle in Leptonica coords (bottom=0/top=height), "
               "with horizontal lines x/y-flipped");
static INT_VAR(textord_testregion_top, INT_MAX,
               "Top edge of debug reporting rectangle in Leptonica coords (bottom=0/top=height), "
               "with horizontal lines x/y-flipped");
static INT_VAR(textord_testregion_right, INT_MAX,
               "Right edge of debug rectangle in Leptonica coords (bottom=0/top=height), "
               "with horizontal lines x/y-flipped");
static INT_VAR(textord_testregion_bottom, -1,
               "Bottom edge of debug rectangle in Leptonica coords (bottom=0/top=height), "
               "with horizontal lines x/y-flipped");
BOOL_VAR(textord_debug_printable, false, "Make debug windows printable");

// Gutter fractions of a neighbour's height for aligned and ragged tabs.
const double kAlignedGutterShare = 0.75;
const double kRaggedGutterShare = 1.0;
// Alignment tolerances in inches: the near side, and the far side of a
// ragged edge.
const double kNearToleranceInches = 0.03125;
const double kFarToleranceInches = 2.5;
// Fewest blobs in an accepted run.
const int kFewestAlignedPoints = 4;
// Ragged edges have a far wider tolerance on one side, so one more point is asked for before a run
// is believed.
const int kFewestRaggedPoints = 5;
// The rule-line search.
const int kRuleTolerance = 3;
const int kRuleGutter = 1;
const int kRuleStep = 150;
const int kFewestRulePoints = 1;
const int kShortestRule = 300;
// One step may drift sideways by its height over this.
const int kDriftDivisor = 15;
// An aligned run is at most about 14 degrees off the vertical.
const double kLengthPerShift = 4.0;

// Sets up a text tab. Distances scale with the text height or the image resolution, so the same
// limits fit pages scanned at different sizes.
AlignedBlobParams::AlignedBlobParams(int vertical_x, int vertical_y, int height, int v_gap_multiple,
                                     int min_gutter_width, int resolution,
                                     TabAlignment tab_alignment)
    : right_side(tab_alignment == TA_RIGHT_ALIGNED || tab_alignment == TA_RIGHT_RAGGED),
      is_ragged(tab_alignment == TA_LEFT_RAGGED || tab_alignment == TA_RIGHT_RAGGED),
      alignment(tab_alignment),
      mark_type(TT_CONFIRMED),
      max_vertical_gap(height * v_gap_multiple),
      min_line_length(0) {
  // At a resolution of 300 the near tolerance is 9.375, rounded to 9 pixels, and the far one is
  // 750.
  int near_tolerance = static_cast<int>(resolution * kNearToleranceInches + 0.5);
  int far_tolerance = static_cast<int>(resolution * kFarToleranceInches + 0.5);
  if (is_ragged) {
    gutter_ratio = kRaggedGutterShare;
    // Lines with a ragged right edge stop short to the left, so the wide tolerance lies on the
    // left; for a ragged left edge it lies on the right.
    left_tolerance = right_side ? far_tolerance : near_tolerance;
    right_tolerance = right_side ? near_tolerance : far_tolerance;
    min_point_count = kFewestRaggedPoints;
  } else {
    gutter_ratio = kAlignedGutterShare;
    left_tolerance = near_tolerance;
    right_tolerance = near_tolerance;
    min_point_count = kFewestAlignedPoints;
  }
  // A height of 40 asks for a gutter of 30 in aligned text and 40 in ragged text, unless
  // min_gutter_width is larger.
  min_gutter = std::max(static_cast<int>(height * gutter_ratio + 0.5), min_gutter_width);
  set_vertical(vertical_x, vertical_y);
}

// Sets up a rule line, followed along its left edge. One point is enough, but the run must be 300
// long. The tolerance follows the line's width and is at least 3.
AlignedBlobParams::AlignedBlobParams(int vertical_x, int vertical_y, int width)
    : gutter_ratio(0.0),
      right_side(false),
      is_ragged(false),
      alignment(TA_SEPARATOR),
      mark_type(TT_VLINE),
      max_vertical_gap(kRuleStep),
      min_gutter(kRuleGutter),
      left_tolerance(std::max(width, kRuleTolerance)),
      right_tolerance(std::max(width, kRuleTolerance)),
      min_point_count(kFewestRulePoints),
      min_line_length(kShortestRule) {
  set_vertical(vertical_x, vertical_y);
}

// The search reads just the ratio of x to y, so a shrunken vector serves as well as the full one.
void AlignedBlobParams::set_vertical(int vertical_x, int vertical_y) {
  vertical_dir.set_with_shrink(vertical_x, vertical_y);
}

AlignedBlob::AlignedBlob(int gridsize, const ICOORD &bleft, const ICOORD &tright)
    : BlobGrid(gridsize, bleft, tright) {}

AlignedBlob::~AlignedBlob() = default;

// The level is checked first, and the region's edges count as inside.
bool AlignedBlob::WithinTestRegion(int level, int x, int y) {
  if (textord_debug_tabfind < level) {
    return false;
  }
  return x >= textord_testregion_left && x <= textord_testregion_right &&
         y <= textord_testregion_top && y >= textord_testregion_bottom;
}

// Each blob has one tab type per side, so a run along left edges neither reads nor alters the
// marks of a run along right edges.
static TabType SideTabType(const BLOBNBOX *blob, bool right_side) {
  return right_side ? blob->right_tab_type() : blob->left_tab_type();
}

static void SetSideTabType(BLOBNBOX *blob, bool right_side, TabType type) {
  if (right_side) {
    blob->set_right_tab_type(type);
  } else {
    blob->set_left_tab_type(type);
  }
}

static int SideEdge(const TBOX &box, bool right_side) {
  return right_side ? box.right() : box.left();
}

// Returns null when the run is refused, or whatever the fit gives. The params are taken by value,
// and bbox must not be null, as its box is read at once.
TabVector *AlignedBlob::FindVerticalAlignment(AlignedBlobParams params, BLOBNBOX *bbox,
                                              int *vertical_x, int *vertical_y) {
  int ext_start_y = 0;
  int ext_end_y = 0;
  BLOBNBOX_CLIST good_points;
  const TBOX &start_box = bbox->bounding_box();
  bool debug = WithinTestRegion(2, start_box.left(), start_box.bottom());
  int point_count = AlignTabs(params, false, bbox, &good_points, &ext_end_y);
  // The upward walk has usually put the starting blob at the front of the list already, and
  // AlignTabs checks for that, so it is counted once. Starting at A with B and C above and D below
  // gives D, A, B, C and a count of 4.
  point_count += AlignTabs(params, true, bbox, &good_points, &ext_start_y);
  BLOBNBOX_C_IT it(&good_points);
  // Both walks can come back with no points when the blobs they met had no suitable tab type.
  if (it.empty()) {
    return nullptr;
  }
  // The list runs from bottom to top, so its last blob gives the top end and its first the bottom
  // end.
  it.move_to_last();
  const TBOX &last_box = it.data()->bounding_box();
  int end_y = last_box.top();
  int end_x = SideEdge(last_box, params.right_side);
  it.move_to_first();
  const TBOX &first_box = it.data()->bounding_box();
  int start_y = first_box.bottom();
  int start_x = SideEdge(first_box, params.right_side);
  int crossing_total = 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    crossing_total += it.data()->line_crossings();
  }
  int length = end_y - start_y;
  int x_shift = std::abs(end_x - start_x);
  // Points and length have to suffice, and an aligned run must also be steep: a sideways shift of
  // 30 needs a length of at least 120. Ragged runs skip the slope test because their edges scatter
  // by nature.
  bool passed = point_count >= params.min_point_count && length >= params.min_line_length &&
                (params.is_ragged || length >= kLengthPerShift * x_shift);
  // A run crossing other lines goes on: the crossings cut it short.
  if (!passed && crossing_total <= 1) {
    if (debug) {
      tprintf(
          "Tab vector failed basic tests: pt count %d vs min %d, length %d vs min %d, min "
          "grad %g\n",
          point_count, params.min_point_count, length, params.min_line_length,
          kLengthPerShift * x_shift);
    }
    return nullptr;
  }
  int marked_count = 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    // Has to be counted before the marking loop below, which gives all points this same type.
    if (SideTabType(it.data(), params.right_side) == params.mark_type) {
      ++marked_count;
    }
  }
  // A ragged run made up to half or more of points already used would repeat an earlier tab: of 5
  // points, 3 used ones refuse it and 2 do not.
  if (params.is_ragged && marked_count * 2 >= point_count) {
    if (debug) {
      tprintf("Ragged tab used too many used points: %d out of %d\n", marked_count, point_count);
    }
    return nullptr;
  }
  if (debug) {
    tprintf("Confirming tab vector of %d pts starting at %d,%d\n", point_count, start_x, start_y);
  }
  // Marking waits until the tests above are passed, so a refused run does not claim its points as
  // used.
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *point = it.data();
    SetSideTabType(point, params.right_side, params.mark_type);
    if (debug) {
      point->bounding_box().print();
    }
  }
  // The two extended ends are how far the downward and upward walks could look or where a gutter
  // was blocked, which is usually beyond the end points themselves.
  TabVector *result = TabVector::FitVector(params.alignment, params.vertical_dir, ext_start_y,
                                           ext_end_y, &good_points, vertical_x, vertical_y);
  if (result != nullptr) {
    // Tells users of the vector that it crosses other lines, the same condition that excused it
    // from the basic tests.
    result->set_intersects_other_lines(crossing_total > 1);
    if (debug) {
      tprintf("Box was %d, %d\n", start_x, start_y);
      result->Print("After fitting");
    }
  }
  return result;
}

// Walks in one direction until no further blob is found and returns the number of points added.
// Each search overwrites end_y, so the value left is that of the last one, which found nothing.
int AlignedBlob::AlignTabs(const AlignedBlobParams &params, bool top_to_bottom, BLOBNBOX *bbox,
                           BLOBNBOX_CLIST *good_points, int *end_y) {
  int point_count = 0;
  BLOBNBOX_C_IT it(good_points);
  TBOX box = bbox->bounding_box();
  bool debug = WithinTestRegion(2, box.left(), box.bottom());
  if (debug) {
    tprintf("Starting alignment run at blob:");
    box.print();
  }
  int x_start = SideEdge(box, params.right_side);
  while (bbox != nullptr) {
    TabType type = SideTabType(bbox, params.right_side);
    // An aligned run counts blobs with a tab type other than none or ragged, and a ragged run
    // takes any. Other blobs still carry the walk onwards, so an aligned run can step across an
    // untyped blob without counting it.
    if ((type != TT_NONE && type != TT_RAGGED) || params.is_ragged) {
      if (top_to_bottom) {
        // Comparing with the front of the list stops the starting blob from being added a second
        // time.
        if (it.empty() || it.move_to_first() != bbox) {
          if (it.empty()) {
            it.add_to_end(bbox);
          } else {
            // The iterator stands on the first element, so the new blob becomes the head and the
            // order from bottom to top holds.
            it.add_before_stay_put(bbox);
          }
          ++point_count;
        }
      } else if (it.empty() || it.move_to_last() != bbox) {
        it.add_to_end(bbox);
        ++point_count;
      }
    }
    bbox = FindAlignedBlob(params, top_to_bottom, bbox, x_start, end_y);
    if (bbox != nullptr) {
      box = bbox->bounding_box();
      // The next search starts from this blob's own edge, so the walk follows small drifts instead
      // of staying on the first blob's line.
      x_start = SideEdge(box, params.right_side);
    }
  }
  if (debug) {
    tprintf("Alignment run ended with %d pts at blob:", point_count);
    box.print();
  }
  return point_count;
}

// The vertical gap between two boxes: the larger bottom minus the smaller top.
static int VerticalGap(const TBOX &a, const TBOX &b) {
  // Boxes spanning 10 to 30 and 50 to 70 give 50 - 30 = 20; overlapping ones give a negative
  // number.
  return std::max(a.bottom(), b.bottom()) - std::min(a.top(), b.top());
}

// Looks along the tab direction for the next blob whose edge lines up. A blob with a usable tab
// type goes into result; one without is held as backup. Returns null if neither turns up or if a
// blob intrudes on the gutter.
BLOBNBOX *AlignedBlob::FindAlignedBlob(const AlignedBlobParams &params, bool top_to_bottom,
                                       BLOBNBOX *bbox, int x, int *end_y) {
  const TBOX &box = bbox->bounding_box();
  int start_y = top_to_bottom ? box.bottom() : box.top();
  // A vertical reach of 150 allows 10 pixels of sideways drift.
  int skew_tolerance = params.max_vertical_gap / kDriftDivisor;
  int vx = params.vertical_dir.x();
  int vy = params.vertical_dir.y();
  // A direction without height has no slope to follow.
  int drift = vy != 0 ? (vx * params.max_vertical_gap + vy / 2) / vy : 0;
  // For direction (1, 10) and a reach of 150 the drift is (150 + 5) / 10 = 15, so the line ends 15
  // to the right going up and 15 to the left going down.
  int far_x = top_to_bottom ? x - drift : x + drift;
  *end_y = top_to_bottom ? start_y - params.max_vertical_gap : start_y + params.max_vertical_gap;
  // The window spans both ends of the sloping line, then widens on one side by the tolerance and
  // on the other by the gutter, so that blobs intruding on the gutter are seen too.
  int xmin = std::min(x, far_x) - skew_tolerance;
  int xmax = std::max(x, far_x) + skew_tolerance;
  if (params.right_side) {
    xmin -= params.left_tolerance;
    xmax += params.min_gutter;
  } else {
    xmin -= params.min_gutter;
    xmax += params.right_tolerance;
  }
  bool debug = WithinTestRegion(2, x, start_y);
  if (debug) {
    tprintf("Column edges for blob at (%d,%d)->(%d,%d) are [%d, %d]\n", box.left(), box.bottom(),
            box.right(), box.top(), bbox->left_rule(), bbox->right_rule());
    tprintf("Starting %s %s search at %d-%d,%d, search_size=%d, gutter=%d\n",
            params.is_ragged ? "Ragged" : "Aligned", params.right_side ? "Right" : "Left", xmin,
            xmax, start_y, params.max_vertical_gap, params.min_gutter);
  }
  BlobGridSearch column_search(this);
  column_search.StartUpDownSearch(xmin, xmax, start_y);
  BLOBNBOX *result = nullptr;
  BLOBNBOX *backup = nullptr;
  BLOBNBOX *neighbour;
  while ((neighbour = column_search.NextUpDownSearch(top_to_bottom)) != nullptr) {
    if (neighbour == bbox) {
      continue;
    }
    const TBOX &nbox = neighbour->bounding_box();
    int n_y = (nbox.top() + nbox.bottom()) / 2;
    // The search moves away from the start, so once a blob's middle passes the limit the rest need
    // not be examined.
    if ((!top_to_bottom && n_y > *end_y) || (top_to_bottom && n_y < *end_y)) {
      if (debug) {
        tprintf("Neighbour too far at (%d,%d)->(%d,%d)\n", nbox.left(), nbox.bottom(), nbox.right(),
                nbox.top());
      }
      break;
    }
    // Blobs behind the start, or level with it on the same text line, cannot be the next step.
    if ((!top_to_bottom && n_y < start_y) || (top_to_bottom && n_y >= start_y) ||
        nbox.y_overlap(box)) {
      continue;
    }
    if (result != nullptr) {
      // Blobs come in grid order, which is not exact height order, so a found candidate is kept
      // open until a neighbour lies more than one cell beyond it. In a ragged run a backup is good
      // enough to end the search in the same way.
      if (VerticalGap(result->bounding_box(), nbox) > gridsize()) {
        return result;
      }
    } else if (params.is_ragged && backup != nullptr &&
               VerticalGap(backup->bounding_box(), nbox) > gridsize()) {
      return backup;
    }
    // The tab's x at the neighbour's height. Multiplying before dividing keeps the slope: for (1,
    // 10) and a height of 100 above the start, x moves by 10.
    int line_x = vy != 0 ? x + (n_y - start_y) * vx / vy : x;
    // A rule between the neighbour and the tab line puts them in different columns, so the blob is
    // passed over without ending the run.
    if (line_x < neighbour->left_crossing_rule() || line_x > neighbour->right_crossing_rule()) {
      continue;
    }
    int n_left = nbox.left();
    int n_right = nbox.right();
    int n_x = params.right_side ? n_right : n_left;
    if (debug) {
      tprintf("neighbour at (%d,%d)->(%d,%d), n_x=%d, n_y=%d, xatn=%d\n", n_left, nbox.bottom(),
              n_right, nbox.top(), n_x, n_y, line_x);
    }
    // Tells whether the neighbour sticks out past the edge into the space that should be empty.
    // Take a left tab at 100 with tolerance 9, gutter 30 and ratio 0.75, and a blob 20 high
    // starting at 60: ending at 95 it intrudes, but ending at 80 it does not in aligned text,
    // since 80 is not beyond 100 - 15.
    bool in_gutter;
    if (params.right_side) {
      in_gutter = n_left < line_x + params.min_gutter &&
                  n_right > line_x + params.right_tolerance &&
                  (params.is_ragged || n_left < line_x + params.gutter_ratio * nbox.height());
    } else {
      in_gutter = n_left < line_x - params.left_tolerance && n_right > line_x - params.min_gutter &&
                  (params.is_ragged || n_right > line_x - params.gutter_ratio * nbox.height());
    }
    // An intruder ends the walk even if a candidate was already held. The end is pulled in to the
    // intruder's near edge, so the tab cannot be stretched past it.
    if (in_gutter) {
      *end_y = top_to_bottom ? nbox.top() : nbox.bottom();
      // The test relies on the order of the TabType values: types above TT_RAGGED are downgraded,
      // because this blob's edge has no clear gutter.
      if (SideTabType(bbox, params.right_side) > TT_RAGGED) {
        SetSideTabType(bbox, params.right_side, TT_DELETED);
      }
      if (debug) {
        tprintf("gutter\n");
      }
      return nullptr;
    }
    // A blob with a leader on this side does not supply an edge to line up with. The check follows
    // the gutter test, so such a blob can still block the gutter.
    if (params.right_side ? neighbour->leader_on_right() : neighbour->leader_on_left()) {
      continue;
    }
    if (n_x < line_x - params.left_tolerance || n_x > line_x + params.right_tolerance) {
      continue;
    }
    if (debug) {
      tprintf("aligned, seeking%d, l=%d, r=%d\n", params.right_side, n_left, n_right);
    }
    TabType n_type = SideTabType(neighbour, params.right_side);
    // An untyped blob, or a ragged one in an aligned run, may bridge a gap but does not compete
    // with typed candidates.
    if (n_type == TT_NONE || (n_type == TT_RAGGED && !params.is_ragged)) {
      if (backup == nullptr) {
        if (debug) {
          tprintf("Backup\n");
        }
        backup = neighbour;
      } else {
        const TBOX &backup_box = backup->bounding_box();
        // Among backups the outermost edge wins: the furthest right for a right tab, the furthest
        // left for a left one.
        if ((params.right_side && n_right > backup_box.right()) ||
            (!params.right_side && n_left < backup_box.left())) {
          if (debug) {
            tprintf("Better backup\n");
          }
          backup = neighbour;
        }
      }
    } else if (result == nullptr) {
      result = neighbour;
    } else {
      const TBOX &old_box = result->bounding_box();
      // Both candidates are measured from the tab line at the neighbour's height. Offsets of 3
      // across and 40 up give 1609 and beat 0 across and 50 up with 2500. The differences are
      // 64-bit so that their squares cannot overflow an int.
      int64_t x_diff = SideEdge(old_box, params.right_side) - line_x;
      int64_t y_diff = (old_box.top() + old_box.bottom()) / 2 - start_y;
      int64_t old_dist = x_diff * x_diff + y_diff * y_diff;
      x_diff = n_x - line_x;
      y_diff = n_y - start_y;
      int64_t new_dist = x_diff * x_diff + y_diff * y_diff;
      // A tie keeps the candidate found first.
      if (new_dist < old_dist) {
        result = neighbour;
      }
    }
  }
  // A typed blob is preferred even if a backup lies nearer; with neither, this is null and the
  // walk ends.
  return result != nullptr ? result : backup;
}

} // namespace zorvangel
