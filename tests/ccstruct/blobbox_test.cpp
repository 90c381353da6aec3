// Layout blob boxes, layout rows and blocks: resets, gaps and stroke widths,
// flow, chopping, box iteration, limit finders, ownership on deletion, the
// size filter and the vertical projection.
#include "blobbox.h"

#include <gtest/gtest.h>

#include <allheaders.h>

#include <memory>
#include <vector>

#include "block_fixtures.h"
#include "ocrblock.h"

namespace zorvangel {
namespace {

// Arguments run left, bottom, right, top, with y growing upwards, the order used for the expected
// boxes throughout.
TBOX Box(int left, int bottom, int right, int top) {
  return TBOX(ICOORD(left, bottom), ICOORD(right, top));
}

// A box without blob over the given rectangle.
BLOBNBOX *BareBox(int left, int bottom, int right, int top) {
  // The caller takes over the new box, either in a unique_ptr or by adding it to a list or row.
  auto *box = new BLOBNBOX;
  box->set_bounding_box(Box(left, bottom, right, top));
  return box;
}

// A box that owns a rectangular blob.
BLOBNBOX *OwningBox(int left, int bottom, int right, int top) {
  // The constructor does not claim the blob. Without the flag set below, deleting the box would
  // leave the blob behind.
  auto *box = new BLOBNBOX(MakeRectBlob(left, bottom, right, top));
  box->set_owns_cblob(true);
  return box;
}

// Returns the boxes in list order, so comparisons also check the order. The list is circular:
// mark_cycle_pt() notes the start, and cycled_list() ends the walk once it comes round again.
std::vector<TBOX> Boxes(BLOBNBOX_LIST *list) {
  std::vector<TBOX> boxes;
  BLOBNBOX_IT it(list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    boxes.push_back(it.data()->bounding_box());
  }
  return boxes;
}

TEST(BlobnboxTest, DefaultConstruction) {
  BLOBNBOX box;
  EXPECT_EQ(box.cblob(), nullptr);
  EXPECT_EQ(box.bounding_box(), TBOX());
  EXPECT_FALSE(box.reduced());
  EXPECT_EQ(box.area(), 0);
  EXPECT_EQ(box.region_type(), BRT_UNKNOWN);
  EXPECT_EQ(box.flow(), BTFT_NONE);
  EXPECT_EQ(box.spt_type(), BSTT_SKIP);
  EXPECT_EQ(box.left_tab_type(), TT_NONE);
  // With no bounds the base character range is inverted, the top at -32767 lying below the bottom
  // at 32767. Such a box must not count as a diacritic.
  EXPECT_EQ(box.base_char_top(), -32767);
  EXPECT_EQ(box.base_char_bottom(), 32767);
  EXPECT_EQ(box.baseline_y(), 32767);
  EXPECT_FALSE(box.IsDiacritic());
  EXPECT_FALSE(box.owns_cblob());
  EXPECT_FALSE(box.joined());
  for (int d = 0; d < BND_COUNT; ++d) {
    EXPECT_EQ(box.neighbours(static_cast<BlobNeighbourDir>(d)), nullptr);
  }
}

// The unique_ptr is the owner throughout. If the box freed the blob in its destructor, the area
// check after the inner scope would read freed memory and the blob would be deleted twice.
TEST(BlobnboxTest, ConstructionFromBlobDoesNotOwnIt) {
  std::unique_ptr<C_BLOB> blob(MakeRectBlob(0, 0, 10, 5));
  {
    BLOBNBOX box(blob.get());
    EXPECT_EQ(box.cblob(), blob.get());
    EXPECT_EQ(box.bounding_box(), Box(0, 0, 10, 5));
    EXPECT_EQ(box.area(), 50);
    EXPECT_EQ(box.base_char_top(), 5);
    EXPECT_EQ(box.baseline_y(), 0);
    EXPECT_FALSE(box.owns_cblob());
    // The area stroke width waits for the next reset.
    EXPECT_EQ(box.area_stroke_width(), 0.0f);
    box.Reset();
    // Twice the area over the perimeter: the 10 x 5 rectangle has area 50 and perimeter 30, giving
    // about 3.33.
    EXPECT_EQ(box.area_stroke_width(), 2.0f * 50 / 30);
  }
  // The box is gone and the blob is still there.
  EXPECT_EQ(blob->area(), 50);
}

TEST(BlobnboxTest, ResetClearsLayoutStateAndKeepsMeasurements) {
  BLOBNBOX box(MakeRectBlob(0, 0, 10, 10));
  box.set_owns_cblob(true);
  BLOBNBOX other;
  // Only the address matters here: it serves as a non-null owner for the reset to clear and is not
  // a real ColPartition, so nothing may dereference it.
  auto *owner = reinterpret_cast<ColPartition *>(&other);
  box.set_red_box(Box(1, 1, 2, 2));
  box.set_joined(true);
  box.set_repeated_set(4);
  box.set_left_tab_type(TT_ALIGNED);
  box.set_right_tab_type(TT_RAGGED);
  box.set_region_type(BRT_TEXT);
  box.set_flow(BTFT_LEADER);
  box.set_spt_type(BSTT_MATH);
  box.set_left_rule(3);
  box.set_right_rule(4);
  box.set_left_crossing_rule(5);
  box.set_right_crossing_rule(6);
  box.set_line_crossings(2);
  box.set_base_char_blob(&other);
  box.set_owner(owner);
  box.set_neighbours(BND_ABOVE, &other, true);
  box.set_horz_stroke_width(2.5f);
  box.set_vert_stroke_width(3.5f);
  box.set_horz_possible(true);
  box.set_vert_possible(true);
  box.set_leader_on_left(true);
  box.set_leader_on_right(true);
  // The range -3..30 reaches beyond the box's own 0..10, which marks a diacritic. The reset has to
  // put the range back to the box, so IsDiacritic() turns false and the baseline returns from -3
  // to 0.
  box.set_base_char_range(30, -3);
  box.Reset();
  EXPECT_FALSE(box.joined());
  EXPECT_FALSE(box.reduced());
  // Only the reduced flag is cleared; the reduced box itself keeps its old value, so it means
  // nothing unless reduced() is true.
  EXPECT_EQ(box.red_box(), Box(1, 1, 2, 2));
  EXPECT_EQ(box.repeated_set(), 0);
  EXPECT_EQ(box.left_tab_type(), TT_NONE);
  EXPECT_EQ(box.right_tab_type(), TT_NONE);
  EXPECT_EQ(box.region_type(), BRT_UNKNOWN);
  EXPECT_EQ(box.flow(), BTFT_NONE);
  EXPECT_EQ(box.spt_type(), BSTT_SKIP);
  EXPECT_EQ(box.left_rule(), 0);
  EXPECT_EQ(box.right_rule(), 0);
  EXPECT_EQ(box.left_crossing_rule(), 0);
  EXPECT_EQ(box.right_crossing_rule(), 0);
  EXPECT_EQ(box.line_crossings(), 0);
  EXPECT_EQ(box.base_char_blob(), nullptr);
  EXPECT_EQ(box.owner(), nullptr);
  EXPECT_EQ(box.neighbours(BND_ABOVE), nullptr);
  EXPECT_FALSE(box.good_stroke_neighbours(BND_ABOVE));
  EXPECT_FALSE(box.horz_possible());
  EXPECT_FALSE(box.vert_possible());
  EXPECT_FALSE(box.leader_on_left());
  EXPECT_FALSE(box.leader_on_right());
  EXPECT_FALSE(box.IsDiacritic());
  EXPECT_EQ(box.baseline_y(), 0);
  // Kept.
  EXPECT_EQ(box.horz_stroke_width(), 2.5f);
  EXPECT_EQ(box.vert_stroke_width(), 3.5f);
  EXPECT_TRUE(box.owns_cblob());
  EXPECT_EQ(box.area(), 100);
  // Worked out by the reset itself from the area and perimeter, here 200 / 40 = 5, unlike the two
  // stroke widths above, which were set by hand.
  EXPECT_EQ(box.area_stroke_width(), 2.0f * 100 / 40);
}

TEST(BlobnboxTest, RemoveCblobHandsOverTheBlob) {
  BLOBNBOX *box = OwningBox(0, 0, 4, 4);
  // Removing the blob clears both the pointer and the ownership flag. Deleting the box afterwards
  // therefore leaves the blob to the unique_ptr, which the area of 16 confirms.
  std::unique_ptr<C_BLOB> blob(box->remove_cblob());
  EXPECT_EQ(box->cblob(), nullptr);
  EXPECT_FALSE(box->owns_cblob());
  delete box;
  EXPECT_EQ(blob->area(), 16);
}

TEST(BlobnboxTest, DirectionsAndRegionTypes) {
  EXPECT_EQ(DirOtherWay(BND_LEFT), BND_RIGHT);
  EXPECT_EQ(DirOtherWay(BND_BELOW), BND_ABOVE);
  EXPECT_EQ(DirOtherWay(BND_RIGHT), BND_LEFT);
  EXPECT_EQ(DirOtherWay(BND_ABOVE), BND_BELOW);
  EXPECT_TRUE(DirHorizontal(BND_LEFT));
  EXPECT_FALSE(DirHorizontal(BND_ABOVE));
  // The predicates are tied to the numeric order of the enumerators: 1 and 2 are lines, 3 and 4
  // images, 5 and up text. Vertical cuts across these groups, with 2 a line and 6 a text type. A
  // type inserted in the middle would shift the numbers and has to be reflected here.
  for (int t = BRT_NOISE; t < BRT_COUNT; ++t) {
    auto type = static_cast<BlobRegionType>(t);
    EXPECT_EQ(BLOBNBOX::IsTextType(type), t >= 5) << t;
    EXPECT_EQ(BLOBNBOX::IsLineType(type), t == 1 || t == 2) << t;
    EXPECT_EQ(BLOBNBOX::IsImageType(type), t == 3 || t == 4) << t;
    EXPECT_EQ(BLOBNBOX::IsVerticalType(type), t == 2 || t == 6) << t;
  }
}

TEST(BlobnboxTest, NeighbourGaps) {
  std::unique_ptr<BLOBNBOX> box(BareBox(10, 10, 20, 30));
  int gaps[BND_COUNT];
  box->NeighbourGaps(gaps);
  for (int gap : gaps) {
    EXPECT_EQ(gap, 32767);
  }
  // The left neighbour ends at 13 and the box starts at 10, so the gap is 10 - 13 = -3: overlaps
  // stay negative and are not cut to 0. Above, 40 - 30 gives 10. Directions without a neighbour
  // keep 32767.
  std::unique_ptr<BLOBNBOX> left(BareBox(0, 10, 13, 30));
  std::unique_ptr<BLOBNBOX> above(BareBox(10, 40, 20, 50));
  box->set_neighbours(BND_LEFT, left.get(), false);
  box->set_neighbours(BND_ABOVE, above.get(), false);
  box->NeighbourGaps(gaps);
  EXPECT_EQ(gaps[BND_LEFT], -3);
  EXPECT_EQ(gaps[BND_ABOVE], 10);
  EXPECT_EQ(gaps[BND_RIGHT], 32767);
  EXPECT_EQ(gaps[BND_BELOW], 32767);
}

TEST(BlobnboxTest, MinMaxGapsClipped) {
  struct Case {
    int left_neighbour_right; // right edge of the left neighbour
    int h_min, h_max;
  };
  // A 10 x 20 box from x 100: its larger dimension is 20.
  const Case cases[] = {{95, 5, 5}, {70, 30, 32767}, {80, 20, 32767}, {81, 19, 19}};
  for (const Case &c : cases) {
    std::unique_ptr<BLOBNBOX> box(BareBox(100, 0, 110, 20));
    std::unique_ptr<BLOBNBOX> left(
        BareBox(c.left_neighbour_right - 5, 0, c.left_neighbour_right, 20));
    box->set_neighbours(BND_LEFT, left.get(), false);
    int h_min, h_max, v_min, v_max;
    // With no right neighbour the horizontal gaps are the left gap and 32767. The larger one is
    // clipped to the smaller only if the smaller is below the box's larger dimension of 20. A left
    // edge at 81 gives 19, so both become 19; at 80 the gap is exactly 20 and the maximum stays
    // 32767.
    box->MinMaxGapsClipped(&h_min, &h_max, &v_min, &v_max);
    EXPECT_EQ(h_min, c.h_min) << c.left_neighbour_right;
    EXPECT_EQ(h_max, c.h_max) << c.left_neighbour_right;
    // Both vertical neighbours are missing, so the smaller gap is not below 20 either and nothing
    // is clipped.
    EXPECT_EQ(v_min, 32767);
    EXPECT_EQ(v_max, 32767);
  }
}

TEST(BlobnboxTest, MatchingStrokeWidth) {
  struct Case {
    float h1, v1, h2, v2;
    bool expected;
  };
  // Tolerances 0.25 and 1.0: 4 x 0.25 + 1.0 = 2.0 around the first box's 4.
  const Case cases[] = {
      {4, 0, 5.9f, 0, true}, // vertical unknown: horizontal decides
      {4, 0, 6.1f, 0, false}, {4, 0, 2.1f, 0, true}, {4, 8, 5, 8, true}, // both known and matching
      {4, 8, 5, 12, false}, // vertical differs by 4 > 3
      {4, 8, 0, 8, true},   // horizontal unknown on one side
      {0, 8, 4, 8, true},
  };
  for (const Case &c : cases) {
    BLOBNBOX a;
    BLOBNBOX b;
    a.set_horz_stroke_width(c.h1);
    a.set_vert_stroke_width(c.v1);
    b.set_horz_stroke_width(c.h2);
    b.set_vert_stroke_width(c.v2);
    // A width of 0 means unknown, and a direction counts only when both boxes know it. The
    // tolerance grows with the width of the box the method is called on, so the order matters: 4
    // against 6.1 allows 2.0 and fails, while 6.1 against 4 would allow 2.525.
    EXPECT_EQ(a.MatchingStrokeWidth(b, 0.25, 1.0), c.expected) << c.h1 << " " << c.h2;
  }
}

TEST(BlobnboxTest, MatchingStrokeWidthFallsBackToAreaWidth) {
  // No horizontal or vertical widths: the area widths (2 area / perimeter)
  // decide, 10 x 10 against 10 x 10 and against a thin 40 x 1 bar.
  BLOBNBOX square(MakeRectBlob(0, 0, 10, 10));
  square.set_owns_cblob(true);
  BLOBNBOX same(MakeRectBlob(20, 0, 30, 10));
  same.set_owns_cblob(true);
  BLOBNBOX thin(MakeRectBlob(0, 20, 40, 21));
  thin.set_owns_cblob(true);
  // The area widths exist only after a reset; before it all three would be 0 and could not tell
  // the bar from the squares.
  square.Reset();
  same.Reset();
  thin.Reset();
  EXPECT_TRUE(square.MatchingStrokeWidth(same, 0.25, 1.0));
  // 5.0 against about 0.98.
  EXPECT_FALSE(square.MatchingStrokeWidth(thin, 0.25, 1.0));
}

TEST(BlobnboxTest, ConfirmNoTabViolation) {
  std::unique_ptr<BLOBNBOX> a(BareBox(10, 0, 50, 10));
  std::unique_ptr<BLOBNBOX> b(BareBox(10, 20, 50, 30));
  // Equal edges test nothing, whatever the rules say.
  a->set_left_rule(100);
  a->set_right_rule(-100);
  b->set_left_rule(100);
  b->set_right_rule(-100);
  EXPECT_TRUE(a->ConfirmNoTabViolation(*b));
  // b starts further left, beyond a's left rule.
  b->set_bounding_box(Box(5, 20, 50, 30));
  // The rule that counts belongs to the box that reaches less far. b starts at 5, left of a's rule
  // at 8, so the pair fails, and it fails in either order of the call. b's own left rule of 100
  // plays no part.
  a->set_left_rule(8);
  EXPECT_FALSE(a->ConfirmNoTabViolation(*b));
  EXPECT_FALSE(b->ConfirmNoTabViolation(*a));
  // Reaching the rule exactly is allowed: 5 is not beyond 5.
  a->set_left_rule(5);
  EXPECT_TRUE(a->ConfirmNoTabViolation(*b));
  // a ends further right, beyond b's right rule.
  a->set_bounding_box(Box(10, 0, 60, 10));
  // The left side still passes with a's rule at 5, so the result now rests on the right edges
  // alone. a ends at 60, beyond 55, and fails; a rule at 60 is only touched and passes.
  b->set_right_rule(55);
  EXPECT_FALSE(a->ConfirmNoTabViolation(*b));
  b->set_right_rule(60);
  EXPECT_TRUE(a->ConfirmNoTabViolation(*b));
}

TEST(BlobnboxTest, DefiniteIndividualFlow) {
  // A 9 x 3 box: wide enough to let the perimeter decide. A plain bar has a
  // short outline, so it decides nothing.
  BLOBNBOX bar(MakeRectBlob(0, 0, 9, 3));
  bar.set_owns_cblob(true);
  EXPECT_FALSE(bar.DefiniteIndividualFlow());
  // A 6 x 3 box is not wide enough for any test.
  BLOBNBOX short_bar(MakeRectBlob(0, 0, 6, 3));
  short_bar.set_owns_cblob(true);
  EXPECT_FALSE(short_bar.DefiniteIndividualFlow());
  // A wide box whose blob has a long outline (many separate outlines, as a
  // joined word has) is horizontal.
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT o_it(&outlines);
  // This makes 20 rectangles of 2 x 10, each with a perimeter of 24. Their outlines add up to 480,
  // against 2 x (59 + 10) = 138 for the box around them, which is what sets a joined word apart
  // from a dash.
  for (int x = 0; x < 60; x += 3) {
    o_it.add_to_end(MakeRect(x, 0, x + 2, 10));
  }
  // The new blob takes the outlines out of the list, which leaves it empty to be filled again for
  // the column below.
  BLOBNBOX word(new C_BLOB(&outlines));
  word.set_owns_cblob(true);
  // Set beforehand so that the check below can see it cleared: a definite direction sets its own
  // flag and also removes the opposite one.
  word.set_vert_possible(true);
  EXPECT_TRUE(word.DefiniteIndividualFlow());
  EXPECT_TRUE(word.horz_possible());
  EXPECT_FALSE(word.vert_possible());
  // The same on its side is vertical.
  C_OUTLINE_IT v_it(&outlines);
  for (int y = 0; y < 60; y += 3) {
    v_it.add_to_end(MakeRect(0, y, 10, y + 2));
  }
  BLOBNBOX column(new C_BLOB(&outlines));
  column.set_owns_cblob(true);
  EXPECT_TRUE(column.DefiniteIndividualFlow());
  EXPECT_TRUE(column.vert_possible());
  EXPECT_FALSE(column.horz_possible());
  // Without a blob nothing is decided.
  BLOBNBOX bare;
  // At 90 x 3 the box is far wider than high, so it is the missing outline and not the shape that
  // keeps the answer at false.
  bare.set_bounding_box(Box(0, 0, 90, 3));
  EXPECT_FALSE(bare.DefiniteIndividualFlow());
}

TEST(BlobnboxTest, ReflectAndRotateBox) {
  std::unique_ptr<BLOBNBOX> box(BareBox(2, 0, 10, 4));
  box->reflect_box_in_y_axis();
  // Mirroring swaps the roles of the edges: the old right edge 10 becomes the left edge -10, and
  // the old left edge 2 becomes the right edge -2.
  EXPECT_EQ(box->bounding_box(), Box(-10, 0, -2, 4));
  box->set_bounding_box(Box(0, 0, 10, 20));
  // The vector holds cosine and sine, so (0, 1) is a quarter turn that takes (x, y) to (-y, x).
  // Height 20 thus becomes x -20..0 and width 10 becomes y 0..10.
  box->rotate_box(FCOORD(0.0f, 1.0f));
  EXPECT_EQ(box->bounding_box(), Box(-20, 0, 0, 10));
  EXPECT_FALSE(box->IsDiacritic());
}

TEST(BlobnboxTest, DiacriticKeepsBaseRangeUnderSmallRotation) {
  std::unique_ptr<BLOBNBOX> box(BareBox(10, 30, 14, 34));
  // The range runs down to 10, far below the box's bottom at 30, as for an accent above a letter.
  // That makes the box a diacritic, whose range has to be turned separately from its box.
  box->set_base_char_range(34, 10);
  ASSERT_TRUE(box->IsDiacritic());
  // cos 0.9, sin about 0.436 (a unit vector).
  FCOORD rotation(0.9f, 0.43589f);
  box->rotate_box(rotation);
  // Both ends of the range are turned at the middle of the box, x = (10 + 14) / 2 = 12. The top's
  // new y is 12 x 0.436 + 34 x 0.9, about 35.8, and the bottom's about 14.2, before conversion to
  // whole numbers.
  ICOORD top(12, 34);
  top.rotate(rotation);
  ICOORD bottom(12, 10);
  bottom.rotate(rotation);
  EXPECT_EQ(box->base_char_top(), top.y());
  EXPECT_EQ(box->base_char_bottom(), bottom.y());
  TBOX rotated = Box(10, 30, 14, 34);
  rotated.rotate(rotation);
  EXPECT_EQ(box->bounding_box(), rotated);
}

TEST(BlobnboxDeathTest, DiacriticRefusesLargeRotation) {
  std::unique_ptr<BLOBNBOX> box(BareBox(10, 30, 14, 34));
  box->set_base_char_range(34, 10);
  // A quarter turn has cosine 0, too small for a diacritic, although an ordinary box accepts the
  // same turn. The pattern is a regular expression, so the parentheses are escaped, with the
  // backslashes doubled for the string literal.
  EXPECT_DEATH(box->rotate_box(FCOORD(0.0f, 1.0f)), "rotation.x\\(\\) >= kCosSmallAngle");
}

TEST(BlobnboxTest, RotateTurnsBlobAndTakesItsBox) {
  std::unique_ptr<BLOBNBOX> box(OwningBox(0, 0, 10, 20));
  // Unlike rotate_box(), which turns only the rectangle, this turns the outlines and then reads
  // the box from the blob, so the two cannot drift apart. The base range follows the new box,
  // giving the baseline 0.
  box->rotate(FCOORD(0.0f, 1.0f));
  EXPECT_EQ(box->bounding_box(), box->cblob()->bounding_box());
  EXPECT_EQ(box->bounding_box(), Box(-20, 0, 0, 10));
  EXPECT_EQ(box->baseline_y(), 0);
}

TEST(BlobnboxTest, MergeAndReallyMerge) {
  std::unique_ptr<BLOBNBOX> a(OwningBox(0, 0, 10, 10));
  std::unique_ptr<BLOBNBOX> b(OwningBox(12, 2, 20, 14));
  // merge() only widens the box and marks the other as joined; each blob keeps its single outline.
  a->merge(b.get());
  EXPECT_EQ(a->bounding_box(), Box(0, 0, 20, 14));
  EXPECT_EQ(a->base_char_top(), 14);
  EXPECT_TRUE(b->joined());
  EXPECT_EQ(a->cblob()->out_list()->length(), 1);
  // This step moves the outlines. b is left with an empty blob that it still owns, so each box can
  // delete its own blob without freeing an outline twice.
  a->really_merge(b.get());
  EXPECT_EQ(a->cblob()->out_list()->length(), 2);
  EXPECT_TRUE(b->cblob()->out_list()->empty());
  EXPECT_EQ(a->bounding_box(), Box(0, 0, 20, 14));
  EXPECT_EQ(a->baseline_y(), 0);
}

TEST(BlobnboxTest, CleanNeighboursDropsUnownedNoise) {
  BLOBNBOX box;
  BLOBNBOX noise;
  noise.set_region_type(BRT_NOISE);
  BLOBNBOX owned_noise;
  owned_noise.set_region_type(BRT_NOISE);
  // An owner of any kind protects a noise box from being dropped as a neighbour. The address is
  // just a non-null marker.
  owned_noise.set_owner(reinterpret_cast<ColPartition *>(&box));
  BLOBNBOX text;
  text.set_region_type(BRT_TEXT);
  box.set_neighbours(BND_LEFT, &noise, true);
  box.set_neighbours(BND_RIGHT, &owned_noise, true);
  box.set_neighbours(BND_ABOVE, &text, true);
  EXPECT_EQ(box.NoisyNeighbours(), 2);
  // This counts the neighbours flagged as having a good stroke match, whatever their type.
  // Cleaning drops the unowned noise box together with its flag, so the count goes from 3 to 2 and
  // the noisy count from 2 to 1.
  EXPECT_EQ(box.GoodTextBlob(), 3);
  box.CleanNeighbours();
  EXPECT_EQ(box.neighbours(BND_LEFT), nullptr);
  EXPECT_FALSE(box.good_stroke_neighbours(BND_LEFT));
  EXPECT_EQ(box.neighbours(BND_RIGHT), &owned_noise);
  EXPECT_EQ(box.neighbours(BND_ABOVE), &text);
  EXPECT_EQ(box.GoodTextBlob(), 2);
  EXPECT_EQ(box.NoisyNeighbours(), 1);
}

TEST(BlobnboxTest, ChopCutsWideBoxIntoPitchPieces) {
  BLOBNBOX_LIST list;
  BLOBNBOX_IT it(&list);
  // Two blobs: one 25 wide, 0..25, and one to its right.
  it.add_to_end(OwningBox(0, 0, 25, 10));
  it.add_to_end(OwningBox(30, 0, 35, 8));
  BLOBNBOX_IT start(&list);
  BLOBNBOX_IT end(&list);
  // Both iterators stand on the wide box, so the run to be chopped is this one box. It has to be
  // the first element for data() to return it.
  BLOBNBOX *wide = start.data();
  // With pitch 10 the width of 25 gives floor(25 / 10) = 2 pieces. The vector (1, 0) means no
  // rotation, and the right piece starts at 25 - 13 = 12.
  wide->chop(&start, &end, FCOORD(1.0f, 0.0f), 10.0f);
  // Pieces are 26 / 2 = 13 wide: the right one, 12..25, is new and follows
  // the end box; the box itself becomes the left piece.
  std::vector<TBOX> expected = {Box(0, 0, 12, 10), Box(12, 0, 25, 10), Box(30, 0, 35, 8)};
  EXPECT_EQ(Boxes(&list), expected);
  it.move_to_first();
  it.forward();
  // The new piece has no blob: all outlines stay with the original box. A missing blob is also how
  // the box iteration recognises a chopped piece.
  EXPECT_EQ(it.data()->cblob(), nullptr);
  EXPECT_EQ(it.data()->base_char_top(), 10);
  EXPECT_EQ(it.data()->base_char_bottom(), 0);
  EXPECT_EQ(end.data(), wide);

  // floor(25 / 13) = 1: nothing to cut.
  BLOBNBOX_LIST single;
  BLOBNBOX_IT s_it(&single);
  s_it.add_to_end(OwningBox(0, 0, 25, 10));
  BLOBNBOX_IT s_start(&single);
  BLOBNBOX_IT s_end(&single);
  s_start.data()->chop(&s_start, &s_end, FCOORD(1.0f, 0.0f), 13.0f);
  EXPECT_EQ(Boxes(&single), std::vector<TBOX>{Box(0, 0, 25, 10)});
}

TEST(BlobnboxTest, BoxNextSkipsJoinedAndAddsChoppedPieces) {
  BLOBNBOX_LIST list;
  BLOBNBOX_IT it(&list);
  it.add_to_end(OwningBox(0, 0, 10, 10)); // A
  it.add_to_end(BareBox(10, 0, 15, 12));  // B: a chopped piece
  BLOBNBOX *c = OwningBox(16, 0, 20, 30); // C: joined
  c->set_joined(true);
  it.add_to_end(c);
  BLOBNBOX *d = OwningBox(30, 0, 40, 10); // D
  it.add_to_end(d);
  BLOBNBOX_IT walk(&list);
  // B has no blob, so its box is added to A's, giving 0..15 x 0..12. C is joined and passed over:
  // its top of 30 does not show in the result. The iterator comes to rest on D, ready for the next
  // call.
  EXPECT_EQ(box_next(&walk), Box(0, 0, 15, 12));
  EXPECT_EQ(walk.data(), d);
  // From D round to A.
  EXPECT_EQ(box_next(&walk), Box(30, 0, 40, 10));
  EXPECT_EQ(walk.data()->bounding_box(), Box(0, 0, 10, 10));

  // The pre-chopped walk adds nothing and stops at the first unjoined box.
  BLOBNBOX_IT pre(&list);
  EXPECT_EQ(box_next_pre_chopped(&pre), Box(0, 0, 10, 10));
  EXPECT_EQ(pre.data()->bounding_box(), Box(10, 0, 15, 12));
  EXPECT_EQ(box_next_pre_chopped(&pre), Box(10, 0, 15, 12));
  // Joined boxes are passed over in this walk too, so after B it moves past C to D.
  EXPECT_EQ(pre.data(), d);
}

TEST(BlobnboxTest, LimitFinders) {
  // Two outlines: 0..10 x 0..10 and 20..30 x 5..25.
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT o_it(&outlines);
  o_it.add_to_end(MakeRect(0, 0, 10, 10));
  o_it.add_to_end(MakeRect(20, 5, 30, 25));
  std::unique_ptr<C_BLOB> blob(new C_BLOB(&outlines));
  float ymin, ymax;
  // The band x 5..25 touches both outlines: the first contributes y from 0 to 10, the second from
  // 5 to 25.
  find_cblob_vlimits(blob.get(), 5, 25, ymin, ymax);
  EXPECT_EQ(ymin, 0.0f);
  EXPECT_EQ(ymax, 25.0f);
  find_cblob_vlimits(blob.get(), 12, 18, ymin, ymax);
  // Nothing lies in the gap between the outlines, so the limits keep their inverted start values,
  // minimum above maximum. Callers can tell an empty band by that. The value is 2 to the power 31,
  // which a float holds exactly.
  EXPECT_EQ(ymin, 2147483648.0f);
  EXPECT_EQ(ymax, -2147483648.0f);
  float xmin, xmax;
  // Only the second outline reaches y 15 or higher, so the first one's x range of 0..10 does not
  // count.
  find_cblob_hlimits(blob.get(), 15, 30, xmin, xmax);
  EXPECT_EQ(xmin, 20.0f);
  EXPECT_EQ(xmax, 30.0f);
  // Rotated a quarter turn, x becomes -y: the band -10..-5 holds the first
  // outline's points with y 5..10, whose rotated y is their old x.
  find_cblob_limits(blob.get(), -10, -5, FCOORD(0.0f, 1.0f), ymin, ymax);
  EXPECT_EQ(ymin, 0.0f);
  // The second outline has points with y 5..10 too, and its x reaches 30. The maximum comes from
  // there; the first outline alone would give 10.
  EXPECT_EQ(ymax, 30.0f);
  std::unique_ptr<C_BLOB> empty(new C_BLOB);
  find_cblob_vlimits(empty.get(), -100, 100, ymin, ymax);
  EXPECT_EQ(ymin, 2147483648.0f);
  EXPECT_EQ(ymax, -2147483648.0f);
}

TEST(BlobnboxTest, BoundsWithinLimits) {
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT o_it(&outlines);
  o_it.add_to_end(MakeRect(0, 0, 10, 10));
  o_it.add_to_end(MakeRect(20, 5, 30, 25));
  BLOBNBOX box(new C_BLOB(&outlines));
  box.set_owns_cblob(true);
  // The limits become the left and right edges, while bottom and top come from the outline found
  // between them, here the second one with y 5..25.
  EXPECT_EQ(box.BoundsWithinLimits(22, 28), Box(22, 5, 28, 25));
  EXPECT_EQ(box.BoundsWithinLimits(2, 8), Box(2, 0, 8, 10));
  // Nothing between the limits: the box's own height.
  EXPECT_EQ(box.BoundsWithinLimits(12, 18), Box(12, 0, 18, 25));
  std::unique_ptr<BLOBNBOX> bare(BareBox(0, 3, 50, 9));
  // With no blob to measure, the box's own bottom and top are used.
  EXPECT_EQ(bare->BoundsWithinLimits(10, 20), Box(10, 3, 20, 9));
}

TEST(BlobnboxTest, RotatedCopyLeavesSourceAlone) {
  std::unique_ptr<C_BLOB> blob(MakeRectBlob(0, 0, 10, 20));
  // The copy is a separate blob with its own owner. A quarter turn keeps the area at 200, while
  // the source must keep its original box.
  std::unique_ptr<C_BLOB> copy(crotate_cblob(blob.get(), FCOORD(0.0f, 1.0f)));
  EXPECT_EQ(copy->bounding_box(), Box(-20, 0, 0, 10));
  EXPECT_EQ(blob->bounding_box(), Box(0, 0, 10, 20));
  EXPECT_EQ(copy->area(), blob->area());
}

TEST(BlobnboxTest, DeleteNoiseBlobsDeletesUnownedBlobsToo) {
  BLOBNBOX_LIST list;
  BLOBNBOX_IT it(&list);
  // Not owning its blob: the blob goes with the box all the same (the leak
  // checker would see it otherwise).
  auto *noise = new BLOBNBOX(MakeRectBlob(0, 0, 2, 2));
  noise->set_region_type(BRT_NOISE);
  it.add_to_end(noise);
  BLOBNBOX *owned_noise = OwningBox(5, 0, 7, 2);
  owned_noise->set_region_type(BRT_NOISE);
  BLOBNBOX partner;
  // The owner is what saves this noise box from deletion. Only its being non-null counts, so any
  // address will do.
  owned_noise->set_owner(reinterpret_cast<ColPartition *>(&partner));
  it.add_to_end(owned_noise);
  BLOBNBOX *text = OwningBox(10, 0, 20, 10);
  text->set_region_type(BRT_TEXT);
  it.add_to_end(text);
  BLOBNBOX::DeleteNoiseBlobs(&list);
  // The survivors keep their order: the noise box with an owner, then the text box, which has no
  // owner but is not noise.
  EXPECT_EQ(Boxes(&list), (std::vector<TBOX>{Box(5, 0, 7, 2), Box(10, 0, 20, 10)}));
}

TEST(BlobnboxTest, EstimateBaselinePosition) {
  std::unique_ptr<BLOBNBOX> bare(BareBox(0, 7, 10, 20));
  // Without a blob the estimate is simply the bottom of the box; with one, the blob makes the
  // estimate from its outlines.
  EXPECT_EQ(bare->EstimateBaselinePosition(), 7);
  std::unique_ptr<BLOBNBOX> box(OwningBox(0, 3, 10, 20));
  EXPECT_EQ(box->EstimateBaselinePosition(), box->cblob()->EstimateBaselinePosition());
  EXPECT_EQ(box->baseline_y(), 3);
}

// The grey edge of a dark square on a light page, and a copy of its blob
// whose offsets are computed directly with a known threshold.
class EdgeOffsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grey_ = pixCreate(40, 40, 8);
    pixSetAllArbitrary(grey_, 220);
    // Pixels of x 10..19, y 10..19 (y up) are dark: rows 20..29.
    for (int x = 10; x < 20; ++x) {
      // Image rows count downwards, so in a 40 pixel high image the row is 39 - y: y 10 is row 29
      // and y 19 is row 20.
      for (int row = 20; row < 30; ++row) {
        pixSetPixel(grey_, x, row, 30);
      }
    }
  }
  void TearDown() override { grey_.destroy(); }

  // Lists the corrected x and y at every step of the blob's first outline. Comparing two such
  // lists compares all the edge offsets at once, provided both blobs have the same outline. The
  // blob must have at least one outline.
  static std::vector<float> SubPixelPositions(C_BLOB *blob) {
    std::vector<float> positions;
    C_OUTLINE_IT it(blob->out_list());
    C_OUTLINE *outline = it.data();
    ICOORD pos = outline->start_pos();
    for (int i = 0; i < outline->pathlength(); ++i) {
      FCOORD p = outline->sub_pixel_pos_at_index(pos, i);
      positions.push_back(p.x());
      positions.push_back(p.y());
      // The position passed in belongs to the start of step i, so it may move on only after the
      // offset has been read.
      pos += outline->step(i);
    }
    return positions;
  }

  Image grey_;
};

TEST_F(EdgeOffsetTest, ThresholdComesFromTheThresholdsImage) {
  std::vector<std::vector<float>> results;
  for (int threshold : {60, 190}) {
    // Thresholds at half the grey image's resolution.
    Image thresholds = pixCreate(20, 20, 8);
    // Every other pixel holds 255, so reading the threshold from a wrong place gives offsets that
    // differ from the reference.
    pixSetAllArbitrary(thresholds, 255);
    // The blob's centre (15, 15) scales to column 7, row 19 - 7 = 12.
    pixSetPixel(thresholds, 7, 12, threshold);
    // The list is created inside the loop, so each threshold works on a fresh blob that carries no
    // offsets from the pass before.
    BLOBNBOX_LIST list;
    BLOBNBOX_IT(&list).add_to_end(OwningBox(10, 10, 20, 20));
    BLOBNBOX::ComputeEdgeOffsets(thresholds, grey_, &list);
    std::unique_ptr<C_BLOB> reference(MakeRectBlob(10, 10, 20, 20));
    // The expected offsets come from calling the blob's own method with the threshold given
    // outright. What is tested is the choice of threshold, not the measurement of the edge.
    reference->ComputeEdgeOffsets(threshold, grey_);
    C_BLOB *blob = BLOBNBOX_IT(&list).data()->cblob();
    ASSERT_TRUE(C_OUTLINE_IT(blob->out_list()).data()->has_edge_offsets());
    EXPECT_EQ(SubPixelPositions(blob), SubPixelPositions(reference.get())) << threshold;
    results.push_back(SubPixelPositions(blob));
    thresholds.destroy();
  }
  // The two thresholds place the edges differently.
  EXPECT_NE(results[0], results[1]);
}

TEST_F(EdgeOffsetTest, WithoutThresholdsEveryBlobUses128) {
  BLOBNBOX_LIST list;
  BLOBNBOX_IT it(&list);
  it.add_to_end(OwningBox(10, 10, 20, 20));
  it.add_to_end(BareBox(0, 0, 5, 5)); // no blob: skipped
  // An empty Image stands for no thresholds. The fixed 128 lies between the dark 30 and the light
  // 220, so the edge of the square can still be found.
  BLOBNBOX::ComputeEdgeOffsets(Image(), grey_, &list);
  std::unique_ptr<C_BLOB> reference(MakeRectBlob(10, 10, 20, 20));
  reference->ComputeEdgeOffsets(128, grey_);
  EXPECT_EQ(SubPixelPositions(BLOBNBOX_IT(&list).data()->cblob()),
            SubPixelPositions(reference.get()));
}

TEST_F(EdgeOffsetTest, SmallGreyImageDoesNotDivideByZero) {
  // A grey image less than half as tall as the thresholds image.
  Image thresholds = pixCreate(100, 100, 8);
  // The scale between the images is 40 / 100 = 0.4, which becomes 0 as a whole number. All
  // thresholds are 90, so the expected offsets do not depend on which pixel is read.
  pixSetAllArbitrary(thresholds, 90);
  BLOBNBOX_LIST list;
  BLOBNBOX_IT(&list).add_to_end(OwningBox(10, 10, 20, 20));
  BLOBNBOX::ComputeEdgeOffsets(thresholds, grey_, &list);
  std::unique_ptr<C_BLOB> reference(MakeRectBlob(10, 10, 20, 20));
  reference->ComputeEdgeOffsets(90, grey_);
  EXPECT_EQ(SubPixelPositions(BLOBNBOX_IT(&list).data()->cblob()),
            SubPixelPositions(reference.get()));
  thresholds.destroy();
}

TEST(ToRowTest, BandFromFirstBox) {
  struct Case {
    float row_size, y_min, y_max;
  };
  // A box from 10 to 30.
  const Case cases[] = {{12, 14, 26}, {80, 10 - 20.0f / 6, 30 + 20.0f / 6}, {30, 10, 30}};
  for (const Case &c : cases) {
    // The box is 20 high. A row size of 12 cuts the surplus of 8 evenly, giving 14..26. A size of
    // 80 widens the band to a third of it, 26.67, which adds 20 / 6 on each side. At 30 neither
    // applies and the band equals the box.
    TO_ROW row(BareBox(0, 10, 5, 30), 30, 10, c.row_size);
    EXPECT_FLOAT_EQ(row.y_min(), c.y_min) << c.row_size;
    EXPECT_FLOAT_EQ(row.y_max(), c.y_max) << c.row_size;
    EXPECT_EQ(row.initial_y_min(), 10.0f);
    EXPECT_EQ(row.blob_list()->length(), 1);
    EXPECT_EQ(row.num_repeated_sets(), -1);
    EXPECT_FALSE(row.merged);
  }
}

TEST(ToRowTest, AddBlobGrowsTheBandGradually) {
  TO_ROW row(BareBox(0, 10, 5, 20), 20, 10, 10);
  ASSERT_EQ(row.y_min(), 10.0f);
  ASSERT_EQ(row.y_max(), 20.0f);
  // The band is 10 high, which leaves 14 - 10 = 4 of room, and the box rises 24 - 20 = 4 above it.
  // The top moves by 4 x 4 / (2 x 4) = 2, only half the way to the new box.
  row.add_blob(BareBox(6, 10, 9, 24), 24, 10, 14);
  EXPECT_EQ(row.y_min(), 10.0f);
  EXPECT_EQ(row.y_max(), 22.0f);
  // A full band does not grow.
  row.add_blob(BareBox(10, 0, 12, 40), 40, 0, 12);
  EXPECT_EQ(row.y_min(), 10.0f);
  EXPECT_EQ(row.y_max(), 22.0f);
  // Room of 8 against 2 x (5 + 3): moves of 5 x 8 / 16 and 3 x 8 / 16.
  row.add_blob(BareBox(13, 7, 15, 27), 27, 7, 20);
  EXPECT_EQ(row.y_max(), 24.5f);
  EXPECT_EQ(row.y_min(), 8.5f);
  EXPECT_EQ(row.blob_list()->length(), 4);
}

TEST(ToRowTest, InsertBlobKeepsLeftEdgeOrder) {
  TO_ROW row(BareBox(10, 0, 15, 5), 5, 0, 5);
  row.insert_blob(BareBox(70, 0, 75, 5));
  row.insert_blob(BareBox(50, 0, 55, 5));
  BLOBNBOX *second_fifty = BareBox(50, 1, 52, 4);
  // It shares its left edge of 50 with a box already in the row. Equal edges keep the order of
  // insertion, so the newcomer goes behind.
  row.insert_blob(second_fifty);
  row.insert_blob(BareBox(90, 0, 95, 5));
  EXPECT_EQ(Boxes(row.blob_list()),
            (std::vector<TBOX>{Box(10, 0, 15, 5), Box(50, 0, 55, 5), Box(50, 1, 52, 4),
                               Box(70, 0, 75, 5), Box(90, 0, 95, 5)}));
  TO_ROW empty;
  empty.insert_blob(BareBox(1, 1, 2, 2));
  EXPECT_EQ(empty.blob_list()->length(), 1);
}

TEST(ToRowTest, ParallelLineDerivesOriginAndCredibility) {
  TO_ROW row(BareBox(0, 0, 5, 5), 5, 0, 5);
  row.add_blob(BareBox(6, 0, 9, 5), 5, 0, 5);
  row.set_line(0.5f, 3.0f, 1.5f);
  EXPECT_EQ(row.m(), 0.5f);
  EXPECT_EQ(row.c(), 3.0f);
  EXPECT_EQ(row.error(), 1.5f);
  row.set_parallel_line(0.75f, 10.0f, 0.25f);
  EXPECT_EQ(row.para_c(), 10.0f);
  EXPECT_EQ(row.para_error(), 0.25f);
  // The intercept is divided by the length of the direction vector: the square root of 1 + 0.75 x
  // 0.75 is 1.25, and 10 / 1.25 = 8.
  EXPECT_FLOAT_EQ(row.y_origin(), 8.0f);
  // The number of boxes in the row less three times the parallel error: 2 - 0.75 = 1.25. The error
  // of 1.5 from set_line() does not enter.
  EXPECT_FLOAT_EQ(row.credibility(), 2 - 3 * 0.25f);
}

TEST(ToRowTest, ClearResetsStatisticsButNotMergedOrLists) {
  TO_ROW row(BareBox(0, 0, 5, 5), 5, 0, 5);
  row.merged = true;
  row.xheight = 12;
  row.pitch_decision = 3;
  row.all_caps = true;
  row.set_num_repeated_sets(2);
  // The statistics go to 0, but the number of repeated sets returns to -1, the value a new row
  // has. The merged flag and the boxes survive, so a row that is used again keeps them.
  row.clear();
  EXPECT_TRUE(row.merged);
  EXPECT_EQ(row.xheight, 0.0f);
  EXPECT_EQ(row.pitch_decision, 0);
  EXPECT_FALSE(row.all_caps);
  EXPECT_EQ(row.num_repeated_sets(), -1);
  EXPECT_EQ(row.y_max(), 0.0f);
  EXPECT_EQ(row.blob_list()->length(), 1);
}

TEST(ToRowTest, VerticalProjectionOfRectangles) {
  TO_ROW row(OwningBox(100, 0, 110, 4), 4, 0, 4);
  row.add_blob(OwningBox(130, 2, 140, 5), 5, 2, 4);
  row.add_blob(BareBox(120, 0, 125, 9), 9, 0, 4); // no blob: not projected
  row.compute_vertical_projection();
  // The boxes span 100..140, and the range adds a margin of 10 on each side. The histogram's upper
  // end of 149 is inclusive, while projection_right is one past it at 150.
  EXPECT_EQ(row.projection.get_rangemin(), 90);
  EXPECT_EQ(row.projection.get_rangemax(), 149);
  EXPECT_EQ(row.projection_left, 90);
  EXPECT_EQ(row.projection_right, 150);
  // Each column of a rectangle counts its height.
  EXPECT_EQ(row.projection.pile_count(100), 4);
  EXPECT_EQ(row.projection.pile_count(109), 4);
  // The right edge is exclusive: the rectangle 100..110 fills columns 100 to 109 and nothing at
  // 110.
  EXPECT_EQ(row.projection.pile_count(110), 0);
  EXPECT_EQ(row.projection.pile_count(122), 0);
  EXPECT_EQ(row.projection.pile_count(135), 3);
  EXPECT_EQ(row.projection.get_total(), 10 * 4 + 10 * 3);
}

TEST(ToRowTest, ProjectionOfRowWithoutBoxesIsNothing) {
  TO_ROW row;
  row.compute_vertical_projection();
  EXPECT_EQ(row.projection_left, 0);
  EXPECT_EQ(row.projection.get_total(), 0);
}

TEST(ToRowTest, PrintFormat) {
  TO_ROW row;
  row.pitch_decision = 2;
  row.xheight = 1.5f;
  row.space_threshold = 7;
  ::testing::internal::CaptureStderr();
  // The text goes to stderr, and the mix of commas and spaces between the fields is part of what
  // is compared.
  row.print();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "pitch=2, fp=0, fps=0, fpns=0, prs=0, prns=0, spacing=0 xh=1.5 y_origin=0 xev=0, "
            "asc=0, desc=0, body=0, minsp=0 maxnsp=0, thr=7 kern=0 sp=0\n");
}

// Sizes for the filter with line size 20: min height 5, max height 80.
struct SizeCase {
  // The list field names where a box of this size has to end up. Among the boxes of height 3 the
  // width decides: 3 and 100 are noise, 10 is small. Heights of exactly 5 and 80 still count as
  // medium.
  int width, height;
  const char *list;
};

TEST(ToBlockTest, SizeFilterSortsBoxesBySize) {
  const SizeCase cases[] = {
      {3, 3, "noise"},   {100, 3, "noise"},  {10, 3, "small"}, {10, 90, "large"},
      {10, 5, "medium"}, {10, 80, "medium"}, {0, 0, "noise"},
  };
  TO_BLOCK block(nullptr);
  block.line_size = 20.0f;
  BLOBNBOX_IT it(&block.noise_blobs);
  int x = 0;
  for (const SizeCase &c : cases) {
    it.add_to_end(BareBox(x, 0, x + c.width, c.height));
    // The step is larger than the widest case of 100, so every box has a rectangle of its own and
    // can be found again by its bounds.
    x += 200;
  }
  BLOBNBOX *underline = BareBox(0, -5, 500, -4);
  underline->set_region_type(BRT_HLINE);
  BLOBNBOX_IT(&block.underlines).add_to_end(underline);
  // All the boxes start in the noise list, so the filter has to take them out and sort them anew,
  // whatever list they came from.
  block.ReSetAndReFilterBlobs();
  // Returning a std::string makes the check below compare the text; two char pointers would be
  // compared by address. A box lost from all four lists reports "none".
  auto where = [&](const TBOX &box) -> std::string {
    const std::vector<std::pair<const char *, BLOBNBOX_LIST *>> lists = {
        {"noise", &block.noise_blobs},
        {"small", &block.small_blobs},
        {"medium", &block.blobs},
        {"large", &block.large_blobs}};
    for (auto [name, list] : lists) {
      for (const TBOX &b : Boxes(list)) {
        if (b == box) {
          return name;
        }
      }
    }
    return "none";
  };
  x = 0;
  for (const SizeCase &c : cases) {
    TBOX box = c.width == 0 ? Box(x, 0, x, 0) : Box(x, 0, x + c.width, c.height);
    EXPECT_EQ(where(box), c.list) << c.width << " x " << c.height;
    x += 200;
  }
  // The underlines are not touched.
  EXPECT_EQ(BLOBNBOX_IT(&block.underlines).data(), underline);
  EXPECT_EQ(underline->region_type(), BRT_HLINE);
}

TEST(ToBlockTest, TinyLineSizeSendsEveryNonEmptyBoxToLarge) {
  TO_BLOCK block(nullptr);
  block.line_size = 0.1f; // both thresholds round to 0
  BLOBNBOX_IT it(&block.blobs);
  it.add_to_end(BareBox(0, 0, 1, 1));
  it.add_to_end(BareBox(5, 5, 5, 5));
  block.ReSetAndReFilterBlobs();
  // The unit box is 1 high, above the maximum of 0, and counts as large. The empty box has height
  // 0, neither above the maximum nor below the minimum, so it stays medium.
  EXPECT_EQ(Boxes(&block.large_blobs), std::vector<TBOX>{Box(0, 0, 1, 1)});
  EXPECT_EQ(block.blobs.length(), 1);
  EXPECT_TRUE(block.noise_blobs.empty());
}

TEST(ToBlockTest, RefilterResetsBoxesAndInsertsAfterFirstElement) {
  TO_BLOCK block(nullptr);
  block.line_size = 20.0f;
  BLOBNBOX_IT blob_it(&block.blobs);
  BLOBNBOX_IT large_it(&block.large_blobs);
  // All four medium-sized; A and B come first, from the main list.
  for (int i : {0, 1}) {
    BLOBNBOX *box = BareBox(i * 20, 0, i * 20 + 10, 10);
    box->set_region_type(BRT_TEXT);
    box->set_flow(BTFT_CHAIN);
    box->set_spt_type(BSTT_MATH);
    // Pointing the box at itself is just a way to have a non-null owner, which the refilter must
    // set back to null.
    box->set_owner(reinterpret_cast<ColPartition *>(box));
    blob_it.add_to_end(box);
  }
  for (int i : {2, 3}) {
    BLOBNBOX *box = BareBox(i * 20, 0, i * 20 + 10, 10);
    box->set_neighbours(BND_LEFT, box, true);
    large_it.add_to_end(box);
  }
  // The main list is sorted first, then the boxes from the large list are inserted behind its
  // first element, which pushes B to the end. The lists are not ordered by position afterwards, so
  // code that needs left to right order has to sort them.
  block.ReSetAndReFilterBlobs();
  // X and Y, from the large list, go after A: [A, X, Y, B].
  EXPECT_EQ(Boxes(&block.blobs), (std::vector<TBOX>{Box(0, 0, 10, 10), Box(40, 0, 50, 10),
                                                    Box(60, 0, 70, 10), Box(20, 0, 30, 10)}));
  EXPECT_TRUE(block.large_blobs.empty());
  BLOBNBOX_IT it(&block.blobs);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    BLOBNBOX *box = it.data();
    EXPECT_EQ(box->region_type(), BRT_UNKNOWN);
    EXPECT_EQ(box->flow(), BTFT_NONE);
    EXPECT_EQ(box->spt_type(), BSTT_SKIP);
    EXPECT_EQ(box->owner(), nullptr);
    EXPECT_EQ(box->neighbours(BND_LEFT), nullptr);
  }
}

TEST(ToBlockTest, DeleteUnownedNoise) {
  TO_BLOCK block(nullptr);
  BLOBNBOX_IT it(&block.small_blobs);
  BLOBNBOX *kept = new BLOBNBOX(MakeRectBlob(0, 0, 3, 3));
  kept->set_owns_cblob(true);
  kept->set_region_type(BRT_NOISE);
  BLOBNBOX owner_stand_in;
  kept->set_owner(reinterpret_cast<ColPartition *>(&owner_stand_in));
  it.add_to_end(kept);
  // Does not own its blob, and is deleted with it anyway.
  BLOBNBOX *dropped = new BLOBNBOX(MakeRectBlob(5, 0, 7, 2));
  dropped->set_region_type(BRT_NOISE);
  it.add_to_end(dropped);
  BLOBNBOX *text = OwningBox(10, 0, 20, 10);
  // The text box points at a box that is about to be deleted, and it lives in another list. The
  // neighbours in all lists have to be cleaned before the noise goes, since cleaning reads the
  // neighbour's type; otherwise this pointer would dangle.
  text->set_neighbours(BND_RIGHT, dropped, true);
  BLOBNBOX_IT(&block.blobs).add_to_end(text);
  block.DeleteUnownedNoise();
  EXPECT_EQ(Boxes(&block.small_blobs), std::vector<TBOX>{Box(0, 0, 3, 3)});
  EXPECT_EQ(text->neighbours(BND_RIGHT), nullptr);
  EXPECT_EQ(block.blobs.length(), 1);
}

TEST(ToBlockTest, DestructionDeletesBlobsOfTheBlockListsWhateverOwnership) {
  // Nothing here is deleted by the test: the leak checker sees whether the
  // block freed the blobs of its lists and those its rows own.
  C_BLOB *row_blob = MakeRectBlob(0, 50, 5, 55);
  {
    // Declared before the TO_BLOCK, so it is destroyed after it and the stored block pointer stays
    // valid throughout.
    BLOCK page_block("", true, 0, 0, 0, 0, 100, 100);
    TO_BLOCK block(&page_block);
    EXPECT_EQ(block.block, &page_block);
    // This box does not own its blob, but the block frees the blobs of its own five lists
    // regardless. A blob that is still needed elsewhere must be removed from its box first.
    BLOBNBOX_IT(&block.blobs).add_to_end(new BLOBNBOX(MakeRectBlob(0, 0, 5, 5)));
    BLOBNBOX_IT(&block.underlines).add_to_end(new BLOBNBOX(MakeRectBlob(0, 10, 5, 15)));
    BLOBNBOX_IT(&block.noise_blobs).add_to_end(new BLOBNBOX(MakeRectBlob(0, 20, 5, 25)));
    BLOBNBOX_IT(&block.small_blobs).add_to_end(OwningBox(0, 30, 5, 35));
    BLOBNBOX_IT(&block.large_blobs).add_to_end(new BLOBNBOX(MakeRectBlob(0, 40, 5, 45)));
    // A row's boxes delete only the blobs they own.
    auto *row = new TO_ROW(OwningBox(10, 50, 15, 55), 55, 50, 5);
    row->add_blob(new BLOBNBOX(row_blob), 55, 50, 5);
    TO_ROW_IT(&block.row_list).add_to_end(row);
  }
  // The row's second box did not own this blob, so it has to outlive the block and is deleted here
  // by hand. The first box of the row owned its blob and took it along.
  EXPECT_EQ(row_blob->area(), 25);
  delete row_blob;
}

TEST(ToBlockTest, ClearKeepsTheLists) {
  TO_BLOCK block(nullptr);
  BLOBNBOX_IT(&block.blobs).add_to_end(BareBox(0, 0, 1, 1));
  block.line_size = 3.0f;
  block.pitch_decision = 2;
  block.min_space = 4;
  TO_ROW dummy;
  // A row on the stack works because clear() only drops the pointer and does not delete the row.
  block.key_row = &dummy;
  block.clear();
  EXPECT_EQ(block.line_size, 0.0f);
  EXPECT_EQ(block.pitch_decision, 0);
  EXPECT_EQ(block.min_space, 0);
  EXPECT_EQ(block.key_row, nullptr);
  EXPECT_EQ(block.blobs.length(), 1);
}

TEST(ToBlockTest, EdgeOffsetsSkipLargeAndUnderlines) {
  TO_BLOCK block(nullptr);
  BLOBNBOX_IT(&block.blobs).add_to_end(OwningBox(0, 0, 5, 5));
  BLOBNBOX_IT(&block.small_blobs).add_to_end(OwningBox(10, 0, 15, 5));
  BLOBNBOX_IT(&block.noise_blobs).add_to_end(OwningBox(20, 0, 25, 5));
  BLOBNBOX_IT(&block.large_blobs).add_to_end(OwningBox(30, 0, 35, 5));
  BLOBNBOX_IT(&block.underlines).add_to_end(OwningBox(40, 0, 45, 5));
  // Both images are empty, so nothing can be measured; the test looks only at whether an outline
  // has been given offsets. Large boxes and underlines are left out of the computation.
  block.ComputeEdgeOffsets(Image(), Image());
  // Looks at the first outline of the first box, which is enough because each list holds one
  // rectangle. The list must not be empty.
  auto has_offsets = [](BLOBNBOX_LIST *list) {
    C_BLOB *blob = BLOBNBOX_IT(list).data()->cblob();
    return C_OUTLINE_IT(blob->out_list()).data()->has_edge_offsets();
  };
  EXPECT_TRUE(has_offsets(&block.blobs));
  EXPECT_TRUE(has_offsets(&block.small_blobs));
  EXPECT_TRUE(has_offsets(&block.noise_blobs));
  EXPECT_FALSE(has_offsets(&block.large_blobs));
  EXPECT_FALSE(has_offsets(&block.underlines));
}

} // namespace
} // namespace zorvangel
