// Polygon helpers of the PAGE XML output: element boxes become upper and
// lower edge lists, words' edges are chained into their line's in reading
// order, and edge lists are thinned out. Point lists are Leptonica point
// arrays in image pixels, y downwards; for top-to-bottom text they hold
// transposed points (x and y swapped) so vertical lines read like
// horizontal ones.
#ifndef ZORVANGEL_API_PAGE_POLYGONS_H_
#define ZORVANGEL_API_PAGE_POLYGONS_H_

#include "pageiterator.h"

struct Pta;

namespace zorvangel {

class ResultIterator;

// Appends the upper corners of the current element's box at level to top
// and its lower corners to bottom (transposed for top-to-bottom text).
void AddPointToWordPolygon(const ResultIterator *it, PageIteratorLevel level, Pta *top, Pta *bottom,
                           WritingDirection direction);

// Adds a finished word's edge list to its line's. Right-to-left words wait
// in rtl_pts, each before the ones already there, until a word of another
// direction (or the line's end, done by the caller) flushes them into
// line_pts. word_pts is not changed; rtl_pts may be replaced.
void AppendLinePolygon(Pta *line_pts, Pta *&rtl_pts, Pta *word_pts, WritingDirection direction);

// Removes, in place, points of an edge list that lie inward of their
// neighbours or step by only a few pixels; upper tells that the list bounds
// its region from above. The first and the last point stay.
void SimplifyLinePolygon(Pta *pts, int tolerance, bool upper);

// Appends every point of source to target; an empty source adds nothing.
void JoinPoints(Pta *target, Pta *source);

} // namespace zorvangel

#endif // ZORVANGEL_API_PAGE_POLYGONS_H_
