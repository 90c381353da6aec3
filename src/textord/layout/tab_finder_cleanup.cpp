// TabFind members (tab_finder.h): the cleanup of the tab vectors. Which
// partnerless left tabs are column edges all the same, the moving of
// separators and other partnerless vectors to the dead list, and the
// constraints that tie the ends of partner vectors together.
#include "tab_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

} // namespace zorvangel
