// A summary of every result a page's words end with, for tests that read a
// page two ways and expect the same.
#ifndef ZORVANGEL_TESTS_CCMAIN_WORD_RESULTS_H_
#define ZORVANGEL_TESTS_CCMAIN_WORD_RESULTS_H_

#include <cstdio>
#include <string>

#include "blobs.h"
#include "boxword.h"
#include "matrix.h"
#include "normalis.h"
#include "pageres.h"

namespace zorvangel {

// Everything a page's words end with, floats to the bit: the readings and
// also what the word keeps of its normalisation (the normalised blobs, the
// transform, the row and block it was set up with), which the later passes
// and the renderers read from the word.
inline std::string WordResults(PAGE_RES *page) {
  std::string out;
  const auto number = [&out](float value) {
    char text[32];
    snprintf(text, sizeof(text), " %a", value);
    out += text;
  };
  const auto box = [&out](const TBOX &rect) {
    out += " " + std::to_string(rect.left()) + "," + std::to_string(rect.bottom()) + "," +
           std::to_string(rect.right()) + "," + std::to_string(rect.top());
  };
  const auto boxes = [&out, &box](const char *name, const BoxWord *word) {
    out += name;
    if (word == nullptr) {
      out += " none";
      return;
    }
    for (unsigned i = 0; i < word->length(); ++i) {
      box(word->BlobBox(i));
    }
  };
  PAGE_RES_IT it(page);
  for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
    char numbers[128];
    const WERD_CHOICE *best = word->best_choice;
    snprintf(numbers, sizeof(numbers), " %a %a %a %d%d%d ", best != nullptr ? best->rating() : 0.0f,
             best != nullptr ? best->certainty() : 0.0f, word->x_height, word->done ? 1 : 0,
             word->zorv_accepted ? 1 : 0, word->zorv_failed ? 1 : 0);
    out += (best != nullptr ? best->text_string() : "<none>") + numbers;
    for (int i = 0; i < word->reject_map.length(); ++i) {
      out += word->reject_map[i].display_char();
    }
    boxes(" bln", word->bln_boxes);
    boxes(" box", word->box_word);
    const WERD_CHOICE *raw = word->raw_choice;
    out += " raw " + (raw != nullptr ? raw->text_string() : "<none>");
    number(raw != nullptr ? raw->rating() : 0.0f);
    number(raw != nullptr ? raw->certainty() : 0.0f);
    out += " choices " + std::to_string(word->best_choices.length());
    out += " chopped";
    if (word->chopped_word == nullptr) {
      out += " none";
    } else {
      for (const TBLOB *blob : word->chopped_word->blobs) {
        box(blob->bounding_box());
      }
    }
    out += " seams " + std::to_string(word->seam_array.size()) + " widths";
    for (int width : word->blob_widths) {
      out += " " + std::to_string(width);
    }
    out += " gaps";
    for (int gap : word->blob_gaps) {
      out += " " + std::to_string(gap);
    }
    out += " ratings " + std::to_string(word->ratings != nullptr ? word->ratings->dimension() : -1);
    const DENORM &denorm = word->denorm;
    out += " denorm";
    for (float value : {denorm.x_origin(), denorm.y_origin(), denorm.x_scale(), denorm.y_scale(),
                        denorm.final_xshift(), denorm.final_yshift()}) {
      number(value);
    }
    out += denorm.block() == it.block()->block ? " own block" : " other block";
    out += word->blob_row == it.row()->row ? " own row" : " other row";
    out += "\n";
  }
  return out;
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CCMAIN_WORD_RESULTS_H_
