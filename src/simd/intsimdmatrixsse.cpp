// Built with -msse4.1; run only when the processor has SSE4.1.
#include <smmintrin.h>

#include "intsimdmatrix.h"

namespace zorvangel {

namespace {

int RowDotProduct(const int8_t *u, const int8_t *v, int n) {
  int k = 0;
  __m128i sum = _mm_setzero_si128();
  // Loading 8 bytes a pass keeps reads within n. An adjacent pair of products can reach 2 * 128 *
  // 128 = 32768, too big for 16 bits, so madd sums into 32-bit lanes. With n = 19, two passes take
  // 0 to 15 and the scalar loop 16 to 18.
  for (; k + 8 <= n; k += 8) {
    __m128i a = _mm_cvtepi8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(u + k)));
    __m128i b = _mm_cvtepi8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + k)));
    sum = _mm_add_epi32(sum, _mm_madd_epi16(a, b));
  }
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4e));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xb1));
  int total = _mm_cvtsi128_si32(sum);
  for (; k < n; ++k) {
    total += u[k] * v[k];
  }
  return total;
}

void matrixDotVector(int num_out, int num_cols, const int8_t *shaped, const float *scales,
                     const int8_t *u, float *v) {
  // The last weight of each row has no entry in u; it is multiplied by a constant 127 below.
  const int num_in = num_cols - 1;
  for (int i = 0; i < num_out; ++i) {
    const int8_t *row = shaped + static_cast<size_t>(i) * num_cols;
    int total = RowDotProduct(row, u, num_in);
    // The two terms are converted apart and added in single precision.
    v[i] = (static_cast<float>(total) + static_cast<float>(127 * row[num_in])) * scales[i];
  }
}

} // namespace

const IntSimdMatrix IntSimdMatrix::intSimdMatrixSSE = {matrixDotVector, 1, 1, 1, 1};

} // namespace zorvangel
