// Every loader of stored data in this library, fed truncated, mutated and
// random copies of a valid stored form: each call must return, and what a
// successful load produced must be walkable and no larger than its input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classifier_fixtures.h"
#include "feature_kinds.h"
#include "hostile_bytes.h"
#include "prototype_records.h"
#include "shape_fixtures.h"
#include "shape_table.h"

namespace zorvangel {
namespace {

constexpr int kMutations = 3000;
constexpr int kNoise = 300;

class HostileInputTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char *letter : {"a", "b", "c", "d", "e"}) {
      set_.unichar_insert(letter);
    }
    testing::internal::CaptureStderr();
  }
  void TearDown() override { testing::internal::GetCapturedStderr(); }

  UNICHARSET set_;
};

// Walks a loaded table the way recognition does, then saves it: the saved
// form loads again to the same bytes.
void Exercise(const ShapeTable &table, const UNICHARSET &set, size_t input_size) {
  size_t pairs = 0;
  std::vector<int> map(set.size(), -1);
  std::vector<UnicharRating> results;
  for (int s = 0; s < table.NumShapes(); ++s) {
    table.DebugStr(s);
    const Shape &shape = table.GetShape(s);
    for (int e = 0; e < shape.size(); ++e) {
      pairs += 1 + shape[e].font_ids.size();
    }
    ShapeRating rating(s, 0.5f);
    rating.joined = s % 2 == 0;
    table.AddShapeToResults(rating, &map, &results);
  }
  ASSERT_LE(pairs * 4, input_size);
  table.NumFonts();
  table.MaxNumUnichars();
  std::string saved = WrittenBytes([&table](FILE *fp) { return table.Serialize(fp); });
  ShapeTable again(set);
  TFile in;
  OpenBytes(saved, false, &in);
  ASSERT_TRUE(again.DeSerialize(&in));
  ASSERT_EQ(WrittenBytes([&again](FILE *fp) { return again.Serialize(fp); }), saved);
}

TEST_F(HostileInputTest, ShapeTables) {
  ShapeTable good(set_);
  good.AddShape(3, 0);
  good.AddToShape(0, 4, 2);
  good.AddToShape(0, 4, 5);
  good.AddShape(5, 1);
  good.AddShape(7, 3);
  good.AddToShape(2, 3, 3);
  const std::string valid = WrittenBytes([&good](FILE *fp) { return good.Serialize(fp); });
  for (bool swap : {false, true}) {
    HostileBytes hostile(swap ? 41 : 40);
    hostile.Sweep(swap ? SwappedShapeTable(valid) : valid, kMutations, kNoise,
                  [this, swap](const std::string &bytes) {
                    ShapeTable table(set_);
                    TFile file;
                    OpenBytes(bytes, swap, &file);
                    if (table.DeSerialize(&file)) {
                      Exercise(table, set_, bytes.size());
                    }
                  });
  }
}

// Character descriptions as text: what reads is valid text again and no
// bigger than its input allows.
TEST_F(HostileInputTest, CharacterDescriptions) {
  FEATURE_DEFS_STRUCT defs;
  InitFeatureDefs(&defs);
  const std::string valid =
      " 3\ncn 1\n 0.5 0.25 0.125 0.0625\nif 2\n 10 20 128\n 0 255 3\ntb 1\n 1e-05 -2.5 7\n";
  HostileBytes hostile(42);
  hostile.Sweep(valid, kMutations, kNoise, [&defs](const std::string &bytes) {
    FILE *fp = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
    if (fp == nullptr) {
      return; // glibc refuses an empty buffer
    }
    CHAR_DESC_STRUCT *desc = ReadCharDescription(defs, fp);
    fclose(fp);
    if (desc == nullptr) {
      return;
    }
    size_t features = 0;
    for (int i = 0; i < NUM_FEATURE_TYPES; ++i) {
      const FEATURE_SET_STRUCT *set = desc->FeatureSets[i];
      if (set != nullptr) {
        ASSERT_EQ(set->NumFeatures, set->MaxNumFeatures);
        features += set->NumFeatures;
      }
    }
    // Each feature takes at least three numbers and two separators.
    ASSERT_LE(features * 5, bytes.size());
    std::string text;
    WriteCharDescription(defs, desc, text);
    ValidCharDescription(defs, desc);
    delete desc;
    ASSERT_FALSE(text.empty());
  });
}

// The normproto component: what loads holds only usable prototypes of the
// table's four dimensions, and every character's penalty can be computed.
TEST_F(HostileInputTest, NormalisationPrototypes) {
  TestClassify classify;
  classify.UseCharset({"a", "b", "c"});
  classify.UseEmptyStaticTemplates(classify.unicharset.size());
  const std::string valid =
      "4\n"
      "linear   essential      -0.250000   0.750000\n"
      "linear   non-essential   0.000000   1.000000\n"
      "linear   essential       0.000000   1.000000\n"
      "linear   essential       0.000000   1.000000\n"
      "a 2\n"
      "significant   elliptical    10\n"
      "\t  0.250000  0.500000  0.200000  0.300000\n"
      "\t  0.031250  0.100000  0.015625  0.031250\n"
      "insignificant spherical     4\n"
      "\t -0.200000  0.500000 -0.500000 -0.500000\n"
      "\t  0.020000\n"
      "b 1\n"
      "significant   elliptical     3\n"
      "\t  0.1 0.2 0.3 0.4\n"
      "\t  1 2 3 4\n"
      "zz 1\n"
      "significant   spherical     3\n"
      "\t  0.1 0.2 0.3 0.4\n"
      "\t  1\n";
  FEATURE_STRUCT feature(&CharNormDesc);
  feature.Params = {0.1f, 0.3f, 0.2f, 0.25f};
  std::vector<uint8_t> array(classify.unicharset.size());
  HostileBytes hostile(43);
  hostile.Sweep(valid, kMutations, kNoise, [&](const std::string &bytes) {
    TFile fp;
    OpenText(bytes, &fp);
    classify.FreeNormProtos();
    classify.NormPrototypes.reset(classify.ReadNormProtos(&fp));
    if (classify.NormPrototypes == nullptr) {
      return;
    }
    const NormProtoTable &table = *classify.NormPrototypes;
    ASSERT_EQ(table.param_count, 4);
    ASSERT_EQ(table.class_count, classify.unicharset.size());
    size_t protos = 0;
    for (list_rec *list : table.class_protos) {
      for (; list != nullptr; list = list->next) {
        const auto *proto = static_cast<const PROTOTYPE *>(list->node);
        ASSERT_TRUE(proto->style == kSpherical || proto->style == kElliptical);
        ASSERT_EQ(proto->mean.size(), 4u);
        ++protos;
      }
    }
    // A prototype takes at least a header of three words.
    ASSERT_LE(protos * 6, bytes.size());
    classify.ComputeIntCharNormArray(feature, array.data());
  });
}

// The pffmtable component, with and without a shape table, in both byte
// orders: a load ends, and the shape cutoffs it keeps came from the bytes.
TEST_F(HostileInputTest, ClassCutoffs) {
  TestClassify classify;
  classify.UseCharset({"a", "b", "c"});
  const std::string text = "NULL 12\na 30\nb 41\nc 7\n";
  for (int shapes = 0; shapes < 3; ++shapes) {
    const bool swap = shapes == 2;
    classify.static_shape_table_.reset();
    classify.static_shape_table_.reset(shapes > 0 ? new ShapeTable(classify.unicharset) : nullptr);
    LayoutBytes b(swap);
    if (shapes > 0) {
      b.Put(uint32_t{3});
      for (uint16_t v : {5, 6, 700}) {
        b.Put(v);
      }
    }
    HostileBytes hostile(44 + shapes);
    hostile.Sweep(b.str() + text, kMutations, kNoise, [&](const std::string &bytes) {
      TFile fp;
      OpenBytes(bytes, swap, &fp);
      classify.shape_cutoffs_.clear();
      if (classify.ReadNewCutoffs(&fp, classify.CharNormCutoffTable)) {
        ASSERT_LE(classify.shape_cutoffs_.size() * 2, bytes.size());
      }
    });
  }
}

} // namespace
} // namespace zorvangel
