// Built with -msse4.1; run only when the processor has SSE4.1.
// No inline function of a shared header is used here: a copy built with
// these flags could be the one the linker keeps for the whole program.
#include <smmintrin.h>

#include "evidence.h"

namespace zorvangel {

namespace {

// Byte i of the two halves is 0xff when bit i (low half) or bit 16 + i
// (high half) of bits is set.
inline void ExpandBits(uint32_t bits, __m128i *low, __m128i *high) {
  const __m128i select = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  __m128i word = _mm_set1_epi32(static_cast<int>(bits));
  __m128i b0 =
      _mm_shuffle_epi8(word, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
  __m128i b1 =
      _mm_shuffle_epi8(word, _mm_setr_epi8(2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
  *low = _mm_cmpeq_epi8(_mm_and_si128(b0, select), select);
  *high = _mm_cmpeq_epi8(_mm_and_si128(b1, select), select);
}

// The lookup indexes of four packed prototypes; weights holds
// 2 (x - 128) in the low and -(y - 128) in the high half of each word.
inline __m128i LookupIndexes(__m128i params, __m128i weights, __m128i theta) {
  __m128i a_low = _mm_srai_epi32(_mm_slli_epi32(params, 24), 24);
  __m128i b_high = _mm_and_si128(_mm_slli_epi32(params, 8), _mm_set1_epi32(0x00ff0000));
  // A x 2 (x - 128) - B x (y - 128) in one multiply-add of 16-bit pairs.
  __m128i d = _mm_madd_epi16(_mm_blend_epi16(a_low, b_high, 0xaa), weights);
  d = _mm_add_epi32(d, _mm_slli_epi32(_mm_srai_epi32(_mm_slli_epi32(params, 8), 24), 9));
  // 256 x (theta - Angle) as a signed byte.
  __m128i turn = _mm_sub_epi32(theta, _mm_srli_epi32(params, 24));
  turn = _mm_srai_epi32(_mm_slli_epi32(turn, 24), 16);
  d = _mm_xor_si128(d, _mm_srai_epi32(d, 31));
  turn = _mm_xor_si128(turn, _mm_srai_epi32(turn, 31));
  const __m128i clip = _mm_set1_epi32(static_cast<int>(kEvidenceClipLimit));
  d = _mm_min_epi32(_mm_srli_epi32(d, kEvidenceProductShift), clip);
  turn = _mm_min_epi32(_mm_srli_epi32(turn, kEvidenceProductShift), clip);
  // Both terms fit 16 bits: one multiply-add squares and sums them.
  __m128i pair = _mm_or_si128(d, _mm_slli_epi32(turn, 16));
  return _mm_srli_epi32(_mm_madd_epi16(pair, pair), kEvidenceLookupShift);
}

// The row with value inserted: a slot keeps its value when that is at
// least value, takes value when its predecessor is at least value, else
// takes its predecessor's.
inline void Insert(EvidenceRow *row, __m128i value) {
  const __m128i first = _mm_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  auto *where = reinterpret_cast<__m128i *>(row->slots);
  __m128i low = _mm_load_si128(where);
  __m128i high = _mm_load_si128(where + 1);
  __m128i low_before = _mm_or_si128(_mm_slli_si128(low, 1), first);
  __m128i high_before = _mm_alignr_epi8(high, low, 15);
  _mm_store_si128(where, _mm_max_epu8(low, _mm_min_epu8(low_before, value)));
  _mm_store_si128(where + 1, _mm_max_epu8(high, _mm_min_epu8(high_before, value)));
}

inline int SumBytes(__m128i low, __m128i high) {
  __m128i sums = _mm_add_epi64(_mm_sad_epu8(low, _mm_setzero_si128()),
                               _mm_sad_epu8(high, _mm_setzero_si128()));
  return _mm_cvtsi128_si32(_mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums)));
}

int FeatureEvidenceSSE(int x, int y, int theta, const uint8_t *lookup,
                       const FeatureCandidates &candidates, EvidenceRow *rows,
                       uint8_t *config_evidence, int32_t *config_totals) {
  const __m128i weights = _mm_set1_epi32(static_cast<int>(
      (static_cast<uint32_t>(2 * (x - 128)) & 0xffff) | static_cast<uint32_t>(128 - y) << 16));
  const __m128i theta_lanes = _mm_set1_epi32(theta);
  // Locals: the row stores cannot change them.
  const int count = candidates.count;
  const uint64_t *protos = candidates.protos;
  const uint16_t *row_ids = candidates.rows;
  __m128i best_low = _mm_setzero_si128();
  __m128i best_high = _mm_setzero_si128();
  alignas(16) uint32_t indexes[4];
  for (int start = 0; start < count; start += 4) {
    int n = count - start < 4 ? count - start : 4;
    __m128i batch;
    if (n == 4) {
      // The low words of four candidates.
      __m128 first = _mm_loadu_ps(reinterpret_cast<const float *>(protos + start));
      __m128 second = _mm_loadu_ps(reinterpret_cast<const float *>(protos + start + 2));
      batch = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    } else {
      alignas(16) uint32_t tail[4] = {};
      for (int k = 0; k < n; ++k) {
        tail[k] = static_cast<uint32_t>(protos[start + k]);
      }
      batch = _mm_load_si128(reinterpret_cast<const __m128i *>(tail));
    }
    _mm_store_si128(reinterpret_cast<__m128i *>(indexes),
                    LookupIndexes(batch, weights, theta_lanes));
    for (int k = 0; k < n; ++k) {
      // Beyond the table the evidence is 0: nothing to raise or insert.
      if (indexes[k] > kEvidenceLookupLimit) {
        continue;
      }
      __m128i value = _mm_set1_epi8(static_cast<char>(lookup[indexes[k]]));
      __m128i low;
      __m128i high;
      ExpandBits(static_cast<uint32_t>(protos[start + k] >> 32), &low, &high);
      best_low = _mm_max_epu8(best_low, _mm_and_si128(low, value));
      best_high = _mm_max_epu8(best_high, _mm_and_si128(high, value));
      Insert(&rows[row_ids[start + k]], value);
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(config_evidence), best_low);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(config_evidence + 16), best_high);
  for (int j = 0; j < 8; ++j) {
    auto *where = reinterpret_cast<__m128i *>(config_totals + 4 * j);
    __m128i bytes = j < 4 ? best_low : best_high;
    switch (j % 4) {
      case 1:
        bytes = _mm_srli_si128(bytes, 4);
        break;
      case 2:
        bytes = _mm_srli_si128(bytes, 8);
        break;
      case 3:
        bytes = _mm_srli_si128(bytes, 12);
        break;
      default:
        break;
    }
    _mm_storeu_si128(where, _mm_add_epi32(_mm_loadu_si128(where), _mm_cvtepu8_epi32(bytes)));
  }
  return SumBytes(best_low, best_high);
}

void ProtoEvidenceSSE(int count, const uint16_t *ids, const uint8_t *lengths,
                      const uint32_t *configs, const EvidenceRow *rows, int32_t *config_totals) {
  const __m128i low_positions = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i high_positions = _mm_add_epi8(low_positions, _mm_set1_epi8(16));
  __m128i select[8];
  __m128i totals[8];
  for (int j = 0; j < 8; ++j) {
    select[j] = _mm_setr_epi32(1 << (4 * j), 1 << (4 * j + 1), 1 << (4 * j + 2),
                               static_cast<int>(1u << (4 * j + 3)));
    totals[j] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(config_totals + 4 * j));
  }
  for (int i = 0; i < count; ++i) {
    const __m128i filled =
        _mm_set1_epi8(static_cast<char>(lengths[i] < kEvidenceSlots ? lengths[i] : kEvidenceSlots));
    const auto *where = reinterpret_cast<const __m128i *>(rows[ids[i]].slots);
    __m128i low = _mm_and_si128(_mm_load_si128(where), _mm_cmpgt_epi8(filled, low_positions));
    __m128i high = _mm_and_si128(_mm_load_si128(where + 1), _mm_cmpgt_epi8(filled, high_positions));
    int total = SumBytes(low, high);
    if (total == 0) {
      continue;
    }
    __m128i value = _mm_set1_epi32(total);
    __m128i bits = _mm_set1_epi32(static_cast<int>(configs[i]));
    for (int j = 0; j < 8; ++j) {
      __m128i set = _mm_cmpeq_epi32(_mm_and_si128(bits, select[j]), select[j]);
      totals[j] = _mm_add_epi32(totals[j], _mm_and_si128(set, value));
    }
  }
  for (int j = 0; j < 8; ++j) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(config_totals + 4 * j), totals[j]);
  }
}

int MatchPassSSE(const MatchPass &pass) {
  return RunMatchPass(pass, FeatureEvidenceSSE);
}

void ProtoPassSSE(const ProtoPass &pass) {
  RunProtoPass(pass, ProtoEvidenceSSE);
}

} // namespace

const EvidenceKernels kEvidenceSSE = {"sse", FeatureEvidenceSSE, ProtoEvidenceSSE, MatchPassSSE,
                                      ProtoPassSSE};

} // namespace zorvangel
