// Word fits, margins, word spaces, models read off outlines, row marking,
// clustering, smearing, leftover rows and paragraph records.
#include <gtest/gtest.h>

#include "paragraph_test_util.h"

namespace zorvangel {
namespace {

// The room is the earlier row's indent on the ragged side less its word space, and the fit is
// strict: 200 - 20 leaves 180, so a word of 179 fits and one of 180 does not. A centred row offers
// both indents, 100 + 100 - 20, and so has the same limit.
TEST(FirstWordFitTest, ComparesTheWordWithTheRoomLeftBeforeIt) {
  struct Case {
    bool before_ltr;
    int32_t before_lindent, before_rindent, word_width;
    ParagraphJustification justification;
    bool fits;
  } cases[] = {
      {true, 0, 200, 179, JUSTIFICATION_LEFT, true},
      {true, 0, 200, 180, JUSTIFICATION_LEFT, false},
      {true, 200, 0, 100, JUSTIFICATION_LEFT, false}, // room on the aligned side does not count
      {true, 200, 0, 100, JUSTIFICATION_RIGHT, true},
      {true, 100, 100, 179, JUSTIFICATION_CENTER, true}, // both sides together
      {false, 0, 200, 179, JUSTIFICATION_LEFT, true},    // right-to-left: the right word's width
  };
  for (const auto &c : cases) {
    RowInfo before = WordRow(c.before_lindent, c.before_rindent, 30, 20);
    // Only the earlier row is given a direction here. It decides which end of the later row
    // supplies the first word.
    before.left_to_right = c.before_ltr;
    // For a right-to-left pair the left word is 500 wide, which cannot fit in 180. The case passes
    // only if the width comes from the right word, set to 179 below.
    RowInfo after = WordRow(0, 0, c.before_ltr ? c.word_width : 500);
    if (!c.before_ltr) {
      after.rword_box = TBOX(0, 0, static_cast<int16_t>(c.word_width), 10);
    }
    std::vector<RowInfo> infos = {before, after};
    auto rows = BindRows(infos);
    EXPECT_EQ(FirstWordWouldHaveFit(rows[0], rows[1], c.justification), c.fits)
        << c.before_lindent << " " << c.before_rindent << " " << c.word_width;
  }
}

// With no words in one of the two rows there is nothing to compare, and the answer is true
// whichever row is the empty one. An empty earlier row also makes the row after it a likely
// paragraph start.
TEST(FirstWordFitTest, RowsWithoutWordsAndTheUnknownSide) {
  RowInfo empty;
  RowInfo words = WordRow(0, 50, 10, 5);
  std::vector<RowInfo> infos = {empty, words, words};
  auto rows = BindRows(infos);
  EXPECT_TRUE(FirstWordWouldHaveFit(rows[0], rows[1], JUSTIFICATION_LEFT));
  EXPECT_TRUE(FirstWordWouldHaveFit(rows[1], rows[0], JUSTIFICATION_LEFT));
  EXPECT_TRUE(FirstWordWouldHaveFit(rows[1], rows[0]));
  EXPECT_TRUE(LikelyParagraphStart(rows[0], rows[1], JUSTIFICATION_LEFT));
  // An explicit JUSTIFICATION_UNKNOWN is reported but still answered. The form without a
  // justification gives the same answer and prints nothing, so callers that don't know the
  // alignment should use that one.
  bool fits = false;
  EXPECT_EQ(
      Diagnostics([&] { fits = FirstWordWouldHaveFit(rows[1], rows[2], JUSTIFICATION_UNKNOWN); }),
      "Don't call FirstWordWouldHaveFit(r, s, JUSTIFICATION_UNKNOWN).\n");
  EXPECT_TRUE(fits); // 10 < 50 - 5, the larger indent
  EXPECT_EQ(Diagnostics([&] { fits = FirstWordWouldHaveFit(rows[1], rows[2]); }), "");
  EXPECT_TRUE(fits);
}

// Bit 0 of the mask ends an idea in the earlier row and bit 1 starts one in the later row. Only
// mask 3 sets both, and even then the first word must also fail to fit the space left above it.
TEST(FirstWordFitTest, LikelyStartNeedsAnEndedIdeaAndANewOne) {
  for (int mask = 0; mask < 4; ++mask) {
    RowInfo before = WordRow(0, 100, 30, 10);
    before.rword_ends_idea = (mask & 1) != 0;
    RowInfo after = WordRow(0, 0, 30);
    after.lword_starts_idea = (mask & 2) != 0;
    RowInfo too_wide = after;
    // The room is 100 - 10 = 90, so a word of 95 could not have moved up. It carries the same idea
    // flags as the row that passes, which leaves its width as the only reason for refusal.
    too_wide.lword_box = TBOX(0, 0, 95, 10);
    std::vector<RowInfo> infos = {before, after, too_wide};
    auto rows = BindRows(infos);
    EXPECT_EQ(LikelyParagraphStart(rows[0], rows[1], JUSTIFICATION_LEFT), mask == 3) << mask;
    EXPECT_FALSE(LikelyParagraphStart(rows[0], rows[2], JUSTIFICATION_LEFT)) << mask;
  }
  // Right to left, the ends swap: the earlier row's left word closes the idea and the later row's
  // right word opens the next one. The room is still the right indent of 100, because the
  // alignment asked for is left.
  RowInfo before = WordRow(0, 100, 30, 10);
  before.left_to_right = false;
  before.lword_ends_idea = true;
  RowInfo after = WordRow(0, 0, 30);
  after.rword_starts_idea = true;
  std::vector<RowInfo> infos = {before, after};
  auto rows = BindRows(infos);
  EXPECT_TRUE(LikelyParagraphStart(rows[0], rows[1], JUSTIFICATION_LEFT));
}

TEST(MarginsTest, PercentileOfTheRowsWithWords) {
  std::vector<RowInfo> infos = {WordRow(100, 5), WordRow(100, 7), WordRow(130, 5),
                                WordRow(100, 9), WordRow(100, 5), RowInfo()};
  infos[5].left_distance = 2; // no words: moved, but not weighed
  auto rows = BindRows(infos);
  // This gives row 1 a hypothesis, so that the empty lists checked below prove clearing and not
  // just a fresh start.
  rows[1].SetStartLine();
  RecomputeMarginsAndClearHypotheses(&rows, 0, 6, 10);
  // An indent is the row's distance less the common margin. With the margin at 100, row 2 gets 130
  // - 100 = 30 and the row without words gets 2 - 100 = -98, so indents may be negative.
  const int32_t lindents[] = {0, 0, 30, 0, 0, -98};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[i].lmargin, 100);
    EXPECT_EQ(rows[i].lindent, lindents[i]);
    EXPECT_EQ(rows[i].rmargin, 5);
    EXPECT_TRUE(rows[i].hypotheses.empty());
  }
  // The same sum on the right: a distance of 0 less the margin of 5.
  EXPECT_EQ(rows[5].rindent, -5);

  // Percentiles outside 0..100 are clipped.
  for (int percentile : {-5, 250}) {
    // Each percentile starts from newly bound rows, since the call rewrites margins and indents in
    // place. The range stops at 5 and leaves out the row without words.
    auto clipped = BindRows(infos);
    RecomputeMarginsAndClearHypotheses(&clipped, 0, 5, percentile);
    EXPECT_EQ(clipped[0].lmargin, percentile < 0 ? 100 : 131)
        << percentile; // ile(1.0) is the top bucket's upper end
  }

  // An empty range is accepted silently, while a reversed one is reported. Neither may touch the
  // rows: row 0 keeps its hypothesis, and row 2 keeps its whole distance of 130 as indent, with no
  // margin taken off.
  auto untouched = BindRows(infos);
  untouched[0].SetStartLine();
  RecomputeMarginsAndClearHypotheses(&untouched, 2, 2, 10);
  EXPECT_EQ(Diagnostics([&] { RecomputeMarginsAndClearHypotheses(&untouched, 3, 1, 10); }),
            "Invalid arguments rows[3, 1) while rows is of size 6.\n");
  EXPECT_EQ(untouched[0].hypotheses.size(), 1u);
  EXPECT_EQ(untouched[2].lindent, 130);
}

// The result is the median word space of the rows with several words, raised to a floor that
// depends on word height. Without rows, or with an empty range, it is 1.
TEST(InterwordSpaceTest, MedianOfMultiWordRowsWithAFloor) {
  EXPECT_EQ(InterwordSpace({}, 0, 0), 1);
  std::vector<RowInfo> infos = {WordRow(0, 0, 20, 7), WordRow(0, 0, 20, 9), WordRow(0, 0, 20, 8)};
  auto rows = BindRows(infos);
  EXPECT_EQ(InterwordSpace(rows, 0, 3), 8);
  EXPECT_EQ(InterwordSpace(rows, 2, 2), 1);
  // One-word rows: the floor, 2 for small words.
  EXPECT_EQ(InterwordSpace(rows, 0, 1), 8); // a lone 7 spreads over [7, 8)
  // The rows refer to these records, so edits made after BindRows show up in later calls. The
  // vector must therefore outlive the rows and must not be reallocated while they are in use.
  for (auto &info : infos) {
    info.word_count = 1;
    info.lword_box = TBOX(0, 0, 20, 5);
  }
  // The words are 5 high, and a sixth of 5 + 5 is 1 in whole numbers, which the floor raises to 2.
  EXPECT_EQ(InterwordSpace(rows, 0, 3), 2);
  // Tall words: a sixth of the summed heights of the first and last word.
  infos[0].lword_box = TBOX(0, 0, 20, 40);
  infos[2].lword_box = TBOX(0, 0, 20, 38);
  // Rows 0 and 2 bound the range: (40 + 38) / 6 = 13. The height of row 1 plays no part.
  EXPECT_EQ(InterwordSpace(rows, 0, 3), 13);
  // Huge spaces fall into the last bucket, w + 4.
  for (auto &info : infos) {
    info.word_count = 3;
    info.interword_space = 500;
    info.lword_box = TBOX(0, 0, 20, 10);
  }
  // The words are 20 wide, so the answer stops at 20 + 4 = 24 although each space is 500.
  EXPECT_EQ(InterwordSpace(rows, 0, 3), 24);
}

// One block outline and the model expected from it. The indents are distances from margins that
// the test sets itself. Where no left or right model results, the three expected positions are 0.
struct OutlineCase {
  const char *name;
  std::vector<std::pair<int32_t, int32_t>> indents; // lindent, rindent per row
  bool left_to_right;
  int tolerance;
  ParagraphJustification justification;
  int32_t margin, first_indent, body_indent;
  // False means the rows contradict a simple outline. True with an unknown justification means
  // there were too few rows to decide, which a caller can tell apart.
  bool consistent;
};

TEST(OutlineModelTest, ModelsReadOffTheOutline) {
  // With a tolerance of 10, the side whose indents vary more is the ragged one and the other is
  // the aligned one. A first row indented by 30 or 25 is read as a first-line indent. Centring
  // needs both indents of a row to agree, as 40 with 45 and 20 with 22 do, and two rows are not
  // enough for it. Rows flush on both sides without any indent give no model.
  const OutlineCase cases[] = {
      {"ragged right, flush",
       {{0, 0}, {0, 40}, {0, 10}},
       true,
       10,
       JUSTIFICATION_LEFT,
       50,
       0,
       0,
       true},
      {"indented first line",
       {{30, 0}, {0, 20}, {0, 20}},
       true,
       10,
       JUSTIFICATION_LEFT,
       50,
       30,
       0,
       true},
      {"two rows", {{30, 0}, {0, 90}}, true, 10, JUSTIFICATION_UNKNOWN, 0, 0, 0, true},
      {"centred", {{0, 0}, {40, 45}, {20, 22}}, true, 10, JUSTIFICATION_CENTER, 0, 0, 0, true},
      {"centred pair", {{0, 0}, {40, 45}}, true, 10, JUSTIFICATION_UNKNOWN, 0, 0, 0, true},
      {"ragged both, not centred",
       {{0, 0}, {0, 90}, {60, 0}},
       true,
       10,
       JUSTIFICATION_UNKNOWN,
       0,
       0,
       0,
       false},
      {"ragged left, right to left",
       {{0, 0}, {40, 0}, {10, 0}},
       false,
       10,
       JUSTIFICATION_RIGHT,
       7,
       0,
       0,
       true},
      {"ragged left, indented, left to right",
       {{0, 30}, {40, 0}, {10, 0}},
       true,
       10,
       JUSTIFICATION_UNKNOWN,
       0,
       0,
       0,
       false},
      {"justified, indented first line",
       {{25, 0}, {0, 0}, {0, 0}},
       true,
       10,
       JUSTIFICATION_LEFT,
       50,
       25,
       0,
       true},
      {"justified, no indent",
       {{0, 0}, {0, 0}, {0, 0}},
       true,
       10,
       JUSTIFICATION_UNKNOWN,
       0,
       0,
       0,
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RowInfo> infos;
    for (const auto &indent : c.indents) {
      infos.push_back(WordRow(indent.first, indent.second));
      infos.back().left_to_right = c.left_to_right;
    }
    auto rows = BindRows(infos);
    // The two margins differ so that the model's margin shows which side was taken: 50 for left
    // alignment, 7 for right. They are the same in every row, because the function refuses rows
    // whose margins disagree.
    for (auto &row : rows) {
      row.lmargin = 50;
      row.rmargin = 7;
    }
    // Starting from the opposite of the expected value makes a call that never writes the flag
    // fail.
    bool consistent = !c.consistent;
    ParagraphModel model = InternalParagraphModelByOutline(&rows, 0, static_cast<int>(rows.size()),
                                                           c.tolerance, &consistent);
    EXPECT_EQ(model.justification(), c.justification);
    EXPECT_EQ(model.margin(), c.margin);
    EXPECT_EQ(model.first_indent(), c.first_indent);
    EXPECT_EQ(model.body_indent(), c.body_indent);
    EXPECT_EQ(consistent, c.consistent);
  }
}

TEST(OutlineModelTest, MismatchedMarginsAreASoftwareError) {
  std::vector<RowInfo> infos = {WordRow(0, 0), WordRow(0, 0), WordRow(0, 0)};
  auto rows = BindRows(infos);
  // Indents can only be compared when they are measured from one margin. A single differing row is
  // enough for the message, a false flag and an unknown model.
  rows[2].lmargin = 1;
  bool consistent = true;
  ParagraphModel model;
  EXPECT_EQ(
      Diagnostics([&] { model = InternalParagraphModelByOutline(&rows, 0, 3, 10, &consistent); }),
      "Margins don't match! Software error.\n");
  EXPECT_FALSE(consistent);
  EXPECT_EQ(model.justification(), JUSTIFICATION_UNKNOWN);
  // Too few rows: the empty model, still consistent.
  consistent = false;
  // The range holds row 0 alone, so the odd margin in row 2 is not looked at. The flag was set to
  // false first to show that this early return writes it too.
  model = InternalParagraphModelByOutline(&rows, 0, 1, 10, &consistent);
  EXPECT_TRUE(consistent);
  EXPECT_EQ(model.justification(), JUSTIFICATION_UNKNOWN);
}

TEST(MarkRowsTest, StartsAfterParagraphEnds) {
  // Left model, flush: every row fits as first and as body line.
  ParagraphModel model(JUSTIFICATION_LEFT, 0, 0, 0, 2);
  // The first words are 30 wide, so the right indents of 10 and 5 leave no room for the next word
  // and 200 does. Row 4 stands 40 in, outside the tolerance of 2, and gets no hypothesis from the
  // flush model.
  std::vector<RowInfo> infos = {WordRow(0, 10, 30), WordRow(0, 200, 30), WordRow(0, 5, 30),
                                WordRow(0, 0, 30), WordRow(40, 0, 30)};
  auto rows = BindRows(infos);
  MarkRowsWithModel(&rows, 0, 5, &model, 0);
  // Row 0 starts; row 2 follows a short row its first word fits into.
  const LineType by_fit[] = {LINE_TYPE_START, LINE_TYPE_BODY, LINE_TYPE_START, LINE_TYPE_BODY,
                             LINE_TYPE_UNKNOWN};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rows[i].GetLineType(&model), by_fit[i]) << i;
  }
  auto by_threshold = BindRows(infos);
  // A threshold of 7 replaces the word fit: a row starts a paragraph when the row above it has a
  // larger right indent. Row 1 now starts, because 10 is above 7, and row 3 stays body, because 5
  // is not.
  MarkRowsWithModel(&by_threshold, 0, 5, &model, 7);
  const LineType expected[] = {LINE_TYPE_START, LINE_TYPE_START, LINE_TYPE_START, LINE_TYPE_BODY,
                               LINE_TYPE_UNKNOWN};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(by_threshold[i].GetLineType(&model), expected[i]) << i;
  }
  // A model with distinct indents marks by fit alone.
  ParagraphModel indented(JUSTIFICATION_LEFT, 0, 40, 0, 2);
  auto fits = BindRows(infos);
  MarkRowsWithModel(&fits, 0, 5, &indented, 0);
  EXPECT_EQ(fits[4].GetLineType(&indented), LINE_TYPE_START);
  EXPECT_EQ(fits[1].GetLineType(&indented), LINE_TYPE_BODY);

  // A crown model reports for every row and marks nothing.
  auto crowned = BindRows(infos);
  std::string said = Diagnostics([&] { MarkRowsWithModel(&crowned, 0, 1, kCrownLeft, 0); });
  EXPECT_EQ(said,
            "ValidFirstLine() should only be called with strong models!\n"
            "ValidBodyLine() should only be called with strong models!\n");
  EXPECT_TRUE(crowned[0].hypotheses.empty());
}

TEST(SimpleClustererTest, ClustersSpanAtMostTheWidth) {
  SimpleClusterer clusterer(10);
  // The values are added out of order. Sorted they are 0, 5, 11, 12, 30, 40, and a cluster takes
  // values up to its smallest plus 10: 11 is past 0 + 10 and opens the second one. Centres are the
  // middle of the extremes in whole numbers, (0 + 5) / 2 = 2 and (11 + 12) / 2 = 11.
  for (int value : {5, 0, 12, 11, 30, 40}) {
    clusterer.Add(value);
  }
  // The vector begins with three entries, and the output replaces them. With nothing added it ends
  // up empty, as the second clusterer shows.
  std::vector<Cluster> clusters(3);
  clusterer.GetClusters(&clusters);
  ASSERT_EQ(clusters.size(), 3u);
  EXPECT_EQ(clusters[0].center, 2);
  EXPECT_EQ(clusters[0].count, 2);
  EXPECT_EQ(clusters[1].center, 11);
  EXPECT_EQ(clusters[1].count, 2);
  EXPECT_EQ(clusters[2].center, 35); // 40 = 30 + width still joins
  EXPECT_EQ(clusters[2].count, 2);
  SimpleClusterer empty(3);
  empty.GetClusters(&clusters);
  EXPECT_TRUE(clusters.empty());
}

// The list of models is declared before the theory that works on it, so it is built first and
// destroyed last. Swapping the members would hand the theory a list not yet constructed.
class SmearTest : public testing::Test {
 protected:
  SmearTest() : theory(&owned.list) {}
  OwnedModels owned;
  ParagraphTheory theory;
};

TEST_F(SmearTest, AnOpenModelRunsDownTheRowsThatFitIt) {
  std::vector<RowInfo> infos(5, WordRow(0, 20, 30));
  auto rows = BindRows(infos);
  const ParagraphModel *model = theory.AddModel(ParagraphModel(JUSTIFICATION_LEFT, 0, 0, 0, 2));
  // Row 0 lies before the smeared range, yet its hypothesis is what opens the model for row 1. The
  // rows below become body, not starts, since a word of 30 cannot fit in the 20 left above it.
  rows[0].AddStartLine(model);
  ParagraphModelSmearer smearer(&rows, 1, 5, &theory);
  smearer.Smear();
  for (int i = 1; i < 5; ++i) {
    ASSERT_EQ(rows[i].hypotheses.size(), 1u) << i;
    EXPECT_EQ(rows[i].hypotheses[0], LineHypothesis(LINE_TYPE_BODY, model)) << i;
  }
}

TEST_F(SmearTest, ARowWithoutWordsClosesTheModels) {
  std::vector<RowInfo> infos(5, WordRow(0, 20, 30));
  infos[2] = RowInfo();
  auto rows = BindRows(infos);
  // The first line is indented by 30 and the rows stand at 0, so they can only be body lines, and
  // a body line needs an open model above it. Once row 2 has closed the model, nothing below can
  // open it again.
  const ParagraphModel *model = theory.AddModel(ParagraphModel(JUSTIFICATION_LEFT, 0, 30, 0, 2));
  rows[0].AddStartLine(model);
  ParagraphModelSmearer smearer(&rows, 1, 5, &theory);
  smearer.Smear();
  EXPECT_EQ(rows[1].GetLineType(), LINE_TYPE_BODY);
  EXPECT_TRUE(rows[2].hypotheses.empty());
  // Row 3 follows a row without words, so it is a likely start, but no model
  // is open and the model's first line is indented.
  EXPECT_EQ(rows[3].GetLineType(), LINE_TYPE_UNKNOWN);
  EXPECT_EQ(rows[4].GetLineType(), LINE_TYPE_UNKNOWN);
}

TEST_F(SmearTest, EmptyOrInvalidRangesChangeNothing) {
  std::vector<RowInfo> infos(3, WordRow(0, 20, 30));
  auto rows = BindRows(infos);
  theory.AddModel(ParagraphModel(JUSTIFICATION_LEFT, 0, 0, 0, 2));
  ParagraphModelSmearer empty(&rows, 1, 1, &theory);
  empty.Smear();
  // Construction and smearing both run inside the capture, so the check also proves that the bad
  // range is reported once and not by each of them.
  std::string said = Diagnostics([&] {
    ParagraphModelSmearer invalid(&rows, 2, 5, &theory);
    invalid.Smear();
  });
  EXPECT_EQ(said, "Invalid arguments rows[2, 5) while rows is of size 3.\n");
  for (const auto &row : rows) {
    EXPECT_TRUE(row.hypotheses.empty());
  }
}

TEST_F(SmearTest, UnclaimedRowsStartAnyFittingModel) {
  std::vector<RowInfo> infos(2, WordRow(0, 20, 30));
  auto rows = BindRows(infos);
  const ParagraphModel *left = theory.AddModel(ParagraphModel(JUSTIFICATION_LEFT, 0, 0, 0, 2));
  // This model would accept the rows too, as indents of 0 and 20 differ by less than twice its
  // tolerance. It still gets no hypothesis: rows without a claim are not offered centre models.
  theory.AddModel(ParagraphModel(JUSTIFICATION_CENTER, 0, 0, 0, 20));
  ParagraphModelSmearer smearer(&rows, 0, 2, &theory);
  smearer.Smear();
  ASSERT_EQ(rows[0].hypotheses.size(), 1u);
  EXPECT_EQ(rows[0].hypotheses[0], LineHypothesis(LINE_TYPE_START, left));
  EXPECT_EQ(rows[1].hypotheses[0], LineHypothesis(LINE_TYPE_BODY, left));
}

TEST(LeftoverSegmentsTest, RunsOfRowsNeedingAModel) {
  ParagraphModel m(JUSTIFICATION_LEFT, 0, 0, 0, 2);
  std::vector<RowInfo> infos(8, WordRow(0, 0));
  infos[4] = RowInfo(); // no words, no hypotheses: never needs fixing
  auto rows = BindRows(infos);
  // Body rows in pairs: none of them is stranded.
  for (int i : {0, 1, 6, 7}) {
    rows[i].AddBodyLine(&m);
  }
  // The stale interval shows that the output is replaced, not extended. Intervals are half open,
  // [2, 4) and [5, 6), and the row without words splits what would otherwise be one run.
  std::vector<Interval> to_fix = {Interval(9, 9)};
  LeftoverSegments(rows, &to_fix, 0, 8);
  ASSERT_EQ(to_fix.size(), 2u);
  EXPECT_EQ(to_fix[0].begin, 2);
  EXPECT_EQ(to_fix[0].end, 4);
  EXPECT_EQ(to_fix[1].begin, 5);
  EXPECT_EQ(to_fix[1].end, 6);
}

// A start row needs a body row of its model below it, or it is stranded and has to be fixed. A
// further start of the same model does not help. A crown row is left alone if its run leads to a
// strong row or if it is the last row.
TEST(LeftoverSegmentsTest, StrandedRowsAndCrownRows) {
  ParagraphModel m(JUSTIFICATION_LEFT, 0, 0, 0, 2);
  ParagraphModel other(JUSTIFICATION_RIGHT, 0, 0, 0, 2);
  struct Case {
    const char *name;
    std::vector<std::vector<LineHypothesis>> hypotheses;
    bool row1_needs_fixing;
  } cases[] = {
      {"alone", {{}, {{LINE_TYPE_START, &m}}, {}}, true},
      {"with a body below", {{}, {{LINE_TYPE_START, &m}}, {{LINE_TYPE_BODY, &m}}, {}}, false},
      {"with a start below", {{}, {{LINE_TYPE_START, &m}}, {{LINE_TYPE_START, &m}}, {}}, true},
      {"another model below counts as body",
       {{}, {{LINE_TYPE_START, &m}}, {{LINE_TYPE_START, &other}}, {}},
       false},
      {"crown before an unclaimed row", {{}, {{LINE_TYPE_START, kCrownLeft}}, {}}, true},
      {"crown before a strong row",
       {{},
        {{LINE_TYPE_START, kCrownLeft}},
        {{LINE_TYPE_BODY, kCrownLeft}},
        {{LINE_TYPE_START, &m}}},
       false},
      {"crown as the last row", {{}, {{LINE_TYPE_START, kCrownLeft}}}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RowInfo> infos(c.hypotheses.size(), WordRow(0, 0));
    auto rows = BindRows(infos);
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].hypotheses = c.hypotheses[i];
    }
    std::vector<Interval> to_fix;
    // Only row 1 is asked about, but the verdict depends on rows outside the range, so the whole
    // vector is passed.
    LeftoverSegments(rows, &to_fix, 1, 2);
    EXPECT_EQ(!to_fix.empty(), c.row1_needs_fixing);
  }
}

TEST(CanonicalizeTest, UnownedRunsGetRecordsOfTheirOwn) {
  PARA_LIST paragraphs;
  PARA_IT it(&paragraphs);
  it.add_to_end(new PARA); // an old record, deleted
  auto *a = new PARA;
  auto *b = new PARA;
  // Each run of null owners gets one new record: rows 0 and 1 share one, and row 4 gets another
  // because owned rows lie between them. The records a and b are known only through this vector
  // until the call puts them in the list.
  std::vector<PARA *> owners = {nullptr, nullptr, a, a, nullptr, b};
  CanonicalizeDetectionResults(&owners, &paragraphs);
  for (PARA *owner : owners) {
    ASSERT_NE(owner, nullptr);
  }
  EXPECT_EQ(owners[0], owners[1]);
  EXPECT_EQ(owners[2], a);
  EXPECT_NE(owners[4], owners[0]);
  EXPECT_EQ(owners[4]->model, nullptr);
  EXPECT_FALSE(owners[4]->crown);
  std::vector<PARA *> listed;
  PARA_IT walk(&paragraphs);
  for (walk.mark_cycle_pt(); !walk.cycled_list(); walk.forward()) {
    listed.push_back(walk.data());
  }
  // The list follows the order of the rows, with one entry per run. Four entries also show that
  // the old record is gone.
  EXPECT_EQ(listed, (std::vector<PARA *>{owners[0], a, owners[4], b}));
}

} // namespace
} // namespace zorvangel
