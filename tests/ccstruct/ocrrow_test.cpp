// Text rows: construction, line ends, moves, copies and the diagnostic text.
#include "ocrrow.h"

#include <gtest/gtest.h>

#include <vector>

#include "blobbox.h"
#include "block_fixtures.h"

namespace zorvangel {
namespace {

using testing_blocks::MakeFlatRow;
using testing_blocks::MakeWord;

// Edges are given as left, bottom, right, top, so Box(10, 0, 60, 12) spans x from 10 to 60 and y
// from 0 to 12.
TBOX Box(int left, int bottom, int right, int top) {
  return TBOX(ICOORD(left, bottom), ICOORD(right, top));
}

// Only the word list changes here. The row's box and the line-end flags stay as they were until a
// test calls recalc_bounding_box().
void AddWord(ROW *row, std::initializer_list<TBOX> boxes) {
  WERD_IT it(row->word_list());
  it.add_to_end(MakeWord(boxes));
}

// The left edges come out in list order, unsorted, so the result shows whether the row itself has
// ordered its words.
std::vector<int> WordLefts(ROW *row) {
  std::vector<int> lefts;
  WERD_IT it(row->word_list());
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    lefts.push_back(it.data()->bounding_box().left());
  }
  return lefts;
}

TEST(RowTest, SplineConstructor) {
  int32_t xstarts[] = {0, 50, 100};
  // Three coefficients per segment, for x squared, x and the constant. At x = 25 the first segment
  // gives 10; at x = 60 the second gives 60 - 40 = 20.
  double coeffs[] = {0.0, 0.0, 10.0, 0.0, 1.0, -40.0};
  ROW row(2, xstarts, coeffs, 20.0f, 8.0f, -6.0f, -3, 12);
  EXPECT_EQ(row.x_height(), 20.0f);
  EXPECT_EQ(row.ascenders(), 8.0f);
  EXPECT_EQ(row.descenders(), -6.0f);
  EXPECT_EQ(row.body_size(), 0.0f);
  EXPECT_EQ(row.kern(), -3);
  EXPECT_EQ(row.space(), 12);
  EXPECT_TRUE(row.bounding_box().null_box());
  EXPECT_TRUE(row.word_list()->empty());
  EXPECT_FALSE(row.has_drop_cap());
  EXPECT_EQ(row.lmargin(), 0);
  EXPECT_EQ(row.rmargin(), 0);
  EXPECT_EQ(row.para(), nullptr);
  EXPECT_EQ(row.base_line(25), 10.0f);
  EXPECT_EQ(row.base_line(60), 20.0f);
}

TEST(RowTest, FromLayoutRowCopiesHeightsAndBaseline) {
  auto *box = new BLOBNBOX;
  TO_ROW to_row(box, 30, 10, 20);
  to_row.xheight = 14.5f;
  to_row.ascrise = 5.0f;
  to_row.descdrop = -4.0f;
  to_row.body_size = 22.0f;
  int32_t xstarts[] = {0, 100};
  // One segment, y = 0.5x + 3, so the baseline at x = 10 is 8.
  double coeffs[] = {0.0, 0.5, 3.0};
  to_row.baseline = QSPLINE(1, xstarts, coeffs);
  ROW row(&to_row, 2, 9);
  EXPECT_EQ(row.x_height(), 14.5f);
  EXPECT_EQ(row.ascenders(), 5.0f);
  EXPECT_EQ(row.descenders(), -4.0f);
  EXPECT_EQ(row.body_size(), 22.0f);
  EXPECT_EQ(row.kern(), 2);
  EXPECT_EQ(row.space(), 9);
  EXPECT_EQ(row.base_line(10), 8.0f);
  // The baseline is a copy of the layout row's.
  to_row.baseline.move(ICOORD(0, 100));
  // The layout row's own line is now at 108 for x = 10; a shared spline would show that here.
  EXPECT_EQ(row.base_line(10), 8.0f);
  EXPECT_TRUE(row.word_list()->empty());
}

TEST(RowTest, RecalcSortsWordsAndMarksLineEnds) {
  std::unique_ptr<ROW> row(MakeFlatRow(0, 10));
  // The words go in with left edges 50, 10, 30, so the expected order can only come from the sort.
  AddWord(row.get(), {Box(50, 0, 60, 10)});
  AddWord(row.get(), {Box(10, 0, 20, 10)});
  AddWord(row.get(), {Box(30, 0, 40, 12)});
  // Stale flags on the words that are no longer at the ends.
  WERD_IT it(row->word_list());
  // The iterator stands on the word at 50 and the next one is the word at 10. After sorting these
  // are the last and the first, so each carries exactly the flag it must lose.
  it.data()->set_flag(W_BOL, true);
  it.data_relative(1)->set_flag(W_EOL, true);
  row->recalc_bounding_box();
  EXPECT_EQ(WordLefts(row.get()), (std::vector<int>{10, 30, 50}));
  // The recalculation has reordered the list under this iterator, so it is set to the new first
  // word before the walk.
  it.move_to_first();
  std::vector<std::pair<bool, bool>> flags;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    flags.emplace_back(it.data()->flag(W_BOL), it.data()->flag(W_EOL));
  }
  EXPECT_EQ(flags,
            (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}, {false, true}}));
  // The left edge comes from the word at 10, the right from the one ending at 60, and the top of
  // 12 from the middle word.
  EXPECT_EQ(row->bounding_box(), Box(10, 0, 60, 12));
}

TEST(RowTest, SingleWordIsBothEnds) {
  std::unique_ptr<ROW> row(MakeFlatRow(0, 10));
  AddWord(row.get(), {Box(5, 0, 8, 9)});
  row->recalc_bounding_box();
  WERD *word = WERD_IT(row->word_list()).data();
  EXPECT_TRUE(word->flag(W_BOL));
  EXPECT_TRUE(word->flag(W_EOL));
}

TEST(RowTest, RecalcGrowsButNeverShrinksTheBox) {
  std::unique_ptr<ROW> row(MakeFlatRow(0, 10));
  AddWord(row.get(), {Box(10, 0, 20, 10)});
  AddWord(row.get(), {Box(30, 0, 90, 10)});
  row->recalc_bounding_box();
  EXPECT_EQ(row->bounding_box(), Box(10, 0, 90, 10));
  WERD_IT it(row->word_list());
  it.move_to_last();
  // extract() unlinks the word and hands it to the caller, who has to delete it. The remaining
  // word ends at 20, yet the box keeps its right edge of 90.
  delete it.extract();
  row->recalc_bounding_box();
  EXPECT_EQ(row->bounding_box(), Box(10, 0, 90, 10));
}

TEST(RowTest, MoveShiftsWordsBoxAndBaselineButNotRejects) {
  std::unique_ptr<ROW> row(MakeFlatRow(5, 10));
  AddWord(row.get(), {Box(10, 5, 20, 15)});
  WERD *word = WERD_IT(row->word_list()).data();
  C_BLOB_IT rej_it(word->rej_cblob_list());
  rej_it.add_to_end(MakeRectBlob(12, 20, 14, 22));
  // The box becomes (10, 5, 20, 22), its top coming from the reject blob. Moved by (100, -5) it is
  // (110, 0, 120, 17), although the reject blob itself stays behind.
  row->recalc_bounding_box();
  row->move(ICOORD(100, -5));
  EXPECT_EQ(word->true_bounding_box(), Box(110, 0, 120, 10));
  EXPECT_EQ(C_BLOB_IT(word->rej_cblob_list()).data()->bounding_box(), Box(12, 20, 14, 22));
  // The box held the reject blob too and moves as a whole.
  EXPECT_EQ(row->bounding_box(), Box(110, 0, 120, 17));
  // The flat baseline started at 5 and moved down by 5.
  EXPECT_EQ(row->base_line(110), 0.0f);
}

TEST(RowTest, RestrictedBoxFollowsWords) {
  std::unique_ptr<ROW> row(MakeFlatRow(0, 10));
  EXPECT_EQ(row->restricted_bounding_box(true, true), TBOX());
  AddWord(row.get(), {Box(10, 0, 20, 10)});
  WERD *word = WERD_IT(row->word_list()).data();
  // The reject blob lies above the word, at y 14 to 16, so it counts as an upper dot: the first
  // argument decides whether the top is 16 or 10. The row's box is not recalculated before these
  // calls.
  C_BLOB_IT(word->rej_cblob_list()).add_to_end(MakeRectBlob(12, 14, 14, 16));
  EXPECT_EQ(row->restricted_bounding_box(true, true), Box(10, 0, 20, 16));
  EXPECT_EQ(row->restricted_bounding_box(false, true), Box(10, 0, 20, 10));
}

TEST(RowTest, AssignmentCopiesAllButWords) {
  std::unique_ptr<ROW> source(MakeFlatRow(7, 11));
  AddWord(source.get(), {Box(0, 0, 5, 5)});
  source->recalc_bounding_box();
  source->set_has_drop_cap(true);
  source->set_lmargin(3);
  source->set_rmargin(4);
  source->set_body_size(15.0f);
  std::unique_ptr<ROW> target(MakeFlatRow(0, 1));
  AddWord(target.get(), {Box(50, 50, 60, 60)});
  *target = *source;
  // The target loses its own word at 50 and gets none from the source, so the box it copies
  // describes words that it does not hold.
  EXPECT_TRUE(target->word_list()->empty());
  EXPECT_EQ(source->word_list()->length(), 1);
  EXPECT_EQ(target->bounding_box(), Box(0, 0, 5, 5));
  EXPECT_EQ(target->x_height(), 11.0f);
  EXPECT_EQ(target->body_size(), 15.0f);
  EXPECT_EQ(target->base_line(3), 7.0f);
  EXPECT_TRUE(target->has_drop_cap());
  EXPECT_EQ(target->lmargin(), 3);
  EXPECT_EQ(target->rmargin(), 4);
  // The baseline is a deep copy.
  source->move(ICOORD(0, 10));
  // The source's line is now at 17, while the target's keeps the 7 it had when assigned.
  EXPECT_EQ(target->base_line(3), 7.0f);
}

TEST(RowTest, PrintWritesTheRowThroughTheDiagnosticStream) {
  std::unique_ptr<ROW> row(MakeFlatRow(0, 10));
  row->set_kern(3);
  row->set_space(7);
  row->set_lmargin(1);
  row->set_rmargin(2);
  ::testing::internal::CaptureStderr();
  // No words were added and no box was calculated, so the row prints the null box, whose corners
  // are inverted: left 32767 is greater than right -32767.
  row->print(nullptr);
  std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(output,
            "Kerning= 3\nSpacing= 7\nBounding box=(32767,32767)->(-32767,-32767)\n"
            "Xheight= 10.000000\nAscrise= 5.000000\nDescdrop= -5.000000\n"
            "has_drop_cap= 0\nlmargin= 1, rmargin= 2\n");
}

} // namespace
} // namespace zorvangel
