// The page walk and its geometry: engine coordinates (binary image, y up,
// blocks possibly stored rotated) are turned into top-down coordinates of
// the input image.
#include "pageiterator.h"

#include <allheaders.h>

#include <algorithm>
#include <cmath>

#include "blamer.h"
#include "boxword.h"
#include "errcode.h"
#include "ocrblock.h"
#include "ocrpara.h"
#include "ocrrow.h"
#include "stepblob.h"
#include "tprintf.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {

namespace {

// Box code passes the already clipped left or top as the low bound for right or bottom, so a
// clipped box never gets a negative width or height.
int Clip(int value, int low, int high) {
  if (value < low) {
    return low;
  }
  return value > high ? high : value;
}

// The engine's binary image gives the page size in engine coordinates.
void BinarySize(const Zorvangel *engine, int *width, int *height) {
  // Without a binary image the size is 0 by 0, and boxes clipped against it collapse to the
  // origin.
  Pix *pix = engine->pix_binary();
  *width = pix == nullptr ? 0 : pixGetWidth(pix);
  *height = pix == nullptr ? 0 : pixGetHeight(pix);
}

} // namespace

PageIterator::PageIterator(PAGE_RES *page_res, Zorvangel *engine, int scale, int scaled_yres,
                           int rect_left, int rect_top, int rect_width, int rect_height)
    : page_res_(page_res),
      engine_(engine),
      it_(std::make_unique<PAGE_RES_IT>(page_res)),
      scale_factor_(scale),
      scaled_y_resolution_(scaled_yres),
      rect_left_(rect_left),
      rect_top_(rect_top),
      rect_width_(rect_width),
      rect_height_(rect_height) {
  // Places the walk on the first position and fills the word state, so a new iterator can be used
  // at once.
  PageIterator::Begin();
}

// The page results and engine are shared, but the walk is duplicated, so moving the copy leaves
// the source where it was. IsAtFinalElement() and IsWithinFirstTextlineOfParagraph() rely on this
// to look around from const methods.
PageIterator::PageIterator(const PageIterator &src)
    : page_res_(src.page_res_),
      engine_(src.engine_),
      it_(std::make_unique<PAGE_RES_IT>(*src.it_)),
      with_upper_dots_(src.with_upper_dots_),
      with_lower_dots_(src.with_lower_dots_),
      scale_factor_(src.scale_factor_),
      scaled_y_resolution_(src.scaled_y_resolution_),
      rect_left_(src.rect_left_),
      rect_top_(src.rect_top_),
      rect_width_(src.rect_width_),
      rect_height_(src.rect_height_) {
  // The blob iterator is not copied: BeginWord() rebuilds it for the current word and steps it to
  // the source's symbol.
  BeginWord(src.symbol_index_);
}

PageIterator &PageIterator::operator=(const PageIterator &src) {
  if (this == &src) {
    return *this;
  }
  page_res_ = src.page_res_;
  engine_ = src.engine_;
  with_upper_dots_ = src.with_upper_dots_;
  with_lower_dots_ = src.with_lower_dots_;
  scale_factor_ = src.scale_factor_;
  scaled_y_resolution_ = src.scaled_y_resolution_;
  rect_left_ = src.rect_left_;
  rect_top_ = src.rect_top_;
  rect_width_ = src.rect_width_;
  rect_height_ = src.rect_height_;
  // The walk must be replaced before BeginWord(), which reads the current word from it.
  it_ = std::make_unique<PAGE_RES_IT>(*src.it_);
  BeginWord(src.symbol_index_);
  return *this;
}

PageIterator::~PageIterator() = default;

// Compares the word, row and block by address, so both walks must run over the same page results
// to match. Two missing walks count as equal.
bool PageIterator::PositionedAtSameWord(const PAGE_RES_IT *other) const {
  if (it_ == nullptr) {
    return other == nullptr;
  }
  return other != nullptr && it_->word() == other->word() && it_->row() == other->row() &&
         it_->block() == other->block();
}

// The variant with empties also stops at blocks without text, where word() is null. The other
// methods therefore test for a null word separately from a null block, which marks the end of the
// page.
void PageIterator::Begin() {
  it_->restart_page_with_empties();
  BeginWord(0);
}

void PageIterator::RestartParagraph() {
  if (it_->block() == nullptr) {
    return;
  }
  // The walk counts blocks without text, as every move of this iterator
  // does, so that the position's next one is the same as after a move.
  it_->restart_paragraph();
  BeginWord(0);
}

bool PageIterator::IsWithinFirstTextlineOfParagraph() const {
  PageIterator copy(*this);
  copy.RestartParagraph();
  return copy.it_->row() == it_->row();
}

void PageIterator::RestartRow() {
  it_->restart_row(true);
  BeginWord(0);
}

// Returns false once no block is left. After every move to another word the symbol state is
// rebuilt at the bottom; only a step within a word returns early.
bool PageIterator::Next(PageIteratorLevel level) {
  if (it_->block() == nullptr) {
    return false;
  }
  if (it_->word() == nullptr) {
    // A non-text position: every level moves on to the next block.
    it_->forward_block();
  } else {
    switch (level) {
      case RIL_BLOCK:
        it_->forward_block();
        break;
      case RIL_PARA:
        it_->forward_paragraph();
        break;
      case RIL_TEXTLINE:
        // The first step is unconditional: at the first word of a line, the row already differs
        // from the previous one, and testing before moving would leave the walk in place. After
        // that it goes on for as long as the row stays the same.
        for (it_->forward_with_empties(); it_->row() == it_->prev_row();
             it_->forward_with_empties()) {
        }
        break;
      case RIL_WORD:
        it_->forward_with_empties();
        break;
      case RIL_SYMBOL:
        // For an unrecognised word the blob iterator and the symbol index must advance together,
        // since boxes come from the one and end-of-word tests from the other.
        if (blob_it_ != nullptr) {
          blob_it_->forward();
        }
        ++symbol_index_;
        // In a word of three symbols the index goes 0, 1, 2 with an early return each time; the
        // third step makes it 3 and moves on to the next word. Falling through to BeginWord(0)
        // earlier would reset the index to the first symbol.
        if (symbol_index_ < word_length_) {
          return true;
        }
        it_->forward_with_empties();
        break;
      default:
        break;
    }
  }
  BeginWord(0);
  return it_->block() != nullptr;
}

bool PageIterator::IsAtBeginningOf(PageIteratorLevel level) const {
  if (it_->block() == nullptr) {
    return false;
  }
  // A block without text has no parts, so it counts as the beginning of every level.
  if (it_->word() == nullptr) {
    return true;
  }
  switch (level) {
    case RIL_BLOCK:
      return symbol_index_ == 0 && it_->block() != it_->prev_block();
    // Paragraphs are told apart by their PARA pointer. The block and null tests come first because
    // the first row of the page has no previous row to read it from.
    case RIL_PARA:
      return symbol_index_ == 0 &&
             (it_->block() != it_->prev_block() || it_->prev_row() == nullptr ||
              it_->row()->row->para() != it_->prev_row()->row->para());
    case RIL_TEXTLINE:
      return symbol_index_ == 0 && it_->row() != it_->prev_row();
    case RIL_WORD:
      return symbol_index_ == 0;
    case RIL_SYMBOL:
      return true;
  }
  return false;
}

// Steps a copy on by one element and checks that it begins every level from just above the element
// up to the asked one. For the last word of a paragraph, the next word must begin both a text line
// and a paragraph.
bool PageIterator::IsAtFinalElement(PageIteratorLevel level, PageIteratorLevel element) const {
  if (Empty(element)) {
    return true;
  }
  PageIterator next(*this);
  next.Next(element);
  // This also holds when the next position is a block without text and the element is finer than a
  // block, so the last word before an image is final at all levels.
  if (next.Empty(element)) {
    return true; // The page ends here.
  }
  for (int lev = element - 1; lev >= level; --lev) {
    if (!next.IsAtBeginningOf(static_cast<PageIteratorLevel>(lev))) {
      return false;
    }
  }
  return true;
}

// The position in the page decides first; the symbol index only separates two iterators on the
// same word.
int PageIterator::Cmp(const PageIterator &other) const {
  int result = it_->cmp(*other.it_);
  if (result != 0) {
    return result;
  }
  if (symbol_index_ < other.symbol_index_) {
    return -1;
  }
  return symbol_index_ > other.symbol_index_ ? 1 : 0;
}

// A block without text is non-empty only at block level. A word is empty at symbol level when the
// index has reached its length, which also covers a word with no symbols at all.
bool PageIterator::Empty(PageIteratorLevel level) const {
  if (it_->block() == nullptr) {
    return true;
  }
  if (it_->word() == nullptr) {
    return level != RIL_BLOCK;
  }
  return level == RIL_SYMBOL && symbol_index_ >= word_length_;
}

// Gives the box in pixels of the binary image with y running down, before any scaling or offset.
// Callers that want input image coordinates go through BoundingBox().
bool PageIterator::BoundingBoxInternal(PageIteratorLevel level, int *left, int *top, int *right,
                                       int *bottom) const {
  // This test also guards the switch: past it, every level finer than a block has a current word,
  // so its row and word can be read without further checks.
  if (Empty(level)) {
    return false;
  }
  TBOX box;
  PARA *para = nullptr;
  switch (level) {
    case RIL_BLOCK:
      box = it_->block()->block->restricted_bounding_box(with_upper_dots_, with_lower_dots_);
      if (box.null_box() && it_->block()->block->row_list()->empty()) {
        // A block without rows (an image, a rule) has no row boxes to join:
        // it is its own region.
        box = it_->block()->block->pdblk.bounding_box();
      }
      break;
    case RIL_PARA:
      para = it_->row()->row->para();
      // Starts from the current row, whose box follows the dot settings; the loop then joins the
      // plain boxes of the paragraph's rows.
      box = it_->row()->row->restricted_bounding_box(with_upper_dots_, with_lower_dots_);
      {
        // Rows of the same paragraph may lie anywhere in the block, also
        // before this one; the block's text lines are its rows that hold a
        // word a walk stops at.
        ROW_RES_IT rows(&it_->block()->row_res_list);
        for (rows.mark_cycle_pt(); !rows.cycled_list(); rows.forward()) {
          const ROW_RES *row = rows.data();
          if (row->row == nullptr || row->row->para() != para) {
            continue;
          }
          WERD_RES_IT words(const_cast<WERD_RES_LIST *>(&row->word_res_list));
          for (words.mark_cycle_pt(); !words.cycled_list(); words.forward()) {
            // One word that is not part of a combination is enough to count the row, so the inner
            // loop stops there. Rows holding nothing else add nothing to the box.
            if (!words.data()->part_of_combo) {
              box = box.bounding_union(row->row->bounding_box());
              break;
            }
          }
        }
      }
      break;
    case RIL_TEXTLINE:
      box = it_->row()->row->restricted_bounding_box(with_upper_dots_, with_lower_dots_);
      break;
    case RIL_WORD:
      box = it_->word()->word->restricted_bounding_box(with_upper_dots_, with_lower_dots_);
      break;
    case RIL_SYMBOL:
      // A missing blob iterator marks a recognised word, whose symbols are measured by its box
      // word instead of its outlines.
      if (blob_it_ == nullptr) {
        const BoxWord *box_word = it_->word()->box_word;
        if (box_word == nullptr || static_cast<unsigned>(symbol_index_) >= box_word->length()) {
          return false; // A recognised word without character boxes.
        }
        box = box_word->BlobBox(symbol_index_);
      } else {
        box = blob_it_->data()->bounding_box();
      }
      break;
  }
  // Boxes from the box word are used as they stand. The others are in the block's stored rotation
  // and have to be turned back before they can be compared with the image.
  if (level != RIL_SYMBOL || blob_it_ != nullptr) {
    box.rotate(it_->block()->block->re_rotation());
  }
  int width = 0;
  int height = 0;
  // The y axis is flipped against the image height: with a height of 1000, a box from 850 up to
  // 900 gets top 100 and bottom 150.
  BinarySize(engine_, &width, &height);
  *left = Clip(box.left(), 0, width);
  *top = Clip(height - box.top(), 0, height);
  *right = Clip(box.right(), *left, width);
  *bottom = Clip(height - box.bottom(), *top, height);
  return true;
}

bool PageIterator::BoundingBox(PageIteratorLevel level, int *left, int *top, int *right,
                               int *bottom) const {
  return BoundingBox(level, 0, left, top, right, bottom);
}

bool PageIterator::BoundingBox(PageIteratorLevel level, int padding, int *left, int *top,
                               int *right, int *bottom) const {
  // Dividing outwards keeps the whole box covered. At scale 3 with no offset or padding, a span
  // from 10 to 20 becomes 10 / 3 = 3 to (20 + 2) / 3 = 7. Padding is in input pixels and is cut
  // off at the recognised rectangle.
  if (!BoundingBoxInternal(level, left, top, right, bottom)) {
    return false;
  }
  // Left and top round down, right and bottom up.
  *left = Clip(*left / scale_factor_ + rect_left_ - padding, rect_left_, rect_left_ + rect_width_);
  *top = Clip(*top / scale_factor_ + rect_top_ - padding, rect_top_, rect_top_ + rect_height_);
  *right = Clip((*right + scale_factor_ - 1) / scale_factor_ + rect_left_ + padding, *left,
                rect_left_ + rect_width_);
  *bottom = Clip((*bottom + scale_factor_ - 1) / scale_factor_ + rect_top_ + padding, *top,
                 rect_top_ + rect_height_);
  return true;
}

// The caller owns the returned image and must destroy it. It is null when the position has no box
// at this level.
Pix *PageIterator::GetBinaryImage(PageIteratorLevel level) const {
  int left, top, right, bottom;
  if (!BoundingBoxInternal(level, &left, &top, &right, &bottom)) {
    return nullptr;
  }
  // An unrecognised symbol is drawn from its own outlines, so ink of neighbours that reaches into
  // its box is left out. A blob without area falls back to clipping the page.
  if (level == RIL_SYMBOL && blob_it_ != nullptr && blob_it_->data()->area() != 0) {
    return blob_it_->data()->render();
  }
  Pix *binary = engine_->pix_binary();
  Box *box = boxCreate(left, top, right - left, bottom - top);
  Pix *pix = pixClipRectangle(binary, box, nullptr);
  boxDestroy(&box);
  if (pix != nullptr && (level == RIL_BLOCK || level == RIL_PARA)) {
    // Only the inside of the block polygon.
    TBOX mask_box;
    Image mask =
        it_->block()->block->pdblk.render_mask(it_->block()->block->re_rotation(), &mask_box);
    if (mask != nullptr) {
      // The offsets align the mask with the clipped image. With left at 100 and the mask starting
      // at 80, the offset is 20 and reading starts 20 pixels into the mask; a negative offset
      // shifts the target by the same amount instead.
      int off_x = left - mask_box.left();
      int off_y = top - (pixGetHeight(binary) - mask_box.top());
      pixRasterop(pix, std::max(0, -off_x), std::max(0, -off_y), pixGetWidth(pix),
                  pixGetHeight(pix), PIX_SRC & PIX_DST, mask, std::max(0, off_x),
                  std::max(0, off_y));
      mask.destroy();
    }
  }
  return pix;
}

// The position is found without padding first, and left and top are set even when there is no
// original image and the binary one is returned. The caller owns the result.
Pix *PageIterator::GetImage(PageIteratorLevel level, int padding, Pix *original_img, int *left,
                            int *top) const {
  int right, bottom;
  if (!BoundingBox(level, left, top, &right, &bottom)) {
    return nullptr;
  }
  if (original_img == nullptr) {
    return GetBinaryImage(level);
  }
  *left = std::max(*left - padding, 0);
  *top = std::max(*top - padding, 0);
  right = std::min(right + padding, rect_width_);
  bottom = std::min(bottom + padding, rect_height_);
  Box *box = boxCreate(*left, *top, right - *left, bottom - *top);
  Pix *grey = pixClipRectangle(original_img, box, nullptr);
  boxDestroy(&box);
  if (grey != nullptr && (level == RIL_BLOCK || level == RIL_PARA)) {
    TBOX mask_box;
    Image mask =
        it_->block()->block->pdblk.render_mask(it_->block()->block->re_rotation(), &mask_box);
    if (mask != nullptr) {
      int width = pixGetWidth(grey);
      int height = pixGetHeight(grey);
      int off_x = *left - mask_box.left();
      int off_y = *top - (pixGetHeight(original_img) - mask_box.top());
      // The mask is redrawn at the size of the crop, so that it can be grown by the padding and
      // applied pixel for pixel.
      Pix *block_mask = pixCreate(width, height, 1);
      pixRasterop(block_mask, std::max(0, -off_x), std::max(0, -off_y), width, height, PIX_SRC,
                  mask, std::max(0, off_x), std::max(0, off_y));
      // A brick of 2 * padding + 1 grows the mask by the padding on every side: 5 pixels of
      // padding need a brick of 11.
      Pix *dilated = pixDilateBrick(nullptr, block_mask, 2 * padding + 1, 2 * padding + 1);
      // Inverting turns the mask into the area outside the block, which the next call then fills
      // with white.
      pixInvert(dilated, dilated);
      pixSetMasked(grey, dilated, 0xffffffff);
      pixDestroy(&dilated);
      pixDestroy(&block_mask);
      mask.destroy();
    }
  }
  return grey;
}

// Symbols use the box of their whole word, so all symbols of a word report the same baseline.
// Every other level uses the row's box.
bool PageIterator::Baseline(PageIteratorLevel level, int *x1, int *y1, int *x2, int *y2) const {
  if (it_->word() == nullptr) {
    return false;
  }
  ROW *row = it_->row()->row;
  WERD *word = it_->word()->word;
  TBOX box =
      (level == RIL_WORD || level == RIL_SYMBOL) ? word->bounding_box() : row->bounding_box();
  int left = box.left();
  // Adding 0.5 before the cast rounds a positive height to the nearest pixel, so 41.6 becomes 42.
  // The row's line is evaluated in the block's stored coordinates, so the end points are rotated
  // only afterwards.
  ICOORD start(left, static_cast<int16_t>(row->base_line(left) + 0.5));
  int right = box.right();
  ICOORD end(right, static_cast<int16_t>(row->base_line(right) + 0.5));
  FCOORD rotation = it_->block()->block->re_rotation();
  start.rotate(rotation);
  end.rotate(rotation);
  *x1 = start.x() / scale_factor_ + rect_left_;
  *y1 = (rect_height_ - start.y()) / scale_factor_ + rect_top_;
  *x2 = end.x() / scale_factor_ + rect_left_;
  *y2 = (rect_height_ - end.y()) / scale_factor_ + rect_top_;
  return true;
}

void PageIterator::RowAttributes(float *row_height, float *descenders, float *ascenders) const {
  // Asked at text lines only; elsewhere there is no row to describe.
  if (it_->row() == nullptr || it_->row()->row == nullptr) {
    *row_height = 0.0f;
    *descenders = 0.0f;
    *ascenders = 0.0f;
    return;
  }
  // The descender value is subtracted because it is negative below the baseline: an x-height of
  // 20, ascenders of 8 and descenders of -6 give a row height of 34.
  const ROW *row = it_->row()->row;
  *row_height = row->x_height() + row->ascenders() - row->descenders();
  *descenders = row->descenders();
  *ascenders = row->ascenders();
}

void PageIterator::Orientation(zorvangel::Orientation *orientation,
                               WritingDirection *writing_direction, TextlineOrder *textline_order,
                               float *deskew_angle) const {
  BLOCK *block = it_->block() == nullptr ? nullptr : it_->block()->block;
  if (block == nullptr) {
    *orientation = ORIENT_UP;
    *writing_direction = DIR_LTR;
    *textline_order = LINES_TTB;
    return;
  }
  FCOORD classify = block->classify_rotation();
  FCOORD rerotate = block->re_rotation();
  // The up vector, un-rotated by the classify rotation, then re-rotated.
  FCOORD up(classify.y(), classify.x());
  // With both rotations at (1, 0) the up vector is (0, 1) and stays so, giving ORIENT_UP. A
  // re-rotation of (0, 1) turns it into (-1, 0), giving ORIENT_LEFT, and one of (-1, 0) makes y
  // negative, giving ORIENT_DOWN.
  float x = rerotate.x() * up.x() - rerotate.y() * up.y();
  float y = up.y() * rerotate.x() + up.x() * rerotate.y();
  if (x > 0.0f) {
    *orientation = ORIENT_RIGHT;
  } else if (x < 0.0f) {
    *orientation = ORIENT_LEFT;
  } else {
    *orientation = y > 0.0f ? ORIENT_UP : ORIENT_DOWN;
  }
  // A classify rotation with zero x is a quarter turn, which marks vertical text: characters run
  // down and lines follow from right to left. The exact comparison needs rotations that are exact
  // quarter turns.
  if (classify.x() == 0.0f) {
    *writing_direction = DIR_TTB;
    *textline_order = LINES_RTL;
  } else {
    *writing_direction = block->right_to_left() ? DIR_RTL : DIR_LTR;
    *textline_order = LINES_TTB;
  }
  FCOORD skew = block->skew();
  *deskew_angle = -std::atan2(skew.y(), skew.x());
}

void PageIterator::ParagraphInfo(ParagraphJustification *justification, bool *is_list_item,
                                 bool *is_crown, int *first_line_indent) const {
  *justification = JUSTIFICATION_UNKNOWN;
  // Without a row, a paragraph or a model, only the justification is written, as unknown. Callers
  // should test it before reading the other values.
  if (it_->row() == nullptr || it_->row()->row == nullptr || it_->row()->row->para() == nullptr ||
      it_->row()->row->para()->model == nullptr) {
    return;
  }
  const PARA *para = it_->row()->row->para();
  *is_list_item = para->list_item;
  *is_crown = para->crown;
  *first_line_indent = para->model->first_indent() - para->model->body_indent();
  *justification = para->model->justification();
}

PolyBlockType PageIterator::BlockType() const {
  if (it_->block() == nullptr || it_->block()->block == nullptr) {
    return PBT_UNKNOWN;
  }
  POLY_BLOCK *poly = it_->block()->block->pdblk.poly_block();
  // A block without a polygon is an ordinary rectangle of text and is reported as flowing text.
  return poly == nullptr ? PBT_FLOWING_TEXT : poly->isA();
}

Pta *PageIterator::BlockPolygon() const {
  if (it_->block() == nullptr || it_->block()->block == nullptr) {
    return nullptr;
  }
  BLOCK *block = it_->block()->block;
  POLY_BLOCK *poly = block->pdblk.poly_block();
  if (poly == nullptr) {
    return nullptr;
  }
  ICOORDELT_LIST points;
  // Rotation changes points in place, so it works on a deep copy and the block keeps its own
  // polygon.
  points.deep_copy(poly->points(), ICOORDELT::deep_copy);
  POLY_BLOCK rotated(&points, poly->isA());
  rotated.rotate(block->re_rotation());
  ICOORDELT_IT it(rotated.points());
  Pta *pta = ptaCreate(it.length());
  int right = rect_left_ + rect_width_;
  int bottom = rect_top_ + rect_height_;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    ICOORD *pos = it.data();
    // The division is done in floating point and cut to whole pixels only after the offset is
    // added. For y the axis is flipped as well: with the top at 0, a height of 1000 and scale 2, a
    // y of 300 becomes 1000 - 150 = 850.
    int x = static_cast<int>(static_cast<float>(pos->x()) / scale_factor_ + rect_left_);
    int y =
        static_cast<int>(rect_top_ + rect_height_ - static_cast<float>(pos->y()) / scale_factor_);
    ptaAddPt(pta, Clip(x, rect_left_, right), Clip(y, rect_top_, bottom));
  }
  // The caller owns the returned points and must destroy them.
  return pta;
}

// Rebuilds the symbol state for the walk's current word and must run after every move of it_. A
// word with a best choice is stepped by characters, any other by blobs; the presence of blob_it_
// tells the other methods which applies.
void PageIterator::BeginWord(int offset) {
  WERD_RES *word_res = it_->word();
  if (word_res == nullptr) {
    // A non-text position, or the end of the page.
    word_length_ = 0;
    symbol_index_ = 0;
    werd_ = nullptr;
    return;
  }
  if (word_res->best_choice != nullptr) {
    // Recognised: the symbols are the best choice's characters.
    word_length_ = word_res->best_choice->length();
    // The same symbol index is used for the best choice and the box word, so their lengths must
    // agree. A mismatch prints both for diagnosis, and the assertion then reports it.
    if (word_res->box_word != nullptr &&
        word_res->box_word->length() != static_cast<unsigned>(word_length_)) {
      tprintf("Corrupted word! best_choice[len=%d] = %s, box_word[len=%d]: ", word_length_,
              word_res->best_choice->text_string().c_str(), word_res->box_word->length());
      const TBOX &box = word_res->box_word->bounding_box();
      tprintf("Bounding box=(%d,%d)->(%d,%d)\n", box.left(), box.bottom(), box.right(), box.top());
      ASSERT_HOST(word_res->box_word->length() == static_cast<unsigned>(word_length_));
    }
    werd_ = nullptr;
    // Dropping the iterator matters when the walk comes from an unrecognised word: a leftover one
    // would make BoundingBoxInternal() measure that word's blobs.
    blob_it_.reset();
  } else {
    // Not recognised: the symbols are the blobs.
    werd_ = word_res->word;
    word_length_ = werd_->cblob_list()->length();
    if (blob_it_ == nullptr) {
      blob_it_ = std::make_unique<C_BLOB_IT>();
    }
    blob_it_->set_to_list(werd_->cblob_list());
  }
  symbol_index_ = 0;
  // Brings the blob iterator to the requested symbol, to match the index set below. Recognised
  // words have no iterator and need only the index.
  if (blob_it_ != nullptr) {
    for (int s = 0; s < offset; ++s) {
      blob_it_->forward();
    }
  }
  if (offset > 0) {
    symbol_index_ = offset;
  }
}

// On success the word takes ownership of the bundle. When there is no word the call returns false
// and the bundle stays with the caller. Passing the bundle already held is allowed, since it is
// not freed in that case.
bool PageIterator::SetWordBlamerBundle(BlamerBundle *blamer_bundle) {
  if (it_->word() == nullptr) {
    return false;
  }
  // The word result owns its bundle: a replaced one is freed.
  if (it_->word()->blamer_bundle != blamer_bundle) {
    delete it_->word()->blamer_bundle;
  }
  it_->word()->blamer_bundle = blamer_bundle;
  return true;
}

} // namespace zorvangel
