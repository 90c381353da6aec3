// Training samples: copies and their variants, the stored form in both byte
// orders, descriptions, pictures and feature indexes.
#include "training_sample.h"

#include <allheaders.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "feature_kinds.h"
#include "feature_sets.h"
#include "feature_space.h"
#include "feature_summary.h"
#include "hostile_bytes.h"
#include "shape_fixtures.h"
#include "unicharset.h"

namespace zorvangel {
namespace {

// Checks a training sample as it is built, copied, stored and read back, filled from a feature
// description, drawn and indexed. SampleOf makes the starting sample from fixed outline figures,
// and Positions turns its features into plain integers for comparison. Stored and Restored take a
// sample to bytes and back, while Swapped turns those bytes into the other byte order, so the
// stored layout is spelled out here a second time and must follow the serializer. Descriptions
// enter through ExtractCharDesc, which needs the index of each feature kind.
std::unique_ptr<TrainingSample> SampleOf(const std::vector<INT_FEATURE_STRUCT> &features,
                                         const TBOX &box = TBOX(10, 20, 40, 70)) {
  INT_FX_RESULT_STRUCT fx;
  fx.Length = 512;
  fx.Ymean = 96;
  fx.Rx = 64;
  fx.Ry = 32;
  return std::unique_ptr<TrainingSample>(TrainingSample::CopyFromFeatures(
      fx, box, features.data(), static_cast<int>(features.size())));
}

// Lists of ints compare and print without any operator on the feature struct. CP_misses is
// included, so a stray value in that byte fails a comparison too.
std::vector<std::vector<int>> Positions(const TrainingSample &sample) {
  std::vector<std::vector<int>> out;
  for (uint32_t i = 0; i < sample.num_features(); ++i) {
    const INT_FEATURE_STRUCT &f = sample.features()[i];
    out.push_back({f.X, f.Y, f.Theta, f.CP_misses});
  }
  return out;
}

TEST(TrainingSampleTest, FeaturesAndSummaryMakeTheSample) {
  std::unique_ptr<TrainingSample> sample =
      SampleOf({INT_FEATURE_STRUCT(1, 2, 3), INT_FEATURE_STRUCT(4, 5, 6)});
  EXPECT_EQ(sample->class_id(), -1);
  EXPECT_EQ(sample->num_features(), 2u);
  EXPECT_EQ(Positions(*sample), (std::vector<std::vector<int>>{{1, 2, 3, 0}, {4, 5, 6, 0}}));
  EXPECT_EQ(sample->outline_length(), 512);
  EXPECT_TRUE(sample->bounding_box().null_box()); // left for the caller
  EXPECT_EQ(sample->geo_feature(TrainingSample::kGeoBottom), 20);
  EXPECT_EQ(sample->geo_feature(TrainingSample::kGeoTop), 70);
  EXPECT_EQ(sample->geo_feature(TrainingSample::kGeoWidth), 30);
  // The expected values follow from the figures in SampleOf: (96 - 64) / 256 is 0.125, 512 / 256 /
  // 10 is 0.2, and the 64 of Rx and 32 of Ry over 256 give 0.25 and 0.125.
  EXPECT_FLOAT_EQ(sample->cn_feature(0), (96 - 64) / 256.0f);
  EXPECT_FLOAT_EQ(sample->cn_feature(1), 512 / 256.0f / 10.0f);
  EXPECT_FLOAT_EQ(sample->cn_feature(2), 0.25f);
  EXPECT_FLOAT_EQ(sample->cn_feature(3), 0.125f);

  std::unique_ptr<FEATURE_STRUCT> cn(sample->GetCNFeature());
  EXPECT_EQ(cn->Type, &CharNormDesc);
  ASSERT_EQ(cn->Params.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cn->Params[i], sample->cn_feature(i));
  }

  // An empty box gives no width.
  std::unique_ptr<TrainingSample> flat = SampleOf({}, TBOX(5, 5, 5, 9));
  // Left and right are both 5, so the width is 0 although the box is 4 high.
  EXPECT_EQ(flat->geo_feature(TrainingSample::kGeoWidth), 0);
  EXPECT_EQ(flat->num_features(), 0u);
}

TEST(TrainingSampleTest, CopiesKeepTheSampleButNotWhereItCameFrom) {
  std::unique_ptr<TrainingSample> sample = SampleOf({INT_FEATURE_STRUCT(9, 8, 7)});
  sample->set_class_id(5);
  sample->set_font_id(3);
  sample->set_page_num(12);
  sample->set_bounding_box(TBOX(1, 2, 3, 4));
  sample->set_weight(2.5);
  sample->set_sample_index(77);
  std::unique_ptr<TrainingSample> copy(sample->Copy());
  EXPECT_EQ(copy->class_id(), 5);
  EXPECT_EQ(copy->font_id(), 3);
  EXPECT_EQ(copy->weight(), 2.5);
  EXPECT_EQ(copy->sample_index(), 77);
  EXPECT_EQ(Positions(*copy), Positions(*sample));
  EXPECT_EQ(copy->geo_feature(TrainingSample::kGeoTop), 70);
  EXPECT_EQ(copy->cn_feature(2), sample->cn_feature(2));
  // The source holds page 12, a set box and outline length 512, so these three checks show that
  // the copy drops the values, not that they were unset from the start.
  EXPECT_EQ(copy->page_num(), 0);
  EXPECT_TRUE(copy->bounding_box().null_box());
  EXPECT_EQ(copy->outline_length(), 0);
  EXPECT_FALSE(copy->is_indexed());
}

TEST(TrainingSampleTest, RandomizedCopiesScaleAndShiftTheFeatures) {
  std::unique_ptr<TrainingSample> sample =
      SampleOf({INT_FEATURE_STRUCT(128, 128, 40), INT_FEATURE_STRUCT(0, 0, 41),
                INT_FEATURE_STRUCT(255, 255, 42)});
  // Scaling is about the centre, 128, and only y is shifted. For index 0 the feature at 0 gives (0
  // - 128) * 0.9375 + 128 = 8 for x and 8 + 6 = 14 for y. For index 2 the same feature gives -8
  // and -5, which both clip to 0. The direction stays as it was.
  const struct {
    int index;
    std::vector<std::vector<int>> expected;
  } cases[] = {
      // Outside 0..12: unchanged.
      {-1, Positions(*sample)},
      {13, Positions(*sample)},
      // Scale 0.9375, shift 6.
      {0, {{128, 134, 40, 0}, {8, 14, 41, 0}, {247, 253, 42, 0}}},
      // Scale 1.0625, shift 3: the far corner clips.
      {2, {{128, 131, 40, 0}, {0, 0, 41, 0}, {255, 255, 42, 0}}},
      // Scale 0.9375 with no shift, the last variant.
      {12, {{128, 128, 40, 0}, {8, 8, 41, 0}, {247, 247, 42, 0}}},
  };
  for (const auto &c : cases) {
    std::unique_ptr<TrainingSample> variant(sample->RandomizedCopy(c.index));
    EXPECT_EQ(Positions(*variant), c.expected) << c.index;
  }
  // No variant is the identity away from the clipped edges.
  std::unique_ptr<TrainingSample> inner = SampleOf({INT_FEATURE_STRUCT(64, 200, 9)});
  // The feature at (64, 200) moves without clipping: a scale of 0.9375 takes x from 64 to 68, and
  // 1.0625 takes it to 60.
  for (int index = 0; index < 13; ++index) {
    std::unique_ptr<TrainingSample> variant(inner->RandomizedCopy(index));
    EXPECT_NE(Positions(*variant), Positions(*inner)) << index;
  }
}

// The stored form of a sample in the other byte order, field by field.
std::string Swapped(const std::string &native, uint32_t num_features, uint32_t num_micro) {
  std::string out = native;
  size_t at = 0;
  // Reverses count values of size bytes each and leaves at just behind them, so the calls below
  // must follow the stored order exactly. A wrong size or count shifts every later field.
  auto swap = [&](size_t size, size_t count) {
    for (size_t i = 0; i < count; ++i, at += size) {
      std::reverse(out.begin() + at, out.begin() + at + size);
    }
  };
  swap(4, 3);                 // class, font, page
  swap(2, 4);                 // box
  swap(4, 3);                 // counts, outline length
  // Integer features are four single bytes each, which have no byte order, so they are stepped
  // over unchanged.
  at += 4 * num_features;     // bytes
  swap(4, 6 * num_micro + 4); // micro features, cn feature
  swap(4, 3);                 // geometry
  // Catches a layout here that no longer matches the serializer. With two integer features and no
  // micro features the sum is 12 + 8 + 12 + 8 + 16 + 12 = 68.
  EXPECT_EQ(at, out.size());
  return out;
}

std::string Stored(const TrainingSample &sample) {
  return WrittenBytes([&](FILE *fp) { return sample.Serialize(fp); });
}

std::unique_ptr<TrainingSample> Restored(const std::string &bytes, bool swap) {
  // The cast only satisfies fmemopen's signature, as the stream is opened for reading. The stream
  // reads the string's own memory, so it is closed before the caller's bytes can go away.
  FILE *fp = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  std::unique_ptr<TrainingSample> sample(TrainingSample::DeSerializeCreate(swap, fp));
  fclose(fp);
  return sample;
}

// A description holding two micro features, parameter d of feature f being
// base(f, d).
void AddTwoMicroFeatures(const FEATURE_DEFS_STRUCT &defs, CHAR_DESC_STRUCT *desc,
                         float (*base)(int f, int d)) {
  desc->FeatureSets[0] = new FEATURE_SET_STRUCT(2); // micro features
  for (int f = 0; f < 2; ++f) {
    // The description index and the set's slot are both 0, and callers pass 0 as the micro feature
    // kind to ExtractCharDesc. The three have to agree.
    auto *feature = new FEATURE_STRUCT(defs.FeatureDesc[0]);
    for (size_t d = 0; d < feature->Params.size(); ++d) {
      feature->Params[d] = base(f, static_cast<int>(d));
    }
    AddFeature(desc->FeatureSets[0], feature);
  }
}

TEST(TrainingSampleTest, StoredSamplesReadBackInEitherByteOrder) {
  FEATURE_DEFS_STRUCT defs;
  InitFeatureDefs(&defs);
  CHAR_DESC_STRUCT desc(defs);
  AddTwoMicroFeatures(defs, &desc, [](int f, int d) { return 0.5f * f + 0.125f * d; });
  std::unique_ptr<TrainingSample> sample =
      SampleOf({INT_FEATURE_STRUCT(1, 2, 3), INT_FEATURE_STRUCT(200, 100, 50)});
  // The description lacks the other three kinds, and extraction reports each missing one on
  // standard error. Capturing keeps that out of the test log.
  testing::internal::CaptureStderr();
  sample->ExtractCharDesc(2, 0, 1, 3, &desc);
  testing::internal::GetCapturedStderr();
  // ExtractCharDesc kept only what the description has: micro features.
  ASSERT_EQ(sample->num_micro_features(), 2u);
  sample->set_class_id(300);
  // Four different bytes, so that any wrong byte order changes the value. The negative page number
  // and box edge check that signs survive as well.
  sample->set_font_id(0x01020304);
  sample->set_page_num(-7);
  sample->set_bounding_box(TBOX(-3, 4, 500, 600));
  std::string native = Stored(*sample);
  // Ids, box, counts with outline length, no integer features, two micro features of six floats,
  // four floats and three geometry values: 108 bytes. The zero shows that extraction removed the
  // two integer features SampleOf had put in.
  ASSERT_EQ(native.size(), 12u + 8 + 12 + 0 + 2 * 24 + 16 + 12);

  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap ? "foreign order" : "native order");
    // The counts given to Swapped must be those of the stored sample, here no integer and two
    // micro features, or the reversal runs out of step.
    std::unique_ptr<TrainingSample> read = Restored(swap ? Swapped(native, 0, 2) : native, swap);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->class_id(), 300);
    EXPECT_EQ(read->font_id(), 0x01020304);
    EXPECT_EQ(read->page_num(), -7);
    EXPECT_EQ(read->bounding_box(), TBOX(-3, 4, 500, 600));
    EXPECT_EQ(read->num_micro_features(), 2u);
    EXPECT_EQ(read->micro_features(), sample->micro_features());
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(read->cn_feature(i), sample->cn_feature(i));
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(read->geo_feature(i), sample->geo_feature(i));
    }
    // Writing uses native order whichever order was read, so even the swapped input must come back
    // as the native bytes.
    EXPECT_EQ(Stored(*read), native);
  }

  // A sample with integer features, both ways.
  std::unique_ptr<TrainingSample> plain =
      SampleOf({INT_FEATURE_STRUCT(1, 2, 3), INT_FEATURE_STRUCT(200, 100, 50)});
  plain->set_class_id(2);
  std::string plain_bytes = Stored(*plain);
  // This sample has the opposite mix, two integer features and no micro features, so the bytes
  // that must not be swapped are covered too.
  std::unique_ptr<TrainingSample> read = Restored(Swapped(plain_bytes, 2, 0), true);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Positions(*read), Positions(*plain));
  EXPECT_EQ(read->outline_length(), 512);
}

TEST(TrainingSampleTest, DamagedStoredSamplesAreRefused) {
  std::unique_ptr<TrainingSample> sample = SampleOf({INT_FEATURE_STRUCT(1, 2, 3)});
  std::string native = Stored(*sample);
  testing::internal::CaptureStderr();
  // Each proper prefix ends inside some field or between two, and none may pass for a whole
  // sample.
  for (size_t len = 0; len < native.size(); ++len) {
    EXPECT_EQ(Restored(native.substr(0, len), false), nullptr) << len;
  }
  testing::internal::GetCapturedStderr();
  // Counts above 65535 are refused before anything is read for them.
  const size_t kCountAt = 12 + 8;
  for (size_t at : {kCountAt, kCountAt + 4}) {
    std::string damaged = native;
    // The smallest count over the limit. It is written first over the integer feature count at
    // offset 20, then over the micro feature count at offset 24.
    uint32_t count = 65536;
    memcpy(&damaged[at], &count, 4);
    EXPECT_EQ(Restored(damaged, false), nullptr) << at;
  }
  // Reading into a sample replaces what it held, even when it fails.
  TrainingSample target;
  FILE *fp = fmemopen(const_cast<char *>(native.data()), native.size(), "rb");
  EXPECT_TRUE(target.DeSerialize(false, fp));
  fclose(fp);
  EXPECT_EQ(target.num_features(), 1u);
  // The cut falls inside the last geometry value, so the read gets past the features and fails
  // only at the very end. The target must still finish with no features.
  std::string cut = native.substr(0, native.size() - 2);
  fp = fmemopen(const_cast<char *>(cut.data()), cut.size(), "rb");
  EXPECT_FALSE(target.DeSerialize(false, fp));
  fclose(fp);
  EXPECT_EQ(target.num_features(), 0u);
}

// Damaged copies in either byte order: a read either fails or gives a
// sample whose counts the input could hold and which stores again to the
// same bytes.
TEST(TrainingSampleTest, HostileStoredSamplesNeverReadPastTheirData) {
  FEATURE_DEFS_STRUCT defs;
  InitFeatureDefs(&defs);
  CHAR_DESC_STRUCT desc(defs);
  AddTwoMicroFeatures(defs, &desc, [](int f, int d) { return 0.25f * f - 0.5f * d; });
  std::unique_ptr<TrainingSample> sample = SampleOf({INT_FEATURE_STRUCT(1, 2, 3)});
  testing::internal::CaptureStderr();
  // Only the micro features are asked for; the other three kinds are passed as -1.
  sample->ExtractCharDesc(-1, 0, -1, -1, &desc);
  testing::internal::GetCapturedStderr();
  sample->set_class_id(5);
  // Integer features come from a second sample: the description has none.
  std::unique_ptr<TrainingSample> with_features =
      SampleOf({INT_FEATURE_STRUCT(1, 2, 3), INT_FEATURE_STRUCT(9, 8, 7)});
  // One sample fills the micro feature part and the other the integer feature part, so damage
  // reaches both variable-length parts.
  for (const TrainingSample *valid_sample : {sample.get(), with_features.get()}) {
    const std::string native = Stored(*valid_sample);
    for (bool swap : {false, true}) {
      const std::string valid =
          swap ? Swapped(native, valid_sample->num_features(), valid_sample->num_micro_features())
               : native;
      // Fixed seeds make each run produce the same damaged inputs, so a failure can be repeated.
      HostileBytes hostile(swap ? 77 : 76);
      testing::internal::CaptureStderr();
      // The callback gets every proper prefix, then 2000 mutated copies, then 200 noise buffers. A
      // failed ASSERT inside it leaves only that one call, and the sweep goes on.
      hostile.Sweep(valid, 2000, 200, [swap](const std::string &bytes) {
        if (bytes.empty()) {
          return; // glibc refuses an empty buffer
        }
        std::unique_ptr<TrainingSample> read = Restored(bytes, swap);
        if (read == nullptr) {
          return;
        }
        // The size implied by the counts, summed in 64 bits so that large counts cannot wrap.
        // Input may be longer, since inserted bytes can trail a readable sample, hence the
        // comparison with at most.
        uint64_t stored = 12 + 8 + 12 + 4ull * read->num_features() +
                          24ull * read->num_micro_features() + 16 + 12;
        ASSERT_LE(stored, bytes.size());
        // Stored again natively; the reread matches field for field.
        std::string again = Stored(*read);
        ASSERT_EQ(again.size(), stored);
        std::unique_ptr<TrainingSample> reread = Restored(again, false);
        ASSERT_NE(reread, nullptr);
        // Comparing stored bytes instead of floats also works for a NaN, which is not equal to
        // itself.
        ASSERT_EQ(Stored(*reread), again);
      });
      testing::internal::GetCapturedStderr();
    }
  }
}

// The registry and the indexes of its four kinds.
struct FeatureKinds {
  // InitFeatureDefs fills a registry through a pointer. Doing that in a function that returns by
  // value lets the member below be const.
  static FEATURE_DEFS_STRUCT Registry() {
    FEATURE_DEFS_STRUCT registry;
    InitFeatureDefs(&registry);
    return registry;
  }
  // Must stay declared ahead of the four indexes: members are initialised in declaration order,
  // and each index is looked up in defs.
  const FEATURE_DEFS_STRUCT defs = Registry();
  const int mf = ShortNameToFeatureType(defs, "mf");
  const int cn = ShortNameToFeatureType(defs, "cn");
  const int int_type = ShortNameToFeatureType(defs, "if");
  const int geo = ShortNameToFeatureType(defs, "tb");
};

TEST(TrainingSampleTest, DescriptionsFillWhatTheyHaveAndReportTheRest) {
  FeatureKinds kinds;
  const FEATURE_DEFS_STRUCT &defs = kinds.defs;
  const int mf = kinds.mf, cn = kinds.cn, int_type = kinds.int_type, geo = kinds.geo;
  // Builds a set with one feature of the given kind. Surplus values are ignored, and missing ones
  // leave the parameter as the constructor set it.
  auto one_feature_set = [&](int type, const std::vector<float> &params) {
    auto *set = new FEATURE_SET_STRUCT(1);
    auto *feature = new FEATURE_STRUCT(defs.FeatureDesc[type]);
    for (size_t i = 0; i < params.size() && i < feature->Params.size(); ++i) {
      feature->Params[i] = params[i];
    }
    AddFeature(set, feature);
    return set;
  };
  CHAR_DESC_STRUCT full(defs);
  // The fractions are chosen to tell truncation from rounding: 12.9 must become 12 and 64.99 must
  // become 64. The geometry values below do the same with 10.7, which becomes 10.
  full.FeatureSets[int_type] = one_feature_set(int_type, {12.9f, 200.5f, 64.99f});
  full.FeatureSets[mf] = one_feature_set(mf, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
  full.FeatureSets[cn] = one_feature_set(cn, {0.25f, 0.5f, 0.75f, 1.0f});
  full.FeatureSets[geo] = one_feature_set(geo, {10.7f, 90.2f, 40.0f});
  TrainingSample sample;
  testing::internal::CaptureStderr();
  sample.ExtractCharDesc(int_type, mf, cn, geo, &full);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Positions(sample), (std::vector<std::vector<int>>{{12, 200, 64, 0}}));
  ASSERT_EQ(sample.num_micro_features(), 1u);
  EXPECT_EQ(sample.micro_features()[0][5], 0.6f);
  EXPECT_EQ(sample.cn_feature(3), 1.0f);
  EXPECT_EQ(sample.geo_feature(0), 10);
  EXPECT_EQ(sample.geo_feature(1), 90);
  EXPECT_EQ(sample.geo_feature(2), 40);

  CHAR_DESC_STRUCT empty(defs);
  testing::internal::CaptureStderr();
  // Runs on the sample just filled, so the checks can tell what a missing kind clears from what it
  // leaves alone.
  sample.ExtractCharDesc(int_type, mf, cn, geo, &empty);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: no features to train on of type if\n"
            "Error: no features to train on of type mf\n"
            "Error: no CN feature to train on.\n"
            "Error: no Geo feature to train on.\n");
  // Both feature lists are emptied when their kind is missing, unlike the normalisation values
  // checked next.
  EXPECT_EQ(sample.num_features(), 0u);
  EXPECT_EQ(sample.num_micro_features(), 0u);
  // What is missing keeps its earlier value.
  EXPECT_EQ(sample.cn_feature(3), 1.0f);
}

// Descriptions read from training feature text: a damaged one is refused
// with a message and leaves the sample as it was.
TEST(TrainingSampleTest, DamagedDescriptionsAreRefused) {
  FeatureKinds kinds;
  const FEATURE_DEFS_STRUCT &defs = kinds.defs;
  const int mf = kinds.mf, cn = kinds.cn, int_type = kinds.int_type, geo = kinds.geo;
  // Returns null when the reader itself refuses the text, which the loop below treats as one of
  // two ways to fail.
  auto read = [&defs](const std::string &text) {
    FILE *fp = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    std::unique_ptr<CHAR_DESC_STRUCT> desc(ReadCharDescription(defs, fp));
    fclose(fp);
    return desc;
  };
  // Each fragment is a kind's short name and feature count, then one line of values per feature. A
  // full text starts with the number of kinds that follow.
  const std::string kMf = "mf 1\n 0.1 0.2 0.3 0.4 0.5 0.6\n";
  const std::string kCn = "cn 1\n 0.25 0.5 0.75 1\n";
  const std::string kIf = "if 1\n 12 200 64\n";
  const std::string kTb = "tb 1\n 10 90 40\n";
  struct Case {
    const char *what;
    std::string text;
    // Whether extraction accepts the text. For integer features 255.9 and -0.5 are taken, as they
    // truncate to 255 and 0, while 256 and -1 are not. One bad feature is enough to refuse a
    // description, even after a good one.
    bool taken;
  } cases[] = {
      {"whole", " 4\n" + kMf + kCn + kIf + kTb, true},
      // (A circular direction keeps to 0..255 when read; the other two bytes
      // may run past it.)
      {"extremes that fit", " 3\ncn 1\n -838860 838860 0 0\nif 1\n 255.9 -0.5 0\n" + kTb, true},
      {"two cn features", " 4\n" + kMf + "cn 2\n 0 0 0 0\n 0 0 0 0\n" + kIf + kTb, false},
      {"no cn feature", " 2\ncn 0\n" + kIf, false},
      {"two tb features", " 2\n" + kCn + "tb 2\n 1 2 3\n 4 5 6\n", false},
      {"no tb feature", " 1\ntb 0\n", false},
      {"an if value past a byte", " 1\nif 2\n 1 2 3\n 1 256 3\n", false},
      {"a negative if value", " 1\nif 1\n -1 2 3\n", false},
      {"a cn value no extraction gives", " 1\ncn 1\n 0 1e6 0 0\n", false},
      {"a cn value outside the feature space", " 1\ncn 1\n 0 1e36 0 0\n", false},
      {"a tb value past an int", " 1\ntb 1\n 0 3e9 0\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStderr();
    std::unique_ptr<CHAR_DESC_STRUCT> desc = read(c.text);
    const std::string read_messages = testing::internal::GetCapturedStderr();
    if (desc == nullptr) {
      // Values outside the feature space stop at the reader.
      EXPECT_FALSE(c.taken) << read_messages;
      EXPECT_NE(read_messages.find("is outside"), std::string::npos) << read_messages;
      continue;
    }
    // A fresh sample with known content for each case, so that a refused description can be shown
    // to change nothing.
    std::unique_ptr<TrainingSample> sample = SampleOf({INT_FEATURE_STRUCT(7, 8, 9)});
    const std::string before = Stored(*sample);
    testing::internal::CaptureStderr();
    const bool taken = sample->ExtractCharDesc(int_type, mf, cn, geo, desc.get());
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(taken, c.taken) << messages;
    if (!c.taken) {
      // Searching backwards from position 0 can only match at the start, so this tests that the
      // message begins with the prefix.
      EXPECT_EQ(messages.rfind("Error: ", 0), 0u) << messages;
      // Equal stored bytes cover all stored fields at once, so a kind that was applied before the
      // refusal would show up here.
      EXPECT_EQ(Stored(*sample), before);
    }
  }
  // Values set in memory are held to the same ranges, NaN and infinity
  // included.
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  // Each pair gets its own description holding one set of one feature, whose first parameter is
  // the bad value.
  for (int type : {mf, cn, int_type, geo}) {
    for (float bad : {kNaN, kInf}) {
      CHAR_DESC_STRUCT desc(defs);
      desc.FeatureSets[type] = new FEATURE_SET_STRUCT(1);
      auto *feature = new FEATURE_STRUCT(defs.FeatureDesc[type]);
      feature->Params[0] = bad;
      AddFeature(desc.FeatureSets[type], feature);
      TrainingSample sample;
      testing::internal::CaptureStderr();
      EXPECT_FALSE(sample.ExtractCharDesc(int_type, mf, cn, geo, &desc)) << type << " " << bad;
      testing::internal::GetCapturedStderr();
    }
  }
}

// A stored sample's character-normalisation values feed conversions to int
// in the matcher: values no extraction gives are refused when read.
TEST(TrainingSampleTest, StoredCharNormValuesOutOfRangeAreRefused) {
  std::unique_ptr<TrainingSample> sample = SampleOf({INT_FEATURE_STRUCT(1, 2, 3)});
  const std::string native = Stored(*sample);
  // The four floats come before the 12 bytes of geometry.
  const size_t kCnAt = native.size() - 12 - 16;
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    int index;
    float value;
    // Values of 838860 with either sign are still read, while 1e36, -1e7, NaN and infinity are
    // refused.
    bool readable;
  } cases[] = {
      {0, 127.75f, true}, {1, 838860.0f, true}, {1, -838860.0f, true}, {1, 1e36f, false},
      {3, -1e7f, false},  {2, kNaN, false},     {0, kInf, false},
  };
  for (const Case &c : cases) {
    std::string bytes = native;
    // Overwrites one float in native order. With one integer feature the sample is 64 bytes long,
    // so the floats start at 64 - 28 = 36 and index 3 lies at 48.
    memcpy(&bytes[kCnAt + 4 * c.index], &c.value, 4);
    testing::internal::CaptureStderr();
    std::unique_ptr<TrainingSample> read = Restored(bytes, false);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read != nullptr, c.readable) << c.index << " " << c.value;
    if (read != nullptr) {
      EXPECT_EQ(read->cn_feature(c.index), c.value);
    } else {
      EXPECT_NE(messages.find("out of range"), std::string::npos) << messages;
    }
  }
}

TEST(TrainingSampleTest, PicturesAndIndexes) {
  std::unique_ptr<TrainingSample> sample =
      SampleOf({INT_FEATURE_STRUCT(100, 100, 128), INT_FEATURE_STRUCT(253, 3, 192)});
  // The id must be the one the character set below gives to "x", because the picture's text is
  // looked up by class.
  sample->set_class_id(3);
  UNICHARSET set;
  set.unichar_insert("x");
  Image pix = sample->RenderToPix(&set);
  ASSERT_NE(pix, nullptr);
  EXPECT_EQ(pixGetWidth(pix), 256);
  EXPECT_EQ(pixGetDepth(pix), 1);
  // Direction 128 runs along +x from (100, 256 - 100).
  for (int i = 0; i <= 5; ++i) {
    // Starts at the opposite of the expected pixel, so a call that wrote nothing could not pass.
    // The check behind the stroke's end starts at 1 for the same reason.
    l_uint32 value = 0;
    pixGetPixel(pix, 100 + i, 156, &value);
    EXPECT_EQ(value, 1u) << i;
  }
  l_uint32 value = 1;
  // The stroke covers x from 100 to 105, six pixels, and 106 is the first clear one.
  pixGetPixel(pix, 106, 156, &value);
  EXPECT_EQ(value, 0u);
  // The text belongs to the picture, so it has to be compared before the picture is destroyed.
  EXPECT_STREQ(pixGetText(pix), "x");
  pix.destroy();

  // The page's part under the padded box, clipped to the page.
  Image page = pixCreate(100, 80, 8);
  // Without a page there is nothing to cut from, and the result is a null image.
  EXPECT_EQ(sample->GetSamplePix(2, nullptr), nullptr);
  // With a padding of 2 the box spans 88 to 122 across and 8 to 32 up. The page is 100 wide, so
  // the width is cut to 12, while the height of 24 fits.
  sample->set_bounding_box(TBOX(90, 10, 120, 30));
  Image part = sample->GetSamplePix(2, page);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(pixGetWidth(part), 12);  // 88 .. 100
  EXPECT_EQ(pixGetHeight(part), 24); // 8 .. 32
  part.destroy();
  page.destroy();

  IntFeatureSpace space;
  space.Init(24, 24, 16);
  sample->IndexFeatures(space);
  EXPECT_TRUE(sample->is_indexed());
  EXPECT_FALSE(sample->is_mapped());
  std::vector<int> expected;
  // The space computes the expected indexes straight from the same two features, so the sample
  // must hold the same values in the same sorted order.
  space.IndexAndSortFeatures(sample->features(), 2, &expected);
  EXPECT_EQ(sample->indexed_features(), expected);
}

} // namespace
} // namespace zorvangel
