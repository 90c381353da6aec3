// Pieces of page segmentation that need no engine: the scripts the
// orientation detector may report, and the circle clean-up of the
// circle-word mode.
#ifndef ZORVANGEL_CCMAIN_PAGESEGMENT_H_
#define ZORVANGEL_CCMAIN_PAGESEGMENT_H_

#include <vector>

#include "image.h"
#include "unicharset.h"

namespace zorvangel {

// Appends to allowed_ids the id in osd_set of every script of sid_set but
// its null script (0 where osd_set lacks the script); duplicates stay.
void AddAllScriptsConverted(const UNICHARSET &sid_set, const UNICHARSET &osd_set,
                            std::vector<int> *allowed_ids);

// In the circle-word mode, keeps only what lies inside a closed curve round
// the word: the binary image with the curve eroded away, or a null image
// when no erosion separates anything.
Image RemoveEnclosingCircle(Image binary);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_PAGESEGMENT_H_
