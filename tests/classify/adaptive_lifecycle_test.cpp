// The life cycle with language data: a container the tests build loads all
// four classifier components; a missing, damaged or inconsistent component
// fails the initialisation with its message and leaves the object ended.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../dict/dict_fixtures.h"
#include "hostile_bytes.h"
#include "matching_fixtures.h"
#include "scoped_setting.h"
#include "shape_table.h"

namespace zorvangel {
namespace {

std::vector<char> Bytes(const std::string &text) {
  return std::vector<char>(text.begin(), text.end());
}

class LifecycleDataTest : public testing::Test {
 protected:
  using Parts = std::vector<std::pair<ZorvdataType, std::vector<char>>>;

  void SetUp() override {
    square_ = RectBlob(100, 0, 160, 60);
    ring_ = RingBlob(100, 0, 60, 16);
    letters_ = {"a", "b", "c", "d"};
    data_ = Make(StaticDataOptions());
  }
  StaticData Make(const StaticDataOptions &options) {
    return MakeStaticData(letters_, {{"a", square_.blob.get()}, {"b", ring_.blob.get()}}, options);
  }
  Parts PartsOf(const StaticData &data) {
    return {{ZORV_UNICHARSET, data.unicharset},
            {ZORV_INTTEMP, data.inttemp},
            {ZORV_PFFMTABLE, Bytes(data.pffmtable)},
            {ZORV_NORMPROTO, Bytes(data.normproto)}};
  }
  static Parts Without(Parts parts, ZorvdataType type) {
    for (auto it = parts.begin(); it != parts.end(); ++it) {
      if (it->first == type) {
        parts.erase(it);
        break;
      }
    }
    return parts;
  }
  static Parts With(Parts parts, ZorvdataType type, std::vector<char> bytes) {
    parts = Without(parts, type);
    parts.emplace_back(type, std::move(bytes));
    return parts;
  }
  // Initialises a fresh classifier over letters from parts; the messages
  // go to *err.
  bool Load(const Parts &parts, MatchClassify *classify, std::string *err,
            const std::vector<std::string> &letters = {}) {
    classify->UseCharset(letters.empty() ? letters_ : letters);
    classify->data_path_prefix = "tst.";
    ZorvdataManager mgr;
    MakeContainer(&mgr, "tst.traineddata", parts);
    testing::internal::CaptureStderr();
    bool ok = classify->InitAdaptiveClassifier(&mgr);
    *err = testing::internal::GetCapturedStderr();
    return ok;
  }
  std::vector<char> ShapeTableBytes(const std::vector<int> &shape_chars) {
    MatchClassify owner;
    owner.UseCharset(letters_);
    ShapeTable table(owner.unicharset);
    for (int id : shape_chars) {
      table.AddShape(id, 0);
    }
    std::string bytes = WrittenBytes([&](FILE *fp) { return table.Serialize(fp); });
    return Bytes(bytes);
  }
  // The binary shape cutoffs that lead the cutoff table with a shape table.
  std::vector<char> ShapeCutoffs(uint32_t count, const std::string &text) {
    std::vector<char> bytes(4 + 2 * count, 0);
    memcpy(bytes.data(), &count, 4);
    for (uint32_t i = 0; i < count; ++i) {
      uint16_t cutoff = 30;
      memcpy(&bytes[4 + 2 * i], &cutoff, 2);
    }
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
  }

  HeldBlob square_;
  HeldBlob ring_;
  std::vector<std::string> letters_;
  StaticData data_;
};

TEST_F(LifecycleDataTest, ABuiltContainerLoadsAllFourComponents) {
  MatchClassify classify;
  std::string err;
  ASSERT_TRUE(Load(PartsOf(data_), &classify, &err)) << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(classify.AdaptiveStateReady());
  ASSERT_NE(classify.StaticTemplates, nullptr);
  EXPECT_EQ(classify.StaticTemplates->NumClasses, 7u);
  EXPECT_NE(classify.NormPrototypes, nullptr);
  EXPECT_NE(classify.static_shape_classifier_, nullptr);
  EXPECT_EQ(classify.static_shape_table_, nullptr);
  EXPECT_EQ(classify.CharNormCutoffTable[classify.Id("a")], CnFeatures(*square_.blob).size());
  ASSERT_EQ(classify.get_fontinfo_table().size(), 1);
  EXPECT_STREQ(classify.get_fontinfo_table()[0].name, "testfont");
  ASSERT_NE(classify.AdaptedTemplates, nullptr);
  EXPECT_EQ(classify.AdaptedTemplates->IntTemplates->NumClasses, 7u);

  // Ending frees the static data; the cutoffs and fonts stay.
  classify.EndAdaptiveClassifier();
  EXPECT_EQ(classify.StaticTemplates, nullptr);
  EXPECT_EQ(classify.NormPrototypes, nullptr);
  EXPECT_EQ(classify.static_shape_classifier_, nullptr);
  EXPECT_EQ(classify.AdaptedTemplates, nullptr);
  EXPECT_FALSE(classify.AdaptiveStateReady());
  EXPECT_EQ(classify.get_fontinfo_table().size(), 1);
  EXPECT_EQ(classify.CharNormCutoffTable[classify.Id("a")], CnFeatures(*square_.blob).size());
}

TEST_F(LifecycleDataTest, ShapeTablesLoadWhenTheyAgreeAndAreDroppedWhenUnreadable) {
  MatchClassify builder;
  builder.UseCharset(letters_);
  const int a = builder.Id("a");
  // One shape for font set {0}: shape 0 holds a.
  Parts parts = With(PartsOf(data_), ZORV_SHAPETABLE, ShapeTableBytes({a}));
  parts = With(parts, ZORV_PFFMTABLE, ShapeCutoffs(7, data_.pffmtable));
  MatchClassify classify;
  std::string err;
  ASSERT_TRUE(Load(parts, &classify, &err)) << err;
  ASSERT_NE(classify.static_shape_table_, nullptr);
  EXPECT_EQ(classify.shape_cutoffs_.size(), 7u);

  // An unreadable table is reported and left out; the rest loads.
  Parts damaged = With(PartsOf(data_), ZORV_SHAPETABLE, Bytes("\x05\x00"));
  MatchClassify without;
  ASSERT_TRUE(Load(damaged, &without, &err)) << err;
  EXPECT_NE(err.find("Error loading shape table!\n"), std::string::npos) << err;
  EXPECT_EQ(without.static_shape_table_, nullptr);
  EXPECT_NE(without.static_shape_classifier_, nullptr);
}

TEST_F(LifecycleDataTest, BrokenOrDisagreeingComponentsFailWithTheirMessage) {
  MatchClassify builder;
  builder.UseCharset(letters_);
  const int a = builder.Id("a");
  const std::vector<char> cut_inttemp(data_.inttemp.begin(), data_.inttemp.begin() + 30);
  const struct {
    const char *what;
    Parts parts;
    std::vector<std::string> letters;
    const char *message;
  } cases[] = {
      {"no inttemp",
       Without(PartsOf(data_), ZORV_INTTEMP),
       {},
       "mgr->GetComponent(ZORVDATA_INTTEMP, &fp)"},
      {"no pffmtable",
       Without(PartsOf(data_), ZORV_PFFMTABLE),
       {},
       "mgr->GetComponent(ZORVDATA_PFFMTABLE, &fp)"},
      {"no normproto",
       Without(PartsOf(data_), ZORV_NORMPROTO),
       {},
       "mgr->GetComponent(ZORVDATA_NORMPROTO, &fp)"},
      {"cut inttemp", With(PartsOf(data_), ZORV_INTTEMP, cut_inttemp), {}, "Bad read of inttemp!"},
      {"cutoff of an unknown character",
       With(PartsOf(data_), ZORV_PFFMTABLE, Bytes("z 3\n")),
       {},
       "Damaged pffmtable: line 1"},
      {"normproto of 3 dimensions",
       With(PartsOf(data_), ZORV_NORMPROTO, Bytes("3\n")),
       {},
       "Damaged normproto"},
      {"more classes than characters",
       With(With(PartsOf(data_), ZORV_PFFMTABLE, Bytes("a 5\n")), ZORV_NORMPROTO,
            Bytes(NormProtoDimensions())),
       {"a"},
       "Inconsistent classifier data: 7 template classes for 4 characters"},
      {"a font set naming a missing font",
       PartsOf(Make({false, {0}})),
       {},
       "Inconsistent classifier data: font set 1 names font 0"},
      {"a font set shorter than the configurations",
       PartsOf(Make({true, {}})),
       {},
       "Inconsistent classifier data: class 3 has 1 configurations but font set 0"},
      {"a font set naming a missing shape",
       With(With(PartsOf(data_), ZORV_SHAPETABLE, ShapeTableBytes({})), ZORV_PFFMTABLE,
            ShapeCutoffs(7, data_.pffmtable)),
       {},
       "Inconsistent classifier data: font set 1 names shape 0"},
      {"fewer shape cutoffs than classes",
       With(With(PartsOf(data_), ZORV_SHAPETABLE, ShapeTableBytes({a})), ZORV_PFFMTABLE,
            ShapeCutoffs(2, data_.pffmtable)),
       {},
       "Inconsistent classifier data: 2 shape cutoffs for 7 classes"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    MatchClassify classify;
    std::string err;
    EXPECT_FALSE(Load(c.parts, &classify, &err, c.letters));
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // As if ended: nothing of the static data or the adaptive state.
    EXPECT_FALSE(classify.AdaptiveStateReady());
    EXPECT_EQ(classify.StaticTemplates, nullptr);
    EXPECT_EQ(classify.NormPrototypes, nullptr);
    EXPECT_EQ(classify.static_shape_table_, nullptr);
    EXPECT_EQ(classify.static_shape_classifier_, nullptr);
    EXPECT_EQ(classify.AdaptedTemplates, nullptr);
    // The object stays usable: without data it initialises again.
    classify.data_path_prefix.clear();
    EXPECT_TRUE(classify.InitAdaptiveClassifier(nullptr));
  }
}

// Each component damaged in turn inside a whole container: initialisation
// either fails or leaves data whose parts agree well enough that blobs
// classify through every matcher without stopping the program.
TEST_F(LifecycleDataTest, DamagedComponentsEitherFailOrStillClassify) {
  MatchClassify builder;
  builder.UseCharset(letters_);
  const std::vector<char> shapes = ShapeTableBytes({builder.Id("a"), builder.Id("b")});
  const std::vector<char> shape_cutoffs = ShapeCutoffs(7, data_.pffmtable);
  const Parts plain = PartsOf(data_);
  const Parts shaped = With(With(plain, ZORV_SHAPETABLE, shapes), ZORV_PFFMTABLE, shape_cutoffs);
  const struct {
    const char *what;
    const Parts &parts;
    ZorvdataType damaged;
  } cases[] = {
      {"inttemp", plain, ZORV_INTTEMP},         {"pffmtable", plain, ZORV_PFFMTABLE},
      {"normproto", plain, ZORV_NORMPROTO},     {"inttemp with shapes", shaped, ZORV_INTTEMP},
      {"shape table", shaped, ZORV_SHAPETABLE}, {"shape cutoffs", shaped, ZORV_PFFMTABLE},
  };
  uint32_t seed = 90;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string valid;
    for (const auto &part : c.parts) {
      if (part.first == c.damaged) {
        valid.assign(part.second.begin(), part.second.end());
      }
    }
    ASSERT_FALSE(valid.empty());
    int loaded = 0;
    HostileBytes hostile(seed++);
    auto load = [&](const std::string &bytes) {
      MatchClassify classify;
      std::string err;
      if (!Load(With(c.parts, c.damaged, Bytes(bytes)), &classify, &err)) {
        ASSERT_FALSE(err.empty()) << "a refused load says why";
        return;
      }
      ++loaded;
      testing::internal::CaptureStderr();
      for (TBLOB *blob : {square_.blob.get(), ring_.blob.get()}) {
        BLOB_CHOICE_LIST list;
        classify.AdaptiveClassifier(blob, &list);
        EXPECT_FALSE(list.empty());
      }
      testing::internal::GetCapturedStderr();
    };
    // Cuts at every 37th byte and at the very end, then mutations.
    for (size_t len = 0; len < valid.size(); len += 37) {
      load(valid.substr(0, len));
    }
    load(valid.substr(0, valid.size() - 1));
    for (int i = 0; i < 150; ++i) {
      load(hostile.Mutate(valid));
    }
    EXPECT_GT(loaded, 0) << "some damage must go unnoticed for the test to reach recognition";
  }
}

TEST_F(LifecycleDataTest, BackupsTrainAlongsideAndSwitchOrResetReplaceTheTemplates) {
  MatchClassify classify;
  std::string err;
  ASSERT_TRUE(Load(PartsOf(data_), &classify, &err)) << err;
  ScopedSetting<IntParam> debug(classify.classify_learning_debug_level, 1);
  ADAPT_TEMPLATES_STRUCT *first = classify.AdaptedTemplates.get();
  classify.StartBackupAdaptiveClassifier();
  ADAPT_TEMPLATES_STRUCT *backup = classify.BackupTemplates.get();
  ASSERT_NE(backup, nullptr);
  EXPECT_TRUE(classify.HasBackupTemplates());
  EXPECT_EQ(backup->IntTemplates->NumClasses, 7u);
  classify.NumAdaptationsFailed = 2;
  testing::internal::CaptureStderr();
  classify.SwitchAdaptiveClassifier();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Switch to backup adaptive classifier (NumAdaptationsFailed=2)\n");
  EXPECT_EQ(classify.AdaptedTemplates.get(), backup);
  EXPECT_NE(classify.AdaptedTemplates.get(), first);
  EXPECT_EQ(classify.BackupTemplates, nullptr);
  EXPECT_EQ(classify.NumAdaptationsFailed, 0);

  AddLearnedConfig(&classify, classify.AdaptedTemplates.get(), 3,
                   ProtosAlong(BlFeatures(*ring_.blob)), true, 0);
  classify.StartBackupAdaptiveClassifier();
  testing::internal::CaptureStderr();
  classify.ResetAdaptiveClassifierInternal();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(classify.AdaptedTemplates->PermClassCount, 0);
  EXPECT_EQ(classify.BackupTemplates, nullptr);
  // The static data stays through all of it.
  EXPECT_NE(classify.StaticTemplates, nullptr);
}

} // namespace
} // namespace zorvangel
