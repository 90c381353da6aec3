// Text rows of a page block: words, baseline spline, heights and margins.
#ifndef ZORVANGEL_CCSTRUCT_OCRROW_H_
#define ZORVANGEL_CCSTRUCT_OCRROW_H_

#include <cstdint>
#include <cstdio>

#include "intrusivelist.h"
#include "quspline.h"
#include "rect.h"
#include "werd.h"

namespace zorvangel {

class PARA;
class TO_ROW;

class ROW : public ELIST_LINK {
 public:
  ROW() = default;
  // A row with the baseline QSPLINE(spline_size, xstarts, coeffs) and no
  // words; the body size is 0.
  ROW(int32_t spline_size, int32_t *xstarts, double *coeffs, float x_height, float ascenders,
      float descenders, int16_t kern, int16_t space);
  // A row from a layout row: its heights and a deep copy of its baseline.
  ROW(TO_ROW *to_row, int16_t kern, int16_t space);
  ROW(const ROW &) = delete;
  // Copies everything but the words; this row's words are deleted.
  ROW &operator=(const ROW &source);
  ~ROW() = default;

  WERD_LIST *word_list() { return &words_; }

  float base_line(float xpos) const { return static_cast<float>(baseline_.y(xpos)); }
  const QSPLINE &baseline() const { return baseline_; }
  void set_baseline(const QSPLINE &spline) { baseline_ = spline; }

  float x_height() const { return xheight_; }
  void set_x_height(float new_xheight) { xheight_ = new_xheight; }
  float ascenders() const { return ascrise_; }
  void set_ascenders(float new_ascenders) { ascrise_ = new_ascenders; }
  float descenders() const { return descdrop_; }
  void set_descenders(float new_descenders) { descdrop_ = new_descenders; }
  float body_size() const { return body_size_; }
  void set_body_size(float new_size) { body_size_ = new_size; }
  int32_t kern() const { return kerning_; }
  void set_kern(int32_t new_kern) { kerning_ = new_kern; }
  int32_t space() const { return spacing_; }
  void set_space(int32_t new_space) { spacing_ = new_space; }
  bool has_drop_cap() const { return has_drop_cap_; }
  void set_has_drop_cap(bool has) { has_drop_cap_ = has; }
  int16_t lmargin() const { return lmargin_; }
  int16_t rmargin() const { return rmargin_; }
  void set_lmargin(int16_t lmargin) { lmargin_ = lmargin; }
  void set_rmargin(int16_t rmargin) { rmargin_ = rmargin; }
  PARA *para() const { return para_; }
  void set_para(PARA *p) { para_ = p; }

  const TBOX &bounding_box() const { return bound_box_; }
  // The union of the words' restricted boxes (WERD::restricted_bounding_box).
  TBOX restricted_bounding_box(bool upper_dots, bool lower_dots) const;

  // Sorts the words left to right when they are out of order, marks the
  // first and last word and grows the box by every word's box.
  void recalc_bounding_box();
  // Moves the words (not their reject blobs), the box and the baseline.
  void move(const ICOORD vec);

  // Diagnostics through tprintf; fp is not used.
  void print(FILE *fp) const;

 private:
  int32_t kerning_ = 0;
  int32_t spacing_ = 0;
  TBOX bound_box_;
  float xheight_ = 0.0f;
  float ascrise_ = 0.0f;
  float descdrop_ = 0.0f;
  float body_size_ = 0.0f;
  WERD_LIST words_;
  QSPLINE baseline_;
  bool has_drop_cap_ = false;
  int16_t lmargin_ = 0;
  int16_t rmargin_ = 0;
  PARA *para_ = nullptr;
};

ELISTIZEH(ROW)

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_OCRROW_H_
