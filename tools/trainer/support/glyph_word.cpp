// The word of one rendered character.
#include "glyph_word.h"

#include "edgblob.h"
#include "stepblob.h"

#include <allheaders.h>

namespace zorvangel {

GlyphWord::~GlyphWord() {
  // The result refers to the word and row; it goes first.
  word_res_.reset();
}

bool GlyphWord::Setup(const RenderedGlyph &glyph, const UNICHARSET &unicharset,
                      const std::string &text) {
  const int width = pixGetWidth(glyph.pix);
  const int height = pixGetHeight(glyph.pix);
  block_ = std::make_unique<BLOCK>("glyph", true, 0, 0, 0, 0, width, height);
  extract_edges(glyph.pix, block_.get());

  // Every outline of every blob into one blob: the character is one sample.
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT out_it(&outlines);
  C_BLOB_IT blob_it(block_->blob_list());
  for (blob_it.mark_cycle_pt(); !blob_it.cycled_list(); blob_it.forward()) {
    out_it.move_to_last();
    out_it.add_list_after(blob_it.data()->out_list());
  }
  if (outlines.empty()) {
    return false;
  }
  C_BLOB_LIST blobs;
  C_BLOB_IT new_it(&blobs);
  new_it.add_to_end(new C_BLOB(&outlines));
  word_ = std::make_unique<WERD>(&blobs, 1, text.c_str());

  // A straight baseline across the page.
  int32_t xstarts[2] = {-1, width + 1};
  double coeffs[3] = {0.0, 0.0, static_cast<double>(glyph.baseline_y)};
  const float x_height = static_cast<float>(glyph.x_height);
  row_ =
      std::make_unique<ROW>(1, xstarts, coeffs, x_height, x_height * 0.5f, -x_height * 0.4f, 0, 0);

  word_res_ = std::make_unique<WERD_RES>(word_.get());
  word_res_->x_height = x_height;
  if (!word_res_->SetupForRecognition(unicharset, nullptr, glyph.pix, 0, nullptr, false, false,
                                      true, row_.get(), block_.get())) {
    return false;
  }
  word_res_->correct_text = {text};
  word_res_->best_state = {1};
  return true;
}

} // namespace zorvangel
