// Dense 2-D arrays: layout, storage reuse, padding, element-wise arithmetic
// and a derived index.
#include "generic2darray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "serialis.h"

namespace zorvangel {
namespace {

TEST(Generic2dArrayTest, CellsLieAlongTheSecondIndex) {
  GENERIC_2D_ARRAY<int> a(3, 4, -1);
  EXPECT_EQ(6, a.index(1, 2));
  EXPECT_EQ(12, a.num_elements());
  EXPECT_EQ(3, a.dim1());
  EXPECT_EQ(4, a.dim2());
  EXPECT_EQ(-1, a.get(2, 3));
  a.put(1, 2, 42);
  EXPECT_EQ(42, a(1, 2));
  EXPECT_EQ(42, a[1][2]);
  EXPECT_EQ(&a[1][0] + 4, &a[2][0]);
}

TEST(Generic2dArrayTest, ResizeReusesLargeEnoughStorageAndRefills) {
  GENERIC_2D_ARRAY<int> a(4, 4, 0);
  int *storage = a[0];
  a(0, 0) = 5;
  a.Resize(2, 3, 9);
  EXPECT_EQ(storage, a[0]) << "six cells fit in the sixteen allocated";
  EXPECT_EQ(9, a(0, 0));
  EXPECT_EQ(9, a.empty_value());
  a.Resize(5, 5, 1);
  EXPECT_EQ(25, a.num_elements());
  EXPECT_EQ(1, a(4, 4));
}

TEST(Generic2dArrayTest, ResizeNoInitKeepsCellsAndFillsThePadding) {
  GENERIC_2D_ARRAY<int8_t> a(2, 3, 0);
  a(1, 2) = 7;
  int8_t *storage = a[0];
  a.ResizeNoInit(3, 2);
  EXPECT_EQ(storage, a[0]);
  EXPECT_EQ(7, a[0][5]) << "contents stay when the storage is kept";
  a(0, 0) = 3;
  a.ResizeNoInit(2, 3, 10); // 16 cells: reallocated
  const int8_t *cells = a[0];
  for (int i = 6; i < 16; ++i) {
    EXPECT_EQ(0, cells[i]) << "padding cell " << i;
  }
  a.ResizeNoInit(1, 1);
  EXPECT_EQ(1, a.num_elements());
}

TEST(Generic2dArrayTest, AssignmentCopiesDimensionsAndCellsButNotTheFillValue) {
  GENERIC_2D_ARRAY<float> a(2, 2, 1.5f);
  a(1, 1) = 4.0f;
  GENERIC_2D_ARRAY<float> b(1, 1, 0.0f);
  b = a;
  EXPECT_EQ(2, b.dim1());
  EXPECT_EQ(4.0f, b(1, 1));
  EXPECT_EQ(0.0f, b.empty_value());
  GENERIC_2D_ARRAY<float> c(a);
  EXPECT_EQ(1.5f, c.empty_value());
  EXPECT_EQ(4.0f, c(1, 1));
  c(0, 0) = 8.0f;
  EXPECT_EQ(1.5f, a(0, 0)) << "copies are deep";
}

TEST(Generic2dArrayTest, ElementWiseArithmetic) {
  GENERIC_2D_ARRAY<double> a(2, 3, 1.0);
  GENERIC_2D_ARRAY<double> b(2, 3, 0.5);
  b(1, 2) = -4.0;
  a += b;
  EXPECT_EQ(1.5, a(0, 0));
  EXPECT_EQ(-3.0, a(1, 2));
  a -= b;
  EXPECT_EQ(1.0, a(0, 0));
  EXPECT_EQ(1.0, a(1, 2));
  a *= 3.0;
  EXPECT_EQ(3.0, a(1, 1));
  EXPECT_EQ(4.0, b.MaxAbs());
  b(0, 0) = 4.5;
  EXPECT_EQ(4.5, b.MaxAbs());
  GENERIC_2D_ARRAY<double> empty;
  empty.Resize(0, 0, 2.5);
  EXPECT_EQ(2.5, empty.MaxAbs());
}

TEST(Generic2dArrayTest, SameSecondDimensionAddsOverTheSmallerCellCount) {
  GENERIC_2D_ARRAY<int> a(3, 2, 1);
  GENERIC_2D_ARRAY<int> b(1, 2, 10);
  a += b;
  EXPECT_EQ(11, a(0, 1));
  EXPECT_EQ(1, a(1, 0));
  b += a; // the larger addend: only b's two cells change
  EXPECT_EQ(21, b(0, 1));
}

TEST(Generic2dArrayTest, OtherShapesCombineOnlyTheCellsBothArraysHave) {
  GENERIC_2D_ARRAY<int> a(3, 3, 1);
  GENERIC_2D_ARRAY<int> b(2, 4, 10);
  a += b; // b has no third column and a no fourth row
  EXPECT_EQ(11, a(1, 2));
  EXPECT_EQ(1, a(2, 0));
  a -= b;
  EXPECT_EQ(1, a(1, 2));
  b += a;
  EXPECT_EQ(11, b(1, 2));
  EXPECT_EQ(10, b(1, 3));
}

// A band layout like the ratings matrix: cell (c, r) at c * band + r - c.
class Band : public GENERIC_2D_ARRAY<int> {
 public:
  Band(int dim, int band) : GENERIC_2D_ARRAY<int>(dim, band, 0) {}
  int index(int column, int row) const override { return column * dim2_ + row - column; }
};

TEST(Generic2dArrayTest, CellAccessGoesThroughTheDerivedIndex) {
  Band band(4, 2);
  GENERIC_2D_ARRAY<int> &base = band;
  base.put(2, 3, 5);
  EXPECT_EQ(5, base.get(2, 3));
  EXPECT_EQ(5, base[2][1]);
  EXPECT_EQ(8, base.num_elements());
}

} // namespace
} // namespace zorvangel

namespace zorvangel {
namespace {

// Appends a value's bytes in the machine's order.
template <typename V>
void Put(std::vector<char> *bytes, V value) {
  const char *p = reinterpret_cast<const char *>(&value);
  bytes->insert(bytes->end(), p, p + sizeof(value));
}

std::vector<char> Stored(int32_t dim1, int32_t dim2, int32_t empty, int32_t cells) {
  std::vector<char> bytes;
  Put(&bytes, dim1);
  Put(&bytes, dim2);
  Put(&bytes, empty);
  for (int32_t i = 0; i < cells; ++i) {
    Put(&bytes, i);
  }
  return bytes;
}

TEST(Generic2dArraySerialTest, RoundTripsDimensionsFillValueAndCells) {
  GENERIC_2D_ARRAY<int32_t> a(2, 3, 0);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      a(i, j) = 10 * i + j;
    }
  }
  std::vector<char> bytes;
  TFile out;
  out.OpenWrite(&bytes);
  ASSERT_TRUE(a.Serialize(&out));
  // dim1, dim2, the fill value, then column 0 rows 0..2 and column 1.
  std::vector<char> expected;
  for (int32_t v : {2, 3, 0, 0, 1, 2, 10, 11, 12}) {
    Put(&expected, v);
  }
  EXPECT_EQ(expected, bytes);

  TFile in;
  ASSERT_TRUE(in.Open(bytes.data(), bytes.size()));
  GENERIC_2D_ARRAY<int32_t> b;
  ASSERT_TRUE(b.DeSerialize(&in));
  EXPECT_EQ(2, b.dim1());
  EXPECT_EQ(3, b.dim2());
  EXPECT_EQ(6, b.num_elements());
  EXPECT_EQ(12, b(1, 2));
  EXPECT_EQ(0, b.empty_value());

  GENERIC_2D_ARRAY<double> d(1, 2, -0.5);
  d(0, 1) = 3.25;
  std::vector<char> dbytes;
  TFile dout;
  dout.OpenWrite(&dbytes);
  ASSERT_TRUE(d.Serialize(&dout));
  TFile din;
  ASSERT_TRUE(din.Open(dbytes.data(), dbytes.size()));
  GENERIC_2D_ARRAY<double> e;
  ASSERT_TRUE(e.DeSerialize(&din));
  EXPECT_EQ(-0.5, e.empty_value());
  EXPECT_EQ(3.25, e(0, 1));
}

TEST(Generic2dArraySerialTest, ForeignByteOrderIsSwappedOnRead) {
  std::vector<char> bytes = Stored(1, 2, 7, 2);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
  }
  TFile in;
  ASSERT_TRUE(in.Open(bytes.data(), bytes.size()));
  in.set_swap(true);
  GENERIC_2D_ARRAY<int32_t> a;
  ASSERT_TRUE(a.DeSerialize(&in));
  EXPECT_EQ(2, a.dim2());
  EXPECT_EQ(7, a.empty_value());
  EXPECT_EQ(1, a(0, 1));
}

// A damaged header or body fails the read with one message and leaves the
// array as it was, without allocating what the header claims.
struct DamagedCase {
  const char *name;
  std::vector<char> bytes;
  const char *message;
};

class Generic2dArrayDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(Generic2dArrayDamagedTest, FailsWithAMessage) {
  const DamagedCase &c = GetParam();
  TFile in;
  ASSERT_TRUE(in.Open(c.bytes.data(), c.bytes.size()));
  GENERIC_2D_ARRAY<int32_t> a(1, 1, 5);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(a.DeSerialize(&in));
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, printed.find(c.message)) << printed;
  EXPECT_EQ(1, a.dim1());
  EXPECT_EQ(5, a(0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, Generic2dArrayDamagedTest,
    ::testing::Values(
        DamagedCase{"Dim1Above65535", Stored(65536, 1, 0, 1), "out of range"},
        DamagedCase{"Dim2Above65535", Stored(1, 65536, 0, 1), "out of range"},
        DamagedCase{"NegativeDim", Stored(-1, 2, 0, 0), "out of range"},
        // 65535 x 65535 overflows 32 bits; refused before anything is read.
        DamagedCase{"ProductOverflows32Bits", Stored(65535, 65535, 0, 4), "exceeds the limit"},
        DamagedCase{"JustAboveTheCellLimit", Stored(7072, 7072, 0, 0), "exceeds the limit"},
        // Within the limit but far more than the data holds.
        DamagedCase{"MoreCellsThanBytes", Stored(7000, 7000, 0, 3), "cut short"},
        DamagedCase{"OneCellShort", Stored(2, 3, 0, 5), "cut short: 5 of 6"}),
    [](const ::testing::TestParamInfo<DamagedCase> &info) { return std::string(info.param.name); });

TEST(Generic2dArraySerialTest, ShortHeaderFailsQuietly) {
  std::vector<char> bytes = Stored(2, 3, 0, 0);
  bytes.resize(6);
  TFile in;
  ASSERT_TRUE(in.Open(bytes.data(), bytes.size()));
  GENERIC_2D_ARRAY<int32_t> a;
  EXPECT_FALSE(a.DeSerialize(&in));
  EXPECT_EQ(0, a.num_elements());
}

} // namespace
} // namespace zorvangel
