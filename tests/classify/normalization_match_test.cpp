// The character-normalisation match: normproto read (and refused when
// damaged), the penalties of size and position, the cn feature and the
// conversion of pico features.
#include "normalization_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "classifier_fixtures.h"
#include "feature_kinds.h"
#include "param_table.h"
#include "prototype_records.h"
#include "scoped_setting.h"

namespace zorvangel {
namespace {

const char kDimensions[] =
    "4\n"
    "linear   essential      -0.250000   0.750000\n"
    "linear   non-essential   0.000000   1.000000\n"
    "linear   essential       0.000000   1.000000\n"
    "linear   essential       0.000000   1.000000\n";

// Weights 32 (variance 1/32) and 64 (1/64) make distances easy to place.
const char kPrototypes[] =
    "a 2\n"
    "significant   elliptical    10\n"
    "\t  0.250000  0.500000  0.200000  0.300000\n"
    "\t  0.031250  0.100000  0.015625  0.031250\n"
    "significant   elliptical     4\n"
    "\t -0.200000  0.500000 -0.500000 -0.500000\n"
    "\t  0.031250  0.100000  0.015625  0.031250\n"
    "this line is skipped\n"
    "b 0\n"
    "zz 1\n"
    "significant   elliptical     4\n"
    "\t  0 0 0 0\n"
    "\t  1 1 1 1\n"
    "c 1\n"
    "significant   spherical     7\n"
    "\t  0.250000  0.500000  0.200000  0.300000\n"
    "\t  0.031250\n"
    "c 1\n"
    "insignificant automatic      3\n"
    "\t  0.250000  0.500000  0.200000  0.300000\n"
    "\t\n";

class NormProtoTest : public testing::Test {
 protected:
  void SetUp() override { classify_.UseCharset({"a", "b", "c", "d"}); }
  ~NormProtoTest() override = default;

  // Reads text; the table (or null) goes to the classifier.
  std::string Load(const std::string &text) {
    TFile fp;
    OpenText(text, &fp);
    testing::internal::CaptureStderr();
    classify_.FreeNormProtos();
    classify_.NormPrototypes.reset(classify_.ReadNormProtos(&fp));
    return testing::internal::GetCapturedStderr();
  }
  static int ListSize(list_rec *list) {
    int n = 0;
    for (; list != nullptr; list = list->next) {
      ++n;
    }
    return n;
  }
  // A cn feature with the given y, length, rx and ry.
  static std::unique_ptr<FEATURE_STRUCT> Cn(float y, float length, float rx, float ry) {
    auto feature = std::make_unique<FEATURE_STRUCT>(&CharNormDesc);
    feature->Params = {y, length, rx, ry};
    return feature;
  }

  TestClassify classify_;
};

TEST(NormProtoParams, GlobalParametersAsTabulated) {
  ExpectParamTable(
      *GlobalParams(),
      {
          {'d', "classify_norm_adj_midpoint", 32.0, "", "Norm adjust midpoint ...", false},
          {'d', "classify_norm_adj_curl", 2.0, "", "Norm adjust curl ...", false},
      });
}

TEST_F(NormProtoTest, PrototypesAreFiledByCharacter) {
  std::string err = Load(std::string(kDimensions) + kPrototypes);
  ASSERT_NE(classify_.NormPrototypes, nullptr) << err;
  EXPECT_EQ(err,
            "Error: unichar zz in normproto file is not in unichar set.\n"
            "Invalid prototype style\n");
  const NormProtoTable &table = *classify_.NormPrototypes;
  EXPECT_EQ(table.param_count, 4);
  EXPECT_EQ(table.class_count, classify_.unicharset.size());
  EXPECT_TRUE(table.param_desc[1].NonEssential);
  EXPECT_FLOAT_EQ(table.param_desc[0].Min, -0.25f);
  EXPECT_EQ(ListSize(table.class_protos[classify_.Id("a")]), 2);
  EXPECT_EQ(ListSize(table.class_protos[classify_.Id("b")]), 0);
  // c's two entries collect into one list; the automatic one is dropped.
  EXPECT_EQ(ListSize(table.class_protos[classify_.Id("c")]), 1);
  EXPECT_EQ(ListSize(table.class_protos[classify_.Id("d")]), 0);
  const auto *first = static_cast<const PROTOTYPE *>(table.class_protos[classify_.Id("a")]->node);
  EXPECT_EQ(first->sample_count, 10u);
  EXPECT_FLOAT_EQ(first->weight.values[2], 64.0f);
}

TEST_F(NormProtoTest, PenaltiesFollowTheBestPrototypesDistance) {
  ASSERT_EQ(Load(std::string(kDimensions) + kPrototypes).find("Error: unichar zz"), 0u);
  const int a = classify_.Id("a");
  struct Case {
    int class_id;
    float y, length, rx, ry;
    float match;
  };
  const Case cases[] = {
      {a, 0.25f, 0.7f, 0.2f, 0.3f, 0.0f},                 // at the first mean: d = 0
      {a, 1.25f, 0.0f, 0.2f, 0.3f, 0.5f},                 // d = 32 x 1: m = 1
      {a, 1.25f, 0.5f, 1.2f, 0.3f, 0.9f},                 // d = 32 + 64: m = 3
      {a, 0.25f, 0.5f, 0.2f, 4.3f, 0.8f},                 // ry counts an eighth: 0.125 x 32 x 16
      {a, -0.2f, 0.5f, -0.5f, -0.5f, 0.0f},               // the second prototype is nearer
      {classify_.Id("b"), 0.25f, 0.5f, 0.2f, 0.3f, 1.0f}, // listed without prototypes
      {classify_.Id("d"), 0.25f, 0.5f, 0.2f, 0.3f, 1.0f}, // not listed
      {classify_.Id("c"), 1.25f, 0.5f, 0.2f, 0.3f, 0.5f}, // spherical: one weight for all
      {0, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f},                 // the space: no prototypes used
      {0, 0.0f, 0.0f, 0.0f, 0.1f, 0.862069f},             // m = 80 / 32, e = 6.25
      {classify_.unicharset.size(), 9.0f, 0.0f, 0.0f, 0.0f, 0.0f}, // beyond the table
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.class_id);
    SCOPED_TRACE(c.y);
    auto feature = Cn(c.y, c.length, c.rx, c.ry);
    EXPECT_NEAR(classify_.ComputeNormMatch(c.class_id, *feature, false), c.match, 1e-5);
  }

  // The curl: general power, and the cube.
  auto feature = Cn(1.25f, 0.5f, 1.2f, 0.3f); // m = 3
  {
    ScopedSetting<DoubleParam> curl(classify_norm_adj_curl, 3.0);
    EXPECT_NEAR(classify_.ComputeNormMatch(a, *feature, false), 1.0f - 1.0f / 28.0f, 1e-6);
  }
  ScopedSetting<DoubleParam> curl(classify_norm_adj_curl, 0.5);
  EXPECT_NEAR(classify_.ComputeNormMatch(a, *feature, false), 1.0f - 1.0f / (1.0f + sqrtf(3.0f)),
              1e-6);
}

TEST_F(NormProtoTest, PenaltyArrayCoversTheCharacterSet) {
  Load(std::string(kDimensions) + kPrototypes);
  const int size = classify_.unicharset.size();
  // c and d have no static class: 255 whatever their prototypes say.
  classify_.UseEmptyStaticTemplates(classify_.Id("c"));
  std::vector<uint8_t> array(size, 77);
  auto at_32 = Cn(1.25f, 0.0f, 0.2f, 0.3f);
  classify_.ComputeIntCharNormArray(*at_32, array.data());
  EXPECT_EQ(array[classify_.Id("a")], 128);
  EXPECT_EQ(array[classify_.Id("b")], 255);
  EXPECT_EQ(array[classify_.Id("c")], 255);
  EXPECT_EQ(array[classify_.Id("d")], 255);
  classify_.UseEmptyStaticTemplates(size);
  classify_.ComputeIntCharNormArray(*at_32, array.data());
  EXPECT_EQ(array[classify_.Id("c")], 128); // spherical: its one weight serves y
  auto at_96 = Cn(1.25f, 0.5f, 1.2f, 0.3f);
  classify_.ComputeIntCharNormArray(*at_96, array.data());
  EXPECT_EQ(array[classify_.Id("a")], 230);
  auto small = Cn(0.0f, 0.0f, 0.0f, 0.0f);
  classify_.ComputeIntCharNormArray(*small, array.data());
  EXPECT_EQ(array[0], 0);
  classify_.ClearCharNormArray(array.data());
  EXPECT_EQ(array, std::vector<uint8_t>(size, 0));
}

// The penalty array reads the prototypes from a flat table; every byte must
// be the one ComputeNormMatch gives, for random tables, features and
// settings, and also when the table was never laid out flat.
TEST_F(NormProtoTest, PenaltyArrayMatchesTheMatchOfEachCharacter) {
  const std::vector<std::string> letters = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  classify_.UseCharset(letters);
  const int size = classify_.unicharset.size();
  std::mt19937 rng(69);
  std::uniform_real_distribution<float> coord(-1.0f, 1.5f);
  std::uniform_real_distribution<float> weight(0.5f, 80.0f);
  auto number = [](float v) {
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%.6f", v);
    return std::string(buffer);
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string text = kDimensions;
    std::vector<std::vector<float>> means;
    for (const std::string &letter : letters) {
      int count = static_cast<int>(rng() % 4); // 0 leaves the character without prototypes
      text += letter + " " + std::to_string(count) + "\n";
      for (int p = 0; p < count; ++p) {
        bool spherical = rng() % 3 == 0;
        text += spherical ? "significant spherical 5\n" : "significant elliptical 5\n";
        std::vector<float> mean;
        for (int d = 0; d < 4; ++d) {
          mean.push_back(coord(rng));
          text += " " + number(mean.back());
        }
        means.push_back(mean);
        text += "\n";
        for (int d = 0; d < (spherical ? 1 : 4); ++d) {
          text += " " + number(1.0f / weight(rng));
        }
        text += "\n";
      }
    }
    ASSERT_EQ(Load(text), "");
    ASSERT_NE(classify_.NormPrototypes, nullptr);
    classify_.UseEmptyStaticTemplates(round % 5 == 0 ? size - 4 : size);
    ScopedSetting<DoubleParam> curl(classify_norm_adj_curl, round % 3 == 0   ? 2.0
                                                            : round % 3 == 1 ? 3.0
                                                                             : 0.7);
    ScopedSetting<DoubleParam> midpoint(classify_norm_adj_midpoint, round % 2 == 0 ? 32.0 : 5.5);
    for (int f = 0; f < 25; ++f) {
      std::vector<float> params = {coord(rng), coord(rng), coord(rng), coord(rng)};
      if (f % 5 == 0 && !means.empty()) {
        params = means[rng() % means.size()]; // at a prototype: distance 0
      }
      if (f == 24) {
        params[2] = std::numeric_limits<float>::quiet_NaN();
      }
      auto feature = Cn(params[0], params[1], params[2], params[3]);
      std::vector<uint8_t> expected(size, 255);
      int matched = std::min<int>(size, classify_.StaticTemplates->NumClasses);
      for (int c = 0; c < matched; ++c) {
        float value = classify_.ComputeNormMatch(c, *feature, false) * 256.0f;
        expected[c] = !(value < 255.0f) ? 255 : value < 0.0f ? 0 : static_cast<uint8_t>(value);
      }
      std::vector<uint8_t> flat(size, 7);
      classify_.ComputeIntCharNormArray(*feature, flat.data());
      EXPECT_EQ(flat, expected);
      // A table that was not laid out flat is read through its lists.
      classify_.NormPrototypes->entry_start.clear();
      std::vector<uint8_t> lists(size, 7);
      classify_.ComputeIntCharNormArray(*feature, lists.data());
      EXPECT_EQ(lists, expected);
      classify_.NormPrototypes->Flatten();
    }
  }
}

// The array remembers the last one it made; any change of the feature, the
// settings or the number of static classes must make it anew.
TEST_F(NormProtoTest, PenaltyArrayIsMadeAnewWhenAnInputChanges) {
  Load(std::string(kDimensions) + kPrototypes);
  const int size = classify_.unicharset.size();
  classify_.UseEmptyStaticTemplates(size);
  auto check = [&](const FEATURE_STRUCT &feature) {
    std::vector<uint8_t> expected(size, 255);
    int matched = std::min<int>(size, classify_.StaticTemplates->NumClasses);
    for (int c = 0; c < matched; ++c) {
      float value = classify_.ComputeNormMatch(c, feature, false) * 256.0f;
      expected[c] = !(value < 255.0f) ? 255 : value < 0.0f ? 0 : static_cast<uint8_t>(value);
    }
    std::vector<uint8_t> array(size, 7);
    classify_.ComputeIntCharNormArray(feature, array.data());
    EXPECT_EQ(array, expected);
  };
  // The second base is small enough that the space's byte, the only one
  // the length moves, is not clipped at 255.
  const std::vector<float> bases[] = {{0.9f, 0.3f, 0.6f, 0.8f}, {0.0f, 0.1f, 0.01f, 0.02f}};
  for (const std::vector<float> &b : bases) {
    SCOPED_TRACE(b[0]);
    auto base = Cn(b[0], b[1], b[2], b[3]);
    check(*base);
    check(*base); // the remembered array
    for (int p = 0; p < 4; ++p) {
      SCOPED_TRACE(p);
      auto changed = Cn(b[0], b[1], b[2], b[3]);
      changed->Params[p] += 0.25f;
      check(*changed);
      check(*base);
    }
    {
      ScopedSetting<DoubleParam> midpoint(classify_norm_adj_midpoint, 8.0);
      check(*base);
    }
    check(*base);
    {
      ScopedSetting<DoubleParam> curl(classify_norm_adj_curl, 3.0);
      check(*base);
    }
    check(*base);
    classify_.UseEmptyStaticTemplates(size - 1); // fewer classes
    check(*base);
    classify_.UseEmptyStaticTemplates(size);
    check(*base);
  }
  auto base = Cn(0.9f, 0.3f, 0.6f, 0.8f);
  check(*base);
  // Lists changed and laid out again: the remembered array is forgotten.
  auto *moved =
      static_cast<PROTOTYPE *>(classify_.NormPrototypes->class_protos[classify_.Id("a")]->node);
  moved->mean[0] = 0.9f;
  moved->mean[2] = 0.6f;
  moved->mean[3] = 0.8f;
  classify_.NormPrototypes->Flatten();
  check(*base);
  // A new table: the same feature reads the new prototypes.
  Load(std::string(kDimensions) + "a 1\nsignificant spherical 3\n0.9 0.3 0.6 0.8\n0.03125\n");
  check(*base);
}

// Characters added to the character set after the table was read lie
// beyond it: they get the space's judgement, the same as ComputeNormMatch
// gives them, and the table is not read past its end.
TEST_F(NormProtoTest, PenaltyArrayOfCharactersBeyondTheTable) {
  Load(std::string(kDimensions) + kPrototypes);
  const int class_count = classify_.NormPrototypes->class_count;
  classify_.UseCharset({"a", "b", "c", "d", "e", "f"});
  const int size = classify_.unicharset.size();
  ASSERT_GT(size, class_count + 1);
  classify_.UseEmptyStaticTemplates(size);
  // Small enough that the space's byte is not clipped at 255.
  auto feature = Cn(0.0f, 0.1f, 0.01f, 0.02f);
  std::vector<uint8_t> array(size, 7);
  classify_.ComputeIntCharNormArray(*feature, array.data());
  const uint8_t space = array[0];
  EXPECT_LT(space, 255);
  for (int c = class_count; c < size; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(array[c], space);
    EXPECT_EQ(array[c],
              static_cast<uint8_t>(classify_.ComputeNormMatch(c, *feature, false) * 256.0f));
  }
}

// Without static classes every character fits worst, asked once or twice.
TEST_F(NormProtoTest, PenaltyArrayWithoutStaticClasses) {
  Load(std::string(kDimensions) + kPrototypes);
  const int size = classify_.unicharset.size();
  auto feature = Cn(0.0f, 0.1f, 0.01f, 0.02f);
  for (bool empty_templates : {true, false}) {
    if (empty_templates) {
      classify_.UseEmptyStaticTemplates(0);
    } else {
      classify_.StaticTemplates.reset();
    }
    for (int ask = 0; ask < 2; ++ask) {
      std::vector<uint8_t> array(size, 7);
      classify_.ComputeIntCharNormArray(*feature, array.data());
      EXPECT_EQ(array, std::vector<uint8_t>(size, 255));
    }
  }
}

TEST_F(NormProtoTest, DamagedComponentsFailTheLoad) {
  const std::string dims(kDimensions);
  const std::string body = dims.substr(dims.find('\n') + 1);
  struct Case {
    std::string text;
    const char *message;
  };
  const Case cases[] = {
      {"", "Missing sample size"},
      {"x\n" + body, "Bad sample size"},
      {"-4\n" + body, "outside 0..65535"},
      {"3\n" + body, "Damaged normproto: 3 dimensions, not 4"},
      {"5\n" + body, "Damaged normproto: 5 dimensions, not 4"},
      {"4\nlinear essential 0 1\n", "Missing dimension 1 of 4"},
      {"4\nlinear essential 0 one\n" + body, "Bad dimension line"},
      {dims + "a 1\nsignificant elliptical -2\n0 0 0 0\n1 1 1 1\n", "sample count -2"},
      {dims + "a 2000000000\nsignificant spherical 1\n", "more than the data holds"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string err = Load(c.text);
    EXPECT_EQ(classify_.NormPrototypes, nullptr);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  // A bad header is dropped; what follows still loads.
  std::string err =
      Load(dims + "a 2\nsignificant\n" + "significant spherical 3\n0.25 0.5 0.2 0.3\n0.03125\n");
  ASSERT_NE(classify_.NormPrototypes, nullptr);
  EXPECT_EQ(err, "Invalid prototype: significant\n");
  EXPECT_EQ(ListSize(classify_.NormPrototypes->class_protos[classify_.Id("a")]), 1);
}

TEST_F(NormProtoTest, CnFeatureOfTheExtractionSummary) {
  INT_FX_RESULT_STRUCT fx;
  fx.Ymean = 96;
  fx.Length = 2560;
  fx.Rx = 64;
  fx.Ry = 128;
  std::unique_ptr<FEATURE_SET_STRUCT> set(ExtractCharNormFeatures(fx));
  ASSERT_EQ(set->NumFeatures, 1);
  EXPECT_EQ(set->MaxNumFeatures, 1);
  FEATURE_STRUCT *feature = set->Features[0];
  EXPECT_EQ(feature->Type, &CharNormDesc);
  EXPECT_EQ(feature->Params, (std::vector<float>{0.125f, 1.0f, 0.25f, 0.5f}));
  EXPECT_FLOAT_EQ(ActualOutlineLength(feature), 10.0f);
}

TEST_F(NormProtoTest, PicoFeaturesBecomeIntegerFeatures) {
  FEATURE_SET_STRUCT set(2);
  for (auto params :
       {std::vector<float>{0.0f, 0.25f, 0.0f}, std::vector<float>{-0.3f, 1.0f, 0.6f}}) {
    auto *feature = new FEATURE_STRUCT(&PicoFeatDesc);
    feature->Params = params;
    AddFeature(&set, feature);
  }
  INT_FEATURE_STRUCT out[2];
  out[0].CP_misses = 5;
  classify_.ComputeIntFeatures(&set, out);
  EXPECT_EQ(out[0].X, 128);
  EXPECT_EQ(out[0].Y, 128);
  EXPECT_EQ(out[0].Theta, 64);
  EXPECT_EQ(out[0].CP_misses, 0);
  EXPECT_EQ(out[1].X, 255); // clipped
  EXPECT_EQ(out[1].Y, 51);
  EXPECT_EQ(out[1].Theta, 0); // a full turn wraps
  ScopedSetting<IntParam> baseline(classify_.classify_norm_method, 0);
  classify_.ComputeIntFeatures(&set, out);
  EXPECT_EQ(out[0].Y, 64);
  EXPECT_EQ(out[1].Y, 0);
}

} // namespace
} // namespace zorvangel
