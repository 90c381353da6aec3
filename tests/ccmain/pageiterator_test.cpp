/*
 * Builds small pages by hand and checks what a PageIterator reports about them, without running
 * layout analysis or recognition. A builder gathers blocks, rows, paragraphs and blobs in engine
 * coordinates, turns them into one page result on first request and hands out iterators that share
 * it. Page content therefore has to be added before the first iterator is asked for. The tests
 * step through the levels or query a single position, and compare boxes, flags, polygons and cut
 * images with figures worked out by hand. Boxes go in with y pointing up and come out with y
 * pointing down, so most expected values are the image height minus an engine y.
 */
#include "pageiterator.h"

#include <allheaders.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "boxword.h"
#include "ocrblock.h"
#include "ocrpara.h"
#include "ocrrow.h"
#include "pageres.h"
#include "polyblk.h"
#include "stepblob.h"
#include "unicharset.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

// A page built by hand: blocks of rows of words of rectangular blobs, in
// engine coordinates (y up) on a binary image of the given size.
class BlobPageBuilder {
 public:
  // The engine gets a 1-bit image of the page size. Its height is what engine y values are
  // subtracted from, so it must match the coordinates the test uses.
  BlobPageBuilder(int width, int height) : width_(width), height_(height) {
    *engine_.pix_binary_address() = pixCreate(width, height, 1);
  }
  // The body runs before the members are destroyed, so the page result goes while the blocks and
  // the engine it was built on still exist.
  ~BlobPageBuilder() { delete page_; }

  BLOCK *AddBlock(int left, int bottom, int right, int top) {
    auto *block = new BLOCK("", true, 0, 0, left, bottom, right, top);
    BLOCK_IT(&blocks_).add_to_end(block);
    return block;
  }
  // A row with a flat baseline at base; each word is a list of blob boxes.
  ROW *AddRow(BLOCK *block, float base, std::initializer_list<std::initializer_list<TBOX>> words,
              PARA *para = nullptr) {
    // One spline segment spans -32000 to 32000. With coefficients 0, 0 and base, the curve is y =
    // base at every x of the page.
    int32_t xstarts[2] = {-32000, 32000};
    double coeffs[3] = {0.0, 0.0, base};
    // The row has an x-height of 10, ascenders of 4 and descenders of -3, which gives the full
    // height of 17 that the row attribute check expects.
    auto *row = new ROW(1, xstarts, coeffs, 10.0f, 4.0f, -3.0f, 0, 0);
    WERD_IT w_it(row->word_list());
    for (const auto &boxes : words) {
      C_BLOB_LIST blobs;
      C_BLOB_IT b_it(&blobs);
      for (const TBOX &box : boxes) {
        b_it.add_to_end(C_BLOB::FakeBlob(box));
      }
      w_it.add_to_end(new WERD(&blobs, 1, nullptr));
    }
    // The row's box is taken from its words, so this has to come after the loop that adds them.
    row->recalc_bounding_box();
    row->set_para(para);
    ROW_IT(block->row_list()).add_to_end(row);
    return row;
  }
  PARA *AddPara(BLOCK *block) {
    auto *para = new PARA;
    PARA_IT(block->para_list()).add_to_end(para);
    return para;
  }
  // The result is made once and kept. A test can change its words through a PAGE_RES_IT and then
  // see the change through an iterator, because both work on the same object.
  PAGE_RES *Page() {
    if (page_ == nullptr) {
      page_ = new PAGE_RES(false, &blocks_, nullptr);
    }
    return page_;
  }
  // The builder's size is in engine pixels. Dividing it by the scale gives the rectangle's size in
  // the input image, and the resolution grows with the scale.
  std::unique_ptr<PageIterator> Iterator(int scale = 1, int left = 0, int top = 0) {
    return std::make_unique<PageIterator>(Page(), &engine_, scale, 300 * scale, left, top,
                                          width_ / scale, height_ / scale);
  }
  Zorvangel *engine() { return &engine_; }

 private:
  int width_;
  int height_;
  Zorvangel engine_;
  BLOCK_LIST blocks_;
  PAGE_RES *page_ = nullptr;
};

// Gives the word its text as a recognised best choice with one box per
// character.
void Recognise(WERD_RES *word, const UNICHARSET &set, const char *text,
               const std::vector<TBOX> &boxes) {
  word->LogNewCookedChoice(1, false, new WERD_CHOICE(text, set));
  // From here on the word's symbols follow these boxes and not its blobs, so there should be as
  // many boxes as characters in the text.
  word->box_word = new BoxWord;
  for (const TBOX &box : boxes) {
    word->box_word->InsertBox(word->box_word->length(), box);
  }
}

// The result is left, top, right, bottom. A failed query gives an empty vector, so "no box" can't
// be mistaken for coordinates.
std::vector<int> Box(const PageIterator &it, PageIteratorLevel level) {
  int l = -1, t = -1, r = -1, b = -1;
  if (!it.BoundingBox(level, &l, &t, &r, &b)) {
    return {};
  }
  return {l, t, r, b};
}

// Two text rows and a block with no rows (an image), walked at each level.
class PageWalkTest : public testing::Test {
 protected:
  // The text block holds three words and four symbols in two rows, none of them tied to a
  // paragraph. The image block has no rows, and only its polygon's type marks it as an image.
  void SetUp() override {
    BLOCK *text = builder_.AddBlock(0, 100, 300, 200);
    row1_ = builder_.AddRow(
        text, 150, {{TBOX(10, 150, 20, 170), TBOX(22, 150, 30, 170)}, {TBOX(50, 150, 60, 170)}});
    row2_ = builder_.AddRow(text, 110, {{TBOX(10, 110, 40, 130)}});
    BLOCK *image = builder_.AddBlock(0, 0, 300, 90);
    image->pdblk.set_poly_block(new POLY_BLOCK(TBOX(0, 0, 300, 90), PBT_FLOWING_IMAGE));
  }
  BlobPageBuilder builder_{400, 300};
  ROW *row1_ = nullptr;
  ROW *row2_ = nullptr;
};

TEST_F(PageWalkTest, NextVisitsEveryElementOfItsLevel) {
  struct Case {
    PageIteratorLevel level;
    int positions; // including the image block
  };
  for (const Case &c : {Case{RIL_BLOCK, 2}, Case{RIL_PARA, 2}, Case{RIL_TEXTLINE, 3},
                        Case{RIL_WORD, 4}, Case{RIL_SYMBOL, 5}}) {
    auto it = builder_.Iterator();
    // A new iterator already stands on the first element, which no call to Next counts.
    int count = 1;
    while (it->Next(c.level)) {
      ++count;
    }
    EXPECT_EQ(count, c.positions) << "level " << c.level;
    EXPECT_TRUE(it->Empty(RIL_BLOCK));
    EXPECT_FALSE(it->Next(c.level)) << "the end stays the end";
    EXPECT_FALSE(it->IsAtBeginningOf(RIL_BLOCK));
  }
}

TEST_F(PageWalkTest, BeginningsAndFinalElements) {
  auto it = builder_.Iterator();
  // First symbol of the page starts everything.
  for (auto level : {RIL_BLOCK, RIL_PARA, RIL_TEXTLINE, RIL_WORD, RIL_SYMBOL}) {
    EXPECT_TRUE(it->IsAtBeginningOf(level)) << level;
  }
  EXPECT_FALSE(it->IsAtFinalElement(RIL_WORD, RIL_SYMBOL));
  ASSERT_TRUE(it->Next(RIL_SYMBOL));
  EXPECT_FALSE(it->IsAtBeginningOf(RIL_WORD));
  EXPECT_TRUE(it->IsAtBeginningOf(RIL_SYMBOL));
  EXPECT_TRUE(it->IsAtFinalElement(RIL_WORD, RIL_SYMBOL));
  EXPECT_FALSE(it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD));
  EXPECT_TRUE(it->IsAtFinalElement(RIL_SYMBOL, RIL_WORD)) << "level >= element";
  ASSERT_TRUE(it->Next(RIL_SYMBOL)); // second word of the first row
  EXPECT_TRUE(it->IsAtBeginningOf(RIL_WORD));
  EXPECT_FALSE(it->IsAtBeginningOf(RIL_TEXTLINE));
  EXPECT_TRUE(it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD));
  // This is the last word of its row, but the block still has a second row below.
  EXPECT_FALSE(it->IsAtFinalElement(RIL_BLOCK, RIL_WORD));
  ASSERT_TRUE(it->Next(RIL_WORD)); // second row
  EXPECT_TRUE(it->IsAtBeginningOf(RIL_TEXTLINE));
  EXPECT_FALSE(it->IsAtBeginningOf(RIL_PARA)) << "rows without paragraphs share one";
  // The second row has a single word, which is both the start of its line and the last word of the
  // block.
  EXPECT_TRUE(it->IsAtFinalElement(RIL_BLOCK, RIL_WORD));
  EXPECT_TRUE(it->IsWithinFirstTextlineOfParagraph() == false);
  ASSERT_TRUE(it->Next(RIL_WORD)); // the image block
  EXPECT_EQ(it->BlockType(), PBT_FLOWING_IMAGE);
  // With nothing below the block level, the image block counts as the beginning of each level at
  // once.
  for (auto level : {RIL_BLOCK, RIL_PARA, RIL_TEXTLINE, RIL_WORD, RIL_SYMBOL}) {
    EXPECT_TRUE(it->IsAtBeginningOf(level)) << level;
  }
  EXPECT_FALSE(it->Empty(RIL_BLOCK));
  EXPECT_TRUE(it->Empty(RIL_WORD));
  // Engine y runs from 0 to 90 in an image 300 high, so the top is 300 - 90 = 210 and the bottom
  // 300 - 0 = 300.
  EXPECT_EQ(Box(*it, RIL_BLOCK), (std::vector<int>{0, 210, 300, 300}));
  EXPECT_TRUE(Box(*it, RIL_WORD).empty());
  int x1, y1, x2, y2;
  EXPECT_FALSE(it->Baseline(RIL_TEXTLINE, &x1, &y1, &x2, &y2));
  EXPECT_FALSE(it->SetWordBlamerBundle(nullptr));
  EXPECT_FALSE(it->Next(RIL_SYMBOL));
}

TEST_F(PageWalkTest, BoxesAreTopDownInTheInputImage) {
  auto it = builder_.Iterator();
  // The binary image is 300 high: engine y 170 is image row 130.
  EXPECT_EQ(Box(*it, RIL_SYMBOL), (std::vector<int>{10, 130, 20, 150}));
  EXPECT_EQ(Box(*it, RIL_WORD), (std::vector<int>{10, 130, 30, 150}));
  EXPECT_EQ(Box(*it, RIL_TEXTLINE), (std::vector<int>{10, 130, 60, 150}));
  // The paragraph covers both rows: the top is 300 - 170 = 130 from the first, the bottom 300 -
  // 110 = 190 from the second, and the right edge 60 comes from the wider first row.
  EXPECT_EQ(Box(*it, RIL_PARA), (std::vector<int>{10, 130, 60, 190}));
  int x1, y1, x2, y2;
  ASSERT_TRUE(it->Baseline(RIL_WORD, &x1, &y1, &x2, &y2));
  EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({10, 150, 30, 150}));
  ASSERT_TRUE(it->Baseline(RIL_TEXTLINE, &x1, &y1, &x2, &y2));
  EXPECT_EQ(x2, 60);
}

TEST_F(PageWalkTest, CopiesStandOnTheSameSymbol) {
  auto it = builder_.Iterator();
  ASSERT_TRUE(it->Next(RIL_SYMBOL));
  PageIterator copy(*it);
  EXPECT_EQ(it->Cmp(copy), 0);
  EXPECT_EQ(Box(copy, RIL_SYMBOL), Box(*it, RIL_SYMBOL));
  ASSERT_TRUE(copy.Next(RIL_SYMBOL));
  // Cmp gives -1 when the iterator stands before its argument and 1 when it stands after it.
  EXPECT_EQ(it->Cmp(copy), -1);
  EXPECT_EQ(copy.Cmp(*it), 1);
  // The target starts on the first symbol, so the checks below pass only if the assignment carries
  // the position over.
  PageIterator assigned(*builder_.Iterator());
  assigned = *it;
  EXPECT_EQ(assigned.Cmp(*it), 0);
  EXPECT_EQ(Box(assigned, RIL_SYMBOL), (std::vector<int>{22, 130, 30, 150}));
  it->RestartRow();
  EXPECT_EQ(Box(*it, RIL_SYMBOL), (std::vector<int>{10, 130, 20, 150}));
}

TEST(PageIteratorTest, ScaleAndRectangleMapEngineBoxesBack) {
  // With scale 2 and the rectangle at (100, 50), engine x 11..21 becomes
  // 100 + 5 .. 100 + 11: left rounds down, right rounds up.
  BlobPageBuilder builder(400, 200);
  BLOCK *block = builder.AddBlock(0, 0, 400, 200);
  builder.AddRow(block, 100, {{TBOX(11, 100, 21, 121)}});
  auto it =
      std::make_unique<PageIterator>(builder.Page(), builder.engine(), 2, 600, 100, 50, 200, 100);
  // Vertically, the engine box is 200 - 121 = 79 to 200 - 100 = 100. Halved, the top 39.5 rounds
  // down to 39 and the bottom is 50; adding the rectangle's top of 50 gives 89 and 100.
  EXPECT_EQ(Box(*it, RIL_WORD), (std::vector<int>{105, 89, 111, 100}));
  int l, t, r, b;
  // The padding is in input image pixels and is applied after scaling, so each edge of the box
  // above moves by exactly 3.
  ASSERT_TRUE(it->BoundingBox(RIL_WORD, 3, &l, &t, &r, &b));
  EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({102, 86, 114, 103}));
  // Padding never leaves the rectangle.
  ASSERT_TRUE(it->BoundingBox(RIL_WORD, 500, &l, &t, &r, &b));
  EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({100, 50, 300, 150}));
}

TEST(PageIteratorTest, RecognisedWordsHaveOneSymbolPerCharacter) {
  UNICHARSET set;
  for (const char *c : {"a", "b", "c"}) {
    set.unichar_insert(c);
  }
  BlobPageBuilder builder(200, 100);
  BLOCK *block = builder.AddBlock(0, 0, 200, 100);
  // The first word is a single wide blob. Unrecognised it would be one symbol, so the three
  // symbols expected below can come only from its character boxes.
  builder.AddRow(block, 40, {{TBOX(10, 40, 40, 60)}, {TBOX(60, 40, 70, 60)}});
  PAGE_RES_IT words(builder.Page());
  Recognise(words.word(), set, "abc",
            {TBOX(10, 40, 20, 60), TBOX(20, 40, 30, 60), TBOX(30, 40, 40, 60)});
  auto it = builder.Iterator();
  std::vector<std::vector<int>> boxes;
  do {
    boxes.push_back(Box(*it, RIL_SYMBOL));
  } while (it->Next(RIL_SYMBOL));
  EXPECT_EQ(boxes, (std::vector<std::vector<int>>{
                       {10, 40, 20, 60}, {20, 40, 30, 60}, {30, 40, 40, 60}, {60, 40, 70, 60}}))
      << "three characters, then the unrecognised word's single blob";
}

TEST(PageIteratorTest, ParagraphBoxJoinsItsRowsAnywhereInTheBlock) {
  BlobPageBuilder builder(300, 300);
  BLOCK *block = builder.AddBlock(0, 0, 300, 300);
  PARA *first = builder.AddPara(block);
  PARA *second = builder.AddPara(block);
  builder.AddRow(block, 250, {{TBOX(10, 250, 50, 270)}}, first);
  builder.AddRow(block, 200, {{TBOX(20, 200, 90, 220)}}, second);
  builder.AddRow(block, 150, {{TBOX(30, 150, 60, 170)}}, second);
  auto it = builder.Iterator();
  EXPECT_EQ(Box(*it, RIL_PARA), (std::vector<int>{10, 30, 50, 50}));
  EXPECT_TRUE(it->IsWithinFirstTextlineOfParagraph());
  // Next at paragraph level lands on the second paragraph's first row, and the line step after it
  // reaches that paragraph's last row.
  ASSERT_TRUE(it->Next(RIL_PARA));
  ASSERT_TRUE(it->Next(RIL_TEXTLINE)); // the last row: its paragraph started above it
  EXPECT_FALSE(it->IsAtBeginningOf(RIL_PARA));
  EXPECT_FALSE(it->IsWithinFirstTextlineOfParagraph());
  // The box reaches up to the row above the current one: top 300 - 220 = 80, bottom 300 - 150 =
  // 150.
  EXPECT_EQ(Box(*it, RIL_PARA), (std::vector<int>{20, 80, 90, 150}));
  it->RestartParagraph();
  EXPECT_EQ(Box(*it, RIL_TEXTLINE), (std::vector<int>{20, 80, 90, 100}));
  EXPECT_TRUE(it->IsAtBeginningOf(RIL_PARA));
}

TEST(PageIteratorTest, ParagraphInfoReadsTheModel) {
  BlobPageBuilder builder(300, 300);
  BLOCK *block = builder.AddBlock(0, 0, 300, 300);
  PARA *para = builder.AddPara(block);
  ParagraphModel model(JUSTIFICATION_LEFT, 5, 20, 4, 2);
  // The paragraph holds only a pointer, so the local model has to stay alive while the iterator is
  // queried.
  para->model = &model;
  para->list_item = true;
  builder.AddRow(block, 250, {{TBOX(10, 250, 50, 270)}}, para);
  builder.AddRow(block, 200, {{TBOX(10, 200, 50, 220)}});
  auto it = builder.Iterator();
  ParagraphJustification justification;
  // Each flag starts as the opposite of what is expected, so a call that leaves it unwritten fails
  // the test.
  bool list_item = false, crown = true;
  int indent = 0;
  it->ParagraphInfo(&justification, &list_item, &crown, &indent);
  EXPECT_EQ(justification, JUSTIFICATION_LEFT);
  EXPECT_TRUE(list_item);
  EXPECT_FALSE(crown);
  // The indent is the model's first-line indent less its body indent, 20 - 4 = 16.
  EXPECT_EQ(indent, 16);
  ASSERT_TRUE(it->Next(RIL_TEXTLINE)); // no paragraph: only the justification is set
  justification = JUSTIFICATION_RIGHT;
  indent = 99;
  it->ParagraphInfo(&justification, &list_item, &crown, &indent);
  EXPECT_EQ(justification, JUSTIFICATION_UNKNOWN);
  EXPECT_EQ(indent, 99);
  float height, desc, asc;
  it->RowAttributes(&height, &desc, &asc);
  EXPECT_FLOAT_EQ(height, 17.0f);
  EXPECT_FLOAT_EQ(desc, -3.0f);
  EXPECT_FLOAT_EQ(asc, 4.0f);
}

TEST(PageIteratorTest, OrientationOfRotatedBlocks) {
  struct Case {
    FCOORD classify;
    FCOORD rerotate;
    bool rtl;
    zorvangel::Orientation orientation;
    WritingDirection direction;
    TextlineOrder order;
  };
  // The right-to-left flag changes only the direction, and the re-rotation only the orientation. A
  // quarter turn for classification means vertical text and changes all three answers.
  const Case cases[] = {
      {FCOORD(1, 0), FCOORD(1, 0), false, ORIENT_UP, DIR_LTR, LINES_TTB},
      {FCOORD(1, 0), FCOORD(1, 0), true, ORIENT_UP, DIR_RTL, LINES_TTB},
      {FCOORD(1, 0), FCOORD(0, 1), false, ORIENT_LEFT, DIR_LTR, LINES_TTB},
      {FCOORD(1, 0), FCOORD(0, -1), false, ORIENT_RIGHT, DIR_LTR, LINES_TTB},
      {FCOORD(1, 0), FCOORD(-1, 0), false, ORIENT_DOWN, DIR_LTR, LINES_TTB},
      {FCOORD(0, 1), FCOORD(1, 0), false, ORIENT_RIGHT, DIR_TTB, LINES_RTL},
  };
  for (const Case &c : cases) {
    BlobPageBuilder builder(100, 100);
    BLOCK *block = builder.AddBlock(0, 0, 100, 100);
    block->set_classify_rotation(c.classify);
    block->set_re_rotation(c.rerotate);
    block->set_right_to_left(c.rtl);
    // A skew vector of (1, 1) stands for 45 degrees. The deskew angle is the opposite turn, minus
    // a quarter of pi, whatever the block's rotations are.
    block->set_skew(FCOORD(1, 1));
    auto it = builder.Iterator();
    zorvangel::Orientation orientation;
    WritingDirection direction;
    TextlineOrder order;
    float deskew = 0;
    it->Orientation(&orientation, &direction, &order, &deskew);
    EXPECT_EQ(orientation, c.orientation);
    EXPECT_EQ(direction, c.direction);
    EXPECT_EQ(order, c.order);
    EXPECT_FLOAT_EQ(deskew, -0.785398163f);
  }
}

TEST(PageIteratorTest, BlockPolygonAndImages) {
  BlobPageBuilder builder(100, 100);
  BLOCK *plain = builder.AddBlock(0, 50, 100, 100);
  builder.AddRow(plain, 60, {{TBOX(10, 60, 20, 80)}});
  BLOCK *table = builder.AddBlock(10, 0, 60, 40);
  table->pdblk.set_poly_block(new POLY_BLOCK(TBOX(10, 0, 60, 40), PBT_TABLE));
  auto it = builder.Iterator();
  EXPECT_EQ(it->BlockPolygon(), nullptr) << "a block without polygon";
  EXPECT_EQ(it->BlockType(), PBT_FLOWING_TEXT);
  // The caller owns the returned image and must destroy it, as with the polygon and the cut image
  // further down.
  Pix *word = it->GetBinaryImage(RIL_WORD);
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(pixGetWidth(word), 10);
  EXPECT_EQ(pixGetHeight(word), 20);
  pixDestroy(&word);
  ASSERT_TRUE(it->Next(RIL_BLOCK));
  EXPECT_EQ(it->BlockType(), PBT_TABLE);
  Pta *polygon = it->BlockPolygon();
  ASSERT_NE(polygon, nullptr);
  ASSERT_EQ(ptaGetCount(polygon), 4);
  std::vector<std::vector<int>> points;
  for (int i = 0; i < 4; ++i) {
    int x, y;
    ptaGetIPt(polygon, i, &x, &y);
    points.push_back({x, y});
  }
  ptaDestroy(&polygon);
  // Top-down: engine y 40 is row 60, y 0 is row 100.
  EXPECT_EQ(points, (std::vector<std::vector<int>>{{10, 60}, {10, 100}, {60, 100}, {60, 60}}));
  Pix *grey = pixCreate(100, 100, 8);
  pixSetAll(grey);
  int left = -1, top = -1;
  // The block covers columns 10 to 60 and rows 60 to 100. Padding by 2 gives 8 to 62, a width of
  // 54, but the bottom stops at the image edge 100, so the height is 100 - 58 = 42 and not 44.
  Pix *cut = it->GetImage(RIL_BLOCK, 2, grey, &left, &top);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(left, 8);
  EXPECT_EQ(top, 58);
  EXPECT_EQ(pixGetWidth(cut), 54);
  EXPECT_EQ(pixGetHeight(cut), 42);
  pixDestroy(&cut);
  pixDestroy(&grey);
}

TEST(PageIteratorTest, CutImagesKeepOnlyTheInsideOfTheBlock) {
  // A right triangle with its right angle at the bottom left (engine
  // coordinates, y up) in a 100 x 100 page.
  BlobPageBuilder builder(100, 100);
  BLOCK *block = builder.AddBlock(10, 0, 60, 40);
  ICOORDELT_LIST corners;
  ICOORDELT_IT c_it(&corners);
  for (const ICOORD &corner : {ICOORD(10, 0), ICOORD(60, 0), ICOORD(10, 40)}) {
    c_it.add_to_end(new ICOORDELT(corner));
  }
  block->pdblk.set_poly_block(new POLY_BLOCK(&corners, PBT_FLOWING_IMAGE));
  auto it = builder.Iterator();
  // A new 8-bit image is all zeros, which is black, so white pixels in the cut can come only from
  // the painting outside the polygon.
  Pix *black = pixCreate(100, 100, 8);
  int left = -1, top = -1;
  Pix *cut = it->GetImage(RIL_BLOCK, 0, black, &left, &top);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(top, 60);
  // Both start with values that differ from the expected ones, so a read that fails can't pass for
  // a right answer.
  l_uint32 inside = 1, outside = 0;
  // Near the right angle (image row 99) and near the far corner of the box.
  pixGetPixel(cut, 2, pixGetHeight(cut) - 2, &inside);
  pixGetPixel(cut, pixGetWidth(cut) - 2, 1, &outside);
  EXPECT_EQ(inside, 0u) << "the image inside the block is kept";
  EXPECT_EQ(outside, 255u) << "outside the block it is painted white";
  pixDestroy(&cut);
  pixDestroy(&black);
  // The binary cut keeps only the ink inside the polygon.
  pixSetAll(*builder.engine()->pix_binary_address());
  // The whole binary page is ink at this point. In a 1-bit image 0 is white, so a pixel outside
  // the polygon reads 0 here where the 8-bit cut gave 255.
  Pix *binary = it->GetBinaryImage(RIL_BLOCK);
  ASSERT_NE(binary, nullptr);
  pixGetPixel(binary, 2, pixGetHeight(binary) - 2, &inside);
  pixGetPixel(binary, pixGetWidth(binary) - 2, 1, &outside);
  EXPECT_EQ(inside, 1u);
  EXPECT_EQ(outside, 0u);
  pixDestroy(&binary);
}

TEST(PageIteratorTest, AnEmptyPageIsAtItsEnd) {
  BlobPageBuilder builder(50, 50);
  auto it = builder.Iterator();
  EXPECT_TRUE(it->Empty(RIL_BLOCK));
  EXPECT_FALSE(it->Next(RIL_BLOCK));
  EXPECT_EQ(it->BlockType(), PBT_UNKNOWN);
  EXPECT_TRUE(Box(*it, RIL_BLOCK).empty());
  EXPECT_EQ(it->GetBinaryImage(RIL_BLOCK), nullptr);
  zorvangel::Orientation orientation;
  WritingDirection direction;
  TextlineOrder order;
  // Orientation still fills in its defaults at the end of the page but leaves the angle alone, and
  // the odd starting value shows that.
  float deskew = 7.0f;
  it->Orientation(&orientation, &direction, &order, &deskew);
  EXPECT_EQ(orientation, ORIENT_UP);
  EXPECT_EQ(order, LINES_TTB);
  EXPECT_EQ(deskew, 7.0f);
  it->RestartParagraph(); // nothing to restart at the end
  EXPECT_TRUE(it->Empty(RIL_BLOCK));
}

} // namespace
} // namespace zorvangel
