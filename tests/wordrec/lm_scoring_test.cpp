// The language model's components and path judgement: the certainty
// normaliser and the character n-gram, the consistency of case, script,
// character type, punctuation, font and spacing, and the path cost.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lm_search_fixture.h"

namespace zorvangel {
namespace {

class ScoringTest : public PathSearchTest {
 protected:
  // The consistency record of the path spelling text, one chunk a letter.
  LMConsistencyInfo PathConsistency(const char *text) {
    Spell(text, 1.0f, -0.5f);
    Search();
    ViterbiStateEntry *last = LastEntry();
    EXPECT_NE(last, nullptr) << text;
    return last != nullptr ? last->consistency : LMConsistencyInfo(nullptr);
  }
};

TEST_F(ScoringTest, DenominatorOfACell) {
  SetUpRecogniser(false);
  BLOB_CHOICE_LIST empty;
  EXPECT_EQ(model().ComputeDenom(&empty), 1.0f);
  NewWord(1);
  Add(0, 0, "a", 1.0f, -2.0f);
  Add(0, 0, "o", 1.0f, -2.0f);
  Add(0, 0, "e", 1.0f, -2.0f);
  int missing = wordrec_.unicharset.size() - 3;
  EXPECT_FLOAT_EQ(model().ComputeDenom(word_->ratings->get(0, 0)), 1.5f + missing * 0.025f);

  // The sigmoid form.
  EXPECT_FLOAT_EQ(model().CertaintyProbability(-20.0f), 0.05f);
  model().language_model_use_sigmoidal_certainty.set_value(true);
  EXPECT_FLOAT_EQ(model().CertaintyProbability(-20.0f),
                  static_cast<float>(1.0 / (1.0 + exp(10.0))));
  model().language_model_use_sigmoidal_certainty.set_value(false);
}

// The normalised-form table InitForWord fills answers as the character set
// does, for ids in and out of the set and every target, also for a
// character whose normalised form is two ids or none; before any word, and
// for each word after the set has changed.
TEST_F(ScoringTest, NormedFormTableAgreesWithTheCharacterSet) {
  SetUpRecogniser(false);
  UNICHARSET &set = wordrec_.unicharset;
  const int size = set.size();
  auto agree = [&](const char *when) {
    for (int id = -2; id < size + 2; ++id) {
      for (int target = -2; target < size + 2; ++target) {
        ASSERT_EQ(model().NormedIs(id, target), model().NormedIsPlain(id, target))
            << when << ": id " << id << " target " << target;
      }
      ASSERT_FALSE(model().NormedIs(id, LanguageModel::kNoSingleNormed)) << when;
    }
  };
  agree("before any word");
  model().InitForWord(nullptr, false, 2.0f, -13.3f);
  agree("after a first word");
  // Between words, a hyphen that normalises to a dash, a ligature to two letters, and a
  // character with no normalised form at all.
  set.set_normed(Id("-"), "a");
  set.set_normed_ids(Id("-"));
  set.set_normed(Id("b"), "ab");
  set.set_normed_ids(Id("b"));
  set.set_normed(Id("c"), "");
  set.set_normed_ids(Id("c"));
  ASSERT_EQ(set.normed_ids(Id("b")).size(), 2u);
  model().InitForWord(nullptr, false, 2.0f, -13.3f);
  agree("after the next InitForWord");
  EXPECT_TRUE(model().NormedIs(Id("-"), Id("a")));
  EXPECT_FALSE(model().NormedIs(Id("b"), Id("a")));
  EXPECT_FALSE(model().NormedIs(Id("c"), Id("c")));
  EXPECT_TRUE(model().NormedIs(Id("d"), Id("d")));
  // A character added while the word is searched is read from the set.
  set.unichar_insert("~");
  ASSERT_EQ(Id("~"), size);
  set.set_normed(Id("~"), "~");
  set.set_normed_ids(Id("~"));
  agree("after an insertion");
  EXPECT_TRUE(model().NormedIs(Id("~"), Id("~")));
}

TEST_F(ScoringTest, TheDefaultProbabilityHookPrunesEveryNgramPath) {
  SetUpRecogniser(false);
  model().language_model_ngram_on.set_value(true);
  model().InitForWord(nullptr, false, 2.0f, -13.3f);
  // Outline length 16 equals the rating factor, so the cost is unscaled.
  LMNgramInfo *info = model().GenerateNgramInfo("a", -1.0f, 1.0f, 0, 0, 16.0f, nullptr);
  float floor_cost = static_cast<float>(-log2(static_cast<float>(0.000001)));
  EXPECT_TRUE(info->pruned);
  EXPECT_FLOAT_EQ(info->ngram_cost, floor_cost);
  EXPECT_NEAR(info->ngram_cost, 19.93f, 0.01f);
  EXPECT_FLOAT_EQ(info->ngram_cl_cost, floor_cost * 0.03f);
  EXPECT_EQ(info->context, " a");
  EXPECT_EQ(info->context_length, 2);
  delete info;

  // A path outside the dictionaries, n-gram pruned: its word is a top
  // choice, not an n-gram word, and its cost is the n-gram cost.
  Spell("xq", 1.0f, -0.5f);
  Search();
  ASSERT_NE(word_->best_choice, nullptr);
  EXPECT_EQ(word_->best_choice->permuter(), PERM_TOP_CHOICE);
  ViterbiStateEntry *last = LastEntry();
  ASSERT_NE(last->ngram_info, nullptr);
  EXPECT_FLOAT_EQ(last->cost, (1.0f + 0.1f + 0.15f) * last->ngram_info->ngram_cl_cost);
  model().language_model_ngram_on.set_value(false);
}

TEST_F(ScoringTest, NgramContextKeepsAtMostTheOrder) {
  SetUpRecogniser(false);
  model().language_model_ngram_on.set_value(true);
  model().prev_word_context = "abcdefg";
  model().prev_word_context_length = 7;
  LMNgramInfo *first = model().GenerateNgramInfo("h", -1.0f, 1.0f, 0, 0, 16.0f, nullptr);
  EXPECT_EQ(first->context, "abcdefgh");
  EXPECT_EQ(first->context_length, 8);

  NewWord(1);
  BLOB_CHOICE *h = Add(0, 0, "h", 1.0f, -1.0f);
  LMConsistencyInfo fresh(nullptr);
  ViterbiStateEntry parent(nullptr, h, 0.0f, 16.0f, fresh, AssociateStats(), 0, nullptr, first,
                           nullptr);
  LMNgramInfo *second = model().GenerateNgramInfo("i", -1.0f, 1.0f, 1, 1, 16.0f, &parent);
  EXPECT_EQ(second->context, "bcdefghi");
  EXPECT_EQ(second->context_length, 8);
  EXPECT_FLOAT_EQ(second->ngram_cost, 2 * first->ngram_cost);
  EXPECT_FLOAT_EQ(second->ngram_cl_cost, 2 * first->ngram_cl_cost);
  EXPECT_TRUE(second->pruned);
  delete second;
  model().language_model_ngram_on.set_value(false);
}

TEST_F(ScoringTest, AUnicharOfTwoCharactersCountsTwice) {
  SetUpRecogniser(false);
  int count = 0;
  bool small = false;
  float ngram_cost = 0.0f;
  model().ComputeNgramCost("fi", -1.0f, 1.0f, " ", &count, &small, &ngram_cost);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(small);
  model().language_model_ngram_use_only_first_uft8_step.set_value(true);
  count = 0;
  model().ComputeNgramCost("fi", -1.0f, 1.0f, " ", &count, &small, &ngram_cost);
  EXPECT_EQ(count, 1);
  model().language_model_ngram_use_only_first_uft8_step.set_value(false);
}

TEST_F(ScoringTest, CaseCountsOutOfPlaceCapitals) {
  SetUpRecogniser(true);
  struct Case {
    const char *text;
    int bad_case;
  };
  const Case cases[] = {
      {"Ab", 0},                   // a capital at the start is not counted
      {"aB", 1},                   // one out of place, one lower-case letter
      {"ABC", 0},                  // two counted, but no lower-case letter
      {"abC", 1}, {"abcd-Efg", 0}, // each part of a compound alone
  };
  for (const Case &c : cases) {
    EXPECT_EQ(PathConsistency(c.text).NumBadCase(), c.bad_case) << c.text;
  }
}

TEST_F(ScoringTest, CharacterTypesAndPunctuationPatterns) {
  SetUpRecogniser(true);
  EXPECT_EQ(PathConsistency("ab1").NumBadCharType(), 1); // min(letters, digits)
  EXPECT_EQ(PathConsistency("a\\").NumBadCharType(), 1); // neither letter, digit nor punctuation
  EXPECT_EQ(PathConsistency("xq").NumBadCharType(), 0);
  // The punctuation automaton knows "(word)" and "word." but not "word(".
  EXPECT_EQ(PathConsistency("(xq)").NumBadPunc(), 0);
  EXPECT_EQ(PathConsistency("xq.").NumBadPunc(), 0);
  LMConsistencyInfo bad = PathConsistency("xq(");
  EXPECT_TRUE(bad.punc_invalid);
  EXPECT_EQ(bad.NumBadPunc(), 1);
  // The dictionary's letter test walks the same patterns.
  Spell("(cat)", 1.0f, -0.5f);
  Search();
  EXPECT_EQ(word_->best_choice->permuter(), PERM_SYSTEM_DICT);
}

TEST_F(ScoringTest, ScriptsMixOnlyWhereTheyDiffer) {
  UNICHARSET &set = wordrec_.unicharset;
  FillCharset(&set);
  set.unichar_insert("\xe4\xb8\xad"); // Han
  set.unichar_insert("\xe3\x81\x82"); // Hiragana
  for (int id = 0; id < set.size(); ++id) {
    const char *text = set.id_to_unichar(id);
    if (set.get_isalpha(id)) {
      set.set_script(id, "Latin");
    } else if (strcmp(text, "\xe4\xb8\xad") == 0) {
      set.set_script(id, "Han");
      set.set_isalpha(id, true);
    } else if (strcmp(text, "\xe3\x81\x82") == 0) {
      set.set_script(id, "Hiragana");
      set.set_isalpha(id, true);
    } else {
      set.set_script(id, "Common");
    }
    set.set_normed(id, text);
    set.set_normed_ids(id);
  }
  set.post_load_setup();
  SetUpRecogniser(false);
  auto path = [&](const std::vector<const char *> &chars) {
    NewWord(static_cast<int>(chars.size()));
    for (size_t i = 0; i < chars.size(); ++i) {
      Add(static_cast<int>(i), static_cast<int>(i), chars[i], 1.0f, -0.5f);
    }
    Search();
    return LastEntry()->consistency;
  };
  EXPECT_FALSE(path({"\xe4\xb8\xad", "\xe3\x81\x82"}).script_mismatch);
  EXPECT_TRUE(path({"\xe4\xb8\xad", "a"}).script_mismatch);
  LMConsistencyInfo latin_digit = path({"a", "1"});
  EXPECT_FALSE(latin_digit.script_mismatch);
  EXPECT_EQ(latin_digit.script_id, set.latin_sid());
}

// Fonts with spacing: font 0 expects a gap of 10 between a and b (5 after
// a, 5 before b) and 3 between b and a by kerning; font 1 expects 20.
class SpacingTest : public ScoringTest {
 protected:
  void SetUp() override {
    SetUpRecogniser(false);
    AddFont("serif", 5, 5, 3);
    AddFont("sans", 10, 10, -1);
  }
  void AddFont(const char *name, int before, int after, int kerned_ba) {
    const UNICHARSET &set = wordrec_.unicharset;
    FontInfo font;
    font.name = new char[strlen(name) + 1];
    strcpy(font.name, name);
    font.reserve_spacing(set.size());
    for (const char *text : {"a", "b"}) {
      auto *entry = new SpacingEntry;
      entry->gap_before = static_cast<int16_t>(before);
      entry->gap_after = static_cast<int16_t>(after);
      if (kerned_ba >= 0 && strcmp(text, "b") == 0) {
        entry->kerned_ids.push_back(set.unichar_to_id("a"));
        entry->kerned_gaps.push_back(static_cast<int16_t>(kerned_ba));
      }
      font.set_spacing(set.unichar_to_id(text), entry);
    }
    wordrec_.get_fontinfo_table().push_back(font);
  }
  // The path "ab" with the given font ids per character (-1: none) and the
  // actual gap between the two blobs.
  LMConsistencyInfo Path(std::vector<int> fonts_a, std::vector<int> fonts_b, int gap,
                         const char *text = "ab") {
    NewWord(2);
    word_->blob_widths = {20, 20};
    word_->blob_gaps = {gap};
    BLOB_CHOICE *first = Add(0, 0, std::string(1, text[0]).c_str(), 1.0f, -0.5f);
    BLOB_CHOICE *second = Add(1, 1, std::string(1, text[1]).c_str(), 1.0f, -0.5f);
    auto fonts = [](const std::vector<int> &ids) {
      std::vector<ScoredFont> scored;
      uint16_t score = 1000;
      for (int id : ids) {
        scored.emplace_back(id, score--);
      }
      return scored;
    };
    first->assign_fonts(fonts(fonts_a));
    second->assign_fonts(fonts(fonts_b));
    Search();
    return LastEntry()->consistency;
  }
};

TEST_F(SpacingTest, ACommonFontJudgesTheGap) {
  struct Case {
    int gap;
    int bad;
  };
  // Expected 10: a ratio above 2 or an actual gap of 0 is bad.
  const Case cases[] = {{4, 1}, {5, 0}, {6, 0}, {0, 1}, {-3, 1}};
  for (const Case &c : cases) {
    LMConsistencyInfo info = Path({0}, {0, 1}, c.gap);
    EXPECT_FALSE(info.font_mismatch);
    EXPECT_EQ(info.NumBadSpacing(), c.bad) << c.gap;
  }
  // Kerning: b then a expects 3.
  EXPECT_EQ(Path({0}, {0}, 3, "ba").NumBadSpacing(), 0);
  EXPECT_EQ(Path({0}, {0}, 1, "ba").NumBadSpacing(), 1);
}

TEST_F(SpacingTest, WithoutACommonFontTheGapsAreAveraged) {
  // Fonts 0 and 1 expect 10 and 20: the average 15 against 7 is too much.
  LMConsistencyInfo info = Path({0}, {1}, 7);
  EXPECT_TRUE(info.font_mismatch);
  EXPECT_EQ(info.NumBadSpacing(), 1);
  EXPECT_EQ(Path({0}, {1}, 8).NumBadSpacing(), 0);
  // No font ids at all: no common font, nothing to average.
  LMConsistencyInfo none = Path({}, {}, 0);
  EXPECT_TRUE(none.font_mismatch);
  EXPECT_EQ(none.NumBadSpacing(), 0);
  // The penalty for fonts is 0 by default, so the mismatch costs nothing.
  ViterbiStateEntry *last = LastEntry();
  EXPECT_FLOAT_EQ(last->cost, 2.0f * (1.0f + 0.1f + 0.15f));
}

TEST_F(SpacingTest, FontIdsBeyondTheTableGiveNoGapAndAreNeverRead) {
  model().language_model_debug_level.set_value(2);
  testing::internal::CaptureStderr();
  // A common font the table does not hold: no gap, nothing judged.
  LMConsistencyInfo common = Path({7}, {7}, 0);
  // Beyond the table on one side: only font 0's gap is averaged.
  LMConsistencyInfo mixed = Path({7}, {0}, 4);
  std::string err = testing::internal::GetCapturedStderr();
  model().language_model_debug_level.set_value(0);
  EXPECT_FALSE(common.font_mismatch);
  EXPECT_EQ(common.NumBadSpacing(), 0);
  EXPECT_TRUE(mixed.font_mismatch);
  EXPECT_EQ(mixed.NumBadSpacing(), 1); // 10 against 4
  EXPECT_NE(err.find("pfont  pfont  font  font2  common (7)"), std::string::npos) << err;
  EXPECT_NE(err.find("pfont  pfont  font serif font2  common (-1)"), std::string::npos) << err;
}

TEST_F(SpacingTest, NothingIsJudgedWithoutWidthsOrFonts) {
  NewWord(2);
  BLOB_CHOICE *first = Add(0, 0, "a", 1.0f, -0.5f);
  BLOB_CHOICE *second = Add(1, 1, "b", 1.0f, -0.5f);
  first->assign_fonts({ScoredFont(0, 10)});
  second->assign_fonts({ScoredFont(1, 10)});
  Search();
  // Without blob widths neither the font nor the spacing is judged.
  EXPECT_FALSE(LastEntry()->consistency.font_mismatch);
  EXPECT_EQ(LastEntry()->consistency.NumBadSpacing(), 0);
}

TEST_F(ScoringTest, NoFontTableNoFontJudgement) {
  SetUpRecogniser(false);
  NewWord(2);
  word_->blob_widths = {20, 20};
  word_->blob_gaps = {0};
  Add(0, 0, "a", 1.0f, -0.5f);
  Add(1, 1, "b", 1.0f, -0.5f);
  Search();
  EXPECT_FALSE(LastEntry()->consistency.font_mismatch);
  EXPECT_EQ(LastEntry()->consistency.NumBadSpacing(), 0);
}

TEST_F(ScoringTest, HandSetPenaltiesByPathKind) {
  SetUpRecogniser(true);
  // Five letters outside the dictionaries: 1 + 0.1 + 0.15 + 2 x 0.01.
  Spell("xqzvw", 1.0f, -0.5f);
  Search();
  EXPECT_FLOAT_EQ(LastEntry()->cost, 5.0f * 1.27f);
  // A system dictionary word: 1.1.
  Spell("cat", 1.0f, -0.5f);
  Search();
  EXPECT_FLOAT_EQ(LastEntry()->cost, 3.0f * 1.1f);
  // Two bad-case problems outside the dictionaries: 0.1 + 0.01 more; a
  // character-type problem 0.3.
  Spell("aBC", 1.0f, -0.5f);
  Search();
  LMConsistencyInfo info = LastEntry()->consistency;
  ASSERT_EQ(info.NumBadCase(), 1);
  EXPECT_FLOAT_EQ(LastEntry()->cost, 3.0f * (1.25f + 0.1f));
  EXPECT_FLOAT_EQ(model().RepeatedPenalty(3, 0.1), 0.12f);
  EXPECT_EQ(model().RepeatedPenalty(0, 0.1), 0.0f);
}

TEST_F(ScoringTest, FeaturesOfAPath) {
  SetUpRecogniser(true);
  Spell("cat", 2.0f, -0.5f);
  Search();
  float features[PTRAIN_NUM_FEATURE_TYPES];
  LanguageModel::ExtractFeaturesFromPath(*LastEntry(), features);
  EXPECT_EQ(features[PTRAIN_DICT_SHORT], 1.0f);
  EXPECT_EQ(features[PTRAIN_DICT_MED], 0.0f);
  EXPECT_EQ(features[PTRAIN_NUM_BAD_CHAR_TYPE], 0.0f);
  EXPECT_EQ(features[PTRAIN_XHEIGHT_CONSISTENCY], XH_GOOD);
  EXPECT_FLOAT_EQ(features[PTRAIN_RATING_PER_CHAR],
                  LastEntry()->ratings_sum / LastEntry()->outline_length_sum);
  // Digits all through a number path; letters make it a number of another
  // kind; seven characters are long.
  Spell("27", 1.0f, -0.5f);
  Search();
  LanguageModel::ExtractFeaturesFromPath(*LastEntry(), features);
  EXPECT_EQ(features[PTRAIN_DIGITS_SHORT], 1.0f);
  Spell("xqzvwab", 1.0f, -0.5f);
  Search();
  LanguageModel::ExtractFeaturesFromPath(*LastEntry(), features);
  for (int f = 0; f < PTRAIN_SHAPE_COST_PER_CHAR; ++f) {
    EXPECT_EQ(features[f], 0.0f) << f;
  }
}

TEST_F(ScoringTest, AnInconsistentXHeightWidensTheWordsRange) {
  SetUpRecogniser(false);
  NewWord(2);
  Add(0, 0, "x", 1.0f, -0.5f, 0.0f, 100.0f, 120.0f);
  Add(1, 1, "q", 1.0f, -0.5f, 0.0f, 130.0f, 140.0f);
  Search();
  ViterbiStateEntry *last = LastEntry();
  // The x-height flag is gone, but the rating flag keeps the path.
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->consistency.xheight_verdict, XH_INCONSISTENT);
  WERD_CHOICE *word = model().ConstructWord(last, word_.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(word->min_x_height(), 0.0f);
  EXPECT_EQ(word->max_x_height(), 32767.0f);
  delete word;
}

} // namespace
} // namespace zorvangel
