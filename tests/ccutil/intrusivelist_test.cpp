// Owning intrusive lists: ring integrity under every iterator operation,
// ownership on clear, sorting, sorted insertion and sublists.
#include "intrusivelist.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace zorvangel {
namespace {

// Counts live elements so that tests see leaks and double deletes; an
// element can be told to check on destruction that its list is already empty.
struct Live {
  // Both element kinds raise it in each constructor, copies included, and lower it in the
  // destructor, so a balanced test ends at zero and a leaked element leaves it above zero.
  static int count;
};
int Live::count = 0;

// Element for the singly linked kind of list. The tests set watched on an element that is in a
// list, delete it through that list, and then read the two static results, which outlive the
// element.
class Item : public ELIST_LINK {
 public:
  explicit Item(int key, int id = 0) : key(key), id(id) { ++Live::count; }
  // The link base gets the source too and decides what a copied link holds. watched is not taken
  // over, so a copy starts with null and records nothing when it is deleted.
  Item(const Item &other) : ELIST_LINK(other), key(other.key), id(other.id) { ++Live::count; }
  // Creates and destroys nothing, so the live count stays as it is. Assigning to an element that
  // is in a list goes through the link base, which has to leave this element's place in its ring
  // alone.
  Item &operator=(const Item &other) {
    ELIST_LINK::operator=(other);
    key = other.key;
    id = other.id;
    return *this;
  }
  // Asks the watched list for its state at the very moment of deletion, which a check after
  // clear() could not see. The watched list must still exist here, since the pointer is followed.
  ~Item() {
    --Live::count;
    if (watched != nullptr) {
      seen_empty = watched->empty();
      seen_length = watched->length();
    }
  }
  int key;
  int id;
  // Not owned. Null, the default, switches the recording in the destructor off.
  const ElistBase *watched = nullptr;
  static bool seen_empty;
  static int seen_length;
};
// These starting values are the opposite of a good result, which is true and 0, so a destructor
// that recorded nothing cannot pass for a success.
bool Item::seen_empty = false;
int Item::seen_length = -1;

// The names Item_LIST and Item_IT used by the tests are built from this argument.
ELISTIZEH(Item)

class Item2 : public ELIST2_LINK {
 public:
  // Item2 has the same key and id as Item, so the templates below can work on both kinds. It
  // shares the live counter but has no watching destructor.
  explicit Item2(int key, int id = 0) : key(key), id(id) { ++Live::count; }
  Item2(const Item2 &other) : ELIST2_LINK(other), key(other.key), id(other.id) { ++Live::count; }
  ~Item2() { --Live::count; }
  int key;
  int id;
};

ELIST2IZEH(Item2)

int CompareKeys(const Item *a, const Item *b) {
  // Negative, zero or positive for a before, equal to or after b. The difference must fit an int,
  // which holds for the small keys used here.
  return a->key - b->key;
}
int CompareKeys2(const Item2 *a, const Item2 *b) {
  return a->key - b->key;
}

// Appends one new element for each key, and the list becomes their owner. Elt has to be named in
// the call because no argument reveals it. Ids count from 0 in each call, so the keys {5, 3, 5}
// get ids 0, 1 and 2, which tells the two fives apart.
template <class List, class Elt>
void Fill(List *list, std::initializer_list<int> keys) {
  typename List::Iterator it(list);
  int id = 0;
  for (int key : keys) {
    it.add_to_end(new Elt(key, id++));
  }
}

// Keys in list order, walking a fresh iterator once round the ring.
template <class List>
std::vector<int> Keys(List *list) {
  std::vector<int> keys;
  typename List::Iterator it(list);
  // On an empty list cycled_list() is true at once, so the null data() is not followed and the
  // result is an empty vector.
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    keys.push_back(it.data()->key);
  }
  return keys;
}

// Keys walking backwards from the last element: checks the prev links.
std::vector<int> KeysBackward(Item2_LIST *list) {
  std::vector<int> keys;
  Item2_IT it(list);
  it.move_to_last();
  for (it.mark_cycle_pt(); !it.cycled_list(); it.backward()) {
    // The walk over 1, 2, 3 reads 3, 2, 1. Inserting at the front turns that round, so the result
    // can be compared directly with the same expected vector as Keys().
    keys.insert(keys.begin(), it.data()->key);
  }
  return keys;
}

// Base of the tests that count elements. The check after each test catches any element that
// neither a list nor the test has deleted.
class IntrusiveListTest : public ::testing::Test {
 protected:
  // The counter is static, so an imbalance left by one test would otherwise fail the following
  // ones too.
  void SetUp() override { Live::count = 0; }
  // Runs after the test body has returned, when its local lists have already been destroyed and
  // have deleted what they still owned.
  void TearDown() override { EXPECT_EQ(0, Live::count) << "elements leaked or deleted twice"; }
};

TEST_F(IntrusiveListTest, NewListIsEmptyAndIteratorsOnItAreSafe) {
  Item_LIST list;
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(list.singleton());
  EXPECT_EQ(0, list.length());
  Item_IT it(&list);
  EXPECT_TRUE(it.empty());
  // An empty list counts as walked round even without mark_cycle_pt(). This is what stops a walk
  // before it reaches the null data().
  EXPECT_TRUE(it.cycled_list());
  // With no elements the iterator is at both ends at once, so code that asks for either end gets a
  // yes.
  EXPECT_TRUE(it.at_first());
  EXPECT_TRUE(it.at_last());
  EXPECT_EQ(nullptr, it.data());
  EXPECT_EQ(nullptr, it.forward());
  EXPECT_EQ(nullptr, it.move_to_last());
  list.clear();
  // CompareKeys follows both its pointers, so sorting an empty list must not call it.
  list.sort(CompareKeys);
  EXPECT_TRUE(list.empty());
}

TEST_F(IntrusiveListTest, OneElementRingPointsToItself) {
  Item_LIST list;
  Fill<Item_LIST, Item>(&list, {7});
  EXPECT_TRUE(list.singleton());
  Item_IT it(&list);
  // The checks below compare addresses and not keys: every step, forward or by an offset in either
  // direction, has to come back to this same element.
  Item *only = it.data();
  EXPECT_EQ(only, it.forward());
  EXPECT_EQ(only, it.data_relative(1));
  EXPECT_EQ(only, it.data_relative(-1));
  EXPECT_TRUE(it.at_first());
  EXPECT_TRUE(it.at_last());
}

TEST_F(IntrusiveListTest, ClearingDeletesEveryElementAfterEmptyingTheList) {
  Item_LIST list;
  Fill<Item_LIST, Item>(&list, {1, 2, 3});
  Item_IT it(&list);
  // The destructor of this element now queries the list in the middle of clear(). The list must by
  // then report itself empty, or code run by a destructor could walk over elements that are being
  // deleted.
  it.data()->watched = &list;
  // The results are static and may hold values from an earlier test, so they are set to failing
  // values first.
  Item::seen_empty = false;
  Item::seen_length = -1;
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(Item::seen_empty);
  EXPECT_EQ(0, Item::seen_length);
  // Checked while the list is still in scope, so the deletions are the work of clear() and not of
  // the list's destructor.
  EXPECT_EQ(0, Live::count);
}

TEST_F(IntrusiveListTest, DestroyingTheListDeletesItsElements) {
  {
    Item_LIST list;
    Fill<Item_LIST, Item>(&list, {1, 2, 3, 4});
    Item2_LIST list2;
    Fill<Item2_LIST, Item2>(&list2, {1, 2});
    // Four of one kind and two of the other, all on the shared counter. The inner scope then ends
    // and destroys both lists.
    EXPECT_EQ(6, Live::count);
  }
  EXPECT_EQ(0, Live::count);
}

// One insertion operation, applied at the second element (or after
// extracting it), with the resulting order and the key under the cursor.
struct AddCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char *name;
  // When true, element 2 is taken out before the insertion, and the cursor stands on the gap
  // between 1 and 3.
  bool extract_first;
  // Plain function pointers are enough, as the lambdas in the table capture nothing. There is one
  // for each kind because the iterator and element types differ.
  void (*add)(Item_IT *, Item *);
  void (*add2)(Item2_IT *, Item2 *);
  // Order of the whole ring from its first element; for the doubly linked kind it is checked
  // backwards as well.
  std::vector<int> expected;
  int expected_current; // -1: the cursor is on an extracted position
  // Key reached by one forward() after the insertion. It exposes a wrong cursor where the order
  // alone cannot: AfterThenMove and AfterStayPut both give 1, 2, 9, 3, but go on to 3 and to 9.
  int expected_after_forward;
};

// Joins the leak check of the fixture with the table of cases, so each insertion is also tested
// for ownership.
class IntrusiveListAddTest : public IntrusiveListTest,
                             public ::testing::WithParamInterface<AddCase> {};

// Runs the same steps on both kinds of list: fill with 1, 2, 3, move to 2, extract it if the case
// says so, insert 9, then check the cursor, the order and the next step.
TEST_P(IntrusiveListAddTest, InsertsAtTheRightPlaceForBothKinds) {
  const AddCase &c = GetParam();
  {
    Item_LIST list;
    Fill<Item_LIST, Item>(&list, {1, 2, 3});
    Item_IT it(&list);
    it.forward();
    // An extracted element belongs to the test, not to the list. The pointer stays null in the
    // other cases, where the delete at the end does nothing.
    Item *extracted = nullptr;
    if (c.extract_first) {
      extracted = it.extract();
    }
    c.add(&it, new Item(9));
    if (c.expected_current < 0) {
      EXPECT_EQ(nullptr, it.data());
    } else {
      EXPECT_EQ(c.expected_current, it.data()->key);
    }
    // Keys() walks with an iterator of its own, so the cursor is still where the insertion left it
    // when forward() is checked next.
    EXPECT_EQ(c.expected, Keys(&list));
    EXPECT_EQ(c.expected_after_forward, it.forward()->key);
    delete extracted;
  }
  {
    Item2_LIST list;
    Fill<Item2_LIST, Item2>(&list, {1, 2, 3});
    Item2_IT it(&list);
    it.forward();
    Item2 *extracted = nullptr;
    if (c.extract_first) {
      extracted = it.extract();
    }
    c.add2(&it, new Item2(9));
    if (c.expected_current < 0) {
      EXPECT_EQ(nullptr, it.data());
    } else {
      EXPECT_EQ(c.expected_current, it.data()->key);
    }
    EXPECT_EQ(c.expected, Keys(&list));
    // A forward walk does not notice a wrong backward link, so the doubly linked ring is read in
    // both directions.
    EXPECT_EQ(c.expected, KeysBackward(&list));
    EXPECT_EQ(c.expected_after_forward, it.forward()->key);
    delete extracted;
  }
}

// Five operations, each with the cursor on 2 and again on the gap that 2 leaves. On the gap,
// adding after and adding before both give 1, 9, 3. The stay-put forms then differ only in where
// the gap lies: after AfterStayPut it is ahead of 9, so forward() gives 9, and after BeforeStayPut
// it is behind 9, so forward() gives 3.
INSTANTIATE_TEST_SUITE_P(
    Operations, IntrusiveListAddTest,
    ::testing::Values(AddCase{"AfterThenMove",
                              false,
                              [](Item_IT *it, Item *e) { it->add_after_then_move(e); },
                              [](Item2_IT *it, Item2 *e) { it->add_after_then_move(e); },
                              {1, 2, 9, 3},
                              9,
                              3},
                      AddCase{"AfterStayPut",
                              false,
                              [](Item_IT *it, Item *e) { it->add_after_stay_put(e); },
                              [](Item2_IT *it, Item2 *e) { it->add_after_stay_put(e); },
                              {1, 2, 9, 3},
                              2,
                              9},
                      AddCase{"BeforeThenMove",
                              false,
                              [](Item_IT *it, Item *e) { it->add_before_then_move(e); },
                              [](Item2_IT *it, Item2 *e) { it->add_before_then_move(e); },
                              {1, 9, 2, 3},
                              9,
                              2},
                      AddCase{"BeforeStayPut",
                              false,
                              [](Item_IT *it, Item *e) { it->add_before_stay_put(e); },
                              [](Item2_IT *it, Item2 *e) { it->add_before_stay_put(e); },
                              {1, 9, 2, 3},
                              2,
                              3},
                      AddCase{"ToEnd",
                              false,
                              [](Item_IT *it, Item *e) { it->add_to_end(e); },
                              [](Item2_IT *it, Item2 *e) { it->add_to_end(e); },
                              {1, 2, 3, 9},
                              2,
                              3},
                      AddCase{"AfterThenMoveOnExtracted",
                              true,
                              [](Item_IT *it, Item *e) { it->add_after_then_move(e); },
                              [](Item2_IT *it, Item2 *e) { it->add_after_then_move(e); },
                              {1, 9, 3},
                              9,
                              3},
                      AddCase{"AfterStayPutOnExtracted",
                              true,
                              [](Item_IT *it, Item *e) { it->add_after_stay_put(e); },
                              [](Item2_IT *it, Item2 *e) { it->add_after_stay_put(e); },
                              {1, 9, 3},
                              -1,
                              9},
                      AddCase{"BeforeThenMoveOnExtracted",
                              true,
                              [](Item_IT *it, Item *e) { it->add_before_then_move(e); },
                              [](Item2_IT *it, Item2 *e) { it->add_before_then_move(e); },
                              {1, 9, 3},
                              9,
                              3},
                      AddCase{"BeforeStayPutOnExtracted",
                              true,
                              [](Item_IT *it, Item *e) { it->add_before_stay_put(e); },
                              [](Item2_IT *it, Item2 *e) { it->add_before_stay_put(e); },
                              {1, 9, 3},
                              -1,
                              3},
                      AddCase{"ToEndOnExtracted",
                              true,
                              [](Item_IT *it, Item *e) { it->add_to_end(e); },
                              [](Item2_IT *it, Item2 *e) { it->add_to_end(e); },
                              {1, 3, 9},
                              -1,
                              3}),
    [](const ::testing::TestParamInfo<AddCase> &info) { return std::string(info.param.name); });

TEST_F(IntrusiveListTest, AddingAfterAnExtractedLastElementMakesTheNewOneLast) {
  Item_LIST list;
  Fill<Item_LIST, Item>(&list, {1, 2, 3});
  Item_IT it(&list);
  it.move_to_last();
  // The cursor stays on the vacant place behind 2, which was the end of the list.
  delete it.extract();
  it.add_after_then_move(new Item(4));
  EXPECT_TRUE(it.at_last());
  // Shows that the list itself knows its new end. If it still took 2 for the last element, 5 would
  // not end up behind 4.
  it.add_to_end(new Item(5));
  EXPECT_EQ((std::vector<int>{1, 2, 4, 5}), Keys(&list));
}

// last() must follow every change that moves the end of the ring, and agree
// with the end a walk reaches.
template <class List, class Elt>
void CheckLastThroughChanges() {
  // Gives -1 for an empty list. The keys used here are all positive, so a wrongly empty list shows
  // up as a failed comparison and not as a crash on null.
  auto last_key = [](const List &list) { return list.last() == nullptr ? -1 : list.last()->key; };
  List list;
  EXPECT_EQ(nullptr, list.last());
  typename List::Iterator it(&list);
  it.add_to_end(new Elt(5));
  EXPECT_EQ(5, last_key(list)) << "one element";
  // Fill appends through an iterator of its own, so the end has to be known to the list and not
  // just to the iterator declared above.
  Fill<List, Elt>(&list, {6, 7});
  EXPECT_EQ(7, last_key(list));
  it.move_to_first();
  // In a ring the place before the first element is also the place after the last, so 4 could be
  // mistaken for a new end. The order is now 4, 5, 6, 7.
  it.add_before_then_move(new Elt(4));
  EXPECT_EQ(7, last_key(list)) << "added before the first";
  // Takes 4 out again, which leaves 5, 6, 7. The start of the ring moves and the end must not.
  delete it.extract();
  EXPECT_EQ(7, last_key(list)) << "the first extracted";
  it.move_to_last();
  delete it.extract();
  EXPECT_EQ(6, last_key(list)) << "the last extracted";
  // The cursor stands on the gap left by 7 behind 6, so 8 becomes the end even though the cursor
  // stays on the gap.
  it.add_after_stay_put(new Elt(8));
  EXPECT_EQ(8, last_key(list)) << "added where the last was extracted";
  it.move_to_last();
  // Gives 5, 6, 8, 1. The smallest key is now last, so the sort that follows has to move the end
  // back to 8.
  it.add_after_then_move(new Elt(1));
  EXPECT_EQ(1, last_key(list)) << "added after the last";
  list.sort([](const Elt *a, const Elt *b) { return a->key - b->key; });
  EXPECT_EQ(8, last_key(list)) << "sorted";
  EXPECT_EQ(Keys(&list).back(), last_key(list));
  // The sort ran on the list and relinked its elements without this iterator, so the iterator is
  // set up afresh before it walks again.
  it.set_to_list(&list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    delete it.extract();
  }
  EXPECT_EQ(nullptr, list.last()) << "every element extracted";
  // A list emptied by extraction must take new elements like a new one. The second emptying goes
  // through clear(), to check that path as well.
  Fill<List, Elt>(&list, {2, 3});
  list.clear();
  EXPECT_EQ(nullptr, list.last()) << "cleared";
}

TEST_F(IntrusiveListTest, LastFollowsTheEndOfTheRingForBothKinds) {
  CheckLastThroughChanges<Item_LIST, Item>();
  CheckLastThroughChanges<Item2_LIST, Item2>();
}

TEST_F(IntrusiveListTest, ExtractingInAWalkVisitsEveryElementOnce) {
  Item_LIST list;
  Fill<Item_LIST, Item>(&list, {1, 2, 3, 4, 5, 6});
  Item_LIST evens;
  Item_IT evens_it(&evens);
  Item_IT it(&list);
  std::vector<int> visited;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    visited.push_back(it.data()->key);
    // 1 is taken along with the even keys so that the walk loses the element it started from. It
    // must still visit 2 to 6 once each and then end.
    if (it.data()->key % 2 == 0 || it.data()->key == 1) {
      // An element has a single link and can be in one list at a time, so it is extracted before
      // it is added to the other list. Ownership moves with it.
      evens_it.add_to_end(it.extract());
      EXPECT_TRUE(it.current_extracted());
    }
  }
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), visited);
  EXPECT_EQ((std::vector<int>{3, 5}), Keys(&list));
  EXPECT_EQ((std::vector<int>{1, 2, 4, 6}), Keys(&evens));
}

TEST_F(IntrusiveListTest, ExtractingEveryElementOfADoublyLinkedListEmptiesIt) {
  Item2_LIST list;
  Fill<Item2_LIST, Item2>(&list, {1, 2, 3});
  Item2_IT it(&list);
  int extracted = 0;
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    // The third extraction leaves an empty ring, and forward() and cycled_list() must still work
    // on it to end the loop. The count below shows that the walk did not stop early as the ring
    // shrank.
    delete it.extract();
    ++extracted;
  }
  EXPECT_EQ(3, extracted);
  EXPECT_TRUE(list.empty());
}

TEST_F(IntrusiveListTest, ReplacingTheOnlyElementInAWalkEnds) {
  Item_LIST list;
  Fill<Item_LIST, Item>(&list, {1});
  Item_IT it(&list);
  int steps = 0;
  // The limit of five steps turns a walk that does not end into a failed check on steps instead of
  // a hanging test.
  for (it.mark_cycle_pt(); !it.cycled_list() && steps < 5; it.forward(), ++steps) {
    int key = it.data()->key;
    delete it.extract();
    // The replacement takes the place of the element the walk started from, so the next step has
    // to count as a full round. The key goes from 1 to 11; a second round would make it 21.
    it.add_after_then_move(new Item(key + 10));
  }
  EXPECT_EQ(1, steps);
  EXPECT_EQ(std::vector<int>{11}, Keys(&list));
}

TEST_F(IntrusiveListTest, PositionQueriesAndMoves) {
  Item2_LIST list;
  Fill<Item2_LIST, Item2>(&list, {1, 2, 3, 4});
  Item2_IT it(&list);
  EXPECT_TRUE(it.at_first());
  EXPECT_FALSE(it.at_last());
  EXPECT_EQ(4, it.move_to_last()->key);
  EXPECT_TRUE(it.at_last());
  // data_relative() looks from the cursor without moving it. From 4, offset -1 is 3, offset 1
  // wraps round to 1, and offset -3 passes 3 and 2 to reach 1. The backward() below then still
  // starts from 4.
  EXPECT_EQ(3, it.data_relative(-1)->key);
  EXPECT_EQ(1, it.data_relative(1)->key);
  EXPECT_EQ(1, it.data_relative(-3)->key);
  EXPECT_EQ(3, it.backward()->key);
  EXPECT_EQ(1, it.move_to_first()->key);
  // Stepping back from the first element wraps round to the last.
  EXPECT_EQ(4, it.backward()->key);
  EXPECT_EQ(4, it.length());

  Item_LIST flist;
  Fill<Item_LIST, Item>(&flist, {1, 2, 3});
  Item_IT fit(&flist);
  // In a ring of three, one step back from the first element and two steps ahead reach the same
  // element, 3.
  EXPECT_EQ(3, fit.data_relative(-1)->key);
  EXPECT_EQ(3, fit.data_relative(2)->key);
  EXPECT_EQ(3, fit.move_to_last()->key);
  EXPECT_TRUE(fit.at_last());
  EXPECT_EQ(1, fit.forward()->key);
  EXPECT_TRUE(fit.at_first());
}

TEST_F(IntrusiveListTest, AddListAfterAndBeforeMoveEveryElement) {
  for (bool before : {false, true}) {
    Item2_LIST list;
    Fill<Item2_LIST, Item2>(&list, {1, 2, 3});
    Item2_LIST other;
    Fill<Item2_LIST, Item2>(&other, {7, 8});
    Item2_IT it(&list);
    it.forward();
    if (before) {
      // The added run goes in front of 2 in its own order, and the cursor moves to 7, unlike the
      // other direction, which leaves it on 2.
      it.add_list_before(&other);
      EXPECT_EQ(7, it.data()->key) << "cursor on the first inserted element";
      EXPECT_EQ((std::vector<int>{1, 7, 8, 2, 3}), Keys(&list));
      EXPECT_EQ((std::vector<int>{1, 7, 8, 2, 3}), KeysBackward(&list));
    } else {
      it.add_list_after(&other);
      EXPECT_EQ(2, it.data()->key);
      EXPECT_EQ((std::vector<int>{1, 2, 7, 8, 3}), Keys(&list));
      EXPECT_EQ((std::vector<int>{1, 2, 7, 8, 3}), KeysBackward(&list));
    }
    // The elements are moved and not copied. If the source kept them too, both lists would delete
    // them.
    EXPECT_TRUE(other.empty());
  }
  Item_LIST list;
  Fill<Item_LIST, Item>(&list, {1, 2});
  Item_LIST other;
  Fill<Item_LIST, Item>(&other, {7, 8});
  Item_IT it(&list);
  it.move_to_last();
  // Added behind the last element, the run also moves the end of the list from 2 to 8. The
  // add_to_end() below lands behind 8 only if that was recorded.
  it.add_list_after(&other);
  EXPECT_EQ((std::vector<int>{1, 2, 7, 8}), Keys(&list));
  it.add_to_end(new Item(9));
  EXPECT_EQ((std::vector<int>{1, 2, 7, 8, 9}), Keys(&list));
  Item_LIST empty_target;
  Item_IT eit(&empty_target);
  // An empty target has no element to insert before. The cursor then stands on the first element
  // moved in, and all five change owner.
  eit.add_list_before(&list);
  EXPECT_EQ(1, eit.data()->key);
  EXPECT_EQ(5, empty_target.length());
}

TEST_F(IntrusiveListTest, SortOrdersByComparatorAndKeepsEveryElement) {
  Item_LIST list;
  // Nineteen keys with many repeats. Fill numbers them 0 to 18, which are the indexes used in seen
  // below.
  Fill<Item_LIST, Item>(&list, {5, 3, 5, 1, 3, 5, 0, 2, 5, 3, 1, 4, 4, 5, 0, 2, 3, 1, 5});
  list.sort(CompareKeys);
  EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 5, 5, 5, 5}),
            Keys(&list));
  // Every original element is still there once.
  std::vector<bool> seen(19, false);
  Item_IT it(&list);
  for (it.mark_cycle_pt(); !it.cycled_list(); it.forward()) {
    // The sorted keys alone would not reveal one element lost and an equal one met twice, but the
    // ids do.
    EXPECT_FALSE(seen[it.data()->id]);
    seen[it.data()->id] = true;
  }

  Item2_LIST list2;
  Fill<Item2_LIST, Item2>(&list2, {3, 1, 2, 2});
  Item2_IT it2(&list2);
  // This sort is called through an iterator, which must stand on the new first element afterwards
  // and not on the one it had before.
  it2.sort(CompareKeys2);
  EXPECT_EQ(1, it2.data()->key) << "iterator sort moves to the first element";
  EXPECT_EQ((std::vector<int>{1, 2, 2, 3}), Keys(&list2));
  EXPECT_EQ((std::vector<int>{1, 2, 2, 3}), KeysBackward(&list2));

  Item_LIST one;
  Fill<Item_LIST, Item>(&one, {42});
  one.sort(CompareKeys);
  EXPECT_TRUE(one.singleton());
  EXPECT_EQ(std::vector<int>{42}, Keys(&one));
}

TEST_F(IntrusiveListTest, AddSortedRefusesEqualKeysWhenUnique) {
  Item_LIST list;
  // The return value tells whether the list took the element. The four keys 5, 1, 9 and 3 cover an
  // empty list, the front, the end and the middle.
  EXPECT_TRUE(list.add_sorted(CompareKeys, true, new Item(5, 0)));
  EXPECT_TRUE(list.add_sorted(CompareKeys, true, new Item(1, 1)));
  EXPECT_TRUE(list.add_sorted(CompareKeys, true, new Item(9, 2)));
  EXPECT_TRUE(list.add_sorted(CompareKeys, true, new Item(3, 3)));
  auto *duplicate = new Item(5, 4);
  // A refused element stays the property of the caller, which is why it can be offered again below
  // and is then deleted by hand.
  EXPECT_FALSE(list.add_sorted(CompareKeys, true, duplicate));
  // Returns the element that holds this key in the list: id 0 is the first 5, while the refused
  // one has id 4.
  Item *found = list.add_sorted_and_find(CompareKeys, true, duplicate);
  EXPECT_EQ(0, found->id) << "the element already there is returned";
  delete duplicate;
  // The same refusal at the end of the list, where no greater key follows the equal one.
  auto *last_duplicate = new Item(9, 5);
  EXPECT_FALSE(list.add_sorted(CompareKeys, true, last_duplicate));
  delete last_duplicate;
  EXPECT_EQ((std::vector<int>{1, 3, 5, 9}), Keys(&list));

  // Without unique an equal key goes after the equal ones.
  EXPECT_TRUE(list.add_sorted(CompareKeys, false, new Item(5, 6)));
  Item_IT it(&list);
  // The order is now 1, 3, 5, 5, 9, so two steps lead to the first 5. The ids then show which of
  // the two equal keys came in first.
  it.forward();
  it.forward();
  EXPECT_EQ(0, it.data()->id);
  EXPECT_EQ(6, it.forward()->id);

  Item2_LIST list2;
  for (int key : {4, 2, 6, 2}) {
    list2.add_sorted(CompareKeys2, false, new Item2(key));
  }
  auto *dup2 = new Item2(6);
  EXPECT_FALSE(list2.add_sorted(CompareKeys2, true, dup2));
  delete dup2;
  EXPECT_EQ((std::vector<int>{2, 2, 4, 6}), Keys(&list2));
  EXPECT_EQ((std::vector<int>{2, 2, 4, 6}), KeysBackward(&list2));
}

TEST_F(IntrusiveListTest, AssignToSublistMovesTheRunBetweenTwoIterators) {
  Item2_LIST list;
  Fill<Item2_LIST, Item2>(&list, {1, 2, 3, 4, 5});
  // start is moved to 2 and end to 4. Both of these elements belong to the run that is moved.
  Item2_IT start(&list);
  start.forward();
  Item2_IT end(&list);
  end.move_to_last();
  end.backward();
  Item2_LIST sub;
  sub.assign_to_sublist(&start, &end);
  EXPECT_EQ((std::vector<int>{2, 3, 4}), Keys(&sub));
  EXPECT_EQ((std::vector<int>{2, 3, 4}), KeysBackward(&sub));
  EXPECT_EQ((std::vector<int>{1, 5}), Keys(&list));
  EXPECT_EQ((std::vector<int>{1, 5}), KeysBackward(&list));
  // Both iterators stand on an extracted position and go on to 5.
  EXPECT_EQ(5, start.forward()->key);
  EXPECT_EQ(5, end.forward()->key);

  // A run that ends with the last element, then the whole list.
  Item_LIST flist;
  Fill<Item_LIST, Item>(&flist, {1, 2, 3});
  Item_IT fstart(&flist);
  fstart.forward();
  Item_IT fend(&flist);
  fend.move_to_last();
  Item_LIST fsub;
  fsub.assign_to_sublist(&fstart, &fend);
  EXPECT_EQ((std::vector<int>{2, 3}), Keys(&fsub));
  EXPECT_EQ(std::vector<int>{1}, Keys(&flist));
  Item_IT it(&flist);
  // Taking 2 and 3 away makes 1 the last element. Appending 4 checks that the list recorded this
  // and does not append behind an element that has left.
  it.add_to_end(new Item(4));
  EXPECT_EQ((std::vector<int>{1, 4}), Keys(&flist));

  Item_IT all_start(&fsub);
  Item_IT all_end(&fsub);
  all_end.move_to_last();
  Item_LIST whole;
  // The run is the whole ring, so the source must be left empty and not with a link to elements it
  // no longer owns.
  whole.assign_to_sublist(&all_start, &all_end);
  EXPECT_TRUE(fsub.empty());
  EXPECT_EQ((std::vector<int>{2, 3}), Keys(&whole));
}

TEST_F(IntrusiveListTest, DeepCopyAppendsCopiesInOrder) {
  Item_LIST list;
  Fill<Item_LIST, Item>(&list, {1, 2, 3});
  Item_LIST copy;
  // The function allocates each copy and the new list becomes its owner, so both lists can delete
  // their own elements at the end.
  copy.deep_copy(&list, [](const Item *e) { return new Item(*e); });
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Keys(&copy));
  Item_IT a(&list);
  Item_IT b(&copy);
  EXPECT_NE(a.data(), b.data());
  Item2_LIST list2;
  Fill<Item2_LIST, Item2>(&list2, {4, 5});
  Item2_LIST copy2;
  copy2.deep_copy(&list2, [](const Item2 *e) { return new Item2(*e); });
  EXPECT_EQ((std::vector<int>{4, 5}), KeysBackward(&copy2));
}

TEST_F(IntrusiveListTest, CopyingAnElementNeverCopiesItsLink) {
  Item_LIST list;
  Fill<Item_LIST, Item>(&list, {1, 2, 3});
  Item_IT it(&list);
  it.forward();
  // A copy of a listed element can go into another list.
  Item_LIST other;
  Item_IT other_it(&other);
  // The source is in a ring at this moment. If its link were copied, the new element would carry a
  // pointer into that ring.
  other_it.add_to_end(new Item(*it.data()));
  EXPECT_EQ(std::vector<int>{2}, Keys(&other));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Keys(&list));
  // Assigning to a listed element keeps the ring intact.
  Item outside(8);
  *it.data() = outside;
  EXPECT_EQ((std::vector<int>{1, 8, 3}), Keys(&list));
}

// The search for the end point goes round the ring of start and cannot meet the 4, which is in
// another ring. The expected result is an abort, so the function is called inside a death test.
void ExtractForwardSublistEndingOnAnotherList() {
  Item_LIST list;
  Fill<Item_LIST, Item>(&list, {1, 2, 3});
  Item_LIST elsewhere;
  Fill<Item_LIST, Item>(&elsewhere, {4});
  Item_IT start(&list);
  Item_IT end(&elsewhere);
  Item_LIST sub;
  sub.assign_to_sublist(&start, &end);
}

// The same mismatch for the doubly linked kind, which has an extraction of its own to check.
void ExtractSublistEndingOnAnotherList() {
  Item2_LIST list;
  Fill<Item2_LIST, Item2>(&list, {1, 2});
  Item2_LIST elsewhere;
  Fill<Item2_LIST, Item2>(&elsewhere, {4});
  Item2_IT start(&list);
  Item2_IT end(&elsewhere);
  Item2_LIST sub;
  sub.assign_to_sublist(&start, &end);
}

// Each statement runs in a child process, so the elements abandoned by the abort do not show in
// this process's live count, and the fixture is not needed.
TEST(IntrusiveListDeathTest, SublistEndOnAnotherListAborts) {
  EXPECT_DEATH(ExtractForwardSublistEndingOnAnotherList(),
               "Iterator.extract_sublist:Error:Can't find sublist end point in original list");
  EXPECT_DEATH(ExtractSublistEndingOnAnotherList(),
               "Iterator.extract_sublist:Error:Can't find sublist end point in original list");
}

} // namespace
} // namespace zorvangel
