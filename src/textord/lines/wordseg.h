// Word making: the layout rows of every block become the page's rows of
// words, cut by fixed or proportional pitch.
#ifndef ZORVANGEL_TEXTORD_WORDSEG_H_
#define ZORVANGEL_TEXTORD_WORDSEG_H_

#include <cstdint>

#include "blobbox.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "params.h"
#include "stop_test.h"
#include "werd.h"

namespace zorvangel {

BOOL_VAR_H(textord_force_make_prop_words);
BOOL_VAR_H(textord_chopper_test);

class Textord;

// The rows of every block become page rows of words: pitch, then spacing,
// then each row cut by its own pitch. stop_test is asked between the blocks
// and within the pitch test; a stopped page is left half made, to be
// dropped.
void make_words(Textord *textord, ICOORD page_tr, float gradient, BLOCK_LIST *blocks,
                TO_BLOCK_LIST *port_blocks, const StopTest &stop_test = StopTest());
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

// Spacing estimators of proportional rows. Each sets a row's min space,
// max non-space, space threshold, space and kern sizes; where the spacing
// cannot be told, min space and max non-space are 0 and the result is 0.
// Every row of the block with no fixed pitch takes the spacing of its own
// first guesses (pr_nonsp, pr_space).
void set_row_spaces(TO_BLOCK *block, FCOORD rotation, bool testing_on);
// From the row's gaps below maxwidth in two or three clusters; returns the
// number of gaps in the second cluster.
int32_t row_words(TO_BLOCK *block, TO_ROW *row, int32_t maxwidth, FCOORD rotation, bool testing_on);
// From the row's gaps below maxwidth between boxes at least as wide as the
// block's space, split at the block's max non-space; returns 1 when known.
int32_t row_words2(TO_BLOCK *block, TO_ROW *row, int32_t maxwidth, FCOORD rotation,
                   bool testing_on);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_WORDSEG_H_
