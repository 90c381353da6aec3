// The font name that box training gives the classifier, and orientation
// detection through the API.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <string>

#include "baseapi.h"
#include "osdetect.h"
#include "scoped_temp_dir.h"
#include "tiny_page.h"

namespace zorvangel {
namespace {

TEST(BoxTrainingFontTest, ConfiguredNameOrTheOutputBasesMiddlePart) {
  const struct {
    const char *configured;
    const char *base;
    const char *font;
  } cases[] = {
      {"UnknownFont", "eng.arial.exp0", "arial"},
      {"UnknownFont", "out/eng.arial.bold.exp0", "arial.bold"},
      {"UnknownFont", "run.2/eng.serif.exp1", "serif"}, // the folder's dot is not counted
      {"UnknownFont", "run.2/page", "UnknownFont"},     // only a folder dot
      {"UnknownFont", "eng.exp0", "UnknownFont"},       // one dot only
      {"UnknownFont", "page", "UnknownFont"},
      {"UnknownFont", "", "UnknownFont"},
      {"Mono", "eng.arial.exp0", "Mono"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(BoxTrainingFontName(c.configured, c.base), c.font) << c.base;
  }
}

TEST(DetectOSTest, FailsWithoutAnEngineAnImageOrEnoughCharacters) {
  OSResults osr;
  ZorvBaseAPI bare;
  EXPECT_FALSE(bare.DetectOS(&osr));

  ScopedTempDir dir("detectos");
  ASSERT_FALSE(WriteTinyGlyphLanguage(dir.str(), "tiny").empty());
  ZorvBaseAPI api;
  ASSERT_EQ(api.Init(dir.str().c_str(), "tiny", kOemLstmOnly), 0);
  EXPECT_FALSE(api.DetectOS(&osr)); // no image
  // A page of a few glyphs: too few characters, no success.
  Image page = TinyGlyphPage({"abc oe", "cab be"});
  pixSetResolution(page, 300, 300);
  api.SetImage(page);
  page.destroy();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(api.DetectOS(&osr));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Too few characters. Skipping this page\n"), std::string::npos) << err;
}

} // namespace
} // namespace zorvangel
