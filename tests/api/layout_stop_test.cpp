// A caller's monitor reaches layout analysis: the column finder, the image
// regions and the table finder ask it in their long loops, so that a cancel
// or a deadline stops a page that layout alone would keep busy for long.
// A page stopped in layout fails as a page stopped in recognition does.
#include <allheaders.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "baseapi.h"
#include "page_drawer.h"
#include "progress.h"
#include "scoped_temp_dir.h"
#include "tiny_page.h"

namespace zorvangel {
namespace {

// Counts the monitor's cancel questions; answers true from the stop-th on
// (never when stop is 0).
struct CancelRecord {
  int stop = 0;
  int asked = 0;
  int asked_without_words = 0;
};

bool CancelAt(void *target, int words) {
  auto *record = static_cast<CancelRecord *>(target);
  ++record->asked;
  if (words == 0) {
    ++record->asked_without_words;
  }
  return record->stop > 0 && record->asked >= record->stop;
}

class LayoutStop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScopedTempDir("layout_stop");
    ASSERT_FALSE(WriteTinyGlyphLanguage(dir_->str(), "tiny").empty());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    ASSERT_EQ(api_.Init(dir_->str().c_str(), "tiny", kOemLstmOnly), 0);
    api_.SetPageSegMode(kPsmAuto);
  }

  std::string Text() {
    std::unique_ptr<char[]> text(api_.GetUTF8Text());
    return text == nullptr ? "(failed)" : std::string(text.get());
  }

  // Recognises the page set with a deadline of the given milliseconds;
  // the seconds it took, and Recognize's result in *result.
  double SecondsToRecognize(int deadline_ms, int *result) {
    ETEXT_DESC monitor;
    const auto start = std::chrono::steady_clock::now();
    monitor.SetDeadlineAfter(deadline_ms);
    *result = api_.Recognize(&monitor);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  static ScopedTempDir *dir_;
  ZorvBaseAPI api_;
};

ScopedTempDir *LayoutStop::dir_ = nullptr;

// Lines of tiny text above a ruled grid of words, a solid picture, and
// specks over the lower part: layout runs every stage on it.
Image BusyPage() {
  Image text = TinyGlyphPage({"abc cab", "bac abc ab", "cab cab"});
  const int w = pixGetWidth(text);
  const int h = pixGetHeight(text);
  Pix *page = pixCreate(w + 400, h + 500, 1);
  pixSetResolution(page, 300, 300);
  pixRasterop(page, 0, 0, w, h, PIX_SRC, text, 0, 0);
  Image cell = TinyGlyphPage({"ab"});
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      pixRasterop(page, 20 + column * 180, h + 20 + row * 70, pixGetWidth(cell), pixGetHeight(cell),
                  PIX_SRC | PIX_DST, cell, 0, 0);
    }
    pixRasterop(page, 10, h + 15 + row * 70, 540, 2, PIX_SET, nullptr, 0, 0);
  }
  pixRasterop(page, w + 100, 40, 250, 250, PIX_SET, nullptr, 0, 0);
  Speckles specks;
  specks.count = 400;
  specks.top = h + 260;
  specks.width = w + 300;
  specks.height = 200;
  AddSpeckles(page, specks);
  text.destroy();
  cell.destroy();
  return Image(page);
}

TEST_F(LayoutStop, ACancelInLayoutStopsThePageAtEveryStage) {
  Image page = BusyPage();
  // Unstopped, layout asks the monitor many times before the first word.
  api_.SetImage(page);
  CancelRecord unstopped;
  ETEXT_DESC monitor;
  monitor.cancel = &CancelAt;
  monitor.cancel_target = &unstopped;
  ASSERT_EQ(api_.Recognize(&monitor), 0);
  const std::string text = Text();
  const int polls = unstopped.asked_without_words;
  ASSERT_GT(polls, 10);
  ASSERT_GT(unstopped.asked, polls) << "the passes ask with the word count";

  for (int stop : {1, 2, 3, 4, polls / 4, polls / 2, polls - 1, polls}) {
    SCOPED_TRACE("stopped at question " + std::to_string(stop) + " of " + std::to_string(polls));
    api_.SetImage(page);
    CancelRecord record;
    record.stop = stop;
    ETEXT_DESC stopped;
    stopped.cancel = &CancelAt;
    stopped.cancel_target = &record;
    EXPECT_EQ(api_.Recognize(&stopped), -1);
    EXPECT_TRUE(stopped.alive);
    // The stop is final: layout does not ask again, nor does reading the
    // text run the page once more.
    EXPECT_EQ(record.asked, stop);
    EXPECT_EQ(record.asked_without_words, stop);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(record.asked, stop);
    // A new recognition analyses the page afresh and reads all of it.
    EXPECT_EQ(api_.Recognize(nullptr), 0);
    EXPECT_EQ(Text(), text);
  }
  page.destroy();
}

// A page of the size, at 300 dpi, strewn with the specks.
Image SpeckledPage(int width, int height, const Speckles &specks) {
  Pix *pix = pixCreate(width, height, 1);
  pixSetResolution(pix, 300, 300);
  Image page(pix);
  AddSpeckles(page, specks);
  return page;
}

// The same 3300 pixels high.
Image SpeckledPage(int width, const Speckles &specks) {
  return SpeckledPage(width, 3300, specks);
}

// The same of count random 3-pixel specks.
Image SpeckledPage(int width, int count) {
  Speckles specks;
  specks.count = count;
  specks.min_size = 3;
  specks.max_size = 3;
  return SpeckledPage(width, specks);
}

// Fifteen thousand specks keep layout busy for seconds (its image regions
// and table search); a deadline of half a second ends the page soon after.
TEST_F(LayoutStop, ADeadlineStopsASpeckledPageInLayout) {
  Image page = SpeckledPage(2500, 15000);
  api_.SetImage(page);
  constexpr int kDeadline = 500;
  int result = 0;
  const double seconds = SecondsToRecognize(kDeadline, &result);
  EXPECT_EQ(result, -1);
  // Generous for slow builds; the page runs far longer unstopped.
  EXPECT_LT(seconds, kDeadline / 1000.0 + 4.0);
  EXPECT_EQ(Text(), "");
  page.destroy();
}

// Sixty thousand specks on a letter page in single-column mode: image
// finding merges thousands of them into images that span half the page.
// Each merge once took such an image out of every cell and put it back:
// over 30 s of CPU in a release build, four times that with the address
// checks. Now the page takes 3 s, 10 s with those checks; the deadline
// stops the page only when that cost is back, and leaves room for a
// machine loaded twice over.
#if defined(__SANITIZE_THREAD__)
constexpr int kSpeckledPageDeadline = 120000;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kSpeckledPageDeadline = 60000;
#else
constexpr int kSpeckledPageDeadline = 15000;
#endif

TEST_F(LayoutStop, ASpeckledPageReadsInSingleColumnModeWithinSeconds) {
  Image page = SpeckledPage(2550, 60000);
  api_.SetPageSegMode(kPsmSingleColumn);
  api_.SetImage(page);
  ETEXT_DESC monitor;
  monitor.SetDeadlineAfter(kSpeckledPageDeadline);
  EXPECT_EQ(api_.Recognize(&monitor), 0) << "stopped by the deadline";
  EXPECT_EQ(Text(), "");
  page.destroy();
}

// The times the captured log says that layout found no columns.
int EmptyLayouts(const std::string &log) {
  int count = 0;
  for (size_t at = log.find("Empty page!!"); at != std::string::npos;
       at = log.find("Empty page!!", at + 1)) {
    ++count;
  }
  return count;
}

// A page on which layout finds nothing is analysed once: reading its text
// afterwards, as the renderers do, and recognising it again give the same
// empty result without a second analysis, which would run unbounded by the
// first call's deadline and monitor. A new image or rectangle is analysed
// afresh, and so is one whose layout was stopped.
TEST_F(LayoutStop, APageWithoutBlocksIsAnalysedOnce) {
  // Specks as dense as on a letter page of sixty thousand: no columns.
  Pix *pix = pixCreate(1200, 1200, 1);
  pixSetResolution(pix, 300, 300);
  Image page(pix);
  Speckles specks;
  specks.count = 10000;
  specks.min_size = 3;
  specks.max_size = 3;
  AddSpeckles(page, specks);
  api_.SetPageSegMode(kPsmSingleColumn);
  api_.SetImage(page);
  CancelRecord record;
  ETEXT_DESC monitor;
  monitor.cancel = &CancelAt;
  monitor.cancel_target = &record;
  monitor.SetDeadlineAfter(600000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(api_.Recognize(&monitor), 0);
  const int polls = record.asked;
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(api_.Recognize(&monitor), 0);
  EXPECT_EQ(Text(), "");
  std::unique_ptr<char[]> tsv(api_.GetTSVText(0));
  ASSERT_NE(tsv, nullptr);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(EmptyLayouts(log), 1) << log;
  EXPECT_GT(polls, 0);
  EXPECT_EQ(record.asked, polls) << "the second recognition analysed the page again";

  // What clears the page's results makes the next reading analyse it.
  testing::internal::CaptureStderr();
  api_.SetImage(page);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Text(), "");
  api_.SetRectangle(0, 0, 1200, 1200);
  EXPECT_EQ(Text(), "");
  api_.ClearAdaptiveClassifier();
  api_.Clear();
  api_.SetImage(page);
  EXPECT_EQ(Text(), "");
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(EmptyLayouts(log), 3) << log;

  // A stopped layout is not taken for an empty one.
  api_.SetImage(page);
  CancelRecord stop_record;
  stop_record.stop = 1;
  ETEXT_DESC stopping;
  stopping.cancel = &CancelAt;
  stopping.cancel_target = &stop_record;
  testing::internal::CaptureStderr();
  EXPECT_EQ(api_.Recognize(&stopping), -1);
  EXPECT_EQ(api_.Recognize(nullptr), 0);
  EXPECT_EQ(Text(), "");
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(EmptyLayouts(log), 1) << log;
  page.destroy();
}

// Asked once recognition is done, when the monitor reads 100 percent: with
// pass_deadline the deadline is set to a moment past and the answer is no,
// otherwise the answer is yes.
struct AfterRecognition {
  ETEXT_DESC *monitor = nullptr;
  bool pass_deadline = false;
  int asked = 0;
};

bool StopAfterRecognition(void *target, int words) {
  auto *record = static_cast<AfterRecognition *>(target);
  if (record->monitor->progress < 100 || words <= 0) {
    return false;
  }
  ++record->asked;
  if (record->pass_deadline) {
    record->monitor->deadline = ETEXT_DESC::SteadyNow() - 1;
    return false;
  }
  return true;
}

std::vector<std::string> Words(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

// Paragraph detection, the walk after recognition, asks the monitor line
// by line: a cancel or a passed deadline there fails the page, which keeps
// every word it read.
TEST_F(LayoutStop, AStopAfterRecognitionEndsParagraphDetection) {
  Image page = TinyGlyphPage({"abc cab", "bac abc ab", "cab cab", "ab bac"});
  api_.SetImage(page);
  ASSERT_EQ(api_.Recognize(nullptr), 0);
  const std::vector<std::string> words = Words(Text());
  ASSERT_FALSE(words.empty());
  for (bool pass_deadline : {false, true}) {
    SCOPED_TRACE(pass_deadline ? "deadline" : "cancel");
    api_.SetImage(page);
    ETEXT_DESC monitor;
    AfterRecognition record;
    record.monitor = &monitor;
    record.pass_deadline = pass_deadline;
    monitor.cancel = &StopAfterRecognition;
    monitor.cancel_target = &record;
    EXPECT_EQ(api_.Recognize(&monitor), -1);
    // The first question after recognition stops it, or sets the deadline
    // that the next one finds passed.
    EXPECT_EQ(record.asked, 1);
    EXPECT_EQ(Words(Text()), words);
    // A new recognition reads the page whole again.
    EXPECT_EQ(api_.Recognize(nullptr), 0);
    EXPECT_EQ(Words(Text()), words);
  }
  page.destroy();
}

// The thread's processor time at each question to the monitor, from the
// start of the page (processor time, so that a busy machine that holds the
// thread back does not lengthen a stretch); answers stop at the first
// question with words, that is at the first word of recognition, so that a
// run covers layout alone.
int64_t ThreadNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct QuestionTimes {
  int64_t start = 0;
  std::vector<int64_t> asked;
};

bool StopAtFirstWord(void *target, int words) {
  auto *record = static_cast<QuestionTimes *>(target);
  record->asked.push_back(ThreadNanoseconds());
  return words > 0;
}

// The questions of a read of the page that stops at its first word.
QuestionTimes QuestionTimesToFirstWord(ZorvBaseAPI &api, Pix *page) {
  api.SetImage(page);
  QuestionTimes record;
  ETEXT_DESC monitor;
  monitor.cancel = &StopAtFirstWord;
  monitor.cancel_target = &record;
  record.start = ThreadNanoseconds();
  EXPECT_EQ(api.Recognize(&monitor), -1);
  return record;
}

// The longest stretch without a question as a share of layout, in the
// thread's processor time, over reads of the page that stop at its first
// word. A loaded machine only ever lengthens the thread's time (its
// caches and its core are shared), and now one stretch, now another:
// each stretch and layout are taken at their least over the reads.
double LeastLongestStretchShare(ZorvBaseAPI &api, Pix *page, int reads) {
  std::vector<int64_t> least;
  for (int read = 0; read < reads; ++read) {
    const QuestionTimes record = QuestionTimesToFirstWord(api, page);
    // The stretches, and layout's whole time last.
    std::vector<int64_t> times;
    int64_t last = record.start;
    for (int64_t t : record.asked) {
      times.push_back(t - last);
      last = t;
    }
    times.push_back(last - record.start);
    if (read == 0) {
      least = times;
    } else if (times.size() != least.size()) {
      ADD_FAILURE() << "the reads asked " << least.size() - 1 << " and " << times.size() - 1
                    << " questions";
      return 1.0;
    }
    for (size_t i = 0; i < times.size(); ++i) {
      least[i] = std::min(least[i], times[i]);
    }
  }
  if (least.size() < 2 || least.back() <= 0) {
    return 1.0;
  }
  const int64_t longest = *std::max_element(least.begin(), least.end() - 1);
  return static_cast<double>(longest) / least.back();
}

// A dense ruled table keeps layout busy for long: the merge of its table
// regions (which once ran for a quarter of layout without a question) and
// the text ordering ask the monitor as they go, so that no stretch without
// a question takes more than a small share of the page's layout, whatever
// the machine's speed.
TEST_F(LayoutStop, NoLongStretchWithoutAQuestionInTheLayoutOfADenseTable) {
  Image page = RuledNumberGrid(50, 50, 50, 63, 16);
  ASSERT_NE(page, nullptr);
  ASSERT_GT(QuestionTimesToFirstWord(api_, page).asked.size(), 100u);
  EXPECT_LT(LeastLongestStretchShare(api_, page, 3), 0.15);
  page.destroy();
}

// The wall-clock seconds from the start of the page at each question to
// the monitor before the first word; never answers stop. With a monitor
// given, the question numbered deadline_question sets its deadline
// deadline_ns ahead, and the time it falls due is kept.
struct LayoutQuestions {
  std::chrono::steady_clock::time_point start;
  std::vector<double> asked;
  ETEXT_DESC *monitor = nullptr;
  size_t deadline_question = 0;
  int64_t deadline_ns = 0;
  std::chrono::steady_clock::time_point due;
};

bool RecordLayoutQuestion(void *target, int words) {
  auto *record = static_cast<LayoutQuestions *>(target);
  if (words == 0) {
    const auto now = std::chrono::steady_clock::now();
    record->asked.push_back(std::chrono::duration<double>(now - record->start).count());
    if (record->monitor != nullptr && record->asked.size() == record->deadline_question + 1) {
      record->monitor->deadline = ETEXT_DESC::SteadyNow() + record->deadline_ns;
      record->due = now + std::chrono::nanoseconds(record->deadline_ns);
    }
  }
  return false;
}

// The question before the longest stretch of a run, the stretch's length
// and the run's layout time.
struct LongestStretch {
  size_t start = 0;
  double seconds = 0.0;
  double layout = 0.0;
};

// A read of a page with its deadline set early in the longest stretch of
// an unstopped read: the seconds from the deadline to the return.
struct StretchDeadline {
  LongestStretch stretch;
  int result = 0;
  size_t asked = 0;
  double after_due = 0.0;
};

class StretchStop : public LayoutStop {
 protected:
  // Reads the page unstopped, timing its layout questions, then again
  // with a deadline that falls due a sixteenth into its longest stretch.
  // The deadline is set at the question that starts the stretch, not at a
  // time taken from the first run, so that a slow build or a load that
  // changes between the runs keeps the same margin.
  StretchDeadline DeadlineInLongestStretch(Pix *page) {
    StretchDeadline run;
    api_.SetImage(page);
    LayoutQuestions record;
    ETEXT_DESC monitor;
    monitor.cancel = &RecordLayoutQuestion;
    monitor.cancel_target = &record;
    record.start = std::chrono::steady_clock::now();
    EXPECT_EQ(api_.Recognize(&monitor), 0);
    EXPECT_GT(record.asked.size(), 100u);
    for (size_t q = 1; q < record.asked.size(); ++q) {
      if (record.asked[q] - record.asked[q - 1] > run.stretch.seconds) {
        run.stretch.seconds = record.asked[q] - record.asked[q - 1];
        run.stretch.start = q - 1;
      }
    }
    run.stretch.layout = record.asked.empty() ? 0.0 : record.asked.back();

    api_.SetImage(page);
    LayoutQuestions stopped;
    ETEXT_DESC stopping;
    stopping.cancel = &RecordLayoutQuestion;
    stopping.cancel_target = &stopped;
    stopped.monitor = &stopping;
    stopped.deadline_question = run.stretch.start;
    stopped.deadline_ns = static_cast<int64_t>(run.stretch.seconds / 16 * 1e9);
    stopped.start = std::chrono::steady_clock::now();
    run.result = api_.Recognize(&stopping);
    run.after_due =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped.due).count();
    run.asked = stopped.asked.size();
    return run;
  }

  void ExpectDeadlineInLongestStretchStopsSoon(Pix *page);
};

std::string Describe(const LongestStretch &stretch) {
  return "layout " + std::to_string(stretch.layout) + " s, longest stretch " +
         std::to_string(stretch.seconds) + " s after question " + std::to_string(stretch.start);
}

// A deadline early in the longest stretch fails the page, before half of
// layout's time has passed again (or a second, whichever is more: a bound
// for slow builds and loaded machines), with no text.
void StretchStop::ExpectDeadlineInLongestStretchStopsSoon(Pix *page) {
  const StretchDeadline run = DeadlineInLongestStretch(page);
  SCOPED_TRACE(Describe(run.stretch));
  ASSERT_GT(run.asked, run.stretch.start);
  EXPECT_EQ(run.result, -1);
  EXPECT_LT(run.after_due, std::max(1.0, 0.5 * run.stretch.layout));
  EXPECT_EQ(Text(), "");
}

// Fourteen thousand specks of 1 to 6 pixels on a letter page (a draw
// that makes one table region over most of the page): in single-column
// mode the table finder makes a table of thousands of partitions, which
// once took each into the table one by one, sorting and measuring the
// table's blobs each time: four fifths of layout without a question. A
// deadline that falls due early in the longest stretch between questions
// stops the page, and it returns before half of layout's time has passed
// again; the bound is a share of layout, for slow builds and loads.
TEST_F(StretchStop, ADeadlineInTheLongestStretchOfASpeckPageStopsItSoon) {
  Speckles specks;
  specks.count = 14000;
  specks.min_size = 1;
  specks.max_size = 6;
  specks.seed = 10;
  Image page = SpeckledPage(2550, specks);
  api_.SetPageSegMode(kPsmSingleColumn);
  ExpectDeadlineInLongestStretchStopsSoon(page);
  page.destroy();
}

// Twenty thousand specks on a page of 3300 x 5100 read in the automatic
// mode. Its longest stretch without a question was the second tab search
// (the search again with the partitions, the merging, the clean-up and
// the deskew), a quarter of layout's processor time, and a deadline that
// fell due in it was met only after it. The search now asks as it goes:
// no stretch takes more than an eighth of layout, on the thread's own
// clock, so that neither a loaded machine nor a slow build moves the
// share; and a deadline early in the page's longest stretch, wherever
// that now lies, stops the page soon (in wall-clock time, generously, for
// a machine loaded twice over).
TEST_F(StretchStop, ADeadlineInTheSecondTabSearchOfASpeckPageStopsItSoon) {
  Speckles specks;
  specks.count = 20000;
  specks.min_size = 1;
  specks.max_size = 6;
  specks.seed = 2;
  Image page = SpeckledPage(3300, 5100, specks);
  const double share = LeastLongestStretchShare(api_, page, 3);
  EXPECT_LT(share, 0.125);
  ExpectDeadlineInLongestStretchStopsSoon(page);
  // A stop there leaves nothing behind that the next read trips on.
  api_.SetImage(page);
  EXPECT_EQ(api_.Recognize(nullptr), 0);
  page.destroy();
}

// Deadlines of one and two seconds on a denser table fail the page soon
// after they pass. The table takes several times the longer deadline to
// read: a faster machine or build must not finish it in time.
TEST_F(LayoutStop, ADeadlineStopsADenseTableSoonAfterItPasses) {
  Image page = RuledNumberGrid(80, 80, 50, 63, 16);
  ASSERT_NE(page, nullptr);
  for (int deadline : {1000, 2000}) {
    SCOPED_TRACE(std::to_string(deadline) + " ms");
    api_.SetImage(page);
    int result = 0;
    const double seconds = SecondsToRecognize(deadline, &result);
    EXPECT_EQ(result, -1);
    // Generous for a loaded machine and slow builds.
    EXPECT_LT(seconds, deadline / 1000.0 + 3.0);
  }
  page.destroy();
}

} // namespace
} // namespace zorvangel
