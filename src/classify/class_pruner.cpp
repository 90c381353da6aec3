// The class pruner: every class scored at once from the blob's integer
// features, corrected, cut off near the best score and sorted.
#include "class_pruner.h"

#include <algorithm>
#include <vector>

#include "classify.h"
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
  // Padded to whole pruners so that the counting needs no bounds test.
  const int padded =
      std::max((num_classes + CLASSES_PER_CP - 1) / CLASSES_PER_CP, num_pruners) * CLASSES_PER_CP;
  std::vector<int> count(padded, 0);
  std::vector<int> norm(padded, 0);
  std::vector<int> sort_key(padded + 1, 0);
  std::vector<int> sort_index(padded + 1, 0);
  const bool shape_table = static_shape_table_ != nullptr;

  // 1. Sum of the 2-bit levels over the features.
  // Summed in byte lanes, a run of features at a time, then added to the
  // counts: the same integers, an eighth of the additions.
  if (num_features > 0 && num_pruners > 0) {
    std::vector<uint64_t> lanes(static_cast<size_t>(num_pruners) * kLaneWordsPerPruner);
    for (int start = 0; start < num_features; start += kFeaturesPerLaneSum) {
      int end = std::min(num_features, start + kFeaturesPerLaneSum);
      std::fill(lanes.begin(), lanes.end(), 0u);
      for (int f = start; f < end; ++f) {
        for (int k = 0; k < num_pruners; ++k) {
          uint64_t word = CellWord(FeatureCell(int_templates->ClassPruners[k], features[f]));
          uint64_t *lane = &lanes[k * kLaneWordsPerPruner];
          for (int j = 0; j < kLaneWordsPerPruner; ++j) {
            lane[j] += (word >> (2 * j)) & kLevelBytes;
          }
        }
      }
      for (int k = 0; k < num_pruners; ++k) {
        int *class_count = &count[k * CLASSES_PER_CP];
        const uint64_t *lane = &lanes[k * kLaneWordsPerPruner];
        for (int i = 0; i < CLASSES_PER_CP; ++i) {
          class_count[i] += static_cast<int>((lane[i % 4] >> (8 * (i / 4))) & 0xff);
        }
      }
    }
  }

  // 2. Blobs with fewer features than a class expects.
  const int strength = classify_cp_cutoff_strength;
  for (int c = 0; c < num_classes; ++c) {
    int expected = expected_num_features[c];
    if (expected > num_features) {
      int deficit = expected - num_features;
      int64_t divisor = static_cast<int64_t>(num_features) * strength + deficit;
      if (divisor != 0) {
        count[c] -= static_cast<int>(static_cast<int64_t>(count[c]) * deficit / divisor);
      }
    }
  }

  // 3. Disabled characters and fragments score nothing. Classes the
  // character set does not hold (only a damaged file makes them) neither.
  auto is_fragment = [this](int c) {
    return c >= unicharset.size() || unicharset.get_fragment(c) != nullptr;
  };
  if (!shape_table) {
    for (int c = 0; c < num_classes; ++c) {
      if (c >= unicharset.size() || !unicharset.get_enabled(c)) {
        count[c] = 0;
      }
    }
    if (disable_character_fragments) {
      for (int c = 0; c < num_classes; ++c) {
        if (is_fragment(c)) {
          count[c] = 0;
        }
      }
    }
  }

  // 4. The character-normalisation penalty.
  const int multiplier = classify_class_pruner_multiplier;
  for (int c = 0; c < num_classes; ++c) {
    norm[c] = count[c];
    if (normalization_factors != nullptr) {
      norm[c] -= (multiplier * normalization_factors[c]) >> 8;
    }
  }

  // 5. The cut-off, relative to the best whole character.
  int max_count = 0;
  for (int c = 0; c < num_classes; ++c) {
    if (norm[c] > max_count && (shape_table || !is_fragment(c))) {
      max_count = norm[c];
    }
  }
  int threshold = (max_count * static_cast<int>(classify_class_pruner_threshold)) >> 8;
  if (threshold < 1) {
    threshold = 1;
  }

  // 6. Selection in class order.
  int n = 0;
  for (int c = 0; c < num_classes; ++c) {
    if (norm[c] >= threshold || c == keep_this) {
      ++n;
      sort_key[n] = norm[c];
      sort_index[n] = c;
    }
  }

  if (classify_debug_level > 2) {
    for (int f = 0; f < num_features; ++f) {
      tprintf("F=%3d(%d,%d,%d),", f, features[f].X, features[f].Y, features[f].Theta);
      for (int k = 0; k < num_pruners; ++k) {
        const uint32_t *cell = FeatureCell(int_templates->ClassPruners[k], features[f]);
        for (int i = 0; i < CLASSES_PER_CP; ++i) {
          int c = k * CLASSES_PER_CP + i;
          if (c < num_classes && norm[c] >= threshold) {
            tprintf(" %s=%d,", ClassIDToDebugStr(int_templates, c, 0).c_str(), CellLevel(cell, i));
          }
        }
        tprintf("\n");
      }
    }
  }

  // 7. Keys ascending.
  if (n > 1) {
    HeapSort(n, sort_key.data(), sort_index.data());
  }

  if (classify_debug_level > 1) {
    tprintf("CP:%d classes, %d features:\n", n, num_features);
    for (int i = n; i >= 1; --i) {
      int c = sort_index[i];
      int adjust =
          normalization_factors != nullptr ? (multiplier * normalization_factors[c]) >> 8 : 0;
      tprintf("%s:Initial=%d, E=%d, Xht-adj=%d, N=%d, Rat=%.2f\n",
              ClassIDToDebugStr(int_templates, c, 0).c_str(), count[c], expected_num_features[c],
              adjust, sort_key[i],
              num_features > 0 ? 100.0 - 100.0 * sort_key[i] / (3.0 * num_features) : 0.0);
    }
  }

  // 8. Best first. Without features a kept class gets the worst rating.
  results->resize(n);
  for (int i = 0; i < n; ++i) {
    CP_RESULT_STRUCT &result = (*results)[i];
    result.class_id = sort_index[n - i];
    result.cp_rating = num_features > 0 ? 1.0f - static_cast<float>(sort_key[n - i]) /
                                                     (3.0f * static_cast<float>(num_features))
                                        : 1.0f;
  }
  return n;
}

} // namespace zorvangel
