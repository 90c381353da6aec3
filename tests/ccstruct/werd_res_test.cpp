/*
 * Follows a WERD_RES from setup on a page word, through logging and ranking hypotheses, to
 * rebuilding, merging, copying and handing over its results. The fixture supplies the character
 * set, a row and helpers that build hypotheses. Ranking tests only set uch_set and log choices
 * directly, while rebuilding and merging tests go through SetUpRecognised, which sets the word up,
 * fills the ratings matrix and then installs a best choice, in that order. Many checks rest on one
 * rule: the pieces covered by a hypothesis must add up to the dimension of the matrix. Diagnostic
 * output is captured from stderr and compared as text.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "block_fixtures.h"
#include "charset_fixture.h"
#include "ocrblock.h"
#include "pageres.h"
#include "polyblk.h"

namespace zorvangel {
namespace {

using testing_blocks::MakeFlatRow;
using testing_blocks::MakeWord;

// Results in the tests point at set_ and row_ without owning them. Both are fixture members, so
// they outlive every WERD_RES declared in a test body.
class WerdResTest : public testing::Test {
 protected:
  void SetUp() override { FillTestCharset(&set_); }

  UNICHAR_ID Id(const char *text) const { return set_.unichar_to_id(text); }

  // A hypothesis of one-piece characters with the given rating and
  // certainty.
  WERD_CHOICE *Choice(const std::string &text, float rating, float certainty) const {
    // The caller gets a raw pointer. The tests pass it straight to LogNewCookedChoice and give it
    // up, whereas for LogNewRawChoice they keep it in a unique_ptr, because that method stores a
    // copy.
    auto *choice = new WERD_CHOICE(&set_);
    for (char ch : text) {
      std::string one(1, ch);
      // Each character covers one piece and has rating 0, so the rating of the whole is just the
      // value set after the loop.
      choice->append_unichar_id(Id(one.c_str()), 1, 0.0f, certainty);
    }
    choice->set_rating(rating);
    return choice;
  }

  // Gives the texts in list order, which is the ranking order, best first.
  std::vector<std::string> Texts(WERD_RES *res) const {
    std::vector<std::string> texts;
    WERD_CHOICE_IT it(&res->best_choices);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      texts.push_back(it.data()->text_string());
    }
    return texts;
  }

  // A word of four blobs set up for recognition on a row, whose best
  // choice spells text (one character per blob).
  void SetUpRecognised(WERD_RES *res, const std::string &text) {
    res->x_height = 20.0f;
    // The ASSERT macros return from this helper only, so a failed setup does not stop the test
    // that called it. x_height is set beforehand because the setup is to work with it.
    ASSERT_TRUE(res->SetupForRecognition(set_, nullptr, Image(), 0, nullptr, false, false, false,
                                         row_.get(), nullptr));
    // The text needs exactly one single-byte character for each chopped blob, whatever their
    // number; the loop below indexes both together.
    ASSERT_EQ(text.size(), res->chopped_word->NumBlobs());
    for (size_t i = 0; i < text.size(); ++i) {
      auto *list = new BLOB_CHOICE_LIST;
      BLOB_CHOICE_IT it(list);
      it.add_to_end(new BLOB_CHOICE(Id(std::string(1, text[i]).c_str()), 1.0f, -1.0f, 0, 0, 1, 0,
                                    CLASSIFIER_STATIC));
      // Cell (i, i) of the matrix stands for piece i alone. Joined pieces lie off the diagonal, as
      // the cell (0, 1) in the quotes test shows. The matrix takes over the list.
      res->ratings->put(static_cast<int>(i), static_cast<int>(i), list);
    }
    // This builds the raw and best choices from the diagonal cells, so the cells must be filled
    // first. ReplaceBestChoice then derives the rebuilt word, the boxes and the reject map from
    // that best choice.
    res->FakeWordFromRatings(PERM_TOP_CHOICE);
    res->ReplaceBestChoice(res->best_choice);
  }

  UNICHARSET set_;
  std::unique_ptr<ROW> row_{MakeFlatRow(0.0f, 20.0f)};
};

TEST_F(WerdResTest, NewResultDefaults) {
  WERD_RES res;
  EXPECT_TRUE(res.guessed_x_height);
  EXPECT_TRUE(res.guessed_caps_height);
  EXPECT_FALSE(res.combination);
  EXPECT_EQ(nullptr, res.best_choice);
  EXPECT_EQ(0, res.reject_map.length());
  EXPECT_EQ(CRUNCH_NONE, res.crunch_mode);
  EXPECT_TRUE(res.IsAmbiguous()); // no hypotheses at all
}

TEST_F(WerdResTest, LogNewCookedChoiceKeepsSortedUniqueAndBounded) {
  WERD_RES res;
  res.uch_set = &set_;
  EXPECT_TRUE(res.LogNewCookedChoice(3, false, Choice("ab", 2.0f, -1.0f)));
  // The first hypothesis logged becomes the best choice at once.
  EXPECT_EQ("ab", res.best_choice->text_string());
  // Equal rating goes after the older entry.
  EXPECT_TRUE(res.LogNewCookedChoice(3, false, Choice("cd", 2.0f, -1.0f)));
  EXPECT_TRUE(res.LogNewCookedChoice(3, false, Choice("ee", 1.0f, -1.0f)));
  // Ratings are costs, so lower is better: "ee" at 1.0 goes ahead of "ab" and "cd", both at 2.0.
  EXPECT_EQ((std::vector<std::string>{"ee", "ab", "cd"}), Texts(&res));
  EXPECT_EQ("ee", res.best_choice->text_string());
  // The same text as a better entry is refused; as a worse one replaces it.
  EXPECT_FALSE(res.LogNewCookedChoice(3, false, Choice("ab", 5.0f, -1.0f)));
  EXPECT_TRUE(res.LogNewCookedChoice(3, false, Choice("cd", 1.5f, -1.0f)));
  // The old "cd" at 2.0 is gone and the new one at 1.5 stands between 1.0 and 2.0, so no text
  // occurs twice.
  EXPECT_EQ((std::vector<std::string>{"ee", "cd", "ab"}), Texts(&res));
  // Past the maximum the worst goes.
  EXPECT_TRUE(res.LogNewCookedChoice(3, false, Choice("bb", 0.5f, -1.0f)));
  // Four entries would exceed the maximum of 3, so "ab" at 2.0 falls off the end.
  EXPECT_EQ((std::vector<std::string>{"bb", "ee", "cd"}), Texts(&res));
  // A newcomer that would itself be the worst of a full list is refused, and the list stays as it
  // was.
  EXPECT_FALSE(res.LogNewCookedChoice(3, false, Choice("dd", 9.0f, -1.0f)));
  EXPECT_EQ(3, res.best_choices.length());
}

TEST_F(WerdResTest, LogNewCookedChoiceCertaintyGate) {
  WERD_RES res;
  res.uch_set = &set_;
  ASSERT_TRUE(res.LogNewCookedChoice(5, false, Choice("ab", 2.0f, -1.0f)));
  testing::internal::CaptureStderr();
  // The rating of 1.0 beats the 2.0 in the list, but the certainty lies 1.6 below that of the best
  // choice, more than the 1.5 allowed. The gate therefore overrides the rating. Passing true for
  // the second argument makes the refusal print its reason.
  EXPECT_FALSE(res.LogNewCookedChoice(5, true, Choice("cd", 1.0f, -2.6f)));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(
                                   "Discarding choice \"cd\" with an overly low certainty"));
  EXPECT_TRUE(res.LogNewCookedChoice(5, false, Choice("ee", 1.0f, -2.5f))); // exactly 1.5 below
  EXPECT_EQ("ee", res.best_choice->text_string());
}

TEST_F(WerdResTest, LogNewCookedChoiceMaximumZero) {
  WERD_RES empty;
  empty.uch_set = &set_;
  testing::internal::CaptureStderr();
  // With nothing in the list, a maximum of 0 refuses the hypothesis, and best_choice stays null
  // instead of pointing at something discarded.
  EXPECT_FALSE(empty.LogNewCookedChoice(0, true, Choice("ab", 1.0f, -1.0f)));
  EXPECT_EQ(0u, testing::internal::GetCapturedStderr().find("Poor"));
  EXPECT_TRUE(empty.best_choices.empty());
  EXPECT_EQ(nullptr, empty.best_choice);

  // With a list, a maximum of 0 still keeps one hypothesis, so best_choice
  // never points at a deleted one.
  WERD_RES res;
  res.uch_set = &set_;
  ASSERT_TRUE(res.LogNewCookedChoice(1, false, Choice("ab", 2.0f, -1.0f)));
  EXPECT_FALSE(res.LogNewCookedChoice(0, false, Choice("cd", 3.0f, -1.0f)));
  ASSERT_EQ(1, res.best_choices.length());
  EXPECT_EQ("ab", res.best_choice->text_string());
  // The maximum of 0 acts like 1 here: the better "ee" takes the place of "ab", and best_choice
  // moves along with it.
  EXPECT_TRUE(res.LogNewCookedChoice(0, false, Choice("ee", 1.0f, -1.0f)));
  ASSERT_EQ(1, res.best_choices.length());
  EXPECT_EQ("ee", res.best_choice->text_string());
}

TEST_F(WerdResTest, LogNewCookedChoiceDropsABestChoiceThatIsNotFirst) {
  WERD_RES res;
  res.uch_set = &set_;
  res.LogNewCookedChoice(2, false, Choice("ab", 1.0f, -1.0f));
  res.LogNewCookedChoice(2, false, Choice("cd", 2.0f, -1.0f));
  WERD_CHOICE_IT it(&res.best_choices);
  it.forward();
  res.best_choice = it.data(); // a later pass picked the second
  // The order becomes "ab" 1.0, "ee" 1.5, "cd" 2.0, and the maximum of 2 drops "cd". That is the
  // very entry best_choice points at, so best_choice has to go back to the first entry or it would
  // dangle.
  EXPECT_TRUE(res.LogNewCookedChoice(2, false, Choice("ee", 1.5f, -1.0f)));
  EXPECT_EQ((std::vector<std::string>{"ab", "ee"}), Texts(&res));
  EXPECT_EQ("ab", res.best_choice->text_string());
}

TEST_F(WerdResTest, LogNewRawChoiceKeepsStrictlyBetter) {
  WERD_RES res;
  res.uch_set = &set_;
  std::unique_ptr<WERD_CHOICE> first(Choice("ab", 2.0f, -1.0f));
  first->set_permuter(PERM_SYSTEM_DICT);
  EXPECT_TRUE(res.LogNewRawChoice(first.get()));
  // The stored copy is marked PERM_TOP_CHOICE whatever permuter the given choice had.
  EXPECT_EQ(PERM_TOP_CHOICE, res.raw_choice->permuter());
  EXPECT_NE(first.get(), res.raw_choice);
  std::unique_ptr<WERD_CHOICE> equal(Choice("cd", 2.0f, -1.0f));
  // On a tie the older raw choice stays; cooked choices differ, as a tie there is still added
  // behind.
  EXPECT_FALSE(res.LogNewRawChoice(equal.get()));
  std::unique_ptr<WERD_CHOICE> better(Choice("cd", 1.0f, -1.0f));
  EXPECT_TRUE(res.LogNewRawChoice(better.get()));
  EXPECT_EQ("cd", res.raw_choice->text_string());
}

TEST_F(WerdResTest, FakeWordFromRatingsFillsEmptyCellsWithSpace) {
  WERD_RES res;
  res.uch_set = &set_;
  // Dimension 2 and bandwidth 1 give two diagonal cells. Only (0, 0) is filled below, so (1, 1) is
  // the empty one.
  res.ratings = new MATRIX(2, 1);
  auto *list = new BLOB_CHOICE_LIST;
  BLOB_CHOICE_IT(list).add_to_end(
      new BLOB_CHOICE(Id("a"), 3.0f, -2.0f, 0, 0, 1, 0, CLASSIFIER_STATIC));
  res.ratings->put(0, 0, list);
  res.FakeWordFromRatings(PERM_TOP_CHOICE);
  ASSERT_NE(nullptr, res.best_choice);
  ASSERT_EQ(2u, res.best_choice->length());
  EXPECT_EQ(Id("a"), res.best_choice->unichar_id(0));
  EXPECT_EQ(0, res.best_choice->unichar_id(1));
  // The total is the sum over the characters, 3.0 plus kBadRating for the empty cell, while the
  // certainty of the word is that of its worst character.
  EXPECT_FLOAT_EQ(3.0f + WERD_CHOICE::kBadRating, res.best_choice->rating());
  EXPECT_FLOAT_EQ(-FLT_MAX, res.best_choice->certainty());
  EXPECT_FLOAT_EQ(-FLT_MAX, res.best_choice->certainty(1));
  EXPECT_EQ(PERM_TOP_CHOICE, res.best_choice->permuter());
  // Two characters of one piece each add up to the dimension of 2, so even a word with an empty
  // cell is consistent.
  EXPECT_TRUE(res.StatesAllValid());
}

TEST_F(WerdResTest, SetupFakeWithAndWithoutBlobs) {
  std::unique_ptr<WERD> word(
      MakeWord({TBOX(0, 0, 10, 20), TBOX(12, 0, 20, 20), TBOX(25, 0, 30, 20)}));
  WERD_RES res(word.get());
  res.SetupFake(set_);
  EXPECT_TRUE(res.zorv_failed);
  EXPECT_TRUE(res.done);
  ASSERT_EQ(3u, res.box_word->length());
  EXPECT_EQ(TBOX(12, 0, 20, 20), res.box_word->BlobBox(1));
  EXPECT_EQ(3u, res.best_choice->length());
  EXPECT_EQ(3, res.reject_map.length());
  // best_state holds the number of pieces in each character, here one blob each.
  EXPECT_EQ((std::vector<int>{1, 1, 1}), res.best_state);
  EXPECT_FLOAT_EQ(30.0f, res.best_choice->rating());
  EXPECT_EQ(CLASSIFIER_FAKE, res.GetBlobChoice(0)->classifier());
  // An index past the last character gives null rather than an error.
  EXPECT_EQ(nullptr, res.GetBlobChoice(3));

  std::unique_ptr<WERD> empty_word(new WERD);
  WERD_RES empty(empty_word.get());
  empty.SetupFake(set_);
  ASSERT_NE(nullptr, empty.best_choice);
  // A word without blobs still gets a best and a raw choice of length 0, so later code finds
  // choices to read. The bad rating and lowest certainty keep it from ranking well.
  EXPECT_EQ(0u, empty.best_choice->length());
  EXPECT_FLOAT_EQ(WERD_CHOICE::kBadRating, empty.best_choice->rating());
  EXPECT_FLOAT_EQ(-FLT_MAX, empty.best_choice->certainty());
  ASSERT_NE(nullptr, empty.raw_choice);
  EXPECT_TRUE(empty.zorv_failed);
}

TEST_F(WerdResTest, SetupForRecognitionByModeAndBlockType) {
  std::unique_ptr<WERD> empty_word(new WERD);
  empty_word->set_flag(W_REP_CHAR, true);
  WERD_RES legacy(empty_word.get());
  // The fourth argument is the mode. With 0 a word without blobs cannot be set up; with 1, further
  // down, the same word is accepted and gets a matrix of dimension 0.
  EXPECT_FALSE(legacy.SetupForRecognition(set_, nullptr, Image(), 0, nullptr, false, false, false,
                                          row_.get(), nullptr));
  EXPECT_TRUE(legacy.zorv_failed);
  // The flag is cleared on the page word itself, which the result shares, so the change is visible
  // outside the WERD_RES.
  EXPECT_FALSE(empty_word->flag(W_REP_CHAR));
  WERD_RES lstm(empty_word.get());
  EXPECT_TRUE(lstm.SetupForRecognition(set_, nullptr, Image(), 1, nullptr, false, false, false,
                                       row_.get(), nullptr));
  EXPECT_FALSE(lstm.zorv_failed);
  EXPECT_EQ(0, lstm.ratings->dimension());

  // A word in an image block is never recognised, whatever its blobs.
  std::unique_ptr<WERD> word(MakeWord({TBOX(0, 0, 10, 20), TBOX(12, 0, 20, 20)}));
  BLOCK block("", true, 0, 0, 0, 0, 100, 100);
  block.pdblk.set_poly_block(new POLY_BLOCK(TBOX(0, 0, 100, 100), PBT_FLOWING_IMAGE));
  WERD_RES image(word.get());
  // Mode 1 would accept the word, so the refusal comes from the block type alone. The fake results
  // are still filled in for both blobs, as the checks below show.
  EXPECT_FALSE(image.SetupForRecognition(set_, nullptr, Image(), 1, nullptr, false, false, false,
                                         row_.get(), &block));
  EXPECT_TRUE(image.zorv_failed);
  EXPECT_TRUE(image.done);
  EXPECT_EQ(2u, image.box_word->length());
  EXPECT_EQ(2, image.reject_map.length());
  EXPECT_EQ((std::vector<int>{1, 1}), image.best_state);
}

TEST_F(WerdResTest, SetupForRecognitionBuildsPiecesSeamsAndMatrix) {
  std::unique_ptr<WERD> word(
      MakeWord({TBOX(0, 0, 10, 20), TBOX(14, 0, 20, 20), TBOX(26, 0, 30, 20)}));
  WERD_RES res(word.get());
  res.x_height = 20.0f;
  int engine_marker = 0;
  // The marker is not a real engine. The cast works only as long as the setup stores the pointer
  // and never looks behind it.
  auto *engine = reinterpret_cast<Zorvangel *>(&engine_marker);
  ASSERT_TRUE(res.SetupForRecognition(set_, engine, Image(), 0, nullptr, false, false, false,
                                      row_.get(), nullptr));
  EXPECT_EQ(engine, res.engine);
  EXPECT_EQ(&set_, res.uch_set);
  EXPECT_EQ(row_.get(), res.blob_row);
  ASSERT_EQ(3u, res.chopped_word->NumBlobs());
  // Three pieces have two borders between them, hence two seams and two gaps but three widths.
  EXPECT_EQ(2u, res.seam_array.size());
  EXPECT_EQ(3u, res.blob_widths.size());
  ASSERT_EQ(2u, res.blob_gaps.size());
  EXPECT_EQ(3, res.ratings->dimension());
  EXPECT_EQ(kMaxJoinedPieces, res.ratings->bandwidth());
  EXPECT_EQ(3u, res.bln_boxes->length());
  EXPECT_GT(res.blob_gaps[0], 0);
  // There is no gap after the last piece, so the method returns 0 instead of reading past the end
  // of blob_gaps.
  EXPECT_EQ(0, res.GetBlobsGap(2));
  // The width of a range includes the gaps inside it but not the one after its last piece. A range
  // whose end lies before its start has width 0.
  EXPECT_EQ(res.blob_widths[0] + res.blob_gaps[0] + res.blob_widths[1], res.GetBlobsWidth(0, 1));
  EXPECT_EQ(0, res.GetBlobsWidth(1, 0));
  // No piece has been chopped yet, so all three are whole blobs.
  EXPECT_TRUE(res.PiecesAllNatural(0, 3));
}

TEST_F(WerdResTest, ReplaceBestChoiceRebuildsTheWord) {
  std::unique_ptr<WERD> word(
      MakeWord({TBOX(0, 0, 10, 20), TBOX(14, 0, 20, 20), TBOX(26, 0, 30, 20)}));
  WERD_RES res(word.get());
  SetUpRecognised(&res, "abc");
  EXPECT_TRUE(res.done);
  EXPECT_TRUE(res.zorv_accepted);
  EXPECT_TRUE(res.zorv_would_adapt);
  EXPECT_EQ(3, res.reject_map.length());
  EXPECT_EQ(3u, res.rebuild_word->NumBlobs());
  ASSERT_EQ(3u, res.box_word->length());
  // The boxes come back to the page blobs' boxes.
  EXPECT_EQ(TBOX(0, 0, 10, 20), res.box_word->BlobBox(0));
  EXPECT_EQ(TBOX(26, 0, 30, 20), res.box_word->BlobBox(2));
  // Writes one string for each character of the best choice; without a best choice it aborts, as
  // the death test at the end shows.
  res.BestChoiceToCorrectText();
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), res.correct_text);
}

TEST_F(WerdResTest, FixQuotesMergesTheFirstPairOnly) {
  std::unique_ptr<WERD> word(
      MakeWord({TBOX(0, 0, 4, 20), TBOX(6, 0, 10, 20), TBOX(12, 0, 16, 20), TBOX(20, 0, 30, 20)}));
  WERD_RES res(word.get());
  SetUpRecognised(&res, "'`'a");
  // The first two quotes become one double quote. The third is then followed by "a", has no
  // partner and stays, so four characters become three.
  res.fix_quotes();
  ASSERT_EQ(3u, res.best_choice->length());
  EXPECT_EQ("\"'a", res.best_choice->text_string());
  // The merged character covers two pieces, and 2 + 1 + 1 still equals the four pieces of the
  // matrix. Its box joins 0..4 and 6..10 into 0..10.
  EXPECT_EQ((std::vector<int>{2, 1, 1}), res.best_state);
  EXPECT_EQ(3, res.reject_map.length());
  ASSERT_EQ(3u, res.box_word->length());
  EXPECT_EQ(0, res.box_word->BlobBox(0).left());
  EXPECT_EQ(10, res.box_word->BlobBox(0).right());
  // The merged cell (0, 1) gained a default choice of the new character.
  BLOB_CHOICE_LIST *cell = res.ratings->get(0, 1);
  ASSERT_NE(nullptr, cell);
  EXPECT_EQ(Id("\""), BLOB_CHOICE_IT(cell).data()->unichar_id());
  EXPECT_EQ(CLASSIFIER_FAKE, BLOB_CHOICE_IT(cell).data()->classifier());
  // The raw choice still describes the pieces.
  EXPECT_EQ(4u, res.raw_choice->length());
}

TEST_F(WerdResTest, FixHyphensNeedsTouchingBoxes) {
  std::unique_ptr<WERD> apart(MakeWord({TBOX(0, 0, 4, 20), TBOX(8, 0, 12, 20)}));
  WERD_RES gap(apart.get());
  SetUpRecognised(&gap, "-~");
  // The boxes end at 4 and begin at 8. Both characters could form a hyphen, but the space between
  // them prevents the merge.
  gap.fix_hyphens();
  EXPECT_EQ(2u, gap.best_choice->length());

  std::unique_ptr<WERD> touching(MakeWord({TBOX(0, 0, 4, 20), TBOX(4, 0, 12, 20)}));
  WERD_RES joined(touching.get());
  SetUpRecognised(&joined, "-~");
  // This must come after the setup, which creates box_word. The first box now ends at 5, past the
  // start of the second at 4.
  joined.box_word->ChangeBox(0, TBOX(0, 0, 5, 20)); // overlapping after clipping
  joined.fix_hyphens();
  ASSERT_EQ(1u, joined.best_choice->length());
  EXPECT_EQ("-", joined.best_choice->text_string());
}

TEST_F(WerdResTest, ConditionalBlobMergeOnOneCharacterDoesNothing) {
  std::unique_ptr<WERD> word(MakeWord({TBOX(0, 0, 4, 20)}));
  WERD_RES res(word.get());
  SetUpRecognised(&res, "'");
  // If nothing merges, the matrix must not be rebuilt either; comparing the pointer shows that it
  // is still the same object.
  MATRIX *before = res.ratings;
  res.fix_quotes();
  EXPECT_EQ(before, res.ratings);
  EXPECT_EQ(1u, res.best_choice->length());
}

TEST_F(WerdResTest, AssignmentCopiesHypothesesAndOwnership) {
  WERD_RES source;
  source.uch_set = &set_;
  source.LogNewCookedChoice(3, false, Choice("ab", 1.0f, -1.0f));
  source.LogNewCookedChoice(3, false, Choice("cd", 2.0f, -1.0f));
  WERD_CHOICE_IT it(&source.best_choices);
  it.forward();
  // Selects the second entry on purpose, to show that a copy does not take over the selection but
  // starts from its own first entry.
  source.best_choice = it.data();
  source.blamer_bundle = new BlamerBundle;
  source.blamer_bundle->SetBlame(BLAME_CHOPPER, "m", nullptr, false);
  std::unique_ptr<WERD> page_word(MakeWord({TBOX(0, 0, 4, 20)}));
  source.word = page_word.get();

  WERD_RES copy(source);
  EXPECT_EQ(page_word.get(), copy.word); // shared, not owned
  EXPECT_EQ((std::vector<std::string>{"ab", "cd"}), Texts(&copy));
  EXPECT_EQ("ab", copy.best_choice->text_string()); // the first copy
  ASSERT_NE(nullptr, copy.blamer_bundle);
  EXPECT_NE(source.blamer_bundle, copy.blamer_bundle);
  // The blame reason is carried over into a separate bundle, but the debug text "m" is not.
  EXPECT_STREQ("chop", copy.blamer_bundle->IncorrectReason());
  EXPECT_TRUE(copy.blamer_bundle->debug().empty());

  WERD_RES combo;
  // The combination flag decides who owns the word. When it is set the result deletes its word, so
  // an assignment must duplicate the WERD; otherwise both results would delete the same one.
  combo.combination = true;
  combo.word = new WERD(*page_word);
  WERD_RES combo_copy;
  combo_copy = combo;
  EXPECT_TRUE(combo_copy.combination);
  EXPECT_NE(combo.word, combo_copy.word); // each deletes its own
  // ClearResults drops only what recognition produced and keeps the word, so the result can be set
  // up again. Clear also deletes a word it owns and sets the pointer to null.
  combo_copy.ClearResults();
  EXPECT_NE(nullptr, combo_copy.word);
  combo_copy.Clear();
  EXPECT_EQ(nullptr, combo_copy.word);
}

TEST_F(WerdResTest, ConsumeWordResultsEmptiesTheSource) {
  std::unique_ptr<WERD> word(MakeWord({TBOX(0, 0, 10, 20), TBOX(14, 0, 20, 20)}));
  auto source = std::make_unique<WERD_RES>(word.get());
  SetUpRecognised(source.get(), "ab");
  source->blamer_bundle = new BlamerBundle;
  source->blamer_bundle->SetBlame(BLAME_CLASSIFIER, "", nullptr, false);
  WERD_RES target(word.get());
  target.blamer_bundle = new BlamerBundle;
  // Moves the results instead of copying them. The source must end up with null pointers and empty
  // lists, or both destructors would free the same objects.
  target.ConsumeWordResults(source.get());
  EXPECT_EQ(nullptr, source->chopped_word);
  EXPECT_EQ(nullptr, source->ratings);
  EXPECT_EQ(nullptr, source->raw_choice);
  EXPECT_EQ(nullptr, source->best_choice);
  EXPECT_TRUE(source->best_choices.empty());
  EXPECT_TRUE(source->seam_array.empty());
  ASSERT_NE(nullptr, target.best_choice);
  EXPECT_EQ("ab", target.best_choice->text_string());
  EXPECT_EQ(2, target.ratings->dimension());
  EXPECT_EQ(1u, target.seam_array.size());
  EXPECT_EQ(2, target.reject_map.length());
  EXPECT_STREQ("cl", target.blamer_bundle->IncorrectReason());
  // Destroying the source here makes the next check read freed memory if anything were still
  // shared.
  source.reset(); // nothing of the target's is freed with it
  EXPECT_EQ("ab", target.best_choice->text_string());
}

TEST_F(WerdResTest, InitForRetryKeepsOnlyTheTruth) {
  WERD_RES source;
  source.x_height = 17.0f;
  source.blamer_bundle = new BlamerBundle;
  source.blamer_bundle->SetSymbolTruth(set_, "a", TBOX(0, 0, 5, 5));
  source.blamer_bundle->SetBlame(BLAME_CHOPPER, "", nullptr, false);
  WERD_RES retry;
  // The truth and the x-height pass to the retry, but the blame does not: "chop" is back to
  // "corr", so the new attempt is judged afresh.
  retry.InitForRetryRecognition(source);
  EXPECT_FLOAT_EQ(17.0f, retry.x_height);
  ASSERT_NE(nullptr, retry.blamer_bundle);
  EXPECT_EQ("a", retry.blamer_bundle->TruthText());
  EXPECT_STREQ("corr", retry.blamer_bundle->IncorrectReason());
}

TEST_F(WerdResTest, FilterWordChoicesDropsMuchLessCertainAlternatives) {
  WERD_RES res;
  res.uch_set = &set_;
  res.LogNewCookedChoice(5, false, Choice("abc", 1.0f, -1.0f));
  WERD_CHOICE *close = Choice("abd", 2.0f, -1.0f);
  res.LogNewCookedChoice(5, false, close);
  WERD_CHOICE *poor = Choice("aec", 3.0f, -1.0f);
  poor->set_certainty(-1.0f);
  res.LogNewCookedChoice(5, false, poor);
  // Make the differing character of "aec" much less certain.
  WERD_CHOICE_IT it(&res.best_choices);
  it.forward();
  it.forward();
  ASSERT_EQ("aec", it.data()->text_string());
  // The low certainty is written in after logging, because a choice at -3.0 would lie 2.0 below
  // the best and be refused by the gate of 1.5 in LogNewCookedChoice.
  WERD_CHOICE rebuilt(&set_);
  rebuilt.append_unichar_id(Id("a"), 1, 0, -1.0f);
  rebuilt.append_unichar_id(Id("e"), 1, 0, -3.0f);
  rebuilt.append_unichar_id(Id("c"), 1, 0, -1.0f);
  *it.data() = rebuilt;
  // "e" at -3.0 is far less certain than the "b" it competes with at -1.0, so "aec" goes. "abd"
  // differs too, but its "d" is as certain as the "c", so it stays and the word remains ambiguous.
  res.FilterWordChoices(0);
  EXPECT_EQ((std::vector<std::string>{"abc", "abd"}), Texts(&res));
  EXPECT_TRUE(res.IsAmbiguous());
}

TEST_F(WerdResTest, AdaptionThresholdsAndAdjustments) {
  WERD_RES res;
  res.uch_set = &set_;
  res.LogNewCookedChoice(5, false, Choice("ab", 1.0f, -1.0f));
  std::unique_ptr<WERD_CHOICE> raw(Choice("ab", 1.0f, -1.0f));
  res.LogNewRawChoice(raw.get());
  // The method writes one threshold for each character of the best choice, so the array must be at
  // least that long.
  float thresholds[2];
  res.ComputeAdaptionThresholds(1.0f, 0.1f, 0.5f, 0.0f, thresholds);
  // Where the raw and best characters agree, the threshold is the maximum, 0.5. If the minimum is
  // larger, as with 0.7 below, the minimum wins.
  EXPECT_FLOAT_EQ(0.5f, thresholds[0]);
  EXPECT_FLOAT_EQ(0.5f, thresholds[1]);
  res.ComputeAdaptionThresholds(1.0f, 0.7f, 0.5f, 0.0f, thresholds);
  EXPECT_FLOAT_EQ(0.7f, thresholds[0]);

  // A raw character that disagrees contributes its certainty.
  WERD_RES other;
  other.uch_set = &set_;
  other.LogNewCookedChoice(5, false, Choice("ab", 1.0f, -1.0f));
  std::unique_ptr<WERD_CHOICE> raw2(Choice("cb", 1.0f, -0.2f));
  other.LogNewRawChoice(raw2.get());
  other.ComputeAdaptionThresholds(1.0f, 0.0f, 1.0f, 0.5f, thresholds);
  // Raw "c" disagrees with "a" and has certainty -0.2. Divided by the scale of 1.0 and cut by the
  // margin of 0.5, that gives 0.2 * 0.5 = 0.1. The second character agrees and gets the maximum.
  EXPECT_FLOAT_EQ(0.1f, thresholds[0]);
  EXPECT_FLOAT_EQ(1.0f, thresholds[1]);

  // With the best choice alone there is no alternative that could fail the test, so the answer is
  // true.
  EXPECT_TRUE(res.AlternativeChoiceAdjustmentsWorseThan(1.0f));
  WERD_CHOICE *alt = Choice("cd", 2.0f, -1.0f);
  alt->set_adjust_factor(1.0f);
  res.LogNewCookedChoice(5, false, alt);
  // The comparison is strict: a factor of 1.0 is not worse than 1.0, but it is worse than 0.5.
  EXPECT_FALSE(res.AlternativeChoiceAdjustmentsWorseThan(1.0f));
  EXPECT_TRUE(res.AlternativeChoiceAdjustmentsWorseThan(0.5f));
}

TEST_F(WerdResTest, InsertSeamWithoutRatingsOnlyInserts) {
  std::unique_ptr<WERD> word(MakeWord({TBOX(0, 0, 10, 20), TBOX(14, 0, 20, 20)}));
  WERD_RES res(word.get());
  res.x_height = 20.0f;
  ASSERT_TRUE(res.SetupForRecognition(set_, nullptr, Image(), 0, nullptr, false, false, false,
                                      row_.get(), nullptr));
  // Without a matrix there is nothing to resize. InsertSeam then adds to seam_array, going from
  // one seam to two, and leaves the widths alone.
  res.ClearRatings();
  std::vector<int> widths = res.blob_widths;
  res.InsertSeam(0, new SEAM(0.0f, TPOINT(1, 1)));
  EXPECT_EQ(2u, res.seam_array.size());
  EXPECT_EQ(widths, res.blob_widths);
}

TEST_F(WerdResTest, DebugPrints) {
  WERD_RES res;
  res.uch_set = &set_;
  // Each check needs its own capture, started before the call, since reading the captured text
  // also ends the capture.
  testing::internal::CaptureStderr();
  res.DebugTopChoice("x");
  EXPECT_EQ("Best choice: accepted=0, adaptable=0, done=0 : <Null choice>\n",
            testing::internal::GetCapturedStderr());
  res.LogNewCookedChoice(5, false, Choice("ab", 1.0f, -1.0f));
  res.LogNewCookedChoice(5, false, Choice("cd", 2.0f, -1.0f));
  testing::internal::CaptureStderr();
  res.PrintBestChoices();
  EXPECT_EQ("Alternates for \"ab\": {\"ab\", \"cd\"}\n", testing::internal::GetCapturedStderr());
  testing::internal::CaptureStderr();
  res.DebugWordChoices(false, "cd");
  // The word to debug is matched against the best choice, "ab". "cd" is only an alternative, so
  // nothing is printed.
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  testing::internal::CaptureStderr();
  res.DebugWordChoices(false, "ab");
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStderr().find("\nCooked Choice #1 : cd"));
}

TEST_F(WerdResTest, StatesAllValidReportsAMismatch) {
  WERD_RES res;
  res.uch_set = &set_;
  // Dimension 3 means three pieces. The raw "abc" covers all of them, so the cooked "ab" with 1 +
  // 1 = 2 is the only mismatch to report.
  res.ratings = new MATRIX(3, 2);
  std::unique_ptr<WERD_CHOICE> raw(Choice("abc", 1.0f, -1.0f));
  res.LogNewRawChoice(raw.get());
  res.LogNewCookedChoice(5, false, Choice("ab", 1.0f, -1.0f));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(res.StatesAllValid());
  EXPECT_EQ("Cooked #0 has total of states = 2 vs ratings dim of 3\n",
            testing::internal::GetCapturedStderr());
}

// EXPECT_DEATH runs the call in a child process and matches its stderr, so the abort does not end
// the test program. The suite has its own name because GoogleTest does not allow TEST and TEST_F
// in one suite, and it runs suites ending in DeathTest first.
TEST(WerdResDeathTest, BestChoiceToCorrectTextNeedsABestChoice) {
  WERD_RES res;
  EXPECT_DEATH(res.BestChoiceToCorrectText(), "best_choice != nullptr");
}

} // namespace
} // namespace zorvangel
