// The engine's legacy word entry: words recognised with checks, long words
// split at the widest gap and joined, and the choices a join makes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/page_builder.h"
#include "../common/scoped_setting.h"
#include "../wordrec/scripted_wordrec.h"
#include "pageres.h"
#include "werd.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

using ScriptedEngine = ScriptedRecogniser<Zorvangel>;

class LegacyWordTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartTestRecogniser(&engine_, &mgr_)); }
  void TearDown() override { engine_.end_recog(); }

  // A word of 20-unit rectangles whose left edges are given; each is
  // answered "x".
  std::unique_ptr<WERD_RES> Word(const std::vector<int> &lefts) {
    std::vector<TBLOB *> blobs;
    for (int left : lefts) {
      blobs.push_back(PolyBlob({Rect(left, 0, left + 20, 40)}));
      engine_.Answer(left, left + 20, {{"x", 1.0f, -0.5f}});
    }
    auto word = std::make_unique<WERD_RES>();
    word->chopped_word = new TWERD;
    word->chopped_word->blobs = blobs;
    word->uch_set = &engine_.unicharset;
    word->x_height = 128.0f;
    word->SetupBasicsFromChoppedWord(engine_.unicharset);
    word->word = &plain_word_;
    return word;
  }
  // Lefts of n blobs 25 apart, with one wider gap after blob wide_after.
  static std::vector<int> Lefts(int n, std::vector<int> wide_after, int extra = 10) {
    std::vector<int> lefts;
    int left = 0;
    for (int i = 0; i < n; ++i) {
      lefts.push_back(left);
      left += 25;
      for (int w : wide_after) {
        if (w == i) {
          left += extra;
        }
      }
    }
    return lefts;
  }
  // Whether some classification took in pieces on both sides of x.
  bool SomeCallSpans(int x) const {
    for (const auto &call : engine_.calls) {
      if (call.box.left() < x && call.box.right() > x) {
        return true;
      }
    }
    return false;
  }
  // A recognised piece: one choice per blob from the diagonal, then the
  // given alternatives (of the same length).
  void Recognised(WERD_RES *piece, const std::vector<std::string> &alternatives) {
    int n = piece->chopped_word->NumBlobs();
    piece->ratings = new MATRIX(n, 1);
    for (int b = 0; b < n; ++b) {
      auto *list = new BLOB_CHOICE_LIST;
      BLOB_CHOICE_IT it(list);
      auto *choice = new BLOB_CHOICE(engine_.unicharset.unichar_to_id("x"), 1.0f, -0.5f, 0, 0.0f,
                                     1000.0f, 0.0f, CLASSIFIER_STATIC);
      choice->set_matrix_cell(b, b);
      it.add_to_end(choice);
      piece->ratings->put(b, b, list);
    }
    piece->FakeWordFromRatings(PERM_TOP_CHOICE);
    piece->RebuildBestState();
    WERD_CHOICE_IT it(&piece->best_choices);
    for (const std::string &text : alternatives) {
      it.add_to_end(new WERD_CHOICE(text.c_str(), engine_.unicharset));
    }
  }

  ScriptedEngine engine_;
  ZorvdataManager mgr_;
  WERD plain_word_;
};

TEST_F(LegacyWordTest, LongWordsAreSplitAtTheWidestGap) {
  struct Case {
    int blobs;
    std::vector<int> wide_after; // blobs followed by a wider gap
    bool split;
  };
  const Case cases[] = {
      {24, {10}, false}, // short enough to search whole
      {25, {10}, true},
      {25, {5, 15}, true}, // equal widest gaps: the first
  };
  for (const Case &c : cases) {
    engine_.calls.clear();
    std::vector<int> lefts = Lefts(c.blobs, c.wide_after);
    std::unique_ptr<WERD_RES> word = Word(lefts);
    engine_.recog_word(word.get());
    int first_gap_x = lefts[c.wide_after[0]] + 25;
    if (c.split) {
      EXPECT_FALSE(SomeCallSpans(first_gap_x)) << c.blobs;
    }
    // Whole again: every blob, a seam and a gap between each two, the
    // summed matrix, a character per blob.
    EXPECT_EQ(static_cast<unsigned>(c.blobs), word->chopped_word->NumBlobs());
    EXPECT_EQ(static_cast<size_t>(c.blobs - 1), word->seam_array.size());
    EXPECT_EQ(static_cast<size_t>(c.blobs - 1), word->blob_gaps.size());
    EXPECT_EQ(c.blobs, word->ratings->dimension());
    EXPECT_EQ(std::string(c.blobs, 'x'), word->best_choice->text_string());
    EXPECT_EQ(static_cast<unsigned>(c.blobs), word->box_word->length());
    EXPECT_FALSE(word->zorv_failed);
  }
  // The second of two equal gaps may still be joined across.
  std::vector<int> lefts = Lefts(25, {5, 15});
  EXPECT_EQ(lefts[6] - lefts[5], lefts[16] - lefts[15]);
}

TEST_F(LegacyWordTest, AWordOfSpacesFailsAndIsRejectedWhole) {
  std::unique_ptr<WERD_RES> word = Word({0, 30});
  engine_.Answer(0, 20, {{" ", 1.0f, -0.5f}});
  engine_.Answer(30, 50, {{" ", 1.0f, -0.5f}});
  engine_.recog_word(word.get());
  EXPECT_TRUE(word->zorv_failed);
  ASSERT_EQ(2, word->reject_map.length());
  EXPECT_TRUE(word->reject_map[0].is_rejected());
  EXPECT_TRUE(word->reject_map[1].is_rejected());
}

TEST_F(LegacyWordTest, NoTruthMeansNoRecognitionWhenAsked) {
  ScopedSetting<BoolParam> skip(engine_.wordrec_skip_no_truth_words, true);
  std::unique_ptr<WERD_RES> word = Word({0, 30});
  engine_.recog_word(word.get());
  EXPECT_TRUE(word->zorv_failed);
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_EQ(nullptr, word->best_choice);
}

TEST_F(LegacyWordTest, DontChopWordsAreSearchedWithoutChoppingAndTheSettingsComeBack) {
  std::unique_ptr<WERD_RES> word = Word({});
  word->chopped_word->blobs.push_back(PolyBlob({Dumbbell(0, 60, 6, 10)}));
  word->SetupBasicsFromChoppedWord(engine_.unicharset);
  engine_.Answer(0, 126, {{"m", 8.0f, -6.0f}});
  plain_word_.set_flag(W_DONT_CHOP, true);
  engine_.zorv_segment_pass_n(1, word.get());
  EXPECT_EQ(1u, word->chopped_word->NumBlobs());
  EXPECT_EQ("m", word->best_choice->text_string());
  EXPECT_TRUE(engine_.chop_enable);
  EXPECT_TRUE(engine_.wordrec_enable_assoc);
  // Pass 1 settings stay in force.
  EXPECT_DOUBLE_EQ(70.0, engine_.chop_ok_split);
}

TEST_F(LegacyWordTest, JoiningCombinesTheChoicesOfBothPieces) {
  struct Case {
    int first_choices;
    int second_choices;
    int joined;
  };
  // 3 and 4: 3 + 3 x 3. 60 and 60: 60, then 40 with the second's second
  // choice (100 reached), then 3 with its third, none with its fourth.
  const Case cases[] = {{3, 4, 12}, {60, 60, 103}, {1, 1, 1}};
  for (const Case &c : cases) {
    std::unique_ptr<WERD_RES> word = Word({0, 30});
    std::unique_ptr<WERD_RES> second;
    std::unique_ptr<BlamerBundle> truth;
    engine_.split_word(word.get(), 1, &second, &truth);
    EXPECT_EQ(nullptr, truth);
    auto texts = [](int n, char first) {
      std::vector<std::string> out;
      for (int i = 1; i < n; ++i) {
        out.push_back(std::string(1, static_cast<char>(first + i % 26)));
      }
      return out;
    };
    Recognised(word.get(), texts(c.first_choices, 'a'));
    Recognised(second.get(), texts(c.second_choices, 'A'));
    engine_.join_words(word.get(), std::move(second), nullptr);
    EXPECT_EQ(c.joined, word->best_choices.length()) << c.first_choices;
    EXPECT_EQ("xx", word->best_choice->text_string());
    EXPECT_EQ("xx", word->raw_choice->text_string());
    EXPECT_EQ(2, word->ratings->dimension());
    EXPECT_EQ((std::vector<int>{1, 1}), word->best_state);
    ASSERT_EQ(1u, word->seam_array.size());
    EXPECT_FALSE(word->seam_array[0]->HasAnySplits());
    EXPECT_EQ(25, word->seam_array[0]->location().x); // between 20 and 30
    EXPECT_EQ((std::vector<int>{10}), word->blob_gaps);
    if (c.first_choices == 3) {
      // The best of each, the first's others with the second's best, then
      // the combinations with the second's others.
      std::vector<std::string> got;
      WERD_CHOICE_IT it(&word->best_choices);
      for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
        got.push_back(it.data()->text_string());
      }
      EXPECT_EQ((std::vector<std::string>{"xx", "bx", "cx", "xB", "bB", "cB", "xC", "bC", "cC",
                                          "xD", "bD", "cD"}),
                got);
    }
  }
}

TEST_F(LegacyWordTest, SplittingCarriesTheTruthToBothPieces) {
  std::unique_ptr<WERD_RES> word = Word({0, 30});
  word->blamer_bundle = new BlamerBundle;
  word->blamer_bundle->SetSymbolTruth(engine_.unicharset, "o", TBOX(0, 0, 20, 40));
  word->blamer_bundle->SetSymbolTruth(engine_.unicharset, "f", TBOX(30, 0, 50, 40));
  DENORM identity;
  identity.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  word->blamer_bundle->SetupNormTruthWord(identity);
  std::unique_ptr<WERD_RES> second;
  std::unique_ptr<BlamerBundle> truth;
  engine_.split_word(word.get(), 1, &second, &truth);
  ASSERT_NE(nullptr, truth);
  EXPECT_EQ("o", word->blamer_bundle->TruthText());
  EXPECT_EQ("f", second->blamer_bundle->TruthText());
  EXPECT_EQ("of", truth->TruthText());
  EXPECT_EQ(1u, word->chopped_word->NumBlobs());
  EXPECT_EQ(1u, second->chopped_word->NumBlobs());
  EXPECT_TRUE(word->seam_array.empty());
}

TEST(PseudoWordTest, BlobsTouchingTheBoxMakeANewWordBeforeTheirs) {
  PageBuilder builder;
  ASSERT_TRUE(builder.loaded());
  // Two words: "ab" over x 10..60 and "cd" over 70..120, y 10..30; each
  // character's blob takes half its word.
  builder.AddBlock(TBOX(0, 0, 400, 100)).rows.push_back(PageBuilder::Row({"ab", "cd"}, 10, -1));
  PAGE_RES *page = builder.Build();
  // Touching the second word at its top-right corner only.
  std::unique_ptr<PAGE_RES_IT> it(make_pseudo_word(page, TBOX(120, 30, 150, 60)));
  ASSERT_NE(nullptr, it);
  WERD *pseudo = it->word()->word;
  ASSERT_EQ(1, pseudo->cblob_list()->length());
  EXPECT_EQ(TBOX(95, 10, 120, 30), pseudo->bounding_box());
  // It stands just before the word its blob came from, which keeps its own.
  it->forward();
  EXPECT_EQ(2, it->word()->word->cblob_list()->length());
  EXPECT_EQ(TBOX(70, 10, 120, 30), it->word()->word->bounding_box());
  // A box in empty space finds nothing.
  EXPECT_EQ(nullptr, make_pseudo_word(page, TBOX(200, 60, 250, 90)));
}

} // namespace
} // namespace zorvangel
