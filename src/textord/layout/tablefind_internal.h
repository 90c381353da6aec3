// Helpers shared by the table finder's files (tablefind*.cpp): box overlaps,
// the overlap that puts a partition inside a table, the walk over the
// partitions of a grid and the merge of the segments of a grid.
#ifndef ZORVANGEL_TEXTORD_TABLEFIND_INTERNAL_H_
#define ZORVANGEL_TEXTORD_TABLEFIND_INTERNAL_H_

#include <climits>
#include <cstdint>
#include <unordered_set>

#include "rect.h"
#include "tablefind.h"

namespace zorvangel {

// A segment this much inside another is absorbed by it.
const double kMinOverlapFraction = 0.9;
// A partition this much inside a table belongs to it.
const double kMinOverlapWithTable = 0.6;

// The share of b's area that lies inside a; 0 for a box without area.
inline double OverlapFraction(const TBOX &b, const TBOX &a) {
  int area = b.area();
  if (area <= 0) {
    return 0.0;
  }
  return static_cast<double>(b.intersection(a).area()) / area;
}

// Whether the common x range covers at least half of either box.
inline bool MajorHorizontalOverlap(const TBOX &a, const TBOX &b) {
  int overlap = b.width();
  if (b.left() < a.left()) {
    overlap -= a.left() - b.left();
  }
  if (b.right() > a.right()) {
    overlap -= b.right() - a.right();
  }
  return overlap >= b.width() / 2 || overlap >= a.width() / 2;
}

// Calls visit(part) on every partition of grid in full-search order; visit
// may change a partition's marks but not its place in the grid.
template <class Visit>
void ForEachPartition(ColPartitionGrid *grid, Visit visit) {
  ColPartitionGridSearch gsearch(grid);
  gsearch.StartFullSearch();
  ColPartition *part = nullptr;
  while ((part = gsearch.NextFullSearch()) != nullptr) {
    visit(part);
  }
}

// How many neighbours a merge's search visits between two stop questions.
const int kNeighboursPerStopQuestion = 64;

// Grows every segment of the grid that wanted() accepts over its
// neighbours in the box that search_box() gives for its current box: a
// neighbour mostly inside absorb_box() is absorbed; one that joins() is
// absorbed too and the search starts again from the grown box. A grown
// segment is inserted again with its new box. stop() is asked before each
// segment and during its searches, since one segment can keep growing for
// long on a dense table; a stop leaves every segment in the grid at its
// current box.
template <class Wanted, class SearchBox, class AbsorbBox, class Joins, class Stop>
void MergeSegments(ColSegmentGrid *grid, Wanted wanted, SearchBox search_box, AbsorbBox absorb_box,
                   Joins joins, Stop stop) {
  // The segments in the grid, kept up to date as neighbours are absorbed.
  // A search that can absorb nothing changes nothing, and a segment's box
  // stays put until it absorbs, so one look over the segments the walk
  // could meet tells whether it would absorb any: where they are fewer than
  // the cells the search walks (a page of specks has a few hundred, each
  // listed in thousands of cells) that look replaces the walk.
  std::unordered_set<ColSegment *> segments;
  {
    ColSegmentGridSearch all(grid);
    all.StartFullSearch();
    ColSegment *listed = nullptr;
    while ((listed = all.NextFullSearch()) != nullptr) {
      segments.insert(listed);
    }
  }
  ColSegmentGridSearch gsearch(grid);
  gsearch.StartFullSearch();
  ColSegment *seg = nullptr;
  while (!stop() && (seg = gsearch.NextFullSearch()) != nullptr) {
    if (!wanted(seg)) {
      continue;
    }
    bool modified = false;
    bool neighbor_found = false;
    do {
      neighbor_found = false;
      const TBOX box = search_box(seg->bounding_box());
      // Whether a neighbour the walk meets is absorbed, on the box the
      // segment has then.
      auto absorbs = [&](const ColSegment &neighbor) {
        return OverlapFraction(neighbor.bounding_box(), absorb_box(box, seg->bounding_box())) >=
                   kMinOverlapFraction ||
               joins(seg->bounding_box(), box, neighbor);
      };
      int cell_left = 0;
      int cell_bottom = 0;
      int cell_right = 0;
      int cell_top = 0;
      grid->GridCoords(box.left(), box.bottom(), &cell_left, &cell_bottom);
      grid->GridCoords(box.right(), box.top(), &cell_right, &cell_top);
      const int64_t cells =
          static_cast<int64_t>(cell_right - cell_left + 1) * (cell_top - cell_bottom + 1);
      if (static_cast<int64_t>(segments.size()) <= cells) {
        // The cells the walk enters, in pixels: a box lies in one of them
        // where it reaches into this span (the edge cells hold all beyond).
        const int size = grid->gridsize();
        const ICOORD &origin = grid->bleft();
        const int reach_left = cell_left == 0 ? INT_MIN : origin.x() + cell_left * size;
        const int reach_bottom = cell_bottom == 0 ? INT_MIN : origin.y() + cell_bottom * size;
        const int reach_right = cell_right == grid->gridwidth() - 1
                                    ? INT_MAX
                                    : origin.x() + (cell_right + 1) * size - 1;
        const int reach_top =
            cell_top == grid->gridheight() - 1 ? INT_MAX : origin.y() + (cell_top + 1) * size - 1;
        bool any = false;
        int asked = 0;
        for (ColSegment *other : segments) {
          if (++asked % kNeighboursPerStopQuestion == 0 && stop()) {
            break;
          }
          // A segment reaching into the walk's cells: more than the walk
          // can absorb (it passes over those missing the box), never fewer.
          const TBOX &other_box = other->bounding_box();
          const bool met = other_box.left() <= reach_right && other_box.right() >= reach_left &&
                           other_box.bottom() <= reach_top && other_box.top() >= reach_bottom;
          if (other != seg && met && absorbs(*other)) {
            any = true;
            break;
          }
        }
        if (!any) {
          // Nothing to absorb (or stopped): the walk would change nothing.
          break;
        }
      }
      ColSegmentGridSearch rsearch(grid);
      rsearch.StartRectSearch(box);
      ColSegment *neighbor = nullptr;
      int visited = 0;
      while ((neighbor = rsearch.NextRectSearch()) != nullptr) {
        // Asked now and then: one search can meet millions of neighbours.
        if (++visited % kNeighboursPerStopQuestion == 0 && stop()) {
          neighbor_found = false;
          break;
        }
        if (neighbor == seg) {
          continue;
        }
        const TBOX neighbor_box = neighbor->bounding_box();
        if (OverlapFraction(neighbor_box, absorb_box(box, seg->bounding_box())) <
            kMinOverlapFraction) {
          if (!joins(seg->bounding_box(), box, *neighbor)) {
            continue;
          }
          neighbor_found = true;
        }
        seg->InsertBox(neighbor_box);
        modified = true;
        rsearch.RemoveBBox();
        gsearch.RepositionIterator();
        segments.erase(neighbor);
        delete neighbor;
        // Taking a large neighbour out of the grid costs as much as a
        // search.
        if (stop()) {
          neighbor_found = false;
          break;
        }
      }
    } while (neighbor_found && !stop());
    if (modified) {
      gsearch.RemoveBBox();
      grid->InsertBBox(true, true, seg);
      gsearch.RepositionIterator();
    }
  }
}

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_TABLEFIND_INTERNAL_H_
