// Non-owning lists: nodes are the list's, elements never are; sorted unique
// insertion decides by identity.
#include "conslist.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorvangel {
namespace {

// Carries no link field of its own; the lists hold pointers to boxes in separate nodes, which is
// why one box can be in several lists.
struct Box {
  int left;
  int right;
};

// Provides the Box_CLIST and Box_C_IT types used below.
CLISTIZEH(Box)

// Left edges, then right edges: the first non-zero difference.
int SortByLeft(const Box *a, const Box *b) {
  if (a->left != b->left) {
    return a->left - b->left;
  }
  return a->right - b->right;
}

std::vector<const Box *> Elements(Box_CLIST *list) {
  std::vector<const Box *> result;
  Box_C_IT it(list);
  // The cycle point is marked at the starting element, and the loop ends when the iterator comes
  // round to it again. An empty list yields an empty vector.
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    result.push_back(it.data());
  }
  return result;
}

TEST(ConsListTest, ElementsOutliveTheirNodesAndMaySitInSeveralLists) {
  // Declared outside the inner scope so that the boxes outlive both lists, and not resized
  // afterwards, since the lists keep pointers into this storage.
  std::vector<Box> boxes = {{1, 2}, {3, 4}, {5, 6}};
  {
    Box_CLIST a;
    Box_CLIST b;
    Box_C_IT ait(&a);
    Box_C_IT bit(&b);
    for (auto &box : boxes) {
      ait.add_to_end(&box);
      // This iterator stays where it is, yet each box lands behind the earlier ones, so both lists
      // end up in the same order.
      bit.add_before_stay_put(&box);
    }
    EXPECT_EQ(3, a.length());
    EXPECT_EQ((std::vector<const Box *>{&boxes[0], &boxes[1], &boxes[2]}), Elements(&a));
    EXPECT_EQ((std::vector<const Box *>{&boxes[0], &boxes[1], &boxes[2]}), Elements(&b));
    a.shallow_clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(3, b.length());
  }
  // The elements were not freed (ASan would report it) and are intact.
  EXPECT_EQ(5, boxes[2].left);
}

TEST(ConsListTest, ExtractReturnsTheElementAndFreesItsNode) {
  Box boxes[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  Box_CLIST list;
  Box_C_IT it(&list);
  for (auto &box : boxes) {
    it.add_to_end(&box);
  }
  std::vector<const Box *> taken;
  it.move_to_first();
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    if (it.data()->left % 2 == 0) {
      // Extraction in the middle of the loop does not upset it: forward moves on to the element
      // after the removed one, so box 3 is still visited after box 2 is taken.
      taken.push_back(it.extract());
    }
  }
  EXPECT_EQ((std::vector<const Box *>{&boxes[1], &boxes[3]}), taken);
  EXPECT_EQ((std::vector<const Box *>{&boxes[0], &boxes[2]}), Elements(&list));
  it.move_to_last();
  EXPECT_EQ(&boxes[2], it.data());
  // The list is circular, so one step past the last element is the first.
  EXPECT_EQ(&boxes[0], it.data_relative(1));
}

TEST(ConsListTest, AddListAfterMovesTheOtherListsNodes) {
  Box boxes[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  Box_CLIST list;
  Box_CLIST other;
  Box_C_IT it(&list);
  Box_C_IT oit(&other);
  it.add_to_end(&boxes[0]);
  it.add_to_end(&boxes[3]);
  oit.add_to_end(&boxes[1]);
  oit.add_to_end(&boxes[2]);
  // The iterator must be on the first box for the other list to go in between boxes 1 and 4; from
  // the last box it would be inserted at the end.
  it.move_to_first();
  it.add_list_after(&other);
  EXPECT_TRUE(other.empty());
  EXPECT_EQ((std::vector<const Box *>{&boxes[0], &boxes[1], &boxes[2], &boxes[3]}),
            Elements(&list));
}

TEST(ConsListTest, AddSortedUniqueDecidesByIdentity) {
  Box a{5, 1};
  Box b{1, 1};
  Box c{5, 1}; // equal to a under the comparator, another element
  Box d{9, 0};
  Box_CLIST list;
  EXPECT_TRUE(list.add_sorted(SortByLeft, true, &a));
  EXPECT_TRUE(list.add_sorted(SortByLeft, true, &b));
  EXPECT_TRUE(list.add_sorted(SortByLeft, true, &d));
  EXPECT_FALSE(list.add_sorted(SortByLeft, true, &a)) << "same pointer again";
  EXPECT_FALSE(list.add_sorted(SortByLeft, true, &d)) << "same pointer as the last node";
  EXPECT_TRUE(list.add_sorted(SortByLeft, true, &c)) << "equal key, other element";
  // c compares equal to a and is placed after it, so equal keys keep their order of insertion
  // here.
  EXPECT_EQ((std::vector<const Box *>{&b, &a, &c, &d}), Elements(&list));
  // Without unique the same pointer may be held twice.
  EXPECT_TRUE(list.add_sorted(SortByLeft, false, &b));
  EXPECT_EQ(5, list.length());
}

TEST(ConsListTest, SortKeepsEveryElementOnce) {
  std::vector<Box> boxes;
  for (int i = 0; i < 40; ++i) {
    // The pair of remainders repeats every 20 steps, so each key occurs twice among the 40 boxes.
    // For example, i = 1 and i = 21 both give {2, 3}, which makes the sort deal with ties.
    boxes.push_back({(i * 7) % 5, (i * 3) % 4});
  }
  Box_CLIST list;
  Box_C_IT it(&list);
  for (auto &box : boxes) {
    it.add_to_end(&box);
  }
  it.sort(SortByLeft);
  // After the sort the iterator stands on the new first element.
  EXPECT_EQ(&*it.data(), Elements(&list).front());
  std::vector<const Box *> sorted = Elements(&list);
  ASSERT_EQ(40u, sorted.size());
  for (size_t i = 1; i < sorted.size(); ++i) {
    EXPECT_LE(SortByLeft(sorted[i - 1], sorted[i]), 0);
  }
  std::vector<int> seen(40, 0);
  for (const Box *box : sorted) {
    // The distance from the start of the array identifies the box, so a lost box leaves a 0 and a
    // repeated one a 2.
    ++seen[box - boxes.data()];
  }
  EXPECT_EQ(std::vector<int>(40, 1), seen);

  Box one{1, 1};
  Box_CLIST single;
  single.add_sorted(SortByLeft, true, &one);
  single.sort(SortByLeft);
  EXPECT_TRUE(single.singleton());
}

TEST(ConsListTest, AssignToSublistMovesNodes) {
  Box boxes[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  Box_CLIST list;
  Box_C_IT it(&list);
  for (auto &box : boxes) {
    it.add_to_end(&box);
  }
  // Both iterators begin on the first box. One step takes start to box 2 and two steps take end to
  // box 3; the range includes both ends.
  Box_C_IT start(&list);
  start.forward();
  Box_C_IT end(&list);
  end.forward();
  end.forward();
  Box_CLIST sub;
  sub.assign_to_sublist(&start, &end);
  EXPECT_EQ((std::vector<const Box *>{&boxes[1], &boxes[2]}), Elements(&sub));
  EXPECT_EQ((std::vector<const Box *>{&boxes[0], &boxes[3]}), Elements(&list));
}

// The end iterator stands on a node of another list, so going through the first list from start
// never meets it. The death test below runs this and expects the abort message.
void ExtractSublistEndingOnAnotherList() {
  Box a{1, 1};
  Box b{2, 2};
  Box_CLIST list;
  Box_CLIST other;
  Box_C_IT(&list).add_to_end(&a);
  Box_C_IT(&other).add_to_end(&b);
  Box_C_IT start(&list);
  Box_C_IT end(&other);
  Box_CLIST sub;
  sub.assign_to_sublist(&start, &end);
}

TEST(ConsListDeathTest, SublistEndOnAnotherListAborts) {
  EXPECT_DEATH(ExtractSublistEndingOnAnotherList(),
               "Iterator.extract_sublist:Error:Can't find sublist end point in original list");
}

} // namespace
} // namespace zorvangel
