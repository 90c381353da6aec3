// Word making: the layout rows of every block become the page's rows of
// words, cut by fixed or proportional pitch.
#ifndef ZORVANGEL_TEXTORD_WORDSEG_H_
#define ZORVANGEL_TEXTORD_WORDSEG_H_

#include <cstdint>

#include "blobbox.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "params.h"
#include "werd.h"

namespace zorvangel {

BOOL_VAR_H(textord_force_make_prop_words);
BOOL_VAR_H(textord_chopper_test);

class Textord;

// The rows of every block become page rows of words: pitch, then spacing,
// then each row cut by its own pitch.
void make_words(Textord *textord, ICOORD page_tr, float gradient, BLOCK_LIST *blocks,
                TO_BLOCK_LIST *port_blocks);
// The rows of one block.
void make_real_words(Textord *textord, TO_BLOCK *block, FCOORD rotation);

// The whole line of every layout row as one word; with one_blob all its
// outlines become one blob.
void make_single_word(bool one_blob, TO_ROW_LIST *rows, ROW_LIST *real_rows);
// A new row holding the row's repeated-character words, or null without any.
ROW *make_rep_words(TO_ROW *row, TO_BLOCK *block);
// A word of the next blob_count blob boxes from box_it (consumed); the
// outlines of a box joined to its predecessor go into the predecessor's
// blob. At least one blank; W_EOL when the word ends the row.
WERD *make_real_word(BLOBNBOX_IT *box_it, int32_t blob_count, bool bol, uint8_t blanks);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_WORDSEG_H_
