/*
 * Checks how ZorvBaseAPI behaves while no language is loaded. Some tests use an object with no
 * engine at all, others a bare engine that a setter such as SetPageSegMode or SetVariable makes on
 * demand, and the language tests use an engine whose Init has failed. Answers are read through the
 * public calls, and refusals are checked by capturing stderr and comparing the messages exactly.
 * Each test has its own API object, but global parameters outlive it, so a test that changes one
 * has to put it back.
 */
#include "baseapi.h"

#include <allheaders.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "renderer.h"
#include "scoped_setting.h"
#include "scoped_temp_dir.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

// Creates the missing folders first, since ofstream does not. The stream is a temporary, so the
// file is closed when the statement ends; its one newline is no usable language data.
void Touch(const std::filesystem::path &path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path).put('\n');
}

// Without an engine, pointers come back null and counts zero, while an unknown resolution is -1.
TEST(BaseApiTest, FreshObjectAnswersWithoutAnEngine) {
  ZorvBaseAPI api;
  EXPECT_STREQ(ZorvBaseAPI::Version(), ZORVANGEL_TEST_VERSION);
  EXPECT_EQ(api.GetPageSegMode(), kPsmSingleBlock);
  EXPECT_EQ(api.NumDawgs(), 0);
  EXPECT_EQ(api.GetDawg(0), nullptr);
  EXPECT_EQ(api.GetIterator(), nullptr);
  EXPECT_EQ(api.GetLTRIterator(), nullptr);
  EXPECT_EQ(api.GetMutableIterator(), nullptr);
  EXPECT_EQ(api.GetUTF8Text(), nullptr);
  EXPECT_EQ(api.GetTSVText(0), nullptr);
  EXPECT_EQ(api.GetBoxText(0), nullptr);
  EXPECT_EQ(api.MeanTextConf(), 0);
  EXPECT_EQ(api.GetSourceYResolution(), -1);
  EXPECT_EQ(api.GetThresholdedImageScaleFactor(), 0);
  // The entry put in beforehand shows that the list is cleared even when there are no languages to
  // report.
  std::vector<std::string> langs = {"left over"};
  api.GetLoadedLanguagesAsVector(&langs);
  EXPECT_TRUE(langs.empty());
  // This comes last because setting the mode makes an engine, after which the object is no longer
  // fresh.
  api.SetPageSegMode(kPsmAuto);
  EXPECT_EQ(api.GetPageSegMode(), kPsmAuto);
}

TEST(BaseApiTest, EngineQueriesBeforeInitAnswerOrFail) {
  ZorvBaseAPI api;
  EXPECT_EQ(api.GetInputImage(), nullptr);
  EXPECT_STREQ(api.GetDatapath(), "");
  EXPECT_EQ(api.GetGradient(), 0.0f);
  // No character set or dictionary: nothing is valid, no id has a text.
  EXPECT_EQ(api.IsValidWord("word"), 0);
  EXPECT_FALSE(api.IsValidCharacter("a"));
  EXPECT_EQ(api.GetUnichar(1), nullptr);
  // Only the global parameters answer.
  std::string value;
  EXPECT_TRUE(api.GetVariableAsString("classify_font_name", &value));
  EXPECT_FALSE(api.GetVariableAsString("zorvedit_pageseg_mode", &value));
  char *printed = nullptr;
  size_t size = 0;
  // The stream allocates the buffer itself. The pointer and size are dependable only after a flush
  // or fclose, and the buffer must be released with free, so the text is copied into listing
  // first.
  FILE *out = open_memstream(&printed, &size);
  ASSERT_NE(out, nullptr);
  api.PrintVariables(out);
  api.PrintFontsTable(out);
  fclose(out);
  const std::string listing(printed, size);
  free(printed);
  EXPECT_NE(listing.find("classify_font_name\t"), std::string::npos);
  EXPECT_EQ(listing.find("zorvedit_pageseg_mode"), std::string::npos);
  testing::internal::CaptureStderr();
  api.ReadConfigFile("some.config");
  // A null file name is printed as an empty one in the message.
  api.ReadDebugConfigFile(nullptr);
  // The image is handed over and goes with the call.
  api.SetInputImage(pixCreate(4, 4, 1));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Please call Init before reading a config file: some.config\n"
            "Please call Init before reading a config file: \n"
            "Please call Init before attempting to set an image.\n");
  EXPECT_EQ(api.GetInputImage(), nullptr);
}

// The value is compared as a number, so the way it is printed does not matter. 3.5 is exact in
// binary, which makes plain equality sound.
TEST(BaseApiTest, OrientationMarginBeforeInitIsKept) {
  ZorvBaseAPI api;
  api.set_min_orientation_margin(3.5);
  std::string value;
  ASSERT_TRUE(api.GetVariableAsString("min_orientation_margin", &value));
  EXPECT_EQ(std::stod(value), 3.5);
}

TEST(BaseApiTest, InputNameIsNullWhenEmpty) {
  ZorvBaseAPI api;
  EXPECT_EQ(api.GetInputName(), nullptr);
  api.SetInputName("page.png");
  EXPECT_STREQ(api.GetInputName(), "page.png");
  api.SetInputName(nullptr);
  EXPECT_EQ(api.GetInputName(), nullptr);
}

TEST(BaseApiTest, ParameterLookupsByKind) {
  ZorvBaseAPI api;
  api.SetPageSegMode(kPsmSingleBlock); // a bare engine
  {
    // document_title is global, so without the scoped setting the new title would leak into other
    // tests.
    ScopedSetting<StringParam> title(document_title, "");
    ASSERT_TRUE(api.SetVariable("document_title", "Report <1>"));
    EXPECT_STREQ(api.GetStringVariable("document_title"), "Report <1>");
  }
  EXPECT_STREQ(api.GetStringVariable("document_title"), "");
  bool flag = true;
  ASSERT_TRUE(api.GetBoolVariable("stream_filelist", &flag));
  EXPECT_FALSE(flag);
  EXPECT_STREQ(api.GetStringVariable("classify_font_name"), "UnknownFont");
  int value = 12345;
  // A lookup of the wrong kind fails just as an unknown name does, and it leaves the caller's
  // variable as it was; 12345 is there to show that.
  EXPECT_FALSE(api.GetIntVariable("stream_filelist", &value)) << "a bool is no int";
  EXPECT_EQ(value, 12345);
  EXPECT_FALSE(api.GetIntVariable("no_such_parameter", &value));
  EXPECT_EQ(api.GetStringVariable("no_such_parameter"), nullptr);
  EXPECT_FALSE(api.SetVariable("no_such_parameter", "1"));
  // Member parameters of the bare engine that SetVariable made.
  ASSERT_TRUE(api.SetVariable("zorvedit_pageseg_mode", "7"));
  // The mode and the parameter are one value: the text "7" reads back as kPsmSingleLine here and
  // as the integer 7 below.
  EXPECT_EQ(api.GetPageSegMode(), kPsmSingleLine);
  ASSERT_TRUE(api.GetIntVariable("zorvedit_pageseg_mode", &value));
  EXPECT_EQ(value, 7);
}

// The languages of a data folder: found below it, sorted, each folder
// visited once even when links lead back up the tree.
class AvailableLanguagesTest : public testing::Test {
 protected:
  // Only names ending in .traineddata count, so the config, the notes and the .bak file must not
  // be listed. The files are made before the links because the script folder has to exist to hold
  // one.
  void SetUp() override {
    for (const char *name : {"eng.traineddata", "deu.traineddata", "osd.traineddata", "configs/x",
                             "script/Latin.traineddata", "notes.txt", "eng.traineddata.bak"}) {
      Touch(dir_.path() / name);
    }
    // A link back up the tree, and one to a folder outside it.
    std::filesystem::create_directory_symlink(dir_.path(), dir_.path() / "script" / "up");
    Touch(other_.path() / "fra.traineddata");
    std::filesystem::create_directory_symlink(other_.path(), dir_.path() / "more");
  }
  ScopedTempDir dir_;
  ScopedTempDir other_;
};

TEST_F(AvailableLanguagesTest, ListsEachLanguageOnceDespiteLinkLoops) {
  ZorvBaseAPI api;
  // The placeholder files fail to load, but the failed engine still knows
  // its data folder.
  EXPECT_EQ(api.Init(dir_.str().c_str(), "eng"), -1);
  std::vector<std::string> langs;
  api.GetAvailableLanguagesAsVector(&langs);
  // A name is the path below the data folder without its extension, and a folder reached by a link
  // keeps the link's name: "more/fra". Following "up" again and again would give
  // script/up/script/Latin and so on without end.
  EXPECT_EQ(langs, (std::vector<std::string>{"deu", "eng", "more/fra", "osd", "script/Latin"}));
}

// The folder was never created. The failed Init still records it, and listing it later throws
// instead of returning an empty list, so callers must be ready for an exception.
TEST_F(AvailableLanguagesTest, AnUnreadableFolderThrows) {
  ZorvBaseAPI api;
  const std::string gone = dir_.Path("gone") + "/";
  EXPECT_EQ(api.Init(gone.c_str(), "eng"), -1);
  std::vector<std::string> langs;
  EXPECT_THROW(api.GetAvailableLanguagesAsVector(&langs), std::exception);
}

TEST(BaseApiTest, ImagesNeedAnEngineFirst) {
  ZorvBaseAPI api;
  Pix *pix = pixCreate(40, 30, 1);
  testing::internal::CaptureStderr();
  // SetImage leaves the image with the caller: it is used again below and destroyed at the end of
  // the test.
  api.SetImage(pix);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Please call Init before attempting to set an image.\n");
  testing::internal::CaptureStderr();
  api.SetSourceResolution(300);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Please call SetImage before SetSourceResolution.\n");
  EXPECT_EQ(api.GetThresholdedImage(), nullptr);
  // Whole documents and single pages fail the same way instead of reading
  // through the missing engine.
  ZorvTextRenderer renderer("stdout");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(api.ProcessPages("page.png", nullptr, 0, &renderer));
  EXPECT_FALSE(api.ProcessPage(pix, 0, "page.png", nullptr, 0, &renderer));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Please call Init before attempting to set an image.\n"
            "Please call Init before attempting to set an image.\n");
  pixDestroy(&pix);
}

// The resolution rules of thresholding, on a bare engine.
TEST(BaseApiTest, ResolutionRules) {
  struct Case {
    int yres;
    const char *user_dpi;
    const char *messages;
    int thresholded_yres;
    int source_resolution;
  };
  // A user value of 0 means none was set. An image resolution of 0 silently becomes 70, while one
  // outside 70 to 2400 becomes 70 with a warning. A user value overrides the image's: 3000 is
  // still reported by GetSourceYResolution, but the engine works with 2400.
  const Case cases[] = {
      {300, "0", "", 300, 300},
      {0, "0", "", 70, 70},
      {50, "0", "Warning: Invalid resolution 50 dpi. Using 70 instead.\n", 70, 70},
      {3000, "0", "Warning: Invalid resolution 3000 dpi. Using 70 instead.\n", 70, 70},
      {300, "3000",
       "Warning: User defined image dpi is outside of expected range (70 - 2400)!\n"
       "Estimated internal resolution 3000 out of range! Corrected to 2400.\n",
       3000, 2400},
      {0, "150", "", 150, 150},
  };
  for (const Case &c : cases) {
    ZorvBaseAPI api;
    // This also makes the bare engine, without which SetImage would refuse the image.
    ASSERT_TRUE(api.SetVariable("user_defined_dpi", c.user_dpi));
    Pix *pix = pixCreate(64, 48, 8);
    pixSetAll(pix);
    pixSetResolution(pix, c.yres, c.yres);
    api.SetImage(pix);
    // Capturing starts after SetImage, so the messages compared are those of thresholding.
    testing::internal::CaptureStderr();
    Pix *binary = api.GetThresholdedImage();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages) << c.yres << " " << c.user_dpi;
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(pixGetDepth(binary), 1);
    EXPECT_EQ(api.GetSourceYResolution(), c.thresholded_yres);
    EXPECT_EQ(api.zorvangel()->source_resolution(), c.source_resolution);
    EXPECT_EQ(api.GetThresholdedImageScaleFactor(), 1);
    // The thresholded image belongs to the caller and is released separately from the source.
    pixDestroy(&binary);
    pixDestroy(&pix);
  }
}

TEST(BaseApiTest, TransparentPngBecomesOpaqueColour) {
  ZorvBaseAPI api;
  api.SetVariable("user_defined_dpi", "300");
  Pix *pix = pixCreate(20, 10, 32);
  pixSetSpp(pix, 4);
  // The lowest byte of a 32-bit Leptonica pixel is alpha, so 0x11223300 is a colour that is fully
  // transparent.
  pixSetAllArbitrary(pix, 0x11223300);
  pixSetInputFormat(pix, IFF_PNG);
  api.SetImage(pix);
  EXPECT_EQ(pixGetSpp(pix), 3) << "the caller's image loses its alpha channel";
  // This pointer is only read and not destroyed here, unlike the one from GetThresholdedImage.
  Pix *original = api.GetInputImage();
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(pixGetSpp(original), 3);
  pixDestroy(&pix);
}

} // namespace
} // namespace zorvangel
