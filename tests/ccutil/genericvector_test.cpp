// GenericVector growth and clear callback; PointerVector ownership.
#include "genericvector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvangel {
namespace {

TEST(GenericVectorTest, AppendingGrowsCapacityFromFourByDoubling) {
  GenericVector<int> v;
  EXPECT_EQ(0, v.size_reserved());
  struct Step {
    int appends;
    int capacity;
  };
  int done = 0;
  for (Step step : {Step{1, 4}, Step{4, 4}, Step{5, 8}, Step{8, 8}, Step{9, 16}, Step{17, 32}}) {
    while (done < step.appends) {
      EXPECT_EQ(done, v.push_back(done * 10));
      ++done;
    }
    EXPECT_EQ(step.capacity, v.size_reserved()) << "after " << step.appends << " appends";
  }
  ASSERT_EQ(17, v.size());
  for (int i = 0; i < v.size(); ++i) {
    EXPECT_EQ(i * 10, v[i]);
  }
}

TEST(GenericVectorTest, ReserveRaisesSmallRequestsAndIgnoresNonPositiveOnes) {
  struct Case {
    int request;
    int capacity;
  };
  for (Case c : {Case{2, 4}, Case{0, 0}, Case{-1, 0}, Case{4, 4}, Case{7, 7}}) {
    GenericVector<int> v;
    v.reserve(c.request);
    EXPECT_EQ(c.capacity, v.size_reserved()) << "reserve(" << c.request << ")";
    EXPECT_EQ(0, v.size());
  }
  GenericVector<std::string> s;
  s.push_back("a");
  s.push_back("b");
  s.reserve(3); // not above the capacity: nothing
  EXPECT_EQ(4, s.size_reserved());
  s.reserve(10);
  EXPECT_EQ(10, s.size_reserved());
  EXPECT_EQ("a", s[0]);
  EXPECT_EQ("b", s[1]);
}

TEST(GenericVectorTest, ClearCallsTheCallbackOncePerElementInUse) {
  std::vector<int> seen;
  GenericVector<int> v;
  v.set_clear_callback([&seen](int x) { seen.push_back(x); });
  for (int i = 1; i <= 5; ++i) {
    v.push_back(i);
  }
  ASSERT_EQ(8, v.size_reserved());
  v.clear();
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), seen);
  EXPECT_EQ(0, v.size());
  EXPECT_EQ(0, v.size_reserved());
  // The callback was reset by clear.
  v.push_back(9);
  v.clear();
  EXPECT_EQ(5u, seen.size());

  int destroyed_calls = 0;
  {
    GenericVector<int> w;
    w.set_clear_callback([&destroyed_calls](int) { ++destroyed_calls; });
    w.push_back(1);
    w.push_back(2);
  }
  EXPECT_EQ(2, destroyed_calls) << "the destructor clears";
}

TEST(GenericVectorTest, CopiesTakeTheSourceCountAsCapacity) {
  GenericVector<int> source;
  for (int i = 0; i < 6; ++i) {
    source.push_back(i);
  }
  GenericVector<int> copy(source);
  EXPECT_EQ(6, copy.size());
  EXPECT_EQ(6, copy.size_reserved());
  EXPECT_EQ(5, copy.back());
  GenericVector<int> small;
  small.push_back(1);
  EXPECT_EQ(4, GenericVector<int>(small).size_reserved());
  GenericVector<int> empty;
  GenericVector<int> empty_copy(empty);
  EXPECT_EQ(0, empty_copy.size_reserved());
  copy = small;
  EXPECT_EQ(1, copy.size());
  copy += copy;
  EXPECT_EQ(2, copy.size()) << "appending a vector to itself doubles it once";
}

TEST(GenericVectorTest, EditingOperations) {
  GenericVector<int> v(3, 7);
  EXPECT_EQ(3, v.size());
  EXPECT_EQ(7, v[2]);
  v.insert(1, 0);
  v.insert(9, 4);
  v.set(5, 2);
  EXPECT_EQ((std::vector<int>{1, 7, 5, 7, 9}), std::vector<int>(&v[0], &v[0] + v.size()));
  EXPECT_EQ(2, v.get_index(5));
  EXPECT_EQ(-1, v.get_index(42));
  EXPECT_TRUE(v.contains(9));
  v.remove(0);
  EXPECT_EQ(7, v[0]);
  EXPECT_EQ(9, v.pop_back());
  v.truncate(1);
  EXPECT_EQ(1, v.size());
  v.truncate(5);
  EXPECT_EQ(1, v.size());
  v.init_to_size(6, 2);
  EXPECT_EQ(6, v.size());
  EXPECT_EQ(2, v[5]);
  GenericVector<int> other;
  other.move(&v);
  EXPECT_EQ(6, other.size());
  EXPECT_EQ(0, v.size());
  EXPECT_EQ(0, v.size_reserved());
}

TEST(GenericVectorDeathTest, IndexOutsideTheElementsInUseAborts) {
  GenericVector<int> v;
  v.push_back(1);
  EXPECT_DEATH(v[1], "Assert failed");
  EXPECT_DEATH(v[-1], "Assert failed");
}

// Counts live instances to catch leaks, double deletes and shallow copies.
struct Tracked {
  explicit Tracked(int v) : value(v) { ++live; }
  Tracked(const Tracked &other) : value(other.value) { ++live; }
  ~Tracked() { --live; }
  int value;
  static int live;
};
int Tracked::live = 0;

TEST(PointerVectorTest, DeepCopyGivesNewEqualObjects) {
  Tracked::live = 0;
  {
    PointerVector<Tracked> original;
    for (int i = 1; i <= 3; ++i) {
      original.push_back(new Tracked(i));
    }
    {
      PointerVector<Tracked> copy(original);
      EXPECT_EQ(6, Tracked::live);
      EXPECT_EQ(4, copy.size_reserved());
      for (int i = 0; i < 3; ++i) {
        EXPECT_NE(original[i], copy[i]);
        EXPECT_EQ(original[i]->value, copy[i]->value);
      }
    }
    EXPECT_EQ(3, Tracked::live) << "deleting the copy leaves the originals";
    EXPECT_EQ(2, original[1]->value);
    PointerVector<Tracked> empty;
    PointerVector<Tracked> empty_copy(empty);
    EXPECT_EQ(0, empty_copy.size_reserved());
  }
  EXPECT_EQ(0, Tracked::live);
}

TEST(PointerVectorTest, DroppedElementsAreDeletedAndPoppedOnesHandedOver) {
  Tracked::live = 0;
  {
    PointerVector<Tracked> v;
    for (int i = 0; i < 6; ++i) {
      v.push_back(new Tracked(i));
    }
    v.push_back(nullptr);
    v.remove(0);
    EXPECT_EQ(5, Tracked::live);
    EXPECT_EQ(nullptr, v.pop_back());
    Tracked *mine = v.pop_back();
    EXPECT_EQ(5, mine->value);
    delete mine;
    v.truncate(2);
    EXPECT_EQ(2, Tracked::live);
    Tracked *taken = v[1];
    v[1] = nullptr; // taken out by hand: no longer owned
    delete taken;
    EXPECT_EQ(1, Tracked::live);
    PointerVector<Tracked> other;
    other.push_back(new Tracked(8));
    other.move(&v);
    EXPECT_EQ(2, other.size());
    v.truncate(0);
    other.clear();
    EXPECT_EQ(0, other.size_reserved());
  }
  EXPECT_EQ(0, Tracked::live);
}

} // namespace
} // namespace zorvangel
