// BitVector: a fixed-size set of bits in 32-bit words, with fast counting
// and iteration over the set bits and a compact stored form on plain files.
#ifndef ZORVANGEL_CCUTIL_BITVECTOR_H_
#define ZORVANGEL_CCUTIL_BITVECTOR_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace zorvangel {

class BitVector {
 public:
  // Per byte value b: the number of set bits, the index of the lowest set bit
  // (255 for 0) and b with its lowest set bit cleared.
  static const std::array<int, 256> hamming_table_;
  static const std::array<uint8_t, 256> lsb_index_;
  static const std::array<uint8_t, 256> lsb_eroded_;

  BitVector() = default;
  // length bits, all clear.
  explicit BitVector(int length);
  BitVector(const BitVector &src) = default;
  BitVector &operator=(const BitVector &src);

  // Sets the bit size; new words are 0, the words kept keep their bits
  // within the size.
  void Alloc(int length);
  // Alloc, then every bit clear.
  void Init(int length);

  void SetAllFalse();
  // Sets every bit of the vector; the bits of the last word above the size
  // stay clear.
  void SetAllTrue();

  void SetBit(int index) { array_[WordIndex(index)] |= BitMask(index); }
  void ResetBit(int index) { array_[WordIndex(index)] &= ~BitMask(index); }
  void SetValue(int index, bool value) {
    if (value) {
      SetBit(index);
    } else {
      ResetBit(index);
    }
  }
  bool At(int index) const { return (array_[WordIndex(index)] & BitMask(index)) != 0; }
  bool operator[](int index) const { return At(index); }

  // The number of bits.
  int size() const { return bit_size_; }
  // The number of 32-bit words that hold them.
  int WordLength() const { return (bit_size_ + 31) / 32; }

  // The first set bit after prev_bit, or -1; NextSetBit(-1) is the first.
  int NextSetBit(int prev_bit) const;
  int NumSetBits() const;

  // Word-wise over the shorter of the two word lengths; this vector's
  // further words stay as they are (|=, ^=) or become 0 (&=). Bits of the
  // other vector above this one's size are not taken.
  void operator|=(const BitVector &other);
  void operator&=(const BitVector &other);
  void operator^=(const BitVector &other);
  // This vector becomes from minus sub, with from's size.
  void SetSubtract(const BitVector &from, const BitVector &sub);

  // The bit size as int32, then the words; little-endian.
  bool Serialize(FILE *fp) const;
  // Reads what Serialize wrote, byte-reversing each value when swap is set.
  // A size that is negative, above the limit of stored counts or larger
  // than the data left fails the read with one diagnostic line and leaves
  // the vector as it was. Stored bits above the size are dropped.
  bool DeSerialize(bool swap, FILE *fp);

 private:
  static int WordIndex(int index) { return index / 32; }
  static uint32_t BitMask(int index) { return 1u << (index & 31); }
  // Every operation that can set bits of the last word above the size
  // clears them again, so counts and walks see only bits of the vector.
  void ClearBitsAboveSize();

  int32_t bit_size_ = 0;
  std::vector<uint32_t> array_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_BITVECTOR_H_
