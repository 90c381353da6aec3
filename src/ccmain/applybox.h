// The truth of a word read from a box file, as a choice.
#ifndef ZORVANGEL_CCMAIN_APPLYBOX_H_
#define ZORVANGEL_CCMAIN_APPLYBOX_H_

#include "choices.h"
#include "pageres.h"
#include "unicharset.h"

namespace zorvangel {

// A choice spelled from the word's truth: one character per best-state
// entry, the first blank-separated token of its correct text (the invalid
// id when the set lacks it or the entry is empty), with that entry's blob
// count, rating and certainty 0.
WERD_CHOICE *TruthChoice(const WERD_RES &word, const UNICHARSET &charset);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_APPLYBOX_H_
