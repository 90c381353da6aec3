// Word and line images for the line recogniser: word boxes grown to their
// row, images cut from the page, and the lines of a box file with their
// block.
#ifndef ZORVANGEL_CCMAIN_LSTMWORDS_H_
#define ZORVANGEL_CCMAIN_LSTMWORDS_H_

#include <string>
#include <utility>
#include <vector>

#include "image.h"
#include "imagedata.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "rect.h"

namespace zorvangel {

// The word box grown to the whole height of its row at the box's middle:
// down to the descenders, up to the ascenders, within the coordinate range.
TBOX WidenToRow(const TBOX &word_box, const ROW &row);

// Cuts box (internal coordinates, padded by padding) out of page_image,
// turned upright by the block's re-rotation; revised_box receives the padded
// box clipped to the page, back in internal coordinates. A new record the
// caller owns, or null when nothing of the box lies on the page.
ImageData *CutRectImage(Image page_image, const TBOX &box, const BLOCK &block, int padding,
                        TBOX *revised_box);

// The text block that holds most of a training line, or null.
BLOCK *FindLineBlock(const TBOX &line_box, BLOCK_LIST *blocks);

// The first and end indices of each text line of a box file's boxes: a box
// whose text is a single tab ends a line, and tab boxes belong to no line.
std::vector<std::pair<int, int>> BoxFileLines(const std::vector<std::string> &texts);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_LSTMWORDS_H_
