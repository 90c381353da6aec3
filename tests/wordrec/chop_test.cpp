// The word chopping driver: which piece is cut, how a word is cut into its
// smallest pieces, refused cuts, divisible blobs and the matrix it makes.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "../common/scoped_setting.h"
#include "dict.h"
#include "pageres.h"
#include "scripted_wordrec.h"

namespace zorvangel {
namespace {

// Three 60-unit squares bridged at mid height: "mmm" touching.
std::vector<TPOINT> TripleBlob() {
  auto v = [](int x, int y) { return TPOINT(static_cast<int16_t>(x), static_cast<int16_t>(y)); };
  return {v(0, 0),    v(60, 0),  v(60, 25), v(66, 25),  v(66, 0),   v(126, 0),  v(126, 25),
          v(132, 25), v(132, 0), v(192, 0), v(192, 60), v(132, 60), v(132, 35), v(126, 35),
          v(126, 60), v(66, 60), v(66, 35), v(60, 35),  v(60, 60),  v(0, 60)};
}

class ChopTest : public ScriptedWordrecTest {
 protected:
  // Choices that rate each piece by its width (wider is worse), all too
  // uncertain to keep, as the box application's classifier would give.
  std::vector<BLOB_CHOICE *> WidthChoices(const WERD_RES &word) {
    std::vector<BLOB_CHOICE *> choices;
    for (TBLOB *blob : word.chopped_word->blobs) {
      owned_.push_back(std::make_unique<BLOB_CHOICE>(Id("m"), blob->bounding_box().width(), -5.0f,
                                                     0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC));
      choices.push_back(owned_.back().get());
    }
    return choices;
  }
  // Cuts with chop_one_blob until it refuses, inserting each seam as box
  // application does; the number of cuts.
  int CutToSmallest(WERD_RES *word, const std::vector<TBOX> &boxes) {
    int cuts = 0;
    while (cuts < 10) {
      unsigned n = 0;
      SEAM *seam = wordrec_.chop_one_blob(boxes, WidthChoices(*word), word, &n);
      if (seam == nullptr) {
        break;
      }
      word->InsertSeam(static_cast<int>(n), seam);
      ++cuts;
    }
    return cuts;
  }
  static std::vector<std::pair<int, int>> Edges(const WERD_RES &word) {
    std::vector<std::pair<int, int>> edges;
    for (TBLOB *blob : word.chopped_word->blobs) {
      edges.emplace_back(blob->bounding_box().left(), blob->bounding_box().right());
    }
    return edges;
  }
  std::vector<std::unique_ptr<BLOB_CHOICE>> owned_;
};

BLOB_CHOICE *Choice(float rating, float certainty) {
  return new BLOB_CHOICE(1, rating, certainty, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC);
}

TEST_F(ChopTest, PieceToSplitIsTheUnclassifiedOrTheWorstUncertainOne) {
  std::unique_ptr<BLOB_CHOICE> good(Choice(9.0f, -1.0f)); // certain enough: never cut
  std::unique_ptr<BLOB_CHOICE> bad5(Choice(5.0f, -3.0f));
  std::unique_ptr<BLOB_CHOICE> bad7(Choice(7.0f, -3.0f));
  std::unique_ptr<BLOB_CHOICE> bad7b(Choice(7.0f, -4.0f));
  struct Case {
    std::vector<BLOB_CHOICE *> choices;
    float ceiling;
    int expected;
  };
  const Case cases[] = {
      {{good.get(), good.get()}, FLT_MAX, -1},
      {{good.get(), bad5.get(), bad7.get(), bad7b.get()}, FLT_MAX, 2}, // the first of equals
      {{good.get(), bad5.get(), bad7.get()}, 7.0f, 1},                 // strictly below the ceiling
      {{bad7.get(), nullptr, nullptr}, FLT_MAX, 1},                    // unclassified first
      {{bad5.get()}, 5.0f, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, wordrec_.select_blob_to_split(c.choices, c.ceiling))
        << "ceiling " << c.ceiling;
  }
  // A certainty exactly at the threshold is kept.
  std::unique_ptr<BLOB_CHOICE> edge(Choice(9.0f, -2.25f));
  EXPECT_EQ(-1, wordrec_.select_blob_to_split({edge.get()}, FLT_MAX));
}

TEST_F(ChopTest, DangerousOnePieceNgramAmbiguityIsCutFirst) {
  EXPECT_EQ(-1, wordrec_.select_blob_to_split_from_fixpt(nullptr));
  std::vector<DANGERR_INFO> fixpt = {
      DANGERR_INFO(0, 2, true, true, 1),  // two pieces
      DANGERR_INFO(1, 2, false, true, 1), // not dangerous
      DANGERR_INFO(2, 3, true, false, 1), // not an n-gram
      DANGERR_INFO(3, 4, true, true, 1),
  };
  EXPECT_EQ(3, wordrec_.select_blob_to_split_from_fixpt(&fixpt));
  fixpt.pop_back();
  EXPECT_EQ(-1, wordrec_.select_blob_to_split_from_fixpt(&fixpt));
}

TEST_F(ChopTest, ChopOneBlobCutsAWordToItsSmallestPieces) {
  std::unique_ptr<WERD_RES> word = MakeWord({PolyBlob({TripleBlob()})});
  EXPECT_EQ(2, CutToSmallest(word.get(), {}));
  ASSERT_EQ(3u, word->chopped_word->NumBlobs());
  ASSERT_EQ(2u, word->seam_array.size());
  // Every cut runs down a bridge end; the pieces follow in order.
  std::vector<std::pair<int, int>> edges = Edges(*word);
  EXPECT_EQ(0, edges[0].first);
  EXPECT_EQ(192, edges[2].second);
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    EXPECT_EQ(edges[i].second, edges[i + 1].first);
  }
  // Accepted cuts carry the chop mark at both ends.
  for (const SEAM *seam : word->seam_array) {
    EXPECT_EQ(1, seam->split(0).point1->chop_mark);
    EXPECT_EQ(1, seam->split(0).point2->chop_mark);
  }
}

TEST_F(ChopTest, RefusedCutLeavesTheOutlinesAsTheyWere) {
  // A plain rectangle has nowhere to cut; so has a blob with too few points
  // on each side of its only bend.
  const std::vector<std::vector<TPOINT>> shapes = {
      Rect(0, 0, 60, 60), Dumbbell(0, 20, 4, 6), // pieces of 20 x 20: too small to be healthy
  };
  for (const auto &shape : shapes) {
    std::unique_ptr<WERD_RES> word = MakeWord({PolyBlob({shape})});
    auto before = RingPositions(*word->chopped_word->blobs[0]->outlines);
    EXPECT_EQ(0, CutToSmallest(word.get(), {}));
    ASSERT_EQ(1u, word->chopped_word->NumBlobs());
    EXPECT_TRUE(word->seam_array.empty());
    EXPECT_EQ(before, RingPositions(*word->chopped_word->blobs[0]->outlines));
  }
}

TEST_F(ChopTest, RefusedCutIndexIsMinusOneOrTheUnclassifiedPiece) {
  std::unique_ptr<WERD_RES> word = MakeWord({PolyBlob({Rect(0, 0, 60, 60)})});
  unsigned n = 7;
  EXPECT_EQ(nullptr, wordrec_.chop_one_blob({}, WidthChoices(*word), word.get(), &n));
  EXPECT_EQ(static_cast<unsigned>(-1), n);
  // An unclassified piece that will not cut keeps its index.
  EXPECT_EQ(nullptr, wordrec_.chop_one_blob({}, {nullptr}, word.get(), &n));
  EXPECT_EQ(0u, n);
}

TEST_F(ChopTest, SeparableOutlinesAreDividedWithoutSplits) {
  // Two rectangles with a clear gap in one blob: nothing to chop, but the
  // outlines divide between them.
  for (bool prioritize : {false, true}) {
    ScopedSetting<BoolParam> division(wordrec_.prioritize_division, prioritize);
    std::unique_ptr<WERD_RES> word =
        MakeWord({PolyBlob({Rect(0, 0, 30, 60), Rect(40, 0, 70, 60)})});
    unsigned n = 7;
    std::unique_ptr<SEAM> seam(wordrec_.attempt_blob_chop(
        word->chopped_word, word->chopped_word->blobs[0], 0, false, word->seam_array));
    ASSERT_NE(nullptr, seam) << prioritize;
    EXPECT_FALSE(seam->HasAnySplits());
    EXPECT_EQ(0.0f, seam->priority());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 30}, {40, 70}}), Edges(*word));
    (void)n;
  }
  // Without division allowed the blob stays whole.
  ScopedSetting<BoolParam> no_division(wordrec_.allow_blob_division, false);
  std::unique_ptr<WERD_RES> word = MakeWord({PolyBlob({Rect(0, 0, 30, 60), Rect(40, 0, 70, 60)})});
  EXPECT_EQ(nullptr, wordrec_.attempt_blob_chop(word->chopped_word, word->chopped_word->blobs[0], 0,
                                                false, word->seam_array));
  EXPECT_EQ(1u, word->chopped_word->NumBlobs());
}

TEST_F(ChopTest, BoxGuidedCuttingFollowsTheBoxes) {
  ScopedSetting<BoolParam> division(wordrec_.prioritize_division, true);
  {
    // No boxes: only divisible pieces are cut, and this one is not.
    std::unique_ptr<WERD_RES> word = MakeWord({PolyBlob({TripleBlob()})});
    EXPECT_EQ(0, CutToSmallest(word.get(), {}));
  }
  {
    // A box almost equal to the piece keeps it whole, however many cover it.
    std::unique_ptr<WERD_RES> word = MakeWord({PolyBlob({TripleBlob()})});
    word->denorm.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(0, CutToSmallest(word.get(), {TBOX(2, 0, 190, 60), TBOX(0, 0, 100, 60)}));
  }
  {
    // Three character boxes: cut until each piece is one of them. The
    // boxes are in image coordinates, here those of the word.
    std::unique_ptr<WERD_RES> word = MakeWord({PolyBlob({TripleBlob()})});
    word->denorm.SetupNormalization(nullptr, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(2, CutToSmallest(word.get(),
                               {TBOX(0, 0, 62, 60), TBOX(64, 0, 128, 60), TBOX(130, 0, 192, 60)}));
    EXPECT_EQ(3u, word->chopped_word->NumBlobs());
  }
}

TEST_F(ChopTest, JoinChunksBelowOneStillGiveAUsableMatrix) {
  // A setting of 0 or below (from -c or a parameter file) would leave the
  // matrix no band at all.
  for (int chunks : {0, -3}) {
    ScopedSetting<IntParam> setting(wordrec_.wordrec_max_join_chunks, chunks);
    std::unique_ptr<WERD_RES> word = BrokenOf();
    wordrec_.cc_recog(word.get());
    EXPECT_EQ("of", word->best_choice->text_string()) << chunks;
    // The join was classified: the band grew for it.
    EXPECT_GE(word->ratings->bandwidth(), 2);
  }
}

TEST_F(ChopTest, PreclassifiedMatrixIsOnlyStampedWithItsCells) {
  std::unique_ptr<WERD_RES> word =
      MakeWord({PolyBlob({Rect(0, 0, 50, 60)}), PolyBlob({Rect(60, 0, 100, 60)})});
  word->ratings = new MATRIX(2, 2);
  for (int i = 0; i < 2; ++i) {
    auto *list = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT it(list);
    it.add_to_end(new BLOB_CHOICE(Id(i == 0 ? "o" : "f"), 1.0f, -0.5f, 0, 0.0f, 1000.0f, 0.0f,
                                  CLASSIFIER_STATIC));
    word->ratings->put(i, i, list);
  }
  ScopedSetting<BoolParam> no_assoc(wordrec_.wordrec_enable_assoc, false);
  wordrec_.chop_word_main(word.get());
  EXPECT_TRUE(wordrec_.calls.empty());
  EXPECT_EQ("of", word->best_choice->text_string());
  for (int i = 0; i < 2; ++i) {
    BLOB_CHOICE_IT it(word->ratings->get(i, i));
    EXPECT_EQ(i, it.data()->matrix_cell().col);
    EXPECT_EQ(i, it.data()->matrix_cell().row);
  }
}

TEST_F(ChopTest, LastWordOfALineEndsTheHeldHyphenUnlessItEndsInOne) {
  // "co-" at the end of a line is held for the next line; "of" is not.
  for (const char *text : {"of", "co-"}) {
    std::vector<TBLOB *> blobs;
    for (size_t i = 0; text[i] != '\0'; ++i) {
      int left = static_cast<int>(i) * 50;
      blobs.push_back(PolyBlob({Rect(left, 0, left + 40, 60)}));
      wordrec_.Answer(left, left + 40, {{std::string(1, text[i]), 1.0f, -0.5f}});
    }
    std::unique_ptr<WERD_RES> word = MakeWord(blobs);
    WERD plain_word;
    plain_word.set_flag(W_EOL, true);
    word->word = &plain_word;
    wordrec_.cc_recog(word.get());
    word->word = nullptr;
    EXPECT_EQ(text, word->best_choice->text_string());
    EXPECT_EQ(std::string(text) != "of", wordrec_.getDict().has_hyphen_word()) << text;
  }
}

} // namespace
} // namespace zorvangel
