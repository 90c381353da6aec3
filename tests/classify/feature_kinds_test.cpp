// Feature kinds, feature sets and the text form of character descriptions.
#include "feature_kinds.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
      "",                                 // no count
      "x",                                // unparsable count
      " -1\n",                            // negative count
      " 5\n",                             // more sets than kinds
      " 99999999999999999999\n",          // a count beyond any int
      " 1\n",                             // a missing short name
      " 1\npf 0\n",                       // a kind that is not registered
      " 1\ncn\n",                         // a missing feature count
      " 1\ncn -2\n",                      // a negative feature count
      " 1\ncn 70000\n",                   // more features than a set holds
      " 1\ncn 1\n 0.5 0.25 0.125\n",      // a missing float
      " 1\ncn 1\n 0.5 x 0.125 1\n",       // an unparsable float
      " 1\ncn 1\n 0.5 1e39 0.125 1\n",    // a float beyond float range
      " 1\ncn 1\n -1e39 0 0 1\n",         // the same below it
      " 2\ncn 0\n",                       // a missing second set
      " 1\ncn 1\n 3.4028235e+38 0 0 1\n", // a float outside the feature space
  };
  for (const char *text : bad) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Read(text), nullptr) << "[" << text << "]";
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty()) << "[" << text << "]";
  }
  EXPECT_NE(Read(" 0\n"), nullptr);
  EXPECT_NE(Read(" 1 cn 0"), nullptr);
  // The largest float the writer can produce reads back as itself (no
  // feature parameter takes it: see the next test).
  float largest = 0.0f;
  EXPECT_TRUE(
      ReadText("3.4028235e+38", [&largest](FILE *fp) { return ReadTextFloat(fp, &largest); }));
  EXPECT_EQ(largest, std::numeric_limits<float>::max());
}

// A value is read only within its parameter's feature space: a circular
// parameter within its range, ends included; a linear one within 2^20 ranges
// of it, which holds what the extractors write beyond the declared range.
TEST_F(FeatureKindsTest, ValuesOutsideTheFeatureSpaceAreRefused) {
  const float kAbove = std::nextafter(1.0f, 2.0f);
  const float kBelow = std::nextafter(0.0f, -1.0f);
  struct Case {
    const FEATURE_DESC_STRUCT *desc;
    std::vector<float> values;
    bool read;
  };
  const Case cases[] = {
      // Ordinary training writes these past the declared ranges.
      {&MicroFeatureDesc, {-0.62257f, 0.46514f, 1.03101f, 0.997337f, 0, 0}, true},
      {&GeoFeatDesc, {-25, 304, 370}, true},
      // The largest outline length and moments the extraction can give.
      {&CharNormDesc, {-128.25f, 838860.8f, 128, 128}, true},
      // The edges of the linear slack.
      {&MicroFeatureDesc, {-1048576.5f, 1048576.75f, 0, 0, 0, 0}, true},
      {&MicroFeatureDesc, {-1048577, 0, 0, 0, 0, 0}, false},
      {&MicroFeatureDesc, {0, 1048577, 0, 0, 0, 0}, false},
      {&GeoFeatDesc, {0, 0, 3e9f}, false},
      {&CharNormDesc, {6e30f, 0, 6, 8}, false},
      {&CharNormDesc, {0, 0, 0, -3.4028235e38f}, false},
      // Circular parameters keep to their range.
      {&MicroFeatureDesc, {0, 0, 0, kAbove, 0, 0}, false},
      {&MicroFeatureDesc, {0, 0, 0, kBelow, 0, 0}, false},
      {&IntFeatDesc, {0, 0, 255.00002f}, false},
      {&IntFeatDesc, {0, 0, -0.5f}, false},
      {&PicoFeatDesc, {0, 1.5f, 0}, false},
      {&OutlineFeatDesc, {0, 0, 0, -1}, false},
  };
  for (const Case &c : cases) {
    std::unique_ptr<FEATURE_SET_STRUCT> feature_set(Set(*c.desc, {c.values}));
    std::string text;
    WriteFeatureSet(feature_set.get(), text);
    SCOPED_TRACE(c.desc->ShortName + (" " + text));
    testing::internal::CaptureStderr();
    std::unique_ptr<FEATURE_SET_STRUCT> back(
        ReadText(text, [&c](FILE *fp) { return ReadFeatureSet(fp, c.desc); }));
    const std::string messages = testing::internal::GetCapturedStderr();
    if (!c.read) {
      EXPECT_EQ(back, nullptr);
      EXPECT_NE(messages.find("outside"), std::string::npos) << messages;
      EXPECT_NE(messages.find("at line 2\n"), std::string::npos) << messages;
      continue;
    }
    ASSERT_NE(back, nullptr) << messages;
    EXPECT_EQ(back->Features[0]->Params, c.values);
  }
  // Every kind's parameters at both ends of their ranges go through the
  // writer and back unchanged.
  for (const FEATURE_DESC_STRUCT *desc : {&MicroFeatureDesc, &CharNormDesc, &IntFeatDesc,
                                          &GeoFeatDesc, &PicoFeatDesc, &OutlineFeatDesc}) {
    std::vector<float> low;
    std::vector<float> high;
    for (int p = 0; p < desc->NumParams; ++p) {
      low.push_back(desc->ParamDesc[p].Min);
      high.push_back(desc->ParamDesc[p].Max);
    }
    std::unique_ptr<FEATURE_SET_STRUCT> ends(Set(*desc, {low, high}));
    std::string text;
    WriteFeatureSet(ends.get(), text);
    std::unique_ptr<FEATURE_SET_STRUCT> back(
        ReadText(text, [desc](FILE *fp) { return ReadFeatureSet(fp, desc); }));
    ASSERT_NE(back, nullptr) << desc->ShortName;
    EXPECT_EQ(back->Features[0]->Params, low) << desc->ShortName;
    EXPECT_EQ(back->Features[1]->Params, high) << desc->ShortName;
  }
}

// A training file with a value no extraction gives (its block's header line
// read first, as the trainer does) is refused with its line and name.
TEST_F(FeatureKindsTest, ATrainingFileOutsideTheFeatureSpaceIsRefusedNamingTheLine) {
  const std::string bytes = "a a\n1\ncn 3 6e30 0 6 8 3 0 8 0 6 8 3 6";
  ASSERT_EQ(bytes.size(), 37u);
  const std::string path = testing::TempDir() + "far_apart.tr";
  FILE *out = fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
  ASSERT_EQ(fclose(out), 0);
  // A pipe cannot be read again for the line: its message names the source
  // alone.
  struct Case {
    const char *name;
    bool pipe;
    std::string where;
  };
  const Case cases[] = {
      {path.c_str(), false, " at line 3 of " + path + "\n"},
      {nullptr, false, " at line 3\n"},
      {"the piped text", true, " in the piped text\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.where);
    FILE *fp = nullptr;
    if (c.pipe) {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(ends[1]);
      fp = fdopen(ends[0], "r");
    } else {
      fp = fopen(path.c_str(), "r");
    }
    ASSERT_NE(fp, nullptr);
    char header[64];
    ASSERT_NE(fgets(header, sizeof(header), fp), nullptr);
    testing::internal::CaptureStderr();
    CHAR_DESC_STRUCT *desc = ReadCharDescription(defs_, fp, c.name);
    const std::string messages = testing::internal::GetCapturedStderr();
    fclose(fp);
    EXPECT_EQ(desc, nullptr);
    delete desc;
    EXPECT_EQ(messages,
              "Feature value 6e+30 of parameter 0 of \"cn\" is outside "
              "-1048576.25..1048576.75" +
                  c.where)
        << messages;
  }
  remove(path.c_str());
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
