// The PAGE XML page text over hand-built pages held by the API, the
// document head and the renderer's document frame, checked against exact
// pieces and by a real XML parser.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"
#include "full_disk_renderer.h"
#include "held_page_api.h"
#include "helpers.h"
#include "page_builder.h"
#include "page_engine.h"
#include "page_xml.h"
#include "quiet_regex.h"
#include "scoped_temp_dir.h"
#include "well_formed_xml.h"
#include "xml_escape.h"

namespace zorvangel {
namespace {

constexpr int kWidth = 1000;
// Boxes in these tests have y growing upwards, while the XML counts it downwards from the top, so
// a written y is this height minus the box's. A box from 600 to 780 is written as 20 to 200.
constexpr int kHeight = 800;
// Hebrew letters, which Unicode classes as strongly right-to-left, so words made of them give a
// line its direction without any further setting.
const std::string kAlef = "\u05d0";
const std::string kBet = "\u05d1";

// The search resumes one character past the start of each hit, so overlapping hits count too: "aa"
// is found twice in "aaa".
size_t Count(const std::string &text, const std::string &piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// The number of points of every Coords or Baseline tag inside the elements
// whose tag starts with element, in order.
std::vector<int> PointCounts(const std::string &xml, const std::string &element,
                             const std::string &tag) {
  std::vector<int> counts;
  // Both patterns lean on the layout of the page text: the element's opening tag fills one line,
  // Coords is on the next and Baseline on the one after. An element laid out otherwise is skipped
  // without notice, so callers should check the size of the result before trusting a loop over it.
  const std::regex pattern("<" + element + " [^\n]*\n[\t]*<" + tag + " points=\"([^\"]*)\"/>");
  const std::regex baseline_pattern("<" + element + " [^\n]*\n[\t]*<Coords [^\n]*\n[\t]*<" + tag +
                                    " points=\"([^\"]*)\"/>");
  const std::regex &use = tag == "Coords" ? pattern : baseline_pattern;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), use); it != std::sregex_iterator();
       ++it) {
    const std::string points = (*it)[1].str();
    // Points are separated by single spaces, so there is one more point than there are spaces:
    // "10,380 180,380" has one space and two points. An empty attribute needs its own case, or it
    // would count as one point.
    counts.push_back(points.empty() ? 0 : static_cast<int>(Count(points, " ")) + 1);
  }
  return counts;
}

// The page text leaves its Page element open, and the head leaves PcGts open. Both are closed here
// so that the parser sees a whole document.
std::string Wrapped(const std::string &page) {
  return PAGEDocumentHead("x.png", "1.2.3") + page + "\t\t</Page>\n</PcGts>\n";
}

// A test first fills builder_ and settings_, and then calls Page, which builds a new API from them
// each time. Calls can thus be repeated within a test with nothing carried over in the API itself.
class PAGETextTest : public ::testing::Test {
 protected:
  std::string Page(const char *name = "page.png") {
    HeldPageAPI api(pixCreate(kWidth, kHeight, 1), 300);
    // A null name skips the call altogether, which is how a test gets an API whose input name was
    // never set.
    if (name != nullptr) {
      api.SetInputName(name);
    }
    api.Hold(&builder_);
    // The settings have to stay alive until the text has been made, so they are kept in a list
    // rather than in the loop body. Being declared after api, they are destroyed before the engine
    // they were given.
    std::vector<std::unique_ptr<ScopedEngineParam>> settings;
    for (const auto &setting : settings_) {
      settings.push_back(std::make_unique<ScopedEngineParam>(api.engine(), setting.first.c_str(),
                                                             setting.second.c_str()));
    }
    return TakeText(api.GetPAGEText(0));
  }

  // Only records the pair; it reaches an engine at the next call of Page.
  void Set(const char *name, const char *value) { settings_.emplace_back(name, value); }

  void ExpectWellFormed(const std::string &page) {
    std::string complaint;
    EXPECT_TRUE(WellFormedXml(Wrapped(page), &complaint)) << complaint << page;
  }

  PageBuilder builder_;
  std::vector<std::pair<std::string, std::string>> settings_;
};

TEST_F(PAGETextTest, ImageAndTextRegionsWithTheirReadingOrder) {
  // Regions are numbered in the order of the blocks, whatever their kind: image r0, line r1, text
  // r2. Only the text region enters the reading order, where it keeps its number, so the index
  // there starts at 2.
  builder_.AddBlock(TBOX(500, 600, 900, 780), PBT_FLOWING_IMAGE);
  builder_.AddBlock(TBOX(0, 550, 900, 552), PBT_HORZ_LINE);
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 500));
  text.rows.push_back(PageBuilder::Row({"ab", "cd"}, 400, -1));
  text.rows.push_back(PageBuilder::Row({"xo"}, 300, -1));
  const std::string page = Page();
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the page begins with this text. The 8 passed to the hash is the length of "page.png".
  EXPECT_EQ(
      page.rfind("\t<Page imageFilename=\"page.png\" imageWidth=\"1000\" imageHeight=\"800\">\n"
                 "\t\t<ReadingOrder>\n"
                 "\t\t\t<OrderedGroup id=\"ro" +
                     std::to_string(MurmurHash64A("page.png", 8, 0xc70f6907)) +
                     "\" caption=\"Regions reading order\">\n"
                     "\t\t\t\t<RegionRefIndexed index=\"2\" regionRef=\"r2\"/>\n"
                     "\t\t\t</OrderedGroup>\n"
                     "\t\t</ReadingOrder>\n"
                     "\t\t<GraphicRegion id=\"r0\">\n"
                     "\t\t\t<Coords points=\"500,20 900,20 900,200 500,200\"/>\n"
                     "\t\t</GraphicRegion>\n"
                     "\t\t<SeparatorRegion id=\"r1\">\n"
                     "\t\t\t<Coords points=\"0,248 900,248 900,250 0,250\"/>\n"
                     "\t\t</SeparatorRegion>\n"
                     "\t\t<TextRegion id=\"r2\" custom=\"readingOrder {index:2;} "
                     "orientation {0;}\">\n",
                 0),
      0u)
      << page;
  EXPECT_NE(page.find("\t\t\t<TextLine id=\"r2l0\" custom=\"readingOrder {index:0;}\">\n"),
            std::string::npos);
  EXPECT_NE(page.find("\t\t\t<TextLine id=\"r2l1\" custom=\"readingOrder {index:1;}\">\n"),
            std::string::npos);
  // Line texts lose the iterator's line end; the region joins them.
  EXPECT_NE(page.find("\t\t\t\t\t<Unicode>ab cd</Unicode>\n"), std::string::npos) << page;
  EXPECT_NE(
      page.find("\t\t\t\t<Unicode>ab cd\nxo</Unicode>\n\t\t\t</TextEquiv>\n\t\t</TextRegion>\n"),
      std::string::npos)
      << page;
  // No level was set, and by default the output stops at lines.
  EXPECT_EQ(page.find("<Word "), std::string::npos);
  ExpectWellFormed(page);
}

// The text block comes first here, so going through its lines must neither swallow the blocks
// behind it nor upset their numbers. The image's box from 300 to 480 is written as y 320 to 500.
TEST_F(PAGETextTest, RegionsWithoutTextAfterATextRegionAreKept) {
  BlockPlan &text = builder_.AddBlock(TBOX(0, 500, 900, 780));
  text.rows.push_back(PageBuilder::Row({"ab", "cd"}, 700, -1));
  text.rows.push_back(PageBuilder::Row({"xo"}, 600, -1));
  builder_.AddBlock(TBOX(500, 300, 900, 480), PBT_FLOWING_IMAGE);
  builder_.AddBlock(TBOX(0, 250, 900, 252), PBT_HORZ_LINE);
  const std::string page = Page();
  const size_t text_region = page.find("<TextRegion id=\"r0\"");
  const size_t graphic = page.find(
      "\t\t<GraphicRegion id=\"r1\">\n"
      "\t\t\t<Coords points=\"500,320 900,320 900,500 500,500\"/>\n");
  const size_t separator = page.find("\t\t<SeparatorRegion id=\"r2\">\n");
  // These checks are needed besides the order checks below: npos is the largest size_t, so a
  // missing separator would still compare as coming after the graphic.
  EXPECT_NE(text_region, std::string::npos) << page;
  EXPECT_NE(graphic, std::string::npos) << page;
  EXPECT_NE(separator, std::string::npos) << page;
  EXPECT_LT(text_region, graphic);
  EXPECT_LT(graphic, separator);
  ExpectWellFormed(page);
}

// The group is written even with no region to list. The text ends after the reading order with
// Page still open, since closing it is left to whoever joins the pages.
TEST_F(PAGETextTest, AnEmptyPageHasTheHeadAndAnEmptyGroup) {
  const std::string page = Page();
  EXPECT_EQ(page,
            "\t<Page imageFilename=\"page.png\" imageWidth=\"1000\" imageHeight=\"800\">\n"
            "\t\t<ReadingOrder>\n"
            "\t\t\t<OrderedGroup id=\"ro" +
                std::to_string(MurmurHash64A("page.png", 8, 0xc70f6907)) +
                "\" caption=\"Regions reading order\">\n"
                "\t\t\t</OrderedGroup>\n"
                "\t\t</ReadingOrder>\n");
}

TEST_F(PAGETextTest, LevelsAndPolygonsShapeTheGeometry) {
  struct Case {
    const char *polygon;
    const char *level;
    // The page has 3 words in its first line and 2 in its second, so word level gives 5 elements
    // and line level none.
    size_t words;
    bool boxes; // every line and word Coords has 4 points
  } cases[] = {
      {"0", "0", 0, true},  {"1", "0", 0, false}, {"0", "1", 5, true},
      {"1", "1", 5, false}, {"1", "5", 0, false}, // out of range: line level
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("polygon ") + c.polygon + ", level " + c.level);
    // Each case has its own builder; adding to the fixture's would leave the blocks of earlier
    // cases on the page, and the line counts below would no longer be 2.
    PageBuilder builder;
    BlockPlan &text = builder.AddBlock(TBOX(0, 0, 900, 500));
    text.rows.push_back(PageBuilder::Row({"ab", "cd", "xo"}, 400, -1));
    // A second line slightly lower on its right: its polygon has a step.
    RowPlan row = PageBuilder::Row({"Hello", "wor"}, 300, -1);
    // The word's bottom goes to 290, ten below the 300 given for the row, while its neighbour
    // stays where it was.
    row.words[1].box = TBOX(70, 290, 120, 310);
    text.rows.push_back(row);
    HeldPageAPI api(pixCreate(kWidth, kHeight, 1), 300);
    api.SetInputName("page.png");
    api.Hold(&builder);
    ScopedEngineParam polygon(api.engine(), "page_xml_polygon", c.polygon);
    ScopedEngineParam level(api.engine(), "page_xml_level", c.level);
    const std::string page = TakeText(api.GetPAGEText(0));
    EXPECT_EQ(Count(page, "<Word "), c.words) << page;
    std::vector<int> line_coords = PointCounts(page, "TextLine", "Coords");
    std::vector<int> line_baselines = PointCounts(page, "TextLine", "Baseline");
    // Asserted before the loops, because an empty list would let them pass without checking
    // anything.
    ASSERT_EQ(line_coords.size(), 2u) << page;
    ASSERT_EQ(line_baselines.size(), 2u) << page;
    for (int n : line_coords) {
      // Without polygons a box has exactly 4 points. With them the number depends on the outline,
      // so only the lower bound is fixed, and the same goes for the 2 points of a baseline.
      if (c.boxes) {
        EXPECT_EQ(n, 4);
      } else {
        EXPECT_GE(n, 4);
      }
    }
    for (int n : line_baselines) {
      EXPECT_GE(n, 2);
    }
    if (c.boxes) {
      EXPECT_EQ(line_baselines, (std::vector<int>{2, 2}));
      // At line level there are no words, so this loop has nothing to do; the count of Word
      // elements above covers that case.
      for (int n : PointCounts(page, "Word", "Coords")) {
        EXPECT_EQ(n, 4);
      }
    }
    if (c.words > 0) {
      // Words are numbered per line.
      for (const char *id : {"r0l0w0", "r0l0w1", "r0l0w2", "r0l1w0", "r0l1w1"}) {
        EXPECT_NE(
            page.find(std::string("<Word id=\"") + id + "\" readingDirection=\"left-to-right\""),
            std::string::npos)
            << id;
      }
      EXPECT_NE(page.find("\t\t\t\t\t\t<Unicode>Hello</Unicode>\n"), std::string::npos);
    }
    // The fields are C strings, so one side is made a std::string to compare the characters and
    // not the addresses.
    if (std::string(c.polygon) == "0" && std::string(c.level) == "0") {
      // Without assembled geometry: the line's box, clockwise from the
      // top left, and the block's box for the region.
      EXPECT_NE(page.find("\t\t\t\t<Coords points=\"10,380 180,380 180,400 10,400\"/>\n"),
                std::string::npos)
          << page;
    }
    ExpectWellFormed(page);
  }
}

// Each block holds one line in its own direction and one against it. A line names its direction
// only when it is right-to-left in a left-to-right region; a word names its direction even where
// it agrees with the region.
TEST_F(PAGETextTest, DirectionsOfRegionsAndLines) {
  BlockPlan &ltr = builder_.AddBlock(TBOX(0, 400, 900, 700));
  ltr.rows.push_back(PageBuilder::Row({kAlef + kBet, kBet}, 600, -1));
  ltr.rows.push_back(PageBuilder::Row({"cd", "ab"}, 500, -1));
  BlockPlan &rtl = builder_.AddBlock(TBOX(0, 0, 900, 300));
  rtl.right_to_left = true;
  rtl.rows.push_back(PageBuilder::Row({"xo"}, 200, -1));
  rtl.rows.push_back(PageBuilder::Row({kAlef}, 100, -1));
  // Word elements, whose baseline is checked at the end, are written only from this level on.
  Set("page_xml_level", "1");
  const std::string page = Page();
  SCOPED_TRACE(page);
  EXPECT_NE(page.find("<TextRegion id=\"r0\" custom=\"readingOrder {index:0;} orientation {0;}\">"),
            std::string::npos);
  EXPECT_NE(page.find("<TextRegion id=\"r1\" custom=\"readingOrder {index:1;} readingDirection "
                      "{right-to-left;} orientation {0;}\">"),
            std::string::npos);
  // A right-to-left line in a left-to-right region says so.
  EXPECT_NE(page.find("<TextLine id=\"r0l0\" readingDirection=\"right-to-left\" custom="),
            std::string::npos);
  // The direction would stand between id and custom, so finding the two side by side shows that it
  // was left out.
  EXPECT_NE(page.find("<TextLine id=\"r0l1\" custom="), std::string::npos);
  // A left-to-right line in a right-to-left region does not, nor does a
  // right-to-left one there.
  EXPECT_NE(page.find("<TextLine id=\"r1l0\" custom="), std::string::npos);
  EXPECT_NE(page.find("<TextLine id=\"r1l1\" custom="), std::string::npos);
  // A right-to-left word's baseline runs from its right end.
  EXPECT_NE(
      page.find("<Word id=\"r1l1w0\" readingDirection=\"right-to-left\" custom=\"readingOrder "
                "{index:0;}\">\n\t\t\t\t\t<Coords points=\"10,680 60,680 60,700 10,700\"/>\n"
                "\t\t\t\t\t<Baseline points=\"60,700 10,700\"/>\n"),
      std::string::npos);
  ExpectWellFormed(page);
}

// The noise block comes first but uses up no number: the text block after it is r0 with index 0,
// and no other region of whatever kind is written.
TEST_F(PAGETextTest, NoiseGivesNoRegion) {
  builder_.AddBlock(TBOX(0, 700, 900, 702), PBT_NOISE);
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 500));
  text.rows.push_back(PageBuilder::Row({"ab"}, 400, -1));
  const std::string page = Page();
  EXPECT_NE(page.find("\t\t\t\t<RegionRefIndexed index=\"0\" regionRef=\"r0\"/>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<TextRegion id=\"r0\""), std::string::npos);
  EXPECT_EQ(Count(page, "Region id="), 1u);
  ExpectWellFormed(page);
}

// The file name is escaped where it is written as an attribute, but the hash for the group's id
// takes the raw bytes. Hashing the escaped form would give another id for a name with & or quotes.
TEST_F(PAGETextTest, NamesAreEscapedAndHashedAsTheyAre) {
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 500));
  text.rows.push_back(PageBuilder::Row({"<&"}, 400, -1));
  const std::string name = "a&b's \"scan\".png";
  const std::string page = Page(name.c_str());
  EXPECT_NE(page.find("imageFilename=\"a&amp;b&#39;s &quot;scan&quot;.png\""), std::string::npos)
      << page;
  EXPECT_NE(page.find("id=\"ro" +
                      std::to_string(MurmurHash64A(name.data(), name.size(), 0xc70f6907)) + "\""),
            std::string::npos);
  EXPECT_NE(page.find("<Unicode>&lt;&amp;</Unicode>"), std::string::npos);
  ExpectWellFormed(page);
}

// Bytes that are not UTF-8 and controls are replaced in what is written;
// the reading order's id still hashes the name as it is.
TEST_F(PAGETextTest, OddNamesGiveWellFormedDocuments) {
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 500));
  text.rows.push_back(PageBuilder::Row({"ab"}, 400, -1));
  // The UTF-8 form of U+FFFD, the replacement character.
  const std::string r = "\xef\xbf\xbd";
  // The literals are split because a hex escape takes in every hex digit that follows, and the b
  // of "b.png" is one. The last name holds an encoded surrogate, which UTF-8 does not allow.
  for (const std::string name : {"a\xff\xfe"
                                 "b.png",
                                 "a\x01"
                                 "b.png",
                                 "http://h/\xed\xa0\x80<"}) {
    SCOPED_TRACE(name);
    const std::string page = Page(name.c_str());
    EXPECT_NE(page.find("id=\"ro" +
                        std::to_string(MurmurHash64A(name.data(), name.size(), 0xc70f6907)) + "\""),
              std::string::npos);
    std::string complaint;
    // Wrapped is not used here, as its head has a fixed name; this one puts the odd name into the
    // head as well.
    EXPECT_TRUE(WellFormedXml(
        PAGEDocumentHead(name.c_str(), "1.2.3") + page + "\t\t</Page>\n</PcGts>\n", &complaint))
        << complaint << page;
  }
  EXPECT_NE(Page("a\xff\xfe"
                 "b.png")
                .find("imageFilename=\"a" + r + r + "b.png\""),
            std::string::npos);
  EXPECT_NE(PAGEDocumentHead("http://h/\xed\xa0\x80<", "1")
                .find("externalRef=\"http://h/" + r + r + r + "&lt;\""),
            std::string::npos);
}

TEST_F(PAGETextTest, AnEmptyInputNameIsTheEmptyName) {
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 500));
  text.rows.push_back(PageBuilder::Row({"ab"}, 400, -1));
  const std::string page = Page(nullptr);
  // The attribute is still written, with nothing in it, and the id is the hash of zero bytes.
  EXPECT_EQ(page.rfind("\t<Page imageFilename=\"\" imageWidth=\"1000\" imageHeight=\"800\">\n", 0),
            0u)
      << page;
  EXPECT_NE(page.find("id=\"ro" + std::to_string(MurmurHash64A("", 0, 0xc70f6907)) + "\""),
            std::string::npos);
}

// The two texts come from separate APIs, so a region counter that outlived its API would show up
// as r1 in the second.
TEST_F(PAGETextTest, EveryPageRestartsItsRegionNumbers) {
  BlockPlan &text = builder_.AddBlock(TBOX(0, 0, 900, 500));
  text.rows.push_back(PageBuilder::Row({"ab"}, 400, -1));
  const std::string first = Page();
  const std::string second = Page();
  EXPECT_EQ(first, second);
  EXPECT_NE(second.find("<TextRegion id=\"r0\""), std::string::npos);
}

TEST(PAGEDocumentHead, LocatorsAreNamedInTheMetadata) {
  struct Case {
    const char *name;
    bool locator;
  } cases[] = {
      {"https://example.org/a&b.png", true},
      {"http://h/x", true},
      {"ftp://h/x", true},
      {"ssh:h/x", true},
      {"HTTPS://example.org/a.png", false},
      {"file:///x.png", false},
      {"page.png", false},
      {nullptr, false},
  };
  for (const Case &c : cases) {
    const std::string head = PAGEDocumentHead(c.name, "9.8.7");
    // A std::string must not be built from a null pointer, so the null case gets an empty name.
    const std::string name = c.name != nullptr ? c.name : "";
    if (c.locator) {
      EXPECT_NE(head.find("\t<Metadata externalRef=\"" + HOcrEscape(name.c_str()) + "\" >\n"),
                std::string::npos)
          << head;
    } else {
      EXPECT_NE(head.find("\t<Metadata>\n"), std::string::npos) << head;
    }
  }
  const std::string head = PAGEDocumentHead("page.png", "9.8.7");
  std::smatch stamps;
  // Asserted because the groups are read below. The match keeps iterators into head, which
  // therefore has to be a named string that outlives it. The pattern's end anchor also shows that
  // nothing follows the metadata.
  ASSERT_TRUE(std::regex_search(
      head, stamps,
      std::regex("\t\t<Creator>Zorvangel - 9\\.8\\.7</Creator>\n"
                 "\t\t<Created>([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2})</Created>\n"
                 "\t\t<LastChange>([^<]*)</LastChange>\n\t</Metadata>\n$")))
      << head;
  EXPECT_EQ(stamps[1].str(), stamps[2].str());
  EXPECT_EQ(head.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<PcGts "
                       "xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xsi:schemaLocation=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/"
                       "2019-07-15 http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15/"
                       "pagecontent.xsd\">\n",
                       0),
            0u);
}

// Document writes a file through the renderer and keeps the text the API gives for each page, so
// tests can compare the file with the pieces it should be made of.
class PAGERendererTest : public ::testing::Test {
 protected:
  // A document of pages, each one block with the given words.
  std::string Document(const std::vector<std::vector<std::string>> &pages) {
    const std::string base = dir_.Path("doc");
    {
      ZorvPAGERenderer renderer(base.c_str());
      // EXPECT is used in this method because the ASSERT macros return without a value and do not
      // compile in a function that returns a string.
      EXPECT_TRUE(renderer.happy());
      EXPECT_TRUE(renderer.BeginDocument("t"));
      for (const auto &words : pages) {
        PageBuilder builder;
        BlockPlan &text = builder.AddBlock(TBOX(0, 0, 900, 500));
        text.rows.push_back(PageBuilder::Row(words, 400, -1));
        HeldPageAPI api(pixCreate(kWidth, kHeight, 1), 300);
        api.SetInputName("page.png");
        api.Hold(&builder);
        // Taken from the same API that is rendered next, so both texts describe the same held
        // page.
        page_texts_.push_back(TakeText(api.GetPAGEText(0)));
        EXPECT_TRUE(renderer.AddImage(&api));
      }
      EXPECT_TRUE(renderer.EndDocument());
    }
    // The inner scope has ended the renderer by now, so the file is read only after its writer is
    // gone.
    path_ = base + ".page.xml";
    return ReadFileText(path_);
  }

  ScopedTempDir dir_{"page"};
  std::string path_;
  std::vector<std::string> page_texts_;
};

TEST_F(PAGERendererTest, OnePageIsHeadPageAndClose) {
  const std::string xml = Document({{"ab", "cd"}});
  const size_t page_at = xml.find("\t<Page ");
  ASSERT_NE(page_at, std::string::npos);
  // Compares the whole rest of the file, so anything extra between the page and the closing tags
  // would fail too.
  EXPECT_EQ(xml.substr(page_at), page_texts_[0] + "\t\t</Page>\n</PcGts>\n");
  EXPECT_EQ(xml.rfind("<?xml ", 0), 0u);
  std::string complaint;
  EXPECT_TRUE(WellFormedXmlFile(path_, &complaint)) << complaint;
}

TEST_F(PAGERendererTest, SeveralPagesAreEachClosed) {
  const std::string xml = Document({{"ab"}, {"cd", "xo"}, {"e"}});
  EXPECT_EQ(Count(xml, "\t<Page "), 3u);
  EXPECT_EQ(Count(xml, "\t\t</Page>\n"), 3u);
  EXPECT_EQ(Count(xml, "<?xml "), 1u);
  // Each page is closed before the next one opens, and PcGts is closed once after the last; the
  // head is not repeated between pages.
  EXPECT_NE(xml.find(page_texts_[0] + "\t\t</Page>\n" + page_texts_[1] + "\t\t</Page>\n" +
                     page_texts_[2] + "\t\t</Page>\n</PcGts>\n"),
            std::string::npos);
  std::string complaint;
  EXPECT_TRUE(WellFormedXmlFile(path_, &complaint)) << complaint;
}

TEST_F(PAGERendererTest, ADocumentWithoutPagesIsWhole) {
  const std::string xml = Document({});
  EXPECT_EQ(xml.find("<Page"), std::string::npos);
  EXPECT_EQ(xml.find("</Page>"), std::string::npos);
  // 22 is the length of the expected ending, tabs and line ends included. With no page opened, the
  // root is closed directly after the metadata.
  EXPECT_EQ(xml.substr(xml.size() - 22), "\t</Metadata>\n</PcGts>\n");
  std::string complaint;
  EXPECT_TRUE(WellFormedXmlFile(path_, &complaint)) << complaint;
}

TEST_F(PAGERendererTest, FailuresAreReported) {
  // No engine: no page text.
  {
    ZorvPAGERenderer renderer(dir_.Path("bare").c_str());
    ASSERT_TRUE(renderer.BeginDocument("t"));
    // Init was never called, so there is no page text to add; the renderer passes this on as
    // false.
    ZorvBaseAPI bare;
    EXPECT_FALSE(renderer.AddImage(&bare));
    EXPECT_EQ(bare.GetPAGEText(0), nullptr);
  }
  // Short writes.
  FullDisk<ZorvPAGERenderer> full(dir_.Path("full").c_str());
  if (!full.has_stream()) {
    GTEST_SKIP() << "no /dev/full";
  }
  // Beginning still succeeds on a device that refuses data for lack of space; the failure has to
  // come out at the end of the document and remain visible in happy.
  EXPECT_TRUE(full.BeginDocument("t"));
  EXPECT_FALSE(full.EndDocument());
  EXPECT_FALSE(full.happy());
  // An unopenable output.
  ZorvPAGERenderer nowhere("/nonexistent-folder/for/page");
  // A path that cannot be opened is reported through happy, not by the constructor throwing.
  EXPECT_FALSE(nowhere.happy());
}

} // namespace
} // namespace zorvangel
