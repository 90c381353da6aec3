// BitVector: a fixed-size set of bits in 32-bit words.
#include "bitvector.h"

#include <algorithm>
#include <array>

#include "errcode.h"
#include "serialis.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The step v &= v - 1 clears the lowest set bit, so the inner loop runs once per set bit. For b =
// 12 (binary 1100), v goes 12, 8, 0 and the count is 2.
constexpr std::array<int, 256> MakeHammingTable() {
  std::array<int, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int count = 0;
    for (int v = b; v != 0; v &= v - 1) {
      ++count;
    }
    table[b] = count;
  }
  return table;
}

constexpr std::array<uint8_t, 256> MakeLsbIndexTable() {
  std::array<uint8_t, 256> table{};
  // Byte 0 has no set bit for the search below to stop at, so it gets its marker here and the loop
  // starts at 1.
  table[0] = 255;
  for (int b = 1; b < 256; ++b) {
    uint8_t index = 0;
    while (((b >> index) & 1) == 0) {
      ++index;
    }
    table[b] = index;
  }
  return table;
}

constexpr std::array<uint8_t, 256> MakeLsbErodedTable() {
  std::array<uint8_t, 256> table{};
  for (int b = 1; b < 256; ++b) {
    // For b = 12 this gives 12 & 11 = 8. Entry 0 keeps the 0 of the initialisation.
    table[b] = static_cast<uint8_t>(b & (b - 1));
  }
  return table;
}

// Bytes left from the stream's position to its end, or -1 when the stream
// cannot tell (a pipe).
int64_t BytesLeft(FILE *fp) {
  long here = ftell(fp);
  if (here < 0 || fseek(fp, 0, SEEK_END) != 0) {
    return -1;
  }
  long end = ftell(fp);
  // The position goes back to where it was, because the caller continues reading from there.
  if (fseek(fp, here, SEEK_SET) != 0 || end < here) {
    return -1;
  }
  return end - here;
}

} // namespace

const std::array<int, 256> BitVector::hamming_table_ = MakeHammingTable();
const std::array<uint8_t, 256> BitVector::lsb_index_ = MakeLsbIndexTable();
const std::array<uint8_t, 256> BitVector::lsb_eroded_ = MakeLsbErodedTable();

BitVector::BitVector(int length) {
  Init(length);
}

BitVector &BitVector::operator=(const BitVector &src) {
  if (&src != this) {
    array_ = src.array_;
    bit_size_ = src.bit_size_;
  }
  return *this;
}

void BitVector::Alloc(int length) {
  ASSERT_HOST(length >= 0);
  bit_size_ = length;
  array_.resize(WordLength(), 0);
  // Shrinking within a word leaves old bits behind: going from 40 to 35 bits keeps two words, and
  // bits 35 to 39 must be cleared in the second.
  ClearBitsAboveSize();
}

void BitVector::ClearBitsAboveSize() {
  int used_in_last = bit_size_ % 32;
  // A size that is a multiple of 32 fills its last word. Without this test the mask would be 0 and
  // wipe that whole word. For 35 bits the mask is 7, which keeps the low three bits.
  if (used_in_last != 0 && !array_.empty()) {
    array_.back() &= (1u << used_in_last) - 1;
  }
}

void BitVector::Init(int length) {
  Alloc(length);
  SetAllFalse();
}

void BitVector::SetAllFalse() {
  std::fill(array_.begin(), array_.end(), 0u);
}

void BitVector::SetAllTrue() {
  std::fill(array_.begin(), array_.end(), ~0u);
  ClearBitsAboveSize();
}

int BitVector::NextSetBit(int prev_bit) const {
  int next_bit = prev_bit < 0 ? 0 : prev_bit + 1;
  if (next_bit >= bit_size_) {
    return -1;
  }
  const int word_length = WordLength();
  int word_index = WordIndex(next_bit);
  uint32_t word = array_[word_index];
  // The bytes of the first word, skipping those wholly below next_bit.
  int base = word_index * 32;
  // Only this word can hold bits at or below prev_bit. With prev_bit 9 and bits 8 and 10 set, byte
  // 0 is passed over, bit 8 is eroded from byte 1, and 8 + 2 = 10 is returned.
  for (int k = 0; k < 4; ++k, base += 8) {
    uint8_t byte = (word >> (8 * k)) & 0xff;
    if (byte == 0 || base + 8 <= next_bit) {
      continue;
    }
    while (byte != 0 && base + lsb_index_[byte] < next_bit) {
      byte = lsb_eroded_[byte];
    }
    if (byte != 0) {
      int result = base + lsb_index_[byte];
      return result < bit_size_ ? result : -1;
    }
  }
  // The following words.
  for (++word_index, base = word_index * 32; word_index < word_length && base < bit_size_;
       ++word_index, base += 32) {
    word = array_[word_index];
    if (word == 0) {
      continue;
    }
    // The word is not 0, so a byte with a set bit turns up after at most three shifts; base moves
    // along to stay the index of the lowest bit left.
    while ((word & 0xff) == 0) {
      word >>= 8;
      base += 8;
    }
    int result = base + lsb_index_[word & 0xff];
    // Bits above the size in the last word are not part of the vector.
    return result < bit_size_ ? result : -1;
  }
  return -1;
}

int BitVector::NumSetBits() const {
  if (bit_size_ <= 0) {
    return 0;
  }
  int total = 0;
  // Whole words are counted, which is right only while the bits above the size are clear.
  for (uint32_t word : array_) {
    for (int k = 0; k < 4; ++k) {
      total += hamming_table_[(word >> (8 * k)) & 0xff];
    }
  }
  return total;
}

void BitVector::operator|=(const BitVector &other) {
  int length = std::min(WordLength(), other.WordLength());
  for (int w = 0; w < length; ++w) {
    array_[w] |= other.array_[w];
  }
  // A longer other vector can bring in bits beyond this size. With 35 bits here and 64 there, the
  // second word would gain bits 35 to 63.
  ClearBitsAboveSize();
}

void BitVector::operator&=(const BitVector &other) {
  int length = std::min(WordLength(), other.WordLength());
  for (int w = 0; w < length; ++w) {
    array_[w] &= other.array_[w];
  }
  // Words that the other vector lacks count as all clear. An AND sets no new bits, so the last
  // word needs no clearing afterwards.
  for (int w = length; w < WordLength(); ++w) {
    array_[w] = 0;
  }
}

void BitVector::operator^=(const BitVector &other) {
  int length = std::min(WordLength(), other.WordLength());
  for (int w = 0; w < length; ++w) {
    array_[w] ^= other.array_[w];
  }
  ClearBitsAboveSize();
}

void BitVector::SetSubtract(const BitVector &from, const BitVector &sub) {
  // Built aside, so that either argument may be this vector.
  std::vector<uint32_t> result = from.array_;
  int length = std::min(from.WordLength(), sub.WordLength());
  for (int w = 0; w < length; ++w) {
    result[w] &= ~sub.array_[w];
  }
  bit_size_ = from.bit_size_;
  array_.swap(result);
}

bool BitVector::Serialize(FILE *fp) const {
  if (fwrite(&bit_size_, sizeof(bit_size_), 1, fp) != 1) {
    return false;
  }
  size_t words = array_.size();
  return words == 0 || fwrite(array_.data(), sizeof(uint32_t), words, fp) == words;
}

// Everything is read into locals and the members change only after the last read has succeeded,
// which is what keeps the vector intact on failure.
bool BitVector::DeSerialize(bool swap, FILE *fp) {
  uint32_t stored_size;
  if (fread(&stored_size, sizeof(stored_size), 1, fp) != 1) {
    tprintf("BitVector: no bit count in the data\n");
    return false;
  }
  // The reversal must come before the range check: a size of 1 in the other byte order reads as
  // 16777216.
  if (swap) {
    ReverseItems(reinterpret_cast<char *>(&stored_size), sizeof(stored_size), 1);
  }
  auto new_size = static_cast<int32_t>(stored_size);
  if (new_size < 0 || stored_size > kMaxSerializedCount) {
    tprintf("BitVector: bit count %d is out of range\n", new_size);
    return false;
  }
  size_t words = (stored_size + 31) / 32;
  // Checked before the allocation, so that a damaged count does not claim memory for data that is
  // not there. On a stream that cannot tell, left is -1 and a shortage shows up in the fread
  // below.
  int64_t left = BytesLeft(fp);
  if (left >= 0 && static_cast<uint64_t>(left) < words * sizeof(uint32_t)) {
    tprintf("BitVector: %d bits need %zu bytes, %lld are left\n", new_size,
            words * sizeof(uint32_t), static_cast<long long>(left));
    return false;
  }
  std::vector<uint32_t> array(words);
  if (words > 0 && fread(array.data(), sizeof(uint32_t), words, fp) != words) {
    tprintf("BitVector: the data ends inside the words of %d bits\n", new_size);
    return false;
  }
  if (swap) {
    ReverseItems(reinterpret_cast<char *>(array.data()), sizeof(uint32_t), array.size());
  }
  bit_size_ = new_size;
  array_.swap(array);
  // A stored last word may carry bits above the size; they are no part of
  // the vector and would be counted.
  ClearBitsAboveSize();
  return true;
}

} // namespace zorvangel
