// The character-normalisation prototypes: per character a few statistical
// summaries of its size and vertical position.
#ifndef ZORVANGEL_CLASSIFY_NORMALIZATION_MATCH_H_
#define ZORVANGEL_CLASSIFY_NORMALIZATION_MATCH_H_

#include <cstdint>
#include <vector>

#include "feature_sets.h"
#include "feature_summary.h"
#include "oldlist.h"
#include "params.h"

namespace zorvangel {

struct NormProtoTable {
  NormProtoTable() = default;
  ~NormProtoTable();
  NormProtoTable(const NormProtoTable &) = delete;
  NormProtoTable &operator=(const NormProtoTable &) = delete;

  uint16_t param_count = 0;
  int32_t class_count = 0;
  PARAM_DESC *param_desc = nullptr; // owned, param_count entries
  // One list of owned PROTOTYPEs per character id; null when empty.
  std::vector<list_rec *> class_protos;

  // What the match reads of the prototypes, the lists laid out flat in list
  // order, one array per quantity so that the distances vectorise: the
  // means and weights of y, rx and ry. The entries of character c are
  // [entry_start[c], entry_start[c + 1]). Empty until Flatten() runs (the
  // reader runs it).
  std::vector<float> mean_y, mean_rx, mean_ry;
  std::vector<float> weight_y, weight_rx, weight_ry;
  std::vector<int32_t> entry_start;
  // Lays the lists out again; call after any change to them.
  void Flatten();
  // Room for the distance of every entry.
  std::vector<float> distances;
  // Whether the flat arrays match the lists' count of characters and each
  // other.
  bool IsFlat() const {
    if (class_count < 0 || entry_start.size() != static_cast<size_t>(class_count) + 1 ||
        class_protos.size() < static_cast<size_t>(class_count)) {
      return false;
    }
    const size_t count = static_cast<size_t>(entry_start.back());
    return mean_y.size() == count && mean_rx.size() == count && mean_ry.size() == count &&
           weight_y.size() == count && weight_rx.size() == count && weight_ry.size() == count &&
           distances.size() == count;
  }
};

// The dimensions of a "cn" feature.
constexpr int kCharNormDimensions = 4;

// 10 x parameter 1 of a "cn" feature: the outline length in units of 256.
float ActualOutlineLength(FEATURE_STRUCT *feature);
// A new set holding the one "cn" feature of the summary.
FEATURE_SET_STRUCT *ExtractCharNormFeatures(const INT_FX_RESULT_STRUCT &fx_info);

DOUBLE_VAR_H(classify_norm_adj_midpoint);
DOUBLE_VAR_H(classify_norm_adj_curl);

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_NORMALIZATION_MATCH_H_
