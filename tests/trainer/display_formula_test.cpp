// Pages with a formula among lines of text, read in automatic layout with
// equation detection and an "equ" language the trainer made from digits
// and math symbols: a display formula comes back as an equation block, a
// formula inside a line of text as an inline equation.
#include <allheaders.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "baseapi.h"
#include "formula_page.h"
#include "pageiterator.h"
#include "scoped_temp_dir.h"
#include "tiny_language.h"

namespace zorvangel {
namespace {

// A data folder with the tiny language and the trainer's "equ".
class FormulaData {
 public:
  FormulaData() : path_(dir_.str()) {
    if (WriteTinyGlyphLanguage(path_, "tiny").empty()) {
      messages_ = "cannot write the tiny language";
      return;
    }
    testing::internal::CaptureStderr();
    ok_ = WriteEquationLanguage(path_ + "equ.traineddata");
    messages_ = testing::internal::GetCapturedStderr();
  }
  bool ok() const { return ok_; }
  const char *dir() const { return path_.c_str(); }
  const std::string &messages() const { return messages_; }

 private:
  ScopedTempDir dir_;
  std::string path_;
  bool ok_ = false;
  std::string messages_;
};

// Made once for the whole binary: training is the slow part.
const FormulaData &Data() {
  static const FormulaData data;
  return data;
}

struct Block {
  int type;
  int left, top, right, bottom;
};

struct Layout {
  std::vector<Block> blocks;
  std::string messages;
  // The formula's ink box in image coordinates.
  int fx = 0, fy = 0, fw = 0, fh = 0;
};

Layout AnalysePage(Image page) {
  Layout layout;
  ZorvBaseAPI api;
  testing::internal::CaptureStderr();
  if (api.Init(Data().dir(), "tiny", kOemLstmOnly) != 0) {
    layout.messages = testing::internal::GetCapturedStderr();
    ADD_FAILURE() << layout.messages;
    return layout;
  }
  api.SetPageSegMode(kPsmAuto);
  api.SetVariable("textord_equation_detect", "1");
  api.SetImage(page);
  std::unique_ptr<PageIterator> it(api.AnalyseLayout());
  if (it != nullptr) {
    do {
      Block block{it->BlockType(), 0, 0, 0, 0};
      it->BoundingBox(RIL_BLOCK, &block.left, &block.top, &block.right, &block.bottom);
      layout.blocks.push_back(block);
    } while (it->Next(RIL_BLOCK));
  }
  it.reset();
  api.End();
  layout.messages = testing::internal::GetCapturedStderr();
  return layout;
}

std::string Listed(const Layout &layout) {
  std::string listed = "blocks (type: left top right bottom):";
  for (const Block &b : layout.blocks) {
    listed += " " + std::to_string(b.type) + ": " + std::to_string(b.left) + " " +
              std::to_string(b.top) + " " + std::to_string(b.right) + " " +
              std::to_string(b.bottom) + ";";
  }
  return listed + "\n" + layout.messages;
}

// Makes a page with make, reads its layout, and keeps the formula's box;
// the run prints no warning.
Layout AnalyseFormulaPage(Image (*make)(Box **)) {
  Box *formula = nullptr;
  Image page = make(&formula);
  Layout layout = AnalysePage(page);
  page.destroy();
  EXPECT_EQ(layout.messages.find("Warning"), std::string::npos) << layout.messages;
  if (formula == nullptr) {
    ADD_FAILURE() << "no formula was drawn";
    return layout;
  }
  boxGetGeometry(formula, &layout.fx, &layout.fy, &layout.fw, &layout.fh);
  boxDestroy(&formula);
  return layout;
}

int CountType(const Layout &layout, int type) {
  int count = 0;
  for (const Block &b : layout.blocks) {
    count += b.type == type ? 1 : 0;
  }
  return count;
}

TEST(FormulaPage, DisplayFormulaBetweenTextLinesIsAnEquationBlock) {
  ASSERT_TRUE(Data().ok()) << Data().messages();
  const Layout layout = AnalyseFormulaPage(DisplayFormulaPage);
  const int fx = layout.fx, fy = layout.fy, fw = layout.fw, fh = layout.fh;

  // One equation block, round the formula and nothing else; the text lines
  // above and below stay flowing text.
  ASSERT_EQ(CountType(layout, PBT_EQUATION), 1) << Listed(layout);
  EXPECT_EQ(CountType(layout, PBT_INLINE_EQUATION), 0) << Listed(layout);
  EXPECT_EQ(CountType(layout, PBT_FLOWING_TEXT), 2) << Listed(layout);
  for (const Block &b : layout.blocks) {
    if (b.type == PBT_EQUATION) {
      EXPECT_LE(b.left, fx + 2) << Listed(layout);
      EXPECT_GE(b.right, fx + fw - 2) << Listed(layout);
      EXPECT_LE(b.top, fy + 2) << Listed(layout);
      EXPECT_GE(b.bottom, fy + fh - 2) << Listed(layout);
      EXPECT_LT(b.right - b.left, fw + 20) << Listed(layout);
    } else {
      // A text block lies wholly above or wholly below the formula.
      EXPECT_TRUE(b.bottom < fy || b.top > fy + fh) << Listed(layout);
    }
  }
}

TEST(FormulaPage, FormulaInsideATextLineIsAnInlineEquation) {
  ASSERT_TRUE(Data().ok()) << Data().messages();
  const Layout layout = AnalyseFormulaPage(InlineFormulaPage);
  const int fx = layout.fx, fy = layout.fy, fw = layout.fw, fh = layout.fh;

  // The block that holds the formula's line is an inline equation; there
  // is no equation block. (The type spreads over the lines of its run of
  // partners, so the block is the whole paragraph.)
  EXPECT_EQ(CountType(layout, PBT_EQUATION), 0) << Listed(layout);
  int holders = 0;
  for (const Block &b : layout.blocks) {
    if (b.left <= fx && b.right >= fx + fw && b.top <= fy && b.bottom >= fy + fh) {
      ++holders;
      EXPECT_EQ(b.type, PBT_INLINE_EQUATION) << Listed(layout);
    }
  }
  EXPECT_EQ(holders, 1) << Listed(layout);
}

} // namespace
} // namespace zorvangel
