/*
 * Builds small pages of blocks, rows and words, turns them into page results and checks how
 * iterators walk, compare and edit them. The fixture tests fill a block list first, construct the
 * page result over it, and then open iterators on that result; flags that affect joining must be
 * set before the construction. Tests that edit check both the words an iterator visits and the
 * word list of the underlying row. The later tests generate varied pages from fixed seeds and
 * compare restarts at a row or paragraph with plain forward walks, then run such restarts on
 * several threads at once.
 */
#include "pageres.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "block_fixtures.h"
#include "charset_fixture.h"
#include "ocrblock.h"
#include "ocrpara.h"
#include "ocrrow.h"

namespace zorvangel {
namespace {

using testing_blocks::MakeFlatRow;
using testing_blocks::MakeWord;

// A page of blocks of rows of words; a row has x-height 20, so its line
// size is 40.
class PageResTest : public testing::Test {
 protected:
  BLOCK *AddBlock() {
    auto *block = new BLOCK("", true, 0, 0, 0, 0, 1000, 1000);
    BLOCK_IT(&blocks_).add_to_end(block);
    return block;
  }
  // Each inner list is one word and its boxes are that word's blobs: {{a, b}, {c}} makes a word of
  // two blobs and a word of one. The words keep the order given.
  ROW *AddRow(BLOCK *block, std::initializer_list<std::initializer_list<TBOX>> words) {
    ROW *row = MakeFlatRow(0.0f, 20.0f);
    WERD_IT w_it(row->word_list());
    for (const auto &boxes : words) {
      w_it.add_to_end(MakeWord(boxes));
    }
    ROW_IT(block->row_list()).add_to_end(row);
    return row;
  }
  // The pointers are borrowed from the row's list, so one of them dangles once its word is
  // deleted.
  std::vector<WERD *> Words(ROW *row) {
    std::vector<WERD *> words;
    WERD_IT it(row->word_list());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      words.push_back(it.data());
    }
    return words;
  }
  // The visible words of the page, by their left edges.
  std::vector<int> Visit(PAGE_RES *page) {
    // Using its own iterator leaves the caller's position alone. A combination counts once, by its
    // own left edge: words at 0 and 30 that were joined give just {0}.
    std::vector<int> lefts;
    PAGE_RES_IT it(page);
    for (; it.word() != nullptr; it.forward()) {
      lefts.push_back(it.word()->word->bounding_box().left());
    }
    return lefts;
  }

  // As a fixture member this list outlives the page results local to a test body, whose words
  // point into it.
  BLOCK_LIST blocks_;
};

TEST_F(PageResTest, MergeJoinsCloseWordsOfLineSize) {
  BLOCK *block = AddBlock();
  ROW *row = AddRow(block, {{TBOX(0, 0, 20, 20)}, {TBOX(30, 0, 50, 20)}});
  // The first argument turns merging on. The gap between the words is 10, from 20 to 30, well
  // under the line size of 40.
  PAGE_RES page(true, &blocks_, nullptr);
  ROW_RES *row_res =
      BLOCK_RES_IT(&page.block_res_list).data()->row_res_list.singleton()
          ? ROW_RES_IT(&BLOCK_RES_IT(&page.block_res_list).data()->row_res_list).data()
          : nullptr;
  ASSERT_NE(nullptr, row_res);
  // The combination is added in front of its two parts, which stay in the list marked
  // part_of_combo; the page iterator passes over them.
  ASSERT_EQ(3, row_res->word_res_list.length());
  WERD_RES_IT wr_it(&row_res->word_res_list);
  WERD_RES *combo = wr_it.data();
  EXPECT_TRUE(combo->combination);
  EXPECT_EQ(2, combo->word->cblob_list()->length());
  EXPECT_FLOAT_EQ(20.0f, combo->x_height);
  EXPECT_TRUE(wr_it.forward()->part_of_combo);
  EXPECT_TRUE(wr_it.forward()->part_of_combo);
  EXPECT_TRUE(Words(row)[1]->flag(W_FUZZY_NON));
  EXPECT_EQ((std::vector<int>{0}), Visit(&page));
  PAGE_RES_IT it(&page);
  EXPECT_TRUE(it.word()->combination);
}

TEST_F(PageResTest, TallWordIsOddAndStartsNothing) {
  BLOCK *block = AddBlock();
  // At 60 high this word exceeds the line size of 40, so it is not joined to its neighbour
  // although the gap is only 10. The last word is 420 away from the one before it.
  AddRow(block, {{TBOX(0, 0, 20, 60)},
                 {TBOX(30, 0, 50, 20)},
                 {TBOX(60, 0, 80, 20)},
                 {TBOX(500, 0, 520, 20)}});
  PAGE_RES page(true, &blocks_, nullptr);
  PAGE_RES_IT it(&page);
  EXPECT_TRUE(it.word()->odd_size);
  EXPECT_FALSE(it.word()->combination);
  it.forward();
  EXPECT_TRUE(it.word()->combination); // the two close words
  EXPECT_EQ(2, it.word()->word->cblob_list()->length());
  it.forward();
  EXPECT_EQ(500, it.word()->word->bounding_box().left()); // too far to join
  EXPECT_FALSE(it.word()->part_of_combo);
}

TEST_F(PageResTest, WithoutMergeFuzzyNonJoins) {
  BLOCK *block = AddBlock();
  ROW *row = AddRow(block, {{TBOX(0, 0, 20, 20)}, {TBOX(300, 0, 320, 90)}});
  // Joining happens while the page result is built, so the flag has to be set first. It joins the
  // words with merging off, despite a gap of 280 and a second word 90 high.
  Words(row)[1]->set_flag(W_FUZZY_NON, true);
  PAGE_RES page(false, &blocks_, nullptr);
  EXPECT_EQ((std::vector<int>{0}), Visit(&page));
  PAGE_RES_IT it(&page);
  EXPECT_TRUE(it.word()->combination);
  EXPECT_FALSE(it.word()->odd_size);
}

TEST_F(PageResTest, EmptyBlocksAndOrder) {
  AddBlock(); // no rows
  BLOCK *block = AddBlock();
  AddRow(block, {{TBOX(0, 0, 20, 20)}, {TBOX(100, 0, 120, 20)}});
  AddRow(block, {{TBOX(0, 50, 20, 70)}});
  PAGE_RES page(false, &blocks_, nullptr);
  EXPECT_EQ((std::vector<int>{0, 100, 0}), Visit(&page));
  PAGE_RES_IT with_empties(&page);
  // Unlike the plain walk, this one stops at the block without rows, where there is a block but
  // neither row nor word.
  with_empties.restart_page_with_empties();
  EXPECT_NE(nullptr, with_empties.block());
  EXPECT_EQ(nullptr, with_empties.row());
  EXPECT_EQ(nullptr, with_empties.word());
  with_empties.forward_with_empties();
  ASSERT_NE(nullptr, with_empties.word());

  // The three stand at the words 0 and 100 of the first row and 0 of the second. As first and
  // third share a left edge, cmp() has to go by place in the page.
  PAGE_RES_IT first(&page);
  PAGE_RES_IT second(&page);
  second.forward();
  PAGE_RES_IT third(&page);
  third.forward();
  third.forward();
  EXPECT_EQ(-1, first.cmp(second));
  EXPECT_EQ(1, second.cmp(first));
  EXPECT_EQ(-1, second.cmp(third)); // different rows
  EXPECT_EQ(0, first.cmp(first));
  // The end of the page compares as later than any word and as equal to itself.
  PAGE_RES_IT end(&page);
  while (end.word() != nullptr) {
    end.forward();
  }
  EXPECT_EQ(1, end.cmp(first));
  EXPECT_EQ(-1, first.cmp(end));
  EXPECT_EQ(0, end.cmp(end));

  PAGE_RES_IT rows(&page);
  rows.forward();
  EXPECT_EQ(0, rows.restart_row()->word->bounding_box().left());
  EXPECT_EQ(rows.row(), second.row());
  PAGE_RES_IT blocks(&page);
  blocks.forward_block();
  EXPECT_EQ(nullptr, blocks.word()); // one text block: the walk is past it
  EXPECT_EQ(nullptr, blocks.block());
  EXPECT_EQ(nullptr, blocks.forward_block()); // at the end it stays there
}

TEST_F(PageResTest, PreviousWordSlot) {
  BLOCK *block = AddBlock();
  AddRow(block, {{TBOX(0, 0, 20, 20)}, {TBOX(100, 0, 120, 20)}, {TBOX(200, 0, 220, 20)}});
  // A marker that is never dereferenced. It differs from null, so the check below proves that
  // constructing an iterator writes the slot.
  WERD_CHOICE *slot = reinterpret_cast<WERD_CHOICE *>(1);
  PAGE_RES page(false, &blocks_, &slot);
  PAGE_RES_IT it(&page);
  EXPECT_EQ(nullptr, slot); // no previous word
  UNICHARSET set;
  std::vector<WERD_CHOICE *> best;
  for (PAGE_RES_IT w(&page); w.word() != nullptr; w.forward()) {
    w.word()->uch_set = &set;
    // Each word gets a choice of its own, so that the value found in the slot later tells which
    // word it came from.
    w.word()->LogNewCookedChoice(1, false, new WERD_CHOICE(&set));
    best.push_back(w.word()->best_choice);
  }
  // The loop's iterator wrote to the same slot, which belongs to the page and not to one iterator,
  // so the walk starts again here.
  it.restart_page();
  it.forward();
  EXPECT_EQ(best[0], slot);
  it.forward(); // the third word: the search for a next one ran off the page
  // Null is expected here and not best[1], even though the second word is the previous one.
  EXPECT_EQ(nullptr, slot);
  it.forward(); // leaving the page
  EXPECT_EQ(best[2], slot);
}

TEST_F(PageResTest, DeleteFuzzyAndStatistics) {
  BLOCK *block = AddBlock();
  ROW *row =
      AddRow(block, {{TBOX(0, 0, 20, 20)}, {TBOX(100, 0, 120, 20)}, {TBOX(200, 0, 220, 20)}});
  PAGE_RES page(false, &blocks_, nullptr);
  PAGE_RES_IT it(&page);
  it.forward();
  it.DeleteCurrentWord();
  // The deletion removes the word from the row's own list too, not just its result from the page.
  EXPECT_EQ(2, row->word_list()->length());
  // The step after a deletion lands on the word at 200, the direct successor of the deleted one,
  // so nothing is skipped.
  it.forward();
  ASSERT_NE(nullptr, it.word());
  EXPECT_EQ(200, it.word()->word->bounding_box().left());
  EXPECT_EQ((std::vector<int>{0, 200}), Visit(&page));

  it.MakeCurrentWordFuzzy();
  EXPECT_TRUE(it.word()->word->flag(W_FUZZY_SP));
  // With the flags swapped, the second call shows that a word already marked W_FUZZY_NON does not
  // get W_FUZZY_SP as well.
  it.word()->word->set_flag(W_FUZZY_SP, false);
  it.word()->word->set_flag(W_FUZZY_NON, true);
  it.MakeCurrentWordFuzzy();
  EXPECT_FALSE(it.word()->word->flag(W_FUZZY_SP));

  it.word()->reject_map.initialise(3);
  // One of three characters is rejected, which adds 3 to the character count and 1 to the rejects,
  // but nothing to the whole-word count.
  it.word()->reject_map[1].set_flag(R_DOC_REJ);
  it.rej_stat_word();
  EXPECT_EQ(3, page.char_count);
  EXPECT_EQ(1, page.rej_count);
  EXPECT_EQ(1, it.block()->rej_count);
  EXPECT_EQ(0, it.row()->whole_word_rej_count);
  it.word()->reject_map.rej_word_doc_rej();
  it.rej_stat_word();
  // With the whole word rejected, all 3 characters count here. The statistics add up over calls
  // and do not replace each other, so the row's character count is 3 + 3 = 6.
  EXPECT_EQ(3, it.row()->whole_word_rej_count);
  EXPECT_EQ(6, it.row()->char_count);
}

TEST_F(PageResTest, InsertCloneAndDeleteACombination) {
  BLOCK *block = AddBlock();
  ROW *row = AddRow(block, {{TBOX(0, 0, 20, 20)}, {TBOX(100, 0, 120, 20)}});
  PAGE_RES page(false, &blocks_, nullptr);
  PAGE_RES_IT it(&page);
  // A value other than the row's x-height of 20 shows that the clone takes it from the word it was
  // cloned from.
  it.word()->x_height = 33.0f;
  WERD_RES *clone = it.InsertSimpleCloneWord(*it.word(), MakeWord({TBOX(-30, 0, -10, 20)}));
  EXPECT_TRUE(clone->combination);
  EXPECT_FLOAT_EQ(33.0f, clone->x_height);
  EXPECT_EQ(2, row->word_list()->length()); // the clone's word is its own
  EXPECT_EQ((std::vector<int>{-30, 0, 100}), Visit(&page));
  // The clone went in before the current word, so restarting the page brings the iterator to it.
  it.restart_page();
  ASSERT_EQ(clone, it.word());
  it.DeleteCurrentWord(); // a combination: the row's words stay
  EXPECT_EQ(2, row->word_list()->length());
  EXPECT_EQ((std::vector<int>{0, 100}), Visit(&page));
}

TEST_F(PageResTest, ReplaceCurrentWordMovesRealBlobs) {
  BLOCK *block = AddBlock();
  ROW *row = AddRow(block, {{TBOX(0, 0, 10, 20), TBOX(12, 0, 20, 20), TBOX(30, 0, 40, 20)},
                            {TBOX(100, 0, 120, 20)}});
  Words(row)[0]->set_flag(W_BOL, true);
  PAGE_RES page(false, &blocks_, nullptr);
  PAGE_RES_IT it(&page);
  PointerVector<WERD_RES> words;
  // The replacement words come with blobs of their own, at the places of the row's real ones, and
  // are not yet in the row's word list.
  auto *first = new WERD_RES(MakeWord({TBOX(0, 0, 10, 20), TBOX(12, 0, 20, 20)}));
  // One entry per character, giving its number of blobs: {1, 1} is two characters of one blob
  // each, hence the two blob boxes checked below.
  first->best_state = {1, 1};
  first->combination = true;
  auto *second = new WERD_RES(MakeWord({TBOX(30, 0, 40, 20)}));
  second->best_state = {1};
  second->combination = true;
  words.push_back(first);
  words.push_back(second);
  it.ReplaceCurrentWord(&words);
  EXPECT_TRUE(words.empty());
  ASSERT_EQ(3, row->word_list()->length());
  // The iterator ends on the last replacement, so the next forward() reaches the word at 100 and
  // does not visit a new word twice.
  EXPECT_EQ(second, it.word());
  // The flag is cleared because the word now belongs to the row's list, which has grown from two
  // words to three.
  EXPECT_FALSE(first->combination);
  EXPECT_TRUE(first->word->flag(W_BOL));
  ASSERT_EQ(2u, first->box_word->length());
  EXPECT_EQ(TBOX(0, 0, 10, 20), first->box_word->BlobBox(0));
  EXPECT_EQ(TBOX(12, 0, 20, 20), first->box_word->BlobBox(1));
  // Two blobs and not four: the row's real blobs take the place of the replacement's own instead
  // of joining them.
  EXPECT_EQ(2, first->word->cblob_list()->length());
  EXPECT_EQ(1, second->word->cblob_list()->length());
  it.forward();
  EXPECT_EQ(100, it.word()->word->bounding_box().left());
  EXPECT_EQ((std::vector<int>{0, 30, 100}), Visit(&page));

  // An empty vector deletes the current word.
  PointerVector<WERD_RES> none;
  it.ReplaceCurrentWord(&none);
  EXPECT_EQ(2, row->word_list()->length());
}

TEST_F(PageResTest, ReplaceKeepsFakeBlobWhereNoRealBlobIs) {
  BLOCK *block = AddBlock();
  ROW *row = AddRow(block, {{TBOX(0, 0, 10, 20)}});
  PAGE_RES page(false, &blocks_, nullptr);
  PAGE_RES_IT it(&page);
  PointerVector<WERD_RES> words;
  // The row's word has a real blob only at 0 to 10. Nothing real lies at 40 to 50, so the second
  // character must keep the blob it came with.
  auto *only = new WERD_RES(MakeWord({TBOX(0, 0, 10, 20), TBOX(40, 0, 50, 20)}));
  only->best_state = {1, 1};
  only->combination = true;
  words.push_back(only);
  it.ReplaceCurrentWord(&words);
  ASSERT_EQ(2u, only->box_word->length());
  EXPECT_EQ(TBOX(40, 0, 50, 20), only->box_word->BlobBox(1)); // the fake blob's box
  EXPECT_EQ(2, only->word->cblob_list()->length());
  EXPECT_EQ(1, row->word_list()->length());
}

TEST(MoveAndClipBlobTest, ClipsOnlyWhatSticksOut) {
  C_BLOB_LIST source, dest;
  C_BLOB_IT src_it(&source);
  src_it.add_to_end(testing_blocks::MakeRectBlob(TBOX(5, 5, 15, 15)));
  src_it.add_to_end(testing_blocks::MakeRectBlob(TBOX(-10, 0, 50, 40)));
  C_BLOB_IT dest_it(&dest);
  TBOX clip(0, 0, 20, 20);
  // The blob under the source iterator is the one that moves, so the iterator has to stand on the
  // first before the call. After each move, forward() is needed to reach the next blob.
  src_it.move_to_first();
  EXPECT_EQ(TBOX(5, 5, 15, 15), MoveAndClipBlob(&src_it, &dest_it, clip));
  src_it.forward();
  EXPECT_EQ(TBOX(0, 0, 20, 20), MoveAndClipBlob(&src_it, &dest_it, clip));
  EXPECT_TRUE(source.empty());
  ASSERT_EQ(2, dest.length());
  // The destination iterator is left on the blob just added, whose box (-10, 0, 50, 40) was cut
  // down to the clip box.
  EXPECT_EQ(TBOX(0, 0, 20, 20), dest_it.data()->bounding_box());
}

// The walks back to a row's or a paragraph's first word, done as plainly as
// possible: from the page's start, forward until the row is reached, or by
// paragraphs until the next one would pass the position.
PAGE_RES_IT PlainRestartRow(const PAGE_RES_IT &at, bool empty_ok) {
  PAGE_RES_IT it(at);
  // The row is saved before start_page() moves this copy away from it.
  ROW_RES *target = it.row();
  // The block test ends the walk at the page's end should the row never come up.
  for (it.start_page(empty_ok); it.row() != target && it.block() != nullptr;
       it.internal_forward(false, empty_ok)) {
  }
  return it;
}

PAGE_RES_IT PlainRestartParagraph(const PAGE_RES_IT &at) {
  PAGE_RES_IT para(at.page_res);
  para.restart_page_with_empties();
  PAGE_RES_IT next(para);
  next.forward_paragraph();
  // Equality must go on, since a paragraph that begins exactly at the position is its own start;
  // para trails next by one paragraph. The position must lie before the page's end, because two
  // end positions compare as 0 and the loop would not stop.
  while (next.cmp(at) <= 0) {
    para = next;
    next.forward_paragraph();
  }
  return para;
}

// Everything a walk shows from this position to the page's end: each
// position with its neighbours, stepping with empties, and the words of a
// walk without them from here.
std::vector<const void *> WalkFrom(const PAGE_RES_IT &at) {
  // The pointers are compared by identity only. Neighbours are recorded too, so two iterators on
  // the same word with different previous or next positions give different results.
  std::vector<const void *> seen;
  auto note = [&seen](const PAGE_RES_IT &it) {
    for (const void *p :
         {static_cast<const void *>(it.prev_block()), static_cast<const void *>(it.prev_row()),
          static_cast<const void *>(it.prev_word()), static_cast<const void *>(it.block()),
          static_cast<const void *>(it.row()), static_cast<const void *>(it.word()),
          static_cast<const void *>(it.next_block()), static_cast<const void *>(it.next_row()),
          static_cast<const void *>(it.next_word())}) {
      seen.push_back(p);
    }
  };
  PAGE_RES_IT with_empties(at);
  note(with_empties);
  while (with_empties.block() != nullptr) {
    with_empties.forward_with_empties();
    note(with_empties);
  }
  // Separates the two walks, so that entries of one cannot pass for entries of the other.
  seen.push_back(nullptr);
  PAGE_RES_IT words(at);
  while (words.block() != nullptr) {
    words.forward();
    note(words);
  }
  return seen;
}

// Appends blocks without rows, rows without words, close words (which
// join into combinations when the page merges), and rows whose paragraphs
// repeat, alternate or are unset.
void AddVariedBlocks(std::mt19937 *random, int block_count, BLOCK_LIST *blocks) {
  // Takes the generator's raw output modulo n, giving 0 to n - 1 for a positive n. The standard
  // fixes the output of mt19937 for a seed but not that of its distributions, so a seed gives the
  // same page with any library.
  auto below = [random](int n) { return static_cast<int>((*random)() % n); };
  BLOCK_IT block_it(blocks);
  for (int b = 0; b < block_count; ++b) {
    auto *block = new BLOCK("", true, 0, 0, 0, 0, 1000, 1000);
    block_it.add_to_end(block);
    if (below(5) == 0) {
      continue; // no rows: an empty position of its own
    }
    PARA_IT para_it(block->para_list());
    std::vector<PARA *> paras;
    for (int p = 0; p < 3; ++p) {
      paras.push_back(new PARA);
      para_it.add_to_end(paras.back());
    }
    ROW_IT row_it(block->row_list());
    const int row_count = below(6);
    for (int r = 0; r < row_count; ++r) {
      ROW *row = MakeFlatRow(50.0f * r, 20.0f);
      // Values 0 to 2 pick a paragraph and 3 or 4 leave it unset. With up to five rows and three
      // paragraphs, a paragraph can come back after another one.
      const int choice = below(5);
      row->set_para(choice < 3 ? paras[choice] : nullptr);
      WERD_IT w_it(row->word_list());
      const int word_count = below(5);
      // Words are 20 wide, so a step of 30 leaves a gap of 10, which merging can close, and a step
      // of 300 leaves one of 280.
      int x = 0;
      for (int w = 0; w < word_count; ++w) {
        w_it.add_to_end(MakeWord({TBOX(x, 50 * r, x + 20, 50 * r + 20)}));
        // Close words join into combinations when the page merges.
        x += below(2) == 0 ? 30 : 300;
      }
      row_it.add_to_end(row);
    }
  }
}

// Pages of blocks without rows, rows without words, words joined into
// combinations, and rows whose paragraphs repeat, alternate or are unset.
TEST(PageResWalk, RestartsMatchThePlainWalkOnVariedPages) {
  // The seed is in the trace message, so a failing page can be built again on its own.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("page " + std::to_string(seed));
    std::mt19937 random(seed);
    auto below = [&random](int n) { return static_cast<int>(random() % n); };
    BLOCK_LIST blocks;
    AddVariedBlocks(&random, 1 + below(7), &blocks);
    WERD_CHOICE *slot = nullptr;
    PAGE_RES page(below(2) == 0, &blocks, &slot);
    for (bool empty_ok : {true, false}) {
      PAGE_RES_IT at(&page);
      at.start_page(empty_ok);
      for (int position = 0; at.block() != nullptr; ++position) {
        SCOPED_TRACE("position " + std::to_string(position) + (empty_ok ? " with" : " without") +
                     " empties");
        if (at.row() != nullptr) {
          for (bool row_empty_ok : {true, false}) {
            PAGE_RES_IT plain = PlainRestartRow(at, row_empty_ok);
            // Read before the next iterator moves, because the plain and the fast restart write to
            // the same slot.
            const WERD_CHOICE *plain_slot = slot;
            PAGE_RES_IT fast(at);
            // A value the plain walk cannot have left there, so a restart that does not write the
            // slot fails the next comparison.
            slot = reinterpret_cast<WERD_CHOICE *>(&fast);
            EXPECT_EQ(plain.word(), fast.restart_row(row_empty_ok));
            EXPECT_EQ(plain_slot, slot);
            // Comparing the whole rest of the walk also checks the iterator's inner state, which
            // the current word alone would not reveal.
            EXPECT_EQ(WalkFrom(plain), WalkFrom(fast));
          }
        }
        PAGE_RES_IT plain = PlainRestartParagraph(at);
        PAGE_RES_IT fast(at);
        EXPECT_EQ(plain.word(), fast.restart_paragraph());
        EXPECT_EQ(WalkFrom(plain), WalkFrom(fast));
        // This is the only place where the position moves on; the restarts above work on copies of
        // it.
        at.internal_forward(false, empty_ok);
      }
    }
  }
}

// The positions of a walk with empties, and for each its place in the walk.
struct Positions {
  explicit Positions(PAGE_RES *page) {
    PAGE_RES_IT it(page);
    for (it.restart_page_with_empties(); it.block() != nullptr; it.forward_with_empties()) {
      // The size before push_back() is the index this position is about to get, so
      // walk[place[key]] leads back to it.
      place[Key(it)] = walk.size();
      walk.push_back(it);
    }
  }
  // A word, or a block without text.
  static const void *Key(const PAGE_RES_IT &it) {
    return it.word() != nullptr ? static_cast<const void *>(it.word())
                                : static_cast<const void *>(it.block());
  }
  size_t PlaceOf(const PAGE_RES_IT &it) const {
    // Uses find() because operator[] would insert missing keys, which a const method called from
    // several threads must not do. The page's end has a null key that is never stored, so it gets
    // walk.size().
    const auto found = place.find(Key(it));
    return found == place.end() ? walk.size() : found->second;
  }
  // Where restarts from the position go (a row's start is 0 at a block
  // without text).
  size_t RowStart(PAGE_RES_IT it) const {
    // The iterator is a by-value copy, so restarting it leaves the shared walk as it was. A block
    // without text has no row to restart.
    if (it.row() == nullptr) {
      return 0;
    }
    it.restart_row(true);
    return PlaceOf(it);
  }
  size_t ParagraphStart(PAGE_RES_IT it) const {
    it.restart_paragraph();
    return PlaceOf(it);
  }
  // These iterators point into the page given to the constructor, which therefore has to outlive
  // this object.
  std::vector<PAGE_RES_IT> walk;
  std::map<const void *, size_t> place;
};

// Iterators over one page result on several threads only read it: each
// thread restarts at every position of a fresh page of many blocks, all
// threads at once, and finds what one thread finds on a copy of the page.
TEST(PageResWalk, RestartsOnSeveralThreadsAtOnceOnlyRead) {
  BLOCK_LIST copy_blocks;
  BLOCK_LIST blocks;
  for (BLOCK_LIST *list : {&copy_blocks, &blocks}) {
    // Seeding inside the loop gives both lists the same sequence and so equal pages; a generator
    // shared by the two would make them differ.
    std::mt19937 random(7);
    AddVariedBlocks(&random, 2000, list);
  }
  PAGE_RES copy(true, &copy_blocks, nullptr);
  const Positions copy_positions(&copy);
  std::vector<size_t> row_starts;
  std::vector<size_t> paragraph_starts;
  // The expected places are computed on the copy alone, so no row or paragraph restart has run on
  // the other page before the threads start.
  for (const PAGE_RES_IT &at : copy_positions.walk) {
    row_starts.push_back(copy_positions.RowStart(at));
    paragraph_starts.push_back(copy_positions.ParagraphStart(at));
  }
  ASSERT_GT(row_starts.size(), 2000u);

  // No slot is passed, as iterators on all threads would otherwise write to that one variable
  // while moving.
  PAGE_RES page(true, &blocks, nullptr);
  const Positions positions(&page);
  // The threads use places in this walk as indexes into the expected vectors, so the sizes have to
  // agree first.
  ASSERT_EQ(positions.walk.size(), row_starts.size());
  constexpr int kThreads = 4;
  std::atomic<int> waiting(kThreads);
  // Each thread counts in an element of its own, so no lock is needed, and the counts are read
  // only after all threads are joined.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it. The references stay
    // valid since the threads are joined before these locals go out of scope.
    threads.emplace_back([&, t] {
      // Works as a starting gate: each thread takes one off the count and yields until it reaches
      // 0, so none begins its restarts before all four are running.
      for (--waiting; waiting.load() > 0;) {
        std::this_thread::yield();
      }
      // From the page's end, so that every thread's first restart needs
      // the places of all blocks.
      for (size_t p = positions.walk.size(); p-- > 0;) {
        if (positions.RowStart(positions.walk[p]) != row_starts[p] ||
            positions.ParagraphStart(positions.walk[p]) != paragraph_starts[p]) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

} // namespace
} // namespace zorvangel
