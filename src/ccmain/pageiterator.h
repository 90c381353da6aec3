// PageIterator walks the results of one page by block, paragraph, text
// line, word and symbol, and answers where each element lies in the input
// image. The result iterators derive from it.
#ifndef ZORVANGEL_CCMAIN_PAGEITERATOR_H_
#define ZORVANGEL_CCMAIN_PAGEITERATOR_H_

#include <cstdint>
#include <memory>

#include "ocrpara.h"
#include "pageres.h"
#include "polyblk.h"

struct Pix;
struct Pta;

namespace zorvangel {

class BlamerBundle;
class Zorvangel;

// The levels of detail of a page walk.
enum PageIteratorLevel : int {
  RIL_BLOCK = 0,
  RIL_PARA = 1,
  RIL_TEXTLINE = 2,
  RIL_WORD = 3,
  RIL_SYMBOL = 4,
};

// Where the top of the page points, in quarter turns clockwise.
enum Orientation : int {
  ORIENT_UP = 0,
  ORIENT_RIGHT = 1,
  ORIENT_DOWN = 2,
  ORIENT_LEFT = 3,
};

// Direction of the characters within a line.
enum WritingDirection : int {
  DIR_LTR = 0,
  DIR_RTL = 1,
  DIR_TTB = 2,
};

// Order in which the lines of a block follow each other.
enum TextlineOrder : int {
  LINES_LTR = 0,
  LINES_RTL = 1,
  LINES_TTB = 2,
};

class PageIterator {
 public:
  // The iterator starts at the first position of the page. scale is the
  // thresholder's scale factor, the rectangle the recognised part of the
  // input image.
  PageIterator(PAGE_RES *page_res, Zorvangel *engine, int scale, int scaled_yres, int rect_left,
               int rect_top, int rect_width, int rect_height);
  PageIterator(const PageIterator &src);
  PageIterator &operator=(const PageIterator &src);
  virtual ~PageIterator();

  // Back to the first position of the page, empty positions included.
  virtual void Begin();
  // To the first word of the paragraph or text line that holds the
  // current position.
  virtual void RestartParagraph();
  virtual void RestartRow();
  // To the start of the next element of level; false at the end.
  virtual bool Next(PageIteratorLevel level);
  virtual bool IsAtBeginningOf(PageIteratorLevel level) const;
  // Whether the current element is the last one inside the current level.
  virtual bool IsAtFinalElement(PageIteratorLevel level, PageIteratorLevel element) const;

  bool Empty(PageIteratorLevel level) const;
  bool IsWithinFirstTextlineOfParagraph() const;
  // -1, 0 or 1 by page order, then by symbol index.
  int Cmp(const PageIterator &other) const;

  // Box in top-down coordinates of the engine's binary image.
  bool BoundingBoxInternal(PageIteratorLevel level, int *left, int *top, int *right,
                           int *bottom) const;
  // Box in input-image coordinates, optionally padded, clipped to the
  // rectangle.
  bool BoundingBox(PageIteratorLevel level, int *left, int *top, int *right, int *bottom) const;
  bool BoundingBox(PageIteratorLevel level, int padding, int *left, int *top, int *right,
                   int *bottom) const;

  // New images the caller destroys, or null.
  Pix *GetBinaryImage(PageIteratorLevel level) const;
  Pix *GetImage(PageIteratorLevel level, int padding, Pix *original_img, int *left, int *top) const;

  bool Baseline(PageIteratorLevel level, int *x1, int *y1, int *x2, int *y2) const;
  void RowAttributes(float *row_height, float *descenders, float *ascenders) const;
  void Orientation(zorvangel::Orientation *orientation, WritingDirection *writing_direction,
                   TextlineOrder *textline_order, float *deskew_angle) const;
  void ParagraphInfo(ParagraphJustification *justification, bool *is_list_item, bool *is_crown,
                     int *first_line_indent) const;
  PolyBlockType BlockType() const;
  // A new point array the caller destroys, or null.
  Pta *BlockPolygon() const;
  // The word result takes the bundle.
  bool SetWordBlamerBundle(BlamerBundle *blamer_bundle);

  bool PositionedAtSameWord(const PAGE_RES_IT *other) const;

 protected:
  // Sets up the current word at symbol offset.
  void BeginWord(int offset);

  PAGE_RES *page_res_;
  Zorvangel *engine_;
  std::unique_ptr<PAGE_RES_IT> it_;
  // The current word while it has no recognition result: its blobs are
  // then the symbols.
  WERD *werd_ = nullptr;
  int word_length_ = 0;
  int symbol_index_ = 0;
  // Made on first need and reused from word to word.
  std::unique_ptr<C_BLOB_IT> blob_it_;
  bool with_upper_dots_ = false;
  bool with_lower_dots_ = false;
  int scale_factor_;
  int scaled_y_resolution_;
  int rect_left_;
  int rect_top_;
  int rect_width_;
  int rect_height_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCMAIN_PAGEITERATOR_H_
