// The path-cost weights: the text form, the cost, copying and comparing.
#include "params_model.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "scoped_temp_dir.h"
#include "serialis.h"

namespace zorvangel {
namespace {

// Every feature once, weight = index + 0.5, with the given extra lines
// first; skip leaves one feature out.
std::string WeightsText(const std::string &extra = "", int skip = -1) {
  std::ostringstream text;
  text << extra;
  for (int i = 0; i < PTRAIN_NUM_FEATURE_TYPES; ++i) {
    if (i != skip) {
      text << kParamsTrainingFeatureTypeName[i] << ' ' << (i + 0.5) << '\n';
    }
  }
  return text.str();
}

bool Load(ParamsModel *model, const std::string &text, std::string *err = nullptr) {
  TFile fp;
  fp.Open(text.data(), text.size());
  testing::internal::CaptureStderr();
  bool ok = model->LoadFromFp("tst", &fp);
  std::string printed = testing::internal::GetCapturedStderr();
  if (err != nullptr) {
    *err = printed;
  }
  return ok;
}

TEST(ParamsModel, FeatureNamesLookUpExactly) {
  EXPECT_EQ(ParamsTrainingFeatureByName(nullptr), -1);
  EXPECT_EQ(ParamsTrainingFeatureByName("PTRAIN_DIGITS_SHORT"), 0);
  EXPECT_EQ(ParamsTrainingFeatureByName("PTRAIN_RATING_PER_CHAR"), 23);
  EXPECT_EQ(ParamsTrainingFeatureByName("ptrain_rating_per_char"), -1);
  EXPECT_EQ(ParamsTrainingFeatureByName("PTRAIN_RATING"), -1);
}

TEST(ParamsModel, ACompleteTextLoadsDespiteCommentsBlanksAndUnknownKeys) {
  ParamsModel model;
  EXPECT_FALSE(model.Initialized());
  std::string err;
  ASSERT_TRUE(Load(&model,
                   WeightsText("# trained weights\n\nPTRAIN_UNKNOWN 1.0\nptrain_digits_short 9\n"),
                   &err));
  EXPECT_TRUE(model.Initialized());
  EXPECT_EQ(model.language(), "tst");
  EXPECT_EQ(model.weights(0)[0], 0.5f);
  EXPECT_EQ(model.weights(0)[23], 23.5f);
  EXPECT_TRUE(model.weights(1).empty()); // only the current pass is loaded
  EXPECT_NE(err.find("ParamsModel::Unknown parameter PTRAIN_UNKNOWN\n"), std::string::npos);
  EXPECT_NE(err.find("ParamsModel::Unknown parameter ptrain_digits_short\n"), std::string::npos);
  EXPECT_EQ(err.find("Missing field"), std::string::npos);
}

TEST(ParamsModel, AMissingFieldFailsAndNamesIt) {
  ParamsModel model;
  model.SelectPass(1);
  ASSERT_TRUE(Load(&model, WeightsText()));
  model.SelectPass(0);
  std::string err;
  EXPECT_FALSE(Load(&model, WeightsText("", PTRAIN_NUM_BAD_FONT), &err));
  EXPECT_EQ(err, "Missing field PTRAIN_NUM_BAD_FONT.\n");
  EXPECT_FALSE(model.Initialized());
  EXPECT_TRUE(model.weights(0).empty());
  EXPECT_EQ(model.language(), "");
  // The other pass keeps its weights.
  model.SelectPass(1);
  EXPECT_TRUE(model.Initialized());
}

TEST(ParamsModel, TabsRepeatsAndIncompleteLines) {
  ParamsModel model;
  std::string err;
  // The later of two lines wins; a tab separates like a blank; a key alone
  // on the last line, without its newline, is incomplete.
  ASSERT_TRUE(Load(&model, WeightsText() + "PTRAIN_DOC_MED\t-7.25\nPTRAIN_DOC_LONG", &err));
  EXPECT_EQ(model.weights(0)[PTRAIN_DOC_MED], -7.25f);
  EXPECT_EQ(model.weights(0)[PTRAIN_DOC_LONG], 8.5f);
  EXPECT_EQ(err, "ParamsModel::Incomplete line PTRAIN_DOC_LONG\n");

  // A key with no number after it is skipped without a word.
  ParamsModel other;
  ASSERT_TRUE(Load(&other, WeightsText() + "PTRAIN_DOC_MED \n", &err));
  EXPECT_EQ(other.weights(0)[PTRAIN_DOC_MED], 7.5f);
  EXPECT_EQ(err, "");
}

TEST(ParamsModel, AnOverlongLineIsReadInPieces) {
  ParamsModel model;
  std::string err;
  // 120 characters without white space: the first 99 are an incomplete
  // line, the rest reads as a line of its own.
  std::string longkey(120, 'X');
  EXPECT_TRUE(Load(&model, WeightsText(longkey + " 1.0\n"), &err));
  EXPECT_NE(err.find("ParamsModel::Incomplete line " + std::string(99, 'X') + "\n"),
            std::string::npos);
  EXPECT_NE(err.find("ParamsModel::Unknown parameter " + std::string(21, 'X') + "\n"),
            std::string::npos);
}

TEST(ParamsModel, CostIsClippedNegatedSumOverAHundred) {
  ParamsModel model;
  ASSERT_TRUE(Load(&model, WeightsText()));
  float features[PTRAIN_NUM_FEATURE_TYPES] = {};
  EXPECT_EQ(model.ComputeCost(features), 0.001f); // -0 / 100 clipped up

  features[PTRAIN_NUM_BAD_CASE] = -2.0f; // weight 18.5: sum -37
  EXPECT_FLOAT_EQ(model.ComputeCost(features), 0.37f);
  features[PTRAIN_NUM_BAD_CASE] = -50000.0f / 18.5f;
  EXPECT_EQ(model.ComputeCost(features), 100.0f);
}

TEST(ParamsModel, CopyEquivalentAndClear) {
  ParamsModel loaded;
  ASSERT_TRUE(Load(&loaded, WeightsText()));
  ParamsModel copy;
  copy.SelectPass(1);
  copy.Copy(loaded);
  EXPECT_EQ(copy.current_pass(), 1);
  EXPECT_EQ(copy.language(), "");   // the language is not copied
  EXPECT_FALSE(copy.Initialized()); // pass 2 was not loaded in the source
  copy.SelectPass(0);
  EXPECT_TRUE(copy.Initialized());
  EXPECT_TRUE(copy.Equivalent(loaded));

  copy.weights_for_pass(0)[3] += 0.00005f;
  EXPECT_TRUE(copy.Equivalent(loaded));
  copy.weights_for_pass(0)[3] += 0.001f;
  EXPECT_FALSE(copy.Equivalent(loaded));

  ParamsModel empty;
  EXPECT_FALSE(empty.Equivalent(loaded));
  copy.Clear();
  EXPECT_FALSE(copy.Initialized());
  EXPECT_TRUE(copy.Equivalent(empty));
}

TEST(ParamsModel, SaveWritesWhatLoadReads) {
  ScopedTempDir dir;
  ParamsModel empty;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(empty.SaveToFile(dir.Path("none").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Refusing to save ParamsModel that has not been initialized.\n");
  EXPECT_FALSE(std::ifstream(dir.Path("none")).good());

  ParamsModel model;
  ASSERT_TRUE(Load(&model, WeightsText()));
  std::string path = dir.Path("weights");
  ASSERT_TRUE(model.SaveToFile(path.c_str()));
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(0, 29), "PTRAIN_DIGITS_SHORT 0.500000\n");
  ParamsModel reread;
  ASSERT_TRUE(Load(&reread, text));
  EXPECT_TRUE(reread.Equivalent(model));

  testing::internal::CaptureStderr();
  EXPECT_FALSE(model.SaveToFile(dir.Path("no/such/dir").c_str()));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not open "), std::string::npos);
}

} // namespace
} // namespace zorvangel
