// Space repair after the legacy passes: the arrangements of a fuzzy group,
// their scores, the search that keeps the best, the noise-blob split of
// fixed-pitch words, and the repair as a post-pass of a page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../common/scoped_setting.h"
#include "blobs.h"
#include "boxword.h"
#include "legacy_fixture.h"
#include "progress.h"
#include "space_repair.h"

namespace zorvangel {
namespace {

// One blob of a hand-made line: its left edge and width; its height is the
// x-height unless given.
struct Glyph {
  int left;
  int width;
  int height = 20;
};

// Widths of the letters that the scripted engine reads one blob at a time;
// the speck, 3 wide and 3 high, reads as a full stop.
const std::vector<std::pair<int, std::string>> kLetterWidths = {{3, "."},  {8, "c"},  {10, "a"},
                                                                {12, "t"}, {14, "o"}, {16, "f"},
                                                                {18, "h"}, {20, "e"}, {22, "x"}};

// Glyphs of text starting at left, one per letter, 2 apart; '.' is a speck.
std::vector<Glyph> Spell(const std::string &text, int left) {
  std::vector<Glyph> glyphs;
  for (char c : text) {
    for (const auto &entry : kLetterWidths) {
      if (entry.second[0] == c) {
        glyphs.push_back({left, entry.first, c == '.' ? 3 : 20});
        left += entry.first + 2;
      }
    }
  }
  return glyphs;
}

class SpaceRepairTest : public LegacyPageTest {
 protected:
  void SetUp() override {
    LegacyPageTest::SetUp();
    engine_.by_width = kLetterWidths;
  }

  // A page of one row of the given words; flags[i] is set on word i.
  PAGE_RES *Line(const std::vector<std::vector<Glyph>> &words,
                 const std::vector<std::vector<WERD_FLAG>> &flags = {}) {
    page_.reset();
    blocks_ = std::make_unique<BLOCK_LIST>();
    auto *block = new BLOCK("", true, 0, 0, 0, -10, 1000, 60);
    int32_t xstarts[2] = {-32767, 32767};
    double coeffs[3] = {0.0, 0.0, 0.0};
    auto *row = new ROW(1, xstarts, coeffs, 20.0f, 8.0f, -5.0f, 0, 0);
    WERD_IT word_it(row->word_list());
    for (size_t w = 0; w < words.size(); ++w) {
      C_BLOB_LIST blobs;
      C_BLOB_IT blob_it(&blobs);
      for (const Glyph &g : words[w]) {
        blob_it.add_to_end(MakeRectBlob(g.left, 0, g.left + g.width, g.height));
      }
      auto *word = new WERD(&blobs, 1, nullptr);
      word->set_flag(W_BOL, w == 0);
      word->set_flag(W_EOL, w + 1 == words.size());
      if (w < flags.size()) {
        for (WERD_FLAG flag : flags[w]) {
          word->set_flag(flag, true);
        }
      }
      word_it.add_to_end(word);
    }
    row->recalc_bounding_box();
    ROW_IT(block->row_list()).add_to_end(row);
    BLOCK_IT(blocks_.get()).add_to_end(block);
    page_ = std::make_unique<PAGE_RES>(false, blocks_.get(), &prev_best_);
    PAGE_RES_IT it(page_.get());
    for (WERD_RES *word = it.word(); word != nullptr; word = it.forward()) {
      word->x_height = 20.0f;
    }
    return page_.get();
  }
  // The line read in pass 1, as the repair finds it after the passes.
  PAGE_RES *ReadLine(const std::vector<std::vector<Glyph>> &words,
                     const std::vector<std::vector<WERD_FLAG>> &flags = {}) {
    PAGE_RES *page = Line(words, flags);
    EXPECT_TRUE(engine_.recog_all_words(page, nullptr, nullptr, nullptr, 1));
    return page;
  }
  // The words of the page's only row, as the search leaves them, joined
  // parts shown with a leading '+'.
  std::vector<std::string> RowTexts(PAGE_RES *page) {
    std::vector<std::string> texts;
    WERD_RES_IT it(&ROW_RES_IT(&BLOCK_RES_IT(&page->block_res_list).data()->row_res_list)
                        .data()
                        ->word_res_list);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      const WERD_RES *word = it.data();
      std::string text = word->best_choice != nullptr ? word->best_choice->text_string() : "-";
      texts.push_back(word->part_of_combo ? "+" + text : text);
    }
    return texts;
  }

  std::unique_ptr<BLOCK_LIST> blocks_;
  std::unique_ptr<PAGE_RES> page_;
  WERD_CHOICE *prev_best_ = nullptr;
};

// ---- Arrangements

// A word list over boxes (left, right), with its own words.
class Arrangement {
 public:
  explicit Arrangement(const std::vector<std::pair<int, int>> &boxes) {
    WERD_RES_IT it(&list);
    for (size_t i = 0; i < boxes.size(); ++i) {
      C_BLOB_LIST blobs;
      C_BLOB_IT(&blobs).add_to_end(MakeRectBlob(boxes[i].first, 0, boxes[i].second, 20));
      werds_.push_back(std::make_unique<WERD>(&blobs, 1, nullptr));
      werds_.back()->set_flag(W_BOL, i == 0);
      werds_.back()->set_flag(W_EOL, i + 1 == boxes.size());
      it.add_to_end(new WERD_RES(werds_.back().get()));
    }
  }
  // The words standing on their own, as their spans.
  std::vector<std::pair<int, int>> Spans() {
    std::vector<std::pair<int, int>> spans;
    WERD_RES_IT it(&list);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      if (!it.data()->part_of_combo) {
        const TBOX box = it.data()->word->bounding_box();
        spans.emplace_back(box.left(), box.right());
      }
    }
    return spans;
  }
  WERD_RES_LIST list;

 private:
  std::vector<std::unique_ptr<WERD>> werds_;
};

TEST(TransformToNextPermTest, JoinsTheNarrowestGapsStepByStep) {
  using Spans = std::vector<std::pair<int, int>>;
  struct Case {
    const char *name;
    Spans words;
    std::vector<Spans> steps; // after each step; the last step empties the list
  };
  const Case cases[] = {
      {"equal gaps chain into one word", {{0, 10}, {15, 25}, {30, 40}}, {{{0, 40}}}},
      {"the narrower gap first", {{0, 10}, {13, 23}, {30, 40}}, {{{0, 23}, {30, 40}}, {{0, 40}}}},
      {"the narrower gap at the end",
       {{0, 10}, {20, 30}, {32, 40}},
       {{{0, 10}, {20, 40}}, {{0, 40}}}},
      {"two equal gaps apart",
       {{0, 10}, {12, 20}, {30, 40}, {42, 50}},
       {{{0, 20}, {30, 50}}, {{0, 50}}}},
      {"overlapping words join first",
       {{0, 10}, {8, 20}, {25, 30}},
       {{{0, 20}, {25, 30}}, {{0, 30}}}},
      {"one word", {{0, 10}}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Arrangement arrangement(c.words);
    for (const Spans &step : c.steps) {
      transform_to_next_perm(arrangement.list);
      EXPECT_EQ(arrangement.Spans(), step);
    }
    transform_to_next_perm(arrangement.list);
    EXPECT_TRUE(arrangement.list.empty());
  }
}

TEST(TransformToNextPermTest, AJoinedWordOwnsCopiesAndTakesBothEnds) {
  Arrangement arrangement({{0, 10}, {15, 25}});
  transform_to_next_perm(arrangement.list);
  ASSERT_EQ(arrangement.list.length(), 3);
  WERD_RES_IT it(&arrangement.list);
  WERD_RES *joined = it.data();
  EXPECT_TRUE(joined->combination);
  EXPECT_FALSE(joined->part_of_combo);
  EXPECT_TRUE(joined->word->flag(W_BOL));
  EXPECT_TRUE(joined->word->flag(W_EOL));
  EXPECT_EQ(joined->word->cblob_list()->length(), 2);
  // The parts stay, marked, with their own blobs untouched.
  for (int i = 0; i < 2; ++i) {
    WERD_RES *part = it.forward();
    EXPECT_TRUE(part->part_of_combo);
    EXPECT_FALSE(part->combination);
    EXPECT_EQ(part->word->cblob_list()->length(), 1);
  }
  // A search starts again from the parts alone.
  WERD_RES_LIST fresh;
  initialise_search(arrangement.list, fresh);
  ASSERT_EQ(fresh.length(), 2);
  WERD_RES_IT fresh_it(&fresh);
  for (fresh_it.mark_cycle_pt(); !fresh_it.cycled_list(); fresh_it.forward()) {
    EXPECT_FALSE(fresh_it.data()->part_of_combo);
    EXPECT_FALSE(fresh_it.data()->combination);
  }
}

// ---- Scores

struct HandWord {
  std::string text;
  uint8_t permuter = PERM_TOP_CHOICE;
  bool accepted = false;
  bool failed = false;
};

class SpacingScoreTest : public LegacyPassesTest {
 protected:
  int16_t Score(const std::vector<HandWord> &words) {
    WERD_RES_LIST list;
    WERD_RES_IT it(&list);
    for (const HandWord &hand : words) {
      auto *word = new WERD_RES;
      word->uch_set = &engine_.unicharset;
      auto *choice = new WERD_CHOICE(hand.text.c_str(), engine_.unicharset);
      choice->set_permuter(hand.permuter);
      WERD_CHOICE_IT(&word->best_choices).add_to_end(choice);
      word->best_choice = choice;
      word->reject_map.initialise(static_cast<uint16_t>(choice->length()));
      word->zorv_accepted = hand.accepted;
      word->zorv_failed = hand.failed;
      it.add_to_end(word);
    }
    return engine_.eval_word_spacing(list);
  }
};

TEST_F(SpacingScoreTest, DoneWordsDigitsAndJoinedCharacters) {
  const uint8_t kSys = PERM_SYSTEM_DICT;
  const uint8_t kNum = PERM_NUMBER;
  struct Case {
    const char *name;
    std::vector<HandWord> words;
    int16_t score;
    int done_mode = 1;
    bool joined_punct = false;
  };
  const Case cases[] = {
      {"all done is perfect", {{"the", kSys, true}, {"cat", kSys, true}, {"of", kSys, true}}, 999},
      {"a dictionary word not accepted is not done", {{"cat", kSys}, {"the", kSys, true}}, 3},
      {"done mode 3 takes it", {{"cat", kSys}, {"the", kSys, true}}, 999, 3},
      {"done mode 0 takes nothing", {{"cat", kSys, true}, {"the", kSys, true}}, 0, 0},
      {"a word with a blank is never done", {{"a b", kSys, true}, {"the", kSys, true}}, 3, 3},
      {"a failed word ends the run",
       {{"the", kSys, true}, {"xx", 0, false, true}, {"of", kSys, true}},
       5},
      {"joined ones score even unread", {{"111"}}, 2},
      {"a one before a digit: neither is credited", {{"1", kNum, true}, {"25", kNum, true}}, 0},
      {"a one before a letter keeps it", {{"1", kNum, true}, {"ab", kSys, true}}, 999},
      {"a digit before an unsure one-like letter", {{"5", kNum, true}, {"lo"}}, 0},
      {"a digit before a plain letter", {{"5", kNum, true}, {"ao"}}, 1},
      {"a digit before a done one", {{"5", kNum, true}, {"1", kNum, true}}, 0},
      {"numeric punctuation counts as a digit", {{"5.", kNum, true}, {"1", kNum, true}}, 0},
      {"but only in a number", {{"5.", kSys, true}, {"1", kNum, true}}, 999},
      {"joined punctuation without the setting", {{"a.b"}}, 0},
      {"joined punctuation with it", {{"a.b"}}, 2, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedSetting mode(engine_.fixsp_done_mode, c.done_mode);
    ScopedSetting punct(engine_.zorvedit_prefer_joined_punct, c.joined_punct);
    EXPECT_EQ(Score(c.words), c.score);
  }
}

// ---- The search over a group, and the repair on a page

TEST_F(SpaceRepairTest, JoiningIntoADictionaryWordWins) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting done(engine_.fixsp_done_mode, 3);
  PAGE_RES *page = ReadLine({Spell("th", 10), Spell("e", 50)}, {{}, {W_FUZZY_SP}});
  ASSERT_EQ(RowTexts(page), (std::vector<std::string>{"th", "e"}));
  ASSERT_TRUE(engine_.fix_fuzzy_spaces(nullptr, 2, page));
  EXPECT_EQ(RowTexts(page), (std::vector<std::string>{"the", "+th", "+e"}));
  std::vector<WERD_RES *> words = PageWords(page);
  ASSERT_EQ(words.size(), 1u); // the iterator treats a joined pair as one word
  EXPECT_TRUE(words[0]->combination);
  EXPECT_EQ(words[0]->best_choice->permuter(), PERM_SYSTEM_DICT);
  EXPECT_TRUE(words[0]->word->flag(W_BOL));
  EXPECT_TRUE(words[0]->word->flag(W_EOL));
  // The search's own words are gone; none is left as the word before.
  EXPECT_EQ(engine_.previous_word_choice, nullptr);
}

TEST_F(SpaceRepairTest, AGroupKeepsItsWordsWhenJoiningReadsWorse) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting done(engine_.fixsp_done_mode, 3);
  PAGE_RES *page = ReadLine({Spell("cat", 10), Spell("xo", 60)}, {{}, {W_FUZZY_SP}});
  ASSERT_EQ(RowTexts(page), (std::vector<std::string>{"cat", "xo"}));
  const WERD_RES *first = PageWords(page)[0];
  engine_.calls.clear();
  ASSERT_TRUE(engine_.fix_fuzzy_spaces(nullptr, 2, page));
  EXPECT_FALSE(engine_.calls.empty()); // the joined word was read
  EXPECT_EQ(RowTexts(page), (std::vector<std::string>{"cat", "xo"}));
  // The group's own words went back, untouched.
  EXPECT_EQ(PageWords(page)[0], first);
  EXPECT_FALSE(PageWords(page)[0]->combination);
}

// Layout joined two words across a doubtful gap; read apart they score
// better, so the split arrangement replaces the joined word.
TEST_F(SpaceRepairTest, TheSplitArrangementWinsOverAJoinedWord) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting done(engine_.fixsp_done_mode, 3);
  PAGE_RES *page = ReadLine({Spell("cat", 10), Spell("xo", 60)}, {{}, {W_FUZZY_NON}});
  ASSERT_EQ(RowTexts(page), (std::vector<std::string>{"catxo", "+-", "+-"}));
  ASSERT_TRUE(engine_.fix_fuzzy_spaces(nullptr, 1, page));
  EXPECT_EQ(RowTexts(page), (std::vector<std::string>{"cat", "xo"}));
  for (WERD_RES *word : PageWords(page)) {
    EXPECT_FALSE(word->combination);
    EXPECT_FALSE(word->part_of_combo);
  }
  EXPECT_EQ(PageWords(page)[0]->best_choice->permuter(), PERM_SYSTEM_DICT);
}

TEST_F(SpaceRepairTest, AGroupOfDoneWordsIsNotReadAgain) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting done(engine_.fixsp_done_mode, 3);
  PAGE_RES *page = ReadLine({Spell("cat", 10), Spell("of", 60), Spell("the", 110)},
                            {{}, {W_FUZZY_SP}, {W_FUZZY_SP}});
  ASSERT_EQ(RowTexts(page), (std::vector<std::string>{"cat", "of", "the"}));
  engine_.calls.clear();
  ASSERT_TRUE(engine_.fix_fuzzy_spaces(nullptr, 3, page));
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_EQ(RowTexts(page), (std::vector<std::string>{"cat", "of", "the"}));
}

// A score above perfect (a very long group) must still end the search.
TEST_F(SpaceRepairTest, AScoreAbovePerfectEndsTheSearch) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  PAGE_RES *page = ReadLine({Spell("oo", 10), Spell("oo", 60)}, {{}, {W_FUZZY_SP}});
  std::vector<WERD_RES *> words = PageWords(page);
  ASSERT_EQ(words.size(), 2u);
  // The first reads as 1001 ones, which score 1000 joined; the second
  // could not be read.
  auto *ones = new WERD_CHOICE(std::string(1001, '1').c_str(), engine_.unicharset);
  words[0]->best_choices.clear();
  WERD_CHOICE_IT(&words[0]->best_choices).add_to_end(ones);
  words[0]->best_choice = ones;
  words[0]->reject_map.initialise(1001);
  words[1]->zorv_failed = true;
  ASSERT_EQ(engine_.eval_word_spacing(
                ROW_RES_IT(&BLOCK_RES_IT(&page->block_res_list).data()->row_res_list)
                    .data()
                    ->word_res_list),
            1000);
  ASSERT_TRUE(engine_.fix_fuzzy_spaces(nullptr, 2, page));
  // Nothing read better: both words are back as they were.
  EXPECT_EQ(PageWords(page).size(), 2u);
  EXPECT_EQ(PageWords(page)[0]->best_choice->length(), 1001u);
}

TEST_F(SpaceRepairTest, ProgressCancelAndDeadline) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  struct Case {
    const char *name;
    int32_t word_count;
    bool cancel;
    bool past_deadline;
    bool finished;
    int16_t progress;
  };
  const Case cases[] = {
      {"progress by words", 2, false, false, true, 95},
      {"no word count: no progress, no division", 0, false, false, true, 42},
      {"cancelled", 2, true, false, false, 92},
      {"past its deadline", 2, false, true, false, 92},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PAGE_RES *page = ReadLine({Spell("cat", 10), Spell("xo", 60), Spell("of", 120)});
    ETEXT_DESC monitor;
    monitor.progress = 42;
    monitor.cancel = [](void *, int) { return true; };
    if (!c.cancel) {
      monitor.cancel = nullptr;
    }
    if (c.past_deadline) {
      monitor.SetDeadlineAfter(-1000);
    }
    EXPECT_EQ(engine_.fix_fuzzy_spaces(&monitor, c.word_count, page), c.finished);
    EXPECT_TRUE(monitor.alive);
    EXPECT_EQ(monitor.progress, c.progress);
  }
}

// On a page through the driver: the post-pass joins the fuzzy pair; a
// cancel during it fails the page, and the later post-passes do not run.
TEST_F(SpaceRepairTest, ThePostPassOnAPageAndItsCancel) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting done(engine_.fixsp_done_mode, 3);
  ScopedSetting blamer(engine_.wordrec_run_blamer, true);
  const std::vector<std::vector<Glyph>> line = {Spell("cat", 10), Spell("th", 60), Spell("e", 100)};
  const std::vector<std::vector<WERD_FLAG>> flags = {{}, {}, {W_FUZZY_SP}};
  // The settings that keep the repair out of the post-passes.
  struct Case {
    const char *name;
    bool repair;
    bool word_for_word;
    bool test_adaption;
  };
  const Case cases[] = {
      {"repair off", false, false, false},
      {"one word per page word", true, true, false},
      {"testing adaption", true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedSetting repair(engine_.zorvedit_fix_fuzzy_spaces, c.repair);
    ScopedSetting word_for_word(engine_.zorvedit_word_for_word, c.word_for_word);
    ScopedSetting test_adaption(engine_.zorvedit_test_adaption, c.test_adaption);
    PAGE_RES *page = Line(line, flags);
    ASSERT_TRUE(engine_.recog_all_words(page, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(RowTexts(page), (std::vector<std::string>{"cat", "th", "e"}));
  }
  PAGE_RES *page = Line(line, flags);
  ETEXT_DESC monitor;
  ASSERT_TRUE(engine_.recog_all_words(page, &monitor, nullptr, nullptr, 0));
  EXPECT_EQ(RowTexts(page), (std::vector<std::string>{"cat", "the", "+th", "+e"}));
  EXPECT_EQ(monitor.progress, 100);

  // The passes end at 90 % on three words; the repair goes on from there
  // and is cancelled at once.
  page = Line(line, flags);
  ETEXT_DESC cancelling;
  cancelling.cancel_target = &cancelling;
  cancelling.cancel = [](void *target, int) {
    return static_cast<ETEXT_DESC *>(target)->progress > 90;
  };
  EXPECT_FALSE(engine_.recog_all_words(page, &cancelling, nullptr, nullptr, 0));
  EXPECT_EQ(cancelling.progress, 91); // 90 + 5 * 1 / 3: the repair's first word
  int blamed = 0;
  for (int count : page->blame_reasons) {
    blamed += count;
  }
  EXPECT_EQ(blamed, 0);
}

// ---- Noise blobs

// A word of hand-made normalised blobs, one per character, with a box
// word and a reject map of the same length; rejected characters listed.
struct NoiseWord {
  NoiseWord(const std::vector<std::vector<TPOINT>> &blobs, const std::vector<int> &rejected) {
    word.rebuild_word = new TWERD;
    for (const auto &polygon : blobs) {
      word.rebuild_word->blobs.push_back(PolyBlob({polygon}));
    }
    word.box_word = BoxWord::CopyFromNormalized(word.rebuild_word);
    word.reject_map.initialise(static_cast<uint16_t>(blobs.size()));
    for (int r : rejected) {
      word.reject_map[r].set_flag(R_POOR_MATCH);
    }
  }
  WERD_RES word;
};

// n letter-sized blobs, blob `speck` replaced by a square of side size.
std::vector<std::vector<TPOINT>> Letters(int n, int speck = -1, int size = 0) {
  std::vector<std::vector<TPOINT>> blobs;
  for (int i = 0; i < n; ++i) {
    const int left = 40 * i;
    blobs.push_back(i == speck ? Rect(left, 64, left + size, 64 + size)
                               : Rect(left, 64, left + 30, 192));
  }
  return blobs;
}

TEST_F(LegacyPassesTest, NoisiestBlobChoice) {
  struct Case {
    const char *name;
    int blobs;
    int speck;
    int size;
    std::vector<int> rejected;
    int16_t index;
  };
  const Case cases[] = {
      {"a small rejected blob between accepted ones", 6, 3, 20, {3}, 3},
      {"a rejected blob too big to be noise", 6, 3, 40, {3}, -1},
      {"all accepted", 6, 3, 20, {}, -1},
      {"four blobs are never split", 4, 2, 20, {2}, -1},
      {"no accepted blob before it", 6, 0, 20, {0}, -1},
      {"the smaller of two specks", 7, 2, 20, {2, 4}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NoiseWord noise(Letters(c.blobs, c.speck, c.size), c.rejected);
    if (c.rejected.size() > 1) {
      // The second speck is a little larger.
      delete noise.word.rebuild_word->blobs[4];
      noise.word.rebuild_word->blobs[4] = PolyBlob({Rect(160, 64, 185, 89)});
    }
    float score = 0.0f;
    EXPECT_EQ(engine_.worst_noise_blob(&noise.word, &score), c.index);
    if (c.index >= 0) {
      EXPECT_EQ(score, static_cast<float>(c.size));
    }
  }
}

TEST_F(LegacyPassesTest, NoiseSizeOfABlob) {
  struct Case {
    const char *name;
    std::vector<std::vector<TPOINT>> outlines;
    float size;
  };
  std::vector<std::vector<TPOINT>> six;
  for (int i = 0; i < 6; ++i) {
    six.push_back(Rect(10 * i, 64, 10 * i + 5, 64 + (i == 3 ? 20 : 5)));
  }
  std::vector<std::vector<TPOINT>> six_high;
  for (int i = 0; i < 6; ++i) {
    six_high.push_back(Rect(10 * i, 300, 10 * i + 5, 300 + (i == 3 ? 20 : 5)));
  }
  const Case cases[] = {
      {"the larger side", {Rect(0, 64, 12, 84)}, 20.0f},
      {"five outlines", {six.begin(), six.begin() + 5}, 20.0f},
      {"six outlines count double", six, 40.0f},
      {"above y 256 counts half", six_high, 20.0f},
      {"below y 32 counts half", {Rect(0, 0, 15, 15)}, 7.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TBLOB> blob(PolyBlob(c.outlines));
    EXPECT_EQ(engine_.blob_noise_score(blob.get()), c.size);
  }
}

// The noise table has room for 512 blobs: a longer word is left alone.
TEST_F(LegacyPassesTest, AWordLongerThanTheNoiseTableIsLeftAlone) {
  for (int n : {512, 513, 700}) {
    SCOPED_TRACE(n);
    NoiseWord noise(Letters(n, n - 3, 20), {n - 3});
    float score = 0.0f;
    EXPECT_EQ(engine_.worst_noise_blob(&noise.word, &score), n <= 512 ? n - 3 : -1);
  }
}

TEST_F(SpaceRepairTest, AFixedPitchWordSplitsAtARejectedSpeck) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  PAGE_RES *page = ReadLine({Spell("cat.of", 10)}, {{W_DONT_CHOP}});
  std::vector<WERD_RES *> words = PageWords(page);
  ASSERT_EQ(words.size(), 1u);
  ASSERT_EQ(words[0]->best_choice->text_string(), "cat.of");
  WERD *page_word = words[0]->word;
  // One speck set aside by layout on each side of the noise blob.
  page_word->rej_cblob_list()->clear();
  C_BLOB_IT rej_it(page_word->rej_cblob_list());
  rej_it.add_to_end(MakeRectBlob(60, 25, 61, 26));
  rej_it.add_to_end(MakeRectBlob(12, 25, 13, 26));
  words[0]->reject_map.initialise(6);
  words[0]->reject_map[3].set_flag(R_POOR_MATCH);
  const int page_blobs = page_word->cblob_list()->length();

  BLOCK_RES *block = BLOCK_RES_IT(&page->block_res_list).data();
  ROW_RES *row = ROW_RES_IT(&block->row_res_list).data();
  WERD_RES_IT it(&row->word_res_list);
  engine_.fix_sp_fp_word(it, row->row, block->block);
  EXPECT_EQ(RowTexts(page), (std::vector<std::string>{"cat", "of"}));
  EXPECT_EQ(it.data(), PageWords(page)[1]); // the cursor on the last new word
  words = PageWords(page);
  ASSERT_EQ(words.size(), 2u);
  for (WERD_RES *word : words) {
    EXPECT_TRUE(word->combination);
    EXPECT_EQ(word->best_choice->permuter(), PERM_SYSTEM_DICT);
  }
  EXPECT_TRUE(words[0]->word->flag(W_BOL));
  EXPECT_FALSE(words[0]->word->flag(W_EOL));
  EXPECT_FALSE(words[1]->word->flag(W_BOL));
  EXPECT_EQ(words[1]->word->blanks(), 1);
  EXPECT_EQ(words[0]->word->rej_cblob_list()->length(), 1);
  EXPECT_EQ(words[1]->word->rej_cblob_list()->length(), 1);
  // The page's own word is untouched: the split worked on a copy.
  EXPECT_EQ(page_word->cblob_list()->length(), page_blobs);
}

// The page walk gives every word outside a fuzzy group the noise-blob
// repair; only a fixed-pitch word with a rejected speck is split.
TEST_F(SpaceRepairTest, OnlyFixedPitchWordsWithASpeckAreSplit) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  struct Case {
    const char *name;
    bool fixed_pitch;
    bool repeated;
    bool reject_speck;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"fixed pitch with a rejected speck", true, false, true, {"cat", "of", "the"}},
      {"not fixed pitch", false, false, true, {"cat.of", "the"}},
      {"a repeated character", true, true, true, {"cat.of", "the"}},
      {"no rejected speck", true, false, false, {"cat.of", "the"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PAGE_RES *page = ReadLine({Spell("cat.of", 10), Spell("the", 120)});
    WERD_RES *word = PageWords(page)[0];
    ASSERT_EQ(word->best_choice->length(), 6u);
    word->word->set_flag(W_DONT_CHOP, c.fixed_pitch);
    word->word->set_flag(W_REP_CHAR, c.repeated);
    word->reject_map.initialise(6);
    if (c.reject_speck) {
      word->reject_map[3].set_flag(R_POOR_MATCH);
    }
    ASSERT_TRUE(engine_.fix_fuzzy_spaces(nullptr, 2, page));
    EXPECT_EQ(RowTexts(page), c.after);
  }
}

// A fixed-pitch word split where the walk lands after a fuzzy group leaves
// its right half, a joined word of no parts, to start the next group; the
// search must keep that half although it cannot be taken apart.
TEST_F(SpaceRepairTest, ASplitWordThatStartsAGroupIsKept) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting done(engine_.fixsp_done_mode, 3);
  PAGE_RES *page =
      ReadLine({Spell("th", 10), Spell("e", 50), Spell("cat.xo", 90), Spell("of", 200)},
               {{}, {W_FUZZY_SP}, {W_DONT_CHOP}, {}});
  WERD_RES *fixed = PageWords(page)[2];
  ASSERT_EQ(fixed->best_choice->text_string(), "cat.xo");
  fixed->reject_map.initialise(6);
  fixed->reject_map[3].set_flag(R_POOR_MATCH);
  ASSERT_TRUE(engine_.fix_fuzzy_spaces(nullptr, 4, page));
  EXPECT_EQ(RowTexts(page), (std::vector<std::string>{"the", "+th", "+e", "cat", "xo", "of"}));
}

// Level 1 prints one line for a group that improved; level 2 every step.
TEST_F(SpaceRepairTest, DiagnosticsByLevel) {
  ScopedSetting mode(engine_.zorvedit_ocr_engine_mode, 0);
  ScopedSetting done(engine_.fixsp_done_mode, 3);
  struct Case {
    int level;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {1, {"FIX SPACING \"th e \" => \"the/8 \"\n"}, {"EXTRACTED", "TESTED", "RETURNED"}},
      {2,
       {"EXTRACTED (", "TESTED (999): \"the/8 \"\n", "RETURNED (999): \"the/8 \"\n"},
       {"FIX SPACING"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    PAGE_RES *page = ReadLine({Spell("th", 10), Spell("e", 50)}, {{}, {W_FUZZY_SP}});
    ScopedSetting level(engine_.debug_fix_space_level, c.level);
    testing::internal::CaptureStderr();
    const bool finished = engine_.fix_fuzzy_spaces(nullptr, 2, page);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(finished);
    for (const std::string &text : c.present) {
      EXPECT_NE(printed.find(text), std::string::npos) << text << " in " << printed;
    }
    for (const std::string &text : c.absent) {
      EXPECT_EQ(printed.find(text), std::string::npos) << text << " in " << printed;
    }
  }
}

} // namespace
} // namespace zorvangel
