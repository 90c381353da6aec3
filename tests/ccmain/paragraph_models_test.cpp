// Paragraph models, row hypotheses and the model theory.
#include <gtest/gtest.h>

#include "paragraph_test_util.h"

namespace zorvangel {
namespace {

// The smaller of the two indents always moves into the margin, so at least one of them ends at 0
// and equal outlines have one form. Here 100 + 10 = 110 and the first indent becomes 30 - 10 = 20.
// With indents 0 and 3 nothing moves.
TEST(ParagraphModelTest, ConstructorMovesTheSmallerIndentIntoTheMargin) {
  ParagraphModel model(JUSTIFICATION_LEFT, 100, 30, 10, 8);
  EXPECT_EQ(model.margin(), 110);
  EXPECT_EQ(model.first_indent(), 20);
  EXPECT_EQ(model.body_indent(), 0);
  EXPECT_EQ(model.tolerance(), 8);
  EXPECT_EQ(model.ToString(), "margin: 110, first_indent: 20, body_indent: 0, alignment: LEFT");
  EXPECT_EQ(ParagraphModel().ToString(),
            "margin: 0, first_indent: 0, body_indent: 0, alignment: UNKNOWN");
  EXPECT_EQ(ParagraphModel(JUSTIFICATION_RIGHT, 5, 0, 3, 1).ToString(),
            "margin: 5, first_indent: 0, body_indent: 3, alignment: RIGHT");
}

// A row is given as a margin and an indent on each side, in the argument order of the two fit
// tests, next to the answer expected from each.
struct FitCase {
  ParagraphModel model;
  int32_t lmargin, lindent, rindent, rmargin;
  bool first, body;
};

TEST(ParagraphModelTest, FirstAndBodyLineFits) {
  // The left model wants 10 + 20 = 30 for a first line and 10 for a body line, within 3. The row
  // at 10 + 23 = 33 just passes as first, 5 + 8 = 13 just passes as body, and 10 + 24 = 34 is
  // neither. The right model works the same way: 11 + 1 = 12 against 10, and 28 against 30, within
  // 2. For centring, 40 and 50 differ by exactly twice 5, and 51 is one too many.
  const FitCase cases[] = {
      // Centre: only lindent against rindent, within twice the tolerance.
      {ParagraphModel(JUSTIFICATION_CENTER, 0, 0, 0, 5), 300, 40, 50, -7, true, true},
      {ParagraphModel(JUSTIFICATION_CENTER, 0, 0, 0, 5), 0, 40, 51, 0, false, false},
      // Left: lmargin + lindent against margin + indent, inclusive.
      {ParagraphModel(JUSTIFICATION_LEFT, 10, 20, 0, 3), 10, 23, 99, 0, true, false},
      {ParagraphModel(JUSTIFICATION_LEFT, 10, 20, 0, 3), 5, 8, 0, 0, false, true},
      {ParagraphModel(JUSTIFICATION_LEFT, 10, 20, 0, 3), 10, 24, 0, 0, false, false},
      // Right: rmargin + rindent.
      {ParagraphModel(JUSTIFICATION_RIGHT, 10, 0, 20, 2), 0, 0, 1, 11, true, false},
      {ParagraphModel(JUSTIFICATION_RIGHT, 10, 0, 20, 2), 99, 0, 28, 0, false, true},
      // Unknown accepts nothing.
      {ParagraphModel(), 0, 0, 0, 0, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.model.ToString() + " row " + std::to_string(c.lmargin) + "," +
                 std::to_string(c.lindent) + ";" + std::to_string(c.rindent) + "," +
                 std::to_string(c.rmargin));
    EXPECT_EQ(c.model.ValidFirstLine(c.lmargin, c.lindent, c.rindent, c.rmargin), c.first);
    EXPECT_EQ(c.model.ValidBodyLine(c.lmargin, c.lindent, c.rindent, c.rmargin), c.body);
  }
}

TEST(ParagraphModelTest, ComparableUsesAQuarterOfTheSummedTolerances) {
  // The allowance is (3 + 4) / 4 = 1 in whole numbers. It applies to margin plus first indent and
  // to margin plus body indent separately, so both line positions must agree. A margin of 102 is
  // off by 2 and fails, and so does a first indent of 22.
  ParagraphModel a(JUSTIFICATION_LEFT, 100, 20, 0, 3);
  EXPECT_TRUE(a.Comparable(ParagraphModel(JUSTIFICATION_LEFT, 101, 20, 0, 4)));
  EXPECT_TRUE(
      a.Comparable(ParagraphModel(JUSTIFICATION_LEFT, 99, 21, 0, 4))); // first sum 120 vs 120
  EXPECT_FALSE(a.Comparable(ParagraphModel(JUSTIFICATION_LEFT, 102, 20, 0, 4)));
  EXPECT_FALSE(
      a.Comparable(ParagraphModel(JUSTIFICATION_LEFT, 100, 22, 0, 4))); // first sums differ by 2
  EXPECT_FALSE(a.Comparable(ParagraphModel(JUSTIFICATION_RIGHT, 100, 20, 0, 3)));
  // Centre models compare equal whatever their margins, indents and tolerances, and unknown ones
  // ignore their margins too. Only the justification counts for them.
  EXPECT_TRUE(ParagraphModel(JUSTIFICATION_CENTER, 0, 0, 0, 1)
                  .Comparable(ParagraphModel(JUSTIFICATION_CENTER, 500, 9, 0, 40)));
  EXPECT_TRUE(ParagraphModel().Comparable(ParagraphModel(JUSTIFICATION_UNKNOWN, 7, 0, 0, 0)));
}

// Hypotheses point at models and are compared by pointer, so the models are members that live as
// long as the row.
class HypothesesTest : public testing::Test {
 protected:
  ParagraphModel m1{JUSTIFICATION_LEFT, 0, 10, 0, 2};
  ParagraphModel m2{JUSTIFICATION_LEFT, 50, 0, 0, 2};
  ParagraphModel m3{JUSTIFICATION_RIGHT, 0, 0, 0, 2};
  RowScratchRegisters row;
};

// Without a model the type covers the whole list: nothing is unknown, and a start beside a body is
// multiple, even if they belong to different models. With a model, only its own hypothesis
// decides.
TEST_F(HypothesesTest, LineTypesOverAllOrOneModel) {
  EXPECT_EQ(row.GetLineType(), LINE_TYPE_UNKNOWN);
  EXPECT_EQ(row.GetLineType(&m1), LINE_TYPE_UNKNOWN);
  row.AddStartLine(&m1);
  row.AddBodyLine(&m2);
  EXPECT_EQ(row.GetLineType(), LINE_TYPE_MULTIPLE);
  EXPECT_EQ(row.GetLineType(&m1), LINE_TYPE_START);
  EXPECT_EQ(row.GetLineType(&m2), LINE_TYPE_BODY);
  // No hypothesis of m3, but some hypotheses: counted as body.
  EXPECT_EQ(row.GetLineType(&m3), LINE_TYPE_BODY);
}

TEST_F(HypothesesTest, AddingAModelReplacesOnlyTheUnknownOfTheSameType) {
  // This stores a start without a model, which the next call replaces by the start of m1. Adding
  // m1 again changes nothing, so the list holds no duplicates.
  row.SetStartLine();
  row.AddStartLine(&m1);
  ASSERT_EQ(row.hypotheses.size(), 1u);
  EXPECT_EQ(row.hypotheses[0], LineHypothesis(LINE_TYPE_START, &m1));
  row.AddStartLine(&m1);
  EXPECT_EQ(row.hypotheses.size(), 1u);

  RowScratchRegisters other;
  // A body without a model is a different claim from a start of m1, so it survives and the row
  // carries both.
  other.SetBodyLine();
  other.AddStartLine(&m1);
  ASSERT_EQ(other.hypotheses.size(), 2u);
  EXPECT_EQ(other.hypotheses[0], LineHypothesis(LINE_TYPE_BODY, nullptr));
  EXPECT_EQ(other.hypotheses[1], LineHypothesis(LINE_TYPE_START, &m1));
}

// Setting the opposite role is reported but still carried out: the row ends with both hypotheses
// and reads as multiple. Setting the same role again is silent and adds nothing.
TEST_F(HypothesesTest, SettingARoleOverAnotherReportsIt) {
  struct Case {
    bool start_first;
    bool then_start;
    const char *message;
    LineType after;
    size_t count;
  } cases[] = {
      {true, true, "", LINE_TYPE_START, 1},
      {true, false, "Trying to set a line to be BODY when it's already START.\n",
       LINE_TYPE_MULTIPLE, 2},
      {false, true, "Trying to set a line to be START when it's already BODY.\n",
       LINE_TYPE_MULTIPLE, 2},
      {false, false, "", LINE_TYPE_BODY, 1},
  };
  for (const auto &c : cases) {
    RowScratchRegisters r;
    if (c.start_first) {
      r.SetStartLine();
    } else {
      r.SetBodyLine();
    }
    std::string said = Diagnostics([&] {
      if (c.then_start) {
        r.SetStartLine();
      } else {
        r.SetBodyLine();
      }
    });
    EXPECT_EQ(said, c.message);
    EXPECT_EQ(r.GetLineType(), c.after);
    EXPECT_EQ(r.hypotheses.size(), c.count);
  }
  // A row that is both already: a message and no change.
  RowScratchRegisters both;
  both.SetStartLine();
  both.SetBodyLine();
  // The message names the role that stands in the way, although the row already holds the one
  // being set.
  EXPECT_EQ(Diagnostics([&] { both.SetStartLine(); }),
            "Trying to set a line to be START when it's already BODY.\n");
  EXPECT_EQ(Diagnostics([&] { both.SetBodyLine(); }),
            "Trying to set a line to be BODY when it's already START.\n");
  EXPECT_EQ(both.hypotheses.size(), 2u);
}

TEST_F(HypothesesTest, BadHypothesisValuesAreReportedAndIgnored) {
  // The value is pushed straight into the list, as the adding methods only store starts and
  // bodies. It comes first, so the test also shows that the scan goes on past it and takes the
  // type from the start of m2.
  row.hypotheses.push_back(LineHypothesis(LINE_TYPE_MULTIPLE, &m1));
  row.hypotheses.push_back(LineHypothesis(LINE_TYPE_START, &m2));
  LineType type = LINE_TYPE_UNKNOWN;
  EXPECT_EQ(Diagnostics([&] { type = row.GetLineType(); }),
            "Encountered bad value in hypothesis list: M\n");
  EXPECT_EQ(type, LINE_TYPE_START);
}

// The row ends with three hypotheses: a crown start, a start of m1 and a body of m2. The body set
// without a model disappears when m2 is added as body.
TEST_F(HypothesesTest, CollectingAndDiscardingModels) {
  row.AddStartLine(kCrownLeft);
  row.SetBodyLine();
  row.AddStartLine(&m1);
  row.AddBodyLine(&m2);
  row.AddStartLine(&m1); // not added twice

  // The set already holds m3 and keeps it, so the collecting methods add to what they are given.
  // Callers that want one row's models must pass an empty set.
  ModelSet strong{&m3};
  row.StrongHypotheses(&strong);
  EXPECT_EQ(strong, (ModelSet{&m3, &m1, &m2}));
  // Strong leaves crowns out and non-null keeps them. Starts are limited to strong models, which
  // is why only m1 appears there.
  ModelSet non_null;
  row.NonNullHypotheses(&non_null);
  EXPECT_EQ(non_null, (ModelSet{kCrownLeft, &m1, &m2}));
  ModelSet starts;
  row.StartHypotheses(&starts);
  EXPECT_EQ(starts, (ModelSet{&m1}));
  // Unique means that the row has a single hypothesis in all, not one of each type. Two others
  // beside the start of m1 make the answer null, and after discarding them it is m1.
  EXPECT_EQ(row.UniqueStartHypothesis(), nullptr);

  RowScratchRegisters kept = row;
  // An empty set means no restriction, not that nothing matches, so every hypothesis is kept.
  kept.DiscardNonMatchingHypotheses(ModelSet());
  EXPECT_EQ(kept.hypotheses.size(), row.hypotheses.size());

  RowScratchRegisters only_m1 = row;
  only_m1.DiscardNonMatchingHypotheses(ModelSet{&m1});
  ASSERT_EQ(only_m1.hypotheses.size(), 1u);
  EXPECT_EQ(only_m1.hypotheses[0], LineHypothesis(LINE_TYPE_START, &m1));
  EXPECT_EQ(only_m1.UniqueStartHypothesis(), &m1);
  EXPECT_EQ(only_m1.UniqueBodyHypothesis(), nullptr);
}

TEST_F(HypothesesTest, DebugCellsNameModelsByPosition) {
  OwnedModels owned;
  ParagraphTheory theory(&owned.list);
  const ParagraphModel *first = theory.AddModel(m1);
  const ParagraphModel *second = theory.AddModel(m3);
  RowInfo info;
  // Init takes the distances over as indents and leaves the margins at 0, which gives the geometry
  // cell expected below for every case.
  info.left_distance = 12;
  info.right_distance = -3;
  RowScratchRegisters r;
  r.Init(info);

  std::vector<std::string> header;
  RowScratchRegisters::AppendDebugHeaderFields(header);
  EXPECT_EQ(header, (std::vector<std::string>{"[lmarg,lind;rind,rmarg]", "model"}));

  // The letter is the line type: U unknown, S start, C body, M multiple. Models follow by their
  // place in the theory, counted from 1, and crowns by name. A hypothesis without a model is
  // passed over when others name one, and m2 prints 0 because the theory does not hold it.
  struct Case {
    std::vector<LineHypothesis> hypotheses;
    const char *cell;
  } cases[] = {
      {{}, "U:0"},
      {{{LINE_TYPE_START, second}}, "S:2"},
      {{{LINE_TYPE_BODY, kCrownLeft}}, "C:CrL"},
      {{{LINE_TYPE_START, nullptr},
        {LINE_TYPE_BODY, first},
        {LINE_TYPE_BODY, kCrownRight},
        {LINE_TYPE_BODY, &m2}},
       "M:1,CrR,0"},
      {{{LINE_TYPE_BODY, nullptr}}, "C:0"},
  };
  for (const auto &c : cases) {
    r.hypotheses = c.hypotheses;
    std::vector<std::string> cells;
    r.AppendDebugInfo(theory, cells);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], "[   0,   12;   -3,   0]");
    EXPECT_EQ(cells[1], c.cell);
  }
}

TEST(ParagraphTheoryTest, AddsOnlyNewShapesAndDiscardsOnlyItsOwnUnusedModels) {
  OwnedModels owned;
  // This model is in the list before the theory exists. The theory may return it for a comparable
  // shape, as it does for the centre model below, but must not discard it.
  auto *callers = new ParagraphModel(JUSTIFICATION_CENTER, 0, 0, 0, 4);
  owned.list.push_back(callers);
  {
    ParagraphTheory theory(&owned.list);
    const ParagraphModel *left = theory.AddModel(ParagraphModel(JUSTIFICATION_LEFT, 100, 20, 0, 3));
    // Margins of 100 and 101 are within the allowance of (3 + 4) / 4 = 1, so the first model comes
    // back and the list does not grow. Hypotheses can then share one pointer for one shape.
    EXPECT_EQ(theory.AddModel(ParagraphModel(JUSTIFICATION_LEFT, 101, 20, 0, 4)), left);
    EXPECT_EQ(theory.AddModel(ParagraphModel(JUSTIFICATION_CENTER, 9, 0, 0, 1)), callers);
    const ParagraphModel *right = theory.AddModel(ParagraphModel(JUSTIFICATION_RIGHT, 0, 0, 0, 3));
    const ParagraphModel *unknown = theory.AddModel(ParagraphModel());
    EXPECT_EQ(owned.list.size(), 4u);
    // Positions count the caller's model too: it is 0, the left one 1, the right one 2. Crowns are
    // not in the list and give -1.
    EXPECT_EQ(theory.IndexOf(right), 2);
    EXPECT_EQ(theory.IndexOf(kCrownLeft), -1);

    ModelSet non_centered;
    theory.NonCenteredModels(&non_centered);
    EXPECT_EQ(non_centered, (ModelSet{left, right, unknown}));

    // The caller's model stays although unused; the theory's unused ones go.
    theory.DiscardUnusedModels(ModelSet{right});
    EXPECT_EQ(owned.list,
              (std::vector<ParagraphModel *>{callers, const_cast<ParagraphModel *>(right)}));
  }
  // The survivors outlive the theory.
  EXPECT_EQ(owned.list.size(), 2u);
  EXPECT_EQ(owned.list[1]->justification(), JUSTIFICATION_RIGHT);
}

TEST(ParagraphTheoryTest, FitsSkipsCentreModels) {
  std::vector<RowInfo> infos = {WordRow(40, 0), WordRow(40, 0), WordRow(40, 0)};
  auto rows = BindRows(infos);
  OwnedModels owned;
  ParagraphTheory theory(&owned.list);
  // With a tolerance of 50 the indents of 40 and 0 pass the centre test, so null here means the
  // model was never tried. The left model is found by its margin of 40, and an empty range fits
  // nothing.
  theory.AddModel(ParagraphModel(JUSTIFICATION_CENTER, 0, 0, 0, 50));
  EXPECT_EQ(theory.Fits(&rows, 0, 3), nullptr);
  const ParagraphModel *left = theory.AddModel(ParagraphModel(JUSTIFICATION_LEFT, 40, 0, 0, 2));
  EXPECT_EQ(theory.Fits(&rows, 0, 3), left);
  EXPECT_EQ(theory.Fits(&rows, 0, 0), nullptr);
}

TEST(RowModelTest, CheckedTestsRefuseWeakModels) {
  std::vector<RowInfo> infos = {WordRow(10, 0), WordRow(0, 0)};
  auto rows = BindRows(infos);
  ParagraphModel left(JUSTIFICATION_LEFT, 0, 10, 0, 1);
  // The cast gives all three entries one type, which the braced list needs; a plain nullptr would
  // not compile. Null and both crowns are weak: each test prints its own message and answers
  // false.
  for (const ParagraphModel *weak :
       {static_cast<const ParagraphModel *>(nullptr), kCrownLeft, kCrownRight}) {
    bool fits = true;
    EXPECT_EQ(Diagnostics([&] { fits = ValidFirstLine(&rows, 0, weak); }),
              "ValidFirstLine() should only be called with strong models!\n");
    EXPECT_FALSE(fits);
    EXPECT_EQ(Diagnostics([&] { fits = ValidBodyLine(&rows, 0, weak); }),
              "ValidBodyLine() should only be called with strong models!\n");
    EXPECT_FALSE(fits);
  }
  // The model puts first lines at 10 and body lines at 0 with a tolerance of 1, so each row can
  // pass only one of the tests.
  EXPECT_TRUE(ValidFirstLine(&rows, 0, &left));
  EXPECT_FALSE(ValidBodyLine(&rows, 0, &left));
  EXPECT_TRUE(ValidBodyLine(&rows, 1, &left));
  EXPECT_NE(kCrownLeft, kCrownRight);
  EXPECT_FALSE(IsStrongModel(kCrownRight));
  EXPECT_TRUE(IsStrongModel(&left));
}

// The first row of the range must pass the first-line test and the others the body test. Adding
// row 3 breaks the fit because it stands at 10, and starting at row 1 breaks it because that row
// stands at 0. An empty range does not fit.
TEST(RowModelTest, RowsFitModelNeedsAFirstLineThenBodyLines) {
  std::vector<RowInfo> infos = {WordRow(10, 0), WordRow(0, 0), WordRow(0, 0), WordRow(10, 0)};
  auto rows = BindRows(infos);
  ParagraphModel left(JUSTIFICATION_LEFT, 0, 10, 0, 1);
  EXPECT_TRUE(RowsFitModel(&rows, 0, 3, &left));
  EXPECT_FALSE(RowsFitModel(&rows, 0, 4, &left));
  EXPECT_TRUE(RowsFitModel(&rows, 3, 4, &left)); // one row: only the first-line test
  EXPECT_FALSE(RowsFitModel(&rows, 1, 3, &left));
  EXPECT_FALSE(RowsFitModel(&rows, 2, 2, &left));
}

TEST(RowModelTest, CrownCompatibleToleratesFourFifthsOfTheSpace) {
  struct Case {
    int32_t space;
    int32_t difference;
    bool compatible;
  } cases[] = {{1, 0, true}, {1, 1, false}, {5, 4, true}, {5, 5, false}, {10, -8, true}};
  for (const auto &c : cases) {
    // The space is that of the first row. The second row shifts its two indents by opposite
    // amounts, so the left and the right crown see a difference of the same size and share one
    // expected answer.
    std::vector<RowInfo> infos = {WordRow(100, 100, 30, c.space),
                                  WordRow(100 + c.difference, 100 - c.difference)};
    auto rows = BindRows(infos);
    EXPECT_EQ(CrownCompatible(&rows, 0, 1, kCrownLeft), c.compatible)
        << c.space << " " << c.difference;
    EXPECT_EQ(CrownCompatible(&rows, 0, 1, kCrownRight), c.compatible)
        << c.space << " " << c.difference;
  }
  std::vector<RowInfo> infos = {WordRow(0, 0), WordRow(0, 0)};
  auto rows = BindRows(infos);
  ParagraphModel left(JUSTIFICATION_LEFT, 0, 0, 0, 5);
  bool compatible = true;
  EXPECT_EQ(Diagnostics([&] { compatible = CrownCompatible(&rows, 0, 1, &left); }),
            "CrownCompatible() should only be called with crown models!\n");
  EXPECT_FALSE(compatible);
}

// A bad range is reported even at debug level 0, while too few rows are mentioned only at level 2
// and refused silently at level 1. An empty range at the very end, [3, 3), is valid when no
// minimum is asked for.
TEST(RowModelTest, AcceptableRowArgsChecksTheRangeAndItsSize) {
  std::vector<RowInfo> infos(3);
  auto rows = BindRows(infos);
  struct Case {
    int debug_level, min_rows, start, end;
    bool ok;
    const char *said;
  } cases[] = {
      {0, 0, 3, 3, true, ""},
      {0, 0, 0, 3, true, ""},
      {0, 0, 2, 1, false, "Invalid arguments rows[2, 1) while rows is of size 3.\n"},
      {0, 0, -1, 2, false, "Invalid arguments rows[-1, 2) while rows is of size 3.\n"},
      {0, 0, 0, 4, false, "Invalid arguments rows[0, 4) while rows is of size 3.\n"},
      {1, 2, 1, 2, false, ""},
      {2, 2, 1, 2, false, "# Too few rows[1, 2) for Caller.\n"},
      {2, 2, 1, 3, true, ""},
  };
  for (const auto &c : cases) {
    // The flag starts out wrong, so the result must come from the call.
    bool ok = !c.ok;
    EXPECT_EQ(Diagnostics([&] {
                ok = AcceptableRowArgs(c.debug_level, c.min_rows, "Caller", &rows, c.start, c.end);
              }),
              c.said);
    EXPECT_EQ(ok, c.ok) << c.start << "," << c.end;
  }
}

} // namespace
} // namespace zorvangel
