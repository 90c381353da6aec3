// The choice between the words of two languages in the recognition passes.
#ifndef ZORVANGEL_CCMAIN_CONTROL_H_
#define ZORVANGEL_CCMAIN_CONTROL_H_

#include "genericvector.h"
#include "pageres.h"

namespace zorvangel {

// Merges new_words into best_words run by run: wherever both lists share a
// word break, the better run of words between breaks wins. The words of
// new_words move into best_words or are deleted; new_words ends empty.
// Returns the number of new words taken minus the number of old words kept.
int SelectBestWords(double rating_ratio, double certainty_margin, bool debug,
                    PointerVector<WERD_RES> *new_words, PointerVector<WERD_RES> *best_words);

// Every word not failed and accepted.
bool WordsAllAcceptable(const PointerVector<WERD_RES> &words);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_CONTROL_H_
