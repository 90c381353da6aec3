// The 64-bit hash behind TRand's text seeds and the page-output name hash.
#include "helpers.h"

namespace zorvangel {

namespace {

// Words are assembled by shifts, high byte first, so neither host byte order nor key alignment
// matters. The hash folds whole words into a state begun from seed and length, then the leftover
// bytes, then a final scramble.
uint64_t ReadLittleEndian64(const unsigned char *bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

} // namespace

uint64_t MurmurHash64A(const void *key, size_t len, uint64_t seed) {
  constexpr uint64_t kMultiplier = 0xc6a4a7935bd1e995ULL;
  constexpr int kShift = 47;

  uint64_t h = seed ^ (static_cast<uint64_t>(len) * kMultiplier);
  const auto *data = static_cast<const unsigned char *>(key);
  const unsigned char *end = data + (len / 8) * 8;
  for (; data != end; data += 8) {
    uint64_t k = ReadLittleEndian64(data);
    k *= kMultiplier;
    k ^= k >> kShift;
    k *= kMultiplier;
    h ^= k;
    h *= kMultiplier;
  }
  size_t tail = len & 7;
  // For 11 bytes, data stands at byte 8 and bytes 10, 9, 8 enter at shifts 16, 8, 0.
  if (tail != 0) {
    for (size_t i = tail; i-- > 0;) {
      h ^= static_cast<uint64_t>(data[i]) << (8 * i);
    }
    h *= kMultiplier;
  }
  h ^= h >> kShift;
  h *= kMultiplier;
  h ^= h >> kShift;
  return h;
}

} // namespace zorvangel
