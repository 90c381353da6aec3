// Word spacing: blob shape tests, reduced boxes, the gap map, the spacing
// statistics and the cutting of proportional rows into words.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ccstruct.h"
#include "fixed_pitch.h"
#include "gapmap.h"
#include "pitch_params.h"
#include "row_fixture.h"
#include "scoped_setting.h"
#include "textord.h"

namespace zorvangel {
namespace {

// The engine is declared first because the Textord registers its parameters there on construction
// and takes them out on destruction. A new pair is made for each test, so a changed member
// parameter does not reach the next one.
class WordSpacing : public ::testing::Test {
 protected:
  CCStruct engine;
  Textord textord{&engine};
};

// A row of words of four 10x20 letters 2 pixels apart, the words separated
// by the given gaps; x-height 20, baseline 0.
TO_ROW *WordRow(const std::vector<int> &word_gaps, int letters = 4) {
  // A list of n gaps gives n + 1 words, so an empty list still gives one word. The caller owns the
  // row until it goes into a block.
  TO_ROW *row = NewRow(20.0f, 0);
  int x = 0;
  for (size_t w = 0; w <= word_gaps.size(); ++w) {
    for (int l = 0; l < letters; ++l) {
      AddRectBlob(row, x, 0, x + 10, 20);
      // Letters advance by 12, which is a width of 10 and a gap of 2. The last letter of a word
      // advances by 10, so that the given gap counts from its right edge: the first word ends at
      // 46, and a gap of 12 puts the next one at 58.
      x += l + 1 < letters ? 12 : 10;
    }
    if (w < word_gaps.size()) {
      x += word_gaps[w];
    }
  }
  // This decision sends the row through the proportional path of to_spacing.
  row->pitch_decision = PD_DEFINITE_PROP;
  return row;
}

TEST_F(WordSpacing, ShapeTestsWithDefaults) {
  std::unique_ptr<TO_ROW> row(NewRow(20.0f, 0));
  struct Case {
    TBOX box;
    bool narrow;
    bool wide;
  } cases[] = {
      {TBOX(ICOORD(0, 0), ICOORD(6, 20)), true, false},   // 0.3 x-heights wide.
      {TBOX(ICOORD(0, 0), ICOORD(11, 20)), false, true},  // 0.55 x-heights wide.
      {TBOX(ICOORD(0, 0), ICOORD(9, 20)), true, false},   // 9/20 is below 0.48.
      {TBOX(ICOORD(0, 0), ICOORD(10, 20)), false, false}, // 10/20 is above 0.48.
      {TBOX(), true, false},                              // Empty: width 0.
  };
  // Both tests run on each box because a box may be neither narrow nor wide, as the 10 by 20 one
  // shows.
  for (const Case &c : cases) {
    EXPECT_EQ(textord.narrow_blob(row.get(), c.box), c.narrow) << c.box.width();
    EXPECT_EQ(textord.wide_blob(row.get(), c.box), c.wide) << c.box.width();
  }
  // A comma below the middle line and a full letter.
  EXPECT_TRUE(textord.suspected_punct_blob(row.get(), TBOX(ICOORD(0, -4), ICOORD(3, 6))));
  EXPECT_FALSE(textord.suspected_punct_blob(row.get(), TBOX(ICOORD(0, 0), ICOORD(10, 20))));
  // An empty box counts as punctuation as well as narrow.
  EXPECT_TRUE(textord.suspected_punct_blob(row.get(), TBOX()));
}

TEST_F(WordSpacing, ReducedBoxDropsTheOverhangAndIsCached) {
  std::unique_ptr<TO_ROW> row(NewRow(20.0f, 0));
  // A blob with a hook above the x-height that starts right of its body:
  // the hook overhangs the gap to its right.
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT out_it(&outlines);
  out_it.add_to_end(MakeRect(0, 0, 10, 20));
  // The hook spans y from 23 to 28, above the x-height of 20, and reaches x = 16 where the body
  // ends at 10.
  out_it.add_to_end(MakeRect(4, 23, 16, 28));
  BLOBNBOX_IT(row->blob_list()).add_to_end(OwningBox(new C_BLOB(&outlines)));
  AddRectBlob(row.get(), 20, 0, 30, 20);
  BLOBNBOX_IT it(row->blob_list());
  // The call also moves the iterator to the next blob. The right edge comes from the body, 10
  // instead of 16, while the height still includes the hook up to 28.
  TBOX first = textord.reduced_box_next(row.get(), &it);
  EXPECT_EQ(first, TBOX(ICOORD(0, 0), ICOORD(10, 28)));
  EXPECT_EQ(it.data()->bounding_box().left(), 20);
  // Moving the baseline afterwards changes nothing: the box is cached.
  row->baseline = FlatBaseline(-100);
  BLOBNBOX_IT again(row->blob_list());
  EXPECT_EQ(textord.reduced_box_next(row.get(), &again), first);
}

TEST_F(WordSpacing, BlobBelowTheBaselineKeepsItsFullBox) {
  // The baseline at 30 is above the blob's top at 20, so there is no ink for the reduced box to
  // measure.
  std::unique_ptr<TO_ROW> row(NewRow(20.0f, 30));
  AddRectBlob(row.get(), 0, 0, 10, 20);
  BLOBNBOX_IT it(row->blob_list());
  // Starting from 0 shows that the function itself writes the INT16_MAX that stands for no ink
  // found above.
  int16_t left_above = 0;
  EXPECT_TRUE(textord.reduced_box_for_blob(it.data(), row.get(), &left_above).null_box());
  EXPECT_EQ(left_above, INT16_MAX);
  // The null result is not passed on: reduced_box_next falls back to the full bounding box.
  EXPECT_EQ(textord.reduced_box_next(row.get(), &it), TBOX(ICOORD(0, 0), ICOORD(10, 20)));
}

// Rows of one word each with a 60-pixel gap (3 x-heights) at the given x.
TO_BLOCK *TableBlock(const std::vector<int> &gap_lefts) {
  // The caller owns the block, and the block holds its rows. The number of gap positions is the
  // number of rows, placed 40 pixels apart from y = 200 downwards.
  auto *block = new TO_BLOCK;
  TO_ROW_IT row_it(&block->row_list);
  int y = 200;
  for (int gap_left : gap_lefts) {
    TO_ROW *row = NewRow(20.0f, y);
    for (int x = 0; x < 300; x += 12) {
      // Letters that would start inside the gap are left out. For a gap at 120 these are the ones
      // at 120 to 168, so the open space runs from the edge of the letter at 108, which is 118, to
      // the next letter at 180. The tests query exactly this range.
      if (x >= gap_left && x < gap_left + 60) {
        continue;
      }
      AddRectBlob(row, x, y, x + 10, y + 20);
    }
    row_it.add_to_end(row);
    y -= 40;
  }
  return block;
}

TEST_F(WordSpacing, GapMapFindsColumnsThroughMostRows) {
  std::unique_ptr<TO_BLOCK> table(TableBlock({120, 120, 120}));
  GAPMAP map(table.get());
  EXPECT_TRUE(map.has_table_gaps);
  TO_ROW *row = TO_ROW_IT(&table->row_list).data();
  // The range 118 to 180 is 63 pixels wide, below the width limit of 3.5 x 20 = 70, so the answer
  // has to come from the map.
  EXPECT_TRUE(textord.ignore_big_gap(row, 300, &map, 118, 180));

  // The same gap in one row of three is an ordinary gap.
  std::unique_ptr<TO_BLOCK> single(TableBlock({120, 240, 0}));
  GAPMAP single_map(single.get());
  TO_ROW *first = TO_ROW_IT(&single->row_list).data();
  EXPECT_FALSE(textord.ignore_big_gap(first, 300, &single_map, 118, 180));
  // A gap wider than 3.5 x-heights never counts.
  EXPECT_TRUE(textord.ignore_big_gap(first, 300, &single_map, 0, 80));
}

TEST_F(WordSpacing, GapMapOfFewRowsOrTinyRowsIsEmpty) {
  // The gaps line up here, but two rows are too few to count as a table.
  std::unique_ptr<TO_BLOCK> two(TableBlock({120, 120}));
  GAPMAP map(two.get());
  EXPECT_FALSE(map.has_table_gaps);
  // The query must also work when no map was built, and then reports no gap.
  EXPECT_FALSE(map.table_gap(118, 180));
  // Rows a pixel high give a bucket width of 0: no map, no division.
  std::unique_ptr<TO_BLOCK> tiny(TableBlock({120, 120, 120}));
  TO_ROW_IT row_it(&tiny->row_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    // The height has to be lowered before the map is built, because the constructor derives its
    // bucket width from it.
    row_it.data()->xheight = 0.4f;
  }
  GAPMAP tiny_map(tiny.get());
  EXPECT_FALSE(tiny_map.has_table_gaps);
  EXPECT_FALSE(tiny_map.table_gap(118, 180));
}

TEST_F(WordSpacing, IgnoreBigGapsParameterSettings) {
  // Two rows give a map without table gaps, so the answers below depend on the parameter alone.
  std::unique_ptr<TO_BLOCK> two(TableBlock({120, 120}));
  GAPMAP map(two.get());
  TO_ROW *row = TO_ROW_IT(&two->row_list).data();
  // The parameter counts x-heights: 1000 puts the limit at 20000 pixels, far above the gap asked
  // for.
  textord.tosp_ignore_big_gaps = 1000;
  EXPECT_FALSE(textord.ignore_big_gap(row, 300, &map, 0, 200));
  // Two x-heights give a limit of 40 pixels. Both ends of the range belong to the gap, so 0 to 40
  // is 41 pixels wide.
  textord.tosp_ignore_big_gaps = 2;
  EXPECT_TRUE(textord.ignore_big_gap(row, 300, &map, 0, 40));  // 41 > 40.
  EXPECT_FALSE(textord.ignore_big_gap(row, 300, &map, 0, 39)); // 40 is not.
  textord.tosp_ignore_big_gaps = -1;
}

// Spacing statistics and word cutting of a block of one row.
struct OneRowBlock {
  // The row passes to the block and the block to the list, so callers must not free the row. The
  // plain pointer stays valid while this object lives.
  explicit OneRowBlock(TO_ROW *row) {
    auto *block = new TO_BLOCK;
    // The block has its own x-height, which is set to match the 20 of the rows used here.
    block->xheight = 20.0f;
    TO_ROW_IT(&block->row_list).add_to_end(row);
    TO_BLOCK_IT(&blocks).add_to_end(block);
    this->row = row;
  }
  TO_BLOCK_LIST blocks;
  TO_ROW *row;
};

// Returns the number of blanks before each word in reading order; the first entry belongs to the
// start of the row.
std::vector<int> Blanks(ROW *row) {
  std::vector<int> blanks;
  WERD_IT word_it(row->word_list());
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    blanks.push_back(word_it.data()->blanks());
  }
  return blanks;
}

TEST_F(WordSpacing, ProportionalRowWithOneTwoAndWiderSpaces) {
  // Eleven gaps make twelve words. With a space of about 12 pixels, gaps of 12, 24 and 48 become
  // 1, 2 and 4 blanks.
  OneRowBlock page(WordRow({12, 12, 24, 12, 48, 12, 12, 24, 12, 12, 12}));
  // This must come before the cutting, because it fills in the kern, space and threshold values
  // that make_prop_words reads.
  textord.to_spacing(ICOORD(1000, 1000), &page.blocks);
  TO_ROW *row = page.row;
  // The letters are 2 pixels apart and the common word gap is 12. The ranges leave room for
  // smoothing in the statistics but keep the threshold between the two.
  EXPECT_GE(row->kern_size, 2.0f);
  EXPECT_LT(row->kern_size, 3.0f);
  EXPECT_GT(row->space_size, 11.0f);
  EXPECT_LT(row->space_size, 13.5f);
  EXPECT_GT(row->space_threshold, 2);
  EXPECT_LT(row->space_threshold, 12);
  // The limits must enclose the threshold: gaps from min_space up are certain spaces, and gaps up
  // to max_nonspace are certain kerns.
  EXPECT_GT(row->min_space, row->space_threshold);
  EXPECT_LE(row->max_nonspace, row->space_threshold);
  std::unique_ptr<ROW> words(textord.make_prop_words(row, FCOORD(1.0f, 0.0f)));
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(Blanks(words.get()), (std::vector<int>{0, 1, 1, 2, 1, 4, 1, 1, 2, 1, 1, 1}));
  WERD_IT word_it(words->word_list());
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    WERD *word = word_it.data();
    EXPECT_EQ(word->cblob_list()->length(), 4);
    // Gaps of 2 and of 12 or more are far from the threshold, so no word may be marked as
    // doubtful.
    EXPECT_FALSE(word->flag(W_FUZZY_SP));
    EXPECT_FALSE(word->flag(W_FUZZY_NON));
    // Comparing with the position in the list checks both that the end words have their flag and
    // that the inner words lack it.
    EXPECT_EQ(word->flag(W_BOL), word_it.at_first());
    EXPECT_EQ(word->flag(W_EOL), word_it.at_last());
  }
  // The boxes gave their blobs to the words.
  BLOBNBOX_IT box_it(row->blob_list());
  // The boxes stay in the row but hold no blob any more, so code that uses the row after the
  // cutting must expect null here.
  EXPECT_EQ(box_it.data()->cblob(), nullptr);
}

TEST_F(WordSpacing, RenderedProportionalTextIsCutAtItsSpaces) {
  // One, two and three spaces of the font: 14, 26 and 38 pixels.
  TextPage page({"we saw the  dogs run to   the old barn"}, 10, 0, 2);
  TO_ROW *row = TO_ROW_IT(&page.first_block()->row_list).data();
  // The decision is set by hand because this test runs no pitch detection; to_spacing needs it in
  // place.
  row->pitch_decision = PD_DEFINITE_PROP;
  textord.to_spacing(ICOORD(2000, 2000), &page.blocks);
  std::unique_ptr<ROW> words(textord.make_prop_words(row, FCOORD(1.0f, 0.0f)));
  ASSERT_NE(words, nullptr);
  // Each extra space adds 12 pixels, and the double and triple spaces of the text must come back
  // as 2 and 3 blanks.
  EXPECT_EQ(Blanks(words.get()), (std::vector<int>{0, 1, 1, 2, 1, 1, 3, 1, 1})) << row->space_size;
}

TEST_F(WordSpacing, SingleBlobRowIsOneWord) {
  TO_ROW *row = NewRow(20.0f, 0);
  // One blob leaves no gap to take statistics from, yet the row must still give a word.
  AddRectBlob(row, 0, 0, 10, 20);
  row->pitch_decision = PD_DEFINITE_PROP;
  OneRowBlock page(row);
  textord.to_spacing(ICOORD(1000, 1000), &page.blocks);
  std::unique_ptr<ROW> words(textord.make_prop_words(row, FCOORD(1.0f, 0.0f)));
  ASSERT_EQ(words->word_list()->length(), 1);
  WERD *word = WERD_IT(words->word_list()).data();
  // The word is first and last at once, so it carries both flags.
  EXPECT_TRUE(word->flag(W_BOL));
  EXPECT_TRUE(word->flag(W_EOL));
  EXPECT_EQ(word->blanks(), 0);
}

TEST_F(WordSpacing, EmptyRowMakesNoWords) {
  std::unique_ptr<TO_ROW> row(NewRow(20.0f, 0));
  // Both methods report an empty row by returning null instead of a row without words, so callers
  // must test the result.
  EXPECT_EQ(textord.make_prop_words(row.get(), FCOORD(1.0f, 0.0f)), nullptr);
  EXPECT_EQ(textord.make_blob_words(row.get(), FCOORD(1.0f, 0.0f)), nullptr);
}

TEST_F(WordSpacing, FixedPitchRowsKeepTheirSpacing) {
  TO_ROW *row = WordRow({12, 24});
  row->pitch_decision = PD_CORRECTED_FIXED;
  // These values are stand-alone settings that do not fit the row's real gaps of 2, 12 and 24, so
  // a new calculation would show.
  row->space_size = 13.0f;
  row->kern_size = 3.25f;
  row->space_threshold = 6;
  OneRowBlock page(row);
  textord.to_spacing(ICOORD(1000, 1000), &page.blocks);
  // Exact comparison is right here because the values must come through untouched.
  EXPECT_EQ(row->space_size, 13.0f);
  EXPECT_EQ(row->kern_size, 3.25f);
  EXPECT_EQ(row->space_threshold, 6);
}

TEST_F(WordSpacing, BlobWordsMakeOneWordPerBlob) {
  // Three words of four letters are twelve blobs, and the gaps between them play no part in the
  // cutting. The spacing step is not run first.
  std::unique_ptr<TO_ROW> row(WordRow({12, 24}));
  std::unique_ptr<ROW> words(textord.make_blob_words(row.get(), FCOORD(1.0f, 0.0f)));
  ASSERT_EQ(words->word_list()->length(), 12);
  WERD_IT word_it(words->word_list());
  EXPECT_TRUE(word_it.data()->flag(W_BOL));
  word_it.move_to_last();
  EXPECT_TRUE(word_it.data()->flag(W_EOL));
  // A word after the first gets one blank, even where the gap in the row is just 2 pixels.
  EXPECT_EQ(word_it.data()->blanks(), 1);
}

// The break decision alone, on a row with given spacing values.
class WordBreak : public WordSpacing {
 protected:
  // These values divide the gaps into zones: up to 4 a certain kern, from 9 a certain space and
  // doubtful in between, with the threshold at 6. A space of 10 makes the expected blanks easy to
  // work out.
  void SetUp() override {
    row.reset(NewRow(20.0f, 0));
    row->kern_size = 2.0f;
    row->space_size = 10.0f;
    row->space_threshold = 6;
    row->min_space = 9;
    row->max_nonspace = 4;
  }
  // Neighbour gaps as wide as the threshold keep the kern rules quiet.
  bool Break(int16_t gap, uint8_t &blanks, bool &fuzzy_sp, bool &fuzzy_non) {
    // The same letter box serves as previous, current and next blob, and the gap is passed both as
    // the real and as the reduced one, so that the width of the gap decides. The two local flags
    // start anew on each call, so no break carries over to the next.
    const TBOX letter(ICOORD(0, 0), ICOORD(10, 20));
    bool space_before = false;
    bool pending = false;
    return textord.make_a_word_break(row.get(), letter, 6, letter, gap, gap, letter, 6, blanks,
                                     fuzzy_sp, fuzzy_non, space_before, pending);
  }
  std::unique_ptr<TO_ROW> row;
};

TEST_F(WordBreak, ThresholdAndFuzzyLimits) {
  uint8_t blanks = 0;
  bool fuzzy_sp = false;
  bool fuzzy_non = false;
  // The gap has to exceed the threshold; being equal is not enough.
  EXPECT_FALSE(Break(6, blanks, fuzzy_sp, fuzzy_non)); // Equal to the threshold.
  // At exactly min_space the break is certain, so neither doubt flag is set. The gap of 9 over a
  // space of 10 rounds to one blank.
  EXPECT_TRUE(Break(9, blanks, fuzzy_sp, fuzzy_non));  // At the least certain space.
  EXPECT_FALSE(fuzzy_sp);
  EXPECT_FALSE(fuzzy_non);
  EXPECT_EQ(blanks, 1);
  EXPECT_TRUE(Break(25, blanks, fuzzy_sp, fuzzy_non));
  EXPECT_EQ(blanks, 3); // 2.5 rounds away from zero.
}

TEST_F(WordBreak, BlankCountsSaturateInBothMethods) {
  uint8_t blanks = 0;
  bool fuzzy_sp = false;
  bool fuzzy_non = false;
  // 3000 pixels over a space of 10 is 300 blanks, more than the 8-bit count can hold, so it stops
  // at 255.
  EXPECT_TRUE(Break(3000, blanks, fuzzy_sp, fuzzy_non));
  EXPECT_EQ(blanks, 255);
  // The older method once kept only the low 8 bits: 300 blanks became 44.
  ScopedSetting old_method(textord.tosp_old_to_method, true);
  EXPECT_TRUE(Break(3000, blanks, fuzzy_sp, fuzzy_non));
  EXPECT_EQ(blanks, 255);
  EXPECT_TRUE(Break(7, blanks, fuzzy_sp, fuzzy_non)); // Between threshold and min space.
  EXPECT_EQ(blanks, 1);
  EXPECT_TRUE(fuzzy_sp);
  // A gap of 5 is over max_nonspace but not over the threshold: the word is cut, but with no
  // blanks and the mark of a doubtful non-space.
  EXPECT_TRUE(Break(5, blanks, fuzzy_sp, fuzzy_non)); // Above max non-space only.
  EXPECT_EQ(blanks, 0);
  EXPECT_TRUE(fuzzy_non);
  // A gap equal to max_nonspace is a certain kern and makes no break.
  EXPECT_FALSE(Break(4, blanks, fuzzy_sp, fuzzy_non));
}

TEST_F(WordBreak, DoubtfulKernBetweenOrdinaryLettersBreaksFuzzily) {
  // Raising both limits puts gaps of 5 and 6 below the threshold but above max_nonspace, the zone
  // where the neighbouring gaps decide.
  row->space_threshold = 8;
  row->min_space = 12;
  uint8_t blanks = 0;
  bool fuzzy_sp = false;
  bool fuzzy_non = false;
  const TBOX letter(ICOORD(0, 0), ICOORD(10, 20));
  bool space_before = false;
  bool pending = false;
  // 6 >= 1.3 x max(4, 4): a break marked as a doubtful non-space.
  EXPECT_TRUE(textord.make_a_word_break(row.get(), letter, 4, letter, 6, 6, letter, 4, blanks,
                                        fuzzy_sp, fuzzy_non, space_before, pending));
  EXPECT_TRUE(fuzzy_non);
  // A 5-pixel gap needs 2.5 times the larger neighbour gap.
  EXPECT_FALSE(textord.make_a_word_break(row.get(), letter, 3, letter, 5, 5, letter, 3, blanks,
                                         fuzzy_sp, fuzzy_non, space_before, pending));
  // Here 2.5 x 2 = 5, so reaching the limit exactly is enough; with neighbours of 3 the limit was
  // 7.5 and the gap stayed unbroken.
  EXPECT_TRUE(textord.make_a_word_break(row.get(), letter, 2, letter, 5, 5, letter, 2, blanks,
                                        fuzzy_sp, fuzzy_non, space_before, pending));
}

TEST_F(WordBreak, PendingBreakIsTakenAtTheNextGap) {
  // The blanks and flags are given values that a gap of 0 would not produce, so that a change to
  // them would be noticed.
  uint8_t blanks = 7;
  bool fuzzy_sp = true;
  bool fuzzy_non = false;
  bool space_before = false;
  bool pending = true;
  const TBOX letter(ICOORD(0, 0), ICOORD(10, 20));
  // A gap of 0 gives no reason to break, so the result comes from the pending flag alone.
  EXPECT_TRUE(textord.make_a_word_break(row.get(), letter, 2, letter, 0, 0, letter, 2, blanks,
                                        fuzzy_sp, fuzzy_non, space_before, pending));
  // The flag must be cleared, or the following gap would break as well.
  EXPECT_FALSE(pending);
  EXPECT_EQ(blanks, 7);
  EXPECT_TRUE(fuzzy_sp);
}

TEST_F(WordSpacing, MemberParametersRegisterAndLeave) {
  const size_t before = engine.params()->double_params.size();
  {
    // The inner scope ends the second object's life while the engine lives on. Its parameters must
    // leave the registry then, or the engine would keep pointers to destroyed members.
    Textord second(&engine);
    EXPECT_GT(engine.params()->double_params.size(), before);
    EXPECT_EQ(second.tosp_rep_space, 1.6);
  }
  // The fixture's own Textord was counted in the first size, so its parameters must still be
  // registered.
  EXPECT_EQ(engine.params()->double_params.size(), before);
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

// Settings at zero or at extremes must not divide by zero, overflow or
// loop: the whole pitch and spacing path runs under each of them.
TEST(ExtremeSettings, PitchAndSpacingSurvive) {
  // Values are kept as double for both kinds of parameter; for a bool, anything other than zero
  // means true.
  struct Setting {
    const char *name;
    double value;
  } settings[] = {
      {"tosp_old_sp_kn_th_factor", 0.0}, {"tosp_min_sane_kn_sp", 0.0},
      {"tosp_table_kn_sp_ratio", 1e300}, {"tosp_fuzzy_space_factor", -1e300},
      {"tosp_threshold_bias1", 1e30},    {"tosp_old_to_method", 1.0},
  };
  // These parameters are global rather than members of a Textord, so they are reached by pointer
  // and must be put back after use.
  struct GlobalSetting {
    DoubleParam *param;
    double value;
  } globals[] = {
      {&textord_projection_scale, 0.0},
      {&textord_words_default_minspace, 1e300},
      {&textord_wordstats_smooth_factor, 1e300},
      {&pitsync_joined_edge, -5.0},
  };
  for (const Setting &setting : settings) {
    // A new engine for each pass limits the extreme value to that pass.
    CCStruct engine;
    Textord textord(&engine);
    for (DoubleParam *param : engine.params()->double_params) {
      // Member parameters are found by their registered name, so the spelling in the table must
      // match exactly. The name is looked for among the doubles first and then among the bools.
      if (strcmp(param->name_str(), setting.name) == 0) {
        param->set_value(setting.value);
      }
    }
    for (BoolParam *param : engine.params()->bool_params) {
      if (strcmp(param->name_str(), setting.name) == 0) {
        param->set_value(setting.value != 0);
      }
    }
    TextPage page({"we saw the  dogs run to   the old barn", "one more row of words here"}, 10, 0,
                  2);
    // Pitch detection runs before the spacing, as the later step depends on the pitch decision.
    compute_fixed_pitch(ICOORD(2000, 2000), &page.blocks, 0.0f, FCOORD(0.0f, -1.0f), false);
    TO_ROW_IT row_it(&page.first_block()->row_list);
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      // Whatever the detection decided is overwritten, so that both rows pass through the
      // proportional spacing and word cutting under test.
      row_it.data()->pitch_decision = PD_DEFINITE_PROP;
    }
    textord.to_spacing(ICOORD(2000, 2000), &page.blocks);
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      std::unique_ptr<ROW> words(textord.make_prop_words(row_it.data(), FCOORD(1.0f, 0.0f)));
      // The setting's name is added to the message because one test body covers the whole table.
      ASSERT_NE(words, nullptr) << setting.name;
      EXPECT_GT(words->word_list()->length(), 0) << setting.name;
    }
  }
  for (const GlobalSetting &setting : globals) {
    // The old value comes back at the end of each pass, so the extremes are tried one at a time
    // and do not reach other tests.
    ScopedSetting global(*setting.param, setting.value);
    // The wide range is combined with each global extreme to stretch the pitch search further.
    ScopedSetting pitch_range(textord_pitch_range, 1000);
    TextPage page({"words set out on an old typewriter keep one pitch"}, 10, 30, 0);
    // Nothing is compared afterwards: the check is that the call returns without a crash or an
    // endless loop.
    compute_fixed_pitch(ICOORD(2000, 2000), &page.blocks, 0.0f, FCOORD(0.0f, -1.0f), false);
  }
}

} // namespace
} // namespace zorvangel
