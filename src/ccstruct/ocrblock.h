// Text blocks of a page: region, text properties, rows, paragraphs, blobs
// and rotations, with the functions over whole block lists.
#ifndef ZORVANGEL_CCSTRUCT_OCRBLOCK_H_
#define ZORVANGEL_CCSTRUCT_OCRBLOCK_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "intrusivelist.h"
#include "ocrpara.h"
#include "ocrrow.h"
#include "pdblock.h"
#include "points.h"
#include "stepblob.h"

namespace zorvangel {

class BLOCK : public ELIST_LINK {
 public:
  // A scratch block: no region, no name, proportional.
  BLOCK() = default;
  // A rectangular block from (xmin, ymin) to (xmax, ymax) without polygon;
  // kerning keeps the low 8 bits of kern. name must not be null.
  BLOCK(const char *name, bool prop, int16_t kern, int16_t space, int16_t xmin, int16_t ymin,
        int16_t xmax, int16_t ymax);
  BLOCK(const BLOCK &) = delete;
  // Copies the region's sides and box, the text properties, the name and the
  // rotations; this block's rows are deleted and the source's not copied.
  BLOCK &operator=(const BLOCK &source);
  ~BLOCK() = default;

  // The block's region: polygon, staircase sides, box and index.
  PDBLK pdblk;

  bool prop() const { return proportional_; }
  bool right_to_left() const { return right_to_left_; }
  void set_right_to_left(bool value) { right_to_left_ = value; }
  int32_t kern() const { return kerning_; }
  int32_t space() const { return spacing_; }
  int32_t fixed_pitch() const { return pitch_; }
  // Marks the pitch as checked.
  void check_pitch() { pitch_ = -1; }
  // The text properties found by word making; kerning keeps its low 8 bits.
  void set_stats(bool prop, int16_t kern, int16_t space, int16_t ch_pitch) {
    proportional_ = prop;
    kerning_ = static_cast<int8_t>(kern);
    spacing_ = space;
    pitch_ = ch_pitch;
  }
  const char *name() const { return filename_.c_str(); }

  int16_t font() const { return font_class_; }
  void set_font(int16_t font) { font_class_ = font; }
  int32_t x_height() const { return xheight_; }
  void set_xheight(int32_t height) { xheight_ = height; }
  float cell_over_xheight() const { return cell_over_xheight_; }
  void set_cell_over_xheight(float ratio) { cell_over_xheight_ = ratio; }
  const ICOORD &median_size() const { return median_size_; }
  void set_median_size(int x, int y) {
    median_size_.set_x(static_cast<int16_t>(x));
    median_size_.set_y(static_cast<int16_t>(y));
  }

  ROW_LIST *row_list() { return &rows_; }
  PARA_LIST *para_list() { return &paras_; }
  C_BLOB_LIST *blob_list() { return &blobs_; }
  C_BLOB_LIST *reject_blobs() { return &reject_blobs_; }

  FCOORD re_rotation() const { return re_rotation_; }
  void set_re_rotation(const FCOORD &rotation) { re_rotation_ = rotation; }
  FCOORD classify_rotation() const { return classify_rotation_; }
  void set_classify_rotation(const FCOORD &rotation) { classify_rotation_ = rotation; }
  FCOORD skew() const { return skew_; }
  void set_skew(const FCOORD &skew) { skew_ = skew; }

  // Rotates the polygon and takes its box; nothing without a polygon.
  void rotate(const FCOORD &rotation);
  // Mirrors the polygon and takes its box; nothing without a polygon.
  void reflect_polygon_in_y_axis();

  // Top row first.
  void sort_rows();
  // Stacks the rows tightly from the block's top-left corner down.
  void compress();
  // The same from the top-left corner moved by vec.
  void compress(const ICOORD vec);

  TBOX restricted_bounding_box(bool upper_dots, bool lower_dots) const;

  // Finds a drop capital and sets every row's margins; only for a block with
  // at least two rows.
  void compute_row_margins();

  // Diagnostics through tprintf; fp is not used.
  void print(FILE *fp, bool dump);

 private:
  bool proportional_ = true;
  bool right_to_left_ = false;
  int8_t kerning_ = 0;
  int16_t spacing_ = 0;
  int16_t pitch_ = 0;
  int16_t font_class_ = -1;
  int32_t xheight_ = 0;
  float cell_over_xheight_ = 2.0f;
  std::string filename_;
  ROW_LIST rows_;
  PARA_LIST paras_;
  C_BLOB_LIST blobs_;
  C_BLOB_LIST reject_blobs_;
  FCOORD re_rotation_{1.0f, 0.0f};
  FCOORD classify_rotation_{1.0f, 0.0f};
  FCOORD skew_{1.0f, 0.0f};
  ICOORD median_size_;
};

ELISTIZEH(BLOCK)

// Comparator for sort_rows: row2's top minus row1's top.
int decreasing_top_order(const ROW *row1, const ROW *row2);

// Prints the numbers of blocks, rows, words and word blobs of the list.
void PrintSegmentationStats(BLOCK_LIST *block_list);

// Moves the blobs, then the reject blobs, of every word of every row of
// every block to the end of output_blob_list; the words stay without blobs.
void ExtractBlobsFromSegmentation(BLOCK_LIST *blocks, C_BLOB_LIST *output_blob_list);

// Replaces every word of the text blocks by the word rebuilt from new_blobs
// (WERD::ConstructWerdWithNewBlobs); a word with no new blob stays as it is.
void RefreshWordBlobsFromNewBlobs(BLOCK_LIST *block_list, C_BLOB_LIST *new_blobs,
                                  C_BLOB_LIST *not_found_blobs);

} // namespace zorvangel

#endif // ZORVANGEL_CCSTRUCT_OCRBLOCK_H_
