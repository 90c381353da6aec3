// A seeded source of clusterer samples: the same numbers on every platform
// (the standard library's distributions may differ between libraries).
#ifndef ZORVANGEL_TESTS_CLASSIFY_SAMPLE_GENERATOR_H_
#define ZORVANGEL_TESTS_CLASSIFY_SAMPLE_GENERATOR_H_

#include <cmath>
#include <cstdint>

namespace zorvangel {

class SampleGenerator {
 public:
  explicit SampleGenerator(uint64_t seed) : state_(seed) {}

  // 64 well-mixed bits (splitmix64).
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  float Uniform(float low, float high) { return static_cast<float>(low + (high - low) * Unit()); }
  // Box-Muller: a normal value of the given mean and deviation.
  float Normal(float mean, float deviation) {
    double u1 = 1.0 - Unit(); // never 0
    double u2 = Unit();
    double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
    return static_cast<float>(mean + deviation * z);
  }
  // A normal value wrapped into the circle [0, 1).
  float Circular(float mean, float deviation) {
    float value = Normal(mean, deviation);
    value -= std::floor(value);
    return value;
  }

 private:
  uint64_t state_;
};

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CLASSIFY_SAMPLE_GENERATOR_H_
