// The paragraph record of a text block.
#ifndef ZORVANGEL_CCSTRUCT_OCRPARA_H_
#define ZORVANGEL_CCSTRUCT_OCRPARA_H_

#include <cstdint>
#include <string>

#include "intrusivelist.h"

namespace zorvangel {

// The side a paragraph's lines are aligned to.
enum ParagraphJustification : int32_t {
  JUSTIFICATION_UNKNOWN = 0,
  JUSTIFICATION_LEFT = 1,
  JUSTIFICATION_CENTER = 2,
  JUSTIFICATION_RIGHT = 3,
};

// The geometry of a paragraph: its alignment and, beyond the margin, the
// indents of its first and of its other lines. One of the two indents is
// always 0.
class ParagraphModel {
 public:
  ParagraphModel() = default;
  ParagraphModel(ParagraphJustification justification, int32_t margin, int32_t first_indent,
                 int32_t body_indent, int32_t tolerance)
      : justification_(justification),
        margin_(margin),
        first_indent_(first_indent),
        body_indent_(body_indent),
        tolerance_(tolerance) {
    int32_t shift = first_indent_ < body_indent_ ? first_indent_ : body_indent_;
    margin_ += shift;
    first_indent_ -= shift;
    body_indent_ -= shift;
  }

  ParagraphJustification justification() const { return justification_; }
  int32_t margin() const { return margin_; }
  int32_t first_indent() const { return first_indent_; }
  int32_t body_indent() const { return body_indent_; }
  int32_t tolerance() const { return tolerance_; }

  // A row with these numbers fits as the model's first (body) line.
  bool ValidFirstLine(int32_t lmargin, int32_t lindent, int32_t rindent, int32_t rmargin) const;
  bool ValidBodyLine(int32_t lmargin, int32_t lindent, int32_t rindent, int32_t rmargin) const;
  // The two models describe the same paragraph shape.
  bool Comparable(const ParagraphModel &other) const;
  // The indents of a left or right model differ by at most the tolerance.
  bool is_flush() const {
    int32_t diff = first_indent_ - body_indent_;
    return (justification_ == JUSTIFICATION_LEFT || justification_ == JUSTIFICATION_RIGHT) &&
           (diff < 0 ? -diff : diff) <= tolerance_;
  }
  std::string ToString() const;

 private:
  ParagraphJustification justification_ = JUSTIFICATION_UNKNOWN;
  int32_t margin_ = 0;
  int32_t first_indent_ = 0;
  int32_t body_indent_ = 0;
  int32_t tolerance_ = 0;
};

// One paragraph of a block. Paragraph detection creates the records; the
// block's PARA_LIST owns them and each row points at its own record.
class PARA : public ELIST_LINK {
 public:
  PARA() = default;

  // The model that describes the paragraph's alignment and indents; not
  // owned, null when the paragraph has none.
  const ParagraphModel *model = nullptr;
  // The paragraph's first line starts a list item.
  bool list_item = false;
  // The very first paragraph of the block, or one that continues text from
  // before the block.
  bool crown = false;
  // The first line begins with a drop capital.
  bool has_drop_cap = false;
};

ELISTIZEH(PARA)

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_OCRPARA_H_
