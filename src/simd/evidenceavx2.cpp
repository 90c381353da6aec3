// Built with -mavx2; run only when the processor and the system support
// AVX2.
// No inline function of a shared header is used here: a copy built with
// these flags could be the one the linker keeps for the whole program.
#include <immintrin.h>

#include "evidence.h"

namespace zorvangel {

namespace {

// Byte i is 0xff when bit i of bits is set; spread and select are the
// constants of SpreadBytes and SelectBits.
inline __m256i ExpandBits(uint32_t bits, __m256i spread, __m256i select) {
  __m256i b = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), spread);
  return _mm256_cmpeq_epi8(_mm256_and_si256(b, select), select);
}
inline __m256i SpreadBytes() {
  return _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                          3, 3, 3, 3, 3, 3, 3);
}
inline __m256i SelectBits() {
  __m256i select = _mm256_set1_epi64x(static_cast<int64_t>(0x8040201008040201ull));
  // Opaque to the optimiser, which would otherwise build it again for
  // every candidate.
  __asm__("" : "+x"(select));
  return select;
}

// The lookup indexes of eight packed prototypes; weights holds
// 2 (x - 128) in the low and -(y - 128) in the high half of each word.
inline __m256i LookupIndexes(__m256i params, __m256i weights, __m256i theta) {
  __m256i a_low = _mm256_srai_epi32(_mm256_slli_epi32(params, 24), 24);
  __m256i b_high = _mm256_and_si256(_mm256_slli_epi32(params, 8), _mm256_set1_epi32(0x00ff0000));
  // A x 2 (x - 128) - B x (y - 128) in one multiply-add of 16-bit pairs.
  __m256i d = _mm256_madd_epi16(_mm256_blend_epi16(a_low, b_high, 0xaa), weights);
  d = _mm256_add_epi32(d,
                       _mm256_slli_epi32(_mm256_srai_epi32(_mm256_slli_epi32(params, 8), 24), 9));
  // 256 x (theta - Angle) as a signed byte.
  __m256i turn = _mm256_sub_epi32(theta, _mm256_srli_epi32(params, 24));
  turn = _mm256_srai_epi32(_mm256_slli_epi32(turn, 24), 16);
  d = _mm256_xor_si256(d, _mm256_srai_epi32(d, 31));
  turn = _mm256_xor_si256(turn, _mm256_srai_epi32(turn, 31));
  const __m256i clip = _mm256_set1_epi32(static_cast<int>(kEvidenceClipLimit));
  d = _mm256_min_epi32(_mm256_srli_epi32(d, kEvidenceProductShift), clip);
  turn = _mm256_min_epi32(_mm256_srli_epi32(turn, kEvidenceProductShift), clip);
  // Both terms fit 16 bits: one multiply-add squares and sums them.
  __m256i pair = _mm256_or_si256(d, _mm256_slli_epi32(turn, 16));
  return _mm256_srli_epi32(_mm256_madd_epi16(pair, pair), kEvidenceLookupShift);
}

// The row with value inserted: a slot keeps its value when that is at
// least value, takes value when its predecessor is at least value, else
// takes its predecessor's. first is 0xff in byte 0, 0 elsewhere.
inline void Insert(EvidenceRow *row, __m256i value, __m256i first) {
  auto *where = reinterpret_cast<__m256i *>(row->slots);
  __m256i slots = _mm256_load_si256(where);
  __m256i before = _mm256_alignr_epi8(slots, _mm256_permute2x128_si256(slots, slots, 0x08), 15);
  before = _mm256_or_si256(before, first);
  _mm256_store_si256(where, _mm256_max_epu8(slots, _mm256_min_epu8(before, value)));
}

int FeatureEvidenceAVX2(int x, int y, int theta, const uint8_t *lookup,
                        const FeatureCandidates &candidates, EvidenceRow *rows,
                        uint8_t *config_evidence, int32_t *config_totals) {
  const __m256i weights = _mm256_set1_epi32(static_cast<int>(
      (static_cast<uint32_t>(2 * (x - 128)) & 0xffff) | static_cast<uint32_t>(128 - y) << 16));
  const __m256i theta_lanes = _mm256_set1_epi32(theta);
  const __m256i spread = SpreadBytes();
  const __m256i select = SelectBits();
  const __m256i first = _mm256_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i low_lanes = _mm256_setr_epi64x(0, 1, 2, 3);
  const __m256i high_lanes = _mm256_setr_epi64x(4, 5, 6, 7);
  // Locals: the row stores cannot change them.
  const int count = candidates.count;
  const uint64_t *protos = candidates.protos;
  const uint16_t *row_ids = candidates.rows;
  __m256i best = _mm256_setzero_si256();
  alignas(32) uint32_t indexes[8];
  for (int start = 0; start < count; start += 8) {
    int n = count - start < 8 ? count - start : 8;
    // Lanes past the count read nothing.
    const __m256i live = _mm256_set1_epi64x(n);
    const auto *where = reinterpret_cast<const long long *>(protos + start);
    __m256i first_four = _mm256_maskload_epi64(where, _mm256_cmpgt_epi64(live, low_lanes));
    __m256i last_four = _mm256_maskload_epi64(where + 4, _mm256_cmpgt_epi64(live, high_lanes));
    // The low words of the eight, in order.
    __m256i batch = _mm256_castps_si256(_mm256_shuffle_ps(
        _mm256_castsi256_ps(first_four), _mm256_castsi256_ps(last_four), _MM_SHUFFLE(2, 0, 2, 0)));
    batch = _mm256_permute4x64_epi64(batch, _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_store_si256(reinterpret_cast<__m256i *>(indexes),
                       LookupIndexes(batch, weights, theta_lanes));
    for (int k = 0; k < n; ++k) {
      // Beyond the table the evidence is 0: nothing to raise or insert.
      if (indexes[k] > kEvidenceLookupLimit) {
        continue;
      }
      __m256i value = _mm256_set1_epi8(static_cast<char>(lookup[indexes[k]]));
      best = _mm256_max_epu8(
          best,
          _mm256_and_si256(
              ExpandBits(static_cast<uint32_t>(protos[start + k] >> 32), spread, select), value));
      Insert(&rows[row_ids[start + k]], value, first);
    }
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(config_evidence), best);
  __m256i sums = _mm256_sad_epu8(best, _mm256_setzero_si256());
  __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
  __m128i halves[2] = {_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1)};
  for (int j = 0; j < 4; ++j) {
    auto *where = reinterpret_cast<__m256i *>(config_totals + 8 * j);
    __m128i bytes = (j & 1) != 0 ? _mm_srli_si128(halves[j / 2], 8) : halves[j / 2];
    _mm256_storeu_si256(where,
                        _mm256_add_epi32(_mm256_loadu_si256(where), _mm256_cvtepu8_epi32(bytes)));
  }
  return _mm_cvtsi128_si32(sum);
}

void ProtoEvidenceAVX2(int count, const uint16_t *ids, const uint8_t *lengths,
                       const uint32_t *configs, const EvidenceRow *rows, int32_t *config_totals) {
  const __m256i positions =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  __m256i select[4];
  __m256i totals[4];
  for (int j = 0; j < 4; ++j) {
    select[j] = _mm256_sllv_epi32(
        _mm256_set1_epi32(1), _mm256_setr_epi32(8 * j, 8 * j + 1, 8 * j + 2, 8 * j + 3, 8 * j + 4,
                                                8 * j + 5, 8 * j + 6, 8 * j + 7));
    totals[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(config_totals + 8 * j));
  }
  for (int i = 0; i < count; ++i) {
    int filled = lengths[i] < kEvidenceSlots ? lengths[i] : kEvidenceSlots;
    __m256i slots = _mm256_load_si256(reinterpret_cast<const __m256i *>(rows[ids[i]].slots));
    slots = _mm256_and_si256(
        slots, _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(filled)), positions));
    __m256i sums = _mm256_sad_epu8(slots, _mm256_setzero_si256());
    __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
    int total = _mm_cvtsi128_si32(sum);
    if (total == 0) {
      continue;
    }
    __m256i value = _mm256_set1_epi32(total);
    __m256i bits = _mm256_set1_epi32(static_cast<int>(configs[i]));
    for (int j = 0; j < 4; ++j) {
      __m256i set = _mm256_cmpeq_epi32(_mm256_and_si256(bits, select[j]), select[j]);
      totals[j] = _mm256_add_epi32(totals[j], _mm256_and_si256(set, value));
    }
  }
  for (int j = 0; j < 4; ++j) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(config_totals + 8 * j), totals[j]);
  }
}

} // namespace

const EvidenceKernels kEvidenceAVX2 = {"avx2", FeatureEvidenceAVX2, ProtoEvidenceAVX2};

} // namespace zorvangel
