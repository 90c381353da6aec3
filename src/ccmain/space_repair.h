// Word-list steps of the space repair that need no engine: copies of a
// fuzzy group to search over, the next arrangement of joined words, the
// blob order of reject lists and a word's debug print.
#ifndef ZORVANGEL_CCMAIN_SPACE_REPAIR_H_
#define ZORVANGEL_CCMAIN_SPACE_REPAIR_H_

#include "pageres.h"
#include "stepblob.h"

namespace zorvangel {

// The score of an arrangement in which every word reads as done.
constexpr int16_t kPerfectSpacingScore = 999;

// A deep copy of the word (the caller's), with its own copy of the ratings
// matrix.
WERD_RES *CopyWordWithRatings(const WERD_RES &source);
// Empties dest and fills it with CopyWordWithRatings of every word of source.
void CopyWordList(const WERD_RES_LIST &source, WERD_RES_LIST *dest);

// Appends to dest a copy of every word of source except the joined words
// whose parts follow them, each with its part mark cleared.
void initialise_search(WERD_RES_LIST &src_list, WERD_RES_LIST &new_list);
// Joins the words across the narrowest gaps of the arrangement; empties it
// when fewer than two words are left to join.
void transform_to_next_perm(WERD_RES_LIST &words);
// Left edge of blob1 minus that of blob2.
int c_blob_comparator(const C_BLOB *blob1, const C_BLOB *blob2);
// Prints the word's box, text, blob counts, reject map and flags.
void fixspace_dbg(WERD_RES *word);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_SPACE_REPAIR_H_
