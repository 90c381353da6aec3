/*
 * Checks the bit vector's lookup tables, bit walking, word-wise operators and stored form against
 * hand-written positions and bytes. Most tests build a vector with Make from a list of positions
 * and read it back through SetBits, so a comparison covers both the stored bits and the walk. The
 * sizes are chosen around 32-bit word boundaries, such as 33 or 40, where the last word is only
 * partly used. The file tests pass raw bytes through temporary files and check that a failed load
 * leaves the vector unchanged.
 */
#include "bitvector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zorvangel {
namespace {

// Starts from -1 so that bit 0 can be found, then feeds each hit back in as the place to search
// after. A negative result ends the walk, so the list comes out in ascending order and is empty
// for a vector with no set bits.
std::vector<int> SetBits(const BitVector &v) {
  std::vector<int> bits;
  for (int b = v.NextSetBit(-1); b >= 0; b = v.NextSetBit(b)) {
    bits.push_back(b);
  }
  return bits;
}

BitVector Make(int size, const std::vector<int> &bits) {
  BitVector v(size);
  for (int b : bits) {
    v.SetBit(b);
  }
  return v;
}

// A temporary file holding the given bytes, positioned at its start.
FILE *FileWith(const std::vector<uint8_t> &bytes) {
  FILE *fp = tmpfile();
  // The data pointer of an empty vector may be null, so nothing is written for it and the file
  // stays empty.
  if (!bytes.empty()) {
    fwrite(bytes.data(), 1, bytes.size(), fp);
  }
  rewind(fp);
  return fp;
}

TEST(BitVectorTest, Tables) {
  EXPECT_EQ(BitVector::hamming_table_[0], 0);
  // 0xb5 is 10110101 in binary, which has five ones. 0x28 is 00101000: its lowest one is bit 3,
  // and clearing that leaves 0x20. A zero byte has no lowest bit, and its index entry is 255.
  EXPECT_EQ(BitVector::hamming_table_[0xb5], 5);
  EXPECT_EQ(BitVector::hamming_table_[0xff], 8);
  EXPECT_EQ(BitVector::lsb_index_[0], 255);
  EXPECT_EQ(BitVector::lsb_index_[0x28], 3);
  EXPECT_EQ(BitVector::lsb_index_[0x80], 7);
  EXPECT_EQ(BitVector::lsb_eroded_[0], 0);
  EXPECT_EQ(BitVector::lsb_eroded_[0x28], 0x20);
}

TEST(BitVectorTest, InitAndSingleBits) {
  BitVector v;
  // 33 bits need two 32-bit words, the second holding only bit 32; 70 bits further down need
  // three.
  v.Init(33);
  EXPECT_EQ(v.size(), 33);
  EXPECT_EQ(v.WordLength(), 2);
  EXPECT_EQ(v.NumSetBits(), 0);
  EXPECT_EQ(v.NextSetBit(-1), -1);
  v.SetBit(32);
  v.SetValue(5, true);
  EXPECT_TRUE(v[32]);
  EXPECT_TRUE(v.At(5));
  v.SetValue(5, false);
  EXPECT_FALSE(v[5]);
  v.ResetBit(32);
  EXPECT_EQ(v.NumSetBits(), 0);

  // Alloc keeps the words it keeps; Init clears them.
  v.SetBit(3);
  v.Alloc(70);
  EXPECT_TRUE(v[3]);
  EXPECT_EQ(v.WordLength(), 3);
  v.Init(70);
  EXPECT_FALSE(v[3]);
}

TEST(BitVectorTest, NextSetBitWalksAcrossBytesAndWords) {
  // Bits 31 and 32 lie on either side of the word boundary, and 40 is in the second byte of the
  // second word.
  BitVector v = Make(64, {0, 31, 32, 40});
  EXPECT_EQ(v.NextSetBit(-1), 0);
  EXPECT_EQ(v.NextSetBit(0), 31);
  EXPECT_EQ(v.NextSetBit(31), 32);
  EXPECT_EQ(v.NextSetBit(32), 40);
  EXPECT_EQ(v.NextSetBit(40), -1);
  // Searching after the last position must report the end, not look for a third word.
  EXPECT_EQ(v.NextSetBit(63), -1);
  EXPECT_EQ(v.NumSetBits(), 4);

  // Several bits in one byte, and a run of empty words.
  BitVector sparse = Make(300, {9, 10, 13, 299});
  // Bits 9, 10 and 13 share the second byte. Bit 299 is in word 9, since 9 * 32 = 288, so the walk
  // has to pass eight empty words.
  EXPECT_EQ(SetBits(sparse), (std::vector<int>{9, 10, 13, 299}));
  EXPECT_EQ(sparse.NextSetBit(9), 10);
  EXPECT_EQ(sparse.NextSetBit(11), 13);
  EXPECT_EQ(sparse.NextSetBit(299), -1);
}

TEST(BitVectorTest, SetAllTrueStaysWithinTheSize) {
  // 40 bits take two words, or 64 stored bits; the 24 spare ones must not be counted or walked.
  BitVector v(40);
  v.SetAllTrue();
  EXPECT_EQ(v.NumSetBits(), 40);
  EXPECT_EQ(v.NextSetBit(38), 39);
  EXPECT_EQ(v.NextSetBit(39), -1);
  v.SetAllFalse();
  EXPECT_EQ(v.NumSetBits(), 0);
}

TEST(BitVectorTest, WordWiseOperations) {
  BitVector a = Make(40, {1, 2, 35});
  BitVector b = Make(10, {2, 3});
  BitVector anded = a;
  anded &= b;
  // Only the first word's AND; the second word is cleared.
  EXPECT_EQ(SetBits(anded), (std::vector<int>{2}));
  BitVector ored = a;
  // Unlike AND, OR and XOR leave alone the words that the shorter operand does not have, so bit 35
  // survives in both results. Bit 2 is set in both operands and cancels under XOR.
  ored |= b;
  EXPECT_EQ(SetBits(ored), (std::vector<int>{1, 2, 3, 35}));
  BitVector xored = a;
  xored ^= b;
  EXPECT_EQ(SetBits(xored), (std::vector<int>{1, 3, 35}));

  BitVector from = Make(64, {0, 5, 20, 40, 63});
  BitVector sub = Make(16, {5, 6});
  BitVector diff;
  // The result takes the size of the first argument. Bit 5 is removed, bit 6 has nothing to
  // remove, and the bits beyond the 16 of sub are carried over.
  diff.SetSubtract(from, sub);
  EXPECT_EQ(diff.size(), 64);
  EXPECT_EQ(SetBits(diff), (std::vector<int>{0, 20, 40, 63}));
  // The result may be one of the arguments.
  sub.SetSubtract(from, sub);
  EXPECT_EQ(sub.size(), 64);
  EXPECT_EQ(SetBits(sub), (std::vector<int>{0, 20, 40, 63}));
  from.SetSubtract(from, Make(64, {63}));
  EXPECT_EQ(SetBits(from), (std::vector<int>{0, 5, 20, 40}));
}

TEST(BitVectorTest, StoredFormRoundTripAndSwap) {
  BitVector v = Make(33, {0, 9, 32});
  FILE *fp = tmpfile();
  ASSERT_TRUE(v.Serialize(fp));
  // Four bytes for the size and four for each of the two words.
  EXPECT_EQ(ftell(fp), 12);
  rewind(fp);
  std::vector<uint8_t> bytes(12);
  ASSERT_EQ(fread(bytes.data(), 1, 12, fp), 12u);
  // Bit 9 is bit 1 of the second byte, hence 0x02, and bit 32 is the lowest bit of the second
  // word.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{33, 0, 0, 0, 0x01, 0x02, 0, 0, 0x01, 0, 0, 0}));

  rewind(fp);
  BitVector back;
  ASSERT_TRUE(back.DeSerialize(false, fp));
  EXPECT_EQ(back.size(), 33);
  EXPECT_EQ(SetBits(back), (std::vector<int>{0, 9, 32}));
  fclose(fp);

  // The same values written in the other byte order.
  FILE *swapped = FileWith({0, 0, 0, 33, 0, 0, 0x02, 0x01, 0, 0, 0, 0x01});
  BitVector other;
  ASSERT_TRUE(other.DeSerialize(true, swapped));
  EXPECT_EQ(other.size(), 33);
  EXPECT_EQ(SetBits(other), (std::vector<int>{0, 9, 32}));
  fclose(swapped);

  BitVector empty;
  FILE *zero = tmpfile();
  ASSERT_TRUE(empty.Serialize(zero));
  EXPECT_EQ(ftell(zero), 4);
  rewind(zero);
  // Starts with a size of 5 so that the load has to replace it with zero.
  BitVector empty_back(5);
  ASSERT_TRUE(empty_back.DeSerialize(false, zero));
  EXPECT_EQ(empty_back.size(), 0);
  fclose(zero);
}

TEST(BitVectorTest, DamagedStoredFormsFailWithOneLine) {
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    bool swap;
  };
  // Each entry breaks the load at a different point. A size of 33 needs eight bytes of words and
  // the cut entry has five; the swapped size of 64 also needs eight and has four.
  const Case cases[] = {
      {"empty file", {}, false},
      {"short size", {33, 0}, false},
      {"negative size", {0xff, 0xff, 0xff, 0xff}, false},
      {"size above the limit", {0x81, 0xf0, 0xfa, 0x02}, false}, // 50,000,001
      {"size larger than the data", {0xff, 0xff, 0xff, 0x7f, 1, 2, 3, 4}, false},
      {"words cut short", {33, 0, 0, 0, 1, 0, 0, 0, 1}, false},
      {"swapped size larger than the data", {0, 0, 0, 64, 1, 2, 3, 4}, true},
  };
  for (const auto &c : cases) {
    FILE *fp = FileWith(c.bytes);
    BitVector v = Make(20, {7});
    // Capturing anew for each case ties the count of newlines to a single load.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(v.DeSerialize(c.swap, fp)) << c.what;
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.what << ": " << out;
    // The vector is left as it was.
    EXPECT_EQ(v.size(), 20) << c.what;
    EXPECT_EQ(SetBits(v), (std::vector<int>{7})) << c.what;
    fclose(fp);
  }
}

TEST(BitVectorTest, StoredBitsAboveTheSizeAreDropped) {
  // A damaged file may set bits of the last word beyond the size; the count
  // and the walk must agree with the bits the vector has, and it must save
  // as a vector that never had them.
  struct Case {
    std::vector<uint8_t> bytes;
    bool swap;
    // An empty list skips the comparison of the walk. The 33-bit case uses that, as all 33 of its
    // bits are set, and relies on the saved bytes instead.
    std::vector<int> bits;
    std::vector<uint8_t> saved;
  };
  // In the first case 0x3 sets bits 0 and 1, but a size of 1 keeps only bit 0. In the swapped case
  // the word reads as 0xff000000, whose bits 24 to 31 all lie above the size.
  const Case cases[] = {
      {{1, 0, 0, 0, 0x3, 0, 0, 0}, false, {0}, {1, 0, 0, 0, 1, 0, 0, 0}},
      {{4, 0, 0, 0, 0x30, 0, 0, 0x80}, false, {}, {4, 0, 0, 0, 0, 0, 0, 0}},
      {{0, 0, 0, 1, 0xff, 0, 0, 0}, true, {}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {{33, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       false,
       {},
       {33, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    FILE *fp = FileWith(c.bytes);
    BitVector v;
    ASSERT_TRUE(v.DeSerialize(c.swap, fp));
    fclose(fp);
    const std::vector<int> walked = SetBits(v);
    EXPECT_EQ(v.NumSetBits(), static_cast<int>(walked.size()));
    if (!c.bits.empty()) {
      EXPECT_EQ(walked, c.bits);
    }
    FILE *out = tmpfile();
    ASSERT_TRUE(v.Serialize(out));
    // The position after saving is the number of bytes written, so it has to be read before the
    // rewind.
    std::vector<uint8_t> saved(static_cast<size_t>(ftell(out)));
    rewind(out);
    ASSERT_EQ(fread(saved.data(), 1, saved.size(), out), saved.size());
    fclose(out);
    EXPECT_EQ(saved, c.saved);
  }
}

TEST(BitVectorTest, OperationsKeepBitsAboveTheSizeClear) {
  const BitVector wide = Make(32, {3, 12, 31});
  BitVector ored = Make(10, {1});
  // Both vectors occupy one word, so a plain OR of the words would bring in bits 12 and 31, above
  // the size of 10.
  ored |= wide;
  EXPECT_EQ(ored.NumSetBits(), 2);
  EXPECT_EQ(SetBits(ored), (std::vector<int>{1, 3}));
  BitVector xored = Make(10, {3});
  xored ^= wide;
  EXPECT_EQ(xored.NumSetBits(), 0);
  // Shrinking drops the bits above the new size; growing back finds them
  // clear.
  BitVector shrunk = Make(40, {2, 20, 35});
  // Bit 20 is in the word that is kept and has to be cleared, while bit 35 goes with the word that
  // is dropped.
  shrunk.Alloc(10);
  EXPECT_EQ(shrunk.NumSetBits(), 1);
  shrunk.Alloc(40);
  EXPECT_EQ(SetBits(shrunk), (std::vector<int>{2}));
}

} // namespace
} // namespace zorvangel
