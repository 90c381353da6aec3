/*
 * Exercises BlamerBundle, the record that sets a word's truth against a recognition result and
 * names the step to blame. Truth comes in per symbol or per word, SetupNormTruthWord() maps its
 * boxes into normalised space, SplitBundle() shares it between two halves and JoinBlames() folds
 * the verdicts of two halves into one record. Reasons are checked by short name and debug text by
 * exact string, so a change of wording there breaks these tests.
 */
#include "blamer.h"

#include <gtest/gtest.h>

#include <string>

#include "charset_fixture.h"
#include "choices.h"
#include "normalis.h"

namespace zorvangel {
namespace {

class BlamerTest : public testing::Test {
 protected:
  void SetUp() override { FillTestCharset(&set_); }
  UNICHARSET set_;
};

TEST_F(BlamerTest, FreshRecord) {
  BlamerBundle bundle;
  EXPECT_STREQ("corr", bundle.IncorrectReason());
  EXPECT_FALSE(bundle.HasDebugText());
  // 100000 is the rating before a correct path has been noted; a reset goes back to the same
  // value.
  EXPECT_FLOAT_EQ(100000.0f, bundle.best_correct_segmentation_rating());
  EXPECT_FALSE(bundle.ChoiceIsCorrect(nullptr));
  EXPECT_EQ(nullptr, bundle.lattice_data());
  EXPECT_EQ(0, bundle.lattice_size());
  EXPECT_STREQ("unkn", BlamerBundle::IncorrectReasonName(BLAME_UNKNOWN));
  EXPECT_STREQ("no_tr_spl", BlamerBundle::IncorrectReasonName(BLAME_NO_TRUTH_SPLIT));
}

TEST_F(BlamerTest, SymbolTruthWithRepeatedBoxIsWholeWord) {
  BlamerBundle bundle;
  TBOX box(0, 0, 30, 10);
  bundle.SetSymbolTruth(set_, "a", box);
  EXPECT_TRUE(bundle.has_truth_char_boxes());
  // The box equals that of "a", which reads as one box for the whole word, so the character boxes
  // stop counting. The state does not recover: the distinct box of "c" leaves it false, while the
  // text still collects all three symbols.
  bundle.SetSymbolTruth(set_, "b", box);
  EXPECT_FALSE(bundle.has_truth_char_boxes());
  bundle.SetSymbolTruth(set_, "c", TBOX(40, 0, 50, 10));
  EXPECT_FALSE(bundle.has_truth_char_boxes());
  EXPECT_EQ("abc", bundle.TruthText());
}

TEST_F(BlamerTest, WordTruthAndComparison) {
  BlamerBundle bundle;
  bundle.SetWordTruth(set_, "a b", TBOX(0, 0, 30, 10));
  EXPECT_FALSE(bundle.has_truth_char_boxes());
  // The space is a truth character of its own, so there are 3 characters but a single word box.
  // ASSERT ends the test on a wrong count, because the next check indexes the vector.
  ASSERT_EQ(3u, bundle.truth_chars().size());
  EXPECT_EQ(" ", bundle.truth_chars()[1]);
  EXPECT_EQ(1u, bundle.truth_boxes().length());
  WERD_CHOICE right(&set_);
  right.append_unichar_id(set_.unichar_to_id("a"), 1, 0, 0);
  // Id 0 is the space here and has to match the middle truth character.
  right.append_unichar_id(0, 1, 0, 0);
  right.append_unichar_id(set_.unichar_to_id("b"), 1, 0, 0);
  EXPECT_TRUE(bundle.ChoiceIsCorrect(&right));
  // Two characters against three: leaving out the space is enough to make the choice incorrect.
  WERD_CHOICE wrong("ab", set_);
  EXPECT_FALSE(bundle.ChoiceIsCorrect(&wrong));

  // Characters outside the set keep their bytes and never match.
  BlamerBundle foreign;
  foreign.SetWordTruth(set_, "az", TBOX(0, 0, 30, 10));
  EXPECT_EQ("az", foreign.TruthText());
}

TEST_F(BlamerTest, ResetKeepsTruthAndStickyReasons) {
  BlamerBundle bundle;
  bundle.SetSymbolTruth(set_, "a", TBOX(0, 0, 10, 10));
  // Reason, debug text and rating are all moved off their initial values, so that the checks after
  // the reset show what it undoes.
  bundle.SetBlame(BLAME_CLASSIFIER, "m", nullptr, false);
  bundle.set_misadaption_debug("adapted");
  bundle.NoteCorrectPathRating(3.0f);
  bundle.ResetResults();
  EXPECT_STREQ("corr", bundle.IncorrectReason());
  EXPECT_TRUE(bundle.debug().empty());
  EXPECT_EQ("adapted", bundle.misadaption_debug());
  EXPECT_FLOAT_EQ(100000.0f, bundle.best_correct_segmentation_rating());
  EXPECT_EQ("a", bundle.TruthText());
  // These reasons describe the truth or the page and not one recognition attempt, and they outlast
  // a reset, unlike BLAME_CLASSIFIER above.
  for (IncorrectResultReason sticky : {BLAME_NO_TRUTH, BLAME_PAGE_LAYOUT}) {
    BlamerBundle lacking;
    lacking.SetBlame(sticky, "", nullptr, false);
    lacking.ResetResults();
    EXPECT_EQ(sticky, lacking.incorrect_result_reason());
  }
}

TEST_F(BlamerTest, SetBlameTextAndCopy) {
  BlamerBundle bundle;
  bundle.SetSymbolTruth(set_, "a", TBOX(0, 0, 10, 10));
  bundle.SetSymbolTruth(set_, "b", TBOX(10, 0, 20, 10));
  WERD_CHOICE choice("ad", set_);
  testing::internal::CaptureStderr();
  // With the last argument false the text is only stored. With true the same text also goes to
  // stderr, behind "SetBlame(): ".
  bundle.SetBlame(BLAME_CHOPPER, "m", &choice, false);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ("chop to blame: Truth ab Choice ad\nm\n", bundle.debug());
  testing::internal::CaptureStderr();
  bundle.SetBlame(BLAME_CHOPPER, "m", &choice, true);
  EXPECT_EQ("SetBlame(): chop to blame: Truth ab Choice ad\nm\n",
            testing::internal::GetCapturedStderr());

  BlamerBundle copy(bundle);
  EXPECT_STREQ("chop", copy.IncorrectReason());
  EXPECT_TRUE(copy.debug().empty());
  EXPECT_EQ("ab", copy.TruthText());

  BlamerBundle retry;
  // The chopper blame stays behind, so the retry starts as correct, but the missing truth of a
  // rejected record is carried over.
  retry.TakeTruthFrom(bundle);
  EXPECT_STREQ("corr", retry.IncorrectReason());
  BlamerBundle rejected;
  rejected.SetRejectedTruth();
  retry.TakeTruthFrom(rejected);
  EXPECT_STREQ("no_tr", retry.IncorrectReason());
}

TEST_F(BlamerTest, NormTruthWordAndSplit) {
  BlamerBundle bundle;
  bundle.SetSymbolTruth(set_, "a", TBOX(0, 0, 10, 10));
  bundle.SetSymbolTruth(set_, "b", TBOX(12, 0, 20, 10));
  DENORM denorm;
  denorm.SetupNormalization(nullptr, nullptr, nullptr, 0, 0, 2.0f, 2.0f, 0, 0);
  bundle.SetupNormTruthWord(denorm);
  EXPECT_EQ(10, bundle.norm_tolerance());
  ASSERT_EQ(2u, bundle.norm_truth_word().length());
  EXPECT_EQ(TBOX(0, 0, 20, 20), bundle.norm_truth_word().BlobBox(0));
  EXPECT_EQ(TBOX(24, 0, 40, 20), bundle.norm_truth_word().BlobBox(1));

  BlamerBundle half1, half2;
  // The cut edges 21 and 25 each miss the symbol edges 20 and 24 by 1, within the tolerance of 10,
  // so the split falls between "a" and "b". The second half keeps its box at 24..40; it is not
  // moved to start at 0.
  bundle.SplitBundle(21, 25, false, &half1, &half2);
  EXPECT_TRUE(half1.has_truth_char_boxes());
  EXPECT_EQ("a", half1.TruthText());
  EXPECT_EQ("b", half2.TruthText());
  EXPECT_EQ(10, half2.norm_tolerance());
  EXPECT_EQ(TBOX(24, 0, 40, 20), half2.norm_truth_word().BlobBox(0));
  EXPECT_EQ(2u, bundle.truth_boxes().length()); // the split record is unchanged

  DENORM tiny;
  // Scale 2 gave a tolerance of 10. In the same proportion 0.19 gives 0.95, so the expected 0
  // means the fraction is cut off, not rounded.
  tiny.SetupNormalization(nullptr, nullptr, nullptr, 0, 0, 0.19f, 0.19f, 0, 0);
  BlamerBundle small;
  small.SetupNormTruthWord(tiny);
  EXPECT_EQ(0, small.norm_tolerance());
}

TEST_F(BlamerTest, SplitWithoutCharBoxesBlamesBothHalves) {
  BlamerBundle bundle;
  bundle.SetWordTruth(set_, "ab", TBOX(0, 0, 20, 10));
  BlamerBundle half1, half2;
  // A single word box offers no place to cut, so the halves get no truth text. That is why the
  // expected string has nothing between "Truth " and " (no char boxes)".
  bundle.SplitBundle(10, 12, false, &half1, &half2);
  for (const BlamerBundle *half : {&half1, &half2}) {
    EXPECT_STREQ("no_tr_spl", half->IncorrectReason());
    EXPECT_EQ(
        "no_tr_spl to blame: Truth  (no char boxes)\nTruth split not found (no truth char "
        "boxes)\n\n",
        half->debug());
  }
  BlamerBundle no_truth;
  no_truth.SetRejectedTruth();
  BlamerBundle n1, n2;
  // Halves of a record without truth report the missing truth itself, not a failed split.
  no_truth.SplitBundle(1, 2, false, &n1, &n2);
  EXPECT_STREQ("no_tr", n1.IncorrectReason());
  EXPECT_STREQ("no_tr", n2.IncorrectReason());
}

TEST_F(BlamerTest, JoinBlames) {
  // BLAME_CORRECT is left out because a fresh bundle already has that state, with no debug text.
  auto blamed = [](IncorrectResultReason irr) {
    BlamerBundle bundle;
    if (irr != BLAME_CORRECT) {
      bundle.SetBlame(irr, "", nullptr, false);
    }
    return bundle;
  };
  struct Case {
    // A blame of the first half replaces the saved reason, and the second is then compared with
    // what stands. In row four the first half is correct, so no_tr_spl stays, differs from the
    // chopper blame and gives BLAME_UNKNOWN. A half without truth adds no blame, as row three
    // shows.
    IncorrectResultReason saved, first, second, expected;
  } cases[] = {
      {BLAME_CORRECT, BLAME_CLASSIFIER, BLAME_CLASSIFIER, BLAME_CLASSIFIER},
      {BLAME_CORRECT, BLAME_CLASSIFIER, BLAME_CHOPPER, BLAME_UNKNOWN},
      {BLAME_CORRECT, BLAME_CORRECT, BLAME_NO_TRUTH, BLAME_CORRECT},
      {BLAME_NO_TRUTH_SPLIT, BLAME_CORRECT, BLAME_CHOPPER, BLAME_UNKNOWN},
      {BLAME_CHOPPER, BLAME_CLASSIFIER, BLAME_CORRECT, BLAME_CLASSIFIER},
  };
  for (const Case &c : cases) {
    BlamerBundle saved = blamed(c.saved);
    std::string before = saved.debug();
    saved.JoinBlames(blamed(c.first), blamed(c.second), false);
    EXPECT_EQ(c.expected, saved.incorrect_result_reason());
    // When the joined result is correct, the saved debug text has to stay as it was.
    if (c.expected == BLAME_CORRECT) {
      EXPECT_EQ(before, saved.debug());
    }
  }
}

TEST_F(BlamerTest, Hypotheses) {
  BlamerBundle bundle;
  ParamsTrainingHypothesis hypothesis;
  hypothesis.str = "ab";
  bundle.AppendHypothesis(hypothesis);
  // The first hypothesis was appended with no list begun, so it opened one itself. This call
  // starts the second list, which then receives two entries.
  bundle.BeginHypothesisList();
  bundle.AppendHypothesis(hypothesis);
  bundle.AppendHypothesis(hypothesis);
  ASSERT_EQ(2u, bundle.params_training_bundle().size());
  EXPECT_EQ(2u, bundle.params_training_bundle()[1].size());
}

} // namespace
} // namespace zorvangel
