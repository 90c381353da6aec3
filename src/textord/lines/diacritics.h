// Diacritics set aside by layout analysis, given to the words near them.
#ifndef ZORVANGEL_TEXTORD_DIACRITICS_H_
#define ZORVANGEL_TEXTORD_DIACRITICS_H_

#include "bbgrid.h"
#include "rect.h"
#include "textord.h"
#include "werd.h"

namespace zorvangel {

// A word with its box padded on all sides by the box's height: the element
// of the word grid.
class WordWithBox {
 public:
  WordWithBox() = default;
  explicit WordWithBox(WERD *word);

  const TBOX &bounding_box() const { return bounding_box_; }
  // The union of the word's blob boxes, computed on each call.
  TBOX true_bounding_box() const { return word_->true_bounding_box(); }
  C_BLOB_LIST *RejBlobs() const { return word_->rej_cblob_list(); }
  WERD *word() const { return word_; }

 private:
  WERD *word_ = nullptr;
  TBOX bounding_box_;
};

using WordGrid = BBGrid<WordWithBox, WordWithBox_CLIST, WordWithBox_C_IT>;
using WordSearch = GridSearch<WordWithBox, WordWithBox_CLIST, WordWithBox_C_IT>;

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_DIACRITICS_H_
