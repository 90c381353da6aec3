// Superscript and subscript repair: positions, candidates, and a trailing
// superscript read again without position penalties.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../common/scoped_setting.h"
#include "../wordrec/scripted_wordrec.h"
#include "pageres.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

// Reads some boxes differently when the classifier's position penalties
// are off, as a real classifier reads a raised character.
class PenaltyAwareEngine : public ScriptedRecogniser<Zorvangel> {
 public:
  // Joins the boxes of blobs start to end and looks the piece up in unpenalised. An entry is used
  // only while classify_integer_matcher_multiplier is 0; otherwise the scripted answer of the base
  // class is returned, so a test can give one piece two readings.
  BLOB_CHOICE_LIST *classify_piece(const std::vector<SEAM *> &seams, int16_t start, int16_t end,
                                   const char *description, TWERD *word,
                                   BlamerBundle *blamer_bundle) override {
    TBOX box;
    for (int b = start; b <= end; ++b) {
      box += word->blobs[b]->bounding_box();
    }
    // The key is the left and right edge alone. Height plays no part, so pieces with the same
    // horizontal span share an entry.
    auto found = unpenalised.find({box.left(), box.right()});
    if (classify_integer_matcher_multiplier == 0 && found != unpenalised.end()) {
      auto *choices = new BLOB_CHOICE_LIST;
      BLOB_CHOICE_IT it(choices);
      auto *choice = new BLOB_CHOICE(unicharset.unichar_to_id(found->second.text.c_str()),
                                     found->second.rating, found->second.certainty, 0, 0.0f,
                                     1000.0f, 0.0f, CLASSIFIER_STATIC);
      choice->set_matrix_cell(start, end);
      it.add_to_end(choice);
      return choices;
    }
    return ScriptedRecogniser<Zorvangel>::classify_piece(seams, start, end, description, word,
                                                         blamer_bundle);
  }
  // Keyed by the left and right edge of a piece's box. Tests fill it before they call the fix.
  std::map<std::pair<int, int>, ScriptedAnswer> unpenalised;
};

class SuperscriptTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running with an engine that did not start.
  void SetUp() override { ASSERT_TRUE(StartTestRecogniser(&engine_, &mgr_)); }
  void TearDown() override { engine_.end_recog(); }

  // A recognised word of the given blobs (boxes in normalised coordinates,
  // baseline 64, x-height line 192) with the given answers.
  std::unique_ptr<WERD_RES> Recognised(const std::vector<TBOX> &boxes,
                                       const std::vector<ScriptedAnswer> &answers) {
    auto word = std::make_unique<WERD_RES>();
    word->chopped_word = new TWERD;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const TBOX &b = boxes[i];
      word->chopped_word->blobs.push_back(
          PolyBlob({Rect(b.left(), b.bottom(), b.right(), b.top())}));
      // Boxes and answers are matched by index, so answers needs at least as many entries as
      // boxes.
      engine_.Answer(b.left(), b.right(), {answers[i]});
    }
    // The word points into engine_, so it must not outlive the fixture; the tests hold it in
    // locals, which go first.
    word->uch_set = &engine_.unicharset;
    word->x_height = 128.0f;
    word->SetupBasicsFromChoppedWord(engine_.unicharset);
    // Every word made here points to the same plain_word_, so a flag set on that member shows in
    // all of them.
    word->word = &plain_word_;
    engine_.recog_word(word.get());
    return word;
  }
  struct Candidates {
    int leading, trailing;
    ScriptPos leading_pos, trailing_pos;
    float leading_certainty, trailing_certainty, mean, threshold;
  };
  Candidates Get(const WERD_RES &word) {
    Candidates c;
    engine_.GetSubAndSuperscriptCandidates(&word, &c.leading, &c.leading_pos, &c.leading_certainty,
                                           &c.trailing, &c.trailing_pos, &c.trailing_certainty,
                                           &c.mean, &c.threshold);
    return c;
  }

  PenaltyAwareEngine engine_;
  ZorvdataManager mgr_;
  WERD plain_word_;
};

const TBOX kA(0, 64, 20, 192);
const TBOX kB(30, 64, 50, 192);
const TBOX kC(60, 64, 80, 192);
const TBOX kRaised(90, 130, 105, 200); // bottom 130 >= 102: superscript
const TBOX kLowered(90, 20, 105, 120); // top 120 <= 128: subscript

TEST_F(SuperscriptTest, MeanAndDoubtThresholdOfTheNormalCharacters) {
  // With two characters neither is left out: (-1 - 5) / 2 = -3, and the threshold is twice the
  // mean, -6.
  std::unique_ptr<WERD_RES> two = Recognised({kA, kB}, {{"a", 1, -1}, {"b", 1, -5}});
  Candidates c = Get(*two);
  EXPECT_FLOAT_EQ(-3.0f, c.mean);
  EXPECT_FLOAT_EQ(-6.0f, c.threshold);
  // Without the -9 the mean is (-1 - 2) / 2 = -1.5; with it the mean would be -4.
  std::unique_ptr<WERD_RES> three =
      Recognised({kA, kB, kC}, {{"a", 1, -1}, {"b", 1, -2}, {"c", 1, -9}});
  c = Get(*three);
  EXPECT_FLOAT_EQ(-1.5f, c.mean); // the worst left out
  EXPECT_FLOAT_EQ(-3.0f, c.threshold);
  // The "c" at -9 is well below the threshold of -3, yet it is no candidate because it stands in
  // the normal position.
  EXPECT_EQ(0, c.leading + c.trailing);
}

TEST_F(SuperscriptTest, OnlyDoubtfulOutliersAreCandidates) {
  struct Case {
    TBOX box;
    float certainty;
    int trailing;
    ScriptPos position;
  };
  // Mean -3 (a: -1, b: -5), threshold -6.
  const Case cases[] = {
      {kRaised, -4.0f, 0, SP_SUPER},
      {kRaised, -7.0f, 1, SP_SUPER},
      {kLowered, -7.0f, 1, SP_SUB},
  };
  for (const Case &c : cases) {
    std::unique_ptr<WERD_RES> word =
        Recognised({kA, kB, c.box}, {{"a", 1, -1}, {"b", 1, -5}, {"x", 1, c.certainty}});
    Candidates got = Get(*word);
    EXPECT_EQ(c.trailing, got.trailing) << c.certainty;
    // The position is reported even when the count is 0, as in the first case, where -4 is better
    // than the threshold of -6.
    EXPECT_EQ(c.position, got.trailing_pos);
    EXPECT_EQ(0, got.leading);
  }
}

TEST_F(SuperscriptTest, WordsWithoutAnythingToRepairAreLeftAlone) {
  // Every character raised: no normal one to compare with.
  std::unique_ptr<WERD_RES> raised =
      Recognised({TBOX(0, 130, 20, 200), TBOX(30, 130, 50, 200)}, {{"a", 1, -9}, {"b", 1, -9}});
  EXPECT_FALSE(engine_.SubAndSuperscriptFix(raised.get()));
  EXPECT_EQ("ab", raised->best_choice->text_string());
  // The "x" is raised and doubtful: the mean of the others is -1, the threshold -2, and its own
  // certainty -8.
  std::unique_ptr<WERD_RES> repeated =
      Recognised({kA, kB, kRaised}, {{"a", 1, -1}, {"b", 1, -1}, {"x", 1, -8}});
  // Reaches the word through its pointer to plain_word_. It is cleared again below so that
  // zorv_failed is tested by itself.
  plain_word_.set_flag(W_REP_CHAR, true);
  EXPECT_FALSE(engine_.SubAndSuperscriptFix(repeated.get()));
  plain_word_.set_flag(W_REP_CHAR, false);
  repeated->zorv_failed = true;
  EXPECT_FALSE(engine_.SubAndSuperscriptFix(repeated.get()));
  EXPECT_EQ("abx", repeated->best_choice->text_string());
}

TEST_F(SuperscriptTest, ATrailingSuperscriptIsReadAgainAndKept) {
  // Used only once the fix turns the penalty off; the first recognition still reads "x". The mean
  // of "a" and "b" is -1.1 and the threshold -2.2, so "x" at -8 is doubtful while "2" at -1 is
  // not.
  engine_.unpenalised[{kRaised.left(), kRaised.right()}] = {"2", 1.0f, -1.0f};
  std::unique_ptr<WERD_RES> word =
      Recognised({kA, kB, kRaised}, {{"a", 1, -1}, {"b", 1, -1.2f}, {"x", 5, -8}});
  ASSERT_EQ("abx", word->best_choice->text_string());
  // Saved before the fix, because the "2" can only appear if the matcher multiplier is 0 during
  // the second reading, and it has to be restored afterwards.
  int pruner = engine_.classify_class_pruner_multiplier;
  int matcher = engine_.classify_integer_matcher_multiplier;
  testing::internal::CaptureStderr();
  // The result is kept and checked after the capture ends, so stderr is captured for this call
  // alone.
  bool fixed = engine_.SubAndSuperscriptFix(word.get());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fixed);
  EXPECT_EQ("", err); // superscript_debug 0 prints nothing
  EXPECT_EQ("ab2", word->best_choice->text_string());
  // Goes through all the remaining choices, not just the best one, since each carries its own
  // script positions.
  WERD_CHOICE_IT it(&word->best_choices);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    EXPECT_EQ(SP_SUPER, it.data()->BlobPosition(2));
    EXPECT_EQ(SP_NORM, it.data()->BlobPosition(0));
  }
  // The multipliers are back.
  EXPECT_EQ(pruner, engine_.classify_class_pruner_multiplier);
  EXPECT_EQ(matcher, engine_.classify_integer_matcher_multiplier);
}

TEST_F(SuperscriptTest, AnUnbelievableRereadLeavesTheWord) {
  // Read again as punctuation: not believed.
  engine_.unpenalised[{kRaised.left(), kRaised.right()}] = {".", 1.0f, -1.0f};
  std::unique_ptr<WERD_RES> word =
      Recognised({kA, kB, kRaised}, {{"a", 1, -1}, {"b", 1, -1.2f}, {"x", 5, -8}});
  EXPECT_FALSE(engine_.SubAndSuperscriptFix(word.get()));
  EXPECT_EQ("abx", word->best_choice->text_string());
  // The text alone would not show whether the blobs were left whole, so their number is checked as
  // well.
  EXPECT_EQ(3u, word->chopped_word->NumBlobs());
}

} // namespace
} // namespace zorvangel
