// The permutation search over per-blob choice lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dict.h"
#include "dict_fixtures.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

class PermuteTest : public testing::Test {
 protected:
  void SetUp() override {
    FillCharset(&ccutil_.unicharset);
    ccutil_.unicharset.unichar_insert("|m|0|2");
    ccutil_.unicharset.unichar_insert("|m|1|2");
    ccutil_.language = "tst";
    set_ = &ccutil_.unicharset;
    MakeContainer(&mgr_, "mem",
                  {{ZORV_WORD_DAWG, DawgBytes(*PackWords({"an", "on", "am"}, *set_))}});
    dict_ = std::make_unique<Dict>(&ccutil_);
    dict_->SetupForLoad(nullptr);
    dict_->Load("tst", &mgr_);
    dict_->FinishLoad();
  }
  void TearDown() override {
    for (BLOB_CHOICE_LIST *list : lists_) {
      delete list;
    }
  }

  // One position holding the choices (text, rating) in order.
  void Position(const std::vector<std::pair<const char *, float>> &choices) {
    auto *list = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT it(list);
    for (const auto &c : choices) {
      it.add_to_end(new BLOB_CHOICE(set_->unichar_to_id(c.first), c.second, -c.second, 0, 0.0f,
                                    1.0f, 0.0f, CLASSIFIER_STATIC));
    }
    lists_.push_back(list);
  }

  std::string Text(const WERD_CHOICE &word) const {
    std::string text;
    word.string_and_lengths(&text, nullptr);
    return text;
  }

  // The permuter's verdict on a word of the one character id: its permuter
  // when the best word is that character, else -1.
  int JudgeOne(UNICHAR_ID id) {
    BLOB_CHOICE_LIST_VECTOR lists;
    auto *list = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT it(list);
    it.add_to_end(new BLOB_CHOICE(id, 1.0f, -1.0f, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC));
    lists.push_back(list);
    std::unique_ptr<WERD_CHOICE> best(dict_->dawg_permute_and_select(lists, 10.0f));
    delete list;
    return best->length() == 1 && best->unichar_id(0) == id ? best->permuter() : -1;
  }

  CCUtil ccutil_;
  UNICHARSET *set_ = nullptr;
  ZorvdataManager mgr_;
  std::unique_ptr<Dict> dict_;
  BLOB_CHOICE_LIST_VECTOR lists_;
  ScopedTempDir dir_;
};

TEST_F(PermuteTest, FirstDictionaryWordBelowTheLimitWins) {
  Position({{"a", 1.0f}, {"o", 2.0f}});
  Position({{"n", 1.0f}, {"x", 0.5f}});
  std::unique_ptr<WERD_CHOICE> best(dict_->dawg_permute_and_select(lists_, 10.0f));
  EXPECT_EQ(Text(*best), "an");
  EXPECT_EQ(best->permuter(), PERM_SYSTEM_DICT);
  EXPECT_FLOAT_EQ(best->rating(), 2.0f);
  EXPECT_FLOAT_EQ(best->certainty(), -1.0f);
  EXPECT_EQ(dict_->go_deeper_hook, &Dict::go_deeper_dawg_fxn);
}

TEST_F(PermuteTest, OnlyWordsBelowTheLimitCount) {
  Position({{"a", 5.0f}, {"o", 1.0f}});
  Position({{"n", 1.0f}, {"x", 0.5f}});
  std::unique_ptr<WERD_CHOICE> best(dict_->dawg_permute_and_select(lists_, 3.0f));
  EXPECT_EQ(Text(*best), "on");
  // None below the limit: the empty bad word, rated at the limit.
  std::unique_ptr<WERD_CHOICE> none(dict_->dawg_permute_and_select(lists_, 1.5f));
  EXPECT_TRUE(none->empty());
  EXPECT_FLOAT_EQ(none->rating(), 1.5f);
  EXPECT_EQ(none->permuter(), PERM_NONE);
}

TEST_F(PermuteTest, FragmentsJoinIntoOneCharacter) {
  Position({{"a", 1.0f}});
  Position({{"|m|0|2", 1.0f}});
  Position({{"|m|1|2", 2.0f}});
  std::unique_ptr<WERD_CHOICE> best(dict_->dawg_permute_and_select(lists_, 10.0f));
  ASSERT_EQ(Text(*best), "am");
  EXPECT_EQ(best->state(1), 2);
  EXPECT_FLOAT_EQ(best->rating(), 4.0f);
  EXPECT_FLOAT_EQ(best->certainty(), -2.0f);
}

TEST_F(PermuteTest, FragmentsOutOfOrderOrOpenAtTheEndAreSkipped) {
  Position({{"a", 1.0f}});
  Position({{"|m|1|2", 1.0f}, {"n", 3.0f}});
  std::unique_ptr<WERD_CHOICE> best(dict_->dawg_permute_and_select(lists_, 10.0f));
  EXPECT_EQ(Text(*best), "an");
  for (BLOB_CHOICE_LIST *list : lists_) {
    delete list;
  }
  lists_.clear();
  Position({{"a", 1.0f}});
  Position({{"|m|0|2", 1.0f}});
  dict_->dawg_debug_level = 1;
  testing::internal::CaptureStderr();
  std::unique_ptr<WERD_CHOICE> open(dict_->dawg_permute_and_select(lists_, 10.0f));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Word cannot end with a fragment\n"));
  EXPECT_TRUE(open->empty());
}

TEST_F(PermuteTest, AttemptBudgetStopsTheSearch) {
  Position({{"o", 1.0f}, {"a", 1.0f}});
  Position({{"x", 1.0f}, {"n", 1.0f}});
  dict_->max_permuter_attempts = 1;
  std::unique_ptr<WERD_CHOICE> best(dict_->dawg_permute_and_select(lists_, 10.0f));
  EXPECT_TRUE(best->empty());       // only "ox" was tried
  dict_->max_permuter_attempts = 3; // o, then x and n under it
  std::unique_ptr<WERD_CHOICE> two(dict_->dawg_permute_and_select(lists_, 10.0f));
  EXPECT_EQ(Text(*two), "on");
}

TEST_F(PermuteTest, TooManyOrNoPositions) {
  std::unique_ptr<WERD_CHOICE> none(dict_->dawg_permute_and_select(lists_, 7.0f));
  EXPECT_TRUE(none->empty());
  EXPECT_FLOAT_EQ(none->rating(), 7.0f);
  for (int i = 0; i < MAX_WERD_LENGTH + 1; ++i) {
    Position({{"a", 0.0f}});
  }
  std::unique_ptr<WERD_CHOICE> many(dict_->dawg_permute_and_select(lists_, 7.0f));
  EXPECT_TRUE(many->empty());
  EXPECT_FLOAT_EQ(many->rating(), 7.0f);
}

TEST_F(PermuteTest, FoundWordsAreRecordedInTheAmbigWordsFile) {
  std::string path = dir_.Path("ambig.txt");
  dict_->output_ambig_words_file = path;
  Position({{"a", 1.0f}, {"o", 2.0f}});
  Position({{"n", 1.0f}, {"x", 0.5f}});
  std::unique_ptr<WERD_CHOICE> best(dict_->dawg_permute_and_select(lists_, 1.0f));
  EXPECT_TRUE(best->empty());
  dict_.reset(); // closes the file
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "an on ");
}

TEST_F(PermuteTest, UnopenableAmbigWordsFileIsReportedAndTheSearchGoesOn) {
  dict_->output_ambig_words_file = dir_.Path("no/such/dir/ambig.txt");
  Position({{"a", 1.0f}});
  Position({{"n", 1.0f}});
  testing::internal::CaptureStderr();
  std::unique_ptr<WERD_CHOICE> best(dict_->dawg_permute_and_select(lists_, 10.0f));
  std::unique_ptr<WERD_CHOICE> again(dict_->dawg_permute_and_select(lists_, 10.0f));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Text(*best), "an");
  EXPECT_EQ(Text(*again), "an");
  // Reported once, not for every word.
  EXPECT_EQ(log.find("Failed to open output_ambig_words_file"),
            log.rfind("Failed to open output_ambig_words_file"));
  EXPECT_NE(log.find("Failed to open output_ambig_words_file"), std::string::npos);
}

TEST_F(PermuteTest, NgramIsCheckedLetterByLetter) {
  set_->unichar_insert("an", OldUncleanUnichars::kTrue);
  UNICHAR_ID ngram = set_->unichar_to_id("an");
  ASSERT_NE(ngram, INVALID_UNICHAR_ID);
  set_->set_isngram(ngram, true);
  auto *list = new BLOB_CHOICE_LIST;
  BLOB_CHOICE_IT it(list);
  it.add_to_end(new BLOB_CHOICE(ngram, 1.0f, -1.0f, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC));
  lists_.push_back(list);
  std::unique_ptr<WERD_CHOICE> best(dict_->dawg_permute_and_select(lists_, 10.0f));
  ASSERT_EQ(best->length(), 1u);
  EXPECT_EQ(best->unichar_id(0), ngram);
  EXPECT_EQ(best->permuter(), PERM_SYSTEM_DICT);
}

// The letters of each n-gram character are found once and kept per
// character: two n-grams, one a word and one not, judged in turn and again
// after the set has grown, each keep their own verdict.
TEST_F(PermuteTest, EachNgramKeepsItsOwnLetters) {
  set_->unichar_insert("an", OldUncleanUnichars::kTrue);
  set_->unichar_insert("zq", OldUncleanUnichars::kTrue);
  UNICHAR_ID word = set_->unichar_to_id("an");
  UNICHAR_ID other = set_->unichar_to_id("zq");
  ASSERT_NE(word, INVALID_UNICHAR_ID);
  ASSERT_NE(other, INVALID_UNICHAR_ID);
  set_->set_isngram(word, true);
  set_->set_isngram(other, true);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(JudgeOne(word), PERM_SYSTEM_DICT) << round;
    EXPECT_EQ(JudgeOne(other), -1) << round;
    EXPECT_EQ(JudgeOne(word), PERM_SYSTEM_DICT) << round;
    set_->unichar_insert("qz", OldUncleanUnichars::kTrue);
  }
}

// A reload gives the set new contents of the same size, with the n-gram
// at its old id but its letters elsewhere: the letters are found anew.
TEST_F(PermuteTest, NgramLettersFollowAReloadedSet) {
  auto add_ngram = [&] {
    set_->unichar_insert("an", OldUncleanUnichars::kTrue);
    UNICHAR_ID id = set_->unichar_to_id("an");
    set_->set_isngram(id, true);
    return id;
  };
  const UNICHAR_ID ngram = add_ngram();
  const int size = set_->size();
  const UNICHAR_ID old_a = set_->unichar_to_id("a");
  EXPECT_EQ(JudgeOne(ngram), PERM_SYSTEM_DICT);

  // The same characters with "n" first: every letter up to "n" moves.
  *set_ = UNICHARSET();
  set_->unichar_insert("n");
  FillCharset(set_);
  set_->unichar_insert("|m|0|2");
  set_->unichar_insert("|m|1|2");
  ASSERT_EQ(add_ngram(), ngram);
  ASSERT_EQ(set_->size(), size);
  ASSERT_NE(set_->unichar_to_id("a"), old_a);
  ZorvdataManager reloaded;
  MakeContainer(&reloaded, "mem2",
                {{ZORV_WORD_DAWG, DawgBytes(*PackWords({"an", "on", "am"}, *set_))}});
  dict_->SetupForLoad(nullptr);
  dict_->Load("tst", &reloaded);
  dict_->FinishLoad();
  EXPECT_EQ(JudgeOne(ngram), PERM_SYSTEM_DICT);
}

// An n-gram whose second letter is not in the set spells itself; once the
// letter is added, the same n-gram spells two letters and the word made of
// the n-gram alone is no longer found.
TEST_F(PermuteTest, NgramLettersFollowASetThatGrows) {
  set_->unichar_insert("a~", OldUncleanUnichars::kTrue);
  const UNICHAR_ID ngram = set_->unichar_to_id("a~");
  ASSERT_NE(ngram, INVALID_UNICHAR_ID);
  set_->set_isngram(ngram, true);
  ZorvdataManager mgr;
  MakeContainer(&mgr, "mem3", {{ZORV_WORD_DAWG, DawgBytes(*PackWords({"a~"}, *set_))}});
  dict_->SetupForLoad(nullptr);
  dict_->Load("tst", &mgr);
  dict_->FinishLoad();
  EXPECT_EQ(JudgeOne(ngram), PERM_SYSTEM_DICT);
  set_->unichar_insert("~");
  EXPECT_EQ(JudgeOne(ngram), -1);
}

} // namespace
} // namespace zorvangel
