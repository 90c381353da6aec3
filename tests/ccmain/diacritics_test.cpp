// Giving noise outlines back to their words: into a blob they overlap, into
// a neighbour, or as a blob of their own, as a scripted classifier's
// certainties decide; and the pass loop that calls it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../ccstruct/outline_builder.h"
#include "../common/scoped_setting.h"
#include "../dict/dict_fixtures.h"
#include "../wordrec/scripted_wordrec.h"
#include "ocrblock.h"
#include "ocrrow.h"
#include "pageres.h"
#include "pass_types.h"
#include "stepblob.h"
#include "werd.h"
#include "word_results.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

// Answers by what a piece is made of: a short piece (a lone speck) is
// `speck`, a tall one with two outlines `with_noise`, with more `crowded`,
// with one `plain`. Rows are 20 pixels in x-height, so a piece under half the
// normalised x-height is a speck.
class NoiseEngine : public ScriptedRecogniser<Zorvangel> {
 public:
  using Zorvangel::set_pass1_word_copy_only;
  BLOB_CHOICE_LIST *classify_piece(const std::vector<SEAM *> & /*seams*/, int16_t start,
                                   int16_t end, const char *description, TWERD *word,
                                   BlamerBundle * /*blamer_bundle*/) override {
    TBOX box;
    int outlines = 0;
    for (int b = start; b <= end; ++b) {
      box += word->blobs[b]->bounding_box();
      for (const ZORVLINE *ol = word->blobs[b]->outlines; ol != nullptr; ol = ol->next) {
        ++outlines;
      }
    }
    calls.push_back({start, end, description, box});
    const ScriptedAnswer &answer = start != end                                 ? joined
                                   : box.height() < 64                          ? speck
                                   : outlines > 2                               ? crowded
                                   : outlines > 1 && box.width() < narrow_width ? narrow
                                   : outlines > 1                               ? with_noise
                                                                                : plain;
    auto *choices = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT(choices).add_to_end(NewChoice(answer, start, end));
    return choices;
  }
  ScriptedAnswer plain = {"l", 2.0f, -5.0f};
  ScriptedAnswer with_noise = {"i", 1.0f, -1.0f};
  ScriptedAnswer speck = {".", 1.0f, -1.0f};
  // More than one noise outline over a blob.
  ScriptedAnswer crowded = {"i", 1.0f, -1.0f};
  // Two outlines in a piece narrower than this (normalised units).
  int narrow_width = 0;
  ScriptedAnswer narrow = {"l", 1.0f, -9.0f};
  // Joined pieces are garbage, so the search keeps one character per blob.
  ScriptedAnswer joined = {"?", 30.0f, -15.0f};
};

// Where an outline ended up.
struct Placement {
  int blobs;                 // blobs of the word
  std::vector<int> outlines; // outlines per blob, in order
  int noise;                 // noise blobs left
};

class DiacriticsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartTestRecogniser(&engine_, &mgr_));
    // The scripted answers are for whole blobs.
    chop_saved_ = engine_.chop_enable;
    engine_.chop_enable.set_value(false);
  }
  void TearDown() override {
    engine_.chop_enable.set_value(chop_saved_);
    page_.reset();
    blocks_.reset();
    engine_.end_recog();
  }

  // A page of one row (x-height 20, baseline 0) of words, each given by its
  // blob boxes and its noise boxes.
  struct WordSpec {
    std::vector<TBOX> blobs;
    std::vector<TBOX> noise;
  };
  PAGE_RES *Page(const std::vector<WordSpec> &words) {
    page_.reset();
    blocks_ = std::make_unique<BLOCK_LIST>();
    BLOCK_IT block_it(blocks_.get());
    auto *block = new BLOCK("", true, 0, 0, 0, -20, 1000, 60);
    ROW_IT row_it(block->row_list());
    int32_t xstarts[2] = {-32767, 32767};
    double coeffs[3] = {0.0, 0.0, 0.0};
    auto *row = new ROW(1, xstarts, coeffs, 20.0f, 8.0f, -5.0f, 0, 0);
    WERD_IT word_it(row->word_list());
    for (size_t w = 0; w < words.size(); ++w) {
      C_BLOB_LIST blobs;
      C_BLOB_IT blob_it(&blobs);
      for (const TBOX &b : words[w].blobs) {
        blob_it.add_to_end(MakeRectBlob(b.left(), b.bottom(), b.right(), b.top()));
      }
      auto *word = new WERD(&blobs, 1, nullptr);
      word->set_flag(W_BOL, w == 0);
      word->set_flag(W_EOL, w + 1 == words.size());
      C_BLOB_IT noise_it(word->rej_cblob_list());
      for (const TBOX &b : words[w].noise) {
        noise_it.add_to_end(MakeRectBlob(b.left(), b.bottom(), b.right(), b.top()));
      }
      word_it.add_to_end(word);
    }
    row->recalc_bounding_box();
    row_it.add_to_end(row);
    block_it.add_to_end(block);
    page_ = std::make_unique<PAGE_RES>(false, blocks_.get(), &prev_best_);
    PAGE_RES_IT it(page_.get());
    for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
      word->x_height = 20.0f;
    }
    return page_.get();
  }

  static Placement Where(const WERD *word) {
    Placement p{0, {}, word->rej_cblob_list()->length()};
    C_BLOB_IT it(const_cast<WERD *>(word)->cblob_list());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      ++p.blobs;
      p.outlines.push_back(it.data()->out_list()->length());
    }
    return p;
  }

  // Runs the reassignment on the first word of a page of the given words.
  bool Reassign(const std::vector<WordSpec> &words, bool *fuzzy_next) {
    PAGE_RES_IT it(Page(words));
    return engine_.ReassignDiacritics(1, &it, fuzzy_next);
  }
  // The outlines of the word's blobs and noise blobs.
  static int OutlineCount(const WERD *word) {
    const Placement p = Where(word);
    int count = p.noise;
    for (int n : p.outlines) {
      count += n;
    }
    return count;
  }
  const WERD *FirstWord() { return PAGE_RES_IT(page_.get()).word()->word; }
  // The page's words results, which must be only the page's own words: no
  // trial word is left behind.
  int WordCount() {
    int count = 0;
    PAGE_RES_IT it(page_.get());
    for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
      ++count;
    }
    return count;
  }

  NoiseEngine engine_;
  ZorvdataManager mgr_;
  std::unique_ptr<BLOCK_LIST> blocks_;
  std::unique_ptr<PAGE_RES> page_;
  WERD_CHOICE *prev_best_ = nullptr;
  bool chop_saved_ = true;
};

// A stem 4 wide and 20 tall at x, and the dot above it.
TBOX Stem(int x) {
  return TBOX(x, 0, x + 4, 20);
}
TBOX DotAbove(int x) {
  return TBOX(x, 24, x + 4, 28);
}

TEST_F(DiacriticsTest, WhereTheOutlinesGo) {
  struct Case {
    const char *name;
    ScriptedAnswer with_noise;
    ScriptedAnswer speck;
    std::vector<WordSpec> words;
    bool given;
    bool fuzzy_next;
    Placement placement;
  };
  const ScriptedAnswer good = {"i", 1.0f, -1.0f};
  // Target for a blob of certainty -5: -5 - (-5 + 8) * 0.375 = -6.125.
  const ScriptedAnswer just_enough = {"i", 1.0f, -6.125f};
  const ScriptedAnswer too_poor = {"i", 1.0f, -6.2f};
  const ScriptedAnswer sure_speck = {".", 1.0f, -1.0f}; // -c2 = -1
  const ScriptedAnswer poor_speck = {".", 1.0f, -2.0f}; // -c2 = -4 < -3
  const Case cases[] = {
      {"a dot into the stem below it",
       good,
       poor_speck,
       {{{Stem(10), Stem(20)}, {DotAbove(10)}}},
       true,
       false,
       {2, {2, 1}, 0}},
      {"the target reached exactly",
       just_enough,
       poor_speck,
       {{{Stem(10), Stem(20)}, {DotAbove(10)}}},
       true,
       false,
       {2, {2, 1}, 0}},
      {"an overlapping speck not wanted stays noise and is not tried alone",
       too_poor,
       sure_speck,
       {{{Stem(10), Stem(20)}, {DotAbove(10)}}},
       false,
       false,
       {2, {1, 1}, 1}},
      {"a full stop after the word is a new blob at its end",
       too_poor,
       sure_speck,
       {{{Stem(10), Stem(20)}, {TBOX(30, 0, 33, 3)}}, {{Stem(60)}, {}}},
       true,
       true,
       {3, {1, 1, 1}, 0}},
      {"a speck after the word not wanted",
       too_poor,
       poor_speck,
       {{{Stem(10), Stem(20)}, {TBOX(30, 0, 33, 3)}}},
       false,
       false,
       {2, {1, 1}, 1}},
      {"a speck that only the right blob x-overlaps joins it",
       good,
       poor_speck,
       {{{Stem(10), Stem(30)}, {TBOX(24, 24, 30, 27)}}},
       true,
       false,
       {2, {1, 2}, 0}},
      {"a speck in the gap that no blob x-overlaps joins the left one",
       good,
       poor_speck,
       {{{Stem(10), Stem(30)}, {TBOX(22, 24, 25, 27)}}},
       true,
       false,
       {2, {2, 1}, 0}},
      {"a speck touching the left blob joins it",
       good,
       poor_speck,
       {{{Stem(10), Stem(30)}, {TBOX(14, 24, 17, 27)}}},
       true,
       false,
       {2, {2, 1}, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    engine_.with_noise = c.with_noise;
    engine_.speck = c.speck;
    bool fuzzy_next = !c.fuzzy_next;
    EXPECT_EQ(Reassign(c.words, &fuzzy_next), c.given);
    EXPECT_EQ(fuzzy_next, c.fuzzy_next);
    const Placement p = Where(FirstWord());
    EXPECT_EQ(p.blobs, c.placement.blobs);
    EXPECT_EQ(p.outlines, c.placement.outlines);
    EXPECT_EQ(p.noise, c.placement.noise);
    EXPECT_EQ(WordCount(), static_cast<int>(c.words.size()));
  }
}

TEST_F(DiacriticsTest, ATrialLeavesTheBlobAsItWas) {
  PAGE_RES_IT it(Page({{{Stem(10)}, {}}}));
  std::vector<C_OUTLINE *> noise = {MakeRect(10, 24, 14, 28), MakeRect(40, 0, 43, 3)};
  C_BLOB *blob = C_BLOB_IT(it.word()->word->cblob_list()).data();
  const TBOX before = blob->bounding_box();
  std::string text;
  EXPECT_FLOAT_EQ(engine_.ClassifyBlobPlusOutlines({true, false}, noise, 1, &it, blob, &text),
                  -1.0f);
  EXPECT_EQ(text, "i");
  EXPECT_EQ(blob->out_list()->length(), 1);
  EXPECT_EQ(blob->bounding_box(), before);
  // Without a blob the score is -c2 of the outlines on their own.
  engine_.speck = {".", 2.0f, -3.0f};
  EXPECT_FLOAT_EQ(engine_.ClassifyBlobPlusOutlines({false, true}, noise, 1, &it, nullptr, &text),
                  -4.5f);
  EXPECT_EQ(text, ".");
  EXPECT_EQ(WordCount(), 1);
  for (C_OUTLINE *outline : noise) {
    delete outline;
  }
}

// Greedy removal: with both outlines the stem reads poorly, without
// either it reads well; the first removal that beats the full set wins (a
// later equal one does not), so the second outline is kept and the first
// goes back to the noise.
TEST_F(DiacriticsTest, GreedyRemovalDropsTheSpoilingOutline) {
  engine_.with_noise = {"i", 1.0f, -1.0f};
  engine_.crowded = {"i", 1.0f, -9.0f};
  bool fuzzy = false;
  EXPECT_TRUE(Reassign({{{Stem(10)}, {DotAbove(10), TBOX(11, 30, 15, 34)}}}, &fuzzy));
  EXPECT_EQ(Where(FirstWord()).outlines, std::vector<int>{2});
  EXPECT_EQ(Where(FirstWord()).noise, 1);
  // The one left in is the upper outline (the dot went back).
  C_BLOB *blob = C_BLOB_IT(PAGE_RES_IT(page_.get()).word()->word->cblob_list()).data();
  EXPECT_EQ(blob->bounding_box().top(), 34);
}

TEST_F(DiacriticsTest, LimitsOnNoisePerWordAndPerBlob) {
  struct Case {
    int noise_count;
    bool anything_tried;
  };
  // The specks sit above the stem, one pixel apart; 17 noise blobs exceed
  // the word's limit, 8 overlapping ones the blob's.
  const Case word_cases[] = {{17, false}, {16, true}};
  for (const Case &c : word_cases) {
    SCOPED_TRACE(c.noise_count);
    WordSpec word{{Stem(10)}, {}};
    for (int i = 0; i < c.noise_count; ++i) {
      word.noise.push_back(TBOX(100 + 4 * i, 0, 102 + 4 * i, 2));
    }
    engine_.calls.clear();
    bool fuzzy = false;
    Reassign({word}, &fuzzy);
    EXPECT_EQ(!engine_.calls.empty(), c.anything_tried);
    EXPECT_EQ(OutlineCount(FirstWord()), c.noise_count + 1) << "no outline lost";
  }
  const Case blob_cases[] = {{8, false}, {7, true}};
  for (const Case &c : blob_cases) {
    SCOPED_TRACE(c.noise_count);
    WordSpec word{{TBOX(10, 0, 50, 20)}, {}};
    for (int i = 0; i < c.noise_count; ++i) {
      word.noise.push_back(TBOX(10 + 5 * i, 24, 13 + 5 * i, 27));
    }
    engine_.calls.clear();
    bool fuzzy = false;
    Reassign({word}, &fuzzy);
    // Overlapping outlines refused by the blob are never tried alone, so
    // nothing at all is classified when the blob is not tried.
    EXPECT_EQ(!engine_.calls.empty(), c.anything_tried);
    EXPECT_EQ(OutlineCount(FirstWord()), c.noise_count + 1) << "no outline lost";
  }
}

TEST_F(DiacriticsTest, AnOutlineGoesToTheSecondBlobOnlyWhenTheFirstRefusesIt) {
  // A wide speck over the gap between two touching stems overlaps both.
  const std::vector<WordSpec> words = {
      {{TBOX(10, 0, 18, 20), TBOX(18, 0, 26, 20)}, {TBOX(14, 24, 22, 27)}}};
  bool fuzzy = false;
  engine_.with_noise = {"i", 1.0f, -1.0f};
  EXPECT_TRUE(Reassign(words, &fuzzy));
  EXPECT_EQ(Where(FirstWord()).outlines, (std::vector<int>{2, 1}));
  // Refused by the first (narrow) blob, it is offered to the second.
  engine_.narrow_width = 100;
  const std::vector<WordSpec> uneven = {
      {{TBOX(10, 0, 18, 20), TBOX(18, 0, 34, 20)}, {TBOX(14, 24, 22, 27)}}};
  EXPECT_TRUE(Reassign(uneven, &fuzzy));
  EXPECT_EQ(Where(FirstWord()).outlines, (std::vector<int>{1, 2}));
}

TEST_F(DiacriticsTest, NothingToDoForAWordWithoutNoise) {
  bool fuzzy = true;
  EXPECT_FALSE(Reassign({{{Stem(10)}, {}}}, &fuzzy));
  EXPECT_FALSE(fuzzy);
  EXPECT_TRUE(engine_.calls.empty());
}

// A new blob in front of a word's first blob asks for the space before the
// word to be fuzzy.
TEST_F(DiacriticsTest, ANewBlobInFrontMakesTheSpaceFuzzy) {
  engine_.with_noise = {"i", 1.0f, -6.2f};
  engine_.speck = {".", 1.0f, -1.0f};
  PAGE_RES_IT it(Page({{{Stem(10)}, {}}, {{Stem(40)}, {TBOX(30, 0, 33, 3)}}}));
  it.forward();
  bool fuzzy = false;
  EXPECT_TRUE(engine_.ReassignDiacritics(1, &it, &fuzzy));
  EXPECT_FALSE(fuzzy);
  EXPECT_TRUE(it.word()->word->flag(W_FUZZY_SP));
  EXPECT_EQ(Where(it.word()->word).blobs, 2);
}

// The pass loop gives the dot back before reading the word, so the word
// reads with it, and marks the next word's space fuzzy after a new blob
// at the end; engines that are not legacy only leave the noise alone.
TEST_F(DiacriticsTest, ThePassLoopReadsTheWordWithItsDiacritics) {
  // Good enough for an overlapping dot (target -6.125), not for a speck
  // beside the blob (target -3.5), which becomes a blob of its own.
  engine_.with_noise = {"i", 1.0f, -5.0f};
  engine_.speck = {".", 1.0f, -1.0f};
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  PAGE_RES *page =
      Page({{{Stem(10)}, {DotAbove(10)}}, {{Stem(40)}, {TBOX(50, 0, 53, 3)}}, {{Stem(80)}, {}}});
  ASSERT_TRUE(engine_.recog_all_words(page, nullptr, nullptr, nullptr, 1));
  std::vector<std::string> texts;
  std::vector<bool> fuzzy;
  PAGE_RES_IT it(page);
  for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
    texts.push_back(word->best_choice->text_string());
    fuzzy.push_back(word->word->flag(W_FUZZY_SP));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"i", "l.", "l"}));
  EXPECT_EQ(fuzzy, (std::vector<bool>{false, false, true}));
}

// The trial words of the reassignment are set up as pass 1 sets up a page
// word; every pass must end as with each word's own copy built too.
TEST_F(DiacriticsTest, ThePassesReadTheSameWithTheWordsOwnCopiesBuilt) {
  engine_.with_noise = {"i", 1.0f, -5.0f};
  engine_.speck = {".", 1.0f, -1.0f};
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  std::string results[2];
  for (bool copy_only : {true, false}) {
    SCOPED_TRACE(copy_only);
    engine_.set_pass1_word_copy_only(copy_only);
    PAGE_RES *page =
        Page({{{Stem(10)}, {DotAbove(10)}}, {{Stem(40)}, {TBOX(50, 0, 53, 3)}}, {{Stem(80)}, {}}});
    ASSERT_TRUE(engine_.recog_all_words(page, nullptr, nullptr, nullptr, 0));
    results[copy_only ? 0 : 1] = WordResults(page);
  }
  engine_.set_pass1_word_copy_only(true);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0].find(" bln none"), std::string::npos);
}

} // namespace
} // namespace zorvangel
