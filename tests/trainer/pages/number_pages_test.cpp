// Numbers and codes in prose, read with the language data's replace rules
// and without them: the rules mend a one misread for an l beside letters,
// so no word of digits that the data reads right without them may come out
// with a letter in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <allheaders.h>

#include "baseapi.h"
#include "default_language_data.h"
#include "legacy_trainer.h"
#include "page_drawer.h"
#include "page_text.h"
#include "pagemodes.h"
#include "text_errors.h"
#include "zorvdatamanager.h"

namespace zorvangel {
namespace {

// The words of a text, split at blanks and at commas and semicolons too:
// proportional faces set the space after a comma narrow enough to be lost.
std::vector<std::string> Split(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == ',' || c == ';'; }, ' ');
  return Words(text);
}

std::string ReadPage(const std::vector<char> &data, const std::vector<TextLine> &lines) {
  ZorvBaseAPI api;
  EXPECT_EQ(api.Init(data.data(), static_cast<int>(data.size()), "eng", kOemLegacyOnly, nullptr, 0,
                     nullptr, nullptr, false, nullptr),
            0);
  api.SetPageSegMode(kPsmSingleBlock);
  PageLayout layout;
  layout.resolution = 300;
  layout.margin = 60;
  Image pix = DrawTextPage(lines, layout);
  EXPECT_NE(pix, nullptr);
  api.SetImage(pix);
  char *text = api.GetUTF8Text();
  const std::string read = text != nullptr ? text : "";
  delete[] text;
  pix.destroy();
  return read;
}

TEST(NumberPages, TheReplaceRulesTurnNoDigitOfANumberIntoALetter) {
  const std::vector<char> &data = DefaultLanguageData();
  ASSERT_FALSE(data.empty());
  ZorvdataManager manager;
  ASSERT_TRUE(manager.LoadMemBuffer("eng", data.data(), static_cast<int>(data.size())));
  ASSERT_TRUE(manager.IsComponentAvailable(ZORV_UNICHARAMBIGS));
  const std::string no_rules = "v2\n";
  manager.OverwriteEntry(ZORV_UNICHARAMBIGS, no_rules.data(), static_cast<int>(no_rules.size()));
  std::vector<char> without;
  manager.Serialize(&without);
  const std::vector<std::string> texts = {
      "Room 101, call 1-800-555-0199 before 11:30 on 1 May 2021;",
      "item A1, model X11, 1st and 21st, 1kg, 1in and 21in, 1us, 1ea and q1."};
  const std::string faces[] = {std::string(kDejaVuFolder) + "DejaVuSans.ttf",
                               std::string(kUrwFolder) + "NimbusSans-Regular.otf",
                               std::string(kUrwFolder) + "NimbusMonoPS-Regular.otf"};
  for (const std::string &face : faces) {
    SCOPED_TRACE(face);
    const std::vector<TextLine> lines = LinesInFont(texts, face, 50);
    const std::vector<std::string> truth = Split(LinesText(lines));
    const std::vector<std::string> ruled = Split(ReadPage(data, lines));
    const std::vector<std::string> plain = Split(ReadPage(without, lines));
    for (const std::string &word : truth) {
      const bool has_digit =
          std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!has_digit || std::find(plain.begin(), plain.end(), word) == plain.end()) {
        continue; // no number, or misread whatever the rules
      }
      EXPECT_TRUE(std::find(ruled.begin(), ruled.end(), word) != ruled.end())
          << word << " read without the rules but not with them";
    }
  }
}

} // namespace
} // namespace zorvangel
