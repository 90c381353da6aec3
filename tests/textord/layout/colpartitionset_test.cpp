// Candidate column layouts and how partitions span them.
#include "colpartitionset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "partition_fixture.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace {

using testing_partition::BlobStore;

// A column from left to right over the page height, keys on its edges.
ColPartition *Column(int left, int right, BlobRegionType type = BRT_TEXT, bool good = false) {
  // The part is upright, from y 0 to 3000, so the tests in this file differ only in where columns
  // lie sideways and in their type and verdict.
  ColPartition *part = ColPartition::MakeLinePartition(type, ICOORD(0, 1), left, 0, right, 3000);
  // The callback ignores the width it is given: the caller's flag alone decides the verdict, so a
  // narrow column can be good and a wide one bad.
  part->SetColumnGoodness([good](int) { return good; });
  return part;
}

std::unique_ptr<ColPartitionSet> Columns(std::initializer_list<std::pair<int, int>> edges,
                                         bool good = false) {
  // The set takes the partitions out of this local list, as the first test checks with
  // parts.empty(), so they outlive the list when the function returns.
  ColPartition_LIST parts;
  ColPartition_IT it(&parts);
  for (const auto &edge : edges) {
    it.add_to_end(Column(edge.first, edge.second, BRT_TEXT, good));
  }
  return std::make_unique<ColPartitionSet>(&parts);
}

// These stand in for the page's judgement of which widths are common. Swapping one for the other
// changes the answer of CompatibleColumns for the same row.
const WidthCallback kAnyWidth = [](int) { return true; };
const WidthCallback kNoWidth = [](int) { return false; };

TEST(ColumnSet, CoverageAndLookup) {
  ColPartition_LIST parts;
  ColPartition_IT it(&parts);
  it.add_to_end(Column(100, 1000, BRT_TEXT, true));
  it.add_to_end(Column(1100, 1300, BRT_RECTIMAGE));
  it.add_to_end(Column(1400, 2000, BRT_TEXT));
  ColPartitionSet set(&parts);
  EXPECT_TRUE(parts.empty());
  EXPECT_EQ(set.ColumnCount(), 3);
  EXPECT_EQ(set.good_coverage(), 900);
  // The image is 1300 - 1100 = 200 wide and adds 100; the weak text column adds its whole 2000 -
  // 1400 = 600.
  EXPECT_EQ(set.bad_coverage(), 100 + 600); // The image counts half.
  // The two similarly named counts are not interchangeable: with one good column in the set, this
  // one gives 2 and GoodColumnCount() gives 1.
  EXPECT_EQ(set.good_column_count(), 2);
  EXPECT_EQ(set.GoodColumnCount(), 1);
  EXPECT_EQ(set.bounding_box(), TBOX(100, 0, 2000, 3000));

  // An index below zero is clamped to the first column, but one past the end gives null, so only
  // the upper side needs a null check.
  EXPECT_EQ(set.GetColumnByIndex(-3), set.GetColumnByIndex(0));
  EXPECT_EQ(set.GetColumnByIndex(2)->bounding_box().left(), 1400);
  EXPECT_EQ(set.GetColumnByIndex(3), nullptr);
  // One pixel of slack either side.
  EXPECT_EQ(set.ColumnContaining(99, 500), set.GetColumnByIndex(0));
  // The left edge is 100, so x = 99 is within the slack and 98 is not. On the right, 1001 still
  // belongs to the column that ends at 1000, and 1050 falls in the gap before 1100.
  EXPECT_EQ(set.ColumnContaining(98, 500), nullptr);
  EXPECT_EQ(set.ColumnContaining(1001, 500), set.GetColumnByIndex(0));
  EXPECT_EQ(set.ColumnContaining(1050, 500), nullptr);

  int total_width = 0, width_samples = 0, total_gap = 0, gap_samples = 0;
  set.AccumulateColumnWidthsAndGaps(&total_width, &width_samples, &total_gap, &gap_samples);
  EXPECT_EQ(total_width, 900 + 200 + 600);
  EXPECT_EQ(width_samples, 3);
  // Three columns have two gaps between them: 1100 - 1000 and 1400 - 1300, 100 each. The page
  // margins outside the columns are not counted.
  EXPECT_EQ(total_gap, 200);
  EXPECT_EQ(gap_samples, 2);

  ColSegment_LIST segments;
  set.GetColumnBoxes(100, 400, &segments);
  ASSERT_EQ(segments.length(), 3);
  // The sides come from the column, while bottom and top are the arguments 100 and 400 instead of
  // the column's own 0 and 3000.
  EXPECT_EQ(ColSegment_IT(&segments).data()->bounding_box(), TBOX(100, 100, 1000, 400));

  // Only text parts are copied; with good_only only the good one.
  std::unique_ptr<ColPartitionSet> all(set.Copy(false));
  EXPECT_EQ(all->ColumnCount(), 2);
  // Copy returns a raw pointer that the caller must delete, hence the unique_ptr.
  std::unique_ptr<ColPartitionSet> good(set.Copy(true));
  EXPECT_EQ(good->ColumnCount(), 1);
  auto weak = Columns({{100, 1000}});
  // When no part qualifies, Copy gives null and not an empty set, so a caller has to check before
  // using the result.
  EXPECT_EQ(weak->Copy(true), nullptr);
}

// A legal candidate has columns that don't overlap and at least one of text. In the second set
// below, the right column starts at 900, before the left one ends at 1000.
TEST(ColumnSet, Legality) {
  EXPECT_TRUE(Columns({{100, 1000}, {1100, 2000}})->LegalColumnCandidate());
  EXPECT_FALSE(Columns({{100, 1000}, {900, 2000}})->LegalColumnCandidate());
  ColPartition_LIST parts;
  ColPartition_IT(&parts).add_to_end(Column(100, 1000, BRT_POLYIMAGE));
  ColPartitionSet images(&parts);
  EXPECT_FALSE(images.LegalColumnCandidate());
  ColPartition_LIST none;
  ColPartitionSet empty(&none);
  EXPECT_FALSE(empty.LegalColumnCandidate());
}

TEST(ColumnSet, SpanningTypes) {
  struct Case {
    const char *name;
    int columns; // 1: [1000, 2000]; 2: also [2200, 3000].
    int left, right, height, left_margin, right_margin;
    ColumnSpanningType span;
    // Places are numbered from left to right with columns odd and gaps even: 0 is left of every
    // column, 1 the first column, 2 the gap after it, 3 the second column, 4 whatever is right of
    // that. With one column, 2 is already the right side. first_spanned is the first column
    // covered whole, or -1 if there is none.
    int first, last, first_spanned;
  };
  // In the gaps, width separates noise from pull-outs: 650 - 500 = 150 is noise, 750 - 500 = 250
  // is not. Across columns, coverage decides: 1000 to 3000 covers column 1 whole and is a heading,
  // while 1500 to 2500 touches places 1 to 3 but covers neither column, so it is a pull-out.
  const Case cases[] = {
      {"noise in the left gap", 2, 500, 650, 10, 400, 800, CST_NOISE, 0, 0, -1},
      {"wide thing in the left gap", 2, 500, 750, 10, 400, 800, CST_PULLOUT, 0, 0, -1},
      {"inside the only column", 1, 1200, 1800, 20, 1000, 2000, CST_FLOWING, 1, 1, -1},
      {"heading across both", 2, 1000, 3000, 20, 900, 3100, CST_HEADING, 1, 3, 1},
      {"pull-out across the gap", 2, 1500, 2500, 20, 1400, 2600, CST_PULLOUT, 1, 3, -1},
      {"sticks out of the only column", 1, 1000, 2300, 20, 900, 2400, CST_HEADING, 1, 2, 1},
      {"right of every column", 2, 3100, 3900, 20, 3050, 4000, CST_PULLOUT, 4, 4, -1},
      {"narrow right of every column", 2, 3100, 3250, 20, 3050, 4000, CST_NOISE, 4, 4, -1},
  };
  auto one = Columns({{1000, 2000}});
  auto two = Columns({{1000, 2000}, {2200, 3000}});
  for (const Case &c : cases) {
    ColPartitionSet *set = c.columns == 1 ? one.get() : two.get();
    int first = 0, last = 0, spanned = 0;
    EXPECT_EQ(set->SpanningType(300, c.left, c.right, c.height, 500, c.left_margin, c.right_margin,
                                &first, &last, &spanned),
              c.span)
        << c.name;
    EXPECT_EQ(first, c.first) << c.name;
    EXPECT_EQ(last, c.last) << c.name;
    EXPECT_EQ(spanned, c.first_spanned) << c.name;
  }
}

TEST(ColumnSet, UnmatchedWidthCountsTextBlobsOutsideColumns) {
  // Declared first so that it is destroyed last, after the partitions that point at its blobs.
  BlobStore blobs;
  auto columns = Columns({{1000, 2000}});
  ColPartition_LIST parts;
  ColPartition_IT it(&parts);
  it.add_to_end(blobs.Part({TBOX(100, 0, 110, 20), TBOX(200, 0, 210, 20), TBOX(300, 0, 310, 20),
                            TBOX(1500, 0, 1510, 20)}));
  it.add_to_end(blobs.Part({TBOX(2500, 0, 2600, 20)}, BRT_RECTIMAGE));
  ColPartitionSet row(&parts);
  // Three text blobs of width 10 lie left of the column at 1000, giving 30. The one at 1500 is
  // inside the column, and the image, though outside and 100 wide, adds nothing.
  EXPECT_EQ(columns->UnmatchedWidth(&row), 30);
  // The pointers must be collected before RelinquishParts, because the emptied set can no longer
  // hand them out.
  std::vector<ColPartition *> held;
  for (int i = 0; i < row.ColumnCount(); ++i) {
    held.push_back(row.GetColumnByIndex(i));
  }
  // The set lets go of its parts without deleting them, so from here on the test owns them and has
  // to free them.
  row.RelinquishParts();
  EXPECT_TRUE(row.Empty());
  for (ColPartition *part : held) {
    // Releasing the blobs before the delete keeps them from naming a dead partition as their
    // owner.
    part->DisownBoxes();
    delete part;
  }
}

TEST(ColumnSet, CompatibleColumns) {
  auto two = Columns({{1000, 2000}, {2200, 3000}});
  // Each piece fits within a single column, 1100 to 1900 in the first and 2300 to 2900 in the
  // second, so the layout can hold the row.
  auto row_inside = Columns({{1100, 1900}, {2300, 2900}}, true);
  EXPECT_TRUE(two->CompatibleColumns(false, row_inside.get(), kAnyWidth));
  auto row_outside = Columns({{500, 900}});
  EXPECT_FALSE(two->CompatibleColumns(false, row_outside.get(), kAnyWidth));
  // This piece starts in the first column and ends in the second. It contradicts the layout only
  // if its width of 1000 counts as a good one, so the same row passes with kNoWidth.
  auto row_across = Columns({{1500, 2500}});
  EXPECT_FALSE(two->CompatibleColumns(false, row_across.get(), kAnyWidth));
  EXPECT_TRUE(two->CompatibleColumns(false, row_across.get(), kNoWidth));
  // Two good-width pieces side by side in one column.
  auto row_pair = Columns({{1000, 1400}, {1600, 2000}}, true);
  // The gap from 1400 to 1600 suggests a column break that the layout lacks. Pieces that meet at
  // 1500 leave no gap and are accepted.
  EXPECT_FALSE(two->CompatibleColumns(false, row_pair.get(), kAnyWidth));
  auto row_touching = Columns({{1000, 1500}, {1500, 2000}}, true);
  EXPECT_TRUE(two->CompatibleColumns(false, row_touching.get(), kAnyWidth));
}

TEST(ColumnSet, RankingKeepsBestFirstAndDropsDuplicates) {
  // The vector holds owning raw pointers. Each release() below gives a set to
  // AddToColumnSetsIfUnique, which either stores it or deletes it, so the caller must not touch a
  // set it has passed in, and the stored ones are deleted at the end.
  std::vector<ColPartitionSet *> sets;
  Columns({{1000, 2000}}, true).release()->AddToColumnSetsIfUnique(&sets, kAnyWidth);
  Columns({{1000, 2000}, {2200, 3000}}, true).release()->AddToColumnSetsIfUnique(&sets, kAnyWidth);
  ASSERT_EQ(sets.size(), 2u);
  // The set added second moves to the front: its good coverage is 1000 + 800 = 1800 against 1000.
  EXPECT_EQ(sets[0]->ColumnCount(), 2);
  // Equal scores: the newcomer fits the stored set and is dropped.
  Columns({{1010, 1990}}, true).release()->AddToColumnSetsIfUnique(&sets, kAnyWidth);
  EXPECT_EQ(sets.size(), 2u);
  // Illegal: deleted, not stored.
  Columns({{1000, 2000}, {1500, 3000}}, true).release()->AddToColumnSetsIfUnique(&sets, kAnyWidth);
  // The right column starts at 1500, inside the left one that ends at 2000, so the legality check
  // turns the set down.
  EXPECT_EQ(sets.size(), 2u);
  // Same good scores, more bad coverage: ranks first.
  ColPartition_LIST parts;
  ColPartition_IT it(&parts);
  it.add_to_end(Column(1000, 2000, BRT_TEXT, true));
  it.add_to_end(Column(2200, 3000, BRT_TEXT, true));
  // The two good columns repeat the stored set's 1800, so this column's 400 of bad coverage is
  // what breaks the tie.
  it.add_to_end(Column(3100, 3500, BRT_TEXT, false));
  (new ColPartitionSet(&parts))->AddToColumnSetsIfUnique(&sets, kAnyWidth);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0]->ColumnCount(), 3);
  for (ColPartitionSet *set : sets) {
    delete set;
  }
}

// A column that starts on a gutter inside a wider stored column is another
// layout, such as the second of two columns under an intro across the
// page; one on a plain tab, or on a gutter where the wide column starts
// too, is a copy.
TEST(ColumnSet, RankingKeepsAColumnOnAGutterInsideAWiderOne) {
  // gutter and plain share the key 1240 and differ only in dividing columns, so a different
  // outcome can come only from that flag. margin_gutter has the flag too, but its key 100 is the
  // wide column's own left edge.
  TabVector gutter;
  gutter.set_sort_key(1240);
  gutter.set_divides_columns(true);
  TabVector plain;
  plain.set_sort_key(1240);
  TabVector margin_gutter;
  margin_gutter.set_sort_key(100);
  margin_gutter.set_divides_columns(true);
  struct Case {
    const char *name;
    TabVector *tab;
    size_t sets;
  };
  const Case cases[] = {
      {"on a gutter inside the column", &gutter, 2},
      {"on a plain tab inside the column", &plain, 1},
      {"on a gutter where the column starts", &margin_gutter, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ColPartitionSet *> sets;
    // The wide column is stored first because the check compares a newcomer with the sets already
    // there.
    Columns({{100, 2240}}).release()->AddToColumnSetsIfUnique(&sets, kNoWidth);
    ColPartition *column = Column(c.tab->sort_key(), 2240);
    // Column() sets only a key, so the tab has to be attached for left_gutter() to report whether
    // it divides columns, which the assertion below confirms before the ranking is tried.
    column->SetLeftTab(c.tab);
    ASSERT_TRUE(column->left_gutter() == c.tab->divides_columns());
    (new ColPartitionSet(column))->AddToColumnSetsIfUnique(&sets, kNoWidth);
    EXPECT_EQ(sets.size(), c.sets);
    for (ColPartitionSet *set : sets) {
      delete set;
    }
  }
}

TEST(ColumnSet, ImprovingAddsMissingColumnsAndWidensEdges) {
  auto candidate = Columns({{1000, 2000}});
  auto source = Columns({{900, 2000}, {2200, 3000}});
  // The null entry checks that missing sets in the list are skipped. The sources are only
  // borrowed: source still owns its set afterwards.
  std::vector<ColPartitionSet *> sources = {nullptr, source.get()};
  candidate->ImproveColumnCandidate(kAnyWidth, &sources);
  ASSERT_EQ(candidate->ColumnCount(), 2);
  EXPECT_EQ(candidate->GetColumnByIndex(0)->left_key(), 900);
  EXPECT_EQ(candidate->GetColumnByIndex(1)->left_key(), 2200);
  // The widened column was re-judged; the added copy keeps its own verdict.
  EXPECT_EQ(candidate->good_coverage(), 1100);
  // The first column now runs from 900 to 2000, and kAnyWidth makes its 1100 good. The copy from
  // 2200 to 3000 was made with the flag false, so its 800 stays bad.
  EXPECT_EQ(candidate->bad_coverage(), 800);
}

// A column whose width is a common one keeps it against a longer line,
// unless the line starts on the same gutter as the column: then it is the
// column's own line, and the column reaches as far as it does. A column
// that first takes the line's gutter as its left edge is on it too.
TEST(ColumnSet, ImprovingWidensAColumnToTheLinesOfItsGutter) {
  // A column from 1200 to 2040 is 840 wide and good, but reaching 2200 would make it 1000, which
  // is not. Without the gutter rule the right edge therefore stays at 2040.
  const WidthCallback near_800 = [](int width) { return width >= 750 && width <= 850; };
  TabVector gutter;
  gutter.set_sort_key(1200);
  gutter.set_divides_columns(true);
  TabVector plain;
  plain.set_sort_key(1200);
  TabVector inner_gutter;
  inner_gutter.set_sort_key(1300);
  inner_gutter.set_divides_columns(true);
  // From 1210 to 2040 the column is 830 wide. Moving its left edge out to the line's 1200 makes
  // 840, still good, so it takes that edge and with it the gutter, and only then may it grow to
  // 2200.
  TabVector inner_plain;
  inner_plain.set_sort_key(1210);
  struct Case {
    const char *name;
    TabVector *column_tab;
    TabVector *line_tab;
    int right_key;
  };
  const Case cases[] = {
      {"both on the gutter", &gutter, &gutter, 2200},
      {"the line on a plain tab", &gutter, &plain, 2040},
      {"the column on a plain tab", &plain, &gutter, 2040},
      {"the line on another gutter inside the column", &gutter, &inner_gutter, 2040},
      {"the column moved out onto the line's gutter", &inner_plain, &gutter, 2200},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ColPartition_LIST parts;
    ColPartition_IT it(&parts);
    // A column well to the left keeps the one under test at index 1, and the count of two below
    // shows that the line widened it instead of joining as a third.
    it.add_to_end(Column(100, 900, BRT_TEXT, true));
    ColPartition *column = Column(c.column_tab->sort_key(), 2040);
    column->SetLeftTab(c.column_tab);
    column->SetColumnGoodness(near_800);
    // The case means something only if the column starts with a common width, since that is what
    // holds its right edge.
    ASSERT_TRUE(column->good_width());
    it.add_to_end(column);
    ColPartitionSet candidate(&parts);
    ColPartition_LIST row_parts;
    ColPartition_IT row_it(&row_parts);
    ColPartition *line = Column(c.line_tab->sort_key(), 2200);
    line->SetLeftTab(c.line_tab);
    row_it.add_to_end(line);
    ColPartitionSet row(&row_parts);
    std::vector<ColPartitionSet *> sources = {&row};
    candidate.ImproveColumnCandidate(near_800, &sources);
    ASSERT_EQ(candidate.ColumnCount(), 2);
    // The left edge moves outwards only: the inner gutter at 1300 leaves it at 1200, and the line
    // at 1200 pulls 1210 out to 1200.
    EXPECT_EQ(candidate.GetColumnByIndex(1)->left_key(),
              std::min(c.column_tab->sort_key(), c.line_tab->sort_key()));
    EXPECT_EQ(candidate.GetColumnByIndex(1)->right_key(), c.right_key);
  }
}

TEST(ColumnSpan, PartitionTypesFromSpans) {
  struct Case {
    BlobRegionType blob;
    ColumnSpanningType span;
    PolyBlockType type;
  };
  // The span picks the kind of text or image, but rule lines, vertical text and noise keep their
  // own type whatever the span. CST_NOISE turns a BRT_POLYIMAGE into noise, yet a BRT_RECTIMAGE
  // stays an image.
  const Case cases[] = {
      {BRT_TEXT, CST_FLOWING, PBT_FLOWING_TEXT},
      {BRT_TEXT, CST_HEADING, PBT_HEADING_TEXT},
      {BRT_UNKNOWN, CST_PULLOUT, PBT_PULLOUT_TEXT},
      {BRT_TEXT, CST_NOISE, PBT_NOISE},
      {BRT_POLYIMAGE, CST_NOISE, PBT_NOISE},
      {BRT_RECTIMAGE, CST_NOISE, PBT_FLOWING_IMAGE},
      {BRT_POLYIMAGE, CST_HEADING, PBT_HEADING_IMAGE},
      {BRT_HLINE, CST_PULLOUT, PBT_HORZ_LINE},
      {BRT_VLINE, CST_NOISE, PBT_VERT_LINE},
      {BRT_VERT_TEXT, CST_HEADING, PBT_VERTICAL_TEXT},
      {BRT_NOISE, CST_FLOWING, PBT_NOISE},
  };
  for (const Case &c : cases) {
    ColPartition part(c.blob, ICOORD(0, 1));
    EXPECT_EQ(part.PartitionType(c.span), c.type) << c.blob << "/" << c.span;
  }
}

TEST(ColumnSpan, PullOutsCollapseToOnePlace) {
  // Columns 1, 3, 5 at [1000,2000], [2200,3000], [3200,4000].
  auto three = Columns({{1000, 2000}, {2200, 3000}, {3200, 4000}});
  struct Case {
    int left, right;
    PolyBlockType before;
    int first, last;
  };
  const Case cases[] = {
      {1500, 3500, PBT_UNKNOWN, 3, 3},   // Spans column 3 whole: its place.
      {1500, 2500, PBT_UNKNOWN, 2, 2},   // Columns 1..3, none spanned: the middle gap.
      {2100, 3500, PBT_UNKNOWN, 3, 3},   // Spans column 3.
      {2100, 2500, PBT_UNKNOWN, 2, 2},   // Gap 2 to column 3: the gap.
      {1500, 2500, PBT_HORZ_LINE, 1, 3}, // Lines keep their range.
  };
  for (const Case &c : cases) {
    std::unique_ptr<ColPartition> part(ColPartition::MakeLinePartition(
        c.before == PBT_HORZ_LINE ? BRT_HLINE : BRT_TEXT, ICOORD(0, 1), c.left, 500, c.right, 520));
    // The margins lie 10 beyond the box, so each falls in the same column or gap as its edge: 2100
    // gives 2090, still between 2000 and 2200.
    part->set_left_margin(c.left - 10);
    part->set_right_margin(c.right + 10);
    // The type has to be in place before SetPartitionType, which collapses the range of a pull-out
    // but leaves that of a line.
    part->set_type(c.before);
    part->SetPartitionType(300, three.get());
    EXPECT_EQ(part->first_column(), c.first) << c.left << "-" << c.right;
    EXPECT_EQ(part->last_column(), c.last) << c.left << "-" << c.right;
    EXPECT_EQ(part->column_set(), three.get());
  }
  std::unique_ptr<ColPartition> part(
      ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 1500, 500, 2500, 520));
  part->set_left_margin(1490);
  part->set_right_margin(2510);
  int first = 0, last = 0;
  // ColumnRange reports the range before any collapse: this box gives 1 to 3 here, where
  // SetPartitionType put the same box at 2. It sets the type as well, but leaves the partition
  // without a column set.
  part->ColumnRange(300, three.get(), &first, &last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(part->type(), PBT_PULLOUT_TEXT);
  EXPECT_EQ(part->column_set(), nullptr);
}

TEST(ColumnSpan, SameColumnMeansOverlappingRanges) {
  ColPartition a(BRT_TEXT, ICOORD(0, 1));
  ColPartition b(BRT_TEXT, ICOORD(0, 1));
  a.set_first_column(3);
  a.set_last_column(3);
  b.set_first_column(1);
  b.set_last_column(5);
  EXPECT_TRUE(a.IsInSameColumnAs(b));
  b.set_last_column(1);
  EXPECT_FALSE(a.IsInSameColumnAs(b));
  b.set_first_column(3);
  b.set_last_column(5);
  // Now a lies to the left, at 1 against 3 to 5, so the ranges are tested apart in both
  // directions.
  a.set_first_column(1);
  a.set_last_column(1);
  EXPECT_FALSE(a.IsInSameColumnAs(b));
}

TEST(ColumnSpan, RegionAndFlowFromProjection) {
  struct Case {
    int value, blobs, width, height;
    BlobRegionType blob_type;
    BlobTextFlowType flow;
  };
  // The sign gives the direction, positive for horizontal text and negative for vertical, and the
  // size its strength. A strong chain also needs enough text: the value 4 is strong for 10 blobs
  // in 300 x 20, but only a chain for 3 blobs in 30 x 8. The value 2 on that same small box falls
  // to BTFT_NEIGHBOURS.
  const Case cases[] = {
      {4, 10, 300, 20, BRT_TEXT, BTFT_STRONG_CHAIN},      {4, 3, 30, 8, BRT_TEXT, BTFT_CHAIN},
      {-7, 5, 20, 300, BRT_VERT_TEXT, BTFT_STRONG_CHAIN}, {-7, 5, 9, 40, BRT_VERT_TEXT, BTFT_CHAIN},
      {2, 3, 30, 8, BRT_TEXT, BTFT_NEIGHBOURS},
  };
  for (const Case &c : cases) {
    BlobStore blobs;
    ColPartition part(BRT_UNKNOWN, ICOORD(0, 1));
    bool wide = c.width > c.height;
    for (int i = 0; i < c.blobs; ++i) {
      // Blobs spread along the long side, together filling the box.
      int step = (wide ? c.width : c.height) / c.blobs;
      // For 10 blobs over 300 the step is 30 and each blob is 16 long, so the last runs from 270
      // to 286 and stops short of the box's end.
      part.AddBox(wide ? blobs.Add(i * step, 0, i * step + step / 2 + 1, c.height)
                       : blobs.Add(0, i * step, c.width, i * step + step / 2 + 1));
    }
    BLOBNBOX_C_IT it(part.boxes());
    it.move_to_last();
    TBOX last = it.data()->bounding_box();
    // Stretching the last blob to the end, here from 286 to 300, gives the partition exactly the
    // box the case asks for. It must happen before ComputeLimits, which works out the box from the
    // blobs.
    it.data()->set_bounding_box(wide ? TBOX(last.left(), 0, c.width, c.height)
                                     : TBOX(0, last.bottom(), c.width, c.height));
    part.ComputeLimits();
    part.ClaimBoxes();
    ASSERT_EQ(part.bounding_box(), TBOX(0, 0, c.width, c.height));
    part.SetRegionAndFlowTypesFromProjectionValue(c.value);
    EXPECT_EQ(part.blob_type(), c.blob_type) << c.value << " " << c.width << "x" << c.height;
    EXPECT_EQ(part.flow(), c.flow) << c.value << " " << c.width << "x" << c.height;
    // The iterator still stands on the last blob, so this checks that the partition's new type was
    // passed on to its blobs.
    EXPECT_EQ(it.data()->region_type(), c.blob_type);
    part.DisownBoxes();
  }
}

TEST(ColumnSpan, NoisyNeighboursMakeNoise) {
  BlobStore blobs;
  BLOBNBOX *noise = blobs.Add(500, 500, 502, 502);
  noise->set_region_type(BRT_NOISE);
  ColPartition part(BRT_TEXT, ICOORD(0, 1));
  for (int i = 0; i < 3; ++i) {
    BLOBNBOX *blob = blobs.Add(20 * i, 0, 20 * i + 10, 20);
    // All three blobs have the same noise blob as their left neighbour. With a projection value of
    // 0 to say nothing for text, those neighbours settle the type.
    blob->set_neighbours(BND_LEFT, noise, false);
    part.AddBox(blob);
  }
  part.ComputeLimits();
  part.SetRegionAndFlowTypesFromProjectionValue(0);
  EXPECT_EQ(part.blob_type(), BRT_NOISE);
  EXPECT_EQ(part.flow(), BTFT_NONTEXT);
  // Rule-line blobs decide before any projection.
  ColPartition rule(BRT_TEXT, ICOORD(0, 1));
  BLOBNBOX *piece = blobs.Add(0, 100, 300, 103);
  piece->set_region_type(BRT_HLINE);
  rule.AddBox(piece);
  rule.ComputeLimits();
  // The value 9 is above the 4 that makes text in the table of the test before, yet the blob's
  // BRT_HLINE wins over it and over the partition's own BRT_TEXT.
  rule.SetRegionAndFlowTypesFromProjectionValue(9);
  EXPECT_EQ(rule.blob_type(), BRT_HLINE);
  EXPECT_EQ(rule.flow(), BTFT_NONE);
}

} // namespace
} // namespace zorvangel
