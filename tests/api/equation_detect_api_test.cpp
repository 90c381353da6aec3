// Equation detection requested through the API without its language data:
// one warning, and the page reads as it does without detection.
#include <allheaders.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "baseapi.h"
#include "scoped_temp_dir.h"
#include "tiny_language.h"
#include "tiny_page.h"

namespace zorvangel {
namespace {

struct Reading {
  std::string text;
  std::string messages;
};

// The text of the page in mode mode, with equation detection on or off.
Reading ReadPage(const std::string &dir, int mode, bool detect, int pages = 1) {
  ZorvBaseAPI api;
  Reading reading;
  testing::internal::CaptureStderr();
  if (api.Init(dir.c_str(), "tiny", kOemLstmOnly) != 0) {
    reading.messages = testing::internal::GetCapturedStderr();
    ADD_FAILURE() << reading.messages;
    return reading;
  }
  api.SetPageSegMode(static_cast<PageSegMode>(mode));
  api.SetVariable("textord_equation_detect", detect ? "1" : "0");
  for (int page = 0; page < pages; ++page) {
    Image pix = TinyGlyphPage({"abc      oe"});
    pixSetResolution(pix, 300, 300);
    api.SetImage(pix);
    pix.destroy();
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    reading.text += text == nullptr ? "<none>" : text.get();
  }
  api.End();
  reading.messages = testing::internal::GetCapturedStderr();
  return reading;
}

size_t Count(const std::string &text, const std::string &what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(EquationDetectApi, MissingEquationLanguageWarnsOnceAndReadsThePage) {
  ScopedTempDir dir;
  ASSERT_FALSE(WriteTinyGlyphLanguage(dir.str(), "tiny").empty());
  for (int mode : {3, 6}) {
    SCOPED_TRACE(mode);
    const Reading plain = ReadPage(dir.str(), mode, false, 2);
    const Reading detected = ReadPage(dir.str(), mode, true, 2);
    EXPECT_EQ(detected.text, plain.text);
    EXPECT_NE(plain.text, "<none><none>");
    // The detector is made once for the two pages.
    EXPECT_EQ(Count(detected.messages,
                    "Warning: equation region detection requested, but equ failed to load from " +
                        dir.str()),
              1u)
        << detected.messages;
    EXPECT_EQ(Count(plain.messages, "equation"), 0u);
  }
}

} // namespace
} // namespace zorvangel
