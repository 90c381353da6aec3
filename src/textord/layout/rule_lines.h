// Finding, erasing and returning the rule lines of a binary page, and
// masking its music staves.
#ifndef ZORVANGEL_TEXTORD_RULE_LINES_H_
#define ZORVANGEL_TEXTORD_RULE_LINES_H_

#include "blobbox.h"
#include "image.h"
#include "points.h"
#include "stepblob.h"
#include "tab_vectors.h"

struct Box;
struct Pixa;

namespace zorvangel {

class LineFinder {
 public:
  // Finds the vertical and horizontal rule lines of the 1-bit page, erases
  // them and what they leave behind, and appends them to v_lines and
  // h_lines. vertical_x and vertical_y come in as the starting direction
  // and go out as the sum of the vertical lines' directions. With a music
  // holder, music staves are masked and erased instead, and the mask (or
  // null) goes to the caller.
  static void FindAndRemoveLines(int resolution, bool debug, Image page, int *vertical_x,
                                 int *vertical_y, Image *music_holder, TabVector_LIST *v_lines,
                                 TabVector_LIST *h_lines);

  // Erases the false lines of the line mask: too thick for a line, or lying
  // in dense non-line content. Returns the number of components left.
  static int FilterFalsePositives(int resolution, Image nonline_mask, Image crossings,
                                  Image line_mask);
  // Cracks the mask every 100 pixels along the lines and makes a box for
  // every piece, flipped to page coordinates (and, for horizontal lines, with
  // x and y swapped).
  static void GetLineBoxes(bool horizontal, Image lines, Image crossings, C_BLOB_LIST *line_blobs,
                           BLOBNBOX_LIST *line_boxes);
  // Appends the line vectors that the alignment search finds among the boxes.
  static void FindLineVectors(const ICOORD &bleft, const ICOORD &tright, BLOBNBOX_LIST *line_boxes,
                              int *vertical_x, int *vertical_y, TabVector_LIST *vectors);
  // Clears from the mask every box that no vector took.
  static void RemoveUnusedLineSegments(bool horizontal, BLOBNBOX_LIST *line_boxes, Image line_mask);
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_RULE_LINES_H_
