// The CJK fixed-pitch model: rows of square glyph stand-ins in equal cells,
// broken and narrow glyphs, proportional rows and the page-level estimate.
#include <allheaders.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ccstruct.h"
#include "cjkpitch.h"
#include "fixed_pitch.h"
#include "ocrblock.h"
#include "row_fixture.h"
#include "textord.h"
#include "wordseg.h"

namespace zorvangel {
namespace {

// A glyph stand-in of a row: its left edge and width; 24 high.
struct Glyph {
  int left;
  int width;
};

// Square glyphs of side 24 in cells of the given pitch; a cell listed in
// broken holds two halves 10 wide with a gap of 4, a cell listed in narrow
// a glyph 8 wide at its centre.
std::vector<Glyph> CellGlyphs(int cells, int pitch, const std::vector<int> &broken = {},
                              const std::vector<int> &narrow = {}) {
  std::vector<Glyph> glyphs;
  for (int i = 0; i < cells; ++i) {
    const int left = 10 + i * pitch + (pitch - 24) / 2;
    if (std::find(broken.begin(), broken.end(), i) != broken.end()) {
      glyphs.push_back({left, 10});
      glyphs.push_back({left + 14, 10});
    } else if (std::find(narrow.begin(), narrow.end(), i) != narrow.end()) {
      glyphs.push_back({left + 8, 8});
    } else {
      glyphs.push_back({left, 24});
    }
  }
  return glyphs;
}

// A row of the glyphs drawn as ink and traced, lifted by lift; x-height 24.
TO_ROW *GlyphRow(const std::vector<Glyph> &glyphs, int lift = 0) {
  int width = 20;
  for (const Glyph &g : glyphs)
    width = std::max(width, g.left + g.width + 20);
  PIX *pix = pixCreate(width, 34, 1);
  for (const Glyph &g : glyphs)
    pixRasterop(pix, g.left, 5, g.width, 24, PIX_SET, nullptr, 0, 0);
  TO_ROW *row = NewRow(24.0f, 5 + lift);
  BLOBNBOX_IT box_it(row->blob_list());
  for (C_BLOB *blob : BlobsFromPix(pix, lift))
    box_it.add_to_end(OwningBox(blob));
  pixDestroy(&pix);
  return row;
}

// A block of rows, top row first.
struct Page {
  explicit Page(const std::vector<std::vector<Glyph>> &rows) {
    block = new TO_BLOCK(new BLOCK("", true, 0, 0, 0, 0, 2000, 60 * rows.size() + 60));
    block->xheight = 24.0f;
    TO_ROW_IT row_it(&block->row_list);
    for (size_t i = 0; i < rows.size(); ++i) {
      row_it.add_to_end(GlyphRow(rows[i], static_cast<int>(rows.size() - i) * 60));
    }
    TO_BLOCK_IT(&blocks).add_to_end(block);
    BLOCK_IT(&real_blocks).add_to_end(block->block);
  }
  TO_ROW *row(int index) {
    TO_ROW_IT it(&block->row_list);
    for (int i = 0; i < index; ++i)
      it.forward();
    return it.data();
  }
  std::vector<int> cells(int index) {
    std::vector<int> xs;
    ICOORDELT_IT it(&row(index)->char_cells);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward())
      xs.push_back(it.data()->x());
    return xs;
  }
  TO_BLOCK *block;
  TO_BLOCK_LIST blocks;
  BLOCK_LIST real_blocks;
};

TEST(RankSample, QuantilesInterpolateBetweenSortedValues) {
  RankSample empty;
  EXPECT_EQ(empty.quantile(0.5), 0.0);
  EXPECT_EQ(empty.minimum(), 0.0f);
  RankSample one;
  one.add(7.0f);
  EXPECT_EQ(one.quantile(0.125), 7.0);
  EXPECT_EQ(one.quantile(0.875), 7.0);
  RankSample five;
  for (float v : {5.0f, 1.0f, 4.0f, 2.0f, 3.0f})
    five.add(v);
  EXPECT_DOUBLE_EQ(five.median(), 3.0);
  EXPECT_DOUBLE_EQ(five.quantile(0.125), 1.5);
  EXPECT_DOUBLE_EQ(five.quantile(0.875), 4.5);
  EXPECT_EQ(five.minimum(), 1.0f);
  // Adding after a query sorts again.
  five.add(0.0f);
  EXPECT_EQ(five.minimum(), 0.0f);
  five.clear();
  EXPECT_TRUE(five.empty());
}

TEST(LocalCorrelation, EstimatesFromNearSamplesOrAllOfThem) {
  LocalCorrelation empty;
  empty.Sort();
  EXPECT_EQ(empty.EstimateAt(10.0f), 0.0f);
  LocalCorrelation c;
  c.AddSample(20.0f, 30.0f, 3);
  c.AddSample(10.0f, 20.0f, 1);
  c.Sort();
  // Only the sample at 10 lies within a tenth of 10.
  EXPECT_FLOAT_EQ(c.EstimateAt(10.0f), 20.0f);
  // None near 15: the weighted ratios of both, scaled to 15.
  EXPECT_FLOAT_EQ(c.EstimateAt(15.0f), (1 * 15 * 2.0f + 3 * 15 * 1.5f) / 4);
  LocalCorrelation weightless;
  weightless.AddSample(10.0f, 20.0f, 0);
  weightless.Sort();
  EXPECT_EQ(weightless.EstimateAt(10.0f), 0.0f);
}

TEST(FPRow, OverlappingBlobsBecomeOneCharacterAndJoinedOrLeadersNone) {
  // Boxes overlapping by 2 pixels merge; by 1 pixel of 24 they do not.
  std::unique_ptr<TO_ROW> row(NewRow(24.0f, 0));
  AddRectBlob(row.get(), 0, 0, 24, 24);
  AddRectBlob(row.get(), 22, 0, 46, 24);
  AddRectBlob(row.get(), 60, 0, 84, 24);
  AddRectBlob(row.get(), 83, 0, 107, 24);
  AddRectBlob(row.get(), 120, 0, 144, 24);
  AddRectBlob(row.get(), 150, 0, 174, 24);
  BLOBNBOX_IT it(row->blob_list());
  for (int i = 0; i < 4; ++i)
    it.forward();
  it.data()->set_joined(true);
  it.forward();
  it.data()->set_flow(BTFT_LEADER);
  FPRow fp;
  fp.Init(row.get());
  EXPECT_EQ(row->pitch_decision, PD_CORRECTED_PROP);
  ASSERT_EQ(fp.num_chars(), 3);
  EXPECT_EQ(fp.character(0).num_blobs, 2);
  EXPECT_EQ(fp.character(0).body_box, TBOX(0, 0, 46, 24));
  EXPECT_EQ(fp.character(1).num_blobs, 1);
  EXPECT_EQ(fp.character(2).num_blobs, 1);
  EXPECT_FLOAT_EQ(fp.height(), 24.0f);
}

TEST(FPRow, RowsWithoutPitchesStayProportional) {
  struct Case {
    const char *name;
    int blobs;
    bool all_joined;
  };
  for (const Case &c : {Case{"no usable blobs", 3, true}, Case{"one character", 1, false}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TO_ROW> row(NewRow(24.0f, 0));
    for (int i = 0; i < c.blobs; ++i)
      AddRectBlob(row.get(), i * 30, 0, i * 30 + 24, 24);
    BLOBNBOX_IT it(row->blob_list());
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward())
      it.data()->set_joined(c.all_joined);
    FPRow fp;
    fp.Init(row.get());
    fp.Pass1Analyze();
    fp.EstimatePitch(true);
    fp.set_target_pitch(30.0f);
    EXPECT_FALSE(fp.Pass2Analyze());
    fp.MergeFragments();
    fp.FinalizeLargeChars();
    if (fp.num_chars() == 1) {
      EXPECT_TRUE(fp.character(0).is_final);
    }
    fp.OutputEstimations();
    EXPECT_EQ(fp.pitch(), 0.0f);
    EXPECT_EQ(row->pitch_decision, PD_CORRECTED_PROP);
    EXPECT_TRUE(row->char_cells.empty());
  }
}

TEST(FPRow, PitchesOfHalfTheHeightAreIgnored) {
  // Centres 12 apart with a height of 24: never sampled; 13 apart: sampled.
  for (int step : {12, 13}) {
    SCOPED_TRACE(step);
    std::unique_ptr<TO_ROW> row(NewRow(24.0f, 0));
    for (int i = 0; i < 4; ++i)
      AddRectBlob(row.get(), i * step, 0, i * step + 4, 24);
    FPRow fp;
    fp.Init(row.get());
    fp.EstimatePitch(true);
    EXPECT_EQ(fp.pitch(), step == 12 ? 0.0f : 13.0f);
  }
}

TEST(FPRow, WithoutTargetEveryCharacterIsFinalAndNeighboursBad) {
  std::unique_ptr<TO_ROW> row(GlyphRow(CellGlyphs(5, 30)));
  FPRow fp;
  fp.Init(row.get());
  fp.FinalizeLargeChars();
  ASSERT_EQ(fp.num_chars(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(fp.character(i).is_final);
    EXPECT_FALSE(fp.character(i).is_good());
  }
}

TEST(CjkFixedPitch, EqualCellRowsAreFixedWithOneCellPerCharacter) {
  Page page({CellGlyphs(12, 30), CellGlyphs(10, 30), CellGlyphs(11, 30)});
  compute_fixed_pitch_cjk(ICOORD(2000, 300), &page.blocks);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    TO_ROW *row = page.row(r);
    EXPECT_EQ(row->pitch_decision, PD_DEFINITE_FIXED);
    EXPECT_FLOAT_EQ(row->fixed_pitch, 30.0f);
    EXPECT_FLOAT_EQ(row->space_size, 30.0f);
    EXPECT_FLOAT_EQ(row->kern_size, 6.0f);
    EXPECT_FLOAT_EQ(row->body_size, 24.0f);
    // (30 + 6) / 2 and max(6, 30 / 4 + 6).
    EXPECT_EQ(row->min_space, 18);
    EXPECT_EQ(row->max_nonspace, 13);
    EXPECT_EQ(row->space_threshold, 15);
    // A boundary before the first glyph, midway between neighbours and
    // after the last.
    const std::vector<int> cells = page.cells(r);
    const int chars = r == 0 ? 12 : r == 1 ? 10 : 11;
    ASSERT_EQ(static_cast<int>(cells.size()), chars + 1);
    EXPECT_EQ(cells[0], 13);
    for (int i = 1; i < chars; ++i)
      EXPECT_EQ(cells[i], 10 + i * 30) << i;
    EXPECT_EQ(cells[chars], 13 + (chars - 1) * 30 + 24 + 1);
  }
}

TEST(CjkFixedPitch, BrokenGlyphsAreMergedIntoTheirCells) {
  Page page({CellGlyphs(12, 30, {3, 7}), CellGlyphs(12, 30, {5}), CellGlyphs(12, 30)});
  compute_fixed_pitch_cjk(ICOORD(2000, 300), &page.blocks);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(page.row(r)->pitch_decision, PD_DEFINITE_FIXED);
    EXPECT_FLOAT_EQ(page.row(r)->fixed_pitch, 30.0f);
    // The halves of a broken glyph share one cell: 12 cells, 13 edges.
    const std::vector<int> cells = page.cells(r);
    ASSERT_EQ(cells.size(), 13u);
    for (int i = 1; i < 12; ++i)
      EXPECT_EQ(cells[i], 10 + i * 30) << i;
  }
}

TEST(CjkFixedPitch, NarrowGlyphsKeepTheirCells) {
  Page page({CellGlyphs(12, 30, {}, {3, 7}), CellGlyphs(12, 30, {}, {5}), CellGlyphs(12, 30)});
  compute_fixed_pitch_cjk(ICOORD(2000, 300), &page.blocks);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    TO_ROW *row = page.row(r);
    EXPECT_FLOAT_EQ(row->fixed_pitch, 30.0f);
    EXPECT_TRUE(row->pitch_decision == PD_DEFINITE_FIXED ||
                row->pitch_decision == PD_CORRECTED_FIXED);
    // The wide gaps beside a narrow glyph are not kerning.
    EXPECT_FLOAT_EQ(row->kern_size, 6.0f);
    EXPECT_EQ(page.cells(r).size(), 13u);
  }
}

TEST(CjkFixedPitch, WideGapsBetweenFinalCharactersGetEmptyCells) {
  // Cells 4 and 5 of twelve left empty.
  std::vector<Glyph> gapped = CellGlyphs(12, 30);
  gapped.erase(gapped.begin() + 4, gapped.begin() + 6);
  Page page({gapped, CellGlyphs(12, 30), CellGlyphs(12, 30)});
  compute_fixed_pitch_cjk(ICOORD(2000, 300), &page.blocks);
  TO_ROW *row = page.row(0);
  EXPECT_FLOAT_EQ(row->fixed_pitch, 30.0f);
  const std::vector<int> cells = page.cells(0);
  // Right after the glyph of cell 3, then one edge per pitch until the
  // glyph of cell 6.
  const int right3 = 13 + 3 * 30 + 24;
  ASSERT_GE(cells.size(), 8u);
  EXPECT_EQ(cells[4], right3 + 1);
  EXPECT_EQ(cells[5], right3 + 30 + 1);
  EXPECT_EQ(cells[6], right3 + 60 + 1);
}

TEST(CjkFixedPitch, PagesWithoutFixedPitchRowsAreLeftProportional) {
  // Two rows, one with a single glyph: no good pitch there, page given up.
  {
    Page page({CellGlyphs(12, 30), CellGlyphs(1, 30)});
    compute_fixed_pitch_cjk(ICOORD(2000, 300), &page.blocks);
    for (int r = 0; r < 2; ++r) {
      EXPECT_EQ(page.row(r)->pitch_decision, PD_CORRECTED_PROP);
      EXPECT_TRUE(page.row(r)->char_cells.empty());
    }
  }
  // Proportional rows: widths and gaps all different.
  {
    std::vector<Glyph> prop;
    int x = 10;
    for (int i = 0; i < 14; ++i) {
      const int w = 6 + (i * 7) % 19;
      prop.push_back({x, w});
      x += w + 2 + (i * 5) % 11;
    }
    Page page({prop, prop, prop});
    compute_fixed_pitch_cjk(ICOORD(2000, 300), &page.blocks);
    for (int r = 0; r < 3; ++r) {
      EXPECT_FALSE(page.row(r)->pitch_decision == PD_DEFINITE_FIXED ||
                   page.row(r)->pitch_decision == PD_CORRECTED_FIXED);
    }
  }
  // No rows at all: nothing happens.
  TO_BLOCK_LIST none;
  compute_fixed_pitch_cjk(ICOORD(100, 100), &none);
}

TEST(CjkFixedPitch, MakeWordsCutsCjkRowsByTheirCells) {
  CCStruct engine;
  Textord textord(&engine);
  textord.set_cjk_fixed_pitch(true);
  // Three words of glyphs in cells of 30, the words one empty cell apart.
  std::vector<Glyph> glyphs = CellGlyphs(14, 30);
  glyphs.erase(glyphs.begin() + 9);
  glyphs.erase(glyphs.begin() + 4);
  Page page({glyphs, CellGlyphs(12, 30), CellGlyphs(12, 30)});
  make_words(&textord, ICOORD(2000, 300), 0.0f, &page.real_blocks, &page.blocks);
  BLOCK *block = page.block->block;
  ASSERT_EQ(block->row_list()->length(), 3);
  ROW *first = ROW_IT(block->row_list()).data();
  WERD_IT word_it(first->word_list());
  std::vector<int> blobs;
  for (word_it.mark_cycle_pt(); !word_it.cycled_list(); word_it.forward()) {
    blobs.push_back(word_it.data()->cblob_list()->length());
  }
  EXPECT_EQ(blobs, (std::vector<int>{4, 4, 4}));
}

} // namespace
} // namespace zorvangel
