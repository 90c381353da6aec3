// GenericVector growth and clear callback; PointerVector ownership.
#include "genericvector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "serialis.h"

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

namespace zorvangel {
namespace {

// What a FILE* writer produced, as bytes.
class FileBytes {
 public:
  FileBytes() : fp_(tmpfile()) {}
  ~FileBytes() { fclose(fp_); }
  FILE *fp() { return fp_; }
  std::vector<char> bytes() {
    fflush(fp_);
    long size = ftell(fp_);
    std::vector<char> result(size);
    rewind(fp_);
    EXPECT_EQ(static_cast<size_t>(size), fread(result.data(), 1, size, fp_));
    return result;
  }

 private:
  FILE *fp_;
};

template <typename V>
void Put(std::vector<char> *bytes, V value) {
  const char *p = reinterpret_cast<const char *>(&value);
  bytes->insert(bytes->end(), p, p + sizeof(value));
}

std::vector<char> Ints(std::initializer_list<int32_t> values) {
  std::vector<char> bytes;
  for (int32_t v : values) {
    Put(&bytes, v);
  }
  return bytes;
}

TEST(GenericVectorSerialTest, RawFormRoundTripsCapacityCountAndElements) {
  GenericVector<int32_t> v;
  for (int32_t x : {3, 1, 4, 1, 5}) {
    v.push_back(x);
  }
  FileBytes file;
  ASSERT_TRUE(v.write(file.fp(), nullptr));
  std::vector<char> bytes = file.bytes();
  EXPECT_EQ(Ints({8, 5, 3, 1, 4, 1, 5}), bytes);

  TFile in;
  ASSERT_TRUE(in.Open(bytes.data(), bytes.size()));
  GenericVector<int32_t> back;
  ASSERT_TRUE(back.read(&in, nullptr));
  EXPECT_EQ(8, back.size_reserved());
  ASSERT_EQ(5, back.size());
  EXPECT_EQ(4, back[2]);
  EXPECT_EQ(5, back[4]);
}

bool WriteString(FILE *f, const std::string &s) {
  int32_t length = static_cast<int32_t>(s.size());
  return fwrite(&length, sizeof(length), 1, f) == 1 && fwrite(s.data(), 1, s.size(), f) == s.size();
}

bool ReadString(TFile *f, std::string *s) {
  return f->DeSerialize(*s);
}

TEST(GenericVectorSerialTest, CallbackFormCallsTheReaderPerElementAndStopsAtARejection) {
  GenericVector<std::string> v;
  for (const char *s : {"alpha", "be", "", "gamma"}) {
    v.push_back(s);
  }
  FileBytes file;
  ASSERT_TRUE(v.write(file.fp(), WriteString));
  std::vector<char> bytes = file.bytes();
  TFile in;
  ASSERT_TRUE(in.Open(bytes.data(), bytes.size()));
  GenericVector<std::string> back;
  ASSERT_TRUE(back.read(&in, ReadString));
  ASSERT_EQ(4, back.size());
  EXPECT_EQ("alpha", back[0]);
  EXPECT_EQ("", back[2]);
  EXPECT_EQ("gamma", back[3]);

  int calls = 0;
  TFile again;
  ASSERT_TRUE(again.Open(bytes.data(), bytes.size()));
  GenericVector<std::string> partial;
  EXPECT_FALSE(partial.read(
      &again, [&calls](TFile *f, std::string *s) { return ++calls < 2 && f->DeSerialize(*s); }));
  EXPECT_EQ(2, calls);

  int writes = 0;
  FileBytes rejected;
  EXPECT_FALSE(
      v.write(rejected.fp(), [&writes](FILE *, const std::string &) { return ++writes < 3; }));
  EXPECT_EQ(3, writes);
}

struct DamagedVector {
  const char *name;
  std::vector<char> bytes;
  const char *message;
};

class GenericVectorDamagedTest : public ::testing::TestWithParam<DamagedVector> {};

TEST_P(GenericVectorDamagedTest, FailsWithAMessageAndStaysInBounds) {
  const DamagedVector &c = GetParam();
  TFile in;
  ASSERT_TRUE(in.Open(c.bytes.data(), c.bytes.size()));
  GenericVector<int32_t> v;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(v.read(&in, nullptr));
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, printed.find(c.message)) << printed;
  EXPECT_LE(v.size(), v.size_reserved());
  // Whatever was kept is readable.
  for (int i = 0; i < v.size(); ++i) {
    EXPECT_EQ(i + 1, v[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, GenericVectorDamagedTest,
    ::testing::Values(
        // The count must not run past the reserved array.
        DamagedVector{"CountAboveCapacity", Ints({4, 6, 1, 2, 3, 4, 5, 6}), "out of range"},
        DamagedVector{"NegativeCount", Ints({4, -1}), "out of range"},
        DamagedVector{"NegativeCapacity", Ints({-4, 0}), "out of range"},
        DamagedVector{"CapacityAboveTheLimit", Ints({50000001, 0}), "out of range"},
        DamagedVector{"FewerElementsThanCounted", Ints({8, 5, 1, 2, 3}), "cut short: 3 of 5"}),
    [](const ::testing::TestParamInfo<DamagedVector> &info) {
      return std::string(info.param.name);
    });

// An element type with its own stored form: one int32.
struct Record {
  int32_t value = -7;
  bool Serialize(FILE *fp) const { return fwrite(&value, sizeof(value), 1, fp) == 1; }
  bool DeSerialize(TFile *fp) { return fp->FReadEndian(&value, sizeof(value), 1) == 1; }
};

TEST(GenericVectorSerialTest, ClassesRoundTripThroughTheirOwnStoredForm) {
  GenericVector<Record> v;
  for (int32_t x : {10, 20, 30}) {
    Record r;
    r.value = x;
    v.push_back(r);
  }
  FileBytes file;
  ASSERT_TRUE(v.SerializeClasses(file.fp()));
  std::vector<char> bytes = file.bytes();
  EXPECT_EQ(Ints({3, 10, 20, 30}), bytes);
  TFile in;
  ASSERT_TRUE(in.Open(bytes.data(), bytes.size()));
  GenericVector<Record> back;
  ASSERT_TRUE(back.DeSerializeClasses(&in));
  ASSERT_EQ(3, back.size());
  EXPECT_EQ(4, back.size_reserved());
  EXPECT_EQ(30, back[2].value);
}

TEST(GenericVectorSerialTest, DeSerializeClassesCountEdgeCases) {
  for (int32_t count : {0, -5}) {
    std::vector<char> bytes = Ints({count});
    TFile in;
    ASSERT_TRUE(in.Open(bytes.data(), bytes.size()));
    GenericVector<Record> v;
    v.push_back(Record());
    EXPECT_TRUE(v.DeSerializeClasses(&in)) << count;
    EXPECT_TRUE(v.empty());
  }
  // A count near the limit with the data of two elements: fails after them
  // without reserving the counted room.
  std::vector<char> bytes = Ints({40000000, 1, 2});
  TFile in;
  ASSERT_TRUE(in.Open(bytes.data(), bytes.size()));
  GenericVector<Record> v;
  EXPECT_FALSE(v.DeSerializeClasses(&in));
  EXPECT_LE(v.size_reserved(), 1024);
  ASSERT_GE(v.size(), 2);
  EXPECT_EQ(2, v[1].value);

  std::vector<char> over = Ints({50000001, 1});
  TFile in_over;
  ASSERT_TRUE(in_over.Open(over.data(), over.size()));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(v.DeSerializeClasses(&in_over));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("exceeds the limit"));
}

} // namespace
} // namespace zorvangel
