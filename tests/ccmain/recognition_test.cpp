// The page road of the engine on the neural-network route: page
// segmentation in the fixed-layout modes and from zone files, the passes
// with their monitor, the language retry, the line recogniser's words, line
// training data and the truth choices of box training.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <allheaders.h>

#include "imagedata.h"
#include "ocrblock.h"
#include "osdetect.h"
#include "pagemodes.h"
#include "pageres.h"
#include "params.h"
#include "polyblk.h"
#include "progress.h"
#include "scoped_temp_dir.h"
#include "tiny_page.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

// Sets a parameter of the engine for one test and puts it back afterwards,
// even when an assertion fails.
class ScopedParam {
 public:
  // The old value is kept as text, so the destructor can put it back through the same SetParam
  // whatever the parameter's type. The engine is held by plain pointer and must outlive this
  // object.
  ScopedParam(Zorvangel *engine, const char *name, const std::string &value)
      : engine_(engine), name_(name) {
    ParamUtils::GetParamAsString(name, engine->params(), &old_);
    EXPECT_TRUE(ParamUtils::SetParam(name, value.c_str(), SPC_NONE, engine->params())) << name;
  }
  ~ScopedParam() { ParamUtils::SetParam(name_.c_str(), old_.c_str(), SPC_NONE, engine_->params()); }

 private:
  Zorvangel *engine_;
  std::string name_;
  std::string old_;
};

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is copied before setenv, which may invalidate the pointer that getenv returned.
  ScopedEnv(const char *name, const std::string &value) : name_(name) {
    const char *old = getenv(name);
    had_ = old != nullptr;
    old_ = had_ ? old : "";
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::string old_;
  // Tells a variable that was unset from one that was set to an empty string; the first is removed
  // again, the second gets its empty value back.
  bool had_ = false;
};

// How often text occurs in printed.
size_t Count(const std::string &printed, const std::string &text) {
  size_t count = 0;
  // The search resumes one character after the last hit, so overlapping hits count too: "aa"
  // occurs twice in "aaa".
  for (size_t at = printed.find(text); at != std::string::npos; at = printed.find(text, at + 1)) {
    ++count;
  }
  return count;
}

// What one page gave: the segmentation result, the recognition result, the
// text of each row (words joined by single spaces) and the words' engines.
struct PageRun {
  // Starts at a value other than 0, so a run that never reached segmentation can't pass for a
  // successful one.
  int segmented = -2;
  bool recognised = false;
  std::vector<std::string> rows;
  // One entry per word in page order, in step with failed. The pointers are borrowed, so the
  // engine must still exist when a test compares or follows them.
  std::vector<const Zorvangel *> engines;
  std::vector<bool> failed;
};

// The usual path through the helpers is Engine, then GivePage, then Run, or ExpectRows for the
// last two together. An engine can read several pages in turn, as GivePage swaps the images and
// Run puts the segmentation mode back.
class RecognitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty return means that the language was not written. The fatal assertion then keeps the
    // test body from running, so no engine tries to load it. The retry test relies on "weak"
    // giving words that are not accepted when a second language is there.
    ASSERT_FALSE(WriteTinyGlyphLanguage(dir_.str(), "tiny").empty());
    ASSERT_FALSE(WriteTinyGlyphLanguage(dir_.str(), "weak", {}, 1.0f).empty());
  }

  // A new engine with the languages, neural network only.
  std::unique_ptr<Zorvangel> Engine(const std::string &languages = "tiny") {
    auto engine = std::make_unique<Zorvangel>();
    ZorvdataManager mgr;
    ::testing::internal::CaptureStderr();
    // Loading output is captured and shown only if loading fails. The capture is closed again
    // before the engine is returned, because gtest allows one stderr capture at a time and several
    // tests open their own.
    const int loaded = engine->init_zorvangel(dir_.str(), "", languages, kOemLstmOnly, nullptr, 0,
                                              nullptr, nullptr, false, &mgr);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, loaded) << printed;
    return engine;
  }

  // Gives the engine the page: binary for layout, original as it came.
  static void GivePage(Zorvangel *engine, Image binary, Image original) {
    // The engine gets clones of both images, so the caller keeps its own handles and destroys them
    // after the run.
    engine->set_pix_original(original.clone());
    Image *slot = engine->pix_binary_address();
    // The slot may still hold the page of an earlier run, as in the tests that loop over pages
    // with one engine; that handle is released before the new one goes in.
    slot->destroy();
    *slot = binary.clone();
  }

  // Segments the page in the mode and recognises it with the monitor.
  static PageRun Run(Zorvangel *engine, int mode, ETEXT_DESC *monitor,
                     const char *image_name = nullptr, int passes = 0) {
    PageRun run;
    // The mode holds until Run returns, which lets the same engine read the next page in another
    // mode.
    ScopedParam psm(engine, "zorvedit_pageseg_mode", std::to_string(mode));
    // Declared before page, and therefore destroyed after the results that are built on it.
    BLOCK_LIST blocks;
    // As the API does: the sub-language engines get the binary image before
    // segmentation, and recognition sees the unsplit image after it.
    engine->PrepareForPageseg();
    run.segmented = engine->SegmentPage(image_name, &blocks, nullptr, nullptr);
    // A negative result ends the run with no rows and recognised still false.
    if (run.segmented < 0) {
      return run;
    }
    engine->PrepareForZorvOCR(&blocks, nullptr, nullptr);
    WERD_CHOICE *previous = nullptr;
    PAGE_RES page(false, &blocks, &previous);
    // With passes at 0 the run goes through to 100; a test that hands in 1 gets the first pass
    // alone.
    run.recognised = engine->recog_all_words(&page, monitor, nullptr, nullptr, passes);
    PAGE_RES_IT it(&page);
    const ROW_RES *row = nullptr;
    for (it.restart_page(); it.word() != nullptr; it.forward()) {
      // A change of row pointer opens a new text row. As row starts null, the first word opens one
      // as well, so back() below has a string to work on.
      if (it.row() != row) {
        row = it.row();
        run.rows.emplace_back();
      } else {
        run.rows.back() += " ";
      }
      const WERD_CHOICE *choice = it.word()->best_choice;
      // A word without a choice shows as "?" and still gets its entry in engines and failed; after
      // a cancelled pass words may be left in that state.
      run.rows.back() += choice != nullptr ? choice->text_string() : "?";
      run.engines.push_back(it.word()->engine);
      run.failed.push_back(it.word()->zorv_failed);
    }
    return run;
  }

  // Segments and recognises the page in the mode with a monitor, and
  // expects it read as rows, the monitor at 100.
  static PageRun ExpectRows(Zorvangel *engine, Image binary, Image original, int mode,
                            const std::vector<std::string> &rows) {
    GivePage(engine, binary, original);
    // A monitor with its defaults has no cancel function and no deadline, so nothing here can stop
    // the passes early.
    ETEXT_DESC monitor;
    PageRun run = Run(engine, mode, &monitor);
    EXPECT_EQ(0, run.segmented);
    EXPECT_TRUE(run.recognised);
    EXPECT_EQ(rows, run.rows);
    EXPECT_EQ(100, monitor.progress);
    return run;
  }

  // gtest builds a new fixture for each test, so the language files and whatever else a test
  // writes here are not shared between tests.
  ScopedTempDir dir_{"passes"};
};

TEST_F(RecognitionTest, LinesReadInBlockAndLineModes) {
  auto engine = Engine();
  for (const TinySamplePage &c : TinySamplePages()) {
    SCOPED_TRACE(c.name);
    // Both images show the same lines and may differ only in depth: layout works on the binary one
    // while the original keeps the sample's depth.
    Image binary = TinyGlyphPage(c.lines, 1);
    Image original = TinyGlyphPage(c.lines, c.depth);
    const PageRun run = ExpectRows(engine.get(), binary, original, c.mode, c.lines);
    // With one language loaded there is no other engine that a word could name.
    for (const Zorvangel *word_engine : run.engines) {
      EXPECT_EQ(engine.get(), word_engine);
    }
    binary.destroy();
    original.destroy();
  }
}

// Layout analysis finds the same lines as the one-block modes, in reading
// order, in every automatic mode that runs without orientation detection.
TEST_F(RecognitionTest, LinesReadInTheAutomaticModes) {
  auto engine = Engine();
  // One engine reads all pages in all four modes, so anything that a page left behind in it and
  // that changed the next result would show up here.
  for (const TinySamplePage &c : TinySamplePages()) {
    for (const int mode : {kPsmAutoOnly, kPsmAuto, kPsmSingleColumn, kPsmSparseText}) {
      SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
      Image binary = TinyGlyphPage(c.lines, 1);
      Image original = TinyGlyphPage(c.lines, c.depth);
      ExpectRows(engine.get(), binary, original, mode, c.lines);
      binary.destroy();
      original.destroy();
    }
  }
}

// Orientation-only pages run detection after layout's first steps and
// then stop: no blocks. Here the detection engine finds too few
// characters, so the caller's record keeps what it held.
TEST_F(RecognitionTest, OrientationOnlyModeDetectsAndLeavesNoBlocks) {
  auto engine = Engine();
  Image page = TinyGlyphPage({"abc oe"}, 1);
  GivePage(engine.get(), page, page);
  // This engine is never initialised. It is declared before osr, whose charset will point into it,
  // and so outlives the record.
  Zorvangel osd;
  OSResults osr;
  // A mark to recognise the caller's value by: it must still be 3 after detection has given up.
  osr.verdict.orientation = 3;
  ScopedParam psm(engine.get(), "zorvedit_pageseg_mode", std::to_string(kPsmOsdOnly));
  BLOCK_LIST blocks;
  engine->PrepareForPageseg();
  ::testing::internal::CaptureStderr();
  // Giving up on detection is not an error: the result is 0 although there are no blocks.
  EXPECT_EQ(0, engine->SegmentPage(nullptr, &blocks, &osd, &osr));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(blocks.empty());
  EXPECT_NE(log.find("Too few characters. Skipping this page"), std::string::npos) << log;
  EXPECT_EQ(osr.verdict.orientation, 3);
  // The charset is filled in even though the verdict is left alone.
  EXPECT_EQ(osr.charset, &osd.unicharset);
  page.destroy();
}

// Records each progress value that a pass reports with a word's box.
std::vector<int> *g_progress = nullptr;
// The percent is read from the monitor, since the box callback's other arguments carry just the
// box. g_progress must point to a vector for as long as this callback is installed.
bool RecordProgress(ETEXT_DESC *monitor, int, int, int, int) {
  g_progress->push_back(monitor->progress);
  return true;
}

TEST_F(RecognitionTest, WordsSplitByTheRecognizerReplaceThePageWord) {
  // Text ordering sees "ab_oe" as one word; the recogniser reads a space in
  // it and returns two words.
  auto engine = Engine();
  Image page = TinyGlyphPage({"ab_oe cab"}, 1);
  const PageRun run = ExpectRows(engine.get(), page, page, kPsmSingleLine, {"ab oe cab"});
  // The row text can't tell two words from one word with a space in it. The engine list has one
  // entry per word, so ab, oe and cab must give 3.
  EXPECT_EQ(3u, run.engines.size());
  page.destroy();
}

// The band of the first line of a page, as the word route would cut it:
// a page that the whole-page modes take as one word image.
Image FirstLineBand(Image page) {
  // The band starts kTinyCutAbove over the glyphs and ends kTinyCutBelow under them, hence the
  // three terms of its height. The caller destroys the returned image.
  Box *band = boxCreate(0, TinyLineTop(0) - kTinyCutAbove, pixGetWidth(page),
                        kTinyCutAbove + kTinyGlyphHeight + kTinyCutBelow);
  Image cut = pixClipRectangle(page, band, nullptr);
  boxDestroy(&band);
  return cut;
}

TEST_F(RecognitionTest, OtherFixedLayoutModes) {
  struct Case {
    const char *name;
    int mode;
    Image page;
    std::vector<std::string> rows;
  };
  Image line = TinyGlyphPage({"ab_oe_cab"}, 1);
  Image single = TinyGlyphPage({"c"}, 1);
  Image plain = TinyGlyphPage({"abc oe cab"}, 1);
  // The cases own their images: the two bands are new ones, and single is cloned because the test
  // destroys its own handle at the end.
  const std::vector<Case> cases = {
      {"single word: the whole page", kPsmSingleWord, FirstLineBand(line), {"ab oe cab"}},
      {"raw line: the whole page", kPsmRawLine, FirstLineBand(line), {"ab oe cab"}},
      {"single character", kPsmSingleChar, single.clone(), {"c"}},
  };
  auto engine = Engine();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRows(engine.get(), c.page, c.page, c.mode, c.rows);
    // The case is const, so its image is released through a copy of the handle, once per case and
    // after the engine has been given its clones.
    Image page = c.page;
    page.destroy();
  }
  // Vertical text: the page is segmented and recognised to the end (the
  // glyph model reads no turned glyphs).
  Image turned(pixRotateOrth(plain, 1));
  GivePage(engine.get(), turned, turned);
  ETEXT_DESC monitor;
  // Run is called directly because there is no row text to expect from turned glyphs; what counts
  // is that the passes finish.
  const PageRun run = Run(engine.get(), kPsmSingleBlockVertText, &monitor);
  EXPECT_EQ(0, run.segmented);
  EXPECT_TRUE(run.recognised);
  EXPECT_EQ(100, monitor.progress);
  turned.destroy();
  line.destroy();
  single.destroy();
  plain.destroy();
}

TEST_F(RecognitionTest, ProgressPerWordThenHundred) {
  auto engine = Engine();
  const std::vector<std::string> lines = {"ab oe ca bo ec", "ba eo ac ob ce"};
  Image page = TinyGlyphPage(lines, 1);
  GivePage(engine.get(), page, page);
  std::vector<int> progress;
  // The recorder writes through this pointer without a check, so it is set before the callback can
  // run and cleared before the local vector goes away.
  g_progress = &progress;
  ETEXT_DESC monitor;
  monitor.box_callback = &RecordProgress;
  const PageRun run = Run(engine.get(), kPsmSingleBlock, &monitor);
  g_progress = nullptr;
  EXPECT_EQ(lines, run.rows);
  // The values fit 70 * i / n for word i of n: with ten words the first reports 0, the second 7
  // and the last 63. The 100 is set after the passes and does not come through the box callback.
  EXPECT_EQ((std::vector<int>{0, 7, 14, 21, 28, 35, 42, 49, 56, 63}), progress);
  EXPECT_EQ(100, monitor.progress);
  page.destroy();
}

struct CancelRecord {
  int calls = 0;
  int words = -1;
};

bool CancelAtOnce(void *target, int words) {
  // The target is cast without a check, so a monitor that uses this function must have its
  // cancel_target point to a CancelRecord.
  auto *record = static_cast<CancelRecord *>(target);
  ++record->calls;
  record->words = words;
  return true;
}

TEST_F(RecognitionTest, CancelAndDeadlineStopThePass) {
  auto engine = Engine();
  Image page = TinyGlyphPage({"abc oe"}, 1);
  GivePage(engine.get(), page, page);
  {
    SCOPED_TRACE("cancel");
    CancelRecord record;
    ETEXT_DESC monitor;
    monitor.cancel = &CancelAtOnce;
    monitor.cancel_target = &record;
    const PageRun run = Run(engine.get(), kPsmSingleLine, &monitor);
    EXPECT_FALSE(run.recognised);
    // The first answer is true, so the pass asks once and stops before progress has moved from 0.
    EXPECT_EQ(1, record.calls);
    EXPECT_EQ(2, record.words) << "the callback gets the pass's word count";
    EXPECT_EQ(0, monitor.progress);
    ASSERT_EQ(2u, run.failed.size()) << "no clean-up after a cancel";
    EXPECT_TRUE(run.failed[0]);
    EXPECT_TRUE(run.failed[1]);
  }
  {
    SCOPED_TRACE("deadline passed");
    ETEXT_DESC monitor;
    // Any value but 0 counts as a deadline, and 1 ns on the steady clock has long gone by.
    monitor.deadline = 1;
    EXPECT_FALSE(Run(engine.get(), kPsmSingleLine, &monitor).recognised);
  }
  {
    SCOPED_TRACE("no deadline");
    ETEXT_DESC monitor;
    monitor.deadline = 0;
    const PageRun run = Run(engine.get(), kPsmSingleLine, &monitor);
    EXPECT_TRUE(run.recognised);
    EXPECT_EQ((std::vector<std::string>{"abc oe"}), run.rows);
  }
  page.destroy();
}

TEST_F(RecognitionTest, PassOneOnlyAndEmptyPage) {
  auto engine = Engine();
  Image page = TinyGlyphPage({"abc oe"}, 1);
  GivePage(engine.get(), page, page);
  ETEXT_DESC monitor;
  // The last argument limits the run to pass 1. Its second and last word reports 70 * 1 / 2 = 35,
  // and the monitor is left there.
  PageRun run = Run(engine.get(), kPsmSingleLine, &monitor, nullptr, 1);
  EXPECT_TRUE(run.recognised);
  EXPECT_EQ((std::vector<std::string>{"abc oe"}), run.rows);
  EXPECT_EQ(35, monitor.progress) << "pass 1 only: no final 100";
  page.destroy();

  // pixCreate clears the pixels, which for a 1-bit image means white, so there is no ink to find.
  // A page without words still counts as recognised.
  Image blank(pixCreate(200, 100, 1));
  GivePage(engine.get(), blank, blank);
  ETEXT_DESC empty_monitor;
  run = Run(engine.get(), kPsmSingleBlock, &empty_monitor);
  EXPECT_EQ(0, run.segmented);
  EXPECT_TRUE(run.recognised);
  EXPECT_TRUE(run.rows.empty());
  EXPECT_EQ(100, empty_monitor.progress);
  blank.destroy();
}

// Gives the word a best choice of the text, spaces as the space character.
void GiveChoice(WERD_RES *word, const UNICHARSET &set, const std::string &text) {
  // One unichar per char, so the text must be plain ASCII. An empty text gives a choice of length
  // 0, which is not the same as having no choice. The choice isn't deleted here, as
  // LogNewCookedChoice hands it to the word.
  auto *choice = new WERD_CHOICE(&set, static_cast<int>(text.size()));
  for (char c : text) {
    const UNICHAR_ID id =
        c == ' ' ? UNICHARSET::UNICHAR_SPACE : set.unichar_to_id(std::string(1, c).c_str());
    choice->append_unichar_id(id, 1, 1.0f, -1.0f);
  }
  word->LogNewCookedChoice(1, false, choice);
}

// Gives the page's words, in order, the choices ("-" for none); returns the
// number of words on the page.
size_t GiveChoices(PAGE_RES *page_res, const UNICHARSET &set,
                   const std::vector<std::string> &choices) {
  PAGE_RES_IT it(page_res);
  size_t w = 0;
  // The count runs on past the end of choices, so a caller comparing it with the number of choices
  // also notices a page with too many words.
  for (it.restart_page(); it.word() != nullptr; it.forward(), ++w) {
    if (w < choices.size() && choices[w] != "-") {
      GiveChoice(it.word(), set, choices[w]);
    }
  }
  return w;
}

TEST_F(RecognitionTest, WordsWithoutTextGoAfterThePasses) {
  // Passes selector 3 runs no pass here: only the clean-up.
  struct Case {
    const char *name;
    PolyBlockType block_type;         // PBT_UNKNOWN: no polygon
    std::vector<std::string> choices; // "-" for no choice
    std::string kept;
  };
  // Each case has one choice per word of the page. A word of nothing but spaces goes from text
  // blocks but stays in an image block, where "ab" and " " join to "ab ".
  const std::vector<Case> cases = {
      {"text block", PBT_UNKNOWN, {"ab", "  ", "-"}, "ab"},
      {"flowing text polygon", PBT_FLOWING_TEXT, {"  ", "oe", ""}, "oe"},
      {"image block keeps its space words", PBT_FLOWING_IMAGE, {"ab", " ", "-"}, "ab "},
  };
  auto engine = Engine();
  const std::vector<std::string> lines = {"ab oe ca"};
  Image page = TinyGlyphPage(lines, 1);
  GivePage(engine.get(), page, page);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedParam psm(engine.get(), "zorvedit_pageseg_mode", "7");
    BLOCK_LIST blocks;
    ASSERT_EQ(0, engine->SegmentPage(nullptr, &blocks, nullptr, nullptr));
    BLOCK_IT b_it(&blocks);
    // The polygon is put on after segmentation, so the three cases start from the same layout and
    // differ in block type alone. It has the shape of the block's own bounding box.
    if (c.block_type != PBT_UNKNOWN) {
      b_it.data()->pdblk.set_poly_block(
          new POLY_BLOCK(b_it.data()->pdblk.bounding_box(), c.block_type));
    }
    WERD_CHOICE *previous = nullptr;
    PAGE_RES page_res(false, &blocks, &previous);
    // Fatal on a mismatch, because with another number of words the choices would land on the
    // wrong ones.
    ASSERT_EQ(c.choices.size(), GiveChoices(&page_res, engine->unicharset, c.choices));
    ETEXT_DESC monitor;
    EXPECT_TRUE(engine->recog_all_words(&page_res, &monitor, nullptr, nullptr, 3));
    EXPECT_EQ(100, monitor.progress);
    std::string kept;
    PAGE_RES_IT it(&page_res);
    for (it.restart_page(); it.word() != nullptr; it.forward()) {
      // best_choice is read without a null check: the clean-up must have left no word without a
      // choice, in the image block either.
      kept += it.word()->best_choice->text_string();
    }
    EXPECT_EQ(c.kept, kept);
  }
  page.destroy();
}

TEST_F(RecognitionTest, AnEmptyLastWordLeavesItsLineEndToTheWordBefore) {
  // The UNLV text breaks lines at words flagged as the last of their line.
  struct Case {
    const char *name;
    std::vector<std::string> choices; // per row; "-" for no choice
    std::vector<std::string> kept;    // per row left
  };
  // The page has two words in each of two rows, so the first two choices belong to the first row
  // and the last two to the second. A row that loses both its words disappears from the result.
  const std::vector<Case> cases = {
      {"empty last word", {"ab", "", "ca", "ab"}, {"ab", "ca ab"}},
      {"last word without a choice", {"ab", "-", "ca", "ab"}, {"ab", "ca ab"}},
      {"empty first word", {"", "oe", "ca", "ab"}, {"oe", "ca ab"}},
      {"empty line", {"", "-", "ca", "ab"}, {"ca ab"}},
  };
  auto engine = Engine();
  Image page = TinyGlyphPage({"ab oe", "ca ab"}, 1);
  GivePage(engine.get(), page, page);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedParam psm(engine.get(), "zorvedit_pageseg_mode", "6");
    BLOCK_LIST blocks;
    ASSERT_EQ(0, engine->SegmentPage(nullptr, &blocks, nullptr, nullptr));
    WERD_CHOICE *previous = nullptr;
    PAGE_RES page_res(false, &blocks, &previous);
    ASSERT_EQ(c.choices.size(), GiveChoices(&page_res, engine->unicharset, c.choices));
    // The monitor may be null; the run then reports no progress and can't be cancelled.
    EXPECT_TRUE(engine->recog_all_words(&page_res, nullptr, nullptr, nullptr, 3));
    std::vector<std::string> kept;
    PAGE_RES_IT it(&page_res);
    for (it.restart_page(); it.word() != nullptr; it.forward()) {
      if (it.row() != it.prev_row()) {
        kept.emplace_back();
      } else {
        kept.back() += " ";
      }
      kept.back() += it.word()->best_choice->text_string();
      // The flag must sit on exactly those words that are followed by another row. With "ab", "",
      // "ca", "ab" the second word goes, so the first "ab" has to take over the mark it did not
      // have before.
      EXPECT_EQ(it.word()->word->flag(W_EOL), it.row() != it.next_row())
          << it.word()->best_choice->text_string();
    }
    EXPECT_EQ(c.kept, kept);
  }
  page.destroy();
}

TEST_F(RecognitionTest, OtherLanguageTriedWhenTheFirstIsNotAcceptable) {
  const std::vector<std::string> lines = {"abc oe cab"};
  Image page = TinyGlyphPage(lines, 1);
  // The page read with the languages, with the retry's debug lines.
  auto read = [&](const std::string &languages, std::string *printed) {
    auto engine = Engine(languages);
    GivePage(engine.get(), page, page);
    ScopedParam debug(engine.get(), "multilang_debug_level", "1");
    ::testing::internal::CaptureStderr();
    const PageRun run = Run(engine.get(), kPsmSingleLine, nullptr);
    *printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines, run.rows);
    // The engine goes back together with the run, whose word engines point to it or to its
    // sub-languages. Moving the unique_ptr leaves the engine at its address, so debug can still
    // restore the parameter as the lambda returns.
    return std::make_pair(std::move(engine), run);
  };
  std::string printed;
  {
    SCOPED_TRACE("one language: no retry");
    read("weak", &printed);
    // Three words, one try each.
    EXPECT_EQ(3u, Count(printed, "Trying word using lang weak, oem 1\n")) << printed;
  }
  {
    SCOPED_TRACE("a sure second language takes over");
    auto result = read("weak+tiny", &printed);
    ASSERT_EQ(1u, result.first->sub_langs().size());
    // Taken from the returned engine, which result keeps alive during the comparison.
    const Zorvangel *second = result.first->sub_langs()[0].get();
    for (const Zorvangel *word_engine : result.second.engines) {
      EXPECT_EQ(second, word_engine);
    }
    // The first word tries both; the next ones start with the winner.
    EXPECT_EQ(1u, Count(printed, "Trying word using lang weak, oem 1\n")) << printed;
    // One try for the first word after "weak" and one for each of the two others makes 3, against
    // a single try of "weak".
    EXPECT_EQ(3u, Count(printed, "Trying word using lang tiny, oem 1\n")) << printed;
  }
  page.destroy();
}

TEST_F(RecognitionTest, ReturnedWordsAreFinished) {
  auto engine = Engine();
  PointerVector<WERD_RES> words;
  // A word of two fake blobs with a choice of two characters.
  C_BLOB_LIST blobs;
  C_BLOB_IT b_it(&blobs);
  b_it.add_to_end(C_BLOB::FakeBlob(TBOX(0, 0, 10, 20)));
  b_it.add_to_end(C_BLOB::FakeBlob(TBOX(12, 0, 22, 20)));
  auto *page_word = new WERD(&blobs, 1, nullptr);
  auto *res = new WERD_RES(page_word);
  res->combination = true; // owns its page word
  const UNICHARSET &set = engine->unicharset;
  auto *choice = new WERD_CHOICE(&set, 2);
  choice->append_unichar_id(set.unichar_to_id("a"), 1, 0.5f, -1.0f);
  choice->append_unichar_id(set.unichar_to_id("b"), 1, 0.5f, -1.0f);
  choice->set_certainty(-1.0f);
  res->LogNewCookedChoice(1, false, choice);
  res->space_certainty = -2.0f;
  words.push_back(res);
  // Shares the page word with res without owning it, and has no choice, which makes it the failing
  // case.
  words.push_back(new WERD_RES(page_word));
  engine->SearchWords(&words);
  // The lower of the two certainties counts: -14 is seven times the space certainty of -2, while
  // the choice's own -1 would have given -7.
  EXPECT_FLOAT_EQ(-14.0f, res->best_choice->certainty());
  EXPECT_TRUE(res->done);
  EXPECT_FALSE(res->zorv_failed);
  EXPECT_EQ(engine.get(), res->engine);
  // One blob per character. The box word and the reject map below must have the same length of 2,
  // so that an index means the same character in all of them.
  EXPECT_EQ((std::vector<int>{1, 1}), res->best_state);
  ASSERT_NE(nullptr, res->box_word);
  EXPECT_EQ(2u, res->box_word->length());
  EXPECT_EQ(2, res->reject_map.length());
  // A returned word without a choice is faked, not dropped.
  EXPECT_TRUE(words[1]->zorv_failed);
  EXPECT_NE(nullptr, words[1]->best_choice);
  // Lets go of the shared page word before words frees its entries, since res owns it and may be
  // freed first.
  words[1]->word = nullptr;
}

// Writes text to a file.
void WriteFile(const std::string &path, const std::string &text) {
  // The stream closes when the function returns, so the file is complete before an engine opens
  // it. An existing file is overwritten.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST_F(RecognitionTest, ZoneFileOfTheImageNameAsItsFolderHoldsIt) {
  auto engine = Engine();
  const std::vector<std::string> lines = {"abc oe", "cab ee"};
  Image page = TinyGlyphPage(lines, 1);
  GivePage(engine.get(), page, page);
  // The folder's name has a dot in it. For "dir.v2/page", which has no extension, a cut at the
  // last dot of the whole path would lead to "dir.uzn".
  std::filesystem::create_directory(dir_.Path("dir.v2"));
  const int width = pixGetWidth(page);
  // The right zone holds the second line; a decoy beside the folder, named
  // as a cut at the folder's dot would name it, holds the first.
  const std::string second_line = std::to_string(TinyLineTop(1) - 4);
  // The numbers are left, top, width and height. The zone starts 4 pixels above the second line,
  // so with 8 added to its height it ends kTinyCutBelow + 4 below the glyphs.
  WriteFile(dir_.Path("dir.v2/page.uzn"), "0 " + second_line + " " + std::to_string(width) + " " +
                                              std::to_string(kTinyGlyphHeight + 8 + kTinyCutBelow) +
                                              " Text\n");
  WriteFile(dir_.Path("dir.uzn"), "0 0 " + std::to_string(width) + " " +
                                      std::to_string(kTinyGlyphHeight + 16) + " Text\n");
  for (const char *name : {"dir.v2/page", "dir.v2/page.png"}) {
    SCOPED_TRACE(name);
    const std::string image_name = dir_.Path(name);
    // Any fixed-layout mode reads the zone file and orders it as a block.
    const PageRun run = Run(engine.get(), kPsmSingleLine, nullptr, image_name.c_str());
    EXPECT_EQ(0, run.segmented);
    // Text tells which zone file was used: the decoy would give the first line, and reading no
    // zone file at all would give both.
    EXPECT_EQ((std::vector<std::string>{"cab ee"}), run.rows);
  }
  // The automatic modes that try a zone file order its zones as one block
  // each, without layout analysis; osd_only included.
  for (const int mode : {kPsmOsdOnly, kPsmSingleColumn, kPsmSparseText, kPsmSparseTextOsd}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const std::string image_name = dir_.Path("dir.v2/page.png");
    const PageRun run = Run(engine.get(), mode, nullptr, image_name.c_str());
    EXPECT_EQ(0, run.segmented);
    EXPECT_EQ((std::vector<std::string>{"cab ee"}), run.rows);
  }
  {
    SCOPED_TRACE("automatic modes ignore the zone file and run layout analysis");
    const std::string image_name = dir_.Path("dir.v2/page.png");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0, Run(engine.get(), kPsmAuto, nullptr, image_name.c_str()).segmented);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The rows aren't compared here; that the log says nothing of a zone file is the evidence that
    // it was left alone.
    EXPECT_EQ(log.find("UZN file"), std::string::npos) << log;
  }
  page.destroy();
}

TEST_F(RecognitionTest, CircleAroundAWordIsRemoved) {
  auto engine = Engine();
  // One word in a ring, on a page wide enough to leave the ring whole.
  const std::vector<std::string> lines = {"", "   cab"};
  Image page = TinyGlyphPage(lines, 1);
  // The word fills glyph places 3 to 5, so its middle lies halfway between the left edges of
  // places 3 and 6.
  const int cx = TinyGlyphLeft(3) + (TinyGlyphLeft(6) - TinyGlyphLeft(3)) / 2;
  const int cy = TinyLineTop(1) + kTinyGlyphHeight / 2;
  // The page is copied to (20, 20) on an image 40 pixels larger each way. That gives a margin of
  // 20 on all sides, and it is why 20 is taken off along with the centre below.
  Image ringed(pixCreate(pixGetWidth(page) + 40, pixGetHeight(page) + 40, 1));
  pixRasterop(ringed, 20, 20, pixGetWidth(page), pixGetHeight(page), PIX_SRC, page, 0, 0);
  for (int y = 0; y < pixGetHeight(ringed); ++y) {
    for (int x = 0; x < pixGetWidth(ringed); ++x) {
      const int dx = x - cx - 20;
      const int dy = y - cy - 20;
      const int r2 = dx * dx + dy * dy;
      // Squared distances avoid a root: the ring takes radii 56 to 59, that is r2 from 3136 to
      // 3481. A pixel 57 to the right of the centre has 3249 and is set.
      if (r2 >= 56 * 56 && r2 <= 59 * 59) {
        pixSetPixel(ringed, x, y, 1);
      }
    }
  }
  GivePage(engine.get(), ringed, ringed);
  const PageRun run = Run(engine.get(), kPsmCircleWord, nullptr);
  EXPECT_EQ(0, run.segmented);
  EXPECT_EQ((std::vector<std::string>{"cab"}), run.rows);
  page.destroy();
  ringed.destroy();
}

TEST_F(RecognitionTest, BoxFileLinesBecomeTrainingData) {
  auto engine = Engine();
  const std::vector<std::string> lines = {"abc oe", "cab"};
  Image page = TinyGlyphPage(lines, 1);
  GivePage(engine.get(), page, page);
  const std::string image_name = dir_.Path("page.png");
  WriteFile(dir_.Path("page.box"), TinyPageBoxes(lines, pixGetHeight(page), 0));
  BLOCK_LIST blocks;
  {
    // The mode is needed for segmentation alone and is put back before training starts.
    ScopedParam psm(engine.get(), "zorvedit_pageseg_mode", "6");
    ASSERT_EQ(0, engine->SegmentPage(nullptr, &blocks, nullptr, nullptr));
  }
  const std::string base = dir_.Path("out");
  ASSERT_TRUE(engine->TrainLineRecognizer(image_name.c_str(), base, &blocks));
  DocumentData document("check");
  ASSERT_TRUE(document.LoadDocument((base + ".lstmf").c_str(), 0, 0, nullptr));
  // A text line becomes a page of the training document, so two lines make two pages.
  ASSERT_EQ(2, document.PageCount());
  std::vector<std::string> texts;
  for (int p = 0; p < 2; ++p) {
    const ImageData *line = document.GetPage(p);
    ASSERT_NE(nullptr, line);
    std::string text;
    for (const std::string &box_text : line->box_texts()) {
      // No tab may come through as a box text. Spaces between words have no box text either, so
      // "abc oe" is joined to "abcoe".
      EXPECT_NE("\t", box_text);
      text += box_text;
    }
    texts.push_back(text);
    // Boxes are relative to the padded line image.
    ASSERT_FALSE(line->boxes().empty());
    EXPECT_EQ(TBOX(kWordImagePadding, kWordImagePadding, kWordImagePadding + kTinyGlyphWidth,
                   kWordImagePadding + kTinyGlyphHeight),
              line->boxes()[0]);
    Image piece = line->GetPix();
    ASSERT_NE(nullptr, piece);
    EXPECT_EQ(kTinyGlyphHeight + 2 * kWordImagePadding, pixGetHeight(piece));
    // GetPix hands over an image that the caller has to destroy, unlike line, which still belongs
    // to the document.
    piece.destroy();
  }
  // Sorted so that the comparison does not depend on the order of the lines in the file.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ((std::vector<std::string>{"abcoe", "cab"}), texts);

  // A later page adds its lines to the file of the earlier ones.
  {
    ScopedParam later(engine.get(), "applybox_page", "1");
    const std::string second_image = dir_.Path("second.png");
    // The last argument goes from 0 to 1 together with applybox_page, so these boxes belong to the
    // page that is now asked for.
    WriteFile(dir_.Path("second.box"), TinyPageBoxes({"ee"}, pixGetHeight(page), 1));
    ASSERT_TRUE(engine->TrainLineRecognizer(second_image.c_str(), base, &blocks));
    DocumentData both("check");
    ASSERT_TRUE(both.LoadDocument((base + ".lstmf").c_str(), 0, 0, nullptr));
    // The two lines of the first page and the one added here.
    EXPECT_EQ(3, both.PageCount());
  }
  // Without the earlier file, failure.
  {
    // With a page number other than 0 the earlier lines are read first, and under this base name
    // there is no file to read them from.
    ScopedParam later(engine.get(), "applybox_page", "1");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(engine->TrainLineRecognizer(image_name.c_str(), dir_.Path("none"), &blocks));
    EXPECT_NE(std::string::npos,
              ::testing::internal::GetCapturedStderr().find("Failed to read training data from " +
                                                            dir_.Path("none") + ".lstmf!\n"));
  }
  ::testing::internal::CaptureStderr();
  // applybox_page is back at its old value, so this failure comes from the image having no box
  // file.
  EXPECT_FALSE(engine->TrainLineRecognizer(dir_.Path("nobox.png").c_str(), base, &blocks));
  EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find(
                                   "Failed to read boxes from " + dir_.Path("nobox.png") + "\n"));
  page.destroy();
}

TEST_F(RecognitionTest, TruthChoicesReplaceTheWordsChoices) {
  auto engine = Engine();
  const std::vector<std::string> lines = {"abc oe"};
  Image page = TinyGlyphPage(lines, 1);
  GivePage(engine.get(), page, page);
  ScopedParam psm(engine.get(), "zorvedit_pageseg_mode", "7");
  BLOCK_LIST blocks;
  ASSERT_EQ(0, engine->SegmentPage(nullptr, &blocks, nullptr, nullptr));
  WERD_CHOICE *previous = nullptr;
  PAGE_RES page_res(false, &blocks, &previous);
  // The words are recognised first, so that there are choices for the truth to replace.
  ASSERT_TRUE(engine->recog_all_words(&page_res, nullptr, nullptr, nullptr, 0));
  PAGE_RES_IT it(&page_res);
  // One list per word and one text per character. The expected ids show the rules: "x", which the
  // language lacks, and the empty text become INVALID_UNICHAR_ID, and of "e 1 2 3 4 0" just the
  // part before the first space counts.
  const std::vector<std::vector<std::string>> truths = {{"o", "o", "x"}, {"e 1 2 3 4 0", ""}};
  int w = 0;
  for (it.restart_page(); it.word() != nullptr; it.forward(), ++w) {
    // Fatal, because a third word would index past the end of truths.
    ASSERT_LT(w, 2);
    it.word()->correct_text = truths[w];
    it.word()->best_state.assign(truths[w].size(), 1);
    // The first character spans two blobs and the others one, so a state copied from the wrong
    // place or filled with ones shows up in the check below.
    it.word()->best_state[0] = 2;
  }
  engine->CorrectClassifyWords(&page_res);
  const UNICHARSET &set = engine->unicharset;
  const std::vector<std::vector<UNICHAR_ID>> ids = {
      {set.unichar_to_id("o"), set.unichar_to_id("o"), INVALID_UNICHAR_ID},
      {set.unichar_to_id("e"), INVALID_UNICHAR_ID}};
  w = 0;
  for (it.restart_page(); it.word() != nullptr; it.forward(), ++w) {
    const WERD_RES *word = it.word();
    ASSERT_NE(nullptr, word->best_choice);
    ASSERT_NE(nullptr, word->raw_choice);
    // The truth stands alone: none of the recogniser's alternatives is left beside it.
    EXPECT_EQ(1, word->best_choices.length());
    ASSERT_EQ(ids[w].size(), word->best_choice->length());
    for (unsigned i = 0; i < ids[w].size(); ++i) {
      EXPECT_EQ(ids[w][i], word->best_choice->unichar_id(i));
      EXPECT_EQ(ids[w][i], word->raw_choice->unichar_id(i));
      EXPECT_EQ(i == 0 ? 2 : 1, word->best_choice->state(i));
    }
    EXPECT_FLOAT_EQ(0.0f, word->best_choice->rating());
    EXPECT_FLOAT_EQ(0.0f, word->best_choice->certainty());
  }
  page.destroy();
}

TEST_F(RecognitionTest, TestPointOnlyWhenAsked) {
  auto engine = Engine();
  C_BLOB_LIST blobs;
  C_BLOB_IT(&blobs).add_to_end(C_BLOB::FakeBlob(TBOX(10, 10, 30, 20)));
  auto *werd = new WERD(&blobs, 1, nullptr);
  WERD_RES res(werd);
  res.combination = true;
  // The blob's box runs from 10 to 30 across and from 10 to 20 up. The point (30, 15) lies right
  // on its edge and must count as inside; x at 31, tried at the end, is just outside.
  ScopedParam x(engine.get(), "test_pt_x", "30");
  ScopedParam y(engine.get(), "test_pt_y", "15");
  ScopedParam rej(engine.get(), "zorvedit_rejection_debug", "1");
  {
    SCOPED_TRACE("test point off");
    EXPECT_FALSE(engine->check_debug_pt(&res, 0));
    EXPECT_TRUE(engine->zorvedit_rejection_debug) << "nothing changes while it is off";
  }
  ScopedParam on(engine.get(), "test_pt", "1");
  ::testing::internal::CaptureStderr();
  // The location selects the heading that is printed, here the end of pass 2. The word has no
  // choice, so the report must cope with a null one.
  EXPECT_TRUE(engine->check_debug_pt(&res, 50));
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, printed.find("\n\nTESTWD::classify_word_pass2 - END")) << printed;
  EXPECT_NE(std::string::npos,
            printed.find("null best choice\nZorv Accepted: FALSE\nDone flag: FALSE\n\n"));
  EXPECT_TRUE(engine->zorvedit_rejection_debug);
  EXPECT_EQ(2, engine->debug_x_ht_level);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(engine->check_debug_pt(&res, -1));
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr()) << "a negative location prints nothing";
  // The negative location on the same word turns the rejection debug off again, although the point
  // still matches.
  EXPECT_FALSE(engine->zorvedit_rejection_debug);
  // Saves the 30 that x had set. The two are undone in reverse order, so the engine ends up with
  // the value from before the test.
  ScopedParam away(engine.get(), "test_pt_x", "31");
  EXPECT_FALSE(engine->check_debug_pt(&res, 50));
  EXPECT_EQ(0, engine->debug_x_ht_level);
}

TEST_F(RecognitionTest, TargetWordsAndTheirConfiguration) {
  auto engine = Engine();
  const TBOX target(0, 0, 100, 20);
  const TBOX inside(10, 5, 40, 15);
  const TBOX far_away(500, 500, 600, 520);
  {
    SCOPED_TRACE("no word configuration");
    // In pass 1 even a word outside the target is to be processed; pass 2 takes just the words
    // that meet it.
    EXPECT_TRUE(engine->ProcessTargetWord(far_away, target, nullptr, 1));
    EXPECT_FALSE(engine->ProcessTargetWord(far_away, target, nullptr, 2));
    EXPECT_TRUE(engine->ProcessTargetWord(inside, target, nullptr, 2));
  }
  // The saved settings go to a file of the engine's own in the temporary
  // folder; a user's file of the old name in the working folder stays.
  ScopedTempDir temp("passes_tmp");
  // Set before the first word with a configuration arrives, so that the settings are saved in this
  // folder, where the test can look for the file.
  ScopedEnv tmpdir("TMPDIR", temp.str());
  // The working folder belongs to the whole process and has to be put back. The checks up to that
  // point are EXPECTs, which carry on after a failure, so the line that restores it is reached.
  const std::filesystem::path old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  WriteFile("tempconfigdata.config", "mine\n");
  const std::string config = dir_.Path("word.config");
  WriteFile(config, "multilang_debug_level 3\n");
  // The value 1 is what the engine has to come back to; the word configuration replaces it with 3.
  ScopedParam level(engine.get(), "multilang_debug_level", "1");
  EXPECT_TRUE(engine->ProcessTargetWord(inside, target, config.c_str(), 1));
  EXPECT_EQ(3, engine->multilang_debug_level) << "the word configuration is in force";
  EXPECT_FALSE(std::filesystem::is_empty(temp.path())) << "the saved settings";
  // A second word in the target must not save again: the file would then hold 3, and leaving the
  // target would bring back 3 instead of 1.
  EXPECT_TRUE(engine->ProcessTargetWord(inside, target, config.c_str(), 1));
  EXPECT_EQ(3, engine->multilang_debug_level);
  // Leaving the target is what restores the saved settings and removes their file.
  EXPECT_TRUE(engine->ProcessTargetWord(far_away, target, config.c_str(), 1));
  EXPECT_EQ(1, engine->multilang_debug_level) << "the saved settings are back";
  EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "and their file is gone";
  std::ifstream mine("tempconfigdata.config");
  const std::string content((std::istreambuf_iterator<char>(mine)),
                            std::istreambuf_iterator<char>());
  EXPECT_EQ("mine\n", content);
  std::filesystem::current_path(old_cwd);
  {
    // An engine dropped while a word configuration is in force leaves no
    // file behind.
    auto short_lived = Engine();
    // This engine meets no word outside the target, so its saved settings are still on disk when
    // the scope ends, and removing them falls to its destructor.
    EXPECT_TRUE(short_lived->ProcessTargetWord(inside, target, config.c_str(), 1));
    EXPECT_FALSE(std::filesystem::is_empty(temp.path()));
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));

  // When the settings cannot be saved, nothing stale is read back.
  ScopedEnv missing("TMPDIR", dir_.Path("no_such_folder"));
  ::testing::internal::CaptureStderr();
  // The word configuration is applied even though saving failed. With nothing saved, leaving the
  // target changes nothing and the level stays at 3.
  EXPECT_TRUE(engine->ProcessTargetWord(inside, target, config.c_str(), 1));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, printed.find("Error, failed to open file \"")) << printed;
  EXPECT_EQ(3, engine->multilang_debug_level);
  EXPECT_TRUE(engine->ProcessTargetWord(far_away, target, config.c_str(), 1));
  EXPECT_EQ(3, engine->multilang_debug_level) << "no saved settings to go back to";
}

} // namespace
} // namespace zorvangel
