// Built with -mavx -mfma; called only when the processor has FMA and AVX.
#include <immintrin.h>

#include "dotproduct.h"

namespace zorvangel {

float DotProductFMA(const float *u, const float *v, int n) {
  __m256 a = _mm256_setzero_ps();
  __m256 b = _mm256_setzero_ps();
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    a = _mm256_fmadd_ps(_mm256_loadu_ps(u + k), _mm256_loadu_ps(v + k), a);
    b = _mm256_fmadd_ps(_mm256_loadu_ps(u + k + 8), _mm256_loadu_ps(v + k + 8), b);
  }
  // Pairwise within each 128-bit half: (a0+a1, a2+a3, b0+b1, b2+b3, a4+a5,
  // a6+a7, b4+b5, b6+b7).
  __m256 h = _mm256_hadd_ps(a, b);
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, h);
  float result = lanes[0];
  for (int i = 1; i < 8; ++i) {
    result += lanes[i];
  }
  // The leftover products are rounded before they are added.
  for (; k < n; ++k) {
    result += u[k] * v[k];
  }
  return result;
}

} // namespace zorvangel
