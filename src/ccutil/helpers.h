// Small shared helpers: clipping and rounding to integers, deleting deep
// binary trees, the engine's seeded random generator and the 64-bit hash it
// is seeded with from a text.
#ifndef ZORVANGEL_CCUTIL_HELPERS_H_
#define ZORVANGEL_CCUTIL_HELPERS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zorvangel {

// x limited to [lower_bound, upper_bound]: the lower bound when x is below
// it, else the upper bound when x is above that. Unlike std::clamp it is
// defined for an inverted range.
template <typename T>
inline T ClipToRange(const T &x, const T &lower_bound, const T &upper_bound) {
  if (x < lower_bound) {
    return lower_bound;
  }
  if (x > upper_bound) {
    return upper_bound;
  }
  return x;
}

// x rounded to the nearest integer with halves away from zero: x + 0.5
// truncated for x >= 0 and -(0.5 - x) truncated below, in the precision of
// x (a float is rounded in single precision).
inline int IntCastRounded(double x) {
  return x >= 0.0 ? static_cast<int>(x + 0.5) : -static_cast<int>(0.5 - x);
}
inline int IntCastRounded(float x) {
  return x >= 0.0f ? static_cast<int>(x + 0.5f) : -static_cast<int>(0.5f - x);
}

// x truncated toward zero to an int32, held at the int32 limits beyond them
// and 0 for a NaN: a conversion that cannot overflow, for values that
// settings can push as far as they like.
inline int32_t TruncToInt32(double x) {
  if (!(x == x)) {
    return 0;
  }
  if (x >= 2147483647.0) {
    return INT32_MAX;
  }
  if (x <= -2147483648.0) {
    return INT32_MIN;
  }
  return static_cast<int32_t>(x);
}

// x truncated toward zero to an int16, held at the int16 limits beyond them
// and 0 for a NaN, for the 16-bit sizes and coordinates of boxes.
inline int16_t TruncToInt16(double x) {
  const int32_t truncated = TruncToInt32(x);
  if (truncated > INT16_MAX) {
    return INT16_MAX;
  }
  if (truncated < INT16_MIN) {
    return INT16_MIN;
  }
  return static_cast<int16_t>(truncated);
}

// A new NUL-terminated copy of text, for interfaces whose callers free
// their texts with delete[].
inline char *NewCharArrayCopy(const std::string &text) {
  auto *copy = new char[text.size() + 1];
  memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Deletes a binary tree node by node, children first detached, so that a
// tree far deeper than the call stack is freed without recursion.
template <class Node>
void DeleteTreeWithoutRecursion(Node *root, Node *Node::*left, Node *Node::*right) {
  std::vector<Node *> stack;
  if (root != nullptr) {
    stack.push_back(root);
  }
  while (!stack.empty()) {
    Node *node = stack.back();
    stack.pop_back();
    for (Node *Node::*side : {left, right}) {
      if (node->*side != nullptr) {
        stack.push_back(node->*side);
        node->*side = nullptr;
      }
    }
    delete node;
  }
}

// 64-bit MurmurHash2 (the MurmurHash64A form) of len bytes; the 8-byte blocks
// and the remaining bytes are read little-endian on every host.
uint64_t MurmurHash64A(const void *key, size_t len, uint64_t seed);

// The engine's random generator: a 64-bit linear congruential state whose
// top 31 bits are drawn. Runs from the same seed give the same values on
// every platform.
class TRand {
 public:
  // Seed of the hash used by set_seed(const std::string&).
  static constexpr uint64_t kHashSeed = 0xc70f6907ULL;

  // Sets the state directly.
  void set_seed(uint64_t seed) { seed_ = seed; }
  // Sets the state to the hash of the text's bytes.
  void set_seed(const std::string &str) {
    seed_ = MurmurHash64A(str.data(), str.size(), kHashSeed);
  }
  uint64_t seed() const { return seed_; }

  // Advances the state and returns its top 31 bits: 0 to 2^31 - 1.
  int32_t IntRand() {
    Iterate();
    return static_cast<int32_t>(seed_ >> 33);
  }
  // A value in [-range, range]: 2 range draw / (2^31 - 1) - range, in double.
  double SignedRand(double range) { return range * 2.0 * IntRand() / INT32_MAX - range; }

 private:
  void Iterate() { seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL; }

  uint64_t seed_ = 1;
};

} // namespace zorvangel

#endif // ZORVANGEL_CCUTIL_HELPERS_H_
