// Text rows: construction, line ends, moves and diagnostics.
#include "ocrrow.h"

#include "blobbox.h"
#include "tprintf.h"

namespace zorvangel {

ROW::ROW(int32_t spline_size, int32_t *xstarts, double *coeffs, float x_height, float ascenders,
         float descenders, int16_t kern, int16_t space)
    : kerning_(kern),
      spacing_(space),
      xheight_(x_height),
      ascrise_(ascenders),
      descdrop_(descenders),
      baseline_(spline_size, xstarts, coeffs) {}

// Reads to_row without a null check, so it must point to a valid layout row. The box stays at its
// default until recalc_bounding_box() runs on a row with words.
ROW::ROW(TO_ROW *to_row, int16_t kern, int16_t space)
    : kerning_(kern),
      spacing_(space),
      xheight_(to_row->xheight),
      ascrise_(to_row->ascrise),
      descdrop_(to_row->descdrop),
      body_size_(to_row->body_size),
      baseline_(to_row->baseline) {}

ROW &ROW::operator=(const ROW &source) {
  // Self-assignment would otherwise delete the row's own words.
  if (this == &source) {
    return *this;
  }
  ELIST_LINK::operator=(source);
  kerning_ = source.kerning_;
  spacing_ = source.spacing_;
  xheight_ = source.xheight_;
  ascrise_ = source.ascrise_;
  descdrop_ = source.descdrop_;
  body_size_ = source.body_size_;
  if (!words_.empty()) {
    words_.clear();
  }
  baseline_ = source.baseline_;
  // The box is taken over although the words are not, so it describes the source's words until it
  // is changed here. The paragraph pointer is shared too, not duplicated.
  bound_box_ = source.bound_box_;
  has_drop_cap_ = source.has_drop_cap_;
  lmargin_ = source.lmargin_;
  rmargin_ = source.rmargin_;
  para_ = source.para_;
  return *this;
}

TBOX ROW::restricted_bounding_box(bool upper_dots, bool lower_dots) const {
  TBOX box;
  // The iterator does not change the list.
  WERD_IT it(const_cast<WERD_LIST *>(&words_));
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    box += it.data()->restricted_bounding_box(upper_dots, lower_dots);
  }
  return box;
}

// The box is only added to, never reset, so it does not shrink when words have been removed. A row
// without words keeps its box.
void ROW::recalc_bounding_box() {
  WERD_IT it(&words_);
  if (it.empty()) {
    return;
  }
  int16_t left = it.data()->bounding_box().left();
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    WERD *word = it.data();
    // One word that starts left of its predecessor is enough to sort the whole list: left edges
    // 10, 40, 25 trigger it at 25. Equal edges do not.
    if (word->bounding_box().left() < left) {
      it.sort(WERD::word_comparator);
      break;
    }
    left = word->bounding_box().left();
  }
  it.move_to_first();
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    WERD *word = it.data();
    // Both flags are rewritten for each word, which clears stale marks after a sort. A single word
    // gets both.
    word->set_flag(W_BOL, it.at_first());
    word->set_flag(W_EOL, it.at_last());
    bound_box_ += word->bounding_box();
  }
}

void ROW::move(const ICOORD vec) {
  WERD_IT it(&words_);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    it.data()->move(vec);
  }
  // Box and baseline must shift by the same vector as the words, or margins and line heights
  // computed from them would no longer match the text.
  bound_box_.move(vec);
  baseline_.move(vec);
}

void ROW::print(FILE * /*fp*/) const {
  tprintf("Kerning= %d\n", kerning_);
  tprintf("Spacing= %d\n", spacing_);
  bound_box_.print();
  tprintf("Xheight= %f\n", xheight_);
  tprintf("Ascrise= %f\n", ascrise_);
  tprintf("Descdrop= %f\n", descdrop_);
  tprintf("has_drop_cap= %d\n", has_drop_cap_);
  tprintf("lmargin= %d, rmargin= %d\n", lmargin_, rmargin_);
}

} // namespace zorvangel
