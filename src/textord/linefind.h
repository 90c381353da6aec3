// Finding, erasing and returning the rule lines of a binary page, and
// masking its music staves.
#ifndef ZORVANGEL_TEXTORD_LINEFIND_H_
#define ZORVANGEL_TEXTORD_LINEFIND_H_

#include "blobbox.h"
#include "image.h"
#include "points.h"
#include "stepblob.h"
#include "tabvector.h"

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
  static void FindAndRemoveLines(int resolution, bool debug, Image pix, int *vertical_x,
                                 int *vertical_y, Image *pix_music_mask, TabVector_LIST *v_lines,
                                 TabVector_LIST *h_lines);

  // Erases the false lines of the line mask: too thick for a line, or lying
  // in dense non-line content. Returns the number of components left.
  static int FilterFalsePositives(int resolution, Image nonline_pix, Image intersection_pix,
                                  Image line_pix);
  // Cracks the mask every 100 pixels along the lines and makes a box for
  // every piece, flipped to page coordinates (and, for horizontal lines, with
  // x and y swapped).
  static void GetLineBoxes(bool horizontal, Image pix_lines, Image pix_intersections,
                           C_BLOB_LIST *line_cblobs, BLOBNBOX_LIST *line_bblobs);
  // Appends the line vectors that the alignment search finds among the boxes.
  static void FindLineVectors(const ICOORD &bleft, const ICOORD &tright, BLOBNBOX_LIST *line_bblobs,
                              int *vertical_x, int *vertical_y, TabVector_LIST *vectors);
  // Clears from the mask every box that no vector took.
  static void RemoveUnusedLineSegments(bool horizontal, BLOBNBOX_LIST *line_bblobs, Image line_pix);
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_LINEFIND_H_
