// Built with -msse4.1; called only when the processor has SSE4.1.
#include <smmintrin.h>

#include "dotproduct.h"

namespace zorvangel {

float DotProductSSE(const float *u, const float *v, int n) {
  if (n < 4) {
    return DotProductGeneric(u, v, n);
  }
  __m128 sum = _mm_mul_ps(_mm_loadu_ps(u), _mm_loadu_ps(v));
  int k = 4;
  for (; k + 4 <= n; k += 4) {
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(u + k), _mm_loadu_ps(v + k)));
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, sum);
  float result = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (; k < n; ++k) {
    result += u[k] * v[k];
  }
  return result;
}

} // namespace zorvangel
