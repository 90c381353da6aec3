// The fixed-pitch decision on rendered rows, the block and row votes, and
// the segmenters' edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fixed_pitch.h"
#include "ocrblock.h"
#include "pitch_params.h"
#include "pitch_sync.h"
#include "polyblk.h"
#include "row_fixture.h"
#include "scoped_setting.h"

namespace zorvangel {
namespace {

const std::vector<std::string> kLines = {
    "now the fast brown dog saw an old cat run by the yard",
    "we all went to the park as the sun set over the bay",
    "a good day to make some notes on the old ways of work",
    "the red fox ran far from the dogs and the hunters too",
    "words set out as on an old typewriter keep one pitch",
    "so each letter takes one cell of the same fixed width",
};

bool IsFixed(int32_t decision) {
  return decision == PD_DEFINITE_FIXED || decision == PD_CORRECTED_FIXED;
}

TEST(FixedPitchDecision, MonospacedRowsAreFixedAndCutIntoCells) {
  const int cell = 30;
  TextPage page(kLines, 10, cell, 0);
  compute_fixed_pitch(ICOORD(2000, 2000), &page.blocks, 0.0f, FCOORD(0.0f, -1.0f), true);
  TO_BLOCK *block = page.first_block();
  TO_ROW_IT row_it(&block->row_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    EXPECT_TRUE(IsFixed(row->pitch_decision)) << "decision " << row->pitch_decision;
    EXPECT_NEAR(row->fixed_pitch, cell, 1.0f);
    // The cells run at the pitch, one cut per character or space.
    ASSERT_GT(row->char_cells.length(), 40);
    ICOORDELT_IT cell_it(&row->char_cells);
    int prev = cell_it.data()->x();
    int near_pitch = 0;
    int total = 0;
    for (cell_it.forward(); !cell_it.at_first(); cell_it.forward()) {
      int width = cell_it.data()->x() - prev;
      prev = cell_it.data()->x();
      ++total;
      if (std::abs(width - cell) <= 2) {
        ++near_pitch;
      }
    }
    EXPECT_GT(near_pitch, total * 9 / 10);
    EXPECT_EQ(row->space_size, row->fixed_pitch);
    EXPECT_EQ(row->min_space, static_cast<int32_t>(row->fixed_pitch * 0.6));
  }
  EXPECT_TRUE(block->pitch_decision == PD_DEFINITE_FIXED ||
              block->pitch_decision == PD_MAYBE_FIXED);
}

TEST(FixedPitchDecision, ProportionalRowsAreProportional) {
  TextPage page(kLines, 6, 0, 1);
  compute_fixed_pitch(ICOORD(2000, 2000), &page.blocks, 0.0f, FCOORD(0.0f, -1.0f), true);
  TO_ROW_IT row_it(&page.first_block()->row_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    EXPECT_TRUE(is_prop_decision(row->pitch_decision)) << "decision " << row->pitch_decision;
    EXPECT_EQ(row->fixed_pitch, 0.0f);
    EXPECT_TRUE(row->char_cells.empty());
  }
}

TEST(FixedPitchDecision, AllPropParameterMakesEveryRowProportional) {
  TextPage page(kLines, 10, 30, 0);
  {
    ScopedSetting all_prop(textord_all_prop, true);
    compute_fixed_pitch(ICOORD(2000, 2000), &page.blocks, 0.0f, FCOORD(0.0f, -1.0f), true);
  }
  TO_ROW_IT row_it(&page.first_block()->row_list);
  int definite = 0;
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    EXPECT_TRUE(is_prop_decision(row_it.data()->pitch_decision));
    definite += row_it.data()->pitch_decision == PD_DEFINITE_PROP;
    EXPECT_EQ(row_it.data()->fixed_pitch, 0.0f);
    EXPECT_TRUE(row_it.data()->char_cells.empty());
  }
  // Every row whose pitch was measured is judged proportional at once.
  EXPECT_GT(definite, 0);
}

// Rows without blobs, given decisions, for the voting rules alone.
struct VoteBlock {
  explicit VoteBlock(const std::vector<int32_t> &decisions, float pitch = 13.0f)
      : block(AddBlock(decisions, pitch)) {}
  // Another block of the page after the ones there, rows of the same size.
  TO_BLOCK *AddBlock(const std::vector<int32_t> &decisions, float pitch) {
    auto *added = new TO_BLOCK;
    added->xheight = 20.0f;
    TO_ROW_IT row_it(&added->row_list);
    for (int32_t decision : decisions) {
      TO_ROW *row = NewRow(20.0f, 0);
      row->pitch_decision = decision;
      row->fixed_pitch = decision == PD_DEFINITE_PROP ? 0.0f : pitch;
      row_it.add_to_end(row);
    }
    TO_BLOCK_IT(&blocks).add_to_end(added);
    return added;
  }
  TO_BLOCK_LIST blocks;
  TO_BLOCK *block;
};

TEST(FixedPitchDecision, BlockVoteNeedsVetoPowerMajority) {
  struct Case {
    int fixed;
    int prop;
    int32_t expected;
  } cases[] = {
      {5, 1, PD_UNDECIDED},      // 1 x 5 < 5 fails both ways.
      {6, 1, PD_DEFINITE_FIXED}, // 1 x 5 < 6.
      {1, 6, PD_DEFINITE_PROP},
      {0, 0, PD_UNDECIDED},
  };
  for (const Case &c : cases) {
    std::vector<int32_t> decisions(c.fixed, PD_DEFINITE_FIXED);
    decisions.insert(decisions.end(), c.prop, PD_DEFINITE_PROP);
    VoteBlock vote(decisions);
    // Rows without a pitch are not classified again; only the vote runs.
    TO_ROW_IT row_it(&vote.block->row_list);
    for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
      row_it.data()->fixed_pitch = 0.0f;
    }
    try_rows_fixed(vote.block, 1, false);
    EXPECT_EQ(vote.block->pitch_decision, c.expected) << c.fixed << " fixed, " << c.prop;
  }
}

TEST(FixedPitchDecision, CorrectedFixedRowGetsSizesFromItsPitch) {
  VoteBlock vote(std::vector<int32_t>(6, PD_MAYBE_FIXED), 13.0f);
  TO_ROW *row = TO_ROW_IT(&vote.block->row_list).data();
  fix_row_pitch(row, vote.block, &vote.blocks, 1, 1);
  EXPECT_EQ(row->pitch_decision, PD_CORRECTED_FIXED);
  // The median of six samples in bucket 13 lies in the bucket's middle.
  EXPECT_EQ(row->fixed_pitch, 13.5f);
  EXPECT_EQ(row->space_size, 13.5f);
  EXPECT_EQ(row->kern_size, 3.375f);
  EXPECT_EQ(row->min_space, 8);
  EXPECT_EQ(row->max_nonspace, 5);
  EXPECT_EQ(row->space_threshold, 6);
}

TEST(FixedPitchDecision, VotesOfExactlyVetoPowerDoNotFix) {
  // Five like rows of one vote each: b = 5 is not above the veto power.
  VoteBlock vote(std::vector<int32_t>(5, PD_MAYBE_FIXED));
  TO_ROW *row = TO_ROW_IT(&vote.block->row_list).data();
  fix_row_pitch(row, vote.block, &vote.blocks, 1, 1);
  EXPECT_EQ(row->pitch_decision, PD_CORRECTED_PROP);
  EXPECT_EQ(row->fixed_pitch, 0.0f);
}

TEST(FixedPitchDecision, VotesSettleOnlyRowsNotMeasuredProportional) {
  // Typewriter lines of pitch 24 in a block of their own, a paragraph of rows
  // of the same size and pitch 22 in the next; the first row of the paragraph
  // is settled by votes. The pitch expected is the one of the block whose
  // votes fix the row, or 0 for a proportional row.
  const int32_t kMP = PD_MAYBE_PROP;
  const int32_t kMF = PD_MAYBE_FIXED;
  struct Case {
    const char *what;
    std::vector<int32_t> paragraph;
    float pitch;
  } cases[] = {
      {"measured proportional, block against", {kMP, kMP}, 0.0f},
      {"measured proportional, block balanced", {kMP, kMF}, 0.0f},
      {"undecided, block against", {PD_UNDECIDED, kMP}, 24.0f},
      {"measured fixed, block against", {kMF, kMP, kMP}, 24.0f},
      {"measured proportional, own block fixed", {kMP, kMF, kMF, kMF, kMF, kMF, kMF, kMF}, 0.0f},
      {"undecided, own block fixed", {PD_UNDECIDED, kMF, kMF, kMF, kMF, kMF, kMF}, 22.0f},
      {"measured fixed, own block fixed", {kMF, kMF, kMF, kMF, kMF, kMF}, 22.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    VoteBlock page(std::vector<int32_t>(3, PD_DEFINITE_FIXED), 24.0f);
    TO_BLOCK *paragraph = page.AddBlock(c.paragraph, 22.0f);
    TO_ROW *row = TO_ROW_IT(&paragraph->row_list).data();
    fix_row_pitch(row, paragraph, &page.blocks, 1, 2);
    if (c.pitch > 0) {
      EXPECT_EQ(row->pitch_decision, PD_CORRECTED_FIXED);
      EXPECT_NEAR(row->fixed_pitch, c.pitch, 1.0f); // the median lies within its cell
    } else {
      EXPECT_EQ(row->pitch_decision, PD_CORRECTED_PROP);
      EXPECT_EQ(row->fixed_pitch, 0.0f);
      EXPECT_TRUE(row->char_cells.empty());
    }
  }
}

TEST(FixedPitchDecision, SmallPitchIsRaisedToTheLeastXHeight) {
  VoteBlock vote(std::vector<int32_t>(6, PD_MAYBE_FIXED), 6.0f);
  TO_ROW *row = TO_ROW_IT(&vote.block->row_list).data();
  fix_row_pitch(row, vote.block, &vote.blocks, 1, 1);
  EXPECT_EQ(row->pitch_decision, PD_CORRECTED_FIXED);
  EXPECT_EQ(row->fixed_pitch, 10.0f);
}

TEST(RowPitch, WordWidthParameterOfZeroDoesNotBreakTheEstimate) {
  TextPage page(kLines, 6, 22, 0);
  {
    ScopedSetting maxspace(textord_words_maxspace, 0.0);
    compute_fixed_pitch(ICOORD(2000, 2000), &page.blocks, 0.0f, FCOORD(0.0f, -1.0f), true);
  }
  TO_ROW_IT row_it(&page.first_block()->row_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    EXPECT_NE(row_it.data()->pitch_decision, PD_UNDECIDED);
  }
}

TEST(PitchSync, EmptyProjectionStillGivesAPath) {
  STATS projection(0, 99);
  FPSEGPT_LIST seg_list;
  int16_t occupation = 0;
  check_pitch_sync3(0, 99, 0, 10, 2, &projection, 4.0f, occupation, &seg_list, 0, 0);
  EXPECT_FALSE(seg_list.empty());
}

TEST(PitchSync, TinyPitchIsTreatedAsThree) {
  // Ink every fourth column; a pitch of 1 would cut every column.
  STATS projection(0, 60);
  for (int x = 0; x <= 60; ++x) {
    if (x % 4 != 0) {
      projection.add(x, 5);
    }
  }
  FPSEGPT_LIST seg_list;
  int16_t occupation = 0;
  check_pitch_sync3(0, 60, 0, 1, 2, &projection, 4.0f, occupation, &seg_list, 0, 0);
  FPSEGPT_IT seg_it(&seg_list);
  int prev = seg_it.data()->x;
  for (seg_it.forward(); !seg_it.at_first(); seg_it.forward()) {
    EXPECT_EQ(seg_it.data()->x - prev, 3);
    prev = seg_it.data()->x;
  }
}

TEST(PitchSync, CutsFallInTheGapsOfARegularProjection) {
  // Characters of 8 columns with 2 empty columns between them: pitch 10.
  STATS projection(0, 109);
  for (int x = 0; x < 100; ++x) {
    if (x % 10 < 8) {
      projection.add(x, 6);
    }
  }
  FPSEGPT_LIST seg_list;
  int16_t occupation = 0;
  double rating =
      check_pitch_sync3(0, 109, 0, 10, 2, &projection, 4.0f, occupation, &seg_list, 0, 0);
  EXPECT_GE(rating, 0.0);
  FPSEGPT_IT seg_it(&seg_list);
  for (seg_it.mark_cycle_pt(); !seg_it.cycled_list(); seg_it.forward()) {
    const int x = seg_it.data()->x;
    if (x > 0 && x < 98) {
      EXPECT_GE(x % 10, 8) << "cut through ink at " << x;
    }
    EXPECT_FALSE(seg_it.data()->faked);
  }
}

TEST(PitchSync, InkColumnsCountTheMismatchesOfTheColumnWalk) {
  // The balance of a cell is the number of column pairs, walking in from
  // both ends, where one holds ink and the other not; the bit form must
  // give the walk's count for every cell, short or longer than a word.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pile(0, 4);
  for (int zero_count : {0, 2}) {
    STATS projection(-20, 300);
    for (int x = -20; x <= 300; ++x) {
      projection.add(x, pile(rng));
    }
    // Columns off the projection's range read as its end buckets.
    const int first = -30;
    const int count = 345;
    InkColumns ink(&projection, static_cast<int16_t>(zero_count), first, count);
    auto inked = [&](int x) { return projection.pile_count(x) > zero_count; };
    for (int left = first; left < first + count; left += 3) {
      for (int right = left - 2; right < first + count; ++right) {
        if (right < first) {
          continue;
        }
        int walk = 0;
        for (int l = left, r = right; l < r; ++l, --r) {
          walk += inked(l) != inked(r) ? 1 : 0;
        }
        ASSERT_EQ(ink.Mismatches(left, right), walk) << left << ".." << right;
      }
    }
  }
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

TEST(RepeatedChars, LeaderRunsBecomeWordsWhereverTheyStand) {
  struct Case {
    int letters_before; // Letters before the run of leader dots.
    bool bol;
  } cases[] = {{0, true}, {3, false}};
  for (const Case &c : cases) {
    VoteBlock vote({PD_UNDECIDED});
    TO_ROW *row = TO_ROW_IT(&vote.block->row_list).data();
    int x = 0;
    for (int i = 0; i < c.letters_before; ++i, x += 12) {
      AddRectBlob(row, x, 0, x + 10, 20);
    }
    BLOBNBOX_IT box_it(row->blob_list());
    for (int i = 0; i < 6; ++i, x += 6) {
      box_it.add_to_end(OwningBox(MakeRectBlob(x, 0, x + 3, 3)));
      box_it.move_to_last();
      box_it.data()->set_flow(BTFT_LEADER);
    }
    for (int i = 0; i < 3; ++i, x += 12) {
      AddRectBlob(row, x, 0, x + 10, 20);
    }
    find_repeated_chars(vote.block, false);
    ASSERT_EQ(row->rep_words()->length(), 1) << c.letters_before;
    WERD *word = WERD_IT(row->rep_words()).data();
    EXPECT_TRUE(word->flag(W_REP_CHAR));
    EXPECT_TRUE(word->flag(W_DONT_CHOP));
    EXPECT_EQ(word->flag(W_BOL), c.bol);
    EXPECT_EQ(word->cblob_list()->length(), 6);
    EXPECT_EQ(row->blob_list()->length(), c.letters_before + 3);
  }
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

TEST(FixedPitchDecision, RowsOfAnImageBlockAreProportionalAndNotVotedOn) {
  TextPage page(kLines, 10, 30, 0);
  BLOCK image_block("", true, 0, 0, 0, 0, 2000, 2000);
  image_block.pdblk.set_poly_block(
      new POLY_BLOCK(TBOX(ICOORD(0, 0), ICOORD(2000, 2000)), PBT_FLOWING_IMAGE));
  page.first_block()->block = &image_block;
  compute_fixed_pitch(ICOORD(2000, 2000), &page.blocks, 0.0f, FCOORD(0.0f, -1.0f), true);
  TO_ROW_IT row_it(&page.first_block()->row_list);
  for (row_it.mark_cycle_pt(); !row_it.cycled_list(); row_it.forward()) {
    TO_ROW *row = row_it.data();
    // Classified at once, and never corrected by votes: the measured pitch
    // stays.
    EXPECT_EQ(row->pitch_decision, PD_DEFINITE_PROP);
    EXPECT_GT(row->fixed_pitch, 0.0f);
    EXPECT_TRUE(row->rep_words()->empty());
  }
  page.first_block()->block = nullptr;
}

} // namespace
} // namespace zorvangel
