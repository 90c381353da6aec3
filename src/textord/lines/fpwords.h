// Words of a fixed-pitch row: every non-empty character cell becomes one
// blob, runs of them words.
#ifndef ZORVANGEL_TEXTORD_FPWORDS_H_
#define ZORVANGEL_TEXTORD_FPWORDS_H_

#include <cstdint>

#include "blobbox.h"
#include "ocrrow.h"
#include "werd.h"

namespace zorvangel {

// A new row of the words of a fixed-pitch row, or null when the row cannot
// be cut; the row's blobs and repeated-character words are consumed.
ROW *fixed_pitch_words(TO_ROW *row, FCOORD rotation);
// Moves the next repeated-character word into the output words.
WERD *add_repeated_word(WERD_IT *rep_it, int16_t &rep_left, int16_t &prev_chop_coord,
                        uint8_t &blanks, float pitch, WERD_IT *word_it);

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_FPWORDS_H_
