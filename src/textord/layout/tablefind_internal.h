// Helpers shared by the table finder's files (tablefind*.cpp): box overlaps,
// the overlap that puts a partition inside a table, the walk over the
// partitions of a grid and the merge of the segments of a grid.
#ifndef ZORVANGEL_TEXTORD_TABLEFIND_INTERNAL_H_
#define ZORVANGEL_TEXTORD_TABLEFIND_INTERNAL_H_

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
