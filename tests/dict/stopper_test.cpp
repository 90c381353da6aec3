// The stopper's acceptance tests and ambiguity check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "dict.h"
#include "dict_fixtures.h"
#include "matrix.h"
#include "pageres.h"

namespace zorvangel {
namespace {

class StopperTest : public testing::Test {
 protected:
  void SetUp() override {
    FillCharset(&ccutil_.unicharset);
    ccutil_.language = "tst";
    set_ = &ccutil_.unicharset;
  }
  void TearDown() override { FreeMatrix(); }

  void Load(const std::vector<std::string> &words, const std::string &ambigs = "") {
    if (!ambigs.empty()) {
      UNICHARSET encoder = *set_;
      ccutil_.unichar_ambigs.InitUnicharAmbigs(*set_, false);
      TFile file;
      file.Open(ambigs.data(), ambigs.size());
      ASSERT_TRUE(ccutil_.unichar_ambigs.LoadUnicharAmbigs(encoder, &file, 0, false, set_));
    }
    MakeContainer(&mgr_, "mem", {{ZORV_WORD_DAWG, DawgBytes(*PackWords(words, *set_))}});
    dict_ = std::make_unique<Dict>(&ccutil_);
    dict_->SetupForLoad(nullptr);
    dict_->Load("tst", &mgr_);
    dict_->FinishLoad();
  }

  // A word whose characters have the given certainties.
  WERD_CHOICE Certain(const char *text, const std::vector<float> &certainties,
                      int permuter = PERM_SYSTEM_DICT) {
    WERD_CHOICE word(set_);
    for (size_t i = 0; i < certainties.size(); ++i) {
      word.append_unichar_id(set_->unichar_to_id(std::string(1, text[i]).c_str()), 1, 1.0f,
                             certainties[i]);
    }
    word.set_permuter(static_cast<uint8_t>(permuter));
    return word;
  }

  // A ratings matrix holding each character of the word on the diagonal.
  void MatrixFor(const WERD_CHOICE &word, const std::vector<float> &ratings) {
    FreeMatrix();
    matrix_ = new MATRIX(static_cast<int>(word.length()), 2);
    for (unsigned i = 0; i < word.length(); ++i) {
      auto *list = new BLOB_CHOICE_LIST;
      BLOB_CHOICE_IT it(list);
      it.add_to_end(new BLOB_CHOICE(word.unichar_id(i), ratings[i], word.certainty(i), 0, 0.0f,
                                    1.0f, 0.0f, CLASSIFIER_STATIC));
      matrix_->put(static_cast<int>(i), static_cast<int>(i), list);
    }
  }
  void FreeMatrix() {
    if (matrix_ == nullptr) {
      return;
    }
    for (int col = 0; col < matrix_->dimension(); ++col) {
      for (int row = col; row < col + matrix_->bandwidth() && row < matrix_->dimension(); ++row) {
        delete matrix_->get(col, row);
      }
    }
    delete matrix_;
    matrix_ = nullptr;
  }

  CCUtil ccutil_;
  UNICHARSET *set_ = nullptr;
  ZorvdataManager mgr_;
  std::unique_ptr<Dict> dict_;
  MATRIX *matrix_ = nullptr;
};

TEST_F(StopperTest, UniformCertainties) {
  Load({"cat"});
  EXPECT_EQ(dict_->UniformCertainties(Certain("ab", {-1.0f, -20.0f})), 1);
  EXPECT_EQ(dict_->UniformCertainties(Certain("abcd", {-1, -1, -1, -9})), 0);
  EXPECT_EQ(dict_->UniformCertainties(Certain("abcd", {-1, -1, -1, -2})), 1);
  // Spread-out certainties widen the allowance.
  EXPECT_EQ(dict_->UniformCertainties(Certain("abcde", {-1, -5, -3, -2, -6})), 1);
}

TEST_F(StopperTest, ShortestLetterRun) {
  Load({"cat"});
  EXPECT_EQ(dict_->LengthOfShortestAlphaRun(Word("ab1cde", *set_)), 2);
  EXPECT_EQ(dict_->LengthOfShortestAlphaRun(Word("abcde", *set_)), 5);
  EXPECT_EQ(dict_->LengthOfShortestAlphaRun(Word("12", *set_)), 0);
  EXPECT_EQ(dict_->LengthOfShortestAlphaRun(Word("a-bc", *set_)), 1);
}

TEST_F(StopperTest, AcceptableChoiceThresholds) {
  Load({"cat"});
  Dict &dict = *dict_;
  dict.SetupStopperPass2();
  EXPECT_FLOAT_EQ(dict.reject_offset, 1.0f);
  struct Case {
    const char *text;
    float certainty;
    int permuter;
    XHeightConsistencyEnum xheight;
    bool accepted;
  } cases[] = {
      // Five letters: -2.5 + 3 * -0.5 = -4.0 for a dictionary word.
      {"abcde", -3.9f, PERM_SYSTEM_DICT, XH_GOOD, true},
      {"abcde", -4.0f, PERM_SYSTEM_DICT, XH_GOOD, false}, // equal is not above
      {"abcde", -3.9f, PERM_TOP_CHOICE, XH_GOOD, false},  // a non-word needs -2.5
      {"abcde", -2.4f, PERM_TOP_CHOICE, XH_SUBNORMAL, true},
      {"abcde", -0.1f, PERM_SYSTEM_DICT, XH_INCONSISTENT, false},
      {"aBcde", -3.9f, PERM_SYSTEM_DICT, XH_GOOD, false}, // bad case: no allowance
  };
  for (const Case &c : cases) {
    WERD_CHOICE word = Certain(c.text, std::vector<float>(5, c.certainty), c.permuter);
    EXPECT_EQ(dict.AcceptableChoice(word, c.xheight), c.accepted) << c.text << " " << c.certainty;
  }
  WERD_CHOICE ambiguous = Certain("abcde", std::vector<float>(5, -0.1f));
  ambiguous.set_dangerous_ambig_found(true);
  EXPECT_FALSE(dict.AcceptableChoice(ambiguous, XH_GOOD));
  // Pass 1 accepts dictionary words only.
  dict.SetupStopperPass1();
  EXPECT_FALSE(dict.AcceptableChoice(
      Certain("abcde", std::vector<float>(5, -0.1f), PERM_TOP_CHOICE), XH_GOOD));
  EXPECT_TRUE(dict.AcceptableChoice(Certain("abcde", std::vector<float>(5, -0.1f)), XH_GOOD));
  dict.stopper_no_acceptable_choices = true;
  EXPECT_FALSE(dict.AcceptableChoice(Certain("abcde", std::vector<float>(5, -0.1f)), XH_GOOD));
  dict.stopper_no_acceptable_choices = false;
  EXPECT_FALSE(dict.AcceptableChoice(WERD_CHOICE(set_), XH_GOOD));
  dict.EndDangerousAmbigs();
}

TEST_F(StopperTest, AcceptableResultInPassTwo) {
  Load({"abcde"});
  Dict &dict = *dict_;
  dict.SetupStopperPass2();
  WERD_RES none;
  EXPECT_FALSE(dict.AcceptableResult(&none));
  auto result = [&](const char *text, float certainty, int choices) {
    auto res = std::make_unique<WERD_RES>();
    WERD_CHOICE_IT it(&res->best_choices);
    for (int i = 0; i < choices; ++i) {
      auto *choice = new WERD_CHOICE(
          Certain(text, std::vector<float>(strlen(text), certainty), PERM_TOP_CHOICE));
      it.add_to_end(choice);
      if (i == 0) {
        res->best_choice = choice;
      }
    }
    return res;
  };
  // A non-word against -2.5 - 1.0; a dictionary word of five letters
  // against -3.5 + 3 * -0.5.
  EXPECT_TRUE(dict.AcceptableResult(result("xyzzy", -3.4f, 1).get()));
  EXPECT_FALSE(dict.AcceptableResult(result("xyzzy", -3.5f, 1).get()));
  EXPECT_TRUE(dict.AcceptableResult(result("abcde", -4.9f, 1).get()));
  EXPECT_FALSE(dict.AcceptableResult(result("abcde", -5.0f, 1).get()));
  // More than one hypothesis left: not accepted.
  EXPECT_FALSE(dict.AcceptableResult(result("xyzzy", -0.1f, 2).get()));
  dict.stopper_debug_level = 1;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(dict.AcceptableResult(result("abcde", -1.0f, 1).get()));
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("ACCEPTED\n"));
  dict.stopper_debug_level = 0;
  dict.stopper_no_acceptable_choices = true;
  EXPECT_FALSE(dict.AcceptableResult(result("abcde", -0.1f, 1).get()));
}

TEST_F(StopperTest, ReplaceableAmbiguityMergesTwoCharacters) {
  Load({"cat"}, "v2\nrn m 1\n");
  WERD_CHOICE word = Certain("arnb", {-1.0f, -2.0f, -4.0f, -1.0f});
  MatrixFor(word, {1.0f, 2.0f, 3.0f, 1.0f});
  std::vector<DANGERR_INFO> fixpt;
  EXPECT_TRUE(dict_->NoDangerousAmbig(&word, &fixpt, true, matrix_));
  ASSERT_EQ(word.length(), 3u);
  UNICHAR_ID m = set_->unichar_to_id("m");
  EXPECT_EQ(word.unichar_id(1), m);
  EXPECT_EQ(word.state(1), 2);
  BLOB_CHOICE_LIST *merged = matrix_->get(1, 2);
  ASSERT_NE(merged, nullptr);
  BLOB_CHOICE *choice = FindMatchingChoice(m, merged);
  ASSERT_NE(choice, nullptr);
  EXPECT_FLOAT_EQ(choice->rating(), 5.0f);
  EXPECT_FLOAT_EQ(choice->certainty(), -3.0f);
  EXPECT_EQ(choice->classifier(), CLASSIFIER_AMBIGUITY);
  EXPECT_EQ(choice->matrix_cell().col, 1);
  EXPECT_EQ(choice->matrix_cell().row, 2);
  ASSERT_EQ(fixpt.size(), 1u);
  EXPECT_EQ(fixpt[0].begin_blob, 1);
  EXPECT_EQ(fixpt[0].end_blob, 3);
  EXPECT_TRUE(fixpt[0].dangerous);
}

// Replace rules that overlap or touch. Once a rule has replaced characters
// the comparison goes on over the word as it now is: every character of the
// result comes from one rule over exactly the characters it replaced, or is
// the original, and no blob is lost.
TEST_F(StopperTest, OverlappingReplaceRulesKeepEveryCharacter) {
  struct Case {
    const char *name;
    const char *rules;
    const char *word;
    std::vector<std::string> texts;
    std::vector<int> states;
  };
  const Case cases[] = {
      {"a rule and a longer one from the same start",
       "v2\no1 ol 1\no1d old 1\n",
       "o1dd",
       {"ol", "d", "d"},
       {2, 1, 1}},
      {"the same, the longer one with a different end",
       "v2\nc1 cl 1\nc1a da 1\n",
       "c1aa",
       {"cl", "a", "a"},
       {2, 1, 1}},
      {"the longer rule past the end", "v2\no1 ol 1\no1d old 1\n", "o1d", {"ol", "d"}, {2, 1}},
      {"rules that overlap by one character", "v2\nab x 1\nbc y 1\n", "abc", {"x", "c"}, {2, 1}},
      {"adjacent matches", "v2\nrn m 1\n", "rnrn", {"m", "m"}, {2, 2}},
      {"no rule on a replaced character", "v2\nrn m 1\nmn w 1\n", "rnn", {"m", "n"}, {2, 1}},
  };
  for (const Case &c : cases) {
    Load({"cat"}, c.rules);
    const size_t length = strlen(c.word);
    WERD_CHOICE word = Certain(c.word, std::vector<float>(length, -1.0f));
    MatrixFor(word, std::vector<float>(length, 1.0f));
    std::vector<DANGERR_INFO> fixpt;
    dict_->NoDangerousAmbig(&word, &fixpt, true, matrix_);
    std::vector<std::string> texts;
    std::vector<int> states;
    for (unsigned i = 0; i < word.length(); ++i) {
      texts.emplace_back(set_->id_to_unichar(word.unichar_id(i)));
      states.push_back(word.state(i));
    }
    EXPECT_EQ(texts, c.texts) << c.name;
    EXPECT_EQ(states, c.states) << c.name;
    // One record per replacement, over the blobs it replaced.
    size_t replaced = 0;
    int blob = 0;
    for (size_t i = 0; i < c.states.size(); blob += c.states[i], ++i) {
      if (c.states[i] > 1) {
        ASSERT_LT(replaced, fixpt.size()) << c.name;
        EXPECT_EQ(fixpt[replaced].begin_blob, blob) << c.name;
        EXPECT_EQ(fixpt[replaced].end_blob, blob + c.states[i]) << c.name;
        ++replaced;
      }
    }
    EXPECT_EQ(fixpt.size(), replaced) << c.name;
  }
}

TEST_F(StopperTest, DangerousAmbiguityCountsOnlyWhenItSpellsAWord) {
  Load({"cot"}, "v2\na o 0\ne o 0\n");
  // "cat" may be "cot", which is a word: dangerous.
  WERD_CHOICE cat = Certain("cat", {-1, -1, -1});
  std::vector<DANGERR_INFO> fixpt;
  EXPECT_FALSE(dict_->NoDangerousAmbig(&cat, &fixpt, false, nullptr));
  ASSERT_EQ(fixpt.size(), 1u);
  EXPECT_EQ(fixpt[0].begin_blob, 1);
  EXPECT_FALSE(fixpt[0].dangerous);
  // "cet" may be "cot" as well; "bet" only "bot", no word.
  WERD_CHOICE bet = Certain("bet", {-1, -1, -1});
  EXPECT_TRUE(dict_->NoDangerousAmbig(&bet, nullptr, false, nullptr));
  WERD_CHOICE none = Certain("xyz", {-1, -1, -1});
  EXPECT_TRUE(dict_->NoDangerousAmbig(&none, nullptr, false, nullptr));
}

// The dangerous pass notes its fragments before it makes the lists: each
// list must still get every fragment of every counting entry, in order, at
// the right character, whichever character the entry starts at and however
// many entries share a character. One fixture per case: the ambiguity table
// of a dictionary is loaded once.
struct FragmentCase {
  const char *name;
  std::vector<std::string> words;
  const char *ambigs;
  const char *text;
  bool clean;
  int begin_blob; // of the first record, -1 for none
};

void PrintTo(const FragmentCase &c, std::ostream *out) {
  *out << c.name;
}

class DangerousFragmentsTest : public StopperTest,
                               public testing::WithParamInterface<FragmentCase> {};

TEST_P(DangerousFragmentsTest, ReachTheirCharacters) {
  const FragmentCase &c = GetParam();
  Load(c.words, c.ambigs);
  WERD_CHOICE word = Certain(c.text, std::vector<float>(strlen(c.text), -1.0f));
  std::vector<DANGERR_INFO> fixpt;
  EXPECT_EQ(dict_->NoDangerousAmbig(&word, &fixpt, false, nullptr), c.clean);
  if (c.begin_blob < 0) {
    EXPECT_TRUE(fixpt.empty());
  } else {
    ASSERT_FALSE(fixpt.empty());
    EXPECT_EQ(fixpt[0].begin_blob, c.begin_blob);
  }
  // The same word again gives the same answer: nothing is left over.
  std::vector<DANGERR_INFO> again;
  EXPECT_EQ(dict_->NoDangerousAmbig(&word, &again, false, nullptr), c.clean);
  EXPECT_EQ(again.size(), fixpt.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DangerousFragmentsTest,
    testing::Values(
        FragmentCase{
            "two_entries_at_a_character_first", {"cet"}, "v2\na o 0\na e 0\n", "cat", false, 1},
        // Whichever order the table keeps the two in, one of these cases
        // needs the second entry's fragment.
        FragmentCase{
            "two_entries_at_a_character_second", {"cot"}, "v2\na o 0\na e 0\n", "cat", false, 1},
        FragmentCase{"entry_at_the_last_character", {"cao"}, "v2\nt o 0\n", "cat", false, 2},
        FragmentCase{
            "entries_at_two_characters_together", {"bot"}, "v2\nc b 0\na o 0\n", "cat", false, 0},
        FragmentCase{
            "entries_at_two_characters_one_alone", {"cot"}, "v2\nc b 0\na o 0\n", "cat", false, 0},
        // Two characters read as one: its two fragments go to the two lists
        // they cover, one each.
        FragmentCase{"entry_over_two_characters", {"am"}, "v2\nrn m 0\n", "arn", false, 1},
        FragmentCase{"entry_that_spells_no_word", {"dog"}, "v2\na o 0\n", "cat", true, 1},
        FragmentCase{"no_entry_matches", {"cot"}, "v2\ne o 0\n", "cat", true, -1}),
    [](const testing::TestParamInfo<FragmentCase> &info) { return std::string(info.param.name); });

TEST_F(StopperTest, CaseAmbiguityAtTheFirstCharacterNeverCounts) {
  Load({"Cot", "cOt"}, "v2\nc C 0\no O 0\n");
  // The loader marks both as case ambiguities.
  WERD_CHOICE cot = Certain("cot", {-1, -1, -1});
  std::vector<DANGERR_INFO> fixpt;
  // Position 0 (c -> C) is recorded but ignored; position 1 (o -> O)
  // spells cOt, a word.
  EXPECT_FALSE(dict_->NoDangerousAmbig(&cot, &fixpt, false, nullptr));
  ASSERT_GE(fixpt.size(), 2u);
  EXPECT_EQ(fixpt[0].begin_blob, 0);
  EXPECT_FALSE(fixpt[0].dangerous);
  Load({"Cot"}, "v2\nc C 0\n");
  WERD_CHOICE again = Certain("cot", {-1, -1, -1});
  EXPECT_TRUE(dict_->NoDangerousAmbig(&again, nullptr, false, nullptr));
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

// Every diagnostic path at its highest level runs and says what it should.
TEST_F(StopperTest, DiagnosticsAtTheHighestLevels) {
  Load({"cot", "cat"}, "v2\na o 0\nrn m 1\n");
  Dict &dict = *dict_;
  dict.dawg_debug_level = 3;
  dict.stopper_debug_level = 3;
  dict.hyphen_debug_level = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(dict.valid_word(Word("cat", *set_)), PERM_SYSTEM_DICT);
  WERD_CHOICE word = Certain("crnt", {-1, -1, -1, -1});
  MatrixFor(word, {1, 1, 1, 1});
  std::vector<DANGERR_INFO> fixpt;
  dict.NoDangerousAmbig(&word, &fixpt, true, matrix_);
  WERD_CHOICE cat = Certain("cat", {-1, -1, -1});
  dict.NoDangerousAmbig(&cat, &fixpt, false, nullptr);
  dict.SetupStopperPass2();
  dict.AcceptableChoice(Certain("cot", {-1, -1, -1}), XH_GOOD);
  dict.reset_hyphen_vars(true);
  dict.set_hyphen_word(Word("co-", *set_), DawgPositionVector());
  Trie trie(DAWG_KIND_WORD, "tst", PERM_USER_DICT, set_->size(), 3);
  trie.add_word_list({"cats", "hats", "a", "ab"}, *set_, RRP_DO_NO_REVERSE);
  std::unique_ptr<SquishedDawg> packed(trie.trie_to_dawg());
  SquishedDawg loud(nullptr, 0, DAWG_KIND_WORD, "tst", PERM_SYSTEM_DICT, set_->size(), 4);
  std::vector<char> bytes = DawgBytes(*packed);
  SquishedDawg read(DAWG_KIND_WORD, "tst", PERM_SYSTEM_DICT, 3);
  TFile file;
  file.Open(bytes.data(), bytes.size());
  EXPECT_TRUE(read.read_squished_dawg(&file));
  read.set_root_edge_count();
  read.print_node(0, 1);
  read.print_node(NO_EDGE, 5);
  read.print_edge(NO_EDGE);
  std::string log = testing::internal::GetCapturedStderr();
  for (const char *text :
       {"def_letter_is_okay: current unichar=", "Returning 8 for permuter code",
        "Running NoDangerousAmbig() for", "Looking for replaceable ngrams starting with",
        "ReplaceAmbig() ", "Resulting ambig_blob_choices:", "Stopper: Possible ambiguous word",
        "Stopper:  cot (word=y, case=y, xht_ok=NORMAL",
        "set_hyphen_word: ", "Before reduction:", "After reduction:", "Collapsing node",
        "new edge in nodes_[", "removed edge in nodes_[", "SquishedDawg:", "Reading squished dawg",
        "type: 1 lang: tst perm: 8", "NO_EDGE\n", "FORWARD"}) {
    EXPECT_THAT(log, testing::HasSubstr(text)) << text;
  }
}

} // namespace
} // namespace zorvangel
