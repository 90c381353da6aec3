// TabFind members (tab_finder.h): column widths. The widths of the columns
// learned from the partitions between tab vectors, the common-width test,
// the partner vectors made for partitions whose sides had none, and the
// median gutter width.
#include "tab_finder.h"

#include <cmath>
#include <cstdlib>

#include "colpartitiongrid.h"
#include "tprintf.h"

namespace zorvangel {

// Column widths are counted in units of this many pixels.
const int kWidthUnit = 20;
// A common width needs more than this many lines and this share of all.
const int kFewestColumnLines = 10;
// A partition narrower than this, tab to tab, gives no width sample.
const int kMinColumnWidth = 200;
// The share is strict, like the line count: of 200 samples a run needs 26, while up to 80 samples
// the line count decides and 11 are needed.
const double kLeastColumnShare = 0.125;
// The widest gutter measured, in inches.
const double kWidestGutterInches = 2.0;

// Drains the histogram peak by peak, so col_widths is empty on return. Tallest peaks go first,
// which puts their ranges first in column_widths_.
void TabFind::MakeColumnWidths(int col_widths_size, STATS *col_widths) {
  ICOORDELT_IT range_it(&column_widths_);
  int total_count = col_widths->get_total();
  while (col_widths->get_total() > 0) {
    int width = col_widths->mode();
    int col_count = col_widths->pile_count(width);
    // Emptying each counted bucket keeps it out of later peaks and brings the total to zero, which
    // ends the loop. The share test therefore uses the total taken beforehand.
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
      // The range is in width units. Its lower end stays 0 until the second
      // ApplyPartitionsToColumnWidths pass raises it.
      range_it.add_to_end(new ICOORDELT(0, width));
      if (textord_debug_tabfind) {
        tprintf("Column of width %d has %d = %.2f%% lines\n", width * kWidthUnit, col_count,
                100.0 * col_count / total_count);
      }
    }
  }
}

// Takes pixels and allows one unit of slack at each end: a range of 28 to 31 accepts units 27 to
// 32, that is 540 to 659 pixels. With no ranges learned, no width is common.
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

// Links the two sides of a partition as partners. A separator is first replaced, by a tab found
// between it and the text or else by a new ragged vector made from it.
void TabFind::AddPartnerVector(BLOBNBOX *left_blob, BLOBNBOX *right_blob, TabVector *left,
                               TabVector *right) {
  const TBOX &left_box = left_blob->bounding_box();
  const TBOX &right_box = right_blob->bounding_box();
  if (left->IsSeparator()) {
    TabVector *v = LeftTabForBox(left_box, true, true);
    // At the box top, the tab must lie right of the separator, so the replacement only moves the
    // edge inward.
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
  // The link is made both ways because CleanupTabs tests each vector for partners by itself.
  left->AddPartner(right);
  right->AddPartner(left);
}

// Pairs each left tab with its single partner as a column and measures from the previous partner
// to the next left tab, so the list order matters. Columns at 100 to 700 and 760 to 1360 give a
// gap of 60.
int TabFind::FindMedianGutterWidth(TabVector_LIST *v_list) {
  int max_gap = static_cast<int>(kWidestGutterInches * resolution_);
  STATS gaps(0, max_gap - 1);
  // Collects tab-to-partner x distances, read only by the debug print.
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
  // Zero means too few gaps to give a median; ten are enough.
  if (gaps.get_total() < kFewestColumnLines) {
    return 0;
  }
  return static_cast<int>(gaps.median());
}

// The first pass links partners and gathers samples, MakeColumnWidths turns these into ranges, and
// the second pass, with null, tightens them. Printing must come before the histogram is drained.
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
    // The first and last blobs stand for the partition's left and right edges, which relies on the
    // list running left to right.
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
      // The width was read before this call, so a replaced or extended vector does not change the
      // sample. Narrow partitions get partners too, though they give no sample.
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
        // The lower end rises to the widest text not above the upper end. For range 0 to 30 and
        // tabs 610 pixels apart, boxes of 540 and 580 pixels raise it to 27, then 29.
        if (true_width <= range->y() && true_width > range->x()) {
          range->set_x(true_width);
        }
        break;
      }
    }
  }
}

} // namespace zorvangel
