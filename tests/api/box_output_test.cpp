// LSTM-box and WordStr-box page texts over hand-built pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "baseapi.h"
#include "box_output.h"
#include "file_text.h"
#include "hocr_output.h"
#include "page_builder.h"
#include "page_engine.h"
#include "results_stored_order.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

// Image height 1000: a line box with image top 20 and bottom 50 lies at
// engine y 950 to 980.
constexpr int kPageWidth = 400;
constexpr int kPageHeight = 1000;
const std::string kAlef = "\u05d0";
const std::string kBet = "\u05d1";

class TrainingBoxTest : public ::testing::Test {
 protected:
  // Stops the test when the builder did not load, since a page built from it would make the later
  // comparisons meaningless.
  void SetUp() override {
    engine_ = MakePageEngine(kPageWidth, kPageHeight);
    ASSERT_TRUE(builder_.loaded());
  }

  // Words placed left to right from left to right edge of the line.
  static RowPlan Row(const std::vector<std::string> &words, int left, int right, int bottom,
                     int top) {
    RowPlan row;
    int n = static_cast<int>(words.size());
    // Integer division: two words between 10 and 200 get a width of 95 and the boxes 10 to 103 and
    // 107 to 200, with a gap of 4 at the cut. The list must hold at least one word, because n is
    // the divisor.
    int width = (right - left) / n;
    for (int i = 0; i < n; ++i) {
      int word_left = left + i * width + (i > 0 ? 2 : 0);
      // The last word ends exactly at right, whatever the division dropped, so the line box keeps
      // the edges the caller gave.
      int word_right = i + 1 == n ? right : left + (i + 1) * width - 2;
      row.words.push_back(PageBuilder::Word(PageBuilder::Chars(words[i]),
                                            TBOX(word_left, bottom, word_right, top)));
    }
    return row;
  }

  std::unique_ptr<LTRResultIterator> Iterator() {
    // The page is built from the plans as they stand now, so blocks and rows have to be added
    // before this call.
    PAGE_RES *page = builder_.Build(engine_.get());
    return std::make_unique<LTRResultIterator>(page, engine_.get(), 1, 300, 0, 0, kPageWidth,
                                               kPageHeight);
  }

  PageBuilder builder_;
  std::unique_ptr<Zorvangel> engine_;
};

TEST_F(TrainingBoxTest, LSTMBoxEntriesPerSymbolWordAndLine) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 400, 1000));
  block.rows.push_back(Row({"ab", "cd"}, 10, 200, 950, 980));
  // Right-to-left text keeps its stored order.
  block.rows.push_back(Row({kAlef + kBet}, 20, 100, 900, 940));
  auto it = Iterator();
  // The box is the whole line's, with the right edge moved out by 5: a line from 10 to 200 gives
  // 205. The last field is the page number passed in, here 3, written unchanged.
  const std::string first = " 10 950 205 980 3\n";
  const std::string second = " 20 900 105 940 3\n";
  // Each symbol, the space between two words and the tab that ends a line get an entry of their
  // own, all with the same line box.
  EXPECT_EQ(LSTMBoxPageText(it.get(), 1000, 3), "a" + first + "b" + first + " " + first + "c" +
                                                    first + "d" + first + "\t" + first + kAlef +
                                                    second + kBet + second + "\t" + second);
}

TEST_F(TrainingBoxTest, LSTMBoxSingleCharacterAndEmptyPage) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 400, 1000));
  block.rows.push_back(Row({"A"}, 10, 200, 950, 980));
  auto it = Iterator();
  // A lone symbol still gets its line end entry, so the shortest line makes two entries.
  EXPECT_EQ(LSTMBoxPageText(it.get(), 1000, 0), "A 10 950 205 980 0\n\t 10 950 205 980 0\n");

  // A block with an image type and no rows has no words to walk, and the result must be an empty
  // text rather than a null or a stray tab entry.
  PageBuilder empty;
  empty.AddBlock(TBOX(0, 0, 400, 1000), PBT_FLOWING_IMAGE);
  PAGE_RES *page = empty.Build(engine_.get());
  LTRResultIterator image_only(page, engine_.get(), 1, 300, 0, 0, kPageWidth, kPageHeight);
  EXPECT_EQ(LSTMBoxPageText(&image_only, 1000, 0), "");
}

TEST_F(TrainingBoxTest, WordStrEntriesPerLine) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 400, 1000));
  block.rows.push_back(Row({"Hello", "world"}, 10, 200, 950, 980));
  block.rows.push_back(Row({kAlef + kBet, "ab"}, 20, 100, 900, 940));
  auto it = Iterator();
  // Each word is followed by a space, the last one too, hence the blank before the newline. The
  // tab entry lies just right of the line, from right + 1 to right + 5: 200 gives 201 to 205.
  EXPECT_EQ(WordStrBoxPageText(it.get(), 1000, 0),
            "WordStr 10 950 200 980 0 #Hello world \n"
            "\t 201 950 205 980 0\n"
            "WordStr 20 900 100 940 0 #" +
                kAlef + kBet +
                " ab \n"
                "\t 101 900 105 940 0\n");
}

TEST_F(TrainingBoxTest, WordStrLastLineAtTheImageEdgeKeepsItsEndEntry) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 400, 1000));
  // Left 0 and top 0: the line touches both edges.
  block.rows.push_back(Row({"ab"}, 0, 60, 970, 1000));
  auto it = Iterator();
  // The zero edge must not be taken for a missing box: the line end entry is still expected, at 61
  // to 65.
  EXPECT_EQ(WordStrBoxPageText(it.get(), 1000, 2),
            "WordStr 0 970 60 1000 2 #ab \n"
            "\t 61 970 65 1000 2\n");

  PageBuilder empty;
  empty.AddBlock(TBOX(0, 0, 400, 1000), PBT_HORZ_LINE);
  PAGE_RES *page = empty.Build(engine_.get());
  LTRResultIterator rule_only(page, engine_.get(), 1, 300, 0, 0, kPageWidth, kPageHeight);
  EXPECT_EQ(WordStrBoxPageText(&rule_only, 1000, 0), "");
}

TEST(BoxRenderers, PagesNeedAnEngine) {
  ScopedTempDir dir("box");
  struct Case {
    const char *name;
    // Owned by the test and deleted in the loop below.
    ZorvResultRenderer *renderer;
    const char *file;
  };
  std::string hocr_base = dir.Path("h");
  std::string lstm_base = dir.Path("l");
  std::string wordstr_base = dir.Path("w");
  Case cases[] = {
      {"hocr", new ZorvHOcrRenderer(hocr_base.c_str()), "h.hocr"},
      {"lstm", new ZorvLSTMBoxRenderer(lstm_base.c_str()), "l.box"},
      {"wordstr", new ZorvWordStrBoxRenderer(wordstr_base.c_str()), "w.box"},
  };
  ZorvBaseAPI api;
  for (Case &c : cases) {
    ASSERT_TRUE(c.renderer->happy()) << c.name;
    EXPECT_TRUE(c.renderer->BeginDocument("")) << c.name;
    // No engine: no page text, nothing written for the page.
    EXPECT_FALSE(c.renderer->AddImage(&api)) << c.name;
    // The renderer goes away before its file is read back, so the checks below see what it left
    // behind.
    delete c.renderer;
  }
  // The box formats have no document head, so their files stay empty even after BeginDocument. The
  // hOCR file has one, which is why only the page element is looked for there.
  EXPECT_EQ(ReadFileText(dir.Path("l.box")), "");
  EXPECT_EQ(ReadFileText(dir.Path("w.box")), "");
  std::string hocr = ReadFileText(dir.Path("h.hocr"));
  EXPECT_EQ(hocr.find("class='ocr_page'"), std::string::npos);
  EXPECT_EQ(api.GetHOCRText(0), nullptr);
  EXPECT_EQ(api.GetLSTMBoxText(0), nullptr);
  EXPECT_EQ(api.GetWordStrBoxText(0), nullptr);
}

TEST(BoxRenderers, UnopenableFilesLeaveTheRendererUnhappy) {
  // The folder does not exist, so the output files cannot be created and the failure shows right
  // after construction.
  const char *base = "/nonexistent-folder/for/renderers";
  ZorvHOcrRenderer hocr(base);
  ZorvLSTMBoxRenderer lstm(base);
  ZorvWordStrBoxRenderer wordstr(base);
  EXPECT_FALSE(hocr.happy());
  EXPECT_FALSE(lstm.happy());
  EXPECT_FALSE(wordstr.happy());
  EXPECT_FALSE(hocr.BeginDocument("t"));
}

} // namespace
} // namespace zorvangel
