// Feature kinds, feature sets and the text form of character descriptions.
#include "feature_kinds.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zorvangel {
namespace {

FEATURE_STRUCT *Feature(const FEATURE_DESC_STRUCT &desc, const std::vector<float> &values) {
  auto *feature = new FEATURE_STRUCT(&desc);
  for (size_t i = 0; i < values.size(); ++i) {
    feature->Params[i] = values[i];
  }
  return feature;
}

FEATURE_SET_STRUCT *Set(const FEATURE_DESC_STRUCT &desc,
                        const std::vector<std::vector<float>> &features) {
  auto *feature_set = new FEATURE_SET_STRUCT(static_cast<int>(features.size()));
  for (const auto &values : features) {
    EXPECT_TRUE(AddFeature(feature_set, Feature(desc, values)));
  }
  return feature_set;
}

// Reads text through a stream, as the readers are given open files.
template <typename Read>
auto ReadText(const std::string &text, Read read) {
  FILE *fp = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  auto result = read(fp);
  fclose(fp);
  return result;
}

class FeatureKindsTest : public testing::Test {
 protected:
  void SetUp() override { InitFeatureDefs(&defs_); }

  std::unique_ptr<CHAR_DESC_STRUCT> Read(const std::string &text) {
    return std::unique_ptr<CHAR_DESC_STRUCT>(
        ReadText(text, [this](FILE *fp) { return ReadCharDescription(defs_, fp); }));
  }

  FEATURE_DEFS_STRUCT defs_;
};

TEST_F(FeatureKindsTest, RegistryAndKinds) {
  EXPECT_EQ(defs_.NumFeatureTypes, 4);
  const char *names[] = {"mf", "cn", "if", "tb"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(defs_.FeatureDesc[i]->ShortName, names[i]);
    EXPECT_EQ(ShortNameToFeatureType(defs_, names[i]), i);
  }
  EXPECT_EQ(ShortNameToFeatureType(defs_, "pf"), -1);
  EXPECT_EQ(ShortNameToFeatureType(defs_, "t"), -1);
  struct Row {
    const FEATURE_DESC_STRUCT &desc;
    const char *name;
    std::vector<std::vector<float>> params; // circular, non-essential, min, max
  };
  const Row rows[] = {
      {MicroFeatureDesc,
       "mf",
       {{0, 0, -0.5f, 0.5f},
        {0, 0, -0.25f, 0.75f},
        {0, 1, 0, 1},
        {1, 0, 0, 1},
        {0, 1, -0.5f, 0.5f},
        {0, 1, -0.5f, 0.5f}}},
      {CharNormDesc, "cn", {{0, 0, -0.25f, 0.75f}, {0, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}},
      {IntFeatDesc, "if", {{0, 0, 0, 255}, {0, 0, 0, 255}, {1, 0, 0, 255}}},
      {GeoFeatDesc, "tb", {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}},
      {PicoFeatDesc, "pf", {{0, 0, -0.25f, 0.75f}, {1, 0, 0, 1}, {0, 0, -0.5f, 0.5f}}},
      {OutlineFeatDesc,
       "of",
       {{0, 0, -0.5f, 0.5f}, {0, 0, -0.25f, 0.75f}, {0, 0, 0, 1}, {1, 0, 0, 1}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(row.desc.ShortName, row.name);
    ASSERT_EQ(row.desc.NumParams, row.params.size());
    for (size_t i = 0; i < row.params.size(); ++i) {
      const PARAM_DESC &p = row.desc.ParamDesc[i];
      EXPECT_EQ(p.Circular, row.params[i][0] != 0) << i;
      EXPECT_EQ(p.NonEssential, row.params[i][1] != 0) << i;
      EXPECT_EQ(p.Min, row.params[i][2]) << i;
      EXPECT_EQ(p.Max, row.params[i][3]) << i;
      EXPECT_EQ(p.Range, p.Max - p.Min) << i;
      EXPECT_EQ(p.HalfRange, (p.Max - p.Min) / 2) << i;
      EXPECT_EQ(p.MidRange, (p.Max + p.Min) / 2) << i;
    }
  }
}

TEST_F(FeatureKindsTest, AddFeatureStopsAtTheCapacity) {
  FEATURE_SET_STRUCT feature_set(2);
  EXPECT_EQ(feature_set.MaxNumFeatures, 2);
  EXPECT_TRUE(AddFeature(&feature_set, Feature(IntFeatDesc, {1, 2, 3})));
  EXPECT_TRUE(AddFeature(&feature_set, Feature(IntFeatDesc, {4, 5, 6})));
  // The third is freed (the sanitiser build sees a leak otherwise).
  EXPECT_FALSE(AddFeature(&feature_set, Feature(IntFeatDesc, {7, 8, 9})));
  EXPECT_FALSE(AddFeature(&feature_set, nullptr));
  EXPECT_EQ(feature_set.NumFeatures, 2);
  EXPECT_EQ(feature_set.Features[1]->Params[2], 6.0f);
  FEATURE_STRUCT fresh(&MicroFeatureDesc);
  EXPECT_EQ(fresh.Params, std::vector<float>(6, 0.0f));
}

// The feature array grows as features come: across its growth steps every
// feature keeps its place and its values, and the capacity still refuses
// the rest.
TEST_F(FeatureKindsTest, ASetFilledPastItsFirstRoomKeepsEveryFeatureInOrder) {
  struct Case {
    int capacity;
    int offered;
  };
  const Case cases[] = {{0, 2},   {1, 1},     {63, 64},   {64, 64},     {64, 66},
                        {65, 65}, {129, 200}, {1000, 47}, {1000, 1003}, {kMaxFeaturesPerSet, 300}};
  for (const Case &c : cases) {
    FEATURE_SET_STRUCT feature_set(c.capacity);
    std::vector<FEATURE_STRUCT *> added;
    for (int i = 0; i < c.offered; ++i) {
      FEATURE_STRUCT *feature = Feature(PicoFeatDesc, {static_cast<float>(i), 0.5f, -i / 8.0f});
      bool taken = AddFeature(&feature_set, feature);
      EXPECT_EQ(taken, i < c.capacity) << c.capacity << " " << i;
      if (taken) {
        added.push_back(feature);
      }
    }
    ASSERT_EQ(feature_set.NumFeatures, added.size()) << c.capacity;
    EXPECT_EQ(feature_set.MaxNumFeatures, c.capacity);
    for (size_t i = 0; i < added.size(); ++i) {
      ASSERT_EQ(feature_set.Features[i], added[i]) << c.capacity << " " << i;
      EXPECT_EQ(feature_set.Features[i]->Params,
                (std::vector<float>{static_cast<float>(i), 0.5f, -static_cast<float>(i) / 8.0f}));
    }
    // The text form counts and lists exactly the stored features.
    std::string text;
    WriteFeatureSet(&feature_set, text);
    std::unique_ptr<FEATURE_SET_STRUCT> back(
        ReadText(text, [](FILE *fp) { return ReadFeatureSet(fp, &PicoFeatDesc); }));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->NumFeatures, feature_set.NumFeatures);
    for (int i = 0; i < back->NumFeatures; ++i) {
      EXPECT_EQ(back->Features[i]->Params, feature_set.Features[i]->Params) << i;
    }
  }
}

TEST_F(FeatureKindsTest, DescriptionText) {
  CHAR_DESC_STRUCT desc(defs_);
  EXPECT_EQ(desc.NumFeatureSets, 4u);
  desc.FeatureSets[1] = Set(CharNormDesc, {{0.5f, 0.25f, 0.125f, 0.0625f}});
  std::string text = "kept:";
  WriteCharDescription(defs_, &desc, text);
  EXPECT_EQ(text, "kept: 1\ncn 1\n 0.5 0.25 0.125 0.0625\n");
  desc.FeatureSets[2] = Set(IntFeatDesc, {{10, 20, 128}, {0, 255, 3}});
  desc.FeatureSets[3] = Set(GeoFeatDesc, {});
  text.clear();
  WriteCharDescription(defs_, &desc, text);
  EXPECT_EQ(text, " 3\ncn 1\n 0.5 0.25 0.125 0.0625\nif 2\n 10 20 128\n 0 255 3\ntb 0\n");
  // What was written reads back to the same text.
  std::unique_ptr<CHAR_DESC_STRUCT> back = Read(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->FeatureSets[0], nullptr);
  ASSERT_NE(back->FeatureSets[2], nullptr);
  EXPECT_EQ(back->FeatureSets[2]->Features[0]->Type, &IntFeatDesc);
  std::string again;
  WriteCharDescription(defs_, back.get(), again);
  EXPECT_EQ(again, text);
  std::string none;
  WriteFeatureSet(nullptr, none);
  EXPECT_EQ(none, "");
}

TEST_F(FeatureKindsTest, NumbersHaveEightSignificantDigitsInEveryLocale) {
  struct Case {
    float value;
    const char *text;
  };
  const Case cases[] = {
      {1.0f / 3, "0.33333334"},    {12345678.0f, "12345678"}, {123456789.0f, "1.2345679e+08"},
      {0.00001f, "9.9999997e-06"}, {-2.5f, "-2.5"},           {0.0f, "0"},
      {1e-30f, "1e-30"},           {255.0f, "255"},
  };
  // A user's locale with a decimal comma changes nothing.
  const char *saved = setlocale(LC_NUMERIC, nullptr);
  std::string saved_locale = saved != nullptr ? saved : "C";
  setlocale(LC_NUMERIC, "de_DE.UTF-8");
  for (const Case &c : cases) {
    std::unique_ptr<FEATURE_SET_STRUCT> feature_set(Set(IntFeatDesc, {{c.value, 1, 2}}));
    std::string text;
    WriteFeatureSet(feature_set.get(), text);
    EXPECT_EQ(text, std::string("1\n ") + c.text + " 1 2\n") << c.text;
    std::unique_ptr<FEATURE_SET_STRUCT> back(
        ReadText(text, [](FILE *fp) { return ReadFeatureSet(fp, &IntFeatDesc); }));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Features[0]->Params[0], c.value) << c.text;
  }
  setlocale(LC_NUMERIC, saved_locale.c_str());
}

TEST_F(FeatureKindsTest, AKindNamedTwiceKeepsTheLaterSet) {
  std::unique_ptr<CHAR_DESC_STRUCT> desc = Read(" 2\ntb 1\n 1 2 3\ntb 1\n 4 5 6\n");
  ASSERT_NE(desc, nullptr);
  ASSERT_NE(desc->FeatureSets[3], nullptr);
  EXPECT_EQ(desc->FeatureSets[3]->Features[0]->Params[0], 4.0f);
}

TEST_F(FeatureKindsTest, MalformedTextIsRefusedWithAMessage) {
  const char *const bad[] = {
      "",                              // no count
      "x",                             // unparsable count
      " -1\n",                         // negative count
      " 5\n",                          // more sets than kinds
      " 99999999999999999999\n",       // a count beyond any int
      " 1\n",                          // a missing short name
      " 1\npf 0\n",                    // a kind that is not registered
      " 1\ncn\n",                      // a missing feature count
      " 1\ncn -2\n",                   // a negative feature count
      " 1\ncn 70000\n",                // more features than a set holds
      " 1\ncn 1\n 0.5 0.25 0.125\n",   // a missing float
      " 1\ncn 1\n 0.5 x 0.125 1\n",    // an unparsable float
      " 1\ncn 1\n 0.5 1e39 0.125 1\n", // a float beyond float range
      " 1\ncn 1\n -1e39 0 0 1\n",      // the same below it
      " 2\ncn 0\n",                    // a missing second set
  };
  for (const char *text : bad) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Read(text), nullptr) << "[" << text << "]";
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty()) << "[" << text << "]";
  }
  EXPECT_NE(Read(" 0\n"), nullptr);
  EXPECT_NE(Read(" 1 cn 0"), nullptr);
  // The largest float the writer can produce reads back as itself.
  std::unique_ptr<CHAR_DESC_STRUCT> largest = Read(" 1\ncn 1\n 3.4028235e+38 0 0 1\n");
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(largest->FeatureSets[1]->Features[0]->Params[0], std::numeric_limits<float>::max());
}

TEST_F(FeatureKindsTest, Validity) {
  CHAR_DESC_STRUCT desc(defs_);
  EXPECT_FALSE(ValidCharDescription(defs_, &desc)); // sets missing
  desc.FeatureSets[0] = Set(MicroFeatureDesc, {{0, 0, 0, 0, 0, 0}});
  desc.FeatureSets[1] = Set(CharNormDesc, {});
  desc.FeatureSets[2] = Set(IntFeatDesc, {});
  EXPECT_FALSE(ValidCharDescription(defs_, &desc)); // one still missing
  desc.FeatureSets[3] = Set(GeoFeatDesc, {});
  EXPECT_TRUE(ValidCharDescription(defs_, &desc));
  desc.FeatureSets[3]->Features.push_back(nullptr); // capacity only
  float bad_values[] = {std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()};
  for (float bad : bad_values) {
    desc.FeatureSets[0]->Features[0]->Params[4] = bad;
    EXPECT_FALSE(ValidCharDescription(defs_, &desc)) << bad;
  }
  // Every set present but no feature at all.
  CHAR_DESC_STRUCT empty(defs_);
  for (int i = 0; i < 4; ++i) {
    empty.FeatureSets[i] = new FEATURE_SET_STRUCT(0);
  }
  EXPECT_FALSE(ValidCharDescription(defs_, &empty));
  FEATURE_DEFS_STRUCT no_kinds;
  CHAR_DESC_STRUCT nothing(no_kinds);
  EXPECT_EQ(nothing.NumFeatureSets, 0u);
  EXPECT_FALSE(ValidCharDescription(no_kinds, &nothing));
}

} // namespace
} // namespace zorvangel
