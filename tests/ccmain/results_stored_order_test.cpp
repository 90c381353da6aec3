// LTRResultIterator and ChoiceIterator over hand-built pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "page_builder.h"
#include "page_engine.h"
#include "results_stored_order.h"

namespace zorvangel {
namespace {

// Checks the iterator that walks a page in stored order, and ChoiceIterator, which lists the
// alternatives for the symbol where such an iterator stands. A test fills builder_ with blocks,
// rows and word plans, and Iterator() turns them into a page for the engine and returns an
// iterator on its first position. The tests then step through it beside the table that made the
// plan, so words and expectations must stay in the same order. Engine parameters are changed
// through scoped guards, and the choice tests build a new ChoiceIterator after a change.
constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 500;

// Owns the plan and the engine behind the page, so iterators are kept local to a test or reset
// before the page is built again.
class StoredOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = MakePageEngine(kPageWidth, kPageHeight);
    ASSERT_TRUE(builder_.loaded());
  }

  // A row at height y of the given words (UTF-8, one symbol per character),
  std::unique_ptr<LTRResultIterator> Iterator(int yres = 300) {
    PAGE_RES *page = builder_.Build(engine_.get());
    return std::make_unique<LTRResultIterator>(page, engine_.get(), 1, yres, 0, 0, kPageWidth,
                                               kPageHeight);
  }

  PageBuilder builder_;
  std::unique_ptr<Zorvangel> engine_;
};

// In stored order, texts of the larger levels run from the current position to the end of the
// element, and a paragraph's end adds its separator after the line's.
TEST_F(StoredOrderTest, TextsOfLinesParagraphsAndBlocksCarryTheirSeparators) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  block.paragraphs = 2;
  // The blank count of 3 must not show: without preserved spaces, words are joined by one blank
  // and the line starts with none.
  block.rows.push_back(PageBuilder::Row({"ab", "cd"}, 300, 0, 3));
  block.rows.push_back(PageBuilder::Row({"ee"}, 260, 0));
  block.rows.push_back(PageBuilder::Row({"ba"}, 200, 1));
  BlockPlan &second = builder_.AddBlock(TBOX(0, 0, 900, 100));
  second.paragraphs = 1;
  second.rows.push_back(PageBuilder::Row({"x"}, 50, 0));
  auto it = Iterator();

  // Blank counts never leave a blank before the line separator.
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_TEXTLINE)), "ab cd\n");
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_PARA)), "ab cd\nee\n\n");
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_BLOCK)), "ab cd\nee\n\nba\n\n");
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), "ab");
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_SYMBOL)), "a");

  ASSERT_TRUE(it->Next(RIL_TEXTLINE));
  // The last line of a paragraph ends with both separators.
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_TEXTLINE)), "ee\n\n");

  it->SetLineSeparator("|");
  it->SetParagraphSeparator("#");
  // The iterator stands on the second line, so the block text leaves out "ab cd". "ee" and "ba"
  // each end a paragraph and therefore get both separators. The new separators also stay in force
  // after the move to the next block.
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_BLOCK)), "ee|#ba|#");
  ASSERT_TRUE(it->Next(RIL_BLOCK));
  // The end of the page closes the last paragraph.
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_BLOCK)), "x|#");
}

// Once Next has failed there is no current word, and the queries have to answer with null, zero or
// false instead of reading one.
TEST_F(StoredOrderTest, PastTheEndEverythingIsEmpty) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  block.rows.push_back(PageBuilder::Row({"ab"}, 300, -1));
  auto it = Iterator();
  EXPECT_FALSE(it->Next(RIL_WORD));
  EXPECT_EQ(it->GetUTF8Text(RIL_WORD), nullptr);
  EXPECT_EQ(it->GetUTF8Text(RIL_BLOCK), nullptr);
  EXPECT_EQ(it->WordNormedUTF8Text(), nullptr);
  EXPECT_EQ(it->WordTruthUTF8Text(), nullptr);
  EXPECT_EQ(it->Confidence(RIL_WORD), 0.0f);
  EXPECT_EQ(it->BlanksBeforeWord(), 1);
  EXPECT_EQ(it->WordRecognitionLanguage(), nullptr);
  EXPECT_EQ(it->WordDirection(), StrongScriptDirection::DIR_NEUTRAL);
  EXPECT_FALSE(it->WordIsFromDictionary());
  EXPECT_FALSE(it->WordIsNumeric());
  EXPECT_FALSE(it->SymbolIsSuperscript());
  EXPECT_FALSE(it->HasTruthString());
  // WordLattice must leave its output alone when it returns null; the odd start value makes a
  // write visible.
  int size = 77;
  EXPECT_EQ(it->WordLattice(&size), nullptr);
  EXPECT_EQ(size, 77);
  // WordFontAttributes does the opposite and writes its outputs even without a word. They start as
  // true and 9 so that the reset to false, 0 and -1 can be seen.
  bool flags[6] = {true, true, true, true, true, true};
  int pointsize = 9;
  int font_id = 9;
  EXPECT_EQ(it->WordFontAttributes(&flags[0], &flags[1], &flags[2], &flags[3], &flags[4], &flags[5],
                                   &pointsize, &font_id),
            nullptr);
  for (bool flag : flags) {
    EXPECT_FALSE(flag);
  }
  EXPECT_EQ(pointsize, 0);
  EXPECT_EQ(font_id, -1);
}

// Confidence is 100 plus 5 times the certainty, held between 0 and 100: -4 gives 80, -0.86 gives
// 95.7, and -25 would give -25 and is raised to 0.
TEST_F(StoredOrderTest, ConfidencesFollowCertainties) {
  struct Case {
    float certainty;
    float confidence;
  };
  // For the whole line the certainties are averaged before the clipping. With five words the
  // factor 5 cancels the division by 5, so the loss is the plain sum 0 + 4 + 20 + 25 + 0.86 =
  // 49.86, in which -25 counts in full.
  const Case cases[] = {
      {0.0f, 100.0f}, {-4.0f, 80.0f}, {-20.0f, 0.0f}, {-25.0f, 0.0f}, {-0.86f, 95.7f}};
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  RowPlan row;
  int x = 10;
  for (const Case &c : cases) {
    row.words.push_back(PageBuilder::Word({"a", "b"}, TBOX(x, 300, x + 50, 320), c.certainty));
    x += 60;
  }
  // The symbols get certainties apart from their word's -4. The word still reads 80, while its
  // second symbol reads 100 - 5 * 2 = 90.
  row.words[1].symbol_certainties = {-1.0f, -2.0f};
  block.rows.push_back(row);
  auto it = Iterator();
  // The line's confidence is that of its mean certainty, -9.772.
  EXPECT_NEAR(it->Confidence(RIL_TEXTLINE), 100.0f - 49.86f, 1e-4);
  for (const Case &c : cases) {
    EXPECT_NEAR(it->Confidence(RIL_WORD), c.confidence, 1e-4) << c.certainty;
    it->Next(RIL_WORD);
  }
  it->Begin();
  it->Next(RIL_WORD);
  it->Next(RIL_SYMBOL);
  EXPECT_FLOAT_EQ(it->Confidence(RIL_SYMBOL), 90.0f);
  // A level outside the enumeration falls through to 0 and does not fail.
  EXPECT_EQ(it->Confidence(static_cast<PageIteratorLevel>(7)), 0.0f);
}

// Font flags come from the word's font, small capitals from the word itself, and the point size
// from the row's height and the resolution.
TEST_F(StoredOrderTest, FontAttributesAndPointSize) {
  // The flag bits 2 | 8 have to come back as bold and serif, and 1 | 4 as italic and monospace.
  // The last argument is the id reported as font_id.
  int bold_serif = builder_.AddFont("Serifa Bold", 2 | 8, 17);
  int italic_mono = builder_.AddFont("Mono Italic", 1 | 4, 4);
  // A font without a name is treated like no font: its flag bits are dropped and the id is -1, the
  // same result as for the fourth word, which has no font set.
  int nameless = builder_.AddFont(nullptr, 1 | 2, 3);
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  RowPlan row;
  // Row height 10 + 12 - (-3) = 25 pixels.
  row.x_height = 10.0f;
  row.ascenders = 12.0f;
  row.descenders = -3.0f;
  for (int i = 0; i < 4; ++i) {
    row.words.push_back(PageBuilder::Word({"a"}, TBOX(10 + 60 * i, 300, 60 + 60 * i, 320)));
  }
  row.words[0].font = bold_serif;
  row.words[0].small_caps = true;
  row.words[1].font = italic_mono;
  row.words[2].font = nameless;
  block.rows.push_back(row);

  struct Want {
    const char *name;
    bool bold, italic, monospace, serif, smallcaps;
    int font_id;
  };
  const Want wants[] = {{"Serifa Bold", true, false, false, true, true, 17},
                        {"Mono Italic", false, true, true, false, false, 4},
                        {nullptr, false, false, false, false, false, -1},
                        {nullptr, false, false, false, false, false, -1}};
  auto it = Iterator(300);
  for (const Want &want : wants) {
    // underlined starts as true because false is expected for every word; a call that left it
    // unset would be noticed.
    bool bold, italic, underlined = true, monospace, serif, smallcaps;
    int pointsize = -1;
    int font_id = 0;
    const char *name = it->WordFontAttributes(&bold, &italic, &underlined, &monospace, &serif,
                                              &smallcaps, &pointsize, &font_id);
    if (want.name == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      EXPECT_STREQ(name, want.name);
    }
    EXPECT_EQ(bold, want.bold);
    EXPECT_EQ(italic, want.italic);
    EXPECT_FALSE(underlined);
    EXPECT_EQ(monospace, want.monospace);
    EXPECT_EQ(serif, want.serif);
    EXPECT_EQ(smallcaps, want.smallcaps);
    EXPECT_EQ(font_id, want.font_id);
    // 25 * 72 / 300 = 6.0, plus 0.5, truncated.
    EXPECT_EQ(pointsize, 6);
    it->Next(RIL_WORD);
  }
  bool b[6];
  int pointsize = -1;
  int font_id = 0;
  // Lets go of the first page's iterator before Iterator(0) builds the page again. With resolution
  // 0 the point size has to be 0, as the formula would divide by it.
  it.reset();
  auto no_resolution = Iterator(0);
  no_resolution->WordFontAttributes(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &pointsize, &font_id);
  EXPECT_EQ(pointsize, 0);
}

// Derives a word's direction from its symbols, and its dictionary and number flags from the
// permuter that chose it.
TEST_F(StoredOrderTest, DirectionsDictionaryAndNumbers) {
  struct Case {
    std::vector<std::string> symbols;
    uint8_t permuter;
    StrongScriptDirection direction;
    bool dictionary;
    bool numeric;
  };
  // One direction among the symbols decides the word, and two make it mixed. Punctuation and the
  // digits of "15" count for neither side. The system, user and frequent-word dictionaries count
  // as dictionary words, but PERM_DOC_DICT does not, and PERM_NUMBER sets just the number flag.
  const Case cases[] = {
      {{"a", "b"}, PERM_SYSTEM_DICT, StrongScriptDirection::DIR_LTR, true, false},
      {{"\u05d0", "\u05d1"}, PERM_USER_DICT, StrongScriptDirection::DIR_RTL, true, false},
      {{"\u0627", "\u0628"}, PERM_FREQ_DICT, StrongScriptDirection::DIR_RTL, true, false},
      // An Arabic letter with an Arabic-Indic digit mixes directions.
      {{"\u0627", "\u0661"}, PERM_DOC_DICT, StrongScriptDirection::DIR_MIXED, false, false},
      {{"!", "(", ","}, PERM_PUNCTUATION, StrongScriptDirection::DIR_NEUTRAL, false, false},
      {{"1", "5"}, PERM_NUMBER, StrongScriptDirection::DIR_NEUTRAL, false, true},
      {{"a", "\u05d0"}, PERM_TOP_CHOICE, StrongScriptDirection::DIR_MIXED, false, false},
  };
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  RowPlan row;
  int x = 10;
  for (const Case &c : cases) {
    WordPlan word = PageBuilder::Word(c.symbols, TBOX(x, 300, x + 50, 320));
    word.permuter = c.permuter;
    row.words.push_back(word);
    x += 60;
  }
  // Invalid and out-of-set ids are passed over.
  WordPlan odd = PageBuilder::Word({}, TBOX(x, 300, x + 50, 320));
  // Only the middle id can give a direction, so the word is expected to be right to left on the
  // strength of that one letter.
  odd.raw_ids = {INVALID_UNICHAR_ID, builder_.Id("\u05d0"), 5000};
  row.words.push_back(odd);
  block.rows.push_back(row);
  auto it = Iterator();
  for (const Case &c : cases) {
    EXPECT_EQ(it->WordDirection(), c.direction) << c.symbols[0];
    EXPECT_EQ(it->WordIsFromDictionary(), c.dictionary) << c.symbols[0];
    EXPECT_EQ(it->WordIsNumeric(), c.numeric) << c.symbols[0];
    EXPECT_STREQ(it->WordRecognitionLanguage(), "tst");
    it->Next(RIL_WORD);
  }
  EXPECT_EQ(it->WordDirection(), StrongScriptDirection::DIR_RTL);
}

// Ids without a text still take up a symbol position; they add nothing to the word.
TEST_F(StoredOrderTest, UnknownIdsGiveNoTextAndLigaturesAreSpelledOut) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  RowPlan row;
  WordPlan odd = PageBuilder::Word({}, TBOX(10, 300, 100, 320));
  // Five ids give the word text "a", nothing, nothing, the ligature and a blank, which is the text
  // of id 0. The normalised text spells the ligature as "fi", and the stored one keeps it as a
  // single character.
  odd.raw_ids = {builder_.Id("a"), INVALID_UNICHAR_ID, 5000, builder_.Id("\ufb01"), 0};
  row.words.push_back(odd);
  block.rows.push_back(row);
  auto it = Iterator();
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), "a\ufb01 ");
  EXPECT_EQ(TakeText(it->WordNormedUTF8Text()), "afi ");
  std::string symbols;
  do {
    // The brackets make empty symbols visible: the two unknown ids show up as [], which also shows
    // that their text is an empty string and not null.
    symbols += "[" + TakeText(it->GetUTF8Text(RIL_SYMBOL)) + "]";
  } while (it->Next(RIL_SYMBOL) && !it->IsAtBeginningOf(RIL_WORD));
  EXPECT_EQ(symbols, "[a][][][\ufb01][ ]");
}

// Gives each word one symbol, so that stepping by word visits the planned positions in turn.
// SP_NORM has to answer false to all three questions.
TEST_F(StoredOrderTest, ScriptPositions) {
  const ScriptPos positions[] = {SP_NORM, SP_SUB, SP_SUPER, SP_DROPC};
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  RowPlan row;
  for (int i = 0; i < 4; ++i) {
    row.words.push_back(PageBuilder::Word({"a"}, TBOX(10 + 60 * i, 300, 60 + 60 * i, 320)));
    row.words.back().position = positions[i];
  }
  row.words.push_back(PageBuilder::Word({"a"}, TBOX(300, 300, 350, 320)));
  row.words.back().no_result = true;
  // The superscript is planned on purpose: it must not be reported when the word has no result to
  // hold it.
  row.words.back().position = SP_SUPER;
  block.rows.push_back(row);
  auto it = Iterator();
  for (ScriptPos position : positions) {
    EXPECT_EQ(it->SymbolIsSubscript(), position == SP_SUB);
    EXPECT_EQ(it->SymbolIsSuperscript(), position == SP_SUPER);
    EXPECT_EQ(it->SymbolIsDropcap(), position == SP_DROPC);
    it->Next(RIL_WORD);
  }
  // A word without a result has no script positions.
  EXPECT_FALSE(it->SymbolIsSuperscript());
}

// Covers three states of a word: a record with a truth text, a record without one, and no record.
TEST_F(StoredOrderTest, TruthAndBlamerRecords) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  RowPlan row;
  WordPlan truthful = PageBuilder::Word({"a", "b"}, TBOX(10, 300, 60, 320));
  truthful.has_blamer = true;
  truthful.truth = "ab";
  truthful.blamer_misadaption = "adapted wrongly";
  WordPlan untruthful = PageBuilder::Word({"c"}, TBOX(70, 300, 120, 320));
  untruthful.has_blamer = true;
  // A record alone is not enough for HasBlamerInfo. This word has one, but with neither a truth
  // nor a debug text, and false is expected.
  untruthful.no_truth = true;
  WordPlan bare = PageBuilder::Word({"d"}, TBOX(130, 300, 180, 320));
  row.words = {truthful, untruthful, bare};
  block.rows.push_back(row);
  auto it = Iterator();

  EXPECT_TRUE(it->HasTruthString());
  EXPECT_TRUE(it->HasBlamerInfo());
  EXPECT_STREQ(it->GetBlamerMisadaptionDebug(), "adapted wrongly");
  EXPECT_EQ(TakeText(it->WordTruthUTF8Text()), "ab");
  EXPECT_TRUE(it->EquivalentToTruth("ab"));
  EXPECT_FALSE(it->EquivalentToTruth("ba"));
  int size = -1;
  EXPECT_NE(it->GetParamsTrainingBundle(), nullptr);
  // The call is made for its size output: the record holds no lattice, so -1 must become 0.
  it->WordLattice(&size);
  EXPECT_EQ(size, 0);

  it->Next(RIL_WORD);
  EXPECT_FALSE(it->HasTruthString());
  EXPECT_FALSE(it->HasBlamerInfo());
  // "c" is the very text recognised, yet without a truth there is nothing to be equal to.
  EXPECT_FALSE(it->EquivalentToTruth("c"));
  EXPECT_EQ(it->WordTruthUTF8Text(), nullptr);

  it->Next(RIL_WORD);
  EXPECT_FALSE(it->HasTruthString());
  EXPECT_EQ(it->GetParamsTrainingBundle(), nullptr);
  EXPECT_EQ(it->WordLattice(&size), nullptr);
}

class ChoiceIteratorTest : public StoredOrderTest {
 protected:
  // Reads text and confidence before each move, so the first choice is included. The texts are
  // copied into strings, and a list without choices would still give one entry, "<null>".
  static std::vector<std::pair<std::string, float>> Walk(ChoiceIterator *choices) {
    std::vector<std::pair<std::string, float>> seen;
    do {
      const char *text = choices->GetUTF8Text();
      seen.emplace_back(text == nullptr ? "<null>" : text, choices->Confidence());
    } while (choices->Next());
    return seen;
  }
};

// Network choices carry ratings, where larger is worse: confidence is 100 minus the rating times
// lstm_rating_coefficient. At the coefficient of 5, "a" with 0.5 reads 97.5 and "o" with 2.0 reads
// 90.
TEST_F(ChoiceIteratorTest, NeuralNetworkChoicesDropBlanksOnce) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  RowPlan row;
  WordPlan word = PageBuilder::Word({"a", "b"}, TBOX(10, 300, 60, 320));
  // The blank sits between real choices, so removing it must keep the order a, o, e. The second
  // list belongs to the second symbol.
  word.lstm_choices = {{{"a", 0.5f}, {" ", 0.1f}, {"o", 2.0f}, {"e", 30.0f}}, {{"b", 0.0f}}};
  word.timesteps = {{{{"a", 0.9f}, {"o", 0.1f}}, {{"a", 0.6f}}}, {{{"b", 1.0f}}}};
  row.words.push_back(word);
  WordPlan spaced = PageBuilder::Word({"c"}, TBOX(70, 300, 120, 320));
  // Here the blank has a list of its own ahead of the one for "c", so there are two lists for one
  // symbol and the index has to be shifted by one.
  spaced.lstm_choices = {{{" ", 0.0f}}, {{"c", 0.0f}}};
  spaced.timesteps = {{{{" ", 1.0f}}}, {{{"c", 1.0f}}}};
  row.words.push_back(spaced);
  block.rows.push_back(row);
  auto it = Iterator();
  {
    ChoiceIterator choices(*it);
    auto seen = Walk(&choices);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, "a");
    EXPECT_FLOAT_EQ(seen[0].second, 97.5f);
    EXPECT_EQ(seen[1].first, "o");
    EXPECT_FLOAT_EQ(seen[1].second, 90.0f);
    // 100 - 5 * 30 is clipped.
    EXPECT_EQ(seen[2].first, "e");
    EXPECT_EQ(seen[2].second, 0.0f);
    ASSERT_NE(choices.Timesteps(), nullptr);
    EXPECT_EQ(choices.Timesteps()->size(), 2u);
  }
  // The blank is gone from the stored list: a second iterator agrees.
  ChoiceIterator again(*it);
  EXPECT_EQ(Walk(&again).size(), 3u);

  {
    ScopedEngineParam coefficient(engine_.get(), "lstm_rating_coefficient", "10");
    // With the coefficient at 10 the first choice, "a", loses 0.5 * 10 and reads 95. The guard
    // ends with this block, so the checks after it use the former value again.
    ChoiceIterator scaled(*it);
    EXPECT_FLOAT_EQ(scaled.Confidence(), 95.0f);
  }
  it->Next(RIL_SYMBOL);
  // The iterator now stands on "b", so both the choices and the time steps have to come from the
  // second list, which has a single step.
  ChoiceIterator second(*it);
  auto seen = Walk(&second);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "b");
  EXPECT_EQ(second.Timesteps()->size(), 1u);

  // A word whose first list is the blank before it: symbol 0 reads list 1.
  it->Next(RIL_SYMBOL);
  ChoiceIterator spaced_choices(*it);
  seen = Walk(&spaced_choices);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "c");
  ASSERT_NE(spaced_choices.Timesteps(), nullptr);
  // The time steps need the same shift as the choices; without it the first entry would be the
  // blank.
  EXPECT_EQ((*spaced_choices.Timesteps())[0][0].first, std::string("c"));
}

// Follows one word through three engine modes to show which source of choices wins and what
// remains when that source is empty.
TEST_F(ChoiceIteratorTest, LegacyChoicesAndFallback) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  RowPlan row;
  WordPlan word = PageBuilder::Word({"a", "b"}, TBOX(10, 300, 60, 320), -1.0f, 0);
  // The first symbol's network list holds only a blank.
  word.lstm_choices = {{{" ", 0.1f}}, {{"b", 1.0f}}};
  // Legacy choices carry certainties, so the factor of 5 is applied to negative values: -1 reads
  // 95, -3 reads 85, and -30 is clipped to 0. The second symbol's list is empty on purpose.
  word.legacy_choices = {{{"a", -1.0f}, {"o", -3.0f}, {"e", -30.0f}}, {}};
  row.words.push_back(word);
  block.rows.push_back(row);
  auto it = Iterator();
  // Both engines: legacy choices are wanted.
  ScopedEngineParam mode(engine_.get(), "zorvedit_ocr_engine_mode", "2");
  ChoiceIterator choices(*it);
  auto seen = Walk(&choices);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, "a");
  EXPECT_FLOAT_EQ(seen[0].second, 95.0f);
  EXPECT_EQ(seen[1].first, "o");
  EXPECT_FLOAT_EQ(seen[1].second, 85.0f);
  EXPECT_EQ(seen[2].second, 0.0f);

  // The second symbol has no legacy choices but network ones.
  it->Next(RIL_SYMBOL);
  // The source is picked symbol by symbol: in the same mode the first symbol used its legacy list,
  // while this one falls back to the network's "b".
  ChoiceIterator second(*it);
  EXPECT_EQ(Walk(&second).size(), 1u);

  // Network only and no legacy wanted: the blank-only list leaves nothing.
  ScopedEngineParam lstm_only(engine_.get(), "zorvedit_ocr_engine_mode", "1");
  ScopedEngineParam choice_mode(engine_.get(), "lstm_choice_mode", "2");
  // Returns to the first symbol, whose network list holds just the blank. Once that is dropped the
  // iterator is empty, and its text, confidence, Next and time steps have to cope with having no
  // current choice.
  it->Begin();
  ChoiceIterator none(*it);
  EXPECT_EQ(none.GetUTF8Text(), nullptr);
  EXPECT_EQ(none.Confidence(), 0.0f);
  EXPECT_FALSE(none.Next());
  EXPECT_EQ(none.Timesteps(), nullptr);

  // Legacy only: no network choices and no time steps at all.
  ScopedEngineParam legacy(engine_.get(), "zorvedit_ocr_engine_mode", "0");
  // The iterator is still on the first symbol, so the three legacy choices are back. This guard
  // replaces mode 1, set above and still in scope; guards end in reverse order, which unwinds the
  // modes step by step.
  ChoiceIterator legacy_only(*it);
  EXPECT_EQ(Walk(&legacy_only).size(), 3u);
  EXPECT_EQ(legacy_only.Timesteps(), nullptr);
}

} // namespace
} // namespace zorvangel
