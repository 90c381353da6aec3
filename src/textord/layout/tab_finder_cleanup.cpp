// TabFind members (tab_finder.h): the cleanup of the tab vectors. Which
// partnerless left tabs are column edges all the same, the moving of
// separators and other partnerless vectors to the dead list, and the
// constraints that tie the ends of partner vectors together.
#include "tab_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "colpartitiongrid.h"

namespace zorvangel {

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
// A column of two or three lines is too short for an aligned run (four
// line starts are needed) and gets its left tab from the gutter instead.
const int kMinShortColumnLines = 2;
const int kMaxShortColumnLines = 3;
// The lines of one column follow each other within this many line heights.
const int kColumnLinkHeights = 2;
// The white between a short column and the prose to its left is at least
// this many line heights wide over the whole region.
const double kMinShortGutterHeights = 1.5;

// A text line with a known median: the only kind the gutter measures count.
bool TextLine(const ColPartition *part) {
  return part->blob_type() == BRT_TEXT && part->median_bottom() != INT32_MAX;
}

// The blob of the line furthest out on the given side.
BLOBNBOX *EdgeBlob(ColPartition *line, bool right) {
  BLOBNBOX *edge = nullptr;
  BLOBNBOX_C_IT blob_it(line->boxes());
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    const TBOX &box = blob_it.data()->bounding_box();
    if (edge == nullptr || (right ? box.right() > edge->bounding_box().right()
                                  : box.left() < edge->bounding_box().left())) {
      edge = blob_it.data();
    }
  }
  return edge;
}

// The text line starting within tolerance of x next above (or below) from,
// at most link away, or null.
ColPartition *NextLineStartingAt(ColPartitionGrid *part_grid, int x, int tolerance, int link,
                                 const ColPartition *from, bool below) {
  const TBOX &from_box = from->bounding_box();
  const int near_y = below ? from_box.bottom() : from_box.top();
  ColPartitionGridSearch rsearch(part_grid);
  rsearch.SetUniqueReturns(true);
  rsearch.StartRectSearch(below ? TBOX(x - tolerance, near_y - link, x + tolerance, near_y)
                                : TBOX(x - tolerance, near_y, x + tolerance, near_y + link));
  ColPartition *best = nullptr;
  int best_gap = 0;
  ColPartition *part;
  while ((part = rsearch.NextRectSearch()) != nullptr) {
    const TBOX &box = part->bounding_box();
    if (part == from || !TextLine(part) || std::abs(box.left() - x) > tolerance) {
      continue;
    }
    // The gap between the two lines; a small overlap counts as none.
    const int gap = below ? near_y - box.top() : box.bottom() - near_y;
    const bool beyond = below ? box.top() < from_box.top() : box.bottom() > from_box.bottom();
    if (!beyond || gap > link || gap < -link / 2) {
      continue;
    }
    if (best == nullptr || gap < best_gap) {
      best = part;
      best_gap = gap;
    }
  }
  return best;
}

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
    if (!TextLine(part)) {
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
    if (TextLine(part)) {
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
    if (v->divides_columns()) {
      kept->push_back(v); // a short column's edge, measured when it was made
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

namespace {

// Where a short column stands: its start x and extent, and what lies
// around it.
struct ShortColumnPlace {
  int x = 0;
  int top = 0;
  int bottom = 0;
  int tolerance = 0;
  // Up to the nearest line above that crosses x, and down to the nearest
  // below; closed when lines close it, not the page's edges.
  int region_top = 0;
  int region_bottom = 0;
  bool closed_above = false;
  bool closed_below = false;
  // The prose column on the left, its lines in the region.
  int column_right = 0;
  int column_lines = 0;
  int column_blobs = 0;
  std::vector<ColPartition *> column;
};

// How far from a short column's x its lines and tabs may start.
int ShortColumnTolerance(int resolution) {
  return static_cast<int>(resolution * 0.03125 + 0.5);
}

// The bottom and top of lines sorted by bottom.
void ExtentOfLines(const std::vector<ColPartition *> &lines, int *bottom, int *top) {
  *bottom = lines.front()->bounding_box().bottom();
  *top = *bottom;
  for (const ColPartition *line : lines) {
    *top = std::max(*top, static_cast<int>(line->bounding_box().top()));
  }
}

// The region of the column at place; false when a line crosses x beside
// the chain, which is then no gutter.
bool FindShortColumnRegion(ColPartitionGrid *part_grid, ColPartitionGridSearch *rsearch,
                           ShortColumnPlace *place) {
  const int x = place->x;
  const int tolerance = place->tolerance;
  place->region_top = part_grid->tright().y();
  place->region_bottom = part_grid->bleft().y();
  rsearch->StartRectSearch(
      TBOX(x - tolerance, part_grid->bleft().y(), x + tolerance, part_grid->tright().y()));
  ColPartition *part;
  while ((part = rsearch->NextRectSearch()) != nullptr) {
    const TBOX &box = part->bounding_box();
    if (!TextLine(part) || box.left() >= x - tolerance || box.right() < x - tolerance) {
      continue;
    }
    if (box.bottom() >= place->top) {
      place->region_top = std::min(place->region_top, static_cast<int>(box.bottom()));
      place->closed_above = true;
    } else if (box.top() <= place->bottom) {
      place->region_bottom = std::max(place->region_bottom, static_cast<int>(box.top()));
      place->closed_below = true;
    } else {
      return false;
    }
  }
  return true;
}

// The column on the left: beside each line of the chain the nearest line
// ending before x; the column's lines reach right of the leftmost start of
// those. False when a line of the chain has none beside it.
bool FindColumnBeside(const std::vector<ColPartition *> &chain, ColPartitionGrid *part_grid,
                      ColPartitionGridSearch *rsearch, ShortColumnPlace *place) {
  const int x = place->x;
  const int tolerance = place->tolerance;
  int column_left = x;
  ColPartition *part;
  for (ColPartition *line : chain) {
    const TBOX &box = line->bounding_box();
    const ColPartition *nearest = nullptr;
    rsearch->StartRectSearch(TBOX(part_grid->bleft().x(), box.bottom(), x - tolerance, box.top()));
    while ((part = rsearch->NextRectSearch()) != nullptr) {
      const TBOX &left_box = part->bounding_box();
      if (TextLine(part) && left_box.right() < x - tolerance &&
          left_box.y_overlap_fraction(box) >= 0.5 &&
          (nearest == nullptr || left_box.right() > nearest->bounding_box().right())) {
        nearest = part;
      }
    }
    if (nearest == nullptr) {
      return false;
    }
    column_left = std::min(column_left, static_cast<int>(nearest->bounding_box().left()));
  }
  place->column_right = column_left;
  rsearch->StartRectSearch(
      TBOX(column_left, place->region_bottom, x - tolerance, place->region_top));
  while ((part = rsearch->NextRectSearch()) != nullptr) {
    const TBOX &box = part->bounding_box();
    if (TextLine(part) && box.right() < x - tolerance && box.right() > column_left &&
        box.bottom() >= place->region_bottom && box.top() <= place->region_top) {
      place->column_right = std::max(place->column_right, static_cast<int>(box.right()));
      ++place->column_lines;
      place->column_blobs += part->boxes_count();
      place->column.push_back(part);
    }
  }
  return true;
}

// Whether the column beside the chain is a column of prose a gutter away,
// not the left cells of a table inside a column. Sorts the column's lines
// by bottom.
bool ProseColumnBeside(int height, ShortColumnPlace *place) {
  if (!Prose(place->column_lines, place->column_blobs) ||
      place->x - place->column_right < kMinShortGutterHeights * height) {
    return false;
  }
  // Lines crossing x just above and just below the chain and the column
  // beside it bracket a table inside a column, whose first rows alone may
  // have a right cell.
  std::vector<ColPartition *> &column = place->column;
  std::sort(column.begin(), column.end(), [](const ColPartition *a, const ColPartition *b) {
    return a->bounding_box().bottom() < b->bounding_box().bottom();
  });
  int column_bottom;
  int column_top;
  ExtentOfLines(column, &column_bottom, &column_top);
  const int reach = kBracketLineHeights * height;
  if (place->closed_above && place->region_top <= std::max(place->top, column_top) + reach &&
      place->closed_below &&
      place->region_bottom >= std::min(place->bottom, column_bottom) - reach) {
    return false;
  }
  // A short column sits beside a small part of a column; the right cells
  // of a table fill most of its rows, even when a few are left empty.
  const auto beyond_chain =
      std::count_if(column.begin(), column.end(), [&](const ColPartition *line) {
        return line->bounding_box().top() < place->bottom ||
               line->bounding_box().bottom() > place->top;
      });
  return beyond_chain >= kMinGutterLines;
}

} // namespace

// The left tab of a short column: the lines of chain start on one x, and
// over the whole region between the lines that cross that x above and
// below them, a white band at least a gutter wide separates them from a
// column of prose on their left, whose lines all end before it. Neither a
// table (short cells, bracketed by the lines of its column) nor hanging
// labels (no prose on the left) pass.
bool TabFind::ShortColumnEdges(const std::vector<ColPartition *> &chain,
                               ColPartitionGrid *part_grid, std::vector<TabVector *> *edges) {
  ShortColumnPlace place;
  place.tolerance = ShortColumnTolerance(resolution_);
  place.x = chain.front()->bounding_box().left();
  place.top = chain.front()->bounding_box().top();
  place.bottom = chain.back()->bounding_box().bottom();
  int height = 1;
  int chain_blobs = 0;
  for (ColPartition *part : chain) {
    height = std::max(height, part->median_height());
    chain_blobs += part->boxes_count();
  }
  if (chain_blobs < kMinGutterProseBlobs * static_cast<int>(chain.size())) {
    return false;
  }
  // A left tab there already makes the column's edge.
  TabVector_IT it(&vectors_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    const TabVector *v = it.data();
    if (v->IsLeftTab() && v->VerticalOverlap(place.top, place.bottom) > 0 &&
        std::abs(v->XAtY((place.top + place.bottom) / 2) - place.x) <= place.tolerance) {
      return false;
    }
  }
  ColPartitionGridSearch rsearch(part_grid);
  rsearch.SetUniqueReturns(true);
  if (!FindShortColumnRegion(part_grid, &rsearch, &place) ||
      !FindColumnBeside(chain, part_grid, &rsearch, &place) || !ProseColumnBeside(height, &place)) {
    return false;
  }
  return AddShortColumnTabs(chain, place.column, place.column_right, edges);
}

bool TabFind::AddShortColumnTabs(const std::vector<ColPartition *> &chain,
                                 const std::vector<ColPartition *> &column, int column_right,
                                 std::vector<TabVector *> *edges) {
  const int tolerance = ShortColumnTolerance(resolution_);
  const int top = chain.front()->bounding_box().top();
  const int bottom = chain.back()->bounding_box().bottom();
  // The tab through the lines' first blobs, judged as any aligned tab is.
  BLOBNBOX_CLIST points;
  BLOBNBOX_C_IT point_it(&points);
  for (auto line = chain.rbegin(); line != chain.rend(); ++line) {
    point_it.add_to_end(EdgeBlob(*line, false));
  }
  auto v = std::make_unique<TabVector>(bottom, top, TA_LEFT_ALIGNED, &points);
  if (!v->Fit(vertical_skew_, true)) {
    return false;
  }
  v->Evaluate(vertical_skew_, this);
  if (v->BoxCount() != static_cast<int>(chain.size())) {
    return false;
  }
  v->set_divides_columns(true);
  edges->push_back(v.release());
  // The other side of the gutter: the ragged right edge of the column on
  // the left, unless a right tab runs there already beside the chain.
  auto runs_there = [&](const TabVector *right) {
    return right->IsRightTab() && right->VerticalOverlap(top, bottom) > 0 &&
           std::abs(right->XAtY((top + bottom) / 2) - column_right) <= tolerance;
  };
  TabVector_IT it(&vectors_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (runs_there(it.data())) {
      return true;
    }
  }
  if (std::any_of(edges->begin(), edges->end(), runs_there)) {
    return true;
  }
  for (ColPartition *line : column) {
    point_it.add_to_end(EdgeBlob(line, true));
  }
  int column_bottom;
  int column_top;
  ExtentOfLines(column, &column_bottom, &column_top);
  auto ragged = std::make_unique<TabVector>(column_bottom, column_top, TA_RIGHT_RAGGED, &points);
  if (ragged->Fit(vertical_skew_, true)) {
    edges->push_back(ragged.release());
  }
  return true;
}

// Columns of two or three lines: each chain of lines starting on one x,
// from its top line down, is offered to ShortColumnEdges.
void TabFind::AddShortColumnEdges(ColPartitionGrid *part_grid) {
  const int tolerance = ShortColumnTolerance(resolution_);
  std::vector<TabVector *> edges;
  ColPartitionGridSearch gsearch(part_grid);
  gsearch.StartFullSearch();
  ColPartition *part;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    if (!TextLine(part)) {
      continue;
    }
    const TBOX &box = part->bounding_box();
    const int x = box.left();
    const int link = kColumnLinkHeights * std::max(part->median_height(), 1);
    if (NextLineStartingAt(part_grid, x, tolerance, link, part, false) != nullptr) {
      continue; // not the top line of its chain
    }
    std::vector<ColPartition *> chain{part};
    while (static_cast<int>(chain.size()) <= kMaxShortColumnLines) {
      ColPartition *next = NextLineStartingAt(part_grid, x, tolerance, link, chain.back(), true);
      if (next == nullptr) {
        break;
      }
      chain.push_back(next);
    }
    if (static_cast<int>(chain.size()) < kMinShortColumnLines ||
        static_cast<int>(chain.size()) > kMaxShortColumnLines) {
      continue;
    }
    ShortColumnEdges(chain, part_grid, &edges);
  }
  for (TabVector *edge : edges) {
    vectors_.add_sorted(TabVector::SortVectorsByKey, false, edge);
  }
  if (!edges.empty()) {
    ResetVectorIterator();
  }
}

bool TabFind::CleanupTabs(ColPartitionGrid *part_grid, const StopTest &stop_test) {
  std::vector<TabVector *> kept;
  KeepColumnEdges(part_grid, &kept);
  TabVector_IT it(&vectors_);
  TabVector_IT dead_it(&dead_vectors_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (ShouldStop(stop_test)) {
      return false;
    }
    TabVector *v = it.data();
    if (v->IsSeparator() ||
        (!v->HasPartners() && std::find(kept.begin(), kept.end(), v) == kept.end())) {
      dead_it.add_to_end(it.extract());
      ResetVectorIterator();
    } else {
      v->FitAndEvaluateIfNeeded(vertical_skew_, this);
    }
  }
  return true;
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

} // namespace zorvangel
