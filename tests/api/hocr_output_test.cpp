// The hOCR page text and document head over hand-built pages, checked
// against exact pieces and by a real XML parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "baseapi.h"
#include "file_text.h"
#include "hocr_output.h"
#include "page_builder.h"
#include "page_engine.h"
#include "results_reading_order.h"
#include "scoped_temp_dir.h"
#include "well_formed_xml.h"

namespace zorvangel {
namespace {

constexpr int kPageWidth = 1000;
// Engine y runs upwards and image y downwards, so an engine y of 350 is printed as 500 - 350 =
// 150.
constexpr int kPageHeight = 500;
const std::string kAlef = "\u05d0";
const std::string kBet = "\u05d1";

// Puts the page texts between a head and a tail, because a page text alone is only a fragment and
// the XML parser needs a whole document. The version and the missing font capabilities are fixed,
// so that only the title varies.
std::string Document(const std::vector<std::string> &pages, const char *title = "t") {
  std::string text = HOcrDocumentHead(title, "1.2.3", false);
  for (const std::string &page : pages) {
    text += page;
  }
  return text + HOcrDocumentTail();
}

size_t Count(const std::string &text, const std::string &piece) {
  size_t count = 0;
  // The search moves on by one character, so overlapping matches count separately: \"aa\" is found
  // twice in \"aaa\".
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

class HOcrPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language code \"tst\" is what the paragraphs must later show in their lang attribute.
    engine_ = MakePageEngine(kPageWidth, kPageHeight, "tst");
    ASSERT_TRUE(builder_.loaded());
    // The page rectangle and resolution come from these settings, not from the iterator: they are
    // printed as the bbox and scan_res of the page element. Tests change them before calling
    // Page().
    settings_.rect_width = kPageWidth;
    settings_.rect_height = kPageHeight;
    settings_.y_resolution = 300;
  }

  std::string Page() {
    // Each call builds the page anew from the plans, so a test can change settings and call again.
    PAGE_RES *page = builder_.Build(engine_.get());
    LTRResultIterator ltr(page, engine_.get(), 1, 300, 0, 0, kPageWidth, kPageHeight);
    // The stored-order iterator only supplies the starting point; the text is written by one that
    // follows reading order, which matters as soon as right-to-left words occur.
    std::unique_ptr<ResultIterator> it(ResultIterator::StartOfParagraph(ltr));
    return HOcrPageText(it.get(), settings_);
  }

  // The box the page iterator gives block index of the built page.
  std::string BlockBox(int index) {
    // Reads the page that the last Build() made, so Page() has to run first. The index counts from
    // 0, while the block ids in the text count from 1.
    PageIterator it(builder_.page_res(), engine_.get(), 1, 300, 0, 0, kPageWidth, kPageHeight);
    for (int i = 0; i < index; ++i) {
      it.Next(RIL_BLOCK);
    }
    // The -1 values are no valid page box, so a box that was never filled in would stand out in a
    // failure message.
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;
    it.BoundingBox(RIL_BLOCK, &left, &top, &right, &bottom);
    return std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
           std::to_string(bottom);
  }

  PageBuilder builder_;
  std::unique_ptr<Zorvangel> engine_;
  HOcrPageSettings settings_;
};

TEST_F(HOcrPageTest, MixedDirectionPageIsWellFormedWithItsElements) {
  builder_.AddBlock(TBOX(500, 420, 900, 480), PBT_FLOWING_IMAGE);
  builder_.AddBlock(TBOX(0, 415, 900, 418), PBT_HORZ_LINE);
  builder_.AddBlock(TBOX(0, 410, 900, 412), PBT_NOISE);
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 400));
  // Three paragraphs, one row in each: the last argument of Row is the index of the row's
  // paragraph, and the number before it is the bottom of the row in engine coordinates.
  text.paragraphs = 3;
  text.rows.push_back(PageBuilder::Row({"ab", kAlef + kBet, "cd"}, 350, 0));
  text.rows.push_back(PageBuilder::Row({kAlef + kBet, "ab", "!"}, 300, 1));
  // Mixed and neutral words carry no direction of their own.
  text.rows.push_back(PageBuilder::Row({"a" + kAlef, "<&"}, 250, 2));
  BlockPlan &caption = builder_.AddBlock(TBOX(0, 0, 900, 100), PBT_CAPTION_TEXT);
  caption.paragraphs = 1;
  caption.rows.push_back(PageBuilder::Row({"x"}, 50, 0));
  // The apostrophe and the ampersand both need escaping, as the name ends up inside a
  // single-quoted title attribute.
  settings_.input_name = "it's a & b.png";
  std::string page = Page();

  std::string complaint;
  EXPECT_TRUE(WellFormedXml(Document({page}), &complaint)) << complaint << page;
  // The element id counts pages from 1 but ppageno from 0, so the first page shows both page_1 and
  // ppageno 0.
  EXPECT_EQ(page.rfind("  <div class='ocr_page' id='page_1' title='image \"it&#39;s a &amp; "
                       "b.png\"; bbox 0 0 1000 500; ppageno 0; scan_res 300 300'>\n",
                       0),
            0u)
      << page;
  // A block without text has no line box: it gets its block box. Noise
  // leaves no element and no gap in the block numbers.
  EXPECT_NE(page.find("   <div class='ocr_photo' id='block_1_1' title=\"bbox " + BlockBox(0) +
                      "\"></div>\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("   <div class='ocr_separator' id='block_1_2' title=\"bbox " + BlockBox(1) +
                      "\"></div>\n"),
            std::string::npos)
      << page;
  // The photo and the separator took numbers 1 and 2 and the noise block none, so the text block
  // is number 3 and the caption number 4.
  EXPECT_NE(page.find("<div class='ocr_carea' id='block_1_3'"), std::string::npos);
  EXPECT_NE(page.find("<div class='ocr_carea' id='block_1_4'"), std::string::npos);
  EXPECT_EQ(Count(page, "ocr_carea"), 2u);
  // Three paragraphs in the text block and one in the caption make 4; the rows hold 3 + 3 + 2 + 1
  // = 9 words.
  EXPECT_EQ(Count(page, "<p class='ocr_par'"), 4u);
  EXPECT_EQ(Count(page, "</p>"), 4u);
  EXPECT_EQ(Count(page, "class='ocrx_word'"), 9u);
  EXPECT_NE(page.find("id='word_1_9'"), std::string::npos);
  // Line numbers run on across blocks: the caption's only line follows three text lines and is
  // number 4, with its own class in place of ocr_line.
  EXPECT_NE(page.find("<span class='ocr_caption' id='line_1_4'"), std::string::npos);
  EXPECT_EQ(Count(page, "<span class='ocr_line'"), 3u);

  // A right-to-left word in a left-to-right paragraph and the reverse.
  EXPECT_NE(page.find("<p class='ocr_par' id='par_1_1' lang='tst'"), std::string::npos) << page;
  EXPECT_NE(page.find("<p class='ocr_par' dir='rtl' id='par_1_2' lang='tst'"), std::string::npos);
  // The closing bracket in the pattern picks out words, where dir is the last attribute; on a
  // paragraph the id follows it, so the right-to-left paragraph is not counted.
  EXPECT_EQ(Count(page, " dir='rtl'>"), 1u);
  EXPECT_EQ(Count(page, " dir='ltr'>"), 1u);
  // The plan stores alef before bet, and reading order turns them round. The word opens with a
  // right-to-left mark and closes with a left-to-right mark, matching the paragraph around it.
  EXPECT_NE(page.find("x_wconf 95' dir='rtl'>\u200F" + kBet + kAlef + "\u200E</span>"),
            std::string::npos)
      << page;
  // In the right-to-left paragraph the left-to-right word has its mark in front and none behind.
  EXPECT_NE(page.find("x_wconf 95' dir='ltr'>\u200Eab</span>"), std::string::npos) << page;
  // A mixed word is marked after its letters; it takes no direction.
  EXPECT_NE(page.find("x_wconf 95'>a" + kAlef + "\u200E</span>"), std::string::npos) << page;
  // Words repeat no language their paragraph has.
  EXPECT_EQ(Count(page, "ocrx_word' id='word_1_1' title='bbox 10 130 60 150; x_wconf 95'>ab<"), 1u)
      << page;
  EXPECT_NE(page.find(">&lt;&amp;</span>"), std::string::npos);
  // The line title: box, baseline, heights.
  EXPECT_NE(page.find("id='line_1_1' title=\"bbox 10 130 180 150; baseline 0 0; x_size 18; "
                      "x_descenders 3; x_ascenders 5\">"),
            std::string::npos)
      << page;
  const std::string tail = "</span>\n     </span>\n    </p>\n   </div>\n  </div>\n";
  // The end of the page closes the word, line, paragraph, block and page in that order, each one
  // space further out.
  EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
}

TEST_F(HOcrPageTest, PageNumbersLanguagesAndCounters) {
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 400));
  text.paragraphs = 1;
  text.rows.push_back(PageBuilder::Row({"ab"}, 300, 0));
  // A page number of 1 gives ids that start with 2 and a ppageno of 1.
  settings_.page_number = 1;
  settings_.rect_left = 5;
  settings_.rect_top = 7;
  settings_.rect_width = 100;
  settings_.rect_height = 50;
  std::string page = Page();
  // The settings hold left, top, width and height, but the bbox holds two corners: 5 + 100 = 105
  // and 7 + 50 = 57. With no input name set, the title says \"unknown\".
  EXPECT_EQ(page.rfind("  <div class='ocr_page' id='page_2' title='image \"unknown\"; bbox 5 7 "
                       "105 57; ppageno 1; scan_res 300 300'>\n",
                       0),
            0u)
      << page;
  // Every counter starts again at 1 on each page.
  EXPECT_NE(page.find("id='block_2_1'"), std::string::npos);
  EXPECT_NE(page.find("id='par_2_1'"), std::string::npos);
  EXPECT_NE(page.find("id='line_2_1'"), std::string::npos);
  EXPECT_NE(page.find("id='word_2_1'"), std::string::npos);
}

// Names, titles and language codes from outside: bytes that are not UTF-8,
// controls, a lone surrogate and markup characters.
TEST_F(HOcrPageTest, OddNamesTitlesAndLanguagesStayWellFormed) {
  // Replaces the engine from SetUp before the page is built, so the paragraph takes its language
  // from this one. The code mixes both kinds of quote, markup characters and a control character.
  engine_ = MakePageEngine(kPageWidth, kPageHeight, "t'<&\"\x01");
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 400));
  text.paragraphs = 1;
  text.rows.push_back(PageBuilder::Row({"ab"}, 300, 0));
  // The literal is split because a hex escape takes in every hex digit that follows: written in
  // one piece, the b would become part of the escape before it.
  settings_.input_name =
      "a\xff\xfe"
      "b\x01.png";
  const std::string page = Page();
  // The UTF-8 bytes of U+FFFD, the replacement character. Each of the two invalid bytes in the
  // name becomes one, and so does the control character.
  const std::string r = "\xef\xbf\xbd";
  EXPECT_NE(page.find("title='image \"a" + r + r + "b" + r + ".png\"; bbox"), std::string::npos)
      << page;
  EXPECT_NE(page.find(" lang='t&#39;&lt;&amp;&quot;" + r + "'"), std::string::npos) << page;
  // A surrogate encoded in three bytes, a control character, a markup character and U+FFFF. The
  // surrogate is not valid UTF-8 and gives three replacements, one per byte; U+FFFF is validly
  // encoded but not allowed in XML, and gives a single one.
  const char *title = "\xed\xa0\x80 \x02<\xef\xbf\xbf";
  EXPECT_NE(HOcrDocumentHead(title, "1", false)
                .find("<title>" + r + r + r + " " + r + "&lt;" + r + "</title>"),
            std::string::npos);
  std::string complaint;
  EXPECT_TRUE(WellFormedXml(Document({page}, title), &complaint)) << complaint << page;
}

// A word read by another language than its paragraph's names its own
// language, escaped as the paragraph's is.
TEST_F(HOcrPageTest, AWordOfAnotherLanguageNamesItEscaped) {
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 400));
  text.paragraphs = 1;
  text.rows.push_back(PageBuilder::Row({"ab", "cd"}, 300, 0));
  // Has to live until the page text is written, since the second word will point to it.
  std::unique_ptr<Zorvangel> other = MakePageEngine(kPageWidth, kPageHeight, "u'<&\"\xff");
  // Page() cannot be used here: it would build the page again and lose the change made to the word
  // between building and walking.
  PAGE_RES *page_res = builder_.Build(engine_.get());
  PAGE_RES_IT words(page_res);
  words.restart_page();
  // restart_page() stands on the first word, \"ab\"; one step forward reaches \"cd\", the word
  // that is given the other engine.
  words.forward();
  ASSERT_NE(words.word(), nullptr);
  words.word()->engine = other.get();
  LTRResultIterator ltr(page_res, engine_.get(), 1, 300, 0, 0, kPageWidth, kPageHeight);
  std::unique_ptr<ResultIterator> it(ResultIterator::StartOfParagraph(ltr));
  const std::string page = HOcrPageText(it.get(), settings_);
  EXPECT_NE(page.find(" lang='tst'"), std::string::npos) << page;
  // The attribute appears on the word because its language differs from the paragraph's \"tst\";
  // the invalid byte in the code is replaced and the markup characters are escaped.
  EXPECT_NE(page.find(" lang='u&#39;&lt;&amp;&quot;\xef\xbf\xbd'>cd</span>"), std::string::npos)
      << page;
  std::string complaint;
  EXPECT_TRUE(WellFormedXml(Document({page}), &complaint)) << complaint << page;
}

TEST_F(HOcrPageTest, OnlyAnImageBlock) {
  builder_.AddBlock(TBOX(10, 10, 200, 300), PBT_PULLOUT_IMAGE);
  std::string page = Page();
  // The whole text is compared, so any empty paragraph, line or word element would fail the test.
  // BlockBox() is called only after Page() has built the page.
  EXPECT_EQ(page,
            "  <div class='ocr_page' id='page_1' title='image \"unknown\"; bbox 0 0 1000 500; "
            "ppageno 0; scan_res 300 300'>\n"
            "   <div class='ocr_photo' id='block_1_1' title=\"bbox " +
                BlockBox(0) +
                "\"></div>\n"
                "  </div>\n");
}

TEST_F(HOcrPageTest, FontsConfidencesAndQuarterTurn) {
  // With both flag bits set the word is wrapped in strong and em. The name contains an ampersand
  // to check escaping inside the title.
  int bold_italic = builder_.AddFont("Bold & Italic", 1 | 2, 3);
  // A font without a name: the word below shows its size but neither x_font nor any emphasis,
  // although a flag bit is set.
  int nameless = builder_.AddFont(nullptr, 2, 4);
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 400));
  text.paragraphs = 1;
  RowPlan row = PageBuilder::Row({"ab", "cd"}, 300, 0);
  // The baseline is y = 0.1 * x + 299. At the line's left edge, x = 10, that is 300, exactly the
  // bottom of the box, so the printed offset is 0. The printed slope is -0.1 because image y runs
  // downwards.
  row.slope = 0.1;
  row.offset = 299;
  row.words[0].font = bold_italic;
  // Confidence is 100 + 5 * certainty, so -0.86 gives 95.7, which is cut off and not rounded.
  row.words[0].certainty = -0.86f;
  row.words[1].font = nameless;
  text.rows.push_back(row);
  // A block turned by a quarter turn: its lines carry an angle instead of a
  // baseline.
  BlockPlan &turned = builder_.AddBlock(TBOX(0, 0, 100, 100));
  turned.paragraphs = 1;
  turned.re_rotation = FCOORD(0.0f, -1.0f);
  turned.rows.push_back(PageBuilder::Row({"x"}, 20, 0));
  settings_.font_info = true;
  std::string page = Page();
  std::string complaint;
  EXPECT_TRUE(WellFormedXml(Document({page}), &complaint)) << complaint << page;
  // 95.7 is written as 95; 18 pixels at 300 dpi are 4 points.
  EXPECT_NE(page.find("title='bbox 10 180 60 200; x_wconf 95; x_font Bold &amp; Italic; "
                      "x_fsize 4'><strong><em>ab</em></strong></span>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("; x_wconf 95; x_fsize 4'>cd</span>"), std::string::npos) << page;
  // Follows the slope and offset set on the row above.
  EXPECT_NE(page.find("; baseline -0.1 0; x_size 18"), std::string::npos) << page;
  EXPECT_NE(page.find("; textangle 270; x_size 18"), std::string::npos) << page;
  // Only the upright line may have a baseline; the turned one has textangle in its place.
  EXPECT_EQ(Count(page, "; baseline "), 1u);
}

TEST_F(HOcrPageTest, CharacterBoxes) {
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 400));
  text.paragraphs = 1;
  RowPlan row = PageBuilder::Row({"ab"}, 300, 0);
  // One certainty per symbol: -0.5 gives 97.5 and -1.25 gives 93.75. Unlike the word's confidence,
  // these keep their fraction.
  row.words[0].symbol_certainties = {-0.5f, -1.25f};
  WordPlan odd = PageBuilder::Word({}, TBOX(100, 300, 130, 320));
  // A symbol without text writes nothing, not even its box.
  odd.raw_ids = {builder_.Id("<"), INVALID_UNICHAR_ID};
  row.words.push_back(odd);
  text.rows.push_back(row);
  settings_.char_boxes = true;
  std::string page = Page();
  std::string complaint;
  EXPECT_TRUE(WellFormedXml(Document({page}), &complaint)) << complaint << page;
  // The word box from 10 to 60 is shared equally by its two symbols, which therefore meet at 35.
  EXPECT_NE(page.find("x_wconf 95'>"
                      "\n       <span class='ocrx_cinfo' title='x_bboxes 10 180 35 200; "
                      "x_conf 97.5'>a</span>"
                      "\n       <span class='ocrx_cinfo' title='x_bboxes 35 180 60 200; "
                      "x_conf 93.75'>b</span>"
                      "\n      </span>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("x_conf 95'>&lt;</span>\n      </span>"), std::string::npos) << page;
  // Two boxes for \"ab\" and one for the escaped bracket; the symbol without text adds none.
  EXPECT_EQ(Count(page, "x_bboxes"), 3u);
}

TEST_F(HOcrPageTest, ChoicesPerSymbolAndPerWord) {
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 400));
  text.paragraphs = 1;
  RowPlan row = PageBuilder::Row({"ab", "c"}, 300, 0);
  // One list per symbol, each holding text and cost. A cost becomes 100 - 5 * cost: 0.5 gives
  // 97.5, 3.0 gives 85 and 0 gives 100.
  row.words[0].lstm_choices = {{{"a", 0.5f}, {"o", 3.0f}}, {{"b", 0.0f}}};
  // Nested by symbol, then time step, then choice, with values that are shares of 1. They are
  // written as whole percentages, cut off: 0.875 gives 87 and 0.125 gives 12.
  row.words[0].timesteps = {{{{"a", 0.875f}, {"<", 0.125f}}, {{"a", 0.5f}}}, {{{"b", 1.0f}}}};
  // A cost of 25 would come to -25 and is held at 0. The second list is empty, and this word has
  // no time steps at all.
  row.words[1].lstm_choices = {{{"c", 25.0f}}, {}};
  text.rows.push_back(row);

  struct Case {
    // Mode 1 writes the choices of every time step, mode 2 one list of choices per symbol.
    int mode;
    // Whether character boxes are on as well. They put the choices one level deeper, which shows
    // in the indentation of the expected pieces.
    bool boxes;
    // Pieces that must each occur somewhere in the page. Their ids show the counters: time steps
    // and choices run on through the symbols of a word, and the next word starts again at 1.
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {1,
       true,
       {"'>a</span>\n        <span class='ocr_symbol' id='symbol_1_1_1'>"
        "\n         <span class='ocrx_cinfo' id='timestep1_1_1'>"
        "\n          <span class='ocrx_cinfo' id='choice_1_1_1' title='x_confs 87'>a</span>"
        "\n          <span class='ocrx_cinfo' id='choice_1_1_2' title='x_confs 12'>&lt;</span>"
        "</span>\n         <span class='ocrx_cinfo' id='timestep1_1_2'>"
        "\n          <span class='ocrx_cinfo' id='choice_1_1_3' title='x_confs 50'>a</span>"
        "</span>\n        </span>",
        "<span class='ocr_symbol' id='symbol_1_1_2'>\n         <span class='ocrx_cinfo' "
        "id='timestep1_1_3'>\n          <span class='ocrx_cinfo' id='choice_1_1_4' "
        "title='x_confs 100'>b</span></span>\n        </span>\n      </span>"}},
      {2,
       true,
       {"'>a</span>\n        <span class='ocrx_cinfo' id='lstm_choices_1_1_1'>"
        "\n         <span class='ocrx_cinfo' id='choice_1_1_1' title='x_confs 97.5'>a</span>"
        "\n         <span class='ocrx_cinfo' id='choice_1_1_2' title='x_confs 85'>o</span>"
        "\n        </span>",
        "id='lstm_choices_1_1_2'>\n         <span class='ocrx_cinfo' id='choice_1_1_3' "
        "title='x_confs 100'>b</span>\n        </span>",
        "id='choice_1_2_1' title='x_confs 0'>c</span>"}},
      {1,
       false,
       {">ab\n       <span class='ocr_symbol' id='symbol_1_1_1'>"
        "\n        <span class='ocrx_cinfo' id='timestep1_1_1'>"
        "\n         <span class='ocrx_cinfo' id='choice_1_1_1' title='x_confs 87'>a</span>",
        "id='timestep1_1_3'>\n         <span class='ocrx_cinfo' id='choice_1_1_4' "
        "title='x_confs 100'>b</span></span></span>\n      </span>",
        // A word without time steps gets only the closing indent.
        ">c\n      </span>"}},
      {2,
       false,
       {">ab\n       <span class='ocrx_cinfo' id='lstm_choices_1_1_1'>"
        "\n        <span class='ocrx_cinfo' id='choice_1_1_1' title='x_confs 97.5'>a</span>"
        "\n        <span class='ocrx_cinfo' id='choice_1_1_2' title='x_confs 85'>o</span></span>"
        "\n       <span class='ocrx_cinfo' id='lstm_choices_1_1_2'>",
        // An empty list writes nothing and keeps the counter.
        ">c\n       <span class='ocrx_cinfo' id='lstm_choices_1_2_1'>\n        <span "
        "class='ocrx_cinfo' id='choice_1_2_1' title='x_confs 0'>c</span></span>\n      </span>"}},
  };
  for (const Case &c : cases) {
    settings_.lstm_choice_mode = c.mode;
    settings_.char_boxes = c.boxes;
    // The mode is set on the engine as well as in the settings so that the two agree. It is in
    // place before Page() builds the page, and the object lives for just one pass of the loop.
    ScopedEngineParam mode(engine_.get(), "lstm_choice_mode", std::to_string(c.mode).c_str());
    std::string page = Page();
    std::string complaint;
    EXPECT_TRUE(WellFormedXml(Document({page}), &complaint)) << complaint << page;
    for (const std::string &piece : c.pieces) {
      EXPECT_NE(page.find(piece), std::string::npos)
          << "mode " << c.mode << " boxes " << c.boxes << "\n"
          << piece << "\n----\n"
          << page;
    }
  }
}

TEST(HOcrDocument, HeadTitleAndEmptyDocument) {
  std::string plain = HOcrDocumentHead("My scans", "5.0.1", false);
  // Compared in full, since every page is written after exactly this text and the head leaves the
  // body element open for it.
  EXPECT_EQ(plain,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n"
            "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\n"
            " <head>\n  <title>My scans</title>\n"
            "  <meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\"/>\n"
            "  <meta name='ocr-system' content='zorvangel 5.0.1' />\n"
            "  <meta name='ocr-capabilities' content='ocr_page ocr_carea ocr_par ocr_line "
            "ocrx_word ocrp_dir ocrp_lang ocrp_wconf'/>\n </head>\n <body>\n");
  std::string with_fonts = HOcrDocumentHead("", "5.0.1", true);
  // The font capabilities are appended to the usual list, before the attribute is closed.
  EXPECT_NE(with_fonts.find("ocrp_wconf ocrp_font ocrp_fsize'/>\n"), std::string::npos);

  // Markup characters in the title are escaped, so the file stays
  // well-formed.
  std::string hostile = HOcrDocumentHead("a<b & \"c\"</title>", "5.0.1", false);
  // The title contains its own closing tag; with its brackets escaped it cannot end the element
  // early.
  EXPECT_NE(hostile.find("<title>a&lt;b &amp; &quot;c&quot;&lt;/title&gt;</title>"),
            std::string::npos)
      << hostile;
  std::string complaint;
  EXPECT_TRUE(WellFormedXml(Document({}, "a<b & \"c\"</title>"), &complaint)) << complaint;
  // The parser does catch what an unescaped title would do.
  std::string unescaped = Document({});
  // Replaces the 8 characters of \"<title>t\", the default title of Document(), and leaves the
  // closing tag alone, so the raw markup in the title is the only thing that breaks the document.
  unescaped.replace(unescaped.find("<title>t"), 8, "<title>a<b & c");
  EXPECT_FALSE(WellFormedXml(unescaped, &complaint));
  // The tail closes just the body and html elements; with no pages it follows the head directly.
  EXPECT_EQ(Document({}), HOcrDocumentHead("t", "1.2.3", false) + " </body>\n</html>\n");
}

// An hOCR renderer whose output is the full device: every write fails.
class FullDiskHOcrRenderer : public ZorvHOcrRenderer {
 public:
  explicit FullDiskHOcrRenderer(const char *base) : ZorvHOcrRenderer(base) {
    // The file opened by the base class is closed first, as its pointer is about to be
    // overwritten.
    if (out_stream != nullptr) {
      fclose(out_stream);
    }
    out_stream = fopen("/dev/full", "wb");
    if (out_stream != nullptr) {
      // Unbuffered, so that the failure shows in the write itself and BeginDocument can already
      // report it.
      setvbuf(out_stream, nullptr, _IONBF, 0);
    }
  }
  // Tells the test whether the device could be opened at all.
  bool has_stream() const { return out_stream != nullptr; }
};

TEST(HOcrRenderer, DocumentWithoutPagesIsHeadAndTail) {
  ScopedTempDir dir("hocr");
  std::string base = dir.Path("out");
  {
    // Font information is switched on here, so the head must list the two font capabilities. The
    // block closes the renderer's life before the file is read.
    ZorvHOcrRenderer renderer(base.c_str(), true);
    ASSERT_TRUE(renderer.happy());
    EXPECT_TRUE(renderer.BeginDocument("Scans of <A & B>"));
    EXPECT_TRUE(renderer.EndDocument());
  }
  std::string text = ReadFileText(base + ".hocr");
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
  EXPECT_NE(text.find("<title>Scans of &lt;A &amp; B&gt;</title>"), std::string::npos) << text;
  // The renderer fills in the library's own version, whereas the tests of HOcrDocumentHead pass
  // one in.
  EXPECT_NE(text.find("content='zorvangel " + std::string(ZorvBaseAPI::Version()) + "' />"),
            std::string::npos);
  EXPECT_NE(text.find("ocrp_font ocrp_fsize'/>"), std::string::npos);
  const std::string tail = " <body>\n </body>\n</html>\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  std::string complaint;
  // Parses the file on disk, not a text put together in memory, so it also covers what the
  // renderer itself wrote.
  EXPECT_TRUE(WellFormedXmlFile(base + ".hocr", &complaint)) << complaint;
}

TEST(HOcrRenderer, ShortWritesFailTheDocument) {
  ScopedTempDir dir("hocr");
  std::string base = dir.Path("out");
  FullDiskHOcrRenderer renderer(base.c_str());
  if (!renderer.has_stream()) {
    GTEST_SKIP() << "no /dev/full";
  }
  // The head could not be written: the document must not count as begun.
  EXPECT_FALSE(renderer.BeginDocument("t"));
  // One failed write marks the renderer for good, and ending the document afterwards must not
  // report success.
  EXPECT_FALSE(renderer.happy());
  EXPECT_FALSE(renderer.EndDocument());
}

} // namespace
} // namespace zorvangel
