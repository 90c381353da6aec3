// ResultIterator: paragraph directions, word and symbol orders, and texts
// with direction marks over hand-built pages of mixed directions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "page_builder.h"
#include "page_engine.h"
#include "results_reading_order.h"

namespace zorvangel {
namespace {

// Checks the order in which ResultIterator reads pages that mix left-to-right and right-to-left
// words. The first test feeds word directions straight to CalculateTextlineOrder; the others share
// a fixture in which a test describes blocks and rows in builder_, then calls Iterator() to build
// the page and get an iterator at the start of a paragraph. Rows list their words from left to
// right as stored, so an expected text that differs from the row shows the reordering. The plan
// has to be complete before Iterator() runs, and a walk leaves the iterator at its end until
// Begin() is called.
constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 500;
// Invisible marks expected around a run of words that goes against its paragraph. The run's own
// direction is marked before its first word and the paragraph's direction after its last, so a
// left-to-right run in a right-to-left paragraph opens with this mark and closes with the other.
const std::string kLeftToRightMark = "\u200E";
const std::string kRightToLeftMark = "\u200F";

// Hebrew letters: alef, bet, gimel, dalet.
const std::string kAlef = "\u05d0";
const std::string kBet = "\u05d1";
const std::string kGimel = "\u05d2";
const std::string kDalet = "\u05d3";

using Dir = StrongScriptDirection;

// Calls the static ordering function with bare directions, so that its rules show without a page
// or an engine.
TEST(TextlineOrder, FromWordDirections) {
  const Dir N = Dir::DIR_NEUTRAL;
  const Dir L = Dir::DIR_LTR;
  const Dir R = Dir::DIR_RTL;
  const Dir Z = Dir::DIR_MIXED;
  struct Case {
    bool ltr;
    std::vector<Dir> dirs;
    // Values from 0 up are stored word indices in reading order. Negative ones are markers: -1
    // opens a run against the paragraph, -2 closes it, and -3 follows the index of a word of mixed
    // direction.
    std::vector<int> order;
  };
  // In the third case, {L, R, R, L} read left to right, word 0 comes first, the two R words form a
  // run that is read backwards as 2, 1 between -1 and -2, and word 3 ends the line. With ltr false
  // the line is read from its right end instead: {L, L, R, L} gives word 3 as a run of its own,
  // then word 2, then the run 0, 1 in stored order.
  const Case cases[] = {
      {true, {}, {}},
      {true, {L, L, L}, {0, 1, 2}},
      {true, {L, R, R, L}, {0, -1, 2, 1, -2, 3}},
      {true, {L, Z, N}, {0, 1, -3, 2}},
      // Neutrals between minor words join the run; those after it do not.
      {true, {R, N, R, N, L}, {-1, 2, 1, 0, -2, 3, 4}},
      {true, {R, Z, N}, {-1, 0, -2, 1, -3, 2}},
      {false, {R, R, R}, {2, 1, 0}},
      {false, {R, L, N}, {-1, 1, 2, -2, 0}},
      {false, {L, N, Z, N}, {3, 2, -3, 1, -1, 0, -2}},
      // A tail of neutrals after a left-to-right word reads as one run.
      {false, {R, L, Z, L, N}, {-1, 1, 2, -3, 3, 4, -2, 0}},
      {false, {N, N}, {1, 0}},
      {false, {L, L, R, L}, {-1, 3, -2, 2, -1, 0, 1, -2}},
      {false, {R, Z, R}, {2, 1, -3, 0}},
  };
  for (const Case &c : cases) {
    // The stale 99 proves that the function replaces the vector's content instead of appending to
    // it; the case without words would otherwise still hold it.
    std::vector<int> order = {99};
    ResultIterator::CalculateTextlineOrder(c.ltr, c.dirs, &order);
    EXPECT_EQ(order, c.order) << "case with " << c.dirs.size() << " words, ltr " << c.ltr;
  }
}

// Holds the page plan and the engine that both have to outlive the iterators, which the tests keep
// in local variables.
class ReadingOrderTest : public ::testing::Test {
 protected:
  // The fatal assertion in SetUp keeps a test body from running on a builder that did not load.
  void SetUp() override {
    engine_ = MakePageEngine(kPageWidth, kPageHeight);
    ASSERT_TRUE(builder_.loaded());
  }

  // Builds the page from the plan as it stands and wraps a stored-order iterator in a
  // ResultIterator. StartOfParagraph puts it on the first word in reading order, which need not be
  // the leftmost one. Rows added after this call are not in the page it walks.
  std::unique_ptr<ResultIterator> Iterator() {
    PAGE_RES *page = builder_.Build(engine_.get());
    LTRResultIterator ltr(page, engine_.get(), 1, 300, 0, 0, kPageWidth, kPageHeight);
    return std::unique_ptr<ResultIterator>(ResultIterator::StartOfParagraph(ltr));
  }

  // Every word of the page in reading order, with its marks.
  static std::vector<std::string> Words(ResultIterator *it) {
    std::vector<std::string> words;
    it->Begin();
    // The body runs before the first move, so a position without a word also gives an entry,
    // "<null>". The walk ends with the iterator past the last word.
    do {
      words.push_back(TakeText(it->GetUTF8Text(RIL_WORD)));
    } while (it->Next(RIL_WORD));
    return words;
  }

  PageBuilder builder_;
  std::unique_ptr<Zorvangel> engine_;
};

// The baseline: with left-to-right words alone, reading order equals stored order and no marks
// appear.
TEST_F(ReadingOrderTest, LeftToRightPageKeepsStoredOrderWithoutMarks) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  block.paragraphs = 1;
  block.rows.push_back(PageBuilder::Row({"ab", "cd", "ee"}, 300, 0));
  block.rows.push_back(PageBuilder::Row({"ba"}, 260, 0));
  auto it = Iterator();
  EXPECT_TRUE(it->ParagraphIsLtr());
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_PARA)), "ab cd ee\nba\n");
  EXPECT_EQ(Words(it.get()), (std::vector<std::string>{"ab", "cd", "ee", "ba"}));
  it->Begin();
  // In a left-to-right paragraph even the first word of a line reports one blank; the
  // right-to-left test below expects 0 at that place.
  EXPECT_EQ(it->BlanksBeforeWord(), 1);
}

// Expects the same line from three text levels, from a walk by words and from a walk by symbols,
// so that the levels cannot drift apart.
TEST_F(ReadingOrderTest, MinorRunInLeftToRightParagraph) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  block.paragraphs = 1;
  block.rows.push_back(PageBuilder::Row({"ab", kAlef + kBet, kGimel + kDalet, "cd"}, 300, 0));
  auto it = Iterator();
  // Stored words 0 to 3 have the directions L, R, R, L and are read 0, 2, 1, 3. Inside the run the
  // letters of a word are reversed too, so gimel-dalet comes out as dalet-gimel. The marks stick
  // to the run's outer words, with the blank between the two words left unmarked.
  const std::string line =
      "ab " + kRightToLeftMark + kDalet + kGimel + " " + kBet + kAlef + kLeftToRightMark + " cd\n";
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_TEXTLINE)), line);
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_PARA)), line);
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_BLOCK)), line);
  EXPECT_EQ(Words(it.get()), (std::vector<std::string>{"ab", kRightToLeftMark + kDalet + kGimel,
                                                       kBet + kAlef + kLeftToRightMark, "cd"}));

  // Only the last word in reading order ends the line.
  it->Begin();
  std::vector<bool> final_in_line;
  do {
    EXPECT_TRUE(it->IsAtFinalElement(RIL_WORD, RIL_WORD));
    final_in_line.push_back(it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD));
  } while (it->Next(RIL_WORD));
  EXPECT_EQ(final_in_line, (std::vector<bool>{false, false, false, true}));

  // Symbols walked one by one rebuild the words with their marks.
  it->Begin();
  std::string symbols;
  do {
    // Symbol texts carry the marks but no blanks, so the loop adds one at each word start except
    // the first. The line's newline is missing for the same reason and is added in the comparison.
    if (it->IsAtBeginningOf(RIL_WORD) && !symbols.empty()) {
      symbols += " ";
    }
    symbols += TakeText(it->GetUTF8Text(RIL_SYMBOL));
  } while (it->Next(RIL_SYMBOL));
  EXPECT_EQ(symbols + "\n", line);
}

// The leftmost word makes the paragraph right to left, so reading starts at the right end of the
// line. There "ab" and "!" form a left-to-right run, and the iterator has to start on "ab", the
// middle word as stored.
TEST_F(ReadingOrderTest, RightToLeftLineStartingInsideMinorRun) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  block.paragraphs = 1;
  block.rows.push_back(PageBuilder::Row({kAlef + kBet, "ab", "!"}, 300, 0));
  auto it = Iterator();
  EXPECT_FALSE(it->ParagraphIsLtr());
  std::vector<int> order;
  ResultIterator::CalculateTextlineOrder(it->ParagraphIsLtr(), *it, &order);
  EXPECT_EQ(order, (std::vector<int>{-1, 1, 2, -2, 0}));
  // The iterator starts at the logical start of the line.
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), kLeftToRightMark + "ab");
  // At the start of a right-to-left line no blank is reported; the next word in reading order
  // reports one.
  EXPECT_EQ(it->BlanksBeforeWord(), 0);
  EXPECT_TRUE(it->IsAtBeginningOf(RIL_TEXTLINE));
  EXPECT_TRUE(it->IsAtBeginningOf(RIL_PARA));
  EXPECT_TRUE(it->IsAtBeginningOf(RIL_BLOCK));
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_TEXTLINE)),
            kLeftToRightMark + "ab !" + kRightToLeftMark + " " + kBet + kAlef + "\n");
  ASSERT_TRUE(it->Next(RIL_WORD));
  EXPECT_EQ(it->BlanksBeforeWord(), 1);
  EXPECT_FALSE(it->IsAtBeginningOf(RIL_TEXTLINE));
  // The neutral "!" closes the run because it follows a left-to-right word, so it carries the mark
  // that returns to the paragraph's direction.
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), "!" + kRightToLeftMark);
  ASSERT_TRUE(it->Next(RIL_WORD));
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), kBet + kAlef);
  EXPECT_TRUE(it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD));
  EXPECT_FALSE(it->Next(RIL_WORD));
  // The failed Next leaves the iterator past the end. There it has no text and is at the beginning
  // of nothing, yet it counts as being at the final element.
  EXPECT_EQ(it->GetUTF8Text(RIL_TEXTLINE), nullptr);
  EXPECT_FALSE(it->IsAtBeginningOf(RIL_WORD));
  EXPECT_TRUE(it->IsAtFinalElement(RIL_BLOCK, RIL_WORD));
}

// Checks the order of symbols inside right-to-left words: letters are reversed, while a number
// with its sign or separator keeps its stored order.
TEST_F(ReadingOrderTest, RightToLeftWordsReverseAndKeepNumbersLeftToRight) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  block.paragraphs = 1;
  RowPlan row = PageBuilder::Row({kAlef + kBet + kGimel, kAlef + kBet + "50%", kAlef + "1,5" + kBet,
                                  kAlef + "$15" + kBet, kGimel + kDalet},
                                 300, 0);
  // Characters already in reading order stay as stored.
  row.words.back().in_script_order = true;
  block.rows.push_back(row);
  auto it = Iterator();
  EXPECT_FALSE(it->ParagraphIsLtr());
  struct Want {
    // Stored symbol indices in reading order. For alef, "1,5", bet the indices are 0, then 1 to 3,
    // then 4; reading from the right gives 4, the number as 1, 2, 3, and last 0.
    std::vector<int> order;
    std::string text;
  };
  // The walk is right to left: the rightmost word comes first.
  const Want wants[] = {
      {{0, 1}, kGimel + kDalet},
      {{4, 1, 2, 3, 0}, kBet + "$15" + kAlef},
      {{4, 1, 2, 3, 0}, kBet + "1,5" + kAlef},
      {{2, 3, 4, 1, 0}, "50%" + kBet + kAlef},
      {{2, 1, 0}, kGimel + kBet + kAlef},
  };
  // Nothing here moves by word: the symbol loop at the end of the body runs on to the first symbol
  // of the next word, or to the end of the page. The order and the word text have to be read
  // before that loop.
  for (const Want &want : wants) {
    std::vector<int> order;
    it->CalculateBlobOrder(&order);
    EXPECT_EQ(order, want.order) << want.text;
    EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), want.text);
    // Symbol steps follow the same order.
    std::string symbols;
    do {
      symbols += TakeText(it->GetUTF8Text(RIL_SYMBOL));
    } while (it->Next(RIL_SYMBOL) && !it->IsAtBeginningOf(RIL_WORD));
    EXPECT_EQ(symbols, want.text);
  }
}

// Gives one paragraph to each rule that decides the direction. The leftmost word of the first line
// is tried first, then its last word, and word counts decide when neither settles it.
TEST_F(ReadingOrderTest, ParagraphDirectionFromFirstLineThenCounts) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  block.paragraphs = 4;
  // Leftmost word right to left: right to left whatever the rest says.
  block.rows.push_back(PageBuilder::Row({kAlef, "ab", "cd"}, 350, 0));
  // With this row the paragraph has four left-to-right words against a single right-to-left one,
  // which shows that counts do not override the leftmost word.
  block.rows.push_back(PageBuilder::Row({"ab", "cd"}, 330, 0));
  // Last word left to right: left to right.
  block.rows.push_back(PageBuilder::Row({"!", kAlef, kBet, "ab"}, 300, 1));
  // Right-to-left words now lead by four to one, but the last word of the first line has already
  // settled the direction.
  block.rows.push_back(PageBuilder::Row({kAlef, kBet}, 280, 1));
  // Neither: a tie reads left to right.
  block.rows.push_back(PageBuilder::Row({"!", kAlef}, 250, 2));
  block.rows.push_back(PageBuilder::Row({"ab", "!"}, 230, 2));
  // Neither: more right-to-left words read right to left.
  block.rows.push_back(PageBuilder::Row({"ab", kAlef}, 200, 3));
  // The paragraph now has two right-to-left words, alef and bet, against "ab". Its first line
  // alone would be a tie.
  block.rows.push_back(PageBuilder::Row({kBet, "!"}, 180, 3));
  auto it = Iterator();
  std::vector<bool> ltr;
  do {
    ltr.push_back(it->ParagraphIsLtr());
  } while (it->Next(RIL_PARA));
  EXPECT_EQ(ltr, (std::vector<bool>{false, true, true, false}));
}

// A paragraph's text ends with a line separator and then a paragraph separator; the second is left
// out at the end of the page.
TEST_F(ReadingOrderTest, ParagraphAndBlockSeparators) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  block.paragraphs = 2;
  block.rows.push_back(PageBuilder::Row({"ab"}, 350, 0));
  block.rows.push_back(PageBuilder::Row({"cd"}, 300, 1));
  BlockPlan &last = builder_.AddBlock(TBOX(0, 0, 900, 100));
  last.paragraphs = 1;
  last.rows.push_back(PageBuilder::Row({"ee"}, 50, 0));
  last.rows.push_back(PageBuilder::Row({"ba"}, 20, 0));
  auto it = Iterator();
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_PARA)), "ab\n\n");
  // The block's last paragraph keeps its separator here because another block follows.
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_BLOCK)), "ab\n\ncd\n\n");
  ASSERT_TRUE(it->Next(RIL_BLOCK));
  // The page's last paragraph gets no paragraph separator.
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_PARA)), "ee\nba\n");
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_BLOCK)), "ee\nba\n");
  ASSERT_TRUE(it->Next(RIL_TEXTLINE));
  // From the second line the paragraph text still starts at its first.
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_PARA)), "ee\nba\n");
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_TEXTLINE)), "ba\n");
}

// Blank counts reach the text only under preserve_interword_spaces; otherwise words are joined by
// a single blank and the line starts without one.
TEST_F(ReadingOrderTest, PreservedInterwordSpaces) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  block.paragraphs = 1;
  RowPlan row = PageBuilder::Row({"ab", "cd"}, 300, 0, 2);
  row.words[1].blanks = 3;
  block.rows.push_back(row);
  {
    // The guard covers just this inner scope, so the iterator built after it sees the parameter's
    // former value.
    ScopedEngineParam preserve(engine_.get(), "preserve_interword_spaces", "1");
    auto it = Iterator();
    EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_TEXTLINE)), "  ab   cd\n");
  }
  auto it = Iterator();
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_TEXTLINE)), "ab cd\n");
}

// An image block counts as a stop in the walk although it has no word, and a copied iterator moves
// on its own.
TEST_F(ReadingOrderTest, BlockWithoutTextAndCopies) {
  builder_.AddBlock(TBOX(0, 300, 900, 400), PBT_FLOWING_IMAGE);
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 200));
  block.paragraphs = 1;
  block.rows.push_back(PageBuilder::Row({"ab", kAlef + kBet}, 100, 0));
  auto it = Iterator();
  // The image block is a position without a word.
  EXPECT_EQ(it->GetUTF8Text(RIL_WORD), nullptr);
  EXPECT_TRUE(it->IsAtBeginningOf(RIL_WORD));
  EXPECT_TRUE(it->ParagraphIsLtr());
  ASSERT_TRUE(it->Next(RIL_WORD));
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), "ab");
  ResultIterator copy(*it);
  // The right-to-left word is a run of one, so it carries both the opening and the closing mark.
  // The original iterator still has to read "ab" after this move.
  ASSERT_TRUE(copy.Next(RIL_WORD));
  EXPECT_EQ(TakeText(copy.GetUTF8Text(RIL_WORD)),
            kRightToLeftMark + kBet + kAlef + kLeftToRightMark);
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), "ab");

  // Starts at the beginning of the same built page, on the image block, which is why a valid page
  // position has a null word.
  MutableIterator mutable_it(builder_.page_res(), engine_.get(), 1, 300, 0, 0, kPageWidth,
                             kPageHeight);
  ASSERT_NE(mutable_it.PageResIt(), nullptr);
  EXPECT_EQ(mutable_it.PageResIt()->word(), nullptr);
}

// Two image blocks in a row sit between text blocks, so a move that skips empty blocks or stops
// too early changes the expected list.
TEST_F(ReadingOrderTest, EveryBlockIsVisitedInOrder) {
  BlockPlan &first = builder_.AddBlock(TBOX(0, 300, 900, 400));
  first.paragraphs = 1;
  first.rows.push_back(PageBuilder::Row({"ab", "cd"}, 370, 0));
  // A line of one word: moving to its start puts the iterator on its end.
  first.rows.push_back(PageBuilder::Row({"ba"}, 320, 0));
  builder_.AddBlock(TBOX(0, 200, 900, 290), PBT_FLOWING_IMAGE);
  builder_.AddBlock(TBOX(0, 150, 900, 190), PBT_PULLOUT_IMAGE);
  BlockPlan &last = builder_.AddBlock(TBOX(0, 0, 900, 100));
  last.paragraphs = 1;
  last.rows.push_back(PageBuilder::Row({"ee"}, 50, 0));
  auto it = Iterator();
  const std::vector<std::string> words = {"ab", "cd", "ba", "<null>", "<null>", "ee"};
  EXPECT_EQ(Words(it.get()), words);
  // Block by block, and line by line, the same positions.
  for (PageIteratorLevel level : {RIL_BLOCK, RIL_PARA, RIL_TEXTLINE}) {
    SCOPED_TRACE(level);
    std::vector<std::string> starts;
    it->Begin();
    do {
      starts.push_back(TakeText(it->GetUTF8Text(RIL_WORD)));
    } while (it->Next(level));
    // The lists differ only by "ba", the second line of the first block. That block has a single
    // paragraph, so steps by block and by paragraph stop at the same places.
    const std::vector<std::string> expected =
        level == RIL_TEXTLINE ? std::vector<std::string>{"ab", "ba", "<null>", "<null>", "ee"}
                              : std::vector<std::string>{"ab", "<null>", "<null>", "ee"};
    EXPECT_EQ(starts, expected);
  }
  // The last text line ends at the end of its block.
  it->Begin();
  ASSERT_TRUE(it->Next(RIL_TEXTLINE));
  EXPECT_TRUE(it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD));
  EXPECT_TRUE(it->IsAtFinalElement(RIL_BLOCK, RIL_WORD));
  ASSERT_TRUE(it->Next(RIL_WORD));
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), "<null>");
  // A block without text is its own paragraph and line.
  it->RestartParagraph();
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), "<null>");
  ASSERT_TRUE(it->Next(RIL_WORD));
  // Restarting the row has to stay on the second image. Both images read "<null>", so it is the
  // "ee" after one more step that proves the position did not slip back.
  it->RestartRow();
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), "<null>");
  ASSERT_TRUE(it->Next(RIL_WORD));
  EXPECT_EQ(TakeText(it->GetUTF8Text(RIL_WORD)), "ee");
}

TEST_F(ReadingOrderTest, WalksWordsBeforeRecognition) {
  // Paragraph detection walks the page before the words are recognised:
  // the moves must work on words without results, symbol by blob.
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  block.rows.push_back(PageBuilder::Row({"ab", "cde"}, 300, -1));
  block.rows.push_back(PageBuilder::Row({"a"}, 250, -1));
  // The results are removed in the plan, before Iterator() builds the page from it.
  for (RowPlan &row : block.rows) {
    for (WordPlan &word : row.words) {
      word.no_result = true;
    }
  }
  auto it = Iterator();
  EXPECT_TRUE(it->ParagraphIsLtr());
  int words = 0;
  int symbols = 0;
  int line_ends = 0;
  do {
    ++symbols;
    if (it->IsAtBeginningOf(RIL_WORD)) {
      ++words;
      // Tested at word starts only, so that the three symbols of "cde" count their line once. The
      // ends found are "cde" and "a"; the symbols add up to 2 + 3 + 1 = 6.
      if (it->IsAtFinalElement(RIL_TEXTLINE, RIL_WORD)) {
        ++line_ends;
      }
    }
  } while (it->Next(RIL_SYMBOL));
  EXPECT_EQ(words, 3);
  EXPECT_EQ(symbols, 6);
  EXPECT_EQ(line_ends, 2);
}

// Checks what reading a line writes to the error stream: the word directions, the computed order
// and the steps between words.
TEST_F(ReadingOrderTest, BidiDebugLines) {
  BlockPlan &block = builder_.AddBlock(TBOX(0, 0, 900, 400));
  block.paragraphs = 1;
  block.rows.push_back(PageBuilder::Row({"ab", kAlef + kBet, "!"}, 300, 0));
  ScopedEngineParam debug(engine_.get(), "bidi_debug", "3");
  auto it = Iterator();
  ::testing::internal::CaptureStderr();
  // Stderr is captured around this call alone, which keeps output from building the page out of
  // the checks. The returned text belongs to the caller and is freed with delete[].
  char *text = it->GetUTF8Text(RIL_TEXTLINE);
  std::string err = ::testing::internal::GetCapturedStderr();
  delete[] text;
  EXPECT_NE(err.find("Strong Script dirs     ["), std::string::npos) << err;
  // The entries are each followed by a blank, the last one included, so the expected strings have
  // one before the newline.
  EXPECT_NE(err.find("/P=ltr]: L R N \n"), std::string::npos) << err;
  EXPECT_NE(err.find("]: 0 -1 1 -2 2 \n"), std::string::npos) << err;
  EXPECT_NE(err.find("Next(RIL_WORD): 0 -> 1\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Next(RIL_WORD): 2 -> EOL\n"), std::string::npos) << err;
  EXPECT_NE(err.find("3 words printed\n"), std::string::npos) << err;
}

} // namespace
} // namespace zorvangel
