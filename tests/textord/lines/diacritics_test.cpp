/*
 * Checks which words receive a stray dot that lies between two text lines. The fixture builds one
 * block with two single-word rows, the transfer is given a list of dots, and the result is read
 * from the reject lists of the upper and lower word. The gap between the lines runs from y 40 to
 * 60, so a dot's place in it decides who gets it.
 */
#include <memory>

#include <gtest/gtest.h>

#include "../../ccstruct/block_fixtures.h"
#include "../textord_fixture.h"
#include "diacritics.h"
#include "ocrblock.h"

namespace zorvangel {
namespace {

using testing_blocks::MakeFlatRow;
using testing_blocks::MakeWord;
using testing_textord::RectBox;
using testing_textord::TestTextord;

// A block with two rows, one word each: upper at y 60..80, lower at 20..40.
struct TwoLines {
  // Owns the block, its rows and the words, so the pointers below are valid only while the struct
  // lives.
  BLOCK_LIST blocks;
  BLOCK *block;
  WERD *upper;
  WERD *lower;
  TwoLines(FCOORD re_rotation = FCOORD(1, 0)) {
    block = new BLOCK("", true, 0, 0, 0, 0, 200, 100);
    block->set_xheight(20);
    block->set_re_rotation(re_rotation);
    BLOCK_IT(&blocks).add_to_end(block);
    ROW *up = MakeFlatRow(60, 20);
    upper = MakeWord({TBOX(10, 60, 30, 80), TBOX(35, 60, 55, 80)});
    WERD_IT(up->word_list()).add_to_end(upper);
    ROW *low = MakeFlatRow(20, 20);
    lower = MakeWord({TBOX(10, 20, 30, 40), TBOX(35, 20, 55, 40)});
    WERD_IT(low->word_list()).add_to_end(lower);
    ROW_IT rows(block->row_list());
    rows.add_to_end(up);
    rows.add_to_end(low);
  }
};

TEST(Diacritics, DotMidwayGoesToBothWordsNearOneToThatOne) {
  {
    // A fresh page for each case, because dots added to the reject lists would otherwise carry
    // over into the next count.
    TwoLines page;
    BLOBNBOX_LIST dots;
    // The dot spans y 48 to 52, which is 8 above the lower word and 8 below the upper one, so
    // neither is nearer.
    BLOBNBOX_IT(&dots).add_to_end(RectBox(20, 48, 24, 52));
    TestTextord().TransferDiacriticsToBlockGroups(&dots, &page.blocks);
    EXPECT_EQ(page.upper->rej_cblob_list()->length(), 1);
    EXPECT_EQ(page.lower->rej_cblob_list()->length(), 1);
    EXPECT_EQ(dots.length(), 1); // the list is only read
  }
  {
    TwoLines page;
    BLOBNBOX_LIST dots;
    // Here the dot is 42 - 40 = 2 from the lower word but 60 - 46 = 14 from the upper one.
    BLOBNBOX_IT(&dots).add_to_end(RectBox(20, 42, 24, 46));
    TestTextord().TransferDiacriticsToBlockGroups(&dots, &page.blocks);
    EXPECT_EQ(page.upper->rej_cblob_list()->length(), 0);
    EXPECT_EQ(page.lower->rej_cblob_list()->length(), 1);
  }
}

TEST(Diacritics, RepeatedCharWordsTakeNothing) {
  TwoLines page;
  page.upper->set_flag(W_REP_CHAR, true);
  page.lower->set_flag(W_REP_CHAR, true);
  BLOBNBOX_LIST dots;
  // The same midway dot that both words accept when the flag is not set.
  BLOBNBOX_IT(&dots).add_to_end(RectBox(20, 48, 24, 52));
  TestTextord().TransferDiacriticsToBlockGroups(&dots, &page.blocks);
  EXPECT_EQ(page.upper->rej_cblob_list()->length(), 0);
  EXPECT_EQ(page.lower->rej_cblob_list()->length(), 0);
}

TEST(Diacritics, EmptyListAndWordlessGroupChangeNothing) {
  TwoLines page;
  BLOBNBOX_LIST none;
  TestTextord().TransferDiacriticsToBlockGroups(&none, &page.blocks);
  EXPECT_EQ(page.upper->rej_cblob_list()->length(), 0);
  BLOCK_LIST blocks;
  BLOCK_IT(&blocks).add_to_end(new BLOCK("", true, 0, 0, 0, 0, 100, 100));
  BLOBNBOX_LIST dots;
  BLOBNBOX_IT(&dots).add_to_end(RectBox(20, 48, 24, 52));
  // The block has no rows, so there is no word to take the dot; the call only has to return.
  TestTextord().TransferDiacriticsToBlockGroups(&dots, &blocks);
}

TEST(Diacritics, PaddedWordBox) {
  std::unique_ptr<WERD> word(MakeWord({TBOX(10, 20, 30, 40)}));
  WordWithBox boxed(word.get());
  // The padded box is the true box grown by 20 on each side: 10 - 20 = -10 on the left and 40 + 20
  // = 60 at the top.
  EXPECT_EQ(boxed.bounding_box(), TBOX(-10, 0, 50, 60));
  EXPECT_EQ(boxed.true_bounding_box(), TBOX(10, 20, 30, 40));
}

} // namespace
} // namespace zorvangel
