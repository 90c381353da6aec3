/*
 * Drives chains of result renderers through begin, page, end and close, and checks in which order
 * they run, what reaches their files and how errors spread. A logging renderer appends each
 * handler call to a vector owned by the fixture, so one log shows the order across the whole
 * chain, while the text it writes shows what got to disk. A variant writes to the full device to
 * make a flush fail. The tests own a chain through its head and pass inserted renderers as raw
 * pointers.
 */
#include "renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"
#include "scoped_temp_dir.h"
#include "tsv_output.h"

namespace zorvangel {
namespace {

// Records every call in a shared log and writes "<name>:<page>;" per page;
// a page handler can be told to fail.
class LoggingRenderer : public ZorvResultRenderer {
 public:
  // The log is borrowed, so it must outlive the handler calls. The extension defaults to "log",
  // which is why the tests look for base + ".log".
  LoggingRenderer(const char *base, const char *name, std::vector<std::string> *log,
                  const char *extension = "log")
      : ZorvResultRenderer(base, extension, "a test output"), name_(name), log_(log) {}
  // Makes a page handler return false after it has logged and written its page, so the failure is
  // one of the page and not of the output stream.
  bool fail_pages = false;

 protected:
  bool BeginDocumentHandler() override {
    log_->push_back(name_ + ".begin(" + doc_title + ")");
    return ZorvResultRenderer::BeginDocumentHandler();
  }
  // The API argument is ignored, which lets the tests pass nullptr to AddImage without an engine.
  bool AddImageHandler(ZorvBaseAPI *) override {
    log_->push_back(name_ + ".page" + std::to_string(page_index));
    AppendString((name_ + ":" + std::to_string(page_index) + ";").c_str());
    return !fail_pages;
  }
  bool EndDocumentHandler() override {
    log_->push_back(name_ + ".end");
    return ZorvResultRenderer::EndDocumentHandler();
  }

 private:
  std::string name_;
  std::vector<std::string> *log_;
};

class RendererChainTest : public testing::Test {
 protected:
  std::string Base(const char *name) { return dir_.Path(name); }
  ScopedTempDir dir_;
  // A fixture member outlives the local renderers of a test body, so their pointers to it stay
  // valid until they are destroyed.
  std::vector<std::string> log_;
};

// Inserting B gives A, B; inserting C then gives A, C, B, because each newcomer goes directly
// behind the head. Inserting nullptr leaves the chain as it is. Each phase runs through the whole
// chain before the next one starts.
TEST_F(RendererChainTest, InsertPutsTheNewRendererRightBehindTheHead) {
  auto *a = new LoggingRenderer(Base("a").c_str(), "A", &log_);
  std::unique_ptr<ZorvResultRenderer> head(a);
  head->insert(new LoggingRenderer(Base("b").c_str(), "B", &log_));
  head->insert(new LoggingRenderer(Base("c").c_str(), "C", &log_));
  head->insert(nullptr);
  ASSERT_TRUE(head->BeginDocument("title"));
  ASSERT_TRUE(head->AddImage(nullptr));
  ASSERT_TRUE(head->EndDocument());
  EXPECT_EQ(log_,
            (std::vector<std::string>{"A.begin(title)", "C.begin(title)", "B.begin(title)",
                                      "A.page0", "C.page0", "B.page0", "A.end", "C.end", "B.end"}));
}

// C already leads to D when it is inserted behind A, so the former follower B has to move behind
// D, giving A, C, D, B. Pages are added without beginning a document, and the index is 0 even
// then.
TEST_F(RendererChainTest, InsertingAChainKeepsItsTail) {
  std::unique_ptr<ZorvResultRenderer> head(new LoggingRenderer(Base("a").c_str(), "A", &log_));
  head->insert(new LoggingRenderer(Base("b").c_str(), "B", &log_));
  auto *c = new LoggingRenderer(Base("c").c_str(), "C", &log_);
  c->insert(new LoggingRenderer(Base("d").c_str(), "D", &log_));
  head->insert(c);
  head->AddImage(nullptr);
  EXPECT_EQ(log_, (std::vector<std::string>{"A.page0", "C.page0", "D.page0", "B.page0"}));
}

TEST_F(RendererChainTest, PageIndexRestartsWithEveryDocument) {
  LoggingRenderer renderer(Base("doc").c_str(), "R", &log_);
  for (int doc = 0; doc < 2; ++doc) {
    ASSERT_TRUE(renderer.BeginDocument(""));
    for (int page = 0; page < 3; ++page) {
      ASSERT_TRUE(renderer.AddImage(nullptr));
    }
    ASSERT_TRUE(renderer.EndDocument());
  }
  // The renderer is still alive here, so the text must have been flushed by now. Both documents go
  // to the same file, one after the other.
  EXPECT_EQ(ReadFileText(Base("doc") + ".log"), "R:0;R:1;R:2;R:0;R:1;R:2;");
}

TEST_F(RendererChainTest, AFailingPageStillReachesTheRenderersBehind) {
  auto *a = new LoggingRenderer(Base("a").c_str(), "A", &log_);
  a->fail_pages = true;
  std::unique_ptr<ZorvResultRenderer> head(a);
  head->insert(new LoggingRenderer(Base("b").c_str(), "B", &log_));
  ASSERT_TRUE(head->BeginDocument(""));
  // The head's failure makes the result of the whole chain false, although B succeeded.
  EXPECT_FALSE(head->AddImage(nullptr));
  EXPECT_EQ(log_.back(), "B.page0");
  EXPECT_TRUE(head->happy()) << "a page without text does not make the writer unhappy";
}

TEST_F(RendererChainTest, AnUnopenableOutputIsUnhappyAndStopsTheChainAtOnce) {
  const std::string missing = dir_.Path("no/such/folder/out");
  auto *bad = new LoggingRenderer(missing.c_str(), "Bad", &log_);
  EXPECT_FALSE(bad->happy());
  std::unique_ptr<ZorvResultRenderer> head(bad);
  head->insert(new LoggingRenderer(Base("b").c_str(), "B", &log_));
  EXPECT_FALSE(head->BeginDocument(""));
  EXPECT_FALSE(head->AddImage(nullptr));
  EXPECT_FALSE(head->EndDocument());
  EXPECT_TRUE(log_.empty()) << "no handler runs, not even those behind";
}

TEST_F(RendererChainTest, StandardOutputBasesCreateNoFile) {
  for (const char *base : {"-", "stdout"}) {
    testing::internal::CaptureStdout();
    {
      // The inner scope destroys the renderer before the captured text is read. The base is passed
      // bare, not through Base(), since a path in front would make it an ordinary file name.
      LoggingRenderer renderer(base, "S", &log_);
      ASSERT_TRUE(renderer.happy());
      renderer.BeginDocument("");
      renderer.AddImage(nullptr);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "S:0;");
    EXPECT_FALSE(std::ifstream(std::string(base) + ".log").good());
  }
  // Standard output stays open after its renderers are gone.
  EXPECT_GE(fprintf(stdout, "%s", ""), 0);
  EXPECT_EQ(fflush(stdout), 0);
}

// Writes through the stdio buffer of the full device, so that a short text
// is taken whole and only its flush fails.
class BufferedFullDisk : public LoggingRenderer {
 public:
  // The base constructor has already opened base + ".log"; that stream is closed and replaced.
  // Error reports still name the .log file, as the renderer keeps its own name for the output.
  BufferedFullDisk(const char *base, std::vector<std::string> *log)
      : LoggingRenderer(base, "F", log) {
    if (out_stream != nullptr) {
      fclose(out_stream);
    }
    out_stream = fopen("/dev/full", "wb");
  }
  // False where the device does not exist; tests must ask before they use the renderer.
  bool has_stream() const { return out_stream != nullptr; }
};

TEST_F(RendererChainTest, ABufferedWriteThatIsLostFailsThePageWithOneReport) {
  const std::string base = Base("full");
  auto *full = new BufferedFullDisk(base.c_str(), &log_);
  std::unique_ptr<ZorvResultRenderer> head(full);
  if (!full->has_stream()) {
    GTEST_SKIP() << "no /dev/full";
  }
  head->insert(new LoggingRenderer(Base("b").c_str(), "B", &log_));
  ASSERT_TRUE(head->BeginDocument(""));
  // The capture spans all calls up to close(), so the exact comparison below also proves that the
  // later calls print nothing more.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(head->AddImage(nullptr));
  EXPECT_FALSE(head->happy());
  EXPECT_FALSE(head->AddImage(nullptr));
  EXPECT_FALSE(head->EndDocument());
  EXPECT_FALSE(head->close());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error, could not write " + base + ".log: No space left on device\n");
  // The first page still reaches B, but once the head is unhappy neither the second page nor the
  // end runs a handler, so there is no "B.end".
  EXPECT_EQ(log_, (std::vector<std::string>{"F.begin()", "B.begin()", "F.page0", "B.page0"}));
  EXPECT_EQ(ReadFileText(Base("b") + ".log"), "B:0;") << "the healthy renderer was closed whole";
}

TEST_F(RendererChainTest, CloseReportsAnOutputThatCannotBeClosed) {
  const std::string base = Base("a");
  auto *a = new LoggingRenderer(base.c_str(), "A", &log_);
  std::unique_ptr<ZorvResultRenderer> head(a);
  head->insert(new LoggingRenderer(Base("b").c_str(), "B", &log_));
  ASSERT_TRUE(head->BeginDocument(""));
  ASSERT_TRUE(head->AddImage(nullptr));
  ASSERT_TRUE(head->EndDocument());
  // The head's descriptor goes away under its stream, so that closing the
  // stream fails; it is found by the name of the file it writes.
  int fd = -1;
  // Descriptors 0 to 2 are the standard streams, so the search starts at 3 and stops at the first
  // match.
  for (int candidate = 3; candidate < 1024 && fd < 0; ++candidate) {
    const std::string link = "/proc/self/fd/" + std::to_string(candidate);
    char target[4096];
    const ssize_t n = readlink(link.c_str(), target, sizeof(target));
    // readlink does not terminate the target with a null, so the string is built from the returned
    // length.
    if (n > 0 && std::string(target, n) == base + ".log") {
      fd = candidate;
    }
  }
  if (fd < 0) {
    GTEST_SKIP() << "no /proc/self/fd";
  }
  testing::internal::CaptureStderr();
  ::close(fd);
  // The failure of the head does not keep B from being closed, as its file and state show below.
  EXPECT_FALSE(head->close());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error, could not write " + base + ".log: Bad file descriptor\n");
  EXPECT_FALSE(head->happy());
  EXPECT_TRUE(head->next()->happy());
  EXPECT_EQ(ReadFileText(Base("b") + ".log"), "B:0;");
  EXPECT_FALSE(head->AddImage(nullptr)) << "a closed renderer writes no more";
}

TEST_F(RendererChainTest, CloseKeepsHealthyOutputsWholeAndHappy) {
  std::unique_ptr<ZorvResultRenderer> head(new LoggingRenderer(Base("a").c_str(), "A", &log_));
  head->insert(new LoggingRenderer(Base("b").c_str(), "B", &log_));
  ASSERT_TRUE(head->BeginDocument(""));
  ASSERT_TRUE(head->AddImage(nullptr));
  ASSERT_TRUE(head->EndDocument());
  EXPECT_TRUE(head->close());
  EXPECT_TRUE(head->close()) << "closing twice is harmless";
  EXPECT_TRUE(head->happy());
  EXPECT_EQ(ReadFileText(Base("a") + ".log"), "A:0;");
  EXPECT_EQ(ReadFileText(Base("b") + ".log"), "B:0;");
}

// A run that stops at a page ends what each renderer began, once: the one
// that lost a write is passed over, the ones behind it still ended.
TEST_F(RendererChainTest, AnUnfinishedDocumentIsEndedOnceByEveryHappyRenderer) {
  const std::string full_base = Base("full");
  auto *full = new BufferedFullDisk(full_base.c_str(), &log_);
  if (!full->has_stream()) {
    // No chain owns the renderer yet, so it has to be deleted by hand before the skip.
    delete full;
    GTEST_SKIP() << "no /dev/full";
  }
  std::unique_ptr<ZorvResultRenderer> head(new LoggingRenderer(Base("a").c_str(), "A", &log_));
  head->insert(new LoggingRenderer(Base("c").c_str(), "C", &log_));
  // Inserted last, the failing renderer lands between A and C, so reaching C means getting past
  // it.
  head->insert(full);
  ASSERT_TRUE(head->BeginDocument(""));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(head->AddImage(nullptr));
  testing::internal::GetCapturedStderr();
  log_.clear();
  EXPECT_TRUE(head->EndUnfinishedDocument());
  EXPECT_EQ(log_, (std::vector<std::string>{"A.end", "C.end"}));
  EXPECT_TRUE(head->EndUnfinishedDocument());
  EXPECT_EQ(log_.size(), 2u) << "ended once";

  // A chain that ended its document, or never began one, has none to end.
  std::unique_ptr<ZorvResultRenderer> ended(new LoggingRenderer(Base("e").c_str(), "E", &log_));
  ended->insert(new LoggingRenderer(Base("f").c_str(), "F", &log_));
  ASSERT_TRUE(ended->BeginDocument(""));
  ASSERT_TRUE(ended->EndDocument());
  LoggingRenderer never(Base("n").c_str(), "N", &log_);
  // Drops the begin and end entries of E and F, so that an empty log means no handler ran.
  log_.clear();
  EXPECT_TRUE(ended->EndUnfinishedDocument());
  EXPECT_TRUE(never.EndUnfinishedDocument());
  EXPECT_TRUE(log_.empty());
}

TEST_F(RendererChainTest, TsvWritesItsHeaderForEveryDocument) {
  ZorvTsvRenderer tsv(Base("t").c_str());
  ASSERT_TRUE(tsv.BeginDocument(""));
  ASSERT_TRUE(tsv.EndDocument());
  ASSERT_TRUE(tsv.BeginDocument(""));
  ASSERT_TRUE(tsv.EndDocument());
  const std::string header =
      "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\t"
      "text\n";
  // Twelve column names of 71 characters together, eleven tabs and a newline make 83.
  EXPECT_EQ(header.size(), 83u);
  EXPECT_EQ(ReadFileText(Base("t") + ".tsv"), header + header);
}

} // namespace
} // namespace zorvangel
