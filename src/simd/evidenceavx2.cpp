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

// Two pruner words as one: bit k for prototype k of the set.
inline uint64_t PairWord(const uint32_t *words) {
  return static_cast<uint64_t>(words[0]) | static_cast<uint64_t>(words[1]) << 32;
}

// Insert with ones all 0xff: its byte 15 moves into slot 0, in place of
// the mask.
inline void InsertBelowOnes(EvidenceRow *row, __m256i value, __m256i ones) {
  auto *where = reinterpret_cast<__m256i *>(row->slots);
  __m256i slots = _mm256_load_si256(where);
  __m256i before = _mm256_alignr_epi8(slots, _mm256_permute2x128_si256(slots, ones, 0x02), 15);
  _mm256_store_si256(where, _mm256_max_epu8(slots, _mm256_min_epu8(before, value)));
}

// Appends set's candidates to words and their rows to targets; returns
// the new count. A fixed stride (not 0) saves the multiply. No branch per
// candidate but the loop's: when every candidate is inside, its row is its
// bit's; else a select picks the spare row.
template <int kFixedStride>
inline void GatherCandidates(uint64_t candidates, uint64_t inside, const uint8_t *protos,
                             int stride, EvidenceRow *set_rows, EvidenceRow *spare,
                             uint64_t *&words, EvidenceRow **&targets) {
  const size_t step = kFixedStride != 0 ? static_cast<size_t>(kFixedStride)
                                        : static_cast<size_t>(static_cast<uint32_t>(stride));
  if ((candidates & ~inside) == 0) {
    for (; candidates != 0; candidates &= candidates - 1) {
      const size_t k = static_cast<size_t>(__builtin_ctzll(candidates));
      uint64_t word;
      __builtin_memcpy(&word, protos + k * step, sizeof(word));
      // One loop for both stores: split in two it walks the bits twice.
      __asm__ volatile("" : "+r"(word));
      *words++ = word;
      *targets++ = set_rows + k;
    }
    return;
  }
  for (; candidates != 0; candidates &= candidates - 1) {
    const size_t k = static_cast<size_t>(__builtin_ctzll(candidates));
    uint64_t word;
    __builtin_memcpy(&word, protos + k * step, sizeof(word));
    __asm__ volatile("" : "+r"(word));
    *words++ = word;
    *targets++ = ((inside >> k) & 1) != 0 ? set_rows + k : spare;
  }
}

// The feature step of every feature in one call: the constants, the
// configuration totals and a padded copy of the lookup stay put, and no
// candidate takes a branch. The lookups are scalar loads: a vector gather
// costs more than the eight of them on the processors measured.
template <int kFixedStride>
int MatchPassWith(const MatchPass &pass) {
  constexpr int kPrunerTable = 2 * kPassBuckets;
  constexpr int kMostCandidates = 64 * kPassSets;
  // A batch reads eight words: the tail past the count is zero.
  alignas(32) uint64_t words[kMostCandidates + 8];
  EvidenceRow *targets[kMostCandidates];
  alignas(32) uint32_t lookup_at[8];
  alignas(32) uint32_t configs[8];
  // Indexes beyond the table, clamped to its end, meet the zero after it.
  alignas(32) uint8_t table[kEvidenceLookupLimit + 1 + 32];
  for (uint32_t i = 0; i <= kEvidenceLookupLimit; i += 32) {
    _mm256_store_si256(reinterpret_cast<__m256i *>(table + i),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pass.lookup + i)));
  }
  _mm256_store_si256(reinterpret_cast<__m256i *>(table + kEvidenceLookupLimit + 1),
                     _mm256_setzero_si256());
  const int num_sets = pass.num_sets < kPassSets ? pass.num_sets : kPassSets;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i spread = SpreadBytes();
  const __m256i select = SelectBits();
  const __m256i ones = _mm256_set1_epi8(-1);
  const __m256i beyond = _mm256_set1_epi32(static_cast<int>(kEvidenceLookupLimit + 1));
  const __m256i narrow = _mm256_set1_epi32(static_cast<int>(pass.narrow >> 32));
  EvidenceRow *const spare = pass.rows + pass.spare_row;
  auto *totals_at = reinterpret_cast<__m256i *>(pass.config_totals);
  __m256i totals[4];
  for (int j = 0; j < 4; ++j) {
    totals[j] = _mm256_loadu_si256(totals_at + j);
  }
  EvidenceRow *const pass_rows = pass.rows;
  // Locals: the row stores could otherwise change them for the compiler.
  const PassSet *sets = pass.sets;
  const int stride = pass.proto_stride;
  uint64_t touched[kPassSets];
  for (int s = 0; s < num_sets; ++s) {
    touched[s] = pass.touched[s];
  }
  int misses = 0;
  for (int f = 0; f < pass.num_features; ++f) {
    const uint8_t *at = pass.features + 4 * f;
    const int x = at[0];
    const int y = at[1];
    const int theta = at[2];
    const int x_at = 2 * (x >> 2);
    const int y_at = kPrunerTable + 2 * (y >> 2);
    const int theta_at = 2 * kPrunerTable + 2 * (theta >> 2);
    uint64_t *word_at = words;
    EvidenceRow **target_at = targets;
    for (int s = 0; s < num_sets; ++s) {
      const PassSet &set = sets[s];
      uint64_t candidates = PairWord(set.pruner + x_at) & PairWord(set.pruner + y_at) &
                            PairWord(set.pruner + theta_at) & set.allowed;
      if (candidates == 0) {
        continue;
      }
      EvidenceRow *const set_rows = pass_rows + 64 * s;
      const uint64_t inside = set.inside;
      uint64_t fresh = candidates & inside & ~touched[s];
      touched[s] |= fresh;
      for (; fresh != 0; fresh &= fresh - 1) {
        _mm256_store_si256(reinterpret_cast<__m256i *>(set_rows + __builtin_ctzll(fresh)), zero);
      }
      GatherCandidates<kFixedStride>(candidates, inside, set.protos, stride, set_rows, spare,
                                     word_at, target_at);
    }
    const int count = static_cast<int>(word_at - words);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(words + count), zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(words + count + 4), zero);
    const __m256i weights = _mm256_set1_epi32(static_cast<int>(
        (static_cast<uint32_t>(2 * (x - 128)) & 0xffff) | static_cast<uint32_t>(128 - y) << 16));
    const __m256i theta_lanes = _mm256_set1_epi32(theta);
    __m256i best = zero;
    for (int start = 0; start < count; start += 8) {
      const auto *where = reinterpret_cast<const __m256i *>(words + start);
      __m256 first_four = _mm256_castsi256_ps(_mm256_load_si256(where));
      __m256 last_four = _mm256_castsi256_ps(_mm256_load_si256(where + 1));
      // The low and the high words of the eight, in order.
      __m256i batch = _mm256_permute4x64_epi64(
          _mm256_castps_si256(_mm256_shuffle_ps(first_four, last_four, _MM_SHUFFLE(2, 0, 2, 0))),
          _MM_SHUFFLE(3, 1, 2, 0));
      __m256i high = _mm256_permute4x64_epi64(
          _mm256_castps_si256(_mm256_shuffle_ps(first_four, last_four, _MM_SHUFFLE(3, 1, 3, 1))),
          _MM_SHUFFLE(3, 1, 2, 0));
      __m256i indexes = _mm256_min_epu32(LookupIndexes(batch, weights, theta_lanes), beyond);
      _mm256_store_si256(reinterpret_cast<__m256i *>(lookup_at), indexes);
      _mm256_store_si256(reinterpret_cast<__m256i *>(configs), _mm256_and_si256(high, narrow));
      // Read back one at a time as broadcasts, not taken apart lane by lane.
      __asm__ volatile("" ::: "memory");
      EvidenceRow *const *batch_targets = targets + start;
      // A zero evidence raises nothing and changes no row. A whole batch
      // needs no test per candidate.
      auto step = [&](int k) {
        __m256i value = _mm256_set1_epi8(static_cast<char>(table[lookup_at[k]]));
        best =
            _mm256_max_epu8(best, _mm256_and_si256(ExpandBits(configs[k], spread, select), value));
        InsertBelowOnes(batch_targets[k], value, ones);
      };
      if (count - start >= 8) {
        for (int k = 0; k < 8; ++k) {
          step(k);
        }
      } else {
        for (int k = 0; k < count - start; ++k) {
          step(k);
        }
      }
    }
    __m128i halves[2] = {_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1)};
    for (int j = 0; j < 4; ++j) {
      __m128i bytes = (j & 1) != 0 ? _mm_srli_si128(halves[j / 2], 8) : halves[j / 2];
      totals[j] = _mm256_add_epi32(totals[j], _mm256_cvtepu8_epi32(bytes));
    }
    misses += _mm256_testz_si256(best, best);
  }
  for (int j = 0; j < 4; ++j) {
    _mm256_storeu_si256(totals_at + j, totals[j]);
  }
  for (int s = 0; s < num_sets; ++s) {
    pass.touched[s] = touched[s];
  }
  return misses;
}

// Twelve bytes: the matcher's prototypes.
int MatchPassAVX2(const MatchPass &pass) {
  return pass.proto_stride == 12 ? MatchPassWith<12>(pass) : MatchPassWith<0>(pass);
}

// Walks the reached rows itself; nearly every prototype serves one
// configuration, so its total goes in without spreading the bits. The
// pass's fields are read once: the total stores could otherwise change
// them for the compiler.
template <int kFixedStride>
void ProtoPassWith(const ProtoPass &pass) {
  // A load at 256 - n gives n bytes of 0xff, then zeros, for any length n
  // up to 255; the slots past kEvidenceSlots are cut by a second mask.
  struct Keep {
    uint8_t bytes[256 + 32];
    constexpr Keep() : bytes() {
      for (int i = 0; i < 256; ++i) {
        bytes[i] = 0xff;
      }
    }
  };
  alignas(32) static constexpr Keep kKeep;
  const __m256i slots_kept =
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kKeep.bytes + 256 - kEvidenceSlots));
  const int num_sets = pass.num_sets < kPassSets ? pass.num_sets : kPassSets;
  const size_t stride = kFixedStride != 0
                            ? static_cast<size_t>(kFixedStride)
                            : static_cast<size_t>(static_cast<uint32_t>(pass.proto_stride));
  const uint32_t config_word = pass.config_word;
  const PassSet *sets = pass.sets;
  const uint64_t *touched = pass.touched;
  const uint8_t *all_lengths = pass.lengths;
  const EvidenceRow *all_rows = pass.rows;
  int32_t *totals = pass.config_totals;
  for (int s = 0; s < num_sets; ++s) {
    const uint8_t *protos = sets[s].protos + 4;
    const uint8_t *lengths = all_lengths + 64 * s;
    const EvidenceRow *rows = all_rows + 64 * s;
    for (uint64_t bits = touched[s]; bits != 0; bits &= bits - 1) {
      const size_t k = static_cast<size_t>(__builtin_ctzll(bits));
      uint32_t configs;
      __builtin_memcpy(&configs, protos + k * stride, sizeof(configs));
      configs &= config_word;
      if (configs == 0) {
        continue;
      }
      const __m256i filled =
          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kKeep.bytes + 256 - lengths[k]));
      __m256i slots = _mm256_and_si256(
          _mm256_and_si256(_mm256_load_si256(reinterpret_cast<const __m256i *>(rows[k].slots)),
                           slots_kept),
          filled);
      __m256i sums = _mm256_sad_epu8(slots, _mm256_setzero_si256());
      __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
      sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
      int total = _mm_cvtsi128_si32(sum);
      for (; configs != 0; configs &= configs - 1) {
        totals[__builtin_ctz(configs)] += total;
      }
    }
  }
}

void ProtoPassAVX2(const ProtoPass &pass) {
  if (pass.proto_stride == 12) {
    ProtoPassWith<12>(pass);
  } else {
    ProtoPassWith<0>(pass);
  }
}

} // namespace

const EvidenceKernels kEvidenceAVX2 = {"avx2", FeatureEvidenceAVX2, ProtoEvidenceAVX2,
                                       MatchPassAVX2, ProtoPassAVX2};

} // namespace zorvangel
