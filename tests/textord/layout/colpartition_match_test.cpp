// Column partitions: the pre-merge tests, tab keys and rule limits.
#include <gtest/gtest.h>

#include <memory>

#include "colpartition.h"
#include "partition_fixture.h"
#include "tab_vectors.h"

namespace zorvangel {
namespace {

using testing_partition::BlobStore;

// A blobless partition with the given box, keys on its edges.
std::unique_ptr<ColPartition> Line(int left, int bottom, int right, int top,
                                   BlobRegionType type = BRT_TEXT) {
  // The upright vertical (0, 1) makes a sort key equal to x, so the tests below can compare keys
  // and box edges as plain pixel numbers. The returned pointer takes ownership of the new
  // partition.
  return std::unique_ptr<ColPartition>(
      ColPartition::MakeLinePartition(type, ICOORD(0, 1), left, bottom, right, top));
}

// Cut down to whole units of 20 pixels, 40 gives 2, 79 gives 3 and 80 gives 4. So 40 and 79 are
// one unit apart and match, while 40 and 80 are two apart and do not.
TEST(ColPartitionMatch, ColumnsMatchWithinOneUnitOfTwentyPixels) {
  struct Case {
    int left1, left2;
    bool match;
  };
  // The last case swaps the first one's edges, so the answer must not depend on which partition
  // asks.
  const Case cases[] = {{40, 79, true}, {40, 80, false}, {40, 40, true}, {79, 40, true}};
  for (const Case &c : cases) {
    auto a = Line(c.left1, 0, 500, 10);
    // The second line sits above the first with no vertical overlap, and the right edges agree at
    // 500, so the left edges alone decide.
    auto b = Line(c.left2, 30, 500, 40);
    EXPECT_EQ(a->MatchingColumns(*b), c.match) << c.left1 << " v " << c.left2;
  }
  // The left edges agree here and the right edges are 40 pixels apart, which shows that a match on
  // one side is not enough.
  auto a = Line(40, 0, 500, 10);
  auto b = Line(40, 30, 540, 40);
  EXPECT_FALSE(a->MatchingColumns(*b));
}

// A line partition takes its box height as its median height, so the names h20 to h41 give the
// sizes compared. SizesSimilar takes 20 against 30, a ratio of 1.5, and refuses 31. MatchingSizes
// is looser: it still takes 31 and refuses 41, just over double.
TEST(ColPartitionMatch, SizeTests) {
  auto h20 = Line(0, 0, 100, 20);
  auto h30 = Line(0, 0, 100, 30);
  auto h31 = Line(0, 0, 100, 31);
  auto h41 = Line(0, 0, 100, 41);
  EXPECT_TRUE(h20->SizesSimilar(*h30));
  EXPECT_TRUE(h30->SizesSimilar(*h20));
  EXPECT_FALSE(h20->SizesSimilar(*h31));
  EXPECT_FALSE(h31->SizesSimilar(*h20));
  EXPECT_TRUE(h20->MatchingSizes(*h31));
  EXPECT_FALSE(h20->MatchingSizes(*h41));
  // Vertical text compares widths: 100 and 100 match however tall.
  auto tall = Line(0, 0, 100, 400, BRT_VERT_TEXT);
  // The heights here are 20 and 400, which could not match. The vertical partition is only the
  // argument, so one vertical partition on either side is enough to switch the comparison to
  // widths.
  EXPECT_TRUE(h20->MatchingSizes(*tall));
  auto narrow = Line(0, 0, 40, 400, BRT_VERT_TEXT);
  // Widths 40 and 100 differ by a factor of 2.5, so they fail the same test that 20 against 31
  // passed.
  EXPECT_FALSE(narrow->MatchingSizes(*h20));
}

// Blobs are paired in list order, and the lists are ordered by left edge. The three mates
// therefore meet the three blobs of width 2.0 and the test must stop there, whichever partition is
// asked.
TEST(ColPartitionMatch, StrokeWidthPairsOnlyAsManyBlobsAsTheShorterList) {
  BlobStore blobs;
  ColPartition three(BRT_TEXT, ICOORD(0, 1));
  ColPartition ten(BRT_TEXT, ICOORD(0, 1));
  for (int i = 0; i < 10; ++i) {
    BLOBNBOX *blob = blobs.Add(20 * i, 0, 20 * i + 10, 20);
    // The first three match the short list; the other seven would not.
    blob->set_horz_stroke_width(i < 3 ? 2.0f : 9.0f);
    blob->set_vert_stroke_width(i < 3 ? 2.0f : 9.0f);
    ten.AddBox(blob);
    if (i < 3) {
      BLOBNBOX *mate = blobs.Add(20 * i, 50, 20 * i + 10, 70);
      mate->set_horz_stroke_width(2.0f);
      mate->set_vert_stroke_width(2.0f);
      three.AddBox(mate);
    }
  }
  EXPECT_TRUE(three.MatchingStrokeWidth(ten, 0.1, 0.5));
  EXPECT_TRUE(ten.MatchingStrokeWidth(three, 0.1, 0.5));
  // With an empty list there are no pairs to compare, and that counts as no match rather than as a
  // match by default.
  ColPartition empty(BRT_TEXT, ICOORD(0, 1));
  EXPECT_FALSE(empty.MatchingStrokeWidth(ten, 0.1, 0.5));
}

// The test changes one property at a time and keeps the rest, so the order of the steps matters:
// first the colours, then the noise value in the fourth byte.
TEST(ColPartitionMatch, TextColours) {
  ColPartition a(BRT_TEXT, ICOORD(0, 1));
  ColPartition b(BRT_TEXT, ICOORD(0, 1));
  EXPECT_TRUE(a.MatchingTextColor(b)); // All zeros: every distance is 0.
  // Black on white against red on white.
  const uint8_t white[4] = {255, 255, 255, 0};
  for (int i = 0; i < 4; ++i) {
    // Both partitions get the same color2, and color1 stays at zero, so the only difference tested
    // next is the one written into b's color1.
    a.color2()[i] = white[i];
    b.color2()[i] = white[i];
  }
  b.color1()[0] = 255;
  EXPECT_FALSE(a.MatchingTextColor(b));
  // A difference of 10 in one channel is tolerated where 255 was not, so the colours need to be
  // close but not equal.
  b.color1()[0] = 10;
  EXPECT_TRUE(a.MatchingTextColor(b));
  // Too noisy on both sides to tell.
  a.color1()[3] = 200;
  // Noise of 200 and 129 refuses the match although the colours still agree as they did a moment
  // ago.
  b.color1()[3] = 129;
  EXPECT_FALSE(a.MatchingTextColor(b));
  // The value 128 is still acceptable. Partition a stays at 200, so one partition within the limit
  // is enough for the colours to be compared.
  b.color1()[3] = 128;
  EXPECT_TRUE(a.MatchingTextColor(b));
}

TEST(ColPartitionMatch, DiacriticMergeNeedsDiacriticsOverTheLine) {
  BlobStore blobs;
  auto line = Line(0, 100, 200, 130); // Medians 100..130.
  ColPartition accents(BRT_TEXT, ICOORD(0, 1));
  BLOBNBOX *dot = blobs.Add(10, 135, 14, 139);
  // The range is given top first: the base character spans 101 to 128, inside the line's 100 to
  // 130, so the dot belongs to a character of that line.
  dot->set_base_char_range(128, 101);
  accents.AddBox(dot);
  EXPECT_TRUE(accents.OKDiacriticMerge(*line, false));
  // The base character sits wholly above the line.
  dot->set_base_char_range(160, 131);
  EXPECT_FALSE(accents.OKDiacriticMerge(*line, false));
  // The passing range is put back so that the blob added next is the only possible cause of the
  // refusal.
  dot->set_base_char_range(128, 101);
  // One ordinary blob spoils it.
  accents.AddBox(blobs.Add(40, 100, 50, 130));
  EXPECT_FALSE(accents.OKDiacriticMerge(*line, false));
}

// Asks whether merge1 and merge2 may be joined without running into self, whose core is 100 to
// 130. The first pair joins into 60 to 90, which ends below 100 and is allowed.
TEST(ColPartitionMatch, MergeOverlap) {
  auto self = Line(0, 100, 300, 130);
  auto merge1 = Line(0, 60, 100, 90);
  auto merge2 = Line(150, 60, 250, 90);
  EXPECT_TRUE(self->OKMergeOverlap(*merge1, *merge2, 0, false));
  // The merged box reaching into this line's core is refused.
  auto tall2 = Line(150, 60, 250, 110);
  // Joined with tall2 this spans 60 to 110, which goes 10 units past the bottom of self at 100.
  // That is why an allowance of 0 refuses the pair and an allowance of 10 accepts it.
  auto tall1 = Line(0, 62, 100, 108);
  EXPECT_FALSE(self->OKMergeOverlap(*tall1, *tall2, 0, false));
  // Unless the overlap allowed covers it.
  EXPECT_TRUE(self->OKMergeOverlap(*tall1, *tall2, 10, false));
  // Above the median top is always fine.
  auto over1 = Line(0, 130, 100, 160);
  // The joined box starts at 130, exactly the median top, so touching that edge does not count as
  // overlap.
  auto over2 = Line(150, 130, 250, 160);
  EXPECT_TRUE(self->OKMergeOverlap(*over1, *over2, 0, false));
  // Lines that do not share a core never merge.
  auto far2 = Line(150, 0, 250, 30);
  // The two span 60 to 90 and 0 to 30 and have no height in common, so they are refused before
  // self matters.
  EXPECT_FALSE(self->OKMergeOverlap(*merge1, *far2, 0, false));
  // This has the same box as merge2, which was accepted above, so only the vertical type can cause
  // the refusal.
  auto vertical = Line(150, 60, 250, 90, BRT_VLINE);
  EXPECT_FALSE(self->OKMergeOverlap(*merge1, *vertical, 0, false));
}

TEST(ColPartitionMatch, RuleLinesBetweenPartitionsForbidMerging) {
  // The store is declared before the partitions, so it is destroyed after them and the blobs they
  // list outlive them.
  BlobStore blobs;
  std::unique_ptr<ColPartition> left(blobs.Part({TBOX(0, 0, 50, 20)}));
  std::unique_ptr<ColPartition> right(blobs.Part({TBOX(100, 0, 150, 20)}));
  BLOBNBOX *left_blob = BLOBNBOX_C_IT(left->boxes()).data();
  BLOBNBOX *right_blob = BLOBNBOX_C_IT(right->boxes()).data();
  // The rules start far outside both boxes: the right rule at 200 lies beyond the other box's left
  // edge at 100, so nothing separates the two.
  left_blob->set_left_rule(-100);
  left_blob->set_right_rule(200);
  right_blob->set_left_rule(-100);
  right_blob->set_right_rule(200);
  EXPECT_TRUE(left->ConfirmNoTabViolation(*right));
  EXPECT_TRUE(right->ConfirmNoTabViolation(*left));
  // A rule at x = 75 between them.
  right_blob->set_left_rule(75);
  // The rule is set on both facing sides. From the left, 75 falls short of the other box at 100.
  // From the right, 75 lies beyond the other box's end at 50. Either partition can then detect it.
  left_blob->set_right_rule(75);
  EXPECT_FALSE(left->ConfirmNoTabViolation(*right));
  EXPECT_FALSE(right->ConfirmNoTabViolation(*left));
  // Overlapping boxes never look at rules.
  std::unique_ptr<ColPartition> over(blobs.Part({TBOX(40, 0, 120, 20)}));
  // A left rule at 1000 would forbid any merge if it were read, but the boxes 0 to 50 and 40 to
  // 120 overlap, so the answer is still true.
  BLOBNBOX_C_IT(over->boxes()).data()->set_left_rule(1000);
  EXPECT_TRUE(left->ConfirmNoTabViolation(*over));
  EXPECT_EQ(left->LeftBlobRule(), -100);
  EXPECT_EQ(left->RightBlobRule(), 75);
  left->DisownBoxes();
  right->DisownBoxes();
  over->DisownBoxes();
}

// A left tab is taken only if its key lies left of the box's own key. For a box starting at 100,
// key 110 is refused and key 90 is taken. Without a usable tab the key is the box edge.
TEST(ColPartitionTabs, TabKeysAreTakenOnlyOutsideTheBox) {
  BlobStore blobs;
  std::unique_ptr<ColPartition> part(blobs.Part({TBOX(100, 0, 200, 20)}));
  TabVector inside;
  inside.set_sort_key(110);
  part->SetLeftTab(&inside);
  EXPECT_FALSE(part->left_key_tab());
  EXPECT_EQ(part->left_key(), 100);
  TabVector outside;
  outside.set_sort_key(90);
  part->SetLeftTab(&outside);
  EXPECT_TRUE(part->left_key_tab());
  EXPECT_EQ(part->left_key(), 90);
  // A null tab is a valid argument and means no tab: the key goes back from 90 to the box edge at
  // 100.
  part->SetLeftTab(nullptr);
  EXPECT_FALSE(part->left_key_tab());
  EXPECT_EQ(part->left_key(), 100);

  TabVector right_out;
  right_out.set_sort_key(210);
  part->SetRightTab(&right_out);
  EXPECT_TRUE(part->right_key_tab());
  EXPECT_EQ(part->right_key(), 210);
  // Key 110 lies left of the right edge at 200, so it is refused on this side too. The earlier 210
  // must not survive the refusal.
  part->SetRightTab(&inside);
  EXPECT_FALSE(part->right_key_tab());
  EXPECT_EQ(part->right_key(), 200);
  part->DisownBoxes();
}

TEST(ColPartitionTabs, CopiedTabsMoveTheBoxOrTakeTheKey) {
  auto src = Line(80, 0, 220, 20);
  TabVector tab;
  tab.set_sort_key(70);
  // The source now has a left key of 70 and a box edge of 80, so the checks can tell which of the
  // two was copied.
  src->SetLeftTab(&tab);
  src->set_left_margin(50);
  src->set_right_margin(260);
  auto dest = Line(100, 40, 200, 60);
  // This margin suits the edge at 100 but would lie inside the box once the edge moves to 80, so
  // the margin has to be copied with the box.
  dest->set_left_margin(95);
  dest->CopyLeftTab(*src, false);
  EXPECT_TRUE(dest->left_key_tab());
  EXPECT_EQ(dest->left_key(), 70);
  EXPECT_EQ(dest->bounding_box().left(), 100);
  EXPECT_EQ(dest->left_margin(), 95);
  // Taking the box moves the edge to the source's and its margin with it.
  dest->CopyLeftTab(*src, true);
  EXPECT_FALSE(dest->left_key_tab());
  EXPECT_EQ(dest->bounding_box().left(), 80);
  EXPECT_EQ(dest->left_key(), 80);
  EXPECT_EQ(dest->left_margin(), 50);
  // The same holds on the right: 205 would cut into a box that ends at 220.
  dest->set_right_margin(205);
  dest->CopyRightTab(*src, true);
  EXPECT_EQ(dest->bounding_box().right(), 220);
  EXPECT_EQ(dest->right_key(), 220);
  EXPECT_EQ(dest->right_margin(), 260);
}

// A left edge on a gutter between columns goes wherever the left tab goes:
// into copies, to a partition that takes the tab or absorbs the partition
// further left, and never to the right piece of a cut.
TEST(ColPartitionTabs, AGutterEdgeGoesWithTheLeftTab) {
  // The two tabs share key 70 and differ only in dividing columns, so a changed result can come
  // only from that flag.
  TabVector gutter;
  gutter.set_sort_key(70);
  gutter.set_divides_columns(true);
  TabVector plain;
  plain.set_sort_key(70);

  auto src = Line(80, 0, 220, 20);
  src->SetLeftTab(&gutter);
  ASSERT_TRUE(src->left_gutter());
  std::unique_ptr<ColPartition> copy(src->ShallowCopy());
  EXPECT_TRUE(copy->left_gutter());

  auto dest = Line(100, 40, 200, 60);
  dest->CopyLeftTab(*src, false);
  EXPECT_TRUE(dest->left_gutter());
  // The box's edge is no tab, so no gutter either.
  dest->CopyLeftTab(*src, true);
  EXPECT_FALSE(dest->left_gutter());
  // The gutter is put back first, so that copying the plain tab has something to clear.
  dest->CopyLeftTab(*src, false);
  auto plain_src = Line(80, 0, 220, 20);
  plain_src->SetLeftTab(&plain);
  dest->CopyLeftTab(*plain_src, false);
  EXPECT_FALSE(dest->left_gutter());

  BlobStore blobs;
  struct Case {
    const char *name;
    bool absorber_on_gutter;
    bool absorbed_on_gutter;
    bool absorbed_further_left;
    bool gutter;
  };
  const Case cases[] = {
      {"takes the gutter of the part further left", false, true, true, true},
      {"loses its gutter to a plain edge further left", true, false, true, false},
      {"keeps its gutter beside a part further right", true, false, false, true},
      {"takes nothing from a part further right", false, true, false, false},
  };
  // One tab has key 70 with a box from 80, the other key 150 with a box from 160. Each tab lies
  // left of its own box and so is accepted by SetLeftTab.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TabVector absorber_tab;
    absorber_tab.set_sort_key(c.absorbed_further_left ? 150 : 70);
    absorber_tab.set_divides_columns(c.absorber_on_gutter);
    TabVector absorbed_tab;
    absorbed_tab.set_sort_key(c.absorbed_further_left ? 70 : 150);
    absorbed_tab.set_divides_columns(c.absorbed_on_gutter);
    std::unique_ptr<ColPartition> absorber(
        blobs.Part({c.absorbed_further_left ? TBOX(160, 0, 200, 20) : TBOX(80, 0, 120, 20)}));
    // Kept as a raw pointer because Absorb takes the partition over; nothing here uses or deletes
    // it afterwards.
    ColPartition *absorbed =
        blobs.Part({c.absorbed_further_left ? TBOX(80, 0, 120, 20) : TBOX(160, 0, 200, 20)});
    absorber->SetLeftTab(&absorber_tab);
    absorbed->SetLeftTab(&absorbed_tab);
    absorber->Absorb(absorbed, WidthCallback());
    EXPECT_EQ(absorber->left_gutter(), c.gutter);
    absorber->DisownBoxes();
  }

  std::unique_ptr<ColPartition> line(blobs.Part({TBOX(80, 0, 100, 20), TBOX(160, 0, 200, 20)}));
  line->SetLeftTab(&gutter);
  // The cut at 130 falls in the gap between 100 and 160, so each piece keeps one blob and the
  // original left edge stays with line.
  std::unique_ptr<ColPartition> piece(line->SplitAt(130));
  ASSERT_NE(piece, nullptr);
  EXPECT_TRUE(line->left_gutter());
  EXPECT_FALSE(piece->left_gutter());
  line->DisownBoxes();
  piece->DisownBoxes();
}

} // namespace
} // namespace zorvangel
