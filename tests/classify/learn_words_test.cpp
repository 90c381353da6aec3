// Learning from words: seeding a class from a first sample, strengthening
// and adding temporary configurations, making them permanent (with and
// without adaptation ambiguities), the configuration limit, the word and
// character walk, and training text with a font name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapted_templates.h"
#include "blob_fixtures.h"
#include "classification_results.h"
#include "classifier_fixtures.h"
#include "classify.h"
#include "feature_extraction.h"
#include "pageres.h"
#include "scoped_setting.h"
#include "serialis.h"
#include "training_sample.h"

namespace zorvangel {
namespace {

class LearningClassify : public TestClassify {
 public:
  using Classify::AdaptedTemplates;
  using Classify::BackupTemplates;
  using Classify::BaselineCutoffTable;
};

// A blob in baseline-normalised coordinates: x from 0, the baseline at 64.
TBLOB *Box(int width, int height) {
  return MakeBlob({MakeRect(0, 64, width, 64 + height)});
}
TBLOB *Ring(int size, int margin) {
  return MakeBlob({MakeRect(0, 64, size, 64 + size), MakeLine({{margin, 64 + margin},
                                                               {margin, 64 + size - margin},
                                                               {size - margin, 64 + size - margin},
                                                               {size - margin, 64 + margin}})});
}

int CountList(list_rec *list) {
  int n = 0;
  for (; list != nullptr; list = list->next) {
    ++n;
  }
  return n;
}

class LearnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    classify_.UseCharset({"a", "b", "c"});
    ASSERT_TRUE(classify_.InitAdaptiveClassifier(nullptr));
    a_ = classify_.Id("a");
    b_ = classify_.Id("b");
  }
  void TearDown() override { classify_.EndAdaptiveClassifier(); }

  ADAPT_CLASS_STRUCT *Adapted(int id) { return classify_.AdaptedTemplates->Classes[id]; }
  INT_CLASS_STRUCT *Integer(int id) { return classify_.AdaptedTemplates->IntTemplates->Class[id]; }
  void Adapt(TBLOB *blob, int id, float threshold = 0.125f) {
    classify_.AdaptToChar(blob, id, 0, threshold, classify_.AdaptedTemplates.get());
  }

  LearningClassify classify_;
  int a_ = 0;
  int b_ = 0;
};

TEST_F(LearnTest, AFirstSampleSeedsTheClassWithATemporaryConfiguration) {
  std::unique_ptr<TBLOB> box(Box(100, 120));
  Adapt(box.get(), a_);
  ADAPT_CLASS_STRUCT *adapted = Adapted(a_);
  ASSERT_FALSE(adapted->IsEmpty());
  EXPECT_EQ(classify_.AdaptedTemplates->NonEmptyClassCount, 1);
  EXPECT_EQ(Integer(a_)->NumConfigs, 1);
  EXPECT_EQ(Integer(a_)->NumProtos, 4);
  EXPECT_EQ(CountList(adapted->TempProtoList), 4);
  TEMP_CONFIG_STRUCT *config = adapted->Configs[0].Temp;
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->LastProtoId, 3);
  EXPECT_EQ(config->NumTimesSeen, 1);
  EXPECT_EQ(config->ProtoBits[0], 0xFu);
  EXPECT_EQ(adapted->PermConfigCount, 0);
  // The prototypes are the box's sides, a quarter lower.
  auto *newest = static_cast<TEMP_PROTO_ENTRY *>(adapted->TempProtoList->node);
  EXPECT_EQ(newest->ProtoIndex, 3);
  EXPECT_FLOAT_EQ(newest->Proto.Length, 120.0f / 256);
  EXPECT_FLOAT_EQ(newest->Proto.Angle, 0.25f);
  EXPECT_FLOAT_EQ(newest->Proto.Y, 60.0f / 256 - 0.25f);
  // Learning left baseline normalisation selected.
  EXPECT_EQ(classify_.classify_norm_method, 0);
}

TEST_F(LearnTest, OutlineFeatureCountsDecideWhetherAClassIsSeeded) {
  std::unique_ptr<TBLOB> many(MakeBlob({MakePolygon(37, 60, 124, 50)}));
  Adapt(many.get(), a_);
  EXPECT_EQ(Integer(a_)->NumProtos, 37);
  EXPECT_EQ(Adapted(a_)->Configs[0].Temp->LastProtoId, 36);
  EXPECT_EQ(CountList(Adapted(a_)->TempProtoList), 37);

  // The outline set holds at most 100 features, so 201 edges seed 100
  // prototypes (the limit of 200 is never reached).
  std::unique_ptr<TBLOB> large(MakeBlob({MakePolygon(201, 1000, 1064, 900)}));
  Adapt(large.get(), b_);
  EXPECT_EQ(Integer(b_)->NumProtos, 100);
  // Only hidden edges: no features, the class stays empty.
  std::unique_ptr<TBLOB> hidden(MakeBlob({MakeRect(0, 64, 100, 164, {0, 1, 2, 3})}));
  int c = classify_.Id("c");
  Adapt(hidden.get(), c);
  EXPECT_TRUE(Adapted(c)->IsEmpty());
  EXPECT_EQ(Integer(c)->NumConfigs, 0);
  EXPECT_EQ(classify_.AdaptedTemplates->NonEmptyClassCount, 2);
}

TEST_F(LearnTest, ClassIdsOutsideTheTemplatesAreIgnored) {
  std::unique_ptr<TBLOB> box(Box(100, 120));
  for (int id : {-1, 32767, 40000, 100}) {
    Adapt(box.get(), id);
  }
  EXPECT_EQ(classify_.AdaptedTemplates->NonEmptyClassCount, 0);
}

TEST_F(LearnTest, GoodMatchesMakeAConfigurationPermanent) {
  ScopedSetting<BoolParam> ambigs(classify_.use_ambigs_for_adaption, false);
  std::unique_ptr<TBLOB> box(Box(100, 120));
  Adapt(box.get(), a_);
  Adapt(box.get(), a_);
  ASSERT_NE(Adapted(a_)->Configs[0].Temp, nullptr);
  EXPECT_EQ(Adapted(a_)->Configs[0].Temp->NumTimesSeen, 2);
  EXPECT_EQ(Adapted(a_)->MaxTimesSeen, 2);
  EXPECT_EQ(Adapted(a_)->PermConfigCount, 0);
  // The third sight reaches the minimum; without adaptation ambiguities
  // to wait for, that is enough.
  Adapt(box.get(), a_);
  EXPECT_EQ(Adapted(a_)->PermConfigCount, 1);
  EXPECT_EQ(classify_.AdaptedTemplates->PermClassCount, 1);
  ASSERT_TRUE(BitIsSet(Adapted(a_)->PermConfigBits, 0));
  PERM_CONFIG_STRUCT *perm = Adapted(a_)->Configs[0].Perm;
  EXPECT_EQ(perm->FontInfoId, 0);
  EXPECT_EQ(perm->AmbigList[0], -1);
  // Its prototypes left the temporary list for the permanent bits.
  EXPECT_EQ(Adapted(a_)->TempProtoList, nullptr);
  EXPECT_EQ(Adapted(a_)->PermProtoBits[0], 0xFu);
  // Later good matches leave it alone.
  Adapt(box.get(), a_);
  EXPECT_EQ(Integer(a_)->NumConfigs, 1);
  EXPECT_EQ(Adapted(a_)->PermConfigCount, 1);

  // The adapted templates now classify the box as "a".
  INT_FX_RESULT_STRUCT fx_info;
  std::vector<INT_FEATURE_STRUCT> bl_features;
  std::unique_ptr<TrainingSample> sample(BlobToTrainingSample(*box, false, &fx_info, &bl_features));
  ASSERT_NE(sample, nullptr);
  ADAPT_RESULTS results;
  classify_.BaselineClassifier(box.get(), bl_features, fx_info, classify_.AdaptedTemplates.get(),
                               &results);
  ASSERT_FALSE(results.matches.empty());
  EXPECT_EQ(results.top_unichar_id, a_);
  EXPECT_TRUE(results.matches[results.top_match_index].adapted);
  EXPECT_GT(results.top_rating, 0.875f);
}

// With adaptation ambiguities "a" waits until "b" has been seen enough, or
// until it has been seen five times itself.
class AmbiguityLearnTest : public LearnTest {
 protected:
  void SetUp() override {
    LearnTest::SetUp();
    use_ambigs_ =
        std::make_unique<ScopedSetting<BoolParam>>(classify_.use_ambigs_for_adaption, true);
    classify_.unichar_ambigs.InitUnicharAmbigs(classify_.unicharset, true);
    std::string text = "v2\na b 0\n";
    TFile file;
    file.Open(text.data(), text.size());
    ASSERT_TRUE(classify_.unichar_ambigs.LoadUnicharAmbigs(classify_.unicharset, &file, 0, true,
                                                           &classify_.unicharset));
    ASSERT_NE(classify_.unichar_ambigs.AmbigsForAdaption(a_), nullptr);
  }
  void Seen(TBLOB *blob, int id, int times) {
    for (int i = 0; i < times; ++i) {
      Adapt(blob, id);
    }
  }
  bool Permanent(int id) { return Adapted(id)->PermConfigCount > 0; }

  std::unique_ptr<ScopedSetting<BoolParam>> use_ambigs_;
};

TEST_F(AmbiguityLearnTest, AnUnseenAmbiguityDelaysItUntilTheFifthSight) {
  std::unique_ptr<TBLOB> box(Box(100, 120));
  Seen(box.get(), a_, 4);
  EXPECT_FALSE(Permanent(a_));
  EXPECT_EQ(Adapted(a_)->Configs[0].Temp->NumTimesSeen, 4);
  Seen(box.get(), a_, 1);
  EXPECT_TRUE(Permanent(a_));
}

TEST_F(AmbiguityLearnTest, ASeenAmbiguityLetsItThroughAtTheThird) {
  std::unique_ptr<TBLOB> box(Box(100, 120));
  std::unique_ptr<TBLOB> bar(Box(256, 20));
  Seen(bar.get(), b_, 3); // "b" has no ambiguities of its own
  EXPECT_TRUE(Permanent(b_));
  Seen(box.get(), a_, 3);
  EXPECT_TRUE(Permanent(a_));
}

TEST_F(AmbiguityLearnTest, ConfirmingTheAmbiguityConfirmsTheWaitingClass) {
  std::unique_ptr<TBLOB> box(Box(100, 120));
  std::unique_ptr<TBLOB> bar(Box(256, 20));
  Seen(box.get(), a_, 3);
  EXPECT_FALSE(Permanent(a_));
  // "b" turning permanent updates the classes that wait for it.
  Seen(bar.get(), b_, 3);
  EXPECT_TRUE(Permanent(b_));
  EXPECT_TRUE(Permanent(a_));
  EXPECT_EQ(classify_.AdaptedTemplates->PermClassCount, 2);
}

TEST_F(LearnTest, APoorMatchMakesAnotherTemporaryConfiguration) {
  std::unique_ptr<TBLOB> box(Box(100, 120));
  std::unique_ptr<TBLOB> ring(Box(256, 20)); // a flat bar
  Adapt(box.get(), a_);
  int protos_before = Integer(a_)->NumProtos;
  Adapt(ring.get(), a_);
  ASSERT_EQ(Integer(a_)->NumConfigs, 2);
  TEMP_CONFIG_STRUCT *second = Adapted(a_)->Configs[1].Temp;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->NumTimesSeen, 1);
  EXPECT_GT(Integer(a_)->NumProtos, protos_before);
  EXPECT_EQ(second->LastProtoId, Integer(a_)->NumProtos - 1);
  EXPECT_EQ(CountList(Adapted(a_)->TempProtoList), Integer(a_)->NumProtos);
  // The ring's new prototypes are in its configuration, not in the first.
  EXPECT_TRUE(BitIsSet(second->ProtoBits, second->LastProtoId));
  EXPECT_FALSE(BitIsSet(Adapted(a_)->Configs[0].Temp->ProtoBits, second->LastProtoId));

  // Confirming the ring moves only its own prototypes; the box's stay
  // temporary.
  ScopedSetting<BoolParam> ambigs(classify_.use_ambigs_for_adaption, false);
  Adapt(ring.get(), a_);
  Adapt(ring.get(), a_);
  ASSERT_TRUE(BitIsSet(Adapted(a_)->PermConfigBits, 1));
  EXPECT_FALSE(BitIsSet(Adapted(a_)->PermConfigBits, 0));
  int still_temporary = CountList(Adapted(a_)->TempProtoList);
  EXPECT_GT(still_temporary, 0);
  for (list_rec *item = Adapted(a_)->TempProtoList; item != nullptr; item = item->next) {
    auto *entry = static_cast<TEMP_PROTO_ENTRY *>(item->node);
    EXPECT_FALSE(BitIsSet(Adapted(a_)->PermProtoBits, entry->ProtoIndex));
  }
}

// A class takes configurations up to the 64 its masks and the stored
// templates hold: a 33rd is made (its bit in the second mask word), a 65th
// is refused and the failure counted.
TEST_F(LearnTest, AClassTakesSixtyFourConfigurationsAndNoMore) {
  std::unique_ptr<TBLOB> box(Box(100, 120));
  std::unique_ptr<TBLOB> ring(Ring(120, 30));
  Adapt(box.get(), a_);
  INT_CLASS_STRUCT *int_class = Integer(a_);
  auto fill_to = [&](int count) {
    while (int_class->NumConfigs < count) {
      int id = AddIntConfig(int_class);
      Adapted(a_)->Configs[id].Temp = new TEMP_CONFIG_STRUCT(0, 0);
    }
  };
  fill_to(32);
  classify_.NumAdaptationsFailed = 0;
  int protos_before = int_class->NumProtos;
  Adapt(ring.get(), a_);
  ASSERT_EQ(int_class->NumConfigs, 33);
  EXPECT_EQ(classify_.NumAdaptationsFailed, 0);
  ASSERT_NE(Adapted(a_)->Configs[32].Temp, nullptr);
  EXPECT_FALSE(BitIsSet(Adapted(a_)->PermConfigBits, 32));
  EXPECT_GT(int_class->NumProtos, protos_before);
  bool in_second_word = false;
  for (int p = 0; p < int_class->NumProtos; ++p) {
    const INT_PROTO_STRUCT &proto = int_class->ProtoSets[p / 64]->Protos[p % 64];
    in_second_word = in_second_word || (proto.Configs[1] & 1u) != 0;
  }
  EXPECT_TRUE(in_second_word) << "configuration 32 uses prototypes";

  fill_to(MAX_NUM_CONFIGS);
  protos_before = int_class->NumProtos;
  Adapt(ring.get(), a_);
  EXPECT_EQ(int_class->NumConfigs, MAX_NUM_CONFIGS);
  EXPECT_EQ(int_class->NumProtos, protos_before);
  EXPECT_EQ(classify_.NumAdaptationsFailed, 1);
  // The message under the debug level.
  ScopedSetting<IntParam> debug(classify_.classify_learning_debug_level, 1);
  testing::internal::CaptureStderr();
  Adapt(ring.get(), a_);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "Cannot make new temporary config: maximum number exceeded.\n"),
            std::string::npos);
  EXPECT_EQ(classify_.NumAdaptationsFailed, 2);
}

} // namespace
} // namespace zorvangel
