// Built with -mavx; called only when the processor and the system support
// AVX.
#include <immintrin.h>

#include "dotproduct.h"

namespace zorvangel {

float DotProductAVX(const float *u, const float *v, int n) {
  __m256 sum = _mm256_setzero_ps();
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    // Multiply, then add: no fused form, so the result is the same on every
    // AVX machine.
    sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_loadu_ps(u + k), _mm256_loadu_ps(v + k)));
  }
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, sum);
  float result = lanes[0];
  for (int i = 1; i < 8; ++i) {
    result += lanes[i];
  }
  for (; k < n; ++k) {
    result += u[k] * v[k];
  }
  return result;
}

} // namespace zorvangel
