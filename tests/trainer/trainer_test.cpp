// The trainer end to end: the language data it writes loads through every
// component's loader and the classifier's initialisation, recognises
// glyphs rendered at a size it was not trained on, and comes out the same
// on every run.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classify.h"
#include "glyph_renderer.h"
#include "glyph_word.h"
#include "legacy_trainer.h"
#include "normalis.h"
#include "serialis.h"
#include "zorvdatamanager.h"

namespace zorvangel {
namespace {

// Characters the classifier cannot tell apart without context count as one.
std::string Equivalent(const std::string &text) {
  if (text == "l" || text == "I" || text == "|" || text == "1") {
    return "l";
  }
  if (text == "O" || text == "0") {
    return "O";
  }
  return text;
}

class TrainedData : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new std::vector<char>;
    testing::internal::CaptureStderr();
    trained_ = TrainLegacyData(DefaultTrainerSettings(), data_, &report_);
    testing::internal::GetCapturedStderr();
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }

  // A classifier initialised from the trained data, as the engine does.
  static std::unique_ptr<Classify> Loaded(std::string *err) {
    auto classify = std::make_unique<Classify>();
    ZorvdataManager manager;
    if (!manager.LoadMemBuffer("trained", data_->data(), static_cast<int>(data_->size()))) {
      return nullptr;
    }
    TFile fp;
    if (!manager.GetComponent(ZORV_UNICHARSET, &fp) ||
        !classify->unicharset.load_from_file(&fp, false)) {
      return nullptr;
    }
    classify->data_path_prefix = "trained.";
    testing::internal::CaptureStderr();
    bool ok = classify->InitAdaptiveClassifier(&manager);
    *err = testing::internal::GetCapturedStderr();
    return ok ? std::move(classify) : nullptr;
  }

  static bool trained_;
  static std::vector<char> *data_;
  static TrainerReport report_;
};

bool TrainedData::trained_ = false;
std::vector<char> *TrainedData::data_ = nullptr;
TrainerReport TrainedData::report_;

TEST_F(TrainedData, EveryRenderIsLearnedAndTheFileHasTheFourComponents) {
  ASSERT_TRUE(trained_);
  const TrainerSettings settings = DefaultTrainerSettings();
  EXPECT_EQ(report_.samples, static_cast<int>(settings.font_files.size() * settings.sizes.size() *
                                              settings.characters.size()));
  EXPECT_EQ(report_.skipped, 0);
  EXPECT_EQ(report_.norm_prototypes, static_cast<int>(settings.characters.size()));
  ZorvdataManager manager;
  ASSERT_TRUE(manager.LoadMemBuffer("trained", data_->data(), static_cast<int>(data_->size())));
  for (ZorvdataType type : {ZORV_UNICHARSET, ZORV_INTTEMP, ZORV_NORMPROTO, ZORV_PFFMTABLE}) {
    EXPECT_TRUE(manager.IsComponentAvailable(type)) << type;
  }
  EXPECT_FALSE(manager.IsComponentAvailable(ZORV_SHAPETABLE));
}

TEST_F(TrainedData, TwoRunsWriteTheSameBytes) {
  ASSERT_TRUE(trained_);
  std::vector<char> again;
  TrainerReport report;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(TrainLegacyData(DefaultTrainerSettings(), &again, &report));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(again == *data_);
}

TEST_F(TrainedData, LoadsThroughTheClassifiersInitialisation) {
  ASSERT_TRUE(trained_);
  std::string err;
  std::unique_ptr<Classify> classify = Loaded(&err);
  ASSERT_NE(classify, nullptr) << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(classify->AdaptiveStateReady());
  // The fonts came with the templates, their properties from the files.
  const FontInfoTable &fonts = classify->get_fontinfo_table();
  ASSERT_EQ(fonts.size(), 6);
  EXPECT_STREQ(fonts[0].name, "DejaVuSans");
  EXPECT_EQ(fonts[1].properties, kFontBold);
  EXPECT_EQ(fonts[3].properties, kFontBold | kFontFixedPitch);
  EXPECT_EQ(fonts[5].properties, kFontBold | kFontSerif);
}

TEST_F(TrainedData, GlyphsOfAnUntrainedSizeAreRecognised) {
  ASSERT_TRUE(trained_);
  std::string err;
  std::unique_ptr<Classify> classify = Loaded(&err);
  ASSERT_NE(classify, nullptr) << err;
  const TrainerSettings settings = DefaultTrainerSettings();
  int total = 0;
  int right = 0;
  std::map<std::string, int> wrong;
  for (const std::string &file : settings.font_files) {
    GlyphRenderer renderer;
    ASSERT_TRUE(renderer.Open(file));
    for (int size : {23, 36}) {
      for (const std::string &text : settings.characters) {
        RenderedGlyph glyph;
        ASSERT_TRUE(renderer.Render(static_cast<unsigned char>(text[0]), size, 6, &glyph));
        GlyphWord word;
        ASSERT_TRUE(word.Setup(glyph, classify->unicharset, text));
        BLOB_CHOICE_LIST choices;
        classify->AdaptiveClassifier(word.word_res()->chopped_word->blobs[0], &choices);
        ++total;
        if (!choices.empty()) {
          BLOB_CHOICE_IT it(&choices);
          std::string best = classify->unicharset.id_to_unichar(it.data()->unichar_id());
          if (Equivalent(best) == Equivalent(text)) {
            ++right;
          } else {
            ++wrong[TrainerFontName(file) + " " + std::to_string(size) + " " + text + "->" + best];
          }
        }
        glyph.pix.destroy();
      }
    }
  }
  double accuracy = static_cast<double>(right) / total;
  std::string mistakes;
  for (const auto &[what, count] : wrong) {
    mistakes += what + "; ";
  }
  RecordProperty("accuracy", std::to_string(accuracy));
  printf("Trained legacy data: %d of %d glyphs right (%.1f %%); wrong: %s\n", right, total,
         100.0 * accuracy, mistakes.c_str());
  EXPECT_GE(accuracy, 0.95) << mistakes;
}

// The orientation data: letters and digits only, each with its script,
// every glyph learned on its own ink box (so every character's vertical
// range is the one box detection normalises to), the same bytes each run.
TEST(OsdData, ScriptsInkBoxRangesAndTheSameBytesEachRun) {
  const TrainerSettings settings = OsdTrainerSettings();
  std::vector<char> data;
  std::vector<char> again;
  TrainerReport report;
  testing::internal::CaptureStderr();
  const bool made = TrainLegacyData(settings, &data, &report);
  const bool remade = TrainLegacyData(settings, &again, &report);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(made && remade);
  EXPECT_TRUE(again == data);
  EXPECT_EQ(report.samples, static_cast<int>(settings.font_files.size() * settings.sizes.size() *
                                             settings.characters.size()));
  EXPECT_EQ(report.skipped, 0);

  ZorvdataManager manager;
  ASSERT_TRUE(manager.LoadMemBuffer("osd", data.data(), static_cast<int>(data.size())));
  TFile fp;
  ASSERT_TRUE(manager.GetComponent(ZORV_UNICHARSET, &fp));
  UNICHARSET set;
  ASSERT_TRUE(set.load_from_file(&fp, false));
  EXPECT_EQ(set.size(), 62 + 3);
  EXPECT_FALSE(set.contains_unichar("."));
  for (const char *text : {"a", "Q", "z", "0", "7"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(set.contains_unichar(text));
    const UNICHAR_ID id = set.unichar_to_id(text);
    const bool letter = isalpha(static_cast<unsigned char>(text[0])) != 0;
    EXPECT_STREQ(set.get_script_from_script_id(set.get_script(id)), letter ? "Latin" : "Common");
    int min_bottom, max_bottom, min_top, max_top;
    set.get_top_bottom(id, &min_bottom, &max_bottom, &min_top, &max_top);
    EXPECT_EQ(min_bottom, kBlnBaselineOffset);
    EXPECT_EQ(max_bottom, kBlnBaselineOffset);
    EXPECT_EQ(min_top, kBlnBaselineOffset + kBlnXHeight);
    EXPECT_EQ(max_top, kBlnBaselineOffset + kBlnXHeight);
  }

  // It loads as the detection engine loads it.
  Classify classify;
  classify.unicharset = set;
  classify.data_path_prefix = "osd.";
  testing::internal::CaptureStderr();
  const bool ok = classify.InitAdaptiveClassifier(&manager);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ok) << err;
  EXPECT_EQ(err, "");
}

} // namespace
} // namespace zorvangel
