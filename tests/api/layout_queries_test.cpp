// The API's component boxes and images, text direction and block
// orientations, over hand-built pages and over a page the tiny language
// reads.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <memory>
#include <string>
#include <vector>

#include "baseapi.h"
#include "page_builder.h"
#include "scoped_temp_dir.h"
#include "tiny_page.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 500;

// An API that reads a built page as its page results and blocks; the
// builder keeps owning them.
class BuiltPageApi : public ZorvBaseAPI {
 public:
  ~BuiltPageApi() override {
    (void)page_results_.release();
    if (own_blocks_ != nullptr) {
      (void)blocks_.release();
      blocks_.reset(own_blocks_);
    }
  }

  void Attach(PageBuilder *builder) {
    engine_ = std::make_unique<Zorvangel>();
    Image page = pixCreate(kPageWidth, kPageHeight, 1);
    SetImage(page);
    page.destroy();
    *engine_->pix_binary_address() = pixCreate(kPageWidth, kPageHeight, 1);
    // Thresholding would have set the rectangle.
    roi_width_ = kPageWidth;
    roi_height_ = kPageHeight;
    builder->Build(engine_.get());
    own_blocks_ = blocks_.release();
    blocks_.reset(builder->block_list());
    page_results_.reset(builder->page_res());
  }

 private:
  BLOCK_LIST *own_blocks_ = nullptr;
};

struct Rect {
  int x, y, w, h;
  bool operator==(const Rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::vector<Rect> Rects(Boxa *boxa) {
  std::vector<Rect> rects;
  for (int i = 0; i < boxaGetCount(boxa); ++i) {
    Rect r{};
    boxaGetBoxGeometry(boxa, i, &r.x, &r.y, &r.w, &r.h);
    rects.push_back(r);
  }
  return rects;
}

struct Owned {
  Boxa *boxa = nullptr;
  Pixa *pixa = nullptr;
  int *blocks = nullptr;
  int *paras = nullptr;
  ~Owned() {
    boxaDestroy(&boxa);
    pixaDestroy(&pixa);
    delete[] blocks;
    delete[] paras;
  }
};

// Two text blocks of two paragraphs each round an image block that holds a
// word of its own.
class LayoutQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(builder_.loaded());
    BlockPlan &first = builder_.AddBlock(TBOX(0, 200, 900, 400));
    first.paragraphs = 2;
    first.rows.push_back(PageBuilder::Row({"ab", "cd"}, 350, 0));
    first.rows.push_back(PageBuilder::Row({"e"}, 320, 0));
    first.rows.push_back(PageBuilder::Row({"a"}, 290, 1));
    BlockPlan &image = builder_.AddBlock(TBOX(500, 100, 900, 180), PBT_FLOWING_IMAGE);
    image.rows.push_back(PageBuilder::Row({"ab"}, 120, -1));
    BlockPlan &second = builder_.AddBlock(TBOX(0, 0, 400, 100), PBT_CAPTION_TEXT);
    second.paragraphs = 2;
    second.rows.push_back(PageBuilder::Row({"x"}, 60, 0));
    second.rows.push_back(PageBuilder::Row({"b", "c"}, 30, 1));
    api_.Attach(&builder_);
  }

  PageBuilder builder_;
  BuiltPageApi api_;
};

TEST_F(LayoutQueriesTest, TextlinesNumberTheirBlocksAndParagraphs) {
  Owned got;
  got.boxa = api_.GetTextlines(false, 0, &got.pixa, &got.blocks, &got.paras);
  ASSERT_NE(got.boxa, nullptr);
  // The image block's line is no text line.
  ASSERT_EQ(boxaGetCount(got.boxa), 5);
  const std::vector<int> blocks = {0, 0, 0, 1, 1};
  const std::vector<int> paras = {0, 0, 1, 0, 1};
  EXPECT_EQ(std::vector<int>(got.blocks, got.blocks + 5), blocks);
  EXPECT_EQ(std::vector<int>(got.paras, got.paras + 5), paras);
  const std::vector<Rect> want = {{10, 130, 110, 20},
                                  {10, 160, 50, 20},
                                  {10, 190, 50, 20},
                                  {10, 420, 50, 20},
                                  {10, 450, 110, 20}};
  EXPECT_EQ(Rects(got.boxa), want);
  // One image per box, of the box's size, with the box beside it.
  ASSERT_EQ(pixaGetCount(got.pixa), 5);
  for (int i = 0; i < 5; ++i) {
    Pix *pix = pixaGetPix(got.pixa, i, L_CLONE);
    ASSERT_NE(pix, nullptr);
    EXPECT_EQ(pixGetWidth(pix), want[i].w) << i;
    EXPECT_EQ(pixGetHeight(pix), want[i].h) << i;
    pixDestroy(&pix);
    Rect beside{};
    pixaGetBoxGeometry(got.pixa, i, &beside.x, &beside.y, &beside.w, &beside.h);
    EXPECT_EQ(beside, want[i]) << i;
  }
}

TEST_F(LayoutQueriesTest, RawTextlinesArePadded) {
  Owned got;
  got.boxa = api_.GetTextlines(true, 2, &got.pixa, nullptr, nullptr);
  ASSERT_NE(got.boxa, nullptr);
  ASSERT_EQ(boxaGetCount(got.boxa), 5);
  EXPECT_EQ(Rects(got.boxa)[0], (Rect{8, 128, 114, 24}));
  ASSERT_EQ(pixaGetCount(got.pixa), 5);
  Pix *pix = pixaGetPix(got.pixa, 0, L_CLONE);
  ASSERT_NE(pix, nullptr);
  EXPECT_EQ(pixGetWidth(pix), 114);
  pixDestroy(&pix);
}

TEST_F(LayoutQueriesTest, LevelsAndTheTextOnlyFilter) {
  struct Case {
    const char *name;
    Boxa *(*query)(ZorvBaseAPI *, Owned *);
    int count;
  };
  const Case cases[] = {
      // Every block, the image too.
      {"regions", [](ZorvBaseAPI *a, Owned *o) { return a->GetRegions(&o->pixa); }, 3},
      // Every line, the image block's too, numbered by block.
      {"strips", [](ZorvBaseAPI *a, Owned *o) { return a->GetStrips(&o->pixa, &o->blocks); }, 6},
      // Words and symbols of the text blocks only.
      {"words", [](ZorvBaseAPI *a, Owned *o) { return a->GetWords(&o->pixa); }, 7},
      {"components", [](ZorvBaseAPI *a, Owned *o) { return a->GetConnectedComponents(&o->pixa); },
       9},
  };
  for (const Case &c : cases) {
    Owned got;
    got.boxa = c.query(&api_, &got);
    ASSERT_NE(got.boxa, nullptr) << c.name;
    EXPECT_EQ(boxaGetCount(got.boxa), c.count) << c.name;
    EXPECT_EQ(pixaGetCount(got.pixa), c.count) << c.name;
    if (got.blocks != nullptr) {
      EXPECT_EQ(std::vector<int>(got.blocks, got.blocks + 6), (std::vector<int>{0, 0, 0, 1, 2, 2}));
    }
  }
  Owned regions;
  regions.boxa = api_.GetRegions(nullptr);
  ASSERT_EQ(boxaGetCount(regions.boxa), 3);
  // The image block's box is that of what it holds.
  EXPECT_EQ(Rects(regions.boxa)[1], (Rect{10, 360, 50, 20}));
  // No word box lies in the image block.
  Owned words;
  words.boxa = api_.GetWords(nullptr);
  for (const Rect &r : Rects(words.boxa)) {
    EXPECT_LT(r.x, 500);
  }
}

TEST(BlockTextOrientations, QuarterTurnsAndVerticalWriting) {
  struct Case {
    FCOORD re_rotation;
    FCOORD classify_rotation;
    int orientation;
    bool vertical;
  };
  const Case cases[] = {
      {FCOORD(1.0f, 0.0f), FCOORD(1.0f, 0.0f), 0, false},
      {FCOORD(1.0f, 0.0f), FCOORD(0.0f, 1.0f), 1, true},
      {FCOORD(-1.0f, 0.0f), FCOORD(1.0f, 0.0f), 2, false},
      {FCOORD(0.0f, 1.0f), FCOORD(1.0f, 0.0f), 3, false},
      // Just short of a whole turn is no turn, not a fifth quarter.
      {FCOORD(1.0f, 0.1f), FCOORD(1.0f, 0.0f), 0, false},
  };
  PageBuilder builder;
  ASSERT_TRUE(builder.loaded());
  for (const Case &c : cases) {
    BlockPlan &block = builder.AddBlock(TBOX(0, 0, 100, 100));
    block.re_rotation = c.re_rotation;
    block.classify_rotation = c.classify_rotation;
    // Non-text blocks between them take no entry.
    builder.AddBlock(TBOX(0, 0, 100, 100), PBT_PULLOUT_IMAGE);
  }
  BuiltPageApi api;
  api.Attach(&builder);
  int *orientations = nullptr;
  bool *vertical = nullptr;
  api.GetBlockTextOrientations(&orientations, &vertical);
  ASSERT_NE(orientations, nullptr);
  ASSERT_NE(vertical, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(orientations[i], cases[i].orientation) << i;
    EXPECT_EQ(vertical[i], cases[i].vertical) << i;
  }
  // A second call frees the first arrays (the leak checker sees it).
  api.GetBlockTextOrientations(&orientations, &vertical);
  ASSERT_NE(orientations, nullptr);
  EXPECT_EQ(orientations[1], 1);
  delete[] orientations;
  delete[] vertical;
}

TEST(BlockTextOrientations, NoTextBlockGivesNoArrays) {
  PageBuilder builder;
  ASSERT_TRUE(builder.loaded());
  builder.AddBlock(TBOX(0, 0, 100, 100), PBT_HORZ_LINE);
  BuiltPageApi api;
  api.Attach(&builder);
  int *orientations = new int[2];
  bool *vertical = new bool[2];
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  api.GetBlockTextOrientations(&orientations, &vertical);
  const std::string printed =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(orientations, nullptr);
  EXPECT_EQ(vertical, nullptr);
  EXPECT_NE(printed.find("WARNING: Found no blocks\n"), std::string::npos) << printed;
}

TEST(LayoutQueriesWithoutImage, GiveNothing) {
  ZorvBaseAPI api;
  EXPECT_EQ(api.GetRegions(nullptr), nullptr);
  EXPECT_EQ(api.GetTextlines(false, 0, nullptr, nullptr, nullptr), nullptr);
  int offset = 7;
  float slope = 7.0f;
  EXPECT_FALSE(api.GetTextDirection(&offset, &slope));
  int *orientations = nullptr;
  bool *vertical = nullptr;
  api.GetBlockTextOrientations(&orientations, &vertical);
  EXPECT_EQ(orientations, nullptr);
}

// The tiny language's page: layout analysis alone gives the boxes, and the
// first line's direction.
class TinyLayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(WriteTinyGlyphLanguage(dir_.str(), "tiny").empty());
    ASSERT_EQ(api_.Init(dir_.str().c_str(), "tiny", kOemLstmOnly), 0);
    api_.SetPageSegMode(kPsmSingleBlock);
    Image page = TinyGlyphPage({"abc      oe", "cab be"});
    pixSetResolution(page, 300, 300);
    height_ = pixGetHeight(page);
    api_.SetImage(page);
    page.destroy();
  }

  ScopedTempDir dir_{"layoutqueries"};
  ZorvBaseAPI api_;
  int height_ = 0;
};

TEST_F(TinyLayoutTest, HorizontalLineDirectionAndLinesBeforeRecognition) {
  int offset = 0;
  float slope = 1.0f;
  ASSERT_TRUE(api_.GetTextDirection(&offset, &slope));
  EXPECT_EQ(slope, 0.0f);
  std::unique_ptr<PageIterator> it(api_.AnalyseLayout());
  ASSERT_NE(it, nullptr);
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  ASSERT_TRUE(it->BoundingBox(RIL_TEXTLINE, &left, &top, &right, &bottom));
  // Measured from the rectangle's bottom up to the line's bottom.
  EXPECT_EQ(offset, height_ - bottom);

  Owned lines;
  lines.boxa = api_.GetTextlines(false, 0, nullptr, &lines.blocks, &lines.paras);
  ASSERT_NE(lines.boxa, nullptr);
  ASSERT_EQ(boxaGetCount(lines.boxa), 2);
  EXPECT_EQ(Rects(lines.boxa)[0], (Rect{left, top, right - left, bottom - top}));
  EXPECT_EQ(lines.blocks[1], 0);
}

} // namespace
} // namespace zorvangel
