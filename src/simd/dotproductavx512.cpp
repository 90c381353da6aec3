// Built with -mavx512f; called only when the processor has AVX-512F and the
// system saves its state.
#include <immintrin.h>

#include "dotproduct.h"

namespace zorvangel {

float DotProductAVX512F(const float *u, const float *v, int n) {
  __m512 z = _mm512_setzero_ps();
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    z = _mm512_fmadd_ps(_mm512_loadu_ps(u + k), _mm512_loadu_ps(v + k), z);
  }
  alignas(64) float lanes[16];
  _mm512_store_ps(lanes, z);
  float s[8];
  for (int i = 0; i < 8; ++i) {
    s[i] = lanes[i] + lanes[i + 8];
  }
  float t[4];
  for (int i = 0; i < 4; ++i) {
    t[i] = s[i] + s[i + 4];
  }
  float result = (t[0] + t[2]) + (t[1] + t[3]);
  for (; k < n; ++k) {
    result += u[k] * v[k];
  }
  return result;
}

} // namespace zorvangel
