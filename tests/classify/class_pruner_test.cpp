// The class pruner over hand-set pruner levels: counting, the corrections
// for few features and for size and position, the cut-off, the classes it
// leaves out, the order of equal scores and its debug text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "classifier_fixtures.h"
#include "scoped_setting.h"
#include "template_builder.h"

namespace zorvangel {
namespace {

// The pruner adds up two-bit levels, 0 to 3 per class and feature, and each test compares the
// selected ids and ratings, 1 - count / (3 x features), with sums worked out separately. The
// fixture tests write levels into shared templates first and then prune, so whatever an earlier
// call wrote still counts. Later tests use random templates: null pruners against zeroed ones,
// then the pruner against a one-by-one sum read under the same live settings. The last test starts
// from prototypes instead of levels. With 35 letters and 3 specials, ids 32 to 37 fall into a
// second pruner of 32 classes.
constexpr int kLetters = 35; // 38 classes with the specials: two pruners

// Feature i lies in class-pruner cell (i mod 24, i / 24, 5).
INT_FEATURE_STRUCT FeatureInCell(int i) {
  // Rounds up to the smallest coordinate the pruner maps back to this cell. Cell 5 gives 1303 / 24
  // = 54, and (54 x 24) >> 8 = 5, while 53 would land in cell 4. Cells must stay below 24, since
  // cell 24 would give 256, past the 0..255 range, so i must stay below 576.
  auto coordinate = [](int cell) { return (cell * 256 + 23) / 24; };
  return INT_FEATURE_STRUCT(coordinate(i % 24), coordinate(i / 24), coordinate(5));
}

// Holds one set of templates for a whole test. SetLevels and SetCount replace a class's levels
// only in the cells of the features they are given, so levels set earlier for higher feature
// numbers remain and count again in a longer Prune.
class ClassPrunerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> letters;
    for (int i = 0; i < kLetters; ++i) {
      letters.push_back(std::string(1, static_cast<char>('A' + i)));
    }
    classify_.UseCharset(letters);
    num_classes_ = classify_.unicharset.size();
    // The classes are placeholders of minimal size. They only make the templates know the ids, as
    // the scores here come from the pruner words alone.
    for (int c = 0; c < num_classes_; ++c) {
      AddIntClass(&templates_, c, new INT_CLASS_STRUCT(1, 1));
    }
    // Zero expected features can never exceed the number given, so the correction for few features
    // stays out of a test until it sets an entry.
    expected_.assign(MAX_NUM_CLASSES, 0);
  }

  // Class c gets levels[i] for feature i.
  void SetLevels(int c, const std::vector<int> &levels) {
    // Levels must be 0 to 3: a larger value would spill out of its two bits into the next class's
    // field.
    for (size_t i = 0; i < levels.size(); ++i) {
      INT_FEATURE_STRUCT f = FeatureInCell(static_cast<int>(i));
      uint32_t &word =
          WritableClassPruner(&templates_, c)
              ->p[(f.X * 24) >> 8][(f.Y * 24) >> 8][(f.Theta * 24) >> 8][ClassPrunerWord(c)];
      // Clears the class's two bits before setting them, so a second call replaces the level
      // rather than merging with the old one, and the other classes in the word keep theirs.
      word =
          (word & ~ClassPrunerMask(c)) | (static_cast<uint32_t>(levels[i]) << ClassPrunerShift(c));
    }
  }
  // Class c scores count over num_features features (count <= 3 x them).
  void SetCount(int c, int count, int num_features) {
    std::vector<int> levels(num_features, 0);
    // Fills with threes from the front and puts the remainder in the next feature: 89 over 34
    // features becomes 29 threes, one 2 and four zeros. The zeros are written too, so a smaller
    // count overwrites a larger one set before. Any count above 3 x num_features is silently cut.
    for (int i = 0; i < num_features && count > 0; ++i) {
      levels[i] = std::min(count, 3);
      count -= levels[i];
    }
    SetLevels(c, levels);
  }

  // Looks up the first num_features cells, the same ones SetLevels fills. A keep of -1 names no
  // class, and null factors mean no penalty for size and position.
  std::vector<CP_RESULT_STRUCT> Prune(int num_features, int keep = -1,
                                      const uint8_t *factors = nullptr) {
    std::vector<INT_FEATURE_STRUCT> features;
    for (int i = 0; i < num_features; ++i) {
      features.push_back(FeatureInCell(i));
    }
    // Starts with three stale entries so that a pruner which appended to the list, or left it
    // untouched, would fail the size check below.
    std::vector<CP_RESULT_STRUCT> results(3); // replaced by the call
    int n = classify_.PruneClasses(&templates_, num_features, keep, features.data(), factors,
                                   expected_.data(), &results);
    EXPECT_EQ(n, static_cast<int>(results.size()));
    return results;
  }
  static std::vector<int> Ids(const std::vector<CP_RESULT_STRUCT> &results) {
    std::vector<int> ids;
    for (const CP_RESULT_STRUCT &r : results) {
      ids.push_back(r.class_id);
    }
    return ids;
  }

  TestClassify classify_;
  INT_TEMPLATES_STRUCT templates_;
  int num_classes_ = 0;
  std::vector<uint16_t> expected_;
};

TEST_F(ClassPrunerTest, LevelsAddUpAndTheBestComeFirst) {
  ASSERT_EQ(templates_.NumClassPruners, 2u);
  SetLevels(20, {3, 3, 3, 3}); // word 1 of the first pruner
  SetLevels(36, {3, 2, 2, 0}); // the second pruner
  SetLevels(5, {1, 0, 0, 0});
  std::vector<CP_RESULT_STRUCT> results = Prune(4);
  // Cut-off (12 x 229) >> 8 = 10.
  ASSERT_EQ(Ids(results), (std::vector<int>{20}));
  EXPECT_FLOAT_EQ(results[0].cp_rating, 0.0f);

  // Cut-off (12 x 128) >> 8 = 6: class 36 with 7 now passes, class 5 with 1 still does not.
  ScopedSetting<IntParam> threshold(classify_.classify_class_pruner_threshold, 128);
  results = Prune(4);
  ASSERT_EQ(Ids(results), (std::vector<int>{20, 36}));
  EXPECT_FLOAT_EQ(results[1].cp_rating, 1.0f - 7.0f / 12.0f);
}

TEST_F(ClassPrunerTest, RandomLevelsOverManyFeaturesAddUp) {
  // More features than one byte lane sums at a time (85), every class of
  // both pruners at every level.
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> level(0, 3);
  const int num_features = 200;
  std::vector<int> want(num_classes_, 0);
  for (int c = 0; c < num_classes_; ++c) {
    std::vector<int> levels(num_features);
    for (int &l : levels) {
      l = level(rng);
      want[c] += l;
    }
    SetLevels(c, levels);
  }
  // Every class with a count is selected, but those the pruner leaves out.
  ScopedSetting<IntParam> threshold(classify_.classify_class_pruner_threshold, 0);
  std::vector<CP_RESULT_STRUCT> results = Prune(num_features);
  int scored = 0;
  for (int c = 0; c < num_classes_; ++c) {
    const UNICHARSET &set = classify_.unicharset;
    scored += want[c] > 0 && set.get_enabled(c) && set.get_fragment(c) == nullptr;
  }
  ASSERT_EQ(static_cast<int>(results.size()), scored);
  for (const CP_RESULT_STRUCT &r : results) {
    EXPECT_FLOAT_EQ(r.cp_rating, 1.0f - static_cast<float>(want[r.class_id]) / (3.0f * 200))
        << "class " << r.class_id;
  }
}

TEST_F(ClassPrunerTest, FullLevelsOverLongRunsOfFeaturesDoNotCarry) {
  // Every class at level 3 on every feature: a byte lane summed over one
  // feature too many passes 255 and carries into its neighbour's byte.
  const UNICHARSET &set = classify_.unicharset;
  int scored = 0;
  for (int c = 0; c < num_classes_; ++c) {
    scored += set.get_enabled(c) && set.get_fragment(c) == nullptr;
  }
  ScopedSetting<IntParam> threshold(classify_.classify_class_pruner_threshold, 0);
  // Sizes on both sides of the multiples of 85: 85 x 3 = 255 just fills a byte and 86 x 3 = 258
  // does not fit. 170 and 255 end exactly on a full run, 171 leaves one feature over, and 300
  // leaves 45.
  for (int num_features : {85, 86, 170, 171, 255, 300}) {
    SCOPED_TRACE(std::to_string(num_features) + " features");
    for (int c = 0; c < num_classes_; ++c) {
      SetLevels(c, std::vector<int>(num_features, 3));
    }
    std::vector<CP_RESULT_STRUCT> results = Prune(num_features);
    ASSERT_EQ(static_cast<int>(results.size()), scored);
    for (const CP_RESULT_STRUCT &r : results) {
      // Exact equality holds here because the count equals 3 x num_features, so the quotient is
      // exactly 1.
      EXPECT_EQ(r.cp_rating, 0.0f) << "class " << r.class_id;
    }
  }
}

TEST_F(ClassPrunerTest, TheCutOffIsAFractionOfTheBest) {
  // 34 features: the best class scores 100, the cut-off is 89.
  SetCount(10, 100, 34);
  SetCount(11, 89, 34);
  SetCount(12, 88, 34);
  EXPECT_EQ(Ids(Prune(34)), (std::vector<int>{10, 11}));
}

TEST_F(ClassPrunerTest, FewFeaturesLowerTheCountOfClassesExpectingMore) {
  struct Case {
    int expected_features;
    int strength;
    int key; // the count after the correction
  };
  // The count loses count x deficit / (features x strength + deficit), where deficit is expected
  // less given features. The division truncates: in the first row 300 / 80 is 3, not 3.75, and the
  // key is 27.
  const Case cases[] = {
      {20, 7, 27},  // 30 - 30 x 10 / (70 + 10)
      {10, 7, 30},  // as many as expected
      {5, 7, 30},   // more than expected
      {5000, 7, 1}, // 30 - 149700 / 5060
      {40, 2, 12},  // 30 - 900 / 50
      {20, 0, 0},   // no strength: nothing left
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected_features);
    SetCount(7, 30, 10);
    expected_[7] = static_cast<uint16_t>(c.expected_features);
    ScopedSetting<IntParam> strength(classify_.classify_cp_cutoff_strength, c.strength);
    // Class 7 is passed as the one to keep because a key of 0, as in the last row, is under the
    // lowest cut-off of 1 and would leave the list empty.
    std::vector<CP_RESULT_STRUCT> results = Prune(10, 7);
    ASSERT_EQ(Ids(results), (std::vector<int>{7}));
    // The divisor is 3 x 10 features, the highest count possible, not the number of features the
    // class expects.
    EXPECT_FLOAT_EQ(results[0].cp_rating, 1.0f - c.key / 30.0f);
  }
}

TEST_F(ClassPrunerTest, NormalisationFactorsLowerCounts) {
  SetCount(8, 30, 10);
  SetCount(9, 25, 10);
  std::vector<uint8_t> factors(num_classes_, 0);
  // The penalty brings class 8 from 30 to 16, behind class 9, whose factor is 0 and whose count
  // stays 25.
  factors[8] = 255; // (15 x 255) >> 8 = 14
  // At a threshold of 229 the best count of 25 would give a cut-off of 22 and drop class 8, so its
  // lowered rating could not be seen.
  ScopedSetting<IntParam> threshold(classify_.classify_class_pruner_threshold, 0);
  std::vector<CP_RESULT_STRUCT> results = Prune(10, -1, factors.data());
  ASSERT_EQ(Ids(results), (std::vector<int>{9, 8}));
  EXPECT_FLOAT_EQ(results[1].cp_rating, 1.0f - 16.0f / 30.0f);
  // Without a multiplier the same factors cost nothing, and the order goes back to 30 before 25.
  ScopedSetting<IntParam> multiplier(classify_.classify_class_pruner_multiplier, 0);
  EXPECT_EQ(Ids(Prune(10, -1, factors.data())), (std::vector<int>{8, 9}));
}

TEST_F(ClassPrunerTest, OnlyAClassToKeepSurvivesWithoutScores) {
  // Shows that stored levels do not matter when no feature looks them up.
  SetCount(8, 30, 10);
  // No features: nothing, or the kept class with the worst rating.
  EXPECT_TRUE(Prune(0).empty());
  std::vector<CP_RESULT_STRUCT> results = Prune(0, 4);
  ASSERT_EQ(Ids(results), (std::vector<int>{4}));
  EXPECT_FLOAT_EQ(results[0].cp_rating, 1.0f);
  {
    // Every count below zero after the penalty: max 0, threshold 1.
    std::vector<uint8_t> factors(num_classes_, 255);
    // The penalty is (255 x 255) >> 8 = 254, far more than the highest count of 30, so every class
    // ends negative.
    ScopedSetting<IntParam> multiplier(classify_.classify_class_pruner_multiplier, 255);
    EXPECT_TRUE(Prune(10, -1, factors.data()).empty());
    EXPECT_EQ(Ids(Prune(10, 30, factors.data())), (std::vector<int>{30}));
  }
  // A kept class below the cut-off takes its sorted place.
  SetCount(9, 20, 10);
  SetCount(12, 2, 10);
  ScopedSetting<IntParam> threshold(classify_.classify_class_pruner_threshold, 128);
  // The cut-off is (30 x 128) >> 8 = 15. Class 9 with 20 passes on its own, class 12 with 2 is
  // there only because it is kept, and it still comes last by rating.
  EXPECT_EQ(Ids(Prune(10, 12)), (std::vector<int>{8, 9, 12}));
}

TEST_F(ClassPrunerTest, EqualScoresKeepTheHeapSortsOrder) {
  SetCount(4, 9, 3);
  SetCount(6, 9, 3);
  SetCount(9, 9, 3);
  // Equal scores do not come out by id. The expected lists pin the exact sort, so replacing it
  // with a stable one, or one that breaks ties by id, fails here even though every rating is
  // right.
  EXPECT_EQ(Ids(Prune(3)), (std::vector<int>{4, 9, 6}));
  SetCount(12, 9, 3);
  SetCount(13, 6, 3);
  // Class 13 with 6 needs a cut-off of (9 x 128) >> 8 = 4; at 229 it would be 8. The two extra
  // entries change how the ties fall: 6 now comes before 9.
  ScopedSetting<IntParam> threshold(classify_.classify_class_pruner_threshold, 128);
  EXPECT_EQ(Ids(Prune(3)), (std::vector<int>{4, 6, 12, 9, 13}));
}

TEST_F(ClassPrunerTest, DisabledCharactersAndFragmentsAreLeftOut) {
  TestClassify with_fragments;
  with_fragments.UseCharset({"a", "b", "|a|0|2", "c"});
  const int a = with_fragments.Id("a");
  const int b = with_fragments.Id("b");
  const int fragment = with_fragments.Id("|a|0|2");
  const int c = with_fragments.Id("c");
  ASSERT_NE(with_fragments.unicharset.get_fragment(fragment), nullptr);
  with_fragments.unicharset.set_black_and_whitelist("c", nullptr, nullptr);
  ASSERT_FALSE(with_fragments.unicharset.get_enabled(c));
  // The templates stay those of the fixture; only the characters behind ids change, so the ids
  // used below must come from the copied set.
  classify_.unicharset = with_fragments.unicharset;
  SetCount(a, 6, 4);
  SetCount(b, 4, 4);
  SetCount(fragment, 12, 4);
  SetCount(c, 12, 4);
  // The disabled c and the fragment score nothing.
  EXPECT_EQ(Ids(Prune(4)), (std::vector<int>{a}));
  {
    // Fragments kept: scored, but not part of the best; (6 x 229) >> 8 = 5.
    ScopedSetting<BoolParam> keep(classify_.disable_character_fragments, false);
    // The fragment ranks first with 12, yet a with 6 stays because the cut-off is still taken from
    // the whole characters.
    EXPECT_EQ(Ids(Prune(4)), (std::vector<int>{fragment, a}));
  }
  // With a shape table neither rule applies.
  classify_.static_shape_table_.reset(new ShapeTable(classify_.unicharset));
  // Now both 12s count towards the best, the cut-off rises to (12 x 229) >> 8 = 10, and a with 6
  // drops out.
  EXPECT_EQ(Ids(Prune(4)), (std::vector<int>{fragment, c}));
}

TEST_F(ClassPrunerTest, DebugTextListsTheSelectedClasses) {
  SetLevels(20, {3, 2});
  SetLevels(21, {2, 2});
  SetLevels(22, {1, 0});
  std::vector<uint8_t> factors(num_classes_, 0);
  // Class 21 falls from 4 to 2, which just meets the cut-off of (4 x 128) >> 8 = 2. Class 22 with
  // 1 does not, so the text lists two classes.
  factors[21] = 40;   // (15 x 40) >> 8 = 2
  expected_[20] = 10; // 5 - 5 x 8 / (14 + 8) = 4
  std::string name20 = classify_.unicharset.debug_str(20);
  std::string name21 = classify_.unicharset.debug_str(21);
  {
    ScopedSetting<IntParam> debug(classify_.classify_debug_level, 2);
    ScopedSetting<IntParam> threshold(classify_.classify_class_pruner_threshold, 128);
    testing::internal::CaptureStderr();
    Prune(2, -1, factors.data());
    // Initial is the count after the correction for few features but before the penalty: class 20
    // shows 4, not its raw 5. Rat is the rating in per cent, 100 x (1 - 4 / 6) = 33.33.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CP:2 classes, 2 features:\n" + name20 +
                  ":Initial=4, E=10, Xht-adj=0, N=4, Rat=33.33\n" + name21 +
                  ":Initial=4, E=0, Xht-adj=2, N=2, Rat=66.67\n");
  }
  ScopedSetting<IntParam> debug(classify_.classify_debug_level, 3);
  testing::internal::CaptureStderr();
  Prune(2, -1, factors.data());
  std::string features = testing::internal::GetCapturedStderr();
  INT_FEATURE_STRUCT f0 = FeatureInCell(0);
  // Classes 21 and 22 also have levels for this feature but are not selected here, so only class
  // 20 appears. There are two newlines because each of the two pruners ends its own line, even
  // when it has nothing to list.
  std::string first = "F=  0(" + std::to_string(f0.X) + "," + std::to_string(f0.Y) + "," +
                      std::to_string(f0.Theta) + "), " + name20 + "=3,\n\n";
  EXPECT_EQ(features.substr(0, first.size()), first);
  // Back at the threshold of 229 the cut-off is (4 x 229) >> 8 = 3, which leaves class 20 alone.
  EXPECT_NE(features.find("CP:1 classes, 2 features:\n"), std::string::npos);
}

// Pruners nothing was written into stay null and the pruner passes over
// their classes; the same templates with those pruners allocated as zeros
// take the full loop. Both must give the same list, bit for bit.
TEST(ClassPrunerOverBlankPruners, SkippingThemChangesNothing) {
  TestClassify classify;
  std::vector<std::string> names;
  // 167 names and 3 specials make 170 classes: five full pruners and a sixth with 10 classes.
  for (int i = 0; i < 32 * 5 + 7; ++i) { // the last pruner is partial
    names.push_back(i % 23 == 4 ? "|x|" + std::to_string(i) + "|2" : "u" + std::to_string(i));
  }
  classify.UseCharset(names);
  classify.unicharset.set_black_and_whitelist("u8u41", nullptr, nullptr);
  ASSERT_FALSE(classify.unicharset.get_enabled(classify.Id("u41")));
  const int num_classes = classify.unicharset.size();
  const int num_blocks = (num_classes + CLASSES_PER_CP - 1) / CLASSES_PER_CP;
  ASSERT_EQ(num_blocks, 6);
  std::mt19937 rng(61);
  auto random = [&rng](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
  };
  // Each list names the pruners that receive random words: none, all, the first alone, one pair
  // with the partial last, and one with gaps on both sides.
  const std::vector<std::vector<int>> fillings = {{}, {0, 1, 2, 3, 4, 5}, {0}, {2, 5}, {1, 3}};
  for (const std::vector<int> &filling : fillings) {
    INT_TEMPLATES_STRUCT sparse;
    INT_TEMPLATES_STRUCT dense;
    for (int c = 0; c < num_classes; ++c) {
      AddIntClass(&sparse, c, new INT_CLASS_STRUCT(1, 1));
      AddIntClass(&dense, c, new INT_CLASS_STRUCT(1, 1));
    }
    // Allocates every dense pruner as zeros before any filling. The copy below writes through
    // these pointers, which would be null otherwise.
    for (int k = 0; k < num_blocks; ++k) {
      WritableClassPruner(&dense, k * CLASSES_PER_CP);
    }
    for (int k : filling) {
      CLASS_PRUNER_STRUCT *a = WritableClassPruner(&sparse, k * CLASSES_PER_CP);
      uint32_t *words = &a->p[0][0][0][0];
      for (size_t w = 0; w < sizeof(CLASS_PRUNER_STRUCT) / sizeof(uint32_t); ++w) {
        // About three words in four stay zero, so even a filled pruner has many cells without a
        // level.
        words[w] = random(0, 3) == 0 ? static_cast<uint32_t>(rng()) : 0u;
      }
      memcpy(dense.ClassPruners[k], a, sizeof(CLASS_PRUNER_STRUCT));
    }
    for (int round = 0; round < 40; ++round) {
      const int num_features = std::vector<int>{0, 1, 7, 90}[round % 4];
      std::vector<INT_FEATURE_STRUCT> features;
      for (int f = 0; f < num_features; ++f) {
        features.emplace_back(random(0, 255), random(0, 255), random(0, 255));
      }
      std::vector<uint16_t> expected(num_classes);
      for (uint16_t &e : expected) {
        e = static_cast<uint16_t>(random(0, 3) == 0 ? random(0, 120) : 0);
      }
      std::vector<uint8_t> factors(num_classes);
      for (uint8_t &f : factors) {
        f = static_cast<uint8_t>(random(0, 255));
      }
      // Covers no kept class, ids in filled and blank pruners, the last id, and one past the last,
      // which matches no class.
      const int keep = std::vector<int>{-1, 3, 70, 150, num_classes - 1, num_classes}[round % 6];
      // A negative multiplier turns the penalty into a gain: factor 200 gives (-15 x 200) >> 8 =
      // -12, so a class with count 0 ends at 12. Classes of a null pruner can then pass the
      // cut-off, and skipping must not lose them.
      const int multiplier = round % 5 == 0 ? -15 : 15;
      const int threshold = round % 3 == 0 ? 0 : 229;
      const bool with_factors = round % 2 == 0;
      ScopedSetting<IntParam> m(classify.classify_class_pruner_multiplier, multiplier);
      ScopedSetting<IntParam> t(classify.classify_class_pruner_threshold, threshold);
      ScopedSetting<BoolParam> fragments(classify.disable_character_fragments, round % 7 != 0);
      SCOPED_TRACE("filled " + std::to_string(filling.size()) + ", round " + std::to_string(round));
      std::vector<CP_RESULT_STRUCT> skipped;
      std::vector<CP_RESULT_STRUCT> full;
      const uint8_t *f = with_factors ? factors.data() : nullptr;
      int n = classify.PruneClasses(&sparse, num_features, keep, features.data(), f,
                                    expected.data(), &skipped);
      int n_full = classify.PruneClasses(&dense, num_features, keep, features.data(), f,
                                         expected.data(), &full);
      ASSERT_EQ(n, n_full);
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(skipped[i].class_id, full[i].class_id) << "at " << i;
        // Compares the bytes of the floats, so even a difference in rounding or in the sign of
        // zero fails.
        EXPECT_EQ(memcmp(&skipped[i].cp_rating, &full[i].cp_rating, sizeof(float)), 0)
            << "at " << i;
      }
      // Round 5 has one feature and no factors; round 6 has seven features, factors and a
      // threshold of 0.
      if (round == 5 || round == 6) {
        // The debug text too, a newline for every pruner.
        ScopedSetting<IntParam> debug(classify.classify_debug_level, 3);
        testing::internal::CaptureStderr();
        classify.PruneClasses(&sparse, num_features, keep, features.data(), f, expected.data(),
                              &skipped);
        std::string sparse_text = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        classify.PruneClasses(&dense, num_features, keep, features.data(), f, expected.data(),
                              &full);
        EXPECT_EQ(sparse_text, testing::internal::GetCapturedStderr());
      }
    }
  }
}

// The pruner's plain sum: every class of every cell counted, corrected and
// cut off one by one. The order of equal scores is the heap sort's, so the
// results are compared as (score, class) sets plus the descending order.
std::vector<std::pair<float, int>> PlainPrune(const TestClassify &classify,
                                              const INT_TEMPLATES_STRUCT &templates,
                                              const std::vector<INT_FEATURE_STRUCT> &features,
                                              int keep, const uint8_t *factors,
                                              const std::vector<uint16_t> &expected) {
  const UNICHARSET &set = classify.unicharset;
  const int num_classes = static_cast<int>(templates.NumClasses);
  const int num_features = static_cast<int>(features.size());
  // The settings are read at the time of the call, so this must run while the ones used for the
  // pruner are still in force.
  const int multiplier = classify.classify_class_pruner_multiplier;
  std::vector<int> norm(num_classes, 0);
  int best = 0;
  for (int c = 0; c < num_classes; ++c) {
    const CLASS_PRUNER_STRUCT *pruner = templates.ClassPruners[c / CLASSES_PER_CP];
    int count = 0;
    for (const INT_FEATURE_STRUCT &f : features) {
      // A null pruner counts as one full of zeros; its classes still go through the corrections
      // below.
      if (pruner != nullptr) {
        uint32_t word = pruner->p[(f.X * NUM_CP_BUCKETS) >> 8][(f.Y * NUM_CP_BUCKETS) >> 8]
                                 [(f.Theta * NUM_CP_BUCKETS) >> 8][ClassPrunerWord(c)];
        count += static_cast<int>((word >> ClassPrunerShift(c)) & 3u);
      }
    }
    // With no features the divisor is the deficit alone, which is above zero inside this branch,
    // so nothing divides by zero.
    if (expected[c] > num_features) {
      int deficit = expected[c] - num_features;
      count -= count * deficit / (num_features * classify.classify_cp_cutoff_strength + deficit);
    }
    bool fragment = set.get_fragment(c) != nullptr;
    if (!set.get_enabled(c) || (classify.disable_character_fragments && fragment)) {
      // Zeroed before the penalty is applied, not removed: with a multiplier of -15 and a factor
      // of 255 a disabled class still reaches 15 and may be selected.
      count = 0;
    }
    norm[c] = count - (factors != nullptr ? (multiplier * factors[c]) >> 8 : 0);
    // A fragment may be selected but never sets the cut-off, even when fragments are scored.
    if (!fragment) {
      best = std::max(best, norm[c]);
    }
  }
  // The floor of 1 keeps out classes at zero or below when the best is 0 or the threshold setting
  // is 0.
  const int threshold = std::max(1, (best * classify.classify_class_pruner_threshold) >> 8);
  std::vector<std::pair<float, int>> selected;
  for (int c = 0; c < num_classes; ++c) {
    if (norm[c] >= threshold || c == keep) {
      // The caller compares these floats with ==, so the expression has to round just as the
      // pruner's does. Without features the rating is fixed at 1, which also avoids dividing by
      // zero.
      float rating =
          num_features > 0 ? 1.0f - static_cast<float>(norm[c]) / (3.0f * num_features) : 1.0f;
      selected.emplace_back(rating, c);
    }
  }
  // Sorting by rating and then by id gives ties one fixed order; the caller sorts the pruner's
  // results the same way.
  std::sort(selected.begin(), selected.end());
  return selected;
}

TEST(ClassPrunerAgainstAPlainSum, RandomPrunersFeaturesAndCorrections) {
  TestClassify classify;
  std::vector<std::string> names;
  // 139 names and 3 specials make 142 classes in five pruners, the last holding 14.
  for (int i = 0; i < 32 * 4 + 11; ++i) {
    names.push_back(i % 19 == 6 ? "|y|" + std::to_string(i) + "|3" : "v" + std::to_string(i));
  }
  classify.UseCharset(names);
  classify.unicharset.set_black_and_whitelist("v9v77", nullptr, nullptr);
  const int num_classes = classify.unicharset.size();
  const int num_blocks = (num_classes + CLASSES_PER_CP - 1) / CLASSES_PER_CP;
  std::mt19937 rng(29);
  auto random = [&rng](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
  };
  for (int layout = 0; layout < 6; ++layout) {
    INT_TEMPLATES_STRUCT templates;
    for (int c = 0; c < num_classes; ++c) {
      AddIntClass(&templates, c, new INT_CLASS_STRUCT(1, 1));
    }
    for (int k = 0; k < num_blocks; ++k) {
      // Layout 0 fills every pruner; in the others each one stays null with a chance of one in
      // three.
      if (layout == 0 || random(0, 2) != 0) {
        uint32_t *words = &WritableClassPruner(&templates, k * CLASSES_PER_CP)->p[0][0][0][0];
        for (size_t w = 0; w < sizeof(CLASS_PRUNER_STRUCT) / sizeof(uint32_t); ++w) {
          // Random words also set bits for the unused slots past the last class. The plain sum
          // never reads those slots, so a pruner that listed one would fail the comparison.
          words[w] = random(0, 2) == 0 ? static_cast<uint32_t>(rng()) : 0u;
        }
      }
    }
    for (int round = 0; round < 30; ++round) {
      // 86 and 300 features need more than one run of byte sums, while 0 and 1 reach the smallest
      // cases.
      std::vector<INT_FEATURE_STRUCT> features(std::vector<int>{0, 1, 5, 40, 86, 300}[round % 6]);
      for (INT_FEATURE_STRUCT &f : features) {
        f = INT_FEATURE_STRUCT(random(0, 255), random(0, 255), random(0, 255));
      }
      std::vector<uint16_t> expected(num_classes);
      for (uint16_t &e : expected) {
        e = static_cast<uint16_t>(random(0, 2) == 0 ? random(0, 400) : 0);
      }
      std::vector<uint8_t> factors(num_classes);
      for (uint8_t &f : factors) {
        f = static_cast<uint8_t>(random(0, 255));
      }
      const int keep = std::vector<int>{-1, 0, 45, num_classes - 1}[round % 4];
      ScopedSetting<IntParam> m(classify.classify_class_pruner_multiplier,
                                std::vector<int>{15, 0, -15, 255}[round % 4]);
      ScopedSetting<IntParam> t(classify.classify_class_pruner_threshold,
                                std::vector<int>{229, 0, 128}[round % 3]);
      ScopedSetting<IntParam> strength(classify.classify_cp_cutoff_strength, 7 + round % 3);
      ScopedSetting<BoolParam> fragments(classify.disable_character_fragments, round % 5 != 0);
      const uint8_t *f = round % 2 == 0 ? factors.data() : nullptr;
      SCOPED_TRACE("layout " + std::to_string(layout) + ", round " + std::to_string(round));
      std::vector<CP_RESULT_STRUCT> results;
      int n = classify.PruneClasses(&templates, static_cast<int>(features.size()), keep,
                                    features.data(), f, expected.data(), &results);
      ASSERT_EQ(n, static_cast<int>(results.size()));
      std::vector<std::pair<float, int>> got;
      for (int i = 0; i < n; ++i) {
        // The order has to be checked before the sort below, which would hide a list given out of
        // order.
        if (i > 0) {
          EXPECT_LE(results[i - 1].cp_rating, results[i].cp_rating) << "at " << i;
        }
        got.emplace_back(results[i].cp_rating, results[i].class_id);
      }
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, PlainPrune(classify, templates, features, keep, f, expected));
    }
  }
}

// The pruner over compiled templates picks the class whose prototypes the
// features lie on.
TEST(ClassPrunerOnCompiledTemplates, FeaturesAlongAPrototypeFindItsClass) {
  TestClassify classify;
  classify.UseCharset({"a", "b"});
  std::vector<CLASS_STRUCT> classes(classify.unicharset.size());
  auto add = [](CLASS_STRUCT *c, float x, float y, float angle) {
    // The prototype is looked up by index only after it has been added, and FillABC comes last
    // because it works from the position and angle set before it.
    int id = AddProtoToClass(c);
    PROTO_STRUCT &p = c->Prototypes[id];
    p.X = x;
    p.Y = y;
    p.Angle = angle;
    p.Length = 0.3f;
    FillABC(&p);
  };
  // The two prototypes differ in both height and angle, so features along the first do not fit the
  // second.
  add(&classes[classify.Id("a")], 0.0f, 0.2f, 0.0f);
  add(&classes[classify.Id("b")], 0.0f, -0.2f, 0.25f);
  // Captures whatever the compilation prints and discards it, to keep the test output readable.
  testing::internal::CaptureStderr();
  std::unique_ptr<INT_TEMPLATES_STRUCT> t(
      classify.CreateIntTemplates(classes.data(), classify.unicharset));
  testing::internal::GetCapturedStderr();
  // The prototypes are released before the pruner runs; from here on only the compiled templates
  // are used.
  for (CLASS_STRUCT &c : classes) {
    FreeClassFields(&c);
  }
  // Horizontal features at y = 0.2 (feature space 0..255 for -0.5..0.5).
  std::vector<INT_FEATURE_STRUCT> features;
  for (int x = 100; x <= 150; x += 10) {
    // y = 0.2 becomes 0.7 x 256 = 179. A prototype 0.3 long centred on 0 spans about 90 to 166 in
    // x, so all six features, from 100 to 150, lie on it.
    features.emplace_back(x, 179, 0);
  }
  std::vector<uint16_t> expected(MAX_NUM_CLASSES, 0);
  std::vector<CP_RESULT_STRUCT> results;
  int n = classify.PruneClasses(t.get(), static_cast<int>(features.size()), -1, features.data(),
                                nullptr, expected.data(), &results);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(results[0].class_id, classify.Id("a"));
  // A rating of 0 means class a has the full level 3 in the cell of every feature, 18 out of 18.
  EXPECT_FLOAT_EQ(results[0].cp_rating, 0.0f);
}

} // namespace
} // namespace zorvangel
