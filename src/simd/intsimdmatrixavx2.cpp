// Built with -mavx2; run only when the processor and the system support
// AVX2. Walks the kernel layout of IntSimdMatrix::Init: sets of 64, 32, 16
// and 8 outputs, each input group of 4 bytes serving 8 outputs per register.
#include <immintrin.h>

#include "intsimdmatrix.h"

namespace zorvangel {

namespace {

constexpr int kOutputsPerRegister = 8;
constexpr int kMaxRegisters = 8;
constexpr int kInputsPerRegister = 32;
constexpr int kInputsPerGroup = 4;

// Adds to each 32-bit lane of sum the four products of the lane's weight
// bytes with the broadcast input bytes. The weight's sign moves onto the
// input so that the unsigned-by-signed multiply never saturates for values
// in -127..127.
inline void AddGroupProducts(__m256i inputs, __m256i pair_ones, const int8_t *&weights,
                             __m256i &sum) {
  __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(weights));
  weights += kInputsPerRegister;
  __m256i signed_inputs = _mm256_sign_epi8(inputs, w);
  __m256i abs_weights = _mm256_sign_epi8(w, w);
  __m256i pairs = _mm256_maddubs_epi16(abs_weights, signed_inputs);
  sum = _mm256_add_epi32(sum, _mm256_madd_epi16(pairs, pair_ones));
}

template <int kRegisters>
void MultiplySet(const int8_t *weights, const float *scales, const int8_t *u, int rounded_num_in,
                 float *v) {
  const __m256i pair_ones = _mm256_set1_epi16(1);
  const __m256i shift = _mm256_set_epi32(0, 7, 6, 5, 4, 3, 2, 1);
  __m256i sums[kRegisters];
  for (int r = 0; r < kRegisters; ++r) {
    sums[r] = _mm256_setzero_si256();
  }
  for (int j = 0; j < rounded_num_in; j += kInputsPerRegister) {
    __m256i inputs = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(u + j));
    for (int g = 0;
         g < kInputsPerRegister / kInputsPerGroup && j + g * kInputsPerGroup < rounded_num_in;
         ++g) {
      __m256i broadcast = _mm256_broadcastd_epi32(_mm256_castsi256_si128(inputs));
      for (int r = 0; r < kRegisters; ++r) {
        AddGroupProducts(broadcast, pair_ones, weights, sums[r]);
      }
      inputs = _mm256_permutevar8x32_epi32(inputs, shift);
    }
  }
  const __m256i bias_scale = _mm256_set1_epi32(127);
  for (int r = 0; r < kRegisters; ++r) {
    __m256i bias =
        _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(weights)));
    weights += kOutputsPerRegister;
    __m256i total = _mm256_add_epi32(sums[r], _mm256_mullo_epi32(bias, bias_scale));
    __m256 result = _mm256_mul_ps(_mm256_cvtepi32_ps(total), _mm256_loadu_ps(scales));
    _mm256_storeu_ps(v, result);
    scales += kOutputsPerRegister;
    v += kOutputsPerRegister;
  }
}

void matrixDotVector(int num_out, int num_cols, const int8_t *shaped, const float *scales,
                     const int8_t *u, float *v) {
  const int rounded_num_in = IntSimdMatrix::RoundUp(num_cols - 1, kInputsPerGroup);
  const int rounded_num_out = IntSimdMatrix::RoundUp(num_out, kOutputsPerRegister);
  // Bytes of one set of S outputs: S per input group plus S bias bytes.
  const size_t group_bytes = static_cast<size_t>(rounded_num_in) + 1;
  int output = 0;
  for (; output + 64 <= rounded_num_out; output += 64) {
    MultiplySet<8>(shaped, scales, u, rounded_num_in, v);
    shaped += 64 * group_bytes;
    scales += 64;
    v += 64;
  }
  if (output + 32 <= rounded_num_out) {
    MultiplySet<4>(shaped, scales, u, rounded_num_in, v);
    shaped += 32 * group_bytes;
    scales += 32;
    v += 32;
    output += 32;
  }
  if (output + 16 <= rounded_num_out) {
    MultiplySet<2>(shaped, scales, u, rounded_num_in, v);
    shaped += 16 * group_bytes;
    scales += 16;
    v += 16;
    output += 16;
  }
  if (output + 8 <= rounded_num_out) {
    MultiplySet<1>(shaped, scales, u, rounded_num_in, v);
  }
}

} // namespace

const IntSimdMatrix IntSimdMatrix::intSimdMatrixAVX2 = {
    matrixDotVector, kOutputsPerRegister, kMaxRegisters, kInputsPerRegister, kInputsPerGroup};

} // namespace zorvangel
