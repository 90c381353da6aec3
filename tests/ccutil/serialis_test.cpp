/*
 * Checks TFile, which reads from a byte buffer at a moving position or gathers output in a vector,
 * together with the functions that load and save whole files. Read tests build their input by hand
 * with BytesOf and Append in the machine's own byte order, so the same expectations hold on either
 * kind of machine; a reversed value stands for foreign data and needs the swap flag. Write tests
 * store values through OpenWrite and Serialize, then read them back in the same order or compare
 * the raw bytes. The limit tests pair a stored count with too little data, and the death tests pin
 * the assertions that guard misuse.
 */
#include "serialis.h"

#include <gtest/gtest.h>

#include "scoped_temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zorvangel {
namespace {

// Bytes of a value in the machine's order, optionally reversed (as a writer of
// the other byte order would have stored it).
template <typename T>
std::vector<char> BytesOf(T value, bool reversed = false) {
  // Copies the value's raw memory, so T must be trivially copyable; the tests pass plain numbers.
  // On a little-endian machine uint32_t 2 gives 02 00 00 00, and 00 00 00 02 when reversed.
  std::vector<char> bytes(sizeof(T));
  memcpy(bytes.data(), &value, sizeof(T));
  if (reversed) {
    std::reverse(bytes.begin(), bytes.end());
  }
  return bytes;
}

// The two arguments must be different vectors: inserting a vector's own range into itself is
// undefined.
void Append(std::vector<char> *out, const std::vector<char> &bytes) {
  out->insert(out->end(), bytes.begin(), bytes.end());
}

// A small record with its own stored form, for the class-element paths.
struct Record {
  // Fields are stored one after the other without padding, so a record takes 2 + 4 = 6 bytes on
  // disk whatever sizeof(Record) is. Both methods must keep the order a, then b, and && stops at
  // the first field that fails.
  int16_t a = 0;
  int32_t b = 0;
  bool Serialize(TFile *fp) const { return fp->Serialize(&a) && fp->Serialize(&b); }
  bool DeSerialize(TFile *fp) { return fp->DeSerialize(&a) && fp->DeSerialize(&b); }
  bool operator==(const Record &other) const { return a == other.a && b == other.b; }
};

// A private folder per test, removed afterwards.
class TFileFilesTest : public testing::Test {
 protected:
  std::string Path(const std::string &name) const { return tmp_.Path(name); }
  // GoogleTest builds a new fixture object for each TEST_F, so every test gets its own instance of
  // this member.
  ScopedTempDir tmp_{"serialis"};
};

TEST(TFileReadTest, FReadTakesWholeItemsAndConsumesAPartialOne) {
  TFile fp;
  const char data[] = "0123456789";
  fp.Open(data, 10);
  char buffer[12] = {};
  // Ten bytes hold two whole items of 4. The last 2 bytes are copied and consumed as well but not
  // counted, which is why all ten digits are in the buffer.
  EXPECT_EQ(fp.FRead(buffer, 4, 3), 2u);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  // The position stands at the end: nothing more to take.
  EXPECT_EQ(fp.FRead(buffer, 1, 1), 0u);
}

TEST(TFileReadTest, FReadWithNullBufferSkips) {
  TFile fp;
  fp.Open("abcdef", 6);
  // Without a buffer the position still moves by 2 x 2 = 4 bytes, so the next byte read is 'e'.
  EXPECT_EQ(fp.FRead(nullptr, 2, 2), 2u);
  char ch = 0;
  EXPECT_EQ(fp.FRead(&ch, 1, 1), 1u);
  EXPECT_EQ(ch, 'e');
}

TEST(TFileReadTest, FReadOfAnOverflowingSizeTakesTheRest) {
  TFile fp;
  fp.Open("abcdef", 6);
  char buffer[8] = {};
  // With a 64-bit size_t the count is 2^63, and 2 x 2^63 wraps to 0. A plain product would
  // therefore ask for nothing; the expected result is the 6 bytes there are, as 3 items.
  EXPECT_EQ(fp.FRead(buffer, 2, SIZE_MAX / 2 + 1), 3u);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
}

TEST(TFileReadTest, UnopenedFileReadsNothing) {
  TFile fp;
  uint32_t value = 0;
  // Each kind of read reports the missing data in its own way: false from the DeSerialize calls, a
  // null pointer from FGets.
  EXPECT_FALSE(fp.DeSerialize(&value));
  int32_t size = 0;
  EXPECT_FALSE(fp.DeSerializeSize(&size));
  char line[4];
  EXPECT_EQ(fp.FGets(line, sizeof(line)), nullptr);
}

TEST(TFileReadTest, FReadEndianReversesMultiByteItemsOnly) {
  std::vector<char> bytes;
  Append(&bytes, BytesOf<uint32_t>(0x11223344, true));
  Append(&bytes, BytesOf<uint32_t>(0x55667788, true));
  bytes.push_back('x');
  bytes.push_back('y');
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  fp.set_swap(true);
  uint32_t values[2] = {};
  EXPECT_EQ(fp.FReadEndian(values, sizeof(uint32_t), 2), 2u);
  EXPECT_EQ(values[0], 0x11223344u);
  EXPECT_EQ(values[1], 0x55667788u);
  char letters[2] = {};
  // Swap is still on, but items of one byte have nothing to reverse. Reversing the two letters as
  // a block would give 'y', 'x'.
  EXPECT_EQ(fp.FReadEndian(letters, 1, 2), 2u);
  EXPECT_EQ(letters[0], 'x');
  EXPECT_EQ(letters[1], 'y');
}

TEST(TFileReadTest, NumericDeSerializeHonoursSwap) {
  std::vector<char> bytes;
  // The values are chosen to change when their bytes are reversed: -2 is FFFE, which reads as
  // FEFF, or -257, if the swap is missed. A value such as -1 would look the same both ways.
  Append(&bytes, BytesOf<int16_t>(-2, true));
  Append(&bytes, BytesOf<int64_t>(-1234567890123LL, true));
  Append(&bytes, BytesOf<double>(2.5, true));
  Append(&bytes, BytesOf<float>(-0.125f, true));
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  fp.set_swap(true);
  int16_t i16 = 0;
  int64_t i64 = 0;
  double d = 0;
  float f = 0;
  EXPECT_TRUE(fp.DeSerialize(&i16));
  EXPECT_TRUE(fp.DeSerialize(&i64));
  EXPECT_TRUE(fp.DeSerialize(&d));
  EXPECT_TRUE(fp.DeSerialize(&f));
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(i64, -1234567890123LL);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(f, -0.125f);
  // The four values take 2 + 8 + 8 + 4 = 22 bytes, the whole buffer, so a fifth read has to fail.
  EXPECT_FALSE(fp.DeSerialize(&i16));
}

TEST(TFileReadTest, StoredBoolsReadAsZeroOrNot) {
  // Any byte but 0 is true, so a damaged flag never yields an invalid bool.
  const char bytes[] = {0, 1, 2, static_cast<char>(0xff)};
  TFile fp;
  fp.Open(bytes, sizeof(bytes));
  fp.set_swap(true);
  // Each flag starts as the opposite of what is expected, so a read that leaves the array
  // untouched cannot pass.
  bool flags[3] = {true, false, false};
  EXPECT_TRUE(fp.DeSerialize(flags, 3));
  EXPECT_FALSE(flags[0]);
  EXPECT_TRUE(flags[1]);
  EXPECT_TRUE(flags[2]);
  bool more[2] = {false, false};
  // One byte is left for two flags. The call fails, yet the flag that could be read is still
  // stored.
  EXPECT_FALSE(fp.DeSerialize(more, 2));
  EXPECT_TRUE(more[0]);
}

TEST(TFileReadTest, RemainingCountsTheBytesLeft) {
  TFile fp;
  EXPECT_EQ(fp.Remaining(), 0u);
  fp.Open("abcdefgh", 8);
  EXPECT_EQ(fp.Remaining(), 8u);
  EXPECT_EQ(fp.FRead(nullptr, 1, 3), 3u);
  EXPECT_EQ(fp.Remaining(), 5u);
  // Five bytes are left, so the skip stops at the end; a position past it would make an unsigned
  // remainder wrap to a huge number.
  fp.Skip(100);
  EXPECT_EQ(fp.Remaining(), 0u);
  fp.Rewind();
  EXPECT_EQ(fp.Remaining(), 8u);
}

TEST(TFileReadTest, FGetsSplitsLinesByBufferSize) {
  TFile fp;
  const std::string text = "abcdefgh\nz";
  fp.Open(text.data(), text.size());
  // Room for four characters and the terminator. "efgh" fills it before the line feed is reached,
  // so the line feed comes back as a piece of its own.
  char buffer[5];
  const char *expected[] = {"abcd", "efgh", "\n", "z"};
  for (const char *piece : expected) {
    ASSERT_EQ(fp.FGets(buffer, sizeof(buffer)), buffer);
    EXPECT_STREQ(buffer, piece);
  }
  EXPECT_EQ(fp.FGets(buffer, sizeof(buffer)), nullptr);
  // At the end the buffer is set to an empty string as well, so the earlier "z" does not linger in
  // it.
  EXPECT_STREQ(buffer, "");
}

TEST(TFileReadTest, FGetsKeepsLineFeedAndStopsAfterIt) {
  TFile fp;
  const std::string text = "one\ntwo\n";
  fp.Open(text.data(), text.size());
  char buffer[100];
  ASSERT_NE(fp.FGets(buffer, sizeof(buffer)), nullptr);
  EXPECT_STREQ(buffer, "one\n");
  ASSERT_NE(fp.FGets(buffer, sizeof(buffer)), nullptr);
  EXPECT_STREQ(buffer, "two\n");
  // The final line feed ends the second line and does not open an empty third one.
  EXPECT_EQ(fp.FGets(buffer, sizeof(buffer)), nullptr);
}

TEST(TFileReadTest, DeSerializeSizeDetectsTheOtherByteOrder) {
  // A count too large for the buffer is taken to be in the other byte order: it is reversed and
  // the swap flag toggled. 0x01000000 is 16777216, far above 25, and becomes 1. The last case
  // becomes 26, which is accepted although it is itself above 25.
  struct Case {
    uint32_t stored;
    int32_t expected;
    bool second_value_swapped;
  };
  // 100 bytes of buffer: anything above 25 is taken as foreign.
  const Case cases[] = {
      {0x01000000u, 1, true},
      {25u, 25, false},
      {26u << 24, 26, true},
  };
  for (const auto &c : cases) {
    std::vector<char> bytes = BytesOf<uint32_t>(c.stored);
    Append(&bytes, BytesOf<uint32_t>(7, c.second_value_swapped));
    // Pads with zeros up to the 100 bytes on which the cut-off of 25 rests. Changing this size
    // moves the boundary that the cases are built around.
    bytes.resize(100);
    TFile fp;
    fp.Open(bytes.data(), bytes.size());
    int32_t size = 0;
    ASSERT_TRUE(fp.DeSerializeSize(&size));
    EXPECT_EQ(size, c.expected) << c.stored;
    // The toggled swap flag applies to what follows.
    uint32_t next = 0;
    ASSERT_TRUE(fp.DeSerialize(&next));
    EXPECT_EQ(next, 7u) << c.stored;
  }
}

TEST(TFileReadTest, SkipAndDeSerializeSkip) {
  std::vector<char> bytes;
  Append(&bytes, BytesOf<uint32_t>(2));
  Append(&bytes, BytesOf<int16_t>(10));
  Append(&bytes, BytesOf<int16_t>(11));
  Append(&bytes, BytesOf<int16_t>(12));
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  // Reads the count 2 and passes over 2 x 2 = 4 bytes, which leaves the position at byte 8, where
  // 12 is stored. Skip(8) from the start must reach the same place.
  EXPECT_TRUE(fp.DeSerializeSkip(sizeof(int16_t)));
  int16_t value = 0;
  ASSERT_TRUE(fp.DeSerialize(&value));
  EXPECT_EQ(value, 12);
  fp.Rewind();
  EXPECT_TRUE(fp.Skip(8));
  ASSERT_TRUE(fp.DeSerialize(&value));
  EXPECT_EQ(value, 12);
}

TEST(TFileReadTest, SkipPastTheEndLeavesNothingToRead) {
  std::vector<char> bytes(16, 'q');
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  // Skipping too far is not an error: the call succeeds and the position rests at the end.
  EXPECT_TRUE(fp.Skip(1000));
  char buffer[4];
  EXPECT_EQ(fp.FRead(buffer, 1, 4), 0u);
  EXPECT_EQ(fp.FGets(buffer, sizeof(buffer)), nullptr);
  // From position 16, adding SIZE_MAX in wrapping arithmetic would give 15 and expose the last
  // byte again.
  EXPECT_TRUE(fp.Skip(SIZE_MAX));
  EXPECT_EQ(fp.FRead(buffer, 1, 4), 0u);
}

// A skip whose byte count passes 2^32 must not wrap the position back into
// the data, whatever the count and item size.
TEST(TFileReadTest, HugeSkipDoesNotWrapIntoTheData) {
  struct Case {
    uint32_t count;
    size_t item_size;
  };
  // The last product also wraps into the data if done in 64 bits: 2 x SIZE_MAX becomes 2^64 - 2,
  // and added to position 4 that gives byte 2.
  const Case cases[] = {
      {0x40000000u, 4},          // exactly 2^32 bytes
      {0x40000001u, 4},          // 2^32 + 4: a 32-bit offset lands on byte 8
      {0xFFFFFFFFu, 0x7FFFFFFF}, // product near 2^63
      {2u, SIZE_MAX},            // product beyond 64 bits
  };
  for (const auto &c : cases) {
    std::vector<char> bytes = BytesOf<uint32_t>(c.count);
    // Two marker words follow the count at bytes 4 and 8. If the position wraps onto either of
    // them, the read below succeeds and shows the marker in value.
    Append(&bytes, BytesOf<uint32_t>(0xDEADBEEF));
    Append(&bytes, BytesOf<uint32_t>(0xCAFEF00D));
    TFile fp;
    fp.Open(bytes.data(), bytes.size());
    EXPECT_TRUE(fp.DeSerializeSkip(c.item_size));
    uint32_t value = 0;
    EXPECT_FALSE(fp.DeSerialize(&value)) << c.count << " x " << c.item_size;
    EXPECT_EQ(value, 0u);
  }
}

TEST(TFileReadTest, DeSerializeSkipFailsOnlyWithoutACount) {
  TFile fp;
  fp.Open("ab", 2);
  // Two bytes cannot hold the four-byte count. A count that is present but reaches past the data
  // gives true instead, as in the test before.
  EXPECT_FALSE(fp.DeSerializeSkip(4));
}

TEST(TFileReadTest, StringsAndByteVectors) {
  std::vector<char> bytes;
  Append(&bytes, BytesOf<uint32_t>(0));
  Append(&bytes, BytesOf<uint32_t>(5));
  for (char ch : std::string("hello")) {
    bytes.push_back(ch);
  }
  Append(&bytes, BytesOf<uint32_t>(3));
  bytes.push_back('\0');
  bytes.push_back('\x01');
  bytes.push_back('\xff');
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  // Starts with text so that a stored count of 0 is seen to clear the target, not just to leave it
  // alone.
  std::string empty = "not empty";
  ASSERT_TRUE(fp.DeSerialize(empty));
  EXPECT_EQ(empty, "");
  std::string hello;
  ASSERT_TRUE(fp.DeSerialize(hello));
  EXPECT_EQ(hello, "hello");
  std::vector<char> raw;
  ASSERT_TRUE(fp.DeSerialize(raw));
  // The length comes from the count, so a zero byte inside the data does not end it.
  EXPECT_EQ(raw, (std::vector<char>{'\0', '\x01', '\xff'}));
  EXPECT_FALSE(fp.DeSerialize(hello));
}

TEST(TFileWriteTest, RoundTripOfEveryForm) {
  std::vector<char> buffer;
  {
    // The inner scope destroys the writer before the buffer is read, which shows that the bytes
    // live in the caller's vector.
    TFile fp;
    fp.OpenWrite(&buffer);
    int8_t i8 = -3;
    uint64_t u64 = 0x0102030405060708ULL;
    const double doubles[2] = {1.5, -7.25};
    EXPECT_TRUE(fp.Serialize(&i8));
    EXPECT_TRUE(fp.Serialize(&u64));
    EXPECT_TRUE(fp.Serialize(doubles, 2));
    EXPECT_TRUE(fp.Serialize(std::string("text")));
    EXPECT_TRUE(fp.Serialize(std::vector<char>{'a', 'b'}));
    EXPECT_TRUE(fp.Serialize(std::vector<int32_t>{1, -2, 3}));
    EXPECT_TRUE(fp.Serialize(std::vector<std::string>{"x", "", "yz"}));
    EXPECT_TRUE(fp.Serialize(std::vector<Record>{{1, 2}, {-3, 4}}));
    Record r1{5, 6};
    Record r2{7, 8};
    // The records pointed to are written, not the addresses. They live on the stack, so the writer
    // must not take ownership of them.
    EXPECT_TRUE(fp.Serialize(std::vector<Record *>{&r1, &r2}));
    EXPECT_TRUE(fp.Serialize(std::vector<int32_t>{}));
  }
  // The caller's vector outlives the TFile that wrote it.
  ASSERT_FALSE(buffer.empty());

  TFile fp;
  fp.Open(buffer.data(), buffer.size());
  int8_t i8 = 0;
  uint64_t u64 = 0;
  double doubles[2] = {};
  std::string text;
  std::vector<char> raw;
  std::vector<int32_t> ints;
  std::vector<std::string> strings;
  std::vector<Record> records;
  std::vector<Record *> pointers;
  std::vector<int32_t> none = {9};
  // Nothing in this sequence names the type of a value, so the reads must follow the exact order
  // of the writes above.
  ASSERT_TRUE(fp.DeSerialize(&i8));
  ASSERT_TRUE(fp.DeSerialize(&u64));
  ASSERT_TRUE(fp.DeSerialize(doubles, 2));
  ASSERT_TRUE(fp.DeSerialize(text));
  ASSERT_TRUE(fp.DeSerialize(raw));
  ASSERT_TRUE(fp.DeSerialize(ints));
  ASSERT_TRUE(fp.DeSerialize(strings));
  ASSERT_TRUE(fp.DeSerialize(records));
  ASSERT_TRUE(fp.DeSerialize(pointers));
  ASSERT_TRUE(fp.DeSerialize(none));
  EXPECT_EQ(i8, -3);
  EXPECT_EQ(u64, 0x0102030405060708ULL);
  EXPECT_EQ(doubles[0], 1.5);
  EXPECT_EQ(doubles[1], -7.25);
  EXPECT_EQ(text, "text");
  EXPECT_EQ(raw, (std::vector<char>{'a', 'b'}));
  EXPECT_EQ(ints, (std::vector<int32_t>{1, -2, 3}));
  EXPECT_EQ(strings, (std::vector<std::string>{"x", "", "yz"}));
  EXPECT_EQ(records, (std::vector<Record>{{1, 2}, {-3, 4}}));
  ASSERT_EQ(pointers.size(), 2u);
  EXPECT_EQ(*pointers[0], (Record{5, 6}));
  EXPECT_EQ(*pointers[1], (Record{7, 8}));
  // Reading a vector of pointers creates new records that belong to the caller, who has to delete
  // them.
  for (auto *p : pointers) {
    delete p;
  }
  EXPECT_TRUE(none.empty());
  char rest;
  // Nothing is left over, so each read consumed exactly as many bytes as its write produced.
  EXPECT_EQ(fp.FRead(&rest, 1, 1), 0u);
}

TEST(TFileWriteTest, StoredLayoutIsCountThenElements) {
  std::vector<char> buffer;
  TFile fp;
  fp.OpenWrite(&buffer);
  fp.Serialize(std::string("ab"));
  fp.Serialize(std::vector<int16_t>{7});
  // The whole is 4 + 2 + 4 + 2 = 12 bytes: no terminator after the string and no padding to align
  // the count that follows.
  std::vector<char> expected = BytesOf<uint32_t>(2);
  expected.push_back('a');
  expected.push_back('b');
  Append(&expected, BytesOf<uint32_t>(1));
  Append(&expected, BytesOf<int16_t>(7));
  EXPECT_EQ(buffer, expected);
}

TEST(TFileWriteTest, VectorsReadBackFromTheOtherByteOrder) {
  // Counts are reversed like the numbers they precede, while the characters of "abc" are stored as
  // they are because they are single bytes.
  std::vector<char> bytes = BytesOf<uint32_t>(2, true);
  Append(&bytes, BytesOf<int32_t>(-5, true));
  Append(&bytes, BytesOf<int32_t>(70000, true));
  Append(&bytes, BytesOf<uint32_t>(3, true));
  for (char ch : std::string("abc")) {
    bytes.push_back(ch);
  }
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  fp.set_swap(true);
  std::vector<int32_t> ints;
  ASSERT_TRUE(fp.DeSerialize(ints));
  EXPECT_EQ(ints, (std::vector<int32_t>{-5, 70000}));
  std::string text;
  ASSERT_TRUE(fp.DeSerialize(text));
  EXPECT_EQ(text, "abc");
}

TEST(TFileWriteTest, OpenWriteWithoutVectorStartsEmpty) {
  TFile fp;
  // With no vector given, TFile writes to a buffer of its own.
  fp.OpenWrite(nullptr);
  int32_t value = 1;
  EXPECT_EQ(fp.FWrite(&value, sizeof(value), 1), 1u);
  // Opening again for writing empties the buffer.
  fp.OpenWrite(nullptr);
  std::vector<char> mine;
  fp.OpenWrite(&mine);
  EXPECT_TRUE(mine.empty());
  // Only these two bytes reach mine; the four written earlier went to the internal buffer.
  EXPECT_EQ(fp.FWrite("xy", 1, 2), 2u);
  EXPECT_EQ(mine, (std::vector<char>{'x', 'y'}));
}

// Stored counts and lengths are checked before anything is allocated.
TEST(TFileLimitsTest, CountsAboveTheLimitOrTheDataFail) {
  struct Case {
    const char *name;
    uint32_t count;
    size_t data_bytes;
    // Lambdas without captures convert to a plain function pointer, so readers for different
    // element types fit in one table.
    bool (*read)(TFile *);
  };
  auto read_ints = [](TFile *fp) {
    std::vector<int32_t> v;
    return fp->DeSerialize(v);
  };
  auto read_strings = [](TFile *fp) {
    std::vector<std::string> v;
    return fp->DeSerialize(v);
  };
  auto read_records = [](TFile *fp) {
    std::vector<Record> v;
    return fp->DeSerialize(v);
  };
  auto read_pointers = [](TFile *fp) {
    std::vector<Record *> v;
    // The result is kept until the loop has run, because v may hold records read before the
    // failure and these must still be deleted.
    bool ok = fp->DeSerialize(v);
    for (auto *p : v) {
      delete p;
    }
    return ok;
  };
  auto read_string = [](TFile *fp) {
    std::string s;
    return fp->DeSerialize(s);
  };
  auto read_bytes = [](TFile *fp) {
    std::vector<char> v;
    return fp->DeSerialize(v);
  };
  // Five ints need 20 bytes and five strings need at least 20 for their counts alone, more than
  // the 16 present. 50000000 is within the limit, so the "short" cases fail for want of data: 16
  // bytes hold two six-byte records and part of a third.
  const Case cases[] = {
      {"ints over limit", 50000001u, 16, read_ints},
      {"ints over data", 5u, 16, read_ints},
      {"ints max count", 0xFFFFFFFFu, 16, read_ints},
      {"strings over limit", 50000001u, 16, read_strings},
      {"strings over data", 5u, 16, read_strings},
      {"records over limit", 50000001u, 16, read_records},
      {"records short", 50000000u, 16, read_records},
      {"pointers over limit", 50000001u, 16, read_pointers},
      {"pointers short", 50000000u, 16, read_pointers},
      {"string over limit", 50000001u, 16, read_string},
      {"string over data", 17u, 16, read_string},
      {"bytes over limit", 0xFFFFFFFFu, 16, read_bytes},
      {"bytes over data", 17u, 16, read_bytes},
  };
  for (const auto &c : cases) {
    std::vector<char> bytes = BytesOf<uint32_t>(c.count);
    bytes.resize(bytes.size() + c.data_bytes, '\x01');
    TFile fp;
    fp.Open(bytes.data(), bytes.size());
    EXPECT_FALSE(c.read(&fp)) << c.name;
  }
}

// An element whose stored form never reads, and large in memory.
struct Refused {
  // A million of these would take about 4 GB, so reserving by the stored count would show clearly
  // in the capacity.
  char bulk[4096];
  bool DeSerialize(TFile *) { return false; }
};

TEST(TFileLimitsTest, MemoryFollowsTheElementsReadNotTheCount) {
  // A plausible count over a megabyte of data: the first element fails, and
  // nothing was set aside for the other million.
  std::vector<char> bytes = BytesOf<uint32_t>(1000000u);
  // 1 << 20 is 1048576 bytes, more than one for each of the million elements, so the count is not
  // absurd for the data and the reading of elements has to start.
  bytes.resize(bytes.size() + (1 << 20), '\x01');
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  std::vector<Refused> v;
  EXPECT_FALSE(fp.DeSerialize(v));
  EXPECT_LE(v.capacity(), 16u);
  // Reads the same count again, now as strings. The filler makes the first string's length
  // 0x01010101, about 16.8 million, which is more than the data left.
  fp.Rewind();
  std::vector<std::string> strings;
  EXPECT_FALSE(fp.DeSerialize(strings));
  EXPECT_LT(strings.capacity(), 1000000u);
}

TEST(TFileLimitsTest, RefusalPrintsOneLine) {
  std::vector<char> bytes = BytesOf<uint32_t>(50000001u);
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  std::vector<float> v;
  // Capturing must begin before the call that prints; GetCapturedStderr ends it and returns the
  // text.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fp.DeSerialize(v));
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find("50000001"), std::string::npos) << out;
}

TEST(TFileLimitsTest, CountAtTheLimitIsAccepted) {
  // The largest count accepted; one more is refused in the tests above. One-byte elements keep the
  // data down to 50 MB.
  const uint32_t count = 50000000u;
  std::vector<char> bytes = BytesOf<uint32_t>(count);
  bytes.resize(bytes.size() + count, '\x02');
  TFile fp;
  fp.Open(bytes.data(), bytes.size());
  // Frees the source before the read to limit peak memory, which relies on Open having taken its
  // own copy. Calling clear() would keep the allocation.
  bytes = std::vector<char>();
  std::vector<uint8_t> v;
  ASSERT_TRUE(fp.DeSerialize(v));
  EXPECT_EQ(v.size(), count);
  EXPECT_EQ(v.back(), 2);
}

TEST_F(TFileFilesTest, LoadAndSaveWholeFiles) {
  // The zero byte and the line feed check that the content passes through unchanged, neither cut
  // short nor converted as text.
  std::vector<char> data = {'a', '\0', 'b', '\n'};
  ASSERT_TRUE(SaveDataToFile(data, Path("four").c_str()));
  std::vector<char> loaded;
  ASSERT_TRUE(LoadDataFromFile(Path("four").c_str(), &loaded));
  EXPECT_EQ(loaded, data);

  // An empty vector makes an empty file, which does not load.
  ASSERT_TRUE(SaveDataToFile({}, Path("empty").c_str()));
  EXPECT_TRUE(std::filesystem::exists(Path("empty")));
  EXPECT_EQ(std::filesystem::file_size(Path("empty")), 0u);
  EXPECT_FALSE(LoadDataFromFile(Path("empty").c_str(), &loaded));

  EXPECT_FALSE(LoadDataFromFile(Path("missing").c_str(), &loaded));
  // Saving does not create missing parent folders.
  EXPECT_FALSE(SaveDataToFile(data, Path("no/such/folder").c_str()));
}

TEST_F(TFileFilesTest, OpenAndCloseWriteThroughFiles) {
  TFile out;
  out.OpenWrite(nullptr);
  std::string text = "line one\nline two\n";
  // The pointer form writes the bare characters with no count in front, unlike the std::string
  // form, so the file is plain text that FGets can read by line.
  out.Serialize(text.data(), text.size());
  // A null writer, like the null reader below, selects ordinary file access.
  ASSERT_TRUE(out.CloseWrite(Path("lines.txt").c_str(), nullptr));

  TFile in;
  ASSERT_TRUE(in.Open(Path("lines.txt").c_str(), nullptr));
  char buffer[64];
  ASSERT_NE(in.FGets(buffer, sizeof(buffer)), nullptr);
  EXPECT_STREQ(buffer, "line one\n");

  // The second line is still unread at this point, so the check below also shows that a failed
  // opening drops the old content.
  EXPECT_FALSE(in.Open(Path("missing").c_str(), nullptr));
  // A failed opening leaves nothing to read.
  EXPECT_EQ(in.FGets(buffer, sizeof(buffer)), nullptr);
}

namespace callbacks {
// The callbacks are plain functions with no context argument, so what they receive is recorded in
// globals for the test to inspect.
std::string last_name;
std::vector<char> last_data;
bool Reader(const char *filename, std::vector<char> *data) {
  last_name = filename;
  *data = {'r', 'd'};
  return true;
}
bool Writer(const std::vector<char> &data, const char *filename) {
  last_name = filename;
  last_data = data;
  // Reports failure although it took the data, so the test can tell that CloseWrite passes on the
  // writer's result.
  return false;
}
} // namespace callbacks

TEST(TFileCallbackTest, ReaderAndWriterAreUsedWhenGiven) {
  TFile fp;
  ASSERT_TRUE(fp.Open("virtual-name", callbacks::Reader));
  EXPECT_EQ(callbacks::last_name, "virtual-name");
  // One byte larger than the data: three are asked for, two arrive, and the zero that remains ends
  // the string for the comparison.
  char buffer[3] = {};
  EXPECT_EQ(fp.FRead(buffer, 1, 3), 2u);
  EXPECT_STREQ(buffer, "rd");

  // The same object changes from reading to writing here; its old content must not reach the
  // writer.
  fp.OpenWrite(nullptr);
  fp.FWrite("w", 1, 1);
  EXPECT_FALSE(fp.CloseWrite("out-name", callbacks::Writer));
  EXPECT_EQ(callbacks::last_name, "out-name");
  EXPECT_EQ(callbacks::last_data, (std::vector<char>{'w'}));
}

TEST_F(TFileFilesTest, OpenOnAStream) {
  std::vector<char> data;
  for (char ch : std::string("headerBODY-rest")) {
    data.push_back(ch);
  }
  ASSERT_TRUE(SaveDataToFile(data, Path("stream").c_str()));
  FILE *stream = fopen(Path("stream").c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(fseek(stream, 6, SEEK_SET), 0);
  TFile fp;
  // The second argument is an offset in the stream, not a length: from position 6 to 10 gives the
  // 4 bytes of "BODY".
  ASSERT_TRUE(fp.Open(stream, 10));
  char buffer[8] = {};
  EXPECT_EQ(fp.FRead(buffer, 1, 8), 4u);
  EXPECT_STREQ(buffer, "BODY");
  // A negative end reads to the end of the stream.
  ASSERT_TRUE(fp.Open(stream, -1));
  // Clears the earlier text so that the five new characters end in a zero. The stream was left at
  // offset 10, so "-rest" is what remains of its 15 bytes.
  memset(buffer, 0, sizeof(buffer));
  EXPECT_EQ(fp.FRead(buffer, 1, 8), 5u);
  EXPECT_STREQ(buffer, "-rest");
  // More than the stream holds, or an end before the position, fails.
  ASSERT_EQ(fseek(stream, 0, SEEK_SET), 0);
  EXPECT_FALSE(fp.Open(stream, 100));
  // An end far beyond the stream fails before any buffer is sized for it.
  EXPECT_FALSE(fp.Open(stream, int64_t{1} << 60));
  ASSERT_EQ(fseek(stream, 8, SEEK_SET), 0);
  // The end, 2, lies before the position, 8, so the length would be negative.
  EXPECT_FALSE(fp.Open(stream, 2));
  fclose(stream);
}

// EXPECT_DEATH runs its block in a child process and searches that process's error output for the
// pattern. The patterns are the text of the asserted conditions, so rewording a condition in TFile
// means changing it here too.
TEST(TFileDeathTest, MisuseAborts) {
  EXPECT_DEATH(
      {
        TFile fp;
        fp.OpenWrite(nullptr);
        char ch;
        fp.FRead(&ch, 1, 1);
      },
      "!is_writing_");
  EXPECT_DEATH(
      {
        TFile fp;
        fp.OpenWrite(nullptr);
        char line[4];
        fp.FGets(line, 4);
      },
      "!is_writing_");
  EXPECT_DEATH(
      {
        TFile fp;
        fp.Open("ab", 2);
        fp.FWrite("x", 1, 1);
      },
      "is_writing_");
  EXPECT_DEATH(
      {
        TFile fp;
        fp.Open("ab", 2);
        fp.FRead(nullptr, 0, 1);
      },
      "size > 0");
  // SIZE_MAX / 2 is the smallest count refused for items of 2 bytes, as the comparison is strict.
  // The abort must come before any copying, since "x" is nowhere near that long.
  EXPECT_DEATH(
      {
        TFile fp;
        fp.OpenWrite(nullptr);
        fp.FWrite("x", 2, SIZE_MAX / 2);
      },
      "SIZE_MAX / size > count");
  EXPECT_DEATH(
      {
        TFile fp;
        fp.Open("ab", 2);
        fp.CloseWrite("x", nullptr);
      },
      "is_writing_");
}

} // namespace
} // namespace zorvangel
