/*
 * Checks how rows of blob boxes become words. Two tests start from the same five-box row and pass
 * it to make_single_word or make_real_word; the third fills a row's rep_words list by hand for
 * make_rep_words. The expected counts and boxes follow from the fixed positions, so a change to
 * the row changes them too.
 */
#include <memory>

#include <gtest/gtest.h>

#include "../textord_fixture.h"
#include "ocrblock.h"
#include "stepblob.h"
#include "wordseg.h"

namespace zorvangel {
namespace {

using testing_textord::RectBox;

// A layout row of five character boxes 20 apart.
TO_ROW *FiveBlobRow() {
  TO_ROW *row = new TO_ROW(RectBox(0, 0, 10, 20), 20, 0, 20);
  for (int i = 1; i < 5; ++i)
    row->add_blob(RectBox(i * 20, 0, i * 20 + 10, 20), 20, 0, 20);
  // One spline segment with zero coefficients: the baseline is y = 0 from -100 to 1000, well past
  // the last box's right edge at 90.
  int32_t xstarts[2] = {-100, 1000};
  double coeffs[3] = {0, 0, 0};
  row->baseline = QSPLINE(1, xstarts, coeffs);
  return row;
}

TEST(MakeSingleWord, OneBlobFlagMergesEverything) {
  for (bool one_blob : {true, false}) {
    SCOPED_TRACE(one_blob);
    TO_ROW_LIST rows;
    TO_ROW_IT(&rows).add_to_end(FiveBlobRow());
    ROW_LIST real_rows;
    make_single_word(one_blob, &rows, &real_rows);
    ASSERT_EQ(real_rows.length(), 1);
    ROW *row = ROW_IT(&real_rows).data();
    ASSERT_EQ(row->word_list()->length(), 1);
    WERD *word = WERD_IT(row->word_list()).data();
    EXPECT_TRUE(word->flag(W_BOL));
    EXPECT_TRUE(word->flag(W_EOL));
    EXPECT_EQ(word->flag(W_DONT_CHOP), one_blob);
    EXPECT_EQ(word->cblob_list()->length(), one_blob ? 1 : 5);
    EXPECT_EQ(word->bounding_box(), TBOX(0, 0, 90, 20));
    EXPECT_TRUE(TO_ROW_IT(&rows).data()->blob_list()->empty());
  }
}

TEST(MakeRealWord, JoinedBoxesFeedTheBlobBeforeAndTheLastWordEndsTheRow) {
  std::unique_ptr<TO_ROW> row(FiveBlobRow());
  BLOBNBOX_IT it(row->blob_list());
  it.move_to_first();
  it.forward();
  // The iterator stands on box 1, so this marks box 2. Its outlines go into box 1's blob, and
  // three boxes give two blobs, spanning 20 (box 1) to 70 (box 3).
  it.data_relative(1)->set_joined(true);
  // Boxes 1 to 3 of 0 to 4: the iterator stops on box 4, not the first.
  WERD *first = make_real_word(&it, 3, true, 0);
  EXPECT_EQ(first->blanks(), 1);
  EXPECT_TRUE(first->flag(W_BOL));
  EXPECT_FALSE(first->flag(W_EOL));
  EXPECT_EQ(first->cblob_list()->length(), 2);
  EXPECT_EQ(first->bounding_box(), TBOX(20, 0, 70, 20));
  // Box 4 and then box 0: the iterator comes round to the list's first.
  WERD *last = make_real_word(&it, 2, false, 3);
  EXPECT_EQ(last->blanks(), 3);
  EXPECT_TRUE(last->flag(W_EOL));
  // No row takes these words, so the test frees them itself.
  delete first;
  delete last;
}

TEST(MakeRepWords, RowTakesTheBlockXHeight) {
  BLOCK block("", true, 0, 0, 0, 0, 100, 100);
  TO_BLOCK to_block(&block);
  to_block.xheight = 17;
  TO_ROW row;
  // An empty rep_words list yields no row.
  EXPECT_EQ(make_rep_words(&row, &to_block), nullptr);
  C_BLOB_LIST blobs;
  C_BLOB_IT(&blobs).add_to_end(MakeRectBlob(0, 0, 50, 5));
  auto *word = new WERD(&blobs, 1, nullptr);
  word->set_flag(W_REP_CHAR, true);
  WERD_IT(row.rep_words()).add_to_end(word);
  std::unique_ptr<ROW> real(make_rep_words(&row, &to_block));
  ASSERT_NE(real, nullptr);
  EXPECT_FLOAT_EQ(row.xheight, 17.0f);
  EXPECT_EQ(real->word_list()->length(), 1);
  // The word has moved to the real row, which now owns it.
  EXPECT_TRUE(row.rep_words()->empty());
}

} // namespace
} // namespace zorvangel
