// The free helpers of ambiguity training: walking a page's words in box
// order and writing every reading a word's ratings matrix allows.
#ifndef ZORVANGEL_CCMAIN_AMBIGUITY_TRAINING_H_
#define ZORVANGEL_CCMAIN_AMBIGUITY_TRAINING_H_

#include <cstdio>

#include "matrix.h"
#include "pageres.h"
#include "rect.h"
#include "unicharset.h"

namespace zorvangel {

// The box of the next word at or after the iterator, turned back by a
// quarter turn when it lies left of the page; false at the end of the page.
bool read_t(PAGE_RES_IT *page_res_it, TBOX *tbox);

// Writes every path that continues the first length slots from column
// start over the dimension columns: the path's text, the label, the
// rating sum and the least certainty, one tab-separated line each.
void PrintMatrixPaths(int start, int dimension, const MATRIX &ratings, int length,
                      const BLOB_CHOICE **blob_choices, const UNICHARSET &unicharset,
                      const char *label, FILE *output_file);

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_AMBIGUITY_TRAINING_H_
