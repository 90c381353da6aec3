// Deterministic damaged copies of a valid stored form, for the tests that
// check a loader survives whatever bytes it is given: every truncation,
// fixed-seed mutations (flips, overwrites, inserted and deleted runs, counts
// set to extreme values, numbers written into text) and pure noise.
#ifndef ZORVANGEL_TESTS_COMMON_HOSTILE_BYTES_H_
#define ZORVANGEL_TESTS_COMMON_HOSTILE_BYTES_H_

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace zorvangel {

class HostileBytes {
 public:
  explicit HostileBytes(uint32_t seed) : rng_(seed) {}

  // One damaged copy of valid.
  std::string Mutate(const std::string &valid) {
    std::string out = valid;
    int edits = 1 + Below(3);
    for (int e = 0; e < edits; ++e) {
      MutateOnce(&out);
    }
    return out;
  }

  // Random bytes, or random printable text, of up to max_size bytes.
  std::string Noise(int max_size) {
    std::string out(Below(max_size + 1), '\0');
    bool text = Below(2) == 0;
    for (char &c : out) {
      c = text ? static_cast<char>(" \n\t0123456789-+.abcxyzAZ"[Below(24)])
               : static_cast<char>(Below(256));
    }
    return out;
  }

  // Feeds load every prefix of valid, then mutations damaged copies, then
  // noise buffers of random bytes.
  template <typename Load>
  void Sweep(const std::string &valid, int mutations, int noise, Load load) {
    for (size_t len = 0; len < valid.size(); ++len) {
      load(valid.substr(0, len));
    }
    for (int i = 0; i < mutations; ++i) {
      load(Mutate(valid));
    }
    int max_noise = static_cast<int>(valid.size()) * 2 + 16;
    for (int i = 0; i < noise; ++i) {
      load(Noise(max_noise));
    }
  }

 private:
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  void MutateOnce(std::string *out) {
    static const uint32_t kCounts[] = {0x7fffffffu,
                                       0xffffffffu,
                                       0x80000000u,
                                       0xfffffffeu,
                                       0x02faf081u /* just above the count limit */,
                                       0u,
                                       0x00010000u};
    static const char *const kNumbers[] = {
        "2147483647", "-1",     "-2147483648", "4294967295", "99999999999999999999",
        "0",          "-99999", "1e308",       " "};
    size_t size = out->size();
    switch (Below(6)) {
      case 0: // bit flip
        if (size > 0) {
          (*out)[Below(size)] ^= static_cast<char>(1 << Below(8));
        }
        break;
      case 1: { // overwrite 1..8 bytes
        if (size == 0) {
          break;
        }
        size_t at = Below(size);
        int n = 1 + Below(8);
        for (int i = 0; i < n && at + i < size; ++i) {
          (*out)[at + i] = static_cast<char>(Below(256));
        }
        break;
      }
      case 2: { // insert a run
        int n = 1 + Below(16);
        std::string run(n, static_cast<char>(Below(256)));
        if (Below(2) == 0) {
          for (char &c : run) {
            c = static_cast<char>(Below(256));
          }
        }
        out->insert(Below(size + 1), run);
        break;
      }
      case 3: { // delete a run
        if (size == 0) {
          break;
        }
        size_t at = Below(size);
        out->erase(at, 1 + Below(16));
        break;
      }
      case 4: { // a 32-bit count at a 4-aligned or random offset
        if (size < 4) {
          break;
        }
        size_t at = Below(2) == 0 ? (Below(size - 3) & ~size_t{3}) : Below(size - 3);
        uint32_t value = kCounts[Below(sizeof(kCounts) / sizeof(kCounts[0]))];
        std::memcpy(&(*out)[at], &value, sizeof(value));
        break;
      }
      default: { // an extreme number written into text
        const char *number = kNumbers[Below(sizeof(kNumbers) / sizeof(kNumbers[0]))];
        size_t at = Below(size + 1);
        if (Below(2) == 0 && at < size) {
          size_t end = out->find_first_of(" \t\n", at);
          out->erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
        out->insert(at, number);
        break;
      }
    }
  }

  std::mt19937 rng_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_COMMON_HOSTILE_BYTES_H_
