// The choice between the words of two languages: the best-words merge of
// the language retry, and whether every word is acceptable.
#include "control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "genericvector.h"
#include "pageres.h"
#include "word_factory.h"

namespace zorvangel {
namespace {

// Runs SelectBestWords and WordsAllAcceptable on words built by WordFactory. Each table case
// becomes two owning lists, with the raw pointers noted beside them, so the outcome is judged by
// which word objects end up in the best list and not by their contents. SelectBestWords changes
// both lists: the words it keeps are in the best list afterwards and the list of new words is
// empty. The remaining tests cover its debug line and the two word flags that decide
// acceptability.
struct RunCase {
  const char *name;
  // Old and new words: left, right, rating, certainty, permuter, no choice.
  struct W {
    int left, right;
    float rating, certainty;
    uint8_t permuter;
    bool no_choice;
  };
  std::vector<W> old_words;
  std::vector<W> new_words;
  // In these cases it equals the new words kept minus the old words kept: three new for one old
  // give 3, one kept old word gives -1, one of each gives 0. Keeping nothing gives 0 too, so
  // expected_words is needed to tell those two apart.
  int expected_result;
  // Which words make the result, "o0" for old word 0, "n1" for new word 1.
  std::vector<std::string> expected_words;
};

TEST(SelectBestWordsTest, RunsBetweenCommonBreaks) {
  const uint8_t top = PERM_TOP_CHOICE;
  const uint8_t dict = PERM_SYSTEM_DICT;
  // The dictionary cases sit close to the limits of ratio 1.5 and margin 5.5. An old run of 10 and
  // -3 allows a rating up to 10 x 1.5 = 15 and a certainty down to -3 - 5.5 = -8.5, so 14.9 with
  // -8.4 wins, while 15.1 or -8.6 loses.
  const std::vector<RunCase> cases = {
      {"empty best list takes every new word",
       {},
       {{0, 10, 5, -1, top, false}, {20, 30, 5, -1, top, false}},
       2,
       {"n0", "n1"}},
      {"better certainty and rating wins",
       {{0, 10, 5, -3, top, false}},
       {{0, 10, 4, -2, top, false}},
       1,
       {"n0"}},
      {"worse run keeps the old word",
       {{0, 10, 4, -2, top, false}},
       {{0, 10, 5, -3, top, false}},
       -1,
       {"o0"}},
      {"higher certainty alone is not enough",
       {{0, 10, 4, -3, top, false}},
       {{0, 10, 5, -2, top, false}},
       -1,
       {"o0"}},
      {"dictionary run within the rating ratio and margin",
       {{0, 10, 10, -3, top, false}},
       {{0, 10, 14.9f, -8.4f, dict, false}},
       1,
       {"n0"}},
      {"dictionary run beyond the rating ratio",
       {{0, 10, 10, -3, top, false}},
       {{0, 10, 15.1f, -4, dict, false}},
       -1,
       {"o0"}},
      {"dictionary run beyond the certainty margin",
       {{0, 10, 10, -3, top, false}},
       {{0, 10, 11, -8.6f, dict, false}},
       -1,
       {"o0"}},
      {"dictionary rule needs an invalid old run",
       {{0, 10, 10, -3, dict, false}},
       {{0, 10, 11, -4, dict, false}},
       -1,
       {"o0"}},
      {"three new words replace one old word",
       {{0, 30, 9, -5, top, false}},
       {{0, 8, 1, -1, top, false}, {10, 18, 1, -1, top, false}, {22, 30, 1, -1, top, false}},
       3,
       {"n0", "n1", "n2"}},
      {"each run is judged alone",
       {{0, 10, 1, -1, top, false}, {20, 30, 9, -9, top, false}},
       {{0, 10, 9, -9, top, false}, {20, 30, 1, -1, top, false}},
       0,
       {"o0", "n1"}},
      {"a new word without a choice loses",
       {{0, 10, 9, -9, top, false}},
       {{0, 10, 0, 0, top, true}},
       -1,
       {"o0"}},
      {"both bad: neither is kept", {{0, 10, 0, 0, top, true}}, {{0, 10, 0, 0, top, true}}, 0, {}},
  };
  for (const RunCase &c : cases) {
    SCOPED_TRACE(c.name);
    WordFactory factory;
    PointerVector<WERD_RES> best;
    PointerVector<WERD_RES> fresh;
    // Noted before the call because it moves words between the lists. Later these pointers are
    // only compared, never followed, as a word that lost may no longer exist.
    std::vector<const WERD_RES *> old_ptrs;
    std::vector<const WERD_RES *> new_ptrs;
    for (const auto &w : c.old_words) {
      best.push_back(
          factory.Result(w.left, w.right, w.rating, w.certainty, w.permuter, w.no_choice));
      old_ptrs.push_back(best.back());
    }
    for (const auto &w : c.new_words) {
      fresh.push_back(
          factory.Result(w.left, w.right, w.rating, w.certainty, w.permuter, w.no_choice));
      new_ptrs.push_back(fresh.back());
    }
    EXPECT_EQ(c.expected_result, SelectBestWords(1.5, 5.5, false, &fresh, &best));
    // The new list must be drained in losing cases too, not just when its words are taken.
    EXPECT_EQ(0, fresh.size());
    // A fatal check, since the loop below indexes expected_words by the size of the best list and
    // would otherwise read past its end.
    ASSERT_EQ(static_cast<int>(c.expected_words.size()), best.size());
    for (int i = 0; i < best.size(); ++i) {
      const std::string &want = c.expected_words[i];
      // One digit is read, so a case can name words 0 to 9: "n1" gives '1' - '0' = 1, the second
      // new word.
      const int index = want[1] - '0';
      const WERD_RES *expected = want[0] == 'o' ? old_ptrs[index] : new_ptrs[index];
      EXPECT_EQ(expected, best[i]) << "word " << i << " should be " << want;
    }
  }
}

TEST(SelectBestWordsTest, DebugLineNamesTheRuns) {
  WordFactory factory;
  PointerVector<WERD_RES> best;
  PointerVector<WERD_RES> fresh;
  best.push_back(factory.Result(0, 10, 5, -3, PERM_TOP_CHOICE));
  fresh.push_back(factory.Result(0, 10, 4, -2, PERM_SYSTEM_DICT));
  ::testing::internal::CaptureStderr();
  SelectBestWords(1.5, 5.5, true, &fresh, &best);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // Values of the new run come before the "v", those of the old run after it. The text also fixes
  // the number format: a rating of 4 has to print as "4", without decimals.
  EXPECT_NE(
      std::string::npos,
      printed.find("1 new words better than 1 old words: r: 4 v 5 c: -2 v -3 valid dict: 1 v 0"))
      << printed;
}

TEST(WordsAllAcceptableTest, FailedOrUnacceptedWordSpoilsTheList) {
  WordFactory factory;
  PointerVector<WERD_RES> words;
  EXPECT_TRUE(WordsAllAcceptable(words));
  words.push_back(factory.Result(0, 10, 1, -1, PERM_TOP_CHOICE));
  words[0]->zorv_accepted = true;
  EXPECT_TRUE(WordsAllAcceptable(words));
  // Accepted is still set here, so failure alone must spoil the list. Below it is cleared again
  // before acceptance is withdrawn, so that each flag is tested by itself.
  words[0]->zorv_failed = true;
  EXPECT_FALSE(WordsAllAcceptable(words));
  words[0]->zorv_failed = false;
  words[0]->zorv_accepted = false;
  EXPECT_FALSE(WordsAllAcceptable(words));
}

} // namespace
} // namespace zorvangel
