// Blob classification: the driver's merging, pruning and conversion rules,
// the rating corrections and shape expansion of the matchers, and whole
// blobs classified through static templates built along their outlines and
// through adapted templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../dict/dict_fixtures.h"
#include "classification_results.h"
#include "hostile_bytes.h"
#include "matching_fixtures.h"
#include "scoped_setting.h"
#include "scoped_temp_dir.h"
#include "shape_classifier.h"
#include "shape_table.h"
#include "training_sample.h"

namespace zorvangel {
namespace {

std::vector<int> Ids(const std::vector<UnicharRating> &ratings) {
  std::vector<int> ids;
  for (const UnicharRating &r : ratings) {
    ids.push_back(r.unichar_id);
  }
  return ids;
}

struct Choice {
  int id;
  float rating;
  float certainty;
  BlobChoiceClassifier kind;
};

std::vector<Choice> Choices(BLOB_CHOICE_LIST *list) {
  std::vector<Choice> out;
  BLOB_CHOICE_IT it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    out.push_back({it.data()->unichar_id(), it.data()->rating(), it.data()->certainty(),
                   it.data()->classifier()});
  }
  return out;
}

// The driver's rules on hand-made answers.
class ResultRulesTest : public testing::Test {
 protected:
  void SetUp() override {
    classify_.UseCharset({"a", "b", "c", ".", ",", ";", "1", "0", "l", "O", "i", "x", "7"});
    for (const char *letter : {"a", "b", "c", "l", "O", "i", "x"}) {
      classify_.unicharset.set_isalpha(classify_.Id(letter), true);
    }
    for (const char *digit : {"1", "0", "7"}) {
      classify_.unicharset.set_isdigit(classify_.Id(digit), true);
    }
  }
  UnicharRating Rated(const char *text, float rating, bool adapted = false) {
    UnicharRating r(classify_.Id(text), rating);
    r.adapted = adapted;
    return r;
  }

  MatchClassify classify_;
};

TEST_F(ResultRulesTest, NewAnswersMergeByCharacterAndTrackTheBest) {
  ADAPT_RESULTS results;
  UnicharRating first = Rated("a", 0.8f);
  first.fonts = {ScoredFont(3, 10)};
  first.config = 2;
  classify_.AddNewResult(first, &results);
  EXPECT_TRUE(results.has_whole_char);
  EXPECT_EQ(results.top_unichar_id, classify_.Id("a"));
  EXPECT_EQ(results.top_match_index, 0);
  EXPECT_FLOAT_EQ(results.top_rating, 0.8f);
  // More than the pad (0.15) below the best: ignored.
  classify_.AddNewResult(Rated("b", 0.6f), &results);
  EXPECT_EQ(results.matches.size(), 1u);
  // Within the pad: added, not the best.
  classify_.AddNewResult(Rated("b", 0.7f), &results);
  ASSERT_EQ(results.matches.size(), 2u);
  EXPECT_EQ(results.top_unichar_id, classify_.Id("a"));
  // The same character no better: ignored; better: only the rating changes.
  classify_.AddNewResult(Rated("a", 0.75f), &results);
  EXPECT_FLOAT_EQ(results.matches[0].rating, 0.8f);
  classify_.AddNewResult(Rated("a", 0.9f, true), &results);
  ASSERT_EQ(results.matches.size(), 2u);
  EXPECT_FLOAT_EQ(results.matches[0].rating, 0.9f);
  EXPECT_FALSE(results.matches[0].adapted);
  EXPECT_EQ(results.matches[0].config, 2);
  EXPECT_EQ(results.matches[0].fonts.size(), 1u);
  EXPECT_FLOAT_EQ(results.top_rating, 0.9f);
  // A better second character takes the lead.
  classify_.AddNewResult(Rated("b", 0.95f), &results);
  EXPECT_EQ(results.top_unichar_id, classify_.Id("b"));
  EXPECT_EQ(results.top_match_index, 1);
}

TEST_F(ResultRulesTest, NoiseAnswersFallWithTheBlobLength) {
  const struct {
    int blob_length;
    float rating;
  } cases[] = {{12, 0.5f}, {24, 0.2f}, {0, 1.0f}, {6, 0.8f}};
  for (const auto &c : cases) {
    ADAPT_RESULTS results;
    results.blob_length = c.blob_length;
    classify_.ClassifyAsNoise(&results);
    ASSERT_EQ(results.matches.size(), 1u);
    EXPECT_EQ(results.matches[0].unichar_id, UNICHARSET::UNICHAR_SPACE);
    EXPECT_FLOAT_EQ(results.matches[0].rating, c.rating) << c.blob_length;
    EXPECT_FALSE(results.matches[0].adapted);
  }
}

TEST_F(ResultRulesTest, BadMatchesGoAndNumericModeKeepsNumberLikeLetters) {
  auto results_of = [&](const std::vector<UnicharRating> &matches) {
    ADAPT_RESULTS results;
    results.matches = matches;
    results.top_rating = 0.9f;
    return results;
  };
  ADAPT_RESULTS plain = results_of({Rated("a", 0.9f), Rated("b", 0.74f), Rated("c", 0.76f)});
  classify_.RemoveBadMatches(&plain);
  EXPECT_EQ(Ids(plain.matches), (std::vector<int>{classify_.Id("a"), classify_.Id("c")}));

  ScopedSetting<BoolParam> numeric(classify_.classify_bln_numeric_mode, true);
  ADAPT_RESULTS numbers =
      results_of({Rated("7", 0.9f), Rated("l", 0.85f), Rated("O", 0.8f), Rated("x", 0.8f),
                  Rated("a", 0.85f), Rated(".", 0.8f), Rated("i", 0.5f)});
  classify_.RemoveBadMatches(&numbers);
  // l and O read as 1 and 0 (neither is rated), x stays (a roman
  // numeral), the other letter goes, as does everything below the pad.
  EXPECT_EQ(Ids(numbers.matches),
            (std::vector<int>{classify_.Id("7"), classify_.Id("1"), classify_.Id("0"),
                              classify_.Id("x"), classify_.Id(".")}));
  // A rated 1 keeps l from turning into a second 1.
  ADAPT_RESULTS with_one = results_of({Rated("1", 0.9f), Rated("l", 0.85f)});
  classify_.RemoveBadMatches(&with_one);
  EXPECT_EQ(Ids(with_one.matches), (std::vector<int>{classify_.Id("1")}));
}

TEST_F(ResultRulesTest, AtMostTwoPunctuationAndOneDigitAnswers) {
  ADAPT_RESULTS results;
  results.matches = {Rated(".", 0.9f), Rated("a", 0.9f), Rated("1", 0.85f), Rated(",", 0.8f),
                     Rated("0", 0.8f), Rated(";", 0.7f), Rated("b", 0.6f)};
  results.matches.push_back(UnicharRating(UNICHARSET::UNICHAR_SPACE, 0.5f));
  classify_.RemoveExtraPuncs(&results);
  EXPECT_EQ(Ids(results.matches),
            (std::vector<int>{classify_.Id("."), classify_.Id("a"), classify_.Id("1"),
                              classify_.Id(","), classify_.Id("b")}));
}

TEST_F(ResultRulesTest, EqualRatingsSortByTheSmallerId) {
  std::vector<UnicharRating> ratings = {Rated("c", 0.5f), Rated("a", 0.5f), Rated("b", 0.7f)};
  std::sort(ratings.begin(), ratings.end(), SortDescendingRating);
  EXPECT_EQ(Ids(ratings),
            (std::vector<int>{classify_.Id("b"), classify_.Id("a"), classify_.Id("c")}));
}

TEST_F(ResultRulesTest, ChoicesTakeRatingsCertaintiesAndThePruningRules) {
  TBOX box(0, 0, 40, 40);
  DENORM denorm;
  const double certainty_scale = classify_.getDict().certainty_scale;
  {
    // No length: every choice rates 100 and is certain to -20.
    ADAPT_RESULTS results;
    results.blob_length = 0;
    results.matches = {Rated("a", 0.9f), Rated("b", 0.1f)};
    BLOB_CHOICE_LIST list;
    classify_.ConvertMatchesToChoices(denorm, box, &results, &list);
    std::vector<Choice> choices = Choices(&list);
    ASSERT_EQ(choices.size(), 2u);
    for (const Choice &c : choices) {
      EXPECT_EQ(c.rating, 100.0f);
      EXPECT_EQ(c.certainty, -20.0f);
    }
  }
  {
    // Certainties -2, -6 (adapted, dropped: -2.4 < -2), -4 (adapted, kept:
    // -1.6) and -6 (static, kept).
    ADAPT_RESULTS results;
    results.blob_length = 10;
    auto rated_for = [&](const char *text, double certainty, bool adapted) {
      return Rated(text, static_cast<float>(1.0 + certainty / certainty_scale), adapted);
    };
    results.matches = {rated_for("a", -2, false), rated_for("b", -6, true),
                       rated_for("c", -4, true), rated_for("l", -6, false)};
    BLOB_CHOICE_LIST list;
    classify_.ConvertMatchesToChoices(denorm, box, &results, &list);
    std::vector<Choice> choices = Choices(&list);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].id, classify_.Id("a"));
    EXPECT_EQ(choices[0].kind, CLASSIFIER_STATIC);
    EXPECT_NEAR(choices[0].certainty, -2.0, 1e-4);
    EXPECT_NEAR(choices[0].rating, 10 * 1.5 * 2.0 / certainty_scale, 1e-4);
    EXPECT_EQ(choices[1].id, classify_.Id("c"));
    EXPECT_EQ(choices[1].kind, CLASSIFIER_ADAPTED);
    EXPECT_EQ(choices[2].id, classify_.Id("l"));
    EXPECT_EQ(results.matches.size(), 3u);
  }
  {
    // A first certainty of -0.5 is capped at the threshold -1: an adapted
    // answer at -2.6 is then dropped (-1.04 < -1), one at -2.4 is not.
    ADAPT_RESULTS results;
    results.blob_length = 10;
    results.matches = {Rated("a", static_cast<float>(1.0 - 0.5 / certainty_scale)),
                       Rated("b", static_cast<float>(1.0 - 2.6 / certainty_scale), true),
                       Rated("c", static_cast<float>(1.0 - 2.4 / certainty_scale), true)};
    BLOB_CHOICE_LIST list;
    classify_.ConvertMatchesToChoices(denorm, box, &results, &list);
    std::vector<Choice> choices = Choices(&list);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[1].id, classify_.Id("c"));
  }
}

TEST_F(ResultRulesTest, ChoicesStopAtTheLimitAndKeepThePlaceForAWholeCharacter) {
  // Fragments of "a": every one but the last slot, then a whole character.
  std::vector<int> fragments;
  for (int piece = 0; piece < 12; ++piece) {
    std::string text = CHAR_FRAGMENT::to_string("a", piece, 12, false);
    classify_.unicharset.unichar_insert(text.c_str());
    fragments.push_back(classify_.Id(text.c_str()));
  }
  ADAPT_RESULTS results;
  results.blob_length = 10;
  float rating = 0.99f;
  for (int id : fragments) {
    results.matches.push_back(UnicharRating(id, rating));
    rating -= 0.001f;
  }
  results.matches.push_back(Rated("b", 0.9f));
  BLOB_CHOICE_LIST list;
  classify_.ConvertMatchesToChoices(DENORM(), TBOX(0, 0, 9, 9), &results, &list);
  std::vector<Choice> choices = Choices(&list);
  ASSERT_EQ(choices.size(), 10u);
  EXPECT_EQ(choices[8].id, fragments[8]);
  EXPECT_EQ(choices[9].id, classify_.Id("b"));

  // A shape table whose largest shape holds 8 characters allows 16.
  classify_.static_shape_table_.reset(new ShapeTable(classify_.unicharset));
  classify_.static_shape_table_->AddShape(3, 0);
  for (int id = 4; id < 11; ++id) {
    classify_.static_shape_table_->AddToShape(0, id, 0);
  }
  ASSERT_EQ(classify_.static_shape_table_->MaxNumUnichars(), 8);
  ADAPT_RESULTS many;
  many.blob_length = 10;
  for (int id = 3; id < 23; ++id) {
    many.matches.push_back(UnicharRating(id, 0.9f));
  }
  BLOB_CHOICE_LIST more;
  classify_.ConvertMatchesToChoices(DENORM(), TBOX(0, 0, 9, 9), &many, &more);
  EXPECT_EQ(Choices(&more).size(), 16u);
}

TEST_F(ResultRulesTest, CorrectedRatingsAddTheNormalisationMissAndPositionPenalties) {
  std::vector<uint8_t> cn_factors(classify_.unicharset.size(), 0);
  const int a = classify_.Id("a");
  // cn = (0.1 x 10 + 0) / 20 = 0.05.
  EXPECT_NEAR(
      classify_.ComputeCorrectedRating(false, a, 0.0, 0.9, 0, 0, 0, 10, 10, cn_factors.data()),
      0.95, 1e-6);
  // Three missed features cost 3/256.
  EXPECT_NEAR(
      classify_.ComputeCorrectedRating(false, a, 0.0, 0.9, 3, 0, 0, 10, 10, cn_factors.data()),
      0.95 - 3.0 / 256, 1e-6);
  // Never below 0.
  EXPECT_EQ(
      classify_.ComputeCorrectedRating(false, a, 0.0, 0.0, 600, 0, 0, 10, 10, cn_factors.data()),
      0.0);

  // The misfit penalty: only a character that is neither letter nor digit,
  // outside its vertical ranges, with a non-zero normalisation factor.
  ScopedSetting<DoubleParam> misfit(classify_.classify_misfit_junk_penalty, 0.25);
  const int dot = classify_.Id(".");
  const int digit = classify_.Id("7");
  for (int id : {a, dot, digit}) {
    classify_.unicharset.set_top_bottom(id, 10, 20, 30, 40);
  }
  auto rated = [&](int id, int bottom, int top, uint8_t factor) {
    cn_factors.assign(cn_factors.size(), factor);
    return classify_.ComputeCorrectedRating(false, id, 0.0, 1.0, 0, bottom, top, 10, 0,
                                            cn_factors.data());
  };
  EXPECT_DOUBLE_EQ(rated(dot, 15, 35, 1), 1.0);  // inside both ranges
  EXPECT_DOUBLE_EQ(rated(dot, 5, 35, 1), 0.75);  // bottom too low
  EXPECT_DOUBLE_EQ(rated(dot, 15, 45, 1), 0.75); // top too high
  EXPECT_DOUBLE_EQ(rated(dot, 5, 35, 0), 1.0);   // no factor, no penalty
  EXPECT_DOUBLE_EQ(rated(a, 5, 45, 1), 1.0);
  EXPECT_DOUBLE_EQ(rated(digit, 5, 45, 1), 1.0);

  // The debug line names every part.
  testing::internal::CaptureStderr();
  classify_.ComputeCorrectedRating(true, dot, 0.5, 1.0, 0, 5, 35, 10, 0, cn_factors.data());
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("top=35, vs [30, 40], bottom=5, vs [10, 20]\n"), std::string::npos);
  EXPECT_NE(printed.find(".: 75.0%(CP50.0, IM0.0 + CN0.00(1) + MP0.0 + VP25.0)\n"),
            std::string::npos)
      << printed;
}

TEST_F(ResultRulesTest, ShapesExpandIntoOneAnswerPerCharacterWithAllTheirFonts) {
  const int a = classify_.Id("a");
  const int b = classify_.Id("b");
  const int c = classify_.Id("c");
  classify_.UseEmptyStaticTemplates(classify_.unicharset.size());
  auto *shapes = new ShapeTable(classify_.unicharset);
  shapes->AddShape(a, 1); // shape 0 {a, b}
  shapes->AddToShape(0, b, 2);
  shapes->AddShape(b, 3); // shape 1 {b, c}
  shapes->AddToShape(1, c, 4);
  classify_.static_shape_table_.reset(shapes);
  classify_.AddFontSet({0, 1});
  classify_.StaticTemplates->Class[a]->font_set_id = 0;
  classify_.unicharset.set_black_and_whitelist("c", nullptr, nullptr);
  ASSERT_FALSE(classify_.unicharset.get_enabled(c));

  std::vector<uint8_t> cn_factors(classify_.unicharset.size(), 0);
  UnicharRating int_result(a, 0.8f);
  int_result.fonts = {ScoredFont(0, 500), ScoredFont(1, 400)}; // configurations 0 and 1
  ADAPT_RESULTS results;
  results.blob_length = 10;
  classify_.ExpandShapesAndApplyCorrections(nullptr, false, a, 0, 0, 0.1f, 10, 0, cn_factors.data(),
                                            &int_result, &results);
  // b appears once, with the fonts of both shapes; c is disabled.
  ASSERT_EQ(Ids(results.matches), (std::vector<int>{a, b}));
  std::vector<std::pair<int, int>> b_fonts;
  for (const ScoredFont &font : results.matches[1].fonts) {
    b_fonts.emplace_back(font.fontinfo_id, font.score);
  }
  EXPECT_EQ(b_fonts, (std::vector<std::pair<int, int>>{{2, 500}, {3, 400}}));
  EXPECT_FLOAT_EQ(results.matches[0].rating, 0.8f);
  EXPECT_FALSE(results.matches[0].adapted);

  // A class without a font set names no shape and adds nothing.
  classify_.StaticTemplates->Class[b]->font_set_id = -1;
  UnicharRating no_set(b, 0.9f);
  no_set.fonts = {ScoredFont(0, 500)};
  ADAPT_RESULTS none;
  classify_.ExpandShapesAndApplyCorrections(nullptr, false, b, 0, 0, 0.1f, 10, 0, cn_factors.data(),
                                            &no_set, &none);
  EXPECT_TRUE(none.matches.empty());

  // Without a shape table a disabled class adds nothing either.
  classify_.static_shape_table_.reset();
  classify_.static_shape_table_ = nullptr;
  UnicharRating disabled(c, 0.9f);
  classify_.ExpandShapesAndApplyCorrections(nullptr, false, c, 0, 0, 0.1f, 10, 0, cn_factors.data(),
                                            &disabled, &none);
  EXPECT_TRUE(none.matches.empty());
}

// Static language data built along three blobs: a square, a ring and a bar.
class StaticClassificationTest : public testing::Test {
 protected:
  void SetUp() override {
    square_ = RectBlob(100, 0, 160, 60);
    ring_ = RingBlob(100, 0, 60, 16);
    bar_ = RectBlob(120, 0, 136, 90);
    letters_ = {"a", "b", "c", "d"};
    data_ = MakeStaticData(
        letters_, {{"a", square_.blob.get()}, {"b", ring_.blob.get()}, {"c", bar_.blob.get()}});
    classify_.UseCharset(letters_);
    std::string err;
    ASSERT_TRUE(InitFromStaticData(data_, &mgr_, &classify_, &err)) << err;
  }

  std::vector<Choice> Classified(TBLOB *blob) {
    BLOB_CHOICE_LIST list;
    classify_.AdaptiveClassifier(blob, &list);
    return Choices(&list);
  }
  std::unique_ptr<TrainingSample> SampleOf(const TBLOB &blob) {
    INT_FX_RESULT_STRUCT fx;
    std::vector<INT_FEATURE_STRUCT> bl;
    return std::unique_ptr<TrainingSample>(BlobToTrainingSample(blob, false, &fx, &bl));
  }

  HeldBlob square_;
  HeldBlob ring_;
  HeldBlob bar_;
  std::vector<std::string> letters_;
  StaticData data_;
  ZorvdataManager mgr_;
  MatchClassify classify_;
};

TEST_F(StaticClassificationTest, EachBlobClassifiesAsTheClassBuiltAlongIt) {
  ASSERT_NE(classify_.StaticTemplates, nullptr);
  ASSERT_NE(classify_.static_shape_classifier_, nullptr);
  EXPECT_EQ(classify_.StaticTemplates->NumClasses, 7u);
  const struct {
    HeldBlob *blob;
    const char *expected;
  } cases[] = {{&square_, "a"}, {&ring_, "b"}, {&bar_, "c"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    std::vector<Choice> choices = Classified(c.blob->blob.get());
    ASSERT_FALSE(choices.empty());
    EXPECT_EQ(choices[0].id, classify_.Id(c.expected));
    EXPECT_EQ(choices[0].kind, CLASSIFIER_STATIC);
    EXPECT_LT(choices[0].certainty, 0.0f);
    EXPECT_GT(choices[0].certainty, -3.0f);
    for (size_t i = 1; i < choices.size(); ++i) {
      EXPECT_GE(choices[i].rating, choices[i - 1].rating);
    }
    EXPECT_FALSE(classify_.LooksLikeGarbage(c.blob->blob.get()));
  }
  // The answer carries the font of its configuration.
  BLOB_CHOICE_LIST list;
  classify_.AdaptiveClassifier(square_.blob.get(), &list);
  BLOB_CHOICE_IT it(&list);
  EXPECT_EQ(it.data()->fontinfo_id(), 0);
}

// Static answers are remembered per sample; a repeat, a changed
// parameter (the equation detector zeroes the multipliers for a while) and
// forgetting must all give what a fresh computation gives.
TEST_F(StaticClassificationTest, RememberedAnswersFollowTheParameters) {
  auto same = [](const std::vector<Choice> &a, const std::vector<Choice> &b) {
    if (a.size() != b.size()) {
      return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].id != b[i].id || a[i].rating != b[i].rating || a[i].certainty != b[i].certainty ||
          a[i].kind != b[i].kind) {
        return false;
      }
    }
    return true;
  };
  std::vector<Choice> usual = Classified(ring_.blob.get());
  ASSERT_FALSE(usual.empty());
  EXPECT_TRUE(same(Classified(ring_.blob.get()), usual));

  classify_.classify_integer_matcher_multiplier.set_value(0);
  classify_.classify_class_pruner_multiplier.set_value(0);
  std::vector<Choice> zeroed = Classified(ring_.blob.get());
  classify_.ForgetStaticResults();
  std::vector<Choice> fresh = Classified(ring_.blob.get());
  EXPECT_TRUE(same(zeroed, fresh));
  // Otherwise the case would show nothing.
  EXPECT_FALSE(same(zeroed, usual));

  classify_.classify_integer_matcher_multiplier.set_value(10);
  classify_.classify_class_pruner_multiplier.set_value(15);
  EXPECT_TRUE(same(Classified(ring_.blob.get()), usual));
}

// A remembered answer is the computed one whole, fonts included, however
// often it is asked for; and the first answer, from which it is remembered,
// is whole too.
TEST_F(StaticClassificationTest, RememberedAnswersKeepTheirFonts) {
  auto described = [this](TBLOB *blob) {
    BLOB_CHOICE_LIST list;
    classify_.AdaptiveClassifier(blob, &list);
    std::vector<std::string> lines;
    BLOB_CHOICE_IT it(&list);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      const BLOB_CHOICE *choice = it.data();
      std::string line = std::to_string(choice->unichar_id()) + " " +
                         std::to_string(choice->rating()) + " " +
                         std::to_string(choice->certainty()) + " " +
                         std::to_string(choice->fontinfo_id()) + " fonts";
      for (const ScoredFont &font : choice->fonts()) {
        line += " " + std::to_string(font.fontinfo_id) + ":" + std::to_string(font.score);
      }
      lines.push_back(line);
    }
    return lines;
  };
  int fonts = 0;
  for (HeldBlob *held : {&square_, &ring_, &bar_}) {
    classify_.ForgetStaticResults();
    const std::vector<std::string> first = described(held->blob.get());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(described(held->blob.get()), first);
    EXPECT_EQ(described(held->blob.get()), first);
    for (const std::string &line : first) {
      fonts += line.find("fonts ") != std::string::npos;
    }
  }
  // Otherwise the case would show nothing.
  EXPECT_GT(fonts, 0);
}

TEST_F(StaticClassificationTest, PrunerOnlyAndAClassToKeep) {
  std::unique_ptr<TrainingSample> sample = SampleOf(*square_.blob);
  ASSERT_NE(sample, nullptr);
  std::vector<UnicharRating> full;
  classify_.CharNormTrainingSample(false, -1, *sample, &full);
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full[0].unichar_id, classify_.Id("a"));
  for (size_t i = 1; i < full.size(); ++i) {
    EXPECT_GE(full[i - 1].rating, full[i].rating);
  }

  std::vector<UnicharRating> pruned;
  classify_.CharNormTrainingSample(true, -1, *sample, &pruned);
  ASSERT_FALSE(pruned.empty());
  EXPECT_EQ(pruned[0].unichar_id, classify_.Id("a"));
  for (const UnicharRating &r : pruned) {
    EXPECT_TRUE(r.fonts.empty());
    EXPECT_LE(r.rating, 1.0f);
  }
  // Keeping c: only c is matched, and with pruner only it takes the best
  // class's pruner rating.
  std::vector<UnicharRating> kept;
  classify_.CharNormTrainingSample(true, classify_.Id("c"), *sample, &kept);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].unichar_id, classify_.Id("c"));
  EXPECT_FLOAT_EQ(kept[0].rating, pruned[0].rating);
  classify_.CharNormTrainingSample(false, classify_.Id("c"), *sample, &kept);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].unichar_id, classify_.Id("c"));
}

TEST_F(StaticClassificationTest, TheAdapterRaisesTheDebugLevelsOnlyForTheCall) {
  std::unique_ptr<TrainingSample> sample = SampleOf(*square_.blob);
  std::vector<UnicharRating> results;
  testing::internal::CaptureStderr();
  classify_.static_shape_classifier_->UnicharClassifySample(*sample, nullptr, 0, -1, &results);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("%(CP"), std::string::npos);
  testing::internal::CaptureStderr();
  int count =
      classify_.static_shape_classifier_->UnicharClassifySample(*sample, nullptr, 1, -1, &results);
  std::string debug = testing::internal::GetCapturedStderr();
  EXPECT_NE(debug.find("%(CP"), std::string::npos);
  EXPECT_EQ(count, static_cast<int>(results.size()));
  EXPECT_EQ(classify_.matcher_debug_level, 0);
  EXPECT_EQ(classify_.matcher_debug_flags, 0);
  EXPECT_EQ(classify_.classify_debug_level, 0);
}

TEST_F(StaticClassificationTest, AdaptedAnswersAndTheAmbiguityMatcher) {
  // The adapted templates know the square as "a", confused once with "c".
  AddLearnedConfig(&classify_, classify_.AdaptedTemplates.get(), classify_.Id("a"),
                   ProtosAlong(BlFeatures(*square_.blob)), true, 0, {classify_.Id("c")});
  ASSERT_EQ(classify_.AdaptedTemplates->PermClassCount, 1);
  std::vector<Choice> choices = Classified(square_.blob.get());
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(choices[0].id, classify_.Id("a"));
  bool adapted_a = false;
  for (const Choice &c : choices) {
    adapted_a |= c.id == classify_.Id("a") && c.kind == CLASSIFIER_ADAPTED;
  }
  EXPECT_TRUE(adapted_a);

  // A reliable adapted answer skips the static matcher; its ambiguities
  // are checked against the static templates instead.
  ScopedSetting<DoubleParam> reliable(classify_.matcher_reliable_adaptive_result, 1.0);
  ScopedSetting<DoubleParam> pad(classify_.matcher_bad_match_pad, 1.0);
  choices = Classified(square_.blob.get());
  std::vector<int> ids;
  for (const Choice &c : choices) {
    ids.push_back(c.id);
    if (c.id == classify_.Id("c")) {
      EXPECT_EQ(c.kind, CLASSIFIER_STATIC);
    }
    if (c.id == classify_.Id("a")) {
      EXPECT_EQ(c.kind, CLASSIFIER_ADAPTED);
    }
  }
  EXPECT_NE(std::find(ids.begin(), ids.end(), classify_.Id("c")), ids.end());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), classify_.Id("b")), ids.end());

  // Character-normalised matching alone ignores the adapted templates.
  ScopedSetting<BoolParam> cn_only(classify_.zorv_cn_matching, true);
  for (const Choice &c : Classified(square_.blob.get())) {
    EXPECT_EQ(c.kind, CLASSIFIER_STATIC);
  }
}

// A pre-adapted file carries font tables of its own, which replace the
// classifier's as it is read. One saved by another set-up (here, one that
// had no language data, so no font sets) would leave the static classes
// naming font sets that no longer exist: such a file is refused, and the
// static data keeps its tables and still classifies.
TEST_F(StaticClassificationTest, PreAdaptedTemplatesWhoseFontsDisagreeAreRefused) {
  // Runs step with both output streams captured; returns what they got.
  auto quietly = [](const std::function<void()> &step) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    step();
    std::string out = testing::internal::GetCapturedStdout();
    return out + testing::internal::GetCapturedStderr();
  };
  ScopedTempDir dir;
  MatchClassify other;
  other.UseCharset(letters_);
  other.image_file = dir.Path("page");
  ASSERT_TRUE(other.InitAdaptiveClassifier(nullptr));
  {
    ScopedSetting<BoolParam> save(other.classify_save_adapted_templates, true);
    quietly([&] { other.EndAdaptiveClassifier(); });
  }
  const int font_sets = classify_.fontset_table_.size();
  ASSERT_GT(font_sets, 0);

  classify_.image_file = dir.Path("page");
  ScopedSetting<BoolParam> use(classify_.classify_use_pre_adapted_templates, true);
  bool ok = false;
  std::string out = quietly([&] { ok = classify_.InitAdaptiveClassifier(&mgr_); });
  ASSERT_TRUE(ok) << out;
  EXPECT_NE(out.find("Refused the pre-adapted templates"), std::string::npos) << out;
  EXPECT_EQ(classify_.fontset_table_.size(), font_sets);
  ASSERT_NE(classify_.AdaptedTemplates, nullptr);
  EXPECT_EQ(classify_.AdaptedTemplates->NonEmptyClassCount, 0);
  std::vector<Choice> choices = Classified(square_.blob.get());
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(choices[0].id, classify_.Id("a"));

  // A file saved by this same set-up agrees and is taken.
  {
    ScopedSetting<BoolParam> save(classify_.classify_save_adapted_templates, true);
    out = quietly([&] { ok = classify_.InitAdaptiveClassifier(&mgr_); });
  }
  ASSERT_TRUE(ok) << out;
  out = quietly([&] { ok = classify_.InitAdaptiveClassifier(&mgr_); });
  ASSERT_TRUE(ok) << out;
  EXPECT_EQ(out.find("Refused"), std::string::npos) << out;
  EXPECT_NE(out.find("SUMMARY OF ADAPTED TEMPLATES"), std::string::npos) << out;
  EXPECT_EQ(classify_.fontset_table_.size(), font_sets);
  choices = Classified(square_.blob.get());
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(choices[0].id, classify_.Id("a"));
}

// Damaged adapted templates that still read are matched by the adapted,
// static and ambiguity matchers without reading outside any table.
TEST_F(StaticClassificationTest, DamagedAdaptedTemplatesEitherFailOrStillClassify) {
  AddLearnedConfig(&classify_, classify_.AdaptedTemplates.get(), classify_.Id("a"),
                   ProtosAlong(BlFeatures(*square_.blob)), true, 0, {classify_.Id("c")});
  AddLearnedConfig(&classify_, classify_.AdaptedTemplates.get(), classify_.Id("b"),
                   ProtosAlong(BlFeatures(*ring_.blob)), false, 0);
  const std::string valid = WrittenBytes([&](FILE *fp) {
    classify_.WriteAdaptedTemplates(fp, classify_.AdaptedTemplates.get());
    return true;
  });
  // Every matcher path: the adapted one always runs, and a reliable adapted
  // answer sends its ambiguities to the static templates.
  ScopedSetting<IntParam> min_classes(classify_.matcher_permanent_classes_min, 0);
  ScopedSetting<DoubleParam> reliable(classify_.matcher_reliable_adaptive_result, 1.0);
  HostileBytes hostile(55);
  int loaded = 0;
  auto load = [&](const std::string &bytes) {
    TFile fp;
    fp.Open(bytes.data(), bytes.size());
    testing::internal::CaptureStderr();
    ADAPT_TEMPLATES_STRUCT *read = classify_.ReadAdaptedTemplates(&fp);
    if (read != nullptr) {
      ++loaded;
      classify_.AdaptedTemplates.reset();
      classify_.AdaptedTemplates.reset(read);
      for (TBLOB *blob : {square_.blob.get(), ring_.blob.get(), bar_.blob.get()}) {
        EXPECT_FALSE(Classified(blob).empty());
      }
    }
    testing::internal::GetCapturedStderr();
  };
  // The fixed header (262152 bytes) is mostly ignored: damage what follows.
  const size_t header = 16 + 8 * MAX_NUM_CLASSES;
  ASSERT_GT(valid.size(), header);
  const std::string rest = valid.substr(header);
  for (size_t len = 0; len < rest.size(); len += 61) {
    load(valid.substr(0, header + len));
  }
  load(valid);
  for (int i = 0; i < 300; ++i) {
    load(valid.substr(0, header) + hostile.Mutate(rest));
  }
  EXPECT_GT(loaded, 1);
}

TEST_F(StaticClassificationTest, SpecklesAndBlobsWithoutFeatures) {
  const double certainty_scale = classify_.getDict().certainty_scale;
  // No features: no sample, so the length keeps its start value and the
  // speckle answer alone remains.
  TBLOB empty;
  std::vector<Choice> choices = Classified(&empty);
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].id, UNICHARSET::UNICHAR_SPACE);
  EXPECT_EQ(choices[0].kind, CLASSIFIER_SPECKLE);
  EXPECT_FLOAT_EQ(choices[0].rating, static_cast<float>(1.5 * INT32_MAX));
  EXPECT_FLOAT_EQ(choices[0].certainty, static_cast<float>(-certainty_scale));

  // A small blob is a large speckle: the speckle answer follows the others.
  HeldBlob dot = RectBlob(100, 0, 120, 20);
  choices = Classified(dot.blob.get());
  ASSERT_GE(choices.size(), 2u);
  EXPECT_EQ(choices.back().kind, CLASSIFIER_SPECKLE);
  EXPECT_NEAR(choices.back().rating, choices[choices.size() - 2].rating + 10.0, 1e-3);

  // Without static data the matchers give nothing: only the speckle.
  MatchClassify bare;
  bare.UseCharset(letters_);
  ASSERT_TRUE(bare.InitAdaptiveClassifier(nullptr));
  BLOB_CHOICE_LIST list;
  bare.AdaptiveClassifier(square_.blob.get(), &list);
  choices = Choices(&list);
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].kind, CLASSIFIER_SPECKLE);
  EXPECT_TRUE(bare.LooksLikeGarbage(square_.blob.get()));
}

TEST_F(StaticClassificationTest, TheDebugListingShowsEveryMatch) {
  ScopedSetting<IntParam> level(classify_.matcher_debug_level, 1);
  testing::internal::CaptureStderr();
  Classified(square_.blob.get());
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("AD Matches =  "), std::string::npos);
  EXPECT_NE(printed.find("Unichar-id=3, rating="), std::string::npos) << printed;
  EXPECT_NE(printed.find(", adapted=0, config="), std::string::npos);
}

} // namespace
} // namespace zorvangel
