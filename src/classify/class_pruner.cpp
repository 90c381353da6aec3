// Classify members (classify.h): the class pruner.
// The class pruner: every class scored at once from the blob's integer
// features, corrected, cut off near the best score and sorted.
#include "class_pruner.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "classify.h"
#include "helpers.h"
#include "tprintf.h"

namespace zorvangel {

namespace {

// The 2-bit level of class i (0..31) of a pruner cell.
uint32_t CellLevel(const uint32_t *cell, int i) {
  return (cell[i / kClassesPerPrunerWord] >> (2 * (i % kClassesPerPrunerWord))) & 3u;
}

const uint32_t *FeatureCell(const CLASS_PRUNER_STRUCT *pruner, const INT_FEATURE_STRUCT &feature) {
  int x = (feature.X * NUM_CP_BUCKETS) >> 8;
  int y = (feature.Y * NUM_CP_BUCKETS) >> 8;
  int theta = (feature.Theta * NUM_CP_BUCKETS) >> 8;
  return pruner->p[x][y][theta];
}

// A cell's 32 levels as one word: class i of the pruner in bits 2i, 2i + 1.
uint64_t CellWord(const uint32_t *cell) {
  return static_cast<uint64_t>(cell[0]) | static_cast<uint64_t>(cell[1]) << 32;
}
// Lane word j of a pruner sums in its byte b the levels of class 4b + j:
// the cell word shifted by 2j and masked, so that one addition counts 8
// classes.
constexpr uint64_t kLevelBytes = 0x0303030303030303ull;
constexpr int kLaneWordsPerPruner = 4;
// A byte lane holds at most 255: 85 features of level 3.
constexpr int kFeaturesPerLaneSum = 255 / 3;

// Heap sort of the 1-based key and index arrays, keys ascending; the order
// it leaves equal keys in is part of the pruner's result.
void HeapSort(int n, int *key, int *index) {
  int l = n / 2 + 1;
  int ir = n;
  for (;;) {
    int rk;
    int ri;
    if (l > 1) {
      --l;
      rk = key[l];
      ri = index[l];
    } else {
      rk = key[ir];
      ri = index[ir];
      key[ir] = key[1];
      index[ir] = index[1];
      if (--ir == 1) {
        key[1] = rk;
        index[1] = ri;
        return;
      }
    }
    int i = l;
    int j = l * 2;
    while (j <= ir) {
      if (j < ir && key[j] < key[j + 1]) {
        ++j;
      }
      if (rk < key[j]) {
        key[i] = key[j];
        index[i] = index[j];
        i = j;
        j *= 2;
      } else {
        break;
      }
    }
    key[i] = rk;
    index[i] = ri;
  }
}

// The classes scored, in class order: whole pruners of 32 (the last one
// padded, so that counting needs no bounds test) and a class to keep.
struct PrunerSlots {
  std::vector<int> slot_class;
  // The first slot of each pruner's block, -1 for a block not scored.
  std::vector<int> block_slot;
  // The pruners that hold levels, with their first slot.
  std::vector<std::pair<const CLASS_PRUNER_STRUCT *, int>> filled;
};

struct PrunerScratch {
  PrunerSlots slots;
  std::vector<int> cell_offsets;
  std::vector<int> count;
  std::vector<int> norm;
  std::vector<int> sort_key;
  std::vector<int> sort_index;
};

// The classes of a pruner of zeros (a null one, or one past the last) count
// 0 through the corrections, and their penalty can only lower that: they
// never raise the best score above 0, and never reach the cut-off, which is
// at least 1. Only a class to keep is taken from them, unless skip_blank is
// false.
void LaySlots(const INT_TEMPLATES_STRUCT *int_templates, int num_classes, int num_pruners,
              int num_blocks, bool skip_blank, int keep_this, PrunerSlots &slots) {
  slots.slot_class.clear();
  slots.filled.clear();
  slots.block_slot.assign(num_blocks, -1);
  for (int k = 0; k < num_blocks; ++k) {
    const CLASS_PRUNER_STRUCT *pruner = k < num_pruners ? int_templates->ClassPruners[k] : nullptr;
    const int first = k * CLASSES_PER_CP;
    if (pruner != nullptr || !skip_blank) {
      slots.block_slot[k] = static_cast<int>(slots.slot_class.size());
      if (pruner != nullptr) {
        slots.filled.emplace_back(pruner, slots.block_slot[k]);
      }
      for (int i = 0; i < CLASSES_PER_CP; ++i) {
        slots.slot_class.push_back(first + i);
      }
    } else if (keep_this >= first && keep_this < first + CLASSES_PER_CP &&
               keep_this < num_classes) {
      slots.slot_class.push_back(keep_this);
    }
  }
}

// Adds to count the 2-bit levels of every filled pruner over the features.
// Summed in byte lanes, a run of features at a time, then added to the
// counts: the same integers, an eighth of the additions.
void SumFeatureLevels(const std::vector<std::pair<const CLASS_PRUNER_STRUCT *, int>> &filled,
                      const INT_FEATURE_STRUCT *features, int num_features,
                      std::vector<int> &cell_offsets, std::vector<int> &count) {
  if (num_features <= 0 || filled.empty()) {
    return;
  }
  // Every pruner is laid out alike: a feature's cell is found once.
  cell_offsets.resize(num_features);
  for (int f = 0; f < num_features; ++f) {
    cell_offsets[f] = static_cast<int>(FeatureCell(filled[0].first, features[f]) -
                                       &filled[0].first->p[0][0][0][0]);
  }
  for (const auto &[pruner, first_slot] : filled) {
    const uint32_t *cells = &pruner->p[0][0][0][0];
    int *class_count = &count[first_slot];
    for (int start = 0; start < num_features; start += kFeaturesPerLaneSum) {
      const int end = std::min(num_features, start + kFeaturesPerLaneSum);
      uint64_t lane[kLaneWordsPerPruner] = {0, 0, 0, 0};
      for (int f = start; f < end; ++f) {
        const uint64_t word = CellWord(cells + cell_offsets[f]);
        for (int j = 0; j < kLaneWordsPerPruner; ++j) {
          lane[j] += (word >> (2 * j)) & kLevelBytes;
        }
      }
      for (int i = 0; i < CLASSES_PER_CP; ++i) {
        class_count[i] += static_cast<int>((lane[i % 4] >> (8 * (i / 4))) & 0xff);
      }
    }
  }
}

// A fragment, or a class the character set does not hold (only a damaged
// file makes them).
bool IsFragment(const UNICHARSET &unicharset, int c) {
  return c >= unicharset.size() || unicharset.get_fragment(c) != nullptr;
}

// What turns the raw counts into the scores that are compared.
struct Corrections {
  const UNICHARSET *unicharset;
  int num_classes;
  const uint16_t *expected_num_features;
  int num_features;
  int strength;
  // Disabled characters and, when asked, fragments score nothing; classes
  // the character set does not hold neither. Not with a shape table.
  bool zero_unusable;
  bool disable_fragments;
  const uint8_t *normalization_factors;
  int multiplier;
  // With a shape table the best class sets the cut-off, else the best
  // whole character.
  bool shape_table;
};

// One pass over the slots: a class that expects more features than the blob
// has loses count, unusable classes score nothing, the normalisation penalty
// comes off. Returns the best score the cut-off is relative to.
int CorrectCounts(const Corrections &k, const std::vector<int> &slot_class, std::vector<int> &count,
                  std::vector<int> &norm) {
  const int num_slots = static_cast<int>(slot_class.size());
  int max_count = 0;
  for (int s = 0; s < num_slots; ++s) {
    const int c = slot_class[s];
    if (c >= k.num_classes) {
      // Padding past the last class: counts 0 and is never selected.
      norm[s] = count[s];
      continue;
    }
    int expected = k.expected_num_features[c];
    if (expected > k.num_features) {
      int deficit = expected - k.num_features;
      int64_t divisor = static_cast<int64_t>(k.num_features) * k.strength + deficit;
      if (divisor != 0) {
        count[s] -= static_cast<int>(static_cast<int64_t>(count[s]) * deficit / divisor);
      }
    }
    if (k.zero_unusable) {
      if (c >= k.unicharset->size() || !k.unicharset->get_enabled(c) ||
          (k.disable_fragments && IsFragment(*k.unicharset, c))) {
        count[s] = 0;
      }
    }
    norm[s] = count[s];
    if (k.normalization_factors != nullptr) {
      // In 64 bits, held to an int: the multiplier may be set to any int.
      const int64_t penalty = (int64_t{k.multiplier} * k.normalization_factors[c]) >> 8;
      norm[s] = static_cast<int>(ClipToRange<int64_t>(norm[s] - penalty, INT32_MIN, INT32_MAX));
    }
    if (norm[s] > max_count && (k.shape_table || !IsFragment(*k.unicharset, c))) {
      max_count = norm[s];
    }
  }
  return max_count;
}

// The cut-off relative to the best score; at least 1. The share may be set
// to any int: the product is taken in 64 bits and held to an int.
int CutOff(int max_count, int threshold_share) {
  const int64_t threshold = (int64_t{max_count} * threshold_share) >> 8;
  return static_cast<int>(ClipToRange<int64_t>(threshold, 1, INT32_MAX));
}

// Puts the slots at or above the cut-off (and a class to keep) in the
// 1-based sort arrays, in class order; returns their number.
int SelectClasses(const std::vector<int> &slot_class, int num_classes, int keep_this,
                  const std::vector<int> &norm, int threshold, std::vector<int> &sort_key,
                  std::vector<int> &sort_index) {
  const int num_slots = static_cast<int>(slot_class.size());
  int n = 0;
  for (int s = 0; s < num_slots; ++s) {
    const int c = slot_class[s];
    if (c < num_classes && (norm[s] >= threshold || c == keep_this)) {
      ++n;
      sort_key[n] = norm[s];
      sort_index[n] = s;
    }
  }
  return n;
}

} // namespace

int Classify::PruneClasses(const INT_TEMPLATES_STRUCT *int_templates, int num_features,
                           int keep_this, const INT_FEATURE_STRUCT *features,
                           const uint8_t *normalization_factors,
                           const uint16_t *expected_num_features,
                           std::vector<CP_RESULT_STRUCT> *results) {
  const int num_classes = static_cast<int>(
      std::min<uint32_t>(int_templates->NumClasses, static_cast<uint32_t>(MAX_NUM_CLASSES)));
  const int num_pruners = static_cast<int>(std::min<uint32_t>(
      int_templates->NumClassPruners, static_cast<uint32_t>(MAX_NUM_CLASS_PRUNERS)));
  const int num_blocks = std::max((num_classes + CLASSES_PER_CP - 1) / CLASSES_PER_CP, num_pruners);
  const bool shape_table = static_shape_table_ != nullptr;
  const int multiplier = classify_class_pruner_multiplier;

  // A negative multiplier would turn the penalty into a bonus, so then
  // every class is scored.
  const bool skip_blank = normalization_factors == nullptr || multiplier >= 0;
  // Kept from call to call: a page prunes thousands of times, and the
  // buffers are all the same few sizes.
  thread_local PrunerScratch scratch;
  PrunerSlots &slots = scratch.slots;
  LaySlots(int_templates, num_classes, num_pruners, num_blocks, skip_blank, keep_this, slots);
  const std::vector<int> &slot_class = slots.slot_class;
  const std::vector<int> &block_slot = slots.block_slot;
  const int num_slots = static_cast<int>(slot_class.size());
  std::vector<int> &count = scratch.count;
  std::vector<int> &norm = scratch.norm;
  std::vector<int> &sort_key = scratch.sort_key;
  std::vector<int> &sort_index = scratch.sort_index;
  count.assign(num_slots, 0);
  norm.assign(num_slots, 0);
  sort_key.assign(num_slots + 1, 0);
  sort_index.assign(num_slots + 1, 0);

  SumFeatureLevels(slots.filled, features, num_features, scratch.cell_offsets, count);
  const Corrections corrections{&unicharset,
                                num_classes,
                                expected_num_features,
                                num_features,
                                static_cast<int>(classify_cp_cutoff_strength),
                                !shape_table,
                                disable_character_fragments,
                                normalization_factors,
                                multiplier,
                                shape_table};
  const int threshold = CutOff(CorrectCounts(corrections, slot_class, count, norm),
                               static_cast<int>(classify_class_pruner_threshold));
  int n = SelectClasses(slot_class, num_classes, keep_this, norm, threshold, sort_key, sort_index);

  if (classify_debug_level > 2) {
    for (int f = 0; f < num_features; ++f) {
      tprintf("F=%3d(%d,%d,%d),", f, features[f].X, features[f].Y, features[f].Theta);
      for (int k = 0; k < num_pruners; ++k) {
        const CLASS_PRUNER_STRUCT *pruner = int_templates->ClassPruners[k];
        for (int i = 0; i < CLASSES_PER_CP && block_slot[k] >= 0; ++i) {
          int c = k * CLASSES_PER_CP + i;
          if (c < num_classes && norm[block_slot[k] + i] >= threshold) {
            int level = pruner != nullptr ? CellLevel(FeatureCell(pruner, features[f]), i) : 0;
            tprintf(" %s=%d,", ClassIDToDebugStr(int_templates, c, 0).c_str(), level);
          }
        }
        tprintf("\n");
      }
    }
  }

  // Keys ascending.
  if (n > 1) {
    HeapSort(n, sort_key.data(), sort_index.data());
  }

  if (classify_debug_level > 1) {
    tprintf("CP:%d classes, %d features:\n", n, num_features);
    for (int i = n; i >= 1; --i) {
      int c = slot_class[sort_index[i]];
      int adjust =
          normalization_factors != nullptr ? (multiplier * normalization_factors[c]) >> 8 : 0;
      tprintf("%s:Initial=%d, E=%d, Xht-adj=%d, N=%d, Rat=%.2f\n",
              ClassIDToDebugStr(int_templates, c, 0).c_str(), count[sort_index[i]],
              expected_num_features[c], adjust, sort_key[i],
              num_features > 0 ? 100.0 - 100.0 * sort_key[i] / (3.0 * num_features) : 0.0);
    }
  }

  // Best first. Without features a kept class gets the worst rating.
  results->resize(n);
  for (int i = 0; i < n; ++i) {
    CP_RESULT_STRUCT &result = (*results)[i];
    result.class_id = slot_class[sort_index[n - i]];
    result.cp_rating = num_features > 0 ? 1.0f - static_cast<float>(sort_key[n - i]) /
                                                     (3.0f * static_cast<float>(num_features))
                                        : 1.0f;
  }
  return n;
}

} // namespace zorvangel
