/*
 * Checks how a blob's outlines are divided at a vertical chop line into a left and a right list.
 * Each test builds rectangles or a polygon, cuts them with an error of 2.5, and compares the
 * bounding boxes on either side, plus the number of holes where there are any. The right list is
 * both output and input: what one cut leaves there is cut again by the next call, which is how a
 * row can be chopped from left to right.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "../textord_fixture.h"
#include "fpchop.h"
#include "stepblob.h"

namespace zorvangel {
namespace {

std::vector<TBOX> Boxes(C_OUTLINE_LIST *list) {
  std::vector<TBOX> boxes;
  C_OUTLINE_IT it(list);
  if (it.empty())
    return boxes;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward())
    boxes.push_back(it.data()->bounding_box());
  return boxes;
}

// Counts the holes directly inside the listed outlines; it does not descend further.
int Children(C_OUTLINE_LIST *list) {
  int count = 0;
  C_OUTLINE_IT it(list);
  if (it.empty())
    return 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward())
    count += it.data()->child()->length();
  return count;
}

// An overhang counts as small when it is below the error: 22 - 20 = 2 is under 2.5 and stays left,
// while 23 - 20 = 3 is over it and is cut.
TEST(SplitToBlob, ToleranceKeepsSmallOverhangsWhole) {
  struct Case {
    int right; // of a box starting at 0, chopped at 20 with error 2.5
    std::vector<TBOX> left, right_side;
  };
  const std::vector<Case> cases = {
      {22, {TBOX(0, 0, 22, 10)}, {}},                    // 2 past the line: whole
      {23, {TBOX(0, 0, 20, 10)}, {TBOX(20, 0, 23, 10)}}, // 3 past: cut, 3-wide piece kept
      {39, {TBOX(0, 0, 20, 10)}, {TBOX(20, 0, 39, 10)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.right);
    C_OUTLINE_LIST left, right;
    split_to_blob(testing_textord::RectBox(0, 0, c.right, 10), 20, 2.5f, &left, &right);
    EXPECT_EQ(Boxes(&left), c.left);
    EXPECT_EQ(Boxes(&right), c.right_side);
  }
}

TEST(SplitToBlob, SliversNarrowerThanTheErrorAreDropped) {
  // A "C" whose lower arm reaches 10 past the line and whose upper arm 2.
  for (int upper_right : {22, 23}) {
    SCOPED_TRACE(upper_right);
    C_OUTLINE_LIST outlines;
    C_OUTLINE_IT(&outlines).add_to_end(
        MakeOutline({ICOORD(0, 0), ICOORD(30, 0), ICOORD(30, 4), ICOORD(4, 4), ICOORD(4, 16),
                     ICOORD(upper_right, 16), ICOORD(upper_right, 20), ICOORD(0, 20)}));
    auto *box = new BLOBNBOX(new C_BLOB(&outlines));
    box->set_owns_cblob(true);
    C_OUTLINE_LIST left, right;
    split_to_blob(box, 20, 2.5f, &left, &right);
    // The lower arm forces a cut, so the left part ends at 20 even when the upper arm reaches 22.
    // The piece 2 wide beyond the line then goes to neither side.
    EXPECT_EQ(Boxes(&left), (std::vector<TBOX>{TBOX(0, 0, 20, 20)}));
    std::vector<TBOX> expected = {TBOX(20, 0, 30, 4)};
    if (upper_right == 23)
      expected.insert(expected.begin(), TBOX(20, 16, 23, 20));
    std::vector<TBOX> found = Boxes(&right);
    // The expected boxes are listed from the top down; sorting keeps the test independent of the
    // order in which the pieces are stored.
    std::sort(found.begin(), found.end(),
              [](const TBOX &a, const TBOX &b) { return a.top() > b.top(); });
    EXPECT_EQ(found, expected);
  }
}

TEST(SplitToBlob, RingCutThroughItsMiddleGivesOneOutlinePerSide) {
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT it(&outlines);
  it.add_to_end(MakeRect(0, 0, 40, 20));
  it.add_to_end(MakeRect(5, 5, 35, 15, true));
  auto *box = new BLOBNBOX(new C_BLOB(&outlines));
  box->set_owns_cblob(true);
  C_OUTLINE_LIST left, right;
  split_to_blob(box, 20, 2.5f, &left, &right);
  EXPECT_EQ(Boxes(&left), (std::vector<TBOX>{TBOX(0, 0, 20, 20)}));
  EXPECT_EQ(Boxes(&right), (std::vector<TBOX>{TBOX(20, 0, 40, 20)}));
  // The line crosses the hole, so each half of the hole's edge becomes part of the outer outline
  // and no child remains. Each side is a single C shape.
  EXPECT_EQ(Children(&left) + Children(&right), 0);
  C_OUTLINE_IT lit(&left);
  // Three sides of the outer half, the hole's half and two runs along the
  // line of 5 each.
  EXPECT_EQ(lit.data()->pathlength(), 20 + 20 + 20 + 15 + 10 + 15 + 5 + 5);
}

TEST(SplitToBlob, HoleOnTheLineGoesToTheSideOfItsCentre) {
  C_OUTLINE_LIST outlines;
  C_OUTLINE_IT it(&outlines);
  it.add_to_end(MakeRect(0, 0, 60, 20));
  // The hole spans 30 to 40, so its centre, 35, is right of the line at 30 and the hole stays
  // whole as a child of the right piece.
  it.add_to_end(MakeRect(30, 5, 40, 15, true)); // left edge on the line
  auto *box = new BLOBNBOX(new C_BLOB(&outlines));
  box->set_owns_cblob(true);
  C_OUTLINE_LIST left, right;
  split_to_blob(box, 30, 2.5f, &left, &right);
  EXPECT_EQ(Boxes(&left), (std::vector<TBOX>{TBOX(0, 0, 30, 20)}));
  ASSERT_EQ(Boxes(&right), (std::vector<TBOX>{TBOX(30, 0, 60, 20)}));
  EXPECT_EQ(Children(&right), 1);
}

TEST(SplitToBlob, RightListIsCutAgainAndNullBlobWithEmptyRightDoesNothing) {
  C_OUTLINE_LIST left, right;
  // With no blob and nothing left over from an earlier cut there is no input, so both lists stay
  // empty and can be reused below.
  split_to_blob(nullptr, 20, 2.5f, &left, &right);
  EXPECT_TRUE(left.empty());
  EXPECT_TRUE(right.empty());
  split_to_blob(testing_textord::RectBox(0, 0, 60, 10), 20, 2.5f, &left, &right);
  C_OUTLINE_LIST left2;
  // A null blob means that only the leftover is cut. The first call left 20..60 in right; cutting
  // at 40 moves 20..40 to left2 and keeps 40..60 for a further call.
  split_to_blob(nullptr, 40, 2.5f, &left2, &right);
  EXPECT_EQ(Boxes(&left2), (std::vector<TBOX>{TBOX(20, 0, 40, 10)}));
  EXPECT_EQ(Boxes(&right), (std::vector<TBOX>{TBOX(40, 0, 60, 10)}));
}

} // namespace
} // namespace zorvangel
