// The API's hOCR and training box page texts on a page the tiny language
// reads: each recognises the page itself when no result is there yet.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <allheaders.h>

#include "baseapi.h"
#include "scoped_temp_dir.h"
#include "tiny_page.h"
#include "well_formed_xml.h"

namespace zorvangel {
namespace {

// Two words far enough apart that the page result keeps them apart.
const char *const kWords = "abc      oe";

class PageTextsApiTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(WriteTinyGlyphLanguage(dir_.str(), "tiny").empty());
    ASSERT_EQ(api_.Init(dir_.str().c_str(), "tiny", kOemLstmOnly), 0);
    api_.SetPageSegMode(kPsmSingleBlock);
    Image page = TinyGlyphPage({kWords});
    pixSetResolution(page, 300, 300);
    api_.SetImage(page);
    height_ = pixGetHeight(page);
    page.destroy();
    api_.SetInputName("it's & more.png");
  }

  static std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  ScopedTempDir dir_{"pagetexts"};
  ZorvBaseAPI api_;
  int height_ = 0;
};

TEST_F(PageTextsApiTest, HOcrRecognisesThePageFirst) {
  std::unique_ptr<char[]> text(api_.GetHOCRText(0));
  ASSERT_NE(text, nullptr);
  const std::string page(text.get());
  EXPECT_EQ(page.rfind("  <div class='ocr_page' id='page_1' title='image \"it&#39;s &amp; "
                       "more.png\"; bbox 0 0 ",
                       0),
            0u)
      << page;
  EXPECT_NE(page.find("; ppageno 0; scan_res 300 300'>\n"), std::string::npos) << page;
  EXPECT_NE(page.find("<p class='ocr_par' id='par_1_1' lang='tiny'"), std::string::npos) << page;
  EXPECT_NE(page.find(">abc</span>"), std::string::npos) << page;
  EXPECT_NE(page.find("id='word_1_2'"), std::string::npos) << page;
  EXPECT_NE(page.find(">oe</span>"), std::string::npos) << page;
  std::string document = "<html><body>" + page + "</body></html>";
  std::string complaint;
  EXPECT_TRUE(WellFormedXml(document, &complaint)) << complaint << page;

  // The second page of a document: the result is read again, not redone.
  std::unique_ptr<char[]> again(api_.GetHOCRText(nullptr, 1));
  ASSERT_NE(again, nullptr);
  EXPECT_NE(std::string(again.get()).find("id='page_2'"), std::string::npos);
}

TEST_F(PageTextsApiTest, BoxTextsOfTheLine) {
  std::unique_ptr<char[]> lstm(api_.GetLSTMBoxText(4));
  ASSERT_NE(lstm, nullptr);
  std::vector<std::string> entries = Lines(lstm.get());
  // a, b, c, the word boundary, o, e and the line's end.
  ASSERT_EQ(entries.size(), 7u) << lstm.get();
  const std::string fields = entries[0].substr(1);
  const std::vector<std::string> want = {"a", "b", "c", " ", "o", "e", "\t"};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(entries[i], want[i] + fields) << i;
  }
  // Fields 3 and 5 count from the bottom of the image.
  int left = 0;
  int bottom = 0;
  int right = 0;
  int top = 0;
  int page = 0;
  ASSERT_EQ(sscanf(fields.c_str(), " %d %d %d %d %d", &left, &bottom, &right, &top, &page), 5);
  EXPECT_EQ(page, 4);
  EXPECT_LT(bottom, top);
  EXPECT_LE(top, height_);

  std::unique_ptr<char[]> wordstr(api_.GetWordStrBoxText(4));
  ASSERT_NE(wordstr, nullptr);
  entries = Lines(wordstr.get());
  ASSERT_EQ(entries.size(), 2u) << wordstr.get();
  EXPECT_EQ(entries[0], "WordStr " + std::to_string(left) + " " + std::to_string(bottom) + " " +
                            std::to_string(right - 5) + " " + std::to_string(top) + " 4 #abc oe ");
  EXPECT_EQ(entries[1], "\t " + std::to_string(right - 4) + " " + std::to_string(bottom) + " " +
                            std::to_string(right) + " " + std::to_string(top) + " 4");
}

TEST(PageTextsWithoutEngine, GiveNull) {
  ZorvBaseAPI api;
  EXPECT_EQ(api.GetHOCRText(nullptr, 0), nullptr);
  EXPECT_EQ(api.GetLSTMBoxText(0), nullptr);
  EXPECT_EQ(api.GetWordStrBoxText(0), nullptr);
}

} // namespace
} // namespace zorvangel
