// Orientation runs end to end: the trainer's own orientation data ("osd")
// and legacy data ("leg"), a rendered text page upright and turned by each
// quarter turn, through the API's detection and through page layout.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "baseapi.h"
#include "default_language_data.h"
#include "osdetect.h"
#include "page_drawer.h"
#include "results_reading_order.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

bool WriteData(const std::string &path, const std::vector<char> &data) {
  FILE *fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) {
    return false;
  }
  const bool written = fwrite(data.data(), 1, data.size(), fp) == data.size();
  return fclose(fp) == 0 && written;
}

class OrientationRunTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScopedTempDir("osdrun");
    testing::internal::CaptureStderr();
    const bool osd =
        !DefaultOsdData().empty() && WriteData(dir_->Path("osd.traineddata"), DefaultOsdData());
    const bool leg = !DefaultLanguageData().empty() &&
                     WriteData(dir_->Path("leg.traineddata"), DefaultLanguageData());
    testing::internal::GetCapturedStderr();
    ready_ = osd && leg;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(ready_); }

  static ScopedTempDir *dir_;
  static bool ready_;
};

ScopedTempDir *OrientationRunTest::dir_ = nullptr;
bool OrientationRunTest::ready_ = false;

// The page turned clockwise by q quarter turns reads upright after q
// counter-clockwise turns: orientation id q, q x 90 degrees.
TEST_F(OrientationRunTest, DetectionAnswersEachQuarterTurnAndLatin) {
  ZorvBaseAPI api;
  ASSERT_EQ(api.Init(dir_->str().c_str(), "osd", kOemLegacyOnly), 0);
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(turns);
    Image page = TurnedTextPage(turns);
    api.SetImage(page);
    page.destroy();
    int degrees = -1;
    float orientation_confidence = 0.0f;
    const char *script = nullptr;
    float script_confidence = 0.0f;
    testing::internal::CaptureStderr();
    const bool ok =
        api.DetectOrientationScript(&degrees, &orientation_confidence, &script, &script_confidence);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << err;
    EXPECT_EQ(degrees, turns * 90);
    EXPECT_GT(orientation_confidence, 1.0f);
    EXPECT_STREQ(script, "Latin");
    EXPECT_GT(script_confidence, 1.0f);
  }
}

// Other faces and sizes, some the data was not trained on (italics, a
// condensed face, sizes between and beyond the trained ones), in each
// quarter turn.
TEST_F(OrientationRunTest, DetectionOfOtherFacesAndSizes) {
  const struct {
    const char *file;
    int size;
  } cases[] = {
      {"DejaVuSerif.ttf", 24},         {"DejaVuSansMono.ttf", 28},
      {"DejaVuSans-Bold.ttf", 45},     {"DejaVuSerif-Italic.ttf", 30},
      {"DejaVuSansCondensed.ttf", 36}, {"DejaVuSans-Oblique.ttf", 20},
  };
  ZorvBaseAPI api;
  ASSERT_EQ(api.Init(dir_->str().c_str(), "osd", kOemLegacyOnly), 0);
  for (const auto &c : cases) {
    for (int turns = 0; turns < 4; ++turns) {
      SCOPED_TRACE(testing::Message() << c.file << " " << c.size << " px, turns " << turns);
      Image page = TurnedTextPage(turns, std::string(kDejaVuFolder) + c.file, c.size);
      ASSERT_NE(static_cast<Pix *>(page), nullptr);
      api.SetImage(page);
      page.destroy();
      int degrees = -1;
      const char *script = nullptr;
      testing::internal::CaptureStderr();
      const bool ok = api.DetectOrientationScript(&degrees, nullptr, &script, nullptr);
      const std::string err = testing::internal::GetCapturedStderr();
      ASSERT_TRUE(ok) << err;
      EXPECT_EQ(degrees, turns * 90);
      EXPECT_STREQ(script, "Latin");
    }
  }
}

// The record: the votes of every evaluated blob, the winner's orientation
// well ahead, Latin's votes in that orientation only among the named
// scripts, and the report's six lines from it.
TEST_F(OrientationRunTest, DetectOSFillsTheRecordAndTheReport) {
  ZorvBaseAPI api;
  ASSERT_EQ(api.Init(dir_->str().c_str(), "osd", kOemLegacyOnly), 0);
  const char *const rotations[] = {"0", "270", "180", "90"};
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(turns);
    Image page = TurnedTextPage(turns);
    api.SetImage(page);
    page.destroy();
    OSResults osr;
    testing::internal::CaptureStderr();
    const bool ok = api.DetectOS(&osr);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << err;
    ASSERT_NE(osr.charset, nullptr);
    const int latin = osr.charset->get_script_id_from_name("Latin");
    ASSERT_GT(latin, 0);
    EXPECT_EQ(osr.verdict.orientation, turns);
    EXPECT_EQ(osr.verdict.script, latin);
    EXPECT_EQ(osr.get_best_script(turns), latin);
    float second = -1e30f;
    for (int o = 0; o < 4; ++o) {
      if (o != turns) {
        EXPECT_GT(osr.orientation_scores[turns], osr.orientation_scores[o] + 1.0f) << o;
        second = std::max(second, osr.orientation_scores[o]);
      }
    }
    EXPECT_FLOAT_EQ(osr.verdict.orientation_confidence, osr.orientation_scores[turns] - second);
    // Most of the page's letters voted for Latin the right way up.
    EXPECT_GE(osr.script_scores[turns][latin], 40.0f);

    std::unique_ptr<char[]> report(api.GetOsdText(3));
    ASSERT_NE(report, nullptr);
    const std::string head =
        "Page number: 3\nOrientation in degrees: " + std::to_string(turns * 90) +
        "\nRotate: " + rotations[turns] + "\nOrientation confidence: ";
    EXPECT_EQ(std::string(report.get()).substr(0, head.size()), head) << report.get();
    EXPECT_NE(std::string(report.get()).find("\nScript: Latin\nScript confidence: "),
              std::string::npos)
        << report.get();
  }
}

// The automatic modes with orientation turn the page before layout: with
// the legacy language as the main one and the orientation data beside it,
// every quarter turn reads as the upright page does; without detection
// the turned page reads as nonsense.
TEST_F(OrientationRunTest, AutomaticModesWithDetectionReadTheTurnedPage) {
  for (PageSegMode mode : {kPsmAutoOsd, kPsmSparseTextOsd, kPsmAuto}) {
    std::string upright;
    for (int turns = 0; turns < 4; ++turns) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", turns " << turns);
      ZorvBaseAPI api;
      ASSERT_EQ(api.Init(dir_->str().c_str(), "leg", kOemLegacyOnly), 0);
      api.SetPageSegMode(mode);
      Image page = TurnedTextPage(turns);
      api.SetImage(page);
      page.destroy();
      testing::internal::CaptureStderr();
      std::unique_ptr<char[]> text(api.GetUTF8Text());
      const std::string err = testing::internal::GetCapturedStderr();
      ASSERT_NE(text, nullptr) << err;
      const std::string read = text.get();
      if (turns == 0) {
        upright = read;
        for (const char *line : {"Quick brown foxes jump over", "while bright kites drift by",
                                 "Pack my box with five dozen"}) {
          EXPECT_NE(read.find(line), std::string::npos) << read;
        }
      } else if (mode == kPsmAuto) {
        EXPECT_EQ(read.find("Quick"), std::string::npos) << read;
      } else {
        EXPECT_EQ(read, upright);
      }
    }
  }
}

// The results of a turned page stay in the turned image's own frame and
// know which way the page's top points: the page's first word sits in the
// corner the page's top-left corner was turned to, along the turned lines.
TEST_F(OrientationRunTest, ResultsOfATurnedPageKeepItsFrameAndItsOrientation) {
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE(turns);
    ZorvBaseAPI api;
    ASSERT_EQ(api.Init(dir_->str().c_str(), "leg", kOemLegacyOnly), 0);
    api.SetPageSegMode(kPsmAutoOsd);
    Image page = TurnedTextPage(turns);
    const int width = pixGetWidth(page);
    const int height = pixGetHeight(page);
    api.SetImage(page);
    page.destroy();
    testing::internal::CaptureStderr();
    const int recognised = api.Recognize(nullptr);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(recognised, 0);
    std::unique_ptr<ResultIterator> it(api.GetIterator());
    ASSERT_NE(it, nullptr);
    Orientation orientation;
    WritingDirection direction;
    TextlineOrder order;
    float deskew = 0.0f;
    it->Orientation(&orientation, &direction, &order, &deskew);
    EXPECT_EQ(orientation, static_cast<Orientation>(turns));
    EXPECT_EQ(direction, DIR_LTR);
    std::unique_ptr<char[]> word(it->GetUTF8Text(RIL_WORD));
    ASSERT_NE(word, nullptr);
    EXPECT_STREQ(word.get(), "Quick");
    int left, top, right, bottom;
    ASSERT_TRUE(it->BoundingBox(RIL_WORD, &left, &top, &right, &bottom));
    const bool right_half = left + right > width;
    const bool lower_half = top + bottom > height;
    EXPECT_EQ(right_half, turns == 1 || turns == 2);
    EXPECT_EQ(lower_half, turns == 2 || turns == 3);
    const bool upright = turns % 2 == 0;
    EXPECT_EQ(right - left > bottom - top, upright);
  }
}

} // namespace
} // namespace zorvangel
