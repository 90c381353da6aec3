// A box with a kind: a column block or a table region.
#ifndef ZORVANGEL_TEXTORD_COLUMN_SEGMENT_H_
#define ZORVANGEL_TEXTORD_COLUMN_SEGMENT_H_

#include <cstdint>

#include "intrusivelist.h"
#include "rect.h"

namespace zorvangel {

enum SegmentType : int32_t { SEG_UNKNOWN, SEG_TEXT, SEG_TABLE, SEG_MIXED };

class ColSegment : public ELIST_LINK {
 public:
  static constexpr double kTableToTextRatio = 3.0;

  ColSegment() = default;
  ColSegment(const ColSegment &) = delete;
  ColSegment &operator=(const ColSegment &) = delete;

  const TBOX &bounding_box() const { return bounding_box_; }
  void set_bounding_box(const TBOX &box) { bounding_box_ = box; }
  int num_table_cells() const { return num_table_cells_; }
  void set_num_table_cells(int n) { num_table_cells_ = n; }
  int num_text_cells() const { return num_text_cells_; }
  void set_num_text_cells(int n) { num_text_cells_ = n; }
  SegmentType type() const { return type_; }

  // Grows the box to include box.
  void InsertBox(const TBOX &box) { bounding_box_ = bounding_box_.bounding_union(box); }

  // A table when table cells outnumber text cells more than three to one,
  // text when text cells outnumber table cells, otherwise mixed.
  void set_type() {
    if (num_table_cells_ > kTableToTextRatio * num_text_cells_) {
      type_ = SEG_TABLE;
    } else if (num_text_cells_ > num_table_cells_) {
      type_ = SEG_TEXT;
    } else {
      type_ = SEG_MIXED;
    }
  }
  // A display colour code for the type.
  int BoxColor() const {
    static const int kColors[] = {4, 7, 4, 8};
    return kColors[type_];
  }

 private:
  TBOX bounding_box_;
  int num_table_cells_ = 0;
  int num_text_cells_ = 0;
  SegmentType type_ = SEG_UNKNOWN;
};

} // namespace zorvangel

#endif // ZORVANGEL_TEXTORD_COLUMN_SEGMENT_H_
