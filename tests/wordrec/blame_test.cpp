// The blame rules of the legacy word route, each reached on a small word
// with truth, and the guided search for the correct segmentation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/scoped_setting.h"
#include "blamer.h"
#include "lm_state.h"
#include "pageres.h"
#include "pain_points.h"
#include "scripted_wordrec.h"

namespace zorvangel {
namespace {

// Normalised coordinates are 0.4 of the image's, so the record's tolerance
// is 5 * 0.4 = 2.
constexpr float kScale = 0.4f;

class BlameTest : public ScriptedWordrecTest {
 protected:
  // A record whose truth characters end at the given normalised right edges,
  // each box starting where the one before ended.
  void SetTruth(BlamerBundle *bundle, const std::string &text, const std::vector<int> &rights) {
    int left = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // Image coordinates, so that the normalised edges come out as given.
      TBOX box(static_cast<int16_t>(left / kScale), 0, static_cast<int16_t>(rights[i] / kScale),
               100);
      bundle->SetSymbolTruth(wordrec_.unicharset, text.substr(i, 1).c_str(), box);
      left = rights[i];
    }
    DENORM denorm;
    denorm.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, kScale, kScale, 0.0f, 0.0f);
    bundle->SetupNormTruthWord(denorm);
    ASSERT_EQ(2, bundle->norm_tolerance());
  }
  // A chopped word of rectangles with the given right edges (each starting
  // one past the one before).
  std::unique_ptr<WERD_RES> WordOfEdges(const std::vector<int> &rights) {
    std::vector<TBLOB *> blobs;
    int left = 0;
    for (int right : rights) {
      blobs.push_back(PolyBlob({Rect(left, 0, right, 40)}));
      left = right + 1;
    }
    return MakeWord(blobs);
  }
  WERD_CHOICE *Choice(const char *text, float rating = 1.0f) {
    auto *choice = new WERD_CHOICE(text, wordrec_.unicharset);
    choice->set_rating(rating);
    return choice;
  }
  static BLOB_CHOICE *Blob(UNICHAR_ID id, BlobChoiceClassifier c) {
    return new BLOB_CHOICE(id, 1.0f, -1.0f, 0, 0.0f, 1.0f, 0.0f, c);
  }
};

TEST_F(BlameTest, ClassifierBlameNeedsAMatchingBoxAndLooksForTheTruth) {
  BlamerBundle bundle;
  SetTruth(&bundle, "ab", {10, 20});
  BLOB_CHOICE_LIST empty;
  // Half the tolerance is 1: a blob whose left edge is 2 off matches nothing.
  bundle.BlameClassifier(wordrec_.unicharset, TBOX(2, 0, 10, 40), empty, false);
  EXPECT_EQ(BLAME_CORRECT, bundle.incorrect_result_reason());
  // Within one on both sides, an empty list does not hold the truth.
  bundle.BlameClassifier(wordrec_.unicharset, TBOX(1, 0, 11, 40), empty, false);
  EXPECT_STREQ("cl", bundle.IncorrectReason());
  EXPECT_NE(std::string::npos, bundle.debug().find("unichar a not found in classification list"));
}

TEST_F(BlameTest, AdaptedWrongChoiceAheadOfTheTruthBlamesAdaptation) {
  struct Case {
    std::vector<std::pair<const char *, BlobChoiceClassifier>> choices;
    const char *reason;
  };
  const Case cases[] = {
      // An adapted "o" before the true "a".
      {{{"o", CLASSIFIER_ADAPTED}, {"a", CLASSIFIER_STATIC}}, "adapt"},
      // The truth first: adapted wrong choices after it do not count.
      {{{"a", CLASSIFIER_STATIC}, {"o", CLASSIFIER_ADAPTED}}, "corr"},
      // A wrong static choice before the truth is no one's fault here.
      {{{"o", CLASSIFIER_STATIC}, {"a", CLASSIFIER_STATIC}}, "corr"},
      // The truth missing altogether.
      {{{"o", CLASSIFIER_ADAPTED}}, "cl"},
  };
  for (const Case &c : cases) {
    BlamerBundle bundle;
    SetTruth(&bundle, "ab", {10, 20});
    BLOB_CHOICE_LIST list;
    BLOB_CHOICE_IT it(&list);
    for (const auto &choice : c.choices) {
      it.add_to_end(Blob(Id(choice.first), choice.second));
    }
    bundle.BlameClassifier(wordrec_.unicharset, TBOX(0, 0, 10, 40), list, false);
    EXPECT_STREQ(c.reason, bundle.IncorrectReason()) << c.choices[0].first;
    if (std::string(c.reason) == "adapt") {
      EXPECT_NE(std::string::npos,
                bundle.debug().find("better rating for adapted o than for correct a"));
    }
  }
}

TEST_F(BlameTest, CorrectSegmentationFollowsTheTruthEdges) {
  {
    BlamerBundle bundle;
    SetTruth(&bundle, "ab", {10, 20});
    std::unique_ptr<WERD_RES> word = WordOfEdges({5, 9, 15, 21});
    bundle.SetupCorrectSegmentation(word->chopped_word, false);
    EXPECT_EQ((std::vector<int>{0, 2}), bundle.correct_segmentation_cols());
    EXPECT_EQ((std::vector<int>{1, 3}), bundle.correct_segmentation_rows());
    EXPECT_EQ(BLAME_CORRECT, bundle.incorrect_result_reason());
  }
  {
    // The blob ending at 13 overshoots the truth edge 10 while blobs remain.
    BlamerBundle bundle;
    SetTruth(&bundle, "ab", {10, 20});
    std::unique_ptr<WERD_RES> word = WordOfEdges({5, 13, 21});
    bundle.SetupCorrectSegmentation(word->chopped_word, false);
    EXPECT_STREQ("unkn", bundle.IncorrectReason());
    const std::string &text = bundle.debug();
    EXPECT_NE(std::string::npos,
              text.find("Blamer failed to find correct segmentation (tolerance=2)\n"));
    EXPECT_NE(std::string::npos, text.find(" path length 0 vs. truth 2\n"));
    EXPECT_TRUE(bundle.correct_segmentation_cols().empty());
    EXPECT_TRUE(bundle.correct_segmentation_rows().empty());
  }
}

TEST_F(BlameTest, ChopperBlameNamesTheMissingChop) {
  {
    BlamerBundle bundle;
    SetTruth(&bundle, "ab", {10, 20});
    std::unique_ptr<WERD_RES> word = WordOfEdges({10, 20});
    bundle.SetChopperBlame(word.get(), false);
    EXPECT_EQ(BLAME_CORRECT, bundle.incorrect_result_reason());
  }
  {
    BlamerBundle bundle;
    SetTruth(&bundle, "ab", {10, 20});
    std::unique_ptr<WERD_RES> word = WordOfEdges({5, 20});
    bundle.SetChopperBlame(word.get(), false);
    EXPECT_STREQ("chop", bundle.IncorrectReason());
    const std::string &text = bundle.debug();
    EXPECT_NE(std::string::npos,
              text.find("Detected missing chop (tolerance=2) at Bounding Box=(6,0)->(20,40)\n"
                        "No chop for truth at x=10"));
    EXPECT_NE(std::string::npos, text.find("Maximally chopped word boxes:\n(0,0)->(5,40)\n"));
    EXPECT_NE(std::string::npos, text.find("Truth  bounding  boxes:\n"));
  }
  {
    BlamerBundle bundle;
    SetTruth(&bundle, "abc", {10, 20, 30});
    std::unique_ptr<WERD_RES> word = WordOfEdges({10, 20});
    bundle.SetChopperBlame(word.get(), false);
    EXPECT_STREQ("chop", bundle.IncorrectReason());
    EXPECT_NE(std::string::npos, bundle.debug().find("Missing chops for last 1 truth box(es)"));
  }
}

TEST_F(BlameTest, GuidedSearchIsNeededOnlyForAWrongWordWithCharacterTruth) {
  std::unique_ptr<WERD_CHOICE> wrong(Choice("ob"));
  std::unique_ptr<WERD_CHOICE> right(Choice("ab"));
  BlamerBundle bundle;
  SetTruth(&bundle, "ab", {10, 20});
  EXPECT_TRUE(bundle.GuidedSegsearchNeeded(wrong.get()));
  EXPECT_FALSE(bundle.GuidedSegsearchNeeded(right.get()));
  bundle.set_guided_search_running(true);
  EXPECT_FALSE(bundle.GuidedSegsearchNeeded(wrong.get()));
  bundle.set_guided_search_running(false);
  bundle.SetBlame(BLAME_CLASSIFIER, "", nullptr, false);
  EXPECT_FALSE(bundle.GuidedSegsearchNeeded(wrong.get()));

  BlamerBundle whole_word;
  whole_word.SetWordTruth(wordrec_.unicharset, "ab", TBOX(0, 0, 50, 100));
  EXPECT_FALSE(whole_word.GuidedSegsearchNeeded(wrong.get()));
}

TEST_F(BlameTest, FinishingTheGuidedSearchComparesTheRatings) {
  struct Case {
    float best_rating;
    float correct_rating; // below 0: no correct path was rated
    const char *reason;
    const char *text;
  };
  const Case cases[] = {
      {5.0f, 4.0f, "ss_pp", "Correct segmentation state was not explored"},
      {3.0f, 4.0f, "cl/LM",
       "Best correct segmentation rating 4.000000 vs. best choice rating 3.000000"},
      {3.0f, -1.0f, "cl/LM", "Correct segmentation paths were pruned by LM\n"},
  };
  for (const Case &c : cases) {
    BlamerBundle bundle;
    SetTruth(&bundle, "ab", {10, 20});
    std::unique_ptr<WERD_CHOICE> best(Choice("ob", c.best_rating));
    if (c.correct_rating >= 0.0f) {
      bundle.NoteCorrectPathRating(c.correct_rating);
    }
    std::string debug_str;
    // Without a running guided search nothing happens.
    bundle.FinishSegSearch(best.get(), false, debug_str);
    EXPECT_EQ(BLAME_CORRECT, bundle.incorrect_result_reason());
    bundle.set_guided_search_running(true);
    bundle.FinishSegSearch(best.get(), false, debug_str);
    EXPECT_STREQ(c.reason, bundle.IncorrectReason()) << c.text;
    EXPECT_NE(std::string::npos, bundle.debug().find(c.text)) << bundle.debug();
    EXPECT_FALSE(bundle.GuidedSegsearchStillGoing());
  }
}

TEST_F(BlameTest, AfterChoppingADictionaryTopChoiceBlamesTheClassifier) {
  std::unique_ptr<WERD_RES> word = WordOfEdges({10, 20});
  word->ratings = new MATRIX(2, 2);
  for (int i = 0; i < 2; ++i) {
    auto *list = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT it(list);
    // "o" on top of the first cell, "b" on top of the second.
    it.add_to_end(Blob(Id(i == 0 ? "o" : "b"), CLASSIFIER_STATIC));
    it.add_to_end(Blob(Id(i == 0 ? "a" : "h"), CLASSIFIER_STATIC));
    BLOB_CHOICE_IT set_it(list);
    for (set_it.mark_cycle_pt(); !set_it.cycled_list(); set_it.forward()) {
      set_it.data()->set_matrix_cell(i, i);
    }
    word->ratings->put(i, i, list);
  }
  struct Case {
    const char *choice;
    bool valid_permuter;
    const char *reason;
    const char *text;
  };
  const Case cases[] = {
      {"ob", true, "cl",
       "Best choice is: incorrect, top choice, dictionary word with permuter System Dictionary"},
      {"ab", true, "cl/old_LM", "Classifier/Old LM tradeoff is to blame"},
      // Not a dictionary word: the language model's last verdict stands.
      {"ob", false, "cl/old_LM", "Classifier/Old LM tradeoff is to blame"},
  };
  for (const Case &c : cases) {
    BlamerBundle bundle;
    SetTruth(&bundle, "ah", {10, 20});
    WERD_CHOICE *best = Choice(c.choice);
    best->set_permuter(PERM_SYSTEM_DICT);
    word->ClearWordChoices();
    word->LogNewCookedChoice(1, false, best);
    bundle.BlameClassifierOrLangModel(word.get(), wordrec_.unicharset, c.valid_permuter, false);
    EXPECT_STREQ(c.reason, bundle.IncorrectReason()) << c.choice;
    EXPECT_NE(std::string::npos, bundle.debug().find(c.text)) << bundle.debug();
  }
}

TEST_F(BlameTest, LastChanceBlameSettlesWhatIsLeft) {
  std::unique_ptr<WERD_RES> word = WordOfEdges({10, 20});
  word->LogNewCookedChoice(1, false, Choice("ab"));
  // No record: the truth never reached the word.
  BlamerBundle::LastChanceBlame(false, word.get());
  ASSERT_NE(nullptr, word->blamer_bundle);
  EXPECT_STREQ("pglt", word->blamer_bundle->IncorrectReason());
  delete word->blamer_bundle;

  // A blamed word that came out right after all is correct again.
  word->blamer_bundle = new BlamerBundle;
  SetTruth(word->blamer_bundle, "ab", {10, 20});
  word->blamer_bundle->SetBlame(BLAME_CLASSIFIER, "earlier", nullptr, false);
  BlamerBundle::LastChanceBlame(false, word.get());
  EXPECT_EQ(BLAME_CORRECT, word->blamer_bundle->incorrect_result_reason());
  EXPECT_EQ("", word->blamer_bundle->debug());

  // A correct record whose word is wrong: nobody was found.
  word->ClearWordChoices();
  word->LogNewCookedChoice(1, false, Choice("ob"));
  BlamerBundle::LastChanceBlame(false, word.get());
  EXPECT_STREQ("unkn", word->blamer_bundle->IncorrectReason());
  EXPECT_NE(std::string::npos,
            word->blamer_bundle->debug().find("Choice is incorrect after recognition"));

  // Rejected truth keeps its reason and gets its explanation.
  word->blamer_bundle->SetRejectedTruth();
  BlamerBundle::LastChanceBlame(false, word.get());
  EXPECT_STREQ("no_tr", word->blamer_bundle->IncorrectReason());
  EXPECT_NE(std::string::npos, word->blamer_bundle->debug().find("Rejected truth"));
}

TEST_F(BlameTest, MisadaptionNoteOnlyForAWrongWordWithTruth) {
  std::unique_ptr<WERD_CHOICE> wrong(Choice("ob"));
  wrong->set_permuter(PERM_TOP_CHOICE);
  BlamerBundle bundle;
  SetTruth(&bundle, "ab", {10, 20});
  bundle.SetMisAdaptionDebug(wrong.get(), false);
  EXPECT_EQ("misadapt to word (Top Choice): Truth ab Choice ob\n", bundle.misadaption_debug());
  EXPECT_EQ(BLAME_CORRECT, bundle.incorrect_result_reason());

  BlamerBundle rejected;
  rejected.SetRejectedTruth();
  rejected.SetMisAdaptionDebug(wrong.get(), false);
  EXPECT_EQ("", rejected.misadaption_debug());
}

TEST_F(BlameTest, RefusedGuidedPainPointBlamesTheSearchHeuristic) {
  // Three pieces; the truth joins all of them into one character, which is
  // far too wide to be queued.
  std::unique_ptr<WERD_RES> word =
      MakeWord({PolyBlob({Rect(0, 0, 150, 40)}), PolyBlob({Rect(151, 0, 300, 40)}),
                PolyBlob({Rect(301, 0, 450, 40)})});
  word->ratings = new MATRIX(3, 3);
  BlamerBundle bundle;
  SetTruth(&bundle, "a", {450});
  bundle.SetupCorrectSegmentation(word->chopped_word, false);
  ASSERT_EQ(1, bundle.CorrectCellCount());
  LMPainPoints queue(10, 2.0f, false, &wordrec_.getDict(), 0);
  std::unique_ptr<WERD_CHOICE> best(Choice("o"));
  std::string debug_str;
  bundle.InitForSegSearch(best.get(), word->ratings, Id("*"), false, debug_str, &queue, 2.0,
                          word.get());
  EXPECT_FALSE(bundle.GuidedSegsearchStillGoing());
  EXPECT_STREQ("ss_heur", bundle.IncorrectReason());
  EXPECT_NE(
      std::string::npos,
      bundle.debug().find("Correct segmentation:\ncol=0 row=2\n\nFailed to insert pain point\n"));
}

TEST_F(BlameTest, GuidedSearchClassifiesTheCorrectCellsAndFindsThePainPointBlame) {
  // Truth "oft" over four pieces: the "o" is broken in two. The path pain
  // points joining "j" and "f" and joining "f" and "t" come first and
  // classify badly; the second spends the futility budget of 1 (the first
  // turn still sees the initial pass's improvement) before the ordinary
  // search joins "c" and "j". The guided search then classifies that join
  // itself, and as the correct path rates better, the pain points are to
  // blame.
  std::unique_ptr<WERD_RES> word =
      MakeWord({PolyBlob({Rect(0, 0, 20, 40)}), PolyBlob({Rect(23, 0, 50, 40)}),
                PolyBlob({Rect(60, 0, 100, 40)}), PolyBlob({Rect(110, 0, 150, 40)})});
  word->blamer_bundle = new BlamerBundle;
  SetTruth(word->blamer_bundle, "oft", {50, 100, 150});
  wordrec_.Answer(0, 20, {{"c", 0.5f, -0.5f}});
  wordrec_.Answer(23, 50, {{"j", 3.0f, -1.0f}});
  wordrec_.Answer(0, 50, {{"o", 0.5f, -0.5f}});
  wordrec_.Answer(60, 100, {{"f", 3.0f, -1.0f}});
  wordrec_.Answer(110, 150, {{"t", 3.0f, -1.0f}});
  ScopedSetting<IntParam> budget(wordrec_.segsearch_max_futile_classifications, 1);
  // With chopping, its own blame would settle the word first.
  ScopedSetting<BoolParam> no_chop(wordrec_.chop_enable, false);
  wordrec_.cc_recog(word.get());
  EXPECT_EQ("cjft", word->best_choice->text_string());
  bool joined = false;
  for (const auto &call : wordrec_.calls) {
    joined = joined || (call.start == 0 && call.end == 1 && call.description == "LM_PPTYPE_BLAMER");
  }
  EXPECT_TRUE(joined);
  EXPECT_STREQ("ss_pp", word->blamer_bundle->IncorrectReason());
  EXPECT_NE(std::string::npos,
            word->blamer_bundle->debug().find(
                "Correct segmentation:\ncol=0 row=1\ncol=2 row=2\ncol=3 row=3\n"));
}

} // namespace
} // namespace zorvangel
