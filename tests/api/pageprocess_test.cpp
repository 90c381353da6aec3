// Whole documents through the API: list files, multi-page TIFF files,
// retries and the page texts, on the tiny language.
#include <allheaders.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "baseapi.h"
#include "default_language_data.h"
#include "file_text.h"
#include "osdetect.h"
#include "pageiterator.h"
#include "pageres.h"
#include "renderer.h"
#include "scoped_setting.h"
#include "scoped_temp_dir.h"
#include "tiny_language.h"
#include "tiny_page.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

// Little-endian numbers of a TIFF file, and its image directories in file
// order.
uint32_t LittleEndian(const std::string &bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int b = size - 1; b >= 0; --b) {
    value = value << 8 | static_cast<uint8_t>(bytes[at + b]);
  }
  return value;
}

void PutLittleEndian32(std::string *bytes, size_t at, uint32_t value) {
  for (int b = 0; b < 4; ++b) {
    (*bytes)[at + b] = static_cast<char>(value >> (8 * b) & 0xff);
  }
}

std::vector<uint32_t> TiffDirectories(const std::string &bytes) {
  std::vector<uint32_t> directories;
  for (uint32_t ifd = LittleEndian(bytes, 4, 4);
       ifd != 0 && ifd + 2 <= bytes.size() && directories.size() < 16;
       ifd = LittleEndian(bytes, ifd + 2 + 12 * LittleEndian(bytes, ifd, 2), 4)) {
    directories.push_back(ifd);
  }
  return directories;
}

// Two words far enough apart that the page result keeps them apart: the
// tiny model reads no spaces.
const char *const kWords = "abc      oe";

// Reaches the page results, to give a word a certainty that recognition
// rarely produces.
class PageResultsApi : public ZorvBaseAPI {
 public:
  PAGE_RES *page_results() { return page_results_.get(); }
};

class PageProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(WriteTinyGlyphLanguage(dir_.str(), "tiny").empty());
    testing::internal::CaptureStderr();
    const int init = api_.Init(dir_.str().c_str(), "tiny", kOemLstmOnly);
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_EQ(init, 0) << messages;
    api_.SetPageSegMode(kPsmSingleBlock);
    Image blank(pixCreate(640, 480, 1));
    pixSetResolution(blank, 300, 300);
    pixWrite(dir_.Path("blank.png").c_str(), blank, IFF_PNG);
    blank.destroy();
    Image page = TinyGlyphPage({kWords});
    pixSetResolution(page, 300, 300);
    pixWrite(dir_.Path("page.png").c_str(), page, IFF_PNG);
    page.destroy();
  }
  // The text renderer's output for the input, with messages captured.
  bool Run(const std::string &input, std::string *text, std::string *messages = nullptr) {
    const std::string base = dir_.Path("out");
    bool ok;
    testing::internal::CaptureStderr();
    {
      ZorvTextRenderer renderer(base.c_str());
      ok = api_.ProcessPages(input.c_str(), nullptr, 0, &renderer);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    if (messages != nullptr) {
      *messages = err;
    }
    *text = ReadFileText(base + ".txt");
    return ok;
  }

  // Engines on the tiny language whose recognition fails in the
  // interactive display mode, until a retry turns it off.
  void FailingEngines(int count, PageSegMode mode,
                      std::vector<std::unique_ptr<ZorvBaseAPI>> *engines) {
    for (int e = 0; e < count; ++e) {
      engines->push_back(std::make_unique<ZorvBaseAPI>());
      ASSERT_EQ(engines->back()->Init(dir_.str().c_str(), "tiny", kOemLstmOnly), 0);
      engines->back()->SetPageSegMode(mode);
      ASSERT_TRUE(engines->back()->SetVariable("interactive_display_mode", "1"));
    }
  }

  ScopedTempDir dir_;
  PageResultsApi api_;
};

TEST_F(PageProcessTest, ListNamesAreTakenWhole) {
  // A folder name that, with the rest of the path, passes 259 bytes.
  const std::string folder = dir_.Path(std::string(240, 'd'));
  std::filesystem::create_directory(folder);
  const std::string page = folder + "/page.png";
  ASSERT_GT(page.size(), 259u);
  std::filesystem::copy_file(dir_.Path("page.png"), page);
  WriteFileText(dir_.Path("list.txt"), dir_.Path("blank.png") + "\r\n" + page + "\n");
  std::string text, messages;
  ASSERT_TRUE(Run(dir_.Path("list.txt"), &text, &messages)) << messages;
  EXPECT_NE(messages.find("Page 1 : " + page + "\n"), std::string::npos) << messages;
  EXPECT_NE(text.find("abc oe"), std::string::npos) << text;
}

TEST_F(PageProcessTest, ABlankListLineStopsTheDocument) {
  WriteFileText(dir_.Path("list.txt"),
                dir_.Path("blank.png") + "\n\n" + dir_.Path("page.png") + "\n");
  std::string text, messages;
  EXPECT_FALSE(Run(dir_.Path("list.txt"), &text, &messages));
  EXPECT_NE(messages.find("Image file  cannot be read!\n"), std::string::npos) << messages;
}

// An engine started with the configuration only has no network to read
// with: it finds the layout, and refuses to read the words rather than
// give an empty text.
TEST_F(PageProcessTest, AnEngineWithoutModelsFindsTheLayoutButReadsNoText) {
  ZorvBaseAPI api;
  const std::vector<std::string> names = {"zorvedit_init_config_only"};
  const std::vector<std::string> values = {"1"};
  ASSERT_EQ(api.Init(dir_.str().c_str(), "tiny", kOemLstmOnly, nullptr, 0, &names, &values, false),
            0);
  EXPECT_FALSE(api.HasModels());
  EXPECT_TRUE(api_.HasModels());
  api.SetPageSegMode(kPsmSingleBlock);
  Pix *pix = pixRead(dir_.Path("page.png").c_str());
  ASSERT_NE(pix, nullptr);
  api.SetImage(pix);
  pixDestroy(&pix);
  std::unique_ptr<PageIterator> layout(api.AnalyseLayout());
  EXPECT_NE(layout, nullptr);
  testing::internal::CaptureStderr();
  std::unique_ptr<char[]> text(api.GetUTF8Text());
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(text, nullptr) << text.get();
  EXPECT_EQ(messages,
            "Error, the engine has no models to read with: it was started with the configuration "
            "only\n");
}

// What an engine without models says when it is asked to read.
const char *const kNoModels =
    "Error, the engine has no models to read with: it was started with the configuration only\n";

// Engines started with the configuration only on the build's legacy and
// orientation data, holding the fixture's page.
class NoModelsTest : public PageProcessTest {
 protected:
  int InitWithoutModels(ZorvBaseAPI *api, const char *language, const std::vector<char> &data) {
    WriteFileText(dir_.Path(std::string(language) + ".traineddata"),
                  std::string(data.begin(), data.end()));
    const std::vector<std::string> names = {"zorvedit_init_config_only"};
    const std::vector<std::string> values = {"1"};
    return api->Init(dir_.str().c_str(), language, kOemLegacyOnly, nullptr, 0, &names, &values,
                     false);
  }
  void SetPage(ZorvBaseAPI *api) {
    Pix *pix = pixRead(dir_.Path("page.png").c_str());
    ASSERT_NE(pix, nullptr);
    api->SetImage(pix);
    pixDestroy(&pix);
  }
};

// A legacy engine without models has no templates to classify with, and
// making its adaptive classifier afresh (a reset, or the same Init again)
// gives it none: it still reads no text.
TEST_F(NoModelsTest, ALegacyEngineStaysWithoutWhenItsAdaptationIsReset) {
  ASSERT_FALSE(DefaultLanguageData().empty());
  for (const bool second_init : {false, true}) {
    SCOPED_TRACE(second_init ? "a second Init" : "a reset");
    ZorvBaseAPI api;
    ASSERT_EQ(InitWithoutModels(&api, "leg", DefaultLanguageData()), 0);
    if (second_init) {
      ASSERT_EQ(InitWithoutModels(&api, "leg", DefaultLanguageData()), 0);
    } else {
      api.ClearAdaptiveClassifier();
    }
    EXPECT_FALSE(api.HasModels());
    api.SetPageSegMode(kPsmSingleBlock);
    SetPage(&api);
    testing::internal::CaptureStderr();
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kNoModels);
    EXPECT_EQ(text, nullptr) << text.get();
  }
}

// The orientation is found by the classifier: an orientation engine
// without models finds none, asked directly or before the layout, rather
// than classify without templates.
TEST_F(NoModelsTest, AnOrientationEngineFindsNoOrientation) {
  ASSERT_FALSE(DefaultOsdData().empty());
  ZorvBaseAPI api;
  ASSERT_EQ(InitWithoutModels(&api, "osd", DefaultOsdData()), 0);
  SetPage(&api);
  OSResults results;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(api.DetectOS(&results));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kNoModels);
  api.SetPageSegMode(kPsmAutoOsd);
  testing::internal::CaptureStderr();
  EXPECT_EQ(api.Recognize(nullptr), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kNoModels);
}

// A document that stops at a page is not ended for the caller, who chose
// the renderers and decides; the chain can still end what it began.
TEST_F(PageProcessTest, ADocumentThatStopsIsLeftToTheCallerToEnd) {
  class EndCounter : public ZorvTextRenderer {
   public:
    using ZorvTextRenderer::ZorvTextRenderer;
    int ends = 0;

   protected:
    bool EndDocumentHandler() override {
      ++ends;
      return ZorvTextRenderer::EndDocumentHandler();
    }
  };
  WriteFileText(dir_.Path("list.txt"),
                dir_.Path("page.png") + "\n" + dir_.Path("missing.png") + "\n");
  EndCounter renderer(dir_.Path("out").c_str());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(api_.ProcessPages(dir_.Path("list.txt").c_str(), nullptr, 0, &renderer));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(renderer.ends, 0);
  EXPECT_TRUE(renderer.EndUnfinishedDocument());
  EXPECT_EQ(renderer.ends, 1);
}

TEST_F(PageProcessTest, APageSelectionPicksOneListEntry) {
  WriteFileText(dir_.Path("list.txt"), dir_.Path("blank.png") + "\n" + dir_.Path("blank.png") +
                                           "\n" + dir_.Path("page.png") + "\n");
  ASSERT_TRUE(api_.SetVariable("zorvedit_page_number", "2"));
  std::string text, messages;
  ASSERT_TRUE(Run(dir_.Path("list.txt"), &text, &messages)) << messages;
  EXPECT_NE(messages.find("Page 2 : "), std::string::npos) << messages;
  EXPECT_EQ(messages.find("Page 0 : "), std::string::npos) << messages;
  EXPECT_NE(text.find("abc oe"), std::string::npos);
  EXPECT_EQ(text.find('\f'), std::string::npos) << "one page: no separator";
}

TEST_F(PageProcessTest, BlankTiffPagesAreSeparatedByFormFeeds) {
  Image blank(pixCreate(640, 480, 1));
  const std::string tiff = dir_.Path("blank3.tif");
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(pixWriteTiff(tiff.c_str(), blank, IFF_TIFF_G4, page == 0 ? "w" : "a"), 0);
  }
  blank.destroy();
  std::string text;
  ASSERT_TRUE(Run(tiff, &text));
  EXPECT_EQ(text, "\f\f");
}

TEST_F(PageProcessTest, ATiffWithoutAReadablePageFails) {
  // A TIFF of three pages whose image data all lie past the end of the
  // file: Leptonica identifies it, but no page decodes.
  Image blank(pixCreate(64, 48, 1));
  const std::string tiff = dir_.Path("broken.tif");
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(pixWriteTiff(tiff.c_str(), blank, IFF_TIFF_G4, page == 0 ? "w" : "a"), 0);
  }
  blank.destroy();
  std::string bytes = ReadFileText(tiff);
  ASSERT_EQ(bytes.substr(0, 2), "II");
  for (uint32_t ifd : TiffDirectories(bytes)) {
    for (uint32_t entry = 0; entry < LittleEndian(bytes, ifd, 2); ++entry) {
      const size_t at = ifd + 2 + 12 * entry;
      if (LittleEndian(bytes, at, 2) == 273) { // the strip offsets
        PutLittleEndian32(&bytes, at + 8, 0x7fff0000);
      }
    }
  }
  WriteFileText(tiff, bytes);
  int format = 0;
  ASSERT_EQ(findFileFormat(tiff.c_str(), &format), 0);
  ASSERT_EQ(format, IFF_TIFF_G4);
  std::string text, messages;
  EXPECT_FALSE(Run(tiff, &text, &messages)) << "no page is no document";
  EXPECT_NE(messages.find("Error, no page of " + tiff + " can be read\n"), std::string::npos)
      << messages;
}

// A TIFF of three text pages cut short inside its last page: the two pages
// before are read and their output finished, the page that cannot be read
// is named and the document fails. The whole file is a success.
TEST_F(PageProcessTest, ATiffCutShortKeepsItsPagesAndFails) {
  Pix *page = pixRead(dir_.Path("page.png").c_str());
  ASSERT_NE(page, nullptr);
  const std::string two = dir_.Path("two.tif");
  const std::string three = dir_.Path("three.tif");
  for (int p = 0; p < 3; ++p) {
    if (p < 2) {
      ASSERT_EQ(pixWriteTiff(two.c_str(), page, IFF_TIFF_G4, p == 0 ? "w" : "a"), 0);
    }
    ASSERT_EQ(pixWriteTiff(three.c_str(), page, IFF_TIFF_G4, p == 0 ? "w" : "a"), 0);
  }
  pixDestroy(&page);
  std::string two_pages, three_pages, messages;
  ASSERT_TRUE(Run(two, &two_pages, &messages)) << messages;
  ASSERT_TRUE(Run(three, &three_pages, &messages)) << messages;
  ASSERT_EQ(two_pages.find("abc oe"), 0u) << two_pages;
  ASSERT_GT(three_pages.size(), two_pages.size());

  const std::string bytes = ReadFileText(three);
  const std::vector<uint32_t> directories = TiffDirectories(bytes);
  ASSERT_EQ(directories.size(), 3u);
  // Each page's image data comes before its directory.
  const size_t second_end = directories[1] + 2 + 12 * LittleEndian(bytes, directories[1], 2) + 4;
  // Cut in the image data, in the middle of it, and in the directory.
  const size_t cuts[] = {second_end + 1, (second_end + directories[2]) / 2, directories[2] + 6};
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const std::string tiff = dir_.Path("cut.tif");
    WriteFileText(tiff, bytes.substr(0, cut));
    std::string text;
    EXPECT_FALSE(Run(tiff, &text, &messages));
    EXPECT_NE(messages.find("Error, page 3 of " + tiff + " cannot be read\n"), std::string::npos)
        << messages;
    EXPECT_EQ(text, two_pages) << "the pages read are written whole";
  }
}

TEST_F(PageProcessTest, APageImageThatCannotBeWrittenFailsThePage) {
  ASSERT_TRUE(api_.SetVariable("zorvedit_write_images", "1"));
  struct Case {
    const char *name;
    std::string base;
  };
  std::vector<Case> cases = {{"missing folder", dir_.Path("missing/out")}};
  if (std::filesystem::exists("/dev/full")) {
    std::filesystem::create_symlink("/dev/full", dir_.Path("full.processed.tif"));
    cases.push_back({"full disk", dir_.Path("full")});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    api_.SetOutputName(c.base.c_str());
    ZorvTextRenderer renderer(dir_.Path("text").c_str());
    Pix *pix = pixRead(dir_.Path("page.png").c_str());
    testing::internal::CaptureStderr();
    const bool ok = api_.ProcessPage(pix, 0, "page.png", nullptr, 0, &renderer);
    const std::string messages = testing::internal::GetCapturedStderr();
    pixDestroy(&pix);
    EXPECT_FALSE(ok);
    EXPECT_NE(messages.find("Error, could not write " + c.base + ".processed.tif: "),
              std::string::npos)
        << messages;
  }
  // Where the image can be written the page succeeds, and the image is there.
  api_.SetOutputName(dir_.Path("good").c_str());
  Pix *pix = pixRead(dir_.Path("page.png").c_str());
  testing::internal::CaptureStderr();
  const bool ok = api_.ProcessPage(pix, 3, "page.png", nullptr, 0, nullptr);
  testing::internal::GetCapturedStderr();
  pixDestroy(&pix);
  EXPECT_TRUE(ok);
  Pix *written = pixRead(dir_.Path("good.processed3.tif").c_str());
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(pixGetDepth(written), 1);
  pixDestroy(&written);
}

// A caller that installs no file gate still has the pages' own images
// checked against the files of the document it reads: the input, or an
// image its list names, is never overwritten by a page's image.
TEST_F(PageProcessTest, APageImageThatIsAFileOfTheDocumentIsRefused) {
  ASSERT_TRUE(api_.SetVariable("zorvedit_write_images", "1"));
  const std::string image = ReadFileText(dir_.Path("page.png"));
  const struct {
    const char *name;
    // The files of the folder besides page.png, and the input.
    std::vector<std::pair<std::string, std::string>> files;
    std::string input;
    const char *kept;
    const char *says;
  } cases[] = {
      {"the input is page 0's image",
       {{"out.processed.tif", image}},
       "out.processed.tif",
       "out.processed.tif",
       "(zorvedit_write_images) is the input file "},
      {"a listed image is page 1's image",
       {{"out.processed1.tif", image}, {"list.txt", "page.png\nout.processed1.tif\n"}},
       "list.txt",
       "out.processed1.tif",
       "(zorvedit_write_images) is the image out.processed1.tif named in the list "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto &file : c.files) {
      WriteFileText(dir_.Path(file.first), file.second);
    }
    api_.SetOutputName(dir_.Path("out").c_str());
    // List names are read from the working folder.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    testing::internal::CaptureStderr();
    const bool ok = api_.ProcessPages(dir_.Path(c.input).c_str(), nullptr, 0, nullptr);
    const std::string messages = testing::internal::GetCapturedStderr();
    std::filesystem::current_path(saved);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ReadFileText(dir_.Path(c.kept)) == image) << c.kept << " was overwritten";
    EXPECT_NE(messages.find(c.says), std::string::npos) << messages;
    for (const auto &file : c.files) {
      std::filesystem::remove(dir_.Path(file.first));
    }
    std::filesystem::remove(dir_.Path("out.processed.tif"));
  }
  // Images that are no file of the document are written as before.
  api_.SetOutputName(dir_.Path("good").c_str());
  testing::internal::CaptureStderr();
  const bool ok = api_.ProcessPages(dir_.Path("page.png").c_str(), nullptr, 0, nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("good.processed.tif")));
}

TEST_F(PageProcessTest, TiffPagesThatLeadBackEndTheDocument) {
  // Two pages whose second one names itself as the next: read twice, then
  // refused rather than read for ever.
  Image blank(pixCreate(64, 48, 1));
  const std::string tiff = dir_.Path("loop.tif");
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(pixWriteTiff(tiff.c_str(), blank, IFF_TIFF_G4, page == 0 ? "w" : "a"), 0);
  }
  blank.destroy();
  std::string bytes = ReadFileText(tiff);
  const std::vector<uint32_t> directories = TiffDirectories(bytes);
  ASSERT_EQ(directories.size(), 2u);
  const uint32_t second = directories[1];
  PutLittleEndian32(&bytes, second + 2 + 12 * LittleEndian(bytes, second, 2), second);
  WriteFileText(tiff, bytes);
  std::string text, messages;
  EXPECT_FALSE(Run(tiff, &text, &messages));
  EXPECT_NE(messages.find("Error, the pages of " + tiff + " lead back to page "), std::string::npos)
      << messages;
  EXPECT_EQ(text, "\f") << "both pages were read once";
}

TEST_F(PageProcessTest, InputsThatAreRefusedBeforeReading) {
  std::string text, messages;
  EXPECT_FALSE(Run("http://example.invalid/page.png", &text, &messages));
  EXPECT_EQ(messages, "Error, this zorvangel has no URL support\n");
  EXPECT_FALSE(Run(dir_.Path("missing.png"), &text, &messages));
  EXPECT_EQ(messages.rfind("Error, cannot read input file " + dir_.Path("missing.png") + ": ", 0),
            0u)
      << messages;
}

TEST_F(PageProcessTest, ARetryLeavesEveryParameterAsItWas) {
  // Recognition fails on every page in the interactive display mode; the
  // retry configuration turns it off and changes two more parameters.
  ASSERT_TRUE(api_.SetVariable("interactive_display_mode", "1"));
  ASSERT_TRUE(api_.SetVariable("page_separator", "[next]"));
  const std::string retry = dir_.Path("retry.config");
  WriteFileText(retry, "interactive_display_mode 0\npage_separator --\ndebug_file " +
                           dir_.Path("debug.log") + "\n");
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  Pix *pix = pixRead(dir_.Path("page.png").c_str());
  testing::internal::CaptureStderr();
  const bool ok = api_.ProcessPage(pix, 0, "page.png", retry.c_str(), 0, nullptr);
  testing::internal::GetCapturedStderr();
  pixDestroy(&pix);
  std::filesystem::current_path(cwd);
  EXPECT_FALSE(ok) << "the retry's text is never the page's result";
  bool display = false;
  ASSERT_TRUE(api_.GetBoolVariable("interactive_display_mode", &display));
  EXPECT_TRUE(display);
  EXPECT_STREQ(api_.GetStringVariable("page_separator"), "[next]");
  EXPECT_STREQ(api_.GetStringVariable("debug_file"), "");
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("failed_vars.txt")))
      << "no user file is overwritten";
}

// A page read from a file is held without a copy, and its retry takes the
// same pixels again: the retry reads the page whole, and the engine keeps
// it after the reader has let it go.
TEST_F(PageProcessTest, ARetryOfAPageReadFromAFileReadsItWhole) {
  ASSERT_TRUE(api_.SetVariable("interactive_display_mode", "1"));
  const std::string retry = dir_.Path("retry.config");
  WriteFileText(retry, "interactive_display_mode 0\n");
  const std::string page = dir_.Path("page.png");
  testing::internal::CaptureStderr();
  const bool ok = api_.ProcessPages(page.c_str(), retry.c_str(), 0, nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok) << "the retry's text is never the page's result";
  std::unique_ptr<char[]> text(api_.GetUTF8Text());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text.get(), "abc oe\n");
  Pix *read = pixRead(page.c_str());
  l_int32 same = 0;
  ASSERT_NE(api_.GetInputImage(), nullptr);
  pixEqual(api_.GetInputImage(), read, &same);
  EXPECT_TRUE(same);
  pixDestroy(&read);
}

// Engines on threads, each retrying its page with a configuration that
// names only its own parameters: each comes back to its settings, and no
// retry writes a global parameter that the other engines read meanwhile (a
// data race otherwise, which the thread sanitizer reports).
TEST_F(PageProcessTest, RetriesOnSeveralThreadsPutBackOnlyWhatTheyChanged) {
  const int kEngines = 4;
  const std::string retry = dir_.Path("retry.config");
  WriteFileText(retry, "interactive_display_mode 0\n");
  testing::internal::CaptureStderr();
  std::vector<std::unique_ptr<ZorvBaseAPI>> engines;
  ASSERT_NO_FATAL_FAILURE(FailingEngines(kEngines, kPsmSingleBlock, &engines));
  const std::string page = dir_.Path("page.png");
  std::vector<std::string> texts(kEngines);
  std::vector<int> results(kEngines, -1);
  std::vector<std::thread> threads;
  for (int e = 0; e < kEngines; ++e) {
    threads.emplace_back([&, e] {
      Pix *pix = pixRead(page.c_str());
      results[e] = engines[e]->ProcessPage(pix, 0, "page.png", retry.c_str(), 0, nullptr);
      pixDestroy(&pix);
      std::unique_ptr<char[]> text(engines[e]->GetUTF8Text());
      texts[e] = text != nullptr ? text.get() : "";
    });
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
  testing::internal::GetCapturedStderr();
  for (int e = 0; e < kEngines; ++e) {
    EXPECT_EQ(results[e], 0) << "the retry's text is never the page's result";
    EXPECT_EQ(texts[e], "abc oe\n") << e;
    bool display = false;
    ASSERT_TRUE(engines[e]->GetBoolVariable("interactive_display_mode", &display));
    EXPECT_TRUE(display) << e;
  }
}

// Engines on threads whose retries set global parameters, a string among
// them too long to be kept inside the string object (two writes at once
// corrupt the heap): each retry's settings hold through its recognition,
// a reader meanwhile sees one whole value or the other, and every global
// comes back to its value before (no retry puts back what another one
// set). The thread sanitizer reports any read or write that races.
TEST_F(PageProcessTest, RetriesSettingGlobalsOnThreadsPutThemBack) {
  const int kEngines = 4;
  const int kRounds = 3;
  const std::string before = "The title before the retries, longer than inline";
  const std::string during = "A retry's own title, also far too long to be inline";
  ScopedSetting<StringParam> title(document_title, before);
  const std::string retry = dir_.Path("retry.config");
  WriteFileText(retry, "interactive_display_mode 0\ndocument_title " + during +
                           "\ntextord_tabfind_find_tables 0\n");
  testing::internal::CaptureStderr();
  // Layout analysis reads the table switch.
  std::vector<std::unique_ptr<ZorvBaseAPI>> engines;
  ASSERT_NO_FATAL_FAILURE(FailingEngines(kEngines, kPsmAuto, &engines));
  const std::string page = dir_.Path("page.png");
  std::vector<std::string> texts(kEngines * kRounds);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    std::string value;
    while (!done.load()) {
      ParamUtils::GetParamAsString("document_title", nullptr, &value);
      if (value != before && value != during) {
        ++torn;
      }
    }
  });
  std::vector<std::thread> threads;
  for (int e = 0; e < kEngines; ++e) {
    threads.emplace_back([&, e] {
      for (int round = 0; round < kRounds; ++round) {
        Pix *pix = pixRead(page.c_str());
        engines[e]->ProcessPage(pix, 0, "page.png", retry.c_str(), 0, nullptr);
        pixDestroy(&pix);
        std::unique_ptr<char[]> text(engines[e]->GetUTF8Text());
        texts[e * kRounds + round] = text != nullptr ? text.get() : "";
      }
    });
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
  done = true;
  reader.join();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(document_title.value(), before);
  std::string tables;
  ASSERT_TRUE(ParamUtils::GetParamAsString("textord_tabfind_find_tables", nullptr, &tables));
  EXPECT_EQ(tables, "1");
  EXPECT_NE(texts[0].find("abc"), std::string::npos) << texts[0];
  for (size_t t = 1; t < texts.size(); ++t) {
    EXPECT_EQ(texts[t], texts[0]) << t;
  }
  for (int e = 0; e < kEngines; ++e) {
    bool display = false;
    ASSERT_TRUE(engines[e]->GetBoolVariable("interactive_display_mode", &display));
    EXPECT_TRUE(display) << e;
  }
}

TEST_F(PageProcessTest, ABlankPageGivesThePageRowAlone) {
  Pix *pix = pixRead(dir_.Path("blank.png").c_str());
  api_.SetImage(pix);
  pixDestroy(&pix);
  std::unique_ptr<char[]> tsv(api_.GetTSVText(0));
  ASSERT_NE(tsv, nullptr);
  EXPECT_STREQ(tsv.get(), "1\t1\t0\t0\t0\t0\t0\t0\t640\t480\t-1\t\n");
  std::unique_ptr<char[]> box(api_.GetBoxText(0));
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box.get(), "");
  EXPECT_EQ(api_.MeanTextConf(), 0);
}

TEST_F(PageProcessTest, SetRectangleLimitsTheRecognisedArea) {
  Image page = TinyGlyphPage({kWords});
  pixSetResolution(page, 300, 300);
  api_.SetImage(page);
  // Only the first word's glyphs and their margins.
  api_.SetRectangle(0, 0, TinyGlyphLeft(4), pixGetHeight(page));
  page.destroy();
  std::unique_ptr<char[]> text(api_.GetUTF8Text());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text.get()).find("oe"), std::string::npos) << text.get();
  EXPECT_NE(std::string(text.get()).find("abc"), std::string::npos) << text.get();
}

TEST_F(PageProcessTest, TextConfidencesAndLayoutOfAPage) {
  Pix *pix = pixRead(dir_.Path("page.png").c_str());
  api_.SetImage(pix);
  pixDestroy(&pix);
  // Layout alone: words without text, and TSV walks them as they are.
  std::unique_ptr<PageIterator> layout(api_.AnalyseLayout());
  ASSERT_NE(layout, nullptr);
  int left, top, right, bottom;
  ASSERT_TRUE(layout->BoundingBox(RIL_WORD, &left, &top, &right, &bottom));
  EXPECT_EQ(std::vector<int>({left, top, right, bottom}),
            std::vector<int>({TinyGlyphLeft(0), TinyLineTop(0), TinyGlyphLeft(2) + kTinyGlyphWidth,
                              TinyLineTop(0) + kTinyGlyphHeight}));
  layout.reset();
  std::unique_ptr<char[]> tsv(api_.GetTSVText(0));
  ASSERT_NE(tsv, nullptr);
  EXPECT_NE(std::string(tsv.get()).find("\n5\t1\t1\t1\t1\t1\t12\t8\t56\t44\t-1\t\n"),
            std::string::npos)
      << "a word without a result: its box, no confidence, no text\n"
      << tsv.get();
  // Recognition on demand.
  std::unique_ptr<char[]> text(api_.GetUTF8Text());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text.get(), "abc oe\n");
  std::unique_ptr<int[]> confidences(api_.AllWordConfidences());
  ASSERT_NE(confidences, nullptr);
  EXPECT_GT(confidences[0], 80);
  EXPECT_GT(confidences[1], 80);
  EXPECT_EQ(confidences[2], -1);
  EXPECT_EQ(api_.MeanTextConf(), (confidences[0] + confidences[1]) / 2);
}

TEST_F(PageProcessTest, WordConfidencesStayWithinZeroToHundred) {
  Pix *pix = pixRead(dir_.Path("page.png").c_str());
  api_.SetImage(pix);
  pixDestroy(&pix);
  ASSERT_EQ(api_.Recognize(nullptr), 0);
  // 100 + 5 x certainty, truncated, then held to 0..100; a choice without
  // ratings keeps +-FLT_MAX.
  const struct {
    float certainty;
    int confidence;
  } cases[] = {
      {-3.3f, 83},
      {-20.5f, 0},
      {-0.1f, 99},
      {1.0f, 100},
      {FLT_MAX, 100},
      {-FLT_MAX, 0},
      {std::numeric_limits<float>::infinity(), 100},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto &c : cases) {
    PAGE_RES_IT words(api_.page_results());
    ASSERT_NE(words.word(), nullptr);
    ASSERT_NE(words.word()->best_choice, nullptr);
    words.word()->best_choice->set_certainty(c.certainty);
    std::unique_ptr<int[]> confidences(api_.AllWordConfidences());
    ASSERT_NE(confidences, nullptr);
    EXPECT_EQ(confidences[0], c.confidence) << "certainty " << c.certainty;
    EXPECT_EQ(confidences[2], -1);
  }
}

TEST_F(PageProcessTest, SecondInitWithTheSameSettingsKeepsTheEngine) {
  Zorvangel *engine = api_.zorvangel();
  ASSERT_EQ(api_.Init(dir_.str().c_str(), "tiny", kOemLstmOnly), 0);
  EXPECT_EQ(api_.zorvangel(), engine);
  EXPECT_STREQ(api_.GetInitLanguagesAsString(), "tiny");
  testing::internal::CaptureStderr();
  ASSERT_EQ(api_.Init(dir_.str().c_str(), "tiny", kOemDefault), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(api_.zorvangel(), nullptr);
  std::vector<std::string> langs;
  api_.GetLoadedLanguagesAsVector(&langs);
  EXPECT_EQ(langs, std::vector<std::string>{"tiny"});
  // A failed Init keeps its engine for listings but is never reused.
  testing::internal::CaptureStderr();
  EXPECT_EQ(api_.Init(dir_.str().c_str(), "missing", kOemLstmOnly), -1);
  testing::internal::GetCapturedStderr();
  Zorvangel *failed = api_.zorvangel();
  ASSERT_NE(failed, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(api_.Init(dir_.str().c_str(), "missing", kOemLstmOnly), -1);
  testing::internal::GetCapturedStderr();
  langs.clear();
  api_.GetAvailableLanguagesAsVector(&langs);
  EXPECT_EQ(langs, std::vector<std::string>{"tiny"});
}

TEST_F(PageProcessTest, InitFromMemoryRecordsTheLanguageAsItsPath) {
  const std::string data = ReadFileText(dir_.Path("tiny.traineddata"));
  ZorvBaseAPI api;
  ASSERT_EQ(api.Init(data.data(), static_cast<int>(data.size()), "tiny", kOemLstmOnly, nullptr, 0,
                     nullptr, nullptr, false, nullptr),
            0);
  Zorvangel *engine = api.zorvangel();
  ASSERT_EQ(api.Init(data.data(), static_cast<int>(data.size()), "tiny", kOemLstmOnly, nullptr, 0,
                     nullptr, nullptr, false, nullptr),
            0);
  EXPECT_EQ(api.zorvangel(), engine) << "the language text is the recorded path";
  api.SetPageSegMode(kPsmSingleBlock);
  Pix *pix = pixRead(dir_.Path("page.png").c_str());
  api.SetImage(pix);
  pixDestroy(&pix);
  std::unique_ptr<char[]> text(api.GetUTF8Text());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text.get(), "abc oe\n");
}

// Pages read from files are held without a copy, pages handed in by the
// caller with one: neither the caller's later writes nor the engine's work
// on the binary page (line removal writes to it) reach the input image.
TEST_F(PageProcessTest, TheInputImageStaysThePageAsGiven) {
  auto same = [](Pix *a, Pix *b) {
    l_int32 equal = 0;
    return a != nullptr && b != nullptr && pixEqual(a, b, &equal) == 0 && equal != 0;
  };
  Image given = TinyGlyphPage({kWords});
  pixSetResolution(given, 300, 300);
  Image kept = pixCopy(nullptr, given);
  api_.SetImage(given);
  pixSetAll(given);
  given.destroy();
  std::unique_ptr<char[]> text(api_.GetUTF8Text());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text.get(), "abc oe\n");
  EXPECT_TRUE(same(api_.GetInputImage(), kept));
  kept.destroy();

  // A ruled page in the full layout mode, then a second page in its turn.
  // The rules cross: a lone horizontal one is not taken for a line, and
  // the page would not be written to at all.
  Image ruled = TinyGlyphPage({kWords, "", "", kWords});
  const int width = pixGetWidth(ruled);
  const int height = pixGetHeight(ruled);
  pixRenderLine(ruled, 2, height / 2, width - 3, height / 2, 3, L_SET_PIXELS);
  pixRenderLine(ruled, width / 2, 2, width / 2, height - 3, 3, L_SET_PIXELS);
  pixSetResolution(ruled, 300, 300);
  const std::string ruled_path = dir_.Path("ruled.png");
  pixWrite(ruled_path.c_str(), ruled, IFF_PNG);
  api_.SetPageSegMode(kPsmAuto);
  for (const std::string &name : {ruled_path, dir_.Path("blank.png"), ruled_path}) {
    std::string out;
    ASSERT_TRUE(Run(name, &out)) << name;
    Pix *read = pixRead(name.c_str());
    EXPECT_TRUE(same(api_.GetInputImage(), read)) << name;
    Pix *binary = api_.GetThresholdedImage();
    ASSERT_NE(binary, nullptr);
    EXPECT_NE(pixGetData(binary), pixGetData(api_.GetInputImage()));
    if (name == ruled_path) {
      // The rules went from the binary page, so it was written to.
      l_int32 binary_ink = 0;
      l_int32 read_ink = 0;
      pixCountPixels(binary, &binary_ink, nullptr);
      pixCountPixels(read, &read_ink, nullptr);
      EXPECT_LT(binary_ink, read_ink);
    }
    pixDestroy(&binary);
    pixDestroy(&read);
  }
  ruled.destroy();
}

TEST_F(PageProcessTest, MemberSettingsOfABareEngineDoNotSurviveInit) {
  ScopedSetting<StringParam> title(document_title, "");
  ZorvBaseAPI api;
  ASSERT_TRUE(api.SetVariable("page_separator", "[page]"));
  ASSERT_TRUE(api.SetVariable("document_title", "kept"));
  testing::internal::CaptureStderr();
  ASSERT_EQ(api.Init(dir_.str().c_str(), "tiny", kOemLstmOnly), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(api.GetStringVariable("page_separator"), "\f");
  EXPECT_STREQ(api.GetStringVariable("document_title"), "kept") << "a global lives on";
}

} // namespace
} // namespace zorvangel
