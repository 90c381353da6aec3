// The ALTO page body over hand-built pages, the document head and tail,
// and the renderer's document frame; every document is checked by a real
// XML parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "alto_output.h"
#include "baseapi.h"
#include "file_text.h"
#include "full_disk_renderer.h"
#include "page_builder.h"
#include "page_engine.h"
#include "scoped_temp_dir.h"
#include "well_formed_xml.h"

namespace zorvangel {
namespace {

// A TBOX counts y up from the bottom of the page, while VPOS counts down from its top, so VPOS is
// the page height minus the box's top. A box from 420 to 480 on this page of height 500 gives VPOS
// 20 and HEIGHT 60.
constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 500;

// Joins head, pages and tail in order, as a finished document has them. Several pages need this
// frame before a parser accepts them, because side by side they have no single root element.
std::string Document(const std::vector<std::string> &pages, const char *name = "page.png") {
  std::string text = AltoDocumentHead(name, "1.2.3");
  for (const std::string &page : pages) {
    text += page;
  }
  return text + AltoDocumentTail();
}

// Tests describe a page through builder_ and then call Page, which turns the plans into
// recognition results and formats them. No image is recognised, so every position and confidence
// in the output follows from the plans.
class AltoPageTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test works with a builder that
  // did not load.
  void SetUp() override {
    engine_ = MakePageEngine(kPageWidth, kPageHeight, "tst");
    ASSERT_TRUE(builder_.loaded());
  }

  // Builds the results again from the current plans on each call, so a test can format the same
  // content under two page numbers. The unique_ptr owns the iterator that StartOfParagraph
  // returns, and AltoPageText only borrows it.
  std::string Page(int page_number) {
    PAGE_RES *page = builder_.Build(engine_.get());
    LTRResultIterator ltr(page, engine_.get(), 1, 300, 0, 0, kPageWidth, kPageHeight);
    std::unique_ptr<ResultIterator> it(ResultIterator::StartOfParagraph(ltr));
    return AltoPageText(it.get(), page_number, kPageWidth, kPageHeight);
  }

  // Members are destroyed in reverse order, so the engine goes before the builder.
  PageBuilder builder_;
  std::unique_ptr<Zorvangel> engine_;
};

// An ID has one number on page 0 and two on later pages, so "line_4" of page 0 cannot clash with
// "line_2_4" of page 2.
TEST(AltoIds, PageZeroCarriesNoPageNumber) {
  EXPECT_EQ(GetID("line", 0, 4), "line_4");
  EXPECT_EQ(GetID("line", 2, 4), "line_2_4");
  EXPECT_EQ(GetID("cblock", 1, 0), "cblock_1_0");
}

// One page with each kind of block, compared byte for byte. Images, rules and text blocks share a
// single cblock count, while block, line and string numbers run on through the whole page and do
// not restart in a new block or paragraph.
TEST_F(AltoPageTest, BlocksParagraphsLinesWordsAndSpaces) {
  builder_.AddBlock(TBOX(500, 420, 900, 480), PBT_FLOWING_IMAGE);
  builder_.AddBlock(TBOX(0, 415, 900, 418), PBT_HORZ_LINE);
  // Noise has no element and takes no number.
  builder_.AddBlock(TBOX(0, 410, 900, 412), PBT_NOISE);
  // The two paragraphs become two TextBlocks inside one ComposedBlock. The written box encloses
  // the words, not the planned block: the lines span x 10 to 120 and y 300 to 370, which gives
  // HPOS 10, VPOS 130, WIDTH 110 and HEIGHT 70.
  BlockPlan &text = builder_.AddBlock(TBOX(0, 200, 900, 400));
  text.paragraphs = 2;
  // The words come out 50 wide and 20 high with a gap of 10, at x 10 to 60 and 70 to 120. The
  // second word's text consists of characters that XML must escape.
  text.rows.push_back(PageBuilder::Row({"ab", "<&"}, 350, 0));
  // The second word starts 10 pixels before the first one ends.
  RowPlan overlap;
  overlap.para = 1;
  overlap.offset = 300;
  overlap.words.push_back(PageBuilder::Word({"c", "d"}, TBOX(10, 300, 60, 320)));
  // A space starts at the right edge of the word before it and its width is the next word's left
  // edge minus that edge. Here that is 50 - 60 = -10, and the negative width is written as it is.
  overlap.words.push_back(PageBuilder::Word({"e"}, TBOX(50, 300, 100, 320)));
  text.rows.push_back(overlap);
  // A caption is text to the writer: it gets a ComposedBlock with lines and strings, not an
  // Illustration.
  BlockPlan &caption = builder_.AddBlock(TBOX(0, 0, 900, 100), PBT_CAPTION_TEXT);
  caption.paragraphs = 1;
  caption.rows.push_back(PageBuilder::Row({"x"}, 50, 0));

  const std::string page = Page(0);
  // The comparison covers tabs and line ends too, and the blank in "</GraphicalElement >", which
  // XML allows before the closing bracket of an end tag.
  const std::string expected =
      "\t\t<Page WIDTH=\"1000\" HEIGHT=\"500\" PHYSICAL_IMG_NR=\"0\" ID=\"page_0\">\n"
      "\t\t\t<PrintSpace HPOS=\"0\" VPOS=\"0\" WIDTH=\"1000\" HEIGHT=\"500\">\n"
      "\t\t\t\t<Illustration ID=\"cblock_0\" HPOS=\"500\" VPOS=\"20\" WIDTH=\"400\" "
      "HEIGHT=\"60\"></Illustration>\n"
      "\t\t\t\t<GraphicalElement ID=\"cblock_1\" HPOS=\"0\" VPOS=\"82\" WIDTH=\"900\" "
      "HEIGHT=\"3\"></GraphicalElement >\n"
      "\t\t\t\t<ComposedBlock ID=\"cblock_2\" HPOS=\"10\" VPOS=\"130\" WIDTH=\"110\" "
      "HEIGHT=\"70\">\n"
      "\t\t\t\t\t<TextBlock ID=\"block_0\" HPOS=\"10\" VPOS=\"130\" WIDTH=\"110\" "
      "HEIGHT=\"20\">\n"
      "\t\t\t\t\t\t<TextLine ID=\"line_0\" HPOS=\"10\" VPOS=\"130\" WIDTH=\"110\" "
      "HEIGHT=\"20\">\n"
      "\t\t\t\t\t\t\t<String ID=\"string_0\" HPOS=\"10\" VPOS=\"130\" WIDTH=\"50\" "
      "HEIGHT=\"20\" WC=\"0.95\" CONTENT=\"ab\"/><SP WIDTH=\"10\" VPOS=\"130\" HPOS=\"60\"/>\n"
      "\t\t\t\t\t\t\t<String ID=\"string_1\" HPOS=\"70\" VPOS=\"130\" WIDTH=\"50\" "
      "HEIGHT=\"20\" WC=\"0.95\" CONTENT=\"&lt;&amp;\"/>\n"
      "\t\t\t\t\t\t</TextLine>\n"
      "\t\t\t\t\t</TextBlock>\n"
      "\t\t\t\t\t<TextBlock ID=\"block_1\" HPOS=\"10\" VPOS=\"180\" WIDTH=\"90\" "
      "HEIGHT=\"20\">\n"
      "\t\t\t\t\t\t<TextLine ID=\"line_1\" HPOS=\"10\" VPOS=\"180\" WIDTH=\"90\" "
      "HEIGHT=\"20\">\n"
      "\t\t\t\t\t\t\t<String ID=\"string_2\" HPOS=\"10\" VPOS=\"180\" WIDTH=\"50\" "
      "HEIGHT=\"20\" WC=\"0.95\" CONTENT=\"cd\"/><SP WIDTH=\"-10\" VPOS=\"180\" HPOS=\"60\"/>\n"
      "\t\t\t\t\t\t\t<String ID=\"string_3\" HPOS=\"50\" VPOS=\"180\" WIDTH=\"50\" "
      "HEIGHT=\"20\" WC=\"0.95\" CONTENT=\"e\"/>\n"
      "\t\t\t\t\t\t</TextLine>\n"
      "\t\t\t\t\t</TextBlock>\n"
      "\t\t\t\t</ComposedBlock>\n"
      "\t\t\t\t<ComposedBlock ID=\"cblock_3\" HPOS=\"10\" VPOS=\"430\" WIDTH=\"50\" "
      "HEIGHT=\"20\">\n"
      "\t\t\t\t\t<TextBlock ID=\"block_2\" HPOS=\"10\" VPOS=\"430\" WIDTH=\"50\" "
      "HEIGHT=\"20\">\n"
      "\t\t\t\t\t\t<TextLine ID=\"line_2\" HPOS=\"10\" VPOS=\"430\" WIDTH=\"50\" "
      "HEIGHT=\"20\">\n"
      "\t\t\t\t\t\t\t<String ID=\"string_4\" HPOS=\"10\" VPOS=\"430\" WIDTH=\"50\" "
      "HEIGHT=\"20\" WC=\"0.95\" CONTENT=\"x\"/>\n"
      "\t\t\t\t\t\t</TextLine>\n"
      "\t\t\t\t\t</TextBlock>\n"
      "\t\t\t\t</ComposedBlock>\n"
      "\t\t\t</PrintSpace>\n"
      "\t\t</Page>\n";
  EXPECT_EQ(page, expected);
  std::string complaint;
  EXPECT_TRUE(WellFormedXml(Document({page}), &complaint)) << complaint;

  // On any later page every ID carries the page number.
  const std::string second = Page(1);
  EXPECT_NE(second.find("PHYSICAL_IMG_NR=\"1\" ID=\"page_1\">"), std::string::npos);
  for (const char *id :
       {"\"cblock_1_0\"", "\"cblock_1_3\"", "\"block_1_2\"", "\"line_1_2\"", "\"string_1_4\""}) {
    EXPECT_NE(second.find(std::string(" ID=") + id), std::string::npos) << id;
  }
  // The quotes matter: with them the search finds only an ID without a page number, and
  // "string_1_4" does not match.
  EXPECT_EQ(second.find("\"string_4\""), std::string::npos);
  EXPECT_TRUE(WellFormedXml(Document({page, second}), &complaint)) << complaint;
}

// Certainty maps linearly to a percentage that is cut down, not rounded. -0.66 gives 96.7 and so
// "0.96", where rounding would give "0.97". -18.42 gives 7.9, which also shows that a single digit
// is padded to "0.07". -30 gives -50 and is raised to 0.
TEST_F(AltoPageTest, WordConfidenceIsTruncatedToWholePercents) {
  struct Case {
    float certainty; // confidence = 100 + 5 * certainty
    const char *wc;
  };
  const Case cases[] = {
      {-0.66f, "0.96"},                                      // 96.7
      {-18.42f, "0.07"},                                     // 7.9
      {0.0f, "1.00"},    {-20.0f, "0.00"}, {-30.0f, "0.00"}, // below 0, clipped
  };
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 400));
  text.paragraphs = 1;
  RowPlan row;
  row.para = 0;
  row.offset = 300;
  int x = 10;
  for (const Case &c : cases) {
    row.words.push_back(PageBuilder::Word({"a"}, TBOX(x, 300, x + 50, 320), c.certainty));
    // A step of 60 leaves a gap of 10 between words 50 wide, so all five stay apart and in reading
    // order.
    x += 60;
  }
  text.rows.push_back(row);
  const std::string page = Page(0);
  size_t at = 0;
  for (const Case &c : cases) {
    // The search goes on from the previous match, so the values are checked in word order. The
    // pattern is five characters long, hence at + 5 for the value, and the ++at below keeps the
    // next search from finding the same word again.
    at = page.find(" WC=\"", at);
    ASSERT_NE(at, std::string::npos) << page;
    EXPECT_EQ(page.substr(at + 5, 4), c.wc) << c.certainty;
    ++at;
  }
}

// A word whose symbols have no text still gets its String element and the space after it, so the
// line's layout stays complete.
TEST_F(AltoPageTest, SymbolsWithoutTextGiveAnEmptyContent) {
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 400));
  text.paragraphs = 1;
  RowPlan row;
  row.para = 0;
  row.offset = 300;
  WordPlan blank = PageBuilder::Word({}, TBOX(10, 300, 60, 320));
  // The word is planned without any text and then given two symbols with invalid ids, so it has
  // symbols but nothing to print.
  blank.raw_ids = {INVALID_UNICHAR_ID, INVALID_UNICHAR_ID};
  row.words.push_back(blank);
  row.words.push_back(PageBuilder::Word({"a"}, TBOX(70, 300, 120, 320)));
  text.rows.push_back(row);
  const std::string page = Page(0);
  EXPECT_NE(page.find(" CONTENT=\"\"/><SP WIDTH=\"10\""), std::string::npos) << page;
  // The line break directly after the element shows that the last word of a line is not followed
  // by a space element.
  EXPECT_NE(page.find(" CONTENT=\"a\"/>\n"), std::string::npos) << page;
}

// A text block without rows leaves no ComposedBlock behind, but the PrintSpace is still written
// and covers the full page.
TEST_F(AltoPageTest, PageWithoutWordsHasAnEmptyPrintSpace) {
  builder_.AddBlock(TBOX(0, 0, 900, 400)).paragraphs = 1;
  EXPECT_EQ(Page(0),
            "\t\t<Page WIDTH=\"1000\" HEIGHT=\"500\" PHYSICAL_IMG_NR=\"0\" ID=\"page_0\">\n"
            "\t\t\t<PrintSpace HPOS=\"0\" VPOS=\"0\" WIDTH=\"1000\" HEIGHT=\"500\">\n"
            "\t\t\t</PrintSpace>\n"
            "\t\t</Page>\n");
}

TEST(AltoDocument, HeadNamesTheEscapedInputAndTheVersion) {
  const std::string head = AltoDocumentHead("a&b <c> \"d\".png", "9.8.7");
  // rfind with position 0 can match only at the very start, so this is a prefix test. An XML
  // declaration must be the first thing in a document.
  EXPECT_EQ(head.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<alto xmlns=\"", 0), 0u);
  EXPECT_NE(head.find("\t\t\t<fileName>a&amp;b &lt;c&gt; &quot;d&quot;.png</fileName>\n"),
            std::string::npos)
      << head;
  EXPECT_NE(head.find("\t\t<OCRProcessing ID=\"OCR_0\">\n"), std::string::npos);
  EXPECT_NE(head.find("\t\t\t\t\t<softwareName>zorvangel 9.8.7</softwareName>\n"),
            std::string::npos);
  // The head has to end inside the open Layout element, because pages are appended to it directly
  // and the tail closes it.
  const std::string layout = "\t</Description>\n\t<Layout>\n";
  EXPECT_EQ(head.substr(head.size() - layout.size()), layout);
  // A null name counts as an empty one.
  EXPECT_NE(AltoDocumentHead(nullptr, "1").find("<fileName></fileName>"), std::string::npos);
  std::string complaint;
  EXPECT_TRUE(WellFormedXml(head + AltoDocumentTail(), &complaint)) << complaint;
}

// Bytes that are not valid UTF-8, and characters that XML 1.0 forbids even when escaped, are
// replaced by U+FFFD, whose UTF-8 form is r. Ordinary escaping still applies to the rest of the
// name.
TEST(AltoDocument, OddNamesGiveAWellFormedHead) {
  const std::string r = "\xef\xbf\xbd";
  struct Case {
    const char *name;
    std::string written;
  };
  // The literals are split before "b.png" because a hex escape takes every hex digit that follows,
  // and b is one. In the first name each bad byte gets its own mark; in the last, six bytes give
  // four marks, so the count of marks is not simply the count of bytes.
  const Case cases[] = {
      {"a\xff\xfe"
       "b.png",
       "a" + r + r + "b.png"},
      {"a\x01"
       "b.png",
       "a" + r + "b.png"},
      {"\xed\xa0\x80\xef\xbf\xbf&.png", r + r + r + r + "&amp;.png"},
  };
  for (const Case &c : cases) {
    const std::string head = AltoDocumentHead(c.name, "1");
    EXPECT_NE(head.find("<fileName>" + c.written + "</fileName>"), std::string::npos) << head;
    std::string complaint;
    EXPECT_TRUE(WellFormedXml(head + AltoDocumentTail(), &complaint)) << complaint;
  }
}

// With no page to trigger it, the head is written when the document ends.
TEST(AltoRenderer, DocumentWithoutPagesIsWellFormed) {
  ScopedTempDir dir("alto");
  const std::string base = dir.Path("out");
  {
    // The inner scope destroys the renderer before the file is read back, so that its output is
    // complete.
    ZorvAltoRenderer renderer(base.c_str());
    ASSERT_TRUE(renderer.happy());
    EXPECT_TRUE(renderer.BeginDocument("t"));
    EXPECT_TRUE(renderer.EndDocument());
  }
  const std::string text = ReadFileText(base + ".xml");
  // No page supplied an input name, so the head has an empty one. The title given to BeginDocument
  // does not appear.
  EXPECT_EQ(text, AltoDocumentHead(nullptr, ZorvBaseAPI::Version()) + AltoDocumentTail());
  std::string complaint;
  EXPECT_TRUE(WellFormedXmlFile(base + ".xml", &complaint)) << complaint;
}

// The head takes its file name from the API object, which the renderer first sees in AddImage. It
// is therefore written there, before the page itself fails, and the file can still be closed
// properly.
TEST(AltoRenderer, PageWithoutEngineFailsAfterTheHead) {
  ScopedTempDir dir("alto");
  const std::string base = dir.Path("out");
  {
    ZorvBaseAPI api;
    api.SetInputName("scan & <one>.png");
    ZorvAltoRenderer renderer(base.c_str());
    EXPECT_TRUE(renderer.BeginDocument("t"));
    EXPECT_FALSE(renderer.AddImage(&api));
    // The head is written once per document, not again at its end.
    renderer.EndDocument();
  }
  const std::string text = ReadFileText(base + ".xml");
  EXPECT_EQ(text,
            AltoDocumentHead("scan & <one>.png", ZorvBaseAPI::Version()) + AltoDocumentTail());
  std::string complaint;
  EXPECT_TRUE(WellFormedXmlFile(base + ".xml", &complaint)) << complaint;
}

// The renderer must forget after each document that its head was written. Both documents go into
// the same file, one after the other, so the result is compared as text and not parsed as one
// document.
TEST(AltoRenderer, EachDocumentGetsItsOwnHead) {
  ScopedTempDir dir("alto");
  const std::string base = dir.Path("out");
  {
    ZorvAltoRenderer renderer(base.c_str());
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(renderer.BeginDocument("t"));
      EXPECT_TRUE(renderer.EndDocument());
    }
  }
  const std::string one = AltoDocumentHead(nullptr, ZorvBaseAPI::Version()) + AltoDocumentTail();
  EXPECT_EQ(ReadFileText(base + ".xml"), one + one);
}

using FullDiskAltoRenderer = FullDisk<ZorvAltoRenderer>;

// /dev/full refuses every write for lack of space. BeginDocument still succeeds because the head
// is not written until later, so the failure first shows in EndDocument and then stays visible in
// happy().
TEST(AltoRenderer, ShortWritesFailTheDocument) {
  ScopedTempDir dir("alto");
  const std::string base = dir.Path("out");
  FullDiskAltoRenderer renderer(base.c_str());
  // The device does not exist on every system; GTEST_SKIP leaves the test at once.
  if (!renderer.has_stream()) {
    GTEST_SKIP() << "no /dev/full";
  }
  EXPECT_TRUE(renderer.BeginDocument("t"));
  // The head and the tail both fail to be written.
  EXPECT_FALSE(renderer.EndDocument());
  EXPECT_FALSE(renderer.happy());
}

// Callers get a null pointer, not an empty string, when there is nothing to format.
TEST(AltoApi, NoEngineGivesNoText) {
  ZorvBaseAPI api;
  EXPECT_EQ(api.GetAltoText(0), nullptr);
  EXPECT_EQ(api.GetAltoText(nullptr, 3), nullptr);
}

} // namespace
} // namespace zorvangel
