// The geometric pass and the paragraph detector over rows, with their
// diagnostics.
#include <gtest/gtest.h>

#include "paragraph_test_util.h"

namespace zorvangel {
namespace {

// Rows with 5 words, 50-pixel first words (too wide for the gaps below)
// and spaces of 10.
RowInfo Row(int32_t left, int32_t right, const char *text = "words") {
  RowInfo info = WordRow(left, right, 50, 10);
  info.text = text;
  return info;
}

// The theory is built from the address of owned.list, so owned is declared first: members are
// constructed in declaration order and destroyed in reverse, which keeps the list alive for as
// long as the theory exists.
class GeometricTest : public testing::Test {
 protected:
  GeometricTest() : theory(&owned.list) {}
  OwnedModels owned;
  ParagraphTheory theory;
};

// The body mark set on row 1 must still be there afterwards, so the early return for three rows
// comes before any old hypotheses are cleared. The test with one stop per side shows the opposite
// order for four rows.
TEST_F(GeometricTest, FewerThanFourRowsAreLeftAlone) {
  std::vector<RowInfo> infos = {Row(30, 0), Row(0, 90), Row(0, 0)};
  auto rows = BindRows(infos);
  rows[1].SetBodyLine();
  GeometricClassify(0, &rows, 0, 3, &theory);
  EXPECT_EQ(rows[1].hypotheses.size(), 1u);
  EXPECT_TRUE(owned.list.empty());
}

// Four rows are enough to enter the pass, but the left distances are all 5 and the right ones too,
// which gives one stop on each side. Row 0 starts with a hypothesis and ends with none: this exit
// happens after the range has been cleared. The message needs debug level 1, so the same call at
// level 0 is silent.
TEST_F(GeometricTest, OneStopPerSideIsNotEnoughVariety) {
  std::vector<RowInfo> infos = {Row(5, 5, "a"), Row(5, 5, "b"), Row(5, 5, "c"), Row(5, 5, "d")};
  auto rows = BindRows(infos);
  rows[0].SetStartLine();
  EXPECT_EQ(Diagnostics([&] { GeometricClassify(0, &rows, 0, 4, &theory); }), "");
  EXPECT_EQ(Diagnostics([&] { GeometricClassify(1, &rows, 0, 4, &theory); }),
            "# Not enough variety for simple outline classification.\n"
            "======================================\n"
            "a\nb\nc\nd\n"
            "======================================\n");
  for (const auto &row : rows) {
    EXPECT_TRUE(row.hypotheses.empty());
  }
  EXPECT_TRUE(owned.list.empty());
}

TEST_F(GeometricTest, IndentedFirstLinesOfRaggedRightText) {
  // Two paragraphs; only the first lines are counted, so the indented stop
  // starts paragraphs. The short last line before row 3 resets the
  // end-of-paragraph threshold.
  std::vector<RowInfo> infos = {Row(30, 50), Row(0, 10), Row(0, 80), Row(30, 20),
                                Row(0, 40),  Row(0, 5),  Row(0, 100)};
  auto rows = BindRows(infos);
  GeometricClassify(0, &rows, 0, 7, &theory);
  ASSERT_EQ(owned.list.size(), 1u);
  const ParagraphModel *model = owned.list[0];
  // The left distances fall on two stops, 0 and 30. Rows 0 and 3 sit on the second, so
  // first_indent is 30 - 0 = 30, while the other rows give body_indent 0.
  EXPECT_EQ(model->ToString(), "margin: 0, first_indent: 30, body_indent: 0, alignment: LEFT");
  EXPECT_EQ(model->tolerance(), 10);
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(rows[i].hypotheses.size(), 1u) << i;
    EXPECT_EQ(rows[i].hypotheses[0],
              LineHypothesis(i == 0 || i == 3 ? LINE_TYPE_START : LINE_TYPE_BODY, model))
        << i;
  }
}

// The stops lie 30 pixels apart, well beyond the cluster tolerance of 10, so they don't merge:
// left distances 0, 30, 60, 0 give three tabs and right distances 0, 30, 60, 90 give four. This
// refusal is printed from level 2, whereas the one for too little variety already appears at level
// 1.
TEST_F(GeometricTest, TooMuchVarietyAtDebugLevelTwo) {
  std::vector<RowInfo> infos = {Row(0, 0, "r0"), Row(30, 30, "r1"), Row(60, 60, "r2"),
                                Row(0, 90, "r3")};
  auto rows = BindRows(infos);
  EXPECT_EQ(Diagnostics([&] { GeometricClassify(1, &rows, 0, 4, &theory); }), "");
  EXPECT_EQ(Diagnostics([&] { GeometricClassify(2, &rows, 0, 4, &theory); }),
            "###############################################\n"
            "##### GeometricClassify( rows[0:4) )   ####\n"
            "###############################################\n"
            "# Too much variety for simple outline classification.\n"
            "======================================\n"
            "r0\nr1\nr2\nr3\n"
            "======================================\n");
  std::string level3 = Diagnostics([&] { GeometricClassify(3, &rows, 0, 4, &theory); });
  EXPECT_NE(level3.find("Geometry: TabStop cluster tolerance = 10; 3 left tabs; 4 right tabs\n"),
            std::string::npos)
      << level3;
}

// One left stop (0) and two right stops (0 and 80) make the three. The only short row is the last,
// so no row follows a short one and nothing marks a second paragraph start. The rows get the
// shared kCrownLeft marker instead of a new model, which is why the model list stays empty.
TEST_F(GeometricTest, ThreeStopsWithFullRowsBeforeTheLastMakeACrown) {
  std::vector<RowInfo> infos = {Row(0, 0), Row(0, 0), Row(0, 0), Row(0, 80)};
  auto rows = BindRows(infos);
  std::string said = Diagnostics([&] { GeometricClassify(1, &rows, 0, 4, &theory); });
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the output begins with this text. The dump of the rows that may follow is not compared.
  EXPECT_EQ(
      said.rfind(
          "# Not enough variety for clear outline classification. Guessing these are left aligned "
          "based on script.\n",
          0),
      0u)
      << said;
  EXPECT_TRUE(owned.list.empty());
  EXPECT_EQ(rows[0].hypotheses, (std::vector<LineHypothesis>{{LINE_TYPE_START, kCrownLeft}}));
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(rows[i].hypotheses, (std::vector<LineHypothesis>{{LINE_TYPE_BODY, kCrownLeft}}));
  }
  // The mirror image in right-to-left text: the right crown.
  std::vector<RowInfo> mirrored = {Row(0, 0), Row(0, 0), Row(0, 0), Row(80, 0)};
  // With the reading direction reversed a row ends on its left, so the 80 pixels free at the left
  // of the last row play the part that the right gap played above.
  for (auto &info : mirrored) {
    info.left_to_right = false;
  }
  auto rtl = BindRows(mirrored);
  GeometricClassify(0, &rtl, 0, 4, &theory);
  EXPECT_EQ(rtl[0].hypotheses, (std::vector<LineHypothesis>{{LINE_TYPE_START, kCrownRight}}));
}

// Of ten rows, short rows 2, 5 and 9 leave seven full ones, which is just enough. Making row 8
// short as well leaves six, and the pass gives up with a message and no model.
TEST_F(GeometricTest, ThreeStopsNeedSevenFullRowsInTen) {
  struct Case {
    std::vector<int> short_rows;
    bool modelled;
  } cases[] = {{{2, 5, 9}, true}, {{2, 5, 8, 9}, false}};
  for (const auto &c : cases) {
    std::vector<RowInfo> infos(10, Row(0, 0));
    for (int i : c.short_rows) {
      infos[i].right_distance = 80;
    }
    auto rows = BindRows(infos);
    // Each case gets its own list and theory, so the size checks count only the models made by
    // that case.
    OwnedModels models;
    ParagraphTheory local(&models.list);
    std::string said = Diagnostics([&] { GeometricClassify(1, &rows, 0, 10, &local); });
    if (!c.modelled) {
      EXPECT_EQ(said.rfind("# Not enough full lines to know which lines start paras.\n", 0), 0u)
          << said;
      EXPECT_TRUE(models.list.empty());
      continue;
    }
    ASSERT_EQ(models.list.size(), 1u);
    const ParagraphModel *model = models.list[0];
    EXPECT_EQ(model->ToString(), "margin: 0, first_indent: 0, body_indent: 0, alignment: LEFT");
    // Paragraphs start after the rows that end short of the right stop.
    for (int i = 0; i < 10; ++i) {
      // Row 0 starts a paragraph as the first row, rows 3 and 6 because rows 2 and 5 end short.
      // Row 9 is short too, but has no row after it to become a start.
      bool start = i == 0 || i == 3 || i == 6;
      EXPECT_EQ(rows[i].GetLineType(model), start ? LINE_TYPE_START : LINE_TYPE_BODY) << i;
    }
  }
}

TEST(TabStopTest, RareRowsAreLeftOutOfLongRuns) {
  // A page number: its left and right indents both form clusters of one.
  std::vector<RowInfo> infos = {Row(0, 0), Row(0, 0),     Row(0, 50), Row(0, 50),
                                Row(0, 0), Row(200, 300), Row(0, 50), Row(0, 0)};
  auto rows = BindRows(infos);
  std::vector<Cluster> left, right;
  CalculateTabStops(&rows, 0, 8, 10, &left, &right);
  // Row 5 (200, 300) is ignored among eight rows, which leaves left stop 0 and right stops 0 and
  // 50.
  EXPECT_EQ(left.size(), 1u);
  EXPECT_EQ(right.size(), 2u);
  // In seven rows it takes part.
  CalculateTabStops(&rows, 0, 7, 10, &left, &right);
  // The range 0 to 7 still contains row 5, so 200 joins the left stops and 300 the right ones. The
  // counts are 2 and 3, not 1 + 2 and 2 + 3, so the call replaces what the vectors held from the
  // run before.
  EXPECT_EQ(left.size(), 2u);
  EXPECT_EQ(right.size(), 3u);
}

// One run of the detector with its outputs.
struct Detection {
  std::vector<PARA *> Detect(std::vector<RowInfo> &infos, int debug_level = 0) {
    // The vector goes in with one stale null entry, so the tests also see that the detector resets
    // it: with no rows it must come back empty. The returned pointers refer to the records in the
    // paragraphs list and should not be used after this Detection is gone.
    std::vector<PARA *> owners = {nullptr};
    DetectParagraphs(debug_level, &infos, &owners, &paragraphs, &models.list);
    return owners;
  }
  std::vector<PARA *> Listed() {
    std::vector<PARA *> listed;
    PARA_IT it(&paragraphs);
    for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
      listed.push_back(it.data());
    }
    return listed;
  }

  PARA_LIST paragraphs;
  OwnedModels models;
};

// Inheriting from Detection lets the tests call Detect and read its lists directly. The framework
// builds a new fixture object for each test, so no records or models carry over; a test that needs
// a second run creates a separate Detection.
class DetectorTest : public testing::Test, public Detection {};

const char kHeader[] =
    "#row space .. lword[widthSEL] rword[widthSEL] [lmarg,lind;rind,rmarg] model text\n";

TEST_F(DetectorTest, NoRowsAtDebugLevelTwo) {
  // A leftover record is planted so that the check for an empty list proves the detector clears
  // old paragraphs even when there are no rows.
  PARA_IT(&paragraphs).add_to_end(new PARA);
  std::vector<RowInfo> infos;
  std::vector<PARA *> owners;
  std::string said = Diagnostics([&] { owners = Detect(infos, 2); });
  EXPECT_TRUE(owners.empty());
  EXPECT_TRUE(paragraphs.empty());
  std::string expected;
  for (const char *title : {"End of Pass 1", "End of Pass 2", "End of Pass 3", "End of Pass 4",
                            "Final Paragraph Segmentation"}) {
    // With no rows and no models, each report shrinks to its title, the column header and the
    // heading of the model list.
    expected += std::string("# ") + title + "\n" + kHeader + "Active Paragraph Models:\n";
  }
  EXPECT_EQ(said, expected);
}

TEST_F(DetectorTest, OneRowGetsARecordWithoutModel) {
  std::vector<RowInfo> infos = {Row(0, 0)};
  auto owners = Detect(infos);
  ASSERT_EQ(owners.size(), 1u);
  // A row for which no model was found still has an owner record; it is the model inside that
  // record that is null. Callers must test the model, not the owner.
  EXPECT_EQ(owners[0]->model, nullptr);
  EXPECT_EQ(Listed(), owners);
  EXPECT_TRUE(models.list.empty());
}

// Each case gives the number of leader rows, the expected number of records and the rows that keep
// a model. Neighbouring rows without a model share a record, so two, three or four leader rows end
// up in one. With five, rows 1, 2 and 3 are modelled paragraphs of their own and separate rows 0
// and 4, which makes five records.
TEST_F(DetectorTest, LeaderRowsBetweenLeaderRowsAreOneLineParagraphs) {
  struct Case {
    int leaders;
    size_t records;
    std::vector<int> modelled;
  } cases[] = {
      {2, 1, {}},
      // The lone middle row of three is stranded: pass 2 takes the whole
      // block up again and forgets its leader model.
      {3, 1, {}},
      {4, 1, {}}, // two starts of one model side by side are stranded too
      {5, 5, {1, 2, 3}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.leaders);
    Detection fresh;
    std::vector<RowInfo> infos(c.leaders, Row(0, 0));
    for (auto &info : infos) {
      info.has_leaders = true;
    }
    auto owners = fresh.Detect(infos);
    EXPECT_EQ(fresh.Listed().size(), c.records);
    const ParagraphModel *shared = nullptr;
    for (int i = 0; i < c.leaders; ++i) {
      bool modelled = std::find(c.modelled.begin(), c.modelled.end(), i) != c.modelled.end();
      if (!modelled) {
        EXPECT_EQ(owners[i]->model, nullptr) << i;
        continue;
      }
      ASSERT_NE(owners[i]->model, nullptr) << i;
      EXPECT_EQ(owners[i]->model->ToString(),
                "margin: 0, first_indent: 0, body_indent: 0, alignment: UNKNOWN");
      // Reading the entry before i is valid because no case lists row 0 as modelled.
      EXPECT_NE(owners[i], owners[i - 1]);
      if (shared == nullptr) {
        shared = owners[i]->model;
      }
      EXPECT_EQ(owners[i]->model, shared);
    }
    EXPECT_EQ(fresh.models.list.size(), c.modelled.empty() ? 0u : 1u);
  }
}

// Left-aligned text in two paragraphs, first lines indented by 30, last
// lines short; first words of first lines start ideas, last words of last
// lines end them.
std::vector<RowInfo> TwoIndentedParagraphs() {
  // Row 3 leaves 200 pixels free on the right, where the 50-pixel first word of row 4 would have
  // fitted, so the line break there was not forced by the margin. The full rows leave no such
  // room.
  std::vector<RowInfo> infos = {Row(30, 0, "First one"), Row(0, 0), Row(0, 0), Row(0, 200, "end."),
                                Row(30, 0, "Second"),    Row(0, 0), Row(0, 0), Row(0, 150, "end.")};
  for (int i : {0, 4}) {
    infos[i].lword_starts_idea = true;
  }
  for (int i : {3, 7}) {
    infos[i].rword_ends_idea = true;
  }
  return infos;
}

TEST_F(DetectorTest, IndentedParagraphsShareOneModel) {
  auto infos = TwoIndentedParagraphs();
  infos[4].lword_is_list_item = true;
  auto owners = Detect(infos);
  ASSERT_EQ(models.list.size(), 1u);
  EXPECT_EQ(models.list[0]->ToString(),
            "margin: 0, first_indent: 30, body_indent: 0, alignment: LEFT");
  // The geometric pass used directly gives its model a tolerance of 10 for rows with the same word
  // spacing, so the 8 here tells the two kinds of model apart.
  EXPECT_EQ(models.list[0]->tolerance(), 8);
  std::vector<PARA *> listed = Listed();
  ASSERT_EQ(listed.size(), 2u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(owners[i], listed[i < 4 ? 0 : 1]) << i;
  }
  for (PARA *para : listed) {
    EXPECT_EQ(para->model, models.list[0]);
    EXPECT_FALSE(para->crown);
  }
  EXPECT_FALSE(listed[0]->list_item);
  // Only row 4, the first of the second paragraph, carries the list item flag, and that is enough
  // to mark the whole record.
  EXPECT_TRUE(listed[1]->list_item);
}

TEST_F(DetectorTest, DebugLevelOnePrintsOnlyTheFinalState) {
  auto infos = TwoIndentedParagraphs();
  std::string said = Diagnostics([&] { Detect(infos, 1); });
  EXPECT_EQ(said.rfind(std::string("# Final Paragraph Segmentation\n") + "#row space", 0), 0u)
      << said;
  // The search begins at position 1 to skip the title's own mark at position 0. The column header
  // starts with "#row", without a space, so it doesn't count as another title.
  EXPECT_EQ(said.find("# ", 1), std::string::npos) << said;
  // The bracket follows the column header: left margin 0, left indent 30, then right indent and
  // right margin 0. S:1 marks a start row of the model numbered 1 in the list at the end, and C:1
  // its body rows.
  EXPECT_NE(said.find(" [   0,   30;    0,   0] S:1 "), std::string::npos) << said;
  EXPECT_NE(said.find(" [   0,    0;    0,   0] C:1 "), std::string::npos) << said;
  const std::string tail =
      "Active Paragraph Models:\n 1: margin: 0, first_indent: 30, body_indent: 0, alignment: "
      "LEFT\n";
  // The sizes are unsigned, so with output shorter than the tail the subtraction below would wrap
  // around and substr would throw. The assertion ends the test first.
  ASSERT_GE(said.size(), tail.size());
  EXPECT_EQ(said.substr(said.size() - tail.size()), tail);

  std::string level3 = Diagnostics([&] {
    // The fixture already holds the paragraphs and models of the first run, so the second run uses
    // its own Detection.
    Detection fresh;
    auto again = TwoIndentedParagraphs();
    fresh.Detect(again, 3);
  });
  for (const char *title : {"# Initial strong signals.\n", "# Unsmeared hypotheses.s.\n",
                            "# End of Pass 4\n", "# StrongEvidenceClassify( rows[0:8) )\n"}) {
    EXPECT_NE(level3.find(title), std::string::npos) << title;
  }
}

// Rows 0 to 3 are flush left, with no indented first line, yet they take the model with
// first_indent 30 found in rows 4 to 7. The crown flag records that exception, so code that reads
// the model must not expect the first line of such a paragraph to be indented. The gaps of 40 and
// 10 in rows 1 and 2 are too narrow for a 50-pixel word, so those rows still count as full.
TEST_F(DetectorTest, AFlushRunAtTheTopIsACrownOfTheModelBelow) {
  std::vector<RowInfo> infos = {Row(0, 0, "Crown"), Row(0, 40), Row(0, 10), Row(0, 200, "end."),
                                Row(30, 0, "Next"), Row(0, 0),  Row(0, 0),  Row(0, 150, "end.")};
  infos[0].lword_starts_idea = true;
  infos[0].has_drop_cap = true;
  infos[3].rword_ends_idea = true;
  infos[4].lword_starts_idea = true;
  infos[7].rword_ends_idea = true;
  auto owners = Detect(infos);
  ASSERT_EQ(models.list.size(), 1u);
  std::vector<PARA *> listed = Listed();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed[0]->crown);
  // The drop cap is set on the first row alone and is carried over to the paragraph record.
  EXPECT_TRUE(listed[0]->has_drop_cap);
  EXPECT_FALSE(listed[1]->crown);
  EXPECT_EQ(listed[0]->model, models.list[0]);
  EXPECT_EQ(listed[1]->model, models.list[0]);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(owners[i], listed[i < 4 ? 0 : 1]) << i;
  }
}

TEST_F(DetectorTest, ACrownWithNothingBelowGetsAFlushModelOfItsOwn) {
  std::vector<RowInfo> infos = {Row(12, 0, "Crown"), Row(12, 40), Row(12, 10),
                                Row(12, 200, "end.")};
  infos[0].lword_starts_idea = true;
  auto owners = Detect(infos);
  ASSERT_EQ(models.list.size(), 1u); // the geometric pass's model was dropped
  // The shared left distance of 12 becomes the margin, so both indents are 0. The crown flag stays
  // set although the model fits the rows exactly.
  EXPECT_EQ(models.list[0]->ToString(),
            "margin: 12, first_indent: 0, body_indent: 0, alignment: LEFT");
  EXPECT_EQ(models.list[0]->tolerance(), 8);
  std::vector<PARA *> listed = Listed();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0]->crown);
  EXPECT_EQ(listed[0]->model, models.list[0]);
  EXPECT_EQ(owners, std::vector<PARA *>(4, listed[0]));
}

TEST_F(DetectorTest, BodyRowsWithoutAStartShareARecordWithoutModel) {
  // The first three rows continue a paragraph, too few for the geometric
  // pass; the indented paragraph below is found.
  std::vector<RowInfo> infos = {Row(0, 0), Row(0, 0), Row(0, 200, "end."), Row(30, 0, "New"),
                                Row(0, 0), Row(0, 0), Row(0, 150, "end.")};
  infos[2].rword_ends_idea = true;
  infos[3].lword_starts_idea = true;
  infos[6].rword_ends_idea = true;
  auto owners = Detect(infos);
  std::vector<PARA *> listed = Listed();
  ASSERT_EQ(listed.size(), 2u);
  // The leading rows get a real record with a null model; they are neither left without an owner
  // nor joined to the indented paragraph below.
  EXPECT_EQ(listed[0]->model, nullptr);
  ASSERT_EQ(models.list.size(), 1u);
  EXPECT_EQ(listed[1]->model, models.list[0]);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(owners[i], listed[i < 3 ? 0 : 1]) << i;
  }
}

TEST_F(DetectorTest, CentredLinesMakeCentreParagraphs) {
  // Both sides ragged, each line centred; the short fourth line ends the
  // first paragraph.
  std::vector<RowInfo> infos = {Row(40, 40, "Title"), Row(10, 12),         Row(25, 25),
                                Row(80, 80, "end."),  Row(50, 50, "Next"), Row(20, 20),
                                Row(35, 35),          Row(70, 70, "end.")};
  for (int i : {0, 4}) {
    infos[i].lword_starts_idea = true;
  }
  for (int i : {3, 7}) {
    infos[i].rword_ends_idea = true;
  }
  auto owners = Detect(infos);
  ASSERT_EQ(models.list.size(), 1u);
  // A centre model holds zeros for the margin and both indents, even though the smallest left
  // distance in these rows is 10. The distances vary from row to row, so only the alignment
  // describes them.
  EXPECT_EQ(models.list[0]->ToString(),
            "margin: 0, first_indent: 0, body_indent: 0, alignment: CENTER");
  EXPECT_EQ(models.list[0]->tolerance(), 8);
  std::vector<PARA *> listed = Listed();
  ASSERT_EQ(listed.size(), 2u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(owners[i], listed[i < 4 ? 0 : 1]) << i;
  }
  EXPECT_EQ(listed[0]->model, models.list[0]);
  EXPECT_EQ(listed[1]->model, models.list[0]);
}

TEST(PrintTableTest, WidthsInCharactersPaddingInBytes) {
  // The first cell is one character stored in two bytes. The column is three characters wide
  // because of "abc"; counting bytes, the cell needs 3 - 2 = 1 space of padding, and the separator
  // adds another, hence two spaces before x. The rows may differ in length, and the shorter one
  // gets no trailing spaces for its missing third cell.
  std::string said = Diagnostics([] { PrintTable({{"\xC3\xA9", "x"}, {"abc", "y", "extra"}}); });
  EXPECT_EQ(said, "\xC3\xA9  x\nabc y extra\n");
}

} // namespace
} // namespace zorvangel
