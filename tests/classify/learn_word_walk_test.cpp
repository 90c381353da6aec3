// Learning whole words: which words may be learned from, the walk over
// characters and pieces, and the training text written with a font name
// (read back as character descriptions).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../ccstruct/block_fixtures.h"
#include "adapted_templates.h"
#include "classifier_fixtures.h"
#include "classify.h"
#include "feature_kinds.h"
#include "pageres.h"
#include "scoped_setting.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

using testing_blocks::MakeFlatRow;

class WalkClassify : public TestClassify {
 public:
  using Classify::AdaptedTemplates;
  using Classify::feature_definitions_;
};

// A word of rectangles and rings on a flat row, set up for recognition
// (baseline-normalised copies in chopped_word), with one piece per blob.
class WordFixture {
 public:
  // Each glyph: 'r' a filled rectangle, 'o' a ring, ' ' a thin bar.
  WordFixture(const UNICHARSET &set, const std::string &glyphs) : row_(MakeFlatRow(0.0f, 20.0f)) {
    C_BLOB_LIST blobs;
    C_BLOB_IT it(&blobs);
    int x = 0;
    for (char glyph : glyphs) {
      C_OUTLINE_LIST outlines;
      C_OUTLINE_IT oit(&outlines);
      if (glyph == 'o') {
        oit.add_to_end(MakeRect(x, 0, x + 16, 20));
        oit.add_to_end(MakeRect(x + 4, 4, x + 12, 16, true));
      } else if (glyph == 'r') {
        oit.add_to_end(MakeRect(x, 0, x + 12, 20));
      } else {
        oit.add_to_end(MakeRect(x, 0, x + 16, 3));
      }
      it.add_to_end(new C_BLOB(&outlines));
      x += 22;
    }
    word_.reset(new WERD(&blobs, 1, nullptr));
    res_ = std::make_unique<WERD_RES>(word_.get());
    res_->x_height = 20.0f;
    EXPECT_TRUE(res_->SetupForRecognition(set, nullptr, Image(), 0, nullptr, false, false, false,
                                          row_.get(), nullptr));
    res_->CloneChoppedToRebuild();
  }

  // A best choice spelling ids, with the adjust factor, and alternatives
  // with theirs.
  void SetChoices(const UNICHARSET &set, const std::vector<int> &ids, float adjust,
                  const std::vector<float> &alternatives = {}) {
    WERD_CHOICE_IT it(&res_->best_choices);
    auto make = [&](float factor) {
      auto *choice = new WERD_CHOICE(&set);
      for (int id : ids) {
        choice->append_unichar_id(id, 1, 1.0f, -1.0f);
      }
      choice->set_adjust_factor(factor);
      it.add_to_end(choice);
      return choice;
    };
    res_->best_choice = make(adjust);
    for (float factor : alternatives) {
      make(factor);
    }
    // The raw choice reads every blob as the best choice does.
    delete res_->raw_choice;
    res_->raw_choice = new WERD_CHOICE(*res_->best_choice);
  }
  void SetTruth(const std::vector<std::string> &texts) {
    res_->correct_text = texts;
    res_->best_state.assign(texts.size(), 1);
  }

  WERD_RES *res() { return res_.get(); }

 private:
  std::unique_ptr<ROW> row_;
  std::unique_ptr<WERD> word_;
  std::unique_ptr<WERD_RES> res_;
};

class WordLearnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    classify_.UseCharset({"a", "b", "c"});
    ASSERT_TRUE(classify_.InitAdaptiveClassifier(nullptr));
  }
  void TearDown() override { classify_.EndAdaptiveClassifier(); }
  int Id(const char *text) { return classify_.Id(text); }
  bool Seeded(const char *text) {
    return !classify_.AdaptedTemplates->Classes[Id(text)]->IsEmpty();
  }

  WalkClassify classify_;
};

TEST_F(WordLearnTest, AdaptableWordsAreShortClearAndUnrivalled) {
  struct Case {
    int length;
    float adjust;
    std::vector<float> alternatives;
    bool adaptable;
  };
  // The limit is the dictionary's 1.1 plus 0.05.
  const Case cases[] = {
      {40, 1.15f, {}, true},     {41, 1.0f, {}, false}, {3, 1.0f, {1.2f}, true},
      {3, 1.0f, {1.15f}, false}, {3, 1.16f, {}, false}, {3, 1.0f, {1.3f, 1.1f}, false},
      {1, 1.0f, {}, true},
  };
  for (const Case &c : cases) {
    WordFixture word(classify_.unicharset, std::string(c.length, 'r'));
    word.SetChoices(classify_.unicharset, std::vector<int>(c.length, Id("a")), c.adjust,
                    c.alternatives);
    EXPECT_EQ(classify_.AdaptableWord(word.res()), c.adaptable) << c.length << " " << c.adjust;
  }
  // No best choice, an empty one, or one that does not match the blobs.
  WordFixture none(classify_.unicharset, "rr");
  EXPECT_FALSE(classify_.AdaptableWord(none.res()));
  none.SetChoices(classify_.unicharset, {}, 1.0f);
  EXPECT_FALSE(classify_.AdaptableWord(none.res()));
  WordFixture short_choice(classify_.unicharset, "rrr");
  short_choice.SetChoices(classify_.unicharset, {Id("a"), Id("b")}, 1.0f);
  EXPECT_FALSE(classify_.AdaptableWord(short_choice.res()));
}

TEST_F(WordLearnTest, AdaptationLearnsEachCharacterFromItsOwnBlob) {
  WordFixture word(classify_.unicharset, "roor");
  word.SetChoices(classify_.unicharset, {Id("a"), Id("b"), Id("c"), Id("a")}, 1.0f);
  // The third character has no truth: it learns nothing, and the fourth
  // still starts at the fourth blob (a rectangle, not the ring before it).
  word.SetTruth({"a", "b", "", "c"});
  classify_.LearnWord(nullptr, word.res());
  EXPECT_TRUE(Seeded("a"));
  EXPECT_TRUE(Seeded("b"));
  EXPECT_TRUE(Seeded("c"));
  // "a" and "c" both came from filled rectangles, "b" from the ring: the
  // ring has two outlines, so twice the sides.
  INT_TEMPLATES_STRUCT *templates = classify_.AdaptedTemplates->IntTemplates;
  EXPECT_EQ(templates->Class[Id("a")]->NumProtos, 4);
  EXPECT_EQ(templates->Class[Id("b")]->NumProtos, 8);
  EXPECT_EQ(templates->Class[Id("c")]->NumProtos, 4);
  EXPECT_EQ(classify_.AdaptedTemplates->NonEmptyClassCount, 3);
  EXPECT_TRUE(classify_.training_text().empty());
}

TEST_F(WordLearnTest, ACharacterOfTwoPiecesIsLearnedJoinedAndSplitAgain) {
  WordFixture word(classify_.unicharset, "rr");
  ASSERT_EQ(word.res()->seam_array.size(), 1u);
  ASSERT_NE(word.res()->seam_array[0], nullptr);
  word.SetChoices(classify_.unicharset, {Id("a")}, 1.0f);
  word.res()->correct_text = {"a"};
  word.res()->best_state = {2};
  delete word.res()->raw_choice;
  auto *raw = new WERD_CHOICE(&classify_.unicharset);
  raw->append_unichar_id(Id("a"), 2, 1.0f, -1.0f);
  word.res()->raw_choice = raw;
  classify_.LearnWord(nullptr, word.res());
  // Both rectangles' sides.
  EXPECT_EQ(classify_.AdaptedTemplates->IntTemplates->Class[Id("a")]->NumProtos, 8);
  TWERD *chopped = word.res()->chopped_word;
  ASSERT_EQ(chopped->NumBlobs(), 2u);
  EXPECT_EQ(chopped->blobs[0]->NumOutlines(), 1);
  EXPECT_EQ(chopped->blobs[1]->NumOutlines(), 1);
}

TEST_F(WordLearnTest, Pass2LearnsNothingButTrainingStillWritesFeatures) {
  WordFixture word(classify_.unicharset, "ro");
  word.SetChoices(classify_.unicharset, {Id("a"), Id("b")}, 1.0f);
  word.SetTruth({"a", "b"});
  classify_.SetupPass2();
  ASSERT_FALSE(classify_.LearningEnabled);
  classify_.LearnWord(nullptr, word.res());
  EXPECT_FALSE(Seeded("a"));
  EXPECT_FALSE(Seeded("b"));
  {
    ScopedSetting<IntParam> norm(classify_.classify_norm_method, 0);
    ScopedSetting<BoolParam> bn(classify_.zorv_bn_matching, true);
    classify_.LearnWord("Serif", word.res());
    // Training selects character normalisation and clears both matching
    // switches, and they stay so.
    EXPECT_EQ(classify_.classify_norm_method, 1);
    EXPECT_FALSE(classify_.zorv_bn_matching);
    EXPECT_FALSE(classify_.zorv_cn_matching);
  }
  EXPECT_FALSE(Seeded("a"));
  const std::string &text = classify_.training_text();
  EXPECT_EQ(text.rfind("\nSerif a\n", 0), 0u);
  EXPECT_NE(text.find("\nSerif b\n"), std::string::npos);
}

TEST_F(WordLearnTest, AWordWithoutTruthOrWithAShortStateLearnsWhatItCovers) {
  WordFixture word(classify_.unicharset, "rr");
  word.SetChoices(classify_.unicharset, {Id("a"), Id("b")}, 1.0f);
  classify_.LearnWord(nullptr, word.res()); // no correct text
  EXPECT_FALSE(Seeded("a"));
  // A state that claims more pieces than the word has stops the walk there.
  word.res()->correct_text = {"a", "b"};
  word.res()->best_state = {1, 5};
  classify_.LearnWord(nullptr, word.res());
  EXPECT_TRUE(Seeded("a"));
  EXPECT_FALSE(Seeded("b"));
  // Characters missing from the set are skipped.
  word.res()->correct_text = {"z", "b"};
  word.res()->best_state = {1, 1};
  classify_.LearnWord(nullptr, word.res());
  EXPECT_TRUE(Seeded("b"));
}

// Reads every block of a training text: its header line and description.
struct TrainingBlock {
  std::string header;
  std::unique_ptr<CHAR_DESC_STRUCT> desc;
};
std::vector<TrainingBlock> ReadTrainingFile(const FEATURE_DEFS_STRUCT &defs,
                                            const std::string &path) {
  std::vector<TrainingBlock> blocks;
  FILE *fp = fopen(path.c_str(), "rb");
  if (fp == nullptr) {
    return blocks;
  }
  char line[256];
  while (fgets(line, sizeof(line), fp) != nullptr) {
    std::string text(line);
    if (text == "\n") {
      continue; // the empty line that starts a block
    }
    TrainingBlock block;
    block.header = text.substr(0, text.size() - 1);
    block.desc.reset(ReadCharDescription(defs, fp));
    blocks.push_back(std::move(block));
  }
  fclose(fp);
  return blocks;
}

TEST_F(WordLearnTest, TwoLearnedBlobsMakeAFileOfTwoBlocks) {
  ScopedTempDir dir;
  WordFixture word(classify_.unicharset, "ro");
  word.SetChoices(classify_.unicharset, {Id("a"), Id("b")}, 1.0f);
  word.SetTruth({"a", "b"});
  classify_.LearnWord("Sans", word.res());
  std::string base = dir.path().string() + "/page";
  ASSERT_TRUE(classify_.WriteTRFile(base.c_str()));
  EXPECT_TRUE(classify_.training_text().empty());
  std::vector<TrainingBlock> blocks =
      ReadTrainingFile(classify_.feature_definitions_, base + ".tr");
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].header, "Sans a");
  EXPECT_EQ(blocks[1].header, "Sans b");
  for (const TrainingBlock &block : blocks) {
    ASSERT_NE(block.desc, nullptr);
    ASSERT_EQ(block.desc->NumFeatureSets, 4u);
    for (int set = 0; set < 4; ++set) {
      ASSERT_NE(block.desc->FeatureSets[set], nullptr) << set;
    }
    // One character-normalisation feature and one geometric feature.
    EXPECT_EQ(block.desc->FeatureSets[1]->NumFeatures, 1);
    EXPECT_EQ(block.desc->FeatureSets[3]->NumFeatures, 1);
    EXPECT_GT(block.desc->FeatureSets[2]->NumFeatures, 0);
  }
  // The rectangle gives four micro features, the ring eight.
  EXPECT_EQ(blocks[0].desc->FeatureSets[0]->NumFeatures, 4);
  EXPECT_EQ(blocks[1].desc->FeatureSets[0]->NumFeatures, 8);
  // The file starts with a line end; a second write makes an empty file.
  FILE *fp = fopen((base + ".tr").c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(fgetc(fp), '\n');
  fclose(fp);
  ASSERT_TRUE(classify_.WriteTRFile(base.c_str()));
  fp = fopen((base + ".tr").c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(fgetc(fp), EOF);
  fclose(fp);
}

// A file that cannot be created keeps the training text for another try.
TEST_F(WordLearnTest, AFailedWriteKeepsTheTrainingText) {
  ScopedTempDir dir;
  WordFixture word(classify_.unicharset, "r");
  word.SetChoices(classify_.unicharset, {Id("a")}, 1.0f);
  word.SetTruth({"a"});
  classify_.LearnWord("Mono", word.res());
  std::string text = classify_.training_text();
  ASSERT_FALSE(text.empty());
  std::string missing = dir.path().string() + "/no/such/folder/page";
  EXPECT_FALSE(classify_.WriteTRFile(missing.c_str()));
  EXPECT_EQ(classify_.training_text(), text);
  std::string base = dir.path().string() + "/page";
  ASSERT_TRUE(classify_.WriteTRFile(base.c_str()));
  EXPECT_TRUE(classify_.training_text().empty());
}

TEST_F(WordLearnTest, WithNothingLearnedTheFileIsEmpty) {
  ScopedTempDir dir;
  std::string base = dir.path().string() + "/empty";
  ASSERT_TRUE(classify_.WriteTRFile(base.c_str()));
  FILE *fp = fopen((base + ".tr").c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(fgetc(fp), EOF);
  fclose(fp);
}

TEST_F(WordLearnTest, ABlobWithoutMicroFeaturesIsReportedInvalid) {
  // Every edge hidden: no micro features, so no "mf" set.
  WordFixture word(classify_.unicharset, "r");
  TBLOB *blob = word.res()->chopped_word->blobs[0];
  for (ZORVLINE *line = blob->outlines; line != nullptr; line = line->next) {
    EDGEPT *pt = line->loop;
    do {
      pt->Hide();
      pt = pt->next;
    } while (pt != line->loop);
  }
  DENORM bl_denorm;
  DENORM cn_denorm;
  INT_FX_RESULT_STRUCT fx_info;
  Classify::SetupBLCNDenorms(*blob, false, &bl_denorm, &cn_denorm, &fx_info);
  testing::internal::CaptureStderr();
  classify_.LearnBlob("Sans", blob, cn_denorm, fx_info, "a");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Blob learned was invalid!\n");
  EXPECT_TRUE(classify_.training_text().empty());
}

} // namespace
} // namespace zorvangel
