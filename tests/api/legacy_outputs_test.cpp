// The UNLV text of hand-built pages (crunch modes, reject marks, blanks,
// line flags and the Latin-1 mapping), the orientation report of hand-made
// detection records, the two renderers, and the orientation and word
// adaptation entry points where no detection or recognition can succeed.
#include <allheaders.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "baseapi.h"
#include "file_text.h"
#include "held_page_api.h"
#include "orientation_report.h"
#include "osdetect.h"
#include "page_builder.h"
#include "pageres.h"
#include "renderer.h"
#include "scoped_setting.h"
#include "scoped_temp_dir.h"
#include "unlv_text.h"

namespace zorvangel {
namespace {

// The page's characters plus the typographic marks the UNLV text folds.
std::vector<CharEntry> UnlvEntries() {
  std::vector<CharEntry> entries = PageCharEntries();
  for (const char *mark :
       {"\u201c", "\u201d", "\u2018", "\u2019", "\u20ac", "\u2022", "\u2014", "\u00e9", "~",
        // Characters of several code points: ligatures learnt as their
        // letters, a letter with a combining mark, and mixed ones.
        "fl", "ffi", "e\u0301", "\u201cq\u201d", "\u20ac\u00e9", "x\u05d0", "\u05d0x", "a~"}) {
    entries.push_back({mark, kBidiON});
  }
  return entries;
}

// A held page whose result counts as recognised, so the UNLV text reads it
// without running recognition.
class RecognisedPageAPI : public HeldPageAPI {
 public:
  RecognisedPageAPI() : HeldPageAPI(pixCreate(640, 100, 1), 300) {}
  PAGE_RES *HoldRecognised(PageBuilder *builder) {
    Hold(builder);
    page_recognised_ = true;
    return page_results_.get();
  }
  // The same page handed to the API, which may replace it.
  PAGE_RES *HoldOwnedRecognised(PageBuilder *builder) {
    HoldOwned(builder);
    page_recognised_ = true;
    return page_results_.get();
  }
};

enum Flags : unsigned {
  kBol = 1,
  kEol = 2,
  kFuzzySpace = 4,
  kFuzzyNonSpace = 8,
};

struct UnlvWord {
  const char *text;
  CrunchMode crunch;
  int blanks;
  unsigned flags;
  // Indices of rejected characters.
  std::vector<int> rejected = {};
  // The characters, where they are not the text's code points one by one.
  std::vector<std::string> symbols = {};
};

struct UnlvCase {
  const char *name;
  std::vector<UnlvWord> words;
  std::string expected;
};

// Builds the words on one row, then gives each its crunch mode, blanks,
// flags and reject map, and returns the page's UNLV text. Words of a
// box-only run keep their text but were never set up: no character set and
// no reject map.
std::string UnlvTextOf(const std::vector<UnlvWord> &words, int suspect_level = 99,
                       bool box_only = false) {
  PageBuilder builder(UnlvEntries());
  EXPECT_TRUE(builder.loaded());
  BlockPlan &block = builder.AddBlock(TBOX(0, 0, 640, 100));
  RowPlan row;
  row.offset = 40;
  int x = 10;
  for (const UnlvWord &word : words) {
    row.words.push_back(
        PageBuilder::Word(word.symbols.empty() ? PageBuilder::Chars(word.text) : word.symbols,
                          TBOX(x, 40, x + 40, 60), -1.0f, word.blanks));
    x += 50;
  }
  block.rows.push_back(row);
  RecognisedPageAPI api;
  ScopedSetting<IntParam> suspects(api.engine()->suspect_level, suspect_level);
  PAGE_RES_IT it(api.HoldRecognised(&builder));
  for (const UnlvWord &plan : words) {
    WERD_RES *word = it.word();
    if (word == nullptr) {
      ADD_FAILURE() << "the page has fewer words than planned";
      return "";
    }
    word->crunch_mode = plan.crunch;
    word->word->set_blanks(plan.blanks);
    word->word->set_flag(W_BOL, (plan.flags & kBol) != 0);
    word->word->set_flag(W_EOL, (plan.flags & kEol) != 0);
    word->word->set_flag(W_FUZZY_SP, (plan.flags & kFuzzySpace) != 0);
    word->word->set_flag(W_FUZZY_NON, (plan.flags & kFuzzyNonSpace) != 0);
    word->reject_map.initialise(static_cast<uint16_t>(word->best_choice->length()));
    for (int index : plan.rejected) {
      word->reject_map[static_cast<uint16_t>(index)].set_flag(R_POOR_MATCH);
    }
    if (box_only) {
      word->uch_set = nullptr;
      word->reject_map.initialise(0);
    }
    it.forward();
  }
  return TakeText(api.GetUNLVText());
}

TEST(UnlvTextTest, CrunchModesBlanksAndLineEnds) {
  const UnlvCase cases[] = {
      {"an empty page is one line end", {}, "\n"},
      {"plain words, spaced, the line ended",
       {{"ab", CRUNCH_NONE, 0, kBol}, {"cd", CRUNCH_NONE, 1, kEol}},
       "ab cd\n\n"},
      {"two lines",
       {{"ab", CRUNCH_NONE, 0, kBol | kEol}, {"cd", CRUNCH_NONE, 1, kBol | kEol}},
       "ab\ncd\n\n"},
      {"a rejected character is marked",
       {{"abc", CRUNCH_NONE, 0, kBol | kEol, {0, 2}}},
       "^ab^c\n\n"},
      {"two crunched words without blanks between give one tilde",
       {{"ab", CRUNCH_NONE, 0, kBol},
        {"cd", CRUNCH_KEEP_SPACE, 1, 0},
        {"ea", CRUNCH_KEEP_SPACE, 0, kEol}},
       "ab ~\n\n"},
      {"kept spaces between crunched words keep their tildes",
       {{"ab", CRUNCH_NONE, 0, kBol},
        {"cd", CRUNCH_KEEP_SPACE, 1, 0},
        {"ea", CRUNCH_KEEP_SPACE, 1, kEol}},
       "ab ~ ~\n\n"},
      {"loose spaces after a tilde write nothing more",
       {{"ab", CRUNCH_NONE, 0, kBol},
        {"cd", CRUNCH_LOOSE_SPACE, 1, 0},
        {"ea", CRUNCH_LOOSE_SPACE, 1, kEol}},
       "ab ~\n\n"},
      {"a fuzzy space before a kept-space word after a tilde writes nothing",
       {{"ab", CRUNCH_NONE, 0, kBol},
        {"cd", CRUNCH_KEEP_SPACE, 1, 0},
        {"ea", CRUNCH_KEEP_SPACE, 1, kEol | kFuzzyNonSpace}},
       "ab ~\n\n"},
      {"a kept-space word after a tilde at a line start writes a bare tilde",
       {{"cd", CRUNCH_KEEP_SPACE, 0, kBol | kEol}, {"ab", CRUNCH_KEEP_SPACE, 1, kBol | kEol}},
       "~\n~\n\n"},
      {"a crunched word at a line start has no space before it",
       {{"cd", CRUNCH_KEEP_SPACE, 1, kBol}, {"ab", CRUNCH_NONE, 1, kEol}},
       "~ ab\n\n"},
      {"an uncertain space joins the tilde to the word before",
       {{"ab", CRUNCH_NONE, 0, kBol}, {"cd", CRUNCH_KEEP_SPACE, 1, kEol | kFuzzySpace}},
       "ab~\n\n"},
      {"a tilde character is not followed by a crunch tilde",
       {{"a~", CRUNCH_NONE, 0, kBol}, {"cd", CRUNCH_LOOSE_SPACE, 1, kEol | kFuzzyNonSpace}},
       "a~\n\n"},
      {"a deleted word writes nothing",
       {{"ab", CRUNCH_NONE, 0, kBol}, {"cd", CRUNCH_DELETE, 1, 0}, {"ea", CRUNCH_NONE, 1, kEol}},
       "ab ea\n\n"},
      {"a deleted word still ends a written line",
       {{"ab", CRUNCH_NONE, 0, kBol},
        {"cd", CRUNCH_DELETE, 1, kEol},
        {"ea", CRUNCH_NONE, 1, kBol | kEol}},
       "ab\nea\n\n"},
      {"a deleted word alone on its line leaves no empty line",
       {{"cd", CRUNCH_DELETE, 0, kBol | kEol}, {"ab", CRUNCH_NONE, 0, kBol | kEol}},
       "ab\n\n"},
  };
  for (const UnlvCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnlvTextOf(c.words), c.expected);
  }
}

TEST(UnlvTextTest, CharactersAreWrittenInLatin1) {
  // Curly quotes, the euro sign, the bullet and the em dash fold to their
  // Latin-1 stand-ins; e acute is its own byte; Hebrew and a ligature have
  // none and become tildes.
  EXPECT_EQ(UnlvTextOf({{"\u201ca\u201d\u2018b\u2019", CRUNCH_NONE, 0, kBol},
                        {"\u20ac\u2022\u2014\u00e9", CRUNCH_NONE, 1, 0},
                        {"\u05d0\ufb01", CRUNCH_NONE, 1, kEol, {1}}}),
            "\"a\"'b' \xa2\xb7-\xe9 ~^~\n\n");
}

TEST(UnlvTextTest, EveryCodePointOfACharacterIsWritten) {
  const UnlvCase cases[] = {
      {"ligatures keep all their letters",
       {{"", CRUNCH_NONE, 0, kBol, {}, {"fl", "o", "o", "d"}},
        {"", CRUNCH_NONE, 1, kEol, {}, {"o", "ffi", "c", "e"}}},
       "flood office\n\n"},
      {"a rejected ligature is marked once, before its first letter",
       {{"", CRUNCH_NONE, 0, kBol | kEol, {1}, {"a", "fl", "e"}}},
       "a^fle\n\n"},
      {"each code point is folded to Latin-1 on its own",
       {{"", CRUNCH_NONE, 0, kBol | kEol, {}, {"\u201cq\u201d", "\u20ac\u00e9"}}},
       "\"q\"\xa2\xe9\n\n"},
      {"a combining mark Latin-1 cannot hold becomes a tilde after its letter",
       {{"", CRUNCH_NONE, 0, kBol | kEol, {}, {"e\u0301", "a"}}},
       "e~a\n\n"},
      // The tilde of a character's last code point is not repeated by a
      // crunched word right after it; a tilde before its last letter is.
      {"a character ending in a tilde is followed by no crunch tilde",
       {{"", CRUNCH_NONE, 0, kBol, {}, {"x\u05d0"}}, {"cd", CRUNCH_KEEP_SPACE, 0, kEol}},
       "x~\n\n"},
      {"a character ending in a tilde is followed by no second tilde",
       {{"", CRUNCH_NONE, 0, kBol, {}, {"a~"}}, {"cd", CRUNCH_KEEP_SPACE, 0, kEol}},
       "a~\n\n"},
      {"a character ending in a letter is followed by a crunch tilde",
       {{"", CRUNCH_NONE, 0, kBol, {}, {"\u05d0x"}}, {"cd", CRUNCH_KEEP_SPACE, 0, kEol}},
       "~x~\n\n"},
  };
  for (const UnlvCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnlvTextOf(c.words), c.expected);
  }
}

TEST(UnlvTextTest, TheSuspectLevelDecidesWhichRejectionsAreMarked) {
  const std::vector<UnlvWord> words = {{"abc", CRUNCH_NONE, 0, kBol | kEol, {1}}};
  EXPECT_EQ(UnlvTextOf(words, 99), "a^bc\n\n");
  // Level 0 accepts every rejected character before the text is written.
  EXPECT_EQ(UnlvTextOf(words, 0), "abc\n\n");
}

TEST(UnlvTextTest, WordsOfABoxOnlyRunAreWrittenWithoutMarks) {
  const std::vector<UnlvWord> words = {{"ab", CRUNCH_NONE, 0, kBol}, {"cd", CRUNCH_NONE, 1, kEol}};
  for (int level : {0, 1, 2, 99}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(UnlvTextOf(words, level, true), "ab cd\n\n");
  }
}

TEST(UnlvTextTest, NeedsAnEngine) {
  ZorvBaseAPI api;
  EXPECT_EQ(api.GetUNLVText(), nullptr);
}

// A record whose character set names the scripts of the page builder's
// characters.
class OrientationRecordTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(builder_.loaded());
    osr_.charset = &builder_.charset();
    latin_ = builder_.charset().get_script_id_from_name("Latin");
    hebrew_ = builder_.charset().get_script_id_from_name("Hebrew");
    ASSERT_GT(latin_, 0);
    ASSERT_GT(hebrew_, 0);
  }
  PageBuilder builder_;
  OSResults osr_;
  int latin_ = 0;
  int hebrew_ = 0;
};

TEST_F(OrientationRecordTest, AnswersComeFromTheVerdictAndTheBestScriptOfItsOrientation) {
  osr_.verdict.orientation = 3;
  osr_.verdict.orientation_confidence = 7.25f;
  osr_.verdict.script_confidence = 1.5f;
  // The best script is looked up for the verdict's orientation, not taken
  // from the verdict.
  osr_.verdict.script = latin_;
  osr_.script_scores[3][hebrew_] = 5.0f;
  osr_.script_scores[3][latin_] = 2.0f;
  osr_.script_scores[0][latin_] = 9.0f;
  int degrees = -1;
  float orient_conf = 0.0f;
  const char *script = nullptr;
  float script_conf = 0.0f;
  OrientationScriptOf(osr_, &degrees, &orient_conf, &script, &script_conf);
  EXPECT_EQ(degrees, 270);
  EXPECT_FLOAT_EQ(orient_conf, 7.25f);
  EXPECT_STREQ(script, "Hebrew");
  EXPECT_FLOAT_EQ(script_conf, 1.5f);
  // Every output may be left out.
  OrientationScriptOf(osr_, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(OrientationRecordTest, AScriptWithoutANameIsNull) {
  int degrees = -1;
  const char *script = nullptr;
  // No character set: no name for any script.
  OSResults bare;
  bare.verdict.orientation = 2;
  OrientationScriptOf(bare, &degrees, nullptr, &script, nullptr);
  EXPECT_EQ(degrees, 180);
  EXPECT_STREQ(script, "NULL");
}

TEST(OrientationReportTest, SixLinesWithTheRotationOfEachOrientation) {
  struct Case {
    int degrees;
    int rotate;
  };
  for (const Case &c : {Case{0, 0}, Case{90, 270}, Case{180, 180}, Case{270, 90}}) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(OrientationReport(4, c.degrees, 12.345f, "Latin", 0.5f),
              "Page number: 4\n"
              "Orientation in degrees: " +
                  std::to_string(c.degrees) +
                  "\n"
                  "Rotate: " +
                  std::to_string(c.rotate) +
                  "\n"
                  "Orientation confidence: 12.35\n"
                  "Script: Latin\n"
                  "Script confidence: 0.50\n");
  }
}

TEST(OrientationReportTest, NumbersIgnoreTheGlobalLocale) {
  // A locale that groups thousands and writes a decimal comma.
  struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  const std::locale saved =
      std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
  const std::string report = OrientationReport(1234, 0, 1234.5f, "Latin", 2.0f);
  std::locale::global(saved);
  EXPECT_NE(report.find("Page number: 1234\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Orientation confidence: 1234.50\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Script confidence: 2.00\n"), std::string::npos) << report;
}

TEST(OrientationEntryTest, DetectionNeedsAnEngineAndAPage) {
  ZorvBaseAPI api;
  OSResults osr;
  EXPECT_FALSE(api.DetectOS(&osr));
  EXPECT_FALSE(api.DetectOrientationScript(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(api.GetOsdText(0), nullptr);
}

TEST(OrientationEntryTest, ABlankPageHasNoOrientation) {
  HeldPageAPI api(pixCreate(200, 200, 1), 300);
  int degrees = -1;
  EXPECT_FALSE(api.DetectOrientationScript(&degrees, nullptr, nullptr, nullptr));
  EXPECT_EQ(degrees, -1);
  EXPECT_EQ(api.GetOsdText(0), nullptr);
}

TEST(LegacyRenderersTest, UnlvAndOrientationFilesGetTheirExtensions) {
  ScopedTempDir dir;
  const std::string base = (dir.path() / "out").string();
  {
    ZorvUnlvRenderer unlv(base.c_str());
    ZorvOsdRenderer osd(base.c_str());
    EXPECT_TRUE(unlv.happy());
    EXPECT_TRUE(osd.happy());
  }
  EXPECT_TRUE(std::filesystem::exists(base + ".unlv"));
  EXPECT_TRUE(std::filesystem::exists(base + ".osd"));
}

TEST(LegacyRenderersTest, APageWithoutATextWritesNothingAndFails) {
  ScopedTempDir dir;
  const std::string base = (dir.path() / "out").string();
  ZorvBaseAPI api;
  {
    ZorvOsdRenderer osd(base.c_str());
    osd.insert(new ZorvUnlvRenderer(base.c_str()));
    ASSERT_TRUE(osd.BeginDocument("doc"));
    // Without an engine there is neither an orientation nor a text: both
    // renderers get the page and both fail it.
    EXPECT_FALSE(osd.AddImage(&api));
    EXPECT_TRUE(osd.EndDocument());
  }
  EXPECT_EQ(ReadFileText(base + ".osd"), "");
  EXPECT_EQ(ReadFileText(base + ".unlv"), "");
}

TEST(WordAdaptationTest, WithoutARecognisedTextTheModeIsRestored) {
  // No image: recognition fails and there is no text to compare.
  ZorvBaseAPI api;
  api.SetPageSegMode(kPsmSingleLine);
  EXPECT_FALSE(api.AdaptToWordStr(kPsmSingleWord, "ab"));
  EXPECT_EQ(api.GetPageSegMode(), kPsmSingleLine);
  bool learning = true;
  ASSERT_TRUE(api.GetBoolVariable("classify_enable_learning", &learning));
  EXPECT_FALSE(learning);
}

TEST(WordAdaptationTest, TheGivenTextMatchesTheReadingBySpacesOnly) {
  struct Case {
    const char *wordstr;
    bool adapted;
  };
  const Case cases[] = {
      {"ab", true},   {"a b", true},  {" a  b", true}, {"ac", false},
      {"ab ", false}, {"abc", false}, {"a", false},    {"", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.wordstr);
    PageBuilder builder;
    ASSERT_TRUE(builder.loaded());
    builder.AddBlock(TBOX(0, 0, 640, 100)).rows.push_back(PageBuilder::Row({"ab"}, 40, -1));
    RecognisedPageAPI api;
    PAGE_RES *page = api.HoldOwnedRecognised(&builder);
    // Recognition leaves a raw reading beside the best one.
    WERD_RES *first = PAGE_RES_IT(page).word();
    ASSERT_NE(first, nullptr);
    first->LogNewRawChoice(first->best_choice);
    api.SetPageSegMode(kPsmSingleLine);
    testing::internal::CaptureStderr();
    const bool adapted = api.AdaptToWordStr(kPsmSingleWord, c.wordstr);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(adapted, c.adapted);
    EXPECT_EQ(api.GetPageSegMode(), kPsmSingleLine);
    if (c.adapted) {
      // A match takes the reading as the truth to learn, on the same page.
      ASSERT_EQ(api.page(), page);
      WERD_RES *word = PAGE_RES_IT(page).word();
      ASSERT_NE(word, nullptr);
      EXPECT_EQ(word->word->text(), c.wordstr);
      EXPECT_EQ(word->correct_text.size(), 2u);
    } else {
      // A reading that differs re-segments the page by the given text; the
      // engine knows none of its characters, so the word is dropped and
      // nothing is learned.
      ASSERT_NE(api.page(), nullptr);
      EXPECT_EQ(PAGE_RES_IT(api.page()).word(), nullptr);
      if (*c.wordstr != '\0') {
        EXPECT_NE(printed.find("APPLY_BOX: FAILURE: can't find class_id for"), std::string::npos)
            << printed;
      }
    }
    bool learning = true;
    ASSERT_TRUE(api.GetBoolVariable("classify_enable_learning", &learning));
    EXPECT_FALSE(learning);
  }
}

} // namespace
} // namespace zorvangel
