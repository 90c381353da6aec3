// Paragraph detection over the blocks of a page built by hand, before and
// after recognition.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>

#include "page_builder.h"
#include "page_engine.h"
#include "paragraph_test_util.h"
#include "results_reading_order.h"

namespace zorvangel {
namespace {

constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 1000;

class ParagraphPageTest : public testing::Test {
 protected:
  void SetUp() override {
    engine_ = MakePageEngine(kPageWidth, kPageHeight);
    ASSERT_TRUE(builder_.loaded());
  }

  // Builds the page and gives capitals the upper-case property and the
  // full stop the punctuation property, as a language's set would.
  PAGE_RES *Build() {
    PAGE_RES *page = builder_.Build(engine_.get());
    auto &set = const_cast<UNICHARSET &>(builder_.charset());
    for (const char *upper : {"A", "B", "C", "D", "H"}) {
      set.set_isupper(builder_.Id(upper), true);
    }
    set.set_ispunctuation(builder_.Id("."), true);
    for (const char *digit : {"1", "5"}) {
      set.set_isdigit(builder_.Id(digit), true);
    }
    return page;
  }

  // The rows of the page in order, found through its word results.
  std::vector<ROW *> Rows() {
    std::vector<ROW *> rows;
    PAGE_RES_IT it(builder_.page_res());
    for (it.restart_page(); it.word() != nullptr; it.forward()) {
      if (rows.empty() || rows.back() != it.row()->row) {
        rows.push_back(it.row()->row);
      }
    }
    return rows;
  }

  std::vector<WERD_RES *> Words(int row) {
    std::vector<WERD_RES *> words;
    PAGE_RES_IT it(builder_.page_res());
    ROW *wanted = Rows()[row];
    for (it.restart_page(); it.word() != nullptr; it.forward()) {
      if (it.row()->row == wanted) {
        words.push_back(it.word());
      }
    }
    return words;
  }

  // Runs detection on every block, as the API's paragraph step does.
  void DetectAll(bool after_recognition, int debug_level = 0) {
    MutableIterator it(builder_.page_res(), engine_.get(), 1, 300, 0, 0, kPageWidth, kPageHeight);
    do {
      std::vector<ParagraphModel *> block_models;
      DetectParagraphs(debug_level, after_recognition, &it, &block_models);
      models_.list.insert(models_.list.end(), block_models.begin(), block_models.end());
    } while (it.Next(RIL_BLOCK));
  }

  // The paragraph list of block b.
  std::vector<PARA *> Paragraphs(int b) {
    std::vector<PARA *> listed;
    BLOCK_RES_IT blocks(&builder_.page_res()->block_res_list);
    blocks.move_to_first();
    for (int i = 0; i < b; ++i) {
      blocks.forward();
    }
    PARA_IT it(blocks.data()->block->para_list());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      listed.push_back(it.data());
    }
    return listed;
  }

  // Two left-aligned paragraphs of four rows each: first lines indented by
  // 30 and starting with a capital, last lines short and ending in a stop.
  void AddIndentedParagraphs(BlockPlan &block, int top) {
    for (int i = 0; i < 8; ++i) {
      bool first = i % 4 == 0;
      bool last = i % 4 == 3;
      std::vector<std::string> words = first  ? std::vector<std::string>{"Hab", "cd", "ab"}
                                       : last ? std::vector<std::string>{"ab", "cd."}
                                              : std::vector<std::string>{"ab", "cd", "ab"};
      block.rows.push_back(PageBuilder::Row(words, top - 30 * i, -1));
    }
  }
  void SetIndentedMargins(int first_row) {
    std::vector<ROW *> rows = Rows();
    for (int i = 0; i < 8; ++i) {
      ROW *row = rows[first_row + i];
      row->set_space(10);
      row->set_lmargin(i % 4 == 0 ? 30 : 0);
      row->set_rmargin(i == 3 ? 200 : i == 7 ? 150 : 0);
    }
  }

  // Line `line` of the table after "# Final Paragraph Segmentation".
  static std::string FinalTableLine(const std::string &said, int line) {
    size_t at = said.find("# Final Paragraph Segmentation\n");
    EXPECT_NE(at, std::string::npos) << said;
    std::istringstream lines(said.substr(at));
    std::string text;
    for (int i = 0; i <= line + 2 && std::getline(lines, text); ++i) {
    }
    return text;
  }

  std::unique_ptr<Zorvangel> engine_;
  PageBuilder builder_;
  OwnedModels models_;
};

TEST_F(ParagraphPageTest, IndentedParagraphsBeforeAndAfterRecognition) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 900));
  AddIndentedParagraphs(block, 800);
  Build();
  SetIndentedMargins(0);
  struct Case {
    bool after_recognition;
    int32_t tolerance; // words' evidence gives 4/5 of the space; geometry the space
  } cases[] = {{true, 8}, {false, 10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.after_recognition);
    size_t models_before = models_.list.size();
    DetectAll(c.after_recognition);
    ASSERT_EQ(models_.list.size(), models_before + 1);
    const ParagraphModel *model = models_.list.back();
    EXPECT_EQ(model->ToString(), "margin: 0, first_indent: 30, body_indent: 0, alignment: LEFT");
    EXPECT_EQ(model->tolerance(), c.tolerance);
    std::vector<PARA *> paragraphs = Paragraphs(0);
    ASSERT_EQ(paragraphs.size(), 2u);
    std::vector<ROW *> rows = Rows();
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(rows[i]->para(), paragraphs[i / 4]) << i;
    }
    for (PARA *para : paragraphs) {
      EXPECT_EQ(para->model, model);
      EXPECT_FALSE(para->crown);
      EXPECT_FALSE(para->list_item);
    }
  }
}

// A list: two items of four rows, each led by a numbered first word
// ("1.", "5.") at the margin, the rest hanging 30 in; each ends in a stop.
TEST_F(ParagraphPageTest, ListItemsBeforeAndAfterRecognition) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 900));
  for (int i = 0; i < 8; ++i) {
    std::vector<std::string> words = i == 0       ? std::vector<std::string>{"1.", "ab", "cd"}
                                     : i == 4     ? std::vector<std::string>{"5.", "ab", "cd"}
                                     : i % 4 == 3 ? std::vector<std::string>{"ab", "cd."}
                                                  : std::vector<std::string>{"ab", "cd", "ab"};
    block.rows.push_back(PageBuilder::Row(words, 800 - 30 * i, -1));
  }
  Build();
  std::vector<ROW *> rows = Rows();
  for (int i = 0; i < 8; ++i) {
    rows[i]->set_space(10);
    rows[i]->set_lmargin(i % 4 == 0 ? 0 : 30);
    rows[i]->set_rmargin(i == 3 ? 200 : i == 7 ? 150 : 0);
  }
  struct Case {
    bool after_recognition;
    bool list_item; // only recognised words are read as list marks
  } cases[] = {{true, true}, {false, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.after_recognition);
    size_t models_before = models_.list.size();
    DetectAll(c.after_recognition);
    ASSERT_EQ(models_.list.size(), models_before + 1);
    const ParagraphModel *model = models_.list.back();
    EXPECT_EQ(model->ToString(), "margin: 0, first_indent: 0, body_indent: 30, alignment: LEFT");
    std::vector<PARA *> paragraphs = Paragraphs(0);
    ASSERT_EQ(paragraphs.size(), 2u);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(rows[i]->para(), paragraphs[i / 4]) << i;
    }
    for (PARA *para : paragraphs) {
      EXPECT_EQ(para->model, model);
      EXPECT_EQ(para->list_item, c.list_item);
      EXPECT_FALSE(para->crown);
    }
  }
}

// A centred run: both sides ragged by the same amount on each line; first
// lines open with a capital, last lines end in a stop.
TEST_F(ParagraphPageTest, CentredRunBeforeAndAfterRecognition) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 900));
  const int32_t margins[8] = {40, 10, 25, 80, 50, 20, 35, 70};
  for (int i = 0; i < 8; ++i) {
    std::vector<std::string> words = i % 4 == 0   ? std::vector<std::string>{"Hab", "cd"}
                                     : i % 4 == 3 ? std::vector<std::string>{"ab", "cd."}
                                                  : std::vector<std::string>{"ab", "cd"};
    block.rows.push_back(PageBuilder::Row(words, 800 - 30 * i, -1));
  }
  Build();
  std::vector<ROW *> rows = Rows();
  for (int i = 0; i < 8; ++i) {
    rows[i]->set_space(10);
    rows[i]->set_lmargin(margins[i]);
    rows[i]->set_rmargin(margins[i]);
  }
  DetectAll(true);
  ASSERT_EQ(models_.list.size(), 1u);
  const ParagraphModel *model = models_.list[0];
  EXPECT_EQ(model->ToString(), "margin: 0, first_indent: 0, body_indent: 0, alignment: CENTER");
  std::vector<PARA *> paragraphs = Paragraphs(0);
  ASSERT_EQ(paragraphs.size(), 2u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rows[i]->para(), paragraphs[i / 4]) << i;
  }
  for (PARA *para : paragraphs) {
    EXPECT_EQ(para->model, model);
    EXPECT_FALSE(para->list_item);
  }
  // Before recognition there is no text evidence, and geometry alone does
  // not take both ragged sides for a centre model: the run is one
  // paragraph without a model, and no model is added.
  DetectAll(false);
  EXPECT_EQ(models_.list.size(), 1u);
  paragraphs = Paragraphs(0);
  ASSERT_EQ(paragraphs.size(), 1u);
  EXPECT_EQ(paragraphs[0]->model, nullptr);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rows[i]->para(), paragraphs[0]) << i;
  }
}

TEST_F(ParagraphPageTest, ImageBlocksGetOneRecordAndTablesAreText) {
  BlockPlan &image = builder_.AddBlock(TBOX(0, 500, 900, 900), PBT_FLOWING_IMAGE);
  AddIndentedParagraphs(image, 850);
  BlockPlan &table = builder_.AddBlock(TBOX(0, 0, 900, 480), PBT_TABLE);
  AddIndentedParagraphs(table, 450);
  Build();
  SetIndentedMargins(0);
  SetIndentedMargins(8);
  DetectAll(true);
  std::vector<PARA *> image_paragraphs = Paragraphs(0);
  ASSERT_EQ(image_paragraphs.size(), 1u);
  EXPECT_EQ(image_paragraphs[0]->model, nullptr);
  std::vector<ROW *> rows = Rows();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rows[i]->para(), image_paragraphs[0]) << i;
  }
  std::vector<PARA *> table_paragraphs = Paragraphs(1);
  ASSERT_EQ(table_paragraphs.size(), 2u);
  EXPECT_NE(table_paragraphs[0]->model, nullptr);
  EXPECT_EQ(rows[8]->para(), table_paragraphs[0]);
  EXPECT_EQ(rows[15]->para(), table_paragraphs[1]);
  EXPECT_EQ(models_.list.size(), 1u);
}

TEST_F(ParagraphPageTest, ASecondRunReplacesTheRecords) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 900), PBT_FLOWING_TEXT);
  block.paragraphs = 1;
  AddIndentedParagraphs(block, 800);
  for (auto &row : block.rows) {
    row.para = 0;
  }
  Build();
  SetIndentedMargins(0);
  DetectAll(true);
  DetectAll(true);
  std::vector<PARA *> paragraphs = Paragraphs(0);
  ASSERT_EQ(paragraphs.size(), 2u);
  EXPECT_EQ(Rows()[0]->para(), paragraphs[0]);
  EXPECT_EQ(Rows()[7]->para(), paragraphs[1]);
  EXPECT_EQ(paragraphs[0]->model->first_indent(), 30);
}

TEST_F(ParagraphPageTest, ARowWithoutRowResultLosesItsOldRecord) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 900));
  block.paragraphs = 1;
  AddIndentedParagraphs(block, 800);
  for (auto &row : block.rows) {
    row.para = 0;
  }
  Build();
  SetIndentedMargins(0);
  // A row added to the block after the page result was made has no row
  // result; it still points at the block's old record.
  BLOCK_RES_IT blocks(&builder_.page_res()->block_res_list);
  BLOCK *page_block = blocks.move_to_first()->block;
  int32_t xstarts[2] = {-32767, 32767};
  double coeffs[3] = {0.0, 0.0, 100.0};
  auto *late = new ROW(1, xstarts, coeffs, 10.0f, 5.0f, -3.0f, 0, 0);
  late->set_para(Rows()[0]->para());
  ASSERT_NE(late->para(), nullptr);
  ROW_IT(page_block->row_list()).add_to_end(late);
  DetectAll(true);
  EXPECT_EQ(late->para(), nullptr);
  EXPECT_EQ(Paragraphs(0).size(), 2u);
}

TEST_F(ParagraphPageTest, RowRecordsAfterRecognition) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 900));
  block.rows.push_back(PageBuilder::Row({"abc"}, 800, -1)); // text and leading blanks
  block.rows.push_back(PageBuilder::Row({"ee", "ee", "ee", "ee"}, 770, -1)); // four leader words
  block.rows.push_back(PageBuilder::Row({"ee", "ee", "ee"}, 740, -1));       // three are not enough
  block.rows.push_back(
      PageBuilder::Row({"\u05d0\u05d1", "\u05d2", "ab"}, 710, -1));  // two of three are R
  block.rows.push_back(PageBuilder::Row({"\u05d0", "ab"}, 680, -1)); // one each: L wins
  Build();
  std::vector<ROW *> rows = Rows();
  for (ROW *row : rows) {
    row->set_space(10);
  }
  rows[0]->set_lmargin(25);
  rows[1]->set_space(0); // x-height 10
  for (int r : {1, 2}) {
    for (WERD_RES *word : Words(r)) {
      word->word->set_flag(W_REP_CHAR, true);
    }
  }
  std::string said = Diagnostics([&] { DetectAll(true, 1); });
  // Columns: row, space, leaders, left word, right word, margins, model, text.
  std::string row0 = FinalTableLine(said, 0);
  EXPECT_EQ(row0.rfind("0    10       abc[50sel]", 0), 0u) << row0;
  // The text, 25 / 10 blanks and the word, follows the model cell "S:1"
  // padded to its column's 5 and the separator.
  row0.erase(row0.find_last_not_of(' ') + 1);
  EXPECT_EQ(row0.substr(row0.size() - 11), "S:1     abc") << row0;
  std::string row1 = FinalTableLine(said, 1);
  EXPECT_EQ(row1.rfind("1    10    .. ee[50sel]", 0), 0u) << row1;
  std::string row2 = FinalTableLine(said, 2);
  EXPECT_EQ(row2.rfind("2    10       ee[50sel]", 0), 0u) << row2;
  // Right-to-left rows are shown embedded; their left-most word is the last.
  std::string row3 = FinalTableLine(said, 3);
  EXPECT_NE(row3.find("\xE2\x80\xAA"
                      "ab"
                      "\xE2\x80\xAC[50sel]"),
            std::string::npos)
      << row3;
  std::string row4 = FinalTableLine(said, 4);
  EXPECT_EQ(row4.find("\xE2\x80\xAA"), std::string::npos) << row4;
}

TEST_F(ParagraphPageTest, RowRecordsBeforeRecognition) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 900));
  block.rows.push_back(PageBuilder::Row({"abc", "de"}, 800, -1));
  block.rows.back().x_height = 7.6f;
  block.rows.push_back(PageBuilder::Row({"a"}, 770, -1));
  block.rows.back().x_height = 0.4f;
  Build();
  std::vector<ROW *> rows = Rows();
  rows[0]->set_lmargin(12);
  rows[1]->set_lmargin(20);
  std::string said = Diagnostics([&] { DetectAll(false, 1); });
  // Spaces from the x-heights; distances trimmed by the smallest, 12, to 0
  // and 8 (the evidence pass then puts the margin at 1); the text's blanks
  // come from the untrimmed distances, 12 / 7 and 20 / 1.
  std::string row0 = FinalTableLine(said, 0);
  EXPECT_EQ(
      row0.rfind(
          "0    7        xxx[50sel]      xx[50sel]       [   1,   -1;    0,   0] U:0    xxx xx", 0),
      0u)
      << row0;
  std::string row1 = FinalTableLine(said, 1);
  EXPECT_EQ(
      row1.rfind("1    1        x[50sel]        x[50sel]        [   1,    7;    0,   0] U:0   " +
                     std::string(20, ' ') + "x",
                 0),
      0u)
      << row1;
}

// A ruled table read as one block per cell: paragraph detection and the
// paragraph text restart at every cell's paragraph and line, and each
// restart finds its place from the block and row lists. Restarts that walk
// the page from its first word took minutes on this page.
TEST_F(ParagraphPageTest, ATableOfThousandsOfOneWordBlocksIsDetectedAndReadWithinABound) {
  constexpr int kSide = 60;
  const std::string letters = "abcdelowrx";
  std::vector<std::string> expected;
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      std::string word;
      for (int i = r * kSide + c, k = 0; k < 4; ++k, i /= 10) {
        word += letters[i % 10];
      }
      const int x = c * 16;
      const int y = 960 - r * 16;
      BlockPlan &block = builder_.AddBlock(TBOX(x, y, x + 15, y + 15));
      RowPlan row;
      row.offset = y;
      row.words.push_back(PageBuilder::Word(PageBuilder::Chars(word), TBOX(x, y, x + 15, y + 12)));
      block.rows.push_back(row);
      expected.push_back(word);
    }
  }
  Build();
  const auto start = std::chrono::steady_clock::now();
  DetectAll(true);
  MutableIterator it(builder_.page_res(), engine_.get(), 1, 300, 0, 0, kPageWidth, kPageHeight);
  std::string text;
  do {
    if (!it.Empty(RIL_PARA)) {
      text += TakeText(it.GetUTF8Text(RIL_PARA));
    }
  } while (it.Next(RIL_PARA));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::istringstream read(text);
  std::vector<std::string> words;
  for (std::string word; read >> word;) {
    words.push_back(word);
  }
  EXPECT_EQ(words, expected);
  EXPECT_EQ(Paragraphs(kSide * kSide - 1).size(), 1u);
  // Generous for slow builds on a busy machine.
  EXPECT_LT(seconds, 60.0);
}

} // namespace
} // namespace zorvangel
