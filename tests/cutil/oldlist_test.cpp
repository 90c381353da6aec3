// The classifier's singly linked list of borrowed elements.
#include "oldlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvangel {
namespace {

// Checks list building, removal, search and destruction on cells that point at integers and
// strings owned by the tests. The helpers read values through the untyped node pointers and supply
// the matching and destroying functions that the list calls. Operations may return a new head, so
// the tests keep working with the returned pointer.
std::vector<int> Values(list_rec *list) {
  std::vector<int> out;
  for (; list != nullptr; list = list->next) {
    out.push_back(*static_cast<int *>(list->node));
  }
  return out;
}

// Nonzero means a match; the list element comes first and the key second.
int SameInt(void *element, void *key) {
  return *static_cast<int *>(element) == *static_cast<int *>(key);
}

// Not an equality, so it can match several different elements for one key.
int Below(void *element, void *key) {
  return *static_cast<int *>(element) < *static_cast<int *>(key);
}

TEST(OldListTest, PushPushLastAndPop) {
  int a = 1, b = 2, c = 3;
  list_rec *list = push_last(nullptr, &a);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  list = push_last(list, &b);
  // The head before the push is kept, so that pop can be checked to return that very cell and not
  // a copy.
  list_rec *before = list;
  list = push(list, &c);
  EXPECT_EQ(Values(list), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(last(list)->node, &b);
  list = pop(list);
  EXPECT_EQ(list, before);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(destroy(list), nullptr);
}

TEST(OldListTest, DeleteKeepsOrderAndElements) {
  int values[] = {1, 2, 3, 2, 5};
  struct Case {
    int key;
    std::vector<int> left;
  };
  // Key 3 removes 1, 2 and the later 2; key 6 removes every cell and leaves null; key 2 removes
  // only the 1.
  for (const Case &c : {Case{3, {3, 5}}, Case{6, {}}, Case{2, {2, 3, 2, 5}}}) {
    list_rec *list = nullptr;
    for (int &v : values) {
      list = push_last(list, &v);
    }
    int key = c.key;
    // Every element below the key goes, wherever it stands.
    list = delete_d(list, &key, Below);
    EXPECT_EQ(Values(list), c.left) << "key " << key;
    destroy(list);
  }
  EXPECT_EQ(values[0], 1); // the elements themselves stay valid
  // Removing the first two of three returns the third cell.
  list_rec *list = nullptr;
  for (int i = 0; i < 3; ++i) {
    list = push_last(list, &values[i]);
  }
  // Taken before the removal, since the cells ahead of it are gone afterwards.
  list_rec *third = list->next->next;
  int key = 3;
  list = delete_d(list, &key, Below);
  EXPECT_EQ(list, third);
  EXPECT_EQ(list->next, nullptr);
  key = 3;
  EXPECT_EQ(delete_d(list, &key, SameInt), nullptr);
}

TEST(OldListTest, SearchComparesStringsByContentByDefault) {
  char first[] = "alpha";
  char second[] = "beta";
  list_rec *list = push_last(push_last(nullptr, first), second);
  std::string key = "beta"; // same text, another address
  list_rec *found = search(list, key.data(), nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->node, second);
  std::string missing = "gamma";
  EXPECT_EQ(search(list, missing.data(), nullptr), nullptr);
  // The result is 1 for equal text and 0 otherwise, the reverse of strcmp.
  EXPECT_EQ(is_same(first, second), 0);
  EXPECT_EQ(is_same(first, first), 1);
  // delete_d with no matching function compares text too.
  list = delete_d(list, key.data(), nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->node, first);
  EXPECT_EQ(list->next, nullptr);
  destroy(list);
}

// The destructor is a plain function with no context argument, so the count lives outside it and
// the test resets it first.
int destroyed = 0;
void CountAndFree(void *element) {
  ++destroyed;
  delete static_cast<int *>(element);
}

TEST(OldListTest, DestroyNodesSkipsNullElements) {
  destroyed = 0;
  // Three cells hold 2, null and 1, so the destructor runs twice.
  list_rec *list = push(push(push(nullptr, new int(1)), nullptr), new int(2));
  destroy_nodes(list, CountAndFree);
  EXPECT_EQ(destroyed, 2);
}

TEST(OldListDeathTest, DestroyNodesWithoutDestructorAborts) {
  // The list is null too, so the abort comes from the destructor check and not from walking cells.
  EXPECT_DEATH(destroy_nodes(nullptr, nullptr), "destructor != nullptr");
}

} // namespace
} // namespace zorvangel
