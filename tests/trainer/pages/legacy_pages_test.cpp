// The legacy engine end to end on rendered pages: the trainer's own legacy
// language data (and, for both engines, the tiny line recogniser beside it)
// reads DejaVu pages of several kinds in the usual page modes. Each run must
// finish quickly, adapt in pass 1, run pass 2, read most words right and
// give well-formed output in every format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <allheaders.h>

#include "../../dict/dict_fixtures.h"
#include "adapted_templates.h"
#include "alto_output.h"
#include "baseapi.h"
#include "box_output.h"
#include "default_language_data.h"
#include "file_text.h"
#include "hocr_output.h"
#include "legacy_trainer.h"
#include "page_drawer.h"
#include "page_text.h"
#include "page_xml.h"
#include "pagemodes.h"
#include "progress.h"
#include "renderer.h"
#include "scoped_temp_dir.h"
#include "tiny_language.h"
#include "tsv_output.h"
#include "unlv_text.h"
#include "well_formed_xml.h"
#include "zorvangelclass.h"
#include "zorvdatamanager.h"

namespace zorvangel {
namespace {

std::string Font(const char *file) {
  return std::string(kDejaVuFolder) + file;
}

struct TestPage {
  const char *name;
  std::vector<TextLine> lines;
  int resolution = 0; // 0: none recorded in the image
  bool speckled = false;
};

const std::vector<std::string> &Paragraph() {
  static const std::vector<std::string> lines = {
      "The morning train left the old station", "at seven and reached the coast before",
      "noon, where the fishing boats were", "coming back with their nets full."};
  return lines;
}

std::vector<TestPage> Pages() {
  std::vector<TestPage> pages;
  const std::string sans = Font("DejaVuSans.ttf");
  const std::string serif = Font("DejaVuSerif.ttf");
  const std::string mono = Font("DejaVuSansMono.ttf");
  for (int size : {10, 14, 20, 28, 40}) {
    pages.push_back(
        {"", LinesInFont({"Every word here is plain", "and the lines are short"}, sans, size)});
  }
  pages[0].name = "sans10";
  pages[1].name = "sans14";
  pages[2].name = "sans20";
  pages[3].name = "sans28";
  pages[4].name = "sans40";
  pages.push_back({"paragraph", LinesInFont(Paragraph(), serif, 24)});
  pages.push_back(
      {"numbers",
       LinesInFont({"Call 555-1234 or 42.7 now!", "Total: $19.99; (3/4) done?"}, sans, 26)});
  pages.push_back({"mixed",
                   {{TextRun{sans, 16, "small "}, TextRun{sans, 34, "Large "},
                     TextRun{sans, 24, "middle words"}}}});
  pages.push_back({"dpi300", LinesInFont(Paragraph(), sans, 30), 300});
  pages.push_back({"speckle", LinesInFont(Paragraph(), sans, 26), 0, true});
  pages.push_back(
      {"mono", LinesInFont({"fixed pitch text in mono", "each letter 1 cell wide"}, mono, 24)});
  pages.push_back({"line", LinesInFont({"one single line of words"}, sans, 28)});
  pages.push_back({"word", LinesInFont({"Sunday"}, sans, 36)});
  // Long words: over 24 pieces, so the search splits and joins them.
  pages.push_back({"long", LinesInFont({"uncharacteristically incomprehensibilities",
                                        "counterrevolutionaries internationalization"},
                                       sans, 22)});
  pages.push_back({"huge", LinesInFont({"Big Type"}, serif, 80)});
  pages.push_back({"empty", {}});
  return pages;
}

std::string PageText(const TestPage &page);

// The letter runs of every page's text.
std::vector<std::string> DictionaryWords() {
  std::vector<std::string> words;
  for (const TestPage &page : Pages()) {
    std::string word;
    for (char c : PageText(page) + " ") {
      if (isalpha(static_cast<unsigned char>(c))) {
        word += c;
      } else if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    }
  }
  return words;
}

std::string PageText(const TestPage &page) {
  return LinesText(page.lines);
}

// Expected words found in the reading, each reading word used once.
double WordAccuracy(const std::string &expected, const std::string &read) {
  const std::vector<std::string> want = Words(expected);
  if (want.empty()) {
    return 1.0;
  }
  std::map<std::string, int> got;
  for (const std::string &word : Words(read)) {
    ++got[word];
  }
  int found = 0;
  for (const std::string &word : want) {
    if (got[word] > 0) {
      --got[word];
      ++found;
    }
  }
  return static_cast<double>(found) / want.size();
}

// Speckled pages get scattered 2x2 specks anywhere, the same every run.
Image Render(const TestPage &page) {
  PageLayout layout;
  layout.resolution = page.resolution;
  layout.speckles.count = page.speckled ? 60 : 0;
  return DrawTextPage(page.lines, layout);
}

class LegacyPages : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScopedTempDir("legacy_pages");
    const std::vector<char> &data = DefaultLanguageData();
    ASSERT_FALSE(data.empty());
    // A system dictionary of the pages' words in place of the data's own:
    // only dictionary words adapt.
    ZorvdataManager legacy;
    ASSERT_TRUE(legacy.LoadMemBuffer("leg", data.data(), static_cast<int>(data.size())));
    UNICHARSET set;
    TFile fp;
    ASSERT_TRUE(legacy.GetComponent(ZORV_UNICHARSET, &fp));
    ASSERT_TRUE(set.load_from_file(&fp, false));
    const std::vector<char> dawg =
        DawgBytes(*PackWords(DictionaryWords(), set, DAWG_KIND_WORD, PERM_SYSTEM_DICT, "leg"));
    legacy.OverwriteEntry(ZORV_WORD_DAWG, dawg.data(), static_cast<int>(dawg.size()));
    ASSERT_TRUE(Write(legacy, "leg"));
    // The same data with the tiny line recogniser beside it, for both engines.
    const std::vector<char> model = ModelBytes(*TinyRecognizer());
    legacy.OverwriteEntry(ZORV_LSTM, model.data(), static_cast<int>(model.size()));
    ASSERT_TRUE(Write(legacy, "legl"));
  }
  static bool Write(const ZorvdataManager &data, const std::string &lang) {
    std::vector<char> image;
    data.Serialize(&image);
    FILE *out = fopen(dir_->Path(lang + ".traineddata").c_str(), "wb");
    if (out == nullptr) {
      return false;
    }
    const bool written = fwrite(image.data(), 1, image.size(), out) == image.size();
    return fclose(out) == 0 && written;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static ScopedTempDir *dir_;
};
ScopedTempDir *LegacyPages::dir_ = nullptr;

struct RunResult {
  std::string text;
  int adapted_classes = 0;
  int word_visits = 0;
};

// Layout asks the monitor too, before any word exists (with a count of 0),
// and paragraph detection after the passes, once the monitor reads 100
// percent; the questions from the first word on until then are the visits.
struct Visits {
  const ETEXT_DESC *monitor = nullptr;
  bool reading = false;
  int count = 0;
};

bool CountVisit(void *target, int words) {
  auto *visits = static_cast<Visits *>(target);
  visits->reading = visits->reading || words > 0;
  visits->count += visits->reading && visits->monitor->progress < 100 ? 1 : 0;
  return false;
}

RunResult Read(const std::string &dir, const char *lang, OcrEngineMode oem, PageSegMode psm,
               Pix *pix) {
  RunResult result;
  ZorvBaseAPI api;
  if (api.Init(dir.c_str(), lang, oem) != 0) {
    ADD_FAILURE() << lang << " did not load";
    return result;
  }
  api.SetPageSegMode(psm);
  api.SetImage(pix);
  ETEXT_DESC monitor;
  Visits visits;
  visits.monitor = &monitor;
  monitor.cancel = &CountVisit;
  monitor.cancel_target = &visits;
  EXPECT_EQ(api.Recognize(&monitor), 0);
  result.word_visits = visits.count;
  char *text = api.GetUTF8Text();
  if (text != nullptr) {
    result.text = text;
  }
  delete[] text;
  const ADAPT_TEMPLATES_STRUCT *adapted = api.zorvangel()->adapted_templates();
  result.adapted_classes = adapted != nullptr ? adapted->NonEmptyClassCount : 0;
  return result;
}

// The accuracy floor of each page in the block modes (measured, with margin).
struct PageFloor {
  const char *page;
  double floor;
};

const PageFloor kBlockFloors[] = {
    {"sans10", 0.1}, {"sans14", 0.5},    {"sans20", 0.7},  {"sans28", 0.9},
    {"sans40", 0.9}, {"paragraph", 0.9}, {"numbers", 0.9}, {"mixed", 0.4},
    {"dpi300", 0.9}, {"speckle", 0.65},  {"mono", 0.9},    {"long", 0.9},
    {"line", 0.9},   {"word", 1.0},      {"huge", 1.0},    {"empty", 1.0},
};

const TestPage &PageNamed(const std::vector<TestPage> &pages, const std::string &name) {
  for (const TestPage &page : pages) {
    if (name == page.name) {
      return page;
    }
  }
  ADD_FAILURE() << "no page " << name;
  return pages.front();
}

TEST_F(LegacyPages, BlockModesReadEveryPageAdaptAndRunPassTwo) {
  const std::vector<TestPage> pages = Pages();
  ASSERT_EQ(pages.size(), sizeof(kBlockFloors) / sizeof(kBlockFloors[0]));
  for (const PageFloor &expected : kBlockFloors) {
    const TestPage &page = PageNamed(pages, expected.page);
    Image pix = Render(page);
    ASSERT_NE(pix, nullptr) << page.name;
    for (PageSegMode psm : {kPsmAuto, kPsmSingleBlock}) {
      SCOPED_TRACE(std::string(page.name) + " psm " + std::to_string(psm));
      const RunResult r = Read(dir_->str(), "leg", kOemLegacyOnly, psm, pix);
      EXPECT_GE(WordAccuracy(PageText(page), r.text), expected.floor) << r.text;
      const size_t words = Words(r.text).size();
      if (words > 0) {
        // Pass 1 learned from the page's dictionary words.
        EXPECT_GT(r.adapted_classes, 0);
      }
      // Every word was visited once in pass 1 and once more in pass 2 (space
      // repair asks the monitor again for most words after that).
      EXPECT_GE(r.word_visits, static_cast<int>(2 * words));
      EXPECT_LE(r.word_visits, static_cast<int>(3 * words));
    }
    pix.destroy();
  }
}

TEST_F(LegacyPages, LineAndWordModesOnEveryPage) {
  const std::vector<TestPage> pages = Pages();
  const std::map<std::string, double> line_floors = {
      {"line", 0.9}, {"mixed", 0.4}, {"huge", 1.0}, {"word", 1.0}};
  for (const TestPage &page : pages) {
    Image pix = Render(page);
    ASSERT_NE(pix, nullptr) << page.name;
    for (PageSegMode psm : {kPsmSingleLine, kPsmSingleWord}) {
      SCOPED_TRACE(std::string(page.name) + " psm " + std::to_string(psm));
      const RunResult r = Read(dir_->str(), "leg", kOemLegacyOnly, psm, pix);
      auto floor = line_floors.find(page.name);
      if (psm == kPsmSingleLine && floor != line_floors.end()) {
        EXPECT_GE(WordAccuracy(PageText(page), r.text), floor->second) << r.text;
      }
      if (psm == kPsmSingleWord) {
        // The whole page is one word: at most one word comes back.
        EXPECT_LE(Words(r.text).size(), 1u) << r.text;
      }
    }
    pix.destroy();
  }
  // One word read as a word.
  Image word = Render(PageNamed(pages, "word"));
  EXPECT_EQ(Read(dir_->str(), "leg", kOemLegacyOnly, kPsmSingleWord, word).text, "Sunday\n");
  word.destroy();
}

TEST_F(LegacyPages, BothEnginesOnEveryPageInEveryMode) {
  for (const TestPage &page : Pages()) {
    Image pix = Render(page);
    ASSERT_NE(pix, nullptr) << page.name;
    for (PageSegMode psm : {kPsmAuto, kPsmSingleBlock, kPsmSingleLine, kPsmSingleWord}) {
      SCOPED_TRACE(std::string(page.name) + " psm " + std::to_string(psm));
      const RunResult r = Read(dir_->str(), "legl", kOemLegacyAndLstm, psm, pix);
      // The line recogniser knows none of these letters; what matters is
      // that both passes ran: pass 1 saw at least one word, pass 2 every
      // word pass 1 left (the line recogniser may split one into several).
      const int words = static_cast<int>(Words(r.text).size());
      EXPECT_GE(r.word_visits, words > 0 ? words + 1 : 0);
    }
    pix.destroy();
  }
}

// One engine reads the pages one after the other, as a document: what it
// learned stays and grows, and a later page still reads right.
TEST_F(LegacyPages, OneEngineReadsThePagesInTurn) {
  ZorvBaseAPI api;
  ASSERT_EQ(api.Init(dir_->str().c_str(), "leg", kOemLegacyOnly), 0);
  api.SetPageSegMode(kPsmAuto);
  int adapted = 0;
  const std::vector<TestPage> pages = Pages();
  for (int round = 0; round < 2; ++round) {
    for (const TestPage &page : pages) {
      SCOPED_TRACE(std::string(page.name) + " round " + std::to_string(round));
      Image pix = Render(page);
      api.SetImage(pix);
      ASSERT_EQ(api.Recognize(nullptr), 0);
      char *text = api.GetUTF8Text();
      ASSERT_NE(text, nullptr);
      const PageFloor *floor = nullptr;
      for (const PageFloor &f : kBlockFloors) {
        if (std::string(f.page) == page.name) {
          floor = &f;
        }
      }
      ASSERT_NE(floor, nullptr);
      EXPECT_GE(WordAccuracy(PageText(page), text), floor->floor) << text;
      delete[] text;
      const int now = api.zorvangel()->adapted_templates()->NonEmptyClassCount;
      EXPECT_GE(now, adapted);
      adapted = now;
      pix.destroy();
    }
  }
  EXPECT_GT(adapted, 20);
}

bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(LegacyPages, EveryRendererWritesAWellFormedFile) {
  ScopedTempDir out("legacy_renderers");
  const std::string base = out.Path("page");
  ZorvBaseAPI api;
  ASSERT_EQ(api.Init(dir_->str().c_str(), "leg", kOemLegacyOnly), 0);
  api.SetPageSegMode(kPsmAuto);
  api.SetVariable("unlv_tilde_crunching", "true");
  api.SetVariable("zorvedit_write_unlv", "true");
  std::unique_ptr<ZorvResultRenderer> chain(new ZorvTextRenderer(base.c_str()));
  chain->insert(new ZorvHOcrRenderer(base.c_str()));
  chain->insert(new ZorvAltoRenderer(base.c_str()));
  chain->insert(new ZorvPAGERenderer(base.c_str()));
  chain->insert(new ZorvTsvRenderer(base.c_str()));
  chain->insert(new ZorvBoxTextRenderer(base.c_str()));
  chain->insert(new ZorvUnlvRenderer(base.c_str()));
  ASSERT_TRUE(chain->BeginDocument("pages"));
  const std::vector<TestPage> pages = Pages();
  for (const char *name : {"paragraph", "numbers", "empty"}) {
    Image pix = Render(PageNamed(pages, name));
    api.SetImage(pix);
    ASSERT_TRUE(chain->AddImage(&api)) << name;
    pix.destroy();
  }
  ASSERT_TRUE(chain->EndDocument());
  chain.reset();

  std::map<std::string, std::string> files;
  for (const auto &entry : std::filesystem::directory_iterator(out.path())) {
    files[entry.path().filename().string()] = ReadFileText(entry.path().string());
  }
  ASSERT_EQ(files.size(), 7u);
  for (const auto &file : files) {
    SCOPED_TRACE(file.first);
    const std::string &text = file.second;
    EXPECT_FALSE(text.empty());
    if (EndsWith(file.first, ".hocr") || EndsWith(file.first, ".xml")) {
      std::string complaint;
      EXPECT_TRUE(WellFormedXml(text, &complaint)) << complaint;
      EXPECT_NE(text.find("morning"), std::string::npos);
      EXPECT_NE(text.find("$19.99;"), std::string::npos);
    } else if (EndsWith(file.first, ".tsv")) {
      std::istringstream lines(text);
      std::string line;
      while (std::getline(lines, line)) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 11) << line;
      }
    } else if (EndsWith(file.first, ".box")) {
      std::istringstream lines(text);
      std::string line;
      int boxes = 0;
      while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string character;
        int left = -1, bottom = -1, right = -1, top = -1, page = -1;
        fields >> character >> left >> bottom >> right >> top >> page;
        EXPECT_FALSE(fields.fail()) << line;
        EXPECT_LT(left, right) << line;
        EXPECT_LT(bottom, top) << line;
        EXPECT_TRUE(page == 0 || page == 1) << line; // the empty page has no boxes
        ++boxes;
      }
      EXPECT_GT(boxes, 150);
    } else {
      // Plain text and the UNLV text, without the UNLV marks of rejected
      // characters.
      std::string plain = text;
      plain.erase(std::remove(plain.begin(), plain.end(), '^'), plain.end());
      EXPECT_NE(plain.find("morning"), std::string::npos) << text;
      EXPECT_NE(plain.find("555-1234"), std::string::npos) << text;
    }
  }
}

enum class Damage { kNone, kBroken, kUnderlined, kBlackBox, kInverted, kRotated, kHeavyNoise };

// The page spoilt as scanned pages are: strokes cut by white columns, rules
// through the lines, a solid black box, white on black, turned a quarter,
// or thick with specks.
Image Damaged(Image pix, Damage damage) {
  const int w = pixGetWidth(pix);
  const int h = pixGetHeight(pix);
  switch (damage) {
    case Damage::kNone:
      break;
    case Damage::kBroken:
      for (int x = 0; x < w; x += 6) {
        pixRasterop(pix, x, 0, 1, h, PIX_CLR, nullptr, 0, 0);
      }
      break;
    case Damage::kUnderlined:
      for (int y = 60; y < h; y += 45) {
        pixRasterop(pix, 20, y, w - 40, 2, PIX_SET, nullptr, 0, 0);
      }
      break;
    case Damage::kBlackBox:
      pixRasterop(pix, w / 3, h / 4, w / 4, h / 2, PIX_SET, nullptr, 0, 0);
      break;
    case Damage::kInverted:
      pixInvert(pix, pix);
      break;
    case Damage::kRotated: {
      Pix *rotated = pixRotate90(pix, 1);
      pix.destroy();
      return rotated;
    }
    case Damage::kHeavyNoise:
      AddSpeckles(pix, Speckles{3000});
      break;
  }
  return pix;
}

// Hard pages must still end quickly with a result; floors only where the
// reading is still meaningful.
TEST_F(LegacyPages, DamagedAndCrowdedPagesEndWithAResult) {
  struct Case {
    const char *name;
    Damage damage;
    double floor;
  };
  const Case cases[] = {
      {"broken", Damage::kBroken, 0.0},      {"underlined", Damage::kUnderlined, 0.5},
      {"black box", Damage::kBlackBox, 0.4}, {"inverted", Damage::kInverted, 0.9},
      {"rotated", Damage::kRotated, 0.0},    {"heavy noise", Damage::kHeavyNoise, 0.0},
  };
  const std::vector<TestPage> pages = Pages();
  const TestPage &paragraph = PageNamed(pages, "paragraph");
  for (const Case &c : cases) {
    Image pix = Damaged(Render(paragraph), c.damage);
    for (PageSegMode psm : {kPsmAuto, kPsmSingleBlock}) {
      SCOPED_TRACE(std::string(c.name) + " psm " + std::to_string(psm));
      const RunResult r = Read(dir_->str(), "leg", kOemLegacyOnly, psm, pix);
      EXPECT_GE(WordAccuracy(PageText(paragraph), r.text), c.floor) << r.text;
    }
    pix.destroy();
  }
  // Letters drawn into each other: the chopper has to cut them apart.
  const std::string sans = Font("DejaVuSans.ttf");
  const TestPage touching = {"touching",
                             {{TextRun{sans, 26, "The morning train left the old station", -3}},
                              {TextRun{sans, 26, "at seven and reached the coast before", -4}},
                              {TextRun{sans, 30, "minimum illumination mummified", -6}}}};
  Image pix = Render(touching);
  for (PageSegMode psm : {kPsmAuto, kPsmSingleBlock, kPsmSingleLine}) {
    SCOPED_TRACE("touching psm " + std::to_string(psm));
    const RunResult r = Read(dir_->str(), "leg", kOemLegacyOnly, psm, pix);
    if (psm != kPsmSingleLine) {
      EXPECT_GE(WordAccuracy(PageText(touching), r.text), 0.1) << r.text;
    }
  }
  pix.destroy();
}

// Settings that send the pages down other paths (pre-classification,
// dictionary correction, blame, the debug reports, other rejection and
// adaptation modes, no chopping) still read the pages.
TEST_F(LegacyPages, SettingsThatChangeThePathsStillReadThePages) {
  struct Case {
    std::vector<std::pair<const char *, const char *>> settings;
    double floor;
  };
  const std::vector<Case> cases = {
      {{{"zorvedit_parallelize", "1"}}, 0.9},
      {{{"zorvedit_enable_dict_correction", "1"}}, 0.9},
      {{{"wordrec_run_blamer", "1"}}, 0.9},
      {{{"zorvedit_dump_choices", "1"}}, 0.9},
      {{{"zorvedit_minimal_rej_pass1", "1"}}, 0.9},
      {{{"zorvedit_reject_mode", "5"}}, 0.9},
      {{{"zorvedit_zorv_adaption_mode", "0"}}, 0.9},
      {{{"zorvedit_zorv_adaption_mode", "3"}}, 0.9},
      {{{"zorvedit_adaption_debug", "1"}, {"zorvedit_rejection_debug", "1"}}, 0.9},
      {{{"zorvedit_debug_quality_metrics", "1"}}, 0.9},
      {{{"test_pt", "1"}, {"test_pt_x", "100"}, {"test_pt_y", "100"}}, 0.9},
      {{{"classify_debug_level", "1"}}, 0.9},
      {{{"wordrec_debug_level", "1"}}, 0.9},
      {{{"zorvedit_write_unlv", "1"}, {"unlv_tilde_crunching", "1"}}, 0.9},
      {{{"zorvedit_enable_doc_dict", "0"}}, 0.9},
      {{{"chop_enable", "0"}}, 0.7},
      {{{"wordrec_enable_assoc", "0"}}, 0.9},
      {{{"zorvedit_fix_hyphens", "0"}}, 0.9},
  };
  const std::vector<TestPage> pages = Pages();
  for (const Case &c : cases) {
    for (const char *name : {"paragraph", "numbers"}) {
      SCOPED_TRACE(std::string(c.settings[0].first) + "=" + c.settings[0].second + " " + name);
      const TestPage &page = PageNamed(pages, name);
      Image pix = Render(page);
      ZorvBaseAPI api;
      ASSERT_EQ(api.Init(dir_->str().c_str(), "leg", kOemLegacyOnly), 0);
      for (const auto &setting : c.settings) {
        EXPECT_TRUE(api.SetVariable(setting.first, setting.second)) << setting.first;
      }
      api.SetImage(pix);
      // The debug settings write a great deal.
      testing::internal::CaptureStderr();
      const int rc = api.Recognize(nullptr);
      char *text = api.GetUTF8Text();
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(rc, 0);
      ASSERT_NE(text, nullptr);
      EXPECT_GE(WordAccuracy(PageText(page), text), c.floor) << text;
      delete[] text;
      pix.destroy();
    }
  }
}

struct StopAfter {
  int seen = 0;
  int stop = 0;
};

// Counts the word visits: the text ordering before the first word asks
// with no words.
bool StopWhenDone(void *target, int words) {
  auto *count = static_cast<StopAfter *>(target);
  return words > 0 && ++count->seen > count->stop;
}

// A page cancelled after k word visits fails; stopped in pass 1 it keeps
// only the words read before the stop, stopped in pass 2 or in space repair
// it keeps every reading; a page never stopped succeeds.
TEST_F(LegacyPages, ACancelledPageFailsAndKeepsTheWordsReadBeforeIt) {
  const std::vector<TestPage> pages = Pages();
  const TestPage &page = PageNamed(pages, "paragraph");
  const std::vector<std::string> words = Words(PageText(page));
  const int visits = 2 * static_cast<int>(words.size()); // both passes
  constexpr int kNever = 1 << 30;
  for (int k : {0, 1, 5, static_cast<int>(words.size()), visits - 1, visits, kNever}) {
    SCOPED_TRACE("stop after " + std::to_string(k));
    Image pix = Render(page);
    ZorvBaseAPI api;
    ASSERT_EQ(api.Init(dir_->str().c_str(), "leg", kOemLegacyOnly), 0);
    api.SetImage(pix);
    StopAfter count;
    count.stop = k;
    ETEXT_DESC monitor;
    monitor.cancel = &StopWhenDone;
    monitor.cancel_target = &count;
    EXPECT_EQ(api.Recognize(&monitor), k == kNever ? 0 : -1);
    char *text = api.GetUTF8Text();
    ASSERT_NE(text, nullptr);
    const std::vector<std::string> read = Words(text);
    const int n = static_cast<int>(words.size());
    if (k >= n) {
      // Pass 2 leaves the words it did not reach their pass 1 readings.
      EXPECT_EQ(read, words);
      if (k == kNever) {
        EXPECT_EQ(monitor.progress, 100);
      }
    } else {
      // In pass 1 the stopped word and every later one are left as
      // placeholders of spaces.
      ASSERT_EQ(read.size(), static_cast<size_t>(k)) << text;
      EXPECT_TRUE(std::equal(read.begin(), read.end(), words.begin()));
    }
    delete[] text;
    pix.destroy();
  }
  // A deadline already past stops the page at its first word.
  Image pix = Render(page);
  ZorvBaseAPI api;
  ASSERT_EQ(api.Init(dir_->str().c_str(), "leg", kOemLegacyOnly), 0);
  api.SetImage(pix);
  ETEXT_DESC monitor;
  monitor.deadline = 1;
  EXPECT_EQ(api.Recognize(&monitor), -1);
  pix.destroy();
}

// A whole page read as one raw line is one word of thousands of pieces,
// split at its widest gaps and joined again piece by piece; it reads to one
// word. (Each join sets up the word's boxes again: that this does not grow
// with the word is measured by the legacy engine's benchmark.)
TEST_F(LegacyPages, AWholePageReadAsOneLineIsOneWord) {
  std::vector<std::string> texts(40, "the coast before noon, where 12 fishing boats were back");
  const TestPage page = {"dense", LinesInFont(texts, Font("DejaVuSans.ttf"), 14), 300};
  Image pix = Render(page);
  const RunResult lines = Read(dir_->str(), "leg", kOemLegacyOnly, kPsmSingleBlock, pix);
  const RunResult one_line = Read(dir_->str(), "leg", kOemLegacyOnly, kPsmRawLine, pix);
  pix.destroy();
  EXPECT_GE(WordAccuracy(PageText(page), lines.text), 0.5);
  EXPECT_EQ(Words(one_line.text).size(), 1u);
}

// Pages turned as a scanner turns them read in the layout modes as in one
// block: the column finder deskews them and keeps every line as text, in
// reading order. A few short paragraphs in a face the data learned and in
// one it never saw, turned by each angle, read with modes 3, 4 and 6.
const char *const kTurnedProse[] = {
    "The harbour town woke slowly under a grey sky. Fishing boats came back one by one, "
    "their decks heavy with nets, while gulls circled above the stone quay.",
    "Along the market street the shops opened their shutters. A baker carried trays of "
    "warm bread to the window, and two children stopped to watch him.",
    "By noon the clouds had broken and the water shone. Old men sat on the benches near "
    "the church, talking about the weather and the price of fish.",
};

// The prose wrapped to width pixels, a blank line between paragraphs.
std::vector<TextLine> WrappedProse(const std::string &font_file, int pixel_size, int width) {
  std::vector<TextLine> lines;
  for (const char *paragraph : kTurnedProse) {
    if (!lines.empty()) {
      lines.push_back({TextRun{font_file, pixel_size, " "}});
    }
    std::string line;
    for (const std::string &word : Words(paragraph)) {
      const std::string longer = line.empty() ? word : line + " " + word;
      if (!line.empty() &&
          DrawTextLine(nullptr, {TextRun{font_file, pixel_size, longer}}, 0, 0) > width) {
        lines.push_back({TextRun{font_file, pixel_size, line}});
        line = word;
      } else {
        line = longer;
      }
    }
    lines.push_back({TextRun{font_file, pixel_size, line}});
  }
  return lines;
}

// Word-level edit distance over the number of words expected.
double WordErrorRate(const std::string &expected, const std::string &read) {
  const std::vector<std::string> want = Words(expected);
  return want.empty() ? 0.0 : static_cast<double>(EditDistance(want, Words(read))) / want.size();
}

// DejaVu Serif is learned; Nimbus Roman, a Times-like face, is not.
struct Face {
  const char *file;
  int pixel_size;
};
const Face kTurnedFaces[] = {{"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 36},
                             {"/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", 42}};

// The prose page in the face turned by degrees, the resolution recorded
// when it is not 0; null when the face cannot be drawn. truth receives its
// text.
Image TurnedProsePage(const Face &face, double degrees, int resolution, std::string *truth) {
  const TestPage page = {"turned", WrappedProse(face.file, face.pixel_size, 1100), resolution};
  *truth = PageText(page);
  Image upright = Render(page);
  if (upright == nullptr) {
    return upright;
  }
  // Leptonica turns clockwise for a positive angle; the page grows to keep
  // its corners.
  Image pix(pixRotate(upright, static_cast<float>(degrees * M_PI / 180.0), L_ROTATE_SAMPLING,
                      L_BRING_IN_WHITE, pixGetWidth(upright), pixGetHeight(upright)));
  upright.destroy();
  if (pix != nullptr) {
    pixSetResolution(pix, resolution, resolution);
  }
  return pix;
}

// The layout modes read the page within a few points of one block's word
// error, with no line or paragraph dropped: as many words as one block
// gives.
void ExpectLayoutModesReadAsOneBlock(const std::string &dir, Pix *pix, const std::string &truth,
                                     const std::string &name) {
  const RunResult block = Read(dir, "leg", kOemLegacyOnly, kPsmSingleBlock, pix);
  const double block_error = WordErrorRate(truth, block.text);
  for (PageSegMode psm : {kPsmAuto, kPsmSingleColumn}) {
    const RunResult layout = Read(dir, "leg", kOemLegacyOnly, psm, pix);
    const double error = WordErrorRate(truth, layout.text);
    printf("%s: psm %d %.1f%% psm 6 %.1f%%\n", name.c_str(), psm, 100 * error, 100 * block_error);
    EXPECT_LE(error, block_error + 0.03) << "psm " << psm << "\n" << layout.text;
    EXPECT_GE(Words(layout.text).size() + 1, Words(block.text).size()) << "psm " << psm;
  }
  // One block reads the page well to begin with.
  EXPECT_LE(block_error, 0.2) << block.text;
}

class TurnedPages : public LegacyPages, public testing::WithParamInterface<double> {};

TEST_P(TurnedPages, ReadInTheLayoutModesAsInOneBlock) {
  const double degrees = GetParam();
  for (const Face &face : kTurnedFaces) {
    const std::string name =
        std::filesystem::path(face.file).stem().string() + " turned " + std::to_string(degrees);
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(face.file));
    std::string truth;
    Image pix = TurnedProsePage(face, degrees, 300, &truth);
    ASSERT_NE(pix, nullptr);
    ExpectLayoutModesReadAsOneBlock(dir_->str(), pix, truth, name);
    pix.destroy();
  }
}

// Without a recorded resolution the layout works from the one the text
// size suggests, and a turned page keeps every line.
TEST_F(LegacyPages, ATurnedPageWithoutAResolutionKeepsEveryLine) {
  for (double degrees : {-3.0, 3.0}) {
    SCOPED_TRACE(degrees);
    std::string truth;
    Image pix = TurnedProsePage(kTurnedFaces[0], degrees, 0, &truth);
    ASSERT_NE(pix, nullptr);
    ExpectLayoutModesReadAsOneBlock(dir_->str(), pix, truth, "no resolution");
    pix.destroy();
  }
}

// A table of contents: each title, a dot leader and a page number at the
// right edge. The layout modes keep every number, one digit or two, on its
// line.
struct ContentsEntry {
  const char *title;
  const char *page;
};
const ContentsEntry kContents[] = {{"Chapter one", "7"}, {"The second part", "12"},
                                   {"Three", "9"},       {"Notes on the coast", "24"},
                                   {"Last words", "3"},  {"Index", "31"}};

// The contents drawn in face at pixel_size, numbers right-aligned at the
// same column; titles and numbers receive the entries' titles and numbers,
// one entry a line.
Image ContentsPage(const std::string &face, int pixel_size, std::string *titles,
                   std::string *numbers) {
  const int kLeft = 60;
  const int kRight = 1000;
  const int pitch = pixel_size * 2;
  const int count = sizeof(kContents) / sizeof(kContents[0]);
  Image page(pixCreate(kRight + kLeft, (count + 2) * pitch, 1));
  pixSetResolution(page, 300, 300);
  const TextLine dot = {TextRun{face, pixel_size, "."}};
  const int dot_step = DrawTextLine(nullptr, dot, 0, 0) * 2;
  titles->clear();
  numbers->clear();
  int baseline = pitch + pixel_size;
  for (const ContentsEntry &entry : kContents) {
    const TextLine title = {TextRun{face, pixel_size, entry.title}};
    const TextLine number = {TextRun{face, pixel_size, entry.page}};
    int x = DrawTextLine(page, title, kLeft, baseline);
    const int number_left = kRight - DrawTextLine(nullptr, number, 0, 0);
    if (x < 0 || number_left < 0) {
      return Image();
    }
    // The dots from a space after the title to a space before the number.
    for (x += dot_step; x + dot_step < number_left; x += dot_step) {
      DrawTextLine(page, dot, x, baseline);
    }
    DrawTextLine(page, number, number_left, baseline);
    *titles += std::string(entry.title) + "\n";
    *numbers += std::string(entry.page) + "\n";
    baseline += pitch;
  }
  return page;
}

// The digits of text in reading order.
std::string Digits(const std::string &text) {
  std::string digits;
  for (char c : text) {
    if (isdigit(static_cast<unsigned char>(c))) {
      digits += c;
    }
  }
  return digits;
}

// The numbers of text in reading order: every blank-separated word after a
// line's last leader dot (the whole line when it has none) made only of
// digits and of the letters a digit is read as in an unseen face, those
// letters taken for their digits. The layout must keep each number; the
// classifier may still misread one.
std::string NumbersAfterLeaders(const std::string &text) {
  std::string numbers;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t dots = line.rfind('.');
    std::istringstream words(dots == std::string::npos ? line : line.substr(dots + 1));
    std::string word;
    while (words >> word) {
      std::string digits;
      for (char c : word) {
        if (c == 'l' || c == 'I' || c == '|') {
          c = '1';
        } else if (c == 'o' || c == 'O') {
          c = '0';
        }
        if (!isdigit(static_cast<unsigned char>(c))) {
          digits.clear();
          break;
        }
        digits += c;
      }
      numbers += digits;
    }
  }
  return numbers;
}

TEST_F(LegacyPages, ATableOfContentsKeepsEveryNumberInTheLayoutModes) {
  for (const Face &face : kTurnedFaces) {
    SCOPED_TRACE(face.file);
    std::string titles;
    std::string numbers;
    Image pix = ContentsPage(face.file, face.pixel_size, &titles, &numbers);
    ASSERT_NE(pix, nullptr);
    for (PageSegMode psm : {kPsmAuto, kPsmSingleColumn}) {
      const RunResult r = Read(dir_->str(), "leg", kOemLegacyOnly, psm, pix);
      // Every page number, one digit or two, in the entries' order.
      EXPECT_EQ(NumbersAfterLeaders(r.text), Digits(numbers)) << "psm " << psm << "\n" << r.text;
      // And the titles.
      EXPECT_GE(WordAccuracy(titles, r.text), 0.9) << "psm " << psm << "\n" << r.text;
    }
    pix.destroy();
  }
}

// A table of three left-aligned columns of short cells inside a single
// column of prose: the cells' left edges line up as sharply as a column's,
// and the layout must still read the page as one column, paragraph, table
// row by row, paragraph. Read as columns, the table comes out a column at
// a time and around the paragraphs.
struct TablePageCase {
  const char *face;
  int pixel_size;
  int pitch; // from one table column's left edge to the next, 300 dpi
  int rows;
};
const TablePageCase kTablePages[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 38, 450, 5},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 38, 600, 8},
    {"/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", 42, 450, 5},
    {"/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", 42, 600, 8},
};
const char *const kTableRows[][3] = {
    {"Name", "Town", "Trade"},         {"Anna", "Riverside", "baker"},
    {"Thomas", "Hillcrest", "miller"}, {"Maria", "Northgate", "teacher"},
    {"Peter", "Oakfield", "farmer"},   {"Helen", "Stonebridge", "weaver"},
    {"George", "Millbrook", "smith"},  {"Clara", "Westwood", "doctor"},
};

// The case's page, A4 at 300 dpi; before, table and after receive the
// text of the first paragraph, of the table row by row and of the second
// paragraph.
Image TableInProsePage(const TablePageCase &page_case, std::string *before, std::string *table,
                       std::string *after) {
  constexpr int kMargin = 200;
  constexpr int kProseWidth = 1800;
  const std::string face = page_case.face;
  const int size = page_case.pixel_size;
  const int pitch = size * 5 / 4;
  Image page(pixCreate(2480, 3300, 1));
  pixSetResolution(page, 300, 300);
  int baseline = kMargin;
  bool drawn = true;
  auto draw = [&](const std::string &text, int left) {
    drawn = drawn && DrawTextLine(page, {TextRun{face, size, text}}, left, baseline) >= 0;
  };
  auto prose = [&](const char *paragraph, std::string *text) {
    for (const std::string &line : WrapWords(paragraph, face, size, kProseWidth)) {
      draw(line, kMargin);
      *text += line + "\n";
      baseline += pitch;
    }
  };
  before->clear();
  table->clear();
  after->clear();
  prose(kTurnedProse[0], before);
  baseline += pitch;
  for (int row = 0; row < page_case.rows; ++row) {
    for (int column = 0; column < 3; ++column) {
      draw(kTableRows[row][column], kMargin + column * page_case.pitch);
      *table += std::string(kTableRows[row][column]) + (column < 2 ? " " : "\n");
    }
    baseline += pitch * 3 / 2;
  }
  baseline += pitch;
  prose(kTurnedProse[1], after);
  return drawn ? page : Image();
}

// The first count words of text, or the last count when from_end.
std::string EndWords(const std::string &text, size_t count, bool from_end) {
  std::vector<std::string> words = Words(text);
  if (words.size() > count) {
    words.erase(from_end ? words.begin() : words.begin() + count,
                from_end ? words.end() - count : words.end());
  }
  std::string joined;
  for (const std::string &word : words) {
    joined += word + " ";
  }
  return joined;
}

TEST_F(LegacyPages, ATableInsideAColumnReadsRowByRowBetweenItsParagraphs) {
  for (const TablePageCase &page_case : kTablePages) {
    const std::string name = std::filesystem::path(page_case.face).stem().string() + ", pitch " +
                             std::to_string(page_case.pitch) + ", " +
                             std::to_string(page_case.rows) + " rows";
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(page_case.face));
    std::string before;
    std::string table;
    std::string after;
    Image pix = TableInProsePage(page_case, &before, &table, &after);
    ASSERT_NE(pix, nullptr);
    const RunResult r = Read(dir_->str(), "leg", kOemLegacyOnly, kPsmAuto, pix);
    pix.destroy();
    const double error = WordErrorRate(before + table + after, r.text);
    printf("table in prose, %s: word error %.1f%%\n", name.c_str(), 100 * error);
    EXPECT_LE(error, 0.05) << r.text;
    // The reading opens with the first paragraph and closes with the second.
    EXPECT_GE(WordAccuracy(before, EndWords(r.text, Words(before).size(), false)), 0.9) << r.text;
    EXPECT_GE(WordAccuracy(after, EndWords(r.text, Words(after).size(), true)), 0.9) << r.text;
  }
}

INSTANTIATE_TEST_SUITE_P(MinusFourToFourDegrees, TurnedPages,
                         testing::Values(-4.0, -3.5, -3.0, -2.5, -2.0, -1.5, -1.0, -0.5, 0.0, 0.5,
                                         1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0));

} // namespace
} // namespace zorvangel
