// The letter test's memo against the plain letter test.
#include "lm_memo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../dict/dict_fixtures.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

// Each check sends the same random letter walk through Dict::def_letter_is_okay and
// LetterMemo::LetterIsOkay and compares the returned code, permuter, word_can_end and resulting
// positions. SetUp fills the character set and alphabet first, because RandomDict builds its
// automata from those ids. CompareWalks then drives both sides, with the plain answer supplying
// the input for the next step. One memo lives through many walks, so its stored answers get used,
// cleared and mixed between dictionaries.
class LetterMemoTest : public testing::Test {
 protected:
  void SetUp() override {
    FillCharset(&ccutil_.unicharset);
    ccutil_.language = "tst";
    set_ = &ccutil_.unicharset;
    // The order matters: RandomWords draws by index from the first ten entries, so brackets, stops
    // and commas never get into dictionary words and match only through other automata.
    for (const char *text :
         {"a", "b", "c", "d", "e", "A", "B", "1", "2", "-", "'", "(", ")", ".", ","}) {
      alphabet_.push_back(set_->unichar_to_id(text));
    }
  }

  UNICHAR_ID Id(const char *text) const { return set_->unichar_to_id(text); }

  // Words come as ids, not text, because the patterns contain kClassUnicharId. The trie is packed
  // and serialised, so the returned bytes outlive both automata.
  std::vector<char> Ids(const std::vector<std::vector<UNICHAR_ID>> &words, DawgKind kind,
                        int permuter) {
    Trie trie(kind, "tst", permuter, set_->size(), 0);
    for (const auto &ids : words) {
      WERD_CHOICE w(set_);
      for (UNICHAR_ID id : ids) {
        w.append_unichar_id(id, 1, 0.0f, 0.0f);
      }
      trie.add_word_to_dawg(w);
    }
    std::unique_ptr<SquishedDawg> dawg(trie.trie_to_dawg());
    return DawgBytes(*dawg);
  }

  // Random words over the small alphabet, so that walks often find them.
  std::vector<std::string> RandomWords(std::mt19937 *rng, int count) {
    std::vector<std::string> words;
    std::uniform_int_distribution<int> length(1, 6);
    std::uniform_int_distribution<size_t> pick(0, 9); // letters, digits, '-' and '\''
    for (int i = 0; i < count; ++i) {
      std::string word;
      for (int n = length(*rng); n > 0; --n) {
        word += set_->id_to_unichar(alphabet_[pick(*rng)]);
      }
      words.push_back(word);
    }
    return words;
  }

  // A dictionary with punctuation, word, number, frequent-word and
  // user-pattern automata drawn from the seed.
  std::unique_ptr<Dict> RandomDict(unsigned seed) {
    std::mt19937 rng(seed);
    // Here the class id stands for a whole word, so "(", class, ")" lets a walk accept "(ab)".
    std::vector<char> punc = Ids({{kClassUnicharId},
                                  {Id("("), kClassUnicharId, Id(")")},
                                  {kClassUnicharId, Id(".")},
                                  {kClassUnicharId, Id(",")},
                                  {Id("'"), kClassUnicharId}},
                                 DAWG_KIND_PUNCTUATION, PERM_PUNCTUATION);
    // Here the class id stands for a digit: the three shapes cover numbers such as 1, 12 and 1.2.
    std::vector<char> number = Ids({{kClassUnicharId},
                                    {kClassUnicharId, kClassUnicharId},
                                    {kClassUnicharId, Id("."), kClassUnicharId}},
                                   DAWG_KIND_NUMBER, PERM_NUMBER);
    std::vector<std::string> words = RandomWords(&rng, 300);
    // The first 40 of the 300 words go into both word lists, so one walk can be alive in two
    // automata at once.
    std::vector<std::string> frequent(words.begin(), words.begin() + 40);
    MakeContainer(
        &mgr_, "mem",
        {{ZORV_PUNC_DAWG, punc},
         {ZORV_WORD_DAWG, DawgBytes(*PackWords(words, *set_))},
         {ZORV_NUMBER_DAWG, number},
         {ZORV_FREQ_DAWG, DawgBytes(*PackWords(frequent, *set_, DAWG_KIND_WORD, PERM_FREQ_DICT))}});
    // The seed in the name keeps two dictionaries of one test from sharing a pattern file.
    std::string patterns = dir_.Path("patterns" + std::to_string(seed));
    // The temporary stream closes at the end of this statement, so the pattern is on disk before
    // Load runs.
    std::ofstream(patterns) << "\\d\\d-\\d\n";
    auto dict = std::make_unique<Dict>(&ccutil_);
    dict->user_patterns_file = patterns;
    dict->SetupForLoad(nullptr);
    dict->Load("tst", &mgr_);
    dict->FinishLoad();
    return dict;
  }

  // Walks random texts through both tests side by side; every answer must
  // be the same. Returns the number of letter tests made.
  int CompareWalks(const Dict &dict, LetterMemo *memo, std::mt19937 *rng, int walks) {
    std::uniform_int_distribution<size_t> pick(0, alphabet_.size() + 1);
    // Dictionary words have at most 6 characters, so a walk of 7 can run past the end of the
    // longest.
    std::uniform_int_distribution<int> length(1, 7);
    std::uniform_int_distribution<int> coin(0, 3);
    std::uniform_int_distribution<int> start_perm(0, 1);
    int tests = 0;
    for (int w = 0; w < walks; ++w) {
      DawgPositionVector active;
      // Walks 0, 5, 10 and so on pass true, so both kinds of starting positions are tried.
      dict.default_dawgs(&active, w % 5 == 0);
      int permuter = start_perm(*rng) == 0 ? PERM_NONE : PERM_COMPOUND;
      int steps = length(*rng);
      for (int s = 0; s < steps; ++s) {
        size_t p = pick(*rng);
        // Now and then the two ids the test turns away.
        UNICHAR_ID id = p < alphabet_.size()    ? alphabet_[p]
                        : p == alphabet_.size() ? kClassUnicharId
                                                : INVALID_UNICHAR_ID;
        bool word_end = s + 1 == steps || coin(*rng) == 0;
        // Both result vectors start with the same leftover entry.
        DawgPositionVector plain_out;
        // If one side cleared the vector and the other appended to it, this entry would show the
        // difference.
        plain_out.push_back(DawgPosition(3, 7, 1, 2, true));
        DawgPositionVector memo_out(plain_out);
        DawgArgs plain_args(&active, &plain_out, permuter);
        DawgArgs memo_args(&active, &memo_out, permuter);
        // Both flags start from the same random value, so the comparison below holds even where a
        // call leaves its flag unwritten.
        plain_args.word_can_end = memo_args.word_can_end = coin(*rng) == 0;
        int plain = dict.def_letter_is_okay(&plain_args, *set_, id, word_end);
        int fast = memo->LetterIsOkay(dict, &memo_args, *set_, id, word_end);
        ++tests;
        SCOPED_TRACE("walk " + std::to_string(w) + " step " + std::to_string(s) + " id " +
                     std::to_string(id) + " end " + std::to_string(word_end));
        EXPECT_EQ(fast, plain);
        EXPECT_EQ(memo_args.permuter, plain_args.permuter);
        EXPECT_EQ(memo_args.word_can_end, plain_args.word_can_end);
        EXPECT_EQ(memo_out, plain_out);
        // HasFailure covers the whole test so far. Stopping at the first difference keeps later
        // steps from burying it in follow-on failures.
        if (testing::Test::HasFailure()) {
          return tests;
        }
        // PERM_NONE means the letter was refused, so there is nothing to continue from.
        if (plain_args.permuter == PERM_NONE) {
          break;
        }
        active = plain_out;
        permuter = plain_args.permuter;
      }
    }
    return tests;
  }

  CCUtil ccutil_;
  UNICHARSET *set_ = nullptr;
  ZorvdataManager mgr_;
  ScopedTempDir dir_;
  std::vector<UNICHAR_ID> alphabet_;
};

TEST_F(LetterMemoTest, AnswersAsThePlainTestOnRandomDictionariesAndWalks) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::unique_ptr<Dict> dict = RandomDict(seed);
    LetterMemo memo;
    // A seed different from the dictionary's keeps the walks from replaying the draws that made
    // its words.
    std::mt19937 rng(seed * 7919u);
    int tests = CompareWalks(*dict, &memo, &rng, 3000);
    ASSERT_FALSE(HasFailure());
    // The walks repeat themselves: most answers come from the memo.
    EXPECT_GT(memo.size(), 0u);
    // With 9000 letter tests, for example, the memo must hold fewer than 4500 entries.
    EXPECT_LT(memo.size() * 2, static_cast<size_t>(tests));
    // Cleared, it answers the same again.
    memo.Clear();
    EXPECT_EQ(memo.size(), 0u);
    // The generator runs on, so these are new walks refilling an empty memo.
    CompareWalks(*dict, &memo, &rng, 500);
  }
}

TEST_F(LetterMemoTest, AnotherDictionaryIsNotAnsweredFromTheFirst) {
  std::unique_ptr<Dict> first = RandomDict(11);
  std::unique_ptr<Dict> second = RandomDict(12);
  LetterMemo memo;
  std::mt19937 rng(5);
  // From the second round on, the memo has already met both dictionaries, whose random words
  // differ while their ids are the same.
  for (int round = 0; round < 3; ++round) {
    CompareWalks(*first, &memo, &rng, 300);
    CompareWalks(*second, &memo, &rng, 300);
    ASSERT_FALSE(HasFailure());
  }
}

TEST_F(LetterMemoTest, ATalkingDictionaryIsAskedEveryTime) {
  std::unique_ptr<Dict> dict = RandomDict(21);
  dict->dawg_debug_level.set_value(1);
  LetterMemo memo;
  std::mt19937 rng(3);
  // The captures swallow the debug messages of the walks; the captured text is dropped unread.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  CompareWalks(*dict, &memo, &rng, 50);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  // A stored answer would be given without the dictionary's messages, so nothing may be kept while
  // debugging is on.
  EXPECT_EQ(memo.size(), 0u);
}

} // namespace
} // namespace zorvangel
