// The classifier object: its parameters, its dictionary and the adaptive
// life cycle without templates.
#include "classify.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <stdexcept>
#include <string>
#include <vector>

#include "../dict/dict_fixtures.h"
#include "blobs.h"
#include "classifier_fixtures.h"
#include "param_table.h"
#include "scoped_setting.h"
#include "shape_classifier.h"
#include "zorvdatamanager.h"

namespace zorvangel {
namespace {

// The expected parameters of a fresh classifier, kept in one place because two tests compare
// against them. A row gives a type letter, the name, the default as a number, a text, the
// description and a flag. Row order matters as well as content, so a parameter that moves in the
// class must move here too.
const std::vector<ParamRow> &ClassifierTable() {
  // Built on the first call and shared by later ones, so callers get a reference that stays valid
  // for the whole run.
  static const std::vector<ParamRow> table = {
      {'b', "allow_blob_division", 1, "", "Use divisible blobs chopping", false},
      {'b', "prioritize_division", 0, "", "Prioritize blob division over chopping", false},
      {'b', "classify_enable_learning", 1, "", "Enable adaptive classifier", false},
      {'i', "classify_debug_level", 0, "", "Classify debug level", false},
      {'i', "classify_norm_method", 1, "", "Normalization Method   ...", false},
      {'d', "classify_char_norm_range", 0.2, "", "Character Normalization Range ...", false},
      {'d', "classify_max_rating_ratio", 1.5, "", "Veto ratio between classifier ratings", false},
      {'d', "classify_max_certainty_margin", 5.5, "",
       "Veto difference between classifier certainties", false},
      {'b', "zorv_cn_matching", 0, "", "Character Normalized Matching", false},
      {'b', "zorv_bn_matching", 0, "", "Baseline Normalized Matching", false},
      {'b', "classify_enable_adaptive_matcher", 1, "", "Enable adaptive classifier", false},
      {'b', "classify_use_pre_adapted_templates", 0, "", "Use pre-adapted classifier templates",
       false},
      {'b', "classify_save_adapted_templates", 0, "", "Save adapted templates to a file", false},
      {'b', "classify_enable_adaptive_debugger", 0, "", "Enable match debugger", false},
      {'b', "classify_nonlinear_norm", 0, "", "Non-linear stroke-density normalization", false},
      {'i', "matcher_debug_level", 0, "", "Matcher Debug Level", false},
      {'i', "matcher_debug_flags", 0, "", "Matcher Debug Flags", false},
      {'i', "classify_learning_debug_level", 0, "", "Learning Debug Level: ", false},
      {'d', "matcher_good_threshold", 0.125, "", "Good Match (0-1)", false},
      {'d', "matcher_reliable_adaptive_result", 0.0, "", "Great Match (0-1)", false},
      {'d', "matcher_perfect_threshold", 0.02, "", "Perfect Match (0-1)", false},
      {'d', "matcher_bad_match_pad", 0.15, "", "Bad Match Pad (0-1)", false},
      {'d', "matcher_rating_margin", 0.1, "", "New template margin (0-1)", false},
      {'d', "matcher_avg_noise_size", 12.0, "", "Avg. noise blob length", false},
      {'i', "matcher_permanent_classes_min", 1, "", "Min # of permanent classes", false},
      {'i', "matcher_min_examples_for_prototyping", 3, "", "Reliable Config Threshold", false},
      {'i', "matcher_sufficient_examples_for_prototyping", 5, "",
       "Enable adaption even if the ambiguities have not been seen", false},
      {'d', "matcher_clustering_max_angle_delta", 0.015, "",
       "Maximum angle delta for prototype clustering", false},
      {'d', "classify_misfit_junk_penalty", 0.0, "",
       "Penalty to apply when a non-alnum is vertically out of its expected textline position",
       false},
      {'d', "rating_scale", 1.5, "", "Rating scaling factor", false},
      {'d', "zorvedit_class_miss_scale", 1.0 / 256, "", "Scale factor for features not used",
       false},
      {'d', "classify_adapted_pruning_factor", 2.5, "",
       "Prune poor adapted results this much worse than best result", false},
      {'d', "classify_adapted_pruning_threshold", -1.0, "",
       "Threshold at which classify_adapted_pruning_factor starts", false},
      {'i', "classify_adapt_proto_threshold", 230, "",
       "Threshold for good protos during adaptive 0-255", false},
      {'i', "classify_adapt_feature_threshold", 230, "",
       "Threshold for good features during adaptive 0-255", false},
      {'b', "disable_character_fragments", 1, "",
       "Do not include character fragments in the results of the classifier", false},
      {'d', "classify_character_fragments_garbage_certainty_threshold", -3.0, "",
       "Exclude fragments that do not look like whole characters from training and adaption",
       false},
      {'b', "classify_debug_character_fragments", 0, "",
       "Bring up graphical debugging windows for fragments training", false},
      {'b', "matcher_debug_separate_windows", 0, "",
       "Use two different windows for debugging the matching: One for the protos and one for "
       "the features.",
       false},
      {'s', "classify_learn_debug_str", 0, "", "Class str to debug learning", false},
      {'i', "classify_class_pruner_threshold", 229, "", "Class Pruner Threshold 0-255", false},
      {'i', "classify_class_pruner_multiplier", 15, "",
       "Class Pruner Multiplier 0-255:       ", false},
      {'i', "classify_cp_cutoff_strength", 7, "", "Class Pruner CutoffStrength:         ", false},
      {'i', "classify_integer_matcher_multiplier", 10, "",
       "Integer Matcher Multiplier  0-255:   ", false},
      {'b', "classify_bln_numeric_mode", 0, "", "Assume the input is numbers [0-9].", false},
      {'d', "speckle_large_max_size", 0.3, "", "Max large speckle size", false},
      {'d', "speckle_rating_penalty", 10.0, "", "Penalty to add to worst rating for noise", false},
  };
  return table;
}

TEST(ClassifyParams, FortySevenInTableOrderWithTheirTextsAndDefaults) {
  // Checked with ASSERT before the comparison, so a row added or dropped in the table by mistake
  // stops the test here.
  ASSERT_EQ(ClassifierTable().size(), 47u);
  Classify classify;
  ExpectParamTable(*classify.params(), ClassifierTable());
  // None of them is global: two engines do not share them.
  for (const ParamRow &row : ClassifierTable()) {
    // An index of -1 means the name was not found. The row's name goes into the message, since the
    // loop would otherwise not show which parameter failed.
    EXPECT_EQ(ParamIndex(GlobalParams()->int_params, row.name), -1) << row.name;
    EXPECT_EQ(ParamIndex(GlobalParams()->double_params, row.name), -1) << row.name;
  }
}

TEST(ClassifyParams, ComeBeforeTheDictionarysAndLeaveWithTheObject) {
  Classify classify;
  const ParamsVectors &vec = *classify.params();
  // The dictionary member is built after the parameters.
  EXPECT_LT(ParamIndex(vec.double_params, "speckle_rating_penalty"),
            ParamIndex(vec.double_params, "certainty_scale"));

  // Another engine's registry keeps its own when one is destroyed.
  Classify other;
  {
    // Made on the heap so that its end comes exactly at the delete, while the two other
    // classifiers are alive and still hold their own registries.
    auto *doomed = new Classify;
    delete doomed;
  }
  // Both survivors are compared with the full table. A destructor that removed entries from a
  // registry other than its own would show up as missing or shifted rows.
  ExpectParamTable(*other.params(), ClassifierTable());
  ExpectParamTable(vec, ClassifierTable());
}

TEST(ClassifyParams, SettingByNameChangesOnlyThatEngine) {
  Classify first;
  Classify second;
  // The value arrives as text and is looked up by name in the registry passed last. Only the
  // registry of the first classifier is passed, so the second must keep its default of 1.5. Both
  // numbers are exact in binary, which allows the plain equality checks below.
  ASSERT_TRUE(ParamUtils::SetParam("rating_scale", "2.5", SPC_NONE, first.params()));
  EXPECT_EQ(first.rating_scale, 2.5);
  EXPECT_EQ(second.rating_scale, 1.5);
}

// The character set is filled after the classifier, and with it the dictionary, has been built.
// The dictionary must therefore refer to the engine's own set and not to a copy taken earlier.
TEST(ClassifyDict, GetDictIsTheOwnDictionaryOnTheEnginesCharacterSet) {
  Classify classify;
  FillCharset(&classify.unicharset);
  Dict &dict = classify.getDict();
  // Addresses are compared, not contents: an equal copy of the engine or of its character set
  // would not do.
  EXPECT_EQ(dict.getCCUtil(), &classify);
  EXPECT_EQ(&dict.getUnicharset(), &classify.unicharset);
  // Loaded or not, the dictionary answers.
  EXPECT_EQ(dict.NumDawgs(), 0);
}

TEST(ClassifyLifeCycle, WithoutDataTheAdaptiveStateComesAndGoes) {
  Classify classify;
  EXPECT_FALSE(classify.AdaptiveStateReady());
  EXPECT_TRUE(classify.LearningEnabled);
  EXPECT_EQ(classify.NumAdaptationsFailed, 0);

  // A null manager means there is no data to read. That counts as success and still leaves a
  // usable, empty adaptive state.
  EXPECT_TRUE(classify.InitAdaptiveClassifier(nullptr));
  EXPECT_TRUE(classify.AdaptiveStateReady());
  // Twice in a row ends the first state before making the second.
  EXPECT_TRUE(classify.InitAdaptiveClassifier(nullptr));
  EXPECT_TRUE(classify.AdaptiveStateReady());

  // Ending is the reverse of initialising: the state is gone, and the ready check answers as it
  // did on the new object.
  classify.EndAdaptiveClassifier();
  EXPECT_FALSE(classify.AdaptiveStateReady());
  classify.EndAdaptiveClassifier(); // harmless when already ended
}

TEST(ClassifyLifeCycle, AContainerWithoutTemplatesFailsTheInitialisation) {
  Classify classify;
  // The prefix must be set for the container to be looked into at all. The end of the test clears
  // it and gets the opposite result from the same container.
  classify.data_path_prefix = "/nowhere/tst.";
  ZorvdataManager mgr;
  // The container holds a character set and nothing else, so the first template component asked
  // for is missing.
  MakeContainer(&mgr, "tst.traineddata", {{ZORV_UNICHARSET, std::vector<char>{'1', '\n'}}});
  testing::internal::CaptureStderr();
  bool ok = classify.InitAdaptiveClassifier(&mgr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  // The message quotes the failed expression from the source. Renaming the manager or file
  // variable in the initialisation changes this text and fails the test.
  EXPECT_NE(err.find("mgr->GetComponent(ZORVDATA_INTTEMP, &fp)"), std::string::npos) << err;
  EXPECT_FALSE(classify.AdaptiveStateReady());

  // Without a data path prefix the container is not consulted.
  classify.data_path_prefix.clear();
  // This also shows that a failed initialisation leaves the object fit for another try.
  EXPECT_TRUE(classify.InitAdaptiveClassifier(&mgr));
}

TEST(ClassifyLifeCycle, PassesSetLearningAndTheStopper) {
  Classify classify;
  Dict &dict = classify.getDict();
  // Learning starts out enabled, so the parameter is turned off first. Only then does a false
  // answer prove that the first pass takes its value from the parameter.
  classify.classify_enable_learning.set_value(false);
  classify.SetupPass1();
  EXPECT_FALSE(classify.LearningEnabled);
  EXPECT_EQ(dict.reject_offset, 0.0f);

  classify.classify_enable_learning.set_value(true);
  classify.SetupPass1();
  EXPECT_TRUE(classify.LearningEnabled);

  // The parameter is still true here, so the second pass turns learning off whatever the parameter
  // says. It also replaces the zero rejection offset of the first pass.
  classify.SetupPass2();
  EXPECT_FALSE(classify.LearningEnabled);
  // The parameter is narrowed to float before the exact comparison. A double that float cannot
  // hold exactly would otherwise differ from the stored offset.
  EXPECT_EQ(dict.reject_offset, static_cast<float>(dict.stopper_phase2_certainty_rejection_offset));
}

TEST(ClassifyLifeCycle, BackupSwitchAndResetClearTheFailureCount) {
  Classify classify;
  // Set before the first switch, because the test tells the two paths apart by the messages they
  // write.
  classify.classify_learning_debug_level.set_value(1);
  ASSERT_TRUE(classify.InitAdaptiveClassifier(nullptr));

  // Without a backup, switching is a reset and says so.
  classify.NumAdaptationsFailed = 3;
  testing::internal::CaptureStderr();
  classify.SwitchAdaptiveClassifier();
  std::string err = testing::internal::GetCapturedStderr();
  // The message shows 3 although the count is 0 afterwards, so the text has to be written before
  // the count is cleared.
  EXPECT_NE(err.find("Resetting adaptive classifier (NumAdaptationsFailed=3)"), std::string::npos);
  // The absence of the other message matters too: both paths clear the count, so the count alone
  // would not show which one ran.
  EXPECT_EQ(err.find("Switch to backup"), std::string::npos);
  EXPECT_EQ(classify.NumAdaptationsFailed, 0);

  // From here a backup exists, and the same call to switch takes the other path.
  classify.StartBackupAdaptiveClassifier();
  EXPECT_TRUE(classify.HasBackupTemplates());
  classify.NumAdaptationsFailed = 2;
  testing::internal::CaptureStderr();
  classify.SwitchAdaptiveClassifier();
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Switch to backup adaptive classifier (NumAdaptationsFailed=2)"),
            std::string::npos);
  // Switching uses the backup up. Another switch without a new backup would be a reset again, as
  // in the first half of the test.
  EXPECT_FALSE(classify.HasBackupTemplates());
  EXPECT_EQ(classify.NumAdaptationsFailed, 0);

  classify.StartBackupAdaptiveClassifier();
  // A direct reset must drop a waiting backup as well, or a later switch would bring back
  // templates from before the reset.
  classify.ResetAdaptiveClassifierInternal();
  EXPECT_FALSE(classify.HasBackupTemplates());
}

TEST(ClassifyLifeCycle, AdaptiveThresholdFromAMatchThreshold) {
  struct Case {
    float threshold;
    int expected;
  };
  // Apart from the first row, the expected values fit 255 * (1 - threshold), cut to a whole number
  // and kept within 0 to 255. So 0.5 gives 127.5 and then 127, while -0.5 and 1.5 end at the
  // limits 255 and 0. The first row is a special case: the formula would give 223 for 0.125, but a
  // threshold equal to matcher_good_threshold gives 229.
  const Case cases[] = {
      {0.125f, 229}, // the good-match threshold itself
      {0.0f, 255},   {1.0f, 0}, {0.5f, 127}, {-0.5f, 255}, {1.5f, 0},
  };
  for (const Case &c : cases) {
    // A new classifier for each case, so that no case can pass on a value left by the one before.
    Classify classify;
    classify.SetAdaptiveThreshold(c.threshold);
    EXPECT_EQ(classify.classify_adapt_proto_threshold, c.expected) << c.threshold;
    EXPECT_EQ(classify.classify_adapt_feature_threshold, c.expected) << c.threshold;
    // The defaults stay.
    EXPECT_EQ(classify.classify_adapt_proto_threshold.default_value(), 230);
  }
}

// A blob whose only outline has the given box.
TBLOB BoxedBlob(int left, int bottom, int right, int top) {
  TBLOB blob;
  blob.outlines = new ZORVLINE;
  // Two corners carry all four sides, with y growing upwards. The outline has no points, so the
  // blob only suits code that reads the box.
  blob.outlines->top_left = TPOINT(left, top);
  blob.outlines->bottom_right = TPOINT(right, bottom);
  return blob;
}

TEST(ClassifySpeckle, SmallBlobsAndBoxesWithoutAreaAreLargeSpeckles) {
  struct Case {
    double max_size;
    int width, height;
    bool speckle;
  };
  // The rows fit a limit of 128 * max_size that both sides must stay below. For 0.3 it is 38.4, so
  // 38 passes and 39 fails on either side; for 0.5 it is 64, and 64 itself fails. A box without
  // area is a speckle even when 200 high. A max_size of zero or less turns the check off, even for
  // an empty box.
  const Case cases[] = {
      {0.3, 38, 38, true}, {0.3, 39, 10, false}, {0.3, 10, 39, false}, {0.3, 38, 0, true},
      {0.3, 0, 200, true}, {0.0, 0, 0, false},   {-0.1, 5, 0, false},  {0.0, 1, 1, false},
      {0.5, 63, 63, true}, {0.5, 64, 1, false},
  };
  Classify classify;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.max_size << " " << c.width << "x" << c.height);
    ScopedSetting<DoubleParam> size(classify.speckle_large_max_size, c.max_size);
    // The box starts away from the origin, so an answer taken from coordinates instead of width
    // and height would be wrong.
    TBLOB blob = BoxedBlob(100, 50, 100 + c.width, 50 + c.height);
    EXPECT_EQ(classify.LargeSpeckle(blob), c.speckle);
  }
}

TEST(ClassifySpeckle, TheSpeckleAnswerGoesLast) {
  Classify classify;
  struct Case {
    int blob_length;
    std::vector<float> ratings; // of the choices already in the list
    float rating, certainty;
  };
  // With no choices, or with length 0, the rating is rating_scale * length, as in 1.5 * 6 = 9, and
  // the certainty is -20. Otherwise the rating is that of the last choice plus the penalty, 20 +
  // 10 = 30, and the certainty is -rating * 20 / (1.5 * length), here -30 * 20 / 6 = -100. The row
  // with length 0 and a choice present guards that division against zero.
  const Case cases[] = {
      {6, {}, 9.0f, -20.0f},
      {0, {20.0f}, 0.0f, -20.0f},
      {4, {5.0f, 20.0f}, 30.0f, -100.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.blob_length);
    BLOB_CHOICE_LIST choices;
    BLOB_CHOICE_IT it(&choices);
    for (float rating : c.ratings) {
      it.add_to_end(new BLOB_CHOICE(5, rating, -1.0f, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC));
    }
    classify.AddLargeSpeckleTo(c.blob_length, &choices);
    // ASSERT, because the lines below read the last element and need the list to have grown by
    // exactly one.
    ASSERT_EQ(choices.length(), static_cast<int>(c.ratings.size()) + 1);
    // The list has changed since this iterator was last used, so it is bound to the list again
    // before it moves.
    it.set_to_list(&choices);
    it.move_to_last();
    const BLOB_CHOICE *speckle = it.data();
    EXPECT_EQ(speckle->unichar_id(), 0);
    EXPECT_FLOAT_EQ(speckle->rating(), c.rating);
    EXPECT_FLOAT_EQ(speckle->certainty(), c.certainty);
    EXPECT_EQ(speckle->script_id(), -1);
    EXPECT_EQ(speckle->min_xheight(), 0.0f);
    // The x-height range runs from 0 to the largest float, so it rules out no height.
    EXPECT_EQ(speckle->max_xheight(), FLT_MAX);
    EXPECT_EQ(speckle->yshift(), 0.0f);
    EXPECT_EQ(speckle->classifier(), CLASSIFIER_SPECKLE);
  }
  // Through the dictionary's certainty scale and the penalty.
  ScopedSetting<DoubleParam> scale(classify.getDict().certainty_scale, 10.0);
  ScopedSetting<DoubleParam> penalty(classify.speckle_rating_penalty, 2.0);
  BLOB_CHOICE_LIST choices;
  BLOB_CHOICE_IT it(&choices);
  it.add_to_end(new BLOB_CHOICE(5, 4.0f, -1.0f, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC));
  classify.AddLargeSpeckleTo(2, &choices);
  it.set_to_list(&choices);
  it.move_to_last();
  // The last rating 4 plus the penalty 2 gives 6. The certainty is then -6 * 10 / (1.5 * 2) = -20,
  // which shows that both changed settings are read at the time of the call.
  EXPECT_FLOAT_EQ(it.data()->rating(), 6.0f);
  EXPECT_FLOAT_EQ(it.data()->certainty(), -20.0f);
}

TEST(ClassifyDebugText, ClassesNameTheirCharacterOrTheirShape) {
  TestClassify classify;
  // The letters follow the three special entries, so "a" gets id 3 and "b" id 4. The templates
  // made below need a class for each id, hence the size of the whole set.
  classify.UseCharset({"a", "b"});
  const int a = classify.Id("a");
  const int b = classify.Id("b");
  classify.UseEmptyStaticTemplates(classify.unicharset.size());
  // The first font set, with index 0. Configuration 0 of a class using it stands for entry 4,
  // configuration 1 for entry 1.
  classify.AddFontSet({4, 1});
  classify.StaticTemplates->Class[a]->font_set_id = 0;
  classify.StaticTemplates->Class[b]->font_set_id = -1;
  EXPECT_EQ(classify.ClassAndConfigIDToFontOrShapeID(a, 1), 1);
  // A class whose font set is -1 has nothing to look up and gives -2 instead.
  EXPECT_EQ(classify.ClassAndConfigIDToFontOrShapeID(b, 0), -2);
  // The set has two entries, so configuration 2 is one past the end and throws.
  EXPECT_THROW(classify.ClassAndConfigIDToFontOrShapeID(a, 2), std::out_of_range);

  EXPECT_EQ(classify.ClassIDToDebugStr(classify.StaticTemplates.get(), a, 1),
            classify.unicharset.debug_str(a));
  // With a shape table, static classes name the shape of the configuration.
  auto *shapes = new ShapeTable(classify.unicharset);
  // Shapes 0, 2 and 4 are made from "a", 1 and 3 from "b", each with a font number of its own.
  for (int s = 0; s < 5; ++s) {
    shapes->AddShape(s % 2 == 0 ? a : b, s);
  }
  // The classifier owns the table from here on; the plain pointer stays usable as long as the
  // classifier keeps that table.
  classify.static_shape_table_.reset(shapes);
  // Configuration 0 leads through the font set to shape 4, and configuration 1 to shape 1. Shape 1
  // was made from "b" although the class is "a", so the text can only come from the shape.
  EXPECT_EQ(classify.ClassIDToDebugStr(classify.StaticTemplates.get(), a, 0), shapes->DebugStr(4));
  EXPECT_EQ(classify.ClassIDToDebugStr(classify.StaticTemplates.get(), a, 1), shapes->DebugStr(1));
  // Without this, equal texts would let the two checks above pass even if the configuration were
  // ignored.
  EXPECT_NE(shapes->DebugStr(4), shapes->DebugStr(1));
  // Other templates still name the character.
  INT_TEMPLATES_STRUCT adapted;
  EXPECT_EQ(classify.ClassIDToDebugStr(&adapted, b, 0), classify.unicharset.debug_str(b));
}

// A static classifier that counts its destructions.
class CountedClassifier : public ShapeClassifier {
 public:
  // The counter lives outside the object, because it is read after the object is gone. It must
  // outlive the classifier.
  explicit CountedClassifier(int *deleted) : deleted_(deleted) {}
  ~CountedClassifier() override { ++*deleted_; }
  // The base class asks for this answer; the test is about ownership and needs no shapes.
  const ShapeTable *GetShapeTable() const override { return nullptr; }

 private:
  int *deleted_;
};

// Opens the owning pointer to the test, so that it can be compared directly with what was set.
class StaticClassifierClassify : public Classify {
 public:
  using Classify::static_shape_classifier_;
};

TEST(ClassifyStaticClassifier, ReplacingDeletesTheOldOne) {
  // Both counters are declared outside the inner block, so they are still there when the
  // classifier's destructor adds to them.
  int first_deleted = 0;
  int second_deleted = 0;
  {
    StaticClassifierClassify classify;
    auto *first = new CountedClassifier(&first_deleted);
    classify.SetStaticClassifier(first);
    EXPECT_EQ(classify.static_shape_classifier_.get(), first);
    // Null is a valid argument: it deletes the held classifier and leaves none.
    classify.SetStaticClassifier(nullptr);
    EXPECT_EQ(first_deleted, 1);
    EXPECT_EQ(classify.static_shape_classifier_, nullptr);
    classify.SetStaticClassifier(new CountedClassifier(&second_deleted));
    // Setting a classifier must not delete it; its count may rise only once the block ends.
    EXPECT_EQ(second_deleted, 0);
  }
  // The object owns the one it holds.
  EXPECT_EQ(second_deleted, 1);
  // Still 1 after the owner is gone, so the replaced classifier was not deleted a second time.
  EXPECT_EQ(first_deleted, 1);
}

} // namespace
} // namespace zorvangel
