// The language model over hand-built ratings matrices: the best path,
// its permuter and acceptable verdict without a dictionary, with one and
// with loaded weights, and the rules of the Viterbi step.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "blamer.h"
#include "lm_search_fixture.h"
#include "serialis.h"

namespace zorvangel {
namespace {

class SearchTest : public PathSearchTest {
 protected:
  void CatMatrix() {
    NewWord(3);
    Add(0, 0, "c", 1.0f, -0.5f);
    Add(1, 1, "b", 1.0f, -0.5f);
    Add(1, 1, "a", 1.2f, -0.6f);
    Add(2, 2, "t", 1.0f, -0.5f);
  }
  // Weights that score only the dictionary-short feature and the rating.
  void LoadWeights(float dict_short, float rating_per_char) {
    std::ostringstream text;
    for (int i = 0; i < PTRAIN_NUM_FEATURE_TYPES; ++i) {
      float w = i == PTRAIN_DICT_SHORT ? dict_short
                                       : (i == PTRAIN_RATING_PER_CHAR ? rating_per_char : 0.0f);
      text << kParamsTrainingFeatureTypeName[i] << ' ' << w << '\n';
    }
    std::string s = text.str();
    ParamsModel &weights = model().params_model;
    for (int pass = 0; pass < 2; ++pass) {
      TFile fp;
      fp.Open(s.data(), s.size());
      weights.SelectPass(pass);
      ASSERT_TRUE(weights.LoadFromFp("tst", &fp));
    }
    weights.SelectPass(0);
  }
};

TEST_F(SearchTest, WithoutADictionaryTheTopChoicesWin) {
  SetUpRecogniser(false);
  CatMatrix();
  Search();
  EXPECT_EQ(BestText(), "cbt");
  EXPECT_EQ(RawText(), "cbt");
  EXPECT_EQ(word_->best_choice->permuter(), PERM_TOP_CHOICE);
  // A word outside the dictionaries is never acceptable in pass 1.
  EXPECT_FALSE(model().AcceptableChoiceFound());
  ASSERT_NE(bundle_->best_entry, nullptr);
  EXPECT_TRUE(bundle_->improved);
  // Cost: three characters outside the dictionaries, consistent.
  EXPECT_FLOAT_EQ(word_->best_choice->rating(), 3.0f * (1.0f + 0.1f + 0.15f));
  EXPECT_FLOAT_EQ(word_->raw_choice->rating(), 3.0f);
  EXPECT_FLOAT_EQ(word_->best_choice->certainty(), -0.5f);
}

TEST_F(SearchTest, TheDictionaryPrefersAWordOverBetterRatings) {
  SetUpRecogniser(true);
  CatMatrix();
  Search();
  EXPECT_EQ(BestText(), "cat");
  EXPECT_EQ(word_->best_choice->permuter(), PERM_SYSTEM_DICT);
  EXPECT_FLOAT_EQ(word_->best_choice->rating(), 3.2f * 1.1f);
  // The raw choice goes by rating alone.
  EXPECT_EQ(RawText(), "cbt");
  EXPECT_TRUE(model().AcceptableChoiceFound());
  // A dictionary path leaves no hyphen state behind.
  EXPECT_FALSE(dict().has_hyphen_word());
}

TEST_F(SearchTest, LoadedWeightsDecideInsteadOfThePenalties) {
  SetUpRecogniser(true);
  // Rating per character only: the better-rated "cbt" wins.
  LoadWeights(0.0f, -100.0f);
  CatMatrix();
  Search();
  EXPECT_EQ(BestText(), "cbt");
  ViterbiStateEntry *best = bundle_->best_entry;
  ASSERT_NE(best, nullptr);
  float features[PTRAIN_NUM_FEATURE_TYPES];
  LanguageModel::ExtractFeaturesFromPath(*best, features);
  EXPECT_FLOAT_EQ(best->cost,
                  model().params_model.ComputeCost(features) * best->outline_length_sum);
  // The penalties play no part.
  model().language_model_penalty_non_dict_word.set_value(50.0);
  CatMatrix();
  Search();
  EXPECT_EQ(BestText(), "cbt");
  model().language_model_penalty_non_dict_word.set_value(0.15);

  // A strong dictionary weight: the word wins, as cheaply as allowed.
  LoadWeights(1.0e6f, -100.0f);
  CatMatrix();
  Search();
  EXPECT_EQ(BestText(), "cat");
  EXPECT_EQ(word_->best_choice->permuter(), PERM_SYSTEM_DICT);
  EXPECT_FLOAT_EQ(bundle_->best_entry->cost, 0.001f * bundle_->best_entry->outline_length_sum);
}

TEST_F(SearchTest, JoinedChunksMakeOneCharacter) {
  SetUpRecogniser(true);
  // Six chunks: (0..1) c, (2..2) a, (3..5) t; and single-chunk rubbish.
  NewWord(6);
  Add(0, 1, "c", 1.0f, -0.5f);
  Add(2, 2, "a", 1.0f, -0.5f);
  Add(3, 5, "t", 1.0f, -0.5f);
  for (int i = 0; i < 6; ++i) {
    Add(i, i, "x", 3.0f, -4.0f);
  }
  Search();
  ASSERT_EQ(BestText(), "cat");
  const WERD_CHOICE &best = *word_->best_choice;
  EXPECT_EQ(best.state(0), 2);
  EXPECT_EQ(best.state(1), 1);
  EXPECT_EQ(best.state(2), 3);
  EXPECT_TRUE(model().AcceptableChoiceFound());
}

TEST_F(SearchTest, CompoundsNeedAWholeFirstWordOfEnoughLetters) {
  SetUpRecogniser(true);
  struct Case {
    const char *text;
    int permuter; // of the best choice
  };
  const Case cases[] = {
      {"cat-the", PERM_COMPOUND}, // a hyphen after a whole word of three
      {"cat-of", PERM_COMPOUND},
      {"co-op", PERM_TOP_CHOICE},      // two letters are too few, though the word is known
      {"cat-the-of", PERM_TOP_CHOICE}, // one marker per word
      {"ca-the", PERM_TOP_CHOICE},     // "ca" is no word
  };
  for (const Case &c : cases) {
    Spell(c.text, 1.0f, -0.5f);
    Search();
    ASSERT_NE(word_->best_choice, nullptr) << c.text;
    EXPECT_EQ(BestText(), c.text);
    EXPECT_EQ(word_->best_choice->permuter(), c.permuter) << c.text;
  }
}

TEST_F(SearchTest, AHyphenEndingTheLastWordOfALineIsKeptForTheNextLine) {
  SetUpRecogniser(true);
  dict().reset_hyphen_vars(true); // this word is the last of its line
  Spell("ca-", 1.0f, -0.5f);
  Search();
  EXPECT_EQ(BestText(), "ca-");
  EXPECT_EQ(word_->best_choice->permuter(), PERM_COMPOUND);
  EXPECT_TRUE(dict().has_hyphen_word());

  // The next line's first word goes on from "ca": "t" ends the word "cat".
  dict().reset_hyphen_vars(false);
  ASSERT_TRUE(dict().continues_hyphen_word());
  Spell("t", 1.0f, -0.5f);
  Search();
  EXPECT_EQ(BestText(), "t");
  EXPECT_EQ(word_->best_choice->permuter(), PERM_COMPOUND);
  // A new best dictionary choice that does not end in a hyphen resets it.
  EXPECT_FALSE(dict().has_hyphen_word());

  // Outside the dictionaries the hyphen state is left alone.
  dict().reset_hyphen_vars(true);
  Spell("ca-", 1.0f, -0.5f);
  Search();
  ASSERT_TRUE(dict().has_hyphen_word());
  dict().reset_hyphen_vars(false);
  Spell("xq", 1.0f, -0.5f);
  Search();
  EXPECT_EQ(word_->best_choice->permuter(), PERM_TOP_CHOICE);
  EXPECT_TRUE(dict().has_hyphen_word());
}

TEST_F(SearchTest, AGuidedSearchOnlyRecordsPaths) {
  SetUpRecogniser(true);
  BlamerBundle blamer;
  blamer.correct_segmentation_cols() = {0, 1, 2};
  blamer.correct_segmentation_rows() = {0, 1, 2};
  blamer.set_guided_search_running(true);
  CatMatrix();
  Search(nullptr, &blamer);
  EXPECT_EQ(word_->best_choice, nullptr);
  EXPECT_EQ(word_->raw_choice, nullptr);
  EXPECT_EQ(bundle_->best_entry, nullptr);
  ASSERT_EQ(blamer.params_training_bundle().size(), 1u);
  const auto &hypotheses = blamer.params_training_bundle()[0];
  ASSERT_GE(hypotheses.size(), 2u);
  bool saw_cat = false;
  for (const ParamsTrainingHypothesis &h : hypotheses) {
    if (h.str == "cat") {
      saw_cat = true;
      EXPECT_EQ(h.features[PTRAIN_DICT_SHORT], 1.0f);
    }
  }
  EXPECT_TRUE(saw_cat);
  // Both complete paths follow the correct cells: the best correct rating
  // is the better of the two rating sums.
  EXPECT_FLOAT_EQ(blamer.best_correct_segmentation_rating(), 3.0f);

  // Not guided: the choice is logged and the record told it was a
  // dictionary word with a top-choice flag (the x-height one).
  BlamerBundle plain;
  CatMatrix();
  Search(nullptr, &plain);
  EXPECT_EQ(BestText(), "cat");
  EXPECT_TRUE(plain.choice_is_dict_and_top());
}

TEST_F(SearchTest, ACostBeyondTheBadRatingIsDroppedAtTheWordEnd) {
  SetUpRecogniser(false);
  NewWord(2);
  Add(0, 0, "c", 1.0f, -0.5f);
  Add(1, 1, "a", 1.0e6f, -0.5f);
  Search();
  // The entry became the best choice, so it stays.
  EXPECT_EQ(BestText(), "ca");
  EXPECT_EQ(StateTexts(1).size(), 1u);

  // A second, cheaper path first: the expensive one is refused and dropped.
  NewWord(2);
  Add(0, 0, "c", 1.0f, -0.5f);
  Add(1, 1, "o", 1.0f, -0.5f);
  Add(1, 1, "a", 1.0e6f, -0.5f);
  Search();
  EXPECT_EQ(BestText(), "co");
  EXPECT_EQ(StateTexts(1), std::vector<std::string>({"co"}));
}

TEST_F(SearchTest, AFullStateTakesNoMoreEntries) {
  SetUpRecogniser(false);
  model().language_model_viterbi_list_max_size.set_value(1);
  NewWord(1);
  Add(0, 0, "c", 1.0f, -0.5f);
  Add(0, 0, "a", 0.5f, -0.5f);
  Search();
  EXPECT_EQ(StateTexts(0), std::vector<std::string>({"c"}));
  model().language_model_viterbi_list_max_size.set_value(500);
}

TEST_F(SearchTest, AWordDoesNotStartWithTheWeakerCaseForm) {
  SetUpRecogniser(false);
  NewWord(2);
  Add(0, 0, "O", 1.0f, -0.5f);
  Add(0, 0, "o", 1.1f, -0.5f);
  Add(1, 1, "f", 1.0f, -0.5f);
  Search();
  // The lower-case o is listed below its capital and sizes do not tell
  // them apart: it starts no path.
  EXPECT_EQ(StateTexts(0), std::vector<std::string>({"O"}));
  ASSERT_NE(LastEntry(), nullptr);
  // A capital at the start carries the lower-case flag too.
  ViterbiStateEntry_IT it(&bundle_->beam[0]->viterbi_state_entries);
  EXPECT_TRUE(it.data()->top_choice_flags & kTopLowerFlag);
}

TEST_F(SearchTest, LettersAndDigitsBindToTheirOwnKindWhenBothAreAround) {
  SetUpRecogniser(false);
  NewWord(2);
  Add(0, 0, "l", 1.0f, -0.5f);
  Add(0, 0, "1", 1.1f, -0.5f);
  Add(1, 1, "0", 1.0f, -0.5f);
  Add(1, 1, "o", 1.1f, -0.5f);
  Search();
  std::vector<std::string> texts = StateTexts(1);
  for (const std::string &t : texts) {
    bool first_digit = t[0] >= '0' && t[0] <= '9';
    bool second_digit = t[1] >= '0' && t[1] <= '9';
    EXPECT_EQ(first_digit, second_digit) << t;
  }
  EXPECT_FALSE(texts.empty());
}

TEST_F(SearchTest, EqualCostsListTheNewestFirstWithoutTheOldersFlags) {
  SetUpRecogniser(false);
  NewWord(1);
  BLOB_CHOICE *c = Add(0, 0, "c", 1.0f, -0.5f);
  BLOB_CHOICE *e = Add(0, 0, "e", 1.0f, -0.5f);
  model().InitForWord(nullptr, false, 2.0f, -13.3f);
  bundle_ = std::make_unique<BestChoiceBundle>(1);
  LanguageModelState *state = bundle_->beam[0].get();
  ASSERT_TRUE(model().AddViterbiStateEntry(kTopRatingFlag | kXheightConsistentFlag, 1.0f, false, 0,
                                           0, c, state, nullptr, nullptr, word_.get(),
                                           bundle_.get(), nullptr));
  // The same cost with the same flags: every flag is stripped, and the
  // entry, liked by nothing, is not kept.
  EXPECT_FALSE(model().AddViterbiStateEntry(kTopRatingFlag | kXheightConsistentFlag, 1.0f, false, 0,
                                            0, e, state, nullptr, nullptr, word_.get(),
                                            bundle_.get(), nullptr));
  // With a flag the first lacks, it is kept, listed first.
  EXPECT_TRUE(model().AddViterbiStateEntry(kTopRatingFlag | kTopDigitFlag, 1.0f, false, 0, 0, e,
                                           state, nullptr, nullptr, word_.get(), bundle_.get(),
                                           nullptr));
  EXPECT_EQ(StateTexts(0), std::vector<std::string>({"e", "c"}));
  ViterbiStateEntry_IT it(&state->viterbi_state_entries);
  EXPECT_EQ(it.data()->top_choice_flags, kTopDigitFlag);
  // Without flags and without a dictionary, nothing is made at all.
  EXPECT_FALSE(model().AddViterbiStateEntry(0, 1.0f, false, 0, 0, e, state, nullptr, nullptr,
                                            word_.get(), bundle_.get(), nullptr));
  EXPECT_EQ(state->viterbi_state_entries_length, 2);
}

TEST_F(SearchTest, PrunableParentsAreFollowedUpToTheBudget) {
  SetUpRecogniser(true);
  // Ten digits, each a number path (prunable), then one more digit.
  NewWord(2);
  for (int i = 0; i < 10; ++i) {
    Add(0, 0, std::to_string(i).c_str(), 1.0f + i * 0.01f, -0.5f);
  }
  Add(1, 1, "5", 1.0f, -0.5f);
  model().language_model_viterbi_list_max_num_prunable.set_value(100);
  Search();
  size_t all = StateTexts(1).size();
  EXPECT_EQ(all, 10u);
  model().language_model_viterbi_list_max_num_prunable.set_value(2);
  Search();
  size_t capped = StateTexts(1).size();
  model().language_model_viterbi_list_max_num_prunable.set_value(10);
  // The first parent holds the flags and is never counted; two more follow.
  EXPECT_EQ(capped, 3u);
}

} // namespace
} // namespace zorvangel
