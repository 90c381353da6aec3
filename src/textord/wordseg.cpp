/*
 * Turns the layout rows of text blocks into page rows of words. make_words settles pitch and
 * spacing for the blocks, then sends each one through make_real_words, which picks a word maker
 * per row and appends the resulting row to the block's own list. Blob boxes are used up on the
 * way: TakeBlob takes the outlines out of a box, folds joined pieces together and deletes the box,
 * both for make_single_word and for make_real_word. Repeated-character words bypass this, because
 * they already exist and make_rep_words just moves them.
 */
#include "wordseg.h"

#include "errcode.h"
#include "fixed_pitch.h"
#include "fpwords.h"
#include "ocrblock.h"
#include "polyblk.h"
#include "rowmaking.h"
#include "stepblob.h"
#include "textord.h"

namespace zorvangel {

BOOL_VAR(textord_force_make_prop_words, false, "Force proportional word segmentation on all rows");
BOOL_VAR(textord_chopper_test, false, "Chopper is being tested.");

void make_words(Textord *textord, ICOORD page_tr, float gradient, BLOCK_LIST * /*blocks*/,
                TO_BLOCK_LIST *port_blocks) {
  // The fixed-pitch model for CJK text is not part of this build; CJK pages
  // go through the general pitch detector.
  compute_fixed_pitch(page_tr, port_blocks, gradient, FCOORD(0.0f, -1.0f), !textord_test_landscape);
  textord->to_spacing(page_tr, port_blocks);
  TO_BLOCK_IT block_it(port_blocks);
  if (block_it.empty()) {
    return;
  }
  // Pitch and spacing must be settled for the blocks before this loop, because make_real_words
  // reads pitch_decision from the rows and kern_size, space_size and fixed_pitch from the block.
  for (block_it.mark_cycle_pt(); !block_it.cycled_list(); block_it.forward()) {
    make_real_words(textord, block_it.data(), FCOORD(1.0f, 0.0f));
  }
}

void make_real_words(Textord *textord, TO_BLOCK *block, FCOORD rotation) {
  TO_ROW_IT row_it(&block->row_list);
  if (row_it.empty()) {
    return;
  }
  // New rows go in after those the block already has, in layout order. A layout row with neither
  // blobs nor repeated words adds nothing.
  ROW_IT real_row_it(block->block->row_list());
  real_row_it.move_to_last();
  const POLY_BLOCK *poly = block->block->pdblk.poly_block();
  // A block whose polygon is not text is cut proportionally whatever its rows' pitch decisions, so
  // its rows cannot reach the assertion below.
  bool non_text = poly != nullptr && !poly->IsText();
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    ROW *real_row = nullptr;
    if (row->blob_list()->empty()) {
      if (!row->rep_words()->empty()) {
        real_row = make_rep_words(row, block);
      }
    } else if (textord_chopper_test) {
      real_row = textord->make_blob_words(row, rotation);
    } else if (textord_force_make_prop_words || non_text || row->pitch_decision == PD_DEFINITE_PROP ||
               row->pitch_decision == PD_CORRECTED_PROP) {
      real_row = textord->make_prop_words(row, rotation);
    } else if (row->pitch_decision == PD_DEFINITE_FIXED ||
               row->pitch_decision == PD_CORRECTED_FIXED) {
      real_row = fixed_pitch_words(row, rotation);
    } else {
      ASSERT_HOST(false);
    }
    if (real_row != nullptr) {
      real_row_it.add_after_then_move(real_row);
    }
  }
  block->block->set_stats(block->fixed_pitch == 0, static_cast<int16_t>(block->kern_size),
                          static_cast<int16_t>(block->space_size),
                          static_cast<int16_t>(block->fixed_pitch));
  block->block->check_pitch();
}

// Adds the box's blob to the blob list: as outlines of the last blob when
// the box is joined to its predecessor or merge is set and a blob exists,
// else as a blob of its own. The box is deleted.
static void TakeBlob(BLOBNBOX *bblob, bool merge, C_BLOB_IT *cblob_it) {
  // Taking the blob out first lets it outlive its box. A box that has no blob to give is simply
  // deleted.
  C_BLOB *blob = bblob->remove_cblob();
  if (blob != nullptr) {
    if ((bblob->joined() || merge) && !cblob_it->empty()) {
      cblob_it->move_to_last();
      C_OUTLINE_IT cout_it(cblob_it->data()->out_list());
      cout_it.move_to_last();
      // The outlines are moved, not copied, so deleting the emptied blob does not free them.
      cout_it.add_list_after(blob->out_list());
      delete blob;
    } else {
      cblob_it->add_after_then_move(blob);
    }
  }
  delete bblob;
}

// Uses up the blob boxes but leaves the layout rows in their list. A row without boxes still
// yields a page row, holding one word with no blobs.
void make_single_word(bool one_blob, TO_ROW_LIST *rows, ROW_LIST *real_rows) {
  TO_ROW_IT to_row_it(rows);
  ROW_IT row_it(real_rows);
  if (to_row_it.empty()) {
    return;
  }
  for (to_row_it.mark_cycle_pt(); !to_row_it.cycled_list(); to_row_it.forward()) {
    TO_ROW *row = to_row_it.data();
    C_BLOB_LIST cblobs;
    C_BLOB_IT cblob_it(&cblobs);
    BLOBNBOX_IT box_it(row->blob_list());
    if (!box_it.empty()) {
      for (box_it.mark_cycle_pt(); !box_it.cycled_list(); box_it.forward()) {
        TakeBlob(box_it.extract(), one_blob, &cblob_it);
      }
    }
    auto *real_row =
        new ROW(row, static_cast<int16_t>(row->kern_size), static_cast<int16_t>(row->space_size));
    WERD_IT word_it(real_row->word_list());
    auto *word = new WERD(&cblobs, 0, nullptr);
    word->set_flag(W_BOL, true);
    word->set_flag(W_EOL, true);
    word->set_flag(W_DONT_CHOP, one_blob);
    word_it.add_after_then_move(word);
    real_row->recalc_bounding_box();
    row_it.add_to_end(real_row);
  }
}

ROW *make_rep_words(TO_ROW *row, TO_BLOCK *block) {
  WERD_IT word_it(row->rep_words());
  if (word_it.empty()) {
    return nullptr;
  }
  // The new ROW is built from row, so the block's x-height has to be in place first.
  row->xheight = block->xheight;
  auto *real_row = new ROW(row, static_cast<int16_t>(block->kern_size),
                           static_cast<int16_t>(block->space_size));
  word_it.set_to_list(real_row->word_list());
  word_it.add_list_after(row->rep_words());
  real_row->recalc_bounding_box();
  return real_row;
}

// The caller must have at least blob_count boxes left, as the loop does not check. The word may
// hold fewer blobs than boxes: three boxes of which the second is joined give two blobs. A joined
// box that comes first starts a blob of its own.
WERD *make_real_word(BLOBNBOX_IT *box_it, int32_t blob_count, bool bol, uint8_t blanks) {
  C_BLOB_LIST cblobs;
  C_BLOB_IT cblob_it(&cblobs);
  for (int32_t blobindex = 0; blobindex < blob_count; ++blobindex) {
    TakeBlob(box_it->extract(), false, &cblob_it);
    box_it->forward();
  }
  if (blanks < 1) {
    blanks = 1;
  }
  auto *word = new WERD(&cblobs, blanks, nullptr);
  if (bol) {
    word->set_flag(W_BOL, true);
  }
  if (box_it->empty() || box_it->at_first()) {
    word->set_flag(W_EOL, true);
  }
  return word;
}

} // namespace zorvangel
